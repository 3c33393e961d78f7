#pragma once
// The Settings tab's texts in both languages, side by side.

#include "model/UiLanguage.h"

#include <cstdint>

enum class SettingsText : std::uint8_t {
    TabCaption,
    Heading,
    Apply,
    MinimumCaption,
    TargetCaption,
    UnitCaption,
    MinimumLead,
    TargetLead,
    CurrentLead,
    AppliedLead,
    Invalid,
    UnitNotApplied,
};

template <>
std::span<const UiTextRow<SettingsText>> UiTextTable<SettingsText>();
