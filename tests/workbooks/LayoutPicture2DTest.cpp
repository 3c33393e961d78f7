#include "workbooks/LayoutPicture2D.h"

#include "model/LayoutMetrics.h"
#include "workbooks/MetafileText.h"

#include "tests/platform/EmfTestSupport.h"
#include "tests/workbooks/layout3d/Layout3DFixtures.h"
#include "tests/workbooks/MetafileTestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QColor>
#include <QImage>

#include <algorithm>
#include <limits>
#include <cmath>
#include <utility>

using platform::EmfColourFromRgb;

namespace {

using layout3dtest::OffsetArm;
using layout3dtest::Palette;
using layout3dtest::Place;
using layout3dtest::StraightArm;

constexpr Length kMm = 1000;
// The left edge of the one pane of an offset arm, centred on the canvas.
constexpr double kSinglePane = (1500 - 693) / 2.0;

MoldRecord Mold(const QString& name, Length w, Length d, Length h, double kg, std::int32_t rgb,
                bool round = false)
{
    MoldRecord m;
    m.name = name;
    m.length = w;
    m.width = d;
    m.height = h;
    m.weightKg = kg;
    m.colorRgb = rgb;
    m.round = round;
    return m;
}

// Molds: 0 a tank with its own colour, 1 a round mold without colour (palette), 2 a CJK name,
// 3 a name with a character outside the BMP, 4 a tall mold that leaves the envelope,
// 5 a long name in a small box.
std::vector<MoldRecord> Molds()
{
    return {
        Mold(QStringLiteral("Tank A"), 800 * kMm, 600 * kMm, 500 * kMm, 50.0, 0x3366CC),
        Mold(QStringLiteral("Round B"), 700 * kMm, 700 * kMm, 400 * kMm, 30.0, -1, true),
        Mold(QStringLiteral("模具丙"), 600 * kMm, 500 * kMm, 400 * kMm, 40.0, 0x9A6324),
        Mold(QString::fromUtf8("Cap \xF0\xA0\x80\x80"), 500 * kMm, 500 * kMm, 300 * kMm, 20.0, 0x469990),
        Mold(QStringLiteral("Tall D"), 800 * kMm, 600 * kMm, 1500 * kMm, 60.0, 0xF58231),
        Mold(QStringLiteral("ExtraordinarilyLongMoldNameWithoutBreaks"), 400 * kMm, 300 * kMm, 300 * kMm,
             10.0, 0xAAFFC3),
    };
}

struct Layout {
    std::vector<MoldRecord> molds = Molds();
    ArmModel arm;
    LayoutResult result;
    QString note;
    bool hasArm = true;
    LengthUnit unit = LengthUnit::Millimetre;

    LayoutPicture2DInput Input() const
    {
        LayoutPicture2DInput in;
        in.result = &result;
        in.molds = molds;
        in.masterMolds = molds;
        in.palette = Palette();
        in.arm = hasArm ? &arm : nullptr;
        in.statusNote = note;
        in.unit = unit;
        return in;
    }
};

Layout TwoSpiderLayout()
{
    Layout l;
    l.arm = StraightArm();
    l.result.upperPlacements = {Place(0, 0, 0, 800 * kMm, 600 * kMm),
                                Place(1, 700 * kMm, 500 * kMm, 700 * kMm, 700 * kMm, true),
                                Place(5, -700 * kMm, 650 * kMm, 400 * kMm, 300 * kMm)};
    l.result.lowerPlacements = {Place(2, -600 * kMm, -300 * kMm, 600 * kMm, 500 * kMm),
                                Place(3, 500 * kMm, -600 * kMm, 500 * kMm, 500 * kMm),
                                Place(4, 1400 * kMm, 0, 800 * kMm, 600 * kMm)};
    l.result.centerDeadHeight = 600 * kMm;
    MeasureLayoutResult(l.result, l.molds, &l.arm);
    l.result.requestedCount = l.result.placedCount;
    l.result.feasible = true;
    l.note = QStringLiteral("Saved from the scheduler handoff");
    return l;
}

Layout OffsetArmLayout(std::vector<PlacedMold> placements = {
                           Place(0, -400 * kMm, 0, 800 * kMm, 600 * kMm),
                           Place(2, 500 * kMm, 300 * kMm, 600 * kMm, 500 * kMm)})
{
    Layout l;
    l.arm = OffsetArm();
    l.result.singlePlacements = std::move(placements);
    MeasureLayoutResult(l.result, l.molds, &l.arm);
    l.result.requestedCount = 3;
    l.result.feasible = false;
    return l;
}

class LayoutPicture2D : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(metafiletest::EnsureGuiApplication()); }
};

// The picture of a layout, walked; libUEMF must accept every record, and the same layout
// must always give the same bytes.
emftest::Walk Drawn(const Layout& l)
{
    const QByteArray emf = RenderLayout2DEmf(l.Input());
    EXPECT_EQ(RenderLayout2DEmf(l.Input()), emf);
    const int refused = emftest::UemfRefusedRecords(emf);
    EXPECT_TRUE(refused <= 0) << refused << " records refused by libUEMF";
    return emftest::WalkEmf(emf);
}

const emftest::TextOut* FindText(const emftest::Walk& w, const QString& text)
{
    for (const auto& t : w.texts) {
        if (t.text == text)
            return &t;
    }
    return nullptr;
}

std::vector<const emftest::TextOut*> TextsStartingWith(const emftest::Walk& w, const QString& prefix)
{
    std::vector<const emftest::TextOut*> out;
    for (const auto& t : w.texts) {
        if (t.text.startsWith(prefix))
            out.push_back(&t);
    }
    return out;
}

// Every line drawn into one clip box, joined by blanks (a label may wrap).
QString TextIn(const emftest::Walk& w, const emftest::Rect& clip)
{
    QStringList lines;
    for (const auto& t : w.texts) {
        if (t.clip == clip)
            lines.append(t.text);
    }
    return lines.join(QChar(u' '));
}

emftest::Rect Shrunk(const emftest::Rect& r)
{
    return {r.left + 6, r.top + 6, r.right - 6, r.bottom - 6};
}

// The box a placement is drawn in, by the pane geometry.
emftest::Rect BoxOf(const PlacedMold& p, double x0, double spiderRadiusMm)
{
    const double scale = 332.5 / std::max(spiderRadiusMm, 1.0);
    const double cx = x0 + 346.5 + p.x / 1000.0 * scale, cy = 465 - p.y / 1000.0 * scale;
    const double hw = p.width / 1000.0 * scale / 2, hh = p.depth / 1000.0 * scale / 2;
    auto r = [](double v) { return static_cast<std::int32_t>(std::lround(v)); };
    return {r(cx - hw), r(cy - hh), r(cx + hw), r(cy + hh)};
}

const emftest::Shape* ShapeWithBox(const emftest::Walk& w, std::uint32_t type, const emftest::Rect& box)
{
    for (const auto& s : w.shapes) {
        if (s.type == type && s.box == box)
            return &s;
    }
    return nullptr;
}

}  // namespace

TEST_F(LayoutPicture2D, TwoSpiderLayoutDrawsPanesMoldsLabelsAndFooter)
{
    const Layout l = TwoSpiderLayout();
    const QByteArray emf = RenderLayout2DEmf(l.Input());
    const emftest::Walk w = emftest::WalkEmf(emf);
    ASSERT_TRUE(w.ok()) << w.errorText();
    EXPECT_EQ(emftest::UemfRefusedRecords(emf) > 0, false);
    EXPECT_EQ(w.frame, (emftest::Rect{0, 0, 39688, 25929}));

    // Both discs with their outline and fill.
    for (const emftest::Rect disc : {emftest::Rect{56, 133, 721, 798}, emftest::Rect{779, 133, 1444, 798}}) {
        const emftest::Shape* s = ShapeWithBox(w, platform::emr::kEllipse, disc);
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(s->brushColour, EmfColourFromRgb(0xF2F8FC));
        EXPECT_EQ(s->penColour, EmfColourFromRgb(0x4682B4));
        EXPECT_EQ(s->penWidth, 2);
    }
    // Cross lines of the upper pane through the disc centre (389, 465).
    int crossLines = 0;
    for (const auto& s : w.shapes) {
        if (s.type == platform::emr::kLineTo && s.penColour == EmfColourFromRgb(0xB0C4DE)) {
            ++crossLines;
            if (s.points[0] == emftest::Point{56, 465}) {
                EXPECT_EQ(s.points[1], (emftest::Point{721, 465}));
            }
            if (s.points[0] == emftest::Point{389, 133}) {
                EXPECT_EQ(s.points[1], (emftest::Point{389, 798}));
            }
        }
    }
    EXPECT_EQ(crossLines, 4);

    // The tank at the centre: its own colour, outline darkened to 58 %.
    const emftest::Rect tankBox = BoxOf(l.result.upperPlacements[0], 42, 1500);
    EXPECT_EQ(tankBox, (emftest::Rect{300, 399, 477, 532}));
    const emftest::Shape* tank = ShapeWithBox(w, platform::emr::kRectangle, tankBox);
    ASSERT_NE(tank, nullptr);
    EXPECT_EQ(tank->brushColour, EmfColourFromRgb(0x3366CC));
    EXPECT_EQ(tank->penColour, EmfColourFromRgb(0x1E3B76));
    EXPECT_EQ(tank->penWidth, 2);
    // The round mold is an ellipse in its palette colour; a positive y is drawn above the centre.
    const emftest::Rect roundBox = BoxOf(l.result.upperPlacements[1], 42, 1500);
    const emftest::Shape* round = ShapeWithBox(w, platform::emr::kEllipse, roundBox);
    ASSERT_NE(round, nullptr);
    EXPECT_EQ(round->brushColour, EmfColourFromRgb(0x3CB44B));
    EXPECT_LT(roundBox.bottom, 465);
    // The tall mold on the lower spider leaves the envelope: a 3 px crimson outline.
    const emftest::Shape* tall =
        ShapeWithBox(w, platform::emr::kRectangle, BoxOf(l.result.lowerPlacements[2], 765, 1500));
    ASSERT_NE(tall, nullptr);
    EXPECT_EQ(tall->penColour, EmfColourFromRgb(0xDC143C));
    EXPECT_EQ(tall->penWidth, 3);
    EXPECT_EQ(tall->brushColour, EmfColourFromRgb(0xF58231));

    // Labels: name, then the position with y inverted, clipped to the box shrunk by 6.
    ASSERT_NE(FindText(w, QStringLiteral("Tank A")), nullptr);
    EXPECT_EQ(FindText(w, QStringLiteral("Tank A"))->clip, (emftest::Rect{306, 405, 471, 526}));
    EXPECT_EQ(FindText(w, QStringLiteral("Tank A"))->fontHeight, -16);
    ASSERT_NE(FindText(w, QStringLiteral("(0, 0) mm")), nullptr);
    EXPECT_NE(FindText(w, QStringLiteral("(700, -500) mm")), nullptr);
    EXPECT_NE(FindText(w, QStringLiteral("模具丙")), nullptr);
    EXPECT_NE(FindText(w, QStringLiteral("(-600, 300) mm")), nullptr);
    const emftest::TextOut* astral = FindText(w, QString::fromUtf8("Cap \xF0\xA0\x80\x80"));
    ASSERT_NE(astral, nullptr);
    EXPECT_EQ(astral->dx.size(), 6u);
    EXPECT_EQ(astral->dx[5], 0);

    // Titles, summaries and the footer.
    ASSERT_NE(FindText(w, QStringLiteral("Upper 2D")), nullptr);
    EXPECT_EQ(FindText(w, QStringLiteral("Upper 2D"))->clip, (emftest::Rect{42, 42, 735, 70}));
    ASSERT_NE(FindText(w, QStringLiteral("Lower 2D")), nullptr);
    EXPECT_EQ(FindText(w, QStringLiteral("Lower 2D"))->clip, (emftest::Rect{765, 42, 1458, 70}));
    const auto summaries = TextsStartingWith(w, QStringLiteral("Loaded "));
    ASSERT_EQ(summaries.size(), 2u);
    const double spiderArea = l.result.spiderArea;
    EXPECT_EQ(summaries[0]->text, QStringLiteral("Loaded 3 | Fill ")
                                      + QString::number(l.result.upperUsedArea / spiderArea * 100, 'f', 1)
                                      + QStringLiteral("% | Weight 90 kg"));
    EXPECT_EQ(summaries[0]->colour, EmfColourFromRgb(0x008000));
    EXPECT_TRUE(summaries[1]->text.endsWith(QStringLiteral(" | Weight 120 kg")))
        << summaries[1]->text.toStdString();
    const auto footer = TextsStartingWith(w, QStringLiteral("Upper/Lower | "));
    ASSERT_EQ(footer.size(), 1u);
    ASSERT_GT(l.result.outsideEnvelopeCount, 0);
    EXPECT_EQ(footer[0]->text,
              QStringLiteral("Upper/Lower | Geometry Warnings | Arm RM-3000 | Loaded 6 / Requested 6 | "
                             "Upper 3 Lower 3 | 3D CG ")
                  + QString::number(l.result.centerOfGravity3dOffset, 'f', 0)
                  + QStringLiteral(" mm | Warnings ") + QString::number(l.result.outsideEnvelopeCount));
    EXPECT_EQ(footer[0]->colour, EmfColourFromRgb(0xB45309));
    EXPECT_EQ(footer[0]->clip, (emftest::Rect{20, 940, 1480, 970}));
    EXPECT_EQ(footer[0]->fontHeight, -22);
    EXPECT_EQ(footer[0]->fontWeight, 700);
    const emftest::TextOut* note = FindText(w, QStringLiteral("Saved from the scheduler handoff"));
    ASSERT_NE(note, nullptr);
    EXPECT_EQ(note->clip, (emftest::Rect{24, 18, 1476, 40}));
    EXPECT_EQ(note->reference.x, 24);
    EXPECT_EQ(note->colour, EmfColourFromRgb(0x696969));

    // The upper pane's centre of gravity: weighted by mold weight over the pane's molds.
    const double sx = (50 * 0 + 30 * 700 + 10 * -700) / 90.0, sy = (50 * 0 + 30 * 500 + 10 * 650) / 90.0;
    const double scale = 332.5 / 1500;
    const std::int32_t gx = static_cast<std::int32_t>(std::lround(388.5 + sx * scale));
    const std::int32_t gy = static_cast<std::int32_t>(std::lround(465 - sy * scale));
    const emftest::Shape* outer =
        ShapeWithBox(w, platform::emr::kRectangle, {gx - 6, gy - 6, gx + 6, gy + 6});
    const emftest::Shape* inner =
        ShapeWithBox(w, platform::emr::kRectangle, {gx - 3, gy - 3, gx + 3, gy + 3});
    ASSERT_NE(outer, nullptr);
    ASSERT_NE(inner, nullptr);
    EXPECT_TRUE(outer->nullBrush);
    EXPECT_EQ(outer->penColour, EmfColourFromRgb(0xDC143C));
    EXPECT_EQ(outer->penWidth, 2);
}

// An offset arm has one spider: it is drawn alone in the middle under the heading the window
// gives it, with no lower disc, and the footer names no lower spider.
TEST_F(LayoutPicture2D, OffsetArmShowsItsOneSpiderAlone)
{
    const Layout l = OffsetArmLayout();
    const emftest::Walk w = Drawn(l);
    ASSERT_TRUE(w.ok()) << w.errorText();
    const auto summaries = TextsStartingWith(w, QStringLiteral("Loaded "));
    ASSERT_EQ(summaries.size(), 1u);
    EXPECT_TRUE(summaries[0]->text.startsWith(QStringLiteral("Loaded 2 | Fill ")));
    EXPECT_EQ(FindText(w, QStringLiteral("Lower 2D")), nullptr);
    EXPECT_NE(FindText(w, QStringLiteral("Upper 2D")), nullptr);
    // One disc centred on the canvas, two molds and one marker (two squares) on it.
    int rectangles = 0;
    std::vector<emftest::Rect> discs;
    for (const auto& s : w.shapes) {
        rectangles += s.type == platform::emr::kRectangle ? 1 : 0;
        if (s.type == platform::emr::kEllipse)
            discs.push_back(s.box);
    }
    ASSERT_EQ(discs.size(), 1u);
    EXPECT_NEAR((discs[0].left + discs[0].right) / 2.0, 750.0, 1.0);
    EXPECT_EQ(rectangles, 4);
    const auto footer = TextsStartingWith(w, QStringLiteral("Upper | "));
    ASSERT_EQ(footer.size(), 1u);
    EXPECT_TRUE(footer[0]->text.startsWith(
        QStringLiteral("Upper | Partial | Arm OA-2400 | Loaded 2 / Requested 3 | Upper 2 | 3D CG ")))
        << footer[0]->text.toStdString();
    EXPECT_EQ(footer[0]->colour, EmfColourFromRgb(0xDC143C));
    // No status note: nothing drawn at the top.
    for (const auto& t : w.texts)
        EXPECT_GT(t.clip.top, 40);
}

TEST_F(LayoutPicture2D, FooterStatusFollowsPlacementAndWarnings)
{
    struct Case {
        bool allPlaced;
        std::int32_t warnings;
        QString status;
        std::int32_t rgb;
    };
    const Case cases[] = {
        {true, 0, QStringLiteral("Geometry OK"), 0x008000},
        {true, 2, QStringLiteral("Geometry Warnings"), 0xB45309},
        {false, 0, QStringLiteral("Partial"), 0xDC143C},
        {false, 1, QStringLiteral("Partial"), 0xDC143C},
    };
    for (const Case& k : cases) {
        Layout l = OffsetArmLayout();
        l.result.feasible = k.allPlaced;
        l.result.outsideEnvelopeCount = k.warnings;
        const emftest::Walk w = Drawn(l);
        ASSERT_TRUE(w.ok()) << w.errorText();
        const auto footer =
            TextsStartingWith(w, QStringLiteral("Upper | ") + k.status + QStringLiteral(" |"));
        ASSERT_EQ(footer.size(), 1u) << k.status.toStdString();
        EXPECT_EQ(footer[0]->colour, EmfColourFromRgb(static_cast<std::uint32_t>(k.rgb)));
        EXPECT_TRUE(footer[0]->text.endsWith(QStringLiteral(" | Warnings ") + QString::number(k.warnings)));
    }
}

TEST_F(LayoutPicture2D, WithoutArmNothingIsFlaggedAndTheArmNameIsEmpty)
{
    Layout l = TwoSpiderLayout();
    l.hasArm = false;
    const emftest::Walk w = Drawn(l);
    ASSERT_TRUE(w.ok()) << w.errorText();
    for (const auto& s : w.shapes) {
        if (s.type == platform::emr::kRectangle && !s.nullBrush) {
            EXPECT_NE(s.penWidth, 3);
        }
    }
    const auto footer = TextsStartingWith(w, QStringLiteral("Upper/Lower | "));
    ASSERT_EQ(footer.size(), 1u);
    EXPECT_TRUE(footer[0]->text.contains(QStringLiteral(" | Arm  | Loaded 6 / Requested 6 |")));
}

TEST_F(LayoutPicture2D, InchLabelsAndFooter)
{
    Layout l = TwoSpiderLayout();
    l.unit = LengthUnit::Inch;
    l.result.centerOfGravity3dOffset = 12.7;
    const emftest::Walk w = Drawn(l);
    ASSERT_TRUE(w.ok()) << w.errorText();
    EXPECT_EQ(TextIn(w, Shrunk(BoxOf(l.result.upperPlacements[1], 42, 1500))),
              QStringLiteral("Round B (27.55906, -19.68504) in"));
    EXPECT_EQ(TextIn(w, Shrunk(BoxOf(l.result.upperPlacements[0], 42, 1500))),
              QStringLiteral("Tank A (0, 0) in"));
    const auto footer = TextsStartingWith(w, QStringLiteral("Upper/Lower | "));
    ASSERT_EQ(footer.size(), 1u);
    EXPECT_TRUE(footer[0]->text.contains(QStringLiteral(" | 3D CG 0.50 in | ")));
}

TEST_F(LayoutPicture2D, SmallBoxesAndUnknownMoldsGetNoLabel)
{
    // 40 mm at 332.5 px / 1200 mm is about 11 px: the label box is empty.
    const Layout l =
        OffsetArmLayout({Place(0, 0, 0, 40 * kMm, 40 * kMm), Place(17, 300 * kMm, 0, 400 * kMm, 400 * kMm),
                         Place(-3, -300 * kMm, 0, 400 * kMm, 400 * kMm)});
    ASSERT_EQ(UpperOrSinglePlacements(l.result).size(), 3u);
    const emftest::Walk w = Drawn(l);
    ASSERT_TRUE(w.ok()) << w.errorText();
    EXPECT_EQ(FindText(w, QStringLiteral("Tank A")), nullptr);
    for (const auto& t : w.texts)
        EXPECT_FALSE(t.text.startsWith(QChar(u'('))) << t.text.toStdString();
    // Unknown molds take palette colours: |index| mod 4.
    EXPECT_NE(
        ShapeWithBox(w, platform::emr::kRectangle, BoxOf(l.result.singlePlacements[1], kSinglePane, 1200)),
        nullptr);
    ASSERT_NE(
        ShapeWithBox(w, platform::emr::kRectangle, BoxOf(l.result.singlePlacements[2], kSinglePane, 1200)),
        nullptr);
    EXPECT_EQ(
        ShapeWithBox(w, platform::emr::kRectangle, BoxOf(l.result.singlePlacements[1], kSinglePane, 1200))
            ->brushColour,
        EmfColourFromRgb(0x3CB44B));
    EXPECT_EQ(
        ShapeWithBox(w, platform::emr::kRectangle, BoxOf(l.result.singlePlacements[2], kSinglePane, 1200))
            ->brushColour,
        EmfColourFromRgb(0x4363D8));
}

TEST(LayoutPicture2DFormat, LengthsWithUnitAndColours)
{
    EXPECT_EQ(FormatLengthWithUnit(12.7, LengthUnit::Inch), QStringLiteral("0.50 in"));
    EXPECT_EQ(FormatLengthWithUnit(1234.4, LengthUnit::Millimetre), QStringLiteral("1234 mm"));
    EXPECT_EQ(FormatLengthWithUnit(0.0, LengthUnit::Millimetre), QStringLiteral("0 mm"));
    EXPECT_EQ(FormatLengthWithUnitText(1234500, LengthUnit::Millimetre), QStringLiteral("1234.5 mm"));
    EXPECT_EQ(FormatLengthWithUnitText(1234500, LengthUnit::Inch), QStringLiteral("48.60236 in"));
    EXPECT_EQ(FormatLengthWithUnitText(25400, LengthUnit::Inch), QStringLiteral("1 in"));

    const std::vector<MoldRecord> molds = Molds();
    EXPECT_EQ(MoldFillColour(molds, Palette(), 0), 0x3366CC);
    EXPECT_EQ(MoldFillColour(molds, Palette(), 1), 0x3CB44B);  // no colour: palette
    EXPECT_EQ(MoldFillColour(molds, Palette(), -6), 0xFFE119);  // |-6| mod 4
    EXPECT_EQ(MoldFillColour(molds, {}, 1), 0x78B8AA);
    EXPECT_EQ(MoldOutlineColour(molds, Palette(), 0), EmfColourFromRgb(0x1E3B76));
    EXPECT_EQ(MoldOutlineColour(molds, {}, 99), EmfColourFromRgb(0x466B63));  // 0x78B8AA x 0.58
}

TEST_F(LayoutPicture2D, Emf2SvgConvertsBothLayouts)
{
    if (emftest::FindProgram(QStringLiteral("emf2svg-conv")).isEmpty())
        GTEST_SKIP() << "emf2svg-conv missing";
    const Layout two = TwoSpiderLayout();
    const Layout offset = OffsetArmLayout();
    const QString svgTwo = emftest::EmfToSvg(RenderLayout2DEmf(two.Input()),
                                             QStringLiteral(HV_BINARY_DIR "/layout2d_two_spiders.svg"));
    const QString svgOffset = emftest::EmfToSvg(RenderLayout2DEmf(offset.Input()),
                                                QStringLiteral(HV_BINARY_DIR "/layout2d_offset_arm.svg"));
    ASSERT_FALSE(svgTwo.isEmpty());
    ASSERT_FALSE(svgOffset.isEmpty());
    for (const QString& svg : {svgTwo, svgOffset}) {
        EXPECT_TRUE(svg.contains(QStringLiteral("#3366CC"), Qt::CaseInsensitive));  // tank fill
        EXPECT_TRUE(svg.contains(QStringLiteral("#9A6324"), Qt::CaseInsensitive));  // CJK mold fill
        EXPECT_TRUE(svg.contains(QStringLiteral("模具丙")));
    }
    // Two discs on a straight arm, the one of an offset arm.
    EXPECT_EQ(svgTwo.count(QStringLiteral("fill=\"#F2F8FC\""), Qt::CaseInsensitive), 2);
    EXPECT_EQ(svgOffset.count(QStringLiteral("fill=\"#F2F8FC\""), Qt::CaseInsensitive), 1);
    EXPECT_TRUE(svgTwo.contains(QStringLiteral("Upper/Lower | ")));
    EXPECT_TRUE(svgOffset.contains(QStringLiteral("Upper | Partial | ")));
    EXPECT_TRUE(svgTwo.contains(QStringLiteral("#3CB44B"), Qt::CaseInsensitive));  // palette fill
    EXPECT_TRUE(svgTwo.contains(QStringLiteral("Geometry Warnings")));
    EXPECT_FALSE(svgOffset.contains(QStringLiteral("Lower")));
}

namespace {

bool Near(const QColor& c, std::uint32_t rgb, int tolerance)
{
    return std::abs(c.red() - static_cast<int>((rgb >> 16) & 0xFF)) <= tolerance
           && std::abs(c.green() - static_cast<int>((rgb >> 8) & 0xFF)) <= tolerance
           && std::abs(c.blue() - static_cast<int>(rgb & 0xFF)) <= tolerance;
}

// A PNG that LibreOffice made of a picture, with the picture's place on the page found from
// the disc outlines: LibreOffice puts the picture on a page, scaled and centred.
struct Rendered {
    QImage png;
    double sx = 1, sy = 1, ox = 0, oy = 0;

    // firstRun and secondRun: where the steel outlines start on the row just below the cross line,
    // on the canvas (the upper and lower discs' left edges, or one disc's left and right edges).
    bool Calibrate(double firstRun = 55.0, double secondRun = 778.0)
    {
        png = png.convertToFormat(QImage::Format_RGB32);
        const std::uint32_t steel = 0x4682B4;
        auto isSteel = [&](int x, int y) { return Near(png.pixelColor(x, y), steel, 16); };
        int minY = png.height(), maxY = -1;
        for (int y = 0; y < png.height(); ++y) {
            const auto* line = reinterpret_cast<const QRgb*>(png.constScanLine(y));
            for (int x = 0; x < png.width(); ++x) {
                if (Near(QColor(line[x]), steel, 16)) {
                    minY = std::min(minY, y);
                    maxY = std::max(maxY, y);
                }
            }
        }
        if (maxY <= minY)
            return false;
        // The discs' outlines reach from y 132 to 799 (a 2 px pen on 133 .. 798).
        sy = (maxY + 1 - minY) / 667.0;
        oy = minY - 132 * sy;
        // Just below the horizontal cross line, the outline runs at x 55 (upper disc, left)
        // and 778 (lower disc, left); the run nearest the expected place is the lower disc's.
        const int row = static_cast<int>(oy + 468 * sy);
        std::vector<int> runs;
        bool inside = false;
        for (int x = 0; x < png.width(); ++x) {
            const bool hit = isSteel(x, row);
            if (hit && !inside)
                runs.push_back(x);
            inside = hit;
        }
        if (runs.size() < 2)
            return false;
        const double expected = runs[0] + (secondRun - firstRun) * sy;
        const int lower = *std::min_element(runs.begin() + 1, runs.end(), [&](int a, int b) {
            return std::abs(a - expected) < std::abs(b - expected);
        });
        sx = (lower - runs[0]) / (secondRun - firstRun);
        ox = runs[0] - firstRun * sx;
        return std::abs(sx - sy) < 0.05 * sy;
    }

    QColor At(double x, double y) const
    {
        return png.pixelColor(std::clamp(static_cast<int>(ox + (x + 0.5) * sx), 0, png.width() - 1),
                              std::clamp(static_cast<int>(oy + (y + 0.5) * sy), 0, png.height() - 1));
    }

    // Some pixel within radius canvas pixels of (x, y) near the colour.
    bool AnyNear(double x, double y, double radius, std::uint32_t rgb, int tolerance = 40) const
    {
        for (double dy = -radius; dy <= radius; dy += 0.25) {
            for (double dx = -radius; dx <= radius; dx += 0.25) {
                if (Near(At(x + dx, y + dy), rgb, tolerance))
                    return true;
            }
        }
        return false;
    }

    // Dark (text) pixels in a canvas rectangle.
    int DarkPixels(const emftest::Rect& r) const
    {
        int n = 0;
        for (double y = r.top; y < r.bottom; y += 0.25) {
            for (double x = r.left; x < r.right; x += 0.25) {
                const QColor c = At(x, y);
                n += (c.red() + c.green() + c.blue()) < 300 ? 1 : 0;
            }
        }
        return n;
    }
};

}  // namespace

TEST_F(LayoutPicture2D, LibreOfficeRendersTheColoursWhereTheGeometryPutsThem)
{
    if (!emftest::SofficeAvailable())
        GTEST_SKIP() << "soffice missing";
    const QString outDir = QStringLiteral(HV_BINARY_DIR "/layout2d_render");
    QDir(outDir).removeRecursively();
    ASSERT_TRUE(QDir().mkpath(outDir));
    const Layout two = TwoSpiderLayout();
    const Layout offset = OffsetArmLayout();
    const QString twoPath = outDir + QStringLiteral("/two_spiders.emf");
    const QString offsetPath = outDir + QStringLiteral("/offset_arm.emf");
    QString error;
    ASSERT_TRUE(RenderLayout2DEmfFile(twoPath, two.Input(), &error)) << error.toStdString();
    ASSERT_TRUE(RenderLayout2DEmfFile(offsetPath, offset.Input(), &error)) << error.toStdString();
    QString log;
    // Four times the page's 96 dpi size, so that 2 px lines keep their colour.
    emftest::RenderWithSoffice(
        {twoPath, offsetPath}, outDir, &log,
        QStringLiteral(
            R"(png:draw_png_Export:{"PixelWidth":{"type":"long","value":"3176"},"PixelHeight":{"type":"long","value":"4492"}})"));
    Rendered r2{QImage(outDir + QStringLiteral("/two_spiders.png"))};
    Rendered ro{QImage(outDir + QStringLiteral("/offset_arm.png"))};
    ASSERT_FALSE(r2.png.isNull()) << log.toStdString();
    ASSERT_FALSE(ro.png.isNull()) << log.toStdString();
    ASSERT_TRUE(r2.Calibrate());
    ASSERT_TRUE(ro.Calibrate(417.0, 1081.0));

    // Disc interior of both panes, away from molds, labels and cross lines.
    EXPECT_TRUE(Near(r2.At(150, 300), 0xF2F8FC, 8)) << r2.At(150, 300).name().toStdString();
    EXPECT_TRUE(Near(r2.At(1300, 250), 0xF2F8FC, 8));
    // Outside the discs: the white background.
    EXPECT_TRUE(Near(r2.At(30, 500), 0xFFFFFF, 4));
    // A mold's centre (below its label lines) in its fill colour: the tank, the CJK mold,
    // the palette-coloured round mold.
    const auto centreOf = [](const PlacedMold& p, double x0) {
        const double scale = 332.5 / 1500;
        return std::pair<double, double>{x0 + 346.5 + p.x / 1000.0 * scale, 465 - p.y / 1000.0 * scale};
    };
    auto [tx, ty] = centreOf(two.result.upperPlacements[0], 42);
    EXPECT_TRUE(Near(r2.At(tx, ty + 20), 0x3366CC, 8)) << r2.At(tx, ty + 20).name().toStdString();
    auto [cx, cy] = centreOf(two.result.lowerPlacements[0], 765);
    EXPECT_TRUE(Near(r2.At(cx, cy + 20), 0x9A6324, 8));
    auto [rx, ry] = centreOf(two.result.upperPlacements[1], 42);
    EXPECT_TRUE(Near(r2.At(rx, ry + 30), 0x3CB44B, 8));
    // The flagged mold's crimson outline on its left edge.
    const emftest::Rect tall = BoxOf(two.result.lowerPlacements[2], 765, 1500);
    EXPECT_TRUE(r2.AnyNear(tall.left, (tall.top + tall.bottom) / 2.0, 2, 0xDC143C));
    // The centre-of-gravity marker of the upper pane: both squares.
    const double gxMm = (30 * 700 + 10 * -700) / 90.0, gyMm = (30 * 500 + 10 * 650) / 90.0;
    const double gx = std::lround(388.5 + gxMm * 332.5 / 1500), gy = std::lround(465 - gyMm * 332.5 / 1500);
    EXPECT_TRUE(r2.AnyNear(gx - 6, gy, 1.5, 0xDC143C));
    EXPECT_TRUE(r2.AnyNear(gx + 3, gy, 1.5, 0xDC143C));
    EXPECT_TRUE(Near(r2.At(gx, gy), 0x3366CC, 40) || Near(r2.At(gx, gy), 0xF2F8FC, 40));  // unfilled
    // The long label is clipped at its box: text inside, none just beside the box.
    const emftest::Rect small = BoxOf(two.result.upperPlacements[2], 42, 1500);
    EXPECT_GT(r2.DarkPixels(Shrunk(small)), 0);
    EXPECT_EQ(r2.DarkPixels({small.right + 3, small.top + 6, small.right + 60, small.top + 26}), 0);
    EXPECT_EQ(r2.DarkPixels({small.left - 60, small.top + 6, small.left - 3, small.top + 26}), 0);
    // Footer and pane titles drawn.
    EXPECT_GT(r2.DarkPixels({20, 940, 400, 970}), 0);
    EXPECT_GT(r2.DarkPixels({300, 42, 480, 70}), 0);

    // Offset arm: its one disc in the middle holds the molds; where a lower disc stood is white.
    EXPECT_TRUE(Near(ro.At(1300, 300), 0xFFFFFF, 4));
    EXPECT_TRUE(Near(ro.At(750 + 100, 465 + 100), 0xF2F8FC, 8));
    const double ox = kSinglePane + 346.5 - 400 * 332.5 / 1200;
    EXPECT_TRUE(Near(ro.At(ox, 465 + 20), 0x3366CC, 8)) << ro.At(ox, 465 + 20).name().toStdString();
}

TEST_F(LayoutPicture2D, FarOutFiguresFromAFileStillGiveASoundPicture)
{
    // Placements as a damaged or hand-edited file may carry them: far off the disc, and boxes
    // wider than the pixel range. Every pixel figure must stay defined, every record sound.
    Layout l;
    l.arm = StraightArm();
    constexpr Length far = 4'000'000'000'000'000'000;
    constexpr Length huge = std::numeric_limits<Length>::max();
    l.result.upperPlacements = {Place(0, far, -far, 800 * kMm, 600 * kMm), Place(2, 0, 0, huge, huge),
                                Place(1, -far, far, huge, 1, true)};
    l.result.lowerPlacements = {Place(0, -far, 0, 1, huge)};
    l.result.spiderRadius = 1500 * kMm;
    l.result.envelopeRadius = 2000 * kMm;
    l.result.centerDeadHeight = 600 * kMm;
    l.result.spiderArea = 7.0e6;
    l.result.upperUsedArea = 1e300;
    l.result.placedCount = 4;
    l.result.requestedCount = 4;
    const emftest::Walk w = Drawn(l);
    ASSERT_TRUE(w.ok()) << w.errorText();
    EXPECT_EQ(TextsStartingWith(w, QStringLiteral("Upper/Lower | ")).size(), 1u);
    // Two pane summaries; the upper one, too wide for its row, keeps only what shows.
    int summaries = 0;
    for (const auto& t : w.texts)
        summaries += t.clip.top == 860 ? 1 : 0;
    EXPECT_EQ(summaries, 2);
    // The molds are drawn where they lie, far outside the canvas, in the 32-bit records'
    // range; the centre of gravity of the upper pane lies far out too.
    int molds = 0;
    for (const auto& s : w.shapes) {
        if ((s.type == platform::emr::kRectangle || s.type == platform::emr::kEllipse) && !s.nullBrush
            && s.brushColour != EmfColourFromRgb(0xF2F8FC) && s.brushColour != EmfColourFromRgb(0xFFFFFF)) {
            ++molds;
        }
    }
    EXPECT_EQ(molds, 4);
}
