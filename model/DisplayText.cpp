/*
 * Produces the texts, colours and caption widths used for display. Lengths take their decimals
 * from one function, so both formatters agree on precision for a unit. Mold colours go through a
 * chain of fallbacks that always ends in a colour, and the outline shade is computed from that
 * result.
 */
#include "model/DisplayText.h"

#include "model/ArmGeometry.h"
#include "model/MoldPalette.h"

#include <cmath>
#include <cstdlib>

std::uint32_t DisplayDecimals(LengthUnit unit)
{
    return unit == LengthUnit::Inch ? 5 : 3;
}

QString FormatDisplayLength(Length value, LengthUnit unit)
{
    const QString suffix = unit == LengthUnit::Inch ? QStringLiteral(" in") : QStringLiteral(" mm");
    return FormatLengthText(value, unit, DisplayDecimals(unit), true) + suffix;
}

QString FormatLengthOrEmpty(Length value, LengthUnit unit)
{
    if (value <= 0)
        return {};
    return FormatLengthText(value, unit, DisplayDecimals(unit), true);
}

QString FormatArmDisplayText(const ArmModel& arm, UiLanguage language)
{
    // The kind is added only when the model name alone would be ambiguous, that is, when both
    // kinds have spider data.
    if (!ArmHasSpiderData(arm, ArmKind::Straight) || !ArmHasSpiderData(arm, ArmKind::Offset))
        return arm.model;
    const bool offset = IsOffsetArm(arm);
    const QString kind =
        PickUiText(language, offset ? QStringLiteral("L臂") : QStringLiteral("I臂"), ArmKindName(arm));
    return arm.model + QStringLiteral(" [") + kind + QStringLiteral("]");
}

std::uint32_t MoldBaseColour(std::span<const MoldRecord> molds, std::int32_t moldIndex)
{
    if (moldIndex >= 0 && static_cast<std::size_t>(moldIndex) < molds.size()) {
        // A negative colour means the mold has none of its own and falls through to the palette.
        const std::int32_t own = molds[static_cast<std::size_t>(moldIndex)].colorRgb;
        if (own >= 0)
            return static_cast<std::uint32_t>(own) & 0xFFFFFFu;
    }
    const int size = MoldPaletteSize();
    // Guards the modulo against an empty palette. With 64 entries, index 70 takes slot 6 and index
    // -3 takes slot 3.
    if (size > 0) {
        // In 64 bits, so the most negative index has a magnitude too.
        const auto slot = static_cast<int>(std::llabs(static_cast<long long>(moldIndex)) % size);
        const std::int32_t colour = MoldPaletteColour(slot);
        if (colour >= 0)
            return static_cast<std::uint32_t>(colour);
    }
    return kNoMoldColour & 0xFFFFFFu;
}

std::uint32_t DarkerMoldShade(std::uint32_t rgb)
{
    const auto shade = [](std::uint32_t channel) {
        // The mask drops the higher channels left by the shift. A channel of 255 gives 147.9,
        // rounded to 148, so white becomes 0xFF949494.
        return static_cast<std::uint32_t>(std::lround(static_cast<double>(channel & 0xFFu) * 0.58));
    };
    return 0xFF000000u | (shade(rgb >> 16) << 16) | (shade(rgb >> 8) << 8) | shade(rgb);
}

std::uint32_t GetMoldDisplayColor(std::span<const MoldRecord> molds, std::int32_t moldIndex)
{
    return DarkerMoldShade(MoldBaseColour(molds, moldIndex));
}

int EstimateTextWidth(const QString& text)
{
    double width = 8.0;
    // "I臂" gives 8 + 7 + 12.5 = 27.5, returned as 28. A character stored as a surrogate pair
    // counts twice, as 25.
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u == u'\t' || u == u' ')
            width += 4.0;
        else if ((u >= u'0' && u <= u'9') || (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z'))
            width += 7.0;
        else if (u < 0x80 || u == u'，' || u == u'：' || u == u'；' || u == u'。')
            width += 5.5;
        else
            width += 12.5;
    }
    return static_cast<int>(std::ceil(width));
}
