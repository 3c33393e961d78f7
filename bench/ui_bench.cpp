// Window benchmark: one quantity edit typed into the real window, with its session bundle on, at the
// program's default settings (clearances 150/300 mm), on the bundled sample masterdata (13 molds)
// and on masterdatas generated from it (written with openpyxl into a private folder) of 300, 2,000
// and 4,999 molds (the product sheet's row limit); start-up, Open and the Mold Data grid at each
// size; and the window-thread cost of a logged step (LoggedStepBench.h). Each size and worker count
// runs in a child process of its own, offscreen, in a data folder of its own (the masterdata) and
// with a fresh settings folder, so its peak memory is its own.
//   ui_bench [repetitions] [molds...]   default 5 repetitions; medians, after one edit typed and
//                                       typed back that is not counted (the window's first paints
//                                       and the step pictures' first buffers are one-time costs).
//   ui_bench window [molds]             only the start-up and Open times (default 300), in this
//                                       process (for a profiler).
// For each masterdata and worker count it prints
//   ui_bench: <n> molds: shown <ms> ms = <r>x its solves, marks final <ms> ms, <c> solver calls,
//             repeated state <c> calls
// "shown": from typing the quantity until the window has painted what the edit changed (the update
// the window would run next, run at once; the probes' answers queued meanwhile are left for later);
// "its solves": that
// layout's own clearance search solved alone (fresh memory); "marks final": until the last row mark
// is painted; "solver calls": the edit's, probes included; "repeated state": typing the quantity
// back. With the program's own worker count it goes on with
//   ui_bench: <n> molds: peak <p> MB after ten edits
//   ui_bench: <n> molds: start-up <ms> ms to the window shown, Open <ms> ms
//   ui_bench: <n> molds: Mold Data grid rebuild <ms> ms
// and the goals that apply to the size.

#include "app/Startup.h"
#include "bench/BenchChild.h"
#include "bench/GrowMasterdata.h"
#include "bench/LoggedStepBench.h"
#include "model/CoreBudget.h"
#include "model/Length.h"
#include "ui/core/ClearanceSearch.h"
#include "ui/core/PageSolver.h"
#include "ui/widgets/LayoutTab.h"
#include "ui/widgets/MainForm.h"
#include "ui/widgets/NumberBox.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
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

// The sample's masterdata, or one grown from it, as `folder`/data/wepz/masterdata.xlsx.
bool MakeDataFolder(const QString& folder, int molds)
{
    const QString data = folder + QStringLiteral("/data/wepz");
    const QString path = data + QStringLiteral("/masterdata.xlsx");
    if (!QDir().mkpath(data))
        return false;
    return molds <= 13 ? QFile::copy(kSample, path) : GrowMasterdata(path, molds);
}

// The highest resident memory of this process so far, in MiB.
double PeakMb()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0)
            return std::strtod(line.c_str() + 6, nullptr) / 1024.0;
    return 0.0;
}

// The page as a user leaves it before the edit: a straight twin arm with the sample's drums, pallet,
// fish bins and cooler boxes asked for; the edit asks for one more cooler box.
constexpr std::size_t kEditedRow = 12;

struct BenchPage {
    std::int32_t arm = -1;
    std::vector<std::int32_t> before;
};

BenchPage MakeBenchPage(const LayoutPage& page)
{
    BenchPage bench;
    for (std::size_t i = 0; i < page.arms.size(); ++i)
        if (page.arms[i].model == QStringLiteral("RS-3800 Twin") && page.arms[i].kind == ArmKind::Straight)
            bench.arm = static_cast<std::int32_t>(i);
    bench.before.assign(page.molds.size(), 0);
    if (bench.before.size() > kEditedRow) {
        bench.before[4] = 2;  // drums
        bench.before[8] = 1;  // pallet
        bench.before[11] = 1;  // fish bins
        bench.before[kEditedRow] = 2;  // cooler boxes
    }
    return bench;
}

// The real window as the program builds it, in the working directory's data folder.
struct BenchWindow {
    std::unique_ptr<BundleSessionLog> session;
    std::unique_ptr<THvMainForm> form;
    double builtMs = 0;
    double startUpMs = 0;

    MainController& Controller() { return form->Controller(); }
};

bool OpenWindow(const QString& folder, BenchWindow& window)
{
    BenchApplication();
    MainFormSetup setup;
    PrepareStartup(setup.profile, setup.settings, kBuildEditionKind);
    window.session = std::make_unique<BundleSessionLog>(
        BenchSessionContext(folder, BundleWriting::Worker, setup.profile, setup.settings));
    setup.session = window.session.get();
    const Clock::time_point start = Clock::now();
    window.form = std::make_unique<THvMainForm>(std::move(setup));
    window.session->SetViewHost(window.form.get());
    window.builtMs = MillisecondsSince(start);
    window.form->resize(1440, 900);
    window.form->show();
    QApplication::processEvents();
    window.startUpMs = MillisecondsSince(start);
    return window.session->Log().IsSessionActive() && window.Controller().FindPage(1) != nullptr;
}

// Runs what the probe workers hand back until the page's marks are final.
void WaitForMarks(BenchWindow& window)
{
    for (;;) {
        QApplication::processEvents();
        if (!window.Controller().Pipeline().Probes().RowMarksPending(1))
            return;
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
}

// Types a quantity into the row's box and commits it, as a user does.
bool TypeQuantity(BenchWindow& window, std::size_t row, std::int32_t quantity)
{
    const LayoutTab* tab = window.form->PageTab(1);
    NumberBox* box =
        tab ? tab->FindNumberBox(ControlRef{ControlKind::QuantityBox, 1, static_cast<std::int32_t>(row)})
            : nullptr;
    if (!box)
        return false;
    box->CommitText(QString::number(quantity));
    return true;
}

// The window paints what waits to be painted, now rather than at its next turn of the event loop,
// where the probes' answers queued meanwhile would go first.
void PaintNow(BenchWindow& window)
{
    QEvent update(QEvent::UpdateRequest);
    QCoreApplication::sendEvent(window.form.get(), &update);
}

struct EditFigures {
    double shownMs = 0;
    double solvesMs = 0;
    double marksMs = 0;
    std::int64_t calls = 0;
    std::int64_t repeatedCalls = 0;
};

// The layout's own clearance search solved alone, on a fresh memory.
double OwnSolvesMs(const LayoutPage& page)
{
    PageSolveCall call;
    call.input.molds = page.molds;
    call.input.quantities = page.quantities;
    call.input.arm = page.arms[static_cast<std::size_t>(page.selectedArm)];
    call.input.options = page.rules;
    std::vector<ClearanceSearch> search{ClearanceSearch(call, QString())};
    SolveMemo fresh;
    const SolverPageSolver solver;
    const Clock::time_point start = Clock::now();
    RunClearanceSearches(search, {}, fresh, solver, ProbeRunMode::Concurrent);
    return MillisecondsSince(start);
}

// One more cooler box typed on a page whose memory holds only what showing `before` solved, as
// after the first edit in a running program, and the quantity typed back.
bool MeasureEdit(BenchWindow& window, const BenchPage& bench, EditFigures& figures)
{
    MainController& controller = window.Controller();
    SolveMemo& memo = controller.Pipeline().Memo();
    memo.Clear();
    if (!controller.SetPageRequest(1, bench.arm, bench.before))
        return false;
    WaitForMarks(window);
    const std::int32_t before = bench.before[kEditedRow];

    std::int64_t misses = memo.Misses();
    const Clock::time_point start = Clock::now();
    if (!TypeQuantity(window, kEditedRow, before + 1))
        return false;
    PaintNow(window);
    figures.shownMs = MillisecondsSince(start);
    WaitForMarks(window);
    figures.marksMs = MillisecondsSince(start);
    figures.calls = memo.Misses() - misses;
    figures.solvesMs = OwnSolvesMs(*controller.FindPage(1));

    misses = memo.Misses();
    if (!TypeQuantity(window, kEditedRow, before))
        return false;
    WaitForMarks(window);
    figures.repeatedCalls = memo.Misses() - misses;
    return true;
}

// Ten edits, each to a state not seen before, one copy fewer or more at a time so that the page
// stays about as full as before: a page with no room left makes every probe search all clearances,
// which is the probes' cost, not the memory's.
bool TenEdits(BenchWindow& window, const BenchPage& bench, double& slowestMarksMs)
{
    struct Edit {
        std::size_t row;
        std::int32_t delta;
    };
    const Edit edits[] = {{4, -1},  {kEditedRow, 1}, {8, -1},         {4, 1}, {kEditedRow, -1},
                          {11, -1}, {8, 1},          {kEditedRow, 1}, {0, 1}, {kEditedRow, -1}};
    std::vector<std::int32_t> quantities = bench.before;
    for (const Edit& edit : edits) {
        quantities[edit.row] += edit.delta;
        const Clock::time_point start = Clock::now();
        if (!TypeQuantity(window, edit.row, quantities[edit.row]))
            return false;
        WaitForMarks(window);
        slowestMarksMs = std::max(slowestMarksMs, MillisecondsSince(start));
    }
    return true;
}

struct WindowTimes {
    double openMs = 0;
    double gridMs = 0;
    QString openMessage;
};

// The Open of a layout saved from the page, then the Mold Data tab's grid built from the masterdata.
// A save or Open that fails leaves its time at -1 with the message.
void MeasureOpenAndGrid(BenchWindow& window, const QString& folder, WindowTimes& times)
{
    MainController& controller = window.Controller();
    controller.Pipeline().Probes().SettleRowMarks();
    const QString saved = folder + QStringLiteral("/bench_layout.xlsx");
    Clock::time_point start;
    std::int32_t layoutId = -1;
    times.openMs = -1;
    if (controller.SaveLayoutFile(1, saved, QStringLiteral("Bench"), times.openMessage,
                                  BundleRegistration::Skip)) {
        start = Clock::now();
        if (controller.OpenLayoutFile(saved, layoutId, times.openMessage, BundleRegistration::Skip)) {
            QApplication::processEvents();
            times.openMs = MillisecondsSince(start);
        }
    }
    start = Clock::now();
    window.form->ActivateTab(TabRef{TabKind::MoldData, 0});
    QApplication::processEvents();
    times.gridMs = MillisecondsSince(start);
}

void PrintWindowTimes(std::size_t molds, const BenchWindow& window, const WindowTimes& times)
{
    std::printf("ui_bench: %zu molds: start-up %.1f ms to the window shown, Open %.1f ms\n", molds,
                window.startUpMs, times.openMs);
    if (times.openMs < 0)
        std::printf("  (the layout could not be saved and opened: %s)\n",
                    times.openMessage.toUtf8().constData());
    std::printf("  (start-up: %.1f ms building the window, %.1f ms showing it)\n", window.builtMs,
                window.startUpMs - window.builtMs);
    std::printf("ui_bench: %zu molds: Mold Data grid rebuild %.1f ms\n", molds, times.gridMs);
}

const char* Verdict(bool met)
{
    return met ? "met" : "not met";
}

// One size with one worker count (0: the program's own), in the working directory's data folder.
int RunSize(const QString& folder, unsigned workers, int repetitions)
{
    BenchWindow window;
    if (!OpenWindow(folder, window)) {
        std::fprintf(stderr, "ui_bench: the window or its session bundle could not be made\n");
        return 2;
    }
    MainController& controller = window.Controller();
    if (workers > 0)
        controller.Pipeline().SetProbeWorkers(workers);
    const BenchPage bench = MakeBenchPage(*controller.FindPage(1));
    const std::size_t molds = bench.before.size();
    if (bench.arm < 0 || molds <= kEditedRow) {
        std::fprintf(stderr, "ui_bench: the masterdata does not hold the bench page\n");
        return 2;
    }
    std::vector<double> shown, solves, marks;
    EditFigures last;
    if (!MeasureEdit(window, bench, last)) {  // the warm-up, not counted
        std::fprintf(stderr, "ui_bench: the edit could not be typed into the window\n");
        return 2;
    }
    for (int i = 0; i < repetitions; ++i) {
        if (!MeasureEdit(window, bench, last)) {
            std::fprintf(stderr, "ui_bench: the edit could not be typed into the window\n");
            return 2;
        }
        shown.push_back(last.shownMs);
        solves.push_back(last.solvesMs);
        marks.push_back(last.marksMs);
    }
    const QString named = workers > 0 ? QStringLiteral(" (%1 worker threads)").arg(workers) : QString();
    const double shownRatio = Median(shown) / std::max(Median(solves), 1e-6);
    std::printf(
        "ui_bench: %zu molds: shown %.1f ms = %.1fx its solves, marks final %.1f ms, %lld solver calls, "
        "repeated state %lld calls%s\n",
        molds, Median(shown), shownRatio, Median(marks), static_cast<long long>(last.calls),
        static_cast<long long>(last.repeatedCalls), named.toUtf8().constData());
    std::printf("  (clearances %.0f/%.0f mm, %d repetitions)\n",
                LengthToMillimetres(controller.Settings().Settings().solve.clearanceMin),
                LengthToMillimetres(controller.Settings().Settings().solve.clearanceTarget), repetitions);
    const double marksGoalMs = molds <= 300 ? 1000.0 : molds >= 4999 ? 3000.0 : 0.0;
    std::printf("goal: shown within 2x its solves: %s; repeated state 0 calls: %s",
                Verdict(shownRatio <= 2.0), Verdict(last.repeatedCalls == 0));
    if (marksGoalMs > 0 && molds >= 300)
        std::printf("; marks final within %.0f s: %s", marksGoalMs / 1000.0,
                    Verdict(Median(marks) <= marksGoalMs));
    std::printf("%s\n", named.toUtf8().constData());
    std::fflush(stdout);
    if (workers > 0)
        return 0;

    double slowestMs = 0;
    if (!TenEdits(window, bench, slowestMs)) {
        std::fprintf(stderr, "ui_bench: the ten edits could not be typed into the window\n");
        return 2;
    }
    const double peakMb = PeakMb();
    const SolveMemo& memo = controller.Pipeline().Memo();
    std::printf(
        "ui_bench: %zu molds: peak %.0f MB after ten edits (the slowest edit's marks final %.0f ms)\n", molds,
        peakMb, slowestMs);
    std::printf("  (the solve memory holds %zu answers in about %.1f MB)\n", memo.Size(),
                static_cast<double>(memo.ApproxBytes()) / (1024.0 * 1024.0));
    std::fflush(stdout);
    WindowTimes times;
    MeasureOpenAndGrid(window, folder, times);
    PrintWindowTimes(molds, window, times);
    if (molds >= 4999)
        std::printf(
            "goal: peak within 300 MB: %s; start-up within 1.5 s: %s; Open within 1 s: %s; grid "
            "within 0.3 s: %s\n",
            Verdict(peakMb <= 300.0), Verdict(window.startUpMs <= 1500.0),
            Verdict(times.openMs >= 0 && times.openMs <= 1000.0), Verdict(times.gridMs <= 300.0));
    std::fflush(stdout);
    window.form.reset();
    return 0;
}

// Only the start-up and Open, in this process.
int RunWindowOnly(const QString& folder)
{
    BenchWindow window;
    if (!OpenWindow(folder, window))
        return 2;
    const BenchPage bench = MakeBenchPage(*window.Controller().FindPage(1));
    if (bench.arm < 0 || !window.Controller().SetPageRequest(1, bench.arm, bench.before))
        return 2;
    WindowTimes times;
    MeasureOpenAndGrid(window, folder, times);
    PrintWindowTimes(bench.before.size(), window, times);
    window.form.reset();
    return 0;
}

// A child process writing straight to our output, so a long size shows its lines as they come.
bool RunSizeChild(const std::vector<std::string>& args)
{
    std::fflush(stdout);
    std::vector<char*> argv;
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0)
        return false;
    int status = 0;
    return waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace

int main(int argc, char** argv)
{
    // A child: `ui_bench size <folder> <workers> <repetitions>`, run in <folder>.
    if (argc == 5 && std::strcmp(argv[1], "size") == 0) {
        const QString folder = QString::fromLocal8Bit(argv[2]);
        if (!QDir::setCurrent(folder))
            return 2;
        return RunSize(folder, static_cast<unsigned>(std::atoi(argv[3])), std::max(1, std::atoi(argv[4])));
    }
    const bool windowOnly = argc > 1 && std::strcmp(argv[1], "window") == 0;
    int repetitions = 5;
    std::vector<int> sizes;
    for (int i = 1; i < argc; ++i) {
        if (i == 1 && !windowOnly)
            repetitions = std::max(1, std::atoi(argv[i]));
        else if (i > 1)
            sizes.push_back(std::max(13, std::atoi(argv[i])));
    }
    if (sizes.empty())
        sizes = windowOnly ? std::vector<int>{300} : std::vector<int>{13, 300, 2000, 4999};
    QTemporaryDir folder;
    if (!folder.isValid())
        return 2;
    // Every window starts from the program's default settings, never the user's.
    qputenv("LOCALAPPDATA", (folder.path() + QStringLiteral("/appdata")).toLocal8Bit());
    const unsigned cores = HardwareThreads();
    if (!windowOnly)
        std::printf(
            "one quantity edit typed into the window, session bundle on, %u cores (%u probe workers, "
            "then 2)\n",
            cores, RowProbeThreads());
    for (const int molds : sizes) {
        const QString sizeFolder = folder.path() + QStringLiteral("/m%1").arg(molds);
        if (!MakeDataFolder(sizeFolder, molds)) {
            std::fprintf(stderr,
                         "ui_bench: the %d-mold masterdata could not be made (needs python3 with openpyxl)\n",
                         molds);
            return 2;
        }
        if (windowOnly) {
            QDir::setCurrent(sizeFolder);
            return RunWindowOnly(sizeFolder);
        }
        for (const unsigned workers : {0u, 2u}) {
            if (!RunSizeChild({bench::SelfPath(), "size", sizeFolder.toStdString(), std::to_string(workers),
                               std::to_string(repetitions)})) {
                std::fprintf(stderr, "ui_bench: the %d-mold window could not be measured\n", molds);
                return 2;
            }
        }
    }
    if (!windowOnly && !PrintLoggedStepBench(std::max(10, 4 * repetitions))) {
        std::fprintf(stderr, "ui_bench: the window or its session bundle could not be made\n");
        return 2;
    }
    return 0;
}
