/*
 * Decides how a button looks without painting anything. A role gives a style name and a font
 * colour, the style book turns the name into colours, and Fade values driven by the caller's clock
 * say how far hover, focus and disabled have progressed. ComputeButtonFrame combines these into
 * the colours and opacities of one paint.
 */
#include "ui/widgets/ButtonStyles.h"

#include <algorithm>
#include <cmath>

// Duplicates are kept but not found, since Find stops at the first. Adding may move the stored
// styles, so a pointer from an earlier Find must not be used afterwards.
void ButtonStyleBook::Add(const ButtonStyle& style)
{
    styles_.push_back(style);
}

// Matches the exact name, case included; null when there is none, with no fallback to the default
// style.
const ButtonStyle* ButtonStyleBook::Find(const QString& name) const
{
    for (const ButtonStyle& style : styles_) {
        if (style.name == name)
            return &style;
    }
    return nullptr;
}

void BuildButtonStyle(ButtonStyleBook* book, const QString& name, std::uint32_t fill, std::uint32_t hoverFill,
                      std::uint32_t outline, double outlineThickness, std::uint32_t textColour)
{
    if (!book)
        return;
    book->Add(ButtonStyle{name, fill, hoverFill, outline, outlineThickness, textColour});
}

// The names here must match those ButtonRoleStyleName returns, or a role's lookup finds nothing.
ButtonStyleBook MakeButtonStyleBook()
{
    ButtonStyleBook book;
    BuildButtonStyle(&book, kDefaultButtonStyleName, kWhiteColour, kPaleFillColour, kAccentColour, 2,
                     kSlateColour);
    BuildButtonStyle(&book, QStringLiteral("vmsecondarybutton"), kWhiteColour, kPaleFillColour, kAccentColour,
                     2, kSlateColour);
    BuildButtonStyle(&book, QStringLiteral("vmprimarybutton"), 0xFFF9A800, 0xFFFFB822, 0xFFB85C00, 2,
                     kInkColour);
    BuildButtonStyle(&book, QStringLiteral("vmquietbutton"), kPaleFillColour, kWhiteColour,
                     kQuietBorderColour, 1, kSlateColour);
    BuildButtonStyle(&book, QStringLiteral("vmselectednavbutton"), kHeadingColour, kSlateColour,
                     kHeadingColour, 2, kWhiteColour);
    return book;
}

QString ButtonRoleStyleName(ButtonRole role)
{
    switch (role) {
    case ButtonRole::Primary: return QStringLiteral("vmprimarybutton");
    case ButtonRole::Quiet: return QStringLiteral("vmquietbutton");
    case ButtonRole::SelectedNavigation: return QStringLiteral("vmselectednavbutton");
    case ButtonRole::Secondary: break;
    }
    // Secondary and values outside the enum both end here.
    return QStringLiteral("vmsecondarybutton");
}

std::uint32_t ButtonRoleFontColour(ButtonRole role)
{
    switch (role) {
    case ButtonRole::Primary: return kInkColour;
    case ButtonRole::Quiet: return kSlateColour;
    case ButtonRole::SelectedNavigation: return kWhiteColour;
    case ButtonRole::Secondary: break;
    }
    return kHeadingColour;
}

// Blends alpha like the colour channels. A channel going from 0 to 255 at t = 0.5 gives 127.5,
// rounded to 128.
std::uint32_t BlendArgb(std::uint32_t from, std::uint32_t to, double t)
{
    // Written as a negation so that NaN also returns `from`.
    if (!(t > 0))
        return from;
    if (t >= 1)
        return to;
    std::uint32_t result = 0;
    for (int shift = 0; shift <= 24; shift += 8) {
        const double a = (from >> shift) & 0xFF;
        const double b = (to >> shift) & 0xFF;
        const auto channel = static_cast<std::uint32_t>(std::lround(a + (b - a) * t));
        result |= std::min<std::uint32_t>(channel, 255) << shift;
    }
    return result;
}

double Fade::ValueAt(std::int64_t nowMs) const
{
    // Tested first, so a zero duration gives the target and the division below never sees 0.
    if (durationMs_ <= 0 || nowMs >= startMs_ + durationMs_)
        return to_;
    if (nowMs <= startMs_)
        return from_;
    const double t = static_cast<double>(nowMs - startMs_) / static_cast<double>(durationMs_);
    return from_ + (to_ - from_) * t;
}

// Turns false at the very millisecond ValueAt reaches the target, so a last paint is still needed
// after it.
bool Fade::RunningAt(std::int64_t nowMs) const
{
    return durationMs_ > 0 && nowMs < startMs_ + durationMs_;
}

// Example: a 120 ms run from 0 to 1 stands at 0.25 after 30 ms. Turned back to 0, it starts from
// 0.25 and takes 0.25 * 120 = 30 ms.
void Fade::RunTo(double target, std::int64_t nowMs, std::int32_t fullDurationMs)
{
    // Read before the fields are overwritten, as ValueAt depends on them.
    const double current = ValueAt(nowMs);
    from_ = current;
    to_ = target;
    startMs_ = nowMs;
    // Capped at 1, so a distance above 1 takes no longer than the full duration.
    const double share = std::min(std::abs(target - current), 1.0);
    durationMs_ = static_cast<std::int64_t>(std::lround(share * std::max(fullDurationMs, 0)));
}

void Fade::JumpTo(double value)
{
    from_ = value;
    to_ = value;
    // With no duration, ValueAt ignores the old start time.
    durationMs_ = 0;
}

ButtonFrame ComputeButtonFrame(const ButtonStyle& style, std::optional<std::uint32_t> fontColour,
                               const ButtonLookState& state)
{
    // Non-finite values become 0 first, because clamp would let NaN through.
    const auto unit = [](double v) { return std::clamp(std::isfinite(v) ? v : 0.0, 0.0, 1.0); };
    ButtonFrame frame;
    frame.fill = BlendArgb(style.fill, style.hoverFill, unit(state.hover));
    frame.outline = style.outline;
    frame.outlineThickness = style.outlineThickness;
    frame.text = fontColour.value_or(style.textColour);
    // The press shade is either on or off; it has no fade.
    frame.glowOpacity = state.pressed ? kButtonGlowOpacity : 0;
    frame.focusOpacity = unit(state.focus);
    // Runs from 1 down to kButtonDisabledOpacity: half disabled gives 1 - 0.45 * 0.5 = 0.775.
    frame.opacity = 1 + (kButtonDisabledOpacity - 1) * unit(state.disabled);
    return frame;
}
