/*
 * Supplies the masterdata texts as one constant table, a row per MasterdataText value with its
 * Chinese and English wording. The UiTextTable specialisation at the end hands the table out, and
 * a compile-time check ties it to the enum. Texts with %1, %2 or %3 are filled in by the caller.
 */
#include "ui/core/MasterdataTexts.h"

namespace {

using M = MasterdataText;

// Rows stand in the order of the enum, so a new text needs its place in both. Both wordings of a
// row must hold the same placeholders. QString::arg fills the lowest number first, wherever it
// stands: CloseQuestion shows %2 before %1 in English, yet callers still give the file first and
// the values second. The reasons from EmptyEntry on have no full stop because they become %3 of
// RefusedEdit, which ends the sentence itself: "-5" is below 0 goes in as it is.
constexpr UiTextRow<MasterdataText> kRows[] = {
    {M::SeqHeading, {u"序号", u"Seq"}},
    {M::ProductHeading, {u"产品", u"Product"}},
    {M::ArmHeading, {u"臂", u"Arm"}},
    {M::ModelHeading, {u"型号", u"Model"}},
    {M::LengthColumn, {u"长", u"L"}},
    {M::WidthColumn, {u"宽", u"W"}},
    {M::HeightColumn, {u"高", u"H"}},
    {M::WeightColumn, {u"重", u"Kg"}},
    {M::CountColumn, {u"数", u"Cnt"}},
    {M::SpiderColumn, {u"模盘", u"Spider"}},
    {M::EnvelopeColumn, {u"回转包络", u"Envelope"}},
    {M::DeadHeightColumn, {u"中心禁区", u"Dead Height"}},
    {M::VertEnvelopeColumn, {u"纵包", u"Vert Env"}},
    {M::SpiderYColumn, {u"模盘Y", u"Spider Y"}},
    {M::HorzEnvelopeColumn, {u"横包", u"Horz Env"}},
    {M::RiserColumn, {u"增高", u"Riser"}},
    {M::StraightGroupTitle, {u"直臂模盘", u"Straight arm spiders"}},
    {M::OffsetGroupTitle, {u"L臂模盘", u"Offset arm spiders"}},
    {M::NoRecords, {u"暂无记录", u"No records"}},
    {M::NoMasterdataRecords, {u"未找到主数据", u"No masterdata records"}},
    {M::LengthLabel, {u"长度", u"Length"}},
    {M::WidthLabel, {u"宽度", u"Width"}},
    {M::HeightLabel, {u"高度", u"Height"}},
    {M::WeightLabel, {u"重量 kg", u"Weight kg"}},
    {M::CountLabel, {u"模具总数", u"Mold count"}},
    {M::SpiderDiameterLabel, {u"模盘直径", u"Spider diameter"}},
    {M::RotationEnvelopeLabel, {u"回转包络", u"Rotation envelope"}},
    {M::DeadHeightLabel, {u"中心禁区", u"Center dead height"}},
    {M::VertEnvelopeLabel, {u"纵向包络", u"Vertical envelope"}},
    {M::SpiderYLabel, {u"模盘Y", u"Spider Y"}},
    {M::HorzEnvelopeLabel, {u"横向包络", u"Horizontal envelope"}},
    {M::RiserHeightLabel, {u"增高架高", u"Riser height"}},
    {M::ArmCount, {u"%1 个模盘/臂", u"%1 arms"}},
    {M::MoldCount, {u"%1 个模具", u"%1 molds"}},
    {M::UnsavedChanges, {u" | 有未保存修改", u" | unsaved changes"}},
    {M::Save, {u"保存", u"Save"}},
    {M::SaveDirty, {u"保存 *", u"Save *"}},
    {M::PartlyWritten,
     {u"工作簿已部分更新：模具规格已写入，模盘/臂规格未写入。",
      u"The workbook is partly updated: the mold specs were written, the spider/arm specs were not."}},
    {M::Saved, {u"已保存", u"Saved"}},
    {M::NothingToSave, {u"没有未保存的主数据修改", u"No masterdata changes to save"}},
    {M::SaveListQuestion,
     {u"将以下主数据数值写入 %1（原值 -> 新值）：\r\n\r\n%2\r\n\r\n继续？",
      u"Write these masterdata values to %1 (saved -> new):\r\n\r\n%2\r\n\r\nContinue?"}},
    {M::CloseQuestion,
     {u"主数据有尚未保存的更改（原值 -> 新值）：\n\n%2\n\n关闭前保存到 %1 吗？",
      u"The masterdata has changes that are not saved (saved -> new):\n\n%2\n\nSave them to %1 before "
      u"closing?"}},
    {M::CountName, {u"模具总数", u"mold count"}},
    {M::SpiderName, {u"模盘直径", u"spider diameter"}},
    {M::EnvelopeName, {u"回转包络", u"rotation envelope"}},
    {M::DeadHeightName, {u"中心禁区", u"center dead height"}},
    {M::VertEnvelopeName, {u"纵向包络", u"vertical envelope"}},
    {M::SpiderYName, {u"模盘Y", u"spider Y"}},
    {M::HorzEnvelopeName, {u"横向包络", u"horizontal envelope"}},
    {M::RisersName, {u"增高架高", u"risers"}},
    {M::RefusedEdit, {u"%1 %2 未修改：%3。", u"%1 %2 not changed: %3."}},
    {M::EmptyEntry, {u"未输入数值", u"the box is empty"}},
    {M::NotANumber, {u"“%1”不是数字", u"\"%1\" is not a number"}},
    {M::BelowMinimum, {u"“%1”小于 %2", u"\"%1\" is below %2"}},
    {M::AboveMaximum, {u"“%1”大于 %2", u"\"%1\" is above %2"}},
    {M::NotAHeightList,
     {u"“%1”不是高度列表（如 250/500）", u"\"%1\" is not a list of heights such as 250/500"}},
    {M::NoRiserHeight,
     {u"“%1”中没有大于 0 的高度，L臂至少需要一个增高",
      u"\"%1\" holds no height above 0, and an offset arm needs at least one riser"}},
    {M::NoWeight,
     {u"重量须大于 0 kg，否则该模具无法配模", u"a weight must be above 0 kg, or the mold cannot be planned"}},
};
// Names the last enum value, so a text added after NoWeight has to be named here instead.
static_assert(IsUiTextTable(kRows, M::NoWeight));

}  // namespace

// The span points at an array with static storage, so it stays valid for the whole run and callers
// need not copy it.
template <>
std::span<const UiTextRow<MasterdataText>> UiTextTable<MasterdataText>()
{
    return kRows;
}
