/*
 * Pairs each DrawingText value with its Chinese and English wording in one compile-time table and
 * hands that table out through the UiTextTable specialization.
 */
#include "drawing/DrawingTexts.h"

namespace {

using D = DrawingText;

// Rows stand in the enum's order, Chinese before English; dimension labels keep their trailing
// space.
constexpr UiTextRow<DrawingText> kRows[] = {
    // The layout panes.
    {D::SelectArmModelFirst, {u"请先选择模盘型号。", u"Please select a arm model first."}},
    {D::PaneNotFound, {u"未找到 2D 视图。", u"2D view not found."}},
    {D::NoLowerView, {u"L臂单盘无下盘视图", u"Offset Arm single spider has no lower view."}},
    {D::RiserTag, {u"增高 +", u"Riser +"}},
    // The masterdata preview.
    {D::OffsetArmCaption,
     {u"L臂：单盘、纵/横向包络与模盘Y偏移",
      u"Offset Arm: single spider, vertical/horizontal envelope, and spider Y offset"}},
    {D::StraightArmCaption,
     {u"I臂：上/下双盘、回转包络与中心无效空间",
      u"Straight Arm: upper/lower spiders, rotation envelope, and center dead height"}},
    {D::LengthDimension, {u"长 ", u"Length "}},
    {D::WidthDimension, {u"宽 ", u"Width "}},
    {D::HeightDimension, {u"高 ", u"Height "}},
    {D::SpiderDimension, {u"模盘直径 ", u"Spider dia "}},
    {D::HorizontalEnvelopeDimension, {u"横向包络 ", u"Horizontal envelope "}},
    {D::VerticalEnvelopeDimension, {u"纵向包络 ", u"Vertical envelope "}},
    {D::SpiderYDimension, {u"模盘Y ", u"Spider Y "}},
    {D::RotationEnvelopeDimension, {u"回转包络 ", u"Rotation envelope "}},
    {D::DeadHeightDimension, {u"中心禁区 ", u"Center dead height "}},
    {D::SelectArmRecord, {u"请选择模盘记录", u"Select an arm record"}},
    {D::SelectMoldRecord, {u"请选择模具记录", u"Select a mold record"}},
};
// Names the enum's last value, so a text appended after SelectMoldRecord has to take its place
// here.
static_assert(IsUiTextTable(kRows, D::SelectMoldRecord));

}  // namespace

template <>
std::span<const UiTextRow<DrawingText>> UiTextTable<DrawingText>()
{
    // The span copies nothing: it views an array with static storage, so it stays valid after the
    // return.
    return kRows;
}
