// Layout files: the New, Close, Save and Open commands, the page <-> workbook mapping and
// Save Master.

#include "ui/core/FileCommands.h"

#include "ui/core/ColorPopupController.h"
#include "ui/core/ControllerCalls.h"
#include "ui/core/ControllerSeams.h"
#include "ui/core/MainFormState.h"
#include "ui/core/PagePipeline.h"
#include "ui/core/PageStore.h"
#include "ui/core/UnsavedWork.h"

#include "model/ArmGeometry.h"
#include "model/JsonText.h"
#include "model/ViewLimits.h"
#include "ui/core/LayoutFiles.h"
#include "ui/core/MasterdataChanges.h"
#include "ui/core/MasterdataStore.h"
#include "ui/core/TypingTexts.h"
#include "ui/core/WhatIfEdits.h"
#include "ui/core/WriteBackTexts.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include <algorithm>

namespace {

// The first values of a write, one a line, the rest counted.
QString WhatIfChangeLines(const WhatIfWrite& write, LengthUnit unit, UiLanguage language)
{
    QStringList lines;
    for (const WhatIfChange& change : write.changes)
        lines.append(WhatIfChangeText(change, unit, language));
    return FirstListedLines(lines, language).join(QStringLiteral("\r\n"));
}

QString SaveMasterQuestion(const WhatIfWrite& write, const std::vector<MasterdataCellChange>& added,
                           LengthUnit unit, UiLanguage language)
{
    return UiText(FileText::SaveMasterQuestion, language)
        .arg(WithAddedColumns(WhatIfChangeLines(write, unit, language), added, language));
}

bool IsWritableFolder(const QString& folder)
{
    const QFileInfo info(folder);
    return !folder.isEmpty() && info.isDir() && info.isWritable();
}

// Where a new layout is proposed: beside the masterdata workbook, else the program's folder,
// else (that folder not writable) the home folder.
QString DefaultLayoutFolder(const MasterData& masterdata)
{
    if (!masterdata.workbookPath.isEmpty())
        return QFileInfo(masterdata.workbookPath).absolutePath();
    const QString programFolder = QCoreApplication::applicationDirPath();
    if (IsWritableFolder(programFolder))
        return programFolder;
    return QDir::homePath();
}

}  // namespace

// Apart from the seams struct, which is copied, the collaborators are kept by reference and must
// outlive this object. Nothing is called on them during construction.
FileCommands::FileCommands(IControllerCalls& calls, HandlerFlags& flags, PageStore& pages,
                           MasterdataStore& masterdata, PagePipeline& pipeline, ColorPopupController& colors,
                           WindowSeams seams, ILayoutFiles& files, FileGuard& guard, StepLog& steps)
    : calls_(calls),
      state_(flags),
      pages_(pages),
      masterdata_(masterdata),
      pipeline_(pipeline),
      colors_(colors),
      seams_(seams),
      files_(files),
      guard_(guard),
      steps_(steps)
{}

// The result of committing the typing is not looked at here, so a new page is made in either case;
// Close, Save and Open stop when the commit returns false.
void FileCommands::NewButtonClick()
{
    calls_.CommitPendingTyping(TypingExit::Staying);  // before the new page's tab takes the focus
    const std::int32_t layoutId = calls_.NewLayoutPage(NewPageFill::Solve);
    const LayoutPage* page = pages_.Find(layoutId);
    if (page)
        steps_.Log(StepOp::NewLayout, page, NewLayoutStep(*page));
}

// The steps run from asking to removing: typing is committed, the close confirmed and the
// save-back done while the page still exists. Only then do its tab, its other traces and the page
// itself go. A refusal up to the confirmation leaves the page open.
void FileCommands::CloseButtonClick()
{
    if (!calls_.CommitPendingTyping(TypingExit::Closing))
        return;
    const LayoutPage* active = pages_.Find(calls_.ActiveLayoutId());
    if (!active)
        return;
    // The id is copied because the calls below may invalidate the pointer; from here on the page
    // is found by id.
    const std::int32_t layoutId = active->layoutId;
    if (!calls_.ConfirmCloseLayout(layoutId))
        return;
    calls_.SaveBackBeforeClose(layoutId);

    const LayoutPage* page = pages_.Find(layoutId);  // the save-back may not have kept the pointer
    if (!page)
        return;
    steps_.Log(StepOp::CloseLayout, page, CloseLayoutStep(*page));

    // Asked while the page is still in the store, since its neighbour could not be found from its
    // id after Remove. A negative answer means no other layout is left, and the Settings tab is
    // shown instead.
    const std::int32_t neighbour = pages_.NeighbourOf(layoutId);
    const TabRef next = neighbour >= 0 ? TabRef{TabKind::Layout, neighbour} : TabRef{TabKind::Settings, 0};
    colors_.ForgetPage(layoutId);
    // Stays set until the function returns, so the tab removal, the activation and the tool bar
    // update all run marked as the program's own tab change.
    ScopedFlag programTabs(state_.ProgramTabChange);
    seams_.view.RemovePageTab(layoutId);
    pipeline_.ForgetPage(layoutId);
    pages_.Remove(layoutId);
    seams_.view.ActivateTab(next);
    pipeline_.Views().UpdateToolBarState();
}

void FileCommands::SaveButtonClick()
{
    if (!calls_.CommitPendingTyping(TypingExit::Closing))
        return;
    const LayoutPage* page = pages_.Find(calls_.ActiveLayoutId());
    if (!page) {
        seams_.dialogs.ShowMessage(UiText(FileText::SelectLayoutPage, calls_.Language()));
        return;
    }
    SaveLayoutCommand(page->layoutId);
}

// Asks for the name, then the file, then, if need be, the overwrite, and leaves the page untouched
// until SaveLayoutFile. False covers a cancelled dialog as well as a failed save; an empty name or
// a failed save has already been shown to the user, so callers need not report it.
bool FileCommands::SaveLayoutCommand(std::int32_t layoutId)
{
    const UiLanguage lang = calls_.Language();
    LayoutPage* page = pages_.FindMutable(layoutId);
    if (!page)
        return false;
    const QString proposedName =
        page->layoutName.isEmpty() ? calls_.MakeDefaultLayoutName(layoutId) : page->layoutName;
    const std::optional<QString> entered = seams_.dialogs.AskText(
        UiText(FileText::SaveLayoutTitle, lang), UiText(FileText::LayoutNamePrompt, lang), proposedName);
    if (!entered)
        return false;
    const QString name = entered->trimmed();
    // Tested after trimming, so a name of blanks only is refused too. SaveLayoutFile would
    // otherwise replace an empty name with the default one.
    if (name.isEmpty()) {
        seams_.dialogs.ShowMessage(UiText(FileText::EmptyLayoutName, lang));
        return false;
    }

    page = pages_.FindMutable(layoutId);  // a modal dialog ran: look the page up again
    if (!page)
        return false;

    FileDialogRequest request;
    request.title = UiText(FileText::SaveLayoutTitle, lang);
    request.filter = UiText(FileText::WorkbookFilter, lang);
    request.defaultSuffix = QStringLiteral("xlsx");
    // A page without a file gets a file name built from the name just entered, in the folder last
    // used. A page with a file is offered that same file, even when a different layout name was
    // entered.
    if (page->filePath.isEmpty()) {
        request.folder = lastFolder_.isEmpty() ? DefaultLayoutFolder(masterdata_.Data()) : lastFolder_;
        request.fileName =
            QDir(request.folder).filePath(MakeLayoutFileBaseName(name, lang) + QStringLiteral(".xlsx"));
    } else {
        request.folder = QFileInfo(page->filePath).absolutePath();
        request.fileName = page->filePath;
    }
    const QString path = seams_.dialogs.SaveFileName(request);
    if (path.isEmpty())
        return false;
    // Remembered as soon as a file is chosen, so the next dialog starts here even if the overwrite
    // is declined or the save fails.
    lastFolder_ = QFileInfo(path).absolutePath();

    // Another program's changes are written over only when the user says so.
    ChangedFile changed = ChangedFile::Refuse;
    // When no question is needed, Refuse stays in force, so a change made by another program
    // between this test and the write still stops the save.
    if (guard_.ChangedSinceRead(path)) {
        if (seams_.dialogs.AskOverwrite(UiText(FileGuardText::OverwriteQuestion, lang).arg(path))
            != DialogAnswer::Yes)
            return false;
        changed = ChangedFile::Overwrite;
    }
    // The name is taken only with the file: a cancelled or failed save leaves the page as it was.
    QString message;
    if (!SaveLayoutFile(layoutId, path, name, message, BundleRegistration::Register, changed)) {
        seams_.dialogs.ShowMessage(message);
        return false;
    }
    // A successful save can leave text here too: the warnings that SaveLayoutFile appended.
    if (!message.isEmpty())
        seams_.dialogs.ShowMessage(message);
    return true;
}

void FileCommands::OpenButtonClick()
{
    if (!calls_.CommitPendingTyping(TypingExit::Closing))
        return;
    const UiLanguage lang = calls_.Language();
    FileDialogRequest request;
    request.title = UiText(FileText::OpenLayoutTitle, lang);
    request.filter = UiText(FileText::WorkbookFilter, lang);
    request.defaultSuffix = QStringLiteral("xlsx");
    // With neither a last folder nor a masterdata workbook, the request keeps its default folder;
    // the program and home folders that Save falls back on are not used here.
    if (!lastFolder_.isEmpty())
        request.folder = lastFolder_;
    else if (!masterdata_.Data().workbookPath.isEmpty())
        request.folder = QFileInfo(masterdata_.Data().workbookPath).absolutePath();
    const QString path = seams_.dialogs.OpenFileName(request);
    if (path.isEmpty())
        return;
    lastFolder_ = QFileInfo(path).absolutePath();
    std::int32_t layoutId = -1;
    QString message;
    // One dialog serves both cases: the error of a failed open, and the notice of an open that
    // succeeded with something to tell.
    if (!OpenLayoutFile(path, layoutId, message, BundleRegistration::Register) || !message.isEmpty())
        seams_.dialogs.ShowMessage(message);
}

// Builds a snapshot of the page, writes it through the guard and updates the page's file, saved
// state and caption only once the guard reports Saved. It asks nothing itself, so a caller without
// a user can use it; the outcome is told by the result and message.
bool FileCommands::SaveLayoutFile(std::int32_t layoutId, const QString& path, const QString& name,
                                  QString& message, BundleRegistration registration, ChangedFile changed)
{
    message.clear();
    LayoutPage* page = pages_.FindMutable(layoutId);
    if (!page) {
        message = UiText(FileText::SelectLayoutPage, calls_.Language());
        return false;
    }
    // The new name has to be on the page before the snapshot is built from it, so the old one is
    // kept for putting back on failure.
    const QString nameBefore = page->layoutName;
    page->layoutName = name.isEmpty() ? calls_.MakeDefaultLayoutName(layoutId) : name;

    const SavedLayout saved = MakeSavedLayoutFromPage(*page);
    // A copy of the masterdata takes the page's molds and arms, so the file gets the specs this
    // page works with while the store keeps its own.
    MasterData data = masterdata_.Data();
    data.molds = page->molds;
    data.arms = page->arms;
    std::vector<QString> warnings;
    // The callback fills message and warnings by reference when the guard runs it. The outcomes
    // Changed and Busy get their text below; on another failure the message stays as the callback
    // left it.
    const GuardedSave outcome = guard_.Save(path, changed, [&] {
        return files_.SaveLayout(path, data, saved, calls_.DisplayUnit(), message, warnings);
    });
    if (outcome != GuardedSave::Saved) {
        if (outcome == GuardedSave::Changed || outcome == GuardedSave::Busy)
            message = UiText(outcome == GuardedSave::Changed ? FileGuardText::Changed : FileGuardText::Busy,
                             calls_.Language())
                          .arg(path);
        page = pages_.FindMutable(layoutId);
        if (page)
            page->layoutName = nameBefore;  // the page stays as it was
        return false;
    }
    AppendSaveWarnings(calls_.Language(), warnings, message);

    page->filePath = path;
    MarkPageSaved(*page);
    calls_.UpdateLayoutTabCaption(layoutId);
    calls_.ShowPageSaved(layoutId,
                         UiText(FileText::SavedPrefix, calls_.Language()) + QFileInfo(path).fileName());
    // The bundle entry and the logged step go together: without Register the file is written but
    // neither is made. The name the bundle returns is the one that goes into the step.
    if (registration == BundleRegistration::Register) {
        const QString file = seams_.session.RegisterBundleOutput(path, QStringLiteral("layout_save"));
        const LayoutPage* logged = pages_.Find(layoutId);
        if (logged)
            steps_.Log(StepOp::SaveLayout, logged, SaveLayoutStep(*logged, file));
    }
    return true;
}

// The file is read into a local SavedLayout first and the page is made only after that worked, so
// a bad file leaves no empty tab behind. layoutId is -1 until the page is filled and active.
bool FileCommands::OpenLayoutFile(const QString& path, std::int32_t& layoutId, QString& message,
                                  BundleRegistration registration)
{
    layoutId = -1;
    message.clear();
    // Canonical paths resolve links and relative parts, so the masterdata workbook is recognised
    // under another spelling as well. They are empty for a file that does not exist; without the
    // empty test, a missing workbook and a missing chosen file would compare equal and give the
    // wrong message.
    const QString masterdataFile = QFileInfo(masterdata_.Data().workbookPath).canonicalFilePath();
    if (!masterdataFile.isEmpty() && QFileInfo(path).canonicalFilePath() == masterdataFile) {
        message = UiText(FileText::MasterdataNoLayout, calls_.Language()).arg(QFileInfo(path).fileName());
        return false;
    }
    SavedLayout saved = InitSavedLayout();
    QString error;
    // Taken before the read: a change while it reads counts as another program's too.
    const platform::FileIdentity before = FileGuard::Identify(path);
    if (!files_.OpenLayout(path, masterdata_.Data(), saved, error)) {
        message = error;
        return false;
    }
    // Remembered only after a successful read, with the identity taken before it, so later saves
    // are compared with the state this page came from.
    guard_.Remember(path, before);

    const std::int32_t id = calls_.NewLayoutPage(NewPageFill::ByCaller);
    {
        // Keeps the filling of the page out of the step log; the open is logged as one step below.
        ScopedFlag quiet = steps_.Quiet();
        ApplyLoadedLayout(id, saved, message);
    }
    // Has to follow the fill, so that the loaded content is what counts as saved.
    if (LayoutPage* opened = pages_.FindMutable(id))
        MarkPageSaved(*opened);
    {
        ScopedFlag programTabs(state_.ProgramTabChange);
        seams_.view.ActivateTab(TabRef{TabKind::Layout, id});
    }
    layoutId = id;

    if (registration == BundleRegistration::Register) {
        const QString file = seams_.session.RegisterBundleInput(path, QStringLiteral("layout_open"));
        const LayoutPage* page = pages_.Find(id);
        if (page)
            steps_.Log(StepOp::OpenLayout, page, OpenLayoutStep(*page, file));
    }
    return true;
}

// Fills the page inside a block that holds a reference to it, then updates the timer, lists,
// caption and views by id. False means the page id is unknown; gaps in the file are filled from
// the masterdata or defaults and do not fail the call.
bool FileCommands::ApplyLoadedLayout(std::int32_t layoutId, const SavedLayout& saved, QString& message)
{
    message.clear();
    LayoutPage* found = pages_.FindMutable(layoutId);
    if (!found)
        return false;
    {
        LayoutPage& page = *found;  // no page is added or closed inside this block
        page.layoutName =
            saved.layoutName.isEmpty() ? calls_.MakeDefaultLayoutName(layoutId) : saved.layoutName;
        page.filePath = saved.fileName;
        page.statusText = saved.stubNote;
        page.selectedArm = saved.armIndex;
        // An empty arm list falls back to the masterdata even when the file says its specs are to
        // be used.
        page.arms = saved.useSavedSpecs && !saved.arms.empty() ? saved.arms : masterdata_.Data().arms;
        page.rules = saved.optionsPresent ? saved.options : calls_.BuildPageSolveOptions();
        page.rules.catalog = nullptr;
        PageStore::MarkCurrent(page, calls_.Revisions());
        // Only a file with both its specs and its options needs no sync. With either one missing
        // the page is marked, which also brings the older-file notice at the end.
        page.needsSync = !(saved.useSavedSpecs && saved.optionsPresent);
        // The file's molds are used whenever it has some, whatever useSavedSpecs says. moldsOwn
        // can be true only with them, never for molds taken from the masterdata.
        page.molds = saved.molds.empty() ? masterdata_.Data().molds : saved.molds;
        page.moldsOwn = saved.moldsOwn && !saved.molds.empty();
        // The file keeps no edit marks: the values it holds apart from the masterdata are no edits
        // of this page, and Save Master names them apart.
        page.whatIfEdits.clear();
        page.fileValues = WhatIfFieldsDiffering(page.molds, masterdata_.Data().molds);

        // There is one quantity per mold, whatever the file holds. With five molds and saved
        // quantities 2, -1, 4 the page gets 2, 0, 4, 0, 0; saved entries beyond the last mold are
        // dropped.
        page.quantities.assign(page.molds.size(), 0);
        const std::size_t common = std::min(page.quantities.size(), saved.quantities.size());
        for (std::size_t i = 0; i < common; ++i)
            page.quantities[i] = std::max(saved.quantities[i], 0);
        // The saved index is checked against the arms chosen above: with four arms, 3 is kept and
        // 4 becomes -1, meaning no arm selected.
        if (page.selectedArm < 0 || page.selectedArm >= static_cast<std::int32_t>(page.arms.size()))
            page.selectedArm = -1;
        RecountRequests(page);

        page.result = saved.result;
        // The opened layout is measured, drawn, dragged and solved at the clearance it was shown at
        // (a file that kept none: the target): the throw-away page's alternatives go, and the saved
        // result becomes the only one, chosen, showing as the item it was saved as.
        const Length target = PageClearances(page.rules).effective;
        const SavedClearanceItem& item = saved.clearance;
        page.alternatives = {
            item.present ? ClearanceAlternative{item.solveClearance, item.shownClearance, saved.result}
                         : ClearanceAlternative{target, target, saved.result}};
        page.chosenAlternative = 0;
        // A file without a clearance item counts as already searched; one with an item keeps the
        // state it was saved with.
        page.relaxedSearched = !item.present || item.relaxedSearched;
        page.openedItem = item.present ? ClearanceItemPlace{item.index, item.count} : ClearanceItemPlace{};

        const ArmModel* arm = SelectedArm(page);
        // The number is range-checked before the cast, so -1 or 3 opens the upper 2D pane instead
        // of becoming an invalid ViewPane. An offset arm is not left on the lower 2D pane either.
        const bool paneKnown = saved.activeViewPane >= 0 && saved.activeViewPane <= 2;
        page.activeViewPane = paneKnown ? static_cast<ViewPane>(saved.activeViewPane) : ViewPane::Upper2d;
        if (arm && IsOffsetArm(*arm) && page.activeViewPane == ViewPane::Lower2d)
            page.activeViewPane = ViewPane::Upper2d;
        page.viewAngleH = LoadedViewAngle(saved.viewAngleH, kDefaultViewAngleH);
        page.viewAngleV = LoadedViewAngle(saved.viewAngleV, kDefaultViewAngleV);
        page.viewZoom = LoadedViewZoom(saved.viewZoom);
        page.simMajorRpm = LoadedSimulationRpm(saved.simMajorRpm, kDefaultMajorRpm);
        page.simMinorRpm = LoadedSimulationRpm(saved.simMinorRpm, kDefaultMinorRpm);
        PageStore::ResetInteraction(page);
    }
    calls_.UpdateAnimationTimer();
    pipeline_.Views().RebuildPageLists(*pages_.Find(layoutId));
    calls_.UpdateLayoutTabCaption(layoutId);
    // Skipping the solve keeps the saved result on show, and the reset keeps the steps of the
    // filling out of the page's history.
    pipeline_.RefreshLayout(layoutId, SolveStep::Skip, HistoryStep::Reset);

    const LayoutPage* page = pages_.Find(layoutId);
    if (page && page->needsSync)
        message = UiText(FileText::OlderLayoutFile, calls_.Language());
    // Comes second on purpose of order: when both notices apply, the missing arm replaces the
    // older-file text.
    if (page && page->selectedArm < 0)
        message = UiText(FileText::SavedArmMissing, calls_.Language());
    return true;
}

// Plans the page's own edits and the values kept from its file separately, asks which to write,
// writes them, and then brings the marks, captions, other pages and this page's result into line
// with the workbook. Nothing to write ends early as AllWritten, without a question.
WriteOutcome FileCommands::SaveMasterFromActiveLayout(QString& message)
{
    message.clear();
    const LayoutPage* page = pages_.Find(calls_.ActiveLayoutId());
    if (!page) {
        message = UiText(FileText::SelectLayoutTab, calls_.Language());
        return WriteOutcome::NoneWritten;
    }
    // Planned over the workbook's values: one the page merely kept while the masterdata moved on
    // (a declined sync) would silently undo a saved change, and the editor's unsaved edits are
    // the editor's to save.
    const WhatIfWrite own = PlanWhatIfWrite(*page, masterdata_.Saved(), WhatIfScope::OwnEdits);
    const WhatIfWrite kept = PlanWhatIfWrite(*page, masterdata_.Saved(), WhatIfScope::FileValues);
    if (own.changes.empty() && kept.changes.empty())
        return WriteOutcome::AllWritten;
    const std::int32_t layoutId = page->layoutId;
    const std::optional<WhatIfScope> chosen = AskSaveMaster(*page, own, kept);
    if (!chosen)
        return WriteOutcome::NoneWritten;
    const WhatIfScope scope = *chosen;
    // The answer is OwnEdits or Both, so the plan of file values alone serves only for the
    // question. For Both a combined plan is made.
    const WhatIfWrite write =
        scope == WhatIfScope::OwnEdits ? own : PlanWhatIfWrite(*page, masterdata_.Saved(), scope);
    // Reached with an empty plan when the page has only file values and the user chose to write
    // nothing; that counts as done.
    if (write.changes.empty())
        return WriteOutcome::AllWritten;

    std::vector<bool> written;
    // The first attempt does not overwrite a workbook changed on disk but reports it. Only a Yes
    // starts the second attempt, which replaces the report and the written flags; after a No, the
    // first report stands.
    WriteReport report = masterdata_.WriteMolds(write, calls_.Language(), written);
    // Another program's changes are written over only when the user says so.
    if (report.changedOnDisk
        && seams_.dialogs.AskOverwrite(UiText(FileGuardText::OverwriteQuestion, calls_.Language())
                                           .arg(masterdata_.Data().workbookPath))
               == DialogAnswer::Yes)
        report = masterdata_.WriteMolds(write, calls_.Language(), written, ChangedFile::Overwrite);
    for (const QString& cell : report.cellsWritten)
        seams_.session.LogDebug(QStringLiteral("Masterdata warning: ") + cell);
    message = report.message;
    const bool wroteAny = std::find(written.begin(), written.end(), true) != written.end();
    // A workbook that was read again goes on even with nothing written, because the pages must
    // still learn of the values it brought.
    if (!wroteAny && !report.reread)
        return WriteOutcome::NoneWritten;

    if (LayoutPage* saved = pages_.FindMutable(layoutId)) {
        ForgetWrittenMarks(*saved, write, written, scope);  // the masterdata holds them now
        // A workbook read again may hold other records: the page is offered the sync then.
        if (!report.reread)
            saved->masterdataRevisionSeen = masterdata_.Revision();
    }
    calls_.UpdateAllLayoutTabCaptions();
    // Flag k belongs to entry k of masterIndices. With flags true, false, true and indices 4, 7,
    // 9, the rows passed on are 4 and 9.
    std::vector<std::size_t> writtenRows;
    for (std::size_t k = 0; k < written.size(); ++k)
        if (written[k])
            writtenRows.push_back(write.masterIndices[k]);
    calls_.MasterdataMoldsWritten(writtenRows, report.reread);
    // The page is solved again after the write, and its history starts anew.
    pipeline_.RefreshLayout(layoutId, SolveStep::Solve, HistoryStep::Reset);
    pipeline_.Views().ApplyEditSpecsToggle();
    pipeline_.Views().UpdateToolBarState();
    // A partial write returns only here, after the pages were updated for the rows that did get
    // through; message then holds the report's text.
    if (report.outcome != WriteOutcome::AllWritten)
        return report.outcome;
    calls_.ShowPageSaved(layoutId, UiText(FileText::SaveMasterDone, calls_.Language())
                                       .arg(write.changes.size())
                                       .arg(QFileInfo(masterdata_.Data().workbookPath).fileName()));
    return WriteOutcome::AllWritten;
}

bool FileCommands::ConfirmReload(std::int32_t layoutId)
{
    // An unknown page gives false, so the caller does not go on with a reload.
    const LayoutPage* page = pages_.Find(layoutId);
    if (!page)
        return false;
    // Against the masterdata Reload takes: the values it would replace, each page -> masterdata.
    WhatIfWrite discarded = PlanWhatIfWrite(*page, masterdata_.Data(), WhatIfScope::Both);
    if (discarded.changes.empty())
        return true;
    // The plan is made for writing, so it runs from masterdata to page. A value of 10 in the
    // masterdata and 12 on the page is listed as 12 to 10 after the swap, as Reload would change
    // it.
    for (WhatIfChange& change : discarded.changes)
        std::swap(change.before, change.after);
    const UiLanguage lang = calls_.Language();
    const QString name =
        page->layoutName.isEmpty() ? calls_.MakeDefaultLayoutName(layoutId) : page->layoutName;
    // Both texts go into one arg call, which fills the places in a single pass; with chained
    // calls, a "%2" inside a layout name would be taken for a place to fill.
    const QString question = UiText(TypingText::ReloadQuestion, lang)
                                 .arg(name, WhatIfChangeLines(discarded, calls_.DisplayUnit(), lang));
    return seams_.dialogs.AskYesNo(question) == DialogAnswer::Yes;
}

// Expects at least one of the two plans to have changes, which the caller has checked. Without
// file values a yes/no question is enough; with them the user chooses between three answers.
std::optional<WhatIfScope> FileCommands::AskSaveMaster(const PageDocument& page, const WhatIfWrite& own,
                                                       const WhatIfWrite& kept)
{
    const UiLanguage lang = calls_.Language();
    const LengthUnit unit = calls_.DisplayUnit();
    // A column the workbook lacks is named beside the values that need it.
    const std::vector<MasterdataCellChange> ownColumns = masterdata_.ColumnsToAdd(own);
    if (kept.changes.empty()) {
        if (seams_.dialogs.AskYesNo(SaveMasterQuestion(own, ownColumns, unit, lang)) != DialogAnswer::Yes)
            return std::nullopt;
        return WhatIfScope::OwnEdits;
    }
    // Columns needed by the combined plan, less those the own edits need already, so none is
    // listed twice. If the own edits need A and both together need A and B, only B appears under
    // the file values.
    std::vector<MasterdataCellChange> keptColumns =
        masterdata_.ColumnsToAdd(PlanWhatIfWrite(page, masterdata_.Saved(), WhatIfScope::Both));
    std::erase_if(keptColumns, [&](const MasterdataCellChange& column) {
        return std::find(ownColumns.begin(), ownColumns.end(), column) != ownColumns.end();
    });
    // Values an opened file kept are named apart and written only when chosen as well.
    const bool hasOwn = !own.changes.empty();
    QString text = hasOwn ? UiText(WriteBackText::OwnEditsHeading, lang) + QStringLiteral("\r\n")
                                + WithAddedColumns(WhatIfChangeLines(own, unit, lang), ownColumns, lang)
                          : UiText(WriteBackText::NoOwnEdits, lang);
    text += QStringLiteral("\r\n\r\n")
            + UiText(WriteBackText::FileValuesHeading, lang).arg(QFileInfo(page.filePath).fileName())
            + QStringLiteral("\r\n")
            + WithAddedColumns(WhatIfChangeLines(kept, unit, lang), keptColumns, lang)
            + QStringLiteral("\r\n\r\n")
            + UiText(hasOwn ? WriteBackText::FileValuesChoice : WriteBackText::FileValuesOnlyChoice, lang);
    // The save-changes dialog is borrowed with its own labels: Save stands for the page's edits
    // alone and Discard for writing the file values as well. Without own edits, Save is labelled
    // as writing nothing and still returns OwnEdits, whose empty plan ends the command.
    SaveChangesQuestion question;
    question.text = text;
    question.save =
        UiText(hasOwn ? WriteBackText::OwnEditsOnlyAnswer : WriteBackText::WriteNothingAnswer, lang);
    question.discard =
        UiText(hasOwn ? WriteBackText::WithFileValuesAnswer : WriteBackText::WriteFileValuesAnswer, lang);
    question.cancel = UiText(WriteBackText::CancelAnswer, lang);
    // A replay writes the page's own edits, as the run it replays did.
    question.replayAnswer = SaveChoice::Save;
    switch (seams_.dialogs.AskSaveChanges(question)) {
    case SaveChoice::Save: return WhatIfScope::OwnEdits;
    case SaveChoice::Discard: return WhatIfScope::Both;
    case SaveChoice::Cancel: return std::nullopt;
    }
    return std::nullopt;
}
