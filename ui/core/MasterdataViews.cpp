/*
 * Turns the masterdata into plain view data for the editor's grid, its record panel and its status
 * line. Nothing is kept between calls: each builder reads the context it is given and returns a
 * new view. Constant tables pair fields with captions and set their order, and BoxFor makes the
 * value boxes for grid and panel alike. Each box is tagged with mode, record index and field,
 * which together identify the value it shows.
 */
#include "ui/core/MasterdataViews.h"

#include "ui/core/MasterdataTexts.h"
#include "ui/core/PageTexts.h"

#include <algorithm>

namespace {

using F = MasterdataField;

// A template because molds and arms are unrelated types that share the same box building. The
// index is the record's place in its full masterdata list, not its row in a group.
template <typename Record>
MasterdataBoxView BoxFor(const Record& record, MasterdataMode mode, std::int32_t index, MasterdataField field,
                         LengthUnit unit)
{
    // The result is dereferenced at once, so each field named in the tables below must have a
    // spec.
    const MasterdataFieldSpec& spec = *FindMasterdataField(static_cast<std::int32_t>(field));
    MasterdataBoxView view;
    view.tag = MasterdataBoxTag{mode, index, static_cast<std::int32_t>(field)};
    view.box = MakeMasterdataBox(spec, record, unit);
    // The grid's width; the panel replaces it with its own.
    view.width = spec.gridWidth;
    return view;
}

// A field's caption: a grid column's heading or an arm panel's label.
struct FieldText {
    MasterdataField field;
    MasterdataText text;
};

using T = MasterdataText;

// The order here is the column order. Headings and row boxes both walk the same table, which keeps
// them aligned.
constexpr FieldText kMoldColumns[] = {{F::MoldLength, T::LengthColumn},
                                      {F::MoldWidth, T::WidthColumn},
                                      {F::MoldHeight, T::HeightColumn},
                                      {F::MoldWeight, T::WeightColumn},
                                      {F::MoldCount, T::CountColumn}};
// Straight and offset arms have different fields, so each kind has its own table. Both use the
// SpiderColumn heading, but for different fields.
constexpr FieldText kStraightColumns[] = {{F::StraightSpider, T::SpiderColumn},
                                          {F::Envelope, T::EnvelopeColumn},
                                          {F::DeadHeight, T::DeadHeightColumn}};
constexpr FieldText kOffsetColumns[] = {{F::OffsetSpider, T::SpiderColumn},
                                        {F::OffsetVertEnvelope, T::VertEnvelopeColumn},
                                        {F::OffsetSpiderY, T::SpiderYColumn},
                                        {F::OffsetHorzEnvelope, T::HorzEnvelopeColumn},
                                        {F::Riser, T::RiserColumn}};

// The panel tables list the same fields as the grid tables in the same order, with longer
// captions. A field added to one set shows up only there until it is added to the other.
constexpr FieldText kMoldParams[] = {{F::MoldLength, T::LengthLabel},
                                     {F::MoldWidth, T::WidthLabel},
                                     {F::MoldHeight, T::HeightLabel},
                                     {F::MoldWeight, T::WeightLabel},
                                     {F::MoldCount, T::CountLabel}};
constexpr FieldText kStraightParams[] = {{F::StraightSpider, T::SpiderDiameterLabel},
                                         {F::Envelope, T::RotationEnvelopeLabel},
                                         {F::DeadHeight, T::DeadHeightLabel}};
constexpr FieldText kOffsetParams[] = {{F::OffsetSpider, T::SpiderDiameterLabel},
                                       {F::OffsetVertEnvelope, T::VertEnvelopeLabel},
                                       {F::OffsetSpiderY, T::SpiderYLabel},
                                       {F::OffsetHorzEnvelope, T::HorzEnvelopeLabel},
                                       {F::Riser, T::RiserHeightLabel}};

MasterdataGroupView MoldGroup(const MasterdataViewContext& c)
{
    MasterdataGroupView group;
    group.leadingWidth = 42;
    group.leadingHeader = {UiText(T::SeqHeading, c.language), 42};
    for (const FieldText& column : kMoldColumns) {
        const MasterdataFieldSpec& spec = *FindMasterdataField(static_cast<std::int32_t>(column.field));
        QString text = UiText(column.text, c.language);
        // Only fields the spec marks as lengths get the unit, so it follows the user's choice
        // without a separate caption per unit.
        if (spec.length)
            text += QLatin1Char(' ') + LengthUnitSymbol(c.unit);
        group.columns.push_back({text, spec.gridWidth});
    }
    group.nameHeader = {UiText(T::ProductHeading, c.language), 0};
    group.rowHeight = 26;
    const std::span<const MoldRecord> molds = c.masterdata.molds;
    for (std::size_t i = 0; i < molds.size(); ++i) {
        const auto index = static_cast<std::int32_t>(i);
        MasterdataRowView row;
        row.record = index;
        row.leading = QString::number(molds[i].seq);
        row.name = molds[i].name;
        // The colour is asked for with the whole list and an index, so `index` must be the mold's
        // place in that list.
        row.nameColour = GetMoldDisplayColor(molds, index);
        for (const FieldText& column : kMoldColumns)
            row.boxes.push_back(BoxFor(molds[i], MasterdataMode::Molds, index, column.field, c.unit));
        group.rows.push_back(std::move(row));
    }
    return group;
}

// Called once per arm kind; `offset` picks the title, the columns and the arms that are let
// through.
MasterdataGroupView ArmGroup(const MasterdataViewContext& c, bool offset)
{
    MasterdataGroupView group;
    const QString title = UiText(offset ? T::OffsetGroupTitle : T::StraightGroupTitle, c.language);
    group.leadingWidth = 48;
    group.leadingHeader = {UiText(T::ArmHeading, c.language), 48};
    // The two tables have 3 and 5 entries and so are different array types; the explicit spans
    // give the conditional one common type.
    const std::span<const FieldText> columns =
        offset ? std::span<const FieldText>(kOffsetColumns) : std::span<const FieldText>(kStraightColumns);
    for (const FieldText& column : columns) {
        const MasterdataFieldSpec& spec = *FindMasterdataField(static_cast<std::int32_t>(column.field));
        group.columns.push_back({UiText(column.text, c.language), spec.gridWidth});
    }
    group.nameHeader = {UiText(T::ModelHeading, c.language), 0};
    group.rowHeight = 25;
    const std::vector<ArmModel>& arms = c.masterdata.arms;
    for (std::size_t i = 0; i < arms.size(); ++i) {
        if ((arms[i].kind == ArmKind::Offset) != offset)
            continue;
        // Keeps the place in the full arm list although other kinds are left out. With straight,
        // offset, straight, the second row of the straight group has record 2, not 1.
        const auto index = static_cast<std::int32_t>(i);
        MasterdataRowView row;
        row.record = index;
        row.leading = UiText(offset ? PageText::OffsetArmKind : PageText::StraightArmKind, c.language);
        row.name = arms[i].model;
        for (const FieldText& column : columns)
            row.boxes.push_back(BoxFor(arms[i], MasterdataMode::Arms, index, column.field, c.unit));
        group.rows.push_back(std::move(row));
    }
    const auto n = static_cast<std::int32_t>(group.rows.size());
    // The unit stands once in the title here, while the mold grid puts it into its column
    // headings. The number in brackets counts this group's arms only.
    group.title = title + QStringLiteral(" (") + LengthUnitSymbol(c.unit) + QStringLiteral(")")
                  + QStringLiteral("  (%1)").arg(n);
    if (n == 0)
        group.emptyText = UiText(T::NoRecords, c.language);
    // Three arms give 3 * 26 + 62 = 140. An empty group is as high as one with a single arm, 88,
    // which leaves room for its empty text.
    group.height = std::max(n, 1) * 26 + 52 + 10;
    return group;
}

}  // namespace

MasterdataRowColours MasterdataRowColoursFor(std::int32_t recordIndex, bool selected)
{
    // Selection wins over the alternating rows. Otherwise the first colour depends on the index
    // being even or odd: 4 gives 0xFFF8FBFD, 5 gives 0xFFFFFFFF.
    if (selected)
        return {0xFFE6F1FC, 0xFF5E9FD1};
    return {recordIndex % 2 == 0 ? 0xFFF8FBFDu : 0xFFFFFFFFu, 0xFFE2E8EE};
}

std::int32_t MasterdataRecordCount(const MasterData& masterdata, MasterdataMode mode)
{
    const std::size_t count = mode == MasterdataMode::Arms ? masterdata.arms.size() : masterdata.molds.size();
    // Capped before the cast, so the result fits the 32-bit type. A list of 12000 counts as 10000
    // in the status text and in the panel's check of the selection.
    return static_cast<std::int32_t>(std::min<std::size_t>(count, 10000));
}

MasterdataGridView BuildMasterdataGridView(const MasterdataViewContext& c)
{
    MasterdataGridView grid;
    grid.mode = c.mode;
    grid.selected = c.selected;
    // Returns without groups, so code reading the grid must not expect groups[0] to be there.
    if (MasterdataRecordCount(c.masterdata, c.mode) == 0) {
        grid.noRecordsText = UiText(T::NoMasterdataRecords, c.language);
        grid.contentHeight = 30;
        return grid;
    }
    if (c.mode == MasterdataMode::Molds) {
        grid.groups.push_back(MoldGroup(c));
        // Ten molds give 10 * 27 + 30 = 300.
        grid.contentHeight = static_cast<std::int32_t>(grid.groups[0].rows.size()) * 27 + 26 + 4;
        return grid;
    }
    // Both arm groups are added even when one has no arms, straight first. With three straight
    // arms and no offset ones the height is 4 + 140 + 88 = 232.
    grid.groups.push_back(ArmGroup(c, false));
    grid.groups.push_back(ArmGroup(c, true));
    grid.contentHeight = 4 + grid.groups[0].height + grid.groups[1].height;
    return grid;
}

MasterdataPanelView BuildMasterdataPanelView(const MasterdataViewContext& c)
{
    MasterdataPanelView panel;
    panel.labelWidth = c.language == UiLanguage::Chinese ? 118 : 154;
    const std::int32_t count = MasterdataRecordCount(c.masterdata, c.mode);
    // Checked before the cast below, which would turn a negative selection into a huge index.
    // Without a valid selection the panel has no title and no rows.
    if (c.selected < 0 || c.selected >= count)
        return panel;
    panel.empty = false;
    panel.selected = c.selected;
    const auto i = static_cast<std::size_t>(c.selected);
    // Generic in the record, so the same steps serve a mold and an arm; the caller must pass the
    // table that fits the record.
    auto addRows = [&](const auto& record, std::span<const FieldText> params) {
        for (const FieldText& param : params) {
            const MasterdataFieldSpec& spec = *FindMasterdataField(static_cast<std::int32_t>(param.field));
            QString label = UiText(param.text, c.language);
            if (spec.length)
                label += QStringLiteral(" (") + LengthUnitSymbol(c.unit) + QStringLiteral(")");
            panel.rows.push_back({label, BoxFor(record, c.mode, c.selected, param.field, c.unit)});
            // Replaces the grid width BoxFor has set, so all boxes in the panel are equally wide.
            panel.rows.back().box.width = 104;
        }
    };
    // The arm's kind picks the table, as in the grid, so the panel shows just the fields that kind
    // has.
    if (c.mode == MasterdataMode::Arms) {
        const ArmModel& arm = c.masterdata.arms[i];
        panel.title = FormatArmDisplayText(arm, c.language);
        if (arm.kind == ArmKind::Offset)
            addRows(arm, kOffsetParams);
        else
            addRows(arm, kStraightParams);
        return panel;
    }
    const MoldRecord& mold = c.masterdata.molds[i];
    panel.title = QString::number(mold.seq) + QStringLiteral("  ") + mold.name;
    addRows(mold, kMoldParams);
    return panel;
}

MasterdataStatusView BuildMasterdataStatusView(const MasterData& masterdata, MasterdataMode mode, bool dirty,
                                               UiLanguage language)
{
    MasterdataStatusView status;
    const std::int32_t count = MasterdataRecordCount(masterdata, mode);
    // Counts the records of the whole list, both arm kinds together, unlike the counts in the
    // group titles.
    status.text = mode == MasterdataMode::Arms ? UiText(T::ArmCount, language).arg(count)
                                               : UiText(T::MoldCount, language).arg(count);
    if (dirty)
        status.text += UiText(T::UnsavedChanges, language);
    // Button and text follow the same flag. Twelve molds with edits waiting read "12 molds |
    // unsaved changes" in English, with "Save *" enabled; without edits, "12 molds" and a disabled
    // "Save".
    status.saveEnabled = dirty;
    status.saveCaption = UiText(dirty ? T::SaveDirty : T::Save, language);
    return status;
}
