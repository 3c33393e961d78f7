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
// A warning about a row whose column is not in the sheet: %1 sheet, %2 row, %3 the record's name,
// %4 what was wrong and what was done.
inline constexpr UiTextPair kRowWarning{u"工作表 %1 第 %2 行（%3）：%4", u"Sheet %1, row %2 (%3): %4"};
// A column the import reads that the header row lacks: %1 sheet, %2 the headers looked for, %3
// what every row then reads (one of the texts below).
inline constexpr UiTextPair kColumnMissing{u"工作表 %1 没有“%2”列，%3", u"Sheet %1 has no column \"%2\"; %3"};
// Headers that could each be one field: %1 sheet, %2 the headers (kHeaderNamed each), %3 the
// headers the field is looked for by, %4 the header read.
inline constexpr UiTextPair kColumnChoice{u"工作表 %1 的%2列都可能是“%3”列，已读取%4列。",
                                          u"Sheet %1: the columns %2 could each be \"%3\"; %4 was read."};
// Rows above the header row that hold something: %1 sheet, %2 the rows (kTitleRow each), %3 the
// header row.
inline constexpr UiTextPair kTitleRowsSkipped{u"工作表 %1 的%2在表头行（第 %3 行）之上，按标题跳过，未读取。",
                                              u"Sheet %1: %2 stand above the header row (row %3) and were "
                                              u"skipped as titles, not read."};
// %1 the row, %2 its texts.
inline constexpr UiTextPair kTitleRow{u"第 %1 行“%2”", u"row %1 \"%2\""};
// %1 the header, %2 the column's letters.
inline constexpr UiTextPair kHeaderNamed{u"“%1”（%2）", u"\"%1\" (%2)"};
inline constexpr UiTextPair kMissingSeq{
    u"各模具按所在行取序号（第一个数据行为 1）。",
    u"every mold takes its row's place as its Seq (the first data row 1)."};
inline constexpr UiTextPair kMissingMoldCount{u"各模具数量按 0 读取。", u"every mold's count reads as 0."};
inline constexpr UiTextPair kMissingWeight{
    u"各模具重量按 0 读取，无法用于排布。",
    u"every mold's weight reads as 0, and the molds cannot be planned with."};
inline constexpr UiTextPair kMissingSize{
    u"各模具尺寸按 0 读取，无法用于排布。",
    u"every mold's sizes read as 0, and the molds cannot be planned with."};
inline constexpr UiTextPair kMissingName{u"各模具没有名称。", u"the molds have no names."};
inline constexpr UiTextPair kMissingShape{
    u"各模具按矩形读取，除非尺寸以圆形标记开头。",
    u"every mold reads as rectangular unless its size text starts with a "
    u"round marker."};
inline constexpr UiTextPair kMissingModel{u"未读取设备。", u"no arms were read."};
inline constexpr UiTextPair kMissingLength{u"各行按 0 读取。", u"every row reads it as 0."};
inline constexpr UiTextPair kMissingRisers{u"各行按无增高架读取。", u"every row reads it as no risers."};
inline constexpr UiTextPair kMissingLoad{u"各行按不限承载读取。", u"every row reads it as no load limit."};
// %1 the cell's text, %2 what it reads as.
inline constexpr UiTextPair kNotANumber{u"“%1”不是数字，按 %2 读取。",
                                        u"\"%1\" is not a number; read as %2."};
inline constexpr UiTextPair kNegativeRefused{u"负数 %1 不可用，按 %2 读取。",
                                             u"the negative value %1 is refused; read as %2."};
inline constexpr UiTextPair kOutOfRangeRefused{u"%1 超出范围，按 %2 读取。",
                                               u"%1 is out of range; read as %2."};
// %1 the cell's text (TRUE or FALSE, or the date's number), %2 what it reads as.
inline constexpr UiTextPair kBooleanRefused{u"逻辑值 %1 不是数字，按 %2 读取。",
                                            u"the TRUE/FALSE value %1 is not a number; read as %2."};
inline constexpr UiTextPair kDateRefused{u"单元格是日期或时间（%1），不是数字，按 %2 读取。",
                                         u"the cell holds a date or time (%1), not a number; read as %2."};
// %1 what the cell reads as.
inline constexpr UiTextPair kErrorRefused{u"单元格是错误值，不是数字，按 %1 读取。",
                                          u"the cell holds an error value, not a number; read as %1."};
inline constexpr UiTextPair kWeightMissing{u"没有大于 0 的重量，按 0 读取。",
                                           u"no weight above 0; read as 0."};
inline constexpr UiTextPair kSizeNotRead{u"“%1”读不出至少两个可用尺寸，尺寸按 0 读取。",
                                         u"\"%1\" does not give two usable sizes; the sizes read as 0."};
// Why a size text is not read as sizes (%1 the text, %2 the part not read), each followed by
// kSizesReadAsZero or kSizesFromColumns.
inline constexpr UiTextPair kSizeTextUnknownPart{u"“%1”中的“%2”不是尺寸的一部分，",
                                                 u"\"%1\": \"%2\" is not part of a size; "};
// The same when the whole text is the part.
inline constexpr UiTextPair kSizeTextNotSize{u"“%1”不是尺寸，", u"\"%1\" is not a size; "};
inline constexpr UiTextPair kSizeTextNoSeparator{u"“%1”中的尺寸之间缺少 *、x 或 ×，",
                                                 u"\"%1\": the sizes are not separated by *, x or ×; "};
inline constexpr UiTextPair kSizeTextTooMany{u"“%1”的数多于长、宽、高三个尺寸，",
                                             u"\"%1\" gives more numbers than length, width and height; "};
inline constexpr UiTextPair kSizeTextMixedUnits{u"“%1”中的单位不一致，", u"\"%1\" mixes units; "};
// %2 the unit as written.
inline constexpr UiTextPair kSizeTextUnknownUnit{
    u"“%1”中的单位“%2”不可读（可读 mm、cm、m、in），",
    u"\"%1\": the unit \"%2\" is not one the import reads (mm, cm, m, in); "};
// %2 the remark as written.
inline constexpr UiTextPair kSizeTextRemarkNumber{u"“%1”的备注“%2”中有数字，",
                                                  u"\"%1\": the remark \"%2\" holds a number; "};
// A round mold's size text of three numbers, the first two different.
inline constexpr UiTextPair kSizeTextRoundThree{
    u"“%1”给出三个尺寸，圆形模具只有直径和高度，",
    u"\"%1\" gives three sizes, and a round mold has only a diameter and a height; "};
inline constexpr UiTextPair kSizeTextZero{u"“%1”中有为 0 的尺寸，", u"\"%1\" gives a size of 0; "};
// %3 the largest size the Mold Data boxes take, such as "2000 cm".
inline constexpr UiTextPair kSizeTextTooLarge{u"“%1”中的 %2 超出模具尺寸上限 %3，",
                                              u"\"%1\": %2 is past the largest mold size, %3; "};
// %1 the largest mold size in centimetres.
inline constexpr UiTextPair kLargestMoldSize{u"%1 厘米", u"%1 cm"};
// The same for a length, width or height cell: %1 the cell's value, %2 the largest size.
inline constexpr UiTextPair kSizeTooLarge{u"%1 超出模具尺寸上限 %2，",
                                          u"%1 is past the largest mold size, %2; "};
// A size text of two sizes or fewer beside length, width or height columns, which were read
// instead (followed by what they gave).
inline constexpr UiTextPair kSizeTextFewerThanThree{u"“%1”不足三个尺寸，",
                                                    u"\"%1\" gives fewer than three sizes; "};
inline constexpr UiTextPair kColumnsReadInstead{u"改按长、宽、高列读取：",
                                                u"the length, width and height columns were read instead: "};
inline constexpr UiTextPair kSizesReadAsZero{u"尺寸按 0 读取。", u"the sizes read as 0."};
// %1 the sizes read from the columns.
inline constexpr UiTextPair kSizesFromColumns{
    u"尺寸按长、宽、高列读取为 %1。", u"the sizes read from the length, width and height columns as %1."};
// %1 the size text, or the sizes the columns give.
inline constexpr UiTextPair kSizeNoHeight{
    u"“%1”只有两个尺寸，矩形模具缺少高度，尺寸按 0 读取。",
    u"\"%1\" gives two sizes: a rectangular mold has no height; the sizes read as 0."};
// %1 the Seq, %2 the 1-based row that has it first.
inline constexpr UiTextPair kSeqRepeated{u"序号 %1 与第 %2 行重复。", u"the Seq %1 repeats that of row %2."};
// %1 the 1-based row that has the name first.
inline constexpr UiTextPair kNameRepeated{u"名称与第 %1 行重复。", u"the name repeats that of row %1."};
inline constexpr UiTextPair kModelRepeated{u"型号与第 %1 行重复。", u"the model repeats that of row %1."};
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
inline constexpr UiTextPair kProductRowLimit{
    u"产品表达到 4999 行安全上限，后续行未加载。",
    u"The product sheet reached its limit of 4999 rows; later rows were not read."};
inline constexpr UiTextPair kProductNoRows{u"产品表没有数据行，未读取模具。",
                                           u"The product sheet has no data rows; no molds were read."};

// The equipment sheet.
inline constexpr UiTextPair kEquipmentNoSpider{u"设备表第 %1 行缺少模盘直径：%2",
                                               u"Equipment row %1 has no spider diameter: %2"};
inline constexpr UiTextPair kStraightNoSpider{u"设备表第 %1 行 Straight 缺少模盘直径：%2",
                                              u"Equipment row %1 has no Straight spider diameter: %2"};
inline constexpr UiTextPair kOffsetNoSpider{u"设备表第 %1 行 Offset Arm 缺少模盘直径：%2",
                                            u"Equipment row %1 has no Offset Arm spider diameter: %2"};
inline constexpr UiTextPair kEquipmentRowLimit{
    u"设备表达到 4999 行安全上限，后续行未加载。",
    u"The equipment sheet reached its limit of 4999 rows; later rows were not read."};

// A cell the import wrote into the masterdata workbook on its own: sheet, cell, old and new text.
inline constexpr UiTextPair kColourCellWritten{
    u"程序自行写入了主数据单元格 %1!%2：%3 -> %4（每个模具使用调色板中各自的颜色）",
    u"The program wrote masterdata cell %1!%2 on its own: %3 -> %4 (each mold takes a palette colour of its "
    u"own)"};
inline constexpr UiTextPair kEmptyCell{u"（空）", u"(empty)"};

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
// Lead the lists of size cells a product write-back left as they were (kRefusedCell each): cells
// the import did not take the sizes from without a warning, and cells whose form cannot carry the
// new value.
inline constexpr UiTextPair kSizeCellsNotRead{
    u"产品规格已在内存中更新，但导入时以下尺寸单元格未能顺利读出尺寸（导入警告已列出），未写回：",
    u"The product specs were updated in memory, but the import did not read the sizes from these size "
    u"cells cleanly (its warnings name them); they were not written: "};
inline constexpr UiTextPair kSizeCellsCannotCarry{
    u"产品规格已在内存中更新，但以下尺寸单元格的写法无法准确写出新值（小数逗号后最多两位），未写回：",
    u"The product specs were updated in memory, but the form of these size cells cannot carry the new "
    u"values exactly (a decimal comma takes at most two decimals); they were not written: "};
// Lead the lists of cells a write-back left as they were: cells whose number the import did not
// take, and cells holding formulas.
inline constexpr UiTextPair kNumberCellsNotRead{
    u"数据已在内存中更新，但导入时以下单元格未能读出可用的数值（导入警告已列出），未写回：",
    u"The values were updated in memory, but the import did not take a number from these cells (its "
    u"warnings name them); they were not written: "};
inline constexpr UiTextPair kFormulaCellsLeft{
    u"数据已在内存中更新，但以下单元格含有公式，写入会替换公式，未写回：",
    u"The values were updated in memory, but these cells hold formulas, which a value written would "
    u"replace; they were not written: "};
// %1 row, %2 model, %3 the cell ("C5").
inline constexpr UiTextPair kRefusedArmCell{u"第 %1 行 %2 单元格 %3", u"row %1 %2 cell %3"};
// %1 row, %2 name, %3 sequence number, %4 the cell ("C5").
inline constexpr UiTextPair kRefusedCell{u"第 %1 行 %2（序号 %3）单元格 %4", u"row %1 %2 (Seq %3) cell %4"};
// A mold's row (%1 row, %2 name, %3 sequence number) and an arm's row (%1 row, %2 model).
inline constexpr UiTextPair kMoldRecord{u"第 %1 行 %2（序号 %3）", u"row %1 %2 (Seq %3)"};
inline constexpr UiTextPair kArmRecord{u"第 %1 行 %2", u"row %1 %2"};

}  // namespace workbook_texts
