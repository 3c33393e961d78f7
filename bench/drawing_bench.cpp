// Drawing benchmark: the median paint time of the painters, against the 33 ms simulation tick.
//   drawing_bench [frames]   paints each case the given number of times (default 200)
// Prints one line per case with the median and the worst frame in milliseconds (wall time), the
// process's processor time per frame, the goal and the ratio to the 33 ms tick; exit code 1 when a
// median misses its goal. The goal is judged on the processor time: on a machine shared with other
// work, the wall clock mostly measures the wait for a free core. It is the whole process's time,
// since Qt's raster engine hands parts of a paint to worker threads: the painting thread's own
// time would leave those out.

#include "drawing/Layout2dPane.h"
#include "drawing/LayoutScene3d.h"
#include "drawing/SpiderVisuals.h"
#include "tests/drawing/Scene3dFixtures.h"

#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPen>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <vector>

namespace {

constexpr double kTickMs = 33.0;

struct Timing {
    double medianMs = 0.0;
    double worstMs = 0.0;
    double medianCpuMs = 0.0;  // the process's processor time: less disturbed by other load
};

double ProcessCpuMs()
{
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) * 1e3 + static_cast<double>(ts.tv_nsec) / 1e6;
}

Timing TimeFrames(int frames, const std::function<void(int)>& paintFrame)
{
    std::vector<double> times;
    std::vector<double> cpuTimes;
    times.reserve(frames);
    cpuTimes.reserve(frames);
    paintFrame(0);  // the first paint loads fonts and images
    for (int i = 0; i < frames; ++i) {
        const double cpuStart = ProcessCpuMs();
        const auto start = std::chrono::steady_clock::now();
        paintFrame(i);
        const auto end = std::chrono::steady_clock::now();
        cpuTimes.push_back(ProcessCpuMs() - cpuStart);
        times.push_back(std::chrono::duration<double, std::milli>(end - start).count());
    }
    std::sort(times.begin(), times.end());
    std::sort(cpuTimes.begin(), cpuTimes.end());
    return {times[times.size() / 2], times.back(), cpuTimes[cpuTimes.size() / 2]};
}

bool Report(const char* name, const Timing& timing, double goalMs)
{
    const bool met = timing.medianCpuMs <= goalMs;
    std::printf(
        "%-56s median %7.3f ms wall (process cpu %7.3f)  worst %7.3f ms  goal %4.1f ms  ratio to the %.0f ms "
        "tick %.3f  "
        "%s\n",
        name, timing.medianMs, timing.medianCpuMs, timing.worstMs, goalMs, kTickMs,
        timing.medianCpuMs / kTickMs, met ? "ok" : "MISSED");
    return met;
}

// A 1024 px picture of the user's own for the bench arm's spider, in a private data folder.
bool WriteUserPicture(const QString& dataFolder)
{
    if (!QDir().mkpath(dataFolder + QStringLiteral("/spider_visuals")))
        return false;
    QImage picture(kMaxUserVisualSide, kMaxUserVisualSide, QImage::Format_ARGB32);
    QPainter painter(&picture);
    picture.fill(0xFFD9E4EC);
    painter.setPen(QPen(QColor(0x33, 0x55, 0x77), 6.0));
    for (int i = 0; i < 24; ++i) {
        const double angle = i * 3.14159265358979 / 12.0;
        painter.drawLine(QPointF(512.0, 512.0),
                         QPointF(512.0 + 500.0 * std::cos(angle), 512.0 + 500.0 * std::sin(angle)));
    }
    painter.end();
    return picture.save(dataFolder + QStringLiteral("/spider_visuals/spider_2600.png"), "PNG");
}

bool Bench3dScene(int frames)
{
    using namespace scene3d_fixtures;
    const std::vector<MoldRecord> molds = Molds();
    const ArmModel arm = StraightArm();
    const LayoutResult result = RoundCopies(molds, arm, 40);
    const QSize size(1000, 600);
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    const Scene3dData data{result, molds, &arm};
    constexpr double kGoalMs = 8.0;  // a quarter of the tick

    QTemporaryDir userData;
    if (!userData.isValid() || !WriteUserPicture(userData.path())) {
        std::printf("drawing_bench: could not write the user picture\n");
        return false;
    }
    struct PictureCase {
        const char* name;
        bool visuals;
        QString dataFolder;
    };
    const PictureCase cases[] = {
        {"3D scene, 40 round copies, 1000x600", true, QString()},
        {"3D scene, 40 round copies, 1000x600, no picture", false, QString()},
        {"3D scene, 40 round copies, 1000x600, 1024 px picture", true, userData.path()},
    };
    bool met = true;
    for (const PictureCase& pictureCase : cases) {
        auto paint = [&](Scene3dOptions options) {
            options.spiderVisuals = pictureCase.visuals;
            options.dataFolder = pictureCase.dataFolder;
            QPainter painter(&image);
            DrawLayout3dScene(painter, size, data, options);
        };
        const Timing still = TimeFrames(frames, [&](int) { paint(Scene3dOptions()); });
        const Timing turning = TimeFrames(frames, [&](int i) {
            Scene3dOptions options;
            options.simMajorDeg = static_cast<float>((i * 2) % 360);  // 4 rpm and 1 rpm at 12 ticks a second
            options.simMinorDeg = static_cast<float>((i * 0.5) - 360.0 * static_cast<int>(i * 0.5 / 360.0));
            paint(options);
        });
        met = Report(pictureCase.name, still, kGoalMs) && met;
        const QByteArray turningName = QByteArray(pictureCase.name) + ", turning";
        met = Report(turningName.constData(), turning, kGoalMs) && met;
    }
    return met;
}

// 40 copies of four molds in rings on a 2600 mm spider with its picture, every copy labelled
// and outlined at a 50 mm clearance.
bool Bench2dPane(int frames)
{
    std::vector<MoldRecord> molds(4);
    const char* names[] = {"Tank 500L", "水箱 1000升", "Kayak", "Bin"};
    for (int m = 0; m < 4; ++m) {
        molds[static_cast<std::size_t>(m)].name = QString::fromUtf8(names[m]);
        molds[static_cast<std::size_t>(m)].colorRgb = 0x5B8DB8 + m * 0x101010;
    }
    ArmModel arm;
    arm.model = "Arm 2600";
    arm.straightSpiderDiameter = 2600000;
    LayoutResult result;
    result.spiderRadius = 1300000;
    result.solveClearance = 50000;
    result.minAllowedClearance = 50000;
    for (int i = 0; i < 40; ++i) {
        const double ring = 350.0 + 300.0 * (i % 3);
        const double angle = i * 2.39996;
        PlacedMold copy;
        copy.moldIndex = i % 4;
        copy.x = static_cast<Length>(ring * std::cos(angle)) * kMicrometresPerMillimetre;
        copy.y = static_cast<Length>(ring * std::sin(angle)) * kMicrometresPerMillimetre;
        copy.width = 220000;
        copy.depth = 160000;
        copy.round = i % 4 == 1;
        result.singlePlacements.push_back(copy);
    }
    result.placedCount = 40;
    constexpr double kGoalMs = 3.0;  // a tenth of the tick
    Layout2dPaneOptions options;
    options.active = true;
    options.selectedIndex = 3;
    bool met = true;
    for (const QSize size : {QSize(428, 328), QSize(1000, 800)}) {
        QImage image(size, QImage::Format_ARGB32_Premultiplied);
        const Timing timing = TimeFrames(frames, [&](int) {
            QPainter painter(&image);
            DrawLayout2dPane({result, molds, &arm}, options, painter, size);
        });
        const QByteArray name =
            QStringLiteral("2D pane, 40 copies, %1x%2").arg(size.width()).arg(size.height()).toUtf8();
        met = Report(name.constData(), timing, kGoalMs) && met;
    }
    return met;
}

}  // namespace

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    const int frames = argc > 1 ? std::max(1, std::atoi(argv[1])) : 200;
    bool met = true;
    met = Bench2dPane(frames) && met;
    met = Bench3dScene(frames) && met;
    return met ? 0 : 1;
}
