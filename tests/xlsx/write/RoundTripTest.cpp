// Patching workbooks made by openpyxl and by LibreOffice, judged by openpyxl and LibreOffice.

#include "WriteTestSupport.h"

#include "xlsx/XlsxPackage.h"
#include "xlsx/XlsxSave.h"
#include "xlsx/XlsxSheetSettings.h"
#include "xlsx/XlsxSheetXml.h"

#include <set>

using namespace wt;

namespace {

// A sheet with most of the worksheet's optional elements, a formula listed in a calculation
// chain, and sheetViews/dimension/pageMargins/pageSetup taken out so that patching must
// insert them between the elements that remain.
const char* kRichWorkbookScript = R"(
import sys, re, zipfile, openpyxl
from openpyxl.styles import Font, PatternFill
from openpyxl.formatting.rule import CellIsRule
from openpyxl.worksheet.datavalidation import DataValidation
from openpyxl.worksheet.pagebreak import Break
path = sys.argv[1]
wb = openpyxl.Workbook()
ws = wb.active
ws.title = "Arm's Load"
ws['A1'] = 'old'
ws['A1'].font = Font(bold=True)
ws['B2'] = 12.5
ws['C3'] = '=B2*2'
ws.sheet_properties.tabColor = '1072BA'
ws.column_dimensions['B'].width = 20
ws.column_dimensions.group('D', 'F', hidden=False)
ws.protection.sheet = True
ws.auto_filter.ref = 'A1:C3'
ws.merge_cells('D1:E1')
ws.conditional_formatting.add('A1:A5', CellIsRule(operator='equal', formula=['1'], fill=PatternFill(bgColor='FF0000')))
dv = DataValidation(type='list', formula1='"a,b"')
ws.add_data_validation(dv)
dv.add('A5')
ws['A6'] = 'link'
ws['A6'].hyperlink = 'https://example.com/'
ws.print_options.gridLines = True
ws.oddHeader.center.text = 'Head'
ws.row_breaks.append(Break(id=3))
wb.create_sheet('Second')['A1'] = 1
wb.create_sheet('Third')['A1'] = 'x'
wb.save(path)

src = zipfile.ZipFile(path)
items = [(i, src.read(i)) for i in src.infolist()]
src.close()
with zipfile.ZipFile(path, 'w', zipfile.ZIP_DEFLATED) as out:
    for info, data in items:
        if info.filename == 'xl/worksheets/sheet1.xml':
            text = data.decode()
            for name in ('sheetViews', 'pageMargins', 'pageSetup', 'dimension'):
                text = re.sub(r'<%s\b[^>]*/>' % name, '', text)
                text = re.sub(r'<%s\b.*?</%s>' % (name, name), '', text, flags=re.S)
            data = text.encode()
        elif info.filename == '[Content_Types].xml':
            data = data.replace(b'</Types>', b'<Override PartName="/xl/calcChain.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.calcChain+xml"/></Types>')
        elif info.filename == 'xl/_rels/workbook.xml.rels':
            data = data.replace(b'</Relationships>', b'<Relationship Id="rId99" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/calcChain" Target="calcChain.xml"/></Relationships>')
        out.writestr(info, data)
    out.writestr('xl/calcChain.xml', '<calcChain xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><c r="C3" i="1"/></calcChain>')
)";

// Prints nine lines that the test compares by position, so a new print belongs at the end, or the
// indexes in the test must move with it. It reads worksheets[3], which makes the run depend on the
// sheet that the test adds after the three of the source.
const char* kReadBackScript = R"(
import sys, openpyxl
wb = openpyxl.load_workbook(sys.argv[1])
ws = wb.worksheets[0]
print(wb.sheetnames)
print([ws[c].value for c in ('A1', 'B2', 'C3', 'D4', 'A6')])
print(ws.column_dimensions['A'].width, ws.column_dimensions['B'].width, ws.column_dimensions['E'].width)
print(ws.page_setup.orientation, ws.page_setup.paperSize, ws.page_setup.fitToWidth, ws.page_setup.fitToHeight, ws.sheet_properties.pageSetUpPr.fitToPage)
print(ws.sheet_view.zoomScale, ws.print_area)
print([s.sheet_state for s in wb.worksheets], wb.active.title)
print(ws.merged_cells.ranges, ws.protection.sheet, ws.auto_filter.ref, len(ws.data_validations.dataValidation), ws['A6'].hyperlink.target, ws['A1'].font.b)
print(ws.print_options.gridLines, ws.oddHeader.center.text, [b.id for b in ws.row_breaks.brk])
new = wb.worksheets[3]
print(new['A1'].value, new['B2'].value, new.column_dimensions['C'].width)
)";

// Cuts at '\n' and drops the empty piece after a final newline, so "a\nb\n" gives two entries and
// the line counts asserted below match the number of prints. An empty line in the middle is kept
// as an empty string, and empty text gives an empty vector.
std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        // A last line without a newline runs to the end of the text; start then becomes size + 1,
        // which ends the loop.
        if (end == std::string::npos)
            end = text.size();
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

// Reads the part back from the saved file and checks that the rank of its elements does not fall
// from one child of worksheet to the next. Equal ranks pass, since an element may be repeated. A
// part that does not parse ends this helper alone: the calling test records the failure and goes
// on.
void ExpectSchemaOrder(const QString& file, const std::string& part)
{
    pugi::xml_document doc;
    ASSERT_TRUE(ParsePart(file, part, doc));
    int previous = -1;
    for (const std::string& name : ChildNames(doc.child("worksheet"))) {
        const int order = WorksheetChildOrder(name);
        EXPECT_GE(order, previous) << part << ": " << name << " out of place";
        // Keeps the highest rank so far, so one misplaced element does not lower the bar for those
        // after it. With ranks 5, 9, 3, 6 both 3 and 6 are reported.
        previous = std::max(previous, order);
    }
}

}  // namespace

// Makes the source with openpyxl, patches three of its four sheets, saves to a second file and
// judges that file in three ways: the raw parts, the values openpyxl reads, and the text of a
// LibreOffice export. The source stays on disk unchanged because the raw check compares against
// it.
TEST(RoundTrip, PatchedOpenpyxlWorkbookReadsBackInOpenpyxlAndLibreOffice)
{
    if (!PythonAvailable())
        GTEST_SKIP() << "no python3";
    QTemporaryDir dir;
    const QString source = dir.filePath(QStringLiteral("source.xlsx"));
    const QString target = dir.filePath(QStringLiteral("patched.xlsx"));
    RunPython(kRichWorkbookScript, {source});
    // The output of the script is not looked at, so the presence of the file is what shows that it
    // ran.
    ASSERT_TRUE(QFileInfo::exists(source));

    XlsxPackageOwner owner;
    ASSERT_TRUE(LoadXlsxPackage(owner, source)) << XlsxPackageLastError(owner).toStdString();
    // A reference into the owner, which therefore has to outlive the patch calls.
    XlsxPackage& p = *owner;
    ASSERT_EQ(XlsxPackageSheetCount(owner), 3);
    // The new sheet goes after the existing three and so has index 3, which is used further down
    // to open it. The non-ASCII name also checks the encoding on the way out.
    ASSERT_TRUE(AddWorksheetPart(p, QString::fromUtf8("Neu Ω")));
    // Chooses the sheet that the following patch calls write to, as they take no sheet index
    // themselves. Opening another sheet later moves the target, and the edits made here must
    // survive that move.
    ASSERT_TRUE(OpenSheetForPatch(p, 0));
    PatchOrientation(p, true);
    PatchPaperSize(p, 9);
    // One page wide and 0 for the height, which openpyxl must read back as 1 and 0 with the
    // fitToPage flag set.
    PatchFitToPages(p, 1, 0);
    PatchZoom(p, 85);
    // First and last row, then first and last column, zero-based and inclusive: 0 to 39 and 0 to 7
    // become $A$1:$H$40.
    ASSERT_TRUE(PatchPrintArea(p, 0, 39, 0, 7));
    PatchColumnWidth(p, 0, 30.5);
    PatchColumnWidth(p, 4, 11.25);  // inside the D:F group
    // The leading space is deliberate test data: the value read back must still begin with it.
    PatchInlineStringCell(p, 0, 0, QStringLiteral(" new text"));
    PatchNumberCell(p, 1, 1, 99.25);
    PatchNumberCell(p, 2, 2, 7);  // replaces the formula
    PatchBoolCell(p, 3, 3, true);
    // Hiding works on the open sheet, so the second sheet has to be opened first even though none
    // of its cells change.
    ASSERT_TRUE(OpenSheetForPatch(p, 1));
    ASSERT_TRUE(PatchSheetHidden(p, true));
    ASSERT_TRUE(OpenSheetForPatch(p, 3));
    PatchInlineStringCell(p, 0, 0, QStringLiteral("added"));
    PatchNumberCell(p, 1, 1, -0.5);
    PatchColumnWidth(p, 2, 15);
    // The edits reach the disk here; up to this call they exist in the package in memory.
    ASSERT_TRUE(SaveXlsxPackage(owner, target)) << XlsxPackageLastError(owner).toStdString();

    // The source lacks sheetViews, dimension, pageMargins and pageSetup in this part, so the
    // elements put in by the patches had no old position to reuse.
    ExpectSchemaOrder(target, "xl/worksheets/sheet1.xml");
    ExpectSchemaOrder(target, "xl/worksheets/sheet4.xml");

    // The stale calculation chain is gone with its relationship and content type.
    const auto names = EntryNames(target);
    // C3 was the one cell in the chain and now holds a plain 7. The part, its relationship and its
    // content type must go together, as a relationship left behind would point at a part that is
    // no longer there.
    EXPECT_EQ(std::count(names.begin(), names.end(), "xl/calcChain.xml"), 0);
    EXPECT_EQ(PartText(target, "xl/_rels/workbook.xml.rels").find("calcChain"), std::string::npos);
    EXPECT_EQ(PartText(target, "[Content_Types].xml").find("calcChain"), std::string::npos);

    // Entries no patch touched inflate to the same bytes, in the same order.
    const auto sourceNames = EntryNames(source);
    // The two old sheets that were opened, the workbook part (new sheet, print area, hidden
    // state), the two parts that list the added sheet, and the chain that is dropped.
    const std::set<std::string> touched = {"xl/worksheets/sheet1.xml", "xl/worksheets/sheet2.xml",
                                           "xl/workbook.xml",          "xl/_rels/workbook.xml.rels",
                                           "[Content_Types].xml",      "xl/calcChain.xml"};
    std::vector<std::string> kept;
    for (const std::string& n : sourceNames) {
        // Comes before the test for touched parts because a rewritten part keeps its place in the
        // archive; the calculation chain is the one name that drops out.
        if (n != "xl/calcChain.xml")
            kept.push_back(n);
        if (touched.count(n))
            continue;
        EXPECT_EQ(PartText(target, n), PartText(source, n)) << n;
    }
    // Numbers 1 to 3 are taken, so the added sheet becomes sheet4.xml and stands at the end.
    kept.push_back("xl/worksheets/sheet4.xml");
    EXPECT_EQ(names, kept);

    const auto lines = Lines(RunPython(kReadBackScript, {target}));
    ASSERT_EQ(lines.size(), 9u);
    EXPECT_EQ(lines[0], "[\"Arm's Load\", 'Second', 'Third', 'Neu Ω']");
    EXPECT_EQ(lines[1], "[' new text', 99.25, 7, True, 'link']");
    // Column A has its new width, B still has the 20 of the source, and E has been cut out of the
    // D:F group with a width of its own.
    EXPECT_EQ(lines[2], "30.5 20.0 11.25");
    EXPECT_EQ(lines[3], "landscape 9 1 0 True");
    EXPECT_EQ(lines[4], "85 ['$A$1:$H$40']");  // this openpyxl drops the sheet part
    EXPECT_EQ(lines[5], "['visible', 'hidden', 'visible', 'visible'] Arm's Load");
    // None of these settings was patched: merge, protection, filter, validation, link and bold
    // font must come through the rewriting of the sheet part.
    EXPECT_EQ(lines[6], "[<MergedCellRange D1:E1>] True A1:C3 1 https://example.com/ True");
    EXPECT_EQ(lines[7], "True Head [3]");
    EXPECT_EQ(lines[8], "added -0.5 15.0");

    // By now the openpyxl half has run, and failures recorded there still count when the rest is
    // skipped.
    if (!SofficeAvailable())
        GTEST_SKIP() << "LibreOffice is not installed";
    // The flat export is one XML file, so a plain text search can check it without unpacking.
    const auto out = SofficeConvert(QStringLiteral("fods"), {target}, dir.path());
    ASSERT_EQ(out.size(), 1u);
    const std::string fods = ReadFile(out[0]);
    // In the print range the apostrophe of the name is doubled inside the quotes and then escaped
    // for XML: Arm's Load becomes 'Arm''s Load', with &apos; for each quote.
    for (const char* needle :
         {"table:name=\"Neu Ω\"", "new text</text:p>", "99.25", "<text:p>added</text:p>",
          "table:display=\"false\"",
          "table:print-ranges=\"&apos;Arm&apos;&apos;s Load&apos;.A1:&apos;Arm&apos;&apos;s Load&apos;.H40\"",
          "style:print-orientation=\"landscape\""}) {
        EXPECT_NE(fods.find(needle), std::string::npos) << needle;
    }
}

// Here LibreOffice makes the source itself, so both tools are needed from the start and the skips
// come before any work.
TEST(RoundTrip, PatchedLibreOfficeWorkbookReadsBackInOpenpyxl)
{
    if (!PythonAvailable())
        GTEST_SKIP() << "no python3";
    if (!SofficeAvailable())
        GTEST_SKIP() << "LibreOffice is not installed";
    QTemporaryDir dir;
    const QString csv = dir.filePath(QStringLiteral("made.csv"));
    // Three rows of two columns. The patches below overwrite A2 and B3 and create C4, in a row and
    // a column that the data does not reach.
    ASSERT_TRUE(WriteFile(csv, "name,count\nmold,3\nring,4\n"));
    const auto made = SofficeConvert(QStringLiteral("xlsx:Calc MS Excel 2007 XML"), {csv}, dir.path());
    ASSERT_EQ(made.size(), 1u);
    const QString target = dir.filePath(QStringLiteral("patched.xlsx"));

    XlsxPackageOwner owner;
    ASSERT_TRUE(LoadXlsxPackage(owner, made[0])) << XlsxPackageLastError(owner).toStdString();
    XlsxPackage& p = *owner;
    ASSERT_TRUE(AddWorksheetPart(p, QStringLiteral("Data")));
    ASSERT_TRUE(OpenSheetForPatch(p, 0));
    PatchInlineStringCell(p, 1, 0, QString::fromUtf8("Form 概要"));
    PatchNumberCell(p, 2, 1, 12.5);
    PatchBoolCell(p, 3, 2, false);
    PatchColumnWidth(p, 0, 25);
    PatchOrientation(p, true);
    PatchPaperSize(p, 8);
    PatchFitToPages(p, 2, 3);
    PatchZoom(p, 120);
    ASSERT_TRUE(PatchPrintArea(p, 0, 3, 0, 2));
    ASSERT_TRUE(OpenSheetForPatch(p, 1));
    PatchInlineStringCell(p, 0, 0, QStringLiteral("hidden data"));
    ASSERT_TRUE(PatchSheetHidden(p, true));
    ASSERT_TRUE(SaveXlsxPackage(owner, target)) << XlsxPackageLastError(owner).toStdString();
    // The part name comes from the loaded package, so the test does not rely on how LibreOffice
    // names its sheet part.
    ExpectSchemaOrder(target, owner->sheets[0].partPath);

    // Entries no patch touched inflate to the same bytes, in the same order, the new sheet last.
    const std::set<std::string> touched = {owner->sheets[0].partPath, "xl/workbook.xml",
                                           "xl/_rels/workbook.xml.rels", "[Content_Types].xml"};
    std::vector<std::string> expectedNames = EntryNames(made[0]);
    for (const std::string& n : expectedNames) {
        if (touched.count(n))
            continue;
        EXPECT_EQ(PartText(target, n), PartText(made[0], n)) << n;
    }
    // The loop above ran over the source names, so the added part can join the list only now.
    expectedNames.push_back(owner->sheets[1].partPath);
    EXPECT_EQ(EntryNames(target), expectedNames);

    // Reads a block of four rows by three columns, so that the cells beyond the CSV data show up
    // as None.
    const auto lines = Lines(RunPython(R"(
import sys, openpyxl
wb = openpyxl.load_workbook(sys.argv[1])
ws = wb.worksheets[0]
print([[c.value for c in row] for row in ws.iter_rows(min_row=1, max_row=4, max_col=3)])
print(ws.column_dimensions['A'].width, ws.page_setup.orientation, ws.page_setup.paperSize, ws.page_setup.fitToWidth, ws.page_setup.fitToHeight, ws.sheet_view.zoomScale)
print(ws.print_area, [s.sheet_state for s in wb.worksheets], wb.worksheets[1]['A1'].value)
)",
                                       {target}));
    // One entry for each print of the script; the asserted size guards the indexing below.
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0],
              "[['name', 'count', None], ['Form 概要', 3, None], ['ring', 12.5, None], [None, None, False]]");
    EXPECT_EQ(lines[1], "25.0 landscape 8 2 3 120");
    EXPECT_EQ(lines[2], "['$A$1:$C$4'] ['visible', 'hidden'] hidden data");

    // A headless export carries no view settings, so the zoom is judged by openpyxl alone.
    const auto out = SofficeConvert(QStringLiteral("fods"), {target}, dir.path());
    ASSERT_EQ(out.size(), 1u);
    const std::string fods = ReadFile(out[0]);
    // The sheet is called made after the CSV file, and a plain name like this stands in the print
    // range without quotes.
    for (const char* needle :
         {"<text:p>Form 概要</text:p>", "office:value=\"12.5\"", "<text:p>FALSE</text:p>",
          "<text:p>hidden data</text:p>", "table:display=\"false\"", "style:print-orientation=\"landscape\"",
          "table:print-ranges=\"made.A1:made.C4\""}) {
        EXPECT_NE(fods.find(needle), std::string::npos) << needle;
    }
    // The landscape page layout is A3 turned (16.54 x 11.69 in) and fits the sheet to 2 x 3 pages.
    std::string landscape;
    // Walks through the start tags of the page layouts and keeps the attributes of the last
    // landscape one. If there is none, the string stays empty and the four checks below fail.
    for (size_t at = fods.find("<style:page-layout-properties"); at != std::string::npos;
         at = fods.find("<style:page-layout-properties", at + 1)) {
        const std::string props = fods.substr(at, fods.find('>', at) - at);
        if (props.find("style:print-orientation=\"landscape\"") != std::string::npos)
            landscape = props;
    }
    // Only the first digits are compared, which leaves room for the rounding in the export: 16.54
    // matches 16.5.
    EXPECT_NE(landscape.find("fo:page-width=\"16.5"), std::string::npos) << landscape;
    EXPECT_NE(landscape.find("fo:page-height=\"11.6"), std::string::npos) << landscape;
    EXPECT_NE(landscape.find("style:scale-to-X=\"2\""), std::string::npos) << landscape;
    EXPECT_NE(landscape.find("style:scale-to-Y=\"3\""), std::string::npos) << landscape;
}
