#include "ui/core/MasterdataViews.h"

#include <algorithm>

namespace {

using F = MasterdataField;

template <typename Record>
MasterdataBoxView BoxFor(const Record& record, MasterdataMode mode, std::int32_t index, MasterdataField field,
                         LengthUnit unit)
{
    const MasterdataFieldSpec& spec = *FindMasterdataField(static_cast<std::int32_t>(field));
    MasterdataBoxView view;
    view.tag = EncodeMasterdataBoxTag({mode, index, static_cast<std::int32_t>(field)});
    view.box = MakeMasterdataBox(spec, MasterdataFieldValue(record, field), unit);
    view.width = spec.gridWidth;
    return view;
}

// A field's caption in both languages: a grid column's heading or an arm panel's label.
struct FieldText {
    MasterdataField field;
    UiTextPair text;
};

constexpr FieldText kMoldColumns[] = {{F::MoldLength, {u"长", u"L"}},
                                      {F::MoldWidth, {u"宽", u"W"}},
                                      {F::MoldHeight, {u"高", u"H"}},
                                      {F::MoldWeight, {u"重", u"Kg"}},
                                      {F::MoldCount, {u"数", u"Cnt"}}};
constexpr FieldText kStraightColumns[] = {{F::StraightSpider, {u"模盘", u"Spider"}},
                                          {F::Envelope, {u"回转包络", u"Envelope"}},
                                          {F::DeadHeight, {u"中心禁区", u"Dead Height"}}};
constexpr FieldText kOffsetColumns[] = {{F::OffsetSpider, {u"模盘", u"Spider"}},
                                        {F::OffsetVertEnvelope, {u"纵包", u"Vert Env"}},
                                        {F::OffsetSpiderY, {u"模盘Y", u"Spider Y"}},
                                        {F::OffsetHorzEnvelope, {u"横包", u"Horz Env"}},
                                        {F::Riser, {u"增高", u"Riser"}}};

constexpr FieldText kMoldParams[] = {{F::MoldLength, {u"长度", u"Length"}},
                                     {F::MoldWidth, {u"宽度", u"Width"}},
                                     {F::MoldHeight, {u"高度", u"Height"}},
                                     {F::MoldWeight, {u"重量 kg", u"Weight kg"}},
                                     {F::MoldCount, {u"模具总数", u"Mold count"}}};
constexpr FieldText kStraightParams[] = {{F::StraightSpider, {u"模盘直径", u"Spider diameter"}},
                                         {F::Envelope, {u"回转包络", u"Rotation envelope"}},
                                         {F::DeadHeight, {u"中心禁区", u"Center dead height"}}};
constexpr FieldText kOffsetParams[] = {{F::OffsetSpider, {u"模盘直径", u"Spider diameter"}},
                                       {F::OffsetVertEnvelope, {u"纵向包络", u"Vertical envelope"}},
                                       {F::OffsetSpiderY, {u"模盘Y", u"Spider Y"}},
                                       {F::OffsetHorzEnvelope, {u"横向包络", u"Horizontal envelope"}},
                                       {F::Riser, {u"增高架高", u"Riser height"}}};

MasterdataGroupView MoldGroup(const MasterdataViewContext& c)
{
    MasterdataGroupView group;
    group.leadingWidth = 42;
    group.leadingHeader = {PickUiText(c.language, {u"序号", u"Seq"}), 42};
    for (const FieldText& column : kMoldColumns) {
        const MasterdataFieldSpec& spec = *FindMasterdataField(static_cast<std::int32_t>(column.field));
        QString text = PickUiText(c.language, column.text);
        if (spec.length)
            text += QLatin1Char(' ') + LengthUnitSymbol(c.unit);
        group.columns.push_back({text, spec.gridWidth});
    }
    group.nameHeader = {PickUiText(c.language, {u"产品", u"Product"}), 0};
    group.rowHeight = 26;
    const std::span<const MoldRecord> molds = c.masterdata.molds;
    for (std::size_t i = 0; i < molds.size(); ++i) {
        const auto index = static_cast<std::int32_t>(i);
        MasterdataRowView row;
        row.record = index;
        row.leading = QString::number(molds[i].seq);
        row.name = molds[i].name;
        row.nameColour = GetMoldDisplayColor(molds, index);
        for (const FieldText& column : kMoldColumns)
            row.boxes.push_back(BoxFor(molds[i], MasterdataMode::Molds, index, column.field, c.unit));
        group.rows.push_back(std::move(row));
    }
    return group;
}

MasterdataGroupView ArmGroup(const MasterdataViewContext& c, bool offset)
{
    MasterdataGroupView group;
    const QString title = offset ? PickUiText(c.language, {u"L臂模盘", u"Offset arm spiders"})
                                 : PickUiText(c.language, {u"直臂模盘", u"Straight arm spiders"});
    group.leadingWidth = 48;
    group.leadingHeader = {PickUiText(c.language, {u"臂", u"Arm"}), 48};
    const std::span<const FieldText> columns =
        offset ? std::span<const FieldText>(kOffsetColumns) : std::span<const FieldText>(kStraightColumns);
    for (const FieldText& column : columns) {
        const MasterdataFieldSpec& spec = *FindMasterdataField(static_cast<std::int32_t>(column.field));
        group.columns.push_back({PickUiText(c.language, column.text), spec.gridWidth});
    }
    group.nameHeader = {PickUiText(c.language, {u"型号", u"Model"}), 0};
    group.rowHeight = 25;
    const std::vector<ArmModel>& arms = c.masterdata.arms;
    for (std::size_t i = 0; i < arms.size(); ++i) {
        if ((arms[i].kind == ArmKind::Offset) != offset)
            continue;
        const auto index = static_cast<std::int32_t>(i);
        MasterdataRowView row;
        row.record = index;
        row.leading = offset ? PickUiText(c.language, {u"L臂", u"Offset Arm"})
                             : PickUiText(c.language, {u"I臂", u"Straight Arm"});
        row.name = arms[i].model;
        for (const FieldText& column : columns)
            row.boxes.push_back(BoxFor(arms[i], MasterdataMode::Arms, index, column.field, c.unit));
        group.rows.push_back(std::move(row));
    }
    const auto n = static_cast<std::int32_t>(group.rows.size());
    group.title = title + QStringLiteral(" (") + LengthUnitSymbol(c.unit) + QStringLiteral(")")
                  + QStringLiteral("  (%1)").arg(n);
    if (n == 0)
        group.emptyText = PickUiText(c.language, {u"暂无记录", u"No records"});
    group.height = std::max(n, 1) * 26 + 52 + 10;
    return group;
}

}  // namespace

MasterdataRowColours MasterdataRowColoursFor(std::int32_t recordIndex, bool selected)
{
    if (selected)
        return {0xFFE6F1FC, 0xFF5E9FD1};
    return {recordIndex % 2 == 0 ? 0xFFF8FBFDu : 0xFFFFFFFFu, 0xFFE2E8EE};
}

std::int32_t MasterdataRecordCount(const MasterData& masterdata, MasterdataMode mode)
{
    const std::size_t count = mode == MasterdataMode::Arms ? masterdata.arms.size() : masterdata.molds.size();
    return static_cast<std::int32_t>(std::min<std::size_t>(count, 10000));
}

MasterdataGridView BuildMasterdataGridView(const MasterdataViewContext& c)
{
    MasterdataGridView grid;
    grid.mode = c.mode;
    grid.selected = c.selected;
    if (MasterdataRecordCount(c.masterdata, c.mode) == 0) {
        grid.noRecordsText = PickUiText(c.language, {u"未找到主数据", u"No masterdata records"});
        grid.contentHeight = 30;
        return grid;
    }
    if (c.mode == MasterdataMode::Molds) {
        grid.groups.push_back(MoldGroup(c));
        grid.contentHeight = static_cast<std::int32_t>(grid.groups[0].rows.size()) * 27 + 26 + 4;
        return grid;
    }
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
    if (c.selected < 0 || c.selected >= count)
        return panel;
    panel.empty = false;
    panel.selected = c.selected;
    const auto i = static_cast<std::size_t>(c.selected);
    auto addRows = [&](const auto& record, std::span<const FieldText> params) {
        for (const FieldText& param : params) {
            const MasterdataFieldSpec& spec = *FindMasterdataField(static_cast<std::int32_t>(param.field));
            QString label = PickUiText(c.language, param.text);
            if (spec.length)
                label += QStringLiteral(" (") + LengthUnitSymbol(c.unit) + QStringLiteral(")");
            panel.rows.push_back({label, BoxFor(record, c.mode, c.selected, param.field, c.unit)});
            panel.rows.back().box.width = 104;
        }
    };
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
    status.text = mode == MasterdataMode::Arms
                      ? PickUiText(language, {u"%1 个模盘/臂", u"%1 arms"}).arg(count)
                      : PickUiText(language, {u"%1 个模具", u"%1 molds"}).arg(count);
    if (dirty)
        status.text += PickUiText(language, {u" | 有未保存修改", u" | unsaved changes"});
    status.saveEnabled = dirty;
    status.saveCaption =
        dirty ? PickUiText(language, {u"保存 *", u"Save *"}) : PickUiText(language, {u"保存", u"Save"});
    return status;
}
