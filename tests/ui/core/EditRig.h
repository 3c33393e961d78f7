#pragma once
// A started controller whose page 1 holds a hand-made layout on the straight arm: panes of
// 428 x 328 pixels (0.1 pixel per millimetre of the 1500 mm spider, centre at 214, 164), no clearance, and
// a history of that one result.

#include "tests/model/ModelTestSupport.h"
#include "tests/ui/support/UiTestDoubles.h"

inline PlacedMold Copy(std::int32_t mold, Length x, Length y, Length width, Length depth, bool round = false)
{
    PlacedMold p = modeltest::Rect(mold, x, y, width, depth);
    p.round = round;
    return p;
}

// Upper: Tank A (800 x 600) at (-500, 0) mm, Box (500 x 400) at (500, 0) mm; lower: Tank B at the
// centre.
inline LayoutResult TwoSpiderResult()
{
    LayoutResult result;
    result.feasible = true;
    result.spiderRadius = 1500000;
    result.requestedCount = 3;
    result.placedCount = 3;
    result.upperPlacements = {Copy(0, -500000, 0, 800000, 600000), Copy(3, 500000, 0, 500000, 400000)};
    result.lowerPlacements = {Copy(1, 0, 0, 1200000, 900000)};
    return result;
}

// The upper copies on one spider, as an offset arm's layout holds them.
inline LayoutResult SingleSpiderResult()
{
    LayoutResult result = TwoSpiderResult();
    result.singlePlacements = result.upperPlacements;
    result.upperPlacements.clear();
    result.lowerPlacements.clear();
    return result;
}

struct EditRig : ControllerRig {
    static constexpr std::int32_t kId = 1;

    explicit EditRig(std::uint8_t language = 0, LayoutResult result = TwoSpiderResult())
    {
        profile.language = UiLanguageFromFlag(language);
        Start();
        LayoutPage& page = Page(kId);
        page.selectedArm = 0;
        page.quantities = {1, 1, 0, 1};
        page.rules.clearanceMin = 0;
        page.rules.clearanceTarget = 0;
        page.alternatives.clear();
        page.chosenAlternative = 0;
        page.result = std::move(result);
        RemeasurePage(page);  // the arm's radii and centre height, as a solve leaves them
        ResetEditHistory(page);
        for (ControlKind kind : {ControlKind::UpperPane, ControlKind::LowerPane, ControlKind::View3dPane})
            view.rects[ControlRef{kind, kId, 0, 0}] = QRect(0, 0, 428, 328);
        solver.ClearCalls();
        session.steps.clear();
        session.notes.clear();
    }

    LayoutPage& P() { return Page(kId); }
    static ControlRef Upper() { return ControlRef{ControlKind::UpperPane, kId, 0, 0}; }
    static ControlRef Lower() { return ControlRef{ControlKind::LowerPane, kId, 0, 0}; }
    static ControlRef View3d() { return ControlRef{ControlKind::View3dPane, kId, 0, 0}; }
    static ControlRef Button() { return ControlRef{ControlKind::PageButton, kId, 0, 0}; }

    // A press at one pixel, moves over the others and the release at the last.
    void Drag(const ControlRef& pane, std::initializer_list<std::pair<float, float>> points)
    {
        auto it = points.begin();
        controller.Layout2dMouseDown(pane, MouseButton::Left, it->first, it->second);
        std::pair<float, float> last = *it;
        for (++it; it != points.end(); ++it) {
            controller.Layout2dMouseMove(pane, it->first, it->second);
            last = *it;
        }
        controller.Layout2dMouseUp(pane, MouseButton::Left, last.first, last.second);
    }

    QStringList Ops() const
    {
        QStringList ops;
        for (const LoggedStep& step : session.steps)
            ops.push_back(step.op);
        return ops;
    }
};
