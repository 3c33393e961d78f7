#include "ui/core/PageEditRunner.h"

#include "ui/core/PagePipeline.h"
#include "ui/core/PageStore.h"

#include "model/LayoutMetrics.h"
#include "ui/core/PaneEdit.h"

PageEditRunner::PageEditRunner(PageStore& pages, PagePipeline& pipeline, StepLog& steps, ISessionLog& session)
    : pages_(pages), pipeline_(pipeline), steps_(steps), session_(session)
{}

bool PageEditRunner::Run(PageCommand command, std::int32_t layoutId, const Apply& apply, const Step& step)
{
    const PageCommandSpec& spec = CommandSpec(command);
    LayoutPage* page = pages_.FindMutable(layoutId);
    if (!page)
        return false;
    // A refused command changes nothing: a copy held stays held and its drag logs nothing yet.
    if (spec.gate != GateRule::Always) {
        const CommandGate gate = pipeline_.Views().Gate(*page, command, GateFor::Running);
        if (!gate.allowed) {
            if (*spec.refusedNote)
                Refuse(*page, gate.reason, spec.refusedNote);
            return false;
        }
    }
    EndHeldCopy(*page, spec.held);
    if (!apply(*page))
        return false;
    page = pages_.FindMutable(layoutId);  // a refresh's handlers may have closed it
    if (page && spec.op)
        steps_.Log(*spec.op, page, step(*page));
    return true;
}

void PageEditRunner::EndHeldCopy(LayoutPage& page, HeldCopy rule)
{
    switch (rule) {
    case HeldCopy::Release:
        if (page.dragActive && page.dragSpider)
            ReleaseCopy(page, *page.dragSpider);
        break;
    case HeldCopy::Drop: PageStore::StopDrag(page); break;
    case HeldCopy::Keep: break;
    }
}

void PageEditRunner::ReleaseCopy(LayoutPage& page, SpiderSide side)
{
    // Only a drag still in progress on this pane moves anything (an undo or another edit while the
    // button was held ended it).
    const bool dragged = page.dragActive && page.hasDragOrigin && page.dragSpider == side;
    const PlacedMold origin = page.dragOrigin;
    PageStore::StopDrag(page);
    const std::vector<PlacedMold>& copies = SpiderPlacements(page.result, side);
    const std::int32_t index = page.selectedRectIndex;
    if (dragged && index >= 0 && static_cast<std::size_t>(index) < copies.size()
        && IsPlacementChanged(copies[static_cast<std::size_t>(index)], origin)) {
        steps_.Log(StepOp::MoveRect, &page,
                   MoveRectStep(page, PaneOfSpider(side), origin, copies[static_cast<std::size_t>(index)]));
    } else if (dragged && !page.blockedReason.isEmpty()) {
        session_.LogReplayNote(QStringLiteral("Drag blocked: ") + page.blockedReason);
    }
    PushEditHistory(page);
}

void PageEditRunner::PushEditHistory(LayoutPage& page)
{
    // The row marks ask what one more shows of the layout shown, so a new one asks again.
    if (AppendEditHistory(page))
        pipeline_.RefreshShownLayout(page);
    pipeline_.Views().RefreshLayoutViews(page);
}

void PageEditRunner::Refuse(LayoutPage& page, const QString& reason, const char* notePrefix)
{
    page.blockedReason = reason;
    if (!reason.isEmpty() && *notePrefix)
        session_.LogReplayNote(QLatin1String(notePrefix) + reason);
    pipeline_.Views().RefreshLayoutViews(page);
}
