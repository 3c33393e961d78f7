/*
 * Holds the page texts as one table of Chinese and English pairs, handed to the shared text lookup
 * through the UiTextTable specialisation, and builds the short labels that mix such texts with
 * numbers. The two clearance formatters take the effective clearance from PageClearances, so both
 * measure an alternative against the same target, and both show the copies placed through
 * PlacedOfRequested. Lengths arrive in internal units and are turned into the display unit only
 * while a label is written. The formatters keep no state, so a label has to be built again when
 * the unit or the language changes.
 */
#include "ui/core/PageTexts.h"

#include "model/JsonText.h"
#include "model/SolveOptions.h"
#include "ui/core/ClearanceAlternative.h"

#include <cmath>

namespace {

using P = PageText;

// The rows stand in the order of the PageText enumerators, and each gives the Chinese text first
// and the English second. A text added to the enum needs its row at the same place here. Both
// languages of a row carry the same %1 and %2 markers, since the caller fills them without knowing
// which language was picked. Prefixes and captions end in a space or a full-width colon because
// the value is appended straight after them.
constexpr UiTextRow<PageText> kRows[] = {
    {P::DefaultLayoutName, {u"方案 %1", u"Layout %1"}},
    {P::SelectArmModel, {u"请选择模盘型号。", u"Please select a arm model."}},
    {P::RelaxedStillMeetsTarget,
     {u"放宽净空搜索找到一个仍满足目标净空的更好方案。",
      u"Relaxed clearance search found a better layout that still satisfies "
      u"target clearance."}},
    {P::TargetClearanceOnly,
     {u"本方案仅按目标净空求解；在程序中打开此工作簿可尝试低至最小净空的放宽方案。",
      u"Solved at the target clearance only; open this workbook in the planner to try clearances down "
      u"to the minimum."}},
    {P::SelectArmToEvaluate, {u"请选择模盘型号", u"Select arm to evaluate clearance"}},
    {P::TargetPrefix, {u"目标 ", u"Target "}},
    {P::StrictClearance, {u"严格净空", u"strict clearance"}},
    {P::NoRelaxedAlternative, {u"无放宽备选", u"no relaxed alternative"}},
    {P::RelaxedNotSearched, {u"未搜索放宽", u"relaxed not searched"}},
    {P::RelaxedPrefix, {u"放宽 ", u"relaxed "}},
    {P::OffsetArmKind, {u"L臂", u"Offset Arm"}},
    {P::StraightArmKind, {u"I臂", u"Straight Arm"}},
    {P::VerticalCaption, {u"竖向包络：", u"Vertical: "}},
    {P::SpiderCaption, {u"模盘直径：", u"Spider: "}},
    {P::SpiderYCaption, {u"模盘Y：", u"Spider Y: "}},
    {P::HorizontalCaption, {u"横向包络：", u"Horizontal: "}},
    {P::RiserCaption, {u"增高：", u"Riser: "}},
    {P::DeadHeightCaption, {u"中心禁区：", u"Dead height: "}},
    {P::EnvelopeCaption, {u"回转包络：", u"Envelope: "}},
    {P::MasterdataChanged,
     {u"全局主数据已经更改（本页值 -> 主数据值）：\r\n\r\n%1\r\n\r\n点击 Yes "
      u"同步并重新求解（本页自己的规格修改将被丢弃），点击 No 保持当前副本。",
      u"Global masterdata changed after this layout was created (this layout -> "
      u"masterdata):\r\n\r\n%1\r\n\r\n"
      u"Click Yes to sync and recalculate, which discards this layout's own what-if edits, or No to keep "
      u"the current copy."}},
    {P::SettingsChanged,
     {u"全局设置已经更改。\r\n\r\n点击 Yes 同步并重新求解，点击 No "
      u"保持当前副本。",
      u"Global settings changed after this layout was created.\r\n\r\nClick Yes "
      u"to sync and recalculate, or No to "
      u"keep the current copy."}},
    {P::BothChanged,
     {u"全局主数据或设置已经更改（本页值 -> 主数据值）：\r\n\r\n%1\r\n\r\n点击 Yes "
      u"将当前方案与全局数据同步并重新求解（本页自己的规格修改将被丢弃）。\r\n点击 No "
      u"保持当前方案的数据副本。",
      u"Global masterdata or settings changed after this layout was created (this layout -> "
      u"masterdata):\r\n\r\n%1\r\n\r\nClick Yes to sync this layout from global data and recalculate, "
      u"which discards this layout's own what-if edits.\r\nClick No to keep the current layout copy."}},
    {P::BadgeNoArm, {u"未选臂", u"No Arm"}},
    {P::BadgeEmpty, {u"空方案", u"Empty"}},
    {P::BadgeFeasible, {u"可装", u"Feasible"}},
    {P::BadgeInfeasible, {u"不可装", u"Infeasible"}},
    {P::BadgePartial, {u"部分装入", u"Partial"}},
    {P::Loaded, {u"已装 ", u"Loaded "}},
    {P::NoArmLine,
     {u"请先选择模盘/臂型，再输入产品数量。", u"Select a spider/arm, then enter product quantities."}},
    {P::SpecOverride,
     {u"本页规格已修改： 重新读入=丢弃， 保存修改=写入主数据",
      u"Local spec override: Reload discards; Save Master writes to masterdata."}},
    {P::OlderSpecs,
     {u"本页保留了比主数据旧的规格：重新读入=采用主数据的规格",
      u"This page keeps older specs than the masterdata: Reload takes the masterdata's."}},
    {P::OwnMoldSpecs,
     {u"本页的模具为其自有（来自排产交接）：重新读入=采用主数据的规格",
      u"This page's molds are its own (a scheduler handoff's): Reload takes the masterdata's."}},
    {P::NoValueDiffers, {u"没有与本页副本不同的数值。", u"No value differs from this layout's copy."}},
    {P::RiserSelected, {u"Offset/L 选用增高：", u"Offset/L selected riser: "}},
    {P::RiserAvailable, {u"可用：", u"Available: "}},
    {P::BlockedPrefix, {u"操作被阻止：", u"Blocked: "}},
    {P::OneMoreFits, {u"还能再放一个", u"one more fits"}},
    {P::NoMoreFits, {u"放不下更多", u"no more fits"}},
    {P::KeptLayoutForRaise,
     {u"重新排布会少装：保留当前布局，新增模具只放入其空位。",
      u"A new layout would place fewer: the current layout is kept and the new copy tried in its free "
      u"space."}},
    {P::KeptLayoutOfPartialPage,
     {u"保留当前布局，新增模具只放入其空位。",
      u"The current layout is kept and the new copy tried in its free space."}},
    {P::MoldBlocksRequest,
     {u"“%1”无法规划（尺寸或重量无效），在其修正之前无法判断能否再放一个",
      u"\"%1\" cannot be planned (no valid size or weight): whether one more fits is unknown until it "
      u"is fixed"}},
    {P::RequestRefused,
     {u"请求无法规划，无法判断能否再放一个：%1",
      u"The request cannot be planned, so whether one more fits is "
      u"unknown: %1"}},
    {P::KeptLayoutForBlockedMold,
     {u"“%1”无法规划（尺寸或重量无效）：保留当前布局，其未装下的模具留在未放置中。",
      u"\"%1\" cannot be planned (no valid size or weight): the current layout is kept and the copies "
      u"it does not hold stay unplaced."}},
    {P::ShownLayoutNotKept,
     {u"所选净空下没有方案装下与之前显示相同的数量：之前的布局在该净空下已不成立。",
      u"No layout at the chosen clearance places as many as the layout shown before: that layout no "
      u"longer stands at its clearance."}},
    {P::TooLargeToProbe,
     {u"本页过大（请求 %1 件，%2 个请求行），未试算能否再放一个",
      u"Whether one more fits is not tried on a page this large (%1 copies in %2 requested rows)"}},
    {P::NoMoreFitsPartial,
     {u"放不下更多：本页已有 %1 件未放置，再加一件仍会有未放置的（但可能多放入一些此模具）",
      u"no more fits: the page leaves %1 copies unplaced already, so with one more some copies stay "
      u"unplaced (typing one more may still place more of this mold)"}},
};
// The last enumerator is passed by name, so a text added after NoMoreFitsPartial has to be named
// here in its place.
static_assert(IsUiTextTable(kRows, P::NoMoreFitsPartial));

}  // namespace

// Ties the PageText enum to its rows, which otherwise stay private to this source. The span points
// at a constexpr array and so stays valid for the whole run.
template <>
std::span<const UiTextRow<PageText>> UiTextTable<PageText>()
{
    return kRows;
}

QString FormatRiserList(std::span<const Length> risers, LengthUnit unit)
{
    // Without this an empty list would still get its unit and read as " mm" alone.
    if (risers.empty())
        return QStringLiteral("-");
    // The values keep the order they are given in; nothing is sorted or merged here, so a riser
    // listed twice is shown twice.
    QStringList values;
    for (const Length riser : risers)
        values.push_back(FormatLengthText(riser, unit, DisplayDecimals(unit), true));
    // The unit is written once after the last value. Any unit other than Inch is labelled as
    // millimetres, so a further LengthUnit would need its own case.
    return values.join(QStringLiteral(" / "))
           + (unit == LengthUnit::Inch ? QStringLiteral(" in") : QStringLiteral(" mm"));
}

namespace {

// Copies placed over copies requested: 7 placed of 8 gives "7/8".
QString PlacedOfRequested(const LayoutResult& result)
{
    return QStringLiteral("%1/%2").arg(result.placedCount).arg(result.requestedCount);
}

}  // namespace

QString FormatClearanceAlternative(const ClearanceAlternative& alternative, const SolveOptions& rules,
                                   LengthUnit unit, UiLanguage language)
{
    // The effective clearance is worked out from the page's rules and not read from the
    // alternative, which knows only the clearance it was evaluated at.
    const Length e = PageClearances(rules).effective;
    QString text = FormatDisplayLength(alternative.evaluationClearanceUm, unit) + QStringLiteral("  ")
                   + PlacedOfRequested(alternative.result);
    // Only an alternative strictly below the effective clearance gets the suffix, and the number
    // shown is the shortfall, not the clearance itself. With 10 mm effective, one evaluated at 8
    // mm is marked as relaxed by 2 mm, while one at 10 mm or more ends after its count.
    if (alternative.evaluationClearanceUm < e)
        text += QStringLiteral("  ") + UiText(PageText::RelaxedPrefix, language)
                + FormatDisplayLength(e - alternative.evaluationClearanceUm, unit);
    return text;
}

QString FormatClearanceTargetItem(const ClearanceAlternative& alternative, const SolveOptions& rules,
                                  LengthUnit unit, UiLanguage language, bool relaxedSearched)
{
    const ClearancePair c = PageClearances(rules);
    // The order of the tests matters. A floor at or above the target leaves nothing to relax, so
    // the item says strict whether or not a search was made. Only with a floor below the target,
    // say 6 mm under 10 mm, does relaxedSearched decide between a search that kept no other
    // alternative and one that was not made.
    const PageText kind = c.floor >= c.target ? PageText::StrictClearance
                          : relaxedSearched   ? PageText::NoRelaxedAlternative
                                              : PageText::RelaxedNotSearched;
    // Shows the effective clearance, not the one the alternative was evaluated at, so the caller
    // has to pass an alternative that reaches it. UpdateClearanceFrontier tests this before it
    // picks this form.
    return UiText(PageText::TargetPrefix, language) + FormatDisplayLength(c.effective, unit)
           + QStringLiteral("  ") + PlacedOfRequested(alternative.result) + QStringLiteral("  ")
           + UiText(kind, language);
}

QString FormatWeightLabel(double weightKg)
{
    // Written as a negated comparison so that NaN, which compares false with everything, also
    // gives an empty label.
    if (!(weightKg > 0))
        return QString();
    const double whole = std::round(weightKg);
    // Within 0.05 the decimal is dropped: 12.04 gives "12" and 12.96 gives "13", while 12.3 keeps
    // its decimal. A tiny positive weight such as 0.04 therefore shows "0", not an empty label.
    // The upper bound keeps the cast within the range of qint64, whose largest value is about
    // 9.22e18; larger weights take the path below.
    if (std::fabs(weightKg - whole) <= 0.05 && whole < 9.2e18)
        return QString::number(static_cast<qint64>(whole));
    return FormatFixedNumber(weightKg, 1);
}
