// What a save keeps as it was: texts with carriage returns, in sheets the save only passes
// through and in cells it writes; and what it adds: the request to recalculate formulas.

#include "BookTestSupport.h"

namespace {

using bt::NewWorkbook;

// Texts with carriage returns alone, before line feeds, at either end and doubled.
const std::vector<QString> kCrTexts = {
    QStringLiteral("a\r\nb"), QStringLiteral("a\rb"),     QStringLiteral("\r"),
    QStringLiteral("x\r"),    QStringLiteral("\r\n\r\n"), QStringLiteral("\ra\r\r\nb\n"),
};

// Python literals of the texts, one per line of a script's output.
QString PythonReprs(const std::vector<QString>& texts)
{
    QString out;
    for (const QString& t : texts) {
        QString repr = t;
        repr.replace(QStringLiteral("\r"), QStringLiteral("\\r"))
            .replace(QStringLiteral("\n"), QStringLiteral("\\n"));
        out += QLatin1Char('\'') + repr + QStringLiteral("'\n");
    }
    return out;
}

// The part of a flat ODS export that holds one table.
std::string TableOf(const std::string& fods, const std::string& name)
{
    const size_t start = fods.find("<table:table table:name=\"" + name + "\"");
    if (start == std::string::npos)
        return std::string();
    return fods.substr(start, fods.find("</table:table>", start) - start);
}

}  // namespace

// openpyxl writes the texts in columns A and B of one sheet; the layer reads them, writes the
// same texts again into column B and changes a cell of another sheet. Every sheet is written
// anew, yet the layer, openpyxl and LibreOffice read every text as it was.
TEST(SaveKeeps, CarriageReturnsInTextCells)
{
    if (!bt::PythonAvailable())
        GTEST_SKIP() << "no python3";
    QTemporaryDir dir;
    const QString source = dir.filePath(QStringLiteral("source.xlsx"));
    const QString saved = dir.filePath(QStringLiteral("saved.xlsx"));
    QString literals;
    for (const QString& t : kCrTexts)
        literals += PythonReprs({t}).trimmed() + QLatin1Char(',');
    bt::RunPython((QStringLiteral(R"(
import sys, openpyxl
texts = [)") + literals
                   + QStringLiteral(R"(]
wb = openpyxl.Workbook()
ws = wb.active
ws.title = 'Texts'
for i, t in enumerate(texts, 1):
    ws.cell(row=i, column=1, value=t)
    ws.cell(row=i, column=2, value=t)
wb.create_sheet('Other')['A1'] = 1
wb.save(sys.argv[1])
)"))
                      .toStdString(),
                  {source});

    auto w = NewWorkbook();
    ASSERT_TRUE(w->Open(source)) << w->LastError();
    XlsxWorksheet* texts = w->Sheet(0);
    for (size_t i = 0; i < kCrTexts.size(); ++i) {
        const int row = static_cast<int>(i);
        EXPECT_EQ(texts->CellText(row, 0), kCrTexts[i]) << "as openpyxl wrote it, row " << row;
        ASSERT_TRUE(texts->SetCellText(row, 1, kCrTexts[i]));
    }
    w->Sheet(1)->SetCellNumber(0, 0, 2);
    ASSERT_TRUE(w->Save(saved)) << w->LastError();

    auto back = NewWorkbook();
    ASSERT_TRUE(back->Open(saved)) << back->LastError();
    for (size_t i = 0; i < kCrTexts.size(); ++i) {
        const int row = static_cast<int>(i);
        EXPECT_EQ(back->Sheet(0)->CellText(row, 0), kCrTexts[i]) << "passed through, row " << row;
        EXPECT_EQ(back->Sheet(0)->CellText(row, 1), kCrTexts[i]) << "written, row " << row;
    }
    EXPECT_EQ(back->Sheet(1)->CellNumber(0, 0), 2.0);

    const std::string reprs = PythonReprs(kCrTexts).toStdString();
    const char* script = R"(
import sys, openpyxl
ws = openpyxl.load_workbook(sys.argv[1])['Texts']
for column in 'AB':
    for cell in ws[column]:
        print(repr(cell.value))
)";
    EXPECT_EQ(bt::RunPython(script, {saved}), reprs + reprs);

    // LibreOffice shows the saved texts as it shows those openpyxl wrote.
    if (!bt::SofficeAvailable())
        GTEST_SKIP() << "LibreOffice is not installed";
    const auto out = bt::SofficeConvert(QStringLiteral("fods"), {source, saved}, dir.path());
    ASSERT_EQ(out.size(), 2u);
    const std::string expected = TableOf(bt::ReadFile(out[0]), "Texts");
    ASSERT_NE(expected.find("&#x0d;"), std::string::npos) << "LibreOffice kept no CR at all";
    EXPECT_EQ(TableOf(bt::ReadFile(out[1]), "Texts"), expected);
}

// A formula's stored result no longer matches cells a save changed: the saved workbook asks
// the program that opens it to recalculate. A save that changes no cell leaves that alone, and
// so does one of a workbook without formulas.
TEST(SaveKeeps, ChangedCellsAskForRecalculationOnLoad)
{
    QTemporaryDir dir;
    const QString source = dir.filePath(QStringLiteral("source.xlsx"));
    {
        auto w = NewWorkbook();
        w->AddSheet(QStringLiteral("Data"));
        ASSERT_TRUE(w->Save(source)) << w->LastError();
    }
    // As a spreadsheet program leaves it: a formula with its result and calculation settings.
    std::string workbookXml = bt::PartText(source, "xl/workbook.xml");
    workbookXml.replace(workbookXml.find("</workbook>"), 11, "<calcPr calcId=\"191029\"/></workbook>");
    std::string sheetXml = bt::PartText(source, "xl/worksheets/sheet1.xml");
    const size_t data = sheetXml.find("<sheetData");
    sheetXml.replace(data, sheetXml.find("/>", data) + 2 - data,
                     "<sheetData><row r=\"1\"><c r=\"A1\"><v>1</v></c><c "
                     "r=\"B1\"><f>A1*2</f><v>2</v></c></row></sheetData>");
    {
        XlsxPackageOwner owner;
        ASSERT_TRUE(LoadXlsxPackage(owner, source));
        SetTextOverride(*owner, "xl/workbook.xml", workbookXml);
        SetTextOverride(*owner, "xl/worksheets/sheet1.xml", sheetXml);
        ASSERT_TRUE(SaveXlsxPackage(owner, source)) << XlsxPackageLastError(owner).toStdString();
    }
    auto calcPr = [](const QString& file) {
        pugi::xml_document doc;
        bt::ParsePart(file, "xl/workbook.xml", doc);
        return wt::Xml(doc.child("workbook").child("calcPr"));
    };

    const QString widthOnly = dir.filePath(QStringLiteral("width.xlsx"));
    const QString edited = dir.filePath(QStringLiteral("edited.xlsx"));
    auto w = NewWorkbook();
    ASSERT_TRUE(w->Open(source)) << w->LastError();
    w->Sheet(0)->SetColumnWidth(0, 0, 20);
    ASSERT_TRUE(w->Save(widthOnly)) << w->LastError();
    EXPECT_EQ(calcPr(widthOnly), "<calcPr calcId=\"191029\"/>");
    w->Sheet(0)->SetCellNumber(0, 0, 5);
    ASSERT_TRUE(w->Save(edited)) << w->LastError();
    EXPECT_EQ(calcPr(edited), "<calcPr calcId=\"191029\" fullCalcOnLoad=\"1\"/>");

    // A new workbook is all changed cells, but without a formula nothing needs recalculating.
    const QString fresh = dir.filePath(QStringLiteral("new.xlsx"));
    auto n = NewWorkbook();
    n->AddSheet(QStringLiteral("S"))->SetCellText(0, 0, QStringLiteral("x"));
    ASSERT_TRUE(n->Save(fresh)) << n->LastError();
    EXPECT_EQ(calcPr(fresh), "");

    if (!bt::PythonAvailable())
        GTEST_SKIP() << "no python3";
    EXPECT_EQ(bt::RunPython(R"(
import sys, openpyxl
wb = openpyxl.load_workbook(sys.argv[1])
print(wb.calculation.calcId, wb.calculation.fullCalcOnLoad, wb.active['A1'].value, wb.active['B1'].value)
)",
                            {edited}),
              "191029 True 5 =A1*2\n");
}
