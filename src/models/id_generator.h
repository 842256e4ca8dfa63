#pragma once

#include <QString>

namespace pellorin {

// Process-wide id source for clips and reframe points: the current time in
// microseconds since the epoch, or one more than the last id given, whichever
// is larger, as decimal text. Every id it gives is distinct. Thread-safe.
QString nextId();

}  // namespace pellorin
