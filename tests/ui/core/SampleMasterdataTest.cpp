// The window core on the real solver and the bundled sample masterdata.

#include "model/ArmGeometry.h"
#include "model/PlacementRules.h"
#include "tests/ui/support/UiTestDoubles.h"
#include "ui/core/PageSolver.h"
#include "workbooks/MasterdataLoad.h"

#include <gtest/gtest.h>

namespace {

constexpr std::int32_t kDrum = 4;
constexpr std::int32_t kFishBin = 11;
constexpr std::int32_t kCoolerBox = 12;

// A rig on the sample masterdata whose solver is the real one.
struct SampleRig : ControllerRig {
    explicit SampleRig(ProbeRunMode mode)
    {
        masterdata = LoadMasterdata(QStringLiteral(HV_SOURCE_DIR "/data/wepz/masterdata.xlsx"));
        solver.answer = [](PageSolveKind kind, const PageSolveInput& input) {
            return SolverPageSolver().Solve(kind, input);
        };
        settings.solve.clearanceMin = 50000;
        settings.solve.clearanceTarget = 100000;
        controller.SetProbeRunMode(mode);
        Start();
    }

    std::int32_t ArmIndex(const QString& model, ArmKind kind) const
    {
        for (std::size_t i = 0; i < masterdata.arms.size(); ++i)
            if (masterdata.arms[i].model == model && masterdata.arms[i].kind == kind)
                return static_cast<std::int32_t>(i);
        return -1;
    }

    void Request(std::int32_t arm, std::vector<std::pair<std::int32_t, std::int32_t>> copies)
    {
        LayoutPage& page = Page(1);
        page.selectedArm = arm;
        std::fill(page.quantities.begin(), page.quantities.end(), 0);
        for (const auto& [mold, quantity] : copies)
            page.quantities[static_cast<std::size_t>(mold)] = quantity;
        controller.RefreshLayout(1, SolveStep::Solve, HistoryStep::Reset);
    }
};

// Every placed copy stands where the placement rules allow it at the result's clearance.
void ExpectEveryCopyAllowed(const LayoutPage& page)
{
    const ArmModel arm = CopyArmWithResultRiser(page.result, *SelectedArm(page));
    for (const SpiderSide side : {SpiderSide::Upper, SpiderSide::Lower}) {
        const bool upper = side == SpiderSide::Upper;
        const std::vector<PlacedMold>& list =
            upper ? UpperOrSinglePlacements(page.result) : LowerPlacements(page.result);
        for (std::size_t i = 0; i < list.size(); ++i)
            EXPECT_EQ(CheckPlacement(page.result, page.molds, arm, side, static_cast<std::int32_t>(i),
                                     list[i], page.result.solveClearance),
                      kPlacementAllowed)
                << (upper ? "upper " : "lower ") << i;
    }
}

}  // namespace

TEST(SampleMasterdataPage, ThreeMoldsSolveFeasibleOnAStraightAndAnOffsetArm)
{
    SampleRig rig(ProbeRunMode::Concurrent);
    ASSERT_EQ(rig.masterdata.molds.size(), 13u);
    ASSERT_EQ(rig.masterdata.molds[kDrum].name, QStringLiteral("Drum 200 L"));
    ASSERT_EQ(rig.masterdata.molds[kFishBin].name, QStringLiteral("Fish bin"));
    ASSERT_EQ(rig.masterdata.molds[kCoolerBox].name, QStringLiteral("Cooler box"));
    struct Case {
        QString model;
        ArmKind kind;
    };
    for (const Case& c : {Case{QStringLiteral("RS-3800 Twin"), ArmKind::Straight},
                          Case{QStringLiteral("RS-3800 Twin"), ArmKind::Offset}}) {
        const std::int32_t arm = rig.ArmIndex(c.model, c.kind);
        ASSERT_GE(arm, 0) << c.model.toStdString();
        rig.Request(arm, {{kDrum, 1}, {kFishBin, 1}, {kCoolerBox, 1}});
        const LayoutPage& page = rig.Page(1);
        EXPECT_TRUE(page.result.feasible)
            << c.model.toStdString() << ": " << page.result.reason.toStdString();
        EXPECT_EQ(page.result.placedCount, 3);
        EXPECT_EQ(page.result.requestedCount, 3);
        EXPECT_EQ(page.loadedCounts[kDrum], 1);
        EXPECT_EQ(page.loadedCounts[kFishBin], 1);
        EXPECT_EQ(page.loadedCounts[kCoolerBox], 1);
        EXPECT_TRUE(page.statusText.isEmpty());
        EXPECT_TRUE(page.result.meetsTarget);
        if (c.kind == ArmKind::Offset) {
            EXPECT_TRUE(LowerPlacements(page.result).empty());  // one spider
        }
        ExpectEveryCopyAllowed(page);
        // Some row still takes one more copy on an arm this size.
        const std::vector<RowMark>& marks = rig.view.shownPages[1].view.rowMarks;
        ASSERT_EQ(marks.size(), 13u);
        EXPECT_EQ(marks[kCoolerBox].needFill, kNeedFitsFill);
    }
}

TEST(SampleMasterdataPage, ConcurrentProbesGiveTheSameAnswersAsSequentialOnes)
{
    SampleRig sequential(ProbeRunMode::Sequential);
    SampleRig concurrent(ProbeRunMode::Concurrent);
    const std::int32_t arm = sequential.ArmIndex(QStringLiteral("RS-3800 Twin"), ArmKind::Straight);
    const std::vector<std::pair<std::int32_t, std::int32_t>> copies{
        {kDrum, 3}, {kFishBin, 2}, {kCoolerBox, 4}, {8, 1}};
    sequential.Request(arm, copies);
    concurrent.Request(arm, copies);
    const LayoutPage& a = sequential.Page(1);
    const LayoutPage& b = concurrent.Page(1);
    EXPECT_EQ(a.alternatives, b.alternatives);
    EXPECT_EQ(a.result, b.result);
    EXPECT_EQ(a.view, b.view);
    EXPECT_EQ(sequential.solver.Calls().size(), concurrent.solver.Calls().size());

    // The memory's batch on its own, over every row of the page.
    std::vector<PageSolveCall> calls;
    for (std::size_t row = 0; row < a.molds.size(); ++row) {
        PageSolveCall call;
        call.input.molds = a.molds;
        call.input.quantities = a.quantities;
        call.input.quantities[row] += 1;
        call.input.arm = a.arms[static_cast<std::size_t>(arm)];
        call.input.options = a.rules;
        calls.push_back(call);
    }
    const SolverPageSolver solver;
    SolveMemo one;
    SolveMemo many;
    EXPECT_EQ(one.SolveAll(solver, calls, ProbeRunMode::Sequential),
              many.SolveAll(solver, calls, ProbeRunMode::Concurrent));
    EXPECT_EQ(many.Misses(), static_cast<std::int64_t>(calls.size()));
}
