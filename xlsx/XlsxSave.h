#pragma once
// Saving a workbook: the package it was opened from (or a blank one for a new workbook) is
// loaded again, each worksheet's recorded edits are patched into its XML, and the target is
// replaced atomically. XlsxWorkbook::Save is defined here.

#include "xlsx/XlsxPackage.h"

#include <QByteArray>
#include <QString>

#include <cstdint>

class XlsxWorkbook;
class XlsxWorksheet;

// Flushes the open worksheet and writes the package to the target atomically: the calculation
// chain dropped when a patch removed a formula, recalculation asked for when cells changed and a
// formula is left.
bool SaveXlsxPackage(XlsxPackageOwner& owner, const QString& target);

// How a sheet whose only edits are cells gets them: streamed through its text where that gives
// the document patch's result, or always through a document (tests compare the two).
enum class XlsxCellPatchRoute { Streamed, Document };

// One worksheet's edits, in a fixed order: page settings, print area, hidden state, column
// widths, merges, cells, pictures. On false the workbook's last error is set. A sheet without
// edits is left as it is.
bool ApplySheetEdits(XlsxWorkbook& workbook, XlsxPackageOwner& owner, XlsxWorksheet& sheet,
                     XlsxCellPatchRoute route = XlsxCellPatchRoute::Streamed);

// Registers a picture held in memory (a metafile drawn just now, say); `extension` names its
// format (emf, png, ...; a leading dot is allowed). Returns its picture index for
// XlsxWorksheet::AddPicture, as XlsxWorkbook::AddPictureFile does; the picture file entry is
// the label "picture N.ext" that messages name. The bytes are checked when saving.
int AddXlsxPictureBytes(XlsxWorkbook& workbook, const QByteArray& bytes, const QString& extension);

// The picture scale for an anchor width in pixels: width / 3142 held in 0.05..4, 0.35 when
// the width is not positive.
double PictureScale(std::int32_t widthPx);

// Names a spreadsheet program accepts: not empty, at most 31 characters, none of []:*?/\,
// nothing an XML part cannot hold and no two equal ignoring case. On false `error` says
// which name fails and why.
bool ValidateXlsxSheetNames(const XlsxWorkbook& workbook, QString& error);
