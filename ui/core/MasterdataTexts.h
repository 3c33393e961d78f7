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
    PartlyWritten,
    Saved,
    NothingToSave,
    // The Save question and the close question, each over the list of values it writes.
    SaveListQuestion,  // %1 the file, %2 the values
    CloseQuestion,  // %1 the file, %2 the values
    // A value's name in those lists and in refusals (the molds' sizes and weight are the what-if
    // texts').
    CountName,
    SpiderName,
    EnvelopeName,
    DeadHeightName,
    VertEnvelopeName,
    SpiderYName,
    HorzEnvelopeName,
    RisersName,
    // Why a typed value was not taken: %1 the record, %2 the value's name, %3 the reason.
    RefusedEdit,
    EmptyEntry,
    NotANumber,  // %1 the text
    BelowMinimum,  // %1 the text, %2 the limit
    AboveMaximum,  // %1 the text, %2 the limit
    NotAHeightList,  // %1 the text
    NoRiserHeight,  // %1 the text
    NoWeight,
};

template <>
std::span<const UiTextRow<MasterdataText>> UiTextTable<MasterdataText>();
