/*
 * Builds and opens the media information dialog. formatMediaInfo fills a read-only, non-wrapping
 * plain-text view, which goes into an OverlayDialog whose only action, Close, rejects it.
 */
#include "app/media/media_info_dialog.h"

#include <QPlainTextEdit>

#include "app/media/media_logic.h"
#include "app/theme/fixed_font.h"
#include "app/widgets/overlay_dialog.h"

namespace pellorin {

OverlayDialog* openMediaInfoDialog(QWidget* anchor, const MediaInfo& info, std::optional<qint64> fileSystemSize)
{
    auto* dialog = new OverlayDialog(anchor);
    dialog->setObjectName(QStringLiteral("mediaInfoDialog"));
    dialog->setTitle(QStringLiteral("Media information"));

    // A plain-text view: tags and names from the file are never read as markup.
    auto* text = new QPlainTextEdit;
    text->setObjectName(QStringLiteral("mediaInfoText"));
    text->setReadOnly(true);
    text->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    text->setLineWrapMode(QPlainTextEdit::NoWrap);
    text->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    text->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // The fixed-pitch family keeps the report's padded labels lined up. Its size is copied from
    // the view's default font: in pixels when that font was set in pixels (pixelSize is -1
    // otherwise), else in points.
    QFont font = fixedPitchFont();
    const QFont base = text->font();
    if (base.pixelSize() > 0) font.setPixelSize(base.pixelSize());
    else font.setPointSizeF(base.pointSizeF());
    text->setFont(font);
    text->setPlainText(formatMediaInfo(info, fileSystemSize));
    // At a fixed 820×580, long lines and long reports scroll inside the view rather than resizing
    // the dialog.
    text->setFixedSize(820, 580);

    dialog->setContent(text);
    dialog->addAction(QStringLiteral("Close"), ButtonVariant::text, OverlayDialog::Rejected);
    dialog->open();
    return dialog;
}

}  // namespace pellorin
