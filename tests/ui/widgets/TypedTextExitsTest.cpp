// A value typed into a box without Enter meets every way out of the window, a page or a tab: it is
// taken as Enter would take it first, so a question lists what its Save writes and nothing else; a
// text the box refuses stops a closing way out and is named; a termination signal names it.
// Driven through the real widgets, on a private copy of the sample masterdata.

#include "tests/common/OutsidePrograms.h"
#include "tests/ui/support/UiTestDoubles.h"
#include "tests/ui/widgets/WidgetTestApp.h"

#include "app/AppProfile.h"
#include "app/Settings.h"
#include "ui/core/MasterdataViews.h"
#include "ui/widgets/HvButton.h"
#include "ui/widgets/LayoutTab.h"
#include "ui/widgets/MainForm.h"
#include "ui/widgets/MasterdataEditor.h"
#include "ui/widgets/NumberBox.h"
#include "ui/widgets/SettingsTabWidget.h"

#include <QCheckBox>
#include <QCryptographicHash>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QRegularExpression>
#include <QTabBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace {

constexpr std::int32_t kWaterTank500 = 0;  // Products row 2, weight 60 kg
constexpr std::int32_t kDrum200 = 4;  // Products row 6, weight 35 kg

QByteArray FileDigest(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256);
}

// A window on a private masterdata copy and settings file.
class Window {
public:
    Window()
    {
        WidgetTestApp();
        MainFormSetup setup;
        EXPECT_TRUE(BuildAppProfile(setup.profile, 0, UiLanguage::English));
        masterdataPath = dir_.filePath(QStringLiteral("masterdata.xlsx"));
        EXPECT_TRUE(QFile::copy(QStringLiteral(HV_SOURCE_DIR "/data/wepz/masterdata.xlsx"), masterdataPath));
        QFile::setPermissions(masterdataPath, QFile::ReadOwner | QFile::WriteOwner);
        setup.profile.masterdataPath = masterdataPath;
        settingsPath_ = dir_.filePath(QStringLiteral("setting.json"));
        setup.settings.settingsPath = settingsPath_;
        setup.session = &session;
        setup.dialogs = &dialogs;
        form = std::make_unique<THvMainForm>(std::move(setup));
        form->resize(1400, 860);
        form->show();
        form->activateWindow();  // its keys work only in the active window
        EXPECT_TRUE(QTest::qWaitForWindowActive(form.get()));
        QApplication::processEvents();
    }
    ~Window() { form.reset(); }
    MainController& Controller() { return form->Controller(); }
    void Activate(TabRef tab)
    {
        form->ActivateTab(tab);
        QApplication::processEvents();
    }
    NumberBox* MasterdataBox(MasterdataMode mode, std::int32_t record, MasterdataField field)
    {
        return form->MasterdataEditorWidget()->FindBox(
            MasterdataBoxRef(ControlKind::MasterdataBox, {mode, record, static_cast<std::int32_t>(field)}));
    }
    NumberBox* PageBox(ControlKind kind, std::int32_t mold)
    {
        return form->PageTab(1)->FindNumberBox(ControlRef{kind, 1, mold, 0});
    }
    std::int32_t Arm(const QString& model)
    {
        const std::vector<ArmModel>& arms = Controller().Masterdata().Data().arms;
        for (std::size_t i = 0; i < arms.size(); ++i)
            if (arms[i].model == model)
                return static_cast<std::int32_t>(i);
        return -1;
    }
    QString SettingsFile()
    {
        QFile file(settingsPath_);
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }

    QString masterdataPath;
    CapturingSessionLog session;
    ScriptedDialogs dialogs;
    std::unique_ptr<THvMainForm> form;

private:
    QTemporaryDir dir_;
    QString settingsPath_;
};

// Types as a user would; Enter only when asked. The box keeps the focus.
void TypeInto(NumberBox* box, const QString& text, bool enter)
{
    ASSERT_NE(box, nullptr);
    box->setFocus();
    box->selectAll();
    QTest::keyClicks(box, text);
    if (enter)
        QTest::keyClick(box, Qt::Key_Return);
    QApplication::processEvents();
}

enum class Where : std::uint8_t { MoldData, SpiderArm, Quantity, WhatIf, Settings };
enum class Typing : std::uint8_t { Only, BesideConfirmed, Refused };
enum class Exit : std::uint8_t { CloseWindow, CtrlW, Reload, TabChange, Sigterm };

const char* Name(Where where)
{
    constexpr const char* names[] = {"Mold Data", "Spider/Arm", "quantity", "what-if", "Settings"};
    return names[static_cast<int>(where)];
}
const char* Name(Typing typing)
{
    constexpr const char* names[] = {"typed only", "beside a confirmed edit", "refused text"};
    return names[static_cast<int>(typing)];
}
const char* Name(Exit exit)
{
    constexpr const char* names[] = {"window close", "Ctrl+W", "Reload", "tab change", "SIGTERM"};
    return names[static_cast<int>(exit)];
}

// What each box is typed with, and what that comes to.
struct BoxCase {
    Where where;
    QString typed;  // taken by the box
    QString refused;  // refused by the box
    QString name;  // the box as debug.log names it
    QString record;  // what a refusal names besides the text
    QString line;  // the typed value in the masterdata close question
    QString confirmedLine;  // the confirmed value there
    QJsonObject typedCell;  // what Save writes for the typed value
    QJsonObject confirmedCell;
};

// Types the confirmed edit (with Enter) and the typed text (without), on the box's own tab.
NumberBox* Prepare(Window& w, const BoxCase& c, Typing typing)
{
    const bool confirm = typing == Typing::BesideConfirmed;
    const QString text = typing == Typing::Refused ? c.refused : c.typed;
    switch (c.where) {
    case Where::MoldData:
        w.Activate(TabRef{TabKind::MoldData});
        if (confirm)
            TypeInto(w.MasterdataBox(MasterdataMode::Molds, kWaterTank500, MasterdataField::MoldWeight),
                     QStringLiteral("61"), true);
        TypeInto(w.MasterdataBox(MasterdataMode::Molds, kDrum200, MasterdataField::MoldWeight), text, false);
        return w.MasterdataBox(MasterdataMode::Molds, kDrum200, MasterdataField::MoldWeight);
    case Where::SpiderArm: {
        w.Activate(TabRef{TabKind::ArmData});
        const std::int32_t la2600 = w.Arm(QStringLiteral("LA-2600"));
        if (confirm)
            TypeInto(w.MasterdataBox(MasterdataMode::Arms, la2600, MasterdataField::OffsetSpiderY),
                     QStringLiteral("950"), true);
        TypeInto(w.MasterdataBox(MasterdataMode::Arms, la2600, MasterdataField::Riser), text, false);
        return w.MasterdataBox(MasterdataMode::Arms, la2600, MasterdataField::Riser);
    }
    case Where::Quantity:
        w.Activate(TabRef{TabKind::Layout, 1});
        if (confirm)
            TypeInto(w.PageBox(ControlKind::QuantityBox, kWaterTank500), QStringLiteral("1"), true);
        TypeInto(w.PageBox(ControlKind::QuantityBox, kDrum200), text, false);
        return w.PageBox(ControlKind::QuantityBox, kDrum200);
    case Where::WhatIf:
        w.Activate(TabRef{TabKind::Layout, 1});
        w.form->EditSpecsCheck->setChecked(true);
        QApplication::processEvents();
        if (confirm)
            TypeInto(w.PageBox(ControlKind::WeightBox, kWaterTank500), QStringLiteral("61"), true);
        TypeInto(w.PageBox(ControlKind::WeightBox, kDrum200), text, false);
        return w.PageBox(ControlKind::WeightBox, kDrum200);
    case Where::Settings: {
        w.Activate(TabRef{TabKind::Settings});
        SettingsTabWidget* tab = w.form->SettingsTab();
        if (confirm)
            TypeInto(tab->Box(SettingsField::TargetClearance), QStringLiteral("400"), true);
        TypeInto(tab->Box(SettingsField::MinClearance), text, false);
        return tab->Box(SettingsField::MinClearance);
    }
    }
    return nullptr;
}

// Whether the typed value is in force in the program.
bool TypedValueInForce(Window& w, Where where)
{
    MainController& controller = w.Controller();
    const MasterData& data = controller.Masterdata().Data();
    switch (where) {
    case Where::MoldData: return data.molds[kDrum200].weightKg == 37.0;
    case Where::SpiderArm:
        return data.arms[static_cast<std::size_t>(w.Arm(QStringLiteral("LA-2600")))].offsetRiserHeights
               == std::vector<Length>{250000, 600000};
    case Where::Quantity: return controller.FindPage(1) && controller.FindPage(1)->quantities[kDrum200] == 2;
    case Where::WhatIf:
        return controller.FindPage(1) && controller.FindPage(1)->molds[kDrum200].weightKg == 37.0;
    case Where::Settings: return controller.Settings().Settings().solve.clearanceMin == 200000;
    }
    return false;
}

// One way out of one box's typing, on a window of its own.
void RunCase(const BoxCase& box, Typing typing, Exit exit, const QJsonObject& original)
{
    const bool openpyxl = !original.isEmpty();
    SCOPED_TRACE(std::string(Name(box.where)) + ", " + Name(typing) + ", " + Name(exit));
    Window w;
    const QByteArray digest = FileDigest(w.masterdataPath);
    const QPointer<NumberBox> typedBox = Prepare(w, box, typing);
    ASSERT_FALSE(typedBox.isNull());
    ASSERT_TRUE(typedBox->HasTypedText());
    const bool masterdata = box.where == Where::MoldData || box.where == Where::SpiderArm;
    const bool page = box.where == Where::Quantity || box.where == Where::WhatIf;
    const bool refused = typing == Typing::Refused;
    // Save for the masterdata, Discard for a page: the workbook shows what Save writes.
    w.dialogs.saveChoices = {masterdata ? SaveChoice::Save : SaveChoice::Discard};
    w.dialogs.answers = {DialogAnswer::No};  // Reload's question, a sync question
    w.session.debugLines.clear();
    const std::size_t stepsBefore = w.session.steps.size();

    bool closes = false;  // the way out closes the window or the page
    switch (exit) {
    case Exit::CloseWindow:
        w.form->close();
        closes = true;
        break;
    case Exit::CtrlW:
        QTest::keyClick(typedBox.data(), Qt::Key_W, Qt::ControlModifier);
        closes = page;  // on the other tabs it closes no page
        break;
    case Exit::Reload:
        // A mouse click: a disabled Reload still says why it does not run.
        QTest::mouseClick(w.form->ToolbarButton(ToolbarTag::Reload), Qt::LeftButton);
        break;
    case Exit::TabChange:
        w.form->TabControlMain->setCurrentIndex(w.form->TabControlMain->currentIndex() == 0 ? 1 : 0);
        break;
    case Exit::Sigterm: EXPECT_EQ(w.Controller().EndOnTerminationSignal(), 0); break;
    }
    QApplication::processEvents();

    if (exit == Exit::Sigterm) {
        // Nothing is taken or asked: debug.log names the typed text it discards.
        EXPECT_FALSE(TypedValueInForce(w, box.where));
        EXPECT_TRUE(w.dialogs.saveQuestions.empty());
        ASSERT_EQ(w.session.debugLines.size(), 1);
        const QString text = refused ? box.refused : box.typed;
        EXPECT_TRUE(w.session.debugLines[0].contains(
            QStringLiteral("typed without Enter (%1 \"%2\")").arg(box.name, text)))
            << w.session.debugLines[0].toStdString();
        EXPECT_EQ(FileDigest(w.masterdataPath), digest);
        EXPECT_EQ(w.session.steps.size(), stepsBefore);
        w.form.reset();  // nor does the box going away commit it
        EXPECT_EQ(w.session.steps.size(), stepsBefore);
        return;
    }

    // The box holds no typing any more: it was taken, or refused as Enter refuses it (a
    // save may have rebuilt the grid that held it).
    EXPECT_TRUE(!typedBox || !typedBox->HasTypedText());
    const bool stops = refused && exit != Exit::TabChange
                       && (exit != Exit::CtrlW || page || box.where == Where::Settings || masterdata);
    if (refused) {
        EXPECT_FALSE(TypedValueInForce(w, box.where));
        EXPECT_TRUE(w.dialogs.saveQuestions.empty());
        EXPECT_EQ(FileDigest(w.masterdataPath), digest);
        if (stops) {
            // A closing way out stops before it closes anything, naming the text.
            ASSERT_EQ(w.dialogs.messages.size(), 1) << w.dialogs.messages.join(u'|').toStdString();
            EXPECT_TRUE(w.dialogs.messages[0].startsWith(
                QStringLiteral("These typed values were not taken, so nothing was closed:")));
            EXPECT_TRUE(w.dialogs.messages[0].contains(box.record)
                        && w.dialogs.messages[0].contains(box.refused))
                << w.dialogs.messages[0].toStdString();
            EXPECT_TRUE(w.form->isVisible());
            EXPECT_NE(w.Controller().FindPage(1), nullptr);
        } else {
            EXPECT_TRUE(w.dialogs.messages.isEmpty()) << w.dialogs.messages.join(u'|').toStdString();
        }
        return;
    }

    // Taken as Enter takes it.
    EXPECT_TRUE(w.dialogs.messages.isEmpty()) << w.dialogs.messages.join(u'|').toStdString();
    const bool pageGone = closes && !w.Controller().FindPage(1);
    if (!pageGone && !(exit == Exit::CloseWindow && !w.form->isVisible() && page)) {
        // Reload takes the masterdata's values back only after its question (answered No).
        EXPECT_TRUE(TypedValueInForce(w, box.where));
    }
    if (box.where == Where::Settings) {
        // Enter on the Settings tab applies and saves: no question, setting.json holds it.
        EXPECT_TRUE(TypedValueInForce(w, box.where));
        EXPECT_TRUE(w.SettingsFile().contains(QRegularExpression(QStringLiteral("\"minMm\"\\s*:\\s*200\\b"))))
            << w.SettingsFile().toStdString();
        EXPECT_TRUE(w.dialogs.saveQuestions.empty());
    }
    if (exit == Exit::CloseWindow) {
        EXPECT_FALSE(w.form->isVisible());
        if (masterdata) {
            // The one question lists exactly the typed and the confirmed values.
            ASSERT_EQ(w.dialogs.saveQuestions.size(), 1u);
            const QString& question = w.dialogs.saveQuestions[0].text;
            EXPECT_TRUE(question.contains(box.line)) << question.toStdString();
            EXPECT_EQ(question.contains(box.confirmedLine), typing == Typing::BesideConfirmed)
                << question.toStdString();
            if (openpyxl) {
                QJsonObject expected = box.typedCell;
                if (typing == Typing::BesideConfirmed)
                    for (auto it = box.confirmedCell.begin(); it != box.confirmedCell.end(); ++it)
                        expected.insert(it.key(), it.value());
                EXPECT_EQ(hvtest::ChangedCells(original, hvtest::OpenpyxlCells(w.masterdataPath)), expected);
            }
        } else if (page) {
            // The page's question is asked: its typed request is a change of the page.
            ASSERT_EQ(w.dialogs.saveQuestions.size(), 1u);
            EXPECT_TRUE(w.dialogs.saveQuestions[0].text.startsWith(
                QStringLiteral("The layout \"Layout 1\" has changes that are not saved")));
        }
    } else {
        EXPECT_EQ(FileDigest(w.masterdataPath), digest);
    }
    if (exit == Exit::CtrlW && page) {
        ASSERT_EQ(w.dialogs.saveQuestions.size(), 1u);
        EXPECT_EQ(w.Controller().FindPage(1), nullptr);
    }
    if (exit == Exit::Reload && box.where == Where::WhatIf) {
        // Reload asks first, listing the page's edits page -> masterdata; No keeps them.
        ASSERT_FALSE(w.dialogs.asked.isEmpty());
        EXPECT_TRUE(w.dialogs.asked.back().contains(QStringLiteral("Drum 200 L: weight 37.0 kg -> 35.0 kg")))
            << w.dialogs.asked.back().toStdString();
        EXPECT_EQ(
            w.dialogs.asked.back().contains(QStringLiteral("Water tank 500 L: weight 61.0 kg -> 60.0 kg")),
            typing == Typing::BesideConfirmed);
    }
}

// Every typing of the box against every way out.
void RunEveryExit(const BoxCase& box)
{
    const bool masterdata = box.where == Where::MoldData || box.where == Where::SpiderArm;
    const QJsonObject original =
        masterdata && hvtest::PythonAvailable()
            ? hvtest::OpenpyxlCells(QStringLiteral(HV_SOURCE_DIR "/data/wepz/masterdata.xlsx"))
            : QJsonObject{};
    for (const Typing typing : {Typing::Only, Typing::BesideConfirmed, Typing::Refused})
        for (const Exit exit : {Exit::CloseWindow, Exit::CtrlW, Exit::Reload, Exit::TabChange, Exit::Sigterm})
            RunCase(box, typing, exit, original);
}

}  // namespace

// Drum 200 L's Kg typed 37 without Enter; beside it Water tank 500 L's 61 confirmed.
TEST(TypedText, AMoldDataBoxIsTakenOrNamedOnEveryWayOut)
{
    RunEveryExit({Where::MoldData, QStringLiteral("37"), QStringLiteral("3x7"),
                  QStringLiteral("Mold Data, Drum 200 L: weight"), QStringLiteral("Drum 200 L"),
                  QStringLiteral("Drum 200 L: weight 35.0 kg -> 37.0 kg"),
                  QStringLiteral("Water tank 500 L: weight 60.0 kg -> 61.0 kg"),
                  QJsonObject{{QStringLiteral("Products!H6"), 37}},
                  QJsonObject{{QStringLiteral("Products!H2"), 61}}});
}

// LA-2600's risers typed 250/600 without Enter; beside them its spider Y 950 confirmed.
TEST(TypedText, ASpiderArmBoxIsTakenOrNamedOnEveryWayOut)
{
    RunEveryExit({Where::SpiderArm, QStringLiteral("250/600"), QStringLiteral("abc"),
                  QStringLiteral("Spider/Arm Data, LA-2600: risers"), QStringLiteral("LA-2600"),
                  QStringLiteral("LA-2600: risers 250 / 500 mm -> 250 / 600 mm"),
                  QStringLiteral("LA-2600: spider Y"),
                  QJsonObject{{QStringLiteral("Equipment!I4"), QStringLiteral("250/600")}},
                  QJsonObject{{QStringLiteral("Equipment!G4"), 950}}});
}

// A quantity of 2 typed without Enter; beside it another row's 1 confirmed.
TEST(TypedText, AQuantityBoxIsTakenOrNamedOnEveryWayOut)
{
    RunEveryExit({Where::Quantity,
                  QStringLiteral("2"),
                  QStringLiteral("2x"),
                  QStringLiteral("Layout 1, Drum 200 L: quantity"),
                  QStringLiteral("Drum 200 L"),
                  {},
                  {},
                  {},
                  {}});
}

// A what-if weight of 37 typed without Enter; beside it another mold's 61 confirmed.
TEST(TypedText, AWhatIfBoxIsTakenOrNamedOnEveryWayOut)
{
    RunEveryExit({Where::WhatIf,
                  QStringLiteral("37"),
                  QStringLiteral("3x7"),
                  QStringLiteral("Layout 1, Drum 200 L: weight"),
                  QStringLiteral("Drum 200 L"),
                  {},
                  {},
                  {},
                  {}});
}

// A minimum clearance of 200 mm typed without Enter; beside it a target of 400 mm applied.
TEST(TypedText, ASettingsBoxIsTakenOrNamedOnEveryWayOut)
{
    RunEveryExit({Where::Settings,
                  QStringLiteral("200"),
                  QStringLiteral("2oo"),
                  QStringLiteral("Settings: Minimum allowed clearance"),
                  QStringLiteral("Minimum allowed clearance"),
                  {},
                  {},
                  {},
                  {}});
}

// The unit switched to inch on Settings and left without Apply is applied and saved on the way
// out, as a typed value is: by a click on another tab, and by the window's close.
TEST(TypedText, AUnitChosenOnSettingsIsAppliedOnLeaving)
{
    for (const Exit exit : {Exit::TabChange, Exit::CloseWindow}) {
        SCOPED_TRACE(Name(exit));
        Window w;
        w.Activate(TabRef{TabKind::Settings});
        SettingsTabWidget* tab = w.form->SettingsTab();
        QTest::mouseClick(tab->InchSegment(), Qt::LeftButton);
        QApplication::processEvents();
        ASSERT_EQ(w.Controller().DisplayUnit(), LengthUnit::Millimetre) << "not before the tab is left";
        if (exit == Exit::TabChange) {
            QTabBar* bar = w.form->TabControlMain->tabBar();
            const int other = w.form->TabControlMain->currentIndex() == 0 ? 1 : 0;
            QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(other).center());
        } else {
            w.form->close();
        }
        QApplication::processEvents();

        EXPECT_EQ(w.Controller().DisplayUnit(), LengthUnit::Inch);
        EXPECT_TRUE(
            w.SettingsFile().contains(QRegularExpression(QStringLiteral("\"qUseInches\"\\s*:\\s*true"))))
            << w.SettingsFile().toStdString();
        EXPECT_TRUE(w.dialogs.messages.isEmpty());
        if (exit == Exit::TabChange) {
            w.Activate(TabRef{TabKind::Settings});
            EXPECT_TRUE(tab->StatusLabel()->text().endsWith(QStringLiteral(" in")))
                << tab->StatusLabel()->text().toStdString();
        }
    }
}

// Each masterdata tab tells of its own list's edits, and a value typed back to what the workbook
// holds is no edit: no "Save *", no "unsaved changes", no question at the close.
TEST(TypedText, EachMasterdataTabShowsItsOwnUnsavedStateAndAValueTypedBackIsNone)
{
    Window w;
    MasterdataEditor& editor = *w.form->MasterdataEditorWidget();
    const auto shows = [&](TabKind tab, bool unsaved) {
        w.Activate(TabRef{tab});
        EXPECT_EQ(editor.SaveButton()->text(), unsaved ? QStringLiteral("Save *") : QStringLiteral("Save"));
        EXPECT_EQ(editor.StatusLabel()->text().contains(QStringLiteral("unsaved changes")), unsaved)
            << editor.StatusLabel()->text().toStdString();
        EXPECT_EQ(editor.SaveButton()->isEnabled(), unsaved);
    };
    const struct {
        const char* label;
        TabKind tab;
        MasterdataMode mode;
        std::int32_t record;
        MasterdataField field;
        QString edited, saved;
        TabKind other;
    } cases[] = {
        {"a mold's weight", TabKind::MoldData, MasterdataMode::Molds, kDrum200, MasterdataField::MoldWeight,
         QStringLiteral("37"), QStringLiteral("35"), TabKind::ArmData},
        {"an arm's risers", TabKind::ArmData, MasterdataMode::Arms, w.Arm(QStringLiteral("LA-2600")),
         MasterdataField::Riser, QStringLiteral("250/600"), QStringLiteral("250/500"), TabKind::MoldData},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        w.Activate(TabRef{c.tab});
        TypeInto(w.MasterdataBox(c.mode, c.record, c.field), c.edited, true);
        shows(c.tab, true);
        shows(c.other, false);
        w.Activate(TabRef{c.tab});
        TypeInto(w.MasterdataBox(c.mode, c.record, c.field), c.saved, true);
        shows(c.tab, false);
        EXPECT_FALSE(w.Controller().Masterdata().HasUnsavedEdits());
    }
    w.form->close();
    QApplication::processEvents();
    EXPECT_TRUE(w.dialogs.saveQuestions.empty());
    EXPECT_FALSE(w.form->isVisible());
}

// Reload with what-if edits on the page: answered Yes it takes the masterdata's values back; the
// page without such edits reloads without a question.
TEST(TypedText, ReloadAsksBeforeItDiscardsThePagesOwnEdits)
{
    Window w;
    w.Activate(TabRef{TabKind::Layout, 1});
    w.form->EditSpecsCheck->setChecked(true);
    QApplication::processEvents();
    TypeInto(w.PageBox(ControlKind::WeightBox, kDrum200), QStringLiteral("37"), true);
    ASSERT_EQ(w.Controller().FindPage(1)->molds[kDrum200].weightKg, 37.0);
    w.dialogs.answers = {DialogAnswer::Yes};
    QTest::mouseClick(w.form->ToolbarButton(ToolbarTag::Reload), Qt::LeftButton);
    ASSERT_EQ(w.dialogs.asked.size(), 1);
    EXPECT_EQ(w.dialogs.asked[0],
              QStringLiteral("Reload discards these values edited on the page \"Layout 1\" "
                             "(page -> masterdata):\r\n\r\nDrum 200 L: weight 37.0 kg -> "
                             "35.0 kg\r\n\r\nContinue?"));
    EXPECT_EQ(w.Controller().FindPage(1)->molds[kDrum200].weightKg, 35.0);
    EXPECT_FALSE(w.form->ToolbarButton(ToolbarTag::Reload)->isEnabled());
}
