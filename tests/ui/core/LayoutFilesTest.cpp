// The file commands against a scripted workbook layer: what is proposed, saved, opened and
// logged, and that a failure changes nothing.

#include "tests/ui/support/UiTestDoubles.h"
#include "ui/core/LayoutFiles.h"
#include "ui/core/UnsavedWork.h"
#include "ui/core/WhatIfEdits.h"

#include <gtest/gtest.h>

#include <limits>
#include <numeric>
#include <type_traits>

namespace {

// Runs a controller with scripted dialogs and a scripted workbook layer, and checks what the file
// commands for layout pages pass on and leave behind. A test queues dialog answers and a workbook
// result or failure, clicks a button or calls the controller, then reads the recorded requests,
// writes, steps and page state. Answers must be queued before the command that asks for them. The
// rig starts the controller first and clears the logged steps afterwards, so a test counts steps
// from zero with Layout 1 already open. SavedOnStraightArm supplies the file to open, and some of
// its values are out of range on purpose.
struct FilesRig : ControllerRig {
    FilesRig()
    {
        Start();
        session.steps.clear();
    }
};

// A layout as the workbook layer returns it for a file saved by this program.
SavedLayout SavedOnStraightArm(const MasterData& md)
{
    SavedLayout saved = InitSavedLayout();
    saved.layoutName = QStringLiteral("Night shift");
    saved.armIndex = 0;
    saved.molds = md.molds;
    saved.arms = md.arms;
    // The three usable quantities add up to the three placements below: mold 0 once in each pane
    // and mold 2 once in the lower one. The -4 is there to be repaired; opening must turn it into
    // 0, so the page holds 2, 0, 1, 0.
    saved.quantities = {2, 0, 1, -4};
    // Minimum and target differ so that a test can tell which one the opened page is evaluated at:
    // it is the target, 300000.
    saved.options.clearanceMin = 150000;
    saved.options.clearanceTarget = 300000;
    saved.options.qCn = UiLanguage::English;
    saved.result.placedCount = 3;
    saved.result.requestedCount = 3;
    saved.result.feasible = true;
    saved.result.upperPlacements = {
        PlacedMold{.moldIndex = 0, .x = 500000, .y = 0, .width = 800000, .depth = 600000}};
    saved.result.lowerPlacements = {
        PlacedMold{.moldIndex = 0, .x = -500000, .y = 0, .width = 800000, .depth = 600000},
        PlacedMold{.moldIndex = 2, .x = 500000, .y = 0, .width = 700000, .depth = 700000, .round = true}};
    saved.activeViewPane = 2;
    saved.viewAngleH = 60.0f;
    saved.viewAngleV = -20.0f;
    saved.viewZoom = 1.5f;
    // Too high for a page on purpose: after opening, the page holds 20.
    saved.simMajorRpm = 35.0f;
    saved.simMinorRpm = 2.0f;
    // With this flag and optionsPresent both set, opening gives no notice about an older file. The
    // notice test switches them off to bring that notice up.
    saved.useSavedSpecs = true;
    saved.optionsPresent = true;
    return saved;
}

}  // namespace

// A page is saved, and told unsaved, from its document alone: a selection, a drag or the turning
// simulation can never make it unsaved or reach its file.
static_assert(std::is_same_v<decltype(&MakeSavedLayoutFromPage), SavedLayout (*)(const PageDocument&)>);
// The comparison is on the exact pointer type, so an added parameter, or a page type wider than
// PageDocument, stops the build here rather than failing a test at run time.
static_assert(std::is_same_v<decltype(&HasUnsavedChanges), bool (*)(const PageDocument&)>);
// Marking a page saved has to change the document, hence the reference without const, unlike the
// two functions above.
static_assert(std::is_same_v<decltype(&MarkPageSaved), void (*)(PageDocument&)>);

TEST(LayoutFileNames, BaseNameReplacesOnlyTheCharactersAFileNameCannotHold)
{
    // Each forbidden character becomes one underscore and the space stays, so "/" and ":" give
    // "Tank_Line_ 2".
    EXPECT_EQ(MakeLayoutFileBaseName(QStringLiteral("Tank/Line: 2"), UiLanguage::English),
              QStringLiteral("Tank_Line_ 2"));
    // Nine forbidden characters between ten letters, so a character dropped or merged with its
    // neighbour would show in the result.
    EXPECT_EQ(MakeLayoutFileBaseName(QStringLiteral("a\"b*c/d:e<f>g?h\\i|j"), UiLanguage::English),
              QStringLiteral("a_b_c_d_e_f_g_h_i_j"));
    // Nothing is trimmed here, neither the outer spaces nor the dot. Trimming the typed name is
    // part of the save command, not of this function.
    EXPECT_EQ(MakeLayoutFileBaseName(QStringLiteral("  方案 . x  "), UiLanguage::Chinese),
              QStringLiteral("  方案 . x  "));
    // An empty name falls back to a fixed word in the given language, so the file always has a
    // base name.
    EXPECT_EQ(MakeLayoutFileBaseName(QString(), UiLanguage::English), QStringLiteral("layout"));
    EXPECT_EQ(MakeLayoutFileBaseName(QString(), UiLanguage::Chinese), QStringLiteral("配模方案"));
}

TEST(LayoutFileNames, PageSpecsDifferOnlyWhereAUserWouldSeeADifference)
{
    const MasterData md = MakeTestMasterdata();
    LayoutPage page;
    page.molds = md.molds;
    EXPECT_FALSE(PageSpecsDiffer(page, md));

    // Weights are compared with a tolerance: 0.05 kg more passes as equal and 0.1 kg more does
    // not. Sizes and the round flag count, while a changed name does not.
    struct Case {
        const char* what;
        std::function<void(MoldRecord&)> edit;
        bool differs;
    } const cases[] = {
        {"weight within a twentieth", [](MoldRecord& m) { m.weightKg += 0.05; }, false},
        {"weight by a tenth", [](MoldRecord& m) { m.weightKg += 0.1; }, true},
        {"height", [](MoldRecord& m) { m.sizeValues[2] += 1; }, true},
        {"round flag", [](MoldRecord& m) { m.round = !m.round; }, true},
        {"name only", [](MoldRecord& m) { m.name = QStringLiteral("other"); }, false},
    };
    for (const Case& c : cases) {
        // Each case edits a fresh copy; edits made on the shared page would pile up and make the
        // later "no difference" case fail.
        LayoutPage edited = page;
        edited.molds.ChangeMold(1, c.edit);
        EXPECT_EQ(PageSpecsDiffer(edited, md), c.differs) << c.what;
    }

    // Both sides come to 800000, 600000, 0 for mold 0: here the third size is missing and the
    // record's height of 0 stands in, on the page the -5 is read as 0.
    MasterData shortSizes = md;
    shortSizes.molds[0].sizeValues = {800000, 600000};  // a missing height is the record's own
    shortSizes.molds[0].height = 0;
    LayoutPage zeroHeight = page;
    zeroHeight.molds.ChangeMold(0, [](MoldRecord& m) {
        m.sizeValues = {800000, 600000, -5};
    });  // a negative size counts as 0, as a missing one
    EXPECT_FALSE(PageSpecsDiffer(zeroHeight, shortSizes));

    // One mold fewer is a difference by itself, even though the remaining molds are all equal.
    LayoutPage fewer = page;
    std::vector<MoldRecord> shorter = page.molds;
    shorter.pop_back();
    fewer.molds = shorter;
    EXPECT_TRUE(PageSpecsDiffer(fewer, md));
}

TEST(LayoutFiles, SaveProposesTheMasterdataFolderAndLogsTheRegisteredCopy)
{
    FilesRig rig;
    // The typed name takes two forms: trimmed to "Tank/Line: 2" for the page and the workbook, and
    // with "/" and ":" replaced for the proposed file name.
    rig.dialogs.textAnswers = {QStringLiteral("  Tank/Line: 2 ")};
    rig.dialogs.fileAnswers = {QStringLiteral("/plant/out/tank.xlsx")};
    rig.controller.SaveButtonClick();

    ASSERT_EQ(rig.dialogs.fileRequests.size(), 1u);
    const FileDialogRequest& request = rig.dialogs.fileRequests[0];
    EXPECT_EQ(request.title, QStringLiteral("Save Layout"));
    EXPECT_EQ(request.filter, QStringLiteral("Excel Workbook (*.xlsx)|*.xlsx"));
    EXPECT_EQ(request.defaultSuffix, QStringLiteral("xlsx"));
    EXPECT_EQ(request.folder, QStringLiteral("/plant/data/wepz"));
    EXPECT_EQ(request.fileName, QStringLiteral("/plant/data/wepz/Tank_Line_ 2.xlsx"));

    ASSERT_EQ(rig.workbooks.saves.size(), 1u);
    const auto& save = rig.workbooks.saves[0];
    // The path written is the one the dialog returned, not the one proposed to it.
    EXPECT_EQ(save.path, QStringLiteral("/plant/out/tank.xlsx"));
    EXPECT_EQ(save.layout.layoutName, QStringLiteral("Tank/Line: 2"));
    // A saved file carries its own specs and options, which keeps the older-file notice away when
    // it is opened again.
    EXPECT_TRUE(save.layout.useSavedSpecs);
    EXPECT_TRUE(save.layout.optionsPresent);
    EXPECT_EQ(save.data.workbookPath, rig.masterdata.workbookPath);

    const LayoutPage& page = rig.Page(1);
    EXPECT_EQ(page.filePath, QStringLiteral("/plant/out/tank.xlsx"));
    EXPECT_EQ(rig.view.pageCaptions[1], QStringLiteral("Tank/Line: 2"));
    EXPECT_EQ(rig.view.statusText, QStringLiteral("Saved: tank.xlsx"));
    ASSERT_EQ(rig.session.outputs.size(), 1u);
    EXPECT_EQ(rig.session.outputs[0].second, QStringLiteral("layout_save"));
    ASSERT_EQ(rig.session.steps.size(), 1u);
    const LoggedStep& step = rig.session.steps[0];
    EXPECT_EQ(step.op, QStringLiteral("SaveLayout"));
    EXPECT_EQ(step.summary, QStringLiteral("Save layout workbook"));
    // The logged file is the text that registration returns, not the user's path. This expectation
    // registers the same path again and needs the same text back, so it stands after the check
    // that the save made exactly one registration.
    EXPECT_EQ(step.argsJson,
              QStringLiteral("{\"layoutId\":1,\"layoutName\":\"Tank/Line: 2\",\"file\":\"%1\"}")
                  .arg(rig.session.RegisterBundleOutput(QStringLiteral("/plant/out/tank.xlsx"), {})));
    EXPECT_EQ(step.control, (ControlRef{ControlKind::PageRoot, 1, 0, 0}));

    // Saving again proposes the page's own file.
    rig.dialogs.textAnswers = {QStringLiteral("Tank")};
    // An empty path is how the scripted file dialog reports a cancel.
    rig.dialogs.fileAnswers = {QString()};
    rig.controller.SaveButtonClick();
    ASSERT_EQ(rig.dialogs.fileRequests.size(), 2u);
    // The page's own file wins over the newly typed name "Tank", which would otherwise have given
    // Tank.xlsx.
    EXPECT_EQ(rig.dialogs.fileRequests[1].fileName, QStringLiteral("/plant/out/tank.xlsx"));
    EXPECT_EQ(rig.dialogs.fileRequests[1].folder, QStringLiteral("/plant/out"));
    // A cancelled file dialog leaves the page as it was.
    EXPECT_EQ(rig.Page(1).layoutName, QStringLiteral("Tank/Line: 2"));
    // "Tank" had already been entered when the file dialog was cancelled, so the new name must not
    // reach the page or its caption before the file is written.
    EXPECT_EQ(rig.view.pageCaptions[1], QStringLiteral("Tank/Line: 2"));
}

TEST(LayoutFiles, RefusedOrFailedSavesChangeNothing)
{
    FilesRig rig;
    // Blanks trim down to an empty name, which is refused before a file dialog is shown.
    rig.dialogs.textAnswers = {QStringLiteral("   ")};
    rig.controller.SaveButtonClick();
    EXPECT_EQ(rig.dialogs.messages, QStringList{QStringLiteral("Layout name cannot be empty.")});
    EXPECT_TRUE(rig.dialogs.fileRequests.empty());
    EXPECT_EQ(rig.Page(1).layoutName, QStringLiteral("Layout 1"));

    // The workbook layer's error text reaches the user unchanged, whatever the language of the
    // run.
    rig.workbooks.failure = QStringLiteral("无法写入");
    rig.dialogs.messages.clear();
    rig.dialogs.textAnswers = {QStringLiteral("New name")};
    rig.dialogs.fileAnswers = {QStringLiteral("/readonly/new.xlsx")};
    rig.controller.SaveButtonClick();
    EXPECT_EQ(rig.dialogs.messages, QStringList{QStringLiteral("无法写入")});
    // Name, caption, file path, registration and logged step all wait for a successful write. If
    // one were set earlier, the page would claim a file that does not exist.
    EXPECT_EQ(rig.Page(1).layoutName, QStringLiteral("Layout 1"));
    EXPECT_EQ(rig.view.pageCaptions[1], QStringLiteral("Layout 1"));
    EXPECT_TRUE(rig.Page(1).filePath.isEmpty());
    EXPECT_TRUE(rig.session.outputs.empty());
    EXPECT_TRUE(rig.session.steps.empty());

    // Without an active page there is nothing to save.
    rig.view.ActivateTab(TabRef{TabKind::Settings, 0});
    rig.dialogs.messages.clear();
    // The scripted failure is still set, so getting this message instead shows that the check for
    // an active page comes before any write.
    rig.controller.SaveButtonClick();
    EXPECT_EQ(rig.dialogs.messages, QStringList{QStringLiteral("Please select a layout page first.")});
}

// A save that had to cut a text goes through and says so, under a heading in the run's language,
// from the Save button and from the toolbar's Save Master alike.
TEST(LayoutFiles, SaveWarningsReachTheUser)
{
    const QString cut = QStringLiteral("cell text cut to 32767 characters: Data!B7");
    const QString dropped = QStringLiteral("drawing relationship outside the package dropped: ../x.emf");
    FilesRig rig;
    // Warnings are separate from a failure: the page still takes its file path and the status line
    // still reports the save.
    rig.workbooks.warnings = {cut, dropped};
    rig.dialogs.textAnswers = {QStringLiteral("Tank")};
    rig.dialogs.fileAnswers = {QStringLiteral("/plant/out/tank.xlsx")};
    rig.controller.SaveButtonClick();
    EXPECT_EQ(rig.Page(1).filePath, QStringLiteral("/plant/out/tank.xlsx"));
    EXPECT_EQ(rig.view.statusText, QStringLiteral("Saved: tank.xlsx"));
    EXPECT_EQ(rig.dialogs.messages, QStringList{QStringLiteral("Saved, with these warnings:\r\n") + cut
                                                + QStringLiteral("\r\n") + dropped});

    rig.dialogs.messages.clear();
    rig.workbooks.warnings = {cut};
    rig.Page(1).molds.ChangeMold(0, [](MoldRecord& m) { m.weightKg = 150.0; });
    // Changing the mold is not enough for Save Master to write it; the change must also be marked
    // as an edit against the masterdata record.
    MarkWhatIfEdit(rig.Page(1), 0, rig.controller.Masterdata().Data().molds[0]);
    rig.dialogs.answers = {DialogAnswer::Yes};
    rig.controller.ToolbarButtonClick(ToolbarTag::SaveMaster);
    ASSERT_EQ(rig.workbooks.productWriteBacks.size(), 1u);
    EXPECT_EQ(rig.dialogs.messages, QStringList{QStringLiteral("Saved, with these warnings:\r\n") + cut});

    // Without warnings a save shows no message.
    rig.dialogs.messages.clear();
    rig.workbooks.warnings.clear();
    rig.dialogs.textAnswers = {QStringLiteral("Tank")};
    rig.dialogs.fileAnswers = {QStringLiteral("/plant/out/tank.xlsx")};
    rig.controller.SaveButtonClick();
    // Two layout saves: the first one and this one. The Save Master write in between is recorded
    // in productWriteBacks instead.
    EXPECT_EQ(rig.workbooks.saves.size(), 2u);
    EXPECT_TRUE(rig.dialogs.messages.isEmpty());
}

TEST(LayoutFiles, NewAndCloseLogTheirPagesAndCloseActivatesTheNeighbour)
{
    FilesRig rig;
    // Two clicks add pages 2 and 3 beside the rig's page 1, and the newest becomes active.
    rig.controller.NewButtonClick();
    rig.controller.NewButtonClick();
    ASSERT_EQ(rig.session.steps.size(), 2u);
    EXPECT_EQ(rig.session.steps[1].op, QStringLiteral("NewLayout"));
    EXPECT_EQ(rig.session.steps[1].summary, QStringLiteral("Create new layout page"));
    EXPECT_EQ(rig.session.steps[1].argsJson, QStringLiteral("{\"layoutId\":3,\"layoutName\":\"Layout 3\"}"));
    EXPECT_EQ(rig.view.activeTab, (TabRef{TabKind::Layout, 3}));

    rig.controller.CloseButtonClick();  // the last of three: the previous one
    EXPECT_EQ(rig.view.activeTab, (TabRef{TabKind::Layout, 2}));
    EXPECT_EQ(rig.session.steps.back().op, QStringLiteral("CloseLayout"));
    EXPECT_EQ(rig.session.steps.back().argsJson,
              QStringLiteral("{\"layoutId\":3,\"layoutName\":\"Layout 3\"}"));
    // The step names the closed page, not page 2, which is active by now.
    EXPECT_EQ(rig.session.steps.back().layoutId, 3);

    rig.view.ActivateTab(TabRef{TabKind::Layout, 1});
    rig.controller.CloseButtonClick();  // the first of two: the following one
    EXPECT_EQ(rig.view.activeTab, (TabRef{TabKind::Layout, 2}));
    rig.controller.CloseButtonClick();  // the only page: the Settings tab
    EXPECT_EQ(rig.view.activeTab, (TabRef{TabKind::Settings, 0}));
    EXPECT_TRUE(rig.Pages().empty());
    EXPECT_TRUE(rig.view.tabs.empty());

    const std::size_t steps = rig.session.steps.size();
    rig.controller.CloseButtonClick();  // no page: nothing happens
    EXPECT_EQ(rig.session.steps.size(), steps);
}

TEST(LayoutFiles, CloseSavesTheHandoffPageBackFirst)
{
    FilesRig rig;
    int saveBacks = 0;
    rig.controller.Hooks().saveSchedulerLayoutOnExit = [&](MainController&) { ++saveBacks; };
    rig.State().SchedulerSaved = true;
    // Page 2 does not exist yet. Closing page 1 leaves no page at all, and the next new page still
    // gets number 2, since numbers do not start over; that page is then the handoff's.
    rig.State().SchedulerLayoutId = 2;
    rig.controller.CloseButtonClick();  // page 1 is not the handoff's
    EXPECT_EQ(saveBacks, 0);
    rig.controller.NewButtonClick();
    rig.controller.CloseButtonClick();
    EXPECT_EQ(saveBacks, 1);
}

TEST(LayoutFiles, OpenShowsTheSavedLayoutAtItsOwnClearanceAndRepairsItsViewValues)
{
    FilesRig rig;
    rig.settings.solve.clearanceMin = 50000;  // the throw-away page's rules differ from the file's
    // The file is copied into the double and then damaged further: a horizontal angle that is no
    // number, and a negative speed.
    rig.workbooks.toOpen = SavedOnStraightArm(rig.masterdata);
    rig.workbooks.toOpen.viewAngleH = std::numeric_limits<float>::quiet_NaN();
    rig.workbooks.toOpen.simMinorRpm = -3.0f;
    rig.solver.ClearCalls();
    rig.dialogs.fileAnswers = {QStringLiteral("/plant/out/night.xlsx")};
    rig.controller.OpenButtonClick();

    EXPECT_TRUE(rig.dialogs.messages.isEmpty());
    ASSERT_EQ(rig.dialogs.fileRequests.size(), 1u);
    EXPECT_EQ(rig.dialogs.fileRequests[0].title, QStringLiteral("Open Layout"));
    EXPECT_EQ(rig.dialogs.fileRequests[0].folder, QStringLiteral("/plant/data/wepz"));
    ASSERT_EQ(rig.Pages().size(), 2u);
    const LayoutPage& page = rig.Page(2);
    EXPECT_EQ(rig.view.activeTab, (TabRef{TabKind::Layout, 2}));
    EXPECT_EQ(page.layoutName, QStringLiteral("Night shift"));
    EXPECT_EQ(page.filePath, QStringLiteral("/plant/out/night.xlsx"));
    EXPECT_EQ(page.selectedArm, 0);
    // Opening adds page 2 beside page 1, with the saved -4 raised to 0.
    EXPECT_EQ(page.quantities, (std::vector<std::int32_t>{2, 0, 1, 0}));
    EXPECT_EQ(page.result.upperPlacements, rig.workbooks.toOpen.result.upperPlacements);
    EXPECT_EQ(page.result.lowerPlacements, rig.workbooks.toOpen.result.lowerPlacements);
    EXPECT_EQ(page.rules.clearanceMin, 150000);
    EXPECT_EQ(page.rules.clearanceTarget, 300000);
    // The saved result becomes the page's single, chosen alternative, so later evaluation uses the
    // file's target of 300000 and not the clearance in the current settings.
    ASSERT_EQ(page.alternatives.size(), 1u);
    EXPECT_EQ(page.alternatives[0].solveClearanceUm, 300000);
    EXPECT_EQ(page.alternatives[0].evaluationClearanceUm, 300000);
    EXPECT_EQ(page.chosenAlternative, 0);
    EXPECT_EQ(PageEvaluationClearance(page), 300000);
    EXPECT_EQ(page.activeViewPane, ViewPane::View3d);
    // Values are repaired one by one: the unusable angle becomes 45 and the speeds 35 and -3
    // become 20 and 1, while the valid -20 and 1.5 are kept.
    EXPECT_EQ(page.viewAngleH, 45.0f);
    EXPECT_EQ(page.viewAngleV, -20.0f);
    EXPECT_EQ(page.viewZoom, 1.5f);
    EXPECT_EQ(page.simMajorRpm, 20.0f);
    EXPECT_EQ(page.simMinorRpm, 1.0f);
    EXPECT_FALSE(page.needsSync);
    // Other solver calls may occur, so calls are told apart by quantities: one with exactly the
    // page's quantities would be a new solve of the page.
    for (const auto& call : rig.solver.Calls())  // the saved result is shown, not solved again
        EXPECT_NE(call.input.quantities, page.quantities) << "the opened page was solved";

    ASSERT_EQ(rig.session.inputs.size(), 1u);
    EXPECT_EQ(rig.session.inputs[0].second, QStringLiteral("layout_open"));
    ASSERT_FALSE(rig.session.steps.empty());
    const LoggedStep& step = rig.session.steps.back();
    EXPECT_EQ(step.op, QStringLiteral("OpenLayout"));
    EXPECT_EQ(step.summary, QStringLiteral("Open saved layout"));
    EXPECT_EQ(step.argsJson,
              QStringLiteral("{\"layoutId\":2,\"layoutName\":\"Night shift\",\"file\":\"%1\",\"armIndex\":0}")
                  .arg(rig.session.RegisterBundleInput(QStringLiteral("/plant/out/night.xlsx"), {})));
    EXPECT_EQ(rig.session.steps.size(), 1u);  // filling the page logged nothing
    // Logging must be switched back on once the page is filled, or the user's next steps would go
    // missing from the log.
    EXPECT_FALSE(rig.controller.Steps().IsQuiet());
}

// Neither the throw-away page Open starts from nor the opened page is solved; the opened page's
// probes are left to the workers (none here, so they wait until the page is settled).
TEST(LayoutFiles, OpenMakesNoSolverCall)
{
    FilesRig rig;
    QueuedDelivery delivery;
    rig.controller.Pipeline().SetProbeRunMode(ProbeRunMode::Sequential);
    rig.controller.Pipeline().Probes().SetProbeDelivery(&delivery);
    rig.workbooks.toOpen = SavedOnStraightArm(rig.masterdata);
    // Drops the calls made while the rig started, so that an empty list speaks for the opening
    // alone.
    rig.solver.ClearCalls();
    std::int32_t layoutId = -1;
    QString message;
    ASSERT_TRUE(rig.controller.OpenLayoutFile(QStringLiteral("/plant/out/night.xlsx"), layoutId, message,
                                              BundleRegistration::Register));
    EXPECT_TRUE(rig.solver.Calls().empty());
    EXPECT_TRUE(rig.controller.Pipeline().Probes().RowMarksPending(layoutId));

    // Settling runs the waiting probes. The repaired quantities 2, 0, 1, 0 add up to 3 and a probe
    // asks for one mold more, which gives the 4 expected below.
    rig.controller.Pipeline().Probes().SettleRowMarks(layoutId);
    EXPECT_FALSE(rig.solver.Calls().empty());
    for (const auto& call : rig.solver.Calls())  // probes only: one more than the saved quantities
        EXPECT_EQ(std::accumulate(call.input.quantities.begin(), call.input.quantities.end(), 0), 4);
}

TEST(LayoutFiles, OpenNoticesForOlderFilesAndMissingArms)
{
    struct Case {
        const char* what;
        std::function<void(SavedLayout&)> edit;
        QString notice;
        std::int32_t pane;
    } const cases[] = {
        {"without arm specs",
         [](SavedLayout& s) {
             s.useSavedSpecs = false;
             s.arms.clear();
         },
         QStringLiteral(
             "This is an older layout file. Arm geometry or rule settings were completed from current "
             "global data."),
         2},
        {"without options", [](SavedLayout& s) { s.optionsPresent = false; },
         QStringLiteral(
             "This is an older layout file. Arm geometry or rule settings were completed from current "
             "global data."),
         2},
        {"arm not found",
         [](SavedLayout& s) {
             // Two reasons for a notice at once: the missing arm takes precedence, and the
             // older-file text is not added to it.
             s.armIndex = -1;
             s.optionsPresent = false;
         },
         QStringLiteral("The saved arm model was not found in the current masterdata."), 2},
        {"offset arm in pane 1",
         [](SavedLayout& s) {
             // Arm 1 is an offset arm, which has no lower pane to activate, so the saved pane 1
             // falls back to 0 without a notice. A pane number out of range, such as 5, ends the
             // same way.
             s.armIndex = 1;
             s.activeViewPane = 1;
         },
         QString(), 0},
        {"pane 5", [](SavedLayout& s) { s.activeViewPane = 5; }, QString(), 0},
    };
    for (const Case& c : cases) {
        // A new rig for each case keeps pages, steps and inputs of one opening out of the next
        // one's checks.
        FilesRig rig;
        rig.workbooks.toOpen = SavedOnStraightArm(rig.masterdata);
        c.edit(rig.workbooks.toOpen);
        std::int32_t layoutId = 0;
        QString message;
        ASSERT_TRUE(rig.controller.OpenLayoutFile(QStringLiteral("/f.xlsx"), layoutId, message,
                                                  BundleRegistration::Skip))
            << c.what;
        EXPECT_EQ(message, c.notice) << c.what;
        EXPECT_EQ(rig.Page(layoutId).activeViewPane, static_cast<ViewPane>(c.pane)) << c.what;
        EXPECT_TRUE(rig.session.steps.empty()) << c.what;  // not registered: nothing logged
        EXPECT_TRUE(rig.session.inputs.empty()) << c.what;
    }

    FilesRig failing;
    failing.workbooks.failure = QStringLiteral("不是方案文件");
    failing.dialogs.fileAnswers = {QStringLiteral("/plant/out/broken.xlsx")};
    failing.controller.OpenButtonClick();
    EXPECT_EQ(failing.dialogs.messages, QStringList{QStringLiteral("不是方案文件")});
    // The failed opening leaves the original page alone; no half-filled page stays behind.
    EXPECT_EQ(failing.Pages().size(), 1u);
    EXPECT_TRUE(failing.session.steps.empty());
    EXPECT_TRUE(failing.session.inputs.empty());
}

TEST(LayoutFiles, SaveMasterWritesOnlyChangedSpecsAndMarksTheOtherPages)
{
    FilesRig rig;
    // Page 2 is never edited. It is there to show what a masterdata write does to the other pages.
    rig.controller.NewButtonClick();
    rig.view.ActivateTab(TabRef{TabKind::Layout, 1});
    QString error;
    EXPECT_EQ(rig.controller.SaveMasterFromActiveLayout(error),
              WriteOutcome::AllWritten);  // nothing to write
    EXPECT_TRUE(rig.workbooks.productWriteBacks.empty());
    const std::int32_t revision = rig.controller.Masterdata().Revision();

    rig.Page(1).molds.ChangeMold(0, [](MoldRecord& m) { m.weightKg = 150.0; });
    // A copy that only differs from the masterdata is not written: the edit on the page is.
    EXPECT_EQ(rig.controller.SaveMasterFromActiveLayout(error), WriteOutcome::AllWritten);
    EXPECT_TRUE(rig.workbooks.productWriteBacks.empty());
    MarkWhatIfEdit(rig.Page(1), 0, rig.controller.Masterdata().Data().molds[0]);
    // One answer for each of the next three calls: the first is declined, the second is confirmed
    // but its write fails, the third is confirmed and written.
    rig.dialogs.answers = {DialogAnswer::No, DialogAnswer::Yes, DialogAnswer::Yes};
    EXPECT_EQ(rig.controller.SaveMasterFromActiveLayout(error), WriteOutcome::NoneWritten);  // declined
    // A declined question and a failed write both return NoneWritten; the error text tells them
    // apart, being empty when the user declined.
    EXPECT_TRUE(error.isEmpty()) << error.toStdString();
    EXPECT_TRUE(rig.workbooks.productWriteBacks.empty());
    rig.workbooks.failure = QStringLiteral("产品规格已在内存中更新，但写回主数据表失败。");
    EXPECT_EQ(rig.controller.SaveMasterFromActiveLayout(error),
              WriteOutcome::NoneWritten);  // the write failed
    EXPECT_EQ(error, rig.workbooks.failure);
    // The double records an attempt even when it fails, hence one write-back here and two after
    // the successful call.
    EXPECT_EQ(rig.workbooks.productWriteBacks.size(), 1u);
    // The masterdata in memory changes after the workbook write succeeds, so a failure leaves both
    // the revision and the weight of 120 as they were.
    EXPECT_EQ(rig.controller.Masterdata().Revision(), revision);
    EXPECT_EQ(rig.controller.Masterdata().Data().molds[0].weightKg, 120.0);

    rig.workbooks.failure.clear();
    EXPECT_EQ(rig.controller.SaveMasterFromActiveLayout(error), WriteOutcome::AllWritten);
    ASSERT_EQ(rig.workbooks.productWriteBacks.size(), 2u);
    EXPECT_EQ(rig.workbooks.productWriteBacks[1].molds[0].weightKg, 150.0);
    EXPECT_EQ(rig.controller.Masterdata().Data().molds[0].weightKg, 150.0);
    EXPECT_EQ(rig.controller.Masterdata().Revision(), revision + 1);
    EXPECT_EQ(rig.view.pageCaptions[1], QStringLiteral("Layout 1"));
    // Page 2 still holds the old weight of 120 against the new 150 and is marked with a star; page
    // 1 already matches and is not.
    EXPECT_EQ(rig.view.pageCaptions[2], QStringLiteral("Layout 2 *"));

    rig.view.ActivateTab(TabRef{TabKind::Settings, 0});
    EXPECT_EQ(rig.controller.SaveMasterFromActiveLayout(error), WriteOutcome::NoneWritten);
    EXPECT_EQ(error, QStringLiteral("Please select a layout tab first."));
}

// The Open and Save dialogs start in the folder of the file last chosen in either, where a page
// with its own file still proposes that file.
TEST(LayoutFiles, TheFileDialogsStartInTheFolderUsedLast)
{
    FilesRig rig;
    rig.workbooks.toOpen = SavedOnStraightArm(rig.masterdata);
    rig.dialogs.fileAnswers = {QStringLiteral("/plant/night/shift.xlsx")};
    rig.controller.OpenButtonClick();
    rig.dialogs.fileAnswers = {QString()};  // cancelled: the folder stays
    rig.controller.OpenButtonClick();
    // Page 3 has no file of its own, so its save has to fall back on the folder last used.
    rig.controller.NewButtonClick();
    rig.dialogs.textAnswers = {QStringLiteral("Day")};
    rig.dialogs.fileAnswers = {QStringLiteral("/plant/day/day.xlsx")};
    rig.controller.SaveButtonClick();
    // Opening after a save shows that the two dialogs share one remembered folder, now /plant/day.
    rig.dialogs.fileAnswers = {QString()};
    rig.controller.OpenButtonClick();
    rig.view.ActivateTab(TabRef{TabKind::Layout, 2});  // the opened page
    rig.dialogs.textAnswers = {QStringLiteral("Night")};
    rig.dialogs.fileAnswers = {QString()};
    rig.controller.SaveButtonClick();

    ASSERT_EQ(rig.dialogs.fileRequests.size(), 5u);
    const std::vector<FileDialogRequest>& asked = rig.dialogs.fileRequests;
    EXPECT_EQ(asked[0].folder, QStringLiteral("/plant/data/wepz"));  // none chosen yet: the masterdata's
    EXPECT_EQ(asked[1].folder, QStringLiteral("/plant/night"));
    EXPECT_EQ(asked[2].folder, QStringLiteral("/plant/night"));
    EXPECT_EQ(asked[2].fileName, QStringLiteral("/plant/night/Day.xlsx"));
    EXPECT_EQ(asked[3].folder, QStringLiteral("/plant/day"));
    // Page 2 proposes its own file although the folder last used is /plant/day.
    EXPECT_EQ(asked[4].fileName, QStringLiteral("/plant/night/shift.xlsx"));
}
