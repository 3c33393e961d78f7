/*
 * Works out how many cores the process may use from its CPU affinity and its cgroup quota, and
 * sizes the thread pools from that number. The parsers take their text as an argument, while the
 * helpers in the unnamed namespace read the system and feed them. A core count of 0 means "no
 * limit known" until HardwareThreads combines the sources and raises the result to at least 1.
 */
#include "model/CoreBudget.h"

#include <sched.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

unsigned CoresOfQuota(long long quota, long long period)
{
    if (quota <= 0 || period <= 0)
        return 0;
    // Rounds up without floating point: 150000 over 100000 gives 249999 / 100000 = 2.
    const long long cores = (quota + period - 1) / period;
    return static_cast<unsigned>(std::clamp<long long>(cores, 1, 1 << 16));
}

unsigned CoresOfCpuMax(const std::string& text)
{
    std::istringstream in(text);
    std::string quota;
    // Stands when the text ends after the quota.
    long long period = 100000;
    if (!(in >> quota) || quota == "max")
        return 0;
    in >> period;
    char* end = nullptr;
    const long long value = std::strtoll(quota.c_str(), &end, 10);
    // Trailing characters disqualify the number, so "150x" counts as no quota.
    if (end == quota.c_str() || *end != '\0')
        return 0;
    return CoresOfQuota(value, period);
}

std::string CgroupPathOf(const std::string& procSelfCgroup, const std::string& controller)
{
    std::istringstream in(procSelfCgroup);
    std::string line;
    while (std::getline(in, line)) {
        // "<id>:<controllers>:<path>"; cgroup v2 has id 0 and no controllers.
        const std::size_t first = line.find(':');
        // Only the first two colons split the line; later ones belong to the path.
        const std::size_t second = first == std::string::npos ? first : line.find(':', first + 1);
        if (second == std::string::npos)
            continue;
        const std::string controllers = line.substr(first + 1, second - first - 1);
        const std::string path = line.substr(second + 1);
        if (controller.empty()) {
            if (controllers.empty() && line.compare(0, first, "0") == 0)
                return path;
            continue;
        }
        std::istringstream list(controllers);
        std::string name;
        // Whole names are compared, so "cpu" does not match "cpuset" or "cpuacct".
        while (std::getline(list, name, ','))
            if (name == controller)
                return path;
    }
    return {};
}

namespace {

std::string ReadFile(const std::string& path)
{
    std::ifstream in(path);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

long long ReadNumber(const std::string& path)
{
    const std::string text = ReadFile(path);
    char* end = nullptr;
    const long long value = std::strtoll(text.c_str(), &end, 10);
    // An unreadable file gives empty text and so -1, which CoresOfQuota takes as no quota.
    return end == text.c_str() ? -1 : value;
}

// The least quota of the cgroup and its parents: the tightest one limits the process.
unsigned QuotaCores()
{
    const std::string cgroups = ReadFile("/proc/self/cgroup");
    unsigned least = 0;
    // Skips 0, or a level without a quota would win as the minimum.
    const auto keep = [&least](unsigned cores) {
        if (cores > 0)
            least = least == 0 ? cores : std::min(least, cores);
    };
    // cgroup v2: cpu.max of each level, "max" or "<quota> <period>".
    std::string path = CgroupPathOf(cgroups, std::string());
    if (!path.empty()) {
        // Climbs towards the root: "/a/b" reads the files of "/a/b", "/a" and "/", then stops.
        for (;;) {
            keep(CoresOfCpuMax(ReadFile("/sys/fs/cgroup" + path + "/cpu.max")));
            if (path == "/" || path.empty())
                break;
            const std::size_t slash = path.find_last_of('/');
            path = slash == 0 ? "/" : path.substr(0, slash);
        }
    }
    // cgroup v1: cpu.cfs_quota_us (-1 for none) over cpu.cfs_period_us.
    path = CgroupPathOf(cgroups, "cpu");
    if (!path.empty()) {
        // The controller may be mounted under either name; a root that does not exist adds
        // nothing.
        for (const std::string& root :
             {std::string("/sys/fs/cgroup/cpu"), std::string("/sys/fs/cgroup/cpu,cpuacct")}) {
            const std::string dir = root + (path == "/" ? std::string() : path);
            keep(CoresOfQuota(ReadNumber(dir + "/cpu.cfs_quota_us"), ReadNumber(dir + "/cpu.cfs_period_us")));
        }
    }
    return least;
}

unsigned AffinityCores()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) != 0)
        return 0;
    return static_cast<unsigned>(CPU_COUNT(&set));
}

}  // namespace

unsigned HardwareThreads()
{
    // Initialised once, even with concurrent first callers; later changes of affinity or quota are
    // not noticed.
    static const unsigned threads = [] {
        unsigned cores = AffinityCores();
        if (cores == 0)
            cores = std::thread::hardware_concurrency();
        // hardware_concurrency may return 0 as well, in which case the quota stands alone.
        if (const unsigned quota = QuotaCores(); quota > 0)
            cores = cores == 0 ? quota : std::min(cores, quota);
        return std::max(1u, cores);
    }();
    return threads;
}

unsigned SolverPoolThreads()
{
    // Gives 0 on a single core, leaving the work to the posting thread.
    return HardwareThreads() - 1;
}

unsigned RowProbeThreads()
{
    // The floor of 2 keeps one worker on a single core; 8 cores give 7.
    return std::max(2u, HardwareThreads()) - 1;
}

unsigned PanePoolThreads()
{
    return HardwareThreads();
}
