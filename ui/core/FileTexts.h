#pragma once
// The file commands' texts in both languages, side by side: the Save and Open dialogs, their
// messages, the unsaved-work question and the status after a save or open.

#include "model/UiLanguage.h"

#include <cstdint>

enum class FileText : std::uint8_t {
    SelectLayoutPage,
    SelectLayoutTab,
    SaveLayoutTitle,
    OpenLayoutTitle,
    LayoutNamePrompt,
    EmptyLayoutName,
    WorkbookFilter,
    SavedPrefix,
    SavedWithWarnings,
    DefaultFileBaseName,
    OlderLayoutFile,
    SavedArmMissing,
    SaveChangesQuestion,  // %1 the page's name
    SaveAnswer,
    DiscardAnswer,
    CancelAnswer,
    OpenedPrefix,
    SaveMasterQuestion,  // %1 the values, one a line
    SaveMasterMore,  // %1 how many values the question leaves out
    SaveMasterDone,  // %1 how many values, %2 the masterdata workbook
    WhatIfChangeLine,  // %1 mold, %2 value's name, %3 masterdata's value, %4 page's value
    WhatIfLength,
    WhatIfWidth,
    WhatIfHeight,
    WhatIfWeight,
    MasterdataNoLayout,  // %1 the workbook's file name
};

template <>
std::span<const UiTextRow<FileText>> UiTextTable<FileText>();
