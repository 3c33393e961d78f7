/*
 * Checks that a manual move takes one copy of a mold from the pending list and puts it on the
 * chosen spider, either at a searched place or at given coordinates, and that it is refused with
 * the right text otherwise. A test builds the pending list from quantities per mold, describes the
 * request with Move and passes both to ApplyManualMoveDual for two spiders or
 * ApplyManualMoveOffsetArm for one. The outcome is read from the return value, the spiders, the
 * pending list and the message. Where spacing matters, a SolverContextScope sets the clearance to
 * 20 mm before the call.
 */
#include "solver/ManualMoves.h"

#include "PassesFixtures.h"
#include "model/SolverContext.h"
#include "../SolverTestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace {

// Molds: A 600 x 400 mm, 50 kg; A2 the same at 50.001 kg; a blocker that fills a spider.
struct MoveFixture {
    // The order is used throughout: the index given to Move and the position in a list of
    // quantities both refer to it. Block is the blocker for the straight arm, SingleBlock the one
    // for the offset arm.
    std::vector<MoldRecord> molds{RectMold("A", 600, 400, 300, 50), RectMold("A2", 600, 400, 300, 50.001),
                                  RectMold("Block", 1300, 1300, 300, 10),
                                  RectMold("SingleBlock", 1100, 1100, 300, 10)};
    ArmModel straight = StraightArm(1000.0);
    ArmModel offset = OffsetArm(1000.0);
    SolveOptions options = MakeDefaultSolveOptions();

    // Takes one quantity per mold in the order above: {2, 1, 0, 0} asks for two copies of A and
    // one of A2.
    std::vector<PendingMold> Pending(const ArmModel& arm, std::vector<std::int32_t> quantities) const
    {
        return CompletedPending(molds, quantities, arm);
    }
};

constexpr SpiderSide kUp = SpiderSide::Upper;
constexpr SpiderSide kDown = SpiderSide::Lower;
// The comments below call kKeep kind 1 and kFixed kind 2. Only kFixed uses the coordinates of the
// move; kKeep leaves the place to the search.
constexpr ManualMoveKind kUnnamed = ManualMoveKind::KeepOnSpiderByDefault;
constexpr ManualMoveKind kKeep = ManualMoveKind::KeepOnSpider;
constexpr ManualMoveKind kFixed = ManualMoveKind::FixedPosition;

// Takes millimetres and stores micrometres, so 100 and -50 become 100000 and -50000. Rounding
// instead of truncating keeps a fractional input from losing a micrometre.
ManualMove Move(std::int32_t moldIndex, SpiderSide side, ManualMoveKind kind, double xMm = 0, double yMm = 0,
                bool rotated = false)
{
    ManualMove m;
    m.moldIndex = moldIndex;
    m.side = side;
    m.kind = kind;
    m.x = std::llround(xMm * 1000.0);
    m.y = std::llround(yMm * 1000.0);
    m.rotated = rotated;
    return m;
}

struct FailureCase {
    const char* name;
    bool offsetArm;
    // Sets up the failing situation and returns the result of the move. Offset arm cases use the
    // first spider as their only one and ignore the second.
    std::function<bool(MoveFixture&, SpiderState&, SpiderState&, QString&)> run;
    QString chinese;
    QString english;
};

// Each case has to be refused, and the text must match the language in the options.
TEST(ManualMoves, FailureTextsInBothLanguages)
{
    // Every case runs once per language, so it must prepare its spiders and pending list itself
    // and rely on nothing from an earlier run.
    const std::vector<FailureCase> cases{
        {"not pending", false,
         [](MoveFixture& f, SpiderState& u, SpiderState& l, QString& msg) {
             // Only Block is pending while the move asks for A.
             auto pending = f.Pending(f.straight, {0, 0, 1, 0});
             return ApplyManualMoveDual(u, l, pending, Move(0, kUp, kKeep), f.straight,
                                        SpiderRadiusOf(f.straight), msg, f.options);
         },
         QStringLiteral("无法从待装模具中找到指定手动移动对象。"),
         QStringLiteral("Could not find the manually moved mold in the pending mold list.")},
        {"load at its slack", false,
         [](MoveFixture& f, SpiderState& u, SpiderState& l, QString& msg) {
             // The weights are set by hand without any placement, so there is room and only the
             // load can refuse the copy: 800 + 150 + 50.001 is 1000.001 kg on a 1000 kg arm.
             u.totalWeightKg = 800.0;
             l.totalWeightKg = 150.0;
             auto pending = f.Pending(f.straight, {0, 1, 0, 0});
             return ApplyManualMoveDual(u, l, pending, Move(1, kUp, kKeep), f.straight,
                                        SpiderRadiusOf(f.straight), msg, f.options);
         },
         QStringLiteral("手动指定的模具会超过工作臂最大承载重量。"),
         QStringLiteral("The manually placed mold would exceed the arm maximum load weight.")},
        {"no room upper", false,
         [](MoveFixture& f, SpiderState& u, SpiderState& l, QString& msg) {
             // The block at the centre leaves no room for A, so the search for a place has to
             // fail.
             u = StateOf({Placed(2, f.molds[2], 0, 0)}, f.molds, 1);
             auto pending = f.Pending(f.straight, {1, 0, 0, 0});
             return ApplyManualMoveDual(u, l, pending, Move(0, kUp, kKeep), f.straight,
                                        SpiderRadiusOf(f.straight), msg, f.options);
         },
         QStringLiteral("无法将手动移动的模具安排到上盘。"),
         QStringLiteral("Could not place the manually moved mold on the upper spider.")},
        {"no room lower", false,
         [](MoveFixture& f, SpiderState& u, SpiderState& l, QString& msg) {
             l = StateOf({Placed(2, f.molds[2], 0, 0)}, f.molds, 1);
             auto pending = f.Pending(f.straight, {1, 0, 0, 0});
             return ApplyManualMoveDual(u, l, pending, Move(0, kDown, kUnnamed), f.straight,
                                        SpiderRadiusOf(f.straight), msg, f.options);
         },
         QStringLiteral("无法将手动移动的模具安排到下盘。"),
         QStringLiteral("Could not place the manually moved mold on the lower spider.")},
        {"outside the limit upper", false,
         [](MoveFixture& f, SpiderState& u, SpiderState& l, QString& msg) {
             // With its centre at 700 mm the 600 mm wide copy would reach out to 1000 mm.
             auto pending = f.Pending(f.straight, {1, 0, 0, 0});
             return ApplyManualMoveDual(u, l, pending, Move(0, kUp, kFixed, 700, 0), f.straight,
                                        SpiderRadiusOf(f.straight), msg, f.options);
         },
         QStringLiteral("手动移动后的上盘位置不可用。"),
         QStringLiteral("The moved upper-spider position is not available.")},
        {"conflict lower", false,
         [](MoveFixture& f, SpiderState& u, SpiderState& l, QString& msg) {
             auto pending = f.Pending(f.straight, {2, 0, 0, 0});
             // This first move must succeed. Without it the second copy would meet an empty spider
             // and there would be no conflict to report.
             EXPECT_TRUE(ApplyManualMoveDual(u, l, pending, Move(0, kDown, kFixed, 0, 0), f.straight,
                                             SpiderRadiusOf(f.straight), msg, f.options));
             // 410 mm apart in y: a 10 mm gap, below the 20 mm clearance.
             return ApplyManualMoveDual(u, l, pending, Move(0, kDown, kFixed, 0, 410), f.straight,
                                        SpiderRadiusOf(f.straight), msg, f.options);
         },
         QStringLiteral("手动移动后的下盘位置不可用。"),
         QStringLiteral("The moved lower-spider position is not available.")},
        {"offset lower spider", true,
         [](MoveFixture& f, SpiderState& s, SpiderState&, QString& msg) {
             std::vector<PendingMold> pending;  // refused before the pending list is read
             return ApplyManualMoveOffsetArm(s, pending, Move(0, kDown, kKeep), f.offset,
                                             SpiderRadiusOf(f.offset), msg, f.options);
         },
         QStringLiteral("OffsetArm 单盘模盘不支持把模具指定到下盘。"),
         QStringLiteral(
             "Offset Arm single-spider mode does not support assigning a mold to the lower spider.")},
        {"offset load", true,
         [](MoveFixture& f, SpiderState& s, SpiderState&, QString& msg) {
             // 950 + 50.001 kg is just over the limit. The spider holds no copy and the centre is
             // asked for, so the position is not what stops the move.
             s.totalWeightKg = 950.0;
             auto pending = f.Pending(f.offset, {0, 1, 0, 0});
             return ApplyManualMoveOffsetArm(s, pending, Move(1, kUp, kFixed, 0, 0), f.offset,
                                             SpiderRadiusOf(f.offset), msg, f.options);
         },
         QStringLiteral("手动指定的模具会超过工作臂最大承载重量。"),
         QStringLiteral("The manually placed mold would exceed the arm maximum load weight.")},
        {"offset no room", true,
         [](MoveFixture& f, SpiderState& s, SpiderState&, QString& msg) {
             s = StateOf({Placed(3, f.molds[3], 0, 0)}, f.molds, 1);
             auto pending = f.Pending(f.offset, {1, 0, 0, 0});
             return ApplyManualMoveOffsetArm(s, pending, Move(0, kUp, kKeep), f.offset,
                                             SpiderRadiusOf(f.offset), msg, f.options);
         },
         QStringLiteral("无法将手动移动的模具安排到 OffsetArm 单盘。"),
         QStringLiteral("Could not place the manually moved mold on the Offset Arm single spider.")},
        {"offset outside the limit", true,
         [](MoveFixture& f, SpiderState& s, SpiderState&, QString& msg) {
             // Turned, the copy is 600 mm deep, so a centre at y = 650 mm puts its far edge at 950
             // mm.
             auto pending = f.Pending(f.offset, {1, 0, 0, 0});
             return ApplyManualMoveOffsetArm(s, pending, Move(0, kUp, kFixed, 0, 650, true), f.offset,
                                             SpiderRadiusOf(f.offset), msg, f.options);
         },
         QStringLiteral("手动移动后的 OffsetArm 单盘位置不可用。"),
         QStringLiteral("The moved Offset Arm single-spider position is not available.")},
    };

    for (const FailureCase& c : cases) {
        // Flag 1 selects Chinese; 0 and 2 must both give English.
        for (const std::uint8_t language : {std::uint8_t{1}, std::uint8_t{0}, std::uint8_t{2}}) {
            SCOPED_TRACE(std::string(c.name) + " qCn " + std::to_string(language));
            // New for each run, because the cases receive the fixture and spiders by reference and
            // change them.
            MoveFixture f;
            f.options.qCn = UiLanguageFromFlag(language);
            // The conflict case depends on this clearance: its 10 mm gap is too small only because
            // 20 mm are required.
            SolverContextScope scope(nullptr, 20 * kMm);
            SpiderState upper;
            SpiderState lower;
            QString message;
            ASSERT_FALSE(c.run(f, upper, lower, message));
            EXPECT_EQ(message, language == 1 ? c.chinese : c.english);
        }
    }
}

TEST(ManualMoves, FailureLeavesSpidersAndPendingListUnchanged)
{
    MoveFixture f;
    // The copy of A at the centre is what the move to x = 100 mm below runs into: both are 600 mm
    // wide, so they overlap.
    SpiderState upper = StateOf({Placed(0, f.molds[0], 0, 0)}, f.molds, 1);
    SpiderState lower;
    const SpiderState before = upper;
    auto pending = f.Pending(f.straight, {2, 1, 0, 0});
    std::swap(pending[0], pending[2]);  // A2, A, A: the copy taken is not the first entry
    const std::vector<PendingMold> pendingBefore = pending;
    QString message;
    // The requested copy is the second entry. Comparing the whole list afterwards shows that a
    // refused move leaves no gap and does not put the copy back at another position.
    EXPECT_FALSE(ApplyManualMoveDual(upper, lower, pending, Move(0, kUp, kFixed, 100, 0), f.straight,
                                     SpiderRadiusOf(f.straight), message, f.options));
    EXPECT_EQ(upper, before);
    EXPECT_TRUE(lower.placements.empty());
    EXPECT_EQ(pending, pendingBefore);

    // The same check for the offset arm, this time with a position too far out instead of a
    // collision.
    SpiderState single = before;
    EXPECT_FALSE(ApplyManualMoveOffsetArm(single, pending, Move(0, kUp, kFixed, 700, 0), f.offset,
                                          SpiderRadiusOf(f.offset), message, f.options));
    EXPECT_EQ(single, before);
    EXPECT_EQ(pending, pendingBefore);
}

TEST(ManualMoves, LoadTestAtItsSlack)
{
    // 800 + 150 kg on a 1000 kg arm: 50 kg passes, 50.001 kg does not.
    MoveFixture f;
    SpiderState upper;
    SpiderState lower;
    upper.totalWeightKg = 800.0;
    lower.totalWeightKg = 150.0;
    auto pending = f.Pending(f.straight, {1, 0, 0, 0});
    // Filled beforehand to show that a successful move does not write to the message.
    QString message = QStringLiteral("kept");
    EXPECT_TRUE(ApplyManualMoveDual(upper, lower, pending, Move(0, kDown, kKeep), f.straight,
                                    SpiderRadiusOf(f.straight), message, f.options));
    EXPECT_EQ(message, QStringLiteral("kept"));
    // The copy's 50 kg are added to the spider it went to: 150 + 50.
    EXPECT_DOUBLE_EQ(lower.totalWeightKg, 200.0);

    f.straight.maxLoadKg = 0.0;  // no limit
    SpiderState heavy;
    // A load far beyond any limit used here, so the move can pass only if a limit of 0 switches
    // the load test off.
    heavy.totalWeightKg = 1e6;
    SpiderState other;
    auto more = f.Pending(f.straight, {0, 1, 0, 0});
    EXPECT_TRUE(ApplyManualMoveDual(heavy, other, more, Move(1, kUp, kKeep), f.straight,
                                    SpiderRadiusOf(f.straight), message, f.options));
}

TEST(ManualMoves, FixedRotatedFootprintAndPinning)
{
    MoveFixture f;
    SolverContextScope scope(nullptr, 20 * kMm);
    const Length radius = SpiderRadiusOf(f.straight);
    SpiderState upper;
    SpiderState lower;
    // Exactly as many copies as the three successful moves below use up, so that the fourth one
    // finds the list empty.
    auto pending = f.Pending(f.straight, {3, 0, 0, 0});
    QString message;

    // Kind 2, rotated: 400 mm along x, 600 mm along y, exactly where the move says.
    ASSERT_TRUE(ApplyManualMoveDual(upper, lower, pending, Move(0, kUp, kFixed, 100, -50, true), f.straight,
                                    radius, message, f.options));
    ASSERT_EQ(upper.placements.size(), 1u);
    // This reference is used only until the next move to the upper spider. Adding a copy there can
    // relocate the placements and leave it dangling.
    const PlacedMold& fixed = upper.placements[0];
    EXPECT_EQ(fixed.x, 100000);
    EXPECT_EQ(fixed.y, -50000);
    // The turn swaps the sides of the 600 x 400 mm mold, and the placed copy stores the sides as
    // they lie on the spider.
    EXPECT_EQ(fixed.width, 400000);
    EXPECT_EQ(fixed.depth, 600000);
    EXPECT_TRUE(fixed.rotated);
    // A manually moved copy counts as pinned whether its place was given or searched; the kind 1
    // moves below raise the count in the same way.
    EXPECT_EQ(upper.pinnedCount, 1);
    EXPECT_EQ(pending.size(), 2u);

    // Kind 1 ignores x, y and rotated: an empty spider takes the copy at its centre, unturned.
    ASSERT_TRUE(ApplyManualMoveDual(upper, lower, pending, Move(0, kDown, kKeep, 500, 500, true), f.straight,
                                    radius, message, f.options));
    ASSERT_EQ(lower.placements.size(), 1u);
    EXPECT_EQ(lower.placements[0].x, 0);
    EXPECT_EQ(lower.placements[0].y, 0);
    // The move asked for a turned copy at 500, 500, yet width stays 600 mm: neither the
    // coordinates nor the turn reach a kind 1 placement.
    EXPECT_EQ(lower.placements[0].width, 600000);
    EXPECT_FALSE(lower.placements[0].rotated);
    EXPECT_EQ(lower.pinnedCount, 1);

    // Kind 1 on a spider holding a pinned copy: placed beside it, valid at the clearance.
    ASSERT_TRUE(ApplyManualMoveDual(upper, lower, pending, Move(0, kUp, kKeep), f.straight, radius, message,
                                    f.options));
    EXPECT_EQ(upper.pinnedCount, 2);
    EXPECT_TRUE(CheckSpiderStateValid(upper, f.molds, f.straight, radius, 20 * kMm));
    EXPECT_TRUE(CheckSpiderStateValid(lower, f.molds, f.straight, radius, 20 * kMm));
    // Still empty after three successful moves, which makes the text checked below the work of the
    // fourth.
    EXPECT_TRUE(message.isEmpty());

    // Three copies requested, three taken: a fourth move finds none.
    f.options.qCn = UiLanguage::English;
    EXPECT_FALSE(ApplyManualMoveDual(upper, lower, pending, Move(0, kUp, kKeep), f.straight, radius, message,
                                     f.options));
    EXPECT_EQ(message, QStringLiteral("Could not find the manually moved mold in the pending mold list."));
}

// The first match in list order is taken, not the one with the lowest copySeq.
TEST(TakePendingEntry, TakesTheFirstCopyOfTheMoldInListOrder)
{
    MoveFixture f;
    auto pending = f.Pending(f.straight, {2, 1, 0, 0});
    std::swap(pending[0], pending[2]);  // A2, A (copySeq 1), A (copySeq 0)
    PendingMold entry;
    // A2 at the front is passed over, and the A with copySeq 1 is taken because it stands before
    // copySeq 0. What remains is A2 followed by that last A.
    ASSERT_TRUE(TakePendingEntry(pending, 0, entry));
    EXPECT_EQ(entry.copySeq, 1);
    ASSERT_EQ(pending.size(), 2u);
    EXPECT_EQ(pending[0].moldIndex, 1);
    EXPECT_EQ(pending[1].copySeq, 0);
    // No copy of mold 3 was requested, so the call reports false and the list keeps its two
    // entries.
    EXPECT_FALSE(TakePendingEntry(pending, 3, entry));
    EXPECT_EQ(pending.size(), 2u);
}

}  // namespace
