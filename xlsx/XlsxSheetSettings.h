#pragma once
// Worksheets of a package being saved: adding new worksheet parts, and the sheet-level settings
// (column widths, page setup, zoom, print area, hidden state). Opening one is XlsxSheetXml.h's.

#include <QString>

#include <pugixml.hpp>

#include <cstdint>
#include <string>

struct XlsxPackage;

// Adds a blank worksheet part at the end of the workbook with its relationship, sheet entry
// and content type; the new sheet is not opened. Errors: "could not allocate new worksheet
// part", "invalid xlsx part: " + part name, the loader's messages.
bool AddWorksheetPart(XlsxPackage& package, const QString& name);

// "rId" + one above the largest "rIdN" of the relationships document ("rId1" when none).
std::string NextRelationshipId(const pugi::xml_document& relationships);
// xl/worksheets/sheet1.xml -> xl/worksheets/_rels/sheet1.xml.rels
std::string RelationshipPartName(const std::string& partName);
// Drops empty and "." segments, resolves "..": xl/worksheets/../media/a.png -> xl/media/a.png
std::string NormalizePartPath(const std::string& path);
// False when a ".." climbs above the package's root (xl/../../../etc/passwd): such a path names
// nothing in the package, and NormalizePartPath would turn it into a part that looks inside.
bool PartPathStaysInPackage(const std::string& path);

// Children of "workbook" in the schema's order, inserted after the last present predecessor.
pugi::xml_node GetOrInsertWorkbookChild(pugi::xml_document& doc, const char* name);

// Settings on the open worksheet. Invalid values (negative column or row, paper size or zoom
// of 0 or less) are ignored.
void PatchColumnWidth(XlsxPackage& package, std::int32_t column, double width);
void PatchOrientation(XlsxPackage& package, bool landscape);
void PatchPaperSize(XlsxPackage& package, std::int32_t code);
void PatchFitToPages(XlsxPackage& package, std::int32_t pagesWide, std::int32_t pagesTall);
void PatchZoom(XlsxPackage& package, std::int32_t percent);
void PatchRowBreak(XlsxPackage& package, std::int32_t row);
void PatchPageMargins(XlsxPackage& package, double left, double right, double top, double bottom);

// Workbook-level settings of the open sheet. A negative corner leaves the print area alone.
bool PatchPrintArea(XlsxPackage& package, std::int32_t r1, std::int32_t r2, std::int32_t c1, std::int32_t c2);
// Hiding never leaves the workbook without a visible sheet ("cannot hide the last visible
// sheet: " + name) and moves the active tab off a hidden sheet.
bool PatchSheetHidden(XlsxPackage& package, bool hidden);
bool PatchActiveTab(XlsxPackage& package, std::int32_t index);
// Asks the program that opens the workbook to recalculate every formula ("fullCalcOnLoad" of
// the workbook's calculation properties), so that no stale result is shown.
bool PatchFullCalcOnLoad(XlsxPackage& package);
