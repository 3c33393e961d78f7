// Saving a layout workbook whose texts are long: a note and a placed mold's name of 25k, 50k,
// 100k and 200k characters, and the same workbook opened and saved again, each timed on its own.
// A last line gives each time's growth from the shortest text to the longest beside the growth
// of the text itself: a linear save grows about as much as its text.
//
// usage: layout_save_bench [characters...]      (default 25000 50000 100000 200000)
#include "model/LayoutMetrics.h"
#include "workbooks/LayoutWorkbookOpen.h"
#include "workbooks/LayoutWorkbookSave.h"

#include <QGuiApplication>
#include <QTemporaryDir>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

constexpr Length kMm = 1000;

MasterData Master(const QString& name)
{
    MasterData md;
    MoldRecord drum;
    drum.seq = 1;
    drum.name = name;
    drum.length = drum.width = 700 * kMm;
    drum.height = 900 * kMm;
    drum.weightKg = 35;
    drum.round = true;
    drum.moldCount = 2;
    drum.colorRgb = 0x3366CC;
    md.molds = {drum};
    ArmModel arm;
    arm.kind = ArmKind::Straight;
    arm.model = QStringLiteral("RS-3000");
    arm.straightSpiderDiameter = 3000 * kMm;
    arm.rotationEnvelopeDiameter = 4000 * kMm;
    arm.straightCenterDeadHeight = 600 * kMm;
    arm.maxLoadKg = 2000;
    md.arms = {arm};
    return md;
}

SavedLayout Layout(const MasterData& md, const QString& note)
{
    SavedLayout l;
    l.stubNote = note;
    l.armIndex = 0;
    l.quantities = {2};
    l.molds = md.molds;
    l.arms = md.arms;
    l.useSavedSpecs = true;
    l.optionsPresent = true;
    PlacedMold a;
    a.moldIndex = 0;
    a.x = -600 * kMm;
    a.width = a.depth = 700 * kMm;
    a.round = true;
    PlacedMold b = a;
    b.x = 600 * kMm;
    l.result.upperPlacements = {a};
    l.result.lowerPlacements = {b};
    MeasureLayoutResult(l.result, md.molds, &md.arms[0]);
    l.result.requestedCount = 2;
    l.result.feasible = true;
    l.result.notes = QStringList{note.left(200)};
    return l;
}

double Seconds(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Saves once; false (after a message) when the save failed.
bool TimedSave(const QString& path, const MasterData& md, const SavedLayout& layout, double& seconds)
{
    QString error;
    const auto start = std::chrono::steady_clock::now();
    const bool ok = SaveLayoutWorkbook(path, md, layout, error, LengthUnit::Millimetre, UiLanguage::English);
    seconds = Seconds(start);
    if (!ok)
        std::fprintf(stderr, "save failed: %s\n", qPrintable(error));
    return ok;
}

}  // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM",
            qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QGuiApplication app(argc, argv);  // the pictures measure their texts with the installed fonts
    std::vector<int> sizes;
    for (int i = 1; i < argc; ++i)
        sizes.push_back(std::atoi(argv[i]));
    if (sizes.empty())
        sizes = {25000, 50000, 100000, 200000};
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("long.xlsx"));
    struct Timing {
        int characters = 0;
        double note = 0, name = 0, again = 0;
    };
    std::vector<Timing> timings;
    for (const int n : sizes) {
        // Words of several lengths, so wrapping has places to break as well as a long run.
        QString text;
        while (text.size() < n)
            text += QStringLiteral("Drum 200 L rotomoulded LLDPE tank ");
        text.truncate(n);

        double note = 0, name = 0, again = 0;
        const MasterData plain = Master(QStringLiteral("Drum 200 L"));
        if (!TimedSave(path, plain, Layout(plain, text), note))
            return 1;
        const MasterData named = Master(text);
        if (!TimedSave(path, named, Layout(named, QStringLiteral("short note")), name))
            return 1;
        SavedLayout opened;
        QString error;
        if (!OpenLayoutWorkbook(path, named, opened, error)) {
            std::fprintf(stderr, "open failed: %s\n", qPrintable(error));
            return 1;
        }
        if (!TimedSave(path, named, opened, again))
            return 1;
        std::printf("characters=%d note_save_s=%.3f name_save_s=%.3f reopened_save_s=%.3f\n", n, note, name,
                    again);
        timings.push_back({n, note, name, again});
    }
    if (timings.size() >= 2) {
        const Timing& first = timings.front();
        const Timing& last = timings.back();
        const auto growth = [](double from, double to) { return from > 0 ? to / from : 0.0; };
        std::printf(
            "growth characters=%d->%d text_x=%.1f note_save_x=%.1f name_save_x=%.1f reopened_save_x=%.1f\n",
            first.characters, last.characters, growth(first.characters, last.characters),
            growth(first.note, last.note), growth(first.name, last.name), growth(first.again, last.again));
    }
    return 0;
}
