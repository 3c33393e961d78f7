#include "workbooks/LayoutWorkbookOpen.h"

#include "workbooks/WorkbookTexts.h"

#include "model/Text.h"
#include "model/ArmGeometry.h"
#include "model/LayoutMetrics.h"
#include "model/RequestLimits.h"
#include "model/SolveOptions.h"
#include "workbooks/LayoutDataRows.h"
#include "workbooks/LayoutWorkbookHelpers.h"
#include "workbooks/MasterData.h"
#include "xlsx/XlsxText.h"
#include "xlsx/XlsxWorkbook.h"

#include <QFileInfo>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <exception>
#include <limits>
#include <memory>
#include <new>
#include <optional>

namespace {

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

// Cells of a Data sheet of one format version, as the row layout places them.
class DataReader {
public:
    DataReader(XlsxWorksheet& sheet, std::int32_t version) : sheet_(sheet), version_(version) {}
    XlsxWorksheet& Sheet() { return sheet_; }
    std::int32_t Version() const { return version_; }

    QString Text(int row, int column) { return ReadCellText(sheet_, row, column); }
    double Number(int row, int column) { return ReadCellNumber(sheet_, row, column); }
    bool FlagAt(int row, int column) { return Flag(Number(row, column)); }
    std::int32_t Whole(int row, int column) { return WholeNumber(Number(row, column)); }
    Length LengthAt(int row, int column) { return LengthFromMm(Number(row, column)); }

    template <typename Column>
    QString Text(int row, Column column)
    {
        return Text(row, ColumnIndex(column));
    }
    template <typename Column>
    double Number(int row, Column column)
    {
        return Number(row, ColumnIndex(column));
    }
    template <typename Column>
    bool FlagAt(int row, Column column)
    {
        return FlagAt(row, ColumnIndex(column));
    }
    template <typename Column>
    std::int32_t Whole(int row, Column column)
    {
        return Whole(row, ColumnIndex(column));
    }
    template <typename Column>
    Length LengthAt(int row, Column column)
    {
        return LengthAt(row, ColumnIndex(column));
    }

    // A head value the version did not have reads as an empty text, or as no number (NaN).
    QString HeadText(LayoutDataHead field)
    {
        const std::optional<LayoutDataCell> cell = LayoutDataHeadValueCell(field, version_);
        return cell ? Text(cell->row, cell->column) : QString();
    }
    double HeadNumber(LayoutDataHead field)
    {
        const std::optional<LayoutDataCell> cell = LayoutDataHeadValueCell(field, version_);
        return cell ? Number(cell->row, cell->column) : std::numeric_limits<double>::quiet_NaN();
    }

    // The section's rows from its count cell; false when that cell holds no count or its row does
    // not carry the section's key. A count that is wrong yet valid (0 over rows of items) puts the
    // next count row among the items, so every count after it is checked where it should stand.
    bool Section(LayoutDataSection section, int countRow, LayoutDataSectionRows& rows)
    {
        std::int32_t count = 0;
        if (!ReadCountCell(sheet_, countRow, count)
            || Text(countRow, 0) != QString::fromLatin1(LayoutDataSectionKey(section)))
            return false;
        rows = LayoutDataSectionAt(section, countRow, count);
        return true;
    }

private:
    XlsxWorksheet& sheet_;
    std::int32_t version_ = 0;
};

// Matches saved mold rows to a mold list: sequence number and name together, then the name
// alone (the plant renumbered its molds), then the sequence number alone (a renamed mold). A
// match by sequence number alone is noted, so the user learns which saved mold became which.
class MoldMatcher {
public:
    MoldMatcher(DataReader& reader, UiLanguage language) : reader_(reader), language_(language) {}

    // The index of the mold the row's sequence number and name match; -1 when none does.
    std::int32_t MatchRow(const std::vector<MoldRecord>& molds, int row)
    {
        const std::int32_t seq = reader_.Whole(row, kLayoutDataSeqColumn);
        const QString name = reader_.Text(row, kLayoutDataNameColumn);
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
            const QString note = PickUiText(language_, workbook_texts::kMatchedBySeq)
                                     .arg(name, QString::number(seq), molds[i].name);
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
    UiLanguage language_;
    QStringList notes_;
};

std::int32_t FindArmIndexIn(const std::vector<ArmModel>& arms, const QString& modelText,
                            const QString& typeText)
{
    ArmKind kind = ArmKind::Straight;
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
    const Length l = reader.LengthAt(row, MoldSpecColumn::LengthMm);
    const Length w = reader.LengthAt(row, MoldSpecColumn::WidthMm);
    const Length h = reader.LengthAt(row, MoldSpecColumn::HeightMm);
    mold.sizeValues = {l, w, h};
    mold.length = AtLeastOneMicrometre(l);
    mold.width = AtLeastOneMicrometre(w);
    mold.height = AtLeastOneMicrometre(h);
}

void ApplyMoldSpecWeight(DataReader& reader, int row, MoldRecord& mold)
{
    const double kg = reader.Number(row, MoldSpecColumn::WeightKg);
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
            && value <= kMaxSheetLength) {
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
    using C = ArmSpecColumn;
    ArmModel arm;
    arm.model = reader.Text(row, C::Model);
    ArmKind kind = ArmKind::Straight;
    if (!ParseArmType(reader.Text(row, C::ArmType), kind))
        kind = ArmKind::Straight;
    arm.kind = kind;
    arm.rotationEnvelopeDiameter = AtLeastOneMicrometre(reader.LengthAt(row, C::StraightEnvelopeDiameter));
    arm.straightSpiderDiameter = AtLeastOneMicrometre(reader.LengthAt(row, C::StraightSpiderDiameter));
    arm.straightCenterDeadHeight = AtLeastOneMicrometre(reader.LengthAt(row, C::StraightDeadHeight));
    arm.offsetVertDiameter = AtLeastOneMicrometre(reader.LengthAt(row, C::OffsetVertDiameter));
    arm.offsetSpiderDiameter = AtLeastOneMicrometre(reader.LengthAt(row, C::OffsetSpiderDiameter));
    arm.offsetSpiderYOffset = AtLeastOneMicrometre(reader.LengthAt(row, C::OffsetSpiderY));
    arm.offsetHorzDiameter = AtLeastOneMicrometre(reader.LengthAt(row, C::OffsetHorzDiameter));
    arm.offsetRiserHeights = ParseRiserHeights(reader.Text(row, C::OffsetRiserHeights));
    if (arm.kind == ArmKind::Offset) {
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
    if (static_cast<std::uint32_t>(row) > static_cast<std::uint32_t>(kLayoutDataLastSearchRow))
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

bool ParseArmType(const QString& text, ArmKind& kind)
{
    QString folded;
    folded.reserve(text.size());
    for (const QChar c : text) {
        if (!IsArmTypeSpace(c))
            folded += c;
    }
    folded = folded.toLower();
    if (folded == QLatin1String("straight")) {
        kind = ArmKind::Straight;
        return true;
    }
    if (folded == QLatin1String("offsetarm")) {
        kind = ArmKind::Offset;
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
        if (values[i] >= 1)
            text += CentimetreText(values[i]);
    }
    return text;
}

namespace {

// The arm as the head names it, resolved against the masterdata and again against the saved
// arm specs.
struct SavedArmReference {
    QString model;
    QString type;
    std::int32_t index = -1;
};

SavedArmReference ReadHead(DataReader& reader, SavedLayout& layout)
{
    using H = LayoutDataHead;
    const std::int32_t v = reader.Version();
    LayoutResult& result = layout.result;
    layout.layoutName = reader.HeadText(H::LayoutName);
    SavedArmReference arm{reader.HeadText(H::ArmModel), reader.HeadText(H::ArmType),
                          WholeNumber(reader.HeadNumber(H::ArmIndex))};
    layout.viewAngleH = AsFloat(reader.HeadNumber(H::ViewAngleH), kDefaultViewAngleH);
    layout.viewAngleV = AsFloat(reader.HeadNumber(H::ViewAngleV), kDefaultViewAngleV);
    layout.viewZoom = AsFloat(reader.HeadNumber(H::ViewZoom), kDefaultViewZoom);
    // Before version 2 the pane cell only said whether the 3D view was active.
    const double pane = reader.HeadNumber(H::ActiveViewPane);
    layout.activeViewPane = v >= 2 ? WholeNumber(pane) : (Flag(pane) ? 2 : 0);
    layout.viewShownCount = WholeNumber(reader.HeadNumber(H::ViewShownCount));
    layout.simMajorRpm = AsFloat(reader.HeadNumber(H::SimMajorRpm), kDefaultMajorRpm);
    result.feasible = Flag(reader.HeadNumber(H::Feasible));
    result.reason = reader.HeadText(H::Reason);
    result.strategy = reader.HeadText(H::Algorithm);
    layout.simMinorRpm = AsFloat(reader.HeadNumber(H::SimMinorRpm), kDefaultMinorRpm);
    layout.stubNote = reader.HeadText(H::StubNote);
    result.offsetArmRiserHeight =
        AtLeastOneMicrometre(LengthFromMm(reader.HeadNumber(H::OffsetArmRiserHeight)));
    layout.moldsOwn = Flag(reader.HeadNumber(H::MoldsOwn));
    return arm;
}

// Files before version 8 only carry what-if sizes and weights for the masterdata's molds.
void ApplyOlderMoldSpecs(DataReader& reader, MoldMatcher& matcher, const LayoutDataSectionRows& rows,
                         const MasterData& masterData, SavedLayout& layout)
{
    for (int j = 0; j < rows.itemCount; ++j) {
        const int row = rows.ItemRow(j);
        const std::int32_t b = matcher.MatchRow(masterData.molds, row);
        if (b < 0 || static_cast<std::size_t>(b) >= layout.molds.size())
            continue;
        MoldRecord& mold = layout.molds[static_cast<std::size_t>(b)];
        ApplyMoldSpecSizes(reader, row, mold);
        SquareRoundMold(mold);
        ApplyMoldSpecWeight(reader, row, mold);
        mold.sizeText = FormatDimensionList(mold.sizeValues);
    }
}

// From version 8 the layout has its own mold list; an empty section keeps the masterdata's.
void ReadOwnMoldSpecs(DataReader& reader, MoldMatcher& matcher, const LayoutDataSectionRows& rows,
                      const MasterData& masterData, SavedLayout& layout)
{
    if (rows.itemCount <= 0)
        return;
    const std::int32_t v = reader.Version();
    std::vector<MoldRecord> molds;
    molds.reserve(static_cast<std::size_t>(rows.itemCount));
    for (int j = 0; j < rows.itemCount; ++j) {
        const int row = rows.ItemRow(j);
        const std::int32_t match = layout.moldsOwn ? -1 : matcher.MatchRow(masterData.molds, row);
        MoldRecord mold = match >= 0 ? masterData.molds[static_cast<std::size_t>(match)] : MoldRecord{};
        // A matched mold keeps the plant's current number, so the rows below and a later
        // write-back find it; only a mold the masterdata lacks takes the saved one.
        if (match < 0)
            mold.seq = reader.Whole(row, MoldSpecColumn::Seq);
        mold.name = reader.Text(row, MoldSpecColumn::Name);
        ApplyMoldSpecSizes(reader, row, mold);
        if (v >= kMoldSpecCircleSinceVersion)
            mold.round = reader.FlagAt(row, MoldSpecColumn::Circle);
        SquareRoundMold(mold);
        ApplyMoldSpecWeight(reader, row, mold);
        mold.moldCount = CopyCount(reader.Number(row, MoldSpecColumn::MoldCount));
        ApplyColourText(mold, reader.Text(row, MoldSpecColumn::Color));
        mold.sizeText = FormatDimensionList(mold.sizeValues);
        molds.push_back(std::move(mold));
    }
    layout.molds = std::move(molds);
}

// Quantities, against the layout's own molds. A quantity no page can hold (a handoff's page asks for
// up to kMaxHandoffQuantity copies) is damage, not a request of 0: the saved copies would stay on the
// page under a request that never asked for them. Gives the message naming the first such mold,
// else an empty text.
QString ReadQuantities(DataReader& reader, MoldMatcher& matcher, const LayoutDataSectionRows& rows,
                       SavedLayout& layout, UiLanguage language)
{
    layout.quantities.assign(layout.molds.size(), 0);
    for (int j = 0; j < rows.itemCount; ++j) {
        const int row = rows.ItemRow(j);
        const std::int32_t f = matcher.MatchRow(layout.molds, row);
        if (f < 0)
            continue;
        const double value = reader.Number(row, QuantityColumn::Qty);  // NaN: no number, read as 0
        if (value <= -0.5 || value >= kMaxHandoffQuantity + 0.5) {
            return PickUiText(language, workbook_texts::kQuantityOutOfRange)
                .arg(layout.molds[static_cast<std::size_t>(f)].name, QString::number(value, 'g', 15),
                     QString::number(kMaxHandoffQuantity));
        }
        layout.quantities[static_cast<std::size_t>(f)] = CopyCount(value);
    }
    return QString();
}

// Before version 3 all placements formed one list; since, the pane names the spider.
void ReadPlacements(DataReader& reader, MoldMatcher& matcher, const LayoutDataSectionRows& rows,
                    SavedLayout& layout)
{
    LayoutResult& result = layout.result;
    result.singlePlacements.clear();
    result.upperPlacements.clear();
    result.lowerPlacements.clear();
    for (int j = 0; j < rows.itemCount; ++j) {
        const int row = rows.ItemRow(j);
        const std::int32_t g = matcher.MatchRow(layout.molds, row);
        if (g < 0)
            continue;
        PlacedMold placement;
        placement.moldIndex = g;
        placement.x = reader.LengthAt(row, PlacementColumn::X);
        placement.y = reader.LengthAt(row, PlacementColumn::Y);
        placement.width = reader.LengthAt(row, PlacementColumn::Width);
        placement.depth = reader.LengthAt(row, PlacementColumn::Depth);
        placement.rotated = reader.FlagAt(row, PlacementColumn::Rotated);
        placement.round = layout.molds[static_cast<std::size_t>(g)].round;
        if (reader.Version() < kPlacementPaneSinceVersion) {
            result.singlePlacements.push_back(placement);
        } else if (PlacementPaneSide(reader.Whole(row, PlacementColumn::Pane)) == SpiderSide::Lower) {
            result.lowerPlacements.push_back(placement);
        } else {
            result.upperPlacements.push_back(placement);
        }
    }
    RebuildAllPlacementList(result);
}

void ReadNotes(DataReader& reader, const LayoutDataSectionRows& rows, LayoutResult& result)
{
    result.notes.clear();
    for (int i = 0; i < rows.itemCount; ++i) {
        const QString note = reader.Text(rows.ItemRow(i), 0);
        if (!note.isEmpty())
            result.notes.push_back(note);
    }
}

// The option rows of a file's version, the options key standing in firstRow. An option the
// version lacks reads as missing: an empty text, no number.
class OptionReader {
public:
    OptionReader(DataReader& reader, int firstRow) : reader_(reader), firstRow_(firstRow) {}

    bool Has(LayoutDataOption option) const { return Row(option).has_value(); }
    QString Text(LayoutDataOption option)
    {
        const std::optional<std::int32_t> row = Row(option);
        return row ? reader_.Text(*row, kLayoutDataOptionValueColumn) : QString();
    }
    double Number(LayoutDataOption option)
    {
        const std::optional<std::int32_t> row = Row(option);
        return row ? reader_.Number(*row, kLayoutDataOptionValueColumn)
                   : std::numeric_limits<double>::quiet_NaN();
    }
    bool FlagAt(LayoutDataOption option) { return Flag(Number(option)); }
    std::int32_t Whole(LayoutDataOption option) { return WholeNumber(Number(option)); }
    Length LengthAt(LayoutDataOption option) { return LengthFromMm(Number(option)); }

private:
    std::optional<std::int32_t> Row(LayoutDataOption option) const
    {
        return LayoutDataOptionRow(option, firstRow_, reader_.Version());
    }

    DataReader& reader_;
    int firstRow_ = 0;
};

// Saved arm specs replace the masterdata's arms; false when their count cell holds no count.
bool ReadArmSpecs(DataReader& reader, int searchFrom, const SavedArmReference& savedArm, SavedLayout& layout)
{
    if (!LayoutDataHasSection(LayoutDataSection::ArmSpecs, reader.Version()))
        return true;
    const std::int32_t c = FindSectionRow(
        reader.Sheet(), QString::fromLatin1(LayoutDataSectionKey(LayoutDataSection::ArmSpecs)), searchFrom);
    if (c == -1)
        return true;
    LayoutDataSectionRows rows;
    if (!reader.Section(LayoutDataSection::ArmSpecs, c, rows))
        return false;
    std::vector<ArmModel> arms;
    arms.reserve(static_cast<std::size_t>(rows.itemCount));
    for (int k = 0; k < rows.itemCount; ++k)
        arms.push_back(ReadArmSpecRow(reader, rows.ItemRow(k)));
    if (!arms.empty()) {
        layout.arms = std::move(arms);
        layout.useSavedSpecs = true;
        layout.armIndex = ResolveArmIndex(layout.arms, savedArm.index, savedArm.model, savedArm.type);
    }
    return true;
}

// Options the layout carries itself; a file without them leaves the defaults.
void ReadOptions(DataReader& reader, int searchFrom, SavedLayout& layout)
{
    if (!LayoutDataHasOptions(reader.Version()))
        return;
    const std::int32_t b =
        FindSectionRow(reader.Sheet(), QString::fromLatin1(kLayoutDataOptionsKey), searchFrom);
    if (b == -1 || !reader.FlagAt(b, kLayoutDataOptionValueColumn))
        return;
    using O = LayoutDataOption;
    OptionReader opt(reader, b);
    SolveOptions& o = layout.options;
    o.qCn = opt.FlagAt(O::ChineseTexts) ? UiLanguage::Chinese : UiLanguage::English;
    const QString profile = opt.Text(O::RuleProfileId);
    if (!profile.isEmpty())
        o.ruleProfileId = profile;
    const Length target = AtLeastOneMicrometre(opt.LengthAt(O::ClearanceTarget));
    const Length minimum =
        opt.Has(O::ClearanceMin) ? AtLeastOneMicrometre(opt.LengthAt(O::ClearanceMin)) : target;
    o.searchMode = ParseSearchMode(opt.Text(O::SearchMode));
    o.timeBudgetMs = opt.Whole(O::TimeBudgetMs);
    if (o.timeBudgetMs < 1)
        o.timeBudgetMs = 0;
    o.maxSequenceVariants = opt.Whole(O::MaxSequenceVariants);
    if (o.maxSequenceVariants < 1)
        o.maxSequenceVariants = 0;
    o.qRequireEnvelope = opt.FlagAt(O::RequireEnvelope);
    o.qUseCenterDeadHeight = opt.FlagAt(O::UseCenterDeadHeight);
    o.qAllowOverhangWithinEnvelope = opt.FlagAt(O::AllowOverhangWithinEnvelope);
    o.qRespectPlacementConstraints = opt.FlagAt(O::RespectPlacementConstraints);
    o.qUseOffsetArmRiser = opt.FlagAt(O::UseOffsetArmRiser);
    if (opt.Has(O::AllowInstalledMove))
        o.qAllowInstalledMove = opt.FlagAt(O::AllowInstalledMove);
    o.placedCountWeight = opt.Whole(O::PlacedCountWeight);
    o.spiderUtilizationWeight = opt.Whole(O::SpiderUtilizationWeight);
    o.axisBalanceObjectiveWeight = opt.Whole(O::AxisBalanceObjectiveWeight);
    o.balanceWeightPenaltyWeight = opt.Whole(O::BalanceWeightPenaltyWeight);
    o.spacingWeight = opt.Whole(O::SpacingWeight);
    o.randomSeed = opt.Whole(O::RandomSeed);
    o.qDeterministic = opt.FlagAt(O::Deterministic);
    o.qUseGreedy = opt.FlagAt(O::UseGreedy);
    o.qUseSequenceVns = opt.FlagAt(O::UseSequenceVns);
    o.qUseEvolutionaryDecoder = opt.FlagAt(O::UseEvolutionaryDecoder);
    if (opt.Has(O::UsePolarRings))
        o.qUsePolarRings = opt.FlagAt(O::UsePolarRings);
    SetEffectiveClearances(o, minimum, target);
    o.timeBudgetFixed = true;
    ApplySearchModeFloors(o);
    layout.optionsPresent = true;
}

// The Clearance item the layout was shown at, when the file keeps one whole; otherwise none, and the
// layout stands at its rules' effective target as a file without it always did.
void ReadClearanceItem(DataReader& reader, int searchFrom, SavedLayout& layout)
{
    const std::int32_t first =
        FindSectionRow(reader.Sheet(), QString::fromLatin1(kLayoutDataClearanceKey), searchFrom);
    if (first == -1)
        return;
    using C = LayoutDataClearance;
    bool whole = true;
    auto number = [&](C field) {
        const int row = LayoutDataClearanceRow(field, first);
        const double value = reader.Number(row, kLayoutDataOptionValueColumn);
        if (reader.Text(row, 0) != QString::fromLatin1(LayoutDataClearanceKey(field)) || !std::isfinite(value)
            || value < 0.0 || value > 1e7)
            whole = false;
        return whole ? value : 0.0;
    };
    constexpr double kMaxItems = 64;
    SavedClearanceItem item;
    item.present = number(C::Present) == 1.0;
    item.solveClearance = AtLeastOneMicrometre(LengthFromMm(number(C::SolveClearance)));
    item.shownClearance = AtLeastOneMicrometre(LengthFromMm(number(C::ShownClearance)));
    const double index = number(C::ItemIndex);
    const double count = number(C::ItemCount);
    item.relaxedSearched = number(C::RelaxedSearched) != 0.0;
    if (!whole || !item.present || count < 1.0 || count > kMaxItems || index >= count
        || index != std::floor(index) || count != std::floor(count))
        return;
    item.index = static_cast<std::int32_t>(index);
    item.count = static_cast<std::int32_t>(count);
    layout.clearance = item;
    const int codeRow = LayoutDataClearanceRow(C::ResultCode, first);
    if (reader.Text(codeRow, 0) == QString::fromLatin1(LayoutDataClearanceKey(C::ResultCode)))
        layout.result.resultCode = SolveStatusFromName(reader.Text(codeRow, kLayoutDataOptionValueColumn))
                                       .value_or(SolveStatus::None);
}

// What the file leaves unset or out of range, and what is derived from the rest.
void FinishLayout(const QString& path, const MasterData& masterData, const MoldMatcher& matcher,
                  SavedLayout& layout)
{
    LayoutResult& result = layout.result;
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
}

// The sections in sheet order, each from the row after the one before. False when a count or a
// quantity is invalid, with the message in error when it names what (else empty).
bool ReadDataSheet(DataReader& reader, const QString& path, const MasterData& masterData, SavedLayout& layout,
                   QString& error, UiLanguage language)
{
    MoldMatcher matcher(reader, language);
    const SavedArmReference savedArm = ReadHead(reader, layout);
    layout.armIndex = ResolveArmIndex(masterData.arms, savedArm.index, savedArm.model, savedArm.type);
    layout.molds = masterData.molds;
    layout.arms = masterData.arms;

    LayoutDataSectionRows quantities;
    if (!reader.Section(LayoutDataSection::Quantities, kLayoutDataFirstSectionRow, quantities))
        return false;
    int next = quantities.NextSectionRow();
    if (LayoutDataHasSection(LayoutDataSection::MoldSpecs, reader.Version())) {
        LayoutDataSectionRows molds;
        if (!reader.Section(LayoutDataSection::MoldSpecs, next, molds))
            return false;
        if (reader.Version() < 8)
            ApplyOlderMoldSpecs(reader, matcher, molds, masterData, layout);
        else
            ReadOwnMoldSpecs(reader, matcher, molds, masterData, layout);
        next = molds.NextSectionRow();
    }
    // A damaged count below is named first: it may be why a quantity row holds another section's value.
    const QString quantityError = ReadQuantities(reader, matcher, quantities, layout, language);

    LayoutDataSectionRows placements;
    if (!reader.Section(LayoutDataSection::Placements, next, placements))
        return false;
    ReadPlacements(reader, matcher, placements, layout);

    LayoutDataSectionRows notes;
    if (!reader.Section(LayoutDataSection::Notes, placements.NextSectionRow(), notes))
        return false;
    ReadNotes(reader, notes, layout.result);

    if (!ReadArmSpecs(reader, notes.EndRow(), savedArm, layout))
        return false;
    ReadOptions(reader, notes.EndRow(), layout);
    ReadClearanceItem(reader, notes.EndRow(), layout);
    if (!quantityError.isEmpty()) {
        error = quantityError;
        return false;
    }
    FinishLayout(path, masterData, matcher, layout);
    return true;
}

QString NotLayoutWorkbook(const QString& path, UiLanguage language)
{
    return PickUiText(language, workbook_texts::kNotLayoutWorkbook).arg(QFileInfo(path).fileName());
}

// The workbook's Data sheet, or null with the message.
XlsxWorksheet* FindDataSheet(XlsxWorkbook& workbook, const QString& path, QString& error, UiLanguage language)
{
    for (int i = 0; i < workbook.SheetCount(); ++i) {
        const QString* name = workbook.SheetName(i);
        if (name != nullptr && *name == QString::fromUtf16(kLayoutDataSheetName))
            return workbook.Sheet(i);
    }
    error = NotLayoutWorkbook(path, language);
    return nullptr;
}

// The sheet's format version; false with the message when the sheet is not ours or too new.
bool ReadDataVersion(XlsxWorksheet& sheet, const QString& path, std::int32_t& version, QString& error,
                     UiLanguage language)
{
    const QString marker = ReadCellText(sheet, kLayoutDataMarkerCell.row, kLayoutDataMarkerCell.column);
    if (marker != QString::fromUtf16(kLayoutDataMarker)
        && marker != QString::fromUtf16(kLayoutDataOlderMarker)) {
        error = NotLayoutWorkbook(path, language);
        return false;
    }
    const double versionNumber =
        ReadCellNumber(sheet, kLayoutDataVersionCell.row, kLayoutDataVersionCell.column);
    if (versionNumber >= kLayoutDataVersion + 0.5) {  // rounds to 14 or more, infinity included
        error = PickUiText(language, workbook_texts::kVersionTooNew);
        return false;
    }
    version = WholeNumber(versionNumber);
    return true;
}

bool ReadLayoutWorkbook(const QString& path, const MasterData& masterData, SavedLayout& layout,
                        QString& error, UiLanguage language)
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
        error = PickUiText(language, workbook_texts::kCreateReaderFailed);
        return false;
    }
    if (!workbook->Open(path)) {
        error = AppendXlsxError(PickUiText(language, workbook_texts::kOpenFailed), workbook.get());
        return false;
    }
    XlsxWorksheet* sheet = FindDataSheet(*workbook, path, error, language);
    std::int32_t version = 0;
    if (sheet == nullptr || !ReadDataVersion(*sheet, path, version, error, language))
        return false;
    DataReader reader(*sheet, version);
    if (!ReadDataSheet(reader, path, masterData, layout, error, language)) {
        if (error.isEmpty())
            error = PickUiText(language, workbook_texts::kInvalidCount);
        return false;
    }
    return true;
}

}  // namespace

bool OpenLayoutWorkbook(const QString& path, const MasterData& masterData, SavedLayout& layout,
                        QString& error, UiLanguage language)
{
    error.clear();
    try {
        return ReadLayoutWorkbook(path, masterData, layout, error, language);
    } catch (const std::exception&) {
        // Running out of memory on a huge file is a failed open, never a crash of the window.
        error = PickUiText(language, workbook_texts::kOpenFailed);
        return false;
    }
}
