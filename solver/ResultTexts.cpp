/*
 * Holds the solver's messages in Chinese and English in one table, and turns the copies left over
 * after a solve into notes and issues. SummarizeUnplaced drives the second part: it tallies the
 * remaining entries by reason, groups them by mold and reason, appends the overview, sorts the
 * groups, then writes the issues and the detail lines. Grouping compares bare indexes, so
 * SameMoldIndex has to translate an index before AddReasonGroup sees it. Text functions take the
 * options along because the language is chosen at each lookup.
 */
#include "solver/ResultTexts.h"

#include "model/DisplayText.h"
#include "model/StableSort.h"

#include <algorithm>

namespace {

using S = SolverText;

// Each row is a key, then the Chinese text, then the English one, in the order of the SolverText
// enumerators. Both languages of a row carry the same %1, %2 and %3, since the callers fill the
// placeholders without knowing which language was picked.
constexpr UiTextRow<SolverText> kRows[] = {
    {S::ReasonEnvelope,
     {u"高度/尺寸叠加后超出回转球允许范围", u"height and footprint exceed the rotation envelope"}},
    {S::ReasonLoad, {u"超过工作臂最大承载重量", u"would exceed the arm maximum load weight"}},
    {S::ReasonSpace, {u"当前上/下盘剩余位置不足", u"remaining upper/lower spider space is insufficient"}},
    {S::UnplacedLoadOnly,
     {u"未装 %1 件：超过工作臂最大承载重量。", u"Unplaced %1: would exceed the arm maximum load weight."}},
    {S::UnplacedSomeOverLoad,
     {u"未装 %1 件，其中 %2 件超过工作臂最大承载重量。",
      u"Unplaced %1: %2 would exceed the arm maximum load weight."}},
    {S::UnplacedEnvelopeAndSpace,
     {u"未装 %1 件：%2 件超出回转球允许范围，%3 件因当前双盘剩余位置不足。",
      u"Unplaced %1: %2 exceed the rotation envelope, %3 lack remaining dual-spider space."}},
    {S::UnplacedEnvelope,
     {u"未装 %1 件：高度/尺寸叠加后超出当前加热室回转空间允许范围。",
      u"Unplaced %1: height and footprint exceed the current rotation envelope."}},
    {S::UnplacedSpace,
     {u"未装 %1 件：当前上/下盘剩余位置不足，请尝试减少数量或更换更大机型。",
      u"Unplaced %1: remaining upper/lower spider space is insufficient. Try reducing quantity or choosing a "
      u"larger machine."}},
    {S::UnknownMold, {u"未知模具", u"Unknown mold"}},
    {S::DetailSeparator, {u"：", u": "}},
    {S::SentenceEnd, {u"。", u"."}},
    {S::NoSpiderDiameter, {u"所选模盘缺少直径数据。", u"The selected arm is missing spider diameter data."}},
    {S::ListLengthsDiffer,
     {u"模具列表与待装数量列表数量不一致。",
      u"The mold list and requested quantity list have different lengths."}},
    {S::NothingRequested,
     {u"当前模盘为空。请设置产品待装数量。", u"The current arm is empty. Set product quantities."}},
    {S::InvalidFootprint,
     {u"所选产品中有模具占地尺寸缺失或无效。",
      u"One selected product has missing or invalid mold footprint dimensions."}},
    {S::InvalidWeight,
     {u"所选产品中有模具重量缺失或无效。", u"One selected product has missing or invalid mold weight."}},
    {S::ArmLoadPartial,
     {u"工作臂承载重量不足，只能装入部分待装模具。",
      u"The arm load weight budget is insufficient, so only some requested molds were placed."}},
    {S::OutOfMemory, {u"可用内存不足，无法完成本次求解。", u"Not enough memory to complete the solve."}},
    {S::WorkBudgetSpent,
     {u"本次求解已达到工作量上限，未继续优化；此布局为上限内找到的最佳结果。",
      u"The solve reached its work limit and stopped improving; the layout is the best found within it."}},
    {S::DualAllPlaced,
     {u"当前配模结果已将全部待装模具分配到上/下盘。",
      u"The current layout placed all requested molds on the upper/lower spiders."}},
    {S::DualBoth,
     {u"部分模具超出回转球允许范围，其余未装模具则因当前双盘剩余位置不足。",
      u"Some molds exceed the rotation envelope; the rest lack remaining dual-spider space."}},
    {S::DualEnvelope,
     {u"部分模具在考虑高度后超出当前加热室回转空间允许范围。",
      u"Some molds exceed the current rotation envelope after height is considered."}},
    {S::DualSpace,
     {u"当前双盘剩余位置不足，只能装入部分待装模具。",
      u"Remaining dual-spider space is insufficient, so only some requested molds were placed."}},
    {S::DualManualFailed, {u"手动移动约束无法满足。", u"Manual move constraints could not be satisfied."}},
    {S::DualPriority,
     {u"求解优先级：先保证球形空间/中心禁区合规，再尽量装满，最后再优化双盘重心和建议配重。",
      u"Solver priority: satisfy spherical envelope and center dead height constraints, then fill as much as "
      u"possible, then optimize center of gravity and suggested balance weight."}},
    {S::DualManualNote,
     {u"手动编辑策略：先保留手动指定的上/下盘约束，再对其余模具重排。",
      u"Manual edit strategy: keep the specified upper/lower spider constraints, then repack the remaining "
      u"molds."}},
    {S::SingleAllPlaced,
     {u"OffsetArm 单盘已装入全部待装模具。", u"Offset Arm single-spider mode placed all requested molds."}},
    {S::SingleBoth,
     {u"部分模具超出 OffsetArm 空间包络允许范围，其余未装模具则因单盘剩余位置不足。",
      u"Some molds exceed the Offset Arm envelope; the rest lack remaining single-spider space."}},
    {S::SingleEnvelope,
     {u"部分模具在考虑高度后超出 OffsetArm 空间包络允许范围。",
      u"Some molds exceed the Offset Arm envelope after height is considered."}},
    {S::SingleSpace,
     {u"OffsetArm 单盘剩余位置不足，只能装入部分待装模具。",
      u"Remaining Offset Arm single-spider space is insufficient, so only some requested molds were "
      u"placed."}},
    {S::SingleManualFailed,
     {u"OffsetArm 单盘手动移动约束无法满足。",
      u"Offset Arm single-spider manual move constraints could not be satisfied."}},
    {S::SinglePriority,
     {u"求解优先级：先保证 OffsetArm 空间包络合规，再尽量装满单盘。",
      u"Solver priority: satisfy the Offset Arm envelope first, then fill the single spider as much as "
      u"possible."}},
    {S::SingleManualNote,
     {u"手动编辑策略：先保留手动指定的 OffsetArm 单盘约束，再对其余模具重排。",
      u"Manual edit strategy: keep the specified Offset Arm single-spider constraints, then repack the "
      u"remaining molds."}},
    {S::CentreInvalidFootprint, {u"模具占地尺寸缺失或无效。", u"The mold footprint is missing or invalid."}},
    {S::CentreInvalidWeight, {u"模具重量缺失或无效。", u"The mold weight is missing or invalid."}},
    {S::CentreOverLoad,
     {u"模具重量超过工作臂最大承载重量。", u"The mold weight exceeds the arm maximum load weight."}},
    {S::CentreFitsOffset,
     {u"模具居中后仍在 Offset Arm 单盘空间包络范围内。",
      u"The centered mold fits within the Offset Arm single-spider envelope."}},
    {S::CentreFitsSpider,
     {u"模具居中后仍在圆形模盘范围内。", u"The centered mold fits within the circular spider."}},
    {S::CentreExceedsOffset,
     {u"模具居中后超出当前 Offset Arm 空间包络允许范围。",
      u"The centered mold exceeds the current Offset Arm envelope."}},
    {S::CentreExceedsEnvelope,
     {u"模具居中后超出当前加热室回转空间允许范围。",
      u"The centered mold exceeds the current rotation envelope."}},
    {S::ManualNotFound,
     {u"无法从待装模具中找到指定手动移动对象。",
      u"Could not find the manually moved mold in the pending mold list."}},
    {S::ManualOverLoad,
     {u"手动指定的模具会超过工作臂最大承载重量。",
      u"The manually placed mold would exceed the arm maximum load weight."}},
    {S::ManualNoUpperPosition,
     {u"无法将手动移动的模具安排到上盘。", u"Could not place the manually moved mold on the upper spider."}},
    {S::ManualNoLowerPosition,
     {u"无法将手动移动的模具安排到下盘。", u"Could not place the manually moved mold on the lower spider."}},
    {S::ManualUpperInvalid,
     {u"手动移动后的上盘位置不可用。", u"The moved upper-spider position is not available."}},
    {S::ManualLowerInvalid,
     {u"手动移动后的下盘位置不可用。", u"The moved lower-spider position is not available."}},
    {S::ManualLowerRefused,
     {u"OffsetArm 单盘模盘不支持把模具指定到下盘。",
      u"Offset Arm single-spider mode does not support assigning a mold to the lower spider."}},
    {S::ManualSingleNoPosition,
     {u"无法将手动移动的模具安排到 OffsetArm 单盘。",
      u"Could not place the manually moved mold on the Offset Arm single spider."}},
    {S::ManualSingleInvalid,
     {u"手动移动后的 OffsetArm 单盘位置不可用。",
      u"The moved Offset Arm single-spider position is not available."}},
};
// Evaluated at compile time with the last enumerator of SolverText as the end of the table, so a
// key added after ManualSingleInvalid has to replace it here.
static_assert(IsUiTextTable(kRows, S::ManualSingleInvalid));

// Caps the detail lines in the notes; the issues are not limited by it.
constexpr std::size_t kMaxDetailLines = 6;

// An index outside the list gives an empty name instead of an out-of-range read, so the sort can
// compare groups whose mold is not in the list.
QString MoldName(std::span<const MoldRecord> molds, std::int32_t moldIndex)
{
    if (moldIndex < 0 || static_cast<std::size_t>(moldIndex) >= molds.size())
        return QString();
    return molds[static_cast<std::size_t>(moldIndex)].name;
}

// UTF-16 code unit by code unit; a prefix goes first.
bool CodeUnitLess(const QString& a, const QString& b)
{
    // Comparing raw code units keeps the order independent of the locale: "Z" (0x5A) comes before
    // "a" (0x61), and an empty name comes before any other.
    const qsizetype n = std::min(a.size(), b.size());
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t ua = a[i].unicode();
        const char16_t ub = b[i].unicode();
        if (ua != ub)
            return ua < ub;
    }
    return a.size() < b.size();
}

// Makes text of a count before it reaches QString::arg. In a call such as arg(n, Num(load)) a bare
// number in second place would be taken as a field width, not as the value for %2.
QString Num(qint64 value)
{
    return QString::number(value);
}

}  // namespace

// The returned span points into a constexpr array of static storage, so it stays valid for the
// whole run of the program.
template <>
std::span<const UiTextRow<SolverText>> UiTextTable<SolverText>()
{
    return kRows;
}

QString SolverTextFor(SolverText key, const SolveOptions& options)
{
    return UiText(key, options.qCn);
}

// Space leaves the switch and shares the final return, so a value outside the enumerators also
// reads as lack of space. IssueCodeForReason follows the same pattern, which keeps note and issue
// in step for one reason.
QString UnplacedReasonText(UnplacedReasonCode reason, const SolveOptions& options)
{
    switch (reason) {
    case UnplacedReasonCode::Envelope: return SolverTextFor(S::ReasonEnvelope, options);
    case UnplacedReasonCode::Load: return SolverTextFor(S::ReasonLoad, options);
    case UnplacedReasonCode::Space: break;
    }
    return SolverTextFor(S::ReasonSpace, options);
}

LayoutIssueCode IssueCodeForReason(UnplacedReasonCode reason)
{
    switch (reason) {
    case UnplacedReasonCode::Envelope: return LayoutIssueCode::RotationEnvelope;
    case UnplacedReasonCode::Load: return LayoutIssueCode::ArmLoad;
    case UnplacedReasonCode::Space: break;
    }
    return LayoutIssueCode::NoRoom;
}

// Keeps a view of the records, not a copy, so they must outlive this object. The value -1 can mark
// an unasked slot because valid indexes are never negative.
SameMoldIndex::SameMoldIndex(std::span<const MoldRecord> molds) : molds_(molds), first_(molds.size(), -1) {}

// Returns the representative of a record, which is the first equal one asked for, not the lowest
// index. If records 1 and 4 differ just in instanceId and 4 is asked for first, both calls return
// 4. Answers therefore depend on call order, and one object should serve a whole summary.
std::int32_t SameMoldIndex::operator()(std::int32_t moldIndex)
{
    if (moldIndex < 0 || static_cast<std::size_t>(moldIndex) >= molds_.size())
        return moldIndex;
    // A reference into the cache, so assigning to it below stores the answer. It stays valid
    // because first_ is never resized after construction.
    std::int32_t& first = first_[static_cast<std::size_t>(moldIndex)];
    if (first >= 0)
        return first;
    const MoldRecord& mold = molds_[static_cast<std::size_t>(moldIndex)];
    // Holds one index per distinct record of this name. Looking up by name first limits the full
    // record comparison to molds that could be equal.
    std::vector<std::int32_t>& named = firstByName_[mold.name];
    for (const std::int32_t other : named) {
        MoldRecord copy = molds_[static_cast<std::size_t>(other)];
        // Levels the one field that may differ, so the equality test covers the rest of the
        // record. Two molds that share a name but differ in another field remain separate.
        copy.instanceId = mold.instanceId;
        if (copy == mold) {
            first = other;
            return first;
        }
    }
    named.push_back(moldIndex);
    first = moldIndex;
    return first;
}

// Counts one copy per call. A new group goes to the end, so groups stand in the order first met,
// which the stable sort later relies on for ties. One mold with two reasons makes two groups.
void AddReasonGroup(std::vector<UnplacedGroup>& groups, std::int32_t moldIndex, UnplacedReasonCode reason)
{
    for (UnplacedGroup& group : groups) {
        if (group.moldIndex == moldIndex && group.reason == reason) {
            group.count += 1;
            return;
        }
    }
    groups.push_back(UnplacedGroup{moldIndex, reason, 1});
}

// Larger counts come first, then names in ascending order. Groups equal in both compare as false
// either way, as a strict ordering requires.
bool CompareReasonGroups(std::span<const MoldRecord> molds, const UnplacedGroup& a, const UnplacedGroup& b)
{
    if (a.count != b.count)
        return a.count > b.count;
    return CodeUnitLess(MoldName(molds, a.moldIndex), MoldName(molds, b.moldIndex));
}

// Each count is a number of copies, and %1 is their total in whichever line is written. With
// envelope 2, space 3 and load 1 the notes gain "Unplaced 6: 1 would exceed..." and then "Unplaced
// 6: 2 exceed..., 3 lack...". With three zeros nothing is appended.
void AppendUnplacedOverview(QStringList& notes, qint64 envelope, qint64 space, qint64 load,
                            const SolveOptions& options)
{
    const QString n = Num(envelope + space + load);
    const auto line = [&](SolverText key) { return SolverTextFor(key, options).arg(n); };
    // Returns early because the load test below would otherwise add a second line for the same
    // copies.
    if (load > 0 && envelope == 0 && space == 0) {
        notes.append(line(S::UnplacedLoadOnly));
        return;
    }
    if (load > 0)
        notes.append(SolverTextFor(S::UnplacedSomeOverLoad, options).arg(n, Num(load)));
    if (envelope > 0 && space > 0)
        notes.append(SolverTextFor(S::UnplacedEnvelopeAndSpace, options).arg(n, Num(envelope), Num(space)));
    else if (envelope > 0)
        notes.append(line(S::UnplacedEnvelope));
    else if (space > 0)
        notes.append(line(S::UnplacedSpace));
}

QString UnplacedDetailLine(std::span<const MoldRecord> molds, std::int32_t moldIndex, qint64 count,
                           UnplacedReasonCode reason, const SolveOptions& options)
{
    // Tested apart from MoldName, whose empty result could not tell a missing mold from one with
    // an empty name.
    const bool known = moldIndex >= 0 && static_cast<std::size_t>(moldIndex) < molds.size();
    const QString name = known ? MoldName(molds, moldIndex) : SolverTextFor(S::UnknownMold, options);
    // Joined by concatenation, not through arg, so a mold name that happens to contain %1 stays as
    // it is. In English a group of three reads "<name> x3: would exceed the arm maximum load
    // weight."
    return name + QStringLiteral(" x") + Num(count) + SolverTextFor(S::DetailSeparator, options)
           + UnplacedReasonText(reason, options) + SolverTextFor(S::SentenceEnd, options);
}

void SummarizeUnplaced(LayoutResult& result, std::span<const PendingMold> remaining,
                       std::span<const MoldRecord> molds, const SolveOptions& options)
{
    if (remaining.empty())
        return;

    std::vector<UnplacedGroup> groups;
    SameMoldIndex sameMold(molds);
    qint64 envelope = 0, space = 0, load = 0;
    // One entry stands for one copy, so each adds one to a tally and one to a group, and the group
    // counts sum to the overview's total.
    for (const PendingMold& entry : remaining) {
        const UnplacedReasonCode reason = UnplacedReason(entry);
        switch (reason) {
        case UnplacedReasonCode::Envelope: ++envelope; break;
        case UnplacedReasonCode::Load: ++load; break;
        case UnplacedReasonCode::Space: ++space; break;
        }
        AddReasonGroup(groups, sameMold(entry.moldIndex), reason);
    }
    AppendUnplacedOverview(result.notes, envelope, space, load, options);

    // Stable: groups that tie on count and name keep the order in which they were met.
    StableMergeSort(groups, [molds](const UnplacedGroup& a, const UnplacedGroup& b) {
        return CompareReasonGroups(molds, a, b);
    });

    // Runs after the sort, so issues appear in the same order as the detail lines, and groups
    // beyond the cap are still reported here.
    for (const UnplacedGroup& group : groups)
        result.issues.push_back(LayoutIssue{IssueCodeForReason(group.reason), group.moldIndex, group.count});

    const std::size_t details = std::min(groups.size(), kMaxDetailLines);
    for (std::size_t i = 0; i < details; ++i) {
        const UnplacedGroup& group = groups[i];
        result.notes.append(UnplacedDetailLine(molds, group.moldIndex, group.count, group.reason, options));
    }
    // Eight groups give six detail lines and this mark; exactly six give no mark.
    if (groups.size() > kMaxDetailLines)
        result.notes.append(QStringLiteral("..."));
}
