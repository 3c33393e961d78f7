// The real window at plant scale: masterdata workbooks of 2,000 and 4,999 molds (the sample grown
// with openpyxl), each timed in a child process of its own with the session bundle on (offscreen):
//   window_scale_bench [molds...]     default 2000 4999
// prints, per size,
//   window_scale_bench: <n> molds: startup <ms> ms, open <ms> ms, grid <ms> ms, close <ms> ms
//   (the window's thread's processor time: ...), peak <MB> MB
// "startup": building the window on the workbook until it is shown; "grid": the Mold Data grid
// rebuilt (the Mold Data tab chosen after the Spider/Arm Data tab); "open":
// opening a layout workbook saved from a page; "close": closing the window while a page's row
// probes run; "peak": the child's peak resident memory. On a busy machine the processor time of the
// window's thread beside them says how much of a wall time was the window's own work.

#include "bench/BenchChild.h"
#include "bench/GrowMasterdata.h"
#include "bench/LoggedStepBench.h"
#include "ui/widgets/MainForm.h"

#include <QApplication>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double MillisecondsSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// The straight twin arm of the sample, or -1.
std::int32_t BenchArm(const MasterData& masterdata)
{
    for (std::size_t i = 0; i < masterdata.arms.size(); ++i)
        if (masterdata.arms[i].model == QStringLiteral("RS-3800 Twin")
            && masterdata.arms[i].kind == ArmKind::Straight)
            return static_cast<std::int32_t>(i);
    return -1;
}

void Switch(THvMainForm& form, TabKind kind, std::int32_t layoutId = -1)
{
    form.ActivateTab(TabRef{kind, layoutId});
    QApplication::processEvents();
}

int TimeWindow(const QString& masterdata, const QString& folder)
{
    BenchApplication();
    MainFormSetup setup;
    if (!BuildAppProfile(setup.profile, kBuildEditionKind, UiLanguage::English))
        return 2;
    setup.profile.masterdataPath = masterdata;
    BundleSessionLog session(
        BenchSessionContext(folder, BundleWriting::Worker, setup.profile, setup.settings));
    setup.session = &session;

    const Clock::time_point start = Clock::now();
    const double startCpu = ThreadCpuMs();
    auto form = std::make_unique<THvMainForm>(setup);
    session.SetViewHost(form.get());
    form->resize(1440, 900);
    form->show();
    QApplication::processEvents();
    const double startupMs = MillisecondsSince(start);
    const double startupCpuMs = ThreadCpuMs() - startCpu;

    MainController& controller = form->Controller();
    const std::int32_t arm = BenchArm(controller.Masterdata().Data());
    std::vector<std::int32_t> quantities(controller.Masterdata().Data().molds.size(), 0);
    if (arm < 0 || quantities.size() < 13)
        return 2;
    quantities[4] = 3;
    quantities[8] = 1;
    quantities[11] = 2;
    quantities[12] = 3;

    // The window opens on the molds' grid; the arms' tab and back rebuilds it.
    Switch(*form, TabKind::ArmData);
    Clock::time_point step = Clock::now();
    double stepCpu = ThreadCpuMs();
    Switch(*form, TabKind::MoldData);
    const double gridMs = MillisecondsSince(step);
    const double gridCpuMs = ThreadCpuMs() - stepCpu;
    Switch(*form, TabKind::Layout, 1);

    if (!controller.SetPageRequest(1, arm, quantities))
        return 2;
    controller.Pipeline().Probes().SettleRowMarks();
    const QString saved = folder + QStringLiteral("/bench_layout.xlsx");
    QString error;
    if (!controller.SaveLayoutFile(1, saved, QStringLiteral("Bench"), error, BundleRegistration::Skip)) {
        std::printf("the layout could not be saved: %s\n", qPrintable(error));
        return 2;
    }
    step = Clock::now();
    stepCpu = ThreadCpuMs();
    std::int32_t layoutId = -1;
    QString message;
    const bool opened = controller.OpenLayoutFile(saved, layoutId, message, BundleRegistration::Skip);
    QApplication::processEvents();
    const double openMs = MillisecondsSince(step);
    const double openCpuMs = ThreadCpuMs() - stepCpu;

    // One copy more asked for: the page's probes run while the window closes.
    quantities[12] += 1;
    if (!controller.SetPageRequest(1, arm, quantities))
        return 2;
    step = Clock::now();
    form.reset();
    const double closeMs = MillisecondsSince(step);

    const QString open = opened ? QStringLiteral("open %1 ms").arg(openMs, 0, 'f', 1)
                                : QStringLiteral("open failed (%1)").arg(message);
    std::printf(
        "startup %.1f ms, %s, grid %.1f ms, close %.1f ms (the window's thread's processor time: "
        "startup %.1f ms, open %.1f ms, grid %.1f ms)\n",
        startupMs, qPrintable(open), gridMs, closeMs, startupCpuMs, openCpuMs, gridCpuMs);
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc == 4 && std::strcmp(argv[1], "--window") == 0)
        return TimeWindow(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]));
    std::vector<int> sizes;
    for (int i = 1; i < argc; ++i)
        sizes.push_back(std::atoi(argv[i]));
    if (sizes.empty())
        sizes = {2000, 4999};
    QTemporaryDir folder;
    if (!folder.isValid())
        return 2;
    if (QFile load(QStringLiteral("/proc/loadavg")); load.open(QIODevice::ReadOnly))
        std::printf("load average: %s", load.readLine().constData());
    for (const int molds : sizes) {
        const QString plant = folder.filePath(QStringLiteral("masterdata_%1.xlsx").arg(molds));
        if (molds < 13 || !GrowMasterdata(plant, molds)) {
            std::fprintf(stderr,
                         "window_scale_bench: the %d-mold masterdata could not be made (needs python3 "
                         "with openpyxl)\n",
                         molds);
            return 2;
        }
        const bench::ChildResult run = bench::RunChild(
            {bench::SelfPath(), "--window", plant.toStdString(), folder.path().toStdString()});
        if (!run.ok) {
            std::fprintf(stderr, "window_scale_bench: the window at %d molds could not be timed\n%s", molds,
                         run.output.c_str());
            return 2;
        }
        std::string line = run.output;
        while (!line.empty() && line.back() == '\n')
            line.pop_back();
        std::printf("window_scale_bench: %d molds: %s, peak %.0f MB\n", molds, line.c_str(),
                    static_cast<double>(run.peakKiB) * 1024.0 / 1e6);
    }
    return 0;
}
