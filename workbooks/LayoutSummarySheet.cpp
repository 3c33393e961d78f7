#include "workbooks/LayoutSummarySheet.h"

#include "model/ArmGeometry.h"
#include "model/LayoutMetrics.h"
#include "model/Length.h"
#include "workbooks/LayoutPicture2D.h"
#include "workbooks/LayoutWorkbookHelpers.h"
#include "xlsx/XlsxWorkbook.h"

#include <algorithm>
#include <cstddef>
#include <vector>

namespace {

// "Ø1200×650 mm" for a round mold, "800×600×500 mm" otherwise.
QString MoldSizeText(const MoldRecord& mold, bool useInches)
{
    const LengthUnit unit = LengthUnitFromFlag(useInches);
    auto size = [&](Length value) { return FormatLengthText(value, unit, 5, true); };
    const QChar times(u'\u00D7');
    QString text;
    if (mold.round) {
        text = QChar(u'\u00D8') + size(mold.length) + times + size(mold.height);
    } else {
        text = size(mold.length) + times + size(mold.width) + times + size(mold.height);
    }
    return text + QLatin1Char(' ') + LengthUnitSymbol(LengthUnitFromFlag(useInches));
}

}  // namespace

void WriteLayoutSummarySheet(XlsxWorksheet& sheet, const MasterData& masterData, const SavedLayout& layout,
                             bool useInches)
{
    WriteLayoutSummarySheet(sheet, masterData, layout, useInches, QDateTime::currentDateTime());
}

void WriteLayoutSummarySheet(XlsxWorksheet& sheet, const MasterData& masterData, const SavedLayout& layout,
                             bool useInches, const QDateTime& savedAt)
{
    sheet.SetLandscape(true);
    sheet.SetPaperSize(9);
    sheet.SetFitToPages(1, 1);
    sheet.SetColumnWidth(0, 0, 8);
    sheet.SetColumnWidth(1, 1, 18);
    sheet.SetColumnWidth(2, 2, 20);
    sheet.SetColumnWidth(3, 4, 10);
    sheet.SetColumnWidth(5, 6, 12);
    sheet.SetColumnWidth(7, 8, 12);

    const LayoutResult& result = layout.result;
    const std::vector<MoldRecord>& molds = SavedLayoutMoldsInUse(masterData, layout);
    std::vector<std::int32_t> loaded(molds.size(), 0);
    CountPlacedCopiesPerMold(result, loaded);
    const ArmModel* arm = SavedLayoutArmInUse(masterData, layout);
    const QString armName = arm != nullptr ? ArmDisplayName(*arm) : QString();

    Length envelope = 2 * result.envelopeRadius;
    Length spider = 2 * result.spiderRadius;
    Length third = result.centerDeadHeight;
    QString thirdLabel = QStringLiteral("Dead Height");
    if (arm != nullptr) {
        envelope = ArmOuterDiameter(*arm);
        if (arm->spiderDiameter > 0)
            spider = arm->spiderDiameter;
        if (IsOffsetArm(*arm)) {
            third = result.offsetArmRiserHeight;
            thirdLabel = QStringLiteral("Offset Arm Riser");
        } else if (arm->straightCenterDeadHeight > 0) {
            third = arm->straightCenterDeadHeight;
        }
    }
    SpiderSide balanceSide = SpiderSide::Lower;
    const double balance = SuggestedBalanceWeight(result, balanceSide);

    auto text = [&](int row, int column, const QString& value) { sheet.SetCellText(row, column, value); };
    auto number = [&](int row, int column, double value) { sheet.SetCellNumber(row, column, value); };

    text(0, 0, layout.layoutName.isEmpty() ? QStringLiteral("Layout Plan") : layout.layoutName);

    text(1, 0, QStringLiteral("Saved At"));
    text(1, 1, savedAt.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
    text(1, 3, QStringLiteral("Length Unit"));
    text(1, 4, LengthUnitSymbol(LengthUnitFromFlag(useInches)));

    text(2, 0, QStringLiteral("Arm"));
    text(2, 1, armName);
    text(2, 3, QStringLiteral("Result"));
    text(2, 4, result.feasible ? QStringLiteral("Feasible") : QStringLiteral("Partial"));
    text(2, 5, QStringLiteral("Spider Utilization"));
    text(2, 6, FixedText(result.spiderUtilization * 100.0, 1) + QLatin1Char('%'));

    text(3, 0, QStringLiteral("CG Offset"));
    text(3, 1, FormatLengthWithUnit(result.planarOffset, useInches));
    text(3, 3, QStringLiteral("3D CG"));
    text(3, 4, FormatLengthWithUnit(result.centerOfGravity3dOffset, useInches));
    text(3, 5, QStringLiteral("Warnings"));
    number(3, 6, result.outsideEnvelopeCount);

    text(4, 0, QStringLiteral("Upper/Lower Loaded"));
    text(4, 1,
         QString::number(result.upperPlacedCount) + QStringLiteral(" / ")
             + QString::number(result.lowerPlacedCount));
    text(4, 3, QStringLiteral("Upper/Lower kg"));
    text(4, 4,
         FixedText(result.upperWeightKg, 0) + QStringLiteral(" / ") + FixedText(result.lowerWeightKg, 0));
    text(4, 5, QStringLiteral("Rotation Envelope"));
    text(4, 6, FormatLengthWithUnitText(envelope, useInches));

    text(5, 0, QStringLiteral("Spider Diameter"));
    text(5, 1, FormatLengthWithUnitText(spider, useInches));
    text(5, 3, thirdLabel);
    text(5, 4, FormatLengthWithUnitText(third, useInches));
    text(5, 5, QStringLiteral("Suggested Balance Weight"));
    const double totalLoad = result.upperWeightKg + result.lowerWeightKg;
    if (totalLoad > 0.0) {
        if (balance > 0.0) {
            text(5, 6,
                 (balanceSide == SpiderSide::Upper ? QStringLiteral("Upper ") : QStringLiteral("Lower "))
                     + FixedText(balance, 0) + QStringLiteral(" kg"));
        } else {
            text(5, 6, QStringLiteral("No balance weight needed"));
        }
    }

    text(6, 0, QStringLiteral("Conclusion"));
    QString conclusion = result.reason;
    if (conclusion.isEmpty()) {
        conclusion = result.feasible ? QStringLiteral("Layout feasible.")
                                     : QStringLiteral("Current layout is partially loaded.");
    }
    text(6, 1, conclusion);
    sheet.MergeCells(6, 6, 1, 6);

    const int noteRows = static_cast<int>(std::min<qsizetype>(result.notes.size(), 6));
    for (int k = 0; k < noteRows; ++k) {
        text(7 + k, 0, k == 0 ? QStringLiteral("Notes") : QString());
        text(7 + k, 1, result.notes[k]);
        sheet.MergeCells(7 + k, 7 + k, 1, 6);
    }

    const int header = 8 + noteRows;
    const QString headers[] = {QStringLiteral("Seq"),      QStringLiteral("Product"),
                               QStringLiteral("Size"),     QStringLiteral("Requested"),
                               QStringLiteral("Loaded"),   QStringLiteral("Mold Count"),
                               QStringLiteral("Weight kg")};
    for (int c = 0; c < 7; ++c)
        text(header, c, headers[c]);

    int row = header + 1;
    for (std::size_t i = 0; i < molds.size() && i < layout.quantities.size(); ++i) {
        const std::int32_t requested = layout.quantities[i];
        if (requested <= 0 && loaded[i] <= 0)
            continue;
        const MoldRecord& mold = molds[i];
        number(row, 0, mold.seq);
        text(row, 1, mold.name);
        text(row, 2, MoldSizeText(mold, useInches));
        number(row, 3, requested);
        number(row, 4, loaded[i]);
        number(row, 5, mold.moldCount);
        if (mold.weightKg > 0.0)
            number(row, 6, mold.weightKg);
        ++row;
    }

    int last = row;
    if (!layout.stubNote.isEmpty()) {
        ++row;
        text(row, 0, QStringLiteral("Description"));
        text(row, 1, layout.stubNote);
        sheet.MergeCells(row, row, 1, 6);
        last = row;
    }
    sheet.SetPrintArea(0, std::max(last, 12), 0, 8);
}
