#pragma once

#include <functional>
#include <optional>

#include <QList>
#include <QRect>
#include <QRectF>
#include <QSet>

class QObject;

namespace pellorin {

// The file-manager windows that opening a folder may bring up, so the new one
// can be put on the application's display. Only Windows has them; elsewhere
// there are none and nothing is moved.
using NativeWindowHandle = quintptr;

// The visible file-manager windows, in the order the window system lists them.
QList<NativeWindowHandle> fileManagerWindowHandles();

// Looks for a file-manager window not among `known` up to 12 times, 120 ms
// apart, and moves the last one found to the rectangle `place` gives for its
// current rectangle (none when it cannot be read). Stops with `context`.
void moveNewFileManagerWindow(QObject* context, const QSet<NativeWindowHandle>& known,
                              std::function<QRect(const std::optional<QRectF>&)> place);

}  // namespace pellorin
