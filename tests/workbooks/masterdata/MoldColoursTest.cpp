/*
 * Tests how mold colours are read and handed out from a palette of 64, and how colours, product
 * specs and spider specs go back into the workbook they came from. A typical test writes a book,
 * dumps it, imports it, sets workbookPath, edits the records and runs a write-back, then compares
 * the new view with the old one plus the cells named. Refused writes are tested by outcome, error
 * text, skipped rows and file bytes. Lengths in records are whole numbers, 10000 to the
 * centimetre: 1000000 is 100 cm. Sheet rows count from 1, with the headers in row 1.
 */
#include "tests/workbooks/masterdata/MasterdataTestSupport.h"

#include "workbooks/MasterdataWriteBack.h"
#include "model/ColourText.h"
#include "workbooks/MoldColours.h"
#include "xlsx/XlsxText.h"

#include <functional>
#include <set>

namespace {

using mdt::Cell;
using mdt::NumberCell;
using mdt::Row;
using mdt::TextCell;

// Lets the case tables below hold plain char16_t literals, including Chinese text, and turns them
// into strings where they are used. The literal has to be zero-terminated.
QString Q(const char16_t* text)
{
    return QString::fromUtf16(text);
}

// With the default row 0 the record points at no sheet row, which suits tests that stay in memory;
// EditedMasterData passes 2, the first data row.
MoldRecord MoldWithColour(const QString& colourText, int sheetRow = 0)
{
    MoldRecord mold;
    mold.colorText = colourText;
    mold.sheetRow = sheetRow;
    return mold;
}

// The set keeps one copy of each colour, so a size of 64 proves that no two are equal. The range
// test rules out anything above six hex digits. An index just outside, -1 or 64, gives -1 and not
// a colour. The order matters too: other tests here expect the first four entries to be 0xADB4BE,
// 0xADBDB5, 0xB4AEBC and 0xBEB6AD.
TEST(MoldPalette, SixtyFourDistinctColours)
{
    ASSERT_EQ(MoldPaletteSize(), 64);
    std::set<std::int32_t> seen;
    for (int i = 0; i < 64; ++i) {
        const std::int32_t colour = MoldPaletteColour(i);
        EXPECT_GE(colour, 0);
        EXPECT_LE(colour, 0xFFFFFF);
        seen.insert(colour);
    }
    EXPECT_EQ(seen.size(), 64u);
    EXPECT_EQ(MoldPaletteColour(0), 0xADB4BE);
    EXPECT_EQ(MoldPaletteColour(12), 0x8D91A5);
    EXPECT_EQ(MoldPaletteColour(63), 0xACA296);
    EXPECT_EQ(MoldPaletteColour(-1), -1);
    EXPECT_EQ(MoldPaletteColour(64), -1);
}

// Six hex digits are accepted bare or after "#", "0x" or "0X", in either case and with blanks
// around them, the ideographic space included. Eight digits lose their first two, so "#80ADB4BE"
// reads as ADB4BE. Three or seven digits, a second "#", a letter beyond F and an empty text are
// refused.
TEST(MoldPalette, ColourTexts)
{
    const struct {
        const char16_t* text;
        std::int32_t colour;  // -1: no value
    } cases[] = {
        {u"#ADB4BE", 0xADB4BE},
        {u"0XADB4BE", 0xADB4BE},
        {u"0xadb4be", 0xADB4BE},
        {u"FFADB4BE", 0xADB4BE},
        {u"ffadb4be", 0xADB4BE},
        {u" #adb4be\t", 0xADB4BE},
        {u"ADB4BE", 0xADB4BE},
        {u"#FF0000", 0xFF0000},
        {u"#80ADB4BE", 0xADB4BE},
        {u"#abc", -1},
        {u"红色", -1},
        {u"", -1},
        {u"##ADB4BE", -1},
        {u"#ADB4BG", -1},
        {u"#ADB4BE0", -1},
        // Eight characters after the prefix lose their first two, whatever they are.
        {u"#0xADB4BE", 0xADB4BE},
        {u"\u3000#ADB4BE", 0xADB4BE},
    };
    for (const auto& c : cases) {
        std::int32_t colour = -1;
        const bool parsed = ParseColourText(Q(c.text), colour);
        // The expected result of the call is derived from the table: a colour of -1 stands for a
        // refused text. What the out parameter holds after a refusal is not tested.
        EXPECT_EQ(parsed, c.colour >= 0) << Q(c.text).toStdString();
        if (parsed) {
            EXPECT_EQ(colour, c.colour) << Q(c.text).toStdString();
        }
    }
    // Formatting has one form: "#" and six upper-case digits with leading zeros, so 0x0000FF does
    // not shrink to "#FF".
    EXPECT_EQ(FormatColourText(0xADB4BE), Q(u"#ADB4BE"));
    EXPECT_EQ(FormatColourText(0x0000FF), Q(u"#0000FF"));
}

// Valid palette colours are claimed over the whole list before any gap is filled. In the last case
// the first mold claims index 1 and the third index 0; the second and fourth, with unreadable
// texts, then take the lowest free ones, 2 and 3. A repeated colour stays with the first mold that
// names it, and a readable colour outside the palette, such as "#FF0000", counts as no claim.
TEST(MoldPalette, AssignmentInMemory)
{
    const struct {
        const char* label;
        std::vector<const char16_t*> texts;
        std::vector<std::int32_t> colours;
    } cases[] = {
        {"duplicates", {u"#ADB4BE", u"#ADB4BE"}, {0xADB4BE, 0xADBDB5}},
        {"not in the palette", {u"#FF0000"}, {0xADB4BE}},
        {"a later valid colour is claimed first", {u"", u"#ADB4BE"}, {0xADBDB5, 0xADB4BE}},
        {"forms", {u"ffb4aebc", u"0Xbeb6ad", u" #989eae "}, {0xB4AEBC, 0xBEB6AD, 0x989EAE}},
        {"gaps fill from the lowest index",
         {u"#ADBDB5", u"红色", u"#ADB4BE", u"#abc"},
         {0xADBDB5, 0xB4AEBC, 0xADB4BE, 0xBEB6AD}},
    };
    for (const auto& c : cases) {
        MasterData md;
        for (const char16_t* text : c.texts)
            md.molds.push_back(MoldWithColour(Q(text)));
        AssignMoldColours(md);
        ASSERT_EQ(md.molds.size(), c.colours.size());
        for (std::size_t i = 0; i < c.colours.size(); ++i) {
            EXPECT_EQ(md.molds[i].colorRgb, c.colours[i]) << c.label << " #" << i;
            // The text is brought to the standard form along with the value: "ffb4aebc" in the
            // table becomes "#B4AEBC".
            EXPECT_EQ(md.molds[i].colorText, FormatColourText(c.colours[i])) << c.label;
        }
        // These records have no workbook path, so the colours are assigned in memory alone and
        // there is no written cell to report.
        EXPECT_TRUE(md.messages.empty()) << c.label;
    }

    // More molds than palette colours: the 65th takes the colour of the first.
    MasterData many;
    // Sixty-five default records without a colour text: the first 64 take indices 0 to 63 in order
    // and the last one finds nothing free.
    many.molds.resize(65);
    AssignMoldColours(many);
    for (int i = 0; i < 64; ++i)
        EXPECT_EQ(many.molds[static_cast<std::size_t>(i)].colorRgb, MoldPaletteColour(i));
    EXPECT_EQ(many.molds[64].colorRgb, 0xADB4BE);
    EXPECT_EQ(many.molds[64].colorText, Q(u"#ADB4BE"));
}

// A second sheet that no product write-back may touch.
mdt::SheetSpec EquipmentSheetSpec()
{
    // Meant as the second sheet, the place where the spider write-back looks for its rows. The
    // column width and the bold header are there so that the comparison also notices formatting
    // lost on a sheet that should stay untouched.
    mdt::SheetSpec equipment{QStringLiteral("Equipment"), {}};
    equipment.rows.push_back(Row({u"Model", u"StraightSpiderDiaMm", u"MaxLoadWeightKg", u"Note"}));
    equipment.rows.push_back(Row({u"RS-3200", 2600, 1200, u"keep"}));
    equipment.widths = QJsonObject{{"A", 18.5}};
    equipment.bold = {QStringLiteral("A1")};
    return equipment;
}

// Of the four molds, Tank claims the first palette colour although its text is in lower case, so
// D2 is not rewritten. Twin repeats that colour, Red names one outside the palette and None has no
// text: they take indices 1, 2 and 3, which gives the three cells D3, D4 and D5.
TEST(MoldColourWriteBack, RewritesOnlyTheColourCellsWhenAColourWasAssigned)
{
    QTemporaryDir dir;
    const QString path = dir.path() + QStringLiteral("/colours.xlsx");
    mdt::SheetSpec products{QStringLiteral("Products"), {}};
    products.rows.push_back(Row({u"Seq", u"Name", u"SizeCm", u"Colour", u"Remark"}));
    products.rows.push_back(Row({1, u"Tank", u"Ø100*50", u"#adb4be", u"first"}));
    products.rows.push_back(Row({2, u"Twin", u"80*60*40", u"#ADB4BE", 12.5}));
    products.rows.push_back(Row({3, u"Red", u"80*60*40", u"#FF0000", true}));
    products.rows.push_back(Row({4, u"None", u"80*60*40"}));
    products.widths = QJsonObject{{"B", 24.0}, {"D", 11.0}};
    products.bold = {QStringLiteral("A1"), QStringLiteral("B1"), QStringLiteral("D1")};
    // D3 is filled because it will be overwritten; B3 and E2 lie beside the written cells and must
    // keep their fills.
    products.filled = {QStringLiteral("B3"), QStringLiteral("D3"), QStringLiteral("E2")};
    ASSERT_TRUE(mdt::WriteBook(path, {products, EquipmentSheetSpec()}));
    const QJsonObject before = mdt::DumpBook(path);

    MasterData md = mdt::ImportProducts(path);
    md.workbookPath = path;
    md.messages.clear();  // the import's own warnings about these small sheets
    // With workbookPath set, the assignment also writes the changed cells to the file. The
    // importing helper leaves the path unset, so the line above that sets it is what turns the
    // write on.
    AssignMoldColours(md);
    // Every cell written unasked is named, and nothing else is said.
    const auto named = [](const char* cell, const char* was, const char* now) {
        // The placeholder for an empty old value is Chinese, so the old and new texts are read as
        // UTF-8, while the cell reference is plain Latin-1.
        return QStringLiteral(
                   "程序自行写入了主数据单元格 Products!%1：%2 -> %3（每个模具使用调色板中各自的颜色）")
            .arg(QLatin1String(cell), QString::fromUtf8(was), QString::fromUtf8(now));
    };
    EXPECT_EQ(md.cellsWritten,
              (std::vector<QString>{named("D3", "#ADB4BE", "#ADBDB5"), named("D4", "#FF0000", "#B4AEBC"),
                                    named("D5", "（空）", "#BEB6AD")}));
    // Equality with the whole list shows that no other message was added; a count alone would not
    // show it.
    EXPECT_EQ(md.messages, md.cellsWritten);
    ASSERT_EQ(md.molds.size(), 4u);
    EXPECT_EQ(md.molds[1].colorRgb, 0xADBDB5);

    mdt::ExpectBookChangedBy(before, mdt::DumpBook(path),
                             {{QStringLiteral("Products"),
                               {{QStringLiteral("D3"), TextCell(QStringLiteral("#ADBDB5"))},
                                {QStringLiteral("D4"), TextCell(QStringLiteral("#B4AEBC"))},
                                {QStringLiteral("D5"), TextCell(QStringLiteral("#BEB6AD"))}}}});
    // The filled colour cell keeps its fill.
    const QJsonObject after = mdt::DumpBook(path);
    // Compared here because ExpectBookChangedBy leaves the styles of written cells out, and D3 is
    // one of them.
    EXPECT_EQ(after["sheets"]["Products"]["styles"]["D3"], before["sheets"]["Products"]["styles"]["D3"]);

    // A second import finds nothing to assign and leaves the file as it is.
    const QByteArray bytes = mdt::FileBytes(path);
    // The file now holds four different palette colours, so each mold claims its own and no cell
    // needs changing. Comparing bytes and not views also rules out a save that would rewrite the
    // same contents.
    MasterData again = mdt::ImportProducts(path);
    again.workbookPath = path;
    again.messages.clear();  // the import's own warnings about these small sheets
    AssignMoldColours(again);
    // Nothing was assigned, so the file must not even be saved again.
    EXPECT_EQ(mdt::FileBytes(path), bytes);
    for (std::size_t i = 0; i < 4; ++i)
        EXPECT_EQ(again.molds[i].colorRgb, md.molds[i].colorRgb);
}

// With more molds than palette colours the later ones share the first colour; once written,
// an import must not rewrite the workbook again (a read that changes the user's file).
TEST(MoldColourWriteBack, SpentPaletteIsWrittenOnce)
{
    // Here M66 claims index 0 from further down the list. M1 to M63 then take indices 1 to 63, and
    // M64, M65 and M67 find the palette spent and share the first colour. On the next import M64
    // is the first to claim index 0 and the other three repeat it; since nothing is free for them,
    // their cells have to stay as they are.
    QTemporaryDir dir;
    const QString path = dir.path() + QStringLiteral("/many.xlsx");
    mdt::SheetSpec products{QStringLiteral("Products"), {}};
    products.rows.push_back(Row({u"Seq", u"Name", u"SizeCm", u"Colour"}));
    // Mold number i lands in sheet row i + 1, because the header takes row 1.
    for (int i = 1; i <= 67; ++i)
        products.rows.push_back(Row({i, QStringLiteral("M%1").arg(i), u"10*10", i == 66 ? u"#adb4be" : u""}));
    ASSERT_TRUE(mdt::WriteBook(path, {products}));

    MasterData md = mdt::ImportProducts(path);
    md.workbookPath = path;
    ASSERT_EQ(md.molds.size(), 67u);
    const QByteArray written = mdt::FileBytes(path);
    AssignMoldColours(md);
    // The first assignment has to change the file, or the "not rewritten" tests below would prove
    // nothing.
    EXPECT_NE(mdt::FileBytes(path), written);
    EXPECT_EQ(md.molds[66].colorRgb, 0xADB4BE);

    const QByteArray bytes = mdt::FileBytes(path);
    MasterData again = mdt::ImportProducts(path);
    again.workbookPath = path;
    again.messages.clear();  // the import's own warnings about these small sheets
    AssignMoldColours(again);
    EXPECT_EQ(mdt::FileBytes(path), bytes);
    EXPECT_TRUE(again.messages.empty());
    for (std::size_t i = 0; i < md.molds.size(); ++i)
        EXPECT_EQ(again.molds[i].colorText, md.molds[i].colorText) << i;

    // A colour text that names the shared colour in another form is still left as it is.
    mdt::SheetSpec lower = products;
    // Row 0 of the spec is the header, so rows[i] is mold number i and index 3 is its Colour cell.
    // The first 64 molds now name the whole palette once, leaving the last three to share index 0.
    for (int i = 1; i <= 64; ++i)
        lower.rows[static_cast<std::size_t>(i)][3] = FormatColourText(MoldPaletteColour(i - 1));
    lower.rows[65][3] = QStringLiteral("0xadb4be");
    lower.rows[66][3] = QStringLiteral("#ADB4BE");
    lower.rows[67][3] = QStringLiteral("#ADB4BE");
    ASSERT_TRUE(mdt::WriteBook(path, {lower}));
    const QByteArray lowerBytes = mdt::FileBytes(path);
    MasterData third = mdt::ImportProducts(path);
    third.workbookPath = path;
    third.messages.clear();  // the import's own warnings about these small sheets
    AssignMoldColours(third);
    // The text "0xadb4be" means the same colour as "#ADB4BE", so it causes no write. The record
    // still shows the standard form, as the line below tests.
    EXPECT_EQ(mdt::FileBytes(path), lowerBytes);
    EXPECT_EQ(third.molds[64].colorText, Q(u"#ADB4BE"));
}

// Both texts name palette colours in forms other than the standard one. The records get the
// standard form while the cells keep the user's spelling, so neither a save nor a message follows.
// The header 颜色 is found as the colour column just like "Colour" elsewhere.
TEST(MoldColourWriteBack, ValidColoursInLowerCaseAreNotRewritten)
{
    QTemporaryDir dir;
    const QString path = dir.path() + QStringLiteral("/valid.xlsx");
    mdt::SheetSpec products{QStringLiteral("Products"), {}};
    products.rows.push_back(Row({u"Name", u"SizeCm", u"颜色"}));
    products.rows.push_back(Row({u"A", u"10*10", u"#adb4be"}));
    products.rows.push_back(Row({u"B", u"10*10", u"0xadbdb5"}));
    ASSERT_TRUE(mdt::WriteBook(path, {products}));
    const QByteArray bytes = mdt::FileBytes(path);
    MasterData md = mdt::ImportProducts(path);
    md.workbookPath = path;
    md.messages.clear();  // the import's own warnings about these small sheets
    AssignMoldColours(md);
    EXPECT_EQ(mdt::FileBytes(path), bytes);
    EXPECT_EQ(md.molds[0].colorText, Q(u"#ADB4BE"));
    EXPECT_EQ(md.molds[1].colorText, Q(u"#ADBDB5"));
    EXPECT_TRUE(md.messages.empty());
}

// Columns A to C are in use, so the new one is D. Sheet row 3 is blank and gives no record: mold B
// comes from row 4, its colour goes to D4, and D3 stays empty. The three messages stand for the
// header D1 and the cells D2 and D4.
TEST(MoldColourWriteBack, AddsTheColourColumnAfterTheUsedOnes)
{
    QTemporaryDir dir;
    const QString path = dir.path() + QStringLiteral("/nocolour.xlsx");
    mdt::SheetSpec products{QStringLiteral("Products"), {}};
    products.rows.push_back(Row({u"Name", u"SizeCm", u"Material"}));
    products.rows.push_back(Row({u"A", u"10*10", u"PE"}));
    products.rows.push_back(Row({}));
    products.rows.push_back(Row({u"B", u"10*10", nullptr}));
    products.widths = QJsonObject{{"A", 30.0}};
    ASSERT_TRUE(mdt::WriteBook(path, {products, EquipmentSheetSpec()}));
    const QJsonObject before = mdt::DumpBook(path);

    MasterData md = mdt::ImportProducts(path);
    md.workbookPath = path;
    md.messages.clear();  // the import's own warnings about these small sheets
    AssignMoldColours(md);
    // The added column's header is a cell written unasked too.
    EXPECT_EQ(md.messages.size(), 3u);
    EXPECT_EQ(md.messages, md.cellsWritten);
    // The header comes first in the list, ahead of the colours written below it.
    EXPECT_EQ(
        md.cellsWritten.front(),
        QStringLiteral(
            "程序自行写入了主数据单元格 Products!D1：（空） -> 颜色（每个模具使用调色板中各自的颜色）"));
    mdt::ExpectBookChangedBy(before, mdt::DumpBook(path),
                             {{QStringLiteral("Products"),
                               {{QStringLiteral("D1"), TextCell(QStringLiteral("颜色"))},
                                {QStringLiteral("D2"), TextCell(QStringLiteral("#ADB4BE"))},
                                {QStringLiteral("D4"), TextCell(QStringLiteral("#ADBDB5"))}}}});
    // The new column is found by the next import.
    const MasterData again = mdt::ImportProducts(path);
    // Index 1 is mold B although it stands in sheet row 4, since the blank row makes no record.
    EXPECT_EQ(again.molds[1].colorText, Q(u"#ADBDB5"));
}

// Mixes a round mold given by its text with a box that has both a text and size columns. For the
// box, 1300000, 805000 and 700000 come out as 130, 80.5 and 70, in the text in C3 and in E3 to G3.
// Its shape cell already fits and is not written. Count and weight go to H3 and I3.
TEST(ProductSpecWriteBack, WritesSizesShapeCountAndWeightIntoTheirColumns)
{
    QTemporaryDir dir;
    const QString path = dir.path() + QStringLiteral("/specs.xlsx");
    mdt::SheetSpec products{QStringLiteral("Products"), {}};
    products.rows.push_back(Row({u"Seq", u"Name", u"SizeCm", u"FootprintShape", u"Length", u"Width",
                                 u"Height", u"MoldCount", u"WeightKg", u"Colour"}));
    products.rows.push_back(
        Row({1, u"Tank", u"Ø100*50", nullptr, nullptr, nullptr, nullptr, 2, 60, u"#ADB4BE"}));
    products.rows.push_back(
        Row({2, u"Box", u"120*80*65.5", u"Rectangle", 120, 80, 65.5, 3, 45.5, u"#ADBDB5"}));
    products.bold = {QStringLiteral("A1")};
    products.filled = {QStringLiteral("E3")};
    products.widths = QJsonObject{{"C", 16.0}};
    ASSERT_TRUE(mdt::WriteBook(path, {products, EquipmentSheetSpec()}));
    const QJsonObject before = mdt::DumpBook(path);

    MasterData md = mdt::ImportProducts(path);
    md.workbookPath = path;
    ASSERT_EQ(md.molds.size(), 2u);
    // Just the height field is edited: 550000 is 55 cm, so "Ø100*50" becomes "Ø100*55" with the
    // mark and the diameter kept.
    md.molds[0].height = 550000;
    md.molds[1].round = false;
    md.molds[1].weightKg = -3;  // written as 0
    md.molds[1].moldCount = 4;
    // Two sizes without a third: the write-back then takes the height from the record's own field,
    // set on the next line.
    md.molds[1].sizeValues = {1300000, 805000};  // the height comes from the record
    md.molds[1].height = 700000;
    MoldRecord unsheeted;  // not from the sheet: never written
    unsheeted.name = QStringLiteral("Layout only");
    unsheeted.weightKg = 99;
    md.molds.push_back(unsheeted);

    // A marker text: a write-back that succeeds completely has to leave the caller's error string
    // alone, and an empty string would not show whether it was cleared.
    QString error = QStringLiteral("untouched");
    ASSERT_EQ(WriteBackProductSpecs(md, error), WriteOutcome::AllWritten);
    EXPECT_EQ(error, Q(u"untouched"));
    const QString products_ = QStringLiteral("Products");
    mdt::ExpectBookChangedBy(before, mdt::DumpBook(path),
                             {{products_,
                               // The row's marker already says round; its empty size columns stay empty.
                               {{QStringLiteral("C2"), TextCell(Q(u"Ø100*55"))},
                                {QStringLiteral("C3"), TextCell(Q(u"130*80.5*70"))},
                                {QStringLiteral("E3"), NumberCell(130)},
                                {QStringLiteral("F3"), NumberCell(80.5)},
                                {QStringLiteral("G3"), NumberCell(70)},
                                {QStringLiteral("H3"), NumberCell(4)},
                                {QStringLiteral("I3"), NumberCell(0)}}}});

    // Importing the written sheet again gives the same round footprint.
    const MasterData again = mdt::ImportProducts(path);
    // The single diameter of the text fills both length and width: 1000000 each, which is 100 cm.
    EXPECT_TRUE(again.molds[0].round);
    EXPECT_EQ(again.molds[0].length, 1000000);
    EXPECT_EQ(again.molds[0].width, 1000000);
    EXPECT_EQ(again.molds[0].height, 550000);
}

// The columns offer a length, a width and a shape but no place for a height or a weight. The
// weight gets a new column E; the height of 95 cm forces a size text column F. In the second half
// a sheet with L, W and H takes a height edit in its own column, so nothing is added there.
TEST(ProductSpecWriteBack, AddsWeightAndSizeColumns)
{
    QTemporaryDir dir;
    const QString path = dir.path() + QStringLiteral("/add.xlsx");
    mdt::SheetSpec products{QStringLiteral("Products"), {}};
    // No weight column, no size text column, and no height column: both are added.
    products.rows.push_back(Row({u"Name", u"长", u"宽", u"形状"}));
    products.rows.push_back(Row({u"Drum", 60, 60, u"圆"}));
    ASSERT_TRUE(mdt::WriteBook(path, {products, EquipmentSheetSpec()}));
    const QJsonObject before = mdt::DumpBook(path);

    MasterData md = mdt::ImportProducts(path);
    md.workbookPath = path;
    ASSERT_EQ(md.molds.size(), 1u);
    EXPECT_TRUE(md.molds[0].round);
    EXPECT_EQ(md.molds[0].sizeText, Q(u"60*60"));
    // All three sizes are given here and the height field is left alone; the third value is what
    // gets written as the height, 95.
    md.molds[0].sizeValues = {600000, 600000, 950000};
    md.molds[0].weightKg = 35;
    QString error;
    ASSERT_EQ(WriteBackProductSpecs(md, error), WriteOutcome::AllWritten) << error.toStdString();
    // B2, C2 and D2 are listed with the values they already had. Naming a cell that keeps its
    // value is harmless: it merely leaves that cell's style out of the comparison.
    mdt::ExpectBookChangedBy(
        before, mdt::DumpBook(path),
        {{QStringLiteral("Products"),
          {{QStringLiteral("B2"), NumberCell(60)},
           {QStringLiteral("C2"), NumberCell(60)},
           {QStringLiteral("D2"), TextCell(Q(u"圆"))},
           {QStringLiteral("E1"), TextCell(Q(u"重"))},
           {QStringLiteral("E2"), NumberCell(35)},
           {QStringLiteral("F1"), TextCell(Q(u"尺寸"))},
           // The columns hold no height: a text of three numbers, which the import takes first.
           {QStringLiteral("F2"), TextCell(Q(u"Ø60*60*95"))}}}});

    // With length, width and height columns present no size column is added.
    const QString second = dir.path() + QStringLiteral("/lwh.xlsx");
    mdt::SheetSpec lwh{QStringLiteral("Products"), {}};
    lwh.rows.push_back(Row({u"Name", u"L", u"W", u"H", u"重"}));
    lwh.rows.push_back(Row({u"Bin", 73, 58, 107, 40}));
    ASSERT_TRUE(mdt::WriteBook(second, {lwh}));
    const QJsonObject lwhBefore = mdt::DumpBook(second);
    MasterData bin = mdt::ImportProducts(second);
    bin.workbookPath = second;
    // Raises the height from 107 to 110 cm through the third size value; D2 is the one cell whose
    // value changes.
    bin.molds[0].sizeValues[2] = 1100000;
    ASSERT_EQ(WriteBackProductSpecs(bin, error), WriteOutcome::AllWritten);
    mdt::ExpectBookChangedBy(lwhBefore, mdt::DumpBook(second),
                             {{QStringLiteral("Products"),
                               {{QStringLiteral("B2"), NumberCell(73)},
                                {QStringLiteral("C2"), NumberCell(58)},
                                {QStringLiteral("D2"), NumberCell(110)},
                                {QStringLiteral("E2"), NumberCell(40)}}}});
}

// Spider sizes are kept in the same units as the others but written in millimetres, so 1000 units
// make one: 2600500 becomes 2600.5. An arm's id is the sheet row it came from, 2 for RS-3200 and 3
// for LA-2600. The headers in the file are Chinese, while the columns that get added carry English
// names.
TEST(SpiderSpecWriteBack, WritesChangedArmSizesAddingOnlyTheColumnsTheyNeed)
{
    QTemporaryDir dir;
    const QString path = dir.path() + QStringLiteral("/spiders.xlsx");
    mdt::SheetSpec products{QStringLiteral("Products"), {}};
    products.rows.push_back(Row({u"Name", u"SizeCm", u"Colour"}));
    products.rows.push_back(Row({u"Tank", u"Ø100*50", u"#ADB4BE"}));
    mdt::SheetSpec equipment{QStringLiteral("Equipment"), {}};
    equipment.rows.push_back(
        Row({u"设备型号", u"直臂模盘直径/mm", u"L臂模盘直径/mm", u"最大承载重量", u"备注"}));
    equipment.rows.push_back(Row({u"RS-3200", 2600, nullptr, 1200, u"line 1"}));
    equipment.rows.push_back(Row({u"LA-2600", nullptr, 1800, 800}));
    equipment.bold = {QStringLiteral("A1"), QStringLiteral("B1")};
    equipment.widths = QJsonObject{{"A", 20.0}, {"E", 30.0}};
    ASSERT_TRUE(mdt::WriteBook(path, {products, equipment}));
    const QJsonObject before = mdt::DumpBook(path);

    MasterData md;
    md.workbookPath = path;
    {
        // The block ends the life of the opened book before the write-back opens the same path
        // again. Index 1 is the second sheet, the equipment.
        mdt::WorkbookPtr book = mdt::OpenBook(path);
        ImportEquipmentSheet(*book->Sheet(1), md);
    }
    ASSERT_EQ(md.arms.size(), 2u);
    // The arms as edited in the window.
    ArmModel straight;
    straight.id = 2;
    straight.kind = ArmKind::Straight;
    straight.model = QStringLiteral("RS-3200");
    straight.rotationEnvelopeDiameter = 3200000;
    straight.straightSpiderDiameter = 2600500;
    // Zero with no column for it counts as nothing to write, so StraightDeadHeightMm is not added.
    straight.straightCenterDeadHeight = 0;
    // The load is not part of this write-back: D2 keeps its 1200, which the import at the end of
    // the test confirms.
    straight.maxLoadKg = 9999;
    ArmModel offset;
    offset.id = 3;
    offset.kind = ArmKind::Offset;
    offset.model = QStringLiteral("LA-2600");
    offset.offsetVertDiameter = 2600000;
    offset.offsetSpiderDiameter = 1800000;
    offset.offsetSpiderYOffset = 900000;
    offset.offsetHorzDiameter = 2800000;
    // The list goes into one cell as comma-separated millimetres: 1234567 becomes 1234.567, and
    // the negative height is written as 0.
    offset.offsetRiserHeights = {300000, 600000, 1234567, -5};
    ArmModel unsheeted;
    // Row 0 marks an arm that came from no sheet row; it is neither written nor reported as
    // skipped.
    unsheeted.id = 0;
    unsheeted.model = QStringLiteral("handoff arm");
    md.arms = {straight, offset, unsheeted};

    QString error;
    // The new columns follow the last used one, E, in the order F to J: envelope, vertical
    // diameter, spider offset, horizontal diameter, risers. B2 is written because the straight
    // spider changed by half a millimetre, while C3 already holds 1800 and is left alone.
    ASSERT_EQ(WriteBackSpiderSpecs(md, error), WriteOutcome::AllWritten) << error.toStdString();
    // A missing column is added when a value first needs it: the dead height of 0 and the
    // unchanged spiders need none.
    mdt::ExpectBookChangedBy(before, mdt::DumpBook(path),
                             {{QStringLiteral("Equipment"),
                               {{QStringLiteral("F1"), TextCell(Q(u"StraightEnvelopeDiaMm"))},
                                {QStringLiteral("G1"), TextCell(Q(u"OffsetArmVertDiaMm"))},
                                {QStringLiteral("H1"), TextCell(Q(u"OffsetArmSpiderYMm"))},
                                {QStringLiteral("I1"), TextCell(Q(u"OffsetArmHorzDiaMm"))},
                                {QStringLiteral("J1"), TextCell(Q(u"OffsetArmRiserHeightMm"))},
                                {QStringLiteral("B2"), NumberCell(2600.5)},
                                {QStringLiteral("F2"), NumberCell(3200)},
                                {QStringLiteral("G3"), NumberCell(2600)},
                                {QStringLiteral("H3"), NumberCell(900)},
                                {QStringLiteral("I3"), NumberCell(2800)},
                                {QStringLiteral("J3"), TextCell(Q(u"300,600,1234.567,0"))}}}});

    // The written sheet imports to arms with the written sizes.
    MasterData again;
    {
        mdt::WorkbookPtr book = mdt::OpenBook(path);
        ImportEquipmentSheet(*book->Sheet(1), again);
    }
    ASSERT_EQ(again.arms.size(), 2u);
    EXPECT_EQ(again.arms[0].rotationEnvelopeDiameter, 3200000);
    EXPECT_EQ(again.arms[0].maxLoadKg, 1200.0);
    // The 0 that stood in for the negative riser is dropped on reading, so three heights come back
    // out of the four written.
    EXPECT_EQ(again.arms[1].offsetRiserHeights, (std::vector<Length>{300000, 600000, 1234567}));
}

// The write-back writes each field into the column the import read it from: a header inside two
// fields' names is one field's only, so the other's value goes into a column of its own and never
// over the first's.
TEST(SpiderSpecWriteBack, WritesEachFieldIntoTheColumnTheImportRead)
{
    // The free-form header "Straight spider dia (mm)" is taken for the straight spider, and the
    // exact MaxLoadWeightKg wins over the one marked "(old)", so the load is read as 800 and not
    // 500. The write-back has to reach the same choice of columns.
    QTemporaryDir dir;
    const QString path = dir.path() + QStringLiteral("/spiders.xlsx");
    mdt::SheetSpec products{QStringLiteral("Products"),
                            {Row({u"Name", u"SizeCm"}), Row({u"Tank", u"Ø100*50"})}};
    mdt::SheetSpec equipment{QStringLiteral("Equipment"), {}};
    equipment.rows.push_back(Row({u"Model", u"StraightEnvelopeDiaMm", u"Straight spider dia (mm)",
                                  u"OffsetArmVertDiaMm", u"MaxLoadWeightKg (old)", u"MaxLoadWeightKg"}));
    equipment.rows.push_back(Row({u"RS-1", 3800, 2400, 2600, 500, 800}));
    ASSERT_TRUE(mdt::WriteBook(path, {products, equipment}));
    const QJsonObject before = mdt::DumpBook(path);

    MasterData md;
    md.workbookPath = path;
    {
        mdt::WorkbookPtr book = mdt::OpenBook(path);
        ImportEquipmentSheet(*book->Sheet(1), md);
    }
    ASSERT_EQ(md.arms.size(), 1u);  // the offset arm has no spider column
    EXPECT_EQ(md.arms[0].straightSpiderDiameter, 2400000);
    EXPECT_EQ(md.arms[0].maxLoadKg, 800.0);
    // The arms as edited in the window: both spiders given.
    ArmModel straight = md.arms[0];
    straight.straightSpiderDiameter = 2500000;
    ArmModel offset;
    // Both arms carry the same id and model, as one equipment row can describe a straight and an
    // offset arm together. Each writes its own cell of row 2: C2 for the straight spider and G2
    // for the offset one.
    offset.id = straight.id;
    offset.kind = ArmKind::Offset;
    offset.model = straight.model;
    offset.offsetVertDiameter = 2600000;
    offset.offsetSpiderDiameter = 1900000;
    md.arms = {straight, offset};

    QString error;
    ASSERT_EQ(WriteBackSpiderSpecs(md, error), WriteOutcome::AllWritten) << error.toStdString();
    // The offset spider finds no column of its own, so G is added. D2 already holds 2600 and
    // stays, and neither load column is touched.
    mdt::ExpectBookChangedBy(before, mdt::DumpBook(path),
                             {{QStringLiteral("Equipment"),
                               {{QStringLiteral("C2"), NumberCell(2500)},
                                {QStringLiteral("G1"), TextCell(Q(u"OffsetArmSpiderDiaMm"))},
                                {QStringLiteral("G2"), NumberCell(1900)}}}});
}

// Every write-back with its texts for a sheet that is missing, a workbook that does not open,
// and a save that fails.
struct WriteBackKind {
    const char* label;
    // A call through a function pointer cannot use default arguments, so the tests that go through
    // this member pass all five, while direct calls elsewhere pass just two.
    WriteOutcome (*run)(const MasterData&, QString&, UiLanguage, std::vector<QString>*,
                        std::vector<std::int32_t>*);
    const char16_t* cannotOpen;
    const char16_t* saveFailed;
};

// A write-back added to this table is run through the tests for lock files, paths that do not
// open, read-only folders and files, and full sheets.
const WriteBackKind kWriteBacks[] = {
    {"colours", &WriteBackMoldColours, u"无法重新打开主数据表写入模具颜色。",
     u"模具颜色已自动分配，但写回主数据表失败。"},
    {"product specs", &WriteBackProductSpecs, u"无法重新打开主数据表写入产品规格。",
     u"产品规格写回主数据表失败。"},
    {"spider specs", &WriteBackSpiderSpecs, u"无法重新打开主数据表写入模盘规格。",
     u"模盘规格写回主数据表失败。"},
};

// A failed save: the part's text, then the package's words naming the workbook itself.
void ExpectSaveFailure(const QString& error, const char16_t* saveFailed, const QString& path)
{
    // The text must start with the part's own sentence and end with the path of the workbook. The
    // ".tmp" test keeps the name of a temporary file, which means nothing to the user, out of the
    // message.
    EXPECT_TRUE(error.startsWith(Q(saveFailed) + QStringLiteral(" XLSX: "))) << error.toStdString();
    EXPECT_TRUE(error.endsWith(path)) << error.toStdString();
    EXPECT_FALSE(error.contains(QStringLiteral(".tmp"))) << error.toStdString();
}

// The record of row 2 of a sheet whose row 2 names "A" and has no Seq column.
MasterData EditedMasterData(const QString& path)
{
    // The values differ from what the failure tests put in their sheets, so each write-back really
    // has something to save: the colour is #ADB4BE against #FF0000, the sizes are 100*50 against
    // 10*10, and a weight and a spider size come on top. With records equal to the file, a
    // write-back could succeed without trying to save at all.
    MasterData md;
    md.workbookPath = path;
    md.molds.push_back(MoldWithColour(QStringLiteral("#ADB4BE"), 2));
    md.molds[0].name = QStringLiteral("A");
    md.molds[0].seq = 1;
    md.molds[0].sizeValues = {1000000, 500000};
    md.molds[0].weightKg = 5;
    ArmModel arm;
    // Sheet row 2 of the equipment, where EquipmentSheetSpec puts the model RS-3200.
    arm.id = 2;
    arm.model = QStringLiteral("RS-3200");
    arm.straightSpiderDiameter = 1000000;
    md.arms.push_back(arm);
    return md;
}

// Runs each write-back against one workbook while a different obstacle is in its way, and compares
// the bytes after each attempt. The obstacles are removed again inside the loop, so the next
// write-back starts from the same folder.
TEST(MasterdataWriteBack, FailuresLeaveTheWorkbookByteIdentical)
{
    QTemporaryDir dir;
    const QString path = dir.path() + QStringLiteral("/locked.xlsx");
    mdt::SheetSpec products{QStringLiteral("Products"), {}};
    products.rows.push_back(Row({u"Name", u"SizeCm", u"Colour"}));
    products.rows.push_back(Row({u"A", u"10*10", u"#FF0000"}));
    ASSERT_TRUE(mdt::WriteBook(path, {products, EquipmentSheetSpec()}));
    const QByteArray bytes = mdt::FileBytes(path);
    // Hidden entries are included, so a lock or temporary file left behind by a failed save shows
    // up in the comparison after the loop.
    const QStringList entries =
        QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);

    for (const WriteBackKind& kind : kWriteBacks) {
        SCOPED_TRACE(kind.label);
        const MasterData md = EditedMasterData(path);

        // A spreadsheet program holds the file open (LibreOffice's and Office's lock files).
        for (const QString& lock :
             {QStringLiteral("/.~lock.locked.xlsx#"), QStringLiteral("/~$locked.xlsx")}) {
            // The lock files are empty: their mere presence under the expected name has to stop
            // the save.
            QFile lockFile(dir.path() + lock);
            ASSERT_TRUE(lockFile.open(QIODevice::WriteOnly));
            lockFile.close();
            QString error;
            EXPECT_EQ(kind.run(md, error, UiLanguage::Chinese, nullptr, nullptr), WriteOutcome::NoneWritten);
            ExpectSaveFailure(error, kind.saveFailed, path);
            EXPECT_EQ(mdt::FileBytes(path), bytes);
            QFile::remove(dir.path() + lock);
        }

        // The writer lock beside it cannot be made (a folder stands in its place): the save fails.
        ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("locked.xlsx.lock")));
        // With a folder named locked.xlsx.lock in the way, the lock file of that name cannot be
        // created, and the save has to give up before it touches the workbook.
        QString error;
        EXPECT_EQ(kind.run(md, error, UiLanguage::Chinese, nullptr, nullptr), WriteOutcome::NoneWritten);
        ExpectSaveFailure(error, kind.saveFailed, path);
        EXPECT_EQ(mdt::FileBytes(path), bytes);
        // Removed again at once, or it would block the following write-backs and spoil the folder
        // listing compared at the end.
        ASSERT_TRUE(QDir(dir.path()).rmdir(QStringLiteral("locked.xlsx.lock")));

        // A path in a missing folder and a path below a regular file cannot be opened again.
        for (const QString& bad :
             {dir.path() + QStringLiteral("/missing/locked.xlsx"), path + QStringLiteral("/x.xlsx")}) {
            // Only the path differs from the earlier attempts, so the other error text comes from
            // opening the book and not from saving it.
            MasterData elsewhere = md;
            elsewhere.workbookPath = bad;
            QString openError;
            EXPECT_EQ(kind.run(elsewhere, openError, UiLanguage::Chinese, nullptr, nullptr),
                      WriteOutcome::NoneWritten);
            // An exact match: unlike a failed save, this message has no words of the package and
            // no path appended.
            EXPECT_EQ(openError, Q(kind.cannotOpen));
        }
        EXPECT_EQ(mdt::FileBytes(path), bytes);

        // An empty path writes nothing and succeeds without touching the error text.
        MasterData noPath = md;
        noPath.workbookPath.clear();
        QString kept = QStringLiteral("kept");
        // Having no workbook is not an error: there is nothing to write, the outcome is
        // AllWritten, and a caller's earlier error text survives.
        EXPECT_EQ(kind.run(noPath, kept, UiLanguage::Chinese, nullptr, nullptr), WriteOutcome::AllWritten);
        EXPECT_EQ(kept, Q(u"kept"));
    }
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), entries);

    // The colour step reports a failed write-back as a message and keeps the colours.
    QFile lockFile(dir.path() + QStringLiteral("/~$locked.xlsx"));
    // This lock file is made after the folder listing was compared and stays in place while the
    // colour step runs.
    ASSERT_TRUE(lockFile.open(QIODevice::WriteOnly));
    lockFile.close();
    MasterData imported = mdt::ImportProducts(path);
    imported.workbookPath = path;
    imported.messages.clear();  // the import's own warnings about these small sheets
    AssignMoldColours(imported);
    // The mold's "#FF0000" is no palette colour, so it gets the first free one and keeps it even
    // though the cell could not be updated.
    EXPECT_EQ(imported.molds[0].colorRgb, 0xADB4BE);
    ASSERT_EQ(imported.messages.size(), 1u);
    ExpectSaveFailure(imported.messages[0], u"模具颜色已自动分配，但写回主数据表失败。", path);
    EXPECT_EQ(mdt::FileBytes(path), bytes);
}

// The workbook has one sheet, while the spider sizes belong to the second. The book opens without
// trouble, so the message names the missing sheet and differs from the text for a file that cannot
// be opened.
TEST(MasterdataWriteBack, MissingSheets)
{
    QTemporaryDir dir;
    const QString path = dir.path() + QStringLiteral("/one.xlsx");
    mdt::SheetSpec products{QStringLiteral("Products"), {}};
    products.rows.push_back(Row({u"Name"}));
    ASSERT_TRUE(mdt::WriteBook(path, {products}));
    const QByteArray bytes = mdt::FileBytes(path);
    QString error;
    EXPECT_EQ(WriteBackSpiderSpecs(EditedMasterData(path), error), WriteOutcome::NoneWritten);
    EXPECT_EQ(error, Q(u"主数据表缺少第 2 个工作表，无法写入模盘规格。"));
    EXPECT_EQ(mdt::FileBytes(path), bytes);
}

TEST(MasterdataWriteBack, ReadOnlyFolderLeavesTheWorkbookByteIdentical)
{
    QTemporaryDir dir;
    // A folder inside the temporary one is closed, so the temporary directory itself stays
    // writable.
    const QString folder = dir.path() + QStringLiteral("/plant");
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("plant")));
    const QString path = folder + QStringLiteral("/masterdata.xlsx");
    mdt::SheetSpec products{QStringLiteral("Products"), {}};
    products.rows.push_back(Row({u"Name", u"SizeCm", u"Colour"}));
    products.rows.push_back(Row({u"A", u"10*10", u"#FF0000"}));
    ASSERT_TRUE(mdt::WriteBook(path, {products, EquipmentSheetSpec()}));
    const QByteArray bytes = mdt::FileBytes(path);
    const QStringList entries =
        QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);

    // Declared after `dir` and so destroyed before it: the permissions are back by the time the
    // temporary directory is cleaned up. The workbook's own mode is not changed, so a refusal here
    // comes from the folder taking no new files.
    mdt::ReadOnlyFolder readOnly(folder);
    // Some users and file systems get past both the permissions and the flag; the expected failure
    // could not occur there, so the test is skipped and not failed.
    if (!readOnly.Active())
        GTEST_SKIP() << "this file system lets the folder take new files";
    for (const WriteBackKind& kind : kWriteBacks) {
        SCOPED_TRACE(kind.label);
        QString error;
        EXPECT_EQ(kind.run(EditedMasterData(path), error, UiLanguage::Chinese, nullptr, nullptr),
                  WriteOutcome::NoneWritten);
        ExpectSaveFailure(error, kind.saveFailed, path);
        EXPECT_EQ(mdt::FileBytes(path), bytes);
    }
    // The colour step keeps its colours in memory and says the file was not updated.
    MasterData imported = mdt::ImportProducts(path);
    imported.workbookPath = path;
    imported.messages.clear();  // the import's own warnings about these small sheets
    AssignMoldColours(imported);
    EXPECT_EQ(imported.molds[0].colorRgb, 0xADB4BE);
    ASSERT_EQ(imported.messages.size(), 1u);
    ExpectSaveFailure(imported.messages[0], u"模具颜色已自动分配，但写回主数据表失败。", path);
    EXPECT_EQ(mdt::FileBytes(path), bytes);
    EXPECT_EQ(QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), entries);
}

// A workbook that opens but holds no sheet at all. The text names the sheet each write-back
// wanted: the first for colours and product specs, the second for spider specs.
TEST(MasterdataWriteBack, WorkbookWithoutSheets)
{
    QTemporaryDir dir;
    const QString path = dir.path() + QStringLiteral("/sheetless.xlsx");
    ASSERT_TRUE(mdt::WriteSheetlessBook(path));
    const QByteArray bytes = mdt::FileBytes(path);
    const struct {
        WriteOutcome (*run)(const MasterData&, QString&, UiLanguage, std::vector<QString>*,
                            std::vector<std::int32_t>*);
        const char16_t* text;
    } cases[] = {
        {&WriteBackMoldColours, u"主数据表缺少第 1 个工作表，无法写入模具颜色。"},
        {&WriteBackProductSpecs, u"主数据表缺少第 1 个工作表，无法写入产品规格。"},
        {&WriteBackSpiderSpecs, u"主数据表缺少第 2 个工作表，无法写入模盘规格。"},
    };
    for (const auto& c : cases) {
        QString error;
        EXPECT_EQ(c.run(EditedMasterData(path), error, UiLanguage::Chinese, nullptr, nullptr),
                  WriteOutcome::NoneWritten);
        EXPECT_EQ(error, Q(c.text));
    }
    EXPECT_EQ(mdt::FileBytes(path), bytes);
}

// Rows and columns a worksheet cannot hold: a record naming a row past the last one is not
// written, and a write-back that would need a column past the last one fails with the file kept.
TEST(MasterdataWriteBack, RowsAndColumnsPastTheSheetLimits)
{
    // An xlsx sheet ends at row 1048576 and column 16384. The first half uses records that claim
    // row 1048577, one past the end; the second half fills the header up to the last column, so
    // that a new one has nowhere to go.
    QTemporaryDir dir;
    const QString path = dir.path() + QStringLiteral("/limits.xlsx");
    mdt::SheetSpec products{QStringLiteral("Products"), {}};
    products.rows.push_back(Row({u"Name", u"SizeCm", u"Colour", u"WeightKg"}));
    products.rows.push_back(Row({u"A", u"100*50*50", u"#ADB4BE", 5}));
    mdt::SheetSpec equipment{QStringLiteral("Equipment"), {}};
    equipment.rows.push_back(Row({u"Model", u"StraightEnvelopeDiaMm", u"StraightSpiderDiaMm",
                                  u"StraightDeadHeightMm", u"OffsetArmVertDiaMm", u"OffsetArmSpiderDiaMm",
                                  u"OffsetArmSpiderYMm", u"OffsetArmHorzDiaMm", u"OffsetArmRiserHeightMm"}));
    equipment.rows.push_back(Row({u"RS-3200", 2000, 1800, 900}));
    ASSERT_TRUE(mdt::WriteBook(path, {products, equipment}));

    MasterData md = EditedMasterData(path);
    // Three sizes that match the text "100*50*50" in the file. The colour and weight match as
    // well, so this product brings no change of its own.
    md.molds[0].sizeValues = {1000000, 500000, 500000};
    md.molds.push_back(MoldWithColour(QStringLiteral("#ADBDB5"), 1048577));
    md.molds.back().sizeValues = {1000000, 500000};
    md.arms.push_back(md.arms[0]);
    md.arms.back().id = 1048577;
    QString error;
    // The records past the last row do not count as skipped: the outcome is still AllWritten.
    EXPECT_EQ(WriteBackMoldColours(md, error), WriteOutcome::AllWritten) << error.toStdString();
    EXPECT_EQ(WriteBackProductSpecs(md, error), WriteOutcome::AllWritten) << error.toStdString();
    EXPECT_EQ(WriteBackSpiderSpecs(md, error), WriteOutcome::AllWritten) << error.toStdString();
    QByteArray output;
    // Asks for the last used row alone. A result of 2 for both sheets shows that neither a far row
    // nor an extra one near the data was created.
    ASSERT_TRUE(mdt::RunPython(QStringLiteral("import json, sys\n"
                                              "from openpyxl import load_workbook\n"
                                              "wb = load_workbook(sys.argv[1])\n"
                                              "print(json.dumps([ws.max_row for ws in wb.worksheets]))\n"),
                               {}, {path}, output))
        << output.toStdString();
    EXPECT_EQ(QJsonDocument::fromJson(output).array(), (QJsonArray{2, 2})) << output.toStdString();

    // A sheet that already uses its last column has no room for an added header.
    const QString full = dir.path() + QStringLiteral("/full.xlsx");
    mdt::SheetSpec wide{QStringLiteral("Products"), {}};
    QJsonArray header = Row({u"Name", u"SizeCm"});
    // The loop pads with nulls to 16383 entries, and the text added after it makes entry 16384,
    // which is the last column. The nulls create no cells, so the sheet is wide but nearly empty.
    while (header.size() < 16383)
        header.append(QJsonValue::Null);
    header.append(QStringLiteral("last"));
    wide.rows.push_back(header);
    wide.rows.push_back(Row({u"A", u"10*10"}));
    QJsonArray equipmentHeader = header;
    equipmentHeader[0] = QStringLiteral("Model");
    mdt::SheetSpec wideEquipment{QStringLiteral("Equipment"), {equipmentHeader, Row({u"RS-3200"})}};
    ASSERT_TRUE(mdt::WriteBook(full, {wide, wideEquipment}));
    const QByteArray bytes = mdt::FileBytes(full);
    // Each of the three needs a column this book lacks: colour, weight or spider. None can be
    // added, so the file has to stay byte for byte the same.
    for (const WriteBackKind& kind : kWriteBacks) {
        SCOPED_TRACE(kind.label);
        QString fullError;
        EXPECT_EQ(kind.run(EditedMasterData(full), fullError, UiLanguage::Chinese, nullptr, nullptr),
                  WriteOutcome::NoneWritten);
        // Compared as a whole: here the message ends after the part's sentence, without the
        // package's words or the path that a failed save adds.
        EXPECT_EQ(fullError, Q(kind.saveFailed));
        EXPECT_EQ(mdt::FileBytes(full), bytes);
    }
}

// The sheet has just a load and a remark column, so the new headers start at C. Seven values need
// a column and get C to I; the spider offset of 0 needs none and OffsetArmSpiderYMm does not
// appear. The load of 5 is not written either, so A2 keeps its 1200.
TEST(SpiderSpecWriteBack, AddsOnlyTheMissingColumnsAValueNeeds)
{
    QTemporaryDir dir;
    const QString path = dir.path() + QStringLiteral("/nomodel.xlsx");
    mdt::SheetSpec products{QStringLiteral("Products"), {}};
    products.rows.push_back(Row({u"Name"}));
    mdt::SheetSpec equipment{QStringLiteral("Equipment"), {}};
    equipment.rows.push_back(Row({u"最大承载重量", u"备注"}));
    equipment.rows.push_back(Row({1200, u"line 1"}));
    equipment.rows.push_back(Row({800}));
    ASSERT_TRUE(mdt::WriteBook(path, {products, equipment}));
    const QJsonObject before = mdt::DumpBook(path);

    MasterData md;
    md.workbookPath = path;
    // Without a model column the rows hold no model: only arms without one can be written, and
    // no model column is added for them.
    ArmModel straight;
    // The model text is left empty on both arms, which matches rows of a sheet that has no model
    // column.
    straight.id = 2;
    straight.kind = ArmKind::Straight;
    straight.maxLoadKg = 5;
    straight.rotationEnvelopeDiameter = 3000000;
    straight.straightSpiderDiameter = 2500000;
    straight.straightCenterDeadHeight = 1000000;
    ArmModel offset;
    offset.id = 3;
    offset.kind = ArmKind::Offset;
    offset.offsetVertDiameter = 2600000;
    offset.offsetSpiderDiameter = 1800000;
    offset.offsetSpiderYOffset = 0;
    offset.offsetHorzDiameter = 2800000;
    offset.offsetRiserHeights = {500000};
    md.arms = {straight, offset};
    QString error;
    ASSERT_EQ(WriteBackSpiderSpecs(md, error), WriteOutcome::AllWritten) << error.toStdString();
    mdt::ExpectBookChangedBy(before, mdt::DumpBook(path),
                             {{QStringLiteral("Equipment"),
                               {{QStringLiteral("C1"), TextCell(Q(u"StraightEnvelopeDiaMm"))},
                                {QStringLiteral("D1"), TextCell(Q(u"StraightSpiderDiaMm"))},
                                {QStringLiteral("E1"), TextCell(Q(u"StraightDeadHeightMm"))},
                                {QStringLiteral("F1"), TextCell(Q(u"OffsetArmVertDiaMm"))},
                                {QStringLiteral("G1"), TextCell(Q(u"OffsetArmSpiderDiaMm"))},
                                {QStringLiteral("H1"), TextCell(Q(u"OffsetArmHorzDiaMm"))},
                                {QStringLiteral("I1"), TextCell(Q(u"OffsetArmRiserHeightMm"))},
                                {QStringLiteral("C2"), NumberCell(3000)},
                                {QStringLiteral("D2"), NumberCell(2500)},
                                {QStringLiteral("E2"), NumberCell(1000)},
                                {QStringLiteral("F3"), NumberCell(2600)},
                                {QStringLiteral("G3"), NumberCell(1800)},
                                {QStringLiteral("H3"), NumberCell(2800)},
                                {QStringLiteral("I3"), TextCell(Q(u"500"))}}}});
}

// A workbook marked read-only keeps its bytes and its mode, whoever runs the program.
TEST(MasterdataWriteBack, ReadOnlyWorkbookIsNotReplaced)
{
    // Root can write to a file in spite of its mode, so the refusal can't be left to the operating
    // system. The folder stays writable here, which means that replacing the file would also be
    // possible.
    QTemporaryDir dir;
    const QString path = dir.path() + QStringLiteral("/readonly.xlsx");
    mdt::SheetSpec products{QStringLiteral("Products"), {}};
    products.rows.push_back(Row({u"Name", u"SizeCm", u"Colour"}));
    products.rows.push_back(Row({u"A", u"10*10", u"#FF0000"}));
    ASSERT_TRUE(mdt::WriteBook(path, {products, EquipmentSheetSpec()}));
    const QFileDevice::Permissions readOnly =
        QFileDevice::ReadOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther;
    ASSERT_TRUE(QFile::setPermissions(path, readOnly));
    const QByteArray bytes = mdt::FileBytes(path);
    for (const WriteBackKind& kind : kWriteBacks) {
        SCOPED_TRACE(kind.label);
        QString error;
        EXPECT_EQ(kind.run(EditedMasterData(path), error, UiLanguage::Chinese, nullptr, nullptr),
                  WriteOutcome::NoneWritten);
        ExpectSaveFailure(error, kind.saveFailed, path);
        EXPECT_EQ(mdt::FileBytes(path), bytes);
    }
    MasterData imported = mdt::ImportProducts(path);
    imported.workbookPath = path;
    imported.messages.clear();  // the import's own warnings about these small sheets
    AssignMoldColours(imported);
    EXPECT_EQ(imported.molds[0].colorRgb, 0xADB4BE);
    ASSERT_EQ(imported.messages.size(), 1u);
    ExpectSaveFailure(imported.messages[0], u"模具颜色已自动分配，但写回主数据表失败。", path);
    EXPECT_EQ(mdt::FileBytes(path), bytes);
    // QFile::permissions also reports what the current user may do, and that depends on who runs
    // the test. Those bits are masked out, leaving owner, group and others to compare.
    EXPECT_EQ(
        QFile::permissions(path) & ~(QFileDevice::ReadUser | QFileDevice::WriteUser | QFileDevice::ExeUser),
        readOnly);

    // Writable again, the same write-back goes through.
    ASSERT_TRUE(QFile::setPermissions(path, readOnly | QFileDevice::WriteOwner));
    QString error;
    // The records still hold the colour assigned while the file was locked, so the retry saves it
    // without a new assignment.
    EXPECT_EQ(WriteBackMoldColours(imported, error), WriteOutcome::AllWritten) << error.toStdString();
    EXPECT_NE(mdt::FileBytes(path), bytes);
}

// Sorts the data rows (row 2 on) of one sheet by one column, as a user sorting the range in a
// spreadsheet program while the planner runs.
void SortSheetRows(const QString& path, int sheet, int column, bool descending)
{
    // Sheet and column both count from 0 here, unlike the sheet rows: column 3 is D. The header
    // stays in place because reading starts at row 2. Values move from row to row while the cell
    // styles stay put.
    const QString script = QStringLiteral(R"PY(
import sys
from openpyxl import load_workbook
path, sheet, column, descending = sys.argv[1], int(sys.argv[2]), int(sys.argv[3]), sys.argv[4] == "1"
wb = load_workbook(path)
ws = wb.worksheets[sheet]
rows = [list(r) for r in ws.iter_rows(min_row=2, values_only=True)]
rows.sort(key=lambda r: r[column], reverse=descending)
for i, row in enumerate(rows, start=2):
    for j, v in enumerate(row, start=1):
        ws.cell(row=i, column=j, value=v)
wb.save(path)
)PY");
    QByteArray output;
    EXPECT_TRUE(mdt::RunPython(
        script, {}, {path, QString::number(sheet), QString::number(column), descending ? "1" : "0"}, output))
        << output.toStdString();
}

// The sheets were sorted since the import: each write-back writes only the rows that still hold
// their record, saves them, and names the records it skipped; no other record's cells change.
TEST(MasterdataWriteBack, SortedSheetsAreNeverWrittenIntoAnotherRecordsRow)
{
    // After the import Bravo belongs to row 3 and Charlie to row 4. Sorting by weight gives 40,
    // 30, 10, 5, so Charlie now stands in row 3 and Bravo in row 4. A write by row number alone
    // would put the new weight of one into the row of the other; the stored name and Seq are what
    // can show the difference.
    QTemporaryDir dir;
    const QString path = dir.path() + QStringLiteral("/sorted.xlsx");
    mdt::SheetSpec products{QStringLiteral("Products"), {}};
    products.rows.push_back(Row({u"Seq", u"Name", u"SizeCm", u"WeightKg", u"Colour"}));
    products.rows.push_back(Row({1, u"Alpha", u"100*50", 40, u"#ADB4BE"}));
    products.rows.push_back(Row({2, u"Bravo", u"80*60*40", 10, u"#ADBDB5"}));
    products.rows.push_back(Row({3, u"Charlie", u"70*70*70", 30, u"#B4AEBC"}));
    products.rows.push_back(Row({4, u"Delta", u"60*60", 5, u"#BEB6AD"}));
    mdt::SheetSpec equipment{QStringLiteral("Equipment"), {}};
    equipment.rows.push_back(Row({u"Model", u"StraightEnvelopeDiaMm", u"StraightSpiderDiaMm",
                                  u"StraightDeadHeightMm", u"OffsetArmVertDiaMm", u"OffsetArmSpiderDiaMm",
                                  u"OffsetArmSpiderYMm", u"OffsetArmHorzDiaMm", u"OffsetArmRiserHeightMm"}));
    equipment.rows.push_back(Row({u"M1", 2600, 2000, 800}));
    equipment.rows.push_back(Row({u"M2", 3000, 2400, 900}));
    equipment.rows.push_back(Row({u"M3", 3400, 2800, 1000}));
    ASSERT_TRUE(mdt::WriteBook(path, {products, equipment}));

    MasterData md = mdt::ImportProducts(path);
    {
        mdt::WorkbookPtr book = mdt::OpenBook(path);
        ImportEquipmentSheet(*book->Sheet(1), md);
    }
    md.workbookPath = path;
    ASSERT_EQ(md.molds.size(), 4u);
    ASSERT_EQ(md.arms.size(), 3u);
    // Edited in the window: every weight and colour, every spider.
    for (std::size_t i = 0; i < md.molds.size(); ++i) {
        // All records are changed, so a skipped row is skipped because of its record and not for
        // lack of an edit. Alpha goes from 40 to 41 and gets palette index 10, Delta from 5 to 6
        // with index 13.
        md.molds[i].weightKg += 1;
        md.molds[i].colorText = FormatColourText(MoldPaletteColour(static_cast<int>(i) + 10));
    }
    for (ArmModel& arm : md.arms)
        arm.straightSpiderDiameter += 100000;

    // By weight, descending: Alpha and Delta keep their rows, Bravo and Charlie swap.
    SortSheetRows(path, 0, 3, true);
    // By model, descending: M2 keeps its row, M1 and M3 swap.
    SortSheetRows(path, 1, 0, true);
    const QJsonObject sorted = mdt::DumpBook(path);
    // The message gives the rows as they were at the import, not the ones where the records stand
    // now.
    const QString skippedMolds = Q(u"第 3 行 Bravo（序号 2）、第 4 行 Charlie（序号 3）。");

    QString error;
    std::vector<std::int32_t> skippedRows;
    // SomeWritten means that the rows still in place were saved and the rest was left. The last
    // argument collects the skipped row numbers for the caller.
    EXPECT_EQ(WriteBackProductSpecs(md, error, UiLanguage::Chinese, nullptr, &skippedRows),
              WriteOutcome::SomeWritten);
    EXPECT_EQ(error, Q(u"主数据表中以下模具所在的行已变动，其产品规格未写回：") + skippedMolds);
    EXPECT_EQ(skippedRows, (std::vector<std::int32_t>{3, 4}));
    EXPECT_EQ(WriteBackMoldColours(md, error), WriteOutcome::SomeWritten);
    EXPECT_EQ(error, Q(u"模具颜色已自动分配，但主数据表中以下模具所在的行已变动，未写回：") + skippedMolds);
    // Emptied so that the list tested next holds the equipment rows alone.
    skippedRows.clear();
    EXPECT_EQ(WriteBackSpiderSpecs(md, error, UiLanguage::Chinese, nullptr, &skippedRows),
              WriteOutcome::SomeWritten);
    EXPECT_EQ(error, Q(u"主数据表中以下设备所在的行已变动，其模盘规格未写回：第 2 行 M1、第 4 行 M3。"));
    EXPECT_EQ(skippedRows, (std::vector<std::int32_t>{2, 4}));

    // Of the cells listed, D2, E2, D5, E5 and C3 change their values; the rest are repeated with
    // the values they had, which leaves only their styles out of the comparison. Rows 3 and 4 of
    // Products and rows 2 and 4 of Equipment are not named, so any change there would fail.
    mdt::ExpectBookChangedBy(sorted, mdt::DumpBook(path),
                             {{QStringLiteral("Products"),
                               {{QStringLiteral("C2"), TextCell(QStringLiteral("100*50"))},
                                {QStringLiteral("D2"), NumberCell(41)},
                                {QStringLiteral("E2"), TextCell(FormatColourText(MoldPaletteColour(10)))},
                                {QStringLiteral("C5"), TextCell(QStringLiteral("60*60"))},
                                {QStringLiteral("D5"), NumberCell(6)},
                                {QStringLiteral("E5"), TextCell(FormatColourText(MoldPaletteColour(13)))}}},
                              {QStringLiteral("Equipment"),
                               {{QStringLiteral("A3"), TextCell(QStringLiteral("M2"))},
                                {QStringLiteral("B3"), NumberCell(3000)},
                                {QStringLiteral("C3"), NumberCell(2500)},
                                {QStringLiteral("D3"), NumberCell(900)}}}});

    // A record whose row now holds nothing is skipped too, and with every record skipped the
    // file is not rewritten at all.
    MasterData gone = md;
    // A single record, Bravo, that points at row 40, far below the data. It can't be matched with
    // an empty row, so nothing is left to save.
    gone.molds = {md.molds[1]};
    gone.molds[0].sheetRow = 40;
    const QByteArray bytes = mdt::FileBytes(path);
    EXPECT_EQ(WriteBackProductSpecs(gone, error), WriteOutcome::SomeWritten);
    EXPECT_EQ(error, Q(u"主数据表中以下模具所在的行已变动，其产品规格未写回：第 40 行 Bravo（序号 2）。"));
    EXPECT_EQ(mdt::FileBytes(path), bytes);
}

}  // namespace

// A save writes the cells whose values a user changed and no other; a written list or size text
// keeps its own form (separators, marks, units).
TEST(MasterdataWriteBack, WritesOnlyChangedCellsInTheirOwnTextForm)
{
    // One original book is written once and copied for each case. Its rows hold the odd but
    // readable forms a user may type: sizes with " x " or with a unit, a weight stored as text,
    // riser lists with different separators, a riser stored as a number. An edit should show up in
    // its own cell and in the style of that cell.
    QTemporaryDir dir;
    const QString original = dir.path() + QStringLiteral("/forms.xlsx");
    mdt::SheetSpec products{QStringLiteral("Products"), {}};
    products.rows.push_back(
        Row({u"Seq", u"Name", u"FootprintShape", u"WeightKg", u"SizeCm", u"MoldCount", u"Colour"}));
    products.rows.push_back(Row({1, u"Box", u"Rectangle", 70, u"120 x 80 x 60", 2, u"#adb4be"}));
    products.rows.push_back(Row({2, u"Drum", u"Round", 30, u"直径85*110", 3, u"#ADBDB5"}));
    products.rows.push_back(Row({3, u"Tub", nullptr, u"45", u"100*50*40 cm", -1, u"#B4AEBC"}));
    // Values the import refuses and reads otherwise (naming them): a save leaves them as they stand.
    products.rows.push_back(Row({4, u"Odd", u"Triangle", -5, u"1e300", -3, u"#BEB6AD"}));
    mdt::SheetSpec equipment{QStringLiteral("Equipment"), {}};
    equipment.rows.push_back(
        Row({u"Model", u"OffsetArmVertDiaMm", u"OffsetArmSpiderDiaMm", u"OffsetArmRiserHeightMm"}));
    equipment.rows.push_back(Row({u"LA-2600", 2600, 1800, u"250/500"}));
    equipment.rows.push_back(Row({u"LA-3000", 3000, 2200, u"300, 600"}));
    equipment.rows.push_back(Row({u"LA-3400", 3400, 2400, u"300;x"}));
    equipment.rows.push_back(Row({u"LA-3800", 3800, 2600, 300}));  // one riser as a number
    ASSERT_TRUE(mdt::WriteBook(original, {products, equipment}));
    const QJsonObject before = mdt::DumpBook(original);

    using Edit = std::function<void(MasterData&)>;
    const QString P = QStringLiteral("Products");
    const QString E = QStringLiteral("Equipment");
    // `expected` lists the cells that should differ from the original book; when it is empty, the
    // file must not be saved at all.
    struct Case {
        const char* what;
        Edit edit;
        mdt::BookEdits expected;
    };
    // The molds come from sheet rows 2 to 5 and so do the arms, so molds[0] edits row 2 and
    // arms[3] row 5. New lengths pass through the form of the cell: 1250000 is 125 cm and turns
    // "120 x 80 x 60" into "125 x 80 x 60"; a riser of 600000 is 600 mm and turns "250/500" into
    // "250/600".
    const Case cases[] = {
        {"nothing changed", [](MasterData&) {}, {}},
        // The text weight "45" and the count -1 of Tub are what the records hold: left alone.
        {"a weight", [](MasterData& md) { md.molds[0].weightKg = 72; }, {{P, {{"D2", NumberCell(72)}}}}},
        {"a length in a size text with its own separators",
         [](MasterData& md) { md.molds[0].sizeValues[0] = 1250000; },
         {{P, {{"E2", TextCell(Q(u"125 x 80 x 60"))}}}}},
        {"a round mold's height",
         [](MasterData& md) { md.molds[1].height = 1200000; },
         {{P, {{"E3", TextCell(Q(u"直径85*120"))}}}}},
        {"a width with a unit after the sizes",
         [](MasterData& md) { md.molds[2].sizeValues[1] = 555000; },
         {{P, {{"E4", TextCell(Q(u"100*55.5*40 cm"))}}}}},
        {"a count", [](MasterData& md) { md.molds[0].moldCount = 4; }, {{P, {{"F2", NumberCell(4)}}}}},
        {"a riser in a list",
         [](MasterData& md) {
             md.arms[0].offsetRiserHeights = {250000, 600000};
         },
         {{E, {{"D2", TextCell(Q(u"250/600"))}}}}},
        {"a riser added to a list",
         [](MasterData& md) {
             // The added riser follows with the separator the list already uses, a comma and a
             // blank.
             md.arms[1].offsetRiserHeights = {300000, 600000, 900000};
         },
         {{E, {{"D3", TextCell(Q(u"300, 600, 900"))}}}}},
        {"a spider beside a riser list",
         [](MasterData& md) { md.arms[0].offsetSpiderDiameter = 1900000; },
         {{E, {{"C2", NumberCell(1900)}}}}},
        // A number cell stays a number while one height (or none, 0) is all it holds.
        {"a riser in a number cell",
         [](MasterData& md) { md.arms[3].offsetRiserHeights = {350500}; },
         {{E, {{"D5", NumberCell(350.5)}}}}},
        {"the riser taken out of a number cell",
         [](MasterData& md) { md.arms[3].offsetRiserHeights.clear(); },
         {{E, {{"D5", NumberCell(0)}}}}},
        {"a riser added to a number cell",
         [](MasterData& md) {
             // Two heights no longer fit into a number, so the cell becomes the text "300,600".
             md.arms[3].offsetRiserHeights = {300000, 600000};
         },
         {{E, {{"D5", TextCell(Q(u"300,600"))}}}}},
        {"a spider beside a number riser",
         [](MasterData& md) { md.arms[3].offsetSpiderDiameter = 2700000; },
         {{E, {{"C5", NumberCell(2700)}}}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString path = dir.path() + QStringLiteral("/case.xlsx");
        ASSERT_TRUE(mdt::CopyFile(original, path));
        MasterData md = mdt::ImportProducts(path);
        {
            mdt::WorkbookPtr book = mdt::OpenBook(path);
            ImportEquipmentSheet(*book->Sheet(1), md);
        }
        ASSERT_EQ(md.molds.size(), 4u);
        ASSERT_EQ(md.arms.size(), 4u);
        AssignMoldColours(md);  // no path yet: normalises the colour texts in memory only
        md.workbookPath = path;
        c.edit(md);
        // Taken after the import and the colour step, right before the saves, so a difference can
        // only come from the three write-backs.
        const QByteArray bytes = mdt::FileBytes(path);
        QString error;
        // All three run on the same file one after the other, though a case edits the fields of
        // one kind. The other two have to find nothing to do, even where the import read a value
        // that differs from what the cell shows.
        EXPECT_EQ(WriteBackProductSpecs(md, error), WriteOutcome::AllWritten) << error.toStdString();
        EXPECT_EQ(WriteBackSpiderSpecs(md, error), WriteOutcome::AllWritten) << error.toStdString();
        EXPECT_EQ(WriteBackMoldColours(md, error), WriteOutcome::AllWritten) << error.toStdString();
        // Equal views would not reveal a save that rewrote the same contents, so the bytes are
        // compared here.
        if (c.expected.empty()) {
            EXPECT_EQ(mdt::FileBytes(path), bytes);  // not even saved again
        }
        mdt::ExpectBookChangedBy(before, mdt::DumpBook(path), c.expected);
    }
}

// The numbers of the new text replace those of the current cell one by one, and what lies between
// them stays: "250/500" with the numbers of "250,600" gives "250/600". If the counts differ, or
// the cell holds no number, there is no form to keep and the new text is used as it is.
TEST(MasterdataWriteBack, KeepCellTextForm)
{
    const struct {
        const char16_t* current;
        const char16_t* written;
        const char16_t* result;
    } cases[] = {
        {u"250/500", u"250,600", u"250/600"},
        {u"Ø 85 * 110 cm", u"Ø90*110", u"Ø 90 * 110 cm"},
        {u"250/500", u"250,500,750", u"250,500,750"},  // another count: the written text
        {u"", u"300", u"300"},
        {u"n/a", u"300", u"300"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(KeepCellTextForm(Q(c.current), Q(c.written)), Q(c.result)) << Q(c.current).toStdString();
}

namespace {

// A size edit as the masterdata editor makes it: the shown length, width and height.
void SetSizes(MoldRecord& mold, double lengthCm, double widthCm, double heightCm)
{
    // One centimetre is 10000 units. The cast cuts off and does not round, which is enough for the
    // whole and half centimetres used here: 65.5 gives exactly 655000.
    const auto um = [](double cm) { return static_cast<Length>(cm * 10000); };
    // The list and the three separate fields are set alike, so that both ways of reading a
    // record's size agree.
    mold.sizeValues = {um(lengthCm), um(widthCm), um(heightCm)};
    mold.length = um(lengthCm);
    mold.width = um(widthCm);
    mold.height = um(heightCm);
}

}  // namespace

// A size edit writes the cells that hold the sizes in the row's own form and nothing else: empty
// cells stay empty, every part of a text other than its sizes stays, and a text with parts the
// import does not read as sizes is left as it stands, named, and the edit kept unsaved.
TEST(ProductSpecWriteBack, SizeEditsKeepEachRowsFormAndEveryUnreadPart)
{
    // Two books split the cases: one keeps the sizes in a text alone, the other also has length,
    // width and height columns. The same edit, raising the height from 60 to 65 cm, is tried on
    // several forms to see which cells take it.
    QTemporaryDir dir;
    const QString textBook = dir.path() + QStringLiteral("/text.xlsx");
    const QString columnBook = dir.path() + QStringLiteral("/columns.xlsx");
    mdt::SheetSpec texts{QStringLiteral("Products"),
                         {Row({u"Seq", u"Name", u"SizeCm", u"FootprintShape", u"WeightKg"}),
                          Row({1, u"Box", u"120*80*60", u"Rectangle", 50}),
                          Row({2, u"About", u"ca. 120*80*60", u"Rectangle", 50}),
                          Row({3, u"Remark", u"120x80x60 (two pcs)", u"Rectangle", 50}),
                          Row({4, u"K2", u"K2 120*80*60", u"Rectangle", 50}),
                          Row({5, u"Wide", u"１２０＊８０＊６０", u"Rectangle", 50}),
                          Row({6, u"Milli", u"1200*800*600mm", u"Rectangle", 50}),
                          Row({7, u"Drum", u"Ø85*110 (外径)", u"Round", 50})}};
    // The five rows differ in where the sizes stand: columns alone, text and columns, a round mold
    // with an empty width, a round text beside empty columns, and a text the import misreads
    // beside columns that hold good values.
    mdt::SheetSpec columns{
        QStringLiteral("Products"),
        {Row({u"Seq", u"Name", u"SizeCm", u"FootprintShape", u"Length", u"Width", u"Height", u"WeightKg"}),
         Row({1, u"Cols", nullptr, u"Rectangle", 120, 80, 60, 50}),
         Row({2, u"Both", u"120*80*60", u"Rectangle", 120, 80, 60, 50}),
         Row({3, u"Disc", nullptr, u"Round", 85, nullptr, 110, 50}),
         Row({4, u"Tank", u"Ø85*110", u"Round", nullptr, nullptr, nullptr, 50}),
         Row({5, u"K2cols", u"K2 120*80*60", u"Rectangle", 120, 80, 60, 50})}};
    // Both books go into one call, so Python starts once for the two.
    ASSERT_TRUE(mdt::WriteBooks({{textBook, {texts}}, {columnBook, {columns}}}));
    const QJsonObject textsBefore = mdt::DumpBook(textBook);
    const QJsonObject columnsBefore = mdt::DumpBook(columnBook);

    const QString P = QStringLiteral("Products");
    // The opening of the message for size cells that the import could not read without a warning;
    // a case adds the row, name, Seq and cell it expects after it.
    const QString kept =
        Q(u"产品规格已在内存中更新，但导入时以下尺寸单元格未能顺利读出尺寸（导入警告已列出），未写回：");
    struct Case {
        const char* what;
        bool columnBook;
        std::function<void(MasterData&)> edit;
        mdt::BookEdits expected;
        QString error = QString();  // empty: the write-back succeeds
    };
    // In "K2 120*80*60" the 2 of the name gets in the way of the sizes, so that cell is left alone
    // and named as C5. The millimetre text keeps its unit: 65.5 cm is written as 655. Full-width
    // digits come back full-width, and remarks such as "(two pcs)" survive because they hold no
    // digits.
    const std::vector<Case> cases = {
        {"text only",
         false,
         [](MasterData& md) { SetSizes(md.molds[0], 120, 80, 65); },
         {{P, {{"C2", TextCell(Q(u"120*80*65"))}}}}},
        {"an about word",
         false,
         [](MasterData& md) { SetSizes(md.molds[1], 120, 80, 65); },
         {{P, {{"C3", TextCell(Q(u"ca. 120*80*65"))}}}}},
        {"a remark",
         false,
         [](MasterData& md) { SetSizes(md.molds[2], 125, 80, 60); },
         {{P, {{"C4", TextCell(Q(u"125x80x60 (two pcs)"))}}}}},
        {"a misread text",
         false,
         [](MasterData& md) { SetSizes(md.molds[3], 120, 80, 65); },
         {},
         kept + Q(u"第 5 行 K2（序号 4）单元格 C5。")},
        {"a misread text beside a written one",
         false,
         [](MasterData& md) {
             // One edit that can be written and one that can't, in the same save: the first is
             // stored and the second reported.
             SetSizes(md.molds[0], 120, 80, 65);
             SetSizes(md.molds[3], 120, 80, 65);
         },
         {{P, {{"C2", TextCell(Q(u"120*80*65"))}}}},
         kept + Q(u"第 5 行 K2（序号 4）单元格 C5。")},
        {"full-width digits",
         false,
         [](MasterData& md) { SetSizes(md.molds[4], 120, 80, 65); },
         {{P, {{"C6", TextCell(Q(u"１２０＊８０＊６５"))}}}}},
        {"millimetres",
         false,
         [](MasterData& md) { SetSizes(md.molds[5], 120, 80, 65.5); },
         {{P, {{"C7", TextCell(Q(u"1200*800*655mm"))}}}}},
        {"a round text with a remark",
         false,
         [](MasterData& md) { SetSizes(md.molds[6], 85, 85, 120); },
         {{P, {{"C8", TextCell(Q(u"Ø85*120 (外径)"))}}}}},
        {"columns only",
         true,
         [](MasterData& md) { SetSizes(md.molds[0], 120, 80, 65); },
         {{P, {{"G2", NumberCell(65)}}}}},
        {"text and columns",
         true,
         [](MasterData& md) { SetSizes(md.molds[1], 120, 80, 65); },
         {{P, {{"C3", TextCell(Q(u"120*80*65"))}, {"G3", NumberCell(65)}}}}},
        {"round with an empty width",
         true,
         [](MasterData& md) { SetSizes(md.molds[2], 85, 85, 120); },
         {{P, {{"G4", NumberCell(120)}}}}},
        {"a round text beside empty columns",
         true,
         [](MasterData& md) { SetSizes(md.molds[3], 85, 85, 120); },
         {{P, {{"C5", TextCell(Q(u"Ø85*120"))}}}}},
        // The columns hold the sizes the import reads: they take the edit, the text stays.
        {"a misread text beside columns",
         true,
         [](MasterData& md) { SetSizes(md.molds[4], 120, 80, 65); },
         {{P, {{"G6", NumberCell(65)}}}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString path = dir.path() + QStringLiteral("/case.xlsx");
        ASSERT_TRUE(mdt::CopyFile(c.columnBook ? columnBook : textBook, path));
        MasterData md = mdt::ImportProducts(path);
        md.workbookPath = path;
        c.edit(md);
        QString error;
        // Any refused cell makes the outcome SomeWritten, even in the case where no cell at all
        // was written.
        EXPECT_EQ(WriteBackProductSpecs(md, error),
                  c.error.isEmpty() ? WriteOutcome::AllWritten : WriteOutcome::SomeWritten);
        EXPECT_EQ(error, c.error);
        mdt::ExpectBookChangedBy(c.columnBook ? columnsBefore : textsBefore, mdt::DumpBook(path), c.expected);
        // What was written reads back as the edit.
        if (c.error.isEmpty()) {
            // A fresh import of the saved file has to give the same sizes as the edited records,
            // for the molds that were not edited too.
            const MasterData again = mdt::ImportProducts(path);
            for (std::size_t i = 0; i < md.molds.size(); ++i)
                EXPECT_EQ(MoldSpecView(again.molds[i]), MoldSpecView(md.molds[i]))
                    << md.molds[i].name.toStdString();
        }
    }
}

namespace {

// The masterdata editor's edit of one size: the shown length, width and height with one of them
// (0, 1, 2) raised by `cm`; a round mold's length or width is its diameter.
MoldRecord EditedSize(const MoldRecord& mold, int dimension, double cm)
{
    // The edit starts from the sizes the editor shows and not from the raw fields, which need not
    // agree with them for a round mold or an odd text.
    MoldSpecSizes s = MoldSpecView(mold);
    // Rounded and not cut off, because `cm` may be a difference of two decimal numbers: 4.985 has
    // to become 49850 and not 49849. A negative step lowers the size.
    const auto step = static_cast<Length>(std::llround(cm * 10000));
    if (dimension == 2)
        s.height += step;
    else if (mold.round)
        s.length = s.width = std::max(s.length, s.width) + step;
    else
        (dimension == 0 ? s.length : s.width) += step;
    // Starts from a full copy so that name, row, weight and count stay as imported, then sets the
    // size list and the three fields to the same values.
    MoldRecord edited = mold;
    edited.sizeValues = {s.length, s.width, s.height};
    edited.length = s.length;
    edited.width = s.width;
    edited.height = s.height;
    return edited;
}

// The rows of a sheet whose cells differ between two openpyxl views, as 1-based row numbers.
std::set<int> ChangedRows(const QJsonObject& before, const QJsonObject& after, const QString& sheet)
{
    // The comparison needs both directions. The first loop finds cells that changed or
    // disappeared, the second those that are new. A row with several changed cells is still listed
    // once, since the result is a set.
    const QJsonObject a = before["sheets"].toObject()[sheet].toObject()["cells"].toObject();
    const QJsonObject b = after["sheets"].toObject()[sheet].toObject()["cells"].toObject();
    std::set<int> rows;
    // Skips the column letters and reads the rest as the row: "C12" gives 12 and "AB7" gives 7.
    const auto rowOf = [](const QString& ref) {
        qsizetype i = 0;
        while (i < ref.size() && ref[i].isLetter())
            ++i;
        return ref.mid(i).toInt();
    };
    for (auto it = a.begin(); it != a.end(); ++it) {
        if (b.value(it.key()) != it.value())
            rows.insert(rowOf(it.key()));
    }
    for (auto it = b.begin(); it != b.end(); ++it) {
        if (!a.contains(it.key()))
            rows.insert(rowOf(it.key()));
    }
    return rows;
}

QString CellOf(const QJsonObject& book, const QString& ref)
{
    // Looks in the Products sheet and drops the kind of the cell: the number 65 and the text "65"
    // both come back as "65". A missing cell gives an empty string.
    const QJsonArray cell =
        book["sheets"].toObject()[QStringLiteral("Products")].toObject()["cells"].toObject()[ref].toArray();
    return cell.isEmpty() ? QString() : cell[1].toVariant().toString();
}

}  // namespace

// Every size cell form, edited in each of its sizes: a cell the import read the sizes from
// without a warning is written in its own form and a fresh import reads the saved sizes; any
// other (a warned text or number, a text whose sizes the columns replaced) is never written,
// the mold and its cell are named and the edit stays unsaved. openpyxl compares every cell: no
// other row changes, and a refused row not at all.
TEST(ProductSpecWriteBack, EverySizeCellFormIsWrittenAndReadBackOrLeftAndNamed)
{
    // A case ends in one of three ways. With heightEdit the size text is rewritten; with
    // heightColumnEdit a column takes the value and the text stays; with refusedCell the row does
    // not change and the message names that cell.
    struct Case {
        const char16_t* name;
        mdt::Cell size;
        const char16_t* shape;
        // The values of columns E to G. A shorter list is filled up with gaps when the sheet is
        // built.
        std::vector<mdt::Cell> lwh;
        const char16_t* heightEdit;  // the size text after +5 cm of height; nullptr: see below
        const char* refusedCell = nullptr;  // the cell named when the edit is refused
        const char* heightColumnEdit = nullptr;  // a column cell the height edit writes instead
    };
    // The height grows by 5 cm in the unit of the text. Sixty centimetres in "1200*800*600mm"
    // become 650, and 0,6 m becomes 0,65. Twenty inches are 50.8 cm, so 55.8 cm gives 21.9685. The
    // refused forms include too few or too many numbers, mixed units, a digit in a remark, zeros,
    // ranges and number cells. "120x80x60 (ABS)" passes while "120x80x60 (2 pcs)" does not.
    const std::vector<Case> cases = {
        {u"Box", u"120*80*60", u"Rectangle", {}, u"120*80*65"},
        {u"About", u"ca. 120*80*60", u"Rectangle", {}, u"ca. 120*80*65"},
        {u"Approx", u"approx. 120x80x60", u"Rectangle", {}, u"approx. 120x80x65"},
        {u"Yue", u"约 120×80×60", u"Rectangle", {}, u"约 120×80×65"},
        {u"Remark", u"120x80x60 (ABS)", u"Rectangle", {}, u"120x80x65 (ABS)"},
        {u"RemarkCn", u"120*80*60（两件）", u"Rectangle", {}, u"120*80*65（两件）"},
        {u"Label", u"尺寸：120*80*60", u"Rectangle", {}, u"尺寸：120*80*65"},
        {u"LabelEn", u"Size: 120 X 80 X 60", u"Rectangle", {}, u"Size: 120 X 80 X 65"},
        {u"Wide", u"１２０＊８０＊６０", u"Rectangle", {}, u"１２０＊８０＊６５"},
        {u"Comma", u"120,5*80*60", u"Rectangle", {}, u"120,5*80*65"},
        {u"Cm", u"120*80*60 cm", u"Rectangle", {}, u"120*80*65 cm"},
        {u"CmEach", u"120cm*80cm*60cm", u"Rectangle", {}, u"120cm*80cm*65cm"},
        {u"Milli", u"1200*800*600mm", u"Rectangle", {}, u"1200*800*650mm"},
        {u"MilliRemark", u"1200 × 800 × 600 (mm)", u"Rectangle", {}, u"1200 × 800 × 650 (mm)"},
        {u"MilliLabel", u"Size (mm): 1200 x 800 x 600", u"Rectangle", {}, u"Size (mm): 1200 x 800 x 650"},
        {u"MetreRemark", u"1,2 x 0,8 x 0,6 (m)", u"Rectangle", {}, u"1,2 x 0,8 x 0,65 (m)"},
        {u"Inch", u"50 x 30 x 20 in", u"Rectangle", {}, u"50 x 30 x 21.9685 in"},
        {u"BoxXH", u"120x80xH60", u"Rectangle", {}, u"120x80xH65"},
        {u"MilliCn", u"1200×800×605 毫米", u"Rectangle", {}, u"1200×800×655 毫米"},
        {u"Blanks", u"  120*80*60 \n", u"Rectangle", {}, u"  120*80*65 \n"},
        {u"Drum", u"Ø85*110", u"Round", {}, u"Ø85*115"},
        {u"DrumAbout", u"约Ø85*110", nullptr, {}, u"约Ø85*115"},
        {u"DrumH", u"Φ100 H50", nullptr, {}, u"Φ100 H55"},
        {u"DrumXH", u"Ø60xH90cm", nullptr, {}, u"Ø60xH95cm"},
        {u"RoundTwice", u"Ø100*100*50", nullptr, {}, u"Ø100*100*55"},
        {u"Round3", u"110*110*60", u"Round", {}, u"110*110*65"},
        {u"Round2", u"85*110", u"Round", {}, u"85*115"},
        // The columns give the sizes: they take the edit, the text stays as it is.
        {u"Cols", nullptr, u"Rectangle", {120, 80, 60}, nullptr, nullptr, "G"},
        {u"ShortText", u"120*80", u"Rectangle", {120, 80, 60}, nullptr, nullptr, "G"},
        {u"DiscCols", nullptr, u"Round", {85, nullptr, 110}, nullptr, nullptr, "G"},
        {u"MisreadCols", u"K2 120*80*60", u"Rectangle", {120, 80, 60}, nullptr, nullptr, "G"},
        // Warned at the import: never written.
        {u"K2", u"K2 120*80*60", u"Rectangle", {}, nullptr, "C"},
        {u"TwoRect", u"120*80", u"Rectangle", {}, nullptr, "C"},
        {u"OneRound", u"Ø60", u"Round", {}, nullptr, "C"},
        {u"Number", 120, u"Rectangle", {}, nullptr, "C"},
        {u"NumberRound", 85, u"Round", {}, nullptr, "C"},
        {u"TwoBesideH", u"120*80", u"Rectangle", {nullptr, nullptr, 60}, nullptr, "C"},
        {u"Zero", u"120*0*60", u"Rectangle", {}, nullptr, "C"},
        {u"Zeros", u"0*0*0", u"Rectangle", {}, nullptr, "C"},
        {u"NoHeight", u"120*100*0", u"Rectangle", {}, nullptr, "C"},
        {u"Huge", u"15000*80*60", u"Rectangle", {}, nullptr, "C"},
        {u"Range", u"120-130*80*60", u"Rectangle", {}, nullptr, "C"},
        {u"Four", u"120*80*60*40", u"Rectangle", {}, nullptr, "C"},
        {u"NoSep", u"120 80 60", u"Rectangle", {}, nullptr, "C"},
        {u"Mixed", u"120cm*800mm*60cm", u"Rectangle", {}, nullptr, "C"},
        {u"RemarkNumber", u"120x80x60 (2 pcs)", u"Rectangle", {}, nullptr, "C"},
        {u"RemarkUnit", u"1200*800*600mm (cm)", u"Rectangle", {}, nullptr, "C"},
        {u"Feet", u"4 x 3 x 2 ft", u"Rectangle", {}, nullptr, "C"},
        {u"RoundThree", u"Ø190*230*10", nullptr, {}, nullptr, "C"},
        {u"RoundDiffer", u"80*110*60", u"Round", {}, nullptr, "C"},
        {u"ColsTwo", nullptr, u"Rectangle", {120, 80, nullptr}, nullptr, "E"},
        {u"ColNegative", nullptr, u"Rectangle", {-5, 80, 60}, nullptr, "E"},
        {u"ColHuge", nullptr, u"Rectangle", {15000, 80, 60}, nullptr, "E"},
        {u"ColText", nullptr, u"Rectangle", {u"abc", 80, 60}, nullptr, "E"},
    };
    QTemporaryDir dir;
    const QString source = dir.path() + QStringLiteral("/forms.xlsx");
    const QString P = QStringLiteral("Products");
    mdt::SheetSpec sheet{P,
                         {Row({u"Seq", u"Name", u"SizeCm", u"FootprintShape", u"Length", u"Width", u"Height",
                               u"WeightKg", u"MoldCount"})}};
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        // Case i gets Seq i + 1 and sheet row i + 2, the numbers the messages below are built
        // from. Weight 50 and count 2 are the same in each row and have to stay as they are.
        QJsonArray row{static_cast<int>(i) + 1, Q(c.name), c.size.value,
                       c.shape ? QJsonValue(Q(c.shape)) : QJsonValue::Null};
        for (std::size_t k = 0; k < 3; ++k)
            row.append(k < c.lwh.size() ? c.lwh[k].value : QJsonValue::Null);
        row.append(50);
        row.append(2);
        sheet.rows.push_back(row);
    }
    ASSERT_TRUE(mdt::WriteBook(source, {sheet}));

    const MasterData imported = mdt::ImportProducts(source);
    // A row with a warning still gives a mold, so case i, mold i and sheet row i + 2 belong
    // together throughout the test.
    ASSERT_EQ(imported.molds.size(), cases.size());
    QStringList paths{source};
    std::vector<MasterData> edited;
    // Three copies of the book, one for each size. In each, all molds are edited and saved with
    // one call, so accepted and refused rows meet in the same write-back.
    for (int dimension = 0; dimension < 3; ++dimension) {
        const QString path = dir.path() + QStringLiteral("/edit%1.xlsx").arg(dimension);
        ASSERT_TRUE(mdt::CopyFile(source, path));
        // A copy of the single import serves each round, which saves reading the book three times;
        // only the path is different.
        MasterData md = imported;
        md.workbookPath = path;
        for (MoldRecord& mold : md.molds)
            mold = EditedSize(mold, dimension, 5);
        QString error;
        std::vector<std::int32_t> skipped;
        const WriteOutcome outcome = WriteBackProductSpecs(md, error, UiLanguage::Chinese, nullptr, &skipped);
        EXPECT_EQ(outcome, WriteOutcome::SomeWritten) << dimension;
        // The refused molds, each named with its cell (the first ten; the rest counted).
        std::vector<std::int32_t> refusedRows;
        // The message names the first ten refused cells and then gives a total that includes those
        // ten. The list of skipped rows is not shortened.
        QStringList named;
        for (std::size_t i = 0; i < cases.size(); ++i) {
            if (!cases[i].refusedCell)
                continue;
            const int row = static_cast<int>(i) + 2;
            refusedRows.push_back(row);
            if (named.size() < 10)
                named.append(Q(u"第 %1 行 %2（序号 %3）单元格 %4")
                                 .arg(row)
                                 .arg(Q(cases[i].name))
                                 .arg(i + 1)
                                 .arg(QString::fromLatin1(cases[i].refusedCell) + QString::number(row)));
        }
        EXPECT_EQ(skipped, refusedRows) << dimension;
        EXPECT_EQ(
            error,
            Q(u"产品规格已在内存中更新，但导入时以下尺寸单元格未能顺利读出尺寸（导入警告已列出），未写回：")
                + named.join(Q(u"、")) + Q(u" 等共 %1 项。").arg(refusedRows.size()))
            << dimension;
        paths.append(path);
        // Kept under the index of its dimension, for the comparison with what a fresh import
        // reads.
        edited.push_back(std::move(md));
    }

    // The source and the three edited books are dumped in one run. Position 0 of the path list is
    // the source, so the book of a dimension is found one further on.
    const QJsonObject views = mdt::DumpBooks(paths);
    const QJsonObject before = views[source].toObject();
    for (int dimension = 0; dimension < 3; ++dimension) {
        SCOPED_TRACE(dimension);
        const QString path = paths[dimension + 1];
        const QJsonObject after = views[path].toObject();
        const MasterData again = mdt::ImportProducts(path);
        ASSERT_EQ(again.molds.size(), cases.size());
        const std::set<int> changed = ChangedRows(before, after, P);
        for (std::size_t i = 0; i < cases.size(); ++i) {
            const Case& c = cases[i];
            SCOPED_TRACE(Q(c.name).toStdString());
            const int row = static_cast<int>(i) + 2;
            // Refused means two things: no cell of the row differs, and a fresh import reads the
            // same sizes as before the edit.
            if (c.refusedCell) {
                EXPECT_EQ(changed.count(row), 0u);
                EXPECT_EQ(MoldSpecView(again.molds[i]), MoldSpecView(imported.molds[i]));
                continue;
            }
            // Written, and read back by a fresh import as the saved sizes.
            EXPECT_EQ(changed.count(row), 1u);
            EXPECT_EQ(MoldSpecView(again.molds[i]), MoldSpecView(edited[dimension].molds[i]));
            // Rewriting a size text must not turn a round mold into a rectangular one or the other
            // way round, for instance by losing its Ø.
            EXPECT_EQ(again.molds[i].round, imported.molds[i].round);
            // The exact text is given for the height edit alone; the length and width edits are
            // covered by reading the sizes back.
            if (dimension == 2 && c.heightEdit) {
                EXPECT_EQ(CellOf(after, QStringLiteral("C%1").arg(row)), Q(c.heightEdit));
            }
            if (c.heightColumnEdit) {
                // The text stays as it stood.
                EXPECT_EQ(CellOf(after, QStringLiteral("C%1").arg(row)),
                          CellOf(before, QStringLiteral("C%1").arg(row)));
                if (dimension == 2) {
                    // The expected number comes from the edited record: a height of 60 cm plus 5
                    // gives "65" in the column, and the 110 of the round one gives "115".
                    EXPECT_EQ(
                        CellOf(after,
                               QStringLiteral("%1%2").arg(QString::fromLatin1(c.heightColumnEdit)).arg(row)),
                        FormatNumberText(LengthToCentimetres(MoldSpecView(edited[2].molds[i]).height)));
                }
            }
        }
        // Only the edited rows, and only their size cells: the weight and count stand.
        for (std::size_t i = 0; i < cases.size(); ++i) {
            const int row = static_cast<int>(i) + 2;
            // The columns without sizes: Seq, name, shape, weight and count. ChangedRows only says
            // that a row differs, so this shows that the change lies in the size cells.
            for (const char* column : {"A", "B", "D", "H", "I"}) {
                const QString ref = QString::fromLatin1(column) + QString::number(row);
                EXPECT_EQ(CellOf(after, ref), CellOf(before, ref));
            }
        }
        EXPECT_EQ(changed.count(1), 0u);  // no header added or changed
    }
}

// A changed number is written in its cell's form, read back by the import's own reader before
// the file is replaced: a decimal comma takes two decimals, so a value with more leaves the cell
// as it stood and names it; full-width, millimetre and round forms carry every value (down to a
// micrometre); the blanks and line breaks around a text and a comma's trailing zero stay.
TEST(ProductSpecWriteBack, DecimalFormsRoundTripOrAreRefused)
{
    // Tries the same five lengths on each way of writing a size. The expected text is computed,
    // which needs the rules of each form: its unit, its decimal mark and how many digits have to
    // remain. `decimals` says from which value on the form has to refuse.
    struct Form {
        const char16_t* name;
        const char16_t* text;
        bool round;
        // The text with the length (centimetres, as written in the form) in its place.
        std::function<QString(double)> expected;
        int decimals;  // the most decimals of a centimetre value the form carries
    };
    const auto cm = [](double v) { return FormatNumberText(v); };
    // Brings a number up to a least number of decimals and never cuts any: "125" with 1 gives
    // "125.0", while "125.25" with 1 stays as it is. This is how a cell that had "120,5" goes on
    // showing a decimal place.
    const auto pad = [](QString number, int decimals) {
        const qsizetype mark = number.indexOf(u'.');
        const qsizetype has = mark < 0 ? 0 : number.size() - mark - 1;
        if (mark < 0 && has < decimals)
            number.append(u'.');
        return number + QString(std::max<qsizetype>(decimals - has, 0), u'0');
    };
    const auto comma = [](QString number) { return number.replace(u'.', u','); };
    const auto wide = [](QString number) {
        // Full-width forms lie a fixed distance of 0xFEE0 above their ASCII characters, so "1"
        // (0x31) becomes 0xFF11; the point and the comma move in the same way. The input must not
        // hold blanks or other characters outside that range.
        for (QChar& c : number)
            c = QChar(static_cast<char16_t>(c.unicode() + 0xFEE0));
        return number;
    };
    // The limit of two digits after a comma applies to the number as written, so the unit moves
    // it. In millimetres 125.125 cm is 1251,25 and fits, but 125.0625 cm is 1250,625 and does not.
    // In metres 125 cm is 1,25 and fits, while 125.5 cm would need 1,255. Forms with a point carry
    // all five values.
    const std::vector<Form> forms = {
        {u"Comma", u"120,5*80*60", false, [&](double v) { return comma(pad(cm(v), 1)) + Q(u"*80*60"); }, 2},
        {u"CommaZero", u"120,50*80*60", false, [&](double v) { return comma(pad(cm(v), 2)) + Q(u"*80*60"); },
         2},
        // A number without decimals in a text of decimal commas takes a comma too.
        {u"CommaBeside", u"120*80,5*60", false, [&](double v) { return comma(cm(v)) + Q(u"*80,5*60"); }, 2},
        {u"CommaMm", u"1205,5*800*600mm", false,
         [&](double v) { return comma(pad(cm(v * 10), 1)) + Q(u"*800*600mm"); }, 3},
        {u"Wide", u"１２０＊８０＊６０", false, [&](double v) { return wide(cm(v)) + Q(u"＊８０＊６０"); },
         4},
        {u"WideComma", u"１２０，５＊８０＊６０", false,
         [&](double v) { return wide(comma(pad(cm(v), 1))) + Q(u"＊８０＊６０"); }, 2},
        {u"Milli", u"1200*800*600mm", false, [&](double v) { return cm(v * 10) + Q(u"*800*600mm"); }, 4},
        // Metres with a decimal comma carry whole centimetres; inches carry every value.
        {u"MetreComma", u"1,2*0,8*0,6 m", false,
         [&](double v) { return comma(pad(cm(v / 100), 1)) + Q(u"*0,8*0,6 m"); }, 0},
        {u"MetreRemark", u"1.2*0.8*0.6 (m)", false,
         [&](double v) { return cm(v / 100) + Q(u"*0.8*0.6 (m)"); }, 4},
        {u"Inch", u"47.25*31.5*23.625\"", false,
         [&](double v) {
             // Inches do not divide evenly into these values, so the text is made by the program's
             // own formatter with up to five decimals and not by a division here.
             return FormatLengthText(std::llround(v * 10000), LengthUnit::Inch, 5) + Q(u"*31.5*23.625\"");
         },
         4},
        {u"Round", u"Ø85*110", true, [&](double v) { return Q(u"Ø") + cm(v) + Q(u"*110"); }, 4},
        {u"Blanks", u"\t120*80*60 \n", false, [&](double v) { return Q(u"\t") + cm(v) + Q(u"*80*60 \n"); },
         4},
    };
    // The position of a value is also its number of decimals, which the loop further down uses
    // when it compares the index with `decimals`.
    const double values[] = {125, 125.5, 125.25, 125.125, 125.0625};  // 0 to 4 decimals
    QTemporaryDir dir;
    const QString path = dir.path() + QStringLiteral("/decimals.xlsx");
    const QString P = QStringLiteral("Products");
    mdt::SheetSpec sheet{P,
                         {Row({u"Seq", u"Name", u"SizeCm", u"FootprintShape", u"WeightKg", u"MoldCount"})}};
    for (const Form& form : forms) {
        // Five rows for each form, one per value, so row and record are found by form number times
        // five plus value number. The header is already in the list, which makes its size the
        // right Seq: 1 for the first row.
        for (std::size_t d = 0; d < std::size(values); ++d)
            sheet.rows.push_back(Row({static_cast<int>(sheet.rows.size()), Q(form.name) + QString::number(d),
                                      Q(form.text), form.round ? u"Round" : u"Rectangle", 50, 2}));
    }
    ASSERT_TRUE(mdt::WriteBook(path, {sheet}));
    const QJsonObject before = mdt::DumpBook(path);
    const MasterData imported = mdt::ImportProducts(path);
    MasterData md = imported;
    ASSERT_EQ(md.molds.size(), forms.size() * std::size(values));
    md.workbookPath = path;
    for (std::size_t i = 0; i < md.molds.size(); ++i) {
        MoldRecord& mold = md.molds[i];
        const double wanted = values[i % std::size(values)];
        const double now = LengthToCentimetres(MoldSpecView(mold).length);
        // The length is raised by the difference to the wanted value, so forms that start at other
        // lengths end up the same: "120,5" needs 4.5 more and "Ø85" needs 40.
        mold = EditedSize(mold, 0, wanted - now);
    }
    QString error;
    std::vector<std::int32_t> skipped;
    EXPECT_EQ(WriteBackProductSpecs(md, error, UiLanguage::Chinese, nullptr, &skipped),
              WriteOutcome::SomeWritten);

    const QJsonObject after = mdt::DumpBook(path);
    const MasterData again = mdt::ImportProducts(path);
    ASSERT_EQ(again.molds.size(), md.molds.size());
    std::vector<std::int32_t> refusedRows;
    QStringList named;
    for (std::size_t f = 0; f < forms.size(); ++f) {
        for (std::size_t d = 0; d < std::size(values); ++d) {
            const std::size_t i = f * std::size(values) + d;
            const int row = static_cast<int>(i) + 2;
            const QString ref = QStringLiteral("C%1").arg(row);
            SCOPED_TRACE((Q(forms[f].name) + QString::number(d)).toStdString());
            // More decimals than the form carries: the old text and the old sizes must remain,
            // because a rounded number would silently save something other than the edit.
            if (static_cast<int>(d) > forms[f].decimals) {
                refusedRows.push_back(row);
                named.append(Q(u"第 %1 行 %2（序号 %3）单元格 %4")
                                 .arg(row)
                                 .arg(md.molds[i].name)
                                 .arg(row - 1)
                                 .arg(ref));
                EXPECT_EQ(CellOf(after, ref), CellOf(before, ref));
                EXPECT_EQ(MoldSpecView(again.molds[i]), MoldSpecView(imported.molds[i]));
                continue;
            }
            // Both sides of a write are tested: the cell shows exactly the expected text, and the
            // import reads the edited size out of it.
            EXPECT_EQ(CellOf(after, ref), forms[f].expected(values[d]));
            EXPECT_EQ(MoldSpecView(again.molds[i]), MoldSpecView(md.molds[i]));
        }
    }
    EXPECT_EQ(skipped, refusedRows);
    // The first ten are named, the rest counted.
    const QString count = named.size() > 10 ? Q(u" 等共 %1 项").arg(named.size()) : QString();
    EXPECT_EQ(
        error,
        Q(u"产品规格已在内存中更新，但以下尺寸单元格的写法无法准确写出新值（小数逗号后最多两位），未写回：")
            + named.mid(0, 10).join(Q(u"、")) + count + Q(u"。"));
    // Row 1 has to stay as it was: no size column may be added to hold what a text could not take.
    EXPECT_EQ(ChangedRows(before, after, P).count(1), 0u);
}

// Cells holding formulas (any field) and number cells the import did not take are never written:
// the edit stays unsaved and the save names each cell. openpyxl compares every cell, formulas
// included; an edit of a plain cell beside them is written.
TEST(MasterdataWriteBack, FormulaCellsAndRefusedNumbersAreLeftAndNamed)
{
    // One row for each reason a cell can't be overwritten: a size text built by a formula, a
    // weight and count that are sums, a weight of TRUE, and a weight beyond what the import
    // accepts. The last row is plain and takes an edit next to a refused one.
    QTemporaryDir dir;
    const QString book = dir.path() + QStringLiteral("/formulas.xlsx");
    mdt::SheetSpec products{
        QStringLiteral("Products"),
        {Row({u"Seq", u"Name", u"SizeCm", u"FootprintShape", u"WeightKg", u"MoldCount", u"Length", u"Width",
              u"Height"}),
         Row({1, u"Linked", u"=\"120*80*\"&I2", u"Rectangle", 50, 2, nullptr, nullptr, 60}),
         Row({2, u"Summed", u"120*80*60", u"Rectangle", u"=40+10", u"=1+1"}),
         Row({3, u"Flag", u"120*80*60", u"Rectangle", true, 2}),
         Row({4, u"Heavy", u"120*80*60", u"Rectangle", 180000, 2}),
         Row({5, u"Plain", u"120*80*60", u"Rectangle", 50, 2})}};
    // The results a spreadsheet program would have stored: C2 joins "120*80*" with the 60 in I2.
    // Without them the import would find no values in the formula cells.
    products.cached = {{"C2", "120*80*60"}, {"E3", 50}, {"F3", 2}};
    mdt::SheetSpec equipment{
        QStringLiteral("Equipment"),
        {Row({u"Model", u"StraightEnvelopeDiaMm", u"StraightSpiderDiaMm", u"StraightDeadHeightMm",
              u"OffsetArmVertDiaMm", u"OffsetArmSpiderDiaMm", u"OffsetArmSpiderYMm", u"OffsetArmHorzDiaMm",
              u"OffsetArmRiserHeightMm", u"MaxLoadWeightKg"}),
         Row({u"RS-1", 3200, u"=2000+600", 1000, 3600, 2400, 1200, 3800, u"=\"300,\"&\"600\"", 1200})}};
    equipment.cached = {{"C2", 2600}, {"I2", "300,600"}};
    ASSERT_TRUE(mdt::WriteBook(book, {products, equipment}));
    const QJsonObject before = mdt::DumpBook(book);
    // The formulas stand in the file, and the import reads their stored results.
    ASSERT_EQ(before["sheets"].toObject()["Products"].toObject()["cells"].toObject()["C2"].toArray(),
              TextCell(Q(u"=\"120*80*\"&I2")));

    const QString P = QStringLiteral("Products");
    // Two openings for two reasons: overwriting would destroy a formula, or the import found no
    // usable number in the cell.
    const QString formulas = Q(u"数据已在内存中更新，但以下单元格含有公式，写入会替换公式，未写回：");
    const QString unread =
        Q(u"数据已在内存中更新，但导入时以下单元格未能读出可用的数值（导入警告已列出），未写回：");
    struct Case {
        const char* what;
        std::function<void(MasterData&)> edit;
        mdt::BookEdits expected;
        QString error;
        bool arms = false;
    };
    // For the linked size, I2 holds the plain height that feeds the formula. It is not written
    // either: C2 is the cell the sizes were read from, so C2 is named and the edit stays in
    // memory. The cells are listed in the order of rows and, within a row, size, weight, count.
    const std::vector<Case> cases = {
        {"a size text linked to a cell",
         [](MasterData& md) { SetSizes(md.molds[0], 120, 80, 65); },
         {},
         formulas + Q(u"第 2 行 Linked（序号 1）单元格 C2。")},
        {"a summed weight and count",
         [](MasterData& md) {
             md.molds[1].weightKg = 55;
             md.molds[1].moldCount = 3;
         },
         {},
         formulas + Q(u"第 3 行 Summed（序号 2）单元格 E3、第 3 行 Summed（序号 2）单元格 F3。")},
        {"a TRUE weight and one past the limit",
         [](MasterData& md) {
             md.molds[2].weightKg = 55;
             md.molds[3].weightKg = 55;
         },
         {},
         unread + Q(u"第 4 行 Flag（序号 3）单元格 E4、第 5 行 Heavy（序号 4）单元格 E5。")},
        {"a plain weight beside a linked size",
         [](MasterData& md) {
             // The plain weight in E6 is saved although another record's cell is refused in the
             // same call.
             md.molds[4].weightKg = 55;
             SetSizes(md.molds[0], 120, 80, 65);
         },
         {{P, {{"E6", NumberCell(55)}}}},
         formulas + Q(u"第 2 行 Linked（序号 1）单元格 C2。")},
        {"a summed spider and a joined riser list",
         [](MasterData& md) {
             // Both arms come from the same sheet row and get both values; C2 and I2 are still
             // named just once each.
             for (ArmModel& arm : md.arms) {
                 arm.straightSpiderDiameter = 2700000;
                 arm.offsetRiserHeights = {300000, 700000};
             }
         },
         {},
         formulas + Q(u"第 2 行 RS-1 单元格 C2、第 2 行 RS-1 单元格 I2。"),
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString path = dir.path() + QStringLiteral("/case.xlsx");
        ASSERT_TRUE(mdt::CopyFile(book, path));
        MasterData md = mdt::ImportProducts(path);
        // The equipment is the second sheet, index 1. Its arms are moved into the master data of
        // the products, so one record set serves both kinds of write-back.
        const MasterData arms = mdt::ImportEquipment(path, 1);
        md.arms = arms.arms;
        // These tests make sure that the import took the stored results, 60 cm, 50 kg and 2600 mm.
        // Otherwise the edits below would start from other values and the refusals would mean
        // something else.
        ASSERT_EQ(md.molds[0].height, 600000);  // the size text's stored result
        ASSERT_EQ(md.molds[1].weightKg, 50.0);
        // The single equipment row has both straight and offset sizes and therefore gives two
        // arms.
        ASSERT_EQ(md.arms.size(), 2u);
        ASSERT_EQ(md.arms[0].straightSpiderDiameter, 2600000);
        md.workbookPath = path;
        c.edit(md);
        QString error;
        const WriteOutcome outcome =
            c.arms ? WriteBackSpiderSpecs(md, error) : WriteBackProductSpecs(md, error);
        EXPECT_EQ(outcome, WriteOutcome::SomeWritten);
        EXPECT_EQ(error, c.error);
        // The view shows formulas as their texts, so a formula replaced by its result would appear
        // as a changed cell.
        mdt::ExpectBookChangedBy(before, mdt::DumpBook(path), c.expected);
    }
}
