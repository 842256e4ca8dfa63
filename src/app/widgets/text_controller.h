#pragma once

#include <QObject>
#include <QString>

namespace pellorin {

// Holds the text of one text field independently of the widget that shows it,
// so the text outlives dialogs and survives rebuilds. Widgets showing it
// follow textChanged; user edits come back through setText.
class TextController : public QObject {
    Q_OBJECT
public:
    explicit TextController(QString initial = {}, QObject* parent = nullptr)
        : QObject(parent), m_text(std::move(initial))
    {
    }

    const QString& text() const { return m_text; }
    QString trimmedText() const { return m_text.trimmed(); }
    void setText(const QString& text)
    {
        if (text == m_text) return;
        m_text = text;
        emit textChanged(m_text);
    }

signals:
    void textChanged(const QString& text);

private:
    QString m_text;
};

}  // namespace pellorin
