#pragma once

#include <functional>

#include <QFrame>
#include <QIcon>
#include <QList>
#include <QPointer>
#include <QString>

#include "app/theme/icons.h"

class QLabel;
class QLineEdit;
class QMenu;
class QToolButton;

namespace pellorin {

class ElidedLabel;
class TextController;

// A labelled path text field with a Browse button and, when a history
// callback is given, a menu of recent entries.
struct PathFieldOptions {
    QString label;
    TextController* controller = nullptr;
    Glyph icon = Glyph::folder;
    std::function<void()> onBrowse;
    bool actionsEnabled = true;
    bool tallLayout = false;
    std::function<void(const QString&)> onSubmitted;
    QList<QString> history;
    std::function<void(const QString&)> onHistorySelected;  // no history menu without it
    std::function<void()> onClearHistory;                   // no "Clear history" without it
    bool showFileEntries = false;
};

class PathField : public QFrame {
    Q_OBJECT
public:
    explicit PathField(PathFieldOptions options, QWidget* parent = nullptr);

    // Refresh steps: they change what is shown, never the text being edited.
    void setActionsEnabled(bool enabled);
    void setHistory(const QList<QString>& history);
    void setTextScale(double scale);
    void setIconColor(const QColor& color);

    QLineEdit* lineEdit() const { return m_edit; }
    QToolButton* browseButton() const { return m_browse; }
    QToolButton* historyButton() const { return m_historyButton; }  // null without history
    const QList<QString>& history() const { return m_options.history; }

    // The menu of recent entries, as the history button shows it.
    QMenu* buildHistoryMenu(QWidget* parent);

private:
    void updateActions();
    void updateIcons();
    void showHistoryMenu();

    PathFieldOptions m_options;
    QLabel* m_iconLabel = nullptr;
    QLabel* m_caption = nullptr;
    QLineEdit* m_edit = nullptr;
    QToolButton* m_browse = nullptr;
    QToolButton* m_historyButton = nullptr;
    QColor m_iconColor;
    double m_textScale = 1.0;
};

// Two lines for a recent file: its name over its folder.
class HistoryFileEntry : public QWidget {
    Q_OBJECT
public:
    explicit HistoryFileEntry(const QString& path, QWidget* parent = nullptr);
    QString nameText() const;
    QString folderText() const;

private:
    ElidedLabel* m_name;
    ElidedLabel* m_folder;
};

// The menu value that stands for "Clear history".
inline constexpr const char* kClearHistoryValue = "__ohjbddex_kbcge_xjlxvlv__";

}  // namespace pellorin
