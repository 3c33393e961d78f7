// Solver benchmark.
//   solver_bench <case.json>   solves one scheduler handoff case and prints one JSON object
//   solver_bench <case.json> --runs N   the same, solved N times: the median times, and
//                              "deterministic" telling whether every run gave the same layout
//   solver_bench <case.json> --probes [both|alone|shared]   solves the case as the window does
//                              (one mold per copy), then one probe per mold: the same request with
//                              one more copy of it, solved alone and starting from the main solve's
//                              work (or only one way); prints each probe's digest and processor time
//   solver_bench --suite       runs the built-in suite and prints a table
//   solver_bench --suite --only "<case name>"   runs one case of the suite (for profiling)
// Exit code 0 when every layout is valid (and, for the suite, deterministic), 1 otherwise,
// 2 for a case file that cannot be read.

#include "model/ArmGeometry.h"
#include "model/JsonText.h"
#include "model/LayoutResult.h"
#include "model/PlacementRules.h"
#include "model/Records.h"
#include "model/SolveOptions.h"
#include "model/SolverContext.h"
#include "platform/HeapReuse.h"
#include "solver/HandoffCase.h"
#include "solver/LayoutRequest.h"
#include "solver/SearchDriver.h"
#include "solver/SolverGeometry.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>

#include <algorithm>
#include <charconv>
#include <ctime>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <string>
#include <vector>

namespace {

struct BenchCase {
    QString name;
    HandoffCase handoff;
};

struct RunOutcome {
    LayoutResult result;
    double elapsedMs = 0.0;
    // Processor time of every thread of the process (a spread search's helpers included): less
    // disturbed by other load than the wall clock.
    double cpuMs = 0.0;
    std::int32_t attemptThreads = 1;
};

double ProcessCpuMs()
{
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) * 1e3 + static_cast<double>(ts.tv_nsec) / 1e6;
}

std::string Num(double value)
{
    return ShortestNumberText(value).toStdString();
}

std::string Fixed(double value, int decimals)
{
    if (!std::isfinite(value))
        return "-";
    char buffer[64];
    const auto [end, ec] =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals);
    return ec == std::errc() ? std::string(buffer, end) : std::string("-");
}

// FNV-1a over the placement lists: equal layouts give equal digests.
std::string LayoutDigest(const LayoutResult& result)
{
    std::uint64_t h = 1469598103934665603ull;
    auto mix = [&](std::int64_t value) {
        for (int i = 0; i < 8; ++i) {
            h ^= static_cast<std::uint64_t>(value >> (8 * i)) & 0xFFu;
            h *= 1099511628211ull;
        }
    };
    auto list = [&](const std::vector<PlacedMold>& placements, std::int64_t tag) {
        mix(tag);
        mix(static_cast<std::int64_t>(placements.size()));
        for (const PlacedMold& p : placements) {
            mix(p.moldIndex);
            mix(p.x);
            mix(p.y);
            mix(p.width);
            mix(p.depth);
            mix(p.rotated ? 1 : 0);
            mix(p.round ? 1 : 0);
        }
    };
    list(UpperOrSinglePlacements(result), 1);
    list(LowerPlacements(result), 2);
    char buffer[17];
    std::snprintf(buffer, sizeof buffer, "%016llx", static_cast<unsigned long long>(h));
    return buffer;
}

SolveOptions BenchBaseOptions()
{
    SolveOptions options = MakeDefaultSolveOptions(nullptr);
    options.qCn = UiLanguage::English;  // English texts in the output
    return options;
}

bool ReadBenchCase(const QByteArray& bytes, BenchCase& out, QString& message)
{
    if (!ParseHandoffCase(bytes, BenchBaseOptions(), out.handoff, message))
        return false;
    QByteArray text = bytes;
    if (text.startsWith("\xEF\xBB\xBF"))
        text.remove(0, 3);
    const QJsonObject root = QJsonDocument::fromJson(text).object();
    out.handoff.options.searchMode =
        ParseSearchMode(JsonGetString(root, QStringLiteral("searchMode"), QStringLiteral("balanced")));
    const QJsonObject arm = root.value(QStringLiteral("arm")).toObject();
    const double maxLoad = JsonGetDouble(arm, QStringLiteral("maxLoadKg"), 0.0);
    out.handoff.arm.maxLoadKg = std::isfinite(maxLoad) && maxLoad > 0.0 ? maxLoad : 0.0;
    out.name = out.handoff.layoutName;
    return true;
}

RunOutcome Solve(const BenchCase& c)
{
    RunOutcome outcome;
    const double cpuStart = ProcessCpuMs();
    const std::int64_t start = SteadyClockNs();
    outcome.result = RunLayoutSearchWithClearance(c.handoff.molds, c.handoff.quantities, c.handoff.arm, {},
                                                  c.handoff.options);
    outcome.elapsedMs = static_cast<double>(SteadyClockNs() - start) / 1e6;
    outcome.cpuMs = ProcessCpuMs() - cpuStart;
    outcome.attemptThreads = CurrentAttemptThreads();
    return outcome;
}

Length SolveClearance(const SolveOptions& options)
{
    return EffectiveClearances(options).target;
}

// Every placement passes the placement rules at the solve clearance, and the load keeps within the maximum.
bool LayoutPassesRules(const BenchCase& c, const LayoutResult& result, std::string* why = nullptr)
{
    const Length clearance = SolveClearance(c.handoff.options);
    const std::vector<PlacedMold>& upper = UpperOrSinglePlacements(result);
    const std::vector<PlacedMold>& lower = LowerPlacements(result);
    auto spider = [&](const std::vector<PlacedMold>& list, SpiderSide side) {
        for (std::size_t i = 0; i < list.size(); ++i) {
            const PlacementCheck check = CheckPlacement(result, c.handoff.molds, c.handoff.arm, side,
                                                        static_cast<std::int32_t>(i), list[i], clearance);
            if (check != PlacementCheck::Allowed) {
                if (why)
                    *why = std::string(side == SpiderSide::Upper ? "upper" : "lower") + " placement "
                           + std::to_string(i) + " breaks rule " + PlacementCheckName(check).toStdString();
                return false;
            }
        }
        return true;
    };
    if (!spider(upper, SpiderSide::Upper) || !spider(lower, SpiderSide::Lower))
        return false;
    double load = 0.0;
    for (const PlacedMold& p : upper)
        load += PlacementMoldWeightKg(p, c.handoff.molds);
    for (const PlacedMold& p : lower)
        load += PlacementMoldWeightKg(p, c.handoff.molds);
    if (!FitsArmLoad(c.handoff.arm, 0.0, load)) {
        if (why)
            *why = "load " + Num(load) + " kg over the maximum";
        return false;
    }
    return true;
}

// Without a deadline every attempt runs: risers x variants x polar-ring flags. Counting them this
// way keeps the statistics counters out of the timed solve.
std::int64_t AttemptCount(const BenchCase& c)
{
    const SolveOptions opts = CopyNormalizedSearchOptions(c.handoff.options);
    return static_cast<std::int64_t>(ListRiserHeights(c.handoff.arm, opts).size()
                                     * BuildVariantList(opts).size() * BuildPolarRingFlags(opts).size());
}

std::string ResultJson(const BenchCase& c, const RunOutcome& run)
{
    const LayoutResult& r = run.result;
    const bool offset = IsOffsetArm(c.handoff.arm);
    JsonArrayText placements;
    auto list = [&placements](const std::vector<PlacedMold>& copies, const char* spider) {
        for (const PlacedMold& p : copies)
            placements.Add(JsonObjectText()
                               .Add("moldIndex", p.moldIndex)
                               .AddString("spider", QString::fromLatin1(spider))
                               .Add("xUm", p.x)
                               .Add("yUm", p.y)
                               .Add("widthUm", p.width)
                               .Add("depthUm", p.depth)
                               .AddBool("rotated", p.rotated)
                               .Text());
    };
    list(UpperOrSinglePlacements(r), offset ? "single" : "upper");
    list(LowerPlacements(r), "lower");
    return JsonObjectText()
        .Add("resultCode", static_cast<std::int32_t>(r.resultCode))
        .AddBool("feasible", r.feasible)
        .Add("requestedCount", r.requestedCount)
        .Add("placedCount", r.placedCount)
        .Add("upperCount", r.upperPlacedCount)
        .Add("lowerCount", r.lowerPlacedCount)
        .Add("spiderUtilization", ShortestNumberText(r.spiderUtilization))
        .Add("cg3dOffsetMm", ShortestNumberText(r.centerOfGravity3dOffset))
        .Add("planarOffsetMm", ShortestNumberText(r.planarOffset))
        .Add("elapsedMs", ShortestNumberText(run.elapsedMs))
        .Add("cpuMs", ShortestNumberText(run.cpuMs))
        .Add("attempts", AttemptCount(c))
        .Add("attemptThreads", run.attemptThreads)
        .AddString("strategy", r.strategy)
        .AddString("reason", r.reason)
        .AddString("digest", QString::fromStdString(LayoutDigest(r)))
        .Add("placements", placements.Text())
        .Text()
        .toUtf8()
        .toStdString();
}

// The case of a file; false, with the reason on stderr, when it cannot be read.
bool ReadCaseFile(const char* path, BenchCase& c)
{
    QFile file(QString::fromLocal8Bit(path));
    if (!file.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "cannot read %s\n", path);
        return false;
    }
    QString message;
    if (!ReadBenchCase(file.readAll(), c, message)) {
        std::fprintf(stderr, "%s\n", message.toUtf8().constData());
        return false;
    }
    return true;
}

int RunCaseFile(const char* path, int runs)
{
    BenchCase c;
    if (!ReadCaseFile(path, c))
        return 2;
    RunOutcome run = Solve(c);
    if (runs > 1) {
        const std::string digest = LayoutDigest(run.result);
        bool deterministic = true;
        std::vector<double> times{run.elapsedMs};
        std::vector<double> cpuTimes{run.cpuMs};
        for (int i = 1; i < runs; ++i) {
            const RunOutcome again = Solve(c);
            deterministic = deterministic && LayoutDigest(again.result) == digest;
            times.push_back(again.elapsedMs);
            cpuTimes.push_back(again.cpuMs);
        }
        std::sort(times.begin(), times.end());
        std::sort(cpuTimes.begin(), cpuTimes.end());
        run.elapsedMs = times[times.size() / 2];
        run.cpuMs = cpuTimes[cpuTimes.size() / 2];
        std::string json = ResultJson(c, run);
        json.insert(json.size() - 1, ",\"runs\":" + std::to_string(runs)
                                         + ",\"deterministic\":" + (deterministic ? "true" : "false"));
        std::printf("%s\n", json.c_str());
        if (!deterministic)
            return 1;
    } else {
        std::printf("%s\n", ResultJson(c, run).c_str());
    }
    std::string why;
    if (!LayoutPassesRules(c, run.result, &why)) {
        std::fprintf(stderr, "layout breaks the placement rules: %s\n", why.c_str());
        return 1;
    }
    return 0;
}

// ---- The window's probe pattern -----------------------------------------------------------

// The request as the window's page solve hands it to the search: its rows in order, one more copy
// of `extraRow` (when in range), as the request interface joins the copies the page adds one by one.
CopyRuns PageRequest(const BenchCase& c, std::size_t extraRow)
{
    CopyRuns out;
    for (std::size_t i = 0; i < c.handoff.molds.size(); ++i)
        out.Add(c.handoff.molds[i], c.handoff.quantities[i] + (i == extraRow ? 1 : 0));
    return out;
}

struct ProbeOutcome {
    std::string digest;
    double cpuMs = 0.0;
};

ProbeOutcome SolvePageRequest(const BenchCase& c, const CopyRuns& request, const SearchSharing& sharing)
{
    ProbeOutcome outcome;
    const double cpuStart = ProcessCpuMs();
    const LayoutResult result = RunLayoutSearchWithClearance(request.molds, request.quantities, c.handoff.arm,
                                                             {}, c.handoff.options, sharing);
    outcome.cpuMs = ProcessCpuMs() - cpuStart;
    outcome.digest = LayoutDigest(result);
    return outcome;
}

// A probe's solve: its own function, so a profiler can count the probes apart from the main solve
// (valgrind --tool=callgrind --toggle-collect='*SolveProbe*').
[[gnu::noinline]] ProbeOutcome SolveProbe(const BenchCase& c, const CopyRuns& request,
                                          const SearchSharing& sharing)
{
    return SolvePageRequest(c, request, sharing);
}

enum class ProbeRuns { Both, Alone, Shared };

// Each probe solved alone and/or starting from the main solve's work; the digests must agree.
int RunProbes(const char* path, ProbeRuns runs)
{
    BenchCase c;
    if (!ReadCaseFile(path, c))
        return 2;
    const bool alone = runs != ProbeRuns::Shared;
    const bool shared = runs != ProbeRuns::Alone;
    const std::size_t rows = c.handoff.molds.size();
    std::shared_ptr<const SearchWork> work;
    SearchSharing keep;
    keep.keep = &work;
    const ProbeOutcome main = SolvePageRequest(c, PageRequest(c, rows), shared ? keep : SearchSharing{});
    SearchSharing reuse;
    reuse.from = work.get();
    std::printf("%-24s %10s %10s %s\n", "solve", "alone_ms", "shared_ms", "digest");
    std::printf("%-24s %10s %10s %s\n", "main request", alone ? Fixed(main.cpuMs, 2).c_str() : "-",
                shared ? Fixed(main.cpuMs, 2).c_str() : "-", main.digest.c_str());
    double aloneMs = 0.0;
    double sharedMs = 0.0;
    bool same = true;
    for (std::size_t row = 0; row < rows; ++row) {
        const CopyRuns request = PageRequest(c, row);
        const ProbeOutcome a = alone ? SolveProbe(c, request, {}) : ProbeOutcome{};
        const ProbeOutcome b = shared ? SolveProbe(c, request, reuse) : ProbeOutcome{};
        aloneMs += a.cpuMs;
        sharedMs += b.cpuMs;
        const bool agree = !alone || !shared || a.digest == b.digest;
        same = same && agree;
        const std::string name = "+1 " + c.handoff.molds[row].name.toStdString();
        std::printf("%-24s %10s %10s %s%s\n", name.c_str(), alone ? Fixed(a.cpuMs, 2).c_str() : "-",
                    shared ? Fixed(b.cpuMs, 2).c_str() : "-", (alone ? a.digest : b.digest).c_str(),
                    agree ? "" : (" DIFFERS: " + b.digest).c_str());
    }
    std::printf("probes processor time: alone %s ms, sharing the main solve's work %s ms\n",
                alone ? Fixed(aloneMs, 1).c_str() : "-", shared ? Fixed(sharedMs, 1).c_str() : "-");
    if (!same)
        std::printf("FAILED: a probe's layout differs when it shares work\n");
    return same ? 0 : 1;
}

// ---- The suite -------------------------------------------------------------------------

// Best known radius of the smallest circle holding N unit circles (N = 1..19).
constexpr double kCirclePackingRatio[20] = {
    0.0,          1.0,          2.0,          2.1547005384, 2.4142135624, 2.7013016167, 3.0,
    3.0,          3.3047648710, 3.6131259298, 3.8130256065, 3.9238044001, 4.0296019301, 4.2360679775,
    4.3284285548, 4.5213797068, 4.6154090998, 4.7920798100, 4.8637033052, 4.8637033052,
};

QJsonObject MoldJson(const char* id, std::int32_t qty, double lengthMm, double widthMm, double heightMm,
                     double weightKg, bool round)
{
    QJsonObject m;
    m.insert(QStringLiteral("moldId"), QString::fromLatin1(id));
    m.insert(QStringLiteral("qty"), qty);
    if (round) {
        m.insert(QStringLiteral("diameterMm"), lengthMm);
    } else {
        m.insert(QStringLiteral("footprintXMm"), lengthMm);
        m.insert(QStringLiteral("footprintZMm"), widthMm);
    }
    m.insert(QStringLiteral("heightMm"), heightMm);
    m.insert(QStringLiteral("weightKg"), weightKg);
    return m;
}

BenchCase MakeCase(const QString& name, const QJsonObject& arm, const QJsonArray& molds, double clearanceMm,
                   bool polarRings, const char* mode = "balanced")
{
    QJsonObject root;
    root.insert(QStringLiteral("layoutName"), name);
    root.insert(QStringLiteral("arm"), arm);
    root.insert(QStringLiteral("molds"), molds);
    root.insert(QStringLiteral("clearanceMinMm"), clearanceMm);
    root.insert(QStringLiteral("clearanceTargetMm"), clearanceMm);
    root.insert(QStringLiteral("searchMode"), QString::fromLatin1(mode));
    QJsonObject profile;
    profile.insert(QStringLiteral("qUsePolarRings"), polarRings);
    root.insert(QStringLiteral("layoutSearchProfile"), profile);
    BenchCase c;
    QString message;
    if (!ReadBenchCase(QJsonDocument(root).toJson(QJsonDocument::Compact), c, message))
        std::fprintf(stderr, "suite case %s: %s\n", name.toUtf8().constData(), message.toUtf8().constData());
    return c;
}

std::vector<BenchCase> SuiteCircles()
{
    std::vector<BenchCase> cases;
    const double d = 400.0;  // mm
    const double c = 20.0;
    for (int n = 2; n <= 19; ++n) {
        // The limit radius at which the best known packing of n circles just fits, to the micrometre above.
        const double limitMm = MicrometresToMillimetres(
            std::ceil(MillimetresToMicrometres((kCirclePackingRatio[n] * (d + c) - c) / 2.0) + 1.0));
        for (const bool rings : {false, true}) {
            QJsonObject arm;
            arm.insert(QStringLiteral("armType"), QStringLiteral("Offset Arm"));
            arm.insert(QStringLiteral("spiderDiameterMm"), 2.0 * limitMm);
            // A roomy envelope centred on the molds' mid height keeps the spider radius the limit.
            arm.insert(QStringLiteral("rotationEnvelopeDiameterMm"), 8.0 * limitMm + 2000.0);
            arm.insert(QStringLiteral("offsetSpiderYOffsetMm"), 150.0);
            QJsonArray molds;
            molds.append(MoldJson("Disc", n, d, d, 300.0, 25.0, true));
            cases.push_back(MakeCase(QStringLiteral("circles N=%1%2").arg(n).arg(rings ? " rings" : ""), arm,
                                     molds, c, rings));
        }
    }
    return cases;
}

QJsonObject StraightArm(double spiderMm, double envelopeMm, double deadHeightMm, double maxLoadKg)
{
    QJsonObject arm;
    arm.insert(QStringLiteral("armType"), QStringLiteral("Straight"));
    arm.insert(QStringLiteral("spiderDiameterMm"), spiderMm);
    arm.insert(QStringLiteral("rotationEnvelopeDiameterMm"), envelopeMm);
    arm.insert(QStringLiteral("straightCenterDeadHeightMm"), deadHeightMm);
    if (maxLoadKg > 0.0)
        arm.insert(QStringLiteral("maxLoadKg"), maxLoadKg);
    return arm;
}

std::vector<BenchCase> SuiteRectangles()
{
    std::vector<BenchCase> cases;
    for (const int n : {8, 16, 24, 32, 40}) {
        QJsonArray molds;
        molds.append(MoldJson("Box", n, 500.0, 350.0, 300.0, 30.0, false));
        cases.push_back(MakeCase(QStringLiteral("rectangles N=%1").arg(n),
                                 StraightArm(2400.0, 3200.0, 900.0, 0.0), molds, 30.0, false, "fast"));
    }
    return cases;
}

// Six mold types on a straight arm whose envelope binds the tall molds; the request is the
// given share of what the arm holds, and the load limit is the weight of the full request.
BenchCase MixedCase(int percent)
{
    struct Type {
        const char* id;
        int qty;  // at 100 %
        double length, width, height, weight;
        bool round;
    };
    static const Type types[6] = {
        {"Tank600", 4, 600.0, 400.0, 300.0, 45.0, false}, {"Drum500", 4, 500.0, 500.0, 600.0, 60.0, true},
        {"Box800", 2, 800.0, 500.0, 400.0, 80.0, false},  {"Cube300", 6, 300.0, 300.0, 200.0, 15.0, false},
        {"Silo700", 2, 700.0, 700.0, 500.0, 90.0, true},  {"Cone450", 4, 450.0, 350.0, 700.0, 40.0, false},
    };
    double fullWeight = 0.0;
    for (const Type& t : types)
        fullWeight += t.qty * t.weight;
    QJsonArray molds;
    for (const Type& t : types) {
        const int qty = std::max(1, static_cast<int>(std::lround(t.qty * percent / 100.0)));
        molds.append(MoldJson(t.id, qty, t.length, t.width, t.height, t.weight, t.round));
    }
    return MakeCase(QStringLiteral("mixed %1%").arg(percent), StraightArm(2400.0, 3000.0, 900.0, fullWeight),
                    molds, 40.0, false);
}

BenchCase RiserCase()
{
    QJsonObject arm;
    arm.insert(QStringLiteral("armType"), QStringLiteral("Offset Arm"));
    arm.insert(QStringLiteral("offsetSpiderDiameterMm"), 2000.0);
    arm.insert(QStringLiteral("rotationEnvelopeDiameterMm"), 2600.0);
    arm.insert(QStringLiteral("offsetSpiderYOffsetMm"), 500.0);
    arm.insert(QStringLiteral("offsetHorzDiameterMm"), 2200.0);
    QJsonArray risers;
    risers.append(150.0);
    risers.append(300.0);
    risers.append(450.0);
    arm.insert(QStringLiteral("offsetRiserHeightsMm"), risers);
    QJsonArray molds;
    molds.append(MoldJson("Low", 4, 500.0, 400.0, 300.0, 35.0, false));
    molds.append(MoldJson("Tall", 3, 450.0, 450.0, 900.0, 55.0, true));
    molds.append(MoldJson("Flat", 4, 600.0, 300.0, 150.0, 20.0, false));
    return MakeCase(QStringLiteral("offset risers"), arm, molds, 30.0, false);
}

// The suite's processor time at the start of the current speed-up turn, on the reference machine.
constexpr double kTurnStartCpuMs = 726.0;

struct SuiteRow {
    std::string name;
    LayoutResult result;
    double medianMs = 0.0;
    double medianCpuMs = 0.0;
    bool valid = false;
    bool deterministic = false;
    std::string why;
};

SuiteRow RunSuiteCase(const BenchCase& c)
{
    SuiteRow row;
    row.name = c.name.toStdString();
    std::vector<double> times;
    std::vector<double> cpuTimes;
    std::string digest;
    row.deterministic = true;
    row.valid = true;
    for (int i = 0; i < 5; ++i) {
        RunOutcome run = Solve(c);
        times.push_back(run.elapsedMs);
        cpuTimes.push_back(run.cpuMs);
        const std::string d = LayoutDigest(run.result);
        if (i == 0)
            digest = d;
        else if (d != digest)
            row.deterministic = false;
        std::string why;
        if (!LayoutPassesRules(c, run.result, &why)) {
            row.valid = false;
            row.why = why;
        }
        if (i == 0)
            row.result = std::move(run.result);
    }
    std::sort(times.begin(), times.end());
    row.medianMs = times[times.size() / 2];
    std::sort(cpuTimes.begin(), cpuTimes.end());
    row.medianCpuMs = cpuTimes[cpuTimes.size() / 2];
    return row;
}

int RunSuite(const std::string& only)
{
    std::vector<BenchCase> cases = SuiteCircles();
    for (BenchCase& c : SuiteRectangles())
        cases.push_back(std::move(c));
    for (const int percent : {50, 100, 150})
        cases.push_back(MixedCase(percent));
    cases.push_back(RiserCase());

    std::printf("%-22s %6s %4s %7s %9s %9s %6s %10s %10s %5s %4s %s\n", "case", "placed", "code", "util",
                "cg3d_mm", "planar_mm", "riser", "median_ms", "cpu_ms", "valid", "det", "digest");
    bool allGood = true;
    double suiteCpuMs = 0.0;
    const std::int64_t suiteStart = SteadyClockNs();
    for (const BenchCase& c : cases) {
        if (!only.empty() && c.name.toStdString() != only)
            continue;
        const SuiteRow row = RunSuiteCase(c);
        suiteCpuMs += row.medianCpuMs;
        const LayoutResult& r = row.result;
        const std::string placed = std::to_string(r.placedCount) + "/" + std::to_string(r.requestedCount);
        std::printf("%-22s %6s %4d %7s %9s %9s %6s %10s %10s %5s %4s %s\n", row.name.c_str(), placed.c_str(),
                    static_cast<int>(r.resultCode), Fixed(r.spiderUtilization, 4).c_str(),
                    Fixed(r.centerOfGravity3dOffset, 2).c_str(), Fixed(r.planarOffset, 2).c_str(),
                    Fixed(LengthToMillimetres(r.offsetArmRiserHeight), 0).c_str(),
                    Fixed(row.medianMs, 2).c_str(), Fixed(row.medianCpuMs, 2).c_str(),
                    row.valid ? "yes" : "NO", row.deterministic ? "yes" : "NO", LayoutDigest(r).c_str());
        if (!row.valid)
            std::printf("  invalid layout: %s\n", row.why.c_str());
        allGood = allGood && row.valid && row.deterministic;
    }
    std::printf("suite processor time: %s ms (sum of the case medians; the turn started at %s ms)\n",
                Fixed(suiteCpuMs, 1).c_str(), Fixed(kTurnStartCpuMs, 0).c_str());
    std::printf("suite: %s in %s s\n",
                allGood ? "every layout valid and deterministic"
                        : "FAILED (invalid or non-deterministic layouts above)",
                Fixed(static_cast<double>(SteadyClockNs() - suiteStart) / 1e9, 1).c_str());
    return allGood ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv)
{
    // As the program does: the processor time measured is the program's.
    platform::KeepFreedHeapForReuse();
    // <case.json> [--runs N | --probes [both|alone|shared]] [--threads N]
    //   | --suite [--only <case name>] [--threads N]
    const bool suite = argc >= 2 && std::string(argv[1]) == "--suite";
    const bool caseFile = argc >= 2 && !suite && std::string(argv[1]).rfind("--", 0) != 0;
    int runs = 1;
    int threads = suite ? 1 : 0;
    std::string only;
    std::string probes;
    if (caseFile && std::string(argv[argc - 1]) == "--probes") {
        probes = "both";
        --argc;
    }
    bool understood = (suite || caseFile) && argc % 2 == 0;
    for (int i = 2; understood && i + 1 < argc; i += 2) {
        const std::string flag = argv[i];
        const std::string value = argv[i + 1];
        const int number = std::atoi(value.c_str());
        if (flag == "--runs" && caseFile && number >= 1)
            runs = number;
        else if (flag == "--threads" && number >= 0)
            threads = number;
        else if (flag == "--only" && suite)
            only = value;
        else if (flag == "--probes" && caseFile && (value == "both" || value == "alone" || value == "shared"))
            probes = value;
        else
            understood = false;
    }
    if (!understood || (runs > 1 && !probes.empty())) {
        std::fprintf(
            stderr,
            "usage: solver_bench <case.json> [--runs N | --probes [both|alone|shared]] [--threads N] "
            "| --suite [--only <case name>] [--threads N]\n"
            "--threads: threads a search's attempts may spread over, 0 for every core "
            "(default: 0 for a case, as the window's own solve; 1 for the suite and the probes, "
            "as the window's probes)\n");
        return 2;
    }
    if (!probes.empty() && threads == 0)
        threads = 1;
    const AttemptThreadsScope spread(threads > 0 ? threads : std::numeric_limits<std::int32_t>::max());
    if (!probes.empty())
        return RunProbes(argv[1], probes == "alone"    ? ProbeRuns::Alone
                                  : probes == "shared" ? ProbeRuns::Shared
                                                       : ProbeRuns::Both);
    return suite ? RunSuite(only) : RunCaseFile(argv[1], runs);
}
