#include "ui/widgets/MainForm.h"
#include "tests/ui/widgets/SampleWindow.h"
#include "tests/ui/widgets/WidgetTestApp.h"
#include "ui/core/MainFormState.h"
#include "ui/widgets/HvButton.h"
#include "ui/widgets/LayoutTab.h"
#include "ui/widgets/NumberBox.h"
#include "ui/widgets/PictureBuffers.h"
#include "ui/widgets/SettingsTabWidget.h"

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <QToolBar>

#include <gtest/gtest.h>

#include <memory>
#include <thread>
#include <vector>

namespace {

QApplication& App()
{
    return WidgetTestApp();
}

}  // namespace

TEST(MainForm, StartsWithTheProfileCaptionAndItsInitialState)
{
    App();
    for (const int kind : {0, 2}) {
        MainFormSetup setup;
        ASSERT_TRUE(BuildAppProfile(setup.profile, kind, UiLanguage::English));
        THvMainForm form(setup);
        const MainFormState& state = form.Controller().State();
        EXPECT_EQ(form.windowTitle(), kind == 0 ? QStringLiteral("Halvorsett WEPZ V0.5")
                                                : QStringLiteral("Halvorsett WEPZ V0.6.1"));
        EXPECT_EQ(form.objectName(), QStringLiteral("HvMainForm"));
        EXPECT_EQ(form.ToolBarLabel->text(),
                  MasterdataToolbarStatusText(form.Controller().Masterdata().Data(), UiLanguage::English));
        EXPECT_EQ(form.centralWidget(), form.TabControlMain);
        // Start-up opens one empty layout page and makes it active.
        // The settings and masterdata tabs come first, then the first layout page.
        ASSERT_EQ(form.TabControlMain->count(), 4);
        EXPECT_EQ(form.TabControlMain->tabText(0), QStringLiteral("Settings"));
        EXPECT_EQ(form.TabControlMain->tabText(1), QStringLiteral("Mold Data"));
        EXPECT_EQ(form.TabControlMain->tabText(2), QStringLiteral("Spider/Arm Data"));
        EXPECT_EQ(form.TabControlMain->tabText(3), QStringLiteral("Layout 1"));
        EXPECT_EQ(form.ActiveTab(), (TabRef{TabKind::Layout, 1}));
        ASSERT_NE(form.AnimationTimer, nullptr);
        EXPECT_EQ(form.AnimationTimer->interval(), 33);
        EXPECT_FALSE(form.AnimationTimer->isActive());
        EXPECT_EQ(form.Controller().ColorPopup().TargetMold(), -1);
        EXPECT_EQ(form.Controller().Pages().NextLayoutId(), 2);
        EXPECT_EQ(state.SchedulerLayoutId, -1);
        EXPECT_EQ(form.Controller().MasterdataEditor().PreviewAngleH, 45);
        EXPECT_EQ(form.Controller().MasterdataEditor().PreviewAngleV, 25);
        EXPECT_FALSE(state.ReplayMode);  // the test program has no options

        int shows = 0;
        form.AfterShow = [&] { ++shows; };
        form.show();
        QApplication::processEvents();
        EXPECT_EQ(shows, 1);
        form.close();
    }
    THvMainForm untitled;
    EXPECT_EQ(untitled.windowTitle(), QStringLiteral("Halvorsett V0.6.1"));
}

TEST(MainForm, LoadsTheBundledMasterdataAtStartUp)
{
    App();
    MainFormSetup setup;
    setup.profile.masterdataPath = QStringLiteral(HV_SOURCE_DIR "/data/wepz/masterdata.xlsx");
    {
        THvMainForm form(setup);
        const MasterData& masterdata = form.Controller().Masterdata().Data();
        EXPECT_FALSE(masterdata.molds.empty());
        EXPECT_FALSE(masterdata.arms.empty());
        EXPECT_TRUE(masterdata.messages.empty());
        EXPECT_TRUE(form.ToolBarLabel->text().startsWith(QStringLiteral("masterdata.xlsx | ")))
            << form.ToolBarLabel->text().toStdString();
    }
}

// Each window keeps the settings it was given: an Apply in one changes neither the values of the
// other nor what its Settings tab shows, and writes only its own file.
TEST(MainForm, EachWindowKeepsTheSettingsItWasGiven)
{
    App();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    MainFormSetup inches;
    inches.settings.qUseInches = true;
    inches.settings.settingsPath = dir.filePath(QStringLiteral("inches.json"));
    MainFormSetup millimetres;
    millimetres.settings.settingsPath = dir.filePath(QStringLiteral("millimetres.json"));
    THvMainForm applying(inches);
    THvMainForm other(millimetres);
    other.ActivateTab(TabRef{TabKind::Settings});
    const AppSettings untouched = other.Controller().Settings().Settings();
    const QString shown = other.SettingsTab()->Box(SettingsField::MinClearance)->text();

    applying.ActivateTab(TabRef{TabKind::Settings});
    SettingsTabWidget& tab = *applying.SettingsTab();
    for (const SettingsField field : {SettingsField::MinClearance, SettingsField::TargetClearance})
        tab.Box(field)->setText(QStringLiteral("10"));
    QTest::mouseClick(tab.ApplyButton(), Qt::LeftButton);
    QApplication::processEvents();

    const AppSettings& applied = applying.Controller().Settings().Settings();
    EXPECT_EQ(applied.solve.clearanceMin, 254000);  // 10 in
    EXPECT_TRUE(applied.qUseInches);
    EXPECT_EQ(applying.Controller().Settings().Revision(), 1);
    EXPECT_TRUE(QFile::exists(inches.settings.settingsPath));
    EXPECT_EQ(other.Controller().Settings().Settings(), untouched);
    EXPECT_EQ(other.Controller().Settings().Revision(), 0);
    EXPECT_EQ(other.SettingsTab()->Box(SettingsField::MinClearance)->text(), shown);
    EXPECT_FALSE(QFile::exists(millimetres.settings.settingsPath));
}

// An ordinary status keeps its end (the counts) readable when it is too long for the label; a
// failure keeps its start, the reason, and the next ordinary status goes back to the end.
TEST(MainForm, TheStatusLabelShowsAFailureFromItsStart)
{
    App();
    THvMainForm form;
    form.show();
    QApplication::processEvents();
    const QString tail = QStringLiteral(" /plant/line1/") + QString(400, u'x') + QStringLiteral("/plan.xlsx");
    const QString failure = QStringLiteral("Scheduler layout handoff is not valid JSON.") + tail;
    form.SetStatusFailureText(failure);
    const QString shown = form.ToolBarLabel->ShownText();
    ASSERT_LT(shown.size(), failure.size());  // the label is too narrow for it
    ASSERT_TRUE(shown.endsWith(QChar(0x2026))) << shown.toStdString();  // cut at its end
    EXPECT_GT(shown.size(), 1);
    EXPECT_TRUE(failure.startsWith(shown.chopped(1))) << shown.toStdString();
    EXPECT_EQ(form.ToolBarLabel->toolTip(), failure);

    const QString opened = QStringLiteral("Opened:") + tail;
    form.SetStatusText(opened);
    const QString ordinary = form.ToolBarLabel->ShownText();
    ASSERT_TRUE(ordinary.startsWith(QChar(0x2026))) << ordinary.toStdString();  // cut at its start
    EXPECT_TRUE(opened.endsWith(ordinary.mid(1))) << ordinary.toStdString();
    form.close();
}

// A step's picture is taken by the window and encoded wherever the bundle's writer runs: the PNG
// made on another thread shows the page at its size; a control the window does not have gives
// no picture.
TEST(MainForm, AControlPictureIsEncodedOnAnyThread)
{
    App();
    THvMainForm form;
    form.resize(1000, 700);
    form.show();
    QApplication::processEvents();
    const ControlPicture picture = form.GrabControlPicture(ControlRef{ControlKind::PageRoot, 1});
    ASSERT_TRUE(picture);
    QByteArray png;
    std::thread([&] { png = picture(); }).join();
    const QImage image = QImage::fromData(png, "PNG");
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(image.size(), form.PageTab(1)->size() * form.PageTab(1)->devicePixelRatioF());
    EXPECT_FALSE(form.GrabControlPicture(ControlRef{ControlKind::PageRoot, 9}));
}

// A step's picture shows the page as the step left it, although the window has not painted the
// change yet: the shown page's picture is taken from the pixels painted for the step, a page on a
// hidden tab is rendered alone, and both match a fresh rendering of the page.
TEST(MainForm, AControlPictureShowsTheStepNotTheLastPaint)
{
    SampleWindow w;
    THvMainForm& form = *w.form;
    MainController& controller = form.Controller();
    const std::int32_t hidden = controller.NewLayoutPage();
    form.ActivateTab(TabRef{TabKind::Layout, 1});
    QApplication::processEvents();
    for (const std::int32_t layoutId : {1, hidden}) {
        SCOPED_TRACE(layoutId);
        const LayoutPage& page = *controller.FindPage(layoutId);
        std::vector<std::int32_t> quantities(page.molds.size(), 0);
        quantities[4] = 2;
        ASSERT_TRUE(controller.SetPageRequest(layoutId, 0, quantities));
        const ControlPicture picture = form.GrabControlPicture(ControlRef{ControlKind::PageRoot, layoutId});
        ASSERT_TRUE(picture);
        const QImage taken = QImage::fromData(picture(), "PNG").convertToFormat(QImage::Format_RGB32);
        const QImage rendered =
            form.PageTab(layoutId)->grab().toImage().convertToFormat(QImage::Format_RGB32);
        EXPECT_EQ(taken, rendered);
    }
}

// Step pictures are copied into kept buffers: a picture still waiting for its encoder keeps its
// pixels when the next step is taken, and a buffer is reused only once every picture of it is gone.
TEST(PictureBuffers, APictureWaitingForItsEncoderKeepsItsPixels)
{
    QImage window(64, 48, QImage::Format_ARGB32_Premultiplied);
    window.setDevicePixelRatio(2);
    const QRect area(8, 4, 40, 30);
    PictureBuffers buffers;

    window.fill(Qt::red);
    QImage first = buffers.Copy(window, area);
    window.fill(Qt::blue);
    const QImage second = buffers.Copy(window, area);
    EXPECT_EQ(first.pixelColor(0, 0), QColor(Qt::red));
    EXPECT_EQ(second.pixelColor(39, 29), QColor(Qt::blue));
    EXPECT_EQ(second.devicePixelRatio(), 2);
    EXPECT_NE(first.constBits(), second.constBits());

    const uchar* const firstBuffer = first.constBits();
    first = QImage();  // the encoder is done with it
    window.fill(Qt::green);
    const QImage third = buffers.Copy(window, area);
    EXPECT_EQ(third.constBits(), firstBuffer);
    EXPECT_EQ(third.pixelColor(20, 15), QColor(Qt::green));
    EXPECT_EQ(second.pixelColor(0, 0), QColor(Qt::blue));

    // An area of another size gets a buffer of its size.
    const QImage whole = buffers.Copy(window, window.rect());
    EXPECT_EQ(whole.size(), window.size());
    EXPECT_EQ(whole.pixelColor(63, 47), QColor(Qt::green));

    // More pictures waiting than buffers kept: each still keeps its own pixels.
    std::vector<QImage> waiting;
    for (int shade = 0; shade < static_cast<int>(PictureBuffers::kKept) + 2; ++shade) {
        window.fill(QColor(shade * 20, 0, 0));
        waiting.push_back(buffers.Copy(window, area));
    }
    for (int shade = 0; shade < static_cast<int>(waiting.size()); ++shade)
        EXPECT_EQ(waiting[shade].pixelColor(5, 5), QColor(shade * 20, 0, 0)) << shade;
}

// Work the window hands on after a paint runs once the update asked for has been painted, also
// when the update was asked for after the work was handed on.
TEST(MainForm, AfterPaintRunsOnceTheWindowHasPainted)
{
    SampleWindow w;
    THvMainForm& form = *w.form;
    QApplication::processEvents();
    QWidget* page = form.PageTab(1);
    ASSERT_TRUE(page);
    PaintCounter count{page};
    int paintsSeen = -1;
    form.AfterPaint([&] { paintsSeen = count.Of(page); });
    page->update();
    EXPECT_EQ(paintsSeen, -1);  // never at once
    for (int i = 0; i < 50 && paintsSeen < 0; ++i)
        QApplication::processEvents();
    EXPECT_GE(paintsSeen, 1);
}

// Calls handed over from worker threads run on the window's thread, each once and in the order its
// thread handed them over, and see everything their thread wrote before handing them over.
TEST(MainForm, CallsDeliveredFromWorkerThreadsRunOnTheWindowsThreadInOrder)
{
    SampleWindow w;
    THvMainForm& form = *w.form;
    constexpr int kThreads = 4;
    constexpr int kCalls = 100;
    std::vector<std::vector<int>> seen(kThreads);
    int ran = 0;
    int offThread = 0;
    {
        std::vector<std::jthread> workers;
        for (int t = 0; t < kThreads; ++t)
            workers.emplace_back([&, t] {
                for (int i = 0; i < kCalls; ++i) {
                    auto written = std::make_unique<int>(i);  // plain memory the call reads
                    form.Deliver([&, t, value = std::shared_ptr<int>(std::move(written))] {
                        offThread += QThread::currentThread() != QApplication::instance()->thread() ? 1 : 0;
                        seen[static_cast<std::size_t>(t)].push_back(*value);
                        ++ran;
                    });
                }
            });
    }
    for (int i = 0; i < 1000 && ran < kThreads * kCalls; ++i)
        QApplication::processEvents();
    EXPECT_EQ(ran, kThreads * kCalls);
    EXPECT_EQ(offThread, 0);
    std::vector<int> inOrder(kCalls);
    for (int i = 0; i < kCalls; ++i)
        inOrder[static_cast<std::size_t>(i)] = i;
    for (const std::vector<int>& calls : seen)
        EXPECT_EQ(calls, inOrder);
}
