// Unsaved work: the question before a page with changes closes, alone or with the window, the
// question for the masterdata tabs' edits, and the end of a run by a termination signal.

#include "ui/core/MainController.h"

#include "model/SolverContext.h"
#include "ui/core/UnsavedWork.h"

namespace {

// The handoff's page saves back by itself.
bool AsksBeforeClose(const MainFormState& state, const LayoutPage& page)
{
    if (state.SchedulerMode && page.layoutId == state.SchedulerLayoutId)
        return false;
    // A termination signal during start-up: nobody has edited a page, nobody is there to answer.
    if (SearchStopRequested())
        return false;
    return HasUnsavedChanges(page);
}

}  // namespace

bool MainController::ConfirmCloseLayout(std::int32_t layoutId)
{
    const LayoutPage* page = FindPage(layoutId);
    if (!page || !AsksBeforeClose(state_, *page))
        return true;
    const QString name = page->layoutName.isEmpty() ? MakeDefaultLayoutName(layoutId) : page->layoutName;
    switch (seams_.dialogs.AskSaveChanges(UnsavedChangesQuestion(name, Language()))) {
    case SaveChoice::Save: return files_.SaveLayoutCommand(layoutId);
    case SaveChoice::Discard: return true;
    case SaveChoice::Cancel: break;
    }
    return false;
}

bool MainController::FormCloseQuery()
{
    if (state_.EndedBySignal)
        return true;  // the run is ending: nothing is asked or saved any more
    std::vector<std::int32_t> ids;
    for (const LayoutPage& page : pages_)
        ids.push_back(page.layoutId);
    for (const std::int32_t layoutId : ids) {
        const LayoutPage* page = FindPage(layoutId);
        if (!page || !AsksBeforeClose(state_, *page))
            continue;
        {
            // The page asked about is shown; showing it is no choice of the user's, so it neither
            // syncs a stale page nor logs anything.
            ScopedFlag programTabs(state_.ProgramTabChange);
            ScopedFlag noSyncQuestion(state_.RevisionPromptOpen);
            seams_.view.ActivateTab(TabRef{TabKind::Layout, layoutId});
        }
        if (!ConfirmCloseLayout(layoutId))
            return false;
    }
    if (SearchStopRequested() || masterdata_.PendingChangeLines().isEmpty())
        return true;
    {
        ScopedFlag programTabs(state_.ProgramTabChange);
        ScopedFlag noSyncQuestion(state_.RevisionPromptOpen);
        seams_.view.ActivateTab(masterdata_.EditorTab());
    }
    return masterdata_.ConfirmDiscardEdits();
}

int MainController::EndOnTerminationSignal()
{
    if (state_.EndedBySignal)
        return 0;
    state_.EndedBySignal = true;
    QStringList discarded;
    for (const LayoutPage& page : pages_)
        if (HasUnsavedChanges(page))
            discarded.append(
                QStringLiteral("layout \"%1\"")
                    .arg(page.layoutName.isEmpty() ? MakeDefaultLayoutName(page.layoutId) : page.layoutName));
    const QStringList masterdata = masterdata_.PendingChangeLines(UiLanguage::English);
    if (!masterdata.isEmpty())
        discarded.append(QStringLiteral("masterdata (%1)").arg(masterdata.join(QStringLiteral("; "))));
    seams_.session.LogDebug(discarded.isEmpty()
                                ? QStringLiteral("Termination signal: the run ends; nothing was unsaved.")
                                : QStringLiteral("Termination signal: the run ends; unsaved work discarded: ")
                                      + discarded.join(QStringLiteral(", ")));
    EndSessionForExit();
    // An interactive run ends as a closed window does.
    return 0;
}
