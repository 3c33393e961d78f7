/*
 * Runs a copy of the program as a child process in a sandbox and then checks what it left on disk.
 * The workbook and the settings are laid out first, since the program reads them as it starts. The
 * test waits for the program's message that its window is shown, asks it to close and reads the
 * bundle only after the process has ended, because the closing record and the final manifest
 * status are written at the end.
 */
#include "SessionTestSupport.h"

#include "session/Sha256.h"

#include <QProcess>
#include <QProcessEnvironment>

using namespace hvtest;

// The program started headless leaves one bundle in its own folder's tmp: the step log from
// SessionStart to SessionEnd, the debug log, the snapshot, the manifest and a copy of the
// masterdata workbook it read; the snapshot holds the settings the run loaded.
TEST(ProgramBundle, AHeadlessRunLeavesABundle)
{
#ifndef HV_PROGRAM_PATH
    // Decided by the preprocessor because the body uses HV_PROGRAM_PATH and would not compile
    // without it.
    GTEST_SKIP() << "the program is built with the GUI only";
#else
    EnsureGuiApplication();
    SessionSandbox box;
    // A private copy of the program, so its tmp folder holds this run's bundle alone.
    const QString program = box.programFolder + QStringLiteral("/halvorsett");
    // QFile::copy keeps the permissions, so the copy can be executed.
    ASSERT_TRUE(QFile::copy(QStringLiteral(HV_PROGRAM_PATH), program));
    // The run starts in plant/line1 while the workbook lies in plant/data, so the program has to
    // find a data folder beside its working folder.
    const QString work = box.root + QStringLiteral("/plant/line1");
    const QString masterdata = box.root + QStringLiteral("/plant/data/wepz/masterdata.xlsx");
    QDir().mkpath(work);
    QDir().mkpath(QFileInfo(masterdata).path());
    ASSERT_TRUE(QFile::copy(QStringLiteral(HV_SOURCE_DIR "/data/wepz/masterdata.xlsx"), masterdata));
    // This path lies under the folder given as LOCALAPPDATA below; the two must agree or the
    // program would not read these settings.
    const QString settings = box.root + QStringLiteral("/local/Velmar/Halvorsett/wepz/setting.json");
    QDir().mkpath(QFileInfo(settings).path());
    WriteText(settings, R"({"LayoutRules": {"moldToMoldClearance": {"minMm": 180, "targetMm": 320}}})");

    // Setting an environment replaces the whole inherited one, so it starts as a copy of the
    // test's own.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("LOCALAPPDATA"), box.root + QStringLiteral("/local"));
    env.insert(QStringLiteral("HALVORSETT_AUTOMATION_REPORT_SHOWN"), QStringLiteral("1"));
    QProcess run;
    run.setProcessEnvironment(env);
    run.setWorkingDirectory(work);
    run.start(program, {});
    ASSERT_TRUE(run.waitForStarted(30000)) << run.errorString().toStdString();
    QByteArray out;
    // Output can arrive in pieces, so it is collected and searched as a whole. The loop ends on
    // the message, on the program's end or after 60 seconds without new output.
    while (!out.contains("automation: window shown: ") && run.state() == QProcess::Running
           && run.waitForReadyRead(60000))
        out += run.readAllStandardOutput();
    ASSERT_TRUE(out.contains("automation: window shown: ")) << out.toStdString();
    // On Unix this sends SIGTERM, which the program is expected to answer with an orderly close
    // and exit code 0; a kill would leave no SessionEnd.
    run.terminate();
    ASSERT_TRUE(run.waitForFinished(60000));
    EXPECT_EQ(run.exitCode(), 0) << run.readAllStandardError().toStdString();

    const QStringList bundles =
        QDir(box.programFolder + QStringLiteral("/tmp")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    ASSERT_EQ(bundles.size(), 1);
    EXPECT_TRUE(bundles[0].endsWith(QStringLiteral("_日志")));
    const QString bundle = box.programFolder + QStringLiteral("/tmp/") + bundles[0];
    for (const QString& name : {kReplayLogFileName, kDebugLogFileName, kSnapshotFileName, kManifestFileName})
        EXPECT_TRUE(QFileInfo(bundle + u'/' + name).isFile()) << name.toStdString();
    for (const QString& name : {kInputsFolderName, kOutputsFolderName, kShotsFolderName})
        EXPECT_TRUE(QFileInfo(bundle + u'/' + name).isDir()) << name.toStdString();

    QStringList types;
    for (const QString& line : LogLines(bundle + u'/' + kReplayLogFileName)) {
        if (!line.startsWith(QStringLiteral("# ")))
            types << ParseObject(line).value(QStringLiteral("type")).toString();
    }
    // Three entries are the least with which the first, second and last checks look at different
    // records.
    ASSERT_GE(types.size(), 3);
    EXPECT_EQ(types.first(), QStringLiteral("SessionStart"));
    EXPECT_EQ(types[1], QStringLiteral("DisplayEnv"));
    EXPECT_EQ(types.last(), QStringLiteral("SessionEnd"));
    EXPECT_EQ(types.count(QStringLiteral("SessionEnd")), 1);

    const QJsonObject manifest = ParseObject(Text(bundle + u'/' + kManifestFileName));
    EXPECT_EQ(manifest.value(QStringLiteral("sessionStatus")).toString(), QStringLiteral("ended"));
    EXPECT_EQ(manifest.value(QStringLiteral("sourceType")).toString(), QStringLiteral("Boot"));
    // The path is relative to the bundle, so it names the copy and not the workbook in the plant
    // folder.
    EXPECT_EQ(manifest.value(QStringLiteral("sourceFile")).toString(),
              QStringLiteral("inputs/masterdata.xlsx"));
    EXPECT_EQ(
        manifest.value(QStringLiteral("buildInfo")).toObject().value(QStringLiteral("exePath")).toString(),
        program);
    // Equal digests show that the copy matches the workbook and that the run left the workbook as
    // it was.
    EXPECT_EQ(Sha256FileHex(bundle + QStringLiteral("/inputs/masterdata.xlsx")), Sha256FileHex(masterdata));

    const QJsonObject snapshot = ParseObject(Text(bundle + u'/' + kSnapshotFileName));
    EXPECT_EQ(snapshot.value(QStringLiteral("settingsPath")).toString(), settings);
    EXPECT_EQ(snapshot.value(QStringLiteral("account")).toObject().value(QStringLiteral("id")).toString(),
              QStringLiteral("wepz"));
    // A missing key gives an empty object at each level, so a snapshot without the clearance fails
    // below with 0 instead of 180 and 320.
    const QJsonObject clearance = snapshot.value(QStringLiteral("layoutRuleProfile"))
                                      .toObject()
                                      .value(QStringLiteral("moldToMoldClearance"))
                                      .toObject();
    EXPECT_EQ(clearance.value(QStringLiteral("minMm")).toInt(), 180);
    EXPECT_EQ(clearance.value(QStringLiteral("targetMm")).toInt(), 320);
#endif
}
