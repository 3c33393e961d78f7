/*
 * Paints push buttons from one shared style book and animates them through three fades: hover,
 * focus and disabled. Qt's events only set a fade's target; a timer then asks for repaints, and
 * each paint samples the fades against the button's own clock to compute the frame it draws. The
 * book is reached through a global pointer that a form's registration sets and the form's
 * destruction clears, so registration has to come before the styled look appears. Without a book
 * or a matching style, painting falls back to Qt's own.
 */
#include "ui/widgets/HvButton.h"

#include "drawing/Canvas.h"

#include <QEnterEvent>
#include <QFocusEvent>
#include <QMouseEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>
#include <memory>

namespace {

// Borrowed, not owned: the holder below keeps the book alive and clears this pointer when it dies.
const ButtonStyleBook* gStyleBook = nullptr;

constexpr int kFadeTickMs = 15;

// Holds the form's book for as long as the form lives.
class ButtonStyleBookHolder : public QObject {
public:
    explicit ButtonStyleBookHolder(QObject* owner) : QObject(owner), book_(MakeButtonStyleBook())
    {
        setObjectName(QStringLiteral("ButtonStyleBook"));
        Install();
    }
    void Install() { HvButton::SetStyleBook(&book_); }
    ~ButtonStyleBookHolder() override
    {
        // Another form may have installed its own book since; clearing the pointer then would
        // strip the style from buttons still in use.
        if (HvButton::StyleBook() == &book_)
            HvButton::SetStyleBook(nullptr);
    }

private:
    // Its address is what Install hands out, so the book has to stay in place for the holder's
    // whole life.
    ButtonStyleBook book_;
};

// A soft dark shade along the inside of the outline, strongest at the edge.
void PaintInnerShade(QPainter& painter, const QRectF& inner, double opacity)
{
    // The shade reaches a share of half the shorter side, but at least 2 pixels, so it still shows
    // on a very small button.
    const double depth = std::max(2.0, kButtonGlowSoftness * std::min(inner.width(), inner.height()) * 0.5);
    QPainterPath clip;
    clip.addRoundedRect(inner, kButtonCornerRadius, kButtonCornerRadius);
    painter.save();
    painter.setClipPath(clip, Qt::IntersectClip);
    painter.setBrush(Qt::NoBrush);
    const int steps = static_cast<int>(std::ceil(depth));
    for (int i = 0; i < steps; ++i) {
        // Squared below, so the shade thins quickly: with 4 steps the falloff is 1, 0.75, 0.5,
        // 0.25 and the opacity factor 1, 0.5625, 0.25, 0.0625.
        const double falloff = 1.0 - static_cast<double>(i) / steps;
        QColor colour = ArgbColour(kButtonGlowColour);
        colour.setAlphaF(static_cast<float>(opacity * falloff * falloff));
        painter.setPen(QPen(colour, 1.0));
        // The half pixel puts the middle of the 1-pixel pen inside the edge, so ring i covers the
        // band from i to i + 1.
        const QRectF ring = inner.adjusted(i + 0.5, i + 0.5, -i - 0.5, -i - 0.5);
        if (ring.width() <= 0 || ring.height() <= 0)
            break;
        // The radius shrinks with the inset to keep the rings concentric, and stays at 0 once the
        // corners are square.
        const double radius = std::max(0.0, kButtonCornerRadius - i);
        painter.drawRoundedRect(ring, radius, radius);
    }
    painter.restore();
}

}  // namespace

HvButton::HvButton(const QString& text, QWidget* parent) : QPushButton(text, parent)
{
    // Has to run before any fade starts, since Now() reads it.
    clock_.start();
    tick_.setInterval(kFadeTickMs);
    QObject::connect(&tick_, &QTimer::timeout, this, [this] { OnTick(); });
    setAttribute(Qt::WA_Hover);
    // A button that starts out disabled shows so at once instead of fading into it.
    disabled_.JumpTo(isEnabled() ? 0 : 1);
}

void HvButton::SetStyleBook(const ButtonStyleBook* book)
{
    // No button is repainted here; each looks the book up again at its next paint.
    gStyleBook = book;
}

const ButtonStyleBook* HvButton::StyleBook()
{
    return gStyleBook;
}

void HvButton::SetStyleLookup(const QString& name)
{
    if (styleLookup_ == name)
        return;
    styleLookup_ = name;
    update();
}

void HvButton::SetFontColour(std::optional<std::uint32_t> argb)
{
    if (fontColour_ == argb)
        return;
    fontColour_ = argb;
    update();
}

const ButtonStyle* HvButton::ResolvedStyle() const
{
    if (!gStyleBook)
        return nullptr;
    return gStyleBook->Find(styleLookup_.isEmpty() ? kDefaultButtonStyleName : styleLookup_);
}

ButtonLookState HvButton::LookState() const
{
    // Read once, so the three fades are sampled at the same instant. The pressed state has no fade
    // and switches at once.
    const std::int64_t now = Now();
    return ButtonLookState{hover_.ValueAt(now), isDown(), focus_.ValueAt(now), disabled_.ValueAt(now)};
}

ButtonFrame HvButton::CurrentFrame() const
{
    const ButtonStyle* style = ResolvedStyle();
    if (!style)
        return ButtonFrame{};
    return ComputeButtonFrame(*style, fontColour_, LookState());
}

void HvButton::FinishFades()
{
    hover_.JumpTo(hover_.Target());
    focus_.JumpTo(focus_.Target());
    disabled_.JumpTo(disabled_.Target());
    tick_.stop();
    update();
}

QSize HvButton::sizeHint() const
{
    const QFontMetrics metrics(font());
    const int textWidth = metrics.horizontalAdvance(text()) + 2 * static_cast<int>(kButtonTextMarginX) + 16;
    return QSize(std::max(96, textWidth), std::max(28, metrics.height() + 8));
}

void HvButton::StartFade(Fade& fade, double target, std::int32_t fullDurationMs)
{
    fade.RunTo(target, Now(), fullDurationMs);
    // Starting a running QTimer restarts its interval, so a second fade joins the ticks already
    // under way.
    if (!tick_.isActive())
        tick_.start();
    update();
}

void HvButton::OnTick()
{
    const std::int64_t now = Now();
    if (!hover_.RunningAt(now) && !focus_.RunningAt(now) && !disabled_.RunningAt(now))
        tick_.stop();
    // Also runs after the timer has stopped: this last repaint shows the fades at their end
    // values.
    update();
}

void HvButton::enterEvent(QEnterEvent* event)
{
    QPushButton::enterEvent(event);
    StartFade(hover_, 1, kButtonHoverFadeMs);
}

void HvButton::leaveEvent(QEvent* event)
{
    QPushButton::leaveEvent(event);
    StartFade(hover_, 0, kButtonHoverFadeMs);
}

void HvButton::focusInEvent(QFocusEvent* event)
{
    QPushButton::focusInEvent(event);
    StartFade(focus_, 1, kButtonFocusFadeMs);
}

void HvButton::focusOutEvent(QFocusEvent* event)
{
    QPushButton::focusOutEvent(event);
    StartFade(focus_, 0, kButtonFocusFadeMs);
}

bool HvButton::event(QEvent* event)
{
    // Checked before the base class, which would swallow the release of a disabled button. Only a
    // left release inside the button counts, so dragging off it cancels.
    if (!isEnabled() && onDisabledClick && event->type() == QEvent::MouseButtonRelease) {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() == Qt::LeftButton && rect().contains(mouse->position().toPoint())) {
            onDisabledClick();
            return true;
        }
    }
    return QPushButton::event(event);
}

void HvButton::changeEvent(QEvent* event)
{
    QPushButton::changeEvent(event);
    // Qt sends this after the state has changed, also when a parent is enabled or disabled, so
    // isEnabled() already gives the new value.
    if (event->type() == QEvent::EnabledChange)
        StartFade(disabled_, isEnabled() ? 0 : 1, kButtonDisabledFadeMs);
}

void HvButton::paintEvent(QPaintEvent* event)
{
    const ButtonStyle* style = ResolvedStyle();
    if (!style) {
        QPushButton::paintEvent(event);
        return;
    }
    const ButtonFrame frame = ComputeButtonFrame(*style, fontColour_, LookState());
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(frame.opacity);

    const QRectF bounds = QRectF(rect());
    // A pen is centred on its path, so insetting by half its width keeps the outline inside the
    // widget: 2 pixels thick means an inset of 1.
    const double half = frame.outlineThickness / 2;
    const QRectF body = bounds.adjusted(half, half, -half, -half);
    painter.setBrush(ArgbColour(frame.fill));
    // The top byte is alpha. Zero thickness needs NoPen, because Qt draws a pen of width 0 as a
    // one-pixel line.
    if (frame.outlineThickness > 0 && (frame.outline >> 24) != 0)
        painter.setPen(QPen(ArgbColour(frame.outline), frame.outlineThickness));
    else
        painter.setPen(Qt::NoPen);
    painter.drawRoundedRect(body, kButtonCornerRadius, kButtonCornerRadius);
    if (frame.glowOpacity > 0) {
        const double t = frame.outlineThickness;
        PaintInnerShade(painter, bounds.adjusted(t, t, -t, -t), frame.glowOpacity);
    }

    QRectF textBox =
        bounds.adjusted(kButtonTextMarginX, kButtonTextMarginY, -kButtonTextMarginX, -kButtonTextMarginY);
    if (!icon().isNull()) {
        const QSize size = iconSize();
        const QRectF iconBox(textBox.left(), textBox.center().y() - size.height() / 2.0, size.width(),
                             size.height());
        icon().paint(&painter, iconBox.toRect(), Qt::AlignCenter,
                     isEnabled() ? QIcon::Normal : QIcon::Disabled);
        // The text is centred in what the icon leaves free: a box starting at 8 with a 16-pixel
        // icon gives text from 28.
        textBox.setLeft(iconBox.right() + 4);
    }
    painter.setPen(ArgbColour(frame.text));
    painter.setFont(font());
    painter.drawText(textBox, Qt::AlignCenter | Qt::TextShowMnemonic, text());

    if (frame.focusOpacity > 0) {
        // setOpacity replaces the earlier value, so the two are multiplied here: a half-faded
        // button with a half-faded focus frame draws it at 0.25.
        painter.setOpacity(frame.opacity * frame.focusOpacity);
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(ArgbColour(kButtonFocusColour), kButtonFocusThickness));
        const double inset = kButtonFocusThickness / 2;
        painter.drawRoundedRect(bounds.adjusted(inset, inset, -inset, -inset), kButtonCornerRadius,
                                kButtonCornerRadius);
    }
}

void RegisterButtonStyles(QWidget* form)
{
    if (!form)
        return;
    // Registering the same form again reuses its holder and makes that book current, so a form
    // never gathers a second one.
    for (QObject* child : form->children()) {
        if (auto* holder = dynamic_cast<ButtonStyleBookHolder*>(child)) {
            holder->Install();
            return;
        }
    }
    // The form owns the holder as its Qt parent and deletes it.
    new ButtonStyleBookHolder(form);
}

void ApplyButtonRole(QWidget* control, ButtonRole role)
{
    if (!control)
        return;
    if (auto* button = dynamic_cast<HvButton*>(control)) {
        const QString name = ButtonRoleStyleName(role);
        if (button->StyleLookup() != name)
            button->SetStyleLookup(name);
        button->SetFontColour(ButtonRoleFontColour(role));
        return;
    }
    // Changes a copy of the control's palette, so its other colours stay as they were.
    QPalette palette = control->palette();
    palette.setColor(QPalette::ButtonText, ArgbColour(ButtonRoleFontColour(role)));
    control->setPalette(palette);
}

void ApplyHeadingStyle(QLabel* label)
{
    if (!label)
        return;
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, ArgbColour(kHeadingColour));
    label->setPalette(palette);
    QFont font = label->font();
    font.setPixelSize(kHeadingFontPixelSize);
    label->setFont(font);
}
