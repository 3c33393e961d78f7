// The command table is the one list the toolbar, its keys, the gates, the step log and the replay
// read. Walked row by row: each command is whole, each page step has one command, and each handler
// obeys its gate and logs its own step.

#include "EditRig.h"
#include "ui/core/HeaderToolbar.h"
#include "ui/core/PageCommands.h"

#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>

namespace {

TEST(PageCommands, EveryCommandHasAGateAHandlerAndAStepAndEveryPageStepOneCommand)
{
    const std::span<const PageCommandSpec> table = PageCommandTable();
    ASSERT_EQ(table.size(), kPageCommandCount);
    std::set<std::string> names;
    std::set<std::string> keys;
    std::set<PageCommand> unlogged;
    for (const PageCommandSpec& spec : table) {
        SCOPED_TRACE(spec.name);
        EXPECT_EQ(&CommandSpec(spec.id), &spec);
        EXPECT_TRUE(names.insert(spec.name).second);
        EXPECT_NE(spec.handler, nullptr);
        if (!spec.op) {
            unlogged.insert(spec.id);
        } else {
            EXPECT_EQ(CommandOfStep(*spec.op), spec.id);
        }
        if (spec.tag != ToolbarTag::None) {
            EXPECT_EQ(CommandOfTag(spec.tag), spec.id);
        }
        if (spec.file != ToolbarFileCommand::None) {
            EXPECT_EQ(CommandOfFile(spec.file), spec.id);
        }
        // A command on the toolbar has its texts; a key opens one command only.
        EXPECT_EQ(spec.caption.has_value(),
                  spec.tag != ToolbarTag::None || spec.file != ToolbarFileCommand::None);
        EXPECT_EQ(spec.caption.has_value(), spec.tip.has_value());
        for (const char* key : spec.keys) {
            if (key) {
                EXPECT_TRUE(keys.insert(key).second) << key;
            }
        }
        // Only the commands whose trial can refuse them note the refusal in the replay log.
        if (*spec.refusedNote) {
            EXPECT_EQ(spec.gate, GateRule::EditTrial);
        }
    }
    // The masterdata commands of the toolbar log no page step; every other command does.
    EXPECT_EQ(unlogged, (std::set<PageCommand>{PageCommand::Reload, PageCommand::SaveMaster}));

    // Every step of a page has exactly one command; the masterdata tabs' steps, the replay's
    // assertion and the page a handoff built at start-up have none.
    const std::set<StepOp> outside{
        StepOp::AssertLayout,       StepOp::SelectMasterdataMode,     StepOp::SelectMasterdataRow,
        StepOp::SetMasterdataValue, StepOp::SetMasterdataPreviewView, StepOp::SaveMasterdata,
        StepOp::SchedulerLayout};
    std::size_t ops = 0;
    for (std::int32_t i = 0; !StepOpName(static_cast<StepOp>(i)).isEmpty(); ++i, ++ops) {
        const auto op = static_cast<StepOp>(i);
        std::size_t commands = 0;
        for (const PageCommandSpec& spec : table)
            commands += spec.op == op ? 1 : 0;
        EXPECT_EQ(commands, outside.contains(op) ? 0u : 1u) << StepOpName(op).toStdString();
    }
    EXPECT_EQ(ops, 29u);
}

// The toolbar's buttons are the table's commands, with its captions, tags and keys.
TEST(PageCommands, TheToolbarShowsTheTablesCommandsWithTheirKeys)
{
    const ToolbarLayout layout = BuildToolbarLayout(UiLanguageFromFlag(0));
    std::set<PageCommand> shown;
    for (const ToolbarItem& item : layout.items) {
        if (item.kind != ToolbarItemKind::Button)
            continue;
        const std::optional<PageCommand> command =
            item.file != ToolbarFileCommand::None ? CommandOfFile(item.file) : CommandOfTag(item.tag);
        ASSERT_TRUE(command.has_value()) << item.caption.toStdString();
        shown.insert(*command);
        const PageCommandSpec& spec = CommandSpec(*command);
        EXPECT_EQ(item.caption, UiText(*spec.caption, UiLanguageFromFlag(0)));
        QStringList keys;
        for (const char* key : spec.keys)
            if (key)
                keys << QLatin1String(key);
        EXPECT_EQ(item.shortcuts, keys) << spec.name;
        EXPECT_TRUE(keys.isEmpty() || item.tooltip.endsWith(u'(' + keys.join(QStringLiteral(", ")) + u')'))
            << item.tooltip.toStdString();
    }
    std::set<PageCommand> onToolbar;
    for (const PageCommandSpec& spec : PageCommandTable())
        if (spec.caption)
            onToolbar.insert(spec.id);
    EXPECT_EQ(shown, onToolbar);
    const auto redo = std::find_if(layout.items.begin(), layout.items.end(),
                                   [](const ToolbarItem& item) { return item.tag == ToolbarTag::Redo; });
    ASSERT_NE(redo, layout.items.end());
    EXPECT_EQ(redo->shortcuts, (QStringList{QStringLiteral("Ctrl+Y"), QStringLiteral("Ctrl+Shift+Z")}));
}

// Each gated command's handler runs exactly when its gate allows it and then logs its own step;
// refused, it logs nothing and leaves the layout. The page states give each gate both answers.
TEST(PageCommands, EveryHandlerObeysItsGateAndLogsItsStep)
{
    struct State {
        const char* name;
        std::function<void(EditRig&)> arrange;
    };
    const State states[] = {
        {"fresh page, nothing selected", [](EditRig&) {}},
        {"two drags, one undone, the box selected, the simulation playing",
         [](EditRig& rig) {
             rig.Drag(EditRig::Upper(), {{164, 164}, {164, 154}});
             rig.Drag(EditRig::Upper(), {{164, 154}, {164, 144}});
             rig.controller.UndoButtonClick(EditRig::Button());
             rig.Drag(EditRig::Upper(), {{264, 164}});  // a click on the box selects it
             rig.controller.PlaySimClick(EditRig::Button());
         }},
        {"the lower copy selected",
         [](EditRig& rig) {
             rig.Drag(EditRig::Lower(), {{214, 164}});
         }},
    };
    std::map<PageCommand, std::set<bool>> answers;
    for (const PageCommandSpec& spec : PageCommandTable()) {
        if (spec.gate == GateRule::Always)
            continue;
        for (const State& state : states) {
            SCOPED_TRACE(std::string(spec.name) + ", " + state.name);
            EditRig rig;
            rig.solver.answer = [](PageSolveKind, const PageSolveInput&) { return TwoSpiderResult(); };
            state.arrange(rig);
            rig.session.steps.clear();
            const LayoutResult before = rig.P().result;
            const bool allowed =
                rig.controller.Pipeline().Views().Gate(rig.P(), spec.id, GateFor::Running).allowed;
            answers[spec.id].insert(allowed);

            spec.handler(rig.controller, EditRig::Button());
            if (allowed && spec.op) {
                EXPECT_EQ(rig.Ops(), QStringList{StepOpName(*spec.op)});
            } else {
                EXPECT_TRUE(rig.session.steps.empty());
                EXPECT_EQ(rig.P().result, before);
            }
        }
    }
    // Each logged gated command was seen allowed and refused.
    for (const auto& [command, seen] : answers) {
        if (CommandSpec(command).op) {
            EXPECT_EQ(seen.size(), 2u) << CommandSpec(command).name;
        }
    }
}

}  // namespace
