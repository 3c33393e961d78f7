// The printable summary sheet: its cells, blocks and page, and openpyxl's view of it.

#include "LayoutTestSupport.h"

#include "workbooks/LayoutPicture2D.h"
#include "workbooks/LayoutSummarySheet.h"

#include <QJsonArray>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <map>

#include <gtest/gtest.h>

using namespace layouttest;

namespace {

// Writes layouts to the summary sheet and checks the result in two ways: in memory through the
// Summary fixture, with rows and columns counted from zero, and as a saved file that openpyxl
// reads under cell names such as B16. Tests start from a ready-made layout and often change its
// arm, notes or quantities first. RecomputeLayoutSummary runs before each write, so the counts and
// weights shown follow from the placements. The fixture passes this fixed time so that the save
// time can be compared exactly; the saved files get the time of writing.
const QDateTime kSavedAt(QDate(2026, 3, 5), QTime(14, 7, 9));

// One written sheet to read back from. The cell readers used below, Text, Number and Empty, come
// from the base class and take the row first, then the column.
class Summary : public WrittenSheetCells {
public:
    // The layout is taken by value because the recount changes it. The caller's own layout keeps
    // its old figures, so a test that needs the new ones repeats the recount itself.
    Summary(const MasterData& md, SavedLayout layout, LengthUnit unit = LengthUnit::Millimetre)
        : WrittenSheetCells(QStringLiteral("Layout Summary"))
    {
        RecomputeLayoutSummary(md, layout);
        WriteLayoutSummarySheet(Sheet(), md, layout, unit, kSavedAt);
    }
};

}  // namespace

// Follows the sheet from top to bottom: rows 0 to 6 are a fixed block that ends with the
// conclusion, then come the notes, the product table and the description, with an empty row before
// the table and before the description. The later row numbers hold only for two notes and three
// products.
TEST(LayoutSummarySheet, FiguresNotesProductsAndDescription)
{
    const MasterData md = Master();
    SavedLayout layout = TwoSpiderLayout(md);
    Summary s(md, layout);
    // The fixture worked on a copy, so the expected figures need the same recount here. r refers
    // to this result and is read only afterwards.
    RecomputeLayoutSummary(md, layout);
    const LayoutResult& r = layout.result;

    EXPECT_EQ(s.Text(0, 0), layout.layoutName);
    EXPECT_EQ(s.Text(1, 0), QStringLiteral("Saved At"));
    EXPECT_EQ(s.Text(1, 1), QStringLiteral("2026-03-05 14:07:09"));
    EXPECT_EQ(s.Text(1, 4), QStringLiteral("mm"));
    EXPECT_EQ(s.Text(2, 1), QStringLiteral("RM-3000 [Straight]"));
    EXPECT_EQ(s.Text(2, 4), QStringLiteral("Feasible"));
    // Checks the form on its own, a number with one decimal and a percent sign, before the value
    // is compared. The utilization is stored as a fraction, so 0.5 would read 50.0%.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\d+\\.\\d%$")).match(s.Text(2, 6)).hasMatch())
        << s.Text(2, 6).toStdString();
    EXPECT_EQ(s.Text(2, 6), QString::number(r.spiderUtilization * 100.0, 'f', 1) + QLatin1Char('%'));
    EXPECT_EQ(s.Text(3, 1), FormatLengthWithUnit(r.planarOffset, LengthUnit::Millimetre));
    EXPECT_EQ(s.Text(3, 3), QStringLiteral("3D CG"));
    EXPECT_EQ(s.Number(3, 6), r.outsideEnvelopeCount);
    EXPECT_EQ(s.Text(4, 1), QStringLiteral("2 / 1"));
    // The upper weights 51.125 and 60.25 add up to 111.375, which is shown without decimals.
    EXPECT_EQ(s.Text(4, 4), QStringLiteral("111 / 30"));
    EXPECT_EQ(s.Text(4, 6), QStringLiteral("4000 mm"));
    // The sheet shows diameters where the result holds radii: the arm's spider radius of 1500 mm
    // appears as 3000 mm.
    EXPECT_EQ(s.Text(5, 1), QStringLiteral("3000 mm"));
    EXPECT_EQ(s.Text(5, 3), QStringLiteral("Dead Height"));
    EXPECT_EQ(s.Text(5, 4), QStringLiteral("600 mm"));
    SpiderSide side = SpiderSide::Lower;
    // Returns the weight and sets side through its second argument, so it has to run before side
    // is read for the expected text.
    const double balance = SuggestedBalanceWeight(r, side);
    ASSERT_GT(balance, 0.0);
    EXPECT_EQ(s.Text(5, 6), (side == SpiderSide::Upper ? QStringLiteral("Upper ") : QStringLiteral("Lower "))
                                + QString::number(balance, 'f', 0) + QStringLiteral(" kg"));
    // With the cell to the right empty, a long text in column 1 can run on into it instead of
    // being cut at the border.
    for (int row = 1; row <= 6; ++row)
        EXPECT_TRUE(s.Empty(row, 2)) << row;
    EXPECT_EQ(s.Text(6, 1), QStringLiteral("Layout feasible."));

    EXPECT_EQ(s.Text(7, 0), QStringLiteral("Notes"));
    EXPECT_EQ(s.Text(8, 1), QStringLiteral("注意 two"));
    EXPECT_EQ(s.Text(10, 1), QStringLiteral("Product"));
    // 模具丙 is neither requested nor loaded: no row.
    EXPECT_EQ(s.Text(11, 1), QStringLiteral("Tank A"));
    EXPECT_EQ(s.Text(11, 2), QStringLiteral("820×600×500 mm"));
    // Requested and loaded are separate columns: two copies were asked for and one is placed.
    EXPECT_EQ(s.Number(11, 3), 2);
    EXPECT_EQ(s.Number(11, 4), 1);
    EXPECT_EQ(s.Number(11, 6), 51.125);
    EXPECT_EQ(s.Text(12, 2), QStringLiteral("Ø700×400 mm"));
    EXPECT_EQ(s.Text(13, 1), QStringLiteral("Tall D"));
    EXPECT_EQ(s.Number(13, 5), 4);
    // The empty row between the last product and the description.
    EXPECT_TRUE(s.Empty(14, 0));
    EXPECT_EQ(s.Text(15, 0), QStringLiteral("Description"));
    EXPECT_EQ(s.Text(15, 1), layout.stubNote);

    const XlsxWorksheet& sheet = s.Sheet();
    ASSERT_EQ(sheet.merges.size(), 4u);  // conclusion, two notes, description
    EXPECT_TRUE(sheet.printAreaSet);
    // Both limits count from zero and are inclusive, so row 15 and column 8 mean A1:I16.
    EXPECT_EQ(sheet.printAreaLastRow, 15);
    EXPECT_EQ(sheet.printAreaLastColumn, 8);
    EXPECT_TRUE(sheet.landscape);
    EXPECT_EQ(sheet.paperSize, 9);
    // One page wide and one page tall scales the whole sheet onto a single page.
    EXPECT_EQ(sheet.pagesWide, 1);
    EXPECT_EQ(sheet.pagesTall, 1);
    EXPECT_FALSE(sheet.zoomSet);
}

TEST(LayoutSummarySheet, PartialOffsetArmInInchesWithoutNotes)
{
    const MasterData md = Master();
    SavedLayout layout = OffsetArmLayout(md);
    // With no reason, notes or description, the sheet has to fall back to its own conclusion text
    // and close the gaps the missing blocks would leave.
    layout.result.reason.clear();
    layout.result.notes.clear();
    layout.stubNote.clear();
    // Index 2 is requested zero times but still has a placement. A product gets a row when it is
    // requested or loaded, so it appears below with 0 and 1.
    layout.quantities = {0, 1, 0, 0};  // 模具丙 placed but no longer requested
    Summary s(md, layout, LengthUnit::Inch);

    EXPECT_EQ(s.Text(1, 4), QStringLiteral("in"));
    EXPECT_EQ(s.Text(2, 1), QStringLiteral("RM-3000 [OffsetArm]"));
    EXPECT_EQ(s.Text(2, 4), QStringLiteral("Partial"));
    // An offset arm changes the label in this cell as well as the value: its riser takes the place
    // of the dead height.
    EXPECT_EQ(s.Text(5, 3), QStringLiteral("Offset Arm Riser"));
    EXPECT_EQ(s.Text(5, 4), FormatLengthWithUnitText(450500, LengthUnit::Inch));
    // 2400 / 25.4 = 94.488189, rounded to five decimals.
    EXPECT_EQ(s.Text(5, 1), QStringLiteral("94.48819 in"));  // 2400 mm
    EXPECT_EQ(s.Text(6, 1), QStringLiteral("Current layout is partially loaded."));
    // Without notes, row 7 is the empty row before the table, and the table header moves up from
    // row 10 to row 8.
    EXPECT_TRUE(s.Empty(7, 0));
    EXPECT_EQ(s.Text(8, 0), QStringLiteral("Seq"));
    EXPECT_EQ(s.Text(9, 1), QStringLiteral("Round B"));
    EXPECT_EQ(s.Text(10, 1), QStringLiteral("模具丙"));
    EXPECT_EQ(s.Number(10, 3), 0);
    EXPECT_EQ(s.Number(10, 4), 1);
    EXPECT_TRUE(s.Empty(11, 0));
    // Two product rows, no description: rows 0 to 12.
    EXPECT_EQ(s.Sheet().printAreaLastRow, 12);
    // Only the conclusion is left to span columns B to G.
    EXPECT_EQ(s.Sheet().merges.size(), 1u);
}

TEST(LayoutSummarySheet, ManyNotesNoArmAndBalanceTexts)
{
    MasterData md = Master();
    SavedLayout layout = NoArmLayout(md);
    layout.result.notes.clear();
    // Three more than the sheet shows: only the first six are written, in rows 7 to 12, so row 13
    // is empty and the table header lands in row 14.
    for (int i = 0; i < 9; ++i)
        layout.result.notes << QStringLiteral("note %1").arg(i);
    // Without an arm to measure, these results are what the sheet shows, with the radii doubled:
    // 1900 mm reads 3800 mm and 1400 mm reads 2800 mm. The dead height is shown as it is.
    layout.result.envelopeRadius = 1900 * kMm;
    layout.result.spiderRadius = 1400 * kMm;
    layout.result.centerDeadHeight = 550 * kMm;
    Summary s(md, layout);
    for (int k = 0; k < 6; ++k)
        EXPECT_EQ(s.Text(7 + k, 1), QStringLiteral("note %1").arg(k));
    EXPECT_TRUE(s.Empty(13, 1));
    EXPECT_EQ(s.Text(14, 0), QStringLiteral("Seq"));
    EXPECT_EQ(s.Text(2, 1), QString());
    EXPECT_EQ(s.Text(4, 6), QStringLiteral("3800 mm"));
    EXPECT_EQ(s.Text(5, 1), QStringLiteral("2800 mm"));
    EXPECT_EQ(s.Text(5, 3), QStringLiteral("Dead Height"));
    EXPECT_EQ(s.Text(5, 4), QStringLiteral("550 mm"));
    SpiderSide side = SpiderSide::Upper;
    RecomputeLayoutSummary(md, layout);
    // Only the weight comes from the helper here. The expected side is written out as Lower, so a
    // wrong side in the cell cannot hide behind a wrong answer from the helper.
    const double balance = SuggestedBalanceWeight(layout.result, side);
    ASSERT_GT(balance, 0.0);
    EXPECT_EQ(s.Text(5, 6),
              QStringLiteral("Lower ") + QString::number(balance, 'f', 0) + QStringLiteral(" kg"));

    // No loads: the balance cell stays empty.
    layout.result.singlePlacements.clear();
    layout.result.upperPlacements.clear();
    Summary empty(md, layout);
    EXPECT_TRUE(empty.Empty(5, 6));
    EXPECT_EQ(empty.Text(4, 4), QStringLiteral("0 / 0"));

    // The same mold above and below a straight arm: loaded, and balanced.
    SavedLayout even = TwoSpiderLayout(md);
    // Equal loads leave no difference to make up. The cell must then say so in words, unlike the
    // case above, where it is empty because nothing is loaded.
    even.result.upperPlacements = {Place(even.molds, 0, 0, 0, false)};
    even.result.lowerPlacements = {Place(even.molds, 0, 0, 0, false)};
    // Both side lists were replaced by hand, so the list built from them is brought up to date
    // before the sheet is written.
    RebuildAllPlacementList(even.result);
    Summary balanced(md, even);
    EXPECT_EQ(balanced.Text(5, 6), QStringLiteral("No balance weight needed"));
}

TEST(LayoutSummarySheet, OpenpyxlSeesMergesWidthsPageAndPrintArea)
{
    QTemporaryDir dir;
    const MasterData md = Master();
    SavedLayout layout = TwoSpiderLayout(md);
    RecomputeLayoutSummary(md, layout);
    const QString path = dir.filePath(QStringLiteral("summary.xlsx"));
    {
        // The inner block ends the workbook's life before Python opens the file.
        WorkbookPtr wb(NewXlsxWorkbook());
        WriteLayoutSummarySheet(*wb->AddSheet(QStringLiteral("Layout Summary")), md, layout,
                                LengthUnit::Millimetre);
        WriteLayoutDataSheet(*wb->AddSheet(QStringLiteral("Data")), md, layout);
        ASSERT_TRUE(wb->Save(path)) << wb->LastError();
    }
    // The script gets the path as its first argument and prints one JSON object. openpyxl keeps a
    // run of columns that share one width under the run's first letter, so the script spreads that
    // width over every letter from min to max.
    const QJsonObject seen = RunPythonJson(QStringLiteral(R"(
import json, sys, openpyxl
wb = openpyxl.load_workbook(sys.argv[1])
ws = wb["Layout Summary"]
widths = {k: v.width for k, v in ws.column_dimensions.items() if v.width}
for k, v in list(ws.column_dimensions.items()):
    if v.min and v.max and v.width:
        for c in range(v.min, v.max + 1):
            widths[openpyxl.utils.get_column_letter(c)] = v.width
print(json.dumps({"merges": sorted(str(r) for r in ws.merged_cells.ranges), "widths": widths,
                  "print": str(ws.print_area), "orientation": ws.page_setup.orientation,
                  "paper": str(ws.page_setup.paperSize), "fitW": ws.page_setup.fitToWidth,
                  "fitH": ws.page_setup.fitToHeight, "fit": bool(ws.sheet_properties.pageSetUpPr.fitToPage),
                  "state": ws.sheet_state, "a2": ws["A2"].value, "b2": ws["B2"].value,
                  "g4": ws["G4"].value, "b12": ws["B12"].value}))
)"),
                                           {path});
    // The ranges are sorted as text, so B16 comes before B7. Rows count from one here: 7 is the
    // conclusion, 8 and 9 are the notes and 16 is the description.
    EXPECT_EQ(seen.value(QStringLiteral("merges")).toArray(),
              (QJsonArray{QStringLiteral("B16:G16"), QStringLiteral("B7:G7"), QStringLiteral("B8:G8"),
                          QStringLiteral("B9:G9")}));
    const QJsonObject widths = seen.value(QStringLiteral("widths")).toObject();
    // The first widths, widened to the longest label or value of the column ("Upper/Lower Loaded",
    // the save time, "Upper/Lower kg", "Suggested Balance Weight", the balance weight).
    const std::pair<const char*, double> want[] = {{"A", 20}, {"B", 21}, {"C", 20}, {"D", 16}, {"E", 10},
                                                   {"F", 26}, {"G", 14}, {"H", 12}, {"I", 12}};
    // A column missing from the JSON reads as 0 and fails as well. The margin of one character
    // leaves room for small differences in padding.
    for (const auto& [column, width] : want) {
        EXPECT_NEAR(widths.value(QString::fromLatin1(column)).toDouble(), width, 1.0) << column;
    }
    // The same area as printAreaLastRow 15 and printAreaLastColumn 8 in memory. Only a part is
    // searched for, since the sheet name may stand in front of the range.
    EXPECT_TRUE(seen.value(QStringLiteral("print")).toString().contains(QStringLiteral("$A$1:$I$16")))
        << seen.value(QStringLiteral("print")).toString().toStdString();
    EXPECT_EQ(seen.value(QStringLiteral("orientation")).toString(), QStringLiteral("landscape"));
    EXPECT_EQ(seen.value(QStringLiteral("paper")).toString(), QStringLiteral("9"));
    EXPECT_EQ(seen.value(QStringLiteral("fitW")).toInt(), 1);
    EXPECT_EQ(seen.value(QStringLiteral("fitH")).toInt(), 1);
    EXPECT_TRUE(seen.value(QStringLiteral("fit")).toBool());
    EXPECT_EQ(seen.value(QStringLiteral("state")).toString(), QStringLiteral("visible"));
    EXPECT_EQ(seen.value(QStringLiteral("a2")).toString(), QStringLiteral("Saved At"));
    // No save time was passed to the writer above, so only the form of the text can be checked.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d$"))
                    .match(seen.value(QStringLiteral("b2")).toString())
                    .hasMatch());
    // G4 is row 3, column 6 counted from zero.
    EXPECT_EQ(seen.value(QStringLiteral("g4")).toDouble(), layout.result.outsideEnvelopeCount);
    EXPECT_EQ(seen.value(QStringLiteral("b12")).toString(), QStringLiteral("Tank A"));
}

// Two fallbacks in one sheet: a straight arm whose own dead height is zero shows the one stored in
// the result, and an empty reason is replaced by a conclusion that fits a feasible layout.
TEST(LayoutSummarySheet, StraightArmWithoutDeadHeightShowsTheResultsAndAnEmptyMessageItsConclusion)
{
    const MasterData md = Master();
    SavedLayout layout = TwoSpiderLayout(md);
    layout.arms[0].straightCenterDeadHeight = 0;
    // The levels are worked out from the arm's other fields, so they are made again after the dead
    // height changes; otherwise the arm would contradict itself.
    layout.arms[0].spiderLevels = ArmSpiderLevels(layout.arms[0]);
    layout.result.centerDeadHeight = 550 * kMm;
    layout.result.reason.clear();
    layout.result.notes.clear();
    Summary s(md, layout);

    EXPECT_EQ(s.Text(5, 3), QStringLiteral("Dead Height"));
    EXPECT_EQ(s.Text(5, 4), QStringLiteral("550 mm"));
    EXPECT_EQ(s.Text(2, 4), QStringLiteral("Feasible"));
    EXPECT_EQ(s.Text(6, 1), QStringLiteral("Layout feasible."));
    EXPECT_TRUE(s.Empty(7, 0));
    EXPECT_EQ(s.Text(8, 0), QStringLiteral("Seq"));
}

// The columns are wide enough for every label and value, so none is cut ("Conclusio", "Spider Di");
// a long conclusion, note or description is wrapped onto rows of its own inside columns B to G and
// the print area.
TEST(LayoutSummarySheet, ColumnsFitTheirTextsAndLongNotesWrapInsideThePrintArea)
{
    const MasterData md = Master();
    SavedLayout layout = TwoSpiderLayout(md);
    const QString conclusion = QStringLiteral(
        "Two requested copies could not be placed: every free position of the lower spider collides with "
        "a neighbour or leaves the rotation envelope, and the upper spider is full.");
    const QString englishNote = QStringLiteral(
        "Relaxed clearance search found a better layout that still satisfies target clearance; the "
        "water tanks were turned by ninety degrees to keep the spider balanced within its load limit.");
    const QString chineseNote = QStringLiteral(
        "放宽净空搜索找到一个仍满足目标净空的更好方案，水箱已旋转九十度以保持"
        "模盘在承载范围内平衡，请核对下层模盘的净空与配重。");
    layout.result.reason = conclusion;
    // Keeps the flag in line with the conclusion text, which tells of copies that could not be
    // placed.
    layout.result.feasible = false;
    layout.result.notes = {englishNote, chineseNote};
    // The same note twice, so that the description needs several rows as well.
    layout.stubNote = englishNote + QLatin1Char(' ') + englishNote;
    Summary s(md, layout);
    const XlsxWorksheet& sheet = s.Sheet();

    // One entry of the sheet may cover several columns; the map gives every column its own width.
    std::map<int, double> widths;
    for (const XlsxColumnWidth& w : sheet.columnWidths)
        for (int c = w.firstColumn; c <= w.lastColumn; ++c)
            widths[c] = w.width;
    // A CJK character is about two digits wide; everything else one.
    const auto shownWidth = [](const QString& text) {
        // For example, "注意 two" counts 2 + 2 + 1 + 3 = 8.
        double width = 0;
        for (const QChar ch : text)
            width += ch.unicode() >= 0x2E80 ? 2 : 1;
        return width;
    };
    // Columns B to G together are the room a merged text has.
    double span = 0;
    for (int c = 1; c <= 6; ++c)
        span += widths[c];

    // Looking up a row that is not merged adds it as false. The loops below rely on this to stop
    // at the first row after a block.
    std::map<int, bool> spannedRows;
    for (const XlsxMergeRange& m : sheet.merges) {
        EXPECT_EQ(m.firstRow, m.lastRow);
        EXPECT_EQ(m.firstColumn, 1);
        EXPECT_EQ(m.lastColumn, 6);
        spannedRows[m.firstRow] = true;
    }
    ASSERT_TRUE(sheet.printAreaSet);
    EXPECT_EQ(sheet.printAreaLastColumn, 8);
    // Starts below the layout name in row 0, which is not held to the width of column A.
    for (int row = 1; row <= sheet.printAreaLastRow; ++row) {
        for (int column = 0; column <= 8; ++column) {
            const QString text = s.Text(row, column);
            if (text.isEmpty())
                continue;
            // Only column 1 of a merged row has the whole span to itself; the label in column 0
            // still has to fit its own column. The extra 1 in the check keeps a digit's width
            // free.
            const double room = spannedRows[row] && column == 1 ? span : widths[column];
            EXPECT_LE(shownWidth(text) + 1, room) << row << "," << column << ": " << text.toStdString();
        }
    }
    EXPECT_EQ(s.Text(6, 0), QStringLiteral("Conclusion"));
    EXPECT_EQ(s.Text(5, 0), QStringLiteral("Spider Diameter"));

    // Each wrapped text reads back whole from its rows, in order, and its last row is printed.
    const auto readBack = [&](int first) {
        // Walks down the merged rows and puts the text together again. A break between English
        // words used up a blank, which is put back; a row that starts with a CJK character follows
        // directly, because Chinese text is broken between characters. The second value returned
        // is the first row after the block.
        QString joined;
        int row = first;
        for (; spannedRows[row]; ++row)
            joined += (joined.isEmpty() || s.Text(row, 1).front().unicode() >= 0x2E80 ? QString()
                                                                                      : QStringLiteral(" "))
                      + s.Text(row, 1);
        EXPECT_LE(row - 1, sheet.printAreaLastRow);
        return std::pair(joined, row);
    };
    // The conclusion and the two notes follow each other without a gap.
    const auto [readNotes, afterNotes] = readBack(6);
    // The blank before the English note is the one the joining adds at a row start, and the
    // Chinese note gets none for the same reason.
    EXPECT_EQ(readNotes, conclusion + QLatin1Char(' ') + englishNote + chineseNote);
    // Looks for the row where the first note begins, since the number of rows the conclusion takes
    // depends on the column widths.
    int notesRow = 7;
    while (notesRow < afterNotes && !s.Text(notesRow, 1).startsWith(QStringLiteral("Relaxed")))
        ++notesRow;
    EXPECT_GT(notesRow, 7);  // the conclusion took more than one row
    EXPECT_EQ(s.Text(notesRow, 0), QStringLiteral("Notes"));
    // afterNotes is itself the empty row, so the table header stands one below it.
    EXPECT_EQ(s.Text(afterNotes + 1, 0), QStringLiteral("Seq"));
    int description = afterNotes + 2;
    // The bound ends the search when the label is missing; the text read back then does not match
    // and the test fails.
    while (s.Text(description, 0) != QStringLiteral("Description") && description < 100)
        ++description;
    const auto [readDescription, afterDescription] = readBack(description);
    EXPECT_EQ(readDescription, layout.stubNote);
    // The print area ends with the last row of the description, neither cutting it off nor adding
    // rows.
    EXPECT_EQ(sheet.printAreaLastRow, afterDescription - 1);
}

// As its reader sees it: each header of the product table stands on the same side as its values
// (quantities at the right, the sequence number and texts at the left), the columns stay near their contents, and a name
// wider than its column goes on in the rows below instead of being clipped.
TEST(LayoutSummarySheet, OpenpyxlSeesProductHeadersAlignedWithTheirValuesAndLongNamesWrapped)
{
    QTemporaryDir dir;
    const MasterData md = Master();
    SavedLayout layout = TwoSpiderLayout(md);
    const QString longName =
        QStringLiteral("Round B rotational mould for the two hundred litre drum line, second generation");
    // Mold 1 is Round B. Its new name has 79 characters and column B may be at most 48 wide, so it
    // cannot fit on one row.
    layout.molds[1].name = longName;
    RecomputeLayoutSummary(md, layout);
    const QString path = dir.filePath(QStringLiteral("summary.xlsx"));
    {
        WorkbookPtr wb(NewXlsxWorkbook());
        WriteLayoutSummarySheet(*wb->AddSheet(QStringLiteral("Layout Summary")), md, layout,
                                LengthUnit::Millimetre);
        ASSERT_TRUE(wb->Save(path)) << wb->LastError();
    }
    // Finds the table by its "Seq" header, so the row numbers do not depend on the notes above it,
    // and returns the value and horizontal alignment of columns A to G from there down. Empty
    // cells arrive as null.
    const QJsonObject seen = RunPythonJson(QStringLiteral(R"(
import json, sys, openpyxl
ws = openpyxl.load_workbook(sys.argv[1])["Layout Summary"]
header = next(r for r in range(1, ws.max_row + 1) if ws.cell(r, 1).value == "Seq")
rows = []
for r in range(header, ws.max_row + 1):
    rows.append([[ws.cell(r, c).value, ws.cell(r, c).alignment.horizontal] for c in range(1, 8)])
widths = {}
for k, v in ws.column_dimensions.items():
    if v.min and v.max and v.width:
        for c in range(v.min, v.max + 1):
            widths[openpyxl.utils.get_column_letter(c)] = v.width
print(json.dumps({"rows": rows, "widths": widths}))
)"),
                                           {path});
    const QJsonArray rows = seen.value(QStringLiteral("rows")).toArray();
    // The header, Tank A, at least two rows for Round B, and Tall D.
    ASSERT_GE(rows.size(), 5);
    // Row 0 is the table header. In the pair returned, [0] is the value and [1] the alignment.
    const auto cell = [&](int row, int column) { return rows[row].toArray()[column].toArray(); };
    const QString sides[] = {QStringLiteral("left"),  QStringLiteral("left"),  QStringLiteral("left"),
                             QStringLiteral("right"), QStringLiteral("right"), QStringLiteral("right"),
                             QStringLiteral("right")};
    const QString headers[] = {QStringLiteral("Seq"),      QStringLiteral("Product"),
                               QStringLiteral("Size"),     QStringLiteral("Requested"),
                               QStringLiteral("Loaded"),   QStringLiteral("Mold Count"),
                               QStringLiteral("Weight kg")};
    for (int c = 0; c < 7; ++c) {
        EXPECT_EQ(cell(0, c)[0].toString(), headers[c]);
        EXPECT_EQ(cell(0, c)[1].toString(), sides[c]) << headers[c].toStdString();
    }
    // Tank A, Round B over as many rows as its name takes, Tall D; every value on its header's side.
    QStringList names;
    int productRows = 0;
    for (qsizetype r = 1; r < rows.size(); ++r) {
        if (cell(r, 1)[0].isNull())
            break;  // the blank row before the description
        // Only the first row of a product has a sequence number, so a row without one carries on
        // the name above it. Such a row may hold nothing but that piece of the name.
        const bool continued = cell(r, 0)[0].isNull();
        if (continued) {
            names.back() += QLatin1Char(' ') + cell(r, 1)[0].toString();
            for (int c : {0, 2, 3, 4, 5, 6})
                EXPECT_TRUE(cell(r, c)[0].isNull()) << r << "," << c;
        } else {
            names.push_back(cell(r, 1)[0].toString());
            ++productRows;
        }
        for (int c = 0; c < 7; ++c) {
            // Empty cells show nothing, so their alignment does not matter.
            if (!cell(r, c)[0].isNull()) {
                EXPECT_EQ(cell(r, c)[1].toString(), sides[c]) << r << "," << c;
            }
        }
    }
    // Counts products and not rows: the continued name must not be taken for a fourth product.
    EXPECT_EQ(productRows, 3);
    EXPECT_EQ(names, (QStringList{QStringLiteral("Tank A"), longName, QStringLiteral("Tall D")}));
    // Column B stays within its limit, and every line of a name fits it.
    const double nameColumn =
        seen.value(QStringLiteral("widths")).toObject().value(QStringLiteral("B")).toDouble();
    EXPECT_LE(nameColumn, 48.0);
    // The one extra row is the second line of the long name, so the loop covers four rows and ends
    // at Tall D.
    for (qsizetype r = 1; r <= productRows + 1; ++r)
        EXPECT_LT(cell(r, 1)[0].toString().size(), nameColumn) << r;
}
