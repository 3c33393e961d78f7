/*
 * Works out what a page's header and note bars show, without changing the page. One badge is
 * chosen from the arm, the requested count and the outcome; the status line is then built up from
 * arm, counts and solver message, with a refused edit put in front last. The tooltip is built
 * alongside it and keeps the full message. The spec and riser notes are independent of the badge.
 */
#include "ui/core/PageStatus.h"

#include "model/ArmGeometry.h"
#include "ui/core/LayoutPage.h"
#include "ui/core/PageTexts.h"

#include <algorithm>

namespace {

struct BadgeStyle {
    PageText word;
    std::uint32_t fill;
    std::uint32_t stroke;
    std::uint32_t text;
};

constexpr BadgeStyle kNoArm{PageText::BadgeNoArm, 0xFFF0F4F8, 0xFFD5DDE6, 0xFF475569};
constexpr BadgeStyle kEmpty{PageText::BadgeEmpty, 0xFFF0F4F8, 0xFFD5DDE6, 0xFF475569};
constexpr BadgeStyle kFeasible{PageText::BadgeFeasible, 0xFFEAF7EF, 0xFF8BC5A0, 0xFF166534};
constexpr BadgeStyle kInfeasible{PageText::BadgeInfeasible, 0xFFFFE7E7, 0xFFE57373, 0xFFB91C1C};
constexpr BadgeStyle kPartial{PageText::BadgePartial, 0xFFFFF4DB, 0xFFE0A11B, 0xFF92400E};

}  // namespace

PageStatusView ComputePageStatus(const LayoutPage& page, SpecNote specNote, UiLanguage language,
                                 LengthUnit unit)
{
    PageStatusView view;
    const ArmModel* arm = SelectedArm(page);
    // The larger count is used, so a page whose result holds no request yet, 0 against a total of
    // 5, still reads as 5 requested.
    const std::int32_t requested = std::max(page.result.requestedCount, page.requestedTotal);
    const std::int32_t placed = page.result.placedCount;
    const bool allPlaced = page.result.feasible;
    // The first match wins, so the order matters: with nothing requested the badge is the empty
    // one even if the result is feasible. Of 5 requested and not feasible, 0 placed gives
    // infeasible and 3 placed gives partial.
    const BadgeStyle& style = !arm             ? kNoArm
                              : requested <= 0 ? kEmpty
                              : allPlaced      ? kFeasible
                              : placed <= 0    ? kInfeasible
                                               : kPartial;
    view.badgeText = UiText(style.word, language);
    view.badgeFill = style.fill;
    view.badgeStroke = style.stroke;
    view.badgeTextColour = style.text;

    if (arm) {
        view.statusLine = FormatArmDisplayText(*arm, language) + QStringLiteral(" | ")
                          + UiText(PageText::Loaded, language)
                          + QStringLiteral("%1 / %2").arg(std::max(placed, 0)).arg(requested);
        view.statusTip = view.statusLine;
        const QString& message = page.result.reason;
        // A message of 72 characters is shown whole; one of 80 is cut to its first 72 plus the
        // dots. A feasible result shows no message.
        if (!allPlaced && !message.isEmpty()) {
            view.statusTip += QStringLiteral(" | ") + message;
            view.statusLine += QStringLiteral(" | ")
                               + (message.size() > kStatusMessageLimit
                                      ? message.left(kStatusMessageLimit) + QStringLiteral("...")
                                      : message);
        }
    } else {
        view.statusLine = UiText(PageText::NoArmLine, language);
        view.statusTip = view.statusLine;
    }
    // Done after both branches, so it also leads the line of a page without an arm. It is added
    // after the cut and is not shortened by it.
    if (!page.blockedReason.isEmpty()) {
        const QString blocked =
            UiText(PageText::BlockedPrefix, language) + page.blockedReason + QStringLiteral(" | ");
        view.statusLine.prepend(blocked);
        view.statusTip.prepend(blocked);
        view.statusLineColour = kBlockedLineColour;
    }

    view.specNoteVisible = specNote != SpecNote::None;
    // OlderCopy is what remains after the two tests, so a new SpecNote value would get its text
    // unless a case is added.
    if (specNote != SpecNote::None)
        view.specNote = UiText(specNote == SpecNote::WhatIfEdits ? PageText::SpecOverride
                               : specNote == SpecNote::OwnMolds  ? PageText::OwnMoldSpecs
                                                                 : PageText::OlderSpecs,
                               language);

    if (arm && IsOffsetArm(*arm)) {
        view.riserNoteVisible = true;
        view.riserNote = UiText(PageText::RiserSelected, language)
                         + FormatDisplayLength(page.result.offsetArmRiserHeight, unit);
        // An arm that lists no riser heights shows only the selected one.
        if (!arm->offsetRiserHeights.empty())
            view.riserNote += QStringLiteral(" | ") + UiText(PageText::RiserAvailable, language)
                              + FormatRiserList(arm->offsetRiserHeights, unit);
    }
    return view;
}
