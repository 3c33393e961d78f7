#pragma once
// Reading a worksheet's cells and merges in one pass over its text, without building a
// document: the common case of the sheet reader, at a fraction of a document's memory.

#include "xlsx/XlsxCells.h"

#include <QString>

#include <pugixml.hpp>

#include <string>
#include <string_view>
#include <vector>

// Fills `store` (cells and merges; ok and the name are left to the caller) exactly as
// WalkSheetDocument does. False when the text holds anything the scan does
// not take on itself (another encoding, a document type, prefixed SpreadsheetML names, markup
// the document parser might judge otherwise, nesting past the limit): the caller then
// clears the store and reads the part as a document, which gives the same result or the
// parser's error.
bool ScanSheetCells(std::string_view xml, const XlsxSharedStrings& sharedStrings, XlsxCellStore& store);

// The same over a part inflated piece by piece, so that only a window of its text is held:
// memory follows the cells kept, not the part. NotTaken as for a false above; Unreadable when
// the part is damaged or passes the inflation limits. The store is to be cleared after either.
enum class XlsxSheetScan { Scanned, NotTaken, Unreadable };
XlsxSheetScan ScanSheetCellsFromStream(XlsxPartStream& stream, const XlsxSharedStrings& sharedStrings,
                                       XlsxCellStore& store);

// The shared-string table read in one pass the same way, each item as the document walk
// (CollectSharedStringRuns over each "si" of "sst") gives it. NotTaken and Unreadable as above;
// the table is to be cleared after either.
XlsxSheetScan ScanSharedStringsFromStream(XlsxPartStream& stream, XlsxSharedStringTable& table);
// The same over the whole text at once; false for NotTaken.
bool ScanSharedStrings(std::string_view xml, XlsxSharedStringTable& table);

// Pieces of the one-pass reading that the streamed sheet patch shares.
bool IsXlsxXmlSpace(char c);
// The end of an XML name at `p`, or null when a character no name may hold comes first.
const char* XlsxXmlNameEnd(const char* p, const char* end);
// Local names the scan gives a meaning to; written with a prefix they might be SpreadsheetML.
bool IsXlsxMeaningfulLocalName(std::string_view name);
// Decodes one reference at `p` (just past '&') into UTF-8; false for anything but the five
// named ones and a plain numeric one.
bool DecodeXlsxXmlReference(const char*& p, const char* end, std::string& out);
// One step through a start tag after its name: an attribute (its name and raw value), the
// tag's end ('>' or "/>", `p` moved past it) or markup the scan does not accept.
enum class XlsxXmlTagStep { Attribute, Closed, SelfClosed, Malformed };
XlsxXmlTagStep NextXlsxXmlAttribute(const char*& p, const char* end, std::string_view& name,
                                    std::string_view& value);
// `p` at "</": past the end tag, with its name; false when no name and '>' follow.
bool ReadXlsxXmlEndTag(const char*& p, const char* end, std::string_view& name);
// A start tag's attributes up to the tag's end, each handed to `take(name, value)`, which refuses
// the tag by giving false. False for a malformed or refused tag; `selfClosing` tells "/>" apart.
template <typename Take>
bool ReadXlsxXmlAttributes(const char*& p, const char* end, bool& selfClosing, Take&& take)
{
    for (;;) {
        std::string_view name, value;
        const XlsxXmlTagStep step = NextXlsxXmlAttribute(p, end, name, value);
        if (step == XlsxXmlTagStep::Malformed)
            return false;
        if (step != XlsxXmlTagStep::Attribute) {
            selfClosing = step == XlsxXmlTagStep::SelfClosed;
            return true;
        }
        if (!take(name, value))
            return false;
    }
}
// `p` at "<!--" or "<?": past the comment or processing instruction, null when it does not end.
const char* SkipXlsxXmlMarkup(const char* p, const char* end);
// The start of a part's text: `p` past a byte-order mark; false when the text starts like UTF-16
// or binary data.
bool SkipXlsxXmlTextStart(const char*& p, const char* end);
// Outside the root element: `p` past spaces, then End (nothing left), Skipped (`p` past a comment
// or processing instruction), Root (`p` at the root's start tag) or Malformed (text, a declaration
// that is not UTF-8, a document type, an end tag or a second root).
enum class XlsxXmlProlog { End, Skipped, Root, Malformed };
XlsxXmlProlog NextXlsxXmlProlog(const char*& p, const char* end, bool sawRoot);
// Inside an element, `p` at '<': what the markup there is. Refused is any other "<!".
enum class XlsxXmlMarkup { EndTag, CData, Skipped, Refused, StartTag };
XlsxXmlMarkup ClassifyXlsxXmlMarkup(const char* p, const char* end);
// The first `s` in [from, end), or null.
const char* FindXlsxXml(const char* from, const char* end, std::string_view s);
// `text` starts with "<?xml": true when the declaration names UTF-8 or no encoding (the
// document parser handles the others).
bool IsUtf8XmlDeclaration(std::string_view text);
