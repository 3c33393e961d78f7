#include "ui/core/MasterdataViews.h"

#include <algorithm>

namespace {

using F = MasterdataField;

QString T(UiLanguage language, const char* chinese, const char* english)
{
    return PickUiText(language, QString::fromUtf8(chinese), QString::fromUtf8(english));
}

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

struct ColumnText {
    MasterdataField field;
    const char* chinese;
    const char* english;
};

constexpr ColumnText kMoldColumns[] = {{F::MoldLength, "长", "L"},
                                       {F::MoldWidth, "宽", "W"},
                                       {F::MoldHeight, "高", "H"},
                                       {F::MoldWeight, "重", "Kg"},
                                       {F::MoldCount, "数", "Cnt"}};
constexpr ColumnText kStraightColumns[] = {{F::StraightSpider, "模盘", "Spider"},
                                           {F::Envelope, "回转包络", "Envelope"},
                                           {F::DeadHeight, "中心禁区", "Dead Height"}};
constexpr ColumnText kOffsetColumns[] = {{F::OffsetSpider, "模盘", "Spider"},
                                         {F::OffsetVertEnvelope, "纵包", "Vert Env"},
                                         {F::OffsetSpiderY, "模盘Y", "Spider Y"},
                                         {F::OffsetHorzEnvelope, "横包", "Horz Env"},
                                         {F::Riser, "增高", "Riser"}};

struct ParamText {
    MasterdataField field;
    const char* chinese;
    const char* english;
};

constexpr ParamText kMoldParams[] = {{F::MoldLength, "长度", "Length"},
                                     {F::MoldWidth, "宽度", "Width"},
                                     {F::MoldHeight, "高度", "Height"},
                                     {F::MoldWeight, "重量 kg", "Weight kg"},
                                     {F::MoldCount, "模具总数", "Mold count"}};
constexpr ParamText kStraightParams[] = {{F::StraightSpider, "模盘直径", "Spider diameter"},
                                         {F::Envelope, "回转包络", "Rotation envelope"},
                                         {F::DeadHeight, "中心禁区", "Center dead height"}};
constexpr ParamText kOffsetParams[] = {{F::OffsetSpider, "模盘直径", "Spider diameter"},
                                       {F::OffsetVertEnvelope, "纵向包络", "Vertical envelope"},
                                       {F::OffsetSpiderY, "模盘Y", "Spider Y"},
                                       {F::OffsetHorzEnvelope, "横向包络", "Horizontal envelope"},
                                       {F::Riser, "增高架高", "Riser height"}};

MasterdataGroupView MoldGroup(const MasterdataViewContext& c)
{
    MasterdataGroupView group;
    group.leadingWidth = 42;
    group.leadingHeader = {T(c.language, "序号", "Seq"), 42};
    for (const ColumnText& column : kMoldColumns) {
        const MasterdataFieldSpec& spec = *FindMasterdataField(static_cast<std::int32_t>(column.field));
        QString text = T(c.language, column.chinese, column.english);
        if (spec.length)
            text += QLatin1Char(' ') + LengthUnitSymbol(c.unit);
        group.columns.push_back({text, spec.gridWidth});
    }
    group.nameHeader = {T(c.language, "产品", "Product"), 0};
    group.rowHeight = 26;
    const std::span<const MoldRecord> molds = c.masterdata.molds;
    for (std::size_t i = 0; i < molds.size(); ++i) {
        const auto index = static_cast<std::int32_t>(i);
        MasterdataRowView row;
        row.record = index;
        row.leading = QString::number(molds[i].seq);
        row.name = molds[i].name;
        row.nameColour = GetMoldDisplayColor(molds, index);
        for (const ColumnText& column : kMoldColumns)
            row.boxes.push_back(BoxFor(molds[i], MasterdataMode::Molds, index, column.field, c.unit));
        group.rows.push_back(std::move(row));
    }
    return group;
}

MasterdataGroupView ArmGroup(const MasterdataViewContext& c, bool offset)
{
    MasterdataGroupView group;
    const QString title = offset ? T(c.language, "L臂模盘", "Offset arm spiders")
                                 : T(c.language, "直臂模盘", "Straight arm spiders");
    group.leadingWidth = 48;
    group.leadingHeader = {T(c.language, "臂", "Arm"), 48};
    const std::span<const ColumnText> columns =
        offset ? std::span<const ColumnText>(kOffsetColumns) : std::span<const ColumnText>(kStraightColumns);
    for (const ColumnText& column : columns) {
        const MasterdataFieldSpec& spec = *FindMasterdataField(static_cast<std::int32_t>(column.field));
        group.columns.push_back({T(c.language, column.chinese, column.english), spec.gridWidth});
    }
    group.nameHeader = {T(c.language, "型号", "Model"), 0};
    group.rowHeight = 25;
    const std::vector<ArmModel>& arms = c.masterdata.arms;
    for (std::size_t i = 0; i < arms.size(); ++i) {
        if ((arms[i].kind == ArmKind::Offset) != offset)
            continue;
        const auto index = static_cast<std::int32_t>(i);
        MasterdataRowView row;
        row.record = index;
        row.leading = offset ? T(c.language, "L臂", "Offset Arm") : T(c.language, "I臂", "Straight Arm");
        row.name = arms[i].model;
        for (const ColumnText& column : columns)
            row.boxes.push_back(BoxFor(arms[i], MasterdataMode::Arms, index, column.field, c.unit));
        group.rows.push_back(std::move(row));
    }
    const auto n = static_cast<std::int32_t>(group.rows.size());
    group.title = title + QStringLiteral(" (") + LengthUnitSymbol(c.unit) + QStringLiteral(")")
                  + QStringLiteral("  (%1)").arg(n);
    if (n == 0)
        group.emptyText = T(c.language, "暂无记录", "No records");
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
        grid.noRecordsText = T(c.language, "未找到主数据", "No masterdata records");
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
    auto addRows = [&](const auto& record, std::span<const ParamText> params) {
        for (const ParamText& param : params) {
            const MasterdataFieldSpec& spec = *FindMasterdataField(static_cast<std::int32_t>(param.field));
            QString label = T(c.language, param.chinese, param.english);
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
    status.text = mode == MasterdataMode::Arms ? T(language, "%1 个模盘/臂", "%1 arms").arg(count)
                                               : T(language, "%1 个模具", "%1 molds").arg(count);
    if (dirty)
        status.text += T(language, " | 有未保存修改", " | unsaved changes");
    status.saveEnabled = dirty;
    status.saveCaption = dirty ? T(language, "保存 *", "Save *") : T(language, "保存", "Save");
    return status;
}
