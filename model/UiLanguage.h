#pragma once
// The language of the run's texts, the one picker between a Chinese and an English text, and the
// text tables each area of the window keeps its texts in, looked up by a key enum.
// Files and the profile store the language as a byte flag: 1 Chinese, anything else English.

#include <QString>

#include <cstddef>
#include <cstdint>
#include <span>

enum class UiLanguage : std::uint8_t {
    English = 0,
    Chinese = 1,
};

constexpr UiLanguage UiLanguageFromFlag(std::uint8_t flag)
{
    return flag == 1 ? UiLanguage::Chinese : UiLanguage::English;
}

constexpr std::uint8_t UiLanguageFlag(UiLanguage language)
{
    return language == UiLanguage::Chinese ? 1 : 0;
}

inline QString PickUiText(UiLanguage language, const QString& chinese, const QString& english)
{
    return language == UiLanguage::Chinese ? chinese : english;
}

// A user text in Chinese and English, side by side where a feature keeps its texts.
struct UiTextPair {
    const char16_t* chinese;
    const char16_t* english;
};

inline QString PickUiText(UiLanguage language, const UiTextPair& text)
{
    return QString::fromUtf16(language == UiLanguage::Chinese ? text.chinese : text.english);
}

// One row of an area's text table: the key callers name it by and its two languages.
template <typename Key>
struct UiTextRow {
    Key key;
    UiTextPair text;
};

// True when every row sits at its key's index and the last row holds `last`: a lookup is then
// one index, and with `last` the enum's last key no key is without a row. Each table asserts it
// where it is written.
template <typename Key, std::size_t N>
constexpr bool IsUiTextTable(const UiTextRow<Key> (&rows)[N], Key last)
{
    for (std::size_t i = 0; i < N; ++i)
        if (static_cast<std::size_t>(rows[i].key) != i)
            return false;
    return N > 0 && rows[N - 1].key == last;
}

// The rows of the table of one key enum; each area specialises it beside its keys.
template <typename Key>
std::span<const UiTextRow<Key>> UiTextTable();

// The text of a key in the language.
template <typename Key>
QString UiText(Key key, UiLanguage language)
{
    return PickUiText(language, UiTextTable<Key>()[static_cast<std::size_t>(key)].text);
}
