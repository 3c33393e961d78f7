/*
 * Runs the masterdata editor's controller with test doubles for the view, the dialogs, the
 * workbooks and the session. A test starts the rig, puts text into one of the view's boxes and
 * commits it. It then follows the edit through the store's data and revision, the rebuilt grid or
 * panel, the status line, the marks on the layout pages and the logged steps. The later tests
 * save: they check the question asked, what each sheet was given, the messages after a failure,
 * and how a termination signal ends the run. Dialog answers must be set before the action that
 * asks.
 */
#include "tests/ui/support/UiTestDoubles.h"

#include <gtest/gtest.h>

namespace {

// The question names the values that differ (page -> masterdata) and what Yes discards.
const QString kMasterdataOnly = QStringLiteral(
    "Global masterdata changed after this layout was created (this layout -> masterdata):\r\n\r\n"
    "Tank B: length 1200 mm -> 1250.5 mm\r\nTank B: weight 210.5 kg -> 12.3 kg\r\n\r\n"
    "Click Yes to sync and recalculate, which discards this layout's own what-if edits, or No to keep the "
    "current copy.");

ControlRef GridBox(MasterdataMode mode, std::int32_t record, MasterdataField field)
{
    // A box is identified by mode, zero-based record index and field number, the same three values
    // that the logged steps carry.
    return MasterdataBoxRef(ControlKind::MasterdataBox, {mode, record, static_cast<std::int32_t>(field)});
}

ControlRef PanelBox(MasterdataMode mode, std::int32_t record, MasterdataField field)
{
    ControlRef ref = GridBox(mode, record, field);
    // The panel's box for a value differs from the grid's only in its kind, which is how the
    // controller can tell where an edit came from.
    ref.kind = ControlKind::MasterdataPanelBox;
    return ref;
}

// Types the text into the box and commits it, as Enter would.
void Type(ControllerRig& rig, const ControlRef& box, const QString& text)
{
    // Without this check the lookup by [] below would create the missing box, and the text would
    // be committed to one the view never built. The assertion leaves only this function, not the
    // calling test.
    ASSERT_TRUE(rig.view.boxes.count(box)) << "no such box";
    rig.view.boxes[box].text = text;
    rig.controller.MasterdataGridEditChange(box);
}

LoggedStep Step(const char* op, const QString& args, const char* summary)
{
    // The steps compared here all name the masterdata root as their control and end in 0, so only
    // the operation, its arguments and the summary vary.
    return LoggedStep{QString::fromLatin1(op), args, QString::fromLatin1(summary),
                      ControlRef{ControlKind::MasterdataRoot}, 0};
}

}  // namespace

TEST(MasterdataTabs, StartUpShowsTheMoldGridAndTheFirstRecord)
{
    ControllerRig rig;
    rig.Start();
    EXPECT_EQ(rig.Editor().GridMode, MasterdataMode::Molds);
    EXPECT_EQ(rig.Editor().SelectedGridRow, 0);
    ASSERT_TRUE(rig.view.masterdataGrid);
    EXPECT_EQ(rig.view.masterdataGrid->groups.at(0).rows.size(), 4u);
    ASSERT_TRUE(rig.view.masterdataPanel);
    EXPECT_EQ(rig.view.masterdataPanel->title, QStringLiteral("10  Tank A"));
    EXPECT_EQ(rig.view.masterdataStatus.text, QStringLiteral("4 molds"));
    EXPECT_FALSE(rig.view.masterdataStatus.saveEnabled);
    EXPECT_EQ(rig.view.masterdataStatus.saveCaption, QStringLiteral("Save"));
    // Selecting the first record at start-up is not a user action, so it leaves no step.
    EXPECT_TRUE(rig.session.steps.empty());
}

TEST(MasterdataTabs, CommittedEditsRaiseTheRevisionMarkPagesAndPromptOnActivation)
{
    ControllerRig rig;
    rig.Start();
    rig.controller.NewLayoutPage();  // pages 1 and 2
    rig.view.ActivateTab(TabRef{TabKind::MoldData});
    // Drops whatever the set-up logged, so the step counts below cover the edits alone.
    rig.session.steps.clear();

    // Rebuilds are counted from here, because starting and switching tabs build the grid and the
    // panel too.
    const int panels = rig.view.panelBuilds;
    const int grids = rig.view.gridBuilds;
    // A decimal comma is accepted: "1250,5" is read as 1250.5 mm and stored as 1250500. Committing
    // also selects the edited record, row 1.
    Type(rig, GridBox(MasterdataMode::Molds, 1, MasterdataField::MoldLength), QStringLiteral("1250,5"));
    // The loaded masterdata has revision 1, so the first accepted edit makes it 2.
    EXPECT_EQ(rig.controller.Masterdata().Revision(), 2);
    EXPECT_TRUE(rig.controller.Masterdata().HasUnsavedEdits());
    EXPECT_EQ(rig.controller.Masterdata().Data().molds[1].length, 1250500);
    EXPECT_EQ(rig.Editor().SelectedGridRow, 1);
    EXPECT_EQ(rig.view.panelBuilds, panels + 1);  // the grid's own box stays
    EXPECT_EQ(rig.view.gridBuilds, grids);
    EXPECT_EQ(rig.view.boxes[PanelBox(MasterdataMode::Molds, 1, MasterdataField::MoldLength)].text,
              QStringLiteral("1250.5"));
    // Each page works on its own copy of the masterdata, so one edit leaves both of them behind
    // and both are marked.
    EXPECT_EQ(rig.view.pageCaptions[1], QStringLiteral("Layout 1 *"));
    EXPECT_EQ(rig.view.pageCaptions[2], QStringLiteral("Layout 2 *"));
    EXPECT_EQ(rig.view.masterdataStatus.text, QStringLiteral("4 molds | unsaved changes"));
    EXPECT_TRUE(rig.view.masterdataStatus.saveEnabled);
    EXPECT_EQ(rig.view.masterdataStatus.saveCaption, QStringLiteral("Save *"));
    ASSERT_EQ(rig.session.steps.size(), 1u);
    // The step records the number that was read and its unit, not the typed text, so the comma
    // does not appear in it.
    EXPECT_EQ(
        rig.session.steps[0],
        Step("SetMasterdataValue",
             QStringLiteral("{\"mode\":\"molds\",\"index\":1,\"field\":1,\"value\":1250.5,\"unit\":\"mm\"}"),
             "Edit masterdata value"));

    // A panel edit rebuilds the grid, whose box then shows the new value.
    Type(rig, PanelBox(MasterdataMode::Molds, 1, MasterdataField::MoldWeight), QStringLiteral("12.34"));
    EXPECT_EQ(rig.controller.Masterdata().Revision(), 3);
    // Weights are kept to one decimal, so 12.34 becomes 12.3. The box and the logged step show the
    // rounded value, and the step has no unit because the field is not a length.
    EXPECT_DOUBLE_EQ(rig.controller.Masterdata().Data().molds[1].weightKg, 12.3);
    EXPECT_EQ(rig.view.gridBuilds, grids + 1);
    EXPECT_EQ(rig.view.boxes[GridBox(MasterdataMode::Molds, 1, MasterdataField::MoldWeight)].text,
              QStringLiteral("12.3"));
    EXPECT_EQ(rig.session.steps.back().argsJson,
              QStringLiteral("{\"mode\":\"molds\",\"index\":1,\"field\":4,\"value\":12.3}"));

    // Unchanged and unreadable entries change nothing; the box shows the stored value again.
    Type(rig, GridBox(MasterdataMode::Molds, 1, MasterdataField::MoldWeight), QStringLiteral("12.3"));
    Type(rig, GridBox(MasterdataMode::Molds, 2, MasterdataField::MoldHeight), QStringLiteral("abc"));
    Type(rig, GridBox(MasterdataMode::Molds, 2, MasterdataField::MoldHeight), QStringLiteral("20001"));
    // The status line explains the last refusal: 20001 is one above the limit of 20000 mm. The
    // message quotes the text as it was typed.
    EXPECT_EQ(rig.view.masterdataStatus.text,
              rig.controller.Masterdata().Data().molds[2].name
                  + QStringLiteral(" height not changed: \"20001\" is above 20000 mm."));
    EXPECT_EQ(rig.controller.Masterdata().Revision(), 3);
    // Still the two steps of the accepted edits: the repeated weight, the text "abc" and the
    // height out of range added none.
    EXPECT_EQ(rig.session.steps.size(), 2u);
    EXPECT_EQ(rig.Editor().SelectedGridRow, 2);  // only the selection moved
    EXPECT_EQ(rig.view.boxes[GridBox(MasterdataMode::Molds, 2, MasterdataField::MoldHeight)].text,
              QStringLiteral("900"));

    // While handlers are suppressed, and for a box of the other mode, nothing happens at all.
    {
        // The flag holds for this block only. The arm box below has to be tried with handlers
        // active again, or its check would prove nothing.
        const ScopedFlag quiet(rig.State().SuppressHandlers);
        Type(rig, GridBox(MasterdataMode::Molds, 0, MasterdataField::MoldCount), QStringLiteral("9"));
    }
    // The mold grid has no arm boxes, so one is added by hand to let Type get as far as the
    // controller.
    rig.view.boxes[GridBox(MasterdataMode::Arms, 0, MasterdataField::StraightSpider)] = NumberBoxModel{};
    Type(rig, GridBox(MasterdataMode::Arms, 0, MasterdataField::StraightSpider), QStringLiteral("100"));
    EXPECT_EQ(rig.controller.Masterdata().Revision(), 3);

    // Activating a page asks with the masterdata-only text; No keeps its copy and drops its mark.
    rig.dialogs.answers = {DialogAnswer::No};
    // The page is compared with the masterdata as it is now, so both edits of Tank B appear in a
    // single question: the length 1200 -> 1250.5 and the weight 210.5 -> 12.3.
    rig.view.ActivateTab(TabRef{TabKind::Layout, 1});
    ASSERT_EQ(rig.dialogs.asked.size(), 1);
    EXPECT_EQ(rig.dialogs.asked[0], kMasterdataOnly);
    EXPECT_EQ(rig.view.pageCaptions[1], QStringLiteral("Layout 1"));
    // Page 2 has not been activated, so its question is still to come and its mark stays.
    EXPECT_EQ(rig.view.pageCaptions[2], QStringLiteral("Layout 2 *"));
    EXPECT_EQ(rig.Page(1).molds[1].length, 1200000);  // the page kept its copy
}

TEST(MasterdataTabs, ArmModeRowsRisersAndFieldsOfTheOtherKind)
{
    ControllerRig rig;
    rig.Start();
    rig.session.steps.clear();
    // Switching the tab changes the editor's mode, and that is logged as the first of the steps
    // checked below.
    rig.view.ActivateTab(TabRef{TabKind::ArmData});
    EXPECT_EQ(rig.Editor().GridMode, MasterdataMode::Arms);
    ASSERT_TRUE(rig.view.masterdataGrid);
    EXPECT_EQ(rig.view.masterdataGrid->groups.size(), 2u);
    EXPECT_EQ(rig.view.masterdataStatus.text, QStringLiteral("2 arms"));

    rig.controller.MasterdataRowClick(1);
    rig.controller.MasterdataRowClick(1);  // the selected row again: logged again
    rig.controller.MasterdataRowClick(2);  // out of range: nothing
    rig.controller.MasterdataRowClick(-1);
    EXPECT_EQ(rig.Editor().SelectedGridRow, 1);
    // One step for the mode and two for the clicks on row 1. The clicks on 2 and -1 neither moved
    // the selection nor logged anything.
    ASSERT_EQ(rig.session.steps.size(), 3u);
    EXPECT_EQ(rig.session.steps[0],
              Step("SelectMasterdataMode", QStringLiteral("{\"mode\":\"arms\"}"), "Select masterdata mode"));
    EXPECT_EQ(rig.session.steps[2],
              Step("SelectMasterdataRow", QStringLiteral("{\"mode\":\"arms\",\"index\":1}"),
                   "Select masterdata row"));
    EXPECT_EQ(rig.view.masterdataPanel->title, QStringLiteral("RS-L2500"));

    // The riser box shows the whole list, an entry below 1 micrometre as 0; a list without a
    // height above 0 is refused, saying why, and the status line's note goes with the next value.
    EXPECT_EQ(rig.view.boxes[PanelBox(MasterdataMode::Arms, 1, MasterdataField::Riser)].text,
              QStringLiteral("0,150,300"));
    Type(rig, PanelBox(MasterdataMode::Arms, 1, MasterdataField::Riser), QStringLiteral("250"));
    // The typed text replaces the whole list: 0, 150 and 300 give way to the single height 250 mm,
    // stored as 250000.
    EXPECT_EQ(rig.controller.Masterdata().Data().arms[1].offsetRiserHeights, (std::vector<Length>{250000}));
    Type(rig, GridBox(MasterdataMode::Arms, 1, MasterdataField::Riser), QStringLiteral("0"));
    EXPECT_EQ(rig.controller.Masterdata().Data().arms[1].offsetRiserHeights, (std::vector<Length>{250000}));
    // After the refusal the box goes back to the stored list, so the rejected "0" does not stay on
    // screen.
    EXPECT_EQ(rig.view.boxes[GridBox(MasterdataMode::Arms, 1, MasterdataField::Riser)].text,
              QStringLiteral("250"));
    EXPECT_TRUE(rig.view.masterdataStatus.refused);
    EXPECT_EQ(rig.view.masterdataStatus.text,
              QStringLiteral("RS-L2500 risers not changed: \"0\" holds no height above 0, and an offset arm "
                             "needs at least one riser."));
    // A slash separates heights as well as a comma does. Accepting this list also clears the
    // refusal from the status line.
    Type(rig, GridBox(MasterdataMode::Arms, 1, MasterdataField::Riser), QStringLiteral("250/400"));
    EXPECT_FALSE(rig.view.masterdataStatus.refused);
    EXPECT_EQ(rig.view.masterdataStatus.text, QStringLiteral("2 arms | unsaved changes"));
    // Revision 1 from loading plus the two accepted lists, "250" and "250/400". The refused "0"
    // did not count.
    EXPECT_EQ(rig.controller.Masterdata().Revision(), 3);

    // An envelope box aimed at the offset arm (no such box exists in the grid) changes nothing.
    rig.view.boxes[GridBox(MasterdataMode::Arms, 1, MasterdataField::Envelope)] =
        rig.view.boxes[GridBox(MasterdataMode::Arms, 1, MasterdataField::OffsetSpider)];
    Type(rig, GridBox(MasterdataMode::Arms, 1, MasterdataField::Envelope), QStringLiteral("1000"));
    // The envelope is not editable for an offset arm, so the stored 3200 mm stays although 1000
    // was a readable number.
    EXPECT_EQ(rig.controller.Masterdata().Data().arms[1].rotationEnvelopeDiameter, 3200000);
    EXPECT_EQ(rig.controller.Masterdata().Revision(), 3);

    // Back to the molds and to the arms: each change of mode starts at the first record.
    rig.view.ActivateTab(TabRef{TabKind::MoldData});
    rig.view.ActivateTab(TabRef{TabKind::ArmData});
    // Row 1 was selected before the two switches, so 0 shows that the selection was reset and not
    // remembered.
    EXPECT_EQ(rig.Editor().SelectedGridRow, 0);
}

TEST(MasterdataTabs, PreviewDragTurnsTheViewAndLogsOnlyRealTurns)
{
    ControllerRig rig;
    rig.Start();
    rig.session.steps.clear();
    const int hides = rig.view.colourPopupHides;
    rig.controller.PreviewMouseDown(MouseButton::Right, 10, 10);
    EXPECT_FALSE(rig.Editor().PreviewDragActive);
    rig.controller.PreviewMouseDown(MouseButton::Left, 10, 10);
    // Exactly one more than before both presses: the right button neither starts a drag nor hides
    // the popup.
    EXPECT_EQ(rig.view.colourPopupHides, hides + 1);
    // The view turns 0.18 degrees for each unit of movement, so 0.2 across gives 0.036 and 0.1
    // down gives 0.018. The angles do change, but by too little to be worth a step.
    rig.controller.PreviewMouseMove(10.2f, 10.1f);  // 0.036 and 0.018 degrees
    rig.controller.PreviewMouseUp();
    EXPECT_TRUE(rig.session.steps.empty());

    rig.controller.PreviewMouseDown(MouseButton::Left, 100, 100);
    rig.controller.PreviewMouseMove(200, 50);
    // The tiny drag before took the angles from 45 and 25 to 45.036 and 24.982. Moving 100 to the
    // right adds 18 degrees, and moving 50 up adds 9.
    EXPECT_FLOAT_EQ(rig.Editor().PreviewAngleH, 45.036f + 18.0f);
    EXPECT_FLOAT_EQ(rig.Editor().PreviewAngleV, 24.982f + 9.0f);  // dragging up raises the view
    rig.controller.PreviewMouseUp();
    rig.controller.PreviewMouseMove(300, 300);  // no drag any more
    // The step is logged once, when the button is released, with the angles rounded to one
    // decimal: 63.036 becomes 63.0 and 33.982 becomes 34.0.
    ASSERT_EQ(rig.session.steps.size(), 1u);
    EXPECT_EQ(rig.session.steps[0],
              Step("SetMasterdataPreviewView",
                   QStringLiteral("{\"mode\":\"molds\",\"angleH\":63.0,\"angleV\":34.0}"),
                   "Rotate masterdata preview"));
}

TEST(MasterdataTabs, EmptyMasterdata)
{
    ControllerRig rig;
    // Has to be set before Start, which loads the rig's masterdata into the controller.
    rig.masterdata = MasterData{};
    rig.Start();
    // With no records there is nothing to select, and -1 stands for that.
    EXPECT_EQ(rig.Editor().SelectedGridRow, -1);
    EXPECT_EQ(rig.view.masterdataGrid->noRecordsText, QStringLiteral("No masterdata records"));
    EXPECT_TRUE(rig.view.masterdataPanel->empty);
    EXPECT_EQ(rig.view.masterdataStatus.text, QStringLiteral("0 molds"));
    // Save with nothing unsaved does nothing; a mark over values the workbook holds already
    // writes nothing either, and goes.
    rig.controller.SaveMasterClick();
    EXPECT_TRUE(rig.dialogs.asked.isEmpty());
    EXPECT_TRUE(rig.workbooks.productWriteBacks.empty());
    // Sets the mark without an edit. The save then finds no value that differs from the saved
    // ones, so it has nothing to ask about or write and only clears the mark.
    rig.controller.ArrangeForTests().masterdata.MarkUnsavedForTests();
    rig.controller.SaveMasterClick();
    EXPECT_TRUE(rig.dialogs.asked.isEmpty());
    EXPECT_TRUE(rig.workbooks.productWriteBacks.empty());
    EXPECT_TRUE(rig.workbooks.spiderWriteBacks.empty());
    EXPECT_FALSE(rig.controller.Masterdata().HasUnsavedEdits());
    EXPECT_EQ(rig.view.masterdataStatusText, QStringLiteral("No masterdata changes to save"));
}

// Edits a started rig's masterdata: the weight of mold 0 and the straight spider of arm 0.
void EditBothSheets(ControllerRig& rig)
{
    // Starts the rig itself, so a caller must not do it first. It ends in arm mode, which is why
    // the save steps and status texts below speak of arms.
    rig.Start();
    Type(rig, GridBox(MasterdataMode::Molds, 0, MasterdataField::MoldWeight), QStringLiteral("61,26"));
    // The arm's box exists only while the arm grid is shown, so the tab has to change before the
    // spider is typed.
    rig.view.ActivateTab(TabRef{TabKind::ArmData});
    Type(rig, GridBox(MasterdataMode::Arms, 0, MasterdataField::StraightSpider), QStringLiteral("2650"));
    // Revision 1 from loading and one more for each of the two edits. This also catches an edit
    // that was refused without a failure in Type.
    ASSERT_EQ(rig.controller.Masterdata().Revision(), 3);
}

TEST(MasterdataSave, AsksThenWritesBothSheetsAndClearsTheUnsavedMark)
{
    ControllerRig rig;
    EditBothSheets(rig);
    // Counted before the first click, so the check further down also shows that the save answered
    // with No logged no step.
    const std::size_t steps = rig.session.steps.size();

    rig.dialogs.answers = {DialogAnswer::No};
    rig.controller.SaveMasterClick();
    // Answering No leaves everything as it was: the edits stay marked and neither sheet is
    // touched.
    EXPECT_TRUE(rig.controller.Masterdata().HasUnsavedEdits());
    EXPECT_TRUE(rig.workbooks.productWriteBacks.empty());
    EXPECT_TRUE(rig.workbooks.spiderWriteBacks.empty());

    rig.dialogs.answers = {DialogAnswer::Yes};
    rig.controller.SaveMasterClick();
    // The list of questions keeps growing over both clicks, so the one answered with Yes is at
    // index 1.
    ASSERT_EQ(rig.dialogs.asked.size(), 2);
    // The question names each value it writes, as the workbook holds it and as it will.
    EXPECT_EQ(rig.dialogs.asked[1],
              QStringLiteral("Write these masterdata values to masterdata.xlsx (saved -> new):"
                             "\r\n\r\nTank A: weight 120.0 kg -> 61.3 kg\r\n"
                             "RS-3000: spider diameter 3000 mm -> 2650 mm\r\n\r\nContinue?"));
    // Both sheets are given the whole edited masterdata.
    ASSERT_EQ(rig.workbooks.productWriteBacks.size(), 1u);
    ASSERT_EQ(rig.workbooks.spiderWriteBacks.size(), 1u);
    // The weight belongs to the product sheet and the spider to the equipment sheet, yet both
    // values are expected in both calls. 61.3 is the typed "61,26" rounded to one decimal.
    for (const MasterData& written :
         {rig.workbooks.productWriteBacks[0], rig.workbooks.spiderWriteBacks[0]}) {
        EXPECT_DOUBLE_EQ(written.molds[0].weightKg, 61.3);
        EXPECT_EQ(written.arms[0].straightSpiderDiameter, 2650000);
        EXPECT_EQ(written.molds.size(), rig.masterdata.molds.size());
    }
    EXPECT_TRUE(rig.dialogs.messages.isEmpty());
    EXPECT_FALSE(rig.controller.Masterdata().HasUnsavedEdits());
    EXPECT_EQ(rig.view.masterdataStatusText, QStringLiteral("Saved"));
    EXPECT_FALSE(rig.view.masterdataStatus.saveEnabled);
    EXPECT_EQ(rig.controller.Masterdata().Revision(), 3);  // saving is no edit
    ASSERT_EQ(rig.session.steps.size(), steps + 1);  // one step a replay saves again
    EXPECT_EQ(rig.session.steps.back(),
              Step("SaveMasterdata", QStringLiteral("{\"mode\":\"arms\"}"), "Save masterdata"));

    // A replay saves without asking; what the workbooks had to cut is noted in the step log (a box
    // nobody clicks would hold the replay).
    rig.State().ReplayMode = true;
    // A new edit is needed, because after the save above there would be nothing left to write.
    Type(rig, GridBox(MasterdataMode::Arms, 0, MasterdataField::StraightSpider), QStringLiteral("2700"));
    ASSERT_TRUE(rig.controller.Masterdata().HasUnsavedEdits());
    rig.workbooks.warnings = {QStringLiteral("cell text cut: Products!B2")};
    rig.controller.SaveMasterClick();
    // Still the two questions from before: the replay asked none.
    EXPECT_EQ(rig.dialogs.asked.size(), 2);
    EXPECT_EQ(rig.workbooks.spiderWriteBacks.size(), 2u);
    EXPECT_FALSE(rig.controller.Masterdata().HasUnsavedEdits());
    EXPECT_TRUE(rig.dialogs.messages.isEmpty());
    // The warning appears twice because the writes of the two sheets each report it, and the texts
    // are joined without removing repeats.
    EXPECT_EQ(rig.session.notes.last(),
              QStringLiteral("Message: Saved, with these warnings:\r\ncell text cut: Products!B2\r\n"
                             "cell text cut: Products!B2"));
}

// A failed write shows the workbooks' reason (and what they cut); after a written product sheet it
// says the file is partly updated. The edits stay marked unsaved.
TEST(MasterdataSave, AFailedWriteShowsItsReasonAndKeepsTheEdits)
{
    const QString partly = QStringLiteral(
        "The workbook is partly updated: the mold specs were written, the spider/arm specs were not.");
    const QString cut = QStringLiteral("cell text cut: Products!B2");
    const QString warned = QStringLiteral("\r\n\r\nSaved, with these warnings:\r\n");
    // The two failures are scripted separately, one for each sheet. The message is the complete
    // text of the one box shown, so the order of its parts is checked as well.
    struct Case {
        const char* name;
        QString failure;
        QString spiderFailure;
        std::vector<QString> warnings;
        // Is 0 where the product sheet fails, since the equipment sheet is then not attempted.
        std::size_t spiderWrites;
        QString message;
    };
    // The parts of a message come in a fixed order: the reason, the note on the partial update if
    // the product sheet was written, then the warnings. The cut text is listed once when only the
    // product sheet was tried and twice when both were.
    const Case cases[] = {
        {"product sheet",
         QStringLiteral("No product sheet."),
         {},
         {},
         0,
         QStringLiteral("No product sheet.")},
        {"product sheet, rows skipped",
         QStringLiteral("Row 3 skipped."),
         {},
         {cut},
         0,
         QStringLiteral("Row 3 skipped.") + warned + cut},
        {"spider sheet",
         {},
         QStringLiteral("No second sheet."),
         {},
         1,
         QStringLiteral("No second sheet.\r\n\r\n") + partly},
        {"spider sheet, cut texts",
         {},
         QStringLiteral("No second sheet."),
         {cut},
         1,
         QStringLiteral("No second sheet.\r\n\r\n") + partly + warned + cut + QStringLiteral("\r\n") + cut},
    };
    for (const Case& c : cases) {
        ControllerRig rig;
        EditBothSheets(rig);
        rig.workbooks.failure = c.failure;
        rig.workbooks.spiderFailure = c.spiderFailure;
        rig.workbooks.warnings = c.warnings;
        rig.dialogs.answers = {DialogAnswer::Yes};
        rig.controller.SaveMasterClick();
        // The product write is recorded in each case, as the double counts the attempt even when
        // it is scripted to fail.
        EXPECT_EQ(rig.workbooks.productWriteBacks.size(), 1u) << c.name;
        EXPECT_EQ(rig.workbooks.spiderWriteBacks.size(), c.spiderWrites) << c.name;
        EXPECT_EQ(rig.dialogs.messages, QStringList{c.message}) << c.name;
        // Holds for the spider failures too: the mold's weight has reached the workbook by then,
        // but the arm's edit has not.
        EXPECT_TRUE(rig.controller.Masterdata().HasUnsavedEdits()) << c.name;
        EXPECT_TRUE(rig.view.masterdataStatus.saveEnabled) << c.name;
        EXPECT_EQ(rig.view.masterdataStatusText, QStringLiteral("2 arms | unsaved changes")) << c.name;
    }
}

// A termination signal ends the run without asking: debug.log names what was not saved, the
// session ends once, and afterwards no question, save or message reaches the user.
TEST(MasterdataSave, ASignalEndsTheRunAskingNothingAndNamesTheDiscardedWork)
{
    // The second case has both kinds of unsaved work, so its line shows the order: layouts first,
    // then the masterdata values as saved -> edited.
    const struct {
        const char* label;
        bool masterdataEdit;
        bool pageEdit;
        QString line;
    } cases[] = {
        {"nothing unsaved", false, false,
         QStringLiteral("Termination signal: the run ends; nothing was unsaved.")},
        {"a page and the masterdata", true, true,
         QStringLiteral("Termination signal: the run ends; unsaved work discarded: layout \"Layout 1\", "
                        "masterdata (Tank A: weight 120.0 kg -> 61.3 kg; RS-3000: spider diameter 3000 mm -> "
                        "2650 mm)")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        ControllerRig rig;
        if (c.masterdataEdit)
            EditBothSheets(rig);
        else
            rig.Start();
        if (c.pageEdit) {
            // Changes the request of page 1, which makes "Layout 1" the one layout with unsaved
            // work.
            ASSERT_TRUE(rig.controller.SetPageRequest(1, 0, {1, 0, 0, 0}));
        }
        // Cleared so that the comparison below sees only what the signal itself writes.
        rig.session.debugLines.clear();
        EXPECT_EQ(rig.controller.EndOnTerminationSignal(), 0);
        EXPECT_EQ(rig.session.debugLines, QStringList{c.line});
        EXPECT_EQ(rig.session.ends, 1);

        // The answers are ones that would save. If a question were asked after all, the work would
        // be written and the checks below would notice.
        rig.dialogs.answers = {DialogAnswer::Yes};
        rig.dialogs.saveChoices = {SaveChoice::Save};
        rig.controller.SaveMasterClick();
        // Closing is allowed at once although work was unsaved, since the run has already ended
        // and must not wait for an answer.
        EXPECT_TRUE(rig.controller.FormCloseQuery());
        rig.controller.FormDestroy();
        EXPECT_TRUE(rig.dialogs.asked.isEmpty());
        EXPECT_TRUE(rig.dialogs.saveQuestions.empty());
        EXPECT_TRUE(rig.dialogs.messages.isEmpty());
        EXPECT_TRUE(rig.workbooks.productWriteBacks.empty());
        // Destroying the form would normally be another place to end the session. The count of 1
        // shows that the signal's end is not repeated.
        EXPECT_EQ(rig.session.ends, 1);
        EXPECT_EQ(rig.controller.EndOnTerminationSignal(), 0);  // a second signal changes nothing
        EXPECT_EQ(rig.session.debugLines.size(), 1);
    }
}
