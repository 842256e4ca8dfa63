#pragma once

#include <QFont>

namespace pellorin {

// The application's fixed-pitch font at the system size: the system's fixed
// font where it resolves to a fixed-pitch face, else the first installed
// fixed-pitch family of a short list, else any installed fixed-pitch family.
// Chosen once; the font database's match for "monospace" differs between
// platforms and font sets.
QFont fixedPitchFont();

}  // namespace pellorin
