#include "ui/core/HeaderToolbar.h"

#include "ui/core/PageTexts.h"

#include <algorithm>

namespace {

constexpr UiTextPair kNew{u"新建", u"New"};
constexpr UiTextPair kClose{u"关闭", u"Close"};
constexpr UiTextPair kSave{u"保存", u"Save"};
constexpr UiTextPair kOpen{u"打开", u"Open"};
constexpr UiTextPair kUndo{u"撤销", u"Undo"};
constexpr UiTextPair kRedo{u"重做", u"Redo"};
constexpr UiTextPair kRotate{u"旋转", u"Rotate"};
constexpr UiTextPair kToUpper{u"到上盘", u"To Upper"};
constexpr UiTextPair kToLower{u"到下盘", u"To Lower"};
constexpr UiTextPair k3d{u"三维图：", u"3D:"};
constexpr UiTextPair kAngleH{u"横", u"H"};
constexpr UiTextPair kAngleV{u"竖", u"V"};
constexpr UiTextPair kReset{u"重置", u"Reset"};
constexpr UiTextPair kMajor{u"主", u"M"};
constexpr UiTextPair kMinor{u"副", u"S"};
constexpr UiTextPair kSim{u"模拟", u"Sim"};
constexpr UiTextPair kStop{u"停止", u"Stop"};
constexpr UiTextPair kStep{u"单步", u"Step"};
constexpr UiTextPair kProducts{u"产品表：", u"Products:"};
constexpr UiTextPair kEditSpecs{u"编辑规格", u"Edit Specs"};
constexpr UiTextPair kReload{u"重新读入", u"Reload"};
constexpr UiTextPair kSaveMaster{u"保存修改", u"Save Master"};

// What each command does, for its tooltip.
constexpr UiTextPair kNewTip{u"新建方案页", u"New layout page"};
constexpr UiTextPair kCloseTip{u"关闭当前方案页", u"Close the layout page"};
constexpr UiTextPair kSaveTip{u"保存方案工作簿", u"Save the layout workbook"};
constexpr UiTextPair kOpenTip{u"打开方案工作簿", u"Open a layout workbook"};
constexpr UiTextPair kUndoTip{u"撤销上一步修改", u"Undo the last edit"};
constexpr UiTextPair kRedoTip{u"重做撤销的修改", u"Redo the undone edit"};
constexpr UiTextPair kRotateTip{u"旋转选中的模具", u"Rotate the selected mold"};
constexpr UiTextPair kToUpperTip{u"把选中的模具移到上盘", u"Move the selected mold to the upper spider"};
constexpr UiTextPair kToLowerTip{u"把选中的模具移到下盘", u"Move the selected mold to the lower spider"};
constexpr UiTextPair kAngleHTip{u"三维图水平角（度）", u"3D view horizontal angle (degrees)"};
constexpr UiTextPair kAngleVTip{u"三维图俯仰角（度）", u"3D view vertical angle (degrees)"};
constexpr UiTextPair kResetTip{u"重置三维图视角", u"Reset the 3D view"};
constexpr UiTextPair kMajorTip{u"模拟主轴转速（转/分）", u"Simulated major axis speed (rpm)"};
constexpr UiTextPair kMinorTip{u"模拟副轴转速（转/分）", u"Simulated minor axis speed (rpm)"};
constexpr UiTextPair kSimTip{u"开始旋转模拟", u"Start the rotation simulation"};
constexpr UiTextPair kStopTip{u"停止旋转模拟", u"Stop the rotation simulation"};
constexpr UiTextPair kStepTip{u"模拟前进一步", u"Advance the simulation by one step"};
constexpr UiTextPair kEditSpecsTip{u"在请求表中修改本页的模具规格",
                                   u"Edit this page's mold specs in the request table"};
constexpr UiTextPair kReloadTip{u"重新读入主数据规格，丢弃本页修改",
                                u"Reload the masterdata specs, discarding this page's changes"};
constexpr UiTextPair kSaveMasterTip{u"把本页的模具规格写入主数据",
                                    u"Write this page's mold specs to the masterdata"};

constexpr std::int32_t kShortCaptionWidth = 14;

QString TooltipText(UiLanguage language, const UiTextPair& text, const QStringList& shortcuts)
{
    QString tip = PickUiText(language, text);
    if (!shortcuts.isEmpty())
        tip += QStringLiteral(" (") + shortcuts.join(QStringLiteral(", ")) + QStringLiteral(")");
    return tip;
}

class StripBuilder {
public:
    explicit StripBuilder(UiLanguage language) : language_(language) {}

    void Button(const UiTextPair& text, const UiTextPair& tip, ToolbarTag tag,
                ToolbarFileCommand file = ToolbarFileCommand::None, std::int32_t minimum = 38,
                const QStringList& shortcuts = {})
    {
        ToolbarItem item;
        item.caption = PickUiText(language_, text);
        item.tag = tag;
        item.file = file;
        item.width = std::max(EstimateTextWidth(item.caption) + 6, minimum);
        item.shortcuts = shortcuts;
        item.tooltip = TooltipText(language_, tip, shortcuts);
        Place(item, 4, 24, 4);
    }
    void Separator()
    {
        ToolbarItem item;
        item.kind = ToolbarItemKind::Separator;
        item.caption = QStringLiteral("|");
        item.width = 10;
        Place(item, 5, 22, 4);
    }
    void Label(const UiTextPair& text, std::int32_t width = -1)
    {
        ToolbarItem item;
        item.kind = ToolbarItemKind::Label;
        item.caption = PickUiText(language_, text);
        item.width = width >= 0 ? width : EstimateTextWidth(item.caption);
        Place(item, 5, 22, 4);
    }
    void Box(const UiTextPair& caption, const UiTextPair& tip, ToolbarBox box, const QString& widest,
             std::int32_t minimum)
    {
        Label(caption, kShortCaptionWidth);
        ToolbarItem item;
        item.kind = ToolbarItemKind::NumberBox;
        item.box = box;
        item.tooltip = TooltipText(language_, tip, {});
        item.width = std::max(EstimateTextWidth(widest) + 6, minimum);
        Place(item, 4, 24, 4);
    }
    void EditSpecs()
    {
        ToolbarItem item;
        item.kind = ToolbarItemKind::EditSpecsCheck;
        item.caption = PickUiText(language_, kEditSpecs);
        item.tooltip = TooltipText(language_, kEditSpecsTip, {});
        item.width = EstimateTextWidth(item.caption) + 18;
        Place(item, 5, 22, 4);
    }
    ToolbarLayout Finish() { return std::move(layout_); }

private:
    void Place(ToolbarItem& item, std::int32_t y, std::int32_t height, std::int32_t gap)
    {
        item.x = layout_.stripWidth;
        item.y = y;
        item.height = height;
        layout_.stripWidth += item.width + gap;
        layout_.items.push_back(std::move(item));
    }

    UiLanguage language_;
    ToolbarLayout layout_;
};

}  // namespace

ToolbarLayout BuildToolbarLayout(UiLanguage language)
{
    using F = ToolbarFileCommand;
    using T = ToolbarTag;
    StripBuilder strip(language);
    strip.Button(kNew, kNewTip, T::None, F::New, 38, {QStringLiteral("Ctrl+N")});
    strip.Button(kClose, kCloseTip, T::None, F::Close, 38, {QStringLiteral("Ctrl+W")});
    strip.Button(kSave, kSaveTip, T::None, F::Save, 38, {QStringLiteral("Ctrl+S")});
    strip.Button(kOpen, kOpenTip, T::None, F::Open, 38, {QStringLiteral("Ctrl+O")});
    strip.Separator();
    strip.Button(kUndo, kUndoTip, T::Undo, F::None, 38, {QStringLiteral("Ctrl+Z")});
    strip.Button(kRedo, kRedoTip, T::Redo, F::None, 38,
                 {QStringLiteral("Ctrl+Y"), QStringLiteral("Ctrl+Shift+Z")});
    strip.Button(kRotate, kRotateTip, T::Rotate);
    strip.Button(kToUpper, kToUpperTip, T::ToUpper, F::None, 50);
    strip.Button(kToLower, kToLowerTip, T::ToLower, F::None, 50);
    strip.Separator();
    strip.Label(k3d);
    strip.Box(kAngleH, kAngleHTip, ToolbarBox::AngleH, QStringLiteral("999"), 34);
    strip.Box(kAngleV, kAngleVTip, ToolbarBox::AngleV, QStringLiteral("999"), 34);
    strip.Button(kReset, kResetTip, T::Reset3d);
    strip.Separator();
    strip.Box(kMajor, kMajorTip, ToolbarBox::MajorRpm, QStringLiteral("20"), 30);
    strip.Box(kMinor, kMinorTip, ToolbarBox::MinorRpm, QStringLiteral("20"), 30);
    strip.Button(kSim, kSimTip, T::Sim);
    strip.Button(kStop, kStopTip, T::Stop);
    strip.Button(kStep, kStepTip, T::Step);
    strip.Separator();
    strip.Label(kProducts);
    strip.EditSpecs();
    strip.Button(kReload, kReloadTip, T::Reload, F::None, 56);
    strip.Button(kSaveMaster, kSaveMasterTip, T::SaveMaster, F::None, 56);
    ToolbarLayout layout = strip.Finish();
    for (ToolbarItem& item : layout.items)
        if (item.file == ToolbarFileCommand::Save)
            item.role = ButtonRole::Secondary;
    return layout;
}

namespace {

// The runs of items between separators; each group's separator is the item before it.
struct ToolbarGroup {
    std::size_t first = 0;  // index of the group's first item
    std::size_t end = 0;  // one past its last
    std::int32_t left = 0;  // its extent in the single strip
    std::int32_t right = 0;
};

std::vector<ToolbarGroup> ToolbarGroups(const ToolbarLayout& layout)
{
    std::vector<ToolbarGroup> groups;
    for (std::size_t i = 0; i < layout.items.size(); ++i) {
        const ToolbarItem& item = layout.items[i];
        if (item.kind == ToolbarItemKind::Separator)
            continue;
        if (groups.empty() || (i > 0 && layout.items[i - 1].kind == ToolbarItemKind::Separator))
            groups.push_back({i, i, item.x, item.x});
        groups.back().end = i + 1;
        groups.back().right = item.x + item.width;
    }
    return groups;
}

}  // namespace

ToolbarRows WrapToolbarLayout(const ToolbarLayout& layout, std::int32_t width, std::int32_t statusWidth)
{
    constexpr std::int32_t kGap = 4;
    ToolbarRows rows;
    rows.items = layout.items;
    std::int32_t row = 0;
    std::int32_t x = 0;  // where the next item of the row may start
    for (const ToolbarGroup& group : ToolbarGroups(layout)) {
        ToolbarItem* separator =
            group.first > 0 && rows.items[group.first - 1].kind == ToolbarItemKind::Separator
                ? &rows.items[group.first - 1]
                : nullptr;
        const std::int32_t separatorRoom = separator ? separator->width + kGap : 0;
        std::int32_t left = x + separatorRoom;
        if (x > 0 && left + group.right - group.left > width) {
            ++row;
            left = 0;
        }
        if (separator) {
            separator->shown = left > 0;
            separator->x = left - separatorRoom;
            separator->y += row * kToolbarRowHeight;
        }
        for (std::size_t i = group.first; i < group.end; ++i) {
            rows.items[i].x = left + layout.items[i].x - group.left;
            rows.items[i].y += row * kToolbarRowHeight;
        }
        x = left + group.right - group.left + kGap;
    }
    if (width - x < std::max(kToolbarStatusMinWidth, statusWidth) && x > 0) {
        ++row;
        x = 0;
    }
    rows.status = QRect(x, row * kToolbarRowHeight, std::max(width - x, 0), kToolbarRowHeight);
    rows.height = (row + 1) * kToolbarRowHeight;
    return rows;
}

std::int32_t ToolbarMinimumWidth(const ToolbarLayout& layout)
{
    std::int32_t widest = kToolbarStatusMinWidth;
    for (const ToolbarGroup& group : ToolbarGroups(layout))
        widest = std::max(widest, group.right - group.left);
    return widest;
}

ToolbarBoxRange ToolbarBoxSettings(ToolbarBox box)
{
    switch (box) {
    case ToolbarBox::AngleH: return {-100000, 100000, 5, 45};
    case ToolbarBox::AngleV: return {-100000, 100000, 5, 25};
    case ToolbarBox::MajorRpm: return {0, 20, 1, 4};
    case ToolbarBox::MinorRpm: return {0, 20, 1, 1};
    }
    return {};
}

NumberBoxModel ToolbarBoxModel(ToolbarBox box)
{
    const ToolbarBoxRange range = ToolbarBoxSettings(box);
    NumberBoxModel model;
    model.minimum = range.minimum;
    model.maximum = range.maximum;
    model.step = range.step;
    return NumberBoxShowing(model, range.start);
}

bool ToolbarButtonEnabled(const ToolbarView& view, ToolbarTag tag)
{
    switch (tag) {
    case ToolbarTag::Undo: return view.undo;
    case ToolbarTag::Redo: return view.redo;
    case ToolbarTag::Rotate: return view.rotate;
    case ToolbarTag::Reload: return view.reload;
    case ToolbarTag::SaveMaster: return view.saveMaster;
    case ToolbarTag::ToUpper: return view.toUpper;
    case ToolbarTag::ToLower: return view.toLower;
    case ToolbarTag::Reset3d: return view.reset3d;
    case ToolbarTag::Sim: return view.sim;
    case ToolbarTag::Stop: return view.stop;
    case ToolbarTag::Step: return view.step;
    case ToolbarTag::None: break;
    }
    return true;  // the file commands are always available
}
