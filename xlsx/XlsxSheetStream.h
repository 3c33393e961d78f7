#pragma once
// Writing a worksheet's edited cells while its text streams through, without a document: the
// text is copied as it stands and only the edited cells, new rows and the dimension are
// written anew. The result reads exactly as the document patch's; anything the stream does
// not take on itself leaves the caller to patch through a document.

#include "xlsx/XlsxCells.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>

struct XlsxPackage;

enum class XlsxStreamPatch { Patched, Unsuitable };

// Where the dimension goes in a patched text: `remove` bytes at output offset `at` give way to
// `insert` (nothing to do when both are empty).
struct XlsxDimensionSplice {
    std::uint64_t at = 0;
    std::size_t remove = 0;
    std::string insert;
};

// Writes `xml` with `edits` applied into `out` (which is appended to). Unsuitable, with `out`
// in an unspecified state, for whatever the document patch would handle otherwise: another
// encoding, prefixed SpreadsheetML names, rows or cells without a plain reference or out of
// order, a shared formula in an edited cell, a cleared cell, nesting past the limit, or
// markup the scan does not accept. `formulaDropped` is set when an edited cell held a formula.
XlsxStreamPatch StreamSheetCellEdits(std::string_view xml,
                                     const std::map<std::int64_t, XlsxEditedCell>& edits, std::string& out,
                                     bool& formulaDropped);

// The same on a sheet of a package: its part from the source file, the result stored as the
// part's text, or for a part of at least package.streamIntoArchiveFrom bytes as a made part
// (patched again while the archive is written; `edits` are copied for that). Unsuitable leaves
// the package as it was (a part already patched is one).
XlsxStreamPatch StreamSheetCellEdits(XlsxPackage& package, std::int32_t sheetIndex,
                                     const std::map<std::int64_t, XlsxEditedCell>& edits);

// Whether the stream takes the sheet's part on as the source file holds it (no patch has
// reached it yet), and the length of its text: the part is read through once and nothing of it
// is kept. The look does not count against the reader's inflation budget.
bool SheetPartStreams(XlsxPackage& package, std::int32_t sheetIndex, std::uint64_t& bytes);
