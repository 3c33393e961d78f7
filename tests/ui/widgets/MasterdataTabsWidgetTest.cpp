#include "tests/common/OutsidePrograms.h"
#include "tests/ui/support/UiTestDoubles.h"
#include "tests/ui/widgets/SampleWindow.h"
#include "tests/ui/widgets/WidgetTestApp.h"

#include "app/AppProfile.h"
#include "app/Settings.h"
#include "drawing/MasterdataPreview.h"
#include "ui/widgets/HvButton.h"
#include "ui/widgets/LayoutTab.h"
#include "ui/widgets/MainForm.h"
#include "ui/widgets/MasterdataEditor.h"
#include "ui/widgets/NumberBox.h"
#include "ui/widgets/SettingsTabWidget.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace {

// A form on a private copy of the sample masterdata and a private settings file, in the run's
// language; the process-wide profile and settings are restored afterwards.
class FormFixture {
public:
    explicit FormFixture(std::uint8_t language) : savedProfile_(gAppProfile), savedSettings_(gAppSettings)
    {
        WidgetTestApp();
        EXPECT_TRUE(dir_.isValid());
        EXPECT_TRUE(BuildAppProfile(gAppProfile, 0, UiLanguageFromFlag(language)));
        masterdataPath = dir_.filePath(QStringLiteral("masterdata.xlsx"));
        EXPECT_TRUE(QFile::copy(QStringLiteral(HV_SOURCE_DIR "/data/wepz/masterdata.xlsx"), masterdataPath));
        QFile::setPermissions(masterdataPath, QFile::ReadOwner | QFile::WriteOwner);
        gAppProfile.masterdataPath = masterdataPath;
        gAppSettings = AppSettings{};
        gAppSettings.settingsPath = dir_.filePath(QStringLiteral("setting.json"));
        MainFormSetup setup;
        setup.session = &session;
        setup.dialogs = &dialogs;
        form = std::make_unique<THvMainForm>(setup);
        form->resize(1400, 860);
        form->show();
        QApplication::processEvents();
    }
    ~FormFixture()
    {
        form.reset();
        gAppProfile = savedProfile_;
        gAppSettings = savedSettings_;
    }

    MasterdataEditor& Editor() { return *form->MasterdataEditorWidget(); }
    NumberBox* GridBox(MasterdataMode mode, std::int32_t record, MasterdataField field)
    {
        return Editor().FindBox(
            ControlRef{ControlKind::MasterdataBox, 0,
                       EncodeMasterdataBoxTag({mode, record, static_cast<std::int32_t>(field)})});
    }
    void Activate(TabKind kind)
    {
        form->ActivateTab(TabRef{kind});
        QApplication::processEvents();
    }
    void Shot(const QString& name)
    {
        QApplication::processEvents();
        const QString folder = QStringLiteral(HV_BINARY_DIR "/shots/ui");
        QDir().mkpath(folder);
        EXPECT_TRUE(form->grab().save(folder + QLatin1Char('/') + name));
    }

    QString masterdataPath;
    CapturingSessionLog session;
    ScriptedDialogs dialogs;
    std::unique_ptr<THvMainForm> form;

private:
    QTemporaryDir dir_;
    AppProfile savedProfile_;
    AppSettings savedSettings_;
};

// Types into the box and presses Enter, as a user would.
void TypeAndEnter(NumberBox* box, const QString& text)
{
    ASSERT_NE(box, nullptr);
    box->setFocus();
    box->selectAll();
    QTest::keyClicks(box, text);
    QTest::keyClick(box, Qt::Key_Return);
    QApplication::processEvents();
}

}  // namespace

TEST(MasterdataTabsWidget, EnterCommitsOneEditThatMarksPagesAndSaveWritesTheWorkbook)
{
    FormFixture f(0);
    f.Activate(TabKind::MoldData);
    const MasterData& masterdata = f.form->Controller().Masterdata().Data();
    EXPECT_EQ(f.Editor().StatusLabel()->text(), QStringLiteral("13 molds"));
    EXPECT_FALSE(f.Editor().SaveButton()->isEnabled());
    f.Shot(QStringLiteral("masterdata_molds.png"));

    f.session.steps.clear();
    TypeAndEnter(f.GridBox(MasterdataMode::Molds, 0, MasterdataField::MoldWeight), QStringLiteral("61,26"));
    EXPECT_EQ(f.form->Controller().Pages().MasterdataRevision(), 1);
    EXPECT_DOUBLE_EQ(masterdata.molds[0].weightKg, 61.3);
    ASSERT_EQ(f.session.steps.size(), 1u);
    EXPECT_EQ(f.session.steps[0].op, QStringLiteral("SetMasterdataValue"));
    EXPECT_EQ(f.session.steps[0].argsJson,
              QStringLiteral("{\"mode\":\"molds\",\"index\":0,\"field\":4,\"value\":61.3}"));
    EXPECT_EQ(f.form->TabControlMain->tabText(3), QStringLiteral("Layout 1 *"));
    EXPECT_EQ(f.Editor().StatusLabel()->text(), QStringLiteral("13 molds | unsaved changes"));
    EXPECT_TRUE(f.Editor().SaveButton()->isEnabled());
    EXPECT_EQ(f.Editor().SaveButton()->text(), QStringLiteral("Save *"));
    EXPECT_EQ(f.GridBox(MasterdataMode::Molds, 0, MasterdataField::MoldWeight)->text(),
              QStringLiteral("61.3"));
    // Leaving the box after Enter is no second edit.
    f.Editor().SaveButton()->setFocus();
    QApplication::processEvents();
    EXPECT_EQ(f.session.steps.size(), 1u);

    // A row click selects the record and shows it in the panel.
    QTest::mouseClick(f.Editor().RowWidget(3), Qt::LeftButton, {}, QPoint(20, 10));
    EXPECT_EQ(f.form->Controller().MasterdataEditor().SelectedGridRow, 3);
    EXPECT_EQ(f.session.steps.back().op, QStringLiteral("SelectMasterdataRow"));
    f.Shot(QStringLiteral("masterdata_molds_edited.png"));

    // Save (a replay saves without asking, so no modal dialog opens here).
    f.form->Controller().ArrangeForTests().state.ReplayMode = true;
    QTest::mouseClick(f.Editor().SaveButton(), Qt::LeftButton);
    EXPECT_FALSE(f.form->Controller().Masterdata().HasUnsavedEdits());
    EXPECT_EQ(f.Editor().StatusLabel()->text(), QStringLiteral("Saved"));
    EXPECT_FALSE(f.Editor().SaveButton()->isEnabled());
    if (hvtest::PythonAvailable()) {
        const hvtest::ProgramRun run = hvtest::RunPython(
            QStringLiteral("import sys, openpyxl\nws = openpyxl.load_workbook(sys.argv[1])['Products']\n"
                           "print(ws['H2'].value)\n"),
            {f.masterdataPath});
        EXPECT_TRUE(run.ok()) << run.err.toStdString();
        EXPECT_EQ(QString::fromUtf8(run.out).trimmed(), QStringLiteral("61.3"));
    }
}

// A value of the first data row of a sheet of the workbook, as openpyxl reads it.
QString ReadBack(const QString& path, const char* sheet, const char* column)
{
    const hvtest::ProgramRun run =
        hvtest::RunPython(QStringLiteral("import sys, openpyxl\n"
                                         "ws = openpyxl.load_workbook(sys.argv[1])[sys.argv[2]]\n"
                                         "head = [c.value for c in ws[1]]\n"
                                         "print(ws.cell(row=2, column=head.index(sys.argv[3]) + 1).value)\n"),
                          {path, QString::fromLatin1(sheet), QString::fromLatin1(column)});
    EXPECT_TRUE(run.ok()) << run.err.toStdString();
    return QString::fromUtf8(run.out).trimmed();
}

// Save writes both sheets of the workbook in the run's language; when the arm sheet went after the
// import, the mold sheet is written and the message says the workbook is partly updated.
TEST(MasterdataTabsWidget, SaveWritesBothSheetsOrSaysTheWorkbookIsPartlyUpdated)
{
    if (!hvtest::PythonAvailable())
        GTEST_SKIP() << "no python3 with openpyxl";
    for (const bool dropArmSheet : {false, true}) {
        FormFixture f(0);
        f.Activate(TabKind::MoldData);
        TypeAndEnter(f.GridBox(MasterdataMode::Molds, 0, MasterdataField::MoldWeight),
                     QStringLiteral("61,26"));
        f.Activate(TabKind::ArmData);
        TypeAndEnter(f.GridBox(MasterdataMode::Arms, 0, MasterdataField::StraightSpider),
                     QStringLiteral("2650"));
        ASSERT_EQ(f.form->Controller().Pages().MasterdataRevision(), 2);
        if (dropArmSheet) {
            const hvtest::ProgramRun cut = hvtest::RunPython(
                QStringLiteral("import sys, openpyxl\nwb = openpyxl.load_workbook(sys.argv[1])\n"
                               "del wb['Equipment']\nwb.save(sys.argv[1])\n"),
                {f.masterdataPath});
            ASSERT_TRUE(cut.ok()) << cut.err.toStdString();
        }

        f.dialogs.answers = {DialogAnswer::Yes};
        QTest::mouseClick(f.Editor().SaveButton(), Qt::LeftButton);
        EXPECT_EQ(f.dialogs.asked.size(), 1);
        EXPECT_EQ(ReadBack(f.masterdataPath, "Products", "WeightKg"), QStringLiteral("61.3"));
        if (!dropArmSheet) {
            EXPECT_TRUE(f.dialogs.messages.isEmpty()) << f.dialogs.messages.join(u'|').toStdString();
            EXPECT_EQ(ReadBack(f.masterdataPath, "Equipment", "StraightSpiderDiaMm"), QStringLiteral("2650"));
            EXPECT_EQ(f.Editor().StatusLabel()->text(), QStringLiteral("Saved"));
            EXPECT_FALSE(f.Editor().SaveButton()->isEnabled());
            continue;
        }
        ASSERT_EQ(f.dialogs.messages.size(), 1);
        // The workbook layer's reason comes in the run's language too.
        EXPECT_TRUE(f.dialogs.messages[0].startsWith(QStringLiteral(
            "The masterdata workbook has no second sheet; the spider specs were not written.")))
            << f.dialogs.messages[0].toStdString();
        EXPECT_TRUE(f.dialogs.messages[0].endsWith(QStringLiteral(
            "The workbook is partly updated: the mold specs were written, the spider/arm specs were not.")));
        EXPECT_TRUE(f.Editor().SaveButton()->isEnabled());
        EXPECT_TRUE(f.form->Controller().Masterdata().HasUnsavedEdits());
    }
}

TEST(MasterdataTabsWidget, ArmTabAndSettingsTab)
{
    FormFixture f(0);
    f.Activate(TabKind::ArmData);
    const MasterdataEditorState& editor = f.form->Controller().MasterdataEditor();
    EXPECT_EQ(editor.GridMode, 1);
    EXPECT_EQ(f.Editor().parentWidget()->objectName(), QStringLiteral("ArmDataTab"));
    QTest::mouseClick(f.Editor().RowWidget(1), Qt::LeftButton, {}, QPoint(20, 10));
    EXPECT_EQ(editor.SelectedGridRow, 1);
    f.Shot(QStringLiteral("masterdata_arms.png"));

    f.Activate(TabKind::Settings);
    SettingsTabWidget& settings = *f.form->SettingsTab();
    TypeAndEnter(settings.Box(SettingsField::MinClearance), QStringLiteral("300"));
    TypeAndEnter(settings.Box(SettingsField::TargetClearance), QStringLiteral("150"));
    const int revision = f.form->Controller().Pages().SettingsRevision();
    QTest::mouseClick(settings.ApplyButton(), Qt::LeftButton);
    EXPECT_EQ(settings.StatusLabel()->text(),
              QStringLiteral("Applied and saved: min 300 mm | target 300 mm"));
    EXPECT_EQ(f.form->Controller().Pages().SettingsRevision(), revision + 1);
    EXPECT_EQ(gAppSettings.solve.clearanceTarget, 300000);
    EXPECT_TRUE(QFile::exists(gAppSettings.settingsPath));
    TypeAndEnter(settings.Box(SettingsField::MinClearance), QStringLiteral("abc"));
    QTest::mouseClick(settings.ApplyButton(), Qt::LeftButton);
    EXPECT_EQ(settings.StatusLabel()->text(), QStringLiteral("Enter valid clearance values."));

    // The inch segment, then Apply: every length shows in inches.
    QTest::mouseClick(settings.InchSegment(), Qt::LeftButton, {}, QPoint(10, 10));
    settings.Box(SettingsField::MinClearance)->setText(QStringLiteral("300"));
    QTest::mouseClick(settings.ApplyButton(), Qt::LeftButton);
    EXPECT_TRUE(gAppSettings.qUseInches);
    EXPECT_EQ(settings.Box(SettingsField::MinClearance)->text(), QStringLiteral("11.81102"));
    f.Shot(QStringLiteral("settings_tab_inch.png"));
    gAppSettings.qUseInches = false;
}

TEST(MasterdataTabsWidget, ChineseScreens)
{
    // Pixels of the preview box within a small distance of the colour.
    const auto previewInk = [](MasterdataEditor& editor, Argb colour) {
        const QImage image = editor.PreviewBox()->grab().toImage().convertToFormat(QImage::Format_ARGB32);
        int ink = 0;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                const QRgb p = image.pixel(x, y);
                ink += std::abs(qRed(p) - qRed(colour)) + std::abs(qGreen(p) - qGreen(colour))
                           + std::abs(qBlue(p) - qBlue(colour))
                       < 40;
            }
        }
        return ink;
    };
    FormFixture f(1);
    f.Activate(TabKind::MoldData);
    f.Shot(QStringLiteral("masterdata_molds_zh.png"));
    // The selected mold's preview carries its length and height dimensions.
    EXPECT_GT(previewInk(f.Editor(), kDimSpiderOrLength), 40);
    EXPECT_GT(previewInk(f.Editor(), kDimHeight), 40);
    f.Activate(TabKind::ArmData);
    QTest::mouseClick(f.Editor().RowWidget(2), Qt::LeftButton, {}, QPoint(20, 10));
    f.Shot(QStringLiteral("masterdata_arms_zh.png"));
    // The arm's preview: the spider and envelope dimensions; a mold's height line is gone.
    EXPECT_GT(previewInk(f.Editor(), kDimSpiderOrLength), 40);
    EXPECT_GT(previewInk(f.Editor(), kDimEnvelopeOrWidth), 40);
    EXPECT_LT(previewInk(f.Editor(), kDimHeight), 5);
    f.Activate(TabKind::Settings);
    f.Shot(QStringLiteral("settings_tab_zh.png"));
}

namespace {

// Every cell of every sheet as openpyxl reads it: "Sheet!A1" -> value.
QJsonObject AllCells(const QString& path)
{
    const hvtest::ProgramRun run =
        hvtest::RunPython(QStringLiteral("import sys, json, openpyxl\nout = {}\n"
                                         "for ws in openpyxl.load_workbook(sys.argv[1]).worksheets:\n"
                                         "    for row in ws.iter_rows():\n"
                                         "        for c in row:\n"
                                         "            if c.value is not None:\n"
                                         "                out[ws.title + '!' + c.coordinate] = c.value\n"
                                         "print(json.dumps(out))\n"),
                          {path});
    EXPECT_TRUE(run.ok()) << run.err.toStdString();
    return QJsonDocument::fromJson(run.out).object();
}

// The cells whose values differ, with their new values.
QJsonObject ChangedCells(const QJsonObject& before, const QJsonObject& after)
{
    QJsonObject changed;
    for (auto it = after.begin(); it != after.end(); ++it)
        if (before.value(it.key()) != it.value())
            changed.insert(it.key(), it.value());
    for (auto it = before.begin(); it != before.end(); ++it)
        if (!after.contains(it.key()))
            changed.insert(it.key(), QJsonValue::Null);
    return changed;
}

}  // namespace

// The masterdata is the plant's record: a saved edit survives a page that kept its older copy, and
// Save Master writes the values edited on the page, and only those, after naming them.
TEST(MasterdataTabsWidget, SaveMasterWritesOnlyThePagesOwnEditsAfterNamingThem)
{
    if (!hvtest::PythonAvailable())
        GTEST_SKIP() << "no python3 with openpyxl";
    FormFixture f(0);
    const MasterData& masterdata = f.form->Controller().Masterdata().Data();
    constexpr std::int32_t kayak = 7;
    constexpr std::int32_t pallet = 8;
    ASSERT_EQ(masterdata.molds[kayak].name, QStringLiteral("Kayak"));
    ASSERT_EQ(masterdata.molds[pallet].name, QStringLiteral("Pallet"));
    const QJsonObject original = AllCells(f.masterdataPath);

    // Mold Data: Kayak 70 -> 72 kg, saved. Only that cell changes (the riser list "250/500" stays).
    f.Activate(TabKind::MoldData);
    TypeAndEnter(f.GridBox(MasterdataMode::Molds, kayak, MasterdataField::MoldWeight), QStringLiteral("72"));
    f.dialogs.answers = {DialogAnswer::Yes};
    QTest::mouseClick(f.Editor().SaveButton(), Qt::LeftButton);
    const QJsonObject saved = AllCells(f.masterdataPath);
    EXPECT_EQ(ChangedCells(original, saved), (QJsonObject{{QStringLiteral("Products!H9"), 72}}));

    // The page declines the sync: it keeps 70, and its note says its specs differ.
    f.dialogs.answers = {DialogAnswer::No};
    f.dialogs.asked.clear();
    f.form->ActivateTab(TabRef{TabKind::Layout, 1});
    QApplication::processEvents();
    ASSERT_EQ(f.dialogs.asked.size(), 1);
    EXPECT_TRUE(f.dialogs.asked[0].startsWith(QStringLiteral("Global masterdata changed")))
        << f.dialogs.asked[0].toStdString();
    const LayoutPage& page = *f.form->Controller().FindPage(1);
    EXPECT_DOUBLE_EQ(page.molds[kayak].weightKg, 70.0);
    LayoutTab& tab = *f.form->PageTab(1);
    EXPECT_TRUE(tab.SpecOverrideLabel->isVisible());
    EXPECT_FALSE(tab.SpecOverrideLabel->text().isEmpty());
    HvButton* saveMaster = f.form->ToolbarButton(ToolbarTag::SaveMaster);
    EXPECT_TRUE(f.form->ToolbarButton(ToolbarTag::Reload)->isEnabled());
    EXPECT_FALSE(saveMaster->isEnabled());  // nothing was edited on the page

    // A what-if edit on the page: Pallet 55 -> 57.5 kg.
    f.form->EditSpecsCheck->click();
    QApplication::processEvents();
    TypeAndEnter(tab.FindNumberBox(ControlRef{ControlKind::WeightBox, 1, pallet, 0}), QStringLiteral("57.5"));
    ASSERT_TRUE(saveMaster->isEnabled());

    // Declining the question writes nothing.
    f.dialogs.asked.clear();
    f.dialogs.answers = {DialogAnswer::No};
    QTest::mouseClick(saveMaster, Qt::LeftButton);
    ASSERT_EQ(f.dialogs.asked.size(), 1);
    EXPECT_EQ(
        f.dialogs.asked[0],
        QStringLiteral("Write these mold values edited on this page to the masterdata workbook "
                       "(masterdata -> page):\r\n\r\nPallet: weight 55.0 kg -> 57.5 kg\r\n\r\nContinue?"));
    EXPECT_EQ(ChangedCells(saved, AllCells(f.masterdataPath)), QJsonObject{});

    // Yes writes Pallet's weight alone; Kayak's saved 72 stays.
    f.dialogs.answers = {DialogAnswer::Yes};
    QTest::mouseClick(saveMaster, Qt::LeftButton);
    EXPECT_TRUE(f.dialogs.messages.isEmpty()) << f.dialogs.messages.join(u'|').toStdString();
    EXPECT_EQ(ChangedCells(saved, AllCells(f.masterdataPath)),
              (QJsonObject{{QStringLiteral("Products!H10"), 57.5}}));
    EXPECT_DOUBLE_EQ(masterdata.molds[kayak].weightKg, 72.0);
    EXPECT_DOUBLE_EQ(masterdata.molds[pallet].weightKg, 57.5);
    EXPECT_FALSE(saveMaster->isEnabled());
    EXPECT_TRUE(tab.SpecOverrideLabel->isVisible());  // the page still holds Kayak's 70
}

// The Spider/Arm grid shows an arm's whole riser list and takes a list in the forms the import
// reads; the save writes that cell alone, in the row's own form.
TEST(MasterdataTabsWidget, RiserListIsShownAndEditedWhole)
{
    if (!hvtest::PythonAvailable())
        GTEST_SKIP() << "no python3 with openpyxl";
    FormFixture f(0);
    const MasterData& masterdata = f.form->Controller().Masterdata().Data();
    const auto armIndex = [&](const QString& model) {
        for (std::size_t i = 0; i < masterdata.arms.size(); ++i)
            if (masterdata.arms[i].model == model && masterdata.arms[i].kind == ArmKind::Offset)
                return static_cast<std::int32_t>(i);
        return -1;
    };
    const std::int32_t twin = armIndex(QStringLiteral("RS-3800 Twin"));
    const std::int32_t la = armIndex(QStringLiteral("LA-2600"));
    ASSERT_GE(twin, 0);
    ASSERT_GE(la, 0);
    const QJsonObject original = AllCells(f.masterdataPath);

    f.Activate(TabKind::ArmData);
    NumberBox* twinRisers = f.GridBox(MasterdataMode::Arms, twin, MasterdataField::Riser);
    NumberBox* laRisers = f.GridBox(MasterdataMode::Arms, la, MasterdataField::Riser);
    ASSERT_TRUE(twinRisers && laRisers);
    EXPECT_EQ(twinRisers->text(), QStringLiteral("300,600"));
    EXPECT_EQ(laRisers->text(), QStringLiteral("250,500"));
    // The arrows would leave one number of the list: they do nothing here.
    laRisers->setFocus();
    QTest::keyClick(laRisers, Qt::Key_Up);
    EXPECT_EQ(masterdata.arms[static_cast<std::size_t>(la)].offsetRiserHeights,
              (std::vector<Length>{250000, 500000}));

    TypeAndEnter(laRisers, QStringLiteral("250/600"));
    EXPECT_EQ(masterdata.arms[static_cast<std::size_t>(la)].offsetRiserHeights,
              (std::vector<Length>{250000, 600000}));
    EXPECT_EQ(laRisers->text(), QStringLiteral("250,600"));
    TypeAndEnter(twinRisers, QStringLiteral("abc"));  // refused: the list stays
    EXPECT_EQ(twinRisers->text(), QStringLiteral("300,600"));
    EXPECT_EQ(masterdata.arms[static_cast<std::size_t>(twin)].offsetRiserHeights,
              (std::vector<Length>{300000, 600000}));

    f.dialogs.answers = {DialogAnswer::Yes};
    QTest::mouseClick(f.Editor().SaveButton(), Qt::LeftButton);
    EXPECT_TRUE(f.dialogs.messages.isEmpty()) << f.dialogs.messages.join(u'|').toStdString();
    EXPECT_EQ(ChangedCells(original, AllCells(f.masterdataPath)),
              (QJsonObject{{QStringLiteral("Equipment!I4"), QStringLiteral("250/600")}}));
}

// A plant's masterdata of hundreds of molds: the grid makes the rows in view, and any other row
// the moment it scrolls into view or one of its boxes is asked for, with every column as wide as
// its widest value in any row.
TEST(MasterdataTabsWidget, ALargeGridMakesItsRowsAsTheyAreNeeded)
{
    constexpr int kMolds = 600;
    SampleWindow w(0, false, [](MainController& controller) {
        controller.Hooks().loadMasterdata = [](const QString& path) {
            MasterData data = SampleGrownTo(path, kMolds);
            data.molds.back().weightKg = 99999.0;  // the widest weight, in the last row only
            return data;
        };
    });
    w.form->ActivateTab(TabRef{TabKind::MoldData});
    QApplication::processEvents();
    MasterdataEditor& editor = *w.form->MasterdataEditorWidget();
    const auto boxOf = [](std::int32_t record, MasterdataField field) {
        return ControlRef{
            ControlKind::MasterdataBox, 0,
            EncodeMasterdataBoxTag({MasterdataMode::Molds, record, static_cast<std::int32_t>(field)})};
    };
    const auto made = [&](std::int32_t record) {
        return editor.GridContent()->findChild<NumberBox*>(
                   QStringLiteral("MasterdataBox%1").arg(boxOf(record, MasterdataField::MoldWeight).index))
               != nullptr;
    };
    const int boxes = static_cast<int>(editor.GridContent()->findChildren<NumberBox*>().size());
    EXPECT_GT(boxes, 5 * 10);
    EXPECT_LT(boxes, 5 * 100);
    EXPECT_TRUE(made(0));
    EXPECT_FALSE(made(kMolds - 1));

    // Scrolled to the end: the last row is made where the viewport shows it.
    auto* scroll = editor.findChild<QScrollArea*>(QStringLiteral("MasterdataGridScroll"));
    ASSERT_NE(scroll, nullptr);
    scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
    QApplication::processEvents();
    ASSERT_TRUE(made(kMolds - 1));
    QWidget* last = editor.RowWidget(kMolds - 1);
    const QRect inView(last->mapTo(scroll->viewport(), QPoint(0, 0)), last->size());
    EXPECT_TRUE(scroll->viewport()->rect().contains(inView));

    // A row never shown: its boxes are made when asked for, and an edit there is that mold's.
    ASSERT_FALSE(made(300));
    NumberBox* weight = editor.FindBox(boxOf(300, MasterdataField::MoldWeight));
    ASSERT_NE(weight, nullptr);
    EXPECT_DOUBLE_EQ(weight->Model().value, w.form->Controller().Masterdata().Data().molds[300].weightKg);
    const NumberBox* widest = editor.FindBox(boxOf(kMolds - 1, MasterdataField::MoldWeight));
    EXPECT_EQ(widest->text(), QStringLiteral("99999.0"));
    EXPECT_EQ(weight->width(), widest->width());
    EXPECT_GE(weight->width(), weight->WidthShowing(widest->text()));
    scroll->ensureWidgetVisible(weight);
    w.Type(weight, QStringLiteral("77,5"));
    EXPECT_DOUBLE_EQ(w.form->Controller().Masterdata().Data().molds[300].weightKg, 77.5);
    EXPECT_EQ(w.log.steps.back().argsJson,
              QStringLiteral("{\"mode\":\"molds\",\"index\":300,\"field\":4,\"value\":77.5}"));

    // A click on a row made late selects its record.
    QTest::mouseClick(editor.RowWidget(301), Qt::LeftButton, {}, QPoint(20, 10));
    EXPECT_EQ(w.form->Controller().MasterdataEditor().SelectedGridRow, 301);
}
