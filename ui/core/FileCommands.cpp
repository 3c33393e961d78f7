// Layout files: the New, Close, Save and Open commands, the page <-> workbook mapping and
// Save Master.

#include "ui/core/FileCommands.h"

#include "ui/core/MainController.h"
#include "ui/core/UnsavedWork.h"

#include "model/ArmGeometry.h"
#include "model/ViewLimits.h"
#include "ui/core/JsonText.h"
#include "ui/core/LayoutFiles.h"
#include "ui/core/WhatIfEdits.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include <algorithm>

namespace {

// At most this many values are listed in the Save Master question; the rest are counted.
constexpr std::size_t kListedWhatIfChanges = 20;

QString SaveMasterQuestion(const WhatIfWrite& write, LengthUnit unit, UiLanguage language)
{
    QStringList lines;
    for (std::size_t i = 0; i < write.changes.size() && i < kListedWhatIfChanges; ++i)
        lines.append(WhatIfChangeText(write.changes[i], unit, language));
    if (write.changes.size() > kListedWhatIfChanges)
        lines.append(
            UiText(FileText::SaveMasterMore, language).arg(write.changes.size() - kListedWhatIfChanges));
    return UiText(FileText::SaveMasterQuestion, language).arg(lines.join(QStringLiteral("\r\n")));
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

FileCommands::FileCommands(MainController& owner, const ControllerSeams& seams, StepLog& steps)
    : owner_(owner), seams_(seams), steps_(steps)
{}

void FileCommands::NewButtonClick()
{
    const std::int32_t layoutId = owner_.NewLayoutPage();
    const LayoutPage* page = owner_.FindPage(layoutId);
    if (page)
        steps_.Log(StepOp::NewLayout, page, NewLayoutStep(*page));
}

void FileCommands::CloseButtonClick()
{
    const LayoutPage* active = owner_.FindActiveLayoutPage();
    if (!active)
        return;
    const std::int32_t layoutId = active->layoutId;
    if (!owner_.ConfirmCloseLayout(layoutId))
        return;
    if (owner_.State().SchedulerSaved && owner_.State().SchedulerLayoutId == layoutId
        && owner_.Hooks().saveSchedulerLayoutOnExit)
        owner_.Hooks().saveSchedulerLayoutOnExit(owner_);

    const LayoutPage* page = owner_.FindPage(layoutId);  // the save-back may not have kept the pointer
    if (!page)
        return;
    steps_.Log(StepOp::CloseLayout, page, CloseLayoutStep(*page));

    const std::int32_t neighbour = owner_.Pages().NeighbourOf(layoutId);
    const TabRef next = neighbour >= 0 ? TabRef{TabKind::Layout, neighbour} : TabRef{TabKind::Settings, 0};
    owner_.Colors().ForgetPage(layoutId);
    ScopedFlag programTabs(owner_.MutableState().ProgramTabChange);
    seams_.view.RemovePageTab(layoutId);
    owner_.Pipeline().DropRowProbes(layoutId);
    owner_.MutablePages().Remove(layoutId);
    seams_.view.ActivateTab(next);
    owner_.Pipeline().UpdateToolBarState();
}

void FileCommands::SaveButtonClick()
{
    const LayoutPage* page = owner_.FindActiveLayoutPage();
    if (!page) {
        seams_.dialogs.ShowMessage(UiText(FileText::SelectLayoutPage, owner_.Language()));
        return;
    }
    SaveLayoutCommand(page->layoutId);
}

bool FileCommands::SaveLayoutCommand(std::int32_t layoutId)
{
    const UiLanguage lang = owner_.Language();
    LayoutPage* page = owner_.MutablePage(layoutId);
    if (!page)
        return false;
    const QString proposedName =
        page->layoutName.isEmpty() ? owner_.MakeDefaultLayoutName(layoutId) : page->layoutName;
    const std::optional<QString> entered = seams_.dialogs.AskText(
        UiText(FileText::SaveLayoutTitle, lang), UiText(FileText::LayoutNamePrompt, lang), proposedName);
    if (!entered)
        return false;
    const QString name = entered->trimmed();
    if (name.isEmpty()) {
        seams_.dialogs.ShowMessage(UiText(FileText::EmptyLayoutName, lang));
        return false;
    }

    page = owner_.MutablePage(layoutId);  // a modal dialog ran: look the page up again
    if (!page)
        return false;

    FileDialogRequest request;
    request.title = UiText(FileText::SaveLayoutTitle, lang);
    request.filter = UiText(FileText::WorkbookFilter, lang);
    request.defaultSuffix = QStringLiteral("xlsx");
    if (page->filePath.isEmpty()) {
        request.folder = DefaultLayoutFolder(owner_.State().Masterdata);
        request.fileName =
            QDir(request.folder).filePath(MakeLayoutFileBaseName(name, lang) + QStringLiteral(".xlsx"));
    } else {
        request.folder = QFileInfo(page->filePath).absolutePath();
        request.fileName = page->filePath;
    }
    const QString path = seams_.dialogs.SaveFileName(request);
    if (path.isEmpty())
        return false;

    // The name is taken only with the file: a cancelled or failed save leaves the page as it was.
    QString message;
    if (!SaveLayoutFile(layoutId, path, name, message, BundleRegistration::Register)) {
        seams_.dialogs.ShowMessage(message);
        return false;
    }
    if (!message.isEmpty())
        seams_.dialogs.ShowMessage(message);
    return true;
}

void FileCommands::OpenButtonClick()
{
    const UiLanguage lang = owner_.Language();
    FileDialogRequest request;
    request.title = UiText(FileText::OpenLayoutTitle, lang);
    request.filter = UiText(FileText::WorkbookFilter, lang);
    request.defaultSuffix = QStringLiteral("xlsx");
    if (!owner_.State().Masterdata.workbookPath.isEmpty())
        request.folder = QFileInfo(owner_.State().Masterdata.workbookPath).absolutePath();
    const QString path = seams_.dialogs.OpenFileName(request);
    if (path.isEmpty())
        return;
    std::int32_t layoutId = -1;
    QString message;
    if (!OpenLayoutFile(path, layoutId, message, BundleRegistration::Register) || !message.isEmpty())
        seams_.dialogs.ShowMessage(message);
}

bool FileCommands::SaveLayoutFile(std::int32_t layoutId, const QString& path, const QString& name,
                                  QString& message, BundleRegistration registration)
{
    message.clear();
    LayoutPage* page = owner_.MutablePage(layoutId);
    if (!page) {
        message = UiText(FileText::SelectLayoutPage, owner_.Language());
        return false;
    }
    const QString nameBefore = page->layoutName;
    page->layoutName = name.isEmpty() ? owner_.MakeDefaultLayoutName(layoutId) : name;

    const SavedLayout saved = MakeSavedLayoutFromPage(*page);
    MasterData data = owner_.State().Masterdata;
    data.molds = page->molds;
    data.arms = page->arms;
    std::vector<QString> warnings;
    if (!seams_.workbooks.SaveLayout(path, data, saved, LengthUnitFromFlag(owner_.Settings().qUseInches),
                                     message, warnings)) {
        page->layoutName = nameBefore;  // the page stays as it was
        return false;
    }
    AppendSaveWarnings(owner_.Language(), warnings, message);

    page->filePath = path;
    MarkPageSaved(*page);
    owner_.UpdateLayoutTabCaption(layoutId);
    seams_.view.SetStatusText(UiText(FileText::SavedPrefix, owner_.Language()) + QFileInfo(path).fileName());
    owner_.MutableState().SavedStatusLayoutId = layoutId;
    if (registration == BundleRegistration::Register) {
        const QString file = seams_.session.RegisterBundleOutput(path, QStringLiteral("layout_save"));
        const LayoutPage* logged = owner_.FindPage(layoutId);
        if (logged)
            steps_.Log(StepOp::SaveLayout, logged, SaveLayoutStep(*logged, file));
    }
    return true;
}

bool FileCommands::OpenLayoutFile(const QString& path, std::int32_t& layoutId, QString& message,
                                  BundleRegistration registration)
{
    layoutId = -1;
    message.clear();
    SavedLayout saved = InitSavedLayout();
    QString error;
    if (!seams_.workbooks.OpenLayout(path, owner_.State().Masterdata, saved, error)) {
        message = error;
        return false;
    }

    const std::int32_t id = owner_.NewLayoutPage(NewPageFill::ByCaller);
    {
        ScopedFlag quiet = steps_.Quiet();
        ApplyLoadedLayout(id, saved, message);
    }
    if (LayoutPage* opened = owner_.MutablePage(id))
        MarkPageSaved(*opened);
    {
        ScopedFlag programTabs(owner_.MutableState().ProgramTabChange);
        seams_.view.ActivateTab(TabRef{TabKind::Layout, id});
    }
    layoutId = id;

    if (registration == BundleRegistration::Register) {
        const QString file = seams_.session.RegisterBundleInput(path, QStringLiteral("layout_open"));
        const LayoutPage* page = owner_.FindPage(id);
        if (page)
            steps_.Log(StepOp::OpenLayout, page, OpenLayoutStep(*page, file));
    }
    return true;
}

bool FileCommands::ApplyLoadedLayout(std::int32_t layoutId, const SavedLayout& saved, QString& message)
{
    message.clear();
    LayoutPage* found = owner_.MutablePage(layoutId);
    if (!found)
        return false;
    {
        LayoutPage& page = *found;  // no page is added or closed inside this block
        page.layoutName =
            saved.layoutName.isEmpty() ? owner_.MakeDefaultLayoutName(layoutId) : saved.layoutName;
        page.filePath = saved.fileName;
        page.statusText = saved.stubNote;
        page.selectedArm = saved.armIndex;
        page.arms = saved.useSavedSpecs && !saved.arms.empty() ? saved.arms : owner_.State().Masterdata.arms;
        page.rules = saved.optionsPresent ? saved.options : owner_.BuildPageSolveOptions();
        page.rules.catalog = nullptr;
        owner_.Pages().MarkCurrent(page);
        page.needsSync = !(saved.useSavedSpecs && saved.optionsPresent);
        page.molds = saved.molds.empty() ? owner_.State().Masterdata.molds : saved.molds;
        // The file keeps no edit marks: the values it holds apart from the masterdata are the
        // page's what-if values.
        page.whatIfEdits = WhatIfFieldsDiffering(page.molds, owner_.State().Masterdata.molds);

        page.quantities.assign(page.molds.size(), 0);
        const std::size_t common = std::min(page.quantities.size(), saved.quantities.size());
        for (std::size_t i = 0; i < common; ++i)
            page.quantities[i] = std::max(saved.quantities[i], 0);
        if (page.selectedArm < 0 || page.selectedArm >= static_cast<std::int32_t>(page.arms.size()))
            page.selectedArm = -1;
        RecountRequests(page);

        page.result = saved.result;
        // The opened layout is measured, dragged and solved at its own clearance: the throw-away
        // page's alternatives go, and the saved result becomes the only one, chosen.
        const Length clearance = PageClearances(page.rules).effective;
        page.alternatives = {ClearanceAlternative{clearance, clearance, saved.result}};
        page.chosenAlternative = 0;

        const ArmModel* arm = SelectedArm(page);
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
    owner_.UpdateAnimationTimer();
    {
        ScopedFlag quiet = owner_.QuietHandlers();
        seams_.view.RebuildPageLists(*owner_.FindPage(layoutId));
    }
    owner_.UpdateLayoutTabCaption(layoutId);
    owner_.Pipeline().RefreshLayout(layoutId, SolveStep::Skip, HistoryStep::Reset);

    const LayoutPage* page = owner_.FindPage(layoutId);
    if (page && page->needsSync)
        message = UiText(FileText::OlderLayoutFile, owner_.Language());
    if (page && page->selectedArm < 0)
        message = UiText(FileText::SavedArmMissing, owner_.Language());
    return true;
}

bool FileCommands::SaveMasterFromActiveLayout(QString& message)
{
    message.clear();
    const LayoutPage* page = owner_.FindActiveLayoutPage();
    if (!page) {
        message = UiText(FileText::SelectLayoutTab, owner_.Language());
        return false;
    }
    // Only the values edited on the page: one it merely kept while the masterdata moved on
    // (a declined sync) would silently undo a saved change.
    const WhatIfWrite write = PlanWhatIfWrite(*page, owner_.State().Masterdata);
    if (write.changes.empty())
        return true;
    const std::int32_t layoutId = page->layoutId;
    if (!owner_.State().ReplayMode
        && seams_.dialogs.AskYesNo(SaveMasterQuestion(write, owner_.DisplayUnit(), owner_.Language()))
               != DialogAnswer::Yes)
        return false;
    MasterData data = owner_.State().Masterdata;
    data.molds = write.molds;
    std::vector<QString> warnings;
    const bool written = seams_.workbooks.WriteBackProductSpecs(data, message, warnings);
    AppendSaveWarnings(owner_.Language(), warnings,
                       message);  // a write-back that skipped rows may have saved
    if (!written)
        return false;

    MainFormState& state = owner_.MutableState();
    for (std::size_t i = 0; i < write.molds.size(); ++i)
        state.Masterdata.molds[write.masterIndices[i]] = write.molds[i];
    owner_.MutablePages().RaiseMasterdataRevision();
    if (LayoutPage* saved = owner_.MutablePage(layoutId)) {
        saved->masterdataRevisionSeen = owner_.Pages().MasterdataRevision();
        saved->whatIfEdits.clear();  // the masterdata holds them now
    }
    owner_.UpdateAllLayoutTabCaptions();
    owner_.Pipeline().RefreshLayout(layoutId, SolveStep::Solve, HistoryStep::Reset);
    owner_.Pipeline().ApplyEditSpecsToggle();
    owner_.Pipeline().UpdateToolBarState();
    return true;
}
