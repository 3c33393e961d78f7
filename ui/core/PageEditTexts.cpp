/*
 * Holds the wording of the page edits as one compile-time table, a row per message with its
 * Chinese and English text. A static assertion ties the table to its enum when the file is built.
 * The table is private to this file, and other code reaches it through the UiTextTable
 * specialization at the end, which hands out a view of the rows.
 */
#include "ui/core/PageEditTexts.h"

namespace {

using E = PageEditText;

// Rows stand in the order of PageEditText, Chinese text before English. Numbered markers are
// filled in by the code that shows the message, so both languages of a row must carry the same
// ones with the same meaning. In PageIncomplete %1 is the count placed and %2 the count requested:
// 5 and 8 give "This layout places 5 of 8 requested copies".
constexpr UiTextRow<PageEditText> kRows[] = {
    // Why an edit button is disabled.
    {E::NeedsArm, {u"请先选择模盘/臂型。", u"Select a spider/arm first."}},
    {E::Needs2dView,
     {u"只能在上层或下层二维视图中编辑。", u"Copies are edited in the upper or lower 2D view, not in 3D."}},
    {E::NeedsSelection, {u"请先在二维视图中点选一个模具。", u"Click a mold copy in the 2D view first."}},
    {E::OffsetArmOneSpider, {u"L臂只有一个模盘。", u"An offset arm has one spider only."}},
    {E::AlreadyUpper, {u"所选模具已在上层模盘。", u"The selected copy is on the upper spider already."}},
    {E::AlreadyLower, {u"所选模具已在下层模盘。", u"The selected copy is on the lower spider already."}},
    // Why a trial solve refuses a move or turn.
    {E::OverLoad,
     {u"待装模具总重超过工作臂最大承载重量，移动或旋转后无法装下全部模具。",
      u"The requested copies together are over the arm's load limit, so no move or turn places them "
      u"all."}},
    {E::PageIncomplete,
     {u"当前配模只装入 %1 / %2 个模具；移动或旋转须装下全部模具。",
      u"This layout places %1 of %2 requested copies; a move or turn is taken only when it places them "
      u"all."}},
    {E::NoRoomOnUpper,
     {u"上盘在回转空间和净空限制内放不下它和其余全部模具。",
      u"No room on the upper spider for it and every other copy within the envelope and the clearance."}},
    {E::NoRoomOnLower,
     {u"下盘在回转空间和净空限制内放不下它和其余全部模具。",
      u"No room on the lower spider for it and every other copy within the envelope and the clearance."}},
    {E::TurnedPastSpider,
     {u"旋转 90° 后模具会超出模盘边界。", u"Turned by 90°, the copy would reach past the spider's edge."}},
    {E::TurnedOutsideEnvelope,
     {u"旋转 90° 后模具会超出回转空间。",
      u"Turned by 90°, the copy would reach outside the rotation envelope."}},
    {E::TurnedIntoDeadHeight,
     {u"旋转 90° 后模具会侵入中心无效空间。",
      u"Turned by 90°, the copy would enter the centre dead height."}},
    {E::TurnLeavesNoRoom,
     {u"旋转 90° 后，本盘在回转空间和净空限制内放不下其余模具。",
      u"Turned by 90°, the copy leaves no room for the other copies of its spider within the envelope "
      u"and the clearance."}},
    // Why a drag stops.
    {E::TouchesSpider, {u"触碰模盘边界", u"Touches spider boundary"}},
    {E::TouchesEnvelope, {u"触碰回转空间上限", u"Touches rotation envelope limit"}},
    {E::EntersDeadHeight, {u"侵入中心无效空间", u"Enters center dead height"}},
    {E::Overlaps,
     {u"与同盘模具重叠或净空不足", u"Overlaps another mold on this spider or violates clearance"}},
    {E::NotAvailable, {u"当前位置不可用", u"Current position is not available"}},
    // The colour popup.
    {E::SelectColor, {u"选择颜色：", u"Select Color:"}},
    {E::InvalidColorTarget, {u"模具颜色目标无效。", u"Invalid mold color target."}},
    {E::QuantityOutOfRange,
     {u"数量 %1 未被采用：数量框只接受 0 到 %2，仍为 %3。",
      u"Quantity %1 was not taken: a quantity box takes 0 to %2; it stays %3."}},
};
// Takes the enum's last value, so a message appended to PageEditText needs its row above and its
// name here.
static_assert(IsUiTextTable(kRows, E::QuantityOutOfRange));

}  // namespace

template <>
std::span<const UiTextRow<PageEditText>> UiTextTable<PageEditText>()
{
    // The span copies nothing; it stays valid because kRows has static storage.
    return kRows;
}
