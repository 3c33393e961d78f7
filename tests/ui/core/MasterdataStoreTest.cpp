/*
 * Drives a MasterdataStore against a workbook held in memory, without touching a file. The fixture
 * fills the fake workbook and loads the same data into the store, so the edited copy, Data(), and
 * the copy of what the workbook holds, Saved(), start out equal. A test then edits values, scripts
 * the workbook's next answer, and calls WriteEdits or WriteMolds. What it checks afterwards is
 * which copy moved, whether edits still wait, and whether the revision rose. The answer must be
 * scripted before the write, because the fake consults it during the call.
 */
#include "ui/core/MasterdataStore.h"

#include "ui/core/FileGuard.h"

#include "model/ArmGeometry.h"
#include "ui/core/LengthBox.h"
#include "ui/core/WriteBackTexts.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

bool Contains(const std::vector<std::int32_t>& list, std::int32_t value)
{
    return std::find(list.begin(), list.end(), value) != list.end();
}

// A workbook held in memory whose next write answers as the test scripts it. A write takes every
// record whose row (mold) or id (arm) is not on its skip list; a read returns what it holds, so a
// test can change it "from outside" between the store's read and its write.
class ScriptedWorkbook : public IMasterdataWorkbook {
public:
    // The defaults describe a complete write that skips nothing. Tests fill it by position as
    // {outcome, error, skipped}, so the order of the members matters.
    struct Answer {
        WriteOutcome outcome = WriteOutcome::AllWritten;
        QString error;
        std::vector<std::int32_t> skipped;
    };

    // Stands in for the file's contents: writes change it record by record, reads copy it.
    MasterData held;
    Answer product;
    Answer spider;
    // The counters rise on entry, before the outcome is looked at, so a 0 proves that the store
    // never made the call, not merely that the call was refused.
    int productWrites = 0;
    int spiderWrites = 0;
    int reads = 0;

    WriteOutcome WriteBackProductSpecs(const MasterData& masterdata, QString& error, std::vector<QString>&,
                                       std::vector<std::int32_t>& skippedRows) override
    {
        ++productWrites;
        error = product.error;
        skippedRows = product.skipped;
        // Only NoneWritten leaves the held data alone. SomeWritten runs the same loop as
        // AllWritten, and it is the skip list that makes the difference between them.
        if (product.outcome == WriteOutcome::NoneWritten)
            return product.outcome;
        for (const MoldRecord& mold : masterdata.molds) {
            if (Contains(product.skipped, mold.sheetRow))
                continue;
            // Records are matched by sheet row, not by position, and replaced whole. A record
            // whose row is not held is dropped rather than appended.
            for (MoldRecord& cell : held.molds) {
                if (cell.sheetRow == mold.sheetRow)
                    cell = mold;
            }
        }
        return product.outcome;
    }
    // Works as the product write does, but arms are matched by id, so the skip list holds ids here
    // and not sheet rows.
    WriteOutcome WriteBackSpiderSpecs(const MasterData& masterdata, QString& error, std::vector<QString>&,
                                      std::vector<std::int32_t>& skippedRows) override
    {
        ++spiderWrites;
        error = spider.error;
        skippedRows = spider.skipped;
        if (spider.outcome == WriteOutcome::NoneWritten)
            return spider.outcome;
        for (const ArmModel& arm : masterdata.arms) {
            if (Contains(spider.skipped, arm.id))
                continue;
            for (ArmModel& row : held.arms) {
                if (row.id == arm.id)
                    row = arm;
            }
        }
        return spider.outcome;
    }
    MasterData LoadMasterdata(const QString& path) override
    {
        ++reads;
        // The result is a copy, so changing the held data later cannot reach a store that has
        // already read it.
        MasterData read = held;
        read.workbookPath = path;
        return read;
    }
};

MoldRecord Mold(std::int32_t row, const QString& name, double weightKg)
{
    MoldRecord mold;
    mold.sheetRow = row;
    // Sequence numbers start at 1 for sheet row 2, so the molds in rows 2 and 3 get 1 and 2.
    mold.seq = row - 1;
    mold.name = name;
    mold.moldCount = 1;
    // In the form an edit leaves it, so a value typed back gives the record as it was read.
    SetMoldSize(mold, 1000000, 800000, 600000, weightKg, false);
    return mold;
}

ArmModel Arm(std::int32_t id, const QString& model)
{
    ArmModel arm;
    arm.id = id;
    arm.kind = ArmKind::Straight;
    arm.model = model;
    // Lengths are stored in thousandths of a millimetre: 3200000 is 3200 mm, which is why typing
    // 3300 into the envelope box counts as a change.
    arm.rotationEnvelopeDiameter = 3200000;
    arm.straightSpiderDiameter = 2600000;
    arm.straightCenterDeadHeight = 1000000;
    // Comes last, once the kind, the diameters and the height are in place.
    UpdateArmDerivedFields(arm);
    return arm;
}

// Builds the box as the editor would for this field and then replaces its text, so the store has
// to parse what was typed. QString::number keeps six significant digits, which is enough for
// values such as 45 or 3300 but would shorten a longer one. The field must be a known one, as the
// lookup result is dereferenced unchecked.
NumberBoxModel Typed(MasterdataField field, double value)
{
    NumberBoxModel box = MakeMasterdataBox(*FindMasterdataField(static_cast<std::int32_t>(field)), value,
                                           LengthUnit::Millimetre);
    box.text = QString::number(value);
    return box;
}

// Taken from the text table, so a check for this sentence does not depend on its wording. It
// matches only reports made in English.
QString ReadAgainText()
{
    return UiText(WriteBackText::ReadAgain, UiLanguage::English);
}

// Molds 0 and 1 sit in sheet rows 2 and 3, and arms 0 and 1 have the ids 1 and 2. Edits go by
// index while skip lists go by row or id.
class MasterdataStoreTest : public ::testing::Test {
protected:
    MasterdataStoreTest()
    {
        book.held.workbookPath = QStringLiteral("plant.xlsx");
        book.held.molds = {Mold(2, QStringLiteral("Tank"), 40), Mold(3, QStringLiteral("Drum"), 20)};
        book.held.arms = {Arm(1, QStringLiteral("S-1")), Arm(2, QStringLiteral("S-2"))};
        store.Load(book.held);
    }
    // An edit the store takes as a change.
    void EditWeight(std::size_t mold, double kg)
    {
        // A fatal assertion leaves only this helper, so the calling test runs on after a failure.
        // The weight must differ from the one in Data(), not from the saved one: going from 45
        // back to 40 is a change too.
        ASSERT_EQ(store
                      .EditMold(mold, MasterdataField::MoldWeight, Typed(MasterdataField::MoldWeight, kg),
                                LengthUnit::Millimetre)
                      .outcome,
                  EditOutcome::Changed);
    }
    void EditEnvelope(std::size_t arm, double mm)
    {
        // The value is typed in millimetres and stored times 1000, so 3300 becomes 3300000.
        ASSERT_EQ(store
                      .EditArm(arm, MasterdataField::Envelope, Typed(MasterdataField::Envelope, mm),
                               LengthUnit::Millimetre)
                      .outcome,
                  EditOutcome::Changed);
    }

    ScriptedWorkbook book;
    FileGuard guard;  // no file is ever read, so nothing counts as changed
    // Declared after the workbook and the guard because it is built from both, and members are
    // constructed in the order of their declaration.
    MasterdataStore store{book, guard};
};

}  // namespace

TEST_F(MasterdataStoreTest, EditsWaitForSaveAndRaiseTheRevisionOnlyWhenTheyChangeAValue)
{
    // Later checks count from this value, so they do not depend on what loading does to the
    // revision.
    const std::int32_t loaded = store.Revision();
    EXPECT_FALSE(store.HasUnsavedEdits());

    // The stored weight typed again, and a row that does not exist, change nothing.
    EXPECT_EQ(store
                  .EditMold(0, MasterdataField::MoldWeight, Typed(MasterdataField::MoldWeight, 40),
                            LengthUnit::Millimetre)
                  .outcome,
              EditOutcome::Unchanged);
    // Only the molds 0 and 1 exist. An index out of range is reported as Ignored, which tells it
    // apart from a valid edit that changes nothing.
    EXPECT_EQ(store
                  .EditMold(9, MasterdataField::MoldWeight, Typed(MasterdataField::MoldWeight, 50),
                            LengthUnit::Millimetre)
                  .outcome,
              EditOutcome::Ignored);
    EXPECT_EQ(store.Revision(), loaded);
    EXPECT_FALSE(store.HasUnsavedEdits());

    EditWeight(0, 45);
    EXPECT_EQ(store.Revision(), loaded + 1);
    EXPECT_TRUE(store.HasUnsavedEdits());
    EXPECT_TRUE(store.HasUnsavedEdits(MasterdataMode::Molds));
    EXPECT_FALSE(store.HasUnsavedEdits(MasterdataMode::Arms));
    // The edit lives in Data() alone. Saved() keeps 40, and the workbook is not called until a
    // save.
    EXPECT_DOUBLE_EQ(store.Data().molds[0].weightKg, 45);
    EXPECT_DOUBLE_EQ(store.Saved().molds[0].weightKg, 40);
    EXPECT_EQ(book.productWrites, 0);

    // Typed back to the saved value: nothing waits any more.
    EditWeight(0, 40);
    // Going from 45 to 40 is itself an edit, so the comparison with the saved values is a separate
    // step, and after it nothing counts as unsaved.
    store.ForgetEditsEqualToSaved();
    EXPECT_FALSE(store.HasUnsavedEdits());

    // Dropping one list's edits keeps the other's, and raises the revision only for a change.
    EditWeight(1, 25);
    EditEnvelope(0, 3300);
    const std::int32_t edited = store.Revision();
    // The first drop takes the mold weight from 25 back to 20 and raises the revision by one. The
    // second finds the molds equal to the saved ones and leaves it alone.
    store.DropEditsOf(MasterdataMode::Molds);
    EXPECT_EQ(store.Revision(), edited + 1);
    EXPECT_EQ(store.Data().molds, store.Saved().molds);
    EXPECT_TRUE(store.HasUnsavedEdits(MasterdataMode::Arms));
    store.DropEditsOf(MasterdataMode::Molds);
    EXPECT_EQ(store.Revision(), edited + 1);
    store.DropEditsOf(MasterdataMode::Arms);
    EXPECT_FALSE(store.HasUnsavedEdits());
}

TEST_F(MasterdataStoreTest, SaveWritesBothSheetsAndMemoryTakesWhatTheWorkbookReadsBack)
{
    EditWeight(0, 45);
    EditEnvelope(1, 3300);
    const std::int32_t before = store.Revision();

    const WriteReport report = store.WriteEdits(UiLanguage::English);

    EXPECT_EQ(report.outcome, WriteOutcome::AllWritten);
    EXPECT_TRUE(report.message.isEmpty());
    EXPECT_FALSE(report.reread);
    EXPECT_EQ(book.productWrites, 1);
    EXPECT_EQ(book.spiderWrites, 1);
    // One read serves both sheets. This has to be checked before the comparison with
    // LoadMasterdata below, since that call raises the counter itself.
    EXPECT_EQ(book.reads, 1);
    EXPECT_FALSE(store.HasUnsavedEdits());
    EXPECT_EQ(store.Revision(), before);  // the pages' copies already hold these values
    EXPECT_EQ(store.Saved(), book.LoadMasterdata(QStringLiteral("plant.xlsx")));
    EXPECT_EQ(store.Data(), store.Saved());
    EXPECT_DOUBLE_EQ(store.Saved().molds[0].weightKg, 45);
    EXPECT_EQ(store.Saved().arms[1].rotationEnvelopeDiameter, 3300000);

    // Nothing unsaved: the next Save touches no workbook.
    EXPECT_EQ(store.WriteEdits(UiLanguage::English).outcome, WriteOutcome::AllWritten);
    EXPECT_EQ(book.productWrites, 1);
}

TEST_F(MasterdataStoreTest, AFailedProductWriteKeepsEveryEditUnsavedAndReadsNothing)
{
    EditWeight(0, 45);
    EditEnvelope(0, 3300);
    const MasterData edited = store.Data();
    const std::int32_t before = store.Revision();
    // Refuses the product sheet. The spider answer keeps its default, so a write of that sheet
    // would have succeeded had the store tried it.
    book.product = {WriteOutcome::NoneWritten, QStringLiteral("locked"), {}};

    const WriteReport report = store.WriteEdits(UiLanguage::English);

    EXPECT_EQ(report.outcome, WriteOutcome::NoneWritten);
    EXPECT_EQ(report.message, QStringLiteral("locked"));
    // The product sheet goes first, and its refusal ends the save before the equipment sheet is
    // tried or anything is read back.
    EXPECT_EQ(book.spiderWrites, 0);
    EXPECT_EQ(book.reads, 0);
    EXPECT_TRUE(store.HasUnsavedEdits());
    EXPECT_EQ(store.Data(), edited);
    EXPECT_DOUBLE_EQ(store.Saved().molds[0].weightKg, 40);
    EXPECT_EQ(store.Revision(), before);
}

TEST_F(MasterdataStoreTest, AFailedEquipmentWriteKeepsTheArmEditsUnsavedAndTheMoldsSaved)
{
    EditWeight(0, 45);
    EditEnvelope(0, 3300);
    book.spider = {WriteOutcome::NoneWritten, QStringLiteral("no equipment sheet"), {}};

    const WriteReport report = store.WriteEdits(UiLanguage::English);

    // The molds were fully written and the arms not at all, which together make a partial save
    // although neither sheet reported SomeWritten.
    EXPECT_EQ(report.outcome, WriteOutcome::SomeWritten);
    EXPECT_TRUE(report.message.contains(QStringLiteral("no equipment sheet")));
    EXPECT_FALSE(report.reread);
    // The two lists are settled separately: the mold's 45 has become the saved value, while the
    // arm still shows 3300000 in Data() over 3200000 in Saved().
    EXPECT_DOUBLE_EQ(store.Saved().molds[0].weightKg, 45);
    EXPECT_FALSE(store.HasUnsavedEdits(MasterdataMode::Molds));
    EXPECT_TRUE(store.HasUnsavedEdits(MasterdataMode::Arms));
    EXPECT_EQ(store.Data().arms[0].rotationEnvelopeDiameter, 3300000);
    EXPECT_EQ(store.Saved().arms[0].rotationEnvelopeDiameter, 3200000);
}

// A skipped row either still holds the edited mold (its cell left as it stood: the edit waits
// for the next Save) or now holds another record (the workbook changed from outside: memory is
// read again and the pages' copies are older).
TEST_F(MasterdataStoreTest, SkippedRowsKeepTheEditOrReadTheWorkbookAgain)
{
    struct Case {
        const char* name;
        bool rowTakenFromOutside;
    };
    for (const Case& c : {Case{"row still holds the mold", false}, Case{"row holds another mold", true}}) {
        SCOPED_TRACE(c.name);
        // Each case gets its own workbook, guard and store, so the edits and the revision of the
        // first cannot leak into the second.
        ScriptedWorkbook workbook;
        workbook.held.molds = {Mold(2, QStringLiteral("Tank"), 40), Mold(3, QStringLiteral("Drum"), 20)};
        FileGuard localGuard;
        MasterdataStore local(workbook, localGuard);
        local.Load(workbook.held);
        ASSERT_EQ(local
                      .EditMold(0, MasterdataField::MoldWeight, Typed(MasterdataField::MoldWeight, 45),
                                LengthUnit::Millimetre)
                      .outcome,
                  EditOutcome::Changed);
        ASSERT_EQ(local
                      .EditMold(1, MasterdataField::MoldWeight, Typed(MasterdataField::MoldWeight, 25),
                                LengthUnit::Millimetre)
                      .outcome,
                  EditOutcome::Changed);
        // Has to happen after the load and the edits: the store then still believes row 2 holds
        // "Tank" while the workbook already has "Bin".
        if (c.rowTakenFromOutside)
            workbook.held.molds[0] = Mold(2, QStringLiteral("Bin"), 12);
        // The workbook gives the same answer in both cases, so the store can tell them apart only
        // by what row 2 holds when it is read back.
        workbook.product = {WriteOutcome::SomeWritten, QStringLiteral("row 2 left"), {2}};
        const std::int32_t before = local.Revision();

        const WriteReport report = local.WriteEdits(UiLanguage::English);

        EXPECT_EQ(report.outcome, WriteOutcome::SomeWritten);
        EXPECT_TRUE(report.message.contains(QStringLiteral("row 2 left")));
        EXPECT_EQ(report.reread, c.rowTakenFromOutside);
        EXPECT_EQ(report.message.contains(ReadAgainText()), c.rowTakenFromOutside);
        EXPECT_EQ(local.Revision(), c.rowTakenFromOutside ? before + 1 : before);
        // Row 3 was not skipped, so its 25 is saved whatever became of row 2.
        EXPECT_DOUBLE_EQ(local.Saved().molds[1].weightKg, 25);
        if (c.rowTakenFromOutside) {
            // The typed 45 belonged to a mold that is no longer in this row. It is given up and
            // not applied to "Bin", so nothing is left waiting.
            EXPECT_EQ(local.Data().molds[0].name, QStringLiteral("Bin"));
            EXPECT_FALSE(local.HasUnsavedEdits());
        } else {
            EXPECT_DOUBLE_EQ(local.Data().molds[0].weightKg, 45);
            EXPECT_DOUBLE_EQ(local.Saved().molds[0].weightKg, 40);
            EXPECT_TRUE(local.HasUnsavedEdits());
        }
    }
}

TEST_F(MasterdataStoreTest, SaveMasterWritesPlannedMoldsOverTheSavedRecordsAndKeepsEditorEdits)
{
    EditWeight(0, 45);  // an editor edit of the mold the plan writes too
    WhatIfWrite write;
    // The lists run in step: entry 0 is the planned record for mold 0 and entry 1 the one for mold
    // 1. The written flags come back in the same order.
    write.masterIndices = {0, 1};
    write.pageIndices = {0, 1};
    write.molds = {Mold(2, QStringLiteral("Tank"), 41), Mold(3, QStringLiteral("Drum"), 22)};
    book.product = {WriteOutcome::SomeWritten, QStringLiteral("row 3 left"), {3}};
    const std::int32_t before = store.Revision();

    std::vector<bool> written;
    const WriteReport report = store.WriteMolds(write, UiLanguage::English, written);

    EXPECT_EQ(report.outcome, WriteOutcome::SomeWritten);
    EXPECT_EQ(written, (std::vector<bool>{true, false}));
    EXPECT_EQ(book.spiderWrites, 0);
    EXPECT_EQ(store.Revision(), before + 1);
    // Mold 0 has had three weights by now: 40 as loaded, 45 from the editor and 41 from the plan.
    // The plan's value becomes the saved one, and the editor's stays on top of it in Data(). Mold
    // 1 was skipped and keeps 20.
    EXPECT_DOUBLE_EQ(store.Saved().molds[0].weightKg, 41);
    EXPECT_DOUBLE_EQ(store.Saved().molds[1].weightKg, 20);
    EXPECT_DOUBLE_EQ(store.Data().molds[0].weightKg, 45);  // the editor's edit still waits
    EXPECT_TRUE(store.HasUnsavedEdits());

    // The workbook refusing the whole write changes nothing in memory.
    book.product = {WriteOutcome::NoneWritten, QStringLiteral("locked"), {}};
    const MasterData data = store.Data();
    const MasterData saved = store.Saved();
    const WriteReport refused = store.WriteMolds(write, UiLanguage::English, written);
    EXPECT_EQ(refused.outcome, WriteOutcome::NoneWritten);
    EXPECT_EQ(refused.message, QStringLiteral("locked"));
    // The flags are set anew by each call, so the true left by the first write does not survive
    // the refusal.
    EXPECT_EQ(written, (std::vector<bool>{false, false}));
    EXPECT_EQ(store.Data(), data);
    EXPECT_EQ(store.Saved(), saved);
}
