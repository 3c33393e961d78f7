// The scheduler handoff on the controller with the real workbook layer: handoff files and their
// messages, the built, solved and saved page, the existing workbook that wins, the save-back.

#include "session/SchedulerHandoff.h"
#include "tests/ui/support/UiTestDoubles.h"
#include "ui/widgets/WorkbookLayoutStore.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

constexpr Length kMm = kMicrometresPerMillimetre;

// The program's workbook layer behind the controller; `workbooks` counts the saves.
struct HandoffRig : ControllerRig {
    WorkbookLayoutStore store;
    QStringList reported;  // what the program would write to stderr
    HandoffRig()
    {
        workbooks.layer = &store;
        InstallSchedulerHandoff(controller.Hooks());
        controller.Hooks().reportFailure = [this](const QString& text) { reported << text; };
    }
    void StartWith(const QString& path) { Start({QStringLiteral("--scheduler-layout"), path}); }
};

constexpr const char* kPlan = R"({
  "layoutName": "Night shift",
  "clearanceMinMm": 50, "clearanceTargetMm": 120.00000000000001,
  "arm": {"model": "RS-2", "armType": "Straight", "spiderDiameterMm": 1800.0000000000002,
          "straightCenterDeadHeightMm": 900},
  "molds": [
    {"moldId": "DRUM-200", "qty": 2, "diameterMm": 600, "heightMm": 900, "weightKg": 40},
    {"moldId": "SKIP", "qty": 0, "footprintXMm": 400, "footprintZMm": 400},
    {"moldId": "BIN", "name": "Fish bin", "qty": 1, "footprintXMm": 800, "footprintZMm": 5.5e2,
     "heightMm": 500, "weightKg": 55}
  ]
})";

class SchedulerHandoff : public ::testing::Test {
protected:
    QTemporaryDir dir;
    QString Write(const QString& name, const QByteArray& bytes)
    {
        const QString path = dir.filePath(name);
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return path;
    }
    QStringList Entries()
    {
        return QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System);
    }
};

TEST_F(SchedulerHandoff, FilesThatFailOpenOneEmptyPageAndShowTheirMessage)
{
    const QString folder = QStringLiteral("f");
    struct Case {
        const char* name;
        QByteArray bytes;
        QString expected;  // "<path>" stands for the handoff's absolute path
    };
    const Case cases[] = {
        {"no-arm.json", R"({"molds": [{"qty": 1, "footprintXMm": 500}]})",
         QStringLiteral("Scheduler layout handoff is missing arm geometry.")},
        {"arm-not-object.json", R"({"arm": 5, "molds": [{"qty": 1}]})",
         QStringLiteral("Scheduler layout handoff is missing arm geometry.")},
        {"no-molds.json", R"({"arm": {"spiderDiameterMm": 1800}})",
         QStringLiteral("Scheduler layout handoff is missing mold quantities.")},
        {"empty-molds.json", R"({"arm": {"spiderDiameterMm": 1800}, "molds": []})",
         QStringLiteral("Scheduler layout handoff is missing mold quantities.")},
        {"zero.json", R"({"arm": {"spiderDiameterMm": 1800}, "molds": [{"qty": 0}, {"moldId": "no qty"}]})",
         QStringLiteral("Scheduler layout handoff has no positive mold quantity.")},
        {"not-a-mold.json", R"({"arm": {"spiderDiameterMm": 1800}, "molds": [{"qty": 0}, 7]})",
         QStringLiteral("Scheduler layout handoff: element 2 of \"molds\" is 7; a mold object is expected.")},
        {"broken.json", R"({"arm": {)", QStringLiteral("Scheduler layout handoff is not valid JSON.")},
        {"array.json", R"([{"arm": {}}])", QStringLiteral("Scheduler layout handoff is not valid JSON.")},
        {"empty.json", "", QStringLiteral("Scheduler layout handoff is not valid JSON.")},
        // The workbook test is on the name as written: capitals are read as a handoff.
        {"PLAN.XLSX", QByteArray("PK\x03\x04 not json", 14),
         QStringLiteral("Scheduler layout handoff is not valid JSON.")},
        {"macro.json",
         R"({"workbookPath": "out/plan.XLSM", "arm": {"spiderDiameterMm": 1800},
             "molds": [{"qty": 1, "diameterMm": 500, "heightMm": 400, "weightKg": 20}]})",
         QStringLiteral("Scheduler layout workbook cannot be a macro workbook (.xlsm): <dir>/out/plan.XLSM")},
    };
    for (const Case& c : cases) {
        const QString path = Write(folder + QLatin1Char('/') + QLatin1String(c.name), c.bytes);
        HandoffRig rig;
        rig.StartWith(path);
        QString expected = c.expected;
        expected.replace(QLatin1String("<dir>"), QFileInfo(path).absolutePath());
        EXPECT_EQ(rig.view.statusText, expected) << c.name;
        // The reason comes first in the status label, and goes to stderr and debug.log.
        EXPECT_TRUE(rig.view.statusIsFailure) << c.name;
        EXPECT_EQ(rig.reported, QStringList{QStringLiteral("Scheduler layout handoff failed: ") + expected})
            << c.name;
        EXPECT_EQ(rig.session.debugLines, rig.reported) << c.name;
        ASSERT_EQ(rig.Pages().size(), 1u) << c.name;
        EXPECT_TRUE(rig.Pages()[0].molds == rig.controller.Masterdata().Data().molds) << c.name;
        EXPECT_FALSE(rig.State().SchedulerSaved) << c.name;
        EXPECT_EQ(rig.State().SchedulerLayoutId, -1) << c.name;
        rig.controller.FormDestroy();
        EXPECT_EQ(rig.workbooks.saves.size(), 0u) << c.name;
    }
    // Nothing was written beside the handoff files.
    QStringList names = QDir(dir.filePath(folder)).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot);
    EXPECT_EQ(names.size(), static_cast<qsizetype>(std::size(cases)));

    HandoffRig missing;
    missing.StartWith(dir.filePath(QStringLiteral("absent.json")));
    EXPECT_EQ(missing.view.statusText, QStringLiteral("Scheduler layout handoff file was not found: ")
                                           + dir.filePath(QStringLiteral("absent.json")));

    HandoffRig folderGiven;
    QDir().mkpath(dir.filePath(QStringLiteral("adir.json")));
    folderGiven.StartWith(dir.filePath(QStringLiteral("adir.json")));
    EXPECT_EQ(folderGiven.view.statusText, QStringLiteral("Scheduler layout handoff is not a regular file: ")
                                               + dir.filePath(QStringLiteral("adir.json")));

    HandoffRig macro;
    const QString xlsm = Write(QStringLiteral("given.xlsm"), "x");
    macro.StartWith(xlsm);
    EXPECT_EQ(macro.view.statusText,
              QStringLiteral("Scheduler layout workbook cannot be a macro workbook (.xlsm): ") + xlsm);
}

#define kColour(value)                           \
    R"("colorRgb" of mold "Fish bin" is )" value \
    R"(; a colour 0xRRGGBB as a whole number from 0 to 16777215, or -1 for none is expected.)"

// A present value that is no number in range is refused naming its key and owner: read as absent,
// a height of 1e308 mm became 0, an envelope the spider's diameter, a clearance the settings' one.
TEST_F(SchedulerHandoff, ValuesThatDoNotReadAreRefusedNamingTheirKey)
{
    struct Case {
        const char* from;  // a text of kPlan
        const char* to;
        const char* message;
    };
    const Case cases[] = {
        {R"("heightMm": 900)", R"("heightMm": 1e308)",
         R"("heightMm" of mold "DRUM-200" is 1e+308; a length in millimetres is expected.)"},
        {R"("heightMm": 900)", R"("heightMm": -1e308)",
         R"("heightMm" of mold "DRUM-200" is -1e+308; a length in millimetres is expected.)"},
        {R"("heightMm": 500)", R"("heightMm": 1e16)",
         R"("heightMm" of mold "Fish bin" is 1e+16; a length in millimetres is expected.)"},
        {R"("footprintXMm": 800)", R"("footprintXMm": "800")",
         R"("footprintXMm" of mold "Fish bin" is "800"; a length in millimetres is expected.)"},
        {R"("diameterMm": 600)", R"("diameterMm": 1e20)",
         R"("diameterMm" of mold "DRUM-200" is 1e+20; a length in millimetres is expected.)"},
        {R"("straightCenterDeadHeightMm": 900)",
         R"("straightCenterDeadHeightMm": 900, "rotationEnvelopeDiameterMm": 1e308)",
         R"("rotationEnvelopeDiameterMm" of the arm is 1e+308; a length in millimetres is expected.)"},
        {R"("spiderDiameterMm": 1800.0000000000002)", R"("spiderDiameterMm": null)",
         R"("spiderDiameterMm" of the arm is null; a length in millimetres is expected.)"},
        {R"("straightCenterDeadHeightMm": 900)",
         R"("straightCenterDeadHeightMm": 900, "offsetRiserHeightsMm": [150, 1e20])",
         R"("offsetRiserHeightsMm" of the arm is 1e+20; a length in millimetres is expected.)"},
        {R"("straightCenterDeadHeightMm": 900)",
         R"("straightCenterDeadHeightMm": 900, "offsetRiserHeightsMm": 150)",
         R"("offsetRiserHeightsMm" of the arm is 150; a length in millimetres is expected.)"},
        {R"("clearanceMinMm": 50)", R"("clearanceMinMm": 1e308)",
         R"("clearanceMinMm" of the layout is 1e+308; a length in millimetres is expected.)"},
        // In range of a Length but not of the window's boxes, as before.
        {R"("clearanceMinMm": 50)", R"("clearanceMinMm": 1e15)",
         R"("clearanceMinMm" of the layout is 1000000000000000 mm; the window accepts 0 to 2000 mm.)"},
        {R"("heightMm": 900)", R"("heightMm": 1e12)",
         R"("heightMm" of mold "DRUM-200" is 1000000000000 mm; the window accepts 0 to 99999 mm.)"},
        // Impossible data that reads: nothing could be planned, so the handoff fails.
        {R"("spiderDiameterMm": 1800.0000000000002)", R"("spiderDiameterMm": 0)",
         R"(the arm has no spider diameter ("spiderDiameterMm" above 0).)"},
        {R"(, "weightKg": 40)", "", R"(mold "DRUM-200" has no weight ("weightKg" above 0).)"},
        {R"("qty": 2)", R"("qty": 1.5)",
         R"("qty" of mold "DRUM-200" is 1.5; a whole number of copies is expected.)"},
        // Weights the Mold Data grid would refuse: summed over the copies, 1e308 kg became infinite.
        {R"("weightKg": 40)", R"("weightKg": 99999.1)",
         R"("weightKg" of mold "DRUM-200" is 99999.1 kg; the window accepts 0 to 99999 kg.)"},
        {R"("weightKg": 40)", R"("weightKg": 1e16)",
         R"("weightKg" of mold "DRUM-200" is 1e+16 kg; the window accepts 0 to 99999 kg.)"},
        {R"("weightKg": 55)", R"("weightKg": 1e308)",
         R"("weightKg" of mold "Fish bin" is 1e+308 kg; the window accepts 0 to 99999 kg.)"},
        {R"("weightKg": 55)", R"("weightKg": 9223372036854775808)",
         R"("weightKg" of mold "Fish bin" is 9223372036854775808 kg; the window accepts 0 to 99999 kg.)"},
        // A text key holding no text would name the workbook, the layout or a mold after its JSON.
        {R"("layoutName": "Night shift")", R"("layoutName": 5)",
         R"("layoutName" of the layout is 5; a text is expected.)"},
        {R"("layoutName": "Night shift")", R"("workbookPath": 5)",
         R"("workbookPath" of the layout is 5; a text is expected.)"},
        {R"("layoutName": "Night shift")", R"("workbookPath": {})",
         R"("workbookPath" of the layout is {}; a text is expected.)"},
        {R"("layoutName": "Night shift")", R"("workbookPath": "plan.csv")",
         R"("workbookPath" of the layout is "plan.csv"; a workbook name ending in ".xlsx" is expected.)"},
        {R"("layoutName": "Night shift")", R"("workbookPath": "out/")",
         R"("workbookPath" of the layout is "out/"; a workbook name ending in ".xlsx" is expected.)"},
        {R"("model": "RS-2")", R"("model": ["RS-2"])",
         R"("model" of the arm is ["RS-2"]; a text is expected.)"},
        {R"("name": "Fish bin")", R"("name": true)", R"("name" of mold "BIN" is true; a text is expected.)"},
        {R"("moldId": "BIN")", R"("moldId": {"id": 7})",
         R"("moldId" of mold "Fish bin" is {"id":7}; a text is expected.)"},
        // Values of the right key but of no kind or range it takes: taken as their default, each was
        // dropped while the run reported success.
        {R"("weightKg": 55)", R"("weightKg": 55, "colorRgb": -5)", kColour("-5")},
        {R"("weightKg": 55)", R"("weightKg": 55, "colorRgb": 16777216)", kColour("16777216")},
        {R"("weightKg": 55)", R"("weightKg": 55, "colorRgb": 2147483648)", kColour("2147483648")},
        {R"("weightKg": 55)", R"("weightKg": 55, "colorRgb": 1.5)", kColour("1.5")},
        {R"("weightKg": 55)", R"("weightKg": 55, "colorRgb": "#ff0000")", kColour("\"#ff0000\"")},
        {R"("weightKg": 55)", R"("weightKg": 55, "colorRgb": null)", kColour("null")},
        {R"("armType": "Straight")", R"("armType": "Banana")",
         R"("armType" of the arm is "Banana"; "Straight", "Offset Arm" or "L-Arm" is expected.)"},
        {R"("layoutName": "Night shift")", R"("workbookPath": ".")",
         R"("workbookPath" of the layout is "."; a workbook name ending in ".xlsx" is expected.)"},
        {R"("layoutName": "Night shift")", R"("workbookPath": "out/..")",
         R"("workbookPath" of the layout is "out/.."; a workbook name ending in ".xlsx" is expected.)"},
        {R"("layoutName": "Night shift")", R"("workbookPath": ".xlsx")",
         R"("workbookPath" of the layout is ".xlsx"; a workbook name ending in ".xlsx" is expected.)"},
        {R"("weightKg": 40)", R"("weightKg": 40, "circle": "yes")",
         R"("circle" of mold "DRUM-200" is "yes"; true or false is expected.)"},
        {R"("weightKg": 40)", R"("weightKg": 40, "qAvailable": null)",
         R"("qAvailable" of mold "DRUM-200" is null; true or false is expected.)"},
        {R"("weightKg": 40)", R"("weightKg": 40, "seq": 2.5)",
         R"("seq" of mold "DRUM-200" is 2.5; a whole number is expected.)"},
        {R"("weightKg": 40)", R"("weightKg": 40, "moldCount": "3")",
         R"("moldCount" of mold "DRUM-200" is "3"; a whole number is expected.)"},
        {R"("layoutName": "Night shift")", R"("layoutSearchProfile": true)",
         R"("layoutSearchProfile" of the layout is true; an object is expected.)"},
        {R"("layoutName": "Night shift")", R"("layoutSearchProfile": {"qUsePolarRings": 1})",
         R"("qUsePolarRings" of the layout search profile is 1; true or false is expected.)"},
    };
    for (const Case& c : cases) {
        QByteArray plan(kPlan);
        ASSERT_TRUE(plan.contains(c.from)) << c.from;
        plan.replace(c.from, c.to);
        const QString path = Write(QStringLiteral("values.json"), plan);
        HandoffRig rig;
        rig.StartWith(path);
        const QString expected = QStringLiteral("Scheduler layout handoff: ") + QString::fromUtf8(c.message);
        EXPECT_EQ(rig.view.statusText, expected) << c.to;
        EXPECT_EQ(rig.reported, QStringList{QStringLiteral("Scheduler layout handoff failed: ") + expected});
        EXPECT_FALSE(rig.State().SchedulerSaved);
        EXPECT_EQ(rig.workbooks.saves.size(), 0u);
    }
    EXPECT_FALSE(QFileInfo::exists(dir.filePath(QStringLiteral("values.xlsx"))));
}

TEST_F(SchedulerHandoff, BuildsSolvesAndSavesBesideTheHandoffThenTheWorkbookWins)
{
    const QString plan = Write(QStringLiteral("plan.json"), QByteArray("\xEF\xBB\xBF") + kPlan);
    const QString workbook = dir.filePath(QStringLiteral("plan.xlsx"));
    {
        HandoffRig rig;
        rig.StartWith(plan);
        ASSERT_TRUE(rig.State().SchedulerSaved) << rig.view.statusText.toStdString();
        EXPECT_EQ(rig.State().SchedulerWorkbookPath, QFileInfo(workbook).canonicalFilePath());
        EXPECT_EQ(rig.view.statusText, QStringLiteral("Saved: ") + QFileInfo(workbook).canonicalFilePath());
        ASSERT_EQ(rig.Pages().size(), 1u);
        const LayoutPage& page = rig.Page(rig.State().SchedulerLayoutId);
        EXPECT_EQ(page.layoutName, QStringLiteral("Night shift"));
        ASSERT_EQ(page.arms.size(), 1u);
        EXPECT_EQ(page.arms[0].model, QStringLiteral("RS-2"));
        EXPECT_EQ(page.arms[0].spiderDiameter, 1800 * kMm);  // 13 decimals rounded, not "missing"
        EXPECT_EQ(page.arms[0].rotationEnvelopeDiameter, 1800 * kMm);
        EXPECT_EQ(page.selectedArm, 0);
        ASSERT_EQ(page.molds.size(), 2u);
        EXPECT_TRUE(page.molds[0].round);
        EXPECT_EQ(page.molds[0].length, 600 * kMm);
        EXPECT_EQ(page.molds[1].name, QStringLiteral("Fish bin"));
        EXPECT_EQ(page.molds[1].seq, 3);  // skipped elements count
        EXPECT_EQ(page.molds[1].width, 550 * kMm);
        EXPECT_EQ(page.quantities, (std::vector<std::int32_t>{2, 1}));
        EXPECT_EQ(page.rules.clearanceMin, 50 * kMm);
        EXPECT_EQ(page.rules.clearanceTarget, 120 * kMm);
        EXPECT_FALSE(rig.solver.Calls().empty());  // solved before the save
        // The target placed every copy: no relaxed solve follows. The bundle times the solve and
        // the save apart.
        EXPECT_EQ(rig.solver.Calls().size(), 1u);
        EXPECT_EQ(rig.session.debugLines,
                  (QStringList{QStringLiteral("Scheduler layout handoff solved: 3 of 3 copies placed in 0 ms "
                                              "(solver runs: 1)."),
                               QStringLiteral("Scheduler layout handoff saved in 0 ms: ")
                                   + QFileInfo(workbook).canonicalFilePath()}));
        EXPECT_EQ(rig.workbooks.saves.size(), 1u);
        ASSERT_TRUE(QFileInfo(workbook).isFile());

        // An edit reaches the workbook when the program closes.
        rig.Page(rig.State().SchedulerLayoutId).quantities = {3, 1};
        rig.controller.FormDestroy();
        EXPECT_EQ(rig.workbooks.saves.size(), 2u);
    }
    // A second run with a changed description opens the workbook instead of solving again.
    Write(QStringLiteral("plan.json"), QByteArray(kPlan).replace("\"qty\": 2", "\"qty\": 5"));
    HandoffRig again;
    again.StartWith(plan);
    ASSERT_TRUE(again.State().SchedulerSaved) << again.view.statusText.toStdString();
    EXPECT_EQ(again.workbooks.saves.size(), 0u);
    EXPECT_EQ(again.view.statusText, QStringLiteral("Opened: ") + QFileInfo(workbook).canonicalFilePath());
    const LayoutPage& page = again.Page(again.State().SchedulerLayoutId);
    EXPECT_EQ(page.layoutName, QStringLiteral("Night shift"));
    EXPECT_EQ(page.quantities, (std::vector<std::int32_t>{3, 1}));
    ASSERT_EQ(page.arms.size(), 1u);
    EXPECT_EQ(page.arms[0].model, QStringLiteral("RS-2"));

    // The user closes the page (closing saves it, as any page of the handoff): nothing on exit.
    again.controller.CloseButtonClick();
    const std::size_t afterClose = again.workbooks.saves.size();
    again.controller.FormDestroy();
    EXPECT_EQ(again.workbooks.saves.size(), afterClose);
}

// The handoff's values as the evidence table gives them: weights at and past the weight box's end,
// and the workbook and layout names of every kind; each either solves and saves or is refused.
TEST_F(SchedulerHandoff, WeightsAndNamesAtTheirLimits)
{
    struct Case {
        const char* from;
        const char* to;
        const char* workbook;  // the file written beside the handoff; null: refused, nothing written
        const char* layoutName = "Night shift";
    };
    const Case cases[] = {
        {R"("weightKg": 40)", R"("weightKg": 99999)", "limits.xlsx"},
        {R"("qty": 2)", R"("qty": 1)", "limits.xlsx"},
        {R"("weightKg": 40)", R"("weightKg": 99999.1)", nullptr},
        {R"("weightKg": 40)", R"("weightKg": 1e308)", nullptr},
        {R"("layoutName": "Night shift",)", "", "limits.xlsx", "Scheduler arm-cycle layout"},
        {R"("layoutName": "Night shift")", R"("layoutName": null)", "limits.xlsx",
         "Scheduler arm-cycle layout"},
        {R"("layoutName": "Night shift")", R"("layoutName": null, "layoutId": 42)", "limits.xlsx", "42"},
        {R"("layoutName": "Night shift")", R"("layoutName": "Night shift", "workbookPath": null)",
         "limits.xlsx"},
        {R"("layoutName": "Night shift")", R"("layoutName": "Night shift", "workbookPath": "")",
         "limits.xlsx"},
        {R"("layoutName": "Night shift")", R"("layoutName": "Night shift", "workbookPath": "out")",
         "out.xlsx"},
        {R"("layoutName": "Night shift")", R"("layoutName": "Night shift", "workbookPath": "x.xlsx")",
         "x.xlsx"},
        {R"("layoutName": "Night shift")", R"("layoutName": "Night shift", "workbookPath": "y.XLSX")",
         "y.XLSX"},
        {R"("layoutName": "Night shift")", R"("layoutName": "Night shift", "workbookPath": "x.xlsm")",
         nullptr},
        {R"("layoutName": "Night shift")", R"("layoutName": "Night shift", "workbookPath": 5)", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.to);
        QTemporaryDir folder;
        QByteArray plan(kPlan);
        ASSERT_TRUE(plan.contains(c.from));
        plan.replace(c.from, c.to);
        QFile file(folder.filePath(QStringLiteral("limits.json")));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(plan);
        file.close();
        HandoffRig rig;
        rig.StartWith(file.fileName());
        const QStringList written =
            QDir(folder.path()).entryList({QStringLiteral("*.xls*"), QStringLiteral("*.XLS*")}, QDir::Files);
        if (c.workbook == nullptr) {
            EXPECT_FALSE(rig.State().SchedulerSaved);
            EXPECT_TRUE(written.isEmpty()) << written.join(u' ').toStdString();
            continue;
        }
        ASSERT_TRUE(rig.State().SchedulerSaved) << rig.view.statusText.toStdString();
        EXPECT_EQ(written, QStringList{QString::fromLatin1(c.workbook)});
        EXPECT_EQ(rig.Page(rig.State().SchedulerLayoutId).layoutName, QString::fromUtf8(c.layoutName));
    }
}

// A mold from a handoff stays itself when its workbook opens again, though the masterdata holds a
// mold of its name and another of its sequence number; its 999 copies open again too.
TEST_F(SchedulerHandoff, AReopenedWorkbookKeepsTheHandoffsMolds)
{
    // The test masterdata holds Tank A (Seq 10), Tank B (20), Cone (30) and Box (40).
    const QString plan = Write(QStringLiteral("own.json"), R"({
      "arm": {"spiderDiameterMm": 1800, "straightCenterDeadHeightMm": 900},
      "molds": [
        {"moldId": "T-1", "name": "Box", "seq": 10, "qty": 999, "footprintXMm": 5000, "footprintZMm": 4000,
         "heightMm": 300, "weightKg": 12.5, "colorRgb": 3381708}
      ]})");
    std::vector<MoldRecord> built;
    {
        HandoffRig rig;
        rig.StartWith(plan);
        ASSERT_TRUE(rig.State().SchedulerSaved) << rig.view.statusText.toStdString();
        built = rig.Page(rig.State().SchedulerLayoutId).molds;
    }
    HandoffRig again;
    again.StartWith(plan);
    ASSERT_TRUE(again.State().SchedulerSaved) << again.view.statusText.toStdString();
    EXPECT_EQ(
        again.view.statusText,
        QStringLiteral("Opened: ") + QFileInfo(dir.filePath(QStringLiteral("own.xlsx"))).canonicalFilePath());
    const LayoutPage& page = again.Page(again.State().SchedulerLayoutId);
    EXPECT_TRUE(page.moldsOwn);
    EXPECT_EQ(page.quantities, std::vector<std::int32_t>{999});
    ASSERT_EQ(page.molds.size(), 1u);
    ASSERT_EQ(built.size(), 1u);
    const MoldRecord& mold = page.molds[0];
    EXPECT_EQ(mold.seq, 10);  // the masterdata's Tank A has it, its Box another one
    EXPECT_EQ(mold.name, QStringLiteral("Box"));
    EXPECT_EQ(MoldSpecView(mold), MoldSpecView(built[0]));
    EXPECT_EQ(mold.length, 5000 * kMm);
    EXPECT_EQ(mold.weightKg, 12.5);
    EXPECT_FALSE(mold.round);
    EXPECT_EQ(mold.colorRgb, 3381708);
    EXPECT_EQ(mold.sheetRow, 0);  // no masterdata row
    EXPECT_FALSE(page.statusText.contains(QStringLiteral("matched"))) << page.statusText.toStdString();
}

// Keys a handoff does not read are taken with a warning, one per key and owner kind, that the run's
// debug.log and stderr carry and the state keeps for the replay's result; the handoff is solved and
// saved. The colour -1 (none) and "straight arm" are values the keys take.
TEST_F(SchedulerHandoff, KeysAHandoffDoesNotReadAreNamedInWarnings)
{
    QByteArray plan(kPlan);
    plan.replace(R"("straightCenterDeadHeightMm": 900})",
                 R"("straightCenterDeadHeightMm": 900, "maxLoadKg": 300})")
        .replace(R"("layoutName": "Night shift",)", R"("layoutName": "Night shift", "shift": 3,)")
        .replace(R"("armType": "Straight")", R"("armType": "straight arm")")
        .replace(R"("weightKg": 40})", R"("weightKg": 40, "colourRgb": 255, "colorRgb": -1})")
        .replace(R"("weightKg": 55})", R"("weightKg": 55, "colourRgb": 255})")
        .replace(R"({"moldId": "SKIP", "qty": 0,)", R"({"moldId": "SKIP", "qyt": 4,)");
    HandoffRig rig;
    rig.StartWith(Write(QStringLiteral("unknown.json"), plan));
    ASSERT_TRUE(rig.State().SchedulerSaved) << rig.view.statusText.toStdString();
    const QString prefix = QStringLiteral("Scheduler layout handoff: ");
    const QString ignored = QStringLiteral(" is no key a handoff reads; it is ignored.");
    const QStringList expected = {
        prefix + QStringLiteral("\"shift\" of the layout") + ignored,
        prefix + QStringLiteral("\"maxLoadKg\" of the arm") + ignored,
        prefix + QStringLiteral("\"colourRgb\" of mold \"DRUM-200\" (and 1 more molds)") + ignored,
        prefix + QStringLiteral("\"qyt\" of mold \"SKIP\"") + ignored,
    };
    EXPECT_EQ(rig.State().SchedulerWarnings, expected);
    EXPECT_EQ(rig.reported, expected);
    for (const QString& warning : expected)
        EXPECT_TRUE(rig.session.debugLines.contains(warning)) << warning.toStdString();
    EXPECT_EQ(rig.Page(rig.State().SchedulerLayoutId).arms[0].kind, ArmKind::Straight);

    // More than 999 copies in all: the message names the mold that takes the total past the bound.
    HandoffRig total;
    total.StartWith(
        Write(QStringLiteral("total.json"), QByteArray(kPlan).replace(R"("qty": 2)", R"("qty": 999)")));
    EXPECT_EQ(total.view.statusText,
              QStringLiteral("Scheduler layout handoff asks for 1000 copies in all; at most 999 are accepted "
                             "(mold \"Fish bin\" takes the total past them)."));
    EXPECT_TRUE(total.State().SchedulerWarnings.isEmpty());
}

TEST_F(SchedulerHandoff, WorkbookPathsFromTheHandoff)
{
    // Relative to the handoff's folder, its folders made; arm-type texts decide the arm kind.
    const QString plan = Write(
        QStringLiteral("in/plan.json"),
        QByteArray(kPlan)
            .replace("\"layoutName\": \"Night shift\",", "\"workbookPath\": \"../out/deep/cycle.xlsx\",")
            .replace("\"Straight\"", "\"OFFSET_ARM\""));
    HandoffRig rig;
    rig.StartWith(plan);
    const QString expected = QDir(dir.path()).canonicalPath() + QStringLiteral("/out/deep/cycle.xlsx");
    ASSERT_TRUE(rig.State().SchedulerSaved) << rig.view.statusText.toStdString();
    EXPECT_EQ(rig.State().SchedulerWorkbookPath, expected);
    EXPECT_TRUE(QFileInfo(expected).isFile());
    const LayoutPage& page = rig.Page(rig.State().SchedulerLayoutId);
    EXPECT_EQ(page.layoutName, QStringLiteral("Scheduler arm-cycle layout"));
    EXPECT_EQ(page.arms[0].kind, ArmKind::Offset);

    // A link at the workbook name is never written through, also when it dangles.
    const QString victim = dir.filePath(QStringLiteral("victim.txt"));
    QFile::link(victim, dir.filePath(QStringLiteral("linked.xlsx")));
    const QString linked = Write(QStringLiteral("linked.json"), kPlan);
    HandoffRig link;
    link.StartWith(linked);
    EXPECT_EQ(link.view.statusText, QStringLiteral("Scheduler layout workbook path is a symbolic link: ")
                                        + dir.filePath(QStringLiteral("linked.xlsx")));
    EXPECT_FALSE(QFileInfo::exists(victim));
    EXPECT_EQ(link.workbooks.saves.size(), 0u);
}

}  // namespace

// What became of the scheduler's file is said where it looks (the status or stderr, debug.log and
// the replay's warnings): a workbook name holding a control character is refused before the solve,
// keys given twice are warned of, and so is a workbook opened instead of the handoff's molds.
TEST_F(SchedulerHandoff, MessagesSayWhatBecameOfTheHandoff)
{
    const std::pair<const char*, const char*> controls[] = {
        {R"(out/pl\u0000an.xlsx)", "0000"}, {R"(night\nshift)", "000A"}, {"plan\x7f.xlsx", "007F"}};
    for (const auto& [written, code] : controls) {
        QByteArray plan(kPlan);
        plan.replace(R"("layoutName": "Night shift",)",
                     QByteArray(R"("layoutName": "Night shift", "workbookPath": ")") + written + "\",");
        HandoffRig rig;
        rig.StartWith(Write(QStringLiteral("control.json"), plan));
        EXPECT_EQ(rig.view.statusText,
                  QStringLiteral("Scheduler layout handoff: \"workbookPath\" of the layout holds the control "
                                 "character U+%1; a file name is expected.")
                      .arg(QLatin1String(code)))
            << code;
        EXPECT_EQ(rig.workbooks.saves.size(), 0u) << code;
        EXPECT_TRUE(rig.session.steps.empty()) << code;
    }
    EXPECT_EQ(Entries(), QStringList{QStringLiteral("control.json")});

    // The last of a repeated key is taken, as JSON readers do, and each repeat is named once.
    QByteArray repeated(kPlan);
    repeated
        .replace(R"("layoutName": "Night shift",)", R"("layoutName": "Day", "layoutName": "Night shift",)")
        .replace(R"("model": "RS-2",)", R"("model": "RS-1", "model": "RS-2",)")
        .replace(R"("moldId": "DRUM-200", "qty": 2,)",
                 R"("moldId": "DRUM-200", "qty": 7, "q\u0074y": 9, "qty": 2,)");
    HandoffRig twice;
    twice.StartWith(Write(QStringLiteral("twice.json"), repeated));
    ASSERT_TRUE(twice.State().SchedulerSaved) << twice.view.statusText.toStdString();
    const QString prefix = QStringLiteral("Scheduler layout handoff: ");
    const QString taken = QStringLiteral("; the last one is taken.");
    const QStringList repeats = {
        prefix + QStringLiteral("\"layoutName\" is given more than once in the layout") + taken,
        prefix + QStringLiteral("\"model\" is given more than once in the arm") + taken,
        prefix + QStringLiteral("\"qty\" is given more than once in mold \"DRUM-200\"") + taken,
    };
    EXPECT_EQ(twice.State().SchedulerWarnings, repeats);
    EXPECT_EQ(twice.reported, repeats);
    for (const QString& warning : repeats)
        EXPECT_TRUE(twice.session.debugLines.contains(warning)) << warning.toStdString();
    const LayoutPage& page = twice.Page(twice.State().SchedulerLayoutId);
    EXPECT_EQ(page.layoutName, QStringLiteral("Night shift"));
    EXPECT_EQ(page.arms[0].model, QStringLiteral("RS-2"));
    EXPECT_EQ(page.quantities, (std::vector<std::int32_t>{2, 1}));

    // The handoff names a workbook that exists: it is opened as it stands, and the scheduler is told
    // that the arm and molds it sent were not used.
    const QString plan = Write(QStringLiteral("plan.json"), kPlan);
    {
        HandoffRig first;
        first.StartWith(plan);
        ASSERT_TRUE(first.State().SchedulerSaved) << first.view.statusText.toStdString();
        EXPECT_TRUE(first.State().SchedulerWarnings.isEmpty());
    }
    HandoffRig again;
    again.StartWith(
        Write(QStringLiteral("plan.json"), QByteArray(kPlan).replace(R"("qty": 2)", R"("qty": 5)")));
    ASSERT_TRUE(again.State().SchedulerSaved) << again.view.statusText.toStdString();
    const QString opened =
        prefix
        + QStringLiteral(
              "the workbook %1 exists already and was opened as it is; the handoff's arm and molds "
              "were not used.")
              .arg(QFileInfo(dir.filePath(QStringLiteral("plan.xlsx"))).canonicalFilePath());
    EXPECT_EQ(again.State().SchedulerWarnings, QStringList{opened});
    EXPECT_EQ(again.reported, QStringList{opened});
    EXPECT_TRUE(again.session.debugLines.contains(opened));
    EXPECT_EQ(again.Page(again.State().SchedulerLayoutId).quantities, (std::vector<std::int32_t>{2, 1}));
}
