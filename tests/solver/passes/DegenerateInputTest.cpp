// Degenerate states and lists (copies of no mold, zero or negative sizes and weights, pinned
// counts outside the list, no spider) must neither crash the passes nor lose or duplicate a copy.

#include "../SolverTestSupport.h"
#include "PassesFixtures.h"
#include "model/SolverContext.h"
#include "solver/Ejection.h"
#include "solver/FillPasses.h"
#include "solver/ManualMoves.h"
#include "solver/PolarRings.h"
#include "solver/RebalanceNudge.h"
#include "solver/Refinement.h"
#include "solver/SwapPass.h"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

namespace {

// Each copy is in exactly one of three places: on the first spider, on the second or still
// pending. A pass may move copies between them, so the sum has to stay the same; a lost copy
// lowers it and a duplicated one raises it.
std::size_t CopyCount(const SpiderState& a, const SpiderState& b, const std::vector<PendingMold>& pending)
{
    return a.placements.size() + b.placements.size() + pending.size();
}

// Takes index and size as given, without looking at the mold list, so that a placement can
// contradict its mold or belong to none.
PlacedMold Odd(std::int32_t moldIndex, Length x, Length y, Length w, Length d, bool round = false)
{
    PlacedMold p = modeltest::Rect(moldIndex, x, y, w, d);
    p.round = round;
    return p;
}

// Fills the record by hand because the normal way through the mold list would not produce these
// contradictions. The derived figures follow the given sizes, so they can be degenerate too: -100
// x 200 mm gives an area of -20000 square millimetres.
PendingMold OddEntry(std::int32_t moldIndex, Length length, Length width, Length radiusLimit, double weightKg)
{
    PendingMold e;
    e.moldIndex = moldIndex;
    e.length = length;
    e.width = width;
    e.radiusLimit = radiusLimit;
    e.weightKg = weightKg;
    e.radiusRequirement = RadiusRequirementMm(length, width, false);
    e.area = static_cast<double>(length) / 1000.0 * (static_cast<double>(width) / 1000.0);
    return e;
}

}  // namespace

TEST(DegenerateInputs, PassesNeitherCrashNorLoseCopies)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // A NaN weight turns each sum it enters into NaN, and ordered comparisons with it are false,
    // so load tests and sorting have to cope with that.
    const std::vector<MoldRecord> molds{RectMold("A", 300, 200, 100, 10), RectMold("Zero", 0, 0, 0, 0),
                                        RectMold("Negative", -200, 300, -50, -5),
                                        RoundMold("R", 250, 100, nan)};
    for (const Length spiderRadius : {Length{1000 * kMm}, Length{0}, Length{-5}}) {
        // The spiders hold five and two copies. A count of 2 pins part of the upper and the whole
        // lower spider, 99 lies past the end of both, and -3 lies before the start.
        for (const std::int32_t pinned : {-3, 0, 2, 99}) {
            SCOPED_TRACE(std::to_string(spiderRadius) + " pinned " + std::to_string(pinned));
            SolverContextScope scope(nullptr, 10 * kMm);
            // The arm keeps its 2000 mm diameter even when the radius passed to the passes is 0 or
            // negative, so the two disagree in those rounds.
            const ArmModel arm = PlainStraightArm(2000 * kMm, 500.0);
            SpiderState upper;
            // Indices 7 and -1 point outside the four molds, so a pass must check the index before
            // reading a mold. The other entries include sizes of zero and below.
            upper.placements = {Odd(0, 0, 0, 300000, 200000), Odd(7, 400000, 0, 100000, 100000),
                                Odd(-1, -400000, 0, 0, 0), Odd(1, 0, 500000, -100000, 50000),
                                Odd(3, 0, -500000, 250000, 250000, true)};
            upper.pinnedCount = pinned;
            SpiderState lower;
            lower.placements = {Odd(2, 100000, 100000, -200000, 300000),
                                Odd(0, -300000, 300000, 300000, 200000)};
            lower.pinnedCount = pinned;
            // Four identical copies of mold 0 give the passes something they can really place,
            // among entries with a bad index, size, limit or weight.
            std::vector<PendingMold> pending{
                OddEntry(0, 300000, 200000, 900000, 10), OddEntry(9, 0, 0, 0, 0),
                OddEntry(1, -100000, 200000, -1, -3),    OddEntry(3, 250000, 250000, 900000, nan),
                OddEntry(0, 300000, 200000, 900000, 10), OddEntry(0, 300000, 200000, 900000, 10),
                OddEntry(0, 300000, 200000, 900000, 10)};
            // 5 + 2 + 7 = 14 copies. The sum is compared after each pass, so a failure names the
            // pass that caused it.
            const std::size_t copies = CopyCount(upper, lower, pending);

            // The passes run one after the other on the same states, so each also has to cope with
            // what the previous one left behind.
            PlacePolarRingsDual(upper, lower, pending, arm);
            EXPECT_EQ(CopyCount(upper, lower, pending), copies);
            FillPassDual(upper, lower, pending, molds, arm, spiderRadius, SequenceVariant::AlternatingArea);
            EXPECT_EQ(CopyCount(upper, lower, pending), copies);
            // Swapping gets no pending list, so here the copies on the two spiders alone must keep
            // their number. The same holds for the compaction further down.
            SwapImproveDual(upper, lower, molds, arm, spiderRadius);
            EXPECT_EQ(CopyCount(upper, lower, pending), copies);
            EjectionImproveDual(upper, lower, pending, molds, arm, spiderRadius,
                                SequenceVariant::EvoSmallBias, 50, nullptr);
            EXPECT_EQ(CopyCount(upper, lower, pending), copies);
            CompactSpiderPair(upper, lower, molds, arm, spiderRadius);
            EXPECT_EQ(CopyCount(upper, lower, pending), copies);

            // The passes for one spider work on copies of the upper spider and the pending list,
            // so the manual move below still starts from the result of the dual passes. The lower
            // spider takes no part, which is why the sum is taken anew.
            SpiderState single = upper;
            std::vector<PendingMold> rest = pending;
            const std::size_t singleCopies = single.placements.size() + rest.size();
            PlacePolarRingsOffsetArm(single, rest, arm);
            GreedyPassOffsetArm(single, rest, molds, arm, spiderRadius, SequenceVariant::EdgeSeed,
                                MakeDefaultSolveOptions());
            EjectionImprove(single, rest, molds, arm, spiderRadius, 0.0, SequenceVariant::LongSide, 50,
                            nullptr);
            CompactSpider(single, molds, arm, spiderRadius);
            EXPECT_EQ(single.placements.size() + rest.size(), singleCopies);

            // A fixed position at the ends of the coordinate range is refused, and the copy stays.
            std::vector<PendingMold> fresh{OddEntry(0, 300000, 200000, 900000, 10)};
            ManualMove move;
            move.moldIndex = 0;
            move.side = SpiderSide::Upper;
            move.kind = ManualMoveKind::FixedPosition;
            // The largest and smallest values of Length: adding half a footprint to the one or
            // subtracting it from the other would leave the range of the type, so such a position
            // has to be refused before edges are computed from it.
            move.x = std::numeric_limits<Length>::max();
            move.y = std::numeric_limits<Length>::min();
            QString message;
            // Taken with the new one-copy list, not with the pending list from above. After the
            // refusal that copy must still be waiting, and the message must give the user some
            // text.
            const std::size_t before = CopyCount(upper, lower, fresh);
            EXPECT_FALSE(ApplyManualMoveDual(upper, lower, fresh, move, arm, spiderRadius, message,
                                             MakeDefaultSolveOptions()));
            EXPECT_EQ(CopyCount(upper, lower, fresh), before);
            EXPECT_FALSE(message.isEmpty());
        }
    }
}
