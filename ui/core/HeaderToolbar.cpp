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

constexpr std::int32_t kShortCaptionWidth = 14;

class StripBuilder {
public:
    explicit StripBuilder(UiLanguage language) : language_(language) {}

    void Button(const UiTextPair& text, ToolbarTag tag, ToolbarFileCommand file = ToolbarFileCommand::None,
                std::int32_t minimum = 38)
    {
        ToolbarItem item;
        item.caption = PickUiText(language_, text);
        item.tag = tag;
        item.file = file;
        item.width = std::max(EstimateTextWidth(item.caption) + 6, minimum);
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
    void Box(const UiTextPair& caption, ToolbarBox box, const QString& widest, std::int32_t minimum)
    {
        Label(caption, kShortCaptionWidth);
        ToolbarItem item;
        item.kind = ToolbarItemKind::NumberBox;
        item.box = box;
        item.width = std::max(EstimateTextWidth(widest) + 6, minimum);
        Place(item, 4, 24, 4);
    }
    void EditSpecs()
    {
        ToolbarItem item;
        item.kind = ToolbarItemKind::EditSpecsCheck;
        item.caption = PickUiText(language_, kEditSpecs);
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
    StripBuilder strip(language);
    strip.Button(kNew, ToolbarTag::None, ToolbarFileCommand::New);
    strip.Button(kClose, ToolbarTag::None, ToolbarFileCommand::Close);
    strip.Button(kSave, ToolbarTag::None, ToolbarFileCommand::Save);
    strip.Button(kOpen, ToolbarTag::None, ToolbarFileCommand::Open);
    strip.Separator();
    strip.Button(kUndo, ToolbarTag::Undo);
    strip.Button(kRedo, ToolbarTag::Redo);
    strip.Button(kRotate, ToolbarTag::Rotate);
    strip.Button(kToUpper, ToolbarTag::ToUpper, ToolbarFileCommand::None, 50);
    strip.Button(kToLower, ToolbarTag::ToLower, ToolbarFileCommand::None, 50);
    strip.Separator();
    strip.Label(k3d);
    strip.Box(kAngleH, ToolbarBox::AngleH, QStringLiteral("999"), 34);
    strip.Box(kAngleV, ToolbarBox::AngleV, QStringLiteral("999"), 34);
    strip.Button(kReset, ToolbarTag::Reset3d);
    strip.Separator();
    strip.Box(kMajor, ToolbarBox::MajorRpm, QStringLiteral("20"), 30);
    strip.Box(kMinor, ToolbarBox::MinorRpm, QStringLiteral("20"), 30);
    strip.Button(kSim, ToolbarTag::Sim);
    strip.Button(kStop, ToolbarTag::Stop);
    strip.Button(kStep, ToolbarTag::Step);
    strip.Separator();
    strip.Label(kProducts);
    strip.EditSpecs();
    strip.Button(kReload, ToolbarTag::Reload, ToolbarFileCommand::None, 56);
    strip.Button(kSaveMaster, ToolbarTag::SaveMaster, ToolbarFileCommand::None, 56);
    ToolbarLayout layout = strip.Finish();
    for (ToolbarItem& item : layout.items)
        if (item.file == ToolbarFileCommand::Save)
            item.role = ButtonRole::Secondary;
    return layout;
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
