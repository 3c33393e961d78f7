/*
 * Checks the header toolbar on two levels. The layout tests call BuildToolbarLayout and
 * WrapToolbarLayout and compare widths, places and rows. The others use an EditRig, change its
 * page or click a command, let the pipeline refresh the views, and read the resulting state from
 * rig.view.toolbar. Number boxes are written straight into the view, so a test must call the
 * matching change handler itself. Several tests compare a second rig driven by another route, to
 * show that both routes log the same steps.
 */
#include "tests/ui/core/EditRig.h"
#include "ui/core/HeaderToolbar.h"
#include "ui/core/WhatIfEdits.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <map>
#include <optional>
#include <utility>

namespace {

// Returns the first item with exactly this caption, or null. The pointer refers into the given
// layout, which must stay alive while it is used.
const ToolbarItem* Find(const ToolbarLayout& layout, const QString& caption)
{
    for (const ToolbarItem& item : layout.items)
        if (item.caption == caption)
            return &item;
    return nullptr;
}

// Shows a value in a toolbar box without raising a change event. The reference has page id 0, as
// the boxes belong to the toolbar and not to a page, and the enum value serves as the index.
void SetBox(EditRig& rig, ToolbarBox box, double value)
{
    rig.view.boxes[ControlRef{ControlKind::ToolbarBox, 0, static_cast<std::int32_t>(box), 0}] =
        NumberBoxShowing(ToolbarBoxModel(box), value);
}

}  // namespace

TEST(HeaderToolbar, WidthsFollowTheCaptionEstimateInBothLanguages)
{
    struct Case {
        UiLanguage language;
        const char16_t* caption;
        int width;
    };
    // The widths are whole pixels from an estimate, not from a font, so they hold on any machine.
    // A changed estimate or caption needs new numbers here.
    const Case cases[] = {
        {UiLanguage::English, u"New", 38},       {UiLanguage::English, u"Close", 49},
        {UiLanguage::English, u"Rotate", 56},    {UiLanguage::English, u"To Upper", 67},
        {UiLanguage::English, u"3D:", 28},       {UiLanguage::English, u"H", 14},
        {UiLanguage::English, u"Products:", 70}, {UiLanguage::English, u"Edit Specs", 93},
        {UiLanguage::English, u"Reload", 56},    {UiLanguage::English, u"Save Master", 88},
        {UiLanguage::Chinese, u"新建", 39},      {UiLanguage::Chinese, u"到上盘", 52},
        {UiLanguage::Chinese, u"三维图：", 51},  {UiLanguage::Chinese, u"编辑规格", 76},
        {UiLanguage::Chinese, u"重新读入", 64},  {UiLanguage::Chinese, u"主", 14},
    };
    for (const Case& c : cases) {
        const ToolbarLayout layout = BuildToolbarLayout(c.language);
        const QString caption = QString::fromUtf16(c.caption);
        const ToolbarItem* item = Find(layout, caption);
        ASSERT_NE(item, nullptr) << caption.toStdString();
        EXPECT_EQ(item->width, c.width) << caption.toStdString();
    }

    const ToolbarLayout english = BuildToolbarLayout(UiLanguage::English);
    ASSERT_EQ(english.items.size(), 30u);
    // Adds up the strip as the items go by: each one starts where the previous one ended plus a
    // gap of 4, so an item 38 wide at 0 puts the next at 42.
    std::int32_t x = 0;
    int boxes = 0;
    for (const ToolbarItem& item : english.items) {
        EXPECT_EQ(item.x, x) << item.caption.toStdString();
        x += item.width + 4;
        if (item.kind == ToolbarItemKind::NumberBox) {
            // The counter tells the boxes apart by order: the first two hold the angles and are 35
            // wide, the later ones hold the speeds and are 30.
            EXPECT_EQ(item.width, boxes++ < 2 ? 35 : 30);  // "999" and "20" with their minimums
        }
        if (item.kind == ToolbarItemKind::Separator) {
            EXPECT_EQ(item.width, 10);
        }
        // Save is the single command with the secondary look; labels, boxes and separators count
        // as quiet too.
        EXPECT_EQ(item.role,
                  item.file == ToolbarFileCommand::Save ? ButtonRole::Secondary : ButtonRole::Quiet);
    }
    // The sum still includes the gap after the last item, so the strip width does as well.
    EXPECT_EQ(english.stripWidth, x);
}

TEST(HeaderToolbar, WithoutAPageEveryPageCommandIsOffAndTheBoxesShowTheirDefaults)
{
    EditRig rig;
    // Values unlike the defaults are put on the page, so that the later check for the defaults
    // shows that nothing of the page lingers.
    rig.P().viewAngleH = 120;
    rig.P().simMajorRpm = 55;  // shown limited to 20
    rig.controller.Pipeline().Views().RefreshLayoutViews(rig.P());
    EXPECT_TRUE(rig.view.toolbar.pageActive);
    EXPECT_TRUE(rig.view.toolbar.sim);
    // The page is not playing, so Stop is off and Sim carries the primary look.
    EXPECT_FALSE(rig.view.toolbar.stop);
    EXPECT_EQ(rig.view.toolbar.simRole, ButtonRole::Primary);
    EXPECT_EQ(rig.view.toolbar.boxValues[0], 120);
    EXPECT_EQ(rig.view.toolbar.boxValues[2], 20);
    EXPECT_FALSE(rig.view.toolbar.reload);  // the page's specs match the masterdata

    // The settings tab has no layout page behind it, so from here the toolbar has nothing to act
    // on although page 1 still exists.
    rig.view.ActivateTab(TabRef{TabKind::Settings});
    rig.controller.TabControlMainChange();
    const ToolbarView& off = rig.view.toolbar;
    EXPECT_FALSE(off.pageActive || off.editSpecsEnabled || off.boxesEnabled);
    for (ToolbarTag tag : {ToolbarTag::Undo, ToolbarTag::Redo, ToolbarTag::Rotate, ToolbarTag::ToUpper,
                           ToolbarTag::ToLower, ToolbarTag::Reset3d, ToolbarTag::Sim, ToolbarTag::Stop,
                           ToolbarTag::Step, ToolbarTag::Reload, ToolbarTag::SaveMaster})
        EXPECT_FALSE(ToolbarButtonEnabled(off, tag)) << static_cast<int>(tag);
    EXPECT_TRUE(ToolbarButtonEnabled(off, ToolbarTag::None));  // the file commands
    // In order: horizontal angle, vertical angle, major speed and minor speed. The page's 120 and
    // 55 are gone.
    EXPECT_EQ(off.boxValues, (std::array<double, 4>{45, 25, 4, 1}));
    EXPECT_EQ(off.simRole, ButtonRole::Secondary);

    rig.session.steps.clear();
    // The click is sent although the button is off. The handler has to refuse by itself, so page 1
    // neither plays nor logs a step.
    rig.controller.ToolbarButtonClick(ToolbarTag::Sim);
    EXPECT_FALSE(rig.P().simPlaying);
    EXPECT_TRUE(rig.session.steps.empty());
}

TEST(HeaderToolbar, CommandsRunThePageButtonsHandlersAndLogTheSameSteps)
{
    EditRig viaPage;
    EditRig viaToolbar;
    // Both rigs get the same drag first, so that there is an edit to undo. Tank A's centre at -500
    // mm lies at 214 - 50 = 164 pixels, and 10 pixels are 100 mm.
    for (EditRig* rig : {&viaPage, &viaToolbar})
        rig->Drag(EditRig::Upper(), {{164, 164}, {154, 164}});  // Tank A 100 mm to the left
    viaPage.controller.UndoButtonClick(EditRig::Button());
    viaPage.controller.PlaySimClick(EditRig::Button());
    viaToolbar.controller.ToolbarButtonClick(ToolbarTag::Undo);
    viaToolbar.controller.ToolbarButtonClick(ToolbarTag::Sim);
    ASSERT_EQ(viaToolbar.Ops(), (QStringList{"MoveRect", "UndoEdit", "Play3dSim"}));
    // The logged control must be equal too, so the log does not show whether a command came from
    // the page or from the toolbar.
    for (std::size_t i = 0; i < viaPage.session.steps.size(); ++i) {
        EXPECT_EQ(viaToolbar.session.steps[i].argsJson, viaPage.session.steps[i].argsJson);
        EXPECT_EQ(viaToolbar.session.steps[i].control, viaPage.session.steps[i].control);
    }
    // While it plays, Stop is the primary command and Sim the secondary one.
    EXPECT_EQ(viaToolbar.view.toolbar.stopRole, ButtonRole::Primary);
    EXPECT_EQ(viaToolbar.view.toolbar.simRole, ButtonRole::Secondary);
    EXPECT_TRUE(viaToolbar.view.toolbar.stop);
    EXPECT_FALSE(viaToolbar.view.toolbar.sim);
    // Stopping swaps the two looks back, which makes Sim the primary command again.
    viaToolbar.controller.ToolbarButtonClick(ToolbarTag::Stop);
    EXPECT_FALSE(viaToolbar.P().simPlaying);
    EXPECT_EQ(viaToolbar.view.toolbar.simRole, ButtonRole::Primary);
}

TEST(HeaderToolbar, AngleAndSpeedBoxesSetTheActivePageAsTyped)
{
    EditRig rig;
    // The angle is taken as typed: 400 is neither limited nor turned into 40.
    SetBox(rig, ToolbarBox::AngleH, 400);
    SetBox(rig, ToolbarBox::AngleV, std::nan(""));  // ignored
    // One call reads both angle boxes. The unusable number leaves the vertical angle at 25, and
    // the two boxes together give a single step.
    rig.controller.ToolbarView3dEditChange();
    EXPECT_EQ(rig.P().viewAngleH, 400.0f);
    EXPECT_EQ(rig.P().viewAngleV, 25.0f);
    ASSERT_EQ(rig.session.steps.size(), 1u);
    EXPECT_EQ(rig.session.steps[0].op, QStringLiteral("Set3dView"));
    EXPECT_EQ(
        rig.session.steps[0].argsJson,
        QStringLiteral("{\"layoutId\":1,\"view\":\"3d\",\"angleH\":400.0,\"angleV\":25.0,\"zoom\":1.00}"));

    // Speeds, unlike angles, are limited to the range 0 to 20, so 25 becomes 20 and -3 becomes 0.
    // The limited values reach the page, the log and the box itself.
    SetBox(rig, ToolbarBox::MajorRpm, 25);
    SetBox(rig, ToolbarBox::MinorRpm, -3);
    // The sender is the major speed box, yet the minor speed is read as well, so both change in
    // one step.
    rig.controller.SimSpeedEditChange(ControlRef{ControlKind::ToolbarBox, 0, 2, 0});
    EXPECT_EQ(rig.P().simMajorRpm, 20.0f);
    EXPECT_EQ(rig.P().simMinorRpm, 0.0f);
    EXPECT_EQ(rig.view.toolbar.boxValues[2], 20);
    ASSERT_EQ(rig.session.steps.size(), 2u);
    EXPECT_EQ(rig.session.steps[1].op, QStringLiteral("Set3dSimSpeed"));
    EXPECT_EQ(rig.session.steps[1].argsJson,
              QStringLiteral("{\"layoutId\":1,\"majorRpm\":20.0,\"minorRpm\":0.0}"));
    EXPECT_EQ(rig.session.steps[1].control.kind, ControlKind::None);  // no picture

    // While the toolbar is being filled the boxes' handlers do nothing.
    {
        // The flag holds until the end of the block. The 10 written here stays unread, so the page
        // keeps 400 and the log keeps its two steps. Otherwise filling the boxes from a page would
        // count as typing.
        ScopedFlag quiet(rig.State().SuppressHandlers);
        SetBox(rig, ToolbarBox::AngleH, 10);
        rig.controller.ToolbarView3dEditChange();
        rig.controller.SimSpeedEditChange(ControlRef{ControlKind::ToolbarBox, 0, 2, 0});
    }
    EXPECT_EQ(rig.P().viewAngleH, 400.0f);
    EXPECT_EQ(rig.session.steps.size(), 2u);
}

TEST(HeaderToolbar, EditButtonsFollowPaneSelectionHistoryAndArm)
{
    EditRig rig;
    // Every solve comes back as not feasible. The toolbar probes a move to the other spider with a
    // solve, so this answer keeps To Lower off even with a copy selected.
    rig.solver.answer = [](PageSolveKind, const PageSolveInput&) {
        LayoutResult refused = TwoSpiderResult();
        refused.feasible = false;
        return refused;
    };
    // With nothing selected and one entry in the history there is nothing to undo, turn or move.
    rig.controller.Pipeline().Views().RefreshLayoutViews(rig.P());
    EXPECT_FALSE(rig.view.toolbar.undo || rig.view.toolbar.rotate || rig.view.toolbar.toLower);

    rig.Drag(EditRig::Upper(), {{164, 164}, {154, 164}});  // selects Tank A and moves it: one edit
    EXPECT_TRUE(rig.view.toolbar.undo);
    EXPECT_FALSE(rig.view.toolbar.redo);
    EXPECT_TRUE(rig.view.toolbar.rotate);
    EXPECT_FALSE(rig.view.toolbar.toUpper);  // already on the upper spider
    EXPECT_FALSE(rig.view.toolbar.toLower);  // the probe's solve leaves copies out

    // The 3D pane takes undo, redo and the edit commands away whatever the history holds.
    rig.controller.Layout3dMouseDown(EditRig::View3d(), MouseButton::Left, 10, 10);
    rig.controller.Layout3dMouseUp(EditRig::View3d(), MouseButton::Left, 10, 10);
    EXPECT_FALSE(rig.view.toolbar.undo || rig.view.toolbar.rotate);

    // Without a valid arm nothing may move or turn.
    rig.P().activeViewPane = ViewPane::Upper2d;
    // The masterdata has two arm records, so index 7 names none.
    rig.P().selectedArm = 7;
    rig.controller.Pipeline().Views().RefreshLayoutViews(rig.P());
    EXPECT_FALSE(rig.view.toolbar.rotate || rig.view.toolbar.toLower);
    // The command is sent in spite of its disabled button, and the copy must stay unturned.
    rig.controller.ToolbarButtonClick(ToolbarTag::Rotate);
    EXPECT_FALSE(rig.P().result.upperPlacements[0].rotated);
}

TEST(HeaderToolbar, AnOffsetArmNeverOffersAMoveToTheOtherSpider)
{
    EditRig rig(0, SingleSpiderResult());
    // The solver accepts whatever it is asked, so a move that stays off cannot be put down to a
    // refused probe. Turning is still offered for the same selection.
    rig.solver.answer = [](PageSolveKind, const PageSolveInput&) { return SingleSpiderResult(); };
    // Arm 1 is the offset arm, whose copies are all in the single list, so there is no other
    // spider to move to.
    rig.P().selectedArm = 1;
    rig.P().selectedRectIndex = 0;
    rig.P().dragActive = true;  // even during a drag
    rig.controller.Pipeline().Views().RefreshLayoutViews(rig.P());
    EXPECT_TRUE(rig.view.toolbar.rotate);
    EXPECT_FALSE(rig.view.toolbar.toUpper || rig.view.toolbar.toLower);
}

TEST(HeaderToolbar, ReloadAndSaveMasterWakeWhenThePageSpecsDiffer)
{
    EditRig rig;
    // Adds 0.04 kg to the page's own copy of mold 0. Both commands compare that copy with the
    // masterdata, and a difference this small counts as none.
    rig.P().molds.ChangeMold(0, [](MoldRecord& m) { m.weightKg += 0.04; });  // within the weight tolerance
    rig.controller.Pipeline().Views().UpdateToolBarState();
    EXPECT_FALSE(rig.view.toolbar.reload);
    // Together with the first change the copy is now 0.54 kg off, which is beyond the tolerance.
    rig.P().molds.ChangeMold(0, [](MoldRecord& m) { m.weightKg += 0.5; });
    rig.controller.Pipeline().Views().RefreshPageTexts(rig.P());
    EXPECT_TRUE(rig.view.toolbar.reload);
    // A copy that differs without an edit on the page (a declined sync) has nothing to write.
    EXPECT_FALSE(rig.view.toolbar.saveMaster);
    EXPECT_TRUE(rig.P().view.status.specNoteVisible);
    EXPECT_EQ(
        rig.P().view.status.specNote,
        QStringLiteral("This page keeps older specs than the masterdata: Reload takes the masterdata's."));
    // Records mold 0 as edited on this page, with the masterdata's record passed along. The weight
    // does not change, but Save Master wakes up and the note changes its wording, so both depend
    // on this mark and not on the difference alone.
    MarkWhatIfEdit(rig.P(), 0, rig.controller.Masterdata().Data().molds[0]);
    rig.controller.Pipeline().Views().RefreshPageTexts(rig.P());
    EXPECT_TRUE(rig.view.toolbar.saveMaster);
    EXPECT_EQ(rig.P().view.status.specNote,
              QStringLiteral("Local spec override: Reload discards; Save Master writes to masterdata."));

    // Reload would discard the page's own edit: it asks first, naming it, and No keeps it.
    const double edited = rig.P().molds[0].weightKg;
    // The answer is queued before the click, because the handler asks its question while it runs.
    rig.dialogs.answers = {DialogAnswer::No};
    rig.controller.ToolbarButtonClick(ToolbarTag::Reload);
    EXPECT_EQ(rig.P().molds[0].weightKg, edited);
    ASSERT_FALSE(rig.dialogs.asked.isEmpty());
    EXPECT_TRUE(rig.dialogs.asked.back().startsWith(
        QStringLiteral("Reload discards these values edited on the page \"Layout 1\" (page -> masterdata):")))
        << rig.dialogs.asked.back().toStdString();
    // After Yes the page takes the masterdata's weight. The difference and the mark are gone, so
    // Reload and the note go off together.
    rig.dialogs.answers = {DialogAnswer::Yes};
    rig.controller.ToolbarButtonClick(ToolbarTag::Reload);
    EXPECT_EQ(rig.P().molds[0].weightKg, rig.controller.Masterdata().Data().molds[0].weightKg);
    EXPECT_FALSE(rig.view.toolbar.reload);
    EXPECT_FALSE(rig.P().view.status.specNoteVisible);
    // The questions were enough: neither of the two clicks brought up a separate message.
    EXPECT_TRUE(rig.dialogs.messages.isEmpty());

    // The masterdata changed in place (as the Mold Data grid changes it) while the page kept its
    // very list: the page's copy now differs.
    {
        // Changes a copy and loads it back, going past the grid's handlers, so nothing has told
        // the page or the toolbar yet.
        MasterData changed = rig.controller.Masterdata().Data();
        changed.molds[0].weightKg += 5.0;
        rig.controller.ArrangeForTests().masterdata.Load(changed);
    }
    // The toolbar state and the note are brought up to date by separate calls, and each must
    // notice the difference.
    rig.controller.Pipeline().Views().UpdateToolBarState();
    EXPECT_TRUE(rig.view.toolbar.reload);
    rig.controller.Pipeline().Views().UpdateSpecOverrideNote(rig.P());
    EXPECT_TRUE(rig.P().view.status.specNoteVisible);
}

// A window too narrow for the strip gets the strip in rows: groups keep their inner spacing and
// order, nothing passes the right edge, a separator only stands between two groups of one row, and
// the status label has room on the last row. Wide enough, the strip keeps its single-row places.
TEST(HeaderToolbar, TheStripWrapsIntoRowsWithoutCuttingAnything)
{
    for (const UiLanguage language : {UiLanguage::English, UiLanguage::Chinese}) {
        const ToolbarLayout layout = BuildToolbarLayout(language);
        // The narrowest window in which the strip can still be laid out; it is used below as the
        // hardest case.
        const std::int32_t minimum = ToolbarMinimumWidth(layout);
        struct Case {
            std::int32_t width;
            std::int32_t rows;  // 0: at least two
        };
        // The first width has room for the strip and the smallest status label, so one row is
        // enough. The second lacks just the room for the label, and that alone forces a second
        // row. For the two narrowest widths the number of rows differs by language, so they ask
        // for two or more.
        const Case cases[] = {{layout.stripWidth + kToolbarStatusMinWidth, 1},
                              {layout.stripWidth, 2},
                              {1272, 2},
                              {900, 0},
                              {minimum, 0}};
        for (const Case& c : cases) {
            SCOPED_TRACE(c.width);
            const ToolbarRows rows = WrapToolbarLayout(layout, c.width);
            ASSERT_EQ(rows.items.size(), layout.items.size());
            if (c.rows > 0)
                EXPECT_EQ(rows.height, c.rows * kToolbarRowHeight);
            else
                EXPECT_GE(rows.height, 2 * kToolbarRowHeight);
            EXPECT_GE(rows.status.width(), kToolbarStatusMinWidth);
            // QRect counts its right and bottom edges as the last pixel inside, hence the - 1 here
            // and the + 1 for the bottom below.
            EXPECT_LE(rows.status.right(), c.width - 1);
            EXPECT_EQ(rows.status.bottom() + 1, rows.height);
            // The index of the last visible item. Hidden items are skipped, so the two items
            // compared below need not be neighbours in the list.
            std::optional<std::size_t> previousShown;
            for (std::size_t i = 0; i < rows.items.size(); ++i) {
                const ToolbarItem& item = rows.items[i];
                const ToolbarItem& single = layout.items[i];
                if (!item.shown)
                    continue;
                EXPECT_GE(item.x, 0) << item.caption.toStdString();
                EXPECT_LE(item.x + item.width, c.width) << item.caption.toStdString();
                // The remainder is the offset within a row, which wrapping must not change, and
                // the quotient used below is the row number.
                EXPECT_EQ(item.y % kToolbarRowHeight, single.y);
                if (!previousShown) {
                    previousShown = i;
                    continue;
                }
                // Takes the old index and stores the current one in a single step, so the next
                // round compares with this item.
                const std::size_t p = *std::exchange(previousShown, i);
                const ToolbarItem& previous = rows.items[p];
                // Within a row the distance must equal that of the single strip. Across a break
                // the item has to start a lower row at 0, which also proves that the order is
                // kept.
                if (item.y / kToolbarRowHeight == previous.y / kToolbarRowHeight) {
                    // Same row: in order and spaced as in the single strip.
                    EXPECT_EQ(item.x - previous.x, single.x - layout.items[p].x)
                        << item.caption.toStdString();
                } else {
                    EXPECT_EQ(item.x, 0) << item.caption.toStdString();  // a row starts at its left edge
                    EXPECT_GT(item.y, previous.y);
                }
                if (item.kind == ToolbarItemKind::Separator) {
                    // Guards the look at the next item: a separator at the very end of the list
                    // would stand between nothing.
                    ASSERT_LT(i + 1, rows.items.size());
                    // Never the last of its row.
                    EXPECT_EQ(rows.items[i + 1].y / kToolbarRowHeight, item.y / kToolbarRowHeight);
                    // A separator that opened a row would divide nothing either.
                    EXPECT_GT(item.x, 0);
                }
            }
            // With one row the wrapping must hand back the items unchanged, and the status label
            // begins where the strip ends.
            if (c.rows == 1) {
                for (std::size_t i = 0; i < rows.items.size(); ++i)
                    EXPECT_EQ(rows.items[i], layout.items[i]);
                EXPECT_EQ(rows.status.left(), layout.stripWidth);
            }
        }
        // A status text longer than the rest of the row gets a row of its own, the whole width.
        const std::int32_t wide = layout.stripWidth + 200;
        // Beside the strip 200 pixels are left. A text of 200 still fits there, and 201 is the
        // first that does not.
        EXPECT_EQ(WrapToolbarLayout(layout, wide, 200).height, kToolbarRowHeight);
        const ToolbarRows own = WrapToolbarLayout(layout, wide, 201);
        EXPECT_EQ(own.height, 2 * kToolbarRowHeight);
        // The extra row belongs to the status label alone: it begins at the left edge and takes
        // the full width.
        EXPECT_EQ(own.status, QRect(0, kToolbarRowHeight, wide, kToolbarRowHeight));
    }
}

TEST(HeaderToolbar, TheFileAndHistoryCommandsCarryTheirKeys)
{
    const ToolbarLayout layout = BuildToolbarLayout(UiLanguage::English);
    // Collects the items that have shortcuts, by caption. Comparing the whole map fails on a
    // missing key as well as on a shortcut that turns up on another command.
    std::map<QString, QStringList> keys;
    for (const ToolbarItem& item : layout.items)
        if (!item.shortcuts.isEmpty())
            keys[item.caption] = item.shortcuts;
    const std::map<QString, QStringList> expected{
        {QStringLiteral("New"), {QStringLiteral("Ctrl+N")}},
        {QStringLiteral("Close"), {QStringLiteral("Ctrl+W")}},
        {QStringLiteral("Save"), {QStringLiteral("Ctrl+S")}},
        {QStringLiteral("Open"), {QStringLiteral("Ctrl+O")}},
        {QStringLiteral("Undo"), {QStringLiteral("Ctrl+Z")}},
        {QStringLiteral("Redo"), {QStringLiteral("Ctrl+Y"), QStringLiteral("Ctrl+Shift+Z")}},
    };
    EXPECT_EQ(keys, expected);
}

// A page button runs the command its tag names, as the command's own call does; any other tag (a
// toolbar tag among them), or a sender of another kind, does nothing.
TEST(HeaderToolbar, APageButtonRunsTheCommandOfItsTagAlone)
{
    using Command = std::function<void(MainController&)>;
    struct Case {
        ControlKind kind;
        // The pane in which copy 0 is selected before the click. For a move it is the source, so
        // the target in the command is the other pane.
        std::int32_t index;
        ViewPane selectedIn;
        Command command;  // empty: the click does nothing
    };
    const std::int32_t id = EditRig::kId;
    // Tags 5, 6 and 7 stand for move up, move down and turn. Their neighbours 4 and 8 check the
    // ends of that range. The toolbar's own value for Rotate is a different number and must not
    // work here, and tag 7 is refused when the sender is a toolbar button.
    const std::vector<Case> cases = {
        {ControlKind::PageButton, 5, ViewPane::Lower2d,
         [id](MainController& c) { c.MoveRectToOtherSpider(id, ViewPane::Upper2d); }},
        {ControlKind::PageButton, 6, ViewPane::Upper2d,
         [id](MainController& c) { c.MoveRectToOtherSpider(id, ViewPane::Lower2d); }},
        {ControlKind::PageButton, 7, ViewPane::Upper2d,
         [id](MainController& c) { c.RotateSelectedRect(id); }},
        {ControlKind::PageButton, 0, ViewPane::Upper2d, {}},
        {ControlKind::PageButton, 4, ViewPane::Lower2d, {}},
        {ControlKind::PageButton, 8, ViewPane::Upper2d, {}},
        {ControlKind::PageButton, static_cast<std::int32_t>(ToolbarTag::Rotate), ViewPane::Upper2d, {}},
        {ControlKind::ToolbarButton, 7, ViewPane::Upper2d, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.index);
        // New rigs for each case, so an edit or a log entry from one cannot reach the next.
        EditRig viaButton;
        EditRig viaCommand;
        for (EditRig* rig : {&viaButton, &viaCommand}) {
            // The selection is set directly instead of by a click, which leaves the log empty
            // before the button is tried.
            rig->P().activeViewPane = c.selectedIn;
            rig->P().selectedRectIndex = 0;
        }
        // Taken as a copy, so that it keeps the old state whatever the click does to the page.
        const LayoutResult before = viaButton.P().result;
        viaButton.controller.LayoutTabButtonClick(ControlRef{c.kind, id, c.index, 0});
        if (!c.command) {
            EXPECT_TRUE(viaButton.session.steps.empty());
            EXPECT_EQ(viaButton.P().result, before);
            continue;
        }
        c.command(viaCommand.controller);
        // Exactly one step must be there before it is read. The button and the direct call then
        // have to agree on the op, its arguments and the resulting layout.
        ASSERT_EQ(viaButton.session.steps.size(), 1u);
        EXPECT_EQ(viaButton.Ops(), viaCommand.Ops());
        EXPECT_EQ(viaButton.session.steps[0].argsJson, viaCommand.session.steps[0].argsJson);
        EXPECT_EQ(viaButton.P().result, viaCommand.P().result);
    }
}
