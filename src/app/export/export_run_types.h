#pragma once

#include <QString>

namespace pellorin {

// The conflict dialog's answers.
enum class OutputConflictAction { abort, overwrite, rename };

struct OutputConflictResolution {
    OutputConflictAction action = OutputConflictAction::abort;
    QString fileName;  // for rename: the new file name with its extension
};

// The joined-output compatibility dialog's answers.
enum class JoinedCompatibilityChoice { continueEncoding, disableInconsistentSettings, cancel };

// The walk of the conflict step over the clips of one export.
struct OutputConflictWalk;

}  // namespace pellorin
