/*
 * Rules out To Upper, To Lower or Rotate from a few plain facts, before any solve. One function
 * runs the checks in a fixed order and stops at the first refusal; the other turns that refusal
 * into text in the user's language. No text means only that these checks found nothing against the
 * command.
 */
#include "ui/core/CommandGate.h"

#include "ui/core/PageEditTexts.h"
#include "ui/core/PaneEdit.h"

namespace {

std::optional<PageEditText> PreconditionText(const EditCommandFacts& facts, ToolbarTag command)
{
    const bool move = command == ToolbarTag::ToUpper || command == ToolbarTag::ToLower;
    // Tested before the arm's validity, so a move on an offset arm gets this reason even when the
    // arm is invalid too. Rotate passes on to the next checks.
    if (move && facts.offsetArm)
        return PageEditText::OffsetArmOneSpider;
    if (!facts.armValid)
        return PageEditText::NeedsArm;
    const std::optional<SpiderSide> side = SpiderOfPane(facts.pane);
    // A pane that belongs to no spider ends here, so the comparisons below have a side to work
    // with.
    if (!side)
        return PageEditText::Needs2dView;
    if (!facts.selection)
        return PageEditText::NeedsSelection;
    // With the upper pane active, To Upper is refused while To Lower and Rotate go through.
    if (command == ToolbarTag::ToUpper && side == SpiderSide::Upper)
        return PageEditText::AlreadyUpper;
    if (command == ToolbarTag::ToLower && side == SpiderSide::Lower)
        return PageEditText::AlreadyLower;
    return std::nullopt;
}

}  // namespace

std::optional<QString> EditCommandPrecondition(const EditCommandFacts& facts, ToolbarTag command,
                                               UiLanguage language)
{
    const std::optional<PageEditText> text = PreconditionText(facts, command);
    if (!text)
        return std::nullopt;
    return UiText(*text, language);
}
