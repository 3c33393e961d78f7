#pragma once
// Saving a layout as a new four-sheet workbook: "Layout Summary", "2D Layout" and "3D Layout"
// with their metafile pictures, and the hidden "Data" sheet that opening reads back.

#include "workbooks/LayoutPicture2D.h"
#include "workbooks/LayoutPicture3D.h"
#include "model/UiLanguage.h"
#include "workbooks/SavedLayout.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <vector>

class XlsxWorkbook;
class XlsxWorksheet;

inline constexpr char16_t kLayoutSummarySheetName[] = u"Layout Summary";
inline constexpr char16_t kLayout2DSheetName[] = u"2D Layout";
inline constexpr char16_t kLayout3DSheetName[] = u"3D Layout";

// Where the picture sits on its sheet and the rows and columns printed with it.
inline constexpr std::int32_t kLayoutPictureRow = 3;
inline constexpr std::int32_t kLayoutPictureColumn = 0;
inline constexpr std::int32_t kLayoutPictureWidthPx = 1100;
inline constexpr std::int32_t kLayoutPictureHeightPx = 720;
// The print area reaches past the picture's last row whether the package sizes the picture by
// its aspect ratio (about 29 rows) or by the fixed row count of a picture without a readable
// size (44 rows), so the footer and the title line at the picture's bottom are printed.
inline constexpr std::int32_t kLayoutPicturePrintLastRow = 46;
inline constexpr std::int32_t kLayoutPicturePrintLastColumn = 8;

// The mold colour palette in palette order, 0xRRGGBB.
std::vector<std::int32_t> MoldPaletteColours();

// The pictures' inputs from a saved layout, its masterdata and the display unit. The spans
// and pointers refer into masterData, layout and palette, which must outlive the input.
LayoutPicture2DInput MakeLayoutPicture2DInput(const MasterData& masterData, const SavedLayout& layout,
                                              const std::vector<std::int32_t>& palette, LengthUnit unit);
LayoutPicture3DInput MakeLayoutPicture3DInput(const MasterData& masterData, const SavedLayout& layout,
                                              const std::vector<std::int32_t>& palette, LengthUnit unit);

// The 3D picture of a saved layout written to path; false when it cannot be written.
bool RenderLayout3DEmf(const QString& path, const MasterData& masterData, const SavedLayout& layout,
                       LengthUnit unit);

// Page setup, title, arm name, the picture at A4 and the print area of one picture sheet.
// False when the workbook refuses the picture file.
bool InsertLayoutPictureSheet(XlsxWorkbook& workbook, XlsxWorksheet& sheet, const QString& title,
                              const QString& armName, const QString& picturePath);
// The same with the picture's EMF bytes held in memory; empty bytes make the later save fail
// with the workbook's message.
bool InsertLayoutPictureSheet(XlsxWorkbook& workbook, XlsxWorksheet& sheet, const QString& title,
                              const QString& armName, const QByteArray& emfBytes);

// Writes the layout as a new workbook at path, replacing an existing file only by a complete
// one; missing folders above path are created. The pictures are drawn in memory and handed to
// the workbook as they are, so no temporary file is written. Lengths follow the display unit.
// False with one message in error, in the language (the workbook's own text after
// " XLSX: " where there is one); error is emptied first. When the workbook was saved, what it
// had to cut or leave out is appended to `warnings` when given: a text cut to a cell's limit
// named by what the user knows (the layout name, the description, a note, a mold by its name and
// sequence number, an arm by its model), then the workbook's own warnings.
bool SaveLayoutWorkbook(const QString& path, const MasterData& masterData, const SavedLayout& layout,
                        QString& error, LengthUnit unit, UiLanguage language = UiLanguage::Chinese,
                        std::vector<QString>* warnings = nullptr);
