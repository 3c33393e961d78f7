#pragma once
// The window's own button looks: the style book of five named styles, the style and font colour
// of each button role, and the fades between a button's states. Plain values, so the look can be
// checked without painting.

#include "ui/core/ButtonRole.h"
#include "ui/widgets/Palette.h"

#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

// Colours are 0xAARRGGBB.
struct ButtonStyle {
    QString name;
    std::uint32_t fill = 0;
    std::uint32_t hoverFill = 0;
    std::uint32_t outline = 0;
    double outlineThickness = 0;
    std::uint32_t textColour = 0;
};

// The name every button without a role of its own looks up.
inline const QString kDefaultButtonStyleName = QStringLiteral("buttonstyle");

inline constexpr double kButtonCornerRadius = 4;
inline constexpr double kButtonTextMarginX = 5;
inline constexpr double kButtonTextMarginY = 2;
inline constexpr std::uint32_t kButtonGlowColour = kInkColour;
inline constexpr double kButtonGlowSoftness = 0.35;
inline constexpr double kButtonGlowOpacity = 0.24;
inline constexpr std::uint32_t kButtonFocusColour = kAccentColour;
inline constexpr double kButtonFocusThickness = 2;
inline constexpr std::int32_t kButtonHoverFadeMs = 120;
inline constexpr std::int32_t kButtonFocusFadeMs = 120;
inline constexpr std::int32_t kButtonDisabledFadeMs = 80;
inline constexpr double kButtonDisabledOpacity = 0.55;

inline constexpr int kHeadingFontPixelSize = 15;

// The styles of one window, found by name; the first added under a name wins.
class ButtonStyleBook {
public:
    void Add(const ButtonStyle& style);
    const ButtonStyle* Find(const QString& name) const;
    const std::vector<ButtonStyle>& Styles() const { return styles_; }

private:
    std::vector<ButtonStyle> styles_;
};

// Adds one style to the book; nothing without a book.
void BuildButtonStyle(ButtonStyleBook* book, const QString& name, std::uint32_t fill, std::uint32_t hoverFill,
                      std::uint32_t outline, double outlineThickness, std::uint32_t textColour);

// The window's five styles: the default "buttonstyle" and one per role, in that order.
ButtonStyleBook MakeButtonStyleBook();

// The style a role looks up and the font colour it sets on its button.
QString ButtonRoleStyleName(ButtonRole role);
std::uint32_t ButtonRoleFontColour(ButtonRole role);

// Per-channel linear blend of two ARGB colours, t clamped to [0, 1], rounded to whole steps.
std::uint32_t BlendArgb(std::uint32_t from, std::uint32_t to, double t);

// A value that runs from one end to another over a duration. Turned back half way, it runs back
// from where it stands, in the share of the full duration that is left to cover.
class Fade {
public:
    explicit Fade(double value = 0) : from_(value), to_(value) {}

    double ValueAt(std::int64_t nowMs) const;
    bool RunningAt(std::int64_t nowMs) const;
    double Target() const { return to_; }
    // Heads for target; fullDurationMs is the time of a whole run between 0 and 1.
    void RunTo(double target, std::int64_t nowMs, std::int32_t fullDurationMs);
    void JumpTo(double value);

private:
    double from_;
    double to_;
    std::int64_t startMs_ = 0;
    std::int64_t durationMs_ = 0;
};

// Where a button's fades stand: each 0 (off) to 1 (fully on).
struct ButtonLookState {
    double hover = 0;
    bool pressed = false;
    double focus = 0;
    double disabled = 0;
};

// What one paint of a button draws.
struct ButtonFrame {
    std::uint32_t fill = 0;
    std::uint32_t outline = 0;
    double outlineThickness = 0;
    std::uint32_t text = 0;
    double glowOpacity = 0;  // the inner shade while pressed
    double focusOpacity = 0;  // the focus frame
    double opacity = 1;  // of the whole button
};

// The frame of a style in a state; fontColour, when given, wins over the style's text colour.
ButtonFrame ComputeButtonFrame(const ButtonStyle& style, std::optional<std::uint32_t> fontColour,
                               const ButtonLookState& state);
