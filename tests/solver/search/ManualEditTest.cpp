// The window's hand edits solved as manual moves on a straight arm: a turned copy stays fixed at
// its centre while its spider is repacked and the other spider stays as it was; a copy moved
// across lands on its target spider while every other copy keeps its own.

#include "SearchFixtures.h"

#include "solver/LayoutRequest.h"

#include <gtest/gtest.h>

#include <map>
#include <utility>

namespace {

// A 3200 mm envelope over a 2600 mm spider, 1000 mm between the spiders, 1200 kg load: two drums
// and four cooler boxes fill it unevenly enough that the polishing passes want to move things.
struct EditCase {
    ArmModel arm = StraightArm(1200.0);
    std::vector<MoldRecord> molds{Mold("Drum", 600, 600, 950, 35, true), Mold("Cooler", 600, 400, 450, 25)};
    std::vector<std::int32_t> qty{2, 4};
    SolveOptions options = English();

    EditCase()
    {
        arm.straightSpiderDiameter = arm.spiderDiameter = 2600 * kMm;
        arm.rotationEnvelopeDiameter = 3200 * kMm;
        arm.straightCenterDeadHeight = 1000 * kMm;
        arm.spiderLevels = ArmSpiderLevels(arm);
        options.clearanceMin = 50 * kMm;
        options.clearanceTarget = 100 * kMm;
    }

    LayoutResult Solve(const std::vector<ManualMove>& moves = {}) const
    {
        return RunLayoutSearchWithClearance(molds, qty, arm, moves, options);
    }
};

const std::vector<PlacedMold>& On(const LayoutResult& r, SpiderSide side)
{
    return side == SpiderSide::Upper ? UpperOrSinglePlacements(r) : LowerPlacements(r);
}

SpiderSide Other(SpiderSide side)
{
    return side == SpiderSide::Upper ? SpiderSide::Lower : SpiderSide::Upper;
}

// Copies of each mold on the spider.
std::map<std::int32_t, int> MoldCounts(const std::vector<PlacedMold>& list)
{
    std::map<std::int32_t, int> counts;
    for (const PlacedMold& p : list)
        ++counts[p.moldIndex];
    return counts;
}

}  // namespace

TEST(ManualEdit, ATurnedCopyStaysAtItsCentreAndTheOtherSpiderStaysAsItWas)
{
    const EditCase c;
    const LayoutResult before = c.Solve();
    ASSERT_TRUE(before.feasible) << before.reason.toStdString();
    int repacked = 0;
    for (const SpiderSide side : {SpiderSide::Upper, SpiderSide::Lower}) {
        for (std::size_t i = 0; i < On(before, side).size(); ++i) {
            SCOPED_TRACE((side == SpiderSide::Upper ? "upper " : "lower ") + std::to_string(i));
            const PlacedMold turned = MakeRotatedPlacement(On(before, side)[i]);
            std::vector<ManualMove> moves;
            ASSERT_TRUE(BuildTargetPositionMoves(before, side, static_cast<std::int32_t>(i), turned, moves));
            const LayoutResult after = c.Solve(moves);
            if (!after.feasible)
                continue;
            ++repacked;
            ASSERT_TRUE(FinalLayoutValid(after, c.molds, c.qty, c.arm, c.options));
            EXPECT_EQ(On(after, side).front(), turned);
            EXPECT_EQ(On(after, Other(side)), On(before, Other(side)));
            EXPECT_EQ(MoldCounts(On(after, side)), MoldCounts(On(before, side)));
        }
    }
    EXPECT_GE(repacked, 4);
}

TEST(ManualEdit, AMoveAcrossKeepsEveryOtherCopyOnItsSpider)
{
    EditCase c;
    // Cooler boxes only: a tall drum needs the middle of its spider, which the copy moved in (placed
    // first) may already hold.
    c.qty = {0, 4};
    const LayoutResult before = c.Solve();
    ASSERT_TRUE(before.feasible) << before.reason.toStdString();
    int moved = 0;
    for (const SpiderSide side : {SpiderSide::Upper, SpiderSide::Lower}) {
        for (std::size_t i = 0; i < On(before, side).size(); ++i) {
            SCOPED_TRACE((side == SpiderSide::Upper ? "upper " : "lower ") + std::to_string(i));
            const std::int32_t mold = On(before, side)[i].moldIndex;
            std::vector<ManualMove> moves;
            ASSERT_TRUE(BuildSideChangeMoves(before, side, static_cast<std::int32_t>(i), Other(side), moves));
            const LayoutResult after = c.Solve(moves);
            if (!after.feasible)
                continue;
            ++moved;
            ASSERT_TRUE(FinalLayoutValid(after, c.molds, c.qty, c.arm, c.options));
            std::map<std::int32_t, int> from = MoldCounts(On(before, side));
            std::map<std::int32_t, int> to = MoldCounts(On(before, Other(side)));
            if (--from[mold] == 0)
                from.erase(mold);
            ++to[mold];
            EXPECT_EQ(MoldCounts(On(after, side)), from);
            EXPECT_EQ(MoldCounts(On(after, Other(side))), to);
        }
    }
    EXPECT_GE(moved, 1);
}

// A 3800 mm envelope over a 3000 mm spider, 1200 mm between the spiders, fish bins of 1000 x 800 mm:
// the search itself puts two on one spider, so a move across that leaves two on a spider is one
// the solver must take, whichever copy moves and whichever way.
TEST(ManualEdit, AMoveAcrossToALayoutTheSearchMakesItselfSucceeds)
{
    ArmModel arm = StraightArm(1500.0);
    arm.straightSpiderDiameter = arm.spiderDiameter = 3000 * kMm;
    arm.rotationEnvelopeDiameter = 3800 * kMm;
    arm.straightCenterDeadHeight = 1200 * kMm;
    arm.spiderLevels = ArmSpiderLevels(arm);
    const std::vector<MoldRecord> molds{Mold("Fish bin", 1000, 800, 600, 45),
                                        Mold("Cooler", 600, 400, 450, 25)};
    SolveOptions options = English();
    options.clearanceMin = 150 * kMm;
    options.clearanceTarget = 300 * kMm;
    options.searchMode = SearchMode::Balanced;
    struct Case {
        std::vector<std::int32_t> qty;
        SpiderSide from;
    };
    const Case cases[] = {
        {{3, 0}, SpiderSide::Upper},  // 2 + 1 to 1 + 2
        {{2, 0}, SpiderSide::Lower},  // 1 + 1 to 2 + 0
        {{2, 0}, SpiderSide::Upper},  // 1 + 1 to 0 + 2
        {{3, 2}, SpiderSide::Upper}, {{3, 2}, SpiderSide::Lower},
    };
    for (const Case& c : cases) {
        const LayoutResult before = RunLayoutSearchWithClearance(molds, c.qty, arm, {}, options);
        ASSERT_TRUE(before.feasible) << c.qty[0] << " + " << c.qty[1] << ": " << before.reason.toStdString();
        for (std::size_t i = 0; i < On(before, c.from).size(); ++i) {
            SCOPED_TRACE(testing::Message() << "fish " << c.qty[0] << " cooler " << c.qty[1] << " from "
                                            << (c.from == SpiderSide::Upper ? "upper " : "lower ") << i);
            const std::int32_t mold = On(before, c.from)[i].moldIndex;
            std::map<std::int32_t, int> from = MoldCounts(On(before, c.from));
            std::map<std::int32_t, int> to = MoldCounts(On(before, Other(c.from)));
            if (--from[mold] == 0)
                from.erase(mold);
            ++to[mold];
            if (to[0] > 2)
                continue;  // three fish bins never share a spider
            std::vector<ManualMove> moves;
            ASSERT_TRUE(
                BuildSideChangeMoves(before, c.from, static_cast<std::int32_t>(i), Other(c.from), moves));
            const LayoutResult after = RunLayoutSearchWithClearance(molds, c.qty, arm, moves, options);
            ASSERT_TRUE(after.feasible) << after.reason.toStdString();
            ASSERT_TRUE(FinalLayoutValid(after, molds, c.qty, arm, options));
            EXPECT_EQ(MoldCounts(On(after, c.from)), from);
            EXPECT_EQ(MoldCounts(On(after, Other(c.from))), to);
        }
    }
}
