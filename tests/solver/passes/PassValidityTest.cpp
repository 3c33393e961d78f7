// Runs the passes in the attempt's order on small generated requests (both arm kinds, round
// and rectangular molds, a binding envelope, a load limit, with and without clearance) and
// checks the spiders after every pass: every copy valid on its spider, weights adding up, no
// copy lost or duplicated, the load kept, pinned copies kept by the passes that must keep them.

#include "PassesFixtures.h"
#include "model/SolverContext.h"
#include "solver/Ejection.h"
#include "solver/FillPasses.h"
#include "solver/ManualMoves.h"
#include "solver/OrderingVariants.h"
#include "solver/PolarRings.h"
#include "solver/RebalanceNudge.h"
#include "solver/Refinement.h"
#include "solver/SwapPass.h"
#include "../SolverTestSupport.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace {

// Small deterministic generator (no clock, no global state).
class Lcg {
public:
    // The multiplier spreads neighbouring seeds over the 32-bit range, and the added 1 gives seed
    // 0 a starting state of 1 instead of 0.
    explicit Lcg(std::uint32_t seed) : state_(seed * 2654435761u + 1u) {}
    std::uint32_t Next()
    {
        // Unsigned arithmetic wraps modulo 2^32, so the step needs no overflow check.
        state_ = state_ * 1664525u + 1013904223u;
        // The low bits of a generator with a power-of-two modulus repeat after short periods.
        // Dropping eight of them matters because Range takes a remainder, which for small ranges
        // depends on the low bits.
        return state_ >> 8;
    }
    // Both ends are included, and lo must not exceed hi. Range(2, 4) takes the remainder by 3,
    // which is 0 to 2, and so returns 2, 3 or 4.
    int Range(int lo, int hi)
    {
        return lo + static_cast<int>(Next() % static_cast<std::uint32_t>(hi - lo + 1));
    }

private:
    std::uint32_t state_;
};

// quantities[k] belongs to molds[k], and that shared index is the moldIndex of pending and placed
// copies.
struct Request {
    std::vector<MoldRecord> molds;
    std::vector<std::int32_t> quantities;
    ArmModel arm;
    Length clearance = 0;
    SequenceVariant variant = SequenceVariant::Tightness;
};

// The seed's remainders choose the arm, clearance, variant and load limit directly, while the
// generator supplies only the molds and quantities. Adding, removing or moving a draw therefore
// changes the molds of the requests but not which cases a seed covers.
Request MakeRequest(std::uint32_t seed)
{
    Lcg rng(seed);
    Request r;
    // The two pass tests rely on this parity: one steps through even seeds for the straight arm,
    // the other through odd seeds for the offset arm.
    const bool offset = seed % 2 == 1;
    r.arm = offset ? OffsetArm() : StraightArm();
    r.clearance = (seed % 3 == 0) ? 0 : 25 * kMm;
    r.variant = SequenceVariantFromId(static_cast<std::int32_t>(seed % 16));
    const int kinds = rng.Range(2, 4);
    double totalKg = 0.0;
    for (int k = 0; k < kinds; ++k) {
        const std::string name = "M" + std::to_string(k);
        const bool round = rng.Range(0, 2) == 0;
        // Some molds are tall enough that the envelope, not the spider, bounds them.
        const double height = rng.Range(0, 3) == 0 ? rng.Range(500, 700) : rng.Range(100, 400);
        const double weight = rng.Range(10, 90);
        MoldRecord mold =
            round ? RoundMold(name.c_str(), rng.Range(200, 500), height, weight)
                  : RectMold(name.c_str(), rng.Range(200, 600), rng.Range(150, 450), height, weight);
        r.molds.push_back(mold);
        const int quantity = rng.Range(1, 6);
        r.quantities.push_back(quantity);
        // The limit below is 60 % of this sum, so a limited request cannot be placed in full: 3
        // copies of 40 kg make 120 kg against a limit of 72 kg, and at least two copies stay
        // pending.
        totalKg += weight * quantity;
    }
    // Every other request has a load limit below the requested weight.
    r.arm.maxLoadKg = (seed % 4 < 2) ? totalKg * 0.6 : 0.0;
    return r;
}

// The checker keeps a reference and pointers, not copies, so each Check reads the current
// contents. The request, spiders and lists must outlive it and stay at their addresses.
class PassChecker {
public:
    PassChecker(const Request& request, std::vector<const SpiderState*> spiders,
                std::vector<const std::vector<PendingMold>*> lists)
        : r_(request), spiders_(std::move(spiders)), lists_(std::move(lists))
    {
        // Each quantity must be at least 1. Check creates map entries only for copies it finds, so
        // a mold requested zero times would have an entry here and none there, and the maps would
        // differ.
        for (std::size_t i = 0; i < r_.quantities.size(); ++i)
            requested_[static_cast<std::int32_t>(i)] = r_.quantities[i];
    }

    void Check(const std::string& step)
    {
        SCOPED_TRACE(step);
        const Length radius = SpiderRadiusOf(r_.arm);
        double total = 0.0;
        std::map<std::int32_t, int> counts;
        for (const SpiderState* s : spiders_) {
            EXPECT_TRUE(CheckSpiderStateValid(*s, r_.molds, r_.arm, radius, r_.clearance));
            // The load is summed over all spiders before it is tested, because together they hang
            // on one arm.
            total += s->totalWeightKg;
            for (const PlacedMold& p : s->placements)
                ++counts[p.moldIndex];
        }
        // A copy must be in exactly one place. With five requested, three on spiders and two
        // pending match, but a placed copy that also stays in a list makes six.
        for (const auto* list : lists_)
            for (const PendingMold& e : *list)
                ++counts[e.moldIndex];
        // Comparing per mold also catches a copy of one mold being replaced by a copy of another,
        // which a plain total would miss.
        EXPECT_EQ(counts, requested_);
        EXPECT_TRUE(FitsArmLoad(r_.arm, 0.0, total)) << total << " kg on a " << r_.arm.maxLoadKg << " kg arm";
    }

    // The pinned front of every spider, to compare after the passes that must keep it.
    std::vector<std::vector<PlacedMold>> PinnedFronts() const
    {
        std::vector<std::vector<PlacedMold>> fronts;
        // Pinned copies are the first pinnedCount placements, so the count must not exceed the
        // number of placements. The fronts are copied by value, so a later pass cannot alter the
        // snapshot, and comparing two snapshots also detects a changed order or count.
        for (const SpiderState* s : spiders_)
            fronts.emplace_back(s->placements.begin(), s->placements.begin() + s->pinnedCount);
        return fronts;
    }

private:
    const Request& r_;
    std::vector<const SpiderState*> spiders_;
    std::vector<const std::vector<PendingMold>*> lists_;
    std::map<std::int32_t, int> requested_;
};

// The to-place list and the remaining list as the attempt starts them.
void SplitPending(const Request& r, std::vector<PendingMold>& toPlace, std::vector<PendingMold>& remaining)
{
    for (const PendingMold& e : CompletedPending(r.molds, r.quantities, r.arm)) {
        // Blocked copies are set aside instead of dropped, otherwise the first check would find
        // too few copies.
        if (IsEnvelopeBlocked(e))
            remaining.push_back(e);
        else
            toPlace.push_back(e);
    }
    ApplySequenceVariant(toPlace, r.variant);
}

// Applies the moves; a failed one must leave the to-place list as it was.
template <class Apply>
void ApplyMoves(std::vector<PendingMold>& toPlace, const std::vector<ManualMove>& moves, Apply apply)
{
    for (const ManualMove& move : moves) {
        // The whole list is copied so that the comparison after a refusal covers order and every
        // compared field, not just the size.
        const std::vector<PendingMold> before = toPlace;
        QString message;
        if (!apply(move, message)) {
            EXPECT_FALSE(message.isEmpty());
            EXPECT_EQ(toPlace, before);
        }
    }
}

TEST(PassValidity, StraightArmAfterEveryPass)
{
    for (std::uint32_t seed = 0; seed < 24; seed += 2) {
        const Request r = MakeRequest(seed);
        SCOPED_TRACE("seed " + std::to_string(seed));
        // The passes receive no clearance argument, so this scope supplies it and must stay alive
        // for the whole seed. It has to match the clearance the checker uses.
        SolverContextScope scope(nullptr, r.clearance);
        const Length radius = SpiderRadiusOf(r.arm);
        SolveOptions options = MakeDefaultSolveOptions();
        SpiderState upper;
        SpiderState lower;
        std::vector<PendingMold> toPlace;
        std::vector<PendingMold> remaining;
        PassChecker checker(r, {&upper, &lower}, {&toPlace, &remaining});
        SplitPending(r, toPlace, remaining);
        checker.Check("start");

        std::vector<ManualMove> moves(2);
        moves[0].moldIndex = 0;
        moves[0].side = SpiderSide::Upper;
        moves[0].kind = ManualMoveKind::FixedPosition;
        moves[0].x = 150 * kMm;
        moves[0].y = -100 * kMm;
        // A request has at least two molds, so this index differs from 0 and the two moves concern
        // different molds.
        moves[1].moldIndex = static_cast<std::int32_t>(r.molds.size()) - 1;
        moves[1].side = SpiderSide::Lower;
        moves[1].kind = ManualMoveKind::KeepOnSpider;
        ApplyMoves(toPlace, moves, [&](const ManualMove& m, QString& message) {
            return ApplyManualMoveDual(upper, lower, toPlace, m, r.arm, radius, message, options);
        });
        checker.Check("manual moves");

        // These seeds are also the even ones with a load limit, so the rings are built here under
        // a limit.
        if (seed % 4 == 0) {
            PlacePolarRingsDual(upper, lower, toPlace, r.arm);
            checker.Check("polar rings");
        }
        // First pass: one fill sweep over the to-place list, the rest joins the remaining list.
        FillPassDual(upper, lower, toPlace, r.molds, r.arm, radius, r.variant);
        // Copies that were not placed move over, and the source is cleared before the next check,
        // which would otherwise count them twice. From here on the passes draw only from the
        // remaining list.
        remaining.insert(remaining.end(), toPlace.begin(), toPlace.end());
        toPlace.clear();
        checker.Check("first pass");

        CompactSpiderPair(upper, lower, r.molds, r.arm, radius);
        checker.Check("compact pair");
        for (int round = 0; round < 3; ++round) {
            const auto pinned = checker.PinnedFronts();
            SwapImproveDual(upper, lower, r.molds, r.arm, radius);
            checker.Check("swap");
            EXPECT_EQ(checker.PinnedFronts(), pinned);
            FillPassDual(upper, lower, remaining, r.molds, r.arm, radius, r.variant);
            checker.Check("fill");
        }
        for (int round = 0; round < 3; ++round) {
            // One snapshot serves both ejection and nudge, so the second comparison also covers
            // any drift since before the ejection. Each round takes a new one because the
            // refinements below may have moved copies.
            const auto pinned = checker.PinnedFronts();
            EjectionImproveDual(upper, lower, remaining, r.molds, r.arm, radius, r.variant, 20, nullptr);
            checker.Check("ejection");
            EXPECT_EQ(checker.PinnedFronts(), pinned);
            RebalanceNudge(upper, lower, r.molds, r.arm, radius);
            checker.Check("nudge");
            EXPECT_EQ(checker.PinnedFronts(), pinned);
            // The refinements get only the placements, without the pinned count or the total
            // weight. They cannot tell which copies are pinned, so the fronts are not compared
            // after them, and they must not add or remove copies because the stored weight would
            // no longer match.
            RefineAngularSpread(upper.placements, r.molds, r.arm, radius);
            checker.Check("angular spread");
            RefineBalance(lower.placements, r.molds, r.arm, radius);
            checker.Check("balance");
            RefineSpacing(upper.placements, r.molds, r.arm, radius);
            checker.Check("spacing");
        }
    }
}

TEST(PassValidity, OffsetArmAfterEveryPass)
{
    for (std::uint32_t seed = 1; seed < 24; seed += 2) {
        const Request r = MakeRequest(seed);
        SCOPED_TRACE("seed " + std::to_string(seed));
        SolverContextScope scope(nullptr, r.clearance);
        const Length radius = SpiderRadiusOf(r.arm);
        SolveOptions options = MakeDefaultSolveOptions();
        // Seeds 3, 9, 15 and 21 run this way, and by the same remainder they have no clearance.
        options.feasibilityOnly = seed % 3 == 0;
        SpiderState spider;
        std::vector<PendingMold> toPlace;
        std::vector<PendingMold> remaining;
        PassChecker checker(r, {&spider}, {&toPlace, &remaining});
        SplitPending(r, toPlace, remaining);
        checker.Check("start");

        std::vector<ManualMove> moves(2);
        moves[0].moldIndex = 0;
        moves[0].side = SpiderSide::Upper;
        moves[0].kind = ManualMoveKind::FixedPosition;
        moves[0].rotated = true;
        moves[0].x = -120 * kMm;
        moves[0].y = 80 * kMm;
        moves[1].moldIndex = 1;
        // Seeds 5 and 15 ask for the lower spider, which exercises the refusal branch of
        // ApplyMoves.
        moves[1].side =
            seed % 5 != 0 ? SpiderSide::Upper : SpiderSide::Lower;  // now and then the refused lower spider
        moves[1].kind = ManualMoveKind::KeepOnSpider;
        ApplyMoves(toPlace, moves, [&](const ManualMove& m, QString& message) {
            return ApplyManualMoveOffsetArm(spider, toPlace, m, r.arm, radius, message, options);
        });
        checker.Check("manual moves");

        if (seed % 4 == 1) {
            PlacePolarRingsOffsetArm(spider, toPlace, r.arm);
            checker.Check("polar rings");
        }
        remaining.insert(remaining.end(), toPlace.begin(), toPlace.end());
        toPlace.clear();
        // Each call that returns true is checked, and the loop ends at the first false. The check
        // after the loop covers that last call, which must also leave a valid state.
        while (GreedyPassOffsetArm(spider, remaining, r.molds, r.arm, radius, r.variant, options))
            checker.Check("greedy");
        checker.Check("greedy done");
        for (int round = 0; round < 3; ++round) {
            const auto pinned = checker.PinnedFronts();
            EjectionImprove(spider, remaining, r.molds, r.arm, radius, 0.0, r.variant, 20, nullptr);
            checker.Check("ejection");
            EXPECT_EQ(checker.PinnedFronts(), pinned);
            // Compaction runs after the pinned comparison, so only validity, counts and load are
            // checked for it. The next round takes its snapshot from the compacted state.
            CompactSpider(spider, r.molds, r.arm, radius);
            checker.Check("compact");
        }
    }
}

}  // namespace

namespace {

// Without a statistics record the passes take shortcuts (remembered position searches, repeated
// trials skipped, an integer pre-test of far pairs); with one they make every counted step. Both
// must leave exactly the same spiders.
TEST(PassValidity, CountedAndUncountedRunsAgree)
{
    std::int64_t counted = 0;
    for (std::uint32_t seed = 0; seed < 16; ++seed) {
        Request r = MakeRequest(seed);
        // Odd seeds come with an offset arm, but the passes here work on two spiders. The arm is
        // replaced while its load limit is kept, and the radius must be taken afterwards.
        r.arm = StraightArm(r.arm.maxLoadKg);
        SCOPED_TRACE("seed " + std::to_string(seed));
        const Length radius = SpiderRadiusOf(r.arm);
        SpiderState upper;
        SpiderState lower;
        {
            SolverContextScope scope(nullptr, r.clearance);
            std::vector<PendingMold> toPlace;
            std::vector<PendingMold> remaining;
            SplitPending(r, toPlace, remaining);
            // The fill repeats until it reports no more progress. Copies left over are discarded
            // with the block, as only the spiders are compared.
            while (FillPassDual(upper, lower, toPlace, r.molds, r.arm, radius, r.variant)) {}
        }
        // Pinned copies lead the placements, so a count of 1 pins the first copy on the upper
        // spider for every third seed.
        upper.pinnedCount = seed % 3 == 0 ? 1 : 0;

        // The first index is the run, uncounted then counted, and the second is the spider, upper
        // then lower.
        SpiderState results[2][2];
        SearchStats stats;
        for (int withStats = 0; withStats < 2; ++withStats) {
            SolverContextScope scope(withStats ? &stats : nullptr, r.clearance);
            // Both runs start from fresh copies of the same spiders, so a difference in the
            // results can only come from the counting.
            SpiderState u = upper;
            SpiderState l = lower;
            for (int round = 0; round < 3; ++round) {
                SwapImproveDual(u, l, r.molds, r.arm, radius);
                CompactSpiderPair(u, l, r.molds, r.arm, radius);
            }
            results[withStats][0] = u;
            results[withStats][1] = l;
        }
        EXPECT_EQ(results[0][0], results[1][0]);
        EXPECT_EQ(results[0][1], results[1][1]);
        counted += stats.candidateTests;
    }
    // This guards against an empty comparison: if the passes had little to do or the counter were
    // not filled, the equal results above would prove nothing.
    EXPECT_GT(counted, 10000);
}

}  // namespace
