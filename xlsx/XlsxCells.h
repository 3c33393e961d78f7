#pragma once
// What a workbook holds: its sheet list, and the cells and merged ranges of one sheet.

#include "xlsx/XlsxZip.h"

#include <QString>

#include <pugixml.hpp>

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// The format's sheet limits: columns A..XFD, rows 1..1048576.
inline constexpr std::int32_t kXlsxMaxColumns = 16384;
inline constexpr std::int32_t kXlsxMaxRows = 1048576;

// Row in the high half, column (as unsigned 32 bits) in the low half: ordering walks row by
// row, columns ascending.
inline std::int64_t MakeCellKey(std::int32_t row, std::int32_t column)
{
    return static_cast<std::int64_t>((static_cast<std::uint64_t>(static_cast<std::int64_t>(row)) << 32)
                                     | static_cast<std::uint32_t>(column));
}
inline std::int32_t CellKeyRow(std::int64_t key)
{
    return static_cast<std::int32_t>(key >> 32);
}
inline std::int32_t CellKeyColumn(std::int64_t key)
{
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(key & 0xFFFFFFFFu));
}

// What a cell holds; the values are the worksheet's cell types (0 empty, 1 number, 2 text,
// 3 boolean).
enum class XlsxCellKind : std::uint8_t { Empty = 0, Number = 1, Text = 2, Boolean = 3 };

// A cell's new value in an edit of a sheet being saved.
struct XlsxEditedCell {
    XlsxCellKind kind = XlsxCellKind::Empty;
    QString text;
    double number = 0.0;
    bool boolValue = false;
};

struct XlsxCellValue {
    XlsxCellKind kind = XlsxCellKind::Empty;
    bool boolValue = false;
    double number = 0.0;
    std::int32_t styleIndex = 0;
    QString text;  // numbers: as written in the part; booleans: "TRUE"/"FALSE"
};

struct XlsxMergeRange {
    std::int32_t firstRow = 0;
    std::int32_t lastRow = 0;
    std::int32_t firstColumn = 0;
    std::int32_t lastColumn = 0;

    friend bool operator==(const XlsxMergeRange&, const XlsxMergeRange&) = default;
};

// The shared-string table of a package: each item's collected runs as the UTF-8 they were read
// from, in blocks that are filled and never moved, turned into a QString only when asked for. A
// million short items cost their bytes and one word each, not a string object and its block.
class XlsxSharedStringTable {
public:
    XlsxSharedStringTable() = default;
    // A table of these texts (each kept as its UTF-8, so _xHHHH_ in them is decoded on reading).
    explicit XlsxSharedStringTable(const std::vector<QString>& texts);

    std::size_t size() const { return entries_.size(); }
    // The item's text, _xHHHH_ escapes decoded.
    QString At(std::size_t index) const;
    // Whether At gives an empty text, without building it.
    bool IsEmptyAt(std::size_t index) const;
    // Appends an item: its collected runs, escapes not yet decoded.
    void Add(std::string_view runs);
    void Reserve(std::size_t count) { entries_.reserve(count); }
    void Clear();

private:
    std::string_view Runs(std::size_t index) const;

    std::vector<std::string> blocks_;
    // Block index in the high half, offset in the low half; an item ends where the next one of
    // its block starts, or at its block's end.
    std::vector<std::uint64_t> entries_;
};

// The table held by every store read from a package.
using XlsxSharedStrings = std::shared_ptr<const XlsxSharedStringTable>;

// One stored cell, kept flat and small: a sheet of a million cells must not cost a node and a
// string each. A number whose text is the one FormatNumberText gives is kept as the number
// alone; other texts read are kept as the UTF-8 they were read from, in blocks beside the
// cells, and turned into a QString only when asked for. The place lies inside the sheet's
// limits (20 bits of row, 14 of column), so place, kind and style share one word and the record
// takes 16 bytes.
struct XlsxStoredCell {
    // What `data` holds and where the text is.
    enum class TextSource : std::uint8_t {
        None,  // no text, number 0
        Number,  // data: the number; its text is FormatNumberText's
        NumberText,  // data: arena place of the number's 8 bytes followed by its text as written
        Shared,  // data: index into the shared strings
        Runs,  // data: arena place of inline-string runs, escapes not yet decoded
        Utf8,  // data: arena place of UTF-8 text
        BoolName,  // "TRUE" or "FALSE" by the value, number 0
        Own,  // data: index into the store's own values (text, number and style as put)
    };
    // `style` when the style index does not fit its 24 bits: the store keeps the cell as an own
    // value, which holds the index.
    static constexpr std::int32_t kStyleInOwnValue = -(1 << 23);

    // Whether a cell at this place can be stored: inside the sheet's limits.
    static bool PlaceFits(std::int32_t row, std::int32_t column)
    {
        return row >= 0 && row < kXlsxMaxRows && column >= 0 && column < kXlsxMaxColumns;
    }

    std::uint64_t rowBits : 20 = 0;  // set through SetKey or SetRow, within PlaceFits
    std::uint64_t columnBits : 14 = 0;
    XlsxCellKind kind : 2 = XlsxCellKind::Empty;
    TextSource textSource : 3 = TextSource::None;
    bool boolValue : 1 = false;
    std::int32_t style : 24 = 0;  // set and read through the store's SetStyle and StyleOf
    std::uint32_t dataLow = 0;
    std::uint32_t dataHigh = 0;

    std::int32_t Row() const { return static_cast<std::int32_t>(rowBits); }
    std::int32_t Column() const { return static_cast<std::int32_t>(columnBits); }
    void SetRow(std::int32_t row) { rowBits = static_cast<std::uint32_t>(row) & 0xFFFFFu; }
    std::int64_t Key() const { return MakeCellKey(Row(), Column()); }
    void SetKey(std::int64_t key)
    {
        SetRow(CellKeyRow(key));
        columnBits = static_cast<std::uint32_t>(CellKeyColumn(key)) & 0x3FFFu;
    }
    std::uint64_t Data() const { return (static_cast<std::uint64_t>(dataHigh) << 32) | dataLow; }
    void SetData(std::uint64_t data)
    {
        dataLow = static_cast<std::uint32_t>(data);
        dataHigh = static_cast<std::uint32_t>(data >> 32);
    }
};

class XlsxCellStore {
public:
    bool ok = false;
    QString error;
    QString sheetName;
    std::int32_t nonEmptyCount = 0;
    std::int32_t columnCount = 0;
    std::vector<XlsxMergeRange> merges;  // in reading order, no two identical

    XlsxCellValue Get(std::int32_t row, std::int32_t column) const;
    // A place past the sheet's limits holds nothing: puts there are ignored.
    void Put(std::int32_t row, std::int32_t column, const XlsxCellValue& value);
    void SetText(std::int32_t row, std::int32_t column, const QString& text);
    void SetNumber(std::int32_t row, std::int32_t column, double number);
    void SetBool(std::int32_t row, std::int32_t column, bool value);
    void ClearCell(std::int32_t row, std::int32_t column);
    void ClearRange(std::int32_t firstRow, std::int32_t lastRow, std::int32_t firstColumn,
                    std::int32_t lastColumn);
    void Clear();
    bool FindMerge(std::int32_t row, std::int32_t column, std::int32_t& firstRow, std::int32_t& lastRow,
                   std::int32_t& firstColumn, std::int32_t& lastColumn) const;
    void InsertRows(std::int32_t firstRow, std::int32_t lastRow);
    void DeleteRow(std::int32_t row);

    // What a cell read held besides its value: a formula (its stored result is the value) or an
    // error value (the cell reads as empty). A put or clear of the cell drops its marks.
    static constexpr std::uint8_t kReadFormula = 1;
    static constexpr std::uint8_t kReadError = 2;
    std::uint8_t ReadMarks(std::int32_t row, std::int32_t column) const;

    // The stored cells in key order (empty values included).
    std::size_t CellCount() const { return cells_.size(); }
    std::int64_t KeyAt(std::size_t index) const { return cells_[index].Key(); }
    XlsxCellValue ValueAt(std::size_t index) const { return Materialise(cells_[index]); }

    // Looks a stored cell up without building its value; null when absent.
    const XlsxStoredCell* Find(std::int32_t row, std::int32_t column) const;
    // A stored cell's number and text as Get gives them, each without building the other.
    double NumberOf(const XlsxStoredCell& cell) const;
    QString TextOf(const XlsxStoredCell& cell) const;
    // Whether TextOf would give a text that is not empty, without building it.
    bool HasText(const XlsxStoredCell& cell) const;
    std::int32_t StyleOf(const XlsxStoredCell& cell) const;

    // ---- for the sheet readers ----
    void UseSharedStrings(XlsxSharedStrings sharedStrings);
    std::size_t SharedStringCount() const { return shared_ ? shared_->size() : 0; }
    void ReserveCells(std::size_t count) { cells_.reserve(count); }
    // `cell` carries everything but the key; its text was given by the calls below. Ignored
    // past the sheet's limits.
    void PutRead(std::int32_t row, std::int32_t column, XlsxStoredCell cell);
    // The marks of the cell just put with PutRead at the place (0 for none).
    void MarkRead(std::int32_t row, std::int32_t column, std::uint8_t marks);
    // A text read, as the UTF-8 of the part: Runs (inline-string runs) or Utf8.
    void SetReadText(XlsxStoredCell& cell, XlsxStoredCell::TextSource form, std::string_view utf8);
    // A number read with its text as written.
    void SetReadNumber(XlsxStoredCell& cell, double number, std::string_view written);
    // The cell's style index, after its text and number are set: one too wide for the record
    // makes the cell an own value.
    void SetStyle(XlsxStoredCell& cell, std::int32_t styleIndex);
    // Kept as read; FinishRead drops the repeats of a range.
    void AddMerge(std::int32_t firstRow, std::int32_t lastRow, std::int32_t firstColumn,
                  std::int32_t lastColumn);
    // Puts cells read out of order in order, the last of two at one key kept, and keeps the
    // first of identical merges.
    void FinishRead();

private:
    // A value put whole: its text and number as given.
    struct OwnValue {
        QString text;
        double number = 0.0;
        std::int32_t styleIndex = 0;  // read only when the cell's style is kStyleInOwnValue
    };

    XlsxCellValue Materialise(const XlsxStoredCell& cell) const;
    XlsxStoredCell Encode(const XlsxCellValue& value, const XlsxStoredCell* old);
    std::vector<XlsxStoredCell>::iterator LowerBound(std::int64_t key);
    std::uint64_t AddOwnValue(OwnValue value);
    // Appends `head` and `text` as one arena entry; false when the arena cannot take it.
    bool AddArenaBytes(std::string_view head, std::string_view text, std::uint64_t& place);
    std::string_view ArenaBytes(std::uint64_t place) const;
    void ClearStoredCell(XlsxStoredCell& cell);
    void Recount();
    void DropRepeatedMerges();

    std::vector<XlsxStoredCell> cells_;  // by key, unless outOfOrder_ while reading
    // Few cells of a masterdata sheet hold formulas or errors: kept beside the cells, by key.
    std::map<std::int64_t, std::uint8_t> marks_;
    std::vector<OwnValue> ownValues_;
    // Read texts in blocks that are filled and never moved, so a growing sheet never holds
    // two copies of its texts.
    std::vector<std::string> arena_;
    XlsxSharedStrings shared_;
    bool outOfOrder_ = false;
    bool mergesUnchecked_ = false;
};

struct XlsxSheetListEntry {
    QString name;
    std::string partPath;  // zip part name of the worksheet, may be empty
};

struct XlsxSheetList {
    bool ok = false;
    QString error;
    std::vector<QString> names;
};

// Sheets of "xl/workbook.xml" with their parts from "xl/_rels/workbook.xml.rels", appended in
// workbook order. Error: those of ParseXlsxXmlPart, "missing workbook relationship for sheet: ".
bool ParseWorkbookSheets(XlsxZipReader& reader, std::vector<XlsxSheetListEntry>& entries, QString& error);

XlsxSheetList ReadSheetList(const QString& path);

// A1 reference without "$": letters then digits, anything after the digits ignored. Columns
// past XFD and rows past 1048576 are refused.
bool ParseCellReference(std::string_view text, std::int32_t& row, std::int32_t& column);

// Reference texts (rows and columns 0-based). FormatCellReference(9, 27) is "AB10".
std::string FormatCellReference(std::int32_t row, std::int32_t column);
// One reference when the range is a single cell, else "A1:C3".
std::string FormatRangeReference(std::int32_t r1, std::int32_t r2, std::int32_t c1, std::int32_t c2);
// Always two corners ("B2:B2").
std::string FormatMergeReference(std::int32_t r1, std::int32_t r2, std::int32_t c1, std::int32_t c2);
// "$C$5" for row 4, column 2.
std::string FormatAbsoluteCellReference(std::int32_t row, std::int32_t column);
// "A1" or "A1:C3"; corners are ordered so that r1 <= r2 and c1 <= c2.
bool ParseRangeReference(std::string_view text, std::int32_t& r1, std::int32_t& r2, std::int32_t& c1,
                         std::int32_t& c2);

// _x0041_ -> _x005F_x0041_, control units other than tab/LF/CR -> _x00HH_.
QString EscapeCellText(const QString& text);

// Text of a shared-string item or an inline-string element, with _xHHHH_ escapes decoded.
QString DecodeSharedStringText(pugi::xml_node element);

// Appends the node's visible text runs (phonetic readings left out).
void CollectSharedStringRuns(pugi::xml_node node, std::string& out);

// What both readers build a cell from: its "s" and "t" attributes, the first text of its
// first "v" child and, for inline strings, the collected runs of its first "is" child (UTF-8,
// escapes not yet decoded).
struct XlsxCellSource {
    std::string_view s;
    std::string_view t;
    std::string_view v;
    bool hasInline = false;
    std::string_view inlineRuns;
    bool formula = false;  // the cell has an "f" child
};
// The marks (XlsxCellStore::kReadFormula, kReadError) of a cell read from `source`.
std::uint8_t XlsxCellReadMarks(const XlsxCellSource& source);
// The stored form of the cell, its text added to the store (shared strings by their index in
// the store's table).
XlsxStoredCell BuildXlsxCell(const XlsxCellSource& source, XlsxCellStore& store);

// A base-10 integer read the way strtol reads it (leading blanks, a sign, digits up to the
// first other character), saturated to int64. False when no digit was read.
bool ReadXlsxLeadingInteger(std::string_view s, std::int64_t& value);

// Collected runs with their _xHHHH_ escapes decoded.
QString DecodeXlsxRunsText(std::string_view runs);

// A merge reference ("B2:A1", "C3") put into the store; one that does not parse is skipped.
void AddXlsxMergeReference(XlsxCellStore& store, std::string_view ref);

// The cells and merges of a worksheet document, read by walking it.
void WalkSheetDocument(const pugi::xml_document& doc, const XlsxSharedStrings& sharedStrings,
                       XlsxCellStore& store);
