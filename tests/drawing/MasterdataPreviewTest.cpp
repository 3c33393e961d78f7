/*
 * Builds small arm and mold records, lays out their preview and checks the layout both as data and
 * as painted pixels. Most tests take the same two routes from one size, record and set of options:
 * the plan or geometry functions give lines, label boxes and corners, while Paint draws the whole
 * preview into an image that is probed at those places. The two routes agree only while size,
 * record and options are identical, so a change to one must be made to the other. Positions are
 * never hard-coded; colours, texts, counts and tolerances are. Several tests also save their
 * images for viewing by eye.
 */
#include "drawing/MasterdataPreview.h"

#include "model/ArmGeometry.h"

#include <QDir>
#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

namespace {

// Lengths are whole thousandths of a millimetre, so the default 1000000 is shown as "1000 mm". A
// dead height of 0 stands for an arm without that dimension.
ArmModel StraightArm(Length deadHeight = 1000000)
{
    ArmModel arm;
    arm.kind = ArmKind::Straight;
    arm.model = QStringLiteral("RS-3200");
    arm.rotationEnvelopeDiameter = 3200000;
    // The spider diameter is held twice, in the field for the straight kind and in the general
    // one. Tests that change it set both, so that the record stays consistent whichever field is
    // read.
    arm.straightSpiderDiameter = 2600000;
    arm.spiderDiameter = 2600000;
    arm.straightCenterDeadHeight = deadHeight;
    return arm;
}

// Passing 0 for either argument means the value is not given: without a spider Y its line is
// dropped, and without a horizontal envelope the width is worked out from the drawn arm.
ArmModel OffsetArm(Length spiderY = 1200000, Length horizontal = 3800000)
{
    ArmModel arm;
    arm.kind = ArmKind::Offset;
    arm.model = QStringLiteral("RS-3800 L");
    arm.offsetVertDiameter = 3600000;
    arm.rotationEnvelopeDiameter = 3600000;
    arm.offsetSpiderDiameter = 2400000;
    arm.spiderDiameter = 2400000;
    arm.offsetSpiderYOffset = spiderY;
    arm.offsetHorzDiameter = horizontal;
    return arm;
}

// The plain box the mold tests start from, 1200 x 800 x 650 mm. Height 0 makes a flat mold with
// two dimensions instead of three.
MoldRecord Mold(Length height = 650000)
{
    MoldRecord mold;
    mold.name = QStringLiteral("Water tank 500 L");
    mold.length = 1200000;
    mold.width = 800000;
    mold.height = height;
    // Two decimals on purpose: the caption test expects this rounded to "12.3 kg".
    mold.weightKg = 12.34;
    mold.moldCount = 4;
    return mold;
}

// Returns the finished preview in a format without premultiplied alpha, so colours can be compared
// channel by channel.
QImage Paint(QSize size, const MasterdataPreviewData& data, const MasterdataPreviewOptions& options = {})
{
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    // Black is a colour the preview's background does not have, so a pixel the preview fails to
    // cover stands out. The prompt test relies on this when it counts everything that is not
    // white.
    image.fill(Qt::black);
    QPainter painter(&image);
    DrawMasterdataPreview(painter, size, data, options);
    // The painter is still alive at the return, so it has to be ended here before the image is
    // read and converted.
    painter.end();
    return image.convertToFormat(QImage::Format_ARGB32);
}

// The pixel within a radius of the point that comes closest to the colour.
int ColourDistanceNear(const QImage& image, QPointF point, Argb colour, int radius = 1)
{
    // Larger than any real distance, which is at most 3 * 255 = 765. If the whole neighbourhood
    // lies outside the image this value is returned, and a "less than" check fails rather than
    // passing by accident.
    int best = 1 << 30;
    for (int dy = -radius; dy <= radius; ++dy) {
        for (int dx = -radius; dx <= radius; ++dx) {
            const int x = static_cast<int>(std::lround(point.x())) + dx;
            const int y = static_cast<int>(std::lround(point.y())) + dy;
            // Probes near the edge may reach past the image, where pixels must not be read.
            if (!image.rect().contains(x, y))
                continue;
            const QRgb p = image.pixel(x, y);
            // The distance is the sum of the differences in red, green and blue; alpha is ignored.
            // A pixel of 250, 250, 250 is 15 away from white. Limits of 6 therefore mean
            // practically the same colour, while 30 or more leaves room for smoothed edges.
            const int d = std::abs(qRed(p) - qRed(colour)) + std::abs(qGreen(p) - qGreen(colour))
                          + std::abs(qBlue(p) - qBlue(colour));
            best = std::min(best, d);
        }
    }
    return best;
}

// The directory lies under the build tree. The result of creating it is not checked, because a
// missing directory makes the save fail and with it the expectation.
void Save(const QImage& image, const QString& name)
{
    const QString dir = QStringLiteral(HV_BINARY_DIR "/shots/drawing");
    QDir().mkpath(dir);
    EXPECT_TRUE(image.save(dir + QLatin1Char('/') + name));
}

}  // namespace

TEST(MasterdataPreview, StraightArmSpiderDimensionOverThePaintedArm)
{
    const ArmModel arms[] = {StraightArm()};
    const QSize size(640, 480);
    MasterdataPreviewData data;
    data.subject = PreviewSubject::Arms;
    data.arms = arms;
    data.selected = 0;
    const MasterdataPreviewOptions options;
    const QImage image = Paint(size, data, options);
    Save(image, QStringLiteral("masterdata_preview_straight_arm.png"));

    // The layout is computed again from the same size, arm and options as the painting, so its
    // coordinates can be used directly as pixel positions.
    const std::vector<DimensionLine> lines =
        BuildArmDimensions(ArmPreviewFrame(size, arms[0], options), arms[0], options);
    // An assertion that stops the test, since the lines are indexed right after it.
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0].text, QStringLiteral("Spider dia 2600 mm"));
    EXPECT_EQ(lines[1].text, QStringLiteral("Rotation envelope 3200 mm"));
    EXPECT_EQ(lines[2].text, QStringLiteral("Center dead height 1000 mm"));
    EXPECT_EQ(lines[0].colour, kDimSpiderOrLength);
    EXPECT_EQ(lines[2].colour, kDimDeadHeight);
    const QPointF middle = (lines[0].from + lines[0].to) / 2;
    // The middle of the line is probed with a radius of one pixel, because the exact position may
    // fall between pixels and the stroke is blended with what lies beneath.
    EXPECT_LT(ColourDistanceNear(image, middle, kDimSpiderOrLength), 30);
    // The dead-height line stands upright between the two spider planes.
    EXPECT_NEAR(lines[2].from.x(), lines[2].to.x(), 1e-6);
    // Image y grows downwards, so a larger y at the start means the line runs from the lower end
    // to the upper one.
    EXPECT_GT(lines[2].from.y(), lines[2].to.y());

    // With a dead height of 0 there is nothing to measure between the planes, and the third line
    // is left out.
    const ArmModel flat[] = {StraightArm(0)};
    EXPECT_EQ(BuildArmDimensions(ArmPreviewFrame(size, flat[0], options), flat[0], options).size(), 2u);
}

TEST(MasterdataPreview, OffsetArmDimensions)
{
    const QSize size(640, 480);
    MasterdataPreviewOptions options;
    const ArmModel arm = OffsetArm();
    std::vector<DimensionLine> lines = BuildArmDimensions(ArmPreviewFrame(size, arm, options), arm, options);
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[1].text, QStringLiteral("Horizontal envelope 3800 mm"));
    EXPECT_EQ(lines[2].text, QStringLiteral("Vertical envelope 3600 mm"));
    EXPECT_EQ(lines[3].text, QStringLiteral("Spider Y 1200 mm"));
    EXPECT_EQ(lines[3].colour, kDimSpiderY);

    // No spider Y: no spider-Y line; no horizontal envelope: the drawn width is named.
    const ArmModel bare = OffsetArm(0, 0);
    lines = BuildArmDimensions(ArmPreviewFrame(size, bare, options), bare, options);
    ASSERT_EQ(lines.size(), 3u);
    // Repeats the fallback for a missing horizontal envelope: twice the half width, turned from
    // millimetres into thousandths. A half width of 1800 gives 3600000, and the lower bound of 1
    // keeps the result at 2000 or more even for an empty envelope.
    const OffsetArmEnvelope env = ComputeOffsetArmEnvelope(bare, 1200.0);
    const Length drawn = static_cast<Length>(std::llround(2 * std::max(env.halfWidth, 1.0) * 1000));
    // Changes the language for the rest of the test, so the painting and the last layout below are
    // both in Chinese. They must share it, as the texts are part of the layout.
    options.language = UiLanguage::Chinese;
    lines = BuildArmDimensions(ArmPreviewFrame(size, bare, options), bare, options);
    EXPECT_EQ(lines[1].text,
              QStringLiteral("横向包络 ") + FormatDisplayLength(drawn, LengthUnit::Millimetre));

    const ArmModel arms[] = {arm};
    MasterdataPreviewData data;
    data.subject = PreviewSubject::Arms;
    data.arms = arms;
    data.selected = 0;
    const QImage image = Paint(size, data, options);
    Save(image, QStringLiteral("masterdata_preview_offset_arm_zh.png"));
    // Every dimension line of the arm is drawn where it was laid out, in its colour (labels of
    // other lines may cover a part of it).
    lines = BuildArmDimensions(ArmPreviewFrame(size, arm, options), arm, options);
    ASSERT_EQ(lines.size(), 4u);
    for (const DimensionLine& line : lines) {
        int onLine = 0;
        // Takes 19 samples from 5 % to 95 % of the line, leaving out the ends. Twelve hits are
        // enough, because labels may hide a part.
        for (int i = 1; i < 20; ++i)
            onLine +=
                ColourDistanceNear(image, line.from + (line.to - line.from) * (i / 20.0), line.colour) < 30;
        EXPECT_GE(onLine, 12) << line.text.toStdString();
    }
}

// Labels of the dimensions never cover each other, a dimension's line (another's, or with
// `ownLine` their own too), or leave the pane. Full-text labels keep their usual size; a label left
// out (an empty box) counts as readable.
::testing::AssertionResult LabelsReadable(QSize size, const std::vector<DimensionLine>& lines,
                                          const std::vector<QRectF>& boxes, bool fullTexts = true,
                                          bool ownLine = false)
{
    // Lines and boxes are matched by index, so unequal counts would make the loops below read the
    // wrong label or run past the end.
    if (boxes.size() != lines.size())
        return ::testing::AssertionFailure() << boxes.size() << " boxes for " << lines.size() << " lines";
    const QRectF pane(QPointF(0, 0), QSizeF(size));
    for (std::size_t i = 0; i < boxes.size(); ++i) {
        const QString text = lines[i].text;
        // The label that was left out is skipped, but its dimension line is still tested against
        // the other boxes in their own rounds of the inner loop.
        if (boxes[i].isEmpty())
            continue;
        if (!pane.contains(boxes[i]))
            return ::testing::AssertionFailure() << text.toStdString() << " leaves the pane";
        // The expected box is built around the same centre, so a mismatch can come only from the
        // width or height, not from the position.
        if (fullTexts && boxes[i] != DimensionLabelBox(lines[i], boxes[i].center()))
            return ::testing::AssertionFailure() << text.toStdString() << " has another size";
        // Starts at 0 because a line crossing a box is a one-way relation and both directions need
        // a look, while two boxes need comparing once, hence j > i. Three shown labels give 3 box
        // pairs and 6 line checks, or 9 with ownLine.
        for (std::size_t j = 0; j < boxes.size(); ++j) {
            if (j > i && boxes[i].intersects(boxes[j]))
                return ::testing::AssertionFailure()
                       << text.toStdString() << " meets " << lines[j].text.toStdString();
            if ((ownLine || j != i) && DimensionLineMeets(lines[j], boxes[i]))
                return ::testing::AssertionFailure()
                       << "the line of " << lines[j].text.toStdString() << " crosses " << text.toStdString();
        }
    }
    return ::testing::AssertionSuccess();
}

TEST(MasterdataPreview, DimensionLabelsStayApartAndInsideThePane)
{
    // Covers arms with and without dead height, spider Y and horizontal envelope, besides wide and
    // narrow proportions between spider and envelope. Each changes how many labels compete for
    // space and where.
    const ArmModel arms[] = {
        StraightArm(),
        StraightArm(0),
        [] {
            ArmModel a = StraightArm(1500000);
            a.rotationEnvelopeDiameter = 4000000;
            a.straightSpiderDiameter = a.spiderDiameter = 2000000;
            return a;
        }(),
        [] {
            ArmModel a = StraightArm(800000);
            a.rotationEnvelopeDiameter = 2300000;
            a.straightSpiderDiameter = a.spiderDiameter = 1900000;
            return a;
        }(),
        OffsetArm(),
        OffsetArm(0, 0),
        OffsetArm(1800000, 4200000),
    };
    const QSize sizes[] = {{300, 250}, {400, 300},   {550, 600}, {560, 460}, {640, 480},
                           {800, 600}, {1000, 1000}, {400, 800}, {900, 300}};
    // Pairs of horizontal and vertical view angle, among them a negative vertical one and a steep
    // one. With 7 arms and 9 sizes they make 252 arm layouts.
    const float views[][2] = {{45, 25}, {120, 40}, {-30, -20}, {10, 70}};
    for (const ArmModel& arm : arms) {
        for (const QSize size : sizes) {
            for (const auto& view : views) {
                MasterdataPreviewOptions options;
                options.angleH = view[0];
                options.angleV = view[1];
                const ArmPreviewPlan plan = PlanArmPreview(size, arm, options);
                // A compact plan uses shortened texts, whose boxes may be smaller than those of
                // the full text, so the size comparison is switched off for it. The label must
                // stay clear of its own line as well.
                EXPECT_TRUE(LabelsReadable(size, plan.lines, plan.boxes, !plan.compact, true))
                    << arm.model.toStdString() << " " << size.width() << "x" << size.height() << " at "
                    << view[0] << "/" << view[1];
            }
        }
    }

    // The four molds differ in what decides the layout: no height, a height well above the
    // footprint, and a round mold whose length and width are equal.
    MoldRecord flat = Mold(0);
    MoldRecord tall = Mold(1200000);
    tall.length = tall.width = 500000;
    MoldRecord drum = Mold();
    drum.round = true;
    drum.length = drum.width = 900000;
    for (const MoldRecord& mold : {Mold(), flat, tall, drum}) {
        for (const QSize size : sizes) {
            for (const auto& view : views) {
                MasterdataPreviewOptions options;
                options.angleH = view[0];
                options.angleV = view[1];
                const MoldPreviewGeometry g = BuildMoldPreview(size, mold, options);
                // The mold geometry carries its labels and compact flag itself, so it goes through
                // the same check as the arm plan.
                EXPECT_TRUE(LabelsReadable(size, g.dimensions, g.labels, !g.compact, true))
                    << mold.height << " " << size.width() << "x" << size.height() << " at " << view[0] << "/"
                    << view[1];
            }
        }
    }

    // A pane too narrow for labels apart still keeps every label inside it.
    for (const QSize size : {QSize(140, 280), QSize(120, 120), QSize(100, 320)}) {
        // At these sizes overlap is accepted and just the containment is tested. An empty box
        // passes, since leaving a label out is a valid answer to a lack of room.
        const QRectF pane(QPointF(0, 0), QSizeF(size));
        for (const ArmModel& arm : arms) {
            MasterdataPreviewOptions options;
            for (const QRectF& box : PlanArmPreview(size, arm, options).boxes)
                EXPECT_TRUE(box.isEmpty() || pane.contains(box))
                    << arm.model.toStdString() << " " << size.width() << "x" << size.height();
        }
        for (const QRectF& box : BuildMoldPreview(size, Mold(), MasterdataPreviewOptions{}).labels)
            EXPECT_TRUE(box.isEmpty() || pane.contains(box)) << size.width() << "x" << size.height();
    }

    // For a person: the preview that hid the spider's label under the envelope's, at several sizes.
    const ArmModel shown[] = {StraightArm(), OffsetArm()};
    MasterdataPreviewData data;
    data.subject = PreviewSubject::Arms;
    data.arms = shown;
    for (const QSize size : {QSize(300, 250), QSize(560, 460), QSize(550, 600), QSize(1000, 1000)}) {
        for (const std::int32_t selected : {0, 1}) {
            data.selected = selected;
            Save(Paint(size, data), QStringLiteral("masterdata_preview_%1_%2x%3.png")
                                        .arg(selected == 0 ? "straight" : "offset")
                                        .arg(size.width())
                                        .arg(size.height()));
        }
    }
}

TEST(MasterdataPreview, MoldBoxTopFaceAndDimensions)
{
    const MoldRecord molds[] = {Mold()};
    const QSize size(640, 480);
    MasterdataPreviewData data;
    data.molds = molds;
    data.selected = 0;
    const MasterdataPreviewOptions options;
    const QImage image = Paint(size, data, options);
    Save(image, QStringLiteral("masterdata_preview_mold.png"));

    const MoldPreviewGeometry g = BuildMoldPreview(size, molds[0], options);
    // Corners 4 to 7 are the top face, and their average is its centre. The lower four have the
    // indices 0 to 3.
    const QPointF topCentre = (g.corners[4] + g.corners[5] + g.corners[6] + g.corners[7]) / 4;
    EXPECT_LT(ColourDistanceNear(image, topCentre, 0xFFD9F7E5, 0), 6);
    // The box fills about two thirds of the width.
    double minX = 1e9, maxX = -1e9;
    // Measures the projected width from all eight corners, since which of them is outermost
    // depends on the view. At 640 pixels the limits below are 320 and 480.
    for (const QPointF& p : g.corners) {
        minX = std::min(minX, p.x());
        maxX = std::max(maxX, p.x());
    }
    EXPECT_LE(maxX - minX, 0.75 * size.width());
    EXPECT_GE(maxX - minX, 0.5 * size.width());
    ASSERT_EQ(g.dimensions.size(), 3u);
    EXPECT_EQ(g.dimensions[0].text, QStringLiteral("Length 1200 mm"));
    EXPECT_EQ(g.dimensions[1].text, QStringLiteral("Width 800 mm"));
    EXPECT_EQ(g.dimensions[2].text, QStringLiteral("Height 650 mm"));
    // The height is measured along the vertical axis, which has to stay upright on the screen.
    EXPECT_NEAR(g.dimensions[2].from.x(), g.dimensions[2].to.x(), 1e-9);
    EXPECT_LT(ColourDistanceNear(image, (g.dimensions[0].from + g.dimensions[0].to) / 2, kDimSpiderOrLength),
              30);

    // The caption drops trailing zeros and rounds the weight to one decimal. In inches the lengths
    // keep five decimals: 1200 / 25.4 gives 47.24409.
    EXPECT_EQ(MoldPreviewCaption(molds[0], LengthUnit::Millimetre),
              QStringLiteral("1200 x 800 x 650 mm | 12.3 kg | 4 molds"));
    // A height of 0 is left out of the caption altogether rather than printed as "0", and the
    // dimension line goes with it.
    EXPECT_EQ(MoldPreviewCaption(Mold(0), LengthUnit::Millimetre),
              QStringLiteral("1200 x 800 mm | 12.3 kg | 4 molds"));
    EXPECT_EQ(MoldPreviewCaption(molds[0], LengthUnit::Inch),
              QStringLiteral("47.24409 x 31.49606 x 25.59055 in | 12.3 kg | 4 molds"));
    EXPECT_EQ(BuildMoldPreview(size, Mold(0), options).dimensions.size(), 2u);
}

TEST(MasterdataPreview, RoundMoldIsACylinderWithoutOrientationMarks)
{
    MoldRecord drum = Mold();
    drum.name = QStringLiteral("Drum 200 L");
    drum.round = true;
    drum.length = drum.width = 800000;
    // Copied from the drum after its size was set, so the two differ in nothing but the round flag
    // and every difference in the images comes from it.
    MoldRecord box = drum;
    box.round = false;
    const MoldRecord molds[] = {drum, box};
    const QSize size(640, 480);
    // Counts the pixels that have the green of the orientation mark. The radius is 0 so that each
    // pixel is judged by itself and neighbours do not count twice.
    const auto orientationInk = [](const QImage& image) {
        int n = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                n += ColourDistanceNear(image, QPointF(x, y), 0xFF2E8B57, 0) < 12 ? 1 : 0;
        return n;
    };
    // A few views from above.
    for (const float angleH : {20.0f, 45.0f, 70.0f}) {
        SCOPED_TRACE(angleH);
        MasterdataPreviewOptions options;
        options.angleH = angleH;
        // Looks from above, as the probes below need the top face in sight.
        options.angleV = 30.0f;
        MasterdataPreviewData data;
        data.molds = molds;
        data.selected = 0;
        const QImage cylinder = Paint(size, data, options);
        data.selected = 1;
        const QImage cube = Paint(size, data, options);
        if (angleH == 45.0f)
            Save(cylinder, QStringLiteral("masterdata_preview_round_mold.png"));

        // Both stand in the same box; the cylinder's top is the circle inside the box's top.
        const MoldPreviewGeometry g = BuildMoldPreview(size, drum, options);
        const QPointF top = (g.corners[4] + g.corners[5] + g.corners[6] + g.corners[7]) / 4;
        EXPECT_LT(ColourDistanceNear(cylinder, top, 0xFFD9F7E5, 0), 6);
        EXPECT_LT(ColourDistanceNear(cube, top, 0xFFD9F7E5, 0), 6);
        for (int k = 4; k < 8; ++k) {
            // The top is square, so the circle inside it reaches 1/√2, about 0.71, of the way from
            // centre to corner. A probe at 0.9 is therefore still on the cube's top but already
            // beyond the cylinder's.
            const QPointF nearCorner = top + 0.9 * (g.corners[k] - top);
            EXPECT_LT(ColourDistanceNear(cube, nearCorner, 0xFFD9F7E5, 0), 6) << k;
            EXPECT_GT(ColourDistanceNear(cylinder, nearCorner, 0xFFD9F7E5, 0), 30) << k;
        }
        EXPECT_GT(orientationInk(cube), 100);
        // Exactly zero: a round mold has no front to mark, so not even a stray pixel of that green
        // is accepted.
        EXPECT_EQ(orientationInk(cylinder), 0);
    }
}

// At any angle the drag reaches, each face the viewer sees shows its own colour (no far face
// painted over it) and the two orientation marks lie on top, never behind the box.
TEST(MasterdataPreview, BoxFacesAndMarksInDepthOrderAtEveryAngle)
{
    const MoldRecord molds[] = {Mold()};
    // The size of Mold() in millimetres, which has to follow that function. Scene coordinates have
    // their origin in the middle of the footprint, with z running from 0 at the bottom to T at the
    // top.
    const double L = 1200, B = 800, T = 650;
    const struct {
        // Points out of the box, which is what the visibility test below depends on.
        Point3d normal;
        Point3d probe;  // on the face, clear of the orientation mark standing off it
        Argb colour;
    } faces[] = {
        {{0, -1, 0}, {0.35 * L, -B / 2, 0.5 * T}, 0xFFFDFEFD},
        {{1, 0, 0}, {L / 2, 0.35 * B, 0.5 * T}, 0xFFE7EDF1},
        {{-1, 0, 0}, {-L / 2, 0.35 * B, 0.5 * T}, 0xFF9AD5B4},
        {{0, 1, 0}, {0.35 * L, B / 2, 0.5 * T}, 0xFF82B499},
        {{0, 0, -1}, {0, 0, 0}, 0xFF6E9C84},
        {{0, 0, 1}, {0, 0, T}, 0xFFD9F7E5},
    };
    const QSize size(640, 480);
    for (const auto& [angleH, angleV] : {std::pair{135.0f, 25.0f},
                                         {20.0f, -20.0f},
                                         {45.0f, 30.0f},
                                         {225.0f, 60.0f},
                                         {-60.0f, -45.0f},
                                         {300.0f, 5.0f}}) {
        SCOPED_TRACE(testing::Message() << angleH << "/" << angleV);
        MasterdataPreviewOptions options;
        options.angleH = angleH;
        options.angleV = angleV;
        MasterdataPreviewData data;
        data.molds = molds;
        data.selected = 0;
        const QImage image = Paint(size, data, options);
        Save(image, QStringLiteral("masterdata_preview_box_%1_%2.png").arg(angleH).arg(angleV));
        // The frame used for projecting the probes comes from the same options as the image, so
        // scene points land on their painted pixels.
        const SceneFrame3d f = BuildMoldPreview(size, molds[0], options).frame;
        for (const auto& face : faces) {
            // The dot product of outward normal and view direction is positive for a face turned
            // to the viewer. Opposite faces get opposite signs, so at most three of the six are
            // probed in one view.
            const double towards =
                face.normal.x * f.viewDirX + face.normal.y * f.viewDirY + face.normal.z * f.viewDirZ;
            if (towards < 0.2)
                continue;  // hidden, or seen too edge-on for a probe
            EXPECT_LT(ColourDistanceNear(image, ProjectPoint3d(f, face.probe), face.colour, 3), 6)
                << face.normal.x << "," << face.normal.y << "," << face.normal.z;
        }
        // Each mark's centre, on the side the viewer sees.
        const double yF = f.viewYPositive ? B / 2 + 9.6 : -B / 2 - 9.6;
        const double xF = f.viewXPositive ? L / 2 + 9.6 : -L / 2 - 9.6;
        if (std::fabs(f.viewDirY) > 0.2) {
            EXPECT_LT(ColourDistanceNear(image, ProjectPoint3d(f, {0, yF, T / 3}), 0xFF2E8B57, 0), 6);
        }
        // This mark is white, and the lighter of the two side faces behind it, 0xFFE7EDF1, is 24 +
        // 18 + 14 = 56 away from white. A mark hidden by that face would thus miss the limit of 6
        // clearly.
        if (std::fabs(f.viewDirX) > 0.2) {
            EXPECT_LT(ColourDistanceNear(image, ProjectPoint3d(f, {xF, 0, T / 3}), 0xFFFFFFFF, 0), 6);
        }
    }
}

TEST(MasterdataPreview, PromptsAndDegenerateSizes)
{
    const MoldRecord molds[] = {Mold()};
    const ArmModel arms[] = {StraightArm()};
    const QSize size(400, 300);
    for (const PreviewSubject subject : {PreviewSubject::Molds, PreviewSubject::Arms}) {
        // Each list has one entry, so -1 is below and 1 just past the valid index. Both must lead
        // to the prompt and not to a read outside the list.
        for (const std::int32_t selected : {-1, 1}) {
            MasterdataPreviewData data;
            data.subject = subject;
            data.molds = molds;
            data.arms = arms;
            data.selected = selected;
            const QImage image = Paint(size, data);
            // Splits everything that is not white into the title band, rows 8 to 33, and the rest.
            // Since Paint starts from black, a zero outside the band also proves that the
            // background was painted to the edges.
            int titleInk = 0, otherInk = 0;
            for (int y = 0; y < size.height(); ++y)
                for (int x = 0; x < size.width(); ++x)
                    if (image.pixel(x, y) != 0xFFFFFFFFu)
                        ++(y >= 8 && y < 34 ? titleInk : otherInk);
            EXPECT_GT(titleInk, 20);  // the prompt, nothing else
            EXPECT_EQ(otherInk, 0);
        }
    }
    // Narrow, tiny and absurd views still paint without trouble.
    MasterdataPreviewData data;
    data.molds = molds;
    data.selected = 0;
    MasterdataPreviewOptions wild;
    // Neither value is a usable angle: one is not a number and the other is far beyond a full
    // turn. Layout and projection have to cope with both, here combined with panes down to a
    // single pixel.
    wild.angleH = std::nanf("");
    wild.angleV = 1e30f;
    for (const QSize s : {QSize(40, 300), QSize(1, 1), QSize(3, 2)}) {
        // The image itself cannot be null at these sizes; what counts is that painting returns at
        // all.
        EXPECT_FALSE(Paint(s, data, wild).isNull());
        data.subject = PreviewSubject::Arms;
        data.arms = arms;
        EXPECT_FALSE(Paint(s, data, wild).isNull());
        // Set back so that the next size begins with the mold again.
        data.subject = PreviewSubject::Molds;
    }
}

// Pixels that differ clearly from the white background: the arm's outlines, structure and
// dimension lines (the envelope's faint fill and the disc faces' pale fill stay below it).
bool Ink(QRgb p)
{
    // Adds up how far the three channels fall short of white. A grey of 225 gives exactly 90 and
    // is not ink, while 224 gives 93 and is.
    return (255 - qRed(p)) + (255 - qGreen(p)) + (255 - qBlue(p)) > 90;
}

// At every size the window gives the preview (its least, the narrow pane of the smallest window at
// 100 % and 150 %, up to a large screen) the drawing stays in sight: no label lies over a
// dimension line, the labels together cover little of the arm's ink, the drawing uses the pane's
// width where the pane is tall and narrow, every planned label and line is painted, and a label
// shortened or left out puts every text whole in the tooltip. Straight and offset arms alike.
TEST(MasterdataPreview, ArmDrawingStaysInSightAtEverySize)
{
    // Has the same measurements as the default offset arm under another model name. The straight
    // twin below shares that name, so the kind must be taken from the record's kind and not from
    // its model text.
    ArmModel twinOffset = OffsetArm(1200000, 3800000);
    twinOffset.model = QStringLiteral("RS-3800 Twin");
    ArmModel twinStraight = StraightArm(1100000);
    twinStraight.model = QStringLiteral("RS-3800 Twin");
    const ArmModel arms[] = {StraightArm(), StraightArm(0),  twinStraight,
                             OffsetArm(),   OffsetArm(0, 0), twinOffset};
    MasterdataPreviewData data;
    data.subject = PreviewSubject::Arms;
    data.arms = arms;
    const QSize sizes[] = {{120, 120}, {142, 283}, {142, 379}, {160, 300}, {213, 568}, {260, 420},
                           {330, 500}, {420, 460}, {560, 460}, {626, 570}, {900, 700}};
    for (const QSize size : sizes) {
        for (std::size_t a = 0; a < std::size(arms); ++a) {
            const ArmModel& arm = arms[a];
            SCOPED_TRACE(testing::Message()
                         << arm.model.toStdString() << (IsOffsetArm(arm) ? " offset " : " straight ") << a
                         << " " << size.width() << "x" << size.height());
            const MasterdataPreviewOptions options;
            const ArmPreviewPlan plan = PlanArmPreview(size, arm, options);
            // Boxes, texts and lines are parallel lists and are indexed together below, hence the
            // assertions that end the test.
            ASSERT_EQ(plan.boxes.size(), plan.lines.size());
            ASSERT_EQ(plan.texts.size(), plan.lines.size());
            EXPECT_EQ(LabelCoverOfLines(plan.lines, plan.boxes), 0.0);

            QImage drawing(size, QImage::Format_ARGB32_Premultiplied);
            {
                // The inner block ends the painter before the image is replaced by its converted
                // copy.
                QPainter painter(&drawing);
                DrawArmPreviewDrawing(painter, size, arm, options);
            }
            drawing = drawing.convertToFormat(QImage::Format_ARGB32);
            int ink = 0, covered = 0, left = size.width(), right = -1;
            for (int y = 0; y < size.height(); ++y) {
                for (int x = 0; x < size.width(); ++x) {
                    if (!Ink(drawing.pixel(x, y)))
                        continue;
                    ++ink;
                    left = std::min(left, x);
                    right = std::max(right, x);
                    // Tests the middle of the pixel, so one on the border of a box is counted by
                    // where most of it lies.
                    const QPointF p(x + 0.5, y + 0.5);
                    // A pixel adds at most one however many boxes contain it, which keeps the
                    // covered count from exceeding the ink count.
                    covered += std::any_of(plan.boxes.begin(), plan.boxes.end(),
                                           [&](const QRectF& box) { return box.contains(p); });
                }
            }
            // Without ink the span would still hold its starting values and the checks after it
            // would mean nothing.
            ASSERT_GT(ink, 0);
            EXPECT_LE(covered, 0.1 * ink) << covered << " of " << ink << " ink pixels under labels";
            // Of the sizes above this applies to 142 x 379 and 213 x 568, where the drawing must
            // span at least 106.5 and 159.75 pixels.
            if (size.height() >= 2 * size.width()) {
                EXPECT_GE(right - left, 0.75 * size.width()) << "the drawing spans " << left << ".." << right;
            }

            const QRectF pane(QPointF(0, 0), QSizeF(size));
            std::size_t shown = 0;
            // Selects the arm the plan was made for; otherwise the boxes would be compared with
            // the picture of another arm.
            data.selected = static_cast<std::int32_t>(a);
            const QImage image = Paint(size, data, options);
            for (std::size_t i = 0; i < plan.boxes.size(); ++i) {
                const DimensionLine& line = plan.lines[i];
                int onLine = 0;
                // Tested before the empty box is skipped, because a dimension line must be painted
                // even when its label is left out. The colour limit is wider than in the offset
                // arm test, but 15 of 19 samples must hit.
                for (int k = 1; k < 20; ++k)
                    onLine +=
                        ColourDistanceNear(image, line.from + (line.to - line.from) * (k / 20.0), line.colour)
                        < 60;
                EXPECT_GE(onLine, 15) << line.text.toStdString();
                const QRectF& box = plan.boxes[i];
                if (box.isEmpty())
                    continue;
                ++shown;
                EXPECT_TRUE(pane.contains(box));
                // Row 34 is the first one below the title band, the same limit the prompt test
                // uses.
                EXPECT_GE(box.top(), 34.0) << "over the title";
                for (std::size_t j = i + 1; j < plan.boxes.size(); ++j)
                    EXPECT_FALSE(box.intersects(plan.boxes[j]));
                int text = 0;
                // Stays two pixels inside the box so that its edge is not taken for text. The
                // limit of 120 admits the softened edges of small letters.
                for (int y = static_cast<int>(box.top()) + 2; y < box.bottom() - 2; ++y)
                    for (int x = static_cast<int>(box.left()) + 2; x < box.right() - 2; ++x)
                        text += ColourDistanceNear(image, QPointF(x, y), line.colour, 0) < 120;
                EXPECT_GT(text, 10) << plan.texts[i].toStdString() << " is not painted in its box";
            }
            // From the smallest window's pane up every label is shown.
            if (size.width() >= 142 && size.height() >= 283) {
                EXPECT_EQ(shown, plan.lines.size());
            }
            const QString tip = MasterdataPreviewToolTip(size, data, options);
            // The tooltip is compared with the full text of the lines, not with the possibly
            // shortened one that was painted. When all labels are shown in full, nothing is
            // demanded of it.
            if (plan.compact || shown < plan.lines.size()) {
                for (const DimensionLine& line : plan.lines)
                    EXPECT_TRUE(tip.contains(line.text)) << line.text.toStdString();
                EXPECT_TRUE(tip.contains(arm.model));
            }
            if (a == 0 || a == 5)
                Save(image, QStringLiteral("masterdata_preview_fit_%1_%2x%3.png")
                                .arg(a == 0 ? "straight" : "offset")
                                .arg(size.width())
                                .arg(size.height()));
        }
    }
}

// The mold's preview at the same sizes: its labels lie over no dimension line and nothing of the
// box, stay inside the pane and apart, are painted where planned, and a shortened or left-out label
// or a cut caption puts every text whole in the tooltip.
TEST(MasterdataPreview, MoldDrawingStaysInSightAtEverySize)
{
    MoldRecord flat = Mold(0);
    MoldRecord tall = Mold(1200000);
    tall.length = tall.width = 500000;
    MoldRecord drum = Mold();
    drum.round = true;
    drum.length = drum.width = 900000;
    const MoldRecord molds[] = {Mold(), flat, tall, drum};
    MasterdataPreviewData data;
    data.molds = molds;
    const QSize sizes[] = {{120, 120}, {142, 283}, {142, 379}, {160, 300}, {213, 568}, {260, 420},
                           {330, 500}, {420, 460}, {560, 460}, {626, 570}, {900, 700}};
    for (const QSize size : sizes) {
        for (std::size_t m = 0; m < std::size(molds); ++m) {
            SCOPED_TRACE(testing::Message() << m << " " << size.width() << "x" << size.height());
            const MasterdataPreviewOptions options;
            const MoldPreviewGeometry g = BuildMoldPreview(size, molds[m], options);
            ASSERT_EQ(g.labels.size(), g.dimensions.size());
            EXPECT_EQ(LabelCoverOfLines(g.dimensions, g.labels), 0.0);
            // The upright rectangle around the projected corners is larger than the outline of the
            // box, so a label is refused even in the blank areas beside the slanted edges. This
            // makes the check stricter than what the eye would need.
            QPolygonF corners;
            for (const QPointF& p : g.corners)
                corners << p;
            const QRectF box = corners.boundingRect();
            data.selected = static_cast<std::int32_t>(m);
            const QImage image = Paint(size, data, options);
            const QRectF pane(QPointF(0, 0), QSizeF(size));
            std::size_t shown = 0;
            for (std::size_t i = 0; i < g.labels.size(); ++i) {
                const QRectF& label = g.labels[i];
                if (label.isEmpty())
                    continue;
                ++shown;
                EXPECT_TRUE(pane.contains(label));
                EXPECT_FALSE(label.intersects(box)) << g.texts[i].toStdString() << " over the box";
                for (std::size_t j = i + 1; j < g.labels.size(); ++j)
                    EXPECT_FALSE(label.intersects(g.labels[j]));
                int text = 0;
                // The same inset and colour limit as for the arm labels, so both previews are held
                // to one measure of readable text.
                for (int y = static_cast<int>(label.top()) + 2; y < label.bottom() - 2; ++y)
                    for (int x = static_cast<int>(label.left()) + 2; x < label.right() - 2; ++x)
                        text += ColourDistanceNear(image, QPointF(x, y), g.dimensions[i].colour, 0) < 120;
                EXPECT_GT(text, 10) << g.texts[i].toStdString() << " is not painted in its box";
            }
            if (size.width() >= 142 && size.height() >= 283) {
                EXPECT_EQ(shown, g.dimensions.size());
            }
            const QString tip = MasterdataPreviewToolTip(size, data, options);
            // Checked separately from the caption below, as labels can be complete while the
            // caption is cut, or the other way round.
            if (g.compact || shown < g.dimensions.size()) {
                for (const DimensionLine& line : g.dimensions)
                    EXPECT_TRUE(tip.contains(line.text)) << line.text.toStdString();
            }
            // Holds for the five sizes from 120 to 213 pixels wide. The tooltip must then carry
            // the caption in the unit of the options, whether or not the labels were shortened.
            if (size.width() < 220) {  // the caption no longer fits
                EXPECT_TRUE(tip.contains(MoldPreviewCaption(molds[m], options.unit)));
            }
            if (m == 0)
                Save(image, QStringLiteral("masterdata_preview_fit_mold_%1x%2.png")
                                .arg(size.width())
                                .arg(size.height()));
        }
    }
}
