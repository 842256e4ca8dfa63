#pragma once

#include <optional>

#include <QCoreApplication>
#include <QPoint>
#include <QWheelEvent>
#include <QWidget>
#include <QWindow>
#include <QtTest/qtestspontaneevent.h>

namespace fixtures {

// Turns the mouse wheel by `notches` (positive: away from the user) with the
// pointer over `widget` at `local` (its centre when none is given), as the
// window system delivers it: a spontaneous event to the window, which hands
// it to the widget under the pointer and, while they ignore it, to its
// parents. Returns the widget that was under the pointer.
inline QWidget* turnWheel(QWidget* widget, int notches, std::optional<QPoint> local = std::nullopt)
{
    QWidget* top = widget->window();
    const QPoint at = widget->mapTo(top, local.value_or(widget->rect().center()));
    QWidget* under = top->childAt(at);
    QWheelEvent event(QPointF(at), QPointF(top->mapToGlobal(at)), QPoint(), QPoint(0, 120 * notches), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    // Sent as QTest sends its input: sendEvent would make it synthetic.
    QSpontaneKeyEvent::setSpontaneous(&event);
    QCoreApplication::instance()->notify(top->windowHandle(), &event);
    return under;
}

}  // namespace fixtures
