#pragma once

#include <QColor>
#include <QIcon>

class QAbstractButton;

namespace pellorin {

// Line glyphs painted at any size, so icons stay sharp at every interface
// scale and take the theme's colours.
enum class Glyph {
    check,
    close,
    restart,
    globe,
    tune,
    settings,
    download,
    refresh,
    terminal,
    search,
    moreHorizontal,
    arrowDropDown,
    film,
    folder,
    folderOpen,
    subtitles,
    sweep,
    save,
    info,
    add,
    copy,
    videoSettings,
    keyboard,
    checkCircle,
    errorOutline,
    undo,
    redo,
    zoomIn,
    zoomOut,
    deleteOutline,
    clipStart,
    clipEnd,
    portraitCrop,
    freeCrop,
    transform,
    crop,
    // transport row
    play,
    pause,
    visibility,
    volumeUp,
    volumeDown,
    volumeOff,
    fastRewind,
    fastForward,
    stepBack,
    stepForward,
    frameBack,
    frameForward,
    keyframeBack,
    keyframeForward,
    scissors,
    chevronLeft,
    chevronRight,
    // export run
    stop,
    article,
    warning,
};

// An icon of `glyph` in `color`; the disabled mode draws it at 38 %.
QIcon glyphIcon(Glyph glyph, const QColor& color);

// Gives a button `glyph` in `color` at `size` px, touching it only on a
// change: a new icon repaints the button and lays its row out again, and
// refreshes run many times a second.
void setButtonGlyph(QAbstractButton* button, Glyph glyph, const QColor& color, int size);

}  // namespace pellorin
