/*
 * Checks what one solve attempt reports for a request: status code, reason text, notes, issues,
 * unplaced copy numbers and strategy text, and whether the returned layout obeys the placement
 * rules. A table of requests with their expected results feeds one parameterized test, which
 * solves each row in English and again in Chinese. The tests after it cover what the table cannot
 * express, such as sequence variants, skipped post passes, very large quantities and the cap on
 * expanded copies. The expected values depend on the exact dimensions, weights and arm limits used
 * here, so changing one of the shared molds can move several rows to another status.
 */
#include "SearchFixtures.h"

#include "solver/LayoutRequest.h"
#include "solver/SearchDriver.h"
#include "solver/SolveAttempt.h"

#include <gtest/gtest.h>

#include <set>

namespace {

// Closing note of a partial result on the two-spider arm. The tests compare notes as whole strings
// in order, so a changed word or a moved note fails them.
const QString kPriorityDualEn = QStringLiteral(
    "Solver priority: satisfy spherical envelope and center dead height constraints, then fill as much as "
    "possible, "
    "then optimize center of gravity and suggested balance weight.");
const QString kPriorityDualZh =
    QStringLiteral("求解优先级：先保证球形空间/中心禁区合规，再尽量装满，最后再优化双盘重心和建议配重。");
// Counterpart for the single-spider arm, which swaps the sphere and balance wording for the Offset
// Arm envelope.
const QString kPrioritySingleEn = QStringLiteral(
    "Solver priority: satisfy the Offset Arm envelope first, then fill the single spider as much as "
    "possible.");

// 400 x 300 mm, 300 mm high: fits well inside the straight arm's limit of 936.749 mm.
MoldRecord Small(const char* name = "A", double weightKg = 50.0)
{
    // The limit follows from the arm's figures: half of the 900 mm dead height plus the 300 mm
    // mold height is 750 mm, and sqrt(1200² - 750²) = 936.749 mm is the radius left inside the
    // 1200 mm sphere at that height.
    return Mold(name, 400, 300, 300, weightKg);
}
// 750 mm high: its top reaches the straight arm's envelope sphere, so it fits nowhere.
MoldRecord Tall(const char* name = "Tall")
{
    // By the same sum, 450 + 750 = 1200 mm equals the sphere radius, so the usable radius at the
    // mold's top is 0.
    return Mold(name, 400, 300, 750, 30.0);
}
// 900 x 900 mm: one copy per spider of the straight arm.
MoldRecord Big(const char* name = "Big", double weightKg = 50.0)
{
    // One copy centred has a half diagonal of 636.4 mm and fits in 936.749 mm. Two side by side
    // make 1800 x 900 mm with a half diagonal of about 1006 mm, which does not. Rows that ask for
    // three copies rely on exactly two being placed.
    return Mold(name, 900, 900, 300, weightKg);
}

// One request together with the result it must give. Rows are filled by position, so the order of
// the fields is part of the table's format, and a new field belongs at the end with a default
// value.
struct Scenario {
    const char* name;
    ArmModel arm;
    std::vector<MoldRecord> molds;
    // Parallel to molds by index; rows with unequal lengths are deliberate and test the length
    // check.
    std::vector<std::int32_t> quantities;
    std::vector<ManualMove> moves;
    SolveStatus status;
    bool feasible;
    QString reasonEn;
    QString reasonZh;
    std::vector<QString> notesEn;  // checked when not empty, or when checkNotes
    // An entry holds the code, the mold's index in the request and the number of copies concerned.
    // Index -1 marks a fault of the whole request rather than of one mold.
    std::vector<LayoutIssue> issues;
    // Copy numbers, counted through the molds in request order: with quantities {3, 1} the first
    // mold owns copies 0 to 2 and the second owns copy 3. An empty list means the row does not
    // check them.
    std::vector<std::int32_t> unplaced;
    QString strategy;
    // Rows that leave this out get true, and an empty notesEn then demands a result without notes.
    // False leaves the notes of that row unchecked.
    bool checkNotes = true;
};

// Builds the rows. Where several molds are left over, the expected issues and per-mold notes put
// the larger count first and break ties by name, not by request order.
std::vector<Scenario> Scenarios()
{
    std::vector<Scenario> s;
    ArmModel noDiameter = StraightArm();
    // Both diameter fields are cleared, so neither can stand in for the other.
    noDiameter.straightSpiderDiameter = 0;
    noDiameter.spiderDiameter = 0;

    // The strategy text starts with the arm's algorithm name, then gives the search mode and the
    // sequence variant.
    s.push_back({"all placed, straight arm",
                 StraightArm(),
                 {Small()},
                 {2},
                 {},
                 SolveStatus::AllPlaced,
                 true,
                 QStringLiteral("The current layout placed all requested molds on the upper/lower spiders."),
                 QStringLiteral("当前配模结果已将全部待装模具分配到上/下盘。"),
                 {},
                 {},
                 {},
                 QStringLiteral("DualSphereGreedyV4/fast/Tightness")});
    s.push_back({"all placed, offset arm",
                 OffsetArm(),
                 {Small()},
                 {2},
                 {},
                 SolveStatus::AllPlaced,
                 true,
                 QStringLiteral("Offset Arm single-spider mode placed all requested molds."),
                 QStringLiteral("OffsetArm 单盘已装入全部待装模具。"),
                 {},
                 {},
                 {},
                 QStringLiteral("SingleOffsetArmGreedyV1/fast/Tightness")});
    // A request for zero copies counts as feasible and still carries a strategy text, unlike the
    // faulty requests below.
    s.push_back({"nothing requested",
                 StraightArm(),
                 {Small()},
                 {0},
                 {},
                 SolveStatus::NothingRequested,
                 true,
                 QStringLiteral("The current arm is empty. Set product quantities."),
                 QStringLiteral("当前模盘为空。请设置产品待装数量。"),
                 {},
                 {},
                 {},
                 QStringLiteral("DualSphereGreedyV4/fast/Tightness")});
    // This row has two faults, a missing diameter and two molds against one quantity. The expected
    // status therefore fixes which check runs first.
    s.push_back({"no spider diameter comes before the list lengths",
                 noDiameter,
                 {Small(), Small("B")},
                 {1},
                 {},
                 SolveStatus::NoSpiderDiameter,
                 false,
                 QStringLiteral("The selected arm is missing spider diameter data."),
                 QStringLiteral("所选模盘缺少直径数据。"),
                 {},
                 {{LayoutIssueCode::InvalidInput, -1, 1}},
                 {},
                 QStringLiteral("DualSphereGreedyV4/fast/Tightness")});
    // The zero width belongs to the second mold, so the issue must name index 1 and not the first
    // mold in the list.
    s.push_back({"invalid footprint",
                 StraightArm(),
                 {Small(), Mold("Flat", 0, 300, 300, 20)},
                 {1, 1},
                 {},
                 SolveStatus::InvalidFootprint,
                 false,
                 QStringLiteral("One selected product has missing or invalid mold footprint dimensions."),
                 QStringLiteral("所选产品中有模具占地尺寸缺失或无效。"),
                 {},
                 {{LayoutIssueCode::InvalidInput, 1, 1}},
                 {},
                 QStringLiteral("DualSphereGreedyV4/fast/Tightness")});
    // A (weight 0) has the larger area, so it comes first in base order and decides.
    s.push_back({"invalid weight decided by base order",
                 StraightArm(),
                 {Mold("A", 400, 300, 300, 0), Mold("B", 0, 300, 300, 10)},
                 {1, 1},
                 {},
                 SolveStatus::InvalidWeight,
                 false,
                 QStringLiteral("One selected product has missing or invalid mold weight."),
                 QStringLiteral("所选产品中有模具重量缺失或无效。"),
                 {},
                 {{LayoutIssueCode::InvalidInput, 0, 1}},
                 {},
                 QStringLiteral("DualSphereGreedyV4/fast/Tightness")});
    // Past the heaviest mold a plant may enter, a weight is no weight: summed, 1e308 kg would read as
    // an overloaded arm on an arm without a load limit.
    s.push_back({"a weight past the heaviest mold is invalid",
                 StraightArm(),
                 {Small(), Mold("Huge", 300, 300, 300, 1e308)},
                 {1, 1},
                 {},
                 SolveStatus::InvalidWeight,
                 false,
                 QStringLiteral("One selected product has missing or invalid mold weight."),
                 QStringLiteral("所选产品中有模具重量缺失或无效。"),
                 {},
                 {{LayoutIssueCode::InvalidInput, 1, 1}},
                 {},
                 QStringLiteral("DualSphereGreedyV4/fast/Tightness")});
    // The same lists as in the missing-diameter row, now with a complete arm, so that the length
    // check is the one that answers.
    s.push_back({"list lengths differ",
                 StraightArm(),
                 {Small(), Small("B")},
                 {1},
                 {},
                 SolveStatus::ListLengthsDiffer,
                 false,
                 QStringLiteral("The mold list and requested quantity list have different lengths."),
                 QStringLiteral("模具列表与待装数量列表数量不一致。"),
                 {},
                 {{LayoutIssueCode::InvalidInput, -1, 1}},
                 {},
                 QStringLiteral("DualSphereGreedyV4/fast/Tightness")});
    // Small is copy 0 and gets placed; Tall is copy 1 and is the only one left over.
    s.push_back(
        {"envelope only",
         StraightArm(),
         {Small(), Tall()},
         {1, 1},
         {},
         SolveStatus::Envelope,
         false,
         QStringLiteral("Some molds exceed the current rotation envelope after height is considered."),
         QStringLiteral("部分模具在考虑高度后超出当前加热室回转空间允许范围。"),
         {QStringLiteral("Unplaced 1: height and footprint exceed the current rotation envelope."),
          QStringLiteral("Tall x1: height and footprint exceed the rotation envelope."), kPriorityDualEn},
         {{LayoutIssueCode::RotationEnvelope, 1, 1}},
         {1},
         QStringLiteral("DualSphereGreedyV4/fast/Tightness")});
    // The copies merge into one issue with count 3, while the unplaced list still names them one
    // by one.
    s.push_back(
        {"three envelope copies keep their copy numbers",
         StraightArm(),
         {Tall()},
         {3},
         {},
         SolveStatus::Envelope,
         false,
         QStringLiteral("Some molds exceed the current rotation envelope after height is considered."),
         QStringLiteral("部分模具在考虑高度后超出当前加热室回转空间允许范围。"),
         {QStringLiteral("Unplaced 3: height and footprint exceed the current rotation envelope."),
          QStringLiteral("Tall x3: height and footprint exceed the rotation envelope."), kPriorityDualEn},
         {{LayoutIssueCode::RotationEnvelope, 0, 3}},
         {0, 1, 2},
         QStringLiteral("DualSphereGreedyV4/fast/Tightness")});
    // Copies 0 and 1 take one spider each, which leaves copy 2.
    s.push_back(
        {"no room",
         StraightArm(),
         {Big()},
         {3},
         {},
         SolveStatus::NoRoom,
         false,
         QStringLiteral(
             "Remaining dual-spider space is insufficient, so only some requested molds were placed."),
         QStringLiteral("当前双盘剩余位置不足，只能装入部分待装模具。"),
         {QStringLiteral(
              "Unplaced 1: remaining upper/lower spider space is insufficient. Try reducing quantity "
              "or choosing a larger machine."),
          QStringLiteral("Big x1: remaining upper/lower spider space is insufficient."), kPriorityDualEn},
         {{LayoutIssueCode::NoRoom, 0, 1}},
         {2},
         QStringLiteral("DualSphereGreedyV4/fast/Tightness")});
    // Big owns copies 0 to 2 and Tall owns copy 3. The unplaced list starts with the envelope copy
    // 3 and then gives copy 2, while the issues start with Big because both counts are 1 and names
    // break the tie.
    s.push_back(
        {"envelope and no room",
         StraightArm(),
         {Big(), Tall()},
         {3, 1},
         {},
         SolveStatus::EnvelopeAndNoRoom,
         false,
         QStringLiteral(
             "Some molds exceed the rotation envelope; the rest lack remaining dual-spider space."),
         QStringLiteral("部分模具超出回转球允许范围，其余未装模具则因当前双盘剩余位置不足。"),
         {QStringLiteral("Unplaced 2: 1 exceed the rotation envelope, 1 lack remaining dual-spider space."),
          QStringLiteral("Big x1: remaining upper/lower spider space is insufficient."),
          QStringLiteral("Tall x1: height and footprint exceed the rotation envelope."), kPriorityDualEn},
         {{LayoutIssueCode::NoRoom, 0, 1}, {LayoutIssueCode::RotationEnvelope, 1, 1}},
         {3, 2},
         QStringLiteral("DualSphereGreedyV4/fast/Tightness")});
    // The move names mold index 5 in a request with one mold. The issue repeats that index as
    // given, and the strategy gains the word Constrained because a manual move is present.
    s.push_back({"manual move without a pending copy",
                 StraightArm(),
                 {Small()},
                 {1},
                 {ManualMove{5, -1, false, SpiderSide::Upper, 0, 0, ManualMoveKind::KeepOnSpider}},
                 SolveStatus::ManualMoveFailed,
                 false,
                 QStringLiteral("Could not find the manually moved mold in the pending mold list."),
                 QStringLiteral("无法从待装模具中找到指定手动移动对象。"),
                 {},
                 {{LayoutIssueCode::ManualMoveFailed, 5, 1}},
                 {},
                 QStringLiteral("DualSphereGreedyV4Constrained/fast/Tightness")});
    // The mold itself would fit; the move fails because this arm has no lower spider to put it on.
    s.push_back({"offset arm move to the lower spider",
                 OffsetArm(),
                 {Small()},
                 {1},
                 {ManualMove{0, -1, false, SpiderSide::Lower, 0, 0, ManualMoveKind::KeepOnSpider}},
                 SolveStatus::ManualMoveFailed,
                 false,
                 QStringLiteral(
                     "Offset Arm single-spider mode does not support assigning a mold to the lower spider."),
                 QStringLiteral("OffsetArm 单盘模盘不支持把模具指定到下盘。"),
                 {},
                 {{LayoutIssueCode::ManualMoveFailed, 0, 1}},
                 {},
                 QStringLiteral("SingleOffsetArmGreedyV1Constrained/fast/Tightness")});
    // Two copies weigh 80 kg and a third would make 120 kg, over the 100 kg limit. Space is not
    // short, so the load gets its own status here.
    s.push_back({"arm load only",
                 StraightArm(100.0),
                 {Small("M40", 40.0)},
                 {3},
                 {},
                 SolveStatus::ArmLoad,
                 false,
                 QStringLiteral(
                     "The arm load weight budget is insufficient, so only some requested molds were placed."),
                 QStringLiteral("工作臂承载重量不足，只能装入部分待装模具。"),
                 {QStringLiteral("Unplaced 1: would exceed the arm maximum load weight."),
                  QStringLiteral("M40 x1: would exceed the arm maximum load weight."), kPriorityDualEn},
                 {{LayoutIssueCode::ArmLoad, 0, 1}},
                 {2},
                 QStringLiteral("DualSphereGreedyV4/fast/Tightness")});
    // Big's third copy finds no room; Heavy is refused by the load: the space text wins.
    s.push_back(
        {"load and no room",
         StraightArm(250.0),
         {Big(), Mold("Heavy", 300, 300, 300, 160)},
         {3, 1},
         {},
         SolveStatus::NoRoom,
         false,
         QStringLiteral(
             "Remaining dual-spider space is insufficient, so only some requested molds were placed."),
         QStringLiteral("当前双盘剩余位置不足，只能装入部分待装模具。"),
         {QStringLiteral("Unplaced 2: 1 would exceed the arm maximum load weight."),
          QStringLiteral(
              "Unplaced 2: remaining upper/lower spider space is insufficient. Try reducing quantity "
              "or choosing a larger machine."),
          QStringLiteral("Big x1: remaining upper/lower spider space is insufficient."),
          QStringLiteral("Heavy x1: would exceed the arm maximum load weight."), kPriorityDualEn},
         {{LayoutIssueCode::NoRoom, 0, 1}, {LayoutIssueCode::ArmLoad, 1, 1}},
         {},
         QStringLiteral("DualSphereGreedyV4/fast/Tightness")});
    // Tall goes to the envelope, and of the three M40 copies the third is refused at 120 kg. The
    // envelope decides the status, and the load appears only in the notes and issues. Both opening
    // notes use the total of 2 unplaced copies.
    s.push_back(
        {"envelope and load",
         StraightArm(100.0),
         {Tall(), Small("M40", 40.0)},
         {1, 3},
         {},
         SolveStatus::Envelope,
         false,
         QStringLiteral("Some molds exceed the current rotation envelope after height is considered."),
         QStringLiteral("部分模具在考虑高度后超出当前加热室回转空间允许范围。"),
         {QStringLiteral("Unplaced 2: 1 would exceed the arm maximum load weight."),
          QStringLiteral("Unplaced 2: height and footprint exceed the current rotation envelope."),
          QStringLiteral("M40 x1: would exceed the arm maximum load weight."),
          QStringLiteral("Tall x1: height and footprint exceed the rotation envelope."), kPriorityDualEn},
         {{LayoutIssueCode::ArmLoad, 1, 1}, {LayoutIssueCode::RotationEnvelope, 0, 1}},
         {},
         QStringLiteral("DualSphereGreedyV4/fast/Tightness")});
    // One copy fills the single spider, so copy 1 is left. The closing note is the single-spider
    // text, although the lines about missing space use the same wording as for two spiders.
    s.push_back(
        {"offset arm no room",
         OffsetArm(),
         {Mold("Wide", 1000, 900, 300, 40)},
         {2},
         {},
         SolveStatus::NoRoom,
         false,
         QStringLiteral(
             "Remaining Offset Arm single-spider space is insufficient, so only some requested molds "
             "were placed."),
         QStringLiteral("OffsetArm 单盘剩余位置不足，只能装入部分待装模具。"),
         {QStringLiteral(
              "Unplaced 1: remaining upper/lower spider space is insufficient. Try reducing quantity "
              "or choosing a larger machine."),
          QStringLiteral("Wide x1: remaining upper/lower spider space is insufficient."), kPrioritySingleEn},
         {{LayoutIssueCode::NoRoom, 0, 1}},
         {1},
         QStringLiteral("SingleOffsetArmGreedyV1/fast/Tightness")});
    // This arm needs a far taller mold than the straight arm before its envelope refuses one,
    // hence 1600 mm instead of 750 mm.
    s.push_back({"offset arm envelope",
                 OffsetArm(),
                 {Small(), Mold("Tower", 400, 300, 1600, 30)},
                 {1, 1},
                 {},
                 SolveStatus::Envelope,
                 false,
                 QStringLiteral("Some molds exceed the Offset Arm envelope after height is considered."),
                 QStringLiteral("部分模具在考虑高度后超出 OffsetArm 空间包络允许范围。"),
                 {},
                 {{LayoutIssueCode::RotationEnvelope, 1, 1}},
                 {1},
                 QStringLiteral("SingleOffsetArmGreedyV1/fast/Tightness"),
                 false});
    // Tower comes before Wide in the issues although it is second in the request, since both have
    // count 1 and names break the tie.
    s.push_back(
        {"offset arm envelope and no room",
         OffsetArm(),
         {Mold("Wide", 1000, 900, 300, 40), Mold("Tower", 400, 300, 1600, 30)},
         {2, 1},
         {},
         SolveStatus::EnvelopeAndNoRoom,
         false,
         QStringLiteral(
             "Some molds exceed the Offset Arm envelope; the rest lack remaining single-spider space."),
         QStringLiteral("部分模具超出 OffsetArm 空间包络允许范围，其余未装模具则因单盘剩余位置不足。"),
         {},
         {{LayoutIssueCode::RotationEnvelope, 1, 1}, {LayoutIssueCode::NoRoom, 0, 1}},
         {},
         QStringLiteral("SingleOffsetArmGreedyV1/fast/Tightness"),
         false});
    return s;
}

class AttemptScenario : public ::testing::TestWithParam<Scenario> {};

TEST_P(AttemptScenario, StatusReasonNotesIssuesAndCopies)
{
    const Scenario& sc = GetParam();
    // Language may change the texts but not the status, feasibility, strategy or issues, so those
    // are compared in both passes.
    for (const bool chinese : {false, true}) {
        const SolveOptions options = chinese ? Chinese() : English();
        const LayoutResult r = SolveLayoutAttempt(sc.molds, sc.quantities, sc.arm, sc.moves,
                                                  SequenceVariant::Tightness, options, nullptr);
        SCOPED_TRACE(sc.name);
        EXPECT_EQ(r.resultCode, sc.status);
        EXPECT_EQ(r.feasible, sc.feasible);
        EXPECT_EQ(r.reason, chinese ? sc.reasonZh : sc.reasonEn);
        EXPECT_EQ(r.strategy, sc.strategy);
        EXPECT_EQ(r.searchModeName, QStringLiteral("fast"));
        EXPECT_EQ(r.issues, sc.issues);
        // Some rows leave copies unplaced without listing them, so an empty expectation cannot be
        // read as nothing unplaced.
        if (!sc.unplaced.empty()) {
            EXPECT_EQ(r.unplacedMolds, sc.unplaced);
        }
        // Only the English notes are in the table; a separate test covers a Chinese set.
        if (!chinese && sc.checkNotes) {
            EXPECT_EQ(Notes(r), sc.notesEn);
        }
        // The full layout check is limited to statuses that promise a layout, as a faulty request
        // has no placements to verify.
        if (StatusHasLayout(sc.status)) {
            EXPECT_TRUE(FinalLayoutValid(r, sc.molds, sc.quantities, sc.arm, options));
        }
        // The count is written once the pending list is built: after the diameter and list checks.
        std::int32_t requested = 0;
        for (const std::int32_t q : sc.quantities)
            requested += q;
        // These two checks run before any copies are counted. Footprint, weight and manual-move
        // failures come later and therefore still report the full requested count.
        const bool beforePending =
            sc.status == SolveStatus::NoSpiderDiameter || sc.status == SolveStatus::ListLengthsDiffer;
        EXPECT_EQ(r.requestedCount, beforePending ? 0 : requested);
        if (beforePending || sc.status == SolveStatus::InvalidFootprint
            || sc.status == SolveStatus::InvalidWeight) {
            // Faults return without placements, figures or notes.
            EXPECT_EQ(r.placedCount, 0);
            EXPECT_TRUE(r.singlePlacements.empty());
            EXPECT_TRUE(r.notes.isEmpty());
            EXPECT_EQ(r.spiderArea, 0.0);
        }
        // A failed move leaves no layout behind on either arm type, so both the single and the
        // upper placements are checked.
        if (sc.status == SolveStatus::ManualMoveFailed) {
            EXPECT_TRUE(r.singlePlacements.empty());
            EXPECT_TRUE(r.upperPlacements.empty());
            EXPECT_TRUE(r.notes.isEmpty());
        }
    }
}

// GoogleTest accepts only letters, digits and underscores in these suffixes and needs them to be
// unique, so row names must still differ after the replacement. "no room" becomes "no_room", and a
// comma followed by a space becomes two underscores.
INSTANTIATE_TEST_SUITE_P(Statuses, AttemptScenario, ::testing::ValuesIn(Scenarios()),
                         [](const ::testing::TestParamInfo<Scenario>& paramInfo) {
                             std::string name;
                             // The cast matters because isalnum is undefined for negative values,
                             // which a plain char can hold.
                             for (const char c : std::string(paramInfo.param.name))
                                 name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
                             return name;
                         });

// Of three 40 kg copies two fit under 100 kg, so one is refused by the load, and both copies of B
// exceed the envelope. B x2 precedes A x1 because its count is larger, which shows that the name
// only breaks ties.
TEST(SolveAttempt, ChineseNotesOfAPartialResult)
{
    const std::vector<MoldRecord> molds{Tall("B"), Small("A", 40.0)};
    const std::vector<std::int32_t> qty{2, 3};
    const LayoutResult r = SolveLayoutAttempt(molds, qty, StraightArm(100.0), {}, SequenceVariant::Tightness,
                                              Chinese(), nullptr);
    EXPECT_EQ(r.resultCode, SolveStatus::Envelope);
    EXPECT_EQ(Notes(r), (std::vector<QString>{
                            QStringLiteral("未装 3 件，其中 1 件超过工作臂最大承载重量。"),
                            QStringLiteral("未装 3 件：高度/尺寸叠加后超出当前加热室回转空间允许范围。"),
                            QStringLiteral("B x2：高度/尺寸叠加后超出回转球允许范围。"),
                            QStringLiteral("A x1：超过工作臂最大承载重量。"), kPriorityDualZh}));
}

// The arm's own figures must be filled in even when nothing is requested, while figures taken from
// a mold stay zero.
TEST(SolveAttempt, EmptyRequestHasTheFiguresOfAnEmptyLayout)
{
    const std::vector<MoldRecord> molds{Small()};
    const LayoutResult r = SolveLayoutAttempt(molds, std::vector<std::int32_t>{0}, StraightArm(), {},
                                              SequenceVariant::Tightness, English(), nullptr);
    EXPECT_EQ(r.requestedCount, 0);
    EXPECT_EQ(r.placedCount, 0);
    EXPECT_EQ(r.moldHalfDiagonal, 0.0);
    EXPECT_EQ(r.spiderRadius, 1000 * kMm);
    EXPECT_EQ(r.envelopeRadius, 1200 * kMm);
    EXPECT_EQ(r.centerDeadHeight, 900 * kMm);
    // The area is in square millimetres, pi x 1000², while the lengths above are in units of kMm.
    // The tolerance absorbs floating-point rounding.
    EXPECT_NEAR(r.spiderArea, 3141592.6535, 1e-3);
    EXPECT_TRUE(r.issues.empty());
    EXPECT_TRUE(r.notes.isEmpty());
}

// Covers the strategy parts that the table leaves out: the deep and balanced modes, other variants
// and the optional PolarRing ending.
TEST(SolveAttempt, StrategyTextOfEveryPart)
{
    SolveOptions options = English();
    options.searchMode = SearchMode::Deep;
    options.qUsePolarRings = true;
    const std::vector<MoldRecord> molds{Small()};
    const std::vector<std::int32_t> qty{2};
    // The upper side is valid on both arms, so the same move serves both runs; a lower one would
    // fail on the offset arm.
    const std::vector<ManualMove> moves{
        {0, -1, false, SpiderSide::Upper, 0, 0, ManualMoveKind::KeepOnSpider}};
    LayoutResult r =
        SolveLayoutAttempt(molds, qty, OffsetArm(), moves, SequenceVariant::VnsWindow7, options, nullptr);
    EXPECT_EQ(r.strategy, QStringLiteral("SingleOffsetArmGreedyV1Constrained/deep/VnsWindow7/PolarRing"));
    EXPECT_EQ(r.searchModeName, QStringLiteral("deep"));
    EXPECT_EQ(r.resultCode, SolveStatus::AllPlaced);
    // A complete result with manual moves carries only the manual-edit note.
    EXPECT_EQ(Notes(r),
              (std::vector<QString>{QStringLiteral(
                  "Manual edit strategy: keep the specified Offset Arm single-spider constraints, then "
                  "repack the remaining molds.")}));

    // The options object is reused, so the ring flag has to be cleared for the PolarRing ending to
    // disappear.
    options.searchMode = SearchMode::Balanced;
    options.qUsePolarRings = false;
    r = SolveLayoutAttempt(molds, qty, StraightArm(), moves, SequenceVariant::EdgeSeed, options, nullptr);
    EXPECT_EQ(r.strategy, QStringLiteral("DualSphereGreedyV4Constrained/balanced/EdgeSeed"));
    EXPECT_EQ(Notes(r),
              (std::vector<QString>{QStringLiteral(
                  "Manual edit strategy: keep the specified upper/lower spider constraints, then repack the "
                  "remaining molds.")}));
    EXPECT_TRUE(FinalLayoutValid(r, molds, qty, StraightArm(), options));
}

// Pins the numeric ids to their names, so reordering or inserting a variant shows up here. Ids
// just outside 0 to 15 fall back to Tightness.
TEST(SolveAttempt, VariantNamesAndStatusCodes)
{
    const char* names[] = {"Tightness",
                           "Area",
                           "Balance",
                           "LongSide",
                           "SmallArea",
                           "Loose",
                           "Light",
                           "AlternatingArea",
                           "VnsTightSwap",
                           "EvoSmallBias",
                           "CompactTightness",
                           "GridContact",
                           "EdgeSeed",
                           "VnsWindow3",
                           "VnsWindow5",
                           "VnsWindow7"};
    for (int v = 0; v < 16; ++v)
        EXPECT_EQ(SequenceVariantName(SequenceVariantFromId(v)), QString::fromLatin1(names[v]));
    EXPECT_EQ(SequenceVariantName(SequenceVariantFromId(16)), QStringLiteral("Tightness"));
    EXPECT_EQ(SequenceVariantName(SequenceVariantFromId(-1)), QStringLiteral("Tightness"));
    // The first argument says that copies exceed the envelope, the second that copies lack room.
    // No combination gives ArmLoad, so that status has to be chosen outside this function.
    EXPECT_EQ(UnplacedStatusCode(true, true), SolveStatus::EnvelopeAndNoRoom);
    EXPECT_EQ(UnplacedStatusCode(true, false), SolveStatus::Envelope);
    EXPECT_EQ(UnplacedStatusCode(false, true), SolveStatus::NoRoom);
    EXPECT_EQ(UnplacedStatusCode(false, false), SolveStatus::NoRoom);
}

// Runs 64 attempts: two arms, sixteen variants, with and without polar rings. It checks rules that
// must hold for each layout rather than fixed positions, so a variant may change its packing
// without breaking the test.
TEST(SolveAttempt, EveryVariantAndRoadGivesAValidLayout)
{
    const std::vector<MoldRecord> molds{Mold("Tank", 600, 400, 300, 45),
                                        Mold("Drum", 450, 450, 500, 60, true),
                                        Mold("Cube", 300, 300, 200, 15), Tall()};
    const std::vector<std::int32_t> qty{3, 3, 5, 1};
    SolveOptions options = English();
    options.clearanceMin = 30 * kMm;
    options.clearanceTarget = 40 * kMm;
    options.searchMode = SearchMode::Deep;
    // The call comes after the mode and clearances are set because it works on the options as they
    // stand.
    ApplySearchModeFloors(options);
    for (const ArmModel& arm : {StraightArm(600.0), OffsetArm(400.0)}) {
        for (std::int32_t v = 0; v < 16; ++v) {
            for (const bool rings : {false, true}) {
                SolveOptions attemptOptions = options;
                attemptOptions.qUsePolarRings = rings;
                // Set up before the attempt with the same clearances, and alive until the end of
                // the loop body, so it also spans the validity check.
                SolverContextScope scope(nullptr, SolveClearanceOf(options));
                const LayoutResult r = SolveLayoutAttempt(molds, qty, arm, {}, SequenceVariantFromId(v),
                                                          attemptOptions, nullptr);
                SCOPED_TRACE(r.strategy.toStdString());
                EXPECT_TRUE(FinalLayoutValid(r, molds, qty, arm, options));
                EXPECT_EQ(r.requestedCount, 12);
                EXPECT_GT(r.placedCount, 0);
                EXPECT_NE(r.resultCode, SolveStatus::AllPlaced);  // the tall copy never fits
                // Half the diagonal of the 600 x 400 mm footprint: sqrt(600² + 400²) / 2 = 360.555
                // mm.
                EXPECT_NEAR(r.moldHalfDiagonal, 360.5551, 1e-3);  // the tank comes first in base order
            }
        }
    }
}

// Solves the same request twice, differing only in feasibilityOnly. Both runs must place
// everything, so the difference in positions comes from the skipped passes and not from a
// different number of copies.
TEST(SolveAttempt, FeasibilityOnlySkipsThePostPassesOnceEverythingIsPlaced)
{
    // The compaction spreads two copies apart; without it the first pass leaves them as placed.
    const std::vector<MoldRecord> molds{Small()};
    const std::vector<std::int32_t> qty{3};
    SolveOptions options = English();
    const LayoutResult full =
        SolveLayoutAttempt(molds, qty, OffsetArm(), {}, SequenceVariant::Tightness, options, nullptr);
    options.feasibilityOnly = true;
    const LayoutResult quick =
        SolveLayoutAttempt(molds, qty, OffsetArm(), {}, SequenceVariant::Tightness, options, nullptr);
    // Asserted before the positions are read, because front() on an empty list is undefined.
    ASSERT_EQ(quick.resultCode, SolveStatus::AllPlaced);
    ASSERT_EQ(full.resultCode, SolveStatus::AllPlaced);
    EXPECT_EQ(quick.singlePlacements.front().x, 0);  // the first copy stays at the centre
    EXPECT_EQ(quick.singlePlacements.front().y, 0);
    EXPECT_NE(quick.singlePlacements, full.singlePlacements);
}

// A quantity far beyond what the arm holds: bounded work, every copy still accounted for.
TEST(SolveAttempt, HugeQuantityIsAnsweredWithoutExpandingEveryCopy)
{
    // The total of 2000000002 still fits a signed 32-bit count, whose maximum is 2147483647.
    const std::vector<MoldRecord> molds{Big(), Small("C")};
    const std::vector<std::int32_t> qty{2000000000, 2};
    SolveOptions options = English();
    const LayoutResult r = RunLayoutSearchUnconstrainedWithClearance(molds, qty, StraightArm(), options);
    EXPECT_EQ(r.resultCode, SolveStatus::NoRoom);
    EXPECT_EQ(r.requestedCount, 2000000002);
    EXPECT_GT(r.placedCount, 0);
    // The list of copy numbers is cut at a fixed length, so it cannot show the true total; the
    // note and the issue counts below carry it instead.
    ASSERT_EQ(r.unplacedMolds.size(), static_cast<std::size_t>(kMaxListedUnplacedCopies));
    std::set<std::int32_t> distinct(r.unplacedMolds.begin(), r.unplacedMolds.end());
    // Equal sizes mean that no copy number is listed twice.
    EXPECT_EQ(distinct.size(), r.unplacedMolds.size());
    const std::int64_t unplaced = 2000000002LL - r.placedCount;
    EXPECT_EQ(r.unplacedMolds.front() >= 0, true);
    EXPECT_EQ(r.notes.front(),
              QStringLiteral("Unplaced %1: remaining upper/lower spider space is insufficient. Try "
                             "reducing quantity or choosing a larger machine.")
                  .arg(unplaced));
    // Summed in 64 bits over both molds, because the remainder may be split between two issues.
    std::int64_t issueSum = 0;
    for (const LayoutIssue& issue : r.issues) {
        EXPECT_EQ(issue.code, LayoutIssueCode::NoRoom);
        issueSum += issue.count;
    }
    EXPECT_EQ(issueSum, unplaced);
    EXPECT_TRUE(PassesPlacementRules(r, molds, StraightArm(), 0));
}

// Here the quantities are small enough for the unplaced list to be complete, so placed and listed
// copies must add up to 20. At zero clearance a 900 x 900 mm footprint is capped at 8 copies,
// fewer than the 12 requested of A alone.
TEST(SolveAttempt, QuantityBeyondTheCapStillAccountsForEveryCopy)
{
    // Copies of A and C share one footprint and so one cap.
    const std::vector<MoldRecord> molds{Big("A"), Mold("B", 800, 800, 300, 20), Big("C")};
    const std::vector<std::int32_t> qty{12, 3, 5};
    const SolveOptions options = English();
    const LayoutResult r = RunLayoutSearchUnconstrainedWithClearance(molds, qty, StraightArm(), options);
    EXPECT_EQ(r.requestedCount, 20);
    EXPECT_EQ(r.resultCode, SolveStatus::NoRoom);
    EXPECT_TRUE(FinalLayoutValid(r, molds, qty, StraightArm(), options));
    EXPECT_EQ(r.unplacedMolds.size() + static_cast<std::size_t>(r.placedCount), 20u);
}

// Copies beyond the cap must take over the envelope reason of the copies that were tried.
// Reporting them as lacking room would change the status and split the single issue of 1000000000.
TEST(SolveAttempt, HugeQuantityOfAMoldThatFitsNowhereKeepsTheEnvelopeReason)
{
    const std::vector<MoldRecord> molds{Tall()};
    const std::vector<std::int32_t> qty{1000000000};
    const LayoutResult r = RunLayoutSearchUnconstrainedWithClearance(molds, qty, StraightArm(), English());
    EXPECT_EQ(r.resultCode, SolveStatus::Envelope);
    EXPECT_EQ(r.issues, (std::vector<LayoutIssue>{{LayoutIssueCode::RotationEnvelope, 0, 1000000000}}));
    EXPECT_EQ(
        r.notes.front(),
        QStringLiteral("Unplaced 1000000000: height and footprint exceed the current rotation envelope."));
    EXPECT_EQ(r.unplacedMolds.size(), static_cast<std::size_t>(kMaxListedUnplacedCopies));
}

TEST(SolveAttempt, CopyCapNeverBindsBelowWhatFits)
{
    // The area bound with clearance: a 400 x 300 mm footprint in a 936.749 mm limit.
    const MoldRecord m = Small();
    // The limit is given in thousandths of a millimetre, so 936749 means 936.749 mm.
    const std::int64_t straight = MaxCopiesOnArm(m, 936749, 0, false);
    // The circle's area over the footprint's area is about 22.97, cut to 22; one more makes 23 per
    // spider and 46 for both. The added copy keeps the bound above what the area alone allows.
    EXPECT_EQ(straight, 2 * (static_cast<std::int64_t>(3.14159265358979 * 936.749 * 936.749 / 120000.0) + 1));
    EXPECT_EQ(MaxCopiesOnArm(m, 936749, 0, true) * 2, straight);
    // Clearance makes each copy claim more area, so the cap must drop.
    EXPECT_LT(MaxCopiesOnArm(m, 936749, 100 * kMm, true), MaxCopiesOnArm(m, 936749, 0, true));
    // A negative limit means that the mold fits at no position, so the cap is 0 and not the 1 that
    // the added copy would give.
    EXPECT_EQ(MaxCopiesOnArm(m, -1, 0, false), 0);
}

// There is no separate memory status: the code is InvalidRequest with an issue for the whole
// request, and only the reason text tells the two apart.
TEST(SolveAttempt, OutOfMemoryResultIsAStatusNotAnException)
{
    const LayoutResult r = MakeOutOfMemoryResult(English());
    EXPECT_FALSE(r.feasible);
    EXPECT_EQ(r.resultCode, SolveStatus::InvalidRequest);
    EXPECT_EQ(r.reason, QStringLiteral("Not enough memory to complete the solve."));
    EXPECT_EQ(r.issues, (std::vector<LayoutIssue>{{LayoutIssueCode::InvalidInput, -1, 1}}));
    EXPECT_EQ(MakeOutOfMemoryResult(Chinese()).reason, QStringLiteral("可用内存不足，无法完成本次求解。"));
}

}  // namespace

namespace {

// At zero clearance the shared cap is 2 x (3 + 1) = 8 copies, so 40 copies of A would leave none
// for C. The pinned copy must be expanded in spite of that, or the move would fail with no pending
// copy to match.
TEST(SolveAttempt, CappedRequestStillExpandsTheCopiesManualMovesName)
{
    // A and C share one footprint; A's quantity alone uses up the cap of that footprint, yet the
    // move of a C copy must find one.
    const std::vector<MoldRecord> molds{Big("A"), Big("C")};
    const std::vector<std::int32_t> qty{40, 3};
    const std::vector<ManualMove> moves{
        {1, -1, false, SpiderSide::Lower, 0, 0, ManualMoveKind::KeepOnSpider}};
    const LayoutResult r =
        SolveLayoutAttempt(molds, qty, StraightArm(), moves, SequenceVariant::Tightness, English(), nullptr);
    EXPECT_EQ(r.resultCode, SolveStatus::NoRoom);
    // Checked first so that an empty lower spider ends the test instead of reading front() of an
    // empty list.
    ASSERT_FALSE(r.lowerPlacements.empty());
    EXPECT_EQ(r.lowerPlacements.front().moldIndex, 1);  // the pinned copy comes first
    // The count covers all 40 + 3 requested copies, not just those expanded under the cap.
    EXPECT_EQ(r.requestedCount, 43);
    EXPECT_TRUE(CheckCopiesAccounted(r, molds, qty));
    EXPECT_TRUE(PassesPlacementRules(r, molds, StraightArm(), 0));
}

}  // namespace
