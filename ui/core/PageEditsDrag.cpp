// Picking a placed copy in a 2D pane and dragging it within its spider. The drag only checks the
// placement rules; the solver is never asked while the pointer moves.

#include "ui/core/PageEdits.h"

#include "ui/core/ColorPopupController.h"
#include "ui/core/ControllerCalls.h"
#include "ui/core/PageStore.h"

#include "model/JsonText.h"
#include "model/LayoutMetrics.h"
#include "model/PlacementRules.h"
#include "ui/core/PageTexts.h"
#include "ui/core/PaneEdit.h"

#include <cmath>

namespace {

// The spider of a 2D pane control; none for any other control.
std::optional<SpiderSide> SpiderOfSender(const ControlRef& sender)
{
    if (sender.kind == ControlKind::UpperPane)
        return SpiderSide::Upper;
    if (sender.kind == ControlKind::LowerPane)
        return SpiderSide::Lower;
    return std::nullopt;
}

ControlRef PaneControl(std::int32_t layoutId, SpiderSide side)
{
    return ControlRef{side == SpiderSide::Upper ? ControlKind::UpperPane : ControlKind::LowerPane, layoutId,
                      0, 0};
}

}  // namespace

void PageEdits::Layout2dMouseDown(const ControlRef& sender, MouseButton button, float x, float y)
{
    if (button != MouseButton::Left)
        return;
    const std::optional<SpiderSide> side = SpiderOfSender(sender);
    if (!side)
        return;
    colors_.HideColorPopup();
    LayoutPage* page = pages_.FindMutable(sender.layoutId);
    if (!page)
        return;
    // The selection is settled before anything is shown, so no refresh reads an index of the other
    // pane's list.
    page->activeViewPane = PaneOfSpider(*side);
    PageStore::StopDrag(*page);
    page->selectedRectIndex = -1;
    page->blockedReason.clear();
    const std::vector<PlacedMold>& copies = SpiderPlacements(page->result, *side);
    if (!copies.empty()) {
        const Pane2dGeometry geometry(seams_.view.ControlRect(sender).size(), page->result.spiderRadius);
        const std::int32_t hit = HitTestPlacements(copies, geometry, x, y);
        if (hit >= 0) {
            const PlacedMold& copy = copies[static_cast<std::size_t>(hit)];
            page->selectedRectIndex = hit;
            page->grabOffsetX = LengthToMillimetresFloat(copy.x) - geometry.MillimetresX(x);
            page->grabOffsetY = LengthToMillimetresFloat(copy.y) - geometry.MillimetresY(y);
            page->dragOrigin = copy;
            page->hasDragOrigin = true;
            page->dragActive = true;
            page->dragSpider = side;
        }
    }
    pipeline_.Views().RefreshLayoutViews(*page);
}

void PageEdits::Layout2dMouseMove(const ControlRef& sender, float x, float y)
{
    LayoutPage* found = pages_.FindMutable(sender.layoutId);
    if (!found || !found->dragActive || !found->dragSpider)
        return;
    LayoutPage& page = *found;
    const SpiderSide side = *page.dragSpider;
    const ArmModel* arm = SelectedArm(page);
    std::vector<PlacedMold>* copies = MutablePanePlacements(page.result, PaneOfSpider(side));
    const std::int32_t index = page.selectedRectIndex;
    if (!arm || !copies || index < 0 || static_cast<std::size_t>(index) >= copies->size())
        return;
    const QSize size = seams_.view.ControlRect(PaneControl(page.layoutId, side)).size();
    const Pane2dGeometry geometry(size, page.result.spiderRadius);
    const Length tx = RoundMillimetres(geometry.MillimetresX(x) + page.grabOffsetX, OutOfRange::Clamp);
    const Length ty = RoundMillimetres(geometry.MillimetresY(y) + page.grabOffsetY, OutOfRange::Clamp);
    const Length e = PageEvaluationClearance(page);
    const PlacedMold accepted = CheckMovedPlacement(page.result, page.molds, *arm, side, index, tx, ty, e);
    QString reason;
    if (accepted.x != tx || accepted.y != ty) {
        PlacedMold wanted = (*copies)[static_cast<std::size_t>(index)];
        wanted.x = tx;
        wanted.y = ty;
        const PlacementCheck check = CheckPlacement(page.result, page.molds, *arm, side, index, wanted, e);
        reason = DragBlockedText(calls_.Language(), check);
    }
    PlacedMold& current = (*copies)[static_cast<std::size_t>(index)];
    if (accepted.x != current.x || accepted.y != current.y) {
        current = accepted;
        page.blockedReason = reason;
        RemeasurePage(page);
        pipeline_.Views().RefreshLayoutViews(page);
    } else if (page.blockedReason != reason) {
        page.blockedReason = reason;
        pipeline_.Views().RefreshLayoutViews(page);
    }
}

void PageEdits::Layout2dMouseUp(const ControlRef& sender, MouseButton button, float x, float y)
{
    (void)button;
    (void)x;
    (void)y;
    const std::optional<SpiderSide> side = SpiderOfSender(sender);
    LayoutPage* found = pages_.FindMutable(sender.layoutId);
    if (!found || !side)
        return;
    if (!found->dragActive || found->dragSpider != side) {
        // Nothing is held on this pane (an undo or another edit while the button was held ended the
        // drag): the release moves and logs nothing, and the history and buttons catch up.
        runner_.ReleaseCopy(*found, *side);
        return;
    }
    // The release is the held copy's own end: the runner ends it as the command's row says and
    // logs its MoveRect; nothing else changes.
    runner_.Run(
        PageCommand::MoveCopy, found->layoutId, [](LayoutPage&) { return false; },
        [](const LayoutPage&) { return StepArgs{}; });
}
