// Rows, cells and the dimension in worksheet XML, and the write-back of the open sheet.

#include "WriteTestSupport.h"

#include "xlsx/XlsxPackage.h"
#include "xlsx/XlsxPackageWrite.h"
#include "xlsx/XlsxSheetXml.h"

#include <cmath>
#include <limits>

using namespace wt;

namespace {

// Pins down the exact XML that cell, row and dimension edits leave in a worksheet, and the text a
// flush stores for it. Apart from the reference checks, a test loads literal XML with OpenXml,
// which also marks the package dirty and resets its row index, then edits the document and
// compares the result as text or element names. Attribute order therefore counts in the serialised
// comparisons. Edits act on p.sheetDoc in memory; FlushSheetXml carries that document into
// p.textOverrides and clears the dirty flag.
const char* kEmptySheet =
    "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
    "<sheetData/></worksheet>";

// A document without sheetData gives an empty string, because pugixml passes null nodes through
// child() and prints nothing for them.
std::string SheetData(XlsxPackage& p)
{
    return Xml(p.sheetDoc.child("worksheet").child("sheetData"));
}
// A missing element and a missing ref attribute both read as an empty string, so this cannot tell
// the two apart.
std::string Dimension(XlsxPackage& p)
{
    return p.sheetDoc.child("worksheet").child("dimension").attribute("ref").value();
}

}  // namespace

TEST(CellReferences, FormatAndParse)
{
    // Row and column are zero-based, the text is one-based. Column letters count in 26s without a
    // zero digit, so the width grows after 25 (Z) and after 701 (ZZ): 702 is AAA. The last entry
    // is the bottom right cell of an xlsx sheet.
    const std::vector<std::tuple<int, int, std::string>> cells = {
        {0, 0, "A1"},   {9, 27, "AB10"}, {0, 25, "Z1"},    {0, 51, "AZ1"},
        {0, 52, "BA1"}, {0, 701, "ZZ1"}, {0, 702, "AAA1"}, {1048575, 16383, "XFD1048576"}};
    for (const auto& [r, c, text] : cells)
        EXPECT_EQ(FormatCellReference(r, c), text);
    EXPECT_EQ(FormatAbsoluteCellReference(4, 2), "$C$5");
    // Ranges take both rows first, then both columns. A range of one cell shrinks to "B5", while
    // the merge form below keeps both corners, "B5:B5".
    EXPECT_EQ(FormatRangeReference(4, 4, 1, 1), "B5");
    EXPECT_EQ(FormatRangeReference(0, 2, 0, 3), "A1:D3");
    EXPECT_EQ(FormatMergeReference(4, 4, 1, 1), "B5:B5");
    int r1 = -1, r2 = -1, c1 = -1, c2 = -1;
    // Corners given backwards come out in ascending order: C3:A1 yields rows 0 to 2 and columns 0
    // to 2.
    ASSERT_TRUE(ParseRangeReference("C3:A1", r1, r2, c1, c2));
    EXPECT_EQ(std::make_tuple(r1, r2, c1, c2), std::make_tuple(0, 2, 0, 2));
    ASSERT_TRUE(ParseRangeReference("B5", r1, r2, c1, c2));
    EXPECT_EQ(std::make_tuple(r1, r2, c1, c2), std::make_tuple(4, 4, 1, 1));
    // Empty text and a range without its second corner are refused rather than read as a single
    // cell.
    EXPECT_FALSE(ParseRangeReference("", r1, r2, c1, c2));
    EXPECT_FALSE(ParseRangeReference("A1:", r1, r2, c1, c2));
}

TEST(SheetCells, NewRowsAndCellsKeepTheirOrder)
{
    XlsxPackage p;
    OpenXml(p, kEmptySheet);
    PatchNumberCell(p, 0, 0, 1);
    EXPECT_EQ(SheetData(p), "<sheetData><row r=\"1\"><c r=\"A1\"><v>1</v></c></row></sheetData>");
    // Written out of order on purpose: row 6 exists before row 2, and its cells arrive as C, A, B.
    // Each insertion has to find its place among the existing neighbours, since no flush runs here
    // to sort them.
    PatchNumberCell(p, 5, 2, 2);
    PatchNumberCell(p, 5, 0, 3);
    PatchNumberCell(p, 1, 1, 4);
    PatchNumberCell(p, 5, 1, 5);
    EXPECT_EQ(SheetData(p),
              "<sheetData><row r=\"1\"><c r=\"A1\"><v>1</v></c></row>"
              "<row r=\"2\"><c r=\"B2\"><v>4</v></c></row>"
              "<row r=\"6\"><c r=\"A6\"><v>3</v></c><c r=\"B6\"><v>5</v></c><c r=\"C6\"><v>2</v></c></row>"
              "</sheetData>");
    // The dimension follows the patches without a flush; it spans rows 1 to 6 and columns A to C.
    EXPECT_EQ(Dimension(p), "A1:C6");
    // Negative coordinates change nothing.
    const std::string before = SheetData(p);
    PatchNumberCell(p, -1, 0, 9);
    PatchInlineStringCell(p, 0, -1, QStringLiteral("x"));
    EXPECT_EQ(SheetData(p), before);
}

TEST(SheetCells, RemovedRowsLeaveTheIndex)
{
    XlsxPackage p;
    OpenXml(p, "<worksheet><sheetData><row r=\"1\"/><row r=\"2\"/><row r=\"4\"/></sheetData></worksheet>");
    // The row is looked up before its removal, so an index entry left behind for it would show in
    // the lookup afterwards.
    ASSERT_TRUE(FindRowNode(p, 1));
    RemoveSheetRowNode(p, FindRowNode(p, 1));
    EXPECT_FALSE(FindRowNode(p, 1));
    // Row 2 must be created afresh rather than written into the removed node, and row 3 must then
    // land between it and row 4.
    PatchNumberCell(p, 1, 0, 1);
    PatchNumberCell(p, 2, 0, 2);
    EXPECT_EQ(SheetData(p),
              "<sheetData><row r=\"1\"/><row r=\"2\"><c r=\"A2\"><v>1</v></c></row>"
              "<row r=\"3\"><c r=\"A3\"><v>2</v></c></row><row r=\"4\"/></sheetData>");
}

TEST(SheetCells, RowsOutOfOrderAreWalkedLikeTheDocument)
{
    XlsxPackage p;
    // Row numbers here are neither ascending nor unique. Patching neither sorts nor merges them,
    // so row 2 and the second row 5 must come through untouched.
    OpenXml(p, "<worksheet><sheetData><row r=\"5\"/><row r=\"2\"/><row r=\"5\"/></sheetData></worksheet>");
    PatchBoolCell(p, 2, 0, true);  // before the first greater row: ahead of row 5
    PatchBoolCell(p, 4, 0, false);  // into the first row 5
    EXPECT_EQ(SheetData(p),
              "<sheetData><row r=\"3\"><c r=\"A3\" t=\"b\"><v>1</v></c></row>"
              "<row r=\"5\"><c r=\"A5\" t=\"b\"><v>0</v></c></row><row r=\"2\"/><row r=\"5\"/>"
              "</sheetData>");
}

TEST(SheetCells, RewritingACellKeepsReferenceAndStyleOnly)
{
    XlsxPackage p;
    OpenXml(p,
            "<worksheet><dimension ref=\"A1\"/><sheetData><row r=\"1\" ht=\"20\">"
            "<c r=\"A1\" s=\"3\" t=\"s\" cm=\"1\"><v>7</v><extLst/></c></row></sheetData></worksheet>");
    // The old t="s" made 7 a shared string index, so type and value have to be replaced together.
    // The cm attribute and the extLst child go too; r, s and the row's own ht stay.
    PatchInlineStringCell(p, 0, 0, QStringLiteral("x"));
    EXPECT_EQ(SheetData(p),
              "<sheetData><row r=\"1\" ht=\"20\"><c r=\"A1\" s=\"3\" t=\"inlineStr\">"
              "<is><t>x</t></is></c></row></sheetData>");
    EXPECT_FALSE(p.formulaDropped);
}

TEST(SheetCells, InlineTextEscapesAndBlanks)
{
    // Cell text uses _xHHHH_ for characters XML cannot hold, so literal text of that shape needs
    // its first underscore escaped as _x005F_. Too few digits or a capital X do not form the
    // pattern and pass unchanged. Tab, line feed and carriage return stay raw, while other control
    // characters are encoded: 31 becomes _x001F_.
    const std::vector<std::pair<QString, QString>> escapes = {
        {QStringLiteral("a_x0041_b"), QStringLiteral("a_x005F_x0041_b")},
        {QStringLiteral("ab_x12"), QStringLiteral("ab_x12")},
        {QStringLiteral("_X0041_"), QStringLiteral("_X0041_")},
        {QStringLiteral("t\tl\nc\r"), QStringLiteral("t\tl\nc\r")},
        {QString(QChar(7)), QStringLiteral("_x0007_")},
        {QString(QChar(31)) + QChar(1), QStringLiteral("_x001F__x0001_")},
    };
    for (const auto& [in, out] : escapes)
        EXPECT_EQ(EscapeCellText(in), out) << in.toStdString();

    XlsxPackage p;
    OpenXml(p, kEmptySheet);
    // Leading or trailing white space, line feeds included, needs xml:space="preserve", or a
    // reader may drop it. A space inside the text does not.
    PatchInlineStringCell(p, 0, 0, QStringLiteral(" lead"));
    PatchInlineStringCell(p, 0, 1, QStringLiteral("trail\n"));
    PatchInlineStringCell(p, 0, 2, QStringLiteral("in side"));
    PatchInlineStringCell(p, 0, 3, QString::fromUtf8("Ø 概要"));
    EXPECT_EQ(SheetData(p),
              "<sheetData><row r=\"1\">"
              "<c r=\"A1\" t=\"inlineStr\"><is><t xml:space=\"preserve\"> lead</t></is></c>"
              "<c r=\"B1\" t=\"inlineStr\"><is><t xml:space=\"preserve\">trail\n</t></is></c>"
              "<c r=\"C1\" t=\"inlineStr\"><is><t>in side</t></is></c>"
              "<c r=\"D1\" t=\"inlineStr\"><is><t>\xC3\x98 \xE6\xA6\x82\xE8\xA6\x81</t></is></c>"
              "</row></sheetData>");
}

TEST(SheetCells, NumbersAndBooleans)
{
    // The expected texts fit 15 significant digits: 0.1 + 0.2 is stored as 0.30000000000000004 but
    // written as 0.3. The sum 1e16 + 1 already rounds to 1e16 as a double.
    const std::vector<std::pair<double, std::string>> numbers = {
        {3, "3"},       {1234.5, "1234.5"}, {0.1 + 0.2, "0.3"}, {1e15, "1e+15"}, {1e16 + 1, "1e+16"},
        {-2.5, "-2.5"}, {1e-5, "1e-05"}};
    XlsxPackage p;
    OpenXml(p, kEmptySheet);
    int column = 0;
    for (const auto& [value, text] : numbers) {
        PatchNumberCell(p, 0, column, value);
        EXPECT_STREQ(FindCellNode(p, 0, column).child("v").text().get(), text.c_str());
        // Numeric is the default cell type, so a number carries no t attribute.
        EXPECT_FALSE(FindCellNode(p, 0, column).attribute("t"));
        ++column;
    }
    // Infinity has no numeric form in a cell, so it is written as an error cell.
    PatchNumberCell(p, 1, 0, std::numeric_limits<double>::infinity());
    EXPECT_EQ(Xml(FindCellNode(p, 1, 0)), "<c r=\"A2\" t=\"e\"><v>#NUM!</v></c>");
    PatchBoolCell(p, 1, 1, false);
    EXPECT_EQ(Xml(FindCellNode(p, 1, 1)), "<c r=\"B2\" t=\"b\"><v>0</v></c>");
}

TEST(SheetCells, FlushSortsCellsAndRecomputesTheDimension)
{
    XlsxPackage p;
    // Row 1 has a foreign element among its cells, row 2 a reference that does not parse, row 3
    // the same reference twice. Sorting moves the first two behind the valid cells and keeps the
    // duplicates in their original order, which the s values make visible.
    OpenXml(p,
            "<worksheet><sheetPr/><sheetData>"
            "<row r=\"1\" spans=\"1:3\"><c r=\"C1\"/><x/><c r=\"A1\"/><c r=\"B1\"/></row>"
            "<row r=\"2\"><c r=\"C2\"/><c r=\"A2\"/><c r=\"bad\"/></row>"
            "<row r=\"3\"><c r=\"B3\" s=\"1\"/><c r=\"B3\" s=\"2\"/></row>"
            "</sheetData></worksheet>");
    ASSERT_TRUE(FlushSheetXml(p));
    EXPECT_FALSE(p.dirty);
    // The part was opened as "xl/...", so finding it under "XL/..." shows that the lookup ignores
    // case.
    const std::string* stored = FindTextOverride(p, "XL/worksheets/sheet1.xml");
    ASSERT_NE(stored, nullptr);
    pugi::xml_document doc;
    ASSERT_TRUE(doc.load_string(stored->c_str()));
    EXPECT_EQ(Xml(doc.child("worksheet")),
              "<worksheet><sheetPr/><dimension ref=\"A1:C3\"/><sheetData>"
              "<row r=\"1\" spans=\"1:3\"><c r=\"A1\"/><c r=\"B1\"/><c r=\"C1\"/><x/></row>"
              "<row r=\"2\"><c r=\"A2\"/><c r=\"C2\"/><c r=\"bad\"/></row>"
              "<row r=\"3\"><c r=\"B3\" s=\"1\"/><c r=\"B3\" s=\"2\"/></row>"
              "</sheetData></worksheet>");
    // Nothing opened since: a second flush stores nothing.
    p.textOverrides.clear();
    ASSERT_TRUE(FlushSheetXml(p));
    EXPECT_TRUE(p.textOverrides.empty());

    // A stale dimension is not trusted: with no cells left to measure, A1:Z99 becomes A1.
    OpenXml(p, "<worksheet><dimension ref=\"A1:Z99\"/><sheetData/></worksheet>");
    ASSERT_TRUE(FlushSheetXml(p));
    // Written without indentation: nothing but the elements themselves.
    EXPECT_EQ(*FindTextOverride(p, "xl/worksheets/sheet1.xml"),
              "<?xml version=\"1.0\"?><worksheet><dimension ref=\"A1\"/><sheetData/></worksheet>");
}

TEST(SheetCells, MissingChildrenGoToTheirSchemaPlace)
{
    XlsxPackage p;
    OpenXml(p,
            "<worksheet><sheetPr/><sheetFormatPr/><cols/><sheetData/><sheetProtection/>"
            "<autoFilter/><hyperlinks/><pageMargins/><headerFooter/><drawing/><extLst/></worksheet>");
    // The schema fixes the sequence of worksheet children. The names are requested out of that
    // sequence, so each place must be worked out from the siblings present: mergeCells goes
    // between autoFilter and hyperlinks, rowBreaks between headerFooter and drawing.
    for (const char* name : {"dimension", "sheetViews", "mergeCells", "pageSetup", "rowBreaks",
                             "printOptions", "tableParts", "legacyDrawing"}) {
        ASSERT_TRUE(GetOrInsertWorksheetChild(p.sheetDoc, name)) << name;
    }
    EXPECT_EQ(
        ChildNames(p.sheetDoc.child("worksheet")),
        (std::vector<std::string>{"sheetPr", "dimension", "sheetViews", "sheetFormatPr", "cols", "sheetData",
                                  "sheetProtection", "autoFilter", "mergeCells", "hyperlinks", "printOptions",
                                  "pageMargins", "pageSetup", "headerFooter", "rowBreaks", "drawing",
                                  "legacyDrawing", "tableParts", "extLst"}));
    // A name outside the schema sequence has no place to go, so the result is a null node.
    EXPECT_FALSE(GetOrInsertWorksheetChild(p.sheetDoc, "notAChild"));

    OpenXml(p, "<worksheet/>");
    PatchNumberCell(p, 0, 0, 1);  // creates sheetData and dimension
    EXPECT_EQ(ChildNames(p.sheetDoc.child("worksheet")),
              (std::vector<std::string>{"dimension", "sheetData"}));
}

TEST(SheetCells, FormulaReplacedIsNoted)
{
    XlsxPackage p;
    OpenXml(p,
            "<worksheet><sheetData><row r=\"1\"><c r=\"A1\"><f>1+1</f><v>2</v></c>"
            "<c r=\"B1\"><v>2</v></c></row></sheetData></worksheet>");
    // The cell without a formula comes first, while the flag is still clear; afterwards the flag
    // could no longer show that a plain value leaves it alone.
    PatchNumberCell(p, 0, 1, 5);
    EXPECT_FALSE(p.formulaDropped);
    PatchNumberCell(p, 0, 0, 5);
    EXPECT_TRUE(p.formulaDropped);
}

TEST(SheetCells, RowAttributes)
{
    XlsxPackage p;
    OpenXml(p, kEmptySheet);
    // Setting a height creates the missing row and adds customHeight, which marks the height as
    // set explicitly. The hidden flag then joins the same row element.
    PatchRowHeight(p, 2, 18.75);
    PatchRowHidden(p, 2, true);
    EXPECT_EQ(SheetData(p),
              "<sheetData><row r=\"3\" ht=\"18.75\" customHeight=\"1\" hidden=\"1\"/></sheetData>");
}

TEST(SheetCells, RewritingASharedFormulaAnchorWritesOutItsFollowers)
{
    XlsxPackage p;
    // In a shared formula only the anchor holds the text; followers carry just the group number
    // si. Overwriting the anchor would leave them without a formula, so each must first receive
    // its own copy, shifted by its distance from the anchor. Group 2 has its anchor B5 below its
    // follower B4, and their rows stand in reverse order.
    OpenXml(p, R"(<worksheet><sheetData>
<row r="1"><c r="B1"><f t="shared" ref="B1:C3" si="0">A1*2+$A$1+SUM(A1:A2)+Sheet2!B1+'My S'!C$1+LOG10(A1)+"A1"+A:A+1:1+1.5E+3</f><v>1</v></c></row>
<row r="2"><c r="B2"><f t="shared" si="0"/><v>2</v></c><c r="C2"><f t="shared" si="0"/><v>3</v></c><c r="D2"><f t="shared" si="0"/></c></row>
<row r="3"><c r="B3"><f t="shared" si="1"/></c></row>
<row r="5"><c r="B5"><f t="shared" ref="B4:B5" si="2">A1+B$1</f></c></row>
<row r="4"><c r="B4"><f t="shared" si="2"/></c></row>
</sheetData></worksheet>)");
    PatchNumberCell(p, 0, 1, 5);
    // B2 lies one row below the anchor B1, so relative rows grow by one: A1 becomes A2 and 1:1
    // becomes 2:2. Parts fixed by $ stay, as do A:A, the function name LOG10, the quoted "A1" and
    // the number 1.5E+3. The cached value is kept.
    EXPECT_EQ(Xml(FindCellNode(p, 1, 1)),
              "<c r=\"B2\"><f>A2*2+$A$1+SUM(A2:A3)+Sheet2!B2+'My "
              "S'!C$1+LOG10(A2)+\"A1\"+A:A+2:2+1.5E+3</f><v>2</v></c>");
    // C2 is one row down and one column right, so A1 becomes B2 and A:A becomes B:B. In C$1 only
    // the column moves, giving D$1.
    EXPECT_EQ(Xml(FindCellNode(p, 1, 2)),
              "<c r=\"C2\"><f>B2*2+$A$1+SUM(B2:B3)+Sheet2!C2+'My "
              "S'!D$1+LOG10(B2)+\"A1\"+B:B+2:2+1.5E+3</f><v>3</v></c>");
    // Outside the group's range, or of another group: left alone.
    EXPECT_EQ(Xml(FindCellNode(p, 1, 3)), "<c r=\"D2\"><f t=\"shared\" si=\"0\"/></c>");
    // B3 lies inside B1:C3, so only its different si keeps it out of the group.
    EXPECT_EQ(Xml(FindCellNode(p, 2, 1)), "<c r=\"B3\"><f t=\"shared\" si=\"1\"/></c>");
    // A reference moved off the sheet.
    PatchBoolCell(p, 4, 1, true);
    // B4 is one row above its anchor, which would turn A1 into row 0; that reference becomes
    // #REF!, while B$1 keeps its fixed row.
    EXPECT_EQ(Xml(FindCellNode(p, 3, 1)), "<c r=\"B4\"><f>#REF!+B$1</f></c>");
    EXPECT_TRUE(p.formulaDropped);
}
