/*
 * Holds the toolbar's captions, tooltips and masterdata status texts as one constant table,
 * Chinese first and English second in each row. The UiTextTable specialisation at the end hands
 * that table to the shared text lookup.
 */
#include "ui/core/ToolbarTexts.h"

namespace {

using T = ToolbarText;

// Rows stand in the order of the ToolbarText enumerators. Count texts come in pairs, one for a
// single item and one for several: a count of 1 with MasterdataMold gives " | 1 mold", and 3 with
// MasterdataMolds gives " | 3 molds". Chinese has no plural ending, so both rows of a pair hold
// the same Chinese text. The leading " | " separates a piece from the one before it on the status
// line, so it must stay in both languages.
constexpr UiTextRow<ToolbarText> kRows[] = {
    {T::New, {u"新建", u"New"}},
    {T::Close, {u"关闭", u"Close"}},
    {T::Save, {u"保存", u"Save"}},
    {T::Open, {u"打开", u"Open"}},
    {T::Undo, {u"撤销", u"Undo"}},
    {T::Redo, {u"重做", u"Redo"}},
    {T::Rotate, {u"旋转", u"Rotate"}},
    {T::ToUpper, {u"到上盘", u"To Upper"}},
    {T::ToLower, {u"到下盘", u"To Lower"}},
    {T::View3d, {u"三维图：", u"3D:"}},
    {T::AngleH, {u"横", u"H"}},
    {T::AngleV, {u"竖", u"V"}},
    {T::Reset, {u"重置", u"Reset"}},
    {T::MajorRpm, {u"主", u"M"}},
    {T::MinorRpm, {u"副", u"S"}},
    {T::Sim, {u"模拟", u"Sim"}},
    {T::Stop, {u"停止", u"Stop"}},
    {T::Step, {u"单步", u"Step"}},
    {T::Products, {u"产品表：", u"Products:"}},
    {T::EditSpecs, {u"编辑规格", u"Edit Specs"}},
    {T::Reload, {u"重新读入", u"Reload"}},
    {T::SaveMaster, {u"保存修改", u"Save Master"}},
    {T::NewTip, {u"新建方案页", u"New layout page"}},
    {T::CloseTip, {u"关闭当前方案页", u"Close the layout page"}},
    {T::SaveTip,
     {u"保存方案工作簿（在模具数据、模盘/臂数据页：保存主数据）",
      u"Save the layout workbook (on Mold Data and Spider/Arm Data: the masterdata)"}},
    {T::OpenTip, {u"打开方案工作簿", u"Open a layout workbook"}},
    {T::UndoTip, {u"撤销上一步修改", u"Undo the last edit"}},
    {T::RedoTip, {u"重做撤销的修改", u"Redo the undone edit"}},
    {T::RotateTip, {u"旋转选中的模具", u"Rotate the selected mold"}},
    {T::ToUpperTip, {u"把选中的模具移到上盘", u"Move the selected mold to the upper spider"}},
    {T::ToLowerTip, {u"把选中的模具移到下盘", u"Move the selected mold to the lower spider"}},
    {T::AngleHTip, {u"三维图水平角（度）", u"3D view horizontal angle (degrees)"}},
    {T::AngleVTip, {u"三维图俯仰角（度）", u"3D view vertical angle (degrees)"}},
    {T::ResetTip, {u"重置三维图视角", u"Reset the 3D view"}},
    {T::MajorRpmTip, {u"模拟主轴转速（转/分）", u"Simulated major axis speed (rpm)"}},
    {T::MinorRpmTip, {u"模拟副轴转速（转/分）", u"Simulated minor axis speed (rpm)"}},
    {T::SimTip, {u"开始旋转模拟", u"Start the rotation simulation"}},
    {T::StopTip, {u"停止旋转模拟", u"Stop the rotation simulation"}},
    {T::StepTip, {u"模拟前进一步", u"Advance the simulation by one step"}},
    {T::EditSpecsTip, {u"在请求表中修改本页的模具规格", u"Edit this page's mold specs in the request table"}},
    {T::ReloadTip,
     {u"重新读入主数据规格，丢弃本页修改", u"Reload the masterdata specs, discarding this page's changes"}},
    {T::SaveMasterTip, {u"把本页的模具规格写入主数据", u"Write this page's mold specs to the masterdata"}},
    {T::MasterdataNotFound, {u"数据表：未找到", u"Masterdata: not found"}},
    {T::MasterdataMold, {u" | %1 个模具", u" | %1 mold"}},
    {T::MasterdataMolds, {u" | %1 个模具", u" | %1 molds"}},
    {T::MasterdataMachine, {u" | %1 台设备", u" | %1 machine"}},
    {T::MasterdataMachines, {u" | %1 台设备", u" | %1 machines"}},
    {T::MasterdataArmRecord, {u"（%1 条工作臂记录）", u" (%1 arm record)"}},
    {T::MasterdataArmRecords, {u"（%1 条工作臂记录）", u" (%1 arm records)"}},
    {T::MasterdataWarning, {u" | %1 条警告（点击查看）", u" | %1 warning (click to list)"}},
    {T::MasterdataWarnings, {u" | %1 条警告（点击查看）", u" | %1 warnings (click to list)"}},
    {T::ReadWarningsHeading, {u"读取 %1 时的警告：", u"Warnings while reading %1:"}},
};
// Checked while compiling. ReadWarningsHeading is named because it is the last enumerator; one
// added after it must take its place here.
static_assert(IsUiTextTable(kRows, T::ReadWarningsHeading));

}  // namespace

template <>
std::span<const UiTextRow<ToolbarText>> UiTextTable<ToolbarText>()
{
    // The span refers to a constant with static storage, so it stays valid for the whole run and
    // callers need not copy the rows.
    return kRows;
}
