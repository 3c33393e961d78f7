#pragma once
// XML parts of a package: parsing with fixed options and element lookup by local name.

#include "xlsx/XlsxZip.h"

#include <QString>

#include <pugixml.hpp>

#include <map>
#include <string>
#include <string_view>
#include <vector>

// parse_default | parse_ws_pcdata: blank-only text runs are kept.
inline constexpr unsigned int kXlsxXmlParseOptions = pugi::parse_default | pugi::parse_ws_pcdata;

// Deepest element nesting a part may have. No spreadsheet part comes near it, and every walk,
// copy, removal and indented write of a document stays small and shallow under it.
inline constexpr int kXlsxMaxXmlDepth = 256;

// How reading one XML part ended.
enum class XlsxXmlPartResult { Parsed, Missing, Unreadable, Malformed, TooDeep };

// ParseXlsxXmlPart with the kind of failure, for callers that treat them apart.
XlsxXmlPartResult LoadXlsxXmlPart(XlsxZipReader& reader, const std::string& partName, pugi::xml_document& doc,
                                  QString& error);

// Parses a part's text already read (in place: `text` must outlive `doc`), with the messages
// of ParseXlsxXmlPart.
bool ParseXlsxXmlPartText(std::string& text, const std::string& partName, pugi::xml_document& doc,
                          QString& error);

// Reads the part and parses it into `doc` (replacing what it held). Errors: those of
// ReadXlsxPartText, "failed to parse xlsx XML part: " + name, or
// "xlsx XML part nested deeper than 256 levels: " + name.
bool ParseXlsxXmlPart(XlsxZipReader& reader, const std::string& partName, pugi::xml_document& doc,
                      QString& error);

// Parses text already read with the same options; false also for a document nested deeper
// than kXlsxMaxXmlDepth.
bool ParseXlsxXmlText(std::string_view text, pugi::xml_document& doc);

// The message for a part over the nesting limit.
QString XlsxXmlTooDeepError(const std::string& partName);

// True when no element of the document lies deeper than `maxDepth` (the root element is 1).
bool XlsxXmlDepthWithin(const pugi::xml_document& doc, int maxDepth);

inline constexpr const char* kSpreadsheetMlNamespace =
    "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
inline constexpr const char* kSpreadsheetMlStrictNamespace = "http://purl.oclc.org/ooxml/spreadsheetml/main";
inline constexpr const char* kPackageRelationshipsNamespace =
    "http://schemas.openxmlformats.org/package/2006/relationships";

inline constexpr const char* kOfficeDocumentRelationshipsNamespace =
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
inline constexpr const char* kWorksheetRelationshipType =
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet";
inline constexpr const char* kWorksheetContentType =
    "application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml";

// Which namespaces a prefixed element name may resolve to for it to match by local name.
enum class XlsxXmlVocabulary { SpreadsheetMl, PackageRelationships };

// True when the element is named `localName` as written (no prefix), or `prefix:localName`
// with the prefix bound to a namespace of the vocabulary.
bool IsXlsxElement(pugi::xml_node node, std::string_view localName, XlsxXmlVocabulary vocabulary);

// The namespace prefixes in scope during a walk of a subtree, so that a deeply nested part is
// not searched through all ancestors for every element. Enter the nodes above the subtree
// outermost first, enter each node before looking at it, leave it once its subtree is done.
class XlsxPrefixScope {
public:
    void Enter(pugi::xml_node node);
    void Leave(pugi::xml_node node);
    // What IsXlsxElement answers, from the bindings entered.
    bool IsXlsxElement(pugi::xml_node node, std::string_view localName,
                       XlsxXmlVocabulary vocabulary = XlsxXmlVocabulary::SpreadsheetMl) const;

private:
    // prefix -> its bindings, innermost last; the texts belong to the document.
    std::map<std::string, std::vector<std::string_view>, std::less<>> bindings_;
};

// A part written with a prefix for its vocabulary (x:worksheet, x:workbook) takes patches by
// plain names only: its elements of the vocabulary lose the prefix and the namespace becomes
// the default one. A part whose root carries no prefix is left alone. False, changing
// nothing, when another default namespace is declared, which would capture the plain names.
bool DropXlsxNamespacePrefix(pugi::xml_document& doc, XlsxXmlVocabulary vocabulary);

// First child element of `parent` that IsXlsxElement accepts; an empty node when none.
pugi::xml_node XlsxChild(pugi::xml_node parent, std::string_view localName,
                         XlsxXmlVocabulary vocabulary = XlsxXmlVocabulary::SpreadsheetMl);

// Next sibling element after `node` with the same test.
pugi::xml_node XlsxNextSibling(pugi::xml_node node, std::string_view localName,
                               XlsxXmlVocabulary vocabulary = XlsxXmlVocabulary::SpreadsheetMl);

// Value of the first text or CDATA child; empty when none.
const char* XlsxNodeText(pugi::xml_node node);
