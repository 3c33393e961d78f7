/*
 * Edits the open worksheet's XML tree in place: merged ranges, cell styles, cleared cells,
 * inserted and deleted rows. Callers pass 0-based rows and columns, while the "r" of a row element
 * and the "id" of a break are 1-based, hence the many steps of one between them. The package
 * carries a row index and a merge index beside the tree; inserting or deleting rows and clearing
 * the sheet drop them, while adding a merge updates the merge index in place. Style requests meet
 * in PatchCellStyle, which spreads a format over a merge wider than one column, and merges
 * recorded in the package's registry survive the clearing of single cells.
 */
#include "xlsx/XlsxMerges.h"

#include "xlsx/XlsxCells.h"
#include "xlsx/XlsxPackage.h"
#include "xlsx/XlsxSheetXml.h"
#include "xlsx/XlsxStyles.h"

#include <cstring>
#include <vector>

namespace {

// Gives a null node when the document has no worksheet element. pugixml lets a null node be
// queried like an empty one, so chained child lookups on the result need no test of their own.
pugi::xml_node Worksheet(XlsxPackage& package)
{
    return SheetDocument(package).child("worksheet");
}

// The part name is in the key because the registry belongs to the package: "B2:C3" merged on one
// sheet must not shield the same range on another.
std::string RegistryKey(const XlsxPackage& package, const std::string& ref)
{
    return package.openPartName + '\n' + ref;
}

// A snapshot of the handles, for loops that remove nodes: after remove_child a node can no longer
// be asked for its next sibling, but the other handles in the vector stay good.
std::vector<pugi::xml_node> Children(pugi::xml_node parent, const char* name)
{
    std::vector<pugi::xml_node> out;
    for (pugi::xml_node c = parent.child(name); c; c = c.next_sibling(name))
        out.push_back(c);
    return out;
}

// "count" kept in step, or the collection dropped when it is empty.
void FinishMergeCells(pugi::xml_node worksheet, pugi::xml_node mergeCells)
{
    if (CountChildElements(mergeCells, "mergeCell") == 0) {
        worksheet.remove_child(mergeCells);
    } else {
        UpdateCountAttribute(mergeCells, "mergeCell");
    }
}

// A row holding nothing but blank text counts as empty.
bool RowHasContent(pugi::xml_node row)
{
    for (pugi::xml_node n = row.first_child(); n; n = n.next_sibling()) {
        if (n.type() == pugi::node_element)
            return true;
        if (n.type() == pugi::node_pcdata || n.type() == pugi::node_cdata) {
            for (const char* p = n.value(); *p; ++p) {
                if (*p != ' ' && *p != '\t' && *p != '\n' && *p != '\r')
                    return true;
            }
        } else if (n.type() != pugi::node_comment && n.type() != pugi::node_pi) {
            // A node of some other type counts as content, so a row is removed only when it is
            // known to hold nothing but blanks, comments and processing instructions.
            return true;
        }
    }
    return false;
}

// "r" only numbers the row; anything else, such as a height or a style, is information of its own,
// and ClearPatchedCell then keeps the row even without cells.
bool RowHasOtherAttributes(pugi::xml_node row)
{
    for (pugi::xml_attribute a = row.first_attribute(); a; a = a.next_attribute()) {
        if (std::strcmp(a.name(), "r") != 0)
            return true;
    }
    return false;
}

// A missing or non-numeric attribute reads as 0. That lies below the 1-based numbers compared
// here, so the loops that shift or remove rows and breaks pass such nodes by.
std::int64_t IntAttribute(pugi::xml_node node, const char* name)
{
    return node.attribute(name).as_llong(0);
}

// Moves one corner whose 0-based row is at or past `first`. A text that does not parse, a row
// above `first` and a result outside the sheet all give the reference back as it was.
std::string ShiftedCellReference(const char* ref, std::int32_t first, std::int64_t delta)
{
    std::int32_t r = 0, c = 0;
    if (!ParseCellReference(ref, r, c) || r < first)
        return ref;
    // The sum is formed in 64 bits, so a large shift cannot overflow before the range test.
    const std::int64_t moved = r + delta;
    if (moved < 0 || moved >= kXlsxMaxRows)
        return ref;
    return FormatCellReference(static_cast<std::int32_t>(moved), c);
}

// Row in the high 32 bits, column in the low 32, the layout of MakeCellKey. B3 is row 2, column 1,
// so its key is 2 * 2^32 + 1 = 8589934593.
std::int64_t AnchorKey(std::int32_t row, std::int32_t column)
{
    return (static_cast<std::int64_t>(row) << 32) | static_cast<std::uint32_t>(column);
}

// The open worksheet's merge index, built from its merges when it was dropped.
XlsxSheetMergeIndex& MergeIndex(XlsxPackage& package)
{
    XlsxSheetMergeIndex& index = package.mergeIndex;
    // Whoever changes merge references in the tree must either drop this flag or update the index
    // too, or later lookups answer from the old merges.
    if (index.valid)
        return index;
    index.refs.clear();
    index.wideByAnchor.clear();
    const pugi::xml_node mergeCells = Worksheet(package).child("mergeCells");
    for (pugi::xml_node m = mergeCells.child("mergeCell"); m; m = m.next_sibling("mergeCell")) {
        const char* ref = m.attribute("ref").value();
        // Kept as spelled in the part, so the existence test in PatchMergeRange compares texts,
        // not ranges.
        index.refs.insert(ref);
        std::int32_t a = 0, b = 0, c = 0, d = 0;
        // a and b are the first and last row, c and d the first and last column. "B2:D3" is stored
        // under row 1, column 1 with the value (2, 3). Merges one column wide are left out, having
        // no inner vertical edges to treat.
        if (ParseRangeReference(ref, a, b, c, d) && c < d)
            index.wideByAnchor.try_emplace(AnchorKey(a, c), b, d);  // the first in document order
    }
    index.valid = true;
    return index;
}

// The merge whose top-left corner is the cell and that spans more than one column.
bool FindMergeAnchoredAt(XlsxPackage& package, std::int32_t row, std::int32_t column, std::int32_t& r2,
                         std::int32_t& c2)
{
    // The value found is the opposite corner: last row, then last column.
    const XlsxSheetMergeIndex& index = MergeIndex(package);
    const auto it = index.wideByAnchor.find(AnchorKey(row, column));
    if (it == index.wideByAnchor.end())
        return false;
    r2 = it->second.first;
    c2 = it->second.second;
    return true;
}

}  // namespace

void PatchMergeRange(XlsxPackage& package, std::int32_t r1, std::int32_t r2, std::int32_t c1, std::int32_t c2)
{
    if (r1 < 0 || r2 < 0 || c1 < 0 || c2 < 0)
        return;
    // A range off the sheet would make the file unreadable to spreadsheet programs.
    if (r1 >= kXlsxMaxRows || r2 >= kXlsxMaxRows || c1 >= kXlsxMaxColumns || c2 >= kXlsxMaxColumns)
        return;
    pugi::xml_node worksheet = Worksheet(package);
    if (!worksheet)
        return;
    const pugi::xml_node data = GetOrInsertWorksheetChild(SheetDocument(package), "sheetData");
    pugi::xml_node mergeCells = GetOrInsertWorksheetChild(SheetDocument(package), "mergeCells");
    const std::string ref = FormatMergeReference(r1, r2, c1, c2);
    package.mergeRegistry.insert(RegistryKey(package, ref));

    // Fetched before the new element is appended, so that a rebuild here cannot already contain
    // the merge being tested for.
    XlsxSheetMergeIndex& index = MergeIndex(package);
    const bool exists = index.refs.count(ref) > 0;
    if (!exists) {
        mergeCells.append_child("mergeCell").append_attribute("ref").set_value(ref.c_str());
        // The index is extended along with the tree instead of being dropped, so a run of merges
        // does not rebuild it each time.
        index.refs.insert(ref);
        if (c1 < c2)
            index.wideByAnchor.try_emplace(AnchorKey(r1, c1), r2, c2);
    }
    // Inner right edges would cross the merged cell; the last column's edge is its border.
    // Only existing cells carry a format, so the sheet's rows are walked rather than every
    // position of a range that may span the whole sheet.
    if (c2 > c1 && r1 <= r2) {
        // `n` is the 0-based row. A cell counts only if its own reference agrees with that row,
        // and cc < c2 spares the last column: for B3:D5 the cells in B and C are stripped, those
        // in D are not.
        auto stripRow = [&](pugi::xml_node row, std::int64_t n) {
            for (pugi::xml_node c = row.child("c"); c; c = c.next_sibling("c")) {
                std::int32_t cr = 0, cc = 0;
                if (ParseCellReference(c.attribute("r").value(), cr, cc) && cr == n && cc >= c1 && cc < c2)
                    StripCellRightBorder(package, cr, cc);
            }
        };
        FindRowNode(package, r1);  // builds the row index
        const XlsxSheetRowIndex& rows = package.rowIndex;
        // The index is keyed by 1-based row numbers: for rows 2 to 4 it is read from key 3 to key
        // 5, and stripRow gets the key less one. When the index is not valid or not ascending, all
        // rows are walked and filtered instead.
        if (rows.valid && rows.ascending) {
            // One row per number: the index's rows of the range are all of them.
            for (auto it = rows.rows.lower_bound(r1 + 1); it != rows.rows.end() && it->first <= r2 + 1; ++it)
                stripRow(it->second, it->first - 1);
        } else {
            for (pugi::xml_node row = data.child("row"); row; row = row.next_sibling("row")) {
                const std::int64_t n = IntAttribute(row, "r") - 1;
                if (n >= r1 && n <= r2)
                    stripRow(row, n);
            }
        }
    }
    // For a merge already present the borders are still stripped above, but the element count and
    // the dimension have nothing new to take in.
    if (exists)
        return;
    UpdateCountAttribute(mergeCells, "mergeCell");
    ExtendSheetDimension(SheetDocument(package), r1, r2, c1, c2);
}

// Empties one cell. Merges covering it are dissolved unless registered by PatchMergeRange for this
// sheet. A cell with a style stays as an empty node with the borderless variant of that style;
// without a style, or when no variant can be made, the node goes, and its row with it if nothing
// else is left there.
void ClearPatchedCell(XlsxPackage& package, std::int32_t row, std::int32_t column)
{
    if (row < 0 || column < 0)
        return;
    pugi::xml_node worksheet = Worksheet(package);
    if (!worksheet)
        return;
    if (pugi::xml_node mergeCells = worksheet.child("mergeCells")) {
        for (pugi::xml_node m : Children(mergeCells, "mergeCell")) {
            const std::string ref = m.attribute("ref").value();
            if (package.mergeRegistry.count(RegistryKey(package, ref)))
                continue;
            std::int32_t r1 = 0, r2 = 0, c1 = 0, c2 = 0;
            if (ParseRangeReference(ref, r1, r2, c1, c2) && r1 <= row && row <= r2 && c1 <= column
                && column <= c2) {
                mergeCells.remove_child(m);
                InvalidateSheetMergeIndex(package);
            }
        }
        FinishMergeCells(worksheet, mergeCells);
    }
    pugi::xml_node cell = FindCellNode(package, row, column);
    if (!cell)
        return;
    package.cellsChanged = true;
    // Keeping the node preserves the rest of its formatting. This path returns early because the
    // cell still occupies its place, so neither the row nor the dimension needs attention.
    if (pugi::xml_attribute s = cell.attribute("s")) {
        const std::int32_t variant = BorderlessCellStyle(package, s.as_int(0));
        if (variant != kXlsxStyleFailure) {
            ResetPatchedCellNode(package, cell);
            SetIntAttribute(cell, "s", variant);
            return;
        }
    }
    // Must come before the removal, while the cell can still be inspected.
    NoteCellFormulaDropped(package, cell);
    // The parent is taken first, since the cell's handle is of no use once it has been removed.
    pugi::xml_node rowNode = cell.parent();
    rowNode.remove_child(cell);
    if (!RowHasContent(rowNode) && !RowHasOtherAttributes(rowNode))
        RemoveSheetRowNode(package, rowNode);
    UpdateSheetDimension(SheetDocument(package));
}

void PatchEditedCell(XlsxPackage& package, std::int32_t row, std::int32_t column, const XlsxEditedCell& cell)
{
    switch (cell.kind) {
    case XlsxCellKind::Boolean: PatchBoolCell(package, row, column, cell.boolValue); break;
    case XlsxCellKind::Text: PatchInlineStringCell(package, row, column, cell.text); break;
    case XlsxCellKind::Number: PatchNumberCell(package, row, column, cell.number); break;
    // An empty value takes the whole clearing path, so it can also dissolve merges and remove the
    // row.
    case XlsxCellKind::Empty: ClearPatchedCell(package, row, column); break;
    }
}

// Sets a cell's format. If a merge wider than one column starts at the cell, the format covers the
// whole range and missing cells are created: for B2:D3, columns B and C of both rows get the
// variant without a right edge and D gets the format itself. A cell inside a merge but not at its
// corner is styled alone.
void PatchCellStyle(XlsxPackage& package, std::int32_t row, std::int32_t column, std::int32_t formatIndex)
{
    if (row < 0 || column < 0 || !Worksheet(package))
        return;
    std::int32_t r2 = 0, c2 = 0;
    if (FindMergeAnchoredAt(package, row, column, r2, c2)) {
        const std::int32_t variant = CellStyleWithoutRightBorder(package, formatIndex);
        if (variant == kXlsxStyleFailure)
            return;
        // The last column keeps the format's right edge: it is the merged cell's border.
        for (std::int32_t r = row; r <= r2; ++r) {
            for (std::int32_t c = column; c <= c2; ++c) {
                SetIntAttribute(GetOrCreateCellNode(package, r, c), "s", c < c2 ? variant : formatIndex);
            }
        }
        ExtendSheetDimension(SheetDocument(package), row, r2, column, c2);
        return;
    }
    if (formatIndex == kXlsxStyleFailure)
        return;
    SetIntAttribute(GetOrCreateCellNode(package, row, column), "s", formatIndex);
    ExtendSheetDimension(SheetDocument(package), row, row, column, column);
}

// Derives the new style from the cell's present one, style 0 if it has none, and sets it on this
// cell only, without PatchCellStyle's spreading over a merge. False means that no style could be
// made; a negative place or no cell returns true with nothing styled.
bool PatchCellCentred(XlsxPackage& package, std::int32_t row, std::int32_t column)
{
    if (row < 0 || column < 0)
        return true;
    pugi::xml_node cell = GetOrCreateCellNode(package, row, column);
    if (!cell)
        return true;
    const std::int32_t variant = AlignedCellStyle(package, cell.attribute("s").as_int(0), 2, -1);
    if (variant == kXlsxStyleFailure)
        return false;
    SetIntAttribute(cell, "s", variant);
    ExtendSheetDimension(SheetDocument(package), row, row, column, column);
    return true;
}

// Unlike PatchCellCentred it starts from `baseFormat`, not from the cell's current style, and a
// merge anchored at the cell is formatted across its whole width.
bool PatchCellAlignment(XlsxPackage& package, std::int32_t row, std::int32_t column, std::int32_t baseFormat,
                        std::int32_t horizontal, std::int32_t vertical)
{
    if (row < 0 || column < 0)
        return true;
    const std::int32_t format = AlignedCellStyle(package, baseFormat, horizontal, vertical);
    if (format == kXlsxStyleFailure)
        return false;
    PatchCellStyle(package, row, column, format);
    return true;
}

// The place is tested first so that a negative one adds no format to the styles. False is returned
// only when the format could not be added.
bool PatchNewCellStyle(XlsxPackage& package, std::int32_t row, std::int32_t column,
                       std::int32_t numberFormatId, std::int32_t horizontal, std::int32_t vertical,
                       bool border, std::int32_t fontSize)
{
    if (row < 0 || column < 0)
        return true;
    const std::int32_t format =
        AppendCellStyle(package, numberFormatId, horizontal, vertical, border, fontSize);
    if (format == kXlsxStyleFailure)
        return false;
    PatchCellStyle(package, row, column, format);
    return true;
}

// Each corner moves on its own, so a range that straddles `first` grows or shrinks. With first 3
// and delta 2, "B2:C6" becomes "B2:C8": row index 1 stays, row index 5 moves to 7.
std::string ShiftReferenceRows(const std::string& text, std::int32_t first, std::int32_t delta)
{
    const size_t colon = text.find(':');
    if (colon == std::string::npos)
        return ShiftedCellReference(text.c_str(), first, delta);
    return ShiftedCellReference(text.substr(0, colon).c_str(), first, delta) + ":"
           + ShiftedCellReference(text.substr(colon + 1).c_str(), first, delta);
}

// Opens a gap at the 0-based rows first..last by renumbering what lies at or below it; no row
// elements are added. With first 4 and last 5 the count is 2: the row numbered 5 becomes 7, the
// row numbered 4 stays.
void InsertSheetRows(XlsxPackage& package, std::int32_t first, std::int32_t last)
{
    if (first < 0 || last < first)
        return;
    pugi::xml_node worksheet = Worksheet(package);
    if (!worksheet)
        return;
    const std::int64_t count = static_cast<std::int64_t>(last) - first + 1;
    pugi::xml_node data = GetOrInsertWorksheetChild(SheetDocument(package), "sheetData");
    const std::vector<pugi::xml_node> rows = Children(data, "row");
    for (auto it = rows.rbegin(); it != rows.rend(); ++it) {
        const std::int64_t r = IntAttribute(*it, "r");
        // `r` is 1-based and `first` 0-based, so r <= first means the row lies above the gap.
        if (r <= first)
            continue;
        package.cellsChanged = true;
        it->attribute("r").set_value(r + count);
        for (pugi::xml_node c = it->child("c"); c; c = c.next_sibling("c")) {
            const std::string moved = ShiftedCellReference(c.attribute("r").value(), first, count);
            c.attribute("r").set_value(moved.c_str());
        }
    }
    InvalidateSheetRowIndex(package);
    const auto shift = static_cast<std::int32_t>(count);
    if (pugi::xml_node dim = worksheet.child("dimension")) {
        if (pugi::xml_attribute ref = dim.attribute("ref"))
            ref.set_value(ShiftReferenceRows(ref.value(), first, shift).c_str());
    }
    for (pugi::xml_node m = worksheet.child("mergeCells").child("mergeCell"); m;
         m = m.next_sibling("mergeCell")) {
        if (pugi::xml_attribute ref = m.attribute("ref"))
            ref.set_value(ShiftReferenceRows(ref.value(), first, shift).c_str());
    }
    // The references were rewritten in place, so both the spellings and the anchor keys in the
    // index are out of date.
    InvalidateSheetMergeIndex(package);
    for (pugi::xml_node b = worksheet.child("rowBreaks").child("brk"); b; b = b.next_sibling("brk")) {
        const std::int64_t id = IntAttribute(b, "id");
        if (id > first)
            b.attribute("id").set_value(id + count);
    }
}

// Removes the 0-based row and moves everything below up by one. For row 4, the element numbered 5
// goes, the one numbered 6 becomes 5 and its cell "B6" becomes "B5". Merges and row breaks follow
// in their own functions.
void DeleteSheetRow(XlsxPackage& package, std::int32_t row)
{
    if (row < 0 || !Worksheet(package))
        return;
    pugi::xml_node data = GetOrInsertWorksheetChild(SheetDocument(package), "sheetData");
    for (pugi::xml_node r : Children(data, "row")) {
        const std::int64_t n = IntAttribute(r, "r");
        // True for the removed row as well as for those that move, as the removed one is numbered
        // row + 1.
        if (n > row)
            package.cellsChanged = true;
        if (n == static_cast<std::int64_t>(row) + 1) {
            // The cells' formulas are noted while the row is still in the tree.
            for (pugi::xml_node c = r.child("c"); c; c = c.next_sibling("c"))
                NoteCellFormulaDropped(package, c);
            data.remove_child(r);
            continue;
        }
        if (n - 1 <= row)
            continue;
        r.attribute("r").set_value(n - 1);
        for (pugi::xml_node c = r.child("c"); c; c = c.next_sibling("c")) {
            // Only cells below the removed row move; row + 1 is the first of them.
            const std::string moved = ShiftedCellReference(c.attribute("r").value(), row + 1, -1);
            c.attribute("r").set_value(moved.c_str());
        }
    }
    InvalidateSheetRowIndex(package);
    UpdateSheetDimension(SheetDocument(package));
    ShiftMergesForDeletedRow(package, row);
    ShiftRowBreaksForDeletedRow(package, row);
}

// A merge below the deleted row moves up, one containing it loses a row, and a one-row merge on it
// is removed. Deleting row index 2 turns "A5:B6" into "A4:B5" and "A2:B4" into "A2:B3", and drops
// "A3:B3". References that do not parse are left alone.
void ShiftMergesForDeletedRow(XlsxPackage& package, std::int32_t row)
{
    pugi::xml_node worksheet = Worksheet(package);
    pugi::xml_node mergeCells = worksheet.child("mergeCells");
    if (!mergeCells)
        return;
    InvalidateSheetMergeIndex(package);
    for (pugi::xml_node m : Children(mergeCells, "mergeCell")) {
        std::int32_t r1 = 0, r2 = 0, c1 = 0, c2 = 0;
        if (!ParseRangeReference(m.attribute("ref").value(), r1, r2, c1, c2))
            continue;
        if (row < r1) {
            --r1;
            --r2;
        } else if (row <= r2) {
            if (r1 == r2) {
                mergeCells.remove_child(m);
                continue;
            }
            --r2;
        }
        m.attribute("ref").set_value(FormatMergeReference(r1, r2, c1, c2).c_str());
    }
    FinishMergeCells(worksheet, mergeCells);
}

// A break whose id is the deleted row's 1-based number goes and later ones move up: for row 4, id
// 5 is removed and id 8 becomes 7.
void ShiftRowBreaksForDeletedRow(XlsxPackage& package, std::int32_t row)
{
    pugi::xml_node breaks = Worksheet(package).child("rowBreaks");
    if (!breaks)
        return;
    const std::int64_t removed = static_cast<std::int64_t>(row) + 1;
    for (pugi::xml_node b : Children(breaks, "brk")) {
        const std::int64_t id = IntAttribute(b, "id");
        if (id == removed)
            breaks.remove_child(b);
        else if (id > removed)
            b.attribute("id").set_value(id - 1);
    }
    const int count = CountChildElements(breaks, "brk");
    // Both counts are written from the elements that remain, because breaks may have been removed.
    SetIntAttribute(breaks, "count", count);
    SetIntAttribute(breaks, "manualBreakCount", count);
}

// Empties the sheet but keeps the worksheet and its sheetData element. Here registered merges go
// too, unlike in ClearPatchedCell.
void ClearPatchedSheet(XlsxPackage& package)
{
    pugi::xml_node worksheet = Worksheet(package);
    if (!worksheet)
        return;
    pugi::xml_node data = GetOrInsertWorksheetChild(SheetDocument(package), "sheetData");
    for (pugi::xml_node r = data.child("row"); r; r = r.next_sibling("row")) {
        for (pugi::xml_node c = r.child("c"); c; c = c.next_sibling("c"))
            NoteCellFormulaDropped(package, c);
    }
    // Asked before the children are removed; afterwards no row would be found and the change would
    // go unrecorded.
    if (data.child("row"))
        package.cellsChanged = true;
    while (data.first_child())
        data.remove_child(data.first_child());
    // The row index holds handles to row nodes that no longer exist, so it must not be used again
    // before it is rebuilt.
    InvalidateSheetRowIndex(package);
    if (pugi::xml_node mergeCells = worksheet.child("mergeCells"))
        worksheet.remove_child(mergeCells);
    InvalidateSheetMergeIndex(package);
    UpdateSheetDimension(SheetDocument(package));
}
