#pragma once

#include <QObject>

namespace pellorin {

// The scroll offset of one scrolling region, kept by the home state so it
// survives the region's rebuilds.
class ScrollController : public QObject {
    Q_OBJECT
public:
    explicit ScrollController(QObject* parent = nullptr) : QObject(parent) {}

    double offset() const { return m_offset; }
    void setOffset(double offset)
    {
        if (offset == m_offset) return;
        m_offset = offset;
        emit offsetChanged(m_offset);
    }

signals:
    void offsetChanged(double offset);

private:
    double m_offset = 0.0;
};

// A counter that notifies its listeners each time it is raised.
class RevisionNotifier : public QObject {
    Q_OBJECT
public:
    explicit RevisionNotifier(int initial = 0, QObject* parent = nullptr) : QObject(parent), m_value(initial) {}

    int value() const { return m_value; }
    void setValue(int value)
    {
        if (value == m_value) return;
        m_value = value;
        emit valueChanged(m_value);
    }
    void raise() { setValue(m_value + 1); }

signals:
    void valueChanged(int value);

private:
    int m_value;
};

}  // namespace pellorin
