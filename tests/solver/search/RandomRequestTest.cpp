// Many small requests drawn from a fixed generator: every final layout keeps the placement rules
// at the solve clearance, accounts for every copy and tells a status that matches its copies.

#include "SearchFixtures.h"

#include "solver/LayoutRequest.h"
#include "solver/SolveAttempt.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

// Sixty rounds each build an arm, one to four mold kinds with quantities, and solve options, then
// solve twice. The first result is checked against the request. One of its placed copies is then
// turned into a manual move, and the same request is solved again with that move. All draws come
// from one generator state in sequence, so adding, dropping or reordering a draw changes the
// requests that follow. A round ends early when there is no copy to edit or the move is refused,
// and a counter records the rounds that got past both.
struct Lcg {
    std::uint64_t state;
    std::uint32_t Next()
    {
        state = state * 6364136223846793005ull + 1442695040888963407ull;
        // The shift keeps the top 31 bits, because the low bits of a generator modulo a power of
        // two repeat after short periods.
        return static_cast<std::uint32_t>(state >> 33);
    }
    // Both ends are included and hi must not be below lo: Between(0, 3) takes Next() % 4 and gives
    // 0 to 3.
    int Between(int lo, int hi)
    {
        return lo + static_cast<int>(Next() % static_cast<std::uint32_t>(hi - lo + 1));
    }
};

TEST(RandomRequests, EveryLayoutKeepsTheRulesAndAccountsForEveryCopy)
{
    Lcg rng{20261213};
    int editsKept = 0;
    for (int round = 0; round < 60; ++round) {
        const bool offset = rng.Between(0, 1) == 1;
        // The limit is drawn only when the coin before it gives 0, so rounds use up different
        // numbers of draws.
        ArmModel arm = offset ? OffsetArm(rng.Between(0, 1) ? 0.0 : rng.Between(80, 400))
                              : StraightArm(rng.Between(0, 1) ? 0.0 : rng.Between(80, 400));
        // A straight arm stops at the first operand and makes no draw here.
        if (offset && rng.Between(0, 1))
            arm.offsetRiserHeights = {rng.Between(50, 400) * kMm, rng.Between(50, 400) * kMm};
        std::vector<MoldRecord> molds;
        std::vector<std::int32_t> qty;
        const int kinds = rng.Between(1, 4);
        for (int k = 0; k < kinds; ++k) {
            const bool isRound = rng.Between(0, 3) == 0;
            const double length = rng.Between(150, 900);
            // A round mold takes its length as its width and draws none.
            const double width = isRound ? length : rng.Between(150, 900);
            const std::string name = "M" + std::to_string(k);
            molds.push_back(
                Mold(name.c_str(), length, width, rng.Between(50, 900), rng.Between(5, 90), isRound));
            // Zero is allowed, so a kind may have no copies, and a request of nothing but zeros
            // reaches the NothingRequested branch below.
            qty.push_back(rng.Between(0, 4));
        }
        SolveOptions options = English();
        options.searchMode = static_cast<SearchMode>(rng.Between(0, 1));
        options.qUsePolarRings = rng.Between(0, 2) == 0;
        // The two clearances are drawn independently, so the minimum can exceed the target.
        options.clearanceMin = rng.Between(0, 60) * kMm;
        options.clearanceTarget = rng.Between(0, 80) * kMm;
        const LayoutResult r = RunLayoutSearchUnconstrainedWithClearance(molds, qty, arm, options);
        SCOPED_TRACE("round " + std::to_string(round) + ": " + r.strategy.toStdString());

        ASSERT_TRUE(FinalLayoutValid(r, molds, qty, arm, options));
        std::int32_t requested = 0;
        for (const std::int32_t q : qty)
            requested += q;
        EXPECT_EQ(r.requestedCount, requested);
        // One unplaced entry stands for one copy, not one kind: 3 of 4 copies placed must leave 1
        // entry.
        EXPECT_EQ(r.placedCount + static_cast<std::int32_t>(r.unplacedMolds.size()), requested);
        // This case has to come first, since an empty request also leaves nothing unplaced and
        // would otherwise be expected to be AllPlaced.
        if (requested == 0) {
            EXPECT_EQ(r.resultCode, SolveStatus::NothingRequested);
        } else if (r.unplacedMolds.empty()) {
            EXPECT_EQ(r.resultCode, SolveStatus::AllPlaced);
            EXPECT_TRUE(r.feasible);
            EXPECT_TRUE(r.issues.empty());
        } else {
            EXPECT_FALSE(r.feasible);
            EXPECT_TRUE(StatusHasLayout(r.resultCode) && r.resultCode != SolveStatus::AllPlaced)
                << SolveStatusName(r.resultCode).toStdString();
            std::int32_t issueCopies = 0;
            for (const LayoutIssue& issue : r.issues)
                issueCopies += issue.count;
            EXPECT_EQ(issueCopies, static_cast<std::int32_t>(r.unplacedMolds.size()));
            bool envelope = false, space = false, load = false;
            for (const LayoutIssue& issue : r.issues) {
                envelope |= issue.code == LayoutIssueCode::RotationEnvelope;
                space |= issue.code == LayoutIssueCode::NoRoom;
                load |= issue.code == LayoutIssueCode::ArmLoad;
            }
            // Load shows in the status only when neither other cause is present: NoRoom and
            // ArmLoad issues together expect NoRoom.
            const SolveStatus expected = envelope && space ? SolveStatus::EnvelopeAndNoRoom
                                         : envelope        ? SolveStatus::Envelope
                                         : space           ? SolveStatus::NoRoom
                                                           : SolveStatus::ArmLoad;
            EXPECT_EQ(r.resultCode, expected);
            // With no cause found, the chain above also falls through to ArmLoad, so this check
            // rules that case out.
            EXPECT_TRUE(envelope || space || load);
        }
        EXPECT_EQ(r.solveClearance, SolveClearanceOf(options));
        EXPECT_EQ(r.searchModeName, SearchModeName(options));

        // The window's edit: move one copy to the other spider (straight arm) or pin it where it
        // is and repack the rest (offset arm); the re-solve keeps the rules or fails with status 13.
        const std::vector<PlacedMold>& upper = UpperOrSinglePlacements(r);
        if (upper.empty())
            continue;
        const auto index = static_cast<std::int32_t>(rng.Next() % upper.size());
        std::vector<ManualMove> moves;
        if (offset)
            BuildTargetPositionMoves(r, SpiderSide::Upper, index, upper[static_cast<std::size_t>(index)],
                                     moves);
        else
            BuildSideChangeMoves(r, SpiderSide::Upper, index, SpiderSide::Lower, moves);
        const LayoutResult edited = RunLayoutSearchWithClearance(molds, qty, arm, moves, options);
        if (edited.resultCode == SolveStatus::ManualMoveFailed) {
            EXPECT_TRUE(UpperOrSinglePlacements(edited).empty());
            EXPECT_EQ(edited.issues.size(), 1u);
            continue;
        }
        ASSERT_TRUE(FinalLayoutValid(edited, molds, qty, arm, options));
        EXPECT_TRUE(edited.strategy.contains(QStringLiteral("Constrained/")));
        EXPECT_TRUE(edited.notes.back().startsWith(QStringLiteral("Manual edit strategy:")));
        // The moved copy is the first, pinned placement of its target spider.
        const std::vector<PlacedMold>& target =
            offset ? UpperOrSinglePlacements(edited) : LowerPlacements(edited);
        ASSERT_FALSE(target.empty());
        EXPECT_EQ(target.front().moldIndex, upper[static_cast<std::size_t>(index)].moldIndex);
        ++editsKept;
    }
    // Without this floor the test could pass with the edit checks hardly run, as rounds may leave
    // the loop before them.
    EXPECT_GE(editsKept, 20);
}

}  // namespace
