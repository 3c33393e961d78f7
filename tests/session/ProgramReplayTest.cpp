// The real program driven by replay files, headless: the smoke replay of the sample data and its
// round trip, the exit code of a failing replay, the replay delay, and the scheduler handoff end to
// end with openpyxl judging the workbook.

#include "SessionTestSupport.h"

#include "../common/OutsidePrograms.h"
#include "session/ShotNames.h"
#include "workbooks/LayoutWorkbookOpen.h"
#include "workbooks/MasterdataLoad.h"
#include "workbooks/SavedLayout.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QDateTime>
#include <QDirIterator>
#include <QThread>
#include <QJsonDocument>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>

#include <algorithm>
#include <csignal>
#include <functional>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

using namespace hvtest;

#ifdef HV_PROGRAM_PATH
namespace {

// A private copy of the program (its tmp folder then holds this test's bundles only), the sample
// masterdata where the program finds it, a work folder and a throwaway home.
struct ProgramRig {
    SessionSandbox box;
    QString program = box.programFolder + QStringLiteral("/halvorsett");
    QString work = box.root + QStringLiteral("/plant/line1");

    ProgramRig()
    {
        EnsureGuiApplication();
        const QString masterdata = box.root + QStringLiteral("/plant/data/wepz/masterdata.xlsx");
        QDir().mkpath(work);
        QDir().mkpath(QFileInfo(masterdata).path());
        QDir().mkpath(box.root + QStringLiteral("/home"));
        EXPECT_TRUE(QFile::copy(QStringLiteral(HV_PROGRAM_PATH), program));
        EXPECT_TRUE(QFile::copy(QStringLiteral(HV_SOURCE_DIR "/data/wepz/masterdata.xlsx"), masterdata));
    }

    // Runs the program to its end; the exit code, or -1 when it crashed or did not end within the
    // deadline (a hang). With `until`, the program is asked to close (SIGTERM) once that file exists,
    // after `onExists` ran. The program's stderr is kept in `err`.
    int Run(const QStringList& args, const QString& until = {}, const std::function<void()>& onExists = {},
            int deadlineMs = 180000)
    {
        QProcess run;
        Start(run, args);
        if (run.waitForStarted(30000) && !until.isEmpty()) {
            QElapsedTimer waited;
            waited.start();
            while (!QFileInfo::exists(until) && run.state() == QProcess::Running && waited.elapsed() < 120000)
                run.waitForFinished(50);
            if (onExists)
                onExists();
            run.terminate();
        }
        return Finish(run, deadlineMs);
    }

    // Runs the program until its window is shown, then asks it to close; the exit code as Run gives it.
    int RunUntilShown(const QStringList& args)
    {
        QProcess run;
        Start(run, args, QStringLiteral("HALVORSETT_AUTOMATION_REPORT_SHOWN"));
        QByteArray out;
        QElapsedTimer waited;
        waited.start();
        while (run.waitForStarted(30000) && run.state() == QProcess::Running && waited.elapsed() < 120000
               && !out.contains("automation: window shown")) {
            run.waitForReadyRead(50);
            out += run.readAllStandardOutput();
        }
        run.terminate();
        return Finish(run, 180000);
    }

    // Closes the window the way a user does, as soon as it is shown.
    int RunUntilClosed(const QStringList& args)
    {
        QProcess run;
        Start(run, args, QStringLiteral("HALVORSETT_AUTOMATION_CLOSE_WHEN_SHOWN"));
        return Finish(run, 180000);
    }

    QString err;

    void Start(QProcess& run, const QStringList& args, const QString& switchOn = {})
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("HOME"), box.root + QStringLiteral("/home"));
        env.insert(QStringLiteral("LOCALAPPDATA"), box.root + QStringLiteral("/local"));
        if (!switchOn.isEmpty())
            env.insert(switchOn, QStringLiteral("1"));
        run.setProcessEnvironment(env);
        run.setWorkingDirectory(work);
        run.start(program, args);
    }

    int Finish(QProcess& run, int deadlineMs)
    {
        if (run.state() == QProcess::NotRunning && run.error() == QProcess::FailedToStart)
            return -1;
        const bool ended = run.waitForFinished(deadlineMs);
        if (!ended) {
            run.kill();
            run.waitForFinished();
        }
        err = QString::fromLocal8Bit(run.readAllStandardError());
        return ended && run.exitStatus() == QProcess::NormalExit ? run.exitCode() : -1;
    }

    // The bundle folders in the order the runs made them.
    QStringList Bundles() const
    {
        const QString tmp = box.programFolder + QStringLiteral("/tmp/");
        QStringList names = QDir(tmp).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
        for (QString& name : names)
            name.prepend(tmp);
        return names;
    }

    QString Work(const QString& name) const { return work + u'/' + name; }

    // Copies tests/session/data/<name> into the work folder and replays it with the exit option;
    // the exit code as Run gives it. Its result lies beside it as <stem>_replay_result.json.
    int ReplayData(const QString& name)
    {
        if (!QFile::copy(QStringLiteral(HV_SOURCE_DIR "/tests/session/data/") + name, Work(name)))
            return -2;
        return Run({QStringLiteral("--replay"), name, QStringLiteral("--replay-exit")});
    }
};

QByteArray Bytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QJsonObject JsonFile(const QString& path)
{
    QByteArray bytes = Bytes(path);
    if (bytes.startsWith("\xEF\xBB\xBF"))
        bytes.remove(0, 3);
    return ParseObject(QString::fromUtf8(bytes));
}

// The UiOp records of a step log: op, arguments and state, with what differs between two runs of
// one replay masked: file paths, and the simulation's angles, which follow the clock.
QStringList MaskedSteps(const QString& log)
{
    QStringList steps;
    for (const QString& line : LogLines(log)) {
        if (line.startsWith(u'#'))
            continue;
        const QJsonObject record = ParseObject(line);
        if (record.value(QStringLiteral("type")).toString() != QStringLiteral("UiOp"))
            continue;
        QJsonObject args = record.value(QStringLiteral("args")).toObject();
        QJsonObject state = record.value(QStringLiteral("stateFingerprint")).toObject();
        for (const char* key : {"file", "majorDeg", "minorDeg"})
            args.remove(QLatin1String(key));
        state.remove(QStringLiteral("filePath"));
        QJsonObject view = state.value(QStringLiteral("view")).toObject();
        view.remove(QStringLiteral("simMajorDeg"));
        view.remove(QStringLiteral("simMinorDeg"));
        state.insert(QStringLiteral("view"), view);
        steps << record.value(QStringLiteral("op")).toString() + u' '
                     + QString::fromUtf8(QJsonDocument(args).toJson(QJsonDocument::Compact)) + u' '
                     + QString::fromUtf8(QJsonDocument(state).toJson(QJsonDocument::Compact));
    }
    return steps;
}

QString Sha256Sum(const QString& path)
{
    const ProgramRun run = RunProgram(QStringLiteral("sha256sum"), {path});
    return QString::fromUtf8(run.out).section(u' ', 0, 0);
}

}  // namespace

TEST(ProgramReplay, TheSmokeReplayOfTheSampleDataAndItsRoundTrip)
{
    ProgramRig rig;
    ASSERT_TRUE(QFile::copy(QStringLiteral(HV_SOURCE_DIR "/tests/session/data/smoke.jsonl"),
                            rig.Work("smoke.jsonl")));
    ASSERT_EQ(
        rig.Run({QStringLiteral("--replay"), QStringLiteral("smoke.jsonl"), QStringLiteral("--replay-exit")}),
        0)
        << Text(rig.Work("smoke_replay_result.json")).toStdString();
    ASSERT_EQ(rig.Bundles().size(), 1);
    const QString bundle = rig.Bundles()[0];

    // The result beside the replay is the bundle's, byte for byte, with its keys in order.
    const QByteArray result = Bytes(rig.Work("smoke_replay_result.json"));
    EXPECT_EQ(result, Bytes(bundle + QStringLiteral("/replay_result.json")));
    QStringList keys;
    for (const QString& line : QString::fromUtf8(result).split(u'\n')) {
        if (line.startsWith(QStringLiteral("  \"")))
            keys << line.section(u'"', 1, 1);
    }
    EXPECT_EQ(keys, (QStringList{"replayFile", "buildInfo", "success", "totalSteps", "executedUiOps",
                                 "failedStepId", "failedOp", "message", "stateFingerprint"}));
    const QJsonObject summary = JsonFile(rig.Work("smoke_replay_result.json"));
    EXPECT_EQ(summary.value(QStringLiteral("executedUiOps")).toInt(), 18);
    EXPECT_EQ(summary.value(QStringLiteral("message")).toString(), QStringLiteral("ok"));
    const QJsonObject view = summary.value(QStringLiteral("stateFingerprint"))
                                 .toObject()
                                 .value(QStringLiteral("activePage"))
                                 .toObject()
                                 .value(QStringLiteral("view"))
                                 .toObject();
    EXPECT_EQ(view.value(QStringLiteral("simMajorRpm")).toDouble(), 6.0);  // through the toolbar's box
    EXPECT_EQ(view.value(QStringLiteral("simMinorRpm")).toDouble(), 2.0);

    // Render shots of every step that names a layout, screenshots of the logged steps.
    const QStringList shots = QDir(bundle + QStringLiteral("/shots")).entryList({QStringLiteral("*.png")});
    EXPECT_EQ(shots.filter(QStringLiteral("_Render3d_")).size(), 17);  // the open names no layout
    EXPECT_TRUE(shots.contains(QStringLiteral("0008_Render3d_MoveRect.png")));
    EXPECT_EQ(shots.filter(QStringLiteral("_UiOp_")).size(),
              14);  // assertions log no step, a speed change no picture
    for (const QString& shot : shots)
        EXPECT_FALSE(QImage(bundle + QStringLiteral("/shots/") + shot).isNull()) << shot.toStdString();

    // The saved workbook is among the bundle's outputs with its digest in the manifest.
    const QString saved = bundle + QStringLiteral("/outputs/smoke_plan.xlsx");
    ASSERT_TRUE(QFileInfo(saved).isFile());
    QString digest;
    for (const QJsonValue& entry :
         JsonFile(bundle + u'/' + kManifestFileName).value(QStringLiteral("outputs")).toArray()) {
        if (entry.toObject().value(QStringLiteral("bundlePath")).toString()
            == QStringLiteral("outputs/smoke_plan.xlsx"))
            digest = entry.toObject().value(QStringLiteral("sha256")).toString();
    }
    EXPECT_EQ(digest, Sha256Sum(saved));
    EXPECT_EQ(JsonFile(bundle + u'/' + kManifestFileName).value(QStringLiteral("sessionStatus")).toString(),
              QStringLiteral("ended"));

    // Run 2 replays run 1's step log: the same operations reach the same states.
    const QString log = bundle + u'/' + kReplayLogFileName;
    ASSERT_EQ(rig.Run({QStringLiteral("--replay"), log, QStringLiteral("--replay-exit")}), 0)
        << Text(bundle + QStringLiteral("/replay_log_replay_result.json")).toStdString();
    ASSERT_EQ(rig.Bundles().size(), 2);
    const QStringList first = MaskedSteps(log);
    EXPECT_EQ(first.size(), 15);
    EXPECT_EQ(MaskedSteps(rig.Bundles()[1] + u'/' + kReplayLogFileName), first);
}

// The page operations the smoke replay leaves out (what-if sizes, moves to the other spider, a new
// page and a closed one) recorded by run 1 and replayed from its log by run 2: the same steps reach
// the same states and the same end. A move the program refuses logs no step, and the page keeps
// the pane its selection made active: the file asserts the counts after each move, so a refusal
// fails run 1 instead of leaving run 2 on another pane.
TEST(ProgramReplay, TheRecordedPageOperationsReplayToTheSameEnd)
{
    ProgramRig rig;
    ASSERT_EQ(rig.ReplayData(QStringLiteral("page_ops.jsonl")), 0)
        << Text(rig.Work("page_ops_replay_result.json")).toStdString();
    ASSERT_EQ(rig.Bundles().size(), 1);
    const QString log = rig.Bundles()[0] + u'/' + kReplayLogFileName;
    QStringList ops;
    for (const QString& step : MaskedSteps(log))
        ops << step.section(u' ', 0, 0);
    EXPECT_EQ(
        ops.join(u' ').toStdString(),
        "SelectArm SetQty SetQty SetMoldSpec MoveRectToLower MoveRectToUpper NewLayout SelectArm SetQty "
        "CloseLayout");

    ASSERT_EQ(rig.Run({QStringLiteral("--replay"), log, QStringLiteral("--replay-exit")}), 0)
        << Text(rig.Bundles()[0] + QStringLiteral("/replay_log_replay_result.json")).toStdString();
    ASSERT_EQ(rig.Bundles().size(), 2);
    EXPECT_EQ(MaskedSteps(rig.Bundles()[1] + u'/' + kReplayLogFileName), MaskedSteps(log));
    const auto endState = [](const QString& path) {
        return QJsonDocument(JsonFile(path).value(QStringLiteral("stateFingerprint")).toObject())
            .toJson(QJsonDocument::Compact);
    };
    const QByteArray recorded = endState(rig.Work("page_ops_replay_result.json"));
    EXPECT_TRUE(recorded.contains("\"layoutCount\":1"));
    EXPECT_EQ(endState(rig.Bundles()[0] + QStringLiteral("/replay_log_replay_result.json")).toStdString(),
              recorded.toStdString());
}

TEST(ProgramReplay, WhatIfWeightsReachTheMold)
{
    ProgramRig rig;
    ASSERT_EQ(rig.ReplayData(QStringLiteral("what_if_weight.jsonl")), 0)
        << Text(rig.Work("what_if_weight_replay_result.json")).toStdString();
    const QJsonObject summary = JsonFile(rig.Work("what_if_weight_replay_result.json"));
    EXPECT_EQ(summary.value(QStringLiteral("executedUiOps")).toInt(), 6);
    ASSERT_EQ(rig.Bundles().size(), 1);
    // The steps logged from the replay carry the weights as the boxes took them.
    QStringList weights;
    for (const QString& line : LogLines(rig.Bundles()[0] + u'/' + kReplayLogFileName)) {
        if (line.startsWith(u'#'))
            continue;
        const QJsonObject record = ParseObject(line);
        if (record.value(QStringLiteral("op")).toString() == QStringLiteral("SetMoldSpec"))
            weights << QString::number(
                record.value(QStringLiteral("args")).toObject().value(QStringLiteral("weightKg")).toDouble());
    }
    EXPECT_EQ(weights, (QStringList{QStringLiteral("12.5"), QStringLiteral("30")}));
}

TEST(ProgramReplay, AFailingReplayEndsWithExitCodeOne)
{
    ProgramRig rig;
    WriteText(rig.Work("bad.jsonl"),
              R"({"stepId":12,"type":"UiOp","op":"SelectArm","args":{"layoutId":1,"model":"none"}})");
    EXPECT_EQ(
        rig.Run({QStringLiteral("--replay"), QStringLiteral("bad.jsonl"), QStringLiteral("--replay-exit")}),
        1);
    const QJsonObject result = JsonFile(rig.Work("bad_replay_result.json"));
    EXPECT_EQ(result.value(QStringLiteral("message")).toString(),
              QStringLiteral("Replay arm selection is invalid."));
    EXPECT_EQ(result.value(QStringLiteral("failedStepId")).toInt(), 12);
    EXPECT_EQ(result.value(QStringLiteral("failedOp")).toString(), QStringLiteral("SelectArm"));
}

// Replays of the sample that assert their own layouts: a turn repacked around its pinned copy, the
// "one more fits" marks against the page that typing one more shows, moves to the other spider
// that leave two large copies on one spider, one copy more that keeps the copies that fitted, and
// drums asked one by one on LA-2600 whose placed count never falls.
TEST(ProgramReplay, SampleEditAndMarkReplaysPass)
{
    for (const QString& name :
         {QStringLiteral("rotate_repack.jsonl"), QStringLiteral("one_more_marks.jsonl"),
          QStringLiteral("move_to_other_spider.jsonl"), QStringLiteral("one_copy_more.jsonl"),
          QStringLiteral("la2600_drums.jsonl"), QStringLiteral("la2600_three_then_four_drums.jsonl")}) {
        SCOPED_TRACE(name.toStdString());
        ProgramRig rig;
        EXPECT_EQ(rig.ReplayData(name), 0)
            << Text(rig.Work(QFileInfo(name).completeBaseName() + QStringLiteral("_replay_result.json")))
                   .toStdString();
    }
}

// A run that chooses the relaxed clearance item, raises a row and saves, replayed from its own step
// log: the choice is a step of its own, replayed exactly, so both runs save the same layout, the
// relaxed one that places no fewer than the item chosen.
TEST(ProgramReplay, AClearanceChoiceReplaysToTheSameSavedLayout)
{
    ProgramRig rig;
    ASSERT_EQ(rig.ReplayData(QStringLiteral("relaxed_choice_raise.jsonl")), 0)
        << Text(rig.Work("relaxed_choice_raise_replay_result.json")).toStdString();
    ASSERT_EQ(rig.Bundles().size(), 1);
    const QString log = rig.Bundles()[0] + u'/' + kReplayLogFileName;
    QStringList ops;
    for (const QString& step : MaskedSteps(log))
        ops << step.section(u' ', 0, 0);
    EXPECT_EQ(ops.join(u' ').toStdString(), "SelectArm SetQty SetQty SetClearanceChoice SetQty SaveLayout");

    ASSERT_EQ(rig.Run({QStringLiteral("--replay"), log, QStringLiteral("--replay-exit")}), 0)
        << Text(rig.Bundles()[0] + QStringLiteral("/replay_log_replay_result.json")).toStdString();
    ASSERT_EQ(rig.Bundles().size(), 2);
    EXPECT_EQ(MaskedSteps(rig.Bundles()[1] + u'/' + kReplayLogFileName), MaskedSteps(log));

    const MasterData masterdata = LoadMasterdata(QStringLiteral(HV_SOURCE_DIR "/data/wepz/masterdata.xlsx"));
    std::vector<SavedLayout> saved;
    for (const QString& bundle : rig.Bundles()) {
        const QStringList outputs =
            QDir(bundle + QStringLiteral("/outputs")).entryList({QStringLiteral("*.xlsx")}, QDir::Files);
        ASSERT_EQ(outputs.size(), 1) << bundle.toStdString();
        SavedLayout layout;
        QString error;
        ASSERT_TRUE(
            OpenLayoutWorkbook(bundle + QStringLiteral("/outputs/") + outputs[0], masterdata, layout, error))
            << error.toStdString();
        saved.push_back(std::move(layout));
    }
    const LayoutResult& first = saved[0].result;
    EXPECT_GE(first.placedCount, 4);
    EXPECT_EQ(first.requestedCount, 6);
    EXPECT_LT(first.solveClearance, 300000);  // the relaxed item, not the target
    const LayoutResult& second = saved[1].result;
    EXPECT_EQ(second.placedCount, first.placedCount);
    EXPECT_EQ(second.solveClearance, first.solveClearance);
    EXPECT_EQ(UpperOrSinglePlacements(second), UpperOrSinglePlacements(first));
    EXPECT_EQ(LowerPlacements(second), LowerPlacements(first));
    EXPECT_EQ(second.offsetArmRiserHeight, first.offsetArmRiserHeight);
}

// A lower bound only: each of the three steps is followed by at least the delay.
TEST(ProgramReplay, TheDelayFollowsEachStep)
{
    ProgramRig rig;
    QByteArray lines;
    for (int step = 1; step <= 3; ++step)
        lines += QByteArray(R"({"stepId":)") + QByteArray::number(step)
                 + R"(,"type":"UiOp","op":"Set3dView","args":{"layoutId":1,"angleH":)"
                 + QByteArray::number(step * 10) + "}}\n";
    WriteText(rig.Work("slow.jsonl"), lines);
    QElapsedTimer timer;
    timer.start();
    EXPECT_EQ(rig.Run({QStringLiteral("--replay"), QStringLiteral("slow.jsonl"),
                       QStringLiteral("--replay-delay-ms"), QStringLiteral("250"),
                       QStringLiteral("--replay-exit")}),
              0);
    EXPECT_GE(timer.elapsed(), 750);
}
namespace {

// What openpyxl reads of a layout workbook: sheet names, the Data sheet's state, A1 and B1, the
// layout name, the arm model and the quantity rows as "name=qty".
const char* const kReadLayoutWorkbook = R"(
import json, sys, openpyxl
wb = openpyxl.load_workbook(sys.argv[1])
data = wb["Data"]
rows = [r for r in data.iter_rows(values_only=True)]
out = {"sheets": wb.sheetnames, "state": data.sheet_state, "a1": data["A1"].value, "b1": data["B1"].value}
for r in rows:
    if r[0] == "LayoutName": out["layoutName"] = r[1]
    if r[0] == "ArmModel": out["armModel"] = r[1]
start = [i for i, r in enumerate(rows) if r[:3] == ("Seq", "Name", "Qty")][0]
out["quantities"] = []
for r in rows[start + 1:]:
    if not isinstance(r[0], int): break
    out["quantities"].append("%s=%s" % (r[1], r[2]))
print(json.dumps(out))
)";

QJsonObject ReadLayoutWorkbook(const QString& path)
{
    const ProgramRun run = RunPython(QString::fromLatin1(kReadLayoutWorkbook), {path});
    EXPECT_TRUE(run.ok()) << run.err.toStdString();
    return ParseObject(QString::fromUtf8(run.out));
}

QByteArray HandoffPlan(int drums)
{
    return QByteArray(R"({"layoutName":"Night shift RS-2","clearanceMinMm":50,"clearanceTargetMm":120,
 "arm":{"model":"RS-2 handoff","armType":"Straight","spiderDiameterMm":1800,"rotationEnvelopeDiameterMm":3200,
        "straightCenterDeadHeightMm":900},
 "molds":[{"moldId":"DRUM-200","qty":)")
           + QByteArray::number(drums) + R"(,"diameterMm":600,"heightMm":900,"weightKg":40},
          {"moldId":"BIN","name":"Fish bin","qty":1,"footprintXMm":800,"footprintZMm":550,"heightMm":500,"weightKg":55}]})";
}

QByteArray Step(int id, const char* op, const char* args)
{
    return QByteArray(R"({"stepId":)") + QByteArray::number(id) + R"(,"type":"UiOp","op":")" + op
           + R"(","args":)" + args + "}\n";
}

}  // namespace

// A scheduler hands over a plan, the replay checks the page and ends the program: the workbook is
// written beside the plan; later runs open it, and only a closed page carries a replay's edit back.
TEST(ProgramReplay, SchedulerHandoffEndToEnd)
{
    if (!PythonAvailable())
        GTEST_SKIP() << "no /usr/bin/python3";
    ProgramRig rig;
    QDir().mkpath(rig.Work("fx"));
    WriteText(rig.Work("fx/plan.json"), HandoffPlan(2));
    WriteText(
        rig.Work("fx/assert.jsonl"),
        Step(1, "AssertLayout", R"({"layoutId":1,"feasible":true,"requestedCount":3,"placedCount":3})"));
    const QStringList run = {QStringLiteral("--scheduler-layout"), QStringLiteral("fx/plan.json"),
                             QStringLiteral("--replay"), QStringLiteral("fx/assert.jsonl"),
                             QStringLiteral("--replay-exit")};
    ASSERT_EQ(rig.Run(run), 0) << Text(rig.Work("fx/assert_replay_result.json")).toStdString();
    const QString workbook = rig.Work("fx/plan.xlsx");
    ASSERT_TRUE(QFileInfo(workbook).isFile());
    QJsonObject read = ReadLayoutWorkbook(workbook);
    EXPECT_EQ(read.value(QStringLiteral("sheets")).toVariant().toStringList(),
              (QStringList{"Layout Summary", "2D Layout", "3D Layout", "Data"}));
    EXPECT_EQ(read.value(QStringLiteral("state")).toString(), QStringLiteral("hidden"));
    EXPECT_EQ(read.value(QStringLiteral("a1")).toString(),
              QStringLiteral("Brasswickloft Halvorsett Layout Data"));
    EXPECT_EQ(read.value(QStringLiteral("b1")).toInt(), 13);
    EXPECT_EQ(read.value(QStringLiteral("layoutName")).toString(), QStringLiteral("Night shift RS-2"));
    EXPECT_EQ(read.value(QStringLiteral("armModel")).toString(), QStringLiteral("RS-2 handoff"));
    EXPECT_EQ(read.value(QStringLiteral("quantities")).toVariant().toStringList().join(u',').toStdString(),
              "DRUM-200=2,Fish bin=1");

    // A changed plan does not win over the existing workbook.
    WriteText(rig.Work("fx/plan.json"), HandoffPlan(4));
    EXPECT_EQ(rig.Run(run), 0) << Text(rig.Work("fx/assert_replay_result.json")).toStdString();

    // A replay that ends the program does not save the page back; closing the page does.
    WriteText(rig.Work("fx/assert.jsonl"), Step(1, "SetQty", R"({"layoutId":1,"moldIndex":0,"qty":1})"));
    EXPECT_EQ(rig.Run(run), 0) << Text(rig.Work("fx/assert_replay_result.json")).toStdString();
    EXPECT_EQ(ReadLayoutWorkbook(workbook)
                  .value(QStringLiteral("quantities"))
                  .toVariant()
                  .toStringList()
                  .join(u',')
                  .toStdString(),
              "DRUM-200=2,Fish bin=1");
    WriteText(rig.Work("fx/assert.jsonl"), Step(1, "SetQty", R"({"layoutId":1,"moldIndex":0,"qty":1})")
                                               + Step(2, "CloseLayout", R"({"layoutId":1})"));
    EXPECT_EQ(rig.Run(run), 0) << Text(rig.Work("fx/assert_replay_result.json")).toStdString();
    EXPECT_EQ(ReadLayoutWorkbook(workbook)
                  .value(QStringLiteral("quantities"))
                  .toVariant()
                  .toStringList()
                  .join(u',')
                  .toStdString(),
              "DRUM-200=1,Fish bin=1");

    // Without the exit option the program goes on after the replay; the page it closed (saved by the
    // close) is not saved again when the program closes.
    WriteText(rig.Work("fx/assert.jsonl"), Step(1, "SetQty", R"({"layoutId":1,"moldIndex":0,"qty":2})")
                                               + Step(2, "CloseLayout", R"({"layoutId":1})"));
    const QString result = rig.Work("fx/assert_replay_result.json");
    QFile::remove(result);
    QDateTime savedByClose;
    EXPECT_EQ(rig.Run(run.mid(0, 4), result, [&] { savedByClose = QFileInfo(workbook).lastModified(); }), 0);
    EXPECT_TRUE(JsonFile(result).value(QStringLiteral("success")).toBool());
    EXPECT_EQ(QFileInfo(workbook).lastModified(), savedByClose);
    EXPECT_EQ(ReadLayoutWorkbook(workbook)
                  .value(QStringLiteral("quantities"))
                  .toVariant()
                  .toStringList()
                  .join(u',')
                  .toStdString(),
              "DRUM-200=2,Fish bin=1");
}

// A handoff that cannot be read, solved or saved fails the run: the reason on stderr, in debug.log and
// in the replay's result, exit code 1 with the exit option; without a replay it is still reported.
TEST(ProgramReplay, AFailedHandoffFailsTheRun)
{
    ProgramRig rig;
    QDir().mkpath(rig.Work("fx"));
    WriteText(rig.Work("fx/plan.json"), HandoffPlan(2));
    // A spreadsheet program's lock file beside the workbook: it cannot be written (the tests run as
    // root, so a folder without write permission would not stop the save).
    WriteText(rig.Work("fx/.~lock.plan.xlsx#"), "held");
    WriteText(rig.Work("fx/assert.jsonl"), "# only a comment\n");
    const QStringList replay = {QStringLiteral("--replay"), QStringLiteral("fx/assert.jsonl"),
                                QStringLiteral("--replay-exit")};
    ASSERT_EQ(
        rig.Run(QStringList{QStringLiteral("--scheduler-layout"), QStringLiteral("fx/plan.json")} + replay),
        1)
        << rig.err.toStdString();
    EXPECT_FALSE(QFileInfo::exists(rig.Work("fx/plan.xlsx")));
    const QJsonObject result = JsonFile(rig.Work("fx/assert_replay_result.json"));
    EXPECT_FALSE(result.value(QStringLiteral("success")).toBool());
    const QString message = result.value(QStringLiteral("message")).toString();
    EXPECT_TRUE(message.startsWith(QStringLiteral("Scheduler layout handoff failed: ")))
        << message.toStdString();
    EXPECT_TRUE(message.contains(rig.Work("fx/plan.xlsx"))) << message.toStdString();
    EXPECT_TRUE(rig.err.contains(QStringLiteral("halvorsett: ") + message)) << rig.err.toStdString();
    ASSERT_EQ(rig.Bundles().size(), 1);
    EXPECT_TRUE(Text(rig.Bundles()[0] + u'/' + kDebugLogFileName).contains(message));

    // JSON-level failures and the quantity bound, with a replay that checks nothing.
    const struct {
        const char* name;
        QByteArray plan;
        const char* message;
    } cases[] = {
        {"broken.json", "{\"arm\": {", "Scheduler layout handoff is not valid JSON."},
        {"bound.json", HandoffPlan(100000),
         "Scheduler layout handoff asks for 100000 copies of mold \"DRUM-200\"; at most 999 per mold are "
         "accepted."},
        {"total.json", HandoffPlan(999),
         "Scheduler layout handoff asks for 1000 copies in all; at most 999 are accepted (mold \"Fish bin\" "
         "takes the total past them)."},
        // Values of a known key that it cannot take, refused naming the key (see SchedulerHandoffTest).
        {"colour.json",
         QByteArray(HandoffPlan(2)).replace(R"("weightKg":55)", R"("weightKg":55,"colorRgb":"#ff0000")"),
         "Scheduler layout handoff: \"colorRgb\" of mold \"Fish bin\" is \"#ff0000\"; a colour 0xRRGGBB as a "
         "whole "
         "number from 0 to 16777215, or -1 for none is expected."},
        {"banana.json",
         QByteArray(HandoffPlan(2)).replace(R"("armType":"Straight")", R"("armType":"Banana")"),
         "Scheduler layout handoff: \"armType\" of the arm is \"Banana\"; \"Straight\", \"Offset Arm\" or "
         "\"L-Arm\" is expected."},
        {"dot.json",
         QByteArray(HandoffPlan(2)).replace(R"({"layoutName")", R"({"workbookPath":".","layoutName")"),
         "Scheduler layout handoff: \"workbookPath\" of the layout is \".\"; a workbook name ending in "
         "\".xlsx\" "
         "is expected."},
        // Handoffs that cannot be planned fail instead of saving a workbook with nothing placed.
        {"no-arm.json", QByteArray(HandoffPlan(2)).replace(R"("spiderDiameterMm":1800,)", ""),
         "Scheduler layout handoff: the arm has no spider diameter (\"spiderDiameterMm\" above 0)."},
        {"tall.json", QByteArray(HandoffPlan(2)).replace(R"("heightMm":900)", R"("heightMm":1e308)"),
         "Scheduler layout handoff: \"heightMm\" of mold \"DRUM-200\" is 1e+308; a length in millimetres is "
         "expected."},
    };
    for (const auto& c : cases) {
        WriteText(rig.Work(QStringLiteral("fx/") + QLatin1String(c.name)), c.plan);
        EXPECT_EQ(rig.Run(QStringList{QStringLiteral("--scheduler-layout"),
                                      QStringLiteral("fx/") + QLatin1String(c.name)}
                              + replay,
                          {}, {}, 60000),
                  1)
            << c.name;
        const QString expected =
            QStringLiteral("Scheduler layout handoff failed: ") + QString::fromUtf8(c.message);
        EXPECT_EQ(
            JsonFile(rig.Work("fx/assert_replay_result.json")).value(QStringLiteral("message")).toString(),
            expected)
            << c.name;
        EXPECT_TRUE(rig.err.contains(expected)) << rig.err.toStdString();
    }

    // Without a replay the window stays open, and the reason still reaches stderr and debug.log; the
    // run's handoff did not complete, so its end is no success either.
    EXPECT_EQ(rig.RunUntilShown({QStringLiteral("--scheduler-layout"), QStringLiteral("fx/broken.json")}), 1);
    const QString reason =
        QStringLiteral("Scheduler layout handoff failed: Scheduler layout handoff is not valid JSON.");
    EXPECT_TRUE(rig.err.contains(QStringLiteral("halvorsett: ") + reason)) << rig.err.toStdString();
    EXPECT_TRUE(Text(rig.Bundles().last() + u'/' + kDebugLogFileName).contains(reason));
}

// Two handoffs naming one workbook, started together, a few times over: a run that reports success
// has its own layout in the file (the one it built, or the one it found there and opened), the other
// says that the workbook is being written (exit code 1) or opens what the first wrote. Keys the
// handoff does not read come back as warnings in the replay's result.
TEST(ProgramReplay, TwoHandoffsNamingOneWorkbookNeverTakeTheOthersLayout)
{
    if (!PythonAvailable())
        GTEST_SKIP() << "no /usr/bin/python3";
    ProgramRig rig;
    QDir().mkpath(rig.Work("fx"));
    const QString workbook = rig.Work("fx/shared.xlsx");
    for (const char* name : {"a", "b"}) {
        QByteArray plan = HandoffPlan(2);
        plan.replace(R"("layoutName":"Night shift RS-2")",
                     QByteArray(R"("workbookPath":"shared.xlsx","shift":3,"layoutName":"Run )") + name + '"');
        WriteText(rig.Work(QStringLiteral("fx/%1.json").arg(QLatin1String(name))), plan);
        WriteText(rig.Work(QStringLiteral("fx/%1.jsonl").arg(QLatin1String(name))), "# nothing to check\n");
    }
    const QString warning = QStringLiteral(
        "Scheduler layout handoff: \"shift\" of the layout is no key a handoff reads; it is ignored.");
    int warned = 0;
    for (int round = 0; round < 4; ++round) {
        SCOPED_TRACE(round);
        QFile::remove(workbook);
        QProcess runs[2];
        const char* names[2] = {"a", "b"};
        for (int k = 0; k < 2; ++k)
            rig.Start(runs[k],
                      {QStringLiteral("--scheduler-layout"),
                       QStringLiteral("fx/%1.json").arg(QLatin1String(names[k])), QStringLiteral("--replay"),
                       QStringLiteral("fx/%1.jsonl").arg(QLatin1String(names[k])),
                       QStringLiteral("--replay-exit")});
        int codes[2];
        QString errs[2];
        for (int k = 0; k < 2; ++k) {
            codes[k] = rig.Finish(runs[k], 120000);
            errs[k] = rig.err;
        }
        ASSERT_TRUE(QFileInfo(workbook).isFile());
        const QString inFile = ReadLayoutWorkbook(workbook).value(QStringLiteral("layoutName")).toString();
        int succeeded = 0;
        for (int k = 0; k < 2; ++k) {
            const QJsonObject result =
                JsonFile(rig.Work(QStringLiteral("fx/%1_replay_result.json").arg(QLatin1String(names[k]))));
            const QJsonArray warnings = result.value(QStringLiteral("warnings")).toArray();
            // The run that found the other's workbook opened it, and says its molds were not used.
            const QString opened =
                QStringLiteral(
                    "Scheduler layout handoff: the workbook %1 exists already and was opened as it "
                    "is; the handoff's arm and molds were not used.")
                    .arg(QFileInfo(workbook).canonicalFilePath());
            if (!warnings.isEmpty()) {
                // A run that read its plan and then found the workbook written meanwhile says both.
                const QJsonArray both{warning, opened};
                EXPECT_TRUE(warnings == QJsonArray{warning} || warnings == QJsonArray{opened}
                            || warnings == both)
                    << QJsonDocument(warnings).toJson().toStdString();
                warned += warnings.contains(warning) ? 1 : 0;
            }
            if (codes[k] == 0) {
                ++succeeded;
                EXPECT_EQ(result.value(QStringLiteral("stateFingerprint"))
                              .toObject()
                              .value(QStringLiteral("activeLayoutName"))
                              .toString(),
                          inFile)
                    << "a run reported success with the other's layout in the file";
            } else {
                EXPECT_EQ(codes[k], 1) << errs[k].toStdString();
                EXPECT_TRUE(errs[k].contains(
                    QStringLiteral("Scheduler layout workbook is being written by another program: ")))
                    << errs[k].toStdString();
            }
        }
        EXPECT_GE(succeeded, 1);
        EXPECT_EQ(
            QDir(rig.Work("fx"))
                .entryList({QStringLiteral("shared.xlsx.*")}, QDir::AllEntries | QDir::Hidden | QDir::System),
            QStringList());
    }
    EXPECT_GT(warned, 0);
}

namespace {

// Starts the handoff run, stops it with the signal well into its solve, and checks what it leaves.
void StopALongHandoff(ProgramRig& rig, const QStringList& args, int signal)
{
    QProcess run;
    rig.Start(run, args);
    ASSERT_TRUE(run.waitForStarted(30000));
    QElapsedTimer waited;
    waited.start();
    const auto started = [&rig] {
        return !rig.Bundles().isEmpty() && QFileInfo::exists(rig.Bundles()[0] + u'/' + kReplayLogFileName);
    };
    while (run.state() == QProcess::Running && waited.elapsed() < 60000 && !started())
        run.waitForFinished(20);
    run.waitForFinished(300);  // well into the solve
    ASSERT_EQ(run.state(), QProcess::Running) << "the handoff ended before it could be stopped";
    ::kill(static_cast<pid_t>(run.processId()), signal);
    QElapsedTimer stopping;
    stopping.start();
    EXPECT_EQ(rig.Finish(run, 120000), 1);
    EXPECT_LT(stopping.elapsed(), 30000);
    EXPECT_FALSE(QFileInfo::exists(rig.Work("fx/large.xlsx")));
    const QString reason = QStringLiteral(
        "Scheduler layout handoff failed: Scheduler layout handoff was stopped before its layout was "
        "solved.");
    EXPECT_TRUE(rig.err.contains(reason)) << rig.err.toStdString();
    ASSERT_EQ(rig.Bundles().size(), 1);
    EXPECT_TRUE(Text(rig.Bundles()[0] + u'/' + kDebugLogFileName).contains(reason));
}

}  // namespace

// A handoff that solves for long has its bundle from the start, and SIGTERM or SIGINT during its
// solve ends the run soon with the reason on stderr and in debug.log, no workbook, and exit code 1:
// the handoff did not complete, with a replay to run or without.
TEST(ProgramReplay, ASignalDuringALongHandoffLeavesItsRecordAndFailsTheRun)
{
    for (const int signal : {SIGTERM, SIGINT}) {
        for (const bool replay : {false, true}) {
            SCOPED_TRACE(signal);
            SCOPED_TRACE(replay);
            ProgramRig rig;
            QDir().mkpath(rig.Work("fx"));
            WriteText(rig.Work("fx/none.jsonl"), "# nothing to check\n");
            WriteText(rig.Work("fx/large.json"),
                      R"({"clearanceMinMm":150,"clearanceTargetMm":150,"arm":{"spiderDiameterMm":20000,
                  "rotationEnvelopeDiameterMm":20000,"straightCenterDeadHeightMm":5000},
                  "molds":[{"moldId":"CRATE","qty":999,"footprintXMm":300,"footprintZMm":300,"heightMm":300,
                  "weightKg":10}]})");
            QStringList args{QStringLiteral("--scheduler-layout"), QStringLiteral("fx/large.json")};
            if (replay)
                args << QStringLiteral("--replay") << QStringLiteral("fx/none.jsonl")
                     << QStringLiteral("--replay-exit");
            StopALongHandoff(rig, args, signal);
            if (replay) {
                const QJsonObject result = JsonFile(rig.Work("fx/none_replay_result.json"));
                EXPECT_FALSE(result.value(QStringLiteral("success")).toBool());
            }
        }
    }
}

// A signal between a replay's steps stops it: the result says so and the run ends with exit code 1.
TEST(ProgramReplay, ASignalDuringAReplayStopsItAndFailsTheRun)
{
    for (const int signal : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(signal);
        ProgramRig rig;
        QByteArray lines;
        for (int step = 1; step <= 60; ++step)
            lines += Step(step, "Set3dView", "{\"layoutId\":1,\"angleH\":" + QByteArray::number(step) + "}");
        WriteText(rig.Work("long.jsonl"), lines);
        QProcess run;
        rig.Start(
            run,
            {QStringLiteral("--replay"), QStringLiteral("long.jsonl"), QStringLiteral("--replay-delay-ms"),
             QStringLiteral("500"), QStringLiteral("--replay-exit")},
            QStringLiteral("HALVORSETT_AUTOMATION_REPORT_SHOWN"));
        QByteArray out;
        QElapsedTimer waited;
        waited.start();
        while (run.waitForStarted(30000) && run.state() == QProcess::Running && waited.elapsed() < 120000
               && !out.contains("automation: window shown")) {
            run.waitForReadyRead(50);
            out += run.readAllStandardOutput();
        }
        run.waitForFinished(2000);  // a few steps in
        ASSERT_EQ(run.state(), QProcess::Running);
        ::kill(static_cast<pid_t>(run.processId()), signal);
        EXPECT_EQ(rig.Finish(run, 60000), 1);
        const QJsonObject result = JsonFile(rig.Work("long_replay_result.json"));
        EXPECT_FALSE(result.value(QStringLiteral("success")).toBool());
        EXPECT_EQ(result.value(QStringLiteral("message")).toString(),
                  QStringLiteral("Replay was stopped by a termination signal."));
        EXPECT_LT(result.value(QStringLiteral("executedUiOps")).toInt(), 60);
    }
}

// A signal during the delay after a step ends the wait at once, not when the delay is over: the run
// ends long before its two-minute delay would, having run one step.
TEST(ProgramReplay, ASignalDuringTheDelayEndsTheWait)
{
    ProgramRig rig;
    WriteText(rig.Work("slow.jsonl"), Step(1, "Set3dView", R"({"layoutId":1,"angleH":10})")
                                          + Step(2, "Set3dView", R"({"layoutId":1,"angleH":20})"));
    QProcess run;
    rig.Start(run,
              {QStringLiteral("--replay"), QStringLiteral("slow.jsonl"), QStringLiteral("--replay-delay-ms"),
               QStringLiteral("120000"), QStringLiteral("--replay-exit")},
              QStringLiteral("HALVORSETT_AUTOMATION_REPORT_SHOWN"));
    QByteArray out;
    QElapsedTimer waited;
    waited.start();
    while (run.waitForStarted(30000) && run.state() == QProcess::Running && waited.elapsed() < 120000
           && !out.contains("automation: window shown")) {
        run.waitForReadyRead(50);
        out += run.readAllStandardOutput();
    }
    // The bundle's step log holds the first step once it ran: the replay then waits its delay.
    const QString bundleLog = rig.box.programFolder + QStringLiteral("/tmp");
    const auto firstStepRan = [&rig] {
        for (const QString& bundle : rig.Bundles())
            if (Text(bundle + QStringLiteral("/replay_log.txt")).contains(QStringLiteral("Set3dView")))
                return true;
        return false;
    };
    while (run.state() == QProcess::Running && waited.elapsed() < 120000 && !firstStepRan())
        run.waitForFinished(50);
    ASSERT_TRUE(firstStepRan()) << bundleLog.toStdString();
    run.waitForFinished(500);
    ASSERT_EQ(run.state(), QProcess::Running);
    ::kill(static_cast<pid_t>(run.processId()), SIGTERM);
    EXPECT_EQ(rig.Finish(run, 30000), 1);
    const QJsonObject result = JsonFile(rig.Work("slow_replay_result.json"));
    EXPECT_EQ(result.value(QStringLiteral("message")).toString(),
              QStringLiteral("Replay was stopped by a termination signal."));
    EXPECT_EQ(result.value(QStringLiteral("executedUiOps")).toInt(), 1);
}

// A handoff's page is its workbook's one layout, solved at the target clearance alone; a raise of one
// of its rows after the handoff is solved the same way (no relaxed search, whose solves would cost
// several times the handoff's own), starts from the layout shown and places no fewer copies. The page
// left drums over, so the layout shown, kept with the new drum tried in its free space, is the answer
// without a solve from nothing, and its note says so.
TEST(ProgramReplay, ARaiseAfterAHandoffSolvesItsTargetAloneAndPlacesNoFewer)
{
    ProgramRig rig;
    QDir().mkpath(rig.Work("fx"));
    WriteText(rig.Work("fx/plan.json"), HandoffPlan(12));
    const QByteArray targetOnly = R"("noteContains":"Solved at the target clearance only")";
    const QByteArray before = "{\"layoutId\":1," + targetOnly + "}";
    const QByteArray after = "{\"layoutId\":1,\"requestedCount\":14," + targetOnly + "}";
    const QByteArray kept =
        R"({"layoutId":1,"noteContains":"The current layout is kept and the new copy tried in its free space."})";
    WriteText(rig.Work("fx/raise.jsonl"), Step(1, "AssertLayout", before.constData())
                                              + Step(2, "SetQty", R"({"layoutId":1,"moldIndex":0,"qty":13})")
                                              + Step(3, "AssertLayout", after.constData())
                                              + Step(4, "AssertLayout", kept.constData()));
    ASSERT_EQ(rig.Run({QStringLiteral("--scheduler-layout"), QStringLiteral("fx/plan.json"),
                       QStringLiteral("--replay"), QStringLiteral("fx/raise.jsonl"),
                       QStringLiteral("--replay-exit")}),
              0)
        << Text(rig.Work("fx/raise_replay_result.json")).toStdString();
    ASSERT_EQ(rig.Bundles().size(), 1);
    const QString log = Text(rig.Bundles().front() + QStringLiteral("/debug.log"));
    const QRegularExpressionMatch solved =
        QRegularExpression(QStringLiteral("handoff solved: (\\d+) of 13 copies placed")).match(log);
    ASSERT_TRUE(solved.hasMatch()) << log.toStdString();
    const QRegularExpressionMatch raised = QRegularExpression(QStringLiteral("\"placedCount\": *(\\d+)"))
                                               .match(Text(rig.Work("fx/raise_replay_result.json")));
    ASSERT_TRUE(raised.hasMatch());
    EXPECT_GE(raised.captured(1).toInt(), solved.captured(1).toInt());
}

namespace {

// Every cell of two workbooks as openpyxl reads them: "<sheet>!<cell>" of each that differs.
const char* const kChangedCells = R"(
import json, sys, openpyxl
a, b = openpyxl.load_workbook(sys.argv[1]), openpyxl.load_workbook(sys.argv[2])
changed = [] if a.sheetnames == b.sheetnames else ["sheet names"]
for name in a.sheetnames:
    if name not in b.sheetnames: continue
    x, y = a[name], b[name]
    for row in range(1, max(x.max_row, y.max_row) + 1):
        for col in range(1, max(x.max_column, y.max_column) + 1):
            if x.cell(row, col).value != y.cell(row, col).value:
                changed.append("%s!%s" % (name, x.cell(row, col).coordinate))
print(json.dumps(changed))
)";

// The mold-spec rows of a layout workbook's Data sheet: "seq|name|L|W|H|kg|count|colour|round".
const char* const kMoldSpecRows = R"(
import json, sys, openpyxl
rows = list(openpyxl.load_workbook(sys.argv[1])["Data"].iter_rows(values_only=True))
start = [i for i, r in enumerate(rows) if r[0] == "MoldSpecCount"][0]
print(json.dumps(["|".join("" if v is None else str(v) for v in r[:9]) for r in rows[start + 2:start + 2 + rows[start][1]]]))
)";

QStringList PythonList(const char* script, const QStringList& args)
{
    const ProgramRun run = RunPython(QString::fromLatin1(script), args);
    EXPECT_TRUE(run.ok()) << run.err.toStdString();
    return QJsonDocument::fromJson(run.out).toVariant().toStringList();
}

}  // namespace

// The handoff's molds share names and sequence numbers with the sample masterdata's (its Fish bin is
// Seq 12, its Seq 1 another mold): run, run again and closed without an edit (SIGTERM, so the page is
// saved back), the workbook changes in no cell but the saved-at time, and its molds are the handoff's.
TEST(ProgramReplay, AHandoffsWorkbookReopenedAndClosedIsUnchanged)
{
    if (!PythonAvailable())
        GTEST_SKIP() << "no /usr/bin/python3";
    ProgramRig rig;
    QDir().mkpath(rig.Work("fx"));
    WriteText(
        rig.Work("fx/plan.json"),
        QByteArray(HandoffPlan(2)).replace(R"("weightKg":55})", R"("weightKg":55,"colorRgb":3381708})"));
    WriteText(rig.Work("fx/none.jsonl"), "# nothing to check\n");
    ASSERT_EQ(rig.Run({QStringLiteral("--scheduler-layout"), QStringLiteral("fx/plan.json"),
                       QStringLiteral("--replay"), QStringLiteral("fx/none.jsonl"),
                       QStringLiteral("--replay-exit")}),
              0)
        << rig.err.toStdString();
    const QString workbook = rig.Work("fx/plan.xlsx");
    const QString first = rig.Work("first.xlsx");
    ASSERT_TRUE(QFile::copy(workbook, first));
    const QStringList specs{QStringLiteral("1|DRUM-200|600|600|900|40|2||1"),
                            QStringLiteral("2|Fish bin|800|550|500|55|1|#3399CC|0")};
    EXPECT_EQ(PythonList(kMoldSpecRows, {first}), specs);

    for (int run = 0; run < 2; ++run) {
        const QDateTime before = QFileInfo(workbook).lastModified();
        QThread::msleep(1100);  // a saved-at time of its own
        EXPECT_EQ(rig.RunUntilClosed({QStringLiteral("--scheduler-layout"), QStringLiteral("fx/plan.json")}),
                  0)
            << rig.err.toStdString();
        EXPECT_NE(QFileInfo(workbook).lastModified(), before);  // saved back
        EXPECT_EQ(PythonList(kChangedCells, {first, workbook}),
                  QStringList{QStringLiteral("Layout Summary!B2")});
        EXPECT_EQ(PythonList(kMoldSpecRows, {workbook}), specs);
        EXPECT_FALSE(
            Text(rig.Bundles().last() + u'/' + kDebugLogFileName).contains(QStringLiteral("matched")));
    }
}

namespace {

// Each cell that openpyxl reads differently in the second workbook, as "<sheet>!<cell>=<value>".
const char* const kChangedCellValues = R"(
import json, sys, openpyxl
a, b = openpyxl.load_workbook(sys.argv[1]), openpyxl.load_workbook(sys.argv[2])
out = []
for name in b.sheetnames:
    x, y = a[name], b[name]
    for row in range(1, max(x.max_row, y.max_row) + 1):
        for col in range(1, max(x.max_column, y.max_column) + 1):
            if x.cell(row, col).value != y.cell(row, col).value:
                out.append("%s!%s=%s" % (name, y.cell(row, col).coordinate, y.cell(row, col).value))
print(json.dumps(out))
)";

// The ops and arguments of a step log's masterdata steps.
QStringList MasterdataSteps(const QString& log)
{
    QStringList steps;
    for (const QString& step : MaskedSteps(log)) {
        if (step.contains(QStringLiteral("Masterdata")))
            steps << step.section(u' ', 0, 1);
    }
    return steps;
}

}  // namespace

// Run 1 edits the masterdata tabs (a weight, sizes held in size texts, riser lists in their own
// separators, a spider, the preview) and saves them; run 2 replays run 1's own step log on the
// workbook as it was. Both end in the same cells, each in its own form, and in the same state.
TEST(ProgramReplay, AMasterdataRunReplaysFromItsOwnLogToTheSameCells)
{
    if (!PythonAvailable())
        GTEST_SKIP() << "no /usr/bin/python3";
    ProgramRig rig;
    const QString workbook = rig.box.root + QStringLiteral("/plant/data/wepz/masterdata.xlsx");
    const QString original = rig.Work("original.xlsx");
    ASSERT_TRUE(QFile::copy(workbook, original));
    ASSERT_EQ(rig.ReplayData(QStringLiteral("masterdata_edits.jsonl")), 0)
        << Text(rig.Work("masterdata_edits_replay_result.json")).toStdString();
    const QStringList written{
        QStringLiteral("Products!H6=37"),          QStringLiteral("Products!I7=Ø120*145"),
        QStringLiteral("Products!I8=245*130*120"), QStringLiteral("Equipment!C2=2700"),
        QStringLiteral("Equipment!I3=300,650"),    QStringLiteral("Equipment!I4=250/600")};
    EXPECT_EQ(PythonList(kChangedCellValues, {original, workbook}), written);
    const QString recorded = rig.Work("recorded.xlsx");
    ASSERT_TRUE(QFile::copy(workbook, recorded));

    ASSERT_EQ(rig.Bundles().size(), 1);
    const QString log = rig.Bundles()[0] + u'/' + kReplayLogFileName;
    // Run 1 recorded every step it replayed; the inch height as the millimetres its box showed.
    EXPECT_EQ(MasterdataSteps(log).join(u'\n').toStdString(),
              R"(SelectMasterdataRow {"index":4,"mode":"molds"}
SetMasterdataValue {"field":4,"index":4,"mode":"molds","value":37}
SetMasterdataValue {"field":1,"index":6,"mode":"molds","unit":"mm","value":2450}
SetMasterdataValue {"field":3,"index":5,"mode":"molds","unit":"mm","value":1450}
SelectMasterdataMode {"mode":"arms"}
SelectMasterdataRow {"index":3,"mode":"arms"}
SetMasterdataValue {"field":25,"index":3,"mode":"arms","unit":"mm","value":"250/600"}
SetMasterdataValue {"field":25,"index":2,"mode":"arms","unit":"mm","value":"300,650"}
SetMasterdataValue {"field":12,"index":0,"mode":"arms","unit":"mm","value":2700}
SetMasterdataPreviewView {"angleH":60,"angleV":30,"mode":"arms"}
SaveMasterdata {"mode":"arms"})");

    // Run 2 starts from the workbook as run 1 found it.
    ASSERT_TRUE(QFile::remove(workbook));
    ASSERT_TRUE(QFile::copy(original, workbook));
    ASSERT_EQ(rig.Run({QStringLiteral("--replay"), log, QStringLiteral("--replay-exit")}), 0)
        << Text(rig.Bundles()[0] + QStringLiteral("/replay_log_replay_result.json")).toStdString();
    EXPECT_EQ(PythonList(kChangedCellValues, {recorded, workbook}), QStringList{});
    EXPECT_EQ(PythonList(kChangedCellValues, {original, workbook}), written);
    ASSERT_EQ(rig.Bundles().size(), 2);
    EXPECT_EQ(MaskedSteps(rig.Bundles()[1] + u'/' + kReplayLogFileName), MaskedSteps(log));
    const auto endState = [](const QString& path) {
        return JsonFile(path).value(QStringLiteral("stateFingerprint")).toObject();
    };
    const QJsonObject first = endState(rig.Work("masterdata_edits_replay_result.json"));
    const QJsonObject masterdata = first.value(QStringLiteral("masterdata")).toObject();
    EXPECT_EQ(masterdata.value(QStringLiteral("mode")).toString(), QStringLiteral("arms"));
    EXPECT_EQ(masterdata.value(QStringLiteral("selectedRow")).toInt(), 0);  // the spider's edit selected it
    EXPECT_FALSE(masterdata.value(QStringLiteral("unsaved")).toBool());
    EXPECT_EQ(endState(rig.Bundles()[0] + QStringLiteral("/replay_log_replay_result.json")), first);
}

// Header and cell faults planted in a copy of the sample: the real program names each in its run's
// debug.log (a header no alias names, missing Seq, name and MoldCount columns, a part weight beside
// the mold weight, which is no weight column, two model headers, a missing load column, a weight
// past the Mold Data limit and a TRUE weight), the headers read as their own fields only.
TEST(ProgramReplay, HeaderFaultsPlantedInTheSampleAreNamedInDebugLog)
{
    if (!PythonAvailable())
        GTEST_SKIP() << "no /usr/bin/python3";
    ProgramRig rig;
    const QString workbook = rig.box.root + QStringLiteral("/plant/data/wepz/masterdata.xlsx");
    const ProgramRun planted = RunPython(QStringLiteral(R"py(
import sys, openpyxl
wb = openpyxl.load_workbook(sys.argv[1])
p, e = wb["Products"], wb["Equipment"]
p["A1"], p["C1"], p["E1"], p["H1"], p["L1"] = None, "Title", None, "MoldWeightKg", "PartWeightKg"
for row in range(2, p.max_row + 1):
    p.cell(row, 12).value = 3
p["H2"], p["H3"] = 180000, True
e["J1"], e["K1"] = None, "Model (old)"
for row in range(2, e.max_row + 1):
    e.cell(row, 11).value = "old"
wb.save(sys.argv[1])
)py"),
                                         {workbook});
    ASSERT_TRUE(planted.ok()) << planted.err.toStdString();
    ASSERT_EQ(rig.RunUntilClosed({}), 0) << rig.err.toStdString();
    ASSERT_EQ(rig.Bundles().size(), 1);
    const QString log = Text(rig.Bundles()[0] + u'/' + kDebugLogFileName);
    const char* const named[] = {
        R"w(Sheet Products has no column "序号 / Seq"; every mold takes its row's place as its Seq (the first data row 1).)w",
        R"w(Sheet Products has no column "产品名称 / 产品名 / Name / Product / Mold"; the molds have no names.)w",
        R"w(Sheet Products has no column "模具总数 / 模具数 / MoldCount"; every mold's count reads as 0.)w",
        R"w(Sheet Products, row 2 (), column MoldWeightKg: 180000 is out of range; read as 0. The mold cannot be )w"
        R"w(planned with.)w",
        R"w(Sheet Products, row 3 (), column MoldWeightKg: the TRUE/FALSE value TRUE is not a number; read as 0. )w"
        R"w(The mold cannot be planned with.)w",
        R"w(Sheet Equipment has no column "最大承载重量 / 承载重量 / MaxLoadWeightKg"; every row reads it as no )w"
        R"w(load limit.)w",
        R"w(Sheet Equipment: the columns "Model" (A), "Model (old)" (K) could each be "设备型号 / 型号 / Model"; )w"
        R"w("Model" (A) was read.)w",
    };
    for (const char* warning : named) {
        const QString line = QStringLiteral(": Masterdata warning: ") + QString::fromUtf8(warning) + u'\n';
        EXPECT_TRUE(log.contains(line)) << warning << "\n" << log.toStdString();
    }
    // No mold is named after a column another field's header names.
    const MasterData md = ImportMasterdataWorkbook(workbook, UiLanguage::English);
    ASSERT_EQ(md.molds.size(), 13u);
    for (const MoldRecord& mold : md.molds) {
        EXPECT_TRUE(mold.name.isEmpty()) << mold.name.toStdString();
        EXPECT_NE(mold.weightKg, 3.0);
    }
    EXPECT_EQ(md.molds[0].weightKg, 0.0);
    EXPECT_EQ(md.molds[1].weightKg, 0.0);
    ASSERT_FALSE(md.arms.empty());
    for (const ArmModel& arm : md.arms)
        EXPECT_NE(arm.model, QStringLiteral("old"));
}

TEST(ProgramReplay, ALineHoldingABareValueIsNoObject)
{
    ProgramRig rig;
    WriteText(rig.Work("bare.jsonl"), "# a number is valid JSON, yet no step\n42\n");
    EXPECT_EQ(
        rig.Run({QStringLiteral("--replay"), QStringLiteral("bare.jsonl"), QStringLiteral("--replay-exit")}),
        1);
    EXPECT_EQ(JsonFile(rig.Work("bare_replay_result.json")).value(QStringLiteral("message")).toString(),
              QStringLiteral("Replay line is not a JSON object."));
}

// The runs that hung for ever: a FIFO or an endless device as the replay or handoff file, and a FIFO
// placed as a spider picture of the arm the run paints. Each ends on its own well within the deadline.
TEST(ProgramReplay, SpecialFilesNeverHangTheProgram)
{
    ProgramRig rig;
    QDir().mkpath(rig.Work("fx"));
    const auto fifo = [&rig](const QString& path) {
        QDir().mkpath(QFileInfo(path).path());
        ASSERT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0600), 0) << path.toStdString();
    };
    fifo(rig.Work("fx/fifo.jsonl"));
    fifo(rig.Work("fx/fifo.json"));
    ASSERT_EQ(::symlink("/dev/zero", QFile::encodeName(rig.Work("fx/zero.jsonl")).constData()), 0);
    WriteText(rig.Work("fx/plan.json"), HandoffPlan(2));
    WriteText(
        rig.Work("fx/assert.jsonl"),
        Step(1, "AssertLayout", R"({"layoutId":1,"feasible":true,"requestedCount":3,"placedCount":3})"));
    const QString exit = QStringLiteral("--replay-exit");
    const QString replay = QStringLiteral("--replay");
    const QString handoff = QStringLiteral("--scheduler-layout");
    // Beside a FIFO or a device no result copy is written (as root, /dev/zero_replay_result.json
    // would be); the bundle holds the result, and the failure is on stderr too.
    const struct {
        QStringList args;
        QString besideCopy;
        bool copyWritten;
        QString message;
    } cases[] = {
        {{replay, QStringLiteral("fx/fifo.jsonl"), exit},
         rig.Work("fx/fifo_replay_result.json"),
         false,
         QStringLiteral("Replay file is not a regular file: ") + rig.Work("fx/fifo.jsonl")},
        {{replay, QStringLiteral("fx/zero.jsonl"), exit},
         rig.Work("fx/zero_replay_result.json"),
         false,
         QStringLiteral("Replay file is not a regular file: ") + rig.Work("fx/zero.jsonl")},
        {{handoff, QStringLiteral("fx/fifo.json"), replay, QStringLiteral("fx/assert.jsonl"), exit},
         rig.Work("fx/assert_replay_result.json"),
         true,
         QStringLiteral("Scheduler layout handoff failed: Scheduler layout handoff is not a regular file: ")
             + rig.Work("fx/fifo.json")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args.join(u' ').toStdString());
        EXPECT_EQ(rig.Run(c.args, {}, {}, 60000), 1);
        const QString bundled = rig.Bundles().last() + QStringLiteral("/replay_result.json");
        EXPECT_EQ(JsonFile(bundled).value(QStringLiteral("message")).toString(), c.message);
        EXPECT_EQ(QFileInfo::exists(c.besideCopy), c.copyWritten);
        EXPECT_TRUE(rig.err.contains(QStringLiteral("halvorsett: Replay failed: ") + c.message))
            << rig.err.toStdString();
    }
    // The handoff's arm is "RS-2 handoff": a FIFO under its picture name is passed over.
    fifo(rig.box.root + QStringLiteral("/plant/data/wepz/spider_visuals/spider_rs_2handoff_straight.png"));
    EXPECT_EQ(
        rig.Run({handoff, QStringLiteral("fx/plan.json"), replay, QStringLiteral("fx/assert.jsonl"), exit},
                {}, {}, 60000),
        0)
        << Text(rig.Work("fx/assert_replay_result.json")).toStdString();
}

// When a replay's result appears the bundle already holds a picture of every logged step, the
// saved workbook's copy and a manifest that counts every step; SIGTERM afterwards still ends the
// bundle in full.
TEST(ProgramReplay, TheBundleIsCompleteWhenTheResultAppearsAndAfterSigterm)
{
    ProgramRig rig;
    WriteText(rig.Work("steps.jsonl"),
              Step(1, "SelectArm", R"({"layoutId":1,"model":"RS-3200"})")
                  + Step(2, "SetQty", R"({"layoutId":1,"moldIndex":8,"qty":2})")
                  + Step(3, "SetQty", R"({"layoutId":1,"moldIndex":12,"qty":2})")
                  + Step(4, "SaveLayout", R"({"layoutId":1,"file":"steps_plan.xlsx"})")
                  // The last step renders no picture of its own: the result follows it at once.
                  + Step(5, "OpenLayout", R"({"file":"steps_plan.xlsx"})"));
    const QString result = rig.Work("steps_replay_result.json");
    QString bundle;
    QStringList missingShots;
    int lastStep = 0;
    QJsonObject manifestAtResult;
    const auto look = [&] {
        ASSERT_EQ(rig.Bundles().size(), 1);
        bundle = rig.Bundles()[0];
        for (const QString& line : LogLines(bundle + u'/' + kReplayLogFileName)) {
            if (line.startsWith(u'#'))
                continue;
            const QJsonObject record = ParseObject(line);
            lastStep = record.value(QStringLiteral("stepId")).toInt();
            if (record.value(QStringLiteral("type")).toString() != QStringLiteral("UiOp"))
                continue;
            const QString shot = UiOpShotName(lastStep, record.value(QStringLiteral("op")).toString());
            if (!QFileInfo::exists(bundle + QStringLiteral("/shots/") + shot))
                missingShots << shot;
        }
        manifestAtResult = JsonFile(bundle + u'/' + kManifestFileName);
    };
    ASSERT_EQ(rig.Run({QStringLiteral("--replay"), QStringLiteral("steps.jsonl")}, result, look), 0);
    EXPECT_TRUE(JsonFile(result).value(QStringLiteral("success")).toBool()) << Text(result).toStdString();
    EXPECT_TRUE(missingShots.isEmpty()) << missingShots.join(u' ').toStdString();
    EXPECT_EQ(lastStep, 7);  // start, display, five steps
    EXPECT_EQ(manifestAtResult.value(QStringLiteral("stepCount")).toInt(), lastStep);
    const QJsonArray outputs = manifestAtResult.value(QStringLiteral("outputs")).toArray();
    ASSERT_EQ(outputs.size(), 1);
    EXPECT_EQ(outputs[0].toObject().value(QStringLiteral("sha256")).toString(),
              Sha256Sum(bundle + QStringLiteral("/outputs/steps_plan.xlsx")));
    const QJsonArray inputs = manifestAtResult.value(QStringLiteral("inputs")).toArray();
    ASSERT_EQ(inputs.size(), 3);  // the replay file, the masterdata it ran on and the opened workbook
    EXPECT_EQ(inputs[1].toObject().value(QStringLiteral("kind")).toString(), QStringLiteral("masterdata"));
    EXPECT_EQ(inputs[1].toObject().value(QStringLiteral("sha256")).toString(),
              Sha256Sum(bundle + QStringLiteral("/inputs/masterdata.xlsx")));
    EXPECT_EQ(inputs[2].toObject().value(QStringLiteral("sha256")).toString(),
              Sha256Sum(bundle + QStringLiteral("/inputs/steps_plan.xlsx")));

    const QJsonObject ended = JsonFile(bundle + u'/' + kManifestFileName);
    EXPECT_EQ(ended.value(QStringLiteral("sessionStatus")).toString(), QStringLiteral("ended"));
    EXPECT_EQ(ended.value(QStringLiteral("stepCount")).toInt(), lastStep + 1);
    EXPECT_TRUE(
        LogLines(bundle + u'/' + kReplayLogFileName).last().contains(QStringLiteral("\"SessionEnd\"")));
}

// Retention at a count of 1 keeps the bundle of a window still open: its program holds it. Once
// that program has ended, the next run removes it.
TEST(ProgramReplay, ABundleInUseSurvivesAnotherRunsRetention)
{
    ProgramRig rig;
    WriteText(
        rig.box.root + QStringLiteral("/local/Velmar/Halvorsett/wepz/setting.json"),
        R"({"SessionBundles": {"qRemoveOldBundles": true, "keepBundleCount": 1, "keepTotalMb": 2048}})");
    WriteText(rig.Work("none.jsonl"), "# no steps\n");
    const QStringList replay{QStringLiteral("--replay"), QStringLiteral("none.jsonl"),
                             QStringLiteral("--replay-exit")};

    QProcess window;
    rig.Start(window, {}, QStringLiteral("HALVORSETT_AUTOMATION_REPORT_SHOWN"));
    ASSERT_TRUE(window.waitForStarted(30000));
    QByteArray out;
    while (!out.contains("automation: window shown") && window.state() == QProcess::Running
           && window.waitForReadyRead(60000))
        out += window.readAllStandardOutput();
    ASSERT_TRUE(out.contains("automation: window shown")) << out.toStdString();
    ASSERT_EQ(rig.Bundles().size(), 1);
    const QString held = rig.Bundles()[0];

    ASSERT_EQ(rig.Run(replay), 0) << rig.err.toStdString();
    ASSERT_EQ(rig.Bundles().size(), 2);
    EXPECT_EQ(rig.Bundles()[0], held);
    EXPECT_TRUE(Text(rig.Bundles()[1] + u'/' + kDebugLogFileName)
                    .contains(QStringLiteral("Kept old session bundle in use by a running program: ")
                              + QFileInfo(held).fileName()));

    window.terminate();
    ASSERT_TRUE(window.waitForFinished(60000));
    EXPECT_EQ(window.exitCode(), 0);
    ASSERT_EQ(rig.Run(replay), 0) << rig.err.toStdString();
    ASSERT_EQ(rig.Bundles().size(), 1);
    EXPECT_NE(rig.Bundles()[0], held);
}

namespace {

// The state a record ends in, without the file a page was last saved to: a replay saves into its
// own bundle's outputs by design.
QJsonObject ComparableState(QJsonObject state)
{
    if (state.value(QStringLiteral("activePage")).isObject()) {
        QJsonObject page = state.value(QStringLiteral("activePage")).toObject();
        page.remove(QStringLiteral("filePath"));
        state.insert(QStringLiteral("activePage"), page);
    }
    return state;
}

QJsonObject SessionEndState(const QString& log)
{
    QJsonObject state;
    for (const QString& line : LogLines(log)) {
        if (line.startsWith(u'#'))
            continue;
        const QJsonObject record = ParseObject(line);
        if (record.value(QStringLiteral("type")).toString() == QStringLiteral("SessionEnd"))
            state = record.value(QStringLiteral("stateFingerprint")).toObject();
    }
    return state;
}

// The files under a folder, by their paths in it.
QStringList FileNames(const QString& folder)
{
    QStringList names;
    QDirIterator it(folder, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        names << QDir(folder).relativeFilePath(it.next());
    names.sort();
    return names;
}

// The copy of the last file the bundle's run wrote, empty when it wrote none.
QString LastOutput(const QString& bundle)
{
    const QJsonArray outputs =
        JsonFile(bundle + u'/' + kManifestFileName).value(QStringLiteral("outputs")).toArray();
    return outputs.isEmpty()
               ? QString()
               : bundle + u'/' + outputs.last().toObject().value(QStringLiteral("bundlePath")).toString();
}

}  // namespace

// Every kind of run leaves a bundle that holds every file it read and wrote, and whose own step log
// replays to the same end state and the same workbook cells (the saved-at time aside). A replay
// that cannot reproduce its record fails, naming why.
TEST(ProgramReplay, EveryRunKindReplaysFromItsOwnBundle)
{
    if (!PythonAvailable())
        GTEST_SKIP() << "no /usr/bin/python3";
    ProgramRig rig;
    QDir().mkpath(rig.Work("fx"));
    for (const char* name : {"alone", "checked"})
        WriteText(rig.Work(QStringLiteral("fx/%1.json").arg(QLatin1String(name))), HandoffPlan(2));
    WriteText(rig.Work("fx/edit.jsonl"), Step(1, "SetQty", R"({"layoutId":1,"moldIndex":0,"qty":1})"));
    WriteText(rig.Work("fx/page.jsonl"),
              Step(1, "SelectArm", R"({"layoutId":1,"model":"RS-3200"})")
                  + Step(2, "SetQty", R"({"layoutId":1,"moldIndex":8,"qty":2})")
                  + Step(3, "SaveLayout", R"({"layoutId":1,"file":"page_plan.xlsx"})"));
    WriteText(rig.Work("fx/close.jsonl"), Step(1, "SetQty", R"({"layoutId":1,"moldIndex":1,"qty":2})")
                                              + Step(2, "CloseLayout", R"({"layoutId":1})"));

    struct Kind {
        const char* name;
        QStringList args;
        bool closedByUser;  // else ended by the replay's exit option
        QStringList inputs;
        QStringList outputs;
    };
    const QString handoff = QStringLiteral("--scheduler-layout");
    const QString replay = QStringLiteral("--replay");
    const QString exit = QStringLiteral("--replay-exit");
    const Kind kinds[] = {
        {"plain", {}, true, {"masterdata.xlsx"}, {}},
        {"replay",
         {replay, "fx/page.jsonl", exit},
         false,
         {"masterdata.xlsx", "page.jsonl"},
         {"page_plan.xlsx"}},
        // The handoff's own save, then its save-back at close.
        {"handoff",
         {handoff, "fx/alone.json"},
         true,
         {"alone.json", "masterdata.xlsx"},
         {"2/alone.xlsx", "alone.xlsx"}},
        {"handoff and replay",
         {handoff, "fx/checked.json", replay, "fx/edit.jsonl", exit},
         false,
         {"checked.json", "edit.jsonl", "masterdata.xlsx"},
         {"checked.xlsx"}},
        // A workbook handed over: opened, edited, and saved back as its page closes.
        {"workbook handoff",
         {handoff, "fx/alone.xlsx", replay, "fx/close.jsonl", exit},
         false,
         {"alone.xlsx", "close.jsonl", "masterdata.xlsx"},
         {"alone.xlsx"}},
    };
    QString handoffBundle;
    QString replayBundle;
    for (const Kind& kind : kinds) {
        SCOPED_TRACE(kind.name);
        const int code = kind.closedByUser ? rig.RunUntilClosed(kind.args) : rig.Run(kind.args);
        ASSERT_EQ(code, 0) << rig.err.toStdString();
        const QString bundle = rig.Bundles().last();
        EXPECT_EQ(FileNames(bundle + QStringLiteral("/inputs")), kind.inputs);
        EXPECT_EQ(FileNames(bundle + QStringLiteral("/outputs")), kind.outputs);
        const QString log = bundle + u'/' + kReplayLogFileName;
        const QJsonObject recorded = SessionEndState(log);
        ASSERT_FALSE(recorded.isEmpty());
        if (QLatin1String(kind.name) == QLatin1String("handoff"))
            handoffBundle = bundle;
        if (QLatin1String(kind.name) == QLatin1String("replay"))
            replayBundle = bundle;

        ASSERT_EQ(rig.Run({replay, log, exit}), 0)
            << Text(bundle + QStringLiteral("/replay_log_replay_result.json")).toStdString();
        const QJsonObject replayed = JsonFile(bundle + QStringLiteral("/replay_log_replay_result.json"))
                                         .value(QStringLiteral("stateFingerprint"))
                                         .toObject();
        EXPECT_EQ(QJsonDocument(ComparableState(replayed)).toJson().toStdString(),
                  QJsonDocument(ComparableState(recorded)).toJson().toStdString());
        const QString written = LastOutput(bundle);
        const QString rewritten = LastOutput(rig.Bundles().last());
        ASSERT_EQ(written.isEmpty(), rewritten.isEmpty());
        if (!written.isEmpty()) {
            // Only the saved-at time may differ, and it is equal when both saves fall in one second.
            QStringList changed = PythonList(kChangedCells, {written, rewritten});
            changed.removeAll(QStringLiteral("Layout Summary!B2"));
            EXPECT_EQ(changed, QStringList{});
        }
    }

    // The handoff's copy gone from the bundle: its replay cannot build the page and says so.
    ASSERT_FALSE(handoffBundle.isEmpty());
    ASSERT_TRUE(QFile::remove(handoffBundle + QStringLiteral("/inputs/alone.json")));
    EXPECT_EQ(rig.Run({replay, handoffBundle + u'/' + kReplayLogFileName, exit}), 1);
    const QJsonObject failed = JsonFile(handoffBundle + QStringLiteral("/replay_log_replay_result.json"));
    EXPECT_EQ(failed.value(QStringLiteral("failedOp")).toString(), QStringLiteral("SchedulerLayout"));
    EXPECT_TRUE(failed.value(QStringLiteral("message"))
                    .toString()
                    .startsWith(QStringLiteral("Replay SchedulerLayout file was not found: ")))
        << failed.value(QStringLiteral("message")).toString().toStdString();

    // Replayed from its own folder, where no data folder is found, a run that read the masterdata
    // would run on no molds and arms: it fails, naming the masterdata it missed and the bundle's copy.
    ASSERT_FALSE(replayBundle.isEmpty());
    const QString plant = rig.work;
    rig.work = replayBundle;
    EXPECT_EQ(rig.Run({replay, replayBundle + u'/' + kReplayLogFileName, exit}), 1);
    rig.work = plant;
    const QString missed = JsonFile(replayBundle + QStringLiteral("/replay_log_replay_result.json"))
                               .value(QStringLiteral("message"))
                               .toString();
    EXPECT_TRUE(missed.startsWith(QStringLiteral("Replay found no masterdata at "))) << missed.toStdString();
    EXPECT_TRUE(missed.contains(QStringLiteral("/inputs/masterdata.xlsx"))) << missed.toStdString();
}

// Two programs open one handoff workbook and each types its own quantity; the first to close saves.
// The other finds the file changed since it read it: it writes nothing, names the file and exits
// with 1, so no run reports success while the file holds another run's layout.
TEST(ProgramReplay, TwoProgramsClosingOneWorkbookNeverOverwriteInSilence)
{
    if (!PythonAvailable())
        GTEST_SKIP() << "no /usr/bin/python3";
    ProgramRig rig;
    QDir().mkpath(rig.Work("fx"));
    WriteText(rig.Work("fx/shared.json"), HandoffPlan(2));
    WriteText(rig.Work("fx/none.jsonl"), "# nothing to check\n");
    ASSERT_EQ(rig.Run({QStringLiteral("--scheduler-layout"), QStringLiteral("fx/shared.json"),
                       QStringLiteral("--replay"), QStringLiteral("fx/none.jsonl"),
                       QStringLiteral("--replay-exit")}),
              0)
        << rig.err.toStdString();
    const QString workbook = rig.Work("fx/shared.xlsx");
    for (int qty : {3, 4})
        WriteText(
            rig.Work(QStringLiteral("fx/q%1.jsonl").arg(qty)),
            Step(1, "SetQty",
                 QStringLiteral(R"({"layoutId":1,"moldIndex":0,"qty":%1})").arg(qty).toUtf8().constData())
                + Step(2, "CloseLayout", R"({"layoutId":1})"));
    const auto args = [](int qty, int delayMs) {
        return QStringList{QStringLiteral("--scheduler-layout"), QStringLiteral("fx/shared.xlsx"),
                           QStringLiteral("--replay"),           QStringLiteral("fx/q%1.jsonl").arg(qty),
                           QStringLiteral("--replay-delay-ms"),  QString::number(delayMs),
                           QStringLiteral("--replay-exit")};
    };
    // The first has read the workbook and typed its quantity; it closes once the second is done.
    const int before = static_cast<int>(rig.Bundles().size());
    QProcess first;
    rig.Start(first, args(3, 10000));
    ASSERT_TRUE(first.waitForStarted(30000));
    QElapsedTimer waited;
    waited.start();
    const auto typed = [&] {
        return rig.Bundles().size() > before
               && Text(rig.Bundles().last() + u'/' + kReplayLogFileName)
                      .contains(QStringLiteral("\"SetQty\""));
    };
    while (!typed() && first.state() == QProcess::Running && waited.elapsed() < 120000)
        first.waitForFinished(50);
    ASSERT_TRUE(typed());
    QProcess second;
    rig.Start(second, args(4, 0));
    const int secondCode = rig.Finish(second, 120000);
    const QString secondErr = rig.err;
    const int firstCode = rig.Finish(first, 120000);
    const QString firstErr = rig.err;

    // Exactly one saved; the file holds its quantity, and the other said which file it left alone.
    ASSERT_NE(firstCode, secondCode) << firstErr.toStdString() << secondErr.toStdString();
    const bool firstSaved = firstCode == 0;
    EXPECT_EQ(firstSaved ? secondCode : firstCode, 1);
    const QString refusedErr = firstSaved ? secondErr : firstErr;
    EXPECT_TRUE(refusedErr.contains(
        QStringLiteral("was changed by another program since this program read it; it was not overwritten.")))
        << refusedErr.toStdString();
    EXPECT_TRUE(refusedErr.contains(QFileInfo(workbook).canonicalFilePath())) << refusedErr.toStdString();
    EXPECT_EQ(ReadLayoutWorkbook(workbook)
                  .value(QStringLiteral("quantities"))
                  .toVariant()
                  .toStringList()
                  .join(u',')
                  .toStdString(),
              firstSaved ? "DRUM-200=3,Fish bin=1" : "DRUM-200=4,Fish bin=1");
}
#endif
