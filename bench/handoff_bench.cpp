// The scheduler handoff through the real program: each case a handoff file the program solves and
// saves with `--scheduler-layout <case>.json --replay <no steps> --replay-exit`, in a child of its
// own. Prints per case the exit code, wall and processor time (every thread), peak resident memory,
// whether the workbook was written, how long the handoff's solve took and how many solver runs it
// made (from the bundle's debug.log) and the placed count the replay's final state holds; with
// --term-after S, a SIGTERM S seconds into each run and how long the program then took to end.
//
//   handoff_bench [--program <halvorsett>] [--folder <scratch>] [--runs N] [--only <case>]
//                 [--term-after S] [--limit S] [--seeded N [--seed S] [--dense]] [--random N [--seed S]]
//                 [--cases <folder>] [--cores N] [--slowest N] [--raise] [--no-work] [--write <folder>]
// --seeded N runs N handoffs drawn from a seed instead of the fixed cases: straight or offset arms of
// other sizes, with and without risers and polar rings, clearances from 0 to 300 mm (one in five up
// to 2000 mm), one kind up to 999 distinct ones, 999 copies in all at most.
// --dense draws the N handoffs of 999 copies packed tight instead (see DenseCases).
// --random N draws the N handoffs from everything a handoff may ask instead (see RandomCases): every
// key the reader takes, each value anywhere within its bounds and now and then at a bound.
// --cases <folder> runs every handoff file (*.json) of the folder instead, by name.
// --write <folder> writes the handoff files of the cases chosen there and runs none, so drawn cases can
// be run again with --cases, or by hand.
// --cores N runs the program on the first N cores this process may use (as `taskset` would), so a
// machine of many cores shows the times of one of few.
// --slowest N (5 unless given) ends with the N runs of the longest wall time.
// --limit S ends a run still going after S seconds with SIGKILL (its line then says so).
// --raise runs each case again with a replay that raises its first row by one (a page edit after the
// handoff) and prints the processor time the edit added, against the whole handoff run's.
// The work column: each run is made again on the first core and on the first two this process may
// use, and the line ends with the processor time on 1, 2 and all cores, the ratios of all cores to
// two and to one, and whether the three placed alike (not with --term-after, or --no-work); a
// `machine:` line before the table gives what every core busy does to a thread's processor time for
// the same fixed work, against two busy (see MeasureMachineFactor).

#include "BenchChild.h"
#include "ProgramScratch.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <random>
#include <pthread.h>
#include <sched.h>
#include <time.h>
#include <iterator>
#include <sstream>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace {

struct Mold {
    std::string id;
    double x = 0;  // footprint, or the diameter when round
    double z = 0;
    bool round = false;
};

struct Case {
    std::string name;
    std::string text;  // the handoff file
};

std::string Num(double v)
{
    std::ostringstream out;
    out << v;
    return out.str();
}

std::string MoldsJson(const std::vector<Mold>& molds, int qty)
{
    std::string text;
    for (std::size_t i = 0; i < molds.size(); ++i) {
        const Mold& m = molds[i];
        text += i ? ",\n    " : "\n    ";
        text += "{\"moldId\": \"" + m.id + "\", \"qty\": " + std::to_string(qty) + ", ";
        if (m.round)
            text += "\"diameterMm\": " + Num(m.x);
        else
            text += "\"footprintXMm\": " + Num(m.x) + ", \"footprintZMm\": " + Num(m.z);
        text += ", \"heightMm\": 50, \"weightKg\": 0.5}";
    }
    return text;
}

std::string StraightArm(double spider, double envelope)
{
    return "{\"model\": \"Bench straight\", \"armType\": \"Straight\", \"spiderDiameterMm\": " + Num(spider)
           + ", \"rotationEnvelopeDiameterMm\": " + Num(envelope) + ", \"straightCenterDeadHeightMm\": 900}";
}

std::string OffsetArm(double spider)
{
    return "{\"model\": \"Bench offset\", \"armType\": \"Offset Arm\", \"offsetSpiderDiameterMm\": "
           + Num(spider) + ", \"rotationEnvelopeDiameterMm\": " + Num(spider + 1000)
           + ", \"offsetSpiderYOffsetMm\": 500" + ", \"offsetHorzDiameterMm\": " + Num(spider + 400)
           + ", \"offsetRiserHeightsMm\": [150, 300]}";
}

// An offset arm of the given spider with the given risers.
std::string OffsetArmWithRisers(double spider, const std::string& risers)
{
    return "{\"model\": \"Bench offset\", \"armType\": \"Offset Arm\", \"offsetSpiderDiameterMm\": "
           + Num(spider) + ", \"rotationEnvelopeDiameterMm\": " + Num(spider + 1000)
           + ", \"offsetSpiderYOffsetMm\": 500" + ", \"offsetHorzDiameterMm\": " + Num(spider + 400)
           + ", \"offsetRiserHeightsMm\": [" + risers + "]}";
}

std::string Handoff(const std::string& name, double minimum, double target, const std::string& arm,
                    const std::vector<Mold>& molds, int qty, bool rings = false)
{
    return "{\n  \"layoutName\": \"" + name + "\",\n  \"clearanceMinMm\": " + Num(minimum)
           + ",\n  \"clearanceTargetMm\": " + Num(target) + ",\n"
           + (rings ? "  \"layoutSearchProfile\": {\"qUsePolarRings\": true},\n" : "") + "  \"arm\": " + arm
           + ",\n  \"molds\": [" + MoldsJson(molds, qty) + "\n  ]\n}\n";
}

// Hundreds of tiny round copies among large boxes on an offset arm with risers: each attempt
// spends most of its step budget, so the search's budget ends it after a few.
std::string DenseMix(const std::string& name, double spider, const std::string& risers, int rounds,
                     double boxX, double boxZ, int boxes, double clearance, bool rings)
{
    const std::string molds = "\n    {\"moldId\": \"DOT\", \"qty\": " + std::to_string(rounds)
                              + ", \"diameterMm\": 1, \"heightMm\": 50, \"weightKg\": 0.5},\n    "
                              + "{\"moldId\": \"BOX\", \"qty\": " + std::to_string(boxes)
                              + ", \"footprintXMm\": " + Num(boxX) + ", \"footprintZMm\": " + Num(boxZ)
                              + ", \"heightMm\": 50, \"weightKg\": 0.5}";
    return "{\n  \"layoutName\": \"" + name + "\",\n  \"clearanceMinMm\": " + Num(clearance)
           + ",\n  \"clearanceTargetMm\": " + Num(clearance) + ",\n"
           + (rings ? "  \"layoutSearchProfile\": {\"qUsePolarRings\": true},\n" : "")
           + "  \"arm\": " + OffsetArmWithRisers(spider, risers) + ",\n  \"molds\": [" + molds + "\n  ]\n}\n";
}

// 999 kinds of 20 to 69 mm, every third round.
std::vector<Mold> DistinctMolds()
{
    std::vector<Mold> molds;
    for (int i = 0; i < 999; ++i) {
        char id[16];
        std::snprintf(id, sizeof id, "M%03d", i + 1);
        molds.push_back({id, 20.0 + i % 50, 20.0 + (i * 7 + 13) % 50, i % 3 == 2});
    }
    return molds;
}

// Handoffs drawn from `seed`: each case names what was drawn.
std::vector<Case> SeededCases(int count, unsigned seed)
{
    std::mt19937 draw(seed);
    const auto uniform = [&draw](double low, double high) {
        return std::round(std::uniform_real_distribution<double>(low, high)(draw));
    };
    const auto chance = [&draw](double p) { return std::bernoulli_distribution(p)(draw); };
    std::vector<Case> cases;
    for (int i = 0; i < count; ++i) {
        const bool offset = chance(0.5);
        const bool risers = offset && chance(0.6);
        const bool rings = chance(0.3);
        const double spider = uniform(1200, 4000);
        std::string arm;
        if (offset)
            arm = "{\"model\": \"Seeded offset\", \"armType\": \"Offset Arm\", \"offsetSpiderDiameterMm\": "
                  + Num(spider) + ", \"rotationEnvelopeDiameterMm\": " + Num(spider + uniform(600, 1400))
                  + ", \"offsetSpiderYOffsetMm\": " + Num(uniform(300, 700))
                  + ", \"offsetHorzDiameterMm\": " + Num(spider + uniform(200, 600))
                  + (risers ? ", \"offsetRiserHeightsMm\": [" + Num(uniform(100, 200)) + ", "
                                  + Num(uniform(250, 450)) + "]"
                            : std::string())
                  + "}";
        else
            arm = "{\"model\": \"Seeded straight\", \"armType\": \"Straight\", \"spiderDiameterMm\": "
                  + Num(spider) + ", \"rotationEnvelopeDiameterMm\": " + Num(spider + uniform(400, 1400))
                  + ", \"straightCenterDeadHeightMm\": " + Num(uniform(600, 1200)) + "}";
        const double minimum = chance(0.2) ? uniform(0, 2000) : uniform(0, 300);
        const double target = minimum + (chance(0.5) ? 0 : uniform(0, 200));
        // One kind, a few, or many; 999 copies in all at most.
        const double pick = std::uniform_real_distribution<double>(0, 1)(draw);
        const int kinds = pick < 0.4   ? 1
                          : pick < 0.7 ? static_cast<int>(uniform(2, 12))
                                       : static_cast<int>(uniform(50, 999));
        const int total = static_cast<int>(uniform(kinds, 999));
        const double smallest = uniform(10, 80);
        const double largest = smallest + uniform(0, 500);
        std::vector<Mold> molds;
        std::string text = "{\n  \"layoutName\": \"Seeded " + std::to_string(i + 1)
                           + "\",\n  \"clearanceMinMm\": " + Num(minimum)
                           + ",\n  \"clearanceTargetMm\": " + Num(target) + ",\n"
                           + (rings ? "  \"layoutSearchProfile\": {\"qUsePolarRings\": true},\n" : "")
                           + "  \"arm\": " + arm + ",\n  \"molds\": [";
        for (int k = 0; k < kinds; ++k) {
            const int qty = total / kinds + (k < total % kinds ? 1 : 0);
            char id[16];
            std::snprintf(id, sizeof id, "S%03d", k + 1);
            const bool round = chance(0.3);
            text += std::string(k ? ",\n    " : "\n    ") + "{\"moldId\": \"" + id
                    + "\", \"qty\": " + std::to_string(qty) + ", ";
            const double x = uniform(smallest, largest);
            if (round)
                text += "\"diameterMm\": " + Num(x);
            else
                text +=
                    "\"footprintXMm\": " + Num(x) + ", \"footprintZMm\": " + Num(uniform(smallest, largest));
            text += ", \"heightMm\": " + Num(uniform(30, 400))
                    + ", \"weightKg\": " + Num(uniform(1, 400) / 10) + "}";
        }
        text += "\n  ]\n}\n";
        char name[96];
        std::snprintf(name, sizeof name, "s%u_%02d_%s%s%s_c%.0f-%.0f_k%d_n%d", seed, i + 1,
                      offset ? "off" : "str", risers ? "+r" : "", rings ? "+p" : "", minimum, target, kinds,
                      total);
        cases.push_back({name, text});
    }
    return cases;
}

// Handoffs of 999 copies packed tight, drawn from `seed`: small clearances (up to 20/60 mm), one kind
// up to 999 distinct ones, footprints sized so the copies would cover 40-200 % of the spiders.
std::vector<Case> DenseCases(int count, unsigned seed)
{
    std::mt19937 draw(seed);
    const auto real = [&draw](double low, double high) {
        return std::uniform_real_distribution<double>(low, high)(draw);
    };
    const auto chance = [&draw](double p) { return std::bernoulli_distribution(p)(draw); };
    const auto pick = [&draw](const auto& list) {
        return list[std::uniform_int_distribution<std::size_t>(0, std::size(list) - 1)(draw)];
    };
    constexpr int kTotal = 999;
    constexpr double kSpiders[] = {1200, 1800, 2400, 3000, 4000};
    constexpr int kKinds[] = {1, 1, 3, 50, 300, 999};
    constexpr double kClearances[][2] = {{0, 0}, {0, 5}, {2, 10}, {5, 5}, {10, 30}, {0, 20}, {20, 60}};
    std::vector<Case> cases;
    for (int i = 0; i < count; ++i) {
        const bool offset = chance(0.4);
        const bool risers = offset && chance(0.7);
        const bool rings = chance(0.3);
        const double spider = pick(kSpiders);
        const int kinds = pick(kKinds);
        const auto& clearance = pick(kClearances);
        const double area = std::numbers::pi * spider * spider / 4 * (offset ? 1 : 2) * real(0.4, 2.0);
        const double side = std::max(8.0, std::sqrt(area / kTotal) - clearance[1]);
        std::vector<Mold> molds;
        std::string list;
        for (int k = 0; k < kinds; ++k) {
            char id[16];
            std::snprintf(id, sizeof id, "D%03d", k + 1);
            const double x = std::max(5.0, std::round(side * real(0.6, 1.3)));
            const double shape = real(0, 1);
            const double z = shape < 0.5 ? x : std::max(5.0, std::round(side * real(0.6, 1.3)));
            const int qty = kTotal / kinds + (k < kTotal % kinds ? 1 : 0);
            list += std::string(k ? ",\n    " : "\n    ") + "{\"moldId\": \"" + id
                    + "\", \"qty\": " + std::to_string(qty) + ", "
                    + (shape < 0.2 ? "\"diameterMm\": " + Num(x)
                                   : "\"footprintXMm\": " + Num(x) + ", \"footprintZMm\": " + Num(z))
                    + ", \"heightMm\": 50, \"weightKg\": 0.5}";
        }
        std::string arm = offset ? OffsetArm(spider) : StraightArm(spider, spider + 1200);
        if (offset && !risers)
            arm = arm.substr(0, arm.find(", \"offsetRiserHeightsMm\"")) + "}";
        char name[96];
        std::snprintf(name, sizeof name, "d%u_%02d_%s%s%s_s%.0f_k%d_c%.0f-%.0f", seed, i + 1,
                      offset ? "off" : "str", risers ? "+r" : "", rings ? "+p" : "", spider, kinds,
                      clearance[0], clearance[1]);
        cases.push_back({name, "{\n  \"layoutName\": \"" + std::string(name)
                                   + "\",\n  \"clearanceMinMm\": " + Num(clearance[0])
                                   + ",\n  \"clearanceTargetMm\": " + Num(clearance[1]) + ",\n"
                                   + (rings ? "  \"layoutSearchProfile\": {\"qUsePolarRings\": true},\n" : "")
                                   + "  \"arm\": " + arm + ",\n  \"molds\": [" + list + "\n  ]\n}\n"});
    }
    return cases;
}

// Handoffs drawn from the whole space a handoff may ask for, from `seed`: either arm with every length
// key from 0 to 20000 mm (spiders from 300), up to four risers, clearances from 0 to 2000 mm (a
// negative one now and then), polar rings or not, one kind up to 999 distinct ones of up to 999
// copies in all, footprints, diameters and heights from 1 to 99999 mm (mostly below the spider,
// log-uniform), weights up to 99999 kg, with and without the optional text keys and colours. Each
// figure lands on one of its bounds one time in ten.
std::vector<Case> RandomCases(int count, unsigned seed)
{
    std::mt19937 draw(seed);
    const auto chance = [&draw](double p) { return std::bernoulli_distribution(p)(draw); };
    const auto real = [&draw](double low, double high) {
        return std::uniform_real_distribution<double>(low, high)(draw);
    };
    // Within [low, high], log-uniform, at a bound one time in ten, rounded to micrometres.
    const auto length = [&](double low, double high) {
        if (chance(0.1))
            return chance(0.5) ? low : high;
        const double v = std::exp(real(std::log(std::max(low, 1e-3)), std::log(high)));
        return std::round(std::clamp(v, low, high) * 1000) / 1000;
    };
    std::vector<Case> cases;
    for (int i = 0; i < count; ++i) {
        const bool offset = chance(0.5);
        const double spider = length(300, 20000);
        const double envelope = chance(0.2) ? length(0, 20000) : std::min(20000.0, spider + length(0, 4000));
        std::string arm = std::string("{\"model\": \"Random ") + (offset ? "offset" : "straight")
                          + "\", \"armType\": \""
                          + (offset ? (chance(0.5) ? "Offset Arm" : "L-Arm") : "Straight") + "\", \""
                          + (offset ? "offsetSpiderDiameterMm" : "spiderDiameterMm") + "\": " + Num(spider)
                          + ", \"rotationEnvelopeDiameterMm\": " + Num(envelope);
        if (offset) {
            arm += ", \"offsetSpiderYOffsetMm\": " + Num(length(0, 20000)) + ", \"offsetHorzDiameterMm\": "
                   + Num(length(0, 20000)) + ", \"offsetVertDiameterMm\": " + Num(length(0, 20000));
            const int risers = std::uniform_int_distribution<int>(0, 4)(draw);
            if (risers > 0) {
                arm += ", \"offsetRiserHeightsMm\": [";
                for (int r = 0; r < risers; ++r)
                    arm += (r ? ", " : "") + Num(length(0, 20000));
                arm += "]";
            }
        } else {
            arm += ", \"straightCenterDeadHeightMm\": " + Num(length(0, 20000));
        }
        arm += "}";
        const double minimum = chance(0.05) ? -real(0, 100) : length(0, 2000);
        const double target = chance(0.3) ? minimum : length(std::max(0.0, minimum), 2000);
        const double pick = real(0, 1);
        const int kinds = pick < 0.35   ? 1
                          : pick < 0.65 ? std::uniform_int_distribution<int>(2, 12)(draw)
                                        : std::uniform_int_distribution<int>(13, 999)(draw);
        const int total = chance(0.3) ? 999 : std::uniform_int_distribution<int>(kinds, 999)(draw);
        // One size scale for the request: from far below the spider to far above it.
        const double scale = length(1, std::min(99999.0, spider * 1.5));
        std::string list;
        for (int k = 0; k < kinds; ++k) {
            const int qty = total / kinds + (k < total % kinds ? 1 : 0);
            char id[16];
            std::snprintf(id, sizeof id, "R%03d", k + 1);
            const double x = std::clamp(std::round(scale * real(0.3, 1.5) * 1000) / 1000, 0.001, 99999.0);
            const double z = std::clamp(std::round(scale * real(0.3, 1.5) * 1000) / 1000, 0.001, 99999.0);
            std::string mold =
                std::string("{\"moldId\": \"") + id + "\", \"qty\": " + std::to_string(qty) + ", ";
            const double shape = real(0, 1);
            if (shape < 0.2)
                mold += "\"diameterMm\": " + Num(x);
            else if (shape < 0.3)
                mold += "\"footprintShape\": \"circle\", \"footprintXMm\": " + Num(x)
                        + ", \"footprintZMm\": " + Num(x);
            else
                mold += "\"footprintXMm\": " + Num(x) + ", \"footprintZMm\": " + Num(z);
            mold += ", \"heightMm\": " + Num(length(0.001, 99999)) + ", \"weightKg\": "
                    + Num(chance(0.1) ? 99999.0 : std::round(length(0.001, 99999) * 1000) / 1000);
            if (chance(0.5))
                mold += ", \"name\": \"Random mold " + std::to_string(k + 1) + "\"";
            if (chance(0.5))
                mold += ", \"colorRgb\": "
                        + std::to_string(std::uniform_int_distribution<int>(0, 0xFFFFFF)(draw));
            if (chance(0.2))
                mold += ", \"material\": \"PE\", \"paramMatch\": \"A\", \"instanceId\": \"I"
                        + std::to_string(k) + "\"";
            list += std::string(k ? ",\n    " : "\n    ") + mold + "}";
        }
        const bool rings = chance(0.3);
        char name[96];
        std::snprintf(name, sizeof name, "r%u_%02d_%s_s%.0f_c%.0f-%.0f_k%d_n%d_m%.0f", seed, i + 1,
                      offset ? "off" : "str", spider, minimum, target, kinds, total, scale);
        cases.push_back({name, "{\n  \"layoutName\": \"" + std::string(name) + "\",\n  \"clearanceMinMm\": "
                                   + Num(minimum) + ",\n  \"clearanceTargetMm\": " + Num(target) + ",\n"
                                   + (rings ? "  \"layoutSearchProfile\": {\"qUsePolarRings\": true},\n"
                                            : "  \"layoutSearchProfile\": {\"qUsePolarRings\": false},\n")
                                   + "  \"arm\": " + arm + ",\n  \"molds\": [" + list + "\n  ]\n}\n"});
    }
    return cases;
}

// The CPUs this process may use, in order.
std::vector<int> AllowedCpus()
{
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    std::vector<int> cpus;
    if (sched_getaffinity(0, sizeof allowed, &allowed) == 0)
        for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu)
            if (CPU_ISSET(cpu, &allowed))
                cpus.push_back(cpu);
    return cpus;
}

cpu_set_t FirstCpus(const std::vector<int>& cpus, std::size_t count)
{
    cpu_set_t kept;
    CPU_ZERO(&kept);
    for (std::size_t i = 0; i < std::min(count, cpus.size()); ++i)
        CPU_SET(cpus[i], &kept);
    return kept;
}

// Limits this process, and so every child it starts, to the first `cores` CPUs it may use.
bool LimitCores(int cores)
{
    const std::vector<int> cpus = AllowedCpus();
    if (cpus.size() < static_cast<std::size_t>(cores))
        return false;
    const cpu_set_t kept = FirstCpus(cpus, static_cast<std::size_t>(cores));
    return sched_setaffinity(0, sizeof kept, &kept) == 0;
}

// What the machine itself does to a thread's processor time when every core is busy: the same
// fixed work (a random walk over 4 MiB) on each of the first two cores at once, then on every core
// at once, each thread on its own core. On a virtual machine whose cores share the host's, a thread
// may take half as long again for the same work once all are busy, which the work column's ratio
// then shows as work the program did not do.
struct MachineFactor {
    double median = 0;  // of the threads on every core, against the two's mean
    double most = 0;
};

MachineFactor MeasureMachineFactor()
{
    const std::vector<int> cpus = AllowedCpus();
    const auto onCores = [&](std::size_t count) {
        std::vector<double> seconds(count);
        std::vector<std::thread> threads;
        for (std::size_t i = 0; i < count; ++i)
            threads.emplace_back([&, i] {
                const cpu_set_t one = FirstCpus({cpus[i]}, 1);
                pthread_setaffinity_np(pthread_self(), sizeof one, &one);
                std::vector<std::uint64_t> cells(std::size_t{1} << 19, 1);
                timespec from{};
                timespec to{};
                clock_gettime(CLOCK_THREAD_CPUTIME_ID, &from);
                std::uint64_t x = 88172645463325252ull;
                std::uint64_t sum = 0;
                for (long step = 0; step < 120000000; ++step) {
                    x ^= x << 13;
                    x ^= x >> 7;
                    x ^= x << 17;
                    sum += cells[x & (cells.size() - 1)] += x & 7;
                }
                clock_gettime(CLOCK_THREAD_CPUTIME_ID, &to);
                [[maybe_unused]] volatile std::uint64_t kept = sum;  // the walk is not optimised away
                seconds[i] = static_cast<double>(to.tv_sec - from.tv_sec)
                             + 1e-9 * static_cast<double>(to.tv_nsec - from.tv_nsec);
            });
        for (std::thread& thread : threads)
            thread.join();
        return seconds;
    };
    MachineFactor factor;
    if (cpus.size() < 2)
        return factor;
    const std::vector<double> two = onCores(2);
    std::vector<double> all = onCores(cpus.size());
    const double twoMean = (two[0] + two[1]) / 2;
    if (twoMean <= 0)
        return factor;
    std::sort(all.begin(), all.end());
    factor.median = all[all.size() / 2] / twoMean;
    factor.most = all.back() / twoMean;
    return factor;
}

std::string ReadText(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::vector<Case> Cases()
{
    const std::vector<Mold> tiny = {{"TINY", 10, 10}};
    const std::vector<Mold> distinct = DistinctMolds();
    const fs::path cases = fs::path(HV_SOURCE_DIR) / "bench" / "cases";
    return {
        {"999x10mm_at_5mm", Handoff("999 x 10 mm at 5 mm", 5, 5, StraightArm(1800, 3200), tiny, 999)},
        {"999x10mm_at_0mm", Handoff("999 x 10 mm at 0 mm", 0, 0, StraightArm(1800, 3200), tiny, 999)},
        {"999x10mm_at_2000mm",
         Handoff("999 x 10 mm at 2000 mm", 0, 2000, StraightArm(1800, 3200), tiny, 999)},
        {"copies_999_small", ReadText(cases / "copies_999_small.json")},
        {"copies_999_large", ReadText(cases / "copies_999_large.json")},
        {"999_distinct_50_120",
         Handoff("999 distinct at 50/120", 50, 120, StraightArm(4000, 5000), distinct, 1)},
        {"999_distinct_0_0", Handoff("999 distinct at 0", 0, 0, StraightArm(4000, 5000), distinct, 1)},
        {"offset_999x30mm_risers",
         Handoff("999 x 30 mm offset", 20, 40, OffsetArm(2000), {{"SMALL", 30, 25}}, 999, true)},
        {"offset_999_distinct_risers",
         Handoff("999 distinct offset", 5, 30, OffsetArm(3000), distinct, 1, true)},
        {"dense_900x1mm_99_boxes",
         DenseMix("dense 900 x 1 mm, 99 boxes", 5000, "200, 800", 900, 1500, 900, 99, 3, false)},
        {"dense_900x1mm_99_boxes_rings",
         DenseMix("dense 900 x 1 mm, 99 boxes, polar rings", 5000, "200, 800", 900, 1500, 900, 99, 3, true)},
        {"dense_500x1mm_60_boxes",
         DenseMix("dense 500 x 1 mm, 60 boxes", 3500, "300", 500, 1000, 600, 60, 3, false)},
        {"dense_950x1mm_49_boxes_no_riser",
         DenseMix("dense 950 x 1 mm, 49 boxes", 5000, "", 950, 1500, 900, 49, 3, false)},
    };
}

std::vector<Case> FolderCases(const fs::path& folder)
{
    std::vector<Case> cases;
    std::error_code error;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder, error))
        if (entry.path().extension() == ".json")
            cases.push_back({entry.path().stem().string(), ReadText(entry.path())});
    std::sort(cases.begin(), cases.end(), [](const Case& a, const Case& b) { return a.name < b.name; });
    return cases;
}

bench::LoggedRun Run(const std::vector<std::string>& args, const fs::path& log, double termAfter,
                     double limit)
{
    return bench::RunLoggedChild(args, log.string(), termAfter, limit, std::chrono::milliseconds(5));
}

// "placedCount" and "requestedCount" of the replay result's final state, as "placed/requested".
std::string PlacedText(const fs::path& result)
{
    const std::string text = ReadText(result);
    const auto value = [&text](const char* key) {
        const std::size_t at = text.find(std::string("\"") + key + "\"");
        if (at == std::string::npos)
            return std::string("?");
        std::size_t p = text.find(':', at);
        std::string digits;
        for (++p; p < text.size() && (text[p] == ' ' || std::isdigit(static_cast<unsigned char>(text[p])));
             ++p)
            if (text[p] != ' ')
                digits += text[p];
        return digits.empty() ? std::string("?") : digits;
    };
    return value("placedCount") + "/" + value("requestedCount");
}

// What the run's bundle says of the handoff's solve: its milliseconds and solver runs, from the
// line "Scheduler layout handoff solved: ... in <ms> ms (solver runs: <n>)." of its debug.log.
struct SolveLine {
    double seconds = -1;
    int runs = -1;
};

SolveLine ReadSolveLine(const fs::path& bundles)
{
    SolveLine line;
    std::error_code error;
    for (const fs::directory_entry& bundle : fs::directory_iterator(bundles, error)) {
        const std::string text = ReadText(bundle.path() / "debug.log");
        const std::size_t at = text.find("Scheduler layout handoff solved:");
        if (at == std::string::npos)
            continue;
        const std::size_t in = text.find(" in ", at);
        const std::size_t runs = text.find("(solver runs: ", at);
        if (in == std::string::npos || runs == std::string::npos)
            continue;
        line.seconds = std::atof(text.c_str() + in + 4) / 1000.0;
        line.runs = std::atoi(text.c_str() + runs + 14);
    }
    return line;
}

// The quantity of the handoff's first requested mold (its first row), or -1.
int FirstQuantity(const std::string& text)
{
    for (std::size_t at = text.find("\"qty\":"); at != std::string::npos;
         at = text.find("\"qty\":", at + 1)) {
        const int qty = std::atoi(text.c_str() + at + 6);
        if (qty > 0)
            return qty;
    }
    return -1;
}

// The handoff again, followed by a replay raising its first row by one: prints the processor time
// the edit added to the run (`handoffCpu` that of the handoff alone) and the placed count after it.
// False when the run failed; a row the window's box cannot raise (99 copies) is left out.
bool RaiseFirstRow(const Case& c, const fs::path& work, const fs::path& programCopy, const fs::path& scratch,
                   double limit, double handoffCpu)
{
    const int qty = FirstQuantity(c.text);
    if (qty < 0 || qty >= 99) {
        std::printf("    raise: its first row cannot be raised in the window (%d copies)\n", qty);
        return true;
    }
    std::ofstream(work / "raise.jsonl") << "{\"stepId\":1,\"type\":\"UiOp\",\"op\":\"SetQty\",\"args\":"
                                           "{\"layoutId\":1,\"moldIndex\":0,\"qty\":"
                                        << qty + 1 << "}}\n";
    std::error_code error;
    fs::remove(work / (c.name + ".xlsx"), error);
    fs::remove(work / "raise_replay_result.json", error);
    const bench::LoggedRun o = Run({programCopy.string(), "--scheduler-layout", c.name + ".json", "--replay",
                                    "raise.jsonl", "--replay-exit"},
                                   scratch / (c.name + "_raise.log"), 0, limit);
    fs::remove_all(programCopy.parent_path() / "tmp", error);
    const double edit = o.cpu - handoffCpu;
    std::printf(
        "    raise row 1 to %d: exit %d, wall %.2f s, cpu %.2f s, the edit %.2f s of cpu (%.2fx the "
        "handoff's), placed %s\n",
        qty + 1, o.exitCode, o.wall, o.cpu, edit, handoffCpu > 0 ? edit / handoffCpu : 0.0,
        o.killed ? "-" : PlacedText(work / "raise_replay_result.json").c_str());
    std::fflush(stdout);
    return !o.killed && o.exitCode == 0;
}

}  // namespace

int main(int argc, char** argv)
{
    fs::path program = fs::path(bench::SelfPath()).parent_path().parent_path() / "app" / "halvorsett";
    fs::path scratch = fs::temp_directory_path() / "hv_handoff_bench";
    int runs = 1;
    double termAfter = 0;
    double limit = 0;
    std::string only;
    int seeded = 0;
    unsigned seed = 1;
    fs::path caseFolder;
    fs::path writeFolder;
    bool dense = false;
    bool raiseRow = false;
    int random = 0;
    int cores = 0;
    int slowest = 5;
    bool work1and2 = true;
    for (int i = 1; i < argc; ++i) {
        const std::string key = argv[i];
        if (key == "--dense") {
            dense = true;
            continue;
        }
        if (key == "--raise") {
            raiseRow = true;
            continue;
        }
        if (key == "--no-work") {
            work1and2 = false;
            continue;
        }
        if (i + 1 >= argc)
            break;
        ++i;
        if (key == "--program")
            program = argv[i];
        else if (key == "--folder")
            scratch = argv[i];
        else if (key == "--runs")
            runs = std::max(1, std::atoi(argv[i]));
        else if (key == "--only")
            only = argv[i];
        else if (key == "--term-after")
            termAfter = std::atof(argv[i]);
        else if (key == "--limit")
            limit = std::atof(argv[i]);
        else if (key == "--seeded")
            seeded = std::max(0, std::atoi(argv[i]));
        else if (key == "--cases")
            caseFolder = fs::absolute(argv[i]);
        else if (key == "--write")
            writeFolder = argv[i];
        else if (key == "--seed")
            seed = static_cast<unsigned>(std::strtoul(argv[i], nullptr, 10));
        else if (key == "--random")
            random = std::max(0, std::atoi(argv[i]));
        else if (key == "--cores")
            cores = std::max(0, std::atoi(argv[i]));
        else if (key == "--slowest")
            slowest = std::max(0, std::atoi(argv[i]));
    }
    const auto chosenCases = [&] {
        return !caseFolder.empty() ? FolderCases(caseFolder)
               : random > 0        ? RandomCases(random, seed)
               : seeded > 0        ? (dense ? DenseCases(seeded, seed) : SeededCases(seeded, seed))
                                   : Cases();
    };
    if (!writeFolder.empty()) {
        std::error_code error;
        fs::create_directories(writeFolder, error);
        for (const Case& c : chosenCases())
            if (only.empty() || c.name == only) {
                std::ofstream out(writeFolder / (c.name + ".json"), std::ios::binary);
                if (!(out << c.text)) {
                    std::fprintf(stderr, "cannot write %s\n", (writeFolder / (c.name + ".json")).c_str());
                    return 1;
                }
            }
        return 0;
    }
    if (cores > 0 && !LimitCores(cores)) {
        std::fprintf(stderr, "cannot limit the runs to %d cores\n", cores);
        return 1;
    }
    bench::ProgramScratch plant;
    if (!bench::MakeProgramScratch(program, scratch, HV_SOURCE_DIR, plant))
        return 1;
    const fs::path& programCopy = plant.programCopy;  // its tmp holds the bundles
    const fs::path& work = plant.work;
    std::error_code error;
    std::ofstream(work / "steps.jsonl") << "# no steps: the handoff alone\n";

    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    sched_getaffinity(0, sizeof allowed, &allowed);
    std::printf("scheduler handoff (program %s, %d of the machine's %u cores)\n", program.c_str(),
                CPU_COUNT(&allowed), std::thread::hardware_concurrency());
    const bool workColumn = work1and2 && termAfter <= 0 && CPU_COUNT(&allowed) > 2;
    const std::vector<int> allowedCpus = AllowedCpus();
    if (workColumn) {
        const MachineFactor factor = MeasureMachineFactor();
        std::printf(
            "machine: the same work per thread with all %d cores busy takes %.2f (median) to %.2f of "
            "its processor time with two busy\n",
            CPU_COUNT(&allowed), factor.median, factor.most);
    }
    std::printf("  %-40s %4s %4s %9s %9s %10s %9s %8s %5s  %s%s\n", "case", "run", "exit", "wall s", "cpu s",
                "peak MiB", "workbook", "solve s", "runs", termAfter > 0 ? "s after SIGTERM" : "placed",
                workColumn ? "  work: cpu s on 1, 2 and all cores; all:2, all:1; placed alike" : "");
    int failures = 0;
    const std::vector<Case> cases = chosenCases();
    struct Timed {
        std::string name;
        int run = 0;
        bench::LoggedRun outcome;
        std::string placed;
    };
    std::vector<Timed> timed;
    for (const Case& c : cases) {
        if (!only.empty() && c.name != only)
            continue;
        const fs::path handoff = work / (c.name + ".json");
        std::ofstream(handoff, std::ios::binary) << c.text;
        for (int run = 1; run <= runs; ++run) {
            const fs::path workbook = work / (c.name + ".xlsx");
            fs::remove(workbook, error);
            fs::remove(work / "steps_replay_result.json", error);
            const bench::LoggedRun o =
                Run({programCopy.string(), "--scheduler-layout", handoff.filename().string(), "--replay",
                     "steps.jsonl", "--replay-exit"},
                    scratch / (c.name + ".log"), termAfter, limit);
            const bool written = fs::exists(workbook);
            std::printf("  %-40s %4d %4d %9.2f %9.2f %10.1f %9s ", c.name.c_str(), run, o.exitCode, o.wall,
                        o.cpu, o.peakMiB, written ? "yes" : "no");
            const SolveLine solve = ReadSolveLine(programCopy.parent_path() / "tmp");
            if (solve.runs >= 0)
                std::printf("%8.2f %5d  ", solve.seconds, solve.runs);
            else
                std::printf("%8s %5s  ", "-", "-");
            if (o.killed)
                std::printf("killed at the %.0f s limit\n", limit);
            else if (termAfter > 0)
                std::printf("%.2f\n", o.afterTerm);
            const std::string placed =
                o.killed || termAfter > 0 ? std::string("-") : PlacedText(work / "steps_replay_result.json");
            if (!o.killed && termAfter <= 0) {
                std::printf("%s", placed.c_str());
                if (workColumn && !o.killed) {
                    // The same handoff on one core and on two: the processor time each takes.
                    const auto onCores = [&](int n, std::string& placedThere) {
                        const cpu_set_t kept = FirstCpus(allowedCpus, static_cast<std::size_t>(n));
                        sched_setaffinity(0, sizeof kept, &kept);
                        fs::remove(workbook, error);  // else the program opens the one written
                        fs::remove(work / "steps_replay_result.json", error);
                        const bench::LoggedRun r =
                            Run({programCopy.string(), "--scheduler-layout", handoff.filename().string(),
                                 "--replay", "steps.jsonl", "--replay-exit"},
                                scratch / (c.name + ".log"), 0, limit);
                        sched_setaffinity(0, sizeof allowed, &allowed);
                        fs::remove_all(programCopy.parent_path() / "tmp", error);
                        // Read as the run on all cores was: a handoff refused alike reads alike.
                        placedThere =
                            r.killed ? std::string("-") : PlacedText(work / "steps_replay_result.json");
                        return r;
                    };
                    std::string placed1;
                    std::string placed2;
                    const bench::LoggedRun one = onCores(1, placed1);
                    const bench::LoggedRun two = onCores(2, placed2);
                    std::printf("  %6.2f %6.2f %6.2f  %5.2f %5.2f  %s", one.cpu, two.cpu, o.cpu,
                                two.cpu > 0 ? o.cpu / two.cpu : 0.0, one.cpu > 0 ? o.cpu / one.cpu : 0.0,
                                placed1 == placed && placed2 == placed ? "same" : "DIFFERENT");
                    if (placed1 != placed || placed2 != placed)
                        ++failures;
                }
                std::printf("\n");
            }
            std::fflush(stdout);
            timed.push_back({c.name, run, o, placed});
            if (termAfter <= 0 && (o.exitCode != 0 || !written))
                ++failures;
            fs::remove_all(programCopy.parent_path() / "tmp", error);
            if (raiseRow && termAfter <= 0 && !o.killed)
                failures += RaiseFirstRow(c, work, programCopy, scratch, limit, o.cpu) ? 0 : 1;
        }
    }
    std::stable_sort(timed.begin(), timed.end(),
                     [](const Timed& a, const Timed& b) { return a.outcome.wall > b.outcome.wall; });
    if (slowest > 0 && !timed.empty()) {
        std::printf("slowest runs:\n");
        for (std::size_t i = 0; i < timed.size() && i < static_cast<std::size_t>(slowest); ++i) {
            const Timed& t = timed[i];
            std::printf("  %-40s %4d %4d %9.2f %9.2f %10.1f  %s\n", t.name.c_str(), t.run, t.outcome.exitCode,
                        t.outcome.wall, t.outcome.cpu, t.outcome.peakMiB, t.placed.c_str());
        }
    }
    fs::remove_all(scratch, error);
    return failures == 0 ? 0 : 1;
}
