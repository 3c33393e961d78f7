#include "tests/workbooks/masterdata/MasterdataTestSupport.h"

#include "model/ArmGeometry.h"
#include "workbooks/EquipmentSheet.h"

#include <set>

namespace {

using mdt::Cell;
using mdt::CellWarning;
using mdt::Row;

QString Q(const char16_t* text)
{
    return QString::fromUtf16(text);
}

QString RowMessage(int sheetRow, const char16_t* middle, const QString& model)
{
    return QStringLiteral("设备表第 ") + QString::number(sheetRow) + Q(middle) + model;
}

const char16_t* kNoSpider = u" 行缺少模盘直径：";
const char16_t* kNoStraightSpider = u" 行 Straight 缺少模盘直径：";
const char16_t* kNoOffsetSpider = u" 行 Offset Arm 缺少模盘直径：";
const QString kRowCap = QStringLiteral("设备表达到 4999 行安全上限，后续行未加载。");

// The warnings of a sheet that lacks every equipment column but these, in the map's order.
std::vector<QString> MissingColumns(const QString& sheet, const std::set<QString>& present)
{
    const std::pair<const char16_t*, const char16_t*> columns[] = {
        {u"直臂加热室回转空间直径/mm / StraightEnvelopeDiaMm", u"各行按 0 读取。"},
        {u"直臂模盘直径/mm / StraightSpiderDiaMm", u"各行按 0 读取。"},
        {u"直臂无效空间高/mm / StraightDeadHeightMm", u"各行按 0 读取。"},
        {u"L臂回转空间纵向直径/mm / OffsetArmVertDiaMm", u"各行按 0 读取。"},
        {u"L臂模盘直径/mm / OffsetArmSpiderDiaMm", u"各行按 0 读取。"},
        {u"L臂模盘Y/mm / OffsetArmSpiderYMm", u"各行按 0 读取。"},
        {u"L臂回转空间横向直径/mm / OffsetArmHorzDiaMm", u"各行按 0 读取。"},
        {u"L臂增高架高/mm / OffsetArmRiserHeightMm", u"各行按无增高架读取。"},
        {u"最大承载重量 / 承载重量 / MaxLoadWeightKg", u"各行按不限承载读取。"},
    };
    std::vector<QString> warnings;
    for (const auto& [headers, instead] : columns) {
        if (!present.count(Q(headers).section(u'/', -1).trimmed()))
            warnings.push_back(Q(u"工作表 %1 没有“%2”列，%3").arg(sheet, Q(headers), Q(instead)));
    }
    return warnings;
}

QJsonArray EnglishHeaders()
{
    return Row({u"Model", u"StraightEnvelopeDiaMm", u"StraightSpiderDiaMm", u"StraightDeadHeightMm",
                u"OffsetArmVertDiaMm", u"OffsetArmSpiderDiaMm", u"OffsetArmSpiderYMm", u"OffsetArmHorzDiaMm",
                u"OffsetArmRiserHeightMm", u"MaxLoadWeightKg"});
}

TEST(EquipmentSheet, RiserLists)
{
    const struct {
        const char16_t* text;
        std::vector<Length> risers;
        bool unread = false;  // something besides heights and separators was left out
    } cases[] = {
        {u"300,600", {300000, 600000}},
        {u"250/500", {250000, 500000}},
        {u"300 600", {300000, 600000}},
        {u"300-600", {300000, 600000}},
        {u"300，600；900", {300000, 600000, 900000}},
        {u"0,300", {300000}},
        {u"-50", {}, true},
        {u"-50,-0.0005,0.001", {1}, true},
        {u"12.5mm", {12500}, true},
        {u"1.2.3", {}, true},
        {u"300;x", {300000}, true},
        {u"", {}},
        {u"-", {}},
        {u"--5", {5000}},
    };
    for (const auto& c : cases) {
        bool unread = false;
        EXPECT_EQ(ParseRiserList(Q(c.text), nullptr, &unread), c.risers) << Q(c.text).toStdString();
        EXPECT_EQ(unread, c.unread) << Q(c.text).toStdString();
    }
}

TEST(EquipmentSheet, RemarkTexts)
{
    for (const char16_t* text : {u"停用", u"设备未用", u"用于试制", u"说明：", u"第3列", u"x列x"})
        EXPECT_TRUE(IsRemarkText(Q(text))) << Q(text).toStdString();
    for (const char16_t* text : {u"", u"RS-3200", u"备注", u"Remark"})
        EXPECT_FALSE(IsRemarkText(Q(text))) << Q(text).toStdString();
}

TEST(EquipmentSheet, ArmsAndRowMessages)
{
    QTemporaryDir dir;
    const QString path = dir.path() + QStringLiteral("/equipment.xlsx");
    mdt::SheetSpec sheet{QStringLiteral("Equipment"), {}};
    sheet.rows.push_back(EnglishHeaders());
    // row 2: both kinds, risers as a list
    sheet.rows.push_back(Row({u"Twin", 3800, 3000, 1200, 3600, 2400, 1200, 3800, u"300,600", 1500}));
    // row 3: straight only
    sheet.rows.push_back(
        Row({u"Straight", 2400, 1800, 900, nullptr, nullptr, nullptr, nullptr, nullptr, -5}));
    // row 4: only a riser list: offset data without a spider
    sheet.rows.push_back(
        Row({u"RiserOnly", nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, u"250/500"}));
    // row 5: no sizes at all
    sheet.rows.push_back(Row({u"Bare"}));
    // row 6: both kinds without spiders
    sheet.rows.push_back(Row({u"NoSpiders", 2400, nullptr, 900, 2600, nullptr, 900}));
    // row 7: offset arm with a riser cell a spreadsheet turned into a number, lengths as text
    sheet.rows.push_back(
        Row({u"Offset", nullptr, nullptr, nullptr, u"2600", u" 1800.5 ", 900, 2800, 300, u"800"}));
    // row 8: a repeated header row
    sheet.rows.push_back(Row({u"Model ID", u"StraightEnvelopeDiaMm"}));
    // row 9: a remark row by its first column
    sheet.rows.push_back(Row({u"见第2列", 2400, 1800, 900}));
    // row 10: a remark in column 3 alone does not skip the row
    sheet.rows.push_back(
        Row({u"Col3", 2400, 1800, u"说明", nullptr, nullptr, nullptr, nullptr, nullptr, 1000}));
    // row 11: a remark in column 5 skips it
    sheet.rows.push_back(Row({u"Col5", 2400, 1800, 900, nullptr, u"停用"}));
    // row 12: offset spider only; a negative straight length is a bad value of the straight kind
    sheet.rows.push_back(Row({u"Minus", -100, nullptr, nullptr, nullptr, 1500}));
    ASSERT_TRUE(mdt::WriteBook(path, {sheet}));

    const MasterData md = mdt::ImportEquipment(path);
    ASSERT_EQ(md.arms.size(), 6u);

    const ArmModel& twinStraight = md.arms[0];
    const ArmModel& twinOffset = md.arms[1];
    EXPECT_EQ(twinStraight.id, 2);
    EXPECT_EQ(twinOffset.id, 2);
    EXPECT_EQ(twinStraight.kind, ArmKind::Straight);
    EXPECT_EQ(twinOffset.kind, ArmKind::Offset);
    EXPECT_EQ(twinStraight.model, Q(u"Twin"));
    EXPECT_EQ(twinStraight.maxLoadKg, 1500.0);
    EXPECT_EQ(twinStraight.rotationEnvelopeDiameter, 3800000);
    EXPECT_EQ(twinStraight.spiderDiameter, 3000000);
    EXPECT_EQ(twinStraight.straightCenterDeadHeight, 1200000);
    EXPECT_EQ(twinStraight.offsetSpiderDiameter, 2400000);
    EXPECT_EQ(twinStraight.offsetRiserHeights, (std::vector<Length>{300000, 600000}));
    EXPECT_EQ(twinStraight.diameter, 3000000);
    EXPECT_EQ(twinStraight.spiderLevels, ArmSpiderLevels(twinStraight));
    EXPECT_EQ(twinStraight.spiderLevels.size(), 2u);
    EXPECT_EQ(twinOffset.rotationEnvelopeDiameter, 3600000);
    EXPECT_EQ(twinOffset.spiderDiameter, 2400000);
    EXPECT_EQ(twinOffset.straightCenterDeadHeight, 0);
    EXPECT_EQ(twinOffset.straightSpiderDiameter, 3000000);
    EXPECT_EQ(twinOffset.offsetVertDiameter, 3600000);
    EXPECT_EQ(twinOffset.offsetSpiderYOffset, 1200000);
    EXPECT_EQ(twinOffset.offsetHorzDiameter, 3800000);
    EXPECT_EQ(twinOffset.offsetArmRiserHeight, 0);
    EXPECT_EQ(twinOffset.diameter, 2400000);
    ASSERT_EQ(twinOffset.spiderLevels.size(), 1u);
    EXPECT_EQ(twinOffset.spiderLevels[0].levelKind, SpiderLevelKind::Single);

    const ArmModel& straight = md.arms[2];
    EXPECT_EQ(straight.id, 3);
    EXPECT_EQ(straight.spiderDiameter, 1800000);
    EXPECT_EQ(straight.rotationEnvelopeDiameter, 2400000);
    EXPECT_EQ(straight.straightCenterDeadHeight, 900000);
    EXPECT_EQ(straight.maxLoadKg, 0.0);
    EXPECT_EQ(straight.spiderLevels[0].zOffset, 450000);
    EXPECT_EQ(straight.spiderLevels[1].zOffset, -450000);

    const ArmModel& offset = md.arms[3];
    EXPECT_EQ(offset.id, 7);
    EXPECT_EQ(offset.kind, ArmKind::Offset);
    EXPECT_EQ(offset.spiderDiameter, 1800500);
    EXPECT_EQ(offset.rotationEnvelopeDiameter, 2600000);
    EXPECT_EQ(offset.offsetRiserHeights, std::vector<Length>{300000});
    EXPECT_EQ(offset.maxLoadKg, 800.0);

    EXPECT_EQ(md.arms[4].model, Q(u"Col3"));
    EXPECT_EQ(md.arms[4].straightCenterDeadHeight, 0);  // 说明 is no number
    EXPECT_EQ(md.arms[5].model, Q(u"Minus"));
    EXPECT_EQ(md.arms[5].kind, ArmKind::Offset);
    EXPECT_EQ(md.arms[5].straightSpiderDiameter, 0);

    const std::vector<QString> expected = {
        CellWarning(QStringLiteral("Equipment"), 3, Q(u"Straight"), QStringLiteral("MaxLoadWeightKg"),
                    Q(u"负数 -5 不可用，按不限承载读取。")),
        RowMessage(4, kNoOffsetSpider, Q(u"RiserOnly")),
        RowMessage(5, kNoSpider, Q(u"Bare")),
        RowMessage(6, kNoStraightSpider, Q(u"NoSpiders")),
        RowMessage(6, kNoOffsetSpider, Q(u"NoSpiders")),
        CellWarning(QStringLiteral("Equipment"), 10, Q(u"Col3"), QStringLiteral("StraightDeadHeightMm"),
                    Q(u"“说明”不是数字，按 0 读取。")),
        CellWarning(QStringLiteral("Equipment"), 12, Q(u"Minus"), QStringLiteral("StraightEnvelopeDiaMm"),
                    Q(u"-100 不是可用的长度，本行的 Straight 工作臂未读取。")),
    };
    // The sheet ends at the tenth empty model after row 12: no row-cap message.
    EXPECT_EQ(md.messages, expected);
}

TEST(EquipmentSheet, EmptyModelsSkippedRowsAndTheRowCap)
{
    QTemporaryDir dir;
    const QString path = dir.path() + QStringLiteral("/rows.xlsx");

    // Sheet 0: the model is in column 1, column 0 a number column. Nine empty models, a header
    // and a remark row (which neither count nor reset), a tenth empty model ends the sheet.
    mdt::SheetSpec gaps{QStringLiteral("gaps"), {}};
    gaps.rows.push_back(Row({u"No.", u"设备型号", u"直臂模盘直径/mm", u"直臂无效空间高/mm", u"备注"}));
    gaps.rows.push_back(Row({1, u"A", 1800, 900}));
    for (int i = 0; i < 9; ++i)
        gaps.rows.push_back(Row({i + 2}));
    gaps.rows.push_back(Row({u"Model", u"设备型号"}));
    gaps.rows.push_back(Row({u"说明", u"remark row"}));
    gaps.rows.push_back(Row({}));
    gaps.rows.push_back(Row({12, u"Unread", 1800, 900}));

    // Sheet 1: a remark in columns 1 to 6 does not skip a row whose column 0 is empty.
    mdt::SheetSpec noFirst{QStringLiteral("noFirst"), {}};
    noFirst.rows.push_back(Row({u"No.", u"型号", u"直臂模盘直径/mm", u"备注"}));
    noFirst.rows.push_back(Row({nullptr, u"用于试制", 1800, u"停用"}));
    noFirst.rows.push_back(Row({nullptr, u"B", 1800, nullptr, u"说明"}));

    // Sheet 2: 4999 rows with models.
    mdt::SheetSpec full{QStringLiteral("full"), {}};
    full.rows.push_back(Row({u"Model", u"StraightSpiderDiaMm"}));
    for (int i = 1; i <= 4999; ++i)
        full.rows.push_back(Row({QStringLiteral("M%1").arg(i), 1000}));
    full.rows.push_back(Row({u"M5000", 1000}));
    ASSERT_TRUE(mdt::WriteBook(path, {gaps, noFirst, full}));

    const MasterData g = mdt::ImportEquipment(path, 0);
    ASSERT_EQ(g.arms.size(), 1u);
    EXPECT_EQ(g.arms[0].model, Q(u"A"));
    EXPECT_EQ(g.messages, MissingColumns(QStringLiteral("gaps"), {QStringLiteral("StraightSpiderDiaMm"),
                                                                  QStringLiteral("StraightDeadHeightMm")}));

    const MasterData n = mdt::ImportEquipment(path, 1);
    ASSERT_EQ(n.arms.size(), 2u);
    EXPECT_EQ(n.arms[0].model, Q(u"用于试制"));
    EXPECT_EQ(n.arms[1].model, Q(u"B"));
    EXPECT_EQ(n.arms[1].id, 3);

    const MasterData f = mdt::ImportEquipment(path, 2);
    EXPECT_EQ(f.arms.size(), 4999u);
    std::vector<QString> fullMessages =
        MissingColumns(QStringLiteral("full"), {QStringLiteral("StraightSpiderDiaMm")});
    fullMessages.push_back(kRowCap);
    EXPECT_EQ(f.messages, fullMessages);
}

TEST(EquipmentSheet, ChineseHeaderAliases)
{
    QTemporaryDir dir;
    const QString path = dir.path() + QStringLiteral("/zh.xlsx");
    mdt::SheetSpec sheet{QStringLiteral("设备"), {}};
    sheet.rows.push_back(
        Row({u"设备型号", u"直臂加热室回转空间直径（mm）", u"直臂模盘直径/mm", u"直臂无效空间高/mm",
             u"L臂回转空间纵向直径/mm", u"L臂模盘直径/mm", u"L臂模盘Y：mm", u"L臂回转空间横向直径/mm",
             u"L臂增高架高/mm", u"承载重量(kg)"}));
    sheet.rows.push_back(
        Row({u"LA-2600", nullptr, nullptr, nullptr, 2600, 1800, 900, 2800, u"250/500", 800}));
    ASSERT_TRUE(mdt::WriteBook(path, {sheet}));
    mdt::WorkbookPtr book = mdt::OpenBook(path);
    const EquipmentColumnMap map = MapEquipmentColumns(*book->Sheet(0));
    EXPECT_EQ(map, (EquipmentColumnMap{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}));

    const MasterData md = mdt::ImportEquipment(path);
    ASSERT_EQ(md.arms.size(), 1u);
    EXPECT_EQ(md.arms[0].offsetHorzDiameter, 2800000);
    EXPECT_EQ(md.arms[0].offsetRiserHeights, (std::vector<Length>{250000, 500000}));
    EXPECT_EQ(md.arms[0].maxLoadKg, 800.0);
    EXPECT_TRUE(md.messages.empty());
}

// Each equipment field reads the column its own header names and no other: a header inside two
// fields' names is read as one of them and the other is named missing, headers that could each be
// one field are both named with the one read, full-width headers read as their ASCII forms, and a
// missing column is named with its headers.
TEST(EquipmentSheet, HeadersAreReadAsTheirOwnFieldOrNamed)
{
    struct Arm {
        ArmKind kind;
        Length spider;
        double maxLoadKg;
    };
    struct Case {
        const char* what;
        std::vector<Cell> headers;
        std::vector<Cell> row;
        std::vector<Arm> arms;  // each of model "RS-1"
        std::vector<QString> messages;  // after "工作表 <sheet> ", or whole where they start otherwise
    };
    const QString offsetNoSpider = RowMessage(2, kNoOffsetSpider, QStringLiteral("RS-1"));
    const std::vector<Case> cases = {
        // A header inside two fields' names is neither field's: both columns are missing.
        {"a header inside two fields' names",
         {u"Model", u"StraightEnvelopeDiaMm", u"SpiderDiaMm", u"StraightDeadHeightMm", u"OffsetArmVertDiaMm",
          u"OffsetArmSpiderYMm", u"OffsetArmHorzDiaMm", u"OffsetArmRiserHeightMm", u"MaxLoadWeightKg"},
         {u"RS-1", 3800, 2400, 500, 2600, 900, 2800, u"250/500", 800},
         {},
         {Q(u"没有“直臂模盘直径/mm / StraightSpiderDiaMm”列，各行按 0 读取。"),
          Q(u"没有“L臂模盘直径/mm / OffsetArmSpiderDiaMm”列，各行按 0 读取。"),
          RowMessage(2, kNoStraightSpider, QStringLiteral("RS-1")), offsetNoSpider}},
        {"two headers naming the model",
         {u"设备型号", u"StraightEnvelopeDiaMm", u"StraightSpiderDiaMm", u"StraightDeadHeightMm",
          u"OffsetArmVertDiaMm", u"OffsetArmSpiderDiaMm", u"OffsetArmSpiderYMm", u"OffsetArmHorzDiaMm",
          u"OffsetArmRiserHeightMm", u"MaxLoadWeightKg", u"Model"},
         {u"RS-1", 3800, 2400, 500, 2600, 1800, 900, 2800, u"250/500", 800, u"RS-1 (old)"},
         {{ArmKind::Straight, 2400000, 800}, {ArmKind::Offset, 1800000, 800}},
         {Q(u"的“设备型号”（A）、“Model”（K）列都可能是“设备型号 / 型号 / "
            u"Model”列，已读取“设备型号”（A）列。")}},
        {"a header containing the load's name before its own",
         {u"Model", u"StraightEnvelopeDiaMm", u"StraightSpiderDiaMm", u"StraightDeadHeightMm",
          u"OffsetArmVertDiaMm", u"OffsetArmSpiderDiaMm", u"OffsetArmSpiderYMm", u"OffsetArmHorzDiaMm",
          u"OffsetArmRiserHeightMm", u"MaxLoadWeightKg (old)", u"MaxLoadWeightKg"},
         {u"RS-1", 3800, 2400, 500, 2600, 1800, 900, 2800, u"250/500", 500, 800},
         {{ArmKind::Straight, 2400000, 800}, {ArmKind::Offset, 1800000, 800}},
         {Q(u"的“MaxLoadWeightKg (old)”（J）、“MaxLoadWeightKg”（K）列都可能是“最大承载重量 / 承载重量 / "
            u"MaxLoadWeightKg”列，已读取“MaxLoadWeightKg”（K）列。")}},
        {"full-width headers",
         {u"ＭＯＤＥＬ", u"StraightEnvelopeDiaMm", u"StraightSpiderDiaMm", u"StraightDeadHeightMm",
          u"OffsetArmVertDiaMm", u"OffsetArmSpiderDiaMm", u"OffsetArmSpiderYMm", u"OffsetArmHorzDiaMm",
          u"OffsetArmRiserHeightMm", u"ＭａｘＬｏａｄ　Ｗｅｉｇｈｔ（ｋｇ）"},
         {u"RS-1", 3800, 2400, 500, 2600, 1800, 900, 2800, u"250/500", 800},
         {{ArmKind::Straight, 2400000, 800}, {ArmKind::Offset, 1800000, 800}},
         {}},
        {"no load column",
         {u"Model", u"StraightEnvelopeDiaMm", u"StraightSpiderDiaMm", u"StraightDeadHeightMm",
          u"OffsetArmVertDiaMm", u"OffsetArmSpiderDiaMm", u"OffsetArmSpiderYMm", u"OffsetArmHorzDiaMm",
          u"OffsetArmRiserHeightMm", u"Remark"},
         {u"RS-1", 3800, 2400, 500, 2600, 1800, 900, 2800, u"250/500", 800},
         {{ArmKind::Straight, 2400000, 0}, {ArmKind::Offset, 1800000, 0}},
         {Q(u"没有“最大承载重量 / 承载重量 / MaxLoadWeightKg”列，各行按不限承载读取。")}},
        {"a model header no alias names",
         {u"Title", u"StraightEnvelopeDiaMm", u"StraightSpiderDiaMm", u"StraightDeadHeightMm",
          u"OffsetArmVertDiaMm", u"OffsetArmSpiderDiaMm", u"OffsetArmSpiderYMm", u"OffsetArmHorzDiaMm",
          u"OffsetArmRiserHeightMm", u"MaxLoadWeightKg"},
         {u"RS-1", 3800, 2400, 500, 2600, 1800, 900, 2800, u"250/500", 800},
         {},
         {Q(u"没有“设备型号 / 型号 / Model”列，未读取设备。")}},
    };
    QTemporaryDir dir;
    const QString path = dir.path() + QStringLiteral("/headers.xlsx");
    std::vector<mdt::SheetSpec> sheets;
    for (std::size_t i = 0; i < cases.size(); ++i) {
        QJsonArray headers;
        QJsonArray row;
        for (const Cell& c : cases[i].headers)
            headers.append(c.value);
        for (const Cell& c : cases[i].row)
            row.append(c.value);
        sheets.push_back(mdt::SheetSpec{QStringLiteral("e%1").arg(i), {headers, row}});
    }
    ASSERT_TRUE(mdt::WriteBook(path, sheets));
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.what);
        const MasterData md = mdt::ImportEquipment(path, static_cast<int>(i));
        ASSERT_EQ(md.arms.size(), c.arms.size());
        for (std::size_t a = 0; a < c.arms.size(); ++a) {
            EXPECT_EQ(md.arms[a].model, QStringLiteral("RS-1"));
            EXPECT_EQ(md.arms[a].kind, c.arms[a].kind);
            EXPECT_EQ(md.arms[a].spiderDiameter, c.arms[a].spider);
            EXPECT_EQ(md.arms[a].maxLoadKg, c.arms[a].maxLoadKg);
            EXPECT_EQ(md.arms[a].offsetRiserHeights, (std::vector<Length>{250000, 500000}));
        }
        std::vector<QString> expected;
        for (const QString& message : c.messages)
            expected.push_back(
                message.startsWith(u"设备表") ? message : QStringLiteral("工作表 e%1 ").arg(i) + message);
        EXPECT_EQ(md.messages, expected);
    }
}

// Lengths no arm can have are bad values of their arm kind: a message, no arm of that kind, and
// never a value clamped to some largest length.
TEST(EquipmentSheet, BadLengthsGiveRowMessagesNotClampedArms)
{
    QTemporaryDir dir;
    const QString path = dir.path() + QStringLiteral("/bad.xlsx");
    mdt::SheetSpec sheet{QStringLiteral("Equipment"), {}};
    sheet.rows.push_back(EnglishHeaders());
    // row 2: a straight spider of 1e300 mm beside a good offset arm
    sheet.rows.push_back(Row({u"HugeSpider", 3000, 1e300, 900, 2600, 1800, 900, 2800}));
    // row 3: a straight envelope beyond 10 km, written as text
    sheet.rows.push_back(Row({u"FarEnvelope", u"10000000.5", 2000, 900}));
    // row 4: an offset arm whose riser list holds a height beyond 10 km
    sheet.rows.push_back(
        Row({u"TallRiser", nullptr, nullptr, nullptr, 2600, 1800, 900, 2800, u"300,99999999999"}));
    // row 5: a negative dead height
    sheet.rows.push_back(Row({u"MinusDead", 3000, 2000, -900}));
    // row 6: 10 km exactly is still a length
    sheet.rows.push_back(Row({u"TenKm", 10000000, 2000, 900}));
    ASSERT_TRUE(mdt::WriteBook(path, {sheet}));

    const MasterData md = mdt::ImportEquipment(path);
    ASSERT_EQ(md.arms.size(), 2u);
    EXPECT_EQ(md.arms[0].model, Q(u"HugeSpider"));
    EXPECT_EQ(md.arms[0].kind, ArmKind::Offset);
    EXPECT_EQ(md.arms[0].straightSpiderDiameter, 0);
    EXPECT_EQ(md.arms[1].model, Q(u"TenKm"));
    EXPECT_EQ(md.arms[1].rotationEnvelopeDiameter, 10000000000);
    auto bad = [](int row, const char16_t* model, const char* column, const char16_t* value,
                  const char16_t* kind = u"Straight") {
        return CellWarning(QStringLiteral("Equipment"), row, Q(model), QString::fromLatin1(column),
                           Q(u"%1 不是可用的长度，本行的 %2 工作臂未读取。").arg(Q(value), Q(kind)));
    };
    EXPECT_EQ(md.messages,
              (std::vector<QString>{
                  bad(2, u"HugeSpider", "StraightSpiderDiaMm", u"1e+300"),
                  bad(3, u"FarEnvelope", "StraightEnvelopeDiaMm", u"10000000.5"),
                  bad(4, u"TallRiser", "OffsetArmRiserHeightMm", u"300,99999999999", u"Offset Arm"),
                  bad(5, u"MinusDead", "StraightDeadHeightMm", u"-900"),
              }));
    bool tooLarge = false;
    EXPECT_EQ(ParseRiserList(Q(u"300,99999999999"), &tooLarge), std::vector<Length>{300000});
    EXPECT_TRUE(tooLarge);
}

// A maximum load no arm could carry leaves the row's arms out with a warning naming the row and
// the value; a negative load within the limit is stored as 0 (no limit), and named.
TEST(EquipmentSheet, MaximumLoadsOutOfRangeLeaveTheRowsArmsOut)
{
    struct Case {
        Cell load;
        std::size_t arms;
        double maxLoadKg;
        const char16_t* what;  // the warning's end; none when null
    };
    const std::vector<Case> cases = {
        {1200, 2, 1200.0, nullptr},
        {1e6, 2, 1e6, nullptr},
        {-5, 2, 0.0, u"负数 -5 不可用，按不限承载读取。"},
        {-1, 2, 0.0, u"负数 -1 不可用，按不限承载读取。"},
        {u"NaN", 2, 0.0, u"“NaN”不是数字，按 0 读取。"},
        {1e300, 0, 0.0, u"1e+300 超出范围，本行的工作臂未读取。"},
        {-2e6, 0, 0.0, u"-2000000 超出范围，本行的工作臂未读取。"},
        {u"1000000.5", 0, 0.0, u"1000000.5 超出范围，本行的工作臂未读取。"},
    };
    QTemporaryDir dir;
    const QString path = dir.path() + QStringLiteral("/loads.xlsx");
    mdt::SheetSpec sheet{QStringLiteral("Equipment"), {}};
    sheet.rows.push_back(EnglishHeaders());
    for (std::size_t i = 0; i < cases.size(); ++i) {
        QJsonArray row = Row({QStringLiteral("M%1").arg(i), 3000, 2000, 900, 2600, 1800, 900, 2800, u"300"});
        row.append(cases[i].load.value);
        sheet.rows.push_back(row);
    }
    ASSERT_TRUE(mdt::WriteBook(path, {sheet}));

    const MasterData md = mdt::ImportEquipment(path);
    std::vector<QString> expected;
    std::size_t armIndex = 0;
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        const int sheetRow = static_cast<int>(i) + 2;
        const QString model = QStringLiteral("M%1").arg(i);
        SCOPED_TRACE(model.toStdString());
        if (c.what) {
            expected.push_back(CellWarning(QStringLiteral("Equipment"), sheetRow, model,
                                           QStringLiteral("MaxLoadWeightKg"), Q(c.what)));
        }
        for (std::size_t a = 0; a < c.arms; ++a, ++armIndex) {
            ASSERT_LT(armIndex, md.arms.size());
            EXPECT_EQ(md.arms[armIndex].model, model);
            EXPECT_EQ(md.arms[armIndex].maxLoadKg, c.maxLoadKg);
        }
    }
    EXPECT_EQ(md.arms.size(), armIndex);
    EXPECT_EQ(md.messages, expected);
}

// Arms are picked and written back by model: a model two rows share, read as one by a user
// (case, blanks, full width), is named at the later row; both rows still give their arms.
TEST(EquipmentSheet, RepeatedModelsAreNamedByRowAndColumn)
{
    QTemporaryDir dir;
    const QString path = dir.path() + QStringLiteral("/models.xlsx");
    mdt::SheetSpec sheet{QStringLiteral("Equipment"), {}};
    sheet.rows.push_back(EnglishHeaders());
    for (const char16_t* model :
         {u"LA-2600", u"LA-3000", u"LA-2600", u"la-3000 ", u"ＬＡ－２６００", u"LA-2600B"})
        sheet.rows.push_back(Row({model, 3000, 2000, 900, 2600, 1800, 900, 2800, u"300", 1200}));
    ASSERT_TRUE(mdt::WriteBook(path, {sheet}));

    const MasterData md = mdt::ImportEquipment(path);
    EXPECT_EQ(md.arms.size(), 12u);
    const auto repeated = [](int row, const char16_t* model, int first) {
        return CellWarning(QStringLiteral("Equipment"), row, Q(model), QStringLiteral("Model"),
                           Q(u"型号与第 %1 行重复。").arg(first));
    };
    EXPECT_EQ(md.messages, (std::vector<QString>{repeated(4, u"LA-2600", 2), repeated(5, u"la-3000", 3),
                                                 repeated(6, u"ＬＡ－２６００", 2)}));
}

}  // namespace
