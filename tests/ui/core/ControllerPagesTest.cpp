/*
 * Runs the controller against a rig of test doubles and checks the life of layout pages: opening,
 * naming, marking as stale, asking and syncing. The usual path is to fill in the rig, call Start,
 * raise a revision or load changed masterdata, and then activate a tab, which makes the controller
 * look at that page's copies. Results are read back from the page itself, the captions the view
 * was given, the questions the dialogs recorded and the steps the session logged. Settings and
 * language a first page must open with are set before Start, and an answer is queued before the
 * tab activation that asks for it.
 */
#include "tests/ui/support/UiTestDoubles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <type_traits>
#include <utility>

namespace {

// Outside the core the form and its pages are read-only, even through a mutable controller: a
// change goes through a handler or a named method, which applies the rules of a user's edit.
// Asked through a template, so the access is checked as it is at a call from outside the core.
template <typename Controller>
constexpr bool kWritesFormDirectly = (requires(Controller & c) { c.MutableState(); })
                                     || (requires(Controller & c) { c.MutablePage(1); })
                                     || (requires(Controller & c) { c.MutableActivePage(); })
                                     || (requires(Controller & c) { c.FindOwningLayout(ControlRef{}); });
// One of the four expressions compiling is enough to make the constant true, so exposing a single
// accessor stops the build instead of failing a test at run time.
static_assert(!kWritesFormDirectly<MainController>);
// Asked on a non-const controller on purpose: an added non-const overload returning a mutable
// reference would be picked here and would break the comparison.
static_assert(std::is_same_v<decltype(std::declval<MainController&>().State()), const MainFormState&>);
static_assert(std::is_same_v<decltype(std::declval<MainController&>().FindPage(1)), const LayoutPage*>);
static_assert(
    std::is_same_v<decltype(std::declval<MainController&>().FindActiveLayoutPage()), const LayoutPage*>);

// Only the revisions moved here: no value differs, and the question says so.
const QString kMasterdataOnly = QStringLiteral(
    "Global masterdata changed after this layout was created (this layout -> masterdata):\r\n\r\n"
    "No value differs from this layout's copy.\r\n\r\nClick Yes to sync and recalculate, which discards "
    "this layout's own what-if edits, or No to keep the current copy.");
// The only one of the three texts without a paragraph on differing values, since that paragraph
// compares masterdata and only settings moved here.
const QString kSettingsOnly = QStringLiteral(
    "Global settings changed after this layout was created.\r\n\r\nClick Yes "
    "to sync and recalculate, or No to keep "
    "the current copy.");
const QString kBoth = QStringLiteral(
    "Global masterdata or settings changed after this layout was created (this layout -> "
    "masterdata):\r\n\r\nNo value differs from this layout's copy.\r\n\r\nClick Yes to sync this layout "
    "from global data and recalculate, which discards this layout's own what-if edits.\r\nClick No to keep "
    "the current layout copy.");

// Takes the page out of the controller's list and then its tab out of the view. The two are held
// separately, so leaving out either step would leave a tab without a page or a page without a tab.
void ClosePage(ControllerRig& rig, std::int32_t layoutId)
{
    rig.Pages().Remove(layoutId);
    rig.view.RemovePageTab(layoutId);
}

}  // namespace

TEST(ControllerPages, StartUpOpensTheFirstPageWithTheSnapshotAndStartsTheSession)
{
    ControllerRig rig;
    // Has to precede Start: the first page is opened there and takes its rules from the settings,
    // which is why 150000 is expected in the page's rules below.
    rig.settings.solve.clearanceMin = 150000;
    rig.Start();
    EXPECT_EQ(rig.view.caption, QStringLiteral("Halvorsett V0.6.1"));
    EXPECT_EQ(rig.view.statusText, QStringLiteral("masterdata.xlsx | 4 molds | 2 machines (2 arm records)"));
    // Comparing whole vectors pins the order in which the controls are built as well as their
    // number, so a reordered start-up fails here.
    EXPECT_EQ(rig.view.built,
              (std::vector<StartupControls>{StartupControls::ButtonStyles, StartupControls::HeaderToolBar,
                                            StartupControls::SettingsTab, StartupControls::ColorPopup,
                                            StartupControls::MasterdataTabs}));
    ASSERT_EQ(rig.Pages().size(), 1u);
    const LayoutPage& page = rig.Page(1);
    EXPECT_EQ(page.layoutName, QStringLiteral("Layout 1"));
    EXPECT_EQ(rig.view.pageCaptions[1], QStringLiteral("Layout 1"));
    EXPECT_EQ(rig.view.activeTab, (TabRef{TabKind::Layout, 1}));
    EXPECT_EQ(page.molds, rig.masterdata.molds);
    EXPECT_EQ(page.quantities, (std::vector<std::int32_t>{0, 0, 0, 0}));
    EXPECT_EQ(page.selectedArm, 0);
    EXPECT_EQ(page.rules.clearanceMin, 150000);
    EXPECT_EQ(page.rules.qCn, UiLanguage::English);  // the page's messages follow the run's language
    // The opening state is itself a history entry, at index 0, so the first edit already has
    // something to undo to.
    EXPECT_EQ(page.editHistory.size(), 1u);
    EXPECT_EQ(page.editHistoryIndex, 0);
    ASSERT_EQ(rig.session.starts.size(), 1u);
    EXPECT_EQ(rig.session.starts[0],
              (SessionStart{QStringLiteral("Halvorsett V0.6.1"), QStringLiteral("Boot"),
                            rig.masterdata.workbookPath, QStringLiteral("masterdata"), true}));
    EXPECT_TRUE(rig.session.steps.empty());  // opening the first page logs nothing
}

TEST(ControllerPages, IdsAreNeverReusedAndNamesFollowTheLanguage)
{
    for (const std::uint8_t language : {0, 1}) {
        ControllerRig rig;
        rig.profile.language = UiLanguageFromFlag(language);
        rig.Start();
        // No page is left after this. Numbering by the lowest free id or by the page count plus
        // one would give 1 again, while the controller must give 2.
        ClosePage(rig, 1);
        const std::int32_t second = rig.controller.NewLayoutPage();
        EXPECT_EQ(second, 2);
        EXPECT_EQ(rig.Page(2).layoutName,
                  language == 1 ? QStringLiteral("方案 2") : QStringLiteral("Layout 2"));
        // With an empty name the caption falls back to the default built from the page's id and
        // the run's language, so page 2 still reads as number 2 although it is the only page open.
        rig.Page(2).layoutName.clear();
        rig.controller.UpdateLayoutTabCaption(2);
        EXPECT_EQ(rig.view.pageCaptions[2],
                  language == 1 ? QStringLiteral("方案 2") : QStringLiteral("Layout 2"));
        EXPECT_EQ(rig.controller.ActiveLayoutId(), 2);
        EXPECT_EQ(rig.controller.FindPage(1), nullptr);
    }
}

TEST(ControllerPages, StalePagesAskWithTheTextOfWhatChanged)
{
    struct Case {
        bool masterdata;
        bool settings;
        const QString& text;
    };
    const Case cases[] = {{true, false, kMasterdataOnly}, {false, true, kSettingsOnly}, {true, true, kBoth}};
    for (const Case& c : cases) {
        ControllerRig rig;
        rig.Start();
        // Page 1 must not be the active one, or activating it below would be no change of tab.
        // Both pages exist before the revision is raised, so both fall behind it and get the star.
        rig.controller.NewLayoutPage();  // page 2 becomes active
        if (c.masterdata)
            rig.controller.ArrangeForTests().masterdata.RaiseRevisionForTests();
        if (c.settings)
            rig.controller.ArrangeForTests().settings.RaiseRevisionForTests();
        rig.controller.UpdateAllLayoutTabCaptions();
        EXPECT_EQ(rig.view.pageCaptions[1], QStringLiteral("Layout 1 *"));
        EXPECT_EQ(rig.view.pageCaptions[2], QStringLiteral("Layout 2 *"));

        // The question is asked inside ActivateTab, so the answer must be waiting before that
        // call.
        rig.dialogs.answers = {DialogAnswer::No};
        rig.view.ActivateTab({TabKind::Layout, 1});
        // One question is expected even when both revisions moved; the combined text covers both.
        ASSERT_EQ(rig.dialogs.asked.size(), 1u);
        EXPECT_EQ(rig.dialogs.asked[0], c.text);
        EXPECT_EQ(rig.view.pageCaptions[1],
                  QStringLiteral("Layout 1"));  // declined: this page only
        EXPECT_EQ(rig.view.pageCaptions[2], QStringLiteral("Layout 2 *"));
        // The flag must be down again once the dialog has been answered, also on the declining
        // path.
        EXPECT_FALSE(rig.State().RevisionPromptOpen);
        EXPECT_TRUE(rig.session.steps.empty());
    }
}

TEST(ControllerPages, ChineseRunAsksInChinese)
{
    ControllerRig rig;
    rig.profile.language = UiLanguage::Chinese;
    rig.Start();
    rig.controller.NewLayoutPage();
    // Both revisions are raised, so the expected text is the Chinese counterpart of the combined
    // question.
    rig.controller.ArrangeForTests().masterdata.RaiseRevisionForTests();
    rig.controller.ArrangeForTests().settings.RaiseRevisionForTests();
    rig.view.ActivateTab({TabKind::Layout, 1});
    ASSERT_EQ(rig.dialogs.asked.size(), 1u);
    EXPECT_EQ(rig.dialogs.asked[0],
              QStringLiteral("全局主数据或设置已经更改（本页值 -> 主数据值）：\r\n\r\n"
                             "没有与本页副本不同的数值。\r\n\r\n点击 Yes "
                             "将当前方案与全局数据同步并重新求解（本页自己的规格修改将被丢弃）。"
                             "\r\n点击 No 保持当前方案的数据副本。"));
    EXPECT_EQ(rig.view.pageCaptions[1],
              QStringLiteral("方案 1"));  // closing the dialog declines
}

TEST(ControllerPages, AcceptedSyncTakesTheNewMasterdataAndKeepsQuantitiesOfMoldsThatRemain)
{
    ControllerRig rig;
    rig.Start();
    // Four distinct positions to follow through the sync: dropping the last mold must take its 3
    // along and leave {2, 1, 0} for the molds that remain.
    rig.Page(1).quantities = {2, 1, 0, 3};
    rig.Page(1).selectedArm = 1;
    rig.controller.NewLayoutPage();

    MasterData changed = rig.controller.Masterdata().Data();
    changed.molds.pop_back();
    changed.arms.pop_back();
    // Page 1 is inactive and keeps its old copies until its tab is activated and the question is
    // answered with Yes.
    rig.controller.ArrangeForTests().masterdata.Load(changed);
    rig.dialogs.answers = {DialogAnswer::Yes};
    rig.view.ActivateTab({TabKind::Layout, 1});
    const LayoutPage& page = rig.Page(1);
    EXPECT_EQ(page.quantities, (std::vector<std::int32_t>{2, 1, 0}));
    EXPECT_EQ(page.molds.size(), 3u);
    EXPECT_EQ(page.selectedArm, 0);  // the offset arm went away
    EXPECT_EQ(page.masterdataRevisionSeen, rig.controller.Masterdata().Revision());
    // The mold rows went from four to three, so the page's list has to be rebuilt, and once is
    // enough.
    EXPECT_EQ(rig.view.listRebuilds[1], 1);
    EXPECT_EQ(rig.view.pageCaptions[1], QStringLiteral("Layout 1"));

    // Without arms the page selects none.
    changed.arms.clear();
    // Page 2 has seen neither load. Its single sync must go straight to the latest data, where
    // index 0 is no longer valid either, so the selection becomes -1.
    rig.controller.ArrangeForTests().masterdata.Load(changed);
    rig.dialogs.answers = {DialogAnswer::Yes};
    rig.view.ActivateTab({TabKind::Layout, 2});
    EXPECT_EQ(rig.Page(2).selectedArm, -1);
    EXPECT_EQ(rig.Page(2).result.reason, QStringLiteral("Please select a arm model."));
}

// A page whose molds are its own (a scheduler handoff's) keeps them when the masterdata changes:
// it is neither marked nor asked, and a settings change still is.
TEST(ControllerPages, APageWithItsOwnMoldsTakesNoMasterdataSync)
{
    ControllerRig rig;
    rig.Start();
    rig.Page(1).moldsOwn = true;
    rig.Page(1).molds.ChangeMold(0, [](MoldRecord& m) { m.name = QStringLiteral("Handoff tank"); });
    // A copy taken after the rename and before the masterdata changes, so later comparisons show
    // whether any sync touched the page's molds.
    const std::vector<MoldRecord> own(rig.Page(1).molds.begin(), rig.Page(1).molds.end());
    rig.controller.NewLayoutPage();  // page 2 becomes active

    MasterData changed = rig.controller.Masterdata().Data();
    // A real difference in value, not just a newer revision: page 2, which follows the masterdata,
    // must get the star from the same load that leaves page 1 unmarked.
    changed.molds[0].weightKg += 5.0;
    rig.controller.ArrangeForTests().masterdata.Load(changed);
    rig.controller.UpdateAllLayoutTabCaptions();
    EXPECT_EQ(rig.view.pageCaptions[1], QStringLiteral("Layout 1"));
    EXPECT_EQ(rig.view.pageCaptions[2], QStringLiteral("Layout 2 *"));
    rig.view.ActivateTab({TabKind::Layout, 1});
    EXPECT_TRUE(rig.dialogs.asked.isEmpty());
    EXPECT_TRUE(std::equal(own.begin(), own.end(), rig.Page(1).molds.begin(), rig.Page(1).molds.end()));
    // Its molds were never the masterdata's: the spec note does not call them an older copy.
    rig.controller.RefreshLayout(1, SolveStep::Skip, HistoryStep::Reset);
    EXPECT_EQ(rig.view.shownPages[1].view.status.specNote,
              QStringLiteral("This page's molds are its own (a scheduler handoff's): Reload takes the "
                             "masterdata's."));

    rig.controller.ArrangeForTests().settings.RaiseRevisionForTests();
    rig.controller.UpdateAllLayoutTabCaptions();
    EXPECT_EQ(rig.view.pageCaptions[1], QStringLiteral("Layout 1 *"));
    rig.dialogs.answers = {DialogAnswer::Yes};
    // Page 1 is active, so another tab must be visited before it can be activated again. Page 2 is
    // stale too and asks its own question, which is cleared so that the count below belongs to
    // page 1 alone.
    rig.view.ActivateTab({TabKind::Layout, 2});
    rig.dialogs.asked.clear();
    rig.dialogs.answers = {DialogAnswer::Yes};
    rig.view.ActivateTab({TabKind::Layout, 1});
    ASSERT_EQ(rig.dialogs.asked.size(), 1);
    // The masterdata has moved as well since this page was created, yet the question names
    // settings only, because the page does not follow the masterdata.
    EXPECT_EQ(rig.dialogs.asked[0], kSettingsOnly);
    EXPECT_TRUE(std::equal(own.begin(), own.end(), rig.Page(1).molds.begin(), rig.Page(1).molds.end()));
    EXPECT_EQ(rig.view.pageCaptions[1], QStringLiteral("Layout 1"));
}

TEST(ControllerPages, ReplayModeSyncsWithoutAsking)
{
    ControllerRig rig;
    rig.Start({QStringLiteral("--replay"), QStringLiteral("steps.txt")});
    rig.controller.NewLayoutPage();
    rig.controller.ArrangeForTests().settings.RaiseRevisionForTests();
    // Written after page 1 was opened, so the page can only show 300000 by taking the settings
    // again in the sync. No answer is queued, since a replay must not wait for one.
    rig.settings.solve.clearanceTarget = 300000;
    rig.view.ActivateTab({TabKind::Layout, 1});
    EXPECT_TRUE(rig.dialogs.asked.isEmpty());
    EXPECT_EQ(rig.Page(1).rules.clearanceTarget, 300000);
    EXPECT_EQ(rig.Page(1).settingsRevisionSeen, 1);
    EXPECT_EQ(rig.session.starts.back().sourceType, QStringLiteral("Replay"));
    // The file was given as a bare name, and the session records it as a full path.
    EXPECT_EQ(rig.session.starts.back().sourceFile, QStringLiteral("/plant/work/steps.txt"));
}

TEST(ControllerPages, ANestedRefreshInsideAGuardedRegionWakesNoHandler)
{
    ControllerRig rig;
    rig.Start();
    LayoutPage& page = rig.Page(1);
    page.quantities = {1, 1, 0, 0};
    int liveWrites = 0;
    rig.view.onControlWritten = [&](const ControlRef&) {
        // Counts a write only if the flag is down at that moment. Such a write could wake a change
        // handler as though a user had edited the control.
        liveWrites += rig.State().SuppressHandlers ? 0 : 1;
    };
    {
        ScopedFlag outer(rig.State().SuppressHandlers);
        rig.controller.RefreshLayout(1, SolveStep::Solve,
                                     HistoryStep::Reset);  // sets and ends its own guards
        // The inner guards must put back the value they found. If they simply lowered the flag,
        // the rest of this outer region would run unguarded.
        EXPECT_TRUE(rig.State().SuppressHandlers);
        // Handlers that arrive now return at once: the combo choice changes nothing, the stale page is
        // not prompted.
        rig.view.itemIndexes[ControlRef{ControlKind::ClearanceCombo, 1}] = 1;
        // Two alternatives make index 1 a valid choice, so only the raised flag can be the reason
        // that the choice below is ignored.
        rig.Page(1).alternatives.resize(2);
        rig.controller.ClearanceComboChange(ControlRef{ControlKind::ClearanceCombo, 1});
        EXPECT_EQ(rig.Page(1).chosenAlternative, 0);
        rig.controller.ArrangeForTests().settings.RaiseRevisionForTests();
        rig.controller.TabControlMainChange();
        EXPECT_TRUE(rig.dialogs.asked.isEmpty());
    }
    EXPECT_FALSE(rig.State().SuppressHandlers);
    EXPECT_EQ(liveWrites, 0);
    EXPECT_TRUE(rig.session.steps.empty());
}
