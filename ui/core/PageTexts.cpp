#include "ui/core/PageTexts.h"

#include "ui/core/JsonText.h"
#include "ui/core/LayoutPage.h"

#include <cmath>

QString FormatRiserList(std::span<const Length> risers, LengthUnit unit)
{
    if (risers.empty())
        return QStringLiteral("-");
    QStringList values;
    for (const Length riser : risers)
        values.push_back(FormatLengthText(riser, unit, DisplayDecimals(unit), true));
    return values.join(QStringLiteral(" / "))
           + (unit == LengthUnit::Inch ? QStringLiteral(" in") : QStringLiteral(" mm"));
}

namespace {

QString PlacedOfRequested(const LayoutResult& result)
{
    return QStringLiteral("%1/%2").arg(result.placedCount).arg(result.requestedCount);
}

}  // namespace

QString FormatClearanceAlternative(const ClearanceAlternative& alternative, const SolveOptions& rules,
                                   LengthUnit unit, UiLanguage language)
{
    const Length e = PageClearances(rules).effective;
    QString text = FormatDisplayLength(alternative.evaluationClearanceUm, unit) + QStringLiteral("  ")
                   + PlacedOfRequested(alternative.result);
    if (alternative.evaluationClearanceUm < e)
        text += QStringLiteral("  ") + PickUiText(language, page_texts::kRelaxedPrefix)
                + FormatDisplayLength(e - alternative.evaluationClearanceUm, unit);
    return text;
}

QString FormatClearanceTargetItem(const ClearanceAlternative& alternative, const SolveOptions& rules,
                                  LengthUnit unit, UiLanguage language)
{
    const ClearancePair c = PageClearances(rules);
    const UiTextPair& kind =
        c.floor >= c.target ? page_texts::kStrictClearance : page_texts::kNoRelaxedAlternative;
    return PickUiText(language, page_texts::kTargetPrefix) + FormatDisplayLength(c.effective, unit)
           + QStringLiteral("  ") + PlacedOfRequested(alternative.result) + QStringLiteral("  ")
           + PickUiText(language, kind);
}

QString FormatWeightLabel(double weightKg)
{
    if (!(weightKg > 0))
        return QString();
    const double whole = std::round(weightKg);
    if (std::fabs(weightKg - whole) <= 0.05 && whole < 9.2e18)
        return QString::number(static_cast<qint64>(whole));
    return FormatFixedNumber(weightKg, 1);
}
