#include "tests/workbooks/masterdata/MasterdataTestSupport.h"

#include "workbooks/MasterData.h"

#include <cmath>

namespace {

TEST(MasterDataRecord, NewMoldKeepsTheImportMarkedDefaults)
{
    const MoldRecord mold;
    EXPECT_EQ(mold.reservedIndex, -1);
    EXPECT_TRUE(mold.qAvailable);
    EXPECT_FALSE(mold.qReserved);
    EXPECT_EQ(mold.partsPerCycle, 1);
    EXPECT_EQ(mold.colorRgb, -1);
}

TEST(MasterDataRecord, CopyAndDestroy)
{
    MasterData source;
    source.workbookPath = QStringLiteral("/plant/主数据.xlsx");
    source.molds.resize(2);
    source.molds[1].name = QStringLiteral("Tank");
    source.arms.resize(1);
    source.messages = {QStringLiteral("第 2 行尺寸数据不足：")};
    MasterData copy;
    CopyMasterData(copy, source);
    EXPECT_EQ(copy, source);
    DestroyMasterData(source);
    EXPECT_TRUE(source.workbookPath.isEmpty() && source.molds.empty() && source.arms.empty()
                && source.messages.empty());
    EXPECT_EQ(copy.molds[1].name, QStringLiteral("Tank"));
}

TEST(SheetAccess, NormalizeHeaderText)
{
    const struct {
        const char16_t* header;
        const char16_t* normalized;
    } cases[] = {
        {u"长(cm)", u"长cm"},
        {u"长（cm）", u"长cm"},
        {u"Model ID", u"modelid"},
        {u"L臂模盘Y/mm", u"l臂模盘ymm"},
        {u"Weight (kg)", u"weightkg"},
        {u" a_b-c*d:e[f]g\\h{i}j：k\t\r\n", u"abcdefghijk"},
        {u"No.#,x", u"no.#,x"},
        {u"直臂　模盘", u"直臂模盘"},  // a full-width space is a blank too
        {u"", u""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(NormalizeHeaderText(QString::fromUtf16(c.header)), QString::fromUtf16(c.normalized))
            << QString::fromUtf16(c.header).toStdString();
    }
}

class SheetAccessBook : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        dir_ = new QTemporaryDir();
        path_ = dir_->path() + QStringLiteral("/cells.xlsx");
        mdt::SheetSpec headers{QStringLiteral("headers"), {}};
        // Column: 0 containment candidate, 1 exact match further right, 2 short header, ...
        headers.rows.push_back(mdt::Row(
            {u"模具重量(kg)", u"Weight (kg)", u"重量", u"Name", u"MoldCount", 12.0, u"（产品名称）"}));
        mdt::SheetSpec cells{QStringLiteral("cells"), {}};
        cells.rows.push_back(mdt::Row({12.0, 0.5, 1e20, true, false, u" 12.5\t", u"12,5", u"  ", u"-3e2",
                                       u"12.5 kg", 1.234567890123457e17, 1.0 / 3.0}));
        ASSERT_TRUE(mdt::WriteBook(path_, {headers, cells}));
    }
    static void TearDownTestSuite()
    {
        delete dir_;
        dir_ = nullptr;
    }
    static QTemporaryDir* dir_;
    static QString path_;
};
QTemporaryDir* SheetAccessBook::dir_ = nullptr;
QString SheetAccessBook::path_;

// One field alone: the leftmost header naming one of its aliases, with or without a bracketed
// unit; a header merely containing an alias names nothing.
TEST_F(SheetAccessBook, AFieldIsReadOnlyFromAHeaderNamingOneOfItsAliases)
{
    mdt::WorkbookPtr book = mdt::OpenBook(path_);
    XlsxWorksheet& sheet = *book->Sheet(0);
    const struct {
        QStringList aliases;
        int column;
    } cases[] = {
        // Weight (kg) is WeightKg as a whole; 模具重量(kg) names 模具重量 only with its unit dropped.
        {{u"模具重量"_qs, u"重"_qs, u"Weight"_qs, u"WeightKg"_qs}, 1},
        {{u"Weight"_qs}, 1},
        {{u"模具重量"_qs}, 0},
        // Short aliases match only exactly: "重" is not 重量.
        {{u"重"_qs}, -1},
        {{u"重量"_qs}, 2},
        // The alias "Mold" is contained in moldcount, which names no mold.
        {{u"产品名称"_qs, u"Name"_qs, u"Mold"_qs}, 3},
        {{u"Mold"_qs}, -1},
        // A number header reads as its text.
        {{u"12"_qs}, 5},
        // Full-width parentheses are dropped before comparing.
        {{u"产品名称"_qs}, 6},
        {{u"Nothing here"_qs}, -1},
        {{}, -1},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(MapHeaderFields(sheet, {c.aliases}).columns.front(), c.column)
            << c.aliases.join(u'|').toStdString();
    }
}

TEST_F(SheetAccessBook, CellsReadAsTextAndAsNumbers)
{
    mdt::WorkbookPtr book = mdt::OpenBook(path_);
    XlsxWorksheet& sheet = *book->Sheet(1);
    const struct {
        int column;
        const char16_t* text;
        double number;
    } cases[] = {
        {0, u"12", 12.0},
        {1, u"0.5", 0.5},
        {2, u"1e+20", 1e20},
        {3, u"", 1.0},  // a TRUE cell
        {4, u"", 0.0},  // a FALSE cell
        {5, u"12.5", 12.5},
        {6, u"12,5", 0.0},
        {7, u"", 0.0},
        {8, u"-3e2", -300.0},
        {9, u"12.5 kg", 0.0},
        // At most 15 significant digits in the text; the number as stored.
        {10, u"1.23456789012346e+17", 1.234567890123457e17},
        {11, u"0.333333333333333", 1.0 / 3.0},
        {12, u"", 0.0},  // no cell at all
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ReadCellText(sheet, 0, c.column), QString::fromUtf16(c.text)) << "column " << c.column;
        EXPECT_EQ(ReadCellNumber(sheet, 0, c.column), c.number) << "column " << c.column;
    }
    EXPECT_EQ(ReadCellText(sheet, 0, -1), QString());
    EXPECT_EQ(ReadCellNumber(sheet, -1, 0), 0.0);
}

TEST(SheetAccess, Rounding)
{
    EXPECT_EQ(RoundToInt32(2.5), 3);
    EXPECT_EQ(RoundToInt32(-2.5), -3);
    EXPECT_EQ(RoundToInt32(1e12), 2147483647);
    EXPECT_EQ(RoundToInt32(std::nan("")), 0);
}

}  // namespace
