/*
 * Turns worksheet XML into an array of 16-byte cell records sorted by place, and keeps it
 * consistent while cells are edited and rows shift. A read sets the shared strings, then puts each
 * cell and its marks, then calls FinishRead; lookups use binary search and depend on the order it
 * restores. A record's textSource tells whether its data is a number's bits, a place in the arena,
 * a shared string index or an index into the own values, and texts are decoded only when asked
 * for. The remaining functions convert cell references and escaped texts, read the workbook's
 * sheet list and store the shared strings.
 */
#include "xlsx/XlsxCells.h"

#include "xlsx/XlsxText.h"
#include "xlsx/XlsxXml.h"

#include <algorithm>
#include <bit>
#include <climits>
#include <cstring>
#include <new>
#include <tuple>
#include <utility>

namespace {

const std::string kWorkbookPart = "xl/workbook.xml";
const std::string kWorkbookRelsPart = "xl/_rels/workbook.xml.rels";

bool IsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

}  // namespace

// Skips blanks, takes an optional sign and then digits up to the first other character: " -12abc"
// gives -12 and "3.7" gives 3. Without a digit it returns false and leaves value as it was.
bool ReadXlsxLeadingInteger(std::string_view s, std::int64_t& value)
{
    std::size_t i = 0;
    while (i < s.size() && IsBlank(s[i]))
        ++i;
    bool negative = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-'))
        negative = s[i++] == '-';
    std::int64_t v = 0;
    bool any = false;
    for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i) {
        any = true;
        const int d = s[i] - '0';
        // Tested before multiplying, as v * 10 + d fits only while v is at most (INT64_MAX - d) /
        // 10. Once saturated, v stays there for all further digits, and its negation still fits.
        if (v > (INT64_MAX - d) / 10)
            v = INT64_MAX;  // saturate, never overflow
        else
            v = v * 10 + d;
    }
    if (!any)
        return false;
    value = negative ? -v : v;
    return true;
}

namespace {

// An attribute read as an int32: 0 when absent, not a number or out of range.
std::int32_t AttributeInt(pugi::xml_node node, const char* name)
{
    std::int64_t v = 0;
    if (!ReadXlsxLeadingInteger(node.attribute(name).value(), v))
        return 0;
    if (v < INT32_MIN || v > INT32_MAX)
        return 0;
    return static_cast<std::int32_t>(v);
}

bool StartsWithXlFolder(std::string_view s)
{
    return s.size() >= 3 && (s[0] == 'x' || s[0] == 'X') && (s[1] == 'l' || s[1] == 'L') && s[2] == '/';
}

// Targets come from the package root or relative to xl: "/xl/worksheets/sheet1.xml" loses its
// slash and "worksheets/sheet1.xml" gets the folder in front, so both give the same part path. An
// empty target gives an empty path.
std::string SheetPartFromTarget(std::string_view target)
{
    if (target.empty())
        return std::string();
    while (!target.empty() && target.front() == '/')
        target.remove_prefix(1);
    if (StartsWithXlFolder(target))
        return std::string(target);
    return "xl/" + std::string(target);
}

// Reads a hexadecimal number from exactly four units the way wcstol(base 16) does; true only
// when all four are consumed.
bool ReadFourHexUnits(const QChar* p, char16_t& unit)
{
    int i = 0;
    auto isSpace = [](char16_t c) { return c == ' ' || (c >= 9 && c <= 13); };
    auto hexValue = [](char16_t c) -> int {
        if (c >= '0' && c <= '9')
            return c - '0';
        if (c >= 'a' && c <= 'f')
            return c - 'a' + 10;
        if (c >= 'A' && c <= 'F')
            return c - 'A' + 10;
        return -1;
    };
    while (i < 4 && isSpace(p[i].unicode()))
        ++i;
    bool negative = false;
    if (i < 4 && (p[i] == u'+' || p[i] == u'-'))
        negative = p[i++] == u'-';
    // The prefix is skipped only when a hexadecimal digit follows: "0x1F" gives 31. In "0xZ1" the
    // 0 is read as the number, the x ends the loop at i = 1, and the text is refused because not
    // all four units were used.
    if (i + 2 < 4 && p[i] == u'0' && (p[i + 1] == u'x' || p[i + 1] == u'X')
        && hexValue(p[i + 2].unicode()) >= 0)
        i += 2;
    long v = 0;
    bool any = false;
    while (i < 4) {
        const int d = hexValue(p[i].unicode());
        if (d < 0)
            break;
        v = v * 16 + d;
        any = true;
        ++i;
    }
    if (!any || i != 4)
        return false;
    // A minus sign is accepted as wcstol accepts it: "-001" gives -1, whose low 16 bits are
    // 0xFFFF.
    unit = static_cast<char16_t>(static_cast<unsigned long>(negative ? -v : v) & 0xFFFFu);
    return true;
}

// Gathers one c element into an XlsxCellSource and leaves its interpretation to BuildXlsxCell. An
// inlineStr cell is read from its is child alone, so a v beside it is ignored. Of a formula only
// its presence is kept, as a mark; the cell's value is the stored result.
XlsxStoredCell BuildCell(pugi::xml_node c, XlsxCellStore& store, std::uint8_t& marks)
{
    XlsxCellSource source;
    source.s = c.attribute("s").value();
    source.t = c.attribute("t").value();
    std::string runs;
    if (source.t == "inlineStr") {
        const pugi::xml_node is = XlsxChild(c, "is");
        source.hasInline = static_cast<bool>(is);
        if (is)
            CollectSharedStringRuns(is, runs);
        source.inlineRuns = runs;
    } else if (const pugi::xml_node vNode = XlsxChild(c, "v")) {
        source.v = XlsxNodeText(vNode);
    }
    source.formula = static_cast<bool>(XlsxChild(c, "f"));
    marks = XlsxCellReadMarks(source);
    return BuildXlsxCell(source, store);
}

}  // namespace

namespace {

// The cell's value, its style left to the caller.
XlsxStoredCell BuildCellValue(const XlsxCellSource& source, XlsxCellStore& store)
{
    using Source = XlsxStoredCell::TextSource;
    XlsxStoredCell cell;
    // A text of the cell's own; an empty one leaves the cell empty. The conversion drops a
    // leading byte order mark, so one alone is empty too.
    auto ownText = [&store, &cell](Source form, std::string_view utf8) {
        if (utf8.empty() || utf8 == "\xEF\xBB\xBF")
            return;
        cell.kind = XlsxCellKind::Text;
        store.SetReadText(cell, form, utf8);
    };
    const std::string_view t = source.t;
    if (t == "inlineStr") {
        if (source.hasInline)
            ownText(Source::Runs, source.inlineRuns);
        return cell;
    }
    const std::string_view v = source.v;
    if (t == "b") {
        cell.kind = XlsxCellKind::Boolean;
        cell.textSource = Source::BoolName;
        // Any other value, an empty one included, reads as false, and the cell is still a Boolean.
        cell.boolValue = v == "true" || v == "TRUE" || v == "1";
        return cell;
    }
    // An error cell is left empty and its code is dropped; that it held an error is known only
    // from the mark XlsxCellReadMarks sets.
    if (t == "e")
        return cell;
    if (t == "s") {
        // A cell without a usable index is empty rather than the first shared string.
        std::int64_t index = 0;
        if (!ReadXlsxLeadingInteger(v, index))
            return cell;
        // The index is checked here once, and TextOf later uses it unchecked. The shared strings
        // must therefore be set before the first cell is built.
        if (index >= 0 && static_cast<std::uint64_t>(index) < store.SharedStringCount()) {
            cell.kind = XlsxCellKind::Text;
            cell.textSource = Source::Shared;
            cell.SetData(static_cast<std::uint64_t>(index));
        }
        return cell;
    }
    // The text result of a formula stays text even when it looks like a number, such as 12.
    if (t == "str") {
        ownText(Source::Utf8, v);
        return cell;
    }
    // Reached without a type, with the type n and with any type not handled above; the value alone
    // then decides between number and text.
    if (v.empty())
        return cell;
    double number = 0.0;
    if (ParseNarrowNumberText(v, number)) {
        cell.kind = XlsxCellKind::Number;
        store.SetReadNumber(cell, number, v);
        return cell;
    }
    ownText(Source::Utf8, v);  // anything else becomes text
    return cell;
}

}  // namespace

XlsxStoredCell BuildXlsxCell(const XlsxCellSource& source, XlsxCellStore& store)
{
    XlsxStoredCell cell = BuildCellValue(source, store);
    std::int64_t style = 0;
    // The style comes last because SetStyle may have to move the finished text and number into an
    // own value. An index that is missing, not a number or outside int32 becomes style 0.
    store.SetStyle(cell, ReadXlsxLeadingInteger(source.s, style) && style >= INT32_MIN && style <= INT32_MAX
                             ? static_cast<std::int32_t>(style)
                             : 0);
    return cell;
}

// Both marks can apply to one cell: a formula whose result is an error carries the two together.
std::uint8_t XlsxCellReadMarks(const XlsxCellSource& source)
{
    std::uint8_t marks = source.formula ? XlsxCellStore::kReadFormula : 0;
    if (source.t == "e")
        marks |= XlsxCellStore::kReadError;
    return marks;
}

// A reference that cannot be parsed is passed over, and reading goes on. The corners may come in
// any order: "C5:A2" becomes rows 1 to 4 and columns 0 to 2, counted from zero. A single reference
// becomes a range of one cell.
void AddXlsxMergeReference(XlsxCellStore& store, std::string_view ref)
{
    const std::size_t colon = ref.find(':');
    std::int32_t r1 = 0, c1 = 0, r2 = 0, c2 = 0;
    if (colon != std::string_view::npos) {
        if (!ParseCellReference(ref.substr(0, colon), r1, c1)
            || !ParseCellReference(ref.substr(colon + 1), r2, c2))
            return;
    } else {
        if (!ParseCellReference(ref, r1, c1))
            return;
        r2 = r1;
        c2 = c1;
    }
    store.AddMerge(std::min(r1, r2), std::max(r1, r2), std::min(c1, c2), std::max(c1, c2));
}

// Rows and cells may leave out their references, so both positions are counted on from the last
// one read. After row 5, a row without any reference becomes row 6; after cell B5, a cell without
// one lands in column C.
void WalkSheetDocument(const pugi::xml_document& doc, const XlsxSharedStrings& sharedStrings,
                       XlsxCellStore& store)
{
    store.UseSharedStrings(sharedStrings);
    const pugi::xml_node worksheet = XlsxChild(doc, "worksheet");
    const pugi::xml_node sheetData = XlsxChild(worksheet, "sheetData");
    std::int32_t currentRow = 0;  // never past kXlsxMaxRows
    for (pugi::xml_node row = XlsxChild(sheetData, "row"); row; row = XlsxNextSibling(row, "row")) {
        const std::int32_t r = AttributeInt(row, "r");
        if (r >= 1 && r <= kXlsxMaxRows) {
            currentRow = r - 1;
        } else {
            // Without a usable r the row takes its number from the first of its cells with a
            // readable reference. Failing that, currentRow already holds the row after the last
            // one.
            for (pugi::xml_node c = XlsxChild(row, "c"); c; c = XlsxNextSibling(c, "c")) {
                std::int32_t refRow = 0, refColumn = 0;
                if (ParseCellReference(c.attribute("r").value(), refRow, refColumn)) {
                    currentRow = refRow;
                    break;
                }
            }
        }
        std::int32_t runningColumn = 0;  // never past kXlsxMaxColumns
        for (pugi::xml_node c = XlsxChild(row, "c"); c; c = XlsxNextSibling(c, "c")) {
            std::int32_t refRow = 0, column = runningColumn;
            // Only the column is taken from the reference, since the row is settled above. A
            // failed parse leaves column untouched, and so keeps the running column.
            ParseCellReference(c.attribute("r").value(), refRow, column);
            // Cells past the sheet's limits (rows or cells counted on without references)
            // have no place in a sheet.
            if (currentRow < kXlsxMaxRows && column < kXlsxMaxColumns) {
                std::uint8_t marks = 0;
                store.PutRead(currentRow, column, BuildCell(c, store, marks));
                // BuildCell fills marks during the call above, so they can be recorded only now.
                store.MarkRead(currentRow, column, marks);
            }
            runningColumn = std::min(column + 1, kXlsxMaxColumns);
        }
        currentRow = std::min(currentRow + 1, kXlsxMaxRows);
    }

    const pugi::xml_node mergeCells = XlsxChild(worksheet, "mergeCells");
    for (pugi::xml_node m = XlsxChild(mergeCells, "mergeCell"); m; m = XlsxNextSibling(m, "mergeCell"))
        AddXlsxMergeReference(store, m.attribute("ref").value());
    store.FinishRead();
}

// ---- store ----

namespace {

// The reading memory of a large sheet is mostly this record, once per cell.
static_assert(sizeof(XlsxStoredCell) == 16);

// Arena places: the offset in the low half, the length in the high half. A text longer than a
// block is kept as an own value instead.
constexpr std::size_t kArenaBlock = std::size_t{1} << 20;
// 2^32 / 2^20 = 4096 blocks, the most whose offsets fit into the low 32 bits of a place.
constexpr std::size_t kMaxArenaBlocks = (std::uint64_t{1} << 32) / kArenaBlock;

// columnCount is the column plus one, which would overflow for INT32_MAX.
bool IsColumnCounted(std::int32_t column)
{
    return column >= 0 && column < INT32_MAX;
}

bool SameBytes(std::string_view a, const char* b, std::size_t bSize)
{
    return a.size() == bSize && std::memcmp(a.data(), b, bSize) == 0;
}

}  // namespace

// Finds the first cell whose key is not below the given one, which is also where a missing cell
// has to be inserted. It needs cells_ in key order, so it may not be used while a read has left
// them unsorted.
std::vector<XlsxStoredCell>::iterator XlsxCellStore::LowerBound(std::int64_t key)
{
    return std::lower_bound(cells_.begin(), cells_.end(), key,
                            [](const XlsxStoredCell& cell, std::int64_t k) { return cell.Key() < k; });
}

// Returns null for a place without a record. The pointer goes into cells_, so an insertion or
// removal there ends its use.
const XlsxStoredCell* XlsxCellStore::Find(std::int32_t row, std::int32_t column) const
{
    const std::int64_t key = MakeCellKey(row, column);
    const auto it =
        std::lower_bound(cells_.begin(), cells_.end(), key,
                         [](const XlsxStoredCell& cell, std::int64_t k) { return cell.Key() < k; });
    return it == cells_.end() || it->Key() != key ? nullptr : &*it;
}

// A text never crosses a block, so one block and the offset within it are enough: with blocks of
// 1048576 bytes, offset 1048586 is byte 10 of block 1.
std::string_view XlsxCellStore::ArenaBytes(std::uint64_t place) const
{
    const std::size_t offset = static_cast<std::size_t>(place & 0xFFFFFFFFu);
    const std::size_t length = static_cast<std::size_t>(place >> 32);
    return std::string_view(arena_[offset / kArenaBlock]).substr(offset % kArenaBlock, length);
}

// Stores head and text as one piece. When the piece is longer than a block, or a new block is
// needed and the arena is full, it returns false with place unchanged, and the callers keep an own
// value instead.
bool XlsxCellStore::AddArenaBytes(std::string_view head, std::string_view text, std::uint64_t& place)
{
    const std::size_t length = head.size() + text.size();
    if (length > kArenaBlock)
        return false;
    // A piece that does not fit into the rest of the current block starts a new one, and that rest
    // stays unused. This is what keeps every piece within a single block.
    if (arena_.empty() || arena_.back().size() + length > kArenaBlock) {
        if (arena_.size() >= kMaxArenaBlocks)
            return false;
        arena_.emplace_back().reserve(kArenaBlock);
    }
    std::string& block = arena_.back();
    const std::uint64_t offset = (arena_.size() - 1) * kArenaBlock + block.size();
    block.append(head).append(text);
    // Five bytes at offset 16 give the place 0x0000000500000010.
    place = offset | (static_cast<std::uint64_t>(length) << 32);
    return true;
}

// Cells keep the index rather than a pointer, as the vector may move its values when it grows.
std::uint64_t XlsxCellStore::AddOwnValue(OwnValue value)
{
    ownValues_.push_back(std::move(value));
    return ownValues_.size() - 1;
}

// Normally the raw UTF-8 goes into the arena and form tells TextOf how to decode it later. When
// the arena refuses it, the text is decoded at once, because an own value holds finished text:
// Runs also resolves the _xHHHH_ escapes, Utf8 only converts.
void XlsxCellStore::SetReadText(XlsxStoredCell& cell, XlsxStoredCell::TextSource form, std::string_view utf8)
{
    using Source = XlsxStoredCell::TextSource;
    std::uint64_t place = 0;
    if (AddArenaBytes({}, utf8, place)) {
        cell.textSource = form;
        cell.SetData(place);
        return;
    }
    cell.textSource = Source::Own;
    cell.SetData(AddOwnValue({form == Source::Runs ? DecodeXlsxRunsText(utf8) : Utf8ToWide(utf8), 0.0}));
}

void XlsxCellStore::SetReadNumber(XlsxStoredCell& cell, double number, std::string_view written)
{
    using Source = XlsxStoredCell::TextSource;
    // Most writers write what FormatNumberText writes: then the number says it all.
    char formatted[64];
    // On a match only the number's bits are kept and TextOf formats them again. Any other spelling
    // of the same number has to be stored, or the cell would give back a text that differs from
    // the one in the sheet.
    if (SameBytes(written, formatted, FormatNumberText(number, formatted, sizeof formatted))) {
        cell.textSource = Source::Number;
        cell.SetData(std::bit_cast<std::uint64_t>(number));
        return;
    }
    // The number's bytes go in front of its text, so one place serves both: NumberOf copies the
    // first eight and TextOf skips them. They are copied with memcpy because the arena gives no
    // alignment for a double.
    char head[sizeof number];
    std::memcpy(head, &number, sizeof number);
    std::uint64_t place = 0;
    if (AddArenaBytes(std::string_view(head, sizeof head), written, place)) {
        cell.textSource = Source::NumberText;
        cell.SetData(place);
        return;
    }
    cell.textSource = Source::Own;
    cell.SetData(AddOwnValue({Utf8ToWide(written), number}));
}

// Keeps the index in the record when it lies above kStyleInOwnValue and is at most 8388607. Any
// other index goes into an own value, and the record's style field then holds only the marker.
// Call it after the cell's value is set, since setting the data later would lose the slot.
void XlsxCellStore::SetStyle(XlsxStoredCell& cell, std::int32_t styleIndex)
{
    constexpr std::int32_t kWidest = (1 << 23) - 1;
    if (styleIndex > XlsxStoredCell::kStyleInOwnValue && styleIndex <= kWidest) {
        cell.style = styleIndex;
        return;
    }
    if (cell.textSource != XlsxStoredCell::TextSource::Own) {
        // Text and number are fetched while textSource still describes the old data; switching to
        // Own first would make both read from the wrong place.
        cell.SetData(AddOwnValue({TextOf(cell), NumberOf(cell)}));
        cell.textSource = XlsxStoredCell::TextSource::Own;
    }
    ownValues_[cell.Data()].styleIndex = styleIndex;
    cell.style = XlsxStoredCell::kStyleInOwnValue;
}

std::int32_t XlsxCellStore::StyleOf(const XlsxStoredCell& cell) const
{
    return cell.style == XlsxStoredCell::kStyleInOwnValue ? ownValues_[cell.Data()].styleIndex : cell.style;
}

// Cells whose source is a text or the Boolean name have no number and give 0, TRUE included.
double XlsxCellStore::NumberOf(const XlsxStoredCell& cell) const
{
    switch (cell.textSource) {
    case XlsxStoredCell::TextSource::Number: return std::bit_cast<double>(cell.Data());
    case XlsxStoredCell::TextSource::NumberText: {
        double number = 0.0;
        std::memcpy(&number, ArenaBytes(cell.Data()).data(), sizeof number);
        return number;
    }
    case XlsxStoredCell::TextSource::Own: return ownValues_[cell.Data()].number;
    default: return 0.0;
    }
}

// Decodes afresh on each call and caches nothing, so a caller that needs the text repeatedly
// should keep it.
QString XlsxCellStore::TextOf(const XlsxStoredCell& cell) const
{
    using Source = XlsxStoredCell::TextSource;
    switch (cell.textSource) {
    case Source::None: return QString();
    case Source::Number: return FormatNumberText(std::bit_cast<double>(cell.Data()));
    case Source::NumberText: return Utf8ToWide(ArenaBytes(cell.Data()).substr(sizeof(double)));
    case Source::Shared: return shared_->At(cell.Data());
    case Source::Runs: return DecodeXlsxRunsText(ArenaBytes(cell.Data()));
    case Source::Utf8: return Utf8ToWide(ArenaBytes(cell.Data()));
    case Source::BoolName: return cell.boolValue ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
    case Source::Own: return ownValues_[cell.Data()].text;
    }
    return QString();
}

bool XlsxCellStore::HasText(const XlsxStoredCell& cell) const
{
    using Source = XlsxStoredCell::TextSource;
    switch (cell.textSource) {
    case Source::None: return false;
    case Source::Shared: return !shared_->IsEmptyAt(cell.Data());
    // An own value can have an empty text, for example when an empty cell was moved there only for
    // its wide style.
    case Source::Own: return !ownValues_[cell.Data()].text.isEmpty();
    default: return true;  // read texts are stored only when they are not empty
    }
}

XlsxCellValue XlsxCellStore::Materialise(const XlsxStoredCell& cell) const
{
    XlsxCellValue value;
    value.kind = cell.kind;
    value.boolValue = cell.boolValue;
    value.number = NumberOf(cell);
    value.styleIndex = StyleOf(cell);
    value.text = TextOf(cell);
    return value;
}

// An edited value always becomes an own value, whatever form the cell was read in. Reusing the
// slot of an old own value keeps repeated writes to one cell from growing ownValues_; arena bytes
// of a replaced cell are not reclaimed.
XlsxStoredCell XlsxCellStore::Encode(const XlsxCellValue& value, const XlsxStoredCell* old)
{
    using Source = XlsxStoredCell::TextSource;
    XlsxStoredCell cell;
    cell.kind = value.kind;
    cell.boolValue = value.boolValue;
    cell.textSource = Source::Own;
    if (old && old->textSource == Source::Own) {  // reuse the replaced cell's slot
        cell.SetData(old->Data());
        ownValues_[cell.Data()] = OwnValue{value.text, value.number};
    } else {
        cell.SetData(AddOwnValue({value.text, value.number}));
    }
    // Set last because assigning the new OwnValue above has reset a wide style kept in the slot.
    SetStyle(cell, value.styleIndex);
    return cell;
}

XlsxCellValue XlsxCellStore::Get(std::int32_t row, std::int32_t column) const
{
    const XlsxStoredCell* cell = Find(row, column);
    return cell ? Materialise(*cell) : XlsxCellValue{};
}

// Replaces the cell at the place or inserts it in key order, and keeps nonEmptyCount in step with
// the change. A place the record cannot hold is ignored without a message. Inserting moves all
// cells behind it, which is why reading goes through PutRead.
void XlsxCellStore::Put(std::int32_t row, std::int32_t column, const XlsxCellValue& value)
{
    if (!XlsxStoredCell::PlaceFits(row, column))
        return;
    const std::int64_t key = MakeCellKey(row, column);
    const auto it = LowerBound(key);
    const bool present = it != cells_.end() && it->Key() == key;
    const bool wasNonEmpty = present && it->kind != XlsxCellKind::Empty;
    // Encode reads the old record, so it must run before that is overwritten. It changes only
    // ownValues_, and the iterator into cells_ stays valid.
    XlsxStoredCell cell = Encode(value, present ? &*it : nullptr);
    cell.SetKey(key);
    // The marks tell what was read from the sheet, which no longer holds once a value is written.
    marks_.erase(key);
    const bool nowNonEmpty = value.kind != XlsxCellKind::Empty;
    if (present)
        *it = cell;
    else
        cells_.insert(it, cell);
    if (nowNonEmpty && !wasNonEmpty)
        ++nonEmptyCount;
    else if (!nowNonEmpty && wasNonEmpty && nonEmptyCount > 0)
        --nonEmptyCount;
    // The count only grows here: emptying the last filled column does not lower it until Recount
    // runs.
    if (nowNonEmpty && IsColumnCounted(column))
        columnCount = std::max(columnCount, column + 1);
}

// Cells with the source Shared hold only an index, so the table has to stay the one they were read
// with.
void XlsxCellStore::UseSharedStrings(XlsxSharedStrings sharedStrings)
{
    shared_ = std::move(sharedStrings);
}

void XlsxCellStore::PutRead(std::int32_t row, std::int32_t column, XlsxStoredCell cell)
{
    if (!XlsxStoredCell::PlaceFits(row, column))
        return;
    cell.SetKey(MakeCellKey(row, column));
    // Cells come in key order from a well-made part; anything else is put in order once, at
    // the end, rather than by an insertion per cell.
    if (!cells_.empty() && cell.Key() <= cells_.back().Key())
        outOfOrder_ = true;
    // A place that occurs twice is counted twice here; the equal key has set outOfOrder_, and
    // FinishRead then counts again.
    if (cell.kind != XlsxCellKind::Empty) {
        ++nonEmptyCount;
        if (IsColumnCounted(column))
            columnCount = std::max(columnCount, column + 1);
    }
    cells_.push_back(cell);
}

void XlsxCellStore::MarkRead(std::int32_t row, std::int32_t column, std::uint8_t marks)
{
    if (!XlsxStoredCell::PlaceFits(row, column))
        return;
    // Of two cells read at one place the last counts, marks included.
    if (marks != 0)
        marks_[MakeCellKey(row, column)] = marks;
    else if (!marks_.empty())
        marks_.erase(MakeCellKey(row, column));
}

std::uint8_t XlsxCellStore::ReadMarks(std::int32_t row, std::int32_t column) const
{
    if (marks_.empty())
        return 0;
    const auto it = marks_.find(MakeCellKey(row, column));
    return it == marks_.end() ? 0 : it->second;
}

void XlsxCellStore::FinishRead()
{
    // Merges are handled before the early return, which concerns the order of the cells alone.
    DropRepeatedMerges();
    if (!outOfOrder_)
        return;
    outOfOrder_ = false;
    // The sort has to be stable: cells with one key keep their reading order, which the loop below
    // relies on. Keys read as 5, 3, 5 become 3, 5, 5 and then two cells, with the later of the two
    // at key 5.
    std::stable_sort(cells_.begin(), cells_.end(),
                     [](const XlsxStoredCell& a, const XlsxStoredCell& b) { return a.Key() < b.Key(); });
    // Of cells at one key the last read wins.
    std::size_t kept = 0;
    for (std::size_t i = 0; i < cells_.size(); ++i) {
        if (kept > 0 && cells_[kept - 1].Key() == cells_[i].Key())
            cells_[kept - 1] = cells_[i];
        else
            cells_[kept++] = cells_[i];
    }
    cells_.resize(kept);
    std::int32_t nonEmpty = 0;
    for (const XlsxStoredCell& cell : cells_)
        if (cell.kind != XlsxCellKind::Empty)
            ++nonEmpty;
    // columnCount is left as PutRead raised it, so a column whose only filled cell was replaced by
    // a later empty one still counts.
    nonEmptyCount = nonEmpty;
}

void XlsxCellStore::Recount()
{
    std::int32_t count = 0;
    std::int32_t nonEmpty = 0;
    for (const XlsxStoredCell& cell : cells_) {
        if (cell.kind == XlsxCellKind::Empty)
            continue;
        ++nonEmpty;
        if (IsColumnCounted(cell.Column()))
            count = std::max(count, cell.Column() + 1);
    }
    columnCount = count;
    nonEmptyCount = nonEmpty;
}

void XlsxCellStore::SetText(std::int32_t row, std::int32_t column, const QString& text)
{
    XlsxCellValue value;
    // Put takes the style from the value, so the old one is copied first; otherwise writing a text
    // would reset the cell's format.
    if (const XlsxStoredCell* old = Find(row, column))
        value.styleIndex = StyleOf(*old);
    // An empty text still leaves a record, of kind Empty, so the style of the place survives.
    value.kind = text.isEmpty() ? XlsxCellKind::Empty : XlsxCellKind::Text;
    value.text = text;
    Put(row, column, value);
}

void XlsxCellStore::SetNumber(std::int32_t row, std::int32_t column, double number)
{
    XlsxCellValue value;
    if (const XlsxStoredCell* old = Find(row, column))
        value.styleIndex = StyleOf(*old);
    value.kind = XlsxCellKind::Number;
    value.number = number;
    // An own value gives back its stored text and is not formatted on demand, so the text has to
    // be set together with the number.
    value.text = FormatNumberText(number);
    Put(row, column, value);
}

void XlsxCellStore::SetBool(std::int32_t row, std::int32_t column, bool b)
{
    XlsxCellValue value;
    if (const XlsxStoredCell* old = Find(row, column))
        value.styleIndex = StyleOf(*old);
    value.kind = XlsxCellKind::Boolean;
    value.boolValue = b;
    value.text = b ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
    Put(row, column, value);
}

// A cleared cell keeps only its style.
void XlsxCellStore::ClearStoredCell(XlsxStoredCell& cell)
{
    if (cell.kind != XlsxCellKind::Empty && nonEmptyCount > 0)
        --nonEmptyCount;
    // Read before the slot is reset below, because a wide style is stored in that slot.
    const std::int32_t style = StyleOf(cell);
    XlsxStoredCell cleared;
    cleared.SetKey(cell.Key());
    if (cell.style == XlsxStoredCell::kStyleInOwnValue) {  // the wide style keeps its own slot
        cleared.textSource = XlsxStoredCell::TextSource::Own;
        cleared.SetData(cell.Data());
        ownValues_[cell.Data()] = OwnValue{};
    }
    SetStyle(cleared, style);
    cell = cleared;
}

// The record stays in cells_ as an empty cell, so the order does not change and the style is kept.
// columnCount is not lowered.
void XlsxCellStore::ClearCell(std::int32_t row, std::int32_t column)
{
    const std::int64_t key = MakeCellKey(row, column);
    const auto it = LowerBound(key);
    if (it == cells_.end() || it->Key() != key)
        return;
    marks_.erase(key);
    ClearStoredCell(*it);
}

void XlsxCellStore::ClearRange(std::int32_t firstRow, std::int32_t lastRow, std::int32_t firstColumn,
                               std::int32_t lastColumn)
{
    if (lastRow < firstRow || lastColumn < firstColumn)
        return;
    // Only stored cells can change, so walk those rather than the whole rectangle.
    for (XlsxStoredCell& cell : cells_) {
        if (cell.Row() < firstRow || cell.Row() > lastRow || cell.Column() < firstColumn
            || cell.Column() > lastColumn)
            continue;
        marks_.erase(cell.Key());
        ClearStoredCell(cell);
    }
}

// The cells hold indexes and places into ownValues_ and arena_, so these may be emptied only
// together with them. The shared strings are left set.
void XlsxCellStore::Clear()
{
    cells_.clear();
    marks_.clear();
    ownValues_.clear();
    arena_.clear();
    outOfOrder_ = false;
    merges.clear();
    mergesUnchecked_ = false;
    nonEmptyCount = 0;
    columnCount = 0;
}

// Searches the ranges one by one and reports the first that contains the cell, borders included.
// Without a match the output arguments keep their values.
bool XlsxCellStore::FindMerge(std::int32_t row, std::int32_t column, std::int32_t& firstRow,
                              std::int32_t& lastRow, std::int32_t& firstColumn,
                              std::int32_t& lastColumn) const
{
    for (const XlsxMergeRange& m : merges) {
        if (m.firstRow <= row && row <= m.lastRow && m.firstColumn <= column && column <= m.lastColumn) {
            firstRow = m.firstRow;
            lastRow = m.lastRow;
            firstColumn = m.firstColumn;
            lastColumn = m.lastColumn;
            return true;
        }
    }
    return false;
}

void XlsxCellStore::AddMerge(std::int32_t firstRow, std::int32_t lastRow, std::int32_t firstColumn,
                             std::int32_t lastColumn)
{
    // Duplicates go once the sheet is read: a search per merge made large sheets quadratic.
    merges.push_back(XlsxMergeRange{firstRow, lastRow, firstColumn, lastColumn});
    mergesUnchecked_ = true;
}

void XlsxCellStore::DropRepeatedMerges()
{
    if (!mergesUnchecked_)
        return;
    mergesUnchecked_ = false;
    // Sorted by range, then by reading order: the first of each run of equal ranges is kept.
    std::vector<std::uint32_t> order(merges.size());
    // Indexes are sorted instead of the ranges, so that the survivors keep their reading order.
    // Ranges A, B, A sort as 0, 2, 1: index 2 equals its predecessor and goes, and A, B remain.
    for (std::size_t i = 0; i < order.size(); ++i)
        order[i] = static_cast<std::uint32_t>(i);
    auto asTuple = [this](std::uint32_t i) {
        const XlsxMergeRange& m = merges[i];
        return std::tie(m.firstRow, m.lastRow, m.firstColumn, m.lastColumn);
    };
    std::sort(order.begin(), order.end(), [&](std::uint32_t a, std::uint32_t b) {
        const auto ta = asTuple(a);
        const auto tb = asTuple(b);
        return ta < tb || (ta == tb && a < b);
    });
    std::vector<bool> keep(merges.size(), false);
    for (std::size_t i = 0; i < order.size(); ++i)
        keep[order[i]] = i == 0 || !(merges[order[i]] == merges[order[i - 1]]);
    std::size_t kept = 0;
    for (std::size_t i = 0; i < merges.size(); ++i)
        if (keep[i])
            merges[kept++] = merges[i];
    merges.resize(kept);
}

void XlsxCellStore::InsertRows(std::int32_t firstRow, std::int32_t lastRow)
{
    if (firstRow < 0 || lastRow < firstRow)
        return;
    // Both bounds are inclusive: inserting rows 2 to 3 gives n = 2, so row 2 becomes row 4 and row
    // 1 stays. The sum is kept in 64 bits because row + n can pass int32.
    const std::int64_t n = static_cast<std::int64_t>(lastRow) - firstRow + 1;
    auto shifted = [&](std::int32_t row) -> std::int64_t { return row >= firstRow ? row + n : row; };
    // A mark's key contains its row, so the map is built anew; marks pushed past the last row go
    // with their cells.
    std::map<std::int64_t, std::uint8_t> marks;
    for (const auto& [key, mark] : marks_) {
        if (shifted(CellKeyRow(key)) < kXlsxMaxRows)
            marks[MakeCellKey(static_cast<std::int32_t>(shifted(CellKeyRow(key))), CellKeyColumn(key))] =
                mark;
    }
    marks_ = std::move(marks);
    // Shifting keeps the order; cells pushed past the sheet's last row go.
    std::size_t kept = 0;
    for (XlsxStoredCell& cell : cells_) {
        const std::int64_t row = shifted(cell.Row());
        if (row >= kXlsxMaxRows) {
            if (cell.kind != XlsxCellKind::Empty && nonEmptyCount > 0)
                --nonEmptyCount;
            continue;
        }
        cell.SetRow(static_cast<std::int32_t>(row));
        cells_[kept++] = cell;
    }
    cells_.resize(kept);
    for (XlsxMergeRange& m : merges) {
        // A merge that starts at or below firstRow moves as a whole, while one that spans it
        // grows, because only its last row moves: rows 1 to 5 become 1 to 7 when two rows are
        // inserted at 3. The cap keeps the cast in range.
        m.firstRow = static_cast<std::int32_t>(std::min<std::int64_t>(shifted(m.firstRow), INT32_MAX));
        m.lastRow = static_cast<std::int32_t>(std::min<std::int64_t>(shifted(m.lastRow), INT32_MAX));
    }
    // Recount is run for columnCount alone, as the cells dropped may have been the only ones in
    // the last column. The number of filled cells was already kept up in the loop.
    const std::int32_t nonEmpty = nonEmptyCount;
    Recount();
    nonEmptyCount = nonEmpty;
}

void XlsxCellStore::DeleteRow(std::int32_t row)
{
    std::map<std::int64_t, std::uint8_t> marks;
    for (const auto& [key, mark] : marks_) {
        const std::int32_t r = CellKeyRow(key);
        if (r != row)
            marks[MakeCellKey(r > row ? r - 1 : r, CellKeyColumn(key))] = mark;
    }
    marks_ = std::move(marks);
    // Rows below the deleted one move up by one. Since no cell of that row remains, two cells
    // cannot meet at one key, and the order holds without sorting.
    std::size_t kept = 0;
    for (XlsxStoredCell& cell : cells_) {
        if (cell.Row() == row)
            continue;
        if (cell.Row() > row)
            cell.SetRow(cell.Row() - 1);
        cells_[kept++] = cell;
    }
    cells_.resize(kept);
    std::vector<XlsxMergeRange> remaining;
    for (XlsxMergeRange m : merges) {
        // Merges below the row move up and those above it stay. One that covers the row is removed
        // whole rather than shortened: deleting row 4 ends a merge of rows 2 to 6, though the
        // cells of the other rows remain.
        if (m.firstRow > row && m.lastRow > row) {
            --m.firstRow;
            --m.lastRow;
        } else if (m.firstRow <= row && row <= m.lastRow) {
            continue;
        }
        remaining.push_back(m);
    }
    merges = std::move(remaining);
    Recount();
}

// ---- references and texts ----

bool ParseCellReference(std::string_view text, std::int32_t& row, std::int32_t& column)
{
    // Takes letters followed by digits, in either case of letters, and returns zero-based
    // positions: "B12" gives row 11 and column 1. Text after the digits is not looked at, and a $
    // is not accepted. The outputs are written only on success, which WalkSheetDocument relies on.
    std::size_t i = 0;
    std::int32_t col = 0;
    bool anyLetter = false;
    for (; i < text.size(); ++i) {
        char ch = text[i];
        if (ch >= 'a' && ch <= 'z')
            ch = static_cast<char>(ch - 'a' + 'A');
        if (ch < 'A' || ch > 'Z')
            break;
        // The letters count from 1, not 0, so 64 is taken off: "AA" gives 1 * 26 + 1 = 27, which
        // is column 26 from zero.
        col = col * 26 + (ch - 64);
        if (col > kXlsxMaxColumns)
            return false;  // past XFD; also keeps the sum small
        anyLetter = true;
    }
    if (!anyLetter || i >= text.size())
        return false;
    std::int32_t r = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        r = r * 10 + (text[i] - '0');
        if (r > kXlsxMaxRows)
            return false;
    }
    // Covers a written row 0 as well as letters followed by something other than a digit.
    if (r == 0)
        return false;
    row = r - 1;
    column = col - 1;
    return true;
}

std::string FormatCellReference(std::int32_t row, std::int32_t column)
{
    std::string letters;
    if (column >= 0) {
        std::int64_t c = column;
        for (;;) {
            letters.insert(letters.begin(), static_cast<char>('A' + c % 26));
            if (c < 26)
                break;
            // The letters have no zero, hence the minus one. Column 27 first gives 27 % 26 = 1, a
            // B, then 27 / 26 - 1 = 0, an A in front: "AB".
            c = c / 26 - 1;
        }
    }
    return letters + std::to_string(static_cast<std::int64_t>(row) + 1);
}

std::string FormatRangeReference(std::int32_t r1, std::int32_t r2, std::int32_t c1, std::int32_t c2)
{
    if (r1 == r2 && c1 == c2)
        return FormatCellReference(r1, c1);
    return FormatCellReference(r1, c1) + ":" + FormatCellReference(r2, c2);
}

// Unlike FormatRangeReference it names both corners even for a single cell: "A1:A1".
std::string FormatMergeReference(std::int32_t r1, std::int32_t r2, std::int32_t c1, std::int32_t c2)
{
    return FormatCellReference(r1, c1) + ":" + FormatCellReference(r2, c2);
}

std::string FormatAbsoluteCellReference(std::int32_t row, std::int32_t column)
{
    const std::string ref = FormatCellReference(row, column);
    // The row begins at the first digit, or at the minus sign when the row is negative. For "B5"
    // this is position 1, which gives "$B$5".
    const size_t digits = ref.find_first_of("-0123456789");
    std::string out(1, '$');
    out.append(ref, 0, digits);
    out += '$';
    out.append(ref, digits, std::string::npos);
    return out;
}

// Returns both rows first and then both columns, each pair in ascending order whichever corners
// the text names: "B5:A2" gives rows 1 to 4 and columns 0 to 1. On failure the outputs are
// unchanged.
bool ParseRangeReference(std::string_view text, std::int32_t& r1, std::int32_t& r2, std::int32_t& c1,
                         std::int32_t& c2)
{
    if (text.empty())
        return false;
    const size_t colon = text.find(':');
    if (colon == std::string_view::npos) {
        std::int32_t r = 0, c = 0;
        if (!ParseCellReference(text, r, c))
            return false;
        r1 = r2 = r;
        c1 = c2 = c;
        return true;
    }
    std::int32_t ar = 0, ac = 0, br = 0, bc = 0;
    if (!ParseCellReference(text.substr(0, colon), ar, ac)
        || !ParseCellReference(text.substr(colon + 1), br, bc)) {
        return false;
    }
    r1 = std::min(ar, br);
    r2 = std::max(ar, br);
    c1 = std::min(ac, bc);
    c2 = std::max(ac, bc);
    return true;
}

namespace {

bool IsHex(char16_t u)
{
    return (u >= '0' && u <= '9') || (u >= 'A' && u <= 'F') || (u >= 'a' && u <= 'f');
}

}  // namespace

QString EscapeCellText(const QString& text)
{
    QString out;
    out.reserve(text.size());
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t u = text.at(i).unicode();
        if (u == '_' && i + 6 < n && text.at(i + 1).unicode() == 'x' && IsHex(text.at(i + 2).unicode())
            && IsHex(text.at(i + 3).unicode()) && IsHex(text.at(i + 4).unicode())
            && IsHex(text.at(i + 5).unicode()) && text.at(i + 6).unicode() == '_') {
            // Only the underscore is escaped: "_x0041_" is written as "_x005F_x0041_". Reading
            // turns the first seven units back into an underscore and goes on behind them, where
            // "x0041_" no longer starts an escape.
            out += QStringLiteral("_x005F_");  // a literal escape-like text survives reading
        } else if (u < 32 && u != 9 && u != 10 && u != 13) {
            // XML 1.0 cannot hold these control characters, so they are written as escapes: the
            // unit 31 becomes "_x001F_". Tab, line feed and carriage return are allowed and stay.
            out += QStringLiteral("_x00")
                   + QStringLiteral("%1").arg(static_cast<int>(u), 2, 16, QLatin1Char('0')).toUpper()
                   + QLatin1Char('_');
        } else {
            out += QChar(u);
        }
    }
    return out;
}

void CollectSharedStringRuns(pugi::xml_node node, std::string& out)
{
    // Walked without recursion, and with the prefixes in scope kept along the way rather than
    // looked up through every ancestor: a deeply nested part must neither exhaust the stack
    // nor take quadratic time.
    if (!node)
        return;
    XlsxPrefixScope scope;
    std::vector<pugi::xml_node> above;
    for (pugi::xml_node n = node.parent(); n && n.type() == pugi::node_element; n = n.parent())
        above.push_back(n);
    // Entered from the outermost ancestor inwards, so that a prefix declared again further in
    // takes precedence.
    for (auto it = above.rbegin(); it != above.rend(); ++it)
        scope.Enter(*it);
    // Adds the text of a t element and tells the walk whether to go down into the children.
    // Phonetic hints (rPh, phoneticPr) are refused with all they contain, or the reading aid would
    // appear in the cell's text.
    auto visit = [&out, &scope](pugi::xml_node n) -> bool {
        if (scope.IsXlsxElement(n, "t"))
            out += XlsxNodeText(n);
        else if (scope.IsXlsxElement(n, "rPh") || scope.IsXlsxElement(n, "phoneticPr"))
            return false;
        return true;
    };
    scope.Enter(node);
    if (!visit(node))
        return;
    pugi::xml_node n = node.first_child();
    while (n) {
        scope.Enter(n);
        if (visit(n) && n.first_child()) {
            n = n.first_child();
            continue;
        }
        // Each element entered must be left again to take its prefixes out of scope. When n is the
        // last child, the walk climbs to the nearest ancestor with a next sibling and leaves every
        // element on the way, stopping at node.
        scope.Leave(n);
        while (n != node && !n.next_sibling()) {
            n = n.parent();
            if (n != node)
                scope.Leave(n);
        }
        if (n == node)
            break;
        n = n.next_sibling();
    }
}

QString DecodeSharedStringText(pugi::xml_node element)
{
    std::string runs;
    CollectSharedStringRuns(element, runs);
    return DecodeXlsxRunsText(runs);
}

// Resolves the _xHHHH_ escapes in one pass without looking at its own output again, so
// "_x005F_x0041_" gives "_x0041_" and not "A". A text without an underscore is returned straight
// after conversion.
QString DecodeXlsxRunsText(std::string_view runs)
{
    const QString wide = Utf8ToWide(runs);
    if (!wide.contains(u'_'))
        return wide;
    QString out;
    out.reserve(wide.size());
    const qsizetype n = wide.size();
    const QChar* p = wide.constData();
    qsizetype i = 0;
    while (i < n) {
        if (i + 6 < n && p[i] == u'_' && p[i + 1] == u'x' && p[i + 6] == u'_') {
            char16_t unit = 0;
            if (ReadFourHexUnits(p + i + 2, unit)) {
                out.append(QChar(unit));
                i += 7;
                continue;
            }
        }
        // What is not a valid escape is copied one unit at a time, so an escape that begins right
        // behind it is still found, as in "__x0041_".
        out.append(p[i]);
        ++i;
    }
    return out;
}

// ---- sheet list and cells ----

bool ParseWorkbookSheets(XlsxZipReader& reader, std::vector<XlsxSheetListEntry>& entries, QString& error)
{
    // The workbook names its sheets and their relationship ids, while the relationships part holds
    // the paths, so both are needed. Entries are appended in the workbook's order. On failure,
    // sheets handled before the faulty one are already in entries.
    pugi::xml_document workbook;
    if (!ParseXlsxXmlPart(reader, kWorkbookPart, workbook, error))
        return false;
    pugi::xml_document rels;
    if (!ParseXlsxXmlPart(reader, kWorkbookRelsPart, rels, error))
        return false;

    std::map<std::string, std::string> targets;
    const auto relVocabulary = XlsxXmlVocabulary::PackageRelationships;
    const pugi::xml_node relRoot = XlsxChild(rels, "Relationships", relVocabulary);
    for (pugi::xml_node rel = XlsxChild(relRoot, "Relationship", relVocabulary); rel;
         rel = XlsxNextSibling(rel, "Relationship", relVocabulary))
        targets[rel.attribute("Id").value()] = rel.attribute("Target").value();

    const pugi::xml_node sheets = XlsxChild(XlsxChild(workbook, "workbook"), "sheets");
    for (pugi::xml_node sheet = XlsxChild(sheets, "sheet"); sheet; sheet = XlsxNextSibling(sheet, "sheet")) {
        XlsxSheetListEntry entry;
        entry.name = Utf8ToWide(sheet.attribute("name").value());
        const auto it = targets.find(sheet.attribute("r:id").value());
        // One sheet without a relationship fails the whole list, as it has no part to be read
        // from.
        if (it == targets.end()) {
            error = QStringLiteral("missing workbook relationship for sheet: ") + entry.name;
            return false;
        }
        entry.partPath = SheetPartFromTarget(it->second);
        entries.push_back(std::move(entry));
    }
    return true;
}

XlsxSheetList ReadSheetList(const QString& path)
{
    XlsxSheetList list;
    try {
        auto reader = NewXlsxZipReader();
        if (!OpenXlsxZipReader(*reader, path, list.error))
            return list;
        std::vector<XlsxSheetListEntry> entries;
        if (!ParseWorkbookSheets(*reader, entries, list.error))
            return list;
        list.ok = true;
        list.names.reserve(entries.size());
        for (XlsxSheetListEntry& entry : entries)
            list.names.push_back(std::move(entry.name));
    } catch (const std::bad_alloc&) {
        // Memory can run out while the names are moved, when ok is already true, so the list is
        // replaced as a whole and no partial result remains.
        list = XlsxSheetList{};
        list.error = QStringLiteral("out of memory reading xlsx file: ") + path;
    }
    return list;
}

// ---- shared strings ----

namespace {

// Items are appended to blocks of this size; a longer one gets a block of its own.
constexpr std::size_t kSharedStringBlock = std::size_t{1} << 20;

}  // namespace

XlsxSharedStringTable::XlsxSharedStringTable(const std::vector<QString>& texts)
{
    entries_.reserve(texts.size());
    for (const QString& text : texts)
        Add(WideToUtf8(text));
}

void XlsxSharedStringTable::Add(std::string_view runs)
{
    // Compared with the block's own capacity, since a block made for a long item is larger than
    // usual. A block is never filled past what it reserved, so its bytes are not moved by an
    // append.
    if (blocks_.empty() || blocks_.back().size() + runs.size() > blocks_.back().capacity()) {
        blocks_.emplace_back().reserve(std::max(kSharedStringBlock, runs.size()));
    }
    std::string& block = blocks_.back();
    // The block number goes into the high half and the start into the low half, with no length: an
    // item ends where the next one begins.
    entries_.push_back((static_cast<std::uint64_t>(blocks_.size() - 1) << 32) | block.size());
    block.append(runs);
}

// index must be below the number of items, as it is not checked here.
std::string_view XlsxSharedStringTable::Runs(std::size_t index) const
{
    const std::uint64_t entry = entries_[index];
    const std::size_t block = static_cast<std::size_t>(entry >> 32);
    const std::size_t start = static_cast<std::size_t>(entry & 0xFFFFFFFFu);
    std::size_t end = blocks_[block].size();
    // The next item marks the end only when it lies in the same block; otherwise the item runs to
    // the end of its block. With starts 0 and 5 in block 0, item 0 has five bytes.
    if (index + 1 < entries_.size() && (entries_[index + 1] >> 32) == block)
        end = static_cast<std::size_t>(entries_[index + 1] & 0xFFFFFFFFu);
    return std::string_view(blocks_[block]).substr(start, end - start);
}

QString XlsxSharedStringTable::At(std::size_t index) const
{
    return DecodeXlsxRunsText(Runs(index));
}

bool XlsxSharedStringTable::IsEmptyAt(std::size_t index) const
{
    // Only a byte-order mark alone (dropped by the conversion) or nothing reads empty.
    const std::string_view runs = Runs(index);
    // A byte order mark takes three bytes in UTF-8, so longer items are answered without being
    // decoded.
    return runs.size() <= 3 && At(index).isEmpty();
}

void XlsxSharedStringTable::Clear()
{
    blocks_.clear();
    entries_.clear();
}
