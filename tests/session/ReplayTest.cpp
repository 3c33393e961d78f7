// The replay runner against the controller: the failure table, the mends of the rectangle reader
// and the MoveRect checks, the 3D zoom, AssertLayout, the result file and the delay.

#include "ReplayRig.h"
#include "ui/core/HeaderToolbar.h"
#include "session/ReplayOps.h"
#include "ui/widgets/WorkbookLayoutStore.h"

#include <QFile>

#include <gtest/gtest.h>

#include <numeric>
#include <optional>

#include <unistd.h>

namespace {

const QByteArray kUndo = R"({"stepId":1,"type":"UiOp","op":"UndoEdit","args":{"layoutId":1}})";

// One line per failing replay: what the result file reports, and an exit code of 1.
TEST(Replay, FailureTable)
{
    const struct {
        const char* name;
        QByteArray lines;
        const char* message;  // null: the JSON reader's own text
        std::int32_t failedStepId;
        const char* failedOp;
    } cases[] = {
        {"array line", kUndo + "\n[1,2]\n", "Replay line is not a JSON object.", 1, "UndoEdit"},
        {"number line", kUndo + "\n42\n", "Replay line is not a JSON object.", 1, "UndoEdit"},
        {"null line", kUndo + "\nnull\n", "Replay line is not a JSON object.", 1, "UndoEdit"},
        {"string line", kUndo + "\n\"x\"\n", "Replay line is not a JSON object.", 1, "UndoEdit"},
        {"two values", kUndo + "\n1, 2\n", nullptr, 1, "UndoEdit"},
        {"unclosed brace", kUndo + "\n{\"stepId\":4,\"type\":\"UiOp\"\n", nullptr, 1, "UndoEdit"},
        {"unsupported op", R"({"stepId":3,"type":"UiOp","op":"MoveRectToPane","args":{"layoutId":1}})",
         "Replay does not support op: MoveRectToPane", 3, "MoveRectToPane"},
        {"op in other case", R"({"stepId":3,"type":"UiOp","op":"undoedit","args":{"layoutId":1}})",
         "Replay does not support op: undoedit", 3, "undoedit"},
        {"masterdata step without its list",
         R"({"stepId":3,"type":"UiOp","op":"SetMasterdataValue","args":{"layoutId":1}})",
         "Replay SetMasterdataValue mode must be \"molds\" or \"arms\".", 3, "SetMasterdataValue"},
        {"masterdata row of no record",
         R"({"stepId":3,"type":"UiOp","op":"SelectMasterdataRow","args":{"mode":"arms","index":2}})",
         "Replay masterdata row is invalid.", 3, "SelectMasterdataRow"},
        {"masterdata field of the other arm kind",
         R"({"stepId":3,"type":"UiOp","op":"SetMasterdataValue","args":{"mode":"arms","index":0,"field":25,"value":"300"}})",
         "Replay SetMasterdataValue target is invalid.", 3, "SetMasterdataValue"},
        {"masterdata length in no unit",
         R"({"stepId":3,"type":"UiOp","op":"SetMasterdataValue","args":{"mode":"molds","index":0,"field":1,"value":500,"unit":"cm"}})",
         "Replay SetMasterdataValue unit must be \"mm\" or \"in\".", 3, "SetMasterdataValue"},
        {"masterdata weight as a text",
         R"({"stepId":3,"type":"UiOp","op":"SetMasterdataValue","args":{"mode":"molds","index":0,"field":4,"value":"12"}})",
         "Replay SetMasterdataValue value must be a number.", 3, "SetMasterdataValue"},

        {"bad colour",
         R"({"stepId":5,"type":"UiOp","op":"SetMoldColor","args":{"layoutId":1,"moldIndex":0,"color":"#GGGGGG"}})",
         "Replay mold color is invalid.", 5, "SetMoldColor"},
        {"colour without #",
         R"({"stepId":5,"type":"UiOp","op":"SetMoldColor","args":{"layoutId":1,"moldIndex":0,"color":"00FF00"}})",
         "Replay mold color is invalid.", 5, "SetMoldColor"},
        {"colour of no mold",
         R"({"stepId":5,"type":"UiOp","op":"SetMoldColor","args":{"layoutId":1,"moldIndex":9,"color":"#00FF00"}})",
         "Invalid mold color target.", 5, "SetMoldColor"},
        {"clearance item past the choice",
         R"({"stepId":5,"type":"UiOp","op":"SetClearanceChoice","args":{"layoutId":1,"index":2}})",
         "Replay SetClearanceChoice index 2 is no item of the page's Clearance choice.", 5,
         "SetClearanceChoice"},
        {"clearance item without an index",
         R"({"stepId":5,"type":"UiOp","op":"SetClearanceChoice","args":{"layoutId":1}})",
         "Replay SetClearanceChoice index missing is no item of the page's Clearance choice.", 5,
         "SetClearanceChoice"},
        {"clearance item of no page",
         R"({"stepId":5,"type":"UiOp","op":"SetClearanceChoice","args":{"layoutId":7,"index":0}})",
         "Replay could not find layout for the clearance choice.", 5, "SetClearanceChoice"},
        {"new layout id", R"({"stepId":6,"type":"UiOp","op":"NewLayout","args":{"layoutId":3}})",
         "Replay created layout id mismatch.", 6, "NewLayout"},
        {"rotate in 3d",
         R"({"stepId":7,"type":"UiOp","op":"RotateRect","args":{"layoutId":1,"view":"3d","moldIndex":0}})",
         "Replay rect op requires a 2D view.", 7, "RotateRect"},
        {"assert count",
         R"({"stepId":8,"type":"UiOp","op":"AssertLayout","args":{"layoutId":1,"requestedCount":4}})",
         "requestedCount mismatch. Expected 4, actual 3.", 8, "AssertLayout"},
        {"assert feasible text",
         R"({"stepId":9,"type":"UiOp","op":"AssertLayout","args":{"layoutId":1,"feasible":"false"}})",
         "AssertLayout \"feasible\" must be true or false.", 9, "AssertLayout"},
        {"assert feasible",
         R"({"stepId":9,"type":"UiOp","op":"AssertLayout","args":{"layoutId":1,"feasible":false}})",
         "Feasible mismatch. Actual feasible=true, requestedCount=3, placedCount=3, upperPlacedCount=2, "
         "lowerPlacedCount=1, offsetArmRiserHeightMm=0, geometryViolationCount=0, "
         "centerOfGravity3dOffsetMm=12.3, spiderUtilization=0.456.",
         9, "AssertLayout"},
        {"negative quantity",
         R"({"stepId":4,"type":"UiOp","op":"SetQty","args":{"layoutId":1,"moldIndex":0,"qty":-3}})",
         "Replay SetQty quantity must be a whole number from 0 to 99, not -3.", 4, "SetQty"},
        {"no quantity", R"({"stepId":5,"type":"UiOp","op":"SetQty","args":{"layoutId":1,"moldIndex":0}})",
         "Replay SetQty quantity must be a whole number from 0 to 99, not missing.", 5, "SetQty"},
        {"quantity of no row",
         R"({"stepId":4,"type":"UiOp","op":"SetQty","args":{"layoutId":1,"moldIndex":9,"qty":1}})",
         "Replay SetQty target is invalid.", 4, "SetQty"},
        {"unknown arm",
         R"({"stepId":12,"type":"UiOp","op":"SelectArm","args":{"layoutId":1,"model":"none"}})",
         "Replay arm selection is invalid.", 12, "SelectArm"},
        {"arm of another kind",
         R"({"stepId":12,"type":"UiOp","op":"SelectArm","args":{"layoutId":1,"model":"RS-3000","armType":"OffsetArm"}})",
         "Replay arm selection is invalid.", 12, "SelectArm"},
        {"spec with a weight that is no number",
         R"({"stepId":13,"type":"UiOp","op":"SetMoldSpec","args":{"layoutId":1,"moldIndex":0,"lengthMm":500,"widthMm":400,"heightMm":300,"weightKg":"heavy"}})",
         "Replay SetMoldSpec weightKg must be a number from 0 up, not \"heavy\".", 13, "SetMoldSpec"},
        {"speed", R"({"stepId":14,"type":"UiOp","op":"Set3dSimSpeed","args":{"layoutId":1,"majorRpm":5}})",
         "Replay could not find 3D simulation speed controls.", 14, "Set3dSimSpeed"},
        {"no such layout", R"({"stepId":2,"type":"UiOp","op":"CloseLayout","args":{"layoutId":7}})",
         "Replay could not find layout to close.", 2, "CloseLayout"},
        {"masterdata mode of no list",
         "# a masterdata "
         "step\n{\"stepId\":12,\"type\":\"UiOp\",\"op\":\"SelectMasterdataMode\",\"args\":{\"mode\":\"Arms\"}"
         "}",
         "Replay SelectMasterdataMode mode must be \"molds\" or \"arms\".", 12, "SelectMasterdataMode"},
    };
    for (const auto& c : cases) {
        ReplayRig rig;
        rig.P().result.placedCount = 3;
        rig.P().result.upperPlacedCount = 2;
        rig.P().result.lowerPlacedCount = 1;
        rig.P().result.centerOfGravity3dOffset = 12.34;
        rig.P().result.spiderUtilization = 0.4561;
        rig.view.AddRequestBoxes(EditRig::kId, rig.P().molds.size());
        const std::vector<std::int32_t> quantities = rig.P().quantities;
        EXPECT_FALSE(rig.Replay(c.lines)) << c.name;
        EXPECT_EQ(rig.P().quantities, quantities) << c.name;  // a refused step changes nothing
        const QJsonObject result = rig.Result();
        EXPECT_FALSE(result.value(QStringLiteral("success")).toBool()) << c.name;
        if (c.message)
            EXPECT_EQ(result.value(QStringLiteral("message")).toString(), QString::fromUtf8(c.message))
                << c.name;
        else
            EXPECT_FALSE(result.value(QStringLiteral("message")).toString().isEmpty()) << c.name;
        EXPECT_EQ(result.value(QStringLiteral("failedStepId")).toInt(), c.failedStepId) << c.name;
        EXPECT_EQ(result.value(QStringLiteral("failedOp")).toString(), QString::fromUtf8(c.failedOp))
            << c.name;
        EXPECT_EQ(rig.exits, std::vector<int>{1}) << c.name;
        EXPECT_EQ(rig.session.ends, 1) << c.name;
        // Only a failed operation writes the note; a line the reader refuses does not.
        const bool noted = rig.session.notes.last().startsWith(QStringLiteral("Replay failed: "));
        EXPECT_EQ(noted, c.message && QByteArray(c.message) != "Replay line is not a JSON object.") << c.name;
    }
}

// A quantity the window's box would not take as it is fails the step, naming the value as the step
// file writes it, and the page keeps its quantity.
TEST(Replay, SetQtyOfNoWholeNumberInTheBoxesRangeFailsNamingTheValue)
{
    for (const char* value : {"100", "2.5", "\"abc\"", "\" 3 \"", "null", "true", "99999999999", "-0.5"}) {
        SCOPED_TRACE(value);
        ReplayRig rig;
        rig.view.AddRequestBoxes(EditRig::kId, rig.P().molds.size());
        const std::vector<std::int32_t> quantities = rig.P().quantities;
        EXPECT_FALSE(rig.Replay(
            QStringLiteral(
                R"({"stepId":5,"type":"UiOp","op":"SetQty","args":{"layoutId":1,"moldIndex":0,"qty":%1}})")
                .arg(QString::fromUtf8(value))
                .toUtf8()));
        EXPECT_EQ(rig.P().quantities, quantities);
        const QJsonObject result = rig.Result();
        EXPECT_EQ(result.value(QStringLiteral("message")).toString(),
                  QStringLiteral("Replay SetQty quantity must be a whole number from 0 to 99, not %1.")
                      .arg(QString::fromUtf8(value)));
        EXPECT_EQ(result.value(QStringLiteral("failedStepId")).toInt(), 5);
        EXPECT_EQ(result.value(QStringLiteral("failedOp")).toString(), QStringLiteral("SetQty"));
    }
}

// A step is a few kB: a line of up to 1 MiB is read, a longer one ends the run there, and the failure
// is reported outside the window too.
TEST(Replay, ALineLongerThanOneMibEndsTheRun)
{
    const auto padded = [](int stepId, qsizetype size) {
        QByteArray line = R"({"stepId":)" + QByteArray::number(stepId) + R"(,"type":"Note","pad":")";
        line += QByteArray(size - line.size() - 2, 'x') + "\"}";
        return line;
    };
    const qsizetype mib = 1024 * 1024;
    ReplayRig rig;
    QStringList reported;
    rig.controller.Hooks().reportFailure = [&reported](const QString& text) { reported << text; };
    const QByteArray lines = "\xEF\xBB\xBF" + kUndo + '\n' + padded(2, mib) + '\n' + padded(3, mib + 1) + '\n'
                             + R"({"stepId":4,"type":"UiOp","op":"UndoEdit","args":{"layoutId":1}})";
    EXPECT_FALSE(rig.Replay(lines));
    const QJsonObject result = rig.Result();
    EXPECT_EQ(result.value(QStringLiteral("message")).toString(),
              QStringLiteral("Replay line is longer than 1 MiB."));
    EXPECT_EQ(result.value(QStringLiteral("totalSteps")).toInt(), 2);
    EXPECT_EQ(result.value(QStringLiteral("executedUiOps")).toInt(), 1);
    EXPECT_EQ(result.value(QStringLiteral("failedStepId")).toInt(), 2);
    EXPECT_EQ(reported, QStringList{QStringLiteral("Replay failed: Replay line is longer than 1 MiB.")});
}

TEST(Replay, AMissingFileFailsBeforeAnyStep)
{
    ReplayRig rig;
    const QString missing = rig.Path(QStringLiteral("gone.jsonl"));
    EXPECT_FALSE(rig.ReplayFile(missing));
    // The result is the bundle's alone: a copy goes only beside a regular replay file.
    EXPECT_FALSE(QFileInfo::exists(rig.Path(QStringLiteral("gone_replay_result.json"))));
    const QJsonObject result = rig.Result(QStringLiteral("bundle/replay_result.json"));
    EXPECT_EQ(result.value(QStringLiteral("message")).toString(),
              QStringLiteral("Replay file not found: ") + missing);
    EXPECT_EQ(result.value(QStringLiteral("totalSteps")).toInt(), 0);
    EXPECT_EQ(result.value(QStringLiteral("failedStepId")).toInt(), -1);
    EXPECT_EQ(rig.exits, std::vector<int>{1});

    // No folder is made for the copy beside a replay file in a missing folder; the bundle's is written.
    ReplayRig away;
    EXPECT_FALSE(away.ReplayFile(away.Path(QStringLiteral("no/such/run.jsonl"))));
    EXPECT_FALSE(QFileInfo::exists(away.Path(QStringLiteral("no"))));
    EXPECT_TRUE(QFileInfo(away.bundle + QStringLiteral("/replay_result.json")).isFile());
    // The copy left out is noted in debug.log.
    const QString notRegular =
        QStringLiteral("Replay result copy not written: the replay file is not a regular file: ");
    EXPECT_EQ(away.session.debugLines,
              QStringList{notRegular + away.Path(QStringLiteral("no/such/run.jsonl"))});
    EXPECT_EQ(rig.session.debugLines, QStringList{notRegular + missing});
}

// A handoff that failed at start-up fails the replay before its first step, whatever the steps are.
TEST(Replay, AFailedHandoffFailsTheReplay)
{
    ReplayRig rig;
    rig.State().SchedulerFailure = QStringLiteral("Scheduler layout handoff is not valid JSON.");
    EXPECT_FALSE(rig.Replay("# only a comment\n"));
    const QJsonObject result = rig.Result();
    EXPECT_EQ(result.value(QStringLiteral("message")).toString(),
              QStringLiteral("Scheduler layout handoff failed: Scheduler layout handoff is not valid JSON."));
    EXPECT_EQ(result.value(QStringLiteral("totalSteps")).toInt(), 0);
    EXPECT_EQ(rig.exits, std::vector<int>{1});
}

// The result file: keys in their order, two-space indentation, LF line ends, the bundle's copy and
// the copy beside the replay byte-identical; comments and other record types are skipped.
TEST(Replay, TheResultFileAndItsCopyAgree)
{
    ReplayRig rig;
    ASSERT_TRUE(rig.Replay("\xEF\xBB\xBF# comment\n\n{\"stepId\":1,\"type\":\"SessionStart\"}\r\n  \t\n"));
    const QByteArray copy =
        QByteArray::fromStdString(hvtest::ReadFile(rig.Path(QStringLiteral("run_replay_result.json"))));
    EXPECT_EQ(copy, QByteArray::fromStdString(
                        hvtest::ReadFile(rig.bundle + QStringLiteral("/replay_result.json"))));
    ASSERT_TRUE(copy.startsWith("\xEF\xBB\xBF{\n"));
    QStringList keys;
    for (const QString& line : QString::fromUtf8(copy.mid(3)).split(u'\n')) {
        if (line.startsWith(QStringLiteral("  \"")))
            keys << line.section(u'"', 1, 1);
    }
    EXPECT_EQ(keys, (QStringList{"replayFile", "buildInfo", "success", "totalSteps", "executedUiOps",
                                 "failedStepId", "failedOp", "message", "stateFingerprint"}));
    EXPECT_TRUE(copy.endsWith("\n}\n"));
    EXPECT_FALSE(copy.contains('\r'));
    const QJsonObject result = rig.Result();
    EXPECT_EQ(result.value(QStringLiteral("totalSteps")).toInt(), 1);
    EXPECT_EQ(result.value(QStringLiteral("executedUiOps")).toInt(), 0);
    EXPECT_EQ(result.value(QStringLiteral("message")).toString(), QStringLiteral("ok"));
    EXPECT_EQ(result.value(QStringLiteral("stateFingerprint"))
                  .toObject()
                  .value(QStringLiteral("activeLayoutId"))
                  .toInt(),
              1);
}

// A link at the copy's name is replaced, never written through.
TEST(Replay, TheResultCopyReplacesALinkAtItsName)
{
    ReplayRig rig;
    const QString target = rig.Path(QStringLiteral("elsewhere.txt"));
    hvtest::WriteText(target, "keep");
    ASSERT_EQ(::symlink(QFile::encodeName(target).constData(),
                        QFile::encodeName(rig.Path(QStringLiteral("run_replay_result.json"))).constData()),
              0);
    ASSERT_TRUE(rig.Replay("# nothing\n"));
    EXPECT_EQ(hvtest::Text(target), QStringLiteral("keep"));
    EXPECT_FALSE(QFileInfo(rig.Path(QStringLiteral("run_replay_result.json"))).isSymLink());
}

// Without the exit option the window stays: no session end, no exit; with it the close-down's
// save-back does not run afterwards.
TEST(Replay, OnlyTheExitOptionEndsTheProgramAndSkipsTheCloseDown)
{
    int saveBacks = 0;
    {
        ReplayRig rig;
        rig.controller.Hooks().saveSchedulerLayoutOnExit = [&saveBacks](MainController&) { ++saveBacks; };
        rig.State().ReplayExit = false;
        hvtest::WriteText(rig.Path(QStringLiteral("a.jsonl")), kUndo);
        rig.State().ReplayMode = true;
        rig.State().ReplayFile = rig.Path(QStringLiteral("a.jsonl"));
        EXPECT_TRUE(RunReplay(rig.controller, rig.env));
        EXPECT_TRUE(rig.exits.empty());
        EXPECT_EQ(rig.session.ends, 0);
        rig.controller.FormDestroy();
        EXPECT_EQ(saveBacks, 1);
    }
    ReplayRig rig;
    rig.controller.Hooks().saveSchedulerLayoutOnExit = [&saveBacks](MainController&) { ++saveBacks; };
    EXPECT_TRUE(rig.Replay(kUndo));
    EXPECT_EQ(rig.exits, std::vector<int>{0});
    rig.controller.FormDestroy();
    EXPECT_EQ(rig.session.ends, 1);
    EXPECT_EQ(saveBacks, 1);
}

// A termination signal stops the replay before its next step; the run's exit code is 1 whenever a
// replay or a handoff it was given did not complete, and the event loop's own code otherwise.
TEST(Replay, AStopRequestEndsTheReplayAndTheExitCodeSaysWhatCompleted)
{
    ReplayRig rig;
    int checksBeforeStop = 4;  // asked before and after each step: the stop comes after two steps
    rig.env.stopRequested = [&checksBeforeStop] { return checksBeforeStop-- <= 0; };
    EXPECT_FALSE(rig.Replay(kUndo + "\n" + kUndo + "\n" + kUndo + "\n"));
    EXPECT_EQ(rig.exits, std::vector<int>{1});
    const QJsonObject result = rig.Result();
    EXPECT_EQ(result.value(QStringLiteral("message")).toString(),
              QStringLiteral("Replay was stopped by a termination signal."));
    EXPECT_EQ(result.value(QStringLiteral("executedUiOps")).toInt(), 2);

    struct Case {
        bool replayMode;
        std::optional<bool> replaySucceeded;
        bool schedulerMode;
        const char* schedulerFailure;
        int loopCode;
        int expected;
    };
    const Case cases[] = {
        {false, std::nullopt, false, "", 0, 0},  // a window closed, or a signal in a plain run
        {false, std::nullopt, false, "", 3, 3},
        {true, true, false, "", 0, 0},
        {true, false, false, "", 0, 1},  // the loop's quit came after the replay's exit code
        {true, std::nullopt, false, "", 0, 1},  // ended before the replay ran to its result
        {false, std::nullopt, true, "", 0, 0},
        {false, std::nullopt, true, "Scheduler layout handoff was stopped before its layout was solved.", 0,
         1},
        {true, false, true, "Scheduler layout handoff is not valid JSON.", 1, 1},
    };
    for (const Case& c : cases) {
        MainFormState state;
        state.ReplayMode = c.replayMode;
        state.SchedulerMode = c.schedulerMode;
        state.SchedulerFailure = QString::fromLatin1(c.schedulerFailure);
        ReplayRunWatch watch;
        watch.succeeded = c.replaySucceeded;
        EXPECT_EQ(ProgramExitCode(state, watch, c.loopCode), c.expected)
            << c.replayMode << c.schedulerMode << c.schedulerFailure;
    }
}

// Each executed step is followed by at least the delay of message processing; none without one.
TEST(Replay, TheDelayFollowsEveryExecutedStep)
{
    for (const std::int32_t delay : {250, 0, -5}) {
        ReplayRig rig;
        rig.State().ReplayDelayMs = delay;
        ASSERT_TRUE(rig.Replay(kUndo + "\n" + kUndo + "\n# note\n" + kUndo + "\n"));
        EXPECT_EQ(rig.slept, delay > 0 ? 750u : 0u) << delay;
        EXPECT_GE(rig.pumps, delay > 0 ? 75 : 3) << delay;
    }
}

// A stop request during the delay ends the wait at its next check, not when the delay is over: the
// replay then stops before its next step.
TEST(Replay, AStopRequestEndsTheDelayAtOnce)
{
    ReplayRig rig;
    rig.State().ReplayDelayMs = 8000;
    rig.env.stopRequested = [&rig] { return rig.slept >= 1000; };
    EXPECT_FALSE(rig.Replay(kUndo + "\n" + kUndo + "\n"));
    EXPECT_LE(rig.slept, 1010u);
    const QJsonObject result = rig.Result();
    EXPECT_EQ(result.value(QStringLiteral("message")).toString(),
              QStringLiteral("Replay was stopped by a termination signal."));
    EXPECT_EQ(result.value(QStringLiteral("executedUiOps")).toInt(), 1);
}

// The step log writes a drag's rectangles under "xUm".. in millimetres; they replay as millimetres.
TEST(Replay, RectanglesReadTheRecordedKeysAsMillimetres)
{
    const QJsonObject args = hvtest::ParseObject(QStringLiteral(
        R"({"a":{"moldIndex":2,"xUm":-500.5,"yUm":0,"wUm":800,"hUm":600,"rot90":true},
            "b":{"iLayoutMold":3,"moldIndex":2,"xMm":1,"xUm":7,"yMm":2,"wMm":3,"hMm":4,"rot90":1},"c":5})"));
    const ReplayRect a = ReadReplayRect(args, QStringLiteral("a"));
    EXPECT_TRUE(a.present);
    EXPECT_EQ(a.moldIndex, 2);
    EXPECT_EQ(a.x, -500500);
    EXPECT_EQ(a.width, 800000);
    EXPECT_EQ(a.depth, 600000);
    EXPECT_TRUE(a.rot90);
    const ReplayRect b = ReadReplayRect(args, QStringLiteral("b"));
    EXPECT_EQ(b.moldIndex, 3);
    EXPECT_EQ(b.x, 1000);
    EXPECT_FALSE(b.rot90);
    EXPECT_FALSE(ReadReplayRect(args, QStringLiteral("c")).present);
    EXPECT_FALSE(ReadReplayRect(args, QStringLiteral("none")).present);
}

TEST(Replay, TheNearestCopyOfTheMoldIsFound)
{
    const std::vector<PlacedMold> list = {Copy(1, 0, 0, 10, 10), Copy(2, 100000, 0, 10, 10),
                                          Copy(2, 900000, 0, 10, 10)};
    ReplayRect from{.present = true, .moldIndex = 2, .x = 850000};
    EXPECT_EQ(FindPlacementForRect(list, from, -1, {}), 2);
    EXPECT_EQ(FindPlacementForRect(list, {}, 2, {}), 1);  // nothing to measure from: the first
    EXPECT_EQ(FindPlacementForRect(list, {}, 2, from), 2);
    EXPECT_EQ(FindPlacementForRect(list, {}, 5, {}), -1);
    EXPECT_EQ(ViewPaneFromName(QStringLiteral("Upper2d")), std::nullopt);
}

// A recorded drag replays; a target that is not the selected copy's mold and footprint changes nothing.
TEST(Replay, MoveRectTargets)
{
    const char* from = R"("fromRect":{"moldIndex":3,"xUm":500,"yUm":0,"wUm":500,"hUm":400,"rot90":false})";
    const struct {
        const char* name;
        const char* to;
        Length movedWidth;  // 0: the target is refused
    } cases[] = {
        {"recorded keys", R"({"moldIndex":3,"xUm":500,"yUm":-300,"wUm":500,"hUm":400,"rot90":false})",
         500000},
        {"turned footprint", R"({"moldIndex":3,"xMm":500,"yMm":-300,"wMm":400,"hMm":500,"rot90":true})",
         400000},
        {"other mold", R"({"moldIndex":0,"xMm":500,"yMm":-300,"wMm":500,"hMm":400})", 0},
        {"no mold", R"({"xMm":500,"yMm":-300,"wMm":500,"hMm":400})", 0},
        {"zero width", R"({"moldIndex":3,"xMm":500,"yMm":-300,"wMm":0,"hMm":400})", 0},
        {"other footprint", R"({"moldIndex":3,"xMm":500,"yMm":-300,"wMm":50,"hMm":40})", 0},
        {"overlap", R"({"moldIndex":3,"xMm":-400,"yMm":0,"wMm":500,"hMm":400})", 0},
    };
    for (const auto& c : cases) {
        ReplayRig rig;
        const LayoutResult before = rig.P().result;
        const QByteArray line =
            QByteArray(R"({"stepId":4,"type":"UiOp","op":"MoveRect","args":{"layoutId":1,"view":"upper2d",)")
            + from + ",\"toRect\":" + c.to + "}}";
        EXPECT_EQ(rig.Replay(line), c.movedWidth > 0) << c.name;
        if (c.movedWidth > 0) {
            EXPECT_EQ(rig.P().result.upperPlacements[1].y, -300000) << c.name;
            EXPECT_EQ(rig.P().result.upperPlacements[1].width, c.movedWidth) << c.name;
            EXPECT_EQ(rig.Ops(), QStringList{QStringLiteral("MoveRect")}) << c.name;
            EXPECT_EQ(rig.P().editHistory.size(), 2u) << c.name;
        } else {
            EXPECT_EQ(rig.Result().value(QStringLiteral("message")).toString(),
                      QStringLiteral("Replay MoveRect target is no longer feasible."))
                << c.name;
            EXPECT_EQ(rig.P().result.upperPlacements, before.upperPlacements) << c.name;
            EXPECT_TRUE(rig.Ops().isEmpty()) << c.name;
        }
    }
}

// A recorded zoom replays, kept within the wheel's range; angles without boxes still apply.
TEST(Replay, Set3dViewAppliesTheZoomWithinItsRange)
{
    for (const auto& [zoom, expected] : {std::pair{1.5, 1.5f}, {9.0, 2.5f}, {0.01, 0.4f}}) {
        ReplayRig rig;
        const QByteArray line =
            R"({"stepId":2,"type":"UiOp","op":"Set3dView","args":{"layoutId":1,"angleH":100,"angleV":10,"zoom":)"
            + QByteArray::number(zoom) + "}}";
        ASSERT_TRUE(rig.Replay(line));
        EXPECT_FLOAT_EQ(rig.P().viewZoom, expected);
        EXPECT_FLOAT_EQ(rig.P().viewAngleH, 100.0f);
        EXPECT_EQ(rig.Ops(), QStringList{QStringLiteral("Set3dView")});
    }
}

// A recorded speed change goes through the toolbar's boxes and their handler, limits included.
TEST(Replay, Set3dSimSpeedGoesThroughTheToolbarBoxes)
{
    ReplayRig rig;
    for (const ToolbarBox box : {ToolbarBox::MajorRpm, ToolbarBox::MinorRpm})
        rig.view.boxes[ControlRef{ControlKind::ToolbarBox, 0, static_cast<std::int32_t>(box), 0}] = {};
    ASSERT_TRUE(rig.Replay(
        R"({"stepId":3,"type":"UiOp","op":"Set3dSimSpeed","args":{"layoutId":1,"majorRpm":7.5,"minorRpm":40}})"));
    EXPECT_FLOAT_EQ(rig.P().simMajorRpm, 7.5f);
    EXPECT_FLOAT_EQ(rig.P().simMinorRpm, 20.0f);
    EXPECT_EQ(rig.Ops(), QStringList{QStringLiteral("Set3dSimSpeed")});
}

TEST(Replay, AssertLayoutLimits)
{
    const struct {
        double utilization;
        const char* args;
        const char* failure;  // null: passes
    } cases[] = {
        {0.80009, R"("maxSpiderUtilization":0.8)", nullptr},
        {0.8002, R"("maxSpiderUtilization":0.8)", "spiderUtilization exceeded limit. Limit 0.8, actual 0.8."},
        {0.1, R"("minSpiderUtilization":-1)", nullptr},
        {0.1, R"("minSpiderUtilization":0.5)", "spiderUtilization below limit. Limit 0.5, actual 0.1."},
        {0.1, R"("reasonContains":"envelope","requestedCount":9)",
         "requestedCount mismatch. Expected 9, actual 3."},
        {0.1, R"("reasonContains":"envelope")", "Reason does not contain required text."},
        {0.1, R"("reasonContains":"")", nullptr},
        {0.1, R"("offsetArmRiserHeightMm":0)", nullptr},
        {0.1, R"("offsetArmRiserHeightMm":12.5)",
         "offsetArmRiserHeightMm mismatch. Expected 12.5 mm, actual 0 mm."},
        // An expectation of the wrong kind never passes and says what the key must hold.
        {0.1, R"("offsetArmRiserHeightMm":"0")",
         "AssertLayout \"offsetArmRiserHeightMm\" must be a number of millimetres."},
        {0.1, R"("requestedCount":"3")", "AssertLayout \"requestedCount\" must be a whole number."},
        {0.1, R"("placedCount":2.5)", "AssertLayout \"placedCount\" must be a whole number."},
        {0.1, R"("notesCount":null)", "AssertLayout \"notesCount\" must be a whole number."},
        {0.1, R"("maxSpiderUtilization":"0.01")", "AssertLayout \"maxSpiderUtilization\" must be a number."},
        {0.1, R"("minSpiderUtilization":[1])", "AssertLayout \"minSpiderUtilization\" must be a number."},
        {0.1, R"("reasonContains":42)", "AssertLayout \"reasonContains\" must be a text."},
        {0.1, R"("requestedCount":3)", nullptr},
        {0.1, R"("noteContains":"riser")", "Notes do not contain required text."},
    };
    for (const auto& c : cases) {
        ReplayRig rig;
        rig.P().result.spiderUtilization = c.utilization;
        QString failure;
        const QJsonObject args =
            hvtest::ParseObject(QStringLiteral("{\"layoutId\":1,") + QString::fromUtf8(c.args) + u'}');
        EXPECT_EQ(ReplayAssertLayout(rig.controller, args, failure), c.failure == nullptr) << c.args;
        EXPECT_EQ(failure, c.failure ? QString::fromUtf8(c.failure) : QString()) << c.args;
    }
}

// Request edits write the row's boxes and run the handlers the user's edits run.
TEST(Replay, RequestEditsGoThroughTheirHandlers)
{
    ReplayRig rig;
    rig.view.AddRequestBoxes(EditRig::kId, rig.P().molds.size());
    const QByteArray lines =
        R"({"stepId":1,"type":"UiOp","op":"SelectArm","args":{"layoutId":1,"model":"RS-3000"}}
{"stepId":2,"type":"UiOp","op":"SetQty","args":{"layoutId":1,"moldIndex":2,"qty":2}}
{"stepId":3,"type":"UiOp","op":"SetMoldSpec","args":{"layoutId":1,"moldIndex":3,"lengthMm":500,"widthMm":400,"heightMm":300,"weightKg":12.5,"circle":true}}
{"stepId":4,"type":"UiOp","op":"SetMoldColor","args":{"layoutId":1,"moldIndex":1,"color":"#00FF00"}}
{"stepId":5,"type":"UiOp","op":"SetMoldSpec","args":{"layoutId":1,"moldIndex":0,"heightMm":450}})";
    const MoldSpecSizes before = MoldSpecView(rig.P().molds[0]);
    const double weightBefore = rig.P().molds[0].weightKg;
    ASSERT_TRUE(rig.Replay(lines)) << rig.Result().value(QStringLiteral("message")).toString().toStdString();
    const LayoutPage& page = rig.P();
    // A size or weight the step leaves out keeps the mold's own.
    EXPECT_EQ(MoldSpecView(page.molds[0]), (MoldSpecSizes{before.length, before.width, 450000}));
    EXPECT_DOUBLE_EQ(page.molds[0].weightKg, weightBefore);
    EXPECT_EQ(page.selectedArm, 0);
    EXPECT_EQ(page.quantities[2], 2);
    const MoldRecord& mold = page.molds[3];
    EXPECT_EQ(mold.sizeValues[0], 500000);  // round: the larger side for both
    EXPECT_EQ(mold.sizeValues[1], 500000);
    EXPECT_EQ(mold.sizeValues[2], 300000);
    EXPECT_TRUE(mold.round);
    EXPECT_EQ(page.molds[1].colorRgb, 0x00FF00);
    EXPECT_EQ(page.molds[1].colorText, QStringLiteral("#00FF00"));
    // The colour is logged as the popup's pick logs it, so a replay of this run's log keeps it.
    EXPECT_EQ(rig.Ops(), (QStringList{"SelectArm", "SetQty", "SetMoldSpec", "SetMoldColor", "SetMoldSpec"}));
    const QJsonObject logged = hvtest::ParseObject(rig.session.steps[3].argsJson);
    EXPECT_EQ(logged.value(QStringLiteral("color")).toString(), QStringLiteral("#00FF00"));
    EXPECT_EQ(logged.value(QStringLiteral("moldIndex")).toInt(), 1);
    EXPECT_EQ(logged.value(QStringLiteral("layoutId")).toInt(), 1);
}

// Saved into the bundle's replay_outputs, reopened by its bare name, closed.
TEST(Replay, SaveOpenAndCloseThroughTheFileCommands)
{
    ReplayRig rig;
    WorkbookLayoutStore store;
    rig.workbooks.layer = &store;
    const QByteArray lines =
        R"({"stepId":1,"type":"UiOp","op":"SaveLayout","args":{"layoutId":1,"file":"C:\\old\\plan.xlsx"}}
{"stepId":2,"type":"UiOp","op":"OpenLayout","args":{"file":"plan.xlsx"}}
{"stepId":3,"type":"UiOp","op":"CloseLayout","args":{"layoutId":1}})";
    ASSERT_TRUE(rig.Replay(lines)) << rig.Result().value(QStringLiteral("message")).toString().toStdString();
    const QString saved =
        QFileInfo(rig.bundle + QStringLiteral("/replay_outputs/plan.xlsx")).absoluteFilePath();
    ASSERT_EQ(rig.workbooks.saves.size(), 1u);
    EXPECT_EQ(rig.workbooks.saves[0].path, saved);
    EXPECT_TRUE(QFileInfo(saved).isFile());
    EXPECT_EQ(rig.workbooks.opens, QStringList{saved});
    ASSERT_EQ(rig.Pages().size(), 1u);
    EXPECT_EQ(rig.Pages()[0].filePath, saved);
    EXPECT_EQ(rig.Ops(), (QStringList{"SaveLayout", "OpenLayout", "CloseLayout"}));
}

}  // namespace

// The marks a replay checks are final ones, even where the probes were left to worker threads
// that have not run yet; an assertion that checks no marks does not wait for them (after a
// scheduler's page of hundreds of copies they took minutes), nor do the other steps.
TEST(Replay, OnlyAnAssertionOfTheFitRowsWaitsForTheRowProbes)
{
    const struct {
        const char* op;
        const char* args;
        bool waits;
    } cases[] = {
        {"AssertLayout", R"({"layoutId":1,"oneMoreFitsRows":[0,2,3]})", true},
        {"AssertLayout", R"({"layoutId":1,"feasible":true})", false},
        {"AssertLayout", R"({"layoutId":1})", false},
        {"Set3dView", R"({"layoutId":1,"angleH":30})", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args);
        ReplayRig rig;
        QueuedDelivery delivery;
        rig.controller.Pipeline().SetProbeRunMode(
            ProbeRunMode::Sequential);  // no workers: nothing runs by itself
        rig.controller.Pipeline().Probes().SetProbeDelivery(&delivery);
        rig.solver.answer = [](PageSolveKind, const PageSolveInput& input) {
            // One more of mold 1 does not fit.
            const std::int32_t requested =
                std::accumulate(input.quantities.begin(), input.quantities.end(), 0);
            return MakeScriptedResult(input.quantities[1] > 1 ? requested - 1 : requested, requested);
        };
        rig.controller.RefreshLayout(1, SolveStep::Skip, HistoryStep::Reset);
        ASSERT_TRUE(rig.controller.Pipeline().Probes().RowMarksPending(1));
        const std::size_t solvesBefore = rig.solver.Calls().size();

        QString failure;
        EXPECT_TRUE(RunReplayOp(rig.controller, rig.env, QString::fromLatin1(c.op),
                                hvtest::ParseObject(QString::fromLatin1(c.args)), failure))
            << failure.toStdString();
        EXPECT_EQ(rig.controller.Pipeline().Probes().RowMarksPending(1), !c.waits);
        if (!c.waits) {
            EXPECT_EQ(rig.solver.Calls().size(), solvesBefore);  // no probe was solved
        }
    }
}

// The masterdata tabs' steps go through the editor's own handlers: each tab made active as a click
// would, each value typed into its grid box (a length in another unit converted to the one shown,
// a riser list as its text, a weight rounded as the box rounds it), and Save answered Yes by the
// replay. The replayed run logs the same steps again, and the workbook gets what Save writes.
TEST(Replay, MasterdataStepsRunThroughTheEditorsHandlers)
{
    ReplayRig rig;
    ASSERT_TRUE(rig.Replay(
        R"({"stepId":1,"type":"UiOp","op":"SelectMasterdataRow","args":{"mode":"molds","index":2}}
{"stepId":2,"type":"UiOp","op":"SetMasterdataValue","args":{"mode":"molds","index":0,"field":4,"value":12.34}}
{"stepId":3,"type":"UiOp","op":"SelectMasterdataMode","args":{"mode":"arms"}}
{"stepId":4,"type":"UiOp","op":"SetMasterdataValue","args":{"mode":"arms","index":1,"field":25,"value":"200/400","unit":"mm"}}
{"stepId":5,"type":"UiOp","op":"SetMasterdataValue","args":{"mode":"arms","index":1,"field":22,"value":40,"unit":"in"}}
{"stepId":6,"type":"UiOp","op":"SetMasterdataPreviewView","args":{"mode":"arms","angleH":61.3,"angleV":-4.5}}
{"stepId":7,"type":"UiOp","op":"SaveMasterdata","args":{"mode":"arms"}}
)")) << rig.Result().value(QStringLiteral("message")).toString().toStdString();
    const MasterData& data = rig.controller.Masterdata().Data();
    EXPECT_DOUBLE_EQ(data.molds[0].weightKg, 12.3);
    EXPECT_EQ(data.arms[1].offsetRiserHeights, (std::vector<Length>{200000, 400000}));
    EXPECT_EQ(data.arms[1].offsetSpiderDiameter, 1016000);
    EXPECT_FALSE(rig.controller.Masterdata().HasUnsavedEdits());
    ASSERT_EQ(rig.workbooks.spiderWriteBacks.size(), 1u);
    EXPECT_EQ(rig.workbooks.spiderWriteBacks[0].arms[1].offsetRiserHeights, data.arms[1].offsetRiserHeights);
    EXPECT_TRUE(rig.dialogs.asked.isEmpty());
    EXPECT_NEAR(rig.controller.MasterdataEditor().PreviewAngleH, 61.3F, 1e-3);
    EXPECT_NEAR(rig.controller.MasterdataEditor().PreviewAngleV, -4.5F, 1e-3);

    QStringList logged;
    for (const LoggedStep& step : rig.session.steps)
        logged << step.op + u' ' + step.argsJson;
    EXPECT_EQ(logged.join(u'\n').toStdString(),
              R"(SelectMasterdataRow {"mode":"molds","index":2}
SetMasterdataValue {"mode":"molds","index":0,"field":4,"value":12.3}
SelectMasterdataMode {"mode":"arms"}
SetMasterdataValue {"mode":"arms","index":1,"field":25,"value":"200/400","unit":"mm"}
SetMasterdataValue {"mode":"arms","index":1,"field":22,"value":1016,"unit":"mm"}
SetMasterdataPreviewView {"mode":"arms","angleH":61.3,"angleV":-4.5}
SaveMasterdata {"mode":"arms"})");
}

// A value the editor refuses fails the step with the editor's own reason, and nothing changes.
TEST(Replay, AMasterdataValueTheEditorRefusesFailsTheStep)
{
    ReplayRig rig;
    const MasterData before = rig.controller.Masterdata().Data();
    EXPECT_FALSE(rig.Replay(
        R"({"stepId":3,"type":"UiOp","op":"SetMasterdataValue","args":{"mode":"molds","index":0,"field":4,"value":0}})"));
    const QString message = rig.Result().value(QStringLiteral("message")).toString();
    EXPECT_TRUE(message.startsWith(QStringLiteral("Replay SetMasterdataValue was refused: ")))
        << message.toStdString();
    EXPECT_EQ(message.mid(39), rig.controller.MasterdataEditor().Refusal);
    EXPECT_TRUE(rig.controller.Masterdata().Data() == before);
    EXPECT_TRUE(rig.session.steps.empty());
}

// A save that leaves edits unsaved fails its step with what the save said, so the replay's result
// names the cells it left and why.
TEST(Replay, ASaveThatLeavesEditsUnsavedFailsWithTheSavesOwnMessage)
{
    ReplayRig rig;
    rig.workbooks.failure = QStringLiteral("these size cells were not written: row 3 cell I3");
    EXPECT_FALSE(rig.Replay(
        R"({"stepId":1,"type":"UiOp","op":"SetMasterdataValue","args":{"mode":"molds","index":0,"field":4,"value":12.3}}
{"stepId":2,"type":"UiOp","op":"SaveMasterdata","args":{"mode":"molds"}})"));
    const QString message = rig.Result().value(QStringLiteral("message")).toString();
    EXPECT_TRUE(message.startsWith(QStringLiteral("Replay SaveMasterdata left edits unsaved: ")))
        << message.toStdString();
    EXPECT_TRUE(message.contains(rig.workbooks.failure)) << message.toStdString();
    EXPECT_TRUE(rig.controller.Masterdata().HasUnsavedEdits());
}
