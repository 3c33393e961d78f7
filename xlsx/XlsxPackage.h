#pragma once
// The package being saved: the source file held in memory, changed parts kept whole (XML as
// text, media as bytes) except a large sheet patched while it streams, which is made again
// while the archive is written, and one worksheet open for patching at a time, parsed once
// something other than cell values is patched into it.

#include "xlsx/XlsxCells.h"
#include "xlsx/XlsxParts.h"
#include "xlsx/XlsxXml.h"
#include "xlsx/XlsxZip.h"

#include <QString>

#include <pugixml.hpp>

#include <climits>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

// Rows of the open worksheet by number, so that patching many rows stays linear. It is
// rebuilt on demand; code that adds, removes, moves or renumbers "row" elements of the open
// worksheet other than through the package forms of XlsxSheetXml.h must call
// InvalidateSheetRowIndex.
struct XlsxSheetRowIndex {
    bool valid = false;
    bool ascending = false;  // row numbers strictly ascending in document order
    pugi::xml_node sheetData;
    std::map<std::int32_t, pugi::xml_node> rows;  // "r" -> first row with that number
};

// The open worksheet's merges by reference and, for those wider than one column, by their
// top-left cell (the first in document order), built when first needed. Whatever changes the
// merges or opens another sheet drops it, so a save styling many cells stays linear.
struct XlsxSheetMergeIndex {
    bool valid = false;
    std::unordered_set<std::string> refs;
    std::unordered_map<std::int64_t, std::pair<std::int32_t, std::int32_t>> wideByAnchor;  // -> (r2, c2)
};

struct XlsxPackage {
    // Last failure of any operation; replaced, never cleared by a success.
    QString error;
    // What a save left out of the package although it succeeded, for people to read.
    std::vector<QString> warnings;
    QString sourcePath;
    std::unique_ptr<XlsxZipReader> reader;
    std::vector<XlsxSheetListEntry> sheets;
    // Whole parts replacing or adding to the source's entries when saving.
    XlsxPartTextMap textOverrides;
    XlsxPartBytesMap binaryOverrides;
    // Format index -> its derived variant (cell styles).
    std::map<std::int32_t, std::int32_t> borderlessCache;
    std::map<std::int32_t, std::int32_t> rightEdgeCache;
    // Part name + '\n' + range of each merge added during this save.
    std::set<std::string> mergeRegistry;

    pugi::xml_document sheetDoc;  // the worksheet open for patching; see SheetDocument
    std::string openPartName;
    std::uint64_t openPartBytes = 0;  // the length of its text when it was opened
    std::int32_t openSheetIndex = INT_MAX;
    bool dirty = false;

    // Large binary overrides (pictures) being deflated since they were added, by folded name:
    // the save then copies their streams. After binaryOverrides, so that its threads, which read
    // them, end before the data goes.
    XlsxDeflatedAheadMap deflatedAhead;

    // Source parts (ASCII-folded names) left out of the written package.
    std::set<std::string> removedParts;
    // Set when a patch replaced or removed a cell holding a formula: the calculation chain
    // no longer matches the sheets and is dropped when saving.
    bool formulaDropped = false;
    // Set when a patch wrote, cleared or moved cells: formulas' stored results may be stale,
    // so the saved workbook, when it holds a formula, asks to be recalculated when opened.
    bool cellsChanged = false;
    // Sheets whose cell edits were written while their text streamed through.
    std::int32_t sheetsStreamed = 0;
    // Patched parts made again while the archive is written instead of held (see
    // streamIntoArchiveFrom); reading or replacing one makes it into a text override first.
    XlsxMadePartMap madeParts;
    // A sheet part of at least this many bytes, patched while it streams, is patched twice:
    // once to measure it and once while the archive deflates it, so its text is never held.
    std::uint64_t streamIntoArchiveFrom = 16u << 20;
    // Row lookup for the open worksheet; see XlsxSheetRowIndex.
    XlsxSheetRowIndex rowIndex;
    // Merge lookup for the open worksheet; see XlsxSheetMergeIndex.
    XlsxSheetMergeIndex mergeIndex;
    // Set while the open worksheet's document is put off: its part stood unpatched in the
    // source file and the stream takes it on. Cell values patched meanwhile are held, and the
    // flush writes them while the text streams through, as a workbook save does; whatever
    // needs the document builds it first (SheetDocument), the held values patched into it.
    bool sheetDocDeferred = false;
    std::map<std::int64_t, XlsxEditedCell> heldCells;
    // Why a put-off document could not be built; the flush reports it.
    QString sheetDocFailure;

    XlsxPackage();
    ~XlsxPackage();
    XlsxPackage(const XlsxPackage&) = delete;
    XlsxPackage& operator=(const XlsxPackage&) = delete;
};

using XlsxPackageOwner = std::unique_ptr<XlsxPackage>;

// Lifetime and loading.
void NewXlsxPackage(XlsxPackageOwner& owner);
// Replaces the owner's package by a new one and loads it; the owner keeps the new package
// whatever the result, so its error can be read.
bool LoadXlsxPackage(XlsxPackageOwner& owner, const QString& path);
// Opens the file and builds the sheet list. Errors: the reader's, the sheet list's.
bool LoadPackage(XlsxPackage& package, const QString& path);
void DeleteXlsxPackage(XlsxPackageOwner& owner);
std::int32_t XlsxPackageSheetCount(const XlsxPackageOwner& owner);
QString XlsxPackageSheetName(const XlsxPackageOwner& owner, std::int32_t index);
QString XlsxPackageLastError(const XlsxPackageOwner& owner);

// Part store. Names compare with only ASCII letters folded.
const std::string* FindTextOverride(const XlsxPackage& package, const std::string& partName);
void SetTextOverride(XlsxPackage& package, const std::string& partName, std::string text);
// Turns a made part into a text override (for a reader of its current text); true when the
// part is not a made one. Error: "failed to write xlsx part: " + name.
bool MakePartText(XlsxPackage& package, const std::string& partName);
// Parses the part's current content (override first, else the source file) into `doc`.
bool ReadPackageXmlPart(XlsxPackage& package, const std::string& partName, pugi::xml_document& doc);
// The same for a part that is to be patched: elements written with a prefix for the
// vocabulary lose it (DropXlsxNamespacePrefix), so that lookups by plain names find them.
// Error: those of ReadPackageXmlPart, "unsupported namespaces in xlsx part: " + name.
bool ReadPackageXmlPartForPatch(XlsxPackage& package, const std::string& partName,
                                XlsxXmlVocabulary vocabulary, pugi::xml_document& doc);
void StoreXmlPart(XlsxPackage& package, const std::string& partName, const pugi::xml_document& doc);
// A part left out when saving (ASCII case ignored); its overrides are dropped too.
void RemovePackagePart(XlsxPackage& package, const std::string& partName);
bool HasPackagePart(const XlsxPackage& package, const std::string& partName);
// prefix + the first free number of 1..99999 + suffix; empty when all are taken.
std::string NextFreePartName(const XlsxPackage& package, const std::string& prefix,
                             const std::string& suffix);
// Adds <Override PartName=.. ContentType=..> to "[Content_Types].xml" unless the part
// name (with its leading "/") is already there, ignoring ASCII case.
bool EnsureContentTypeOverride(XlsxPackage& package, const std::string& partName,
                               const std::string& contentType);

// How a part's elements are laid out in its text.
enum class XlsxXmlLayout { Indented, Compact };

// UTF-8 without byte-order mark; Indented: two-space indent, Compact: no blanks added. Room
// for `expectedBytes` is made first, so that a large text is not copied as it grows.
std::string SerializeXmlDocument(const pugi::xml_document& doc,
                                 XlsxXmlLayout layout = XlsxXmlLayout::Indented,
                                 std::size_t expectedBytes = 0);
// Puts <?xml version="1.0" encoding="UTF-8"?> in front unless the document has one.
void AddXmlDeclaration(pugi::xml_document& doc);
