// One copy more over seeded requests, solved as the window's page solves a request (one mold per
// copy): each request, then each of its rows asked once more. Counts the probes where one copy more
// places fewer copies in all, or fewer of the raised mold, and prints the processor time of all
// solves (one thread), so the solver's rules against such drops can be weighed against their cost.
//
//   one_more_sweep [--requests N] [--seed S] [--list]
//   --list prints each request's placed counts, for comparing two builds line by line.

#include "model/JsonReaders.h"
#include "model/LayoutResult.h"
#include "solver/HandoffCase.h"
#include "solver/LayoutRequest.h"
#include "solver/SearchDriver.h"
#include "solver/SolverGeometry.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QString>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <random>
#include <string>
#include <vector>

namespace {

// Processor time of the whole process, summed over its threads, so waiting and other programs'
// work do not count. Only the difference between two calls is of use.
double ProcessCpuSeconds()
{
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
}

// Lengths are in millimetres and the weight in kilograms, as the JSON keys in MakeRequests take
// them.
struct Kind {
    const char* id;
    double x;
    double z;  // 0: round, x is the diameter
    double height;
    double weight;
};

// Sizes of a plant's usual molds, from a small tray to a large tank.
constexpr Kind kKinds[] = {
    {"Drum200", 600, 0, 900, 40},  {"Drum450", 450, 0, 700, 55},    {"FishBin", 800, 550, 500, 55},
    {"Kayak", 1300, 420, 350, 60}, {"Wheelie", 700, 580, 1000, 35}, {"Cooler", 500, 350, 400, 15},
    {"Tray", 500, 300, 150, 20},   {"Tank600", 600, 400, 300, 45},  {"Barrier", 1000, 300, 600, 30},
    {"Planter", 400, 0, 400, 10},  {"Crate", 350, 350, 300, 8},     {"Cone", 300, 0, 700, 5},
};

// Builds the arm part of a request in the JSON form ReadHandoffCase takes. Values 0 to 2 give
// straight arms and any other the offset one, so a new case also needs a wider armOf range in
// MakeRequests.
QJsonObject Arm(int which)
{
    QJsonObject arm;
    switch (which) {
    case 0:
        arm = {{"model", "Straight 1800"},
               {"armType", "Straight"},
               {"spiderDiameterMm", 1800},
               {"rotationEnvelopeDiameterMm", 3200},
               {"straightCenterDeadHeightMm", 900}};
        break;
    case 1:
        arm = {{"model", "Straight 2600"},
               {"armType", "Straight"},
               {"spiderDiameterMm", 2600},
               {"rotationEnvelopeDiameterMm", 3600},
               {"straightCenterDeadHeightMm", 1100}};
        break;
    case 2:
        arm = {{"model", "Straight 3800"},
               {"armType", "Straight"},
               {"spiderDiameterMm", 3800},
               {"rotationEnvelopeDiameterMm", 4200},
               {"straightCenterDeadHeightMm", 1200}};
        break;
    default:
        arm = {{"model", "Offset 2000"},
               {"armType", "Offset Arm"},
               {"offsetSpiderDiameterMm", 2000},
               {"rotationEnvelopeDiameterMm", 2600},
               {"offsetSpiderYOffsetMm", 500},
               {"offsetHorzDiameterMm", 2200},
               {"offsetRiserHeightsMm", QJsonArray{150, 300}}};
        break;
    }
    return arm;
}

// rows holds indexes into handoff.molds, one for each mold; main raises each of them in turn.
struct Request {
    HandoffCase handoff;
    std::vector<int> rows;  // requested rows
};

// Builds requests until count of them have been accepted. All choices come from one generator, so
// a seed repeats its requests with the same standard library. Adding, removing or moving a draw
// changes the requests that follow, and results for that seed can no longer be compared with
// earlier ones.
std::vector<Request> MakeRequests(int count, unsigned seed)
{
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> kind(0, static_cast<int>(std::size(kKinds)) - 1);
    std::uniform_int_distribution<int> rowsOf(1, 4);
    std::uniform_int_distribution<int> copies(1, 9);
    std::uniform_int_distribution<int> armOf(0, 3);
    std::uniform_int_distribution<int> clearanceOf(0, 2);
    std::uniform_int_distribution<int> modeOf(0, 1);
    const double clearances[] = {50, 150, 300};
    std::vector<Request> requests;
    while (static_cast<int>(requests.size()) < count) {
        QJsonArray molds;
        const int rows = rowsOf(random);
        std::vector<bool> used(std::size(kKinds), false);
        for (int r = 0; r < rows; ++r) {
            // Kind and quantity are drawn in separate statements, which fixes their order, and
            // before the duplicate test, so a skipped row uses up two draws as well. Kinds 4, 4, 7
            // give two molds, the first keeping the quantity drawn with the first 4.
            const int k = kind(random);
            const int qty = copies(random);
            if (used[static_cast<std::size_t>(k)])
                continue;
            used[static_cast<std::size_t>(k)] = true;
            const Kind& m = kKinds[k];
            QJsonObject mold{{"moldId", m.id}, {"qty", qty}, {"heightMm", m.height}, {"weightKg", m.weight}};
            if (m.z > 0) {
                mold.insert("footprintXMm", m.x);
                mold.insert("footprintZMm", m.z);
            } else {
                mold.insert("diameterMm", m.x);
            }
            molds.append(mold);
        }
        // One value serves as both minimum and target clearance, so the two never differ within a
        // request.
        const double clearance = clearances[clearanceOf(random)];
        const QJsonObject root{{"arm", Arm(armOf(random))},
                               {"molds", molds},
                               {"clearanceMinMm", clearance},
                               {"clearanceTargetMm", clearance}};
        Request request;
        QString message;
        SolveOptions base = MakeDefaultSolveOptions(nullptr);
        base.searchMode = modeOf(random) == 0 ? SearchMode::Fast : SearchMode::Balanced;
        // A refused request is dropped and another drawn in its place; its draws stay used, so the
        // sequence moves on.
        if (!ReadHandoffCase(root, base, request.handoff, message))
            continue;
        for (std::size_t i = 0; i < request.handoff.molds.size(); ++i)
            request.rows.push_back(static_cast<int>(i));
        requests.push_back(std::move(request));
    }
    return requests;
}

// The request solved as the page does: one mold per copy. Returns the placed count per row.
std::vector<int> SolvePerRow(const HandoffCase& c, const std::vector<std::int32_t>& quantities)
{
    // molds and rowOf grow together: rowOf[i] is the row that copy i came from. Quantities {2, 1}
    // give rowOf {0, 0, 1}.
    std::vector<MoldRecord> molds;
    std::vector<int> rowOf;
    for (std::size_t i = 0; i < c.molds.size(); ++i)
        for (std::int32_t k = 0; k < quantities[i]; ++k) {
            molds.push_back(c.molds[i]);
            rowOf.push_back(static_cast<int>(i));
        }
    const std::vector<std::int32_t> ones(molds.size(), 1);
    const LayoutResult result = RunLayoutSearchWithClearance(molds, ones, c.arm, {}, c.options);
    // A placement's moldIndex points into the expanded copies, so rowOf leads it back to its row:
    // with rowOf {0, 0, 1}, index 2 counts for row 1. Indexes outside the list are not counted.
    // Rows with nothing placed stay in the result as 0, so callers can compare two results row by
    // row.
    std::vector<int> placed(c.molds.size(), 0);
    for (const auto* list : {&UpperOrSinglePlacements(result), &LowerPlacements(result)})
        for (const PlacedMold& p : *list)
            if (p.moldIndex >= 0 && static_cast<std::size_t>(p.moldIndex) < rowOf.size())
                ++placed[static_cast<std::size_t>(rowOf[static_cast<std::size_t>(p.moldIndex)])];
    return placed;
}

int Sum(const std::vector<int>& v)
{
    int s = 0;
    for (const int x : v)
        s += x;
    return s;
}

}  // namespace

int main(int argc, char** argv)
{
    int count = 200;
    unsigned seed = 63;
    bool list = false;
    // Unknown flags, and a flag whose value is missing, are passed over. A request count that is
    // not a number reads as 0 and is raised to 1.
    for (int i = 1; i < argc; ++i) {
        const std::string flag = argv[i];
        if (flag == "--list")
            list = true;
        else if (flag == "--requests" && i + 1 < argc)
            count = std::max(1, std::atoi(argv[++i]));
        else if (flag == "--seed" && i + 1 < argc)
            seed = static_cast<unsigned>(std::strtoul(argv[++i], nullptr, 10));
    }
    // Needs a name to last until main returns; an unnamed object would be gone before the first
    // solve.
    const AttemptThreadsScope oneThread(1);
    const std::vector<Request> requests = MakeRequests(count, seed);
    int probes = 0;
    int fewerInAll = 0;
    int fewerOfRaised = 0;
    // Started after the requests are built, so reading and drawing them is left out of the
    // reported time.
    const double start = ProcessCpuSeconds();
    for (std::size_t r = 0; r < requests.size(); ++r) {
        const HandoffCase& c = requests[r].handoff;
        // The baseline is solved once and shared by the request's probes, so a request with three
        // rows costs four solves.
        const std::vector<int> base = SolvePerRow(c, c.quantities);
        if (list)
            std::printf("%zu: %d", r, Sum(base));
        for (const int row : requests[r].rows) {
            // Copied afresh from the request for each row, so a probe raises one row by one and
            // earlier raises do not add up.
            std::vector<std::int32_t> more = c.quantities;
            ++more[static_cast<std::size_t>(row)];
            const std::vector<int> placed = SolvePerRow(c, more);
            ++probes;
            // The two tests are independent. With base {4, 2} and row 1 raised, {5, 1} keeps the
            // sum of 6 but loses a raised copy, while {3, 2} drops to 5 with the raised row
            // unharmed.
            const bool fewer = Sum(placed) < Sum(base);
            const bool fewerRaised =
                placed[static_cast<std::size_t>(row)] < base[static_cast<std::size_t>(row)];
            // One probe can add to both counters. The list shows a single mark, "!" for fewer in
            // all before "?" for fewer of the raised mold, so counting "?" marks can give less
            // than fewerOfRaised.
            fewerInAll += fewer ? 1 : 0;
            fewerOfRaised += fewerRaised ? 1 : 0;
            if (list)
                std::printf(" %d%s", Sum(placed), fewer ? "!" : fewerRaised ? "?" : "");
        }
        if (list)
            std::printf("\n");
    }
    std::printf(
        "one_more_sweep: %zu requests (seed %u), %d one-more probes: %d place fewer in all, "
        "%d fewer of the raised mold; processor time %.1f s\n",
        requests.size(), seed, probes, fewerInAll, fewerOfRaised, ProcessCpuSeconds() - start);
    return 0;
}
