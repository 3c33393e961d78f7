/*
 * Checks how the solids of the molds become shaded faces. BuildBoxMoldFaces and
 * BuildCylinderMoldFaces append a group of faces, already in ascending depth, to the caller's
 * vector, and MergeFaceGroups joins such groups into one list in the same order. As that order
 * changes with the view, the tests find a face by its fill colour or compare sorted colours, never
 * by its index. Expected depths are ViewDepth3d of a face's middle point plus a small bias.
 */
#include "drawing/Scene3dLayers.h"
#include "drawing/Scene3dMolds.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace {

constexpr Argb kBase = 0xFF3A7BD5;
constexpr Argb kOutline = 0xFF224780;
// The fills of the two orientation triangles. FaceWithFill compares colours exactly, so both must
// equal what the box builder uses.
constexpr Argb kGreen = 0xFF2E8B57;
constexpr Argb kWhite = 0xFFFFFFFF;

// The sign of v decides whether the scene is seen from above or below; neither of the simulation's
// own turns is applied.
SceneFrame3d Frame(float h, float v)
{
    View3d view;
    view.angleH = h;
    view.angleV = v;
    view.scale = 0.2f;
    view.centreX = 400.0f;
    view.centreY = 250.0f;
    return MakeSceneFrame3d(view, 0.0f, 0.0f);
}

// Equal depths count as sorted, since the comparison is strictly less.
bool SortedByDepth(const std::vector<Face3d>& faces)
{
    return std::is_sorted(faces.begin(), faces.end(),
                          [](const Face3d& a, const Face3d& b) { return a.depth < b.depth; });
}

std::vector<Argb> Fills(const std::vector<Face3d>& faces)
{
    std::vector<Argb> fills;
    for (const Face3d& face : faces)
        fills.push_back(face.fill);
    return fills;
}

// Returns the first match, or null when no face has that fill. The pointer goes into the group's
// own vector, so it holds only while the group is left unchanged.
const Face3d* FaceWithFill(const FaceGroup3d& group, Argb fill)
{
    for (const Face3d& face : group.faces)
        if (face.fill == fill)
            return &face;
    return nullptr;
}

// A cylinder is 24 side faces and two caps, 26 from any of these angles. A box is six faces, plus
// two orientation triangles when a placement is given; seen straight down the axis it is reduced
// to a single face.
TEST(Scene3dMolds, FaceCountsPerSolidAndView)
{
    PlacedMold placement;
    struct Case {
        const char* what;
        float v;
        bool round;
        bool withPlacement;
        std::size_t faces;
    };
    const Case cases[] = {
        {"cylinder", 25, true, false, 26},       {"cylinder from below", -25, true, false, 26},
        {"cylinder axial", 90, true, false, 26}, {"box of a copy", 25, false, true, 8},
        {"overlay box", 25, false, false, 6},    {"box axial", 90, false, true, 1},
    };
    for (const Case& c : cases) {
        std::vector<FaceGroup3d> groups;
        const SceneFrame3d frame = Frame(45, c.v);
        if (c.round)
            BuildCylinderMoldFaces(frame, {100, 200, 250, 450, 800}, {kBase, kOutline}, groups);
        else
            BuildBoxMoldFaces(frame, {0, 600, 0, 400, 450, 750}, {kBase, kOutline},
                              c.withPlacement ? &placement : nullptr, SpiderSide::Upper, groups);
        ASSERT_EQ(groups.size(), 1u) << c.what;
        EXPECT_EQ(groups[0].faces.size(), c.faces) << c.what;
        EXPECT_TRUE(SortedByDepth(groups[0].faces)) << c.what;
    }
}

// The four sides keep their shades whichever way the view tilts, while top and bottom swap between
// the full colour and 0.52. On a box the 0.5 depth bias belongs to the top face alone, so from
// below the full face at z = 450 has none; on a cylinder the cap facing the viewer has it either
// way.
TEST(Scene3dMolds, ShadesOfTheBoxFacesAndTheCapsFlipWithTheView)
{
    for (const float v : {25.0f, -25.0f}) {
        const bool above = v > 0;
        std::vector<FaceGroup3d> groups;
        BuildBoxMoldFaces(Frame(45, v), {0, 600, 0, 400, 450, 750}, {kBase, kOutline}, nullptr,
                          SpiderSide::Upper, groups);
        std::vector<Argb> fills = Fills(groups[0].faces);
        std::vector<Argb> expected = {ShadeColour(kBase, 0.56),
                                      ShadeColour(kBase, 0.78),
                                      ShadeColour(kBase, 0.48),
                                      ShadeColour(kBase, 0.62),
                                      above ? ShadeColour(kBase, 0.52) : kBase,
                                      above ? kBase : ShadeColour(kBase, 0.52)};
        std::sort(fills.begin(), fills.end());
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(fills, expected) << "V " << v;
        // The face in full colour is the one the viewer looks at; the top one carries a bias.
        const Face3d* full = FaceWithFill(groups[0], kBase);
        ASSERT_TRUE(full);
        EXPECT_DOUBLE_EQ(full->depth,
                         ViewDepth3d(Frame(45, v), {300, 200, above ? 750.0 : 450.0}) + (above ? 0.5 : 0.0));
        for (const Face3d& face : groups[0].faces)
            EXPECT_EQ(face.stroke, kOutline);
    }

    for (const float v : {25.0f, -25.0f}) {
        std::vector<FaceGroup3d> groups;
        const SceneFrame3d frame = Frame(45, v);
        BuildCylinderMoldFaces(frame, {100, 200, 250, 450, 800}, {kBase, kOutline}, groups);
        const Face3d* cap = FaceWithFill(groups[0], kBase);  // the cap towards the viewer
        ASSERT_TRUE(cap);
        const double capZ = v > 0 ? 800 : 450;
        EXPECT_DOUBLE_EQ(cap->depth, ViewDepth3d(frame, {100, 200, capZ}) + 0.5);
        const std::vector<Argb> fills = Fills(groups[0].faces);
        EXPECT_EQ(std::count(fills.begin(), fills.end(), ShadeColour(kBase, 0.62)), 24);
        EXPECT_EQ(std::count(fills.begin(), fills.end(), ShadeColour(kBase, 0.52)), 1);
    }
}

// Shading may change only the colour channels. The opaque colours of the other tests would not
// show a lost alpha, so this one starts from 0xCC.
TEST(Scene3dMolds, OverlayColoursKeepTheirAlpha)
{
    std::vector<FaceGroup3d> groups;
    BuildCylinderMoldFaces(Frame(45, 25), {0, 0, 100, -50, 50}, {0xCCEF4444, 0xFF991B1B}, groups);
    for (const Face3d& face : groups[0].faces)
        EXPECT_EQ(face.fill >> 24, 0xCCu);
}

// One triangle runs along x and the other along y, and a rotated placement exchanges their
// colours. The apex is the third vertex, over the middle of the side at x = 300: at z = 750 for
// the upper spider, at 450 for the lower. Depth is taken at half height, (450 + 750) / 2 = 600,
// plus 0.02.
TEST(Scene3dMolds, OrientationTrianglesSwapColoursWhenRotatedAndPointAwayFromTheSpider)
{
    const SceneFrame3d frame = Frame(45, 25);
    const Box3d box{0, 600, 0, 400, 450, 750};
    for (const bool rotated : {false, true}) {
        for (const SpiderSide side : {SpiderSide::Upper, SpiderSide::Lower}) {
            const bool upper = side == SpiderSide::Upper;
            PlacedMold placement;
            placement.rotated = rotated;
            std::vector<FaceGroup3d> groups;
            BuildBoxMoldFaces(frame, box, {kBase, kOutline}, &placement, side, groups);
            const Face3d* green = FaceWithFill(groups[0], kGreen);
            const Face3d* white = FaceWithFill(groups[0], kWhite);
            ASSERT_TRUE(green && white);
            // A stroke with zero alpha means the triangle has no visible outline.
            EXPECT_EQ(green->stroke >> 24, 0u);
            // The triangle along x lies in the plane y = y1 + 6 (the viewer stands at +x, +y).
            const Face3d* alongX = rotated ? white : green;
            const double apexZ = upper ? 750 : 450;
            const QPointF apex = ProjectPoint3d(frame, {300, 406, apexZ});
            ASSERT_EQ(alongX->polygon.size(), 3);
            EXPECT_NEAR(alongX->polygon[2].x(), apex.x(), 1e-4);
            EXPECT_NEAR(alongX->polygon[2].y(), apex.y(), 1e-4);
            EXPECT_DOUBLE_EQ(alongX->depth, ViewDepth3d(frame, {300, 406, 600}) + 0.02);
        }
    }
}

TEST(Scene3dMolds, MergedGroupsComeOutInAscendingDepthWhateverTheGroupOrder)
{
    EXPECT_TRUE(MergeFaceGroups({}).empty());
    const SceneFrame3d frame = Frame(45, 25);
    std::vector<FaceGroup3d> groups;
    BuildCylinderMoldFaces(frame, {0, 0, 300, 0, 400}, {kBase, kOutline}, groups);
    // This cylinder overlaps the first, so their depths interleave and merely joining the two
    // sorted groups would not give a sorted list of 2 x 26 = 52 faces.
    BuildCylinderMoldFaces(frame, {100, 100, 300, 0, 400}, {kBase, kOutline}, groups);
    const std::vector<Face3d> forward = MergeFaceGroups(groups);
    std::reverse(groups.begin(), groups.end());
    const std::vector<Face3d> backward = MergeFaceGroups(groups);
    ASSERT_EQ(forward.size(), 52u);
    EXPECT_TRUE(SortedByDepth(forward));
    ASSERT_EQ(backward.size(), 52u);
    // Only depths are compared, because faces of equal depth may come out in either order.
    for (std::size_t i = 0; i < forward.size(); ++i)
        EXPECT_EQ(forward[i].depth, backward[i].depth);
}

}  // namespace
