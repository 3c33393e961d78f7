/*
 * The built program is run here as a child process and judged from outside, by its output, exit
 * code and settings file. Each test makes a StartupSandbox, points the child's environment and
 * working directory into it, starts it without a display and waits for the line announcing its
 * window. The two runs that open a window are then ended with terminate(), while the start-up
 * failure must end by itself. Without HV_PROGRAM_PATH the tests skip and the helpers are compiled
 * out.
 */
#include "app/AppProfile.h"
#include "app/Settings.h"

#include "TestSupport.h"

#include <QCoreApplication>
#include <QProcess>
#include <QProcessEnvironment>

#include <gtest/gtest.h>

using namespace hvtest;

namespace {

#ifdef HV_PROGRAM_PATH
void EnsureCoreApplication()
{
    // Static because QCoreApplication keeps a reference to argc and uses argv for as long as it
    // lives.
    static int argc = 1;
    static char name[] = "test_app";
    static char* argv[] = {name, nullptr};
    if (!QCoreApplication::instance())
        new QCoreApplication(argc, argv);  // lives until the test program ends
}

// The child inherits this process's environment; only the display platform, the settings base
// folder and the automation switch are overridden.
QProcessEnvironment ProgramEnvironment(const fs::path& local)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("LOCALAPPDATA"), QString::fromStdString(local.string()));
    env.insert(QStringLiteral("HALVORSETT_AUTOMATION_REPORT_SHOWN"), QStringLiteral("1"));
    return env;
}
#endif

}  // namespace

TEST(Program, StartsHeadlessCreatesTheSettingsFileShowsTheCaptionAndEndsOnSigterm)
{
#ifndef HV_PROGRAM_PATH
    GTEST_SKIP() << "the program is built with the GUI only";
#else
    EnsureCoreApplication();
    StartupSandbox box;
    QProcess program;
    program.setProcessEnvironment(ProgramEnvironment(box.local));
    program.setWorkingDirectory(QString::fromStdString(box.work.string()));
    program.start(QStringLiteral(HV_PROGRAM_PATH), {});
    ASSERT_TRUE(program.waitForStarted(30000)) << program.errorString().toStdString();

    AppProfile expected;
    // Built in this process, so the expected caption follows the edition kind compiled in.
    BuildAppProfile(expected, kBuildEditionKind, UiLanguage::English);
    const QByteArray line = "automation: window shown: " + expected.windowCaption.toUtf8() + "\n";
    QByteArray out;
    // Output can arrive in pieces, so it is gathered until the whole line is there. The loop also
    // ends when the program exits or stays silent for 60 seconds.
    while (!out.contains(line) && program.state() == QProcess::Running && program.waitForReadyRead(60000))
        out += program.readAllStandardOutput();
    // Picks up what was still buffered if the program ended between two reads.
    out += program.readAllStandardOutput();
    ASSERT_TRUE(out.contains(line)) << out.toStdString() << program.readAllStandardError().toStdString();
    EXPECT_EQ(expected.windowCaption, kBuildEditionKind == 0 ? QStringLiteral("Halvorsett WEPZ V0.5")
                                                             : QStringLiteral("Halvorsett WEPZ V0.6.1"));

    // The settings file exists before the window does.
    AppSettings defaults;
    // Defaults followed by the search mode floors, the order that gives the values a first run
    // writes.
    ResetSettingsToLoadDefaults(defaults, expected);
    ApplySearchModeFloors(defaults.solve);
    EXPECT_EQ(Slurp(box.NewSettings()), ComposeSettingsJson(defaults));

    program.terminate();  // SIGTERM ends the run at once
    ASSERT_TRUE(program.waitForFinished(60000));
    // A process killed by an unhandled signal would be reported as CrashExit, so this shows that
    // SIGTERM led to an orderly end.
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), 0) << program.readAllStandardError().toStdString();
#endif
}

TEST(Program, AnUnreadableSettingsFileStillOpensTheWindow)
{
#ifndef HV_PROGRAM_PATH
    GTEST_SKIP() << "the program is built with the GUI only";
#else
    EnsureCoreApplication();
    StartupSandbox box;
    // The bare word maybe is no JSON value, so this one key is refused.
    const std::string broken = R"({"UI": {"qUseInches": maybe}})";
    Spit(box.NewSettings(), broken);
    QProcess program;
    program.setProcessEnvironment(ProgramEnvironment(box.local));
    program.setWorkingDirectory(QString::fromStdString(box.work.string()));
    program.start(QStringLiteral(HV_PROGRAM_PATH), {});
    ASSERT_TRUE(program.waitForStarted(30000)) << program.errorString().toStdString();
    QByteArray out;
    while (!out.contains("automation: window shown: ") && program.state() == QProcess::Running
           && program.waitForReadyRead(60000))
        out += program.readAllStandardOutput();
    // The version is left out of the match, so the check holds for either edition kind.
    EXPECT_TRUE(out.contains("automation: window shown: Halvorsett WEPZ ")) << out.toStdString();
    program.terminate();
    ASSERT_TRUE(program.waitForFinished(60000));
    EXPECT_EQ(program.exitCode(), 0);
    EXPECT_EQ(Slurp(box.NewSettings()), broken);  // a file that failed to load is never rewritten
#endif
}

TEST(Program, AStartUpFailureIsReportedOnStderrWithANonZeroExitCode)
{
#ifndef HV_PROGRAM_PATH
    GTEST_SKIP() << "the program is built with the GUI only";
#else
    EnsureCoreApplication();
    StartupSandbox box;
    const fs::path loop = box.root / "loop";
    // A link to itself cannot be resolved even by root, so the settings location cannot be
    // queried.
    fs::create_directory_symlink(loop, loop);
    QProcess program;
    program.setProcessEnvironment(ProgramEnvironment(loop));
    program.setWorkingDirectory(QString::fromStdString(box.work.string()));
    program.start(QStringLiteral(HV_PROGRAM_PATH), {});
    // There is no terminate() here: the program has to give up on its own.
    ASSERT_TRUE(program.waitForFinished(60000)) << program.errorString().toStdString();
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), 1);
    const std::string err = program.readAllStandardError().toStdString();
    EXPECT_NE(err.find("halvorsett: Unknown FMX startup exception: cannot query " + loop.string()),
              std::string::npos)
        << err;
    EXPECT_EQ(program.readAllStandardOutput().toStdString(), "");  // no window was shown
#endif
}
