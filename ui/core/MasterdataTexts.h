#pragma once
// The masterdata tabs' texts in both languages, side by side: the grids' headings, the record
// panel's labels, the status and the Save command's question and messages.

#include "model/UiLanguage.h"

#include <cstdint>

enum class MasterdataText : std::uint8_t {
    // Grid columns.
    SeqHeading,
    ProductHeading,
    ArmHeading,
    ModelHeading,
    LengthColumn,
    WidthColumn,
    HeightColumn,
    WeightColumn,
    CountColumn,
    SpiderColumn,
    EnvelopeColumn,
    DeadHeightColumn,
    VertEnvelopeColumn,
    SpiderYColumn,
    HorzEnvelopeColumn,
    RiserColumn,
    StraightGroupTitle,
    OffsetGroupTitle,
    NoRecords,
    NoMasterdataRecords,
    // The record panel's labels.
    LengthLabel,
    WidthLabel,
    HeightLabel,
    WeightLabel,
    CountLabel,
    SpiderDiameterLabel,
    RotationEnvelopeLabel,
    DeadHeightLabel,
    VertEnvelopeLabel,
    SpiderYLabel,
    HorzEnvelopeLabel,
    RiserHeightLabel,
    // Status and Save.
    ArmCount,  // %1 records
    MoldCount,  // %1 records
    UnsavedChanges,
    Save,
    SaveDirty,
    SaveQuestion,
    PartlyWritten,
    Saved,
};

template <>
std::span<const UiTextRow<MasterdataText>> UiTextTable<MasterdataText>();
