/*
 * Checks the notes drawn over the 3D scene: tag boxes, their texts, the points they hang on, the
 * visual laid on a disc and the wire lines of the offset envelope. Box and text tests run on plain
 * numbers, while the others build a view with Frame and compare each anchor with ProjectPoint3d
 * and ViewDepth3d of a model point worked out by hand. Only the visual is really painted, through
 * a Canvas, and judged by its pixels. Placements and results count y the other way from the scene,
 * so their y is negated on the way.
 */
#include "drawing/Canvas.h"
#include "drawing/Scene3dAnnotations.h"
#include "drawing/Scene3dLayers.h"

#include "Scene3dFixtures.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include <cmath>

namespace {

using namespace scene3d_fixtures;

// The model origin lands at (400, 250), the middle of the 800 x 500 view used below, and 0.1 pixel
// per mm makes a 2000 mm disc 200 pixels wide. A non-zero major turns the simulated parts about
// the major axis.
SceneFrame3d Frame(float h, float v, float major = 0.0f)
{
    View3d view;
    view.angleH = h;
    view.angleV = v;
    view.scale = 0.1f;
    view.centreX = 400.0f;
    view.centreY = 250.0f;
    return MakeSceneFrame3d(view, major, 0.0f);
}

// The width is the text plus 16, held between 92 and 150, and the box is centred on the anchor
// before it is pushed 4 pixels inside the view. A text of 100 gives 116, so x = 400 - 58 = 342; at
// anchor 790 the limit 800 - 116 - 4 = 680 wins.
TEST(Scene3dAnnotations, RiserTagBoxIsSizedByItsTextAndKeptInsideTheView)
{
    struct Case {
        QPointF anchor;
        int textWidth;
        QRectF box;
    };
    const Case cases[] = {
        {{400, 250}, 50, {354, 239, 92, 22}},  // at least 92 wide
        {{400, 250}, 100, {342, 239, 116, 22}},  // text width + 16
        {{400, 250}, 200, {325, 239, 150, 22}},  // at most 150, the text still centred in it
        {{790, 250}, 100, {680, 239, 116, 22}},  // near the right edge: Wc - w - 4
        {{10, 250}, 100, {4, 239, 116, 22}},  // near the left edge
        {{400, 5}, 100, {342, 4, 116, 22}},  // near the top
        {{400, 495}, 100, {342, 474, 116, 22}},  // near the bottom: Hc - 26
    };
    for (const Case& c : cases)
        EXPECT_EQ(RiserTagBox(c.anchor, c.textWidth, 800, 500), c.box) << c.anchor.x() << "," << c.anchor.y();
}

// The width is the text plus 12, rounded up and at least 112, so 150.2 gives 163. The box starts
// 10 right of the marker and 18 above it. It flips once the marker is within width + 18 of the
// right edge: at 670 for a width of 112, at 619 for 163. Flipped, it ends at the marker itself,
// 619 - 163 = 456.
TEST(Scene3dAnnotations, CentreOfMassTagFitsItsTextAndFlipsAtTheRightAndTopEdges)
{
    struct Case {
        QPointF marker;
        double textWidth;
        QRectF box;
    };
    const Case cases[] = {
        {{400, 250}, 90, {410, 232, 112, 18}},
        {{670, 250}, 90, {558, 232, 112, 18}},  // within 130 px of the right edge: left of the marker
        {{669, 250}, 90, {679, 232, 112, 18}},
        {{400, 26}, 90, {410, 36, 112, 18}},  // within 26 px of the top: below the marker
        {{400, 27}, 90, {410, 9, 112, 18}},
        {{400, 250}, 100, {410, 232, 112, 18}},  // the text fills the usual box
        {{400, 250}, 150.2, {410, 232, 163, 18}},  // a longer one widens it
        {{619, 250}, 150.2, {456, 232, 163, 18}},  // and flips it earlier
        {{618, 250}, 150.2, {628, 232, 163, 18}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CentreOfMassTagBox(c.marker, 800, c.textWidth), c.box)
            << c.marker.x() << "," << c.marker.y() << " " << c.textWidth;
}

// Millimetres keep up to three decimals and inches five, with trailing zeros dropped: -1 / 25.4 =
// -0.0393701 becomes -0.03937. A value that rounds to zero must lose its minus sign too, as
// -0.0004 does.
TEST(Scene3dAnnotations, CentreOfMassTextInMillimetresAndInches)
{
    struct Case {
        Point3d point;
        LengthUnit unit;
        const char* text;
    };
    const Case cases[] = {
        {{159.524, -95.238, 307.143}, LengthUnit::Millimetre, "(159.524, -95.238, 307.143)"},
        {{0.0, -0.0004, 12.5}, LengthUnit::Millimetre, "(0, 0, 12.5)"},
        {{25.4, -12.7, 0.0}, LengthUnit::Inch, "(1, -0.5, 0)"},
        {{100.0, 0.0, -1.0}, LengthUnit::Inch, "(3.93701, 0, -0.03937)"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CentreOfMassText(c.point, c.unit), QString::fromUtf8(c.text));
}

TEST(Scene3dAnnotations, CentreOfMassFollowsTheSimulationAndRefusesBrokenFigures)
{
    LayoutResult result;
    result.centerOfGravityX = 100;
    result.centerOfGravityY = 40;
    result.axialOffset = -300;
    const std::optional<Point3d> point = CentreOfMassPoint3d(result);
    ASSERT_TRUE(point);
    EXPECT_EQ(CentreOfMassText(SimulationRotate(Frame(45, 25), *point), LengthUnit::Millimetre),
              QStringLiteral("(100, -40, -300)"));
    // A quarter turn of the major axis carries (x, y) to (-y, x).
    EXPECT_EQ(CentreOfMassText(SimulationRotate(Frame(45, 25, 90), *point), LengthUnit::Millimetre),
              QStringLiteral("(40, 100, -300)"));

    // 2e7 is finite, so a test for NaN and infinity alone would let it through; the magnitude has
    // to be limited as well.
    for (const double broken : {std::nan(""), static_cast<double>(INFINITY), 2e7}) {
        LayoutResult bad = result;
        bad.axialOffset = broken;
        EXPECT_FALSE(CentreOfMassPoint3d(bad)) << broken;
    }
}

// The riser of 200 mm is shown with its sign and in the chosen unit, 200 / 25.4 = 7.87402 in; the
// language changes only the word.
TEST(Scene3dAnnotations, RiserTagTextsAndLean)
{
    const std::vector<MoldRecord> molds = Molds();
    const ArmModel arm = OffsetArm();
    const LayoutResult result = OffsetLayout(molds, arm);
    struct Case {
        UiLanguage language;
        LengthUnit unit;
        const char* text;
    };
    const Case cases[] = {{UiLanguage::English, LengthUnit::Millimetre, "Riser +200 mm"},
                          {UiLanguage::Chinese, LengthUnit::Millimetre, "增高 +200 mm"},
                          {UiLanguage::English, LengthUnit::Inch, "Riser +7.87402 in"}};
    for (const Case& c : cases) {
        const std::optional<RiserTag3d> tag =
            MakeRiserTag3d(Frame(45, 25), arm, 0, 1150, result, c.language, c.unit);
        ASSERT_TRUE(tag);
        EXPECT_EQ(tag->text, QString::fromUtf8(c.text));
    }

    // The tag point stands 92 mm (0.08 R) off the centre of mass towards the viewer, half way up
    // the riser.
    for (const float h : {45.0f, 225.0f}) {
        const SceneFrame3d frame = Frame(h, 25);
        const std::optional<RiserTag3d> tag =
            MakeRiserTag3d(frame, arm, 0, 1150, result, UiLanguage::English, LengthUnit::Millimetre);
        ASSERT_TRUE(tag);
        // The offset goes on x and y alike and changes sign when the view turns from 45 to 225
        // degrees, so the tag stays on the viewer's side. In z, -1200 is the spider plane and 100
        // is half of the 200 mm riser.
        const double off = h < 90 ? 92.0 : -92.0;
        const Point3d point{result.centerOfGravityX + off, -result.centerOfGravityY + off, -1200 + 100};
        EXPECT_NEAR(tag->anchor.x(), ProjectPoint3d(frame, point).x(), 1e-4);
        EXPECT_NEAR(tag->anchor.y(), ProjectPoint3d(frame, point).y(), 1e-4);
        EXPECT_DOUBLE_EQ(tag->depth, ViewDepth3d(frame, point) + 2.0);
    }
}

TEST(Scene3dAnnotations, LabelsSitOnTheCopyTopAndCarryTheirMarks)
{
    const std::vector<MoldRecord> molds = Molds();
    const PlacedMold placement = Place(0, 100, 200, 600, 400);
    const SceneFrame3d frame = Frame(45, 25);
    struct Case {
        bool outside, dead;
        const char* text;
    };
    const Case cases[] = {{false, false, "Tank A"},
                          {true, false, "Tank A !"},
                          {false, true, "Tank A *"},
                          {true, true, "Tank A !"}};
    for (const Case& c : cases) {
        const CopyState3d copy{&placement, SpiderSide::Upper, 450, 750, c.outside, c.dead};
        const SceneLabel3d label = MakeMoldLabel3d(frame, copy, molds);
        EXPECT_EQ(label.text, QString::fromUtf8(c.text));
        EXPECT_DOUBLE_EQ(label.depth, ViewDepth3d(frame, {100, -200, 750}) + 1.0);
        EXPECT_EQ(label.anchor, ProjectPoint3d(frame, {100, -200, 750}));
    }
}

TEST(Scene3dAnnotations, TheVisualLiesOnTheDiscWithItsFirstPixelAtMinusRMinusR)
{
    // Straight down the axis the image's pixel (0, 0) sits on model (-R, -R) and the image spans
    // 2R x scale pixels.
    QImage visual(4, 4, QImage::Format_ARGB32);
    visual.fill(0xFF0000FF);
    visual.setPixel(0, 0, 0xFFFF0000);
    QImage target(800, 500, QImage::Format_ARGB32_Premultiplied);
    target.fill(0xFFFFFFFF);
    const SceneFrame3d frame = Frame(0, 90);
    {
        QPainter painter(&target);
        Canvas canvas(painter);
        DrawVisualOnDisc3d(canvas, frame, &visual, 1000, 0);
    }
    const QPointF corner = ProjectPoint3d(frame, {-1000, -1000, 0});
    // Four pixels across 2000 mm make each 500 mm wide, so pixel (0, 0) covers -1000 to -500 and
    // pixel (1, 0) covers -500 to 0 along x. The point (-800, -800) is 1131 mm from the axis,
    // beyond the radius, so this also shows that the image is not clipped to the circle.
    const QPointF inFirst = ProjectPoint3d(frame, {-800, -800, 0});  // inside pixel (0, 0)
    const QPointF inSecond = ProjectPoint3d(frame, {-300, -800, 0});  // inside pixel (1, 0)
    EXPECT_NEAR(ProjectPoint3d(frame, {1000, 1000, 0}).x() - corner.x(), 200, 1e-3);
    const QRgb first = target.pixel(inFirst.toPoint());
    const QRgb second = target.pixel(inSecond.toPoint());
    EXPECT_GT(qRed(first), qBlue(first)) << std::hex << first;
    EXPECT_GT(qBlue(second), qRed(second)) << std::hex << second;
    // Both red and blue have no green, so what is left comes from the white below: 255 x 0.64 =
    // 163.
    EXPECT_NEAR(qGreen(first), 255 * 0.64, 4);  // drawn at opacity 0.36 over white

    // Seen edge-on the image is skipped; only the outline is drawn, and without a visual nothing.
    QImage edge(800, 500, QImage::Format_ARGB32_Premultiplied);
    edge.fill(0xFFFFFFFF);
    {
        QPainter painter(&edge);
        Canvas canvas(painter);
        DrawVisualOnDisc3d(canvas, Frame(0, 0), &visual, 1000, 0);
        DrawVisualOnDisc3d(canvas, Frame(0, 90), nullptr, 1000, 0);
    }
    int red = 0;
    int untouched = 0;
    for (int y = 0; y < edge.height(); ++y)
        for (int x = 0; x < edge.width(); ++x) {
            // The red pixel at opacity 0.36 over white would give red 255 and blue about 163, well
            // past the margin of 20.
            red += qRed(edge.pixel(x, y)) > qBlue(edge.pixel(x, y)) + 20 ? 1 : 0;
            untouched += edge.pixel(x, y) == 0xFFFFFFFFu ? 1 : 0;
        }
    EXPECT_EQ(red, 0);
    // Edge-on, the disc shrinks to a line about 200 pixels long, while a filled one of radius 100
    // would change over 31000 pixels.
    EXPECT_GT(untouched, 800 * 500 - 800);
}

// A ring needs some radius at its height, so none is made at the top, where the envelope has
// narrowed to the axis. A spoke still reaches that height: it is an open line whose last point
// lies on the axis.
TEST(Scene3dAnnotations, RingsAndMeridiansOfTheOffsetEnvelope)
{
    const OffsetArmEnvelope env = ComputeOffsetArmEnvelope(OffsetArm(), 1150);
    const SceneFrame3d frame = Frame(45, 25);
    EXPECT_TRUE(MakeRing3d(frame, env, 0, 0x558EB6DB, 1.2f));
    EXPECT_EQ(MakeRing3d(frame, env, 0, 0x558EB6DB, 1.2f)->points.size(), 56);
    EXPECT_FALSE(MakeRing3d(frame, env, OffsetArmEnvelopeTop(env), 0x338EB6DB, 1.0f));  // no width left
    const WireLine3d spoke = MakeSpoke3d(frame, env, OffsetArmEnvelopeTop(env), 0.0);
    EXPECT_FALSE(spoke.closed);
    ASSERT_EQ(spoke.points.size(), 49);
    // The meridian closes onto the axis at the envelope's top.
    const QPointF top = ProjectPoint3d(frame, {0, 0, EnvelopeZFromHeight(env, OffsetArmEnvelopeTop(env))});
    EXPECT_NEAR(spoke.points.back().x(), top.x(), 1e-4);
    EXPECT_NEAR(spoke.points.back().y(), top.y(), 1e-4);
}

}  // namespace
