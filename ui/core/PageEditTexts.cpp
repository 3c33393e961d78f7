#include "ui/core/PageEditTexts.h"

namespace {

using E = PageEditText;

constexpr UiTextRow<PageEditText> kRows[] = {
    // Why an edit button is disabled.
    {E::NeedsArm, {u"请先选择模盘/臂型。", u"Select a spider/arm first."}},
    {E::Needs2dView,
     {u"只能在上层或下层二维视图中编辑。", u"Copies are edited in the upper or lower 2D view, not in 3D."}},
    {E::NeedsSelection, {u"请先在二维视图中点选一个模具。", u"Click a mold copy in the 2D view first."}},
    {E::OffsetArmOneSpider, {u"L臂只有一个模盘。", u"An offset arm has one spider only."}},
    {E::AlreadyUpper, {u"所选模具已在上层模盘。", u"The selected copy is on the upper spider already."}},
    {E::AlreadyLower, {u"所选模具已在下层模盘。", u"The selected copy is on the lower spider already."}},
    {E::MoveNoRoom,
     {u"移过去后无法装下全部要求的模具。", u"Moved there, not every requested copy can be placed."}},
    {E::RotateNoRoom,
     {u"旋转 90° 后原地放不下，重排也无法装下全部模具。",
      u"Turned by 90°, the copy does not fit where it stands, and a repack cannot place every requested "
      u"copy."}},
    // Why a drag stops.
    {E::TouchesSpider, {u"触碰模盘边界", u"Touches spider boundary"}},
    {E::TouchesEnvelope, {u"触碰回转空间上限", u"Touches rotation envelope limit"}},
    {E::EntersDeadHeight, {u"侵入中心无效空间", u"Enters center dead height"}},
    {E::Overlaps,
     {u"与同盘模具重叠或净空不足", u"Overlaps another mold on this spider or violates clearance"}},
    {E::NotAvailable, {u"当前位置不可用", u"Current position is not available"}},
    // Why a move or turn was refused.
    {E::TargetCannotRepack, {u"目标盘无法完成重排", u"Target arm cannot be repacked"}},
    {E::CannotRepackAfterRotation, {u"旋转后无法完成重排", u"Cannot repack after rotation"}},
    {E::OffsetArmHasNoLower, {u"偏置臂没有下模盘", u"An offset arm has no lower spider"}},
    // The colour popup.
    {E::SelectColor, {u"选择颜色：", u"Select Color:"}},
    {E::InvalidColorTarget, {u"模具颜色目标无效。", u"Invalid mold color target."}},
};
static_assert(IsUiTextTable(kRows, E::InvalidColorTarget));

}  // namespace

template <>
std::span<const UiTextRow<PageEditText>> UiTextTable<PageEditText>()
{
    return kRows;
}
