#include "solver/AttemptProjection.h"

#include "solver/Budgets.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// Past half its copies a first pass has shown how its cost grows: earlier, the copies placed
// among few others cost too little to tell.
constexpr double kLeastTried = 0.5;
// From a quarter the early projection: on 8 threads the attempts held back for the projections
// start about a tenth of a second sooner.
constexpr double kEarlyTried = 0.25;

// How much the cost grows beyond `work` and `steps` before the attempt stops improving: its
// improvement runs until either budget is spent, at the mix of work and steps so far. 0 when no
// budget ends it.
double ImprovementGrowth(double work, double steps, std::int64_t workBudget, std::int64_t stepBudget)
{
    double growth = std::numeric_limits<double>::infinity();
    if (workBudget > 0 && work > 0)
        growth = std::min(growth, static_cast<double>(workBudget) / work);
    if (stepBudget > 0 && steps > 0)
        growth = std::min(growth, static_cast<double>(stepBudget) / steps);
    return std::isfinite(growth) ? std::max(growth, 1.0) : 0.0;
}

std::int64_t Saturated(double cost)
{
    constexpr double kMost = 4e18;
    return static_cast<std::int64_t>(std::min(cost, kMost));
}

}  // namespace

void AttemptCostProjection::Counted(std::int64_t work, std::int64_t steps, std::int64_t tried,
                                    std::int64_t copies, std::int64_t workBudget, std::int64_t stepBudget)
{
    projected_ = 0;
    passProjected_ = 0;
    earlyProjected_ = 0;
    if (copies <= 0)
        return;
    if (copies != copies_) {
        copies_ = copies;
        marked_ = -1;
    }
    const std::int64_t counted = SearchCost(work, steps);
    const double cost = static_cast<double>(counted);
    const double tried01 = std::clamp(static_cast<double>(tried) / static_cast<double>(copies), 0.0, 1.0);
    const int mark = static_cast<int>(tried01 * kMarks);
    for (; marked_ < mark; ++marked_)
        costAt_[static_cast<std::size_t>(marked_ + 1)] = counted;
    if (cost <= 0.0)
        return;

    if (tried01 >= 1.0) {
        passProjected_ = counted;
        projected_ = Saturated(cost * ImprovementGrowth(work, steps, workBudget, stepBudget));
        earlyProjected_ = projected_;
        return;
    }
    if (tried01 < kEarlyTried)
        return;
    // The pass's cost grows as a power of the copies tried (a copy tests itself against those
    // placed before it), from what it cost before the pass: the power is read off the cost at
    // half the copies tried so far.
    const double before = static_cast<double>(costAt_[0]);
    const double at = tried01 * kMarks / 2.0;
    const auto below = static_cast<std::size_t>(at);
    const double half =
        static_cast<double>(costAt_[below])
        + (at - static_cast<double>(below)) * static_cast<double>(costAt_[below + 1] - costAt_[below]);
    const double grown = cost - before;
    double pass = cost;
    if (grown > 0.0) {
        constexpr double kLeastPower = 1.0;
        constexpr double kMostPower = 4.0;
        const double power = half > before
                                 ? std::clamp(std::log2(grown / (half - before)), kLeastPower, kMostPower)
                                 : kMostPower;
        pass = before + grown * std::pow(tried01, -power);
    }
    const double scale = pass / cost;
    earlyProjected_ =
        Saturated(pass
                  * ImprovementGrowth(static_cast<double>(work) * scale, static_cast<double>(steps) * scale,
                                      workBudget, stepBudget));
    if (tried01 < kLeastTried)
        return;
    passProjected_ = Saturated(pass);
    projected_ = earlyProjected_;
}
