// Moving the selected copy to the other spider and turning it by 90 degrees. A turn that fits
// where the copy stands is applied at once; everything else asks the solver for a layout that
// honours the edit and is taken only when every requested copy is placed again.

#include "ui/core/PageEdits.h"

#include "ui/core/MainController.h"

#include "model/ArmGeometry.h"
#include "model/PlacementRules.h"
#include "ui/core/JsonText.h"
#include "ui/core/PageTexts.h"
#include "ui/core/PaneEdit.h"

namespace {

// The selected copy of the active 2D pane, or null.
const PlacedMold* SelectedCopy(const LayoutPage& page)
{
    const std::vector<PlacedMold>* copies = PanePlacements(page.result, page.activeViewPane);
    if (!copies || page.selectedRectIndex < 0
        || static_cast<std::size_t>(page.selectedRectIndex) >= copies->size())
        return nullptr;
    return &(*copies)[static_cast<std::size_t>(page.selectedRectIndex)];
}

QString FirstNote(const LayoutResult& result)
{
    return result.notes.isEmpty() ? QString() : result.notes.front();
}

}  // namespace

void PageEdits::RefuseSolvedEdit(LayoutPage& page, const LayoutResult& solved, PageEditText fallback,
                                 const QString& notePrefix)
{
    page.blockedReason = solved.reason.isEmpty() ? UiText(fallback, owner_.Language()) : solved.reason;
    seams_.session.LogReplayNote(notePrefix + page.blockedReason);
    owner_.Pipeline().RefreshLayoutViews(page);
}

PlacedMold PageEdits::TakeSolvedEdit(LayoutPage& page, LayoutResult solved, ViewPane pane,
                                     const PlacedMold& from, const PlacedMold& fallback)
{
    page.result = std::move(solved);
    page.statusText = FirstNote(page.result);
    RemeasurePage(page);
    StopSimulation(page, false);
    const std::vector<PlacedMold>& copies = *PanePlacements(page.result, pane);
    page.selectedRectIndex = FindNearestPlacement(copies, from.moldIndex, from);
    const PlacedMold to =
        page.selectedRectIndex >= 0 ? copies[static_cast<std::size_t>(page.selectedRectIndex)] : fallback;
    page.blockedReason.clear();
    PushEditHistory(page);
    return to;
}

bool PageEdits::HasEditableSelection(const LayoutPage& page) const
{
    return SelectedArm(page) && SelectedCopy(page);
}

bool PageEdits::RotatesInPlace(const LayoutPage& page, const PlacedMold& rotated) const
{
    const std::optional<SpiderSide> side = SpiderOfPane(page.activeViewPane);
    const ArmModel* arm = SelectedArm(page);
    return side && arm
           && IsPlacementAllowed(page.result, page.molds, *arm, *side, page.selectedRectIndex, rotated,
                                 PageEvaluationClearance(page));
}

LayoutResult PageEdits::SolveRotation(const LayoutPage& page, const PlacedMold& rotated)
{
    const std::optional<SpiderSide> side = SpiderOfPane(page.activeViewPane);
    const ArmModel* arm = SelectedArm(page);
    std::vector<ManualMove> moves;
    if (!side || !arm
        || !BuildTargetPositionMoves(page.result, *side, page.selectedRectIndex, rotated, moves))
        return LayoutResult{};
    return owner_.Pipeline().SolvePageRequest(page, *arm, moves);
}

bool PageEdits::CanRotateSelected(const LayoutPage& page)
{
    if (!HasEditableSelection(page) || !SpiderOfPane(page.activeViewPane))
        return false;
    const PlacedMold rotated = MakeRotatedPlacement(*SelectedCopy(page));
    // The same solve as the click's, so the click answers from the memo.
    return RotatesInPlace(page, rotated) || SolveRotation(page, rotated).feasible;
}

bool PageEdits::CanMoveSelectedToSpider(const LayoutPage& page, ViewPane target)
{
    const std::optional<SpiderSide> from = SpiderOfPane(page.activeViewPane);
    const std::optional<SpiderSide> to = SpiderOfPane(target);
    const ArmModel* arm = SelectedArm(page);
    if (!from || !to || from == to || !arm || !SelectedCopy(page))
        return false;
    if (to == SpiderSide::Lower && IsOffsetArm(*arm))
        return false;
    std::vector<ManualMove> moves;
    if (!BuildSideChangeMoves(page.result, *from, page.selectedRectIndex, *to, moves))
        return false;
    return owner_.Pipeline().SolvePageRequest(page, *arm, moves).feasible;
}

void PageEdits::MoveRectToOtherSpider(std::int32_t layoutId, ViewPane target)
{
    LayoutPage* found = owner_.MutablePage(layoutId);
    if (!found)
        return;
    LayoutPage& page = *found;
    const ViewPane b = page.activeViewPane;
    const std::optional<SpiderSide> fromSide = SpiderOfPane(b);
    const std::optional<SpiderSide> toSide = SpiderOfPane(target);
    const ArmModel* arm = SelectedArm(page);
    const PlacedMold* selected = SelectedCopy(page);
    if (!fromSide || !toSide || fromSide == toSide || !arm || !selected)
        return;
    const PlacedMold from = *selected;
    if (toSide == SpiderSide::Lower && IsOffsetArm(*arm)) {
        page.blockedReason = UiText(PageEditText::OffsetArmHasNoLower, owner_.Language());
        seams_.session.LogReplayNote(QStringLiteral("Move to other arm blocked: ") + page.blockedReason);
        owner_.Pipeline().RefreshLayoutViews(page);
        return;
    }
    std::vector<ManualMove> moves;
    BuildSideChangeMoves(page.result, *fromSide, page.selectedRectIndex, *toSide, moves);
    LayoutResult solved = owner_.Pipeline().SolvePageRequest(page, *arm, moves);
    if (!solved.feasible) {
        RefuseSolvedEdit(page, solved, PageEditText::TargetCannotRepack,
                         QStringLiteral("Move to other arm blocked: "));
        return;
    }
    page.activeViewPane = target;
    const PlacedMold to = TakeSolvedEdit(page, std::move(solved), target, from, from);
    steps_.Log(toSide == SpiderSide::Upper ? StepOp::MoveRectToUpper : StepOp::MoveRectToLower, &page,
               CrossArmStep(page, b, target, from, to));
}

void PageEdits::RotateSelectedRect(std::int32_t layoutId)
{
    LayoutPage* found = owner_.MutablePage(layoutId);
    if (!found)
        return;
    LayoutPage& page = *found;
    const ViewPane p = page.activeViewPane;
    const std::optional<SpiderSide> side = SpiderOfPane(p);
    const ArmModel* arm = SelectedArm(page);
    const PlacedMold* selected = SelectedCopy(page);
    if (!side || !arm || !selected)
        return;
    const PlacedMold from = *selected;
    const PlacedMold rotated = MakeRotatedPlacement(from);
    const std::int32_t index = page.selectedRectIndex;
    PlacedMold to = rotated;
    if (RotatesInPlace(page, rotated)) {
        (*MutablePanePlacements(page.result, p))[static_cast<std::size_t>(index)] = rotated;
        page.blockedReason.clear();
        RemeasurePage(page);
        StopSimulation(page, false);
        PushEditHistory(page);
    } else {
        LayoutResult solved = SolveRotation(page, rotated);
        if (!solved.feasible) {
            RefuseSolvedEdit(page, solved, PageEditText::CannotRepackAfterRotation,
                             QStringLiteral("Rotate blocked: "));
            return;
        }
        to = TakeSolvedEdit(page, std::move(solved), p, from, rotated);
    }
    steps_.Log(StepOp::RotateRect, &page, RotateRectStep(page, p, from, to));
}

bool PageEdits::SelectPlacement(std::int32_t layoutId, ViewPane pane, std::int32_t index)
{
    LayoutPage* page = owner_.MutablePage(layoutId);
    const std::vector<PlacedMold>* copies = page ? PanePlacements(page->result, pane) : nullptr;
    if (!copies || index < 0 || static_cast<std::size_t>(index) >= copies->size())
        return false;
    page->activeViewPane = pane;
    page->selectedRectIndex = index;
    page->blockedReason.clear();
    seams_.view.ShowPage(*page);
    seams_.view.RepaintPage(layoutId);
    return true;
}

bool PageEdits::MoveSelectedCopy(std::int32_t layoutId, const PlacedMold& to,
                                 const std::optional<PlacedMold>& loggedFrom)
{
    LayoutPage* found = owner_.MutablePage(layoutId);
    if (!found)
        return false;
    LayoutPage& page = *found;
    const std::optional<SpiderSide> side = SpiderOfPane(page.activeViewPane);
    const ArmModel* arm = SelectedArm(page);
    std::vector<PlacedMold>* copies = MutablePanePlacements(page.result, page.activeViewPane);
    if (!side || !arm || !copies || page.selectedRectIndex < 0
        || static_cast<std::size_t>(page.selectedRectIndex) >= copies->size()
        || !IsPlacementAllowed(page.result, page.molds, *arm, *side, page.selectedRectIndex, to,
                               PageEvaluationClearance(page)))
        return false;
    (*copies)[static_cast<std::size_t>(page.selectedRectIndex)] = to;
    RemeasurePage(page);
    StopSimulation(page, false);
    page.blockedReason.clear();
    PushEditHistory(page);
    seams_.view.ShowPage(page);
    seams_.view.RepaintPage(layoutId);
    steps_.Log(StepOp::MoveRect, &page, MoveRectStep(page, page.activeViewPane, loggedFrom, to));
    return true;
}
