// Layout pages: creation, lookup by layoutId, the snapshot of global data, sync and the revision
// prompt.

#include "ui/core/MainController.h"

#include "ui/core/MasterdataChanges.h"
#include "ui/core/PageTexts.h"
#include "ui/core/UnsavedWork.h"

#include <algorithm>

// Creates layout pages and keeps them in step with the global masterdata and settings. A page
// works on its own copies of molds, arms and rules and remembers the revisions they came from.
// Once the global revisions move on, its caption gets a star and CheckLayoutRevisions asks whether
// to sync: yes copies the data and solves again, no keeps the copies but marks them current. Pages
// are looked up again by layoutId after outside calls, since a held pointer may no longer be
// valid.
std::int32_t MainController::NewLayoutPage(NewPageFill fill)
{
    LayoutPage& added = pages_.AddPage();
    const std::int32_t layoutId = added.layoutId;
    {
        LayoutPage& page = added;
        page.layoutName = MakeDefaultLayoutName(layoutId);
        SnapshotMasterdataIntoLayout(page);
        // Quantities run parallel to the molds by index, so this has to follow the snapshot that
        // fills them.
        page.quantities.assign(page.molds.size(), 0);
        ScopedFlag quiet(state_.SuppressHandlers);
        // Marks the tab change as made by the program rather than by the user.
        ScopedFlag programTabs(state_.ProgramTabChange);
        seams_.view.AddPageTab(page);
    }
    UpdateLayoutTabCaption(layoutId);
    if (LayoutPage* page = MutablePage(layoutId))
        ResetLayoutRequests(*page);
    // With another fill value the page stays unsolved.
    if (fill == NewPageFill::Solve)
        pipeline_.RefreshLayout(layoutId, SolveStep::Solve, HistoryStep::Reset);
    // Done after the optional solve, so changes the solve makes to the page are covered too.
    if (LayoutPage* page = MutablePage(layoutId))
        MarkPageSaved(*page);  // a new page holds nothing to lose yet
    {
        ScopedFlag programTabs(state_.ProgramTabChange);
        seams_.view.ActivateTab(TabRef{TabKind::Layout, layoutId});
    }
    pipeline_.Views().UpdateToolBarState();
    return layoutId;
}

const LayoutPage* MainController::FindPage(std::int32_t layoutId) const
{
    return pages_.Find(layoutId);
}

std::int32_t MainController::ActiveLayoutId() const
{
    const TabRef tab = seams_.view.ActiveTab();
    // A tab of another kind and a layout tab whose page is gone both give -1.
    if (tab.kind != TabKind::Layout || !FindPage(tab.layoutId))
        return -1;
    return tab.layoutId;
}

const LayoutPage* MainController::FindActiveLayoutPage() const
{
    const std::int32_t layoutId = ActiveLayoutId();
    return layoutId < 0 ? nullptr : FindPage(layoutId);
}

QString MainController::MakeDefaultLayoutName(std::int32_t layoutId) const
{
    return UiText(PageText::DefaultLayoutName, Language()).arg(layoutId);
}

SolveOptions MainController::BuildPageSolveOptions() const
{
    SolveOptions options;
    options.qCn = profile_.language;
    // The result is returned by value, so a page's rules stay as they are until the next sync.
    CopySettingsToSolveOptions(settings_.Settings(), options);
    return options;
}

void MainController::SnapshotMasterdataIntoLayout(PageDocument& page)
{
    page.molds = masterdataStore_.Data().molds;
    // What-if edits and file values belong to the replaced molds, so they are dropped with them.
    page.whatIfEdits.clear();
    page.fileValues.clear();
    page.arms = masterdataStore_.Data().arms;
    page.rules = BuildPageSolveOptions();
    // Without this the fresh copy could still count as stale and trigger the sync question.
    PageStore::MarkCurrent(page, Revisions());
    page.needsSync = false;
}

void MainController::SyncLayoutFromGlobal(std::int32_t layoutId, SyncScope scope)
{
    LayoutPage* page = MutablePage(layoutId);
    if (!page)
        return;
    // Each half copies its own data and records only its own revision, so a change in the other
    // half is still noticed.
    if (scope.masterdata) {
        page->molds = masterdataStore_.Data().molds;
        page->whatIfEdits.clear();
        page->fileValues.clear();
        page->arms = masterdataStore_.Data().arms;
        page->masterdataRevisionSeen = masterdataStore_.Revision();
        // Requests are kept by position, not by mold: {2, 1} becomes {2, 1, 0} with three molds
        // and {2} with one.
        page->quantities.resize(page->molds.size(), 0);
        page->loadedCounts.resize(page->molds.size(), 0);
        const auto armCount = static_cast<std::int32_t>(page->arms.size());
        // With 2 arms left, a selection of 2 falls back to 0; with no arms it becomes -1.
        if (page->selectedArm >= armCount)
            page->selectedArm = armCount > 0 ? 0 : -1;
        if (page->firstRequestedMold >= static_cast<std::int32_t>(page->molds.size()))
            page->firstRequestedMold = -1;
        // The row lists must match the new molds and arms before the solve below refreshes the
        // page.
        pipeline_.Views().RebuildPageLists(*page);
    }
    if (scope.settings) {
        page->rules = BuildPageSolveOptions();
        page->settingsRevisionSeen = settings_.Revision();
    }
    // Follows the revision updates above, so the star goes away once nothing is stale.
    UpdateLayoutTabCaption(layoutId);
    pipeline_.RefreshLayout(layoutId, SolveStep::Solve, HistoryStep::Reset);
}

void MainController::UpdateLayoutTabCaption(std::int32_t layoutId)
{
    const LayoutPage* page = FindPage(layoutId);
    if (!page)
        return;
    QString caption = page->layoutName.isEmpty() ? MakeDefaultLayoutName(page->layoutId) : page->layoutName;
    // The star is added to the caption only; layoutName itself stays unchanged.
    if (PageStore::IsStale(*page, Revisions()))
        caption += QStringLiteral(" *");
    seams_.view.SetPageCaption(layoutId, caption);
}

void MainController::UpdateAllLayoutTabCaptions()
{
    for (std::size_t i = 0; i < pages_.size(); ++i)
        UpdateLayoutTabCaption(pages_[i].layoutId);
    // The toolbar is refreshed once after the loop rather than per page.
    pipeline_.Views().UpdateToolBarState();
}

QString MainController::SyncQuestion(const PageDocument& page, SyncScope changed) const
{
    // A change of settings alone has no list of values to show.
    if (!changed.masterdata)
        return UiText(PageText::SettingsChanged, Language());
    const QStringList lines = MasterdataChangeLines(
        {page.molds, page.arms}, {masterdataStore_.Data().molds, masterdataStore_.Data().arms}, DisplayUnit(),
        Language());
    // A revision can move although the values end up equal, for instance after an edit that was
    // undone by hand; the text then says so.
    const QString list = lines.isEmpty() ? UiText(PageText::NoValueDiffers, Language())
                                         : FirstListedLines(lines, Language()).join(QStringLiteral("\r\n"));
    return UiText(changed.settings ? PageText::BothChanged : PageText::MasterdataChanged, Language())
        .arg(list);
}

void MainController::CheckLayoutRevisions()
{
    // The dialog runs an event loop, so this check can be reached again while the question is
    // open; the flag prevents a second prompt.
    if (state_.SuppressHandlers || state_.RevisionPromptOpen)
        return;
    const LayoutPage* page = FindActiveLayoutPage();
    if (!page)
        return;
    // Copied out now, because the page pointer must not be used after the dialog.
    const std::int32_t layoutId = page->layoutId;
    SyncScope changed;
    changed.masterdata = PageStore::MasterdataStale(*page, Revisions());
    changed.settings = PageStore::SettingsStale(*page, Revisions());
    if (!changed.masterdata && !changed.settings)
        return;

    ScopedFlag promptOpen(state_.RevisionPromptOpen);
    // The page is looked up again below: the dialog's own event loop may change the pages.
    const bool accepted = seams_.dialogs.AskYesNo(SyncQuestion(*page, changed)) == DialogAnswer::Yes;
    if (accepted) {
        SyncLayoutFromGlobal(layoutId, changed);
        return;
    }
    if (LayoutPage* declined = MutablePage(layoutId)) {
        // Records the current revisions as seen, so the same change is not asked about again.
        PageStore::MarkCurrent(*declined, Revisions());
        // The page keeps its copy: its note now tells that it differs from the masterdata.
        pipeline_.Views().UpdateSpecOverrideNote(*declined);
        seams_.view.ShowPage(*declined);
    }
    // If the page was closed during the dialog, the lookup inside finds nothing and returns.
    UpdateLayoutTabCaption(layoutId);
    pipeline_.Views().UpdateToolBarState();
}

void MainController::ResetLayoutRequests(PageDocument& page)
{
    ScopedFlag quiet(state_.SuppressHandlers);
    std::fill(page.quantities.begin(), page.quantities.end(), 0);
    page.firstRequestedMold = -1;
    // Without arms the selection is left as it was, since 0 would point at nothing.
    if (!page.arms.empty())
        page.selectedArm = 0;
    page.activeViewPane = ViewPane::Upper2d;
}
