#pragma once
// What a page's controls show beyond its records, kept up after every change: the request table's
// boxes, the clearance choice, the status texts, the command gates with the buttons they enable,
// the simulation buttons and the toolbar that mirrors the active page.

#include "ui/core/CommandGate.h"
#include "ui/core/LayoutPage.h"
#include "ui/core/PageCommands.h"
#include "ui/core/Seams.h"

#include <cstdint>
#include <map>
#include <optional>
#include <vector>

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

// What a command's gate is asked for: the buttons shown, where a drag under way shows the edit
// commands without their trial solve, or the command about to run, answered whole before it
// changes anything (a held copy's drag included).
enum class GateFor : std::uint8_t {
    Buttons,
    Running,
};

class PageViews {
public:
    PageViews(IControllerCalls& calls, HandlerFlags& flags, PageStore& pages,
              const MasterdataStore& masterdata, IViewHost& view);
    PageViews(const PageViews&) = delete;
    PageViews& operator=(const PageViews&) = delete;

    // Set once while the controller is built, before any refresh.
    void SetEditChecks(IEditChecks& checks) { checks_ = &checks; }

    // The request boxes and value labels from the page's molds and quantities (handlers kept quiet).
    // Only rows whose values differ from what this page's table was last given are written.
    void RefillRequestTable(const PageDocument& page);
    // The page's request table made anew in the view; the next refill writes every row.
    void RebuildPageLists(const LayoutPage& page);
    // A row's boxes were typed into: the next refill writes that row, whatever it was given before.
    void ForgetWrittenRow(std::int32_t layoutId, std::int32_t row);
    // A page going away: what its request table was given and its specs comparison are forgotten.
    void ForgetPage(std::int32_t layoutId);

    // The clearance choice shown: the page's alternatives and the one chosen.
    void UpdateClearanceFrontier(LayoutPage& page);
    // The page's status texts and views after a refresh, in their order.
    void RefreshPageTexts(LayoutPage& page);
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
    // The page's edit and simulation button states, without the toolbar.
    void UpdateEditButtons(LayoutPage& page);
    CommandGate EditGate(const LayoutPage& page, ToolbarTag command, GateFor use);
    void UpdateSimButtons(LayoutPage& page);

    IControllerCalls& calls_;
    HandlerFlags& state_;
    PageStore& pages_;
    const MasterdataStore& masterdata_;
    IViewHost& view_;
    IEditChecks* checks_ = nullptr;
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
};
