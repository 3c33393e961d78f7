// The blank one-sheet package of a new workbook.

#include "WriteTestSupport.h"

#include "xlsx/XlsxBlank.h"
#include "xlsx/XlsxCells.h"
#include "xlsx/XlsxPackage.h"

using namespace wt;

namespace {

const QString kSheetName = QString::fromUtf8("Übersicht 概要");

}  // namespace

TEST(BlankPackage, HoldsSixPartsInOrderAndReadsBackAsOneEmptySheet) {
    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("blank.xlsx"));
    ASSERT_TRUE(WriteFile(target, "an older file"));
    QString error;
    ASSERT_TRUE(BuildBlankPackage(target, kSheetName, error)) << error.toStdString();
    EXPECT_EQ(EntryNames(target),
              (std::vector<std::string>{"[Content_Types].xml", "_rels/.rels",
                                        "xl/_rels/workbook.xml.rels", "xl/styles.xml",
                                        "xl/workbook.xml", "xl/worksheets/sheet1.xml"}));
    const std::string sheet = PartText(target, "xl/worksheets/sheet1.xml");
    EXPECT_EQ(sheet.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\"?>", 0), 0u);
    EXPECT_NE(sheet.find("<pageMargins left=\"0.7\" right=\"0.7\" top=\"0.75\" bottom=\"0.75\" "
                         "header=\"0.3\" footer=\"0.3\" />"),
              std::string::npos);

    XlsxPackageOwner owner;
    ASSERT_TRUE(LoadXlsxPackage(owner, target)) << XlsxPackageLastError(owner).toStdString();
    ASSERT_EQ(XlsxPackageSheetCount(owner), 1);
    EXPECT_EQ(XlsxPackageSheetName(owner, 0), kSheetName);
    EXPECT_EQ(owner->sheets[0].partPath, "xl/worksheets/sheet1.xml");
    const XlsxCellStore cells = ReadSheetCells(target, 0);
    EXPECT_TRUE(cells.ok);
    EXPECT_TRUE(cells.cells.empty());

    if (!PythonAvailable()) GTEST_SKIP() << "no python3";
    EXPECT_EQ(RunPython(R"(
import sys, openpyxl
wb = openpyxl.load_workbook(sys.argv[1])
ws = wb.worksheets[0]
print(wb.sheetnames == ['Übersicht 概要'], ws.max_row, ws.max_column, ws['A1'].value)
)", {target}),
              "True 1 1 None\n");
}

TEST(BlankPackage, LibreOfficeConvertsIt) {
    if (!SofficeAvailable()) GTEST_SKIP() << "LibreOffice is not installed";
    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("blank.xlsx"));
    QString error;
    ASSERT_TRUE(BuildBlankPackage(target, kSheetName, error));
    const auto out = SofficeConvert(QStringLiteral("fods"), {target}, dir.path());
    ASSERT_EQ(out.size(), 1u);
    EXPECT_NE(ReadFile(out[0]).find("table:name=\"Übersicht 概要\""), std::string::npos);
}

TEST(BlankPackage, EmptyNameAndMissingFolder) {
    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("blank.xlsx"));
    QString error;
    ASSERT_TRUE(BuildBlankPackage(target, QString(), error));
    pugi::xml_document wb;
    ASSERT_TRUE(ParsePart(target, "xl/workbook.xml", wb));
    pugi::xml_attribute name = wb.child("workbook").child("sheets").child("sheet").attribute("name");
    ASSERT_TRUE(name);
    EXPECT_STREQ(name.value(), "");

    const QString missing = dir.filePath(QStringLiteral("nowhere/blank.xlsx"));
    EXPECT_FALSE(BuildBlankPackage(missing, QStringLiteral("S"), error));
    EXPECT_EQ(error, QStringLiteral("cannot write file: ") + missing);
}
