#include "workbooks/ProductSheet.h"

#include "model/Text.h"
#include "model/Length.h"
#include "workbooks/MasterData.h"
#include "workbooks/WorkbookTexts.h"
#include "xlsx/XlsxText.h"
#include "xlsx/XlsxWorkbook.h"

#include <QRegularExpression>

#include <algorithm>
#include <array>
#include <cmath>
#include <map>

namespace {

constexpr int kLastProductRow = 4999;
constexpr int kEmptyRowLimit = 20;

int Find(XlsxWorksheet& sheet, std::initializer_list<const char16_t*> aliases)
{
    QStringList list;
    list.reserve(static_cast<qsizetype>(aliases.size()));
    for (const char16_t* alias : aliases)
        list.append(QString::fromUtf16(alias));
    return FindHeaderColumn(sheet, list);
}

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

bool SizeTextMarksRound(const QString& sizeText)
{
    if (sizeText.isEmpty())
        return false;
    switch (sizeText.front().unicode()) {
    case 0x00D8:
    case 0x00F8:
    case 0x03A6:
    case 0x03C6: return true;
    default: return sizeText.startsWith(u"直径");
    }
}

// The size list of a size text; a value too large for a length keeps its place as 0 and makes
// `bad` true, so no later value moves up into its size.
// A token the parser rejects ("1.2.3") is left out and sets `dropped` when given.
std::vector<Length> ParseSizeText(const QString& text, bool& bad, bool* dropped = nullptr)
{
    std::vector<Length> sizes;
    QString token;
    auto flush = [&]() {
        const std::size_t before = sizes.size();
        if (!ParseSizeTokenCm(token, sizes)) {
            sizes.push_back(0);
            bad = true;
        } else if (sizes.size() == before && dropped != nullptr) {
            *dropped = true;
        }
    };
    for (const QChar c : text) {
        if ((c >= u'0' && c <= u'9') || c == u'.') {
            token.append(c);
        } else if (!token.isEmpty()) {
            flush();
        }
    }
    if (!token.isEmpty())
        flush();
    return sizes;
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
        const bool valid = cm == 0.0 || (cm > 0.0 && SheetLengthFromMillimetres(cm * 10.0, value));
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

// A number in exponent form ("1e300", "2E+5"): its digits would read as separate sizes.
bool HasExponent(const QString& text)
{
    static const QRegularExpression exponent(QStringLiteral("[0-9.][eE][+-]?[0-9]"));
    return text.contains(exponent);
}

// How the import reads a row's sizes, for the import and the write-back alike: the size text
// (an exponent makes it bad: "1e300" would read as the sizes 1 and 300), else, where the text
// gives two values or fewer, the length, width and height columns (centimetres).
struct RowSizeReading {
    std::vector<Length> values;
    bool bad = false;
    bool droppedPart = false;  // a token of the size text was passed over
    bool fromColumns = false;  // the values are the columns'
    int badColumn = -1;  // the first bad column (0 to 2), or -1
};

RowSizeReading ReadRowSizes(const QString& sizeText, const std::array<double, 3>& columns)
{
    RowSizeReading reading;
    reading.bad = HasExponent(sizeText);
    if (!reading.bad)
        reading.values = ParseSizeText(sizeText, reading.bad, &reading.droppedPart);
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

// Length, width and height from the size list; false when it holds too few values.
bool ApplySizes(MoldRecord& mold)
{
    const std::vector<Length>& v = mold.sizeValues;
    if (v.size() < 2) {
        mold.length = mold.width = mold.height = 0;
        return false;
    }
    if (mold.round) {
        const Length diameter = v.size() == 2 ? v[0] : std::max(v[0], v[1]);
        mold.length = mold.width = diameter;
        mold.height = v.size() == 2 ? v[1] : v[2];
    } else {
        mold.length = v[0];
        mold.width = v[1];
        mold.height = v.size() == 2 ? v[1] : v[2];
    }
    return true;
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
    map.Name = Find(sheet, {u"产品名称", u"产品名", u"Name", u"Product", u"Mold"});
    map.MinimumStock = Find(sheet, {u"最低库存数量", u"最低库存", u"MinimumStock"});
    map.MoldCount = Find(sheet, {u"模具总数", u"模具数", u"MoldCount"});
    map.PartsPerCycle = Find(sheet, {u"一模出件数", u"单模产出", u"PartsPerCycle"});
    map.FootprintShape = Find(sheet, {u"底面形状", u"形状", u"FootprintShape"});
    map.Weight = Find(sheet, {u"模具重量", u"重", u"Weight", u"WeightKg"});
    map.SizeCm = Find(sheet, {u"开模后最大尺寸", u"尺寸", u"规格", u"Size", u"SizeCm"});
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
        const Length value = mold.sizeValues[i] < 1 ? 0 : mold.sizeValues[i];
        QString number = QString::number(LengthToMillimetres(value) / 10.0, 'f', 4);
        while (number.endsWith(u'0'))
            number.chop(1);
        if (number.endsWith(u'.'))
            number.chop(1);
        text.append(number);
    }
    return text;
}

QString SizeTextForRow(const MoldRecord& mold, const QString& current)
{
    if (!mold.round)
        return FormatSizeText(mold);
    const MoldSpecSizes sizes = MoldSpecView(mold);
    bool bad = false;
    MoldRecord written = mold;
    if (ParseSizeText(current, bad).size() >= 3)
        written.sizeValues = {sizes.length, sizes.width, sizes.height};
    else
        written.sizeValues = {sizes.length, sizes.height};
    QString text = FormatSizeText(written);
    if (!SizeTextMarksRound(current))
        return text;
    // FormatSizeText starts with one marker character; the row's own marker takes its place.
    const QString marker = current.startsWith(u"直径") ? QStringLiteral("直径") : current.left(1);
    return marker + text.mid(1);
}

MoldSpecSizes RowSpecSizes(XlsxWorksheet& sheet, const ProductColumnMap& map, int row, bool round)
{
    MoldRecord mold;
    mold.round = round;
    RowSizeReading reading = ReadRowSizes(TextAt(sheet, row, map.SizeCm),
                                          {NumberAt(sheet, row, map.Length), NumberAt(sheet, row, map.Width),
                                           NumberAt(sheet, row, map.Height)});
    mold.sizeValues = std::move(reading.values);
    if (!ApplySizes(mold) || reading.bad)
        return MoldSpecSizes{};
    return MoldSpecView(mold);
}

bool RowReadsRound(XlsxWorksheet& sheet, const ProductColumnMap& map, int row)
{
    return IsRoundShapeText(TextAt(sheet, row, map.FootprintShape))
           || SizeTextMarksRound(TextAt(sheet, row, map.SizeCm));
}

void ImportProductSheet(XlsxWorksheet& sheet, MasterData& masterData, UiLanguage language)
{
    using namespace workbook_texts;
    const ProductColumnMap map = MapProductColumns(sheet);
    if (!HasRecognisableHeader(map)) {
        masterData.messages.push_back(PickUiText(language, kProductNoHeader));
        return;
    }
    SheetWarnings warn(sheet, masterData, language);
    std::map<std::int32_t, int> firstRowOfSeq;  // sequence -> 1-based sheet row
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
        const auto [earlier, added] = firstRowOfSeq.try_emplace(mold.seq, r + 1);
        if (!added) {
            masterData.messages.push_back(
                PickUiText(language, kProductDuplicateSeq)
                    .arg(QString::number(r + 1), QString::number(earlier->second), name));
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
        RowSizeReading reading = ReadRowSizes(sizeText, columns);
        bool badSize = reading.bad;
        const bool droppedPart = reading.droppedPart;
        mold.sizeValues = std::move(reading.values);
        if (reading.fromColumns && mold.sizeText.isEmpty() && !mold.sizeValues.empty())
            mold.sizeText = FormatSizeText(mold);
        // The column a size warning names: the size text, or a bad or lone length column.
        const int lengthColumns[] = {map.Length, map.Width, map.Height};
        int sizeColumn = map.SizeCm;
        const auto firstGiven =
            std::find_if(columns.begin(), columns.end(), [](double cm) { return cm != 0.0; });
        if (sizeText.isEmpty() && firstGiven != columns.end())
            sizeColumn = lengthColumns[firstGiven - columns.begin()];
        if (reading.badColumn >= 0)
            sizeColumn = lengthColumns[reading.badColumn];

        const QString shape = TextAt(sheet, r, map.FootprintShape);
        if (IsRoundShapeText(shape))
            mold.round = true;
        if (!mold.round && SizeTextMarksRound(mold.sizeText))
            mold.round = true;
        if (!shape.isEmpty() && !IsRoundShapeText(shape) && !IsRectangularShapeText(shape)) {
            warn.Add(
                r, name, map.FootprintShape,
                warn.Pick(kShapeUnknown).arg(shape, warn.Pick(mold.round ? kShapeRound : kShapeRectangular)));
        }

        if (!ApplySizes(mold) || badSize) {
            mold.length = mold.width = mold.height = 0;
            warn.Add(r, name, sizeColumn,
                     warn.Pick(kSizeNotRead).arg(TextAt(sheet, r, sizeColumn)) + warn.Pick(kCannotPlan));
        } else if (droppedPart) {
            warn.Add(r, name, map.SizeCm, warn.Pick(kSizePartlyRead).arg(sizeText, FormatSizeText(mold)));
        }
        masterData.molds.push_back(std::move(mold));
        emptyRows = 0;
    }
    if (emptyRows < kEmptyRowLimit)
        masterData.messages.push_back(PickUiText(language, kProductRowLimit));
    else if (firstRowOfSeq.empty())
        masterData.messages.push_back(PickUiText(language, kProductNoRows));
}
