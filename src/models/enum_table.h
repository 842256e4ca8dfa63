#pragma once

#include <array>
#include <optional>
#include <string_view>

#include <QString>

namespace pellorin {

// One row of an enumeration's table: its JSON name, display label and the
// name FFmpeg knows it by (empty where none applies).
template <typename E>
struct EnumEntry {
    E value;
    std::string_view name;
    std::string_view label = {};
    std::string_view ffmpeg = {};
};

// Specialised next to each enumeration:
//   template <> struct EnumTraits<ClipRotation> {
//       static constexpr std::array entries{ EnumEntry<ClipRotation>{...}, ... };
//   };
// The rows stand in declared order.
template <typename E>
struct EnumTraits;

template <typename E>
constexpr const auto& enumEntries()
{
    return EnumTraits<E>::entries;
}

template <typename E>
constexpr const EnumEntry<E>& enumEntry(E value)
{
    for (const auto& entry : EnumTraits<E>::entries) {
        if (entry.value == value) return entry;
    }
    return EnumTraits<E>::entries[0];
}

template <typename E>
QString enumName(E value)
{
    const auto n = enumEntry(value).name;
    return QString::fromUtf8(n.data(), qsizetype(n.size()));
}

template <typename E>
QString enumLabel(E value)
{
    const auto n = enumEntry(value).label;
    return QString::fromUtf8(n.data(), qsizetype(n.size()));
}

template <typename E>
QString enumFfmpegName(E value)
{
    const auto n = enumEntry(value).ffmpeg;
    return QString::fromUtf8(n.data(), qsizetype(n.size()));
}

// Exact, case-sensitive match on the JSON name.
template <typename E>
constexpr std::optional<E> enumFromName(std::string_view name)
{
    for (const auto& entry : EnumTraits<E>::entries) {
        if (entry.name == name) return entry.value;
    }
    return std::nullopt;
}

template <typename E>
std::optional<E> enumFromName(const QString& name)
{
    return enumFromName<E>(std::string_view(name.toStdString()));
}

template <typename E>
constexpr int enumIndex(E value)
{
    int i = 0;
    for (const auto& entry : EnumTraits<E>::entries) {
        if (entry.value == value) return i;
        ++i;
    }
    return 0;
}

}  // namespace pellorin
