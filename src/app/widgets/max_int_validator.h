#pragma once

#include <QValidator>

namespace pellorin {

// Digits only, and no whole number above a maximum: an edit that would go
// over the maximum is refused and the field keeps its text. Other
// characters are dropped from the edit; an empty text is accepted, and so
// are leading zeros.
class MaxIntValidator : public QValidator {
    Q_OBJECT
public:
    MaxIntValidator(qint64 maximum, QObject* parent = nullptr);
    qint64 maximum() const { return m_maximum; }
    State validate(QString& input, int& pos) const override;

private:
    qint64 m_maximum;
};

}  // namespace pellorin
