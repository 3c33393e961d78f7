/*
 * Checks how an arm gets its disc picture and how that picture is painted. An arm's model, kind
 * and diameter give a list of candidate file names; for each name in turn the loader tries a file
 * in the data folder, then the compiled-in resource, and remembers hits and misses in a cache
 * shared by the whole process. A changed file is therefore seen only after
 * ResetSpiderVisualCaches, which many tests call between writing a picture and loading it. The
 * later tests compare whole 2D and 3D renderings pixel by pixel.
 */
#include "drawing/SpiderVisuals.h"

#include "drawing/Layout2dPane.h"
#include "drawing/LayoutScene3d.h"
#include "tests/model/QtPrint.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPen>
#include <QTemporaryDir>

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include <functional>

namespace {

// Fills the diameter field that belongs to the kind and leaves the other at its default, so a test
// cannot pass by reading the wrong one.
ArmModel MakeArm(const char* model, ArmKind kind, Length spiderDiameter)
{
    ArmModel arm;
    arm.model = QString::fromUtf8(model);
    arm.kind = kind;
    if (kind == ArmKind::Offset)
        arm.offsetSpiderDiameter = spiderDiameter;
    else
        arm.straightSpiderDiameter = spiderDiameter;
    return arm;
}

// Gives each test its own data folder and empty caches. The writing helpers are public because the
// table lambdas call them through a SpiderVisuals reference, which protected access would not
// allow from a derived test class.
class SpiderVisuals : public testing::Test {
protected:
    // The caches outlive a test, so a picture or a miss left by an earlier test would otherwise
    // answer for this one.
    void SetUp() override { ResetSpiderVisualCaches(); }
    void TearDown() override { ResetSpiderVisualCaches(); }

public:
    // Writes bytes as data/spider_visuals/<name>.
    void WriteVisual(const QString& name, const QByteArray& bytes)
    {
        // A failed ASSERT leaves this helper but not the calling test, which then goes on without
        // the file.
        ASSERT_TRUE(QDir(folder_.path()).mkpath("spider_visuals"));
        QFile file(folder_.filePath("spider_visuals/" + name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // The file is closed when it goes out of scope at the end of the helper, so the bytes are
        // written out before the test loads them.
        file.write(bytes);
    }
    void WriteImage(const QString& name, const QImage& image, const char* format)
    {
        ASSERT_TRUE(QDir(folder_.path()).mkpath("spider_visuals"));
        // The format is passed on its own so that the content can disagree with the file
        // extension, as in the BMP case below.
        ASSERT_TRUE(image.save(folder_.filePath("spider_visuals/" + name), format));
    }
    QString DataFolder() const { return folder_.path(); }

private:
    // Removed with its contents when the fixture is destroyed after the test.
    QTemporaryDir folder_;
};

TEST_F(SpiderVisuals, CandidatesPerModelKindAndDiameter)
{
    // Order is model with kind, model alone, then diameter. The model is put in lower case, a
    // hyphen becomes an underscore, and spaces, dots and non-ASCII letters are dropped; if nothing
    // is left, just the diameter name remains. The diameter is rounded to whole millimetres, so
    // 2599500 gives 2600 and 2599499 gives 2599, and a diameter of 0 adds no name.
    const struct {
        ArmModel arm;
        QStringList candidates;
    } cases[] = {
        {MakeArm("Arm 2600B", ArmKind::Straight, 2600000),
         {"spider_arm2600b_straight.png", "spider_arm2600b.png", "spider_2600.png"}},
        {MakeArm("HV-3100_x.2", ArmKind::Offset, 3100000),
         {"spider_hv_3100_x2_offsetarm.png", "spider_hv_3100_x2.png", "spider_3100.png"}},
        {MakeArm("模盘 ÄÖ", ArmKind::Straight, 2599500), {"spider_2600.png"}},
        {MakeArm("", ArmKind::Straight, 2599499), {"spider_2599.png"}},
        {MakeArm("X", ArmKind::Straight, 0), {"spider_x_straight.png", "spider_x.png"}},
        {MakeArm("", ArmKind::Offset, 0), {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SpiderVisualCandidates(c.arm), c.candidates) << c.arm.model.toStdString();

    EXPECT_EQ(SpiderVisualResourceName("spider_arm2600b_straight.png"),
              "HALVORSETT_VISUAL_SPIDER_ARM2600B_STRAIGHT_PNG");
    EXPECT_EQ(SpiderVisualResourceName("spider_2600.png"), "HALVORSETT_VISUAL_SPIDER_2600_PNG");
}

TEST_F(SpiderVisuals, EveryEmbeddedImageIsFoundAndSquare)
{
    // The rows reach their pictures by different candidates: "2600 C" through the model with its
    // kind, "Other" by falling through both model names to the rounded diameter 2600.
    const struct {
        ArmModel arm;
        const char* resource;
    } cases[] = {
        {MakeArm("", ArmKind::Straight, 1900000), "HALVORSETT_VISUAL_SPIDER_1900_PNG"},
        {MakeArm("", ArmKind::Offset, 2300000), "HALVORSETT_VISUAL_SPIDER_2300_PNG"},
        {MakeArm("2300", ArmKind::Straight, 0), "HALVORSETT_VISUAL_SPIDER_2300_STRAIGHT_PNG"},
        {MakeArm("Other", ArmKind::Straight, 2599500), "HALVORSETT_VISUAL_SPIDER_2600_PNG"},
        {MakeArm("2600B", ArmKind::Straight, 0), "HALVORSETT_VISUAL_SPIDER_2600B_STRAIGHT_PNG"},
        {MakeArm("2600 C", ArmKind::Straight, 0), "HALVORSETT_VISUAL_SPIDER_2600C_STRAIGHT_PNG"},
        {MakeArm("", ArmKind::Straight, 2800000), "HALVORSETT_VISUAL_SPIDER_2800_PNG"},
        {MakeArm("3100", ArmKind::Offset, 2000000), "HALVORSETT_VISUAL_SPIDER_3100_OFFSETARM_PNG"},
        {MakeArm("3100", ArmKind::Straight, 2000000), "HALVORSETT_VISUAL_SPIDER_3100_STRAIGHT_PNG"},
        {MakeArm("3500b", ArmKind::Offset, 0), "HALVORSETT_VISUAL_SPIDER_3500B_OFFSETARM_PNG"},
        {MakeArm("3500 B", ArmKind::Straight, 0), "HALVORSETT_VISUAL_SPIDER_3500B_STRAIGHT_PNG"},
        {MakeArm("", ArmKind::Straight, 4100000), "HALVORSETT_VISUAL_SPIDER_4100_PNG"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.resource);
        const QImage* image = LoadSpiderVisual(c.arm, QString());
        ASSERT_NE(image, nullptr);
        EXPECT_GT(image->width(), 1);
        EXPECT_EQ(image->width(), image->height());
        // The picture handed out is the one compiled in under that name. Compared in the format
        // it is handed out in: a round trip through premultiplied alpha rounds differently on
        // processors whose vector paths Qt uses.
        const QImage direct(SpiderVisualResourcePath(c.resource));
        // A null image here means that the resource name is not compiled in, which would make the
        // comparison below meaningless.
        ASSERT_FALSE(direct.isNull());
        EXPECT_EQ(*image, direct.convertToFormat(image->format()));
        // Corners are transparent.
        EXPECT_EQ(qAlpha(image->pixel(0, 0)), 0);
        EXPECT_EQ(qAlpha(image->pixel(image->width() - 1, image->height() - 1)), 0);
        // For a person to look at.
        QDir().mkpath(QStringLiteral(HV_BINARY_DIR "/render/visuals"));
        image->save(QStringLiteral(HV_BINARY_DIR "/render/visuals/") + c.resource + ".png");
    }
    // A miss is reported as a null pointer, both when no candidate has a picture and when there is
    // no candidate at all.
    EXPECT_EQ(LoadSpiderVisual(MakeArm("none", ArmKind::Straight, 2700000), QString()), nullptr);
    EXPECT_EQ(LoadSpiderVisual(MakeArm("", ArmKind::Straight, 0), QString()), nullptr);
}

TEST_F(SpiderVisuals, FileWinsOverTheResourceOfTheSameName)
{
    QImage own(8, 8, QImage::Format_ARGB32);
    // The size of 8 by 8 is the mark that tells this file from the larger compiled-in pictures.
    own.fill(Qt::red);
    WriteImage("spider_2600.png", own, "PNG");
    const QImage* image = LoadSpiderVisual(MakeArm("", ArmKind::Straight, 2600000), DataFolder());
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->size(), QSize(8, 8));
    // An earlier candidate's resource still comes before a later candidate's file.
    const QImage* straight = LoadSpiderVisual(MakeArm("3100", ArmKind::Straight, 2600000), DataFolder());
    ASSERT_NE(straight, nullptr);
    // The candidates are spider_3100_straight, spider_3100 and spider_2600. The first exists as a
    // resource, so the search ends before it reaches the 8 by 8 file.
    EXPECT_GT(straight->width(), 8);
}

TEST_F(SpiderVisuals, UnreadableFilesAreCachedMissesAndTheResourceIsTried)
{
    const struct {
        const char* what;
        std::function<void(SpiderVisuals&)> write;
    } cases[] = {
        {"junk bytes", [](SpiderVisuals& t) { t.WriteVisual("spider_2600.png", "not an image"); }},
        {"a BMP under a PNG name",
         [](SpiderVisuals& t) {
             QImage bmp(8, 8, QImage::Format_RGB32);
             bmp.fill(Qt::blue);
             t.WriteImage("spider_2600.png", bmp, "BMP");
         }},
        {"a PNG wider than the limit",
         [](SpiderVisuals& t) {
             // One pixel over the side limit is enough for the file to be refused; the height of 1
             // keeps the test picture small.
             QImage wide(kMaxSpiderVisualSide + 1, 1, QImage::Format_RGB32);
             wide.fill(Qt::green);
             t.WriteImage("spider_2600.png", wide, "PNG");
         }},
        {"an empty file", [](SpiderVisuals& t) { t.WriteVisual("spider_2600.png", QByteArray()); }},
        {"a truncated PNG",
         [](SpiderVisuals& t) {
             QImage small(16, 16, QImage::Format_RGB32);
             small.fill(Qt::green);
             // Saved beside the spider_visuals folder, not in it, so this intact copy is not
             // itself a candidate.
             ASSERT_TRUE(small.save(t.DataFolder() + "/x.png", "PNG"));
             QFile whole(t.DataFolder() + "/x.png");
             ASSERT_TRUE(whole.open(QIODevice::ReadOnly));
             // Forty bytes hold the 8 byte PNG signature and the 25 byte header chunk, so the size
             // can still be read but the pixel data is missing.
             t.WriteVisual("spider_2600.png", whole.readAll().left(40));
         }},
    };
    // With an empty model there is one candidate, spider_2600.png, which keeps the load count easy
    // to predict.
    const ArmModel arm = MakeArm("", ArmKind::Straight, 2600000);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Also sets the load count back to 0; without this the picture from the previous row would
        // be returned and the new file not opened.
        ResetSpiderVisualCaches();
        c.write(*this);
        const QImage* image = LoadSpiderVisual(arm, DataFolder());
        ASSERT_NE(image, nullptr);
        // The test files that could decode are at most 16 pixels wide or over the limit, so a
        // larger picture must come from the resource.
        EXPECT_GT(image->width(), 16);  // the compiled-in picture
        const int loads = SpiderVisualLoadCount();
        EXPECT_EQ(loads, 2);  // the file, then the resource
        // The second call must hand out the same cached image, not an equal copy, and must not try
        // the bad file again.
        EXPECT_EQ(LoadSpiderVisual(arm, DataFolder()), image);
        EXPECT_EQ(SpiderVisualLoadCount(), loads);
    }
}

TEST_F(SpiderVisuals, MissesAreCachedAndNewFilesStayUnseen)
{
    const ArmModel arm = MakeArm("Unknown", ArmKind::Straight, 2700000);
    EXPECT_EQ(LoadSpiderVisual(arm, DataFolder()), nullptr);
    const int loads = SpiderVisualLoadCount();
    QImage own(8, 8, QImage::Format_ARGB32);
    own.fill(Qt::red);
    // This is the second candidate for the model. It was already looked up and missed above, so
    // writing it now must change nothing.
    WriteImage("spider_unknown.png", own, "PNG");
    EXPECT_EQ(LoadSpiderVisual(arm, DataFolder()), nullptr);
    EXPECT_EQ(SpiderVisualLoadCount(), loads);
    // After a reset the new file is found.
    ResetSpiderVisualCaches();
    const QImage* image = LoadSpiderVisual(arm, DataFolder());
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->size(), QSize(8, 8));
}

TEST_F(SpiderVisuals, FileNamesAreMatchedInLowerCase)
{
    QImage own(8, 8, QImage::Format_ARGB32);
    own.fill(Qt::red);
    WriteImage("Spider_ABC.png", own, "PNG");
    // The candidate is spider_abc.png, so the file with capitals in its name is not taken for it.
    EXPECT_EQ(LoadSpiderVisual(MakeArm("ABC", ArmKind::Straight, 0), DataFolder()), nullptr);
    WriteImage("spider_abc.png", own, "PNG");
    // The lookup above cached a miss for this very name.
    ResetSpiderVisualCaches();
    EXPECT_NE(LoadSpiderVisual(MakeArm("ABC", ArmKind::Straight, 0), DataFolder()), nullptr);
}

}  // namespace

TEST_F(SpiderVisuals, LargeUserPicturesAreScaledDownSmoothlyKeepingTheirAspect)
{
    // The longer side is brought down to 1024 and the other follows with its fraction dropped: 300
    // x 2000 gives 300 * 1024 / 2000 = 153.6, so 153. A picture already within 1024 keeps its
    // size.
    const struct {
        QSize file;
        QSize loaded;
    } cases[] = {
        {{2048, 1024}, {1024, 512}},  {{1500, 3000}, {512, 1024}}, {{kMaxSpiderVisualSide, 16}, {1024, 4}},
        {{1025, 1025}, {1024, 1024}}, {{1024, 700}, {1024, 700}},  {{300, 2000}, {153, 1024}},
    };
    const ArmModel arm = MakeArm("", ArmKind::Straight, 2600000);
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.file.width() << "x" << c.file.height());
        ResetSpiderVisualCaches();
        // One-pixel black and white columns: smooth scaling turns them grey, picking pixels would not.
        QImage stripes(c.file, QImage::Format_RGB32);
        for (int x = 0; x < stripes.width(); ++x)
            for (int y = 0; y < stripes.height(); ++y)
                stripes.setPixel(x, y, x % 2 ? 0xFFFFFFFFu : 0xFF000000u);
        WriteImage("spider_2600.png", stripes, "PNG");
        const QImage* image = LoadSpiderVisual(arm, DataFolder());
        ASSERT_NE(image, nullptr);
        EXPECT_EQ(image->size(), c.loaded);
        const QRgb middle = image->pixel(image->width() / 2, image->height() / 2);
        // An unscaled picture must keep its pixels exactly. The grey check needs at least a
        // halving in width, so that a target pixel covers both a black and a white column; 1025 to
        // 1024 and 300 to 153 fall short of that and are checked for size alone.
        if (c.loaded == c.file) {
            EXPECT_EQ(image->convertToFormat(QImage::Format_RGB32), stripes);
        } else if (c.file.width() >= 2 * c.loaded.width()) {
            EXPECT_GT(qGreen(middle), 60);
            EXPECT_LT(qGreen(middle), 195);
        }
    }
}

namespace {

// How many pixels differ between the two pictures outside the area (grown by 3 px for the edge's
// antialiasing), and how many inside it.
struct Differences {
    int outside = 0;
    int inside = 0;
};
Differences Compare(const QImage& a, const QImage& b, const QPainterPath& area)
{
    // Starts fully transparent, so a pixel with any alpha afterwards belongs to the grown area.
    QImage mask(a.size(), QImage::Format_ARGB32_Premultiplied);
    mask.fill(Qt::transparent);
    {
        QPainter painter(&mask);
        // A pen 6 wide reaches 3 px to either side of the outline, which is the growth promised
        // above. The inner block ends the painter before the mask is read.
        painter.setPen(QPen(Qt::black, 6));
        painter.setBrush(Qt::black);
        painter.drawPath(area);
    }
    Differences d;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            if (a.pixel(x, y) != b.pixel(x, y))
                ++(qAlpha(mask.pixel(x, y)) ? d.inside : d.outside);
    return d;
}

}  // namespace

TEST_F(SpiderVisuals, AUserPictureWithoutTransparentCornersStaysOnTheDiscIn2dAnd3d)
{
    // No built-in picture has this diameter. A clear picture of the same name draws the disc
    // outlines that come with any picture, and nothing else.
    const ArmModel arm = MakeArm("No Picture", ArmKind::Straight, 2700000);
    LayoutResult result;
    result.spiderRadius = 1350000;
    result.envelopeRadius = 1800000;
    result.centerDeadHeight = 900000;
    const QSize size(428, 328);
    // Paints with the current data folder and caches, so the same lambda serves for the clear
    // picture and then for the red one.
    const auto paint2d = [&] {
        QImage image(size, QImage::Format_ARGB32_Premultiplied);
        QPainter painter(&image);
        Layout2dPaneOptions options;
        options.dataFolder = DataFolder();
        DrawLayout2dPane({result, {}, &arm}, options, painter, size);
        return image;
    };
    const auto paint3d = [&](float angleV) {
        QImage image(size, QImage::Format_ARGB32_Premultiplied);
        QPainter painter(&image);
        Scene3dOptions options;
        options.viewAngleV = angleV;
        options.dataFolder = DataFolder();
        DrawLayout3dScene(painter, size, {result, {}, &arm}, options);
        return image;
    };
    QImage clear(64, 64, QImage::Format_ARGB32);
    clear.fill(Qt::transparent);
    WriteImage("spider_2700.png", clear, "PNG");
    const QImage plain2d = paint2d();
    const QImage plain3dTop = paint3d(90);
    const QImage plain3d = paint3d(25);

    QImage red(64, 64, QImage::Format_RGB32);
    // RGB32 has no alpha, so the corners of this square are opaque and would show beyond the disc
    // if the picture were not clipped to it.
    red.fill(Qt::red);
    WriteImage("spider_2700.png", red, "PNG");
    // Both pictures have the same name; without the reset the clear one would be painted again.
    ResetSpiderVisualCaches();
    const QImage pictured2d = paint2d();
    const QImage pictured3dTop = paint3d(90);
    const QImage pictured3d = paint3d(25);
    QDir().mkpath(QStringLiteral(HV_BINARY_DIR "/render/visuals"));
    pictured2d.save(QStringLiteral(HV_BINARY_DIR "/render/visuals/user_picture_2d.png"));
    pictured3d.save(QStringLiteral(HV_BINARY_DIR "/render/visuals/user_picture_3d.png"));

    // 2D: the disc of radius 150 round the pane's centre.
    QPainterPath disc2d;
    // The spider radius of 1350 mm is 150 px here, or 9 mm a pixel, and (214, 164) is half of 428
    // x 328.
    disc2d.addEllipse(QPointF(214, 164), 150, 150);
    const Differences d2 = Compare(plain2d, pictured2d, disc2d);
    EXPECT_EQ(d2.outside, 0);
    // The whole disc covers about 70700 pixels, so this asks for well over half of it to have
    // turned red.
    EXPECT_GT(d2.inside, 50000);

    // 3D: the picture lies on the disc faces the viewer sees, the upper spider plane and the
    // lower disc's face towards the centre.
    Scene3dOptions options;
    for (const auto& [angleV, plain, pictured] :
         {std::tuple{90.0f, &plain3dTop, &pictured3dTop}, std::tuple{25.0f, &plain3d, &pictured3d}}) {
        SCOPED_TRACE(angleV);
        options.viewAngleV = angleV;
        // Built with the same size and angles as the painted view, so its frame projects the
        // circles to where the painter put the discs. The data folder is left out because only
        // geometry is read from it.
        const Scene3d scene = BuildLayoutScene3d(size, {result, {}, &arm}, options);
        QPainterPath discs;
        // In the view from above the two circles overlap. The default odd-even rule would leave
        // the overlap as a hole and count its pixels as outside.
        discs.setFillRule(Qt::WindingFill);
        for (const double z : {scene.D / 2, -scene.D / 2 + scene.T}) {
            discs.addPolygon(ProjectCircle3d(scene.frame, scene.R, z, 40));
            discs.closeSubpath();
        }
        const Differences d3 = Compare(*plain, *pictured, discs);
        EXPECT_EQ(d3.outside, 0);
        EXPECT_GT(d3.inside, 5000);
    }
}

// The 3D view keeps each disc's picture as it lies in the view; a kept picture must paint what a
// direct draw of the picture paints, in a still view, a turned one, and the first view again.
TEST_F(SpiderVisuals, AKeptDiscPicturePaintsWhatADirectDrawPaints)
{
    QImage spokes(256, 256, QImage::Format_ARGB32);
    spokes.fill(0xFFD9E4EC);
    {
        QPainter painter(&spokes);
        painter.setPen(QPen(QColor(0x33, 0x55, 0x77), 5.0));
        // The step of 0.5236 is a twelfth of a full turn, 30 degrees. The angles tried below, 37
        // and 200, are not multiples of it, so a turned picture cannot look like the still one.
        for (int i = 0; i < 12; ++i)
            painter.drawLine(QPointF(128, 128),
                             QPointF(128 + 120 * std::cos(i * 0.5236), 128 + 120 * std::sin(i * 0.5236)));
    }
    WriteImage("spider_2700.png", spokes, "PNG");
    const ArmModel user = MakeArm("No Picture", ArmKind::Straight, 2700000);
    const ArmModel builtIn = MakeArm("Arm 2600", ArmKind::Straight, 2600000);
    LayoutResult result;
    result.envelopeRadius = 1800000;
    result.centerDeadHeight = 900000;
    const QSize size(640, 400);
    // A view transform that maps one to one still sends the painter down the direct road.
    const auto paint = [&](const ArmModel& arm, float simMajor, bool direct) {
        // The drawn disc takes its radius from the result and not from the arm, so it has to
        // follow the arm being painted.
        result.spiderRadius = arm.straightSpiderDiameter / 2;
        QImage image(size, QImage::Format_ARGB32_Premultiplied);
        QPainter painter(&image);
        if (direct) {
            painter.setViewport(0, 0, size.width(), size.height());
            painter.setWindow(0, 0, size.width(), size.height());
        }
        Scene3dOptions options;
        options.dataFolder = DataFolder();
        options.simMajorDeg = simMajor;
        // Tilting by a third of the spin makes the disc change its shape in the view and not just
        // its rotation.
        options.simMinorDeg = simMajor / 3.0f;
        DrawLayout3dScene(painter, size, {result, {}, &arm}, options);
        return image;
    };
    // Largest difference in a single colour channel over all pixels; alpha is not compared.
    const auto largestDifference = [](const QImage& a, const QImage& b) {
        int largest = 0;
        for (int y = 0; y < a.height(); ++y)
            for (int x = 0; x < a.width(); ++x) {
                const QRgb p = a.pixel(x, y);
                const QRgb q = b.pixel(x, y);
                largest = std::max({largest, std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                                    std::abs(qBlue(p) - qBlue(q))});
            }
        return largest;
    };
    for (const ArmModel* arm : {&user, &builtIn}) {
        SCOPED_TRACE(arm->model.toStdString());
        // Painted first, before any turned view, so it can be held against the repeat at the end.
        const QImage still = paint(*arm, 0.0f, false);
        for (const float simMajor : {0.0f, 37.0f, 200.0f}) {
            SCOPED_TRACE(simMajor);
            // Up to 3 steps per channel are allowed, since resampling by two routes may round
            // differently.
            EXPECT_LE(largestDifference(paint(*arm, simMajor, false), paint(*arm, simMajor, true)), 3);
        }
        // Returning to the first view after two turned ones must give identical pixels, so a
        // picture kept for another angle must not be reused here.
        EXPECT_EQ(paint(*arm, 0.0f, false), still);
        EXPECT_GT(largestDifference(still, paint(*arm, 37.0f, false)), 40);  // the picture turned
    }
}
