#pragma once

class QObject;
class QWidget;

namespace pellorin {

// The wheel over a form scrolls the form. Over a choice, a spin box or a
// slider of `form` that does not hold the keyboard focus, a wheel event goes
// on to the surrounding scroll area (or to nothing, where nothing scrolls)
// and the control keeps its value; once the user has clicked or tabbed into
// the control, the wheel changes it as usual. A wheel no longer gives these
// controls the focus. Holds for the controls in `form` now and for those
// added to it later; lives as long as `form`.
void guardFormWheel(QWidget* form);

// Whether `object` is a control whose value the wheel changes: a choice, a
// spin box or a slider (a scroll bar is none).
bool isWheelValueControl(const QObject* object);

}  // namespace pellorin
