#pragma once

#include <QStringList>

namespace pellorin {

// The playback library's files that must be present, in order.
QStringList playbackLibraryFileNames();

// Folders searched for them after the executable's folder: the system
// library folders on Linux, none on Windows (the library lies beside the
// executable there).
QStringList systemLibraryFolders();

}  // namespace pellorin
