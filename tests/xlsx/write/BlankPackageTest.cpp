// The blank one-sheet package of a new workbook.

#include "WriteTestSupport.h"

#include "xlsx/XlsxBlank.h"
#include "xlsx/XlsxCells.h"
#include "xlsx/XlsxPackage.h"
#include "xlsx/XlsxSheetRead.h"

using namespace wt;

namespace {

// Builds blank packages in temporary folders and checks them from several sides: the entry list,
// the package loader and cell reader, openpyxl, a LibreOffice conversion and the exact text of
// every part. The sheet name here has letters outside ASCII, so the tests using it also check that
// the name survives as UTF-8. The checks that need python3 or LibreOffice are skipped where the
// program is not installed.
const QString kSheetName = QString::fromUtf8("Übersicht 概要");

}  // namespace

// The package is read back first with the project's own loader and cell reader, then with
// openpyxl. The python part stands last because GTEST_SKIP leaves the test at once; by then the
// other checks have run.
TEST(BlankPackage, HoldsSixPartsInOrderAndReadsBackAsOneEmptySheet)
{
    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("blank.xlsx"));
    // With a file already at the target, the build has to replace it, not just create one.
    ASSERT_TRUE(WriteFile(target, "an older file"));
    QString error;
    ASSERT_TRUE(BuildBlankPackage(target, kSheetName, error)) << error.toStdString();
    // The order is that of the names' bytes: "[" comes before "_", and "_" before the small
    // letters, so "xl/_rels/" stands ahead of "xl/styles.xml".
    EXPECT_EQ(EntryNames(target),
              (std::vector<std::string>{"[Content_Types].xml", "_rels/.rels", "xl/_rels/workbook.xml.rels",
                                        "xl/styles.xml", "xl/workbook.xml", "xl/worksheets/sheet1.xml"}));
    const std::string sheet = PartText(target, "xl/worksheets/sheet1.xml");
    // rfind with position 0 can match only at the very start, so this is a starts-with test.
    EXPECT_EQ(sheet.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\"?>", 0), 0u);
    EXPECT_NE(sheet.find("<pageMargins left=\"0.7\" right=\"0.7\" top=\"0.75\" bottom=\"0.75\" "
                         "header=\"0.3\" footer=\"0.3\" />"),
              std::string::npos);

    XlsxPackageOwner owner;
    ASSERT_TRUE(LoadXlsxPackage(owner, target)) << XlsxPackageLastError(owner).toStdString();
    ASSERT_EQ(XlsxPackageSheetCount(owner), 1);
    EXPECT_EQ(XlsxPackageSheetName(owner, 0), kSheetName);
    EXPECT_EQ(owner->sheets[0].partPath, "xl/worksheets/sheet1.xml");
    // An empty sheet must still read as a success: ok tells it apart from a failed read, which
    // could have no cells either.
    const XlsxCellStore cells = ReadSheetCells(target, 0);
    EXPECT_TRUE(cells.ok);
    EXPECT_EQ(cells.CellCount(), 0u);

    if (!PythonAvailable())
        GTEST_SKIP() << "no python3";
    // openpyxl gives 1 for both max_row and max_column of a sheet without cells, and None as the
    // value of A1.
    EXPECT_EQ(RunPython(R"(
import sys, openpyxl
wb = openpyxl.load_workbook(sys.argv[1])
ws = wb.worksheets[0]
print(wb.sheetnames == ['Übersicht 概要'], ws.max_row, ws.max_column, ws['A1'].value)
)",
                        {target}),
              "True 1 1 None\n");
}

TEST(BlankPackage, LibreOfficeConvertsIt)
{
    if (!SofficeAvailable())
        GTEST_SKIP() << "LibreOffice is not installed";
    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("blank.xlsx"));
    QString error;
    ASSERT_TRUE(BuildBlankPackage(target, kSheetName, error));
    // The fods format is one flat XML file, not a zip, so the sheet name can be searched for in
    // the plain text of the result.
    const auto out = SofficeConvert(QStringLiteral("fods"), {target}, dir.path());
    // Has to stop the test on failure, because out[0] is read next.
    ASSERT_EQ(out.size(), 1u);
    EXPECT_NE(ReadFile(out[0]).find("table:name=\"Übersicht 概要\""), std::string::npos);
}

TEST(BlankPackage, EmptyNameAndMissingFolder)
{
    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("blank.xlsx"));
    QString error;
    // An empty name is accepted and written as it is; no default name takes its place.
    ASSERT_TRUE(BuildBlankPackage(target, QString(), error));
    pugi::xml_document wb;
    ASSERT_TRUE(ParsePart(target, "xl/workbook.xml", wb));
    // pugixml returns null handles for missing nodes, so the chain can be followed without a check
    // at each step.
    pugi::xml_attribute name = wb.child("workbook").child("sheets").child("sheet").attribute("name");
    // value() gives "" for a missing attribute as well, so only this check shows that the
    // attribute was written.
    ASSERT_TRUE(name);
    EXPECT_STREQ(name.value(), "");

    // The folder "nowhere" is not created, neither here nor by the build, so the call must fail
    // and name the full path.
    const QString missing = dir.filePath(QStringLiteral("nowhere/blank.xlsx"));
    EXPECT_FALSE(BuildBlankPackage(missing, QStringLiteral("S"), error));
    EXPECT_EQ(error, QStringLiteral("cannot write file: ") + missing);
}

TEST(BlankPackage, PartsHoldExactlyTheFixedDocuments)
{
    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("blank.xlsx"));
    QString error;
    // The name holds the characters XML treats specially. In the workbook part below, & becomes
    // &amp;, the quotes &quot; and < becomes &lt;, while > and the two UTF-8 bytes of the umlaut
    // stay as they are.
    ASSERT_TRUE(BuildBlankPackage(target, QString::fromUtf8("A&B \"<\xC3\x9C>\""), error))
        << error.toStdString();
    // Every part starts with this declaration and its line break; the comparison is on exact text,
    // so indentation and the space before "/>" count too.
    const std::string decl = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    const std::string main = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
    const std::string rel = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
    const std::string pkg = "http://schemas.openxmlformats.org/package/2006/relationships";
    const std::string ooxml = "application/vnd.openxmlformats-officedocument.spreadsheetml.";
    // Pairs of part name and full text. The worksheet must stay the last pair, because the check
    // at the end takes it with parts.back(). Ids have to agree across the parts: the workbook's
    // sheet uses rId1, which its relationships lead to worksheets/sheet1.xml, and rId2 leads to
    // the styles.
    const std::vector<std::pair<std::string, std::string>> parts = {
        {"[Content_Types].xml",
         decl
             + "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">\n"
               "  <Default Extension=\"rels\" "
               "ContentType=\"application/vnd.openxmlformats-package.relationships+xml\" />\n"
               "  <Default Extension=\"xml\" ContentType=\"application/xml\" />\n"
               "  <Override PartName=\"/xl/workbook.xml\" ContentType=\""
             + ooxml
             + "sheet.main+xml\" />\n"
               "  <Override PartName=\"/xl/worksheets/sheet1.xml\" ContentType=\""
             + ooxml
             + "worksheet+xml\" />\n"
               "  <Override PartName=\"/xl/styles.xml\" ContentType=\""
             + ooxml
             + "styles+xml\" />\n"
               "</Types>\n"},
        {"_rels/.rels", decl + "<Relationships xmlns=\"" + pkg
                            + "\">\n"
                              "  <Relationship Id=\"rId1\" Type=\""
                            + rel
                            + "/officeDocument\" Target=\"xl/workbook.xml\" />\n"
                              "</Relationships>\n"},
        {"xl/workbook.xml", decl + "<workbook xmlns=\"" + main + "\" xmlns:r=\"" + rel
                                + "\">\n"
                                  "  <bookViews>\n    <workbookView />\n  </bookViews>\n"
                                  "  <sheets>\n    <sheet name=\"A&amp;B &quot;&lt;\xC3\x9C>&quot;\" "
                                  "sheetId=\"1\" r:id=\"rId1\" />\n  </sheets>\n"
                                  "</workbook>\n"},
        {"xl/_rels/workbook.xml.rels", decl + "<Relationships xmlns=\"" + pkg
                                           + "\">\n"
                                             "  <Relationship Id=\"rId1\" Type=\""
                                           + rel
                                           + "/worksheet\" Target=\"worksheets/sheet1.xml\" />\n"
                                             "  <Relationship Id=\"rId2\" Type=\""
                                           + rel
                                           + "/styles\" Target=\"styles.xml\" />\n"
                                             "</Relationships>\n"},
        {"xl/styles.xml",
         decl + "<styleSheet xmlns=\"" + main
             + "\">\n"
               "  <fonts count=\"1\">\n    <font>\n      <sz val=\"11\" />\n      <name val=\"Calibri\" />\n"
               "      <family val=\"2\" />\n    </font>\n  </fonts>\n"
               "  <fills count=\"2\">\n    <fill>\n      <patternFill patternType=\"none\" />\n    </fill>\n"
               "    <fill>\n      <patternFill patternType=\"gray125\" />\n    </fill>\n  </fills>\n"
               "  <borders count=\"1\">\n    <border>\n      <left />\n      <right />\n      <top />\n"
               "      <bottom />\n      <diagonal />\n    </border>\n  </borders>\n"
               "  <cellStyleXfs count=\"1\">\n    <xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" "
               "borderId=\"0\" />\n  </cellStyleXfs>\n"
               "  <cellXfs count=\"1\">\n    <xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"0\" "
               "xfId=\"0\" />\n  </cellXfs>\n"
               "  <cellStyles count=\"1\">\n    <cellStyle name=\"Normal\" xfId=\"0\" builtinId=\"0\" />\n  "
               "</cellStyles>\n"
               "  <dxfs count=\"0\" />\n"
               "  <tableStyles count=\"0\" defaultTableStyle=\"TableStyleMedium2\" "
               "defaultPivotStyle=\"PivotStyleLight16\" />\n"
               "</styleSheet>\n"},
        {"xl/worksheets/sheet1.xml",
         decl + "<worksheet xmlns=\"" + main + "\" xmlns:r=\"" + rel
             + "\">\n"
               "  <dimension ref=\"A1\" />\n"
               "  <sheetViews>\n    <sheetView workbookViewId=\"0\" />\n  </sheetViews>\n"
               "  <sheetFormatPr defaultRowHeight=\"15\" />\n"
               "  <sheetData />\n"
               "  <pageMargins left=\"0.7\" right=\"0.7\" top=\"0.75\" bottom=\"0.75\" header=\"0.3\" "
               "footer=\"0.3\" />\n"
               "</worksheet>\n"},
    };
    // The part name is added to the message, since a failed comparison alone would not say which
    // part differs.
    for (const auto& [name, text] : parts)
        EXPECT_EQ(PartText(target, name), text) << name;
    // The worksheet document made on its own must serialize, with the default layout, to the same
    // text the package holds.
    pugi::xml_document blank;
    WriteBlankWorksheetXml(blank);
    EXPECT_EQ(SerializeXmlDocument(blank), parts.back().second);
}
