#pragma once

// Validity checks shared by the solver tests: every placement stands inside its radius limit
// and keeps the clearance from the others on its spider, the weights add up, and every
// requested copy is either placed or listed as unplaced, exactly once.

#include "model/ArmGeometry.h"
#include "model/LayoutResult.h"
#include "model/Records.h"
#include "model/SolverContext.h"
#include "solver/PendingMolds.h"
#include "solver/SolverGeometry.h"
#include "solver/SpiderState.h"
#include "tests/model/ModelTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

// Footprints for the geometry tests, in micrometres; width is the diameter when round.
namespace solvertest {

// The model tests' builders with the mold last, 0 unless given: most geometry tests place one mold.
inline PlacedMold Rect(Length x, Length y, Length w, Length d, std::int32_t moldIndex = 0)
{
    return modeltest::Rect(moldIndex, x, y, w, d);
}

inline PlacedMold Circle(Length x, Length y, Length diameter, std::int32_t moldIndex = 0)
{
    return modeltest::Circle(moldIndex, x, y, diameter);
}

// A mold with the sizes (micrometres) and the weight the geometry reads.
inline MoldRecord Mold(Length length, Length width, Length height, double weightKg = 10.0, bool round = false)
{
    MoldRecord mold;
    mold.length = length;
    mold.width = width;
    mold.height = height;
    mold.weightKg = weightKg;
    mold.round = round;
    return mold;
}

// A pending copy of the given footprint (micrometres) and radius limit, as a placement search reads it.
inline PendingMold PendingOf(Length length, Length width, Length radiusLimit, bool round = false)
{
    PendingMold e;
    e.length = length;
    e.width = width;
    e.round = round;
    e.radiusLimit = radiusLimit;
    return e;
}

inline PlacementCandidate Cand(Length x, Length y, Length w, Length d, bool round = false, double score = 0.0)
{
    PlacementCandidate c;
    c.x = x;
    c.y = y;
    c.width = w;
    c.depth = d;
    c.round = round;
    c.score = score;
    return c;
}

}  // namespace solvertest

struct LayoutCheckOptions {
    bool checkFootprints = true;  // width/depth/round agree with the mold (rotated or not)
    bool checkWeights = true;  // upperWeightKg + lowerWeightKg equal the placed weight (a measured result)
    bool checkLoad = true;  // the placed weight keeps within the arm's maximum load
};

inline bool SolverTestNear(double a, double b, double relative = 1e-9)
{
    return std::fabs(a - b) <= relative * std::max({1.0, std::fabs(a), std::fabs(b)});
}

inline std::string SolverTestDescribe(const PlacedMold& p)
{
    return "{mold " + std::to_string(p.moldIndex) + " at (" + std::to_string(p.x) + ", " + std::to_string(p.y)
           + ") " + std::to_string(p.width) + " x " + std::to_string(p.depth) + (p.round ? " round" : "")
           + (p.rotated ? " rotated" : "") + "}";
}

// Every placement of one spider passes IsCandidateValid (placement form) against the others,
// at its own mold's radius limit and the given clearance; its footprint matches its mold.
inline ::testing::AssertionResult CheckSpiderPlacementsValid(std::span<const PlacedMold> placements,
                                                             std::span<const MoldRecord> molds,
                                                             const ArmModel& arm, Length spiderRadius,
                                                             Length clearanceUm, bool checkFootprints = true)
{
    SolverContextScope scope(nullptr, clearanceUm);
    for (std::size_t i = 0; i < placements.size(); ++i) {
        const PlacedMold& p = placements[i];
        if (p.moldIndex < 0 || static_cast<std::size_t>(p.moldIndex) >= molds.size())
            return ::testing::AssertionFailure()
                   << "placement " << i << " names no mold: " << SolverTestDescribe(p);
        const MoldRecord& mold = molds[static_cast<std::size_t>(p.moldIndex)];
        if (checkFootprints) {
            const bool plain = p.width == mold.length && p.depth == mold.width && !p.rotated;
            const bool turned = p.width == mold.width && p.depth == mold.length && p.rotated;
            const bool squareTurned =
                mold.length == mold.width && p.width == mold.length && p.depth == mold.width;
            if (!(plain || turned || squareTurned) || p.round != mold.round)
                return ::testing::AssertionFailure()
                       << "placement " << i
                       << " does not match its mold's footprint: " << SolverTestDescribe(p);
        }
        const Length limit = RadiusLimitOfPlacement(p, molds, arm, spiderRadius);
        if (!IsCandidateValid(p, placements, limit, static_cast<std::int32_t>(i))) {
            auto failure = ::testing::AssertionFailure();
            failure << "placement " << i << " " << SolverTestDescribe(p) << " is not valid at radius limit "
                    << limit << " and clearance " << clearanceUm;
            for (std::size_t j = 0; j < placements.size(); ++j) {
                if (j != i && FootprintsConflict(placements[j], p))
                    failure << "; conflicts with placement " << j << " " << SolverTestDescribe(placements[j]);
            }
            return failure;
        }
    }
    return ::testing::AssertionSuccess();
}

// A spider state: valid placements, a weight total equal to the placed weights, pinned count in range.
inline ::testing::AssertionResult CheckSpiderStateValid(const SpiderState& state,
                                                        std::span<const MoldRecord> molds,
                                                        const ArmModel& arm, Length spiderRadius,
                                                        Length clearanceUm)
{
    if (auto r = CheckSpiderPlacementsValid(state.placements, molds, arm, spiderRadius, clearanceUm); !r)
        return r;
    double sum = 0.0;
    for (const PlacedMold& p : state.placements)
        sum += PlacementMoldWeightKg(p, molds);
    if (!SolverTestNear(sum, state.totalWeightKg, 1e-9))
        return ::testing::AssertionFailure()
               << "totalWeightKg " << state.totalWeightKg << " but placements weigh " << sum;
    if (state.pinnedCount < 0 || static_cast<std::size_t>(state.pinnedCount) > state.placements.size())
        return ::testing::AssertionFailure()
               << "pinnedCount " << state.pinnedCount << " outside 0.." << state.placements.size();
    return ::testing::AssertionSuccess();
}

// Per mold: placed copies + unplaced copies (unplacedMolds holds copy numbers over the request)
// equal the requested quantity; no copy number is listed twice or lies outside the request.
inline ::testing::AssertionResult CheckCopiesAccounted(const LayoutResult& result,
                                                       std::span<const MoldRecord> molds,
                                                       std::span<const std::int32_t> quantities)
{
    const std::size_t moldCount = std::min(molds.size(), quantities.size());
    std::vector<std::int32_t> moldOfCopy;
    for (std::size_t i = 0; i < moldCount; ++i) {
        for (std::int32_t k = 0; k < quantities[i]; ++k)
            moldOfCopy.push_back(static_cast<std::int32_t>(i));
    }
    std::vector<std::int64_t> placed(moldCount, 0);
    std::vector<std::int64_t> unplaced(moldCount, 0);
    const auto countList = [&](const std::vector<PlacedMold>& list) -> ::testing::AssertionResult {
        for (const PlacedMold& p : list) {
            if (p.moldIndex < 0 || static_cast<std::size_t>(p.moldIndex) >= moldCount)
                return ::testing::AssertionFailure()
                       << "placement of an unrequested mold " << SolverTestDescribe(p);
            ++placed[static_cast<std::size_t>(p.moldIndex)];
        }
        return ::testing::AssertionSuccess();
    };
    if (auto r = countList(UpperOrSinglePlacements(result)); !r)
        return r;
    if (auto r = countList(LowerPlacements(result)); !r)
        return r;
    std::vector<bool> seen(moldOfCopy.size(), false);
    for (std::int32_t copy : result.unplacedMolds) {
        if (copy < 0 || static_cast<std::size_t>(copy) >= moldOfCopy.size())
            return ::testing::AssertionFailure() << "unplaced copy number " << copy << " outside the request";
        if (seen[static_cast<std::size_t>(copy)])
            return ::testing::AssertionFailure() << "unplaced copy number " << copy << " listed twice";
        seen[static_cast<std::size_t>(copy)] = true;
        ++unplaced[static_cast<std::size_t>(moldOfCopy[static_cast<std::size_t>(copy)])];
    }
    for (std::size_t i = 0; i < moldCount; ++i) {
        const std::int64_t wanted = std::max<std::int32_t>(quantities[i], 0);
        if (placed[i] + unplaced[i] != wanted)
            return ::testing::AssertionFailure()
                   << "mold " << i << ": " << placed[i] << " placed + " << unplaced[i] << " unplaced, but "
                   << wanted << " requested";
    }
    return ::testing::AssertionSuccess();
}

// The whole check of a solver result for the request (molds, quantities) on the arm at the
// clearance the layout was solved at.
inline ::testing::AssertionResult CheckLayoutResultValid(const LayoutResult& result,
                                                         std::span<const MoldRecord> molds,
                                                         std::span<const std::int32_t> quantities,
                                                         const ArmModel& arm, Length clearanceUm,
                                                         LayoutCheckOptions options = {})
{
    const ArmModel armCopy = CopyArmWithRiser(arm, result.offsetArmRiserHeight);
    const Length spiderRadius = result.spiderRadius > 0 ? result.spiderRadius : ArmSpiderDiameter(arm) / 2;
    const std::vector<PlacedMold>& upper = UpperOrSinglePlacements(result);
    const std::vector<PlacedMold>& lower = LowerPlacements(result);
    if (IsOffsetArm(arm) && !lower.empty())
        return ::testing::AssertionFailure() << "an offset arm has copies on a lower spider";
    if (auto r = CheckSpiderPlacementsValid(upper, molds, armCopy, spiderRadius, clearanceUm,
                                            options.checkFootprints);
        !r)
        return r << " (upper or single spider)";
    if (auto r = CheckSpiderPlacementsValid(lower, molds, armCopy, spiderRadius, clearanceUm,
                                            options.checkFootprints);
        !r)
        return r << " (lower spider)";
    if (auto r = CheckCopiesAccounted(result, molds, quantities); !r)
        return r;

    double upperKg = 0.0, lowerKg = 0.0;
    for (const PlacedMold& p : upper)
        upperKg += PlacementMoldWeightKg(p, molds);
    for (const PlacedMold& p : lower)
        lowerKg += PlacementMoldWeightKg(p, molds);
    if (options.checkWeights
        && (!SolverTestNear(upperKg, result.upperWeightKg, 1e-9)
            || !SolverTestNear(lowerKg, result.lowerWeightKg, 1e-9)))
        return ::testing::AssertionFailure()
               << "weights " << result.upperWeightKg << " / " << result.lowerWeightKg
               << " but the placements weigh " << upperKg << " / " << lowerKg;
    if (options.checkLoad && !FitsArmLoad(arm, 0.0, upperKg + lowerKg))
        return ::testing::AssertionFailure()
               << "placed weight " << upperKg + lowerKg << " kg exceeds the arm's " << arm.maxLoadKg << " kg";
    return ::testing::AssertionSuccess();
}
