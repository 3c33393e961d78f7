/*
 * Draws with EmfCanvas, takes the bytes from Close and checks them by walking the records again
 * with the support helpers. SamplePicture feeds the header, libuemf, SVG and save tests, so a
 * change to its shapes, colours or text can shift the values expected there. The other tests draw
 * their own pictures and also check what the calls return: the previous handle on selection, zero
 * for a refused object, false for a refused drawing. Objects are deselected, then deleted, then
 * the canvas is closed, because the walk expects every object released unless told otherwise.
 */
#include "platform/EmfWriter.h"

#include "tests/platform/EmfTestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <climits>
#include <vector>

using namespace platform;

namespace {

EmfPictureInfo PictureInfo()
{
    EmfPictureInfo info;
    info.widthPx = 1500;
    info.heightPx = 980;
    // An EMF description is two strings, each ended by a NUL, with one more NUL closing the list.
    // The NULs are appended as QChar so that they count in the length of the string, which the
    // header test compares whole.
    info.description = QStringLiteral("Brasswickloft Halvorsett") + QChar(0) + QStringLiteral("Layout View")
                       + QChar(0) + QChar(0);
    return info;
}

EmfLogFont Font(std::int32_t height)
{
    EmfLogFont f;
    // GDI takes a negative height as the character height and a positive one as the cell height,
    // so the sign has to survive the round trip.
    f.height = height;
    f.weight = kFontWeightBold;
    f.outPrecision = kOutOutlinePrecis;
    f.quality = kClearTypeQuality;
    f.pitchAndFamily = kFamilySwiss;
    f.faceName = QStringLiteral("Microsoft YaHei UI");
    return f;
}

// A small picture that uses every record the writer knows, objects released in GDI order.
QByteArray SamplePicture()
{
    EmfCanvas c(PictureInfo());
    c.SetMapMode(kMapModeText);
    c.SetBkMode(kBkTransparent);
    const EmfHandle white = c.CreateSolidBrush(EmfColourFromRgb(0xFFFFFF));
    c.FillRect({0, 0, 1500, 980}, white);
    // Frees index 1 before the next objects are made, so the pen and brush below take 1 and 2.
    // Kept alive, this brush would push them to 2 and 3 and raise the table size the header test
    // expects.
    c.DeleteObject(white);

    const EmfHandle pen = c.CreatePen(kPenSolid, 2, EmfColourFromRgb(0x4682B4));
    const EmfHandle brush = c.CreateSolidBrush(EmfColourFromRgb(0xF2F8FC));
    const EmfHandle oldPen = c.SelectObject(pen);
    const EmfHandle oldBrush = c.SelectObject(brush);
    c.Ellipse({56, 133, 721, 798});
    c.Rectangle({100, 100, 200, 160});
    const std::vector<EmfPoint> tri{{300, 300}, {400, 300}, {350, 380}};
    c.Polygon(tri);
    c.Polyline(tri);
    c.MoveToEx({10, 465});
    c.LineTo({700, 465});
    // The default objects go back in first: a selected object refuses deletion, and the pen and
    // brush would then still be alive at Close.
    c.SelectObject(oldBrush);
    c.SelectObject(oldPen);
    c.DeleteObject(brush);
    c.DeleteObject(pen);

    const EmfHandle font = c.CreateFontIndirect(Font(-22));
    const EmfHandle oldFont = c.SelectObject(font);
    c.SetTextColor(EmfColourFromRgb(0x3C3C3C));
    const QString text = QStringLiteral("Upper 2D");
    // One advance for each UTF-16 unit: 8 characters at 11 units each, 88 in all. ExtTextOut
    // refuses an array of another length.
    const std::vector<std::int32_t> dx(text.size(), 11);
    c.ExtTextOut({300, 44}, kEtoClipped, {42, 42, 735, 70}, text, dx);
    c.SelectObject(oldFont);
    c.DeleteObject(font);
    return c.Close();
}

}  // namespace

TEST(EmfWriter, HeaderDescribesPictureAndFixedReferenceDevice)
{
    const QByteArray emf = SamplePicture();
    const emftest::Walk w = emftest::WalkEmf(emf);
    ASSERT_TRUE(w.ok()) << w.errorText();
    // 1500 x 980 pixels at 96 dpi in 0.01 mm, rounded half away from zero.
    EXPECT_EQ(w.frame, (emftest::Rect{0, 0, 39688, 25929}));
    // The frame above comes from pixels * 2540 / 96: 1500 gives 39687.5, rounded up to 39688, and
    // 980 gives 25929.17, rounded down to 25929.
    EXPECT_EQ(w.description, PictureInfo().description);
    EXPECT_EQ(emftest::U32(emf, 72), 1920u);  // device pixels
    EXPECT_EQ(emftest::U32(emf, 76), 1080u);
    // 1920 pixels at 96 dpi are exactly 508 mm, but 1080 are 285.75 mm, which this field can only
    // hold rounded to 286.
    EXPECT_EQ(emftest::U32(emf, 80), 508u);  // device millimetres: 96 dpi
    EXPECT_EQ(emftest::U32(emf, 84), 286u);
    // The same device size in micrometres, where the height keeps the fraction lost in whole
    // millimetres: 285750 instead of 286000.
    EXPECT_EQ(emftest::U32(emf, 100), 508000u);
    EXPECT_EQ(emftest::U32(emf, 104), 285750u);
    // Bytes 4 to 7 hold the size of the header record, description included. EMF records have to
    // be a multiple of four bytes long.
    EXPECT_EQ(emftest::U32(emf, 4) % 4, 0u);
    // The background fill covers the whole picture, and nothing is drawn outside it.
    EXPECT_EQ(w.bounds, (emftest::Rect{0, 0, 1499, 979}));
    // Two objects at most alive at once: indexes 1 and 2, so three table entries.
    EXPECT_EQ(w.handles, 3u);
    EXPECT_EQ(w.maxLiveObjects, 2u);
    EXPECT_EQ(w.records.front().type, emr::kHeader);
    EXPECT_EQ(w.records.back().type, emr::kEof);
}

TEST(EmfWriter, EmptyPictureIsValid)
{
    EmfPictureInfo info;
    info.widthPx = 10;
    info.heightPx = 10;
    EmfCanvas c(info);
    const QByteArray emf = c.Close();
    const emftest::Walk w = emftest::WalkEmf(emf);
    ASSERT_TRUE(w.ok()) << w.errorText();
    EXPECT_EQ(w.records.size(), 2u);
    // A header without description takes 108 bytes and the end record 20.
    EXPECT_EQ(emf.size(), 108 + 20);
    // Index 0 of the handle table is reserved for the metafile itself, so the count is 1 even with
    // no object made.
    EXPECT_EQ(w.handles, 1u);
    // Bounds include their last pixel, so a right edge of 0 would already mean one pixel; -1 is
    // what says that nothing was drawn.
    EXPECT_EQ(w.bounds, (emftest::Rect{0, 0, -1, -1}));
    // Nothing more is written once closed.
    EXPECT_EQ(c.CreatePen(kPenSolid, 1, 0), 0u);
    EXPECT_FALSE(c.Rectangle({0, 0, 5, 5}));
    // A second Close hands back the same bytes and does not append another end record.
    EXPECT_EQ(c.Close(), emf);
}

TEST(EmfCanvas, HandlesAreLowestFreeAndSelectionFollowsGdi)
{
    EmfCanvas c(PictureInfo());
    const EmfHandle pen = c.CreatePen(kPenSolid, 1, 0x0000FF);
    const EmfHandle brush = c.CreateSolidBrush(0x00FF00);
    const EmfHandle font = c.CreateFontIndirect(Font(-16));
    EXPECT_EQ(pen, 1u);
    EXPECT_EQ(brush, 2u);
    EXPECT_EQ(font, 3u);

    // Selecting hands back what was selected before: the default objects first.
    EXPECT_EQ(c.SelectObject(brush), EmfCanvas::GetStockObject(StockObject::WhiteBrush));
    EXPECT_EQ(c.SelectObject(pen), EmfCanvas::GetStockObject(StockObject::BlackPen));
    EXPECT_EQ(c.SelectObject(font), EmfCanvas::GetStockObject(StockObject::SystemFont));
    // Besides returning the brush, this takes it out of the canvas, which is why its deletion
    // succeeds below while the pen, still selected, is refused.
    EXPECT_EQ(c.SelectObject(EmfCanvas::GetStockObject(StockObject::NullBrush)), brush);

    // A selected object cannot be deleted; stock objects never.
    EXPECT_FALSE(c.DeleteObject(pen));
    EXPECT_FALSE(c.DeleteObject(EmfCanvas::GetStockObject(StockObject::NullBrush)));
    EXPECT_TRUE(c.DeleteObject(brush));
    EXPECT_FALSE(c.DeleteObject(brush));
    // A deleted object cannot be selected.
    EXPECT_EQ(c.SelectObject(brush), 0u);

    // The freed slot 2 is reused before a new slot 4.
    EXPECT_EQ(c.CreateSolidBrush(0x123456), 2u);
    EXPECT_EQ(c.CreateSolidBrush(0x123456), 4u);
    // The pen at 1, the font at 3 and the two new brushes at 2 and 4.
    EXPECT_EQ(c.liveObjectCount(), 4);

    const QByteArray emf = c.Close();
    // Those four objects are left alive on purpose, so the walk must not insist on their deletion.
    // With the reserved index 0 they make the five table entries.
    const emftest::Walk w = emftest::WalkEmf(emf, /*requireAllDeleted=*/false);
    ASSERT_TRUE(w.ok()) << w.errorText();
    EXPECT_EQ(w.handles, 5u);
    EXPECT_EQ(w.count(emr::kDeleteObject), 1);  // refused deletions write nothing
    // Brush, pen, font and null brush; the refused selection of the deleted brush leaves no
    // record.
    EXPECT_EQ(w.count(emr::kSelectObject), 4);
}

TEST(EmfCanvas, PolyRecordsAre16BitOnlyWhenEveryCoordinateFits)
{
    struct Case {
        std::vector<EmfPoint> points;
        bool sixteen;
    };
    // The signed 16-bit range is -32768 to 32767. The first case sits on both ends, the next two
    // go one past either end, and the fourth shows that a single large coordinate widens the
    // record for its small neighbours too.
    const std::vector<Case> cases{
        {{{0, 0}, {32767, -32768}}, true}, {{{0, 0}, {32768, 0}}, false},
        {{{0, 0}, {5, -32769}}, false},    {{{-40000, 10}, {20, 30}, {40, 50}}, false},
        {{{1, 2}, {3, 4}, {5, 6}}, true},
    };
    for (const Case& k : cases) {
        EmfCanvas c(PictureInfo());
        ASSERT_TRUE(c.Polygon(k.points));
        ASSERT_TRUE(c.Polyline(k.points));
        const emftest::Walk w = emftest::WalkEmf(c.Close());
        ASSERT_TRUE(w.ok()) << w.errorText();
        EXPECT_EQ(w.polygon16, k.sixteen ? 1u : 0u);
        EXPECT_EQ(w.polyline16, k.sixteen ? 1u : 0u);
        EXPECT_EQ(w.polygon32, k.sixteen ? 0u : 1u);
        ASSERT_EQ(w.shapes.size(), 2u);
        EXPECT_EQ(w.shapes[0].points.size(), k.points.size());
        // Shapes come in drawing order, so the first is the polygon. Its last point carries the
        // extreme values in three of the cases, where a cut or a lost sign would show.
        EXPECT_EQ(w.shapes[0].points.back().x, k.points.back().x);
        EXPECT_EQ(w.shapes[0].points.back().y, k.points.back().y);
    }
    // Fewer than two points is no figure.
    EmfCanvas c(PictureInfo());
    const std::vector<EmfPoint> one{{1, 1}};
    EXPECT_FALSE(c.Polygon(one));
    EXPECT_FALSE(c.Polyline(one));
}

TEST(EmfCanvas, TextRecordCarriesStringDxAndClip)
{
    // Odd and even lengths (string padding), CJK and a character outside the BMP.
    const std::vector<QString> texts{QStringLiteral("A"), QStringLiteral("AB"), QStringLiteral("模具 7"),
                                     QString::fromUtf8("x\xF0\x9F\x98\x80y")};
    for (const QString& text : texts) {
        EmfCanvas c(PictureInfo());
        const EmfHandle font = c.CreateFontIndirect(Font(-18));
        const EmfHandle old = c.SelectObject(font);
        c.SetTextColor(0x696969);
        std::vector<std::int32_t> dx;
        // The advances differ (7, 8, 9 and so on) so that a shifted or repeated entry is noticed.
        // The count follows UTF-16 units: the character outside the BMP takes two, so the last
        // text has four advances for three visible characters.
        for (qsizetype i = 0; i < text.size(); ++i)
            dx.push_back(static_cast<std::int32_t>(7 + i));
        ASSERT_TRUE(c.ExtTextOut({24, 20}, kEtoClipped, {24, 18, 1476, 40}, text, dx));
        // A Dx array of the wrong length is refused.
        EXPECT_FALSE(c.ExtTextOut({24, 20}, kEtoClipped, {24, 18, 1476, 40}, text, {}));
        c.SelectObject(old);
        c.DeleteObject(font);
        const QByteArray emf = c.Close();
        const emftest::Walk w = emftest::WalkEmf(emf);
        ASSERT_TRUE(w.ok()) << w.errorText();
        // Exactly one text, so the refused call above left no record behind.
        ASSERT_EQ(w.texts.size(), 1u);
        const emftest::TextOut& t = w.texts[0];
        EXPECT_EQ(t.text, text);
        EXPECT_EQ(t.dx, dx);
        EXPECT_EQ(t.options, kEtoClipped);
        EXPECT_EQ(t.clip, (emftest::Rect{24, 18, 1476, 40}));
        EXPECT_EQ(t.reference, (emftest::Point{24, 20}));
        // The text record itself holds neither font nor colour. The walker has to carry them over
        // from the selected font and the last text colour, so these lines also check that those
        // records come before the text.
        EXPECT_EQ(t.face, QStringLiteral("Microsoft YaHei UI"));
        EXPECT_EQ(t.fontHeight, -18);
        EXPECT_EQ(t.fontWeight, 700);
        EXPECT_EQ(t.colour, 0x696969u);
        // A negative result means that libuemf is not available. Comparing with "> 0" lets the
        // test pass then, while a refused record still fails it.
        EXPECT_EQ(emftest::UemfRefusedRecords(emf) > 0, false);
    }
}

TEST(EmfCanvas, FillRectSelectsBrushOnlyForTheTransfer)
{
    EmfCanvas c(PictureInfo());
    const EmfHandle brush = c.CreateSolidBrush(0x0000FF);
    EXPECT_TRUE(c.FillRect({5, 6, 25, 36}, brush));
    // The default brush is back after the fill, which is also why the brush can be deleted below
    // without being deselected first.
    EXPECT_EQ(c.selectedBrush(), EmfCanvas::GetStockObject(StockObject::WhiteBrush));
    EXPECT_FALSE(c.FillRect({5, 6, 25, 36}, 77));  // not an object
    EXPECT_TRUE(c.DeleteObject(brush));
    const emftest::Walk w = emftest::WalkEmf(c.Close());
    ASSERT_TRUE(w.ok()) << w.errorText();
    ASSERT_EQ(w.shapes.size(), 1u);
    EXPECT_EQ(w.shapes[0].box, (emftest::Rect{5, 6, 25, 36}));
    EXPECT_EQ(w.shapes[0].brushColour, 0x0000FFu);
    // The right and bottom edges of a rectangle are not painted, so 25 and 36 become the last
    // painted pixels 24 and 35.
    EXPECT_EQ(w.bounds, (emftest::Rect{5, 6, 24, 35}));
}

TEST(EmfWriter, LibUemfAcceptsEveryRecord)
{
    const QByteArray emf = SamplePicture();
    const int refused = emftest::UemfRefusedRecords(emf);
    if (refused < 0)
        GTEST_SKIP() << "libuemf not available";
    EXPECT_EQ(refused, 0);

    // The check bites: a text record whose Dx array lies beyond its end is refused, and so
    // is the walker's own reading of it.
    QByteArray bad = emf;
    const emftest::Walk w = emftest::WalkEmf(emf);
    for (const emftest::Record& r : w.records) {
        if (r.type == emr::kExtTextOutW) {
            // Byte 72 of the record starts the offset of the Dx array. A low byte of 0xF0 makes
            // that offset at least 240, while the fixed part, 8 characters and 8 advances need
            // only 76 + 16 + 32 = 124 bytes.
            const std::uint32_t at = r.offset + 72;
            bad[at] = static_cast<char>(0xF0);
        }
    }
    EXPECT_GT(emftest::UemfRefusedRecords(bad), 0);
    EXPECT_FALSE(emftest::WalkEmf(bad).ok());
}

TEST(EmfWriter, Emf2SvgConvertsShapesAndText)
{
    if (emftest::FindProgram(QStringLiteral("emf2svg-conv")).isEmpty())
        GTEST_SKIP() << "emf2svg-conv missing";
    const QString svg =
        emftest::EmfToSvg(SamplePicture(), QStringLiteral(HV_BINARY_DIR "/emf_writer_sample.svg"));
    ASSERT_FALSE(svg.isEmpty());
    EXPECT_TRUE(svg.contains(QStringLiteral("Upper 2D")));
    // Either element will do: the converter may write an ellipse as such or as a path.
    EXPECT_TRUE(svg.contains(QStringLiteral("<ellipse")) || svg.contains(QStringLiteral("<path")));
    // Also checks the byte order of colours: with red and blue swapped this fill would come out as
    // #FCF8F2.
    EXPECT_TRUE(svg.contains(QStringLiteral("#F2F8FC"), Qt::CaseInsensitive));
    EXPECT_TRUE(svg.contains(QStringLiteral("#4682B4"), Qt::CaseInsensitive));
}

TEST(EmfWriter, SaveWritesTheBytes)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QByteArray emf = SamplePicture();
    const QString path = dir.filePath(QStringLiteral("p.emf"));
    QString error;
    ASSERT_TRUE(SaveEmfFile(path, emf, &error)) << error.toStdString();
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), emf);
    // The parent folder does not exist; saving reports the failure and does not create it.
    EXPECT_FALSE(SaveEmfFile(dir.filePath(QStringLiteral("missing/p.emf")), emf, &error));
    EXPECT_FALSE(error.isEmpty());
}

TEST(EmfCanvas, FiguresAtThe32BitLimitsKeepTheirBoundsDefined)
{
    // Wide pens and text cells on coordinates at the limits: the bounds are pinned, not wrapped.
    constexpr std::int32_t lo = INT32_MIN, hi = INT32_MAX;
    EmfCanvas c(PictureInfo());
    const EmfHandle pen = c.CreatePen(kPenSolid, 9, 0x0000FF);
    const EmfHandle font = c.CreateFontIndirect(Font(-22));
    const EmfHandle oldPen = c.SelectObject(pen);
    const EmfHandle oldFont = c.SelectObject(font);
    EXPECT_TRUE(c.Rectangle({lo, lo, hi, hi}));
    // The corners are given in reverse, so the bounds have to order them before they are widened
    // by the pen.
    EXPECT_TRUE(c.Ellipse({hi, hi, lo, lo}));
    const std::vector<EmfPoint> corners{{lo, lo}, {hi, hi}};
    EXPECT_TRUE(c.Polyline(corners));
    EXPECT_TRUE(c.MoveToEx({lo, hi}));
    EXPECT_TRUE(c.LineTo({hi, lo}));
    // Two advances of INT32_MAX add up to more than 32 bits hold, even before the start of the
    // text is added.
    const std::vector<std::int32_t> dx{hi, hi};
    EXPECT_TRUE(c.ExtTextOut({hi - 1, hi - 1}, kEtoClipped, {lo, lo, hi, hi}, QStringLiteral("AB"), dx));
    EXPECT_TRUE(c.ExtTextOut({0, 0}, kEtoClipped, {lo, lo, lo, lo}, QStringLiteral("AB"), dx));
    const EmfHandle brush = c.CreateSolidBrush(0x00FF00);
    EXPECT_TRUE(c.FillRect({lo, lo, hi, hi}, brush));
    // An empty rectangle is no error, and subtracting one from its right edge would fall below
    // INT32_MIN.
    EXPECT_TRUE(c.FillRect({lo, lo, lo, lo}, brush));
    c.SelectObject(oldFont);
    c.SelectObject(oldPen);
    c.DeleteObject(brush);
    c.DeleteObject(font);
    c.DeleteObject(pen);
    const QByteArray emf = c.Close();
    const emftest::Walk w = emftest::WalkEmf(emf);
    ASSERT_TRUE(w.ok()) << w.errorText();
    EXPECT_EQ(w.bounds, (emftest::Rect{lo, lo, hi, hi}));
    EXPECT_EQ(emftest::UemfRefusedRecords(emf) > 0, false);
}
