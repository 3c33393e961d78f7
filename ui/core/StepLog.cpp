/*
 * Builds the record of each user step and passes it to the session log. A builder starts an
 * ArgsText, with the page's layoutId or the masterdata mode as its first key, chains the remaining
 * keys and ends with Step, which packs the JSON, the summary and the picture flag into a StepArgs.
 * StepLog::Log then decides whether the step is written and which root is pictured. The builders
 * only read the page they are given, so a record shows the page as it stands when the builder is
 * called.
 */
#include "ui/core/StepLog.h"

#include "model/ArmGeometry.h"
#include "model/Length.h"
#include "model/JsonText.h"
#include "ui/core/LengthBox.h"
#include "ui/core/MasterdataEdits.h"
#include "ui/core/WhatIfEdits.h"

void StepLog::Log(StepOp op, const LayoutPage* page, const StepArgs& args)
{
    // The caller has already built args by now, so a builder's indexes must be valid even while
    // the log is quiet.
    if (quiet_)
        return;
    ControlRef shot;
    // A step that asks for no picture leaves shot at its default and is still logged with its JSON
    // and summary.
    if (args.picture)
        shot = page ? ControlRef{ControlKind::PageRoot, page->layoutId, 0, 0}
                    : ControlRef{ControlKind::MasterdataRoot, 0, 0, 0};
    session_.LogUiOp(op, args.json, args.summary, shot, page);
}

namespace {

// One arguments object, keys in the order they are added. Values are appended, never substituted,
// so a name holding "%1" stays as it is.
class ArgsText {
public:
    // The digits go through Raw as finished JSON, so the number stands without quotes.
    ArgsText& Int(const char* key, std::int64_t value) { return Raw(key, QString::number(value)); }
    ArgsText& Text(const char* key, const QString& value)
    {
        object_.AddString(key, value);
        return *this;
    }
    // The caller picks the decimals for each key: speeds, angles and weights use 1, the 3D zoom
    // uses 2.
    ArgsText& Fixed(const char* key, double value, std::int32_t decimals)
    {
        return Raw(key, FormatFixedNumber(value, decimals));
    }
    ArgsText& Bool(const char* key, bool value)
    {
        object_.AddBool(key, value);
        return *this;
    }
    ArgsText& Rect(const char* key, const PlacedMold& copy) { return Raw(key, BuildRectJson(copy)); }
    // The text is added as it comes, so it must already be valid JSON, such as a number or an
    // object. Names and other free text belong in Text.
    ArgsText& Raw(const char* key, const QString& json)
    {
        object_.Add(key, json);
        return *this;
    }
    // Returns its result by value. The chain often runs on a temporary ArgsText that dies at the
    // end of the statement, so nothing in the StepArgs may refer back to it.
    StepArgs Step(const QString& summary, bool picture = true) const
    {
        return StepArgs{object_.Text(), summary, picture};
    }

private:
    JsonObjectText object_;
};

// Start of the steps on a whole page (new, close, save, open), which carry the page's name beside
// its id. Steps inside a page start from IdKey.
ArgsText PageKeys(const PageDocument& page)
{
    ArgsText args;
    args.Int("layoutId", page.layoutId).Text("layoutName", page.layoutName);
    return args;
}

ArgsText IdKey(const PageDocument& page)
{
    ArgsText args;
    args.Int("layoutId", page.layoutId);
    return args;
}

// The mold a request or colour step names: its index, number and name.
ArgsText MoldKeys(const PageDocument& page, std::int32_t moldIndex)
{
    // moldIndex must name a mold of this page; it is used here without a range check.
    const MoldRecord& mold = page.molds[static_cast<std::size_t>(moldIndex)];
    ArgsText args = IdKey(page);
    args.Int("moldIndex", moldIndex).Int("moldSeq", mold.seq).Text("moldName", mold.name);
    return args;
}

QString ModeName(MasterdataMode mode)
{
    // Any mode other than Arms is written as "molds", so a new mode needs its own case here.
    return mode == MasterdataMode::Arms ? QStringLiteral("arms") : QStringLiteral("molds");
}

ArgsText SpeedKeys(const PageDocument& page)
{
    ArgsText args = IdKey(page);
    args.Fixed("majorRpm", page.simMajorRpm, 1).Fixed("minorRpm", page.simMinorRpm, 1);
    return args;
}

}  // namespace

StepArgs NewLayoutStep(const PageDocument& page)
{
    return PageKeys(page).Step(QStringLiteral("Create new layout page"));
}

StepArgs CloseLayoutStep(const PageDocument& page)
{
    return PageKeys(page).Step(QStringLiteral("Close layout page"));
}

StepArgs SaveLayoutStep(const PageDocument& page, const QString& file)
{
    return PageKeys(page).Text("file", file).Step(QStringLiteral("Save layout workbook"));
}

// armIndex is the page's current selection, so the file has to be applied to the page before this
// is called.
StepArgs OpenLayoutStep(const PageDocument& page, const QString& file)
{
    return PageKeys(page)
        .Text("file", file)
        .Int("armIndex", page.selectedArm)
        .Step(QStringLiteral("Open saved layout"));
}

// The quantity is read from the page and not passed in, so the new value must be stored first;
// called earlier, this would log the old one.
StepArgs QuantityStep(const PageDocument& page, std::int32_t moldIndex)
{
    return MoldKeys(page, moldIndex)
        .Int("qty", page.quantities[static_cast<std::size_t>(moldIndex)])
        .Step(QStringLiteral("Set requested mold quantity"));
}

// The arm comes from the parameter, not from page.selectedArm, and must be an index into
// page.arms.
StepArgs ArmStep(const PageDocument& page, std::int32_t armIndex)
{
    return IdKey(page)
        .Int("armIndex", armIndex)
        .Text("model", ArmDisplayName(page.arms[static_cast<std::size_t>(armIndex)]))
        .Step(QStringLiteral("Select machine arm"));
}

StepArgs MoldSpecStep(const PageDocument& page, std::int32_t moldIndex)
{
    const MoldRecord& mold = page.molds[static_cast<std::size_t>(moldIndex)];
    // The three sizes come from the spec view, while weight and shape are read from the mold
    // record itself. MillimetreText already yields JSON text, hence Raw and not Text.
    const auto spec = MoldSpecView(mold);
    return MoldKeys(page, moldIndex)
        .Raw("lengthMm", MillimetreText(spec.length))
        .Raw("widthMm", MillimetreText(spec.width))
        .Raw("heightMm", MillimetreText(spec.height))
        .Fixed("weightKg", mold.weightKg, 1)
        .Bool("circle", mold.round)
        .Step(QStringLiteral("Set mold what-if size/weight"));
}

StepArgs MoldColorStep(const PageDocument& page, std::int32_t moldIndex)
{
    return MoldKeys(page, moldIndex)
        .Text("color", page.molds[static_cast<std::size_t>(moldIndex)].colorText)
        .Step(QStringLiteral("Assign mold color"));
}

StepArgs ClearanceChoiceStep(const PageDocument& page)
{
    return IdKey(page)
        .Int("index", page.chosenAlternative)
        .Step(QStringLiteral("Choose clearance alternative"));
}

StepArgs MoveRectStep(const PageDocument& page, ViewPane pane, const std::optional<PlacedMold>& from,
                      const PlacedMold& to)
{
    ArgsText args = IdKey(page);
    args.Text("view", ViewPaneName(pane));
    // Without a starting place the fromRect key is left out altogether, so the object holds just
    // layoutId, view and toRect.
    if (from)
        args.Rect("fromRect", *from);
    return args.Rect("toRect", to).Step(QStringLiteral("Drag mold in 2D view"));
}

StepArgs CrossArmStep(const PageDocument& page, ViewPane source, ViewPane target, const PlacedMold& from,
                      const PlacedMold& to)
{
    // The mold's index is taken from the copy's old place; `to` adds only its rectangle.
    return IdKey(page)
        .Int("moldIndex", from.moldIndex)
        .Text("sourceView", ViewPaneName(source))
        .Text("targetView", ViewPaneName(target))
        .Rect("fromRect", from)
        .Rect("toRect", to)
        .Step(QStringLiteral("Move mold across arms"));
}

StepArgs RotateRectStep(const PageDocument& page, ViewPane pane, const PlacedMold& from, const PlacedMold& to)
{
    return IdKey(page)
        .Text("view", ViewPaneName(pane))
        .Rect("fromRect", from)
        .Rect("toRect", to)
        .Step(QStringLiteral("Rotate mold at center"));
}

StepArgs UndoStep(const PageDocument& page)
{
    // Logs the history index as it stands at the call, so calling before or after the undo gives
    // different records.
    return IdKey(page).Int("historyIndex", page.editHistoryIndex).Step(QStringLiteral("Undo layout edit"));
}

StepArgs RedoStep(const PageDocument& page)
{
    return IdKey(page).Int("historyIndex", page.editHistoryIndex).Step(QStringLiteral("Redo layout edit"));
}

StepArgs ViewStep(const PageDocument& page, const QString& summary, bool picture)
{
    // The view is written as the literal "3d", the same name ViewPaneName gives ViewPane::View3d.
    return IdKey(page)
        .Text("view", QStringLiteral("3d"))
        .Fixed("angleH", page.viewAngleH, 1)
        .Fixed("angleV", page.viewAngleV, 1)
        .Fixed("zoom", page.viewZoom, 2)
        .Step(summary, picture);
}

StepArgs ResetViewStep(const PageDocument& page)
{
    return IdKey(page).Step(QStringLiteral("Reset 3D view"));
}

StepArgs PlayStep(const PageDocument& page)
{
    return SpeedKeys(page).Step(QStringLiteral("Start 3D simulation"));
}

StepArgs PauseStep(const PageDocument& page)
{
    return IdKey(page).Step(QStringLiteral("Pause 3D simulation"));
}

StepArgs SimStepStep(const LayoutPage& page)
{
    // SpeedKeys is not reused here because it would put the speeds right after layoutId, ahead of
    // the two angles, and so change the key order.
    return IdKey(page)
        .Fixed("majorDeg", page.simMajorDeg, 1)
        .Fixed("minorDeg", page.simMinorDeg, 1)
        .Fixed("majorRpm", page.simMajorRpm, 1)
        .Fixed("minorRpm", page.simMinorRpm, 1)
        .Step(QStringLiteral("Step 3D simulation"));
}

StepArgs SimSpeedStep(const PageDocument& page)
{
    // The false means no picture is taken for a speed change, unlike Play, which logs the same
    // keys with one.
    return SpeedKeys(page).Step(QStringLiteral("Set 3D simulation speed"), false);
}

StepArgs MasterdataModeStep(MasterdataMode mode)
{
    // Masterdata steps belong to no page, so they start from an empty ArgsText and carry no
    // layoutId.
    return ArgsText().Text("mode", ModeName(mode)).Step(QStringLiteral("Select masterdata mode"));
}

StepArgs MasterdataRowStep(MasterdataMode mode, std::int32_t index)
{
    return ArgsText()
        .Text("mode", ModeName(mode))
        .Int("index", index)
        .Step(QStringLiteral("Select masterdata row"));
}

StepArgs MasterdataValueStep(MasterdataMode mode, std::int32_t index, std::int32_t field, double value,
                             std::int32_t decimals)
{
    // These values have no unit key; the length and riser builders use the same first four keys
    // and then add one.
    return ArgsText()
        .Text("mode", ModeName(mode))
        .Int("index", index)
        .Int("field", field)
        .Fixed("value", value, decimals)
        .Step(QStringLiteral("Edit masterdata value"));
}

StepArgs MasterdataLengthStep(MasterdataMode mode, std::int32_t index, std::int32_t field, Length value,
                              LengthUnit unit)
{
    // The decimals follow the unit and not the value, so every length shown in one unit is logged
    // with the same precision setting.
    const auto decimals = static_cast<std::uint32_t>(LengthBoxDecimals(unit));
    return ArgsText()
        .Text("mode", ModeName(mode))
        .Int("index", index)
        .Int("field", field)
        .Raw("value", FormatLengthText(value, unit, decimals, true))
        .Text("unit", LengthUnitSymbol(unit))
        .Step(QStringLiteral("Edit masterdata value"));
}

StepArgs MasterdataRiserStep(MasterdataMode mode, std::int32_t index, std::int32_t field, const QString& text,
                             LengthUnit unit)
{
    // A riser list such as 250/600 is not a JSON number, so it goes through Text as a string,
    // where a single length goes through Raw.
    return ArgsText()
        .Text("mode", ModeName(mode))
        .Int("index", index)
        .Int("field", field)
        .Text("value", text)
        .Text("unit", LengthUnitSymbol(unit))
        .Step(QStringLiteral("Edit masterdata value"));
}

StepArgs MasterdataSaveStep(MasterdataMode mode)
{
    return ArgsText().Text("mode", ModeName(mode)).Step(QStringLiteral("Save masterdata"));
}

StepArgs MasterdataPreviewStep(MasterdataMode mode, float angleH, float angleV)
{
    return ArgsText()
        .Text("mode", ModeName(mode))
        .Fixed("angleH", angleH, 1)
        .Fixed("angleV", angleV, 1)
        .Step(QStringLiteral("Rotate masterdata preview"));
}
