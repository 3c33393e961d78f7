/*
 * Edits the XML of a workbook package being saved, on two levels. Settings of the open sheet
 * change the tree returned by SheetDocument in place and report nothing, so bad values and a
 * missing parent element end in silence. Workbook-level settings parse xl/workbook.xml into a
 * temporary tree, change it and hand it back with StoreXmlPart; a return before that call drops
 * the edits and leaves the stored part as it was. Both levels insert elements by schema order,
 * because spreadsheet programs may reject a part whose children are out of order. The sheet
 * entries in the workbook and package.sheets must keep the same order, since openSheetIndex is
 * used as a position in both.
 */
#include "xlsx/XlsxSheetSettings.h"

#include "xlsx/XlsxBlank.h"
#include "xlsx/XlsxCells.h"
#include "xlsx/XlsxPackage.h"
#include "xlsx/XlsxSheetXml.h"
#include "xlsx/XlsxText.h"
#include "xlsx/XlsxXml.h"

#include <array>
#include <climits>
#include <cstring>
#include <string_view>
#include <vector>

namespace {

const std::string kWorkbookPart = "xl/workbook.xml";
const std::string kWorkbookRelsPart = "xl/_rels/workbook.xml.rels";
// Reserved name under which spreadsheet programs look for a print area. Several sheets may each
// have an entry with this name, told apart by localSheetId.
constexpr const char* kPrintAreaName = "_xlnm.Print_Area";

// CT_Workbook, in schema order.
constexpr std::array<const char*, 19> kWorkbookOrder = {"fileVersion",    "fileSharing",
                                                        "workbookPr",     "workbookProtection",
                                                        "bookViews",      "sheets",
                                                        "functionGroups", "externalReferences",
                                                        "definedNames",   "calcPr",
                                                        "oleSize",        "customWorkbookViews",
                                                        "pivotCaches",    "smartTagPr",
                                                        "smartTagTypes",  "webPublishing",
                                                        "fileRecoveryPr", "webPublishObjects",
                                                        "extLst"};

// The rank is the position in kWorkbookOrder, so "sheets" gives 5 and "calcPr" gives 9. An
// unlisted name gives -1, which callers must test before comparing ranks, as it would otherwise
// sort ahead of everything.
int WorkbookChildOrder(std::string_view name)
{
    for (size_t i = 0; i < kWorkbookOrder.size(); ++i) {
        if (name == kWorkbookOrder[i])
            return static_cast<int>(i);
    }
    return -1;
}

// Looks before appending because append_attribute does not check for an existing name, and an
// element with the same attribute twice is not well-formed XML.
pugi::xml_attribute Attr(pugi::xml_node element, const char* name)
{
    pugi::xml_attribute a = element.attribute(name);
    return a ? a : element.append_attribute(name);
}

// Must pass before package.sheets is indexed with openSheetIndex. On failure the message is
// already in package.error, so callers just return false.
bool OpenIndexValid(XlsxPackage& package)
{
    if (package.openSheetIndex < 0
        || package.openSheetIndex >= static_cast<std::int32_t>(package.sheets.size())) {
        package.error = SheetIndexOutOfRange(package.openSheetIndex);
        return false;
    }
    return true;
}

// What C's atoi reads: blanks, a sign, then digits.
long long LeadingInteger(std::string_view text)
{
    size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r')))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        negative = text[i++] == '-';
    // No digits at all gives 0, and reading stops at the first other character: "12abc" gives 12.
    long long value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        // A digit that could overflow is skipped, and since the value then stays put, so are the
        // digits after it. The result stays far enough below LLONG_MAX for NextRelationshipId to
        // add 1.
        if (value < (LLONG_MAX - 9) / 10)
            value = value * 10 + (text[i] - '0');
    }
    return negative ? -value : value;
}

bool ReadWorkbookPart(XlsxPackage& package, pugi::xml_document& workbook)
{
    return ReadPackageXmlPartForPatch(package, kWorkbookPart, XlsxXmlVocabulary::SpreadsheetMl, workbook);
}

// A missing state attribute reads as an empty string and counts as visible, the format's default.
// Both "hidden" and "veryHidden" count as not visible.
bool IsVisibleSheet(pugi::xml_node sheet)
{
    const std::string_view state = sheet.attribute("state").value();
    return state.empty() || state == "visible";
}

}  // namespace

// Returns a null node when the document has no workbook root or the name is not in kWorkbookOrder.
// An existing child is returned as it is, wherever it stands.
pugi::xml_node GetOrInsertWorkbookChild(pugi::xml_document& doc, const char* name)
{
    pugi::xml_node wb = doc.child("workbook");
    const int order = WorkbookChildOrder(name);
    if (!wb || order < 0)
        return {};
    pugi::xml_node lastBefore;
    for (pugi::xml_node child = wb.first_child(); child; child = child.next_sibling()) {
        if (child.type() != pugi::node_element)
            continue;
        if (std::strcmp(child.name(), name) == 0)
            return child;
        // The whole list is walked, as the wanted child may still come later. With sheets (5) and
        // calcPr (9) present, asking for definedNames (8) leaves lastBefore at sheets, so the new
        // element lands between them. Unlisted children have rank -1 and never serve as the
        // anchor.
        const int o = WorkbookChildOrder(child.name());
        if (o >= 0 && o < order)
            lastBefore = child;
    }
    // With no predecessor present the new element goes to the front, ahead of every later-ranked
    // child.
    return lastBefore ? wb.insert_child_after(name, lastBefore) : wb.prepend_child(name);
}

std::string NextRelationshipId(const pugi::xml_document& relationships)
{
    long long largest = 0;
    for (pugi::xml_node r = relationships.child("Relationships").child("Relationship"); r;
         r = r.next_sibling("Relationship")) {
        const std::string_view id = r.attribute("Id").value();
        // Ids in another style can be passed over: the new id starts with "rId" and so cannot
        // equal one of them.
        if (id.substr(0, 3) != "rId")
            continue;
        // Compared as numbers, not text: rId2 and rId10 lead to rId11, while a text comparison
        // would rank rId2 higher and hand out rId3.
        largest = std::max(largest, LeadingInteger(id.substr(3)));
    }
    return "rId" + std::to_string(largest + 1);
}

std::string RelationshipPartName(const std::string& partName)
{
    const size_t slash = partName.rfind('/');
    if (slash == std::string::npos)
        return "/_rels/" + partName + ".rels";
    return partName.substr(0, slash) + "/_rels/" + partName.substr(slash + 1) + ".rels";
}

// A leading slash disappears with the empty segment before it, so "/xl/./media/a.png" becomes
// "xl/media/a.png". A ".." with nothing left to drop is ignored, which is why "xl/../../a" comes
// out as "a"; PartPathStaysInPackage has to be asked about the raw path, before this call.
std::string NormalizePartPath(const std::string& path)
{
    std::vector<std::string> kept;
    size_t start = 0;
    // The bound includes path.size() so that the last segment is handled when it is empty too;
    // start then moves to size + 1 and the loop ends.
    while (start <= path.size()) {
        size_t end = path.find('/', start);
        if (end == std::string::npos)
            end = path.size();
        const std::string segment = path.substr(start, end - start);
        if (segment == "..") {
            if (!kept.empty())
                kept.pop_back();
        } else if (!segment.empty() && segment != ".") {
            kept.push_back(segment);
        }
        start = end + 1;
    }
    std::string out;
    for (const std::string& s : kept) {
        if (!out.empty())
            out += '/';
        out += s;
    }
    return out;
}

// Follows the same segment rules as NormalizePartPath but keeps just the depth. For "xl/../../a"
// the depth goes 1, 0, and the second ".." fails; "xl/../a" passes. The two functions must go on
// splitting paths alike, or the check would no longer match the result.
bool PartPathStaysInPackage(const std::string& path)
{
    std::size_t depth = 0;
    std::size_t start = 0;
    while (start <= path.size()) {
        std::size_t end = path.find('/', start);
        if (end == std::string::npos)
            end = path.size();
        const std::string_view segment(path.data() + start, end - start);
        if (segment == "..") {
            // Tested before the decrement, since depth is unsigned and would wrap to a huge value
            // instead of going below zero.
            if (depth == 0)
                return false;
            --depth;
        } else if (!segment.empty() && segment != ".") {
            ++depth;
        }
        start = end + 1;
    }
    return true;
}

bool AddWorksheetPart(XlsxPackage& package, const QString& name)
{
    if (!FlushSheetXml(package))
        return false;
    const std::string part = NextFreePartName(package, "xl/worksheets/sheet", ".xml");
    if (part.empty()) {
        package.error = QStringLiteral("could not allocate new worksheet part");
        return false;
    }
    pugi::xml_document workbook;
    pugi::xml_document rels;
    if (!ReadWorkbookPart(package, workbook))
        return false;
    if (!ReadPackageXmlPartForPatch(package, kWorkbookRelsPart, XlsxXmlVocabulary::PackageRelationships,
                                    rels))
        return false;
    pugi::xml_node wb = workbook.child("workbook");
    pugi::xml_node relsRoot = rels.child("Relationships");
    // A sheet entry without its relationship (or the reverse) would leave a broken package.
    if (!wb) {
        package.error = QStringLiteral("invalid xlsx part: ") + Utf8ToWide(kWorkbookPart);
        return false;
    }
    if (!relsRoot) {
        package.error = QStringLiteral("invalid xlsx part: ") + Utf8ToWide(kWorkbookRelsPart);
        return false;
    }
    // Cannot come back null here: the workbook root was checked above and "sheets" is a listed
    // name.
    pugi::xml_node sheets = GetOrInsertWorkbookChild(workbook, "sheets");
    // The r:id attribute written below needs the r prefix declared, or the workbook part would not
    // be valid namespaced XML.
    if (!wb.attribute("xmlns:r"))
        wb.append_attribute("xmlns:r").set_value(kOfficeDocumentRelationshipsNamespace);

    // A sheetId is an identifier, not a position, and gaps are normal. Ids 1 and 7 give 8, where
    // counting the sheets would give 3 and could clash with an id in use.
    long long largestId = 0;
    for (pugi::xml_node s = sheets.child("sheet"); s; s = s.next_sibling("sheet"))
        largestId = std::max(largestId, s.attribute("sheetId").as_llong(0));
    const std::string relId = NextRelationshipId(rels);

    pugi::xml_node rel = relsRoot.append_child("Relationship");
    rel.append_attribute("Id").set_value(relId.c_str());
    rel.append_attribute("Type").set_value(kWorksheetRelationshipType);
    // The target is relative to the folder of the workbook part: xl/worksheets/sheet4.xml is
    // written as worksheets/sheet4.xml. The content type override below takes the full name with a
    // leading slash instead.
    rel.append_attribute("Target").set_value(("worksheets/" + part.substr(part.rfind('/') + 1)).c_str());

    // Appended last because the sheet also joins the back of package.sheets, which keeps positions
    // in the two lists equal.
    pugi::xml_node sheet = sheets.append_child("sheet");
    sheet.append_attribute("name").set_value(WideToUtf8(name).c_str());
    sheet.append_attribute("sheetId").set_value(largestId + 1);
    sheet.append_attribute("r:id").set_value(relId.c_str());

    // Done before the three parts are stored, so a failure here leaves neither a sheet entry nor a
    // relationship pointing at a part that was not written.
    if (!EnsureContentTypeOverride(package, "/" + part, kWorksheetContentType))
        return false;

    pugi::xml_document blank;
    WriteBlankWorksheetXml(blank);
    StoreXmlPart(package, part, blank);
    StoreXmlPart(package, kWorkbookPart, workbook);
    StoreXmlPart(package, kWorkbookRelsPart, rels);
    package.sheets.push_back({name, part});
    return true;
}

void PatchColumnWidth(XlsxPackage& package, std::int32_t column, double width)
{
    if (column < 0)
        return;
    pugi::xml_node cols = GetOrInsertWorksheetChild(SheetDocument(package), "cols");
    if (!cols)
        return;
    // Columns are counted from 0 by callers and from 1 in the file. Widening before the addition
    // keeps the largest column from overflowing.
    const long long k = static_cast<long long>(column) + 1;
    auto setWidth = [&](pugi::xml_node col) {
        SetNumberAttribute(col, "width", width);
        // Marks the width as set explicitly rather than being the default.
        SetIntAttribute(col, "customWidth", 1);
    };
    // Exact entries are looked for before spans, so where a file already has overlapping ranges
    // the entry for just this column is the one updated.
    for (pugi::xml_node col = cols.child("col"); col; col = col.next_sibling("col")) {
        if (col.attribute("min").as_llong(0) == k && col.attribute("max").as_llong(0) == k) {
            setWidth(col);
            return;
        }
    }
    // A span holding the column is split around it: overlapping ranges are invalid.
    for (pugi::xml_node col = cols.child("col"); col; col = col.next_sibling("col")) {
        const long long lo = col.attribute("min").as_llong(0);
        const long long hi = col.attribute("max").as_llong(0);
        if (lo <= k && k <= hi) {
            // Column index 3 is k = 4; a span 2-6 becomes 2-3, 4 and 5-6. The copies keep the old
            // width, style and other attributes for the neighbours. Both are taken before col gets
            // its own limits, so each still holds the outer limit it needs. At an edge of the
            // span, the copy on that side is left out.
            if (lo < k) {
                pugi::xml_node before = cols.insert_copy_before(col, col);
                before.attribute("max").set_value(k - 1);
            }
            if (k < hi) {
                pugi::xml_node after = cols.insert_copy_after(col, col);
                after.attribute("min").set_value(k + 1);
            }
            col.attribute("min").set_value(k);
            col.attribute("max").set_value(k);
            setWidth(col);
            return;
        }
    }
    // Kept in ascending order, as spreadsheet programs expect.
    pugi::xml_node next;
    for (pugi::xml_node col = cols.child("col"); col; col = col.next_sibling("col")) {
        if (col.attribute("min").as_llong(0) > k) {
            next = col;
            break;
        }
    }
    pugi::xml_node col = next ? cols.insert_child_before("col", next) : cols.append_child("col");
    col.append_attribute("min").set_value(k);
    col.append_attribute("max").set_value(k);
    setWidth(col);
}

void PatchOrientation(XlsxPackage& package, bool landscape)
{
    pugi::xml_node setup = GetOrInsertWorksheetChild(SheetDocument(package), "pageSetup");
    if (setup)
        Attr(setup, "orientation").set_value(landscape ? "landscape" : "portrait");
}

void PatchPaperSize(XlsxPackage& package, std::int32_t code)
{
    if (code <= 0)
        return;
    pugi::xml_node setup = GetOrInsertWorksheetChild(SheetDocument(package), "pageSetup");
    SetIntAttribute(setup, "paperSize", code);
}

void PatchFitToPages(XlsxPackage& package, std::int32_t pagesWide, std::int32_t pagesTall)
{
    pugi::xml_node setup = GetOrInsertWorksheetChild(SheetDocument(package), "pageSetup");
    if (!setup)
        return;
    // Negative counts become 0, which in this format means no limit in that direction: 1 wide and
    // 0 tall fits the width and lets the height run over as many pages as needed.
    SetIntAttribute(setup, "fitToWidth", std::max(pagesWide, 0));
    SetIntAttribute(setup, "fitToHeight", std::max(pagesTall, 0));
    // The page counts in pageSetup take effect only when the fitToPage flag in sheetPr is on, so
    // the two elements have to be written together.
    pugi::xml_node pr = GetOrInsertWorksheetChild(SheetDocument(package), "sheetPr");
    pugi::xml_node fit = pr.child("pageSetUpPr");
    if (!fit)
        fit = pr.append_child("pageSetUpPr");
    SetIntAttribute(fit, "fitToPage", 1);
}

void PatchZoom(XlsxPackage& package, std::int32_t percent)
{
    if (percent <= 0)
        return;
    pugi::xml_node views = GetOrInsertWorksheetChild(SheetDocument(package), "sheetViews");
    if (!views)
        return;
    pugi::xml_node view = views.child("sheetView");
    if (!view) {
        view = views.append_child("sheetView");
        // The schema requires this attribute; 0 refers to the first workbook view.
        view.append_attribute("workbookViewId").set_value(0);
    }
    SetIntAttribute(view, "zoomScale", percent);
    SetIntAttribute(view, "zoomScaleNormal", percent);
}

void PatchRowBreak(XlsxPackage& package, std::int32_t row)
{
    // Leaving out INT_MAX keeps row + 1, the id that is stored, within 32 bits.
    if (row < 0 || row == INT_MAX)
        return;
    pugi::xml_node breaks = GetOrInsertWorksheetChild(SheetDocument(package), "rowBreaks");
    if (!breaks)
        return;
    // The id is the number of rows above the break: row index 9 gives id 10, a break between the
    // tenth and eleventh rows. A break already there is left as it is, so repeated calls add no
    // duplicates.
    for (pugi::xml_node b = breaks.child("brk"); b; b = b.next_sibling("brk")) {
        if (b.attribute("id").as_llong(0) == static_cast<long long>(row) + 1)
            return;
    }
    pugi::xml_node b = breaks.append_child("brk");
    b.append_attribute("id").set_value(static_cast<long long>(row) + 1);
    b.append_attribute("max").set_value(16383);
    b.append_attribute("man").set_value(1);
    // Counted from the elements instead of adding 1 to the old attribute, which may be absent or
    // out of date.
    const int count = CountChildElements(breaks, "brk");
    SetIntAttribute(breaks, "count", count);
    SetIntAttribute(breaks, "manualBreakCount", count);
}

void PatchPageMargins(XlsxPackage& package, double left, double right, double top, double bottom)
{
    pugi::xml_node margins = GetOrInsertWorksheetChild(SheetDocument(package), "pageMargins");
    if (!margins)
        return;
    SetNumberAttribute(margins, "left", left);
    SetNumberAttribute(margins, "right", right);
    SetNumberAttribute(margins, "top", top);
    SetNumberAttribute(margins, "bottom", bottom);
}

bool PatchPrintArea(XlsxPackage& package, std::int32_t r1, std::int32_t r2, std::int32_t c1, std::int32_t c2)
{
    // Nothing to set counts as success, and the test comes first so that no error is reported for
    // it.
    if (r1 < 0 || r2 < 0 || c1 < 0 || c2 < 0)
        return true;
    if (!OpenIndexValid(package))
        return false;
    pugi::xml_document workbook;
    if (!ReadWorkbookPart(package, workbook))
        return false;
    if (!workbook.child("workbook").child("sheets")) {
        // Nowhere to name the area: saying it was set would be wrong.
        package.error = QStringLiteral("invalid xlsx part: ") + Utf8ToWide(kWorkbookPart);
        return false;
    }
    pugi::xml_node names = GetOrInsertWorkbookChild(workbook, "definedNames");
    pugi::xml_node entry;
    for (pugi::xml_node d = names.child("definedName"); d; d = d.next_sibling("definedName")) {
        // A definedName without localSheetId belongs to the whole workbook; it reads as -1 and
        // cannot match, because the open index was checked to be 0 or more.
        if (std::strcmp(d.attribute("name").value(), kPrintAreaName) == 0
            && d.attribute("localSheetId").as_int(-1) == package.openSheetIndex) {
            entry = d;
            break;
        }
    }
    if (!entry) {
        entry = names.append_child("definedName");
        entry.append_attribute("name").set_value(kPrintAreaName);
        entry.append_attribute("localSheetId").set_value(package.openSheetIndex);
    }
    // The name is quoted whether it needs it or not, which covers spaces and punctuation without a
    // test. Apostrophes inside are doubled: Bob's becomes 'Bob''s'! in front of the range. Going
    // byte by byte is fine in UTF-8, where an apostrophe byte never occurs inside a longer
    // character.
    std::string sheetName = WideToUtf8(package.sheets[static_cast<size_t>(package.openSheetIndex)].name);
    std::string quoted = "'";
    for (char ch : sheetName) {
        quoted += ch;
        if (ch == '\'')
            quoted += '\'';
    }
    quoted += "'!";
    const std::string range = (r1 == r2 && c1 == c2) ? FormatAbsoluteCellReference(r1, c1)
                                                     : FormatAbsoluteCellReference(r1, c1) + ":"
                                                           + FormatAbsoluteCellReference(r2, c2);
    // Replaces the whole text of an entry that was found, so an earlier print area is not added
    // to.
    entry.text().set((quoted + range).c_str());
    StoreXmlPart(package, kWorkbookPart, workbook);
    return true;
}

bool PatchSheetHidden(XlsxPackage& package, bool hidden)
{
    if (!OpenIndexValid(package))
        return false;
    pugi::xml_document workbook;
    if (!ReadWorkbookPart(package, workbook))
        return false;
    pugi::xml_node sheets = workbook.child("workbook").child("sheets");
    pugi::xml_node target = NthChildElement(sheets, "sheet", package.openSheetIndex);
    if (!target) {
        package.error = SheetIndexOutOfRange(package.openSheetIndex);
        return false;
    }
    // Visible is the default, so dropping the attribute is enough, and it undoes "veryHidden" too.
    // The active tab is left where it was.
    if (!hidden) {
        target.remove_attribute("state");
        StoreXmlPart(package, kWorkbookPart, workbook);
        return true;
    }
    // Set before the search so that the sheet being hidden is not counted as visible. If no other
    // is found, the early return discards this temporary tree and the stored workbook keeps its
    // old state.
    Attr(target, "state").set_value("hidden");
    int firstVisible = -1;
    int position = 0;
    for (pugi::xml_node s = sheets.child("sheet"); s; s = s.next_sibling("sheet"), ++position) {
        if (IsVisibleSheet(s)) {
            firstVisible = position;
            break;
        }
    }
    if (firstVisible < 0) {
        package.error = QStringLiteral("cannot hide the last visible sheet: ")
                        + package.sheets[static_cast<size_t>(package.openSheetIndex)].name;
        return false;
    }
    // The active tab must show a visible sheet; without bookViews it is the first sheet.
    pugi::xml_node views = workbook.child("workbook").child("bookViews");
    pugi::xml_node view = views.child("workbookView");
    const int active = view ? view.attribute("activeTab").as_int(0) : 0;
    pugi::xml_node activeSheet = NthChildElement(sheets, "sheet", active);
    // An activeTab beyond the last sheet gives a null node and is corrected as well. With the
    // first of three sheets active and being hidden, firstVisible is 1 and becomes the active tab;
    // hiding a sheet that is not active changes nothing here.
    if (!activeSheet || !IsVisibleSheet(activeSheet)) {
        if (!view) {
            views = GetOrInsertWorkbookChild(workbook, "bookViews");
            view = views.append_child("workbookView");
        }
        SetIntAttribute(view, "activeTab", firstVisible);
        // firstSheet is the leftmost tab scrolled into view. It is lowered when it lies past the
        // new active tab, which would otherwise start out of sight.
        if (view.attribute("firstSheet").as_int(0) > firstVisible)
            SetIntAttribute(view, "firstSheet", firstVisible);
    }
    // A hidden sheet left selected would be grouped with the active one.
    for (pugi::xml_node v = SheetDocument(package).child("worksheet").child("sheetViews").child("sheetView");
         v; v = v.next_sibling("sheetView")) {
        v.remove_attribute("tabSelected");
    }
    StoreXmlPart(package, kWorkbookPart, workbook);
    return true;
}

// The index is a zero-based position among the sheet entries and is written without a range or
// visibility check, so the caller must pass one that names a visible sheet.
bool PatchActiveTab(XlsxPackage& package, std::int32_t index)
{
    pugi::xml_document workbook;
    if (!ReadWorkbookPart(package, workbook))
        return false;
    pugi::xml_node views = workbook.child("workbook").child("bookViews");
    if (views) {
        pugi::xml_node view = views.child("workbookView");
        if (!view)
            view = views.append_child("workbookView");
        SetIntAttribute(view, "activeTab", index);
    }
    StoreXmlPart(package, kWorkbookPart, workbook);
    return true;
}

bool PatchFullCalcOnLoad(XlsxPackage& package)
{
    pugi::xml_document workbook;
    if (!ReadWorkbookPart(package, workbook))
        return false;
    // Null here means the part has no workbook root, since "calcPr" is a listed name; that is
    // reported as an invalid part.
    pugi::xml_node calcPr = GetOrInsertWorkbookChild(workbook, "calcPr");
    if (!calcPr) {
        package.error = QStringLiteral("invalid xlsx part: ") + Utf8ToWide(kWorkbookPart);
        return false;
    }
    Attr(calcPr, "fullCalcOnLoad").set_value("1");
    StoreXmlPart(package, kWorkbookPart, workbook);
    return true;
}
