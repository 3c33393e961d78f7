/*
 * Checks a mold's colour from the popup's view, through the popup's placement, to a pick that
 * changes the page and the step log. The first two tests call the view builder and the placement
 * function directly; the others drive a controller, where RequestSwatchClick must open the popup
 * before ColorSwatchClick can pick from it. ColourRig gives them one starting state: three molds
 * hold palette colours and one has none.
 */
#include "model/MoldPalette.h"
#include "tests/ui/core/EditRig.h"
#include "ui/core/ColorPopup.h"

#include <gtest/gtest.h>

namespace {

ControlRef Swatch(std::int32_t layoutId, std::int32_t mold)
{
    return ControlRef{ControlKind::ColorSwatch, layoutId, mold, 0};
}

struct ColourRig : EditRig {
    ColourRig()
    {
        // The index in this list is the mold: molds 0, 1 and 3 hold palette entries 0, 1 and 5,
        // and -1 leaves mold 2 without a colour.
        const std::int32_t colours[] = {MoldPaletteColour(0), MoldPaletteColour(1), -1, MoldPaletteColour(5)};
        for (std::size_t i = 0; i < 4; ++i)
            P().molds.ChangeMold(i, [&](MoldRecord& m) { m.colorRgb = colours[i]; });
        for (std::int32_t i = 0; i < 4; ++i)
            view.rects[Swatch(kId, i)] = QRect(40, 100 + 25 * i, 10, 14);
    }
};

}  // namespace

TEST(MoldColours, ThePopupGreysColoursOfOtherMoldsAndFramesTheCurrentOne)
{
    ColourRig rig;
    const ColorPopupView view = BuildColorPopupView(rig.P().molds, 1, UiLanguage::English);
    ASSERT_EQ(view.swatches.size(), 64u);
    EXPECT_EQ(view.title, QStringLiteral("Select Color:") + rig.P().molds[1].name);
    EXPECT_FALSE(view.swatches[0].enabled);  // mold 0's
    EXPECT_EQ(view.swatches[0].fill, 0xFFD7DCE2u);
    EXPECT_TRUE(view.swatches[1].enabled);
    EXPECT_EQ(view.swatches[1].stroke, 0xFF0A73D9u);
    EXPECT_EQ(view.swatches[1].strokeWidth, 2.5);
    EXPECT_FALSE(view.swatches[5].enabled);
    EXPECT_TRUE(view.swatches[2].enabled);
    // Palette values carry no alpha, so the opaque alpha byte is added before comparing with the
    // fill.
    EXPECT_EQ(view.swatches[2].fill, 0xFF000000u | static_cast<std::uint32_t>(MoldPaletteColour(2)));

    // A mold without a colour has no framed swatch.
    const ColorPopupView none = BuildColorPopupView(rig.P().molds, 2, UiLanguage::Chinese);
    EXPECT_TRUE(none.title.startsWith(QStringLiteral("选择颜色：")));
    for (const ColorSwatchView& s : none.swatches)
        EXPECT_EQ(s.strokeWidth, 1.0);
}

TEST(MoldColours, ThePopupSitsBelowItsSwatchAndStaysInsideThePage)
{
    const QSize root(1000, 700);
    // x is the swatch's left less 6 (100 - 6 = 94); y is its bottom plus a gap of 3 (50 + 14 + 3 =
    // 67).
    EXPECT_EQ(PlaceColorPopup(QRect(100, 50, 10, 14), root), QPoint(94, 67));
    EXPECT_EQ(PlaceColorPopup(QRect(995, 50, 10, 14), root), QPoint(1000 - 226 - 8, 67));  // right edge
    // Both axes are clamped: 2 - 6 = -4 becomes the margin of 8, and 690 + 14 + 3 = 707 becomes
    // 438.
    EXPECT_EQ(PlaceColorPopup(QRect(2, 690, 10, 14), root), QPoint(8, 700 - 254 - 8));
    // 100 - 226 - 8 is negative, so the near margin has to win over the far one.
    EXPECT_EQ(PlaceColorPopup(QRect(100, 50, 10, 14), QSize(100, 100)), QPoint(8, 8));  // a tiny page
}

TEST(MoldColours, PickingAFreeColourRecoloursTheMoldLogsOneStepAndCloses)
{
    ColourRig rig;
    rig.controller.RequestSwatchClick(Swatch(EditRig::kId, 1));
    ASSERT_TRUE(rig.view.colourPopup.has_value());
    EXPECT_EQ(rig.view.colourPopup->layoutId, EditRig::kId);
    EXPECT_EQ(rig.view.colourPopup->position, QPoint(34, 125 + 14 + 3));

    rig.controller.ColorSwatchClick(0);  // mold 0 holds it: refused
    EXPECT_EQ(rig.P().molds[1].colorRgb, MoldPaletteColour(1));
    EXPECT_TRUE(rig.session.steps.empty());

    // No new swatch click is needed: the refused pick left the popup open on mold 1.
    rig.controller.ColorSwatchClick(7);
    const MoldRecord& mold = rig.P().molds[1];
    EXPECT_EQ(mold.colorRgb, MoldPaletteColour(7));
    EXPECT_EQ(mold.colorText,
              QStringLiteral("#%1").arg(MoldPaletteColour(7), 6, 16, QLatin1Char('0')).toUpper());
    EXPECT_EQ(rig.controller.Masterdata().Data().molds[1].colorRgb,
              rig.masterdata.molds[1].colorRgb);  // page only
    ASSERT_EQ(rig.session.steps.size(), 1u);
    const LoggedStep& step = rig.session.steps[0];
    EXPECT_EQ(step.op, QStringLiteral("SetMoldColor"));
    EXPECT_EQ(step.summary, QStringLiteral("Assign mold color"));
    // The name and colour go in through one arg call, so a percent sign in a mold's name is not
    // taken for a placeholder.
    EXPECT_EQ(step.argsJson,
              QStringLiteral("{\"layoutId\":1,\"moldIndex\":1,\"moldSeq\":%1,\"moldName\":\"%2\","
                             "\"color\":\"%3\"}")
                  .arg(mold.seq)
                  .arg(mold.name, mold.colorText));
    EXPECT_EQ(step.control, (ControlRef{ControlKind::PageRoot, EditRig::kId, 0, 0}));
    EXPECT_FALSE(rig.view.colourPopup.has_value());
    EXPECT_EQ(rig.controller.ColorPopup().TargetMold(), -1);
    EXPECT_EQ(rig.view.shownPages[EditRig::kId].molds[1].colorRgb, MoldPaletteColour(7));
}

TEST(MoldColours, ASecondClickClosesAndAClosedPageIsNeverRecoloured)
{
    ColourRig rig;
    rig.controller.RequestSwatchClick(Swatch(EditRig::kId, 2));
    rig.controller.RequestSwatchClick(Swatch(EditRig::kId, 2));
    EXPECT_FALSE(rig.view.colourPopup.has_value());

    // The two clicks above cancelled out, so this third one opens the popup again and the page
    // closes with it open.
    rig.controller.RequestSwatchClick(Swatch(EditRig::kId, 2));
    rig.dialogs.saveChoices = {SaveChoice::Discard};  // the rig's requests are unsaved work
    rig.controller.CloseButtonClick();
    EXPECT_EQ(rig.controller.FindPage(EditRig::kId), nullptr);
    EXPECT_FALSE(rig.view.colourPopup.has_value());
    rig.controller.ColorSwatchClick(9);  // a click that was on its way
    EXPECT_TRUE(rig.session.steps.empty() || rig.session.steps.back().op != QStringLiteral("SetMoldColor"));

    QString error;
    // The direct setter bypasses the popup, so it has to refuse the closed page itself.
    EXPECT_FALSE(rig.controller.SetLayoutMoldColor(EditRig::kId, 0, 0x112233, error));
    EXPECT_EQ(error, QStringLiteral("Invalid mold color target."));
}
