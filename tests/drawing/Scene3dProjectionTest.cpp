/*
 * Checks the arithmetic that turns a 3D layout into flat screen faces: projected points, viewing
 * depth, shaded colours, and the discs, columns, brackets and beams built from them. A frame made
 * from the camera and simulation angles comes first, and the projection and build functions take
 * it as their input. The faces they return carry a depth, which SortFacesByDepth turns into
 * painting order. Shapes are checked by face index, so the order in which a shape builds its faces
 * is part of what is tested.
 */
#include "drawing/Scene3dProjection.h"

#include "model/Records.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

// Scale 1 and centre (100, 100) make a screen coordinate minus 100 read directly as millimetres.
SceneFrame3d Frame(float h, float v, float major = 0.0f, float minor = 0.0f, float scale = 1.0f)
{
    View3d view;
    view.angleH = h;
    view.angleV = v;
    view.scale = scale;
    view.centreX = 100.0f;
    view.centreY = 100.0f;
    return MakeSceneFrame3d(view, major, minor);
}

// With x' = x cos h - y sin h and y' = x sin h + y cos h, the screen point is (100 + x', 100 - (z
// cos v - y' sin v)) and the depth is y' cos v + z sin v. For h = 90 that gives x' = -5 and y' =
// 10, hence 95, 80 and depth 10.
TEST(Scene3dProjection, ProjectsAndOrdersPointsForCameraAndSimulationAngles)
{
    struct Case {
        float h, v, major, minor;
        double sx, sy, depth;
    };
    // The point (10, 5, 20) mm at one pixel per millimetre around the screen point (100, 100).
    const Case cases[] = {
        {0, 0, 0, 0, 110, 80, 5},  // plain front view: screen y follows z only
        {90, 0, 0, 0, 95, 80, 10},  // turned a quarter: x comes towards the viewer
        {0, 90, 0, 0, 110, 105, 20},  // straight down the z axis
        {0, 0, 90, 0, 95, 80, 10},  // the simulation spins the point about z
        {0, 0, 0, 90, 110, 95, -20},  // the simulation tilts it about x
        {45, 25, 0, 0, 100 + (10 - 5) * std::sqrt(0.5),
         100 - (20 * std::cos(25 * M_PI / 180) - 15 * std::sqrt(0.5) * std::sin(25 * M_PI / 180)),
         std::cos(25 * M_PI / 180) * 15 * std::sqrt(0.5) + 20 * std::sin(25 * M_PI / 180)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.h << "/" << c.v << " sim " << c.major << "/" << c.minor);
        const SceneFrame3d frame = Frame(c.h, c.v, c.major, c.minor);
        const QPointF p = ProjectPoint3d(frame, {10, 5, 20});
        EXPECT_NEAR(p.x(), c.sx, 1e-4);
        EXPECT_NEAR(p.y(), c.sy, 1e-4);
        EXPECT_NEAR(ViewDepth3d(frame, {10, 5, 20}), c.depth, 1e-9);
    }
}

TEST(Scene3dProjection, TiltedPartsFollowTheMinorAxisOnly)
{
    // A spin of 90 would move x to 95, as in the table above. The tilt of 90 turns y = 5 into the
    // height, so screen y is 95, and z = 20 into depth -20.
    const SceneFrame3d frame = Frame(0, 0, 90, 90);
    const QPointF tilted = ProjectPointTilted(frame, {10, 5, 20});
    EXPECT_NEAR(tilted.x(), 110, 1e-4);  // no spin: x stays
    EXPECT_NEAR(tilted.y(), 95, 1e-4);
    EXPECT_NEAR(ViewDepthTilted(frame, {10, 5, 20}), -20, 1e-9);
}

TEST(Scene3dProjection, ViewFlagsFollowTheTurnedModel)
{
    struct Case {
        float h, v, major, minor;
        bool above, xPositive, yPositive, axial;
    };
    // Depth grows along (sin h cos v, cos h cos v, sin v), and a direction flag is the sign of its
    // component, with zero counted as positive. At h = 30 spun by 90 the angles add up to 120,
    // whose cosine is negative, so yPositive is false while xPositive stays true.
    const Case cases[] = {
        {45, 25, 0, 0, true, true, true, false},     {45, -25, 0, 0, false, true, true, false},
        {225, 25, 0, 0, true, false, false, false},  {0, 90, 0, 0, true, true, true, true},
        {0, -89, 0, 0, false, true, true, true},  // within 2 degrees of the axis
        {0, 87, 0, 0, true, true, true, false},  // 3 degrees off is not axial
        {45, 25, 0, 180, false, true, false, false},  // tilted upside down
        {30, 0, 90, 0, true, true, false, false},  // spun a quarter
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.h << "/" << c.v << " sim " << c.major << "/" << c.minor);
        const SceneFrame3d frame = Frame(c.h, c.v, c.major, c.minor);
        EXPECT_EQ(frame.viewFromAbove, c.above);
        EXPECT_EQ(frame.viewXPositive, c.xPositive);
        EXPECT_EQ(frame.viewYPositive, c.yPositive);
        EXPECT_EQ(frame.viewAxial, c.axial);
        // The direction towards the viewer is the one in which depth grows.
        const double oz = frame.viewFromAbove ? 1.0 : -1.0;
        // At v = 0 the z axis lies across the view and has depth 0, so the check has to be >= and
        // not >.
        EXPECT_EQ(ViewDepth3d(frame, {0, 0, oz}) >= 0.0, true);
    }
}

TEST(Scene3dProjection, ShadesRoundHalfAwayFromZeroAndKeepTheirAlpha)
{
    struct Case {
        Argb colour;
        double factor;
        Argb expected;
    };
    // Worked per channel: 0xF2 is 242, times 0.9 is 217.8, which rounds to 218 or 0xDA. 0xFF times
    // 0.9 is 229.5 and goes up to 230 or 0xE6. The alpha byte is not scaled.
    const Case cases[] = {
        {0xFF808080, 0.5, 0xFF404040}, {0xFF030303, 0.5, 0xFF020202},  // 1.5 rounds to 2
        {0x80FFFFFF, 0.9, 0x80E6E6E6}, {0xFFF2F8FC, 0.9, 0xFFDADFE3},  {0xFF96A4B1, 1.0, 0xFF96A4B1},
        {0xFF96A4B1, 0.0, 0xFF000000}, {0xCCEF4444, 0.52, 0xCC7C2323},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ShadeColour(c.colour, c.factor), c.expected) << std::hex << c.colour << " x " << c.factor;
    // The third argument replaces the alpha, so a colour with alpha 0 comes back opaque.
    EXPECT_EQ(ShadeColour(0x00F2F8FC, 0.9, 0xFF), 0xFFDADFE3u);
}

TEST(Scene3dProjection, PrimitivesCarryTheirColoursAndOutlines)
{
    const SceneFrame3d frame = Frame(45, 25);
    const Point3d quad[4] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
    const Face3d plain = BuildQuadFace(frame, quad, 0xFF112233, 0xFF445566, 3.5);
    EXPECT_EQ(plain.polygon.size(), 4);
    EXPECT_EQ(plain.stroke, 0xFF445566u);
    EXPECT_EQ(plain.depth, 3.5);
    EXPECT_EQ(BuildTiltedQuadFace(frame, quad, 0xFF112233, 0).stroke, 0xFF6C7784u);
    const Point3d tri[3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    EXPECT_EQ(BuildTriangleFace(frame, tri, 0xFF2E8B57, 0).stroke >> 24, 0u);  // no outline shows
    EXPECT_EQ(ProjectCircle3d(frame, 10, 0, 40).size(), 40);
    EXPECT_EQ(ProjectRing3d(frame, 5, 5, 10, 0).size(), 24);
    // The circle starts on the positive x axis, so its first vertex must match the point (10, 0,
    // 3).
    const QPointF first = ProjectCircle3d(frame, 10, 3, 40).front();
    const QPointF expected = ProjectPoint3d(frame, {10, 0, 3});
    EXPECT_NEAR(first.x(), expected.x(), 1e-6);
    EXPECT_NEAR(first.y(), expected.y(), 1e-6);
}

TEST(Scene3dProjection, StraightArmDiscHasFortyRimSegmentsAndTwoFacesTheFarOneDarker)
{
    ArmModel arm;
    arm.kind = ArmKind::Straight;
    // From above, from below and straight down the count stays 42: for this arm kind no face is
    // dropped because of the viewing angle.
    for (const float v : {25.0f, -25.0f, 90.0f}) {
        std::vector<Face3d> faces;
        Face3d discFace;
        bool hasDiscFace = false;
        BuildSpiderDiscFaces(Frame(45, v), arm, {900, 80, 1300, SpiderSide::Upper, 0xFFF2F8FC, 0xFFE3ECF3},
                             faces, discFace, hasDiscFace);
        ASSERT_EQ(faces.size(), 42u);
        // Both flat faces are in the list, at 40 and 41 after the rim, so the separate discFace
        // output stays unset.
        EXPECT_FALSE(hasDiscFace);
        EXPECT_EQ(faces[0].fill, 0xFFE3ECF3u);
        EXPECT_EQ(faces[0].stroke, 0xFF8AA7C1u);
        EXPECT_EQ(faces[40].fill, 0xFFDADFE3u);  // the face towards the centre, x 0.9
        EXPECT_EQ(faces[41].fill, 0xFFF2F8FCu);  // the spider plane
        EXPECT_EQ(faces[41].thickness, 1.5f);
    }
}

TEST(Scene3dProjection, OffsetArmDiscKeepsOnlyRimSegmentsFacingTheViewer)
{
    ArmModel arm;
    arm.kind = ArmKind::Offset;
    // Record lengths are thousandths of a millimetre: 2300000 across matches the radius 1150 in
    // the disc below, and the offset 1200000 puts the spider plane at z = -1200.
    arm.offsetSpiderDiameter = 2300000;
    arm.offsetSpiderYOffset = 1200000;
    const SpiderDisc3d disc{0, 80, 1150, SpiderSide::Upper, 0xFFF2F8FC, 0xFFE3ECF3};

    std::vector<Face3d> side;
    Face3d sideFace;
    bool sideFlag = false;
    BuildSpiderDiscFaces(Frame(45, 25), arm, disc, side, sideFace, sideFlag);
    // Half of the 40 rim segments face this viewer. The visible flat face is returned through
    // sideFace and not in the list.
    EXPECT_EQ(side.size(), 20u);
    EXPECT_TRUE(sideFlag);
    EXPECT_EQ(sideFace.polygon.size(), 40);
    EXPECT_EQ(sideFace.stroke, 0xFF4682B4u);

    std::vector<Face3d> axial;
    Face3d axialFace;
    bool axialFlag = false;
    // Down the axis the rim is seen edge on and yields no faces. The spider plane at z = -1200 has
    // depth -1200, so the biased face lands at -1199.5.
    const SceneFrame3d down = Frame(0, 90);
    BuildSpiderDiscFaces(down, arm, disc, axial, axialFace, axialFlag);
    EXPECT_TRUE(axial.empty());
    ASSERT_TRUE(axialFlag);
    // Seen from above the visible face is the spider plane, biased towards the viewer.
    EXPECT_DOUBLE_EQ(axialFace.depth, ViewDepth3d(down, {0, 0, -1200}) + 0.5);
}

TEST(Scene3dProjection, ColumnsBuildTwentyFourFacesUnlessTooThinOrShort)
{
    struct Case {
        double r, a, b;
        std::size_t faces;
    };
    // Radius and length must both exceed 1: exactly 1 builds nothing, 1.01 builds 22 side faces
    // and two caps. The second row swaps the ends, which must not swap the caps.
    const Case cases[] = {
        {50, 0, 100, 24}, {50, 100, 0, 24}, {1, 0, 100, 0}, {50, 0, 1, 0}, {1.01, 0, 1.01, 24}};
    for (const Case& c : cases) {
        std::vector<Face3d> faces;
        BuildColumnFaces(Frame(45, 25), {c.r, c.a, c.b}, 0xFFD6DDE4, 0xFFB6C1CB, faces);
        ASSERT_EQ(faces.size(), c.faces) << c.r << " " << c.a << " " << c.b;
        if (c.faces == 0)
            continue;
        EXPECT_EQ(faces[0].fill, 0xFFB6C1CBu);
        EXPECT_EQ(faces[22].fill, 0xFFD6DDE4u);  // bottom cap
        EXPECT_EQ(faces[23].fill, ShadeColour(0xFFD6DDE4, 0.94));
        EXPECT_EQ(faces[23].thickness, 1.2f);
        EXPECT_GT(faces[23].depth, faces[22].depth);  // seen from above the top cap is nearer
    }
}

TEST(Scene3dProjection, BracketShadesStayWithinTheirLimitsAndEndInOneCap)
{
    std::vector<Face3d> faces;
    BuildBracketFaces(Frame(45, 25), {-1000, 0, 40, 40, 30, 30}, 0xFF96A4B1, faces);
    ASSERT_EQ(faces.size(), 9u);
    // For red 0x96, which is 150, the factor limits 0.56 and 1 mean 84 to 150.
    for (int k = 0; k < 8; ++k) {
        const int red = (faces[k].fill >> 16) & 0xFF;
        EXPECT_LE(red, 0x96);
        EXPECT_GE(red, static_cast<int>(std::lround(0x96 * 0.56)));
    }
    // The side whose outside points up (vertices 0 and 1) is the lightest: 0.76 + 0.14 = 0.90.
    EXPECT_EQ(faces[0].fill, ShadeColour(0xFF96A4B1, 0.90));
    // The opposite side gets 0.76 - 0.14 = 0.62.
    EXPECT_EQ(faces[4].fill, ShadeColour(0xFF96A4B1, 0.62));
    EXPECT_EQ(faces[8].fill, 0xFFC4CED7u);
    EXPECT_EQ(faces[8].polygon.size(), 8);
}

TEST(Scene3dProjection, BeamTopSortsAfterASideOfEqualDepth)
{
    // Straight down, every point at the top of a flat box has the same depth as its sides.
    std::vector<Face3d> faces;
    BuildArmBeamFaces(Frame(0, 90), {0, 10, 0, 10, 0, 0}, 0xFF8D9AA6, faces);
    ASSERT_EQ(faces.size(), 6u);
    // Build order: the two x sides, the two y sides, the bottom, then the top.
    const Argb factors[6] = {ShadeColour(0xFF8D9AA6, 0.62), ShadeColour(0xFF8D9AA6, 0.82),
                             ShadeColour(0xFF8D9AA6, 0.56), ShadeColour(0xFF8D9AA6, 0.72),
                             ShadeColour(0xFF8D9AA6, 0.68), ShadeColour(0xFF8D9AA6, 0.92)};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(faces[i].fill, factors[i]);
    EXPECT_DOUBLE_EQ(faces[5].depth, faces[0].depth + 0.5);
    // Sorting runs from far to near so that nearer faces paint over farther ones; the bias of 0.5
    // is what puts the top last.
    SortFacesByDepth(faces);
    EXPECT_EQ(faces.back().fill, factors[5]);
    // x = x0, x = x1 and z = z0 share one depth and keep their build order.
    EXPECT_EQ(faces[1].fill, factors[0]);
    EXPECT_EQ(faces[2].fill, factors[1]);
    EXPECT_EQ(faces[3].fill, factors[4]);
}

}  // namespace
