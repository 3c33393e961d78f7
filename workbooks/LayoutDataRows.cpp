/*
 * Finds where a value stands on the Data sheet, and under which key, from constant tables. The
 * head table gives fixed cells, while the section and option tables give the version in which each
 * row group or row began. Head lookups search for the field, because a field that moved has two
 * entries. Section, option and clearance lookups use the enum value as the index, so those tables
 * must keep the order of their enums. Nothing here holds state or touches a sheet: callers pass
 * the format version and the row where a block starts.
 */
#include "workbooks/LayoutDataRows.h"

#include <cstddef>
#include <limits>

namespace {

// keyCell is where the key stands; the value's cell is derived from it, one column to the right.
// Both version bounds are inclusive, and an entry that names neither holds for every version from
// 0 on.
struct HeadEntry {
    LayoutDataHead field;
    const char* key;
    LayoutDataCell keyCell;
    std::int32_t firstVersion = 0;
    std::int32_t lastVersion = std::numeric_limits<std::int32_t>::max();
};

// Row by row as the current version writes the head; a field that moved has its older place
// after the current one.
constexpr HeadEntry kHead[] = {
    {LayoutDataHead::LayoutName, "LayoutName", {1, 0}},
    {LayoutDataHead::FileName, "FileName", {1, 2}},
    {LayoutDataHead::ArmModel, "ArmModel", {2, 0}},
    {LayoutDataHead::ArmIndex, "ArmIndex", {2, 2}},
    {LayoutDataHead::ArmType, "ArmType", {2, 4}, 6},
    {LayoutDataHead::ViewAngleH, "ViewAngleH", {3, 0}},
    {LayoutDataHead::ViewAngleV, "ViewAngleV", {3, 2}},
    {LayoutDataHead::ViewZoom, "ViewZoom", {4, 0}},
    {LayoutDataHead::ActiveViewPane, "ActiveViewPane", {4, 2}},
    {LayoutDataHead::ViewShownCount, "ViewShownCount", {5, 0}},
    {LayoutDataHead::SimMajorRpm, "SimMajorRpm", {5, 2}, 5},
    {LayoutDataHead::Feasible, "Feasible", {6, 0}},
    {LayoutDataHead::Reason, "Reason", {6, 2}},
    {LayoutDataHead::Algorithm, "Algorithm", {7, 0}},
    {LayoutDataHead::SimMinorRpm, "SimMinorRpm", {7, 2}, 5},
    {LayoutDataHead::CenterOfGravityX, "CenterOfGravityX", {8, 0}},
    {LayoutDataHead::StubNote, "StubNote", {8, 2}, 5},
    {LayoutDataHead::MoldsOwn, "MoldsOwn", {9, 0}, 13},
    {LayoutDataHead::CenterOfGravityY, "CenterOfGravityY", {9, 2}},
    {LayoutDataHead::OffsetArmRiserHeight, "OffsetArmRiserHeightMm", {9, 4}, 7},
    // Before the simulation speeds the status note stood where the minor speed stands now.
    {LayoutDataHead::StubNote, "StubNote", {7, 2}, 0, 4},
};

// The first entry of the field: where the current version puts it.
const HeadEntry& CurrentHeadEntry(LayoutDataHead field)
{
    // The first match wins, so the current place of a field must come before its older one:
    // StubNote gives {8, 2} here, not {7, 2}.
    for (const HeadEntry& entry : kHead) {
        if (entry.field == field)
            return entry;
    }
    return kHead[0];  // every field has an entry
}

// A section has a first version but no last one, so once introduced it counts as present in later
// versions. Empty columnKeys mean that the section has no row of column keys, which moves its
// items up by one row.
struct SectionEntry {
    LayoutDataSection section;
    const char* key;
    std::int32_t firstVersion;
    std::span<const char* const> columnKeys;
};

// A version 5 file, for example, has the mold specs (since 4) but no arm specs (since 8).
constexpr SectionEntry kSections[] = {
    {LayoutDataSection::Quantities, "QuantitiesCount", 0, kQuantityColumnKeys},
    {LayoutDataSection::MoldSpecs, "MoldSpecCount", 4, kMoldSpecColumnKeys},
    {LayoutDataSection::Placements, "PlacedCount", 0, kPlacementColumnKeys},
    {LayoutDataSection::Notes, "NotesCount", 0, {}},
    {LayoutDataSection::ArmSpecs, "ArmSpecCount", 8, kArmSpecColumnKeys},
};

const SectionEntry& Section(LayoutDataSection section)
{
    return kSections[static_cast<std::size_t>(section)];
}

// firstVersion stays 0 for a row as old as the options block itself; LayoutDataHasOptions decides
// whether there is a block at all.
struct OptionEntry {
    LayoutDataOption option;
    const char* key;
    std::int32_t firstVersion = 0;
};

// An option added between others must carry the version that brought it. Without it, the rows of
// the options after it would also shift when an older file is read.
constexpr OptionEntry kOptions[] = {
    {LayoutDataOption::Present, kLayoutDataOptionsKey},
    {LayoutDataOption::ChineseTexts, "qCn"},
    {LayoutDataOption::RuleProfileId, "RuleProfileId"},
    {LayoutDataOption::ClearanceTarget, "MinimumMoldToMoldClearanceMm"},
    {LayoutDataOption::ClearanceMin, "MoldToMoldClearanceMinMm", 9},
    {LayoutDataOption::SearchMode, "SearchMode"},
    {LayoutDataOption::TimeBudgetMs, "SearchTimeBudgetMs"},
    {LayoutDataOption::MaxSequenceVariants, "SearchMaxSequenceVariants"},
    {LayoutDataOption::RequireEnvelope, "qRequireEnvelope"},
    {LayoutDataOption::UseCenterDeadHeight, "qUseCenterDeadHeight"},
    {LayoutDataOption::AllowOverhangWithinEnvelope, "qAllowOverhangWithinEnvelope"},
    {LayoutDataOption::RespectPlacementConstraints, "qRespectPlacementConstraints"},
    {LayoutDataOption::UseOffsetArmRiser, "qUseOffsetArmRiser"},
    {LayoutDataOption::AllowInstalledMove, "qAllowInstalledMove", 10},
    {LayoutDataOption::PlacedCountWeight, "placedCountWeight"},
    {LayoutDataOption::SpiderUtilizationWeight, "spiderUtilizationWeight"},
    {LayoutDataOption::AxisBalanceObjectiveWeight, "axisBalanceObjectiveWeight"},
    {LayoutDataOption::BalanceWeightPenaltyWeight, "balanceWeightPenaltyWeight"},
    {LayoutDataOption::SpacingWeight, "spacingWeight"},
    {LayoutDataOption::RandomSeed, "SearchRandomSeed"},
    {LayoutDataOption::Deterministic, "SearchDeterministic"},
    {LayoutDataOption::UseGreedy, "SearchUseGreedy"},
    {LayoutDataOption::UseSequenceVns, "SearchUseSequenceVns"},
    {LayoutDataOption::UseEvolutionaryDecoder, "SearchUseEvolutionaryDecoder"},
    {LayoutDataOption::UsePolarRings, "SearchUsePolarRings", 12},
};

// The assert below compares the number of keys with the enum, not their order, so a new or moved
// key has to be matched to LayoutDataClearance by hand.
constexpr const char* kClearanceKeys[] = {
    kLayoutDataClearanceKey, "SolveClearanceMm", "ShownClearanceMm", "ClearanceItem",
    "ClearanceItemCount",    "RelaxedSearched",  "ResultCode"};
static_assert(std::size(kClearanceKeys) == static_cast<std::size_t>(LayoutDataClearance::ResultCode) + 1);

// Both tables are indexed by their enum.
template <typename Table>
constexpr bool IndexedByEnum(const Table& table, auto member)
{
    // Compares each entry's enum value with its position, so entries out of order stop the build.
    // It looks at the entries that exist; a value appended to the end of an enum needs its own
    // entry as well.
    for (std::size_t i = 0; i < std::size(table); ++i) {
        if (static_cast<std::size_t>(table[i].*member) != i)
            return false;
    }
    return true;
}
static_assert(IndexedByEnum(kSections, &SectionEntry::section));
static_assert(IndexedByEnum(kOptions, &OptionEntry::option));

}  // namespace

const char* LayoutDataHeadKey(LayoutDataHead field)
{
    return CurrentHeadEntry(field).key;
}

LayoutDataCell LayoutDataHeadKeyCell(LayoutDataHead field)
{
    return CurrentHeadEntry(field).keyCell;
}

std::optional<LayoutDataCell> LayoutDataHeadValueCell(LayoutDataHead field, std::int32_t version)
{
    // Takes the entry whose version range holds the version. For StubNote, version 4 skips {8, 2},
    // which starts at 5, and finds {7, 2}, so its value is in {7, 3}; version 5 gives {8, 3}.
    // SimMinorRpm gives none for version 4, although the same cell is in use there by the note.
    for (const HeadEntry& entry : kHead) {
        if (entry.field == field && version >= entry.firstVersion && version <= entry.lastVersion)
            return LayoutDataCell{entry.keyCell.row, entry.keyCell.column + 1};
    }
    return std::nullopt;
}

const char* LayoutDataSectionKey(LayoutDataSection section)
{
    return Section(section).key;
}

bool LayoutDataHasSection(LayoutDataSection section, std::int32_t version)
{
    return version >= Section(section).firstVersion;
}

std::span<const char* const> LayoutDataColumnKeys(LayoutDataSection section)
{
    return Section(section).columnKeys;
}

LayoutDataSectionRows LayoutDataSectionAt(LayoutDataSection section, std::int32_t countRow,
                                          std::int32_t itemCount)
{
    // With countRow 20 and 3 items, placements have their column keys in row 21 and items in rows
    // 22 to 24, and the next section starts at 26. Notes have no key row, so their items start at
    // 21 and the next section at 25.
    const std::int32_t headerRows = LayoutDataColumnKeys(section).empty() ? 0 : 1;
    return LayoutDataSectionRows{countRow, countRow + 1 + headerRows, itemCount};
}

bool LayoutDataHasOptions(std::int32_t version)
{
    return version >= 8;
}

const char* LayoutDataOptionKey(LayoutDataOption option)
{
    return kOptions[static_cast<std::size_t>(option)].key;
}

std::optional<std::int32_t> LayoutDataOptionRow(LayoutDataOption option, std::int32_t firstRow,
                                                std::int32_t version)
{
    // Precondition: the version has options at all. A version below 8 would still get a row here
    // for the entries whose firstVersion is 0, so LayoutDataHasOptions has to be asked first.
    const std::size_t index = static_cast<std::size_t>(option);
    if (version < kOptions[index].firstVersion)
        return std::nullopt;
    std::int32_t row = firstRow;
    // Counts the earlier options that the version had. With firstRow 40, SearchMode is at row 44
    // in version 8 and at 45 in version 9, where ClearanceMin was added before it.
    for (std::size_t i = 0; i < index; ++i) {
        if (version >= kOptions[i].firstVersion)
            ++row;
    }
    return row;
}

const char* LayoutDataClearanceKey(LayoutDataClearance field)
{
    return kClearanceKeys[static_cast<std::size_t>(field)];
}
