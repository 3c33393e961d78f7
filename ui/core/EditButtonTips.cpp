/*
 * Turns the facts behind a disabled edit button into one tooltip text. The first obstacle that
 * applies is named, and lack of room is the answer left when none does. Which buttons are disabled
 * is decided beforehand; only the tips are written here.
 */
#include "ui/core/EditButtonTips.h"

#include "ui/core/LayoutPage.h"
#include "ui/core/PageEditTexts.h"
#include "ui/core/PaneEdit.h"

#include <optional>

namespace {

// The reason that holds before any trial solve, or none when only the solve can refuse.
std::optional<PageEditText> CommonReason(const EditButtonFacts& facts)
{
    // The order decides which text wins: with no valid arm and nothing selected, the tip names the
    // arm.
    if (!facts.armValid)
        return PageEditText::NeedsArm;
    if (!SpiderOfPane(facts.pane))
        return PageEditText::Needs2dView;
    if (!facts.selection)
        return PageEditText::NeedsSelection;
    return std::nullopt;
}

QString MoveReason(const EditButtonFacts& facts, SpiderSide target, UiLanguage language)
{
    // Tested before the common reasons, so an offset arm gets this text even with nothing
    // selected.
    if (facts.offsetArm)
        return UiText(PageEditText::OffsetArmOneSpider, language);
    if (const std::optional<PageEditText> common = CommonReason(facts))
        return UiText(*common, language);
    if (SpiderOfPane(facts.pane) == target)
        return UiText(target == SpiderSide::Upper ? PageEditText::AlreadyUpper : PageEditText::AlreadyLower,
                      language);
    return UiText(PageEditText::MoveNoRoom, language);
}

}  // namespace

void ExplainEditButtons(PageButtonStates& buttons, const EditButtonFacts& facts, UiLanguage language)
{
    buttons.rotateTip.clear();
    buttons.toUpperTip.clear();
    buttons.toLowerTip.clear();
    if (!buttons.rotate) {
        buttons.rotateTip = UiText(CommonReason(facts).value_or(PageEditText::RotateNoRoom), language);
    }
    if (!buttons.toUpper)
        buttons.toUpperTip = MoveReason(facts, SpiderSide::Upper, language);
    if (!buttons.toLower)
        buttons.toLowerTip = MoveReason(facts, SpiderSide::Lower, language);
}
