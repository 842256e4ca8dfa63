/*
 * On Windows, finds file manager windows by their window class among the visible top-level
 * windows, and moves one that was not in a given known set. moveNewFileManagerWindow polls with
 * single-shot timers. Each attempt lists the windows again; the first attempt that sees an unknown
 * file manager window moves it and ends the chain, and otherwise the next attempt is scheduled
 * until none are left. On other platforms both functions do nothing.
 */
#include "platform/file_manager_windows.h"

#include <QObject>
#include <QTimer>

#ifdef Q_OS_WIN
#include <windows.h>
#endif

namespace pellorin {

#ifdef Q_OS_WIN

namespace {

constexpr int kAttempts = 12;
constexpr int kAttemptDelayMs = 120;

// The enumeration runs synchronously inside one call, so one list suffices.
QList<NativeWindowHandle>& collectedTopLevelWindows()
{
    // EnumWindows gives its callback only an LPARAM, and 0 is passed here, so the results are
    // gathered in this one list.
    static QList<NativeWindowHandle> windows;
    return windows;
}

BOOL CALLBACK collectTopLevelWindow(HWND window, LPARAM)
{
    if (IsWindowVisible(window)) collectedTopLevelWindows().append(reinterpret_cast<NativeWindowHandle>(window));
    return TRUE;
}

QList<NativeWindowHandle> topLevelWindows()
{
    collectedTopLevelWindows().clear();
    EnumWindows(&collectTopLevelWindow, 0);
    QList<NativeWindowHandle> result = collectedTopLevelWindows();
    // The list is cleared after it is copied, so it holds nothing between calls.
    collectedTopLevelWindows().clear();
    return result;
}

QString windowClassName(NativeWindowHandle handle)
{
    wchar_t buffer[256] = {};
    const int length = GetClassNameW(reinterpret_cast<HWND>(handle), buffer, 256);
    // A failed class lookup gives an empty name, which matches neither file manager class.
    if (length < 1) return {};
    return QString::fromWCharArray(buffer, length);
}

bool isFileManagerWindow(NativeWindowHandle handle)
{
    const QString name = windowClassName(handle);
    return name == QLatin1String("CabinetWClass") || name == QLatin1String("ExploreWClass");
}

std::optional<QRectF> windowRect(NativeWindowHandle handle)
{
    RECT rect = {};
    if (!GetWindowRect(reinterpret_cast<HWND>(handle), &rect)) return std::nullopt;
    return QRectF(QPointF(rect.left, rect.top), QPointF(rect.right, rect.bottom));
}

void attempt(QObject* context, QSet<NativeWindowHandle> known, std::function<QRect(const std::optional<QRectF>&)> place,
             int remaining)
{
    if (remaining <= 0) return;
    // With context as the timer's context, a shot still pending when context is destroyed never
    // runs, which ends the chain. known and place are copied into each shot.
    QTimer::singleShot(kAttemptDelayMs, context, [context, known, place, remaining] {
        QList<NativeWindowHandle> fresh;
        for (NativeWindowHandle handle : topLevelWindows()) {
            if (isFileManagerWindow(handle) && !known.contains(handle)) fresh.append(handle);
        }
        if (fresh.isEmpty()) {
            // Each retry waits another 120 ms, so 12 attempts search for about 1.44 s in all.
            attempt(context, known, place, remaining - 1);
            return;
        }
        // When several new windows appear, the last in enumeration order is moved.
        const NativeWindowHandle target = fresh.last();
        const QRect rect = place(windowRect(target));
        // SWP_NOZORDER leaves the window's stacking unchanged; SWP_SHOWWINDOW shows it.
        SetWindowPos(reinterpret_cast<HWND>(target), nullptr, rect.x(), rect.y(), rect.width(), rect.height(),
                     SWP_NOZORDER | SWP_SHOWWINDOW);
    });
}

}  // namespace

QList<NativeWindowHandle> fileManagerWindowHandles()
{
    QList<NativeWindowHandle> result;
    for (NativeWindowHandle handle : topLevelWindows()) {
        if (isFileManagerWindow(handle)) result.append(handle);
    }
    return result;
}

void moveNewFileManagerWindow(QObject* context, const QSet<NativeWindowHandle>& known,
                              std::function<QRect(const std::optional<QRectF>&)> place)
{
    attempt(context, known, std::move(place), kAttempts);
}

#else

QList<NativeWindowHandle> fileManagerWindowHandles()
{
    return {};
}

void moveNewFileManagerWindow(QObject*, const QSet<NativeWindowHandle>&,
                              std::function<QRect(const std::optional<QRectF>&)>)
{
}

#endif

}  // namespace pellorin
