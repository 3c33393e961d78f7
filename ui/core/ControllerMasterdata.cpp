// The masterdata editor tabs: the grid, the parameter panel, value edits, Save and the preview's
// rotation.

#include "ui/core/JsonText.h"
#include "ui/core/MainController.h"
#include "ui/core/MasterdataViews.h"
#include "workbooks/MoldColours.h"

#include <cmath>

namespace {

// Drives the masterdata editor. The grid and the side panel show records of state_.Masterdata in
// one mode at a time, and state_.SelectedGridRow ties the two together. A box edit runs through
// MasterdataGridEditChange into the record; then the other view is rebuilt, the revision goes up
// and the dirty flag is set, without which SaveMasterClick does nothing. Programmatic box writes
// run under state_.SuppressHandlers so that they do not come back as edits. The preview's mouse
// handlers change camera angles, not records.
QString ModeJson(MasterdataMode mode)
{
    // The quotes are already part of the result, so the log templates take it as a bare %1.
    return QuoteJsonString(mode == MasterdataMode::Arms ? QStringLiteral("arms") : QStringLiteral("molds"));
}

}  // namespace

MasterdataMode MainController::GridModeValue() const
{
    // The state keeps the mode as a plain integer; the grid, panel, status and log all read it
    // through this conversion.
    return MasterdataModeFromValue(state_.GridMode);
}

void MainController::RefreshMasterdataTab(const TabRef& tab, MasterdataRefresh refresh)
{
    (void)tab;  // the widgets move the editor into the active tab themselves
    // The grid goes first because BuildMasterdataGrid corrects SelectedGridRow, which the panel
    // then reads.
    if (refresh == MasterdataRefresh::GridPanelAndStatus)
        BuildMasterdataGrid();
    BuildArmParameterPanel();
    // BuildArmParameterPanel skips the status when its panel is empty, so it is refreshed here as
    // well.
    UpdateMasterdataStatus();
}

void MainController::BuildMasterdataGrid()
{
    const MasterdataMode mode = GridModeValue();
    const std::int32_t count = MasterdataRecordCount(state_.Masterdata, mode);
    // Keeps the selection inside the current mode's records: with 3 records, row 2 stays and row 3
    // becomes 0; with none it is -1.
    if (count == 0)
        state_.SelectedGridRow = -1;
    else if (state_.SelectedGridRow < 0 || state_.SelectedGridRow >= count)
        state_.SelectedGridRow = 0;
    // MasterdataGridEditChange returns at once while this is set, so filling the boxes cannot
    // count as a user's edit.
    const ScopedFlag quiet(state_.SuppressHandlers);
    seams_.view.ShowMasterdataGrid(BuildMasterdataGridView(
        {state_.Masterdata, mode, state_.SelectedGridRow, DisplayUnit(), Language()}));
}

void MainController::BuildArmParameterPanel()
{
    const MasterdataPanelView panel = BuildMasterdataPanelView(
        {state_.Masterdata, GridModeValue(), state_.SelectedGridRow, DisplayUnit(), Language()});
    {
        // The inner block ends the suppression before the repaint and the status update.
        const ScopedFlag quiet(state_.SuppressHandlers);
        seams_.view.ShowMasterdataPanel(panel);
    }
    seams_.view.RepaintMasterdataPreview();
    if (!panel.empty)
        UpdateMasterdataStatus();
}

void MainController::UpdateMasterdataStatus()
{
    seams_.view.ShowMasterdataStatus(
        BuildMasterdataStatusView(state_.Masterdata, GridModeValue(), state_.MasterdataDirty, Language()));
}

void MainController::UpdateMasterdataToolbarStatus()
{
    // This is the main status line, separate from the editor's own status text; the details set
    // with it are what StatusLabelClick asks the view for.
    seams_.view.SetStatusText(MasterdataToolbarStatusText(state_.Masterdata, profile_.language));
    seams_.view.SetStatusDetails(MasterdataImportDetails(state_.Masterdata, profile_.language));
}

void MainController::StatusLabelClick()
{
    const QStringList details = seams_.view.StatusDetails();
    if (!details.isEmpty())
        seams_.dialogs.ShowMessage(details.join(QLatin1Char('\n')));
}

void MainController::MasterdataRowClick(std::int32_t recordIndex)
{
    const MasterdataMode mode = GridModeValue();
    // An index outside the current mode's records leaves the selection, the panel and the log
    // untouched.
    if (recordIndex < 0 || recordIndex >= MasterdataRecordCount(state_.Masterdata, mode))
        return;
    state_.SelectedGridRow = recordIndex;
    // Only the panel is rebuilt here; the grid keeps its widgets.
    BuildArmParameterPanel();
    seams_.session.LogUiOp(StepOp::SelectMasterdataRow,
                           QStringLiteral("{\"mode\":%1,\"index\":%2}").arg(ModeJson(mode)).arg(recordIndex),
                           QStringLiteral("Select masterdata row"), ControlRef{ControlKind::MasterdataRoot},
                           nullptr);
}

// Shows the record's stored values again in the boxes of one row or of the panel.
void MainController::RewriteMasterdataBoxes(ControlKind kind, MasterdataMode mode, std::int32_t record)
{
    const ScopedFlag quiet(state_.SuppressHandlers);
    // Walks the field ids 1 to 99 and skips those without a spec. A field numbered 100 or higher
    // would need a wider loop.
    for (std::int32_t field = 1; field < 100; ++field) {
        const MasterdataFieldSpec* spec = FindMasterdataField(field);
        if (!spec)
            continue;
        // The record has to be a valid index for this mode, since operator[] does not check it.
        const double value =
            mode == MasterdataMode::Arms
                ? MasterdataFieldValue(state_.Masterdata.arms[static_cast<std::size_t>(record)], spec->field)
                : MasterdataFieldValue(state_.Masterdata.molds[static_cast<std::size_t>(record)],
                                       spec->field);
        const ControlRef box{kind, 0, EncodeMasterdataBoxTag({mode, record, field})};
        // Not each field has a box in both views; one that cannot be read is skipped.
        if (seams_.view.ReadNumberBox(box))
            seams_.view.WriteNumberBox(box, MakeMasterdataBox(*spec, value, DisplayUnit()));
    }
}

void MainController::MasterdataGridEditChange(const ControlRef& sender)
{
    // Box writes made by the controller itself end here.
    if (state_.SuppressHandlers)
        return;
    if (sender.kind != ControlKind::MasterdataBox && sender.kind != ControlKind::MasterdataPanelBox)
        return;
    const MasterdataBoxTag tag = DecodeMasterdataBoxTag(sender.index);
    const MasterdataMode mode = GridModeValue();
    // A tag from the other mode is dropped, because its record number would address the wrong
    // list.
    if (tag.mode != mode || tag.field < 0)
        return;
    // The selection moves before the text is judged, so even a rejected edit selects its row.
    state_.SelectedGridRow = tag.record;
    const bool inPanel = sender.kind == ControlKind::MasterdataPanelBox;
    // The typed text must be read now, as RewriteMasterdataBoxes later replaces it with the stored
    // value.
    const std::optional<NumberBoxModel> box = seams_.view.ReadNumberBox(sender);
    const MasterdataFieldSpec* spec = FindMasterdataField(tag.field);
    if (!box || !spec || tag.record >= MasterdataRecordCount(state_.Masterdata, mode))
        return;

    const auto index = static_cast<std::size_t>(tag.record);
    // The display unit goes along because lengths are typed in that unit while the record holds
    // micrometres.
    const EditOutcome outcome =
        mode == MasterdataMode::Arms
            ? ApplyArmEdit(state_.Masterdata.arms[index], spec->field, *box, DisplayUnit())
            : ApplyMoldEdit(state_.Masterdata.molds[index], spec->field, *box, DisplayUnit());
    // The box (and its row) show what the record holds: a rejected text goes back to the value.
    RewriteMasterdataBoxes(sender.kind, mode, tag.record);
    // Rejected or unchanged input stops here: no new revision, no dirty flag and no log entry.
    if (outcome != EditOutcome::Changed)
        return;

    // Goes up before the captions are rebuilt, since they star pages that lag behind the current
    // revisions.
    ++state_.MasterdataRevision;
    UpdateAllLayoutTabCaptions();
    pipeline_.UpdateToolBarState();
    // Has to be set before UpdateMasterdataStatus, which passes the flag to the status view.
    state_.MasterdataDirty = true;
    // Only the opposite view needs a rebuild; the edited one was already rewritten above.
    if (inPanel)
        BuildMasterdataGrid();
    else
        BuildArmParameterPanel();
    UpdateMasterdataStatus();
    seams_.view.RepaintMasterdataPreview();
    UpdateMasterdataToolbarStatus();

    // Read back from the record, so the log holds the value that was kept and not the typed text.
    const double stored = mode == MasterdataMode::Arms
                              ? MasterdataFieldValue(state_.Masterdata.arms[index], spec->field)
                              : MasterdataFieldValue(state_.Masterdata.molds[index], spec->field);
    const double shown = spec->length ? MicrometresInUnit(stored, DisplayUnit()) : stored;
    // The value is logged as an unquoted number, with one decimal for MoldWeight and none for the
    // other fields.
    const QString args =
        QStringLiteral("{\"mode\":%1,\"index\":%2,\"field\":%3,\"value\":%4}")
            .arg(ModeJson(mode))
            .arg(tag.record)
            .arg(tag.field)
            .arg(FormatFixedNumber(shown, spec->field == MasterdataField::MoldWeight ? 1 : 0));
    seams_.session.LogUiOp(StepOp::SetMasterdataValue, args, QStringLiteral("Edit masterdata value"),
                           ControlRef{ControlKind::MasterdataRoot}, nullptr);
}

// Writes the product specs first and the spider specs second. The dirty flag is cleared only after
// both succeed, so after a failure Save can be run again.
void MainController::SaveMasterClick()
{
    if (!state_.MasterdataDirty)
        return;
    const UiLanguage language = Language();
    // In replay mode the left side is false, so no question is asked and the save goes ahead.
    if (!state_.ReplayMode
        && seams_.dialogs.AskYesNo(PickUiText(
               language, {u"将当前模具和模盘/臂主数据写入工作簿。\r\n\r\n继续？",
                          u"Write the current mold and spider/arm masterdata to the workbook.\r\n\r\n"
                          u"Continue?"}))
               != DialogAnswer::Yes)
        return;

    QString error;
    // Both writes add to the same list, so the final message can carry the warnings of either.
    std::vector<QString> warnings;
    if (!WriteBackProductSpecs(state_.Masterdata, error, language, &warnings)) {
        // The warnings are joined to the error text, so one message box shows both.
        AppendSaveWarnings(language, warnings, error);
        if (!error.isEmpty())
            seams_.dialogs.ShowMessage(error);
        UpdateMasterdataStatus();
        return;
    }
    if (!WriteBackSpiderSpecs(state_.Masterdata, error, language, &warnings)) {
        // The product sheet is already written: say so, and keep the edits marked unsaved.
        const QString partly = PickUiText(
            language, {u"工作簿已部分更新：模具规格已写入，模盘/臂规格未写入。",
                       u"The workbook is partly updated: the mold specs were written, the spider/arm "
                       u"specs were not."});
        QString message = error.isEmpty() ? partly : error + QStringLiteral("\r\n\r\n") + partly;
        AppendSaveWarnings(language, warnings, message);
        seams_.dialogs.ShowMessage(message);
        UpdateMasterdataStatus();
        return;
    }
    state_.MasterdataDirty = false;
    UpdateMasterdataStatus();
    // Comes after UpdateMasterdataStatus, which would otherwise replace this text.
    seams_.view.SetMasterdataStatusText(PickUiText(language, {u"已保存", u"Saved"}));
    QString message;
    // Without warnings the message stays empty and a successful save opens no dialog.
    AppendSaveWarnings(language, warnings, message);
    if (!message.isEmpty())
        seams_.dialogs.ShowMessage(message);
}

void MainController::PreviewMouseDown(MouseButton button, float x, float y)
{
    if (button != MouseButton::Left)
        return;
    HideColorPopup();
    // The popup's target is cleared along with it, so no colour choice stays pending during the
    // drag.
    state_.ColorTargetLayoutId = 0;
    state_.ColorIndex = -1;
    state_.PreviewDragActive = true;
    // Keeps the press point and the starting angles for the whole drag.
    state_.PreviewDrag = CameraDrag{x, y, CameraAngles{state_.PreviewAngleH, state_.PreviewAngleV}};
}

void MainController::PreviewMouseMove(float x, float y)
{
    if (!state_.PreviewDragActive)
        return;
    // Each move is worked out from the fixed start of the drag, not from the previous move, so
    // small steps do not add up errors.
    const CameraAngles angles = DraggedViewAngles(state_.PreviewDrag, x, y);
    state_.PreviewAngleH = angles.h;
    state_.PreviewAngleV = angles.v;
    seams_.view.RepaintMasterdataPreview();
}

void MainController::PreviewMouseUp()
{
    if (!state_.PreviewDragActive)
        return;
    state_.PreviewDragActive = false;
    // A click that did not turn the camera leaves no log entry.
    if (!HasCameraTurned(state_.PreviewDrag, CameraAngles{state_.PreviewAngleH, state_.PreviewAngleV}))
        return;
    // Only the final angles are logged, once per drag, with one decimal each.
    const QString args = QStringLiteral("{\"mode\":%1,\"angleH\":%2,\"angleV\":%3}")
                             .arg(ModeJson(GridModeValue()))
                             .arg(FormatFixedNumber(state_.PreviewAngleH, 1))
                             .arg(FormatFixedNumber(state_.PreviewAngleV, 1));
    seams_.session.LogUiOp(StepOp::SetMasterdataPreviewView, args,
                           QStringLiteral("Rotate masterdata preview"),
                           ControlRef{ControlKind::MasterdataRoot}, nullptr);
}

void MainController::BuildMasterdataTabs()
{
    state_.GridMode = static_cast<std::int32_t>(MasterdataMode::Molds);
    // BuildMasterdataGrid turns this into -1 if there are no molds.
    state_.SelectedGridRow = 0;
    BuildMasterdataGrid();
    BuildArmParameterPanel();
    UpdateMasterdataStatus();
}
