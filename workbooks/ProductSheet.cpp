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

int Find(XlsxWorksheet& sheet, std::initializer_list<const char16_t*> aliases)
{
    return FindHeaderColumn(sheet, HeaderAliasList(aliases));
}

// The headers of the columns whose absence the import names.
constexpr std::array kNameAliases{u"产品名称", u"产品名", u"Name", u"Product", u"Mold"};
constexpr std::array kShapeAliases{u"底面形状", u"形状", u"FootprintShape"};
constexpr std::array kWeightAliases{u"模具重量", u"重", u"Weight", u"WeightKg"};
constexpr std::array kSizeAliases{u"开模后最大尺寸", u"尺寸", u"规格", u"Size", u"SizeCm"};

QString TextAt(XlsxWorksheet& sheet, int row, int column)
{
    return column >= 0 ? ReadCellText(sheet, row, column) : QString();
}

double NumberAt(XlsxWorksheet& sheet, int row, int column)
{
    return column >= 0 ? ReadCellNumber(sheet, row, column) : 0.0;
}

std::int32_t RoundedAt(XlsxWorksheet& sheet, int row, int column)
{
    return column >= 0 ? RoundToInt32(ReadCellNumber(sheet, row, column)) : 0;
}

// The length, width and height columns (centimetres) as a size list: each value above 0, in
// that order. When one is negative, not finite or too large, returns its index (0 to 2) and every
// column keeps its place (a bad one as 0), so no value shifts into another size; else -1.
int SizesFromColumns(const std::array<double, 3>& centimetres, std::vector<Length>& sizes)
{
    std::vector<Length> positive;
    std::vector<Length> placed;
    int firstBad = -1;
    for (std::size_t i = 0; i < centimetres.size(); ++i) {
        const double cm = centimetres[i];
        Length value = 0;
        const bool valid =
            cm == 0.0 || (cm > 0.0 && SheetLengthFromMillimetres(CentimetresToMillimetres(cm), value));
        if (!valid && firstBad < 0)
            firstBad = static_cast<int>(i);
        if (cm > 0.0 && valid)
            positive.push_back(value);
        placed.push_back(valid ? value : 0);
    }
    sizes = firstBad < 0 ? std::move(positive) : std::move(placed);
    return firstBad;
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

// What is wrong with a count or weight, and that it reads as `fallback`; empty when it stands.
QString Refusal(const SheetWarnings& warn, double value, double limit, double fallback)
{
    using namespace workbook_texts;
    const QString instead = FormatNumberText(fallback);
    if (!SheetValueInRange(value, limit))
        return warn.Pick(kOutOfRangeRefused).arg(FormatNumberText(value), instead);
    if (value < 0)
        return warn.Pick(kNegativeRefused).arg(FormatNumberText(value), instead);
    return QString();
}

// How the import reads a row's sizes, for the import and the write-back alike: the size text,
// else, where the text gives two values or fewer, the length, width and height columns
// (centimetres).
struct RowSizeReading {
    SizeTextReading text;
    std::vector<Length> values;
    bool bad = false;  // a value out of range: the sizes read as 0
    bool fromColumns = false;  // the values are the columns'
    int badColumn = -1;  // the first bad column (0 to 2), or -1
};

RowSizeReading ReadRowSizes(const QString& sizeText, const std::array<double, 3>& columns)
{
    RowSizeReading reading;
    reading.text = ReadSizeText(sizeText);
    if (reading.text.fault == SizeTextFault::None || reading.text.fault == SizeTextFault::OutOfRange) {
        reading.values = reading.text.sizes;
        reading.bad = reading.text.fault == SizeTextFault::OutOfRange;
    }
    const bool columnsGiven =
        std::any_of(columns.begin(), columns.end(), [](double cm) { return cm != 0.0; });
    if (reading.values.size() <= 2 && columnsGiven) {
        std::vector<Length> fromColumns;
        reading.badColumn = SizesFromColumns(columns, fromColumns);
        if (reading.badColumn >= 0) {
            // The row is flagged; what the size text says is kept for a later write-back.
            reading.bad = true;
            if (reading.values.empty())
                reading.values = std::move(fromColumns);
        } else {
            reading.values = std::move(fromColumns);
            reading.fromColumns = true;
        }
    }
    return reading;
}

// What became of a row's sizes.
enum class SizeOutcome : std::uint8_t {
    Read,
    Bad,  // a value out of range, or a bad column
    TextNotRead,  // the size text has parts that are no sizes, and no columns stand in
    TextNotReadColumnsRead,  // the same, the sizes taken from the columns
    TooFew,  // fewer than two sizes
    NoHeight,  // two sizes for a rectangular mold
};

// The mold's size list, length, width and height from the reading; zeros where the sizes
// cannot be taken. The import and the write-back's view of a row both come here, so a row
// nobody edited never reads as changed.
SizeOutcome ApplyRowSizes(MoldRecord& mold, const RowSizeReading& reading)
{
    mold.sizeValues = reading.values;
    mold.length = mold.width = mold.height = 0;
    const bool textRead =
        reading.text.fault == SizeTextFault::None || reading.text.fault == SizeTextFault::OutOfRange;
    if (reading.bad)
        return SizeOutcome::Bad;
    if (!textRead && !reading.fromColumns) {
        mold.sizeValues.clear();
        return SizeOutcome::TextNotRead;
    }
    const std::vector<Length>& v = mold.sizeValues;
    if (v.size() < 2)
        return SizeOutcome::TooFew;
    // No height is made up from a width.
    if (!mold.round && v.size() == 2)
        return SizeOutcome::NoHeight;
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
    case SizeTextFault::None:
    case SizeTextFault::OutOfRange: break;
    }
    return QString();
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

ProductColumnMap MapProductColumns(XlsxWorksheet& sheet)
{
    ProductColumnMap map;
    map.Seq = Find(sheet, {u"序号", u"Seq"});
    map.Client = Find(sheet, {u"客户", u"Client"});
    map.Name = FindHeaderColumn(sheet, HeaderAliasList(kNameAliases));
    map.MinimumStock = Find(sheet, {u"最低库存数量", u"最低库存", u"MinimumStock"});
    map.MoldCount = Find(sheet, {u"模具总数", u"模具数", u"MoldCount"});
    map.PartsPerCycle = Find(sheet, {u"一模出件数", u"单模产出", u"PartsPerCycle"});
    map.FootprintShape = FindHeaderColumn(sheet, HeaderAliasList(kShapeAliases));
    map.Weight = FindHeaderColumn(sheet, HeaderAliasList(kWeightAliases));
    map.SizeCm = FindHeaderColumn(sheet, HeaderAliasList(kSizeAliases));
    map.PanelCount = Find(sheet, {u"模板片数", u"片数", u"PanelCount"});
    map.ActualEquipment = Find(sheet, {u"实际设备", u"ActualEquipment"});
    map.ChangeFrequency = Find(sheet, {u"换模频率", u"ChangeFrequency"});
    map.Material = Find(sheet, {u"原材料", u"Material"});
    map.BaseWallThickness = Find(sheet, {u"基础壁厚", u"BaseWallThickness"});
    map.MinimumMachine = Find(sheet, {u"最小使用设备", u"MinimumMachine"});
    map.ParamMatch = Find(sheet, {u"参数匹配", u"ParamMatch"});
    map.OtherFeatures = Find(sheet, {u"其他特性", u"OtherFeatures"});
    map.Colour = Find(sheet, {u"颜色", u"Color", u"Colour"});
    map.Length = Find(sheet, {u"长", u"长(cm)", u"L", u"Lcm", u"Length", u"LengthCm"});
    map.Width = Find(sheet, {u"宽", u"宽(cm)", u"W", u"Wcm", u"Width", u"WidthCm"});
    map.Height = Find(sheet, {u"高", u"高(cm)", u"H", u"Hcm", u"Height", u"HeightCm"});
    return map;
}

bool ParseSizeTokenCm(QString& token, std::vector<Length>& sizes)
{
    // Centimetres to millimetres exactly: move the decimal point one place right in the text.
    QString millimetres;
    const qsizetype point = token.indexOf(u'.');
    if (point < 0) {
        millimetres = token + u'0';
    } else {
        millimetres = point == 0 ? QStringLiteral("0") : token.left(point);
        if (point + 1 < token.size()) {
            millimetres.append(token[point + 1]);
            if (point + 2 < token.size()) {
                millimetres.append(u'.');
                millimetres.append(QStringView(token).mid(point + 2));
            }
        } else {
            millimetres.append(u'0');
        }
    }
    token.clear();
    Length value = 0;
    if (ParseLengthText(millimetres, LengthUnit::Millimetre, value)) {
        if (value > kMaxSheetLength)
            return false;
        sizes.push_back(value);
        return true;
    }
    // A plain decimal too large even for the parser is a bad value, not a typing slip.
    double number = 0.0;
    return !(ParseNumberText(millimetres, number) && number > kMaxSheetLengthMm);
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
    else if (reading.spans.size() >= 3)
        written.sizeValues = {sizes.length, sizes.width, sizes.height};
    else
        written.sizeValues = {sizes.length, sizes.height};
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

// The row's size reading and what the import makes of it, in a mold of the given roundness.
SizeOutcome ReadRowIntoMold(XlsxWorksheet& sheet, const ProductColumnMap& map, int row, MoldRecord& mold)
{
    return ApplyRowSizes(mold,
                         ReadRowSizes(TextAt(sheet, row, map.SizeCm),
                                      {NumberAt(sheet, row, map.Length), NumberAt(sheet, row, map.Width),
                                       NumberAt(sheet, row, map.Height)}));
}

}  // namespace

MoldSpecSizes RowSpecSizes(XlsxWorksheet& sheet, const ProductColumnMap& map, int row, bool round)
{
    MoldRecord mold;
    mold.round = round;
    ReadRowIntoMold(sheet, map, row, mold);
    return MoldSpecView(mold);
}

bool RowReadsRound(XlsxWorksheet& sheet, const ProductColumnMap& map, int row)
{
    return IsRoundShapeText(TextAt(sheet, row, map.FootprintShape))
           || ReadSizeText(TextAt(sheet, row, map.SizeCm)).roundMarker;
}

namespace {

// The sheet-wide warnings of columns the import reads and the header row lacks.
void NameMissingColumns(SheetWarnings& warn, const ProductColumnMap& map)
{
    using namespace workbook_texts;
    if (map.Name < 0)
        warn.ColumnMissing(HeaderAliasList(kNameAliases), kMissingName);
    if (map.FootprintShape < 0)
        warn.ColumnMissing(HeaderAliasList(kShapeAliases), kMissingShape);
    if (map.Weight < 0)
        warn.ColumnMissing(HeaderAliasList(kWeightAliases), kMissingWeight);
    if (map.SizeCm < 0 && map.Length < 0 && map.Width < 0 && map.Height < 0)
        warn.ColumnMissing(HeaderAliasList(kSizeAliases), kMissingSize);
}

// The warning of a row whose sizes were not all read; nothing for sizes read.
void NameSizeOutcome(SheetWarnings& warn, const ProductColumnMap& map, int r, const MoldRecord& mold,
                     const RowSizeReading& reading, SizeOutcome outcome, const std::array<double, 3>& columns)
{
    using namespace workbook_texts;
    XlsxWorksheet& sheet = warn.Sheet();
    const QString sizeText = TextAt(sheet, r, map.SizeCm);
    // The column a size warning names: the size text, or a bad or lone length column.
    const int lengthColumns[] = {map.Length, map.Width, map.Height};
    int sizeColumn = map.SizeCm;
    const auto firstGiven = std::find_if(columns.begin(), columns.end(), [](double cm) { return cm != 0.0; });
    if (sizeText.isEmpty() && firstGiven != columns.end())
        sizeColumn = lengthColumns[firstGiven - columns.begin()];
    if (reading.badColumn >= 0)
        sizeColumn = lengthColumns[reading.badColumn];
    if (sizeColumn < 0) {
        const auto found = std::find_if(std::begin(lengthColumns), std::end(lengthColumns),
                                        [](int column) { return column >= 0; });
        // No column to read sizes from at all: the sheet's warning says so once.
        if (found == std::end(lengthColumns))
            return;
        sizeColumn = *found;
    }
    const QString shown = TextAt(sheet, r, sizeColumn);
    switch (outcome) {
    case SizeOutcome::Read: return;
    case SizeOutcome::Bad:
    case SizeOutcome::TooFew:
        warn.Add(r, mold.name, sizeColumn, warn.Pick(kSizeNotRead).arg(shown) + warn.Pick(kCannotPlan));
        return;
    case SizeOutcome::TextNotRead:
        warn.Add(r, mold.name, map.SizeCm,
                 SizeTextFaultText(warn, sizeText, reading.text) + warn.Pick(kSizesReadAsZero)
                     + warn.Pick(kCannotPlan));
        return;
    case SizeOutcome::TextNotReadColumnsRead: {
        MoldRecord read = mold;
        read.round = false;  // the columns' sizes as FormatSizeText writes them, no marker
        warn.Add(r, mold.name, map.SizeCm,
                 SizeTextFaultText(warn, sizeText, reading.text)
                     + warn.Pick(kSizesFromColumns).arg(FormatSizeText(read)));
        return;
    }
    case SizeOutcome::NoHeight: {
        MoldRecord read = mold;
        read.round = false;
        const bool fromText = !reading.fromColumns;
        const int column = fromText ? map.SizeCm : (map.Height >= 0 ? map.Height : sizeColumn);
        warn.Add(r, mold.name, column,
                 warn.Pick(kSizeNoHeight).arg(fromText ? sizeText : FormatSizeText(read))
                     + warn.Pick(kCannotPlan));
        return;
    }
    }
}

}  // namespace

void ImportProductSheet(XlsxWorksheet& sheet, MasterData& masterData, UiLanguage language)
{
    using namespace workbook_texts;
    const ProductColumnMap map = MapProductColumns(sheet);
    if (!HasRecognisableHeader(map)) {
        masterData.messages.push_back(PickUiText(language, kProductNoHeader));
        return;
    }
    SheetWarnings warn(sheet, masterData, language);
    NameMissingColumns(warn, map);
    std::map<std::int32_t, int> firstRowOfSeq;  // sequence -> 1-based sheet row
    std::map<QString, int> firstRowOfName;
    int emptyRows = 0;
    for (int r = 1; r <= kLastProductRow; ++r) {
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
        mold.seq = SeqOrRow(RoundToInt32(warn.Number(r, name, map.Seq, r)), r);
        // Reopening a layout finds its molds by Seq and name: a repeated one is named.
        const auto [earlierSeq, newSeq] = firstRowOfSeq.try_emplace(mold.seq, r + 1);
        if (!newSeq) {
            warn.Add(
                r, name, map.Seq,
                warn.Pick(kSeqRepeated).arg(QString::number(mold.seq), QString::number(earlierSeq->second)));
        }
        if (!name.isEmpty()) {
            const auto [earlierName, newName] = firstRowOfName.try_emplace(name, r + 1);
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
        // A count or weight no plant could have is refused (read as `fallback`) and named.
        auto checked = [&](int column, double limit, double fallback) {
            const double value = warn.Number(r, name, column, fallback);
            const QString refusal = Refusal(warn, value, limit, fallback);
            if (refusal.isEmpty())
                return value;
            warn.Add(r, name, column, refusal);
            return fallback;
        };
        mold.minimumStock = RoundToInt32(checked(map.MinimumStock, kMaxSheetCount, 0.0));
        mold.moldCount = RoundToInt32(checked(map.MoldCount, kMaxSheetCount, 0.0));
        mold.panelCount = RoundToInt32(checked(map.PanelCount, kMaxSheetCount, 0.0));
        mold.minimumMachine = RoundToInt32(checked(map.MinimumMachine, kMaxSheetCount, 0.0));
        if (map.PartsPerCycle >= 0) {
            const std::int32_t parts = RoundToInt32(checked(map.PartsPerCycle, kMaxSheetCount, 1.0));
            mold.partsPerCycle = parts < 2 ? 1 : parts;
        }
        const std::size_t messagesBeforeWeight = masterData.messages.size();
        mold.weightKg = checked(map.Weight, kMaxSheetWeightKg, 0.0);
        if (map.Weight >= 0 && !(mold.weightKg > 0)) {
            // The solver refuses such a mold; say so now, in the weight's own warning.
            if (masterData.messages.size() == messagesBeforeWeight)
                warn.Add(r, name, map.Weight, warn.Pick(kWeightMissing) + warn.Pick(kCannotPlan));
            else
                masterData.messages.back() += warn.Pick(kCannotPlan);
        }
        mold.baseWallThickness = warn.Number(r, name, map.BaseWallThickness);
        mold.sizeText = sizeText;
        mold.colorRgb = -1;
        mold.reservedIndex = -1;
        mold.qAvailable = true;
        mold.qReserved = false;

        // Read again for their warnings: an empty row is not worth one.
        const std::array<double, 3> columns = {warn.Number(r, name, map.Length),
                                               warn.Number(r, name, map.Width),
                                               warn.Number(r, name, map.Height)};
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
        NameSizeOutcome(warn, map, r, mold, reading, outcome, columns);
        masterData.molds.push_back(std::move(mold));
        emptyRows = 0;
    }
    if (emptyRows < kEmptyRowLimit)
        masterData.messages.push_back(PickUiText(language, kProductRowLimit));
    else if (firstRowOfSeq.empty())
        masterData.messages.push_back(PickUiText(language, kProductNoRows));
}
