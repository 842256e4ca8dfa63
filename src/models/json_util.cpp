/*
 * Reads typed values from single keys of nlohmann ordered JSON objects, writes optional values
 * back as JSON, and parses and dumps whole documents, turning every failure into ModelError. Every
 * per-key reader starts from present, which treats a non-object, a missing key and null alike.
 * From there it either throws through typeError or falls back to a looser conversion. parse runs
 * checkNesting over the raw bytes before the library sees them and wraps the library's exceptions.
 * The number-from-text helpers after the namespace back lenientInt and code that reads numbers out
 * of text.
 */
#include "json_util.h"

#include <cmath>
#include <limits>

namespace pellorin {

namespace {

QString keyText(std::string_view key)
{
    // key.data() need not end in a NUL, so the length is passed explicitly.
    return QString::fromUtf8(key.data(), qsizetype(key.size()));
}

[[noreturn]] void typeError(std::string_view key, const char* expected)
{
    // Example: typeError("width", "a whole number") throws with the message "width" must be a
    // whole number.
    throw ModelError(QStringLiteral("\"%1\" must be %2.").arg(keyText(key), QString::fromLatin1(expected)));
}

const Json* present(const Json& object, std::string_view key)
{
    // A non-object such as an array yields nullptr instead of throwing, so every reader treats it
    // as a missing key.
    if (!object.is_object()) return nullptr;
    const auto it = object.find(key);
    // A key present with null counts as absent, so null never reaches a type check.
    if (it == object.end() || it->is_null()) return nullptr;
    return &*it;
}

std::optional<qint64> integerOf(const Json& value)
{
    if (value.is_number_unsigned()) {
        const auto u = value.get<std::uint64_t>();
        // Unsigned values above the signed range saturate instead of wrapping negative:
        // 18446744073709551615 becomes 9223372036854775807.
        return u > std::uint64_t(std::numeric_limits<qint64>::max()) ? std::numeric_limits<qint64>::max() : qint64(u);
    }
    // Floats, including 2.0, fall through to nullopt, because the library stores 2.0 as a float
    // rather than an integer.
    if (value.is_number_integer()) return value.get<std::int64_t>();
    return std::nullopt;
}

}  // namespace

namespace json {

const Json& requireObject(const Json& value, std::string_view what)
{
    if (!value.is_object()) typeError(what, "an object");
    return value;
}

std::optional<qint64> strictInt(const Json& object, std::string_view key)
{
    const Json* value = present(object, key);
    if (!value) return std::nullopt;
    const auto result = integerOf(*value);
    // typeError never returns, so the value returned below is always engaged.
    if (!result) typeError(key, "a whole number");
    return result;
}

std::optional<qint64> lenientInt(const Json& object, std::string_view key)
{
    const Json* value = present(object, key);
    if (!value) return std::nullopt;
    if (const auto whole = integerOf(*value)) return whole;
    // Example: 2.5 gives 3 and -2.5 gives -3.
    if (value->is_number_float()) return roundHalfAwayFromZero(value->get<double>());
    // The string is trimmed and read in base ten: " 42 " gives 42, while "4.2" or "abc" gives
    // nullopt.
    if (value->is_string()) return parseWholeNumber(QString::fromStdString(value->get<std::string>()));
    // Other values are read through their JSON text (true, objects, arrays):
    // none of them is a whole number.
    return parseWholeNumber(QString::fromStdString(value->dump()));
}

std::optional<double> number(const Json& object, std::string_view key)
{
    const Json* value = present(object, key);
    if (!value) return std::nullopt;
    if (!value->is_number()) typeError(key, "a number");
    const double d = value->get<double>();
    // A non-finite value reads as absent, not as an error.
    if (!std::isfinite(d)) return std::nullopt;
    return d;
}

std::optional<double> anyNumber(const Json& object, std::string_view key)
{
    const Json* value = present(object, key);
    // Unlike number, a string or boolean here gives nullopt instead of throwing.
    if (!value || !value->is_number()) return std::nullopt;
    const double d = value->get<double>();
    if (!std::isfinite(d)) return std::nullopt;
    return d;
}

std::optional<bool> boolean(const Json& object, std::string_view key)
{
    const Json* value = present(object, key);
    if (!value) return std::nullopt;
    if (!value->is_boolean()) typeError(key, "true or false");
    return value->get<bool>();
}

std::optional<QString> text(const Json& object, std::string_view key)
{
    const Json* value = present(object, key);
    if (!value) return std::nullopt;
    if (!value->is_string()) typeError(key, "a string");
    return QString::fromStdString(value->get<std::string>());
}

std::optional<QString> anyText(const Json& object, std::string_view key)
{
    const Json* value = present(object, key);
    if (!value) return std::nullopt;
    return textOf(*value);
}

QString textOf(const Json& value)
{
    if (value.is_string()) return QString::fromStdString(value.get<std::string>());
    // Non-strings dump on one line, and invalid UTF-8 inside nested strings is replaced instead of
    // throwing. Example: 25 gives "25" and true gives "true".
    return QString::fromStdString(value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
}

std::optional<std::chrono::microseconds> milliseconds(const Json& object, std::string_view key)
{
    const auto ms = strictInt(object, key);
    if (!ms) return std::nullopt;
    // The bound keeps ms * 1000 from overflowing: limit is 9223372036854775 ms either way from
    // zero.
    constexpr qint64 limit = std::numeric_limits<qint64>::max() / 1000;
    if (*ms > limit || *ms < -limit) {
        throw ModelError(QStringLiteral("\"%1\" is out of range.").arg(keyText(key)));
    }
    return std::chrono::microseconds(*ms * 1000);
}

const Json* object(const Json& object, std::string_view key)
{
    const Json* value = present(object, key);
    // Missing or null gives nullptr, so callers check the pointer before using it.
    if (value && !value->is_object()) typeError(key, "an object");
    return value;
}

const Json* array(const Json& object, std::string_view key)
{
    const Json* value = present(object, key);
    if (value && !value->is_array()) typeError(key, "an array");
    return value;
}

QList<QString> stringList(const Json& obj, std::string_view key)
{
    QList<QString> result;
    if (const Json* values = array(obj, key)) {
        for (const auto& element : *values) {
            // Non-string elements are dropped silently, so ["a", 1, null, "b"] gives two entries.
            if (element.is_string()) result.append(QString::fromStdString(element.get<std::string>()));
        }
    }
    return result;
}

Json fromText(const QString& value)
{
    return Json(value.toStdString());
}

Json fromText(const std::optional<QString>& value)
{
    return value ? fromText(*value) : Json(nullptr);
}

Json fromNumber(double value)
{
    // Infinity and NaN have no JSON form, so they are written as null and read back as absent.
    return std::isfinite(value) ? Json(value) : Json(nullptr);
}

Json fromNumber(const std::optional<double>& value)
{
    return value ? fromNumber(*value) : Json(nullptr);
}

Json fromInt(const std::optional<qint64>& value)
{
    return value ? Json(*value) : Json(nullptr);
}

Json fromStringList(const QList<QString>& values)
{
    Json result = Json::array();
    for (const auto& v : values) result.push_back(v.toStdString());
    return result;
}

qint64 toMilliseconds(std::chrono::microseconds value)
{
    // Integer division truncates toward zero: 1999 µs gives 1 and -1999 µs gives -1.
    return value.count() / 1000;
}

namespace {

// Arrays and objects opened and not yet closed, counted outside strings
// before the parser sees the text: its document grows one level per opening,
// and copying, comparing or writing a value recurses as deep as it is.
void checkNesting(const QByteArray& utf8)
{
    int depth = 0;
    bool inString = false;
    bool escaped = false;
    for (const char c : utf8) {
        if (inString) {
            // A backslash escapes the next character, so \" inside a string does not end it and
            // brackets in strings are never counted.
            if (escaped) escaped = false;
            else if (c == '\\') escaped = true;
            else if (c == '"') inString = false;
            continue;
        }
        switch (c) {
            case '"':
                inString = true;
                break;
            case '[':
            case '{':
                // Throws on the 257th unclosed opening, before any parsing, so deep input never
                // reaches the recursive parser.
                if (++depth > maxNestingDepth) throw ModelError(QStringLiteral("Invalid JSON: nested too deeply"));
                break;
            case ']':
            case '}':
                // A stray closer does not push the count below zero; such malformed text is left
                // for the parser to reject.
                if (depth > 0) --depth;
                break;
            default:
                break;
        }
    }
}

}  // namespace

Json parse(const QByteArray& utf8)
{
    checkNesting(utf8);
    try {
        return Json::parse(utf8.constBegin(), utf8.constEnd());
    } catch (const nlohmann::json::exception& e) {
        throw ModelError(QStringLiteral("Invalid JSON: %1").arg(QString::fromUtf8(e.what())));
    }
}

Json parse(const QString& text)
{
    // QString input is encoded to UTF-8 and goes through the same nesting check.
    return parse(text.toUtf8());
}

QString dumpCompact(const Json& value)
{
    return QString::fromStdString(value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
}

QByteArray dumpIndented(const Json& value)
{
    return QByteArray::fromStdString(value.dump(2, ' ', false, nlohmann::json::error_handler_t::replace));
}

}  // namespace json

std::optional<double> parseFiniteDouble(const QString& text)
{
    // The conversion stops at a NUL; the whole text must be the number.
    if (text.contains(QChar(u'\0'))) return std::nullopt;
    bool ok = false;
    const double d = text.trimmed().toDouble(&ok);  // QString::toDouble is C-locale
    // Finiteness is checked separately from ok, so the result is never infinity or NaN.
    if (!ok || !std::isfinite(d)) return std::nullopt;
    return d;
}

std::optional<qint64> parseWholeNumber(const QString& text)
{
    if (text.contains(QChar(u'\0'))) return std::nullopt;
    bool ok = false;
    // Example: " -17 " gives -17; "1.0", "0x10" or a value beyond 64 bits gives nullopt.
    const qint64 v = text.trimmed().toLongLong(&ok);
    if (!ok) return std::nullopt;
    return v;
}

std::optional<qint64> roundHalfAwayFromZero(double value)
{
    if (!std::isfinite(value)) return std::nullopt;
    const double r = std::round(value);  // std::round rounds halves away from zero
    // 9.2233720368547758e18 is 2^63 as a double; converting a value at or beyond it to qint64
    // would overflow, so it saturates instead.
    if (r >= 9.2233720368547758e18) return std::numeric_limits<qint64>::max();
    if (r <= -9.2233720368547758e18) return std::numeric_limits<qint64>::min();
    return qint64(r);
}

}  // namespace pellorin
