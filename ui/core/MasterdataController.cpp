// The masterdata editor tabs: the grid, the parameter panel, value edits, Save and the preview's
// rotation.

#include "ui/core/MasterdataController.h"

#include "model/JsonText.h"
#include "model/Text.h"
#include "ui/core/CameraDrag.h"
#include "ui/core/LayoutFiles.h"
#include "ui/core/ColorPopupController.h"
#include "ui/core/ControllerCalls.h"
#include "ui/core/ControllerSeams.h"
#include "ui/core/MainFormState.h"
#include "ui/core/MasterdataChanges.h"
#include "ui/core/PagePipeline.h"
#include "ui/core/MasterdataTexts.h"
#include "ui/core/MasterdataStore.h"
#include "ui/core/MasterdataViews.h"
#include "ui/core/UnsavedWork.h"
#include "ui/core/WriteBackTexts.h"

#include <QFileInfo>

#include <cmath>

namespace {

QString WorkbookName(const MasterData& masterdata)
{
    // The questions name the workbook by its file name alone, without the folder.
    return QFileInfo(masterdata.workbookPath).fileName();
}

}  // namespace

MasterdataController::MasterdataController(IControllerCalls& calls, HandlerFlags& flags,
                                           MasterdataStore& masterdata, PagePipeline& pipeline,
                                           ColorPopupController& colors, WindowSeams seams, StepLog& steps)
    : calls_(calls),
      state_(flags),
      masterdata_(masterdata),
      pipeline_(pipeline),
      colors_(colors),
      seams_(seams),
      steps_(steps)
{}

void MasterdataController::RefreshMasterdataTab(const TabRef& tab, MasterdataRefresh refresh)
{
    (void)tab;  // the widgets move the editor into the active tab themselves
    // The grid goes first because building it may correct the selected row, which the panel then
    // reads.
    if (refresh == MasterdataRefresh::GridPanelAndStatus)
        BuildMasterdataGrid();
    BuildArmParameterPanel();
    UpdateMasterdataStatus();
}

void MasterdataController::BuildMasterdataGrid()
{
    const MasterdataMode mode = editor_.GridMode;
    const std::int32_t count = MasterdataRecordCount(masterdata_.Data(), mode);
    // Keeps the selection valid for the current list: -1 without records, otherwise a row that
    // exists. Row 7 in a list of 5 falls back to row 0.
    if (count == 0)
        editor_.SelectedGridRow = -1;
    else if (editor_.SelectedGridRow < 0 || editor_.SelectedGridRow >= count)
        editor_.SelectedGridRow = 0;
    // Filling the controls can set off their change handlers. While this flag is up,
    // MasterdataGridEditChange returns at once, so the program's own writing is not taken for an
    // edit by the user.
    const ScopedFlag quiet = ScopedFlag(state_.SuppressHandlers);
    seams_.view.ShowMasterdataGrid(BuildMasterdataGridView(
        {masterdata_.Data(), mode, editor_.SelectedGridRow, calls_.DisplayUnit(), calls_.Language()}));
}

void MasterdataController::BuildArmParameterPanel()
{
    // Built from the selected row as it stands, so callers set SelectedGridRow before they call
    // this.
    const MasterdataPanelView panel =
        BuildMasterdataPanelView({masterdata_.Data(), editor_.GridMode, editor_.SelectedGridRow,
                                  calls_.DisplayUnit(), calls_.Language()});
    {
        const ScopedFlag quiet = ScopedFlag(state_.SuppressHandlers);
        seams_.view.ShowMasterdataPanel(panel);
    }
    seams_.view.RepaintMasterdataPreview();
    if (!panel.empty)
        UpdateMasterdataStatus();
}

void MasterdataController::UpdateMasterdataStatus()
{
    // Each tab tells of its own list's edits.
    MasterdataStatusView status =
        BuildMasterdataStatusView(masterdata_.Data(), editor_.GridMode,
                                  masterdata_.HasUnsavedEdits(editor_.GridMode), calls_.Language());
    // A refusal takes the place of the normal status text and survives later refreshes, until an
    // entry that is not refused clears it.
    if (!editor_.Refusal.isEmpty()) {
        status.text = editor_.Refusal;
        status.refused = true;
    }
    seams_.view.ShowMasterdataStatus(status);
}

void MasterdataController::UpdateMasterdataToolbarStatus()
{
    // The line and its details are set together from the same data, so the list opened by a click
    // matches the count shown.
    seams_.view.SetStatusText(MasterdataToolbarStatusText(masterdata_.Data(), calls_.Language()));
    seams_.view.SetStatusDetails(MasterdataImportDetails(masterdata_.Data(), calls_.Language()));
}

void MasterdataController::StatusLabelClick()
{
    // The first entry is the heading and the others are the messages. Without import messages the
    // list is empty and the click does nothing.
    const QStringList details = seams_.view.StatusDetails();
    if (!details.isEmpty())
        seams_.dialogs.ShowList(details.front(), details.mid(1));
}

void MasterdataController::MasterdataRowClick(std::int32_t recordIndex)
{
    const MasterdataMode mode = editor_.GridMode;
    // An index outside the current list changes nothing and logs no step.
    if (recordIndex < 0 || recordIndex >= MasterdataRecordCount(masterdata_.Data(), mode))
        return;
    editor_.SelectedGridRow = recordIndex;
    BuildArmParameterPanel();
    steps_.Log(StepOp::SelectMasterdataRow, nullptr, MasterdataRowStep(mode, recordIndex));
}

// Shows the record's stored values again in the boxes of one row or of the panel.
void MasterdataController::RewriteMasterdataBoxes(ControlKind kind, MasterdataMode mode, std::int32_t record)
{
    // Without the flag, each box written here could come back to MasterdataGridEditChange as a new
    // edit.
    const ScopedFlag quiet = ScopedFlag(state_.SuppressHandlers);
    // Field numbers from 1 to 99 are tried and the gaps skipped; a field numbered 100 or higher
    // would not be rewritten.
    for (std::int32_t field = 1; field < 100; ++field) {
        const MasterdataFieldSpec* spec = FindMasterdataField(field);
        if (!spec)
            continue;
        const auto index = static_cast<std::size_t>(record);
        // Made from the record as it is after the edit: the accepted value in the box's own
        // format, or the old value when the entry was refused.
        const NumberBoxModel shown =
            mode == MasterdataMode::Arms
                ? MakeMasterdataBox(*spec, masterdata_.Data().arms[index], calls_.DisplayUnit())
                : MakeMasterdataBox(*spec, masterdata_.Data().molds[index], calls_.DisplayUnit());
        const ControlRef box = MasterdataBoxRef(kind, {mode, record, field});
        seams_.view.WriteExistingNumberBox(box, shown);
    }
}

// Takes one changed box from the grid or the panel, lets the store accept or refuse its text, and
// writes the stored values back into the boxes. A refusal ends with the status line; a real change
// goes on to the tab captions, the toolbar, the other view of the record, the preview and the step
// log.
void MasterdataController::MasterdataGridEditChange(const ControlRef& sender)
{
    if (state_.SuppressHandlers)
        return;
    if (sender.kind != ControlKind::MasterdataBox && sender.kind != ControlKind::MasterdataPanelBox)
        return;
    const MasterdataBoxTag tag = MasterdataBoxTagOf(sender);
    const MasterdataMode mode = editor_.GridMode;
    // The record number counts within the list of its own mode, so a box of the other list would
    // point at the wrong record.
    if (tag.mode != mode)
        return;
    // The selection moves to the edited record even when the entry is refused later on, so the
    // panel follows it.
    editor_.SelectedGridRow = tag.record;
    const bool inPanel = sender.kind == ControlKind::MasterdataPanelBox;
    const std::optional<NumberBoxModel> box = seams_.view.ReadNumberBox(sender);
    const MasterdataFieldSpec* spec = FindMasterdataField(tag.field);
    // A box the view cannot read, an unknown field or a row past the end of the list stops here,
    // before the index is used on the records.
    if (!box || !spec || tag.record >= MasterdataRecordCount(masterdata_.Data(), mode))
        return;

    const auto index = static_cast<std::size_t>(tag.record);
    // The store interprets the text in the display unit and reports two things: the refusal, if
    // there was one, and whether the record really changed.
    const EditResult result = mode == MasterdataMode::Arms
                                  ? masterdata_.EditArm(index, spec->field, *box, calls_.DisplayUnit())
                                  : masterdata_.EditMold(index, spec->field, *box, calls_.DisplayUnit());
    // The box (and its row) show what the record holds: a refused text goes back to the value, and
    // the status line says why.
    RewriteMasterdataBoxes(sender.kind, mode, tag.record);
    if (result.refusal != EditRefusal::None) {
        const MasterData& data = masterdata_.Data();
        const QString record = mode == MasterdataMode::Arms ? data.arms[index].model : data.molds[index].name;
        // Kept in the editor and not just shown once, so that UpdateMasterdataStatus can repeat it
        // on each refresh.
        editor_.Refusal = RefusedEditText(
            {record, spec->field, *box, result.refusal, calls_.DisplayUnit(), calls_.Language()});
        if (!inPanel)
            BuildArmParameterPanel();  // the panel shows the record the refusal speaks of
        UpdateMasterdataStatus();
        return;
    }
    // Stands before the test for a change: an entry that is accepted but equals the stored value
    // must also remove the old refusal.
    if (!editor_.Refusal.isEmpty()) {
        editor_.Refusal.clear();
        UpdateMasterdataStatus();
    }
    // Without a change there is nothing to redraw and no step to log.
    if (result.outcome != EditOutcome::Changed)
        return;
    {
        // Typed back to what the workbook holds: the list's edits are no edits any more.
        const MasterData& saved = masterdata_.Saved();
        const MasterData& data = masterdata_.Data();
        const bool arms = mode == MasterdataMode::Arms;
        // The other list is passed as an empty span, so its pending edits cannot keep this list
        // marked as edited.
        const MasterdataRecords before =
            arms ? MasterdataRecords{{}, saved.arms} : MasterdataRecords{saved.molds, {}};
        const MasterdataRecords after =
            arms ? MasterdataRecords{{}, data.arms} : MasterdataRecords{data.molds, {}};
        // Uses the same comparison as the save question. For example, a weight changed from 70 to
        // 72 and back to 70 leaves no line, and the list's edits are dropped. This comes before
        // the refreshes below because the status line reads the unsaved state.
        if (MasterdataChangeLines(before, after, calls_.DisplayUnit(), calls_.Language()).isEmpty())
            masterdata_.DropEditsOf(mode);
    }

    calls_.UpdateAllLayoutTabCaptions();  // the pages' copies are older now
    pipeline_.Views().UpdateToolBarState();
    // The boxes of the edited side were rewritten above, so only the opposite view is rebuilt: the
    // grid after an edit in the panel, the panel after one in the grid.
    if (inPanel)
        BuildMasterdataGrid();
    else
        BuildArmParameterPanel();
    UpdateMasterdataStatus();
    seams_.view.RepaintMasterdataPreview();
    UpdateMasterdataToolbarStatus();

    // Logged after the edit because ValueStep reads the value back from the record.
    steps_.Log(StepOp::SetMasterdataValue, nullptr, ValueStep(tag, *spec, *box));
}

// The step of an accepted value, replayable as it stands: the value the record took, a length in
// the unit the box showed with that unit's decimals, and a riser list as the text the box took.
StepArgs MasterdataController::ValueStep(const MasterdataBoxTag& tag, const MasterdataFieldSpec& spec,
                                         const NumberBoxModel& box) const
{
    const LengthUnit unit = calls_.DisplayUnit();
    const auto index = static_cast<std::size_t>(tag.record);
    // The risers have no single number to read from the record, so this step is made from the
    // box's text.
    if (spec.field == MasterdataField::Riser)
        return MasterdataRiserStep(tag.mode, tag.record, tag.field, TrimBlanks(box.text), unit);
    const double stored = tag.mode == MasterdataMode::Arms
                              ? MasterdataFieldValue(masterdata_.Data().arms[index], spec.field)
                              : MasterdataFieldValue(masterdata_.Data().molds[index], spec.field);
    if (spec.length)
        return MasterdataLengthStep(tag.mode, tag.record, tag.field, static_cast<Length>(stored), unit);
    return MasterdataValueStep(tag.mode, tag.record, tag.field, stored, spec.decimals);
}

void MasterdataController::SaveMasterClick()
{
    // This asks about both lists; the lines below then tell whether any value still differs from
    // the workbook.
    if (!masterdata_.HasUnsavedEdits())
        return;
    const UiLanguage language = calls_.Language();
    const QStringList changes = PendingChangeLines();
    if (changes.isEmpty()) {
        // Edited back to what the workbook holds: nothing to write.
        KeepAsSaved();
        // Set after KeepAsSaved, which refreshes the status line and would replace this text.
        seams_.view.SetMasterdataStatusText(UiText(MasterdataText::NothingToSave, language));
        return;
    }
    // The question covers the changes of both lists, whichever tab is open, and cuts a long list
    // short.
    const QString question =
        UiText(MasterdataText::SaveListQuestion, language)
            .arg(WorkbookName(masterdata_.Data()),
                 WithAddedColumns(FirstListedLines(changes, language).join(QStringLiteral("\r\n")),
                                  masterdata_.ColumnsToAdd(), language));
    // Any answer but Yes leaves the edits in memory, still unsaved.
    if (seams_.dialogs.AskYesNo(question) != DialogAnswer::Yes)
        return;
    WriteEdits();
}

void MasterdataController::SaveFromToolbar()
{
    // As the tab's own Save button: only a tab with edits of its own saves.
    if (masterdata_.HasUnsavedEdits(editor_.GridMode)) {
        SaveMasterClick();
        return;
    }
    seams_.view.SetMasterdataStatusText(UiText(MasterdataText::NothingToSave, calls_.Language()));
}

// Writes the edits of both lists without asking first, apart from the overwrite question. The
// result is true only when everything was written; ConfirmDiscardEdits relies on that to decide
// whether the edits may be left behind.
bool MasterdataController::WriteEdits()
{
    const UiLanguage language = calls_.Language();
    // The first try does not overwrite a workbook that changed on disk but reports it. After a Yes
    // the second report replaces the first, so everything below speaks of the last try; after any
    // other answer the first report is the one dealt with.
    WriteReport report = masterdata_.WriteEdits(language);
    // Another program's changes are written over only when the user says so.
    if (report.changedOnDisk
        && seams_.dialogs.AskOverwrite(
               UiText(FileGuardText::OverwriteQuestion, language).arg(masterdata_.Data().workbookPath))
               == DialogAnswer::Yes)
        report = masterdata_.WriteEdits(language, ChangedFile::Overwrite);
    for (const QString& cell : report.cellsWritten)
        seams_.session.LogDebug(QStringLiteral("Masterdata warning: ") + cell);
    // Rows may have come or gone with the new reading, so both views are rebuilt; building the
    // grid also brings the selection back into range.
    if (report.reread) {
        // The workbook had changed: memory now holds it, and the pages compare against it.
        calls_.UpdateAllLayoutTabCaptions();
        pipeline_.Views().UpdateToolBarState();
        BuildMasterdataGrid();
        BuildArmParameterPanel();
    }
    UpdateMasterdataToolbarStatus();  // the import's warnings, its own writes among them, as read now
    UpdateMasterdataStatus();
    // Has to follow UpdateMasterdataStatus, which would otherwise replace it with the normal text.
    if (report.outcome == WriteOutcome::AllWritten)
        seams_.view.SetMasterdataStatusText(UiText(MasterdataText::Saved, language));
    // Every save the user asked for is a step, however it went: a replay asks for it again.
    steps_.Log(StepOp::SaveMasterdata, nullptr, MasterdataSaveStep(editor_.GridMode));
    // Shown last, when the views are up to date and the step is logged.
    if (!report.message.isEmpty())
        seams_.dialogs.ShowMessage(report.message);
    return report.outcome == WriteOutcome::AllWritten;
}

void MasterdataController::KeepAsSaved()
{
    masterdata_.ForgetEditsEqualToSaved();
    UpdateMasterdataStatus();
}

QStringList MasterdataController::PendingChangeLines() const
{
    // Uses the interface language; the overload below lets the caller name another one.
    return PendingChangeLines(calls_.Language());
}

QStringList MasterdataController::PendingChangeLines(UiLanguage language) const
{
    // With no edits marked, the two copies need not be compared. The result can be empty even with
    // edits marked, when the values are back to what was saved.
    if (!masterdata_.HasUnsavedEdits())
        return {};
    const MasterData& saved = masterdata_.Saved();
    const MasterData& data = masterdata_.Data();
    // The spans only look into the store's records and are used up within this call.
    return MasterdataChangeLines({saved.molds, saved.arms}, {data.molds, data.arms}, calls_.DisplayUnit(),
                                 language);
}

// Tells whether the caller may go on: true when nothing differs, when the user discards, or when
// the save wrote everything. Cancel and a save that did not fully succeed give false, so the edits
// are not lost.
bool MasterdataController::ConfirmDiscardEdits()
{
    const QStringList changes = PendingChangeLines();
    if (changes.isEmpty())
        return true;
    const UiLanguage language = calls_.Language();
    // The common question supplies everything but the text, which is replaced to name the workbook
    // and list the changes.
    SaveChangesQuestion question = UnsavedChangesQuestion(QString(), language);
    question.text = UiText(MasterdataText::CloseQuestion, language)
                        .arg(WorkbookName(masterdata_.Data()),
                             WithAddedColumns(FirstListedLines(changes, language).join(QLatin1Char('\n')),
                                              masterdata_.ColumnsToAdd(), language));
    switch (seams_.dialogs.AskSaveChanges(question)) {
    case SaveChoice::Save: return WriteEdits();
    // Nothing is undone here: the edits stay in the store, and the caller only learns that it may
    // leave them.
    case SaveChoice::Discard: return true;
    case SaveChoice::Cancel: break;
    }
    return false;
}

// Brings the editor in line after molds were written to the workbook from elsewhere. The indices
// matter only when the workbook was not read again, since a new reading rebuilds the whole grid.
void MasterdataController::MoldsWrittenBack(const std::vector<std::size_t>& indices, bool readAgain)
{
    // The store already holds what the workbook took; the views follow it. A workbook read again
    // may hold other rows: the grid is built anew then.
    if (readAgain) {
        BuildMasterdataGrid();
        // Follows the grid, which may have moved the selection to a row that still exists.
        BuildArmParameterPanel();
    } else if (editor_.GridMode == MasterdataMode::Molds) {
        // With the arms on show there are no mold boxes to rewrite, so this branch runs for the
        // mold list only. Single rows are rewritten and the rest of the grid is left as it is.
        const std::size_t count = masterdata_.Data().molds.size();
        for (const std::size_t index : indices) {
            // An index past the end of the list is skipped, because the boxes are filled straight
            // from that record.
            if (index >= count)
                continue;
            const auto record = static_cast<std::int32_t>(index);
            RewriteMasterdataBoxes(ControlKind::MasterdataBox, MasterdataMode::Molds, record);
            // The panel shows just the selected record, so its boxes change only when that one was
            // written.
            if (record == editor_.SelectedGridRow)
                RewriteMasterdataBoxes(ControlKind::MasterdataPanelBox, MasterdataMode::Molds, record);
        }
    }
    UpdateMasterdataStatus();
    UpdateMasterdataToolbarStatus();  // the warnings of the workbook as read after the write
    seams_.view.RepaintMasterdataPreview();
}

TabRef MasterdataController::EditorTab() const
{
    return TabRef{editor_.GridMode == MasterdataMode::Arms ? TabKind::ArmData : TabKind::MoldData, 0};
}

void MasterdataController::PreviewMouseDown(MouseButton button, float x, float y)
{
    if (button != MouseButton::Left)
        return;
    colors_.HideColorPopup();
    editor_.PreviewDragActive = true;
    // Holds the pointer position and the angles at the moment of the press. PreviewMouseMove works
    // out each view from this start and not from the previous move, so rounding does not add up
    // during a drag.
    editor_.PreviewDrag = CameraDrag{x, y, CameraAngles{editor_.PreviewAngleH, editor_.PreviewAngleV}};
}

void MasterdataController::PreviewMouseMove(float x, float y)
{
    // Moves without a press before them do not turn the preview.
    if (!editor_.PreviewDragActive)
        return;
    const CameraAngles angles = DraggedViewAngles(editor_.PreviewDrag, x, y);
    editor_.PreviewAngleH = angles.h;
    editor_.PreviewAngleV = angles.v;
    seams_.view.RepaintMasterdataPreview();
}

void MasterdataController::PreviewMouseUp()
{
    if (!editor_.PreviewDragActive)
        return;
    editor_.PreviewDragActive = false;
    // A press and release that did not turn the view logs nothing. A real drag gives a single step
    // with the final angles, however many moves it took.
    if (!HasCameraTurned(editor_.PreviewDrag, CameraAngles{editor_.PreviewAngleH, editor_.PreviewAngleV}))
        return;
    steps_.Log(StepOp::SetMasterdataPreviewView, nullptr,
               MasterdataPreviewStep(editor_.GridMode, editor_.PreviewAngleH, editor_.PreviewAngleV));
}

void MasterdataController::BuildMasterdataTabs()
{
    // The editor starts on the mold list. Mode and row are set first, because the three calls
    // below read them; with no molds, the grid build turns row 0 into -1.
    editor_.GridMode = MasterdataMode::Molds;
    editor_.SelectedGridRow = 0;
    BuildMasterdataGrid();
    BuildArmParameterPanel();
    UpdateMasterdataStatus();
}

void MasterdataController::ShowChosenTab(const TabRef& tab)
{
    // Any tab kind other than ArmData counts as the mold list.
    const MasterdataMode mode = tab.kind == TabKind::ArmData ? MasterdataMode::Arms : MasterdataMode::Molds;
    // Coming back to the list already shown keeps the grid and the selected row, and logs no step.
    if (editor_.GridMode == mode) {
        RefreshMasterdataTab(tab, MasterdataRefresh::PanelAndStatus);
        return;
    }
    // The row number belonged to the other list, so the selection starts again at the top. A drag
    // still open is ended too, or the next mouse move would go on turning the preview.
    editor_.GridMode = mode;
    editor_.SelectedGridRow = 0;
    editor_.PreviewDragActive = false;
    RefreshMasterdataTab(tab, MasterdataRefresh::GridPanelAndStatus);
    steps_.Log(StepOp::SelectMasterdataMode, nullptr, MasterdataModeStep(editor_.GridMode));
}
