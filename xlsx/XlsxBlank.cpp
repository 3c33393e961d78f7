/*
 * Builds the XML parts of a minimal one-sheet workbook in memory with pugixml and hands the
 * finished texts to WriteXlsxPackage in one call. The parts refer to one another by fixed paths
 * and relationship ids, so a path or id changed in one function has to change in the others too.
 * The package relationships lead to the workbook, and the workbook's own relationships lead from
 * its sheet entry to the worksheet.
 */
#include "xlsx/XlsxBlank.h"

#include "xlsx/XlsxPackage.h"
#include "xlsx/XlsxPackageWrite.h"
#include "xlsx/XlsxXml.h"
#include "xlsx/XlsxText.h"

#include <initializer_list>
#include <utility>

namespace {

constexpr const char* kContentTypesNamespace = "http://schemas.openxmlformats.org/package/2006/content-types";
constexpr const char* kRelationshipsNamespace =
    "http://schemas.openxmlformats.org/package/2006/relationships";
constexpr const char* kMainNamespace = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
constexpr const char* kOfficeDocumentType =
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument";
constexpr const char* kStylesType =
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles";

using Attrs = std::initializer_list<std::pair<const char*, const char*>>;

// Appends after the children the parent already has, so the order of the calls is the order in the
// part. pugixml copies the name and the values, so a pointer that lives only for the call, such as
// sheetName.c_str(), is enough.
pugi::xml_node Add(pugi::xml_node parent, const char* name, Attrs attrs = {})
{
    pugi::xml_node node = parent.append_child(name);
    for (const auto& [key, value] : attrs)
        node.append_attribute(key).set_value(value);
    return node;
}

// Default entries go by file extension and Override entries by exact part name, the override
// winning: /xl/workbook.xml would otherwise count as plain application/xml.
void ContentTypes(pugi::xml_document& doc)
{
    pugi::xml_node types = Add(doc, "Types", {{"xmlns", kContentTypesNamespace}});
    Add(types, "Default",
        {{"Extension", "rels"}, {"ContentType", "application/vnd.openxmlformats-package.relationships+xml"}});
    Add(types, "Default", {{"Extension", "xml"}, {"ContentType", "application/xml"}});
    Add(types, "Override",
        {{"PartName", "/xl/workbook.xml"},
         {"ContentType", "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml"}});
    Add(types, "Override",
        {{"PartName", "/xl/worksheets/sheet1.xml"}, {"ContentType", kWorksheetContentType}});
    Add(types, "Override",
        {{"PartName", "/xl/styles.xml"},
         {"ContentType", "application/vnd.openxmlformats-officedocument.spreadsheetml.styles+xml"}});
}

// Targets here are resolved from the package root, hence xl/workbook.xml, while those of
// WorkbookRels are relative to the xl folder.
void PackageRels(pugi::xml_document& doc)
{
    pugi::xml_node rels = Add(doc, "Relationships", {{"xmlns", kRelationshipsNamespace}});
    Add(rels, "Relationship", {{"Id", "rId1"}, {"Type", kOfficeDocumentType}, {"Target", "xl/workbook.xml"}});
}

void Workbook(pugi::xml_document& doc, const std::string& sheetName)
{
    pugi::xml_node wb =
        Add(doc, "workbook", {{"xmlns", kMainNamespace}, {"xmlns:r", kOfficeDocumentRelationshipsNamespace}});
    // The worksheet's workbookViewId 0 is an index into this list, so the one view has to exist
    // even without attributes.
    Add(Add(wb, "bookViews"), "workbookView");
    // r:id must equal the Id that WorkbookRels gives the worksheet; the part's path is not written
    // here.
    Add(Add(wb, "sheets"), "sheet", {{"name", sheetName.c_str()}, {"sheetId", "1"}, {"r:id", "rId1"}});
}

void WorkbookRels(pugi::xml_document& doc)
{
    pugi::xml_node rels = Add(doc, "Relationships", {{"xmlns", kRelationshipsNamespace}});
    Add(rels, "Relationship",
        {{"Id", "rId1"}, {"Type", kWorksheetRelationshipType}, {"Target", "worksheets/sheet1.xml"}});
    Add(rels, "Relationship", {{"Id", "rId2"}, {"Type", kStylesType}, {"Target", "styles.xml"}});
}

// The lists refer to one another by zero-based position: the cell format takes font 0, fill 0,
// border 0 and, through xfId, entry 0 of cellStyleXfs. Cells without a style index use the first
// cellXfs entry. The counts are written by hand and must follow the number of children.
void Styles(pugi::xml_document& doc)
{
    pugi::xml_node ss = Add(doc, "styleSheet", {{"xmlns", kMainNamespace}});
    pugi::xml_node font = Add(Add(ss, "fonts", {{"count", "1"}}), "font");
    Add(font, "sz", {{"val", "11"}});
    Add(font, "name", {{"val", "Calibri"}});
    Add(font, "family", {{"val", "2"}});
    // Excel reserves the first two fills for none and gray125, so a fill of one's own starts at
    // index 2.
    pugi::xml_node fills = Add(ss, "fills", {{"count", "2"}});
    Add(Add(fills, "fill"), "patternFill", {{"patternType", "none"}});
    Add(Add(fills, "fill"), "patternFill", {{"patternType", "gray125"}});
    pugi::xml_node border = Add(Add(ss, "borders", {{"count", "1"}}), "border");
    for (const char* edge : {"left", "right", "top", "bottom", "diagonal"})
        Add(border, edge);
    Add(Add(ss, "cellStyleXfs", {{"count", "1"}}), "xf",
        {{"numFmtId", "0"}, {"fontId", "0"}, {"fillId", "0"}, {"borderId", "0"}});
    Add(Add(ss, "cellXfs", {{"count", "1"}}), "xf",
        {{"numFmtId", "0"}, {"fontId", "0"}, {"fillId", "0"}, {"borderId", "0"}, {"xfId", "0"}});
    Add(Add(ss, "cellStyles", {{"count", "1"}}), "cellStyle",
        {{"name", "Normal"}, {"xfId", "0"}, {"builtinId", "0"}});
    Add(ss, "dxfs", {{"count", "0"}});
    Add(ss, "tableStyles",
        {{"count", "0"},
         {"defaultTableStyle", "TableStyleMedium2"},
         {"defaultPivotStyle", "PivotStyleLight16"}});
}

}  // namespace

// The schema fixes the order of the children: pageMargins, for one, has to follow sheetData, which
// is required even without rows.
void WriteBlankWorksheetXml(pugi::xml_document& doc)
{
    AddXmlDeclaration(doc);
    pugi::xml_node ws = Add(doc, "worksheet",
                            {{"xmlns", kMainNamespace}, {"xmlns:r", kOfficeDocumentRelationshipsNamespace}});
    Add(ws, "dimension", {{"ref", "A1"}});
    Add(Add(ws, "sheetViews"), "sheetView", {{"workbookViewId", "0"}});
    Add(ws, "sheetFormatPr", {{"defaultRowHeight", "15"}});
    Add(ws, "sheetData");
    Add(ws, "pageMargins",
        {{"left", "0.7"},
         {"right", "0.7"},
         {"top", "0.75"},
         {"bottom", "0.75"},
         {"header", "0.3"},
         {"footer", "0.3"}});
}

bool BuildBlankPackage(const QString& target, const QString& sheetName, QString& error)
{
    XlsxPartTextMap parts;
    auto build = [&parts](const char* name, auto&& fill) {
        pugi::xml_document doc;
        AddXmlDeclaration(doc);
        fill(doc);
        parts.emplace(name, SerializeXmlDocument(doc));
    };
    build("[Content_Types].xml", ContentTypes);
    build("_rels/.rels", PackageRels);
    build("xl/workbook.xml", [&](pugi::xml_document& d) { Workbook(d, WideToUtf8(sheetName)); });
    build("xl/_rels/workbook.xml.rels", WorkbookRels);
    build("xl/styles.xml", Styles);
    build("xl/worksheets/sheet1.xml", WriteBlankWorksheetXml);
    // The target is not touched before this call, and its result and error text are passed on
    // unchanged.
    return WriteXlsxPackage(target, parts, error);
}
