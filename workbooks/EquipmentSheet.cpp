#include "workbooks/EquipmentSheet.h"

#include "model/ArmGeometry.h"
#include "model/Length.h"
#include "workbooks/MasterData.h"
#include "xlsx/XlsxWorkbook.h"

namespace {

constexpr int kLastEquipmentRow = 4999;
constexpr int kEmptyModelLimit = 10;
// Fixed sheet columns looked at for remarks; column 3 is not among them.
constexpr int kRemarkColumns[] = {0, 1, 2, 4, 5, 6};

int Find(XlsxWorksheet& sheet, std::initializer_list<const char16_t*> aliases)
{
    QStringList list;
    list.reserve(static_cast<qsizetype>(aliases.size()));
    for (const char16_t* alias : aliases) list.append(QString::fromUtf16(alias));
    return FindHeaderColumn(sheet, list);
}

Length MillimetresAt(XlsxWorksheet& sheet, int row, int column)
{
    if (column < 0) return 0;
    return RoundToLength(ReadCellNumber(sheet, row, column) * 1000.0);
}

bool IsSkippedRow(XlsxWorksheet& sheet, int row)
{
    const QString first = ReadCellText(sheet, row, 0);
    if (first.isEmpty()) return false;
    const QString normalized = NormalizeHeaderText(first);
    if (normalized == u"model" || normalized == u"modelid") return true;
    for (const int column : kRemarkColumns) {
        if (IsRemarkText(column == 0 ? first : ReadCellText(sheet, row, column))) return true;
    }
    return false;
}

void FlushRiserToken(QString& token, std::vector<Length>& risers)
{
    Length value = 0;
    if (ParseLengthText(token, LengthUnit::Millimetre, value) && value >= 1) risers.push_back(value);
    token.clear();
}

QString RowMessage(int sheetRow, const char16_t* middle, const QString& model)
{
    return QStringLiteral("设备表第 ") + QString::number(sheetRow) + QString::fromUtf16(middle) + model;
}

}  // namespace

EquipmentColumnMap MapEquipmentColumns(XlsxWorksheet& sheet)
{
    EquipmentColumnMap map;
    map.Model = Find(sheet, {u"设备型号", u"型号", u"Model"});
    map.StraightEnvelopeDiaMm = Find(sheet, {u"直臂加热室回转空间直径/mm", u"StraightEnvelopeDiaMm"});
    map.StraightSpiderDiaMm = Find(sheet, {u"直臂模盘直径/mm", u"StraightSpiderDiaMm"});
    map.StraightDeadHeightMm = Find(sheet, {u"直臂无效空间高/mm", u"StraightDeadHeightMm"});
    map.OffsetArmVertDiaMm = Find(sheet, {u"L臂回转空间纵向直径/mm", u"OffsetArmVertDiaMm"});
    map.OffsetArmSpiderDiaMm = Find(sheet, {u"L臂模盘直径/mm", u"OffsetArmSpiderDiaMm"});
    map.OffsetArmSpiderYMm = Find(sheet, {u"L臂模盘Y/mm", u"OffsetArmSpiderYMm"});
    map.OffsetArmHorzDiaMm = Find(sheet, {u"L臂回转空间横向直径/mm", u"OffsetArmHorzDiaMm"});
    map.OffsetArmRiserHeightMm = Find(sheet, {u"L臂增高架高/mm", u"OffsetArmRiserHeightMm"});
    map.MaxLoadWeightKg = Find(sheet, {u"最大承载重量", u"承载重量", u"MaxLoadWeightKg"});
    return map;
}

bool IsRemarkText(const QString& text)
{
    if (text.isEmpty()) return false;
    for (const char16_t* word : {u"停用", u"未用", u"用于", u"说明", u"列"}) {
        if (text.contains(QString::fromUtf16(word))) return true;
    }
    return false;
}

std::vector<Length> ParseRiserList(const QString& text)
{
    std::vector<Length> risers;
    QString token;
    for (const QChar c : text) {
        if ((c >= u'0' && c <= u'9') || c == u'.') {
            token.append(c);
        } else if (c == u'-' && token.isEmpty()) {
            token.append(c);
        } else if (!token.isEmpty()) {
            FlushRiserToken(token, risers);
        }
    }
    if (!token.isEmpty()) FlushRiserToken(token, risers);
    return risers;
}

void BuildArmModel(const EquipmentRowValues& values, std::int32_t sheetRow, std::int32_t kind,
                   MasterData& masterData)
{
    ArmModel arm;
    arm.id = sheetRow;
    arm.kind = kind;
    arm.model = values.model;
    arm.maxLoadKg = values.maxLoadKg > 0 ? values.maxLoadKg : 0.0;
    arm.straightSpiderDiameter = values.straightSpider;
    arm.offsetSpiderDiameter = values.offsetSpider;
    arm.offsetVertDiameter = values.offsetVertEnvelope;
    arm.offsetSpiderYOffset = values.offsetSpiderY;
    arm.offsetHorzDiameter = values.offsetHorzEnvelope;
    arm.offsetRiserHeights = values.risers;
    if (kind == kArmKindStraight) {
        arm.rotationEnvelopeDiameter = values.straightEnvelope;
        arm.spiderDiameter = values.straightSpider;
        arm.straightCenterDeadHeight = values.straightDeadHeight;
    } else {
        arm.rotationEnvelopeDiameter = values.offsetVertEnvelope;
        arm.spiderDiameter = values.offsetSpider;
        arm.straightCenterDeadHeight = 0;
    }
    arm.offsetArmRiserHeight = 0;
    arm.diameter = ArmSpiderDiameter(arm);
    arm.spiderLevels = ArmSpiderLevels(arm);
    masterData.arms.push_back(std::move(arm));
}

void ImportEquipmentSheet(XlsxWorksheet& sheet, MasterData& masterData)
{
    const EquipmentColumnMap map = MapEquipmentColumns(sheet);
    int emptyModels = 0;
    for (int r = 1; r <= kLastEquipmentRow; ++r) {
        const QString model = map.Model >= 0 ? ReadCellText(sheet, r, map.Model) : QString();
        if (model.isEmpty()) {
            if (++emptyModels >= kEmptyModelLimit) break;
            continue;
        }
        if (IsSkippedRow(sheet, r)) continue;

        EquipmentRowValues values;
        values.model = model;
        values.straightEnvelope = MillimetresAt(sheet, r, map.StraightEnvelopeDiaMm);
        values.straightSpider = MillimetresAt(sheet, r, map.StraightSpiderDiaMm);
        values.straightDeadHeight = MillimetresAt(sheet, r, map.StraightDeadHeightMm);
        values.offsetVertEnvelope = MillimetresAt(sheet, r, map.OffsetArmVertDiaMm);
        values.offsetSpider = MillimetresAt(sheet, r, map.OffsetArmSpiderDiaMm);
        values.offsetSpiderY = MillimetresAt(sheet, r, map.OffsetArmSpiderYMm);
        values.offsetHorzEnvelope = MillimetresAt(sheet, r, map.OffsetArmHorzDiaMm);
        if (map.OffsetArmRiserHeightMm >= 0)
            values.risers = ParseRiserList(ReadCellText(sheet, r, map.OffsetArmRiserHeightMm));
        values.maxLoadKg = map.MaxLoadWeightKg >= 0 ? ReadCellNumber(sheet, r, map.MaxLoadWeightKg) : 0.0;

        const int sheetRow = r + 1;
        const bool straightData = values.straightEnvelope >= 1 || values.straightSpider >= 1
                                  || values.straightDeadHeight >= 1;
        const bool offsetData = values.offsetVertEnvelope >= 1 || values.offsetSpider >= 1
                                || values.offsetSpiderY >= 1 || values.offsetHorzEnvelope >= 1
                                || !values.risers.empty();
        if (!straightData && !offsetData) {
            masterData.messages.push_back(RowMessage(sheetRow, u" 行缺少模盘直径：", model));
        } else {
            if (straightData && values.straightSpider < 1)
                masterData.messages.push_back(RowMessage(sheetRow, u" 行 Straight 缺少模盘直径：", model));
            if (offsetData && values.offsetSpider < 1)
                masterData.messages.push_back(RowMessage(sheetRow, u" 行 Offset Arm 缺少模盘直径：", model));
            if (straightData && values.straightSpider >= 1)
                BuildArmModel(values, sheetRow, kArmKindStraight, masterData);
            if (offsetData && values.offsetSpider >= 1)
                BuildArmModel(values, sheetRow, kArmKindOffset, masterData);
        }
        emptyModels = 0;
    }
    if (emptyModels < kEmptyModelLimit)
        masterData.messages.push_back(QStringLiteral("设备表达到 4999 行安全上限，后续行未加载。"));
}
