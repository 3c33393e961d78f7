// The masterdata editor tabs: the grid, the parameter panel, value edits, Save and the preview's
// rotation.

#include "ui/core/MasterdataController.h"

#include "model/JsonText.h"
#include "ui/core/CameraDrag.h"
#include "ui/core/LayoutFiles.h"
#include "ui/core/MainController.h"
#include "ui/core/MasterdataTexts.h"
#include "ui/core/MasterdataViews.h"

#include <cmath>

namespace {

QString ModeJson(MasterdataMode mode)
{
    return QuoteJsonString(mode == MasterdataMode::Arms ? QStringLiteral("arms") : QStringLiteral("molds"));
}

}  // namespace

MasterdataController::MasterdataController(MainController& owner, const ControllerSeams& seams)
    : owner_(owner), seams_(seams)
{}

MasterdataMode MasterdataController::GridModeValue() const
{
    return MasterdataModeFromValue(owner_.State().GridMode);
}

void MasterdataController::RefreshMasterdataTab(const TabRef& tab, MasterdataRefresh refresh)
{
    (void)tab;  // the widgets move the editor into the active tab themselves
    if (refresh == MasterdataRefresh::GridPanelAndStatus)
        BuildMasterdataGrid();
    BuildArmParameterPanel();
    UpdateMasterdataStatus();
}

void MasterdataController::BuildMasterdataGrid()
{
    const MasterdataMode mode = GridModeValue();
    const std::int32_t count = MasterdataRecordCount(owner_.State().Masterdata, mode);
    if (count == 0)
        owner_.MutableState().SelectedGridRow = -1;
    else if (owner_.State().SelectedGridRow < 0 || owner_.State().SelectedGridRow >= count)
        owner_.MutableState().SelectedGridRow = 0;
    const ScopedFlag quiet = owner_.QuietHandlers();
    seams_.view.ShowMasterdataGrid(
        BuildMasterdataGridView({owner_.State().Masterdata, mode, owner_.State().SelectedGridRow,
                                 owner_.DisplayUnit(), owner_.Language()}));
}

void MasterdataController::BuildArmParameterPanel()
{
    const MasterdataPanelView panel =
        BuildMasterdataPanelView({owner_.State().Masterdata, GridModeValue(), owner_.State().SelectedGridRow,
                                  owner_.DisplayUnit(), owner_.Language()});
    {
        const ScopedFlag quiet = owner_.QuietHandlers();
        seams_.view.ShowMasterdataPanel(panel);
    }
    seams_.view.RepaintMasterdataPreview();
    if (!panel.empty)
        UpdateMasterdataStatus();
}

void MasterdataController::UpdateMasterdataStatus()
{
    seams_.view.ShowMasterdataStatus(BuildMasterdataStatusView(
        owner_.State().Masterdata, GridModeValue(), owner_.State().MasterdataDirty, owner_.Language()));
}

void MasterdataController::UpdateMasterdataToolbarStatus()
{
    seams_.view.SetStatusText(
        MasterdataToolbarStatusText(owner_.State().Masterdata, owner_.Profile().language));
    seams_.view.SetStatusDetails(
        MasterdataImportDetails(owner_.State().Masterdata, owner_.Profile().language));
}

void MasterdataController::StatusLabelClick()
{
    const QStringList details = seams_.view.StatusDetails();
    if (!details.isEmpty())
        seams_.dialogs.ShowList(details.front(), details.mid(1));
}

void MasterdataController::MasterdataRowClick(std::int32_t recordIndex)
{
    const MasterdataMode mode = GridModeValue();
    if (recordIndex < 0 || recordIndex >= MasterdataRecordCount(owner_.State().Masterdata, mode))
        return;
    owner_.MutableState().SelectedGridRow = recordIndex;
    BuildArmParameterPanel();
    seams_.session.LogUiOp(StepOp::SelectMasterdataRow,
                           QStringLiteral("{\"mode\":%1,\"index\":%2}").arg(ModeJson(mode)).arg(recordIndex),
                           QStringLiteral("Select masterdata row"), ControlRef{ControlKind::MasterdataRoot},
                           nullptr);
}

// Shows the record's stored values again in the boxes of one row or of the panel.
void MasterdataController::RewriteMasterdataBoxes(ControlKind kind, MasterdataMode mode, std::int32_t record)
{
    const ScopedFlag quiet = owner_.QuietHandlers();
    for (std::int32_t field = 1; field < 100; ++field) {
        const MasterdataFieldSpec* spec = FindMasterdataField(field);
        if (!spec)
            continue;
        const auto index = static_cast<std::size_t>(record);
        const NumberBoxModel shown =
            mode == MasterdataMode::Arms
                ? MakeMasterdataBox(*spec, owner_.State().Masterdata.arms[index], owner_.DisplayUnit())
                : MakeMasterdataBox(*spec, owner_.State().Masterdata.molds[index], owner_.DisplayUnit());
        const ControlRef box{kind, 0, EncodeMasterdataBoxTag({mode, record, field})};
        if (seams_.view.ReadNumberBox(box))
            seams_.view.WriteNumberBox(box, shown);
    }
}

void MasterdataController::MasterdataGridEditChange(const ControlRef& sender)
{
    if (owner_.State().SuppressHandlers)
        return;
    if (sender.kind != ControlKind::MasterdataBox && sender.kind != ControlKind::MasterdataPanelBox)
        return;
    const MasterdataBoxTag tag = DecodeMasterdataBoxTag(sender.index);
    const MasterdataMode mode = GridModeValue();
    if (tag.mode != mode || tag.field < 0)
        return;
    owner_.MutableState().SelectedGridRow = tag.record;
    const bool inPanel = sender.kind == ControlKind::MasterdataPanelBox;
    const std::optional<NumberBoxModel> box = seams_.view.ReadNumberBox(sender);
    const MasterdataFieldSpec* spec = FindMasterdataField(tag.field);
    if (!box || !spec || tag.record >= MasterdataRecordCount(owner_.State().Masterdata, mode))
        return;

    const auto index = static_cast<std::size_t>(tag.record);
    MasterData& data = owner_.MutableState().Masterdata;
    const EditOutcome outcome =
        mode == MasterdataMode::Arms
            ? ApplyArmEdit(data.arms[index], spec->field, *box, owner_.DisplayUnit())
            : ApplyMoldEdit(data.molds[index], spec->field, *box, owner_.DisplayUnit());
    // The box (and its row) show what the record holds: a rejected text goes back to the value.
    RewriteMasterdataBoxes(sender.kind, mode, tag.record);
    if (outcome != EditOutcome::Changed)
        return;

    ++owner_.MutableState().MasterdataRevision;
    owner_.UpdateAllLayoutTabCaptions();
    owner_.Pipeline().UpdateToolBarState();
    owner_.MutableState().MasterdataDirty = true;
    if (inPanel)
        BuildMasterdataGrid();
    else
        BuildArmParameterPanel();
    UpdateMasterdataStatus();
    seams_.view.RepaintMasterdataPreview();
    UpdateMasterdataToolbarStatus();

    const double stored = mode == MasterdataMode::Arms
                              ? MasterdataFieldValue(owner_.State().Masterdata.arms[index], spec->field)
                              : MasterdataFieldValue(owner_.State().Masterdata.molds[index], spec->field);
    const double shown = spec->length ? MicrometresInUnit(stored, owner_.DisplayUnit()) : stored;
    const QString args =
        QStringLiteral("{\"mode\":%1,\"index\":%2,\"field\":%3,\"value\":%4}")
            .arg(ModeJson(mode))
            .arg(tag.record)
            .arg(tag.field)
            .arg(FormatFixedNumber(shown, spec->field == MasterdataField::MoldWeight ? 1 : 0));
    seams_.session.LogUiOp(StepOp::SetMasterdataValue, args, QStringLiteral("Edit masterdata value"),
                           ControlRef{ControlKind::MasterdataRoot}, nullptr);
}

void MasterdataController::SaveMasterClick()
{
    if (!owner_.State().MasterdataDirty)
        return;
    const UiLanguage language = owner_.Language();
    if (!owner_.State().ReplayMode
        && seams_.dialogs.AskYesNo(UiText(MasterdataText::SaveQuestion, language)) != DialogAnswer::Yes)
        return;

    QString error;
    std::vector<QString> warnings;
    if (!seams_.workbooks.WriteBackProductSpecs(owner_.State().Masterdata, error, warnings)) {
        AppendSaveWarnings(language, warnings, error);
        if (!error.isEmpty())
            seams_.dialogs.ShowMessage(error);
        UpdateMasterdataStatus();
        return;
    }
    if (!seams_.workbooks.WriteBackSpiderSpecs(owner_.State().Masterdata, error, warnings)) {
        // The product sheet is already written: say so, and keep the edits marked unsaved.
        const QString partly = UiText(MasterdataText::PartlyWritten, language);
        QString message = error.isEmpty() ? partly : error + QStringLiteral("\r\n\r\n") + partly;
        AppendSaveWarnings(language, warnings, message);
        seams_.dialogs.ShowMessage(message);
        UpdateMasterdataStatus();
        return;
    }
    owner_.MutableState().MasterdataDirty = false;
    UpdateMasterdataStatus();
    seams_.view.SetMasterdataStatusText(UiText(MasterdataText::Saved, language));
    QString message;
    AppendSaveWarnings(language, warnings, message);
    if (!message.isEmpty())
        seams_.dialogs.ShowMessage(message);
}

void MasterdataController::PreviewMouseDown(MouseButton button, float x, float y)
{
    if (button != MouseButton::Left)
        return;
    owner_.Colors().HideColorPopup();
    MainFormState& state = owner_.MutableState();
    state.ColorTargetLayoutId = 0;
    state.ColorIndex = -1;
    state.PreviewDragActive = true;
    state.PreviewDrag = CameraDrag{x, y, CameraAngles{state.PreviewAngleH, state.PreviewAngleV}};
}

void MasterdataController::PreviewMouseMove(float x, float y)
{
    if (!owner_.State().PreviewDragActive)
        return;
    const CameraAngles angles = DraggedViewAngles(owner_.State().PreviewDrag, x, y);
    owner_.MutableState().PreviewAngleH = angles.h;
    owner_.MutableState().PreviewAngleV = angles.v;
    seams_.view.RepaintMasterdataPreview();
}

void MasterdataController::PreviewMouseUp()
{
    if (!owner_.State().PreviewDragActive)
        return;
    owner_.MutableState().PreviewDragActive = false;
    if (!HasCameraTurned(owner_.State().PreviewDrag,
                         CameraAngles{owner_.State().PreviewAngleH, owner_.State().PreviewAngleV}))
        return;
    const QString args = QStringLiteral("{\"mode\":%1,\"angleH\":%2,\"angleV\":%3}")
                             .arg(ModeJson(GridModeValue()))
                             .arg(FormatFixedNumber(owner_.State().PreviewAngleH, 1))
                             .arg(FormatFixedNumber(owner_.State().PreviewAngleV, 1));
    seams_.session.LogUiOp(StepOp::SetMasterdataPreviewView, args,
                           QStringLiteral("Rotate masterdata preview"),
                           ControlRef{ControlKind::MasterdataRoot}, nullptr);
}

void MasterdataController::BuildMasterdataTabs()
{
    owner_.MutableState().GridMode = static_cast<std::int32_t>(MasterdataMode::Molds);
    owner_.MutableState().SelectedGridRow = 0;
    BuildMasterdataGrid();
    BuildArmParameterPanel();
    UpdateMasterdataStatus();
}
