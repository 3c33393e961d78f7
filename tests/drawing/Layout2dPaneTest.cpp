#include "drawing/Layout2dPane.h"
#include "drawing/SpiderVisuals.h"
#include "model/DisplayText.h"
#include "model/MoldPalette.h"
#include "model/Pane2dGeometry.h"
#include "tests/model/QtPrint.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QImage>
#include <QPainter>
#include <QtMath>

#include <algorithm>
#include <functional>
#include <limits>
#include <vector>

namespace {

// A 428 x 328 pane: disc radius 150 px round (214, 164); a 1500 mm spider radius gives
// 0.1 px per millimetre.
constexpr int kW = 428;
constexpr int kH = 328;
constexpr double kCx = 214;
constexpr double kCy = 164;

ArmModel StraightArm(const char* model, Length spiderDiameter)
{
    ArmModel arm;
    arm.model = QString::fromUtf8(model);
    arm.kind = ArmKind::Straight;
    arm.straightSpiderDiameter = spiderDiameter;
    return arm;
}

MoldRecord Mold(const char* name, std::int32_t colour)
{
    MoldRecord mold;
    mold.name = QString::fromUtf8(name);
    mold.colorRgb = colour;
    return mold;
}

PlacedMold Copy(std::int32_t mold, Length xMm, Length yMm, Length wMm, Length dMm, bool round = false)
{
    PlacedMold p;
    p.moldIndex = mold;
    p.x = xMm * 1000;
    p.y = yMm * 1000;
    p.width = wMm * 1000;
    p.depth = dMm * 1000;
    p.round = round;
    return p;
}

// Mold A's rectangle: screen (124, 99)-(164, 129); its clearance outline at 10 px from it.
// Mold B's circle: centre (274, 194), radius 15.
struct Fixture {
    ArmModel arm = StraightArm("No Picture", 2700000);
    std::vector<MoldRecord> molds = {Mold("Alpha", 0x3366CC), Mold("Beta", 0xCC6633)};
    LayoutResult result;

    Fixture()
    {
        result.spiderRadius = 1500000;
        result.singlePlacements = {Copy(0, -700, 500, 400, 300), Copy(1, 600, -300, 300, 300, true)};
        result.placedCount = 2;
        result.minAllowedClearance = 200000;
        result.solveClearance = 200000;
        result.centerOfGravityX = -50;
        result.centerOfGravityY = 100;
    }
};

Layout2dPaneOptions ActiveUpper()
{
    Layout2dPaneOptions options;
    options.active = true;
    return options;
}

QImage Paint(const Layout2dPaneData& data, const Layout2dPaneOptions& options, QSize size = {kW, kH},
             std::int64_t* primitives = nullptr)
{
    QImage image(size.isEmpty() ? QSize(1, 1) : size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::black);
    QPainter painter(&image);
    const std::int64_t count = DrawLayout2dPane(data, options, painter, size);
    if (primitives)
        *primitives = count;
    return image;
}

void Save(const QImage& image, const char* name)
{
    QDir().mkpath(QStringLiteral(HV_BINARY_DIR "/render"));
    image.save(QStringLiteral(HV_BINARY_DIR "/render/") + name + ".png");
}

// The colour at a pixel is within the tolerance of the expected 0xRRGGBB.
::testing::AssertionResult Near(const QImage& image, int x, int y, std::uint32_t rgb, int tolerance = 12)
{
    const QColor c = image.pixelColor(x, y);
    const int dr = std::abs(c.red() - static_cast<int>((rgb >> 16) & 0xFF));
    const int dg = std::abs(c.green() - static_cast<int>((rgb >> 8) & 0xFF));
    const int db = std::abs(c.blue() - static_cast<int>(rgb & 0xFF));
    if (dr <= tolerance && dg <= tolerance && db <= tolerance)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "pixel (" << x << ", " << y << ") is " << c.name().toStdString()
                                         << ", expected #" << QString::number(rgb, 16).toStdString();
}

// 0xRRGGBB of colour at alpha a over the background.
std::uint32_t Over(std::uint32_t rgb, double a, std::uint32_t background)
{
    std::uint32_t out = 0;
    for (int shift : {16, 8, 0}) {
        const double top = (rgb >> shift) & 0xFF;
        const double bottom = (background >> shift) & 0xFF;
        out |= static_cast<std::uint32_t>(std::lround(top * a + bottom * (1 - a))) << shift;
    }
    return out;
}

constexpr std::uint32_t kDisc = 0xF2F8FC;
constexpr std::uint32_t kOrange = 0xF9A800;

TEST(Layout2dPane, GeometryFixedPixels)
{
    Fixture f;
    Layout2dPaneOptions options = ActiveUpper();
    options.selectedIndex = 1;
    const QImage image = Paint({f.result, f.molds, &f.arm}, options);
    Save(image, "pane2d_fixed_points");

    // The active frame at the corners and edges.
    EXPECT_TRUE(Near(image, 1, 1, kOrange, 20));
    EXPECT_TRUE(Near(image, kW - 2, kH / 2, kOrange, 20));
    // Outside the disc the pane is white; inside, away from everything, the disc colour.
    EXPECT_TRUE(Near(image, 30, 30, 0xFFFFFF, 0));
    EXPECT_TRUE(Near(image, 250, 100, kDisc, 2));
    // The cross lines through the centre.
    EXPECT_TRUE(Near(image, 214 - 120, 163, 0xB0C4DE, 6));
    EXPECT_TRUE(Near(image, 213, 164 + 100, 0xB0C4DE, 6));
    // Copy A drawn above the centre (y = +500 mm), filled with its colour at alpha 0x99.
    EXPECT_TRUE(Near(image, 127, 102, Over(0x3366CC, 0x99 / 255.0, kDisc), 3));
    // Its outline in the darker shade (below its label, which spills over the narrow copy).
    EXPECT_TRUE(Near(image, 124, 128, GetMoldDisplayColor(f.molds, 0) & 0xFFFFFF, 40));
    // Clearance outline of A: the top edge at y = 89 starts with a 7 px dash, then a 5 px gap.
    const QColor dash = image.pixelColor(117, 89);
    EXPECT_GT(dash.red() - dash.blue(), 80) << dash.name().toStdString();
    EXPECT_TRUE(Near(image, 123, 89, kDisc, 6));
    const QColor nextDash = image.pixelColor(129, 89);
    EXPECT_GT(nextDash.red() - nextDash.blue(), 80) << nextDash.name().toStdString();
    // Selection frame 2 px outside the selected round copy B (radius 15 + 2).
    EXPECT_TRUE(Near(image, 274 - 17, 194, kOrange, 40));
    EXPECT_TRUE(Near(image, 274, 194 + 17, kOrange, 40));
    // Centre of gravity (-50, 100) mm: squares of half-sides 6 and 3 round (209, 154).
    EXPECT_TRUE(Near(image, 203, 154, 0xDC143C, 40));
    EXPECT_TRUE(Near(image, 209, 151, 0xDC143C, 40));
}

TEST(Layout2dPane, SelectionAndFrameOnlyInTheActivePane)
{
    Fixture f;
    Layout2dPaneOptions options;
    options.active = false;
    options.selectedIndex = 1;
    const QImage image = Paint({f.result, f.molds, &f.arm}, options);
    Save(image, "pane2d_inactive");
    EXPECT_TRUE(Near(image, 1, 1, 0xFFFFFF, 0));
    EXPECT_TRUE(Near(image, 274 - 17, 194, kDisc, 6));
}

TEST(Layout2dPane, ClearanceFallsBackToTheRulesAndTinyOnesDrawNoOutline)
{
    struct Case {
        Length resultClearance;
        Length rulesClearance;
        bool dashed;
    };
    const Case cases[] = {
        {0, 200000, true},  // rules: 10 px half clearance
        {0, 0, false},  // no clearance anywhere
        {0, 5000, false},  // 0.25 px: too small to show
        {0, -100000, false},  // negative counts as 0
    };
    for (const Case& c : cases) {
        Fixture f;
        f.result.minAllowedClearance = c.resultClearance;
        f.result.solveClearance = c.resultClearance;
        Layout2dPaneOptions options = ActiveUpper();
        options.rulesClearance = c.rulesClearance;
        const QImage image = Paint({f.result, f.molds, &f.arm}, options);
        const QColor pixel = image.pixelColor(117, 89);
        EXPECT_EQ(pixel.red() - pixel.blue() > 80, c.dashed) << c.rulesClearance;
    }
}

TEST(Layout2dPane, ListsPerPaneAndArmKind)
{
    Fixture f;
    f.result.upperPlacements = {Copy(0, -700, 500, 400, 300)};
    f.result.lowerPlacements = {Copy(1, 700, -500, 400, 300)};
    const QImage upper = Paint({f.result, f.molds, &f.arm}, ActiveUpper());
    Layout2dPaneOptions lowerOptions;
    lowerOptions.spider = SpiderSide::Lower;
    const QImage lower = Paint({f.result, f.molds, &f.arm}, lowerOptions);
    const std::uint32_t fillA = Over(0x3366CC, 0x99 / 255.0, kDisc);
    const std::uint32_t fillB = Over(0xCC6633, 0x99 / 255.0, kDisc);
    EXPECT_TRUE(Near(upper, 127, 102, fillA, 3));
    EXPECT_TRUE(Near(lower, 127, 102, kDisc, 3));
    // Lower copy at (700, -500) mm: rectangle (264, 199)-(304, 229).
    EXPECT_TRUE(Near(lower, 267, 202, fillB, 3));
    EXPECT_TRUE(Near(upper, 267, 202, kDisc, 3));
}

// Bounding box of pixels that are not white.
QRect InkBox(const QImage& image)
{
    QRect box;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixel(x, y) != 0xFFFFFFFFu)
                box |= QRect(x, y, 1, 1);
    return box;
}

TEST(Layout2dPane, MessagesAreCentredGreyTexts)
{
    Fixture f;
    ArmModel offset = f.arm;
    offset.kind = ArmKind::Offset;
    offset.offsetSpiderDiameter = 2000000;
    struct Case {
        const char* name;
        const ArmModel* arm;
        SpiderSide spider;
        bool exists;
        UiLanguage language;
    };
    const Case cases[] = {
        {"pane2d_no_arm", nullptr, SpiderSide::Upper, true, UiLanguage::English},
        {"pane2d_no_arm_zh", nullptr, SpiderSide::Upper, true, UiLanguage::Chinese},
        {"pane2d_no_view", &f.arm, SpiderSide::Lower, false, UiLanguage::English},
        {"pane2d_missing_box", &f.arm, SpiderSide::Upper, false, UiLanguage::Chinese},
        {"pane2d_offset_lower", &offset, SpiderSide::Lower, true, UiLanguage::English},
        {"pane2d_offset_lower_zh", &offset, SpiderSide::Lower, true, UiLanguage::Chinese},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Layout2dPaneOptions options;
        options.spider = c.spider;
        options.paneExists = c.exists;
        options.language = c.language;
        options.active = true;  // a message has no frame
        const QImage image = Paint({f.result, f.molds, c.arm}, options);
        Save(image, c.name);
        const QRect ink = InkBox(image);
        ASSERT_FALSE(ink.isEmpty());
        EXPECT_GT(ink.width(), 60);
        EXPECT_LT(ink.height(), 30);
        EXPECT_NEAR(ink.center().x(), kW / 2.0, 8);  // a full-width stop inks only its left half
        EXPECT_NEAR(ink.center().y(), kH / 2.0, 4);
        // The darkest ink is the message grey.
        int darkest = 255;
        for (int x = ink.left(); x <= ink.right(); ++x)
            for (int y = ink.top(); y <= ink.bottom(); ++y)
                darkest = std::min(darkest, image.pixelColor(x, y).red());
        EXPECT_NEAR(darkest, 0x69, 12);
    }
    // The offset arm's upper pane shows its single spider.
    const QImage upper = Paint({f.result, f.molds, &offset}, ActiveUpper());
    EXPECT_TRUE(Near(upper, 127, 102, Over(0x3366CC, 0x99 / 255.0, kDisc), 3));
}

TEST(Layout2dPane, CopyLabelsShowYUpwards)
{
    const MoldRecord mold = Mold("模具A", 0);
    const struct {
        Length x;
        Length y;
        LengthUnit unit;
        const char* expected;
    } cases[] = {
        {0, 10000, LengthUnit::Millimetre, "模具A\n(0, -10)"},
        {-1500, -250, LengthUnit::Millimetre, "模具A\n(-1.5, 0.25)"},
        {25400, 0, LengthUnit::Inch, "模具A\n(1, 0)"},
        {150000, -150000, LengthUnit::Inch, "模具A\n(5.90551, 5.90551)"},
        {0, std::numeric_limits<Length>::min(), LengthUnit::Millimetre, "模具A\n(0, 9223372036854775.807)"},
    };
    for (const auto& c : cases) {
        PlacedMold copy;
        copy.x = c.x;
        copy.y = c.y;
        EXPECT_EQ(Pane2dCopyLabel(mold, copy, c.unit), QString::fromUtf8(c.expected));
    }
}

TEST(Layout2dPane, UnknownMoldsArePaletteOrGreyWithoutLabel)
{
    Fixture f;
    f.result.singlePlacements = {Copy(std::numeric_limits<std::int32_t>::min(), -700, 500, 400, 300)};
    const QImage image = Paint({f.result, f.molds, &f.arm}, ActiveUpper());
    EXPECT_TRUE(Near(image, 127, 102,
                     Over(static_cast<std::uint32_t>(MoldPaletteColour(0)), 0x99 / 255.0, kDisc), 3));
    // No label: the middle of the copy is plain fill.
    EXPECT_TRUE(Near(image, 144, 114,
                     Over(static_cast<std::uint32_t>(MoldPaletteColour(0)), 0x99 / 255.0, kDisc), 3));
}

TEST(Layout2dPane, TinyCopyLabelIsOneCentredLine)
{
    Fixture f;
    // 20 x 20 mm: a 2 px square at (314, 164); its shrunk label box would be negative.
    f.result.singlePlacements = {Copy(0, 1000, 0, 20, 20)};
    const QImage image = Paint({f.result, f.molds, &f.arm}, ActiveUpper());
    Save(image, "pane2d_tiny_copy");
    int darkRows = 0;
    int minX = kW;
    int maxX = 0;
    for (int y = 140; y < 190; ++y) {
        bool dark = false;
        for (int x = 250; x < 380; ++x) {
            if (image.pixelColor(x, y).lightness() < 80) {
                dark = true;
                minX = std::min(minX, x);
                maxX = std::max(maxX, x);
            }
        }
        darkRows += dark ? 1 : 0;
    }
    // Two text lines, unwrapped: wider than tall and centred on the copy.
    EXPECT_GT(darkRows, 8);
    EXPECT_LT(darkRows, 36);
    EXPECT_GT(maxX - minX, 30);
    EXPECT_NEAR((minX + maxX) / 2.0, 314, 6);
}

// A crowded spider in panes from the size a scaled screen once crushed them to up to a large one:
// no label prints over another; a label gives up its position line before it gives up its name;
// the selected copy's label is printed first; with room every copy keeps its full label.
TEST(Layout2dPane, LabelsNeverPrintOverEachOther)
{
    Fixture f;
    f.molds = {Mold("Drum 200 L", 0x3366CC), Mold("Cooler box", 0xCC6633), Mold("Water tank 50", 0x33AA66)};
    f.result.singlePlacements.clear();
    for (int i = 0; i < 20; ++i) {
        const double a = 2 * M_PI * i / 20;
        f.result.singlePlacements.push_back(Copy(i % 3, static_cast<Length>(1150 * std::cos(a)),
                                                 static_cast<Length>(1150 * std::sin(a)), 300, 300,
                                                 i % 2 == 1));
    }
    f.result.placedCount = 20;
    struct Case {
        QSize size;
        bool everyFull;  // room for every copy's full label
    };
    for (const Case& c : {Case{{326, 72}, false}, Case{{300, 216}, false}, Case{{428, 328}, false},
                          Case{{1400, 1400}, true}}) {
        SCOPED_TRACE(testing::Message() << c.size.width() << " x " << c.size.height());
        for (const std::int32_t selected : {-1, 7}) {
            Layout2dPaneOptions options = ActiveUpper();
            options.selectedIndex = selected;
            QImage image(c.size, QImage::Format_ARGB32_Premultiplied);
            QPainter painter(&image);
            const std::vector<Pane2dLabel> labels =
                Pane2dLabels({f.result, f.molds, &f.arm}, options, painter, c.size);
            ASSERT_FALSE(labels.empty());
            int full = 0;
            for (std::size_t i = 0; i < labels.size(); ++i) {
                const Pane2dLabel& label = labels[i];
                const QString name =
                    f.molds[static_cast<std::size_t>(f.result.singlePlacements[label.copy].moldIndex)].name;
                EXPECT_TRUE(label.text == name || label.text.startsWith(name + QStringLiteral("\n(")))
                    << label.text.toStdString();
                full += label.text != name;
                EXPECT_FALSE(label.area.isEmpty());
                for (std::size_t j = i + 1; j < labels.size(); ++j)
                    EXPECT_FALSE(label.area.intersects(labels[j].area))
                        << label.copy << " " << labels[j].copy;
            }
            if (selected >= 0) {
                EXPECT_TRUE(std::any_of(labels.begin(), labels.end(),
                                        [&](const Pane2dLabel& l) { return l.copy == 7u; }));
            }
            if (c.everyFull) {
                EXPECT_EQ(labels.size(), 20u);
                EXPECT_EQ(full, 20);
            } else {
                EXPECT_LT(full, 20);
            }
            painter.end();
            if (selected < 0) {
                image.fill(Qt::white);
                QPainter shot(&image);
                DrawLayout2dPane({f.result, f.molds, &f.arm}, options, shot, c.size);
                shot.end();
                Save(image, QStringLiteral("pane2d_crowded_%1x%2")
                                .arg(c.size.width())
                                .arg(c.size.height())
                                .toStdString()
                                .c_str());
            }
        }
    }
}

TEST(Layout2dPane, DegenerateDataPaintsWithinABound)
{
    constexpr Length kHuge = std::numeric_limits<Length>::max();
    constexpr Length kLow = std::numeric_limits<Length>::min();
    struct Case {
        const char* name;
        QSize size;
        std::function<void(Fixture&, Layout2dPaneOptions&)> change;
        std::int64_t bound;
    };
    const Case cases[] = {
        {"pane too small for a disc", {20, 20}, [](Fixture&, Layout2dPaneOptions&) {}, 2},
        {"one pixel pane", {1, 1}, [](Fixture&, Layout2dPaneOptions&) {}, 2},
        {"empty size", {0, -5}, [](Fixture&, Layout2dPaneOptions&) {}, 2},
        {"spider radius 0 with copies",
         {kW, kH},
         [](Fixture& f, Layout2dPaneOptions&) { f.result.spiderRadius = 0; },
         3000},
        {"huge clearance",
         {kW, kH},
         [](Fixture& f, Layout2dPaneOptions&) { f.result.solveClearance = kHuge / 4; },
         3000},
        {"huge clearance at radius 0",
         {1000, 800},
         [](Fixture& f, Layout2dPaneOptions&) {
             f.result.spiderRadius = 0;
             f.result.solveClearance = 1000000000000;
         },
         3000},
        {"extreme copies",
         {kW, kH},
         [](Fixture& f, Layout2dPaneOptions& o) {
             f.result.singlePlacements = {Copy(0, 0, 0, 0, 0), Copy(1, 0, 0, 0, 0, true)};
             f.result.singlePlacements[0].x = kLow;
             f.result.singlePlacements[0].width = kHuge;
             f.result.singlePlacements[1].y = kHuge;
             f.result.singlePlacements[1].width = kHuge;
             f.result.singlePlacements[1].depth = 1;
             f.result.centerOfGravityX = std::numeric_limits<double>::quiet_NaN();
             o.selectedIndex = 1;
         },
         3000},
        {"a thin endless round copy through the pane",
         {kW, kH},
         [](Fixture& f, Layout2dPaneOptions&) {
             f.result.singlePlacements = {Copy(1, 0, 0, 0, 0, true)};
             f.result.singlePlacements[0].width = kHuge / 2;
             f.result.singlePlacements[0].depth = 100000;
         },
         3000},
        {"thousands of copies off the pane",
         {kW, kH},
         [](Fixture& f, Layout2dPaneOptions&) {
             f.result.singlePlacements.assign(5000, Copy(0, 50000, 50000, 400, 300));
         },
         100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f;
        Layout2dPaneOptions options = ActiveUpper();
        c.change(f, options);
        std::int64_t primitives = 0;
        const QImage image = Paint({f.result, f.molds, &f.arm}, options, c.size, &primitives);
        EXPECT_LE(primitives, c.bound);
        if (c.size.width() >= 20 && c.size.height() >= 20 && c.size.width() < 28) {
            // Only the background and the frame: no mirrored disc.
            EXPECT_TRUE(Near(image, 10, 10, 0xFFFFFF, 0));
            EXPECT_TRUE(Near(image, 1, 10, kOrange, 20));
        }
    }
}

TEST(Layout2dPane, PicturesForAPerson)
{
    ResetSpiderVisualCaches();
    std::vector<MoldRecord> molds = {Mold("Tank 500L", 0x5B8DB8), Mold("水箱 1000升", 0xD08A4E),
                                     Mold("Kayak", 0x6FAF6F), Mold("Bin", -1)};
    LayoutResult result;
    result.spiderRadius = 1300000;
    result.minAllowedClearance = 80000;
    result.solveClearance = 80000;
    result.upperPlacements = {Copy(0, -600, 550, 900, 700), Copy(1, 650, 400, 800, 800, true),
                              Copy(2, 0, -700, 1400, 500), Copy(3, -700, -250, 500, 500)};
    result.lowerPlacements = {Copy(1, -500, 0, 800, 800, true), Copy(0, 600, 0, 900, 700)};
    result.placedCount = 6;
    result.centerOfGravityX = 40;
    result.centerOfGravityY = -30;
    const ArmModel arm = StraightArm("Arm 2600", 2600000);
    for (const QSize size : {QSize(428, 328), QSize(1000, 800)}) {
        for (const int pane : {0, 1}) {
            Layout2dPaneOptions options;
            options.spider = pane == 0 ? SpiderSide::Upper : SpiderSide::Lower;
            options.active = pane == 0;
            options.selectedIndex = pane == 0 ? 1 : -1;
            options.language = UiLanguage::Chinese;
            const QImage image = Paint({result, molds, &arm}, options, size);
            const QString name =
                QStringLiteral("pane2d_%1x%2_%3").arg(size.width()).arg(size.height()).arg(pane);
            Save(image, name.toUtf8().constData());

            // The spider picture lies under the disc: its drawing darkens the pale disc.
            LayoutResult bare = result;
            bare.upperPlacements.clear();
            bare.lowerPlacements.clear();
            const QImage under = Paint({bare, molds, &arm}, options, size);
            const Pane2dGeometry g(size, result.spiderRadius);
            int drawn = 0;
            for (int y = 0; y < size.height(); ++y) {
                for (int x = 0; x < size.width(); ++x) {
                    const double dx = x + 0.5 - g.cx;
                    const double dy = y + 0.5 - g.cy;
                    drawn +=
                        dx * dx + dy * dy < (g.radius - 3) * (g.radius - 3) && !Near(under, x, y, kDisc, 24);
                }
            }
            EXPECT_GT(drawn, size.width() * size.height() / 50);
            // Each copy's translucent fill in its mold's colour over that picture: inside a
            // corner of a box that no other copy covers, near the top of a circle, clear of the
            // outline and the label.
            const std::vector<PlacedMold>& copies =
                pane == 0 ? result.upperPlacements : result.lowerPlacements;
            for (const PlacedMold& copy : copies) {
                const QRectF box = g.FootprintBox(copy);
                QPoint at(qFloor(box.center().x()), qFloor(box.top() + box.height() * 0.15));
                if (!copy.round) {
                    const QRectF inset = box.adjusted(5, 5, -6, -6);
                    for (const QPointF corner :
                         {inset.topLeft(), inset.topRight(), inset.bottomLeft(), inset.bottomRight()}) {
                        const bool covered =
                            std::any_of(copies.begin(), copies.end(), [&](const PlacedMold& other) {
                                return &other != &copy
                                       && g.FootprintBox(other).adjusted(-8, -8, 8, 8).contains(corner);
                            });
                        if (!covered) {
                            at = QPoint(qFloor(corner.x()), qFloor(corner.y()));
                            break;
                        }
                    }
                }
                const std::uint32_t beneath = under.pixel(at) & 0xFFFFFFu;
                EXPECT_TRUE(Near(image, at.x(), at.y(),
                                 Over(MoldBaseColour(molds, copy.moldIndex), 0x99 / 255.0, beneath), 3))
                    << name.toStdString() << " mold " << copy.moldIndex;
            }
        }
    }
    ResetSpiderVisualCaches();
}

}  // namespace

namespace {

// The disc part of a paint is kept between paints; it must follow the picture and the device's
// pixel ratio, never show a stale one.
TEST(Layout2dPane, KeptDiscFollowsPictureAndPixelRatio)
{
    ResetSpiderVisualCaches();
    Fixture f;
    f.result.singlePlacements.clear();
    const ArmModel pictured = StraightArm("", 2600000);
    // A point on the picture's rim band, away from the cross lines: darker than the plain disc.
    const QImage withPicture = Paint({f.result, f.molds, &pictured}, ActiveUpper());
    const QImage plain = Paint({f.result, f.molds, &f.arm}, ActiveUpper());
    EXPECT_TRUE(Near(plain, 239, 20, kDisc, 2));
    EXPECT_FALSE(Near(withPicture, 239, 20, kDisc, 6));

    QImage doubled(kW * 2, kH * 2, QImage::Format_ARGB32_Premultiplied);
    doubled.setDevicePixelRatio(2.0);
    doubled.fill(Qt::black);
    {
        QPainter painter(&doubled);
        DrawLayout2dPane({f.result, f.molds, &f.arm}, ActiveUpper(), painter, QSize(kW, kH));
    }
    Save(doubled, "pane2d_pixel_ratio_2");
    // The frame is 6 device pixels wide, the disc outline sharp at twice the resolution.
    EXPECT_TRUE(Near(doubled, 4, 300, kOrange, 20));
    EXPECT_TRUE(Near(doubled, 100, 100, 0xFFFFFF, 0));
    EXPECT_TRUE(Near(doubled, 428, 328 - 100, 0xB0C4DE, 6));
    ResetSpiderVisualCaches();
}

}  // namespace

namespace {

// Dashes emitted for one copy: the paint with its clearance outline less the paint without.
std::int64_t DashCount(const PlacedMold& copy, Length clearance)
{
    Fixture f;
    f.result.singlePlacements = {copy};
    f.result.minAllowedClearance = 0;
    f.result.solveClearance = 0;
    Layout2dPaneOptions options = ActiveUpper();
    std::int64_t without = 0;
    std::int64_t with = 0;
    Paint({f.result, f.molds, &f.arm}, options, {kW, kH}, &without);
    options.rulesClearance = clearance;
    Paint({f.result, f.molds, &f.arm}, options, {kW, kH}, &with);
    return with - without;
}

TEST(Layout2dPane, DashCounts)
{
    const struct {
        PlacedMold copy;
        Length clearance;
        std::int64_t dashes;
    } cases[] = {
        // 10 mm round copy + 10 mm clearance: a 2 px wide outline still has 12 dashes.
        {Copy(0, 0, 0, 10, 10, true), 10000, 12},
        // 400 mm + 200 mm: radius 30 px, round(30 x 2 pi / 12) = 16.
        {Copy(0, 0, 0, 400, 400, true), 200000, 16},
        // 1000 mm + 200 mm: radius 60 px, round(60 x 2 pi / 12) = 31.
        {Copy(0, 0, 0, 1000, 1000, true), 200000, 31},
        // Grown rectangle 59 x 49 px: dashes at 0, 12, 24, 36, 48 on each edge.
        {Copy(0, 0, 0, 390, 290, false), 200000, 20},
        // 61 x 51 px: a sixth dash starts at 60 on the long edges, at 48 on the short ones.
        {Copy(0, 0, 0, 410, 310, false), 200000, 22},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DashCount(c.copy, c.clearance), c.dashes) << c.copy.width;
}

}  // namespace
