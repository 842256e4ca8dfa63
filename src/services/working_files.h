#pragma once

#include <QString>

namespace pellorin {

// The stem of a working file named after a clip: the clip's id when it is 1
// to 64 characters of [0-9A-Za-z_-], else "clip_" and a stable hash of the
// id, so an id read from a project file never changes where a file goes.
QString clipFileStem(const QString& clipId);

}  // namespace pellorin
