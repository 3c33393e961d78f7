/*
 * Checks the way from typed text to a masterdata record, and from the records to the grid, panel
 * and status line. MakeMasterdataBox gives a number box its range and text, MasterdataBoxRef ties
 * it to a list, record and field, and ApplyMoldEdit or ApplyArmEdit then reads its text into the
 * record. These answer with Changed, Unchanged or Ignored, plus a refusal that says why a text was
 * turned down. An ignored edit must leave the record as it was, while a changed one also brings
 * the fields computed from it up to date. Lengths are stored in micrometres and shown in the
 * chosen unit.
 */
#include "ui/core/MasterdataEdits.h"
#include "ui/core/MasterdataViews.h"

#include "model/ArmGeometry.h"

#include <gtest/gtest.h>

namespace {

// Each mold case starts from a new one of these, so 1200 x 800 x 650 mm, 60 kg and a count of 4
// are the values an ignored edit must leave behind.
MoldRecord Rect()
{
    MoldRecord mold;
    mold.seq = 7;
    mold.name = QStringLiteral("Tank");
    mold.length = 1200000;
    mold.width = 800000;
    mold.height = 650000;
    mold.sizeValues = {1200000, 800000, 600000};  // stale third entry: the shown height wins
    mold.weightKg = 60;
    mold.moldCount = 4;
    return mold;
}

// The derived fields are updated last because they are worked out from the fields set above them.
// Without that call the arm would start with its diameters out of step.
ArmModel Offset()
{
    ArmModel arm;
    arm.kind = ArmKind::Offset;
    arm.model = QStringLiteral("L-1");
    arm.offsetVertDiameter = 3600000;
    arm.offsetSpiderDiameter = 2400000;
    arm.offsetRiserHeights = {300000, 600000};
    UpdateArmDerivedFields(arm);
    return arm;
}

// Straight arms fill a different set of fields from offset arms, and the kind decides which edits
// are accepted.
ArmModel Straight()
{
    ArmModel arm;
    arm.kind = ArmKind::Straight;
    arm.model = QStringLiteral("S-1");
    arm.rotationEnvelopeDiameter = 3200000;
    arm.straightSpiderDiameter = 2600000;
    arm.straightCenterDeadHeight = 1000000;
    UpdateArmDerivedFields(arm);
    return arm;
}

// Stands for a box the user has typed into. It is built from the field's own definition, so it
// carries that field's range and decimals, and then its text is replaced. The callers here pass 0
// as the value, so a result such as 12500 can only have come from the text. The field must be one
// that FindMasterdataField knows, as the result is dereferenced at once.
NumberBoxModel BoxFor(MasterdataField field, double value, const QString& text,
                      LengthUnit unit = LengthUnit::Millimetre)
{
    NumberBoxModel box =
        MakeMasterdataBox(*FindMasterdataField(static_cast<std::int32_t>(field)), value, unit);
    box.text = text;
    return box;
}

}  // namespace

TEST(MasterdataEdits, TagsAndBoxes)
{
    // A box's list, record and field stand in the sender's own members, any record index.
    for (const MasterdataBoxTag tag : {MasterdataBoxTag{MasterdataMode::Arms, 9999, 25},
                                       MasterdataBoxTag{MasterdataMode::Molds, 123456, 4}}) {
        const ControlRef ref = MasterdataBoxRef(ControlKind::MasterdataPanelBox, tag);
        EXPECT_EQ(ref.kind, ControlKind::MasterdataPanelBox);
        EXPECT_EQ(ref.mode, tag.mode);
        EXPECT_EQ(ref.index, tag.record);
        EXPECT_EQ(ref.field, tag.field);
        // The round trip must give back the same tag, so that a box which sends an event leads to
        // its own record and field.
        EXPECT_EQ(MasterdataBoxTagOf(ref), tag);
    }
    // Record and field are the same in both refs, so the list has to count in the comparison;
    // otherwise an arm box and a mold box would be taken for one.
    EXPECT_NE(MasterdataBoxRef(ControlKind::MasterdataBox, {MasterdataMode::Arms, 3, 25}),
              MasterdataBoxRef(ControlKind::MasterdataBox, {MasterdataMode::Molds, 3, 25}));
    // Not every number is a field. An unknown one gives null, so a caller with an unchecked number
    // has to test the result.
    EXPECT_EQ(FindMasterdataField(6), nullptr);

    // Field 1 is a length: 150000 shows as 150 in millimetres and as 150000 / 25400 = 5.90551 in
    // inches. The maximum is converted too, 20000 / 25.4 = 787.4015748.
    NumberBoxModel box = MakeMasterdataBox(*FindMasterdataField(1), 150000, LengthUnit::Millimetre);
    EXPECT_EQ(box.maximum, 20000);
    EXPECT_EQ(box.step, 50);
    EXPECT_EQ(box.decimals, 3);
    EXPECT_EQ(box.text, QStringLiteral("150"));
    box = MakeMasterdataBox(*FindMasterdataField(1), 150000, LengthUnit::Inch);
    EXPECT_EQ(box.decimals, 5);
    EXPECT_EQ(box.text, QStringLiteral("5.90551"));
    EXPECT_NEAR(box.maximum, 787.4015748, 1e-6);
    // Field 4 is a weight, so 12.3 goes in as it stands, with one decimal, and is not divided as a
    // length is.
    box = MakeMasterdataBox(*FindMasterdataField(4), 12.3, LengthUnit::Millimetre);
    EXPECT_EQ(box.decimals, 1);
    EXPECT_EQ(box.text, QStringLiteral("12.3"));
}

TEST(MasterdataEdits, MoldValues)
{
    // A row gives the typed text and the state of the mold afterwards, so an unwanted change in a
    // neighbouring field shows up too. The refusal defaults to None, which fits accepted texts and
    // also the arm field, which is ignored without a reason.
    struct Case {
        const char* what;
        MasterdataField field;
        const char* text;
        EditOutcome outcome;
        Length length, width, height;
        double weight;
        std::int32_t count;
        EditRefusal refusal = EditRefusal::None;
    };
    // Weights round to one decimal: 12.34 becomes 12.3, while 0.04 becomes 0 and is refused as no
    // weight. Counts round to whole numbers, 2.6 to 3 and 0,4 to 0, and unlike a weight a count of
    // 0 is accepted. 1e300 is read as a number for a weight, so it is refused for its size and not
    // as text.
    const Case cases[] = {
        {"comma", MasterdataField::MoldLength, "12,5", EditOutcome::Changed, 12500, 800000, 650000, 60, 4},
        {"same length", MasterdataField::MoldLength, "1200", EditOutcome::Unchanged, 1200000, 800000, 650000,
         60, 4},
        {"past maximum", MasterdataField::MoldWidth, "20000.1", EditOutcome::Ignored, 1200000, 800000, 650000,
         60, 4, EditRefusal::AboveMaximum},
        {"letters", MasterdataField::MoldHeight, "abc", EditOutcome::Ignored, 1200000, 800000, 650000, 60, 4,
         EditRefusal::NotANumber},
        {"negative", MasterdataField::MoldHeight, "-5", EditOutcome::Ignored, 1200000, 800000, 650000, 60, 4,
         EditRefusal::BelowMinimum},
        {"height", MasterdataField::MoldHeight, "700", EditOutcome::Changed, 1200000, 800000, 700000, 60, 4},
        {"length keeps shown height", MasterdataField::MoldLength, "1300", EditOutcome::Changed, 1300000,
         800000, 650000, 60, 4},
        {"weight one decimal", MasterdataField::MoldWeight, "12.34", EditOutcome::Changed, 1200000, 800000,
         650000, 12.3, 4},
        {"weight past maximum", MasterdataField::MoldWeight, "100000", EditOutcome::Ignored, 1200000, 800000,
         650000, 60, 4, EditRefusal::AboveMaximum},
        {"weight far past", MasterdataField::MoldWeight, "1e300", EditOutcome::Ignored, 1200000, 800000,
         650000, 60, 4, EditRefusal::AboveMaximum},
        {"weight letters", MasterdataField::MoldWeight, "abc", EditOutcome::Ignored, 1200000, 800000, 650000,
         60, 4, EditRefusal::NotANumber},
        {"weight empty", MasterdataField::MoldWeight, "", EditOutcome::Ignored, 1200000, 800000, 650000, 60,
         4, EditRefusal::NotANumber},
        // A mold of no weight could not be planned: the import's 0 is no value to type in.
        {"weight zero", MasterdataField::MoldWeight, "0", EditOutcome::Ignored, 1200000, 800000, 650000, 60,
         4, EditRefusal::NoWeight},
        {"weight rounds to zero", MasterdataField::MoldWeight, "0.04", EditOutcome::Ignored, 1200000, 800000,
         650000, 60, 4, EditRefusal::NoWeight},
        {"negative weight", MasterdataField::MoldWeight, "-1", EditOutcome::Ignored, 1200000, 800000, 650000,
         60, 4, EditRefusal::BelowMinimum},
        {"weight within 1e-4", MasterdataField::MoldWeight, "60.00004", EditOutcome::Unchanged, 1200000,
         800000, 650000, 60, 4},
        {"count rounds", MasterdataField::MoldCount, "2.6", EditOutcome::Changed, 1200000, 800000, 650000, 60,
         3},
        {"count below one", MasterdataField::MoldCount, "0,4", EditOutcome::Changed, 1200000, 800000, 650000,
         60, 0},
        {"count same", MasterdataField::MoldCount, "4", EditOutcome::Unchanged, 1200000, 800000, 650000, 60,
         4},
        {"arm field", MasterdataField::Envelope, "1000", EditOutcome::Ignored, 1200000, 800000, 650000, 60,
         4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MoldRecord mold = Rect();
        const NumberBoxModel box = BoxFor(c.field, 0, QString::fromLatin1(c.text));
        const EditResult result = ApplyMoldEdit(mold, c.field, box, LengthUnit::Millimetre);
        EXPECT_EQ(result.outcome, c.outcome);
        EXPECT_EQ(result.refusal, c.refusal);
        EXPECT_EQ(mold.length, c.length);
        EXPECT_EQ(mold.width, c.width);
        EXPECT_EQ(mold.height, c.height);
        EXPECT_DOUBLE_EQ(mold.weightKg, c.weight);
        EXPECT_EQ(mold.moldCount, c.count);
        // A changed size or weight rewrites sizeValues from the three sizes. After 12.34 is typed
        // as the weight, the stale 600000 has become 650000. A count does not belong to the sizes,
        // so its rows are left out.
        if (c.outcome == EditOutcome::Changed && c.field != MasterdataField::MoldCount) {
            EXPECT_EQ(mold.sizeValues, (std::vector<Length>{c.length, c.width, c.height}));
        }
    }

    // A round mold keeps the larger of length and width for both.
    MoldRecord round = Rect();
    round.round = true;
    round.length = round.width = 900000;
    // Width 800 is below the length of 900, so the larger stays 900 and nothing changes. The
    // length of 1000 that follows is the new larger one and goes to both sides and into the size
    // text.
    EXPECT_EQ(ApplyMoldEdit(round, MasterdataField::MoldWidth, BoxFor(MasterdataField::MoldWidth, 0, "800"),
                            LengthUnit::Millimetre)
                  .outcome,
              EditOutcome::Unchanged);
    EXPECT_EQ(round.width, 900000);
    EXPECT_EQ(ApplyMoldEdit(round, MasterdataField::MoldLength,
                            BoxFor(MasterdataField::MoldLength, 0, "1000"), LengthUnit::Millimetre)
                  .outcome,
              EditOutcome::Changed);
    EXPECT_EQ(round.length, 1000000);
    EXPECT_EQ(round.width, 1000000);
    EXPECT_EQ(round.sizeText, QStringLiteral("1000*1000*650"));

    // Inch display: the box is read in inches.
    MoldRecord inch = Rect();
    // The unit is needed twice, once to give the box its range in inches and once to convert the
    // text: 10 x 25400 = 254000.
    EXPECT_EQ(ApplyMoldEdit(inch, MasterdataField::MoldLength,
                            BoxFor(MasterdataField::MoldLength, 0, "10", LengthUnit::Inch), LengthUnit::Inch)
                  .outcome,
              EditOutcome::Changed);
    EXPECT_EQ(inch.length, 254000);
}

TEST(MasterdataEdits, ArmValuesAndDerivedFields)
{
    ArmModel offset = Offset();
    // Where a single riser height is asked for, the first of the list stands for the arm.
    EXPECT_EQ(ArmRiserHeight(offset), 300000);
    // Short form for the edits in millimetres further down. It returns only the outcome, so the
    // reason for a refusal is not checked through it.
    const auto edit = [](ArmModel& arm, MasterdataField field, const char* text) {
        return ApplyArmEdit(arm, field, BoxFor(field, 0, QString::fromLatin1(text)), LengthUnit::Millimetre)
            .outcome;
    };
    // The riser box holds the whole list and takes one in the forms the import reads.
    const NumberBoxModel shown =
        MakeMasterdataBox(*FindMasterdataField(static_cast<std::int32_t>(MasterdataField::Riser)), offset,
                          LengthUnit::Millimetre);
    EXPECT_EQ(shown.text, QStringLiteral("300,600"));
    EXPECT_EQ(shown.step, 0);
    // The list left by the last accepted row before the refused ones, which must all find these
    // three heights still in place.
    const std::vector<Length> kept{250000, 500000, 450500};
    // A comma parts heights here and is no decimal sign, so 300,600 is two heights and a fraction
    // needs a point, as in 450.5. Slash and semicolon part heights as well. One bad or too large
    // entry refuses the whole list. A zero beside a usable height is dropped, so 0,400 leaves 400
    // alone.
    const struct {
        const char* typed;
        EditOutcome outcome;
        std::vector<Length> risers;
        EditRefusal refusal = EditRefusal::None;
    } riserCases[] = {
        {"300,600", EditOutcome::Unchanged, {300000, 600000}},
        {"300 / 600", EditOutcome::Unchanged, {300000, 600000}},
        {"300", EditOutcome::Changed, {300000}},  // the rest of a list goes only when typed away
        {"250/500; 450.5", EditOutcome::Changed, kept},
        {"abc", EditOutcome::Ignored, kept, EditRefusal::NotANumber},
        {"", EditOutcome::Ignored, kept, EditRefusal::NotANumber},
        {"300;x", EditOutcome::Ignored, kept, EditRefusal::NotAHeightList},
        {"-5", EditOutcome::Ignored, kept, EditRefusal::BelowMinimum},
        {"99999", EditOutcome::Ignored, kept, EditRefusal::AboveMaximum},
        {"300,30000", EditOutcome::Ignored, kept, EditRefusal::AboveMaximum},  // past the box's 20000 mm
        // No usable height: the list would be emptied, which the workbook would keep as an empty cell.
        {"0", EditOutcome::Ignored, kept, EditRefusal::NoRiserHeight},
        {"0/0", EditOutcome::Ignored, kept, EditRefusal::NoRiserHeight},
        {"0,400", EditOutcome::Changed, {400000}},
    };
    // One arm runs through all the rows, so their order matters: 300 counts as a change only
    // because the list before it held two heights.
    for (const auto& c : riserCases) {
        const EditResult result = ApplyArmEdit(
            offset, MasterdataField::Riser, BoxFor(MasterdataField::Riser, 0, QString::fromLatin1(c.typed)),
            LengthUnit::Millimetre);
        EXPECT_EQ(result.outcome, c.outcome) << c.typed;
        EXPECT_EQ(result.refusal, c.refusal) << c.typed;
        EXPECT_EQ(offset.offsetRiserHeights, c.risers) << c.typed;
    }
    EXPECT_EQ(ArmRiserHeight(offset), 400000);
    ArmModel inches = Offset();
    // Each height is converted on its own, 10 to 254000 and 20 to 508000, and the box writes the
    // list back without the typed blank.
    EXPECT_EQ(ApplyArmEdit(inches, MasterdataField::Riser, BoxFor(MasterdataField::Riser, 0, "10, 20"),
                           LengthUnit::Inch)
                  .outcome,
              EditOutcome::Changed);
    EXPECT_EQ(inches.offsetRiserHeights, (std::vector<Length>{254000, 508000}));
    EXPECT_EQ(MakeMasterdataBox(*FindMasterdataField(static_cast<std::int32_t>(MasterdataField::Riser)),
                                inches, LengthUnit::Inch)
                  .text,
              QStringLiteral("10,20"));

    // An edit also updates what is derived from the typed field. OffsetVertEnvelope feeds
    // rotationEnvelopeDiameter, and OffsetSpider feeds spiderDiameter, diameter and the spider
    // levels.
    EXPECT_EQ(edit(offset, MasterdataField::OffsetVertEnvelope, "3700"), EditOutcome::Changed);
    EXPECT_EQ(offset.rotationEnvelopeDiameter, 3700000);
    EXPECT_EQ(edit(offset, MasterdataField::OffsetSpider, "2500"), EditOutcome::Changed);
    EXPECT_EQ(offset.spiderDiameter, 2500000);
    EXPECT_EQ(offset.diameter, 2500000);
    EXPECT_EQ(offset.spiderLevels, ArmSpiderLevels(offset));
    // A copy of the whole arm catches a side effect in any compared field, not only in the one the
    // ignored edit names.
    const ArmModel before = offset;
    EXPECT_EQ(edit(offset, MasterdataField::Envelope, "1000"), EditOutcome::Ignored);  // straight-arm field
    EXPECT_EQ(offset, before);

    // The mirror of the offset checks: here the offset field is the one ignored, and
    // spiderDiameter and the levels follow the straight spider.
    ArmModel straight = Straight();
    EXPECT_EQ(edit(straight, MasterdataField::OffsetSpiderY, "100"), EditOutcome::Ignored);
    EXPECT_EQ(edit(straight, MasterdataField::StraightSpider, "2700"), EditOutcome::Changed);
    EXPECT_EQ(straight.spiderDiameter, 2700000);
    EXPECT_EQ(straight.spiderLevels, ArmSpiderLevels(straight));
    // A dead height of 0 is a usable value, unlike a weight or a riser height of 0.
    EXPECT_EQ(edit(straight, MasterdataField::DeadHeight, "0"), EditOutcome::Changed);
    EXPECT_EQ(straight.straightCenterDeadHeight, 0);
    EXPECT_EQ(edit(straight, MasterdataField::Envelope, "zz"), EditOutcome::Ignored);
}

TEST(MasterdataViews, GridPanelAndStatus)
{
    // Without records the views still have to answer: the grid offers a text, the panel reports
    // itself empty and the status counts 0.
    MasterData md;
    MasterdataGridView grid =
        BuildMasterdataGridView({md, MasterdataMode::Molds, 0, LengthUnit::Millimetre, UiLanguage::English});
    EXPECT_EQ(grid.noRecordsText, QStringLiteral("No masterdata records"));
    EXPECT_TRUE(
        BuildMasterdataPanelView({md, MasterdataMode::Molds, -1, LengthUnit::Millimetre, UiLanguage::English})
            .empty);
    EXPECT_EQ(BuildMasterdataStatusView(md, MasterdataMode::Molds, false, UiLanguage::English).text,
              QStringLiteral("0 molds"));

    md.molds = {Rect()};
    // Two straight arms and no offset arm give the arm grid one filled group and one empty group.
    md.arms = {Straight(), Straight()};
    grid = BuildMasterdataGridView({md, MasterdataMode::Molds, 0, LengthUnit::Inch, UiLanguage::English});
    ASSERT_EQ(grid.groups.size(), 1u);
    EXPECT_EQ(grid.groups[0].columns[0].text, QStringLiteral("L in"));
    // The leading text is the mold's own seq, 7, while the tag further down carries its place in
    // md.molds, 0. The two numbers are not interchangeable: an edit has to go by the tag.
    EXPECT_EQ(grid.groups[0].rows[0].leading, QStringLiteral("7"));
    EXPECT_EQ(grid.groups[0].rows[0].boxes[0].box.decimals, 5);
    EXPECT_EQ(grid.groups[0].rows[0].boxes[4].tag, (MasterdataBoxTag{MasterdataMode::Molds, 0, 5}));
    EXPECT_EQ(grid.contentHeight, 27 + 26 + 4);

    grid =
        BuildMasterdataGridView({md, MasterdataMode::Arms, 1, LengthUnit::Millimetre, UiLanguage::English});
    ASSERT_EQ(grid.groups.size(), 2u);
    EXPECT_EQ(grid.groups[0].title, QStringLiteral("Straight arm spiders (mm)  (2)"));
    EXPECT_EQ(grid.groups[1].title, QStringLiteral("Offset arm spiders (mm)  (0)"));
    EXPECT_EQ(grid.groups[1].emptyText, QStringLiteral("No records"));
    EXPECT_EQ(grid.groups[1].columns.size(), 5u);  // the header stands without rows
    // Both arms are straight, so row 1 of this group is also record 1 of md.arms, which is the
    // number the tag keeps.
    EXPECT_EQ(grid.groups[0].rows[1].boxes[0].tag, (MasterdataBoxTag{MasterdataMode::Arms, 1, 12}));
    // A group takes 62 plus 26 for each row. The empty offset group still counts one row, for its
    // emptyText, so the sum is 4 + 114 + 88 = 206.
    EXPECT_EQ(grid.contentHeight, 4 + (2 * 26 + 62) + (26 + 62));

    MasterdataPanelView panel =
        BuildMasterdataPanelView({md, MasterdataMode::Molds, 0, LengthUnit::Millimetre, UiLanguage::Chinese});
    // Seq and name are joined by two blanks. Of the labels below, the length names the display
    // unit, while the weight carries kg.
    EXPECT_EQ(panel.title, QStringLiteral("7  Tank"));
    EXPECT_EQ(panel.labelWidth, 118);
    ASSERT_EQ(panel.rows.size(), 5u);
    EXPECT_EQ(panel.rows[0].label, QStringLiteral("长度 (mm)"));
    EXPECT_EQ(panel.rows[3].label, QStringLiteral("重量 kg"));
    EXPECT_EQ(BuildMasterdataStatusView(md, MasterdataMode::Arms, true, UiLanguage::Chinese).text,
              QStringLiteral("2 个模盘/臂 | 有未保存修改"));
    // Unsaved changes show in three places together: the text, the enabled save button and the
    // star in its caption.
    const MasterdataStatusView status =
        BuildMasterdataStatusView(md, MasterdataMode::Arms, true, UiLanguage::English);
    EXPECT_EQ(status.text, QStringLiteral("2 arms | unsaved changes"));
    EXPECT_TRUE(status.saveEnabled);
    EXPECT_EQ(status.saveCaption, QStringLiteral("Save *"));

    // Rows 2 and 3 get different fills, so neighbouring rows can be told apart.
    EXPECT_EQ(MasterdataRowColoursFor(2, false).fill, 0xFFF8FBFDu);
    EXPECT_EQ(MasterdataRowColoursFor(3, false).fill, 0xFFFFFFFFu);
    EXPECT_EQ(MasterdataRowColoursFor(3, true).stroke, 0xFF5E9FD1u);
}
