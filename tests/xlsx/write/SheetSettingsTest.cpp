// The part store of the package, worksheet parts and sheet settings, on a blank package.

#include "WriteTestSupport.h"

#include "xlsx/XlsxBlank.h"
#include "xlsx/XlsxPackage.h"
#include "xlsx/XlsxSave.h"
#include "xlsx/XlsxSheetSettings.h"
#include "xlsx/XlsxSheetXml.h"
#include "xlsx/XlsxWorkbook.h"

using namespace wt;

namespace {

// Gives each test a blank workbook of its own, written to a temporary directory and loaded from
// there, with "Layout Summary" as its one sheet. Tests may therefore damage parts or set package
// fields by hand without affecting one another.
class BlankFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        path_ = dir_.filePath(QStringLiteral("seed.xlsx"));
        QString error;
        // A failed assertion in SetUp makes GoogleTest skip the test body, so the tests can use
        // P() without checking the owner.
        ASSERT_TRUE(BuildBlankPackage(path_, QStringLiteral("Layout Summary"), error));
        ASSERT_TRUE(LoadXlsxPackage(owner_, path_)) << XlsxPackageLastError(owner_).toStdString();
    }
    XlsxPackage& P() { return *owner_; }
    // Looks up the root of the sheet opened for patching afresh at each call, so the tests call it
    // after OpenSheetForPatch. With no such root pugixml returns an empty node, and chained
    // child() calls on it are harmless and give empty nodes too.
    pugi::xml_node Worksheet() { return SheetDocument(P()).child("worksheet"); }
    // Returns the document through a parameter because the ASSERT macros need a void function. A
    // failure ends Read but not the calling test, which goes on with whatever doc holds. Patches
    // already written to the package are visible here without saving.
    void Read(const std::string& part, pugi::xml_document& doc)
    {
        ASSERT_TRUE(ReadPackageXmlPart(P(), part, doc)) << P().error.toStdString();
    }

    // Members are destroyed in reverse order, so the package goes before the directory that holds
    // its file.
    QTemporaryDir dir_;
    QString path_;
    XlsxPackageOwner owner_;
};

}  // namespace

// Checks that part names match without regard to ASCII case in lookups, in the search for free
// names and in the content types, while a leading slash still makes a different name in the part
// store.
TEST_F(BlankFixture, PartStoreFoldsAsciiCaseOnly)
{
    // Two spellings of one part must share an entry: the first spelling stays as the key and the
    // later text replaces the earlier. Two entries would mean two archive members for one part.
    SetTextOverride(P(), "xl/worksheets/sheet1.xml", "<a/>");
    SetTextOverride(P(), "XL/Worksheets/Sheet1.xml", "<b/>");
    ASSERT_EQ(P().textOverrides.size(), 1u);
    EXPECT_EQ(P().textOverrides.begin()->first, "xl/worksheets/sheet1.xml");
    EXPECT_EQ(*FindTextOverride(P(), "XL/WORKSHEETS/SHEET1.XML"), "<b/>");
    // This part has no override, so the answer comes from the loaded package.
    EXPECT_TRUE(HasPackagePart(P(), "XL/STYLES.XML"));
    EXPECT_FALSE(HasPackagePart(P(), "/xl/styles.xml"));

    // Binary overrides count as taken names as well, which moves the next image to 2. For the
    // sheet, number 1 is already used by the blank workbook.
    P().binaryOverrides["xl/media/image1.png"] = {1};
    EXPECT_EQ(NextFreePartName(P(), "xl/media/image", ".png"), "xl/media/image2.png");
    EXPECT_EQ(NextFreePartName(P(), "xl/worksheets/sheet", ".xml"), "xl/worksheets/sheet2.xml");

    // The first type wins: the second call finds the entry under another spelling, reports success
    // and leaves type/a. The third must find an entry for the styles part in the blank package, so
    // type/c may not turn up anywhere.
    ASSERT_TRUE(EnsureContentTypeOverride(P(), "/xl/drawings/drawing1.xml", "type/a"));
    ASSERT_TRUE(EnsureContentTypeOverride(P(), "/XL/Drawings/Drawing1.xml", "type/b"));
    ASSERT_TRUE(EnsureContentTypeOverride(P(), "/xl/STYLES.xml", "type/c"));
    pugi::xml_document types;
    Read("[Content_Types].xml", types);
    // Counted instead of looked up, because a lookup would stop at the first match and miss a
    // duplicate.
    int drawings = 0;
    for (pugi::xml_node o : types.child("Types").children("Override")) {
        if (std::string(o.attribute("PartName").value()) == "/xl/drawings/drawing1.xml") {
            ++drawings;
            EXPECT_STREQ(o.attribute("ContentType").value(), "type/a");
        }
        EXPECT_STRNE(o.attribute("ContentType").value(), "type/c");
    }
    EXPECT_EQ(drawings, 1);
    EXPECT_FALSE(EnsureContentTypeOverride(P(), "", "type/a"));

    // The two failures have different messages. The part that does not parse was found in spite of
    // the capital B, and the message gives the name as the caller wrote it, not as it is stored.
    SetTextOverride(P(), "xl/broken.xml", "<a>");
    pugi::xml_document doc;
    EXPECT_FALSE(ReadPackageXmlPart(P(), "xl/Broken.xml", doc));
    EXPECT_EQ(P().error.toStdString(), "failed to parse xlsx XML part: xl/Broken.xml");
    EXPECT_FALSE(ReadPackageXmlPart(P(), "xl/none.xml", doc));
    EXPECT_EQ(P().error.toStdString(), "missing xlsx part: xl/none.xml");
}

TEST_F(BlankFixture, SerialisedPartsCarryTheirDeclaration)
{
    pugi::xml_document doc;
    Read("xl/styles.xml", doc);
    const std::string text = SerializeXmlDocument(doc);
    // Searching backwards from position 0 can match only at the start, so this is a test for a
    // prefix. The parsed styles part must begin with its declaration, directly followed by the
    // root.
    EXPECT_EQ(text.rfind("<?xml version=\"1.0\"?>\n<styleSheet", 0), 0u) << text.substr(0, 60);
    pugi::xml_document fresh;
    // The root is there before the declaration, which must still come out in front of it, and the
    // second call must not add another.
    fresh.append_child("a");
    AddXmlDeclaration(fresh);
    AddXmlDeclaration(fresh);
    EXPECT_EQ(SerializeXmlDocument(fresh), "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<a />\n");
}

// Covers the numbers a new sheet needs, which are found separately: the part name, the sheetId and
// the relationship id. Here they end up as 4, 3 and 4 for the same sheet.
TEST_F(BlankFixture, AddedWorksheetsTakeFreeNamesAndNextIds)
{
    // Reserves number 3 without listing a sheet for it, so the two added sheets get 2 and then 4.
    SetTextOverride(P(), "xl/worksheets/sheet3.xml", "<worksheet/>");  // taken
    ASSERT_TRUE(AddWorksheetPart(P(), QString::fromUtf8("Daten Ω")));
    ASSERT_TRUE(AddWorksheetPart(P(), QStringLiteral("Data")));
    ASSERT_EQ(P().sheets.size(), 3u);
    EXPECT_EQ(P().sheets[1].partPath, "xl/worksheets/sheet2.xml");
    EXPECT_EQ(P().sheets[2].partPath, "xl/worksheets/sheet4.xml");
    EXPECT_EQ(P().sheets[1].name, QString::fromUtf8("Daten Ω"));

    pugi::xml_document wb, rels, types, sheet;
    Read("xl/workbook.xml", wb);
    Read("xl/_rels/workbook.xml.rels", rels);
    Read("[Content_Types].xml", types);
    Read("xl/worksheets/sheet4.xml", sheet);
    const pugi::xml_node last = LastElement(wb.child("workbook").child("sheets"), "sheet");
    // The sheetId follows the ids in the workbook, 1 and 2 so far, and not the number in the part
    // name.
    EXPECT_STREQ(last.attribute("sheetId").value(), "3");
    EXPECT_STREQ(last.attribute("r:id").value(), "rId4");  // the blank has rId1 and rId2
    const pugi::xml_node rel = LastElement(rels.child("Relationships"), "Relationship");
    // The same id as in the sheet entry, since this is what joins the two. The target is relative
    // to the folder of the workbook part, whereas the content type below uses the full name with a
    // leading slash.
    EXPECT_STREQ(rel.attribute("Id").value(), "rId4");
    EXPECT_STREQ(rel.attribute("Target").value(), "worksheets/sheet4.xml");
    EXPECT_TRUE(
        types.child("Types").find_child_by_attribute("Override", "PartName", "/xl/worksheets/sheet4.xml"));
    EXPECT_EQ(
        ChildNames(sheet.child("worksheet")),
        (std::vector<std::string>{"dimension", "sheetViews", "sheetFormatPr", "sheetData", "pageMargins"}));

    pugi::xml_document ids;
    // "rId7x" counts as 7, "rel9" lacks the prefix and "rId" lacks a number, so the next id is 8.
    // Had "rel9" counted, it would be 10.
    ASSERT_TRUE(
        ids.load_string("<Relationships><Relationship Id=\"rId7x\"/><Relationship Id=\"rel9\"/>"
                        "<Relationship Id=\"rId\"/></Relationships>"));
    EXPECT_EQ(NextRelationshipId(ids), "rId8");
    EXPECT_EQ(RelationshipPartName("xl/worksheets/sheet1.xml"), "xl/worksheets/_rels/sheet1.xml.rels");
    // The leading slash goes, ".." takes "worksheets" away and "." is passed over. In the next
    // case ".." above the root is dropped and the empty segment between two slashes disappears.
    EXPECT_EQ(NormalizePartPath("/xl/worksheets/../media/./image1.png"), "xl/media/image1.png");
    EXPECT_EQ(NormalizePartPath("../../a//b"), "a/b");

    // A relationships part without its root would leave the sheet entry dangling.
    SetTextOverride(P(), "xl/_rels/workbook.xml.rels", "<Other/>");
    // The call must fail without adding to the sheet list, which stays at three.
    EXPECT_FALSE(AddWorksheetPart(P(), QStringLiteral("X")));
    EXPECT_EQ(P().error.toStdString(), "invalid xlsx part: xl/_rels/workbook.xml.rels");
    EXPECT_EQ(P().sheets.size(), 3u);
}

// Opening a sheet gives its rows and cells complete and consistent references, which the patch
// calls can then search by position.
TEST_F(BlankFixture, OpeningMakesReferencesNameTheirRows)
{
    // The index is zero-based, so 1 is already past the single sheet.
    EXPECT_FALSE(OpenSheetForPatch(P(), 1));
    EXPECT_EQ(P().error.toStdString(), "sheet index out of range: 1");

    // In row 3, B7 becomes B3, the cell without a reference follows as C3, and e3 is written in
    // capitals. The second row has no number and follows as 4, its cells starting at A. The third
    // takes 9 from its cell C9. The last has an unreadable number and follows as 10.
    SetTextOverride(P(), "xl/worksheets/sheet1.xml",
                    "<worksheet><sheetData>"
                    "<row r=\"3\"><c r=\"B7\"/><c/><c r=\"e3\"/></row>"
                    "<row><c/><c/></row>"
                    "<row><c r=\"C9\"/></row>"
                    "<row r=\"x\"/>"
                    "</sheetData></worksheet>");
    ASSERT_TRUE(OpenSheetForPatch(P(), 0));
    // Opening alone marks the package as changed, before any cell is patched.
    EXPECT_TRUE(P().dirty);
    EXPECT_EQ(Compact(Worksheet().child("sheetData")),
              "<sheetData><row r=\"3\"><c r=\"B3\"/><c r=\"C3\"/><c r=\"E3\"/></row>"
              "<row r=\"4\"><c r=\"A4\"/><c r=\"B4\"/></row>"
              "<row r=\"9\"><c r=\"C9\"/></row><row r=\"10\"/></sheetData>");

    // The sheet is opened a second time with broken text in the store: the call must parse that
    // text and fail, not fall back on the document it parsed before.
    SetTextOverride(P(), "xl/worksheets/sheet1.xml", "<worksheet>");
    P().dirty = false;
    EXPECT_FALSE(OpenSheetForPatch(P(), 0));
    EXPECT_EQ(P().error.toStdString(), "failed to parse patched worksheet XML");
}

// Column indexes are zero-based in the calls and one-based in the file, so index 5 is written as
// min and max 6.
TEST_F(BlankFixture, ColumnWidthsStaySortedWithoutOverlap)
{
    ASSERT_TRUE(OpenSheetForPatch(P(), 0));
    // The higher column is set first, and the output must still list the lower one first.
    PatchColumnWidth(P(), 5, 10);
    PatchColumnWidth(P(), 1, 12.5);
    PatchColumnWidth(P(), 1, 14);  // same column: the one col changes
    // A negative index is ignored and leaves no element behind.
    PatchColumnWidth(P(), -1, 9);
    EXPECT_EQ(Compact(Worksheet().child("cols")),
              "<cols><col min=\"2\" max=\"2\" width=\"14\" customWidth=\"1\"/>"
              "<col min=\"6\" max=\"6\" width=\"10\" customWidth=\"1\"/></cols>");
    EXPECT_EQ(ChildNames(Worksheet())[3], "cols");  // after sheetFormatPr, before sheetData

    // Replaces the entries with one range, C:G, that also carries a style, as a workbook made
    // elsewhere might.
    Worksheet().child("cols").remove_children();
    pugi::xml_node span = Worksheet().child("cols").append_child("col");
    span.append_attribute("min") = 3;
    span.append_attribute("max") = 7;
    span.append_attribute("width") = 8;
    span.append_attribute("style") = 2;
    // The range 3 to 7 must split into 3 to 4, 5, and 6 to 7. All three pieces keep the style, as
    // it would otherwise be lost for part of the columns, but the new width and customWidth go to
    // the middle one alone.
    PatchColumnWidth(P(), 4, 20);  // column E inside C:G
    EXPECT_EQ(Compact(Worksheet().child("cols")),
              "<cols><col min=\"3\" max=\"4\" width=\"8\" style=\"2\"/>"
              "<col min=\"5\" max=\"5\" width=\"20\" style=\"2\" customWidth=\"1\"/>"
              "<col min=\"6\" max=\"7\" width=\"8\" style=\"2\"/></cols>");
}

// Mixes valid values with ones that must be ignored or clamped, then compares whole elements, so a
// stray attribute fails the test as well.
TEST_F(BlankFixture, PageSettingsGoWhereTheSchemaWantsThem)
{
    ASSERT_TRUE(OpenSheetForPatch(P(), 0));
    // These two stand after pageMargins and make the position matter: pageSetup has to go in front
    // of headerFooter, and rowBreaks between headerFooter and drawing. Appending at the end would
    // be wrong for both.
    Worksheet().append_child("headerFooter");
    Worksheet().append_child("drawing");
    PatchOrientation(P(), true);
    PatchPaperSize(P(), 9);
    // Zero is ignored here and the 9 stays; the zoom of 0 below is treated the same way and leaves
    // 85.
    PatchPaperSize(P(), 0);
    // A negative page count is written as 0.
    PatchFitToPages(P(), 1, -3);
    PatchZoom(P(), 85);
    PatchZoom(P(), 0);
    // Row index 4 becomes id 5. The repeated call must add neither a second brk nor to the two
    // counts.
    PatchRowBreak(P(), 4);
    PatchRowBreak(P(), 4);
    // The arguments are left, right, top and bottom; the header and footer distances are not among
    // them and read 0.3 afterwards.
    PatchPageMargins(P(), 0.25, 0.5, 1, 1.5);
    EXPECT_EQ(ChildNames(Worksheet()),
              (std::vector<std::string>{"sheetPr", "dimension", "sheetViews", "sheetFormatPr", "sheetData",
                                        "pageMargins", "pageSetup", "headerFooter", "rowBreaks", "drawing"}));
    EXPECT_EQ(Compact(Worksheet().child("pageSetup")),
              "<pageSetup orientation=\"landscape\" paperSize=\"9\" fitToWidth=\"1\" fitToHeight=\"0\"/>");
    // The page counts in pageSetup take effect only with this flag, which is kept in another
    // element at the very front of the sheet.
    EXPECT_EQ(Compact(Worksheet().child("sheetPr")), "<sheetPr><pageSetUpPr fitToPage=\"1\"/></sheetPr>");
    EXPECT_EQ(
        Compact(Worksheet().child("sheetViews")),
        "<sheetViews><sheetView workbookViewId=\"0\" zoomScale=\"85\" zoomScaleNormal=\"85\"/></sheetViews>");
    EXPECT_EQ(
        Compact(Worksheet().child("rowBreaks")),
        "<rowBreaks count=\"1\" manualBreakCount=\"1\"><brk id=\"5\" max=\"16383\" man=\"1\"/></rowBreaks>");
    EXPECT_EQ(
        Compact(Worksheet().child("pageMargins")),
        "<pageMargins left=\"0.25\" right=\"0.5\" top=\"1\" bottom=\"1.5\" header=\"0.3\" footer=\"0.3\"/>");
    // Portrait is written out as a value; the attribute is not removed.
    PatchOrientation(P(), false);
    EXPECT_STREQ(Worksheet().child("pageSetup").attribute("orientation").value(), "portrait");
}

// Print areas live in the workbook part, one definedName for each sheet, told apart by
// localSheetId. Patching the same sheet again replaces its entry.
TEST_F(BlankFixture, PrintAreaQuotesTheSheetName)
{
    ASSERT_TRUE(AddWorksheetPart(P(), QStringLiteral("Arm's Load")));
    ASSERT_TRUE(OpenSheetForPatch(P(), 0));
    ASSERT_TRUE(PatchPrintArea(P(), 0, 39, 0, 7));
    ASSERT_TRUE(OpenSheetForPatch(P(), 1));
    // A single cell, B2, which the next call replaces with A1:B3.
    ASSERT_TRUE(PatchPrintArea(P(), 1, 1, 1, 1));
    ASSERT_TRUE(PatchPrintArea(P(), 0, 2, 0, 1));  // the same entry again
    // Returns true although it changes nothing, so a true result does not prove that an area was
    // written.
    ASSERT_TRUE(PatchPrintArea(P(), -1, 2, 0, 1));  // ignored
    pugi::xml_document wb;
    Read("xl/workbook.xml", wb);
    // definedNames did not exist before and has to come after sheets.
    EXPECT_EQ(ChildNames(wb.child("workbook")),
              (std::vector<std::string>{"bookViews", "sheets", "definedNames"}));
    // Names are put in quotes, and an apostrophe inside a name is doubled: Arm's Load becomes
    // 'Arm''s Load'.
    EXPECT_EQ(
        Compact(wb.child("workbook").child("definedNames")),
        "<definedNames>"
        "<definedName name=\"_xlnm.Print_Area\" localSheetId=\"0\">'Layout Summary'!$A$1:$H$40</definedName>"
        "<definedName name=\"_xlnm.Print_Area\" localSheetId=\"1\">'Arm''s Load'!$A$1:$B$3</definedName>"
        "</definedNames>");
}

// Follows the visible sheets through the test: three at first, two after hiding index 0, one after
// hiding index 2. That leaves index 1, which must then be the active tab and cannot be hidden.
TEST_F(BlankFixture, HidingKeepsOneSheetVisibleAndTheActiveTabOnIt)
{
    ASSERT_TRUE(AddWorksheetPart(P(), QStringLiteral("Two")));
    ASSERT_TRUE(AddWorksheetPart(P(), QStringLiteral("Three")));
    ASSERT_TRUE(OpenSheetForPatch(P(), 0));
    // Marks the sheet as the selected tab so that hiding it has something to clear.
    Worksheet().child("sheetViews").child("sheetView").append_attribute("tabSelected") = 1;
    ASSERT_TRUE(PatchSheetHidden(P(), true));
    EXPECT_FALSE(Worksheet().child("sheetViews").child("sheetView").attribute("tabSelected"));
    ASSERT_TRUE(OpenSheetForPatch(P(), 2));
    ASSERT_TRUE(PatchSheetHidden(P(), true));
    pugi::xml_document wb;
    Read("xl/workbook.xml", wb);
    // Index 1 is the one sheet still visible at this point.
    EXPECT_STREQ(wb.child("workbook").child("bookViews").child("workbookView").attribute("activeTab").value(),
                 "1");
    EXPECT_STREQ(NthChildElement(wb.child("workbook").child("sheets"), "sheet", 2).attribute("state").value(),
                 "hidden");

    ASSERT_TRUE(OpenSheetForPatch(P(), 1));
    // A refusal must leave the workbook part as it was, which the check for a missing state
    // attribute confirms.
    EXPECT_FALSE(PatchSheetHidden(P(), true));
    EXPECT_EQ(P().error.toStdString(), "cannot hide the last visible sheet: Two");
    Read("xl/workbook.xml", wb);
    EXPECT_FALSE(NthChildElement(wb.child("workbook").child("sheets"), "sheet", 1).attribute("state"));

    ASSERT_TRUE(OpenSheetForPatch(P(), 0));
    // Showing a sheet removes the state attribute; no "visible" is written.
    ASSERT_TRUE(PatchSheetHidden(P(), false));
    Read("xl/workbook.xml", wb);
    EXPECT_FALSE(NthChildElement(wb.child("workbook").child("sheets"), "sheet", 0).attribute("state"));

    // Sets the field directly, since OpenSheetForPatch refuses such an index. PatchSheetHidden has
    // to check the range itself.
    P().openSheetIndex = 7;
    EXPECT_FALSE(PatchSheetHidden(P(), true));
    EXPECT_EQ(P().error.toStdString(), "sheet index out of range: 7");

    // Takes the sheet index as an argument and works although openSheetIndex is still 7.
    ASSERT_TRUE(PatchActiveTab(P(), 2));
    Read("xl/workbook.xml", wb);
    EXPECT_STREQ(wb.child("workbook").child("bookViews").child("workbookView").attribute("activeTab").value(),
                 "2");
}

// A save without edits must give the same entries in the same order with the same contents, and
// must not fill the override store as a side effect.
TEST_F(BlankFixture, SavingWithoutOpeningASheetCopiesEveryPart)
{
    const QString target = dir_.filePath(QStringLiteral("copy.xlsx"));
    ASSERT_TRUE(SaveXlsxPackage(owner_, target)) << P().error.toStdString();
    EXPECT_TRUE(P().textOverrides.empty());
    EXPECT_EQ(EntryNames(target), EntryNames(path_));
    for (const std::string& name : EntryNames(path_))
        EXPECT_EQ(PartText(target, name), PartText(path_, name));

    // Saving onto the source itself: the package holds it in memory.
    ASSERT_TRUE(OpenSheetForPatch(P(), 0));
    PatchInlineStringCell(P(), 0, 0, QStringLiteral("over itself"));
    // The target is the file the package was loaded from, so the unchanged parts must still be
    // available while it is replaced.
    ASSERT_TRUE(SaveXlsxPackage(owner_, path_)) << P().error.toStdString();
    EXPECT_NE(PartText(path_, "xl/worksheets/sheet1.xml").find("over itself"), std::string::npos);
    // A file left under the temporary name would mean that the save had not cleaned up after
    // itself.
    EXPECT_FALSE(QFileInfo::exists(path_ + QStringLiteral(".tmp")));
}

// Worksheets, the workbook part and its relationships written with prefixes (x:worksheet,
// x:workbook, p:Relationships) take every patch: cells, page setup, print area, hidden state
// and added sheets.
TEST(PrefixedParts, PatchesLandInPartsWrittenWithAPrefix)
{
    // Both files lie in this directory, which is removed with its contents at the end of the test.
    QTemporaryDir dir;
    const QString source = dir.filePath(QStringLiteral("prefixed.xlsx"));
    const QString target = dir.filePath(QStringLiteral("patched.xlsx"));
    const std::string main = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
    const std::string rel = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
    // Binds the main namespace to x and leaves the default namespace unbound, so plain element
    // names would belong to no namespace until the part is rewritten.
    const std::string ns = "xmlns:x=\"" + main + "\" xmlns:r=\"" + rel + "\"";
    const std::string pkg = "http://schemas.openxmlformats.org/package/2006/relationships";
    // A minimal package written by hand: two content sheets, the first of which can be patched and
    // the second of which must be refused. The workbook has neither bookViews nor definedNames, so
    // the print area and the hidden state have to cope without them.
    const XlsxPartTextMap parts = {
        {"[Content_Types].xml",
         "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
         "<Default Extension=\"rels\" "
         "ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
         "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
         "<Override PartName=\"/xl/workbook.xml\" "
         "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml\"/>"
         "<Override PartName=\"/xl/worksheets/sheet1.xml\" "
         "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml\"/>"
         "<Override PartName=\"/xl/worksheets/sheet2.xml\" "
         "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml\"/>"
         "</Types>"},
        {"_rels/.rels", "<Relationships xmlns=\"" + pkg + "\"><Relationship Id=\"rId1\" Type=\"" + rel
                            + "/officeDocument\" Target=\"xl/workbook.xml\"/></Relationships>"},
        {"xl/workbook.xml",
         "<x:workbook " + ns
             + "><x:sheets><x:sheet name=\"P\" sheetId=\"1\" r:id=\"rId1\"/>"
               "<x:sheet name=\"Q\" sheetId=\"2\" r:id=\"rId2\"/></x:sheets></x:workbook>"},
        {"xl/_rels/workbook.xml.rels",
         "<p:Relationships xmlns:p=\"" + pkg + "\"><p:Relationship Id=\"rId1\" Type=\"" + rel
             + "/worksheet\" Target=\"worksheets/sheet1.xml\"/><p:Relationship Id=\"rId2\" Type=\"" + rel
             + "/worksheet\" Target=\"worksheets/sheet2.xml\"/></p:Relationships>"},
        {"xl/worksheets/sheet1.xml",
         "<x:worksheet " + ns
             + "><x:sheetData><x:row r=\"1\"><x:c r=\"A1\"><x:v>1</x:v></x:c></x:row>"
               "</x:sheetData><x:pageMargins left=\"0.7\" right=\"0.7\" top=\"0.75\" bottom=\"0.75\" "
               "header=\"0.3\" footer=\"0.3\"/>"
               "</x:worksheet>"},
        // Another default namespace would capture plain names: refused rather than mangled.
        {"xl/worksheets/sheet2.xml",
         "<x:worksheet " + ns
             + " xmlns=\"urn:other\"><x:sheetData><x:row r=\"1\"><x:c r=\"A1\"><x:f>1+1</x:f></x:c></x:row>"
               "</x:sheetData></x:worksheet>"},
    };
    QString error;
    ASSERT_TRUE(WriteXlsxPackage(source, parts, error)) << error.toStdString();

    XlsxPackageOwner owner;
    ASSERT_TRUE(LoadXlsxPackage(owner, source)) << XlsxPackageLastError(owner).toStdString();
    XlsxPackage& p = *owner;
    ASSERT_EQ(XlsxPackageSheetCount(owner), 2);
    // The refusal names the part and does not spoil the package: the other sheet opens right after
    // it.
    EXPECT_FALSE(OpenSheetForPatch(p, 1));
    EXPECT_EQ(p.error.toStdString(), "unsupported namespaces in xlsx part: xl/worksheets/sheet2.xml");
    ASSERT_TRUE(OpenSheetForPatch(p, 0));
    // Overwrites the 1 in A1; the next call needs a row 2 that does not exist yet.
    PatchNumberCell(p, 0, 0, 2);
    PatchInlineStringCell(p, 1, 1, QStringLiteral("new"));
    PatchOrientation(p, true);
    ASSERT_TRUE(PatchPrintArea(p, 0, 1, 0, 1)) << p.error.toStdString();
    // Allowed because sheet Q is still visible.
    ASSERT_TRUE(PatchSheetHidden(p, true)) << p.error.toStdString();
    ASSERT_TRUE(AddWorksheetPart(p, QStringLiteral("Added"))) << p.error.toStdString();
    ASSERT_TRUE(SaveXlsxPackage(owner, target)) << XlsxPackageLastError(owner).toStdString();

    pugi::xml_document sheet;
    ASSERT_TRUE(ParsePart(target, "xl/worksheets/sheet1.xml", sheet));
    // pugixml compares names as plain text, so finding "worksheet" shows that the x: prefix is
    // gone from the root.
    const pugi::xml_node ws = sheet.child("worksheet");
    ASSERT_TRUE(ws);
    // With the prefix gone, the main namespace has to be the default one, or the plain names would
    // mean something else.
    EXPECT_STREQ(ws.attribute("xmlns").value(), main.c_str());
    // dimension and pageSetup are new, and pageMargins from the source stands between the data and
    // the page setup.
    EXPECT_EQ(ChildNames(ws),
              (std::vector<std::string>{"dimension", "sheetData", "pageMargins", "pageSetup"}));
    EXPECT_EQ(Compact(ws.child("sheetData")),
              "<sheetData><row r=\"1\"><c r=\"A1\"><v>2</v></c></row>"
              "<row r=\"2\"><c r=\"B2\" t=\"inlineStr\"><is><t>new</t></is></c></row></sheetData>");

    // Reads the file back with the project's own reader, which needs no outside tool, so these
    // checks run on machines without Python as well.
    XlsxWorkbook workbook;
    ASSERT_TRUE(workbook.Open(target)) << workbook.LastError();
    EXPECT_EQ(workbook.Sheet(0)->CellNumber(0, 0), 2.0);
    EXPECT_EQ(workbook.Sheet(0)->CellText(1, 1), QStringLiteral("new"));
    ASSERT_EQ(workbook.SheetCount(), 3);
    EXPECT_EQ(*workbook.SheetName(2), QStringLiteral("Added"));
    if (!PythonAvailable())
        GTEST_SKIP() << "no python3";
    // The output is compared as a whole, including the newline after each of the two prints.
    EXPECT_EQ(RunPython(R"(
import sys, openpyxl
wb = openpyxl.load_workbook(sys.argv[1])
ws = wb.worksheets[0]
print(ws['A1'].value, ws['B2'].value, ws.page_setup.orientation, ws.print_area)
print(wb.sheetnames, [s.sheet_state for s in wb.worksheets], wb.calculation.fullCalcOnLoad)
)",
                        {target}),
              "2 new landscape ['$A$1:$B$2']\n['P', 'Q', 'Added'] ['hidden', 'visible', 'visible'] True\n");
}

TEST_F(BlankFixture, ASheetWithoutAPartCannotBeOpened)
{
    // An empty relationship target gives an empty part path: an error, never an empty sheet.
    P().sheets[0].partPath.clear();
    // The message ends after the colon and space because the part name is empty. The package must
    // also stay unmarked as changed, unlike after a successful opening.
    EXPECT_FALSE(OpenSheetForPatch(P(), 0));
    EXPECT_EQ(P().error.toStdString(), "missing xlsx part: ");
    EXPECT_FALSE(P().dirty);
    const QString target = dir_.filePath(QStringLiteral("copy.xlsx"));
    // The failed opening does not block saving.
    ASSERT_TRUE(SaveXlsxPackage(owner_, target)) << P().error.toStdString();
    EXPECT_TRUE(P().textOverrides.empty());  // nothing of the failed sheet is written back
}

// Tests the boundary itself: removing prefixes has to reach the innermost element, and the saved
// file must still pass the depth check when it is opened again.
TEST_F(BlankFixture, PrefixedSheetNestedToTheLimitOpensAndSaves)
{
    // worksheet and extLst above: the innermost ext lies at the deepest level allowed.
    const int depth = kXlsxMaxXmlDepth - 2;
    // Builds depth opening tags followed by as many closing tags, so each ext holds the next and
    // the last one is empty.
    std::string deep;
    for (int i = 0; i < depth; ++i)
        deep += "<x:ext>";
    for (int i = 0; i < depth; ++i)
        deep += "</x:ext>";
    SetTextOverride(P(), "xl/worksheets/sheet1.xml",
                    "<x:worksheet xmlns:x=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
                    "<x:sheetData/><x:extLst>"
                        + deep + "</x:extLst></x:worksheet>");
    ASSERT_TRUE(OpenSheetForPatch(P(), 0)) << P().error.toStdString();
    // Goes down by the plain names and counts. A level that was dropped, or still carried its
    // prefix, would end the walk early and make the count differ from depth.
    pugi::xml_node n = Worksheet().child("extLst");
    int levels = 0;
    while (n.child("ext")) {
        n = n.child("ext");
        ++levels;
    }
    EXPECT_EQ(levels, depth);
    // Writes into an empty sheetData, so the row and the cell both have to be created.
    PatchInlineStringCell(P(), 0, 0, QStringLiteral("edited"));
    const QString target = dir_.filePath(QStringLiteral("deep.xlsx"));
    ASSERT_TRUE(SaveXlsxPackage(owner_, target)) << P().error.toStdString();
    // Opening the result with the reader shows that the edit was saved and that the nesting did
    // not grow past what the reader accepts.
    XlsxWorkbook workbook;
    ASSERT_TRUE(workbook.Open(target)) << workbook.LastError();
    EXPECT_EQ(workbook.Sheet(0)->CellText(0, 0), QStringLiteral("edited"));
}
