#pragma once
// The page edits' texts in both languages, side by side: why an edit button is disabled, why a
// drag stops, why a move or turn was refused, and the colour popup's.

#include "model/UiLanguage.h"

#include <cstdint>

enum class PageEditText : std::uint8_t {
    NeedsArm,
    Needs2dView,
    NeedsSelection,
    OffsetArmOneSpider,
    AlreadyUpper,
    AlreadyLower,
    // Why a trial solve refuses a move or turn.
    OverLoad,
    PageIncomplete,
    NoRoomOnUpper,
    NoRoomOnLower,
    TurnedPastSpider,
    TurnedOutsideEnvelope,
    TurnedIntoDeadHeight,
    TurnLeavesNoRoom,
    TouchesSpider,
    TouchesEnvelope,
    EntersDeadHeight,
    Overlaps,
    NotAvailable,
    SelectColor,
    InvalidColorTarget,
    // %1 the text typed, %2 the largest quantity a box takes, %3 the quantity kept.
    QuantityOutOfRange,
};

template <>
std::span<const UiTextRow<PageEditText>> UiTextTable<PageEditText>();
