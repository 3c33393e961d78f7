// Request rows: the load labels and the marks that tell whether one more copy of a mold fits.

#include "ui/core/MainController.h"

#include "ui/core/PageTexts.h"

// Fills the request rows of a layout page: size and weight labels, load counts and the fit marks.
// For the marks, MarkRows asks RowProbes for one search per usable row, each with one more copy of
// that mold, runs them together and recolours the rows whose search is feasible. Results are
// matched to rows by position through probedRows, so both lists must keep the same length and
// order.
std::vector<ClearanceSearch> MainController::RowProbes(const LayoutPage& page,
                                                       std::vector<std::size_t>* probedRows) const
{
    std::vector<ClearanceSearch> probes;
    const ArmModel* arm = SelectedArm(page);
    if (!arm)
        return probes;
    for (std::size_t j = 0; j < page.molds.size(); ++j) {
        const MoldRecord& mold = page.molds[j];
        // Rows without a footprint get no probe, so probedRows can have gaps: if only row 1 lacks
        // a size, it holds 0 and 2.
        if (mold.length <= 0 || mold.width <= 0)
            continue;
        std::vector<std::int32_t> oneMore = page.quantities;
        // The quantities may be shorter than the molds; missing entries count as 0.
        if (oneMore.size() <= j)
            oneMore.resize(j + 1, 0);
        // A negative quantity counts as 0, so -1 is probed as 1 and 2 as 3.
        oneMore[j] = std::max(oneMore[j], 0) + 1;
        probes.push_back(PageSearch(page, *arm, oneMore));
        if (probedRows)
            probedRows->push_back(j);
    }
    return probes;
}

void MainController::MarkRows(LayoutPage& page)
{
    // Marks exist only for rows that have both a mold and a load count.
    const std::size_t rows = std::min(page.molds.size(), page.loadedCounts.size());
    page.view.rowMarks.assign(rows, RowMark{});
    const ArmModel* arm = SelectedArm(page);

    for (std::size_t j = 0; j < rows; ++j) {
        RowMark& mark = page.view.rowMarks[j];
        const std::int32_t quantity = j < page.quantities.size() ? page.quantities[j] : 0;
        const std::int32_t loaded = page.loadedCounts[j];
        mark.loadText = QString::number(loaded);
        // Asking for 3 with 2 loaded shows the short colour; 3 of 3, or no request, shows the
        // normal one.
        mark.loadColour = quantity > 0 && loaded < quantity ? kLoadShortColour : kLoadNormalColour;
        mark.quantityColour = kQuantityTextColour;
        const MoldRecord& mold = page.molds[j];
        if (!arm || mold.length <= 0 || mold.width <= 0)
            continue;
        // Full is the starting assumption; only a feasible probe below overturns it.
        mark.needFill = kNeedFullFill;
        mark.needStroke = kNeedFullStroke;
    }
    if (!page.result.feasible)
        return;  // every row with a footprint stays red without a probe
    // One probe per row with a footprint, all independent of each other.
    std::vector<std::size_t> probedRows;
    std::vector<ClearanceSearch> probes = RowProbes(page, &probedRows);
    // RowProbes covers all molds, but marks end at rows. The row numbers ascend, so trimming the
    // tail is enough: with 2 rows, {0, 1, 3} loses its last entry, and its probe goes too.
    while (!probedRows.empty() && probedRows.back() >= rows) {
        probedRows.pop_back();
        probes.pop_back();
    }
    // The searches keep their own results, which the loop below reads through Alternatives().
    RunClearanceSearches(probes, {}, memo_, seams_.solver, probeMode_);
    for (std::size_t k = 0; k < probes.size(); ++k) {
        // What the page would show after typing one more: its first alternative.
        if (!probes[k].Alternatives().front().result.feasible)
            continue;
        RowMark& mark = page.view.rowMarks[probedRows[k]];
        mark.needFill = kNeedFitsFill;
        mark.needStroke = kNeedFitsStroke;
    }
}

void MainController::RefillRequestLabels(const LayoutPage& page)
{
    // Label writes must not be taken for user input.
    ScopedFlag quiet(state_.SuppressHandlers);
    const LengthUnit unit = DisplayUnit();
    for (std::size_t i = 0; i < page.molds.size(); ++i) {
        const MoldRecord& mold = page.molds[i];
        // Builds the reference to one label of this row; only the kind differs between the four
        // calls.
        const auto ref = [&](ControlKind kind) {
            return ControlRef{kind, page.layoutId, static_cast<std::int32_t>(i), 0};
        };
        // The three sizes come from MoldSpecView, while the weight is read straight from the mold.
        const MoldSpecSizes sizes = MoldSpecView(mold);
        seams_.view.WriteControlText(ref(ControlKind::LengthLabel), FormatLengthOrEmpty(sizes.length, unit));
        seams_.view.WriteControlText(ref(ControlKind::WidthLabel), FormatLengthOrEmpty(sizes.width, unit));
        seams_.view.WriteControlText(ref(ControlKind::HeightLabel), FormatLengthOrEmpty(sizes.height, unit));
        seams_.view.WriteControlText(ref(ControlKind::WeightLabel), FormatWeightLabel(mold.weightKg));
    }
}
