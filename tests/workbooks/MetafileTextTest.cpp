/*
 * Tests how text is laid out into pixel boxes and which metafile records drawing it leaves. The
 * layout tests call LayoutMetafileText and recompute a line's origin from the box, the line's own
 * width and the line height, since glyph widths depend on the installed fonts. The drawing tests
 * go through a canvas: DrawTextBox adds records, Close hands over the bytes, and WalkEmf parses
 * them into texts, shapes and counts. Questions to the canvas itself, such as its selected font,
 * are asked before Close. Measuring text needs a Qt Gui application, which the fixture makes sure
 * of first.
 */
#include "workbooks/MetafileText.h"

#include "tests/platform/EmfTestSupport.h"
#include "tests/workbooks/MetafileTestSupport.h"

#include <gtest/gtest.h>

#include <QFontDatabase>

#include <climits>
#include <numeric>

using platform::EmfRect;

namespace {

// A failed ASSERT in SetUp keeps GoogleTest from running the test body, so no font is measured
// without a Gui application. The canvas test further down lays out no text and does without this
// fixture.
class MetafileText : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(metafiletest::EnsureGuiApplication()); }
};

// Adds up the advances of one line. For a line kept whole this equals its width; for a line cut to
// its box it is the length of the kept part only, while the width still tells the whole line.
std::int32_t Sum(const std::vector<std::int32_t>& dx)
{
    return std::accumulate(dx.begin(), dx.end(), 0);
}

}  // namespace

TEST_F(MetafileText, MeasuresWithAnInstalledCjkFontButNamesThePictureFace)
{
    const QString family = MetafileMeasureFamily();
    ASSERT_FALSE(family.isEmpty());
    // The family used for measuring depends on the machine, so it is judged by what Qt says it can
    // write and not by its name. Without an installed font for Simplified Chinese this fails.
    EXPECT_TRUE(QFontDatabase::writingSystems(family).contains(QFontDatabase::SimplifiedChinese))
        << family.toStdString();
    const platform::EmfLogFont f = MetafileLogFont(-22, true);
    // The face recorded in the picture is fixed and need not be installed here, unlike the family
    // measured with above.
    EXPECT_EQ(f.faceName, QStringLiteral("Microsoft YaHei UI"));
    EXPECT_EQ(f.height, -22);
    EXPECT_EQ(f.weight, 700);
    EXPECT_EQ(f.charSet, 1);
    EXPECT_EQ(f.outPrecision, 8);
    EXPECT_EQ(f.quality, 5);
    EXPECT_EQ(f.pitchAndFamily, 0x20);
    EXPECT_EQ(MetafileLogFont(-16, false).weight, 400);
}

TEST_F(MetafileText, SingleLinePlacement)
{
    // The box is 735 - 42 = 693 wide and 70 - 42 = 28 high; both numbers come back in the expected
    // origins below.
    const EmfRect box{42, 42, 735, 70};
    const QString text = QStringLiteral("Upper 2D");
    struct Case {
        std::uint32_t format;
        char horizontal;  // l, c, r
        char vertical;  // t, c, b
    };
    const Case cases[] = {
        {kDtCenter | kDtVCenter | kDtSingleLine, 'c', 'c'},
        {kDtVCenter | kDtSingleLine, 'l', 'c'},
        {kDtRight | kDtBottom | kDtSingleLine, 'r', 'b'},
        {kDtSingleLine, 'l', 't'},
    };
    for (const Case& k : cases) {
        const MetafileTextLayout l = LayoutMetafileText(text, box, -22, true, k.format);
        ASSERT_EQ(l.lines.size(), 1u);
        const MetafileTextLine& line = l.lines[0];
        EXPECT_EQ(line.text, text);
        ASSERT_EQ(line.dx.size(), static_cast<std::size_t>(text.size()));
        EXPECT_EQ(line.width, Sum(line.dx));
        // Loose bounds: the eight characters must have a believable width in whatever font was
        // found, so no exact number can be given.
        EXPECT_GT(line.width, 40);
        EXPECT_LT(line.width, 200);
        const std::int32_t x = k.horizontal == 'l'   ? 42
                               : k.horizontal == 'r' ? 735 - line.width
                                                     : 42 + (693 - line.width) / 2;
        // A line may be higher than the box. With a line height of 32 the centred one starts at 42
        // + (28 - 32) / 2 = 40, so it stands out evenly above and below.
        const std::int32_t y = k.vertical == 't'   ? 42
                               : k.vertical == 'b' ? 70 - l.lineHeight
                                                   : 42 + (28 - l.lineHeight) / 2;
        EXPECT_EQ(line.origin, (platform::EmfPoint{x, y})) << k.format;
    }
    // A line break in single-line mode is a blank, not a second line.
    const MetafileTextLayout l = LayoutMetafileText(QStringLiteral("a\nb"), box, -22, true, kDtSingleLine);
    ASSERT_EQ(l.lines.size(), 1u);
    EXPECT_EQ(l.lines[0].text, QStringLiteral("a b"));
}

// A text far longer than its box is measured whole (its width places it) but only what reaches
// into the box is kept: the start of a left-aligned line, the end of a right-aligned one, the
// middle of a centred one, and only the wrapped lines the box has room for.
TEST_F(MetafileText, ALongTextKeepsOnlyWhatShowsInItsBox)
{
    const EmfRect box{24, 18, 1476, 40};
    QString text;
    // The running number makes the stretches of the text differ, so a kept piece can be found
    // again in it by indexOf below.
    for (int i = 0; text.size() < 100000; ++i)
        text += QStringLiteral("Drum %1 L ").arg(i);
    // One glyph repeated measures as many times its own advance, across the pieces it is measured in.
    const QString xs(1000, QLatin1Char('x'));
    const std::int32_t one =
        LayoutMetafileText(QStringLiteral("x"), box, -18, false, kDtSingleLine).lines[0].width;
    // The width of a single x is already rounded to whole pixels, so it may be off by up to half a
    // pixel, and 1000 of them by 500. A true advance of 9.4 gives one = 9 and a line of about
    // 9400, within 500 of 9000.
    EXPECT_NEAR(LayoutMetafileText(xs, box, -18, false, kDtSingleLine).lines[0].width, 1000.0 * one,
                1000.0 * 0.5);

    const std::uint32_t formats[] = {kDtVCenter | kDtSingleLine, kDtCenter | kDtVCenter | kDtSingleLine,
                                     kDtRight | kDtSingleLine};
    for (const std::uint32_t format : formats) {
        const MetafileTextLayout l = LayoutMetafileText(text, box, -18, false, format);
        ASSERT_EQ(l.lines.size(), 1u);
        const MetafileTextLine& line = l.lines[0];
        // The width still tells the whole line, more than 100 boxes of 1452 pixels, although fewer
        // than 1000 characters are kept.
        EXPECT_GT(line.width, 100 * (box.right - box.left)) << format;
        EXPECT_LT(line.text.size(), 1000) << format;
        ASSERT_EQ(line.dx.size(), static_cast<std::size_t>(line.text.size()));
        // The kept part covers the box from edge to edge and stands where the whole line puts it.
        EXPECT_LE(line.origin.x, box.left) << format;
        // The advances of the kept part are added here, not line.width, which would reach past the
        // right edge in any case.
        EXPECT_GE(line.origin.x + Sum(line.dx), box.right) << format;
        // Where the kept piece begins in the whole text; the characters before it were left out
        // and must be accounted for in its origin.
        const qsizetype at = text.indexOf(line.text);
        ASSERT_GE(at, 0) << format;
        // The start the uncut line would have, far left of the box for the centred and
        // right-aligned formats. With a width of 201452 the centred line starts at 24 + (1452 -
        // 201452) / 2 = -99976 and the right-aligned one at 1476 - 201452 = -199976.
        const std::int32_t wholeStart = (format & kDtCenter) != 0
                                            ? box.left + (box.right - box.left - line.width) / 2
                                        : (format & kDtRight) != 0 ? box.right - line.width
                                                                   : box.left;
        // Measures the left-out characters by themselves, in a box so wide that they fit in it.
        // When the piece begins at 0 the text is empty and gives no line, hence the check for
        // empty lines next.
        const MetafileTextLayout before =
            LayoutMetafileText(text.left(at), {0, 0, INT32_MAX, 100}, -18, false, kDtSingleLine);
        const std::int32_t skipped = before.lines.empty() ? 0 : before.lines[0].width;
        // Measuring in pieces may round differently, so one pixel more is allowed per 1000
        // characters skipped: 50000 of them allow 52.
        EXPECT_NEAR(line.origin.x, wholeStart + skipped, 2.0 + at / 1000.0) << format;
    }
    // A left-aligned line skips nothing at its start, so here the origin is exact.
    EXPECT_EQ(LayoutMetafileText(text, box, -18, false, kDtVCenter | kDtSingleLine).lines[0].origin.x,
              box.left);

    // Wrapped into a mold's box, only the lines the box has room for are laid out.
    const EmfRect label{100, 100, 260, 220};
    const MetafileTextLayout wrapped = LayoutMetafileText(text, label, -16, false, kDtCenter | kDtWordBreak);
    ASSERT_FALSE(wrapped.lines.empty());
    // The box is 120 high. With a line height of 21 five lines fit whole and a sixth is cut by the
    // bottom edge: 120 / 21 + 1 = 6.
    EXPECT_LE(wrapped.lines.size(), static_cast<std::size_t>(120 / wrapped.lineHeight + 1));
    EXPECT_TRUE(text.startsWith(wrapped.lines[0].text));
}

TEST_F(MetafileText, WordWrapBreaksAtBlanksAndBetweenIdeographs)
{
    struct Case {
        QString text;
        std::int32_t boxWidth;
        QString joiner;  // what the breaks took out
    };
    const std::vector<Case> cases{
        {QStringLiteral("Rotational mold with a very long descriptive name"), 120, QStringLiteral(" ")},
        {QStringLiteral("旋转模具名称非常长的测试名字用于换行"), 70, QString()},
        {QStringLiteral("模具 Alpha 旋转模具名称 Beta"), 90, QString()},
    };
    for (const Case& k : cases) {
        const EmfRect box{100, 200, 100 + k.boxWidth, 600};
        // kDtVCenter is passed along but must not move wrapped lines: the origins below count from
        // the top of the box.
        const MetafileTextLayout l =
            LayoutMetafileText(k.text, box, -16, false, kDtCenter | kDtVCenter | kDtWordBreak);
        // Three lines at least, so that there is a line with a break on both sides.
        ASSERT_GE(l.lines.size(), 3u) << k.text.toStdString();
        QString joined;
        for (std::size_t i = 0; i < l.lines.size(); ++i) {
            const MetafileTextLine& line = l.lines[i];
            EXPECT_LE(line.width, k.boxWidth) << line.text.toStdString();
            EXPECT_FALSE(line.text.endsWith(QChar(u' ')));
            // Word-wrapped lines start at the top of the box, one line height apart.
            EXPECT_EQ(line.origin.y, 200 + static_cast<std::int32_t>(i) * l.lineHeight);
            EXPECT_EQ(line.origin.x, 100 + (k.boxWidth - line.width) / 2);
            if (i > 0 && !k.joiner.isEmpty())
                joined += k.joiner;
            joined += line.text;
        }
        if (!k.joiner.isEmpty()) {
            EXPECT_EQ(joined, k.text);
        } else {
            // The mixed text can break at a blank, which is dropped, or between two ideographs,
            // where nothing is dropped. No single joiner restores it, so both sides are compared
            // without blanks. The copies are needed because QString::remove changes the string it
            // is called on.
            EXPECT_EQ(QString(joined).remove(QChar(u' ')), QString(k.text).remove(QChar(u' ')));
        }
    }
}

TEST_F(MetafileText, ExplicitBreaksClippingAndEmptyBoxes)
{
    const QString label = QStringLiteral("Tank 2000L\n(-120.5, 340) mm");
    const MetafileTextLayout two =
        LayoutMetafileText(label, {10, 10, 400, 200}, -16, false, kDtCenter | kDtVCenter | kDtWordBreak);
    // With kDtWordBreak the line feed starts a new line, where single-line mode turns it into a
    // blank.
    ASSERT_EQ(two.lines.size(), 2u);
    EXPECT_EQ(two.lines[0].text, QStringLiteral("Tank 2000L"));
    EXPECT_EQ(two.lines[1].text, QStringLiteral("(-120.5, 340) mm"));
    EXPECT_EQ(two.lines[1].origin.y, 10 + two.lineHeight);

    // A box one line high keeps only the lines that reach into it.
    const MetafileTextLayout cut =
        LayoutMetafileText(label, {10, 10, 400, 12}, -16, false, kDtCenter | kDtWordBreak);
    // The box is only 2 pixels high. The second line would start at 10 plus the line height, under
    // the bottom edge at 12.
    EXPECT_EQ(cut.lines.size(), 1u);

    // A box narrower or lower than nothing: no line at all.
    EXPECT_TRUE(LayoutMetafileText(label, {50, 50, 50, 80}, -16, false, kDtWordBreak).lines.empty());
    EXPECT_TRUE(LayoutMetafileText(label, {50, 50, 40, 80}, -16, false, kDtWordBreak).lines.empty());
    EXPECT_TRUE(LayoutMetafileText(label, {50, 50, 80, 49}, -16, false, kDtSingleLine).lines.empty());
    // Here the box is fine and the text is empty, which must give no line rather than one of width
    // 0.
    EXPECT_TRUE(LayoutMetafileText(QString(), {50, 50, 80, 90}, -16, false, kDtSingleLine).lines.empty());

    // A word wider than the box stays whole; clipping cuts it.
    const MetafileTextLayout wide =
        LayoutMetafileText(QStringLiteral("Supercalifragilistic"), {0, 0, 30, 100}, -16, false, kDtWordBreak);
    ASSERT_EQ(wide.lines.size(), 1u);
    EXPECT_GT(wide.lines[0].width, 30);
}

TEST_F(MetafileText, BoxesSpanningThe32BitRangeAreLaidOutWithoutWrapping)
{
    // A box as wide and tall as 32 bits allow, or ending at the limits: the text keeps its
    // place relative to the box, and nothing wraps around.
    const EmfRect whole{INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX};
    // The box is 2^32 - 1 wide and high, which 32 signed bits cannot hold: the difference would
    // wrap to -1. Its middle lies at -0.5, so a centred line starts near minus half its width,
    // give or take one pixel of rounding.
    const MetafileTextLayout centred = LayoutMetafileText(QStringLiteral("Tank A"), whole, -16, false,
                                                          kDtCenter | kDtVCenter | kDtSingleLine);
    ASSERT_EQ(centred.lines.size(), 1u);
    EXPECT_NEAR(centred.lines[0].origin.x, -centred.lines[0].width / 2, 1);
    EXPECT_NEAR(centred.lines[0].origin.y, -centred.lineHeight / 2, 1);
    const MetafileTextLayout wrapped =
        LayoutMetafileText(QStringLiteral("Tank A\n(1, 2) mm"), whole, -16, false, kDtCenter | kDtWordBreak);
    ASSERT_EQ(wrapped.lines.size(), 2u);
    EXPECT_EQ(wrapped.lines[0].origin.y, INT32_MIN);
    EXPECT_EQ(wrapped.lines[1].origin.y, INT32_MIN + wrapped.lineHeight);

    const EmfRect corner{INT32_MAX - 4, INT32_MIN, INT32_MAX, INT32_MIN + 3};
    const MetafileTextLayout bottom = LayoutMetafileText(QStringLiteral("Tank A"), corner, -16, false,
                                                         kDtRight | kDtBottom | kDtSingleLine);
    ASSERT_EQ(bottom.lines.size(), 1u);
    // Only what reaches into the box is kept, ending where the whole line ends.
    EXPECT_LE(bottom.lines[0].origin.x, corner.left);
    EXPECT_EQ(bottom.lines[0].origin.x + Sum(bottom.lines[0].dx), INT32_MAX);
    EXPECT_EQ(bottom.lines[0].origin.y, INT32_MIN);  // above the box's top: pinned

    auto canvas = CreateEmfCanvas();
    DrawTextBox(canvas.get(), whole, QStringLiteral("Tank A"), 0, -16, false,
                kDtCenter | kDtVCenter | kDtSingleLine);
    DrawTextBox(canvas.get(), corner, QStringLiteral("Tank A"), 0, -16, false,
                kDtRight | kDtBottom | kDtSingleLine);
    const emftest::Walk w = emftest::WalkEmf(canvas->Close());
    ASSERT_TRUE(w.ok()) << w.errorText();
    // One record for each box: the extreme coordinates must neither drop a text nor break the
    // record structure.
    EXPECT_EQ(w.texts.size(), 2u);
}

TEST_F(MetafileText, CharacterOutsideTheBmpHasItsAdvanceOnTheFirstUnit)
{
    // Four UTF-16 units: A, the two surrogates of the ideograph, and B. The literal is split
    // because a B right after \x80 would be read as one more hex digit of the escape.
    const QString text = QString::fromUtf8(
        "A\xF0\xA0\x80\x80"
        "B");  // U+20000, a CJK ideograph
    const MetafileTextLayout l = LayoutMetafileText(text, {0, 0, 500, 40}, -20, false, kDtSingleLine);
    ASSERT_EQ(l.lines.size(), 1u);
    const std::vector<std::int32_t>& dx = l.lines[0].dx;
    ASSERT_EQ(dx.size(), 4u);
    EXPECT_GT(dx[0], 0);
    EXPECT_GT(dx[1], 10);  // an ideograph is about one em wide
    // The second surrogate adds nothing, so there is still one advance per unit and their sum
    // remains the width of the line.
    EXPECT_EQ(dx[2], 0);
    EXPECT_GT(dx[3], 0);
}

TEST_F(MetafileText, DrawTextBoxWritesOneClippedRecordPerLineAndReleasesItsFont)
{
    auto canvas = CreateEmfCanvas();
    const EmfRect box{106, 206, 294, 394};
    DrawTextBox(canvas.get(), box, QStringLiteral("模具甲\n(0, -250) mm"), 0x000000, -16, false,
                kDtCenter | kDtVCenter | kDtWordBreak);
    DrawTextBox(canvas.get(), {20, 940, 1480, 970}, QStringLiteral("Upper/Lower | Geometry OK"), 0x008000,
                -22, true, kDtVCenter | kDtSingleLine);
    // The empty box gives no text record, and the call without a canvas after it must simply do
    // nothing.
    DrawTextBox(canvas.get(), {5, 5, 5, 5}, QStringLiteral("hidden"), 0, -16, false, kDtWordBreak);
    DrawTextBox(nullptr, box, QStringLiteral("nothing"), 0, -16, false, kDtWordBreak);
    // The font must be out of the canvas before it is deleted, so the selection is back at the
    // stock font and no object is left alive.
    EXPECT_EQ(canvas->selectedFont(), platform::EmfCanvas::GetStockObject(platform::StockObject::SystemFont));
    EXPECT_EQ(canvas->liveObjectCount(), 0);
    const QByteArray emf = canvas->Close();
    const emftest::Walk w = emftest::WalkEmf(emf);
    ASSERT_TRUE(w.ok()) << w.errorText();
    // Only a count above zero fails here.
    EXPECT_EQ(emftest::UemfRefusedRecords(emf) > 0, false);
    // Two lines from the mold label, one from the heading, none from the hidden text.
    ASSERT_EQ(w.texts.size(), 3u);
    EXPECT_EQ(w.texts[0].text, QStringLiteral("模具甲"));
    EXPECT_EQ(w.texts[1].text, QStringLiteral("(0, -250) mm"));
    for (const emftest::TextOut& t : w.texts) {
        EXPECT_EQ(t.options, platform::kEtoClipped);
        EXPECT_EQ(t.face, QStringLiteral("Microsoft YaHei UI"));
        EXPECT_EQ(t.dx.size(), static_cast<std::size_t>(t.text.size()));
    }
    // Each line is clipped to the whole box of its call, not to the line's own extent.
    EXPECT_EQ(w.texts[0].clip, (emftest::Rect{106, 206, 294, 394}));
    EXPECT_EQ(w.texts[2].colour, 0x008000u);
    EXPECT_EQ(w.texts[2].fontWeight, 700);
    // Three fonts made (the hidden text's too), each deleted; the background brush as well.
    EXPECT_EQ(w.count(platform::emr::kExtCreateFontIndirectW), 3);
    EXPECT_EQ(w.count(platform::emr::kDeleteObject), 4);
    // Slot 0 of a metafile's handle table is reserved. The brush and the three fonts each go
    // before the next object is made, so they share slot 1, and two handles are enough.
    EXPECT_EQ(w.handles, 2u);
}

TEST(MetafileCanvas, StartsWithMappingModeBackgroundModeAndAWhiteBackground)
{
    auto canvas = CreateEmfCanvas();
    ASSERT_NE(canvas, nullptr);
    const QByteArray emf = canvas->Close();
    const emftest::Walk w = emftest::WalkEmf(emf);
    ASSERT_TRUE(w.ok()) << w.errorText();
    std::vector<std::uint32_t> types;
    for (const auto& r : w.records)
        types.push_back(r.type);
    namespace emr = platform::emr;
    // The order matters: the white brush is selected for the fill, the former brush is selected
    // again, and only then is the white one deleted.
    EXPECT_EQ(types, (std::vector<std::uint32_t>{emr::kHeader, emr::kSetMapMode, emr::kSetBkMode,
                                                 emr::kCreateBrushIndirect, emr::kSelectObject, emr::kBitBlt,
                                                 emr::kSelectObject, emr::kDeleteObject, emr::kEof}));
    // A record starts with its type and its size, four bytes each, so its first parameter stands
    // at offset 8.
    EXPECT_EQ(emftest::U32(emf, w.records[1].offset + 8), platform::kMapModeText);
    EXPECT_EQ(emftest::U32(emf, w.records[2].offset + 8), platform::kBkTransparent);
    ASSERT_EQ(w.shapes.size(), 1u);
    EXPECT_EQ(w.shapes[0].box, (emftest::Rect{0, 0, 1500, 980}));
    EXPECT_EQ(w.shapes[0].brushColour, 0xFFFFFFu);
    // The description holds two strings, each ended by a null, and one more null to close the
    // list. The nulls are added as QChar so that they count as part of the string.
    EXPECT_EQ(w.description, QStringLiteral("Brasswickloft Halvorsett") + QChar(u'\0')
                                 + QStringLiteral("Layout View") + QChar(u'\0') + QChar(u'\0'));
    // The frame is in hundredths of a millimetre. At 96 pixels per inch 1500 pixels are 1500 *
    // 2540 / 96 = 39687.5, rounded to 39688, and 980 pixels are 25929.
    EXPECT_EQ(w.frame, (emftest::Rect{0, 0, 39688, 25929}));
}

#if defined(__SANITIZE_ADDRESS__)
// Fontconfig keeps its caches until the process ends; that is not ours to free.
extern "C" const char* __lsan_default_suppressions()
{
    // LeakSanitizer calls this function by its plain C name and leaves out leaks whose stack
    // passes through the library named here.
    return "leak:libfontconfig.so\n";
}
#endif
