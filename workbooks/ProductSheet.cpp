#include "workbooks/ProductSheet.h"

#include "model/Text.h"
#include "model/Length.h"
#include "workbooks/MasterData.h"
#include "workbooks/WorkbookTexts.h"
#include "xlsx/XlsxWorkbook.h"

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
std::vector<Length> ParseSizeText(const QString& text, bool& bad)
{
    std::vector<Length> sizes;
    QString token;
    auto flush = [&]() {
        if (!ParseSizeTokenCm(token, sizes)) {
            sizes.push_back(0);
            bad = true;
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
// that order. False when one is negative, not finite or too large; every column then keeps its
// place (a bad one as 0), so no value shifts into another size.
bool SizesFromColumns(const std::array<double, 3>& centimetres, std::vector<Length>& sizes)
{
    std::vector<Length> positive;
    std::vector<Length> placed;
    bool good = true;
    for (const double cm : centimetres) {
        Length value = 0;
        const bool valid = cm == 0.0 || (cm > 0.0 && SheetLengthFromMillimetres(cm * 10.0, value));
        good = good && valid;
        if (cm > 0.0 && valid)
            positive.push_back(value);
        placed.push_back(valid ? value : 0);
    }
    sizes = good ? std::move(positive) : std::move(placed);
    return good;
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

QString RowMessage(UiLanguage language, const UiTextPair& pattern, int sheetRow, const QString& name)
{
    return PickUiText(language, pattern).arg(QString::number(sheetRow), name);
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
    bool bad = false;
    mold.sizeValues = ParseSizeText(TextAt(sheet, row, map.SizeCm), bad);
    const std::array<double, 3> columns = {NumberAt(sheet, row, map.Length), NumberAt(sheet, row, map.Width),
                                           NumberAt(sheet, row, map.Height)};
    const bool columnsGiven =
        std::any_of(columns.begin(), columns.end(), [](double cm) { return cm != 0.0; });
    if (mold.sizeValues.size() <= 2 && columnsGiven) {
        std::vector<Length> fromColumns;
        if (SizesFromColumns(columns, fromColumns))
            mold.sizeValues = std::move(fromColumns);
        else
            bad = true;
    }
    if (!ApplySizes(mold) || bad)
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
        mold.seq = SeqOrRow(seq, r);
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
        // A count or weight no plant could have is refused (0) and named, like a bad size.
        auto checked = [&](int column, double limit, const UiTextPair& field) {
            const double value = NumberAt(sheet, r, column);
            if (SheetValueInRange(value, limit))
                return value;
            masterData.messages.push_back(
                OutOfRangeRowMessage(kProductOutOfRange, language, r + 1, field, value, name));
            return 0.0;
        };
        mold.minimumStock = RoundToInt32(checked(map.MinimumStock, kMaxSheetCount, kFieldMinimumStock));
        mold.moldCount = RoundToInt32(checked(map.MoldCount, kMaxSheetCount, kFieldMoldCount));
        mold.panelCount = RoundToInt32(checked(map.PanelCount, kMaxSheetCount, kFieldPanelCount));
        mold.minimumMachine = RoundToInt32(checked(map.MinimumMachine, kMaxSheetCount, kFieldMinimumMachine));
        if (map.PartsPerCycle >= 0) {
            const std::int32_t parts =
                RoundToInt32(checked(map.PartsPerCycle, kMaxSheetCount, kFieldPartsPerCycle));
            mold.partsPerCycle = parts < 2 ? 1 : parts;
        }
        mold.weightKg = checked(map.Weight, kMaxSheetWeightKg, kFieldMoldWeight);
        mold.baseWallThickness = NumberAt(sheet, r, map.BaseWallThickness);
        mold.sizeText = sizeText;
        mold.colorRgb = -1;
        mold.reservedIndex = -1;
        mold.qAvailable = true;
        mold.qReserved = false;

        bool badSize = false;
        mold.sizeValues = ParseSizeText(sizeText, badSize);
        const std::array<double, 3> columns = {lengthCm, widthCm, heightCm};
        const bool columnsGiven =
            std::any_of(columns.begin(), columns.end(), [](double cm) { return cm != 0.0; });
        if (mold.sizeValues.size() <= 2 && columnsGiven) {
            std::vector<Length> fromColumns;
            if (!SizesFromColumns(columns, fromColumns)) {
                // The row is flagged; what the size text says is kept for a later write-back.
                badSize = true;
                if (mold.sizeValues.empty())
                    mold.sizeValues = std::move(fromColumns);
            } else {
                mold.sizeValues = std::move(fromColumns);
                if (mold.sizeText.isEmpty() && !mold.sizeValues.empty())
                    mold.sizeText = FormatSizeText(mold);
            }
        }

        if (map.FootprintShape >= 0 && IsRoundShapeText(TextAt(sheet, r, map.FootprintShape)))
            mold.round = true;
        if (!mold.round && SizeTextMarksRound(mold.sizeText))
            mold.round = true;

        if (!ApplySizes(mold) || badSize) {
            mold.length = mold.width = mold.height = 0;
            masterData.messages.push_back(RowMessage(language, kProductSizeMissing, r + 1, mold.name));
        }
        masterData.molds.push_back(std::move(mold));
        emptyRows = 0;
    }
    if (emptyRows < kEmptyRowLimit)
        masterData.messages.push_back(PickUiText(language, kProductRowLimit));
    else if (firstRowOfSeq.empty())
        masterData.messages.push_back(PickUiText(language, kProductNoRows));
}
