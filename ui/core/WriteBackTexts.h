#pragma once
// The texts of writing into the masterdata workbook, in both languages, side by side: what a
// write-back came to and Save Master's question about the values an opened file kept.

#include "model/UiLanguage.h"

#include <cstdint>

enum class WriteBackText : std::uint8_t {
    OthersWritten,
    ReadAgain,
    FileValuesHeading,  // %1 the file's name
    OwnEditsHeading,
    NoOwnEdits,
    FileValuesChoice,
    FileValuesOnlyChoice,  // the page has no edits of its own
    OwnEditsOnlyAnswer,
    WithFileValuesAnswer,
    WriteNothingAnswer,
    WriteFileValuesAnswer,
    CancelAnswer,
};

template <>
std::span<const UiTextRow<WriteBackText>> UiTextTable<WriteBackText>();
