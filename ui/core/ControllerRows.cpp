// Request rows: the load labels and the marks that tell whether one more copy
// of a mold fits.

#include "ui/core/MainController.h"

void MainController::MarkRows(LayoutPage &page) {
  const std::size_t rows =
      std::min(page.molds.size(), page.loadedCounts.size());
  page.view.rowMarks.assign(rows, RowMark{});
  const ArmModel *arm = SelectedArm(page);

  // One probe per row with a footprint, all independent of each other.
  std::vector<PageSolveCall> probes;
  std::vector<std::size_t> probedRows;
  const bool complete = page.result.feasible;
  for (std::size_t j = 0; j < rows; ++j) {
    RowMark &mark = page.view.rowMarks[j];
    const std::int32_t quantity =
        j < page.quantities.size() ? page.quantities[j] : 0;
    const std::int32_t loaded = page.loadedCounts[j];
    mark.loadText = QString::number(loaded);
    mark.loadColour = quantity > 0 && loaded < quantity ? kLoadShortColour
                                                        : kLoadNormalColour;
    mark.quantityColour = kQuantityTextColour;
    const MoldRecord &mold = page.molds[j];
    if (!arm || mold.length <= 0 || mold.width <= 0)
      continue;
    mark.needFill = kNeedFullFill;
    mark.needStroke = kNeedFullStroke;
    if (!complete)
      continue;
    std::vector<std::int32_t> oneMore = page.quantities;
    if (oneMore.size() <= j)
      oneMore.resize(j + 1, 0);
    oneMore[j] = std::max(oneMore[j], 0) + 1;
    probes.push_back(RequestCall(page, *arm, oneMore, page.rules));
    probedRows.push_back(j);
  }
  const std::vector<LayoutResult> answers = SolvePageCalls(probes);
  for (std::size_t k = 0; k < answers.size(); ++k) {
    if (!answers[k].feasible)
      continue;
    RowMark &mark = page.view.rowMarks[probedRows[k]];
    mark.needFill = kNeedFitsFill;
    mark.needStroke = kNeedFitsStroke;
  }
}

void MainController::RefillRequestLabels(const LayoutPage &page) { (void)page; }
