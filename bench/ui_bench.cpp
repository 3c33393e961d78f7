// Window core benchmark: one quantity edit on a page of the bundled sample masterdata (13 molds)
// and of a 300-mold masterdata generated from it (written with openpyxl into a private folder), the
// start-up and the Open of a saved layout at 300 molds in the real window, and the window-thread
// cost of a logged step (LoggedStepBench.h).
//   ui_bench [repetitions]    default 3; medians.
//   ui_bench window           only the start-up and Open times at 300 molds (for a profiler). For each masterdata and worker count it prints
//   ui_bench: <n> molds: shown <ms> ms = <r>x its solves, marks final <ms> ms, <c> solver calls,
//             repeated state <c> calls
// "shown": the edit's refresh until the page shows its layout; "its solves": that layout's own
// clearance search solved alone (fresh memory); "marks final": until the last row mark is painted;
// "solver calls": the edit's, probes included; "repeated state": going back to the state before.

#include "bench/GrowMasterdata.h"
#include "bench/LoggedStepBench.h"
#include "tests/ui/support/UiTestDoubles.h"
#include "ui/core/PageSolver.h"
#include "ui/widgets/MainForm.h"
#include "workbooks/MasterdataLoad.h"

#include <QApplication>
#include <QString>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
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

const QString& kSample = kSampleMasterdata;

// The page as a user leaves it before the edit: a straight twin arm with the sample's drums, pallet,
// fish bins and cooler boxes asked for; the edit asks for one more cooler box.
struct BenchPage {
    MasterData masterdata;
    std::int32_t arm = -1;
    std::vector<std::int32_t> before;
    std::vector<std::int32_t> after;
};

BenchPage MakeBenchPage(const QString& path)
{
    BenchPage bench;
    bench.masterdata = LoadMasterdata(path);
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

struct EditFigures {
    double shownMs = 0;
    double solvesMs = 0;
    double marksMs = 0;
    std::size_t calls = 0;
    std::size_t repeatedCalls = 0;
};

// Runs what the probe workers hand back until the page's marks are final.
void WaitForMarks(ControllerRig& rig, QueuedDelivery& delivery)
{
    while (rig.controller.Pipeline().RowMarksPending(1)) {
        if (!delivery.WaitForCall())
            return;
        delivery.RunArrived();
    }
}

// One edit on a fresh controller whose memory holds what showing `before` solved, as in the
// running program.
EditFigures MeasureEdit(const BenchPage& bench, unsigned workers)
{
    ControllerRig rig;
    QueuedDelivery delivery;
    rig.masterdata = bench.masterdata;
    rig.settings.solve.clearanceMin = 50000;
    rig.settings.solve.clearanceTarget = 100000;
    rig.solver.answer = [](PageSolveKind kind, const PageSolveInput& input) {
        return SolverPageSolver().Solve(kind, input);
    };
    rig.controller.Pipeline().SetProbeRunMode(ProbeRunMode::Concurrent);
    rig.controller.Pipeline().SetProbeWorkers(workers);
    rig.controller.Pipeline().SetProbeDelivery(&delivery);
    rig.Start();
    WaitForMarks(rig, delivery);
    rig.controller.SetPageRequest(1, bench.arm, bench.before);
    WaitForMarks(rig, delivery);
    rig.solver.ClearCalls();

    EditFigures figures;
    const Clock::time_point start = Clock::now();
    rig.controller.SetPageRequest(1, bench.arm, bench.after);
    figures.shownMs = MillisecondsSince(start);
    WaitForMarks(rig, delivery);
    figures.marksMs = MillisecondsSince(start);
    figures.calls = rig.solver.Calls().size();

    // The edited layout's own solves: its clearance search on a fresh memory.
    const LayoutPage& edited = rig.Page(1);
    PageSolveCall call;
    call.input.molds = edited.molds;
    call.input.quantities = edited.quantities;
    call.input.arm = edited.arms[static_cast<std::size_t>(edited.selectedArm)];
    call.input.options = edited.rules;
    std::vector<ClearanceSearch> search{ClearanceSearch(call, QString())};
    SolveMemo fresh;
    const SolverPageSolver solver;
    const Clock::time_point solvesStart = Clock::now();
    RunClearanceSearches(search, {}, fresh, solver, ProbeRunMode::Concurrent);
    figures.solvesMs = MillisecondsSince(solvesStart);

    rig.solver.ClearCalls();
    rig.controller.SetPageRequest(1, bench.arm, bench.before);
    WaitForMarks(rig, delivery);
    figures.repeatedCalls = rig.solver.Calls().size();
    return figures;
}

void PrintEdit(const BenchPage& bench, unsigned workers, bool named, int repetitions)
{
    std::vector<double> shown;
    std::vector<double> solves;
    std::vector<double> marks;
    EditFigures last;
    for (int i = 0; i < repetitions; ++i) {
        last = MeasureEdit(bench, workers);
        shown.push_back(last.shownMs);
        solves.push_back(last.solvesMs);
        marks.push_back(last.marksMs);
    }
    std::printf(
        "ui_bench: %zu molds: shown %.1f ms = %.1fx its solves, marks final %.1f ms, %zu solver calls, "
        "repeated state %zu calls%s\n",
        bench.masterdata.molds.size(), Median(shown), Median(shown) / std::max(Median(solves), 1e-6),
        Median(marks), last.calls, last.repeatedCalls,
        named ? QStringLiteral(" (%1 worker threads)").arg(workers).toUtf8().constData() : "");
}

// The real window at `path`: from building it to shown, and the Open of a layout saved from a page
// of the bench's quantities.
bool PrintWindowTimes(const QString& path, const BenchPage& bench, const QString& folder)
{
    BenchApplication();
    const AppProfile savedProfile = gAppProfile;
    if (!BuildAppProfile(gAppProfile, kBuildEditionKind, UiLanguage::English))
        return false;
    gAppProfile.masterdataPath = path;
    BundleSessionLog session(BenchSessionContext(folder, BundleWriting::Worker));

    const Clock::time_point start = Clock::now();
    const double startCpu = ThreadCpuMs();
    auto form = std::make_unique<THvMainForm>(MainFormSetup{&session, {}});
    session.SetViewHost(form.get());
    const double builtMs = MillisecondsSince(start);
    form->resize(1440, 900);
    form->show();
    QApplication::processEvents();
    const double startUpMs = MillisecondsSince(start);
    const double startUpCpuMs = ThreadCpuMs() - startCpu;

    MainController& controller = form->Controller();
    if (!controller.SetPageRequest(1, bench.arm, bench.before))
        return false;
    controller.Pipeline().SettleRowMarks();
    const QString saved = folder + QStringLiteral("/bench_layout.xlsx");
    QString error;
    if (!controller.SaveLayoutFile(1, saved, QStringLiteral("Bench"), error, BundleRegistration::Skip))
        return false;

    const Clock::time_point openStart = Clock::now();
    const double openCpu = ThreadCpuMs();
    std::int32_t layoutId = -1;
    QString message;
    if (!controller.OpenLayoutFile(saved, layoutId, message, BundleRegistration::Skip))
        return false;
    QApplication::processEvents();
    const double openMs = MillisecondsSince(openStart);
    const double openCpuMs = ThreadCpuMs() - openCpu;
    std::printf("ui_bench: %zu molds: start-up %.1f ms to the window shown, Open %.1f ms\n",
                bench.before.size(), startUpMs, openMs);
    std::printf(
        "  (start-up: %.1f ms building the window, %.1f ms showing it; the window's thread's "
        "processor time: start-up %.1f ms, Open %.1f ms)\n",
        builtMs, startUpMs - builtMs, startUpCpuMs, openCpuMs);
    form.reset();
    gAppProfile = savedProfile;
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    const bool windowOnly = argc > 1 && std::strcmp(argv[1], "window") == 0;
    const int repetitions = argc > 1 && !windowOnly ? std::max(1, std::atoi(argv[1])) : 3;
    QTemporaryDir folder;
    const QString plant = folder.path() + QStringLiteral("/masterdata_300.xlsx");
    if (!folder.isValid() || !GrowMasterdata(plant, 300)) {
        std::fprintf(stderr,
                     "ui_bench: the 300-mold masterdata could not be made (needs python3 with openpyxl)\n");
        return 2;
    }
    const BenchPage pages[] = {MakeBenchPage(kSample), MakeBenchPage(plant)};
    for (const BenchPage& bench : pages) {
        if (bench.arm < 0 || bench.before.size() < 13) {
            std::fprintf(stderr, "ui_bench: the masterdata does not hold the bench page\n");
            return 2;
        }
    }
    if (windowOnly)
        return PrintWindowTimes(plant, pages[1], folder.path()) ? 0 : 2;
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    std::printf("one quantity edit, %d repetitions (medians), %u cores (%u probe workers, then 2)\n",
                repetitions, cores, std::max(2u, cores) - 1);
    for (const BenchPage& bench : pages)
        PrintEdit(bench, 0, false, repetitions);  // the program's own worker count
    for (const BenchPage& bench : pages)
        PrintEdit(bench, 2, true, repetitions);
    if (!PrintWindowTimes(plant, pages[1], folder.path())) {
        std::fprintf(stderr, "ui_bench: the window at 300 molds could not be timed\n");
        return 2;
    }
    if (!PrintLoggedStepBench(std::max(10, 4 * repetitions))) {
        std::fprintf(stderr, "ui_bench: the window or its session bundle could not be made\n");
        return 2;
    }
    return 0;
}
