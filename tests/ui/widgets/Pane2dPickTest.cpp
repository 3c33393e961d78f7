// The painter and the pick read one pane mapping: a click on the pixels where a copy is painted
// picks that copy, whatever the pane's size and the arm's kind.

#include "tests/ui/core/EditRig.h"
#include "tests/ui/widgets/WidgetTestApp.h"
#include "ui/core/PaneEdit.h"
#include "ui/panes/PagePanes.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

// The pane as the layout tab paints it, with `result` in place of the page's and no pane active.
QImage PaintPane(const EditRig& rig, LayoutPage page, LayoutResult result, ViewPane pane, QSize size)
{
    page.result = std::move(result);
    page.activeViewPane = ViewPane::View3d;
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&image);
    PaintPage2dPane(painter, size, page, pane, rig.controller.PanesLook());
    return image;
}

// The copy's translucent fill over what lies under it, within the rounding of the blend.
bool IsFillOver(QRgb painted, QRgb under, std::uint32_t base)
{
    constexpr double kAlpha = 0x99 / 255.0;
    const auto near = [&](int paintedChannel, int underChannel, int baseChannel) {
        const double expected = kAlpha * baseChannel + (1.0 - kAlpha) * underChannel;
        return std::abs(paintedChannel - expected) <= 3.0;
    };
    return near(qRed(painted), qRed(under), static_cast<int>((base >> 16) & 0xFF))
           && near(qGreen(painted), qGreen(under), static_cast<int>((base >> 8) & 0xFF))
           && near(qBlue(painted), qBlue(under), static_cast<int>(base & 0xFF));
}

struct Case {
    const char* name;
    bool offsetArm;
    QSize size;
};

TEST(Pane2dPick, AClickOnAPaintedCopyPicksIt)
{
    WidgetTestApp();
    const Case cases[] = {
        {"straight, wide", false, {428, 328}},   {"straight, tall", false, {170, 530}},
        {"straight, large", false, {1203, 611}}, {"straight, odd", false, {237, 201}},
        {"offset, wide", true, {428, 328}},      {"offset, tall", true, {171, 529}},
        {"offset, large", true, {997, 1013}},
    };
    // Colours far from the disc and from each other, so each fill is told apart.
    const std::uint32_t colours[] = {0xE6194B, 0x3CB44B, 0x4363D8, 0xF58231};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EditRig rig(0, c.offsetArm ? SingleSpiderResult() : TwoSpiderResult());
        LayoutPage& page = rig.P();
        page.selectedArm = c.offsetArm ? 1 : 0;
        page.result = c.offsetArm ? SingleSpiderResult() : TwoSpiderResult();
        RemeasurePage(page);
        for (std::size_t m = 0; m < page.molds.size(); ++m)
            page.molds.ChangeMold(
                m, [&](MoldRecord& m2) { m2.colorRgb = static_cast<std::int32_t>(colours[m % 4]); });
        const std::vector<ControlRef> panes =
            c.offsetArm ? std::vector{EditRig::Upper()} : std::vector{EditRig::Upper(), EditRig::Lower()};
        for (const ControlRef& ref : panes) {
            const ViewPane pane = ref.kind == ControlKind::UpperPane ? ViewPane::Upper2d : ViewPane::Lower2d;
            rig.view.rects[ref] = QRect(QPoint(0, 0), c.size);
            const std::vector<PlacedMold> copies = *PanePlacements(page.result, pane);
            ASSERT_FALSE(copies.empty());
            LayoutResult bare = page.result;
            bare.upperPlacements.clear();
            bare.lowerPlacements.clear();
            bare.singlePlacements.clear();
            const QImage under = PaintPane(rig, page, bare, pane, c.size);
            const QImage painted = PaintPane(rig, page, page.result, pane, c.size);
            for (std::size_t i = 0; i < copies.size(); ++i) {
                SCOPED_TRACE(testing::Message() << ViewPaneName(pane).toStdString() << " copy " << i);
                const std::uint32_t base = MoldBaseColour(page.molds, copies[i].moldIndex);
                // The first and the last pixel of the fill in reading order sit next to its edges.
                std::vector<QPoint> fill;
                for (int y = 0; y < c.size.height(); ++y)
                    for (int x = 0; x < c.size.width(); ++x)
                        if (IsFillOver(painted.pixel(x, y), under.pixel(x, y), base))
                            fill.emplace_back(x, y);
                ASSERT_GT(fill.size(), 20u);
                for (const QPoint p : {fill.front(), fill.back(), fill[fill.size() / 2]}) {
                    rig.controller.Layout2dMouseDown(ref, MouseButton::Left, static_cast<float>(p.x()),
                                                     static_cast<float>(p.y()));
                    EXPECT_EQ(rig.P().selectedRectIndex, static_cast<std::int32_t>(i))
                        << p.x() << "," << p.y();
                    rig.controller.Layout2dMouseUp(ref, MouseButton::Left, static_cast<float>(p.x()),
                                                   static_cast<float>(p.y()));
                }
            }
        }
        EXPECT_TRUE(rig.session.steps.empty());
    }
}

}  // namespace
