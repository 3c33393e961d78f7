/*
 * Measures what logging one quantity step costs the window's thread, in wall and processor time,
 * first with bundle writes on a worker and then inline. PrintLoggedStepBench sets up one form and
 * page, runs MedianStepCost on them for both sessions and prints the figures against the goal. The
 * bundles go to a temporary folder that must outlive the sessions, and the application object must
 * exist before the form.
 */
#include "bench/LoggedStepBench.h"

#include "app/AppProfile.h"
#include "session/BundleSessionLog.h"
#include "ui/widgets/LayoutTab.h"
#include "ui/widgets/MainForm.h"

#include <QApplication>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <memory>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// A page the bench logs about: a straight arm with a few molds placed, shown in the window.
bool ShowBenchPage(THvMainForm& form)
{
    MainController& controller = form.Controller();
    const LayoutPage* page = controller.FindPage(1);
    if (!page)
        return false;
    // -1 stands for no match; with several straight arms of this model the last one wins.
    std::int32_t arm = -1;
    for (std::size_t i = 0; i < page->arms.size(); ++i)
        if (page->arms[i].model == QStringLiteral("RS-3200") && page->arms[i].kind == ArmKind::Straight)
            arm = static_cast<std::int32_t>(i);
    std::vector<std::int32_t> quantities = page->quantities;
    // The highest index written below is 12, hence at least 13 quantities.
    if (arm < 0 || quantities.size() < 13)
        return false;
    quantities[8] = 2;
    quantities[12] = 2;
    if (!controller.SetPageRequest(1, arm, quantities))
        return false;
    form.resize(1440, 900);
    form.show();
    // Lets the pending show and resize events run now, so they do not fall into the timed steps.
    QApplication::processEvents();
    return true;
}

}  // namespace

// Counts the calling thread alone, so work done by a bundle worker does not show. Only the
// difference of two readings on one thread means anything.
double ThreadCpuMs()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

namespace {

// Sorts its own copy. An even count gives the upper of the middle two: 1, 2, 3, 4 yields 3.
double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0.0 : values[values.size() / 2];
}

struct StepCost {
    double wallMs = 0;
    double cpuMs = 0;
};

// The median time the window's thread spends logging one quantity step with a picture of the page,
// each step starting with the bundle's earlier writes done (a user does not edit faster than that).
StepCost MedianStepCost(BundleSessionLog& session, THvMainForm& form, int steps)
{
    std::vector<double> wall;
    std::vector<double> cpu;
    const LayoutPage* page = form.Controller().FindPage(1);
    for (int i = 0; i < steps; ++i) {
        session.Flush();
        const Clock::time_point start = Clock::now();
        // The processor reading starts last and stops first, so its span lies within the wall
        // span.
        const double cpuStart = ThreadCpuMs();
        session.LogUiOp(StepOp::SetQty, QStringLiteral(R"({"layoutId":1,"moldIndex":12,"qty":2})"),
                        QStringLiteral("Set requested mold quantity"), ControlRef{ControlKind::PageRoot, 1},
                        page);
        cpu.push_back(ThreadCpuMs() - cpuStart);
        wall.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    }
    return StepCost{Median(wall), Median(cpu)};
}

}  // namespace

QApplication& BenchApplication()
{
    if (auto* existing = qobject_cast<QApplication*>(QCoreApplication::instance()))
        return *existing;
    // Qt picks the platform when the application is constructed, so this must come before; a value
    // already in the environment is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // QApplication keeps references to argc and argv, so they must live as long as it does; hence
    // static.
    static int argc = 1;
    static char name[] = "ui_bench";
    static char* argv[] = {name, nullptr};
    return *new QApplication(argc, argv);  // lives until the program ends
}

SessionContext BenchSessionContext(const QString& folder, BundleWriting writing, const AppProfile& profile,
                                   const AppSettings& settings)
{
    SessionContext context = ProgramSessionContext(profile, settings);
    context.programPath = folder + QStringLiteral("/halvorsett");
    context.fallbackFolder = folder + QStringLiteral("/sessions");
    context.writing = writing;
    return context;
}

bool PrintLoggedStepBench(int steps)
{
    BenchApplication();
    MainFormSetup setup;
    if (!BuildAppProfile(setup.profile, kBuildEditionKind, UiLanguage::English))
        return false;
    setup.profile.masterdataPath = QStringLiteral(HV_SOURCE_DIR "/data/wepz/masterdata.xlsx");
    QTemporaryDir folder;
    if (!folder.isValid())
        return false;

    BundleSessionLog session(
        BenchSessionContext(folder.path(), BundleWriting::Worker, setup.profile, setup.settings));
    // The form takes the setup in its constructor, so the session must be in it by then; the form
    // can be handed back as view host only afterwards.
    setup.session = &session;
    auto form = std::make_unique<THvMainForm>(setup);
    session.SetViewHost(form.get());
    if (!session.Log().IsSessionActive() || !ShowBenchPage(*form))
        return false;
    const StepCost offThread = MedianStepCost(session, *form, steps);

    // The same steps with every bundle write on the window's thread, as it was before.
    BundleSessionLog synchronous(
        BenchSessionContext(folder.path(), BundleWriting::Inline, setup.profile, setup.settings));
    synchronous.SetViewHost(form.get());
    synchronous.StartSession(SessionStart{QStringLiteral("ui_bench"), QStringLiteral("Boot"), QString(),
                                          kBundleKindMasterdata, true});
    const StepCost onThread = MedianStepCost(synchronous, *form, steps);
    synchronous.Log().EndSession(QString());

    const LayoutTab* tab = form->PageTab(1);
    std::printf("ui_bench: logged step %.1f ms on the window's thread\n", offThread.wallMs);
    std::printf(
        "  (%d steps with a %dx%d picture of the page; the thread's processor time %.1f ms;\n"
        "   with every bundle write on the window's thread, as before: %.1f ms, processor %.1f ms)\n",
        steps, tab ? tab->width() : 0, tab ? tab->height() : 0, offThread.cpuMs, onThread.wallMs,
        onThread.cpuMs);
    std::printf("goal: a logged step within 10 ms on the window's thread: %s\n",
                offThread.wallMs <= 10.0 ? "met" : "not met");
    // Destroys the form while both sessions and the folder still exist; by scope order alone the
    // second session would go before the form.
    form.reset();
    return true;
}
