#pragma once
// Texts of the layout pages that the core writes, both languages side by side, and the small
// formatters of the page's labels and Clearance combo.

#include "model/DisplayText.h"
#include "model/Length.h"
#include "model/Records.h"

#include <QString>

#include <cstdint>
#include <span>

struct ClearanceAlternative;
struct SolveOptions;

// "-" for none; else each length without unit joined by " / ", then the unit ("0 / 150 mm").
QString FormatRiserList(std::span<const Length> risers, LengthUnit unit);

// The Clearance combo's item of one alternative among several: "<clearance>  <placed>/<requested>",
// followed by "  relaxed <shortfall>" when it lies below the effective target.
QString FormatClearanceAlternative(const ClearanceAlternative& alternative, const SolveOptions& rules,
                                   LengthUnit unit, UiLanguage language);
// The only item when there is one alternative: "Target <e>  <placed>/<requested>  strict clearance"
// (or "no relaxed alternative" when the minimum lies below the target).
QString FormatClearanceTargetItem(const ClearanceAlternative& alternative, const SolveOptions& rules,
                                  LengthUnit unit, UiLanguage language);

// A weight over its box: empty for 0 or less, a whole number within 0.05 of one, else one decimal.
QString FormatWeightLabel(double weightKg);

namespace page_texts {

inline constexpr UiTextPair kDefaultLayoutName{u"方案 %1", u"Layout %1"};
inline constexpr UiTextPair kSelectArmModel{u"请选择模盘型号。", u"Please select a arm model."};
inline constexpr UiTextPair kRelaxedStillMeetsTarget{
    u"放宽净空搜索找到一个仍满足目标净空的更好方案。",
    u"Relaxed clearance search found a better layout that still satisfies "
    u"target clearance."};
inline constexpr UiTextPair kSelectArmToEvaluate{u"请选择模盘型号", u"Select arm to evaluate clearance"};
inline constexpr UiTextPair kTargetPrefix{u"目标 ", u"Target "};
inline constexpr UiTextPair kStrictClearance{u"严格净空", u"strict clearance"};
inline constexpr UiTextPair kNoRelaxedAlternative{u"无放宽备选", u"no relaxed alternative"};
inline constexpr UiTextPair kRelaxedPrefix{u"放宽 ", u"relaxed "};
inline constexpr UiTextPair kOffsetArmKind{u"L臂", u"Offset Arm"};
inline constexpr UiTextPair kStraightArmKind{u"I臂", u"Straight Arm"};
inline constexpr UiTextPair kVerticalCaption{u"竖向包络：", u"Vertical: "};
inline constexpr UiTextPair kSpiderCaption{u"模盘直径：", u"Spider: "};
inline constexpr UiTextPair kSpiderYCaption{u"模盘Y：", u"Spider Y: "};
inline constexpr UiTextPair kHorizontalCaption{u"横向包络：", u"Horizontal: "};
inline constexpr UiTextPair kRiserCaption{u"增高：", u"Riser: "};
inline constexpr UiTextPair kDeadHeightCaption{u"中心禁区：", u"Dead height: "};
inline constexpr UiTextPair kEnvelopeCaption{u"回转包络：", u"Envelope: "};
inline constexpr UiTextPair kMasterdataChanged{
    u"全局主数据已经更改。\r\n\r\n点击 Yes 同步并重新求解，点击 No "
    u"保持当前副本。",
    u"Global masterdata changed after this layout was created.\r\n\r\nClick "
    u"Yes to sync and recalculate, or No "
    u"to keep the current copy."};
inline constexpr UiTextPair kSettingsChanged{
    u"全局设置已经更改。\r\n\r\n点击 Yes 同步并重新求解，点击 No "
    u"保持当前副本。",
    u"Global settings changed after this layout was created.\r\n\r\nClick Yes "
    u"to sync and recalculate, or No to "
    u"keep the current copy."};
inline constexpr UiTextPair kBothChanged{
    u"全局主数据或设置已经更改。\r\n\r\n点击 Yes "
    u"将当前方案与全局数据同步并重新求解。\r\n点击 No "
    u"保持当前方案的数据副本。",
    u"Global masterdata or settings changed after this layout was "
    u"created.\r\n\r\nClick Yes to sync this layout "
    u"from global data and recalculate.\r\nClick No to keep the current layout "
    u"copy."};

}  // namespace page_texts
