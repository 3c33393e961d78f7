/*
 * Checks button looks at three levels: the style table and role mapping, the fade and frame
 * arithmetic at times the test passes in, and real widgets grabbed into images and compared by
 * pixel. The widget tests share the style book that RegisterButtonStyles ties to a form and
 * HvButton::StyleBook hands to buttons, so each registers on a form of its own, which has to stay
 * alive while styled buttons are painted. Widget fades follow the wall clock, so FinishFades comes
 * before a settled look is read.
 */
#include "ui/widgets/ButtonStyles.h"
#include "ui/widgets/HvButton.h"
#include "tests/ui/widgets/WidgetTestApp.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEnterEvent>
#include <QGridLayout>
#include <QImage>
#include <QLabel>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>

namespace {

// Each widget test calls this first, because Qt cannot construct a QWidget before a QApplication
// exists.
QApplication& App()
{
    return WidgetTestApp();
}

// Sends the enter event straight to the button, so no real pointer or visible window is needed.
// sendEvent is synchronous, but the hover fade may still be running on return.
void Hover(HvButton& button)
{
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    QApplication::sendEvent(&button, &enter);
}

// grab() renders a widget that was never shown. ARGB32 is not premultiplied, so the value compares
// directly with 0xAARRGGBB constants. The coordinates are image pixels and match widget
// coordinates at a device pixel ratio of 1.
QRgb PixelAt(QWidget& widget, int x, int y)
{
    return widget.grab().toImage().convertToFormat(QImage::Format_ARGB32).pixel(x, y);
}

}  // namespace

TEST(ButtonStyles, BookHoldsTheFiveStylesInOrder)
{
    struct Row {
        const char* name;
        std::uint32_t fill, hover, outline;
        double thickness;
        std::uint32_t text;
    };
    const Row rows[] = {
        {"buttonstyle", 0xFFFFFFFF, 0xFFEEF4F8, 0xFF4F7893, 2, 0xFF365B73},
        {"vmsecondarybutton", 0xFFFFFFFF, 0xFFEEF4F8, 0xFF4F7893, 2, 0xFF365B73},
        {"vmprimarybutton", 0xFFF9A800, 0xFFFFB822, 0xFFB85C00, 2, 0xFF17212A},
        {"vmquietbutton", 0xFFEEF4F8, 0xFFFFFFFF, 0xFFC9D5DE, 1, 0xFF365B73},
        {"vmselectednavbutton", 0xFF1D4E6B, 0xFF365B73, 0xFF1D4E6B, 2, 0xFFFFFFFF},
    };
    const ButtonStyleBook book = MakeButtonStyleBook();
    // This must stop the test on a mismatch: the loop indexes the book by the row count, and a
    // shorter book would be read past its end.
    ASSERT_EQ(book.Styles().size(), std::size(rows));
    for (size_t i = 0; i < std::size(rows); ++i) {
        const ButtonStyle& s = book.Styles()[i];
        SCOPED_TRACE(rows[i].name);
        EXPECT_EQ(s.name, QString::fromLatin1(rows[i].name));
        EXPECT_EQ(s.fill, rows[i].fill);
        EXPECT_EQ(s.hoverFill, rows[i].hover);
        EXPECT_EQ(s.outline, rows[i].outline);
        EXPECT_EQ(s.outlineThickness, rows[i].thickness);
        EXPECT_EQ(s.textColour, rows[i].text);
        // Compares addresses: Find has to return the book's own entry, not a copy.
        EXPECT_EQ(book.Find(s.name), &s);
    }
    EXPECT_EQ(book.Find(QStringLiteral("nosuchstyle")), nullptr);
    BuildButtonStyle(nullptr, QStringLiteral("x"), 0, 0, 0, 0, 0);  // no book: nothing happens
}

TEST(ButtonStyles, RolesPickStyleAndFontColour)
{
    struct Row {
        std::int32_t value;
        const char* style;
        std::uint32_t font;
    };
    // Values outside 1 to 3 fall back to the secondary role. Its font colour 0xFF1D4E6B differs
    // from the 0xFF365B73 text of the style it picks, so a role's font colour cannot simply be
    // read from the style.
    const Row rows[] = {{1, "vmprimarybutton", 0xFF17212A},     {2, "vmquietbutton", 0xFF365B73},
                        {3, "vmselectednavbutton", 0xFFFFFFFF}, {0, "vmsecondarybutton", 0xFF1D4E6B},
                        {4, "vmsecondarybutton", 0xFF1D4E6B},   {-1, "vmsecondarybutton", 0xFF1D4E6B}};
    for (const Row& row : rows) {
        const ButtonRole role = ButtonRoleFromValue(row.value);
        EXPECT_EQ(ButtonRoleStyleName(role), QString::fromLatin1(row.style)) << row.value;
        EXPECT_EQ(ButtonRoleFontColour(role), row.font) << row.value;
    }
}

TEST(ButtonStyles, FadesAndFrames)
{
    EXPECT_EQ(BlendArgb(0xFFFFFFFF, 0xFFEEF4F8, 0), 0xFFFFFFFFu);
    EXPECT_EQ(BlendArgb(0xFFFFFFFF, 0xFFEEF4F8, 1), 0xFFEEF4F8u);
    // Alpha is blended like the colours: alpha and red give 127.5, rounded to 0x80, while green
    // 0x80 halves to 0x40 and blue 0x40 to 0x20.
    EXPECT_EQ(BlendArgb(0xFF000000, 0x00FF8040, 0.5), 0x80804020u);  // 127.5 and 63.5 and 31.5 round up
    // A weight above 1 is clamped, giving the second colour instead of overshooting.
    EXPECT_EQ(BlendArgb(0xFF102030, 0xFF405060, 7), 0xFF405060u);

    // A hover fade of 120 ms, turned back half way, runs back from where it stood in 60 ms.
    Fade hover;
    hover.RunTo(1, 1000, kButtonHoverFadeMs);
    EXPECT_DOUBLE_EQ(hover.ValueAt(1000), 0);
    EXPECT_DOUBLE_EQ(hover.ValueAt(1060), 0.5);
    EXPECT_TRUE(hover.RunningAt(1119));
    EXPECT_DOUBLE_EQ(hover.ValueAt(1120), 1);
    EXPECT_FALSE(hover.RunningAt(1120));
    // Resets the value without a fade, so the next run can start at time 0. Turned back at 60 ms
    // it has 0.5 to cover, hence 0.25 at 90 ms and 0 at 120 ms.
    hover.JumpTo(0);
    hover.RunTo(1, 0, 120);
    hover.RunTo(0, 60, 120);
    EXPECT_DOUBLE_EQ(hover.ValueAt(60), 0.5);
    EXPECT_DOUBLE_EQ(hover.ValueAt(90), 0.25);
    EXPECT_DOUBLE_EQ(hover.ValueAt(120), 0);

    const ButtonStyleBook book = MakeButtonStyleBook();
    const ButtonStyle& primary = *book.Find(QStringLiteral("vmprimarybutton"));
    ButtonFrame frame = ComputeButtonFrame(primary, std::nullopt, ButtonLookState{});
    EXPECT_EQ(frame.fill, 0xFFF9A800u);
    EXPECT_EQ(frame.text, 0xFF17212Au);
    EXPECT_EQ(frame.glowOpacity, 0);
    EXPECT_EQ(frame.focusOpacity, 0);
    EXPECT_EQ(frame.opacity, 1);
    // Everything on at once: the fill is still the plain hover fill, so pressing does not change
    // it here, and the given font colour replaces the style's text colour.
    frame = ComputeButtonFrame(primary, 0xFF000000u, ButtonLookState{1, true, 1, 1});
    EXPECT_EQ(frame.fill, 0xFFFFB822u);
    EXPECT_EQ(frame.text, 0xFF000000u);
    EXPECT_DOUBLE_EQ(frame.glowOpacity, 0.24);
    EXPECT_EQ(frame.focusOpacity, 1);
    EXPECT_DOUBLE_EQ(frame.opacity, 0.55);
    EXPECT_EQ(book.Find(QStringLiteral("vmquietbutton"))->outlineThickness, 1);
}

TEST(HvButtonWidget, PaintsTheRegisteredLookInEachState)
{
    App();
    QWidget form;
    RegisterButtonStyles(&form);
    ASSERT_NE(HvButton::StyleBook(), nullptr);
    HvButton button(QStringLiteral("Save"), &form);
    button.setGeometry(0, 0, 96, 28);

    // A plain button takes the default look: white inside a blue outline.
    EXPECT_EQ(button.ResolvedStyle()->name, QStringLiteral("buttonstyle"));
    EXPECT_EQ(PixelAt(button, 8, 8), 0xFFFFFFFFu);
    EXPECT_EQ(PixelAt(button, 48, 0), 0xFF4F7893u);

    // The hover lasts for the rest of the test, which is why the primary role further down is
    // expected in its hover fill 0xFFFFB822 and not in 0xFFF9A800.
    Hover(button);
    EXPECT_EQ(button.LookState().pressed, false);
    button.FinishFades();
    EXPECT_EQ(PixelAt(button, 8, 8), 0xFFEEF4F8u);

    // Pressed: the inner shade darkens the fill next to the outline.
    button.setDown(true);
    // x = 3 lies just inside the 2 pixel outline. The hover fill's green is 0xF4 (244), so the
    // shade has to bring it below 224.
    EXPECT_LT(qGreen(PixelAt(button, 3, 14)), 0xF4 - 20);
    button.setDown(false);

    ApplyButtonRole(&button, ButtonRole::Primary);
    EXPECT_EQ(button.StyleLookup(), QStringLiteral("vmprimarybutton"));
    EXPECT_EQ(button.FontColour(), 0xFF17212Au);
    EXPECT_EQ(PixelAt(button, 8, 8), 0xFFFFB822u);
    ApplyButtonRole(&button, ButtonRole::Secondary);
    EXPECT_EQ(button.StyleLookup(), QStringLiteral("vmsecondarybutton"));
    EXPECT_EQ(button.FontColour(), 0xFF1D4E6Bu);
    ApplyButtonRole(&button, ButtonRole::Primary);
    EXPECT_EQ(button.StyleLookup(), QStringLiteral("vmprimarybutton"));
    EXPECT_EQ(button.FontColour(), 0xFF17212Au);

    // The disabled look fades in: right after the change it is not there yet. The fade runs on
    // the wall clock, so a check made after the fade's length says nothing (a loaded machine).
    QElapsedTimer sinceDisabled;
    sinceDisabled.start();
    button.setEnabled(false);
    // Read before the elapsed time is checked: if the timer, started before the change, is still
    // under the fade's length afterwards, this value was surely taken during the fade.
    const double disabledAtOnce = button.LookState().disabled;
    if (sinceDisabled.elapsed() < kButtonDisabledFadeMs) {
        EXPECT_LT(disabledAtOnce, 1);
    }
    button.FinishFades();
    EXPECT_DOUBLE_EQ(button.CurrentFrame().opacity, 0.55);
    button.setEnabled(true);
    button.FinishFades();
    EXPECT_DOUBLE_EQ(button.CurrentFrame().opacity, 1);

    ApplyButtonRole(nullptr, ButtonRole::Quiet);
    ApplyHeadingStyle(nullptr);
    QLabel heading(QStringLiteral("Layout Rules"));
    ApplyHeadingStyle(&heading);
    EXPECT_EQ(heading.palette().color(QPalette::WindowText).rgba(), 0xFF1D4E6Bu);
    EXPECT_EQ(heading.font().pixelSize(), 15);
}

TEST(HvButtonWidget, WithoutABookPaintsAsQt)
{
    App();
    // Held by pointer so that the form can be destroyed in the middle of the test.
    std::unique_ptr<QWidget> form = std::make_unique<QWidget>();
    RegisterButtonStyles(form.get());
    EXPECT_NE(HvButton::StyleBook(), nullptr);
    form.reset();
    EXPECT_EQ(HvButton::StyleBook(), nullptr);  // the book went with its form
    HvButton button(QStringLiteral("Plain"));
    EXPECT_EQ(button.ResolvedStyle(), nullptr);
    button.resize(96, 28);
    EXPECT_FALSE(button.grab().isNull());
}

// The role sheet for a person to look at: rows per role, columns per state.
TEST(HvButtonWidget, RoleSheetScreenshot)
{
    App();
    QWidget sheet;
    sheet.setAutoFillBackground(true);
    QPalette palette = sheet.palette();
    // The disabled check at the end measures distance to this same colour, so the two must change
    // together.
    palette.setColor(QPalette::Window, QColor::fromRgba(0xFFF4F7F8));
    sheet.setPalette(palette);
    RegisterButtonStyles(&sheet);
    auto* grid = new QGridLayout(&sheet);
    const char* states[] = {"normal", "hover", "pressed", "disabled", "focused"};
    for (int c = 0; c < 5; ++c)
        grid->addWidget(new QLabel(QString::fromLatin1(states[c]), &sheet), 0, c + 1, Qt::AlignCenter);
    struct RoleRow {
        const char* title;
        std::optional<ButtonRole> role;
        const char* caption;
    };
    const RoleRow roles[] = {{"default", std::nullopt, "Open"},
                             {"secondary", ButtonRole::Secondary, "Cancel"},
                             {"primary", ButtonRole::Primary, "Save"},
                             {"quiet", ButtonRole::Quiet, "Reset"},
                             {"selected nav", ButtonRole::SelectedNavigation, "3D"},
                             {"primary (zh)", ButtonRole::Primary, "应用设置"}};
    // Filled row by row, five buttons to a role; the sheet owns them.
    std::vector<HvButton*> buttons;
    for (int r = 0; r < static_cast<int>(std::size(roles)); ++r) {
        grid->addWidget(new QLabel(QString::fromLatin1(roles[r].title), &sheet), r + 1, 0);
        for (int c = 0; c < 5; ++c) {
            auto* button = new HvButton(QString::fromUtf8(roles[r].caption), &sheet);
            button->setFixedSize(96, 28);
            if (roles[r].role)
                ApplyButtonRole(button, *roles[r].role);
            grid->addWidget(button, r + 1, c + 1);
            buttons.push_back(button);
            if (c == 1)
                Hover(*button);
            if (c == 2)
                button->setDown(true);
            if (c == 3)
                button->setEnabled(false);
            if (c == 4) {
                // Only one widget can hold the real keyboard focus, so each row's focused button
                // is sent the event directly.
                QFocusEvent focus(QEvent::FocusIn, Qt::TabFocusReason);
                QApplication::sendEvent(button, &focus);
            }
        }
    }
    // Runs the layout, which gives the buttons the positions that the grab and the later
    // geometry() calls rely on.
    sheet.adjustSize();
    for (HvButton* button : buttons)
        button->FinishFades();
    const QImage image = sheet.grab().toImage();
    const QString dir = QStringLiteral(HV_BINARY_DIR "/shots/ui");
    QDir().mkpath(dir);
    EXPECT_TRUE(image.save(dir + QStringLiteral("/button_roles.png")));
    EXPECT_GT(image.width(), 5 * 96);

    // Inside each button of the sheet: its role's fill in its state.
    const QImage sheetImage = image.convertToFormat(QImage::Format_ARGB32);
    // Row 2, column 3 is buttons[13], for example. The point 8 pixels in from the corner avoids
    // the outline, and the mask drops alpha to match the six-digit colours.
    const auto fill = [&](std::size_t row, int column) {
        const QRect at = buttons[row * 5 + static_cast<std::size_t>(column)]->geometry();
        return sheetImage.pixel(at.topLeft() + QPoint(8, 8)) & 0xFFFFFFu;
    };
    const auto distance = [](QRgb a, QRgb b) {
        return std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b)) + std::abs(qBlue(a) - qBlue(b));
    };
    // Normal and hover fills of the rows' looks: the role, not the caption, picks the look.
    const QRgb looks[][2] = {{0xFFFFFF, 0xEEF4F8}, {0xFFFFFF, 0xEEF4F8}, {0xF9A800, 0xFFB822},
                             {0xEEF4F8, 0xFFFFFF}, {0x1D4E6B, 0x365B73}, {0xF9A800, 0xFFB822}};
    // For primary, the normal fill 0xF9A800 is 5 + 79 + 248 = 332 away from the background, and
    // the disabled one must be nearer. The quiet row has the least room, starting only 9 away.
    for (std::size_t r = 0; r < std::size(roles); ++r) {
        SCOPED_TRACE(roles[r].title);
        EXPECT_EQ(fill(r, 0), looks[r][0]);
        EXPECT_EQ(fill(r, 1), looks[r][1]);
        // Disabled fades towards the sheet's background.
        EXPECT_LT(distance(fill(r, 3), 0xF4F7F8u), distance(fill(r, 0), 0xF4F7F8u));
    }
}
