#include "ui/core/MasterdataTexts.h"

namespace {

using M = MasterdataText;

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
    {M::SaveQuestion,
     {u"将当前模具和模盘/臂主数据写入工作簿。\r\n\r\n继续？",
      u"Write the current mold and spider/arm masterdata to the workbook.\r\n\r\nContinue?"}},
    {M::PartlyWritten,
     {u"工作簿已部分更新：模具规格已写入，模盘/臂规格未写入。",
      u"The workbook is partly updated: the mold specs were written, the spider/arm specs were not."}},
    {M::Saved, {u"已保存", u"Saved"}},
};
static_assert(IsUiTextTable(kRows, M::Saved));

}  // namespace

template <>
std::span<const UiTextRow<MasterdataText>> UiTextTable<MasterdataText>()
{
    return kRows;
}
