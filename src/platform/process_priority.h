#pragma once

#include <memory>
#include <optional>

#include <QString>

#include "models/export_options.h"

class QProcess;

namespace pellorin {

// Runs a child process at a chosen scheduling priority. prepare() is called
// before the process starts, apply() once it runs; apply() gives nullopt when
// the child runs at the priority and otherwise the reason it does not.
class ProcessPrioritySetter {
public:
    virtual ~ProcessPrioritySetter() = default;
    virtual void prepare(QProcess& process, EncodingPriority priority) = 0;
    virtual std::optional<QString> apply(QProcess& process, EncodingPriority priority) = 0;
};

// The platform's setter. Linux: the child sets its nice value before exec,
// so every thread it later creates inherits it, and apply() reads the value
// back. Windows: apply() sets the child's priority class.
std::shared_ptr<ProcessPrioritySetter> systemProcessPrioritySetter();

// The nice value of a priority on Linux; nullopt for normal (left alone).
std::optional<int> niceValueFor(EncodingPriority priority);

// The note under the encoding priority choice: what the priority changes on
// this platform.
QString encodingPriorityNote();

}  // namespace pellorin
