#include "workbooks/LayoutWorkbookOpen.h"

#include "model/Text.h"
#include "model/ArmGeometry.h"
#include "model/LayoutMetrics.h"
#include "model/SolveOptions.h"
#include "workbooks/LayoutWorkbookHelpers.h"
#include "workbooks/MasterData.h"
#include "xlsx/XlsxText.h"
#include "xlsx/XlsxWorkbook.h"

#include <QLocale>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <exception>
#include <limits>
#include <memory>
#include <new>

namespace {

const QString kInvalidCountMessage = QStringLiteral("保存文件中的数据数量无效，文件可能已损坏。");

// Numbers in the sheet are outside input: values no layout can hold read as a missing cell.
constexpr double kMaxWeightKg = 1.0e6;

using WorkbookPtr = std::unique_ptr<XlsxWorkbook>;

// lround into int32; a value that is not finite or leaves the int32 range reads as 0.
std::int32_t WholeNumber(double value)
{
    if (!std::isfinite(value) || value <= -2147483648.5 || value >= 2147483647.5)
        return 0;
    return static_cast<std::int32_t>(std::lround(value));
}

bool Flag(double value)
{
    return std::fabs(value) >= 0.5;  // NaN is clear
}

// Millimetres to micrometres; beyond the largest sheet length or not finite reads as 0.
Length LengthFromMm(double mm)
{
    Length value = 0;
    return SheetLengthFromMillimetres(mm, value) ? value : 0;
}

Length AtLeastOneMicrometre(Length value)
{
    return value < 1 ? 0 : value;
}

// A double as float; a value float cannot hold (or not finite) gives the fallback.
float AsFloat(double value, float fallback)
{
    if (!std::isfinite(value) || std::fabs(value) > static_cast<double>(std::numeric_limits<float>::max())) {
        return fallback;
    }
    return static_cast<float>(value);
}

// A whole number that counts copies: below 1 or beyond the count limit reads as 0.
std::int32_t CopyCount(double value)
{
    const std::int32_t count = WholeNumber(value);
    return count < 1 || count > kLayoutDataMaxCount ? 0 : count;
}

class DataReader {
public:
    explicit DataReader(XlsxWorksheet& sheet) : sheet_(sheet) {}
    QString Text(int row, int column) { return ReadCellText(sheet_, row, column); }
    double Number(int row, int column) { return ReadCellNumber(sheet_, row, column); }
    bool FlagAt(int row, int column) { return Flag(Number(row, column)); }
    std::int32_t Whole(int row, int column) { return WholeNumber(Number(row, column)); }
    Length LengthAt(int row, int column) { return LengthFromMm(Number(row, column)); }

private:
    XlsxWorksheet& sheet_;
};

// Matches saved mold rows to a mold list: sequence number and name together, then the name
// alone (the plant renumbered its molds), then the sequence number alone (a renamed mold). A
// match by sequence number alone is noted, so the user learns which saved mold became which.
class MoldMatcher {
public:
    explicit MoldMatcher(DataReader& reader) : reader_(reader) {}

    // The index of the mold the row's sequence number (column 0) and name (column 1) match; -1
    // when none does.
    std::int32_t MatchRow(const std::vector<MoldRecord>& molds, int row)
    {
        const std::int32_t seq = reader_.Whole(row, 0);
        const QString name = reader_.Text(row, 1);
        for (std::size_t i = 0; i < molds.size(); ++i) {
            if (molds[i].seq == seq && molds[i].name == name)
                return static_cast<std::int32_t>(i);
        }
        for (std::size_t i = 0; i < molds.size(); ++i) {
            if (molds[i].name == name)
                return static_cast<std::int32_t>(i);
        }
        for (std::size_t i = 0; i < molds.size(); ++i) {
            if (molds[i].seq != seq)
                continue;
            const QString note = QStringLiteral("保存的模具 ") + name + QStringLiteral("（序号 ")
                                 + QString::number(seq) + QStringLiteral("）在当前数据表中按序号匹配到 ")
                                 + molds[i].name + u'。';
            if (!notes_.contains(note))
                notes_.append(note);
            return static_cast<std::int32_t>(i);
        }
        return -1;
    }

    // The notes ahead of the saved status note.
    QString StatusNote(const QString& saved) const
    {
        if (notes_.isEmpty())
            return saved;
        return saved.isEmpty() ? notes_.join(QString()) : notes_.join(QString()) + u' ' + saved;
    }

private:
    DataReader& reader_;
    QStringList notes_;
};

std::int32_t FindArmIndexIn(const std::vector<ArmModel>& arms, const QString& modelText,
                            const QString& typeText)
{
    std::int32_t kind = 0;
    const bool typeKnown = ParseArmType(typeText, kind);
    for (std::size_t i = 0; i < arms.size(); ++i) {
        const ArmModel& arm = arms[i];
        const bool modelFits =
            modelText.isEmpty() || modelText == arm.model || modelText == ArmDisplayName(arm);
        if (modelFits && (!typeKnown || arm.kind == kind))
            return static_cast<std::int32_t>(i);
    }
    return -1;
}

// The saved index when it still names the saved arm, else a search by model and type.
std::int32_t ResolveArmIndex(const std::vector<ArmModel>& arms, std::int32_t savedIndex,
                             const QString& modelText, const QString& typeText)
{
    if (savedIndex >= 0 && static_cast<std::size_t>(savedIndex) < arms.size()) {
        const ArmModel& arm = arms[static_cast<std::size_t>(savedIndex)];
        if ((modelText.isEmpty() || modelText == arm.model)
            && (typeText.isEmpty() || typeText == ArmKindName(arm))) {
            return savedIndex;
        }
    }
    return FindArmIndexIn(arms, modelText, typeText);
}

bool IsHexDigit(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= u'0' && u <= u'9') || (u >= u'a' && u <= u'f') || (u >= u'A' && u <= u'F');
}

void ApplyColourText(MoldRecord& mold, const QString& cellText)
{
    const QString text = TrimBlanks(cellText);
    const QString digits = text.startsWith(QLatin1Char('#')) ? text.mid(1) : text;
    if (digits.size() != 6)
        return;
    for (const QChar c : digits) {
        if (!IsHexDigit(c))
            return;
    }
    mold.colorRgb = static_cast<std::int32_t>(digits.toUInt(nullptr, 16));
    mold.colorText = text;
}

// Size values, length, width, height and weight of a mold-spec row.
void ApplyMoldSpecSizes(DataReader& reader, int row, MoldRecord& mold)
{
    const Length l = reader.LengthAt(row, 2);
    const Length w = reader.LengthAt(row, 3);
    const Length h = reader.LengthAt(row, 4);
    mold.sizeValues = {l, w, h};
    mold.length = AtLeastOneMicrometre(l);
    mold.width = AtLeastOneMicrometre(w);
    mold.height = AtLeastOneMicrometre(h);
}

void ApplyMoldSpecWeight(DataReader& reader, int row, MoldRecord& mold)
{
    const double kg = reader.Number(row, 5);
    mold.weightKg = std::isfinite(kg) && kg > 0.0 && kg <= kMaxWeightKg ? kg : 0.0;
}

void SquareRoundMold(MoldRecord& mold)
{
    if (!mold.round)
        return;
    const Length side = std::max(mold.length, mold.width);
    mold.length = side;
    mold.width = side;
}

// Riser heights of an arm-spec row: tokens of digits and ".", a "-" only at a token's start.
std::vector<Length> ParseRiserHeights(const QString& text)
{
    std::vector<Length> heights;
    QString token;
    auto finish = [&]() {
        Length value = 0;
        if (!token.isEmpty() && ParseLengthText(token, LengthUnit::Millimetre, value) && value >= 1
            && value <= static_cast<Length>(kMaxSheetLengthMm * 1000.0)) {
            heights.push_back(value);
        }
        token.clear();
    };
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if ((u >= u'0' && u <= u'9') || u == u'.' || (u == u'-' && token.isEmpty())) {
            token += c;
        } else {
            finish();
        }
    }
    finish();
    return heights;
}

ArmModel ReadArmSpecRow(DataReader& reader, int row)
{
    ArmModel arm;
    arm.model = reader.Text(row, 0);
    std::int32_t kind = kArmKindStraight;
    if (!ParseArmType(reader.Text(row, 1), kind))
        kind = kArmKindStraight;
    arm.kind = kind;
    arm.rotationEnvelopeDiameter = AtLeastOneMicrometre(reader.LengthAt(row, 2));
    arm.straightSpiderDiameter = AtLeastOneMicrometre(reader.LengthAt(row, 3));
    arm.straightCenterDeadHeight = AtLeastOneMicrometre(reader.LengthAt(row, 4));
    arm.offsetVertDiameter = AtLeastOneMicrometre(reader.LengthAt(row, 5));
    arm.offsetSpiderDiameter = AtLeastOneMicrometre(reader.LengthAt(row, 6));
    arm.offsetSpiderYOffset = AtLeastOneMicrometre(reader.LengthAt(row, 7));
    arm.offsetHorzDiameter = AtLeastOneMicrometre(reader.LengthAt(row, 8));
    arm.offsetRiserHeights = ParseRiserHeights(reader.Text(row, 9));
    if (arm.kind == kArmKindOffset) {
        arm.rotationEnvelopeDiameter = arm.offsetVertDiameter;
        arm.spiderDiameter = arm.offsetSpiderDiameter;
        arm.straightCenterDeadHeight = 0;
    } else {
        arm.spiderDiameter = arm.straightSpiderDiameter;
    }
    arm.diameter = ArmSpiderDiameter(arm);
    arm.spiderLevels = ArmSpiderLevels(arm);
    return arm;
}

bool IsArmTypeSpace(QChar c)
{
    // The C library's wide white-space test: no-break spaces do not count.
    const char16_t u = c.unicode();
    return c.isSpace() && u != 0x00A0 && u != 0x2007 && u != 0x202F;
}

}  // namespace

bool ReadCountCell(XlsxWorksheet& sheet, int row, std::int32_t& count)
{
    if (static_cast<std::uint32_t>(row) >= static_cast<std::uint32_t>(kLayoutDataMaxCount))
        return false;
    const double value = ReadCellNumber(sheet, row, 1);
    if (!std::isfinite(value) || value < 0.0 || value > kLayoutDataMaxCount)
        return false;
    const double whole = std::round(value);
    if (std::fabs(value - whole) > 1e-9)
        return false;
    count = static_cast<std::int32_t>(whole);
    return true;
}

std::int32_t FindSectionRow(XlsxWorksheet& sheet, const QString& label, std::int32_t startRow)
{
    if (startRow > kLayoutDataLastSearchRow)
        return -1;
    for (std::int32_t row = std::max<std::int32_t>(startRow, 0); row <= kLayoutDataLastSearchRow; ++row) {
        if (ReadCellText(sheet, row, 0) == label)
            return row;
    }
    return -1;
}

bool ParseArmType(const QString& text, std::int32_t& kind)
{
    QString folded;
    folded.reserve(text.size());
    for (const QChar c : text) {
        if (!IsArmTypeSpace(c))
            folded += c;
    }
    folded = folded.toLower();
    if (folded == QLatin1String("straight")) {
        kind = kArmKindStraight;
        return true;
    }
    if (folded == QLatin1String("offsetarm")) {
        kind = kArmKindOffset;
        return true;
    }
    return false;
}

std::int32_t FindArmModelIndex(const MasterData& masterData, const QString& modelText,
                               const QString& typeText)
{
    return FindArmIndexIn(masterData.arms, modelText, typeText);
}

QString FormatDimensionList(const std::vector<Length>& values)
{
    QString text;
    const std::size_t count = std::min<std::size_t>(values.size(), 3);
    for (std::size_t i = 0; i < count; ++i) {
        if (i > 0)
            text += QLatin1Char('*');
        if (values[i] < 1)
            continue;
        QString piece = QLocale::c().toString(LengthToMillimetres(values[i]) / 10.0, 'f', 4);
        while (piece.endsWith(QLatin1Char('0')))
            piece.chop(1);
        if (piece.endsWith(QLatin1Char('.')))
            piece.chop(1);
        text += piece;
    }
    return text;
}

namespace {

bool ReadLayoutWorkbook(const QString& path, const MasterData& masterData, SavedLayout& layout,
                        QString& error)
{
    SavedLayout fresh;
    MoveAssignSavedLayout(layout, fresh);
    layout.fileName = path;

    WorkbookPtr workbook;
    try {
        workbook = NewXlsxWorkbook();
    } catch (const std::bad_alloc&) {
        // Not even the reader object fits: its own message, not the open's.
    }
    if (!workbook) {
        error = QStringLiteral("创建 Excel 读取器失败。");
        return false;
    }
    if (!workbook->Open(path)) {
        error = AppendXlsxError(QStringLiteral("打开 Excel 文件失败。"), workbook.get());
        return false;
    }

    XlsxWorksheet* sheet = nullptr;
    for (int i = 0; i < workbook->SheetCount(); ++i) {
        const QString* name = workbook->SheetName(i);
        if (name != nullptr && *name == QString::fromUtf16(kLayoutDataSheetName)) {
            sheet = workbook->Sheet(i);
            break;
        }
    }
    if (sheet == nullptr) {
        error = QStringLiteral("未找到隐藏数据工作表。");
        return false;
    }
    DataReader reader(*sheet);
    MoldMatcher matcher(reader);

    const QString marker = reader.Text(0, 0);
    if (marker != QString::fromUtf16(kLayoutDataMarker)
        && marker != QString::fromUtf16(kLayoutDataOlderMarker)) {
        error = QStringLiteral("这不是 Halvorsett 保存文件。");
        return false;
    }

    const double versionNumber = reader.Number(0, 1);
    if (versionNumber >= kLayoutDataVersion + 0.5) {  // rounds to 14 or more, infinity included
        error = QStringLiteral("文件格式版本过新，当前程序无法完整读取。");
        return false;
    }
    const std::int32_t v = WholeNumber(versionNumber);

    // Head.
    LayoutResult& result = layout.result;
    layout.layoutName = reader.Text(1, 1);
    const QString armModelText = reader.Text(2, 1);
    const QString armTypeText = v >= 6 ? reader.Text(2, 5) : QString();
    const std::int32_t savedArmIndex = reader.Whole(2, 3);
    layout.viewAngleH = AsFloat(reader.Number(3, 1), kDefaultViewAngleH);
    layout.viewAngleV = AsFloat(reader.Number(3, 3), kDefaultViewAngleV);
    layout.viewZoom = AsFloat(reader.Number(4, 1), kDefaultViewZoom);
    layout.activeViewPane = v >= 2 ? reader.Whole(4, 3) : (reader.FlagAt(4, 3) ? 2 : 0);
    layout.viewShownCount = reader.Whole(5, 1);
    layout.simMajorRpm = v >= 5 ? AsFloat(reader.Number(5, 3), kDefaultMajorRpm) : kDefaultMajorRpm;
    result.feasible = reader.FlagAt(6, 1);
    result.reason = reader.Text(6, 3);
    result.strategy = reader.Text(7, 1);
    layout.simMinorRpm = v >= 5 ? AsFloat(reader.Number(7, 3), kDefaultMinorRpm) : kDefaultMinorRpm;
    layout.stubNote = v >= 5 ? reader.Text(8, 3) : reader.Text(7, 3);
    result.offsetArmRiserHeight = v >= 7 ? AtLeastOneMicrometre(reader.LengthAt(9, 5)) : 0;

    layout.armIndex = ResolveArmIndex(masterData.arms, savedArmIndex, armModelText, armTypeText);

    layout.molds = masterData.molds;
    layout.arms = masterData.arms;

    std::int32_t q = 0;
    if (!ReadCountCell(*sheet, 10, q)) {
        error = kInvalidCountMessage;
        return false;
    }

    // Mold specs.
    int r = q + 13;
    if (v >= 4) {
        std::int32_t m = 0;
        if (!ReadCountCell(*sheet, q + 13, m)) {
            error = kInvalidCountMessage;
            return false;
        }
        r = q + m + 16;
        if (v < 8) {
            for (int j = 0; j < m; ++j) {
                const int row = q + 15 + j;
                const std::int32_t b = matcher.MatchRow(masterData.molds, row);
                if (b < 0 || static_cast<std::size_t>(b) >= layout.molds.size())
                    continue;
                MoldRecord& mold = layout.molds[static_cast<std::size_t>(b)];
                ApplyMoldSpecSizes(reader, row, mold);
                SquareRoundMold(mold);
                ApplyMoldSpecWeight(reader, row, mold);
                mold.sizeText = FormatDimensionList(mold.sizeValues);
            }
        } else if (m > 0) {
            std::vector<MoldRecord> molds;
            molds.reserve(static_cast<std::size_t>(m));
            for (int j = 0; j < m; ++j) {
                const int row = q + 15 + j;
                const std::int32_t match = matcher.MatchRow(masterData.molds, row);
                MoldRecord mold =
                    match >= 0 ? masterData.molds[static_cast<std::size_t>(match)] : MoldRecord{};
                // A matched mold keeps the plant's current number, so the rows below and a later
                // write-back find it; only a mold the masterdata lacks takes the saved one.
                if (match < 0)
                    mold.seq = reader.Whole(row, 0);
                mold.name = reader.Text(row, 1);
                ApplyMoldSpecSizes(reader, row, mold);
                if (v >= 11)
                    mold.round = reader.FlagAt(row, 8);
                SquareRoundMold(mold);
                ApplyMoldSpecWeight(reader, row, mold);
                mold.moldCount = CopyCount(reader.Number(row, 6));
                ApplyColourText(mold, reader.Text(row, 7));
                mold.sizeText = FormatDimensionList(mold.sizeValues);
                molds.push_back(std::move(mold));
            }
            layout.molds = std::move(molds);
        }
    }

    // Quantities, against the layout's own molds.
    layout.quantities.assign(layout.molds.size(), 0);
    for (int j = 0; j < q; ++j) {
        const std::int32_t f = matcher.MatchRow(layout.molds, 12 + j);
        if (f >= 0)
            layout.quantities[static_cast<std::size_t>(f)] = CopyCount(reader.Number(12 + j, 2));
    }

    // Placements.
    std::int32_t p = 0;
    if (!ReadCountCell(*sheet, r, p)) {
        error = kInvalidCountMessage;
        return false;
    }
    result.singlePlacements.clear();
    result.upperPlacements.clear();
    result.lowerPlacements.clear();
    for (int j = 0; j < p; ++j) {
        const int row = r + 2 + j;
        const std::int32_t g = matcher.MatchRow(layout.molds, row);
        if (g < 0)
            continue;
        PlacedMold placement;
        placement.moldIndex = g;
        placement.x = reader.LengthAt(row, 2);
        placement.y = reader.LengthAt(row, 3);
        placement.width = reader.LengthAt(row, 4);
        placement.depth = reader.LengthAt(row, 5);
        placement.rotated = reader.FlagAt(row, 6);
        placement.round = layout.molds[static_cast<std::size_t>(g)].round;
        if (v < 3) {
            result.singlePlacements.push_back(placement);
        } else if (reader.Whole(row, 7) == 1) {
            result.lowerPlacements.push_back(placement);
        } else {
            result.upperPlacements.push_back(placement);
        }
    }
    RebuildAllPlacementList(result);

    // Notes.
    std::int32_t n = 0;
    if (!ReadCountCell(*sheet, r + p + 3, n)) {
        error = kInvalidCountMessage;
        return false;
    }
    result.notes.clear();
    for (int i = 0; i < n; ++i) {
        const QString note = reader.Text(r + p + 4 + i, 0);
        if (!note.isEmpty())
            result.notes.push_back(note);
    }

    // Arm specs.
    const int s = r + p + n + 4;
    const std::int32_t c = v >= 8 ? FindSectionRow(*sheet, QStringLiteral("ArmSpecCount"), s) : -1;
    if (c != -1) {
        std::int32_t a = 0;
        if (!ReadCountCell(*sheet, c, a)) {
            error = kInvalidCountMessage;
            return false;
        }
        std::vector<ArmModel> arms;
        arms.reserve(static_cast<std::size_t>(a));
        for (int k = 0; k < a; ++k)
            arms.push_back(ReadArmSpecRow(reader, c + 2 + k));
        if (!arms.empty()) {
            layout.arms = std::move(arms);
            layout.useSavedSpecs = true;
            layout.armIndex = ResolveArmIndex(layout.arms, savedArmIndex, armModelText, armTypeText);
        }
    }

    // Options.
    const std::int32_t b = v >= 8 ? FindSectionRow(*sheet, QStringLiteral("LayoutOptions"), s) : -1;
    if (b != -1 && reader.FlagAt(b, 1)) {
        SolveOptions& o = layout.options;
        const int d9 = v >= 9 ? 1 : 0;
        const int d10 = v >= 10 ? 1 : 0;
        o.qCn = reader.FlagAt(b + 1, 1) ? 1 : 0;
        const QString profile = reader.Text(b + 2, 1);
        if (!profile.isEmpty())
            o.ruleProfileId = profile;
        const Length target = AtLeastOneMicrometre(reader.LengthAt(b + 3, 1));
        const Length minimum = d9 ? AtLeastOneMicrometre(reader.LengthAt(b + 4, 1)) : target;
        o.searchMode = ParseSearchMode(reader.Text(b + 4 + d9, 1));
        o.timeBudgetMs = reader.Whole(b + 5 + d9, 1);
        if (o.timeBudgetMs < 1)
            o.timeBudgetMs = 0;
        o.maxSequenceVariants = reader.Whole(b + 6 + d9, 1);
        if (o.maxSequenceVariants < 1)
            o.maxSequenceVariants = 0;
        o.qRequireEnvelope = reader.FlagAt(b + 7 + d9, 1);
        o.qUseCenterDeadHeight = reader.FlagAt(b + 8 + d9, 1);
        o.qAllowOverhangWithinEnvelope = reader.FlagAt(b + 9 + d9, 1);
        o.qRespectPlacementConstraints = reader.FlagAt(b + 10 + d9, 1);
        o.qUseOffsetArmRiser = reader.FlagAt(b + 11 + d9, 1);
        if (d10)
            o.qAllowInstalledMove = reader.FlagAt(b + 13, 1);
        const int w = b + 12 + d9 + d10;
        o.placedCountWeight = reader.Whole(w, 1);
        o.spiderUtilizationWeight = reader.Whole(w + 1, 1);
        o.axisBalanceObjectiveWeight = reader.Whole(w + 2, 1);
        o.balanceWeightPenaltyWeight = reader.Whole(w + 3, 1);
        o.spacingWeight = reader.Whole(w + 4, 1);
        o.randomSeed = reader.Whole(w + 5, 1);
        o.qDeterministic = reader.FlagAt(w + 6, 1);
        o.qUseGreedy = reader.FlagAt(w + 7, 1);
        o.qUseSequenceVns = reader.FlagAt(w + 8, 1);
        o.qUseEvolutionaryDecoder = reader.FlagAt(w + 9, 1);
        if (v >= 12)
            o.qUsePolarRings = reader.FlagAt(w + 10, 1);
        o.clearanceMin = minimum;
        o.clearanceTarget = std::max(target, minimum);
        o.timeBudgetFixed = true;
        ApplySearchModeFloors(o);
        layout.optionsPresent = true;
    }

    // Finish.
    if (layout.layoutName.isEmpty())
        layout.layoutName = SanitizeLayoutFileName(PathStem(path));
    layout.stubNote = matcher.StatusNote(layout.stubNote);
    if (!(layout.viewZoom >= kMinViewZoom && layout.viewZoom <= kMaxViewZoom))
        layout.viewZoom = kDefaultViewZoom;
    if (!std::isfinite(layout.viewAngleH))
        layout.viewAngleH = kDefaultViewAngleH;
    if (!std::isfinite(layout.viewAngleV))
        layout.viewAngleV = kDefaultViewAngleV;
    if (layout.activeViewPane < 0 || layout.activeViewPane > 2)
        layout.activeViewPane = 0;
    RecomputeLayoutSummary(masterData, layout);
    if (result.reason.isEmpty()) {
        result.reason = result.feasible ? QStringLiteral("Layout feasible.")
                                        : QStringLiteral("Current layout is partially loaded.");
    }
    return true;
}

}  // namespace

bool OpenLayoutWorkbook(const QString& path, const MasterData& masterData, SavedLayout& layout,
                        QString& error)
{
    error.clear();
    try {
        return ReadLayoutWorkbook(path, masterData, layout, error);
    } catch (const std::exception&) {
        // Running out of memory on a huge file is a failed open, never a crash of the window.
        error = QStringLiteral("打开 Excel 文件失败。");
        return false;
    }
}
