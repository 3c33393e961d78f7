// Saving workbooks: new and opened workbooks, the order of the edits, failures that leave the
// target alone, and the checks of sheet names and sheet identity.

#include "BookTestSupport.h"

#include "xlsx/XlsxSave.h"

#include <QRegularExpression>

namespace {

using bt::NewWorkbook;

// Reads the names straight from the workbook part, in document order, so the tests see what was
// written and not what Open makes of it. A part that cannot be parsed gives an empty list, which
// then differs from the expected names.
std::vector<std::string> SheetNamesInPart(const QString& file)
{
    pugi::xml_document doc;
    std::vector<std::string> names;
    if (!bt::ParsePart(file, "xl/workbook.xml", doc))
        return names;
    for (pugi::xml_node s = doc.child("workbook").child("sheets").child("sheet"); s;
         s = s.next_sibling("sheet"))
        names.emplace_back(s.attribute("name").value());
    return names;
}

// A saved workbook with the given sheets, each holding its name in A1.
void SaveSimpleWorkbook(const QString& path, const QStringList& names)
{
    auto w = NewWorkbook();
    for (const QString& n : names)
        w->AddSheet(n)->SetCellText(0, 0, n);
    // ASSERT_TRUE returns from this helper alone: a failed save is recorded, but the calling test
    // runs on.
    ASSERT_TRUE(w->Save(path)) << w->LastError();
}

TEST(WorkbookSave, NewWorkbookGetsSeedSheetAndAddedSheetsWithoutLeftovers)
{
    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("book.xlsx"));
    auto w = NewWorkbook();
    XlsxWorksheet* summary = w->AddSheet(QStringLiteral("Summary"));
    XlsxWorksheet* data = w->AddSheet(QStringLiteral("Data"));
    summary->SetCellText(0, 0, QStringLiteral("Total"));
    summary->SetCellNumber(0, 1, 12.5);
    data->SetCellText(2, 3, QStringLiteral("x"));
    data->SetHidden(1);

    ASSERT_TRUE(w->Save(target)) << w->LastError();
    EXPECT_STREQ(w->LastError(), "");
    // The path stays empty, so saving does not turn a new workbook into one opened from its
    // target.
    EXPECT_TRUE(w->path.isEmpty());
    EXPECT_EQ(bt::FolderEntries(dir.path()), QStringList{QStringLiteral("book.xlsx")});
    EXPECT_EQ(SheetNamesInPart(target), (std::vector<std::string>{"Summary", "Data"}));
    EXPECT_TRUE(bt::HasPart(target, "xl/worksheets/sheet1.xml"));
    EXPECT_TRUE(bt::HasPart(target, "xl/worksheets/sheet2.xml"));

    // A new workbook stays new: a second save builds a fresh seed and writes the same edits.
    const std::string first = bt::ReadFile(target);
    ASSERT_TRUE(w->Save(target)) << w->LastError();
    // Whole archives are compared, not parts, so entry order, compression and any stored times
    // have to come out the same in both saves.
    EXPECT_EQ(bt::ReadFile(target), first);

    auto back = NewWorkbook();
    ASSERT_TRUE(back->Open(target)) << back->LastError();
    ASSERT_EQ(back->SheetCount(), 2);
    EXPECT_EQ(back->Sheet(0)->CellText(0, 0), QStringLiteral("Total"));
    EXPECT_EQ(back->Sheet(0)->CellNumber(0, 1), 12.5);
    EXPECT_EQ(back->Sheet(1)->CellText(2, 3), QStringLiteral("x"));
}

// A cell holds at most 32,767 UTF-16 units; spreadsheet programs cut a longer text without a
// word. It is cut where it is set, with a warning naming the cell, never inside a pair.
TEST(WorkbookSave, TextsPastTheCellLimitAreCutWithAWarning)
{
    const QString pair = QString::fromUtf16(u"\U0001F600");  // two units
    struct Case {
        const char* what;
        QString text;
        qsizetype kept;
    };
    // The limit falls between the halves of the pair in the third case: 32766 letters leave one
    // unit, the pair needs two, so it is dropped whole and 32766 units stay. In the fourth, 32765
    // letters leave two units, the pair fits, and just the tail goes.
    const std::vector<Case> cases = {
        {"at the limit", QString(32767, u'a'), 32767},
        {"one past", QString(32768, u'b'), 32767},
        {"a pair across the limit", QString(32766, u'c') + pair + QStringLiteral("tail"), 32766},
        {"a pair just inside", QString(32765, u'd') + pair + QStringLiteral("tail"), 32767},
        {"far past", QString(100000, u'e'), 32767},
    };
    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("long.xlsx"));
    auto w = NewWorkbook();
    XlsxWorksheet* sheet = w->AddSheet(QStringLiteral("Texts"));
    std::vector<QString> warnings;
    for (std::size_t i = 0; i < cases.size(); ++i) {
        ASSERT_TRUE(sheet->SetCellText(static_cast<int>(i), 1, cases[i].text));
        // The text at the limit adds no warning. Row index i shows as row i + 1, so the expected
        // warnings name B2 to B5, in the order of the calls.
        if (cases[i].kept < cases[i].text.size())
            warnings.push_back(QStringLiteral("cell text cut to 32767 characters: Texts!B")
                               + QString::number(i + 1));
    }
    EXPECT_EQ(w->warnings, warnings);
    ASSERT_TRUE(w->Save(target)) << w->LastError();
    // The list is the same after saving: the cut was made in SetCellText, so the save has nothing
    // left to cut or to warn about again.
    EXPECT_EQ(w->warnings, warnings);

    auto back = NewWorkbook();
    ASSERT_TRUE(back->Open(target)) << back->LastError();
    std::string lengths;
    for (std::size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].what);
        EXPECT_EQ(back->Sheet(0)->CellText(static_cast<int>(i), 1), cases[i].text.left(cases[i].kept));
        // Counted in code points to match Python's len: the pair kept whole is two units but one
        // code point, so that case gives 32766 for 32767 units. The space after each number
        // matches the script's output.
        lengths += std::to_string(cases[i].text.left(cases[i].kept).toStdU32String().size()) + " ";
    }
    if (!bt::PythonAvailable())
        GTEST_SKIP() << "no python3";
    // openpyxl counts code points: the pair kept whole is one.
    EXPECT_EQ(bt::RunPython(R"(
import sys, openpyxl
ws = openpyxl.load_workbook(sys.argv[1]).active
print(" ".join(str(len(ws.cell(row=r, column=2).value)) for r in range(1, 6)) + " ")
)",
                            {target}),
              lengths + "\n");
}

TEST(WorkbookSave, OpenedWorkbookSavedElsewhereLeavesSourceAndCopiesOtherParts)
{
    QTemporaryDir dir;
    const QString source = dir.filePath(QStringLiteral("source.xlsx"));
    SaveSimpleWorkbook(source, {QStringLiteral("One"), QStringLiteral("Two")});
    const std::string sourceBytes = bt::ReadFile(source);

    auto w = NewWorkbook();
    ASSERT_TRUE(w->Open(source)) << w->LastError();
    w->Sheet(1)->SetCellNumber(4, 2, -3.25);
    w->AddSheet(QStringLiteral("Three"))->SetCellText(0, 0, QStringLiteral("new"));
    const QString target = dir.filePath(QStringLiteral("target.xlsx"));
    ASSERT_TRUE(w->Save(target)) << w->LastError();

    EXPECT_EQ(bt::ReadFile(source), sourceBytes);
    // Save writes a copy: the workbook still belongs to the source, and later saves start from
    // there.
    EXPECT_EQ(w->path, source);
    EXPECT_EQ(bt::PartText(target, "xl/styles.xml"), bt::PartText(source, "xl/styles.xml"));
    EXPECT_EQ(bt::PartText(target, "_rels/.rels"), bt::PartText(source, "_rels/.rels"));

    auto back = NewWorkbook();
    ASSERT_TRUE(back->Open(target)) << back->LastError();
    ASSERT_EQ(back->SheetCount(), 3);
    EXPECT_EQ(back->Sheet(0)->CellText(0, 0), QStringLiteral("One"));
    EXPECT_EQ(back->Sheet(1)->CellText(0, 0), QStringLiteral("Two"));
    EXPECT_EQ(back->Sheet(1)->CellNumber(4, 2), -3.25);
    EXPECT_EQ(back->Sheet(2)->CellText(0, 0), QStringLiteral("new"));

    // Saving over the source itself works from the copy held in memory.
    ASSERT_TRUE(w->Save(source)) << w->LastError();
    auto again = NewWorkbook();
    ASSERT_TRUE(again->Open(source)) << again->LastError();
    // Three sheets and not four: the first save wrote to the target, so the kept edits meet the
    // two-sheet source again and add the new sheet once.
    EXPECT_EQ(again->SheetCount(), 3);
}

// A sheet without edits keeps its part byte for byte (a comment and a prefix included, which
// a document written again would drop); the edited sheet is written again.
TEST(WorkbookSave, SheetsWithoutEditsKeepTheirPartsAsTheyAre)
{
    if (!bt::PythonAvailable())
        GTEST_SKIP() << "no python3";
    QTemporaryDir dir;
    const QString source = dir.filePath(QStringLiteral("source.xlsx"));
    SaveSimpleWorkbook(source, {QStringLiteral("One"), QStringLiteral("Two")});
    const QString odd = dir.filePath(QStringLiteral("odd.xlsx"));
    // Builds the odd file by copying every entry and replacing sheet1 from its root element on.
    // The prefix x is bound to the usual spreadsheet namespace, so the cell means the same
    // although its markup differs.
    bt::RunPython(R"(
import sys, zipfile
src, out = zipfile.ZipFile(sys.argv[1]), zipfile.ZipFile(sys.argv[2], 'w', zipfile.ZIP_DEFLATED)
for item in src.infolist():
    data = src.read(item.filename)
    if item.filename == 'xl/worksheets/sheet1.xml':
        text = data.decode()
        start = text.index('<worksheet')
        end = text.index('>', start) + 1
        data = (text[:start] + '<x:worksheet xmlns:x="http://schemas.openxmlformats.org/spreadsheetml/2006/main">'
                '<!-- kept -->\n  <x:sheetData><x:row r="1"><x:c r="A1" t="inlineStr"><x:is><x:t>One</x:t></x:is></x:c></x:row></x:sheetData></x:worksheet>').encode()
    out.writestr(item, data)
out.close()
)",
                  {source, odd});
    ASSERT_TRUE(QFile::exists(odd));

    auto w = NewWorkbook();
    ASSERT_TRUE(w->Open(odd)) << w->LastError();
    EXPECT_EQ(w->Sheet(0)->CellText(0, 0), QStringLiteral("One"));
    w->Sheet(1)->SetCellNumber(1, 1, 2.5);
    const QString target = dir.filePath(QStringLiteral("target.xlsx"));
    ASSERT_TRUE(w->Save(target)) << w->LastError();
    EXPECT_EQ(bt::PartText(target, "xl/worksheets/sheet1.xml"),
              bt::PartText(odd, "xl/worksheets/sheet1.xml"));
    // The counterpart of the check above: a save that copied every part and lost the edit would
    // pass that one.
    EXPECT_NE(bt::PartText(target, "xl/worksheets/sheet2.xml"),
              bt::PartText(odd, "xl/worksheets/sheet2.xml"));

    auto back = NewWorkbook();
    ASSERT_TRUE(back->Open(target)) << back->LastError();
    EXPECT_EQ(back->Sheet(0)->CellText(0, 0), QStringLiteral("One"));
    EXPECT_EQ(back->Sheet(1)->CellNumber(1, 1), 2.5);
}

TEST(WorkbookSave, PictureScaleFollowsTheAnchorWidth)
{
    struct Case {
        int width;
        double scale;
    };
    // The expected scales fit width / 3142 held between 0.05 and 4: 157 / 3142 is about 0.04997
    // and is raised to 0.05, 6284 gives 2, and 20000 / 3142 is about 6.37 and is lowered to 4.
    // Widths of zero and below fall outside that rule and give 0.35.
    for (const Case& c : {Case{-5, 0.35}, Case{0, 0.35}, Case{1, 0.05}, Case{157, 0.05}, Case{3142, 1.0},
                          Case{6284, 2.0}, Case{12568, 4.0}, Case{20000, 4.0}}) {
        EXPECT_DOUBLE_EQ(PictureScale(c.width), c.scale) << c.width;
    }
}

TEST(WorkbookSave, MergeComesBeforeCellsAndAnchorsWithoutPictureAreSkipped)
{
    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("m.xlsx"));
    auto w = NewWorkbook();
    XlsxWorksheet* s = w->AddSheet(QStringLiteral("S"));
    s->SetCellText(0, 1, QStringLiteral("inside"));
    // The arguments are first row, last row, first column, last column: 0, 0, 0, 2 is row 1 from A
    // to C, hence A1:C1 below.
    s->MergeCells(0, 0, 0, 2);
    s->MergeCells(0, 0, 0, 2);  // recorded twice, written once
    // No picture file was added, so neither -1 nor 7 names a picture. Such an anchor is passed
    // over and the save still succeeds.
    s->AddPicture(3, 0, -1, 1100, 720);
    s->AddPicture(3, 0, 7, 1100, 720);
    ASSERT_TRUE(w->Save(target)) << w->LastError();

    pugi::xml_document doc;
    ASSERT_TRUE(bt::ParsePart(target, "xl/worksheets/sheet1.xml", doc));
    pugi::xml_node merges = doc.child("worksheet").child("mergeCells");
    ASSERT_TRUE(merges);
    EXPECT_STREQ(merges.attribute("count").value(), "1");
    EXPECT_STREQ(merges.child("mergeCell").attribute("ref").value(), "A1:C1");
    // The first cell of the row is B1: the merge brings no empty A1 with it.
    EXPECT_STREQ(doc.child("worksheet").child("sheetData").child("row").child("c").attribute("r").value(),
                 "B1");
    EXPECT_FALSE(doc.child("worksheet").child("drawing"));
    // The sheet element alone would not show a drawing part left in the archive without a
    // reference, so the entry names are searched as well.
    for (const std::string& name : bt::EntryNames(target))
        EXPECT_EQ(name.find("drawing"), std::string::npos) << name;
}

TEST(WorkbookSave, ColumnWidthsAndMergesStopAtTheSheetEdge)
{
    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("edge.xlsx"));
    auto w = NewWorkbook();
    XlsxWorksheet* s = w->AddSheet(QStringLiteral("S"));
    s->SetColumnWidth(16381, INT32_MAX, 9);  // XFB..XFD, then nothing a sheet can hold
    s->MergeCells(0, INT32_MAX, 0, 1);  // off the sheet: not written
    // Rows 0 to 1 and columns 0 to 1, so A1:B2; read as row and column pairs it would be the
    // single cell B1.
    s->MergeCells(0, 1, 0, 1);
    ASSERT_TRUE(w->Save(target)) << w->LastError();

    pugi::xml_document doc;
    ASSERT_TRUE(bt::ParsePart(target, "xl/worksheets/sheet1.xml", doc));
    std::vector<std::string> cols;
    for (pugi::xml_node c = doc.child("worksheet").child("cols").child("col"); c; c = c.next_sibling("col"))
        cols.push_back(std::string(c.attribute("min").value()) + "-" + c.attribute("max").value());
    EXPECT_EQ(cols, (std::vector<std::string>{"16382-16382", "16383-16383", "16384-16384"}));
    // 2147483648 is INT32_MAX + 1, the one-based number of the last column asked for; it would
    // appear if the range were written without being held to the sheet.
    EXPECT_EQ(bt::PartText(target, "xl/worksheets/sheet1.xml").find("2147483648"), std::string::npos);
    pugi::xml_node merges = doc.child("worksheet").child("mergeCells");
    EXPECT_STREQ(merges.attribute("count").value(), "1");
    EXPECT_STREQ(merges.child("mergeCell").attribute("ref").value(), "A1:B2");

    // A return and not a skip: the checks above have run, and the test still counts as passed
    // without Python.
    if (!bt::PythonAvailable())
        return;
    EXPECT_EQ(bt::RunPython(R"(
import sys, openpyxl
ws = openpyxl.load_workbook(sys.argv[1])["S"]
print(ws.merged_cells.ranges[0], ws.column_dimensions["XFD"].width)
)",
                            {target}),
              "A1:B2 9.0\n");
}

// Every failure leaves an existing target byte for byte and no stray file beside it.
TEST(WorkbookSave, FailuresLeaveTheTargetUntouched)
{
    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("keep.xlsx"));
    const QString missingPicture = dir.filePath(QStringLiteral("gone.emf"));
    const QString tiff = dir.filePath(QStringLiteral("pic.tif"));
    // The length is given because the text ends in a zero byte, which a string built from the
    // pointer alone would lose.
    ASSERT_TRUE(bt::WriteFile(tiff, std::string("II*\0", 4)));
    const QString empty = dir.filePath(QStringLiteral("empty.png"));
    ASSERT_TRUE(bt::WriteFile(empty, std::string()));
    const QString noExtension = dir.filePath(QStringLiteral("picture"));
    // PNG contents under a name without an extension: the type is judged by the file name, so good
    // contents do not help.
    ASSERT_TRUE(bt::WriteFile(noExtension, bt::MakePng(4, 4)));

    struct Case {
        const char* what;
        std::function<void(XlsxWorkbook&)> build;
        QString path;
        QString error;
    };
    // Nothing is checked while building, even for a missing file: the result of AddPictureFile
    // goes straight into the anchor and the error is expected from Save. The inner lambda copies
    // file, because it runs after this call has ended.
    auto withPicture = [](const QString& file) {
        return [file](XlsxWorkbook& w) {
            w.AddSheet(QStringLiteral("P"))->AddPicture(3, 0, w.AddPictureFile(file), 1100, 720);
        };
    };
    auto named = [](QStringList names) {
        return [names](XlsxWorkbook& w) {
            for (const QString& n : names)
                w.AddSheet(n);
        };
    };
    // Messages are compared in full, so their wording is part of what is tested. Positions count
    // from one: the empty name at index 1 is position 2. For a duplicate, the later name is the
    // one reported, in its own spelling.
    const std::vector<Case> cases = {
        {"empty path", named({QStringLiteral("A")}), QString(), QStringLiteral("empty xlsx file path")},
        {"no sheets", [](XlsxWorkbook&) {}, target, QStringLiteral("workbook has no sheets")},
        {"missing picture", withPicture(missingPicture), target,
         QStringLiteral("cannot open image file: ") + missingPicture},
        {"empty picture", withPicture(empty), target, QStringLiteral("empty image file: ") + empty},
        {"no extension", withPicture(noExtension), target,
         QStringLiteral("image file has no extension: ") + noExtension},
        {"unknown extension", withPicture(tiff), target,
         QStringLiteral("unsupported image file extension: ") + tiff},
        {"empty name", named({QStringLiteral("A"), QStringLiteral("")}), target,
         QStringLiteral("empty sheet name at position 2")},
        {"long name", named({QString(32, QLatin1Char('x'))}), target,
         QStringLiteral("sheet name longer than 31 characters: ") + QString(32, QLatin1Char('x'))},
        {"bad character", named({QStringLiteral("2D/3D")}), target,
         QStringLiteral("sheet name contains one of the characters []:*?/\\: 2D/3D")},
        {"duplicate", named({QStringLiteral("Data"), QStringLiteral("DATA")}), target,
         QStringLiteral("duplicate sheet name ignoring case: DATA")},
        // Neither can stand in the workbook part's XML.
        {"control character", named({QStringLiteral("x\x01y")}), target,
         QStringLiteral("sheet name contains a control character or an unpaired surrogate: x\x01y")},
        {"unpaired surrogate", named({QString(QChar(0xD800)) + QStringLiteral("z")}), target,
         QStringLiteral("sheet name contains a control character or an unpaired surrogate: ") + QChar(0xD800)
             + QStringLiteral("z")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(bt::WriteFile(target, std::string("old contents")));
        auto w = NewWorkbook();
        c.build(*w);
        EXPECT_FALSE(w->Save(c.path));
        EXPECT_EQ(w->lastError, c.error);  // the UTF-8 copy cannot carry an unpaired surrogate
        EXPECT_FALSE(std::string(w->LastError()).empty());
        EXPECT_EQ(bt::ReadFile(target), "old contents");
        // The folder also holds the picture files of the test, so names are searched for the marks
        // of temporary files instead of comparing the whole list.
        for (const QString& f : bt::FolderEntries(dir.path()))
            EXPECT_FALSE(f.contains(QStringLiteral(".tmp")) || f.contains(QStringLiteral("scaffold")))
                << f.toStdString();
    }

    // The program's own sheet names pass.
    auto layout = NewWorkbook();
    for (const char* n : {"Layout Summary", "2D Layout", "3D Layout", "Data"})
        layout->AddSheet(QString::fromUtf8(n));
    QString error;
    EXPECT_TRUE(ValidateXlsxSheetNames(*layout, error)) << error.toStdString();
    // The limit counts characters and not bytes: these 31 take 93 bytes in UTF-8 and still pass.
    const QString maxName(31, QChar(0x6A21));
    layout->AddSheet(maxName);
    // A high and a low surrogate side by side are accepted; the failing case above has a high one
    // followed by a letter.
    layout->AddSheet(QString::fromUtf8("Moulds \xF0\x9F\x94\xA7"));  // a surrogate pair
    EXPECT_TRUE(ValidateXlsxSheetNames(*layout, error)) << error.toStdString();
}

TEST(WorkbookSave, MissingFolderFailsForNewAndOpenedWorkbooks)
{
    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("no/such/folder/out.xlsx"));
    auto fresh = NewWorkbook();
    fresh->AddSheet(QStringLiteral("A"));
    EXPECT_FALSE(fresh->Save(target));
    // The message of a new workbook is compared at its start alone, so more may follow the path;
    // for the opened one below it must end there.
    EXPECT_TRUE(
        QString::fromUtf8(fresh->LastError()).startsWith(QStringLiteral("cannot write file: ") + target));

    const QString source = dir.filePath(QStringLiteral("s.xlsx"));
    SaveSimpleWorkbook(source, {QStringLiteral("A")});
    auto opened = NewWorkbook();
    ASSERT_TRUE(opened->Open(source));
    EXPECT_FALSE(opened->Save(target));
    EXPECT_EQ(QString::fromUtf8(opened->LastError()), QStringLiteral("cannot write file: ") + target);
    EXPECT_FALSE(QFileInfo::exists(dir.filePath(QStringLiteral("no"))));
    EXPECT_EQ(bt::FolderEntries(dir.path()), QStringList{QStringLiteral("s.xlsx")});

    // The source is read again when saving: gone since the open, the save fails.
    ASSERT_TRUE(QFile::remove(source));
    EXPECT_FALSE(opened->Save(dir.filePath(QStringLiteral("t.xlsx"))));
    EXPECT_EQ(QString::fromUtf8(opened->LastError()), QStringLiteral("cannot open file: ") + source);
    EXPECT_TRUE(bt::FolderEntries(dir.path()).isEmpty());
}

TEST(WorkbookSave, RefusesWhenTheFileSheetsChangedSinceOpening)
{
    QTemporaryDir dir;
    const QString source = dir.filePath(QStringLiteral("s.xlsx"));
    const QString target = dir.filePath(QStringLiteral("t.xlsx"));
    SaveSimpleWorkbook(source, {QStringLiteral("Alpha"), QStringLiteral("Beta")});
    auto w = NewWorkbook();
    ASSERT_TRUE(w->Open(source));
    w->Sheet(0)->SetCellText(5, 0, QStringLiteral("for Alpha"));

    // Reordered in the file: the edit must not land on Beta.
    SaveSimpleWorkbook(source, {QStringLiteral("Beta"), QStringLiteral("Alpha")});
    ASSERT_TRUE(bt::WriteFile(target, std::string("old")));
    // Sheets are matched by name at their position: the first position now holds Beta where Alpha
    // was opened, so the save stops, although both names are still in the file.
    EXPECT_FALSE(w->Save(target));
    EXPECT_EQ(QString::fromUtf8(w->LastError()),
              QStringLiteral("the workbook's sheets changed since it was opened; cannot save sheet: Alpha"));
    EXPECT_EQ(bt::ReadFile(target), "old");

    // A sheet removed from the file.
    SaveSimpleWorkbook(source, {QStringLiteral("Alpha")});
    // The edited sheet Alpha is in its place, yet the save is refused: Beta, which has no edits,
    // is missing and that is enough.
    EXPECT_FALSE(w->Save(target));
    EXPECT_TRUE(QString::fromUtf8(w->LastError()).endsWith(QStringLiteral("cannot save sheet: Beta")));

    // A sheet appended in the file is left as it is.
    SaveSimpleWorkbook(source, {QStringLiteral("Alpha"), QStringLiteral("Beta"), QStringLiteral("Gamma")});
    // The same workbook object saves after two refusals, so a refused save neither uses up the
    // edits nor leaves it unable to go on.
    ASSERT_TRUE(w->Save(target)) << w->LastError();
    auto back = NewWorkbook();
    ASSERT_TRUE(back->Open(target));
    ASSERT_EQ(back->SheetCount(), 3);
    EXPECT_EQ(back->Sheet(0)->CellText(5, 0), QStringLiteral("for Alpha"));
    EXPECT_EQ(back->Sheet(2)->CellText(0, 0), QStringLiteral("Gamma"));
}

}  // namespace
