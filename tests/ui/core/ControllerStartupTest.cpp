/*
 * Drives a MainController through its start, show, tick, tab and shutdown handlers and checks what
 * it leaves in the recording view, session and clock of a ControllerRig. A test first sets hooks,
 * profile or settings on the rig, then calls Start, which builds the first page and opens the
 * session. After that it calls handlers directly. Nothing runs by itself: posted work waits for
 * RunPosted, and time passes when a test moves the clock.
 */
#include "tests/ui/support/UiTestDoubles.h"

#include <gtest/gtest.h>

TEST(ControllerStartup, ShowQueuesTheReplayOnceOntoTheEventLoop)
{
    ControllerRig rig;
    int replays = 0;
    bool shownWhenReplayed = false;
    // The hook stands in for the replay and notes the state at the moment it is called. A count of
    // one display environment there proves that the first show had finished its logging before the
    // replay began.
    rig.controller.Hooks().runReplay = [&](MainController&) {
        ++replays;
        shownWhenReplayed = rig.session.displayEnvs == 1;
    };
    rig.Start({QStringLiteral("--replay=steps.txt")});
    rig.controller.FormShow();
    EXPECT_EQ(replays, 0);  // not inside the show handler
    EXPECT_TRUE(rig.State().ReplayStarted);
    // RunPosted plays the part of the event loop. ReplayStarted is already true while the replay
    // is still waiting, so the flag marks the queueing and not the run.
    rig.view.RunPosted();
    EXPECT_EQ(replays, 1);
    EXPECT_TRUE(shownWhenReplayed);
    // A second show logs the display environment again, which brings the count to 2, but must not
    // queue a second replay.
    rig.controller.FormShow();
    rig.view.RunPosted();
    EXPECT_EQ(replays, 1);
    EXPECT_EQ(rig.session.displayEnvs, 2);  // the session itself logs the environment once

    ControllerRig boot;
    boot.controller.Hooks().runReplay = [&](MainController&) { ++replays; };
    boot.Start();
    boot.controller.FormShow();
    // Without a replay option the show leaves the queue empty, so there is no callback that could
    // start one later.
    EXPECT_TRUE(boot.view.posted.empty());
    EXPECT_FALSE(boot.State().ReplayStarted);
}

TEST(ControllerStartup, SchedulerHandoffAndSessionSource)
{
    struct Case {
        QStringList options;
        // What the hook returns. On true the controller adds no page of its own, and as the hook
        // makes none either, the expected page count is 0. On false the start falls back to one
        // ordinary page.
        bool handoffOpens;
        QString handoffError;
        std::size_t pages;
        QString status;
        SessionStart start;
    };
    const QString md = MakeTestMasterdata().workbookPath;
    const QString caption = QStringLiteral("Halvorsett V0.6.1");
    const QString mdStatus = QStringLiteral("masterdata.xlsx | 4 molds | 2 machines (2 arm records)");
    // A refused handoff shows the hook's own error, or a general text when that error is empty.
    // The last case gives both options: the handoff still runs, but the replay decides the
    // session's mode, path and source name. It also passes the replay path as a separate argument,
    // where the first test joins it with an equals sign. Relative names come out under
    // /plant/work.
    const Case cases[] = {
        {{},
         false,
         {},
         1,
         mdStatus,
         {caption, QStringLiteral("Boot"), md, QStringLiteral("masterdata"), true}},
        {{QStringLiteral("--scheduler-layout=job.json")},
         true,
         {},
         0,
         mdStatus,
         {caption, QStringLiteral("Boot"), QStringLiteral("/plant/work/job.json"),
          QStringLiteral("scheduler_layout"), true}},
        {{QStringLiteral("--scheduler-layout=job.json")},
         false,
         QStringLiteral("Handoff arm not found: X"),
         1,
         QStringLiteral("Handoff arm not found: X"),
         {caption, QStringLiteral("Boot"), QStringLiteral("/plant/work/job.json"),
          QStringLiteral("scheduler_layout"), true}},
        {{QStringLiteral("--scheduler-layout=job.json"), QStringLiteral("--replay"), QStringLiteral("r.txt")},
         false,
         {},
         1,
         QStringLiteral("Unable to open scheduler layout."),
         {caption, QStringLiteral("Replay"), QStringLiteral("/plant/work/r.txt"),
          QStringLiteral("replay_log"), true}},
    };
    for (const Case& c : cases) {
        ControllerRig rig;
        int handoffs = 0;
        std::size_t startsAtHandoff = 0;
        rig.controller.Hooks().openSchedulerLayout = [&](MainController&, QString& error) {
            ++handoffs;
            // Counts the session starts at the moment of the handoff. Reading the count after
            // Start could not tell which of the two came first.
            startsAtHandoff = rig.session.starts.size();
            error = c.handoffError;
            return c.handoffOpens;
        };
        rig.Start(c.options);
        EXPECT_EQ(handoffs, rig.State().SchedulerMode ? 1 : 0);
        // The bundle exists before the handoff runs: a long or stopped handoff leaves its record.
        EXPECT_EQ(startsAtHandoff, rig.State().SchedulerMode ? 1u : 0u);
        EXPECT_EQ(rig.Pages().size(), c.pages) << c.options.join(' ').toStdString();
        EXPECT_EQ(rig.view.statusText, c.status);
        ASSERT_EQ(rig.session.starts.size(), 1u);
        EXPECT_EQ(rig.session.starts[0], c.start) << c.options.join(' ').toStdString();
    }
}

TEST(ControllerStartup, DestroyStopsTheTimerSavesTheHandoffAndEndsTheSessionOnce)
{
    ControllerRig rig;
    int saves = 0;
    rig.controller.Hooks().saveSchedulerLayoutOnExit = [&](MainController&) { ++saves; };
    rig.Start();
    // No page is playing, so the timer is switched on by hand to make its stop visible.
    rig.view.timerActive = true;
    rig.controller.FormDestroy();
    // The repeated call must find nothing left to do: the counts below stay at 1 instead of
    // reaching 2.
    rig.controller.FormDestroy();
    EXPECT_FALSE(rig.view.timerActive);
    EXPECT_EQ(saves, 1);
    EXPECT_EQ(rig.session.ends, 1);
    EXPECT_EQ(rig.session.endActiveLayoutId, 1);
}

TEST(ControllerStartup, AnimationTickAdvancesPlayingPagesByAClampedStep)
{
    ControllerRig rig;
    rig.Start();
    rig.controller.NewLayoutPage();
    LayoutPage& playing = rig.Page(2);
    playing.simPlaying = true;
    playing.simMajorRpm = 10;  // 60 degrees per second
    rig.controller.SetAnimationTimer(true);
    const std::uint64_t start = rig.clock.now;

    struct Step {
        std::uint64_t afterMs;
        float majorDeg;  // after the tick
    };
    // At 60 degrees per second the 500 ms gap is cut to 0.08 s and gives 4.8. The empty gap is
    // raised to 0.01 s and adds 0.6, and 20 ms lies within the limits and adds 1.2, which makes
    // 6.6.
    const Step steps[] = {{500, 4.8f}, {0, 5.4f}, {20, 6.6f}};  // 0.08 s, then 0.01 s, then 0.02 s
    for (const Step& step : steps) {
        rig.clock.now += step.afterMs;
        rig.controller.AnimationTimerTick();
        EXPECT_NEAR(rig.Page(2).simMajorDeg, step.majorDeg, 1e-4);
        // The tick stores the real time even when it shortened the step, so the rest of a long gap
        // is dropped and not caught up on the next tick.
        EXPECT_EQ(rig.State().LastTick, rig.clock.now);
    }
    EXPECT_GT(rig.clock.now, start);
    EXPECT_EQ(rig.Page(1).simMajorDeg, 0);  // not playing
    EXPECT_TRUE(rig.view.timerActive);
    EXPECT_TRUE(rig.session.steps.empty());

    // Once no page plays, the tick itself turns the timer off.
    rig.Page(2).simPlaying = false;
    rig.controller.AnimationTimerTick();
    EXPECT_FALSE(rig.view.timerActive);

    // An empty page list must still update LastTick and stop a timer that was left running.
    rig.Pages().MutableAll().clear();
    rig.view.timerActive = true;
    rig.clock.now += 7;
    rig.controller.AnimationTimerTick();
    EXPECT_EQ(rig.State().LastTick, rig.clock.now);
    EXPECT_FALSE(rig.view.timerActive);
}

TEST(ControllerStartup, MasterdataTabsLogTheModeOnlyWhenItChanges)
{
    ControllerRig rig;
    rig.Start();
    // Opens the colour popup on mold 2, so that the tab change below has a target to clear.
    rig.view.rects[ControlRef{ControlKind::ColorSwatch, 1, 2, 0}] = QRect(40, 100, 10, 14);
    rig.controller.RequestSwatchClick(ControlRef{ControlKind::ColorSwatch, 1, 2, 0});
    ASSERT_EQ(rig.controller.ColorPopup().TargetMold(), 2);
    rig.view.ActivateTab({TabKind::MoldData});  // already molds: nothing logged
    EXPECT_TRUE(rig.session.steps.empty());
    EXPECT_EQ(rig.controller.ColorPopup().TargetMold(), -1);
    EXPECT_EQ(rig.controller.ColorPopup().TargetLayoutId(), 0);
    // A row other than 0 is set so that the reset by the mode changes can be seen at the end.
    rig.Editor().SelectedGridRow = 5;
    // Four activations give two steps. Molds to arms logs one, the layout tab leaves the mode
    // alone, coming back to arms finds it unchanged, and arms to molds logs the second.
    rig.view.ActivateTab({TabKind::ArmData});
    rig.view.ActivateTab({TabKind::Layout, 1});
    rig.view.ActivateTab({TabKind::ArmData});
    rig.view.ActivateTab({TabKind::MoldData});
    ASSERT_EQ(rig.session.steps.size(), 2u);
    const ControlRef root{ControlKind::MasterdataRoot};
    EXPECT_EQ(rig.session.steps[0],
              (LoggedStep{QStringLiteral("SelectMasterdataMode"), QStringLiteral("{\"mode\":\"arms\"}"),
                          QStringLiteral("Select masterdata mode"), root, 0}));
    EXPECT_EQ(rig.session.steps[1].argsJson, QStringLiteral("{\"mode\":\"molds\"}"));
    EXPECT_EQ(rig.Editor().GridMode, MasterdataMode::Molds);
    EXPECT_EQ(rig.Editor().SelectedGridRow, 0);
}

TEST(ControllerStartup, ArmInformationPanel)
{
    ControllerRig rig;
    rig.Start();
    rig.view.rootSize = QSize(900, 600);
    const ControlRef row{ControlKind::ArmRow, 1, 0, 0};
    rig.view.rects[row] = QRect(20, 100, 300, 22);
    // The row ends at 20 + 300 = 320 and the panel starts 8 pixels further, at 328, level with the
    // top of the row.
    rig.controller.ShowArmInfoPanel(1, row, 0);
    ArmInfoPanelState panel = rig.view.shownPages[1].view.armInfo;
    EXPECT_TRUE(panel.visible);
    EXPECT_EQ(panel.title, QStringLiteral("RS-3000  Straight Arm"));
    EXPECT_EQ(panel.text, QStringLiteral("Dead height: 1200 mm\r\nSpider: 3000 mm\r\nEnvelope: 3600 mm"));
    EXPECT_EQ(panel.rect, QRect(328, 100, 224, 138));

    // Near the right edge the panel opens to the left of the row; near the bottom it moves up.
    const ControlRef last{ControlKind::ArmRow, 1, 1, 0};
    rig.view.rects[last] = QRect(560, 580, 300, 22);
    // To the right the panel would need 560 + 300 + 8 + 224 = 1092 pixels of the 900, so it goes
    // left to 560 - 8 - 224 = 328. Downwards 580 + 138 exceeds 600, so its top becomes 600 - 138 -
    // 8 = 454.
    rig.controller.ShowArmInfoPanel(1, last, 1);
    panel = rig.view.shownPages[1].view.armInfo;
    EXPECT_EQ(panel.title, QStringLiteral("RS-L2500  Offset Arm"));
    EXPECT_EQ(panel.text,
              QStringLiteral("Vertical: 3200 mm\r\nSpider: 2500 mm\r\nSpider Y: 400 mm\r\nHorizontal: 3000 "
                             "mm\r\nRiser: 0 / 150 / 300 mm"));
    EXPECT_EQ(panel.rect, QRect(328, 454, 224, 138));

    // An index past the last arm hides the panel that was showing instead of leaving the old text.
    rig.controller.ShowArmInfoPanel(1, row, 2);  // no such arm
    EXPECT_FALSE(rig.view.shownPages[1].view.armInfo.visible);
    rig.controller.ShowArmInfoPanel(1, row, 0);
    rig.controller.HideArmInfoPanel(1);
    EXPECT_EQ(rig.view.shownPages[1].view.armInfo, ArmInfoPanelState{});

    ControllerRig chinese;
    chinese.profile.language = UiLanguage::Chinese;
    chinese.settings.qUseInches = true;
    chinese.Start();
    // This rig has no rectangle for the row, so the texts are checked and the position is not. The
    // inch values are the millimetres divided by 25.4: 3200 gives 125.98425 and 150 gives 5.90551.
    chinese.controller.ShowArmInfoPanel(1, row, 1);
    panel = chinese.view.shownPages[1].view.armInfo;
    EXPECT_EQ(panel.title, QStringLiteral("RS-L2500  L臂"));
    EXPECT_TRUE(panel.text.startsWith(QStringLiteral("竖向包络：125.98425 in\r\n模盘直径：98.4252 in")))
        << panel.text.toStdString();
    EXPECT_TRUE(panel.text.endsWith(QStringLiteral("增高：0 / 5.90551 / 11.81102 in")))
        << panel.text.toStdString();
}

// Without a start-up hook the masterdata comes through the workbooks seam, from the profile's path.
TEST(ControllerStartup, MasterdataIsReadThroughTheWorkbooksSeam)
{
    ControllerRig rig;
    rig.controller.Hooks().loadMasterdata = nullptr;
    rig.profile.masterdataPath = QStringLiteral("/plant/masterdata.xlsx");
    rig.workbooks.toLoad = rig.masterdata;
    rig.workbooks.toLoad.messages = {QStringLiteral("Row 7 has too few sizes: Cooler Box")};
    rig.Start();
    // Comparing the whole list checks the path and also that the workbook was loaded exactly once.
    EXPECT_EQ(rig.workbooks.loads, QStringList{QStringLiteral("/plant/masterdata.xlsx")});
    EXPECT_EQ(rig.controller.Masterdata().Data().molds.size(), rig.masterdata.molds.size());
    EXPECT_EQ(rig.controller.Masterdata().Data().messages, rig.workbooks.toLoad.messages);
    // The import ran before the bundle: its warnings reach debug.log once the bundle exists.
    EXPECT_TRUE(rig.session.debugLines.contains(
        QStringLiteral("Masterdata warning: Row 7 has too few sizes: Cooler Box")))
        << rig.session.debugLines.join(u'|').toStdString();
}
