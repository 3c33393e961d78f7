/*
 * Drives the controller with pane presses, moves and releases and checks the page, the view and
 * the session log after them. A press picks a copy and stores the origin and grab offset of a
 * drag, a move places the copy under the pointer or as far as it may go, and the release turns a
 * real change into one logged step and one history entry. The pointer values assume 10 mm per
 * pixel, the spider's centre at (214, 164) and y growing upwards in the layout but downwards on
 * the pane. Placements hold centres and sizes in thousandths of a millimetre, so x = -500000 is
 * -500 mm and lands on pixel 214 - 50 = 164.
 */
#include "tests/ui/core/EditRig.h"
#include "ui/core/JsonText.h"
#include "ui/core/PaneEdit.h"

#include <gtest/gtest.h>

namespace {

TEST(ControllerDrag, PickTestsTheCopiesFromLastToFirstWithBordersIncluded)
{
    // Tank A box 124..204 x 134..194, Box overlapping it at 159..209 x 144..184, a round Cone
    // (700 mm) with its box at 229..299 x 129..199.
    LayoutResult result = TwoSpiderResult();
    // The list order decides the picks: the Box comes after Tank A, so it wins where the two
    // overlap. Tank A's 800000 width is 80 pixels around 164, which gives the 124..204 above.
    result.upperPlacements = {Copy(0, -500000, 0, 800000, 600000), Copy(3, -300000, 0, 500000, 400000),
                              Copy(2, 500000, 0, 700000, 700000, true)};
    EditRig rig(0, result);
    struct Case {
        float x, y;
        std::int32_t picked;
    };
    // (184, 164) lies in both Tank A and the Box and picks index 1, while (130, 164) is left of
    // the Box and picks 0. (124, 134) and (204, 194) are exact corners of Tank A and count as
    // hits; 123.9 is just outside. (230, 130) is about 48 pixels from the Cone's centre, beyond
    // its 35 pixel radius, yet picks it, because the test uses the box and not the circle.
    for (const Case c : {Case{184, 164, 1}, Case{130, 164, 0}, Case{124, 134, 0}, Case{204, 194, 0},
                         Case{123.9f, 164, -1}, Case{230, 130, 2}, Case{299, 199, 2}, Case{350, 300, -1}}) {
        SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
        rig.controller.Layout2dMouseDown(EditRig::Upper(), MouseButton::Left, c.x, c.y);
        const LayoutPage& page = rig.P();
        EXPECT_EQ(page.selectedRectIndex, c.picked);
        EXPECT_EQ(page.dragActive, c.picked >= 0);
        EXPECT_EQ(page.hasDragOrigin, c.picked >= 0);
        EXPECT_EQ(page.dragSpider, c.picked >= 0 ? std::optional(SpiderSide::Upper) : std::nullopt);
        if (c.picked >= 0) {
            EXPECT_EQ(page.dragOrigin, page.result.upperPlacements[static_cast<std::size_t>(c.picked)]);
        }
        // Ends the drag so that the next case starts without one. Pointer and copy never moved, so
        // these releases must leave neither a step nor a history entry, as checked after the loop.
        rig.controller.Layout2dMouseUp(EditRig::Upper(), MouseButton::Left, c.x, c.y);
    }
    EXPECT_TRUE(rig.session.steps.empty());
    EXPECT_EQ(rig.P().editHistory.size(), 1u);
}

TEST(ControllerDrag, PickActivatesThePaneAndSettlesTheSelectionBeforeShowingIt)
{
    EditRig rig;
    rig.controller.Layout2dMouseDown(EditRig::Upper(), MouseButton::Left, 264, 164);  // the Box
    ASSERT_EQ(rig.P().selectedRectIndex, 1);
    rig.controller.Layout2dMouseUp(EditRig::Upper(), MouseButton::Left, 264, 164);

    // A miss on the lower pane: no index of the upper list is ever shown against the lower pane.
    rig.controller.Layout2dMouseDown(EditRig::Lower(), MouseButton::Left, 20, 20);
    // Looks at the page as the view last received it, not at the controller's own page: a
    // selection cleared only after the showing would pass on the page but fail here. The earlier
    // pick left index 1, which belongs to the upper list.
    const LayoutPage& shown = rig.view.shownPages.at(EditRig::kId);
    EXPECT_EQ(shown.activeViewPane, ViewPane::Lower2d);
    EXPECT_EQ(shown.selectedRectIndex, -1);
    EXPECT_FALSE(rig.P().dragActive);

    rig.controller.Layout2dMouseDown(EditRig::Lower(), MouseButton::Left, 214, 164);
    EXPECT_EQ(rig.P().selectedRectIndex, 0);
    EXPECT_EQ(rig.P().dragSpider, SpiderSide::Lower);
}

TEST(ControllerDrag, PickOnAnEmptyPaneClearsTheSelectionAndActivatesIt)
{
    // The lower pane has no copies in this result, so the point that hits a lower copy in the
    // two-spider layout misses here. The stale selection and reason are set by hand to prove that
    // a miss clears both.
    EditRig rig(0, SingleSpiderResult());
    rig.P().selectedRectIndex = 1;
    rig.P().blockedReason = QStringLiteral("old");
    rig.controller.Layout2dMouseDown(EditRig::Lower(), MouseButton::Left, 214, 164);
    EXPECT_EQ(rig.P().activeViewPane, ViewPane::Lower2d);
    EXPECT_EQ(rig.P().selectedRectIndex, -1);
    EXPECT_TRUE(rig.P().blockedReason.isEmpty());
    EXPECT_FALSE(rig.P().dragActive);
}

TEST(ControllerDrag, RightButtonAndMovesWithoutPickChangeNothing)
{
    EditRig rig;
    const LayoutPage before = rig.P();
    // Compared as a difference, since the rig's own start may already have hidden the popup.
    const int hides = rig.view.colourPopupHides;
    rig.controller.Layout2dMouseDown(EditRig::Lower(), MouseButton::Right, 214, 164);
    // No left press came before, so no drag is active and the move must be ignored, even though
    // the pointer is over Tank A.
    rig.controller.Layout2dMouseMove(EditRig::Upper(), 180, 170);
    rig.controller.Layout2dMouseUp(EditRig::Lower(), MouseButton::Right, 214, 164);
    EXPECT_EQ(rig.view.colourPopupHides, hides);
    EXPECT_EQ(rig.P().result, before.result);
    EXPECT_EQ(rig.P().activeViewPane, before.activeViewPane);
    EXPECT_EQ(rig.P().selectedRectIndex, before.selectedRectIndex);
    EXPECT_TRUE(rig.session.steps.empty());
    EXPECT_TRUE(rig.session.notes.empty());
}

TEST(ControllerDrag, TargetFollowsThePointerWithTheGrabOffset)
{
    EditRig rig;
    // Pressed 60 mm right of and 40 mm above Tank A's centre.
    rig.controller.Layout2dMouseDown(EditRig::Upper(), MouseButton::Left, 170, 160);
    // The offset is the copy's centre minus the pointer, in millimetres: the pointer is at (-440,
    // 40) and the centre at (-500, 0). Adding it to each later pointer place keeps the copy from
    // jumping to the pointer: (180, 150) is (-340, 140), which gives (-400, 100).
    EXPECT_NEAR(rig.P().grabOffsetX, -60.0f, 1e-3);
    EXPECT_NEAR(rig.P().grabOffsetY, -40.0f, 1e-3);
    rig.controller.Layout2dMouseMove(EditRig::Upper(), 180, 150);
    const PlacedMold& moved = rig.P().result.upperPlacements[0];
    EXPECT_EQ(moved.x, -400000);
    EXPECT_EQ(moved.y, 100000);
    EXPECT_TRUE(rig.P().blockedReason.isEmpty());
    EXPECT_GT(rig.P().result.usedArea, 0.0);  // measured again
    EXPECT_TRUE(rig.session.steps.empty());  // nothing is logged while the pointer moves
    EXPECT_TRUE(rig.solver.Calls().empty());
}

TEST(ControllerDrag, ABlockedDragStopsAtTheLastAllowedPlaceAndSaysWhy)
{
    struct Case {
        const char* name;
        float x;  // pointer, pressed at Tank A's centre (164, 164)
        Length envelopeRadius;  // 0 keeps the arm's 1800 mm
        std::uint8_t language;
        QString reason;
        // Bounds rather than one value, as the stop is only pinned to within a small distance. For
        // the envelope case, the corners are 300 mm off in y, so they reach sqrt(1019.8² - 300²) =
        // 974.7 mm in x; less the half width of 400 mm, the centre stops near -574.7 mm. For the
        // neighbour, Tank A's right edge meets the Box at -150 + 400 = 250 mm, and touching is
        // allowed.
        Length stopMin, stopMax;  // where the centre stops
    };
    // The reason is the one of the wanted place: towards the spider's edge the envelope stops the
    // copy first (at 992.8 mm), but the pointer's place is off the spider.
    const Case cases[] = {
        {"spider", 20, 0, 0, QStringLiteral("Touches spider boundary"), -993000, -992000},
        {"spider zh", 20, 0, 1, QStringLiteral("触碰模盘边界"), -993000, -992000},
        // 1500 mm envelope radius: 1100 mm above the centre (top of the copy over the 1200 mm centre
        // height) the corners must stay within 1019.8 mm.
        {"envelope", 124, 1500000, 0, QStringLiteral("Touches rotation envelope limit"), -580000, -570000},
        {"neighbour", 254, 0, 0, QStringLiteral("Overlaps another mold on this spider or violates clearance"),
         -150001, -150000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EditRig rig(c.language);
        // Must be set before the press and the moves, so that the whole drag is checked against
        // the smaller envelope.
        if (c.envelopeRadius > 0)
            rig.P().result.envelopeRadius = c.envelopeRadius;
        rig.controller.Layout2dMouseDown(EditRig::Upper(), MouseButton::Left, 164, 164);
        rig.controller.Layout2dMouseMove(EditRig::Upper(), c.x, 164);
        const PlacedMold& copy = rig.P().result.upperPlacements[0];
        EXPECT_GE(copy.x, c.stopMin);
        EXPECT_LE(copy.x, c.stopMax);
        EXPECT_EQ(copy.y, 0);
        EXPECT_EQ(rig.P().blockedReason, c.reason);
        // Back to an allowed place: the copy follows and the reason goes.
        rig.controller.Layout2dMouseMove(EditRig::Upper(), 174, 164);
        // Pointer 174 is -400 mm and the press was at the exact centre, so the copy is there
        // again. The grab offset stays that of the press; being held back at the stop does not
        // shift it.
        EXPECT_EQ(rig.P().result.upperPlacements[0].x, -400000);
        EXPECT_TRUE(rig.P().blockedReason.isEmpty()) << rig.P().blockedReason.toStdString();
    }
}

// Allowed and a value outside the enumeration share the general text, so a caller gets a readable
// reason in both languages whatever code it passes.
TEST(ControllerDrag, EveryPlacementCodeHasItsReason)
{
    struct Case {
        PlacementCheck check;
        const char16_t* english;
        const char16_t* chinese;
    };
    for (const Case& c :
         {Case{PlacementCheck::OutsideSpider, u"Touches spider boundary", u"触碰模盘边界"},
          Case{PlacementCheck::OutsideEnvelope, u"Touches rotation envelope limit", u"触碰回转空间上限"},
          Case{PlacementCheck::InDeadZone, u"Enters center dead height", u"侵入中心无效空间"},
          Case{PlacementCheck::TooClose, u"Overlaps another mold on this spider or violates clearance",
               u"与同盘模具重叠或净空不足"},
          Case{PlacementCheck::Allowed, u"Current position is not available", u"当前位置不可用"},
          Case{static_cast<PlacementCheck>(7), u"Current position is not available", u"当前位置不可用"}}) {
        EXPECT_EQ(DragBlockedText(UiLanguage::English, c.check), QString::fromUtf16(c.english));
        EXPECT_EQ(DragBlockedText(UiLanguage::Chinese, c.check), QString::fromUtf16(c.chinese));
    }
}

TEST(ControllerDrag, ReleaseLogsOneMoveRectStepAndOneHistoryEntry)
{
    EditRig rig;
    const PlacedMold origin = rig.P().result.upperPlacements[0];
    // Two moves but one release: the place in between, (170, 170), must appear neither in the log
    // nor in the history. Ten pixels right and down are +100 mm in x and -100 mm in y.
    rig.Drag(EditRig::Upper(), {{164, 164}, {170, 170}, {174, 174}});
    const PlacedMold moved = rig.P().result.upperPlacements[0];
    EXPECT_EQ(moved.x, -400000);
    EXPECT_EQ(moved.y, -100000);
    ASSERT_EQ(rig.session.steps.size(), 1u);
    const LoggedStep& step = rig.session.steps[0];
    EXPECT_EQ(step.op, QStringLiteral("MoveRect"));
    EXPECT_EQ(step.summary, QStringLiteral("Drag mold in 2D view"));
    EXPECT_EQ(step.control, (ControlRef{ControlKind::PageRoot, EditRig::kId, 0, 0}));
    EXPECT_EQ(step.layoutId, EditRig::kId);
    EXPECT_EQ(step.argsJson, QStringLiteral("{\"layoutId\":1,\"view\":\"upper2d\",\"fromRect\":")
                                 + BuildRectJson(origin) + QStringLiteral(",\"toRect\":")
                                 + BuildRectJson(moved) + QStringLiteral("}"));
    // The comparison above builds both rectangles with BuildRectJson and so would not notice a
    // change in its units. This check fixes the written number itself: a placement x of -400000
    // appears as -400.
    EXPECT_TRUE(step.argsJson.contains(QStringLiteral("\"toRect\":{\"moldIndex\":0,\"xUm\":-400,")));
    // The history begins with one entry for the layout as opened, so the drag makes two and the
    // index points at the newer.
    EXPECT_EQ(rig.P().editHistory.size(), 2u);
    EXPECT_EQ(rig.P().editHistoryIndex, 1);
    EXPECT_FALSE(rig.P().dragActive);
    EXPECT_FALSE(rig.P().hasDragOrigin);
}

TEST(ControllerDrag, LowerPaneStepNamesItsViewAndSuppressedLogWritesNothing)
{
    EditRig rig;
    rig.Drag(EditRig::Lower(), {{214, 164}, {214, 154}});
    ASSERT_EQ(rig.session.steps.size(), 1u);
    EXPECT_TRUE(rig.session.steps[0].argsJson.contains(QStringLiteral("\"view\":\"lower2d\"")));
    EXPECT_EQ(rig.P().result.lowerPlacements[0].y, 100000);

    {
        // Logging is off only while this object lives, so the drag has to stay inside the braces.
        ScopedFlag quiet = ControllerTestAccess::Steps(rig.controller).Quiet();
        rig.Drag(EditRig::Lower(), {{214, 154}, {214, 164}});
    }
    EXPECT_EQ(rig.session.steps.size(), 1u);
    EXPECT_EQ(rig.P().editHistory.size(), 3u);  // the history still records the edit
}

TEST(ControllerDrag, ClickWithoutMovementLogsNothingAndKeepsTheHistory)
{
    EditRig rig;
    // The press clears this reason. If it survived until the release, the click would write a
    // block note for a drag that never happened, and the check for empty notes would fail.
    rig.P().blockedReason = QStringLiteral("Touches spider boundary");  // from an earlier drag
    rig.Drag(EditRig::Upper(), {{164, 164}});
    rig.Drag(EditRig::Upper(), {{164, 164}, {164, 164}});
    EXPECT_TRUE(rig.session.steps.empty());
    EXPECT_TRUE(rig.session.notes.empty());
    EXPECT_EQ(rig.P().editHistory.size(), 1u);
}

TEST(ControllerDrag, ADragBackToItsOriginLogsOnlyTheBlockNote)
{
    // Tank A touching the Box: pushing it right does not move it at all.
    LayoutResult result = TwoSpiderResult();
    result.upperPlacements[0].x = -150000;
    EditRig rig(0, result);
    // Pixel 199 is Tank A's centre at -150 mm and 229 asks for +150 mm, inside the Box. The copy
    // is already at its last allowed place, so origin and end are equal and the release writes the
    // note without a step or a history entry.
    rig.Drag(EditRig::Upper(), {{199, 164}, {229, 164}});
    EXPECT_EQ(rig.P().result.upperPlacements[0].x, -150000);
    EXPECT_TRUE(rig.session.steps.empty());
    EXPECT_EQ(rig.session.notes,
              QStringList{QStringLiteral(
                  "Drag blocked: Overlaps another mold on this spider or violates clearance")});
    EXPECT_EQ(rig.P().editHistory.size(), 1u);
    // The reason stays until the next pick.
    EXPECT_FALSE(rig.P().blockedReason.isEmpty());
    // A press on an empty spot is enough to clear the reason; no copy has to be hit.
    rig.controller.Layout2dMouseDown(EditRig::Upper(), MouseButton::Left, 400, 20);
    EXPECT_TRUE(rig.P().blockedReason.isEmpty());
}

TEST(ControllerDrag, WithoutAValidArmTheCopyDoesNotMove)
{
    EditRig rig;
    // No arm has this index, so there are no limits to check a place against. The drag goes to a
    // place that is free with a valid arm, and the whole result must stay equal, its measured
    // values included.
    rig.P().selectedArm = 5;
    const LayoutResult before = rig.P().result;
    rig.Drag(EditRig::Upper(), {{164, 164}, {174, 174}});
    EXPECT_EQ(rig.P().result, before);
    EXPECT_TRUE(rig.session.steps.empty());
}

}  // namespace
