/*
 * Edits one worksheet of a package at a time. Opening a sheet either parses its part into an XML
 * tree or, where the stream can take the part, puts the tree off and lets cell values gather in
 * heldCells. The flush then streams the held values into the text, or falls back to the tree,
 * sorts cells, recomputes the dimension and stores the serialized text as the part's override.
 * Anything that needs the tree goes through SheetDocument, which builds it on first demand and
 * replays the held values. Row lookups share a cached index of node handles, valid only for the
 * current tree, so replacing the tree or removing a row must update or drop it.
 */
#include "xlsx/XlsxSheetXml.h"

#include "xlsx/XlsxCells.h"
#include "xlsx/XlsxPackage.h"
#include "xlsx/XlsxSheetStream.h"
#include "xlsx/XlsxXml.h"
#include "xlsx/XlsxText.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <cstring>

namespace {

// CT_Worksheet, in schema order.
constexpr std::array<const char*, 38> kWorksheetOrder = {"sheetPr",
                                                         "dimension",
                                                         "sheetViews",
                                                         "sheetFormatPr",
                                                         "cols",
                                                         "sheetData",
                                                         "sheetCalcPr",
                                                         "sheetProtection",
                                                         "protectedRanges",
                                                         "scenarios",
                                                         "autoFilter",
                                                         "sortState",
                                                         "dataConsolidate",
                                                         "customSheetViews",
                                                         "mergeCells",
                                                         "phoneticPr",
                                                         "conditionalFormatting",
                                                         "dataValidations",
                                                         "hyperlinks",
                                                         "printOptions",
                                                         "pageMargins",
                                                         "pageSetup",
                                                         "headerFooter",
                                                         "rowBreaks",
                                                         "colBreaks",
                                                         "customProperties",
                                                         "cellWatches",
                                                         "ignoredErrors",
                                                         "smartTags",
                                                         "drawing",
                                                         "legacyDrawing",
                                                         "legacyDrawingHF",
                                                         "picture",
                                                         "oleObjects",
                                                         "controls",
                                                         "webPublishItems",
                                                         "tableParts",
                                                         "extLst"};

// The number as the file writes it, 1-based; a missing or non-numeric "r" gives 0. Callers hold
// 0-based rows and add 1 before they compare.
std::int32_t RowNumber(pugi::xml_node row)
{
    return row.attribute("r").as_int(0);
}

// Takes the attribute or appends it at the end, so setting a value twice never leaves two
// attributes of one name.
pugi::xml_attribute Attr(pugi::xml_node element, const char* name)
{
    pugi::xml_attribute a = element.attribute(name);
    return a ? a : element.append_attribute(name);
}

// Just the four characters XML counts as white space; a no-break space, for one, is not blank
// here.
bool IsBlank(QChar c)
{
    const char16_t u = c.unicode();
    return u == ' ' || u == '\t' || u == '\n' || u == '\r';
}

// Existing sheetData, or a new one in its schema place; empty without "worksheet".
pugi::xml_node SheetData(pugi::xml_document& doc, bool create)
{
    pugi::xml_node ws = doc.child("worksheet");
    if (!ws)
        return {};
    pugi::xml_node data = ws.child("sheetData");
    if (!data && create)
        data = GetOrInsertWorksheetChild(doc, "sheetData");
    return data;
}

// A null `before` means the end of sheetData. `row` is 0-based and widened before the 1 is added,
// so the largest int32 does not overflow.
pugi::xml_node NewRowBefore(pugi::xml_node sheetData, pugi::xml_node before, std::int32_t row)
{
    pugi::xml_node node =
        before ? sheetData.insert_child_before("row", before) : sheetData.append_child("row");
    node.append_attribute("r").set_value(static_cast<long long>(row) + 1);
    return node;
}

// Compares the reference as text, so "b2" or "$B$2" would not match "B2". That works on an opened
// sheet because MakeReferencesConsistent has rewritten the references into the form
// FormatCellReference gives.
pugi::xml_node FindCellInRow(pugi::xml_node rowNode, const std::string& ref)
{
    for (pugi::xml_node c = rowNode.child("c"); c; c = c.next_sibling("c")) {
        if (ref == c.attribute("r").value())
            return c;
    }
    return {};
}

// Walks the row once, looking for the cell and for its place together. With A1 and C1 present,
// asking for B1 stops at C1 (column 2 > 1) and inserts before it; with no higher column the cell
// goes to the end of the row. A null row gives a null cell, which lets callers pass on a failed
// row lookup unchecked.
pugi::xml_node GetOrCreateCellInRow(pugi::xml_node rowNode, std::int32_t row, std::int32_t column)
{
    if (!rowNode)
        return {};
    const std::string ref = FormatCellReference(row, column);
    for (pugi::xml_node c = rowNode.child("c"); c; c = c.next_sibling("c")) {
        const char* r = c.attribute("r").value();
        if (ref == r)
            return c;
        // A cell whose reference does not parse is stepped over: it neither matches nor marks a
        // place to insert.
        std::int32_t cr = 0, cc = 0;
        if (ParseCellReference(r, cr, cc) && cc > column) {
            pugi::xml_node cell = rowNode.insert_child_before("c", c);
            cell.append_attribute("r").set_value(ref.c_str());
            return cell;
        }
    }
    pugi::xml_node cell = rowNode.append_child("c");
    cell.append_attribute("r").set_value(ref.c_str());
    return cell;
}

// Builds the map from 1-based row number to node in one walk and then keeps it until it is
// invalidated. It does not create a missing sheetData; GetOrCreateRowNode does that when a row is
// really needed.
void EnsureRowIndex(XlsxPackage& package)
{
    // A document built now invalidates the index; it is built before the index is looked at.
    pugi::xml_document& doc = SheetDocument(package);
    XlsxSheetRowIndex& index = package.rowIndex;
    if (index.valid)
        return;
    index.rows.clear();
    index.ascending = true;
    index.sheetData = SheetData(doc, false);
    // Lower than any row number, so the first row cannot clear `ascending`, even when its number
    // reads as 0.
    std::int32_t previous = INT_MIN;
    for (pugi::xml_node row = index.sheetData.child("row"); row; row = row.next_sibling("row")) {
        const std::int32_t n = RowNumber(row);
        // Equal numbers count as out of order too. `ascending` therefore also promises that
        // numbers are unique, which RemoveSheetRowNode relies on.
        if (n <= previous)
            index.ascending = false;
        previous = n;
        index.rows.emplace(n, row);  // the first row of a number wins, as a document walk finds
    }
    index.valid = true;
}

// Characters that carry a name or number on. Bytes from 0x80 up belong to UTF-8 sequences, so
// letters outside ASCII keep a name in one piece; "$" is left out because it can begin a
// reference.
bool IsNameChar(char ch)
{
    return (ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z') || (ch >= '0' && ch <= '9') || ch == '_'
           || ch == '.' || ch == '\\' || static_cast<unsigned char>(ch) >= 0x80;
}

bool IsLetter(char ch)
{
    return (ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z');
}
bool IsDigit(char ch)
{
    return ch >= '0' && ch <= '9';
}

// One column or row part of a reference: optional "$", then letters (column) or digits (row).
struct RefPart {
    bool absolute = false;
    std::int64_t value = 0;  // 0-based
    // Index of the first character after the part, where the caller goes on reading.
    size_t end = 0;
};

// Reads up to three letters as a base-26 number with digits 1 to 26: "AB" gives 1 * 26 + 2 = 28,
// stored 0-based as 27. A fourth letter makes it a name, not a column. On failure `value` and
// `end` are left alone, but `absolute` may have changed. The sheet's width is not checked here;
// ColumnText does that after the shift.
bool ReadColumnPart(const std::string& f, size_t i, RefPart& part)
{
    part.absolute = i < f.size() && f[i] == '$';
    if (part.absolute)
        ++i;
    size_t start = i;
    std::int64_t v = 0;
    while (i < f.size() && IsLetter(f[i]) && i - start < 3) {
        // Clearing bit 0x20 turns a lower-case ASCII letter into its capital, so "b" and "B" both
        // count as 2.
        v = v * 26 + ((f[i] & ~0x20) - 'A' + 1);
        ++i;
    }
    if (i == start || (i < f.size() && IsLetter(f[i])))
        return false;
    part.value = v - 1;
    part.end = i;
    return true;
}

// The row counterpart of ReadColumnPart: one to eight digits, so the value stays small, and a
// ninth digit rejects the text. Row 0 is refused because references count from 1; "$12" gives
// absolute and value 11.
bool ReadRowPart(const std::string& f, size_t i, RefPart& part)
{
    part.absolute = i < f.size() && f[i] == '$';
    if (part.absolute)
        ++i;
    size_t start = i;
    std::int64_t v = 0;
    while (i < f.size() && IsDigit(f[i]) && i - start < 8)
        v = v * 10 + (f[i++] - '0');
    if (i == start || (i < f.size() && IsDigit(f[i])) || v < 1)
        return false;
    part.value = v - 1;
    part.end = i;
    return true;
}

// The column after the shift, with its "$" kept. A result off the sheet only raises `bad`, which
// is never cleared here, so one flag can gather the outcome of a whole reference; the caller then
// throws the text away.
std::string ColumnText(const RefPart& p, std::int64_t delta, bool& bad)
{
    std::int64_t v = p.absolute ? p.value : p.value + delta;
    if (v < 0 || v >= kXlsxMaxColumns)
        bad = true;
    // Formatted as a cell of row 0, so the text ends in a single "1" that is cut off below: column
    // 27 gives "AB1" and then "AB".
    const std::string ref = FormatCellReference(0, static_cast<std::int32_t>(v));
    std::string out(p.absolute ? 1 : 0, '$');
    out.append(ref, 0, ref.size() - 1);
    return out;
}

// Works as ColumnText does, for rows: value 4 with a delta of 2 is written "7", and "$5" stays
// "$5" whatever the delta.
std::string RowText(const RefPart& p, std::int64_t delta, bool& bad)
{
    std::int64_t v = p.absolute ? p.value : p.value + delta;
    if (v < 0 || v >= kXlsxMaxRows)
        bad = true;
    std::string out(p.absolute ? 1 : 0, '$');
    out += std::to_string(v + 1);
    return out;
}

// A formula of a shared group, moved from its anchor cell by (dr, dc): relative references
// shift, absolute ones stay, texts, sheet names, structured references and function names
// are copied. A reference moved off the sheet becomes #REF!.
std::string TranslateFormula(const std::string& f, std::int64_t dr, std::int64_t dc)
{
    std::string out;
    size_t i = 0;
    while (i < f.size()) {
        const char ch = f[i];
        if (ch == '"' || ch == '\'') {  // text literal or quoted sheet name, doubled quotes inside
            size_t j = i + 1;
            while (j < f.size()) {
                if (f[j] == ch) {
                    // A doubled quote stands for one quote inside the text, so it is skipped as a
                    // pair; otherwise the literal would end early and the rest of it would be read
                    // as references.
                    if (j + 1 < f.size() && f[j + 1] == ch) {
                        j += 2;
                        continue;
                    }
                    break;
                }
                ++j;
            }
            // Takes in the closing quote; the limit covers a literal that runs to the end of the
            // formula without one.
            j = std::min(j + 1, f.size());
            out.append(f, i, j - i);
            i = j;
            continue;
        }
        if (ch == '[') {  // structured reference or external book index
            // Brackets nest in structured references: in "[[#This Row],[Qty]]" the depth goes 1,
            // 2, 1, 2, 1, 0, and the copy ends only at the last bracket.
            size_t depth = 0, j = i;
            for (; j < f.size(); ++j) {
                if (f[j] == '[')
                    ++depth;
                if (f[j] == ']' && --depth == 0)
                    break;
            }
            j = std::min(j + 1, f.size());
            out.append(f, i, j - i);
            i = j;
            continue;
        }
        // A reference can start only where no name or number is still running.
        const bool boundary = i == 0 || !IsNameChar(f[i - 1]);
        if (boundary && (ch == '$' || IsLetter(ch) || IsDigit(ch))) {
            bool bad = false;
            std::string text;
            size_t end = 0;
            RefPart a, b;
            if (ReadColumnPart(f, i, a)) {
                // A failed attempt leaves `end` at 0, which sends the token to the copy below.
                // "SUM(" gets that far: SUM reads as a column, but neither a row nor a colon
                // follows.
                if (ReadRowPart(f, a.end, b)) {  // A1
                    text = ColumnText(a, dc, bad) + RowText(b, dr, bad);
                    end = b.end;
                } else if (a.end < f.size() && f[a.end] == ':' && ReadColumnPart(f, a.end + 1, b)
                           && !(b.end < f.size() && (IsDigit(f[b.end]) || f[b.end] == '$'))) {  // A:C
                    text = ColumnText(a, dc, bad) + ":" + ColumnText(b, dc, bad);
                    end = b.end;
                }
            } else if (ReadRowPart(f, i, a) && a.end < f.size() && f[a.end] == ':'
                       && ReadRowPart(f, a.end + 1, b)) {  // 1:3
                text = RowText(a, dr, bad) + ":" + RowText(b, dr, bad);
                end = b.end;
            }
            // Not a reference when a name, a call or a sheet prefix goes on from there.
            if (end > 0 && !(end < f.size() && (IsNameChar(f[end]) || f[end] == '(' || f[end] == '!'))) {
                out += bad ? std::string("#REF!") : text;
                i = end;
                continue;
            }
        }
        // Copy a whole name or number, so that its tail is never taken for a reference.
        size_t j = i + 1;
        if (IsNameChar(ch) || ch == '$') {
            while (j < f.size() && (IsNameChar(f[j]) || f[j] == '$'))
                ++j;
        }
        // Appends the whole token, or just the one character when it is an operator, bracket or
        // blank, so `i` moves on in every round.
        out.append(f, i, j - i);
        i = j;
    }
    return out;
}

// The anchor of a shared formula is being rewritten or removed: its followers would lose
// their formula, so each of them gets the formula written out in full.
void UnshareFormula(XlsxPackage& package, pugi::xml_node cell, pugi::xml_node f)
{
    // Both texts are copied out, since they are used throughout the loop while other nodes are
    // being edited.
    const std::string si = f.attribute("si").value();
    const std::string formula = f.text().get();
    std::int32_t mr = 0, mc = 0, r1 = 0, r2 = 0, c1 = 0, c2 = 0;
    if (si.empty() || formula.empty() || !ParseCellReference(cell.attribute("r").value(), mr, mc)
        || !ParseRangeReference(f.attribute("ref").value(), r1, r2, c1, c2)) {
        return;
    }
    for (std::int32_t r = r1; r <= r2; ++r) {
        // Goes through the row index, which does not create rows: a row missing from the range
        // gives a null node and the inner loop does not run.
        pugi::xml_node row = FindRowNode(package, r);
        for (pugi::xml_node c = row.child("c"); c; c = c.next_sibling("c")) {
            pugi::xml_node cf = c.child("f");
            // A follower is a shared formula of the same group with no text of its own. A cell
            // that has text keeps it.
            if (c == cell || !cf || si != cf.attribute("si").value()
                || std::strcmp(cf.attribute("t").value(), "shared") != 0 || *cf.text().get()) {
                continue;
            }
            std::int32_t cr = 0, cc = 0;
            if (!ParseCellReference(c.attribute("r").value(), cr, cc) || cc < c1 || cc > c2)
                continue;
            // With these gone the cell holds an ordinary formula and no longer depends on the
            // group, so the anchor can be rewritten.
            cf.remove_attribute("t");
            cf.remove_attribute("si");
            cf.remove_attribute("ref");
            cf.text().set(TranslateFormula(formula, static_cast<std::int64_t>(cr) - mr,
                                           static_cast<std::int64_t>(cc) - mc)
                              .c_str());
        }
    }
}

// While the open worksheet's document is put off, a cell value waits for the flush, which
// writes it as the text streams through. A cell off the sheet goes to the document patch.
bool HoldCellPatch(XlsxPackage& package, std::int32_t row, std::int32_t column, XlsxEditedCell cell)
{
    if (!package.sheetDocDeferred || row >= kXlsxMaxRows || column >= kXlsxMaxColumns)
        return false;
    if (row >= 0 && column >= 0)
        package.heldCells[MakeCellKey(row, column)] = std::move(cell);
    return true;
}

// Cell writers share this: the cell taken or created, emptied, its formula noted.
pugi::xml_node PrepareCell(XlsxPackage& package, std::int32_t row, std::int32_t column)
{
    if (row < 0 || column < 0)
        return {};
    pugi::xml_node cell = GetOrCreateCellNode(package, row, column);
    if (cell) {
        ResetPatchedCellNode(package, cell);
        package.cellsChanged = true;
    }
    return cell;
}

// Cell references made to name their own rows; rows without a usable number follow the
// previous one.
void MakeReferencesConsistent(pugi::xml_document& doc)
{
    pugi::xml_node data = GetOrInsertWorksheetChild(doc, "sheetData");
    if (!data)
        return;
    std::int64_t previousNumber = 0;
    for (pugi::xml_node row = data.child("row"); row; row = row.next_sibling("row")) {
        const int n = row.attribute("r").as_int(0);
        std::int32_t index = 0;
        if (n >= 1) {
            index = n - 1;
        } else {
            // A row without a number takes it from the first of its cells whose reference parses.
            bool found = false;
            for (pugi::xml_node c = row.child("c"); c && !found; c = c.next_sibling("c")) {
                std::int32_t r = 0, col = 0;
                if (ParseCellReference(c.attribute("r").value(), r, col)) {
                    index = r;
                    found = true;
                }
            }
            if (!found)
                index = static_cast<std::int32_t>(std::min<std::int64_t>(previousNumber, INT_MAX - 1));
        }
        const std::string number = std::to_string(static_cast<std::int64_t>(index) + 1);
        pugi::xml_attribute ra = Attr(row, "r");
        if (number != ra.value())
            ra.set_value(number.c_str());
        previousNumber = static_cast<std::int64_t>(index) + 1;

        // The column for a cell without a usable reference: one past the cell before it, or 0 at
        // the start of the row. In row 3, "B3" followed by an unnamed cell gives "C3".
        std::int32_t running = 0;
        for (pugi::xml_node c = row.child("c"); c; c = c.next_sibling("c")) {
            pugi::xml_attribute ca = Attr(c, "r");
            std::int32_t r = 0, col = 0;
            if (!ParseCellReference(ca.value(), r, col))
                col = running;
            const std::string ref = FormatCellReference(index, col);
            if (ref != ca.value())
                ca.set_value(ref.c_str());
            running = col + 1;
        }
    }
}

// The open worksheet's text parsed into its document, prefixed names made plain and references
// made consistent.
bool ParseOpenSheet(XlsxPackage& package)
{
    package.sheetDoc.reset();
    // Both indexes belong to the tree just reset, and the row index holds handles into it, so they
    // are dropped before anything can fail and return.
    InvalidateSheetRowIndex(package);
    InvalidateSheetMergeIndex(package);
    if (!MakePartText(package, package.openPartName))
        return false;
    if (const std::string* text = FindTextOverride(package, package.openPartName)) {
        package.openPartBytes = text->size();
        if (!ParseXlsxXmlText(*text, package.sheetDoc)) {
            package.error = QStringLiteral("failed to parse patched worksheet XML");
            return false;
        }
    } else {
        // The part's length is taken as the growth of the reader's running total. It serves the
        // flush as a size estimate for the text it writes.
        const std::uint64_t before = package.reader ? package.reader->inflatedTotal : 0;
        if (!ReadPackageXmlPart(package, package.openPartName, package.sheetDoc))
            return false;
        package.openPartBytes = package.reader ? package.reader->inflatedTotal - before : 0;
    }
    // Has to come before MakeReferencesConsistent, which looks for "worksheet", "row" and "c" by
    // their plain names.
    if (!DropXlsxNamespacePrefix(package.sheetDoc, XlsxXmlVocabulary::SpreadsheetMl)) {
        package.error =
            QStringLiteral("unsupported namespaces in xlsx part: ") + Utf8ToWide(package.openPartName);
        return false;
    }
    MakeReferencesConsistent(package.sheetDoc);
    return true;
}

}  // namespace

QString SheetIndexOutOfRange(std::int32_t index)
{
    return QStringLiteral("sheet index out of range: ") + QString::number(index);
}

// The package holds one open sheet, so the one before it is flushed first, and a failed flush
// leaves it open. The sheet counts as dirty from opening on, not from its first patch, which is
// why the writers do not set the flag themselves.
bool OpenSheetForPatch(XlsxPackage& package, std::int32_t index, XlsxSheetDocument document)
{
    if (!FlushSheetXml(package))
        return false;
    package.sheetDocDeferred = false;
    package.heldCells.clear();
    package.sheetDocFailure.clear();
    if (index < 0 || index >= static_cast<std::int32_t>(package.sheets.size())) {
        package.error = SheetIndexOutOfRange(index);
        return false;
    }
    package.openSheetIndex = index;
    package.openPartName = package.sheets[static_cast<size_t>(index)].partPath;
    package.sheetDoc.reset();
    InvalidateSheetRowIndex(package);
    InvalidateSheetMergeIndex(package);
    // A part the stream takes on needs no document while only cell values are patched.
    std::uint64_t bytes = 0;
    // The part is read through only when the caller allows the delay; a caller that asks for the
    // document at once goes straight to the parse.
    if (document == XlsxSheetDocument::WhenNeeded && SheetPartStreams(package, index, bytes)) {
        package.openPartBytes = bytes;
        package.sheetDocDeferred = true;
    } else if (!ParseOpenSheet(package)) {
        return false;
    }
    package.dirty = true;
    return true;
}

// The way to the tree for all code that reads or changes it, since the sheetDoc field may be empty
// while the sheet is deferred. After a failed parse it returns an empty document: lookups then
// give null nodes, the writers do nothing, and the stored failure surfaces in the flush.
pugi::xml_document& SheetDocument(XlsxPackage& package)
{
    // The flag is lowered before the parse and the replay. The Patch functions called below ask
    // for it again, and if it were still set they would put the values back on hold instead of
    // writing them.
    if (!package.sheetDocDeferred)
        return package.sheetDoc;
    package.sheetDocDeferred = false;
    std::map<std::int64_t, XlsxEditedCell> held;
    // Moved out first, so the replay walks a map that nothing else touches.
    held.swap(package.heldCells);
    // The stream's look found the part sound; a parse that fails anyway leaves the document
    // empty, and the flush reports it rather than saving without the sheet's patches.
    if (!ParseOpenSheet(package)) {
        package.sheetDoc.reset();
        package.sheetDocFailure = package.error;
        return package.sheetDoc;
    }
    // Only the value writers hold cells: clearing one builds the document first.
    for (const auto& [key, cell] : held) {
        const std::int32_t row = CellKeyRow(key);
        const std::int32_t column = CellKeyColumn(key);
        // Replaying through the ordinary writers gives held values the same treatment as direct
        // ones: formulas noted, followers unshared, dimension extended.
        switch (cell.kind) {
        case XlsxCellKind::Boolean: PatchBoolCell(package, row, column, cell.boolValue); break;
        case XlsxCellKind::Text: PatchInlineStringCell(package, row, column, cell.text); break;
        case XlsxCellKind::Number: PatchNumberCell(package, row, column, cell.number); break;
        case XlsxCellKind::Empty: break;
        }
    }
    return package.sheetDoc;
}

// Returns true with nothing to do when the sheet is clean. A deferred sheet is tried on the stream
// first; any other, or one the stream refuses, is written from its tree. False means the sheet's
// patches were not written, with the reason in package.error.
bool FlushSheetXml(XlsxPackage& package)
{
    if (!package.dirty)
        return true;
    if (package.sheetDocDeferred) {
        // Only cell values were patched: they are written as the text streams through, as a
        // workbook save writes them. The stream leaves alone a part that is open.
        package.dirty = false;
        if (StreamSheetCellEdits(package, package.openSheetIndex, package.heldCells)
            == XlsxStreamPatch::Patched) {
            package.sheetDocDeferred = false;
            package.heldCells.clear();
            return true;
        }
        package.dirty = true;
        // The stream refused and left the package as it was, so the tree is built with the held
        // cells replayed, and the code goes on as for a sheet that was never deferred. If that
        // parse fails, the check below catches it.
        SheetDocument(package);
    }
    if (!package.sheetDocFailure.isEmpty()) {
        // Nothing of the sheet is written back, and the save must not pass for a whole one.
        package.error = package.sheetDocFailure;
        package.sheetDocFailure.clear();
        package.dirty = false;
        // With both the failure and the dirty flag cleared, the failure is reported by one flush
        // only.
        return false;
    }
    pugi::xml_document& doc = package.sheetDoc;
    if (doc.child("worksheet")) {
        pugi::xml_node data = GetOrInsertWorksheetChild(doc, "sheetData");
        for (pugi::xml_node row = data.child("row"); row; row = row.next_sibling("row")) {
            std::vector<pugi::xml_node> cells;
            bool ordered = true;
            // The lowest key, so the first cell passes. Cells of equal column also count as
            // ordered, and one without a usable reference has the highest key and passes only at
            // the end of the row.
            std::int32_t previous = INT32_MIN;
            for (pugi::xml_node c = row.child("c"); c; c = c.next_sibling("c")) {
                const std::int32_t key = CellColumnKey(c);
                if (key < previous)
                    ordered = false;
                previous = key;
                cells.push_back(c);
            }
            if (ordered)
                continue;
            // Cells sorted by column, then every other child in its order. Moving keeps the
            // row element itself, so the row index stays valid.
            std::vector<pugi::xml_node> others;
            // Collected before anything moves, because moving a node changes the sibling links
            // this loop follows.
            for (pugi::xml_node n = row.first_child(); n; n = n.next_sibling()) {
                if (!(n.type() == pugi::node_element && std::string_view(n.name()) == "c"))
                    others.push_back(n);
            }
            SortRowCells(cells);
            // Each move puts a node at the end of the row. Once every child has been moved, the
            // row reads as the sorted cells followed by the others.
            for (pugi::xml_node c : cells)
                row.append_move(c);
            for (pugi::xml_node n : others)
                row.append_move(n);
        }
        // Recomputed from the cells, so the stored range is exact even where the patches had only
        // widened it.
        UpdateSheetDimension(doc);
    }
    // A worksheet goes without indentation: a sheet of a million cells would grow to several
    // times its size, and a reader keeping blank text (as this one does) holds every blank.
    // Patches seldom grow a sheet by a quarter; room made up front and never written costs
    // no memory, while a text grown step by step is copied and its pages touched again.
    const std::uint64_t expected = package.openPartBytes + package.openPartBytes / 4;
    // The stored override is what ParseOpenSheet looks for first when the sheet is opened again.
    SetTextOverride(
        package, package.openPartName,
        SerializeXmlDocument(doc, XlsxXmlLayout::Compact,
                             static_cast<std::size_t>(std::min<std::uint64_t>(expected, kXlsxMaxPartBytes))));
    package.dirty = false;
    return true;
}

// A position for comparing two names by schema order, not a place among the actual children; -1
// for a name outside the list.
int WorksheetChildOrder(std::string_view name)
{
    for (size_t i = 0; i < kWorksheetOrder.size(); ++i) {
        if (name == kWorksheetOrder[i])
            return static_cast<int>(i);
    }
    return -1;
}

// Null when there is no worksheet or the name is not in the schema list, even if such a child
// exists. A new "dimension" in a sheet with sheetPr and sheetData goes after sheetPr; with no
// earlier element present it becomes the first child.
pugi::xml_node GetOrInsertWorksheetChild(pugi::xml_document& doc, const char* name)
{
    pugi::xml_node ws = doc.child("worksheet");
    if (!ws)
        return {};
    // Present already, as for every cell patched after the first: no order to work out.
    if (pugi::xml_node existing = ws.child(name)) {
        if (WorksheetChildOrder(name) >= 0)
            return existing;
    }
    const int order = WorksheetChildOrder(name);
    if (order < 0)
        return {};
    pugi::xml_node lastBefore;
    for (pugi::xml_node child = ws.first_child(); child; child = child.next_sibling()) {
        if (child.type() != pugi::node_element)
            continue;
        // Elements of unknown name give -1 and are passed over, so they do not shift the place.
        const int o = WorksheetChildOrder(child.name());
        if (o >= 0 && o < order)
            lastBefore = child;
    }
    return lastBefore ? ws.insert_child_after(name, lastBefore) : ws.prepend_child(name);
}

// Needed whenever the tree is replaced or rows change behind the index, because it holds node
// handles. The next lookup by package builds it anew.
void InvalidateSheetRowIndex(XlsxPackage& package)
{
    package.rowIndex.valid = false;
    package.rowIndex.rows.clear();
    package.rowIndex.sheetData = pugi::xml_node();
}

// The merge counterpart of InvalidateSheetRowIndex, called at the same two points where the tree
// is replaced.
void InvalidateSheetMergeIndex(XlsxPackage& package)
{
    package.mergeIndex.valid = false;
    package.mergeIndex.refs.clear();
    package.mergeIndex.wideByAnchor.clear();
}

// The index is settled before the node is removed, while its number can still be read. Where
// numbers may repeat, erasing the entry would hide a second row of that number, so the whole index
// is dropped and the next lookup finds the remaining one.
void RemoveSheetRowNode(XlsxPackage& package, pugi::xml_node row)
{
    if (!row || !row.parent())
        return;
    XlsxSheetRowIndex& index = package.rowIndex;
    if (index.valid) {
        auto it = index.rows.find(RowNumber(row));
        // With strictly ascending numbers no other row shares this one's number.
        if (index.ascending && it != index.rows.end() && it->second == row) {
            index.rows.erase(it);
        } else {
            InvalidateSheetRowIndex(package);
        }
    }
    row.parent().remove_child(row);
}

// Walks the rows from the start, with no index. It may insert an empty sheetData but does not
// create the row. The 64-bit comparison keeps row + 1 from overflowing.
pugi::xml_node FindRowNode(pugi::xml_document& doc, std::int32_t row)
{
    if (row < 0)
        return {};
    pugi::xml_node data = SheetData(doc, true);
    const std::int64_t wanted = static_cast<std::int64_t>(row) + 1;
    for (pugi::xml_node r = data.child("row"); r; r = r.next_sibling("row")) {
        if (RowNumber(r) == wanted)
            return r;
    }
    return {};
}

// Expects ascending rows, since it stops at the first higher number and inserts there. A row added
// this way is unknown to the package's row index until it is entered there, as the package
// overload does after calling this one.
pugi::xml_node GetOrCreateRowNode(pugi::xml_document& doc, std::int32_t row)
{
    if (row < 0)
        return {};
    pugi::xml_node data = SheetData(doc, true);
    if (!data)
        return {};
    const std::int64_t wanted = static_cast<std::int64_t>(row) + 1;
    for (pugi::xml_node r = data.child("row"); r; r = r.next_sibling("row")) {
        const std::int64_t n = RowNumber(r);
        if (n == wanted)
            return r;
        if (n > wanted)
            return NewRowBefore(data, r, row);
    }
    return NewRowBefore(data, pugi::xml_node(), row);
}

// Looks the row up in the index instead of walking. INT_MAX is refused because the key is row + 1
// in 32 bits.
pugi::xml_node FindRowNode(XlsxPackage& package, std::int32_t row)
{
    if (row < 0 || row == INT_MAX)
        return {};
    EnsureRowIndex(package);
    auto it = package.rowIndex.rows.find(row + 1);
    return it == package.rowIndex.rows.end() ? pugi::xml_node() : it->second;
}

// Returns the indexed row or inserts one and enters it in the index, so a run of patches does not
// rebuild the index for each new row.
pugi::xml_node GetOrCreateRowNode(XlsxPackage& package, std::int32_t row)
{
    if (row < 0 || row == INT_MAX)
        return {};
    EnsureRowIndex(package);
    XlsxSheetRowIndex& index = package.rowIndex;
    auto found = index.rows.find(row + 1);
    if (found != index.rows.end())
        return found->second;
    // The index was built without creating sheetData, so a sheet that lacks the element gets it
    // here, with its first new row.
    if (!index.sheetData) {
        index.sheetData = SheetData(SheetDocument(package), true);
        if (!index.sheetData)
            return {};
    }
    pugi::xml_node node;
    if (index.ascending) {
        // The first higher number marks the place: with rows 1, 4 and 9, a new row 5 goes before
        // 9. Placed there it keeps the numbers ascending, so the flag stays right.
        auto next = index.rows.upper_bound(row + 1);
        node = NewRowBefore(index.sheetData, next == index.rows.end() ? pugi::xml_node() : next->second, row);
    } else {
        node = GetOrCreateRowNode(SheetDocument(package), row);  // rows out of order: walk them
    }
    index.rows.emplace(row + 1, node);
    return node;
}

// For a document without a package: finds the row by walking and leaves the row index out of it.
pugi::xml_node FindCellNode(pugi::xml_document& doc, std::int32_t row, std::int32_t column)
{
    if (column < 0)
        return {};
    pugi::xml_node r = FindRowNode(doc, row);
    return r ? FindCellInRow(r, FormatCellReference(row, column)) : pugi::xml_node();
}

pugi::xml_node GetOrCreateCellNode(pugi::xml_document& doc, std::int32_t row, std::int32_t column)
{
    if (row < 0 || column < 0)
        return {};
    return GetOrCreateCellInRow(GetOrCreateRowNode(doc, row), row, column);
}

// For the open sheet: the row comes from the index, and only the row's own cells are walked. A
// sheet whose tree was put off gets it built here.
pugi::xml_node FindCellNode(XlsxPackage& package, std::int32_t row, std::int32_t column)
{
    if (column < 0)
        return {};
    pugi::xml_node r = FindRowNode(package, row);
    return r ? FindCellInRow(r, FormatCellReference(row, column)) : pugi::xml_node();
}

pugi::xml_node GetOrCreateCellNode(XlsxPackage& package, std::int32_t row, std::int32_t column)
{
    if (row < 0 || column < 0)
        return {};
    return GetOrCreateCellInRow(GetOrCreateRowNode(package, row), row, column);
}

// Empties the cell but keeps its reference and style: r="B2" s="3" t="s" is left with r="B2"
// s="3". Dropping "t" matters because a type left over from the old value would misread the new
// one.
void ResetCellNode(pugi::xml_node cell)
{
    if (!cell)
        return;
    cell.remove_children();
    pugi::xml_attribute first = cell.first_attribute();
    if (first && std::strcmp(first.name(), "r") == 0) {
        // "r" leads already, as written almost everywhere: drop what follows it except the
        // first "s", when that has a value. No copies of the texts.
        bool sawS = false;
        for (pugi::xml_attribute a = first.next_attribute(); a;) {
            // Taken before the removal, after which `a` can no longer lead to its neighbour.
            const pugi::xml_attribute next = a.next_attribute();
            const bool isS = std::strcmp(a.name(), "s") == 0;
            if (!(isS && !sawS && *a.value()))
                cell.remove_attribute(a);
            sawS = sawS || isS;
            a = next;
        }
        return;
    }
    // Copied because the attributes holding these texts are removed before they are written back
    // with "r" in front.
    const std::string r = cell.attribute("r").value();
    const std::string s = cell.attribute("s").value();
    while (cell.first_attribute())
        cell.remove_attribute(cell.first_attribute());
    cell.append_attribute("r").set_value(r.c_str());
    if (!s.empty())
        cell.append_attribute("s").set_value(s.c_str());
}

// Call it before the cell is emptied: it reads the "f" element, and for a shared formula hands the
// text on to the followers.
void NoteCellFormulaDropped(XlsxPackage& package, pugi::xml_node cell)
{
    pugi::xml_node f = cell.child("f");
    if (!f)
        return;
    package.formulaDropped = true;
    if (std::strcmp(f.attribute("t").value(), "shared") == 0)
        UnshareFormula(package, cell, f);
}

// The order is fixed: the formula is noted first, because ResetCellNode deletes the element it is
// read from.
void ResetPatchedCellNode(XlsxPackage& package, pugi::xml_node cell)
{
    NoteCellFormulaDropped(package, cell);
    ResetCellNode(cell);
}

// A cell without a usable reference gets the highest key, so sorting puts it after the cells that
// have one.
std::int32_t CellColumnKey(pugi::xml_node cell)
{
    std::int32_t row = 0, column = 0;
    if (!ParseCellReference(cell.attribute("r").value(), row, column))
        return INT32_MAX;
    return column;
}

// Keys are worked out once per cell rather than in each comparison, and the stable sort keeps
// cells of the same column in their order.
void SortRowCells(std::vector<pugi::xml_node>& cells)
{
    std::vector<std::pair<std::int32_t, pugi::xml_node>> keyed;
    keyed.reserve(cells.size());
    for (pugi::xml_node c : cells)
        keyed.emplace_back(CellColumnKey(c), c);
    std::stable_sort(keyed.begin(), keyed.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    for (size_t i = 0; i < cells.size(); ++i)
        cells[i] = keyed[i].second;
}

// Only widens the range, so it costs no walk over the cells: "A1:C5" with B10 added (row 9, column
// 1) becomes "A1:C10". A missing or unreadable reference is replaced by the given range. Bounds
// are 0-based and inclusive.
void ExtendSheetDimension(pugi::xml_document& doc, std::int32_t r1, std::int32_t r2, std::int32_t c1,
                          std::int32_t c2)
{
    pugi::xml_node dim = GetOrInsertWorksheetChild(doc, "dimension");
    if (!dim)
        return;
    std::int32_t a = 0, b = 0, c = 0, d = 0;
    if (ParseRangeReference(dim.attribute("ref").value(), a, b, c, d)) {
        r1 = std::min(r1, a);
        r2 = std::max(r2, b);
        c1 = std::min(c1, c);
        c2 = std::max(c2, d);
    }
    Attr(dim, "ref").set_value(FormatRangeReference(r1, r2, c1, c2).c_str());
}

// Computes the range from every cell whose reference parses, so unlike ExtendSheetDimension it can
// also shrink it. Cells without a value count as well.
void UpdateSheetDimension(pugi::xml_document& doc)
{
    pugi::xml_node dim = GetOrInsertWorksheetChild(doc, "dimension");
    pugi::xml_node data = SheetData(doc, true);
    if (!dim || !data)
        return;
    std::int32_t r1 = INT32_MAX, r2 = INT32_MIN, c1 = INT32_MAX, c2 = INT32_MIN;
    for (pugi::xml_node row = data.child("row"); row; row = row.next_sibling("row")) {
        for (pugi::xml_node c = row.child("c"); c; c = c.next_sibling("c")) {
            std::int32_t r = 0, col = 0;
            if (!ParseCellReference(c.attribute("r").value(), r, col))
                continue;
            r1 = std::min(r1, r);
            r2 = std::max(r2, r);
            c1 = std::min(c1, col);
            c2 = std::max(c2, col);
        }
    }
    // r1 still at its start value means that no cell was found, and the range falls back to "A1".
    const std::string ref = r1 == INT32_MAX ? std::string("A1") : FormatRangeReference(r1, r2, c1, c2);
    Attr(dim, "ref").set_value(ref.c_str());
}

void SetIntAttribute(pugi::xml_node element, const char* name, std::int32_t value)
{
    if (!element)
        return;
    Attr(element, name).set_value(static_cast<long long>(value));
}

void SetNumberAttribute(pugi::xml_node element, const char* name, double value)
{
    if (!element)
        return;
    Attr(element, name).set_value(WideToUtf8(FormatNumberText(value)).c_str());
}

int CountChildElements(pugi::xml_node element, const char* name)
{
    int n = 0;
    for (pugi::xml_node c = element.child(name); c; c = c.next_sibling(name))
        ++n;
    return n;
}

// `n` counts from 0 among children of that name; a negative or too large one gives a null node.
pugi::xml_node NthChildElement(pugi::xml_node element, const char* name, int n)
{
    if (n < 0)
        return {};
    for (pugi::xml_node c = element.child(name); c; c = c.next_sibling(name)) {
        if (n-- == 0)
            return c;
    }
    return {};
}

// Call it after children are added or removed, as the attribute is a stored number that does not
// follow them.
void UpdateCountAttribute(pugi::xml_node element, const char* childName)
{
    SetIntAttribute(element, "count", CountChildElements(element, childName));
}

// Stores the text in the cell itself, so the shared string table needs no change. On a deferred
// sheet the value is only held, and the tree is not built.
void PatchInlineStringCell(XlsxPackage& package, std::int32_t row, std::int32_t column, const QString& text)
{
    if (HoldCellPatch(package, row, column, XlsxEditedCell{XlsxCellKind::Text, text}))
        return;
    pugi::xml_node cell = PrepareCell(package, row, column);
    if (!cell)
        return;
    cell.append_attribute("t").set_value("inlineStr");
    pugi::xml_node t = cell.append_child("is").append_child("t");
    // Without it a reader may drop the blanks at either end.
    if (!text.isEmpty() && (IsBlank(text.front()) || IsBlank(text.back())))
        t.append_attribute("xml:space").set_value("preserve");
    t.text().set(WideToUtf8(EscapeCellText(text)).c_str());
    ExtendSheetDimension(SheetDocument(package), row, row, column, column);
}

// Writes no "t" for a finite value, since a cell without a type is read as a number.
void PatchNumberCell(XlsxPackage& package, std::int32_t row, std::int32_t column, double value)
{
    if (HoldCellPatch(package, row, column, XlsxEditedCell{XlsxCellKind::Number, QString(), value}))
        return;
    pugi::xml_node cell = PrepareCell(package, row, column);
    if (!cell)
        return;
    if (std::isfinite(value)) {
        char text[64];
        // The length is handed on with the text, so the value ends where the formatter stopped.
        const std::size_t length = FormatNumberText(value, text, sizeof text);
        cell.append_child("v").text().set(text, length);
    } else {
        // A number cell cannot hold an infinity or NaN; show the error spreadsheets use.
        cell.append_attribute("t").set_value("e");
        cell.append_child("v").text().set("#NUM!");
    }
    ExtendSheetDimension(SheetDocument(package), row, row, column, column);
}

// The value is written as "1" or "0", which type "b" turns into TRUE or FALSE.
void PatchBoolCell(XlsxPackage& package, std::int32_t row, std::int32_t column, bool value)
{
    if (HoldCellPatch(package, row, column, XlsxEditedCell{XlsxCellKind::Boolean, QString(), 0.0, value}))
        return;
    pugi::xml_node cell = PrepareCell(package, row, column);
    if (!cell)
        return;
    cell.append_attribute("t").set_value("b");
    cell.append_child("v").text().set(value ? "1" : "0");
    ExtendSheetDimension(SheetDocument(package), row, row, column, column);
}

// Creates the row if needed. Row properties are not held back: on a deferred sheet the row lookup
// builds the tree and replays the held cells first. customHeight marks the height as set, so that
// a reader keeps it rather than fitting the row to its content.
void PatchRowHeight(XlsxPackage& package, std::int32_t row, double height)
{
    pugi::xml_node r = GetOrCreateRowNode(package, row);
    if (!r)
        return;
    SetNumberAttribute(r, "ht", height);
    SetIntAttribute(r, "customHeight", 1);
}

// Showing a row writes hidden="0" instead of removing the attribute, and creates the row if it
// does not exist. Like PatchRowHeight, it makes a deferred sheet build its tree.
void PatchRowHidden(XlsxPackage& package, std::int32_t row, bool hidden)
{
    pugi::xml_node r = GetOrCreateRowNode(package, row);
    if (!r)
        return;
    SetIntAttribute(r, "hidden", hidden ? 1 : 0);
}
