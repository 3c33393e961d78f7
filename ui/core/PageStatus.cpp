#include "ui/core/PageStatus.h"

#include "model/ArmGeometry.h"
#include "ui/core/LayoutPage.h"
#include "ui/core/PageTexts.h"

#include <algorithm>

namespace {

struct BadgeStyle {
    UiTextPair word;
    std::uint32_t fill;
    std::uint32_t stroke;
    std::uint32_t text;
};

constexpr BadgeStyle kNoArm{{u"未选臂", u"No Arm"}, 0xFFF0F4F8, 0xFFD5DDE6, 0xFF475569};
constexpr BadgeStyle kEmpty{{u"空方案", u"Empty"}, 0xFFF0F4F8, 0xFFD5DDE6, 0xFF475569};
constexpr BadgeStyle kFeasible{{u"可装", u"Feasible"}, 0xFFEAF7EF, 0xFF8BC5A0, 0xFF166534};
constexpr BadgeStyle kInfeasible{{u"不可装", u"Infeasible"}, 0xFFFFE7E7, 0xFFE57373, 0xFFB91C1C};
constexpr BadgeStyle kPartial{{u"部分装入", u"Partial"}, 0xFFFFF4DB, 0xFFE0A11B, 0xFF92400E};

constexpr UiTextPair kLoaded{u"已装 ", u"Loaded "};
constexpr UiTextPair kNoArmLine{u"请先选择模盘/臂型，再输入产品数量。",
                                u"Select a spider/arm, then enter product quantities."};
constexpr UiTextPair kSpecOverride{
    u"本页规格已修改： 重新读入=丢弃， 保存修改=写入主数据",
    u"Local spec override: Reload discards; Save Master writes to masterdata."};
constexpr UiTextPair kRiserSelected{u"Offset/L 选用增高：", u"Offset/L selected riser: "};
constexpr UiTextPair kRiserAvailable{u"可用：", u"Available: "};
constexpr UiTextPair kBlockedPrefix{u"操作被阻止：", u"Blocked: "};

}  // namespace

PageStatusView ComputePageStatus(const LayoutPage& page, bool specsDiffer, UiLanguage language,
                                 LengthUnit unit)
{
    PageStatusView view;
    const ArmModel* arm = SelectedArm(page);
    const std::int32_t requested = std::max(page.result.requestedCount, page.requestedTotal);
    const std::int32_t placed = page.result.placedCount;
    const bool allPlaced = page.result.feasible;
    const BadgeStyle& style = !arm             ? kNoArm
                              : requested <= 0 ? kEmpty
                              : allPlaced      ? kFeasible
                              : placed <= 0    ? kInfeasible
                                               : kPartial;
    view.badgeText = PickUiText(language, style.word);
    view.badgeFill = style.fill;
    view.badgeStroke = style.stroke;
    view.badgeTextColour = style.text;

    if (arm) {
        view.statusLine = FormatArmDisplayText(*arm, language) + QStringLiteral(" | ")
                          + PickUiText(language, kLoaded)
                          + QStringLiteral("%1 / %2").arg(std::max(placed, 0)).arg(requested);
        view.statusTip = view.statusLine;
        const QString& message = page.result.reason;
        if (!allPlaced && !message.isEmpty()) {
            view.statusTip += QStringLiteral(" | ") + message;
            view.statusLine += QStringLiteral(" | ")
                               + (message.size() > kStatusMessageLimit
                                      ? message.left(kStatusMessageLimit) + QStringLiteral("...")
                                      : message);
        }
    } else {
        view.statusLine = PickUiText(language, kNoArmLine);
        view.statusTip = view.statusLine;
    }
    if (!page.blockedReason.isEmpty()) {
        const QString blocked =
            PickUiText(language, kBlockedPrefix) + page.blockedReason + QStringLiteral(" | ");
        view.statusLine.prepend(blocked);
        view.statusTip.prepend(blocked);
        view.statusLineColour = kBlockedLineColour;
    }

    view.specNoteVisible = specsDiffer;
    if (specsDiffer)
        view.specNote = PickUiText(language, kSpecOverride);

    if (arm && IsOffsetArm(*arm)) {
        view.riserNoteVisible = true;
        view.riserNote = PickUiText(language, kRiserSelected)
                         + FormatDisplayLength(page.result.offsetArmRiserHeight, unit);
        if (!arm->offsetRiserHeights.empty())
            view.riserNote += QStringLiteral(" | ") + PickUiText(language, kRiserAvailable)
                              + FormatRiserList(arm->offsetRiserHeights, unit);
    }
    return view;
}
