#include "workbooks/SavedLayout.h"

#include "model/ArmGeometry.h"
#include "model/Length.h"
#include "workbooks/LayoutWorkbookHelpers.h"
#include "xlsx/XlsxWorkbook.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <utility>

void CopySavedLayout(SavedLayout& target, const SavedLayout& source)
{
    if (&target == &source)
        return;
    target = source;
}

void MoveAssignSavedLayout(SavedLayout& target, SavedLayout& source)
{
    if (&target == &source)
        return;
    target = std::move(source);
    source = SavedLayout{};
}

void DestroySavedLayout(SavedLayout& layout)
{
    layout = SavedLayout{};
}

const std::vector<MoldRecord>& SavedLayoutMoldsInUse(const MasterData& masterData, const SavedLayout& layout)
{
    return layout.molds.size() == masterData.molds.size() ? layout.molds : masterData.molds;
}

const std::vector<ArmModel>& SavedLayoutArmsInUse(const MasterData& masterData, const SavedLayout& layout)
{
    return layout.useSavedSpecs && !layout.arms.empty() ? layout.arms : masterData.arms;
}

const ArmModel* SavedLayoutArmInUse(const MasterData& masterData, const SavedLayout& layout)
{
    const std::vector<ArmModel>& arms = SavedLayoutArmsInUse(masterData, layout);
    if (layout.armIndex < 0 || static_cast<std::size_t>(layout.armIndex) >= arms.size())
        return nullptr;
    return &arms[static_cast<std::size_t>(layout.armIndex)];
}

namespace {

double FiniteOr(float value, float fallback)
{
    return std::isfinite(value) ? value : fallback;
}

// The file-name component of a path written with either separator.
QString RiserHeightsText(const std::vector<Length>& heights)
{
    QString text;
    for (std::size_t i = 0; i < heights.size(); ++i) {
        if (i > 0)
            text += QLatin1Char(',');
        text += FormatLengthText(std::max<Length>(heights[i], 0), LengthUnit::Millimetre, 3, true);
    }
    return text;
}

// Length, width and height as a mold-spec row holds them: a rectangular mold's size values
// win over its fields where the list has them.
Length MoldSpecLength(const MoldRecord& mold, std::size_t which)
{
    const Length field = which == 0 ? mold.length : which == 1 ? mold.width : mold.height;
    if (mold.round || which >= mold.sizeValues.size())
        return field;
    return mold.sizeValues[which];
}

class DataSheetWriter {
public:
    DataSheetWriter(XlsxWorksheet& sheet, const std::vector<MoldRecord>& molds) : sheet_(sheet), molds_(molds)
    {}

    void Text(int row, int column, const QString& text) { sheet_.SetCellText(row, column, text); }
    void Number(int row, int column, double value) { sheet_.SetCellNumber(row, column, value); }

    void StartPlacements(int firstRow) { placementRow_ = firstRow; }

    void WritePlacedMoldRow(const PlacedMold& placement, int pane)
    {
        const int row = placementRow_++;
        const bool known =
            placement.moldIndex >= 0 && static_cast<std::size_t>(placement.moldIndex) < molds_.size();
        const MoldRecord* mold = known ? &molds_[static_cast<std::size_t>(placement.moldIndex)] : nullptr;
        Number(row, 0, mold != nullptr ? mold->seq : -1);
        Text(row, 1, mold != nullptr ? mold->name : QString());
        Number(row, 2, LengthToMillimetres(placement.x));
        Number(row, 3, LengthToMillimetres(placement.y));
        Number(row, 4, LengthToMillimetres(placement.width));
        Number(row, 5, LengthToMillimetres(placement.depth));
        Number(row, 6, placement.rotated ? 1 : 0);
        Number(row, 7, pane);
    }

private:
    XlsxWorksheet& sheet_;
    const std::vector<MoldRecord>& molds_;
    int placementRow_ = 0;
};

}  // namespace

void WriteLayoutDataSheet(XlsxWorksheet& sheet, const MasterData& masterData, const SavedLayout& layout)
{
    const std::vector<MoldRecord>& molds = SavedLayoutMoldsInUse(masterData, layout);
    const std::vector<ArmModel>& arms = SavedLayoutArmsInUse(masterData, layout);
    const ArmModel* arm = SavedLayoutArmInUse(masterData, layout);
    const LayoutResult& result = layout.result;
    DataSheetWriter w(sheet, molds);

    w.Text(0, 0, QString::fromUtf16(kLayoutDataMarker));
    w.Number(0, 1, kLayoutDataVersion);

    w.Text(1, 0, QStringLiteral("LayoutName"));
    w.Text(1, 1, layout.layoutName);
    w.Text(1, 2, QStringLiteral("FileName"));
    w.Text(1, 3, PathFileName(layout.fileName));

    w.Text(2, 0, QStringLiteral("ArmModel"));
    w.Text(2, 1, arm != nullptr ? arm->model : QString());
    w.Text(2, 2, QStringLiteral("ArmIndex"));
    w.Number(2, 3, layout.armIndex);
    w.Text(2, 4, QStringLiteral("ArmType"));
    w.Text(2, 5, arm != nullptr ? ArmKindName(*arm) : QString());

    w.Text(3, 0, QStringLiteral("ViewAngleH"));
    w.Number(3, 1, FiniteOr(layout.viewAngleH, kDefaultViewAngleH));
    w.Text(3, 2, QStringLiteral("ViewAngleV"));
    w.Number(3, 3, FiniteOr(layout.viewAngleV, kDefaultViewAngleV));

    w.Text(4, 0, QStringLiteral("ViewZoom"));
    w.Number(4, 1, FiniteOr(layout.viewZoom, kDefaultViewZoom));
    w.Text(4, 2, QStringLiteral("ActiveViewPane"));
    w.Number(4, 3, layout.activeViewPane);

    w.Text(5, 0, QStringLiteral("ViewShownCount"));
    w.Number(5, 1, layout.viewShownCount);
    w.Text(5, 2, QStringLiteral("SimMajorRpm"));
    w.Number(5, 3, FiniteOr(layout.simMajorRpm, kDefaultMajorRpm));

    w.Text(6, 0, QStringLiteral("Feasible"));
    w.Number(6, 1, result.feasible ? 1 : 0);
    w.Text(6, 2, QStringLiteral("Reason"));
    w.Text(6, 3, result.reason);

    w.Text(7, 0, QStringLiteral("Algorithm"));
    w.Text(7, 1, result.strategy);
    w.Text(7, 2, QStringLiteral("SimMinorRpm"));
    w.Number(7, 3, FiniteOr(layout.simMinorRpm, kDefaultMinorRpm));

    w.Text(8, 0, QStringLiteral("CenterOfGravityX"));
    w.Number(8, 1, result.centerOfGravityX);
    w.Text(8, 2, QStringLiteral("StubNote"));
    w.Text(8, 3, layout.stubNote);

    w.Text(9, 2, QStringLiteral("CenterOfGravityY"));
    w.Number(9, 3, result.centerOfGravityY);
    w.Text(9, 4, QStringLiteral("OffsetArmRiserHeightMm"));
    w.Number(9, 5, LengthToMillimetres(result.offsetArmRiserHeight));

    // Quantities.
    const int q = static_cast<int>(layout.quantities.size());
    w.Text(10, 0, QStringLiteral("QuantitiesCount"));
    w.Number(10, 1, q);
    w.Text(11, 0, QStringLiteral("Seq"));
    w.Text(11, 1, QStringLiteral("Name"));
    w.Text(11, 2, QStringLiteral("Qty"));
    for (int i = 0; i < q && static_cast<std::size_t>(i) < molds.size(); ++i) {
        const MoldRecord& mold = molds[static_cast<std::size_t>(i)];
        w.Number(12 + i, 0, mold.seq);
        w.Text(12 + i, 1, mold.name);
        w.Number(12 + i, 2, layout.quantities[static_cast<std::size_t>(i)]);
    }

    // Mold specs.
    const int m = static_cast<int>(molds.size());
    w.Text(q + 13, 0, QStringLiteral("MoldSpecCount"));
    w.Number(q + 13, 1, m);
    const QString moldHeader[] = {
        QStringLiteral("Seq"),       QStringLiteral("Name"),  QStringLiteral("Lmm"),
        QStringLiteral("Wmm"),       QStringLiteral("Hmm"),   QStringLiteral("WeightKg"),
        QStringLiteral("MoldCount"), QStringLiteral("Color"), QStringLiteral("Circle")};
    for (int c = 0; c < 9; ++c)
        w.Text(q + 14, c, moldHeader[c]);
    for (int j = 0; j < m; ++j) {
        const MoldRecord& mold = molds[static_cast<std::size_t>(j)];
        const int row = q + 15 + j;
        w.Number(row, 0, mold.seq);
        w.Text(row, 1, mold.name);
        w.Number(row, 2, LengthToMillimetres(MoldSpecLength(mold, 0)));
        w.Number(row, 3, LengthToMillimetres(MoldSpecLength(mold, 1)));
        w.Number(row, 4, LengthToMillimetres(MoldSpecLength(mold, 2)));
        w.Number(row, 5, mold.weightKg);
        w.Number(row, 6, mold.moldCount);
        w.Text(row, 7, mold.colorText);
        w.Number(row, 8, mold.round ? 1 : 0);
    }

    // Placements.
    const int r = q + m + 16;
    const bool dual = IsDualSpiderResult(result);
    const int p = static_cast<int>(dual ? result.upperPlacements.size() + result.lowerPlacements.size()
                                        : result.singlePlacements.size());
    w.Text(r, 0, QStringLiteral("PlacedCount"));
    w.Number(r, 1, p);
    const QString placementHeader[] = {QStringLiteral("Seq"),   QStringLiteral("Name"), QStringLiteral("X"),
                                       QStringLiteral("Y"),     QStringLiteral("W"),    QStringLiteral("H"),
                                       QStringLiteral("Rot90"), QStringLiteral("Pane")};
    for (int c = 0; c < 8; ++c)
        w.Text(r + 1, c, placementHeader[c]);
    w.StartPlacements(r + 2);
    if (dual) {
        for (const PlacedMold& placement : result.upperPlacements)
            w.WritePlacedMoldRow(placement, 0);
        for (const PlacedMold& placement : result.lowerPlacements)
            w.WritePlacedMoldRow(placement, 1);
    } else {
        for (const PlacedMold& placement : result.singlePlacements)
            w.WritePlacedMoldRow(placement, 0);
    }

    // Notes.
    const int n = static_cast<int>(result.notes.size());
    w.Text(r + p + 3, 0, QStringLiteral("NotesCount"));
    w.Number(r + p + 3, 1, n);
    for (int i = 0; i < n; ++i)
        w.Text(r + p + 4 + i, 0, result.notes[i]);

    // Arm specs.
    const int c0 = r + p + n + 5;
    const int a = static_cast<int>(arms.size());
    w.Text(c0, 0, QStringLiteral("ArmSpecCount"));
    w.Number(c0, 1, a);
    const QString armHeader[] = {QStringLiteral("Model"),
                                 QStringLiteral("ArmType"),
                                 QStringLiteral("StraightEnvelopeDiaMm"),
                                 QStringLiteral("StraightSpiderDiaMm"),
                                 QStringLiteral("StraightDeadHeightMm"),
                                 QStringLiteral("OffsetArmVertDiaMm"),
                                 QStringLiteral("OffsetArmSpiderDiaMm"),
                                 QStringLiteral("OffsetArmSpiderYMm"),
                                 QStringLiteral("OffsetArmHorzDiaMm"),
                                 QStringLiteral("OffsetArmRiserHeightMm")};
    for (int c = 0; c < 10; ++c)
        w.Text(c0 + 1, c, armHeader[c]);
    for (int k = 0; k < a; ++k) {
        const ArmModel& spec = arms[static_cast<std::size_t>(k)];
        const int row = c0 + 2 + k;
        w.Text(row, 0, spec.model);
        w.Text(row, 1, ArmKindName(spec));
        w.Number(row, 2, LengthToMillimetres(spec.rotationEnvelopeDiameter));
        w.Number(row, 3, LengthToMillimetres(spec.straightSpiderDiameter));
        w.Number(row, 4, LengthToMillimetres(spec.straightCenterDeadHeight));
        w.Number(row, 5, LengthToMillimetres(spec.offsetVertDiameter));
        w.Number(row, 6, LengthToMillimetres(spec.offsetSpiderDiameter));
        w.Number(row, 7, LengthToMillimetres(spec.offsetSpiderYOffset));
        w.Number(row, 8, LengthToMillimetres(spec.offsetHorzDiameter));
        w.Text(row, 9, RiserHeightsText(spec.offsetRiserHeights));
    }

    // Options, written also when the layout carries none of its own.
    const SolveOptions& o = layout.options;
    const int b = c0 + a + 3;
    const Length clearanceMin = std::max<Length>(o.clearanceMin, 0);
    const Length clearanceTarget = std::max<Length>(std::max(o.clearanceMin, o.clearanceTarget), 0);
    int row = b;
    auto option = [&](const char* key, double value) {
        w.Text(row, 0, QString::fromLatin1(key));
        w.Number(row, 1, value);
        ++row;
    };
    auto flag = [&](const char* key, bool value) { option(key, value ? 1 : 0); };
    flag("LayoutOptions", layout.optionsPresent);
    option("qCn", o.qCn);
    w.Text(row, 0, QStringLiteral("RuleProfileId"));
    w.Text(row, 1, o.ruleProfileId);
    ++row;
    option("MinimumMoldToMoldClearanceMm", LengthToMillimetres(clearanceTarget));
    option("MoldToMoldClearanceMinMm", LengthToMillimetres(clearanceMin));
    w.Text(row, 0, QStringLiteral("SearchMode"));
    w.Text(row, 1, SearchModeName(o.searchMode));
    ++row;
    option("SearchTimeBudgetMs", o.timeBudgetMs);
    option("SearchMaxSequenceVariants", o.maxSequenceVariants);
    flag("qRequireEnvelope", o.qRequireEnvelope);
    flag("qUseCenterDeadHeight", o.qUseCenterDeadHeight);
    flag("qAllowOverhangWithinEnvelope", o.qAllowOverhangWithinEnvelope);
    flag("qRespectPlacementConstraints", o.qRespectPlacementConstraints);
    flag("qUseOffsetArmRiser", o.qUseOffsetArmRiser);
    flag("qAllowInstalledMove", o.qAllowInstalledMove);
    option("placedCountWeight", o.placedCountWeight);
    option("spiderUtilizationWeight", o.spiderUtilizationWeight);
    option("axisBalanceObjectiveWeight", o.axisBalanceObjectiveWeight);
    option("balanceWeightPenaltyWeight", o.balanceWeightPenaltyWeight);
    option("spacingWeight", o.spacingWeight);
    option("SearchRandomSeed", o.randomSeed);
    flag("SearchDeterministic", o.qDeterministic);
    flag("SearchUseGreedy", o.qUseGreedy);
    flag("SearchUseSequenceVns", o.qUseSequenceVns);
    flag("SearchUseEvolutionaryDecoder", o.qUseEvolutionaryDecoder);
    flag("SearchUsePolarRings", o.qUsePolarRings);

    sheet.SetHidden(1);
}
