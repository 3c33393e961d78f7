// A save that writes edited cells while the sheet's text streams through must give what the
// document patch gives: the same cells for every reader, and the same part once both are parsed.
// Where the stream cannot be sure, it leaves the sheet to the document patch.

#include "BookTestSupport.h"

#include "xlsx/XlsxPackage.h"
#include "xlsx/XlsxSave.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace {

using bt::NewWorkbook;

struct Edit {
    int row;
    int column;
    QString text;  // a text cell unless null
    double number = 0.0;
};

Edit Text(int row, int column, const QString& text)
{
    return Edit{row, column, text};
}
// Leaves text as a default QString, which is null; the loop that applies the edits takes that as
// the sign to call SetCellNumber.
Edit Number(int row, int column, double number)
{
    return Edit{row, column, QString(), number};
}

// One sheet and its edits. A case the stream turns down still has to give the same cells and, once
// parsed, the same part, because the sheet then goes through the document patch; streams and
// sameBytes add stricter checks on top.
struct StreamCase {
    const char* name;
    std::string body;  // the children of "worksheet"
    std::vector<Edit> edits;
    bool streams;  // the stream takes the sheet on
    bool sameBytes;  // written as the document patch writes, so the parts agree byte for byte
};

// Ends inside the open worksheet element: whoever uses it adds the children and the closing tag.
// It is a char pointer, so the text added to it has to be a std::string.
const char* kHead =
    R"(<?xml version="1.0"?><worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main">)";

// The part's text as the document patch would write it from the same content.
std::string Normalised(const std::string& text)
{
    pugi::xml_document doc;
    EXPECT_TRUE(ParseXlsxXmlText(text, doc)) << text;
    return SerializeXmlDocument(doc, XlsxXmlLayout::Compact);
}

struct RouteResult {
    std::string part;
    std::int32_t streamed = 0;
    bool formulaDropped = false;
    bool cellsChanged = false;
};

// Held: the streamed text is kept until the archive is written. Made: it is patched once to
// measure it and again while the archive deflates it; MadeAndReadBack: made, then turned into
// text before the save, as for a later patch of the same part.
enum class Streamed { Held, Made, MadeAndReadBack };

// Loads a fresh package from source, applies the first sheet's edits by the given route, notes
// text and flags, then saves to target. The edits stay in w, so the tests call this again and
// again with the same workbook and compare the results.
RouteResult SaveBy(XlsxWorkbook& w, const QString& source, const QString& target, XlsxCellPatchRoute route,
                   Streamed streamed = Streamed::Held)
{
    RouteResult result;
    XlsxPackageOwner owner;
    EXPECT_TRUE(LoadXlsxPackage(owner, source));
    // Has to be set before the edits are applied. At zero, even the small sheets of these tests
    // are made while the archive is written.
    if (streamed != Streamed::Held)
        owner->streamIntoArchiveFrom = 0;
    EXPECT_TRUE(ApplySheetEdits(w, owner, *w.Sheet(0), route)) << w.LastError();
    if (streamed == Streamed::Made) {
        // Holds for a sheet the stream turns down as well: nothing is streamed and nothing is left
        // to make, so both sides are zero.
        EXPECT_EQ(owner->madeParts.size(), static_cast<size_t>(owner->sheetsStreamed));
    } else if (streamed == Streamed::MadeAndReadBack) {
        EXPECT_TRUE(MakePartText(*owner, "xl/worksheets/sheet1.xml")) << owner->error.toStdString();
        EXPECT_TRUE(owner->madeParts.empty());
    }
    EXPECT_TRUE(FlushSheetXml(*owner));
    if (const std::string* text = FindTextOverride(*owner, "xl/worksheets/sheet1.xml"))
        result.part = *text;
    result.streamed = owner->sheetsStreamed;
    result.formulaDropped = owner->formulaDropped;
    result.cellsChanged = owner->cellsChanged;
    EXPECT_TRUE(SaveXlsxPackage(owner, target)) << XlsxPackageLastError(owner).toStdString();
    return result;
}

// A streamed patch made while the archive is written (or made and read back first) saves the
// very bytes of the held one, with the same flags.
void ExpectMadeAsHeld(XlsxWorkbook& w, const QString& source, const QString& held,
                      const RouteResult& heldResult)
{
    const QString madePath = held + QStringLiteral(".made.xlsx");
    const QString readBackPath = held + QStringLiteral(".readback.xlsx");
    const RouteResult made = SaveBy(w, source, madePath, XlsxCellPatchRoute::Streamed, Streamed::Made);
    const RouteResult readBack =
        SaveBy(w, source, readBackPath, XlsxCellPatchRoute::Streamed, Streamed::MadeAndReadBack);
    const std::string heldBytes = bt::ReadFile(held);
    // Two empty reads would compare equal, so an empty result for the held file has to stop the
    // check here.
    ASSERT_FALSE(heldBytes.empty());
    EXPECT_TRUE(bt::ReadFile(madePath) == heldBytes);
    EXPECT_TRUE(bt::ReadFile(readBackPath) == heldBytes);
    EXPECT_EQ(readBack.part, heldResult.part);
    for (const RouteResult* r : {&made, &readBack}) {
        EXPECT_EQ(r->streamed, heldResult.streamed);
        EXPECT_EQ(r->formulaDropped, heldResult.formulaDropped);
        EXPECT_EQ(r->cellsChanged, heldResult.cellsChanged);
    }
}

// Every cell of the first rows and columns as the layer reads it back.
std::string CellDump(const QString& file)
{
    auto w = NewWorkbook();
    // The failure comes back as text, so two files that both fail to open could look alike; the
    // test therefore searches the dump for this message.
    if (!w->Open(file))
        return std::string("cannot open: ") + w->LastError();
    std::string out;
    XlsxWorksheet* sheet = w->Sheet(0);
    // Eight rows and six columns reach past every edit in Cases, whose farthest ones are in row
    // index 6 and column index 4.
    for (int r = 0; r < 8; ++r) {
        for (int c = 0; c < 6; ++c) {
            const XlsxCellKind kind = sheet->CellType(r, c);
            if (kind == XlsxCellKind::Empty)
                continue;
            out += FormatCellReference(r, c) + "=" + std::to_string(static_cast<int>(kind)) + ":"
                   + sheet->CellText(r, c).toStdString() + "|" + std::to_string(sheet->CellNumber(r, c))
                   + "\n";
        }
    }
    return out;
}

// Has a gap at B1 and no row 2, and C1 carries a style, so edits can fall between, after and on
// cells. It has no formula, which the recalculation test relies on.
const std::string kTwoRows =
    R"(<dimension ref="A1:C3"/><sheetData><row r="1"><c r="A1"><v>1</v></c><c r="C1" s="2"><v>3</v></c></row>)"
    R"(<row r="3" spans="1:3"><c r="B3" t="inlineStr"><is><t>x</t></is></c></row></sheetData>)";

std::vector<StreamCase> Cases()
{
    const double inf = std::numeric_limits<double>::infinity();
    // In the second case the edits need the new rows 1, 3, 6 and 7 around the existing rows 2 and
    // 4. The indented case is the one that streams without the bytes having to agree: there the
    // parts are compared once parsed. In the shared formula case A1 holds the formula text and A2
    // just points to it by si, so replacing A1 would leave A2 without one. The last six cases
    // expect the stream to decline.
    return {
        {"cells before, between, after and on existing ones",
         kTwoRows,
         {Text(0, 1, QStringLiteral("between")), Number(0, 2, 7.5), Number(0, 4, 2),
          Text(2, 0, QStringLiteral("a")), Number(2, 1, -0.125)},
         true,
         true},
        {"new rows at the start, in the middle and at the end",
         R"(<dimension ref="B2:B4"/><sheetData><row r="2"><c r="B2"><v>2</v></c></row><row r="4"><c r="B4"><v>4</v></c></row></sheetData>)",
         {Number(0, 0, 1), Number(2, 3, 3), Text(5, 1, QStringLiteral("end")), Number(6, 0, inf)},
         true,
         true},
        {"self-closing and empty rows, texts with blanks, CR and markup",
         R"(<dimension ref="A1"/><sheetData><row r="1"/><row r="2" ht="20" customHeight="1"></row><row r="3"><c r="A3"/></row></sheetData>)",
         {Text(0, 0, QStringLiteral(" lead")), Text(0, 1, QStringLiteral("a\r\nb\rc")),
          Text(1, 2, QStringLiteral("<&>\"'")), Text(2, 0, QStringLiteral("_x0041_\x01")),
          Text(2, 1, QString()), Text(2, 3, QStringLiteral("Ø60*80 ✓"))},
         true,
         true},
        {"an empty sheetData, no dimension", "<sheetData/>", {Number(1, 1, 5)}, true, true},
        {"no dimension, a sheetPr before it goes",
         R"(<sheetPr><tabColor rgb="FF00FF00"/></sheetPr><sheetData><row r="1"><c r="A1"><v>1</v></c></row></sheetData>)",
         {Number(3, 3, 4)},
         true,
         true},
        {"a dimension without ref",
         R"(<dimension/><sheetData><row r="1"><c r="A1"><v>1</v></c></row></sheetData>)",
         {Number(0, 1, 4)},
         true,
         true},
        {"edited cells keep only their style; formulas are noted",
         R"(<dimension ref="A1:B2"/><sheetData><row r="1"><c s="5" t="str" r="A1" cm="1"><f>1+1</f><v>2</v></c>)"
         R"(<c r="B1" s="" t="e"><v>#N/A</v></c></row><row r="2"><c r="A2" s="3"><f t="shared" si="0"/><v>3</v></c>)"
         R"(<c r="B2"><f t="shared" si="0"></f><v>4</v></c></row></sheetData>)",
         {Number(0, 0, 1), Text(0, 1, QStringLiteral("t")), Number(1, 0, 2), Number(1, 1, 2)},
         true,
         true},
        {"indented text, comments and processing instructions",
         "\n  <dimension ref=\"A1:B2\"/>\n  <!-- c -->\n  <sheetData>\n    <row r=\"1\">\n      <c "
         "r=\"A1\"><v>1</v></c>\n"
         "      <?pi x?>\n      <c r=\"C1\"><v>&#51;</v></c>\n    </row>\n    <row r=\"2\">\n      <c "
         "r=\"B2\" "
         "t=\"inlineStr\"><is><t>a&#13;\r\nb</t></is></c>\n    </row>\n  </sheetData>\n",
         {Number(0, 1, 9), Number(1, 1, 8), Number(1, 3, 7)},
         true,
         false},
        // The document patch handles these on its own.
        {"the master of a shared formula",
         R"(<sheetData><row r="1"><c r="A1"><f t="shared" si="0" ref="A1:A2">B1*2</f><v>2</v></c></row>)"
         R"(<row r="2"><c r="A2"><f t="shared" si="0"/><v>4</v></c></row></sheetData>)",
         {Number(0, 0, 1)},
         false,
         false},
        {"a row without a number",
         R"(<sheetData><row><c r="A1"><v>1</v></c></row></sheetData>)",
         {Number(1, 0, 1)},
         false,
         false},
        {"rows out of order",
         R"(<sheetData><row r="2"><c r="A2"><v>1</v></c></row><row r="1"><c r="A1"><v>1</v></c></row></sheetData>)",
         {Number(0, 1, 1)},
         false,
         false},
        {"cells out of order",
         R"(<sheetData><row r="1"><c r="B1"><v>1</v></c><c r="A1"><v>1</v></c></row></sheetData>)",
         {Number(4, 0, 1)},
         false,
         false},
        {"a cell naming another row",
         R"(<sheetData><row r="1"><c r="A2"><v>1</v></c></row></sheetData>)",
         {Number(0, 1, 1)},
         false,
         false},
        {"a lower-case reference",
         R"(<sheetData><row r="1"><c r="a1"><v>1</v></c></row></sheetData>)",
         {Number(0, 1, 1)},
         false,
         false},
    };
}

}  // namespace

TEST(StreamedSave, WritesWhatTheDocumentPatchWrites)
{
    for (const StreamCase& c : Cases()) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        const QString source = dir.filePath(QStringLiteral("source.xlsx"));
        {
            // A normal save supplies a complete package; then the sheet's XML alone is replaced by
            // the case's own, and the package is written over the same file. The block ends the
            // owner before the file is opened again.
            auto w = NewWorkbook();
            w->AddSheet(QStringLiteral("Data"));
            ASSERT_TRUE(w->Save(source)) << w->LastError();
            XlsxPackageOwner owner;
            ASSERT_TRUE(LoadXlsxPackage(owner, source));
            SetTextOverride(*owner, "xl/worksheets/sheet1.xml", kHead + c.body + "</worksheet>");
            ASSERT_TRUE(SaveXlsxPackage(owner, source));
        }
        auto w = NewWorkbook();
        ASSERT_TRUE(w->Open(source)) << w->LastError();
        for (const Edit& e : c.edits) {
            if (e.text.isNull())
                w->Sheet(0)->SetCellNumber(e.row, e.column, e.number);
            else
                w->Sheet(0)->SetCellText(e.row, e.column, e.text);
        }
        const QString byDocument = dir.filePath(QStringLiteral("document.xlsx"));
        const QString byStream = dir.filePath(QStringLiteral("stream.xlsx"));
        const RouteResult document = SaveBy(*w, source, byDocument, XlsxCellPatchRoute::Document);
        const RouteResult stream = SaveBy(*w, source, byStream, XlsxCellPatchRoute::Streamed);
        ExpectMadeAsHeld(*w, source, byStream, stream);

        EXPECT_EQ(document.streamed, 0);
        EXPECT_EQ(stream.streamed, c.streams ? 1 : 0);
        EXPECT_EQ(stream.formulaDropped, document.formulaDropped);
        EXPECT_EQ(stream.cellsChanged, document.cellsChanged);
        // Equal flags alone would also hold if neither route had noticed the change.
        EXPECT_TRUE(stream.cellsChanged);
        // Only the streamed text needs normalising, because the document patch already writes in
        // that form.
        EXPECT_EQ(Normalised(stream.part), document.part);
        ASSERT_FALSE(document.part.empty());
        if (c.sameBytes) {
            EXPECT_EQ(stream.part, document.part);
        }
        const std::string cells = CellDump(byDocument);
        EXPECT_EQ(CellDump(byStream), cells);
        EXPECT_EQ(cells.find("cannot open"), std::string::npos) << cells;
    }
}

// A sheet larger than the window the part streams through, with long texts and CRs, edited
// all over (cells replaced, new cells in every gap, new rows between and after): the patched
// part parses as the document patch's, and openpyxl reads the streamed save cell for cell as
// it reads the document patch's.
TEST(StreamedSave, LargeSheetReadsAsTheDocumentPatchForOpenpyxl)
{
    QTemporaryDir dir;
    const QString source = dir.filePath(QStringLiteral("source.xlsx"));
    // The stated dimension is far too small; the saved sheet has to say A1:F40009, as the script
    // checks.
    std::string body = R"(<dimension ref="A2:E2"/><sheetData>)";
    // Below the limit of 32767 units for a cell, so no cut comes into play. It is used for rows
    // where r is an odd multiple of 997, 20 in all.
    const std::string longText(20000, 'w');
    for (int r = 1; r <= 40000; r += 2) {  // every other row, columns A, C and E
        const std::string n = std::to_string(r + 1);
        // An XML parser turns the literal CR LF into one LF but keeps the CR given as a reference,
        // so the text for row 2 reads t&2, CR, LF, x. Both routes have to keep that value.
        body += "<row r=\"" + n + "\"><c r=\"A" + n + "\"><v>" + std::to_string(r * 3) + "</v></c><c r=\"C"
                + n + "\" t=\"inlineStr\"><is><t>" + (r % 997 == 0 ? longText : "t&amp;" + n + "&#13;\r\nx")
                + "</t></is></c><c r=\"E" + n + "\" s=\"0\"><v>" + n + ".5</v></c></row>";
    }
    body += "</sheetData>";
    // Keeps the premise of the test: a smaller sheet might fit the window in one go and never be
    // split.
    ASSERT_GT(body.size(), 3u << 20);
    {
        auto w = NewWorkbook();
        w->AddSheet(QStringLiteral("Data"));
        ASSERT_TRUE(w->Save(source)) << w->LastError();
        XlsxPackageOwner owner;
        ASSERT_TRUE(LoadXlsxPackage(owner, source));
        SetTextOverride(*owner, "xl/worksheets/sheet1.xml", kHead + body + "</worksheet>");
        ASSERT_TRUE(SaveXlsxPackage(owner, source));
    }
    auto w = NewWorkbook();
    ASSERT_TRUE(w->Open(source)) << w->LastError();
    XlsxWorksheet* sheet = w->Sheet(0);
    // Steps of three against rows in steps of two meet existing and missing rows in turn. r = 3 is
    // row 4, which exists, and its C is replaced; r = 6 is row 7, which is new and gets B and F.
    // Past row 40000 each value of r makes a new row.
    for (int r = 0; r < 40010; r += 3) {
        sheet->SetCellNumber(r, 1, r + 0.25);  // new cell in a gap
        sheet->SetCellText(r, r % 2 ? 2 : 5, QStringLiteral(" edited\r\n%1").arg(r));  // replaced or added
    }
    const QString byDocument = dir.filePath(QStringLiteral("document.xlsx"));
    const QString byStream = dir.filePath(QStringLiteral("stream.xlsx"));
    const RouteResult document = SaveBy(*w, source, byDocument, XlsxCellPatchRoute::Document);
    const RouteResult stream = SaveBy(*w, source, byStream, XlsxCellPatchRoute::Streamed);
    // If the stream had declined, the comparison would be of the document patch with itself, so
    // the test stops here.
    ASSERT_EQ(stream.streamed, 1);
    ExpectMadeAsHeld(*w, source, byStream, stream);
    EXPECT_EQ(Normalised(stream.part), document.part);

    if (!bt::PythonAvailable())
        GTEST_SKIP() << "no python3";
    const char* script = R"(
import sys, openpyxl
def cells(path):
    ws = openpyxl.load_workbook(path).worksheets[0]
    return ws.dimensions, [(c.coordinate, c.value, c.style_id) for row in ws.iter_rows() for c in row if c.value is not None]
a, b = cells(sys.argv[1]), cells(sys.argv[2])
print(len(a[1]), a == b, a[0])
)";
    // 80007 is 60000 cells from the source, 13337 new ones in column B, 6669 new texts in column
    // F, and one new text in C40006; the other texts replace existing cells. The last edit, r =
    // 40008, is in row 40009.
    EXPECT_EQ(bt::RunPython(script, {byDocument, byStream}), "80007 True A1:F40009\n");
}

namespace {

// Gives `text`, then fails instead of ending when `fail` is set.
class ScriptedProducer : public XlsxEntryProducer {
public:
    ScriptedProducer(std::string text, bool fail) : text_(std::move(text)), fail_(fail) {}
    // The contract it follows: a positive count of bytes, zero at the end, a negative number on
    // failure.
    std::int64_t Read(char* data, std::size_t size) override
    {
        const std::size_t n = std::min(size, text_.size() - at_);
        // Reached once the whole text has been handed out, so with fail set the error comes after
        // valid bytes and not at the first call.
        if (n == 0)
            return fail_ ? -1 : 0;
        std::memcpy(data, text_.data() + at_, n);
        at_ += n;
        return static_cast<std::int64_t>(n);
    }

private:
    std::string text_;
    std::size_t at_ = 0;
    bool fail_;
};

}  // namespace

// A part made while the archive is written that cannot be made (no producer, a failure
// half-way, fewer or more bytes than measured) fails the save: the target keeps its bytes and
// no temporary file is left; read back, it fails with the part's name.
TEST(StreamedSave, AMadePartThatFailsLeavesTheTargetAlone)
{
    QTemporaryDir dir;
    const QString source = dir.filePath(QStringLiteral("source.xlsx"));
    const QString target = dir.filePath(QStringLiteral("target.xlsx"));
    {
        auto w = NewWorkbook();
        w->AddSheet(QStringLiteral("Data"));
        w->Sheet(0)->SetCellNumber(0, 0, 1);
        ASSERT_TRUE(w->Save(source)) << w->LastError();
    }
    ASSERT_TRUE(bt::WriteFile(target, std::string("the user's workbook")));
    const std::string part = "xl/worksheets/sheet1.xml";
    const std::string text = kHead + std::string("<sheetData/></worksheet>");
    struct Case {
        const char* name;
        std::uint64_t size;
        bool opens;
        bool fails;
    };
    // Where there is a producer it gives the whole text; the size announced to the package is what
    // differs. At ten over, the error comes with ten bytes still due; at one over, the text ends a
    // byte short; at one under, a byte is left over.
    for (const Case& c : {Case{"no producer", text.size(), false, false},
                          Case{"failure half-way", text.size() + 10, true, true},
                          Case{"fewer bytes", text.size() + 1, true, false},
                          Case{"more bytes", text.size() - 1, true, false}}) {
        SCOPED_TRACE(c.name);
        for (const bool readBack : {false, true}) {
            XlsxPackageOwner owner;
            ASSERT_TRUE(LoadXlsxPackage(owner, source));
            // Set under the name of a part the source already has, so it takes that part's place.
            // The return type is spelled out because one branch gives nullptr and the other a
            // unique_ptr to the derived class. The captures by reference stay valid, as owner ends
            // before c and text do.
            owner->madeParts[part] =
                XlsxMadePart{part, c.size, [&]() -> std::unique_ptr<XlsxEntryProducer> {
                                 if (!c.opens)
                                     return nullptr;
                                 return std::make_unique<ScriptedProducer>(text, c.fails);
                             }};
            if (readBack) {
                EXPECT_FALSE(MakePartText(*owner, part));
                EXPECT_EQ(owner->error.toStdString(), "failed to write xlsx part: " + part);
                continue;
            }
            EXPECT_FALSE(SaveXlsxPackage(owner, target));
            EXPECT_EQ(XlsxPackageLastError(owner).toStdString(), "failed to finalize xlsx zip writer");
            EXPECT_EQ(bt::ReadFile(target), "the user's workbook");
            EXPECT_EQ(bt::FolderEntries(dir.path()),
                      QStringList({QStringLiteral("source.xlsx"), QStringLiteral("target.xlsx")}));
        }
    }
    // The same part made well saves as its text.
    XlsxPackageOwner owner;
    ASSERT_TRUE(LoadXlsxPackage(owner, source));
    owner->madeParts[part] =
        XlsxMadePart{part, text.size(), [&] { return std::make_unique<ScriptedProducer>(text, false); }};
    ASSERT_TRUE(SaveXlsxPackage(owner, target)) << XlsxPackageLastError(owner).toStdString();
    auto w = NewWorkbook();
    ASSERT_TRUE(w->Open(target)) << w->LastError();
    // Empty shows that the made text, announced with its exact size, replaced the sheet of the
    // source, where A1 held 1.
    EXPECT_EQ(w->Sheet(0)->CellType(0, 0), XlsxCellKind::Empty);
}

namespace {

// A second sheet the save passes through unchanged, with a prefixed formula.
const std::string kFormulaSheet =
    R"(<x:worksheet xmlns:x="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><x:sheetData>)"
    R"(<x:row r="1"><x:c r="A1"><x:f>1+1</x:f><x:v>2</x:v></x:c></x:row></x:sheetData></x:worksheet>)";

}  // namespace

// Changed cells ask the opening program to recalculate only when the saved workbook holds a
// formula to recalculate, whichever way the edited sheet is written.
TEST(StreamedSave, RecalculationIsAskedForOnlyWithAFormulaSaved)
{
    struct Case {
        const char* name;
        std::string body;  // of the edited sheet
        std::string second;  // the whole second sheet; none when empty
        bool recalculate;
    };
    // Each case gets the same edit, A1 = 5. In the third it overwrites the sole formula, so
    // nothing is left to recalculate. In the fourth, filterMode and foo:f2 would fool a search for
    // names that begin with f. In the fifth the formula is in a sheet without edits and behind a
    // prefix, so it has to be found in the part passed through.
    const std::vector<Case> cases = {
        {"no formula anywhere", kTwoRows, "", false},
        {"a formula beside the edit",
         R"(<sheetData><row r="1"><c r="A1"><v>1</v></c><c r="B1"><f>A1*2</f><v>2</v></c></row></sheetData>)",
         "", true},
        {"the only formula replaced by the edit",
         R"(<sheetData><row r="1"><c r="A1"><f>3*4</f><v>12</v></c></row></sheetData>)", "", false},
        {"names that merely start with f",
         R"(<sheetData><row r="1"><c r="A1"><v>1</v></c></row></sheetData>)"
         R"(<filterMode/><foo:f2 xmlns:foo="urn:foo"/>)",
         "", false},
        {"a formula in an untouched sheet", kTwoRows, kFormulaSheet, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        const QString source = dir.filePath(QStringLiteral("source.xlsx"));
        {
            auto w = NewWorkbook();
            w->AddSheet(QStringLiteral("Data"));
            // The sheet is added before its text is replaced, so that the workbook lists it and
            // sheet2.xml belongs to it.
            if (!c.second.empty())
                w->AddSheet(QStringLiteral("Other"));
            ASSERT_TRUE(w->Save(source)) << w->LastError();
            XlsxPackageOwner owner;
            ASSERT_TRUE(LoadXlsxPackage(owner, source));
            SetTextOverride(*owner, "xl/worksheets/sheet1.xml", kHead + c.body + "</worksheet>");
            if (!c.second.empty())
                SetTextOverride(*owner, "xl/worksheets/sheet2.xml", c.second);
            ASSERT_TRUE(SaveXlsxPackage(owner, source));
        }
        auto w = NewWorkbook();
        ASSERT_TRUE(w->Open(source)) << w->LastError();
        w->Sheet(0)->SetCellNumber(0, 0, 5);
        struct Route {
            const char* name;
            XlsxCellPatchRoute route;
            Streamed streamed;
        };
        // A formula has to be found or missed alike in a patched document, in streamed text held
        // in memory and in text that is made during the save.
        for (const Route& r : {Route{"document", XlsxCellPatchRoute::Document, Streamed::Held},
                               Route{"streamed", XlsxCellPatchRoute::Streamed, Streamed::Held},
                               Route{"made", XlsxCellPatchRoute::Streamed, Streamed::Made}}) {
            SCOPED_TRACE(r.name);
            const QString target = dir.filePath(QString::fromLatin1(r.name) + QStringLiteral(".xlsx"));
            // True in every case, also where no recalculation is expected: changed cells alone do
            // not ask for it.
            EXPECT_TRUE(SaveBy(*w, source, target, r.route, r.streamed).cellsChanged);
            pugi::xml_document workbook;
            ASSERT_TRUE(bt::ParsePart(target, "xl/workbook.xml", workbook));
            // A missing calcPr gives an empty node in pugixml and its attribute counts as false,
            // so no calcPr and no fullCalcOnLoad are treated alike. The value of the attribute is
            // not looked at.
            EXPECT_EQ(
                static_cast<bool>(workbook.child("workbook").child("calcPr").attribute("fullCalcOnLoad")),
                c.recalculate);
        }
    }
}
