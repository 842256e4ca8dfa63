#pragma once

#include <functional>

class QObject;
class QWidget;

namespace pellorin {

// Calls `work` on the event loop once `widget`'s window has shown its first
// frame (the first expose has been painted), or after `fallbackMs` when no
// frame comes (a window started minimised). Dropped when `context` dies.
// For work that would slow the first frame, such as starting programs.
void runAfterFirstFrame(QWidget* widget, QObject* context, std::function<void()> work, int fallbackMs = 500);

// The object name of the watch that runAfterFirstFrame leaves on `context`
// until the work has run.
inline constexpr char kFirstFrameWatchName[] = "firstFrameWatch";

}  // namespace pellorin
