// The replay driving the real window: what the running program's replay does between steps.

#include "SessionTestSupport.h"
#include "session/Replay.h"
#include "tests/ui/widgets/SampleWindow.h"

#include <QTemporaryDir>
#include <QTimer>

// A long replay of New and Close holds no closed page: the page's widgets are gone after its Close,
// so the window holds as many widgets after the last pair as after the first.
TEST(ReplayWindow, ClosedPagesAreGoneAfterEachStep)
{
    hvtest::EnsureGuiApplication();
    SampleWindow window;
    QTemporaryDir dir;
    QByteArray lines;
    constexpr int kPairs = 40;
    for (int pair = 0; pair < kPairs; ++pair) {
        const QByteArray id = QByteArray::number(pair + 2);
        lines += R"({"stepId":)" + QByteArray::number(2 * pair + 1)
                 + R"(,"type":"UiOp","op":"NewLayout","args":{"layoutId":)" + id + "}}\n";
        lines += R"({"stepId":)" + QByteArray::number(2 * pair + 2)
                 + R"(,"type":"UiOp","op":"CloseLayout","args":{"layoutId":)" + id + "}}\n";
    }
    const QString file = dir.filePath(QStringLiteral("pairs.jsonl"));
    hvtest::WriteText(file, lines);
    MainController& controller = window.form->Controller();
    MainFormState& state = controller.ArrangeForTests().state;
    state.ReplayMode = true;
    state.ReplayFile = file;
    state.ReplayFolder = dir.path();

    ReplayEnvironment env;
    env.sessionDir = dir.path();
    env.renderShots = false;
    std::vector<qsizetype> widgets;  // after each pass between steps
    env.processEvents = [&window, &widgets] {
        ProcessWindowMessages();
        widgets.push_back(window.form->findChildren<QWidget*>().size());
    };
    ASSERT_TRUE(RunReplay(controller, env));
    ASSERT_EQ(widgets.size(), 2u * kPairs);
    for (int pair = 1; pair < kPairs; ++pair) {
        EXPECT_EQ(widgets[2 * pair], widgets[0]) << "after New " << pair;
        EXPECT_EQ(widgets[2 * pair + 1], widgets[1]) << "after Close " << pair;
    }
    EXPECT_LT(widgets[1], widgets[0]);  // a Close takes its page's widgets with it
}

// The run's end leaves the event loop with the window hidden, so the loop paints nothing more on its
// way out: a window the replay left to repaint costs its full paint (a 3D view of every copy) for
// no one to see.
TEST(ReplayWindow, TheExitPaintsNoWindowOnItsWayOut)
{
    hvtest::EnsureGuiApplication();
    SampleWindow window;
    LayoutTab& tab = window.Tab();
    PaintCounter paints{window.form.get(), tab.UpperPane, tab.View3dPane};
    QTimer::singleShot(0, [&window, &tab] {
        window.form->update();  // as a last step leaves the window and its 3D view
        tab.View3dPane->update();
        LeaveEventLoopToExit(3);
    });
    EXPECT_EQ(QCoreApplication::exec(), 3);
    EXPECT_EQ(paints.Of(window.form.get()) + paints.Of(tab.UpperPane) + paints.Of(tab.View3dPane), 0);
    EXPECT_FALSE(window.form->isVisible());
}
