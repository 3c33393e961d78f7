// Running out of memory at any allocation of a solve gives a result, never an exception.
// The program's operator new can be told to fail from the n-th allocation on (this thread only).
// The address sanitizer owns operator new itself, so its build leaves this test out.

#include "SearchFixtures.h"

#include "model/Catalog.h"
#include "solver/CentreFit.h"
#include "solver/LayoutRequest.h"
#include "solver/SolveAttempt.h"
#include "tests/common/FailingAllocator.h"

#include <gtest/gtest.h>

#include <functional>

using hvtest::gAllocationsLeft;

namespace {

// Runs the call with the allocation budget 0, 1, 2, ... until it no longer runs out; every run
// must return normally, and a run cut short must say so in its result.
void SweepAllocationFailures(const std::function<LayoutResult()>& call)
{
    bool completed = false;
    for (long budget = 0; budget < 200000 && !completed; budget = budget < 64 ? budget + 1 : budget * 5 / 4) {
        LayoutResult result;
        bool threw = false;
        gAllocationsLeft = budget;
        try {
            result = call();
        } catch (...) {
            threw = true;
        }
        const bool exhausted = gAllocationsLeft == 0;
        gAllocationsLeft = -1;
        ASSERT_FALSE(threw) << "an exception escaped with an allocation budget of " << budget;
        if (budget == 0) {
            // Nothing at all could be allocated: the solve says so.
            EXPECT_EQ(result.resultCode, SolveStatus::InvalidRequest);
            EXPECT_EQ(result.reason, QStringLiteral("Not enough memory to complete the solve."));
        }
        if (!exhausted) {
            completed = true;
        } else if (result.resultCode == SolveStatus::InvalidRequest && result.strategy.isEmpty()) {
            EXPECT_FALSE(result.feasible);
        }
    }
    EXPECT_TRUE(completed);
}

TEST(AllocationFailure, SearchRequestAndCentreFitNeverThrow)
{
    if (!HV_ALLOCATION_HOOK)
        GTEST_SKIP() << "operator new belongs to the address sanitizer";
    const std::vector<MoldRecord> molds{Mold("A", 400, 300, 300, 50), Mold("D", 350, 350, 200, 20, true)};
    const std::vector<std::int32_t> qty{3, 3};
    SolveOptions options = English();
    options.searchMode = SearchMode::Balanced;
    options.qUsePolarRings = true;
    const ArmModel straight = StraightArm();
    const ArmModel offset = OffsetArm();
    SweepAllocationFailures(
        [&] { return RunLayoutSearchUnconstrainedWithClearance(molds, qty, straight, options); });
    SweepAllocationFailures([&] { return CheckCenterFit(molds[0], offset, options); });

    MasterdataCatalog catalog;
    const std::int32_t armIndex = AddArm(catalog, OffsetArm());
    CatalogMachine machine;
    machine.armSlots.push_back({QStringLiteral("A"), 0, armIndex, true});
    AddMachine(catalog, machine);
    LayoutRequest request;
    for (int i = 0; i < 4; ++i)
        request.add.push_back(AddMold(catalog, molds[static_cast<std::size_t>(i % 2)]));
    SolveOptions requestOptions = MakeDefaultSolveOptions(&catalog);
    requestOptions.qCn = UiLanguage::English;
    SweepAllocationFailures(
        [&] { return SolveLayoutRequestUnconstrained(requestOptions, request, &options); });
    SweepAllocationFailures([&] {
        LayoutResult out;
        CheckEmptyArmLoadFeasibility(requestOptions, request, &out);
        return out;
    });
}

}  // namespace
