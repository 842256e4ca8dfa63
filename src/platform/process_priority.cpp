/*
 * Sets the scheduling priority of each export process and reports when it did not take hold. On
 * Linux, prepare installs a child modifier that sets the nice value between fork and exec, and
 * apply reads the value back afterwards. On Windows, prepare does nothing and apply sets the
 * priority class on the running process through its id. So prepare only has an effect before the
 * process starts, and apply only after, once it has an id. apply returns the kept-priority text
 * when the change failed, and none when it worked or there was nothing to do.
 */
#include "platform/process_priority.h"

#include <QProcess>

#ifdef Q_OS_WIN
#include <windows.h>
#else
#include <cerrno>
#include <sys/resource.h>
#endif

namespace pellorin {

std::optional<int> niceValueFor(EncodingPriority priority)
{
    switch (priority) {
        case EncodingPriority::idle:
            // A higher nice value means a lower priority; -5 and -10 raise the priority above the
            // default 0.
            return 19;
        case EncodingPriority::belowNormal:
            return 10;
        case EncodingPriority::normal:
            // Normal changes nothing, so the child keeps the nice value it inherits.
            return std::nullopt;
        case EncodingPriority::aboveNormal:
            return -5;
        case EncodingPriority::high:
            return -10;
    }
    return std::nullopt;
}

namespace {

const QString kKeptPriority = QStringLiteral("continuing with the current process priority.");

#ifdef Q_OS_WIN

DWORD priorityClassFor(EncodingPriority priority)
{
    switch (priority) {
        case EncodingPriority::idle:
            return IDLE_PRIORITY_CLASS;
        case EncodingPriority::belowNormal:
            return BELOW_NORMAL_PRIORITY_CLASS;
        case EncodingPriority::normal:
            return NORMAL_PRIORITY_CLASS;
        case EncodingPriority::aboveNormal:
            return ABOVE_NORMAL_PRIORITY_CLASS;
        case EncodingPriority::high:
            return HIGH_PRIORITY_CLASS;
    }
    return NORMAL_PRIORITY_CLASS;
}

class SystemSetter final : public ProcessPrioritySetter {
public:
    void prepare(QProcess&, EncodingPriority) override {}

    std::optional<QString> apply(QProcess& process, EncodingPriority priority) override
    {
        // Normal leaves the inherited priority class alone.
        if (priority == EncodingPriority::normal) return std::nullopt;
        HANDLE handle =
            OpenProcess(PROCESS_SET_INFORMATION | PROCESS_QUERY_LIMITED_INFORMATION, FALSE, DWORD(process.processId()));
        if (!handle) return kKeptPriority;
        const DWORD wanted = priorityClassFor(priority);
        // The class is read back, so a call that reports success but leaves a different class
        // still counts as a failure.
        const bool ok = SetPriorityClass(handle, wanted) && GetPriorityClass(handle) == wanted;
        CloseHandle(handle);
        if (!ok) return kKeptPriority;
        return std::nullopt;
    }
};

#else

class SystemSetter final : public ProcessPrioritySetter {
public:
    void prepare(QProcess& process, EncodingPriority priority) override
    {
        const auto nice = niceValueFor(priority);
        if (!nice) return;
        const int value = *nice;
        // Runs in the child between fork and exec: one system call only. A
        // failure leaves the inherited value, which apply() then reports.
        process.setChildProcessModifier([value] { ::setpriority(PRIO_PROCESS, 0, value); });
    }

    std::optional<QString> apply(QProcess& process, EncodingPriority priority) override
    {
        const auto nice = niceValueFor(priority);
        if (!nice) return std::nullopt;
        const qint64 pid = process.processId();
        // The id is 0 when the process is not running.
        if (pid <= 0) return std::nullopt;  // already gone: nothing left to check
        // getpriority can rightly return -1, so errno is cleared first and read afterwards to tell
        // an error apart from that value.
        errno = 0;
        const int actual = ::getpriority(PRIO_PROCESS, id_t(pid));
        if (actual == -1 && errno != 0) {
            // ESRCH means the process has already exited, which is not reported.
            if (errno == ESRCH) return std::nullopt;
            return kKeptPriority;
        }
        if (actual != *nice) return kKeptPriority;
        return std::nullopt;
    }
};

#endif

}  // namespace

std::shared_ptr<ProcessPrioritySetter> systemProcessPrioritySetter()
{
    // A function-local static is created once, on the first call, and every caller shares that
    // instance.
    static const auto setter = std::make_shared<SystemSetter>();
    return setter;
}

}  // namespace pellorin

namespace pellorin {

QString encodingPriorityNote()
{
#ifdef Q_OS_WIN
    return QStringLiteral("Windows process priority applied to each FFmpeg export.");
#else
    return QStringLiteral(
        "Process nice value applied to each FFmpeg export; Above Normal and High need elevated "
        "rights, otherwise the current priority is kept.");
#endif
}

}  // namespace pellorin
