#include "workbooks/ProductSheet.h"

#include "model/Text.h"
#include "model/Length.h"
#include "workbooks/MasterData.h"
#include "workbooks/SizeText.h"
#include "workbooks/WorkbookTexts.h"
#include "xlsx/XlsxText.h"
#include "xlsx/XlsxWorkbook.h"

#include <QRegularExpression>

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <optional>

namespace {

constexpr int kLastProductRow = 4999;
constexpr int kEmptyRowLimit = 20;

// The header aliases of each product field, in the map's order; `instead` says what every row
// reads when the column is missing, for the columns whose absence the import names.
struct ProductColumn {
    std::int32_t ProductColumnMap::*field;
    std::initializer_list<const char16_t*> aliases;
    const UiTextPair* instead;
};

const ProductColumn kProductColumns[] = {
    {&ProductColumnMap::Seq, {u"序号", u"Seq"}, &workbook_texts::kMissingSeq},
    {&ProductColumnMap::Client, {u"客户", u"Client"}, nullptr},
    {&ProductColumnMap::Name,
     {u"产品名称", u"产品名", u"Name", u"Product", u"Mold"},
     &workbook_texts::kMissingName},
    {&ProductColumnMap::MinimumStock, {u"最低库存数量", u"最低库存", u"MinimumStock"}, nullptr},
    {&ProductColumnMap::MoldCount,
     {u"模具总数", u"模具数", u"MoldCount"},
     &workbook_texts::kMissingMoldCount},
    {&ProductColumnMap::PartsPerCycle, {u"一模出件数", u"单模产出", u"PartsPerCycle"}, nullptr},
    {&ProductColumnMap::FootprintShape,
     {u"底面形状", u"形状", u"FootprintShape"},
     &workbook_texts::kMissingShape},
    // "MoldWeight" is the mold's own weight beside a part's weight ("PartWeightKg").
    {&ProductColumnMap::Weight,
     {u"模具重量", u"重", u"Weight", u"WeightKg", u"MoldWeight", u"MoldWeightKg"},
     &workbook_texts::kMissingWeight},
    {&ProductColumnMap::SizeCm, {u"开模后最大尺寸", u"尺寸", u"规格", u"Size", u"SizeCm"}, nullptr},
    {&ProductColumnMap::PanelCount, {u"模板片数", u"片数", u"PanelCount"}, nullptr},
    {&ProductColumnMap::ActualEquipment, {u"实际设备", u"ActualEquipment"}, nullptr},
    {&ProductColumnMap::ChangeFrequency, {u"换模频率", u"ChangeFrequency"}, nullptr},
    {&ProductColumnMap::Material, {u"原材料", u"Material"}, nullptr},
    {&ProductColumnMap::BaseWallThickness, {u"基础壁厚", u"BaseWallThickness"}, nullptr},
    {&ProductColumnMap::MinimumMachine, {u"最小使用设备", u"MinimumMachine"}, nullptr},
    {&ProductColumnMap::ParamMatch, {u"参数匹配", u"ParamMatch"}, nullptr},
    {&ProductColumnMap::OtherFeatures, {u"其他特性", u"OtherFeatures"}, nullptr},
    {&ProductColumnMap::Colour, {u"颜色", u"Color", u"Colour"}, nullptr},
    {&ProductColumnMap::Length, {u"长", u"长(cm)", u"L", u"Lcm", u"Length", u"LengthCm"}, nullptr},
    {&ProductColumnMap::Width, {u"宽", u"宽(cm)", u"W", u"Wcm", u"Width", u"WidthCm"}, nullptr},
    {&ProductColumnMap::Height, {u"高", u"高(cm)", u"H", u"Hcm", u"Height", u"HeightCm"}, nullptr},
};

QStringList AliasesOf(std::int32_t ProductColumnMap::*field)
{
    for (const ProductColumn& column : kProductColumns) {
        if (column.field == field)
            return HeaderAliasList(column.aliases);
    }
    return {};
}

QString TextAt(XlsxWorksheet& sheet, int row, int column)
{
    return column >= 0 ? ReadCellText(sheet, row, column) : QString();
}

double NumberAt(XlsxWorksheet& sheet, int row, int column)
{
    return column >= 0 ? ReadNumberCell(sheet, row, column, kSizeColumnField).value : 0.0;
}

std::int32_t RoundedAt(XlsxWorksheet& sheet, int row, int column)
{
    return column >= 0 ? RoundToInt32(ReadNumberCell(sheet, row, column, kSeqField).value) : 0;
}

// The length, width and height columns (centimetres) as a size list: each value above 0, in that
// order. Returns the index (0 to 2) of the first value that is no size (negative, not finite,
// below a micrometre or past the largest mold size), with the list empty; else -1.
int SizesFromColumns(const std::array<double, 3>& centimetres, std::vector<Length>& sizes)
{
    sizes.clear();
    for (std::size_t i = 0; i < centimetres.size(); ++i) {
        const double cm = centimetres[i];
        if (cm == 0.0)
            continue;
        Length value = 0;
        if (!(cm > 0.0) || !SheetLengthFromMillimetres(CentimetresToMillimetres(cm), value) || value < 1
            || value > kMaxMoldSize) {
            sizes.clear();
            return static_cast<int>(i);
        }
        sizes.push_back(value);
    }
    return -1;
}

// A row's sequence number: its Seq value, or the 0-based row when that reads as 0.
std::int32_t SeqOrRow(std::int32_t seq, int row)
{
    return seq != 0 ? seq : row;
}

bool HasRecognisableHeader(const ProductColumnMap& map)
{
    return map.Seq >= 0 || map.Name >= 0 || map.SizeCm >= 0 || map.Length >= 0 || map.Width >= 0
           || map.Height >= 0;
}

// How the import reads a row's sizes, for the import and the write-back alike: the size text,
// else, where the text gives two values or fewer or is not read, the length, width and height
// columns (centimetres).
struct RowSizeReading {
    SizeTextReading text;
    std::vector<Length> values;  // the sizes given, before the shape's rules
    bool fromColumns = false;  // the columns were read
    int badColumn = -1;  // the first column (0 to 2) holding no size, or -1
};

RowSizeReading ReadRowSizes(const QString& sizeText, const std::array<double, 3>& columns)
{
    RowSizeReading reading;
    reading.text = ReadSizeText(sizeText);
    if (reading.text.fault == SizeTextFault::None)
        reading.values = reading.text.sizes;
    const bool columnsGiven =
        std::any_of(columns.begin(), columns.end(), [](double cm) { return cm != 0.0; });
    if (reading.values.size() <= 2 && columnsGiven) {
        reading.fromColumns = true;
        reading.badColumn = SizesFromColumns(columns, reading.values);
    }
    return reading;
}

// What became of a row's sizes.
enum class SizeOutcome : std::uint8_t {
    Read,
    Bad,  // a column holds no size
    TextNotRead,  // the size text is not read (see SizeTextFault), and no columns stand in
    TextNotReadColumnsRead,  // the same, the sizes taken from the columns
    TooFew,  // fewer than two sizes
    NoHeight,  // two sizes for a rectangular mold
    RoundThree,  // a text of three sizes for a round mold, the first two different
};

// The mold's size list, length, width and height from the reading; all of them empty or 0
// where the sizes are not taken, so every view shows the same 0. The import and the
// write-back's view of a row both come here, so a row nobody edited never reads as changed.
SizeOutcome ApplyRowSizes(MoldRecord& mold, const RowSizeReading& reading)
{
    mold.sizeValues.clear();
    mold.length = mold.width = mold.height = 0;
    const bool textRead = reading.text.fault == SizeTextFault::None;
    if (reading.badColumn >= 0)
        return SizeOutcome::Bad;
    if (!textRead && !reading.fromColumns)
        return SizeOutcome::TextNotRead;
    const std::vector<Length>& v = reading.values;
    if (v.size() < 2)
        return SizeOutcome::TooFew;
    // No height is made up from a width.
    if (!mold.round && v.size() == 2)
        return SizeOutcome::NoHeight;
    // "Ø190*230*10": which number is the height is anybody's guess; the diameter twice is not.
    if (mold.round && !reading.fromColumns && v.size() == 3 && v[0] != v[1])
        return SizeOutcome::RoundThree;
    mold.sizeValues = v;
    if (mold.round) {
        const Length diameter = v.size() == 2 ? v[0] : std::max(v[0], v[1]);
        mold.length = mold.width = diameter;
        mold.height = v.size() == 2 ? v[1] : v[2];
    } else {
        mold.length = v[0];
        mold.width = v[1];
        mold.height = v[2];
    }
    return textRead ? SizeOutcome::Read : SizeOutcome::TextNotReadColumnsRead;
}

// The largest mold size as a warning states it: "2000 cm".
QString LargestSizeText(const SheetWarnings& warn)
{
    return warn.Pick(workbook_texts::kLargestMoldSize).arg(CentimetreText(kMaxMoldSize));
}

// Why the size text was not read, as the start of its warning.
QString SizeTextFaultText(const SheetWarnings& warn, const QString& text, const SizeTextReading& reading)
{
    using namespace workbook_texts;
    switch (reading.fault) {
    case SizeTextFault::UnknownPart:
        if (reading.part == text)
            return warn.Pick(kSizeTextNotSize).arg(text);
        return warn.Pick(kSizeTextUnknownPart).arg(text, reading.part);
    case SizeTextFault::NoSeparator: return warn.Pick(kSizeTextNoSeparator).arg(text);
    case SizeTextFault::TooManySizes: return warn.Pick(kSizeTextTooMany).arg(text);
    case SizeTextFault::MixedUnits: return warn.Pick(kSizeTextMixedUnits).arg(text);
    case SizeTextFault::UnknownUnit: return warn.Pick(kSizeTextUnknownUnit).arg(text, reading.part);
    case SizeTextFault::RemarkNumber: return warn.Pick(kSizeTextRemarkNumber).arg(text, reading.part);
    case SizeTextFault::ZeroSize: return warn.Pick(kSizeTextZero).arg(text);
    case SizeTextFault::OutOfRange:
        if (reading.part == text)
            return warn.Pick(kSizeTooLarge).arg(text, LargestSizeText(warn));
        return warn.Pick(kSizeTextTooLarge).arg(text, reading.part, LargestSizeText(warn));
    case SizeTextFault::None: break;
    }
    return QString();
}

// Sizes as a warning shows them: centimetre values joined by "*", no round marker.
QString SizesText(const std::vector<Length>& sizes)
{
    MoldRecord read;
    read.sizeValues = sizes;
    return FormatSizeText(read);
}

}  // namespace

bool IsRectangularShapeText(const QString& cellText)
{
    const QString shape = TrimBlanks(cellText).toLower();
    for (const char16_t* word : {u"方", u"矩", u"长方", u"正方"}) {
        if (shape.startsWith(QString::fromUtf16(word)))
            return true;
    }
    for (const char16_t* word : {u"rectangle", u"rectangular", u"rect", u"square", u"box"}) {
        if (shape == QString::fromUtf16(word))
            return true;
    }
    return false;
}

bool IsRoundShapeText(const QString& cellText)
{
    const QString shape = TrimBlanks(cellText).toLower();
    if (shape.startsWith(u'圆'))
        return true;
    return shape == u"round" || shape == u"cylinder" || shape == u"circle";
}

ProductColumnMap MapProductColumns(XlsxWorksheet& sheet, std::vector<HeaderChoice>* choices)
{
    std::vector<QStringList> fields;
    for (const ProductColumn& column : kProductColumns)
        fields.push_back(HeaderAliasList(column.aliases));
    HeaderColumns found = MapHeaderFields(sheet, fields);
    ProductColumnMap map;
    for (std::size_t i = 0; i < std::size(kProductColumns); ++i)
        map.*kProductColumns[i].field = found.columns[i];
    map.HeaderRow = found.headerRow;
    if (choices)
        *choices = std::move(found.choices);
    return map;
}

bool ProductRowHoldsMold(XlsxWorksheet& sheet, const ProductColumnMap& map, int row, const MoldRecord& mold)
{
    return SeqOrRow(RoundedAt(sheet, row, map.Seq), row) == mold.seq
           && TextAt(sheet, row, map.Name) == mold.name;
}

QString FormatSizeText(const MoldRecord& mold)
{
    QString text;
    if (mold.round)
        text.append(QChar(0x00D8));
    const std::size_t count = std::min<std::size_t>(mold.sizeValues.size(), 3);
    for (std::size_t i = 0; i < count; ++i) {
        if (i > 0)
            text.append(u'*');
        text.append(CentimetreText(mold.sizeValues[i]));
    }
    return text;
}

std::optional<QString> SizeTextForRow(const MoldRecord& mold, const QString& current, bool rowReadsRound)
{
    const SizeTextReading reading = ReadSizeText(current);
    if (!current.isEmpty() && reading.fault != SizeTextFault::None)
        return std::nullopt;
    const MoldSpecSizes sizes = MoldSpecView(mold);
    MoldRecord written = mold;
    if (!mold.round)
        written.sizeValues = {sizes.length, sizes.width, sizes.height};
    else if (reading.spans.size() < 3)
        written.sizeValues = {sizes.length, sizes.height};
    else if (reading.sizes.size() >= 2 && std::max(reading.sizes[0], reading.sizes[1]) == sizes.length)
        written.sizeValues = {reading.sizes[0], reading.sizes[1], sizes.height};  // the diameter stays
    else
        written.sizeValues = {sizes.length, sizes.width, sizes.height};
    const RoundMarkerEdit marker = rowReadsRound == mold.round ? RoundMarkerEdit::Keep
                                   : mold.round                ? RoundMarkerEdit::Add
                                                               : RoundMarkerEdit::Remove;
    const QString inPlace = WriteSizesIntoText(current, reading, written.sizeValues, marker);
    if (!inPlace.isEmpty())
        return inPlace;
    // Another count of sizes: a text of nothing but sizes is written afresh, in the row's marker.
    if (!reading.plain)
        return std::nullopt;
    written.round =
        mold.round && (marker == RoundMarkerEdit::Add || current.isEmpty() || reading.roundMarker);
    const QString text = FormatSizeText(written);
    if (!written.round || !reading.roundMarker)
        return text;
    // FormatSizeText starts with one marker character; the row's own marker takes its place.
    return current.mid(reading.markerAt, reading.markerLength) + text.mid(1);
}

namespace {

// The row's size cells as the import reads them.
RowSizeReading ReadRowCells(XlsxWorksheet& sheet, const ProductColumnMap& map, int row)
{
    return ReadRowSizes(TextAt(sheet, row, map.SizeCm),
                        {NumberAt(sheet, row, map.Length), NumberAt(sheet, row, map.Width),
                         NumberAt(sheet, row, map.Height)});
}

}  // namespace

MoldSpecSizes RowSpecSizes(XlsxWorksheet& sheet, const ProductColumnMap& map, int row, bool round)
{
    MoldRecord mold;
    mold.round = round;
    ApplyRowSizes(mold, ReadRowCells(sheet, map, row));
    return MoldSpecView(mold);
}

RowSizeSource ReadRowSizeSource(XlsxWorksheet& sheet, const ProductColumnMap& map, int row)
{
    MoldRecord mold;
    mold.round = RowReadsRound(sheet, map, row);
    const RowSizeReading reading = ReadRowCells(sheet, map, row);
    switch (ApplyRowSizes(mold, reading)) {
    case SizeOutcome::Read: return reading.fromColumns ? RowSizeSource::Columns : RowSizeSource::Text;
    case SizeOutcome::TextNotReadColumnsRead: return RowSizeSource::Columns;
    case SizeOutcome::Bad:
    case SizeOutcome::TextNotRead:
    case SizeOutcome::TooFew:
    case SizeOutcome::NoHeight:
    case SizeOutcome::RoundThree: break;
    }
    return RowSizeSource::None;
}

bool RowReadsRound(XlsxWorksheet& sheet, const ProductColumnMap& map, int row)
{
    return IsRoundShapeText(TextAt(sheet, row, map.FootprintShape))
           || ReadSizeText(TextAt(sheet, row, map.SizeCm)).roundMarker;
}

namespace {

// The sheet-wide warnings of columns the import reads and the header row lacks, and of headers
// that could each be one field.
void NameColumns(SheetWarnings& warn, const ProductColumnMap& map, const std::vector<HeaderChoice>& choices)
{
    using namespace workbook_texts;
    for (const ProductColumn& column : kProductColumns) {
        if (column.instead && map.*column.field < 0)
            warn.ColumnMissing(HeaderAliasList(column.aliases), *column.instead);
    }
    if (map.SizeCm < 0 && map.Length < 0 && map.Width < 0 && map.Height < 0)
        warn.ColumnMissing(AliasesOf(&ProductColumnMap::SizeCm), kMissingSize);
    for (const HeaderChoice& choice : choices)
        warn.ColumnChoice(HeaderAliasList(kProductColumns[choice.field].aliases), choice);
}

// The warning of a row whose sizes were not all read; nothing for sizes read. It says what was
// done: where the text gave too few sizes or was not read and the columns were read instead, so.
void NameSizeOutcome(SheetWarnings& warn, const ProductColumnMap& map, int r, const QString& name,
                     const RowSizeReading& reading, SizeOutcome outcome, const std::array<double, 3>& columns)
{
    using namespace workbook_texts;
    if (outcome == SizeOutcome::Read)
        return;
    XlsxWorksheet& sheet = warn.Sheet();
    const QString sizeText = TextAt(sheet, r, map.SizeCm);
    const int lengthColumns[] = {map.Length, map.Width, map.Height};
    // The text's part of the warning: why it was not read, or that it gave too few sizes to
    // stand before the columns.
    QString textPart;
    if (!sizeText.isEmpty() && reading.text.fault != SizeTextFault::None)
        textPart = SizeTextFaultText(warn, sizeText, reading.text);
    else if (!sizeText.isEmpty() && reading.fromColumns)
        textPart = warn.Pick(kSizeTextFewerThanThree).arg(sizeText);
    const QString columnsRead = textPart.isEmpty() ? QString() : textPart + warn.Pick(kColumnsReadInstead);
    const QString cannotPlan = warn.Pick(kCannotPlan);

    switch (outcome) {
    case SizeOutcome::Read: return;
    case SizeOutcome::TextNotRead:
        warn.Add(r, name, map.SizeCm, textPart + warn.Pick(kSizesReadAsZero) + cannotPlan);
        return;
    case SizeOutcome::RoundThree:
        warn.Add(r, name, map.SizeCm,
                 warn.Pick(kSizeTextRoundThree).arg(sizeText) + warn.Pick(kSizesReadAsZero) + cannotPlan);
        return;
    case SizeOutcome::TextNotReadColumnsRead:
        warn.Add(r, name, map.SizeCm, textPart + warn.Pick(kSizesFromColumns).arg(SizesText(reading.values)));
        return;
    case SizeOutcome::Bad: {
        const int column = lengthColumns[reading.badColumn];
        const double cm = columns[static_cast<std::size_t>(reading.badColumn)];
        const QString shown = TextAt(sheet, r, column);
        const QString what =
            std::isfinite(cm) && CentimetresToMillimetres(cm) > kMaxMoldSizeMm
                ? warn.Pick(kSizeTooLarge).arg(shown, LargestSizeText(warn)) + warn.Pick(kSizesReadAsZero)
                : warn.Pick(kSizeNotRead).arg(shown);
        warn.Add(r, name, column, columnsRead + what + cannotPlan);
        return;
    }
    case SizeOutcome::TooFew:
    case SizeOutcome::NoHeight: {
        const UiTextPair& fault = outcome == SizeOutcome::TooFew ? kSizeNotRead : kSizeNoHeight;
        if (!reading.fromColumns) {
            // The size text, or where the sheet has none, the first size column it has.
            int column = map.SizeCm;
            for (const int c : lengthColumns) {
                if (column < 0)
                    column = c;
            }
            // No column to read sizes from at all: the sheet's warning says so once.
            if (column < 0)
                return;
            warn.Add(r, name, column, warn.Pick(fault).arg(sizeText) + cannotPlan);
            return;
        }
        // The columns were read: the warning stands at the text where there is one, else at the
        // first given column (the height's place for a missing height).
        int column = map.SizeCm;
        if (sizeText.isEmpty()) {
            const auto given =
                std::find_if(columns.begin(), columns.end(), [](double cm) { return cm != 0.0; });
            column = lengthColumns[given - columns.begin()];
            if (outcome == SizeOutcome::NoHeight && map.Height >= 0)
                column = map.Height;
        }
        warn.Add(r, name, column, columnsRead + warn.Pick(fault).arg(SizesText(reading.values)) + cannotPlan);
        return;
    }
    }
}

}  // namespace

void ImportProductSheet(XlsxWorksheet& sheet, MasterData& masterData, UiLanguage language)
{
    using namespace workbook_texts;
    std::vector<HeaderChoice> choices;
    const ProductColumnMap map = MapProductColumns(sheet, &choices);
    if (!HasRecognisableHeader(map)) {
        masterData.messages.push_back(PickUiText(language, kProductNoHeader));
        return;
    }
    SheetWarnings warn(sheet, masterData, language);
    warn.TitleRows(map.HeaderRow);
    NameColumns(warn, map, choices);
    std::map<std::int32_t, int> firstRowOfSeq;  // sequence -> 1-based sheet row
    std::map<QString, int> firstRowOfName;
    int emptyRows = 0;
    for (int r = map.HeaderRow + 1; r <= kLastProductRow; ++r) {
        const QString name = TextAt(sheet, r, map.Name);
        const QString sizeText = TextAt(sheet, r, map.SizeCm);
        const std::int32_t seq = RoundedAt(sheet, r, map.Seq);
        const double lengthCm = NumberAt(sheet, r, map.Length);
        const double widthCm = NumberAt(sheet, r, map.Width);
        const double heightCm = NumberAt(sheet, r, map.Height);

        if (name.isEmpty() && sizeText.isEmpty() && seq == 0 && !(lengthCm > 0) && !(widthCm > 0)
            && !(heightCm > 0)) {
            if (++emptyRows >= kEmptyRowLimit)
                break;
            continue;
        }

        MoldRecord mold;
        mold.sheetRow = r + 1;
        // A refused Seq reads as the row's place, as an empty one does.
        const NumberField seqField{kSeqField.limit, kSeqField.negative, static_cast<double>(r)};
        mold.seq = SeqOrRow(RoundToInt32(warn.Number(r, name, map.Seq, seqField)), r);
        // Reopening a layout finds its molds by Seq and name: a repeated one is named.
        const auto [earlierSeq, newSeq] = firstRowOfSeq.try_emplace(mold.seq, r + 1);
        if (!newSeq) {
            warn.Add(
                r, name, map.Seq,
                warn.Pick(kSeqRepeated).arg(QString::number(mold.seq), QString::number(earlierSeq->second)));
        }
        if (!name.isEmpty()) {
            // "Tank" and "TANK " are one name to a user who picks a mold by it.
            const auto [earlierName, newName] = firstRowOfName.try_emplace(NameKey(name), r + 1);
            if (!newName)
                warn.Add(r, name, map.Name,
                         warn.Pick(kNameRepeated).arg(QString::number(earlierName->second)));
        }
        mold.client = TextAt(sheet, r, map.Client);
        mold.name = name;
        mold.actualEquipment = TextAt(sheet, r, map.ActualEquipment);
        mold.changeFrequency = TextAt(sheet, r, map.ChangeFrequency);
        mold.material = TextAt(sheet, r, map.Material);
        mold.paramMatch = TextAt(sheet, r, map.ParamMatch);
        mold.otherFeatures = TextAt(sheet, r, map.OtherFeatures);
        mold.colorText = TextAt(sheet, r, map.Colour);
        // A count or weight no plant could have, or a cell that holds no number, is refused (read
        // as the field's fallback) and named.
        mold.minimumStock = RoundToInt32(warn.Number(r, name, map.MinimumStock, kSheetCountField));
        mold.moldCount = RoundToInt32(warn.Number(r, name, map.MoldCount, kMoldCountField));
        mold.panelCount = RoundToInt32(warn.Number(r, name, map.PanelCount, kSheetCountField));
        mold.minimumMachine = RoundToInt32(warn.Number(r, name, map.MinimumMachine, kSheetCountField));
        if (map.PartsPerCycle >= 0) {
            const std::int32_t parts =
                RoundToInt32(warn.Number(r, name, map.PartsPerCycle, kPartsPerCycleField));
            mold.partsPerCycle = parts < 2 ? 1 : parts;
        }
        const std::size_t messagesBeforeWeight = masterData.messages.size();
        mold.weightKg = warn.Number(r, name, map.Weight, kMoldWeightField);
        if (map.Weight >= 0 && !(mold.weightKg > 0)) {
            // The solver refuses such a mold; say so now, in the weight's own warning.
            if (masterData.messages.size() == messagesBeforeWeight)
                warn.Add(r, name, map.Weight, warn.Pick(kWeightMissing) + warn.Pick(kCannotPlan));
            else
                masterData.messages.back() += warn.Pick(kCannotPlan);
        }
        mold.baseWallThickness = warn.Number(r, name, map.BaseWallThickness, kSheetCountField);
        mold.sizeText = sizeText;
        mold.colorRgb = -1;
        mold.reservedIndex = -1;
        mold.qAvailable = true;
        mold.qReserved = false;

        // Read again for their warnings: an empty row is not worth one.
        const std::array<double, 3> columns = {warn.Number(r, name, map.Length, kSizeColumnField),
                                               warn.Number(r, name, map.Width, kSizeColumnField),
                                               warn.Number(r, name, map.Height, kSizeColumnField)};
        const RowSizeReading reading = ReadRowSizes(sizeText, columns);

        const QString shape = TextAt(sheet, r, map.FootprintShape);
        mold.round = IsRoundShapeText(shape) || reading.text.roundMarker;
        if (!shape.isEmpty() && !IsRoundShapeText(shape) && !IsRectangularShapeText(shape)) {
            warn.Add(
                r, name, map.FootprintShape,
                warn.Pick(kShapeUnknown).arg(shape, warn.Pick(mold.round ? kShapeRound : kShapeRectangular)));
        }
        const SizeOutcome outcome = ApplyRowSizes(mold, reading);
        if (reading.fromColumns && mold.sizeText.isEmpty() && !mold.sizeValues.empty()) {
            // The columns' sizes as a size text, without a round marker.
            MoldRecord read = mold;
            read.round = false;
            mold.sizeText = FormatSizeText(read);
        }
        NameSizeOutcome(warn, map, r, name, reading, outcome, columns);
        masterData.molds.push_back(std::move(mold));
        emptyRows = 0;
    }
    if (emptyRows < kEmptyRowLimit)
        masterData.messages.push_back(PickUiText(language, kProductRowLimit));
    else if (firstRowOfSeq.empty())
        masterData.messages.push_back(PickUiText(language, kProductNoRows));
}
