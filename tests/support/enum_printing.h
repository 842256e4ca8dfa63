#pragma once

#include <QByteArray>
#include <QtGlobal>

#include "models/enum_table.h"

namespace pellorin {

// Lets QCOMPARE print an enumeration by its JSON name (found by argument-
// dependent lookup for every enumeration with an EnumTraits table).
template <typename E>
requires requires
{
    EnumTraits<E>::entries;
}
char* toString(const E& value)
{
    return qstrdup(enumName(value).toUtf8().constData());
}

}  // namespace pellorin
