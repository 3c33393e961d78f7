/*
 * Pins the JSON text that describes one layout page and the whole application, down to key order,
 * decimals and fallback values. OffsetArmPage builds a filled page that the tests share as their
 * base. One test compares its complete text, the table changes a fresh copy per case and looks for
 * the piece that must differ, and the last test wraps page texts in the application state. A
 * change to a value in the base page therefore reaches expected texts in several tests.
 */
#include "SessionTestSupport.h"

#include "session/StateJson.h"
#include "ui/core/LayoutPage.h"
#include "ui/core/MainFormState.h"

#include <cmath>
#include <limits>

using namespace hvtest;

namespace {

// These stand for figures that JSON has no number for; the cases below expect them to be written
// as zero.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// Sets only the number and the name, and all else keeps the MoldRecord defaults. The number
// matters because weightedSeqQty multiplies it by the quantity.
MoldRecord Mold(std::int32_t seq, const QString& name)
{
    MoldRecord mold;
    mold.seq = seq;
    mold.name = name;
    return mold;
}

// A two-mold page on an offset arm whose single spider holds two copies, the second selected.
LayoutPage OffsetArmPage()
{
    // Lengths are in micrometres here and mostly in millimetres in the text, so 2500500 is
    // expected as 2500.5. Fields not set here, such as the vertical view angle (25.0) and the
    // simulation speeds (4.0 and 1.0), show their LayoutPage defaults in the golden text, so
    // changing those defaults breaks it.
    LayoutPage page;
    page.layoutId = 3;
    page.layoutName = QStringLiteral("方案 3");
    page.filePath = QStringLiteral("/plant/方案 3.xlsx");
    page.molds = {Mold(10, QStringLiteral("水箱")), Mold(20, QStringLiteral("Tank"))};
    // With sequence numbers 10 and 20 these give a total of 2 + 1 = 3, a weighted index sum of 2*1
    // + 1*2 = 4 (rows count from one) and a weighted sequence sum of 2*10 + 1*20 = 40.
    page.quantities = {2, 1};
    ArmModel straight;
    straight.model = QStringLiteral("A-1");
    // No rotation envelope is set on this arm; the straight arm case expects the spider diameter,
    // 2000 mm, in its place.
    straight.straightSpiderDiameter = 2000000;
    ArmModel offset;
    offset.kind = ArmKind::Offset;
    offset.model = QStringLiteral("B-2");
    // Differs from the offset diameter below on purpose of the check: the text must show 2500.5
    // for an offset arm, not 2400.
    offset.straightSpiderDiameter = 2400000;
    offset.offsetSpiderDiameter = 2500500;
    offset.rotationEnvelopeDiameter = 3200000;
    page.arms = {straight, offset};
    page.selectedArm = 1;
    page.rules.clearanceMin = 150000;
    page.rules.clearanceTarget = 200000;
    page.rules.searchMode = SearchMode::Balanced;
    LayoutResult& r = page.result;
    r.feasible = true;
    r.resultCode = SolveStatus::AllPlaced;
    r.requestedCount = 3;
    r.placedCount = 3;
    r.offsetArmRiserHeight = 250000;
    r.minAllowedClearance = 150000;
    r.targetClearance = 200000;
    r.solveClearance = 200000;
    r.minimumActualGap = 180500;
    // Agrees with the figures above: the target of 200000 less the actual gap of 180500 leaves
    // 19500.
    r.worstTargetShortfall = 19500;
    r.relaxedPairCount = 1;
    r.spiderUtilization = 0.123456;
    // 12.25 is exact in binary, so one decimal is a true tie and the expected 12.2 shows it going
    // to the even digit. The view angle of 30.25 below does the same and gives 30.2.
    r.centerOfGravity3dOffset = 12.25;
    r.reason = QStringLiteral("All placed.");
    // The upper pane takes its selection from this list when the result has a single spider. Index
    // 1 is the second entry, whose y of -1 tests the smallest step: it must come out as -0.001,
    // not as 0.
    r.singlePlacements = {PlacedMold{0, 100000, -200000, 600000, 400000, false, false},
                          PlacedMold{1, 123456, -1, 1200500, 1200500, true, true}};
    page.activeViewPane = ViewPane::Upper2d;
    page.selectedRectIndex = 1;
    page.viewAngleH = 30.25f;
    page.viewZoom = 1.5f;
    page.simMajorDeg = 90;
    page.simPlaying = true;
    page.editHistoryIndex = 0;
    page.masterdataRevisionSeen = 2;
    page.settingsRevisionSeen = 1;
    return page;
}

}  // namespace

TEST(StateJson, OffsetArmPageGolden)
{
    // The minimumMoldToMoldClearanceMm key carries the target (200), not the lower limit (150),
    // which stands under minMm. The upper and lower counts stay 0 because the copies are in the
    // single list.
    const QString expected = QStringLiteral(
        R"({"layoutId":3,"layoutName":"方案 3","filePath":"/plant/方案 3.xlsx","moldCount":2,)"
        R"("quantityFingerprint":{"positiveCount":2,"totalQty":3,"weightedIndexQty":4,"weightedSeqQty":40},)"
        R"("arm":{"index":1,"model":"B-2 [OffsetArm]","armType":"OffsetArm","spiderDiameterMm":2500.5,)"
        R"("rotationEnvelopeDiameterMm":3200},)"
        R"("rules":{"moldToMoldClearance":{"minMm":150,"targetMm":200},"minimumMoldToMoldClearanceMm":200,)"
        R"("searchMode":"balanced"},)"
        R"("result":{"feasible":true,"resultCode":"feasible","requestedCount":3,"placedCount":3,)"
        R"("upperPlacedCount":0,"lowerPlacedCount":0,"unplacedCount":0,"offsetArmRiserHeightMm":250,)"
        R"("clearanceMetrics":{"minAllowedMm":150,"targetMm":200,"solveClearanceMm":200,"minimumActualMm":180.5,)"
        R"("worstTargetShortfallMm":19.5},"relaxedPairCount":1,"spiderUtilization":0.1235,)"
        R"("centerOfGravity3dOffsetMm":12.2,"reason":"All placed."},)"
        R"("view":{"active":"upper2d","angleH":30.2,"angleV":25.0,"zoom":1.50,"simMajorDeg":90.0,"simMinorDeg":0.0,)"
        R"("simMajorRpm":4.0,"simMinorRpm":1.0,"simPlaying":true},)"
        R"("selection":{"selectedRectIndex":1,"rect":{"moldIndex":1,"xUm":123.456,"yUm":-0.001,"wUm":1200.5,)"
        R"("hUm":1200.5,"rot90":true}},)"
        R"("editHistoryIndex":0,"masterdataRevisionSeen":2,"settingsRevisionSeen":1})");
    const QString json = BuildLayoutStateJson(OffsetArmPage());
    EXPECT_EQ(json, expected);
    EXPECT_EQ(TopLevelKeys(json),
              QStringList({"layoutId", "layoutName", "filePath", "moldCount", "quantityFingerprint", "arm",
                           "rules", "result", "view", "selection", "editHistoryIndex",
                           "masterdataRevisionSeen", "settingsRevisionSeen"}));
    ParseObject(json);
}

// Each case changes one page and names a piece of text the state must hold.
TEST(StateJson, CaseTable)
{
    struct Case {
        const char* name;
        std::function<void(LayoutPage&)> change;
        QString expected;  // a piece the text must hold
        // A case that leaves this out still passes the second check, since a QString contains the
        // empty text.
        QString also{};  // and a second one, when given
    };
    // Numbers outside an enum must still give usable text: search mode 9 reads "fast", statuses 0
    // and 15 "unknown", pane 7 "view". An arm index outside the list gives a null arm, while a
    // selection index outside its list is written as it stands, without a rectangle.
    const Case cases[] = {
        {"new page without an arm", [](LayoutPage& p) { p = LayoutPage{}; },
         QStringLiteral(
             R"({"layoutId":0,"layoutName":"","filePath":"","moldCount":0,)"
             R"("quantityFingerprint":{"positiveCount":0,"totalQty":0,"weightedIndexQty":0,"weightedSeqQty":0},)"
             R"("arm":null,)")},
        {"arm index past the list", [](LayoutPage& p) { p.selectedArm = 2; },
         QStringLiteral(R"("arm":null,)")},
        {"negative arm index", [](LayoutPage& p) { p.selectedArm = -1; }, QStringLiteral(R"("arm":null,)")},
        {"straight arm", [](LayoutPage& p) { p.selectedArm = 0; },
         QStringLiteral(R"("arm":{"index":0,"model":"A-1","armType":"Straight","spiderDiameterMm":2000,)"
                        R"("rotationEnvelopeDiameterMm":2000},)")},
        {"negative clearances",
         [](LayoutPage& p) {
             // Negative clearances are written as 0. The next case shows the other limit: a target
             // of 100 mm under a minimum of 150 mm is raised to 150.
             p.rules.clearanceMin = -5000;
             p.rules.clearanceTarget = -1;
         },
         QStringLiteral(
             R"("rules":{"moldToMoldClearance":{"minMm":0,"targetMm":0},"minimumMoldToMoldClearanceMm":0,)")},
        {"target below the minimum", [](LayoutPage& p) { p.rules.clearanceTarget = 100000; },
         QStringLiteral(R"({"minMm":150,"targetMm":150},"minimumMoldToMoldClearanceMm":150,)")},
        {"deep search", [](LayoutPage& p) { p.rules.searchMode = SearchMode::Deep; },
         QStringLiteral(R"("searchMode":"deep"})")},
        {"unknown search mode", [](LayoutPage& p) { p.rules.searchMode = static_cast<SearchMode>(9); },
         QStringLiteral(R"("searchMode":"fast"})")},
        {"status 0", [](LayoutPage& p) { p.result.resultCode = SolveStatus::None; },
         QStringLiteral(R"("resultCode":"unknown")")},
        {"status 15", [](LayoutPage& p) { p.result.resultCode = static_cast<SolveStatus>(15); },
         QStringLiteral(R"("resultCode":"unknown")")},
        {"status 2", [](LayoutPage& p) { p.result.resultCode = SolveStatus::Partial; },
         QStringLiteral(R"("resultCode":"partial")")},
        {"status 12", [](LayoutPage& p) { p.result.resultCode = SolveStatus::EnvelopeAndNoRoom; },
         QStringLiteral(R"("resultCode":"mixed_envelope_and_space")")},
        {"status 14", [](LayoutPage& p) { p.result.resultCode = SolveStatus::ArmLoad; },
         QStringLiteral(R"("resultCode":"exceeds_weight_capacity")")},
        {"unplaced copies",
         [](LayoutPage& p) {
             // The count is the length of this list, so the repeated 0 counts twice and the result
             // is 3.
             p.result.unplacedMolds = {0, 0, 1};
         },
         QStringLiteral(R"("unplacedCount":3,)")},
        {"non-finite figures",
         [](LayoutPage& p) {
             // The expected piece covers these two figures, each zero with its usual number of
             // decimals. The view values set below are checked by the next case.
             p.result.spiderUtilization = kNaN;
             p.result.centerOfGravity3dOffset = -kInf;
             p.viewZoom = static_cast<float>(kInf);
             p.viewAngleH = static_cast<float>(kNaN);
         },
         QStringLiteral(R"("spiderUtilization":0.0000,"centerOfGravity3dOffsetMm":0.0,)")},
        {"non-finite view",
         [](LayoutPage& p) {
             p.viewZoom = static_cast<float>(kInf);
             p.viewAngleH = static_cast<float>(kNaN);
         },
         QStringLiteral(R"("view":{"active":"upper2d","angleH":0.0,"angleV":25.0,"zoom":0.00,)")},
        {"3d pane keeps only the index", [](LayoutPage& p) { p.activeViewPane = ViewPane::View3d; },
         QStringLiteral(R"("view":{"active":"3d",)"),
         QStringLiteral(R"("selection":{"selectedRectIndex":1},)")},
        {"odd pane number", [](LayoutPage& p) { p.activeViewPane = static_cast<ViewPane>(7); },
         QStringLiteral(R"("active":"view")"), QStringLiteral(R"("selection":{"selectedRectIndex":1},)")},
        {"nothing selected", [](LayoutPage& p) { p.selectedRectIndex = -1; },
         QStringLiteral(R"("selection":{"selectedRectIndex":-1},)")},
        {"index past the pane's list", [](LayoutPage& p) { p.selectedRectIndex = 2; },
         QStringLiteral(R"("selection":{"selectedRectIndex":2},)")},
        {"lower pane of a single-spider result",
         [](LayoutPage& p) {
             // The result has only a single list, so the lower pane finds no rectangle for index 0
             // and the text keeps the index alone.
             p.activeViewPane = ViewPane::Lower2d;
             p.selectedRectIndex = 0;
         },
         QStringLiteral(R"("active":"lower2d")"), QStringLiteral(R"("selection":{"selectedRectIndex":0},)")},
        {"lower pane of a two-spider result",
         [](LayoutPage& p) {
             // Both spiders hold an entry at index 0 but of different molds, so moldIndex 1 in the
             // text proves that the lower list was read.
             p.result.upperPlacements = {PlacedMold{0, 1000, 2000, 3000, 4000, false, false}};
             p.result.lowerPlacements = {PlacedMold{1, -1500, 0, 500, 700, false, false}};
             p.activeViewPane = ViewPane::Lower2d;
             p.selectedRectIndex = 0;
         },
         QStringLiteral(
             R"("selection":{"selectedRectIndex":0,"rect":{"moldIndex":1,"xUm":-1.5,"yUm":0,"wUm":0.5,)"
             R"("hUm":0.7,"rot90":false}},)")},
        {"rows past the mold list",
         [](LayoutPage& p) {
             // Only positive rows count: 2 + 5 = 7 in total, and 2*1 + 5*4 = 22 by row. The fourth
             // row has no mold and so no sequence number, which leaves 2*10 = 20 for the last sum.
             p.quantities = {2, 0, -4, 5};
         },
         QStringLiteral(
             R"("quantityFingerprint":{"positiveCount":2,"totalQty":7,"weightedIndexQty":22,"weightedSeqQty":20},)")},
        {"quoted names",
         [](LayoutPage& p) {
             p.layoutName = QStringLiteral("a\"b\\c\td") + QChar(0x01) + QStringLiteral("模具/é");
         },
         QStringLiteral(R"("layoutName":"a\"b\\c\td\u0001模具/é",)")},
    };
    for (const Case& c : cases) {
        // A fresh page for each case keeps one change from reaching the next.
        LayoutPage page = OffsetArmPage();
        c.change(page);
        const QString json = BuildLayoutStateJson(page);
        EXPECT_TRUE(json.contains(c.expected)) << c.name << "\n" << json.toStdString();
        EXPECT_TRUE(json.contains(c.also)) << c.name << "\n" << json.toStdString();
        ParseObject(json);
    }
}

TEST(StateJson, ApplicationState)
{
    MainFormState form;
    form.MasterdataPath = QStringLiteral("/plant/data/wepz/masterdata.xlsx");
    LayoutPage second;
    second.layoutId = 4;
    second.layoutName = QStringLiteral("Layout 4");
    const std::vector<LayoutPage> pages{OffsetArmPage(), second};

    // The active page is found by its layoutId, not its position: 4 picks the second of two pages.
    // Its text is nested unchanged as the last value, so only the closing brace follows.
    EXPECT_EQ(BuildAppStateJson(form, pages, 4),
              QStringLiteral(R"({"layoutCount":2,"activeLayoutId":4,"activeLayoutName":"Layout 4",)"
                             R"("workbookPath":"/plant/data/wepz/masterdata.xlsx","activePage":)")
                  + BuildLayoutStateJson(second) + u'}');
    // The settings tab (or a masterdata tab) is active: no page, the open ones still counted.
    EXPECT_EQ(BuildAppStateJson(form, pages, -1),
              QStringLiteral(R"({"layoutCount":2,"activeLayoutId":-1,"activeLayoutName":"",)"
                             R"("workbookPath":"/plant/data/wepz/masterdata.xlsx","activePage":null})"));
    // An id that no page has is reported as -1 rather than 99, with an empty name and a null page.
    EXPECT_EQ(BuildAppStateJson(form, pages, 99), BuildAppStateJson(form, pages, -1));
    EXPECT_EQ(
        BuildAppStateJson(MainFormState{}, {}, -1),
        QStringLiteral(R"({"layoutCount":0,"activeLayoutId":-1,"activeLayoutName":"","workbookPath":"",)"
                       R"("activePage":null})"));
    // Id 3 nests the filled page, so its non-ASCII names and nested objects are parsed inside the
    // outer object too.
    ParseObject(BuildAppStateJson(form, pages, 3));
}
