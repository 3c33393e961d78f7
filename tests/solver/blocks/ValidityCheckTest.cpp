// The shared validity check must catch the faults it exists for.

#include "../SolverTestSupport.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Both diameters are set so that the same placements can be checked against either arm kind. A
// maximum load of 0 means no limit: the 50 kg layout below passes with it.
ArmModel Arm(ArmKind kind, double maxLoadKg = 0.0)
{
    ArmModel arm;
    arm.kind = kind;
    arm.straightSpiderDiameter = 2000000;
    arm.offsetSpiderDiameter = 2000000;
    arm.maxLoadKg = maxLoadKg;
    return arm;
}

// x and y are the centre of the copy. For a rotated copy the caller passes w and d already
// swapped; the flag only records the turn.
PlacedMold At(std::int32_t moldIndex, Length x, Length y, Length w, Length d, bool rotated = false,
              bool round = false)
{
    PlacedMold p = modeltest::Rect(moldIndex, x, y, w, d);
    p.rotated = rotated;
    p.round = round;
    return p;
}

// A small layout that passes every check. Each test takes a new copy from Valid() and breaks one
// thing, so a rejection can be traced to that change.
struct Fixture {
    std::vector<MoldRecord> molds = {solvertest::Mold(400000, 300000, 100000, 20.0),
                                     solvertest::Mold(300000, 300000, 100000, 10.0, true)};
    // Copies are numbered through the molds in order: 0 and 1 belong to mold 0, 2 and 3 to mold 1.
    // The unplaced list holds these copy numbers, not mold indices.
    std::vector<std::int32_t> quantities = {2, 2};
    ArmModel arm = Arm(ArmKind::Straight);

    // Measured straight-arm result: mold 0 twice upper, mold 1 once lower, copy 3 unplaced.
    LayoutResult Valid() const
    {
        LayoutResult r;
        r.spiderRadius = 1000000;
        r.upperPlacements = {At(0, -300000, 0, 400000, 300000), At(0, 300000, 0, 300000, 400000, true)};
        r.lowerPlacements = {At(1, 0, 0, 300000, 300000, false, true)};
        r.unplacedMolds = {3};
        // Must equal the weight of the placed copies: 2 * 20 kg above, 1 * 10 kg below.
        r.upperWeightKg = 40.0;
        r.lowerWeightKg = 10.0;
        return r;
    }
};

}  // namespace

TEST(ValidityCheck, AcceptsAValidLayout)
{
    const Fixture f;
    EXPECT_TRUE(CheckLayoutResultValid(f.Valid(), f.molds, f.quantities, f.arm, 0));
    EXPECT_TRUE(
        CheckLayoutResultValid(f.Valid(), f.molds, f.quantities, f.arm, 250000));  // 250 mm apart exactly
    // The upper copies end at x = -100 mm and start again at x = 150 mm. The gap of 250 mm may
    // equal the clearance, but one micrometre more is too much.
    EXPECT_FALSE(CheckLayoutResultValid(f.Valid(), f.molds, f.quantities, f.arm, 250001));
}

TEST(ValidityCheck, CatchesGeometryFaults)
{
    const Fixture f;
    LayoutResult overlap = f.Valid();
    // The second copy now spans -250 to 50 mm and cuts 150 mm into the first, which ends at -100
    // mm.
    overlap.upperPlacements[1].x = -100000;
    EXPECT_FALSE(CheckLayoutResultValid(overlap, f.molds, f.quantities, f.arm, 0));

    LayoutResult outside = f.Valid();
    // The round copy has a radius of 150 mm, so it reaches 1050 mm on a spider of 1000 mm.
    outside.lowerPlacements[0].x = 900000;
    EXPECT_FALSE(CheckLayoutResultValid(outside, f.molds, f.quantities, f.arm, 0));

    LayoutResult wrongSize = f.Valid();
    // Still inside and free of overlap, so only the comparison with the mold's 400 mm can reject
    // it. The relaxed options below confirm this by accepting the same layout.
    wrongSize.upperPlacements[0].width = 390000;
    EXPECT_FALSE(CheckLayoutResultValid(wrongSize, f.molds, f.quantities, f.arm, 0));
    LayoutCheckOptions lax;
    lax.checkFootprints = false;
    EXPECT_TRUE(CheckLayoutResultValid(wrongSize, f.molds, f.quantities, f.arm, 0, lax));

    LayoutResult notRound = f.Valid();
    notRound.lowerPlacements[0].round = false;
    EXPECT_FALSE(CheckLayoutResultValid(notRound, f.molds, f.quantities, f.arm, 0));

    // The same placements on an offset arm: a lower spider does not exist.
    EXPECT_FALSE(CheckLayoutResultValid(f.Valid(), f.molds, f.quantities, Arm(ArmKind::Offset), 0));
}

TEST(ValidityCheck, CatchesLostAndDuplicatedCopies)
{
    const Fixture f;
    LayoutResult lost = f.Valid();
    lost.unplacedMolds.clear();
    // Three placed copies and none unplaced make 3 of 4.
    EXPECT_FALSE(CheckCopiesAccounted(lost, f.molds, f.quantities));

    LayoutResult duplicated = f.Valid();
    // Mold 1 now has one placed and two unplaced copies, although only two were ordered.
    duplicated.unplacedMolds = {3, 3};
    EXPECT_FALSE(CheckCopiesAccounted(duplicated, f.molds, f.quantities));

    LayoutResult placedTwice = f.Valid();
    // The total is still 4, so a plain count would miss this; the copies have to be compared for
    // each mold.
    placedTwice.unplacedMolds = {0};  // copy 0 is of mold 0, which is already fully placed
    EXPECT_FALSE(CheckCopiesAccounted(placedTwice, f.molds, f.quantities));

    LayoutResult outOfRange = f.Valid();
    // Valid copy numbers end at 3, the sum of the quantities minus 1.
    outOfRange.unplacedMolds = {4};
    EXPECT_FALSE(CheckCopiesAccounted(outOfRange, f.molds, f.quantities));

    LayoutResult stranger = f.Valid();
    // Only molds 0 and 1 exist, so index 5 must be refused before it is used to look up a mold or
    // quantity.
    stranger.upperPlacements.push_back(At(5, 0, 700000, 10, 10));
    EXPECT_FALSE(CheckCopiesAccounted(stranger, f.molds, f.quantities));

    EXPECT_TRUE(CheckCopiesAccounted(f.Valid(), f.molds, f.quantities));
}

TEST(ValidityCheck, CatchesWeightAndLoadFaults)
{
    const Fixture f;
    LayoutResult wrongWeight = f.Valid();
    wrongWeight.lowerWeightKg = 11.0;
    EXPECT_FALSE(CheckLayoutResultValid(wrongWeight, f.molds, f.quantities, f.arm, 0));

    // The limit applies to both spiders together, 40 + 10 = 50 kg, and may be reached exactly.
    EXPECT_TRUE(CheckLayoutResultValid(f.Valid(), f.molds, f.quantities, Arm(ArmKind::Straight, 50.0), 0));
    EXPECT_FALSE(CheckLayoutResultValid(f.Valid(), f.molds, f.quantities, Arm(ArmKind::Straight, 49.9), 0));

    SpiderState state;
    // A single spider is checked against its own running weight of 2 * 20 kg, without the layout
    // around it.
    state.placements = f.Valid().upperPlacements;
    state.totalWeightKg = 40.0;
    EXPECT_TRUE(CheckSpiderStateValid(state, f.molds, f.arm, 1000000, 0));
    state.totalWeightKg = 39.0;
    EXPECT_FALSE(CheckSpiderStateValid(state, f.molds, f.arm, 1000000, 0));
    state.totalWeightKg = 40.0;
    // At most the two existing placements can be pinned.
    state.pinnedCount = 3;
    EXPECT_FALSE(CheckSpiderStateValid(state, f.molds, f.arm, 1000000, 0));
}

TEST(ValidityCheck, ReadsAnUnmeasuredSingleList)
{
    const Fixture f;
    LayoutResult single;
    single.spiderRadius = 1000000;
    // An offset arm has one spider, so the copies are in the single list. One copy of each mold is
    // placed, which leaves numbers 1 and 3.
    single.singlePlacements = {At(0, -300000, 0, 400000, 300000),
                               At(1, 300000, 0, 300000, 300000, false, true)};
    single.unplacedMolds = {1, 3};
    LayoutCheckOptions options;
    // The weights of this layout are not filled in, so comparing them with the placed copies would
    // reject it.
    options.checkWeights = false;
    EXPECT_TRUE(CheckLayoutResultValid(single, f.molds, f.quantities, Arm(ArmKind::Offset), 0, options));
}
