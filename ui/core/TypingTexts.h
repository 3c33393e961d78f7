#pragma once
// Texts about values typed into a box but not yet committed, when a way out of the window, a page or
// a tab takes them first, and about the Reload of a page's what-if edits, in both languages.

#include "model/UiLanguage.h"

#include <cstdint>

enum class TypingText : std::uint8_t {
    PageBox,  // %1 the page, %2 the mold, %3 the value's name
    MasterdataBox,  // %1 the tab, %2 the record, %3 the value's name
    SettingsBox,  // %1 the tab, %2 the value's name
    MoldDataTab,
    ArmDataTab,
    Quantity,
    NotTakenHeading,
    NotTakenLine,  // %1 the box, %2 the typed text
    ReloadQuestion,  // %1 the page, %2 the values, one a line
};

template <>
std::span<const UiTextRow<TypingText>> UiTextTable<TypingText>();
