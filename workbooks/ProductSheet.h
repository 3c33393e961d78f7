#pragma once
// The product sheet (first worksheet of the masterdata workbook): one mold per row, sizes in
// centimetres, columns found by bilingual header aliases.

#include "model/Records.h"
#include "model/UiLanguage.h"

#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

class XlsxWorksheet;
struct HeaderChoice;
struct MasterData;

// Column of each product field, -1 when the header row has none.
struct ProductColumnMap {
    std::int32_t Seq = -1;
    std::int32_t Client = -1;
    std::int32_t Name = -1;
    std::int32_t MinimumStock = -1;
    std::int32_t MoldCount = -1;
    std::int32_t PartsPerCycle = -1;
    std::int32_t FootprintShape = -1;
    std::int32_t Weight = -1;
    std::int32_t SizeCm = -1;
    std::int32_t PanelCount = -1;
    std::int32_t ActualEquipment = -1;
    std::int32_t ChangeFrequency = -1;
    std::int32_t Material = -1;
    std::int32_t BaseWallThickness = -1;
    std::int32_t MinimumMachine = -1;
    std::int32_t ParamMatch = -1;
    std::int32_t OtherFeatures = -1;
    std::int32_t Colour = -1;
    std::int32_t Length = -1;
    std::int32_t Width = -1;
    std::int32_t Height = -1;

    std::int32_t HeaderRow = 0;  // 0-based; the rows below it are data

    bool operator==(const ProductColumnMap&) const = default;
};

// The columns of the product fields (MapHeaderFields); `choices`, when given, gets the headers
// that could each be one field.
ProductColumnMap MapProductColumns(XlsxWorksheet& sheet, std::vector<HeaderChoice>* choices = nullptr);

// Appends the sheet's molds and warnings to the masterdata (rows 1 to 4999 at most). A sheet
// without a recognisable header row gives a message and no molds; a missing Seq, name, mold
// count, shape, weight or size column gives one warning naming its headers, and so do headers
// that could each be one field; a repeated Seq or name (names compared by NameKey), and sizes
// that are not read (see SizeText.h; a size of 0 or past kMaxMoldSizeMm included, and a round
// mold's text of three sizes whose first two differ), give row warnings, the sizes then reading as
// 0 in every view.
void ImportProductSheet(XlsxWorksheet& sheet, MasterData& masterData,
                        UiLanguage language = UiLanguage::Chinese);

// True when the 0-based row still holds the mold: its sequence value (the row index when the
// cell reads as 0) and its name read as the record's.
bool ProductRowHoldsMold(XlsxWorksheet& sheet, const ProductColumnMap& map, int row, const MoldRecord& mold);

// The mold's size text: "Ø" for a round mold, then up to three centimetre values joined by "*".
QString FormatSizeText(const MoldRecord& mold);
// The size text written back into a row whose size cell holds `current`, for a row that reads
// as round or not: the mold's sizes written over the numbers the text gave (a round mold's
// diameter and height, or the diameter twice and the height where the text gave three numbers),
// every other part of it kept, the round marker put in or taken out where the roundness changes.
// A text of nothing but sizes that gave another count of numbers is written afresh
// (FormatSizeText, in the row's marker). Nothing (nullopt) where the text has parts the import
// does not read as sizes, or other parts besides another count of numbers: the cell is not to be
// written.
std::optional<QString> SizeTextForRow(const MoldRecord& mold, const QString& current, bool rowReadsRound);
// True when a shape cell names a round footprint (圆..., round, cylinder, circle).
bool IsRoundShapeText(const QString& cellText);
// The sizes the import reads from a row for a mold of the given roundness (its size text, else
// its length, width and height columns), as MoldSpecView shows them for the mold it imports.
MoldSpecSizes RowSpecSizes(XlsxWorksheet& sheet, const ProductColumnMap& map, int row, bool round);
// Where the import takes a row's sizes from: its size text, its length, width and height columns,
// or nowhere (its warning named them and they read as 0).
enum class RowSizeSource : std::uint8_t {
    Text,
    Columns,
    None,
};
RowSizeSource ReadRowSizeSource(XlsxWorksheet& sheet, const ProductColumnMap& map, int row);
// True when the import reads the row as a round mold: its shape cell or its size text's marker.
bool RowReadsRound(XlsxWorksheet& sheet, const ProductColumnMap& map, int row);
// True when a shape cell names a rectangular footprint (方..., 矩..., rectangle, square, box...).
bool IsRectangularShapeText(const QString& cellText);
