#pragma once

#include <functional>
#include <optional>

#include <QList>
#include <QUrl>

#include "app/shell/native_dialogs.h"

namespace fixtures {

// Native dialogs and a browser answered by the test: the file dialog
// returns what `onOpenFile` gives (cancelled by default), the other dialogs
// are cancelled, and the browser notes each page and opens it unless it
// refuses.
class ScriptedDialogs : public pellorin::NativeDialogs {
public:
    std::function<std::optional<QString>()> onOpenFile = [] { return std::nullopt; };
    int openFileCalls = 0;
    bool browserRefuses = false;
    QList<QUrl> opened;

    std::optional<QString> openFile(QWidget*, const QString&, const QStringList&) override
    {
        ++openFileCalls;
        return onOpenFile();
    }
    std::optional<QString> saveFile(QWidget*, const QString&, const QString&, const QStringList&) override
    {
        return std::nullopt;
    }
    std::optional<QString> pickFolder(QWidget*, const QString&, const QString&) override { return std::nullopt; }
    bool openUrl(const QUrl& url) override
    {
        opened.append(url);
        return !browserRefuses;
    }
};

}  // namespace fixtures
