#pragma once
// The marks of a page's request rows: each row's load label, and the frame that says whether one
// more copy of its mold would still leave every copy placed. The frames are answered by one-more
// probes, a clearance search each, run by RowProbeRunner while the window shows the page.

#include "ui/core/LayoutPage.h"
#include "ui/core/PageSolver.h"
#include "ui/core/RowProbeRunner.h"
#include "ui/core/Seams.h"
#include "ui/core/SolveMemo.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

class IControllerCalls;
class PageStore;
struct MoldShapes;
struct SharedProbes;

class RowProbes {
public:
    RowProbes(IControllerCalls& calls, PageStore& pages, IViewHost& view, SolveMemo& memo,
              const IPageSolver& solver);
    RowProbes(const RowProbes&) = delete;
    RowProbes& operator=(const RowProbes&) = delete;

    // Marks the rows of the page's shown layout and starts the probes of their frames (dropping
    // the page's earlier ones).
    void MarkRows(LayoutPage& page);
    // Where the page's own solve leaves its work for the probes of the same refresh to start from.
    std::shared_ptr<PageSolveWork> LeaveSolveWork(std::int32_t layoutId);

    // Worker threads of the probes; 0 runs them on the window's thread when their page is settled.
    void SetWorkerCount(unsigned count) { runner_.SetWorkerCount(count); }
    // Where the probes' answers come back to the window's thread. Without one, a refresh waits for
    // its probes.
    void SetProbeDelivery(IWindowThreadDelivery* delivery) { runner_.SetDelivery(delivery); }
    // Waits for the probes still running (of one page, or of every page with -1) and paints their
    // marks, so the marks are final.
    void SettleRowMarks(std::int32_t layoutId = -1);
    bool RowMarksPending(std::int32_t layoutId) const { return runner_.Running(layoutId); }
    // The page the window shows (-1: none): its probes are solved before any other page's.
    void SetShownPage(std::int32_t layoutId) { runner_.SetForeground(layoutId); }
    // A page going away: its probes stop and their answer is never painted.
    void ForgetPage(std::int32_t layoutId) { runner_.Drop(layoutId); }

private:
    // The load label of every row, and the frames that need no probe: a refused request's tip, a
    // red frame on every row with a footprint of a layout that leaves copies unplaced.
    void MarkLoadsAndKnownFits(const PageDocument& page, std::vector<RowMark>& marks, std::size_t rows,
                               bool probing, const std::optional<QString>& refused) const;
    // The memo holds the probes of the largest page's rows.
    void SizeMemoForPages();
    // The rows (of the first `rows`) whose one-more probe is asked: every row with a footprint, in
    // row order (none without an arm).
    std::vector<std::size_t> ProbedRows(const PageDocument& page, std::size_t rows) const;
    // Which rows of this mold list the solver cannot tell apart, found once per list.
    const MoldShapes& ShapesFor(const SharedMolds& molds);
    // Beyond the probes' solve budget the rows stay neutral and say why; true then.
    bool OverProbeBudget(const PageDocument& page, std::vector<RowMark>& marks, const SharedProbes& shared,
                         const std::vector<std::size_t>& probedRows) const;
    // Makes probe k: the page's request with its row raised by one, under the raise's guards.
    RowProbeRunner::MakeProbe ProbeMaker(const PageDocument& page,
                                         std::shared_ptr<const PageSolveCall> request,
                                         std::shared_ptr<const SharedProbes> shared,
                                         std::shared_ptr<const PageSolveWork> solvedWork) const;
    // The tooltip of a row's green or red frame.
    QString RowMarkTip(const PageDocument& page, RowFit fit) const;
    // The tip of every row while the solver refuses the page's request itself (a mold without a
    // valid footprint or weight, an arm without a spider); none while the request can be planned.
    std::optional<QString> RefusedRequestTip(const PageDocument& page) const;
    // Paints the probes' answer into the rows they were asked for.
    void TakeRowProbes(std::int32_t layoutId, const std::vector<std::size_t>& rows,
                       const std::vector<char>& fits);

    IControllerCalls& calls_;
    PageStore& pages_;
    IViewHost& view_;
    SolveMemo& memo_;
    std::shared_ptr<const MoldShapes> moldShapes_;
    SharedMolds moldShapesOf_;
    // What the page's own solves of the running refresh left for its probes.
    std::int32_t solvedWorkLayoutId_ = 0;
    std::shared_ptr<PageSolveWork> solvedWork_;
    bool markingRows_ = false;  // a settled answer is shown by the refresh itself
    RowProbeRunner runner_;  // last: its workers stop before the rest goes
};
