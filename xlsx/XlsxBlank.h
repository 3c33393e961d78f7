#pragma once
// The blank one-sheet package a new workbook starts from, and the blank worksheet that every
// added worksheet part is made of.

#include <QString>

#include <pugixml.hpp>

// Writes the six parts of a blank package to `target` (replaced atomically). The sheet name
// is stored as given. Errors are those of WriteXlsxPackage.
bool BuildBlankPackage(const QString& target, const QString& sheetName, QString& error);

// Fills an empty document with the blank worksheet, declaration included.
void WriteBlankWorksheetXml(pugi::xml_document& doc);
