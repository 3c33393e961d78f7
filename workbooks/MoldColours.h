#pragma once
// The fixed palette of 64 muted mold colours and the colour step of the masterdata import (the
// write-backs into the masterdata workbook are MasterdataWriteBack.h's).

#include "model/MoldPalette.h"
#include "model/UiLanguage.h"

#include <QString>

#include <cstdint>
#include <vector>

struct MasterData;
class XlsxWorkbook;

// Gives every mold a distinct palette colour (valid distinct palette colours are kept) and
// normalises its colour text; writes the colours back when some mold needed a new one, and
// appends the write-back's warnings and failure text to the messages. Past 64 molds the palette's first
// colour is shared: a mold whose text names it already needs nothing new. `open`, when given, is
// the workbook just read from masterData.workbookPath: the colours are set in it and it is
// saved, instead of a second copy of a large workbook read afresh.
void AssignMoldColours(MasterData& masterData, XlsxWorkbook* open = nullptr,
                       UiLanguage language = UiLanguage::Chinese);
