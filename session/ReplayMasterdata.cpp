// The masterdata tabs' steps replayed through the handlers a user drives: the tab of the step's
// list is made active as a click would, a value is written into its grid box and the box's handler
// takes it, and Save is the tabs' own (the replay answers its question Yes).

#include "session/ReplayOps.h"

#include "model/JsonReaders.h"
#include "model/Length.h"
#include "model/Text.h"
#include "ui/core/LengthBox.h"
#include "ui/core/MasterdataViews.h"
#include "workbooks/EquipmentSheet.h"

#include <QJsonValue>

#include <cmath>
#include <optional>

namespace {

constexpr float kPreviewDegreesPerPixel = 0.18F;

std::optional<MasterdataMode> StepMode(const QJsonObject& args)
{
    const QString mode = JsonGetString(args, QStringLiteral("mode"), QString());
    if (mode == QLatin1String("molds"))
        return MasterdataMode::Molds;
    if (mode == QLatin1String("arms"))
        return MasterdataMode::Arms;
    return std::nullopt;
}

// The tab of the step's list made active, as the user's click on it; false with the failure.
bool ShowStepTab(MainController& controller, StepOp op, const QJsonObject& args, MasterdataMode& mode,
                 QString& failure)
{
    const std::optional<MasterdataMode> wanted = StepMode(args);
    if (!wanted) {
        failure = QStringLiteral("Replay %1 mode must be \"molds\" or \"arms\".").arg(StepOpName(op));
        return false;
    }
    const TabKind tab = *wanted == MasterdataMode::Arms ? TabKind::ArmData : TabKind::MoldData;
    controller.Seams().view.ActivateTab(TabRef{tab, 0});
    if (controller.MasterdataEditor().GridMode != *wanted) {
        failure = QStringLiteral("Replay could not show the masterdata tab.");
        return false;
    }
    mode = *wanted;
    return true;
}

// The unit a step's length is written in: "mm", "in", or the display unit when the step names none
// (steps logged before lengths carried their unit).
bool StepUnit(const QJsonObject& args, LengthUnit display, LengthUnit& unit)
{
    const QJsonValue value = args.value(QStringLiteral("unit"));
    if (value.isUndefined()) {
        unit = display;
        return true;
    }
    for (const LengthUnit candidate : {LengthUnit::Millimetre, LengthUnit::Inch}) {
        if (value.toString() == LengthUnitSymbol(candidate)) {
            unit = candidate;
            return true;
        }
    }
    return false;
}

// The box as the user leaves it after typing: the text, and the value the box shows for it.
NumberBoxModel Typed(NumberBoxModel box, const QString& text)
{
    box.text = text;
    box.value = ParseNumberBoxText(box).value_or(box.value);
    return box;
}

// The text the step types into the box, in the display unit; false with the failure when the
// step's value is of the wrong kind for the field.
bool TypedText(const QJsonObject& args, const MasterdataFieldSpec& spec, LengthUnit display, QString& text,
               QString& failure)
{
    const QJsonValue value = args.value(QStringLiteral("value"));
    LengthUnit unit = display;
    if (spec.length && !StepUnit(args, display, unit)) {
        failure = QStringLiteral("Replay SetMasterdataValue unit must be \"mm\" or \"in\".");
        return false;
    }
    if (spec.field == MasterdataField::Riser && value.isString()) {
        text = value.toString();
        if (unit != display) {
            bool outOfRange = false;
            bool unread = false;
            const std::vector<Length> risers = ParseRiserList(text, &outOfRange, &unread, unit);
            if (!outOfRange && !unread)  // else the box refuses the text as it stands
                text = RiserListText(risers, display, QStringLiteral(","));
        }
        return true;
    }
    if (!value.isDouble() || !std::isfinite(value.toDouble())) {
        failure =
            spec.field == MasterdataField::Riser
                ? QStringLiteral("Replay SetMasterdataValue value must be a riser list text or a number.")
                : QStringLiteral("Replay SetMasterdataValue value must be a number.");
        return false;
    }
    const double number = value.toDouble();
    if (!spec.length) {
        text = QString::number(number, 'g', 15);
        return true;
    }
    Length micrometres = 0;
    if (!TryRoundMicrometres(number * static_cast<double>(MicrometresPerUnit(unit)), micrometres)) {
        text = QString::number(number, 'g', 15);  // the box refuses it as a typed text
        return true;
    }
    text =
        FormatLengthText(micrometres, display, static_cast<std::uint32_t>(LengthBoxDecimals(display)), true);
    return true;
}

bool SelectRow(MainController& controller, const QJsonObject& args, QString& failure)
{
    MasterdataMode mode = MasterdataMode::Molds;
    if (!ShowStepTab(controller, StepOp::SelectMasterdataRow, args, mode, failure))
        return false;
    const std::int32_t index = JsonGetInt(args, QStringLiteral("index"), -1);
    if (index < 0 || index >= MasterdataRecordCount(controller.Masterdata().Data(), mode)) {
        failure = QStringLiteral("Replay masterdata row is invalid.");
        return false;
    }
    controller.MasterdataRowClick(index);
    if (controller.MasterdataEditor().SelectedGridRow == index)
        return true;
    failure = QStringLiteral("Replay masterdata row selection did not apply.");
    return false;
}

bool SetValue(MainController& controller, const QJsonObject& args, QString& failure)
{
    MasterdataMode mode = MasterdataMode::Molds;
    if (!ShowStepTab(controller, StepOp::SetMasterdataValue, args, mode, failure))
        return false;
    const std::int32_t index = JsonGetInt(args, QStringLiteral("index"), -1);
    const MasterdataFieldSpec* spec = FindMasterdataField(JsonGetInt(args, QStringLiteral("field"), -1));
    const MasterData& data = controller.Masterdata().Data();
    const ControlRef box = MasterdataBoxRef(ControlKind::MasterdataBox,
                                            {mode, index, spec ? static_cast<std::int32_t>(spec->field) : 0});
    const std::optional<NumberBoxModel> shown = controller.Seams().view.ReadNumberBox(box);
    if (!spec || index < 0 || index >= MasterdataRecordCount(data, mode) || !shown) {
        failure = QStringLiteral("Replay SetMasterdataValue target is invalid.");
        return false;
    }
    const LengthUnit display = controller.DisplayUnit();
    QString text;
    if (!TypedText(args, *spec, display, text, failure))
        return false;
    const NumberBoxModel typed = Typed(*shown, text);

    // What the record must hold once the handler took the value, by the editor's own rule.
    const auto record = static_cast<std::size_t>(index);
    MoldRecord expectedMold = mode == MasterdataMode::Molds ? data.molds[record] : MoldRecord{};
    ArmModel expectedArm = mode == MasterdataMode::Arms ? data.arms[record] : ArmModel{};
    if (mode == MasterdataMode::Arms)
        ApplyArmEdit(expectedArm, spec->field, typed, display);
    else
        ApplyMoldEdit(expectedMold, spec->field, typed, display);

    {
        const ScopedFlag quiet = controller.QuietHandlers();
        controller.Seams().view.WriteNumberBox(box, typed);
    }
    controller.MasterdataGridEditChange(box);
    const QString refusal = controller.MasterdataEditor().Refusal;
    if (!refusal.isEmpty()) {
        failure = QStringLiteral("Replay SetMasterdataValue was refused: ") + refusal;
        return false;
    }
    const MasterData& after = controller.Masterdata().Data();
    const bool reached = mode == MasterdataMode::Arms
                             ? record < after.arms.size() && after.arms[record] == expectedArm
                             : record < after.molds.size() && after.molds[record] == expectedMold;
    if (reached)
        return true;
    failure = QStringLiteral("Replay SetMasterdataValue did not reach the requested value.");
    return false;
}

bool Save(MainController& controller, const QJsonObject& args, QString& failure)
{
    MasterdataMode mode = MasterdataMode::Molds;
    if (!ShowStepTab(controller, StepOp::SaveMasterdata, args, mode, failure))
        return false;
    controller.TakeReplayMessage();
    controller.SaveMasterClick();
    if (!controller.Masterdata().HasUnsavedEdits())
        return true;
    // The save's own message says which cells it left and why.
    const QString said = TrimBlanks(controller.TakeReplayMessage());
    failure = QStringLiteral("Replay SaveMasterdata left edits unsaved.");
    if (!said.isEmpty())
        failure = QStringLiteral("Replay SaveMasterdata left edits unsaved: ") + said;
    return false;
}

// The preview turned by a drag from its angles to the step's.
bool TurnPreview(MainController& controller, const QJsonObject& args, QString& failure)
{
    MasterdataMode mode = MasterdataMode::Molds;
    if (!ShowStepTab(controller, StepOp::SetMasterdataPreviewView, args, mode, failure))
        return false;
    const MasterdataEditorState& editor = controller.MasterdataEditor();
    const auto h = static_cast<float>(JsonGetDouble(args, QStringLiteral("angleH"), editor.PreviewAngleH));
    const auto v = static_cast<float>(JsonGetDouble(args, QStringLiteral("angleV"), editor.PreviewAngleV));
    controller.PreviewMouseDown(MouseButton::Left, 0, 0);
    controller.PreviewMouseMove((h - editor.PreviewAngleH) / kPreviewDegreesPerPixel,
                                (editor.PreviewAngleV - v) / kPreviewDegreesPerPixel);
    controller.PreviewMouseUp();
    return true;
}

}  // namespace

bool ReplayMasterdataOp(MainController& controller, StepOp op, const QJsonObject& args, QString& failure)
{
    MasterdataMode mode = MasterdataMode::Molds;
    switch (op) {
    case StepOp::SelectMasterdataMode: return ShowStepTab(controller, op, args, mode, failure);
    case StepOp::SelectMasterdataRow: return SelectRow(controller, args, failure);
    case StepOp::SetMasterdataValue: return SetValue(controller, args, failure);
    case StepOp::SaveMasterdata: return Save(controller, args, failure);
    case StepOp::SetMasterdataPreviewView: return TurnPreview(controller, args, failure);
    default: break;
    }
    failure = QStringLiteral("Replay does not support op: ") + StepOpName(op);
    return false;
}
