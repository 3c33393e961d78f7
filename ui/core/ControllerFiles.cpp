// Layout files: the New, Close, Save and Open commands, the page <-> workbook mapping and
// Save Master.

#include "ui/core/MainController.h"

#include "model/ArmGeometry.h"
#include "model/ViewLimits.h"
#include "ui/core/JsonText.h"
#include "ui/core/LayoutFiles.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include <algorithm>

namespace {

// The molds the write-back is given: only those whose values differ from the masterdata's, so that
// no other row of the sheet is rewritten (all of them when the lists do not line up).
std::vector<MoldRecord> ChangedMolds(const std::vector<MoldRecord>& page,
                                     const std::vector<MoldRecord>& master)
{
    if (page.size() != master.size())
        return page;
    std::vector<MoldRecord> changed;
    // Molds are paired by position, not by name or seq. With three molds and a difference only in
    // the second, the result holds that one mold.
    for (std::size_t i = 0; i < page.size(); ++i)
        if (MoldSpecsDiffer(page[i], master[i]))
            changed.push_back(page[i]);
    return changed;
}

QString PageStepArgs(const LayoutPage& page)
{
    // Gives the two members without the enclosing braces, so that a caller can add more, such as
    // the file, before closing the object. The name is filled in last, so a percent sign in it is
    // not taken for a place to fill.
    return QStringLiteral("\"layoutId\":%1,\"layoutName\":%2")
        .arg(page.layoutId)
        .arg(QuoteJsonString(page.layoutName));
}

ControlRef PageRoot(std::int32_t layoutId)
{
    return ControlRef{ControlKind::PageRoot, layoutId, 0, 0};
}

bool IsWritableFolder(const QString& folder)
{
    const QFileInfo info(folder);
    // False for an empty path, a missing folder and a path that names a file.
    return !folder.isEmpty() && info.isDir() && info.isWritable();
}

// Where a new layout is proposed: beside the masterdata workbook, else the program's folder,
// else (that folder not writable) the home folder.
QString DefaultLayoutFolder(const MasterData& masterdata)
{
    // The workbook's folder is taken without the writable test that the program's folder has to
    // pass.
    if (!masterdata.workbookPath.isEmpty())
        return QFileInfo(masterdata.workbookPath).absolutePath();
    const QString programFolder = QCoreApplication::applicationDirPath();
    if (IsWritableFolder(programFolder))
        return programFolder;
    return QDir::homePath();
}

}  // namespace

void MainController::NewButtonClick()
{
    const std::int32_t layoutId = NewLayoutPage();
    const LayoutPage* page = FindPage(layoutId);
    // Suppressed logging drops only the entry; the page has been made by then.
    if (!page || state_.SuppressEventLog)
        return;
    seams_.session.LogUiOp(StepOp::NewLayout, QLatin1Char('{') + PageStepArgs(*page) + QLatin1Char('}'),
                           QStringLiteral("Create new layout page"), PageRoot(layoutId), page);
}

// Closes the active page in a fixed order: save-back, log entry, choice of the next tab, removal
// of the tab, removal of the page. The id carries through all of it, since pointers into the page
// list may not survive the steps.
void MainController::CloseButtonClick()
{
    const LayoutPage* active = FindActiveLayoutPage();
    if (!active)
        return;
    const std::int32_t layoutId = active->layoutId;
    // Runs while the page is still in the list, and only when the page is the scheduler's and was
    // saved.
    if (state_.SchedulerSaved && state_.SchedulerLayoutId == layoutId && hooks_.saveSchedulerLayoutOnExit)
        hooks_.saveSchedulerLayoutOnExit(*this);

    const LayoutPage* page = FindPage(layoutId);  // the save-back may not have kept the pointer
    if (!page)
        return;
    // Logged before the page is erased, because the entry is given the page itself.
    if (!state_.SuppressEventLog)
        seams_.session.LogUiOp(StepOp::CloseLayout, QLatin1Char('{') + PageStepArgs(*page) + QLatin1Char('}'),
                               QStringLiteral("Close layout page"), PageRoot(layoutId), page);

    const auto at = std::find_if(state_.Pages.begin(), state_.Pages.end(),
                                 [layoutId](const LayoutPage& p) { return p.layoutId == layoutId; });
    const auto index = static_cast<std::size_t>(at - state_.Pages.begin());
    // Settings is shown when the last page closes.
    TabRef next{TabKind::Settings, 0};
    if (state_.Pages.size() > 1) {
        // Prefers the page to the right, else the one to the left: of three pages, closing index 1
        // picks index 2, and closing index 2 picks index 1. The id is read before the erase shifts
        // the positions.
        const std::size_t neighbour = index + 1 < state_.Pages.size() ? index + 1 : index - 1;
        next = TabRef{TabKind::Layout, state_.Pages[neighbour].layoutId};
    }
    // Leaves no popup target behind that names the closed page.
    if (state_.ColorTargetLayoutId == layoutId)
        HideColorPopup();
    // Stays set to the end of the method, so it covers the tab changes caused by both the removal
    // and the activation.
    ScopedFlag programTabs(state_.ProgramTabChange);
    seams_.view.RemovePageTab(layoutId);
    state_.Pages.erase(at);
    seams_.view.ActivateTab(next);
    pipeline_.UpdateToolBarState();
}

// Asks for a name, then for a file, and only then writes. Cancelling either dialog ends the
// command without a message.
void MainController::SaveButtonClick()
{
    const UiLanguage lang = Language();
    LayoutPage* page = FindActiveLayoutPage();
    if (!page) {
        seams_.dialogs.ShowMessage(PickUiText(lang, file_texts::kSelectLayoutPage));
        return;
    }
    const std::int32_t layoutId = page->layoutId;
    const QString proposedName =
        page->layoutName.isEmpty() ? MakeDefaultLayoutName(layoutId) : page->layoutName;
    const std::optional<QString> entered =
        seams_.dialogs.AskText(PickUiText(lang, file_texts::kSaveLayoutTitle),
                               PickUiText(lang, file_texts::kLayoutNamePrompt), proposedName);
    // Cancel gives no value, which is different from an empty answer: that one gets a message
    // below.
    if (!entered)
        return;
    const QString name = entered->trimmed();
    if (name.isEmpty()) {
        seams_.dialogs.ShowMessage(PickUiText(lang, file_texts::kEmptyLayoutName));
        return;
    }

    page = FindPage(layoutId);  // a modal dialog ran: look the page up again
    if (!page)
        return;
    // SaveLayoutFile restores the name it finds on entry, and by then that is already the new one.
    // Going back to the earlier name is therefore possible only from this copy.
    const QString nameBefore = page->layoutName;
    page->layoutName = name;  // kept when the file dialog is cancelled
    UpdateLayoutTabCaption(layoutId);

    FileDialogRequest request;
    request.title = PickUiText(lang, file_texts::kSaveLayoutTitle);
    request.filter = PickUiText(lang, file_texts::kWorkbookFilter);
    request.defaultSuffix = QStringLiteral("xlsx");
    // A page that was never saved gets a proposed folder and a file name made from its layout
    // name; a saved one is offered its own file again.
    if (page->filePath.isEmpty()) {
        request.folder = DefaultLayoutFolder(state_.Masterdata);
        request.fileName =
            QDir(request.folder).filePath(MakeLayoutFileBaseName(name, lang) + QStringLiteral(".xlsx"));
    } else {
        request.folder = QFileInfo(page->filePath).absolutePath();
        request.fileName = page->filePath;
    }
    const QString path = seams_.dialogs.SaveFileName(request);
    if (path.isEmpty())
        return;

    QString error;
    if (!SaveLayoutFile(layoutId, path, name, error, BundleRegistration::Register)) {
        // A failed save changes nothing: the page gets back the name it had before the command.
        if (LayoutPage* failed = FindPage(layoutId)) {
            // The page is looked up by id once more, and the caption is renewed so that the tab
            // shows the restored name.
            failed->layoutName = nameBefore;
            UpdateLayoutTabCaption(layoutId);
        }
        seams_.dialogs.ShowMessage(error);
    }
}

void MainController::OpenButtonClick()
{
    const UiLanguage lang = Language();
    FileDialogRequest request;
    request.title = PickUiText(lang, file_texts::kOpenLayoutTitle);
    request.filter = PickUiText(lang, file_texts::kWorkbookFilter);
    request.defaultSuffix = QStringLiteral("xlsx");
    // Without a masterdata workbook the request's folder stays unset.
    if (!state_.Masterdata.workbookPath.isEmpty())
        request.folder = QFileInfo(state_.Masterdata.workbookPath).absolutePath();
    const QString path = seams_.dialogs.OpenFileName(request);
    if (path.isEmpty())
        return;
    std::int32_t layoutId = -1;
    QString message;
    // The message has two uses: the reason when opening failed, and a note when it worked, such as
    // a missing arm. Success with an empty message shows nothing.
    if (!OpenLayoutFile(path, layoutId, message, BundleRegistration::Register) || !message.isEmpty())
        seams_.dialogs.ShowMessage(message);
}

// Writes the page to a workbook and records the path on success. On the failures after the rename
// below, the page gets its former name back before the return.
bool MainController::SaveLayoutFile(std::int32_t layoutId, const QString& path, const QString& name,
                                    QString& error, BundleRegistration registration)
{
    error.clear();
    LayoutPage* page = FindPage(layoutId);
    if (!page) {
        error = PickUiText(Language(), file_texts::kSelectLayoutPage);
        return false;
    }
    const QString nameBefore = page->layoutName;
    // Set before the snapshot is taken, so that the snapshot is made from a page that carries the
    // name being saved.
    page->layoutName = name.isEmpty() ? MakeDefaultLayoutName(layoutId) : name;

    const SavedLayout saved = MakeSavedLayoutFromPage(*page);
    // Works on a copy of the masterdata in which the page's own molds and arms replace the shared
    // ones; the shared data is not changed by a layout save.
    MasterData data = state_.Masterdata;
    data.molds = page->molds;
    data.arms = page->arms;
    if (!workbooks_) {
        page->layoutName = nameBefore;
        error = PickUiText(Language(), file_texts::kNoWorkbookLayer);
        return false;
    }
    if (!workbooks_->SaveLayout(path, data, saved, LengthUnitFromFlag(settings_.qUseInches), error)) {
        page->layoutName = nameBefore;  // the page stays as it was
        return false;
    }

    // Recorded only after the write succeeded, so the next Save proposes a file that was really
    // written.
    page->filePath = path;
    UpdateLayoutTabCaption(layoutId);
    seams_.view.SetStatusText(PickUiText(Language(), file_texts::kSavedPrefix) + QFileInfo(path).fileName());
    // Any other registration value skips both the bundle and the log entry.
    if (registration == BundleRegistration::Register) {
        // The log entry names the file by what the registration returns, not by the path the user
        // chose.
        const QString file = seams_.session.RegisterBundleOutput(path, QStringLiteral("layout_save"));
        if (!state_.SuppressEventLog) {
            const LayoutPage* logged = FindPage(layoutId);
            seams_.session.LogUiOp(StepOp::SaveLayout,
                                   QLatin1Char('{') + PageStepArgs(*logged) + QStringLiteral(",\"file\":")
                                       + QuoteJsonString(file) + QLatin1Char('}'),
                                   QStringLiteral("Save layout workbook"), PageRoot(layoutId), logged);
        }
    }
    return true;
}

bool MainController::OpenLayoutFile(const QString& path, std::int32_t& layoutId, QString& message,
                                    BundleRegistration registration)
{
    // Stays -1 on each failing return, so the caller cannot mistake an earlier id for the opened
    // page.
    layoutId = -1;
    message.clear();
    SavedLayout saved = InitSavedLayout();
    QString error;
    if (!workbooks_) {
        message = PickUiText(Language(), file_texts::kNoWorkbookLayer);
        return false;
    }
    // The file is read before a page is made, so one that cannot be read leaves no blank page
    // behind.
    if (!workbooks_->OpenLayout(path, state_.Masterdata, saved, error)) {
        message = error;
        return false;
    }

    const std::int32_t id = NewLayoutPage();
    {
        // Keeps the loading steps out of the log. The block ends before the check further down,
        // which reads the same flag to decide whether the one Open entry is written.
        ScopedFlag quiet(state_.SuppressEventLog);
        ApplyLoadedLayout(id, saved, message);
    }
    {
        // Marks the tab change as the program's own for just this call.
        ScopedFlag programTabs(state_.ProgramTabChange);
        seams_.view.ActivateTab(TabRef{TabKind::Layout, id});
    }
    layoutId = id;

    if (registration == BundleRegistration::Register) {
        const QString file = seams_.session.RegisterBundleInput(path, QStringLiteral("layout_open"));
        const LayoutPage* page = FindPage(id);
        // Logged after loading, so the name and arm index in the entry are those the page ended up
        // with.
        if (page && !state_.SuppressEventLog)
            seams_.session.LogUiOp(StepOp::OpenLayout,
                                   QLatin1Char('{') + PageStepArgs(*page) + QStringLiteral(",\"file\":")
                                       + QuoteJsonString(file)
                                       + QStringLiteral(",\"armIndex\":%1}").arg(page->selectedArm),
                                   QStringLiteral("Open saved layout"), PageRoot(id), page);
    }
    return true;
}

// Overwrites a page with what a file held, filling gaps from the masterdata and settings. The
// fields come first, then the timer, lists and caption, then the refresh that works on them. It
// returns false only when the page does not exist; a message together with true is a note for the
// user.
bool MainController::ApplyLoadedLayout(std::int32_t layoutId, const SavedLayout& saved, QString& message)
{
    message.clear();
    LayoutPage* found = FindPage(layoutId);
    if (!found)
        return false;
    {
        LayoutPage& page = *found;  // no page is added or closed inside this block
        page.layoutName = saved.layoutName.isEmpty() ? MakeDefaultLayoutName(layoutId) : saved.layoutName;
        page.filePath = saved.fileName;
        page.statusText = saved.stubNote;
        page.selectedArm = saved.armIndex;
        // The file's arms count only if it asks for its saved specs and has at least one arm. The
        // molds below follow a simpler rule: any saved mold is enough.
        page.arms = saved.useSavedSpecs && !saved.arms.empty() ? saved.arms : state_.Masterdata.arms;
        page.rules = saved.optionsPresent ? saved.options : BuildPageSolveOptions();
        // The page's rules keep no catalog pointer, whether they came from the file or from the
        // settings.
        page.rules.catalog = nullptr;
        page.masterdataRevisionSeen = state_.MasterdataRevision;
        page.settingsRevisionSeen = state_.SettingsRevision;
        // False only when specs and options both came from the file. A file with specs but no
        // options gives true, which leads to the message about an older file below.
        page.needsSync = !(saved.useSavedSpecs && saved.optionsPresent);
        page.molds = saved.molds.empty() ? state_.Masterdata.molds : saved.molds;

        // One quantity per mold, whatever the file held. With five molds and saved quantities 2,
        // -1, 4 the page gets 2, 0, 4, 0, 0; extra saved values are dropped.
        page.quantities.assign(page.molds.size(), 0);
        const std::size_t common = std::min(page.quantities.size(), saved.quantities.size());
        for (std::size_t i = 0; i < common; ++i)
            page.quantities[i] = std::max(saved.quantities[i], 0);
        // Checked after the arms are chosen, since the saved index must fit the list really in
        // use. The -1 also triggers the message about the missing arm at the end.
        if (page.selectedArm < 0 || page.selectedArm >= static_cast<std::int32_t>(page.arms.size()))
            page.selectedArm = -1;
        // Needs the final quantities, so it follows the loop and the negative values have been cut
        // to 0 by then.
        RecountRequests(page);

        page.result = saved.result;
        // The opened layout is measured, dragged and solved at its own clearance: the throw-away
        // page's alternatives go, and the saved result becomes the only one, chosen.
        const Length clearance = PageClearances(page.rules).effective;
        // One entry in the list is what makes index 0 valid as the chosen alternative.
        page.alternatives = {ClearanceAlternative{clearance, clearance, saved.result}};
        page.chosenAlternative = 0;

        const ArmModel* arm = SelectedArm(page);
        // Accepts 0 to 2; any other number in the file opens the Upper2d pane.
        const bool paneKnown = saved.activeViewPane >= 0 && saved.activeViewPane <= 2;
        page.activeViewPane = paneKnown ? saved.activeViewPane : static_cast<std::int32_t>(ViewPane::Upper2d);
        // An offset arm is not opened on the Lower2d pane, even if the file names it.
        if (arm && IsOffsetArm(*arm) && page.activeViewPane == static_cast<std::int32_t>(ViewPane::Lower2d))
            page.activeViewPane = static_cast<std::int32_t>(ViewPane::Upper2d);
        page.viewAngleH = LoadedViewAngle(saved.viewAngleH, kDefaultViewAngleH);
        page.viewAngleV = LoadedViewAngle(saved.viewAngleV, kDefaultViewAngleV);
        page.viewZoom = LoadedViewZoom(saved.viewZoom);
        page.viewShownCount = 0;
        // A loaded page starts with its simulation stopped at zero degrees, whatever the page did
        // before; only the speeds come from the file.
        page.simPlaying = false;
        page.simMajorDeg = 0;
        page.simMinorDeg = 0;
        page.simMajorRpm = LoadedSimulationRpm(saved.simMajorRpm, kDefaultMajorRpm);
        page.simMinorRpm = LoadedSimulationRpm(saved.simMinorRpm, kDefaultMinorRpm);
        // Selection and drag state belong to the result that was just replaced; an old index could
        // point at a different copy.
        page.selectedRectIndex = -1;
        page.cameraDragging = false;
        page.dragActive = false;
        page.dragSpider.reset();
        page.hasDragOrigin = false;
    }
    // Asks all pages, because this one has just been stopped while another may still be playing.
    const bool anyPlaying = std::any_of(state_.Pages.begin(), state_.Pages.end(),
                                        [](const LayoutPage& p) { return p.simPlaying; });
    SetAnimationTimer(anyPlaying);
    {
        // Filling the lists changes controls, and the flag keeps those changes from being handled
        // as the user's edits.
        ScopedFlag quiet(state_.SuppressHandlers);
        seams_.view.RebuildPageLists(*FindPage(layoutId));
    }
    UpdateLayoutTabCaption(layoutId);
    // Solving is skipped so that the saved result is what the page shows, and the history starts
    // over, so Undo does not lead back to the blank page.
    pipeline_.RefreshLayout(layoutId, SolveStep::Skip, HistoryStep::Reset);

    const LayoutPage* page = FindPage(layoutId);
    if (page && page->needsSync)
        message = PickUiText(Language(), file_texts::kOlderLayoutFile);
    // Comes second and replaces the note about an older file when both apply, since there is room
    // for one message.
    if (page && page->selectedArm < 0)
        message = PickUiText(Language(), file_texts::kSavedArmMissing);
    return true;
}

// Writes the active page's changed molds to the masterdata workbook, then makes the page's list
// the shared one. Nothing in memory changes until the write has succeeded, so a failure leaves
// masterdata, revision and page as they were.
bool MainController::SaveMasterFromActiveLayout(QString& error)
{
    error.clear();
    const LayoutPage* page = FindActiveLayoutPage();
    if (!page) {
        error = PickUiText(Language(), file_texts::kSelectLayoutTab);
        return false;
    }
    // Nothing to write counts as success, and the revision stays the same, so no other page looks
    // out of date.
    if (!PageSpecsDiffer(*page, state_.Masterdata))
        return true;
    const std::int32_t layoutId = page->layoutId;
    MasterData data = state_.Masterdata;
    // This shortened list is for the workbook alone; it must not become the shared masterdata,
    // which takes the page's full list below.
    data.molds = ChangedMolds(page->molds, state_.Masterdata.molds);
    if (!workbooks_) {
        error = PickUiText(Language(), file_texts::kNoWorkbookLayer);
        return false;
    }
    if (!workbooks_->WriteBackProductSpecs(data, error))
        return false;

    state_.Masterdata.molds = page->molds;
    // Raised so that pages still holding the older number can be told apart. From 4 it goes to 5:
    // this page is set to 5, as its values are the new ones, and the others keep what they had
    // seen.
    state_.MasterdataRevision += 1;
    FindPage(layoutId)->masterdataRevisionSeen = state_.MasterdataRevision;
    // Covers every page, because each was compared with masterdata that has now changed.
    UpdateAllLayoutTabCaptions();
    // Solves again and starts a new history, so Undo does not cross the save.
    pipeline_.RefreshLayout(layoutId, SolveStep::Solve, HistoryStep::Reset);
    pipeline_.ApplyEditSpecsToggle();
    pipeline_.UpdateToolBarState();
    return true;
}
