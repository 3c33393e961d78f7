// Derived cell formats, merged ranges, cleared cells and row shifts: on worksheet XML held in
// memory, and on bordered workbooks made by openpyxl and LibreOffice.

#include "BookTestSupport.h"

#include "xlsx/XlsxCells.h"
#include "xlsx/XlsxMerges.h"
#include "xlsx/XlsxPackage.h"
#include "xlsx/XlsxSheetXml.h"
#include "xlsx/XlsxStyles.h"

#include <set>

namespace {

// Formats: 0 plain; 1 thin box (border 1); 2 border 2 whose right edge has no style;
// 3 border 3 with a right edge only.
const char* kStyles =
    "<styleSheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
    "<fonts count=\"1\"><font><sz val=\"11\"/></font></fonts>"
    "<fills count=\"1\"><fill/></fills>"
    "<borders count=\"4\"><border><left/><right/><top/><bottom/><diagonal/></border>"
    "<border><left style=\"thin\"><color auto=\"1\"/></left><right style=\"thin\"><color auto=\"1\"/></right>"
    "<top style=\"thin\"/><bottom style=\"thin\"/><diagonal/></border>"
    "<border><left style=\"thin\"/><right/><top/><bottom/><diagonal/></border>"
    "<border><left/><right style=\"medium\"/><top/><bottom/><diagonal/></border></borders>"
    "<cellStyleXfs count=\"1\"><xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"0\"/></cellStyleXfs>"
    "<cellXfs count=\"4\"><xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"0\" xfId=\"0\"/>"
    "<xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"1\" xfId=\"0\" applyBorder=\"1\"/>"
    "<xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"2\" xfId=\"0\" applyBorder=\"1\"/>"
    "<xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"3\" xfId=\"0\" applyBorder=\"1\">"
    "<alignment wrapText=\"1\"/></xf></cellXfs></styleSheet>";

// Serialises a node with no indentation or line breaks, so a test can compare a whole element as
// one string. Attribute order counts too: an attribute written in another place fails the
// comparison.
std::string Raw(const pugi::xml_node& node)
{
    // The printer may hand over its output in several pieces, so write() appends to the string and
    // never replaces it.
    struct W : pugi::xml_writer {
        std::string s;
        void write(const void* d, size_t n) override { s.append(static_cast<const char*>(d), n); }
    } w;
    node.print(w, "", pugi::format_raw);
    return w.s;
}

// A package with no file behind it: the styles part and the open worksheet are given.
struct MemoryPackage {
    XlsxPackage p;
    // The row index is invalidated after the sheet is parsed, because rows have to be looked up in
    // the document just loaded. The styles text is set as an override, the same place from which
    // styles() reads it back.
    explicit MemoryPackage(const std::string& sheet, const char* styles = kStyles)
    {
        SetTextOverride(p, "xl/styles.xml", styles);
        EXPECT_TRUE(p.sheetDoc.load_string(sheet.c_str(), kXlsxXmlParseOptions));
        p.openPartName = "xl/worksheets/sheet1.xml";
        p.openSheetIndex = 0;
        p.dirty = true;
        InvalidateSheetRowIndex(p);
    }
    // Looked up afresh on each call, so a test sees the tree as the last patch left it.
    pugi::xml_node ws() { return p.sheetDoc.child("worksheet"); }
    std::string data() { return Raw(ws().child("sheetData")); }
    // An empty string means that there is no mergeCells element at all, which differs from an
    // element with no ranges in it.
    std::string merges() { return ws().child("mergeCells") ? Raw(ws().child("mergeCells")) : std::string(); }
    // Gives the format index as text. A cell that does not exist and a cell without an "s"
    // attribute both give "", since pugixml returns empty values from null nodes; use FindCellNode
    // to tell them apart.
    std::string s(const char* ref)
    {
        std::int32_t r = 0, c = 0;
        ParseCellReference(ref, r, c);
        return FindCellNode(p, r, c).attribute("s").value();
    }
    // Parses the present text of the styles part again, so formats appended by earlier calls are
    // seen. The document is static and shared by all packages: each call destroys the previous
    // tree, and nodes taken from an earlier call must not be used after it. The override must
    // exist, as its pointer is dereferenced unchecked.
    pugi::xml_node styles()
    {
        static pugi::xml_document doc;
        doc.load_string(FindTextOverride(p, "xl/styles.xml")->c_str());
        return doc.child("styleSheet");
    }
};

// Wraps the given elements in a worksheet whose dimension starts as A1, so a later assertion on
// the dimension shows what the patches made of it.
std::string Sheet(const std::string& inner)
{
    return "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
           "<dimension ref=\"A1\"/>"
           + inner + "</worksheet>";
}

TEST(CellStyles, DerivedFormatsAreAppendedOncePerFormat)
{
    MemoryPackage m(Sheet("<sheetData/>"));
    // Borderless: a format without border maps to itself and the part is not rewritten.
    const std::string before = *FindTextOverride(m.p, "xl/styles.xml");
    // Format 0 already points to border 0, so there is nothing to derive and the same index comes
    // back.
    EXPECT_EQ(BorderlessCellStyle(m.p, 0), 0);
    // Border 2 does have a left edge, but its right element carries no style. The test is
    // therefore on the style of the edge, not on whether the element is there.
    EXPECT_EQ(CellStyleWithoutRightBorder(m.p, 2), 2);  // right edge without style
    EXPECT_EQ(CellStyleWithoutRightBorder(m.p, 0), 0);
    EXPECT_EQ(*FindTextOverride(m.p, "xl/styles.xml"), before);

    // Formats 0 to 3 exist, so the first derived one gets index 4. The second call has to return 4
    // again; a second copy would also make the count below 6 and not 5.
    EXPECT_EQ(BorderlessCellStyle(m.p, 1), 4);
    EXPECT_EQ(BorderlessCellStyle(m.p, 1), 4);
    pugi::xml_node xfs = m.styles().child("cellXfs");
    EXPECT_STREQ(xfs.attribute("count").value(), "5");
    // The copy of format 1 goes back to borderId 0 and loses applyBorder, while its other
    // attributes stay. NthChildElement counts from zero, so 4 is the fifth xf.
    EXPECT_EQ(Raw(NthChildElement(xfs, "xf", 4)),
              "<xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"0\" xfId=\"0\"/>");

    // Removing one edge needs a new border as well as a new format: borders 0 to 3 exist, so the
    // border becomes 4, and the format becomes 5 after the borderless one above.
    EXPECT_EQ(CellStyleWithoutRightBorder(m.p, 3), 5);
    EXPECT_EQ(CellStyleWithoutRightBorder(m.p, 3), 5);
    pugi::xml_node sheet = m.styles();
    EXPECT_STREQ(sheet.child("borders").attribute("count").value(), "5");
    // Border 3 had nothing but a right edge, so its copy ends up with the same content as border
    // 0. It is appended all the same: existing borders are not searched for an equal one.
    EXPECT_EQ(Raw(NthChildElement(sheet.child("borders"), "border", 4)),
              "<border><left/><right/><top/><bottom/><diagonal/></border>");
    // The copy differs from format 3 in borderId alone; applyBorder and the nested alignment come
    // along.
    EXPECT_EQ(Raw(NthChildElement(sheet.child("cellXfs"), "xf", 5)),
              "<xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"4\" xfId=\"0\" applyBorder=\"1\">"
              "<alignment wrapText=\"1\"/></xf>");
    // The copied records are never changed.
    EXPECT_EQ(Raw(NthChildElement(sheet.child("cellXfs"), "xf", 3)),
              "<xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"3\" xfId=\"0\" applyBorder=\"1\">"
              "<alignment wrapText=\"1\"/></xf>");

    // Failures are not cached and say why.
    EXPECT_EQ(BorderlessCellStyle(m.p, 400), kXlsxStyleFailure);
    EXPECT_EQ(m.p.error, QStringLiteral("cell style index out of range: 400"));
    EXPECT_EQ(CellStyleWithoutRightBorder(m.p, -1), kXlsxStyleFailure);
    EXPECT_EQ(m.p.error, QStringLiteral("cell style index out of range: -1"));
    // Had the failure been stored, a later call for format 400 would be answered from the cache
    // without setting the error text.
    EXPECT_EQ(m.p.borderlessCache.count(400), 0u);
}

TEST(CellStyles, AlignedAndNewFormats)
{
    MemoryPackage m(Sheet("<sheetData/>"));
    // Horizontal 0 and vertical 7 write no attribute, so the copy keeps the wrapText it had and
    // gains applyAlignment.
    EXPECT_EQ(AlignedCellStyle(m.p, 3, 0, 7), 4);
    EXPECT_EQ(AlignedCellStyle(m.p, 3, 0, 7), 5);  // no cache: a copy per call
    EXPECT_EQ(Raw(NthChildElement(m.styles().child("cellXfs"), "xf", 5)),
              "<xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"3\" xfId=\"0\" applyBorder=\"1\" "
              "applyAlignment=\"1\"><alignment wrapText=\"1\"/></xf>");
    // Horizontal 3 is written as right and vertical 1 as center. Format 0 has no alignment
    // element, so one is created in the copy.
    EXPECT_EQ(AlignedCellStyle(m.p, 0, 3, 1), 6);
    EXPECT_EQ(Raw(NthChildElement(m.styles().child("cellXfs"), "xf", 6)),
              "<xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"0\" xfId=\"0\" applyAlignment=\"1\">"
              "<alignment horizontal=\"right\" vertical=\"center\"/></xf>");

    // Vertical 0 does write an attribute, top, whereas horizontal 0 writes none. With no box and
    // size 0 the format stays on border 0 and font 0.
    EXPECT_EQ(AppendCellStyle(m.p, 0, 0, 0, false, 0), 7);
    EXPECT_EQ(Raw(NthChildElement(m.styles().child("cellXfs"), "xf", 7)),
              "<xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"0\" xfId=\"0\" applyAlignment=\"1\">"
              "<alignment vertical=\"top\"/></xf>");
    // A boxed format with a font size adds three records: font 1, border 4 and format 8 pointing
    // to both. Font 0 also has size 11 but is not reused.
    EXPECT_EQ(AppendCellStyle(m.p, 14, 2, 1, true, 11), 8);
    pugi::xml_node sheet = m.styles();
    EXPECT_EQ(
        Raw(NthChildElement(sheet.child("cellXfs"), "xf", 8)),
        "<xf numFmtId=\"14\" fontId=\"1\" fillId=\"0\" borderId=\"4\" xfId=\"0\" applyNumberFormat=\"1\" "
        "applyFont=\"1\" applyBorder=\"1\" applyAlignment=\"1\">"
        "<alignment horizontal=\"center\" vertical=\"center\"/></xf>");
    EXPECT_EQ(Raw(NthChildElement(sheet.child("fonts"), "font", 1)),
              "<font><sz val=\"11\"/><name val=\"Calibri\"/></font>");
    EXPECT_EQ(
        Raw(NthChildElement(sheet.child("borders"), "border", 4)),
        "<border><left style=\"thin\"><color auto=\"1\"/></left><right style=\"thin\"><color "
        "auto=\"1\"/></right>"
        "<top style=\"thin\"><color auto=\"1\"/></top><bottom style=\"thin\"><color auto=\"1\"/></bottom>"
        "<diagonal/></border>");
    // Four formats at the start plus the five appended here, with indices 4 to 8. The count
    // attribute has to grow with the elements, since it is stored separately from them.
    EXPECT_STREQ(sheet.child("cellXfs").attribute("count").value(), "9");
    EXPECT_STREQ(sheet.child("fonts").attribute("count").value(), "2");

    // These styles have cellXfs but neither fonts nor borders. Both functions must report failure
    // through the return value and p.error, as there is no collection to append to.
    MemoryPackage bare(Sheet("<sheetData/>"),
                       "<styleSheet><cellXfs count=\"1\"><xf/></cellXfs></styleSheet>");
    EXPECT_EQ(AppendCellStyle(bare.p, 0, 1, 1, false, 0), kXlsxStyleFailure);
    EXPECT_EQ(bare.p.error, QStringLiteral("styles.xml missing required style collections"));
    EXPECT_EQ(CellStyleWithoutRightBorder(bare.p, 0), kXlsxStyleFailure);
    EXPECT_EQ(bare.p.error, QStringLiteral("styles.xml missing borders/cellXfs"));
}

TEST(MergedRanges, AddedOnceWithInnerRightEdgesRemoved)
{
    MemoryPackage m(
        Sheet("<sheetData><row r=\"2\"><c r=\"B2\" s=\"1\"/><c r=\"C2\" s=\"1\"/><c r=\"D2\" s=\"1\"/>"
              "<c r=\"E2\" s=\"400\"/></row><row r=\"3\"><c r=\"B3\" s=\"1\"/></row></sheetData>"
              "<pageMargins/>"));
    // The arguments are first row, last row, first column, last column, all counted from zero: 1,
    // 1, 1, 3 is row 2, columns B to D.
    PatchMergeRange(m.p, 1, 1, 1, 3);  // B2:D2
    EXPECT_EQ(m.merges(), "<mergeCells count=\"1\"><mergeCell ref=\"B2:D2\"/></mergeCells>");
    // The worksheet schema fixes the order of its children, so mergeCells has to stand after
    // sheetData and before pageMargins, not at the end.
    EXPECT_STREQ(m.ws().child("sheetData").next_sibling().name(), "mergeCells");
    EXPECT_EQ(m.s("B2"), "4");
    // B2 and C2 lie left of the last column, so their right edges would fall inside the merged
    // cell. Both had format 1 and share the derived format 4.
    EXPECT_EQ(m.s("C2"), "4");
    EXPECT_EQ(m.s("D2"), "1");  // the merged cell's own right edge
    EXPECT_STREQ(m.styles().child("cellXfs").attribute("count").value(), "5");  // one derivation

    // The same range again must not add a second mergeCell, as a range listed twice would overlap
    // itself.
    PatchMergeRange(m.p, 1, 1, 1, 3);
    EXPECT_EQ(m.merges(), "<mergeCells count=\"1\"><mergeCell ref=\"B2:D2\"/></mergeCells>");
    // Rows 1 to 3 in column 1 are B2:B4. The column is both first and last, so there is no inner
    // right edge to remove.
    PatchMergeRange(m.p, 1, 3, 1, 1);  // one column: formats stay
    EXPECT_EQ(m.s("B3"), "1");
    PatchMergeRange(m.p, 1, 1, 4, 5);  // E2:F2 with an unknown format: kept, merge added
    // The failed derivation must not reach the cell: it keeps its old index, and the error text is
    // the trace left behind.
    EXPECT_EQ(m.s("E2"), "400");
    EXPECT_EQ(m.p.error, QStringLiteral("cell style index out of range: 400"));
    EXPECT_EQ(m.merges(),
              "<mergeCells count=\"3\"><mergeCell ref=\"B2:D2\"/><mergeCell ref=\"B2:B4\"/>"
              "<mergeCell ref=\"E2:F2\"/></mergeCells>");
    // The dimension began as A1 and was stretched by the ranges: B2:B4 brings row 4 and E2:F2
    // brings column F.
    EXPECT_STREQ(m.ws().child("dimension").attribute("ref").value(), "A1:F4");
    EXPECT_FALSE(FindCellNode(m.p, 1, 5));  // no cell is created
}

TEST(MergedRanges, OffTheSheetIgnoredAndSheetWideRangesTouchOnlyExistingCells)
{
    MemoryPackage m(
        Sheet("<sheetData><row r=\"3\"><c r=\"A3\" s=\"1\"/><c r=\"XFC3\" s=\"1\"/>"
              "<c r=\"XFD3\" s=\"1\"/></row><row r=\"1048576\"><c r=\"B1048576\" s=\"3\"/></row>"
              "</sheetData>"));
    // Past the last row or column (or at the end of the int range): nothing is added.
    PatchMergeRange(m.p, 0, INT32_MAX, 0, 1);
    // Rows count from zero, so kXlsxMaxRows is already one past the end. With INT32_MAX above,
    // turning the index into a row number by adding one would overflow, so the limit has to be
    // checked before any such sum.
    PatchMergeRange(m.p, 0, kXlsxMaxRows, 0, 1);
    PatchMergeRange(m.p, 0, 0, 0, kXlsxMaxColumns);
    EXPECT_EQ(m.merges(), "");
    // The registry of merges made in this save must stay empty too, not just the XML.
    EXPECT_TRUE(m.p.mergeRegistry.empty());

    // The whole sheet: the styled cells left of the last column lose their right edge, no cell
    // is created.
    PatchMergeRange(m.p, 0, kXlsxMaxRows - 1, 0, kXlsxMaxColumns - 1);
    EXPECT_EQ(m.merges(), "<mergeCells count=\"1\"><mergeCell ref=\"A1:XFD1048576\"/></mergeCells>");
    // XFD is the last column, so A3 and XFC3 lose the right edge and XFD3 keeps it. Format 1
    // becomes 4 and format 3, met later in the last row, becomes 5.
    EXPECT_EQ(m.s("A3"), "4");
    EXPECT_EQ(m.s("XFC3"), "4");
    EXPECT_EQ(m.s("XFD3"), "1");
    EXPECT_EQ(m.s("B1048576"), "5");
    // The range covers 1048576 x 16384 positions, about 17 thousand million, so the work has to
    // follow the cells present. The output shows the same four cells as the input.
    EXPECT_EQ(
        m.data(),
        "<sheetData><row r=\"3\"><c r=\"A3\" s=\"4\"/><c r=\"XFC3\" s=\"4\"/><c r=\"XFD3\" s=\"1\"/></row>"
        "<row r=\"1048576\"><c r=\"B1048576\" s=\"5\"/></row></sheetData>");
}

TEST(ClearedCells, RemovedRowsKeepTheRowIndexInStep)
{
    std::string rows;
    for (int r = 1; r <= 40; ++r)
        rows += "<row r=\"" + std::to_string(r) + "\"><c r=\"A" + std::to_string(r) + "\"><v>"
                + std::to_string(r) + "</v></c></row>";
    MemoryPackage m(Sheet("<sheetData>" + rows + "</sheetData>"));
    FindCellNode(m.p, 0, 0);  // the index is built before the rows go
    // Clears A1, A3 and so on up to A39. None has a format, so the cell goes, and its row, having
    // nothing left but "r", goes with it. The 20 even rows remain.
    for (int r = 0; r < 40; r += 2)
        ClearPatchedCell(m.p, r, 0);
    EXPECT_EQ(CountChildElements(m.ws().child("sheetData"), "row"), 20);
    // Cells written afterwards land in the rows left or in new rows in their place.
    PatchNumberCell(m.p, 4, 1, 55);  // row 5 was removed
    // An index that still counted the removed rows would put this value in the wrong row or reach
    // a node that is gone.
    PatchNumberCell(m.p, 5, 1, 66);  // row 6 is still there
    PatchNumberCell(m.p, 39, 0, 77);  // the last row
    std::vector<int> order;
    for (pugi::xml_node r = m.ws().child("sheetData").child("row"); r; r = r.next_sibling("row"))
        order.push_back(r.attribute("r").as_int());
    // The 20 rows left plus row 5, which was created again; rows 6 and 40 were reused. Rows must
    // also stay in ascending order, as the file format expects.
    EXPECT_EQ(order.size(), 21u);
    EXPECT_TRUE(std::is_sorted(order.begin(), order.end()));
    EXPECT_EQ(Raw(FindRowNode(m.p, 4)), "<row r=\"5\"><c r=\"B5\"><v>55</v></c></row>");
    EXPECT_EQ(Raw(FindRowNode(m.p, 5)),
              "<row r=\"6\"><c r=\"A6\"><v>6</v></c><c r=\"B6\"><v>66</v></c></row>");
    EXPECT_EQ(Raw(FindRowNode(m.p, 39)), "<row r=\"40\"><c r=\"A40\"><v>77</v></c></row>");
    // Row 1 is gone, so the dimension no longer starts at A1: it runs from A2, the first cell
    // left, to column B and row 40.
    EXPECT_STREQ(m.ws().child("dimension").attribute("ref").value(), "A2:B40");
}

TEST(ClearedCells, KeepABorderlessFormatAndDropMergesFromTheFile)
{
    MemoryPackage m(
        Sheet("<sheetData><row r=\"1\"><c r=\"A1\" s=\"1\" t=\"s\"><v>0</v></c><c r=\"B1\" "
              "s=\"1\"><f>1+1</f><v>2</v></c></row>"
              "<row r=\"2\" ht=\"30\" customHeight=\"1\"><c r=\"A2\"><v>5</v></c></row>"
              "<row r=\"3\"><c r=\"A3\"><v>6</v></c></row><row r=\"4\"><c r=\"C4\" "
              "s=\"0\"><v>7</v></c></row></sheetData>"
              "<mergeCells count=\"2\"><mergeCell ref=\"A1:B1\"/><mergeCell ref=\"D5:E6\"/></mergeCells>"));
    PatchMergeRange(m.p, 5, 5, 3, 4);  // D6:E6 added in this save
    ClearPatchedCell(m.p, 0, 0);
    ClearPatchedCell(m.p, 0, 1);
    // The type attribute has to go along with the value: a cell marked as a shared string but
    // without an index would make no sense. The cells themselves stay, since they still carry a
    // format.
    EXPECT_EQ(Raw(m.ws().child("sheetData").child("row")),
              "<row r=\"1\"><c r=\"A1\" s=\"4\"/><c r=\"B1\" s=\"4\"/></row>");
    // Both cells had format 1 and share one borderless copy, so four formats become five.
    EXPECT_STREQ(m.styles().child("cellXfs").attribute("count").value(), "5");
    EXPECT_TRUE(m.p.formulaDropped);
    // A1:B1 came from the file and contained the cleared cells, so it is gone. D5:E6 was not
    // touched by them and stays.
    EXPECT_EQ(m.merges(),
              "<mergeCells count=\"2\"><mergeCell ref=\"D5:E6\"/><mergeCell ref=\"D6:E6\"/></mergeCells>");

    ClearPatchedCell(m.p, 1, 0);  // row with a height stays
    ClearPatchedCell(m.p, 2, 0);  // row with only "r" goes
    ClearPatchedCell(m.p, 3, 2);  // format 0 has no border: kept as it is
    ClearPatchedCell(m.p, 5, 4);  // inside both merges: only the one from the file goes
    EXPECT_EQ(
        m.data(),
        "<sheetData><row r=\"1\"><c r=\"A1\" s=\"4\"/><c r=\"B1\" s=\"4\"/></row>"
        "<row r=\"2\" ht=\"30\" customHeight=\"1\"/><row r=\"4\"><c r=\"C4\" s=\"0\"/></row></sheetData>");
    // E6 lies in D5:E6 from the file and in D6:E6 from this save. Dropping the second as well
    // would undo a merge that has just been asked for.
    EXPECT_EQ(m.merges(), "<mergeCells count=\"1\"><mergeCell ref=\"D6:E6\"/></mergeCells>");

    MemoryPackage last(Sheet("<sheetData/><mergeCells count=\"1\"><mergeCell ref=\"A1:B2\"/></mergeCells>"));
    // B2 is the bottom right corner of A1:B2, so clearing a cell other than the top left one is
    // enough to drop a merge.
    ClearPatchedCell(last.p, 1, 1);
    // The schema does not allow an empty mergeCells, so the element goes with its last range.
    EXPECT_FALSE(last.ws().child("mergeCells"));
    EXPECT_STREQ(last.ws().child("dimension").attribute("ref").value(), "A1");
}

TEST(FormatPatches, OverAMergeAndOnSingleCells)
{
    MemoryPackage m(Sheet("<sheetData/><mergeCells count=\"1\"><mergeCell ref=\"B2:C3\"/></mergeCells>"));
    // The format goes to all four cells of B2:C3, which are created for it. Column B gets the copy
    // of format 3 without a right edge, index 4, and column C, the last one, gets format 3 itself.
    PatchCellStyle(m.p, 1, 1, 3);
    EXPECT_EQ(m.s("B2"), "4");
    EXPECT_EQ(m.s("B3"), "4");
    EXPECT_EQ(m.s("C2"), "3");
    EXPECT_EQ(m.s("C3"), "3");
    // The failure value can come straight from a function that derives a format. It has to be
    // ignored here, without even creating the cell.
    PatchCellStyle(m.p, 0, 0, kXlsxStyleFailure);
    EXPECT_FALSE(FindCellNode(m.p, 0, 0));
    PatchCellStyle(m.p, 0, 0, 2);
    EXPECT_EQ(m.s("A1"), "2");
    // Centring makes an aligned copy of the format the cell has, so A1 moves from 2 to 5, the next
    // free index.
    EXPECT_TRUE(PatchCellCentred(m.p, 0, 0));
    EXPECT_EQ(m.s("A1"), "5");
    EXPECT_TRUE(PatchNewCellStyle(m.p, 4, 4, 0, 2, 1, false, 0));
    EXPECT_EQ(m.s("E5"), "6");
    EXPECT_FALSE(PatchCellAlignment(m.p, 4, 4, 99, 1, 1));
    // The cells written reach from A1 to E5, and the dimension has grown to match.
    EXPECT_STREQ(m.ws().child("dimension").attribute("ref").value(), "A1:E5");
}

TEST(RowShifts, InsertAndDeleteMoveCellsMergesAndBreaks)
{
    const std::string sheet = Sheet(
        "<sheetData><row r=\"2\"><c r=\"A2\"><v>2</v></c></row><row r=\"3\"><c r=\"A3\"><v>3</v></c></row>"
        "<row r=\"6\"><c r=\"B6\"><v>6</v></c></row></sheetData>"
        "<mergeCells count=\"4\"><mergeCell ref=\"A3:B3\"/><mergeCell ref=\"A2:B5\"/><mergeCell "
        "ref=\"A6:B7\"/>"
        "<mergeCell ref=\"$A$9:B9\"/></mergeCells>"
        "<rowBreaks count=\"3\" manualBreakCount=\"3\"><brk id=\"2\"/><brk id=\"3\"/><brk "
        "id=\"5\"/></rowBreaks>");
    MemoryPackage ins(sheet);
    // Opens two rows above row 3: row 2 stays, row 3 becomes 5 and row 6 becomes 8.
    InsertSheetRows(ins.p, 2, 3);
    EXPECT_EQ(
        ins.data(),
        "<sheetData><row r=\"2\"><c r=\"A2\"><v>2</v></c></row><row r=\"5\"><c r=\"A5\"><v>3</v></c></row>"
        "<row r=\"8\"><c r=\"B8\"><v>6</v></c></row></sheetData>");
    // A range below the gap moves as a whole (A6:B7 to A8:B9), while one that spans it grows
    // (A2:B5 to A2:B7). In the last one the absolute $A$9 stays and the relative B9 moves to B11.
    EXPECT_EQ(ins.merges(),
              "<mergeCells count=\"4\"><mergeCell ref=\"A5:B5\"/><mergeCell ref=\"A2:B7\"/><mergeCell "
              "ref=\"A8:B9\"/>"
              "<mergeCell ref=\"$A$9:B11\"/></mergeCells>");
    // The break with id 2 lies after row 2, above the new rows, and stays. Ids 3 and 5 move by
    // two.
    EXPECT_EQ(Raw(ins.ws().child("rowBreaks")),
              "<rowBreaks count=\"3\" manualBreakCount=\"3\"><brk id=\"2\"/><brk id=\"5\"/><brk "
              "id=\"7\"/></rowBreaks>");
    // Row 4 is inside the gap and has no element, so it must be created between rows 2 and 5. With
    // the old row numbers in the index it would land elsewhere.
    PatchNumberCell(ins.p, 3, 0, 9);  // the row index follows the renumbered rows
    EXPECT_EQ(Raw(NthChildElement(ins.ws().child("sheetData"), "row", 1)),
              "<row r=\"4\"><c r=\"A4\"><v>9</v></c></row>");

    MemoryPackage del(sheet);
    // Index 2 is row 3. Its cells go and row 6 becomes row 5.
    DeleteSheetRow(del.p, 2);
    EXPECT_EQ(del.data(),
              "<sheetData><row r=\"2\"><c r=\"A2\"><v>2</v></c></row><row r=\"5\"><c "
              "r=\"B5\"><v>6</v></c></row></sheetData>");
    // A3:B3 lay wholly in the deleted row and disappears, while A2:B5 spans it and shrinks to
    // A2:B4. The count follows.
    EXPECT_EQ(del.merges(),
              "<mergeCells count=\"3\"><mergeCell ref=\"A2:B4\"/><mergeCell ref=\"A5:B6\"/><mergeCell "
              "ref=\"$A$9:B9\"/></mergeCells>");
    // The break at the deleted row goes, id 5 becomes 4, and both count attributes are brought
    // down to 2.
    EXPECT_EQ(Raw(del.ws().child("rowBreaks")),
              "<rowBreaks count=\"2\" manualBreakCount=\"2\"><brk id=\"2\"/><brk id=\"4\"/></rowBreaks>");
    EXPECT_STREQ(del.ws().child("dimension").attribute("ref").value(), "A2:B5");

    // The row is absolute, so it stays although the shift starts at the very first row.
    EXPECT_EQ(ShiftReferenceRows("$A$3", 0, 5), "$A$3");
    // The start row counts from zero: 3 means row 4 onwards. A3 is above it and stays, C4 moves by
    // two to C6.
    EXPECT_EQ(ShiftReferenceRows("A3:C4", 3, 2), "A3:C6");

    MemoryPackage clear(sheet);
    ClearPatchedSheet(clear.p);
    EXPECT_EQ(clear.data(), "<sheetData/>");
    EXPECT_FALSE(clear.ws().child("mergeCells"));
    EXPECT_STREQ(clear.ws().child("dimension").attribute("ref").value(), "A1");
}

// ---- workbooks made by other programs ----

const char* kBorderedWorkbook = R"(
import sys, openpyxl
from openpyxl.styles import Border, Side
wb = openpyxl.Workbook()
ws = wb.active
ws.title = "Grid"
thin = Side(style="thin")
box = Border(left=thin, right=thin, top=thin, bottom=thin)
for row in range(1, 4):
    for col in range(1, 5):
        c = ws.cell(row, col, row * 10 + col)
        c.border = box
ws["E5"] = 55
ws["E5"].border = Border(left=Side(style="medium"), right=Side(style="medium"), top=Side(style="medium"), bottom=Side(style="medium"))
wb.save(sys.argv[1])
)";

// openpyxl redraws the borders of merged cells from the top-left cell when it reads them, so
// the formats of the merged cells (given by their "s") are looked up in its style tables.
const char* kJudgeBorders = R"(
import sys, openpyxl
wb = openpyxl.load_workbook(sys.argv[1])
ws = wb["Grid"]
print(" ".join(str(r) for r in ws.merged_cells.ranges))
for ref, s in zip(("A1", "B1", "C1"), sys.argv[2:]):
    b = wb._borders[wb._cell_styles[int(s)].borderId]
    print(ref, b.left.style, b.right.style, b.top.style, b.bottom.style)
for ref in ("D1", "A2", "B3", "D2", "D3", "E5"):
    c = ws[ref]
    b = c.border
    print(ref, c.value, b.left.style, b.right.style, b.top.style, b.bottom.style)
)";

// Counts the xf elements themselves and not the count attribute, so the result does not depend on
// what the writing program put there.
int CellXfCount(const QString& file)
{
    pugi::xml_document doc;
    bt::ParsePart(file, "xl/styles.xml", doc);
    return CountChildElements(doc.child("styleSheet").child("cellXfs"), "xf");
}

// The "s" of each named cell of the first sheet.
std::map<std::string, std::string> CellFormats(const QString& file)
{
    pugi::xml_document doc;
    std::map<std::string, std::string> out;
    auto reader = NewXlsxZipReader();
    QString error;
    std::vector<XlsxSheetListEntry> sheets;
    // The conditions run in order and stop at the first failure, so sheets.at(0) is reached after
    // the sheet list has been read. On failure the map comes back empty and the at() calls of the
    // test throw.
    if (!OpenXlsxZipReader(*reader, file, error) || !ParseWorkbookSheets(*reader, sheets, error)
        || !ParseXlsxXmlPart(*reader, sheets.at(0).partPath, doc, error)) {
        ADD_FAILURE() << error.toStdString();
        return out;
    }
    for (pugi::xml_node r = doc.child("worksheet").child("sheetData").child("row"); r;
         r = r.next_sibling("row"))
        for (pugi::xml_node c = r.child("c"); c; c = c.next_sibling("c"))
            out[c.attribute("r").value()] = c.attribute("s").value();
    return out;
}

TEST(BorderedWorkbooks, MergeDropsInnerRightBordersAndClearedCellsLoseBorderAndValue)
{
    if (!bt::PythonAvailable())
        GTEST_SKIP() << "no /usr/bin/python3";
    QTemporaryDir dir;
    const QString made = dir.filePath(QStringLiteral("openpyxl.xlsx"));
    bt::RunPython(kBorderedWorkbook, {made});
    QStringList sources{made};
    // Without LibreOffice the test still runs on the openpyxl file alone.
    if (bt::SofficeAvailable()) {
        // The same workbook as LibreOffice writes it.
        const QString lo = dir.filePath(QStringLiteral("lo"));
        QDir().mkpath(lo);
        const auto converted = bt::SofficeConvert(QStringLiteral("xlsx:Calc MS Excel 2007 XML"), {made}, lo);
        // A non-fatal check: if the conversion fails, the openpyxl workbook is still tested.
        EXPECT_EQ(converted.size(), 1u);
        for (const QString& f : converted)
            sources << f;
    }
    for (const QString& source : sources) {
        SCOPED_TRACE(source.toStdString());
        auto w = bt::NewWorkbook();
        ASSERT_TRUE(w->Open(source)) << w->LastError();
        XlsxWorksheet* s = w->Sheet(0);
        // Merges A1:C1.
        s->MergeCells(0, 0, 0, 2);
        // In A1 terms these are B3, D2, D3 and E5: three cells of the grid and the one with the
        // medium border.
        for (auto [r, c] : {std::pair{2, 1}, std::pair{1, 3}, std::pair{2, 3}, std::pair{4, 4}})
            s->editedCells[MakeCellKey(r, c)] = XlsxEditedCell{};  // cleared
        const QString target = dir.filePath(QStringLiteral("out.xlsx"));
        ASSERT_TRUE(w->Save(target)) << w->LastError();

        // One new format per distinct format merged (left of the last column) or cleared.
        const auto before = CellFormats(source);
        // Formats are read from the source because the two programs may number them differently.
        // C1 is left out, as the last column keeps its format. If the grid shares one format and
        // E5 has its own, this gives 1 merged plus 2 cleared, so 3 new formats.
        std::set<std::string> merged{before.at("A1"), before.at("B1")};
        std::set<std::string> cleared{before.at("B3"), before.at("D2"), before.at("D3"), before.at("E5")};
        EXPECT_EQ(CellXfCount(target),
                  CellXfCount(source) + static_cast<int>(merged.size() + cleared.size()));

        const auto after = CellFormats(target);
        const QStringList formats{QString::fromStdString(after.at("A1")),
                                  QString::fromStdString(after.at("B1")),
                                  QString::fromStdString(after.at("C1"))};
        // C1 keeps the right edge of the merged cell. D1 and A2 are untouched neighbours that
        // prove the shared source format was copied, not altered: 14 and 21 are row times ten plus
        // column. The cleared cells have lost value and border.
        EXPECT_EQ(bt::RunPython(kJudgeBorders, QStringList{target} + formats),
                  "A1:C1\n"
                  "A1 thin None thin thin\n"
                  "B1 thin None thin thin\n"
                  "C1 thin thin thin thin\n"
                  "D1 14 thin thin thin thin\n"
                  "A2 21 thin thin thin thin\n"
                  "B3 None None None None None\n"
                  "D2 None None None None None\n"
                  "D3 None None None None None\n"
                  "E5 None None None None None\n");
    }
}

}  // namespace
