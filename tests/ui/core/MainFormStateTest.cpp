/*
 * Checks how the command line becomes start-up state, and how the window caption and the
 * masterdata status text are put together. The parser cases go through Parse, which starts from a
 * fresh state, so one case cannot leak options into the next. An option takes its value either
 * after an equals sign or from the next argument, file paths are resolved against the working
 * folder, and a missing or unusable value leaves the option off or at 0. The status cases build
 * small records by hand and compare whole strings in English and Chinese.
 */
#include "ui/core/MainFormState.h"

#include <gtest/gtest.h>

namespace {

// Puts a program name in front, as in a process's argument list, so the options under test start
// at the second place. The last argument is the folder that relative paths are joined to.
MainFormState Parse(const QStringList& args)
{
    MainFormState state;
    state.ReplayDelayMs = 99;  // reset by the parser
    ParseCommandLine(state, QStringList{QStringLiteral("halvorsett")} + args, QStringLiteral("/plant/work"));
    return state;
}

}  // namespace

TEST(MainFormState, CommandLineOptions)
{
    MainFormState s = Parse({});
    EXPECT_FALSE(s.ReplayMode);
    EXPECT_FALSE(s.ReplayExit);
    EXPECT_FALSE(s.SchedulerMode);
    EXPECT_EQ(s.ReplayDelayMs, 0);

    // The path is trimmed and then joined to the working folder. ReplayFolder is the folder of the
    // resulting file, not the working folder itself.
    s = Parse({QStringLiteral("--replay"), QStringLiteral(" steps/a.jsonl\t")});
    EXPECT_TRUE(s.ReplayMode);
    EXPECT_EQ(s.ReplayFile, QStringLiteral("/plant/work/steps/a.jsonl"));
    EXPECT_EQ(s.ReplayFolder, QStringLiteral("/plant/work/steps"));

    s = Parse(
        {QStringLiteral("--replay=/r/one.txt"), QStringLiteral("--replay"), QStringLiteral("/r/two.txt")});
    EXPECT_EQ(s.ReplayFile, QStringLiteral("/r/two.txt"));  // the later one wins

    // The would-be flag is used up as the file name, so it is joined to the working folder like
    // any relative path and the exit flag stays off.
    s = Parse({QStringLiteral("--replay"), QStringLiteral("--replay-exit")});
    EXPECT_EQ(s.ReplayFile, QStringLiteral("/plant/work/--replay-exit"));
    EXPECT_FALSE(s.ReplayExit);

    // None of these turns anything on: no value follows, the value is empty, or the letter case
    // differs, as option names are case-sensitive.
    for (const QStringList& args :
         {QStringList{QStringLiteral("--replay")}, QStringList{QStringLiteral("--replay=")},
          QStringList{QStringLiteral("--Replay-exit")}}) {
        s = Parse(args);
        EXPECT_FALSE(s.ReplayMode) << args.join(' ').toStdString();
        EXPECT_FALSE(s.ReplayExit) << args.join(' ').toStdString();
    }
    // Blanks around the option itself are dropped before it is matched, and the exit flag is kept
    // even when no replay was asked for.
    s = Parse({QStringLiteral(" \t--replay-exit")});
    EXPECT_TRUE(s.ReplayExit);
    EXPECT_FALSE(s.ReplayMode);

    struct DelayCase {
        QStringList args;
        int expected;
    };
    // Only a whole positive number is kept. A negative number, a fraction, a word or a missing
    // value ends as 0, the same as without the option.
    const DelayCase delays[] = {
        {{QStringLiteral("--replay-delay-ms=250")}, 250},
        {{QStringLiteral("--replay-delay-ms"), QStringLiteral("250")}, 250},
        {{QStringLiteral("--replay-delay-ms"), QStringLiteral("-5")}, 0},
        {{QStringLiteral("--replay-delay-ms"), QStringLiteral("0")}, 0},
        {{QStringLiteral("--replay-delay-ms"), QStringLiteral("slow")}, 0},
        {{QStringLiteral("--replay-delay-ms"), QStringLiteral("1.5")}, 0},
        {{QStringLiteral("--replay-delay-ms")}, 0},
    };
    for (const DelayCase& c : delays)
        EXPECT_EQ(Parse(c.args).ReplayDelayMs, c.expected) << c.args.join(' ').toStdString();

    // A value taken by an option is taken whatever it looks like.
    s = Parse({QStringLiteral("--scheduler-layout"), QStringLiteral("--replay-exit")});
    EXPECT_EQ(s.SchedulerPath, QStringLiteral("/plant/work/--replay-exit"));
    EXPECT_FALSE(s.ReplayExit);
    // The delay option uses up --replay-exit, cannot read it as a number and gives 0; the flag is
    // not looked at a second time.
    s = Parse({QStringLiteral("--replay-delay-ms"), QStringLiteral("--replay-exit")});
    EXPECT_EQ(s.ReplayDelayMs, 0);
    EXPECT_FALSE(s.ReplayExit);
    s = Parse(
        {QStringLiteral("--replay-delay-ms"), QStringLiteral(" 40")});  // the delay value is not trimmed
    EXPECT_EQ(s.ReplayDelayMs, 0);
    // An unknown option is passed over without stopping the parse, and --scheduler-layout at the
    // end has no value to take, so its mode stays off.
    s = Parse({QStringLiteral("--replay-delay-ms=40"), QStringLiteral("--replay-exit"),
               QStringLiteral("--unknown"), QStringLiteral("--scheduler-layout")});
    EXPECT_EQ(s.ReplayDelayMs, 40);  // stored without a replay file
    EXPECT_TRUE(s.ReplayExit);
    EXPECT_FALSE(s.ReplayMode);
    EXPECT_FALSE(s.SchedulerMode);
    // A path after an equals sign is trimmed like a separate one, unlike the delay value above.
    EXPECT_EQ(Parse({QStringLiteral("--replay=  a.txt ")}).ReplayFile, QStringLiteral("/plant/work/a.txt"));

    // Scheduler and replay can both be on; the parser does not make one exclude the other.
    s = Parse({QStringLiteral("--scheduler-layout"), QStringLiteral("in/job.json"),
               QStringLiteral("--replay=x.txt")});
    EXPECT_TRUE(s.SchedulerMode);
    EXPECT_EQ(s.SchedulerPath, QStringLiteral("/plant/work/in/job.json"));
    EXPECT_TRUE(s.ReplayMode);
    EXPECT_FALSE(Parse({QStringLiteral("--scheduler-layout=")}).SchedulerMode);
    // An absolute path skips the working folder but is still tidied: the .. step removes /a.
    EXPECT_EQ(Parse({QStringLiteral("--scheduler-layout=/a/../b.json")}).SchedulerPath,
              QStringLiteral("/b.json"));
}

TEST(MainFormState, Caption)
{
    AppProfile profile;
    // A profile as constructed gives the built-in caption, while a windowCaption that is set is
    // shown whole, with nothing added to it.
    EXPECT_EQ(MainFormCaption(profile), QStringLiteral("Halvorsett V0.6.1"));
    profile.windowCaption = QStringLiteral("Halvorsett WEPZ V0.5");
    EXPECT_EQ(MainFormCaption(profile), QStringLiteral("Halvorsett WEPZ V0.5"));
}

TEST(MainFormState, MasterdataToolbarStatus)
{
    MasterData none;
    EXPECT_EQ(MasterdataToolbarStatusText(none, UiLanguage::English),
              QStringLiteral("Masterdata: not found"));
    EXPECT_EQ(MasterdataToolbarStatusText(none, UiLanguage::Chinese), QStringLiteral("数据表：未找到"));

    // Machines are told apart from their arm records (one row can hold two arm kinds), and a
    // count of one reads in the singular.
    MasterData md;
    // Only the file name of this path appears in the text.
    md.workbookPath = QStringLiteral("/plant/data/wepz/masterdata.xlsx");
    md.molds.resize(13);
    // Arms of one machine share an id: 2, 3, 3, 4 makes four records but three distinct ids, so
    // three machines.
    for (const std::int32_t row : {2, 3, 3, 4}) {
        ArmModel arm;
        arm.id = row;
        md.arms.push_back(arm);
    }
    EXPECT_EQ(MasterdataToolbarStatusText(md, UiLanguage::English),
              QStringLiteral("masterdata.xlsx | 13 molds | 3 machines (4 arm records)"));
    // Each message counts as one warning, and the whole warning part is left out while there are
    // none.
    md.messages.push_back(QStringLiteral("one"));
    EXPECT_EQ(MasterdataToolbarStatusText(md, UiLanguage::English),
              QStringLiteral(
                  "masterdata.xlsx | 13 molds | 3 machines (4 arm records) | 1 warning (click to list)"));
    md.messages.push_back(QStringLiteral("two"));
    EXPECT_EQ(MasterdataToolbarStatusText(md, UiLanguage::English),
              QStringLiteral(
                  "masterdata.xlsx | 13 molds | 3 machines (4 arm records) | 2 warnings (click to list)"));
    // Chinese nouns have no plural form, so one expectation covers the wording here.
    EXPECT_EQ(
        MasterdataToolbarStatusText(md, UiLanguage::Chinese),
        QStringLiteral("masterdata.xlsx | 13 个模具 | 3 台设备（4 条工作臂记录） | 2 条警告（点击查看）"));
    // Down to one of each so that the singular words show, with the messages cleared to drop the
    // warning part again.
    md.molds.resize(1);
    md.arms.resize(1);
    md.messages.clear();
    EXPECT_EQ(MasterdataToolbarStatusText(md, UiLanguage::English),
              QStringLiteral("masterdata.xlsx | 1 mold | 1 machine (1 arm record)"));
}
