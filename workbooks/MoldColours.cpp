/*
 * Settles one palette colour per mold in memory first, then writes to the workbook only if some
 * mold's colour text did not already name its result. Colours the molds already name are claimed
 * in a first pass, and a second pass hands the unclaimed ones to the rest. The write-back's cell
 * changes, warnings and failure text end up in the import's messages.
 */
#include "workbooks/MoldColours.h"

#include "model/ColourText.h"
#include "workbooks/MasterData.h"
#include "workbooks/MasterdataWriteBack.h"
#include "workbooks/WorkbookTexts.h"

#include <array>

namespace {

// Only an exact match counts: a colour off the palette gives -1, and its mold is assigned a new
// one.
int PaletteIndexOf(std::int32_t colour)
{
    for (int i = 0; i < MoldPaletteSize(); ++i) {
        if (MoldPaletteColour(i) == colour)
            return i;
    }
    return -1;
}

}  // namespace

void AssignMoldColours(MasterData& masterData, XlsxWorkbook* open, UiLanguage language)
{
    std::array<bool, 64> claimed{};
    // Runs parallel to the molds; -1 marks one still waiting for the second pass.
    std::vector<std::int32_t> accepted(masterData.molds.size(), -1);
    for (std::size_t i = 0; i < masterData.molds.size(); ++i) {
        std::int32_t colour = -1;
        if (!ParseColourText(masterData.molds[i].colorText, colour))
            continue;
        const int index = PaletteIndexOf(colour);
        // The first mold in list order keeps a colour named twice. Claiming before assigning
        // matters: if mold 0 is blank and mold 1 names palette colour 0, mold 1 keeps it and mold
        // 0 gets colour 1.
        if (index < 0 || claimed[static_cast<std::size_t>(index)])
            continue;
        claimed[static_cast<std::size_t>(index)] = true;
        accepted[i] = colour;
    }
    bool changed = false;
    for (std::size_t i = 0; i < masterData.molds.size(); ++i) {
        if (accepted[i] >= 0)
            continue;
        accepted[i] = MoldPaletteColour(0);
        for (int p = 0; p < MoldPaletteSize(); ++p) {
            if (!claimed[static_cast<std::size_t>(p)]) {
                claimed[static_cast<std::size_t>(p)] = true;
                accepted[i] = MoldPaletteColour(p);
                break;
            }
        }
        // Past the 64th mold the palette is spent and molds share its first colour: one that
        // names that colour already needs nothing written, or every import would rewrite the
        // workbook.
        std::int32_t named = -1;
        if (!ParseColourText(masterData.molds[i].colorText, named) || named != accepted[i])
            changed = true;
    }
    // Must follow the loop above, which compares against the text as it was read.
    for (std::size_t i = 0; i < masterData.molds.size(); ++i) {
        masterData.molds[i].colorRgb = accepted[i];
        masterData.molds[i].colorText = FormatColourText(accepted[i]);
    }
    // A kept colour merely spelled differently does not cause a write.
    if (!changed)
        return;
    QString error;
    std::vector<QString> warnings;
    std::vector<MasterdataCellChange> cells;
    const WriteOutcome written =
        WriteBackMoldColoursInto(open, masterData, error, language, &warnings, &cells);
    // Nobody asked for these cells: each is named, so a workbook under change control can account
    // for every edit.
    const QString empty = PickUiText(language, workbook_texts::kEmptyCell);
    for (const MasterdataCellChange& cell : cells) {
        const QString text = PickUiText(language, workbook_texts::kColourCellWritten)
                                 .arg(cell.sheet, cell.cell, cell.before.isEmpty() ? empty : cell.before,
                                      cell.after.isEmpty() ? empty : cell.after);
        masterData.messages.push_back(text);
        masterData.cellsWritten.push_back(text);
    }
    masterData.messages.insert(masterData.messages.end(), warnings.begin(), warnings.end());
    if (written != WriteOutcome::AllWritten && !error.isEmpty())
        masterData.messages.push_back(error);
}
