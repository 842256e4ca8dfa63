#pragma once

#include <functional>
#include <optional>

#include <QList>
#include <QStringList>
#include <QUrl>

#include "app/shell/native_dialogs.h"

namespace fixtures {

// Native dialogs and a browser answered by the test. The open dialog gives
// what `onOpenFile` returns when it is set, else `openAnswer`; the save
// dialog gives `saveAnswer`, the folder picker `folderAnswer` (each
// cancelled by default). Each dialog notes its call and what it was asked;
// the browser notes each page and opens it unless it refuses.
class ScriptedDialogs : public pellorin::NativeDialogs {
public:
    std::optional<QString> openAnswer;
    std::optional<QString> saveAnswer;
    std::optional<QString> folderAnswer;
    std::function<std::optional<QString>()> onOpenFile;
    bool browserRefuses = false;

    int openFileCalls = 0;
    int saveFileCalls = 0;
    int pickFolderCalls = 0;
    QString saveTitle;
    QString suggested;
    QStringList filters;
    QList<QUrl> opened;

    // Both file dialogs answer `path` (a project saved and opened again).
    void answerFiles(const std::optional<QString>& path)
    {
        openAnswer = path;
        saveAnswer = path;
    }

    std::optional<QString> openFile(QWidget*, const QString&, const QStringList& nameFilters) override
    {
        ++openFileCalls;
        filters = nameFilters;
        return onOpenFile ? onOpenFile() : openAnswer;
    }
    std::optional<QString> saveFile(QWidget*, const QString& title, const QString& suggestedPath,
                                    const QStringList& nameFilters) override
    {
        ++saveFileCalls;
        saveTitle = title;
        suggested = suggestedPath;
        filters = nameFilters;
        return saveAnswer;
    }
    std::optional<QString> pickFolder(QWidget*, const QString&, const QString&) override
    {
        ++pickFolderCalls;
        return folderAnswer;
    }
    bool openUrl(const QUrl& url) override
    {
        opened.append(url);
        return !browserRefuses;
    }
};

}  // namespace fixtures
