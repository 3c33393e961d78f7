#include "workbooks/LayoutPicture3D.h"

#include "workbooks/LayoutPicture2D.h"
#include "workbooks/MetafileText.h"

#include "tests/platform/EmfTestSupport.h"
#include "tests/workbooks/MetafileTestSupport.h"
#include "tests/workbooks/layout3d/Layout3DFixtures.h"

#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QDir>
#include <QImage>
#include <QTemporaryDir>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <numbers>
#include <set>

using namespace layout3dtest;
using platform::EmfColourFromRgb;

namespace {

constexpr double kPi = std::numbers::pi;

class Picture3D : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(metafiletest::EnsureGuiApplication()); }
};

struct Layout {
    std::vector<MoldRecord> molds = Molds();
    ArmModel arm;
    LayoutResult result;
    bool hasArm = true;
    float angleH = 45.0f, angleV = 25.0f, zoom = 1.0f;
    std::int32_t shown = 0;
    QString note;
    LengthUnit unit = LengthUnit::Millimetre;

    LayoutPicture3DInput Input() const
    {
        LayoutPicture3DInput in;
        in.result = &result;
        in.molds = molds;
        in.masterMolds = molds;
        in.palette = Palette();
        in.arm = hasArm ? &arm : nullptr;
        in.viewAngleH = angleH;
        in.viewAngleV = angleV;
        in.viewZoom = zoom;
        in.viewShownCount = shown;
        in.stubNote = note;
        in.unit = unit;
        return in;
    }
};

Layout Straight()
{
    Layout l;
    l.arm = StraightArm();
    l.result = StraightResult(l.molds, l.arm);
    l.note = QStringLiteral("Saved from the scheduler handoff");
    return l;
}

Layout Offset()
{
    Layout l;
    l.arm = OffsetArm();
    l.result = OffsetResult(l.molds, l.arm);
    return l;
}

Layout Empty()
{
    Layout l;
    l.arm = StraightArm();
    MeasureLayoutResult(l.result, l.molds, &l.arm);
    return l;
}

Layout NoArm()
{
    Layout l = Straight();
    l.hasArm = false;
    MeasureLayoutResult(l.result, l.molds, nullptr);
    return l;
}

// The picture, walked; libUEMF must accept every record and the same input gives the same bytes.
emftest::Walk Drawn(const Layout& l)
{
    const QByteArray emf = RenderLayout3DEmf(l.Input());
    EXPECT_FALSE(emf.isEmpty());
    EXPECT_EQ(RenderLayout3DEmf(l.Input()), emf);
    const int refused = emftest::UemfRefusedRecords(emf);
    EXPECT_TRUE(refused <= 0) << refused << " records refused by libUEMF";
    emftest::Walk w = emftest::WalkEmf(emf);
    EXPECT_TRUE(w.ok()) << w.errorText();
    return w;
}

const emftest::TextOut* FindText(const emftest::Walk& w, const QString& text)
{
    for (const auto& t : w.texts) {
        if (t.text == text)
            return &t;
    }
    return nullptr;
}

const emftest::TextOut* TextStartingWith(const emftest::Walk& w, const QString& prefix)
{
    for (const auto& t : w.texts) {
        if (t.text.startsWith(prefix))
            return &t;
    }
    return nullptr;
}

int ShapesWith(const emftest::Walk& w, std::uint32_t type, std::uint32_t brushRgb)
{
    int n = 0;
    for (const auto& s : w.shapes) {
        n += s.type == type && !s.nullBrush && s.brushColour == EmfColourFromRgb(brushRgb) ? 1 : 0;
    }
    return n;
}

int PolygonsWithPen(const emftest::Walk& w, std::uint32_t penRgb)
{
    int n = 0;
    for (const auto& s : w.shapes) {
        n += (s.type == 86 || s.type == 3) && s.penColour == EmfColourFromRgb(penRgb) ? 1 : 0;
    }
    return n;
}

// ---- Projection and depth -------------------------------------------------------------

TEST(Projection3D, ReferenceAnglesFollowTheFormula)
{
    struct Case {
        double h, v;
        double x, y, z;
        double px, py, depth;
    };
    // Scale 2, origin at (100, 50).
    const double s2 = std::sqrt(0.5);
    const Case cases[] = {
        // Side view: x across, z up, depth is y.
        {0, 0, 10, 20, 30, 120, -10, 20},
        {0, 0, -5, 0, -7, 90, 64, 0},
        // Turned a quarter about z: -y across, depth is x.
        {90, 0, 10, 20, 30, 60, -10, 10},
        // From straight above: the depth is z and z no longer moves the point up.
        {0, 90, 10, 20, 30, 120, 90, 30},
        {0, 90, 10, 20, -300, 120, 90, -300},
        // From straight below.
        {0, -90, 10, 20, 30, 120, 10, -30},
        // 45 degrees both ways.
        {45, 45, 10, 0, 0, 100 + 2 * 10 * s2, 50 + 2 * 10 * s2 * s2, 10 * s2 * s2},
        {45, 45, 0, 0, 10, 100, 50 - 2 * 10 * s2, 10 * s2},
    };
    for (const Case& c : cases) {
        const View3dEmf view{c.h, c.v, 2.0, 100.0, 50.0};
        const PixelPoint p = ProjectPoint3D(view, c.x, c.y, c.z);
        EXPECT_NEAR(p.x, c.px, 1e-9) << c.h << " " << c.v;
        EXPECT_NEAR(p.y, c.py, 1e-9) << c.h << " " << c.v;
        EXPECT_NEAR(ViewDepth3D(view, c.x, c.y, c.z), c.depth, 1e-9) << c.h << " " << c.v;
    }
}

TEST(Projection3D, RoundingIsHalfAwayFromZeroAndGuarded)
{
    EXPECT_EQ(PixelRound(132.5), 133);
    EXPECT_EQ(PixelRound(-132.5), -133);
    EXPECT_EQ(PixelRound(0.49), 0);
    EXPECT_EQ(PixelRound(std::nan("")), 0);
    EXPECT_EQ(PixelRound(1e300), std::numeric_limits<std::int32_t>::max());
    EXPECT_EQ(PixelRound(-std::numeric_limits<double>::infinity()), std::numeric_limits<std::int32_t>::min());

    const std::vector<PixelPoint> points{{0.5, -0.5}, {2.4, 2.6}};
    EXPECT_EQ(ProjectPolygonPoints(points), (std::vector<platform::EmfPoint>{{1, -1}, {2, 3}}));

    const View3dEmf view{0, 0, 1, 0.5, 0.5};
    const PolygonFace3dEmf face =
        BuildPolygonFace3D(view, {{{0, 0, 0}, {1, 0, 0}, {1, 0, 1}, {0, 0, 1}}}, 7, 9, 3.25);
    EXPECT_EQ(face.points, (std::vector<platform::EmfPoint>{{1, 1}, {2, 1}, {2, -1}, {1, -1}}));
    EXPECT_EQ(face.fill, 7u);
    EXPECT_EQ(face.pen, 9u);
    EXPECT_EQ(face.penWidth, 1);
    EXPECT_EQ(face.depth, 3.25);
}

TEST(Projection3D, ViewClasses)
{
    struct Case {
        double v;
        bool fromAbove, topDown, edgeOn;
    };
    const Case cases[] = {
        {25, true, false, false},   {90, true, true, false},    {88.5, true, true, false},
        {87.9, true, false, false}, {0, true, false, true},     {0.4, true, false, true},
        {-0.4, false, false, true}, {-30, false, false, false}, {-90, false, true, false},
    };
    for (const Case& c : cases) {
        const ViewContext3D vc = MakeViewContext3D({0, c.v, 1, 0, 0});
        EXPECT_EQ(vc.fromAbove, c.fromAbove) << c.v;
        EXPECT_EQ(vc.topDown, c.topDown) << c.v;
        EXPECT_EQ(vc.edgeOn, c.edgeOn) << c.v;
    }
}

// ---- Solids ---------------------------------------------------------------------------

TEST(Solids3D, BoxMoldFacesPerViewClass)
{
    const PlacedMold p = Place(0, 100 * kMm, -200 * kMm, 400 * kMm, 300 * kMm);
    const platform::EmfColour fill = 0x406080;
    struct Case {
        double v;
        std::size_t faces, overlays;
    };
    for (const Case c : {Case{90, 1, 0}, Case{0, 6, 2}, Case{25, 6, 2}, Case{-30, 6, 2}, Case{-90, 1, 0}}) {
        std::vector<MoldFaceGroup> groups;
        const ViewContext3D vc = MakeViewContext3D({30, c.v, 1, 0, 0});
        BuildBoxMold3D(vc, groups, -100, 300, 0, 400, 0, 500, fill, 0x102030, &p, SpiderSide::Upper);
        ASSERT_EQ(groups.size(), 1u);
        EXPECT_EQ(groups[0].faces.size(), c.faces) << c.v;
        EXPECT_EQ(groups[0].overlays.size(), c.overlays) << c.v;
        EXPECT_TRUE(std::is_sorted(groups[0].faces.begin(), groups[0].faces.end(),
                                   [](const auto& a, const auto& b) { return a.depth < b.depth; }));
        EXPECT_NEAR(groups[0].depth, ViewDepth3D(vc.view, 100, 200, 250), 1e-9);
        if (c.faces == 1) {
            // Top-down: the one face is the cap toward the viewer, in the colour itself.
            EXPECT_EQ(groups[0].faces[0].fill, fill);
            const double z = c.v > 0 ? 500 : 0;
            EXPECT_NEAR(groups[0].faces[0].depth, ViewDepth3D(vc.view, 100, 200, z) + 0.5, 1e-9);
        }
    }

    // From above the top is the colour and the bottom the dark shade; from below the other way.
    for (double v : {25.0, -30.0}) {
        std::vector<MoldFaceGroup> groups;
        const ViewContext3D vc = MakeViewContext3D({30, v, 1, 0, 0});
        BuildBoxMold3D(vc, groups, -100, 300, 0, 400, 0, 500, fill, 0, nullptr, SpiderSide::Upper);
        const View3dEmf& view = vc.view;
        auto faceAt = [&](double depth) -> const PolygonFace3dEmf* {
            for (const auto& f : groups[0].faces) {
                if (std::fabs(f.depth - depth) < 1e-9)
                    return &f;
            }
            return nullptr;
        };
        const PolygonFace3dEmf* top = faceAt(ViewDepth3D(view, 100, 200, 500) + 0.5);
        const PolygonFace3dEmf* bottom = faceAt(ViewDepth3D(view, 100, 200, 0));
        ASSERT_NE(top, nullptr);
        ASSERT_NE(bottom, nullptr);
        EXPECT_EQ(top->fill, v > 0 ? fill : ShadeEmfColour(fill, 0.52)) << v;
        EXPECT_EQ(bottom->fill, v > 0 ? ShadeEmfColour(fill, 0.52) : fill) << v;
        EXPECT_TRUE(groups[0].overlays.empty());
    }
}

TEST(Solids3D, OrientationTrianglesShowRotationAndPointAwayFromTheSpider)
{
    // Side view from the front (H = 0, V = 0): an x triangle lies in a plane of constant x, so
    // it projects onto one pixel column; the y triangle is seen face on.
    const ViewContext3D vc = MakeViewContext3D({0, 0, 1, 1000, 1000});
    const platform::EmfColour green = 0x578B2E, white = 0xFDFDFD;
    for (bool rotated : {false, true}) {
        for (const SpiderSide side : {SpiderSide::Upper, SpiderSide::Lower}) {
            const bool upward = side == SpiderSide::Upper;
            const PlacedMold p = Place(0, 0, 0, 400 * kMm, 300 * kMm, false, rotated);
            std::vector<MoldFaceGroup> groups;
            BuildBoxMold3D(vc, groups, -200, 200, -150, 150, 0, 100, 0x808080, 0, &p, side);
            ASSERT_EQ(groups[0].overlays.size(), 2u);
            const PolygonFace3dEmf* xTriangle = nullptr;
            const PolygonFace3dEmf* yTriangle = nullptr;
            for (const auto& t : groups[0].overlays) {
                ASSERT_EQ(t.points.size(), 3u);
                EXPECT_EQ(t.pen, 0x63554Bu);
                const bool oneColumn = t.points[0].x == t.points[1].x && t.points[1].x == t.points[2].x;
                (oneColumn ? xTriangle : yTriangle) = &t;
            }
            ASSERT_NE(xTriangle, nullptr);
            ASSERT_NE(yTriangle, nullptr);
            EXPECT_EQ(xTriangle->fill, rotated ? green : white);
            EXPECT_EQ(yTriangle->fill, rotated ? white : green);
            // Base at 12 % of the height, tip at 88 % when standing up; mirrored when hanging.
            const std::int32_t baseY = yTriangle->points[0].y, tipY = yTriangle->points[2].y;
            EXPECT_EQ(baseY, 1000 - (upward ? 12 : 88));
            EXPECT_EQ(tipY, 1000 - (upward ? 88 : 12));
            // The y triangle's base runs from 10 % to 90 % of the width, 6 mm in front.
            EXPECT_EQ(yTriangle->points[0].x, 1000 - 200 + 40);
            EXPECT_EQ(yTriangle->points[1].x, 1000 - 200 + 360);
            EXPECT_NEAR(yTriangle->depth, ViewDepth3D(vc.view, 0, 150 + 6, 50) + 0.02, 1e-9);
        }
    }
}

TEST(Solids3D, CylinderMoldKeepsAllSidesAndShadesItsCaps)
{
    const platform::EmfColour fill = 0x3060C0;
    for (double v : {90.0, 0.0, 25.0, -30.0}) {
        std::vector<MoldFaceGroup> groups;
        const ViewContext3D vc = MakeViewContext3D({20, v, 1, 0, 0});
        BuildCylinderMold3D(vc, groups, 10, 20, 300, 0, 400, fill, 0x111111);
        ASSERT_EQ(groups.size(), 1u);
        ASSERT_EQ(groups[0].faces.size(), 26u) << v;
        EXPECT_TRUE(groups[0].overlays.empty());
        int sides = 0, caps = 0;
        for (const auto& f : groups[0].faces) {
            if (f.points.size() == 4) {
                ++sides;
                EXPECT_EQ(f.fill, ShadeEmfColour(fill, 0.62));
            } else {
                ++caps;
                EXPECT_EQ(f.points.size(), 24u);
                if (v == 0)
                    continue;  // both caps at one depth
                const bool topCap = std::fabs(f.depth - (ViewDepth3D(vc.view, 10, 20, 400) + 0.5)) < 1e-9;
                const bool facing = (v >= 0) == topCap;
                EXPECT_EQ(f.fill, facing ? fill : ShadeEmfColour(fill, 0.52)) << v;
            }
        }
        EXPECT_EQ(sides, 24);
        EXPECT_EQ(caps, 2);
    }
}

TEST(Solids3D, SpiderDiscPerViewClass)
{
    const ArmModel arm = StraightArm();
    struct Case {
        double v;
        std::size_t upperFaces;
        std::size_t upperLines;
    };
    // H = 0: the rim segments turned to the viewer are the 20 with a positive mean y.
    for (const Case c :
         {Case{90, 1, 0}, Case{0, 20, 1}, Case{25, 21, 0}, Case{-30, 21, 0}, Case{-90, 1, 0}}) {
        std::vector<PolygonFace3dEmf> upper, lower;
        std::vector<ScreenLine> upperLines, lowerLines;
        SpiderDiscContext3D ctx;
        ctx.upperFaces = &upper;
        ctx.lowerFaces = &lower;
        ctx.upperLines = &upperLines;
        ctx.lowerLines = &lowerLines;
        ctx.arm = &arm;
        ctx.deadHeightMm = 600;
        ctx.thicknessMm = 80;
        ctx.spiderRadiusMm = 1500;
        ctx.view = MakeViewContext3D({0, c.v, 0.2, 750, 477});
        DrawSpiderDisc3D(ctx, SpiderSide::Upper, 0xFCF8F2, 0xF3ECE3);
        DrawSpiderDisc3D(ctx, SpiderSide::Lower, 0xF8F2EA, 0xF0E5D8);
        EXPECT_EQ(upper.size(), c.upperFaces) << c.v;
        EXPECT_EQ(lower.size(), c.upperFaces) << c.v;
        EXPECT_EQ(upperLines.size(), c.upperLines) << c.v;
        EXPECT_EQ(lowerLines.size(), c.upperLines) << c.v;
        const double sv = std::sin(c.v * kPi / 180.0);
        for (const auto& f : upper) {
            if (f.points.size() == 40) {
                EXPECT_EQ(f.penWidth, 2);
                EXPECT_EQ(f.pen, 0xB48246u);
                // The upper disc shows its spider plane (z = 300) from above, its back from below.
                EXPECT_NEAR(f.depth, sv * (c.v >= 0 ? 300 : 220) + 0.5, 1e-9) << c.v;
            } else {
                EXPECT_EQ(f.pen, 0xC1A78Au);
            }
        }
        for (const auto& f : lower) {
            if (f.points.size() == 40) {
                EXPECT_NEAR(f.depth, sv * (c.v >= 0 ? -220 : -300) + 0.5, 1e-9) << c.v;
            }
        }
        if (!upperLines.empty()) {
            // Edge-on: a line of width 2 across the disc's diameter at the spider plane.
            const ScreenLine& l = upperLines[0];
            EXPECT_EQ(l.width, 2);
            EXPECT_EQ(l.colour, 0xB48246u);
            EXPECT_EQ(l.x1, 750 - 300);
            EXPECT_EQ(l.x2, 750 + 300);
            EXPECT_EQ(l.y1, 477 - 60);
            EXPECT_EQ(l.y2, 477 - 60);
        }
    }

    // Without an arm the disc has no height: nothing is built.
    std::vector<PolygonFace3dEmf> faces;
    SpiderDiscContext3D none;
    none.upperFaces = &faces;
    DrawSpiderDisc3D(none, SpiderSide::Upper, 0, 0);
    EXPECT_TRUE(faces.empty());
}

TEST(Solids3D, StructureCylindersAndBoxes)
{
    const ViewContext3D vc = MakeViewContext3D({45, 25, 1, 0, 0});
    std::vector<PolygonFace3dEmf> faces;
    BuildVerticalCylinder3D(faces, vc, 1.0, 0, 100, 1, 2);  // too thin
    BuildVerticalCylinder3D(faces, vc, 50, 10, 11, 1, 2);  // too short
    EXPECT_TRUE(faces.empty());
    BuildVerticalCylinder3D(faces, vc, 50, 200, -100, 0x111111, 0x222222);
    ASSERT_EQ(faces.size(), 24u);
    EXPECT_EQ(faces[0].points.size(), 4u);
    EXPECT_EQ(faces[0].fill, 0x222222u);
    EXPECT_EQ(faces[22].points.size(), 22u);
    EXPECT_NEAR(faces[22].depth, std::sin(25 * kPi / 180) * -100, 1e-9);
    EXPECT_NEAR(faces[23].depth, std::sin(25 * kPi / 180) * 200, 1e-9);
    EXPECT_EQ(faces[23].pen, 0x84776Cu);

    faces.clear();
    BuildBox3D(faces, vc, 0, 10, 0, 20, 0, 30, 0x646464);
    ASSERT_EQ(faces.size(), 6u);
    const double shades[] = {0.62, 0.82, 0.56, 0.72, 0.68, 0.92};
    for (std::size_t i = 0; i < 6; ++i)
        EXPECT_EQ(faces[i].fill, ShadeEmfColour(0x646464, shades[i]));
    EXPECT_NEAR(faces[5].depth, ViewDepth3D(vc.view, 5, 10, 30) + 0.5, 1e-9);

    EXPECT_EQ(ShadeEmfColour(0xFF8001, 0.5), 0x804001u);  // 127.5 -> 128, 0.5 -> 1
}

// ---- Painting -------------------------------------------------------------------------

TEST_F(Picture3D, PaintingPrimitives)
{
    auto canvas = CreateEmfCanvas();
    PolygonFace3dEmf thin, wide, none, huge;
    thin.points = {{10, 10}, {20, 10}, {20, 20}};
    thin.penWidth = 0;
    wide.points = thin.points;
    wide.penWidth = 2;
    // Beyond 16 bits: the 32-bit polygon record.
    huge.points = {{0, 0}, {40000, 0}, {0, -40000}};
    FillPolygons(canvas.get(), std::vector<PolygonFace3dEmf>{thin, wide, none, huge});
    FillPolygons(nullptr, std::vector<PolygonFace3dEmf>{thin});

    const std::vector<CornerDot> dots{{5.0, 100, 100, 1, 2}, {-1.0, 200, 200, 3, 4}, {2.0, 300, 300, 5, 6}};
    const std::vector<CornerDot> before = dots;
    DrawCornerDots(canvas.get(), dots);
    EXPECT_EQ(dots[0].x, before[0].x);
    EXPECT_EQ(dots[1].x, before[1].x);

    const std::vector<platform::EmfPoint> one{{1, 1}};
    const std::vector<platform::EmfPoint> three{{1, 1}, {5, 1}, {5, 5}};
    DrawPolyline(canvas.get(), one, true, 0x123456);  // too short: nothing
    DrawPolyline(canvas.get(), three, true, 0x123456);
    DrawPolyline(canvas.get(), three, false, 0x654321);

    const emftest::Walk w = emftest::WalkEmf(canvas->Close());
    ASSERT_TRUE(w.ok()) << w.errorText();
    EXPECT_EQ(w.polygon16, 2u);
    EXPECT_EQ(w.polygon32, 1u);
    std::vector<const emftest::Shape*> polygons, ellipses, lines;
    for (const auto& s : w.shapes) {
        if (s.type == 86 || s.type == 3)
            polygons.push_back(&s);
        if (s.type == 42)
            ellipses.push_back(&s);
        if (s.type == 87 || s.type == 4 || s.type == 54)
            lines.push_back(&s);
    }
    ASSERT_EQ(polygons.size(), 3u);
    EXPECT_EQ(polygons[0]->penWidth, 1);
    EXPECT_EQ(polygons[1]->penWidth, 2);
    EXPECT_EQ(polygons[2]->points[1].x, 40000);
    // Dots far to near, each an 8-pixel circle.
    ASSERT_EQ(ellipses.size(), 3u);
    EXPECT_EQ(ellipses[0]->box, (emftest::Rect{196, 196, 204, 204}));
    EXPECT_EQ(ellipses[1]->box, (emftest::Rect{296, 296, 304, 304}));
    EXPECT_EQ(ellipses[2]->box, (emftest::Rect{96, 96, 104, 104}));
    EXPECT_EQ(ellipses[0]->brushColour, 3u);
    EXPECT_EQ(ellipses[0]->penColour, 4u);
    // The closed outline adds its closing line; the open one does not.
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[1]->points, (std::vector<emftest::Point>{{5, 5}, {1, 1}}));
    EXPECT_EQ(lines[2]->penColour, 0x654321u);
}

TEST(Painting3D, FlattenSortsOverlaysWithEveryFace)
{
    EXPECT_TRUE(FlattenMoldGroups({}).empty());
    auto face = [](double depth) {
        PolygonFace3dEmf f;
        f.depth = depth;
        return f;
    };
    std::vector<MoldFaceGroup> groups(2);
    groups[0].faces = {face(1), face(5)};
    groups[0].overlays = {face(9)};
    groups[1].faces = {face(3), face(7)};
    groups[1].overlays = {face(2), face(2)};
    const std::vector<PolygonFace3dEmf> flat = FlattenMoldGroups(groups);
    std::vector<double> depths;
    for (const auto& f : flat)
        depths.push_back(f.depth);
    EXPECT_EQ(depths, (std::vector<double>{1, 2, 2, 3, 5, 7, 9}));
}

// ---- View values and framing ----------------------------------------------------------

TEST(Frame3D, ViewValuesFromAFileAreMadeSafe)
{
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    EXPECT_EQ(SafeViewAngle(nan, 45.0f), 45.0f);
    EXPECT_EQ(SafeViewAngle(-inf, 25.0f), 25.0f);
    EXPECT_EQ(SafeViewAngle(30.0f, 25.0f), 30.0f);
    EXPECT_EQ(SafeViewAngle(-360.0f, 25.0f), -360.0f);
    EXPECT_EQ(SafeViewAngle(725.0f, 25.0f), 5.0f);
    EXPECT_EQ(SafeViewAngle(-1e30f, 25.0f), std::fmod(-1e30f, 360.0f));
    EXPECT_EQ(SafeViewZoom(nan), 1.0f);
    EXPECT_EQ(SafeViewZoom(inf), 2.5f);
    EXPECT_EQ(SafeViewZoom(-inf), 0.4f);
    EXPECT_EQ(SafeViewZoom(0.0f), 0.4f);
    EXPECT_EQ(SafeViewZoom(0.1f), 0.4f);
    EXPECT_EQ(SafeViewZoom(1.7f), 1.7f);
    EXPECT_EQ(SafeViewZoom(40.0f), 2.5f);
}

TEST(Frame3D, FitsTheSceneAtZoomOneAndKeepsItsLeastZoom)
{
    for (Layout l : {Straight(), Offset(), Empty(), NoArm()}) {
        const Layout3DFrame f1 = FrameLayout3D(l.Input());
        const ViewBounds3D& b = f1.fitBounds;
        ASSERT_LT(b.minX, b.maxX);
        const double width = b.maxX - b.minX, height = b.maxY - b.minY;
        EXPECT_NEAR(f1.view.scale, std::min(1444 / width, 898 / height), 1e-12);
        // The box's corners under the final view: inside (28, 28)-(1472, 926), touching one pair
        // of sides, centred on (750, 477).
        auto px = [&](const Layout3DFrame& f, double x) { return f.view.centreX + x * f.view.scale; };
        auto py = [&](const Layout3DFrame& f, double y) { return f.view.centreY + y * f.view.scale; };
        EXPECT_NEAR((px(f1, b.minX) + px(f1, b.maxX)) / 2, 750, 1e-6);
        EXPECT_NEAR((py(f1, b.minY) + py(f1, b.maxY)) / 2, 477, 1e-6);
        EXPECT_GE(px(f1, b.minX), 28 - 1e-6);
        EXPECT_LE(px(f1, b.maxX), 1472 + 1e-6);
        EXPECT_GE(py(f1, b.minY), 28 - 1e-6);
        EXPECT_LE(py(f1, b.maxY), 926 + 1e-6);
        EXPECT_TRUE(std::fabs(px(f1, b.maxX) - px(f1, b.minX) - 1444) < 1e-6
                    || std::fabs(py(f1, b.maxY) - py(f1, b.minY) - 898) < 1e-6);

        for (float small : {0.1f, 0.0f, -3.0f}) {
            l.zoom = small;
            EXPECT_NEAR(FrameLayout3D(l.Input()).view.scale, static_cast<double>(0.4f) * f1.view.scale,
                        1e-12);
        }
    }
}

TEST(Frame3D, FitCoversTheEnvelopeTheDiscsAndTheArmStructure)
{
    // Seen from straight above with H = 0 the fitting view maps (x, y, z) to (x, y): the box
    // is the scene's plan. Straight arm, E 2000, R 1500, D 600: the envelope's equator spans
    // +-2000 and the beam reaches out to X0 = -1.08 E along -X.
    Layout straight = Empty();
    straight.angleH = 0.0f;
    straight.angleV = 90.0f;
    const ViewBounds3D s = FrameLayout3D(straight.Input()).fitBounds;
    EXPECT_NEAR(s.minX, -2160, 1e-6);
    EXPECT_NEAR(s.maxX, 2000, 1e-6);
    EXPECT_NEAR(s.minY, -2000, 1e-6);
    EXPECT_NEAR(s.maxY, 2000, 1e-6);

    // Offset arm, R 1200, envelope radius 1800 about a centre 600 above the spider plane,
    // half-width 1500: the rings span +-1500, and the stub ends at xC = xB - 96 with
    // xB = xA - 60 and xA = -1500 - 144.
    Layout offset = Offset();
    offset.result.singlePlacements.clear();
    MeasureLayoutResult(offset.result, offset.molds, &offset.arm);
    offset.angleH = 0.0f;
    offset.angleV = 90.0f;
    const ViewBounds3D o = FrameLayout3D(offset.Input()).fitBounds;
    EXPECT_NEAR(o.minX, -1800, 1e-6);
    EXPECT_NEAR(o.maxX, 1500, 1e-6);
    EXPECT_NEAR(o.minY, -1500, 1e-6);
    EXPECT_NEAR(o.maxY, 1500, 1e-6);

    // A copy beyond everything widens the box by its corners, shown or not.
    straight.result.upperPlacements = {Place(0, 2500 * kMm, 0, 800 * kMm, 600 * kMm)};
    straight.shown = 0;
    EXPECT_NEAR(FrameLayout3D(straight.Input()).fitBounds.maxX, 2900, 1e-6);
}

TEST(Frame3D, ShownCountDoesNotChangeTheFraming)
{
    Layout l = Straight();
    const Layout3DFrame all = FrameLayout3D(l.Input());
    EXPECT_EQ(all.shownCount, 6);
    l.shown = 3;
    const Layout3DFrame some = FrameLayout3D(l.Input());
    EXPECT_EQ(some.shownCount, 3);
    EXPECT_EQ(some.view, all.view);
    for (std::int32_t shown : {0, 6, 7, -2}) {
        l.shown = shown;
        EXPECT_EQ(FrameLayout3D(l.Input()).shownCount, 6) << shown;
    }
    EXPECT_EQ(FrameLayout3D(Empty().Input()).shownCount, 0);

    // The envelope alone, when nothing is placed: a sphere of radius E seen from any side is as
    // tall as it is wide on the fitting view.
    const Layout3DFrame empty = FrameLayout3D(Empty().Input());
    EXPECT_NEAR(empty.envelopeRadiusMm, 2000, 1e-9);
    EXPECT_NEAR(empty.spiderRadiusMm, 1500, 1e-9);
    EXPECT_NEAR(empty.deadHeightMm, 600, 1e-9);
}

TEST(Frame3D, AnglesThatAreNotFiniteFallBackToTheDefaultView)
{
    Layout l = Straight();
    const Layout3DFrame standard = FrameLayout3D(l.Input());
    l.angleH = std::numeric_limits<float>::quiet_NaN();
    l.angleV = std::numeric_limits<float>::infinity();
    l.zoom = std::numeric_limits<float>::quiet_NaN();
    const Layout3DFrame repaired = FrameLayout3D(l.Input());
    EXPECT_EQ(repaired.view, standard.view);
    const emftest::Walk w = Drawn(l);
    EXPECT_NE(TextStartingWith(w, QStringLiteral("3D | ")), nullptr);
}

// ---- Texts ----------------------------------------------------------------------------

TEST(Texts3D, LabelSuffixesAndAnchor)
{
    const std::vector<MoldRecord> molds = Molds();
    const PlacedMold p = Place(0, 300 * kMm, 200 * kMm, 800 * kMm, 600 * kMm);
    const View3dEmf view{30, 20, 0.25, 700, 450};
    struct Case {
        bool outside, deadZone;
        const char* text;
    };
    for (const Case c : {Case{true, true, "Tank A !"}, Case{true, false, "Tank A !"},
                         Case{false, true, "Tank A *"}, Case{false, false, "Tank A"}}) {
        SceneMoldEntry e;
        e.placement = &p;
        e.zLow = 300;
        e.zHigh = 800;
        e.outside = c.outside;
        e.deadZone = c.deadZone;
        const std::optional<MoldLabel3D> label = MakeMoldLabel3D(e, molds, view);
        ASSERT_TRUE(label.has_value());
        EXPECT_EQ(label->text, QString::fromUtf8(c.text));
        const PixelPoint anchor = ProjectPoint3D(view, 300, -200, 800);
        EXPECT_EQ(label->x, PixelRound(anchor.x));
        EXPECT_EQ(label->y, PixelRound(anchor.y));
        EXPECT_NEAR(label->depth, ViewDepth3D(view, 300, -200, 800) + 1.0, 1e-12);
    }
    for (std::int32_t bad : {-1, 4}) {
        const PlacedMold q = Place(bad, 0, 0, 10, 10);
        SceneMoldEntry e;
        e.placement = &q;
        EXPECT_FALSE(MakeMoldLabel3D(e, molds, view).has_value()) << bad;
    }
}

TEST(Texts3D, CentreOfGravityLabelFlipsNearTheEdges)
{
    EXPECT_EQ(CentreOfGravityLabelRect3D(700.0, 400.0), (platform::EmfRect{710, 382, 822, 400}));
    EXPECT_EQ(CentreOfGravityLabelRect3D(1369.9, 400.0), (platform::EmfRect{1380, 382, 1492, 400}));
    EXPECT_EQ(CentreOfGravityLabelRect3D(1370.0, 400.0), (platform::EmfRect{1258, 382, 1370, 400}));
    EXPECT_EQ(CentreOfGravityLabelRect3D(700.0, 26.1), (platform::EmfRect{710, 8, 822, 26}));
    EXPECT_EQ(CentreOfGravityLabelRect3D(700.0, 26.0), (platform::EmfRect{710, 36, 822, 54}));
    EXPECT_EQ(CentreOfGravityLabelRect3D(1400.4, 12.5), (platform::EmfRect{1288, 23, 1400, 41}));
}

TEST(Texts3D, TitleLine)
{
    Layout l = Straight();
    Layout3DTextInput in;
    in.result = &l.result;
    in.arm = &l.arm;
    in.shownCount = 4;
    in.envelopeRadiusMm = 2000;
    in.spiderRadiusMm = 1500;
    in.deadHeightMm = 600;
    l.result.outsideEnvelopeCount = 0;
    l.result.centerOfGravity3dOffset = 12.7;
    EXPECT_EQ(Layout3DTitleText(in),
              QStringLiteral(
                  "3D | Geometry OK | Arm RM-3000 | Visible 4 / 6 | Upper 3 Lower 3 | Rotation Envelope Dia "
                  "4000 mm, Spider Dia 3000 mm, Dead Height 600 mm | 3D CG 13 mm | Warnings 0"));

    // A straight arm without a dead height of its own shows the scene's; inches throughout.
    l.arm.straightCenterDeadHeight = 0;
    l.arm.rotationEnvelopeDiameter = 25400;
    l.arm.straightSpiderDiameter = 0;
    l.arm.diameter = 0;
    in.deadHeightMm = 254.0;
    in.spiderRadiusMm = 12.7;
    in.unit = LengthUnit::Inch;
    l.result.outsideEnvelopeCount = 2;
    EXPECT_EQ(
        Layout3DTitleText(in),
        QStringLiteral("3D | Geometry Warnings | Arm RM-3000 | Visible 4 / 6 | Upper 3 Lower 3 | Rotation "
                       "Envelope Dia 1 in, Spider Dia 1 in, Dead Height 10 in | 3D CG 0.50 in | Warnings 2"));

    Layout o = Offset();
    in.result = &o.result;
    in.arm = &o.arm;
    in.unit = LengthUnit::Millimetre;
    in.shownCount = 3;
    in.spiderRadiusMm = 1200;
    EXPECT_TRUE(
        Layout3DTitleText(in).startsWith(QStringLiteral("3D | Partial | Arm OA-2400 | Visible 3 / 3")));
    EXPECT_TRUE(Layout3DTitleText(in).contains(
        QStringLiteral("Rotation Envelope Dia 3600 mm, Spider Dia 2400 mm, Offset Arm Y 600 mm, Offset Arm "
                       "Horizontal 3000 mm | ")));

    // Without an arm: the scene's sizes.
    in.arm = nullptr;
    in.envelopeRadiusMm = 1800;
    in.spiderRadiusMm = 1200.0004;
    in.deadHeightMm = 0;
    EXPECT_TRUE(Layout3DTitleText(in).contains(QStringLiteral(
        " | Arm  | Visible 3 / 3 | Upper 3 Lower 0 | Rotation Envelope Dia 3600 mm, Spider Dia "
        "2400.001 mm, Dead Height 0 mm | ")));
}

// The widest a title line may be: its box, 12 to 1488.
constexpr std::int32_t kTitleBoxWidth = 1476;

std::int32_t TitleLineWidth(const QString& text, std::int32_t fontHeight)
{
    const MetafileTextLayout layout =
        LayoutMetafileText(text, {12, 950, 1488, 972}, fontHeight, true, kDtVCenter | kDtSingleLine);
    return layout.lines.empty() ? 0 : layout.lines.front().width;
}

// A title of a real arm in inches, longer than the strip holds even at the smallest font.
Layout LongTitleLayout()
{
    Layout l = Straight();
    l.arm.model = QStringLiteral("RS-3200 Twin Arm Oven 2 (rebuilt 2019, north hall)");
    l.unit = LengthUnit::Inch;
    l.result.centerOfGravity3dOffset = 123.456;
    return l;
}

TEST_F(Picture3D, TitleIsFittedToItsStrip)
{
    // A short title keeps the full font on its one line.
    const Layout3DTitleFit shortFit = FitLayout3DTitle(QStringLiteral("3D | Geometry OK | Arm X"));
    EXPECT_EQ(shortFit.fontHeight, -20);
    ASSERT_EQ(shortFit.lines.size(), 1u);
    EXPECT_EQ(shortFit.lines[0].rect, (platform::EmfRect{12, 950, 1488, 972}));

    // A straight arm in millimetres overruns at 20 pixels and fits one line in a smaller font.
    const Layout straight = Straight();
    const emftest::Walk w = Drawn(straight);
    const emftest::TextOut* title = TextStartingWith(w, QStringLiteral("3D | "));
    ASSERT_NE(title, nullptr);
    EXPECT_TRUE(title->text.endsWith(QStringLiteral(" | Warnings 1"))) << title->text.toStdString();
    EXPECT_GT(TitleLineWidth(title->text, -20), kTitleBoxWidth);
    EXPECT_LT(title->fontHeight, -13);
    EXPECT_GT(title->fontHeight, -20);
    EXPECT_LE(TitleLineWidth(title->text, title->fontHeight), kTitleBoxWidth);
    EXPECT_EQ(title->clip, (emftest::Rect{12, 950, 1488, 972}));

    // Too long even at the floor: two lines split at a " | ", each within the box, nothing lost.
    const Layout longer = LongTitleLayout();
    Layout3DTextInput in;
    in.result = &longer.result;
    in.arm = &longer.arm;
    in.shownCount = 6;
    in.unit = LengthUnit::Inch;
    const QString text = Layout3DTitleText(in);
    EXPECT_GT(TitleLineWidth(text, -14), kTitleBoxWidth);
    const Layout3DTitleFit fit = FitLayout3DTitle(text);
    ASSERT_EQ(fit.lines.size(), 2u);
    EXPECT_LE(fit.fontHeight, -14);
    EXPECT_GE(fit.fontHeight, -20);
    EXPECT_EQ(fit.lines[0].text + QStringLiteral(" | ") + fit.lines[1].text, text);
    EXPECT_EQ(fit.lines[0].rect, (platform::EmfRect{12, 930, 1488, 952}));
    EXPECT_EQ(fit.lines[1].rect, (platform::EmfRect{12, 952, 1488, 974}));
    for (const TitleLine3D& line : fit.lines)
        EXPECT_LE(TitleLineWidth(line.text, fit.fontHeight), kTitleBoxWidth);

    // The picture draws both lines in the title colour and bold, the last items included.
    const emftest::Walk lw = Drawn(longer);
    const emftest::TextOut* first = TextStartingWith(lw, QStringLiteral("3D | "));
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->clip, (emftest::Rect{12, 930, 1488, 952}));
    EXPECT_EQ(first->fontWeight, 700);
    const emftest::TextOut* second = nullptr;
    for (const emftest::TextOut& t : lw.texts) {
        if (t.clip == emftest::Rect{12, 952, 1488, 974})
            second = &t;
    }
    ASSERT_NE(second, nullptr);
    EXPECT_TRUE(second->text.endsWith(QStringLiteral(" | Warnings 1"))) << second->text.toStdString();
    EXPECT_EQ(second->colour, first->colour);
    EXPECT_EQ(second->fontHeight, first->fontHeight);
    for (const emftest::TextOut* t : {first, second})
        EXPECT_LE(TitleLineWidth(t->text, t->fontHeight), kTitleBoxWidth);
}

// LibreOffice renders the fitted titles; the PNGs stay in the build folder to be looked at.
TEST_F(Picture3D, FittedTitlesRenderInLibreOffice)
{
    if (!emftest::SofficeAvailable())
        GTEST_SKIP() << "soffice missing";
    const QString outDir = QStringLiteral(HV_BINARY_DIR "/layout3d_title_render");
    QDir(outDir).removeRecursively();
    ASSERT_TRUE(QDir().mkpath(outDir));
    const QString one = outDir + QStringLiteral("/one_line_title.emf");
    const QString two = outDir + QStringLiteral("/two_line_title.emf");
    QString error;
    ASSERT_TRUE(RenderLayout3DEmfFile(one, Straight().Input(), &error)) << error.toStdString();
    ASSERT_TRUE(RenderLayout3DEmfFile(two, LongTitleLayout().Input(), &error)) << error.toStdString();
    QString log;
    // Four times the page's 96 dpi size, so that the title can be read in the PNG.
    ASSERT_TRUE(emftest::RenderWithSoffice(
        {one, two}, outDir, &log,
        QStringLiteral(
            R"(png:draw_png_Export:{"PixelWidth":{"type":"long","value":"3176"},"PixelHeight":{"type":"long","value":"4492"}})")))
        << log.toStdString();
    for (const QString& name : {QStringLiteral("one_line_title.png"), QStringLiteral("two_line_title.png")}) {
        const QImage png(outDir + u'/' + name);
        ASSERT_FALSE(png.isNull()) << name.toStdString() << log.toStdString();
        // The title's warning colour, which nothing else of the picture uses, reaches the page.
        int titleInk = 0;
        for (int y = 0; y < png.height(); ++y) {
            for (int x = 0; x < png.width(); ++x) {
                const QRgb p = png.pixel(x, y);
                titleInk +=
                    std::abs(qRed(p) - 0xB4) + std::abs(qGreen(p) - 0x53) + std::abs(qBlue(p) - 0x09) < 60;
            }
        }
        EXPECT_GT(titleInk, 50) << name.toStdString();
    }
}

// A label's line is clipped to its box: a name wider than the box, or the centre of gravity,
// was cut off mid-word ("ter tank 50"), on both sides or at the picture's edge. The box is as
// wide as its text and moved in whole at the edge; a label whose text fits keeps its box.
TEST_F(Picture3D, LabelsAreWholeAndInsideThePicture)
{
    struct Case {
        const char* what;
        float zoom;
        float angleH;
        bool edge;  // some label reaches the picture's edge
    };
    // A zoom keeps every copy whole in the scene's area, so its labels stay off the edge too.
    for (const Case& c : {Case{"fitted", 1.0f, 45.0f, false}, Case{"zoomed in", 2.5f, 45.0f, false},
                          Case{"zoomed further in, turned", 3.5f, 100.0f, false}}) {
        SCOPED_TRACE(c.what);
        Layout l = Straight();
        l.molds[0].name = QStringLiteral("Water tank 50");
        l.zoom = c.zoom;
        l.angleH = c.angleH;
        const emftest::Walk w = Drawn(l);
        int labels = 0, atEdge = 0;
        for (const emftest::TextOut& t : w.texts) {
            const bool name = t.fontHeight == -18 && t.colour == EmfColourFromRgb(0x000000);
            const bool centre = t.fontHeight == -14 && t.colour == EmfColourFromRgb(0x991B1B);
            if (!name && !centre)
                continue;
            ++labels;
            SCOPED_TRACE(t.text.toStdString());
            std::int32_t width = 0;
            for (const std::int32_t d : t.dx)
                width += d;
            EXPECT_GE(t.clip.left, 0);
            EXPECT_LE(t.clip.right, kLayoutPictureWidth);
            EXPECT_GE(t.clip.top, 0);
            EXPECT_LE(t.clip.bottom, kLayoutPictureHeight);
            EXPECT_GE(t.reference.x, 0);
            EXPECT_LE(t.reference.x + width, kLayoutPictureWidth);
            atEdge += t.clip.left == 0 || t.clip.right == kLayoutPictureWidth || t.clip.top == 0
                      || t.clip.bottom == kLayoutPictureHeight;
            EXPECT_GE(t.reference.x, t.clip.left);  // the whole text inside its box
            EXPECT_LE(t.reference.x + width, t.clip.right);
            if (name) {
                EXPECT_EQ(t.clip.right - t.clip.left, std::max(88, width));
            }
        }
        EXPECT_GE(labels, 7);  // six names and the centre of gravity
        EXPECT_EQ(atEdge > 0, c.edge);
    }
}

// Twenty copies on a ring of each spider, as a crowded plant layout saves them.
Layout Crowded()
{
    Layout l = Straight();
    l.molds[0].name = QStringLiteral("Drum 200 L");
    l.molds[1].name = QStringLiteral("Cooler box");
    l.result = LayoutResult();
    for (int i = 0; i < 20; ++i) {
        const double a = 2 * std::numbers::pi * i / 20;
        const auto x = static_cast<Length>(1150 * std::cos(a)) * kMm;
        const auto y = static_cast<Length>(1150 * std::sin(a)) * kMm;
        l.result.upperPlacements.push_back(Place(i % 2, x, y, 300 * kMm, 300 * kMm, i % 2 == 1));
        l.result.lowerPlacements.push_back(Place(1 - i % 2, x, y, 300 * kMm, 300 * kMm, i % 2 == 0));
    }
    l.result.centerDeadHeight = 600 * kMm;
    MeasureLayoutResult(l.result, l.molds, &l.arm);
    l.result.requestedCount = l.result.placedCount;
    l.result.feasible = true;
    return l;
}

// Where a text record puts ink: its advances from its reference point, a character high, cut to
// its clip box.
QRectF InkOf(const emftest::TextOut& t)
{
    std::int32_t width = 0;
    for (const std::int32_t d : t.dx)
        width += d;
    const QRectF clip(QPointF(t.clip.left, t.clip.top), QPointF(t.clip.right, t.clip.bottom));
    return QRectF(t.reference.x, t.reference.y, width, std::abs(t.fontHeight)).intersected(clip);
}

// No text of the picture prints over another: names, the centre of gravity, notes and title. The
// names left out are those that would; a layout with room keeps every name.
TEST_F(Picture3D, NoTextPrintsOverAnother)
{
    struct Case {
        const char* what;
        Layout layout;
        float zoom;
        float angleH;
        float angleV;
        bool everyName;
    };
    Layout noted = Crowded();
    noted.note = QStringLiteral("Stub: a note on the picture's first line");
    const Case cases[] = {
        {"crowded", Crowded(), 1.0f, 45, 25, false},
        {"crowded, zoomed in", Crowded(), 1.4f, 45, 25, false},
        {"crowded from below", Crowded(), 1.0f, 120, -30, false},
        {"crowded from above, with a note", noted, 2.5f, 0, 89, false},
        {"six copies", Straight(), 1.0f, 45, 25, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Layout l = c.layout;
        l.zoom = c.zoom;
        l.angleH = c.angleH;
        l.angleV = c.angleV;
        const emftest::Walk w = Drawn(l);
        std::vector<QRectF> inks;
        int names = 0;
        for (const emftest::TextOut& t : w.texts) {
            inks.push_back(InkOf(t));
            names += t.fontHeight == -18 && t.colour == EmfColourFromRgb(0x000000);
        }
        for (std::size_t i = 0; i < inks.size(); ++i)
            for (std::size_t j = i + 1; j < inks.size(); ++j)
                EXPECT_FALSE(inks[i].intersects(inks[j]))
                    << w.texts[i].text.toStdString() << " / " << w.texts[j].text.toStdString();
        const std::size_t copies =
            UpperOrSinglePlacements(l.result).size() + LowerPlacements(l.result).size();
        if (c.everyName)
            EXPECT_EQ(static_cast<std::size_t>(names), copies);
        else
            EXPECT_GE(names, 6);
    }
}

// A saved picture cannot be panned: a zoom past 1 enlarges only as far as every copy stays whole
// in the scene's area, moving the view the least that keeps them there. Where the copies leave
// room, the zoom enlarges about the scene's centre as before.
TEST(Frame3D, AZoomPastOneKeepsEveryCopyInThePicture)
{
    Layout small = Straight();
    small.result = LayoutResult();
    small.result.upperPlacements = {Place(0, 0, 0, 200 * kMm, 200 * kMm)};
    small.result.centerDeadHeight = 600 * kMm;
    MeasureLayoutResult(small.result, small.molds, &small.arm);
    struct Case {
        const char* what;
        Layout layout;
    };
    for (const Case& c : {Case{"straight", Straight()}, Case{"offset", Offset()}, Case{"crowded", Crowded()},
                          Case{"no arm", NoArm()}, Case{"one small copy", small}}) {
        for (const float angleH : {45.0f, 160.0f, 300.0f}) {
            for (const float zoom : {1.0f, 1.4f, 2.0f, 2.5f}) {
                SCOPED_TRACE(testing::Message() << c.what << " H " << angleH << " zoom " << zoom);
                Layout l = c.layout;
                l.angleH = angleH;
                l.zoom = 1.0f;
                const Layout3DFrame fitted = FrameLayout3D(l.Input());
                l.zoom = zoom;
                const Layout3DFrame f = FrameLayout3D(l.Input());
                const ViewBounds3D& b = f.copyBounds;
                ASSERT_LE(b.minX, b.maxX);
                EXPECT_GE(f.view.centreX + b.minX * f.view.scale, 28 - 1e-6);
                EXPECT_LE(f.view.centreX + b.maxX * f.view.scale, 1472 + 1e-6);
                EXPECT_GE(f.view.centreY + b.minY * f.view.scale, 28 - 1e-6);
                EXPECT_LE(f.view.centreY + b.maxY * f.view.scale, 926 + 1e-6);
                EXPECT_GE(f.view.scale, fitted.view.scale * (1 - 1e-12));
                EXPECT_LE(f.view.scale, zoom * fitted.view.scale * (1 + 1e-12));
                if (c.layout.result.placedCount == 1) {
                    EXPECT_NEAR(f.view.scale, zoom * fitted.view.scale, 1e-9);
                }
            }
        }
    }
}

// ---- Whole pictures -------------------------------------------------------------------

TEST_F(Picture3D, StraightArmPicture)
{
    const Layout l = Straight();
    const emftest::Walk w = Drawn(l);
    EXPECT_EQ(w.frame, (emftest::Rect{0, 0, 39688, 25929}));

    // Envelope disc first of the scene: a circle of radius E x scale about the scene centre.
    const Layout3DFrame f = FrameLayout3D(l.Input());
    const double r = f.envelopeRadiusMm * f.view.scale;
    ASSERT_EQ(ShapesWith(w, 42, 0xF0F8FF), 1);
    for (const auto& s : w.shapes) {
        if (s.type == 42 && s.brushColour == EmfColourFromRgb(0xF0F8FF)) {
            EXPECT_EQ(s.box, (emftest::Rect{PixelRound(f.view.centreX - r), PixelRound(f.view.centreY - r),
                                            PixelRound(f.view.centreX + r), PixelRound(f.view.centreY + r)}));
            EXPECT_EQ(s.penColour, EmfColourFromRgb(0xC6DCF0));
        }
    }
    // Two disc faces, the structure, the octagonal beam with its end cap.
    EXPECT_EQ(ShapesWith(w, 86, 0xF2F8FC), 1);
    EXPECT_EQ(ShapesWith(w, 86, 0xEAF2F8), 1);
    EXPECT_EQ(ShapesWith(w, 86, 0xC4CED7), 2 + 1);  // column caps, beam end cap
    EXPECT_EQ(ShapesWith(w, 86, 0xD6DDE4), 4);  // collar caps
    EXPECT_GT(PolygonsWithPen(w, 0x6C7784), 8);

    // Labels: the tall copy leaves the envelope and is marked; names in the mold's list.
    EXPECT_NE(FindText(w, QStringLiteral("Tall D !")), nullptr);
    EXPECT_NE(FindText(w, QStringLiteral("模具丙")), nullptr);
    EXPECT_NE(FindText(w, QStringLiteral("Round B")), nullptr);
    const emftest::TextOut* label = FindText(w, QStringLiteral("Tank A"));
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->fontHeight, -18);
    EXPECT_EQ(label->clip.right - label->clip.left, 88);
    EXPECT_EQ(label->clip.bottom - label->clip.top, 20);
    // Corner dots: red circles of 8 pixels on the corners outside the envelope only.
    int dots = 0;
    for (const auto& s : w.shapes) {
        if (s.type == 42 && s.brushColour == EmfColourFromRgb(0xEF4444)) {
            ++dots;
            EXPECT_EQ(s.box.right - s.box.left, 8);
            EXPECT_EQ(s.penColour, EmfColourFromRgb(0x991B1B));
        }
    }
    EXPECT_GT(dots, 0);
    EXPECT_LT(dots, 8);

    // Centre of gravity marker, its coordinates, the stub note, the title.
    const emftest::TextOut* note = FindText(w, l.note);
    ASSERT_NE(note, nullptr);
    EXPECT_EQ(note->clip, (emftest::Rect{12, 8, 1488, 28}));
    const emftest::TextOut* title = TextStartingWith(w, QStringLiteral("3D | "));
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->clip, (emftest::Rect{12, 950, 1488, 972}));
    EXPECT_EQ(title->fontWeight, 700);
    EXPECT_EQ(title->colour, EmfColourFromRgb(0xB45309));  // placed, with warnings
    EXPECT_NE(FindText(w, QStringLiteral("Red corner markers show molds outside the rotation envelope or "
                                         "inside the center dead height.")),
              nullptr);
    const emftest::TextOut* cg = TextStartingWith(w, QStringLiteral("("));
    ASSERT_NE(cg, nullptr);
    EXPECT_EQ(cg->colour, EmfColourFromRgb(0x991B1B));
    EXPECT_EQ(cg->fontHeight, -14);
    EXPECT_TRUE(cg->text.endsWith(QStringLiteral(") mm")));
    int markers = 0;
    for (const auto& s : w.shapes)
        markers += s.type == 43 && s.nullBrush && s.penColour == EmfColourFromRgb(0xDC143C);
    EXPECT_EQ(markers, 2);
}

// Faces of one style share a pen and brush, and past the styles kept at once the one used longest
// ago makes room: a hundred and fifty copies of one mold take a few pens and brushes, a hundred and
// fifty molds of their own colours each keep their colours with the object table small, and every
// object is selected and deleted in order (the walk checks it).
TEST_F(Picture3D, FacesShareThePensAndBrushesOfTheirStyles)
{
    constexpr int kCopies = 150;
    const auto drawn = [](bool ownColours) {
        Layout l;
        l.arm = StraightArm();
        l.molds.clear();
        for (int i = 0; i < (ownColours ? kCopies : 1); ++i) {
            l.molds.push_back(Mold(QStringLiteral("M%1").arg(i), 100 * kMm, 100 * kMm, 80 * kMm, 5.0,
                                   0x102030 + i * 0x010203));
            l.molds.back().seq = i + 1;
        }
        for (int i = 0; i < kCopies; ++i)
            l.result.upperPlacements.push_back(Place(ownColours ? i : 0, (i % 13 - 6) * 120 * kMm,
                                                     (i / 13 - 6) * 120 * kMm, 100 * kMm, 100 * kMm));
        l.result.centerDeadHeight = 600 * kMm;
        MeasureLayoutResult(l.result, l.molds, &l.arm);
        l.result.requestedCount = l.result.placedCount;
        l.result.feasible = true;
        return Drawn(l);
    };
    const auto polygons = [](const emftest::Walk& w) {
        std::set<std::uint32_t> fills;
        std::uint32_t count = 0;
        for (const emftest::Shape& shape : w.shapes) {
            if (shape.type == 86 || shape.type == 3) {  // POLYGON16, POLYGON
                ++count;
                fills.insert(shape.brushColour);
            }
        }
        return std::pair(count, fills.size());
    };

    const emftest::Walk one = drawn(false);
    EXPECT_GT(polygons(one).first, static_cast<std::uint32_t>(4 * kCopies));
    EXPECT_LT(one.createdObjects, polygons(one).first / 8);

    const emftest::Walk own = drawn(true);
    const auto [count, fills] = polygons(own);
    EXPECT_GE(fills, static_cast<std::size_t>(kCopies));
    EXPECT_LE(own.createdObjects, 2 * count);
    EXPECT_LE(own.maxLiveObjects, 2u * 64u + 8u);
}

TEST_F(Picture3D, ShownCountDrawsTheFirstCopiesOnly)
{
    Layout l = Straight();
    l.shown = 2;
    const emftest::Walk w = Drawn(l);
    EXPECT_NE(FindText(w, QStringLiteral("Tank A")), nullptr);
    EXPECT_NE(FindText(w, QStringLiteral("Round B")), nullptr);
    EXPECT_EQ(FindText(w, QStringLiteral("模具丙")), nullptr);
    EXPECT_EQ(FindText(w, QStringLiteral("Tall D !")), nullptr);
    EXPECT_NE(TextStartingWith(w, QStringLiteral("3D | Geometry Warnings | Arm RM-3000 | Visible 2 / 6")),
              nullptr);
}

TEST_F(Picture3D, OffsetArmPicture)
{
    const Layout l = Offset();
    const emftest::Walk w = Drawn(l);
    // No filled envelope circle, one disc, the three boxes of the post, stub and beam.
    EXPECT_EQ(ShapesWith(w, 42, 0xF0F8FF), 0);
    EXPECT_EQ(ShapesWith(w, 86, 0xF2F8FC), 1);
    EXPECT_EQ(ShapesWith(w, 86, 0xEAF2F8), 0);
    EXPECT_EQ(PolygonsWithPen(w, 0x6C7784), 18);
    // Eight meridians of 49 points in their colour.
    int meridians = 0;
    for (const auto& s : w.shapes) {
        meridians += (s.type == 87 || s.type == 4) && s.penColour == EmfColourFromRgb(0x99AAB5)
                     && s.points.size() == 49;
    }
    EXPECT_EQ(meridians, 8);
    // The one spider is counted alone, and no note tells of an empty lower arm it does not have.
    EXPECT_NE(TextStartingWith(w, QStringLiteral("3D | Partial | Arm OA-2400 | Visible 3 / 3 | Upper 3 | ")),
              nullptr);
    for (const auto& t : w.texts)
        EXPECT_FALSE(t.text.contains(QStringLiteral("Lower"))) << t.text.toStdString();
}

TEST_F(Picture3D, EmptyLayoutPicture)
{
    const Layout l = Empty();
    const emftest::Walk w = Drawn(l);
    const emftest::TextOut* title = TextStartingWith(w, QStringLiteral("3D | "));
    ASSERT_NE(title, nullptr);
    EXPECT_TRUE(title->text.contains(QStringLiteral(" | Visible 0 / 0 | Upper 0 Lower 0 | ")));
    EXPECT_EQ(title->colour, EmfColourFromRgb(0xDC143C));
    // No label, marker, coordinate text or footnote; the discs and the arm are there.
    EXPECT_EQ(w.texts.size(), 1u);
    EXPECT_EQ(ShapesWith(w, 86, 0xF2F8FC), 1);
    EXPECT_EQ(ShapesWith(w, 86, 0xEAF2F8), 1);
}

TEST_F(Picture3D, LayoutWithoutArmShowsMoldsAsStoredAndNoArm)
{
    const Layout l = NoArm();
    const emftest::Walk w = Drawn(l);
    // No discs, no arm structure, no spider-plane rings; the envelope as for a straight arm.
    EXPECT_EQ(PolygonsWithPen(w, 0x4682B4), 0);
    EXPECT_EQ(PolygonsWithPen(w, 0x8AA7C1), 0);
    EXPECT_EQ(PolygonsWithPen(w, 0x6C7784), 0);
    EXPECT_EQ(ShapesWith(w, 42, 0xF0F8FF), 1);
    // Every copy drawn, none judged: bare names, no red dots.
    for (const char* name : {"Tank A", "Round B", "模具丙", "Tall D"}) {
        EXPECT_NE(FindText(w, QString::fromUtf8(name)), nullptr) << name;
    }
    EXPECT_EQ(ShapesWith(w, 42, 0xEF4444), 0);
    const emftest::TextOut* title = TextStartingWith(w, QStringLiteral("3D | "));
    ASSERT_NE(title, nullptr);
    EXPECT_TRUE(title->text.contains(QStringLiteral(" | Arm  | Visible 6 / 6 | ")))
        << title->text.toStdString();
    EXPECT_TRUE(title->text.contains(QStringLiteral("Dead Height 600 mm"))) << title->text.toStdString();
}

TEST_F(Picture3D, ViewedFromBelowPaintsTheUpperSideFirst)
{
    Layout l = Straight();
    l.angleV = -30.0f;
    const emftest::Walk below = Drawn(l);
    l.angleV = 30.0f;
    const emftest::Walk above = Drawn(l);
    auto firstIndex = [](const emftest::Walk& w, std::uint32_t brushRgb) {
        for (std::size_t i = 0; i < w.shapes.size(); ++i) {
            if (w.shapes[i].type == 86 && w.shapes[i].brushColour == EmfColourFromRgb(brushRgb))
                return i;
        }
        return w.shapes.size();
    };
    // The upper disc face (F2F8FC) against the lower one (EAF2F8).
    EXPECT_LT(firstIndex(above, 0xEAF2F8), firstIndex(above, 0xF2F8FC));
    EXPECT_LT(firstIndex(below, 0xF2F8FC), firstIndex(below, 0xEAF2F8));
}

TEST_F(Picture3D, AbsurdFiguresStillGiveASoundPicture)
{
    Layout l = Straight();
    l.result.upperPlacements.push_back(Place(0, 4'000'000'000'000'000'000, -4'000'000'000'000'000'000, 1, 1));
    l.result.lowerPlacements.push_back(Place(99, -5 * kMm, 7 * kMm, -300 * kMm, 0, true));
    l.result.centerOfGravityX = std::numeric_limits<double>::quiet_NaN();
    l.result.axialOffset = std::numeric_limits<double>::infinity();
    l.angleH = 1e30f;
    l.angleV = std::numeric_limits<float>::quiet_NaN();
    l.zoom = std::numeric_limits<float>::infinity();
    const emftest::Walk w = Drawn(l);
    // The scene is fitted to the canvas, so even at the largest zoom every point fits 16 bits.
    EXPECT_EQ(w.polygon32 + w.polyline32, 0u);
    EXPECT_NE(TextStartingWith(w, QStringLiteral("3D | ")), nullptr);

    Layout huge = Straight();
    huge.result.spiderRadius = std::numeric_limits<Length>::max();
    huge.result.envelopeRadius = std::numeric_limits<Length>::max();
    huge.result.centerDeadHeight = std::numeric_limits<Length>::max();
    Drawn(huge);
}

TEST_F(Picture3D, CentreOfGravityFarOffTheCanvasStaysDefined)
{
    // A centre of gravity read from a damaged file, finite but far beyond the pixel range in
    // every direction: the marker and its label are drawn off the canvas, with sound records.
    for (const double far : {1e300, -1e300, 3e9, -3e9}) {
        Layout l = Straight();
        l.result.centerOfGravityX = far;
        l.result.centerOfGravityY = -far;
        l.result.axialOffset = far;
        const emftest::Walk w = Drawn(l);
        EXPECT_NE(TextStartingWith(w, QStringLiteral("3D | ")), nullptr) << far;
        int markers = 0;
        for (const auto& s : w.shapes)
            markers += s.type == 43 && s.nullBrush && s.penColour == EmfColourFromRgb(0xDC143C);
        EXPECT_EQ(markers, 2) << far;
    }
}

TEST_F(Picture3D, FileAndConverters)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("p3d.emf"));
    QString error;
    ASSERT_TRUE(RenderLayout3DEmfFile(path, Straight().Input(), &error)) << error.toStdString();
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), RenderLayout3DEmf(Straight().Input()));
    LayoutPicture3DInput none;
    EXPECT_FALSE(RenderLayout3DEmfFile(dir.filePath(QStringLiteral("none.emf")), none, &error));

    if (emftest::FindProgram(QStringLiteral("emf2svg-conv")).isEmpty())
        GTEST_SKIP() << "emf2svg-conv missing";
    for (const Layout& l : {Straight(), Offset(), Empty(), NoArm()}) {
        const QString svg = emftest::EmfToSvg(RenderLayout3DEmf(l.Input()));
        ASSERT_FALSE(svg.isEmpty());
        EXPECT_TRUE(svg.contains(QStringLiteral("3D | ")));
    }
}

// ---- Golden pictures ------------------------------------------------------------------

// SHA-256 of what a picture draws: its records without the header, the fonts and the texts, and
// without the records that make, select and delete pens and brushes, with each shape's pen and
// brush as it was drawn: the solids, faces, shades and their colours and the order they are painted
// in, however the objects are made and kept. Text placement rests on the fonts the machine has, so
// it is left to the tests above.
std::string GeometryDigest(const QByteArray& emf)
{
    constexpr std::uint32_t kHeader = 1, kSelectObject = 37, kCreatePen = 38, kCreateBrush = 39,
                            kDeleteObject = 40, kCreateFont = 82, kTextOut = 84;
    const emftest::Walk w = emftest::WalkEmf(emf);
    EXPECT_TRUE(w.ok()) << w.errorText();
    QCryptographicHash hash(QCryptographicHash::Sha256);
    for (const emftest::Record& r : w.records) {
        switch (r.type) {
        case kHeader:
        case kSelectObject:
        case kCreatePen:
        case kCreateBrush:
        case kDeleteObject:
        case kCreateFont:
        case kTextOut: break;
        default: hash.addData(QByteArrayView(emf).sliced(r.offset, r.size));
        }
    }
    for (const emftest::Shape& shape : w.shapes) {
        const std::array<std::uint32_t, 5> state{shape.penColour, static_cast<std::uint32_t>(shape.penWidth),
                                                 shape.nullPen ? 1u : 0u, shape.brushColour,
                                                 shape.nullBrush ? 1u : 0u};
        hash.addData(QByteArrayView(reinterpret_cast<const char*>(state.data()),
                                    static_cast<qsizetype>(sizeof state)));
    }
    return hash.result().toHex().toStdString();
}

TEST_F(Picture3D, GoldenPicturesKeepTheirGeometryBytes)
{
    struct Case {
        const char* name;
        Layout layout;
        const char* digest;
    };
    const auto view = [](Layout l, float h, float v, float zoom = 1.0f) {
        l.angleH = h;
        l.angleV = v;
        l.zoom = zoom;
        return l;
    };
    Layout shown = Straight();
    shown.shown = 4;
    Layout inches = Offset();
    inches.unit = LengthUnit::Inch;
    const Case cases[] = {
        {"straight", Straight(), "71a99545e38049a93a687cbda3db94d5047e7b205e124fcc2b453415d5d371fc"},
        {"straight from below", view(Straight(), 45, -30),
         "474614dfcf13736d3f1a4771ec9dabe62cb69a47f9264c5a0a277d0f24299af5"},
        {"straight top-down", view(Straight(), 0, 89.5f),
         "521619c26d25304f5330bb985fe9c5b0de70833055b61995550b60a25b2bacca"},
        {"straight edge-on", view(Straight(), 130, 0.2f, 1.8f),
         "27f3cf3da007bfe0013f0f7467260e214a31dbd9f2bd37f0653daeb9cb366f01"},
        {"straight turned", view(Straight(), -160, 40, 0.6f),
         "961793c1625d08b0021a6077a9e43458890f2dcba90f91364b7fa60a193f50dd"},
        {"straight, four shown", shown, "0ad5aa8af067a86c630a7db13ecd2648e21fd0bba6feecd07f930e0c814ac9ae"},
        {"offset", Offset(), "4b9ccfc63879b8fcee5297c14aa7f68f1793bddeeb565ca85fa8f9290a4e784a"},
        {"offset from below", view(Offset(), 300, -55, 2.2f),
         "7df8fb74c09a80952b54b787ddc0355a3c2453d449f4df27837a40980882cbaf"},
        {"offset top-down, inches", view(inches, 90, 90),
         "36f17af881c820c5483b21a0f04a296593c6595e223a33e85d22a80c188966bd"},
        {"empty", Empty(), "b3ee63ddadcac89d5ca9bea780f12adfb32453118c6402f40018f7e273a6f3b1"},
        {"no arm", NoArm(), "a89c77208a92a95bb723fcdaea63714fc415e4184b9c24281ef07d3582afd5b4"},
    };
    for (const Case& c : cases) {
        const std::string actual = GeometryDigest(RenderLayout3DEmf(c.layout.Input()));
        EXPECT_EQ(actual, c.digest) << c.name;
    }
}

}  // namespace

#if defined(__SANITIZE_ADDRESS__)
// Fontconfig keeps its caches until the process ends; that is not ours to free.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libfontconfig.so\n";
}
#endif
