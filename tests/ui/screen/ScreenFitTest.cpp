// The main window on a small screen: its minimum size, frame included, fits the screen's
// available area at the screen's scale, and at that size every command of the header toolbar and
// its status line lie inside the window. One run is one screen, "--screen=1366x768@1": the
// offscreen platform takes the screen from a config file and the scale from QT_SCALE_FACTOR, both
// read when Qt starts.

#include "app/AppProfile.h"
#include "ui/widgets/HvButton.h"
#include "ui/widgets/LayoutTab.h"
#include "ui/widgets/MainForm.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QScreen>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QToolBar>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <string>

namespace {

struct Screen {
    int width = 0;
    int height = 0;
    double scale = 1;
};
Screen gScreen;

// Whether the widget lies wholly inside the window's client area.
bool InsideWindow(const QWidget& window, const QWidget& widget)
{
    const QRect rect(widget.mapTo(&window, QPoint(0, 0)), widget.size());
    return window.rect().contains(rect);
}

// Runs `check` once in each language with the setup of a window on the bundled sample.
void InEachLanguage(const std::function<void(UiLanguage, const MainFormSetup&)>& check)
{
    for (const UiLanguage language : {UiLanguage::English, UiLanguage::Chinese}) {
        SCOPED_TRACE(language == UiLanguage::English ? "English" : "Chinese");
        MainFormSetup setup;
        setup.profile.language = language;
        setup.profile.masterdataPath = QStringLiteral(HV_SOURCE_DIR "/data/wepz/masterdata.xlsx");
        check(language, setup);
    }
}

}  // namespace

TEST(ScreenFit, TheWindowFitsTheScreenInBothLanguages)
{
    const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
    // The platform took the screen: its size in pixels of the scaled desktop.
    ASSERT_EQ(available.width(), qRound(gScreen.width / gScreen.scale));
    ASSERT_EQ(available.height(), qRound(gScreen.height / gScreen.scale));

    InEachLanguage([&](UiLanguage language, const MainFormSetup& setup) {
        THvMainForm form(setup);
        form.show();
        QApplication::processEvents();
        const QSize frame = form.frameGeometry().size() - form.geometry().size();
        // Narrowing the window wraps the toolbar, which may make it taller: the minimum is taken
        // again once the window has its minimum width.
        for (int pass = 0; pass < 2; ++pass) {
            const QSize minimum = form.minimumSizeHint().expandedTo(form.minimumSize());
            EXPECT_LE(minimum.width() + frame.width(), available.width()) << "pass " << pass;
            EXPECT_LE(minimum.height() + frame.height(), available.height()) << "pass " << pass;
            form.resize(minimum);
            QApplication::processEvents();
        }
        for (int i = 0; i < form.TabControlMain->count(); ++i) {
            form.TabControlMain->setCurrentIndex(i);
            QApplication::processEvents();
            EXPECT_LE(form.size().width() + frame.width(), available.width());
            EXPECT_LE(form.size().height() + frame.height(), available.height())
                << form.TabControlMain->tabText(i).toStdString();
        }
        for (QWidget* item : form.ToolbarStrip->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
            if (item->isHidden())
                continue;  // a separator at a row's edge
            EXPECT_TRUE(InsideWindow(form, *item))
                << item->metaObject()->className() << " " << item->objectName().toStdString();
        }
        EXPECT_TRUE(InsideWindow(form, *form.ToolbarButton(ToolbarTag::SaveMaster)));
        EXPECT_TRUE(InsideWindow(form, *form.ToolbarFileButton(ToolbarFileCommand::Close)));
        EXPECT_GE(form.ToolBarLabel->width(), kToolbarStatusMinWidth);
        EXPECT_EQ(form.HeaderToolBar->height(), form.ToolBarLabel->geometry().bottom() + 1);
        // For a person to look at: the window at its minimum on this screen.
        form.TabControlMain->setCurrentIndex(form.TabControlMain->count() - 1);
        QApplication::processEvents();
        QDir().mkpath(QStringLiteral(HV_BINARY_DIR "/screens"));
        form.grab().save(
            QStringLiteral(HV_BINARY_DIR "/screens/minimum-%1x%2@%3-%4.png")
                .arg(gScreen.width)
                .arg(gScreen.height)
                .arg(gScreen.scale)
                .arg(language == UiLanguage::English ? QStringLiteral("en") : QStringLiteral("zh")));
    });
}

// The window starts maximised; un-maximised it takes its normal size, which must fit the screen.
TEST(ScreenFit, RestoringTheMaximisedWindowKeepsItOnTheScreen)
{
    const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
    MainFormSetup setup;
    setup.profile.masterdataPath = QStringLiteral(HV_SOURCE_DIR "/data/wepz/masterdata.xlsx");
    THvMainForm form(setup);
    form.ShowMaximizedOnScreen();
    QApplication::processEvents();
    EXPECT_TRUE(form.isMaximized());
    form.showNormal();
    QApplication::processEvents();
    EXPECT_FALSE(form.isMaximized());
    EXPECT_TRUE(available.contains(form.frameGeometry()))
        << form.frameGeometry().width() << " x " << form.frameGeometry().height() << " at "
        << form.frameGeometry().x() << ", " << form.frameGeometry().y();
}

// The 3D card's heading, its title and the line on what the triangles mark, shows whole in the
// maximised window of this screen, above the pane: a line too long for the card wraps.
TEST(ScreenFit, TheThreeDCardsHeadingShowsWhole)
{
    InEachLanguage([](UiLanguage, const MainFormSetup& setup) {
        THvMainForm form(setup);
        form.ShowMaximizedOnScreen();
        form.TabControlMain->setCurrentIndex(form.TabControlMain->count() - 1);
        QApplication::processEvents();
        const LayoutTab* tab = form.PageTab(1);  // the page the program starts with
        ASSERT_NE(tab, nullptr);
        const QWidget* card = tab->Orientation3dLegend->parentWidget();
        const QList<QLabel*> heading = card->findChildren<QLabel*>(Qt::FindDirectChildrenOnly);
        ASSERT_EQ(heading.size(), 2);
        for (const QLabel* label : heading) {
            SCOPED_TRACE(label->text().toStdString());
            const QRect place(label->mapTo(card, QPoint(0, 0)), label->size());
            EXPECT_TRUE(card->rect().contains(place));
            EXPECT_LE(place.bottom(), tab->View3dPane->mapTo(card, QPoint(0, 0)).y());
            const QRect needed = label->fontMetrics().boundingRect(QRect(0, 0, label->width(), 1 << 20),
                                                                   Qt::TextWordWrap, label->text());
            EXPECT_LE(needed.width(), label->width());
            EXPECT_LE(needed.height(), label->height());
        }
    });
}

int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    for (int i = 1; i < argc; ++i)
        if (std::strncmp(argv[i], "--screen=", 9) == 0
            && std::sscanf(argv[i] + 9, "%dx%d@%lf", &gScreen.width, &gScreen.height, &gScreen.scale) != 3)
            gScreen = {};
    if (gScreen.width <= 0 || gScreen.height <= 0 || gScreen.scale <= 0) {
        std::fprintf(stderr, "usage: test_ui_screen --screen=WIDTHxHEIGHT@SCALE\n");
        return 2;
    }
    QTemporaryDir folder;
    const QString config = folder.filePath(QStringLiteral("screen.json"));
    QFile file(config);
    if (!file.open(QIODevice::WriteOnly))
        return 2;
    file.write(QStringLiteral(R"({"screens":[{"name":"screen","x":0,"y":0,"width":%1,"height":%2,)"
                              R"("logicalDpi":96,"logicalBaseDpi":96,"dpr":1}]})")
                   .arg(gScreen.width)
                   .arg(gScreen.height)
                   .toUtf8());
    file.close();
    qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + QFile::encodeName(config));
    qputenv("QT_SCALE_FACTOR", QByteArray::number(gScreen.scale));
    QApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
