#include "ui/core/EditButtonTips.h"

#include "ui/core/LayoutPage.h"
#include "ui/core/PaneEdit.h"

namespace {

constexpr UiTextPair kNeedsArm{u"请先选择模盘/臂型。", u"Select a spider/arm first."};
constexpr UiTextPair kNeeds2dView{u"只能在上层或下层二维视图中编辑。",
                                  u"Copies are edited in the upper or lower 2D view, not in 3D."};
constexpr UiTextPair kNeedsSelection{u"请先在二维视图中点选一个模具。",
                                     u"Click a mold copy in the 2D view first."};
constexpr UiTextPair kOffsetArmOneSpider{u"L臂只有一个模盘。", u"An offset arm has one spider only."};
constexpr UiTextPair kAlreadyUpper{u"所选模具已在上层模盘。",
                                   u"The selected copy is on the upper spider already."};
constexpr UiTextPair kAlreadyLower{u"所选模具已在下层模盘。",
                                   u"The selected copy is on the lower spider already."};
constexpr UiTextPair kMoveNoRoom{u"移过去后无法装下全部要求的模具。",
                                 u"Moved there, not every requested copy can be placed."};
constexpr UiTextPair kRotateNoRoom{u"旋转 90° 后原地放不下，重排也无法装下全部模具。",
                                   u"Turned by 90°, the copy does not fit where it stands, and a repack "
                                   u"cannot place every requested copy."};

// The reason that holds before any trial solve, or null when only the solve can refuse.
const UiTextPair* CommonReason(const EditButtonFacts& facts)
{
    if (!facts.armValid)
        return &kNeedsArm;
    if (!SpiderOfPane(facts.pane))
        return &kNeeds2dView;
    if (!facts.selection)
        return &kNeedsSelection;
    return nullptr;
}

QString MoveReason(const EditButtonFacts& facts, SpiderSide target, UiLanguage language)
{
    if (facts.offsetArm)
        return PickUiText(language, kOffsetArmOneSpider);
    if (const UiTextPair* common = CommonReason(facts))
        return PickUiText(language, *common);
    if (SpiderOfPane(facts.pane) == target)
        return PickUiText(language, target == SpiderSide::Upper ? kAlreadyUpper : kAlreadyLower);
    return PickUiText(language, kMoveNoRoom);
}

}  // namespace

void ExplainEditButtons(PageButtonStates& buttons, const EditButtonFacts& facts, UiLanguage language)
{
    buttons.rotateTip.clear();
    buttons.toUpperTip.clear();
    buttons.toLowerTip.clear();
    if (!buttons.rotate) {
        const UiTextPair* common = CommonReason(facts);
        buttons.rotateTip = PickUiText(language, common ? *common : kRotateNoRoom);
    }
    if (!buttons.toUpper)
        buttons.toUpperTip = MoveReason(facts, SpiderSide::Upper, language);
    if (!buttons.toLower)
        buttons.toLowerTip = MoveReason(facts, SpiderSide::Lower, language);
}
