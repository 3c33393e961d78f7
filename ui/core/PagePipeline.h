#pragma once
// The way every page edit ends: the refresh, and the page's solve with its relaxed-clearance
// search and the memo its solves share. The row marks with their one-more probes (RowProbes) and
// what the page's controls show (PageViews) are its parts. The controller owns it and forwards the
// handlers the window and the replay call.

#include "ui/core/ClearanceSearch.h"
#include "ui/core/LayoutPage.h"
#include "ui/core/PageSolver.h"
#include "ui/core/PageViews.h"
#include "ui/core/RowProbes.h"
#include "ui/core/Seams.h"
#include "ui/core/SolveMemo.h"

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

class ColorPopupController;
class IControllerCalls;
class MasterdataStore;
class PageStore;
struct HandlerFlags;

enum class SolveStep : std::int32_t {
    Solve,
    Skip,  // show the result the page already holds
    // The target clearance alone, no relaxed alternative: for a page solved to be saved, whose
    // workbook holds one layout (a scheduler handoff).
    SolveTargetOnly,
};

enum class HistoryStep : std::int32_t {
    Reset,  // the result becomes the only history entry; selection and simulation stop
    Keep,
    // Selection and simulation stop as for Reset; the result is recorded as a hand edit is (after
    // the current entry, whose redo tail goes).
    Record,
};

class PagePipeline {
public:
    // The pages, the handler flags and the edit rules belong to others; the pipeline keeps the memo.
    PagePipeline(IControllerCalls& calls, HandlerFlags& flags, PageStore& pages,
                 const MasterdataStore& masterdata, ColorPopupController& colors, IViewHost& view,
                 const IPageSolver& solver);
    PagePipeline(const PagePipeline&) = delete;
    PagePipeline& operator=(const PagePipeline&) = delete;

    PageViews& Views() { return views_; }
    RowProbes& Probes() { return rowProbes_; }
    SolveMemo& Memo() { return memo_; }
    // Sequential: the solves of a batch one after the other, and the row probes on no worker
    // thread (they then run when their page is settled, or within the refresh without a delivery).
    void SetProbeRunMode(ProbeRunMode mode);
    // Worker threads of the row probes (0: RowProbeThreads()).
    void SetProbeWorkers(unsigned count);
    // A page going away: its probes stop and their answer is never painted, and what its request
    // table was given is forgotten.
    void ForgetPage(std::int32_t layoutId);

    // With `raisedRow`, the solve follows a quantity edit that raised that row: it places no fewer
    // copies than the page did, nor fewer of that row (PlacedBefore).
    void RefreshLayout(std::int32_t layoutId, SolveStep solve, HistoryStep history,
                       std::optional<std::size_t> raisedRow = std::nullopt);
    // Shows clearance alternative `index` of the page and records it in the history; false, changing
    // nothing, for an index out of range or the alternative already shown.
    bool ChooseClearanceAlternative(PageDocument& page, std::int32_t index);
    // After the shown layout changed without a solve (a hand edit, a history jump): its loaded counts,
    // the clearance choice shown and the row marks, which ask what one more shows of it.
    void RefreshShownLayout(LayoutPage& page);
    // The manual-move solve of drag, move and rotate at the chosen alternative's clearance.
    LayoutResult SolvePageRequest(const PageDocument& page, const ArmModel& arm,
                                  std::span<const ManualMove> moves);

private:
    void SolveLayout(PageDocument& page, std::optional<std::size_t> raisedRow, FloorSolve floor);
    // The solves the page makes for these quantities (its target and relaxed clearances).
    ClearanceSearch PageSearch(const PageDocument& page, const ArmModel& arm,
                               const std::vector<std::int32_t>& quantities,
                               SearchGoal goal = SearchGoal::Alternatives, const PageSolveWorkLink& work = {},
                               std::optional<PlacedBefore> before = std::nullopt,
                               FloorSolve floor = FloorSolve::WithTarget,
                               std::optional<PlacedBefore> shown = std::nullopt) const;

    IControllerCalls& calls_;
    PageStore& pages_;
    ColorPopupController& colors_;
    IViewHost& view_;
    const IPageSolver& solver_;
    SolveMemo memo_;
    ProbeRunMode probeMode_ = ProbeRunMode::Concurrent;
    unsigned probeWorkers_ = 0;
    PageViews views_;
    RowProbes rowProbes_;  // last: its workers stop before the rest goes
};
