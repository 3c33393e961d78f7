#pragma once
// The commands of a layout page in one table: each with its toolbar tag, texts and keys, the rule
// of its gate, what it does with a copy held in a 2D pane, its handler and the step it logs. The
// toolbar, its shortcuts, the gates, the step log and the replay read this table, and every change
// of a page runs through PageEditRunner under the row of its command. The file commands are rows
// for their buttons, keys and steps; FileCommands runs them.

#include "ui/core/LayoutPage.h"
#include "ui/core/StepLog.h"
#include "ui/core/StepOp.h"
#include "ui/core/ToolbarTags.h"
#include "ui/core/ToolbarTexts.h"

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>

class MainController;
struct ControlRef;

enum class PageCommand : std::int32_t {
    New,
    Close,
    Save,
    Open,
    SetQuantity,
    SelectArm,
    SetMoldSpec,
    SetMoldColor,
    ChooseClearance,
    MoveCopy,  // a drag's release, or a copy put at a place by value
    ToUpper,
    ToLower,
    Rotate,
    Undo,
    Redo,
    Reload,
    SaveMaster,
    SetView,
    ResetView,
    Play,
    Pause,
    StepSim,
    SetSimSpeed,
    ResetSim,  // the replay's: stops the simulation and turns it back to its start
};
inline constexpr std::size_t kPageCommandCount = 24;

// What decides whether a command may run now (PageViews::Gate answers it for a page).
enum class GateRule : std::uint8_t {
    Always,
    HistoryBack,  // an earlier entry of the 2D history
    HistoryForward,  // a later entry of the 2D history
    EditTrial,  // a selected copy whose move or turn its trial solve places whole
    SimStopped,
    SimPlaying,
    SpecsDiffer,  // the page's molds differ from the masterdata
    WhatIfChanges,  // the page holds what-if values the masterdata could take
};

// What a command does with a copy held in a 2D pane (pressed, not yet released).
enum class HeldCopy : std::uint8_t {
    Release,  // the drag ends as its release would, its MoveRect logged before the command's step
    Drop,  // a history jump: the drag ends whole, the release moves and logs nothing
    Keep,  // the command changes neither the page's layout nor its history
};

// Runs the command on the page of `sender` (a page button of that page where the command has one).
using PageCommandHandler = void (*)(MainController& controller, const ControlRef& sender);

struct PageCommandSpec {
    PageCommand id = PageCommand::New;
    const char* name = "";
    ToolbarTag tag = ToolbarTag::None;
    ToolbarFileCommand file = ToolbarFileCommand::None;
    // The toolbar caption and tooltip, for the commands the toolbar holds.
    std::optional<ToolbarText> caption;
    std::optional<ToolbarText> tip;
    // Keys in QKeySequence's portable text ("Ctrl+Shift+Z"); null entries unused.
    std::array<const char*, 2> keys{};
    GateRule gate = GateRule::Always;
    HeldCopy held = HeldCopy::Release;
    PageCommandHandler handler = nullptr;
    // The step it logs; none for the two masterdata commands, which log no page step.
    std::optional<StepOp> op;
    // The note a refusal of its gate writes to the replay log, before the reason (empty: none).
    const char* refusedNote = "";
    // It replaces or writes the page's values, so what was typed into a box is taken first.
    bool takesTyping = false;
};

// Every command, in the order of PageCommand.
std::span<const PageCommandSpec> PageCommandTable();
const PageCommandSpec& CommandSpec(PageCommand command);
// The command of a toolbar tag, of a file button or of a logged step; none when no command has it.
std::optional<PageCommand> CommandOfTag(ToolbarTag tag);
std::optional<PageCommand> CommandOfFile(ToolbarFileCommand file);
std::optional<PageCommand> CommandOfStep(StepOp op);

// The one way a page changes (PageEditRunner), as the parts built before it reach it.
class IPageEditRunner {
public:
    // Makes the change and its refresh; false when, on a closer look, it changes nothing (the page
    // may then have refused it and said why).
    using Apply = std::function<bool(LayoutPage& page)>;
    // The step's arguments, from the page as the change left it.
    using Step = std::function<StepArgs(const LayoutPage& page)>;

    virtual ~IPageEditRunner() = default;
    // Runs `command` on the page: false, changing nothing, when the page is gone or the gate
    // refuses (the refusal leads the status line); otherwise the held copy is ended as the
    // command's row says, `apply` runs and, when it changed the page, the command's step is logged.
    virtual bool Run(PageCommand command, std::int32_t layoutId, const Apply& apply, const Step& step) = 0;
};
