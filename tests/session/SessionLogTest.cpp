/*
 * Runs a SessionLog through scripted and failing sessions in a temporary tree and compares the
 * files it leaves behind with exact expected text. ScriptedSession prepares the input files, the
 * context and an expected build description. Its Run method then plays one fixed sequence from
 * StartSession to EndSession, and tests either call Run or drive the log themselves. Because the
 * clock in the context stands still, time stamps, folder names and whole files can be written out
 * as constants. A change to a step in Run, or to the shared constants, therefore has to be matched
 * in the golden texts and counts further down.
 */
#include "SessionTestSupport.h"

#include "../app/TestSupport.h"
#include "session/BuildInfo.h"
#include "session/Sha256.h"

#include <QDirIterator>
#include <QImage>
#include <QScreen>
#include <QWindow>

using namespace hvtest;

namespace {

// The literal has no zero byte, so the QByteArray takes all of it: 30 bytes, which is the
// sizeBytes expected in the manifest.
const QByteArray kMasterdataBytes("PK\x03\x04 masterdata workbook bytes");
// Qt reports the owner bits (0x7000) and separate bits for the current user (0x0700). The mask
// leaves out the latter, so a folder open to its owner alone compares equal to the three owner
// flags whoever runs the test.
constexpr QFile::Permissions kOwnerGroupOther = QFile::Permissions(0x7077);
const qint64 kFixedTicks = 1741525200000000000;  // 2025-03-09 13:00:00 UTC in nanoseconds

// Returns void because ASSERT_TRUE leaves the function with a plain return. A failure ends only
// this helper, and the caller carries on.
void SetFileTime(const QString& path)
{
    // ReadWrite without Truncate keeps the content, and QFile needs an open file before it can set
    // a time.
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    // Whole seconds are enough here: 1741525200000000000 / 1000000000 = 1741525200 with nothing
    // lost, so the ticks read back equal kFixedTicks.
    ASSERT_TRUE(f.setFileTime(QDateTime::fromSecsSinceEpoch(kFixedTicks / 1000000000, Qt::UTC),
                              QFileDevice::FileModificationTime));
}

// The input side of kDisplayJson; the two must change together. The negative window origin also
// checks that signs survive.
DisplayEnvironment ScaledDisplay()
{
    DisplayEnvironment env;
    env.monitorDevice = QStringLiteral("DISPLAY1");
    env.monitor = QRect(0, 0, 1920, 1080);
    env.workArea = QRect(0, 0, 1920, 1040);
    env.window = QRect(-8, -8, 1936, 1056);
    env.client = QSize(1440, 900);
    env.dpiX = 144;
    env.dpiY = 144;
    return env;
}

// The adjacent literals join into one line without spaces. The same text is expected in the
// DisplayEnv record and in the manifest. scalePct has no field in ScaledDisplay: it follows from
// the dpi, 144 / 96 = 150 percent.
const char* kDisplayJson =
    R"({"monitor":{"device":"DISPLAY1","left":0,"top":0,"width":1920,"height":1080},)"
    R"("workArea":{"left":0,"top":0,"width":1920,"height":1040},"window":{"left":-8,"top":-8,"width":1936,"height":1056},)"
    R"("client":{"width":1440,"height":900},"dpi":{"x":144,"y":144,"scalePct":150}})";

// Member order matters. box comes first because the initializer of masterdata reads box.root, and
// log comes last so that it is destroyed first, while the temporary folder still exists.
struct ScriptedSession {
    SessionSandbox box;
    QString masterdata = box.root + QStringLiteral("/plant/data/wepz/masterdata.xlsx");
    QString program;
    QString buildInfo;
    std::unique_ptr<SessionLog> log;

    ScriptedSession()
    {
        EnsureGuiApplication();
        WriteText(masterdata, kMasterdataBytes);
        SetFileTime(masterdata);
        SessionContext context = box.Context();
        program = context.programPath;
        // The literal is split because E is a hex digit: written as one piece, the escape would
        // run on as \x7FE. The result is 4 bytes, matching exeSizeBytes in buildInfo.
        WriteText(program,
                  "\x7F"
                  "ELF");
        SetFileTime(program);
        // The target lies below the minimum here. The expected snapshot shows 200 for both, so
        // 200000 is written as 200 mm and the target is raised to the minimum instead of appearing
        // as 150.
        context.settings.solve.clearanceMin = 200000;
        context.settings.solve.clearanceTarget = 150000;
        // The quote inside the second warning makes the snapshot prove its escaping: b"q has to
        // appear there as b\"q.
        context.settings.warnings = {QStringLiteral("Could not load setting.json: x"),
                                     QStringLiteral("b\"q")};
        // This exact text is expected in three places: the SessionStart record, the snapshot and
        // the manifest. The size and ticks in it describe the program file written just above, so
        // they depend on its 4 bytes and on SetFileTime.
        buildInfo =
            QStringLiteral(R"({"accountId":"wepz","accountVersion":"V0.5","appTitle":"Halvorsett WEPZ V0.5",)"
                           R"("buildCommit":"0123456789ab","buildDirty":false,"buildDirtySource":"macro",)"
                           R"("buildTimeUtc":"2025-03-09T13:00:00Z","compiledAt":"Mar  9 2025 14:00:00",)"
                           R"("exePath":"%1","exeSizeBytes":4,"exeLastWriteTicks":1741525200000000000})")
                .arg(program);
        // Only constructed, not started. Tests that need other arguments, or no session at all,
        // rely on that.
        log = std::make_unique<SessionLog>(context);
    }

    // The name comes from the fixed clock: 2025-03-09 14:05:07.042 gives 20250309_140507_042. It
    // names the first session under the program folder only; later ones in the same millisecond
    // get a suffix, and a fallback session lies elsewhere.
    QString Bundle() const { return box.programFolder + QStringLiteral("/tmp/20250309_140507_042_日志"); }
    QString File(const QString& name) const { return Bundle() + u'/' + name; }

    // Plays five numbered steps: start, display, two operations and end. Replay notes take no
    // number. The call order fixes the step ids, the picture name and the line count that several
    // tests check.
    void Run()
    {
        // The final true turns pictures on, and the masterdata path makes the session copy that
        // file into its inputs folder.
        ASSERT_TRUE(log->StartSession(QStringLiteral("Halvorsett WEPZ V0.5"), QStringLiteral("Boot"),
                                      masterdata, kBundleKindMasterdata, true));
        log->LogDisplayEnv(ScaledDisplay());
        // This second display must leave no trace: the expected log has one DisplayEnv record, and
        // the manifest still shows DISPLAY1.
        DisplayEnvironment other;
        other.monitorDevice = QStringLiteral("OTHER");
        log->LogDisplayEnv(other);  // once per session
        // This is step 3 and the only one with a picture callback, hence the single file
        // 0003_UiOp_SetQty.png of 8 by 6 pixels.
        log->LogUiOp(
            QStringLiteral("SetQty"), QStringLiteral(R"({"moldIndex":0,"qty":2})"),
            QStringLiteral("Set quantity 2 for 模具A"), [] { return PngBytes(8, 6); },
            QStringLiteral(R"({"layoutId":1})"));
        // Covers the empty cases: missing arguments and fingerprint are written as {}, and an
        // empty callback gives no picture. In the comment line CR, LF and tab each become one
        // space, so two spaces follow "Move", while the JSON summary keeps them as escapes.
        log->LogUiOp(QStringLiteral("Move-Rect/2"), QString(), QStringLiteral("Move\r\nrect\t#2"), {},
                     QString());
        // The text after the line break looks like a record. It has to stay within one comment
        // line, and its stepId 99 must not disturb the numbering.
        log->LogReplayNote(
            QStringLiteral("checked\n{\"v\":1,\"stepId\":99,\"type\":\"UiOp\",\"op\":\"SaveLayout\"}"));
        // An empty note adds no line at all, which the exact comparison of the log confirms.
        log->LogReplayNote(QString());
        log->EndSession(QStringLiteral(R"({"layoutCount":1})"));
        // The session is already closed, so this call is ignored: the expected log ends with
        // layoutCount 1 and has no step 6.
        log->EndSession(QStringLiteral(R"({"layoutCount":2})"));
    }
};

}  // namespace

// Expects 11 lines: five records, each preceded by its comment line, plus the one note that was
// not empty.
TEST(SessionLog, ScriptedSessionWritesTheExactRecordSequence)
{
    ScriptedSession s;
    s.Run();
    const QString t = QStringLiteral("2025-03-09_14:05:07");
    // The text stops right after "type": so that each record can append its own type and fields.
    // The first arg fills %1 with the step id and the next one fills %2 with the time. The rest is
    // added after both calls and is not searched for placeholders.
    const QString head = QStringLiteral(R"({"v":1,"stepId":%1,"timestamp":"%2","type":)");
    const QStringList expected{
        QStringLiteral("# [%1] Session Start: Boot - inputs/masterdata.xlsx").arg(t),
        head.arg(1).arg(t)
            + QStringLiteral(R"("SessionStart","sourceType":"Boot","sourceFile":"inputs/masterdata.xlsx",)"
                             R"("bundleVersion":"1.0","account":"wepz","accountVersion":"V0.5",)"
                             R"("appTitle":"Halvorsett WEPZ V0.5","buildInfo":)")
            + s.buildInfo + u'}',
        QStringLiteral("# %1: DisplayEnv").arg(t),
        head.arg(2).arg(t) + QStringLiteral(R"("DisplayEnv","display":)") + QString::fromLatin1(kDisplayJson)
            + u'}',
        QStringLiteral("# %1: Set quantity 2 for 模具A").arg(t),
        head.arg(3).arg(t)
            + QStringLiteral(R"("UiOp","op":"SetQty","args":{"moldIndex":0,"qty":2},)"
                             R"("stateFingerprint":{"layoutId":1},"summary":"Set quantity 2 for 模具A"})"),
        QStringLiteral("# %1: Move  rect #2").arg(t),
        head.arg(4).arg(t)
            + QStringLiteral(R"("UiOp","op":"Move-Rect/2","args":{},"stateFingerprint":{},)"
                             R"("summary":"Move\r\nrect\t#2"})"),
        QStringLiteral(R"(# %1: checked {"v":1,"stepId":99,"type":"UiOp","op":"SaveLayout"})").arg(t),
        QStringLiteral("# %1: Session End").arg(t),
        head.arg(5).arg(t) + QStringLiteral(R"("SessionEnd","stateFingerprint":{"layoutCount":1}})"),
    };
    const QStringList lines = LogLines(s.File(kReplayLogFileName));
    EXPECT_EQ(lines, expected);

    // Every line is a comment or a JSON record with its keys in the written order.
    const QStringList common{"v", "stepId", "timestamp", "type"};
    // Lists the keys in file order. A type missing here makes at() throw, which fails the test.
    const std::map<QString, QStringList> keysOfType{
        {"SessionStart", common
                             + QStringList{"sourceType", "sourceFile", "bundleVersion", "account",
                                           "accountVersion", "appTitle", "buildInfo"}},
        {"DisplayEnv", common + QStringList{"display"}},
        {"UiOp", common + QStringList{"op", "args", "stateFingerprint", "summary"}},
        {"SessionEnd", common + QStringList{"stateFingerprint"}},
    };
    int step = 0;
    for (const QString& line : lines) {
        if (line.startsWith(QStringLiteral("# ")))
            continue;
        const QJsonObject record = ParseObject(line);
        // The counter advances once per record, so a gap, a repeat or a wrong order in the step
        // ids shows up here.
        EXPECT_EQ(record.value(QStringLiteral("stepId")).toInt(), ++step);
        // QJsonObject keeps its keys sorted, so the parsed record cannot show the written order.
        // TopLevelKeys scans the raw line instead.
        EXPECT_EQ(TopLevelKeys(line), keysOfType.at(record.value(QStringLiteral("type")).toString()))
            << line.toStdString();
    }
    EXPECT_EQ(step, 5);
    EXPECT_EQ(TopLevelKeys(s.buildInfo),
              QStringList({"accountId", "accountVersion", "appTitle", "buildCommit", "buildDirty",
                           "buildDirtySource", "buildTimeUtc", "compiledAt", "exePath", "exeSizeBytes",
                           "exeLastWriteTicks"}));

    // One picture, for the step that named a control.
    EXPECT_EQ(QDir(s.File(kShotsFolderName)).entryList(QDir::Files), QStringList{"0003_UiOp_SetQty.png"});
    EXPECT_EQ(QImage(s.File(QStringLiteral("shots/0003_UiOp_SetQty.png"))).size(), QSize(8, 6));
    // A debug log that holds nothing but its byte-order mark yields an empty list.
    EXPECT_EQ(LogLines(s.File(kDebugLogFileName)), QStringList());
    // The bundle folder is open to its owner only, with no rights for group or others.
    EXPECT_EQ(QFileInfo(s.Bundle()).permissions() & kOwnerGroupOther,
              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    EXPECT_EQ(ReadFile(s.File(QStringLiteral("inputs/masterdata.xlsx"))), kMasterdataBytes.toStdString());
}

// Compares both files as whole texts, so key order, indentation and spacing count as much as the
// values.
TEST(SessionLog, ScriptedSessionWritesTheGoldenManifestAndSnapshot)
{
    ScriptedSession s;
    s.Run();
    const QString sha = Sha256BytesHex(kMasterdataBytes);
    const QString snapshot = Text(s.File(kSnapshotFileName));
    // The outer object is indented while the two profiles and the build description stay compact.
    // The three-argument arg fills its placeholders in one pass, so a percent sign in a path would
    // not be taken for another placeholder.
    const QString expectedSnapshot =
        QStringLiteral(
            "{\n"
            "  \"bundleVersion\": \"1.0\",\n"
            "  \"appTitle\": \"Halvorsett WEPZ V0.5\",\n"
            "  \"sessionId\": \"20250309_140507_042\",\n"
            "  \"sourceType\": \"Boot\",\n"
            "  \"sourceFile\": \"inputs/masterdata.xlsx\",\n"
            "  \"captureShots\": true,\n"
            "  \"commandLine\": \"%1 --replay-delay-ms 5\",\n"
            "  \"buildInfo\": %2,\n"
            "  \"account\": {\"id\": \"wepz\", \"version\": \"V0.5\", \"language\": \"en\"},\n"
            "  \"settingsPath\": \"%3/local/Velmar/Halvorsett/wepz/setting.json\",\n"
            "  \"layoutRuleProfile\": {\"id\":\"default_layout_v1\",\"qRequireEnvelope\":true,"
            "\"qUseCenterDeadHeight\":true,\"qAllowOverhangWithinEnvelope\":true,"
            "\"qRespectPlacementConstraints\":true,\"qUseOffsetArmRiser\":true,\"qAllowInstalledMove\":false,"
            "\"placedCountWeight\":1000000,\"spiderUtilizationWeight\":1000,\"axisBalanceObjectiveWeight\":"
            "100,"
            "\"balanceWeightPenaltyWeight\":20,\"spacingWeight\":0,"
            "\"moldToMoldClearance\":{\"minMm\":200,\"targetMm\":200},\"minimumMoldToMoldClearanceMm\":200},"
            "\n"
            "  \"layoutSearchProfile\": {\"mode\":\"fast\",\"timeBudgetMs\":25,\"maxSequenceVariants\":4,"
            "\"randomSeed\":1,\"qDeterministic\":true,\"qUseGreedy\":true,\"qUseSequenceVns\":false,"
            "\"qUseEvolutionaryDecoder\":false,\"qUsePolarRings\":false},\n"
            "  \"warnings\": [\"Could not load setting.json: x\",\"b\\\"q\"]\n"
            "}\n")
            .arg(s.program, s.buildInfo, s.box.root);
    EXPECT_EQ(snapshot, expectedSnapshot);
    ParseObject(snapshot);
    // Text decodes with QString::fromUtf8, which drops a leading byte-order mark. Only the raw
    // bytes can show that the file has one.
    EXPECT_EQ(ReadFile(s.File(kSnapshotFileName)).substr(0, 3), "\xEF\xBB\xBF");

    // The first arg call fills %1 to %4, the next puts the size, 30, into %5, and the last puts
    // the hash into both places of %6, since the copy must equal its source. settingsSha256 is
    // taken over the snapshot file as it lies on disk, mark included, so a later write to the
    // snapshot would break the match. createdAt and closedAt agree only because the clock stands
    // still.
    const QString expectedManifest = QStringLiteral(
                                         "{\n"
                                         "  \"bundleVersion\": \"1.0\",\n"
                                         "  \"sessionId\": \"20250309_140507_042\",\n"
                                         "  \"createdAt\": \"2025-03-09_14:05:07\",\n"
                                         "  \"closedAt\": \"2025-03-09_14:05:07\",\n"
                                         "  \"appTitle\": \"Halvorsett WEPZ V0.5\",\n"
                                         "  \"sourceType\": \"Boot\",\n"
                                         "  \"sourceFile\": \"inputs/masterdata.xlsx\",\n"
                                         "  \"sessionStatus\": \"ended\",\n"
                                         "  \"buildInfo\": %1,\n"
                                         "  \"captureShots\": true,\n"
                                         "  \"stepCount\": 5,\n"
                                         "  \"paths\": {\n"
                                         "    \"replayLog\": \"replay_log.txt\",\n"
                                         "    \"debugLog\": \"debug.log\",\n"
                                         "    \"settings\": \"setting.json\",\n"
                                         "    \"shots\": \"shots\"\n"
                                         "  },\n"
                                         "  \"settingsSha256\": \"%2\",\n"
                                         "  \"displayEnv\": %3,\n"
                                         "  \"inputs\": [\n"
                                         "    {\"kind\": \"masterdata\", \"originalPath\": \"%4\", "
                                         "\"bundlePath\": \"inputs/masterdata.xlsx\", "
                                         "\"copiedAt\": \"2025-03-09_14:05:07\", \"sizeBytes\": %5, "
                                         "\"lastWriteTicks\": 1741525200000000000, "
                                         "\"sourceSha256\": \"%6\", \"sha256\": \"%6\"}\n"
                                         "  ],\n"
                                         "  \"outputs\": [\n"
                                         "  ]\n"
                                         "}\n")
                                         .arg(s.buildInfo, Sha256FileHex(s.File(kSnapshotFileName)),
                                              QString::fromLatin1(kDisplayJson), s.masterdata)
                                         .arg(kMasterdataBytes.size())
                                         .arg(sha);
    const QString manifest = Text(s.File(kManifestFileName));
    EXPECT_EQ(manifest, expectedManifest);
    ParseObject(manifest);
    EXPECT_EQ(ReadFile(s.File(kManifestFileName)).substr(0, 3), "\xEF\xBB\xBF");
}

TEST(SessionLog, ManifestFollowsEveryStepWhileOpen)
{
    ScriptedSession s;
    ASSERT_TRUE(s.log->StartSession(QStringLiteral("T"), QStringLiteral("Replay"), QString(),
                                    kBundleKindReplayLog, false));
    // Flushes before reading, so each check sees the manifest as of the latest logged step.
    const auto manifest = [&s] {
        s.log->Flush();
        return ParseObject(Text(s.File(kManifestFileName)));
    };
    EXPECT_EQ(manifest().value(QStringLiteral("sessionStatus")).toString(), QStringLiteral("open"));
    // Starting the session is itself step 1, so the operation below makes 2 and the end makes 3.
    EXPECT_EQ(manifest().value(QStringLiteral("stepCount")).toInt(), 1);
    EXPECT_EQ(manifest().value(QStringLiteral("closedAt")).toString(), QString());
    EXPECT_EQ(manifest().value(QStringLiteral("sourceFile")).toString(), QString());
    s.log->LogUiOp(
        QStringLiteral("Undo"), QString(), QStringLiteral("Undo"), [] { return PngBytes(4, 4); }, QString());
    EXPECT_EQ(manifest().value(QStringLiteral("stepCount")).toInt(), 2);
    // Without a LogDisplayEnv call the manifest has no display values to show.
    EXPECT_EQ(manifest().value(QStringLiteral("displayEnv")).toObject(), QJsonObject());
    // Shots are off: no picture even for a control.
    EXPECT_EQ(QDir(s.File(kShotsFolderName)).entryList(QDir::Files), QStringList());
    s.log->EndSession(QString());
    EXPECT_EQ(manifest().value(QStringLiteral("sessionStatus")).toString(), QStringLiteral("ended"));
    EXPECT_EQ(manifest().value(QStringLiteral("stepCount")).toInt(), 3);
    EXPECT_TRUE(
        LogLines(s.File(kReplayLogFileName)).last().endsWith(QStringLiteral(R"("stateFingerprint":{}})")));
}

// Covers both sides of a session: calls before the start leave no steps and no folder, and a call
// after the end changes nothing.
TEST(SessionLog, NothingIsLoggedOutsideASession)
{
    ScriptedSession s;
    s.log->LogUiOp(QStringLiteral("SetQty"), QString(), QStringLiteral("x"), {}, QString());
    s.log->LogDisplayEnv(ScaledDisplay());
    s.log->LogReplayNote(QStringLiteral("note"));
    s.log->LogDebug(QStringLiteral("debug"));
    s.log->EndSession(QString());
    // Without a session there is no bundle to copy into, so the given path comes back unchanged.
    EXPECT_EQ(s.log->RegisterBundleInput(s.masterdata, kBundleKindMasterdata), s.masterdata);
    EXPECT_EQ(s.log->State().stepCount, 0);
    EXPECT_EQ(s.log->GetSessionDir(), QString());
    // The tmp folder appears only when a session starts; constructing the log does not create it.
    EXPECT_FALSE(QFileInfo::exists(s.box.programFolder + QStringLiteral("/tmp")));

    // The ignored calls must not have shifted anything: the same object still yields the normal
    // five steps and 11 lines.
    s.Run();
    s.log->LogUiOp(QStringLiteral("SetQty"), QString(), QStringLiteral("after"), {}, QString());
    // The state of the closed session stays readable, with its count still at 5.
    EXPECT_EQ(s.log->State().stepCount, 5);
    EXPECT_FALSE(s.log->IsSessionActive());
    EXPECT_EQ(LogLines(s.File(kReplayLogFileName)).size(), 11);
}

// A crafted file name cannot start a record line of its own in the step log.
TEST(SessionLog, ControlCharactersInNamesNeverStartALine)
{
    ScriptedSession s;
    // The file name holds LF, CR and U+2028, with a complete record text between the line breaks.
    const QString crafted =
        s.box.root
        + QStringLiteral("/x\n{\"v\":1,\"stepId\":2,\"type\":\"UiOp\",\"op\":\"SaveLayout\"}\r\u2028.xlsx");
    WriteText(crafted, "bytes");
    ASSERT_TRUE(s.log->StartSession(QStringLiteral("T"), QStringLiteral("Boot"), crafted,
                                    kBundleKindMasterdata, true));
    // U+0085, U+001F and U+2029 each turn into one space in the comment line, giving "a b c d".
    s.log->LogReplayNote(QStringLiteral("a\u0085b\u001Fc\u2029d"));
    s.log->LogDebug(QStringLiteral("line\none"));
    const QString summary = QStringLiteral("q\u0085r\u2029s\u2028t");
    s.log->LogUiOp(QStringLiteral("SetQty"), QStringLiteral("{}"), summary, nullptr, QString());
    s.log->EndSession(QString());
    const QStringList lines = LogLines(s.File(kReplayLogFileName));
    ASSERT_EQ(lines.size(), 7);
    for (const QString& line : lines) {
        // The Unicode line breaks that many readers split lines at appear only as escapes.
        for (const char16_t breaker : {u'\u0085', u'\u2028', u'\u2029'})
            EXPECT_FALSE(line.contains(QChar(breaker))) << line.toStdString();
        if (!line.startsWith(QStringLiteral("# "))) {
            EXPECT_FALSE(ParseObject(line).value(QStringLiteral("type")).toString().isEmpty());
        }
    }
    EXPECT_TRUE(lines[4].contains(QStringLiteral("q\\u0085r\\u2029s\\u2028t"))) << lines[4].toStdString();
    EXPECT_EQ(ParseObject(lines[4]).value(QStringLiteral("summary")).toString(), summary);
    EXPECT_TRUE(ParseObject(lines[1]).value(QStringLiteral("sourceFile")).toString().contains(QChar(0x2028)));
    EXPECT_TRUE(lines[0].startsWith(QStringLiteral("# [")));
    EXPECT_EQ(ParseObject(lines[1]).value(QStringLiteral("stepId")).toInt(), 1);
    EXPECT_TRUE(lines[2].endsWith(QStringLiteral(": a b c d")));
    EXPECT_EQ(LogLines(s.File(kDebugLogFileName)),
              QStringList{QStringLiteral("2025-03-09_14:05:07: line one")});
}

// The fixed clock gives each start the same stamp, so the names must be told apart by a counter
// placed before the final part of the folder name.
TEST(SessionLog, TwoSessionsInOneMillisecondGetTwoFolders)
{
    ScriptedSession s;
    // Shares the sandbox with the first log, so both compete for the same folder names.
    SessionLog second(s.box.Context());
    ASSERT_TRUE(s.log->StartSession(QStringLiteral("T"), QStringLiteral("Boot"), QString(),
                                    kBundleKindMasterdata, true));
    ASSERT_TRUE(second.StartSession(QStringLiteral("T"), QStringLiteral("Boot"), QString(),
                                    kBundleKindMasterdata, true));
    EXPECT_EQ(s.log->GetSessionDir(), s.Bundle());
    EXPECT_EQ(second.GetSessionDir(),
              s.box.programFolder + QStringLiteral("/tmp/20250309_140507_042_2_日志"));
    EXPECT_EQ(second.State().sessionId, QStringLiteral("20250309_140507_042_2"));

    // A restart of the first log ends its session and opens a third folder.
    ASSERT_TRUE(s.log->StartSession(QStringLiteral("T"), QStringLiteral("Boot"), QString(),
                                    kBundleKindMasterdata, true));
    EXPECT_EQ(s.log->GetSessionDir(),
              s.box.programFolder + QStringLiteral("/tmp/20250309_140507_042_3_日志"));
    // Counting begins anew with the restart; the steps of the ended session are not carried over.
    EXPECT_EQ(s.log->State().stepCount, 1);
    // File still points into the first folder, because Bundle has no suffix. The restart closed
    // that session with an empty fingerprint.
    EXPECT_TRUE(LogLines(s.File(kReplayLogFileName))
                    .last()
                    .contains(QStringLiteral(R"("type":"SessionEnd","stateFingerprint":{})")));
}

TEST(SessionLog, AProgramFolderThatCannotHoldBundlesFallsBackToTheUserFolder)
{
    ScriptedSession s;
    // A plain file now occupies the name tmp, so no folder can be created there.
    WriteText(s.box.programFolder + QStringLiteral("/tmp"), "a file where the folder would be");
    ASSERT_TRUE(s.log->StartSession(QStringLiteral("T"), QStringLiteral("Boot"), QString(),
                                    kBundleKindMasterdata, true));
    EXPECT_EQ(s.log->GetSessionDir(), s.box.fallback + QStringLiteral("/20250309_140507_042_日志"));
    EXPECT_EQ(QFileInfo(s.log->GetSessionDir()).permissions() & kOwnerGroupOther,
              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

    // Nowhere to go: the session stays inactive and the program goes on.
    SessionContext nowhere = s.box.Context();
    // This fallback lies below the same plain file, so both candidate places fail and StartSession
    // returns false.
    nowhere.fallbackFolder = s.box.programFolder + QStringLiteral("/tmp/sessions");
    SessionLog log(nowhere);
    EXPECT_FALSE(log.StartSession(QStringLiteral("T"), QStringLiteral("Boot"), QString(),
                                  kBundleKindMasterdata, true));
    EXPECT_FALSE(log.IsSessionActive());
    log.LogUiOp(QStringLiteral("SetQty"), QString(), QStringLiteral("x"), {}, QString());
    EXPECT_EQ(log.State().stepCount, 0);
}

TEST(SessionLog, FailedAndMissingScreenshots)
{
    ScriptedSession s;
    ASSERT_TRUE(s.log->StartSession(QStringLiteral("T"), QStringLiteral("Boot"), QString(),
                                    kBundleKindMasterdata, true));
    // An empty byte array means there is no picture to save. It is not a failure and leaves no
    // debug message, which is why only one message is expected below.
    s.log->LogUiOp(
        QStringLiteral("NoPicture"), QString(), QStringLiteral("a"), [] { return QByteArray(); }, QString());
    // Replacing the shots folder with a file makes the next picture impossible to write.
    QDir(s.File(kShotsFolderName)).removeRecursively();
    WriteText(s.File(kShotsFolderName), "not a folder");
    s.log->LogUiOp(
        QStringLiteral("SetQty"), QString(), QStringLiteral("b"), [] { return PngBytes(4, 4); }, QString());
    // The step counts even though its picture failed: start, NoPicture and SetQty make 3, and two
    // lines for each give the 6 checked at the end.
    EXPECT_EQ(s.log->State().stepCount, 3);
    EXPECT_EQ(LogLines(s.File(kDebugLogFileName)),
              QStringList{QStringLiteral("2025-03-09_14:05:07: Capture shot failed.")});
    EXPECT_EQ(LogLines(s.File(kReplayLogFileName)).size(), 6);
}

TEST(SessionLog, DisplayEnvironmentOfTheOffscreenScreen)
{
    EnsureGuiApplication();
    // Without a window the values come from the primary screen, and the window and client sizes
    // are zero.
    const DisplayEnvironment none = ReadDisplayEnvironment(nullptr);
    EXPECT_EQ(none.window, QRect(0, 0, 0, 0));
    EXPECT_EQ(none.client, QSize(0, 0));
    ASSERT_NE(QGuiApplication::primaryScreen(), nullptr);
    EXPECT_EQ(none.monitorDevice, QGuiApplication::primaryScreen()->name());
    EXPECT_EQ(none.monitor, QGuiApplication::primaryScreen()->geometry());
    EXPECT_TRUE(BuildDisplayEnvJson(none).contains(
        QStringLiteral(R"("window":{"left":0,"top":0,"width":0,"height":0})")));

    // The window is never shown; its set geometry is enough to give a client size of 300 by 200.
    QWindow window;
    window.setGeometry(10, 20, 300, 200);
    const DisplayEnvironment env = ReadDisplayEnvironment(&window);
    EXPECT_EQ(env.client, QSize(300, 200));
    ParseObject(BuildDisplayEnvJson(env));
}

// The bundle names the program and its git state, never the environment it ran in.
TEST(SessionLog, NoEnvironmentValueReachesTheBundle)
{
    // Both variables are set before the session is built, so construction and run happen with them
    // in place. The two values share the piece s3cr3t, so one search per file covers both.
    ScopedEnv secret("HV_TEST_SECRET_TOKEN", std::string("s3cr3t-token-value"));
    ScopedEnv home("HOME", std::string("/home/s3cr3t-home"));
    ScriptedSession s;
    s.Run();
    // Subdirectories is needed to reach the copied input and the picture, which lie in folders of
    // their own.
    QDirIterator it(s.Bundle(), QDir::Files, QDirIterator::Subdirectories);
    int files = 0;
    while (it.hasNext()) {
        const QString path = it.next();
        ++files;
        const std::string bytes = ReadFile(path);
        EXPECT_EQ(bytes.find("s3cr3t"), std::string::npos) << path.toStdString();
    }
    // The exact count also guards the loop above, which would pass without checking anything if it
    // found no files.
    EXPECT_EQ(files, 7);  // two logs, snapshot, manifest, lock, one copy, one picture
}

TEST(SessionLog, TimeStampsIgnoreTheUserLocale)
{
    const QLocale old;
    // Formatting by this locale would use Arabic-Indic digits, so a stamp that followed the
    // default locale would differ from the expected ASCII text.
    QLocale::setDefault(QLocale(QLocale::Arabic, QLocale::Egypt));
    ScriptedSession s;
    s.Run();
    // Restored before the checks so that later tests do not inherit the Arabic default. sessionId
    // and createdAt were formed while it was still active.
    QLocale::setDefault(old);
    EXPECT_EQ(s.log->FormatNowStamp(), QStringLiteral("2025-03-09_14:05:07"));
    EXPECT_EQ(s.log->State().sessionId, QStringLiteral("20250309_140507_042"));
    EXPECT_EQ(s.log->State().createdAt, QStringLiteral("2025-03-09_14:05:07"));
}
