/*
 * Replays a recorded step file, one JSON object per line, against the running controller and
 * writes down how it went. RunReplay checks that the file can be replayed, RunLines reads and
 * counts its lines, and RunStep hands each UI step to the function for its op. Those functions
 * mostly write the window's boxes with the handlers quiet, call one handler themselves and then
 * read the page back to see that the value arrived. An empty outcome message means success
 * throughout, so a path that stops the run must set one. Whatever happens, RunReplay ends in
 * FinishReplay, which flushes the session, writes the result and may end the program.
 */
#include "session/Replay.h"

#include "model/ArmGeometry.h"
#include "model/JsonReaders.h"
#include "model/JsonText.h"
#include "model/RequestLimits.h"
#include "model/Text.h"
#include "model/ViewLimits.h"
#include "platform/RegularFile.h"
#include "session/BundleFiles.h"
#include "session/ReplayOps.h"
#include "session/ReplayPaths.h"
#include "session/SchedulerHandoff.h"
#include "session/ShotNames.h"
#include "session/StateJson.h"
#include "ui/core/HeaderToolbar.h"
#include "ui/core/LengthBox.h"
#include "ui/panes/PagePanes.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <exception>
#include <limits>
#include <optional>
#include <utility>

namespace {

// ReplayLines::Next spells this limit out as "1 MiB" in its failure text, so the two change
// together.
constexpr std::size_t kMaxReplayLineBytes = 1024 * 1024;
// Picture size for a 3D pane that has no usable size of its own. SaveReplayShot applies width and
// height separately, each when the pane's side is kMinPaneSide or less.
constexpr std::int32_t kShotWidth = 760;
constexpr std::int32_t kShotHeight = 540;
constexpr std::int32_t kMinPaneSide = 16;
// One slice of the replay delay. Between slices the wait handles events and looks for a stop
// request, so a longer slice makes both slower to respond.
constexpr std::int32_t kDelaySleepMs = 10;
const QString kStoppedBySignal = QStringLiteral("Replay was stopped by a termination signal.");

// Names a control that its kind and page settle alone; the remaining two members stay 0.
ControlRef PageControl(ControlKind kind, std::int32_t layoutId)
{
    return ControlRef{kind, layoutId, 0, 0};
}

// Gives -1 for a step without the id. Lookups then take it as a page id, while the steps that
// create a page take a negative value as "no id to compare".
std::int32_t LayoutIdArg(const QJsonObject& args)
{
    return JsonGetInt(args, QStringLiteral("layoutId"), -1);
}

IViewHost& View(MainController& controller)
{
    return controller.Seams().view;
}

ReplayFolders Folders(const MainController& controller, const ReplayEnvironment& env)
{
    return ReplayFolders{controller.State().ReplayFolder, env.sessionDir};
}

// Writes a number box as code does: its handler stays quiet.
void WriteBox(MainController& controller, const ControlRef& box, double value)
{
    // The box's present model is the starting point, so whatever else it holds is written back
    // unchanged and only value and text are replaced.
    std::optional<NumberBoxModel> model = View(controller).ReadNumberBox(box);
    NumberBoxModel written = model.value_or(NumberBoxModel{});
    written.value = value;
    // Fifteen significant digits keep the text short and free of binary noise: 0.1 is written as
    // "0.1", not as 0.10000000000000001.
    written.text = QString::number(value, 'g', 15);
    View(controller).WriteNumberBox(box, written);
}

// A length in the display unit, as the box shows it.
void WriteLengthBox(MainController& controller, const ControlRef& box, Length value)
{
    // Steps give lengths in millimetres, while the box works in the unit shown now. Text and value
    // are both converted from the same Length, so they describe one size.
    const LengthUnit unit = controller.DisplayUnit();
    NumberBoxModel written = View(controller).ReadNumberBox(box).value_or(NumberBoxModel{});
    written.text = FormatLengthText(value, unit, static_cast<std::uint32_t>(LengthBoxDecimals(unit)), true);
    written.value = LengthInUnit(value, unit);
    View(controller).WriteNumberBox(box, written);
}

// The page of the step's "layoutId", activated; else the failure text.
const LayoutPage* ActivatedPage(MainController& controller, const QJsonObject& args, const char* notFound,
                                QString& failure)
{
    const std::int32_t layoutId = LayoutIdArg(args);
    // Tested before the activation, so a step that names no existing page leaves the active tab as
    // it was.
    if (!controller.FindPage(layoutId)) {
        failure = QString::fromLatin1(notFound);
        return nullptr;
    }
    ActivateLayoutPage(controller, layoutId);
    const LayoutPage* page = controller.FindPage(layoutId);  // the tab change may have run handlers
    if (!page)
        failure = QString::fromLatin1(notFound);
    // The pointer holds only as long as the pages do not change. A caller that goes on to run
    // handlers copies the layout id first and looks the page up again afterwards.
    return page;
}

// Creates a page through the New button's handler and then checks its id, since the recorded steps
// that follow address the page by that id.
bool NewLayout(MainController& controller, const QJsonObject& args, QString& failure)
{
    controller.NewButtonClick();
    const LayoutPage* page = controller.FindActiveLayoutPage();
    // The failure text stays empty here; RunLines then reports the op's name instead.
    if (!page)
        return false;
    const std::int32_t expected = LayoutIdArg(args);
    // A step that recorded no id accepts whichever one the new page got. With a recorded 3 and a
    // created 4 the step fails here, before later steps could act on the wrong page.
    if (expected >= 0 && expected != page->layoutId) {
        failure = QStringLiteral("Replay created layout id mismatch.");
        return false;
    }
    return true;
}

bool OpenLayout(MainController& controller, const ReplayEnvironment& env, const QJsonObject& args,
                QString& failure)
{
    const QString path = ResolveReplayInputPath(JsonGetString(args, QStringLiteral("file"), QString()),
                                                Folders(controller, env));
    std::int32_t layoutId = -1;
    QString message;
    // The controller's message becomes the failure text only when the opening failed; after a
    // success it is dropped.
    if (controller.OpenLayoutFile(path, layoutId, message, BundleRegistration::Register))
        return true;
    failure = message;
    return false;
}

bool SaveLayout(MainController& controller, const ReplayEnvironment& env, const QJsonObject& args,
                QString& failure)
{
    const LayoutPage* page =
        ActivatedPage(controller, args, "Replay could not find layout to save.", failure);
    if (!page)
        return false;
    const std::int32_t layoutId = page->layoutId;
    // A step without "layoutName" saves under the name the page has now.
    const QString name = JsonGetString(args, QStringLiteral("layoutName"), page->layoutName);
    const QString path = ResolveReplayOutputPath(JsonGetString(args, QStringLiteral("file"), QString()),
                                                 Folders(controller, env));
    return controller.SaveLayoutFile(layoutId, path, name, failure, BundleRegistration::Register);
}

// The recorded handoff run again, from the bundle's copy of what it read. Its workbook goes to this
// run's outputs, never to the recorded run's file: a workbook it opened is copied there and opened.
bool SchedulerLayout(MainController& controller, const ReplayEnvironment& env, const QJsonObject& args,
                     QString& failure)
{
    const QString recorded = JsonGetString(args, QStringLiteral("file"), QString());
    const QString source = ResolveReplayInputPath(recorded, Folders(controller, env));
    // The missing name has a test and a text of its own, so the report says that the step lacks
    // its "file" instead of quoting a path made from nothing.
    if (recorded.isEmpty() || !QFileInfo(source).isFile()) {
        failure = QStringLiteral("Replay SchedulerLayout file was not found: ")
                  + (recorded.isEmpty() ? QStringLiteral("(no \"file\")") : source);
        return false;
    }
    QString name = JsonGetString(args, QStringLiteral("workbook"), QString());
    // A step without "workbook" names its output after the input: "plan.json" gives "plan.xlsx",
    // and "plan.v2.json" gives "plan.v2.xlsx" because only the last suffix is dropped.
    if (name.isEmpty())
        name = QFileInfo(source).completeBaseName() + QStringLiteral(".xlsx");
    const QString workbook = ResolveReplayOutputPath(name, Folders(controller, env));
    // Whatever stands at the name in this run's outputs is no part of the record.
    QFile::remove(workbook);
    // Two forms of run: a source that is no workbook goes in with the output path beside it, while
    // an xlsx source is replaced below by its copy and an empty second path.
    SchedulerRun run{source, workbook};
    if (QFileInfo(source).suffix() == QLatin1String("xlsx")) {
        // QFile::copy refuses to overwrite, so the removal above has to come first; a file left at
        // that name would otherwise fail the step.
        if (!QFile::copy(source, workbook)) {
            failure = QStringLiteral("Replay SchedulerLayout could not copy the workbook to ") + workbook;
            return false;
        }
        run = SchedulerRun{workbook, QString()};
    }
    QString message;
    if (!OpenSchedulerLayoutFrom(controller, run, message)) {
        failure = SchedulerFailureReport(message);
        return false;
    }
    const std::int32_t expected = LayoutIdArg(args);
    // The id is taken from the state the handoff leaves behind rather than from the active page.
    // As in NewLayout, a negative expected id skips the comparison.
    if (expected >= 0 && controller.State().SchedulerLayoutId != expected) {
        failure = QStringLiteral("Replay created layout id mismatch.");
        return false;
    }
    return true;
}

bool CloseLayout(MainController& controller, const QJsonObject& args, QString& failure)
{
    if (!ActivatedPage(controller, args, "Replay could not find layout to close.", failure))
        return false;
    // A handoff's page is saved back as it closes: a save-back that failed fails the step.
    const QString failedBefore = controller.State().SchedulerFailure;
    // The handler is given no page and works on the active one, so ActivatedPage must have brought
    // the step's page to the front before this call.
    controller.CloseButtonClick();
    // Compared with the text from before the click, so a failure that already stood in the state
    // is not charged to this step.
    if (controller.State().SchedulerFailure != failedBefore) {
        failure = controller.State().SchedulerFailure;
        return false;
    }
    // The page being gone is the proof of success; a handler that returns with the page still
    // there fails the step.
    if (!controller.FindPage(LayoutIdArg(args)))
        return true;
    failure = QStringLiteral("Replay close layout did not remove the page.");
    return false;
}

// The step's value as the step file has it, for a failure text.
QString StepValueText(const QJsonValue& value)
{
    // An absent key is told apart from a JSON null, which is printed as null below.
    if (value.isUndefined())
        return QStringLiteral("missing");
    // QJsonDocument holds only an array or an object, so the value is wrapped in an array and the
    // two brackets are cut off again. The text 5 comes out with its quotes and the number 5
    // without, which shows a reader of the failure which one the step had.
    const QByteArray wrapped = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
    return QString::fromUtf8(wrapped.mid(1, wrapped.size() - 2));
}

// A quantity the window's box would take as it is: a whole JSON number within the box's range.
std::optional<std::int32_t> StepQuantity(const QJsonValue& value)
{
    if (!value.isDouble())
        return std::nullopt;
    const double number = value.toDouble();
    // 3 and 3.0 pass, 2.5 and -1 do not. The range is tested before the cast below because
    // converting a double that the integer type cannot hold is undefined.
    if (!(number >= 0.0 && number <= kMaxRequestQuantity) || number != std::trunc(number))
        return std::nullopt;
    return static_cast<std::int32_t>(number);
}

// Sets one row's quantity by writing its box and raising the box's change handler, then compares
// the page's stored quantity with the step's. The quantity itself is checked before the target, so
// a step wrong in both is reported for its quantity.
bool SetQty(MainController& controller, const QJsonObject& args, QString& failure)
{
    const std::int32_t layoutId = LayoutIdArg(args);
    const std::int32_t row = JsonGetInt(args, QStringLiteral("moldIndex"), -1);
    const QJsonValue qtyValue = args.value(QStringLiteral("qty"));
    const std::optional<std::int32_t> stepQty = StepQuantity(qtyValue);
    if (!stepQty) {
        failure = QStringLiteral("Replay SetQty quantity must be a whole number from 0 to %1, not %2.")
                      .arg(kMaxRequestQuantity)
                      .arg(StepValueText(qtyValue));
        return false;
    }
    const std::int32_t qty = *stepQty;
    const ControlRef box{ControlKind::QuantityBox, layoutId, row, 0};
    const LayoutPage* page = controller.FindPage(layoutId);
    // The row must exist in the page's data and have a box in the view. The order matters: the
    // page pointer is tested before its quantities are read.
    if (!page || row < 0 || static_cast<std::size_t>(row) >= page->quantities.size()
        || !View(controller).ReadNumberBox(box)) {
        failure = QStringLiteral("Replay SetQty target is invalid.");
        return false;
    }
    ActivateLayoutPage(controller, layoutId);
    {
        // The scope ends before QuantityEditChange is called, so the write itself stays quiet and
        // the handler then runs with the flag released.
        const ScopedFlag quiet = controller.QuietHandlers();
        WriteBox(controller, box, qty);
    }
    controller.QuantityEditChange(box);
    page = controller.FindPage(layoutId);
    // The page is looked up afresh because the handler ran in between, and the row is tested
    // against the size again before it is used. A handler that kept another quantity makes the
    // step fail.
    if (page && static_cast<std::size_t>(row) < page->quantities.size() && page->quantities[row] == qty)
        return true;
    failure = QStringLiteral("Replay SetQty did not reach the requested value.");
    return false;
}

// The arm the step names: by model (its name or display name, and its kind when given), else by index.
std::int32_t ReplayArmIndex(const LayoutPage& page, const QJsonObject& args)
{
    // A step that names a model is matched by name alone: "armIndex" is read only when "model" is
    // empty and never serves as a fallback for a name that was not found.
    const QString model = JsonGetString(args, QStringLiteral("model"), QString());
    if (model.isEmpty())
        return JsonGetInt(args, QStringLiteral("armIndex"), -1);
    const QString kind = JsonGetString(args, QStringLiteral("armType"), QString());
    for (std::size_t i = 0; i < page.arms.size(); ++i) {
        const ArmModel& arm = page.arms[i];
        // The first match wins. When two arms share a model name, "armType" is what picks the
        // right one; without it the earlier arm is taken.
        if ((arm.model == model || ArmDisplayName(arm) == model)
            && (kind.isEmpty() || ArmKindName(arm) == kind))
            return static_cast<std::int32_t>(i);
    }
    return -1;
}

bool SelectArm(MainController& controller, const QJsonObject& args, QString& failure)
{
    const std::int32_t layoutId = LayoutIdArg(args);
    const LayoutPage* page = controller.FindPage(layoutId);
    const std::int32_t index = page ? ReplayArmIndex(*page, args) : -1;
    // Covers a missing page, an unmatched model and an index past the end, all before the
    // activation, so a refused step changes nothing.
    if (!page || index < 0 || static_cast<std::size_t>(index) >= page->arms.size()) {
        failure = QStringLiteral("Replay arm selection is invalid.");
        return false;
    }
    ActivateLayoutPage(controller, layoutId);
    controller.ArmRadioChange(ControlRef{ControlKind::ArmRow, layoutId, index, 0});
    page = controller.FindPage(layoutId);
    // Success is read from the page's own selection after the handler ran, not from the handler
    // having been called.
    if (page && page->selectedArm == index)
        return true;
    failure = QStringLiteral("Replay arm selection did not apply.");
    return false;
}

// Types the sizes and weight into the row's boxes and commits them as the window's Enter does.
bool ApplyStepMoldSpec(MainController& controller, const QJsonObject& args, const MoldSpecSizes& sizes,
                       double weight, QString& failure)
{
    const std::int32_t layoutId = LayoutIdArg(args);
    const std::int32_t row = JsonGetInt(args, QStringLiteral("moldIndex"), -1);
    const auto ref = [&](ControlKind kind) { return ControlRef{kind, layoutId, row, 0}; };
    const Length length = sizes.length;
    const Length width = sizes.width;
    const Length height = sizes.height;
    // Precondition: the page exists and the row lies within its molds. Both are used below without
    // a test because SetMoldSpec has checked them just before calling.
    const LayoutPage* page = controller.FindPage(layoutId);
    // A step without "circle" keeps the mold's present shape.
    const bool circle = JsonGetBool(args, QStringLiteral("circle"), page->molds[row].round);
    // For a round mold the larger side counts for both: 300 by 250 becomes 300 by 300. The check
    // at the end compares with these values and not with the step's own, or a round mold with
    // unequal sides would be reported as not applied.
    const Length expectedLength = circle ? std::max(length, width) : length;
    const Length expectedWidth = circle ? std::max(length, width) : width;
    ActivateLayoutPage(controller, layoutId);
    {
        // Sizes, weight and shape are all set while the handlers are quiet, so the one commit
        // below finds the row complete instead of reacting to half of it.
        const ScopedFlag quiet = controller.QuietHandlers();
        // A round mold's boxes both show its diameter, the larger side.
        WriteLengthBox(controller, ref(ControlKind::LengthBox), expectedLength);
        WriteLengthBox(controller, ref(ControlKind::WidthBox), expectedWidth);
        WriteLengthBox(controller, ref(ControlKind::HeightBox), height);
        WriteBox(controller, ref(ControlKind::WeightBox), weight);
        controller.SetMoldRound(layoutId, row, circle);
    }
    // Raised for the length box alone; the check below expects all the row's values to have
    // arrived through this single call.
    controller.MoldSpecEditChange(ref(ControlKind::LengthBox));
    page = controller.FindPage(layoutId);
    if (page && static_cast<std::size_t>(row) < page->molds.size()) {
        const MoldRecord& mold = page->molds[row];
        // The sizes must match exactly, while the weight may be off by up to 0.051: a step's 12.34
        // stored as 12.3 passes, stored as 12.4 it does not. The size test comes first because
        // three elements are indexed after it.
        if (mold.sizeValues.size() >= 3 && mold.sizeValues[0] == expectedLength
            && mold.sizeValues[1] == expectedWidth && mold.sizeValues[2] == height
            && std::abs(mold.weightKg - weight) <= 0.051 && mold.round == circle)
            return true;
    }
    failure = QStringLiteral("Replay SetMoldSpec did not reach the requested values.");
    return false;
}

// A what-if size or weight the step leaves out keeps the mold's own; one it gives that is no
// length or weight of 0 and up fails the step naming it.
bool StepSpecValueFails(const QJsonObject& args, const char* key, bool readable, QString& failure)
{
    const QJsonValue given = args.value(QLatin1String(key));
    if (given.isUndefined() || (readable && given.toDouble() >= 0.0))
        return false;
    failure = QStringLiteral("Replay SetMoldSpec %1 must be a number from 0 up, not %2.")
                  .arg(QLatin1String(key), StepValueText(given));
    return true;
}

// Checks the target and the given values, fills in those left out from the mold's own, and leaves
// the writing to ApplyStepMoldSpec. Nothing is written or activated until all the checks have
// passed.
bool SetMoldSpec(MainController& controller, const QJsonObject& args, QString& failure)
{
    const std::int32_t layoutId = LayoutIdArg(args);
    const std::int32_t row = JsonGetInt(args, QStringLiteral("moldIndex"), -1);
    const LayoutPage* page = controller.FindPage(layoutId);
    const auto ref = [&](ControlKind kind) { return ControlRef{kind, layoutId, row, 0}; };
    // A row counts as a target only when all four of its boxes are there, because the commit goes
    // through all of them.
    const bool boxes = View(controller).ReadNumberBox(ref(ControlKind::LengthBox))
                       && View(controller).ReadNumberBox(ref(ControlKind::WidthBox))
                       && View(controller).ReadNumberBox(ref(ControlKind::HeightBox))
                       && View(controller).ReadNumberBox(ref(ControlKind::WeightBox));
    if (!page || row < 0 || static_cast<std::size_t>(row) >= page->molds.size() || !boxes) {
        failure = QStringLiteral("Replay SetMoldSpec target is invalid.");
        return false;
    }
    const MoldSpecSizes own = MoldSpecView(page->molds[row]);
    // Stands for "not read". It cannot be taken for a size the step gave, as a negative size is
    // refused below.
    constexpr Length kUnread = std::numeric_limits<Length>::min();
    const Length length = JsonGetLengthUm(args, QStringLiteral("lengthMm"), kUnread);
    const Length width = JsonGetLengthUm(args, QStringLiteral("widthMm"), kUnread);
    const Length height = JsonGetLengthUm(args, QStringLiteral("heightMm"), kUnread);
    const QJsonValue weightValue = args.value(QStringLiteral("weightKg"));
    // The calls stop at the first one that fails, so the failure names the first bad key in the
    // order length, width, height, weight.
    if (StepSpecValueFails(args, "lengthMm", length != kUnread && length >= 0, failure)
        || StepSpecValueFails(args, "widthMm", width != kUnread && width >= 0, failure)
        || StepSpecValueFails(args, "heightMm", height != kUnread && height >= 0, failure)
        || StepSpecValueFails(args, "weightKg",
                              weightValue.isDouble() && std::isfinite(weightValue.toDouble()), failure))
        return false;
    // Past the checks, kUnread can only mean that the key was absent. A step with "heightMm" alone
    // therefore changes the height and passes the mold's own length, width and weight on.
    return ApplyStepMoldSpec(
        controller, args,
        MoldSpecSizes{length == kUnread ? own.length : length, width == kUnread ? own.width : width,
                      height == kUnread ? own.height : height},
        weightValue.isUndefined() ? page->molds[row].weightKg : weightValue.toDouble(), failure);
}

// The item of the page's Clearance choice the step names, chosen as the combo's change chooses it.
bool SetClearanceChoice(MainController& controller, const QJsonObject& args, QString& failure)
{
    const LayoutPage* page =
        ActivatedPage(controller, args, "Replay could not find layout for the clearance choice.", failure);
    if (!page)
        return false;
    // Copied out because the page is looked up again once the choice has been made.
    const std::int32_t layoutId = page->layoutId;
    // The raw value is kept beside the integer: it tells whether a number was given at all, and it
    // goes into the failure text as written.
    const QJsonValue indexValue = args.value(QStringLiteral("index"));
    const std::int32_t index = JsonGetInt(args, QStringLiteral("index"), -1);
    if (!indexValue.isDouble() || index < 0
        || index >= static_cast<std::int32_t>(page->alternatives.size())) {
        // The value as the step gives it: a text index must not be named as -1.
        failure =
            QStringLiteral("Replay SetClearanceChoice index %1 is no item of the page's Clearance choice.")
                .arg(StepValueText(indexValue));
        return false;
    }
    controller.ChooseClearanceAlternative(layoutId, index);
    page = controller.FindPage(layoutId);
    // The choice counts only when the page holds it afterwards; a page that is gone or kept
    // another item fails the step.
    if (page && page->chosenAlternative == index)
        return true;
    failure = QStringLiteral("Replay SetClearanceChoice did not reach the requested item.");
    return false;
}

// "#RRGGBB" as the standard conversion reads the six characters (stops at the first non-digit);
// -1 when the text has another shape or does not begin with a number.
std::int32_t ParseReplayColour(const QString& text)
{
    // The fixed length limits the number to six hexadecimal digits, at most FFFFFF = 16777215, so
    // the cast at the end cannot overflow.
    if (text.size() != 7 || !text.startsWith(QLatin1Char('#')))
        return -1;
    const std::string digits = text.mid(1).toStdString();
    char* end = nullptr;
    // "#1A2B3C" gives 1715004. "#12zz34" stops at the first z and gives 0x12 = 18, which counts as
    // a colour; only a text with no digits to read is refused by the test of the end pointer.
    const long value = std::strtol(digits.c_str(), &end, 16);
    if (end == digits.c_str())
        return -1;
    return static_cast<std::int32_t>(value);
}

bool SetMoldColor(MainController& controller, const QJsonObject& args, QString& failure)
{
    const std::int32_t colour = ParseReplayColour(JsonGetString(args, QStringLiteral("color"), QString()));
    const std::int32_t layoutId = LayoutIdArg(args);
    // The layout is checked before the colour's result is looked at, so a step wrong in both is
    // reported for its layout.
    if (!controller.FindPage(layoutId)) {
        failure = QStringLiteral("Replay mold color target layout was not found.");
        return false;
    }
    if (colour < 0) {
        failure = QStringLiteral("Replay mold color is invalid.");
        return false;
    }
    // A step without "moldIndex" passes -1 on. The row is not checked here; AssignMoldColor's
    // result decides the step, and it is handed the failure text to fill.
    return controller.AssignMoldColor(layoutId, JsonGetInt(args, QStringLiteral("moldIndex"), -1), colour,
                                      failure);
}

bool Set3dView(MainController& controller, const QJsonObject& args, QString& failure)
{
    const LayoutPage* page =
        ActivatedPage(controller, args, "Replay could not find layout for 3D view.", failure);
    if (!page)
        return false;
    const std::int32_t layoutId = page->layoutId;
    // Angles left out keep the page's own and given ones go on as they are. Only the zoom is
    // forced into its range, so a step beyond a limit ends at that limit instead of failing.
    const double angleH = JsonGetDouble(args, QStringLiteral("angleH"), page->viewAngleH);
    const double angleV = JsonGetDouble(args, QStringLiteral("angleV"), page->viewAngleV);
    const double zoom = std::clamp(JsonGetDouble(args, QStringLiteral("zoom"), page->viewZoom),
                                   static_cast<double>(kMinViewZoom), static_cast<double>(kMaxViewZoom));
    {
        // The camera is set directly and the boxes are filled to match while the handlers are
        // quiet. The handler called after this block then meets boxes and camera that agree.
        const ScopedFlag quiet = controller.QuietHandlers();
        // A view without angle boxes still takes the values: the handler keeps what it cannot read.
        controller.SetViewCamera(layoutId, angleH, angleV, zoom);
        WriteBox(controller, PageControl(ControlKind::ViewAngleHBox, layoutId), angleH);
        WriteBox(controller, PageControl(ControlKind::ViewAngleVBox, layoutId), angleV);
        WriteBox(controller, PageControl(ControlKind::ViewZoomBox, layoutId), zoom);
    }
    const bool hasZoomBox =
        View(controller).ReadNumberBox(PageControl(ControlKind::ViewZoomBox, layoutId)).has_value();
    // One call serves all three values. The angle box stands in where the view has no zoom box.
    controller.View3dEditChange(
        PageControl(hasZoomBox ? ControlKind::ViewZoomBox : ControlKind::ViewAngleHBox, layoutId));
    return true;
}

// The speeds go through the toolbar's boxes and their handler, as a user's edit would.
bool Set3dSimSpeed(MainController& controller, const QJsonObject& args, QString& failure)
{
    // A speed the step leaves out is taken from this page, so the page must be activated and found
    // before the boxes are written.
    const LayoutPage* page =
        ActivatedPage(controller, args, "Replay could not find layout for 3D simulation speed.", failure);
    if (!page)
        return false;
    // Toolbar boxes belong to no layout: the page id is 0 and the box's enum value takes the row's
    // place.
    const auto toolbarBox = [](ToolbarBox box) {
        return ControlRef{ControlKind::ToolbarBox, 0, static_cast<std::int32_t>(box), 0};
    };
    const ControlRef major = toolbarBox(ToolbarBox::MajorRpm);
    const ControlRef minor = toolbarBox(ToolbarBox::MinorRpm);
    // Both boxes are required before either is written, so a step that fails here leaves the
    // speeds untouched.
    if (!View(controller).ReadNumberBox(major) || !View(controller).ReadNumberBox(minor)) {
        failure = QStringLiteral("Replay could not find 3D simulation speed controls.");
        return false;
    }
    {
        const ScopedFlag quiet = controller.QuietHandlers();
        WriteBox(controller, major, JsonGetDouble(args, QStringLiteral("majorRpm"), page->simMajorRpm));
        WriteBox(controller, minor, JsonGetDouble(args, QStringLiteral("minorRpm"), page->simMinorRpm));
    }
    // Called once both boxes are filled, so the handler finds the new pair and not one new speed
    // beside an old one.
    controller.SimSpeedEditChange(major);
    return true;
}

// A step that replays as its command's own button on the page: the command table's handler, which
// always succeeds once the page is found.
bool PageButtonStep(MainController& controller, StepOp op, const QJsonObject& args, const char* notFound,
                    QString& failure)
{
    const LayoutPage* page = ActivatedPage(controller, args, notFound, failure);
    // An op without a page command fails with the text left empty, and RunLines then names the op;
    // a missing page has set its own text already.
    const std::optional<PageCommand> command = CommandOfStep(op);
    if (!page || !command)
        return false;
    CommandSpec(*command).handler(controller, PageControl(ControlKind::PageButton, page->layoutId));
    return true;
}

// Turns a step's name into its op and calls the matching function. A function that returns false
// may leave the failure text empty, and callers have to allow for that.
bool RunStep(MainController& controller, const ReplayEnvironment& env, const QString& name,
             const QJsonObject& args, QString& failure)
{
    const std::optional<StepOp> op = StepOpFromName(name);
    if (!op) {
        failure = QStringLiteral("Replay does not support op: ") + name;
        return false;
    }
    const std::int32_t id = LayoutIdArg(args);
    // The op itself selects the button's command, so the cases below differ only in the text for a
    // missing layout.
    const auto button = [&](const char* notFound) {
        return PageButtonStep(controller, *op, args, notFound, failure);
    };
    // Without a default label a compiler can warn when StepOp gains a value that has no case here.
    // The failure after the switch still answers for such a value at run time.
    switch (*op) {
    case StepOp::NewLayout: return NewLayout(controller, args, failure);
    case StepOp::OpenLayout: return OpenLayout(controller, env, args, failure);
    case StepOp::SaveLayout: return SaveLayout(controller, env, args, failure);
    case StepOp::CloseLayout: return CloseLayout(controller, args, failure);
    case StepOp::SetQty: return SetQty(controller, args, failure);
    case StepOp::SelectArm: return SelectArm(controller, args, failure);
    case StepOp::SetMoldSpec: return SetMoldSpec(controller, args, failure);
    case StepOp::SetMoldColor: return SetMoldColor(controller, args, failure);
    case StepOp::SetClearanceChoice: return SetClearanceChoice(controller, args, failure);
    case StepOp::AssertLayout:
        // Only an assertion of the fit rows waits for the marks, and only for its page's.
        if (args.contains(QStringLiteral("oneMoreFitsRows"))) {
            // The wait can be ended early by a stop request. The check after it keeps the
            // assertion from judging marks that are not finished.
            controller.Pipeline().Probes().SettleRowMarks(id);
            if (env.stopRequested && env.stopRequested()) {
                failure = kStoppedBySignal;
                return false;
            }
        }
        return ReplayAssertLayout(controller, args, failure);
    case StepOp::MoveRect:
    case StepOp::MoveRectToUpper:
    case StepOp::MoveRectToLower:
    case StepOp::RotateRect: return ReplayRectOp(controller, *op, args, failure);
    case StepOp::UndoEdit: return button("Replay could not find layout for undo.");
    case StepOp::RedoEdit: return button("Replay could not find layout for redo.");
    case StepOp::Set3dView: return Set3dView(controller, args, failure);
    case StepOp::Play3dSim: return button("Replay could not find layout for 3D simulation play.");
    case StepOp::Pause3dSim: return button("Replay could not find layout for 3D simulation pause.");
    case StepOp::Step3dSim: return button("Replay could not find layout for 3D simulation step.");
    case StepOp::Set3dSimSpeed: return Set3dSimSpeed(controller, args, failure);
    case StepOp::Reset3dSim: return button("Replay could not find layout for 3D simulation reset.");
    case StepOp::Reset3dView: return button("Replay could not find layout for 3D reset.");
    case StepOp::SelectMasterdataMode:
    case StepOp::SelectMasterdataRow:
    case StepOp::SetMasterdataValue:
    case StepOp::SaveMasterdata:
    case StepOp::SetMasterdataPreviewView: return ReplayMasterdataOp(controller, *op, args, failure);
    case StepOp::SchedulerLayout: return SchedulerLayout(controller, env, args, failure);
    }
    failure = QStringLiteral("Replay does not support op: ") + name;
    return false;
}

// Waits the replay delay, handling window messages meanwhile; a stop request ends it at once.
void WaitReplayDelay(MainController& controller, const ReplayEnvironment& env)
{
    const std::int32_t delay = controller.State().ReplayDelayMs;
    // No delay means no event handling here either; RunLines has already handled the events once
    // after the step.
    if (delay <= 0)
        return;
    IClock& clock = controller.Seams().clock;
    const std::uint64_t start = clock.NowMs();
    // The time is tested only between slices, so the wait can run over by up to about one of them:
    // 25 ms takes three sleeps of 10 ms.
    while (clock.NowMs() - start < static_cast<std::uint64_t>(delay)) {
        if (env.stopRequested && env.stopRequested())
            return;
        if (env.processEvents)
            env.processEvents();
        if (env.sleep)
            env.sleep(kDelaySleepMs);
    }
}

// The replay file's lines, read one at a time: a step is a few kB, so a longer line is refused
// and memory never follows the file's size.
class ReplayLines {
public:
    bool Open(const QString& path, QString& error)
    {
        std::string reason;
        // The path is passed in the file system's own encoding, and a refusal comes back as the
        // reason put into the error text.
        if (lines_.Open(QFile::encodeName(path).toStdString(), kMaxReplayFileBytes, &reason))
            return true;
        error = UnableToRead(reason);
        return false;
    }

    // The next line (the first without its byte-order mark); false at the end, or with the reason
    // when the line is too long or the file cannot be read.
    bool Next(QString& line, QString& error)
    {
        std::string reason;
        switch (lines_.ReadLine(bytes_, kMaxReplayLineBytes, &reason)) {
        case platform::RegularFileLines::Next::Line: break;
        // The end of the file leaves the error text alone. That is how RunLines tells a finished
        // file from a failed read, as both return false.
        case platform::RegularFileLines::Next::End: return false;
        case platform::RegularFileLines::Next::TooLong:
            error = QStringLiteral("Replay line is longer than 1 MiB.");
            return false;
        case platform::RegularFileLines::Next::Failed: error = UnableToRead(reason); return false;
        }
        // The flag is cleared by the first line read, so the three bytes EF BB BF are skipped
        // there and stay part of the text on later lines.
        const bool first = std::exchange(first_, false);
        const std::size_t skip = first && bytes_.starts_with("\xEF\xBB\xBF") ? 3 : 0;
        line = QString::fromUtf8(bytes_.data() + skip, static_cast<qsizetype>(bytes_.size() - skip));
        return true;
    }

private:
    static QString UnableToRead(const std::string& reason)
    {
        return QStringLiteral("Unable to read replay file: ") + QString::fromLocal8Bit(reason.c_str());
    }

    platform::RegularFileLines lines_;
    // Kept between calls so that the buffer's storage can be used again for the next line.
    std::string bytes_;
    bool first_ = true;
};

// Qt's reader takes only an object or an array as a whole text: a line holding one other value (42,
// null, "x") is valid JSON that is no object, not a syntax error.
bool IsBareJsonValue(const QString& line)
{
    QJsonParseError error{};
    const QJsonDocument wrapped = QJsonDocument::fromJson('[' + line.toUtf8() + ']', &error);
    // The count keeps real syntax errors apart: 42 becomes [42] with one value, while "1, 2" also
    // parses once wrapped but holds two and so remains a syntax error.
    return error.error == QJsonParseError::NoError && wrapped.array().size() == 1;
}

// Step id and op are noted here before the step runs, so a step that fails or throws can still be
// named. RunReplay copies them into the outcome only when the run did not succeed.
struct RunState {
    ReplayOutcome outcome;
    std::int32_t stepId = -1;
    QString op;
};

// Runs every line; the final message stays empty while all goes well.
void RunLines(MainController& controller, const ReplayEnvironment& env, RunState& run)
{
    ISessionLog& log = controller.Seams().session;
    ReplayLines lines;
    // The reader writes its reason straight into the outcome's message, here and in the loop
    // below. A failed read therefore just ends the loop and still counts as a failure.
    if (!lines.Open(controller.State().ReplayFile, run.outcome.message))
        return;
    QString raw;
    while (lines.Next(raw, run.outcome.message)) {
        const QString line = TrimBlanks(raw);
        // Blank lines and lines starting with # are passed over before the count, so they do not
        // show in totalSteps.
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        if (env.stopRequested && env.stopRequested()) {
            run.outcome.message = kStoppedBySignal;
            return;
        }
        // Counts each record that is reached, including those that are no UI step and the one that
        // fails to parse. executedUiOps counts only UI steps that succeeded, so the two differ
        // even after a good run with a session record.
        run.outcome.totalSteps += 1;
        QJsonParseError parseError{};
        const QJsonDocument document = QJsonDocument::fromJson(line.toUtf8(), &parseError);
        if (parseError.error != QJsonParseError::NoError) {
            run.outcome.message = IsBareJsonValue(line) ? QStringLiteral("Replay line is not a JSON object.")
                                                        : parseError.errorString();
            return;
        }
        if (!document.isObject()) {
            run.outcome.message = QStringLiteral("Replay line is not a JSON object.");
            return;
        }
        const QJsonObject step = document.object();
        run.stepId = JsonGetInt(step, QStringLiteral("stepId"), -1);
        // Other records, such as the session's own, are read for their id and passed over without
        // a failure.
        if (JsonGetString(step, QStringLiteral("type"), QString()) != QLatin1String("UiOp"))
            continue;
        run.op = JsonGetString(step, QStringLiteral("op"), QString());
        // A step without "args" runs with an empty object, so each argument takes its default
        // instead of stopping the run here.
        const QJsonObject args = JsonGetObject(step, QStringLiteral("args")).value_or(QJsonObject());
        QString failure;
        const bool done = RunStep(controller, env, run.op, args, failure);
        // A step a stop request cut short (its solve or its marks) proves nothing either way.
        if (env.stopRequested && env.stopRequested()) {
            run.outcome.message = kStoppedBySignal;
            return;
        }
        if (!done) {
            // Guarantees a message: a step function may return false with no text, and an empty
            // message would make RunReplay report success.
            run.outcome.message =
                failure.isEmpty() ? QStringLiteral("Replay failed at op: ") + run.op : failure;
            log.LogReplayNote(QStringLiteral("Replay failed: ") + run.outcome.message);
            return;
        }
        run.outcome.executedUiOps += 1;
        run.outcome.warnings = controller.State().SchedulerWarnings;  // a replayed handoff's too
        // What the step left in the event queue is handled before the picture is taken.
        if (env.processEvents)
            env.processEvents();
        // A step that closed its page or names none gets no picture. Here the picture shows the
        // state right after the step, before the delay lets more events run.
        if (controller.FindPage(LayoutIdArg(args))) {
            QString shotError;
            // A picture that cannot be saved ends the run, though its step has already been
            // counted as executed.
            if (!SaveReplayShot(controller, env, LayoutIdArg(args), run.stepId, run.op, shotError)) {
                run.outcome.message = shotError;
                return;
            }
        }
        WaitReplayDelay(controller, env);
    }
    if (run.outcome.message.isEmpty() && env.stopRequested && env.stopRequested())
        run.outcome.message = kStoppedBySignal;  // after the last step: the run still did not finish
}

QString ResultCopyPath(const QString& replayFile)
{
    // For "run.1.jsonl" the copy is "run.1_replay_result.json" in the same folder, as only the
    // last suffix is dropped.
    const QFileInfo info(replayFile);
    return info.absoluteDir().filePath(info.completeBaseName() + QStringLiteral("_replay_result.json"));
}

// A bundle's own log replays against the masterdata its run read, whose copy is among the bundle's
// inputs. Where this run found none (a replay started where no data folder is found), the steps
// would run on no molds and arms at all and end in another state: the replay fails naming both.
QString MasterdataMissingForRecord(const MainController& controller)
{
    const QString path = controller.Masterdata().Data().workbookPath;
    // Masterdata that is present, or no path at all, gives no objection; the empty text means the
    // replay may go on.
    if (path.isEmpty() || QFileInfo::exists(path))
        return {};
    const QString copy = QDir(controller.State().ReplayFolder)
                             .absoluteFilePath(QStringLiteral("inputs/") + QFileInfo(path).fileName());
    // Without a copy of that name among the inputs nothing shows that the recorded run read
    // masterdata, so the replay is let through.
    if (!QFileInfo::exists(copy))
        return {};
    return QStringLiteral(
               "Replay found no masterdata at %1; the recorded run read one (its copy: %2). Replay it "
               "from a folder where the plant's data folder is found.")
        .arg(path, copy);
}

}  // namespace

// Looks ahead in the file without running anything. It answers true only when the first UI step
// found is the scheduler handoff; a handoff after another step does not count.
bool ReplayStartsWithHandoff(const QString& replayFile)
{
    // A bundle's log holds its session record, then the handoff's step: a few lines settle it.
    constexpr std::int32_t kRecordsLooked = 8;
    ReplayLines lines;
    QString error;
    if (!lines.Open(replayFile, error))
        return false;
    QString raw;
    // Blank and comment lines do not use up the count. A file that cannot be read further, or a
    // line that is too long, ends the search with false.
    for (std::int32_t records = 0; records < kRecordsLooked && lines.Next(raw, error);) {
        const QString line = TrimBlanks(raw);
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        ++records;
        // A line that does not parse gives an empty object, so it counts as a record that is no UI
        // step instead of failing here.
        const QJsonObject step = QJsonDocument::fromJson(line.toUtf8()).object();
        if (JsonGetString(step, QStringLiteral("type"), QString()) == QLatin1String("UiOp"))
            return JsonGetString(step, QStringLiteral("op"), QString())
                   == StepOpName(StepOp::SchedulerLayout);
    }
    return false;
}

// Runs one step without a replay file. Counting, pictures, the delay and the stop checks around a
// step belong to RunLines and do not happen on this way in.
bool RunReplayOp(MainController& controller, const ReplayEnvironment& env, const QString& op,
                 const QJsonObject& args, QString& failure)
{
    return RunStep(controller, env, op, args, failure);
}

// Runs the whole replay and returns whether it succeeded. The chain of conditions puts the
// cheapest and most telling causes first, and just one of them sets the message.
bool RunReplay(MainController& controller, const ReplayEnvironment& env)
{
    RunState run;
    // Taken before the checks, so a run that is refused before its first step still reports the
    // handoff's warnings.
    run.outcome.warnings = controller.State().SchedulerWarnings;
    const QString file = controller.State().ReplayFile;
    if (file.isEmpty()) {
        // Fails without a message: the result is still passed to FinishReplay, but its failure
        // report needs a text and is not raised.
        run.outcome.success = false;
    } else if (!controller.State().SchedulerFailure.isEmpty()) {
        // The steps would check a page the scheduler never got: the run fails as the handoff did.
        run.outcome.message = SchedulerFailureReport(controller.State().SchedulerFailure);
    } else if (!QFileInfo::exists(file)) {
        // Existence is tested before the kind of file, so a missing file is not described as an
        // irregular one.
        run.outcome.message = QStringLiteral("Replay file not found: ") + file;
    } else if (!platform::CheckRegularFile(file)) {
        run.outcome.message = QStringLiteral("Replay file is not a regular file: ") + file;
    } else if (const QString missing = MasterdataMissingForRecord(controller); !missing.isEmpty()) {
        run.outcome.message = missing;
    } else {
        controller.Seams().session.LogReplayNote(QStringLiteral("Replay start: ") + file);
        // An exception must not get past this point, or FinishReplay would be skipped: no result
        // would be written and a program meant to exit would stay open.
        try {
            RunLines(controller, env, run);
        } catch (const std::exception& error) {
            run.outcome.message = QString::fromLocal8Bit(error.what());
        } catch (...) {
            run.outcome.message = QStringLiteral("Unknown replay exception.");
        }
        // The empty message is the only sign of success that RunLines gives.
        if (run.outcome.message.isEmpty()) {
            controller.Seams().session.LogReplayNote(QStringLiteral("Replay finished successfully."));
            run.outcome.success = true;
        }
    }
    if (run.outcome.success) {
        run.outcome.failedStepId = -1;
        run.outcome.failedOp.clear();
        run.outcome.message = QStringLiteral("ok");
    } else {
        // A run refused before its first step keeps -1 and an empty op here.
        run.outcome.failedStepId = run.stepId;
        run.outcome.failedOp = run.op;
    }
    FinishReplay(controller, env, run.outcome);
    return run.outcome.success;
}

// The closing steps in the order they need: flush, result, report, exit. Code that ends a replay
// without going through RunReplay can call it with an outcome of its own.
void FinishReplay(MainController& controller, const ReplayEnvironment& env, const ReplayOutcome& outcome)
{
    // Whoever reads the result finds the bundle complete: every picture, copy and the manifest.
    controller.Seams().session.Flush();
    WriteReplayResult(controller, env, outcome);
    const std::function<void(const QString&)>& report = controller.Hooks().reportFailure;
    if (!outcome.success && !outcome.message.isEmpty() && report)
        report(QStringLiteral("Replay failed: ") + outcome.message);
    // Without this flag the window stays open after the replay, with its session still running.
    if (!controller.State().ReplayExit)
        return;
    // The session is ended before the program is told to exit. The exit code is 0 for success and
    // 1 otherwise, for whoever started the program.
    controller.EndSessionForExit();
    if (env.exitProgram)
        env.exitProgram(outcome.success ? 0 : 1);
}

QString BuildReplayResultText(const QString& replayFile, const QString& buildInfoJson,
                              const ReplayOutcome& outcome, const QString& stateFingerprint)
{
    // Add puts a text in as it stands and AddString quotes it. The build information and the state
    // fingerprint must therefore be JSON already, which is why an empty build information is
    // replaced by {}.
    JsonObjectText result(JsonLayout::Indented);
    result.AddString("replayFile", replayFile)
        .Add("buildInfo", buildInfoJson.isEmpty() ? QStringLiteral("{}") : buildInfoJson)
        .AddBool("success", outcome.success)
        .Add("totalSteps", outcome.totalSteps)
        .Add("executedUiOps", outcome.executedUiOps)
        .Add("failedStepId", outcome.failedStepId)
        .AddString("failedOp", outcome.failedOp)
        .AddString("message", outcome.message);
    // The member appears only when there are warnings, so a reader must not expect it. Each one is
    // quoted by hand because the array, too, takes finished JSON.
    if (!outcome.warnings.isEmpty()) {
        JsonArrayText warnings;
        for (const QString& warning : outcome.warnings)
            warnings.Add(QuoteJsonString(warning));
        result.Add("warnings", warnings.Text());
    }
    return result.Add("stateFingerprint", stateFingerprint).Text() + QLatin1Char('\n');
}

void WriteReplayResult(MainController& controller, const ReplayEnvironment& env, const ReplayOutcome& outcome)
{
    const MainFormState& state = controller.State();
    // FinishReplay calls this without asking for the mode, so the test has to stand here.
    if (!state.ReplayMode)
        return;
    // Built once, so the session's result and the copy beside the replay file hold the same text.
    // The state is read at this moment, after the last step and before the session is ended.
    const QString text = BuildReplayResultText(
        state.ReplayFile, env.buildInfoJson ? env.buildInfoJson() : QString(), outcome,
        BuildAppStateJson(state, controller.Pages().All(), controller.ActiveLayoutId(),
                          BuildMasterdataStateJson(controller.Masterdata(), controller.MasterdataEditor())));
    QString first;
    if (!env.sessionDir.isEmpty()) {
        first = QDir(env.sessionDir).absoluteFilePath(QStringLiteral("replay_result.json"));
        WriteUtf8TextFile(text, first);
    }
    // With no replay file there is no place for a copy; the session's own result has been written
    // by then.
    if (state.ReplayFile.isEmpty())
        return;
    // Beside a device or a folder the copy would land in /dev or next to the folder.
    if (platform::StatFileKind(state.ReplayFile) != platform::FileKind::Regular) {
        controller.Seams().session.LogDebug(
            QStringLiteral("Replay result copy not written: the replay file is not a regular file: ")
            + state.ReplayFile);
        return;
    }
    const QString copy = ResultCopyPath(state.ReplayFile);
    // Cleaned paths make two spellings of one place compare equal, so the file just written is not
    // written twice. A copy that fails is only logged and leaves the outcome as it is.
    if (QDir::cleanPath(copy) != QDir::cleanPath(first)
        && !WriteUtf8TextFile(text, copy, ParentFolder::MustExist))
        controller.Seams().session.LogDebug(QStringLiteral("Replay result copy could not be written: ")
                                            + copy);
}

bool SaveReplayShot(MainController& controller, const ReplayEnvironment& env, std::int32_t layoutId,
                    std::int32_t stepId, const QString& op, QString& error)
{
    error.clear();
    // Each of these cases means that no picture is wanted, which is success. A step without a
    // "stepId" arrives with -1 and falls under the first.
    if (stepId <= 0 || !controller.State().ReplayMode || env.sessionDir.isEmpty() || !env.renderShots)
        return true;
    const LayoutPage* page = controller.FindPage(layoutId);
    if (!page)
        return true;
    const QRect pane = View(controller).ControlRect(PageControl(ControlKind::View3dPane, layoutId));
    // Each side falls back separately: a pane of 800 by 10 gives a picture of 800 by 540.
    const int width = pane.width() > kMinPaneSide ? pane.width() : kShotWidth;
    const int height = pane.height() > kMinPaneSide ? pane.height() : kShotHeight;
    QImage image(width, height, QImage::Format_ARGB32);
    // A new QImage holds undefined pixels, so it is filled before painting.
    image.fill(Qt::white);
    {
        // The inner scope ends the painter before the image is saved; a QImage should not be
        // written out while a painter is still active on it.
        QPainter painter(&image);
        PaintPage3dPane(painter, image.size(), *page, controller.PanesLook());
    }
    const QString folder = QDir(env.sessionDir).filePath(QStringLiteral("shots"));
    // The result is not tested here, because a folder that could not be made shows as a failed
    // save below.
    QDir().mkpath(folder);
    const QString path = QDir(folder).filePath(RenderShotName(stepId, op));
    if (image.save(path, "PNG"))
        return true;
    error = QStringLiteral("Replay could not save render shot: ") + path;
    return false;
}
