// The layout tab on the bundled sample masterdata, driven through its widgets as a user would.

#include "ui/core/PageTexts.h"
#include "ui/widgets/LayoutTab.h"
#include "ui/widgets/MainForm.h"
#include "ui/widgets/NumberBox.h"
#include "ui/widgets/HvButton.h"
#include "model/DisplayText.h"
#include "model/MoldPalette.h"
#include "model/ViewLimits.h"
#include "ui/core/LayoutArrangement.h"
#include "ui/core/PaneEdit.h"
#include "ui/core/RequestBoxes.h"
#include "ui/panes/PagePanes.h"

#include "model/ArmGeometry.h"
#include "tests/ui/support/UiTestDoubles.h"
#include "tests/ui/widgets/SampleWindow.h"

#include <QApplication>
#include <QCheckBox>
#include <QWheelEvent>
#include <QComboBox>
#include <QDir>
#include <QFrame>
#include <QLabel>
#include <QPainter>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QToolBar>

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <numeric>
#include <string_view>

TEST(LayoutTab, StartsWithOneEmptyPageOnTheFirstArm)
{
    SampleWindow w;
    LayoutTab& tab = w.Tab();
    // One layout page beside the settings and masterdata tabs.
    EXPECT_EQ(w.form->TabControlMain->count(), 4);
    EXPECT_EQ(w.form->TabControlMain->tabText(w.form->TabControlMain->indexOf(&tab)),
              QStringLiteral("Layout 1"));
    const LayoutPage& page = w.Page();
    ASSERT_FALSE(page.molds.empty());
    EXPECT_EQ(tab.ColorSwatches.size(), page.molds.size());
    ASSERT_EQ(tab.ArmRadios.size(), page.arms.size());
    EXPECT_TRUE(tab.ArmRadios[0]->isChecked());
    EXPECT_EQ(tab.StatusBadgeLabel->text(), QStringLiteral("Empty"));
    EXPECT_TRUE(tab.StatusLine->text().contains(QStringLiteral("Loaded 0 / 0")))
        << tab.StatusLine->text().toStdString();
    EXPECT_EQ(tab.UpperPane->parentWidget()->isVisible(), true);
    EXPECT_TRUE(w.log.steps.empty());
    w.Shot(QStringLiteral("layout-en-mm-start"));
}

// The probes' answers reach the window through its event loop: the need frames turn from the
// neutral look to the final marks without anyone waiting for them.
TEST(LayoutTab, RowMarksArriveThroughTheEventLoop)
{
    SampleWindow w;
    // The colour the frame shows inside its outline, beside the quantity's centred text.
    const auto frameFill = [&w](std::size_t row) -> QRgb {
        auto* frame = w.Tab().findChild<QFrame*>(QStringLiteral("needFrame%1").arg(row));
        if (!frame)
            return 0;
        const QImage image = frame->grab().toImage();
        return image.pixel(2, image.height() / 2);
    };
    for (int i = 0; i < 6000 && w.form->Controller().Pipeline().Probes().RowMarksPending(1); ++i) {
        QApplication::processEvents();
        QTest::qWait(10);
    }
    ASSERT_FALSE(w.form->Controller().Pipeline().Probes().RowMarksPending(1));
    const std::vector<RowMark>& marks = w.Page().view.rowMarks;
    ASSERT_FALSE(marks.empty());
    std::size_t fitting = 0;
    for (std::size_t row = 0; row < marks.size(); ++row) {
        EXPECT_NE(marks[row].fit, RowFit::Unjudged) << row;  // every sample mold has a footprint
        fitting += marks[row].fit == RowFit::OneMoreFits ? 1 : 0;
        EXPECT_EQ(frameFill(row), RowFitColoursOf(marks[row].fit).fill) << row;
    }
    EXPECT_GT(fitting, 0u);  // an empty arm takes one copy of most molds
}

// The frame's colour alone says nothing to a new user: the box under the pointer names the mark.
TEST(LayoutTab, ARowMarkSaysWhatItsColourMeansInTheRunsLanguage)
{
    const struct {
        std::uint8_t language;
        QString fits, full;
    } cases[] = {
        {0, QStringLiteral("one more fits"), QStringLiteral("no more fits")},
        {1, QStringLiteral("还能再放一个"), QStringLiteral("放不下更多")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.language);
        SampleWindow w(c.language);
        const std::int32_t mold = w.FittingMold();
        ASSERT_GE(mold, 0);
        auto tips = [&] {
            w.form->Controller().Pipeline().Probes().SettleRowMarks();
            QApplication::processEvents();
            const std::vector<RowMark>& marks = w.Page().view.rowMarks;
            std::size_t green = 0;
            for (std::size_t row = 0; row < marks.size(); ++row) {
                const bool fits = marks[row].fit == RowFit::OneMoreFits;
                green += fits ? 1 : 0;
                const auto i = static_cast<std::int32_t>(row);
                // On a page that leaves copies unplaced already, a red frame says so and how many.
                const std::int32_t unplaced =
                    std::accumulate(w.Page().quantities.begin(), w.Page().quantities.end(), 0)
                    - w.Page().result.placedCount;
                const QString full =
                    unplaced > 0
                        ? UiText(PageText::NoMoreFitsPartial, UiLanguageFromFlag(c.language)).arg(unplaced)
                        : c.full;
                const QString tip = w.Tab().FindNumberBox(Box(ControlKind::QuantityBox, i))->toolTip();
                EXPECT_EQ(tip, fits ? c.fits : full) << row;
                EXPECT_TRUE(tip.startsWith(fits ? c.fits : c.full)) << row;
            }
            return green;
        };
        EXPECT_GT(tips(), 0u);
        // More copies than the arm holds: no row takes one more.
        w.Type(w.Tab().FindNumberBox(Box(ControlKind::QuantityBox, mold)), QStringLiteral("99"));
        EXPECT_EQ(tips(), 0u);
    }
}

TEST(LayoutTab, TypingAQuantitySolvesOnceAndShowsTheBadgeAndLoad)
{
    SampleWindow w;
    LayoutTab& tab = w.Tab();
    const std::int32_t mold = w.FittingMold();
    ASSERT_GE(mold, 0);
    NumberBox* quantity = tab.FindNumberBox(Box(ControlKind::QuantityBox, mold));
    ASSERT_NE(quantity, nullptr);
    w.Type(quantity, QStringLiteral("2"));
    EXPECT_EQ(w.Steps(QStringLiteral("SetQty")), 1);
    ASSERT_EQ(w.log.steps.size(), 1u);
    EXPECT_TRUE(
        w.log.steps[0].argsJson.startsWith(QStringLiteral("{\"layoutId\":1,\"moldIndex\":%1,").arg(mold)));
    EXPECT_TRUE(w.log.steps[0].argsJson.endsWith(QStringLiteral(",\"qty\":2}")));
    EXPECT_EQ(w.log.steps[0].control, (ControlRef{ControlKind::PageRoot, 1, 0, 0}));
    EXPECT_EQ(w.Page().quantities[mold], 2);
    EXPECT_EQ(tab.StatusBadgeLabel->text(), QStringLiteral("Feasible"));
    // The badge's new colours must not wipe its word's and the line's text colours.
    const auto textColour = [](const QLabel* label) {
        return label->palette().color(QPalette::WindowText).rgba();
    };
    EXPECT_EQ(textColour(tab.StatusBadgeLabel), 0xFF166534u);
    EXPECT_EQ(textColour(tab.StatusLine), 0xFF1F2937u);
    EXPECT_TRUE(tab.StatusLine->text().contains(QStringLiteral("Loaded 2 / 2")))
        << tab.StatusLine->text().toStdString();
    EXPECT_EQ(tab.ControlText(Box(ControlKind::LoadLabel, mold)), QStringLiteral("2"));

    // Leaving the box after Enter commits nothing more.
    quantity->clearFocus();
    QApplication::processEvents();
    EXPECT_EQ(w.Steps(QStringLiteral("SetQty")), 1);

    // A text that is no whole number is refused: the box shows the quantity in force again.
    for (const char* refused : {"2,5", "1e1", "0.5", "two"}) {
        SCOPED_TRACE(refused);
        w.Type(quantity, QString::fromUtf8(refused));
        EXPECT_EQ(w.Page().quantities[mold], 2);
        EXPECT_EQ(quantity->text(), QStringLiteral("2"));
    }
    EXPECT_EQ(w.Steps(QStringLiteral("SetQty")), 1);
    // A count below the box's range is refused as well.
    w.Type(quantity, QStringLiteral("-4"));
    EXPECT_EQ(w.Page().quantities[mold], 2);
    EXPECT_EQ(quantity->text(), QStringLiteral("2"));
    EXPECT_EQ(w.Steps(QStringLiteral("SetQty")), 1);
    w.Type(quantity, QStringLiteral("0"));
    EXPECT_EQ(w.Page().quantities[mold], 0);
    EXPECT_EQ(w.Steps(QStringLiteral("SetQty")), 2);
    EXPECT_EQ(tab.StatusBadgeLabel->text(), QStringLiteral("Empty"));
    EXPECT_EQ(textColour(tab.StatusBadgeLabel), 0xFF475569u);
}

// The row probes' answers come back in many refreshes of the page: the panes, which they do not
// change, are not painted again for them; whatever a pane draws from still repaints it.
TEST(LayoutTab, ARefreshRepaintsThePanesOnlyWhenWhatTheyDrawChanged)
{
    SampleWindow w;
    LayoutTab& tab = w.Tab();
    MainController& controller = w.form->Controller();
    const std::int32_t mold = w.FittingMold();
    ASSERT_GE(mold, 0);
    PaintCounter paints{tab.UpperPane, tab.LowerPane, tab.View3dPane, tab.StatusLine};
    const auto settle = [] {
        for (int i = 0; i < 3; ++i)
            QApplication::processEvents();
    };
    const auto panesPainted = [&] {
        return paints.Of(tab.UpperPane) > 0 && paints.Of(tab.LowerPane) > 0 && paints.Of(tab.View3dPane) > 0;
    };

    w.Type(tab.FindNumberBox(Box(ControlKind::QuantityBox, mold)), QStringLiteral("1"));
    settle();
    EXPECT_TRUE(panesPainted());
    paints.Reset();
    controller.Pipeline().Probes().SettleRowMarks();  // the marks arrive
    w.form->ShowPage(w.Page());  // and the page is shown again as it is
    settle();
    EXPECT_FALSE(w.Page().view.rowMarks.empty());
    EXPECT_EQ(paints.Of(tab.UpperPane) + paints.Of(tab.LowerPane) + paints.Of(tab.View3dPane), 0);
    EXPECT_EQ(paints.Of(tab.StatusLine), 0);

    // A turned simulation put back to its start is shown through a refresh alone.
    const ControlRef page{ControlKind::PageRoot, 1, 0, 0};
    controller.StepSimClick(page);
    settle();
    ASSERT_NE(w.Page().simMajorDeg, 0.0f);
    paints.Reset();
    controller.ResetSimulation(1);
    settle();
    EXPECT_GT(paints.Of(tab.View3dPane), 0);

    // A layout that changes repaints every pane, and the status line with its new text.
    paints.Reset();
    w.Type(tab.FindNumberBox(Box(ControlKind::QuantityBox, mold)), QStringLiteral("2"));
    settle();
    EXPECT_TRUE(panesPainted());
    EXPECT_GT(paints.Of(tab.StatusLine), 0);

    // A mold's new colour leaves the layout as it was, and the panes still draw it.
    paints.Reset();
    QString error;
    ASSERT_TRUE(controller.AssignMoldColor(1, mold, 0x2E7D32, error)) << error.toStdString();
    settle();
    EXPECT_TRUE(panesPainted());
}

// A running simulation turns only the 3D view: each tick repaints the 3D pane, never the 2D panes.
TEST(LayoutTab, ASimulationTickRepaintsOnlyThe3dPane)
{
    SampleWindow w;
    LayoutTab& tab = w.Tab();
    MainController& controller = w.form->Controller();
    w.Type(tab.FindNumberBox(Box(ControlKind::QuantityBox, w.FittingMold())), QStringLiteral("2"));
    PaintCounter paints{tab.UpperPane, tab.LowerPane, tab.View3dPane};
    const auto settle = [] {
        for (int i = 0; i < 3; ++i)
            QApplication::processEvents();
    };
    controller.PlaySimClick(ControlRef{ControlKind::PageRoot, 1, 0, 0});
    settle();
    ASSERT_TRUE(w.Page().simPlaying);
    paints.Reset();
    constexpr int kTicks = 6;
    for (int tick = 0; tick < kTicks; ++tick) {
        const float before = w.Page().simMajorDeg;
        controller.AnimationTimerTick();
        settle();
        ASSERT_NE(w.Page().simMajorDeg, before);
    }
    EXPECT_GE(paints.Of(tab.View3dPane), kTicks);  // the window's own timer may tick meanwhile too
    EXPECT_EQ(paints.Of(tab.UpperPane), 0);
    EXPECT_EQ(paints.Of(tab.LowerPane), 0);

    // Stopped back at the start, the 3D pane shows its view as before; the 2D panes never changed.
    paints.Reset();
    controller.ResetSimulation(1);
    settle();
    EXPECT_GE(paints.Of(tab.View3dPane), 1);
    EXPECT_EQ(paints.Of(tab.UpperPane) + paints.Of(tab.LowerPane), 0);
}

// The panes, painted ahead while the window paints the rest of the page, show what painting them in
// place shows; a page changed after the refresh that started them is shown as it is now.
TEST(LayoutTab, ThePanesShowThePageAsItIsNow)
{
    SampleWindow w;
    LayoutTab& tab = w.Tab();
    MainController& controller = w.form->Controller();
    w.Type(tab.FindNumberBox(Box(ControlKind::QuantityBox, w.FittingMold())), QStringLiteral("2"));
    const auto inPlace = [&](PaneBox* box) {
        QImage image(box->size(), QImage::Format_ARGB32_Premultiplied);
        QPainter painter(&image);
        painter.setFont(box->font());
        if (box == tab.View3dPane)
            PaintPage3dPane(painter, image.size(), w.Page(), controller.PanesLook());
        else
            PaintPage2dPane(painter, image.size(), w.Page(),
                            box == tab.UpperPane ? ViewPane::Upper2d : ViewPane::Lower2d,
                            controller.PanesLook());
        return image;
    };
    const auto shown = [](PaneBox* box) {
        return box->grab().toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
    };
    const std::vector<PaneBox*> panes{tab.UpperPane, tab.LowerPane, tab.View3dPane};
    std::vector<QImage> before;
    for (PaneBox* box : panes) {
        before.push_back(shown(box));
        EXPECT_EQ(before.back(), inPlace(box)) << box->objectName().toStdString();
    }

    LayoutPage& page = *controller.ArrangeForTests().pages.FindMutable(1);
    page.viewAngleH += 30.0f;
    page.activeViewPane = ViewPane::Lower2d;
    for (std::size_t i = 0; i < panes.size(); ++i) {
        const QImage now = inPlace(panes[i]);
        EXPECT_NE(now, before[i]) << panes[i]->objectName().toStdString();
        EXPECT_EQ(shown(panes[i]), now) << panes[i]->objectName().toStdString();
    }
}

TEST(LayoutTab, SelectingAnArmLogsOneStepAndFollowsTheArmKind)
{
    SampleWindow w;
    LayoutTab& tab = w.Tab();
    w.Type(tab.FindNumberBox(Box(ControlKind::QuantityBox, w.FittingMold())), QStringLiteral("2"));
    w.Type(tab.FindNumberBox(Box(ControlKind::QuantityBox, w.FittingMold())), QStringLiteral("1"));
    w.Shot(QStringLiteral("layout-en-mm-straight"));
    const std::int32_t offset = w.FindArm(true);
    ASSERT_GE(offset, 0) << "the sample data has an offset arm";
    tab.ArmRadios[static_cast<std::size_t>(offset)]->click();
    QApplication::processEvents();
    EXPECT_EQ(w.Steps(QStringLiteral("SelectArm")), 1);
    EXPECT_EQ(w.Page().selectedArm, offset);
    EXPECT_FALSE(tab.LowerPane->parentWidget()->isVisible());
    EXPECT_FALSE(tab.RiserLabel->text().isEmpty());
    w.Shot(QStringLiteral("layout-en-mm-offset"));

    const std::int32_t straight = w.FindArm(false);
    tab.ArmRadios[static_cast<std::size_t>(straight)]->click();
    QApplication::processEvents();
    EXPECT_EQ(w.Steps(QStringLiteral("SelectArm")), 2);
    EXPECT_TRUE(tab.LowerPane->parentWidget()->isVisible());
    EXPECT_TRUE(tab.RiserLabel->text().isEmpty());
}

TEST(LayoutTab, AWhatIfSizeEditLogsSetMoldSpecOnce)
{
    SampleWindow w;
    LayoutTab& tab = w.Tab();
    ASSERT_NE(w.form->EditSpecsCheck, nullptr);
    w.form->EditSpecsCheck->click();  // the toolbar's Edit Specs switch
    QApplication::processEvents();
    NumberBox* length = tab.FindNumberBox(Box(ControlKind::HeightBox, 0));
    ASSERT_TRUE(length->isVisible());
    ASSERT_NE(length, nullptr);
    const Length before = w.Page().molds[0].height;
    w.Type(length, QString::number(static_cast<double>(before) / 1000.0 + 10, 'f', 1).replace('.', ','));
    EXPECT_EQ(w.Steps(QStringLiteral("SetMoldSpec")), 1);
    EXPECT_EQ(w.Page().molds[0].sizeValues.at(2), before + 10000);
    // The same value again changes nothing and logs nothing.
    w.Type(length, length->text());
    EXPECT_EQ(w.Steps(QStringLiteral("SetMoldSpec")), 1);
    // A text out of the box's range leaves the size as it was.
    w.Type(length, QStringLiteral("1000000"));
    EXPECT_EQ(w.Steps(QStringLiteral("SetMoldSpec")), 1);
    EXPECT_EQ(w.Page().molds[0].sizeValues.at(2), before + 10000);
}

// The what-if boxes are made when Edit Specs is first switched on: until then their labels stand in
// and the page still answers for the boxes' values; then every row has working boxes with their
// ranges in reading order, and switching off and on again keeps them.
TEST(LayoutTab, EditSpecsMakesWorkingWhatIfBoxesInReadingOrder)
{
    SampleWindow w;
    LayoutTab& tab = w.Tab();
    const std::vector<MoldRecord>& molds = w.Page().molds;
    const std::int32_t rows = static_cast<std::int32_t>(molds.size());
    const ControlKind boxKinds[] = {ControlKind::LengthBox, ControlKind::WidthBox, ControlKind::HeightBox,
                                    ControlKind::WeightBox};
    ASSERT_EQ(tab.FindNumberBox(Box(ControlKind::LengthBox, 0)), nullptr);
    EXPECT_TRUE(tab.Control(Box(ControlKind::LengthLabel, 0))->isVisible());
    const std::optional<NumberBoxModel> kept = w.form->ReadNumberBox(Box(ControlKind::HeightBox, 2));
    ASSERT_TRUE(kept.has_value());
    EXPECT_DOUBLE_EQ(kept->value, static_cast<double>(MoldSpecView(molds[2]).height) / 1000.0);

    w.form->EditSpecsCheck->click();
    QApplication::processEvents();
    std::vector<QWidget*> readingOrder;
    for (std::int32_t row = 0; row < rows; ++row) {
        SCOPED_TRACE(row);
        for (const ControlKind kind : boxKinds) {
            NumberBox* box = tab.FindNumberBox(Box(kind, row));
            ASSERT_NE(box, nullptr);
            EXPECT_TRUE(box->isVisible());
            const NumberBoxModel range = RequestBoxModel(kind, LengthUnit::Millimetre);
            EXPECT_EQ(box->Model().maximum, range.maximum);
            EXPECT_EQ(box->Model().decimals, range.decimals);
            readingOrder.push_back(box);
        }
        EXPECT_FALSE(tab.Control(Box(ControlKind::WeightLabel, row))->isVisible());
        readingOrder.push_back(tab.FindNumberBox(Box(ControlKind::QuantityBox, row)));
    }
    EXPECT_EQ(tab.ControlText(Box(ControlKind::HeightBox, 2)), kept->text);
    // Tab walks the table mold by mold: the what-if boxes, then the quantity.
    readingOrder.front()->setFocus();
    QApplication::processEvents();
    for (std::size_t i = 1; i < readingOrder.size(); ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        ASSERT_EQ(QApplication::focusWidget(), readingOrder[i]) << i;
    }
    // A size typed into a box made late is taken as before; a text past its range is refused.
    NumberBox* width = tab.FindNumberBox(Box(ControlKind::WidthBox, 1));
    const Length before = MoldSpecView(w.Page().molds[1]).width;
    w.Type(width, QStringLiteral("100000"));
    EXPECT_EQ(MoldSpecView(w.Page().molds[1]).width, before);
    w.Type(width, QString::number(static_cast<double>(before) / 1000.0 + 20));
    EXPECT_EQ(MoldSpecView(w.Page().molds[1]).width, before + 20000);
    EXPECT_EQ(w.Steps(QStringLiteral("SetMoldSpec")), 1);

    w.form->EditSpecsCheck->click();  // off: the labels again
    QApplication::processEvents();
    EXPECT_FALSE(width->isVisible());
    EXPECT_TRUE(tab.Control(Box(ControlKind::WidthLabel, 1))->isVisible());
    w.form->EditSpecsCheck->click();
    QApplication::processEvents();
    EXPECT_EQ(tab.FindNumberBox(Box(ControlKind::WidthBox, 1)), width);
    EXPECT_TRUE(width->isVisible());
}

// With Edit Specs on, a what-if box looks like a field to type in, not like the read-only number it
// stands in for: a white face inside a frame all round.
TEST(LayoutTab, WhatIfBoxesLookLikeFieldsToTypeIn)
{
    SampleWindow w;
    w.form->EditSpecsCheck->click();
    QApplication::processEvents();
    NumberBox* box = w.Tab().FindNumberBox(Box(ControlKind::LengthBox, 0));
    ASSERT_NE(box, nullptr);
    const QImage field = box->grab().toImage();
    const int w1 = field.width() - 1;
    const int h1 = field.height() - 1;
    const QColor frame = QColor::fromRgb(0x9DB3C6);
    for (const QPoint edge : {QPoint(0, h1 / 2), QPoint(w1, h1 / 2), QPoint(w1 / 2, 0), QPoint(w1 / 2, h1)})
        EXPECT_EQ(field.pixelColor(edge), frame) << edge.x() << "," << edge.y();
    EXPECT_EQ(field.pixelColor(3, h1 / 2), QColor(Qt::white));
    EXPECT_TRUE(box->hasFrame());
}

// A refill writes every box of the table: the box being typed in keeps its focus and its text, and
// a box whose value changed shows the new value.
TEST(LayoutTab, ARefillKeepsTheBoxBeingTypedIn)
{
    SampleWindow w;
    LayoutTab& tab = w.Tab();
    NumberBox* typing = tab.FindNumberBox(Box(ControlKind::QuantityBox, 2));
    NumberBox* other = tab.FindNumberBox(Box(ControlKind::QuantityBox, 5));
    typing->setFocus();
    typing->selectAll();
    QTest::keyClicks(typing, QStringLiteral("7"));
    ASSERT_EQ(typing->text(), QStringLiteral("7"));

    MainController& controller = w.form->Controller();
    controller.ArrangeForTests().pages.FindMutable(1)->quantities[5] = 2;
    controller.RefreshLayout(1, SolveStep::Solve, HistoryStep::Reset);
    QApplication::processEvents();
    EXPECT_EQ(QApplication::focusWidget(), typing);
    EXPECT_EQ(typing->text(), QStringLiteral("7"));
    EXPECT_EQ(other->text(), QStringLiteral("2"));

    // Enter then commits what was typed, once.
    QTest::keyClick(typing, Qt::Key_Return);
    QApplication::processEvents();
    EXPECT_EQ(w.Page().quantities[2], 7);
    EXPECT_EQ(w.Steps(QStringLiteral("SetQty")), 1);
}

TEST(LayoutTab, TheThreeDPaneSaysWhatTheTrianglesMark)
{
    const struct {
        std::uint8_t language;
        const char* legend;
    } cases[] = {
        {0, "Green triangle: length, white: width, tip away from the spider"},
        {1, "三角标记：绿色沿长度，白色沿宽度，尖端背离模盘"},
    };
    for (const auto& c : cases) {
        SampleWindow w(c.language);
        LayoutTab& tab = w.Tab();
        ASSERT_NE(tab.Orientation3dLegend, nullptr);
        EXPECT_EQ(tab.Orientation3dLegend->text(), QString::fromUtf8(c.legend));
        EXPECT_TRUE(tab.Orientation3dLegend->isVisible());
        EXPECT_EQ(tab.View3dPane->toolTip(), QString::fromUtf8(c.legend));
        // One line in the 3D card's heading row, above the pane.
        const QPoint legendTop = tab.Orientation3dLegend->mapTo(&tab, QPoint(0, 0));
        const QPoint paneTop = tab.View3dPane->mapTo(&tab, QPoint(0, 0));
        EXPECT_LT(legendTop.y() + tab.Orientation3dLegend->height(), paneTop.y() + 1);
        EXPECT_LE(tab.Orientation3dLegend->height(), 2 * tab.Orientation3dLegend->fontMetrics().height());
        // The whole line fits the card at the window's usual size.
        EXPECT_GE(tab.Orientation3dLegend->width(),
                  tab.Orientation3dLegend->fontMetrics().horizontalAdvance(tab.Orientation3dLegend->text()));
    }
}

TEST(LayoutTab, ScreenshotsInChineseAndInches)
{
    {
        SampleWindow w(1, false);
        LayoutTab& tab = w.Tab();
        w.Type(tab.FindNumberBox(Box(ControlKind::QuantityBox, w.FittingMold())), QStringLiteral("2"));
        EXPECT_EQ(tab.StatusBadgeLabel->text(), QStringLiteral("可装"));
        EXPECT_EQ(w.form->TabControlMain->tabText(w.form->TabControlMain->indexOf(&tab)),
                  QStringLiteral("方案 1"));
        w.Shot(QStringLiteral("layout-zh-mm-straight"));
        tab.ArmRadios[static_cast<std::size_t>(w.FindArm(true))]->click();
        QApplication::processEvents();
        EXPECT_TRUE(tab.RiserLabel->text().startsWith(QStringLiteral("Offset/L 选用增高：")));
        QTest::mouseClick(tab.ColorSwatches[0], Qt::LeftButton);
        ASSERT_TRUE(w.form->ColorPopup()->isVisible());
        EXPECT_TRUE(w.form->ColorPopup()->View().title.startsWith(QStringLiteral("选择颜色：")));
        w.Shot(QStringLiteral("layout-zh-mm-offset-colour-popup"));
    }
    {
        SampleWindow w(0, true);
        LayoutTab& tab = w.Tab();
        w.Type(tab.FindNumberBox(Box(ControlKind::QuantityBox, w.FittingMold())), QStringLiteral("3"));
        EXPECT_TRUE(tab.ControlText(Box(ControlKind::LengthBox, 0)).contains(QLatin1Char('.')));
        w.Shot(QStringLiteral("layout-en-inch-straight"));
    }
}

TEST(LayoutTab, ToolbarWidthsInEnglishAndChineseAndItsStateWithoutAPage)
{
    struct Case {
        std::uint8_t language;
        int newWidth;
        int toUpperWidth;
        int reloadWidth;
    };
    for (const Case c : {Case{0, 38, 67, 56}, Case{1, 39, 52, 64}}) {
        SampleWindow w(c.language);
        const UiLanguage language = c.language ? UiLanguage::Chinese : UiLanguage::English;
        ASSERT_NE(w.form->ToolbarStrip, nullptr);
        // At 1440 pixels the commands stand in one row at their usual places, and the status text
        // shows whole, beside them or in a row under them.
        const ToolbarItem last =
            BuildToolbarLayout(language).items.back();  // a copy: the layout is a temporary
        EXPECT_EQ(w.form->ToolbarButton(ToolbarTag::SaveMaster)->geometry(),
                  QRect(last.x + 4, last.y, last.width, last.height));
        EXPECT_EQ(w.form->ToolBarLabel->ShownText(), w.form->ToolBarLabel->text());
        EXPECT_EQ(w.form->ToolbarFileButton(ToolbarFileCommand::New)->width(), c.newWidth);
        EXPECT_EQ(w.form->ToolbarButton(ToolbarTag::ToUpper)->width(), c.toUpperWidth);
        EXPECT_EQ(w.form->ToolbarButton(ToolbarTag::Reload)->width(), c.reloadWidth);
        EXPECT_TRUE(w.form->ToolbarButton(ToolbarTag::Sim)->isEnabled());
        EXPECT_FALSE(w.form->ToolbarButton(ToolbarTag::Undo)->isEnabled());
        EXPECT_FALSE(w.form->ToolbarButton(ToolbarTag::Reload)->isEnabled());

        // The settings tab: page commands and boxes off, file commands on, boxes at their defaults.
        w.form->TabControlMain->setCurrentIndex(0);
        QApplication::processEvents();
        EXPECT_FALSE(w.form->ToolbarButton(ToolbarTag::Sim)->isEnabled());
        EXPECT_FALSE(w.form->EditSpecsCheck->isEnabled());
        EXPECT_FALSE(w.form->ToolbarNumberBox(ToolbarBox::AngleH)->isEnabled());
        EXPECT_EQ(w.form->ToolbarNumberBox(ToolbarBox::MajorRpm)->text(), QStringLiteral("4"));
        EXPECT_TRUE(w.form->ToolbarFileButton(ToolbarFileCommand::Open)->isEnabled());
    }
}

TEST(LayoutTab, TheSwatchPopupPicksAFreeColourAndSurvivesClosingItsPage)
{
    SampleWindow w;
    LayoutTab& tab = w.Tab();
    ASSERT_GE(tab.ColorSwatches.size(), 2u);
    QTest::mouseClick(tab.ColorSwatches[1], Qt::LeftButton);
    QApplication::processEvents();
    ColorPopupWidget* popup = w.form->ColorPopup();
    ASSERT_NE(popup, nullptr);
    ASSERT_TRUE(popup->isVisible());
    EXPECT_EQ(popup->parentWidget(), &tab);
    EXPECT_TRUE(QRect(QPoint(0, 0), tab.size()).contains(popup->geometry()));
    w.Shot(QStringLiteral("layout-en-colour-popup"));

    // The first colour no mold of the page holds.
    const ColorPopupView& view = popup->View();
    std::int32_t free = -1;
    for (std::size_t i = 0; i < view.swatches.size() && free < 0; ++i)
        if (view.swatches[i].enabled && view.swatches[i].strokeWidth == 1.0)
            free = static_cast<std::int32_t>(i);
    ASSERT_GE(free, 0);
    QTest::mouseClick(popup, Qt::LeftButton, {}, popup->SwatchRect(free).center());
    QApplication::processEvents();
    EXPECT_EQ(w.Steps(QStringLiteral("SetMoldColor")), 1);
    EXPECT_EQ(w.Page().molds[1].colorRgb, MoldPaletteColour(free));
    EXPECT_FALSE(popup->isVisible());
    // The swatch shows the new colour inside its outline.
    const QImage swatch = tab.ColorSwatches[1]->grab().toImage();
    EXPECT_EQ(swatch.pixel(swatch.width() / 2, swatch.height() / 2),
              0xFF000000 | MoldBaseColour(w.Page().molds, 1));
    EXPECT_EQ(swatch.pixel(0, swatch.height() / 2), GetMoldDisplayColor(w.Page().molds, 1));

    // Close the page while the popup is open on it: the popup goes back to the form, alive. The
    // new colour is unsaved work, given up here.
    QTest::mouseClick(tab.ColorSwatches[0], Qt::LeftButton);
    ASSERT_TRUE(popup->isVisible());
    w.dialogs.saveChoices.push_back(SaveChoice::Discard);
    w.form->ToolbarFileButton(ToolbarFileCommand::Close)->click();
    EXPECT_EQ(w.dialogs.saveQuestions.size(), 1u);
    QApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_EQ(w.form->ColorPopup(), popup);
    EXPECT_EQ(popup->parentWidget(), w.form.get());
    EXPECT_FALSE(popup->isVisible());
    EXPECT_EQ(w.form->PageTab(1), nullptr);

    // A new page opens the same popup in its own root.
    w.form->ToolbarFileButton(ToolbarFileCommand::New)->click();
    QApplication::processEvents();
    LayoutTab* next = w.form->PageTab(2);
    ASSERT_NE(next, nullptr);
    QTest::mouseClick(next->ColorSwatches[0], Qt::LeftButton);
    EXPECT_EQ(popup->parentWidget(), next);
    EXPECT_TRUE(popup->isVisible());
}

TEST(LayoutTab, DraggingACopyMovesItOnceAndTheWheelZoomsWithinLimits)
{
    SampleWindow w;
    LayoutTab& tab = w.Tab();
    w.Type(tab.FindNumberBox(Box(ControlKind::QuantityBox, w.FittingMold())), QStringLiteral("1"));
    const std::vector<PlacedMold>& copies = *PanePlacements(w.Page().result, ViewPane::Upper2d);
    ASSERT_EQ(copies.size(), 1u);
    const PlacedMold before = copies[0];
    const Pane2dGeometry geometry(tab.UpperPane->size(), w.Page().result.spiderRadius);
    const QPoint grab(qRound(geometry.ScreenX(before.x)), qRound(geometry.ScreenY(before.y)));
    // Toward the spider's centre, where a lone copy always fits.
    const QPoint step(before.x > 0 ? -4 : 4, 0);
    QTest::mousePress(tab.UpperPane, Qt::LeftButton, {}, grab);
    QTest::mouseMove(tab.UpperPane, grab + step / 2);
    QTest::mouseMove(tab.UpperPane, grab + step);
    QTest::mouseRelease(tab.UpperPane, Qt::LeftButton, {}, grab + step);
    QApplication::processEvents();
    EXPECT_EQ(w.Steps(QStringLiteral("MoveRect")), 1);
    const PlacedMold after = (*PanePlacements(w.Page().result, ViewPane::Upper2d))[0];
    EXPECT_NE(after.x, before.x);
    EXPECT_EQ(w.Page().editHistory.size(), 2u);
    EXPECT_TRUE(w.form->ToolbarButton(ToolbarTag::Undo)->isEnabled());
    w.form->ToolbarButton(ToolbarTag::Undo)->click();
    EXPECT_EQ((*PanePlacements(w.Page().result, ViewPane::Upper2d))[0].x, before.x);

    const auto wheel = [&](int delta) {
        const QPointF at(20, 20);
        QWheelEvent event(at, tab.View3dPane->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(tab.View3dPane, &event);
    };
    wheel(120);
    EXPECT_FLOAT_EQ(w.Page().viewZoom, kDefaultViewZoom + 0.1f);
    EXPECT_EQ(w.Page().activeViewPane, ViewPane::View3d);
    for (int i = 0; i < 60; ++i)
        wheel(120);
    EXPECT_FLOAT_EQ(w.Page().viewZoom, kMaxViewZoom);
    for (int i = 0; i < 60; ++i)
        wheel(-120);
    EXPECT_FLOAT_EQ(w.Page().viewZoom, kMinViewZoom);
    // The 3D pane active: undo and redo are not offered.
    EXPECT_FALSE(w.form->ToolbarButton(ToolbarTag::Undo)->isEnabled());
}

TEST(LayoutTab, EveryNumberBoxKeepsItsRangeAndDecimalsAndARefusedTextChangesNothing)
{
    SampleWindow w;
    LayoutTab& tab = w.Tab();
    w.form->EditSpecsCheck->click();  // the what-if boxes take typing only while specs are editable
    QApplication::processEvents();
    const std::int32_t mold = w.FittingMold();
    ASSERT_GE(mold, 0);
    const LayoutPage& page = *w.form->Controller().FindPage(1);
    NumberBox* quantity = tab.FindNumberBox(Box(ControlKind::QuantityBox, mold));
    const std::int32_t tank = 6;  // the septic tank, a rectangular mold of 2400 x 1300 x 1200 mm
    ASSERT_FALSE(page.molds[tank].round);
    NumberBox* weight = tab.FindNumberBox(Box(ControlKind::WeightBox, tank));
    NumberBox* length = tab.FindNumberBox(Box(ControlKind::LengthBox, tank));
    NumberBox* angleH = w.form->ToolbarNumberBox(ToolbarBox::AngleH);
    NumberBox* majorRpm = w.form->ToolbarNumberBox(ToolbarBox::MajorRpm);
    ASSERT_TRUE(quantity && weight && length && angleH && majorRpm);
    // A length is shown as a whole value, not with three decimal zeros that the column clips.
    EXPECT_FALSE(length->text().contains(u'.')) << length->text().toStdString();

    struct Case {
        const char* what;
        NumberBox* box;
        const char* typed;
        const char* shown;  // what the box shows afterwards
        std::function<double()> inForce;
        double value;  // what the controller holds afterwards
        const char* op;
        int logged;  // steps of op the entry logs
    };
    const auto moldWeight = [&] { return page.molds[tank].weightKg; };
    const auto moldLength = [&] { return static_cast<double>(page.molds[tank].sizeValues.at(0)); };
    const auto requested = [&] { return static_cast<double>(page.quantities[mold]); };
    const auto viewH = [&] { return static_cast<double>(page.viewAngleH); };
    const auto rpm = [&] { return static_cast<double>(page.simMajorRpm); };
    const Case cases[] = {
        {"quantity", quantity, "3", "3", requested, 3, "SetQty", 1},
        {"quantity letters", quantity, "abc", "3", requested, 3, "SetQty", 0},
        {"quantity empty", quantity, "", "3", requested, 3, "SetQty", 0},
        {"quantity past 99 refused", quantity, "150", "3", requested, 3, "SetQty", 0},
        {"quantity below 0 refused", quantity, "-2", "3", requested, 3, "SetQty", 0},
        {"quantity back", quantity, "1", "1", requested, 1, "SetQty", 1},
        {"weight 30", weight, "30", "30", moldWeight, 30, "SetMoldSpec", 1},
        {"weight 12.5", weight, "12,5", "12.5", moldWeight, 12.5, "SetMoldSpec", 1},
        {"weight negative", weight, "-1", "12.5", moldWeight, 12.5, "SetMoldSpec", 0},
        {"weight past 9999", weight, "99999999999", "12.5", moldWeight, 12.5, "SetMoldSpec", 0},
        {"weight letters", weight, "abc", "12.5", moldWeight, 12.5, "SetMoldSpec", 0},
        {"length", length, "1070", "1070", moldLength, 1070000, "SetMoldSpec", 1},
        {"length past 99999", length, "100000", "1070", moldLength, 1070000, "SetMoldSpec", 0},
        {"angle", angleH, "400", "400", viewH, 400, "Set3dView", 1},
        {"angle whole degrees", angleH, "30.6", "31", viewH, 31, "Set3dView", 1},
        {"angle letters", angleH, "x", "31", viewH, 31, "Set3dView", 0},
        {"angle past 100000", angleH, "200000", "31", viewH, 31, "Set3dView", 0},
        {"speed held at 20", majorRpm, "25", "20", rpm, 20, "Set3dSimSpeed", 1},
        {"speed letters", majorRpm, "fast", "20", rpm, 20, "Set3dSimSpeed", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString op = QString::fromLatin1(c.op);
        const int before = w.Steps(op);
        w.Type(c.box, QString::fromUtf8(c.typed));
        EXPECT_EQ(c.box->text(), QString::fromUtf8(c.shown));
        EXPECT_DOUBLE_EQ(c.inForce(), c.value);
        EXPECT_EQ(w.Steps(op) - before, c.logged);
        if (std::string_view(c.what) == "quantity past 99 refused") {  // and the status line says why
            EXPECT_TRUE(tab.StatusLine->text().contains(
                QStringLiteral("Quantity 150 was not taken: a quantity box takes 0 to 99; it stays 3.")))
                << tab.StatusLine->text().toStdString();
        }
    }
    w.Shot(QStringLiteral("layout-en-edit-specs-boxes"));
}

TEST(LayoutTab, APageMadeWithNewLaysItsRequestColumnsOutFromItsRealSize)
{
    SampleWindow w;
    w.form->ToolbarFileButton(ToolbarFileCommand::New)->click();
    QApplication::processEvents();
    LayoutTab* second = w.form->PageTab(2);
    ASSERT_NE(second, nullptr);
    ASSERT_EQ(w.form->TabControlMain->currentWidget(), second);
    const auto expectColumnsFillTheTable = [](const LayoutTab& tab) {
        const int width = tab.RequestScroll->viewport()->width();
        ASSERT_GT(width, 600);
        ASSERT_EQ(tab.RequestColumns.size(), 3u);
        const auto used =
            static_cast<std::int32_t>(std::count_if(tab.RequestColumns.begin(), tab.RequestColumns.end(),
                                                    [](const QWidget* c) { return !c->isHidden(); }));
        ASSERT_GE(used, 2);  // as many as keep the names readable
        const RequestColumnsGeometry expected = PlaceRequestColumns(
            static_cast<float>(width), static_cast<std::int32_t>(tab.ColorSwatches.size()), used);
        for (std::size_t i = 0; i < static_cast<std::size_t>(used); ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(tab.RequestColumns[i]->geometry(), expected.columns[i].toRect());
            EXPECT_GT(tab.RequestColumns[i]->width(), 190);
        }
    };
    expectColumnsFillTheTable(*second);
    w.Shot(QStringLiteral("layout-en-second-page"));

    // Back on the first page, and after the window shrinks, the columns follow again.
    w.form->TabControlMain->setCurrentWidget(w.form->PageTab(1));
    QApplication::processEvents();
    expectColumnsFillTheTable(w.Tab());
    w.form->resize(1200, 800);
    QApplication::processEvents();
    expectColumnsFillTheTable(w.Tab());
    w.form->TabControlMain->setCurrentWidget(second);
    QApplication::processEvents();
    expectColumnsFillTheTable(*second);
}

// On the logical sizes of common laptop screens at 125 % to 200 % (and of the screens the guide
// names) the panes keep a usable size: a window too small for them scrolls the page instead of
// crushing them, every card can be scrolled into view, and a large window does not scroll.
TEST(LayoutTab, ThePanesKeepAUsableSizeOnScaledScreens)
{
    SampleWindow w;
    const std::int32_t mold = w.FittingMold();
    ASSERT_GE(mold, 0);
    w.Type(w.Tab().FindNumberBox(Box(ControlKind::QuantityBox, mold)), QStringLiteral("6"));
    struct Case {
        const char* screen;
        QSize window;
        bool scrolls;
    };
    const Case cases[] = {
        {"1920 x 1080 at 175 %", {1097, 617}, false}, {"1366 x 768 at 125 %", {1093, 614}, false},
        {"1920 x 1080 at 150 %", {1280, 720}, false}, {"1366 x 768", {1366, 768}, false},
        {"1920 x 1080 at 200 %", {960, 540}, true},   {"1280 x 800 at 125 %", {1024, 640}, false},
        {"1920 x 1080 at 125 %", {1536, 864}, false}, {"a window lower still", {1097, 480}, true},
    };
    LayoutTab& tab = w.Tab();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.screen);
        w.form->resize(c.window);
        QApplication::processEvents();
        for (const PaneBox* pane : {tab.UpperPane, tab.LowerPane, tab.View3dPane}) {
            SCOPED_TRACE(pane->objectName().toStdString());
            EXPECT_GE(pane->width(), 190);
            EXPECT_GE(pane->height(), 170);
            // The 2D disc is at least this big a circle.
            EXPECT_GE(std::min(pane->width(), pane->height()) - 28, 140);
        }
        const QScrollBar* down = tab.PageScroll->verticalScrollBar();
        EXPECT_EQ(down->maximum() > 0, c.scrolls) << tab.height();
        // Scrolled to the end, the request card's and the arm card's bottoms are in view.
        tab.PageScroll->verticalScrollBar()->setValue(down->maximum());
        tab.PageScroll->horizontalScrollBar()->setValue(tab.PageScroll->horizontalScrollBar()->maximum());
        QApplication::processEvents();
        const QRect view = tab.PageScroll->viewport()->rect();
        for (const QWidget* card : {static_cast<const QWidget*>(tab.ClearanceCombo),
                                    static_cast<const QWidget*>(tab.RequestScroll)}) {
            const QPoint bottomRight =
                card->mapTo(tab.PageScroll->viewport(), QPoint(card->width() - 1, card->height() - 1));
            EXPECT_TRUE(view.contains(bottomRight)) << card->objectName().toStdString();
        }
        tab.PageScroll->verticalScrollBar()->setValue(0);
        tab.PageScroll->horizontalScrollBar()->setValue(0);
        QApplication::processEvents();
        w.Shot(QStringLiteral("layout-%1x%2").arg(c.window.width()).arg(c.window.height()));
    }
}

TEST(LayoutTab, OnlyTheUsersTabChoiceSwitchesTheMasterdataEditor)
{
    SampleWindow w;
    const MasterdataEditorState& editor = w.form->Controller().MasterdataEditor();
    ASSERT_EQ(editor.GridMode, MasterdataMode::Molds);
    // Closing the only page: the tab widget passes through "Spider/Arm Data" on its way to Settings.
    w.form->ToolbarFileButton(ToolbarFileCommand::Close)->click();
    QApplication::processEvents();
    EXPECT_EQ(w.form->ActiveTab().kind, TabKind::Settings);
    ASSERT_EQ(w.log.steps.size(), 1u);
    EXPECT_EQ(w.log.steps[0].op, QStringLiteral("CloseLayout"));
    EXPECT_EQ(editor.GridMode, MasterdataMode::Molds);

    // New and a page made while a masterdata tab is active change no mode either.
    w.form->ToolbarFileButton(ToolbarFileCommand::New)->click();
    QApplication::processEvents();
    EXPECT_EQ(w.Steps(QStringLiteral("SelectMasterdataMode")), 0);

    // A click on the tab is the user's choice: logged once, and the editor shows the arms.
    QTabBar* bar = w.form->TabControlMain->tabBar();
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(2).center());
    QApplication::processEvents();
    EXPECT_EQ(w.form->ActiveTab().kind, TabKind::ArmData);
    EXPECT_EQ(editor.GridMode, MasterdataMode::Arms);
    EXPECT_EQ(w.Steps(QStringLiteral("SelectMasterdataMode")), 1);
    w.form->ToolbarFileButton(ToolbarFileCommand::New)->click();
    QApplication::processEvents();
    EXPECT_EQ(editor.GridMode, MasterdataMode::Arms);
    EXPECT_EQ(w.Steps(QStringLiteral("SelectMasterdataMode")), 1);
}

// The 3D pane paints its scene where the pane stands in the window, as the pane alone paints it:
// the scene is painted off the window's thread and blitted, and a painter on a widget adds the
// widget's place in its window.
TEST(LayoutTab, The3dPaneShowsItsSceneInTheWindow)
{
    SampleWindow w;
    LayoutTab& tab = w.Tab();
    QApplication::processEvents();
    QWidget* pane = tab.View3dPane;
    ASSERT_NE(pane, nullptr);
    const QImage alone = pane->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const QPoint at = pane->mapTo(w.form.get(), QPoint(0, 0));
    const QImage inWindow =
        w.form->grab().toImage().convertToFormat(QImage::Format_RGB32).copy(QRect(at, pane->size()));
    ASSERT_EQ(alone.size(), inWindow.size());
    int differing = 0;
    int coloured = 0;
    for (int y = 0; y < alone.height(); ++y) {
        for (int x = 0; x < alone.width(); ++x) {
            differing += alone.pixel(x, y) != inWindow.pixel(x, y) ? 1 : 0;
            const QRgb p = inWindow.pixel(x, y);
            coloured += qRed(p) != qBlue(p) ? 1 : 0;  // the arm's blue-grey, not the white around it
        }
    }
    EXPECT_EQ(differing, 0);
    EXPECT_GT(coloured, alone.width() * alone.height() / 10);
}

// A page of hundreds of molds makes the request rows in view; a row scrolled to later shows what
// the controller wrote for it meanwhile (quantity, what-if sizes, mark) and takes edits and Tab
// like any other.
TEST(LayoutTab, ALongRequestTableMakesItsRowsAsTheyScrollIntoView)
{
    constexpr int kMolds = 600;
    constexpr std::int32_t kLast = kMolds - 1;
    SampleWindow w(0, false, [](MainController& controller) {
        controller.Hooks().loadMasterdata = [](const QString& path) { return SampleGrownTo(path, kMolds); };
    });
    LayoutTab& tab = w.Tab();
    const auto made = [&tab](std::int32_t row) {
        return tab.findChild<QWidget*>(QStringLiteral("moldRow%1").arg(row)) != nullptr;
    };
    int rowsMade = 0;
    for (std::int32_t row = 0; row < kMolds; ++row)
        rowsMade += made(row) ? 1 : 0;
    EXPECT_GT(rowsMade, 10);
    EXPECT_LT(rowsMade, 200);
    ASSERT_FALSE(made(kLast));
    ASSERT_EQ(tab.FindNumberBox(Box(ControlKind::QuantityBox, kLast)), nullptr);

    // Written while not made, as a replay writes a box: kept and read back.
    NumberBoxModel two = *w.form->ReadNumberBox(Box(ControlKind::QuantityBox, kLast));
    two.text = QStringLiteral("2");
    w.form->WriteNumberBox(Box(ControlKind::QuantityBox, kLast), two);
    EXPECT_EQ(w.form->ReadNumberBox(Box(ControlKind::QuantityBox, kLast))->text, QStringLiteral("2"));
    const QString length = tab.ControlText(Box(ControlKind::LengthLabel, kLast));
    EXPECT_EQ(length,
              FormatLengthOrEmpty(MoldSpecView(w.Page().molds[kLast]).length, LengthUnit::Millimetre));
    w.form->Controller().Pipeline().Probes().SettleRowMarks();
    QApplication::processEvents();
    const RowMark mark = w.Page().view.rowMarks[kLast];

    QScrollBar* bar = tab.RequestScroll->verticalScrollBar();
    bar->setValue(bar->maximum());
    QApplication::processEvents();
    ASSERT_TRUE(made(kLast));
    QWidget* row = tab.findChild<QWidget*>(QStringLiteral("moldRow%1").arg(kLast));
    EXPECT_TRUE(row->isVisible());
    EXPECT_TRUE(tab.RequestScroll->viewport()->rect().contains(
        QRect(row->mapTo(tab.RequestScroll->viewport(), QPoint(0, 0)), row->size())));
    NumberBox* quantity = tab.FindNumberBox(Box(ControlKind::QuantityBox, kLast));
    ASSERT_NE(quantity, nullptr);
    EXPECT_EQ(quantity->text(), QStringLiteral("2"));
    EXPECT_EQ(qobject_cast<QLabel*>(tab.Control(Box(ControlKind::LengthLabel, kLast)))->text(), length);
    EXPECT_EQ(tab.ControlText(Box(ControlKind::LoadLabel, kLast)), mark.loadText);
    EXPECT_EQ(tab.Control(Box(ControlKind::NeedFrame, kLast))->toolTip(), mark.needTip);

    // Tab goes on from the row above into the row made late.
    NumberBox* above = tab.FindNumberBox(Box(ControlKind::QuantityBox, kLast - 1));
    ASSERT_NE(above, nullptr);
    above->setFocus();
    QTest::keyClick(above, Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), quantity);

    w.Type(quantity, QStringLiteral("1"));
    EXPECT_EQ(w.Page().quantities[kLast], 1);
    EXPECT_EQ(w.Steps(QStringLiteral("SetQty")), 1);

    // What-if boxes on: a row made from now on has its boxes on show too.
    w.form->EditSpecsCheck->click();
    QApplication::processEvents();
    bar->setValue(bar->maximum() / 2);
    QApplication::processEvents();
    const auto columns =
        static_cast<std::int32_t>(std::count_if(tab.RequestColumns.begin(), tab.RequestColumns.end(),
                                                [](const QWidget* c) { return c->isVisible(); }));
    const std::int32_t middle = (kMolds + columns - 1) / columns / 2;
    ASSERT_TRUE(made(middle));
    NumberBox* weight = tab.FindNumberBox(Box(ControlKind::WeightBox, middle));
    ASSERT_NE(weight, nullptr);
    EXPECT_TRUE(weight->isVisible());
    EXPECT_FALSE(tab.Control(Box(ControlKind::WeightLabel, middle))->isVisible());
}

// A refill writes only the rows whose values changed since the table was last written, and a row
// is given only the parts of its mark that changed. After every kind of edit the table must still
// show what writing every row afresh shows, in rows made and rows not made yet alike, the made rows
// their marks, and a refused text typed into a box must go.
TEST(LayoutTab, AfterEveryEditTheRequestTableShowsWhatWritingItAfreshShows)
{
    constexpr int kMolds = 300;
    constexpr std::int32_t kLast = kMolds - 1;  // not made: beyond the table's viewport
    SampleWindow w(0, false, [](MainController& controller) {
        controller.Hooks().loadMasterdata = [](const QString& path) { return SampleGrownTo(path, kMolds); };
    });
    MainController& controller = w.form->Controller();
    LayoutTab& tab = w.Tab();
    const ControlKind kinds[] = {
        ControlKind::QuantityBox, ControlKind::LengthBox,   ControlKind::WidthBox,
        ControlKind::HeightBox,   ControlKind::WeightBox,   ControlKind::LengthLabel,
        ControlKind::WidthLabel,  ControlKind::HeightLabel, ControlKind::WeightLabel};
    const auto table = [&] {
        QStringList shown;
        for (std::int32_t row = 0; row < kMolds; ++row)
            for (const ControlKind kind : kinds)
                shown << QStringLiteral("%1/%2: %3")
                             .arg(row)
                             .arg(static_cast<int>(kind))
                             .arg(tab.ControlText(Box(kind, row)));
        return shown;
    };
    const auto typeInto = [&w, &tab](ControlKind kind, std::int32_t row, const QString& text) {
        NumberBox* box = tab.FindNumberBox(Box(kind, row));
        ASSERT_NE(box, nullptr);
        w.Type(box, text);
    };
    struct Edit {
        const char* name;
        std::function<void()> apply;
    };
    const Edit edits[] = {
        {"a typed quantity", [&] { typeInto(ControlKind::QuantityBox, 2, QStringLiteral("3")); }},
        {"a quantity set in a row not made yet, as a replay sets it",
         [&] {
             {
                 const ScopedFlag quiet = controller.QuietHandlers();
                 NumberBoxModel one = *w.form->ReadNumberBox(Box(ControlKind::QuantityBox, kLast));
                 one.text = QStringLiteral("1");
                 w.form->WriteNumberBox(Box(ControlKind::QuantityBox, kLast), one);
             }
             controller.QuantityEditChange(Box(ControlKind::QuantityBox, kLast));
         }},
        {"the unit switched to inches",
         [&] {
             controller.UnitInchClick();
             controller.ApplySettingsClick();
         }},
        {"a what-if length typed",
         [&] {
             w.form->EditSpecsCheck->click();
             QApplication::processEvents();
             typeInto(ControlKind::LengthBox, 1, QStringLiteral("40"));
         }},
        {"the masterdata changed (a mold renamed, one heavier) and reloaded",
         [&] {
             MasterData changed = controller.Masterdata().Data();
             changed.molds[0].name += QStringLiteral(" B");
             changed.molds[kLast].weightKg += 1.0;
             controller.ArrangeForTests().masterdata.Load(changed);
             w.dialogs.answers = {DialogAnswer::Yes};  // Reload asks before it drops the typed length
             controller.ToolbarButtonClick(ToolbarTag::Reload);
         }},
        {"the unit switched back to millimetres",
         [&] {
             controller.UnitMmClick();
             controller.ApplySettingsClick();
         }},
    };
    // The made rows' load labels and need tips show the page's marks, neutral or final: a row's
    // widgets are given only the parts of its mark that changed.
    const auto marksShown = [&] {
        const std::vector<RowMark>& marks = w.Page().view.rowMarks;
        for (std::int32_t row = 0; row < kMolds; ++row) {
            const NumberBox* quantity = tab.FindNumberBox(Box(ControlKind::QuantityBox, row));
            if (!quantity)
                continue;
            SCOPED_TRACE(row);
            const RowMark& mark = marks[static_cast<std::size_t>(row)];
            const QWidget* load = tab.Control(Box(ControlKind::LoadLabel, row));
            ASSERT_EQ(tab.ControlText(Box(ControlKind::LoadLabel, row)).toStdString(),
                      mark.loadText.toStdString());
            ASSERT_EQ(load->palette().color(QPalette::WindowText).rgba(), mark.loadColour);
            ASSERT_EQ(tab.Control(Box(ControlKind::NeedFrame, row))->toolTip().toStdString(),
                      mark.needTip.toStdString());
            ASSERT_EQ(quantity->toolTip().toStdString(), mark.needTip.toStdString());
        }
    };
    for (const Edit& edit : edits) {
        SCOPED_TRACE(edit.name);
        edit.apply();
        QApplication::processEvents();
        marksShown();
        const QStringList afterEdit = table();
        controller.Pipeline().ForgetPage(1);  // nothing remembered: the refill writes every row
        controller.RefreshLayout(1, SolveStep::Skip, HistoryStep::Keep);
        QApplication::processEvents();
        const QStringList afresh = table();
        ASSERT_EQ(afterEdit.size(), afresh.size());
        for (qsizetype i = 0; i < afresh.size(); ++i)
            ASSERT_EQ(afterEdit[i].toStdString(), afresh[i].toStdString());
        controller.Pipeline().Probes().SettleRowMarks();
        QApplication::processEvents();
        marksShown();
    }
    EXPECT_EQ(w.Page().quantities[2], 3);
    EXPECT_EQ(w.Page().quantities[kLast], 1);
    EXPECT_EQ(tab.ControlText(Box(ControlKind::QuantityBox, kLast)), QStringLiteral("1"));
    EXPECT_EQ(tab.ControlText(Box(ControlKind::WeightLabel, kLast)),
              FormatWeightLabel(controller.Masterdata().Data().molds[kLast].weightKg));

    // A text no box takes is replaced by the value in force, though the row's values are as before.
    for (const ControlKind kind :
         {ControlKind::QuantityBox, ControlKind::LengthBox, ControlKind::WeightBox}) {
        SCOPED_TRACE(static_cast<int>(kind));
        const QString inForce = tab.ControlText(Box(kind, 4));
        typeInto(kind, 4, QStringLiteral("x"));
        EXPECT_EQ(tab.FindNumberBox(Box(kind, 4))->text().toStdString(), inForce.toStdString());
    }
}

// A mold whose size the import could not read, asked twice, makes the request one the solver
// refuses: no row reads as full, each row's frame and box say which mold blocks the request, and
// asking that mold no more brings the real marks back.
TEST(LayoutTab, ARequestThatCannotBePlannedLeavesTheMarksNeutralNamingTheMold)
{
    constexpr std::int32_t kBlocking = 2;
    constexpr std::int32_t kDrum = 4;
    SampleWindow w(0, false, [](MainController& controller) {
        controller.Hooks().loadMasterdata = [](const QString& path) {
            MasterData data = ImportMasterdataWorkbook(path, UiLanguage::English);
            MoldRecord& mold = data.molds[kBlocking];
            mold.length = mold.width = 0;
            mold.sizeValues.clear();
            return data;
        };
    });
    LayoutTab& tab = w.Tab();
    const QString name = w.Page().molds[kBlocking].name;
    const auto settle = [&w] {
        w.form->Controller().Pipeline().Probes().SettleRowMarks();
        QApplication::processEvents();
    };
    const auto frame = [&tab](std::int32_t row) {
        return tab.findChild<QFrame*>(QStringLiteral("needFrame%1").arg(row));
    };
    w.Type(tab.FindNumberBox(Box(ControlKind::QuantityBox, kDrum)), QStringLiteral("1"));
    settle();
    ASSERT_TRUE(w.Page().result.feasible);
    w.Type(tab.FindNumberBox(Box(ControlKind::QuantityBox, kBlocking)), QStringLiteral("2"));
    settle();
    ASSERT_EQ(w.Page().result.resultCode, SolveStatus::InvalidFootprint);
    const std::vector<RowMark>& marks = w.Page().view.rowMarks;
    ASSERT_EQ(marks.size(), w.Page().molds.size());
    for (std::size_t row = 0; row < marks.size(); ++row) {
        SCOPED_TRACE(row);
        EXPECT_EQ(marks[row].fit, RowFit::Unjudged);
        EXPECT_TRUE(marks[row].needTip.contains(name)) << marks[row].needTip.toStdString();
        const auto r = static_cast<std::int32_t>(row);
        if (QFrame* shown = frame(r)) {
            EXPECT_EQ(shown->toolTip(), marks[row].needTip);
            EXPECT_EQ(tab.FindNumberBox(Box(ControlKind::QuantityBox, r))->toolTip(), marks[row].needTip);
        }
    }
    ASSERT_NE(frame(kDrum), nullptr);
    w.Shot(QStringLiteral("layout-en-refused-request-marks"));

    w.Type(tab.FindNumberBox(Box(ControlKind::QuantityBox, kBlocking)), QStringLiteral("0"));
    settle();
    EXPECT_TRUE(w.Page().result.feasible);
    const RowMark drum = w.Page().view.rowMarks[kDrum];
    EXPECT_NE(drum.fit, RowFit::Unjudged);
    EXPECT_FALSE(drum.needTip.contains(name));
    EXPECT_EQ(frame(kDrum)->toolTip(), drum.needTip);
}
