#pragma once

#include <optional>

#include <QString>
#include <QStringList>
#include <QUrl>

class QWidget;

namespace pellorin {

// The platform's file and folder dialogs and the default browser, behind one
// interface so tests can answer them. The dialogs run their own event loop.
class NativeDialogs {
public:
    virtual ~NativeDialogs() = default;

    // One existing file; nothing when cancelled. `nameFilters` as QFileDialog takes them.
    virtual std::optional<QString> openFile(QWidget* parent, const QString& title, const QStringList& nameFilters) = 0;
    virtual std::optional<QString> saveFile(QWidget* parent, const QString& title, const QString& suggestedPath,
                                            const QStringList& nameFilters) = 0;
    virtual std::optional<QString> pickFolder(QWidget* parent, const QString& title, const QString& startFolder) = 0;
    // Whether the page could be handed to the default browser.
    virtual bool openUrl(const QUrl& url) = 0;
};

// QFileDialog and QDesktopServices.
class SystemNativeDialogs : public NativeDialogs {
public:
    std::optional<QString> openFile(QWidget* parent, const QString& title, const QStringList& nameFilters) override;
    std::optional<QString> saveFile(QWidget* parent, const QString& title, const QString& suggestedPath,
                                    const QStringList& nameFilters) override;
    std::optional<QString> pickFolder(QWidget* parent, const QString& title, const QString& startFolder) override;
    bool openUrl(const QUrl& url) override;
};

}  // namespace pellorin
