#pragma once
// The lookups both ways through an enum's table of names, so that every closed set keeps its
// names in one array beside the enum and no set spells the two loops again.

#include <QLatin1String>
#include <QString>

#include <array>
#include <cstddef>
#include <optional>
#include <utility>

template <typename Enum, std::size_t N>
using EnumNameTable = std::array<std::pair<Enum, const char*>, N>;

// The name of value in the table; `otherwise` for a value the table lacks.
template <typename Enum, std::size_t N>
QString NameInTable(const EnumNameTable<Enum, N>& table, Enum value, const char* otherwise)
{
    for (const auto& [entry, name] : table) {
        if (entry == value)
            return QString::fromLatin1(name);
    }
    return QString::fromLatin1(otherwise);
}

// The value of name in the table (exact case); none for any other text.
template <typename Enum, std::size_t N>
std::optional<Enum> ValueInTable(const EnumNameTable<Enum, N>& table, const QString& name)
{
    for (const auto& [entry, text] : table) {
        if (name == QLatin1String(text))
            return entry;
    }
    return std::nullopt;
}
