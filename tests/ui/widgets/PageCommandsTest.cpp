// The page's edit commands through the real window on the sample masterdata: a refused move or turn
// says why in its button's tooltip and, when tried, in the status line; a command runs exactly when
// its button reads enabled; an edit made while a copy is held ends the drag first.

#include "model/JsonText.h"
#include "tests/ui/widgets/SampleWindow.h"
#include "ui/core/PaneEdit.h"
#include "ui/widgets/HvButton.h"

#include <QComboBox>
#include <QLabel>
#include <QRadioButton>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <functional>
#include <utility>
#include <vector>

namespace {

std::int32_t MoldNamed(SampleWindow& w, const QString& name)
{
    const SharedMolds& molds = w.Page().molds;
    for (std::size_t i = 0; i < molds.size(); ++i)
        if (molds[i].name == name)
            return static_cast<std::int32_t>(i);
    return -1;
}

// Picks the arm by its radio and types the quantities into their boxes, as a user would.
void Request(SampleWindow& w, const QString& model, ArmKind kind,
             const std::vector<std::pair<QString, int>>& quantities)
{
    const std::vector<ArmModel>& arms = w.Page().arms;
    for (std::size_t i = 0; i < arms.size(); ++i)
        if (arms[i].model == model && arms[i].kind == kind)
            w.Tab().ArmRadios.at(i)->click();
    QApplication::processEvents();
    for (const auto& [name, quantity] : quantities)
        w.Type(w.Tab().FindNumberBox(Box(ControlKind::QuantityBox, MoldNamed(w, name))),
               QString::number(quantity));
}

QWidget* PaneWidget(SampleWindow& w, ViewPane pane)
{
    return pane == ViewPane::Upper2d ? static_cast<QWidget*>(w.Tab().UpperPane)
                                     : static_cast<QWidget*>(w.Tab().LowerPane);
}

// The centre of a copy as the pane paints it.
QPoint CopyCentre(SampleWindow& w, ViewPane pane, std::size_t index)
{
    const PlacedMold copy = PanePlacements(w.Page().result, pane)->at(index);
    const Pane2dGeometry geometry(PaneWidget(w, pane)->size(), w.Page().result.spiderRadius);
    return QPoint(qRound(geometry.ScreenX(copy.x)), qRound(geometry.ScreenY(copy.y)));
}

void ClickCopy(SampleWindow& w, ViewPane pane, std::size_t index)
{
    QTest::mouseClick(PaneWidget(w, pane), Qt::LeftButton, {}, CopyCentre(w, pane, index));
    QApplication::processEvents();
}

// Drags the upper pane's first copy straight down as far as it goes: to the spider's rim.
void DragFirstCopyDown(SampleWindow& w)
{
    QWidget* pane = w.Tab().UpperPane;
    const QPoint grab = CopyCentre(w, ViewPane::Upper2d, 0);
    QTest::mousePress(pane, Qt::LeftButton, {}, grab);
    for (int y = grab.y(); y < pane->height(); y += 10)
        QTest::mouseMove(pane, QPoint(grab.x(), y));
    QTest::mouseRelease(pane, Qt::LeftButton, {}, QPoint(grab.x(), pane->height() - 1));
    QApplication::processEvents();
}

// The clearances a first run of the program works at: 150 mm at least, 300 mm wanted.
void ProgramClearances(MainController& controller)
{
    controller.ArrangeForTests().settings.MutableForTests().solve.clearanceMin = 150000;
    controller.ArrangeForTests().settings.MutableForTests().solve.clearanceTarget = 300000;
}

// The sample masterdata with the Fish bin as heavy as a small tank.
std::function<void(MainController&)> HeavyFishBins()
{
    return [](MainController& controller) {
        ProgramClearances(controller);
        controller.Hooks().loadMasterdata = [](const QString& path) {
            MasterData data = ImportMasterdataWorkbook(path, UiLanguage::English);
            for (MoldRecord& mold : data.molds)
                if (mold.name == QStringLiteral("Fish bin"))
                    mold.weightKg = 700;
            return data;
        };
    };
}

}  // namespace

// Each disabled move or turn names what stops it; pressed anyway it changes nothing, logs no step
// and the status line leads with the same reason.
TEST(PageCommands, ARefusedMoveOrTurnSaysWhyInItsTooltipAndInTheStatusLineWhenTried)
{
    const QString twin = QStringLiteral("RS-3800 Twin");
    const QString small = QStringLiteral("RS-3200");
    const QString kayak = QStringLiteral("Kayak");
    const QString fishBin = QStringLiteral("Fish bin");
    struct Case {
        const char* name;
        std::function<void(MainController&)> masterdata;
        QString arm;
        std::vector<std::pair<QString, int>> request;
        std::function<void(SampleWindow&)> arrange;
        ToolbarTag command;
        QString reason;
    };
    const Case cases[] = {
        {"a second Kayak on a spider of its own",
         ProgramClearances,
         twin,
         {{kayak, 2}},
         {},
         ToolbarTag::ToLower,
         QStringLiteral("No room on the lower spider for it and every other copy within the envelope and the "
                        "clearance.")},
        {"a Kayak dragged to the rim",
         ProgramClearances,
         twin,
         {{kayak, 1}},
         DragFirstCopyDown,
         ToolbarTag::Rotate,
         QStringLiteral("Turned by 90°, the copy would reach past the spider's edge.")},
        {"a Kayak that fits nowhere beside two Fish bins",
         ProgramClearances,
         small,
         {{kayak, 1}, {fishBin, 2}},
         {},
         ToolbarTag::ToLower,
         QStringLiteral("This layout places 2 of 3 requested copies; a move or turn is taken only when it "
                        "places them all.")},
        {"two Fish bins over the load limit",
         HeavyFishBins(),
         small,
         {{fishBin, 2}},
         {},
         ToolbarTag::ToLower,
         QStringLiteral("The requested copies together are over the arm's load limit, so no move or turn "
                        "places them all.")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SampleWindow w(0, false, c.masterdata);
        Request(w, c.arm, ArmKind::Straight, c.request);
        if (c.arrange)
            c.arrange(w);
        // The first copy of the upper pane the command is refused for.
        HvButton* button = w.form->ToolbarButton(c.command);
        const std::size_t copies = PanePlacements(w.Page().result, ViewPane::Upper2d)->size();
        std::size_t refused = copies;
        for (std::size_t i = 0; i < copies && refused == copies; ++i) {
            ClickCopy(w, ViewPane::Upper2d, i);
            if (!button->isEnabled())
                refused = i;
        }
        ASSERT_LT(refused, copies);
        EXPECT_TRUE(button->toolTip().endsWith(QLatin1Char('\n') + c.reason))
            << button->toolTip().toStdString();

        const LayoutResult before = w.Page().result;
        const std::size_t steps = w.log.steps.size();
        QTest::mouseClick(button, Qt::LeftButton);
        QApplication::processEvents();
        EXPECT_EQ(w.Page().result, before);
        EXPECT_EQ(w.log.steps.size(), steps);
        ASSERT_FALSE(w.log.notes.isEmpty());
        EXPECT_TRUE(w.log.notes.back().endsWith(QStringLiteral("blocked: ") + c.reason));
        const QString line = w.Tab().StatusLine->text();
        EXPECT_TRUE(line.startsWith(QStringLiteral("Blocked: ") + c.reason + QStringLiteral(" | ")))
            << line.toStdString();
        EXPECT_TRUE(w.Tab().StatusLine->toolTip().startsWith(QStringLiteral("Blocked: ") + c.reason));
        EXPECT_FALSE(button->isEnabled());
        w.Shot(QStringLiteral("refused_%1").arg(static_cast<int>(&c - cases)));
    }
}

// After the replay selects a copy by value, the toolbar reads what its commands do: To Lower shows
// enabled and moves the copy. With the 3D pane active Undo reads disabled, and neither its click nor
// its key undoes anything.
TEST(PageCommands, EveryCommandRunsExactlyWhenItsButtonReadsEnabled)
{
    SampleWindow w;
    w.form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(w.form.get()));
    Request(w, QStringLiteral("RS-3800 Twin"), ArmKind::Straight, {{QStringLiteral("Fish bin"), 1}});
    ASSERT_EQ(PanePlacements(w.Page().result, ViewPane::Upper2d)->size(), 1u);

    ASSERT_TRUE(w.form->Controller().SelectPlacement(1, ViewPane::Upper2d, 0));
    QApplication::processEvents();
    HvButton* toLower = w.form->ToolbarButton(ToolbarTag::ToLower);
    HvButton* toUpper = w.form->ToolbarButton(ToolbarTag::ToUpper);
    EXPECT_TRUE(toLower->isEnabled());
    EXPECT_FALSE(toUpper->isEnabled());
    const std::size_t steps = w.log.steps.size();
    QTest::mouseClick(toUpper, Qt::LeftButton);  // disabled: nothing moves
    EXPECT_EQ(w.log.steps.size(), steps);
    toLower->click();
    QApplication::processEvents();
    EXPECT_EQ(w.Ops(steps), std::vector<QString>{QStringLiteral("MoveRectToLower")});
    EXPECT_EQ(PanePlacements(w.Page().result, ViewPane::Lower2d)->size(), 1u);
    EXPECT_TRUE(w.form->ToolbarButton(ToolbarTag::Undo)->isEnabled());

    // The 3D pane made active by the wheel over it: no undo there.
    QWheelEvent wheel(QPointF(20, 20), w.Tab().View3dPane->mapToGlobal(QPointF(20, 20)), QPoint(),
                      QPoint(0, 120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(w.Tab().View3dPane, &wheel);
    QApplication::processEvents();
    HvButton* undo = w.form->ToolbarButton(ToolbarTag::Undo);
    EXPECT_FALSE(undo->isEnabled());
    const LayoutResult moved = w.Page().result;
    const std::size_t after = w.log.steps.size();
    QTest::mouseClick(undo, Qt::LeftButton);
    w.form->setFocus();
    QTest::keySequence(w.form.get(), QKeySequence(QStringLiteral("Ctrl+Z")));
    QApplication::processEvents();
    EXPECT_EQ(w.Page().result, moved);
    EXPECT_EQ(w.log.steps.size(), after);
}

// Rotate keeps the focus after its click; Space on it while a copy is held turns the copy where it
// is held: the drag is logged first, from where the copy was picked up, and the release adds nothing.
TEST(PageCommands, ATurnWhileACopyIsHeldEndsTheDragFirst)
{
    SampleWindow w;
    w.form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(w.form.get()));
    Request(w, QStringLiteral("RS-3800 Twin"), ArmKind::Straight, {{QStringLiteral("Fish bin"), 1}});
    ClickCopy(w, ViewPane::Upper2d, 0);
    HvButton* rotate = w.form->ToolbarButton(ToolbarTag::Rotate);
    ASSERT_TRUE(rotate->isEnabled());
    rotate->setFocus();
    const std::size_t first = w.log.steps.size();
    QTest::keyClick(rotate, Qt::Key_Space);
    QApplication::processEvents();
    ASSERT_TRUE(rotate->hasFocus());
    const PlacedMold turned = PanePlacements(w.Page().result, ViewPane::Upper2d)->at(0);

    QWidget* pane = w.Tab().UpperPane;
    const QPoint grab = CopyCentre(w, ViewPane::Upper2d, 0);
    const QPoint step(turned.x > 0 ? -3 : 3, 0);
    QTest::mousePress(pane, Qt::LeftButton, {}, grab);
    QTest::mouseMove(pane, grab + step);
    QApplication::processEvents();
    const PlacedMold held = PanePlacements(w.Page().result, ViewPane::Upper2d)->at(0);
    ASSERT_NE(held.x, turned.x);
    QTest::keyClick(rotate, Qt::Key_Space);
    QTest::mouseMove(pane, grab + step + step);
    QTest::mouseRelease(pane, Qt::LeftButton, {}, grab + step + step);
    QApplication::processEvents();

    ASSERT_EQ(w.Ops(first), (std::vector<QString>{QStringLiteral("RotateRect"), QStringLiteral("MoveRect"),
                                                  QStringLiteral("RotateRect")}));
    const QString drag = w.log.steps[first + 1].argsJson;
    EXPECT_TRUE(drag.contains(QStringLiteral("\"fromRect\":") + BuildRectJson(turned))) << drag.toStdString();
    EXPECT_TRUE(drag.contains(QStringLiteral("\"toRect\":") + BuildRectJson(held))) << drag.toStdString();
    EXPECT_TRUE(
        w.log.steps[first + 2].argsJson.contains(QStringLiteral("\"fromRect\":") + BuildRectJson(held)));
    EXPECT_FALSE(w.Page().dragActive);
}

// The Clearance choice in the window: the relaxed item picked from the combo with the keyboard is
// one logged step, the toolbar's Undo and Redo walk it (the combo follows), and a raise typed while
// it is shown shows no fewer copies, at that clearance or above.
TEST(PageCommands, TheClearanceChoiceIsAStepUndoAndARaiseKeep)
{
    SampleWindow w(0, false, ProgramClearances);
    Request(w, QStringLiteral("RS-3800 Twin"), ArmKind::Offset,
            {{QStringLiteral("Water tank 500 L"), 2}, {QStringLiteral("Wheelie bin 240 L"), 3}});
    QComboBox& combo = *w.Tab().ClearanceCombo;
    ASSERT_EQ(combo.count(), 2);
    ASSERT_EQ(combo.currentIndex(), 0);
    const std::int32_t targetPlaced = w.Page().result.placedCount;
    const std::size_t before = w.log.steps.size();

    combo.setFocus();
    QTest::keyClick(&combo, Qt::Key_Down);
    QApplication::processEvents();
    EXPECT_EQ(w.Ops(before), std::vector<QString>{QStringLiteral("SetClearanceChoice")});
    EXPECT_EQ(w.log.steps.back().argsJson, QStringLiteral("{\"layoutId\":1,\"index\":1}"));
    EXPECT_EQ(w.Page().chosenAlternative, 1);
    const std::int32_t relaxedPlaced = w.Page().result.placedCount;
    EXPECT_GT(relaxedPlaced, targetPlaced);
    const Length relaxedAt = PageEvaluationClearance(w.Page());

    w.form->ToolbarButton(ToolbarTag::Undo)->click();
    QApplication::processEvents();
    EXPECT_EQ(w.Page().chosenAlternative, 0);
    EXPECT_EQ(w.Page().result.placedCount, targetPlaced);
    EXPECT_EQ(combo.currentIndex(), 0);
    w.form->ToolbarButton(ToolbarTag::Redo)->click();
    QApplication::processEvents();
    EXPECT_EQ(w.Page().chosenAlternative, 1);
    EXPECT_EQ(combo.currentIndex(), 1);
    EXPECT_EQ(w.Ops(before), (std::vector<QString>{QStringLiteral("SetClearanceChoice"),
                                                   QStringLiteral("UndoEdit"), QStringLiteral("RedoEdit")}));

    w.Type(w.Tab().FindNumberBox(
               Box(ControlKind::QuantityBox, MoldNamed(w, QStringLiteral("Water tank 500 L")))),
           QStringLiteral("3"));
    EXPECT_GE(w.Page().result.placedCount, relaxedPlaced);
    EXPECT_GE(PageEvaluationClearance(w.Page()), relaxedAt);
    EXPECT_EQ(combo.currentIndex(), w.Page().chosenAlternative);
}
