/*
 * Feeds mouse, wheel, angle box, button and timer events to the controller and checks the page's
 * camera and simulation state together with the logged steps. A camera drag runs from press
 * through moves to release and is logged once, at the release. Play starts a timer shared by the
 * pages, each tick turns the pages that are playing, and the timer ends when none is left. A fresh
 * rig shows the camera at 45 and 25 degrees with zoom 1 and turns at 4 and 1 rpm, and the expected
 * numbers build on these values.
 */
#include "tests/ui/core/EditRig.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

TEST(ControllerSimulation, CameraDragTurnsByPointOneEightDegreesPerPixel)
{
    EditRig rig;
    rig.controller.Layout3dMouseDown(EditRig::View3d(), MouseButton::Left, 100, 200);
    EXPECT_EQ(rig.P().activeViewPane, ViewPane::View3d);
    rig.controller.Layout3dMouseMove(EditRig::View3d(), 150, 180);
    // Ends 100 pixels right of and 50 below the press, so the drag adds 100 * 0.18 = 18 degrees
    // and takes off 50 * 0.18 = 9. The detour through the earlier move must leave no trace in the
    // result.
    rig.controller.Layout3dMouseMove(EditRig::View3d(), 200, 250);  // up raises, down lowers
    EXPECT_FLOAT_EQ(rig.P().viewAngleH, 45.0f + 18.0f);
    EXPECT_FLOAT_EQ(rig.P().viewAngleV, 25.0f - 9.0f);
    rig.controller.Layout3dMouseUp(EditRig::View3d(), MouseButton::Left, 200, 250);
    EXPECT_FALSE(rig.P().cameraDragging);
    // Two moves but one entry: logging waits for the release, so a long drag does not flood the
    // session.
    ASSERT_EQ(rig.session.steps.size(), 1u);
    EXPECT_EQ(rig.session.steps[0].op, QStringLiteral("Set3dView"));
    EXPECT_EQ(rig.session.steps[0].summary, QStringLiteral("Rotate 3D camera"));
    EXPECT_EQ(
        rig.session.steps[0].argsJson,
        QStringLiteral("{\"layoutId\":1,\"view\":\"3d\",\"angleH\":63.0,\"angleV\":16.0,\"zoom\":1.00}"));
    EXPECT_EQ(rig.session.steps[0].control, (ControlRef{ControlKind::PageRoot, 1, 0, 0}));

    // Far drags are neither clamped nor wrapped; a move without a press changes nothing.
    rig.controller.Layout3dMouseMove(EditRig::View3d(), 0, 0);
    EXPECT_FLOAT_EQ(rig.P().viewAngleH, 63.0f);
    rig.controller.Layout3dMouseDown(EditRig::View3d(), MouseButton::Left, 0, 0);
    // 2000 pixels add 360 degrees and 1000 pixels upwards add 180, giving 423 and 196 without
    // wrapping.
    rig.controller.Layout3dMouseMove(EditRig::View3d(), 2000, -1000);
    EXPECT_FLOAT_EQ(rig.P().viewAngleH, 63.0f + 360.0f);
    EXPECT_FLOAT_EQ(rig.P().viewAngleV, 16.0f + 180.0f);
}

TEST(ControllerSimulation, PressAndReleaseWithoutMovementLogsNothing)
{
    EditRig rig;
    rig.controller.Layout3dMouseDown(EditRig::View3d(), MouseButton::Left, 100, 100);
    rig.controller.Layout3dMouseMove(EditRig::View3d(), 100.2f, 100.2f);  // 0.036 degrees
    // The release lies back at the press point, yet the angle stays at 45.036 below: the
    // coordinates of a release do not turn the camera. So small a turn is kept on the page but not
    // logged.
    rig.controller.Layout3dMouseUp(EditRig::View3d(), MouseButton::Left, 100, 100);
    rig.controller.Layout3dMouseDown(EditRig::View3d(), MouseButton::Right, 100, 100);
    // With the left button these 200 pixels would add 36 degrees; a press of the right one starts
    // no drag.
    rig.controller.Layout3dMouseMove(EditRig::View3d(), 300, 100);
    EXPECT_FLOAT_EQ(rig.P().viewAngleH, 45.036f);
    EXPECT_TRUE(rig.session.steps.empty());
}

TEST(ControllerSimulation, WheelZoomsInTenthsWithinItsRange)
{
    EditRig rig;
    // From 1.0 six notches reach 0.4, and the last two must stay there.
    const float down[] = {0.9f, 0.8f, 0.7f, 0.6f, 0.5f, 0.4f, 0.4f, 0.4f};
    for (const float expected : down) {
        EXPECT_TRUE(rig.controller.Layout3dMouseWheel(EditRig::View3d(), -120));
        EXPECT_NEAR(rig.P().viewZoom, expected, 1e-5);
    }
    // Checked without a tolerance, because rounding in repeated steps of a tenth must not slip
    // below the limit.
    EXPECT_GE(rig.P().viewZoom, 0.4f);
    rig.P().viewZoom = 2.4f;
    rig.controller.Layout3dMouseWheel(EditRig::View3d(), 120);
    EXPECT_FLOAT_EQ(rig.P().viewZoom, 2.5f);
    rig.controller.Layout3dMouseWheel(EditRig::View3d(), 120);
    EXPECT_FLOAT_EQ(rig.P().viewZoom, 2.5f);
    EXPECT_EQ(rig.P().activeViewPane, ViewPane::View3d);
    // Eight notches down and two up. Those that find the zoom already at its limit are logged too,
    // so the sixth entry is the first to show 0.40.
    ASSERT_EQ(rig.session.steps.size(), 10u);
    EXPECT_EQ(rig.session.steps.back().summary, QStringLiteral("Adjust 3D zoom"));
    EXPECT_EQ(rig.session.steps.back().control, ControlRef{});  // no picture
    EXPECT_TRUE(rig.session.steps.back().argsJson.endsWith(QStringLiteral("\"zoom\":2.50}")));
    EXPECT_TRUE(rig.session.steps[5].argsJson.endsWith(QStringLiteral("\"zoom\":0.40}")));
}

TEST(ControllerSimulation, AngleBoxesSetTheViewUnlessSuppressed)
{
    EditRig rig;
    const ControlRef h{ControlKind::ViewAngleHBox, 1, 0, 0};
    const ControlRef v{ControlKind::ViewAngleVBox, 1, 0, 0};
    rig.view.boxes[h].value = 120.5;
    // Only the horizontal box reports a change, but the vertical one holds a value no camera can
    // use, so its angle must survive the event.
    rig.view.boxes[v].value = std::numeric_limits<double>::infinity();
    rig.controller.View3dEditChange(h);
    EXPECT_FLOAT_EQ(rig.P().viewAngleH, 120.5f);
    EXPECT_FLOAT_EQ(rig.P().viewAngleV, 25.0f);  // not finite: kept
    EXPECT_EQ(rig.P().activeViewPane, ViewPane::Upper2d);
    ASSERT_EQ(rig.session.steps.size(), 1u);
    EXPECT_EQ(rig.session.steps[0].summary, QStringLiteral("Adjust 3D view"));

    // The guard needs a name to last until the end of the test; an unnamed temporary would be gone
    // before the next line.
    const ScopedFlag quiet = rig.controller.QuietHandlers();
    rig.view.boxes[h].value = 10;
    rig.controller.View3dEditChange(h);
    EXPECT_FLOAT_EQ(rig.P().viewAngleH, 120.5f);
    EXPECT_EQ(rig.session.steps.size(), 1u);
}

TEST(ControllerSimulation, ResetWhilePlayingStopsAndRestoresTheCamera)
{
    EditRig rig;
    rig.P().viewAngleH = 300;
    rig.P().viewAngleV = -100;
    rig.P().viewZoom = 2.2f;
    rig.controller.PlaySimClick(EditRig::Button());
    rig.controller.StepSimClick(EditRig::Button());  // ignored while playing
    // Moved by hand, as no tick has run, so that the return to zero below proves something.
    rig.P().simMajorDeg = 77;
    rig.controller.Reset3dViewClick(EditRig::Button());
    const LayoutPage& page = rig.P();
    EXPECT_FALSE(page.simPlaying);
    EXPECT_EQ(page.simMajorDeg, 0.0f);
    EXPECT_EQ(page.simMinorDeg, 0.0f);
    EXPECT_EQ(page.viewAngleH, 45.0f);
    EXPECT_EQ(page.viewAngleV, 25.0f);
    EXPECT_EQ(page.viewZoom, 1.0f);
    EXPECT_FALSE(rig.view.timerActive);
    EXPECT_EQ(rig.Ops(), (QStringList{QStringLiteral("Play3dSim"), QStringLiteral("Reset3dView")}));
    EXPECT_EQ(rig.session.steps[1].argsJson, QStringLiteral("{\"layoutId\":1}"));
}

TEST(ControllerSimulation, StepAdvancesAOneTwelfthSecondAtTheCappedRate)
{
    struct Case {
        float majorRpm, minorRpm, majorFrom;
        float major, minor;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // A step turns by rpm * 6 / 12 degrees, which is half the rpm: 4 rpm gives 2. Rates above 20
    // count as 20, so 35 gives 10, while negative and NaN rates count as 0. From 359 degrees a
    // step of 2 wraps to 1.
    for (const Case& c : {Case{4, 1, 0, 2, 0.5f}, Case{20, 1, 0, 10, 0.5f}, Case{35, 0, 0, 10, 0},
                          Case{4, -3, 359, 1, 0}, Case{nan, 1, 5, 5, 0.5f}}) {
        SCOPED_TRACE(testing::Message() << c.majorRpm << " rpm from " << c.majorFrom);
        EditRig rig;
        rig.P().simMajorRpm = c.majorRpm;
        rig.P().simMinorRpm = c.minorRpm;
        rig.P().simMajorDeg = c.majorFrom;
        rig.controller.StepSimClick(EditRig::Button());
        EXPECT_NEAR(rig.P().simMajorDeg, c.major, 1e-4);
        EXPECT_NEAR(rig.P().simMinorDeg, c.minor, 1e-4);
        EXPECT_GE(rig.P().simMajorDeg, 0.0f);
        // The range is half open: a full turn has to read 0, not 360.
        EXPECT_LT(rig.P().simMajorDeg, 360.0f);
        EXPECT_FALSE(rig.P().simPlaying);
    }
    EditRig rig;
    rig.controller.StepSimClick(EditRig::Button());
    ASSERT_EQ(rig.session.steps.size(), 1u);
    EXPECT_EQ(rig.session.steps[0].op, QStringLiteral("Step3dSim"));
    EXPECT_EQ(rig.session.steps[0].argsJson,
              QStringLiteral(
                  "{\"layoutId\":1,\"majorDeg\":2.0,\"minorDeg\":0.5,\"majorRpm\":4.0,\"minorRpm\":1.0}"));
}

TEST(ControllerSimulation, PlayAndPauseLogOnlyRealChanges)
{
    EditRig rig;
    // Nothing plays yet, so this click must leave no entry, and neither must the second Play. Four
    // clicks give two steps.
    rig.controller.PauseSimClick(EditRig::Button());
    rig.controller.PlaySimClick(EditRig::Button());
    rig.controller.PlaySimClick(EditRig::Button());
    rig.controller.PauseSimClick(EditRig::Button());
    EXPECT_EQ(rig.Ops(), (QStringList{QStringLiteral("Play3dSim"), QStringLiteral("Pause3dSim")}));
    EXPECT_EQ(rig.session.steps[0].argsJson,
              QStringLiteral("{\"layoutId\":1,\"majorRpm\":4.0,\"minorRpm\":1.0}"));
    EXPECT_EQ(rig.session.steps[0].summary, QStringLiteral("Start 3D simulation"));
    EXPECT_EQ(rig.session.steps[1].summary, QStringLiteral("Pause 3D simulation"));
}

TEST(ControllerSimulation, TimerTicksMeasureFromPlayAndStopWhenNoPagePlays)
{
    EditRig rig;
    rig.clock.now = 5000;
    rig.controller.PlaySimClick(EditRig::Button());
    EXPECT_TRUE(rig.view.timerActive);
    EXPECT_EQ(rig.State().LastTick, 5000u);
    // 500 ms have passed, but the turn is 4 * 6 * 0.08 = 1.92 degrees. The cap keeps the model
    // from jumping after a stall.
    rig.clock.now = 5500;  // a long gap counts as 0.08 s
    rig.controller.AnimationTimerTick();
    EXPECT_NEAR(rig.P().simMajorDeg, 4 * 6 * 0.08, 1e-4);
    EXPECT_NEAR(rig.P().simMinorDeg, 1 * 6 * 0.08, 1e-4);
    rig.clock.now = 5550;
    rig.controller.AnimationTimerTick();
    // The next 50 ms are below the cap and count in full, so the total is 0.08 + 0.05 = 0.13 s, or
    // 3.12 degrees. Time lost to the cap is not made up.
    EXPECT_NEAR(rig.P().simMajorDeg, 4 * 6 * 0.13, 1e-4);

    // A second page plays too; pausing one keeps the timer for the other.
    const std::int32_t second = rig.controller.NewLayoutPage();
    // The id in the sender decides which page a click acts on, so this button starts the second
    // page and leaves the first alone.
    const ControlRef secondButton{ControlKind::PageButton, second, 0, 0};
    rig.controller.PlaySimClick(secondButton);
    rig.controller.PauseSimClick(EditRig::Button());
    EXPECT_TRUE(rig.view.timerActive);
    const float kept = rig.P().simMajorDeg;
    rig.clock.now = 5600;
    rig.controller.AnimationTimerTick();
    EXPECT_EQ(rig.P().simMajorDeg, kept);  // paused pages keep their angles

    // Cleared directly, not through Pause, so the timer is still running and it is the tick itself
    // that must find no playing page and stop it.
    rig.Page(second).simPlaying = false;
    rig.controller.AnimationTimerTick();
    EXPECT_FALSE(rig.view.timerActive);
}

}  // namespace
