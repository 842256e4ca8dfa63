/*
 * Provides the base of resizable form dialogs. The constructor creates the OverlayDialog and
 * becomes its child; a subclass then adds the header, the scrolled body and the footer in that
 * order, and calls open. addFooter puts the content into the dialog and wires the buttons, the
 * grip and host resizes, so it must come after the other parts. The geometry comes from the
 * subclass's geometryFor for the host size and the stored height. Grip moves change m_height and
 * apply it again, the end of a drag passes it to the remember callback, and m_done lets closed run
 * only once.
 */
#include "app/widgets/form_dialog.h"

#include <cmath>

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include "app/theme/theme_style.h"
#include "app/widgets/elided_label.h"
#include "app/widgets/wheel_guard.h"

namespace pellorin {

FormDialog::FormDialog(QWidget* anchor, std::optional<double> height, std::function<void(double height)> rememberHeight,
                       const DialogLook& look)
    : m_rememberHeight(std::move(rememberHeight)), m_height(height)
{
    m_dialog = new OverlayDialog(anchor, look);
    // Parenting to the dialog ties this object's lifetime to the dialog's.
    setParent(m_dialog);
    m_dialog->setContentMargins(0, 0, 0, 0);
    // m_content gets no parent here; addFooter passes it to the dialog with setContent.
    m_content = new QWidget;
    m_layout = new QVBoxLayout(m_content);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(0);
}

FormDialog::~FormDialog() = default;

ElidedLabel* FormDialog::addHeader(Glyph icon, const QString& title, int titlePointSize, const QMargins& margins,
                                   int fixedHeight)
{
    const auto& scheme = m_dialog->look().theme.scheme;
    auto* header = new QWidget(m_content);
    if (fixedHeight > 0) header->setFixedHeight(fixedHeight);
    // The size-all cursor shows that the header moves the dialog, which addDragHandle below
    // enables.
    header->setCursor(Qt::SizeAllCursor);
    auto* headerLayout = new QHBoxLayout(header);
    headerLayout->setContentsMargins(margins);
    headerLayout->setSpacing(10);
    auto* iconLabel = new QLabel(header);
    iconLabel->setPixmap(glyphIcon(icon, argbColor(scheme.primary)).pixmap(22, 22));
    iconLabel->setFixedSize(22, 22);
    headerLayout->addWidget(iconLabel);
    auto* titleLabel = new ElidedLabel(title, header);
    titleLabel->setFont(scaledFont(titleLabel->font(), titlePointSize, m_dialog->look().textScale, QFont::DemiBold));
    titleLabel->setColor(argbColor(scheme.onSurface));
    headerLayout->addWidget(titleLabel, 1);
    m_layout->addWidget(header);
    m_dialog->addDragHandle(header);
    return titleLabel;
}

void FormDialog::addScrolledBody(QWidget* body, bool dividers)
{
    if (dividers) m_layout->addWidget(dialogDivider(m_content));
    // setBody dereferences m_scroll, so it only works after this call.
    m_scroll = new QScrollArea(m_content);
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->viewport()->setAutoFillBackground(false);
    // The wheel scrolls the form, not the control under the pointer.
    guardFormWheel(m_scroll);
    if (body) setBody(body);
    m_layout->addWidget(m_scroll, 1);
    if (dividers) m_layout->addWidget(dialogDivider(m_content));
}

void FormDialog::setBody(QWidget* body, BodyBackground background)
{
    // The old body is taken out first; deleteLater defers its deletion to the event loop, so a
    // body replaced from one of its own handlers lives until that handler returns.
    QWidget* old = m_scroll->takeWidget();
    m_scroll->setWidget(body);
    // setWidget turns filling on.
    if (background == BodyBackground::card) body->setAutoFillBackground(false);
    if (old) old->deleteLater();
}

void FormDialog::addFooter(const std::function<void(QHBoxLayout* layout, QWidget* row)>& leading)
{
    const CancelApplyFooter footer = buildCancelApplyFooter(m_dialog->look().theme.scheme, m_content, leading);
    m_cancel = footer.cancel;
    m_apply = footer.apply;
    m_layout->addWidget(footer.row);
    m_dialog->setContent(m_content);

    VerticalResizeGrip* grip = m_dialog->addResizeGrip();
    connect(grip, &VerticalResizeGrip::moved, this, &FormDialog::resizeBy);
    connect(grip, &VerticalResizeGrip::finished, this, &FormDialog::endResize);
    connect(m_cancel, &QPushButton::clicked, m_dialog, &OverlayDialog::reject);
    connect(m_apply, &QPushButton::clicked, this, [this] {
        // m_dialog is a QPointer, so a click after the dialog is gone does nothing.
        if (m_dialog) apply();
    });
    connect(m_dialog, &OverlayDialog::hostResized, this, &FormDialog::updateGeometry);
    connect(m_dialog, &OverlayDialog::finished, this, [this](int result) {
        // The guard keeps closed to one call even if finished is emitted again.
        if (m_done) return;
        m_done = true;
        closed(result);
    });
}

void FormDialog::open()
{
    updateGeometry();
    m_dialog->open();
}

void FormDialog::apply()
{
    m_dialog->accept();
}

void FormDialog::closed(int result)
{
    emit finished(result == OverlayDialog::Accepted);
}

void FormDialog::updateGeometry()
{
    if (!m_dialog) return;
    const FormDialogGeometry g = geometryFor(m_dialog->hostSize(), m_height);
    // Stores the height geometryFor settled on, so an absent first height becomes a value that
    // later grip moves start from.
    m_height = g.height;
    // The card height is rounded to whole pixels while m_height keeps the fraction.
    m_dialog->setCardSize(g.width, int(std::lround(g.height)));
}

void FormDialog::resizeBy(double dy)
{
    if (!m_dialog) return;
    // Takes the current height and the limits from geometryFor for this host size rather than from
    // the raw m_height.
    const FormDialogGeometry g = geometryFor(m_dialog->hostSize(), m_height);
    // The dialog works out the new height from the move within the limits; updateGeometry then
    // applies it.
    m_height = m_dialog->resizeByGripMove(g.height, m_offsetY, dy, g.minHeight, g.maxHeight);
    updateGeometry();
}

void FormDialog::endResize()
{
    rememberHeight();
}

void FormDialog::rememberHeight()
{
    // Nothing is saved while there is no height yet or no callback was given.
    if (m_height && m_rememberHeight) m_rememberHeight(*m_height);
}

}  // namespace pellorin
