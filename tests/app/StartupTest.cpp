/*
 * Tests two parts of the program's start: a guard that turns whatever a start-up body throws into
 * a message and an exit code, and the step that fills the profile and settings. The guard's cases
 * pass the message to a lambda, so no window is needed. The preparation works on real files, in a
 * temporary tree that LOCALAPPDATA points into.
 */
#include "app/Startup.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

using namespace hvtest;

TEST(StartupGuard, CaughtErrorsAreShownWithTheirOwnTextAndFailTheExitCode)
{
    struct Case {
        std::function<int()> body;
        int exitCode;
        const char* shown;  // nullptr: nothing shown
    };
    const Case cases[] = {
        {[] { return 0; }, 0, nullptr},
        {[] { return 3; }, 3, nullptr},
        {[]() -> int { throw StartupError("window could not be built"); }, 1, "window could not be built"},
        {[]() -> int { throw std::runtime_error("cannot query /x: Too many levels of symbolic links"); }, 1,
         "Unknown FMX startup exception: cannot query /x: Too many levels of symbolic links"},
        {[]() -> int { throw 42; }, 1, "Unknown FMX startup exception"},
    };
    for (const Case& c : cases) {
        // A fresh list for each case: comparing the whole list also proves that the message came
        // exactly once.
        QStringList shown;
        const int code = RunStartupGuarded(c.body, [&](const QString& m) { shown << m; });
        EXPECT_EQ(code, c.exitCode);
        if (c.shown) {
            EXPECT_EQ(shown, QStringList{QString::fromUtf8(c.shown)});
        } else {
            EXPECT_TRUE(shown.isEmpty());
        }
    }
    // A failing error display still ends in the failure code.
    EXPECT_EQ(RunStartupGuarded([]() -> int { throw StartupError("x"); },
                                [](const QString&) { throw std::runtime_error("no display"); }),
              kStartupFailedExitCode);
}

TEST(StartupGuard, PrepareFillsProfileAndSettingsOrThrowsForABrokenFolder)
{
    StartupSandbox box;
    AppProfile profile;
    AppSettings settings;
    PrepareStartup(profile, settings, 2);
    EXPECT_EQ(profile.windowCaption, QStringLiteral("Halvorsett WEPZ V0.6.1"));
    EXPECT_EQ(settings.settingsPath.toStdString(), box.NewSettings().string());
    EXPECT_TRUE(fs::exists(box.NewSettings()));

    // A settings folder that cannot be looked into for another reason than "missing" ends the start.
    fs::create_directory_symlink(box.root / "loop", box.root / "loop");
    // The link names itself, so resolving it fails with a loop error rather than "not found".
    // Declared after box, this guard ends first and gives LOCALAPPDATA back its sandbox value.
    ScopedEnv env("LOCALAPPDATA", (box.root / "loop").string());
    try {
        PrepareStartup(profile, settings, 0);
        // Without this line a start that throws nothing would pass.
        ADD_FAILURE() << "no error";
    } catch (const std::runtime_error& e) {
        EXPECT_TRUE(std::string(e.what()).starts_with("cannot query " + (box.root / "loop").string()))
            << e.what();
    }
}
