#include "workbooks/LayoutSummarySheet.h"

#include "model/ArmGeometry.h"
#include "model/LayoutMetrics.h"
#include "model/Length.h"
#include "workbooks/LayoutPicture2D.h"
#include "workbooks/LayoutWorkbookHelpers.h"
#include "xlsx/XlsxText.h"
#include "xlsx/XlsxWorkbook.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <vector>

namespace {

// "Ø1200×650 mm" for a round mold, "800×600×500 mm" otherwise.
QString MoldSizeText(const MoldRecord& mold, LengthUnit unit)
{
    auto size = [&](Length value) { return FormatLengthText(value, unit, 5, true); };
    const QChar times(u'\u00D7');
    QString text;
    if (mold.round) {
        text = QChar(u'\u00D8') + size(mold.length) + times + size(mold.height);
    } else {
        text = size(mold.length) + times + size(mold.width) + times + size(mold.height);
    }
    return text + QLatin1Char(' ') + LengthUnitSymbol(unit);
}

// The columns of the sheet as first set, in the sheet's character units; a column is widened to
// what is written into it, up to kMaxColumnWidth.
constexpr std::array<double, kSummaryColumnCount> kBaseColumnWidths = {8, 18, 20, 10, 10, 12, 12, 12, 12};
constexpr double kMaxColumnWidth = 48;
// Room a cell keeps around its text (the cell's margins and a proportional font's wider capitals).
constexpr double kCellPadding = 2;
// Texts that span the merged columns 1 to 6 of a row and are wrapped over further rows there.
constexpr int kSpanFirstColumn = 1;
constexpr int kSpanLastColumn = 6;

// One line of a product row: the cells from column 0 to 6, numbers apart from texts.
struct ProductRow {
    std::int32_t seq = 0;
    QString name;
    QString size;
    std::int32_t requested = 0;
    std::int32_t loaded = 0;
    std::int32_t moldCount = 0;
    double weightKg = 0.0;
};

// The product table's quantities read from the right; the sequence number, under the labels of
// column A, and the texts from the left.
XlsxHorizontalAlignment ProductColumnAlignment(int column)
{
    return column <= 2 ? XlsxHorizontalAlignment::Left : XlsxHorizontalAlignment::Right;
}

// The width set for a column; the last setting that covers it counts.
double ColumnWidth(const XlsxWorksheet& sheet, int column)
{
    double width = 0;
    for (const XlsxColumnWidth& set : sheet.columnWidths)
        if (column >= set.firstColumn && column <= set.lastColumn)
            width = set.width;
    return width;
}

bool IsWideCharacter(char32_t c)
{
    return (c >= 0x1100 && c <= 0x115F) || (c >= 0x2E80 && c <= 0xA4CF) || (c >= 0xAC00 && c <= 0xD7A3)
           || (c >= 0xF900 && c <= 0xFAFF) || (c >= 0xFE30 && c <= 0xFE4F) || (c >= 0xFF00 && c <= 0xFF60)
           || (c >= 0xFFE0 && c <= 0xFFE6) || (c >= 0x20000 && c <= 0x3FFFD);
}

bool BreaksAnywhere(char32_t c)
{
    return IsWideCharacter(c);
}

// The text's lines, each at most `width` wide: broken at blanks, between wide characters, and
// inside a word only where the word alone is wider than a line.
QStringList WrapSummaryText(const QString& text, double width)
{
    QStringList lines;
    QString line;
    double lineWidth = 0;
    const auto flush = [&] {
        lines.push_back(line.trimmed());
        line.clear();
        lineWidth = 0;
    };
    // Pieces: a run of non-blank narrow characters, one wide character, or one blank.
    qsizetype i = 0;
    const QList<uint> units = text.toUcs4();
    while (i < units.size()) {
        QString piece;
        const auto c = static_cast<char32_t>(units[i]);
        if (c == U' ' || BreaksAnywhere(c)) {
            piece = QString::fromUcs4(&c, 1);
            ++i;
        } else {
            while (i < units.size() && units[i] != U' ' && !BreaksAnywhere(static_cast<char32_t>(units[i]))) {
                const auto u = static_cast<char32_t>(units[i]);
                piece += QString::fromUcs4(&u, 1);
                ++i;
            }
        }
        const double pieceWidth = SummaryTextWidth(piece);
        if (piece == QStringLiteral(" ") && line.isEmpty())
            continue;
        if (lineWidth + pieceWidth <= width) {
            line += piece;
            lineWidth += pieceWidth;
            continue;
        }
        if (!line.trimmed().isEmpty())
            flush();
        if (piece == QStringLiteral(" "))
            continue;
        // A word wider than a whole line is cut where the line is full.
        for (const QChar ch : piece) {
            const double w = SummaryTextWidth(QString(ch));
            if (lineWidth + w > width && !line.isEmpty())
                flush();
            line += ch;
            lineWidth += w;
        }
    }
    if (!line.trimmed().isEmpty() || lines.isEmpty())
        flush();
    return lines;
}

}  // namespace

double SummaryTextWidth(const QString& text)
{
    double width = 0;
    for (const uint c : text.toUcs4())
        width += IsWideCharacter(static_cast<char32_t>(c)) ? 2.0 : 1.0;
    return width;
}

double SummarySpanWidth(const XlsxWorksheet& sheet)
{
    double width = 0;
    for (int column = kSpanFirstColumn; column <= kSpanLastColumn; ++column)
        width += ColumnWidth(sheet, column);
    return width;
}

void WriteLayoutSummarySheet(XlsxWorksheet& sheet, const MasterData& masterData, const SavedLayout& layout,
                             LengthUnit unit, std::vector<QString>* cuts)
{
    WriteLayoutSummarySheet(sheet, masterData, layout, unit, QDateTime::currentDateTime(), cuts);
}

void WriteLayoutSummarySheet(XlsxWorksheet& sheet, const MasterData& masterData, const SavedLayout& layout,
                             LengthUnit unit, const QDateTime& savedAt, std::vector<QString>* cuts)
{
    sheet.SetLandscape(true);
    sheet.SetPaperSize(9);
    sheet.SetFitToPages(1, 1);
    std::array<double, kSummaryColumnCount> needed{};

    const LayoutResult& result = layout.result;
    const std::vector<MoldRecord>& molds = SavedLayoutMoldsInUse(masterData, layout);
    std::vector<std::int32_t> loaded(molds.size(), 0);
    CountPlacedCopiesPerMold(result, loaded);
    const ArmModel* arm = SavedLayoutArmInUse(masterData, layout);
    const QString armName =
        arm != nullptr ? CellTextNamingCut(ArmDisplayName(*arm), ArmForCut(*arm), cuts) : QString();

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

    // A cell of the grid: its column grows to show it whole.
    auto measure = [&](int column, const QString& value) {
        auto& width = needed[static_cast<std::size_t>(column)];
        width = std::max(width, SummaryTextWidth(value) + kCellPadding);
    };
    auto text = [&](int row, int column, const QString& value) {
        sheet.SetCellText(row, column, value);
        measure(column, value);
    };
    auto number = [&](int row, int column, double value) {
        sheet.SetCellNumber(row, column, value);
        measure(column, FormatNumberText(value));
    };
    // A text over the merged columns 1 to 6, wrapped onto as many rows as it needs from `row`;
    // returns the row after its last line.
    auto spanned = [&](int row, const QString& value) {
        const QStringList lines = WrapSummaryText(value, SummarySpanWidth(sheet) - kCellPadding);
        for (const QString& line : lines) {
            sheet.SetCellText(row, kSpanFirstColumn, line);
            sheet.MergeCells(row, row, kSpanFirstColumn, kSpanLastColumn);
            ++row;
        }
        return row;
    };

    // The title runs on over the empty cells of its row.
    sheet.SetCellText(0, 0,
                      layout.layoutName.isEmpty()
                          ? QStringLiteral("Layout Plan")
                          : CellTextNamingCut(layout.layoutName, QStringLiteral("layout name"), cuts));

    text(1, 0, QStringLiteral("Saved At"));
    text(1, 1, savedAt.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
    text(1, 3, QStringLiteral("Length Unit"));
    text(1, 4, LengthUnitSymbol(unit));
    // The clearance the layout stands at, and how far below the target when it was relaxed.
    if (layout.clearance.present) {
        const Length shown = std::max<Length>(layout.clearance.shownClearance, 0);
        const Length target = EffectiveClearances(layout.options).target;
        QString clearance = FormatLengthWithUnitText(shown, unit);
        if (shown < target)
            clearance += QStringLiteral(" (relaxed ") + FormatLengthWithUnitText(target - shown, unit)
                         + QLatin1Char(')');
        text(1, 5, QStringLiteral("Clearance"));
        text(1, 6, clearance);
    }

    text(2, 0, QStringLiteral("Arm"));
    text(2, 1, armName);
    text(2, 3, QStringLiteral("Result"));
    text(2, 4, result.feasible ? QStringLiteral("Feasible") : QStringLiteral("Partial"));
    text(2, 5, QStringLiteral("Spider Utilization"));
    text(2, 6, FixedText(result.spiderUtilization * 100.0, 1) + QLatin1Char('%'));

    text(3, 0, QStringLiteral("CG Offset"));
    text(3, 1, FormatLengthWithUnit(result.planarOffset, unit));
    text(3, 3, QStringLiteral("3D CG"));
    text(3, 4, FormatLengthWithUnit(result.centerOfGravity3dOffset, unit));
    text(3, 5, QStringLiteral("Warnings"));
    number(3, 6, result.outsideEnvelopeCount);
    // At the left like the texts below and above it, next to its label.
    sheet.SetCellAlignment(3, 6, XlsxHorizontalAlignment::Left);

    text(4, 0, QStringLiteral("Upper/Lower Loaded"));
    text(4, 1,
         QString::number(result.upperPlacedCount) + QStringLiteral(" / ")
             + QString::number(result.lowerPlacedCount));
    text(4, 3, QStringLiteral("Upper/Lower kg"));
    text(4, 4,
         FixedText(result.upperWeightKg, 0) + QStringLiteral(" / ") + FixedText(result.lowerWeightKg, 0));
    text(4, 5, QStringLiteral("Rotation Envelope"));
    text(4, 6, FormatLengthWithUnitText(envelope, unit));

    text(5, 0, QStringLiteral("Spider Diameter"));
    text(5, 1, FormatLengthWithUnitText(spider, unit));
    text(5, 3, thirdLabel);
    text(5, 4, FormatLengthWithUnitText(third, unit));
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

    const QString headers[] = {QStringLiteral("Seq"),      QStringLiteral("Product"),
                               QStringLiteral("Size"),     QStringLiteral("Requested"),
                               QStringLiteral("Loaded"),   QStringLiteral("Mold Count"),
                               QStringLiteral("Weight kg")};
    std::vector<ProductRow> products;
    for (std::size_t i = 0; i < molds.size() && i < layout.quantities.size(); ++i) {
        const std::int32_t requested = layout.quantities[i];
        if (requested <= 0 && loaded[i] <= 0)
            continue;
        const MoldRecord& mold = molds[i];
        products.push_back(ProductRow{mold.seq, mold.name, MoldSizeText(mold, unit), requested, loaded[i],
                                      mold.moldCount, mold.weightKg});
    }
    for (int c = 0; c < 7; ++c)
        measure(c, headers[c]);
    for (const ProductRow& p : products) {
        measure(0, QString::number(p.seq));
        measure(1, p.name);
        measure(2, p.size);
        measure(6, FormatNumberText(p.weightKg));
    }
    measure(0, QStringLiteral("Conclusion"));
    measure(0, QStringLiteral("Notes"));
    measure(0, QStringLiteral("Description"));
    for (int c = 0; c < kSummaryColumnCount; ++c) {
        const auto i = static_cast<std::size_t>(c);
        sheet.SetColumnWidth(c, c, std::clamp(needed[i], kBaseColumnWidths[i], kMaxColumnWidth));
    }

    QString conclusion = result.reason;
    if (conclusion.isEmpty()) {
        conclusion = result.feasible ? QStringLiteral("Layout feasible.")
                                     : QStringLiteral("Current layout is partially loaded.");
    }
    sheet.SetCellText(6, 0, QStringLiteral("Conclusion"));
    int row = spanned(6, conclusion);

    const int noteCount = static_cast<int>(std::min<qsizetype>(result.notes.size(), 6));
    for (int k = 0; k < noteCount; ++k) {
        if (k == 0)
            sheet.SetCellText(row, 0, QStringLiteral("Notes"));
        row = spanned(row, result.notes[k]);
    }

    // A number column's header stands over its values at the right edge, a text column's at the
    // left, so no value reads as its neighbour's in a column widened by the rows above.
    const int header = row + 1;
    for (int c = 0; c < 7; ++c) {
        sheet.SetCellText(header, c, headers[c]);
        sheet.SetCellAlignment(header, c, ProductColumnAlignment(c));
    }
    row = header + 1;
    const double nameWidth = ColumnWidth(sheet, 1) - kCellPadding;
    for (const ProductRow& p : products) {
        sheet.SetCellNumber(row, 0, p.seq);
        // A name wider than its column goes on in the rows below, as the notes do.
        const QStringList nameLines = WrapSummaryText(p.name, nameWidth);
        for (qsizetype k = 1; k < nameLines.size(); ++k) {
            sheet.SetCellText(row + static_cast<int>(k), 1, nameLines[k]);
            sheet.SetCellAlignment(row + static_cast<int>(k), 1, ProductColumnAlignment(1));
        }
        sheet.SetCellText(row, 1, nameLines.front());
        sheet.SetCellText(row, 2, p.size);
        sheet.SetCellNumber(row, 3, p.requested);
        sheet.SetCellNumber(row, 4, p.loaded);
        sheet.SetCellNumber(row, 5, p.moldCount);
        if (p.weightKg > 0.0)
            sheet.SetCellNumber(row, 6, p.weightKg);
        for (int c = 0; c < 7; ++c)
            sheet.SetCellAlignment(row, c, ProductColumnAlignment(c));
        row += static_cast<int>(nameLines.size());
    }

    int last = row;
    if (!layout.stubNote.isEmpty()) {
        ++row;
        sheet.SetCellText(row, 0, QStringLiteral("Description"));
        last = spanned(row, layout.stubNote) - 1;
    }
    sheet.SetPrintArea(0, std::max(last, 12), 0, kSummaryColumnCount - 1);
}
