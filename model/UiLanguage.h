#pragma once
// The language of the run's texts and the one picker between a Chinese and an English text.
// Files and the profile store it as a byte flag: 1 Chinese, anything else English.

#include <QString>

#include <cstdint>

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
