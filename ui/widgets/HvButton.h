#pragma once
// The window's push button: painted from the style book the form registers at start-up (flat
// rounded rectangle, hover fade, inner shade while pressed, focus frame, faded while disabled).
// Every button of the window is an HvButton; without a registered book it paints as Qt's own.

#include "ui/core/ButtonRole.h"
#include "ui/widgets/ButtonStyles.h"

#include <QElapsedTimer>
#include <QPushButton>
#include <QTimer>

#include <cstdint>
#include <functional>
#include <optional>

class QLabel;

class HvButton : public QPushButton {
public:
    explicit HvButton(const QString& text = QString(), QWidget* parent = nullptr);

    // The style name it looks up; empty means the default "buttonstyle".
    QString StyleLookup() const { return styleLookup_; }
    void SetStyleLookup(const QString& name);
    // The font colour set on the control; when set it wins over the style's text colour.
    std::optional<std::uint32_t> FontColour() const { return fontColour_; }
    void SetFontColour(std::optional<std::uint32_t> argb);

    // The style it paints with now, or none when no book is registered or the name is unknown.
    const ButtonStyle* ResolvedStyle() const;
    ButtonLookState LookState() const;
    ButtonFrame CurrentFrame() const;
    // Runs every fade to its end at once (screenshots and tests).
    void FinishFades();

    QSize sizeHint() const override;

    // A click on the button while it is disabled, which Qt drops: the window says why the command
    // cannot run instead of ignoring the user. Unset, such a click does nothing.
    std::function<void()> onDisabledClick;

    // The book every HvButton paints from; the form's RegisterButtonStyles sets it.
    static void SetStyleBook(const ButtonStyleBook* book);
    static const ButtonStyleBook* StyleBook();

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    std::int64_t Now() const { return clock_.elapsed(); }
    void StartFade(Fade& fade, double target, std::int32_t fullDurationMs);
    void OnTick();

    QString styleLookup_;
    std::optional<std::uint32_t> fontColour_;
    Fade hover_;
    Fade focus_;
    Fade disabled_;
    QElapsedTimer clock_;
    QTimer tick_;
};

// Builds the form's style book (owned by the form, freed with it) and makes it the book every
// HvButton paints from. Nothing without a form.
void RegisterButtonStyles(QWidget* form);

// Gives a button the style and font colour of a role. An HvButton whose lookup already names the
// role's style is not restyled. Other buttons only take the font colour. Nothing without a control.
void ApplyButtonRole(QWidget* control, ButtonRole role);

// The heading look: kHeadingColour, 15 pixels. Nothing without a label.
void ApplyHeadingStyle(QLabel* label);
