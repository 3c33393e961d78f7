// The Data sheet: its rows as written, round trips through a saved file, and openpyxl's view.

#include "LayoutTestSupport.h"

#include "xlsx/XlsxText.h"

#include <QFile>
#include <QJsonArray>
#include <QTemporaryDir>

#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

using namespace layouttest;

namespace {

// A Data sheet written into a fresh workbook, read back from the recorded edits.
class WrittenSheet : public WrittenSheetCells {
public:
    // The base class makes the sheet before this body runs, so Sheet() is ready to be written to.
    // Nothing is saved to a file, and the tests can read the cells at once.
    WrittenSheet(const MasterData& md, const SavedLayout& layout) : WrittenSheetCells(QStringLiteral("Data"))
    {
        WriteLayoutDataSheet(Sheet(), md, layout);
    }
};

// Every row of a written sheet up to lastRow as one line: text cells quoted, numbers as
// their shortest exact text, empty cells blank, trailing empty cells dropped.
std::vector<std::string> SheetLines(WrittenSheet& s, int lastRow, int columns)
{
    std::vector<std::string> lines;
    for (int r = 0; r <= lastRow; ++r) {
        QStringList cells;
        for (int c = 0; c < columns; ++c) {
            // An empty cell becomes an empty entry, while a text cell holding an empty string
            // becomes two quotes, so the two can be told apart in the result.
            if (s.Empty(r, c))
                cells.append(QString());
            else if (s.Sheet().CellType(r, c) == XlsxCellKind::Number)
                cells.append(QString::number(s.Number(r, c), 'g', 17));
            else
                cells.append(u'"' + s.Text(r, c) + u'"');
        }
        // Only the blanks at the end go. Those before a filled cell stay and keep the column
        // countable, as in the row that starts with two separators before CenterOfGravityY.
        while (!cells.isEmpty() && cells.last().isEmpty())
            cells.removeLast();
        lines.push_back(cells.join(u'|').toStdString());
    }
    return lines;
}

// Compares field by field first, so that a failure names the field, and the whole structures last,
// which also catches fields not listed here. The numbers must be equal exactly, without a
// tolerance.
void ExpectSameLayout(const SavedLayout& got, const SavedLayout& want)
{
    EXPECT_EQ(got.layoutName, want.layoutName);
    EXPECT_EQ(got.fileName, want.fileName);
    EXPECT_EQ(got.stubNote, want.stubNote);
    EXPECT_EQ(got.armIndex, want.armIndex);
    EXPECT_EQ(got.quantities, want.quantities);
    // The sizes are asserted because the loop indexes both lists. A failure leaves this function
    // only; the calling test goes on.
    ASSERT_EQ(got.molds.size(), want.molds.size());
    for (std::size_t i = 0; i < got.molds.size(); ++i) {
        EXPECT_TRUE(got.molds[i] == want.molds[i]) << "mold " << i << " " << got.molds[i].name.toStdString();
    }
    ASSERT_EQ(got.arms.size(), want.arms.size());
    for (std::size_t i = 0; i < got.arms.size(); ++i)
        EXPECT_TRUE(got.arms[i] == want.arms[i]) << "arm " << i;
    EXPECT_TRUE(got.options == want.options);
    EXPECT_EQ(got.result.singlePlacements, want.result.singlePlacements);
    EXPECT_EQ(got.result.upperPlacements, want.result.upperPlacements);
    EXPECT_EQ(got.result.lowerPlacements, want.result.lowerPlacements);
    EXPECT_EQ(got.result.notes, want.result.notes);
    EXPECT_EQ(got.result.reason, want.result.reason);
    EXPECT_EQ(got.result.strategy, want.result.strategy);
    EXPECT_EQ(got.result.offsetArmRiserHeight, want.result.offsetArmRiserHeight);
    // The lists and values above are compared one by one for a readable message; this covers the
    // rest of the result.
    EXPECT_TRUE(got.result == want.result);
    EXPECT_EQ(got.viewAngleH, want.viewAngleH);
    EXPECT_EQ(got.viewAngleV, want.viewAngleV);
    EXPECT_EQ(got.viewZoom, want.viewZoom);
    EXPECT_EQ(got.activeViewPane, want.activeViewPane);
    EXPECT_EQ(got.viewShownCount, want.viewShownCount);
    EXPECT_EQ(got.simMajorRpm, want.simMajorRpm);
    EXPECT_EQ(got.simMinorRpm, want.simMinorRpm);
    EXPECT_EQ(got.useSavedSpecs, want.useSavedSpecs);
    EXPECT_EQ(got.optionsPresent, want.optionsPresent);
    EXPECT_TRUE(got == want);
}

}  // namespace

TEST(LayoutDataSheet, HeadSectionsAndOptionsStandAtTheirRows)
{
    const MasterData md = Master();
    SavedLayout layout = TwoSpiderLayout(md);
    // The path mixes both kinds of separators, and only what follows the last one may reach the
    // sheet.
    layout.fileName = QStringLiteral("C:\\plans\\sub/Arm 3 A.xlsx");
    layout.result.centerOfGravityX = 12.5;
    WrittenSheet s(md, layout);

    EXPECT_EQ(s.Text(0, 0), QStringLiteral("Brasswickloft Halvorsett Layout Data"));
    EXPECT_EQ(s.Number(0, 1), 13);
    EXPECT_EQ(s.Text(1, 1), layout.layoutName);
    EXPECT_EQ(s.Text(1, 3), QStringLiteral("Arm 3 A.xlsx"));
    EXPECT_EQ(s.Text(2, 1), QStringLiteral("RM-3000"));
    EXPECT_EQ(s.Number(2, 3), 0);
    EXPECT_EQ(s.Text(2, 5), QStringLiteral("Straight"));
    EXPECT_EQ(s.Number(3, 1), -30.5);
    EXPECT_EQ(s.Number(4, 3), 2);
    EXPECT_EQ(s.Number(5, 3), 6.5);
    // Text gives an empty string for a number cell, so these two lines together show that the
    // value is stored as a number and not as text.
    EXPECT_EQ(s.Text(7, 3), QString());
    EXPECT_EQ(s.Number(7, 3), 0.5);
    EXPECT_EQ(s.Number(8, 1), 12.5);
    EXPECT_EQ(s.Text(8, 3), layout.stubNote);
    // This row has no pair in its first two columns; its values start in the third.
    EXPECT_TRUE(s.Empty(9, 0));
    EXPECT_TRUE(s.Empty(9, 1));
    EXPECT_EQ(s.Text(9, 4), QStringLiteral("OffsetArmRiserHeightMm"));

    // Q = 4, M = 4, P = 3, N = 2, A = 3.
    EXPECT_EQ(s.Text(10, 0), QStringLiteral("QuantitiesCount"));
    // Quantity rows start at row 12, in mold order, so the third mold stands at 14. A requested
    // number of 0 still gets its row.
    EXPECT_EQ(s.Number(14, 2), 0);  // 模具丙 requested 0
    EXPECT_EQ(s.Text(14, 1), QStringLiteral("模具丙"));
    EXPECT_TRUE(s.Empty(16, 0));
    // The section starts at Q + 13 = 17: ten head rows, a count row, a heading row, the Q
    // quantities and one blank row.
    EXPECT_EQ(s.Text(17, 0), QStringLiteral("MoldSpecCount"));
    EXPECT_EQ(s.Text(18, 8), QStringLiteral("Circle"));
    // Mold rows start at 19, two under the count row. Sizes are written in millimetres.
    EXPECT_EQ(s.Number(19, 2), 820);
    EXPECT_EQ(s.Number(19, 5), 51.125);
    EXPECT_EQ(s.Text(19, 7), QStringLiteral("#3366CC"));
    EXPECT_EQ(s.Number(20, 8), 1);
    // Q + M + 16 = 24, where the placements start. The later sections are counted on from here, so
    // a section that grows by one row moves everything under it.
    const int r = 4 + 4 + 16;
    EXPECT_EQ(s.Text(r, 0), QStringLiteral("PlacedCount"));
    EXPECT_EQ(s.Number(r, 1), 3);
    EXPECT_EQ(s.Text(r + 1, 7), QStringLiteral("Pane"));
    EXPECT_EQ(s.Number(r + 2, 3), 123.457);
    // For a rotated mold the W and H columns hold the turned footprint: Tall D is 800 by 600 in
    // its mold row and 600 by 800 in its placement row.
    EXPECT_EQ(s.Number(r + 3, 6), 1);  // rotated
    EXPECT_EQ(s.Number(r + 3, 7), 0);
    // Upper placements come first with pane 0, then the lower ones with pane 1. The first column
    // holds the mold's sequence number, not a running number of the placements.
    EXPECT_EQ(s.Number(r + 4, 7), 1);  // the lower placement last
    EXPECT_EQ(s.Text(r + 4, 1), QStringLiteral("Round B"));
    // The notes start at R + P + 3 = 30, their texts right under the count row without a heading
    // row.
    EXPECT_EQ(s.Text(r + 6, 0), QStringLiteral("NotesCount"));
    EXPECT_EQ(s.Text(r + 8, 0), QStringLiteral("注意 two"));
    // R + P + N + 5 = 34, with P = 3 placements and N = 2 notes.
    const int c = r + 3 + 2 + 5;
    EXPECT_EQ(s.Text(c, 0), QStringLiteral("ArmSpecCount"));
    EXPECT_EQ(s.Number(c, 1), 3);
    EXPECT_EQ(s.Text(c + 1, 9), QStringLiteral("OffsetArmRiserHeightMm"));
    EXPECT_EQ(s.Text(c + 3, 1), QStringLiteral("OffsetArm"));
    EXPECT_EQ(s.Number(c + 3, 2), 3600);
    // An offset arm may have several riser heights. They share one text cell, separated by commas,
    // while the straight arm in the row above has none.
    EXPECT_EQ(s.Text(c + 3, 9), QStringLiteral("300,450.5"));
    EXPECT_EQ(s.Text(c + 2, 9), QString());
    // C + A + 3 = 40, with A = 3 arms. The options follow as one key and one value per row.
    const int b = c + 3 + 3;
    const char* keys[] = {"LayoutOptions",
                          "qCn",
                          "RuleProfileId",
                          "MinimumMoldToMoldClearanceMm",
                          "MoldToMoldClearanceMinMm",
                          "SearchMode",
                          "SearchTimeBudgetMs",
                          "SearchMaxSequenceVariants",
                          "qRequireEnvelope",
                          "qUseCenterDeadHeight",
                          "qAllowOverhangWithinEnvelope",
                          "qRespectPlacementConstraints",
                          "qUseOffsetArmRiser",
                          "qAllowInstalledMove",
                          "placedCountWeight",
                          "spiderUtilizationWeight",
                          "axisBalanceObjectiveWeight",
                          "balanceWeightPenaltyWeight",
                          "spacingWeight",
                          "SearchRandomSeed",
                          "SearchDeterministic",
                          "SearchUseGreedy",
                          "SearchUseSequenceVns",
                          "SearchUseEvolutionaryDecoder",
                          "SearchUsePolarRings"};
    // The order of the keys is fixed as well as their names: the checks below find an option by
    // its distance from the first row.
    for (int i = 0; i < 25; ++i)
        EXPECT_EQ(s.Text(b + i, 0), QString::fromLatin1(keys[i])) << i;
    EXPECT_EQ(s.Number(b + 3, 1), 30);
    EXPECT_EQ(s.Number(b + 4, 1), 12.5);
    EXPECT_EQ(s.Text(b + 5, 1), QStringLiteral("balanced"));
    // A negative weight is written as it is, unlike a negative clearance, which becomes 0.
    EXPECT_EQ(s.Number(b + 18, 1), -4);
    // The options end after 25 rows. Without a clearance item nothing follows them.
    EXPECT_TRUE(s.Empty(b + 25, 0));
    EXPECT_TRUE(s.Sheet().hidden);
}

// The whole sheet of a layout that fills every section, cell for cell: a change to how the
// rows are laid out shows here before any reader meets it.
TEST(LayoutDataSheet, EveryCellOfARichLayout)
{
    const MasterData md = Master();
    SavedLayout layout = TwoSpiderLayout(md);
    layout.fileName = QStringLiteral("/plans/Arm 3 A.xlsx");
    layout.result.centerOfGravityX = 12.5;
    layout.result.centerOfGravityY = -0.25;
    // Lengths are kept in thousandths of a millimetre, so 450500 must appear as 450.5 in the head
    // rows.
    layout.result.offsetArmRiserHeight = 450500;
    WrittenSheet s(md, layout);

    // The text starts right behind the opening parenthesis, so that row 0 is the first line.
    // Everything up to the closing parenthesis is compared, so no remark can be put in between,
    // and the blank lines stand for blank rows.
    const char* const want = R"("Brasswickloft Halvorsett Layout Data"|13
"LayoutName"|"Line 4 / week 12"|"FileName"|"Arm 3 A.xlsx"
"ArmModel"|"RM-3000"|"ArmIndex"|0|"ArmType"|"Straight"
"ViewAngleH"|-30.5|"ViewAngleV"|12.25
"ViewZoom"|1.75|"ActiveViewPane"|2
"ViewShownCount"|9|"SimMajorRpm"|6.5
"Feasible"|1|"Reason"|"Layout feasible."
"Algorithm"|"multi-start / variant 3"|"SimMinorRpm"|0.5
"CenterOfGravityX"|12.5|"StubNote"|"checked by 王工"
||"CenterOfGravityY"|-0.25|"OffsetArmRiserHeightMm"|450.5
"QuantitiesCount"|4
"Seq"|"Name"|"Qty"
1|"Tank A"|2
2|"Round B"|1
3|"模具丙"|0
4|"Tall D"|1

"MoldSpecCount"|4
"Seq"|"Name"|"Lmm"|"Wmm"|"Hmm"|"WeightKg"|"MoldCount"|"Color"|"Circle"
1|"Tank A"|820|600|500|51.125|2|"#3366CC"|0
2|"Round B"|700|700|400|30|1||1
3|"模具丙"|600|500|400|40|3|"9A6324"|0
4|"Tall D"|800|600|1500|60.25|4|"f58231"|0

"PlacedCount"|3
"Seq"|"Name"|"X"|"Y"|"W"|"H"|"Rot90"|"Pane"
1|"Tank A"|-700|123.45699999999999|820|600|0|0
4|"Tall D"|600|0|600|800|1|0
2|"Round B"|0|-450.5|700|700|0|1

"NotesCount"|2
"note one"
"注意 two"

"ArmSpecCount"|3
"Model"|"ArmType"|"StraightEnvelopeDiaMm"|"StraightSpiderDiaMm"|"StraightDeadHeightMm"|"OffsetArmVertDiaMm"|"OffsetArmSpiderDiaMm"|"OffsetArmSpiderYMm"|"OffsetArmHorzDiaMm"|"OffsetArmRiserHeightMm"
"RM-3000"|"Straight"|4000|3000|600|3600|2400|500|3000
"RM-3000"|"OffsetArm"|3600|3000|0|3600|2400|500|3000|"300,450.5"
"OA-1"|"OffsetArm"|3000|0|0|3000|2000|400|2600|"250"

"LayoutOptions"|1
"qCn"|0
"RuleProfileId"|"plant_rules_2"
"MinimumMoldToMoldClearanceMm"|30
"MoldToMoldClearanceMinMm"|12.5
"SearchMode"|"balanced"
"SearchTimeBudgetMs"|45
"SearchMaxSequenceVariants"|12
"qRequireEnvelope"|0
"qUseCenterDeadHeight"|1
"qAllowOverhangWithinEnvelope"|1
"qRespectPlacementConstraints"|1
"qUseOffsetArmRiser"|1
"qAllowInstalledMove"|1
"placedCountWeight"|999
"spiderUtilizationWeight"|1000
"axisBalanceObjectiveWeight"|100
"balanceWeightPenaltyWeight"|20
"spacingWeight"|-4
"SearchRandomSeed"|77
"SearchDeterministic"|0
"SearchUseGreedy"|0
"SearchUseSequenceVns"|1
"SearchUseEvolutionaryDecoder"|0
"SearchUsePolarRings"|1

)";
    std::string got;
    // Row 65 is the blank one after the last option, 40 + 25. The widest rows have 10 columns;
    // reading 12 would also show a stray cell to the right of them.
    for (const std::string& line : SheetLines(s, 65, 12))
        got += line + '\n';
    EXPECT_EQ(got, want);
}

TEST(LayoutDataSheet, EdgeRowsOfUnusualLayouts)
{
    MasterData md = Master();
    SavedLayout layout = NoArmLayout(md);
    layout.result.singlePlacements.clear();
    // Six quantities for four molds: the count row says 6 and the next section moves down by 6,
    // but only four rows are filled and two stay blank.
    layout.quantities = {1, 2, 3, 4, 5, 6};  // longer than the mold list
    layout.molds.pop_back();  // the masterdata's molds are written instead
    // Both negative clearances must come out as 0 in the option rows.
    layout.options.clearanceMin = -5;
    layout.options.clearanceTarget = -9;
    // A value outside the enumeration must still give a valid word; the sheet says fast.
    layout.options.searchMode = static_cast<SearchMode>(7);
    layout.optionsPresent = false;
    md.molds[2].round = false;
    md.molds[2].sizeValues = {111 * kMm, 222 * kMm};  // two values: height from its field
    WrittenSheet s(md, layout);

    // Without an arm the index is -1 and the model and type cells hold no text.
    EXPECT_EQ(s.Number(2, 3), -1);
    EXPECT_EQ(s.Text(2, 1), QString());
    EXPECT_EQ(s.Text(2, 5), QString());
    EXPECT_EQ(s.Number(10, 1), 6);
    EXPECT_EQ(s.Number(15, 2), 4);  // four quantity rows, one per masterdata mold
    EXPECT_TRUE(s.Empty(16, 0));
    EXPECT_TRUE(s.Empty(17, 0));
    // The number of quantities, not of molds, sets the rows below: the mold section starts at 6 +
    // 13 = 19.
    const int q = 6;
    EXPECT_EQ(s.Text(q + 13, 0), QStringLiteral("MoldSpecCount"));
    EXPECT_EQ(s.Number(q + 13, 1), 4);
    EXPECT_EQ(s.Text(q + 18, 1), QStringLiteral("Tall D"));
    EXPECT_EQ(s.Number(q + 18, 6), 1);  // the masterdata's count, not the layout's 4
    // The third mold's row, q + 15 + 2. Length and width come from the two size values.
    EXPECT_EQ(s.Number(q + 17, 2), 111);
    EXPECT_EQ(s.Number(q + 17, 3), 222);
    EXPECT_EQ(s.Number(q + 17, 4), 400);
    // 6 + 4 + 16 = 26. Without placements the count row and the heading row are still written, and
    // the notes start three rows further down.
    const int r = q + 4 + 16;
    EXPECT_EQ(s.Number(r, 1), 0);
    EXPECT_EQ(s.Text(r + 1, 0), QStringLiteral("Seq"));
    EXPECT_TRUE(s.Empty(r + 2, 0));
    EXPECT_EQ(s.Text(r + 3, 0), QStringLiteral("NotesCount"));
    // With neither placements nor notes the arm section follows at R + 5 = 31.
    const int c = r + 5;
    EXPECT_EQ(s.Text(c, 0), QStringLiteral("ArmSpecCount"));
    EXPECT_EQ(s.Number(c, 1), 3);  // the masterdata's arms
    const int b = c + 3 + 3;
    EXPECT_EQ(s.Text(b, 0), QStringLiteral("LayoutOptions"));
    // The flag is 0 because the layout had no options of its own, yet the option rows under it are
    // filled all the same.
    EXPECT_EQ(s.Number(b, 1), 0);
    EXPECT_EQ(s.Number(b + 3, 1), 0);
    EXPECT_EQ(s.Number(b + 4, 1), 0);
    EXPECT_EQ(s.Text(b + 5, 1), QStringLiteral("fast"));

    // A placement of a mold outside the list: sequence -1, no name.
    SavedLayout odd = OffsetArmLayout(md);
    // The index points far past the four molds, so it must not be used to look up a name.
    odd.result.singlePlacements[1].moldIndex = 42;
    WrittenSheet t(md, odd);
    const int r2 = 4 + 4 + 16;
    // The row is kept, so the number of rows still agrees with the count. It is the second
    // placement, at 24 + 2 + 1.
    EXPECT_EQ(t.Number(r2 + 3, 0), -1);
    EXPECT_EQ(t.Text(r2 + 3, 1), QString());
    EXPECT_EQ(t.Number(r2 + 3, 7), 0);
}

TEST(LayoutDataSheet, RoundTripsEveryFieldOfTheThreeLayoutKinds)
{
    QTemporaryDir dir;
    const MasterData md = Master();
    // The layout without an arm gets masterdata without arms too, both for building it and for
    // writing and reading it.
    MasterData noArms = md;
    noArms.arms.clear();
    struct Case {
        const char* label;
        SavedLayout layout;
        const MasterData* master;
    };
    // The same layout as the second case, but with a complete clearance item, which must come back
    // with the rest. 12500 stands for 12.5 mm and 18250 for 18.25 mm.
    SavedLayout relaxed = OffsetArmLayout(md);
    relaxed.clearance = {.present = true,
                         .solveClearance = 12500,
                         .shownClearance = 18250,
                         .index = 1,
                         .count = 2,
                         .relaxedSearched = true};
    const Case cases[] = {
        {"two spiders, straight arm", TwoSpiderLayout(md), &md},
        {"single list, offset arm", OffsetArmLayout(md), &md},
        {"no arm", NoArmLayout(noArms), &noArms},
        {"offset arm shown at a relaxed clearance", relaxed, &md},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const QString path = dir.filePath(QString::fromLatin1(c.label) + QStringLiteral(".xlsx"));
        SavedLayout want = c.layout;
        // The sheet keeps only the last part of the file name, but an opened layout must carry the
        // full path it was opened from, so that is what is expected.
        want.fileName = path;
        QString error;
        ASSERT_TRUE(WriteLayoutFile(path, *c.master, want, {}, &error)) << error.toStdString();

        SavedLayout got;
        // A name left over from before must be replaced by the one in the file; if it stayed, the
        // comparison would fail.
        got.layoutName = QStringLiteral("stale");
        ASSERT_TRUE(OpenLayoutWorkbook(path, *c.master, got, error)) << error.toStdString();
        EXPECT_TRUE(error.isEmpty());

        // The list of all placements and the summary are derived values. They are computed anew
        // for the expected layout, the list before the summary, so that both sides are compared in
        // the same state.
        RebuildAllPlacementList(want.result);
        RecomputeLayoutSummary(*c.master, want);
        // Makes sure that the comparison is not passed by two layouts without any placement.
        EXPECT_GT(want.result.placedCount, 0);
        ExpectSameLayout(got, want);
    }
}

TEST(LayoutDataSheet, OpenpyxlSeesTheHiddenSheetAndItsSectionKeys)
{
    QTemporaryDir dir;
    const MasterData md = Master();
    const SavedLayout layout = TwoSpiderLayout(md);
    const QString path = dir.filePath(QStringLiteral("plan.xlsx"));
    ASSERT_TRUE(WriteLayoutFile(path, md, layout));

    // The script collects the section keys from the first column and passes them back as JSON.
    // openpyxl counts rows from 1, so 1 is taken off to match the row numbers used here. In Python
    // "and" binds before "or", so cells that hold numbers are never asked for their ending.
    const QJsonObject seen = RunPythonJson(QStringLiteral(R"(
import json, sys, openpyxl
wb = openpyxl.load_workbook(sys.argv[1])
ws = wb["Data"]
keys = {}
for row in ws.iter_rows(min_col=1, max_col=1):
    cell = row[0]
    if isinstance(cell.value, str) and cell.value.endswith("Count") or cell.value == "LayoutOptions":
        keys[cell.value] = cell.row - 1
print(json.dumps({"sheets": wb.sheetnames, "state": ws.sheet_state, "a1": ws["A1"].value,
                  "b1": ws["B1"].value, "b1type": type(ws["B1"].value).__name__, "keys": keys,
                  "last": ws.max_row - 1}))
)"),
                                           {path});
    // The order counts as well: the summary stands first and the hidden sheet behind it.
    EXPECT_EQ(seen.value(QStringLiteral("sheets")).toArray(),
              (QJsonArray{QStringLiteral("Layout Summary"), QStringLiteral("Data")}));
    EXPECT_EQ(seen.value(QStringLiteral("state")).toString(), QStringLiteral("hidden"));
    EXPECT_EQ(seen.value(QStringLiteral("a1")).toString(),
              QStringLiteral("Brasswickloft Halvorsett Layout Data"));
    EXPECT_EQ(seen.value(QStringLiteral("b1")).toDouble(), 13.0);
    // openpyxl gives an int only when the cell holds a whole number without a fraction part, so
    // this checks how 13 is written, not just its value.
    EXPECT_EQ(seen.value(QStringLiteral("b1type")).toString(), QStringLiteral("int"));
    // Q = 4, M = 4, P = 3, N = 2, A = 3: R = 24, C = R + P + N + 5, B = C + A + 3.
    const QJsonObject keys = seen.value(QStringLiteral("keys")).toObject();
    EXPECT_EQ(keys.value(QStringLiteral("QuantitiesCount")).toInt(), 10);
    // Q + 13 = 17, the same row the sheet has before it is saved. Saving must not shift or drop
    // the blank rows.
    EXPECT_EQ(keys.value(QStringLiteral("MoldSpecCount")).toInt(), 17);
    EXPECT_EQ(keys.value(QStringLiteral("PlacedCount")).toInt(), 24);
    EXPECT_EQ(keys.value(QStringLiteral("NotesCount")).toInt(), 30);
    EXPECT_EQ(keys.value(QStringLiteral("ArmSpecCount")).toInt(), 34);
    EXPECT_EQ(keys.value(QStringLiteral("LayoutOptions")).toInt(), 40);
    // The last used row is the 25th option, so nothing may stand under it in a layout without a
    // clearance item.
    EXPECT_EQ(seen.value(QStringLiteral("last")).toInt(), 40 + 24);
}

// A view that never got finite numbers (a failed drag, a division by zero) is saved with the
// default view, which openpyxl and the reader both see as plain numbers.
TEST(LayoutDataSheet, ViewValuesThatAreNoNumbersAreSavedAsTheirDefaults)
{
    QTemporaryDir dir;
    const MasterData md = Master();
    SavedLayout layout = TwoSpiderLayout(md);
    // Not-a-number and both infinities are spread over the five fields, since a check for one of
    // them would let the others through.
    layout.viewAngleH = std::numeric_limits<float>::quiet_NaN();
    layout.viewAngleV = std::numeric_limits<float>::infinity();
    layout.viewZoom = -std::numeric_limits<float>::infinity();
    layout.simMajorRpm = std::numeric_limits<float>::quiet_NaN();
    layout.simMinorRpm = std::numeric_limits<float>::infinity();
    const QString path = dir.filePath(QStringLiteral("plan.xlsx"));
    ASSERT_TRUE(WriteLayoutFile(path, md, layout));

    // The references are the value cells of the head rows: B4 and D4 are the view angles, B5 the
    // zoom, D6 and D8 the two speeds. B4 is row 3, column 1 when counted from 0.
    const QJsonObject seen = RunPythonJson(QStringLiteral(R"(
import json, sys, openpyxl
ws = openpyxl.load_workbook(sys.argv[1])["Data"]
print(json.dumps({ref: [ws[ref].data_type, ws[ref].value] for ref in ("B4", "D4", "B5", "D6", "D8")}))
)"),
                                           {path});
    const struct {
        const char* ref;
        double value;
    } cells[] = {{"B4", 45}, {"D4", 25}, {"B5", 1}, {"D6", 4}, {"D8", 1}};
    for (const auto& c : cells) {
        const QJsonArray cell = seen.value(QLatin1String(c.ref)).toArray();
        // openpyxl gives the type n to an empty cell too, so the value has to be checked with it.
        // An empty cell would read as 0, and none of the defaults is 0.
        EXPECT_EQ(cell.at(0).toString(), QStringLiteral("n")) << c.ref;
        EXPECT_EQ(cell.at(1).toDouble(), c.value) << c.ref;
    }

    // Reads the same file through the program's own reader, which must arrive at the same
    // defaults.
    SavedLayout got;
    QString error;
    ASSERT_TRUE(OpenLayoutWorkbook(path, md, got, error)) << error.toStdString();
    EXPECT_EQ(got.viewAngleH, 45.0f);
    EXPECT_EQ(got.viewAngleV, 25.0f);
    EXPECT_EQ(got.viewZoom, 1.0f);
    EXPECT_EQ(got.simMajorRpm, 4.0f);
    EXPECT_EQ(got.simMinorRpm, 1.0f);
}

// The Clearance item shown stands one blank row under the options, a key and a value a row; it is
// read back only when whole, and a layout that keeps none writes nothing there.
TEST(LayoutDataSheet, TheClearanceItemShownFollowsTheOptionsAndIsReadOnlyWhole)
{
    const MasterData md = Master();
    SavedLayout layout = TwoSpiderLayout(md);
    // Finds the row of a key in the first column, or -1 when the first 500 rows do not hold it.
    // This keeps the test free of the row arithmetic of the sections above the options.
    const auto rowOf = [](WrittenSheet& sheet, const QString& key) {
        for (int r = 0; r < 500; ++r)
            if (sheet.Text(r, 0) == key)
                return r;
        return -1;
    };
    {
        WrittenSheet none(md, layout);
        const int last = rowOf(none, QStringLiteral("SearchUsePolarRings"));
        // Without this a missing key, found at -1, would start the loop at row 0 and blame the
        // filled head rows.
        ASSERT_GT(last, 0);
        for (int r = last + 1; r < last + 10; ++r)
            EXPECT_TRUE(none.Empty(r, 0) && none.Empty(r, 1)) << "row " << r;
    }
    layout.clearance = {.present = true,
                        .solveClearance = 150000,
                        .shownClearance = 201500,
                        .index = 1,
                        .count = 2,
                        .relaxedSearched = true};
    WrittenSheet s(md, layout);
    // One blank row lies between: the options end at row 64, so the clearance item starts at 66.
    const int first = rowOf(s, QStringLiteral("SearchUsePolarRings")) + 2;
    const std::vector<std::string> rows = SheetLines(s, first + 5, 3);
    // The rows read end with the item's last one, so the final seven are the blank row and the six
    // of the item. Three columns are read to show that nothing stands beside the values. 150000 is
    // written as 150 and 201500 as 201.5.
    EXPECT_EQ(std::vector<std::string>(rows.end() - 7, rows.end()),
              (std::vector<std::string>{"", "\"LayoutClearance\"|1", "\"SolveClearanceMm\"|150",
                                        "\"ShownClearanceMm\"|201.5", "\"ClearanceItem\"|1",
                                        "\"ClearanceItemCount\"|2", "\"RelaxedSearched\"|1"}));

    QTemporaryDir dir;
    struct Case {
        const char* label;
        std::int32_t index;
        std::int32_t count;
        bool kept;
    } const cases[] = {
        {"the second of two", 1, 2, true},
        {"an index past the items", 2, 2, false},
        {"no items", 0, 0, false},
        {"more items than a page offers", 0, 65, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        SavedLayout written = layout;
        written.clearance.index = c.index;
        written.clearance.count = c.count;
        const QString path = dir.filePath(QString::fromLatin1(c.label) + QStringLiteral(".xlsx"));
        QString error;
        // Writing succeeds for the bad items as well; it is the reader that turns them down.
        ASSERT_TRUE(WriteLayoutFile(path, md, written, {}, &error)) << error.toStdString();
        SavedLayout got;
        ASSERT_TRUE(OpenLayoutWorkbook(path, md, got, error)) << error.toStdString();
        // A refused item must come back as a default one, without any of its values taken over.
        EXPECT_EQ(got.clearance, c.kept ? written.clearance : SavedClearanceItem{});
        EXPECT_EQ(got.result.upperPlacements, written.result.upperPlacements)
            << "the layout opens either way";
    }
}
