// What the window tells the user, through its real widgets: the status line's whole message, why a
// drag was refused and why an edit button is off, the import warnings behind the masterdata line,
// workbook messages in the run's language, and the question before unsaved work is closed.

#include "model/ViewLimits.h"
#include "tests/ui/widgets/SampleWindow.h"
#include "ui/core/PaneEdit.h"
#include "ui/widgets/HvButton.h"
#include "ui/widgets/QtDialogs.h"
#include "workbooks/MasterdataLoad.h"
#include "xlsx/XlsxWorkbook.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QPalette>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTimer>
#include <QRadioButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QWheelEvent>

#include <gtest/gtest.h>

namespace {

// One copy of a mold that fits, on the page's first arm; returns the copy's centre in the upper
// pane.
QPoint RequestOneCopy(SampleWindow& w)
{
    // The box is typed into as a user would, and the page's result must already hold the new
    // placement when the next line reads it. The at(0) relies on the copy landing on the upper
    // spider.
    w.Type(w.Tab().FindNumberBox(Box(ControlKind::QuantityBox, w.FittingMold())), QStringLiteral("1"));
    const PlacedMold copy = (*PanePlacements(w.Page().result, ViewPane::Upper2d)).at(0);
    // The point is worked out from the pane's present size and the result's spider radius, so it
    // goes stale if either changes before a test clicks there.
    const Pane2dGeometry geometry(w.Tab().UpperPane->size(), w.Page().result.spiderRadius);
    return QPoint(qRound(geometry.ScreenX(copy.x)), qRound(geometry.ScreenY(copy.y)));
}

HvButton* Button(SampleWindow& w, ToolbarTag tag)
{
    return w.form->ToolbarButton(tag);
}

void ClickClose(SampleWindow& w)
{
    w.form->ToolbarFileButton(ToolbarFileCommand::Close)->click();
    // Lets events queued by the click run, so callers look at the window after the close has been
    // handled.
    QApplication::processEvents();
}

}  // namespace

// The failure is planted straight into page 1's result and then displayed without solving again,
// so the message's exact text and length are under the test's control.
TEST(WindowMessages, TheStatusLineShowsACutMessageAndItsTooltipTheWholeOne)
{
    SampleWindow w;
    RequestOneCopy(w);
    const QString message = QStringLiteral(
                                "Mold %1 could not be placed: every ring position collides with a "
                                "neighbour or leaves the envelope.")
                                .arg(QStringLiteral("Water Tank 1000L"));
    // The line keeps the first 72 characters and adds three dots. A message of 72 or fewer would
    // make the checks below say nothing about cutting.
    ASSERT_GT(message.size(), 72);
    LayoutPage& page = *w.form->Controller().ArrangeForTests().pages.FindMutable(1);
    page.result.feasible = false;
    page.result.reason = message;
    // Skipping the solve keeps the planted result; solving again would replace the reason written
    // just above.
    w.form->Controller().RefreshLayout(1, SolveStep::Skip, HistoryStep::Keep);

    const QLabel* line = w.Tab().StatusLine;
    // Only the end is compared, because the line puts other parts, joined by " | ", before the
    // message.
    EXPECT_TRUE(line->text().endsWith(message.left(72) + QStringLiteral("...")))
        << line->text().toStdString();
    EXPECT_TRUE(line->toolTip().endsWith(QStringLiteral(" | ") + message)) << line->toolTip().toStdString();
    // section(" | ", 0, 1) takes the first two parts, so from "a | b | c" it gives "a | b". The
    // tooltip must open with those same two parts and differ only in carrying the whole message.
    EXPECT_TRUE(line->toolTip().startsWith(line->text().section(QStringLiteral(" | "), 0, 1)));
    // The mouse finds the line itself, so the tooltip shows where the user points.
    EXPECT_EQ(w.Tab().childAt(line->mapTo(&w.Tab(), line->rect().center())), line);
}

TEST(WindowMessages, ARefusedDragLeadsTheStatusLineUntilTheNextEdit)
{
    SampleWindow w;
    const QPoint grab = RequestOneCopy(w);
    const QLabel* line = w.Tab().StatusLine;
    // Taken before the drag, so that both the change of colour and the return to it can be checked
    // against the same value.
    const QColor usual = line->palette().color(QPalette::WindowText);
    // Far past the spider's edge: the copy stops at the edge and the drag says why.
    QTest::mousePress(w.Tab().UpperPane, Qt::LeftButton, {}, grab);
    // (2, 2) lies in the pane's top left corner, well away from the copy's centre where the press
    // happened.
    QTest::mouseMove(w.Tab().UpperPane, QPoint(2, 2));
    QTest::mouseRelease(w.Tab().UpperPane, Qt::LeftButton, {}, QPoint(2, 2));
    QApplication::processEvents();
    // Has to hold before the text is compared: with an empty reason, the next check would accept a
    // bare "Blocked: " prefix.
    ASSERT_FALSE(w.Page().blockedReason.isEmpty());
    EXPECT_TRUE(line->text().startsWith(QStringLiteral("Blocked: ") + w.Page().blockedReason))
        << line->text().toStdString();
    EXPECT_NE(line->palette().color(QPalette::WindowText), usual);

    // Another quantity is the next edit: the reason goes.
    w.Type(w.Tab().FindNumberBox(Box(ControlKind::QuantityBox, w.FittingMold())), QStringLiteral("2"));
    EXPECT_FALSE(line->text().contains(QStringLiteral("Blocked")));
    EXPECT_EQ(line->palette().color(QPalette::WindowText), usual);
}

// The cases run in order on one window and each starts from the state the one before left: the
// selection is made in the second, and the offset arm chosen in the third is still shown in the
// fourth. Reordering them changes which reasons are right.
TEST(WindowMessages, DisabledEditButtonsSayWhyInTheirTooltips)
{
    SampleWindow w;
    const QPoint grab = RequestOneCopy(w);
    const QString pick = QStringLiteral("Click a mold copy in the 2D view first.");
    const QString view3d = QStringLiteral("Copies are edited in the upper or lower 2D view, not in 3D.");
    const QString oneSpider = QStringLiteral("An offset arm has one spider only.");
    // Each case performs one action and then names the reason expected on each of the three
    // buttons.
    struct Case {
        const char* label;
        std::function<void()> act;
        QString rotate, toUpper, toLower;  // "" expects the button enabled
    } cases[] = {
        {"nothing selected", [] {}, pick, pick, pick},
        {"a copy selected in the upper pane",
         [&] {
             // The click lands on the centre that RequestOneCopy returned, which selects that
             // copy. It sits on the upper spider, so rotating and moving down become possible
             // while moving up stays off.
             QTest::mouseClick(w.Tab().UpperPane, Qt::LeftButton, {}, grab);
             QApplication::processEvents();
         },
         QString(), QStringLiteral("The selected copy is on the upper spider already."), QString()},
        {"an offset arm",
         [&] {
             // Changing the arm leaves nothing selected, so rotating asks for a copy again. Both
             // move buttons give the single spider as their reason, not the missing selection.
             w.Tab().ArmRadios.at(static_cast<std::size_t>(w.FindArm(true)))->click();
             QApplication::processEvents();
         },
         pick, oneSpider, oneSpider},
        {"the 3D pane active on the offset arm",
         [&] {
             // Turning the wheel over the 3D pane makes it the active one. An angle delta of 120
             // is one notch of an ordinary wheel. Only the reason for rotating changes, since the
             // single spider still explains the other two.
             QWheelEvent wheel(QPointF(20, 20), w.Tab().View3dPane->mapToGlobal(QPointF(20, 20)), QPoint(),
                               QPoint(0, 120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
             QApplication::sendEvent(w.Tab().View3dPane, &wheel);
             QApplication::processEvents();
         },
         view3d, oneSpider, oneSpider},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        c.act();
        const std::pair<ToolbarTag, QString> expected[] = {{ToolbarTag::Rotate, c.rotate},
                                                           {ToolbarTag::ToUpper, c.toUpper},
                                                           {ToolbarTag::ToLower, c.toLower}};
        for (const auto& [tag, why] : expected) {
            HvButton* button = Button(w, tag);
            // One expected string covers both states: empty means the button is enabled, anything
            // else means it is disabled for that reason.
            EXPECT_EQ(button->isEnabled(), why.isEmpty()) << static_cast<int>(tag);
            const QString tip = button->toolTip();
            // A disabled button's tooltip must end with the reason, after whatever text it
            // normally has. An enabled one must not keep the selection or 3D reason from an
            // earlier case.
            EXPECT_TRUE(why.isEmpty() ? !tip.contains(pick) && !tip.contains(view3d) : tip.endsWith(why))
                << tip.toStdString();
        }
    }
}

TEST(WindowMessages, TheMasterdataLineListsItsImportWarnings)
{
    // Declared before the window because the load hook refers to this list; locals are destroyed
    // in reverse order, so the list outlives the hook.
    const QStringList warnings{QStringLiteral("Row 7 has too few sizes: Cooler Box"),
                               QStringLiteral("Equipment row 4 has no spider diameter: RS-9")};
    SampleWindow w(0, false, [&](MainController& controller) {
        // The hook is set through the callback given to the window's constructor, so that the
        // masterdata shown by the finished window comes through it.
        controller.Hooks().loadMasterdata = [&](const QString& path) {
            MasterData data = ImportMasterdataWorkbook(path, UiLanguage::English);
            // The real import supplies the machines and arms, while assign replaces its messages,
            // so the count on the line is exactly 2.
            data.messages.assign(warnings.begin(), warnings.end());
            return data;
        };
    });
    HvStatusLabel* label = w.form->ToolBarLabel;
    EXPECT_TRUE(label->text().endsWith(QStringLiteral(" | 2 warnings (click to list)")))
        << label->text().toStdString();
    for (const QString& warning : warnings)
        EXPECT_TRUE(label->toolTip().contains(warning)) << label->toolTip().toStdString();

    // Machines and arm records are counted separately: the sample's four records belong to three
    // machines.
    EXPECT_TRUE(label->text().contains(QStringLiteral("3 machines (4 arm records)")))
        << label->text().toStdString();
    // The click's answer goes to the window's recording dialogs, so the text can be read back
    // without a real message box blocking the test.
    QTest::mouseClick(label, Qt::LeftButton);
    ASSERT_EQ(w.dialogs.messages.size(), 1);
    EXPECT_TRUE(w.dialogs.messages[0].startsWith(QStringLiteral("Warnings while reading masterdata.xlsx:")));
    for (const QString& warning : warnings)
        EXPECT_TRUE(w.dialogs.messages[0].contains(warning));
    // Reading the warnings is not an action on a layout, so it must leave no step in the log.
    EXPECT_TRUE(w.log.steps.empty());

    // Another status (a saved file) has no warnings behind it: a click shows nothing.
    w.form->SetStatusText(QStringLiteral("Saved: a.xlsx"));
    // The count stays at 1, the message from the first click, which shows that this second click
    // added none.
    QTest::mouseClick(label, Qt::LeftButton);
    EXPECT_EQ(w.dialogs.messages.size(), 1);
}

// Header faults planted in a copy of the sample: the masterdata line's list names each one.
TEST(WindowMessages, TheMasterdataLineListsPlantedHeaderFaults)
{
    QTemporaryDir dir;
    const QString planted = dir.filePath(QStringLiteral("masterdata.xlsx"));
    // The faults go into a temporary copy, so the sample workbook that other tests read stays
    // unchanged.
    ASSERT_TRUE(QFile::copy(QStringLiteral(HV_SOURCE_DIR "/data/wepz/masterdata.xlsx"), planted));
    {
        // The book lives only in this inner block, so it is gone before the window imports the
        // saved file.
        XlsxWorkbook book;
        ASSERT_TRUE(book.Open(planted));
        XlsxWorksheet& products = *book.Sheet(0);
        XlsxWorksheet& equipment = *book.Sheet(1);
        // Rows and columns count from 0 and row 0 holds the headers, so index 0 is column A and
        // index 11 is column L. Writing over a known header makes its column unrecognised.
        const std::pair<int, const char*> productHeaders[] = {
            {0, "Notes"}, {2, "Title"}, {4, "Remark"}, {7, "MoldWeightKg"}, {11, "PartWeightKg"}};
        for (const auto& [column, header] : productHeaders)
            ASSERT_TRUE(products.SetCellText(0, column, QString::fromLatin1(header)));
        // Puts a number under the new header in rows 1 to 13, so the added column holds data as
        // well as a title.
        for (int row = 1; row <= 13; ++row)
            ASSERT_TRUE(products.SetCellNumber(row, 11, 3));
        ASSERT_TRUE(equipment.SetCellText(0, 9, QStringLiteral("Remark")));
        // Index 10 is column K, which the expected message names. With "Model" still in column A,
        // two columns now fit the same field and the import has to say which one it read.
        ASSERT_TRUE(equipment.SetCellText(0, 10, QStringLiteral("Model (old)")));
        for (int row = 1; row <= 3; ++row)
            ASSERT_TRUE(equipment.SetCellText(row, 10, QStringLiteral("old")));
        ASSERT_TRUE(book.Save(planted));
    }
    SampleWindow w(0, false, [&](MainController& controller) {
        // The path passed in is ignored and the planted copy is read in its place.
        controller.Hooks().loadMasterdata = [&](const QString&) {
            return ImportMasterdataWorkbook(planted, UiLanguage::English);
        };
    });
    const QStringList named = {
        QStringLiteral(
            "Sheet Products has no column \"序号 / Seq\"; every mold takes its row's place as its Seq "
            "(the first data row 1)."),
        QStringLiteral(
            "Sheet Products has no column \"产品名称 / 产品名 / Name / Product / Mold\"; the molds have "
            "no names."),
        QStringLiteral(
            "Sheet Products has no column \"模具总数 / 模具数 / MoldCount\"; every mold's count reads as 0."),
        QStringLiteral(
            "Sheet Equipment has no column \"最大承载重量 / 承载重量 / MaxLoadWeightKg\"; every row reads "
            "it as no load limit."),
        QStringLiteral(
            "Sheet Equipment: the columns \"Model\" (A), \"Model (old)\" (K) could each be \"设备型号 / "
            "型号 / Model\"; \"Model\" (A) was read."),
    };
    HvStatusLabel* label = w.form->ToolBarLabel;
    QTest::mouseClick(label, Qt::LeftButton);
    ASSERT_EQ(w.dialogs.messages.size(), 1);
    for (const QString& warning : named) {
        // Details() is a list of strings, so contains needs one entry equal to the bullet and the
        // entire warning. On the dialog's message, a single string, the next line only looks for
        // the text inside it.
        EXPECT_TRUE(label->Details().contains(QStringLiteral("• ") + warning)) << warning.toStdString();
        EXPECT_TRUE(w.dialogs.messages[0].contains(warning)) << warning.toStdString();
    }
}

// The window's list of import warnings: every line in a box that scrolls, not a message box
// taller than the screen.
TEST(WindowMessages, TheWarningsListScrollsAndHoldsEveryLine)
{
    SampleWindow w(0, false, [](MainController& controller) {
        controller.Hooks().loadMasterdata = [](const QString& path) {
            MasterData data = ImportMasterdataWorkbook(path, UiLanguage::English);
            // arg replaces both %1 marks with the same number, so i = 1 gives "row 2 (Mold 2)" and
            // i = 60 gives "row 61 (Mold 61)". Every line is therefore different.
            for (int i = 1; i <= 60; ++i)
                data.messages.push_back(
                    QStringLiteral("Sheet Products, row %1 (Mold %1), column WeightKg: no weight "
                                   "above 0; read as 0. The mold cannot be planned with.")
                        .arg(i + 1));
            return data;
        };
    });
    const QStringList details = w.form->ToolBarLabel->Details();
    // One heading line plus the 60 added messages. This also means that the sample workbook must
    // import without any warning of its own.
    ASSERT_EQ(details.size(), 61);
    QString shown;
    int scrollRange = 0;
    // ShowList does not return while its dialog is open, so the inspection is queued first and
    // runs inside the dialog's own event loop.
    QTimer::singleShot(0, [&] {
        QWidget* dialog = QApplication::activeModalWidget();
        ASSERT_NE(dialog, nullptr);
        auto* lines = dialog->findChild<QPlainTextEdit*>(QStringLiteral("ListDialogLines"));
        ASSERT_NE(lines, nullptr);
        shown = lines->toPlainText();
        // A scroll bar's maximum is above 0 only when the text is taller than the box. It is read
        // here because the widgets must still exist, and be laid out, at that moment.
        scrollRange = lines->verticalScrollBar()->maximum();
        // Saving an image does not create missing folders, so the path is made first.
        QDir().mkpath(QStringLiteral(HV_BINARY_DIR "/shots/ui"));
        dialog->grab().save(QStringLiteral(HV_BINARY_DIR "/shots/ui/import_warnings_list.png"));
        // Ends the modal loop, which lets ShowList return and the checks after it run.
        dialog->close();
    });
    // The real dialogs are used here, not the recording ones of the window, because the box and
    // its scrolling are what is being tested.
    QtDialogs dialogs(w.form.get());
    dialogs.ShowList(details.front(), details.mid(1));
    // Comparing the whole list shows that no warning was lost, joined to another or moved, and
    // that the heading is not repeated among the lines.
    EXPECT_EQ(shown.split(QLatin1Char('\n')), details.mid(1));
    EXPECT_GT(scrollRange, 0);
}

TEST(WindowMessages, OpeningTheMasterdataSaysItIsTheMasterdataWorkbookInTheRunsLanguage)
{
    const struct {
        std::uint8_t language;
        QString message;
    } cases[] = {
        {0, QStringLiteral("masterdata.xlsx is the masterdata workbook, not a layout workbook; its molds and "
                           "arms are edited on the Mold Data and Spider/Arm Data tabs.")},
        {1, QStringLiteral(
                "masterdata.xlsx 是主数据工作簿，不是配模方案工作簿；其模具和模盘/臂数据在“模具数据”和"
                "“模盘/臂数据”页中编辑。")},
    };
    for (const auto& c : cases) {
        // The language is given when the window is built, so each case needs a window of its own.
        SampleWindow w(c.language);
        // The masterdata workbook is no layout workbook: nothing opens.
        w.dialogs.fileAnswers.push_back(QStringLiteral(HV_SOURCE_DIR "/data/wepz/masterdata.xlsx"));
        w.form->ToolbarFileButton(ToolbarFileCommand::Open)->click();
        // The whole list is compared, so a second message would fail the test just as a wrong one
        // would.
        EXPECT_EQ(w.dialogs.messages, QStringList{c.message});
    }
}

TEST(WindowMessages, ACancelledSaveRenamesNothingAndSavedSpeaksOnlyOfTheSavedPage)
{
    QTemporaryDir dir;
    SampleWindow w;
    const HvStatusLabel* label = w.form->ToolBarLabel;
    const QString masterdataLine = label->text();
    // Both answers are queued before the click, because the save asks for the name and then the
    // file while click() is still running. An empty file answer stands for a cancelled file
    // dialog.
    auto save = [&](const QString& name, const QString& file) {
        w.dialogs.textAnswers.push_back(name);
        w.dialogs.fileAnswers.push_back(file);
        w.form->ToolbarFileButton(ToolbarFileCommand::Save)->click();
        QApplication::processEvents();
    };
    // The tab's position is looked up from the page's layout id, so the caption is found wherever
    // the tab stands.
    auto caption = [&](std::int32_t layoutId) {
        return w.form->TabControlMain->tabText(w.form->TabControlMain->indexOf(w.form->PageTab(layoutId)));
    };
    save(QStringLiteral("First"), dir.filePath(QStringLiteral("first.xlsx")));
    EXPECT_EQ(label->text(), QStringLiteral("Saved: first.xlsx"));

    // Another page: the line no longer claims a file for it.
    w.form->ToolbarFileButton(ToolbarFileCommand::New)->click();
    QApplication::processEvents();
    EXPECT_EQ(label->text(), masterdataLine);

    // A name typed, then Escape in the file dialog: nothing was written, so nothing changes.
    const int saves = w.Steps(QStringLiteral("SaveLayout"));
    save(QStringLiteral("Renamed"), QString());
    const LayoutPage& second = *w.form->Controller().FindPage(2);
    // The name had already been typed when the file dialog was cancelled, so it must not reach the
    // page until a file has been chosen.
    EXPECT_EQ(second.layoutName, QStringLiteral("Layout 2"));
    EXPECT_EQ(caption(2), QStringLiteral("Layout 2"));
    EXPECT_TRUE(second.filePath.isEmpty());
    EXPECT_EQ(w.Steps(QStringLiteral("SaveLayout")), saves);
    EXPECT_EQ(label->text(), masterdataLine);
    EXPECT_EQ(caption(1), QStringLiteral("First"));
}

TEST(UnsavedWork, ClosingAPageAsksOnlyWhenItChangedAndCancelKeepsIt)
{
    QTemporaryDir dir;
    // Each row gives the queued answers and the three outcomes. In the last row, Save is chosen
    // but no file is, and the page must stay open, since closing it then would lose the work.
    const struct {
        const char* label;
        bool edit;
        std::vector<SaveChoice> answers;
        QString file;  // the save dialog's answer; empty cancels it
        bool asked, closed, saved;
    } cases[] = {
        {"untouched", false, {}, {}, false, true, false},
        {"cancel", true, {SaveChoice::Cancel}, {}, true, false, false},
        {"discard", true, {SaveChoice::Discard}, {}, true, true, false},
        {"save", true, {SaveChoice::Save}, dir.filePath(QStringLiteral("kept.xlsx")), true, true, true},
        {"save, file dialog cancelled", true, {SaveChoice::Save}, {}, true, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        SampleWindow w;
        if (c.edit)
            RequestOneCopy(w);
        // Taken after the edit, so steps logged by typing the quantity are not counted as part of
        // the close.
        const std::size_t stepsBefore = w.log.steps.size();
        w.dialogs.saveChoices.assign(c.answers.begin(), c.answers.end());
        // The name and file are queued in every case, though only those that answer Save get as
        // far as using them.
        w.dialogs.textAnswers.push_back(QStringLiteral("Kept"));
        w.dialogs.fileAnswers.push_back(c.file);
        ClickClose(w);

        // Stops the test on a wrong count, because the block below reads the first question.
        ASSERT_EQ(w.dialogs.saveQuestions.size(), c.asked ? 1u : 0u);
        if (c.asked) {
            const SaveChangesQuestion& q = w.dialogs.saveQuestions[0];
            EXPECT_TRUE(q.text.contains(QStringLiteral("\"Layout 1\""))) << q.text.toStdString();
            EXPECT_EQ(
                QStringList({q.save, q.discard, q.cancel}),
                QStringList({QStringLiteral("Save"), QStringLiteral("Discard"), QStringLiteral("Cancel")}));
        }
        EXPECT_EQ(w.form->Controller().FindPage(1) == nullptr, c.closed);
        EXPECT_EQ(QFileInfo::exists(c.file), c.saved);
        // The question itself logs nothing: only the save and the close write their steps.
        EXPECT_EQ(w.log.steps.size() - stepsBefore, (c.saved ? 1u : 0u) + (c.closed ? 1u : 0u));
        // The total above cannot tell which kind of step was written, so the save is also counted
        // by name.
        EXPECT_EQ(w.Steps(QStringLiteral("SaveLayout")), c.saved ? 1 : 0);
    }
}

TEST(UnsavedWork, ClosingTheWindowAsksForEachChangedPageUnlessReplayOrHandoff)
{
    QTemporaryDir dir;
    // All cases start with page 1 changed; prepare then adds what sets the case apart. Where no
    // question is expected, the list of answers is empty.
    const struct {
        const char* label;
        std::function<void(SampleWindow&)> prepare;
        std::vector<SaveChoice> answers;
        int asked;
        bool closes;
    } cases[] = {
        {"cancel keeps the window", {}, {SaveChoice::Cancel}, 1, false},
        {"discard closes it", {}, {SaveChoice::Discard}, 1, true},
        {"a second changed page is asked too",
         [](SampleWindow& w) {
             // Makes layout 2 and changes it as well, so there are two pages to ask about. Discard
             // answers for the first and Cancel for the second, and that one Cancel keeps the
             // whole window open.
             w.form->Controller().NewButtonClick();
             w.Type(w.form->PageTab(2)->FindNumberBox(
                        ControlRef{ControlKind::QuantityBox, 2, w.FittingMold(), 0}),
                    QStringLiteral("1"));
         },
         {SaveChoice::Discard, SaveChoice::Cancel},
         2,
         false},
        {"saved since the change",
         [&](SampleWindow& w) {
             w.dialogs.textAnswers.push_back(QStringLiteral("Saved"));
             w.dialogs.fileAnswers.push_back(dir.filePath(QStringLiteral("saved.xlsx")));
             // Once saved, the page no longer counts as changed, so the window closes without a
             // question.
             w.form->ToolbarFileButton(ToolbarFileCommand::Save)->click();
         },
         {},
         0,
         true},
        {"replay mode",
         [](SampleWindow& w) { w.form->Controller().ArrangeForTests().state.ReplayMode = true; },
         {},
         0,
         true},
        {"the handoff's page",
         [](SampleWindow& w) {
             // The scheduler's layout id is set to page 1, the changed page, and so no question is
             // asked about it.
             MainFormState& state = w.form->Controller().ArrangeForTests().state;
             state.SchedulerMode = true;
             state.SchedulerLayoutId = 1;
         },
         {},
         0,
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        SampleWindow w;
        RequestOneCopy(w);
        // The first two cases have no prepare function, and calling an empty std::function throws.
        if (c.prepare)
            c.prepare(w);
        // Taken after prepare, which may save or type and so log steps of its own.
        const std::size_t stepsBefore = w.log.steps.size();
        w.dialogs.saveChoices.assign(c.answers.begin(), c.answers.end());
        w.form->close();
        QApplication::processEvents();
        EXPECT_EQ(static_cast<int>(w.dialogs.saveQuestions.size()), c.asked);
        EXPECT_EQ(w.form->isVisible(), !c.closes);
        // Closing the window writes no step whether it goes through or is cancelled, unlike
        // closing a single page, which logs one.
        EXPECT_EQ(w.log.steps.size(), stepsBefore);
        if (!c.closes) {
            // Matters most in the two-page case: page 1 was answered with Discard before the
            // Cancel, and it must still be there.
            EXPECT_NE(w.form->Controller().FindPage(1), nullptr);
        }
    }
}
