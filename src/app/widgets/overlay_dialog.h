#pragma once

#include <functional>

#include <QIcon>
#include <QList>
#include <QPointer>
#include <QWidget>

#include "app/theme/app_theme.h"

class QLabel;
class QFrame;
class QPushButton;
class QVBoxLayout;
class QHBoxLayout;

namespace pellorin {

// The theme and text scale a dialog is built in.
struct DialogLook {
    ThemeData theme;
    double textScale = 1.0;

    bool operator==(const DialogLook&) const = default;
};

// The look in force for the whole application.
DialogLook currentDialogLook();

// The look for a palette and a scale: the scaled theme of the palette, the
// scale clamped to 0.85..1.6.
DialogLook dialogLook(const ThemePalette& palette, double interfaceScale);
DialogLook dialogLook(AppThemeChoice choice, double interfaceScale);

enum class ButtonVariant { filled, outlined, text };

// A push button in one of the theme's button styles.
QPushButton* makeButton(const QString& text, ButtonVariant variant, const QIcon& icon = {}, QWidget* parent = nullptr);

// A horizontal line between the sections of a dialog.
QFrame* dialogDivider(QWidget* parent);

// The right-aligned Cancel and Apply row at the foot of an editing dialog,
// in the colours of `scheme`; `leading`, when given, adds to `layout` what
// the row shows before them. When the row is too narrow for both at their
// preferred widths, the leading part takes a line of its own above them.
struct CancelApplyFooter {
    QWidget* row = nullptr;
    QPushButton* cancel = nullptr;
    QPushButton* apply = nullptr;
};
CancelApplyFooter buildCancelApplyFooter(const ColorScheme& scheme, QWidget* parent,
                                         const std::function<void(QHBoxLayout* layout, QWidget* row)>& leading = {});

// The grip at the bottom of a resizable dialog: a 12-pixel bar that answers
// vertical drags with each movement in pixels (positive downwards).
class VerticalResizeGrip : public QWidget {
    Q_OBJECT
public:
    static constexpr int kHeight = 12;

    explicit VerticalResizeGrip(const ThemeData& theme, QWidget* parent = nullptr);
    void setTheme(const ThemeData& theme);
    QSize sizeHint() const override;
    bool isDragging() const { return m_dragging; }

signals:
    void moved(double dy);
    // The drag ended or was cancelled.
    void finished();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool event(QEvent* event) override;

private:
    void endDrag();

    quint32 m_fill;
    quint32 m_grip;
    bool m_dragging = false;
    double m_lastY = 0;
};

// A dialog drawn inside the main window: a card over a scrim that covers
// the window's content and takes its input, so the dialog is modal to the
// window. The card is centred, moved by dragging its title, and closes with
// a result; it deletes itself after `finished`.
class OverlayDialog : public QWidget {
    Q_OBJECT
public:
    enum Result { Rejected = 0, Accepted = 1 };

    // A dialog over the window that holds `anchor`, in `look`.
    explicit OverlayDialog(QWidget* anchor, const DialogLook& look = currentDialogLook());
    ~OverlayDialog() override;

    // The widget dialogs of `anchor`'s window cover: the window's
    // resize-aware frame, or the window itself.
    static QWidget* hostFor(QWidget* anchor);
    // The open dialogs over `anchor`'s window, oldest first.
    static QList<OverlayDialog*> openDialogs(const QWidget* anchor);
    static bool isDialogOpen(const QWidget* anchor) { return !openDialogs(anchor).isEmpty(); }

    const DialogLook& look() const { return m_look; }
    // Rebuilds the dialog's look, as when the settings dialog previews
    // another theme or scale.
    void setLook(const DialogLook& look);

    // The title row; an empty title has none. Dragging the title moves the
    // dialog.
    void setTitle(const QString& title);
    QString title() const;
    QLabel* titleLabel() const { return m_title; }

    // The content, owned by the dialog; a previous content is deleted.
    void setContent(QWidget* content);
    QWidget* content() const { return m_content; }
    void setContentMargins(int left, int top, int right, int bottom);

    // A button of the action row (right-aligned); clicking it closes the
    // dialog with `result`.
    QPushButton* addAction(const QString& text, ButtonVariant variant, int result, const QIcon& icon = {});
    // A button of the action row that does not close the dialog.
    QPushButton* addButton(const QString& text, ButtonVariant variant, const QIcon& icon = {});
    QList<QPushButton*> actionButtons() const { return m_actions; }

    // The grip at the bottom; the owner applies its movements.
    VerticalResizeGrip* addResizeGrip();
    VerticalResizeGrip* resizeGrip() const { return m_grip; }

    // A widget that moves the dialog when dragged, like the title.
    void addDragHandle(QWidget* handle);

    // Fixed card size; a negative side takes the content's own size. The
    // card never grows beyond the host less 24 pixels on each axis.
    void setCardSize(int width, int height);
    QSize hostSize() const;
    QWidget* card() const { return m_card; }
    QRect cardGeometry() const;

    // Offset of the card from the centre, in pixels.
    QPoint offset() const { return m_offset; }
    void setOffset(const QPoint& offset);
    // A grip movement `dy` on a card `height` tall: gives the new height
    // within the limits and moves the card by half the change, so its top
    // edge stays put. `offsetY` keeps the offset in fractions, so that
    // half-pixel steps add up; a title drag in between resets it.
    double resizeByGripMove(double height, double& offsetY, double dy, double minHeight, double maxHeight);

    // Whether a click on the scrim or Escape closes the dialog (Rejected).
    void setDismissible(bool dismissible) { m_dismissible = dismissible; }

    // Shows the dialog and moves the focus into it.
    void open();
    void done(int result);
    void accept() { done(Accepted); }
    void reject() { done(Rejected); }
    bool isFinished() const { return m_finished; }
    int result() const { return m_result; }

signals:
    void finished(int result);
    // The host changed size; owners with their own geometry rules recompute.
    void hostResized(QSize size);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void setDefaultContentMargins();
    void updateCardGeometry();
    void applyLook();

    QPointer<QWidget> m_host;
    DialogLook m_look;
    QWidget* m_card = nullptr;
    QVBoxLayout* m_cardLayout = nullptr;
    QWidget* m_titleRow = nullptr;
    QLabel* m_title = nullptr;
    QWidget* m_contentHolder = nullptr;
    QVBoxLayout* m_contentLayout = nullptr;
    QPointer<QWidget> m_content;
    QWidget* m_actionRow = nullptr;
    QHBoxLayout* m_actionLayout = nullptr;
    QList<QPushButton*> m_actions;
    VerticalResizeGrip* m_grip = nullptr;
    QList<QPointer<QWidget>> m_dragHandles;
    QPointer<QWidget> m_previousFocus;
    QSize m_cardSize{-1, -1};
    QPoint m_offset;
    bool m_draggingTitle = false;
    QPoint m_dragLast;
    bool m_dismissible = true;
    bool m_ownContentMargins = false;  // set by the dialog, not by its title
    bool m_finished = false;
    int m_result = Rejected;
};

}  // namespace pellorin
