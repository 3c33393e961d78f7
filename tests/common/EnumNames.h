#pragma once
// The check every code's name table gets: each value keeps the number files and logs store, has
// its name, and that name reads back to the same value.

#include <gtest/gtest.h>

#include <QString>

#include <cstdint>
#include <optional>
#include <span>

namespace hvtest {

template <typename Enum>
struct EnumNameRow {
    Enum value;
    std::int32_t stored;
    const char* name;
};

template <typename Enum, typename NameOf, typename ValueOf>
void ExpectNameTable(std::span<const EnumNameRow<Enum>> rows, NameOf nameOf, ValueOf valueOf)
{
    for (const EnumNameRow<Enum>& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(static_cast<std::int32_t>(row.value), row.stored);
        EXPECT_EQ(nameOf(row.value), QString::fromLatin1(row.name));
        EXPECT_EQ(valueOf(QString::fromLatin1(row.name)), std::optional<Enum>(row.value));
    }
    EXPECT_EQ(valueOf(QString()), std::nullopt);
}

}  // namespace hvtest
