#pragma once
// Where each value stands on a layout workbook's hidden "Data" sheet, in every format version a
// file may have. The writer and the reader both find their cells here, so they cannot drift
// apart row by row.

#include "model/Records.h"

#include <cstdint>
#include <iterator>
#include <optional>
#include <span>

struct LayoutDataCell {
    std::int32_t row = 0;
    std::int32_t column = 0;
};

inline constexpr LayoutDataCell kLayoutDataMarkerCell{0, 0};
inline constexpr LayoutDataCell kLayoutDataVersionCell{0, 1};

// The head: fixed rows under the marker, each value one column right of its key.
enum class LayoutDataHead {
    LayoutName,
    FileName,
    ArmModel,
    ArmIndex,
    ArmType,
    ViewAngleH,
    ViewAngleV,
    ViewZoom,
    ActiveViewPane,
    ViewShownCount,
    SimMajorRpm,
    Feasible,
    Reason,
    Algorithm,
    SimMinorRpm,
    CenterOfGravityX,
    StubNote,
    CenterOfGravityY,
    OffsetArmRiserHeight,
    MoldsOwn,  // written only when set (1); a file without it matches its molds to the masterdata
};

const char* LayoutDataHeadKey(LayoutDataHead field);
// Where the current version writes the field's key.
LayoutDataCell LayoutDataHeadKeyCell(LayoutDataHead field);
// Where a file of the version holds the field's value; none when that version had no such value.
std::optional<LayoutDataCell> LayoutDataHeadValueCell(LayoutDataHead field, std::int32_t version);

// The counted sections under the head, in sheet order. Each is a count row (its key in the first
// column, the count in the second), a row of column keys (the notes have none), one row per
// item, and one blank row; the next section starts on the row after.
enum class LayoutDataSection {
    Quantities,
    MoldSpecs,  // since version 4
    Placements,
    Notes,
    ArmSpecs,  // since version 8
};

inline constexpr std::int32_t kLayoutDataFirstSectionRow = 10;

const char* LayoutDataSectionKey(LayoutDataSection section);
bool LayoutDataHasSection(LayoutDataSection section, std::int32_t version);
// The keys of the section's column row; none for the notes.
std::span<const char* const> LayoutDataColumnKeys(LayoutDataSection section);

struct LayoutDataSectionRows {
    std::int32_t countRow = 0;
    std::int32_t firstItemRow = 0;
    std::int32_t itemCount = 0;

    std::int32_t ItemRow(std::int32_t item) const { return firstItemRow + item; }
    // The blank row under the items.
    std::int32_t EndRow() const { return firstItemRow + itemCount; }
    std::int32_t NextSectionRow() const { return EndRow() + 1; }
};

LayoutDataSectionRows LayoutDataSectionAt(LayoutDataSection section, std::int32_t countRow,
                                          std::int32_t itemCount);

// The options follow the arm specs (since version 8): rows of a key in the first column and its
// value in the second, headed by the row of kLayoutDataOptionsKey, whose value says whether the
// layout has options of its own. Opening looks for the arm specs and the options by their keys,
// from the end of the notes on.
inline constexpr char kLayoutDataOptionsKey[] = "LayoutOptions";
bool LayoutDataHasOptions(std::int32_t version);
inline constexpr std::int32_t kLayoutDataOptionValueColumn = 1;

// In sheet order; a later version added rows in between, never moved one.
enum class LayoutDataOption {
    Present,
    ChineseTexts,
    RuleProfileId,
    ClearanceTarget,
    ClearanceMin,  // since version 9
    SearchMode,
    TimeBudgetMs,
    MaxSequenceVariants,
    RequireEnvelope,
    UseCenterDeadHeight,
    AllowOverhangWithinEnvelope,
    RespectPlacementConstraints,
    UseOffsetArmRiser,
    AllowInstalledMove,  // since version 10
    PlacedCountWeight,
    SpiderUtilizationWeight,
    AxisBalanceObjectiveWeight,
    BalanceWeightPenaltyWeight,
    SpacingWeight,
    RandomSeed,
    Deterministic,
    UseGreedy,
    UseSequenceVns,
    UseEvolutionaryDecoder,
    UsePolarRings,  // since version 12
};

const char* LayoutDataOptionKey(LayoutDataOption option);
// The option's row when the options key stands in firstRow; none when the version had no such row.
std::optional<std::int32_t> LayoutDataOptionRow(LayoutDataOption option, std::int32_t firstRow,
                                                std::int32_t version);

// The Clearance item the layout was shown at, and its result's code, follow the options, one blank
// row after them: rows of a key in the first column and its value in the second, headed by the row
// of kLayoutDataClearanceKey. Opening looks for it by its key; a file without it stands at its
// rules' effective target, the one item such a file had.
inline constexpr char kLayoutDataClearanceKey[] = "LayoutClearance";

// In sheet order.
enum class LayoutDataClearance {
    Present,
    SolveClearance,
    ShownClearance,
    ItemIndex,
    ItemCount,
    RelaxedSearched,
    ResultCode,  // a text: the state JSON's name of the code
};

const char* LayoutDataClearanceKey(LayoutDataClearance field);
// The field's row when the clearance key stands in firstRow.
constexpr std::int32_t LayoutDataClearanceRow(LayoutDataClearance field, std::int32_t firstRow)
{
    return firstRow + static_cast<std::int32_t>(field);
}

// Item columns. Every row that names a mold starts with its sequence number and name, which is
// how opening finds the mold again.
inline constexpr std::int32_t kLayoutDataSeqColumn = 0;
inline constexpr std::int32_t kLayoutDataNameColumn = 1;

enum class QuantityColumn : std::int32_t { Seq, Name, Qty };
inline constexpr const char* kQuantityColumnKeys[] = {"Seq", "Name", "Qty"};

enum class MoldSpecColumn : std::int32_t {
    Seq,
    Name,
    LengthMm,
    WidthMm,
    HeightMm,
    WeightKg,
    MoldCount,
    Color,
    Circle
};
inline constexpr const char* kMoldSpecColumnKeys[] = {"Seq",      "Name",      "Lmm",   "Wmm",   "Hmm",
                                                      "WeightKg", "MoldCount", "Color", "Circle"};

// Pane: 0 the upper spider (and a single list), 1 the lower.
enum class PlacementColumn : std::int32_t { Seq, Name, X, Y, Width, Depth, Rotated, Pane };
inline constexpr const char* kPlacementColumnKeys[] = {"Seq", "Name", "X", "Y", "W", "H", "Rot90", "Pane"};

constexpr std::int32_t PlacementPaneNumber(SpiderSide side)
{
    return side == SpiderSide::Lower ? 1 : 0;
}

// Only 1 is the lower spider; any other number read back is the upper one.
constexpr SpiderSide PlacementPaneSide(std::int32_t number)
{
    return number == 1 ? SpiderSide::Lower : SpiderSide::Upper;
}

enum class ArmSpecColumn : std::int32_t {
    Model,
    ArmType,
    StraightEnvelopeDiameter,
    StraightSpiderDiameter,
    StraightDeadHeight,
    OffsetVertDiameter,
    OffsetSpiderDiameter,
    OffsetSpiderY,
    OffsetHorzDiameter,
    OffsetRiserHeights,
};
inline constexpr const char* kArmSpecColumnKeys[] = {"Model",
                                                     "ArmType",
                                                     "StraightEnvelopeDiaMm",
                                                     "StraightSpiderDiaMm",
                                                     "StraightDeadHeightMm",
                                                     "OffsetArmVertDiaMm",
                                                     "OffsetArmSpiderDiaMm",
                                                     "OffsetArmSpiderYMm",
                                                     "OffsetArmHorzDiaMm",
                                                     "OffsetArmRiserHeightMm"};

// Columns a later version added at the end of its rows.
inline constexpr std::int32_t kPlacementPaneSinceVersion = 3;
inline constexpr std::int32_t kMoldSpecCircleSinceVersion = 11;

template <typename Column>
constexpr std::int32_t ColumnIndex(Column column)
{
    return static_cast<std::int32_t>(column);
}

static_assert(ColumnIndex(QuantityColumn::Seq) == kLayoutDataSeqColumn
              && ColumnIndex(MoldSpecColumn::Seq) == kLayoutDataSeqColumn
              && ColumnIndex(PlacementColumn::Seq) == kLayoutDataSeqColumn);
static_assert(ColumnIndex(QuantityColumn::Name) == kLayoutDataNameColumn
              && ColumnIndex(MoldSpecColumn::Name) == kLayoutDataNameColumn
              && ColumnIndex(PlacementColumn::Name) == kLayoutDataNameColumn);
static_assert(std::size(kQuantityColumnKeys) == ColumnIndex(QuantityColumn::Qty) + 1);
static_assert(std::size(kMoldSpecColumnKeys) == ColumnIndex(MoldSpecColumn::Circle) + 1);
static_assert(std::size(kPlacementColumnKeys) == ColumnIndex(PlacementColumn::Pane) + 1);
static_assert(std::size(kArmSpecColumnKeys) == ColumnIndex(ArmSpecColumn::OffsetRiserHeights) + 1);
