// The window as a keyboard user meets it: the toolbar's keys and tooltips, the tab order of a page
// and where the focus goes when the button it sits on is disabled.

#include "tests/ui/widgets/SampleWindow.h"
#include "ui/core/PaneEdit.h"
#include "ui/widgets/HvButton.h"

#include <QCheckBox>
#include <QComboBox>
#include <QKeySequence>
#include <QRadioButton>
#include <QTabWidget>

#include <gtest/gtest.h>

namespace {

// The window made active, as a user's click on it would: its keys only work then.
void Activate(SampleWindow& w)
{
    w.form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(w.form.get()));
}

// Presses the keys where the focus is, as the keyboard would.
void Press(SampleWindow& w, const QString& keys)
{
    QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : w.form.get();
    QTest::keySequence(target, QKeySequence::fromString(keys));
    QApplication::processEvents();
}

// Drags the page's only copy in the upper pane a few pixels toward the centre: one logged move.
void DragTheCopy(SampleWindow& w)
{
    LayoutTab& tab = w.Tab();
    const PlacedMold copy = (*PanePlacements(w.Page().result, ViewPane::Upper2d))[0];
    const Pane2dGeometry geometry(tab.UpperPane->size(), w.Page().result.spiderRadius);
    const QPoint grab(qRound(geometry.ScreenX(copy.x)), qRound(geometry.ScreenY(copy.y)));
    const QPoint to = grab + QPoint(copy.x > 0 ? -4 : 4, 0);
    QTest::mousePress(tab.UpperPane, Qt::LeftButton, {}, grab);
    QTest::mouseMove(tab.UpperPane, to);
    QTest::mouseRelease(tab.UpperPane, Qt::LeftButton, {}, to);
    QApplication::processEvents();
}

bool IsToolbarBox(const SampleWindow& w, const QWidget* widget)
{
    for (const ToolbarBox box :
         {ToolbarBox::AngleH, ToolbarBox::AngleV, ToolbarBox::MajorRpm, ToolbarBox::MinorRpm})
        if (widget && widget == w.form->ToolbarNumberBox(box))
            return true;
    return false;
}

}  // namespace

// Each key runs its toolbar command through the button's own handler, so it logs what the click
// logs and nothing more; a key whose button is disabled does nothing.
TEST(WindowKeys, TheToolbarKeysRunTheirCommandsOnlyWhenEnabled)
{
    SampleWindow w;
    Activate(w);
    LayoutTab& tab = w.Tab();
    Press(w, QStringLiteral("Ctrl+Z"));  // nothing to undo
    EXPECT_TRUE(w.log.steps.empty());

    w.Type(tab.FindNumberBox(Box(ControlKind::QuantityBox, w.FittingMold())), QStringLiteral("1"));
    tab.setFocus();  // the keys below are pressed outside any box
    DragTheCopy(w);
    const PlacedMold moved = (*PanePlacements(w.Page().result, ViewPane::Upper2d))[0];
    const std::size_t before = w.log.steps.size();
    Press(w, QStringLiteral("Ctrl+Z"));
    EXPECT_NE((*PanePlacements(w.Page().result, ViewPane::Upper2d))[0].x, moved.x);
    Press(w, QStringLiteral("Ctrl+Y"));
    EXPECT_EQ((*PanePlacements(w.Page().result, ViewPane::Upper2d))[0].x, moved.x);
    Press(w, QStringLiteral("Ctrl+Z"));
    Press(w, QStringLiteral("Ctrl+Shift+Z"));
    EXPECT_EQ((*PanePlacements(w.Page().result, ViewPane::Upper2d))[0].x, moved.x);
    EXPECT_EQ(w.Ops(before), (std::vector<QString>{QStringLiteral("UndoEdit"), QStringLiteral("RedoEdit"),
                                                   QStringLiteral("UndoEdit"), QStringLiteral("RedoEdit")}));
    // The click on Undo logs the step the key logged from the same state.
    const LoggedStep byKey = w.log.steps[before];
    w.form->ToolbarButton(ToolbarTag::Undo)->click();
    EXPECT_EQ(w.log.steps.back().op, byKey.op);
    EXPECT_EQ(w.log.steps.back().argsJson, byKey.argsJson);

    // Save and Open ask first; answered with Cancel they change nothing and log nothing.
    const std::size_t quiet = w.log.steps.size();
    Press(w, QStringLiteral("Ctrl+S"));
    EXPECT_EQ(w.dialogs.asked.size(), 1u);
    Press(w, QStringLiteral("Ctrl+O"));
    ASSERT_EQ(w.dialogs.fileRequests.size(), 1u);
    EXPECT_EQ(w.dialogs.fileRequests[0].title, QStringLiteral("Open Layout"));
    EXPECT_EQ(w.log.steps.size(), quiet);

    const int tabs = w.form->TabControlMain->count();
    Press(w, QStringLiteral("Ctrl+N"));
    EXPECT_EQ(w.form->TabControlMain->count(), tabs + 1);
    EXPECT_EQ(w.form->ActiveTab(), (TabRef{TabKind::Layout, 2}));
    Press(w, QStringLiteral("Ctrl+W"));
    EXPECT_EQ(w.form->TabControlMain->count(), tabs);
    EXPECT_EQ(w.Ops(quiet),
              (std::vector<QString>{QStringLiteral("NewLayout"), QStringLiteral("CloseLayout")}));

    // Inside a box Ctrl+Z undoes the typing; a command key first commits what was typed, as a
    // click on its button would.
    NumberBox* quantity = tab.FindNumberBox(Box(ControlKind::QuantityBox, w.FittingMold()));
    quantity->setFocus();
    quantity->selectAll();
    QTest::keyClicks(quantity, QStringLiteral("3"));
    const std::size_t typed = w.log.steps.size();
    Press(w, QStringLiteral("Ctrl+Z"));
    EXPECT_EQ(w.log.steps.size(), typed);
    EXPECT_NE(quantity->text(), QStringLiteral("3"));
    QTest::keyClicks(quantity, QStringLiteral("2"));
    Press(w, QStringLiteral("Ctrl+N"));
    EXPECT_EQ(w.Ops(typed), (std::vector<QString>{QStringLiteral("SetQty"), QStringLiteral("NewLayout")}));
}

// After Enter a box has no typing of its own to undo: the undo keys pressed in it reach the window's
// Undo and Redo, as they do outside any box; typing again makes them the box's.
TEST(WindowKeys, TheUndoKeysReachTheWindowFromABoxWithNothingOfItsOwnToUndo)
{
    SampleWindow w;
    Activate(w);
    LayoutTab& tab = w.Tab();
    NumberBox* quantity = tab.FindNumberBox(Box(ControlKind::QuantityBox, w.FittingMold()));
    w.Type(quantity, QStringLiteral("1"));
    DragTheCopy(w);
    ASSERT_EQ(QApplication::focusWidget(), quantity);  // the box kept the focus through the drag
    ASSERT_TRUE(w.form->ToolbarButton(ToolbarTag::Undo)->isEnabled());
    const struct {
        const char* keys;
        const char* op;
    } cases[] = {
        {"Ctrl+Z", "UndoEdit"},
        {"Ctrl+Y", "RedoEdit"},
        {"Ctrl+Z", "UndoEdit"},
        {"Ctrl+Shift+Z", "RedoEdit"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.keys);
        quantity->setFocus();
        const std::size_t before = w.log.steps.size();
        Press(w, QString::fromLatin1(c.keys));
        EXPECT_EQ(w.Ops(before), std::vector<QString>{QString::fromLatin1(c.op)});
        EXPECT_EQ(quantity->text(), QStringLiteral("1"));
    }

    // Typing of its own: Ctrl+Z takes the typing back and leaves the layout alone.
    quantity->setFocus();
    quantity->selectAll();
    QTest::keyClicks(quantity, QStringLiteral("3"));
    const std::size_t typed = w.log.steps.size();
    Press(w, QStringLiteral("Ctrl+Z"));
    EXPECT_EQ(w.log.steps.size(), typed);
    EXPECT_EQ(quantity->text(), QStringLiteral("1"));
}

// Undo while the button is still held on a copy ends that drag: the release moves and logs nothing,
// and the undone move can still be redone.
TEST(WindowKeys, AnUndoWhileACopyIsHeldEndsTheDrag)
{
    SampleWindow w;
    Activate(w);
    LayoutTab& tab = w.Tab();
    w.Type(tab.FindNumberBox(Box(ControlKind::QuantityBox, w.FittingMold())), QStringLiteral("1"));
    const PlacedMold solved = (*PanePlacements(w.Page().result, ViewPane::Upper2d))[0];
    tab.setFocus();
    DragTheCopy(w);
    const std::size_t before = w.log.steps.size() - 1;
    ASSERT_EQ(w.log.steps.back().op, QStringLiteral("MoveRect"));

    const PlacedMold moved = (*PanePlacements(w.Page().result, ViewPane::Upper2d))[0];
    const Pane2dGeometry geometry(tab.UpperPane->size(), w.Page().result.spiderRadius);
    const QPoint grab(qRound(geometry.ScreenX(moved.x)), qRound(geometry.ScreenY(moved.y)));
    QTest::mousePress(tab.UpperPane, Qt::LeftButton, {}, grab);
    Press(w, QStringLiteral("Ctrl+Z"));
    QTest::mouseMove(tab.UpperPane, grab + QPoint(0, 3));
    QTest::mouseRelease(tab.UpperPane, Qt::LeftButton, {}, grab + QPoint(0, 3));
    QApplication::processEvents();

    EXPECT_EQ(w.Ops(before), (std::vector<QString>{QStringLiteral("MoveRect"), QStringLiteral("UndoEdit")}));
    const PlacedMold now = (*PanePlacements(w.Page().result, ViewPane::Upper2d))[0];
    EXPECT_EQ(now.x, solved.x);
    EXPECT_EQ(now.y, solved.y);
    EXPECT_TRUE(w.form->ToolbarButton(ToolbarTag::Redo)->isEnabled());
}

TEST(WindowKeys, EveryToolbarControlSaysWhatItDoesAndItsKeysInBothLanguages)
{
    struct Case {
        std::uint8_t language;
        ToolbarFileCommand file;
        ToolbarTag tag;
        const char16_t* tooltip;
    };
    const Case cases[] = {
        {0, ToolbarFileCommand::New, ToolbarTag::None, u"New layout page (Ctrl+N)"},
        {0, ToolbarFileCommand::Close, ToolbarTag::None, u"Close the layout page (Ctrl+W)"},
        {0, ToolbarFileCommand::Save, ToolbarTag::None,
         u"Save the layout workbook (on Mold Data and Spider/Arm Data: the masterdata) (Ctrl+S)"},
        {0, ToolbarFileCommand::Open, ToolbarTag::None, u"Open a layout workbook (Ctrl+O)"},
        {0, ToolbarFileCommand::None, ToolbarTag::Undo, u"Undo the last edit (Ctrl+Z)"},
        {0, ToolbarFileCommand::None, ToolbarTag::Redo, u"Redo the undone edit (Ctrl+Y, Ctrl+Shift+Z)"},
        // Disabled, it says why under its own tip.
        {0, ToolbarFileCommand::None, ToolbarTag::ToUpper,
         u"Move the selected mold to the upper spider\nClick a mold copy in the 2D view first."},
        {0, ToolbarFileCommand::None, ToolbarTag::SaveMaster,
         u"Write this page's mold specs to the masterdata"},
        {1, ToolbarFileCommand::New, ToolbarTag::None, u"新建方案页 (Ctrl+N)"},
        {1, ToolbarFileCommand::None, ToolbarTag::Redo, u"重做撤销的修改 (Ctrl+Y, Ctrl+Shift+Z)"},
        {1, ToolbarFileCommand::None, ToolbarTag::Sim, u"开始旋转模拟"},
    };
    for (const std::uint8_t language : {0, 1}) {
        SampleWindow w(language);
        for (const Case& c : cases) {
            if (c.language != language)
                continue;
            const HvButton* button = c.file != ToolbarFileCommand::None ? w.form->ToolbarFileButton(c.file)
                                                                        : w.form->ToolbarButton(c.tag);
            ASSERT_NE(button, nullptr);
            EXPECT_EQ(button->toolTip(), QString::fromUtf16(c.tooltip));
        }
        // Every control of the strip explains itself, in the window's language.
        for (QWidget* item : w.form->ToolbarStrip->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
            if (!dynamic_cast<HvButton*>(item) && !dynamic_cast<NumberBox*>(item)
                && !qobject_cast<QCheckBox*>(item))
                continue;
            const QString tip = item->toolTip();
            EXPECT_FALSE(tip.isEmpty()) << item->metaObject()->className();
            const bool chinese = std::any_of(tip.begin(), tip.end(), [](QChar c) {
                return c.unicode() >= 0x4E00 && c.unicode() <= 0x9FFF;
            });
            EXPECT_EQ(chinese, language == 1) << tip.toStdString();
        }
    }
}

// Tab walks a page in reading order: the request table mold by mold (what-if boxes, then the
// quantity), then the arm list and the Clearance choice; the same after the window's width has
// moved the rows into other columns. The toolbar's number boxes are never reached by Tab.
TEST(WindowKeys, TabRunsThroughAPageInReadingOrder)
{
    SampleWindow w;
    Activate(w);
    w.form->EditSpecsCheck->click();
    QApplication::processEvents();
    LayoutTab& tab = w.Tab();
    std::vector<QWidget*> expected;
    for (std::size_t i = 0; i < w.Page().molds.size(); ++i)
        for (const ControlKind kind : {ControlKind::LengthBox, ControlKind::WidthBox, ControlKind::HeightBox,
                                       ControlKind::WeightBox, ControlKind::QuantityBox})
            expected.push_back(tab.FindNumberBox(Box(kind, static_cast<std::int32_t>(i))));
    expected.push_back(tab.ArmRadios[static_cast<std::size_t>(w.Page().selectedArm)]);
    expected.push_back(tab.ClearanceCombo);

    for (const int width : {1440, 1920, 1366}) {
        SCOPED_TRACE(width);
        w.form->resize(width, 900);
        QApplication::processEvents();
        expected.front()->setFocus(Qt::TabFocusReason);
        std::vector<QWidget*> visited{QApplication::focusWidget()};
        while (visited.size() < expected.size()) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            visited.push_back(QApplication::focusWidget());
        }
        EXPECT_EQ(visited, expected);
        // On round the whole window and back: never into the toolbar's boxes.
        for (int i = 0; i < 400 && QApplication::focusWidget() != expected.front(); ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            EXPECT_FALSE(IsToolbarBox(w, QApplication::focusWidget()));
        }
        EXPECT_EQ(QApplication::focusWidget(), expected.front());
    }
}

// A button that the user clicked and that then becomes disabled gives its focus to nothing: the
// digits typed next neither turn the 3D view nor change the speeds.
TEST(WindowKeys, FocusNeverFallsIntoTheToolbarBoxes)
{
    SampleWindow w;
    Activate(w);
    LayoutTab& tab = w.Tab();
    w.Type(tab.FindNumberBox(Box(ControlKind::QuantityBox, w.FittingMold())), QStringLiteral("1"));
    tab.setFocus();
    const auto typeDigits = [&] {
        const float h = w.Page().viewAngleH;
        const float v = w.Page().viewAngleV;
        const std::size_t steps = w.log.steps.size();
        EXPECT_FALSE(IsToolbarBox(w, QApplication::focusWidget()));
        QTest::keyClicks(QApplication::focusWidget() ? QApplication::focusWidget() : w.form.get(),
                         QStringLiteral("70"));
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : w.form.get(),
                        Qt::Key_Return);
        QApplication::processEvents();
        EXPECT_EQ(w.Page().viewAngleH, h);
        EXPECT_EQ(w.Page().viewAngleV, v);
        EXPECT_EQ(w.log.steps.size(), steps);
    };

    // Undo clicked with the mouse undoes the only move and is disabled at once.
    DragTheCopy(w);
    HvButton* undo = w.form->ToolbarButton(ToolbarTag::Undo);
    QTest::mouseClick(undo, Qt::LeftButton);
    QApplication::processEvents();
    ASSERT_FALSE(undo->isEnabled());
    EXPECT_EQ(w.Steps(QStringLiteral("UndoEdit")), 1);
    typeDigits();

    // Undo clicked again after a move, then a click into the 3D pane disables it.
    DragTheCopy(w);
    QTest::mouseClick(undo, Qt::LeftButton);
    DragTheCopy(w);
    ASSERT_TRUE(undo->isEnabled());
    undo->setFocus(Qt::MouseFocusReason);
    QTest::mouseClick(tab.View3dPane, Qt::LeftButton, {}, QPoint(10, 10));
    QApplication::processEvents();
    ASSERT_FALSE(undo->isEnabled());
    typeDigits();
}
