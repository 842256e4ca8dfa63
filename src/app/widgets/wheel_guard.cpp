#include "app/widgets/wheel_guard.h"

#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QChildEvent>
#include <QComboBox>
#include <QEvent>
#include <QScrollBar>
#include <QWidget>

namespace pellorin {

namespace {

const char kGuardName[] = "formWheelGuard";

// Watches every widget of one form: a widget added later is watched from
// its ChildAdded on; it is a complete control only once it is polished, so
// that is where its focus policy is set.
class FormWheelGuard : public QObject {
public:
    explicit FormWheelGuard(QWidget* form) : QObject(form)
    {
        setObjectName(QLatin1String(kGuardName));
        watch(form);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        switch (event->type()) {
            case QEvent::ChildAdded: {
                QObject* child = static_cast<QChildEvent*>(event)->child();
                if (child->isWidgetType()) watch(static_cast<QWidget*>(child));
                break;
            }
            case QEvent::Polish:
                keepWheelFocus(watched);
                break;
            case QEvent::Wheel:
                if (isWheelValueControl(watched)) {
                    auto* control = static_cast<QWidget*>(watched);
                    keepWheelFocus(control);
                    // Ignored and handled: the application hands a user's
                    // wheel on to the parents, up to the scroll area.
                    if (!control->hasFocus()) {
                        event->ignore();
                        return true;
                    }
                }
                break;
            default:
                break;
        }
        return false;
    }

private:
    void watch(QWidget* widget)
    {
        widget->installEventFilter(this);
        keepWheelFocus(widget);
        for (QObject* child : widget->children()) {
            if (child->isWidgetType()) watch(static_cast<QWidget*>(child));
        }
    }

    // A wheel gives a control the focus before any filter sees the event.
    static void keepWheelFocus(QObject* object)
    {
        if (!isWheelValueControl(object)) return;
        auto* control = static_cast<QWidget*>(object);
        if (control->focusPolicy() == Qt::WheelFocus) control->setFocusPolicy(Qt::StrongFocus);
    }
};

}  // namespace

bool isWheelValueControl(const QObject* object)
{
    if (!object || !object->isWidgetType()) return false;
    if (qobject_cast<const QComboBox*>(object) || qobject_cast<const QAbstractSpinBox*>(object)) return true;
    return qobject_cast<const QAbstractSlider*>(object) && !qobject_cast<const QScrollBar*>(object);
}

void guardFormWheel(QWidget* form)
{
    if (!form || form->findChild<QObject*>(QLatin1String(kGuardName), Qt::FindDirectChildrenOnly)) return;
    new FormWheelGuard(form);
}

}  // namespace pellorin
