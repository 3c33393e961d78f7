// Pictures on worksheets: media parts, drawing parts and their relationships, anchors with the
// image's aspect ratio, reuse of an existing drawing, and image headers.

#include "BookTestSupport.h"

#include "xlsx/XlsxPackage.h"
#include "xlsx/XlsxPictures.h"
#include "xlsx/XlsxSave.h"
#include "xlsx/XlsxSheetXml.h"

#include <cmath>

namespace {

// Checks sheet pictures by two routes. Some tests build or open a workbook, add pictures, save it
// and read the parts back from the file; others call the image functions on a package held in
// memory and inspect its overrides, sheet document, warnings and error text. The small helpers
// turn XML into plain strings, so that order, ids and targets can be compared in one expectation.
// Where Python or LibreOffice is installed, they serve as independent readers of the saved result.
std::string Attr(pugi::xml_node n, const char* name)
{
    return n.attribute(name).value();
}

// Text and comment nodes between elements are skipped, so the result depends on element order
// alone. An empty string means that no element comes before.
std::string PreviousElement(pugi::xml_node n)
{
    for (pugi::xml_node p = n.previous_sibling(); p; p = p.previous_sibling())
        if (p.type() == pugi::node_element)
            return p.name();
    return std::string();
}

// Counterpart of PreviousElement, used to pin an element between both its neighbours.
std::string NextElement(pugi::xml_node n)
{
    for (pugi::xml_node p = n.next_sibling(); p; p = p.next_sibling())
        if (p.type() == pugi::node_element)
            return p.name();
    return std::string();
}

// Flattens a relationships part into strings such as "rId1 drawing ../drawings/drawing1.xml", in
// document order. Comparing the whole vector therefore also catches surplus, missing or reordered
// entries.
std::vector<std::string> Relationships(const QString& file, const std::string& part)
{
    pugi::xml_document doc;
    std::vector<std::string> out;
    // A part that can't be parsed gives an empty list, so the caller's comparison fails and shows
    // what was expected.
    if (!bt::ParsePart(file, part, doc))
        return out;
    for (pugi::xml_node r = doc.child("Relationships").child("Relationship"); r;
         r = r.next_sibling("Relationship")) {
        std::string type = Attr(r, "Type");
        // Keeps what follows the last slash of the type URI. Without a slash, rfind gives npos,
        // npos + 1 wraps to 0 and the whole text stays.
        type = type.substr(type.rfind('/') + 1);
        out.push_back(Attr(r, "Id") + " " + type + " " + Attr(r, "Target"));
    }
    return out;
}

// Rounds to the nearest whole EMU, since the extents in the drawing are integers and are compared
// exactly.
long long Emu(double px)
{
    return std::llround(px * kEmuPerPixel);
}

// Follows two pictures from the workbook to the parts of the saved file. The sheet with pictures
// is the second one, so its part number (2) differs from the drawing's number (1) and a mix-up of
// the two would show.
TEST(SheetPictures, TwoPicturesShareOneDrawingAndKeepTheirAspect)
{
    QTemporaryDir dir;
    const QString emf = dir.filePath(QStringLiteral("layout.EMF"));  // capitals are lowered
    const QString png = dir.filePath(QStringLiteral("photo.png"));
    const QByteArray emfBytes = bt::MakeEmf(1500, 980);
    ASSERT_TRUE(bt::WriteFile(emf, emfBytes));
    ASSERT_TRUE(bt::WriteFile(png, bt::MakePng(30, 60)));
    const QString target = dir.filePath(QStringLiteral("p.xlsx"));

    auto w = bt::NewWorkbook();
    XlsxWorksheet* first = w->AddSheet(QStringLiteral("First"));
    XlsxWorksheet* s = w->AddSheet(QStringLiteral("Pictures"));
    first->SetCellText(0, 0, QStringLiteral("no pictures here"));
    // Widens columns 0 to 8 only. The first picture lies on these, while the second starts at
    // column 9 and so measures default columns.
    s->SetColumnWidth(0, 8, 18);
    // Landscape puts a pageSetup element into the sheet, which the order check on the drawing
    // element below relies on.
    s->SetLandscape(true);
    // Row comes before column here: this picture is expected at column 0, row 3. Its size of 1100
    // by 720 doesn't become its extent, as it comes out seven columns wide like the next one,
    // which is given 0 by 0.
    s->AddPicture(3, 0, w->AddPictureFile(emf), 1100, 720);
    s->AddPicture(10, 9, w->AddPictureFile(png), 0, 0);  // scale 0.35: 7 columns of the default width
    ASSERT_TRUE(w->Save(target)) << w->LastError();

    // The length is passed explicitly because the metafile holds zero bytes, at which a string
    // built from the pointer alone would end.
    EXPECT_EQ(bt::PartText(target, "xl/media/image1.emf"),
              std::string(emfBytes.constData(), emfBytes.size()));
    EXPECT_TRUE(bt::HasPart(target, "xl/media/image1.png"));  // numbered per extension
    EXPECT_FALSE(bt::HasPart(target, "xl/drawings/drawing2.xml"));

    pugi::xml_document types;
    ASSERT_TRUE(bt::ParsePart(target, "[Content_Types].xml", types));
    std::vector<std::string> defaults, overrides;
    for (pugi::xml_node d = types.child("Types").child("Default"); d; d = d.next_sibling("Default"))
        defaults.push_back(Attr(d, "Extension") + "=" + Attr(d, "ContentType"));
    for (pugi::xml_node o = types.child("Types").child("Override"); o; o = o.next_sibling("Override"))
        overrides.push_back(Attr(o, "PartName"));
    EXPECT_NE(std::find(defaults.begin(), defaults.end(), "emf=image/x-emf"), defaults.end());
    EXPECT_NE(std::find(defaults.begin(), defaults.end(), "png=image/png"), defaults.end());
    // The drawing takes two pictures but must be registered once: a part may have no more than one
    // Override in the content types.
    EXPECT_EQ(std::count(overrides.begin(), overrides.end(), "/xl/drawings/drawing1.xml"), 1);

    EXPECT_EQ(Relationships(target, "xl/worksheets/_rels/sheet2.xml.rels"),
              std::vector<std::string>{"rId1 drawing ../drawings/drawing1.xml"});
    EXPECT_EQ(Relationships(target, "xl/drawings/_rels/drawing1.xml.rels"),
              (std::vector<std::string>{"rId1 image ../media/image1.emf", "rId2 image ../media/image1.png"}));
    // A sheet without pictures must not gain a relationships part.
    EXPECT_FALSE(bt::HasPart(target, "xl/worksheets/_rels/sheet1.xml.rels"));

    pugi::xml_document sheet;
    ASSERT_TRUE(bt::ParsePart(target, "xl/worksheets/sheet2.xml", sheet));
    // pugixml doesn't resolve namespaces, so "r:id" and the "xdr:" names below are matched
    // literally, prefix included.
    pugi::xml_node drawingRef = sheet.child("worksheet").child("drawing");
    EXPECT_EQ(Attr(drawingRef, "r:id"), "rId1");
    // The worksheet schema fixes the order of its children, and drawing belongs after pageSetup.
    // Spreadsheet programs may refuse a sheet that breaks the order.
    EXPECT_EQ(PreviousElement(drawingRef), "pageSetup");

    pugi::xml_document drawing;
    ASSERT_TRUE(bt::ParsePart(target, "xl/drawings/drawing1.xml", drawing));
    pugi::xml_node root = drawing.child("xdr:wsDr");
    ASSERT_TRUE(root);
    // One expected anchor. For the first, 7 * 126 = 882 px wide and 882 * 25929 / 39688, about
    // 576.2 px, high. For the second, 7 * 64 = 448 px wide and, as the image is 30 by 60, twice
    // that or 896 px high.
    struct Expect {
        int col, row;
        long long cx, cy;
        const char* id;
        const char* name;
        const char* embed;
    };
    // 7 columns of width 18 (126 px each), the height from the metafile's frame (0.01 mm);
    // 7 default columns of 64 px.
    const Expect expected[] = {{0, 3, Emu(882), Emu(882.0 * 25929 / 39688), "2", "Picture 1", "rId1"},
                               {9, 10, Emu(448), Emu(896), "3", "Picture 2", "rId2"}};
    int i = 0;
    for (pugi::xml_node a = root.child("xdr:oneCellAnchor"); a;
         a = a.next_sibling("xdr:oneCellAnchor"), ++i) {
        // Must stop the test before expected[i] is read past its end. The count after the loop
        // covers the opposite case of too few anchors.
        ASSERT_LT(i, 2);
        const Expect& e = expected[i];
        SCOPED_TRACE(i);
        // The default of -1 keeps a missing element from passing as column or row 0.
        EXPECT_EQ(a.child("xdr:from").child("xdr:col").text().as_int(-1), e.col);
        EXPECT_EQ(a.child("xdr:from").child("xdr:row").text().as_int(-1), e.row);
        EXPECT_EQ(a.child("xdr:ext").attribute("cx").as_llong(), e.cx);
        EXPECT_EQ(a.child("xdr:ext").attribute("cy").as_llong(), e.cy);
        pugi::xml_node pic = a.child("xdr:pic");
        EXPECT_EQ(Attr(pic.child("xdr:nvPicPr").child("xdr:cNvPr"), "id"), e.id);
        EXPECT_EQ(Attr(pic.child("xdr:nvPicPr").child("xdr:cNvPr"), "name"), e.name);
        EXPECT_EQ(Attr(pic.child("xdr:blipFill").child("a:blip"), "r:embed"), e.embed);
        // The extent is stored twice, in the anchor and in the shape's own transform, and both
        // have to agree.
        EXPECT_EQ(pic.child("xdr:spPr").child("a:xfrm").child("a:ext").attribute("cy").as_llong(), e.cy);
        EXPECT_TRUE(a.child("xdr:clientData"));
    }
    EXPECT_EQ(i, 2);
}

// A package with no file behind it; content types and the open worksheet are given.
struct MemoryPackage {
    XlsxPackage p;
    MemoryPackage(const std::string& sheet, const std::string& types)
    {
        // Given as an override, the content types can be found and changed although there is no
        // file to read them from.
        SetTextOverride(p, "[Content_Types].xml", types);
        // EXPECT is used because the fatal ASSERT macros return from the function and can't be
        // used in a constructor.
        EXPECT_TRUE(p.sheetDoc.load_string(sheet.c_str(), kXlsxXmlParseOptions));
        // The relationships part is derived from this name: here
        // xl/worksheets/_rels/sheet2.xml.rels. The index beside it counts from zero, so sheet2 has
        // index 1.
        p.openPartName = "xl/worksheets/sheet2.xml";
        p.openSheetIndex = 1;
        p.dirty = true;
    }
};

// The extension is in capitals and its type is not the usual image/png, so a test can tell whether
// an existing entry is matched regardless of case and left as it is.
const char* kTypes =
    "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
    "<Default Extension=\"PNG\" ContentType=\"image/x-portable\"/></Types>";

// The sheet already has a relationship to a drawing but no drawing element and no such drawing
// part. The picture must take over that id and that part name rather than make new ones.
TEST(SheetPictures, ExistingDrawingRelationshipAndContentTypeAreKept)
{
    QTemporaryDir dir;
    const QString png = dir.filePath(QStringLiteral("a.png"));
    ASSERT_TRUE(bt::WriteFile(png, bt::MakePng(8, 8)));
    MemoryPackage m(
        "<worksheet><sheetData/><pageMargins/><pageSetup/><legacyDrawing r:id=\"rId7\"/></worksheet>",
        kTypes);
    // The list starts with a VML drawing, whose type also ends in "Drawing", so a loose match
    // would pick rId7. The real one, rId3, has an absolute target, counted from the package root.
    SetTextOverride(m.p, "xl/worksheets/_rels/sheet2.xml.rels",
                    "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
                    "<Relationship Id=\"rId7\" Type=\"x/vmlDrawing\" Target=\"../drawings/vmlDrawing1.vml\"/>"
                    "<Relationship Id=\"rId3\" "
                    "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/drawing\" "
                    "Target=\"/xl/drawings/drawing5.xml\"/></Relationships>");
    ASSERT_TRUE(AddSheetImage(m.p, 0, 0, png, 0.35)) << m.p.error.toStdString();
    // Image bytes are held in binaryOverrides, apart from the XML parts in the text overrides.
    EXPECT_TRUE(m.p.binaryOverrides.count("xl/media/image1.png"));
    ASSERT_TRUE(FindTextOverride(m.p, "xl/drawings/drawing5.xml"));
    const std::string types = *FindTextOverride(m.p, "[Content_Types].xml");
    EXPECT_NE(types.find("image/x-portable"), std::string::npos);
    // A second Default for png must not be added beside the one written "PNG".
    EXPECT_EQ(types.find("image/png"), std::string::npos);
    EXPECT_NE(types.find("/xl/drawings/drawing5.xml"), std::string::npos);
    pugi::xml_node ws = m.p.sheetDoc.child("worksheet");
    EXPECT_EQ(Attr(ws.child("drawing"), "r:id"), "rId3");
    EXPECT_EQ(PreviousElement(ws.child("drawing")), "pageSetup");
    // Checks the other side of the order: drawing has to come before legacyDrawing, so appending
    // it at the end of the worksheet would be wrong.
    EXPECT_EQ(NextElement(ws.child("drawing")), "legacyDrawing");

    // Negative cells add nothing; bad files fail with their messages.
    EXPECT_TRUE(AddSheetImage(m.p, -1, 0, dir.filePath(QStringLiteral("missing.png")), 0.35));
    // The call just above names the same missing file and succeeds, so a negative cell is settled
    // before the file is opened. At a valid cell the missing file is an error.
    EXPECT_FALSE(AddSheetImage(m.p, 0, 0, dir.filePath(QStringLiteral("missing.png")), 0.35));
    EXPECT_EQ(m.p.error,
              QStringLiteral("cannot open image file: ") + dir.filePath(QStringLiteral("missing.png")));
    EXPECT_FALSE(AddSheetImage(m.p, 0, 0, dir.path(), 0.35));  // a folder is no image file
    EXPECT_TRUE(m.p.error.startsWith(QStringLiteral("cannot open image file: ")));
    // Bytes passed directly have no path, so the message uses the name given by the caller.
    EXPECT_FALSE(
        AddSheetImageData(m.p, 0, 0, {1, 2, 3}, QStringLiteral("svg"), QStringLiteral("drawing.svg"), 0.35));
    EXPECT_EQ(m.p.error, QStringLiteral("unsupported image file extension: drawing.svg"));
}

// Relationship targets are relative to the part that holds them, wherever the parts live.
TEST(SheetPictures, TargetsLeadToThePartsOutsideTheUsualFolders)
{
    QTemporaryDir dir;
    const QString png = dir.filePath(QStringLiteral("a.png"));
    ASSERT_TRUE(bt::WriteFile(png, bt::MakePng(8, 8)));
    // Returns the target of the last relationship in a part. Here each part read holds the one
    // entry that matters.
    auto target = [](XlsxPackage& p, const std::string& rels) {
        pugi::xml_document doc;
        EXPECT_TRUE(doc.load_string(FindTextOverride(p, rels)->c_str()));
        return Attr(doc.child("Relationships").last_child(), "Target");
    };

    MemoryPackage deep("<worksheet><sheetData/></worksheet>", kTypes);
    deep.p.openPartName = "xl/sheets/deep/sheet2.xml";
    ASSERT_TRUE(AddSheetImage(deep.p, 0, 0, png, 0.35)) << deep.p.error.toStdString();
    // From xl/sheets/deep, two steps up lead to xl, then down into drawings. A fixed "../drawings"
    // would end up in xl/sheets/drawings.
    EXPECT_EQ(target(deep.p, "xl/sheets/deep/_rels/sheet2.xml.rels"), "../../drawings/drawing1.xml");
    EXPECT_EQ(target(deep.p, "xl/drawings/_rels/drawing1.xml.rels"), "../media/image1.png");

    MemoryPackage flat("<worksheet><sheetData/></worksheet>", kTypes);
    SetTextOverride(flat.p, "xl/worksheets/_rels/sheet2.xml.rels",
                    "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
                    "<Relationship Id=\"rId1\" "
                    "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/drawing\" "
                    "Target=\"/xl/drawing7.xml\"/></Relationships>");
    ASSERT_TRUE(AddSheetImage(flat.p, 0, 0, png, 0.35)) << flat.p.error.toStdString();
    EXPECT_TRUE(FindTextOverride(flat.p, "xl/drawing7.xml"));
    // This drawing lies directly in xl, so its relationships are in xl/_rels and the path to media
    // needs no step up.
    EXPECT_EQ(target(flat.p, "xl/_rels/drawing7.xml.rels"), "media/image1.png");
}

// A drawing relationship whose target leads out of the workbook's folder names no part of it:
// followed, it became a part of that name inside the saved package. It is dropped with a
// warning and the picture goes to a drawing of its own, or to the next drawing that does lie
// inside.
TEST(SheetPictures, DrawingRelationshipsOutsideThePackageAreDroppedWithAWarning)
{
    QTemporaryDir dir;
    const QString png = dir.filePath(QStringLiteral("a.png"));
    ASSERT_TRUE(bt::WriteFile(png, bt::MakePng(8, 8)));
    const std::string drawingType =
        "http://schemas.openxmlformats.org/officeDocument/2006/relationships/drawing";
    auto relationship = [&](const char* id, const std::string& target) {
        return "<Relationship Id=\"" + std::string(id) + "\" Type=\"" + drawingType + "\" Target=\"" + target
               + "\"/>";
    };
    // The expected warnings follow the order of the dropped relationships; an empty list demands
    // that there be none.
    struct Case {
        const char* what;
        std::string relationships;
        std::vector<std::string> dropped;  // targets named in the warnings
        std::string drawing;  // the part the picture goes to
        std::string id;  // of the sheet's drawing element
    };
    // Relative targets start from xl/worksheets. "../../etc/passwd" climbs to the package root and
    // ends in etc, outside xl. "../../../xl/drawings/drawing2.xml" climbs one step beyond the
    // root, so it is dropped although it ends in xl again. "../../xl/drawings/drawing6.xml"
    // reaches the root exactly, comes back into xl and is kept.
    const std::vector<Case> cases = {
        {"relative, out of the root",
         relationship("rId1", "../../etc/passwd"),
         {"../../etc/passwd"},
         "xl/drawings/drawing1.xml",
         "rId1"},
        {"absolute, out of the root",
         relationship("rId4", "/../etc/passwd"),
         {"/../etc/passwd"},
         "xl/drawings/drawing1.xml",
         "rId1"},
        {"absolute, at the root",
         relationship("rId1", "/etc/passwd"),
         {"/etc/passwd"},
         "xl/drawings/drawing1.xml",
         "rId1"},
        {"past the root and back into the folder",
         relationship("rId1", "../../../xl/drawings/drawing2.xml"),
         {"../../../xl/drawings/drawing2.xml"},
         "xl/drawings/drawing1.xml",
         "rId1"},
        {"down and far up",
         relationship("rId1", "../drawings/../../../../x/drawing9.xml"),
         {"../drawings/../../../../x/drawing9.xml"},
         "xl/drawings/drawing1.xml",
         "rId1"},
        {"an outside one before one inside",
         relationship("rId1", "../../../etc/passwd") + relationship("rId2", "../drawings/drawing4.xml"),
         {"../../../etc/passwd"},
         "xl/drawings/drawing4.xml",
         "rId2"},
        {"up to the root and down again stays inside",
         relationship("rId3", "../../xl/drawings/drawing6.xml"),
         {},
         "xl/drawings/drawing6.xml",
         "rId3"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The sheet's drawing element points to rId1 from the start. The cases that end with rId2
        // or rId3 thus also show that it is pointed to the relationship actually used, not joined
        // by a second element.
        MemoryPackage m("<worksheet><sheetData/><drawing r:id=\"rId1\"/></worksheet>", kTypes);
        SetTextOverride(
            m.p, "xl/worksheets/_rels/sheet2.xml.rels",
            "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
                + c.relationships + "</Relationships>");
        ASSERT_TRUE(AddSheetImage(m.p, 0, 0, png, 0.35)) << m.p.error.toStdString();
        std::vector<QString> warnings;
        for (const std::string& target : c.dropped)
            warnings.push_back(QStringLiteral("drawing relationship outside the package dropped: ")
                               + QString::fromStdString(target));
        EXPECT_EQ(m.p.warnings, warnings);
        EXPECT_TRUE(FindTextOverride(m.p, c.drawing));
        // Looks at all text parts, not just the expected drawing, so a part made under an outside
        // name is found too. rfind with position 0 tests for a prefix.
        for (const auto& [name, text] : m.p.textOverrides)
            EXPECT_TRUE(name.rfind("xl/", 0) == 0 || name == "[Content_Types].xml") << name;
        EXPECT_EQ(Attr(m.p.sheetDoc.child("worksheet").child("drawing"), "r:id"), c.id);
        const std::string rels = *FindTextOverride(m.p, "xl/worksheets/_rels/sheet2.xml.rels");
        // A dropped relationship must also vanish from the sheet's list, or the saved package
        // would still carry the target.
        for (const std::string& target : c.dropped)
            EXPECT_EQ(rels.find(target), std::string::npos);
    }
}

// A PNG header alone: enough for the picture's size, never decoded.
std::vector<unsigned char> PngHeader(std::uint32_t width, std::uint32_t height)
{
    // Signature, then an IHDR chunk: its length of 13, its name, width and height, all big-endian.
    // The 9 zeros fill the remaining 5 data bytes and the 4 bytes of the checksum, which makes 33
    // bytes in all.
    QByteArray b("\x89PNG\r\n\x1a\n", 8);
    bt::PutBe32(b, 13);
    b.append("IHDR");
    bt::PutBe32(b, width);
    bt::PutBe32(b, height);
    b.append(QByteArray(9, '\0'));
    return std::vector<unsigned char>(b.begin(), b.end());
}

// Drives size and id arithmetic to its ends: aspect ratios of 2^31 - 1 both ways, and an existing
// shape id of 2^63 - 1, to which adding one would overflow a signed 64-bit integer.
TEST(SheetPictures, ExtremeImagesAndShapeIdsStayWithinTheDrawingLimits)
{
    constexpr long long kMaxExtent = 27273042316900LL;  // largest coordinate a drawing allows
    const std::string rels =
        "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
        "<Relationship Id=\"rId1\" "
        "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/drawing\" "
        "Target=\"../drawings/drawing1.xml\"/></Relationships>";
    // The existing shape sits in an absoluteAnchor, so the loop over oneCellAnchor elements below
    // sees just the two new pictures.
    const std::string drawing =
        "<xdr:wsDr xmlns:xdr=\"http://schemas.openxmlformats.org/drawingml/2006/spreadsheetDrawing\" "
        "xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\"><xdr:absoluteAnchor><xdr:sp>"
        "<xdr:nvSpPr><xdr:cNvPr id=\"9223372036854775807\" name=\"Far\"/></xdr:nvSpPr></xdr:sp>"
        "</xdr:absoluteAnchor></xdr:wsDr>";
    MemoryPackage m("<worksheet><sheetData/></worksheet>", kTypes);
    SetTextOverride(m.p, "xl/worksheets/_rels/sheet2.xml.rels", rels);
    SetTextOverride(m.p, "xl/drawings/drawing1.xml", drawing);
    // One pixel wide and 2^31 - 1 tall: at the width of 7 columns it would be far taller
    // than any drawing may be.
    ASSERT_TRUE(AddSheetImageData(m.p, 0, 0, PngHeader(1, 0x7FFFFFFF), QStringLiteral("png"),
                                  QStringLiteral("line.png"), 0.35))
        << m.p.error.toStdString();
    // The width grows with the scale at 20 columns per unit: 0.35 gives 7 columns, 4.0 gives 80.
    ASSERT_TRUE(AddSheetImageData(m.p, 5, 0, PngHeader(0x7FFFFFFF, 1), QStringLiteral("png"),
                                  QStringLiteral("wide.png"), 4.0))
        << m.p.error.toStdString();

    pugi::xml_document doc;
    ASSERT_TRUE(doc.load_string(FindTextOverride(m.p, "xl/drawings/drawing1.xml")->c_str()));
    std::vector<std::string> ids;
    std::vector<std::pair<long long, long long>> extents;
    for (pugi::xml_node a = doc.child("xdr:wsDr").child("xdr:oneCellAnchor"); a;
         a = a.next_sibling("xdr:oneCellAnchor")) {
        ids.push_back(Attr(a.child("xdr:pic").child("xdr:nvPicPr").child("xdr:cNvPr"), "id"));
        extents.emplace_back(a.child("xdr:ext").attribute("cx").as_llong(),
                             a.child("xdr:ext").attribute("cy").as_llong());
    }
    // Shape ids are 32-bit unsigned: the far-off id holds the new ones at the top of that range.
    ASSERT_EQ(ids.size(), 2u);
    EXPECT_EQ(ids[0], "4294967295");
    EXPECT_EQ(ids[1], "4294967295");
    ASSERT_EQ(extents.size(), 2u);
    for (const auto& [cx, cy] : extents) {
        // An extent of zero would make the picture vanish, so the shorter side may not round down
        // below one EMU.
        EXPECT_GE(cx, 1);
        EXPECT_GE(cy, 1);
        EXPECT_LE(cx, kMaxExtent);
        EXPECT_LE(cy, kMaxExtent);
    }
    EXPECT_EQ(extents[0].second, kMaxExtent);
    // Cutting the height to the limit must shrink the width too: 27273042316900 / 2147483647 =
    // 12700 EMU. The tolerance of one in a thousand allows for rounding the width by about 12 EMU.
    EXPECT_NEAR(static_cast<double>(extents[0].second) / extents[0].first, 2147483647.0, 2147483647.0 * 1e-3);
    // 80 default columns of 64 pixels; the height of a hair still has one EMU.
    EXPECT_EQ(extents[1], (std::pair<long long, long long>{80LL * 64 * kEmuPerPixel, 1}));
}

// Pictures given as bytes share the index sequence with one another and get a made-up name from a
// number counted from 1 and the extension.
TEST(SheetPictures, ImageBytesInMemoryGoThroughTheWorkbook)
{
    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("bytes.xlsx"));
    auto w = bt::NewWorkbook();
    XlsxWorksheet* s = w->AddSheet(QStringLiteral("S"));
    const QByteArray emf = bt::MakeEmf(200, 100);
    const int index = AddXlsxPictureBytes(*w, emf, QStringLiteral("emf"));
    EXPECT_EQ(w->PictureFile(index), QStringLiteral("picture 1.emf"));
    s->AddPicture(0, 0, index, 1100, 550);
    // An unsupported extension is accepted here and still gets an index. It doesn't disturb the
    // first save, because no sheet uses it; the save after it is placed fails.
    EXPECT_EQ(AddXlsxPictureBytes(*w, QByteArray("x"), QStringLiteral("tiff")), index + 1);
    // A picture as large as a layout's is deflated while the sheets are written.
    QByteArray large = emf;
    // A fixed generator, wrapping at 32 bits, gives the same bytes in each run. They are appended
    // after a complete metafile, so the size can still be read from its header.
    for (std::uint32_t x = 1; large.size() < 300000; x = x * 1103515245u + 12345u)
        large.append(static_cast<char>((x >> 16) % 7));
    s->AddPicture(20, 0, AddXlsxPictureBytes(*w, large, QStringLiteral("emf")), 200, 100);
    ASSERT_TRUE(w->Save(target)) << w->LastError();
    EXPECT_EQ(bt::PartText(target, "xl/media/image1.emf"), std::string(emf.constData(), emf.size()));
    EXPECT_EQ(bt::PartText(target, "xl/media/image2.emf"), large.toStdString());

    s->AddPicture(5, 0, index + 1, 100, 100);
    // The failed save must leave the earlier file at this path usable, since it is opened again
    // below.
    EXPECT_FALSE(w->Save(target));
    EXPECT_EQ(std::string(w->LastError()), "unsupported image file extension: picture 2.tiff");

    // Opening again forgets pictures held in memory.
    ASSERT_TRUE(w->Open(target));
    EXPECT_TRUE(w->pictureBytes.empty());
}

// Starts from files written by other programs, whose drawings may differ in prefixes and layout
// from those the library writes itself. One sheet already has a picture and the other has none, so
// reuse and creation are tested in one save.
TEST(SheetPictures, AddingToASheetWithADrawingReusesIt)
{
    if (!bt::PythonAvailable())
        GTEST_SKIP() << "no /usr/bin/python3";
    QTemporaryDir dir;
    const QString source = dir.filePath(QStringLiteral("with_image.xlsx"));
    const QString png = dir.filePath(QStringLiteral("first.png"));
    ASSERT_TRUE(bt::WriteFile(png, bt::MakePng(40, 20)));
    bt::RunPython(R"(
import sys, openpyxl
from openpyxl.drawing.image import Image
wb = openpyxl.Workbook()
ws = wb.active
ws.title = "Pictured"
ws["A1"] = "x"
ws.add_image(Image(sys.argv[2]), "B2")
wb.create_sheet("Plain")
wb.save(sys.argv[1])
)",
                  {source, png});
    const QString second = dir.filePath(QStringLiteral("second.png"));
    ASSERT_TRUE(bt::WriteFile(second, bt::MakePng(20, 40, 0x33CC66)));
    QStringList sources{source};
    if (bt::SofficeAvailable()) {
        // The same workbook as LibreOffice writes it, drawing and all.
        const QString lo = dir.filePath(QStringLiteral("lo"));
        QDir().mkpath(lo);
        const auto converted =
            bt::SofficeConvert(QStringLiteral("xlsx:Calc MS Excel 2007 XML"), {source}, lo);
        // Not fatal: if the conversion fails, the openpyxl file is still tested.
        EXPECT_EQ(converted.size(), 1u);
        for (const QString& f : converted)
            sources << f;
    }

    QStringList targets;
    for (const QString& from : sources) {
        SCOPED_TRACE(from.toStdString());
        auto w = bt::NewWorkbook();
        ASSERT_TRUE(w->Open(from)) << w->LastError();
        w->Sheet(0)->AddPicture(10, 3, w->AddPictureFile(second), 400, 0);
        w->Sheet(1)->AddPicture(0, 0, w->AddPictureFile(second), 400, 0);
        const QString target = dir.filePath(QStringLiteral("out%1.xlsx").arg(targets.size()));
        ASSERT_TRUE(w->Save(target)) << w->LastError();
        targets << target;

        std::vector<std::string> drawings;
        // The prefix leaves out the relationship parts, which lie in xl/drawings/_rels. What
        // remains must be the old drawing and one new drawing for the sheet that had none.
        for (const std::string& e : bt::EntryNames(target))
            if (e.rfind("xl/drawings/drawing", 0) == 0)
                drawings.push_back(e);
        EXPECT_EQ(drawings,
                  (std::vector<std::string>{"xl/drawings/drawing1.xml", "xl/drawings/drawing2.xml"}));

        const std::string out = bt::RunPython(R"(
import sys, openpyxl
wb = openpyxl.load_workbook(sys.argv[1])
for ws in wb.worksheets:
    print(ws.title, sorted((i.anchor._from.row, i.anchor._from.col, i.width, i.height) for i in ws._images))
)",
                                              {target});
        // Rows and columns count from zero, so B2 appears as (1, 1). openpyxl takes width and
        // height from the image data and not from the anchor, so they tell which picture lies at
        // which cell, whatever its size on the sheet.
        EXPECT_EQ(out, "Pictured [(1, 1, 40, 20), (10, 3, 20, 40)]\nPlain [(0, 0, 20, 40)]\n");

        pugi::xml_document drawing;
        ASSERT_TRUE(bt::ParsePart(target, "xl/drawings/drawing1.xml", drawing));
        std::vector<std::string> ids;
        // Matching by local name finds the shapes whatever namespace prefix the writing program
        // chose.
        for (pugi::xpath_node n : drawing.select_nodes("//*[local-name()='cNvPr']"))
            ids.push_back(Attr(n.node(), "id"));
        ASSERT_EQ(ids.size(), 2u);
        // The new picture's id must avoid the one already in the drawing, as ids there are meant
        // to be unique.
        EXPECT_NE(ids[0], ids[1]);
    }

    // LibreOffice opens every result with all its pictures.
    if (!bt::SofficeAvailable())
        return;
    const QString out = dir.filePath(QStringLiteral("fods"));
    QDir().mkpath(out);
    const auto fods = bt::SofficeConvert(QStringLiteral("fods"), targets, out);
    ASSERT_EQ(fods.size(), static_cast<size_t>(targets.size()));
    for (const QString& f : fods) {
        SCOPED_TRACE(f.toStdString());
        pugi::xml_document doc;
        ASSERT_TRUE(doc.load_file(f.toLocal8Bit().constData()));
        std::vector<std::string> frames;
        for (pugi::xpath_node t : doc.select_nodes("//table:table"))
            frames.push_back(std::string(t.node().attribute("table:name").value()) + " "
                             + std::to_string(t.node().select_nodes(".//draw:frame").size()));
        EXPECT_EQ(frames, (std::vector<std::string>{"Pictured 2", "Plain 1"}));
    }
}

// Feeds the reader the smallest headers that carry a size, along with broken ones that it must
// reject.
TEST(SheetPictures, ImageSizesFromTheirHeaders)
{
    auto bytes = [](std::initializer_list<int> list) {
        std::vector<unsigned char> v;
        for (int b : list)
            v.push_back(static_cast<unsigned char>(b));
        return v;
    };
    auto fromQt = [](const QByteArray& a) { return std::vector<unsigned char>(a.begin(), a.end()); };
    std::vector<unsigned char> bmp(54, 0);
    // 54 bytes are the 14-byte file header and the 40-byte info header. Numbers are little-endian:
    // 0x20, 0x03 at offset 18 is 0x0320 = 800.
    bmp[0] = 'B', bmp[1] = 'M', bmp[14] = 40, bmp[18] = 0x20, bmp[19] = 0x03;  // 800 wide
    // The bytes form 0xFFFFFF38, which is -200 as a signed number. A negative height marks the row
    // order, so the size reported must be 200.
    bmp[22] = 0x38, bmp[23] = 0xFF, bmp[24] = 0xFF, bmp[25] = 0xFF;  // -200: top-down
    struct Case {
        const char* ext;
        std::vector<unsigned char> data;
        bool ok;
        double w, h;
    };
    // GIF stores its size little-endian: 0x012C = 300, 0x00C8 = 200. In the JPEG the reader must
    // skip a segment of length 4 to reach the frame header, where height comes first: 0x0190 =
    // 400, then 0x0258 = 600. The rejected JPEG goes to scan data without a frame header, and the
    // last case has PNG bytes under the name emf.
    const std::vector<Case> cases = {
        {"png", fromQt(bt::MakePng(33, 17)), true, 33, 17},
        {"emf", fromQt(bt::MakeEmf(1500, 980)), true, 39688, 25929},  // frame in 0.01 mm
        {"gif", bytes({'G', 'I', 'F', '8', '9', 'a', 0x2C, 0x01, 0xC8, 0x00}), true, 300, 200},
        {"bmp", bmp, true, 800, 200},
        {"jpg",
         bytes({0xFF, 0xD8, 0xFF, 0xE0, 0x00, 0x04, 0x00, 0x00, 0xFF, 0xC0, 0x00, 0x11, 0x08, 0x01, 0x90,
                0x02, 0x58}),
         true, 600, 400},
        {"png", bytes({1, 2, 3}), false, 0, 0},
        {"jpeg", bytes({0xFF, 0xD8, 0xFF, 0xDA}), false, 0, 0},
        {"emf", fromQt(bt::MakePng(4, 4)), false, 0, 0},
    };
    for (const Case& c : cases) {
        double w = 0, h = 0;
        EXPECT_EQ(ReadImagePixelSize(c.data, c.ext, w, h), c.ok) << c.ext;
        // The sizes are compared just on success, so nothing is demanded of the outputs after a
        // failure.
        if (c.ok) {
            EXPECT_NEAR(w, c.w, 1.0) << c.ext;
            EXPECT_NEAR(h, c.h, 1.0) << c.ext;
        }
    }
    // The case is kept here, although media parts get lower-case extensions. A dot in a folder
    // name doesn't count, nor does one that begins the file name.
    EXPECT_EQ(FileExtensionWithoutDot(QStringLiteral("/a.b/c.EMF")), QStringLiteral("EMF"));
    EXPECT_EQ(FileExtensionWithoutDot(QStringLiteral("/a.b/c")), QString());
    EXPECT_EQ(FileExtensionWithoutDot(QStringLiteral("/tmp/.hidden")), QString());
    EXPECT_EQ(ImageContentType("jpeg"), "image/jpeg");
    EXPECT_FALSE(IsKnownImageExtension("svg"));
}

}  // namespace
