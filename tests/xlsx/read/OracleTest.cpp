// Workbooks written by real outside programs (openpyxl, LibreOffice), read by us and compared
// with what openpyxl itself reads from them.
#include "ReadTestSupport.h"
#include "xlsx/XlsxWorkbook.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include <set>
#include <tuple>

using namespace xread;

namespace {

// The script has two modes used below: "openpyxl" writes a workbook to the given path, and "dump"
// prints what openpyxl reads from one as JSON.
const QString kScript = QStringLiteral(HV_SOURCE_DIR "/tests/xlsx/read/make_fixtures.py");
// A flat ODS with texts (one in two paragraphs), numbers, booleans, a formula, a merge and a
// second sheet whose only cell lies far out.
const char kFods[] = R"FODS(<?xml version="1.0" encoding="UTF-8"?>
<office:document xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0"
 xmlns:table="urn:oasis:names:tc:opendocument:xmlns:table:1.0"
 xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0"
 xmlns:of="urn:oasis:names:tc:opendocument:xmlns:of:1.2"
 office:version="1.2" office:mimetype="application/vnd.oasis.opendocument.spreadsheet">
 <office:body><office:spreadsheet>
  <table:table table:name="Molds">
   <table:table-row>
    <table:table-cell office:value-type="string"><text:p>Name</text:p></table:table-cell>
    <table:table-cell office:value-type="float" office:value="12.5"><text:p>12.5</text:p></table:table-cell>
    <table:table-cell office:value-type="boolean" office:boolean-value="true"><text:p>TRUE</text:p></table:table-cell>
    <table:table-cell table:number-columns-spanned="2" table:number-rows-spanned="2" office:value-type="string"><text:p>merged</text:p></table:table-cell>
    <table:covered-table-cell/>
   </table:table-row>
   <table:table-row>
    <table:table-cell office:value-type="string"><text:p>Tank ÄÖ 機械</text:p></table:table-cell>
    <table:table-cell table:formula="of:=[.B1]*2" office:value-type="float" office:value="25"><text:p>25</text:p></table:table-cell>
    <table:table-cell office:value-type="boolean" office:boolean-value="false"><text:p>FALSE</text:p></table:table-cell>
    <table:covered-table-cell table:number-columns-repeated="2"/>
   </table:table-row>
   <table:table-row>
    <table:table-cell office:value-type="string"><text:p>Name</text:p></table:table-cell>
    <table:table-cell office:value-type="float" office:value="-0.000123"><text:p>-0.000123</text:p></table:table-cell>
    <table:table-cell/>
    <table:table-cell office:value-type="string"><text:p>two</text:p><text:p>lines</text:p></table:table-cell>
    <table:table-cell office:value-type="float" office:value="1234567.891"><text:p>1234567.891</text:p></table:table-cell>
   </table:table-row>
  </table:table>
  <table:table table:name="Second">
   <table:table-row table:number-rows-repeated="3"><table:table-cell/></table:table-row>
   <table:table-row>
    <table:table-cell table:number-columns-repeated="5"/>
    <table:table-cell office:value-type="string"><text:p>far</text:p></table:table-cell>
   </table:table-row>
  </table:table>
 </office:spreadsheet></office:body>
</office:document>
)FODS";

// Matches by suffix because the list holds full paths in a temporary folder whose name differs
// from run to run. An empty list gives false.
bool Has(const std::vector<QString>& files, const QString& ending)
{
    for (const QString& f : files)
        if (f.endsWith(ending))
            return true;
    return false;
}

// The suite shares one temporary folder and the list of workbooks made in it, both static because
// the suite-level functions run without a fixture object. SetUpTestSuite adds the openpyxl
// workbook, ConvertWithLibreOffice adds its own on request, and CompareWithOracle checks one path
// from the list against the script's dump.
class OracleTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        dir_ = new QTemporaryDir();
        const QString openpyxlBook = dir_->filePath(QStringLiteral("openpyxl.xlsx"));
        // Run is qualified because testing::Test has a private member of that name, which an
        // unqualified call inside the class would find first.
        const ProcessResult made = xread::Run(QStringLiteral("/usr/bin/python3"),
                                              {kScript, QStringLiteral("openpyxl"), openpyxlBook});
        // A failure is not reported here. The path just stays off the list, and the test that
        // needs the workbook fails on its Has check.
        if (made.exitCode == 0)
            files_.push_back(openpyxlBook);
    }

    // Converts the flat ODS and a CSV file with LibreOffice, once per test program.
    static void ConvertWithLibreOffice()
    {
        const QString soffice = hvtest::SofficePath();
        // The presence of book.xlsx in the list marks the conversion as done, so a second call
        // costs nothing.
        if (soffice.isEmpty() || Has(files_, QStringLiteral("book.xlsx")))
            return;
        QFile fods(dir_->filePath(QStringLiteral("book.fods")));
        fods.open(QIODevice::WriteOnly);
        fods.write(kFods);
        // Closed before the converter starts, so that the buffered text is on disk when the other
        // process reads it.
        fods.close();
        QFile csv(dir_->filePath(QStringLiteral("list.csv")));
        csv.open(QIODevice::WriteOnly);
        // The rows cover an empty field in the middle and one at the end, a quoted comma, a
        // negative number and exponent notation. The escaped bytes are the UTF-8 form of 機械, and
        // the comma after them ends the last hex escape.
        csv.write(
            "Name,Count,Weight\nTank,3,12.5\nDrum,,0.25\n\"Quoted, text\",-7,1e3\n"
            "\xE6\xA9\x9F\xE6\xA2\xB0,0.1,\n");
        csv.close();
        const QString out = dir_->filePath(QStringLiteral("lo"));
        // A profile of its own keeps this run apart from a LibreOffice the user may have open,
        // which could otherwise take over the command. One call converts both inputs, and each
        // result keeps its base name, so book.fods becomes lo/book.xlsx.
        xread::Run(
            soffice,
            {QStringLiteral("--headless"), QStringLiteral("--norestore"),
             QStringLiteral("-env:UserInstallation=file://") + dir_->filePath(QStringLiteral("profile")),
             QStringLiteral("--convert-to"), QStringLiteral("xlsx"), QStringLiteral("--outdir"), out,
             dir_->filePath(QStringLiteral("book.fods")), dir_->filePath(QStringLiteral("list.csv"))});
        // The exit code says little; the files say whether it worked.
        for (const char* name : {"book.xlsx", "list.xlsx"})
            if (QFile::exists(out + QLatin1Char('/') + QLatin1String(name)))
                files_.push_back(out + QLatin1Char('/') + QLatin1String(name));
    }
    static void TearDownTestSuite()
    {
        // Deleting the object also removes the folder with its workbooks, so the paths in the list
        // are dropped too. Resetting both lets the suite be set up again when the tests are
        // repeated in one process.
        delete dir_;
        dir_ = nullptr;
        files_.clear();
    }

    // Returns one JSON object per sheet. The exit code is checked with EXPECT because ASSERT
    // cannot be used in a function that returns a value; output that does not parse gives an empty
    // array, which CompareWithOracle rejects.
    static QJsonArray Oracle(const QString& path)
    {
        const ProcessResult r =
            xread::Run(QStringLiteral("/usr/bin/python3"), {kScript, QStringLiteral("dump"), path});
        EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
        return QJsonDocument::fromJson(r.out.toUtf8()).array();
    }

    // Checks the names, used widths, cells and merges of each sheet. The ASSERT lines leave only
    // this function, so a caller looping over several workbooks still goes on to the next one.
    static void CompareWithOracle(const QString& path)
    {
        SCOPED_TRACE(path.toStdString());
        const QJsonArray sheets = Oracle(path);
        ASSERT_FALSE(sheets.isEmpty());
        XlsxWorkbook workbook;
        ASSERT_TRUE(workbook.Open(path)) << workbook.LastError();
        // The loop pairs sheets by position, so the counts must agree before any index is used.
        ASSERT_EQ(workbook.SheetCount(), sheets.size());
        for (int i = 0; i < workbook.SheetCount(); ++i) {
            const QJsonObject expected = sheets[i].toObject();
            XlsxWorksheet* sheet = workbook.Sheet(i);
            SCOPED_TRACE(expected[QStringLiteral("name")].toString().toStdString());
            EXPECT_EQ(*workbook.SheetName(i), expected[QStringLiteral("name")].toString());
            EXPECT_EQ(sheet->UsedColumnCount(), expected[QStringLiteral("used")].toInt());

            // The loop over the expected cells can't notice a cell that only our reader found.
            // Comparing the counts closes that gap: equal counts plus a match for each expected
            // cell leave no room for extras. Stored cells of type Empty are left out of the count.
            int nonEmpty = 0;
            for (std::size_t k = 0; k < sheet->parsedCells.CellCount(); ++k) {
                const std::int64_t key = sheet->parsedCells.KeyAt(k);
                if (sheet->CellType(CellKeyRow(key), CellKeyColumn(key)) != XlsxCellKind::Empty)
                    ++nonEmpty;
            }
            const QJsonArray cells = expected[QStringLiteral("cells")].toArray();
            EXPECT_EQ(nonEmpty, cells.size());
            for (const QJsonValue& v : cells) {
                const QJsonArray c = v.toArray();
                const int row = c[0].toInt(), column = c[1].toInt();
                // The cast works only while the values of XlsxCellKind agree with the numbers the
                // script prints, so renumbering the enum means changing the script too.
                const auto kind = static_cast<XlsxCellKind>(c[2].toInt());  // the oracle's 0-3
                SCOPED_TRACE(testing::Message() << "cell " << row << "," << column);
                EXPECT_EQ(sheet->CellType(row, column), kind);
                if (kind == XlsxCellKind::Number) {
                    // Compared exactly, with no tolerance, so a number that is off by its last bit
                    // fails.
                    EXPECT_EQ(sheet->CellNumber(row, column), c[3].toDouble());
                } else if (kind == XlsxCellKind::Text) {
                    EXPECT_EQ(sheet->CellText(row, column), c[3].toString());
                } else if (kind == XlsxCellKind::Boolean) {
                    EXPECT_EQ(sheet->CellText(row, column),
                              c[3].toBool() ? QStringLiteral("TRUE") : QStringLiteral("FALSE"));
                }
            }

            // Sets make the order of the merges irrelevant. Each tuple is first row, last row,
            // first column, last column, counted from zero: the 2 by 2 merge at D1 of the flat ODS
            // is (0, 1, 3, 4).
            std::set<std::tuple<int, int, int, int>> expectedMerges, merges;
            for (const QJsonValue& v : expected[QStringLiteral("merges")].toArray()) {
                const QJsonArray m = v.toArray();
                expectedMerges.emplace(m[0].toInt(), m[1].toInt(), m[2].toInt(), m[3].toInt());
            }
            for (const XlsxMergeRange& m : sheet->parsedCells.merges)
                merges.emplace(m.firstRow, m.lastRow, m.firstColumn, m.lastColumn);
            EXPECT_EQ(merges, expectedMerges);
        }
    }

    // Owned by the suite: created in SetUpTestSuite and deleted in TearDownTestSuite.
    static QTemporaryDir* dir_;
    static std::vector<QString> files_;
};

QTemporaryDir* OracleTest::dir_ = nullptr;
std::vector<QString> OracleTest::files_;

}  // namespace

// A missing openpyxl fails this test instead of skipping it. After the comparison, a few values
// are checked against literals, so these do not depend on what the script prints.
TEST_F(OracleTest, OpenpyxlWorkbookReadsAsOpenpyxlReadsIt)
{
    ASSERT_TRUE(Has(files_, QStringLiteral("openpyxl.xlsx"))) << "openpyxl could not write its fixture";
    const QString path = dir_->filePath(QStringLiteral("openpyxl.xlsx"));
    CompareWithOracle(path);
    // openpyxl writes absolute relationship targets; the third sheet has no cells.
    XlsxWorkbook workbook;
    ASSERT_TRUE(workbook.Open(path));
    EXPECT_EQ(*workbook.SheetName(1), QStringLiteral("Equipment 機械"));
    // Rows and columns count from zero, so this is C2.
    EXPECT_EQ(workbook.Sheet(0)->CellType(1, 2), XlsxCellKind::Boolean);
    // Fifteen digits come back in full, without an exponent, while the small value below keeps its
    // exponent form.
    EXPECT_EQ(workbook.Sheet(0)->CellText(2, 7), QStringLiteral("123456789012345"));
    EXPECT_EQ(workbook.Sheet(0)->CellText(9, 5), QStringLiteral("1e-07"));
    EXPECT_EQ(workbook.Sheet(2)->UsedColumnCount(), 0);
}

// Skips only where LibreOffice is not installed. Once it is found, a conversion that leaves no
// workbook is a failure.
TEST_F(OracleTest, LibreOfficeWorkbooksReadAsOpenpyxlReadsThem)
{
    if (hvtest::SofficePath().isEmpty())
        GTEST_SKIP() << "no LibreOffice";
    ConvertWithLibreOffice();
    ASSERT_TRUE(Has(files_, QStringLiteral("book.xlsx")));
    ASSERT_TRUE(Has(files_, QStringLiteral("list.xlsx")));
    // The list also holds the openpyxl workbook when that was written, and the test above already
    // compares it.
    for (const QString& path : files_)
        if (!path.endsWith(QStringLiteral("openpyxl.xlsx")))
            CompareWithOracle(path);
    // LibreOffice stores texts as shared strings.
    XlsxWorkbook workbook;
    ASSERT_TRUE(workbook.Open(dir_->filePath(QStringLiteral("lo/book.xlsx"))));
    EXPECT_EQ(workbook.Sheet(0)->CellText(1, 0), QStringLiteral("Tank ÄÖ 機械"));
    EXPECT_EQ(workbook.Sheet(0)->CellNumber(1, 1), 25.0);  // the formula's stored value
}
