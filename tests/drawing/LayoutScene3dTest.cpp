/*
 * Checks the 3D layout view at two levels: the lists of faces, labels, markers and wires that
 * BuildLayoutScene3d returns, and the pixels that DrawLayout3dScene paints into an off-screen
 * image. The fixture supplies molds, a straight arm, an offset arm and a layout for both, and the
 * tests change copies of these to reach the edge cases. Several tests build a scene and render the
 * same data with equal size and options, then use the scene's frame or anchors to find the pixel
 * to examine; the two calls must agree or the wrong place is sampled. The last test covers a pane
 * painted ahead through PaneImageAhead and compares it with one painted directly.
 */
#include "drawing/LayoutScene3d.h"

#include "Scene3dFixtures.h"
#include "drawing/Canvas.h"

#include <gtest/gtest.h>

#include <QColor>
#include <QDir>
#include <QImage>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <limits>
#include <memory>
#include <tuple>

namespace {

using namespace scene3d_fixtures;

// The image starts fully transparent, so a test that finds opaque white knows that the scene
// painted its own background there.
QImage Render(const Scene3dData& data, const Scene3dOptions& options, QSize size = QSize(800, 500))
{
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    DrawLayout3dScene(painter, size, data, options);
    // The painter must let go of the image before it is returned, since an image should not be
    // copied or read while a painter is still active on it.
    painter.end();
    return image;
}

// Writes pictures for a person to look at. The results of mkpath and save are not checked, so a
// folder that cannot be written does not change a test's outcome.
void SavePng(const QImage& image, const QString& name)
{
    const QString folder = QStringLiteral(HV_BINARY_DIR "/test_output/drawing3d");
    QDir().mkpath(folder);
    image.save(folder + QLatin1Char('/') + name + QStringLiteral(".png"));
}

// Only the four angles are set; zoom, unit, language and the active flag keep their defaults
// unless a test sets them afterwards.
Scene3dOptions View(float h, float v, float major = 0, float minor = 0)
{
    Scene3dOptions options;
    options.viewAngleH = h;
    options.viewAngleV = v;
    options.simMajorDeg = major;
    options.simMinorDeg = minor;
    return options;
}

// Rounds down instead of towards zero: -0.5 becomes -1, not 0, so a point just off the left or top
// edge does not land on a pixel inside the image.
QPoint Pixel(QPointF p)
{
    return QPoint(static_cast<int>(std::floor(p.x())), static_cast<int>(std::floor(p.y())));
}

// Compares the three colour channels one by one and ignores alpha. A single channel outside the
// tolerance is enough to fail.
bool Near(QRgb pixel, Argb expected, int tolerance)
{
    return std::abs(qRed(pixel) - static_cast<int>((expected >> 16) & 0xFF)) <= tolerance
           && std::abs(qGreen(pixel) - static_cast<int>((expected >> 8) & 0xFF)) <= tolerance
           && std::abs(qBlue(pixel) - static_cast<int>(expected & 0xFF)) <= tolerance;
}

// Pixels in a shade of the colour: the colour times one factor between 0.45 and 1 (faces are
// shaded, never tinted).
int ShadeInk(const QImage& image, Argb colour)
{
    // The factor is measured on the strongest channel, where rounding weighs least, so the colour
    // needs a channel above zero. For 0x3A7BD5 the base is 58, 123, 213: a pixel of 29, 62, 107
    // gives f = 107 / 213 = 0.502, predicts 29.1 and 61.8 for the others, and counts.
    const int base[] = {static_cast<int>((colour >> 16) & 0xFF), static_cast<int>((colour >> 8) & 0xFF),
                        static_cast<int>(colour & 0xFF)};
    const int strongest =
        static_cast<int>(std::max_element(std::begin(base), std::end(base)) - std::begin(base));
    int ink = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QRgb p = image.pixel(x, y);
            const int seen[] = {qRed(p), qGreen(p), qBlue(p)};
            const double f = static_cast<double>(seen[strongest]) / base[strongest];
            // The slack above 1 is for rounding. White fails here for a base of 213, as 255 / 213
            // is 1.2, which keeps the background out of the count.
            if (f < 0.45 || f > 1.01)
                continue;
            bool shade = true;
            for (int i = 0; i < 3; ++i)
                shade = shade && std::abs(seen[i] - f * base[i]) <= 3.0;
            ink += shade ? 1 : 0;
        }
    }
    return ink;
}

bool Places(const std::vector<PlacedMold>& copies, std::int32_t mold)
{
    return std::any_of(copies.begin(), copies.end(),
                       [mold](const PlacedMold& p) { return p.moldIndex == mold; });
}

// The members are initialised in the order they are declared, and the two layouts are computed
// from the molds and arms above them, so that order must stay. Each test gets a fresh fixture and
// may change its members freely.
class LayoutScene3dTest : public testing::Test {
protected:
    std::vector<MoldRecord> molds = Molds();
    ArmModel straight = StraightArm();
    ArmModel offset = OffsetArm();
    LayoutResult straightResult = StraightLayout(molds, straight);
    LayoutResult offsetResult = OffsetLayout(molds, offset);
};

TEST_F(LayoutScene3dTest, FitLeavesMarginsThenZooms)
{
    struct Case {
        float w, h;
        double rb;
        float zoom;
        float scale, cx, cy;
    };
    // The expected values follow from margins of 56 px across and 26 px down: 400 x 300 leaves 344
    // x 274, and the smaller side over a span of 2 x 1000 gives 274 / 2000 = 0.137. The centre is
    // that of the remaining area, 28 + 344 / 2 = 200 and 12 + 274 / 2 = 149. In the last row the
    // span would be 0.4 and is raised to 1.
    const Case cases[] = {
        {400, 300, 1000, 1, 0.137f, 200, 149},
        {400, 300, 1000, 2, 0.274f, 200, 149},  // zoom about the fitted centre
        {40, 300, 1000, 1, 0.0005f, 28.5f, 149},  // narrower than 57 px: aw = 1
        {800, 500, 0.2, 1, 474.0f / 1.0f, 400, 249},  // span is at least 1 mm
    };
    for (const Case& c : cases) {
        const View3d view = FitView3d(c.w, c.h, c.rb, c.zoom, 45, 25);
        EXPECT_NEAR(view.scale, c.scale, 1e-6) << c.w << "x" << c.h;
        EXPECT_FLOAT_EQ(view.centreX, c.cx);
        EXPECT_FLOAT_EQ(view.centreY, c.cy);
    }
}

TEST_F(LayoutScene3dTest, SceneListsOfAStraightAndAnOffsetArm)
{
    const Scene3d s = BuildLayoutScene3d(QSize(800, 500), {straightResult, molds, &straight}, View(45, 25));
    // The lists below mean nothing for another kind of scene, so the test stops here if the kind
    // is wrong.
    ASSERT_EQ(s.kind, Scene3d::Kind::Scene);
    EXPECT_EQ(s.upperDisc.size(), 42u);
    EXPECT_EQ(s.lowerDisc.size(), 42u);
    EXPECT_EQ(s.structureFaces.size(), 4 * 24u + 9u);  // collars, shaft, core, centre bar
    EXPECT_TRUE(s.farPost.empty() && s.nearPost.empty());
    EXPECT_EQ(s.upperGroups.size(), 4u);
    EXPECT_EQ(s.lowerGroups.size(), 2u);
    // One term for each copy, four here and two on the lower spider, in line with the group counts
    // above.
    EXPECT_EQ(s.upperMoldFaces.size(), 8u + 26u + 8u + 8u);
    EXPECT_EQ(s.lowerMoldFaces.size(), 8u + 26u);
    EXPECT_EQ(s.upperLabels.size(), 4u);  // the unnamed mold still has a label, an empty one
    EXPECT_EQ(s.upperLabels[2].text, QStringLiteral("Tall !"));
    EXPECT_FALSE(s.upperMarkers.empty());
    EXPECT_LE(s.upperMarkers.size(), 8u);
    EXPECT_TRUE(s.lowerMarkers.empty());
    EXPECT_TRUE(s.silhouette);
    EXPECT_EQ(s.wires.size(), 3u + 1u + 2u);  // sphere circles, axis, spider-plane rims
    EXPECT_FALSE(s.riserTag);

    const Scene3d o = BuildLayoutScene3d(QSize(800, 500), {offsetResult, molds, &offset}, View(45, 25));
    EXPECT_TRUE(o.hasDiscFace);
    EXPECT_TRUE(o.lowerDisc.empty());
    EXPECT_TRUE(o.structureFaces.empty());
    // The post's 27 faces are shared between the two lists according to the camera, so the sum is
    // fixed while the parts are not. With 12 beyond the disc at +25 degrees, 15 are left on the
    // near side.
    EXPECT_EQ(o.farPost.size() + o.nearPost.size(), 6u + 6u + 6u + 9u);
    EXPECT_FALSE(o.silhouette);
    ASSERT_TRUE(o.riserTag);
    EXPECT_EQ(o.riserTag->text, QStringLiteral("Riser +200 mm"));
    // The viewer above: the post below the split and the riser beam lie beyond the disc.
    EXPECT_EQ(o.farPost.size(), 12u);
    // Seen from below, the same split changes sides: the 12 faces that were far are now near, and
    // the other 15 are far.
    const Scene3d below = BuildLayoutScene3d(QSize(800, 500), {offsetResult, molds, &offset}, View(45, -25));
    EXPECT_EQ(below.nearPost.size(), 12u);
    EXPECT_EQ(below.farPost.size(), 15u);
}

TEST_F(LayoutScene3dTest, StraightArmWithoutDeadHeightHasNoHubNorRims)
{
    ArmModel arm = straight;
    arm.straightCenterDeadHeight = 0;
    // The layout is computed again from the changed arm, because the fixture's result still
    // belongs to an arm with a dead height.
    const LayoutResult result = StraightLayout(molds, arm);
    const Scene3d s = BuildLayoutScene3d(QSize(800, 500), {result, molds, &arm}, View(45, 25));
    EXPECT_TRUE(s.structureFaces.empty());
    EXPECT_EQ(s.lowerDisc.size(), 42u);
    // Of the six wires of the ordinary straight arm, the two spider-plane rims drop out; the three
    // sphere circles and the axis stay.
    EXPECT_EQ(s.wires.size(), 4u);
}

TEST_F(LayoutScene3dTest, DeadZoneOverlayAndStarMarkAtBuilderLevel)
{
    // The solver never lets a copy reach between the spiders, so the overlay is built here from a
    // copy state that says it does.
    const Scene3d s = BuildLayoutScene3d(QSize(800, 500), {straightResult, molds, &straight}, View(45, 25));
    // Only this copy is altered. The scene stays as it was built and still supplies the planes and
    // camera for the calls below.
    CopyState3d copy = s.copies[0];
    copy.zLow = 0;  // reaches 450 mm down into the dead zone
    copy.inDeadZone = true;
    copy.outsideEnvelope = false;
    std::vector<FaceGroup3d> groups;
    std::vector<CornerMarker3d> markers;
    std::vector<SceneLabel3d> labels;
    AddCopyToScene3d(s, copy, molds, {groups, markers, labels});
    // The first group is the body and the second is the overlay for the part inside the dead zone.
    ASSERT_EQ(groups.size(), 2u);
    EXPECT_EQ(groups[1].faces.size(), 6u);  // the overlay has no orientation marks
    // The top byte of the fill is its alpha: 0xCC is 204 of 255, or 80 percent, so the body stays
    // visible under the overlay.
    for (const Face3d& face : groups[1].faces)
        EXPECT_EQ(face.fill >> 24, 0xCCu);
    ASSERT_EQ(labels.size(), 1u);
    EXPECT_EQ(labels[0].text, QStringLiteral("Tank A *"));

    copy.outsideEnvelope = true;  // " !" wins over " *"
    // The list is emptied so that its first entry is the label of the next call and not the one
    // already checked.
    labels.clear();
    AddCopyToScene3d(s, copy, molds, {groups, markers, labels});
    EXPECT_EQ(labels[0].text, QStringLiteral("Tank A !"));

    // The spider plane lies at 450, so a copy starting at 447 reaches 3 mm below it. The copy is
    // still flagged as being in the dead zone, but gets its body group alone.
    copy.zLow = 447;  // a band of 3 mm is too thin to show
    copy.outsideEnvelope = false;
    groups.clear();
    AddCopyToScene3d(s, copy, molds, {groups, markers, labels});
    EXPECT_EQ(groups.size(), 1u);
}

TEST_F(LayoutScene3dTest, UnknownMoldGetsPaletteBodyWithoutLabel)
{
    LayoutResult result = straightResult;
    // -70 is no valid index into the molds, so neither a name nor a height can be looked up for
    // this copy. A known mold without a name is treated differently: it still gets a label, with
    // empty text.
    result.upperPlacements = {Place(-70, 0, 0, 400, 400)};
    result = Measured(std::move(result), molds, straight);
    const Scene3d s = BuildLayoutScene3d(QSize(800, 500), {result, molds, &straight}, View(45, 25));
    ASSERT_EQ(s.upperGroups.size(), 1u);
    EXPECT_TRUE(s.upperLabels.empty());
    EXPECT_DOUBLE_EQ(s.copies[0].zHigh - s.copies[0].zLow, 260);  // the default height
    // The opaque alpha is added to match the faces' fill. At least one face has to carry the base
    // colour exactly, without shading.
    const Argb base = 0xFF000000u | MoldBaseColour(molds, -70);
    bool found = false;
    for (const Face3d& face : s.upperGroups[0].faces)
        found = found || face.fill == base;
    EXPECT_TRUE(found);
}

TEST_F(LayoutScene3dTest, UnusableCameraValuesDrawTheDefaultScene)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const QImage reference = Render({straightResult, molds, &straight}, View(45, 25));
    struct Case {
        float h, v, zoom, major, minor;
    };
    // The usable values in each row equal those of the reference, so the pictures match only if
    // every bad value is replaced by its default. Finite values count as bad too when they are
    // absurd: a zoom of 1e9 must give the default picture, not a merely limited zoom.
    const Case cases[] = {{nan, 25, 1, 0, 0},     {45, inf, 1, 0, 0},      {45, 25, nan, 0, 0},
                          {45, 25, 0, 0, 0},      {45, 25, -3, 0, 0},      {45, 25, 1e9f, 0, 0},
                          {45, 25, 1, nan, -inf}, {1e30f, -1e30f, 1, 0, 0}};
    for (const Case& c : cases) {
        Scene3dOptions options = View(c.h, c.v, c.major, c.minor);
        options.viewZoom = c.zoom;
        EXPECT_EQ(Render({straightResult, molds, &straight}, options), reference)
            << c.h << " " << c.v << " " << c.zoom << " " << c.major << " " << c.minor;
    }
}

TEST_F(LayoutScene3dTest, BrokenCentreOfMassLeavesOutItsTagAndTheRiserTag)
{
    LayoutResult result = offsetResult;
    // Only the height of the mass is broken at this point; its position across the spider is still
    // good.
    result.axialOffset = std::numeric_limits<double>::quiet_NaN();
    const Scene3d s = BuildLayoutScene3d(QSize(800, 500), {result, molds, &offset}, View(45, 25));
    EXPECT_TRUE(s.riserTag);  // the riser tag stands on the spider plane, not at the mass's height
    // This is finite as a double but far beyond the range of a float, so a test for NaN and
    // infinity on the double alone would let it through.
    result.centerOfGravityX = 1e300;
    const Scene3d t = BuildLayoutScene3d(QSize(800, 500), {result, molds, &offset}, View(45, 25));
    EXPECT_FALSE(t.riserTag);
    // Drawing the same broken data has to come to an end; the pixels are not examined.
    const QImage image = Render({result, molds, &offset}, View(45, 25));
    EXPECT_FALSE(image.isNull());
}

TEST_F(LayoutScene3dTest, CentreOfMassTagHoldsItsWholeText)
{
    // A load with long coordinates and no copies, so nothing else on the spiders is red.
    LayoutResult result;
    result.spiderRadius = 1300000;
    result.envelopeRadius = 1700000;
    result.centerDeadHeight = 900000;
    // The count says that something is loaded although both placement lists are empty, which gives
    // a centre of mass without any copy being drawn.
    result.placedCount = 1;
    result.centerOfGravityX = -1234.5678;
    result.centerOfGravityY = 987.654;
    result.axialOffset = -456.789;
    // The two units give texts of different length, so the box has to follow the text and cannot
    // have one fixed width.
    for (const LengthUnit unit : {LengthUnit::Millimetre, LengthUnit::Inch}) {
        SCOPED_TRACE(static_cast<int>(unit));
        Scene3dOptions options = View(45, 25);
        options.unit = unit;
        const Scene3d scene = BuildLayoutScene3d(QSize(800, 500), {result, molds, &straight}, options);
        const QImage image = Render({result, molds, &straight}, options);
        SavePng(image, unit == LengthUnit::Inch ? QStringLiteral("centre_of_mass_tag_inch")
                                                : QStringLiteral("centre_of_mass_tag_mm"));
        const QPointF marker = ProjectPoint3d(scene.frame, *CentreOfMassPoint3d(result));
        // With the marker below row 26, the middle row is at least 17 and the scan from 7 rows
        // above to 7 below starts at row 10 or later, inside the image.
        ASSERT_GT(marker.y(), 26);  // the tag stands above the marker
        // The box's fill across its middle row, and the text's ink in its rows.
        const int middle = static_cast<int>(marker.y()) - 9;
        // The limits start crossed over. If no fill is found, no x lies between them, all ink
        // counts as spilled and both checks below fail.
        int fillLeft = 800, fillRight = -1;
        for (int x = 0; x < 800; ++x) {
            // Only the outermost matches matter, so letters that interrupt the fill along this row
            // do no harm.
            if (Near(image.pixel(x, middle), 0xFFFCE7E7, 2)) {
                fillLeft = std::min(fillLeft, x);
                fillRight = std::max(fillRight, x);
            }
        }
        int ink = 0, spilled = 0;
        for (int y = middle - 7; y <= middle + 7; ++y) {
            for (int x = 0; x < 800; ++x) {
                const QRgb p = image.pixel(x, y);
                // This range picks the dark red of the letters. The crimson 0xDC143C has a red of
                // 220 and stays out of it, and so does the pale fill with its high green and blue.
                if (qRed(p) > 110 && qRed(p) < 200 && qGreen(p) < 80 && qBlue(p) < 80)
                    ++(x > fillLeft && x < fillRight ? ink : spilled);
            }
        }
        EXPECT_GT(ink, 30);
        EXPECT_EQ(spilled, 0) << "box " << fillLeft << ".." << fillRight;
    }
}

// Two spiders carrying the same copies, the lower ones a little aside, so their labels meet
// when seen along the axis; one more lower copy stands alone.
TEST_F(LayoutScene3dTest, LabelsOfHiddenCopiesNeverPrintOverTheSeenOnes)
{
    std::vector<MoldRecord> coolers = {
        Mold(QStringLiteral("Cooler box"), 600 * kMm, 400 * kMm, 300 * kMm, 0x3A7BD5, false, 40.0)};
    LayoutResult stacked;
    // The third number moves the lower copy by that much in x and by half of it back in y: the
    // first pair stands at (-500, 450) above and (-460, 430) below.
    for (const auto& [x, y, aside] : {std::tuple{-500, 450, 40}, {450, 400, 120}, {0, -600, 120}}) {
        stacked.upperPlacements.push_back(Place(0, x, y, 600, 400));
        stacked.lowerPlacements.push_back(Place(0, x + aside, y - aside / 2, 600, 400));
    }
    // This copy must be added last, because the test later takes its label from the end of the
    // lower list.
    stacked.lowerPlacements.push_back(Place(0, -700, -350, 600, 400));
    stacked = Measured(std::move(stacked), coolers, straight);
    // Both reduced layouts are taken after measuring and are not measured again, so radii and
    // centre of mass stay equal and the pictures can differ only through the removed copies.
    LayoutResult upperOnly = stacked;
    upperOnly.lowerPlacements.clear();
    LayoutResult lowerOnly = stacked;
    lowerOnly.upperPlacements.clear();

    // Pixels round the labels' anchors that differ between two pictures.
    const auto changedRound = [](const QImage& a, const QImage& b, const std::vector<SceneLabel3d>& labels) {
        int changed = 0;
        for (const SceneLabel3d& label : labels)
            for (int y = -9; y <= 9; ++y)
                for (int x = -45; x <= 45; ++x) {
                    const QPoint p = Pixel(label.anchor) + QPoint(x, y);
                    // The bounds are tested first, as reading a pixel outside the image is
                    // invalid. A window that hangs over the edge just counts fewer pixels.
                    changed += a.rect().contains(p) && a.pixel(p) != b.pixel(p) ? 1 : 0;
                }
        return changed;
    };
    const struct {
        float angleV;
        const LayoutResult* alone;  // the seen side's copies without the hidden side's
        bool upperSeen;
        bool lowerSeen;
    } views[] = {{90, &upperOnly, true, false}, {-90, &lowerOnly, false, true}, {0, nullptr, true, true}};
    for (const auto& view : views) {
        SCOPED_TRACE(view.angleV);
        const Scene3dOptions options = View(45, view.angleV);
        const Scene3d scene = BuildLayoutScene3d(QSize(800, 500), {stacked, coolers, &straight}, options);
        ASSERT_EQ(scene.upperLabels.size(), 3u);
        ASSERT_EQ(scene.lowerLabels.size(), 4u);
        for (const SceneLabel3d& label : scene.upperLabels)
            EXPECT_EQ(label.seen, view.upperSeen);
        for (const SceneLabel3d& label : scene.lowerLabels)
            EXPECT_EQ(label.seen, view.lowerSeen);
        const QImage image = Render({stacked, coolers, &straight}, options);
        // Seen edge-on, neither spider hides the other, so there is no picture of one side alone
        // to compare with.
        if (!view.alone)
            continue;
        if (view.angleV == 90)
            SavePng(image, QStringLiteral("stacked_top_view"));
        // The seen copies' labels read as if the other spider carried nothing.
        const QImage alone = Render({*view.alone, coolers, &straight}, options);
        // Not one pixel may differ, so even a faint label of a hidden copy has to give way
        // wherever it would touch a seen one.
        EXPECT_EQ(changedRound(image, alone, view.upperSeen ? scene.upperLabels : scene.lowerLabels), 0);
        // The copy standing alone keeps a faint label: grey ink, never black.
        if (view.angleV == 90) {
            const SceneLabel3d& lone = scene.lowerLabels.back();
            // The comparison picture has no lower copies, so a difference round this anchor shows
            // that something is still drawn for the hidden one.
            EXPECT_GT(changedRound(image, alone, {lone}), 20);
            int darkest = 255;
            for (int y = -9; y <= 9; ++y)
                for (int x = -45; x <= 45; ++x)
                    darkest = std::min(darkest, qGreen(image.pixel(Pixel(lone.anchor) + QPoint(x, y))));
            // Black letters would bring the minimum down towards 0; grey ones keep it above 90.
            EXPECT_GT(darkest, 90);
        }
    }
}

TEST_F(LayoutScene3dTest, DegenerateLayoutsStillGiveASanePicture)
{
    LayoutResult zero = straightResult;  // copies on a spider of radius 0 in an envelope of 0
    zero.spiderRadius = 0;
    zero.envelopeRadius = 0;
    LayoutResult far = straightResult;  // a copy kilometres out, one of negative size
    // The coordinates do not fit a signed 32-bit integer, so narrowing them on the way to the
    // scene would move the copy to a wrong place.
    far.upperPlacements.push_back(Place(0, 4'000'000'000, -4'000'000'000, 600, 400));
    far.lowerPlacements.push_back(Place(1, 0, 0, -500, -500, true));
    LayoutResult empty;
    for (const LayoutResult* result : {&zero, &far, &empty}) {
        const Scene3d s = BuildLayoutScene3d(QSize(800, 500), {*result, molds, &straight}, View(45, 25));
        EXPECT_TRUE(std::isfinite(s.frame.view.scale) && s.frame.view.scale > 0.0f);
        // A layout radius of 0 has to be raised to a small positive length, which keeps scales and
        // ratios built on it finite.
        EXPECT_GE(s.R, 0.001);
        const QImage image = Render({*result, molds, &straight}, View(45, 25));
        // The corner must stay opaque white: the background is painted, and neither the distant
        // copy nor a degenerate shape spills over it.
        EXPECT_EQ(image.pixel(2, 2), 0xFFFFFFFFu);
    }
}

TEST_F(LayoutScene3dTest, TinyPaneDrawsItsBackgroundOnly)
{
    for (const QSize size : {QSize(1, 1), QSize(5, 400), QSize(400, 3)}) {
        const QImage image = Render({straightResult, molds, &straight}, View(45, 25), size);
        // ASSERT ends the test at the first wrong pixel, where EXPECT could report hundreds.
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                ASSERT_EQ(image.pixel(x, y), 0xFFFFFFFFu) << size.width() << "x" << size.height();
    }
}

TEST_F(LayoutScene3dTest, NoArmShowsTheMessageOnly)
{
    for (const UiLanguage language : {UiLanguage::English, UiLanguage::Chinese}) {
        Scene3dOptions options = View(45, 25);
        options.language = language;
        // Even an active pane gets no frame without an arm, although the layout still holds
        // copies.
        options.active = true;
        const QImage image = Render({straightResult, molds, nullptr}, options);
        SavePng(image,
                language == UiLanguage::English ? QStringLiteral("no_arm_en") : QStringLiteral("no_arm_zh"));
        int grey = 0;
        int other = 0;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                const QRgb p = image.pixel(x, y);
                if (p == 0xFFFFFFFFu)
                    continue;
                // The pane is 500 high, so the message belongs within 19 rows of row 250. Grey
                // outside that band counts as other, just like any coloured pixel.
                const bool greyish = qRed(p) == qGreen(p) && qGreen(p) == qBlue(p);
                (greyish && std::abs(y - 250) < 20 ? grey : other) += 1;
            }
        }
        EXPECT_GT(grey, 50);
        EXPECT_EQ(other, 0);  // no frame, no scene
    }
}

TEST_F(LayoutScene3dTest, StraightArmRenderShowsCornerDotsWhereTheyProject)
{
    const Scene3dData data{straightResult, molds, &straight};
    const Scene3d s = BuildLayoutScene3d(QSize(800, 500), data, View(45, 25));
    const QImage image = Render(data, View(45, 25));
    SavePng(image, QStringLiteral("straight_45_25"));
    // Without this check an empty list would pass unnoticed, since 0 red dots would be compared
    // with -1.
    ASSERT_FALSE(s.upperMarkers.empty());
    int red = 0;
    for (const CornerMarker3d& marker : s.upperMarkers)
        red += Near(image.pixel(Pixel(marker.centre)), 0xFFEF4444, 40) ? 1 : 0;
    EXPECT_GE(red, static_cast<int>(s.upperMarkers.size()) - 1);  // a label may cover one
}

TEST_F(LayoutScene3dTest, UpperTopFaceShowsFromAboveAndHidesFromBelow)
{
    const Scene3dData data{straightResult, molds, &straight};
    const Scene3d scene = BuildLayoutScene3d(QSize(800, 500), data, View(45, 25));
    // The unnamed mold's label is empty, so no text can cover the centre of its top face where the
    // colour is sampled.
    const CopyState3d& unnamed = scene.copies[3];
    const Point3d topCentre{ModelX3d(unnamed.placement->x), ModelY3d(unnamed.placement->y), unnamed.zHigh};
    const Argb base = 0xFFC03060;

    const Scene3d above = BuildLayoutScene3d(QSize(800, 500), data, View(45, 25));
    const QImage fromAbove = Render(data, View(45, 25));
    EXPECT_TRUE(Near(fromAbove.pixel(Pixel(ProjectPoint3d(above.frame, topCentre))), base, 3));

    const Scene3d below = BuildLayoutScene3d(QSize(800, 500), data, View(45, -25));
    const QImage fromBelow = Render(data, View(45, -25));
    SavePng(fromBelow, QStringLiteral("straight_45_-25"));
    // The point is projected with the camera below, which gives the pixel where the top face would
    // show if nothing hid it. One channel more than 40 away from the base is enough to pass.
    const QRgb seen = fromBelow.pixel(Pixel(ProjectPoint3d(below.frame, topCentre)));
    EXPECT_FALSE(Near(seen, base, 40)) << std::hex << seen;
}

TEST_F(LayoutScene3dTest, OffsetArmRenderShowsTheRiserTag)
{
    const Scene3dData data{offsetResult, molds, &offset};
    Scene3dOptions options = View(45, 25);
    options.active = true;
    const Scene3d s = BuildLayoutScene3d(QSize(800, 500), data, options);
    const QImage image = Render(data, options);
    SavePng(image, QStringLiteral("offset_45_25"));
    ASSERT_TRUE(s.riserTag);
    // The pane size passed here must be that of the rendered image, or the box is worked out for
    // another place.
    const QRectF box = RiserTagBox(s.riserTag->anchor, EstimateTextWidth(s.riserTag->text), 800, 500);
    // Three pixels in from the left edge at mid height lies in the padding before the text, so the
    // sample is fill and not a letter.
    const QRgb inside = image.pixel(Pixel(QPointF(box.left() + 3, box.center().y())));
    // The pale box over whatever lies behind it.
    EXPECT_TRUE(qRed(inside) > 220 && qRed(inside) >= qGreen(inside) && qGreen(inside) > qBlue(inside))
        << std::hex << inside;
    // The middle of the top edge samples the outline. The wide tolerance allows for a line blended
    // with its surroundings by antialiasing.
    const QRgb edge = image.pixel(Pixel(QPointF(box.center().x(), box.top())));
    EXPECT_TRUE(Near(edge, 0xFFE87600, 60)) << std::hex << edge;
    EXPECT_TRUE(Near(image.pixel(1, 250), 0xFFF9A800, 10));  // the active frame
}

TEST_F(LayoutScene3dTest, WithoutCopiesNoMassMarkerNorRiserTagAndTheFrameOnlyWhenActive)
{
    LayoutResult empty;
    // The riser height is set as for a loaded arm, so the missing tag can only come from the lack
    // of copies.
    empty.offsetArmRiserHeight = 200 * kMm;
    empty = Measured(std::move(empty), molds, offset);
    const Scene3d s = BuildLayoutScene3d(QSize(800, 500), {empty, molds, &offset}, View(45, 25));
    EXPECT_FALSE(s.riserTag);
    const QImage idle = Render({empty, molds, &offset}, View(45, 25));
    int crimson = 0;
    for (int y = 0; y < idle.height(); ++y)
        for (int x = 0; x < idle.width(); ++x)
            crimson += Near(idle.pixel(x, y), 0xFFDC143C, 30) ? 1 : 0;
    EXPECT_EQ(crimson, 0);
    // The same pixel holds the frame's colour in an active pane.
    EXPECT_EQ(idle.pixel(1, 250), 0xFFFFFFFFu);
}

TEST_F(LayoutScene3dTest, PicturesFromSeveralViews)
{
    struct Shot {
        const char* name;
        float h, v, major, minor;
    };
    const Shot shots[] = {{"45_25", 45, 25, 0, 0},
                          {"45_-25", 45, -25, 0, 0},
                          {"0_90", 0, 90, 0, 0},
                          {"sim_30_20", 45, 25, 30, 20}};
    const LayoutResult many = RoundCopies(molds, straight, 40);
    for (const Shot& shot : shots) {
        const QString suffix = QString::fromLatin1(shot.name);
        Scene3dOptions options = View(shot.h, shot.v, shot.major, shot.minor);
        const QImage a = Render({straightResult, molds, &straight}, options);
        const QImage b = Render({offsetResult, molds, &offset}, options);
        // Unit and language change only after the first two pictures, which keep the defaults; the
        // third thus tries both settings together with a larger pane.
        options.unit = LengthUnit::Inch;
        options.language = UiLanguage::Chinese;
        const QImage c = Render({many, molds, &straight}, options, QSize(1000, 600));
        SavePng(a, QStringLiteral("view_straight_") + suffix);
        SavePng(b, QStringLiteral("view_offset_") + suffix);
        SavePng(c, QStringLiteral("view_round40_") + suffix);
        // Each mold of a layout shows in shades of its colour from every view; the others do not.
        const struct {
            const QImage& image;
            const LayoutResult& result;
        } pictures[] = {{a, straightResult}, {b, offsetResult}, {c, many}};
        for (const auto& p : pictures) {
            for (std::size_t m = 0; m < molds.size(); ++m) {
                const auto mold = static_cast<std::int32_t>(m);
                const int ink = ShadeInk(p.image, static_cast<Argb>(molds[m].colorRgb));
                // From below, the upper disc hides the copies standing on it.
                const bool upperSeen = shot.v > 0 || !IsDualSpiderResult(p.result);
                const bool onUpper = Places(UpperOrSinglePlacements(p.result), mold);
                // A mold found solely on a hidden upper spider falls through both branches, as
                // parts of it may still stick out past the disc. A mold on neither spider may
                // reach a few stray pixels, hence the limit of 20 instead of 0.
                if (Places(LowerPlacements(p.result), mold) || (upperSeen && onUpper)) {
                    EXPECT_GT(ink, 150) << shot.name << " mold " << m;
                } else if (!onUpper) {
                    EXPECT_LT(ink, 20) << shot.name << " mold " << m;
                }
            }
        }
    }
}

}  // namespace

// A pane painted ahead on a pool thread is the pane painted in place, pixel for pixel, at the
// painter's place; painted for another size or font, or for a painter that scales, it is not used.
TEST_F(LayoutScene3dTest, APanePaintedAheadIsThePanePaintedInPlace)
{
    const QSize size(420, 300);
    const Scene3dOptions options = View(30, 20, 15, 5);
    const auto ahead = [&](PaneImageAhead& image, const QFont& font) {
        // The task owns its copies: the caller's data may be gone before it runs.
        auto copies = std::make_shared<const std::tuple<LayoutResult, std::vector<MoldRecord>, ArmModel>>(
            straightResult, molds, straight);
        // The task captures the shared pointer by value, which keeps the tuple alive as long as
        // the task exists. The arm's address handed to the scene points into that tuple, so it
        // stays valid during painting.
        return image.Start(size, 1.0, font, [copies, size, options](QPainter& painter) {
            const auto& [result, list, arm] = *copies;
            DrawLayout3dSceneOnThisThread(painter, size, Scene3dData{result, list, &arm}, options);
        });
    };
    const auto canvas = [] {
        QImage image(QSize(500, 360), QImage::Format_ARGB32_Premultiplied);
        // A solid grey ground makes any paint outside the pane show up when whole canvases are
        // compared.
        image.fill(Qt::gray);
        return image;
    };
    QImage inPlace = canvas();
    {
        // The inner block destroys the painter before the image is compared.
        QPainter painter(&inPlace);
        painter.translate(17, 23);
        DrawLayout3dScene(painter, size, Scene3dData{straightResult, molds, &straight}, options);
    }

    QImage blitted = canvas();
    PaneImageAhead image;
    {
        QPainter painter(&blitted);
        ASSERT_TRUE(ahead(image, painter.font()));
        painter.translate(17, 23);
        // One pixel of extra width is enough for a refusal. The refusal must not use up the
        // picture, as the next call still has to deliver it, and nothing here waits for the pool
        // in between.
        EXPECT_FALSE(image.Blit(painter, QSize(421, 300)));
        EXPECT_TRUE(image.Blit(painter, size));
    }
    // The comparison covers the grey border too, so a pane that landed off the translation of (17,
    // 23) would fail.
    EXPECT_EQ(blitted, inPlace);

    QImage refused = canvas();
    {
        QPainter painter(&refused);
        QFont other = painter.font();
        other.setPointSize(other.pointSize() + 3);
        ASSERT_TRUE(ahead(image, other));
        EXPECT_FALSE(image.Blit(painter, size));  // labels in another font
        // A new start on the same object replaces the picture in the other font, so only the
        // scaling can cause the next refusal.
        ASSERT_TRUE(ahead(image, painter.font()));
        painter.scale(2.0, 2.0);
        EXPECT_FALSE(image.Blit(painter, size));  // would not land pixel for pixel
        image.Clear();
        // With the scaling undone, size and font fit again, so this last refusal is due to Clear
        // alone.
        painter.resetTransform();
        EXPECT_FALSE(image.Blit(painter, size));
    }
    // A refused call must leave the target untouched, so that the caller can paint the pane in
    // place instead.
    EXPECT_EQ(refused, canvas());
}
