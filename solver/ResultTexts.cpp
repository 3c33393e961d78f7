#include "solver/ResultTexts.h"

#include "model/DisplayText.h"
#include "model/StableSort.h"

#include <algorithm>

namespace {

constexpr std::size_t kMaxDetailLines = 6;

QString MoldName(std::span<const MoldRecord> molds, std::int32_t moldIndex)
{
    if (moldIndex < 0 || static_cast<std::size_t>(moldIndex) >= molds.size())
        return QString();
    return molds[static_cast<std::size_t>(moldIndex)].name;
}

// UTF-16 code unit by code unit; a prefix goes first.
bool CodeUnitLess(const QString& a, const QString& b)
{
    const qsizetype n = std::min(a.size(), b.size());
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t ua = a[i].unicode();
        const char16_t ub = b[i].unicode();
        if (ua != ub)
            return ua < ub;
    }
    return a.size() < b.size();
}

QString Num(qint64 value)
{
    return QString::number(value);
}

}  // namespace

QString PickLanguageText(const SolveOptions& options, const QString& chinese, const QString& english)
{
    return PickUiText(options.qCn, chinese, english);
}

QString UnplacedReasonText(UnplacedReasonCode reason, const SolveOptions& options)
{
    switch (reason) {
    case UnplacedReasonCode::Envelope:
        return PickLanguageText(options, QStringLiteral("高度/尺寸叠加后超出回转球允许范围"),
                                QStringLiteral("height and footprint exceed the rotation envelope"));
    case UnplacedReasonCode::Load:
        return PickLanguageText(options, QStringLiteral("超过工作臂最大承载重量"),
                                QStringLiteral("would exceed the arm maximum load weight"));
    case UnplacedReasonCode::Space: break;
    }
    return PickLanguageText(options, QStringLiteral("当前上/下盘剩余位置不足"),
                            QStringLiteral("remaining upper/lower spider space is insufficient"));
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

bool CompareReasonGroups(std::span<const MoldRecord> molds, const UnplacedGroup& a, const UnplacedGroup& b)
{
    if (a.count != b.count)
        return a.count > b.count;
    return CodeUnitLess(MoldName(molds, a.moldIndex), MoldName(molds, b.moldIndex));
}

void SummarizeUnplaced(LayoutResult& result, std::span<const PendingMold> remaining,
                       std::span<const MoldRecord> molds, const SolveOptions& options)
{
    if (remaining.empty())
        return;

    std::vector<UnplacedGroup> groups;
    qint64 envelope = 0, space = 0, load = 0;
    for (const PendingMold& entry : remaining) {
        const UnplacedReasonCode reason = UnplacedReason(entry);
        switch (reason) {
        case UnplacedReasonCode::Envelope: ++envelope; break;
        case UnplacedReasonCode::Load: ++load; break;
        case UnplacedReasonCode::Space: ++space; break;
        }
        AddReasonGroup(groups, entry.moldIndex, reason);
    }
    const QString n = Num(envelope + space + load);

    if (load > 0 && envelope == 0 && space == 0) {
        result.notes.append(PickLanguageText(
            options, QStringLiteral("未装 ") + n + QStringLiteral(" 件：超过工作臂最大承载重量。"),
            QStringLiteral("Unplaced ") + n + QStringLiteral(": would exceed the arm maximum load weight.")));
    } else {
        if (load > 0) {
            result.notes.append(
                PickLanguageText(options,
                                 QStringLiteral("未装 ") + n + QStringLiteral(" 件，其中 ") + Num(load)
                                     + QStringLiteral(" 件超过工作臂最大承载重量。"),
                                 QStringLiteral("Unplaced ") + n + QStringLiteral(": ") + Num(load)
                                     + QStringLiteral(" would exceed the arm maximum load weight.")));
        }
        if (envelope > 0 && space > 0) {
            result.notes.append(
                PickLanguageText(options,
                                 QStringLiteral("未装 ") + n + QStringLiteral(" 件：") + Num(envelope)
                                     + QStringLiteral(" 件超出回转球允许范围，") + Num(space)
                                     + QStringLiteral(" 件因当前双盘剩余位置不足。"),
                                 QStringLiteral("Unplaced ") + n + QStringLiteral(": ") + Num(envelope)
                                     + QStringLiteral(" exceed the rotation envelope, ") + Num(space)
                                     + QStringLiteral(" lack remaining dual-spider space.")));
        } else if (envelope > 0) {
            result.notes.append(PickLanguageText(
                options,
                QStringLiteral("未装 ") + n
                    + QStringLiteral(" 件：高度/尺寸叠加后超出当前加热室回转空间允许范围。"),
                QStringLiteral("Unplaced ") + n
                    + QStringLiteral(": height and footprint exceed the current rotation envelope.")));
        } else if (space > 0) {
            result.notes.append(PickLanguageText(
                options,
                QStringLiteral("未装 ") + n
                    + QStringLiteral(" 件：当前上/下盘剩余位置不足，请尝试减少数量或更换更大机型。"),
                QStringLiteral("Unplaced ") + n
                    + QStringLiteral(
                        ": remaining upper/lower spider space is insufficient. Try reducing quantity or "
                        "choosing a larger machine.")));
        }
    }

    // Stable: groups that tie on count and name keep the order in which they were met.
    StableMergeSort(groups, [molds](const UnplacedGroup& a, const UnplacedGroup& b) {
        return CompareReasonGroups(molds, a, b);
    });

    for (const UnplacedGroup& group : groups)
        result.issues.push_back(LayoutIssue{IssueCodeForReason(group.reason), group.moldIndex, group.count});

    const std::size_t details = std::min(groups.size(), kMaxDetailLines);
    for (std::size_t i = 0; i < details; ++i) {
        const UnplacedGroup& group = groups[i];
        const bool known = group.moldIndex >= 0 && static_cast<std::size_t>(group.moldIndex) < molds.size();
        const QString name =
            known ? MoldName(molds, group.moldIndex)
                  : PickLanguageText(options, QStringLiteral("未知模具"), QStringLiteral("Unknown mold"));
        result.notes.append(name + QStringLiteral(" x") + Num(group.count)
                            + PickLanguageText(options, QStringLiteral("："), QStringLiteral(": "))
                            + UnplacedReasonText(group.reason, options)
                            + PickLanguageText(options, QStringLiteral("。"), QStringLiteral(".")));
    }
    if (groups.size() > kMaxDetailLines)
        result.notes.append(QStringLiteral("..."));
}
