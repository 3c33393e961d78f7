#pragma once
// The way every page edit ends: the refresh, the page's solve with its relaxed-clearance search,
// the row probes and the memo they share, the page's texts and its button states (mirrored on the
// toolbar). The controller owns it and forwards the handlers the window and the replay call.

#include "ui/core/ClearanceSearch.h"
#include "ui/core/CommandGate.h"
#include "ui/core/LayoutPage.h"
#include "ui/core/PageCommands.h"
#include "ui/core/PageSolver.h"
#include "ui/core/RowProbeRunner.h"
#include "ui/core/Seams.h"
#include "ui/core/SolveMemo.h"

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <vector>

class ColorPopupController;
struct MoldShapes;  // the pipeline's own
class IControllerCalls;
class MasterdataStore;
class PageStore;
struct HandlerFlags;

// What the edit commands' gates ask of the page edits. The edits end in the pipeline; the pipeline
// reaches them only through this, so the two never call each other.
class IEditChecks {
public:
    virtual ~IEditChecks() = default;
    // Whether a copy is selected in the active pane of a page with a valid arm.
    virtual bool HasEditableSelection(const LayoutPage& page) const = 0;
    // Once its preconditions hold: whether the turn of the selected copy, or its move to the
    // target pane's spider, can be made (the command's own solve, memorised), and why not.
    virtual CommandGate TrialRotate(const LayoutPage& page) = 0;
    virtual CommandGate TrialMove(const LayoutPage& page, ViewPane target) = 0;
};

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

// What a command's gate is asked for: the buttons shown, where a drag under way shows the edit
// commands without their trial solve, or the command about to run, answered whole before it
// changes anything (a held copy's drag included).
enum class GateFor : std::uint8_t {
    Buttons,
    Running,
};

class PagePipeline {
public:
    // The pages, the handler flags and the edit rules belong to others; the pipeline keeps the memo.
    PagePipeline(IControllerCalls& calls, HandlerFlags& flags, PageStore& pages,
                 const MasterdataStore& masterdata, ColorPopupController& colors, IViewHost& view,
                 const IPageSolver& solver);
    PagePipeline(const PagePipeline&) = delete;
    PagePipeline& operator=(const PagePipeline&) = delete;

    // Set once while the controller is built, before any refresh.
    void SetEditChecks(IEditChecks& checks) { checks_ = &checks; }
    SolveMemo& Memo() { return memo_; }
    // Sequential: the solves of a batch one after the other, and the row probes on no worker
    // thread (they then run when their page is settled, or within the refresh without a delivery).
    void SetProbeRunMode(ProbeRunMode mode);
    // Worker threads of the row probes (0: RowProbeThreads()).
    void SetProbeWorkers(unsigned count);
    // Where the row probes' answers come back to the window's thread. Without one, a refresh waits
    // for its probes.
    void SetProbeDelivery(IWindowThreadDelivery* delivery) { rowProbes_.SetDelivery(delivery); }
    // Waits for the row probes still running (of one page, or of every page with -1) and paints
    // their marks, so the marks are final.
    void SettleRowMarks(std::int32_t layoutId = -1);
    bool RowMarksPending(std::int32_t layoutId) const { return rowProbes_.Running(layoutId); }
    // A page going away: its probes stop and their answer is never painted, and what its request
    // table was given is forgotten.
    void ForgetPage(std::int32_t layoutId);
    // The page the window shows (-1: none): its row probes are solved before any other page's.
    void SetShownPage(std::int32_t layoutId) { rowProbes_.SetForeground(layoutId); }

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
    // The request boxes and value labels from the page's molds and quantities (handlers kept quiet).
    // Only rows whose values differ from what this page's table was last given are written.
    void RefillRequestTable(const PageDocument& page);
    // The page's request table made anew in the view; the next refill writes every row.
    void RebuildPageLists(const LayoutPage& page);
    // A row's boxes were typed into: the next refill writes that row, whatever it was given before.
    void ForgetWrittenRow(std::int32_t layoutId, std::int32_t row);

    // The page's status texts and views after a refresh, in their order.
    void RefreshPageTexts(LayoutPage& page, HistoryStep history);
    // The status header with the spec-override note as the page's molds compare with the masterdata.
    void UpdateSpecOverrideNote(LayoutPage& page);
    // Whether the page's molds differ from the masterdata's as a user would see it.
    bool SpecsDiffer(const PageDocument& page);
    // The Edit Specs switch: every page shows editable what-if boxes, or their value labels.
    void ApplyEditSpecsToggle(bool editable);
    // Shows every page's what-if boxes or value labels as the switch stands.
    void ApplyEditSpecsToggle();

    // Whether a command of the page (by its toolbar tag) may run now, and why not. Its buttons show
    // this and its handler runs only when it allows; may run the command's memorised trial solve.
    CommandGate Gate(const LayoutPage& page, ToolbarTag command, GateFor use = GateFor::Buttons);
    // The same by the command, under its table row's rule; a command without a gate may always run.
    CommandGate Gate(const LayoutPage& page, PageCommand command, GateFor use = GateFor::Buttons);

    // Button states, the page's controls and its panes after a change of pane, selection, history
    // or simulation.
    void RefreshLayoutViews(LayoutPage& page);
    // Enabled states of the page's edit buttons (may run a memorised probe solve), then the toolbar.
    void UpdateViewLabel(LayoutPage& page);
    // Enabled states of the page's simulation buttons, then the toolbar.
    void UpdateSimLabel(LayoutPage& page);
    // Mirrors the active page's buttons, view and speeds on the toolbar (all off without a page).
    void UpdateToolBarState();

private:
    void SolveLayout(LayoutPage& page, std::optional<std::size_t> raisedRow, FloorSolve floor);
    PageSolveCall RequestCall(const PageDocument& page, const ArmModel& arm,
                              const std::vector<std::int32_t>& quantities) const;
    // The solves the page makes for these quantities (its target and relaxed clearances).
    ClearanceSearch PageSearch(const PageDocument& page, const ArmModel& arm,
                               const std::vector<std::int32_t>& quantities,
                               SearchGoal goal = SearchGoal::Alternatives, const PageSolveWorkLink& work = {},
                               std::optional<PlacedBefore> before = std::nullopt,
                               FloorSolve floor = FloorSolve::WithTarget,
                               std::optional<PlacedBefore> shown = std::nullopt) const;
    // The rows (of the first `rows`) whose one-more probe is asked: every row with a footprint, in
    // row order (none without an arm).
    std::vector<std::size_t> ProbedRows(const PageDocument& page, std::size_t rows) const;
    void MarkRows(LayoutPage& page);
    // The tooltip of a row's green or red frame.
    QString RowMarkTip(const PageDocument& page, RowFit fit) const;
    // The tip of every row while the solver refuses the page's request itself (a mold without a
    // valid footprint or weight, an arm without a spider); none while the request can be planned.
    std::optional<QString> RefusedRequestTip(const PageDocument& page) const;
    // Paints the probes' answer into the rows they were asked for.
    void TakeRowProbes(std::int32_t layoutId, const std::vector<std::size_t>& rows,
                       const std::vector<char>& fits);
    void UpdateClearanceFrontier(LayoutPage& page);
    // The page's edit and simulation button states, without the toolbar.
    void UpdateEditButtons(LayoutPage& page);
    CommandGate EditGate(const LayoutPage& page, ToolbarTag command, GateFor use);
    void UpdateSimButtons(LayoutPage& page);

    IControllerCalls& calls_;
    HandlerFlags& state_;
    PageStore& pages_;
    const MasterdataStore& masterdata_;
    ColorPopupController& colors_;
    IViewHost& view_;
    const IPageSolver& solver_;
    IEditChecks* checks_ = nullptr;
    SolveMemo memo_;
    ProbeRunMode probeMode_ = ProbeRunMode::Concurrent;
    unsigned probeWorkers_ = 0;
    // Which rows of a mold list the solver cannot tell apart, and the list they are of.
    std::shared_ptr<const MoldShapes> moldShapes_;
    SharedMolds moldShapesOf_;
    // What the page's own solves of the running refresh left for its row probes.
    std::int32_t solvedWorkLayoutId_ = 0;
    std::shared_ptr<PageSolveWork> solvedWork_;
    bool markingRows_ = false;  // a settled answer is shown by the refresh itself
    bool editSpecs_ = false;
    // What each page's request table was last given, row by row (none: write the row).
    struct WrittenRow {
        std::int32_t quantity = 0;
        MoldSpecSizes sizes;
        double weightKg = 0.0;
        bool operator==(const WrittenRow&) const = default;
    };
    struct WrittenTable {
        LengthUnit unit = LengthUnit::Millimetre;
        SharedMolds molds;  // the list the rows were last checked against
        std::vector<std::optional<WrittenRow>> rows;
    };
    std::map<std::int32_t, WrittenTable> writtenTables_;
    // Whether a page's specs differ from the masterdata, and the state it was found for.
    struct SpecsComparison {
        SharedMolds molds;
        std::int32_t masterdataRevision = -1;
        const MoldRecord* masterdataList = nullptr;
        std::size_t masterdataSize = 0;
        bool differ = false;
    };
    std::map<std::int32_t, SpecsComparison> specsCompared_;
    RowProbeRunner rowProbes_{memo_, solver_};  // last: its workers stop before the rest goes
};
