// The 3D pane's camera (drag, wheel, angle boxes, reset) and the rotation simulation the animation
// timer drives. User changes are logged; the timer's own advances are not.

#include "ui/core/PageEdits.h"

#include "ui/core/ColorPopupController.h"
#include "ui/core/ControllerCalls.h"
#include "ui/core/MainFormState.h"
#include "ui/core/PageStore.h"

#include "model/JsonText.h"
#include "model/ViewLimits.h"

#include <algorithm>
#include <cmath>

namespace {

// Zoom change for one wheel event, whatever the size of its delta.
constexpr float kZoomStep = 0.1f;
// Time one Step click advances the simulation: at 10 rpm a click turns 10 * 6 / 12 = 5 degrees.
constexpr double kStepSeconds = 1.0 / 12.0;
// One turn a minute is 360 degrees in 60 seconds, so 6 degrees a second.
constexpr double kDegreesPerSecondPerRpm = 6.0;

// Degrees per second of a speed in rpm: negative or non-finite speeds stand still.
double SimulationRate(float rpm)
{
    // The finite test is needed beside the sign test, since a NaN compares false with 0 and would
    // pass on into the angle.
    const double r = static_cast<double>(rpm);
    if (!std::isfinite(r) || r < 0)
        return 0;
    // Speeds above the limit run at the limit, even if the stored value was never held to it.
    return std::min(r, static_cast<double>(kMaxSimulationRpm)) * kDegreesPerSecondPerRpm;
}

// Adds the turn made in the given time and wraps the sum. From 350 degrees at 30 rpm, 1/12 second
// adds 15, and 365 wraps to 5.
float AdvanceAngle(float angle, float rpm, double seconds)
{
    angle += static_cast<float>(SimulationRate(rpm) * seconds);
    // Has to come before the loops: infinity less 360 is still infinity, so the first loop would
    // not end.
    if (!std::isfinite(angle))
        return 0;
    while (angle >= 360.0f)
        angle -= 360.0f;
    while (angle < 0.0f)
        angle += 360.0f;
    return angle;
}

// What one of the toolbar's number boxes holds; none when the window has no such box.
std::optional<NumberBoxModel> ReadToolbarBox(IViewHost& view, ToolbarBox box)
{
    // The toolbar's boxes belong to no page, so the layout id is 0 and the box's enum value serves
    // as the index.
    return view.ReadNumberBox(ControlRef{ControlKind::ToolbarBox, 0, static_cast<std::int32_t>(box), 0});
}

}  // namespace

// Puts both rotations back to zero and keeps the speeds, so a later Play starts from the rest
// position at the same rpm. The layout edits call it after they change the placements.
void PageEdits::StopSimulation(LayoutPage& page)
{
    page.simPlaying = false;
    page.simMajorDeg = 0;
    page.simMinorDeg = 0;
    // The call names no page, so the playing flag must already be cleared when the timer is
    // brought up to date.
    calls_.UpdateAnimationTimer();
    seams_.view.ShowPage(page);
}

// Moves both rotations on by the same span of time, each at its own speed. It neither looks at nor
// changes the playing flag, which lets a Step click use it while the simulation is paused.
void PageEdits::AdvanceSimulation(LayoutPage& page, double seconds)
{
    page.simMajorDeg = AdvanceAngle(page.simMajorDeg, page.simMajorRpm, seconds);
    page.simMinorDeg = AdvanceAngle(page.simMinorDeg, page.simMinorRpm, seconds);
    seams_.view.ShowPage(page);
    seams_.view.RepaintPage(page.layoutId);
}

// Starts a camera drag by recording the pointer and the angles at the press. The moves work from
// this record and the release compares against it.
void PageEdits::Layout3dMouseDown(const ControlRef& sender, MouseButton button, float x, float y)
{
    if (button != MouseButton::Left)
        return;
    colors_.HideColorPopup();
    LayoutPage* page = pages_.FindMutable(sender.layoutId);
    if (!page)
        return;
    // The views are refreshed here only if the active pane changes; a press alone does not turn
    // the camera.
    if (page->activeViewPane != ViewPane::View3d) {
        page->activeViewPane = ViewPane::View3d;
        pipeline_.Views().RefreshLayoutViews(*page);
    }
    page->cameraDragging = true;
    page->cameraDrag = CameraDrag{x, y, CameraAngles{page->viewAngleH, page->viewAngleV}};
}

void PageEdits::Layout3dMouseMove(const ControlRef& sender, float x, float y)
{
    LayoutPage* page = pages_.FindMutable(sender.layoutId);
    if (!page || !page->cameraDragging)
        return;
    // Worked out from the press position and angles each time, not added to the last move, so no
    // rounding error builds up and returning the pointer returns the view.
    const CameraAngles angles = DraggedViewAngles(page->cameraDrag, x, y);
    page->viewAngleH = angles.h;
    page->viewAngleV = angles.v;
    pipeline_.Views().RefreshLayoutViews(*page);
}

void PageEdits::Layout3dMouseUp(const ControlRef& sender, MouseButton button, float x, float y)
{
    (void)button;
    (void)x;
    (void)y;
    // Cleared on all pages and before the lookup, so the drag ends even if the release names
    // another page or one that no longer exists.
    for (LayoutPage& p : pages_.MutableAll())
        p.cameraDragging = false;
    // The record of the press outlives the flag, so the angles can still be compared with those at
    // the start. The moves have already set the new angles, hence the command's edit changes
    // nothing and is there for the log; a click without a turn logs nothing.
    LayoutPage* page = pages_.FindMutable(sender.layoutId);
    if (!page)
        return;
    // The camera turned while the button was down; the release logs it.
    if (HasCameraTurned(page->cameraDrag, CameraAngles{page->viewAngleH, page->viewAngleV}))
        runner_.Run(
            PageCommand::SetView, page->layoutId, [](LayoutPage&) { return true; },
            [](const LayoutPage& p) { return ViewStep(p, QStringLiteral("Rotate 3D camera")); });
}

// Only the sign of the delta counts: 120 and 240 both zoom in by 0.1. The 3D pane also becomes the
// active one.
bool PageEdits::Layout3dMouseWheel(const ControlRef& sender, int wheelDelta)
{
    return runner_.Run(
        PageCommand::SetView, sender.layoutId,
        [&](LayoutPage& page) {
            page.activeViewPane = ViewPane::View3d;
            const float zoom = page.viewZoom + (wheelDelta > 0 ? kZoomStep : -kZoomStep);
            // Held to the limits after the step, so scrolling on at either end leaves the zoom at
            // that bound.
            page.viewZoom = std::clamp(zoom, kMinViewZoom, kMaxViewZoom);
            pipeline_.Views().RefreshLayoutViews(page);
            return true;
        },
        [](const LayoutPage& page) { return ViewStep(page, QStringLiteral("Adjust 3D zoom"), false); });
}

// Reads all three boxes of the page's 3D pane, whichever one changed. A missing box or a
// non-finite value keeps what the page has.
void PageEdits::View3dEditChange(const ControlRef& sender)
{
    // The flag is set while the program itself writes to boxes; without this test such a write
    // would come back as a user's edit.
    if (state_.SuppressHandlers)
        return;
    runner_.Run(
        PageCommand::SetView, sender.layoutId,
        [this](LayoutPage& page) {
            const auto take = [this, &page](ControlKind kind, float& angle) {
                const std::optional<NumberBoxModel> box =
                    seams_.view.ReadNumberBox(ControlRef{kind, page.layoutId, 0, 0});
                // Tested after narrowing to float, because a finite double can still be too large
                // for one.
                if (box && std::isfinite(static_cast<float>(box->value)))
                    angle = static_cast<float>(box->value);
            };
            take(ControlKind::ViewAngleHBox, page.viewAngleH);
            take(ControlKind::ViewAngleVBox, page.viewAngleV);
            take(ControlKind::ViewZoomBox, page.viewZoom);
            page.viewZoom = std::clamp(page.viewZoom, kMinViewZoom, kMaxViewZoom);
            pipeline_.Views().RefreshLayoutViews(page);
            return true;
        },
        [](const LayoutPage& page) { return ViewStep(page, QStringLiteral("Adjust 3D view")); });
}

// Resets more than the camera: the simulation is stopped and its rotations return to zero too. The
// views are refreshed last, so they show the defaults.
void PageEdits::Reset3dViewClick(const ControlRef& sender)
{
    runner_.Run(
        PageCommand::ResetView, sender.layoutId,
        [this](LayoutPage& page) {
            StopSimulation(page);
            page.viewAngleH = kDefaultViewAngleH;
            page.viewAngleV = kDefaultViewAngleV;
            page.viewZoom = kDefaultViewZoom;
            pipeline_.Views().RefreshLayoutViews(page);
            return true;
        },
        [](const LayoutPage& page) { return ResetViewStep(page); });
}

void PageEdits::PlaySimClick(const ControlRef& sender)
{
    SetSimPlaying(sender, true);
}

void PageEdits::PauseSimClick(const ControlRef& sender)
{
    SetSimPlaying(sender, false);
}

// Pausing leaves the rotations where they are, unlike StopSimulation, so the next Play goes on
// from the same position.
void PageEdits::SetSimPlaying(const ControlRef& sender, bool playing)
{
    runner_.Run(
        playing ? PageCommand::Play : PageCommand::Pause, sender.layoutId,
        [this, playing](LayoutPage& page) {
            page.simPlaying = playing;
            // Follows the change of the flag, since the timer's update takes no argument telling
            // it what changed.
            calls_.UpdateAnimationTimer();
            pipeline_.Views().RefreshLayoutViews(page);
            return true;
        },
        [playing](const LayoutPage& page) { return playing ? PlayStep(page) : PauseStep(page); });
}

void PageEdits::StepSimClick(const ControlRef& sender)
{
    runner_.Run(
        PageCommand::StepSim, sender.layoutId,
        [this](LayoutPage& page) {
            // Shows and repaints the page itself, so no further refresh is asked for here.
            AdvanceSimulation(page, kStepSeconds);
            return true;
        },
        [](const LayoutPage& page) { return SimStepStep(page); });
}

void PageEdits::ToolbarView3dEditChange()
{
    if (state_.SuppressHandlers)
        return;
    // The toolbar is not tied to one page, so its values go to the page of the active tab.
    LayoutPage* page = pages_.FindMutable(calls_.ActiveLayoutId());
    if (!page)
        return;
    // The boxes allow -100000..100000; the angle is taken as typed, without wrapping. A text a box
    // refuses leaves its angle as it was and the box shows that angle again.
    bool refused = false;
    bool changed = false;
    const auto take = [&](ToolbarBox box, float& angle) {
        const std::optional<NumberBoxModel> model = ReadToolbarBox(seams_.view, box);
        if (!model)
            return;
        const std::optional<double> value = ReadNumberBoxValue(*model);
        if (!value || !std::isfinite(static_cast<float>(*value))) {
            refused = true;
            return;
        }
        // Compared before the assignment below, which would hide the difference.
        changed = changed || angle != static_cast<float>(*value);
        angle = static_cast<float>(*value);
    };
    // Both boxes are read into copies, so the page keeps its angles until the command applies the
    // two together.
    float angleH = page->viewAngleH;
    float angleV = page->viewAngleV;
    take(ToolbarBox::AngleH, angleH);
    take(ToolbarBox::AngleV, angleV);
    // Stops here if a text was refused and the other box brought nothing new. With a refused H and
    // V changed from 20 to 30, the command still runs, taking 30 for V and the old H.
    if (refused && !changed) {
        pipeline_.Views().UpdateToolBarState();
        return;
    }
    runner_.Run(
        PageCommand::SetView, page->layoutId,
        [&](LayoutPage& edited) {
            edited.viewAngleH = angleH;
            edited.viewAngleV = angleV;
            pipeline_.Views().UpdateSimLabel(edited);
            seams_.view.ShowPage(edited);
            seams_.view.RepaintPage(edited.layoutId);
            return true;
        },
        [](const LayoutPage& edited) { return ViewStep(edited, QStringLiteral("Adjust 3D view")); });
}

void PageEdits::SimSpeedEditChange(const ControlRef& sender)
{
    (void)sender;  // both boxes are read: the page is the active tab's
    if (state_.SuppressHandlers)
        return;
    LayoutPage* page = pages_.FindMutable(calls_.ActiveLayoutId());
    if (!page)
        return;
    // A speed out of range is held at its bound; a text that is no number leaves its speed as it was.
    bool refused = false;
    bool changed = false;
    const auto take = [&](ToolbarBox box, float& rpm) {
        const std::optional<NumberBoxModel> model = ReadToolbarBox(seams_.view, box);
        if (!model)
            return;
        // Parsed without being refused for its range, so that a number beyond the limits reaches
        // the clamp below.
        const std::optional<double> value = ParseNumberBoxText(*model);
        if (!value) {
            refused = true;
            return;
        }
        // A typed -5 becomes 0. The change is judged on the held value, so a number above the
        // limit is no change when the speed is already at the limit.
        const auto held = static_cast<float>(std::clamp(*value, 0.0, double{kMaxSimulationRpm}));
        changed = changed || rpm != held;
        rpm = held;
    };
    float major = page->simMajorRpm;
    float minor = page->simMinorRpm;
    take(ToolbarBox::MajorRpm, major);
    take(ToolbarBox::MinorRpm, minor);
    // A number that was merely held at a bound does not count as refused, so it goes on to the
    // command, which writes the stored speed back over the typed one.
    if (refused && !changed) {
        pipeline_.Views().UpdateToolBarState();
        return;
    }
    runner_.Run(
        PageCommand::SetSimSpeed, page->layoutId,
        [&](LayoutPage& edited) {
            edited.simMajorRpm = major;
            edited.simMinorRpm = minor;
            pipeline_.Views().UpdateSimLabel(edited);  // the toolbar shows the stored speeds again
            seams_.view.RepaintPage(edited.layoutId);
            return true;
        },
        [](const LayoutPage& edited) { return SimSpeedStep(edited); });
}

// Stops the simulation without going through the runner, so no step is logged; an unknown id does
// nothing.
void PageEdits::ResetSimulation(std::int32_t layoutId)
{
    if (LayoutPage* page = pages_.FindMutable(layoutId))
        StopSimulation(*page);
}

// Sets the camera directly, with no log step and no refresh, so the caller has to see to showing
// it.
void PageEdits::SetViewCamera(std::int32_t layoutId, double angleH, double angleV, double zoom)
{
    LayoutPage* page = pages_.FindMutable(layoutId);
    if (!page)
        return;
    // Each value stands alone: a non-finite one keeps the page's present value while the others
    // are taken. The angles are not wrapped, but the zoom is held to its limits.
    page->viewAngleH = std::isfinite(angleH) ? static_cast<float>(angleH) : page->viewAngleH;
    page->viewAngleV = std::isfinite(angleV) ? static_cast<float>(angleV) : page->viewAngleV;
    page->viewZoom = std::isfinite(zoom) ? std::clamp(static_cast<float>(zoom), kMinViewZoom, kMaxViewZoom)
                                         : page->viewZoom;
}
