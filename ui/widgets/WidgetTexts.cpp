/*
 * Keeps the widgets' captions as a compile-time table of Chinese and English pairs and hands it
 * out through the UiTextTable specialisation for WidgetText. Lookup code needs just the enum type
 * to reach the right table.
 */
#include "ui/widgets/WidgetTexts.h"

namespace {

using W = WidgetText;

constexpr UiTextRow<WidgetText> kRows[] = {
    // The main window.
    {W::MoldDataTab, {u"模具数据", u"Mold Data"}},
    {W::ArmDataTab, {u"模盘/臂数据", u"Spider/Arm Data"}},
    {W::GeometryPreview, {u"几何预览", u"Geometry Preview"}},
    // A layout tab.
    {W::UpperHeading, {u"上盘 2D", u"Upper 2D"}},
    {W::LowerHeading, {u"下盘 2D", u"Lower 2D"}},
    // The triangles beside every box in 3D read as rendering faults to a new user.
    {W::OrientationLegend,
     {u"三角标记：绿色沿长度，白色沿宽度，尖端背离模盘",
      u"Green triangle: length, white: width, tip away from the spider"}},
    {W::ClearanceCaption, {u"净空方案", u"Clearance"}},
    {W::SeqCaption, {u"序号", u"Seq"}},
    {W::NameCaption, {u"产品名", u"Name"}},
    {W::LengthCaption, {u"长", u"L"}},
    {W::WidthCaption, {u"宽", u"W"}},
    {W::HeightCaption, {u"高", u"H"}},
    {W::WeightCaption, {u"重", u"Wt"}},
    {W::NeedCaption, {u"待装", u"Need"}},
    {W::LoadCaption, {u"实装", u"Load"}},
    {W::ArmCaption, {u"臂型", u"Arm"}},
    {W::ModelCaption, {u"型号", u"Model"}},
    {W::TabNotFound, {u"未找到方案页。", u"Layout tab not found."}},
};
// The rows stand in the enum's order and the check is given the last id, so a caption added at the
// end has to be named here as well.
static_assert(IsUiTextTable(kRows, W::TabNotFound));

}  // namespace

template <>
std::span<const UiTextRow<WidgetText>> UiTextTable<WidgetText>()
{
    // The span points at static data, so it stays valid after the call.
    return kRows;
}
