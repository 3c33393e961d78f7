/*
 * Checks the path from an xlsx package to an XlsxCellStore, the decoding of shared strings, and
 * the edits the store takes afterwards. Most packages are built in memory and then go through a
 * set order of steps: open the zip, list the sheets, load the shared strings, read one sheet by
 * its index. Each step takes what the one before it filled in. Worksheets and shared strings can
 * be read in two ways, by a one-pass scan or by a walk over a pugi document, and where the scan
 * accepts a part the two must agree. The remaining tests drive a store directly through puts,
 * setters, clearing, merges and row shifts.
 */
#include "ReadTestSupport.h"
#include "xlsx/XlsxCells.h"
#include "xlsx/XlsxSheetScan.h"
#include "xlsx/XlsxSheetRead.h"
#include "xlsx/XlsxText.h"
#include "xlsx/XlsxWorkbook.h"
#include "xlsx/XlsxXml.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <locale>
#include <sstream>

using namespace xread;

namespace {

// Opens a one-sheet package from memory and returns the store of its first sheet.
XlsxCellStore ReadOne(const std::string& sheetDataInner, const std::string& sst = "",
                      const std::string& after = "")
{
    XlsxZipReader reader;
    QString error;
    // Only EXPECT macros fit in this helper: an ASSERT macro returns without a value, which does
    // not compile in a function that returns a store. After a failure here the steps below still
    // run and fail in their turn.
    EXPECT_TRUE(OpenXlsxZipReaderFromBytes(
        reader, BuildZip(MiniPackage({{"S", WorksheetXml(sheetDataInner, after), ""}}, sst)),
        QStringLiteral("mem"), error));
    std::vector<XlsxSheetListEntry> sheets;
    EXPECT_TRUE(ParseWorkbookSheets(reader, sheets, error)) << error.toStdString();
    auto table = std::make_shared<XlsxSharedStringTable>();
    // The sheet can only be read once the table is filled, because string cells point into it. A
    // failure goes back in the store's error field, so tests that print store.error show the
    // cause.
    if (!ReadSharedStringTable(reader, *table, error)) {
        XlsxCellStore failed;
        failed.error = error;
        return failed;
    }
    return ReadSheetCellsFromReader(reader, sheets, table, 0);
}

// Reports success through ok instead of expecting it, since some callers want the failure and its
// message. The && stops at the first step that fails, so error holds that step's text. Callers
// reuse one error string across calls, which works because each compares the whole message.
std::vector<XlsxSheetListEntry> SheetEntries(const Entries& entries, QString& error, bool& ok)
{
    XlsxZipReader reader;
    std::vector<XlsxSheetListEntry> sheets;
    ok = OpenXlsxZipReaderFromBytes(reader, BuildZip(entries), QStringLiteral("mem"), error)
         && ParseWorkbookSheets(reader, sheets, error);
    return sheets;
}

// The same cells, values and merges in both stores.
void ExpectSameCells(const XlsxCellStore& read, const XlsxCellStore& walked)
{
    EXPECT_EQ(read.nonEmptyCount, walked.nonEmptyCount);
    EXPECT_EQ(read.columnCount, walked.columnCount);
    EXPECT_EQ(read.merges, walked.merges);
    // Must stop the comparison when it fails: the loop runs to the walked count and uses the same
    // index on both stores, so a shorter read store would be indexed past its end.
    ASSERT_EQ(read.CellCount(), walked.CellCount());
    for (std::size_t i = 0; i < walked.CellCount(); ++i) {
        const XlsxCellValue a = read.ValueAt(i);
        const XlsxCellValue b = walked.ValueAt(i);
        SCOPED_TRACE(testing::Message() << "row " << CellKeyRow(walked.KeyAt(i)) << " column "
                                        << CellKeyColumn(walked.KeyAt(i)));
        // Also an ASSERT, because one missing or extra cell shifts all the later positions, and
        // each of them would then report a difference of its own.
        ASSERT_EQ(read.KeyAt(i), walked.KeyAt(i));
        EXPECT_EQ(a.kind, b.kind);
        EXPECT_EQ(a.boolValue, b.boolValue);
        EXPECT_EQ(a.number, b.number);
        EXPECT_EQ(a.styleIndex, b.styleIndex);
        EXPECT_EQ(a.text, b.text);
    }
}

// Number punctuation with the comma and the dot swapped. The grouping string is one char of value
// 3, meaning groups of three digits, so a stream in this locale would write 1234.5 as 1.234,5.
struct CommaDecimal : std::numpunct<char> {
    char do_decimal_point() const override { return ','; }
    char do_thousands_sep() const override { return '.'; }
    std::string do_grouping() const override { return "\3"; }
};

}  // namespace

TEST(CellReference, ParsesA1AndRefusesAnythingElse)
{
    struct Case {
        const char* text;
        bool ok;
        int row;
        int column;
    };
    // Outputs are zero-based and letters count in base 26 from A = 1: AB is 1 * 26 + 2 = 28, so
    // column 27, and XFD is 24 * 676 + 6 * 26 + 4 = 16384, so column 16383. Case does not matter
    // and text after the digits is ignored, as A1XYZ shows. XFE and row 1048577 are one past the
    // limits, and the very long letter and digit runs must be refused, not wrap round into range.
    const Case cases[] = {
        {"AB12", true, 11, 27},
        {"ab12", true, 11, 27},
        {"A1XYZ", true, 0, 0},
        {"A0001", true, 0, 0},
        {"XFD1048576", true, 1048575, 16383},
        {"$A$1", false, 0, 0},
        {"A0", false, 0, 0},
        {"A", false, 0, 0},
        {"12", false, 0, 0},
        {"", false, 0, 0},
        {"A-1", false, 0, 0},
        {"XFE1", false, 0, 0},
        {"A1048577", false, 0, 0},
        {"AAAAAAAAAAAAAAAAAAAAAAAAAAAAA1", false, 0, 0},
        {"A99999999999999999999999", false, 0, 0},
    };
    for (const Case& c : cases) {
        // A reference that parses gives indexes from 0 up, so -7 can only survive if the parser
        // wrote nothing.
        int row = -7, column = -7;
        EXPECT_EQ(ParseCellReference(c.text, row, column), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(row, c.row) << c.text;
            EXPECT_EQ(column, c.column) << c.text;
        } else {
            EXPECT_EQ(row, -7) << c.text;  // outputs untouched on failure
        }
    }
}

TEST(NumberText, NarrowParseMatchesAClassicStreamExtraction)
{
    // No verdicts are listed beside the texts. The standard library's own extraction decides,
    // including for hard ones such as 1e-400 or a lone sign, so the parser is tied to what a
    // classic stream does.
    const char* texts[] = {"1",
                           "-2.5",
                           "+5",
                           "1e3",
                           "1E-2",
                           ".5",
                           "5.",
                           "007",
                           "1.50",
                           "0",
                           "-0",
                           " 1",
                           "1 ",
                           "1e",
                           "1e+",
                           "0x10",
                           "inf",
                           "nan",
                           "1,5",
                           "--1",
                           "1.2.3",
                           "e5",
                           ".",
                           "+",
                           "1e400",
                           "-1e400",
                           "1e-400",
                           "12abc",
                           "123456789012345678901234567890"};
    for (const char* text : texts) {
        std::istringstream in{std::string(text)};
        in.imbue(std::locale::classic());
        // Without this the stream would skip the blank in " 1" and accept it, while a cell holding
        // that text must stay text.
        in.unsetf(std::ios::skipws);
        double expected = 0.0;
        in >> expected;
        // The whole text has to be used up: "12abc" and "1 " leave characters behind and count as
        // refused. fail() is asked first because peek() on a stream that has already hit its end
        // may set the fail bit itself.
        const bool streamOk = !in.fail() && in.peek() == std::char_traits<char>::eof();
        double value = -42.0;
        EXPECT_EQ(ParseNarrowNumberText(text, value), streamOk) << text;
        if (streamOk) {
            EXPECT_EQ(value, expected) << text;
        }
    }
    double value = 0.0;
    EXPECT_FALSE(ParseNarrowNumberText("", value));
    EXPECT_TRUE(ParseWideNumberText(QStringLiteral("12"), value));
    EXPECT_EQ(value, 12.0);
    // Full-width digits are decimal digits to Unicode, so a wide parser built on a Unicode digit
    // test would take them. Only the ASCII digits may count here.
    EXPECT_FALSE(ParseWideNumberText(QStringLiteral("１２"), value));  // full-width digits
}

TEST(NumberText, FormatsLikePercent15g)
{
    // With 15 significant digits the exponent form starts below 1e-4 and at 1e15, which is why
    // 1e-4 gives 0.0001 but 1e-5 gives 1e-05, and why the 15-digit 123456789012345 is still
    // written out. The sum 0.1 + 0.2 rounds to 0.3 at this precision, and negative zero keeps its
    // sign.
    const std::pair<double, const char*> cases[] = {
        {13, "13"},
        {-2, "-2"},
        {0, "0"},
        {-0.0, "-0"},
        {1.5, "1.5"},
        {0.1 + 0.2, "0.3"},
        {1e-5, "1e-05"},
        {1e-4, "0.0001"},
        {1e15, "1e+15"},
        {123456789012345.0, "123456789012345"},
        {3.14159265358979, "3.14159265358979"},
        {2.0 / 3.0, "0.666666666666667"},
        {1e100, "1e+100"},
        {-1.25e-7, "-1.25e-07"},
    };
    for (const auto& [value, text] : cases)
        EXPECT_EQ(FormatNumberText(value), QString::fromLatin1(text));
}

TEST(NumberText, LocaleWithCommaDecimalChangesNothing)
{
    // The new locale takes ownership of the facet, so nothing deletes it here. The global locale
    // belongs to the whole process, so the old one is kept for the end of the test. The checks in
    // between are EXPECTs because an ASSERT would return before it is put back.
    const std::locale previous = std::locale::global(std::locale(std::locale::classic(), new CommaDecimal));
    double value = 0.0;
    EXPECT_TRUE(ParseNarrowNumberText("1.5", value));
    EXPECT_EQ(value, 1.5);
    EXPECT_TRUE(ParseNarrowNumberText("1e400", value) == false);
    // A parser that followed the global locale would read 1,5 as one and a half and stumble on
    // 1.5. The formatter below would likewise write 1.234,5.
    EXPECT_FALSE(ParseNarrowNumberText("1,5", value));
    EXPECT_EQ(FormatNumberText(1234.5), QStringLiteral("1234.5"));
    std::locale::global(previous);
}

TEST(SharedStrings, RunsPhoneticReadingsAndEscapes)
{
    pugi::xml_document doc;
    // parse_ws_pcdata keeps text nodes made only of white space, which the default options drop.
    // Without it the third item, a single blank, would read as empty.
    ASSERT_TRUE(
        doc.load_string("<sst><si><r><t>a</t></r><r><t>b</t></r><rPh><t>x</t></rPh><phoneticPr/></si>"
                        "<si><t>l1_x000D_l2 _x0041_ _X0041_ _x00G1_ _x0041 _x+041_ _x0x41_</t></si>"
                        "<si><t xml:space=\"preserve\"> </t></si></sst>",
                        pugi::parse_default | pugi::parse_ws_pcdata));
    pugi::xml_node si = doc.child("sst").child("si");
    EXPECT_EQ(DecodeSharedStringText(si), QStringLiteral("ab"));
    si = si.next_sibling("si");
    // An escape is _x, four characters and _, with a small x. The four characters are read in the
    // way strtol reads base 16, so +041 and 0x41 both give 0x41, the letter A. A capital X, a
    // character that is no hex digit or a missing last underscore leaves the text as it stands.
    EXPECT_EQ(DecodeSharedStringText(si), QStringLiteral("l1\rl2 A _X0041_ _x00G1_ _x0041 A A"));
    si = si.next_sibling("si");
    EXPECT_EQ(DecodeSharedStringText(si), QStringLiteral(" "));
}

TEST(SheetCells, RowsAndColumnsWithAndWithoutReferences)
{
    // A row with no usable r takes its index from its first cell reference that parses, and
    // otherwise follows the row before. The third row has neither, so it lands after index 4, at
    // 5. The fourth takes row 0 from D1, and that also holds for the cell written before D1.
    const XlsxCellStore store =
        ReadOne(R"(<row><c r="C7"><v>1</v></c></row>)"  // first row without r: row of C7
                R"(<row r="5"><c><v>2</v></c><c><v>3</v></c></row>)"  // cells without r: columns 0, 1
                R"(<row><c><v>11</v></c></row>)"  // row after r=5 is index 5
                R"(<row><c><v>4</v></c><c r="D1"><v>5</v></c></row>)"  // first usable reference: D1
                R"(<row r="3"><c r="B9"><v>6</v></c></row>)"  // the row attribute wins
                R"(<row r="1048577"><c r="A20"><v>7</v></c></row>)"  // out-of-range r: the cell's row
                R"(<row r="30"><c r="XFE30"><v>8</v></c><c r="XFD30"><v>9</v></c><c><v>10</v></c></row>)");
    ASSERT_TRUE(store.ok);
    EXPECT_EQ(store.Get(6, 2).number, 1);
    EXPECT_EQ(store.Get(4, 0).number, 2);
    EXPECT_EQ(store.Get(4, 1).number, 3);
    EXPECT_EQ(store.Get(5, 0).number, 11);
    EXPECT_EQ(store.Get(0, 0).number, 4);
    EXPECT_EQ(store.Get(0, 3).number, 5);
    EXPECT_EQ(store.Get(2, 1).number, 6);
    EXPECT_EQ(store.Get(19, 0).number, 7);
    // XFE30 is refused: the cell falls back to the running column (0); the cell after XFD
    // would lie past the last column and is dropped.
    EXPECT_EQ(store.Get(29, 0).number, 8);
    EXPECT_EQ(store.Get(29, 16383).number, 9);
    // Eleven values are written and ten kept, since the cell after XFD30 would need column 16384.
    // columnCount is one more than the highest column in use, here 16383 + 1.
    EXPECT_EQ(store.nonEmptyCount, 10);
    EXPECT_EQ(store.columnCount, 16384);
}

TEST(SheetCells, ValueRules)
{
    // Row 1 covers untyped, n and str cells, row 2 booleans, row 3 shared strings, errors and
    // inline strings. Sst supplies two items, so index 0 is "zero", index 1 is "3.25", and 9 lies
    // past the table.
    const XlsxCellStore store = ReadOne(
        R"(<row r="1">)"
        R"(<c r="A1" s="4"><v>1.50</v></c><c r="B1"><v>007</v></c><c r="C1"><v>1e3</v></c>)"
        R"(<c r="D1"><v> 1</v></c><c r="E1" t="str"><v>42</v></c><c r="F1" t="n"><v>-2.5</v></c>)"
        R"(<c r="G1"><f>1+1</f></c><c r="H1" s="abc"><v></v></c></row>)"
        R"(<row r="2"><c r="A2" t="b"><v>true</v></c><c r="B2" t="b"><v>TRUE</v></c><c r="C2" t="b"><v>1</v></c>)"
        R"(<c r="D2" t="b"><v>True</v></c><c r="E2" t="b"><v>yes</v></c><c r="F2" t="b"><v>0</v></c></row>)"
        R"(<row r="3"><c r="A3" t="s"><v>1</v></c><c r="B3" t="s"><v>9</v></c><c r="C3" t="s" s="7"/>)"
        R"(<c r="D3" t="e" s="2"><v>#DIV/0!</v></c><c r="E3" t="s"><v> +0</v></c><c r="F3" t="s"><v>-1</v></c>)"
        R"(<c r="G3" t="inlineStr"><is><r><t>in</t></r><r><t>line</t></r></is></c><c r="H3" t="inlineStr"/></row>)",
        Sst({"zero", "3.25"}));
    ASSERT_TRUE(store.ok);
    const XlsxCellValue a1 = store.Get(0, 0);
    EXPECT_EQ(a1.kind, XlsxCellKind::Number);
    EXPECT_EQ(a1.number, 1.5);
    EXPECT_EQ(a1.text, QStringLiteral("1.50"));
    EXPECT_EQ(a1.styleIndex, 4);
    // The number and the written text are kept side by side: 007 counts as 7 but still shows its
    // zeros, just as 1.50 above does.
    EXPECT_EQ(store.Get(0, 1).number, 7);
    EXPECT_EQ(store.Get(0, 1).text, QStringLiteral("007"));
    EXPECT_EQ(store.Get(0, 2).number, 1000);
    // The leading blank makes the number parse fail, so an untyped cell falls back to text and
    // keeps the blank. E1 is text for another reason: t="str" wins over a value that looks like a
    // number.
    EXPECT_EQ(store.Get(0, 3).kind, XlsxCellKind::Text);
    EXPECT_EQ(store.Get(0, 3).text, QStringLiteral(" 1"));
    EXPECT_EQ(store.Get(0, 4).kind, XlsxCellKind::Text);
    EXPECT_EQ(store.Get(0, 4).text, QStringLiteral("42"));
    EXPECT_EQ(store.Get(0, 5).number, -2.5);
    EXPECT_EQ(store.Get(0, 6).kind, XlsxCellKind::Empty);  // formulas without a stored value
    EXPECT_EQ(store.Get(0, 7).kind, XlsxCellKind::Empty);
    // A style attribute that is not a number reads as style 0 and does not fail the sheet.
    EXPECT_EQ(store.Get(0, 7).styleIndex, 0);

    // Only true, TRUE and 1 count as true. The mixed-case True and the word yes read as false, yet
    // stay booleans. The stored text is always TRUE or FALSE, whatever was written.
    const bool expectedBools[] = {true, true, true, false, false, false};
    for (int c = 0; c < 6; ++c) {
        const XlsxCellValue v = store.Get(1, c);
        EXPECT_EQ(v.kind, XlsxCellKind::Boolean);
        EXPECT_EQ(v.boolValue, expectedBools[c]) << c;
        EXPECT_EQ(v.text, expectedBools[c] ? QStringLiteral("TRUE") : QStringLiteral("FALSE"));
    }

    // A shared string stays text even when it would parse as a number.
    EXPECT_EQ(store.Get(2, 0).text, QStringLiteral("3.25"));
    EXPECT_EQ(store.Get(2, 0).kind, XlsxCellKind::Text);
    EXPECT_EQ(store.Get(2, 1).kind, XlsxCellKind::Empty);  // index past the table
    EXPECT_EQ(store.Get(2, 2).kind, XlsxCellKind::Empty);  // no value: not the first shared string
    EXPECT_EQ(store.Get(2, 2).styleIndex, 7);
    // An error cell gives no value, but its style survives, as it does for the string cell without
    // a value just above.
    EXPECT_EQ(store.Get(2, 3).kind, XlsxCellKind::Empty);
    EXPECT_EQ(store.Get(2, 3).styleIndex, 2);
    // The index text " +0" has a leading blank and a sign and still means item 0. In the next cell
    // -1 parses too, but it names no item, so the cell is empty.
    EXPECT_EQ(store.Get(2, 4).text, QStringLiteral("zero"));  // read the way strtol reads
    EXPECT_EQ(store.Get(2, 5).kind, XlsxCellKind::Empty);
    EXPECT_EQ(store.Get(2, 6).text, QStringLiteral("inline"));
    EXPECT_EQ(store.Get(2, 7).kind, XlsxCellKind::Empty);
    EXPECT_NE(store.Find(2, 7), nullptr);  // empty values are stored too
}

// Each way a cell is kept gives back the number and the text as written: a number alone when
// its text is FormatNumberText's, texts as the bytes read (in blocks, one text starting a new
// block), and texts longer than a block kept whole.
TEST(SheetCells, StoredFormsGiveBackWhatWasWritten)
{
    // This length is past a block, so the two texts of 600000 characters, 1200000 together, cannot
    // share one. The second therefore has to start a new block.
    const std::string blockAndMore(1100000, 'x');
    const std::string halfBlock(600000, 'y');
    const std::string halfBlockAgain(600000, 'z');
    // A long run of zeros and then a 1 parses as 1, whose formatted text is just "1". The written
    // text differs from that and has to be kept, and it is longer than a block as well.
    const std::string longNumber = std::string(1100000, '0') + "1";
    using K = XlsxCellKind;
    struct Case {
        std::string cell;
        K kind;
        double number;
        QString text;
    };
    // 16.5 and -0 are what FormatNumberText gives back. 0.30000000000000004 would come out as 0.3
    // and 1E300 as 1e+300, so their texts must be stored. An escaped lone surrogate has no valid
    // UTF-8 form and must still come back. The byte order mark before the 7 makes the number parse
    // fail, so that cell is text, and its literal is split because a 7 right after \xBF would be
    // read as one more hex digit.
    const Case cases[] = {
        {"<c><v>16.5</v></c>", K::Number, 16.5, QStringLiteral("16.5")},
        {"<c><v>0.30000000000000004</v></c>", K::Number, 0.30000000000000004,
         QStringLiteral("0.30000000000000004")},
        {"<c><v>-0</v></c>", K::Number, -0.0, QStringLiteral("-0")},
        {"<c><v>1E300</v></c>", K::Number, 1e300, QStringLiteral("1E300")},
        {"<c><v>" + longNumber + "</v></c>", K::Number, 1, QString::fromLatin1(longNumber)},
        {"<c t=\"inlineStr\"><is><t>A_x0042__xD800_</t></is></c>", K::Text, 0,
         QStringLiteral("AB") + QChar(0xD800)},
        {"<c t=\"str\"><v>\xC3\xA9t\xC3\xA9</v></c>", K::Text, 0, QString::fromUtf8("\xC3\xA9t\xC3\xA9")},
        // The UTF-8 conversion drops a leading byte order mark: one alone is no text.
        {"<c t=\"inlineStr\"><is><t>\xEF\xBB\xBF</t></is></c>", K::Empty, 0, QString()},
        {"<c t=\"str\"><v>\xEF\xBB\xBF</v></c>", K::Empty, 0, QString()},
        {"<c><v>\xEF\xBB\xBF"
         "7</v></c>",
         K::Text, 0, QStringLiteral("7")},
        {"<c t=\"inlineStr\"><is><t>" + halfBlock + "</t></is></c>", K::Text, 0,
         QString::fromLatin1(halfBlock)},
        {"<c t=\"str\"><v>" + halfBlockAgain + "</v></c>", K::Text, 0, QString::fromLatin1(halfBlockAgain)},
        {"<c t=\"inlineStr\"><is><t>" + blockAndMore + "</t></is></c>", K::Text, 0,
         QString::fromLatin1(blockAndMore)},
        {"<c><v>" + blockAndMore + "</v></c>", K::Text, 0, QString::fromLatin1(blockAndMore)},
        {"<c t=\"b\"><v>1</v></c>", K::Boolean, 0, QStringLiteral("TRUE")},
    };
    // The cells carry no references, so they fill columns 0, 1, 2 and so on, and case i can be
    // looked up at row 0, column i.
    std::string row = "<row r=\"1\">";
    for (const Case& c : cases)
        row += c.cell;
    XlsxWorkbook workbook;
    ASSERT_TRUE(workbook.OpenFromBytes(BuildZip(MiniPackage({{"S", WorksheetXml(row + "</row>"), ""}})),
                                       QStringLiteral("mem")))
        << workbook.LastError();
    XlsxWorksheet& sheet = *workbook.Sheet(0);
    for (int i = 0; i < static_cast<int>(std::size(cases)); ++i) {
        SCOPED_TRACE(i);
        const Case& c = cases[i];
        const XlsxCellValue got = sheet.parsedCells.Get(0, i);
        EXPECT_EQ(got.kind, c.kind);
        EXPECT_EQ(got.number, c.number);
        // Negative and positive zero compare equal, so the check above would accept a lost minus
        // sign. The sign bit is compared on its own to tell them apart.
        EXPECT_EQ(std::signbit(got.number), std::signbit(c.number));
        // A failure prints the length and leaves out the text, as some of these run past a million
        // units.
        EXPECT_TRUE(got.text == c.text) << got.text.size() << " units";
        // The worksheet's own accessors have to agree with the store it holds. CellNumber and
        // CellText are asked only about cells of their own kind.
        EXPECT_EQ(sheet.CellType(0, i), c.kind);
        if (c.kind == K::Number) {
            EXPECT_EQ(sheet.CellNumber(0, i), c.number);
        } else if (c.kind == K::Text) {
            EXPECT_TRUE(sheet.CellText(0, i) == c.text);
        }
    }
}

TEST(SheetCells, SharedStringsAbsentOrMalformedLeaveStringCellsEmpty)
{
    // The empty string stands for a package without the part, and the second closes si while t is
    // still open. In both cases the sheet must still be read: B1 gives its 2, and only the cell
    // that points into the table is left empty.
    for (const std::string& sst : {std::string(), std::string("<sst><si><t>a</si></sst>")}) {
        const XlsxCellStore store =
            ReadOne(R"(<row r="1"><c r="A1" t="s"><v>0</v></c><c r="B1"><v>2</v></c></row>)", sst);
        ASSERT_TRUE(store.ok);
        EXPECT_EQ(store.Get(0, 0).kind, XlsxCellKind::Empty);
        EXPECT_EQ(store.Get(0, 1).number, 2);
    }
}

TEST(SheetCells, Merges)
{
    // Of seven elements two ranges are left. B2:A1 is turned round to rows 0 to 1 and columns 0 to
    // 1, so the later A1:B2 is a repeat of it. C3 alone is a range of one cell. The empty
    // reference, the one with dollar signs, the one past column XFD and the element without ref
    // add nothing.
    const XlsxCellStore store = ReadOne(
        "", "",
        R"(<mergeCells><mergeCell ref="B2:A1"/><mergeCell ref="C3"/><mergeCell ref="A1:B2"/>)"
        R"(<mergeCell ref=""/><mergeCell ref="A1:$B$2"/><mergeCell ref="D4:XFE9"/><mergeCell/></mergeCells>)");
    ASSERT_TRUE(store.ok);
    ASSERT_EQ(store.merges.size(), 2u);
    EXPECT_EQ(store.merges[0], (XlsxMergeRange{0, 1, 0, 1}));
    EXPECT_EQ(store.merges[1], (XlsxMergeRange{2, 2, 2, 2}));
}

// Every range is listed twice, the repeats in reverse order; a search per merge for a repeat
// took minutes on a sheet of a million merges. The sanitizers slow the read several times over.
#if defined(__SANITIZE_ADDRESS__)
constexpr double kMergeReadBoundSeconds = 90.0;
#else
constexpr double kMergeReadBoundSeconds = 10.0;
#endif

TEST(SheetCells, ManyMergesReadInLinearTime)
{
    struct Case {
        const char* what;
        std::string before;  // a document type sends the part to the document reader
        int ranges;
    };
    // 1 << 18 is 262144 ranges, so each part holds 524288 merge elements. The document type in the
    // second case makes the scan decline, so both readers are held to the time bound.
    const Case cases[] = {
        {"one-pass scan", "", 1 << 18},
        {"document walk", "<!DOCTYPE worksheet>", 1 << 18},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::string> refs;
        for (int i = 0; i < c.ranges; ++i) {
            const std::string row = std::to_string(i + 1);
            // For i = 4 this gives A5:C5, since 'B' + 4 % 3 is 'C'. Each range has a row of its
            // own, so none is equal to another except for its deliberate repeat.
            refs.push_back("A" + row + ":" + static_cast<char>('B' + i % 3) + row);
        }
        std::string merges = "<mergeCells>";
        for (const std::string& ref : refs)
            merges += "<mergeCell ref=\"" + ref + "\"/>";
        // In reverse order only the first repeat stands next to its original. Comparing each merge
        // with just the one before it would therefore miss nearly all of them.
        for (auto it = refs.rbegin(); it != refs.rend(); ++it)
            merges += "<mergeCell ref=\"" + *it + "\"/>";
        merges += "</mergeCells>";
        XlsxZipReader reader;
        QString error;
        ASSERT_TRUE(OpenXlsxZipReaderFromBytes(
            reader, BuildZip(MiniPackage({{"S", c.before + WorksheetXml("", merges), ""}})),
            QStringLiteral("mem"), error));
        std::vector<XlsxSheetListEntry> sheets;
        ASSERT_TRUE(ParseWorkbookSheets(reader, sheets, error));

        // The clock starts after the package is built and its workbook parsed, so the bound covers
        // reading the sheet alone.
        const auto start = std::chrono::steady_clock::now();
        const XlsxCellStore store =
            ReadSheetCellsFromReader(reader, sheets, std::make_shared<XlsxSharedStringTable>(), 0);
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        EXPECT_LT(seconds, kMergeReadBoundSeconds);
        ASSERT_TRUE(store.ok) << store.error.toStdString();
        // The repeats are gone and the ranges keep the order of their first listing. That is why
        // the samples below, from both ends and the middle, can be worked out from the index: i =
        // 4 must be row 4, columns 0 to 2.
        ASSERT_EQ(store.merges.size(), refs.size());
        for (std::size_t i : {std::size_t{0}, std::size_t{1}, refs.size() / 2, refs.size() - 1}) {
            const auto row = static_cast<std::int32_t>(i);
            EXPECT_EQ(store.merges[i], (XlsxMergeRange{row, row, 0, 1 + row % 3})) << i;
        }
    }
}

TEST(SheetList, RelationshipTargetsBecomePartPaths)
{
    // A target with leading slashes counts from the package root, and all of those slashes are
    // dropped. One that already starts with xl/ in any case is kept as written, capitals included.
    // Others get xl/ in front. Dot segments are not resolved, so ../sheet.xml becomes
    // xl/../sheet.xml. The last name checks that UTF-8 bytes arrive as one character.
    Entries entries = MiniPackage({{"abs", "", "/xl/worksheets/sheet1.xml"},
                                   {"rel", "", "worksheets/sheet1.xml"},
                                   {"caps", "", "XL/worksheets/Sheet1.xml"},
                                   {"slashes", "", "//xl/worksheets/sheet1.xml"},
                                   {"dots", "", "../sheet.xml"},
                                   {"\xE6\xA9\x9F", "", ""}});
    QString error;
    bool ok = false;
    const auto sheets = SheetEntries(entries, error, ok);
    ASSERT_TRUE(ok) << error.toStdString();
    ASSERT_EQ(sheets.size(), 6u);
    EXPECT_EQ(sheets[0].partPath, "xl/worksheets/sheet1.xml");
    EXPECT_EQ(sheets[1].partPath, "xl/worksheets/sheet1.xml");
    EXPECT_EQ(sheets[2].partPath, "XL/worksheets/Sheet1.xml");
    EXPECT_EQ(sheets[3].partPath, "xl/worksheets/sheet1.xml");
    EXPECT_EQ(sheets[4].partPath, "xl/../sheet.xml");
    EXPECT_EQ(sheets[5].name, QStringLiteral("機"));
}

TEST(SheetList, Errors)
{
    QString error;
    bool ok = true;
    Entries noRel = MiniPackage({{"Orphan", "", ""}});
    // The edits in this test rely on the order of MiniPackage's entries: 0 is the workbook and 1
    // its relationships. If that order changed, they would damage the wrong part and the messages
    // would no longer match.
    noRel[1].second = "<Relationships/>";
    SheetEntries(noRel, error, ok);
    EXPECT_FALSE(ok);
    EXPECT_EQ(error, QStringLiteral("missing workbook relationship for sheet: Orphan"));

    Entries noWorkbook = MiniPackage({});
    noWorkbook.erase(noWorkbook.begin());
    SheetEntries(noWorkbook, error, ok);
    EXPECT_EQ(error, QStringLiteral("missing xlsx part: xl/workbook.xml"));

    Entries badRels = MiniPackage({});
    badRels[1].second = "<Relationships>";
    SheetEntries(badRels, error, ok);
    EXPECT_EQ(error, QStringLiteral("failed to parse xlsx XML part: xl/_rels/workbook.xml.rels"));

    Entries noSheets = MiniPackage({});
    // A workbook with no sheets element is still valid to read: the list is empty and ok is true,
    // unlike the broken packages above.
    noSheets[0].second = std::string("<workbook xmlns=\"") + kMain + "\"/>";
    EXPECT_TRUE(SheetEntries(noSheets, error, ok).empty());
    EXPECT_TRUE(ok);
}

TEST(SheetList, ReadByPathAndSheetIndexOutOfRange)
{
    // The directory and the file in it are removed when dir goes out of scope, so the reads by
    // path have to happen within this test.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("two.xlsx"));
    WriteBytes(path,
               BuildZip(MiniPackage({{"One", WorksheetXml(R"(<row r="1"><c r="A1"><v>1</v></c></row>)"), ""},
                                     {"Two", WorksheetXml(""), ""}})));
    const XlsxSheetList list = ReadSheetList(path);
    ASSERT_TRUE(list.ok);
    EXPECT_EQ(list.names, (std::vector<QString>{QStringLiteral("One"), QStringLiteral("Two")}));

    const XlsxCellStore first = ReadSheetCells(path, 0);
    EXPECT_TRUE(first.ok);
    EXPECT_EQ(first.sheetName, QStringLiteral("One"));
    EXPECT_EQ(first.Get(0, 0).number, 1);
    // With two sheets the valid indexes are 0 and 1. 5 is past the end and -1 before the start,
    // and the message repeats the index as it was given.
    for (int index : {5, -1}) {
        const XlsxCellStore store = ReadSheetCells(path, index);
        EXPECT_FALSE(store.ok);
        EXPECT_EQ(store.error, QStringLiteral("sheet index out of range: ") + QString::number(index));
    }
    const XlsxSheetList missing = ReadSheetList(dir.filePath(QStringLiteral("none.xlsx")));
    EXPECT_FALSE(missing.ok);
    EXPECT_TRUE(missing.error.startsWith(QStringLiteral("cannot open file: ")));
}

TEST(Namespaces, PrefixedSpreadsheetMlReadsByLocalName)
{
    // Binds x to the main spreadsheet namespace and r to the relationships one. The parts are
    // written out by hand so that their elements carry prefixes, down to the relationships part
    // with its own pr.
    const std::string ns = std::string("xmlns:x=\"") + kMain + "\" xmlns:r=\"" + kRel + "\"";
    const Entries entries = {
        {"xl/workbook.xml",
         "<x:workbook " + ns
             + "><x:sheets><x:sheet name=\"P\" sheetId=\"1\" r:id=\"rId1\"/></x:sheets></x:workbook>"},
        {"xl/_rels/workbook.xml.rels",
         "<pr:Relationships xmlns:pr=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
         "<pr:Relationship Id=\"rId1\" Target=\"worksheets/sheet1.xml\"/></pr:Relationships>"},
        {"xl/sharedStrings.xml",
         "<x:sst " + ns + "><x:si><x:r><x:t>sh</x:t></x:r><x:r><x:t>ared</x:t></x:r></x:si></x:sst>"},
        {"xl/worksheets/sheet1.xml",
         "<x:worksheet " + ns
             + "><x:sheetData><x:row r=\"2\"><x:c r=\"A2\" t=\"s\"><x:v>0</x:v></x:c>"
               "<x:c r=\"B2\"><x:v>2.5</x:v></x:c></x:row>"
               "<y:row xmlns:y=\"urn:other\" r=\"3\"><y:c r=\"A3\"><y:v>9</y:v></y:c></y:row>"
               "</x:sheetData><x:mergeCells><x:mergeCell ref=\"A1:B1\"/></x:mergeCells></x:worksheet>"}};
    XlsxWorkbook workbook;
    ASSERT_TRUE(workbook.OpenFromBytes(BuildZip(entries), QStringLiteral("prefixed.xlsx")))
        << workbook.LastError();
    ASSERT_EQ(workbook.SheetCount(), 1);
    EXPECT_EQ(*workbook.SheetName(0), QStringLiteral("P"));
    XlsxWorksheet* sheet = workbook.Sheet(0);
    EXPECT_EQ(sheet->CellText(1, 0), QStringLiteral("shared"));
    EXPECT_EQ(sheet->CellNumber(1, 1), 2.5);
    EXPECT_EQ(sheet->CellType(2, 0), XlsxCellKind::Empty);  // another vocabulary's row is not a sheet row
    EXPECT_EQ(sheet->parsedCells.merges.size(), 1u);

    // The strict namespace counts too; a prefix bound nowhere does not.
    pugi::xml_document doc;
    // Two elements side by side at the top are enough for a namespace check, as pugixml loads such
    // a fragment. s is bound to the strict namespace and u to nothing.
    ASSERT_TRUE(doc.load_string("<s:c xmlns:s=\"http://purl.oclc.org/ooxml/spreadsheetml/main\"/><u:c/>"));
    EXPECT_TRUE(IsXlsxElement(doc.first_child(), "c", XlsxXmlVocabulary::SpreadsheetMl));
    // The namespace has to belong to the vocabulary asked for. The same c element that counts as
    // SpreadsheetML is not one of the package relationships.
    EXPECT_FALSE(IsXlsxElement(doc.first_child(), "c", XlsxXmlVocabulary::PackageRelationships));
    EXPECT_FALSE(IsXlsxElement(doc.last_child(), "c", XlsxXmlVocabulary::SpreadsheetMl));
}

TEST(CellStore, PutCountsAndColumns)
{
    XlsxCellStore store;
    XlsxCellValue text;
    text.kind = XlsxCellKind::Text;
    text.text = QStringLiteral("x");
    // The second put replaces a value at the same place, so the count stays 1. The column count is
    // 4 + 1 = 5.
    store.Put(0, 4, text);
    store.Put(0, 4, text);
    EXPECT_EQ(store.nonEmptyCount, 1);
    store.Put(1, 9, XlsxCellValue{});
    EXPECT_EQ(store.columnCount, 5);  // empty values do not widen
    store.Put(0, 4, XlsxCellValue{});
    EXPECT_EQ(store.nonEmptyCount, 0);
    EXPECT_EQ(store.columnCount, 5);  // never lowered
    // Adding one to this column to get a count would overflow an int. The place lies outside the
    // sheet, so the put is ignored and the count stays at 5.
    store.Put(0, 2147483647, text);  // no overflow at the edge
    EXPECT_EQ(store.columnCount, 5);
}

// Whatever is put comes back field for field, in key order, the last put at a key winning.
TEST(CellStore, ValuesComeBackAsPut)
{
    auto value = [](XlsxCellKind kind, bool boolValue, double number, int style, const QString& text) {
        XlsxCellValue v;
        v.kind = kind;
        v.boolValue = boolValue;
        v.number = number;
        v.styleIndex = style;
        v.text = text;
        return v;
    };
    using K = XlsxCellKind;
    // The fields deliberately disagree, such as an empty cell with text, a false boolean that says
    // yes, or a text cell with a number and a negative style. The store has to return them as put,
    // without tidying them up.
    const XlsxCellValue cases[] = {
        value(K::Number, false, 7, 3, QStringLiteral("007")),
        value(K::Number, false, 1e300, 0, QString()),
        value(K::Boolean, true, 0, 1, QStringLiteral("TRUE")),
        value(K::Boolean, false, 0, 0, QStringLiteral("yes")),
        value(K::Empty, false, 0, 9, QStringLiteral("left behind")),
        value(K::Text, false, 2.5, -4, QString(QChar(0xD800))),  // a lone surrogate
        value(K::Text, false, 0, 0, QString()),
    };
    XlsxCellStore store;
    const int n = static_cast<int>(std::size(cases));
    // Going from the last row to the first puts each new key ahead of those already stored, while
    // KeyAt must still give ascending keys. The second round then replaces every value, so nothing
    // of "first" may remain.
    for (int i = n - 1; i >= 0; --i)
        store.Put(i, 2, value(K::Text, false, 0, 0, QStringLiteral("first")));
    for (int i = n - 1; i >= 0; --i)
        store.Put(i, 2, cases[i]);
    ASSERT_EQ(store.CellCount(), static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) {
        SCOPED_TRACE(i);
        const XlsxCellValue got = store.ValueAt(static_cast<std::size_t>(i));
        EXPECT_EQ(store.KeyAt(static_cast<std::size_t>(i)), MakeCellKey(i, 2));
        EXPECT_EQ(got.kind, cases[i].kind);
        EXPECT_EQ(got.boolValue, cases[i].boolValue);
        EXPECT_EQ(got.number, cases[i].number);
        EXPECT_EQ(got.styleIndex, cases[i].styleIndex);
        EXPECT_EQ(got.text, cases[i].text);
    }
    // Only one of the seven cases is of kind Empty, so six count. Text with no characters still
    // counts when it is put with kind Text.
    EXPECT_EQ(store.nonEmptyCount, n - 1);
}

// A part that names a cell twice, or its rows out of order, reads as if each cell were put in
// turn: the last one at a reference wins.
TEST(SheetCells, CellsNamedTwiceKeepTheLast)
{
    // Row 2 comes twice with row 1 between. A2 goes from 1 to 9.50, and B2 from x to empty. That
    // leaves three cells held, A1, A2 and B2, of which two have a value.
    const XlsxCellStore store =
        ReadOne(R"(<row r="2"><c r="A2"><v>1</v></c><c r="B2" t="inlineStr"><is><t>x</t></is></c></row>)"
                R"(<row r="1"><c r="A1"><v>5</v></c></row>)"
                R"(<row r="2"><c r="A2"><v>9.50</v></c><c r="B2"/></row>)");
    ASSERT_TRUE(store.ok);
    EXPECT_EQ(store.Get(1, 0).number, 9.5);
    EXPECT_EQ(store.Get(1, 0).text, QStringLiteral("9.50"));
    EXPECT_EQ(store.Get(1, 1).kind, XlsxCellKind::Empty);
    EXPECT_EQ(store.Get(0, 0).text, QStringLiteral("5"));
    EXPECT_EQ(store.CellCount(), 3u);
    EXPECT_EQ(store.nonEmptyCount, 2);
    EXPECT_EQ(store.columnCount, 2);  // B2 held a value once
}

TEST(CellStore, SettersKeepTheStyleAndClearKeepsIt)
{
    XlsxCellStore store;
    XlsxCellValue styled;
    styled.styleIndex = 5;
    store.Put(2, 2, styled);
    store.SetNumber(2, 2, 1.5);
    EXPECT_EQ(store.Get(2, 2).styleIndex, 5);
    EXPECT_EQ(store.Get(2, 2).text, QStringLiteral("1.5"));
    store.SetBool(2, 3, true);
    EXPECT_EQ(store.Get(2, 3).text, QStringLiteral("TRUE"));
    store.SetText(2, 4, QString());
    // Setting an empty text stores an empty value, so this cell adds neither to the count nor to
    // the width. That is why columnCount is 4 further down and not 5.
    EXPECT_EQ(store.Get(2, 4).kind, XlsxCellKind::Empty);
    EXPECT_EQ(store.nonEmptyCount, 2);
    store.ClearCell(2, 2);
    // Clearing a place that holds nothing must not create a cell there, which the Find below
    // confirms.
    store.ClearCell(7, 7);
    EXPECT_EQ(store.nonEmptyCount, 1);
    EXPECT_EQ(store.Get(2, 2).styleIndex, 5);
    EXPECT_EQ(store.Get(2, 2).kind, XlsxCellKind::Empty);
    EXPECT_EQ(store.Find(7, 7), nullptr);
    EXPECT_EQ(store.columnCount, 4);
    // The arguments are first and last row, then first and last column. Rows 0 to 5 of column 3
    // take in the boolean at row 2, the last value left.
    store.ClearRange(0, 5, 3, 3);
    EXPECT_EQ(store.nonEmptyCount, 0);
    // Unlike clearing cells one by one, Clear also forgets the styles and sets the column count
    // back to 0.
    store.Clear();
    EXPECT_EQ(store.CellCount(), 0u);
    EXPECT_EQ(store.columnCount, 0);
}

// A cell record holds a style index of 24 bits; wider ones (a hostile part may write any
// int32) come back whole with every kind of value, and setters, clearing and row shifts keep
// them.
TEST(CellStore, StyleIndicesOfAnyWidthComeBackWhole)
{
    // Values on both sides of 2^23 = 8388608, where a signed 24-bit field ends, with both signs,
    // and then the two ends of int32.
    const std::int32_t styles[] = {8388607, -8388607, 8388608, -8388608, INT32_MAX, INT32_MIN};
    // Each entry is the part of a c element that follows its style. "/" makes a self-closing cell,
    // an entry starting with < is content only, and any other begins with attributes and brings
    // its own closing bracket. The loop below tells the three apart by the first character.
    const char* const cells[] = {
        "<v>16.5</v>",        "<v>007</v>",       "t=\"s\"><v>1</v>",    "t=\"inlineStr\"><is><t>in</t></is>",
        "t=\"str\"><v>s</v>", "t=\"b\"><v>1</v>", "t=\"e\"><v>#N/A</v>", "/",
    };
    std::string rows;
    for (int r = 0; r < static_cast<int>(std::size(styles)); ++r) {
        rows += "<row r=\"" + std::to_string(r + 1) + "\">";
        for (const char* cell : cells) {
            const std::string body(cell);
            const std::string attrs = " s=\"" + std::to_string(styles[r]) + "\"";
            if (body == "/")
                rows += "<c" + attrs + "/>";
            else if (body[0] == '<')
                rows += "<c" + attrs + ">" + body + "</c>";
            else
                rows += "<c" + attrs + " " + body + "</c>";
        }
        rows += "</row>";
    }
    XlsxCellStore store = ReadOne(rows, Sst({"zero", "one"}));
    ASSERT_TRUE(store.ok);
    const int columns = static_cast<int>(std::size(cells));
    struct Expected {
        XlsxCellKind kind;
        double number;
        QString text;
    };
    using K = XlsxCellKind;
    const Expected expected[] = {
        {K::Number, 16.5, QStringLiteral("16.5")},
        {K::Number, 7, QStringLiteral("007")},
        {K::Text, 0, QStringLiteral("one")},
        {K::Text, 0, QStringLiteral("in")},
        {K::Text, 0, QStringLiteral("s")},
        {K::Boolean, 0, QStringLiteral("TRUE")},
        {K::Empty, 0, QString()},
        {K::Empty, 0, QString()},
    };
    for (int r = 0; r < static_cast<int>(std::size(styles)); ++r) {
        for (int c = 0; c < columns; ++c) {
            SCOPED_TRACE(testing::Message() << "style " << styles[r] << " cell " << cells[c]);
            const XlsxCellValue got = store.Get(r, c);
            EXPECT_EQ(got.styleIndex, styles[r]);
            EXPECT_EQ(got.kind, expected[c].kind);
            EXPECT_EQ(got.boolValue, expected[c].kind == K::Boolean);
            EXPECT_EQ(got.number, expected[c].number);
            EXPECT_EQ(got.text, expected[c].text);
            // Find can be dereferenced here without a null check because empty cells are stored
            // too, even those with nothing but a style.
            EXPECT_EQ(store.HasText(*store.Find(r, c)), !expected[c].text.isEmpty());
        }
    }
    // Six of the eight cells in a row hold a value. The error cell and the self-closing one do
    // not, so the six rows give 36.
    EXPECT_EQ(store.nonEmptyCount, 6 * static_cast<int>(std::size(styles)));

    // Rows 0..5 are the styles above; each setter keeps the style, clearing too.
    store.SetText(0, 0, QStringLiteral("t"));
    store.SetNumber(1, 1, 2);
    store.SetBool(2, 2, false);
    store.ClearCell(3, 3);
    store.ClearRange(4, 4, 0, 1);
    store.ClearCell(4, 0);  // twice cleared
    // The arguments are the first and last new row, not a position and a count. Rows 0 to 1 are
    // two new rows, so everything moves down by two, and DeleteRow(0) takes one back. What stood
    // in row r is then in row r + 1.
    store.InsertRows(0, 1);
    store.DeleteRow(0);
    // Rows are given as they are after the shift, so styles[0] is looked for in row 1 and
    // styles[5] in row 6. Besides the edited cells, two untouched ones are checked, in rows 5 and
    // 6.
    const struct {
        int row, column;
        std::int32_t style;
        XlsxCellKind kind;
        QString text;
    } after[] = {
        {1, 0, styles[0], K::Text, QStringLiteral("t")},
        {2, 1, styles[1], K::Number, QStringLiteral("2")},
        {3, 2, styles[2], K::Boolean, QStringLiteral("FALSE")},
        {4, 3, styles[3], K::Empty, QString()},
        {5, 0, styles[4], K::Empty, QString()},
        {5, 1, styles[4], K::Empty, QString()},
        {5, 2, styles[4], K::Text, QStringLiteral("one")},
        {6, 5, styles[5], K::Boolean, QStringLiteral("TRUE")},
    };
    for (const auto& a : after) {
        SCOPED_TRACE(testing::Message() << "row " << a.row << " column " << a.column);
        const XlsxCellValue got = store.Get(a.row, a.column);
        EXPECT_EQ(got.styleIndex, a.style);
        EXPECT_EQ(got.kind, a.kind);
        EXPECT_EQ(got.text, a.text);
    }
}

TEST(CellStore, MergesInsertAndDeleteRows)
{
    XlsxCellStore store;
    store.SetText(0, 0, QStringLiteral("a"));
    store.SetText(2, 5, QStringLiteral("b"));
    store.SetText(3, 1, QStringLiteral("c"));
    store.AddMerge(0, 0, 0, 1);
    store.AddMerge(0, 0, 0, 1);
    store.AddMerge(2, 4, 0, 0);
    store.AddMerge(5, 6, 1, 2);
    store.FinishRead();
    // Four merges were added and the second repeats the first, so three remain.
    EXPECT_EQ(store.merges.size(), 3u);
    int r1, r2, c1, c2;
    // Any cell within a merge finds it, not just its first: row 3 is inside rows 2 to 4. Row 1,
    // asked next, lies between the merges.
    ASSERT_TRUE(store.FindMerge(3, 0, r1, r2, c1, c2));
    EXPECT_EQ((XlsxMergeRange{r1, r2, c1, c2}), (XlsxMergeRange{2, 4, 0, 0}));
    EXPECT_FALSE(store.FindMerge(1, 0, r1, r2, c1, c2));

    // New rows 1 to 2 move everything from row 1 on down by two. The cell at (2, 5) goes to (4,
    // 5), and the merge over rows 2 to 4 becomes rows 4 to 6.
    store.InsertRows(1, 2);  // two rows before row 1
    EXPECT_EQ(store.Get(0, 0).text, QStringLiteral("a"));
    EXPECT_EQ(store.Get(4, 5).text, QStringLiteral("b"));
    EXPECT_EQ(store.Get(5, 1).text, QStringLiteral("c"));
    EXPECT_EQ(store.merges[1], (XlsxMergeRange{4, 6, 0, 0}));
    EXPECT_EQ(store.nonEmptyCount, 3);
    // The first new row lies after the last one, so the span is empty and nothing moves.
    store.InsertRows(3, 2);  // ignored
    EXPECT_EQ(store.Get(4, 5).text, QStringLiteral("b"));

    store.DeleteRow(4);
    EXPECT_EQ(store.Get(4, 5).kind, XlsxCellKind::Empty);
    EXPECT_EQ(store.Get(4, 1).text, QStringLiteral("c"));
    EXPECT_EQ(store.nonEmptyCount, 2);
    // Deleting a row lowers the column count, which puts and clearing do not. The cell in column 5
    // went with its row, and the remaining ones reach column 1, so the count is 2.
    EXPECT_EQ(store.columnCount, 2);
    ASSERT_EQ(store.merges.size(), 2u);  // the merge over row 4 is gone
    EXPECT_EQ(store.merges[0], (XlsxMergeRange{0, 0, 0, 1}));
    // Rows 5 to 6 became 7 to 8 with the insertion and moved up by one with the deletion.
    EXPECT_EQ(store.merges[1], (XlsxMergeRange{6, 7, 1, 2}));
}

TEST(SharedStrings, PrefixesResolveByScopeEvenWhenDeeplyNested)
{
    const std::string x = std::string("xmlns:x=\"") + kMain + "\"";
    pugi::xml_document doc;
    // Within w:r the prefix x means another namespace, so the x:t there is not a text of the item.
    // After w:r ends x has its first meaning again and b is read. The foreign y:t and the phonetic
    // reading are left out, which leaves ab.
    ASSERT_TRUE(doc.load_string(
        ("<x:sst " + x
         + "><x:si><x:r><y:t xmlns:y=\"urn:other\">no</y:t><x:t>a</x:t></x:r>"
           "<w:r xmlns:x=\"urn:other\" xmlns:w=\"urn:w\"><x:t>no</x:t></w:r>"  // x rebound inside
           "<x:r><x:t>b</x:t><x:rPh><x:t>no</x:t></x:rPh></x:r></x:si></x:sst>")
            .c_str(),
        pugi::parse_default | pugi::parse_ws_pcdata));
    EXPECT_EQ(DecodeSharedStringText(doc.child("x:sst").child("x:si")), QStringLiteral("ab"));

    // Nesting as deep as a part may go: each prefix is resolved by scope.
    const int depth = kXlsxMaxXmlDepth - 2;
    std::string item;
    for (int i = 0; i < depth; ++i)
        item += "<x:t>";
    item += "deep";
    for (int i = 0; i < depth; ++i)
        item += "</x:t>";
    const std::string sst = "<x:sst " + x + "><x:si>" + item + "</x:si><x:si><x:t>next</x:t></x:si></x:sst>";
    const XlsxCellStore store =
        ReadOne(R"(<row r="1"><c r="A1" t="s"><v>0</v></c><c r="B1" t="s"><v>1</v></c></row>)", sst);
    ASSERT_TRUE(store.ok) << store.error.toStdString();
    EXPECT_EQ(store.Get(0, 0).text, QStringLiteral("deep"));
    // The second item shows that the deep one took up a single place in the table and ended where
    // it should.
    EXPECT_EQ(store.Get(0, 1).text, QStringLiteral("next"));
}

// The one-pass scan of a worksheet gives exactly what the document walk gives, or leaves the
// part to the walk; plain sheets as spreadsheet programs write them are always scanned.
TEST(SheetCells, ScanAgreesWithTheDocumentWalk)
{
    const std::string ns = std::string(" xmlns=\"") + kMain + "\"";
    const auto shared = std::make_shared<const XlsxSharedStringTable>(
        std::vector<QString>{QStringLiteral("zero"), QStringLiteral("one")});
    struct Case {
        const char* what;
        std::string xml;
        bool scanned;  // the scan takes it on itself
    };
    auto sheet = [&ns](const std::string& data, const std::string& after = "") {
        return "<worksheet" + ns + "><sheetData>" + data + "</sheetData>" + after + "</worksheet>";
    };
    // The cells each part should give are not written here, because the document walk provides
    // them. The table only records whether the scan takes the part. The cases marked false have
    // markup that the scan hands over, such as prefixes, nested runs, an unknown entity, a
    // document type or another encoding.
    const std::vector<Case> cases = {
        {"plain cells",
         sheet(
             R"(<row r="1"><c r="A1" s="3"><v>1.50</v></c><c r="B1" t="s"><v>1</v></c>)"
             R"(<c r="C1" t="b"><v>1</v></c><c r="D1" t="e"><v>#N/A</v></c><c r="E1" t="str"><v>42</v></c></row>)"),
         true},
        {"declaration, BOM and blanks",
         "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n"
             + sheet("\n  <row r=\"2\">\n    <c r=\"B2\"><v> 7 </v></c>\n  </row>\n") + "\n",
         true},
        {"rows and cells without references",
         sheet(
             R"(<row r="5"><c><v>1</v></c><c><v>2</v></c></row><row><c><v>3</v></c><c r="E9"><v>4</v></c><c><v>5</v></c></row>)"
             R"(<row><c><v>6</v></c></row><row/><row r="x"><c><v>7</v></c></row>)"),
         true},
        {"inline strings with runs and readings",
         sheet(
             R"(<row r="1"><c r="A1" t="inlineStr"><is><r><t>a</t></r><rPh><t>x</t></rPh><r><t xml:space="preserve"> b_x000D_</t></r></is></c>)"
             R"(<c r="B1" t="inlineStr"><is><t>first</t></is><is><t>second</t></is></c><c r="C1" t="inlineStr"/>)"
             R"(<c r="D1" t="inlineStr"><v>ignored</v></c><c r="E1"><is><t>not inline</t></is></c></row>)"),
         true},
        {"references, CDATA, line ends and comments",
         sheet("<row r=\"1\"><c r=\"A1\" t=\"str\"><v>a&amp;b&lt;&#13;&#x41;\r\nc\rd</v></c>"
               "<c r=\"B1\" t=\"str\"><v><![CDATA[x\r\ny]]></v></c><c r=\"C1\" t=\"str\"><v>1<!-- c "
               "-->2</v></c>"
               "<c r=\"D1\" t=\"str\"><v> <![CDATA[z]]></v></c><c r=\"E1\" t=\"str\"><v><x>in</x>out</v></c>"
               "<c r=\"F1\"><v>1</v><v>2</v></c><?pi data?></row>"),
         true},
        {"attributes with references and white space",
         sheet("<row r=\" 3\"><c r=\"&#65;3\" s='2' t=\"s\"><v>0</v></c><c r=\"B3\" "
               "s=\"\t4\"><v>1</v></c></row>"),
         true},
        {"merges before and after, twice",
         "<worksheet" + ns
             + "><mergeCells><mergeCell ref=\"B2:A1\"/><mergeCell ref=\"C3\"/>"
               "<mergeCell ref=\"bad\"/></mergeCells><sheetData><row r=\"1\"><c r=\"A1\"><v>1</v></c></row>"
               "</sheetData><sheetData><row r=\"9\"><c r=\"A9\"><v>9</v></c></row></sheetData>"
               "<mergeCells><mergeCell ref=\"D4:E5\"/></mergeCells></worksheet>",
         true},
        {"cells past the sheet's edge",
         sheet(
             R"(<row r="1048576"><c r="XFD1048576"><v>1</v></c><c><v>2</v></c></row><row><c><v>3</v></c></row>)"),
         true},
        {"other elements between",
         sheet(R"(<row r="1"><c r="A1"><f>B1*2</f><v>4</v><extLst/></c><x14:ext xmlns:x14="urn:x14"/></row>)",
               "<pageMargins left=\"0.7\"/>"),
         true},
        {"prefixed SpreadsheetML",
         std::string("<x:worksheet xmlns:x=\"") + kMain
             + "\"><x:sheetData><x:row r=\"1\"><x:c "
               "r=\"A1\"><x:v>1</x:v></x:c></x:row></x:sheetData></x:worksheet>",
         false},
        {"a run inside a run",
         sheet(R"(<row r="1"><c r="A1" t="inlineStr"><is><t>outer<t>inner</t></t></is></c></row>)"), false},
        {"unknown entity", sheet(R"(<row r="1"><c r="A1" t="str"><v>&nbsp;</v></c></row>)"), false},
        {"document type", "<!DOCTYPE worksheet>" + sheet(R"(<row r="1"><c r="A1"><v>1</v></c></row>)"),
         false},
        {"another encoding",
         "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>"
             + sheet("<row r=\"1\"><c r=\"A1\" t=\"str\"><v>\xE9</v></c></row>"),
         false},
        {"another root",
         "<chartsheet" + ns
             + "><sheetData><row r=\"1\"><c r=\"A1\"><v>1</v></c></row></sheetData></chartsheet>",
         true},
        {"malformed", "<worksheet" + ns + "><sheetData><row r=\"1\"></sheetData></worksheet>", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        pugi::xml_document doc;
        const bool parsed =
            static_cast<bool>(doc.load_buffer(c.xml.data(), c.xml.size(), kXlsxXmlParseOptions));
        XlsxCellStore walked;
        // For malformed text the walk is skipped and walked stays empty. It is not compared in
        // that case, as the scan has to decline the part as well.
        if (parsed)
            WalkSheetDocument(doc, shared, walked);
        XlsxCellStore scanned;
        const bool took = ScanSheetCells(c.xml, shared, scanned);
        // Checked in both directions: a scan that declines a plain part would still give right
        // results through the walk, but would lose the point of having it.
        EXPECT_EQ(took, c.scanned);
        if (!took)
            continue;
        // Whatever the scan accepts must also be well formed to the document reader. Otherwise the
        // two ways would disagree on whether the sheet can be read.
        ASSERT_TRUE(parsed);
        ExpectSameCells(scanned, walked);
    }
}

// A part many times the window it is inflated through, with comments, CDATA sections and
// instructions holding '<' (where no cut may fall), escapes and inline strings, read as the
// document walk reads its whole text; and, with markup the scan leaves to the document reader
// near its end, read by that reader after all.
TEST(SheetCells, PartsReadThroughAWindowAgreeWithTheDocumentWalk)
{
    const auto shared = std::make_shared<const XlsxSharedStringTable>(
        std::vector<QString>{QStringLiteral("zero"), QStringLiteral("one")});
    std::string rows;
    for (int r = 1; r <= 12000; ++r) {
        const std::string n = std::to_string(r);
        // Each row has four real cells, A to D, and two decoys: a c element in a comment and one
        // in an instruction. The CDATA text holds a bare < and a ]] with no > after it, so the
        // section has to go on past that point. An &lt; and a shared index of r % 2 complete the
        // row.
        rows += "<row r=\"" + n + "\"><c r=\"A" + n + "\" t=\"inlineStr\"><is><t>a &lt; " + n
                + "</t></is></c><!-- <c r=\"Z" + n + "\"><v>9</v></c> --><c r=\"B" + n + "\" s=\"2\"><v>" + n
                + ".5</v></c><c r=\"C" + n + "\" t=\"str\"><v><![CDATA[x<y ]] " + n
                + "]]></v></c><?keep <c r=\"Y1\"/>?><c r=\"D" + n + "\" t=\"s\"><v>" + std::to_string(r % 2)
                + "</v></c></row>\n";
    }
    struct Case {
        const char* what;
        std::string xml;
    };
    const std::string ns = std::string(" xmlns=\"") + kMain + "\"";
    const std::vector<Case> cases = {
        {"scanned in pieces",
         "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<worksheet" + ns + "><sheetData>" + rows
             + "</sheetData><mergeCells><mergeCell ref=\"A1:B2\"/></mergeCells></worksheet>"},
        {"left to the document reader at the end",
         "<worksheet" + ns + " xmlns:x=\"" + kMain + "\"><sheetData>" + rows
             + "<x:row r=\"20000\"><x:c r=\"A20000\"><x:v>7</x:v></x:c></x:row></sheetData></worksheet>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_GT(c.xml.size(), 2u << 20);  // some ten windows
        pugi::xml_document doc;
        ASSERT_TRUE(doc.load_buffer(c.xml.data(), c.xml.size(), kXlsxXmlParseOptions));
        XlsxCellStore walked;
        WalkSheetDocument(doc, shared, walked);
        XlsxZipReader reader;
        QString error;
        ASSERT_TRUE(OpenXlsxZipReaderFromBytes(reader, BuildZip(MiniPackage({{"S", c.xml, ""}})),
                                               QStringLiteral("mem"), error));
        std::vector<XlsxSheetListEntry> sheets;
        ASSERT_TRUE(ParseWorkbookSheets(reader, sheets, error));
        const XlsxCellStore read = ReadSheetCellsFromReader(reader, sheets, shared, 0);
        ASSERT_TRUE(read.ok) << read.error.toStdString();
        // 12000 rows of four cells make 48000, plus one for the prefixed row of the second case.
        // That case is given up by the scan only after all the others, so the exact count also
        // shows that no cell was lost on the way to the document reader.
        ASSERT_EQ(read.CellCount(), 12000u * 4 + (c.xml.find("<x:row") != std::string::npos ? 1 : 0));
        ExpectSameCells(read, walked);
        // The blank after mergeCell matters: it matches the element with its attribute and not the
        // enclosing mergeCells.
        EXPECT_EQ(read.merges.size(), c.xml.find("mergeCell ") != std::string::npos ? 1u : 0u);
    }
}

namespace {

// The items of a shared-string part as the document walk reads them.
std::vector<QString> WalkedSharedStrings(const pugi::xml_document& doc)
{
    std::vector<QString> items;
    // Only si elements directly under sst are items. One nested in another element is not listed,
    // which the case of items outside the root's children depends on.
    const pugi::xml_node sst = XlsxChild(doc, "sst");
    for (pugi::xml_node si = XlsxChild(sst, "si"); si; si = XlsxNextSibling(si, "si"))
        items.push_back(DecodeSharedStringText(si));
    return items;
}

std::vector<QString> TableItems(const XlsxSharedStringTable& table)
{
    std::vector<QString> items;
    for (std::size_t i = 0; i < table.size(); ++i) {
        items.push_back(table.At(i));
        // IsEmptyAt answers without handing out the text, so it is held against the decoded item
        // at each index.
        EXPECT_EQ(table.IsEmptyAt(i), items.back().isEmpty()) << "item " << i;
    }
    return items;
}

}  // namespace

// The one-pass scan of the shared strings gives each item exactly as the document walk does,
// or leaves the part to it; parts as spreadsheet programs write them are always scanned.
TEST(SharedStrings, ScanAgreesWithTheDocumentWalk)
{
    const std::string ns = std::string(" xmlns=\"") + kMain + "\"";
    struct Case {
        const char* what;
        std::string xml;
        bool scanned;
    };
    // Empty items, whether written as si alone, as an empty t or with a byte order mark alone,
    // must keep their place in the list. Cells refer to items by position, so dropping one would
    // shift all those after it.
    const std::vector<Case> cases = {
        {"plain items, empty ones and a declaration",
         "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<sst" + ns
             + " count=\"5\"><si><t>a</t></si><si/><si><t/></si><si><t></t></si>"
               "<si><t>\xE6\xBC\xA2\xE5\xAD\x97</t></si></sst>",
         true},
        {"runs, readings, escapes and blanks",
         "<sst" + ns
             + "><si><r><rPr><b/></rPr><t>a</t></r><r><t xml:space=\"preserve\"> b_x000D_</t></r>"
               "<rPh sb=\"0\"><t>x</t></rPh><phoneticPr/></si><si><t xml:space=\"preserve\"> </t></si>"
               "<si>loose<t>kept</t>text</si><si><x><y><t>deep</t></y></x></si></sst>",
         true},
        {"references, CDATA, comments and line ends",
         "<sst" + ns
             + "><si><t>a&amp;b&lt;&#13;&#x41;\r\nc\rd</t></si><si><t><![CDATA[x\r\n<y>]]></t></si>"
               "<si><t>1<!-- c -->2</t></si><si><t> <![CDATA[z]]></t></si><?pi?><!-- <si/> --></sst>",
         true},
        {"items outside the root's children",
         "<sst" + ns + "><x><si><t>no</t></si></x><si><t>yes</t></si></sst>", true},
        {"another root", "<other" + ns + "><si><t>a</t></si></other>", true},
        {"a BOM alone", "<sst" + ns + "><si><t>\xEF\xBB\xBF</t></si><si><t>\xEF\xBB\xBFx</t></si></sst>",
         true},
        {"prefixed names", std::string("<x:sst xmlns:x=\"") + kMain + "\"><x:si><x:t>a</x:t></x:si></x:sst>",
         false},
        {"a run inside a run", "<sst" + ns + "><si><t>outer<t>inner</t></t></si></sst>", false},
        {"unknown entity", "<sst" + ns + "><si><t>&nbsp;</t></si></sst>", false},
        {"another encoding",
         "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><sst" + ns + "><si><t>\xE9</t></si></sst>", false},
        {"malformed", "<sst" + ns + "><si><t>a</si></sst>", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        pugi::xml_document doc;
        const bool parsed =
            static_cast<bool>(doc.load_buffer(c.xml.data(), c.xml.size(), kXlsxXmlParseOptions));
        XlsxSharedStringTable scanned;
        const bool took = ScanSharedStrings(c.xml, scanned);
        EXPECT_EQ(took, c.scanned);
        if (!took)
            continue;
        ASSERT_TRUE(parsed);
        // Comparing the whole lists checks the number and order of the items along with their
        // texts.
        EXPECT_EQ(TableItems(scanned), WalkedSharedStrings(doc));
    }
}

// A table many times the window it is inflated through reads as the document walk reads it,
// and one the scan leaves to the document reader near its end is read by that reader; shared
// cells of a sheet read their items either way.
TEST(SharedStrings, PartsReadThroughAWindowAgreeWithTheDocumentWalk)
{
    const std::string ns = std::string(" xmlns=\"") + kMain + "\"";
    std::string items;
    // Item 5 reads as item <5> <c>, with the last part from CDATA, and the si in the comment must
    // not add an item. Each i divisible by 7 adds a second item with a run and a reading, 8572 of
    // them, so the list has 68572 items.
    for (int i = 0; i < 60000; ++i)
        items +=
            "<si><t>item &lt;" + std::to_string(i) + "&gt; <![CDATA[<c>]]></t><!-- <si/> --></si>"
            + (i % 7 == 0 ? "<si><r><t>\xE6\xBC\xA2 " + std::to_string(i) + "</t></r><rPh><t>k</t></rPh></si>"
                          : std::string());
    // The second part ends in a prefixed item, which the scan does not take. By then it has gone
    // through all the others, and the table must still hold each item once, with "last" at the
    // end.
    const std::string cases[] = {
        "<sst" + ns + ">" + items + "</sst>",
        "<sst" + ns + " xmlns:x=\"" + kMain + "\">" + items + "<x:si><x:t>last</x:t></x:si></sst>"};
    for (const std::string& xml : cases) {
        ASSERT_GT(xml.size(), 2u << 20);
        pugi::xml_document doc;
        ASSERT_TRUE(doc.load_buffer(xml.data(), xml.size(), kXlsxXmlParseOptions));
        const std::vector<QString> walked = WalkedSharedStrings(doc);
        XlsxZipReader reader;
        QString error;
        ASSERT_TRUE(OpenXlsxZipReaderFromBytes(
            reader, BuildZip(MiniPackage({{"S", WorksheetXml(""), ""}}, xml)), QStringLiteral("mem"), error));
        XlsxSharedStringTable table;
        ASSERT_TRUE(ReadSharedStringTable(reader, table, error)) << error.toStdString();
        EXPECT_EQ(TableItems(table), walked);
    }
    // The cells ask for the items in reverse, index 1 and then 0, so a reader that handed out
    // strings in order of use would be caught. Item 1 is put together from two runs.
    const XlsxCellStore store =
        ReadOne(R"(<row r="1"><c r="A1" t="s"><v>1</v></c><c r="B1" t="s"><v>0</v></c></row>)",
                "<sst" + ns + "><si><t>zero</t></si><si><r><t>o</t></r><r><t>ne</t></r></si></sst>");
    EXPECT_EQ(store.Get(0, 0).text, QStringLiteral("one"));
    EXPECT_EQ(store.Get(0, 1).text, QStringLiteral("zero"));
}

// A store holds places of a sheet only: puts past its limits are ignored, its last cell is kept
// exactly, and a cell pushed past its last row by inserted rows goes.
TEST(CellStore, PlacesPastTheSheetsLimitsHoldNothing)
{
    XlsxCellStore store;
    // Indexes start at 0, so kXlsxMaxRows and kXlsxMaxColumns are themselves the first places
    // outside the sheet.
    const struct {
        std::int32_t row, column;
    } outside[] = {{-1, 0}, {0, -1}, {kXlsxMaxRows, 0}, {0, kXlsxMaxColumns}, {INT32_MAX, INT32_MAX}};
    for (const auto& place : outside) {
        store.SetText(place.row, place.column, QStringLiteral("x"));
        EXPECT_EQ(store.Find(place.row, place.column), nullptr) << place.row << "," << place.column;
    }
    EXPECT_EQ(store.CellCount(), 0u);
    EXPECT_EQ(store.nonEmptyCount, 0);
    store.SetNumber(kXlsxMaxRows - 1, kXlsxMaxColumns - 1, 7.5);
    store.SetText(kXlsxMaxRows - 2, 3, QStringLiteral("stays"));
    EXPECT_EQ(store.Get(kXlsxMaxRows - 1, kXlsxMaxColumns - 1).number, 7.5);
    // Cells are kept in key order and not in the order they were put. The text went in second but
    // lies one row higher, so the number is at position 1.
    EXPECT_EQ(store.KeyAt(1), MakeCellKey(kXlsxMaxRows - 1, kXlsxMaxColumns - 1));
    EXPECT_EQ(store.columnCount, kXlsxMaxColumns);
    // First and last new row are both 0, so one row goes in. The number in the last row has
    // nowhere to go and is dropped from both counts, and the text moves from the row before it
    // into the last one.
    store.InsertRows(0, 0);
    EXPECT_EQ(store.CellCount(), 1u);
    EXPECT_EQ(store.nonEmptyCount, 1);
    EXPECT_EQ(store.Get(kXlsxMaxRows - 1, 3).text, QStringLiteral("stays"));
}
