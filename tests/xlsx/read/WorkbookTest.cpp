/*
 * Tests the workbook object from creation through opening, editing and opening again. Packages are
 * built in memory and opened from bytes, or written to a temporary folder where opening by path
 * matters. Cells are then read as type, text and number, first as parsed and then with edits laid
 * over them. The failure tests check two things together: the exact error message and that no
 * sheets remain. Each test makes its own workbooks, so none depends on another having run.
 */
#include "ReadTestSupport.h"
#include "xlsx/XlsxSheetRead.h"
#include "xlsx/XlsxWorkbook.h"
#include "xlsx/XlsxXml.h"

#include <gtest/gtest.h>

using namespace xread;

namespace {

using WorkbookPtr = std::unique_ptr<XlsxWorkbook>;

// Opens a workbook with the single sheet "S", with shared strings if given. The pointer takes
// ownership of the new workbook. A failed open is recorded with EXPECT and the workbook is still
// returned, so a caller should check the sheet before using it.
WorkbookPtr OpenMini(const std::string& sheetDataInner, const std::string& sst = "")
{
    WorkbookPtr workbook(NewXlsxWorkbook());
    EXPECT_TRUE(workbook->OpenFromBytes(BuildZip(MiniPackage({{"S", WorksheetXml(sheetDataInner), ""}}, sst)),
                                        QStringLiteral("mini.xlsx")))
        << workbook->LastError();
    return workbook;
}

}  // namespace

TEST(Workbook, NewWorkbookAndAddedSheets)
{
    WorkbookPtr workbook(NewXlsxWorkbook());
    EXPECT_EQ(workbook->SheetCount(), 0);
    EXPECT_STREQ(workbook->LastError(), "");
    // A null name gets the default "Sheet", even when that name is taken already. A name that is
    // empty but not null is kept as it is, which is why the third sheet differs from the first
    // two.
    XlsxWorksheet* a = workbook->AddSheet(QString());
    XlsxWorksheet* b = workbook->AddSheet(QString());
    XlsxWorksheet* c = workbook->AddSheet(QStringLiteral(""));
    EXPECT_EQ(*workbook->SheetName(0), QStringLiteral("Sheet"));
    EXPECT_EQ(*workbook->SheetName(1), QStringLiteral("Sheet"));
    EXPECT_EQ(*workbook->SheetName(2), QString());
    EXPECT_EQ(a->index, 0);
    EXPECT_EQ(b->index, 1);
    EXPECT_EQ(c->owner, workbook.get());
    EXPECT_EQ(workbook->SheetName(3), nullptr);
    EXPECT_EQ(workbook->SheetName(-1), nullptr);
    EXPECT_EQ(workbook->Sheet(3), nullptr);
    // The pointer returned earlier still names the second sheet after a third was added, so adding
    // sheets does not move the existing ones.
    EXPECT_EQ(workbook->Sheet(1), b);

    EXPECT_EQ(workbook->AddPictureFile(QStringLiteral("/tmp/a.emf")), 0);
    // An empty path still takes up an index. Asking for an index outside the list gives an empty
    // string.
    EXPECT_EQ(workbook->AddPictureFile(QString()), 1);
    EXPECT_EQ(workbook->PictureFile(0), QStringLiteral("/tmp/a.emf"));
    EXPECT_EQ(workbook->PictureFile(2), QString());
    EXPECT_EQ(workbook->PictureFile(-1), QString());

    // An empty message is replaced by a general one, so that an error never looks like the empty
    // string that stands for no error.
    workbook->SetError(QString());
    EXPECT_STREQ(workbook->LastError(), "unknown xlsx error");
    // LastError hands out UTF-8, where é takes two bytes.
    workbook->SetError(QStringLiteral("caf\u00e9"));
    EXPECT_STREQ(workbook->LastError(), "caf\xC3\xA9");
}

// Follows cells of each kind from the file, then overrides some of them. B1 and C1 point at shared
// strings 0 and 1, which differ only in a trailing blank.
TEST(Workbook, EditsWinOverParsedValues)
{
    WorkbookPtr workbook = OpenMini(
        R"(<row r="1"><c r="A1"><v>007</v></c><c r="B1" t="s"><v>0</v></c><c r="C1" t="s"><v>1</v></c>)"
        R"(<c r="D1" t="b"><v>1</v></c><c r="E1" t="b"><v>0</v></c><c r="F1"><v>12</v></c><c r="G1" t="str"><v>12</v></c></row>)",
        Sst({"3.25", "3.25 "}));
    XlsxWorksheet* s = workbook->Sheet(0);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->CellType(0, 0), XlsxCellKind::Number);
    EXPECT_EQ(s->CellText(0, 0), QStringLiteral("7"));  // numbers read back through the formatter
    EXPECT_EQ(s->CellType(0, 1), XlsxCellKind::Text);
    // A text cell keeps its type but still gives a number when the whole text is one.
    EXPECT_EQ(s->CellNumber(0, 1), 3.25);
    EXPECT_EQ(s->CellNumber(0, 2), 0.0);  // trailing blank: not a number
    EXPECT_EQ(s->CellType(0, 3), XlsxCellKind::Boolean);
    EXPECT_EQ(s->CellText(0, 3), QStringLiteral("TRUE"));
    EXPECT_EQ(s->CellNumber(0, 3), 1.0);
    EXPECT_EQ(s->CellText(0, 4), QStringLiteral("FALSE"));
    EXPECT_EQ(s->CellNumber(0, 4), 0.0);
    EXPECT_EQ(s->CellNumber(0, 6), 12.0);  // a text holding 12 reads 12
    EXPECT_EQ(s->CellType(5, 5), XlsxCellKind::Empty);
    EXPECT_EQ(s->CellText(5, 5), QString());
    EXPECT_EQ(s->CellNumber(5, 5), 0.0);
    // G1 is the last cell, with column index 6, so seven columns are in use. Reading the absent
    // cell at (5, 5) did not widen the sheet.
    EXPECT_EQ(s->UsedColumnCount(), 7);

    s->SetCellText(0, 5, QString());  // an empty text over a number in the file
    // F1 holds 12 in the file. The empty edit must hide it, and not let the read fall through to
    // the parsed value.
    EXPECT_EQ(s->CellType(0, 5), XlsxCellKind::Empty);
    EXPECT_EQ(s->CellText(0, 5), QString());
    EXPECT_EQ(s->CellNumber(0, 5), 0.0);

    s->SetCellNumber(3, 2, 2.5);
    EXPECT_EQ(s->CellType(3, 2), XlsxCellKind::Number);
    EXPECT_EQ(s->CellText(3, 2), QStringLiteral("2.5"));
    // A second edit of the same cell replaces the first completely: the 2.5 is gone, and "x" reads
    // as 0.
    s->SetCellText(3, 2, QStringLiteral("x"));
    EXPECT_EQ(s->CellType(3, 2), XlsxCellKind::Text);
    EXPECT_EQ(s->CellText(3, 2), QStringLiteral("x"));
    EXPECT_EQ(s->CellNumber(3, 2), 0.0);
    ASSERT_NE(s->FindEditedCell(3, 2), nullptr);
    EXPECT_EQ(s->FindEditedCell(3, 2)->kind, XlsxCellKind::Text);
    EXPECT_EQ(s->FindEditedCell(9, 9), nullptr);

    // Edits of kinds the setters do not make, as saving understands them.
    s->editedCells[MakeCellKey(0, 0)] = XlsxEditedCell{XlsxCellKind::Boolean, QString(), 0.0, true};
    EXPECT_EQ(s->CellType(0, 0), XlsxCellKind::Boolean);
    EXPECT_EQ(s->CellText(0, 0), QStringLiteral("TRUE"));
    EXPECT_EQ(s->CellNumber(0, 0), 1.0);
    // The kind decides alone. The text and the 5.0 stored beside an Empty edit must not show
    // through, nor may the 7 from the file.
    s->editedCells[MakeCellKey(0, 0)] =
        XlsxEditedCell{XlsxCellKind::Empty, QStringLiteral("ignored"), 5.0, false};
    EXPECT_EQ(s->CellType(0, 0), XlsxCellKind::Empty);
    EXPECT_EQ(s->CellText(0, 0), QString());
    EXPECT_EQ(s->CellNumber(0, 0), 0.0);

    s->SetCellText(0, 11, QStringLiteral("far"));
    EXPECT_EQ(s->UsedColumnCount(), 12);

    // Cells off the sheet are refused and leave nothing behind for the save to write.
    const std::size_t edits = s->editedCells.size();
    EXPECT_FALSE(s->SetCellText(1048576, 0, QStringLiteral("below")));
    EXPECT_FALSE(s->SetCellNumber(0, 16384, 1.0));
    EXPECT_FALSE(s->SetCellText(-1, 0, QStringLiteral("above")));
    EXPECT_FALSE(s->SetCellNumber(0, -1, 1.0));
    EXPECT_TRUE(s->SetCellNumber(1048575, 16383, 2.0));  // XFD1048576 is the last cell
    EXPECT_EQ(s->editedCells.size(), edits + 1);
    EXPECT_EQ(s->UsedColumnCount(), 16384);
}

// Settings are recorded on the sheet, and ranges that run backwards or start below zero are
// ignored without an error. The used width is one more than the highest column touched: widths for
// columns 0 to 4 give 5, and a merge up to column 7 gives 8.
TEST(Workbook, RecordedSettingsAndIgnoredRanges)
{
    WorkbookPtr workbook(NewXlsxWorkbook());
    XlsxWorksheet* s = workbook->AddSheet(QStringLiteral("New"));
    s->SetColumnWidth(0, 4, 12.0);
    EXPECT_EQ(s->UsedColumnCount(), 5);
    s->SetColumnWidth(3, 2, 1.0);
    s->SetColumnWidth(-1, 2, 1.0);
    EXPECT_EQ(s->columnWidths.size(), 1u);

    // This range runs backwards and is dropped, so the two recorded merges are the identical ones
    // below.
    s->MergeCells(2, 1, 0, 3);
    s->MergeCells(0, 0, 0, 7);
    s->MergeCells(0, 0, 0, 7);
    EXPECT_EQ(s->merges.size(), 2u);  // duplicates kept
    EXPECT_EQ(s->UsedColumnCount(), 8);

    s->SetPrintArea(0, 10, -1, 3);
    EXPECT_FALSE(s->printAreaSet);
    s->SetPrintArea(0, 10, 0, 3);
    // A later print area replaces the earlier one, so the last column is 20 and not 3.
    s->SetPrintArea(1, 2, 1, 20);
    EXPECT_TRUE(s->printAreaSet);
    EXPECT_EQ(s->printAreaLastColumn, 20);
    EXPECT_EQ(s->UsedColumnCount(), 8);  // the print area does not widen

    // The setter takes a number, and of the two values tried here only 1 hides the sheet.
    s->SetHidden(2);
    EXPECT_FALSE(s->hidden);
    s->SetHidden(1);
    EXPECT_TRUE(s->hidden);
    // Choosing portrait still sets orientationSet, which keeps an explicit choice apart from none
    // at all. The 0 for pagesTall is likewise kept as given.
    s->SetLandscape(false);
    s->SetPaperSize(9);
    s->SetFitToPages(1, 0);
    s->SetZoom(85);
    EXPECT_TRUE(s->orientationSet && !s->landscape && s->paperSizeSet && s->paperSize == 9 && s->fitSet
                && s->pagesWide == 1 && s->pagesTall == 0 && s->zoomSet && s->zoom == 85);
    s->AddPicture(1, 1, 7, 3142, 980);
    ASSERT_EQ(s->pictures.size(), 1u);
    // The index is stored unchecked: this workbook has no picture files, yet 7 is kept.
    EXPECT_EQ(s->pictures[0].pictureIndex, 7);
    // A negative column changes nothing, while column 29 widens the sheet to 30.
    s->WidenUsedColumns(-3);
    s->WidenUsedColumns(29);
    EXPECT_EQ(s->UsedColumnCount(), 30);
}

TEST(Workbook, OpenFailuresLeaveNoWorksheets)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("second-missing.xlsx"));
    // The second sheet is listed but has no part, so the open fails after the first sheet's part
    // was available.
    Entries entries = MiniPackage({{"One", WorksheetXml(""), ""}, {"Two", "", ""}});
    WriteBytes(path, BuildZip(entries));

    WorkbookPtr workbook(NewXlsxWorkbook());
    // Added so the test can see that even a failed open discards the sheets and pictures held
    // before it.
    workbook->AddSheet(QStringLiteral("kept?"));
    workbook->AddPictureFile(QStringLiteral("p.emf"));
    EXPECT_FALSE(workbook->Open(path));
    EXPECT_STREQ(workbook->LastError(), "missing xlsx part: xl/worksheets/sheet2.xml");
    EXPECT_EQ(workbook->SheetCount(), 0);
    EXPECT_EQ(workbook->PictureFile(0), QString());
    // The path is recorded although the open failed.
    EXPECT_EQ(workbook->path, path);

    EXPECT_FALSE(workbook->Open(QString()));
    EXPECT_STREQ(workbook->LastError(), "empty xlsx file path");

    // A successful open clears the error; a workbook part listing no sheets opens empty.
    const QString none = dir.filePath(QStringLiteral("none.xlsx"));
    WriteBytes(none, BuildZip(MiniPackage({})));
    EXPECT_TRUE(workbook->Open(none));
    EXPECT_STREQ(workbook->LastError(), "");
    EXPECT_EQ(workbook->SheetCount(), 0);

    // A malformed worksheet part.
    Entries bad = MiniPackage({{"Bad", "<worksheet><sheetData>", ""}});
    EXPECT_FALSE(workbook->OpenFromBytes(BuildZip(bad), QStringLiteral("bad.xlsx")));
    EXPECT_STREQ(workbook->LastError(), "failed to parse xlsx XML part: xl/worksheets/sheet1.xml");
}

// Opening the same path again reads the file afresh: the 99 set in between is gone and A1 is 1
// again. The sheets are fetched anew after the second open.
TEST(Workbook, OpenTwiceDiscardsEdits)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("book.xlsx"));
    WriteBytes(
        path,
        BuildZip(MiniPackage(
            {{"A", WorksheetXml(R"(<row r="1"><c r="A1"><v>1</v></c></row>)"), ""},
             {"B", WorksheetXml(R"(<row r="2"><c r="C2" t="inlineStr"><is><t>b</t></is></c></row>)"), ""}})));
    WorkbookPtr workbook(NewXlsxWorkbook());
    ASSERT_TRUE(workbook->Open(path)) << workbook->LastError();
    workbook->Sheet(0)->SetCellNumber(0, 0, 99);
    ASSERT_TRUE(workbook->Open(path));
    ASSERT_EQ(workbook->SheetCount(), 2);
    EXPECT_EQ(workbook->Sheet(0)->CellNumber(0, 0), 1.0);
    EXPECT_EQ(workbook->Sheet(1)->CellText(1, 2), QStringLiteral("b"));
    EXPECT_EQ(workbook->Sheet(1)->index, 1);
    // The only cell is C2, at row 1 and column 2, so three columns are in use although two of them
    // are empty.
    EXPECT_EQ(workbook->Sheet(1)->UsedColumnCount(), 3);
    EXPECT_EQ(workbook->Sheet(1)->parsedCells.sheetName, QStringLiteral("B"));
}

namespace {

// `inner` wrapped in `levels` elements named `name`.
std::string Nested(const std::string& name, int levels, const std::string& inner)
{
    // Nested("r", 2, "x") gives <r><r>x</r></r>. With 0 levels the inner text comes back
    // unchanged.
    std::string open, close;
    for (int i = 0; i < levels; ++i) {
        open += "<" + name + ">";
        close += "</" + name + ">";
    }
    return open + inner + close;
}

// The package with its entries stored, one byte of the marked entry's data changed: the
// directory is fine, the data fails its checksum.
std::string WithDamagedEntry(const Entries& entries, const std::string& damaged)
{
    XlsxZipWriter writer;
    std::string out;
    EXPECT_TRUE(BeginXlsxZipWriter(writer));
    // Stored without compression, so that the entry's text appears unchanged in the zip and can be
    // found there by a plain search.
    for (const auto& [name, data] : entries)
        EXPECT_TRUE(AddXlsxZipEntry(writer, name, data, 0));
    EXPECT_TRUE(FinishXlsxZipWriter(writer, out));
    for (const auto& [name, data] : entries) {
        if (name != damaged)
            continue;
        const size_t at = out.find(data);
        EXPECT_NE(at, std::string::npos);
        // Flips one bit in the middle of the data. The length stays the same, so offsets and sizes
        // still fit, and CRC-32 detects any single-bit change.
        out[at + data.size() / 2] ^= 0x20;
    }
    return out;
}

}  // namespace

// A part that is there but cannot be used fails the open with a message naming it: reading
// on would give every text cell empty, or walk a part nested without end.
TEST(Workbook, UnreadableAndTooDeepPartsFailTheOpen)
{
    // A1 has only an index into the shared strings, so its text can't be read without that part.
    const std::string sheet = WorksheetXml(R"(<row r="1"><c r="A1" t="s"><v>0</v></c></row>)");
    const std::string main = std::string("<sst xmlns=\"") + kMain + "\">";
    // With a limit of 256, cap - 3 gives 253 runs, and with sst, si and t that makes exactly 256
    // levels. cap - 2 gives 257 and must fail. The expected messages spell out 256, so they have
    // to change along with the constant.
    const int cap = kXlsxMaxXmlDepth;
    struct Case {
        const char* what;
        std::string bytes;
        const char* error;  // empty: opens
        const char* a1;
    };
    // The last case nests an element that worksheets do not define, which shows that the limit
    // counts elements the reader has no use for.
    const std::vector<Case> cases = {
        {"damaged shared strings",
         WithDamagedEntry(MiniPackage({{"S", sheet, ""}}, Sst({"shared text"})), "xl/sharedStrings.xml"),
         "failed to unzip xlsx part: xl/sharedStrings.xml", ""},
        {"damaged sheet",
         WithDamagedEntry(MiniPackage({{"S", sheet, ""}}, Sst({"a"})), "xl/worksheets/sheet1.xml"),
         "failed to unzip xlsx part: xl/worksheets/sheet1.xml", ""},
        // sst, si and t around the runs: the text sits at the deepest level allowed.
        {"shared strings at the limit",
         BuildZip(MiniPackage({{"S", sheet, ""}},
                              main + "<si>" + Nested("r", cap - 3, "<t>deep</t>") + "</si></sst>")),
         "", "deep"},
        {"shared strings past the limit",
         BuildZip(MiniPackage({{"S", sheet, ""}},
                              main + "<si>" + Nested("r", cap - 2, "<t>deep</t>") + "</si></sst>")),
         "xlsx XML part nested deeper than 256 levels: xl/sharedStrings.xml", ""},
        {"a cell nesting 200,000 elements",
         BuildZip(MiniPackage(
             {{"S",
               WorksheetXml("<row r=\"1\"><c r=\"A1\"><v>1</v>" + Nested("x", 200000, "") + "</c></row>"),
               ""}})),
         "xlsx XML part nested deeper than 256 levels: xl/worksheets/sheet1.xml", ""},
    };
    for (const Case& c : cases) {
        WorkbookPtr workbook(NewXlsxWorkbook());
        const bool opened = workbook->OpenFromBytes(c.bytes, QStringLiteral("book.xlsx"));
        // The open must succeed exactly when the case names no error.
        EXPECT_EQ(opened, *c.error == '\0') << c.what;
        if (opened) {
            EXPECT_EQ(workbook->Sheet(0)->CellText(0, 0), QString::fromUtf8(c.a1)) << c.what;
        } else {
            EXPECT_STREQ(workbook->LastError(), c.error) << c.what;
            EXPECT_EQ(workbook->SheetCount(), 0) << c.what;
        }
    }

    // Reading one sheet by path says the same.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("damaged.xlsx"));
    // Takes the first case, so the order of the list matters here. ReadSheetCells works without a
    // workbook and reports failure in the returned store, with the same message.
    WriteBytes(path, cases[0].bytes);
    const XlsxCellStore store = ReadSheetCells(path, 0);
    EXPECT_FALSE(store.ok);
    EXPECT_EQ(store.error, QStringLiteral("failed to unzip xlsx part: xl/sharedStrings.xml"));
}
