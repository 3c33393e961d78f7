#include "solver/AttemptProjection.h"
#include "solver/Budgets.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>

namespace {

constexpr std::int64_t kCopies = 1000;

// Counts an attempt whose first pass costs `pass(tried)` steps and `work(tried)` work, told at
// every copy up to `upTo`.
AttemptCostProjection CountedUpTo(std::int64_t upTo, const std::function<std::int64_t(std::int64_t)>& steps,
                                  const std::function<std::int64_t(std::int64_t)>& work,
                                  std::int64_t workBudget, std::int64_t stepBudget)
{
    AttemptCostProjection projection;
    for (std::int64_t tried = 0; tried <= upTo; ++tried)
        projection.Counted(work(tried), steps(tried), tried, kCopies, workBudget, stepBudget);
    return projection;
}

// The projection once the copies up to `upTo` are counted.
std::int64_t ProjectAfter(std::int64_t upTo, const std::function<std::int64_t(std::int64_t)>& steps,
                          const std::function<std::int64_t(std::int64_t)>& work, std::int64_t workBudget,
                          std::int64_t stepBudget)
{
    return CountedUpTo(upTo, steps, work, workBudget, stepBudget).Projected();
}

std::int64_t None(std::int64_t)
{
    return 0;
}

}  // namespace

// A first pass whose copies cost more the more are placed before them: past half its copies the
// projection reads how fast the cost grows and projects the pass's end, whether the cost grows as
// the copies tried or as their square or cube, and from what it cost before the pass.
TEST(AttemptCostProjection, ProjectsTheFirstPassFromHowItsCostGrows)
{
    struct Case {
        const char* what;
        double before;
        double power;
    };
    const Case cases[] = {
        {"linear", 0.0, 1.0},
        {"square", 0.0, 2.0},
        {"cube", 0.0, 3.0},
        {"square after rings placed first", 4e7, 2.0},
    };
    constexpr double kPassSteps = 1e8;
    for (const Case& c : cases) {
        const auto steps = [&](std::int64_t tried) {
            return static_cast<std::int64_t>(
                c.before + kPassSteps * std::pow(static_cast<double>(tried) / kCopies, c.power));
        };
        // A step budget spent already: no improvement after the pass.
        constexpr std::int64_t kSpent = 1;
        for (const std::int64_t upTo : {500, 700, 950}) {
            const double projected = static_cast<double>(ProjectAfter(upTo, steps, None, 0, kSpent));
            EXPECT_NEAR(projected / (c.before + kPassSteps), 1.0, 0.02) << c.what << " at " << upTo;
        }
    }
}

// Before half the pass, before any pass and with nothing to end the improvement, it does not
// guess; the early projection guesses from a quarter of the pass, and past half it is the
// projection itself.
TEST(AttemptCostProjection, TooEarlyOrUnboundedProjectsNothing)
{
    const auto steps = [](std::int64_t tried) { return tried * tried; };
    EXPECT_EQ(ProjectAfter(400, steps, None, 0, 1'000'000), 0);
    EXPECT_EQ(ProjectAfter(900, steps, None, 0, 0), 0);
    AttemptCostProjection beforePass;
    beforePass.Counted(100, 5000, 0, 0, 1000, 1'000'000);
    EXPECT_EQ(beforePass.Projected(), 0);
    EXPECT_EQ(beforePass.EarlyProjected(), 0);

    // A pass of squares, its step budget spent: no improvement after it.
    const auto early = [&](std::int64_t upTo) { return CountedUpTo(upTo, steps, None, 0, 1); };
    EXPECT_EQ(early(200).EarlyProjected(), 0);
    const AttemptCostProjection quarter = early(300);
    EXPECT_EQ(quarter.Projected(), 0);
    EXPECT_NEAR(static_cast<double>(quarter.EarlyProjected()) / static_cast<double>(kCopies * kCopies), 1.0,
                0.1);
    const AttemptCostProjection past = early(600);
    EXPECT_GT(past.Projected(), 0);
    EXPECT_EQ(past.EarlyProjected(), past.Projected());
}

// After its first pass an attempt improves its layout until its work or its step budget is spent,
// whichever comes first, at the mix of work and steps so far; past both it projects what it has
// counted.
TEST(AttemptCostProjection, ProjectsTheImprovementUntilTheFirstBudgetSpent)
{
    struct Case {
        const char* what;
        std::int64_t workBudget;
        std::int64_t stepBudget;
        double growth;
    };
    constexpr std::int64_t kWork = 100'000;
    constexpr std::int64_t kSteps = 50'000'000;
    const Case cases[] = {
        {"work budget first", 4 * kWork, 8 * kSteps, 4.0},
        {"step budget first", 8 * kWork, 3 * kSteps, 3.0},
        {"work budget only", 2 * kWork, 0, 2.0},
        {"both spent", kWork / 2, kSteps / 2, 1.0},
    };
    for (const Case& c : cases) {
        AttemptCostProjection projection;
        projection.Counted(kWork, kSteps, kCopies, kCopies, c.workBudget, c.stepBudget);
        EXPECT_NEAR(static_cast<double>(projection.Projected()),
                    c.growth * static_cast<double>(SearchCost(kWork, kSteps)), 1e3)
            << c.what;
        EXPECT_EQ(projection.PassProjected(), SearchCost(kWork, kSteps)) << c.what;  // the pass is over
    }
}
