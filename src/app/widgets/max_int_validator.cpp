#include "app/widgets/max_int_validator.h"

namespace pellorin {

MaxIntValidator::MaxIntValidator(qint64 maximum, QObject* parent) : QValidator(parent), m_maximum(maximum) {}

QValidator::State MaxIntValidator::validate(QString& input, int& pos) const
{
    QString digits;
    digits.reserve(input.size());
    int newPos = pos;
    for (qsizetype i = 0; i < input.size(); ++i) {
        const QChar c = input.at(i);
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9')) {
            digits.append(c);
        } else if (i < pos) {
            --newPos;
        }
    }
    if (digits.isEmpty()) {
        input = digits;
        pos = 0;
        return Acceptable;
    }
    // A long run of digits is above any maximum in use; toLongLong fails
    // past 18 digits, so count that as over.
    bool ok = false;
    const qint64 value = digits.toLongLong(&ok);
    if (!ok || value > m_maximum) return Invalid;
    input = digits;
    pos = newPos;
    return Acceptable;
}

}  // namespace pellorin
