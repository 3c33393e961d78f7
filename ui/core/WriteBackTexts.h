#pragma once
// The texts of writing into the masterdata workbook, in both languages, side by side: what a
// write-back came to and Save Master's question about the values an opened file kept.

#include "model/UiLanguage.h"
#include "workbooks/MasterData.h"

#include <QString>

#include <vector>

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
    AddsColumns,  // %1 the header cells, each as <sheet>!<cell> "<header>"
};

template <>
std::span<const UiTextRow<WriteBackText>> UiTextTable<WriteBackText>();

// A save question's list of values followed, when the save adds columns, by the paragraph naming
// them (Products!H1 "重").
QString WithAddedColumns(const QString& lines, const std::vector<MasterdataCellChange>& added,
                         UiLanguage language);
