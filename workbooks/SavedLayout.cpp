/*
 * Copies and resets saved layouts, picks the mold and arm lists they are read against, recomputes
 * their summary and writes them out as a sheet of keyed cells. The summary and the sheet both go
 * through the same list lookups, so a mold or arm index means the same record in each.
 * WriteLayoutDataSheet runs from the head through quantities, mold specs, placements, notes, arm
 * specs and options to the clearance item. Each section returns its rows and the next one starts
 * from them, so neither the order nor an item count can change on its own.
 */
#include "workbooks/SavedLayout.h"

#include "model/ArmGeometry.h"
#include "model/LayoutMetrics.h"
#include "model/Length.h"
#include "workbooks/LayoutDataRows.h"
#include "workbooks/LayoutWorkbookHelpers.h"
#include "xlsx/XlsxWorkbook.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <utility>

void CopySavedLayout(SavedLayout& target, const SavedLayout& source)
{
    if (&target == &source)
        return;
    target = source;
}

void MoveAssignSavedLayout(SavedLayout& target, SavedLayout& source)
{
    // Without this check a layout moved onto itself would end up empty, since the last step resets
    // the source.
    if (&target == &source)
        return;
    target = std::move(source);
    // A moved-from object is valid but its values are unspecified; assigning a fresh SavedLayout
    // leaves the source with known defaults.
    source = SavedLayout{};
}

void DestroySavedLayout(SavedLayout& layout)
{
    // The object's lifetime does not end here: it goes back to default values and can be filled
    // again.
    layout = SavedLayout{};
}

const std::vector<MoldRecord>& SavedLayoutMoldsInUse(const MasterData& masterData, const SavedLayout& layout)
{
    // Without the moldsOwn flag only the list sizes are compared, not the records. With 12 molds
    // in both lists the layout's are used; with 12 in the layout and 15 in the masterdata, the
    // masterdata's are. The reference points into one of the two arguments, so it lasts no longer
    // than that list stays unchanged.
    return layout.moldsOwn || layout.molds.size() == masterData.molds.size() ? layout.molds
                                                                             : masterData.molds;
}

const std::vector<ArmModel>& SavedLayoutArmsInUse(const MasterData& masterData, const SavedLayout& layout)
{
    // A layout that asks for its saved specs but holds none falls back to the masterdata, so its
    // armIndex still has a list to count into.
    return layout.useSavedSpecs && !layout.arms.empty() ? layout.arms : masterData.arms;
}

const ArmModel* SavedLayoutArmInUse(const MasterData& masterData, const SavedLayout& layout)
{
    // The index is checked against the list in use, not always the masterdata's. Null means that
    // no arm matches, and callers have to allow for it; a pointer that is returned goes stale when
    // that list changes.
    const std::vector<ArmModel>& arms = SavedLayoutArmsInUse(masterData, layout);
    if (layout.armIndex < 0 || static_cast<std::size_t>(layout.armIndex) >= arms.size())
        return nullptr;
    return &arms[static_cast<std::size_t>(layout.armIndex)];
}

void RecomputeLayoutSummary(const MasterData& masterData, SavedLayout& layout)
{
    // Summed wide: quantities read from a file may be anything up to the int32 range.
    std::int64_t requested = 0;
    // Zero and negative quantities are left out, so they cannot lower the total: 3, -5 and 4
    // request 7.
    for (const std::int32_t quantity : layout.quantities) {
        if (quantity > 0)
            requested += quantity;
    }
    // The 64-bit sum is capped before it is narrowed: two quantities of 2,000,000,000 add up to
    // 4,000,000,000 and are stored as 2,147,483,647 instead of wrapping.
    layout.result.requestedCount = static_cast<std::int32_t>(
        std::min<std::int64_t>(requested, std::numeric_limits<std::int32_t>::max()));

    const ArmModel* arm = SavedLayoutArmInUse(masterData, layout);
    const std::vector<MoldRecord>& molds = SavedLayoutMoldsInUse(masterData, layout);
    MeasureLayoutResult(layout.result, molds, arm);

    // The copies requested and not placed, mold by mold, as the solve that made the layout lists
    // them; no more than a page can request.
    constexpr std::size_t kMostUnplaced = 5000 * 999;
    // One counter per mold of the list in use; a mold's position in that list is also its position
    // in the quantities and the value stored in unplacedMolds.
    std::vector<std::int32_t> placed(molds.size(), 0);
    CountPlacedCopiesPerMold(layout.result, placed);
    std::vector<std::int32_t>& unplaced = layout.result.unplacedMolds;
    // Emptied first, so that recomputing the same layout again does not add to the earlier list.
    unplaced.clear();
    // A mold's index is added once for each missing copy: with 5 requested and 3 placed, mold 2
    // adds 2, 2. A mold with as many or more placed than requested adds nothing. The cap of
    // 4,995,000 entries keeps a huge quantity from a file from filling memory.
    for (std::size_t i = 0; i < placed.size() && i < layout.quantities.size(); ++i)
        for (std::int32_t k = placed[i]; k < layout.quantities[i] && unplaced.size() < kMostUnplaced; ++k)
            unplaced.push_back(static_cast<std::int32_t>(i));
}

namespace {

double FiniteOr(float value, float fallback)
{
    // DataSheetWriter leaves the cell of a NaN or infinite value empty; replacing such a value
    // here keeps a usable number in the view and speed cells.
    return std::isfinite(value) ? value : fallback;
}

// Riser heights as a comma list of millimetres.
QString RiserHeightsText(const std::vector<Length>& heights)
{
    QString text;
    for (std::size_t i = 0; i < heights.size(); ++i) {
        if (i > 0)
            text += QLatin1Char(',');
        // A negative height is written as zero. The comma goes in before every height but the
        // first, so an empty list gives an empty text and no comma trails.
        text += FormatLengthText(std::max<Length>(heights[i], 0), LengthUnit::Millimetre, 3, true);
    }
    return text;
}

// Length, width and height as a mold-spec row holds them: a rectangular mold's size values
// win over its fields where the list has them.
Length MoldSpecLength(const MoldRecord& mold, std::size_t which)
{
    // A `which` of 0 is the length, 1 the width and any other value the height.
    const Length field = which == 0 ? mold.length : which == 1 ? mold.width : mold.height;
    // The choice is made value by value: a rectangular mold with two size values takes length and
    // width from them and its height from the field. A round mold keeps to its fields whatever the
    // list holds.
    if (mold.round || which >= mold.sizeValues.size())
        return field;
    return mold.sizeValues[which];
}

// Puts each value where the row layout says; a section's rows are known once its count is.
class DataSheetWriter {
public:
    // The sheet and the mold list are held by reference and the cuts list by pointer, none of them
    // owned, so all must outlive the writer.
    DataSheetWriter(XlsxWorksheet& sheet, const std::vector<MoldRecord>& molds, std::vector<QString>* cuts)
        : sheet_(sheet), molds_(molds), cuts_(cuts)
    {}

    void Text(int row, int column, const QString& text) { sheet_.SetCellText(row, column, text); }
    // A text the user wrote or chose; a cut names it by `what`, not by its hidden cell.
    void Text(int row, int column, const QString& text, const QString& what)
    {
        // A text of exactly the maximum length still goes in unchanged; only a longer one passes
        // through CellTextNamingCut.
        sheet_.SetCellText(
            row, column, text.size() > kXlsxMaxCellTextLength ? CellTextNamingCut(text, what, cuts_) : text);
    }
    // A value that is not finite (a centre of gravity from weights summed past the double range)
    // leaves its cell empty, never one a spreadsheet shows as an error.
    void Number(int row, int column, double value)
    {
        if (std::isfinite(value))
            sheet_.SetCellNumber(row, column, value);
    }
    // The template overloads take a section's column enum and pass its index on. For a plain int
    // column the non-template overload wins as the better match, so those calls go straight to the
    // cell write.
    template <typename Column>
    void Text(int row, Column column, const QString& text)
    {
        Text(row, ColumnIndex(column), text);
    }
    template <typename Column>
    void Text(int row, Column column, const QString& text, const QString& what)
    {
        Text(row, ColumnIndex(column), text, what);
    }
    template <typename Column>
    void Number(int row, Column column, double value)
    {
        Number(row, ColumnIndex(column), value);
    }

    void Head(LayoutDataHead field, const QString& text, const QString& what)
    {
        // The key goes into its own cell first and the value into the cell to its right, so a head
        // field cannot be written without its key.
        const LayoutDataCell key = HeadKey(field);
        Text(key.row, key.column + 1, text, what);
    }
    void Head(LayoutDataHead field, double value)
    {
        const LayoutDataCell key = HeadKey(field);
        Number(key.row, key.column + 1, value);
    }

    // Writes the section's count row and column keys; where its rows stand.
    LayoutDataSectionRows Section(LayoutDataSection section, int countRow, int itemCount)
    {
        // With countRow 10, row 10 gets the section key and the count, and row 11 the column keys
        // from column 0 on. This happens for a count of 0 too, so an empty section is still
        // marked. The item rows are left to the caller.
        Text(countRow, 0, QString::fromLatin1(LayoutDataSectionKey(section)));
        Number(countRow, 1, itemCount);
        int column = 0;
        for (const char* key : LayoutDataColumnKeys(section))
            Text(countRow + 1, column++, QString::fromLatin1(key));
        return LayoutDataSectionAt(section, countRow, itemCount);
    }

    void MoldRow(int row, const MoldRecord* mold)
    {
        // A null mold still fills its row, with sequence -1 and an empty name, so the row keeps
        // its place among the section's items.
        Number(row, kLayoutDataSeqColumn, mold != nullptr ? mold->seq : -1);
        if (mold != nullptr && mold->name.size() > kXlsxMaxCellTextLength)
            Text(row, kLayoutDataNameColumn, mold->name, QStringLiteral("name of ") + MoldForCut(*mold));
        else
            Text(row, kLayoutDataNameColumn, mold != nullptr ? mold->name : QString());
    }

    // The option's key and value, the options key standing in firstRow.
    void Option(int firstRow, LayoutDataOption option, const QString& text)
    {
        // OptionKey writes the key and gives the row, so key and value land side by side in the
        // same row.
        Text(OptionKey(firstRow, option), kLayoutDataOptionValueColumn, text);
    }
    void Option(int firstRow, LayoutDataOption option, double value)
    {
        Number(OptionKey(firstRow, option), kLayoutDataOptionValueColumn, value);
    }

    // Null for an index outside the list, negative ones included; MoldRow accepts that, so a
    // placement of an unknown mold still gets its row.
    const MoldRecord* MoldAt(std::int32_t index) const
    {
        const bool known = index >= 0 && static_cast<std::size_t>(index) < molds_.size();
        return known ? &molds_[static_cast<std::size_t>(index)] : nullptr;
    }

    const std::vector<MoldRecord>& Molds() const { return molds_; }

private:
    LayoutDataCell HeadKey(LayoutDataHead field)
    {
        const LayoutDataCell key = LayoutDataHeadKeyCell(field);
        Text(key.row, key.column, QString::fromLatin1(LayoutDataHeadKey(field)));
        return key;
    }

    // The row lookup is dereferenced unchecked, so an option must have a row in kLayoutDataVersion
    // before it is written through here.
    int OptionKey(int firstRow, LayoutDataOption option)
    {
        // The current version has every option row.
        const int row = *LayoutDataOptionRow(option, firstRow, kLayoutDataVersion);
        Text(row, 0, QString::fromLatin1(LayoutDataOptionKey(option)));
        return row;
    }

    XlsxWorksheet& sheet_;
    const std::vector<MoldRecord>& molds_;
    std::vector<QString>* cuts_;
};

void WriteHead(DataSheetWriter& w, const SavedLayout& layout, const ArmModel* arm)
{
    const LayoutResult& result = layout.result;
    w.Text(kLayoutDataMarkerCell.row, kLayoutDataMarkerCell.column, QString::fromUtf16(kLayoutDataMarker));
    w.Number(kLayoutDataVersionCell.row, kLayoutDataVersionCell.column, kLayoutDataVersion);
    using H = LayoutDataHead;
    w.Head(H::LayoutName, layout.layoutName, QStringLiteral("layout name"));
    w.Head(H::FileName, PathFileName(layout.fileName), QStringLiteral("file name"));
    w.Head(H::ArmModel, arm != nullptr ? arm->model : QString(),
           arm != nullptr ? ArmForCut(*arm) : QString());
    // The index goes in as the layout holds it, even when it matches no arm and the model and type
    // cells are empty.
    w.Head(H::ArmIndex, layout.armIndex);
    w.Head(H::ArmType, arm != nullptr ? ArmKindName(*arm) : QString(), QStringLiteral("arm type"));
    w.Head(H::ViewAngleH, FiniteOr(layout.viewAngleH, kDefaultViewAngleH));
    w.Head(H::ViewAngleV, FiniteOr(layout.viewAngleV, kDefaultViewAngleV));
    w.Head(H::ViewZoom, FiniteOr(layout.viewZoom, kDefaultViewZoom));
    w.Head(H::ActiveViewPane, layout.activeViewPane);
    w.Head(H::ViewShownCount, layout.viewShownCount);
    w.Head(H::SimMajorRpm, FiniteOr(layout.simMajorRpm, kDefaultMajorRpm));
    w.Head(H::Feasible, result.feasible ? 1 : 0);
    w.Head(H::Reason, result.reason, QStringLiteral("conclusion"));
    w.Head(H::Algorithm, result.strategy, QStringLiteral("algorithm"));
    w.Head(H::SimMinorRpm, FiniteOr(layout.simMinorRpm, kDefaultMinorRpm));
    w.Head(H::CenterOfGravityX, result.centerOfGravityX);
    w.Head(H::StubNote, layout.stubNote, QStringLiteral("description"));
    w.Head(H::CenterOfGravityY, result.centerOfGravityY);
    w.Head(H::OffsetArmRiserHeight, LengthToMillimetres(result.offsetArmRiserHeight));
    // The key is written only for a layout with its own molds; in the other case the sheet has no
    // such key, rather than a 0.
    if (layout.moldsOwn)
        w.Head(H::MoldsOwn, 1);
}

// The count is the layout's, but only quantities of molds in the list get a row.
LayoutDataSectionRows WriteQuantities(DataSheetWriter& w, const std::vector<std::int32_t>& quantities)
{
    const LayoutDataSectionRows rows = w.Section(LayoutDataSection::Quantities, kLayoutDataFirstSectionRow,
                                                 static_cast<int>(quantities.size()));
    // Two limits apply. With 8 quantities and 6 molds the count cell says 8 and six rows are
    // filled; the section is still laid out for 8 items, so its last two rows stay blank.
    for (int i = 0; i < rows.itemCount && static_cast<std::size_t>(i) < w.Molds().size(); ++i) {
        const int row = rows.ItemRow(i);
        w.MoldRow(row, &w.Molds()[static_cast<std::size_t>(i)]);
        w.Number(row, QuantityColumn::Qty, quantities[static_cast<std::size_t>(i)]);
    }
    return rows;
}

LayoutDataSectionRows WriteMoldSpecs(DataSheetWriter& w, int countRow)
{
    const std::vector<MoldRecord>& molds = w.Molds();
    const LayoutDataSectionRows rows =
        w.Section(LayoutDataSection::MoldSpecs, countRow, static_cast<int>(molds.size()));
    // Item row j is the mold at index j of the list in use, the same order the quantities follow.
    for (int j = 0; j < rows.itemCount; ++j) {
        const MoldRecord& mold = molds[static_cast<std::size_t>(j)];
        const int row = rows.ItemRow(j);
        w.MoldRow(row, &mold);
        w.Number(row, MoldSpecColumn::LengthMm, LengthToMillimetres(MoldSpecLength(mold, 0)));
        w.Number(row, MoldSpecColumn::WidthMm, LengthToMillimetres(MoldSpecLength(mold, 1)));
        w.Number(row, MoldSpecColumn::HeightMm, LengthToMillimetres(MoldSpecLength(mold, 2)));
        w.Number(row, MoldSpecColumn::WeightKg, mold.weightKg);
        w.Number(row, MoldSpecColumn::MoldCount, mold.moldCount);
        w.Text(row, MoldSpecColumn::Color, mold.colorText, QStringLiteral("colour of ") + MoldForCut(mold));
        w.Number(row, MoldSpecColumn::Circle, mold.round ? 1 : 0);
    }
    return rows;
}

// A result on two spiders lists the upper placements, then the lower ones.
LayoutDataSectionRows WritePlacements(DataSheetWriter& w, int countRow, const LayoutResult& result)
{
    const bool dual = IsDualSpiderResult(result);
    // The count must match what the loops below write, because the next section's place is worked
    // out from it. Three upper and two lower placements give 5: items 0 to 2 are upper, 3 and 4
    // lower.
    const std::size_t count =
        dual ? result.upperPlacements.size() + result.lowerPlacements.size() : result.singlePlacements.size();
    const LayoutDataSectionRows rows =
        w.Section(LayoutDataSection::Placements, countRow, static_cast<int>(count));
    int row = rows.firstItemRow;
    // `row` is captured by reference and moves on with each call, so the lower placements carry on
    // right below the upper ones.
    auto place = [&](const PlacedMold& placement, SpiderSide side) {
        w.MoldRow(row, w.MoldAt(placement.moldIndex));
        w.Number(row, PlacementColumn::X, LengthToMillimetres(placement.x));
        w.Number(row, PlacementColumn::Y, LengthToMillimetres(placement.y));
        w.Number(row, PlacementColumn::Width, LengthToMillimetres(placement.width));
        w.Number(row, PlacementColumn::Depth, LengthToMillimetres(placement.depth));
        w.Number(row, PlacementColumn::Rotated, placement.rotated ? 1 : 0);
        w.Number(row, PlacementColumn::Pane, PlacementPaneNumber(side));
        ++row;
    };
    if (dual) {
        for (const PlacedMold& placement : result.upperPlacements)
            place(placement, SpiderSide::Upper);
        for (const PlacedMold& placement : result.lowerPlacements)
            place(placement, SpiderSide::Lower);
    } else {
        // A result on one spider is written with the upper side's pane number, so its pane cell is
        // filled as well.
        for (const PlacedMold& placement : result.singlePlacements)
            place(placement, SpiderSide::Upper);
    }
    return rows;
}

LayoutDataSectionRows WriteNotes(DataSheetWriter& w, int countRow, const QStringList& notes)
{
    const LayoutDataSectionRows rows =
        w.Section(LayoutDataSection::Notes, countRow, static_cast<int>(notes.size()));
    // Notes are numbered from 1 in the label used for a cut: item 0 is "note 1".
    for (int i = 0; i < rows.itemCount; ++i)
        w.Text(rows.ItemRow(i), 0, notes[i], QStringLiteral("note ") + QString::number(i + 1));
    return rows;
}

LayoutDataSectionRows WriteArmSpecs(DataSheetWriter& w, int countRow, const std::vector<ArmModel>& arms)
{
    const LayoutDataSectionRows rows =
        w.Section(LayoutDataSection::ArmSpecs, countRow, static_cast<int>(arms.size()));
    // Item row k is arms[k], from the same list that the head's arm index counts into.
    for (int k = 0; k < rows.itemCount; ++k) {
        const ArmModel& spec = arms[static_cast<std::size_t>(k)];
        const int row = rows.ItemRow(k);
        using C = ArmSpecColumn;
        w.Text(row, C::Model, spec.model, ArmForCut(spec));
        w.Text(row, C::ArmType, ArmKindName(spec));
        w.Number(row, C::StraightEnvelopeDiameter, LengthToMillimetres(spec.rotationEnvelopeDiameter));
        w.Number(row, C::StraightSpiderDiameter, LengthToMillimetres(spec.straightSpiderDiameter));
        w.Number(row, C::StraightDeadHeight, LengthToMillimetres(spec.straightCenterDeadHeight));
        w.Number(row, C::OffsetVertDiameter, LengthToMillimetres(spec.offsetVertDiameter));
        w.Number(row, C::OffsetSpiderDiameter, LengthToMillimetres(spec.offsetSpiderDiameter));
        w.Number(row, C::OffsetSpiderY, LengthToMillimetres(spec.offsetSpiderYOffset));
        w.Number(row, C::OffsetHorzDiameter, LengthToMillimetres(spec.offsetHorzDiameter));
        w.Text(row, C::OffsetRiserHeights, RiserHeightsText(spec.offsetRiserHeights));
    }
    return rows;
}

// Options, written also when the layout carries none of its own.
void WriteOptions(DataSheetWriter& w, int firstRow, const SavedLayout& layout)
{
    const SolveOptions& o = layout.options;
    // The two clearance rows hold what EffectiveClearances works out from the options, not the
    // option fields themselves.
    const EffectiveClearance clearance = EffectiveClearances(o);
    using O = LayoutDataOption;
    auto option = [&](O key, double value) { w.Option(firstRow, key, value); };
    auto text = [&](O key, const QString& value) { w.Option(firstRow, key, value); };
    auto flag = [&](O key, bool value) { option(key, value ? 1 : 0); };
    flag(O::Present, layout.optionsPresent);
    option(O::ChineseTexts, UiLanguageFlag(o.qCn));
    text(O::RuleProfileId, o.ruleProfileId);
    option(O::ClearanceTarget, LengthToMillimetres(clearance.target));
    option(O::ClearanceMin, LengthToMillimetres(clearance.minimum));
    text(O::SearchMode, SearchModeName(o.searchMode));
    option(O::TimeBudgetMs, o.timeBudgetMs);
    option(O::MaxSequenceVariants, o.maxSequenceVariants);
    flag(O::RequireEnvelope, o.qRequireEnvelope);
    flag(O::UseCenterDeadHeight, o.qUseCenterDeadHeight);
    flag(O::AllowOverhangWithinEnvelope, o.qAllowOverhangWithinEnvelope);
    flag(O::RespectPlacementConstraints, o.qRespectPlacementConstraints);
    flag(O::UseOffsetArmRiser, o.qUseOffsetArmRiser);
    flag(O::AllowInstalledMove, o.qAllowInstalledMove);
    option(O::PlacedCountWeight, o.placedCountWeight);
    option(O::SpiderUtilizationWeight, o.spiderUtilizationWeight);
    option(O::AxisBalanceObjectiveWeight, o.axisBalanceObjectiveWeight);
    option(O::BalanceWeightPenaltyWeight, o.balanceWeightPenaltyWeight);
    option(O::SpacingWeight, o.spacingWeight);
    option(O::RandomSeed, o.randomSeed);
    flag(O::Deterministic, o.qDeterministic);
    flag(O::UseGreedy, o.qUseGreedy);
    flag(O::UseSequenceVns, o.qUseSequenceVns);
    flag(O::UseEvolutionaryDecoder, o.qUseEvolutionaryDecoder);
    flag(O::UsePolarRings, o.qUsePolarRings);
}

// The Clearance item shown and the result's code, one blank row under the options; nothing for a
// layout that keeps no item.
void WriteClearanceItem(DataSheetWriter& w, int firstRow, const SavedClearanceItem& item, SolveStatus code)
{
    if (!item.present)
        return;
    using C = LayoutDataClearance;
    auto value = [&](C field, double number) {
        const int row = LayoutDataClearanceRow(field, firstRow);
        w.Text(row, 0, QString::fromLatin1(LayoutDataClearanceKey(field)));
        w.Number(row, kLayoutDataOptionValueColumn, number);
    };
    value(C::Present, 1);
    // Negative clearances are written as zero, here and in the next row.
    value(C::SolveClearance, LengthToMillimetres(std::max<Length>(item.solveClearance, 0)));
    value(C::ShownClearance, LengthToMillimetres(std::max<Length>(item.shownClearance, 0)));
    value(C::ItemIndex, item.index);
    value(C::ItemCount, item.count);
    value(C::RelaxedSearched, item.relaxedSearched ? 1 : 0);
    // The result code is stored as a name, not a number, so it cannot go through the `value`
    // helper and writes its key and text itself.
    const int codeRow = LayoutDataClearanceRow(C::ResultCode, firstRow);
    w.Text(codeRow, 0, QString::fromLatin1(LayoutDataClearanceKey(C::ResultCode)));
    w.Text(codeRow, kLayoutDataOptionValueColumn, SolveStatusName(code));
}

}  // namespace

void WriteLayoutDataSheet(XlsxWorksheet& sheet, const MasterData& masterData, const SavedLayout& layout,
                          std::vector<QString>* cuts)
{
    // The writer keeps a reference to a list inside masterData or the layout, so neither may
    // change until the sheet is written.
    DataSheetWriter w(sheet, SavedLayoutMoldsInUse(masterData, layout), cuts);
    WriteHead(w, layout, SavedLayoutArmInUse(masterData, layout));
    const LayoutDataSectionRows quantities = WriteQuantities(w, layout.quantities);
    const LayoutDataSectionRows molds = WriteMoldSpecs(w, quantities.NextSectionRow());
    const LayoutDataSectionRows placements = WritePlacements(w, molds.NextSectionRow(), layout.result);
    const LayoutDataSectionRows notes = WriteNotes(w, placements.NextSectionRow(), layout.result.notes);
    const LayoutDataSectionRows arms =
        WriteArmSpecs(w, notes.NextSectionRow(), SavedLayoutArmsInUse(masterData, layout));
    const int options = arms.NextSectionRow();
    WriteOptions(w, options, layout);
    // UsePolarRings stands for the last options row: if it is row 80, row 81 stays blank and the
    // clearance item starts from row 82. An option placed below it would run into those rows
    // unless this line changes too.
    const int lastOption = *LayoutDataOptionRow(LayoutDataOption::UsePolarRings, options, kLayoutDataVersion);
    WriteClearanceItem(w, lastOption + 2, layout.clearance, layout.result.resultCode);
    sheet.SetHidden(1);
}
