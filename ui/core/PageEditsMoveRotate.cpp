// Moving the selected copy to the other spider and turning it by 90 degrees. A turn that fits
// where the copy stands is applied at once; everything else asks the solver for a layout that
// honours the edit and is taken only when every requested copy is placed again.

#include "ui/core/PageEdits.h"

#include "ui/core/ControllerCalls.h"
#include "ui/core/PageStore.h"

#include "model/ArmGeometry.h"
#include "model/JsonText.h"
#include "model/PlacementRules.h"
#include "ui/core/PageTexts.h"
#include "ui/core/PaneEdit.h"

#include <algorithm>

namespace {

// The selected copy of the active 2D pane, or null.
const PlacedMold* SelectedCopy(const LayoutPage& page)
{
    // Returns null when the pane has no placement list, when nothing is selected (index -1) or
    // when the index lies past the list's end. With 3 copies, indices 0 to 2 give a pointer and 3
    // gives null.
    const std::vector<PlacedMold>* copies = PanePlacements(page.result, page.activeViewPane);
    if (!copies || page.selectedRectIndex < 0
        || static_cast<std::size_t>(page.selectedRectIndex) >= copies->size())
        return nullptr;
    // The pointer reaches into page.result, so it dies when that result is replaced. The edits
    // below copy the value out before they take a solved layout.
    return &(*copies)[static_cast<std::size_t>(page.selectedRectIndex)];
}

QString FirstNote(const LayoutResult& result)
{
    // front() needs a non-empty list, so a result without notes gives an empty text;
    // TakeSolvedEdit then clears the page's status line with it.
    return result.notes.isEmpty() ? QString() : result.notes.front();
}

PageCommand MoveCommand(SpiderSide to)
{
    return to == SpiderSide::Upper ? PageCommand::ToUpper : PageCommand::ToLower;
}

// Why no move or turn of this page can be taken, whatever copy it is: the request cannot be placed
// whole (the trial's all-placed rule), by the load or because the page does not place it now.
std::optional<QString> RequestRefusal(const PageDocument& page, const LayoutResult& solved,
                                      UiLanguage language)
{
    // The load can show up as the result code or as one of the listed issues, so both are
    // searched. It is tested before the incomplete page, so when both hold the user reads about
    // the load.
    const bool overLoad =
        solved.resultCode == SolveStatus::ArmLoad
        || std::any_of(solved.issues.begin(), solved.issues.end(),
                       [](const LayoutIssue& issue) { return issue.code == LayoutIssueCode::ArmLoad; });
    if (overLoad)
        return UiText(PageEditText::OverLoad, language);
    // Judges the layout the page shows now, not the trial's. The larger of the two totals is
    // reported: 4 placed, 5 in the result's request and 6 in the page's reads as 4 of 6.
    if (!page.result.feasible)
        return UiText(PageEditText::PageIncomplete, language)
            .arg(page.result.placedCount)
            .arg(std::max(page.result.requestedCount, page.requestedTotal));
    // None means the page as a whole is not the obstacle, so the caller has to find a reason in
    // the copy or the target spider.
    return std::nullopt;
}

}  // namespace

// Common end of a solved move or turn: replaces the layout, finds the edited copy again and
// returns it for the log step. The first statement overwrites page.result, so from and fallback
// must not refer into it; both callers pass their own locals.
PlacedMold PageEdits::TakeSolvedEdit(LayoutPage& page, LayoutResult solved, ViewPane pane,
                                     const PlacedMold& from, const PlacedMold& fallback)
{
    page.result = std::move(solved);
    // Read from page.result because solved has just been moved from.
    page.statusText = FirstNote(page.result);
    RemeasurePage(page);
    StopSimulation(page);
    // Dereferenced without a check, so pane must be one with a placement list. The move passes a
    // target that has a spider, the turn the pane its selected copy came from.
    const std::vector<PlacedMold>& copies = *PanePlacements(page.result, pane);
    // The old index belongs to the replaced list and says nothing about the new one. The copy is
    // looked up again by its mold and the place it had before the edit; a negative index means
    // none was found, and fallback is returned instead.
    page.selectedRectIndex = FindNearestPlacement(copies, from.moldIndex, from);
    const PlacedMold to =
        page.selectedRectIndex >= 0 ? copies[static_cast<std::size_t>(page.selectedRectIndex)] : fallback;
    page.blockedReason.clear();
    // Pushed after the result is replaced and remeasured, so the history takes the finished edit
    // and not a half-changed page.
    PushEditHistory(page);
    return to;
}

bool PageEdits::HasEditableSelection(const LayoutPage& page) const
{
    // A copy alone is not enough: the placement rules and the solver both need the arm as well.
    return SelectedArm(page) && SelectedCopy(page);
}

// Tests the turned copy against the placement rules at the page's own clearance, without the
// solver. A pane without a spider or a page without an arm answers false.
bool PageEdits::RotatesInPlace(const LayoutPage& page, const PlacedMold& rotated) const
{
    const std::optional<SpiderSide> side = SpiderOfPane(page.activeViewPane);
    const ArmModel* arm = SelectedArm(page);
    return side && arm
           && IsPlacementAllowed(page.result, page.molds, *arm, *side, page.selectedRectIndex, rotated,
                                 PageEvaluationClearance(page));
}

// Shared by the trial and the click, so both build the same moves and ask the same question. When
// there is no spider or arm, or no moves can be built, the solver is not asked and an empty result
// comes back.
LayoutResult PageEdits::SolveRotation(const LayoutPage& page, const PlacedMold& rotated)
{
    const std::optional<SpiderSide> side = SpiderOfPane(page.activeViewPane);
    const ArmModel* arm = SelectedArm(page);
    std::vector<ManualMove> moves;
    if (!side || !arm
        || !BuildTargetPositionMoves(page.result, *side, page.selectedRectIndex, rotated, moves))
        return LayoutResult{};
    return pipeline_.SolvePageRequest(page, *arm, moves);
}

// Turns a solve into an answer for the user. A feasible solve wins outright; otherwise the reason
// is sought from the general to the particular: first the page's request, then the place the
// turned copy would take.
CommandGate PageEdits::TurnVerdict(const LayoutPage& page, const PlacedMold& rotated,
                                   const LayoutResult& solved) const
{
    if (solved.feasible)
        return CommandGate{true, {}};
    const UiLanguage language = calls_.Language();
    if (std::optional<QString> why = RequestRefusal(page, solved, language))
        return CommandGate{false, std::move(*why)};
    // The turned copy's own place decides before its neighbours, which the repack may move.
    const std::optional<SpiderSide> side = SpiderOfPane(page.activeViewPane);
    const ArmModel* arm = SelectedArm(page);
    // Checks the turned copy where it stands in the present layout, not in the failed solve.
    // Without a spider or an arm the result is TooClose, which leads to the general text about
    // room.
    const PlacementCheck own =
        side && arm ? CheckPlacement(page.result, page.molds, *arm, *side, page.selectedRectIndex, rotated,
                                     PageEvaluationClearance(page))
                    : PlacementCheck::TooClose;
    // This text stays for TooClose and Allowed, where neither the spider's edge, the envelope nor
    // the dead zone stops the copy itself.
    PageEditText text = PageEditText::TurnLeavesNoRoom;
    switch (own) {
    case PlacementCheck::OutsideSpider: text = PageEditText::TurnedPastSpider; break;
    case PlacementCheck::OutsideEnvelope: text = PageEditText::TurnedOutsideEnvelope; break;
    case PlacementCheck::InDeadZone: text = PageEditText::TurnedIntoDeadHeight; break;
    case PlacementCheck::TooClose:
    case PlacementCheck::Allowed: break;
    }
    return CommandGate{false, UiText(text, language)};
}

// Unlike a turn, a side change names a spider and no position, so there is no single place to
// check. Once the page-wide reasons are ruled out, what remains is lack of room on the target.
CommandGate PageEdits::MoveVerdict(const PageDocument& page, const LayoutResult& solved, SpiderSide to) const
{
    if (solved.feasible)
        return CommandGate{true, {}};
    const UiLanguage language = calls_.Language();
    if (std::optional<QString> why = RequestRefusal(page, solved, language))
        return CommandGate{false, std::move(*why)};
    return CommandGate{
        false, UiText(to == SpiderSide::Upper ? PageEditText::NoRoomOnUpper : PageEditText::NoRoomOnLower,
                      language)};
}

// Answers whether a turn would be taken, without changing the page. The cheap rule check comes
// first, and the solver is asked when the copy cannot turn where it stands.
CommandGate PageEdits::TrialRotate(const LayoutPage& page)
{
    const PlacedMold* selected = SelectedCopy(page);
    if (!selected || !HasEditableSelection(page))
        return {};
    const PlacedMold rotated = MakeRotatedPlacement(*selected);
    if (RotatesInPlace(page, rotated))
        return CommandGate{true, {}};
    // The same solve as the click's, so the click answers from the memo.
    return TurnVerdict(page, rotated, SolveRotation(page, rotated));
}

// Tries the side change without touching the page. A pane without a spider, a target equal to the
// present spider, or a missing arm ends it before any solve.
CommandGate PageEdits::TrialMove(const LayoutPage& page, ViewPane target)
{
    const std::optional<SpiderSide> from = SpiderOfPane(page.activeViewPane);
    const std::optional<SpiderSide> to = SpiderOfPane(target);
    const ArmModel* arm = SelectedArm(page);
    std::vector<ManualMove> moves;
    if (!from || !to || from == to || !arm
        || !BuildSideChangeMoves(page.result, *from, page.selectedRectIndex, *to, moves))
        return {};
    return MoveVerdict(page, pipeline_.SolvePageRequest(page, *arm, moves), *to);
}

bool PageEdits::CanRotateSelected(const LayoutPage& page)
{
    return pipeline_.Views().Gate(page, PageCommand::Rotate).allowed;
}

bool PageEdits::CanMoveSelectedToSpider(const LayoutPage& page, ViewPane target)
{
    const std::optional<SpiderSide> to = SpiderOfPane(target);
    return to && pipeline_.Views().Gate(page, MoveCommand(*to)).allowed;
}

// The locals outside the lambdas carry the edit's data to the log step: the first lambda fills
// them, the second reads them after the page has changed.
void PageEdits::MoveRectToOtherSpider(std::int32_t layoutId, ViewPane target)
{
    const std::optional<SpiderSide> toSide = SpiderOfPane(target);
    if (!toSide)
        return;
    const PageCommand command = MoveCommand(*toSide);
    ViewPane source = ViewPane::Upper2d;
    PlacedMold from;
    PlacedMold to;
    runner_.Run(
        command, layoutId,
        [&](LayoutPage& page) {
            // Source pane and copy are saved before the edit, because TakeSolvedEdit replaces the
            // list they come from. The selection, the spider and the arm are used unchecked here,
            // so this must run with the conditions TrialMove tests already met.
            source = page.activeViewPane;
            from = *SelectedCopy(page);
            std::vector<ManualMove> moves;
            BuildSideChangeMoves(page.result, *SpiderOfPane(source), page.selectedRectIndex, *toSide, moves);
            LayoutResult solved =
                pipeline_.SolvePageRequest(page, *SelectedArm(page), moves);  // the gate's own
            // The solve is still a local at this point, so a refusal leaves the page's layout,
            // selection and history as they were.
            if (const CommandGate taken = MoveVerdict(page, solved, *toSide); !taken.allowed) {
                runner_.Refuse(page, taken.reason, CommandSpec(command).refusedNote);
                return false;
            }
            // The index TakeSolvedEdit selects counts in the target's list, so the active pane has
            // to change along with it.
            page.activeViewPane = target;
            to = TakeSolvedEdit(page, std::move(solved), target, from, from);
            return true;
        },
        [&](const LayoutPage& page) { return CrossArmStep(page, source, target, from, to); });
}

// Has two ways to finish: an in-place turn changes one entry of the list, while a solved turn
// replaces the whole layout and may move the neighbours too.
void PageEdits::RotateSelectedRect(std::int32_t layoutId)
{
    ViewPane pane = ViewPane::Upper2d;
    PlacedMold from;
    PlacedMold to;
    runner_.Run(
        PageCommand::Rotate, layoutId,
        [&](LayoutPage& page) {
            pane = page.activeViewPane;
            from = *SelectedCopy(page);
            // Kept as the logged end position for the in-place turn; a solved turn overwrites it
            // with the copy found in the new layout.
            const PlacedMold rotated = MakeRotatedPlacement(from);
            to = rotated;
            if (RotatesInPlace(page, rotated)) {
                (*MutablePanePlacements(page.result,
                                        pane))[static_cast<std::size_t>(page.selectedRectIndex)] = rotated;
                page.blockedReason.clear();
                // The list was changed directly, so the measures are renewed before the history
                // takes the page. The selected index still holds, as no copy was added or removed.
                RemeasurePage(page);
                StopSimulation(page);
                PushEditHistory(page);
                return true;
            }
            LayoutResult solved = SolveRotation(page, rotated);  // the gate's own
            if (const CommandGate taken = TurnVerdict(page, rotated, solved); !taken.allowed) {
                runner_.Refuse(page, taken.reason, CommandSpec(PageCommand::Rotate).refusedNote);
                return false;
            }
            // If the copy cannot be found again in the solved layout, the step logs the turned
            // position that was asked for.
            to = TakeSolvedEdit(page, std::move(solved), pane, from, rotated);
            return true;
        },
        [&](const LayoutPage& page) { return RotateRectStep(page, pane, from, to); });
}

// Checks the pane and index before changing anything, so a bad request returns false and leaves
// even a held copy alone.
bool PageEdits::SelectPlacement(std::int32_t layoutId, ViewPane pane, std::int32_t index)
{
    LayoutPage* page = pages_.FindMutable(layoutId);
    const std::vector<PlacedMold>* copies = page ? PanePlacements(page->result, pane) : nullptr;
    if (!copies || index < 0 || static_cast<std::size_t>(index) >= copies->size())
        return false;
    // Not a change of the page: a copy held is released first, so the new selection holds nothing.
    if (page->dragActive && page->dragSpider)
        runner_.ReleaseCopy(*page, *page->dragSpider);
    // Pane and index are set together, because an index has a meaning only within its own pane's
    // list.
    page->activeViewPane = pane;
    page->selectedRectIndex = index;
    page->blockedReason.clear();
    pipeline_.Views().RefreshLayoutViews(*page);  // the buttons follow the new selection
    return true;
}

// Puts the selected copy exactly at the given place or not at all: a place that breaks the rules
// is refused, not shifted to the nearest allowed one as in a drag. The starting place serves the
// log step alone and plays no part in the check.
bool PageEdits::MoveSelectedCopy(std::int32_t layoutId, const PlacedMold& to,
                                 const std::optional<PlacedMold>& loggedFrom)
{
    return runner_.Run(
        PageCommand::MoveCopy, layoutId,
        [&](LayoutPage& page) {
            const std::optional<SpiderSide> side = SpiderOfPane(page.activeViewPane);
            const ArmModel* arm = SelectedArm(page);
            std::vector<PlacedMold>* copies = MutablePanePlacements(page.result, page.activeViewPane);
            if (!side || !arm || !copies || page.selectedRectIndex < 0
                || static_cast<std::size_t>(page.selectedRectIndex) >= copies->size()
                || !IsPlacementAllowed(page.result, page.molds, *arm, *side, page.selectedRectIndex, to,
                                       PageEvaluationClearance(page)))
                return false;
            (*copies)[static_cast<std::size_t>(page.selectedRectIndex)] = to;
            // Follows the same order as the other edits: measure the changed list, stop the
            // simulation, then push the history.
            RemeasurePage(page);
            StopSimulation(page);
            page.blockedReason.clear();
            PushEditHistory(page);
            seams_.view.ShowPage(page);
            seams_.view.RepaintPage(layoutId);
            return true;
        },
        [&](const LayoutPage& page) { return MoveRectStep(page, page.activeViewPane, loggedFrom, to); });
}
