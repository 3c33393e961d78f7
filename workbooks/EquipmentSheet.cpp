/*
 * Turns the equipment sheet into arm models. ImportEquipmentSheet finds the columns by their
 * header aliases, then reads the rows below the header into EquipmentRowValues, from which
 * BuildArmModel appends up to two arms: one straight, one offset. A bad length leaves out the arm
 * kind it belongs to, while a load out of range leaves out both. What was wrong goes into the
 * masterdata's messages or through SheetWarnings. ParseRiserList and RiserListText convert between
 * the riser column's text and lengths.
 */
#include "workbooks/EquipmentSheet.h"

#include "model/ArmGeometry.h"
#include "model/Length.h"
#include "workbooks/MasterData.h"
#include "workbooks/WorkbookTexts.h"
#include "xlsx/XlsxText.h"
#include "xlsx/XlsxWorkbook.h"

#include <map>

namespace {

// Rows count from 0 here, so the last one read is sheet row 5000.
constexpr int kLastEquipmentRow = 4999;
constexpr int kEmptyModelLimit = 10;
// Fixed sheet columns looked at for remarks; column 3 is not among them.
constexpr int kRemarkColumns[] = {0, 1, 2, 4, 5, 6};

// The header aliases of each column, in the map's order; a missing one is named with them.
struct EquipmentColumn {
    // A pointer to member lets one loop over the table fill the map and another test it for
    // missing columns.
    std::int32_t EquipmentColumnMap::*field;
    std::initializer_list<const char16_t*> aliases;
    const UiTextPair* instead;  // what every row reads when the column is missing
};

const EquipmentColumn kEquipmentColumns[] = {
    {&EquipmentColumnMap::Model, {u"设备型号", u"型号", u"Model"}, &workbook_texts::kMissingModel},
    {&EquipmentColumnMap::StraightEnvelopeDiaMm,
     {u"直臂加热室回转空间直径/mm", u"StraightEnvelopeDiaMm"},
     &workbook_texts::kMissingLength},
    {&EquipmentColumnMap::StraightSpiderDiaMm,
     {u"直臂模盘直径/mm", u"StraightSpiderDiaMm"},
     &workbook_texts::kMissingLength},
    {&EquipmentColumnMap::StraightDeadHeightMm,
     {u"直臂无效空间高/mm", u"StraightDeadHeightMm"},
     &workbook_texts::kMissingLength},
    {&EquipmentColumnMap::OffsetArmVertDiaMm,
     {u"L臂回转空间纵向直径/mm", u"OffsetArmVertDiaMm"},
     &workbook_texts::kMissingLength},
    {&EquipmentColumnMap::OffsetArmSpiderDiaMm,
     {u"L臂模盘直径/mm", u"OffsetArmSpiderDiaMm"},
     &workbook_texts::kMissingLength},
    {&EquipmentColumnMap::OffsetArmSpiderYMm,
     {u"L臂模盘Y/mm", u"OffsetArmSpiderYMm"},
     &workbook_texts::kMissingLength},
    {&EquipmentColumnMap::OffsetArmHorzDiaMm,
     {u"L臂回转空间横向直径/mm", u"OffsetArmHorzDiaMm"},
     &workbook_texts::kMissingLength},
    {&EquipmentColumnMap::OffsetArmRiserHeightMm,
     {u"L臂增高架高/mm", u"OffsetArmRiserHeightMm"},
     &workbook_texts::kMissingRisers},
    {&EquipmentColumnMap::MaxLoadWeightKg,
     {u"最大承载重量", u"承载重量", u"MaxLoadWeightKg"},
     &workbook_texts::kMissingLoad},
};

// A length cell in millimetres; a value that is negative, not finite or too large is named, reads
// as 0 and sets `bad`: the arm of that kind is left out of the row. A cell holding no number is
// named and reads as 0.
Length MillimetresAt(SheetWarnings& warn, int row, const QString& model, int column, const QString& kind,
                     bool& bad)
{
    // A missing column is silent here, since ImportEquipmentSheet names it once for the whole
    // sheet.
    if (column < 0)
        return 0;
    const NumberCellReading cell = ReadNumberCell(warn.Sheet(), row, column, kArmLengthField);
    Length value = 0;
    if (cell.fault == NumberCellFault::OutOfRange || cell.fault == NumberCellFault::Negative) {
        warn.Add(row, model, column,
                 warn.Pick(workbook_texts::kArmLengthBad).arg(FormatNumberText(cell.read), kind));
        // The flag is raised but never cleared here, so one flag can gather the faults of all the
        // columns of an arm kind.
        bad = true;
        return 0;
    }
    if (cell.fault != NumberCellFault::None) {
        warn.Add(row, model, column, warn.FaultText(row, column, cell, 0.0));
        return 0;
    }
    SheetLengthFromMillimetres(cell.value, value);  // in range: the field's limit
    return value;
}

bool IsSkippedRow(XlsxWorksheet& sheet, int row)
{
    const QString first = ReadCellText(sheet, row, 0);
    // A row whose first cell is empty is kept, even when a remark stands in a later column.
    if (first.isEmpty())
        return false;
    const QString normalized = NormalizeHeaderText(first);
    // A header row repeated further down the sheet is not a machine.
    if (normalized == u"model" || normalized == u"modelid")
        return true;
    for (const int column : kRemarkColumns) {
        if (IsRemarkText(column == 0 ? first : ReadCellText(sheet, row, column)))
            return true;
    }
    return false;
}

void FlushRiserToken(QString& token, LengthUnit unit, std::vector<Length>& risers, bool& outOfRange,
                     bool& unread)
{
    Length value = 0;
    double number = 0.0;
    // With millimetres, "300" adds a height, "0" adds nothing and raises no flag, and "-300" marks
    // the text as partly unread.
    if (ParseLengthText(token, unit, value)) {
        if (value > kMaxSheetLength)
            outOfRange = true;
        else if (value >= 1)
            risers.push_back(value);
        else if (value < 0)
            unread = true;  // a 0 says "no riser"; a negative height says nothing
    } else if (ParseNumberText(token, number) && number > kMaxSheetLengthMm) {
        outOfRange = true;
    } else if (token != u"-") {  // a lone dash is a blank, not a height
        unread = true;
    }
    // The caller goes on filling the same string, so it must be empty for the next height.
    token.clear();
}

bool IsRiserSeparator(QChar c)
{
    return c.isSpace() || QStringView(u",，、/;；").contains(c);
}

// Expects the 1-based sheet row the user sees, not the 0-based row the cell readers take.
QString RowMessage(UiLanguage language, const UiTextPair& pattern, int sheetRow, const QString& model)
{
    return PickUiText(language, pattern).arg(QString::number(sheetRow), model);
}

// The riser column: a height too large leaves the offset arm out, a part that cannot be read is
// left out of the list; either is named.
std::vector<Length> RisersAt(SheetWarnings& warn, int row, const QString& model, int column, bool& offsetBad)
{
    using namespace workbook_texts;
    if (column < 0)
        return {};
    const QString text = ReadCellText(warn.Sheet(), row, column);
    bool tooLarge = false;
    bool unread = false;
    std::vector<Length> risers = ParseRiserList(text, &tooLarge, &unread);
    // One warning per cell: a height too large takes precedence over parts that could not be read.
    if (tooLarge) {
        offsetBad = true;
        warn.Add(row, model, column, warn.Pick(kArmLengthBad).arg(text, QStringLiteral("Offset Arm")));
    } else if (unread) {
        // The warning sets the cell's text beside the heights that were kept, in millimetres, so
        // the user can see what was lost.
        QStringList read;
        for (const Length height : risers)
            read.push_back(FormatNumberText(LengthToMillimetres(height)));
        warn.Add(
            row, model, column,
            warn.Pick(kRisersPartlyRead).arg(text, read.isEmpty() ? warn.Pick(kNoRisers) : read.join(u',')));
    }
    return risers;
}

}  // namespace

EquipmentColumnMap MapEquipmentColumns(XlsxWorksheet& sheet, std::vector<HeaderChoice>* choices)
{
    std::vector<QStringList> fields;
    for (const EquipmentColumn& column : kEquipmentColumns)
        fields.push_back(HeaderAliasList(column.aliases));
    HeaderColumns found = MapHeaderFields(sheet, fields);
    EquipmentColumnMap map;
    // The fields were listed in table order, so index i means the same column in the result and in
    // the table. A column that was not found stays negative.
    for (std::size_t i = 0; i < std::size(kEquipmentColumns); ++i)
        map.*kEquipmentColumns[i].field = found.columns[i];
    map.HeaderRow = found.headerRow;
    // The choices may be moved out because the columns and header row have already been copied.
    if (choices)
        *choices = std::move(found.choices);
    return map;
}

bool IsRemarkText(const QString& text)
{
    if (text.isEmpty())
        return false;
    // A word counts anywhere in the text: 已停用 matches through 停用, and the single character 列
    // matches any cell that contains it.
    for (const char16_t* word : {u"停用", u"未用", u"用于", u"说明", u"列"}) {
        if (text.contains(QString::fromUtf16(word)))
            return true;
    }
    return false;
}

// Collects digits and dots into a token and closes it at any other character. "300/450" gives 300
// and 450. "300mm" keeps 300 but reports an unread part because of the letters.
std::vector<Length> ParseRiserList(const QString& text, bool* outOfRange, bool* unreadParts, LengthUnit unit)
{
    std::vector<Length> risers;
    bool tooLarge = false;
    bool unread = false;
    QString token;
    for (const QChar c : text) {
        if ((c >= u'0' && c <= u'9') || c == u'.') {
            token.append(c);
            continue;
        }
        // A dash is a sign only at the start of a token. In "300-450" it closes 300 and is
        // dropped, giving two heights. In "300 - 450" it becomes a token of its own, which is
        // ignored.
        if (c == u'-' && token.isEmpty()) {
            token.append(c);
            continue;
        }
        if (c != u'-' && !IsRiserSeparator(c))
            unread = true;
        if (!token.isEmpty())
            FlushRiserToken(token, unit, risers, tooLarge, unread);
    }
    // The last height has no separator after it to close it.
    if (!token.isEmpty())
        FlushRiserToken(token, unit, risers, tooLarge, unread);
    // The flags are raised but never reset, so the caller must start them at false. Passing null
    // means the caller does not need them.
    if (outOfRange != nullptr && tooLarge)
        *outOfRange = true;
    if (unreadParts != nullptr && unread)
        *unreadParts = true;
    return risers;
}

QString RiserListText(const std::vector<Length>& risers, LengthUnit unit, const QString& separator)
{
    QStringList texts;
    // A height below 1 is written as 0 and not skipped, so the text has as many entries as the
    // list.
    for (const Length riser : risers)
        texts.append(FormatLengthText(riser >= 1 ? riser : 0, unit, 5, true));
    return texts.join(separator);
}

bool EquipmentRowHoldsArm(XlsxWorksheet& sheet, const EquipmentColumnMap& map, int row, const ArmModel& arm)
{
    const QString model = map.Model >= 0 ? ReadCellText(sheet, row, map.Model) : QString();
    // An exact comparison, case included. Without a model column the text is empty and does not
    // match an arm that has a model name.
    return model == arm.model;
}

void BuildArmModel(const EquipmentRowValues& values, std::int32_t sheetRow, ArmKind kind,
                   MasterData& masterData)
{
    ArmModel arm;
    // Both arms of a row get the same id, so the kind is needed to tell them apart.
    arm.id = sheetRow;
    arm.kind = kind;
    arm.model = values.model;
    // A negative load, which the import has already named, is stored as 0.
    arm.maxLoadKg = values.maxLoadKg > 0 ? values.maxLoadKg : 0.0;
    // Both kinds' sizes are stored on either arm. The general envelope and spider diameters set
    // below are the ones that follow the arm's own kind.
    arm.straightSpiderDiameter = values.straightSpider;
    arm.offsetSpiderDiameter = values.offsetSpider;
    arm.offsetVertDiameter = values.offsetVertEnvelope;
    arm.offsetSpiderYOffset = values.offsetSpiderY;
    arm.offsetHorzDiameter = values.offsetHorzEnvelope;
    arm.offsetRiserHeights = values.risers;
    if (kind == ArmKind::Straight) {
        arm.rotationEnvelopeDiameter = values.straightEnvelope;
        arm.spiderDiameter = values.straightSpider;
        arm.straightCenterDeadHeight = values.straightDeadHeight;
    } else {
        arm.rotationEnvelopeDiameter = values.offsetVertEnvelope;
        arm.spiderDiameter = values.offsetSpider;
        arm.straightCenterDeadHeight = 0;
    }
    arm.offsetArmRiserHeight = 0;
    // Both values are derived from the arm itself, so they must come after the fields above are
    // filled.
    arm.diameter = ArmSpiderDiameter(arm);
    arm.spiderLevels = ArmSpiderLevels(arm);
    masterData.arms.push_back(std::move(arm));
}

void ImportEquipmentSheet(XlsxWorksheet& sheet, MasterData& masterData, UiLanguage language)
{
    using namespace workbook_texts;
    std::vector<HeaderChoice> choices;
    const EquipmentColumnMap map = MapEquipmentColumns(sheet, &choices);
    SheetWarnings warn(sheet, masterData, language);
    warn.TitleRows(map.HeaderRow);
    // Model is the table's first entry, so when it is missing its own warning is written before
    // the return and no other column is reported.
    for (const EquipmentColumn& column : kEquipmentColumns) {
        if (map.*column.field < 0)
            warn.ColumnMissing(HeaderAliasList(column.aliases), *column.instead);
        // Without models no row is read: the other columns are not worth a word.
        if (map.Model < 0)
            return;
    }
    // The field of a choice is an index into the column table, which gives the aliases to name.
    for (const HeaderChoice& choice : choices)
        warn.ColumnChoice(HeaderAliasList(kEquipmentColumns[choice.field].aliases), choice);
    int emptyModels = 0;
    std::map<QString, int> firstRowOfModel;  // NameKey -> 1-based sheet row
    for (int r = map.HeaderRow + 1; r <= kLastEquipmentRow; ++r) {
        const QString model = map.Model >= 0 ? ReadCellText(sheet, r, map.Model) : QString();
        if (model.isEmpty()) {
            // Leaves the loop with the count at the limit; the check after the loop relies on
            // that.
            if (++emptyModels >= kEmptyModelLimit)
                break;
            continue;
        }
        if (IsSkippedRow(sheet, r))
            continue;
        // Arms are picked and written back by model: a repeated one is named.
        const auto [earlier, newModel] = firstRowOfModel.try_emplace(NameKey(model), r + 1);
        if (!newModel)
            warn.Add(r, model, map.Model, warn.Pick(kModelRepeated).arg(QString::number(earlier->second)));

        EquipmentRowValues values;
        values.model = model;
        bool straightBad = false;
        bool offsetBad = false;
        const QString straight = QStringLiteral("Straight");
        const QString offset = QStringLiteral("Offset Arm");
        values.straightEnvelope =
            MillimetresAt(warn, r, model, map.StraightEnvelopeDiaMm, straight, straightBad);
        values.straightSpider = MillimetresAt(warn, r, model, map.StraightSpiderDiaMm, straight, straightBad);
        values.straightDeadHeight =
            MillimetresAt(warn, r, model, map.StraightDeadHeightMm, straight, straightBad);
        values.offsetVertEnvelope = MillimetresAt(warn, r, model, map.OffsetArmVertDiaMm, offset, offsetBad);
        values.offsetSpider = MillimetresAt(warn, r, model, map.OffsetArmSpiderDiaMm, offset, offsetBad);
        values.offsetSpiderY = MillimetresAt(warn, r, model, map.OffsetArmSpiderYMm, offset, offsetBad);
        values.offsetHorzEnvelope = MillimetresAt(warn, r, model, map.OffsetArmHorzDiaMm, offset, offsetBad);
        values.risers = RisersAt(warn, r, model, map.OffsetArmRiserHeightMm, offsetBad);
        const NumberCellReading load = ReadNumberCell(sheet, r, map.MaxLoadWeightKg, kArmLoadField);
        // The 0 is a placeholder; loadBad below keeps the row's arms from being built with it.
        values.maxLoadKg = load.fault == NumberCellFault::OutOfRange ? 0.0 : load.value;
        // A load no arm could carry leaves the row's arms out, as a bad size does.
        const bool loadBad = load.fault == NumberCellFault::OutOfRange;
        if (load.fault != NumberCellFault::None && !loadBad)
            warn.Add(r, model, map.MaxLoadWeightKg, warn.FaultText(r, map.MaxLoadWeightKg, load, 0.0));

        const int sheetRow = r + 1;
        // A bad value is data all the same: the user typed something there.
        const bool straightData = straightBad || values.straightEnvelope >= 1 || values.straightSpider >= 1
                                  || values.straightDeadHeight >= 1;
        const bool offsetData = offsetBad || values.offsetVertEnvelope >= 1 || values.offsetSpider >= 1
                                || values.offsetSpiderY >= 1 || values.offsetHorzEnvelope >= 1
                                || !values.risers.empty();
        // No data for either kind gets one message for the row, in place of one for each kind.
        if (!straightData && !offsetData) {
            masterData.messages.push_back(RowMessage(language, kEquipmentNoSpider, sheetRow, model));
        } else {
            // A bad length was named where it was read.
            if (!straightBad && straightData && values.straightSpider < 1)
                masterData.messages.push_back(RowMessage(language, kStraightNoSpider, sheetRow, model));
            if (!offsetBad && offsetData && values.offsetSpider < 1)
                masterData.messages.push_back(RowMessage(language, kOffsetNoSpider, sheetRow, model));
            if (loadBad)
                warn.Add(r, model, map.MaxLoadWeightKg,
                         warn.Pick(kLoadOutOfRange).arg(FormatNumberText(load.read)));
            else if (values.maxLoadKg < 0)
                warn.Add(r, model, map.MaxLoadWeightKg,
                         warn.Pick(kLoadNegative).arg(FormatNumberText(values.maxLoadKg)));
            // The kinds are judged separately, so a bad straight length still lets a good offset
            // arm through. The spider diameter is required; other sizes may be 0.
            if (straightData && !straightBad && !loadBad && values.straightSpider >= 1)
                BuildArmModel(values, sheetRow, ArmKind::Straight, masterData);
            if (offsetData && !offsetBad && !loadBad && values.offsetSpider >= 1)
                BuildArmModel(values, sheetRow, ArmKind::Offset, masterData);
        }
        // Reached by rows that were read in full; a skipped header or remark row leaves the count
        // as it was.
        emptyModels = 0;
    }
    // A count below the limit means the loop stopped at the last permitted row and not at empty
    // rows, so the user is told that the row limit was met.
    if (emptyModels < kEmptyModelLimit)
        masterData.messages.push_back(PickUiText(language, kEquipmentRowLimit));
}
