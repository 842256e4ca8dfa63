#pragma once

#include <chrono>
#include <optional>
#include <string_view>

#include <QByteArray>
#include <QList>
#include <QString>
#include <nlohmann/json.hpp>

#include "enum_table.h"
#include "model_error.h"

namespace pellorin {

using Json = nlohmann::ordered_json;

// Typed readers for one key of a JSON object. Each returns nullopt when the
// key is missing or null, and throws ModelError when the value has a JSON
// type the key does not accept. Numbers that are not finite never come back.
namespace json {

// The object itself must be an object; throws otherwise.
const Json& requireObject(const Json& value, std::string_view what);

// A JSON integer only; a number with a fraction (even 2.0) is a type error.
std::optional<qint64> strictInt(const Json& object, std::string_view key);

// A JSON integer is taken, another number rounded half away from zero, any
// other non-null value read as the text of a whole number; else nullopt.
std::optional<qint64> lenientInt(const Json& object, std::string_view key);

// Any JSON number, as a real; a non-number is a type error.
std::optional<double> number(const Json& object, std::string_view key);

// Any JSON number, as a real; anything else gives nullopt (no error).
std::optional<double> anyNumber(const Json& object, std::string_view key);

std::optional<bool> boolean(const Json& object, std::string_view key);
std::optional<QString> text(const Json& object, std::string_view key);

// Any non-null value as text: a string as it stands, anything else as its
// JSON text (a number becomes its decimal text). Never a type error.
std::optional<QString> anyText(const Json& object, std::string_view key);
QString textOf(const Json& value);

// Whole milliseconds (strict integer) as microseconds; a value whose
// microseconds do not fit in 64 bits is a range error.
std::optional<std::chrono::microseconds> milliseconds(const Json& object, std::string_view key);

// Pointers into the object, or nullptr when missing or null; a value of
// another type is a type error.
const Json* object(const Json& object, std::string_view key);
const Json* array(const Json& object, std::string_view key);

// The strings of an array; other elements are skipped. Missing or null gives
// an empty list; a non-array is a type error.
QList<QString> stringList(const Json& object, std::string_view key);

// Enumerations by exact name: a missing key, null or unknown text gives the
// fallback; a non-string is a type error.
template <typename E>
E enumeration(const Json& object, std::string_view key, E fallback)
{
    const auto value = text(object, key);
    if (!value) return fallback;
    return enumFromName<E>(*value).value_or(fallback);
}

// Writers: an absent or non-finite value is written as null.
Json fromText(const QString& value);
Json fromText(const std::optional<QString>& value);
Json fromNumber(double value);
Json fromNumber(const std::optional<double>& value);
Json fromInt(const std::optional<qint64>& value);
Json fromStringList(const QList<QString>& values);

template <typename E>
Json fromEnum(E value)
{
    return Json(enumName(value).toStdString());
}

// Whole milliseconds, cut towards zero.
qint64 toMilliseconds(std::chrono::microseconds value);

// Arrays and objects nested deeper than this make a document unreadable.
constexpr int maxNestingDepth = 256;

// Parsing and dumping. parse throws ModelError on malformed text and on
// nesting deeper than maxNestingDepth ("Invalid JSON: nested too deeply").
Json parse(const QByteArray& utf8);
Json parse(const QString& text);
QString dumpCompact(const Json& value);      // one line
QByteArray dumpIndented(const Json& value);  // two-space indentation

}  // namespace json

// Numbers read from text: C locale, whole text, finite only.
std::optional<double> parseFiniteDouble(const QString& text);
std::optional<qint64> parseWholeNumber(const QString& text);

// Rounds halves away from zero and saturates to the 64-bit range; a value
// that is not finite gives nullopt.
std::optional<qint64> roundHalfAwayFromZero(double value);

template <typename T>
constexpr T clampValue(T value, T low, T high)
{
    return value < low ? low : (value > high ? high : value);
}

}  // namespace pellorin
