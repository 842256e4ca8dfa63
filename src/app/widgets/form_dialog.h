#pragma once

#include <functional>
#include <optional>

#include <QMargins>
#include <QObject>
#include <QPointer>

#include "app/theme/icons.h"
#include "app/widgets/dialog_geometry.h"
#include "app/widgets/overlay_dialog.h"

class QHBoxLayout;
class QPushButton;
class QScrollArea;
class QVBoxLayout;

namespace pellorin {

class ElidedLabel;

// The frame of a resizable editing dialog in the in-window frame: a header,
// a scrolled body (between dividers where asked), the Cancel and Apply
// footer and the grip, with the height the grip sets kept and remembered.
// A dialog builds its parts in that order from its constructor, then opens.
// The scaffold lives as long as its OverlayDialog (it is its child).
class FormDialog : public QObject {
    Q_OBJECT
public:
    ~FormDialog() override;

    OverlayDialog* dialog() const { return m_dialog; }
    // The height the dialog opens with or that the grip gave it; none until
    // it is first laid out when none was remembered.
    std::optional<double> height() const { return m_height; }
    QScrollArea* scrollArea() const { return m_scroll; }
    QPushButton* cancelButton() const { return m_cancel; }
    QPushButton* applyButton() const { return m_apply; }

    // A grip movement and its end, as a drag on the grip gives them; the end
    // remembers the height.
    void resizeBy(double dy);
    void endResize();

signals:
    // Once, after the dialog closed: whether Apply closed it.
    void finished(bool applied);

protected:
    // A dialog over `anchor`'s window in `look`, opening `height` tall (none:
    // the height its geometry gives); `rememberHeight` saves a chosen height.
    FormDialog(QWidget* anchor, std::optional<double> height, std::function<void(double height)> rememberHeight,
               const DialogLook& look = currentDialogLook());

    // The header row: `icon` and the title, `titlePointSize` points at the
    // dialog's text scale, inside `margins`; a positive `fixedHeight` fixes
    // its height. Dragging it moves the dialog. Returns the title.
    ElidedLabel* addHeader(Glyph icon, const QString& title, int titlePointSize, const QMargins& margins,
                           int fixedHeight = -1);
    // The scrolled body, `body` in it (none: set later with setBody), with a
    // divider above and below when `dividers`.
    void addScrolledBody(QWidget* body, bool dividers);
    // How the body's background is painted: the card showing through it, or
    // the filled background the scroll area gives its widget.
    enum class BodyBackground { card, filled };
    // Puts `body` in the scrolled area; a previous body is deleted later.
    void setBody(QWidget* body, BodyBackground background = BodyBackground::card);
    // The footer: what `leading` adds at its start, then Cancel and Apply on
    // the right; then the grip. Cancel rejects, Apply calls apply().
    void addFooter(const std::function<void(QHBoxLayout* layout, QWidget* row)>& leading = {});
    // Sizes the dialog to its geometry and shows it.
    void open();

    // The dialog's geometry in a host of `host` size for a height (none:
    // the first one).
    virtual FormDialogGeometry geometryFor(QSize host, std::optional<double> height) const = 0;
    // Apply was clicked; by default it accepts the dialog.
    virtual void apply();
    // The dialog has closed with `result` (once); by default finished tells
    // whether it was accepted.
    virtual void closed(int result);

    // Whether the dialog has closed.
    bool isDone() const { return m_done; }
    // Saves the height (when there is one).
    void rememberHeight();
    // Applies the geometry for the host's size and the height.
    void updateGeometry();

    QPointer<OverlayDialog> m_dialog;

private:
    std::function<void(double height)> m_rememberHeight;
    std::optional<double> m_height;
    double m_offsetY = 0;
    bool m_done = false;
    QWidget* m_content = nullptr;
    QVBoxLayout* m_layout = nullptr;
    QScrollArea* m_scroll = nullptr;
    QPushButton* m_cancel = nullptr;
    QPushButton* m_apply = nullptr;
};

}  // namespace pellorin
