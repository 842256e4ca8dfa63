#pragma once

#include <QString>

namespace pellorin {

// Whether two paths name the same existing file: the same device and file
// number after links are followed, so hard links, symbolic links and other
// spellings of one path all count. False when either does not exist.
bool isSameFile(const QString& first, const QString& second);

}  // namespace pellorin
