/*
 * Builds a page's solve request and the guards that hold on to what the page placed when one row's
 * quantity is raised. RaiseGuardsOf takes snapshots of the page's layouts that do not depend on
 * the row, so one set serves raises of different rows. GuardOfRaise then joins a snapshot with a
 * raised request: molds, quantities and arm come from the request, positions and clearance from
 * the snapshot.
 */
#include "ui/core/RaiseGuards.h"

#include "model/LayoutMetrics.h"
#include "model/PlacementRules.h"
#include "ui/core/PageTexts.h"

#include <algorithm>

namespace {

// The page's layout at the target clearance: its own, or its target alternative while a relaxed one
// is shown.
const LayoutResult& LayoutAtTarget(const PageDocument& page)
{
    return page.chosenAlternative > 0 && !page.alternatives.empty() ? page.alternatives.front().result
                                                                    : page.result;
}

KeptLayout KeptLayoutOf(const LayoutResult& before, Length clearance, std::size_t rows, UiLanguage language)
{
    // The values are matched to KeptLayout's fields by position, so their order must follow the
    // struct; the four texts at the end could be swapped without a compile error. The layout is
    // copied into shared ownership, so guards can outlive the page's current result. A negative
    // clearance is raised to 0.
    KeptLayout kept{BuildFixedMoves(before),
                    std::vector<std::int32_t>(rows, 0),
                    CountPlacements(before),
                    std::max(clearance, Length{0}),
                    std::make_shared<const LayoutResult>(before),
                    UiText(PageText::KeptLayoutForRaise, language),
                    UiText(PageText::KeptLayoutOfPartialPage, language),
                    UiText(PageText::KeptLayoutForBlockedMold, language),
                    UiText(PageText::ShownLayoutNotKept, language)};
    CollectPlacedMoldIndices(before, kept.placedOfRow);
    return kept;
}

}  // namespace

PageSolveCall PageRequestCall(const PageDocument& page, const ArmModel& arm,
                              const std::vector<std::int32_t>& quantities)
{
    PageSolveCall call;
    call.kind = PageSolveKind::Request;
    call.input.molds = page.molds;
    call.input.quantities = quantities;
    call.input.arm = arm;
    call.input.options = CopySolveOptions(page.rules);
    return call;
}

RaiseGuards RaiseGuardsOf(const PageDocument& page, UiLanguage language)
{
    RaiseGuards guards;
    const Length e = PageClearances(page.rules).effective;
    guards.target = KeptLayoutOf(LayoutAtTarget(page), e, page.molds.size(), language);
    const Length shownAt = PageEvaluationClearance(page);
    // A second guard is made just for a layout standing below the effective clearance. With 10
    // effective, a page shown at 8 gets both guards, while one shown at 10 gets the target guard
    // alone.
    if (shownAt < e)
        guards.shown = KeptLayoutOf(page.result, shownAt, page.molds.size(), language);
    return guards;
}

std::optional<PlacedBefore> GuardOfRaise(const std::optional<KeptLayout>& kept, const PageSolveCall& raised,
                                         std::size_t row)
{
    if (!kept || kept->placed <= 0)
        return std::nullopt;
    PlacedBefore before;
    before.keep.kind = PageSolveKind::ManualMoves;
    before.keep.input.molds = raised.input.molds;
    before.keep.input.quantities = raised.input.quantities;
    before.keep.input.arm = raised.input.arm;
    before.keep.input.options = CopySolveOptions(raised.input.options);
    // Overwrites the clearances copied from the raised request, so this must come after the
    // options are copied. Minimum and target are both the kept clearance, which leaves no range
    // between them.
    before.keep.input.options.clearanceMin = before.keep.input.options.clearanceTarget = kept->clearance;
    before.keep.input.manualMoves = kept->fixed;
    before.clearance = kept->clearance;
    before.placed = kept->placed;
    // A row beyond the counts reads as nothing placed: with three counts, row 2 reads the last one
    // and row 3 gives 0.
    before.placedOfRow = row < kept->placedOfRow.size() ? kept->placedOfRow[row] : 0;
    before.row = static_cast<std::int32_t>(row);
    before.note = kept->note;
    before.partialNote = kept->partialNote;
    before.layout = kept->layout;
    before.blockedNote = kept->blockedNote;
    before.lostNote = kept->lostNote;
    return before;
}
