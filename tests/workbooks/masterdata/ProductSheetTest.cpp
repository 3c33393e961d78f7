#include "tests/workbooks/masterdata/MasterdataTestSupport.h"

#include "workbooks/MasterdataWriteBack.h"
#include "workbooks/ProductSheet.h"
#include "workbooks/SizeText.h"

namespace {

using mdt::Cell;
using mdt::Row;

QString Q(const char16_t* text)
{
    return QString::fromUtf16(text);
}

using mdt::CellWarning;

// `before`: what the warning says first (that the columns were read instead of a short text).
QString TooFewSizes(const QString& sheet, int sheetRow, const QString& name, const QString& column,
                    const QString& text, const QString& before = QString())
{
    return CellWarning(
        sheet, sheetRow, name, column,
        before + QStringLiteral("“%1”读不出至少两个可用尺寸，尺寸按 0 读取。该模具无法用于排布。").arg(text));
}

const QString kRowCap = QStringLiteral("产品表达到 4999 行安全上限，后续行未加载。");

// The warnings of a sheet without a Seq, a mold count, a shape or a weight column.
QString NoSeqColumn(const QString& sheet)
{
    return Q(u"工作表 %1 没有“序号 / Seq”列，各模具按所在行取序号（第一个数据行为 1）。").arg(sheet);
}
QString NoMoldCountColumn(const QString& sheet)
{
    return Q(u"工作表 %1 没有“模具总数 / 模具数 / MoldCount”列，各模具数量按 0 读取。").arg(sheet);
}
QString NoShapeColumn(const QString& sheet)
{
    return Q(u"工作表 %1 没有“底面形状 / 形状 / "
             u"FootprintShape”列，各模具按矩形读取，除非尺寸以圆形标记开头。")
        .arg(sheet);
}
QString NoWeightColumn(const QString& sheet)
{
    return Q(u"工作表 %1 没有“模具重量 / 重 / Weight / WeightKg / MoldWeight / "
             u"MoldWeightKg”列，各模具重量按 0 读取，无法用于排布。")
        .arg(sheet);
}

TEST(ProductSheet, ParseSizeTokenMovesTheDecimalPointInTheText)
{
    const struct {
        const char16_t* token;
        bool kept;
        Length micrometres;
        bool inRange = true;  // false: a bad value of its row, not a slip that is dropped
    } cases[] = {
        {u"12", true, 120000},
        {u"12.5", true, 125000},
        {u"12.345", true, 123450},
        {u".5", true, 5000},
        {u"12.", true, 120000},
        {u"0", true, 0},
        {u"0.0005", true, 5},
        {u"1.2.3", false, 0},
        {u".", true, 0},
        // 10 km is the largest length a sheet may give; nothing is clamped to it.
        {u"1000000", true, 10000000000},
        {u"1000000.1", false, 0, false},
        {u"99999999999999999999", false, 0, false},
    };
    for (const auto& c : cases) {
        QString token = Q(c.token);
        std::vector<Length> sizes{7};
        EXPECT_EQ(ParseSizeTokenCm(token, sizes), c.inRange) << QString::fromUtf16(c.token).toStdString();
        EXPECT_TRUE(token.isEmpty());
        ASSERT_EQ(sizes.size(), c.kept ? 2u : 1u) << QString::fromUtf16(c.token).toStdString();
        if (c.kept) {
            EXPECT_EQ(sizes[1], c.micrometres) << QString::fromUtf16(c.token).toStdString();
        }
    }
}

TEST(ProductSheet, FormatSizeText)
{
    MoldRecord box;
    box.sizeValues = {1200000, 800000, 655000, 10};
    EXPECT_EQ(FormatSizeText(box), QStringLiteral("120*80*65.5"));
    MoldRecord tank;
    tank.round = true;
    tank.sizeValues = {1000000, 500000};
    EXPECT_EQ(FormatSizeText(tank), QStringLiteral("Ø100*50"));
    MoldRecord tiny;
    tiny.sizeValues = {50, -3, 0};
    EXPECT_EQ(FormatSizeText(tiny), QStringLiteral("0.005*0*0"));
    MoldRecord empty;
    EXPECT_EQ(FormatSizeText(empty), QString());
    empty.round = true;
    EXPECT_EQ(FormatSizeText(empty), QStringLiteral("Ø"));
}

// One product row and what the import makes of it. The sheet's columns:
// Seq, Name, SizeCm, FootprintShape, 长（cm）, 宽(cm), Height, PartsPerCycle, WeightKg, MoldCount, Client
struct ProductCase {
    std::vector<Cell> cells;
    bool round;
    std::vector<Length> sizes;
    Length length, width, height;
    const char16_t* sizeText;
    bool tooFew;
    // Where the size warning points (the size text unless said) and the text the too-few warning
    // quotes.
    const char16_t* warnedColumn = u"SizeCm";
    const char16_t* warnedText = nullptr;
    // Any other warning about the sizes: what it says after the column.
    const char16_t* sizeWarning = nullptr;
    // The text gave too few sizes and the length, width and height columns were read instead:
    // the too-few warning says so first.
    bool columnsRead = false;
};

std::vector<ProductCase> ProductCases()
{
    return {
        {{1, u"Tank", u"Ø100*50"}, true, {1000000, 500000}, 1000000, 1000000, 500000, u"Ø100*50", false},
        // Two sizes give a box no height: none is made up from its width.
        {{2, u"Box", u"100*50"},
         false,
         {},
         0,
         0,
         0,
         u"100*50",
         false,
         u"SizeCm",
         nullptr,
         u"“100*50”只有两个尺寸，矩形模具缺少高度，尺寸按 0 读取。该模具无法用于排布。"},
        {{3, u"Deco", u"12.5*7*3"}, false, {125000, 70000, 30000}, 125000, 70000, 30000, u"12.5*7*3", false},
        {{4, u"Solo", u"Ø100"}, true, {}, 0, 0, 0, u"Ø100", true},
        // Size columns fill an empty size text.
        {{5, u"Cols", nullptr, nullptr, 120, 80, 65},
         false,
         {1200000, 800000, 650000},
         1200000,
         800000,
         650000,
         u"120*80*65",
         false},
        // Two values in the text and only a height column: the column is read, one value is too
        // few, and the warning says the columns were read.
        {{6, u"TwoAndH", u"100*50", nullptr, nullptr, nullptr, 50},
         false,
         {},
         0,
         0,
         0,
         u"100*50",
         true,
         u"SizeCm",
         u"50",
         nullptr,
         true},
        // Three values in the text win over the columns.
        {{7, u"Three", u"30*20*10", nullptr, 120, 80, 65},
         false,
         {300000, 200000, 100000},
         300000,
         200000,
         100000,
         u"30*20*10",
         false},
        // A round mold's three values give its diameter twice; two diameters are named.
        {{8, u"Shape", u"80*100*60", u"圆形"},
         true,
         {},
         0,
         0,
         0,
         u"80*100*60",
         false,
         u"SizeCm",
         nullptr,
         u"“80*100*60”给出三个尺寸，圆形模具只有直径和高度，尺寸按 0 读取。该模具无法用于排布。"},
        {{9, u"Upper", u"80*60", u" ROUND "},
         true,
         {800000, 600000},
         800000,
         800000,
         600000,
         u"80*60",
         false},
        {{10, u"Diam", u"直径80*60", u"round mold"},
         true,
         {800000, 600000},
         800000,
         800000,
         600000,
         u"直径80*60",
         false},
        {{11, u"NotRound", u"80*60", u"round mold"},
         false,
         {},
         0,
         0,
         0,
         u"80*60",
         false,
         u"SizeCm",
         nullptr,
         u"“80*60”只有两个尺寸，矩形模具缺少高度，尺寸按 0 读取。该模具无法用于排布。"},
        {{12, u"Phi", u"Φ100 H50"}, true, {1000000, 500000}, 1000000, 1000000, 500000, u"Φ100 H50", false},
        {{13, u"SmallPhi", u"φ100x50", u"Cylinder"},
         true,
         {1000000, 500000},
         1000000,
         1000000,
         500000,
         u"φ100x50",
         false},
        {{14, u"oslash", u"ø40×30"}, true, {400000, 300000}, 400000, 400000, 300000, u"ø40×30", false},
        {{15, u"Times", u"100×50×20"},
         false,
         {1000000, 500000, 200000},
         1000000,
         500000,
         200000,
         u"100×50×20",
         false},
        // A part that is no size leaves the whole text unread: no later number moves up.
        {{16, u"Dots", u"1.2.3*40*30"},
         false,
         {},
         0,
         0,
         0,
         u"1.2.3*40*30",
         false,
         u"SizeCm",
         nullptr,
         u"“1.2.3*40*30”中的“1.2.3”不是尺寸的一部分，尺寸按 0 读取。该模具无法用于排布。"},
        {{17, u"Minus", u"-5*-6"},
         false,
         {},
         0,
         0,
         0,
         u"-5*-6",
         false,
         u"SizeCm",
         nullptr,
         u"“-5*-6”中的“-5”不是尺寸的一部分，尺寸按 0 读取。该模具无法用于排布。"},
        {{18, u"Circle", u"50*40", u"circle"},
         true,
         {500000, 400000},
         500000,
         500000,
         400000,
         u"50*40",
         false},
        // A shape column that does not say round leaves a Ø text in charge.
        {{19, u"Rect", u"Ø50*40", u"Rectangle"},
         true,
         {500000, 400000},
         500000,
         500000,
         400000,
         u"Ø50*40",
         false},
        // Fractional centimetre columns.
        {{20, u"Frac", nullptr, nullptr, 12.5, 7.25, 3},
         false,
         {125000, 72500, 30000},
         125000,
         72500,
         30000,
         u"12.5*7.25*3",
         false},
        // Columns written as text.
        {{21, u"TextCols", nullptr, nullptr, u"120", u" 80 ", u"65"},
         false,
         {1200000, 800000, 650000},
         1200000,
         800000,
         650000,
         u"120*80*65",
         false},
        // A size text that is a number cell.
        {{22, u"Number", 150}, false, {}, 0, 0, 0, u"150", true},
        // Bad values are row messages with zero sizes and no size list: never clamped to some
        // largest length, a size past the largest mold size is named as such, and a negative
        // column never lets the next one move up into its size.
        {{23, u"Huge", nullptr, nullptr, 1e300, 80, 65},
         false,
         {},
         0,
         0,
         0,
         u"",
         false,
         u"长（cm）",
         nullptr,
         u"1e+300 超出模具尺寸上限 2000 厘米，尺寸按 0 读取。该模具无法用于排布。"},
        {{24, u"NegLength", nullptr, nullptr, -120, 80, 65},
         false,
         {},
         0,
         0,
         0,
         u"",
         true,
         u"长（cm）",
         u"-120"},
        {{25, u"NegBeside", u"100*50", nullptr, nullptr, -3},
         false,
         {},
         0,
         0,
         0,
         u"100*50",
         true,
         u"宽(cm)",
         u"-3",
         nullptr,
         true},
        {{26, u"HugeText", u"123456789*50*40"},
         false,
         {},
         0,
         0,
         0,
         u"123456789*50*40",
         false,
         u"SizeCm",
         nullptr,
         u"“123456789*50*40”中的 123456789 超出模具尺寸上限 2000 厘米，尺寸按 0 读取。该模具无法用于排布。"},
        // A text cell in a size column is quoted as written.
        {{27, u"HugeTextCell", nullptr, nullptr, u"1e300", 80, 65},
         false,
         {},
         0,
         0,
         0,
         u"",
         false,
         u"长（cm）",
         nullptr,
         u"1e300 超出模具尺寸上限 2000 厘米，尺寸按 0 读取。该模具无法用于排布。"},
    };
}

TEST(ProductSheet, SizesShapesAndTooFewSizeValues)
{
    QTemporaryDir dir;
    const QString path = dir.path() + QStringLiteral("/sizes.xlsx");
    mdt::SheetSpec sheet{QStringLiteral("Products"), {}};
    sheet.rows.push_back(Row({u"Seq", u"Name", u"SizeCm", u"FootprintShape", u"长（cm）", u"宽(cm)",
                              u"Height", u"PartsPerCycle", u"WeightKg", u"MoldCount", u"Client"}));
    const std::vector<ProductCase> cases = ProductCases();
    constexpr int kWeightColumn = 8;  // a weight, so that only sizes and shapes are named
    for (const ProductCase& c : cases) {
        QJsonArray row;
        for (const Cell& cell : c.cells)
            row.append(cell.value);
        while (row.size() <= kWeightColumn)
            row.append(QJsonValue::Null);
        if (row[kWeightColumn].isNull())
            row[kWeightColumn] = 10;
        sheet.rows.push_back(row);
    }
    ASSERT_TRUE(mdt::WriteBook(path, {sheet}));

    const MasterData md = mdt::ImportProducts(path);
    ASSERT_EQ(md.molds.size(), cases.size());
    std::vector<QString> expectedMessages;
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const ProductCase& c = cases[i];
        const MoldRecord& m = md.molds[i];
        SCOPED_TRACE(m.name.toStdString());
        EXPECT_EQ(m.sheetRow, static_cast<int>(i) + 2);
        EXPECT_EQ(m.round, c.round);
        // Sizes the import does not take leave no list behind: every view shows the same 0.
        EXPECT_EQ(m.sizeValues, c.sizes);
        if (c.length == 0 && c.width == 0 && c.height == 0) {
            EXPECT_TRUE(m.sizeValues.empty());
        }
        EXPECT_EQ(m.length, c.length);
        EXPECT_EQ(m.width, c.width);
        EXPECT_EQ(m.height, c.height);
        EXPECT_EQ(m.sizeText, Q(c.sizeText));
        EXPECT_EQ(m.colorRgb, -1);
        EXPECT_EQ(m.reservedIndex, -1);
        EXPECT_TRUE(m.qAvailable);
        EXPECT_FALSE(m.qReserved);
        if (m.name == u"Diam" || m.name == u"NotRound") {
            expectedMessages.push_back(CellWarning(
                QStringLiteral("Products"), m.sheetRow, m.name, QStringLiteral("FootprintShape"),
                QStringLiteral("“round mold”不是已知形状，按%1读取。").arg(m.round ? u"圆形" : u"矩形")));
        }
        if (c.sizeWarning) {
            expectedMessages.push_back(CellWarning(QStringLiteral("Products"), m.sheetRow, m.name,
                                                   Q(c.warnedColumn), Q(c.sizeWarning)));
        }
        if (c.tooFew) {
            const QString columnsRead =
                c.columnsRead ? Q(u"“%1”不足三个尺寸，改按长、宽、高列读取：").arg(Q(c.sizeText)) : QString();
            expectedMessages.push_back(TooFewSizes(QStringLiteral("Products"), m.sheetRow, m.name,
                                                   Q(c.warnedColumn),
                                                   Q(c.warnedText ? c.warnedText : c.sizeText), columnsRead));
        }
    }
    EXPECT_EQ(md.messages, expectedMessages);
}

TEST(ProductSheet, FieldsCountsAndNumbersStoredAsText)
{
    QTemporaryDir dir;
    const QString path = dir.path() + QStringLiteral("/fields.xlsx");
    mdt::SheetSpec sheet{QStringLiteral("产品"), {}};
    // Chinese headers with full-width punctuation and containment matches.
    sheet.rows.push_back(
        Row({u"序号", u"客户", u"产品名称", u"最低库存数量", u"模具总数（套）", u"一模出件数", u"底面形状",
             u"模具重量(kg)", u"开模后最大尺寸（cm）", u"模板片数", u"实际设备", u"换模频率", u"原材料",
             u"基础壁厚", u"最小使用设备", u"参数匹配", u"其他特性", u"颜色"}));
    sheet.rows.push_back(Row({3, u"Nordvann", u"水箱", 40.4, 4.5, 0, u"圆", 61.25, u"Ø85*110", 6, u"RS-3200",
                              u"每周", u"LLDPE", 6.5, 2, u"OK", u"带盖", u"#adb4be"}));
    sheet.rows.push_back(
        Row({u"A7", nullptr, u"托盘", u" 12 ", u"2", u"2.5", nullptr, u"12.5", u"120*100*16", nullptr,
             nullptr, nullptr, nullptr, u"3.5mm", nullptr, nullptr, nullptr, nullptr}));
    sheet.rows.push_back(Row({nullptr, nullptr, u"Drum", -2.5, -3, -3, nullptr, -4, u"60*95"}));
    sheet.rows.push_back(Row({0, nullptr, u"Bin", nullptr, nullptr, 1, nullptr, nullptr, u"73*58*107"}));
    ASSERT_TRUE(mdt::WriteBook(path, {sheet}));

    const MasterData md = mdt::ImportProducts(path);
    ASSERT_EQ(md.molds.size(), 4u);
    // Drum's empty Seq cell gives it its 0-based row, 3, which Tank already holds. Texts that
    // are no numbers, negative counts and weights, and a missing weight are each named.
    const QString kSheet = Q(u"产品");
    const QString kNoPlan = Q(u"该模具无法用于排布。");
    EXPECT_EQ(md.messages,
              (std::vector<QString>{
                  CellWarning(kSheet, 3, Q(u"托盘"), Q(u"序号"), Q(u"“A7”不是数字，按 2 读取。")),
                  CellWarning(kSheet, 3, Q(u"托盘"), Q(u"基础壁厚"), Q(u"“3.5mm”不是数字，按 0 读取。")),
                  CellWarning(kSheet, 4, Q(u"Drum"), Q(u"序号"), Q(u"序号 3 与第 2 行重复。")),
                  CellWarning(kSheet, 4, Q(u"Drum"), Q(u"最低库存数量"), Q(u"负数 -2.5 不可用，按 0 读取。")),
                  CellWarning(kSheet, 4, Q(u"Drum"), Q(u"模具总数（套）"), Q(u"负数 -3 不可用，按 0 读取。")),
                  CellWarning(kSheet, 4, Q(u"Drum"), Q(u"一模出件数"), Q(u"负数 -3 不可用，按 1 读取。")),
                  CellWarning(kSheet, 4, Q(u"Drum"), Q(u"模具重量(kg)"),
                              Q(u"负数 -4 不可用，按 0 读取。") + kNoPlan),
                  CellWarning(kSheet, 4, Q(u"Drum"), Q(u"开模后最大尺寸（cm）"),
                              Q(u"“60*95”只有两个尺寸，矩形模具缺少高度，尺寸按 0 读取。") + kNoPlan),
                  CellWarning(kSheet, 5, Q(u"Bin"), Q(u"模具重量(kg)"),
                              Q(u"没有大于 0 的重量，按 0 读取。") + kNoPlan),
              }));

    const MoldRecord& tank = md.molds[0];
    EXPECT_EQ(tank.seq, 3);
    EXPECT_EQ(tank.client, Q(u"Nordvann"));
    EXPECT_EQ(tank.name, Q(u"水箱"));
    EXPECT_EQ(tank.minimumStock, 40);
    EXPECT_EQ(tank.moldCount, 5);  // 4.5 rounds half away from zero
    EXPECT_EQ(tank.partsPerCycle, 1);
    EXPECT_TRUE(tank.round);
    EXPECT_EQ(tank.weightKg, 61.25);
    EXPECT_EQ(tank.panelCount, 6);
    EXPECT_EQ(tank.actualEquipment, Q(u"RS-3200"));
    EXPECT_EQ(tank.changeFrequency, Q(u"每周"));
    EXPECT_EQ(tank.material, Q(u"LLDPE"));
    EXPECT_EQ(tank.baseWallThickness, 6.5);
    EXPECT_EQ(tank.minimumMachine, 2);
    EXPECT_EQ(tank.paramMatch, Q(u"OK"));
    EXPECT_EQ(tank.otherFeatures, Q(u"带盖"));
    EXPECT_EQ(tank.colorText, Q(u"#adb4be"));  // settled later by the colour step
    EXPECT_EQ(tank.colorRgb, -1);
    EXPECT_EQ(tank.length, 850000);
    EXPECT_EQ(tank.height, 1100000);

    const MoldRecord& pallet = md.molds[1];
    EXPECT_EQ(pallet.seq, 2);  // "A7" reads as 0: the 0-based row
    EXPECT_EQ(pallet.minimumStock, 12);
    EXPECT_EQ(pallet.moldCount, 2);
    EXPECT_EQ(pallet.partsPerCycle, 3);
    EXPECT_EQ(pallet.weightKg, 12.5);
    EXPECT_EQ(pallet.baseWallThickness, 0.0);  // "3.5mm" is not a number as a whole
    EXPECT_EQ(pallet.height, 160000);

    const MoldRecord& drum = md.molds[2];
    EXPECT_EQ(drum.seq, 3);
    EXPECT_EQ(drum.minimumStock, 0);  // negative: refused
    EXPECT_EQ(drum.moldCount, 0);
    EXPECT_EQ(drum.partsPerCycle, 1);
    EXPECT_EQ(drum.weightKg, 0.0);

    EXPECT_EQ(md.molds[3].seq, 4);
    EXPECT_EQ(md.molds[3].partsPerCycle, 1);
}

// A count or weight no plant could have, or a negative one, is refused (read as 0, parts per cycle
// as 1) with a warning naming the sheet, row, column and value; the mold stays, as it does for a
// bad size. The limits themselves still read.
TEST(ProductSheet, CountsAndWeightsOutOfRangeAreRefusedWithRowMessages)
{
    struct Case {
        const char* what;
        Cell weight, moldCount, stock, parts;
        double weightKg;
        std::int32_t molds, minimumStock, partsPerCycle;
        std::vector<QString> messages;  // for a mold named "M" in sheet row 2
    };
    const QString kNoPlan = Q(u"该模具无法用于排布。");
    auto message = [](const char* sheet, const char16_t* column, const QString& what) {
        return CellWarning(QString::fromLatin1(sheet), 2, QStringLiteral("M"), Q(column), what);
    };
    auto huge = [](const char16_t* value, const char16_t* instead = u"0") {
        return Q(u"%1 超出范围，按 %2 读取。").arg(Q(value), Q(instead));
    };
    const std::vector<Case> cases = {
        {"ordinary values", 61.25, 4, 10, 2, 61.25, 4, 10, 2, {}},
        // The weight's and mold count's limits are the Mold Data boxes' own.
        {"at the limits", 99999, 9999, 1e6, 1e6, 99999, 9999, 1000000, 1000000, {}},
        {"just past the limits",
         99999.5,
         10000,
         4,
         2,
         0.0,
         0,
         4,
         2,
         {message("just past the limits", u"MoldCount", huge(u"10000")),
          message("just past the limits", u"WeightKg", huge(u"99999.5") + kNoPlan)}},
        {"negatives",
         -1,
         -1000,
         -1,
         -1,
         0.0,
         0,
         0,
         1,
         {message("negatives", u"MinimumStock", Q(u"负数 -1 不可用，按 0 读取。")),
          message("negatives", u"MoldCount", Q(u"负数 -1000 不可用，按 0 读取。")),
          message("negatives", u"PartsPerCycle", Q(u"负数 -1 不可用，按 1 读取。")),
          message("negatives", u"WeightKg", Q(u"负数 -1 不可用，按 0 读取。") + kNoPlan)}},
        {"texts",
         u"NaN",
         u"abc",
         u"1e300",
         u"x",
         0.0,
         0,
         0,
         1,
         {message("texts", u"MinimumStock", huge(u"1e+300")),
          message("texts", u"MoldCount", Q(u"“abc”不是数字，按 0 读取。")),
          message("texts", u"PartsPerCycle", Q(u"“x”不是数字，按 1 读取。")),
          message("texts", u"WeightKg", Q(u"“NaN”不是数字，按 0 读取。") + kNoPlan)}},
        {"a huge weight",
         1e300,
         4,
         10,
         2,
         0.0,
         4,
         10,
         2,
         {message("a huge weight", u"WeightKg", huge(u"1e+300") + kNoPlan)}},
        {"every field past its limit",
         u"-1000000.5",
         -1e7,
         1e20,
         3e9,
         0.0,
         0,
         0,
         1,
         {message("every field past its limit", u"MinimumStock", huge(u"1e+20")),
          message("every field past its limit", u"MoldCount", huge(u"-10000000")),
          message("every field past its limit", u"PartsPerCycle", huge(u"3000000000", u"1")),
          message("every field past its limit", u"WeightKg", huge(u"-1000000.5") + kNoPlan)}},
    };
    QTemporaryDir dir;
    const QString path = dir.path() + QStringLiteral("/ranges.xlsx");
    std::vector<mdt::SheetSpec> sheets;
    for (const Case& c : cases) {
        mdt::SheetSpec sheet{QString::fromLatin1(c.what).left(30), {}};
        sheet.rows.push_back(Row({u"Name", u"SizeCm", u"WeightKg", u"MoldCount", u"MinimumStock",
                                  u"PartsPerCycle", u"FootprintShape"}));
        QJsonArray row = Row({u"M", u"Ø100*50"});
        for (const Cell& cell : {c.weight, c.moldCount, c.stock, c.parts})
            row.append(cell.value);
        sheet.rows.push_back(row);
        sheets.push_back(sheet);
    }
    ASSERT_TRUE(mdt::WriteBook(path, sheets));
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.what);
        const MasterData md = mdt::ImportProducts(path, static_cast<int>(i));
        ASSERT_EQ(md.molds.size(), 1u);
        const MoldRecord& mold = md.molds[0];
        EXPECT_EQ(mold.weightKg, c.weightKg);
        EXPECT_EQ(mold.moldCount, c.molds);
        EXPECT_EQ(mold.minimumStock, c.minimumStock);
        EXPECT_EQ(mold.partsPerCycle, c.partsPerCycle);
        EXPECT_EQ(mold.length, 1000000);  // the sizes are untouched
        // The sheets have no Seq column, named before the rows.
        std::vector<QString> expected{NoSeqColumn(QString::fromLatin1(c.what).left(30))};
        expected.insert(expected.end(), c.messages.begin(), c.messages.end());
        EXPECT_EQ(md.messages, expected);
    }
}

TEST(ProductSheet, ColumnMapsOfHeaderRows)
{
    QTemporaryDir dir;
    const QString path = dir.path() + QStringLiteral("/headers.xlsx");
    std::vector<mdt::SheetSpec> sheets;
    auto add = [&](std::initializer_list<Cell> headers) {
        mdt::SheetSpec s{QStringLiteral("h") + QString::number(sheets.size()), {}};
        s.rows.push_back(Row(headers));
        sheets.push_back(s);
    };
    add({u"Seq", u"Name", u"Weight (kg)", u"L", u"W", u"H", u"Colour"});
    add({u"MoldCount", u"Size"});
    add({u"MoldCount", u"Name", u"重量", u"尺寸"});
    add({u"规格", u"长", u"宽", u"高", u"形状", u"Color", u"单模产出", u"产品名"});
    add({u"LengthCm", u"WidthCm", u"HeightCm", u"FootprintShape", u"PartsPerCycle"});
    add({});
    ASSERT_TRUE(mdt::WriteBook(path, sheets));
    mdt::WorkbookPtr book = mdt::OpenBook(path);

    ProductColumnMap m0 = MapProductColumns(*book->Sheet(0));
    EXPECT_EQ(m0.Seq, 0);
    EXPECT_EQ(m0.Name, 1);
    EXPECT_EQ(m0.Weight, 2);
    EXPECT_EQ(m0.Length, 3);
    EXPECT_EQ(m0.Width, 4);
    EXPECT_EQ(m0.Height, 5);
    EXPECT_EQ(m0.Colour, 6);
    EXPECT_EQ(m0.SizeCm, -1);
    EXPECT_EQ(m0.MoldCount, -1);

    // "MoldCount" names the mold count: the alias "Mold" contained in it never takes it as the name.
    ProductColumnMap m1 = MapProductColumns(*book->Sheet(1));
    EXPECT_EQ(m1.Name, -1);
    EXPECT_EQ(m1.MoldCount, 0);
    EXPECT_EQ(m1.SizeCm, 1);

    ProductColumnMap m2 = MapProductColumns(*book->Sheet(2));
    EXPECT_EQ(m2.Name, 1);
    EXPECT_EQ(m2.Weight, -1);  // 重量 is neither 重 nor long enough for containment
    EXPECT_EQ(m2.SizeCm, 3);

    ProductColumnMap m3 = MapProductColumns(*book->Sheet(3));
    EXPECT_EQ(m3.SizeCm, 0);
    EXPECT_EQ(m3.Length, 1);
    EXPECT_EQ(m3.Width, 2);
    EXPECT_EQ(m3.Height, 3);
    EXPECT_EQ(m3.FootprintShape, 4);
    EXPECT_EQ(m3.Colour, 5);
    EXPECT_EQ(m3.PartsPerCycle, 6);
    EXPECT_EQ(m3.Name, 7);

    ProductColumnMap m4 = MapProductColumns(*book->Sheet(4));
    EXPECT_EQ(m4.Length, 0);
    EXPECT_EQ(m4.Width, 1);
    EXPECT_EQ(m4.Height, 2);
    EXPECT_EQ(m4.FootprintShape, 3);
    EXPECT_EQ(m4.PartsPerCycle, 4);

    EXPECT_EQ(MapProductColumns(*book->Sheet(5)), ProductColumnMap());
}

TEST(ProductSheet, EmptyRowsAndTheRowCap)
{
    QTemporaryDir dir;
    const QString path = dir.path() + QStringLiteral("/rows.xlsx");
    // Sheet 0: a mold after 19 empty rows (one with only a colour and a client) is read; after
    // 20 more the sheet ends.
    mdt::SheetSpec gaps{QStringLiteral("gaps"), {}};
    gaps.rows.push_back(Row({u"Seq", u"Name", u"SizeCm", u"Colour", u"Client", u"Length"}));
    gaps.rows.push_back(Row({1, u"First", u"10*10*10"}));
    for (int i = 0; i < 19; ++i)
        gaps.rows.push_back(i == 3   ? Row({nullptr, nullptr, nullptr, u"#ADB4BE", u"Client"})
                            : i == 4 ? Row({0, u"  ", nullptr, nullptr, nullptr, -5})
                                     : Row({}));
    gaps.rows.push_back(Row({nullptr, u"AfterNineteen"}));
    for (int i = 0; i < 20; ++i)
        gaps.rows.push_back(Row({}));
    gaps.rows.push_back(Row({nullptr, u"AfterTwenty", u"10*10*10"}));

    // Sheet 1: exactly 4999 data rows with nothing after them.
    mdt::SheetSpec full{QStringLiteral("full"), {}};
    full.rows.push_back(Row({u"Name", u"SizeCm"}));
    for (int i = 1; i <= 4999; ++i)
        full.rows.push_back(Row({QStringLiteral("M%1").arg(i), u"10*10*10"}));
    full.rows.push_back(Row({u"M5000", u"10*10*10"}));

    // Sheet 2: 4998 data rows, so the 4999th row is the first empty one.
    mdt::SheetSpec almost{QStringLiteral("almost"), {}};
    almost.rows.push_back(Row({u"Name", u"SizeCm"}));
    for (int i = 1; i <= 4998; ++i)
        almost.rows.push_back(Row({QStringLiteral("M%1").arg(i), u"10*10*10"}));
    ASSERT_TRUE(mdt::WriteBook(path, {gaps, full, almost}));

    const MasterData g = mdt::ImportProducts(path, 0);
    ASSERT_EQ(g.molds.size(), 2u);
    EXPECT_EQ(g.molds[1].name, Q(u"AfterNineteen"));
    EXPECT_EQ(g.molds[1].sheetRow, 22);
    EXPECT_EQ(g.molds[1].seq, 21);
    EXPECT_EQ(g.messages, (std::vector<QString>{NoMoldCountColumn(QStringLiteral("gaps")),
                                                NoShapeColumn(QStringLiteral("gaps")),
                                                NoWeightColumn(QStringLiteral("gaps")),
                                                TooFewSizes(QStringLiteral("gaps"), 22, Q(u"AfterNineteen"),
                                                            QStringLiteral("SizeCm"), QString())}));

    const MasterData f = mdt::ImportProducts(path, 1);
    EXPECT_EQ(f.molds.size(), 4999u);
    EXPECT_EQ(f.molds.back().name, Q(u"M4999"));
    EXPECT_EQ(f.messages,
              (std::vector<QString>{
                  NoSeqColumn(QStringLiteral("full")), NoMoldCountColumn(QStringLiteral("full")),
                  NoShapeColumn(QStringLiteral("full")), NoWeightColumn(QStringLiteral("full")), kRowCap}));

    // The cap message stands whenever the loop reaches row 4999 with fewer than 20 empty rows.
    const MasterData a = mdt::ImportProducts(path, 2);
    EXPECT_EQ(a.molds.size(), 4998u);
    EXPECT_EQ(a.messages, (std::vector<QString>{NoSeqColumn(QStringLiteral("almost")),
                                                NoMoldCountColumn(QStringLiteral("almost")),
                                                NoShapeColumn(QStringLiteral("almost")),
                                                NoWeightColumn(QStringLiteral("almost")), kRowCap}));
}

// A header row alone loads no mold, which must not pass for a sheet of molds.
TEST(ProductSheet, HeadersWithoutDataRowsAreNamed)
{
    QTemporaryDir dir;
    const QString path = dir.path() + QStringLiteral("/headers.xlsx");
    mdt::SheetSpec bare{QStringLiteral("bare"), {Row({u"Seq", u"Name", u"SizeCm"})}};
    mdt::SheetSpec blanks{QStringLiteral("blanks"), {Row({u"Seq", u"Name", u"SizeCm"})}};
    for (int i = 0; i < 25; ++i)
        blanks.rows.push_back(Row({nullptr, u"  ", nullptr}));
    ASSERT_TRUE(mdt::WriteBook(path, {bare, blanks}));
    for (int sheet : {0, 1}) {
        const MasterData md = mdt::ImportProducts(path, sheet);
        EXPECT_TRUE(md.molds.empty());
        const QString name = sheet == 0 ? QStringLiteral("bare") : QStringLiteral("blanks");
        EXPECT_EQ(md.messages,
                  (std::vector<QString>{NoMoldCountColumn(name), NoShapeColumn(name), NoWeightColumn(name),
                                        Q(u"产品表没有数据行，未读取模具。")}))
            << sheet;
    }
}

TEST(ProductSheet, MissingColumnsReadAsEmpty)
{
    QTemporaryDir dir;
    const QString path = dir.path() + QStringLiteral("/bare.xlsx");
    mdt::SheetSpec sheet{QStringLiteral("bare"), {}};
    sheet.rows.push_back(Row({u"SizeCm"}));
    sheet.rows.push_back(Row({u"40*30*20"}));
    ASSERT_TRUE(mdt::WriteBook(path, {sheet}));
    const MasterData md = mdt::ImportProducts(path);
    ASSERT_EQ(md.molds.size(), 1u);
    EXPECT_EQ(md.molds[0].seq, 1);
    EXPECT_TRUE(md.molds[0].name.isEmpty());
    EXPECT_EQ(md.molds[0].partsPerCycle, 1);
    EXPECT_EQ(md.molds[0].height, 200000);
    // Each column the import reads and cannot find is named once.
    EXPECT_EQ(md.messages,
              (std::vector<QString>{
                  NoSeqColumn(QStringLiteral("bare")),
                  Q(u"工作表 bare 没有“产品名称 / 产品名 / Name / Product / Mold”列，各模具没有名称。"),
                  NoMoldCountColumn(QStringLiteral("bare")), NoShapeColumn(QStringLiteral("bare")),
                  NoWeightColumn(QStringLiteral("bare"))}));
}

// Reopening a layout finds its molds by sequence value: a value two rows share is named.
TEST(ProductSheet, RepeatedSequenceValuesGiveRowMessages)
{
    QTemporaryDir dir;
    const QString path = dir.path() + QStringLiteral("/seq.xlsx");
    mdt::SheetSpec sheet{QStringLiteral("Products"), {}};
    sheet.rows.push_back(Row({u"Seq", u"Name", u"SizeCm"}));
    sheet.rows.push_back(Row({7, u"Tank", u"100*50*50"}));
    sheet.rows.push_back(Row({8, u"Box", u"80*60*40"}));
    sheet.rows.push_back(Row({7.2, u"Tank copy", u"100*50*50"}));  // rounds to 7
    sheet.rows.push_back(Row({u"8", u"Box again", u"80*60*40"}));
    sheet.rows.push_back(Row({9, u"Bin", u"70*70*70"}));
    ASSERT_TRUE(mdt::WriteBook(path, {sheet}));

    const MasterData md = mdt::ImportProducts(path);
    ASSERT_EQ(md.molds.size(), 5u);  // every row still becomes a mold
    const QString P = QStringLiteral("Products");
    EXPECT_EQ(md.messages,
              (std::vector<QString>{
                  NoMoldCountColumn(P), NoShapeColumn(P), NoWeightColumn(P),
                  CellWarning(P, 4, Q(u"Tank copy"), QStringLiteral("Seq"), Q(u"序号 7 与第 2 行重复。")),
                  CellWarning(P, 5, Q(u"Box again"), QStringLiteral("Seq"), Q(u"序号 8 与第 3 行重复。"))}));
}

}  // namespace

namespace {

// One size text and what the import makes of it: its sizes (centimetres) or its warning.
struct SizeTextCase {
    const char16_t* text;
    const char16_t* shape;  // the FootprintShape cell, or nullptr
    bool round;
    std::vector<double> cm;  // length, width, height; empty when the sizes read as 0 (and named)
};

const QString kNotSize = Q(u"尺寸按 0 读取。该模具无法用于排布。");

QString UnknownPart(const char16_t* text, const char16_t* part)
{
    return Q(u"“%1”中的“%2”不是尺寸的一部分，").arg(Q(text), Q(part)) + kNotSize;
}

}  // namespace

// Every form a plant writes is either read by a stated rule or named with what was read; no
// number is made up or dropped in silence.
TEST(ProductSheet, SizeTextsAreReadByRuleOrNamed)
{
    const std::vector<SizeTextCase> cases = {
        // Read by a rule.
        {u"120*80*60", nullptr, false, {120, 80, 60}},
        {u"ca. 120*80*60", nullptr, false, {120, 80, 60}},  // an about word at the start
        {u"approx. 120x80x60", nullptr, false, {120, 80, 60}},
        {u"约 120×80×60", nullptr, false, {120, 80, 60}},
        {u"120*80*60（两件）", nullptr, false, {120, 80, 60}},  // a remark with no number and no unit
        {u"120*80*60 (packed in carton)", nullptr, false, {120, 80, 60}},  // "in" with a word after it
        {u"120*80*60（米色）", nullptr, false, {120, 80, 60}},  // beige, not metres
        {u"尺寸：120*80*60", nullptr, false, {120, 80, 60}},  // a label with a colon, no digit
        {u"Size: 120 X 80 X 60", nullptr, false, {120, 80, 60}},
        {u"１２０＊８０＊６０", nullptr, false, {120, 80, 60}},  // full-width forms
        {u"120,5*80*60", nullptr, false, {120.5, 80, 60}},  // a decimal comma
        {u"120,50*80*60", nullptr, false, {120.5, 80, 60}},
        {u"120*80*60 cm", nullptr, false, {120, 80, 60}},
        {u"120cm*80cm*60cm", nullptr, false, {120, 80, 60}},
        {u"1200*800*600mm", nullptr, false, {120, 80, 60}},  // millimetres
        {u"1200×800×605 毫米", nullptr, false, {120, 80, 60.5}},
        {u"1200 × 800 × 600 mm", nullptr, false, {120, 80, 60}},
        {u"1,2 x 0,8 x 0,6 m", nullptr, false, {120, 80, 60}},  // metres
        {u"1.2米*0.8米*0.605米", nullptr, false, {120, 80, 60.5}},
        {u"50 x 30 x 20 in", nullptr, false, {127, 76.2, 50.8}},  // inches
        {u"50\" x 30\" x 20\"", nullptr, false, {127, 76.2, 50.8}},
        {u"50×30×20 英寸", nullptr, false, {127, 76.2, 50.8}},
        // A unit in a remark or a label is the numbers' unit.
        {u"1200 × 800 × 600 (mm)", nullptr, false, {120, 80, 60}},
        {u"1,2 x 0,8 x 0,6 (m)", nullptr, false, {120, 80, 60}},
        {u"Size (mm): 1200 x 800 x 600", nullptr, false, {120, 80, 60}},
        {u"尺寸（毫米）：1200*800*600", nullptr, false, {120, 80, 60}},
        {u"Size in mm: 1200 x 800 x 600", nullptr, false, {120, 80, 60}},
        {u"Size in: 50 x 30 x 20", nullptr, false, {127, 76.2, 50.8}},
        {u"Size in inches: 50 x 30 x 20", nullptr, false, {127, 76.2, 50.8}},
        {u"50 x 30 x 20 (in)", nullptr, false, {127, 76.2, 50.8}},
        {u"1200*800*600 【ＭＭ】", nullptr, false, {120, 80, 60}},
        {u"Size (mm): 1200*800*600 mm (Millimetres)", nullptr, false, {120, 80, 60}},  // one unit thrice
        {u"Ø85*110", nullptr, true, {85, 85, 110}},
        {u"约Ø85*110", nullptr, true, {85, 85, 110}},
        {u"Φ100 H50", nullptr, true, {100, 100, 50}},  // H marks the height
        {u"Ø60xH90cm", nullptr, true, {60, 60, 90}},  // an x touching the H
        {u"120x80xH60", nullptr, false, {120, 80, 60}},
        {u"120cmx80cmxH60cm", nullptr, false, {120, 80, 60}},
        {u"Ø100*100*50", nullptr, true, {100, 100, 50}},  // the diameter twice
        {u"110*110*60", u"Round", true, {110, 110, 60}},
        {u"85*110", u"Round", true, {85, 85, 110}},
        // Named: the sizes read as 0 and the mold cannot be planned with.
        {u"K2 120*80*60", nullptr, false, {}},
        {u"No.3 120*80*60", nullptr, false, {}},
        {u"No.3: 120*80*60", nullptr, false, {}},
        {u"12O*80*60", nullptr, false, {}},  // the letter O in a number
        {u"120-130*80*60", nullptr, false, {}},  // a range
        {u"-5*-6*7", nullptr, false, {}},
        {u"1.2.3*40*30", nullptr, false, {}},
        {u"1,200*800*600mm", nullptr, false, {}},  // a comma grouping thousands
        {u"120*80*", nullptr, false, {}},
        {u"1e3*80*60", nullptr, false, {}},
        {u"120*80*60*40", nullptr, false, {}},
        {u"120 80 60", nullptr, false, {}},
        {u"120cm*800mm*60cm", nullptr, false, {}},
        {u"120*80", nullptr, false, {}},  // a box with no height
        {u"120*0*60", nullptr, false, {}},
        {u"0*0*0", nullptr, false, {}},
        {u"15000*80*60", nullptr, false, {}},
        {u"Ø100", nullptr, true, {}},
        {u"120x80x60 (2 pcs)", nullptr, false, {}},  // a remark holding a number
        {u"1200*800*600 (mm/cm)", nullptr, false, {}},  // a remark naming two units
        {u"1200*800*600mm (cm)", nullptr, false, {}},  // a remark naming another unit
        {u"Size (cm): 1200*800*600mm", nullptr, false, {}},  // so does a label
        {u"Size (mm): 120*80*60 (cm)", nullptr, false, {}},
        {u"4 x 3 x 2 ft", nullptr, false, {}},  // a unit the import does not read
        {u"Size (ft): 4 x 3 x 2", nullptr, false, {}},
        {u"120*80*60（分米）", nullptr, false, {}},
        {u"120 x 80 x 60 (M)", nullptr, false, {}},  // metres: past the largest size
        {u"Ø190*230*10", nullptr, true, {}},  // a round size of three numbers
        {u"80*110*60", u"Round", true, {}},
    };
    const QString kUnits = Q(u"中的单位不一致，") + kNotSize;
    const QString kRoundThree = Q(u"给出三个尺寸，圆形模具只有直径和高度，") + kNotSize;
    const auto unknownUnit = [](const char16_t* text, const char16_t* unit) {
        return Q(u"“%1”中的单位“%2”不可读（可读 mm、cm、m、in），").arg(Q(text), Q(unit)) + kNotSize;
    };
    const std::map<QString, QString> warnings = {
        {Q(u"K2 120*80*60"), UnknownPart(u"K2 120*80*60", u"K2")},
        {Q(u"No.3 120*80*60"), UnknownPart(u"No.3 120*80*60", u"No.3")},
        {Q(u"No.3: 120*80*60"), UnknownPart(u"No.3: 120*80*60", u"No.3:")},
        {Q(u"12O*80*60"), UnknownPart(u"12O*80*60", u"12O")},
        {Q(u"120-130*80*60"), UnknownPart(u"120-130*80*60", u"120-130")},
        {Q(u"-5*-6*7"), UnknownPart(u"-5*-6*7", u"-5")},
        {Q(u"1.2.3*40*30"), UnknownPart(u"1.2.3*40*30", u"1.2.3")},
        {Q(u"1,200*800*600mm"), UnknownPart(u"1,200*800*600mm", u"1,200")},
        {Q(u"120*80*"), UnknownPart(u"120*80*", u"*")},
        {Q(u"1e3*80*60"), UnknownPart(u"1e3*80*60", u"1e3")},
        {Q(u"120*80*60*40"), Q(u"“120*80*60*40”的数多于长、宽、高三个尺寸，") + kNotSize},
        {Q(u"120 80 60"), Q(u"“120 80 60”中的尺寸之间缺少 *、x 或 ×，") + kNotSize},
        {Q(u"120cm*800mm*60cm"), Q(u"“120cm*800mm*60cm”") + kUnits},
        {Q(u"120*80"), Q(u"“120*80”只有两个尺寸，矩形模具缺少高度，") + kNotSize},
        {Q(u"120*0*60"), Q(u"“120*0*60”中有为 0 的尺寸，") + kNotSize},
        {Q(u"0*0*0"), Q(u"“0*0*0”中有为 0 的尺寸，") + kNotSize},
        {Q(u"15000*80*60"), Q(u"“15000*80*60”中的 15000 超出模具尺寸上限 2000 厘米，") + kNotSize},
        {Q(u"Ø100"), Q(u"“Ø100”读不出至少两个可用尺寸，尺寸按 0 读取。该模具无法用于排布。")},
        {Q(u"120x80x60 (2 pcs)"), Q(u"“120x80x60 (2 pcs)”的备注“(2 pcs)”中有数字，") + kNotSize},
        {Q(u"1200*800*600 (mm/cm)"), Q(u"“1200*800*600 (mm/cm)”") + kUnits},
        {Q(u"1200*800*600mm (cm)"), Q(u"“1200*800*600mm (cm)”") + kUnits},
        {Q(u"Size (cm): 1200*800*600mm"), Q(u"“Size (cm): 1200*800*600mm”") + kUnits},
        {Q(u"Size (mm): 120*80*60 (cm)"), Q(u"“Size (mm): 120*80*60 (cm)”") + kUnits},
        {Q(u"4 x 3 x 2 ft"), unknownUnit(u"4 x 3 x 2 ft", u"ft")},
        {Q(u"Size (ft): 4 x 3 x 2"), unknownUnit(u"Size (ft): 4 x 3 x 2", u"ft")},
        {Q(u"120*80*60（分米）"), unknownUnit(u"120*80*60（分米）", u"分米")},
        {Q(u"120 x 80 x 60 (M)"), Q(u"“120 x 80 x 60 (M)”中的 120 超出模具尺寸上限 2000 厘米，") + kNotSize},
        {Q(u"Ø190*230*10"), Q(u"“Ø190*230*10”") + kRoundThree},
        {Q(u"80*110*60"), Q(u"“80*110*60”") + kRoundThree},
    };

    QTemporaryDir dir;
    const QString path = dir.path() + QStringLiteral("/texts.xlsx");
    mdt::SheetSpec sheet{QStringLiteral("Products"),
                         {Row({u"Name", u"SizeCm", u"FootprintShape", u"WeightKg"})}};
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const Cell shape = cases[i].shape ? Cell(cases[i].shape) : Cell(nullptr);
        sheet.rows.push_back(Row({QStringLiteral("M%1").arg(i + 1), Q(cases[i].text), shape, 10}));
    }
    ASSERT_TRUE(mdt::WriteBook(path, {sheet}));
    const MasterData md = mdt::ImportProducts(path);
    ASSERT_EQ(md.molds.size(), cases.size());
    std::vector<QString> expected = {
        Q(u"工作表 Products 没有“序号 / Seq”列，各模具按所在行取序号（第一个数据行为 1）。"),
        Q(u"工作表 Products 没有“模具总数 / 模具数 / MoldCount”列，各模具数量按 0 读取。")};
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const SizeTextCase& c = cases[i];
        const MoldRecord& m = md.molds[i];
        SCOPED_TRACE(Q(c.text).toStdString());
        EXPECT_EQ(m.round, c.round);
        const std::vector<double> cm = c.cm.empty() ? std::vector<double>{0, 0, 0} : c.cm;
        EXPECT_EQ(m.length, std::llround(cm[0] * 10000));
        EXPECT_EQ(m.width, std::llround(cm[1] * 10000));
        EXPECT_EQ(m.height, std::llround(cm[2] * 10000));
        EXPECT_EQ(m.sizeText, Q(c.text));  // the cell's text stays as written
        EXPECT_EQ(c.cm.empty(), warnings.count(Q(c.text)) == 1);
        if (warnings.count(Q(c.text)))
            expected.push_back(CellWarning(QStringLiteral("Products"), m.sheetRow, m.name,
                                           QStringLiteral("SizeCm"), warnings.at(Q(c.text))));
    }
    EXPECT_EQ(md.messages, expected);
}

// A column the import reads and cannot find is named once, by its headers, never row by row
// and never as a column with no name.
TEST(ProductSheet, ARenamedColumnIsNamedOnceByItsHeaders)
{
    QTemporaryDir dir;
    const QString path = dir.path() + QStringLiteral("/renamed.xlsx");
    mdt::SheetSpec mass{
        QStringLiteral("Mass"),
        {Row({u"Seq", u"Name", u"SizeCm", u"FootprintShape", u"Mass"}),
         Row({1, u"Box", u"120*80*60", u"Rectangle", 50}), Row({2, u"Drum", u"Ø60*95", u"Round", 35})}};
    mdt::SheetSpec dims{
        QStringLiteral("Dims"),
        {Row({u"Seq", u"Name", u"Dimensions", u"FootprintShape", u"WeightKg"}),
         Row({1, u"Box", u"120*80*60", u"Rectangle", 50}), Row({2, u"Drum", u"Ø60*95", u"Round", 35})}};
    ASSERT_TRUE(mdt::WriteBook(path, {mass, dims}));

    const MasterData weightless = mdt::ImportProducts(path, 0);
    ASSERT_EQ(weightless.molds.size(), 2u);
    EXPECT_EQ(weightless.molds[0].weightKg, 0.0);
    EXPECT_EQ(weightless.molds[0].height, 600000);
    EXPECT_EQ(weightless.messages, (std::vector<QString>{NoMoldCountColumn(QStringLiteral("Mass")),
                                                         NoWeightColumn(QStringLiteral("Mass"))}));

    const MasterData sizeless = mdt::ImportProducts(path, 1);
    ASSERT_EQ(sizeless.molds.size(), 2u);
    EXPECT_EQ(sizeless.molds[1].height, 0);
    EXPECT_EQ(sizeless.messages,
              (std::vector<QString>{NoMoldCountColumn(QStringLiteral("Dims")),
                                    Q(u"工作表 Dims 没有“开模后最大尺寸 / 尺寸 / 规格 / Size / SizeCm”列，"
                                      u"各模具尺寸按 0 读取，无法用于排布。")}));
}

// Reopening a layout finds its molds by Seq and name: a repeated one is named in the row's
// warning form.
TEST(ProductSheet, RepeatedNamesAndSeqsAreNamedByRowAndColumn)
{
    QTemporaryDir dir;
    const QString path = dir.path() + QStringLiteral("/twice.xlsx");
    mdt::SheetSpec sheet{
        QStringLiteral("Products"),
        {Row({u"Seq", u"Name", u"SizeCm", u"FootprintShape", u"WeightKg"}),
         Row({1, u"Tank", u"Ø85*110", u"Round", 60}), Row({2, u"Box", u"120*80*60", u"Rectangle", 50}),
         Row({3, u"Tank", u"Ø85*110", u"Round", 60}), Row({2, u"Bin", u"73*58*107", u"Rectangle", 40}),
         // The same name to a reader: case, blanks at the end or inside, full width.
         Row({4, u"TANK ", u"Ø85*110", u"Round", 60}), Row({5, u"Ｂｉｎ", u"73*58*107", u"Rectangle", 40}),
         Row({6, u"bin\u3000", u"73*58*107", u"Rectangle", 40}),
         Row({7, u"Big  Box", u"120*80*60", u"Rectangle", 50}),
         Row({8, u"big box", u"120*80*60", u"Rectangle", 50}),
         // Other names.
         Row({9, u"Tanks", u"Ø85*110", u"Round", 60}), Row({10, u"Bin 2", u"73*58*107", u"Rectangle", 40})}};
    ASSERT_TRUE(mdt::WriteBook(path, {sheet}));
    const MasterData md = mdt::ImportProducts(path);
    ASSERT_EQ(md.molds.size(), 11u);  // every row still becomes a mold
    const QString P = QStringLiteral("Products");
    const QString N = QStringLiteral("Name");
    EXPECT_EQ(md.messages,
              (std::vector<QString>{
                  NoMoldCountColumn(P),
                  CellWarning(P, 4, Q(u"Tank"), N, Q(u"名称与第 2 行重复。")),
                  CellWarning(P, 5, Q(u"Bin"), QStringLiteral("Seq"), Q(u"序号 2 与第 3 行重复。")),
                  CellWarning(P, 6, Q(u"TANK"), N, Q(u"名称与第 2 行重复。")),
                  CellWarning(P, 7, Q(u"Ｂｉｎ"), N, Q(u"名称与第 5 行重复。")),
                  CellWarning(P, 8, Q(u"bin\u3000"), N, Q(u"名称与第 5 行重复。")),
                  CellWarning(P, 10, Q(u"big box"), N, Q(u"名称与第 9 行重复。")),
              }));
}

namespace {

const QString kNameMissing = Q(u"没有“产品名称 / 产品名 / Name / Product / Mold”列，各模具没有名称。");
const QString kWeightAliasList = Q(u"模具重量 / 重 / Weight / WeightKg / MoldWeight / MoldWeightKg");

}  // namespace

// Each field reads the column its own header names and no other: a header no alias names is not
// read as a neighbour's field (the alias "Mold" never takes "MoldCount"), full-width headers read
// as their ASCII forms, a missing Seq or MoldCount column is named, and headers that could each
// be one field are both named with the one read.
TEST(ProductSheet, HeadersAreReadAsTheirOwnFieldOrNamed)
{
    struct Case {
        const char* what;
        std::vector<Cell> headers;
        std::vector<Cell> row;
        const char16_t* name;
        double weight;
        int moldCount;
        int seq;
        std::vector<QString> messages;  // after "工作表 <sheet> "
    };
    const std::vector<Case> cases = {
        {"a name header no alias names",
         {u"Seq", u"Title", u"MoldCount", u"SizeCm", u"FootprintShape", u"WeightKg"},
         {7, u"Tank", 4, u"Ø85*110", u"Round", 60},
         u"",
         60,
         4,
         7,
         {kNameMissing}},
        {"a full-width name header",
         {u"Seq", u"ＮＡＭＥ", u"MoldCount", u"SizeCm", u"FootprintShape", u"WeightKg"},
         {7, u"Tank", 4, u"Ø85*110", u"Round", 60},
         u"Tank",
         60,
         4,
         7,
         {}},
        {"no name column",
         {u"Seq", u"MoldCount", u"SizeCm", u"FootprintShape", u"WeightKg"},
         {7, 3, u"Ø85*110", u"Round", 60},
         u"",
         60,
         3,
         7,
         {kNameMissing}},
        {"a part weight before the mold weight",
         {u"Seq", u"Name", u"MoldCount", u"SizeCm", u"FootprintShape", u"PartWeightKg", u"MoldWeightKg"},
         {7, u"Tank", 2, u"Ø85*110", u"Round", 12, 60},
         u"Tank",
         60,
         2,
         7,
         {}},
        {"a part weight beside the weight",
         {u"Seq", u"Name", u"MoldCount", u"SizeCm", u"FootprintShape", u"PartWeight", u"Weight"},
         {7, u"Tank", 2, u"Ø85*110", u"Round", 12, 60},
         u"Tank",
         60,
         2,
         7,
         {}},
        // A part's weight is no mold weight: the column is missing.
        {"only a part weight",
         {u"Seq", u"Name", u"MoldCount", u"SizeCm", u"FootprintShape", u"PartWeightKg"},
         {7, u"Tank", 2, u"Ø85*110", u"Round", 12},
         u"Tank",
         0,
         2,
         7,
         {Q(u"没有“%1”列，各模具重量按 0 读取，无法用于排布。").arg(kWeightAliasList)}},
        {"no Seq column",
         {u"Name", u"MoldCount", u"SizeCm", u"FootprintShape", u"WeightKg"},
         {u"Tank", 2, u"Ø85*110", u"Round", 60},
         u"Tank",
         60,
         2,
         1,
         {Q(u"没有“序号 / Seq”列，各模具按所在行取序号（第一个数据行为 1）。")}},
        {"no MoldCount column",
         {u"Seq", u"Name", u"SizeCm", u"FootprintShape", u"WeightKg"},
         {7, u"Tank", u"Ø85*110", u"Round", 60},
         u"Tank",
         60,
         0,
         7,
         {Q(u"没有“模具总数 / 模具数 / MoldCount”列，各模具数量按 0 读取。")}},
    };
    QTemporaryDir dir;
    const QString path = dir.path() + QStringLiteral("/headers.xlsx");
    std::vector<mdt::SheetSpec> sheets;
    for (std::size_t i = 0; i < cases.size(); ++i) {
        mdt::SheetSpec sheet{QStringLiteral("h%1").arg(i), {}};
        QJsonArray headers;
        QJsonArray row;
        for (const Cell& c : cases[i].headers)
            headers.append(c.value);
        for (const Cell& c : cases[i].row)
            row.append(c.value);
        sheet.rows = {headers, row};
        sheets.push_back(sheet);
    }
    ASSERT_TRUE(mdt::WriteBook(path, sheets));
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.what);
        const MasterData md = mdt::ImportProducts(path, static_cast<int>(i));
        ASSERT_EQ(md.molds.size(), 1u);
        EXPECT_EQ(md.molds[0].name, Q(c.name));
        EXPECT_EQ(md.molds[0].weightKg, c.weight);
        EXPECT_EQ(md.molds[0].moldCount, c.moldCount);
        EXPECT_EQ(md.molds[0].seq, c.seq);
        EXPECT_EQ(md.molds[0].height, 1100000);  // the sizes are the size text's
        std::vector<QString> expected;
        for (const QString& message : c.messages)
            expected.push_back(QStringLiteral("工作表 h%1 ").arg(i) + message);
        // A sheet with no name column names each mold by nothing: only the sheet's warning says so.
        EXPECT_EQ(md.messages, expected);
    }
}

// Sizes the import does not take read as 0 in every view (the record's fields and its size list
// agree, so Mold Data, a page's table, the preview and a saved layout show the same), and the
// warning says what was done: where the columns were read instead of a short text, so.
TEST(ProductSheet, SizesNotTakenReadAsZeroEverywhereAndSayWhatWasDone)
{
    struct Case {
        Cell size;
        const char16_t* shape;
        std::vector<Cell> lwh;
        std::vector<double> cm;  // the sizes shown; empty: 0, 0, 0
        const char16_t* column;  // where the warning stands, nullptr for none
        const char16_t* warning;
    };
    const QString cannot = Q(u"该模具无法用于排布。");
    const std::vector<Case> cases = {
        {120, u"Rectangle", {}, {}, u"SizeCm", u"“120”读不出至少两个可用尺寸，尺寸按 0 读取。"},
        {u"120*80",
         u"Rectangle",
         {},
         {},
         u"SizeCm",
         u"“120*80”只有两个尺寸，矩形模具缺少高度，尺寸按 0 读取。"},
        {u"Ø60", u"Round", {}, {}, u"SizeCm", u"“Ø60”读不出至少两个可用尺寸，尺寸按 0 读取。"},
        {u"120*80",
         u"Rectangle",
         {nullptr, nullptr, 60},
         {},
         u"SizeCm",
         u"“120*80”不足三个尺寸，改按长、宽、高列读取：“60”读不出至少两个可用尺寸，尺寸按 0 读取。"},
        {u"120*80",
         u"Rectangle",
         {120, 80, nullptr},
         {},
         u"SizeCm",
         u"“120*80”不足三个尺寸，改按长、宽、高列读取：“120*80”只有两个尺寸，矩形模具缺少高度，尺寸按 0 "
         u"读取。"},
        {u"120*0*60", u"Rectangle", {}, {}, u"SizeCm", u"“120*0*60”中有为 0 的尺寸，尺寸按 0 读取。"},
        {u"0*0*0", u"Rectangle", {}, {}, u"SizeCm", u"“0*0*0”中有为 0 的尺寸，尺寸按 0 读取。"},
        {u"120*100*0", u"Rectangle", {}, {}, u"SizeCm", u"“120*100*0”中有为 0 的尺寸，尺寸按 0 读取。"},
        {u"Ø0*60", u"Round", {}, {}, u"SizeCm", u"“Ø0*60”中有为 0 的尺寸，尺寸按 0 读取。"},
        {u"15000*80*60",
         u"Rectangle",
         {},
         {},
         u"SizeCm",
         u"“15000*80*60”中的 15000 超出模具尺寸上限 2000 厘米，尺寸按 0 读取。"},
        {u"150000*800*600mm",
         u"Rectangle",
         {},
         {},
         u"SizeCm",
         u"“150000*800*600mm”中的 150000 超出模具尺寸上限 2000 厘米，尺寸按 0 读取。"},
        {nullptr,
         u"Rectangle",
         {15000, 80, 60},
         {},
         u"Length",
         u"15000 超出模具尺寸上限 2000 厘米，尺寸按 0 读取。"},
        {u"120*80",
         u"Rectangle",
         {nullptr, 2500, 60},
         {},
         u"Width",
         u"“120*80”不足三个尺寸，改按长、宽、高列读取：2500 超出模具尺寸上限 2000 厘米，尺寸按 0 读取。"},
        // Read: at the limit, and a short text with columns that give the sizes.
        {u"2000*80*60", u"Rectangle", {}, {2000, 80, 60}, nullptr, nullptr},
        {u"120*80", u"Rectangle", {120, 80, 65}, {120, 80, 65}, nullptr, nullptr},
        {u"K2 120*80*60",
         u"Rectangle",
         {120, 80, 65},
         {120, 80, 65},
         u"SizeCm",
         u"“K2 120*80*60”中的“K2”不是尺寸的一部分，尺寸按长、宽、高列读取为 120*80*65。"},
    };
    QTemporaryDir dir;
    const QString path = dir.path() + QStringLiteral("/zero.xlsx");
    mdt::SheetSpec sheet{QStringLiteral("Products"),
                         {Row({u"Seq", u"Name", u"SizeCm", u"FootprintShape", u"Length", u"Width", u"Height",
                               u"WeightKg", u"MoldCount"})}};
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        QJsonArray row{static_cast<int>(i) + 1, QStringLiteral("M%1").arg(i + 1), c.size.value, Q(c.shape)};
        for (std::size_t k = 0; k < 3; ++k)
            row.append(k < c.lwh.size() ? c.lwh[k].value : QJsonValue::Null);
        row.append(10);
        row.append(1);
        sheet.rows.push_back(row);
    }
    ASSERT_TRUE(mdt::WriteBook(path, {sheet}));
    const MasterData md = mdt::ImportProducts(path);
    ASSERT_EQ(md.molds.size(), cases.size());
    std::vector<QString> expected;
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        const MoldRecord& m = md.molds[i];
        SCOPED_TRACE(m.name.toStdString());
        const std::vector<double> cm = c.cm.empty() ? std::vector<double>{0, 0, 0} : c.cm;
        const auto um = [](double v) { return static_cast<Length>(v * 10000); };
        const MoldSpecSizes shown{um(cm[0]), um(cm[1]), um(cm[2])};
        EXPECT_EQ(MoldSpecView(m), shown);
        EXPECT_EQ((MoldSpecSizes{m.length, m.width, m.height}), shown);
        if (c.cm.empty()) {
            EXPECT_TRUE(m.sizeValues.empty());
        }
        if (c.warning) {
            const QString what = Q(c.warning) + (c.cm.empty() ? cannot : QString());
            expected.push_back(
                CellWarning(QStringLiteral("Products"), m.sheetRow, m.name, Q(c.column), what));
        }
    }
    EXPECT_EQ(md.messages, expected);
}

namespace {

bool HasMessage(const MasterData& md, const QString& message)
{
    return std::find(md.messages.begin(), md.messages.end(), message) != md.messages.end();
}

}  // namespace

// A number cell holding a value past its field's limit, a TRUE or FALSE, a date or an error value
// is named with its sheet, row and column and read as the field's fallback, on both sheets; the
// limits are the Mold Data boxes' own, so every view shows the value taken.
TEST(MasterdataNumberCells, ValuesNoFieldTakesAreNamedAndReadAsTheFallback)
{
    QTemporaryDir dir;
    const QString path = dir.path() + QStringLiteral("/numbers.xlsx");
    const mdt::SheetSpec products{
        QStringLiteral("Products"),
        {Row({u"Seq", u"Name", u"SizeCm", u"FootprintShape", u"WeightKg", u"MoldCount"}),
         Row({1, u"Heavy", u"120*80*60", u"Rectangle", 180000, 2}),
         Row({2, u"Flag", u"120*80*60", u"Rectangle", true, 2}),
         Row({3, u"Dated", u"120*80*60", u"Rectangle", u"date:2024-03-01", 2}),
         Row({4, u"Broken", u"120*80*60", u"Rectangle", u"#N/A", 2}),
         Row({5, u"Many", u"120*80*60", u"Rectangle", 50, 12000}),
         Row({6, u"Widest", u"120*80*60", u"Rectangle", 99999, 9999}),
         Row({true, u"FlagSeq", u"120*80*60", u"Rectangle", 50, u"date:2024-03-01"})}};
    const mdt::SheetSpec equipment{
        QStringLiteral("Equipment"),
        {Row({u"Model", u"StraightEnvelopeDiaMm", u"StraightSpiderDiaMm", u"StraightDeadHeightMm",
              u"OffsetArmVertDiaMm", u"OffsetArmSpiderDiaMm", u"OffsetArmSpiderYMm", u"OffsetArmHorzDiaMm",
              u"OffsetArmRiserHeightMm", u"MaxLoadWeightKg"}),
         Row({u"RS-1", 3200, true, u"date:2024-03-01", nullptr, nullptr, nullptr, nullptr, nullptr,
              u"#DIV/0!"}),
         Row({u"RS-2", 3200, 2600, 1000, nullptr, nullptr, nullptr, nullptr, nullptr, 1200})}};
    ASSERT_TRUE(mdt::WriteBook(path, {products, equipment}));

    const QString P = QStringLiteral("Products");
    const QString plan = Q(u"该模具无法用于排布。");
    const MasterData md = mdt::ImportProducts(path);
    const struct {
        int sheetRow;
        const char16_t* name;
        const char16_t* column;
        QString what;
        double weight;
        int count;
    } molds[] = {
        {2, u"Heavy", u"WeightKg", Q(u"180000 超出范围，按 0 读取。") + plan, 0, 2},
        {3, u"Flag", u"WeightKg", Q(u"逻辑值 TRUE 不是数字，按 0 读取。") + plan, 0, 2},
        {4, u"Dated", u"WeightKg", Q(u"单元格是日期或时间（45352），不是数字，按 0 读取。") + plan, 0, 2},
        {5, u"Broken", u"WeightKg", Q(u"单元格是错误值，不是数字，按 0 读取。") + plan, 0, 2},
        {6, u"Many", u"MoldCount", Q(u"12000 超出范围，按 0 读取。"), 50, 0},
        {7, u"Widest", nullptr, QString(), 99999, 9999},
        {8, u"FlagSeq", u"Seq", Q(u"逻辑值 TRUE 不是数字，按 7 读取。"), 50, 0},
    };
    ASSERT_EQ(md.molds.size(), std::size(molds));
    for (std::size_t i = 0; i < std::size(molds); ++i) {
        const auto& m = molds[i];
        SCOPED_TRACE(m.sheetRow);
        EXPECT_EQ(md.molds[i].weightKg, m.weight);
        EXPECT_EQ(md.molds[i].moldCount, m.count);
        if (m.column) {
            EXPECT_TRUE(HasMessage(md, CellWarning(P, m.sheetRow, Q(m.name), Q(m.column), m.what)));
        }
    }
    EXPECT_EQ(md.molds[6].seq, 7);
    EXPECT_TRUE(HasMessage(md, CellWarning(P, 8, Q(u"FlagSeq"), Q(u"MoldCount"),
                                           Q(u"单元格是日期或时间（45352），不是数字，按 0 读取。"))));
    // Only the faults above are named.
    EXPECT_EQ(md.messages.size(), std::size(molds));

    const MasterData arms = mdt::ImportEquipment(path, 1);
    const QString E = QStringLiteral("Equipment");
    for (const QString& warning :
         {CellWarning(E, 2, Q(u"RS-1"), Q(u"StraightSpiderDiaMm"), Q(u"逻辑值 TRUE 不是数字，按 0 读取。")),
          CellWarning(E, 2, Q(u"RS-1"), Q(u"StraightDeadHeightMm"),
                      Q(u"单元格是日期或时间（45352），不是数字，按 0 读取。")),
          CellWarning(E, 2, Q(u"RS-1"), Q(u"MaxLoadWeightKg"), Q(u"单元格是错误值，不是数字，按 0 读取。")),
          Q(u"设备表第 2 行 Straight 缺少模盘直径：RS-1")})
        EXPECT_TRUE(HasMessage(arms, warning)) << warning.toStdString();
    ASSERT_EQ(arms.arms.size(), 1u);
    EXPECT_EQ(arms.arms[0].model, QStringLiteral("RS-2"));
}

// A header names a field only by the field's own names: a "Molds" column is neither the names nor
// the counts, and both missing columns are named. A title row above the header row is skipped and
// named, the rows below read, and a write-back finds the same header row.
TEST(MasterdataHeaders, HeadersNameOnlyTheirOwnFieldsBelowAnyTitleRow)
{
    QTemporaryDir dir;
    const QString molds = dir.path() + QStringLiteral("/molds.xlsx");
    const QString titled = dir.path() + QStringLiteral("/titled.xlsx");
    const mdt::SheetSpec moldsSheet{
        QStringLiteral("Products"),
        {Row({u"Seq", u"Molds", u"SizeCm", u"FootprintShape", u"WeightKg"}),
         Row({1, 4, u"120*80*60", u"Rectangle", 50}), Row({2, 3, u"100*80*60", u"Rectangle", 40})}};
    const mdt::SheetSpec titledProducts{
        QStringLiteral("Products"),
        {Row({u"Product list 2024 (product sheet)"}),
         Row({u"Seq", u"Name", u"SizeCm", u"FootprintShape", u"Mold Weight (kg)", u"MoldCount"}),
         Row({1, u"Tank", u"120*80*60", u"Rectangle", 50, 2}),
         Row({2, u"Box", u"100*80*60", u"Rectangle", 40, 3})}};
    const mdt::SheetSpec titledEquipment{
        QStringLiteral("Equipment"),
        {Row({u"Equipment list: model list"}),
         Row({u"Model", u"StraightEnvelopeDiaMm", u"StraightSpiderDiaMm", u"StraightDeadHeightMm",
              u"OffsetArmVertDiaMm", u"OffsetArmSpiderDiaMm", u"OffsetArmSpiderYMm", u"OffsetArmHorzDiaMm",
              u"OffsetArmRiserHeightMm", u"MaxLoadWeightKg (kg)"}),
         Row({u"RS-1", 3200, 2600, 1000, nullptr, nullptr, nullptr, nullptr, nullptr, 1200})}};
    ASSERT_TRUE(mdt::WriteBooks({{molds, {moldsSheet}}, {titled, {titledProducts, titledEquipment}}}));

    const MasterData fromMolds = mdt::ImportProducts(molds);
    ASSERT_EQ(fromMolds.molds.size(), 2u);
    for (const MoldRecord& mold : fromMolds.molds) {
        EXPECT_TRUE(mold.name.isEmpty()) << mold.name.toStdString();
        EXPECT_EQ(mold.moldCount, 0);
    }
    EXPECT_TRUE(HasMessage(fromMolds, Q(u"工作表 Products 没有“产品名称 / 产品名 / Name / Product / Mold”列，"
                                        u"各模具没有名称。")));
    EXPECT_TRUE(HasMessage(fromMolds, NoMoldCountColumn(QStringLiteral("Products"))));

    MasterData md = mdt::ImportProducts(titled);
    ASSERT_EQ(md.molds.size(), 2u);
    EXPECT_EQ(md.molds[0].name, QStringLiteral("Tank"));
    EXPECT_EQ(md.molds[0].sheetRow, 3);
    EXPECT_EQ(md.molds[0].seq, 1);
    EXPECT_EQ(md.molds[1].weightKg, 40.0);
    EXPECT_EQ(md.molds[1].moldCount, 3);
    EXPECT_EQ(md.messages, std::vector<QString>{Q(
                               u"工作表 Products 的第 1 行“Product list 2024 (product sheet)”在表头行（第 2 "
                               u"行）之上，按标题跳过，未读取。")});
    const MasterData arms = mdt::ImportEquipment(titled, 1);
    ASSERT_EQ(arms.arms.size(), 1u);
    EXPECT_EQ(arms.arms[0].id, 3);
    EXPECT_EQ(arms.arms[0].maxLoadKg, 1200.0);

    md.workbookPath = titled;
    md.molds[1].weightKg = 45;
    QString error;
    ASSERT_EQ(WriteBackProductSpecs(md, error), WriteOutcome::AllWritten) << error.toStdString();
    EXPECT_EQ(mdt::ImportProducts(titled).molds[1].weightKg, 45.0);
    EXPECT_EQ(mdt::DumpBook(titled)["sheets"].toObject()["Products"].toObject()["cells"].toObject()["E4"],
              mdt::NumberCell(45));
}
