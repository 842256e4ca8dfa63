#pragma once

#include <QFrame>
#include <QString>

class QToolButton;

namespace pellorin {

// A band of the home screen: a frame whose object name the style sheet
// colours, edges and rounds.
class Band : public QFrame {
public:
    explicit Band(const QString& name, QWidget* parent) : QFrame(parent) { setObjectName(name); }
};

// A flat icon button with a tooltip, reached by Tab but not by clicks.
QToolButton* iconButton(const QString& tooltip, QWidget* parent);

}  // namespace pellorin
