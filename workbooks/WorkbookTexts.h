#pragma once
// The messages of the workbook layer in both languages, side by side: opening and saving layout
// workbooks, loading the masterdata and writing values back into it. The caller passes the run's
// language; row messages take the sheet row (1-based) and the record's name as %1 and the last
// argument.

#include "model/UiLanguage.h"

namespace workbook_texts {

// Opening a layout workbook.
inline constexpr UiTextPair kCreateReaderFailed{u"创建 Excel 读取器失败。",
                                                u"The Excel reader could not be created."};
inline constexpr UiTextPair kOpenFailed{u"打开 Excel 文件失败。", u"The Excel file could not be opened."};
// %1: the file's name. Said alike of a workbook without our Data sheet and one whose sheet is not ours.
inline constexpr UiTextPair kNotLayoutWorkbook{u"%1 不是配模方案工作簿。", u"%1 is not a layout workbook."};
inline constexpr UiTextPair kVersionTooNew{
    u"文件格式版本过新，当前程序无法完整读取。",
    u"The file was saved by a newer program version and cannot be read completely."};
inline constexpr UiTextPair kInvalidCount{u"保存文件中的数据数量无效，文件可能已损坏。",
                                          u"A count in the saved file is invalid; the file may be damaged."};
// %1 the mold's name, %2 the saved quantity, %3 the most a request box takes.
inline constexpr UiTextPair kQuantityOutOfRange{
    u"保存文件中模具 %1 的数量 %2 超出 0 到 %3 的范围，文件可能已损坏。",
    u"The saved quantity %2 of mold %1 is outside 0 to %3; the file may be damaged."};
// %1 saved name, %2 sequence number, %3 the current mold's name.
inline constexpr UiTextPair kMatchedBySeq{
    u"保存的模具 %1（序号 %2）在当前数据表中按序号匹配到 %3。",
    u"The saved mold %1 (Seq %2) was matched by its sequence number to %3 of the current masterdata."};

// Saving a layout workbook.
inline constexpr UiTextPair kCreateWorkbookFailed{u"创建 Excel 工作簿失败。",
                                                  u"The Excel workbook could not be created."};
inline constexpr UiTextPair kCreateSheetFailed{u"创建 Excel 工作表失败。",
                                               u"An Excel sheet could not be created."};
inline constexpr UiTextPair kPicture2DFailed{u"写入二维 EMF 图片失败。",
                                             u"The 2D EMF picture could not be written."};
inline constexpr UiTextPair kPicture3DFailed{u"写入三维 EMF 图片失败。",
                                             u"The 3D EMF picture could not be written."};
inline constexpr UiTextPair kSaveFailed{u"保存 Excel 文件失败。", u"The Excel file could not be saved."};

// Loading the masterdata workbook.
inline constexpr UiTextPair kMasterdataNotFound{
    u"从当前目录向上查找，未找到数据表。",
    u"No masterdata workbook was found in the current folder or above it."};
inline constexpr UiTextPair kMasterdataObjectFailed{u"XLSX 工作簿对象创建失败。",
                                                    u"The XLSX workbook object could not be created."};
inline constexpr UiTextPair kMasterdataLoadFailed{u"数据表加载失败。",
                                                  u"The masterdata workbook could not be loaded."};
inline constexpr UiTextPair kMasterdataNoSheet1{u"数据表缺少第 1 个工作表。",
                                                u"The masterdata workbook has no first sheet."};
inline constexpr UiTextPair kXlsxPrefix{u"XLSX：", u"XLSX: "};
inline constexpr UiTextPair kMasterdataNoSheet2{u"数据表缺少第 2 个工作表。",
                                                u"The masterdata workbook has no second sheet."};

// A warning about one cell of the masterdata: %1 sheet name, %2 1-based row, %3 the record's
// name, %4 the column's header, %5 what was wrong and what was done (one of the texts below).
inline constexpr UiTextPair kCellWarning{u"工作表 %1 第 %2 行（%3）%4 列：%5",
                                         u"Sheet %1, row %2 (%3), column %4: %5"};
// %1 the cell's text, %2 what it reads as.
inline constexpr UiTextPair kNotANumber{u"“%1”不是数字，按 %2 读取。",
                                        u"\"%1\" is not a number; read as %2."};
inline constexpr UiTextPair kNegativeRefused{u"负数 %1 不可用，按 %2 读取。",
                                             u"the negative value %1 is refused; read as %2."};
inline constexpr UiTextPair kOutOfRangeRefused{u"%1 超出范围，按 %2 读取。",
                                               u"%1 is out of range; read as %2."};
inline constexpr UiTextPair kWeightMissing{u"没有大于 0 的重量，按 0 读取。",
                                           u"no weight above 0; read as 0."};
inline constexpr UiTextPair kSizeNotRead{u"“%1”读不出至少两个可用尺寸，尺寸按 0 读取。",
                                         u"\"%1\" does not give two usable sizes; the sizes read as 0."};
// %1 the size text, %2 the sizes read.
inline constexpr UiTextPair kSizePartlyRead{
    u"“%1”中有读不出的部分，已略去，按 %2 读取。",
    u"\"%1\" has parts that cannot be read; they were left out, read as %2."};
// %1 the shape text, %2 kShapeRound or kShapeRectangular.
inline constexpr UiTextPair kShapeUnknown{u"“%1”不是已知形状，按%2读取。",
                                          u"\"%1\" is not a shape the import knows; read as %2."};
inline constexpr UiTextPair kShapeRound{u"圆形", u"round"};
inline constexpr UiTextPair kShapeRectangular{u"矩形", u"rectangular"};
inline constexpr UiTextPair kCannotPlan{u"该模具无法用于排布。", u" The mold cannot be planned with."};
// %1 the riser text, %2 the heights read (mm), or kNoRisers.
inline constexpr UiTextPair kRisersPartlyRead{
    u"“%1”中有读不出的部分，已略去，按 %2 读取。",
    u"\"%1\" has parts that cannot be read; they were left out, read as %2."};
inline constexpr UiTextPair kNoRisers{u"无增高架", u"no risers"};
inline constexpr UiTextPair kLoadNegative{u"负数 %1 不可用，按不限承载读取。",
                                          u"the negative value %1 is refused; read as no load limit."};
inline constexpr UiTextPair kLoadOutOfRange{u"%1 超出范围，本行的工作臂未读取。",
                                            u"%1 is out of range; the row's arms are left out."};
// %1 the cell's text, %2 the arm kind (Straight or Offset Arm).
inline constexpr UiTextPair kArmLengthBad{u"%1 不是可用的长度，本行的 %2 工作臂未读取。",
                                          u"%1 is not a usable length; the row's %2 arm is left out."};

// The product sheet.
inline constexpr UiTextPair kProductNoHeader{
    u"产品表没有可识别的表头（序号、产品名称、尺寸等），未读取模具。",
    u"The product sheet has no header row it knows (Seq, Name, Size...); no molds were read."};
inline constexpr UiTextPair kProductDuplicateSeq{u"第 %1 行序号重复（与第 %2 行相同）：%3",
                                                 u"Row %1 repeats the sequence number of row %2: %3"};
inline constexpr UiTextPair kProductRowLimit{
    u"产品表达到 4999 行安全上限，后续行未加载。",
    u"The product sheet reached its limit of 4999 rows; later rows were not read."};
inline constexpr UiTextPair kProductNoRows{u"产品表没有数据行，未读取模具。",
                                           u"The product sheet has no data rows; no molds were read."};

// The equipment sheet.
inline constexpr UiTextPair kEquipmentNoHeader{
    u"设备表没有可识别的表头（设备型号），未读取设备。",
    u"The equipment sheet has no header row it knows (Model); no arms were read."};
inline constexpr UiTextPair kEquipmentNoSpider{u"设备表第 %1 行缺少模盘直径：%2",
                                               u"Equipment row %1 has no spider diameter: %2"};
inline constexpr UiTextPair kStraightNoSpider{u"设备表第 %1 行 Straight 缺少模盘直径：%2",
                                              u"Equipment row %1 has no Straight spider diameter: %2"};
inline constexpr UiTextPair kOffsetNoSpider{u"设备表第 %1 行 Offset Arm 缺少模盘直径：%2",
                                            u"Equipment row %1 has no Offset Arm spider diameter: %2"};
inline constexpr UiTextPair kEquipmentRowLimit{
    u"设备表达到 4999 行安全上限，后续行未加载。",
    u"The equipment sheet reached its limit of 4999 rows; later rows were not read."};

// Writing back into the masterdata workbook.
struct WriteBackTexts {
    UiTextPair noObject;
    UiTextPair cannotOpen;
    UiTextPair noSheet;
    UiTextPair saveFailed;
    UiTextPair rowsMoved;  // leads the list of records whose rows no longer hold them
};

inline constexpr WriteBackTexts kColourTexts = {
    {u"XLSX 工作簿对象创建失败，无法写回模具颜色。",
     u"The XLSX workbook object could not be created; the mold colours were not written back."},
    {u"无法重新打开主数据表写入模具颜色。",
     u"The masterdata workbook could not be opened again to write the mold colours."},
    {u"主数据表缺少第 1 个工作表，无法写入模具颜色。",
     u"The masterdata workbook has no first sheet; the mold colours were not written."},
    {u"模具颜色已自动分配，但写回主数据表失败。",
     u"Mold colours were assigned, but writing them back into the masterdata workbook failed."},
    {u"模具颜色已自动分配，但主数据表中以下模具所在的行已变动，未写回：",
     u"Mold colours were assigned, but the rows of these molds have changed in the masterdata workbook and "
     u"were not written: "},
};

inline constexpr WriteBackTexts kProductTexts = {
    {u"XLSX 工作簿对象创建失败，无法写回产品规格。",
     u"The XLSX workbook object could not be created; the product specs were not written back."},
    {u"无法重新打开主数据表写入产品规格。",
     u"The masterdata workbook could not be opened again to write the product specs."},
    {u"主数据表缺少第 1 个工作表，无法写入产品规格。",
     u"The masterdata workbook has no first sheet; the product specs were not written."},
    {u"产品规格写回主数据表失败。", u"Writing the product specs back into the masterdata workbook failed."},
    {u"主数据表中以下模具所在的行已变动，其产品规格未写回：",
     u"The rows of these molds have changed in the masterdata workbook; their product specs were not "
     u"written: "},
};

inline constexpr WriteBackTexts kSpiderTexts = {
    {u"XLSX 工作簿对象创建失败，无法写回模盘规格。",
     u"The XLSX workbook object could not be created; the spider specs were not written back."},
    {u"无法重新打开主数据表写入模盘规格。",
     u"The masterdata workbook could not be opened again to write the spider specs."},
    {u"主数据表缺少第 2 个工作表，无法写入模盘规格。",
     u"The masterdata workbook has no second sheet; the spider specs were not written."},
    {u"模盘规格写回主数据表失败。", u"Writing the spider specs back into the masterdata workbook failed."},
    {u"主数据表中以下设备所在的行已变动，其模盘规格未写回：",
     u"The rows of these machines have changed in the masterdata workbook; their spider specs were not "
     u"written: "},
};

// Joins the named records of a skipped list, and ends it: "、" and " 等共 N 项。" or ", " and
// " (N in all).".
inline constexpr UiTextPair kListSeparator{u"、", u", "};
inline constexpr UiTextPair kListTotal{u" 等共 %1 项", u" (%1 in all)"};
inline constexpr UiTextPair kSentenceEnd{u"。", u"."};
// A mold's row (%1 row, %2 name, %3 sequence number) and an arm's row (%1 row, %2 model).
inline constexpr UiTextPair kMoldRecord{u"第 %1 行 %2（序号 %3）", u"row %1 %2 (Seq %3)"};
inline constexpr UiTextPair kArmRecord{u"第 %1 行 %2", u"row %1 %2"};

}  // namespace workbook_texts
