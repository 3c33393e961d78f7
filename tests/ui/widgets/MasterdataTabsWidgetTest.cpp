#include "tests/common/OutsidePrograms.h"
#include "tests/ui/support/UiTestDoubles.h"
#include "tests/ui/widgets/OutsideWorkbookEdits.h"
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
#include "ui/widgets/QtDialogs.h"
#include "ui/widgets/SettingsTabWidget.h"
#include "workbooks/MasterdataLoad.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string_view>

namespace {

// A form on a private copy of the sample masterdata and a private settings file, in the run's
// language.
class FormFixture {
public:
    // `prepare` changes the masterdata copy before the form reads it.
    explicit FormFixture(std::uint8_t language, const std::function<void(const QString&)>& prepare = {})
    {
        WidgetTestApp();
        EXPECT_TRUE(dir_.isValid());
        MainFormSetup setup;
        EXPECT_TRUE(BuildAppProfile(setup.profile, 0, UiLanguageFromFlag(language)));
        masterdataPath = dir_.filePath(QStringLiteral("masterdata.xlsx"));
        EXPECT_TRUE(QFile::copy(QStringLiteral(HV_SOURCE_DIR "/data/wepz/masterdata.xlsx"), masterdataPath));
        QFile::setPermissions(masterdataPath, QFile::ReadOwner | QFile::WriteOwner);
        if (prepare)
            prepare(masterdataPath);
        setup.profile.masterdataPath = masterdataPath;
        setup.settings.settingsPath = dir_.filePath(QStringLiteral("setting.json"));
        setup.session = &session;
        setup.dialogs = &dialogs;
        form = std::make_unique<THvMainForm>(setup);
        form->resize(1400, 860);
        form->show();
        QApplication::processEvents();
    }
    ~FormFixture() { form.reset(); }  // before the folder it saves into goes

    MasterdataEditor& Editor() { return *form->MasterdataEditorWidget(); }
    NumberBox* GridBox(MasterdataMode mode, std::int32_t record, MasterdataField field)
    {
        return Editor().FindBox(
            MasterdataBoxRef(ControlKind::MasterdataBox, {mode, record, static_cast<std::int32_t>(field)}));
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
    EXPECT_EQ(f.form->Controller().Masterdata().Revision(), 2);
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
        ASSERT_EQ(f.form->Controller().Masterdata().Revision(), 3);
        if (dropArmSheet) {
            const hvtest::ProgramRun cut = hvtest::RunPython(
                QStringLiteral("import sys, openpyxl\nwb = openpyxl.load_workbook(sys.argv[1])\n"
                               "del wb['Equipment']\nwb.save(sys.argv[1])\n"),
                {f.masterdataPath});
            ASSERT_TRUE(cut.ok()) << cut.err.toStdString();
        }

        // The sheet cut by another program: the save asks before it writes over that change too.
        f.dialogs.answers = {DialogAnswer::Yes, DialogAnswer::Yes};
        QTest::mouseClick(f.Editor().SaveButton(), Qt::LeftButton);
        EXPECT_EQ(f.dialogs.asked.size(), dropArmSheet ? 2 : 1);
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
    EXPECT_EQ(editor.GridMode, MasterdataMode::Arms);
    EXPECT_EQ(f.Editor().parentWidget()->objectName(), QStringLiteral("ArmDataTab"));
    QTest::mouseClick(f.Editor().RowWidget(1), Qt::LeftButton, {}, QPoint(20, 10));
    EXPECT_EQ(editor.SelectedGridRow, 1);
    f.Shot(QStringLiteral("masterdata_arms.png"));

    f.Activate(TabKind::Settings);
    SettingsTabWidget& settings = *f.form->SettingsTab();
    // Enter applies the tab's values as Apply does; Apply once more saves them again, changing nothing.
    const int revision = f.form->Controller().Settings().Revision();
    TypeAndEnter(settings.Box(SettingsField::MinClearance), QStringLiteral("300"));
    TypeAndEnter(settings.Box(SettingsField::TargetClearance), QStringLiteral("150"));
    EXPECT_EQ(settings.StatusLabel()->text(),
              QStringLiteral("Applied and saved: min 300 mm | target 300 mm"));
    EXPECT_EQ(f.form->Controller().Settings().Revision(), revision + 1);
    QTest::mouseClick(settings.ApplyButton(), Qt::LeftButton);
    EXPECT_EQ(settings.StatusLabel()->text(),
              QStringLiteral("Applied and saved: min 300 mm | target 300 mm"));
    EXPECT_EQ(f.form->Controller().Settings().Revision(), revision + 1);
    const AppSettings& applied = f.form->Controller().Settings().Settings();
    EXPECT_EQ(applied.solve.clearanceTarget, 300000);
    EXPECT_TRUE(QFile::exists(applied.settingsPath));
    TypeAndEnter(settings.Box(SettingsField::MinClearance), QStringLiteral("abc"));
    QTest::mouseClick(settings.ApplyButton(), Qt::LeftButton);
    EXPECT_EQ(settings.StatusLabel()->text(), QStringLiteral("Enter valid clearance values."));

    // The inch segment, then Apply: every length shows in inches.
    QTest::mouseClick(settings.InchSegment(), Qt::LeftButton, {}, QPoint(10, 10));
    settings.Box(SettingsField::MinClearance)->setText(QStringLiteral("300"));
    QTest::mouseClick(settings.ApplyButton(), Qt::LeftButton);
    EXPECT_TRUE(applied.qUseInches);
    EXPECT_EQ(settings.Box(SettingsField::MinClearance)->text(), QStringLiteral("11.81102"));
    f.Shot(QStringLiteral("settings_tab_inch.png"));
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
    const QJsonObject original = hvtest::OpenpyxlCells(f.masterdataPath);

    // Mold Data: Kayak 70 -> 72 kg, saved. Only that cell changes (the riser list "250/500" stays).
    f.Activate(TabKind::MoldData);
    TypeAndEnter(f.GridBox(MasterdataMode::Molds, kayak, MasterdataField::MoldWeight), QStringLiteral("72"));
    f.dialogs.answers = {DialogAnswer::Yes};
    QTest::mouseClick(f.Editor().SaveButton(), Qt::LeftButton);
    const QJsonObject saved = hvtest::OpenpyxlCells(f.masterdataPath);
    EXPECT_EQ(hvtest::ChangedCells(original, saved), (QJsonObject{{QStringLiteral("Products!H9"), 72}}));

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
    // Nothing was edited on the page, so Save Master is off and the note does not offer it.
    EXPECT_EQ(
        tab.SpecOverrideLabel->text(),
        QStringLiteral("This page keeps older specs than the masterdata: Reload takes the masterdata's."));
    HvButton* saveMaster = f.form->ToolbarButton(ToolbarTag::SaveMaster);
    EXPECT_TRUE(f.form->ToolbarButton(ToolbarTag::Reload)->isEnabled());
    EXPECT_FALSE(saveMaster->isEnabled());  // nothing was edited on the page

    // A what-if edit on the page: Pallet 55 -> 57.5 kg.
    f.form->EditSpecsCheck->click();
    QApplication::processEvents();
    TypeAndEnter(tab.FindNumberBox(ControlRef{ControlKind::WeightBox, 1, pallet, 0}), QStringLiteral("57.5"));
    ASSERT_TRUE(saveMaster->isEnabled());
    EXPECT_EQ(tab.SpecOverrideLabel->text(),
              QStringLiteral("Local spec override: Reload discards; Save Master writes to masterdata."));

    // Declining the question writes nothing.
    f.dialogs.asked.clear();
    f.dialogs.answers = {DialogAnswer::No};
    QTest::mouseClick(saveMaster, Qt::LeftButton);
    ASSERT_EQ(f.dialogs.asked.size(), 1);
    EXPECT_EQ(
        f.dialogs.asked[0],
        QStringLiteral("Write these mold values edited on this page to the masterdata workbook "
                       "(masterdata -> page):\r\n\r\nPallet: weight 55.0 kg -> 57.5 kg\r\n\r\nContinue?"));
    EXPECT_EQ(hvtest::ChangedCells(saved, hvtest::OpenpyxlCells(f.masterdataPath)), QJsonObject{});

    // Yes writes Pallet's weight alone; Kayak's saved 72 stays.
    f.dialogs.answers = {DialogAnswer::Yes};
    QTest::mouseClick(saveMaster, Qt::LeftButton);
    EXPECT_TRUE(f.dialogs.messages.isEmpty()) << f.dialogs.messages.join(u'|').toStdString();
    EXPECT_EQ(hvtest::ChangedCells(saved, hvtest::OpenpyxlCells(f.masterdataPath)),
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
    const QJsonObject original = hvtest::OpenpyxlCells(f.masterdataPath);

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
    EXPECT_EQ(hvtest::ChangedCells(original, hvtest::OpenpyxlCells(f.masterdataPath)),
              (QJsonObject{{QStringLiteral("Equipment!I4"), QStringLiteral("250/600")}}));
}

// Whether the widget shows its text whole, or holds it in its tooltip.
::testing::AssertionResult ShownWhole(const QWidget* widget, const QString& text, int needed)
{
    if (needed <= widget->width() || widget->toolTip() == text)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "\"" << text.toStdString() << "\" needs " << needed << " px of " << widget->width();
}

// Every value of the grids, the grids' Arm column and the detail form's labels show whole (a list
// longer than its column in its box's tooltip), also once edited to the longest value a box takes;
// at the window's smallest size each grid keeps a few rows in sight.
TEST(MasterdataTabsWidget, GridsAndTheDetailFormShowTheirTextsWhole)
{
    FormFixture f(0);
    const auto checkShownWhole = [&](const char* tab) {
        SCOPED_TRACE(tab);
        for (const NumberBox* box : f.Editor().GridContent()->findChildren<NumberBox*>())
            EXPECT_TRUE(ShownWhole(box, box->text(), box->WidthShowing(box->text())));
        for (const QLabel* label : f.Editor().findChildren<QLabel*>()) {
            if (!label->isVisible() || label->text().isEmpty() || label->maximumWidth() == QWIDGETSIZE_MAX)
                continue;  // the name column stretches, each name with its own tooltip rule
            EXPECT_TRUE(
                ShownWhole(label, label->text(), label->fontMetrics().horizontalAdvance(label->text())));
        }
    };
    f.Activate(TabKind::MoldData);
    checkShownWhole("molds");
    NumberBox* weight = f.GridBox(MasterdataMode::Molds, 0, MasterdataField::MoldWeight);
    TypeAndEnter(weight, QStringLiteral("99999"));
    EXPECT_EQ(weight->text(), QStringLiteral("99999.0"));
    EXPECT_LE(weight->WidthShowing(weight->text()), weight->width());

    f.Activate(TabKind::ArmData);
    checkShownWhole("arms");
    const std::vector<ArmModel>& arms = f.form->Controller().Masterdata().Data().arms;
    const auto offset =
        std::find_if(arms.begin(), arms.end(), [](const ArmModel& arm) { return IsOffsetArm(arm); });
    ASSERT_NE(offset, arms.end());
    const auto record = static_cast<std::int32_t>(offset - arms.begin());
    QTest::mouseClick(f.Editor().RowWidget(record), Qt::LeftButton, {}, QPoint(20, 10));
    QApplication::processEvents();
    checkShownWhole("an offset arm's form");
    NumberBox* risers = f.GridBox(MasterdataMode::Arms, record, MasterdataField::Riser);
    TypeAndEnter(risers, QStringLiteral("250,400,550,700,850"));
    EXPECT_EQ(risers->text(), QStringLiteral("250,400,550,700,850"));
    EXPECT_TRUE(ShownWhole(risers, risers->text(), risers->WidthShowing(risers->text())));

    f.form->resize(f.form->minimumSizeHint().expandedTo(f.form->minimumSize()));
    QApplication::processEvents();
    const auto* scroll = f.Editor().findChild<QScrollArea*>(QStringLiteral("MasterdataGridScroll"));
    ASSERT_NE(scroll, nullptr);
    constexpr int kHeaderAndThreeRows = 26 + 3 * 27;
    for (const TabKind tab : {TabKind::ArmData, TabKind::MoldData}) {
        f.Activate(tab);
        EXPECT_GE(scroll->viewport()->height(), kHeaderAndThreeRows);
    }
    f.Shot(QStringLiteral("masterdata-smallest.png"));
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
        return MasterdataBoxRef(ControlKind::MasterdataBox,
                                {MasterdataMode::Molds, record, static_cast<std::int32_t>(field)});
    };
    const auto made = [&](std::int32_t record) {
        const MasterdataBoxTag weight{MasterdataMode::Molds, record,
                                      static_cast<std::int32_t>(MasterdataField::MoldWeight)};
        return editor.GridContent()->findChild<NumberBox*>(MasterdataBoxName(weight)) != nullptr;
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

namespace {

constexpr std::int32_t kWaterTank500 = 0;  // Products row 2, weight 60 kg

// LA-2600: Equipment row 4, risers "250/500".
std::int32_t La2600(const FormFixture& f)
{
    const std::vector<ArmModel>& arms = f.form->Controller().Masterdata().Data().arms;
    for (std::size_t i = 0; i < arms.size(); ++i)
        if (arms[i].model == QStringLiteral("LA-2600"))
            return static_cast<std::int32_t>(i);
    return -1;
}

// What waits unsaved when the run is to end.
enum class Pending : std::uint8_t { MoldData, SpiderArm, Page, Nothing };
// How the user (or the system) tries to end it.
enum class Ending : std::uint8_t { CloseWindow, Reload, Sigterm };

void MakePending(FormFixture& f, Pending pending)
{
    switch (pending) {
    case Pending::MoldData:
        f.Activate(TabKind::MoldData);
        TypeAndEnter(f.GridBox(MasterdataMode::Molds, kWaterTank500, MasterdataField::MoldWeight),
                     QStringLiteral("61"));
        break;
    case Pending::SpiderArm:
        f.Activate(TabKind::ArmData);
        TypeAndEnter(f.GridBox(MasterdataMode::Arms, La2600(f), MasterdataField::Riser),
                     QStringLiteral("250/600"));
        break;
    case Pending::Page: {
        f.form->ActivateTab(TabRef{TabKind::Layout, 1});
        LayoutTab& tab = *f.form->PageTab(1);
        TypeAndEnter(tab.FindNumberBox(ControlRef{ControlKind::QuantityBox, 1, kWaterTank500, 0}),
                     QStringLiteral("1"));
        break;
    }
    case Pending::Nothing: break;
    }
}

}  // namespace

// Unsaved work meets every way the run may end: a question where something would be thrown away,
// none where nothing is, and a termination signal ends the run at once, asking nothing and saving
// nothing. The workbook afterwards holds exactly what the user chose.
TEST(MasterdataUnsavedWork, EveryEndingAsksOrEndsAsTheUserChose)
{
    if (!hvtest::PythonAvailable())
        GTEST_SKIP() << "no python3 with openpyxl";
    const QJsonObject weight61{{QStringLiteral("Products!H2"), 61}};
    const QJsonObject risers600{{QStringLiteral("Equipment!I4"), QStringLiteral("250/600")}};
    const QString masterdataQuestion = QStringLiteral("The masterdata has changes that are not saved");
    const QString pageQuestion = QStringLiteral("The layout \"Layout 1\" has changes that are not saved");
    const struct {
        const char* label;
        Pending pending;
        Ending ending;
        std::vector<SaveChoice> answers;
        QString question;  // the start of the one question asked; empty: none
        QString listed;  // a line the question lists
        bool ended;  // the window closed, or the run ended
        QJsonObject written;  // the cells the workbook changed
    } cases[] = {
        {"mold data, close, save",
         Pending::MoldData,
         Ending::CloseWindow,
         {SaveChoice::Save},
         masterdataQuestion,
         QStringLiteral("Water tank 500 L: weight 60.0 kg -> 61.0 kg"),
         true,
         weight61},
        {"mold data, close, discard",
         Pending::MoldData,
         Ending::CloseWindow,
         {SaveChoice::Discard},
         masterdataQuestion,
         QString(),
         true,
         {}},
        {"mold data, close, cancel",
         Pending::MoldData,
         Ending::CloseWindow,
         {SaveChoice::Cancel},
         masterdataQuestion,
         QString(),
         false,
         {}},
        {"mold data, reload", Pending::MoldData, Ending::Reload, {}, QString(), QString(), false, {}},
        {"mold data, SIGTERM", Pending::MoldData, Ending::Sigterm, {}, QString(), QString(), true, {}},
        {"spider/arm, close, save",
         Pending::SpiderArm,
         Ending::CloseWindow,
         {SaveChoice::Save},
         masterdataQuestion,
         QStringLiteral("LA-2600: risers 250 / 500 mm -> 250 / 600 mm"),
         true,
         risers600},
        {"spider/arm, close, discard",
         Pending::SpiderArm,
         Ending::CloseWindow,
         {SaveChoice::Discard},
         masterdataQuestion,
         QString(),
         true,
         {}},
        {"spider/arm, close, cancel",
         Pending::SpiderArm,
         Ending::CloseWindow,
         {SaveChoice::Cancel},
         masterdataQuestion,
         QString(),
         false,
         {}},
        {"spider/arm, reload", Pending::SpiderArm, Ending::Reload, {}, QString(), QString(), false, {}},
        {"spider/arm, SIGTERM", Pending::SpiderArm, Ending::Sigterm, {}, QString(), QString(), true, {}},
        {"page, close, discard",
         Pending::Page,
         Ending::CloseWindow,
         {SaveChoice::Discard},
         pageQuestion,
         QString(),
         true,
         {}},
        {"page, close, cancel",
         Pending::Page,
         Ending::CloseWindow,
         {SaveChoice::Cancel},
         pageQuestion,
         QString(),
         false,
         {}},
        {"page, reload", Pending::Page, Ending::Reload, {}, QString(), QString(), false, {}},
        {"page, SIGTERM", Pending::Page, Ending::Sigterm, {}, QString(), QString(), true, {}},
        {"nothing, close", Pending::Nothing, Ending::CloseWindow, {}, QString(), QString(), true, {}},
        {"nothing, reload", Pending::Nothing, Ending::Reload, {}, QString(), QString(), false, {}},
        {"nothing, SIGTERM", Pending::Nothing, Ending::Sigterm, {}, QString(), QString(), true, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        FormFixture f(0);
        const QJsonObject original = hvtest::OpenpyxlCells(f.masterdataPath);
        MakePending(f, c.pending);
        const bool masterdataPending = c.pending == Pending::MoldData || c.pending == Pending::SpiderArm;
        ASSERT_EQ(f.form->Controller().Masterdata().HasUnsavedEdits(), masterdataPending);
        f.dialogs.saveChoices.assign(c.answers.begin(), c.answers.end());
        f.dialogs.answers = {DialogAnswer::No};  // a sync question on the way keeps the page's copy
        f.dialogs.asked.clear();
        f.session.debugLines.clear();

        bool ended = false;
        switch (c.ending) {
        case Ending::CloseWindow:
            f.form->close();
            QApplication::processEvents();
            ended = !f.form->isVisible();
            break;
        case Ending::Reload: {
            f.form->ActivateTab(TabRef{TabKind::Layout, 1});
            QApplication::processEvents();
            HvButton* reload = f.form->ToolbarButton(ToolbarTag::Reload);
            // Enabled when the page kept mold values the masterdata no longer holds.
            EXPECT_EQ(reload->isEnabled(), c.pending == Pending::MoldData);
            reload->click();
            QApplication::processEvents();
            // What the page now holds is what the masterdata holds, saved or not.
            EXPECT_EQ(f.form->Controller().FindPage(1)->molds,
                      f.form->Controller().Masterdata().Data().molds);
            break;
        }
        case Ending::Sigterm:
            EXPECT_EQ(f.form->Controller().EndOnTerminationSignal(), 0);
            ended = f.session.ends == 1;
            ASSERT_EQ(f.session.debugLines.size(), 1);
            EXPECT_TRUE(
                f.session.debugLines[0].startsWith(QStringLiteral("Termination signal: the run ends;")))
                << f.session.debugLines[0].toStdString();
            EXPECT_EQ(f.session.debugLines[0].contains(QStringLiteral("unsaved work discarded")),
                      c.pending != Pending::Nothing)
                << f.session.debugLines[0].toStdString();
            break;
        }

        EXPECT_EQ(ended, c.ended);
        if (c.question.isEmpty()) {
            EXPECT_TRUE(f.dialogs.saveQuestions.empty()) << f.dialogs.saveQuestions[0].text.toStdString();
        } else {
            ASSERT_EQ(f.dialogs.saveQuestions.size(), 1u);
            EXPECT_TRUE(f.dialogs.saveQuestions[0].text.startsWith(c.question))
                << f.dialogs.saveQuestions[0].text.toStdString();
            EXPECT_TRUE(f.dialogs.saveQuestions[0].text.contains(c.listed))
                << f.dialogs.saveQuestions[0].text.toStdString();
        }
        EXPECT_TRUE(f.dialogs.messages.isEmpty()) << f.dialogs.messages.join(u'|').toStdString();
        EXPECT_EQ(hvtest::ChangedCells(original, hvtest::OpenpyxlCells(f.masterdataPath)), c.written);
        // Cancel and Reload keep every edit, still unsaved; a save leaves none.
        if (!c.ended) {
            EXPECT_EQ(f.form->Controller().Masterdata().HasUnsavedEdits(), masterdataPending);
        }
        if (!c.written.isEmpty()) {
            EXPECT_FALSE(f.form->Controller().Masterdata().HasUnsavedEdits());
        }
    }

    // The close question as the window shows it, over the tab it speaks of.
    FormFixture f(0);
    MakePending(f, Pending::MoldData);
    MakePending(f, Pending::SpiderArm);
    f.form->close();
    QApplication::processEvents();
    ASSERT_EQ(f.dialogs.saveQuestions.size(), 1u);
    EXPECT_EQ(f.form->TabControlMain->currentWidget(), f.Editor().parentWidget());
    QtDialogs shown(f.form.get());
    QTimer::singleShot(0, [&] {
        QWidget* dialog = QApplication::activeModalWidget();
        ASSERT_NE(dialog, nullptr);
        QDir().mkpath(QStringLiteral(HV_BINARY_DIR "/shots/ui"));
        QPixmap shot = f.form->grab();
        QPainter painter(&shot);
        painter.drawPixmap((shot.width() - dialog->width()) / 2, (shot.height() - dialog->height()) / 2,
                           dialog->grab());
        painter.end();
        shot.save(QStringLiteral(HV_BINARY_DIR "/shots/ui/masterdata_close_question.png"));
        dialog->close();
    });
    EXPECT_EQ(shown.AskSaveChanges(f.dialogs.saveQuestions[0]), SaveChoice::Cancel);
}

// Every value the masterdata tabs refuse says why on the tab's status line (and its tooltip), and
// the box shows the value kept; an accepted value clears it.
TEST(MasterdataUnsavedWork, RefusedValuesSayWhyWhereTheUserLooks)
{
    FormFixture f(0);
    const MasterData& data = f.form->Controller().Masterdata().Data();
    const std::int32_t kLa2600 = La2600(f);
    ASSERT_GE(kLa2600, 0);
    const struct {
        MasterdataMode mode;
        std::int32_t record;
        MasterdataField field;
        const char* typed;
        QString status;  // the status line after Enter
        QString shown;  // the box after Enter
    } cases[] = {
        {MasterdataMode::Arms, kLa2600, MasterdataField::Riser, "0",
         QStringLiteral("LA-2600 risers not changed: \"0\" holds no height above 0, and an offset arm needs "
                        "at least one riser."),
         QStringLiteral("250,500")},
        {MasterdataMode::Arms, kLa2600, MasterdataField::Riser, "300;x",
         QStringLiteral("LA-2600 risers not changed: \"300;x\" is not a list of heights such as 250/500."),
         QStringLiteral("250,500")},
        {MasterdataMode::Arms, kLa2600, MasterdataField::Riser, "abc",
         QStringLiteral("LA-2600 risers not changed: \"abc\" is not a number."), QStringLiteral("250,500")},
        {MasterdataMode::Arms, kLa2600, MasterdataField::Riser, "",
         QStringLiteral("LA-2600 risers not changed: the box is empty."), QStringLiteral("250,500")},
        {MasterdataMode::Arms, kLa2600, MasterdataField::Riser, "-5",
         QStringLiteral("LA-2600 risers not changed: \"-5\" is below 0 mm."), QStringLiteral("250,500")},
        {MasterdataMode::Arms, kLa2600, MasterdataField::Riser, "99999",
         QStringLiteral("LA-2600 risers not changed: \"99999\" is above 20000 mm."),
         QStringLiteral("250,500")},
        {MasterdataMode::Arms, kLa2600, MasterdataField::Riser, "250/600",
         QStringLiteral("4 arms | unsaved changes"), QStringLiteral("250,600")},
        {MasterdataMode::Molds, kWaterTank500, MasterdataField::MoldWeight, "-5",
         QStringLiteral("Water tank 500 L weight not changed: \"-5\" is below 0 kg."),
         QStringLiteral("60.0")},
        {MasterdataMode::Molds, kWaterTank500, MasterdataField::MoldWeight, "abc",
         QStringLiteral("Water tank 500 L weight not changed: \"abc\" is not a number."),
         QStringLiteral("60.0")},
        {MasterdataMode::Molds, kWaterTank500, MasterdataField::MoldWeight, "1e300",
         QStringLiteral("Water tank 500 L weight not changed: \"1e300\" is above 99999 kg."),
         QStringLiteral("60.0")},
        {MasterdataMode::Molds, kWaterTank500, MasterdataField::MoldWeight, "0",
         QStringLiteral(
             "Water tank 500 L weight not changed: a weight must be above 0 kg, or the mold cannot "
             "be planned."),
         QStringLiteral("60.0")},
        {MasterdataMode::Molds, kWaterTank500, MasterdataField::MoldLength, "99999",
         QStringLiteral("Water tank 500 L length not changed: \"99999\" is above 20000 mm."),
         QStringLiteral("850")},
        {MasterdataMode::Molds, kWaterTank500, MasterdataField::MoldWeight, "61,5",
         QStringLiteral("13 molds | unsaved changes"), QStringLiteral("61.5")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        f.Activate(c.mode == MasterdataMode::Arms ? TabKind::ArmData : TabKind::MoldData);
        NumberBox* box = f.GridBox(c.mode, c.record, c.field);
        box->setFocus();
        box->selectAll();
        QTest::keyClick(box, Qt::Key_Backspace);
        QTest::keyClicks(box, QString::fromLatin1(c.typed));
        QTest::keyClick(box, Qt::Key_Return);
        QApplication::processEvents();
        QLabel* status = f.Editor().StatusLabel();
        EXPECT_EQ(status->text().toStdString(), c.status.toStdString());
        EXPECT_EQ(box->text().toStdString(), c.shown.toStdString());
        const bool refused = !c.status.contains(QStringLiteral("unsaved changes"));
        EXPECT_EQ(status->toolTip().toStdString(), (refused ? c.status : QString()).toStdString());
        if (std::string_view(c.typed) == "0" && c.mode == MasterdataMode::Arms) {
            EXPECT_EQ(data.arms[static_cast<std::size_t>(kLa2600)].offsetRiserHeights,
                      (std::vector<Length>{250000, 500000}));
            f.Shot(QStringLiteral("masterdata_refused_riser.png"));
        }
    }
    EXPECT_DOUBLE_EQ(data.molds[kWaterTank500].weightKg, 61.5);
    // The two accepted values only.
    EXPECT_EQ(
        std::count_if(f.session.steps.begin(), f.session.steps.end(),
                      [](const LoggedStep& step) { return step.op == QStringLiteral("SetMasterdataValue"); }),
        2);
}

// The Save question lists each value it writes (first 20, the rest counted); Ctrl+S on a masterdata
// tab is that Save; after Save Master the grid shows what the workbook holds.
TEST(MasterdataUnsavedWork, SaveListsItsValuesAndTheGridFollowsSaveMaster)
{
    if (!hvtest::PythonAvailable())
        GTEST_SKIP() << "no python3 with openpyxl";
    FormFixture f(0);
    const MasterData& data = f.form->Controller().Masterdata().Data();
    const QJsonObject original = hvtest::OpenpyxlCells(f.masterdataPath);
    f.Activate(TabKind::MoldData);
    for (std::int32_t i = 0; i < 13; ++i) {
        TypeAndEnter(f.GridBox(MasterdataMode::Molds, i, MasterdataField::MoldCount), QStringLiteral("9"));
        TypeAndEnter(f.GridBox(MasterdataMode::Molds, i, MasterdataField::MoldWeight), QStringLiteral("77"));
    }
    // 26 values: 20 listed, 6 counted. Ctrl+S on the tab asks the tab's own question.
    f.dialogs.answers = {DialogAnswer::No};
    QTest::keyClick(f.form.get(), Qt::Key_S, Qt::ControlModifier);
    QApplication::processEvents();
    ASSERT_EQ(f.dialogs.asked.size(), 1);
    const QString question = f.dialogs.asked[0];
    EXPECT_TRUE(
        question.startsWith(QStringLiteral("Write these masterdata values to masterdata.xlsx (saved -> new):"
                                           "\r\n\r\nWater tank 500 L: weight 60.0 kg -> 77.0 kg\r\n"
                                           "Water tank 500 L: mold count 4 -> 9\r\n")))
        << question.toStdString();
    EXPECT_TRUE(question.endsWith(QStringLiteral("\r\n... and 6 more\r\n\r\nContinue?")))
        << question.toStdString();
    EXPECT_EQ(question.count(QStringLiteral(" -> ")), 1 + 20);  // the heading's and the values'
    EXPECT_FALSE(f.dialogs.messages.contains(QStringLiteral("Please select a layout page first.")));
    EXPECT_EQ(hvtest::ChangedCells(original, hvtest::OpenpyxlCells(f.masterdataPath)), QJsonObject{});
    f.dialogs.answers = {DialogAnswer::Yes};
    QTest::keyClick(f.form.get(), Qt::Key_S, Qt::ControlModifier);
    QApplication::processEvents();
    EXPECT_EQ(hvtest::ChangedCells(original, hvtest::OpenpyxlCells(f.masterdataPath)).size(), 26);
    EXPECT_FALSE(f.form->Controller().Masterdata().HasUnsavedEdits());
    // Nothing left: Ctrl+S says so on the status line and asks nothing.
    QTest::keyClick(f.form.get(), Qt::Key_S, Qt::ControlModifier);
    QApplication::processEvents();
    EXPECT_EQ(f.dialogs.asked.size(), 2);
    EXPECT_EQ(f.Editor().StatusLabel()->text(), QStringLiteral("No masterdata changes to save"));

    // Save Master from the page: a what-if weight of Water tank 1000 L, 95 -> 97.
    constexpr std::int32_t tank1000 = 1;
    f.dialogs.answers = {DialogAnswer::Yes};  // the sync question: the page takes the saved values
    f.form->ActivateTab(TabRef{TabKind::Layout, 1});
    QApplication::processEvents();
    f.form->EditSpecsCheck->click();
    QApplication::processEvents();
    LayoutTab& tab = *f.form->PageTab(1);
    TypeAndEnter(tab.FindNumberBox(ControlRef{ControlKind::WeightBox, 1, tank1000, 0}), QStringLiteral("97"));
    f.dialogs.answers = {DialogAnswer::Yes};
    QTest::mouseClick(f.form->ToolbarButton(ToolbarTag::SaveMaster), Qt::LeftButton);
    EXPECT_DOUBLE_EQ(data.molds[tank1000].weightKg, 97.0);
    EXPECT_EQ(f.form->ToolBarLabel->text(),
              QStringLiteral("Save Master wrote 1 value(s) to masterdata.xlsx"));
    // The grid shows the written value without any edit of its row.
    f.Activate(TabKind::MoldData);
    EXPECT_EQ(f.GridBox(MasterdataMode::Molds, tank1000, MasterdataField::MoldWeight)->text(),
              QStringLiteral("97.0"));
    EXPECT_FALSE(f.form->Controller().Masterdata().HasUnsavedEdits());
    f.Shot(QStringLiteral("masterdata_grid_after_save_master.png"));

    // The Save question as the window shows it.
    QtDialogs shown(f.form.get());
    QTimer::singleShot(0, [&] {
        QWidget* dialog = QApplication::activeModalWidget();
        ASSERT_NE(dialog, nullptr);
        dialog->grab().save(QStringLiteral(HV_BINARY_DIR "/shots/ui/masterdata_save_question.png"));
        dialog->close();
    });
    shown.AskYesNo(question);
}

// The Mold Data Save writes a weight and meets the Kayak's size cell it must leave as it stands:
// the message names the cell left alone and says the other values were written, the program's
// masterdata is what a fresh import of the workbook reads, and the Kayak's size edit stays unsaved.
TEST(MasterdataUnsavedWork, SaveTellsWhichEditsWereWrittenWhenASizeCellIsLeftAlone)
{
    FormFixture f(0, MarkKayakSizeCell);
    f.Activate(TabKind::MoldData);
    const MasterdataStore& store = f.form->Controller().Masterdata();
    const auto index = [&store](const QString& name) {
        const std::vector<MoldRecord>& molds = store.Data().molds;
        const auto at =
            std::find_if(molds.begin(), molds.end(), [&](const MoldRecord& m) { return m.name == name; });
        EXPECT_NE(at, molds.end()) << name.toStdString();
        return static_cast<std::int32_t>(at - molds.begin());
    };
    const std::int32_t kayak = index(QStringLiteral("Kayak"));
    const std::int32_t bin = index(QStringLiteral("Fish bin"));
    NumberBox* kayakLength = f.GridBox(MasterdataMode::Molds, kayak, MasterdataField::MoldLength);
    ASSERT_NE(kayakLength, nullptr);
    const QString lengthBefore = kayakLength->text();
    TypeAndEnter(kayakLength, QStringLiteral("3000"));
    TypeAndEnter(f.GridBox(MasterdataMode::Molds, bin, MasterdataField::MoldWeight), QStringLiteral("47"));
    ASSERT_TRUE(store.HasUnsavedEdits());
    const MoldRecord kayakEdited = store.Data().molds[static_cast<std::size_t>(kayak)];

    f.dialogs.answers = {DialogAnswer::Yes};
    f.dialogs.messages.clear();
    QTest::mouseClick(f.Editor().SaveButton(), Qt::LeftButton);
    QApplication::processEvents();

    ASSERT_EQ(f.dialogs.messages.size(), 1) << f.dialogs.messages.join(u'\n').toStdString();
    const QString& message = f.dialogs.messages[0];
    EXPECT_TRUE(message.contains(QStringLiteral("Kayak")) && message.contains(QStringLiteral("I9")))
        << message.toStdString();
    EXPECT_TRUE(message.contains(QStringLiteral("The other values were written"))) << message.toStdString();
    EXPECT_FALSE(message.contains(QStringLiteral("read again"))) << message.toStdString();

    // Memory is the workbook, but for the edit it did not take.
    const MasterData fresh =
        LoadMasterdata(f.masterdataPath, QString(), f.form->Controller().Profile().language);
    EXPECT_DOUBLE_EQ(fresh.molds[static_cast<std::size_t>(bin)].weightKg, 47.0);
    EXPECT_TRUE(store.Saved().molds == fresh.molds);
    EXPECT_TRUE(store.Saved().arms == fresh.arms);
    EXPECT_EQ(store.Saved().messages, fresh.messages);
    MasterData expected = fresh;
    expected.molds[static_cast<std::size_t>(kayak)] = kayakEdited;
    EXPECT_TRUE(store.Data().molds == expected.molds);
    EXPECT_FALSE(fresh.molds[static_cast<std::size_t>(kayak)] == kayakEdited);

    // The Kayak's edit waits for the next Save, and the grid still shows it.
    EXPECT_TRUE(store.HasUnsavedEdits());
    EXPECT_TRUE(f.Editor().SaveButton()->isEnabled());
    EXPECT_NE(f.GridBox(MasterdataMode::Molds, kayak, MasterdataField::MoldLength)->text(), lengthBefore);
}
