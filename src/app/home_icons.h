#pragma once

#include <QColor>
#include <QIcon>

namespace pellorin {

// The icons of the home screen, drawn on a 24-unit grid in one colour.
enum class HomeIcon {
    film,
    folder,
    folderOpen,
    subtitles,
    moreHorizontal,
    arrowDropDown,
    sweep,
    save,
    info,
    add,
    copy,
    videoSettings,
    keyboard,
    settings,
    checkCircle,
    errorOutline,
    terminal,
    search,
    download,
    refresh,
    check,
};

QIcon homeIcon(HomeIcon icon, const QColor& color, int size = 24);

}  // namespace pellorin
