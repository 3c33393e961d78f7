// Window core benchmark: the cost of one quantity edit on a page of the bundled sample
// masterdata (the page's solve, the relaxed-clearance search and the one-more-copy probes of
// every row), with the probes run one after the other and concurrently, side by side; then the
// window-thread cost of a logged step (LoggedStepBench.h).
//   ui_bench [repetitions]    default 5; prints a table and the ratio of each refresh to the
//                             page's main solve (the goal is at most 2).

#include "bench/LoggedStepBench.h"
#include "tests/ui/support/UiTestDoubles.h"
#include "ui/core/PageSolver.h"
#include "workbooks/MasterdataLoad.h"

#include <QString>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double MillisecondsSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0.0 : values[values.size() / 2];
}

// The page as a user leaves it before the edit: a straight twin arm with four molds asked for.
struct BenchPage {
    MasterData masterdata;
    std::int32_t arm = -1;
    std::vector<std::int32_t> before;
    std::vector<std::int32_t> after;  // one more cooler box
};

BenchPage MakeBenchPage()
{
    BenchPage bench;
    bench.masterdata = LoadMasterdata(QStringLiteral(HV_SOURCE_DIR "/data/wepz/masterdata.xlsx"));
    for (std::size_t i = 0; i < bench.masterdata.arms.size(); ++i)
        if (bench.masterdata.arms[i].model == QStringLiteral("RS-3800 Twin")
            && bench.masterdata.arms[i].kind == ArmKind::Straight)
            bench.arm = static_cast<std::int32_t>(i);
    bench.before.assign(bench.masterdata.molds.size(), 0);
    if (bench.before.size() >= 13) {
        bench.before[4] = 3;  // drums
        bench.before[8] = 1;  // pallet
        bench.before[11] = 2;  // fish bins
        bench.before[12] = 3;  // cooler boxes
    }
    bench.after = bench.before;
    if (bench.after.size() >= 13)
        bench.after[12] += 1;
    return bench;
}

struct Timing {
    double mainSolveMs = 0;
    double refreshMs = 0;
    std::size_t solves = 0;
};

// One edit on a fresh controller: the page shows `before`, then the quantity changes and the
// page refreshes. The memory holds what the first refresh solved, as in the running program.
Timing MeasureEdit(const BenchPage& bench, ProbeRunMode mode)
{
    ControllerRig rig;
    rig.masterdata = bench.masterdata;
    rig.settings.solve.clearanceMin = 50000;
    rig.settings.solve.clearanceTarget = 100000;
    rig.solver.answer = [](PageSolveKind kind, const PageSolveInput& input) {
        return SolverPageSolver().Solve(kind, input);
    };
    rig.controller.Pipeline().SetProbeRunMode(mode);
    rig.Start();
    LayoutPage& page = rig.Page(1);
    page.selectedArm = bench.arm;
    page.quantities = bench.before;
    rig.controller.RefreshLayout(1, SolveStep::Solve, HistoryStep::Reset);
    rig.solver.ClearCalls();

    Timing timing;
    rig.Page(1).quantities = bench.after;
    const Clock::time_point start = Clock::now();
    rig.controller.RefreshLayout(1, SolveStep::Solve, HistoryStep::Reset);
    timing.refreshMs = MillisecondsSince(start);
    timing.solves = rig.solver.Calls().size();

    // The main solve alone: the target solve of the edited page, outside the memory.
    const LayoutPage& edited = rig.Page(1);
    PageSolveInput input;
    input.molds = edited.molds;
    input.quantities = edited.quantities;
    input.arm = edited.arms[static_cast<std::size_t>(edited.selectedArm)];
    input.options = edited.rules;
    input.options.clearanceMin = input.options.clearanceTarget = PageClearances(edited.rules).effective;
    const Clock::time_point mainStart = Clock::now();
    const LayoutResult main = RunPageSolverRequest(input);
    timing.mainSolveMs = MillisecondsSince(mainStart);
    if (!main.feasible)
        std::printf("note: the edited page is not complete (%d of %d placed)\n", main.placedCount,
                    main.requestedCount);
    return timing;
}

}  // namespace

int main(int argc, char** argv)
{
    const int repetitions = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    const BenchPage bench = MakeBenchPage();
    if (bench.arm < 0 || bench.before.size() < 13) {
        std::fprintf(stderr, "ui_bench: the sample masterdata does not hold the bench page\n");
        return 2;
    }
    std::printf("one quantity edit on the sample masterdata, %d repetitions, %u cores\n", repetitions,
                std::thread::hardware_concurrency());
    std::printf("%-12s %12s %12s %8s %14s\n", "probes", "refresh ms", "main ms", "solves", "refresh/main");
    double ratios[2] = {0, 0};
    for (const ProbeRunMode mode : {ProbeRunMode::Sequential, ProbeRunMode::Concurrent}) {
        std::vector<double> refresh;
        std::vector<double> main;
        std::size_t solves = 0;
        for (int i = 0; i < repetitions; ++i) {
            const Timing t = MeasureEdit(bench, mode);
            refresh.push_back(t.refreshMs);
            main.push_back(t.mainSolveMs);
            solves = t.solves;
        }
        const double ratio = Median(refresh) / std::max(Median(main), 1e-6);
        ratios[mode == ProbeRunMode::Concurrent ? 1 : 0] = ratio;
        std::printf("%-12s %12.2f %12.2f %8zu %14.2f\n",
                    mode == ProbeRunMode::Concurrent ? "concurrent" : "sequential", Median(refresh),
                    Median(main), solves, ratio);
    }
    std::printf("goal: concurrent refresh within 2x its main solve: %s\n",
                ratios[1] <= 2.0 ? "met" : "not met");
    if (!PrintLoggedStepBench(std::max(10, 4 * repetitions))) {
        std::fprintf(stderr, "ui_bench: the window or its session bundle could not be made\n");
        return 2;
    }
    return 0;
}
