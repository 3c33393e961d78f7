/*
 * Exercises the way from a layout request, a begin state plus mold ids to add and remove, to a
 * LayoutResult, using small catalogs built in memory. A request is validated first; one that
 * passes becomes a target list, the begin ids that were not removed followed by the added ones,
 * and the search places that list. Mold ids index the catalog while target positions index the
 * list, and many assertions pin down which of the two a field holds. Placed layouts are mostly
 * judged by FinalLayoutValid together with status and counts, since exact coordinates are rarely
 * fixed here. The empty-arm load check and the direct form, which takes molds and quantities
 * without a catalog, are covered too.
 */
#include "SearchFixtures.h"

#include "model/Catalog.h"
#include "solver/LayoutRequest.h"
#include "solver/SearchDriver.h"
#include "solver/SearchMemo.h"
#include "solver/SolveAttempt.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

// A catalog with one machine whose only slot holds the arm, and molds with ids 0..n-1:
// ids 0..7 are 400 x 300 mm copies of 50 kg; id 8 has no weight; id 9 is 900 x 900 mm.
struct CatalogFixture {
    MasterdataCatalog catalog;
    // Index returned by AddMachine; Request() hands it on as the machineId.
    std::int32_t machine = 0;

    explicit CatalogFixture(const ArmModel& arm)
    {
        // The arm has to be in the catalog before the slot is filled in, because the slot refers
        // to it by this index.
        const std::int32_t armIndex = AddArm(catalog, arm);
        CatalogMachine m;
        m.name = QStringLiteral("PageLayoutMachine");
        m.enabled = true;
        m.armSlots.push_back({QStringLiteral("A"), 0, armIndex, true});
        machine = AddMachine(catalog, m);
        // Ids follow the order of insertion, and the tests use them as literals and as subscripts
        // into the mold list. A mold added before or between these would shift the ids that the
        // tests name; new ones belong at the end.
        for (int i = 0; i < 8; ++i)
            AddMold(catalog, Mold("P", 400, 300, 300, 50));
        AddMold(catalog, Mold("Weightless", 400, 300, 300, 0));
        AddMold(catalog, Mold("Big", 900, 900, 300, 80));
    }

    // The options are built from the address of this fixture's catalog, so the fixture must
    // outlive them. English is set because some tests compare solver texts word for word.
    SolveOptions Options() const
    {
        SolveOptions options = MakeDefaultSolveOptions(&catalog);
        options.qCn = UiLanguage::English;
        return options;
    }

    // Builds a request for the fixture's only machine. Nothing is checked here, so tests can pass
    // unknown, duplicate or contradictory ids and let the solver refuse them.
    LayoutRequest Request(std::vector<RequestPlacement> begin, std::vector<std::int32_t> add,
                          std::vector<std::int32_t> remove) const
    {
        LayoutRequest request;
        request.machineId = machine;
        // Counts slots within the machine, not arms in the catalog. With one slot, 0 is the only
        // valid value.
        request.armIndex = 0;
        request.begin = std::move(begin);
        request.add = std::move(add);
        request.remove = std::move(remove);
        return request;
    }
};

// The parameters are ordered by how often tests set them, which differs from the field order of
// RequestPlacement: rotation and side come before x and y there. At(5) therefore means id 5 at the
// centre of the upper spider, unrotated.
RequestPlacement At(std::int32_t id, Length x = 0, Length y = 0, SpiderSide side = SpiderSide::Upper,
                    bool rotated = false)
{
    return RequestPlacement{id, rotated, side, x, y};
}

// The target list's molds, one copy each, as the search saw them.
struct TargetMolds {
    // Both lists run parallel and are indexed by target position, the same numbering that
    // PlacedMold::moldIndex uses.
    std::vector<MoldRecord> molds;
    std::vector<std::int32_t> quantities;
};

// The ids must be given in target order, kept begin molds first and then the additions, or
// FinalLayoutValid would match placements to the wrong molds. Begin {6} with add {2} is written
// {6, 2}. An id outside the catalog is not caught here.
TargetMolds MoldsOf(const MasterdataCatalog& catalog, std::initializer_list<std::int32_t> target)
{
    TargetMolds t;
    for (const std::int32_t id : target) {
        t.molds.push_back(catalog.molds.molds[static_cast<std::size_t>(id)]);
        t.quantities.push_back(1);
    }
    return t;
}

// Checks the whole shape of a refused request: besides the status and message, nothing from a
// search may show. The requested count is 0 even when the request listed molds to add, because it
// is refused before a target is counted.
void ExpectRequestFailure(const LayoutResult& r, const char* message)
{
    EXPECT_FALSE(r.feasible);
    EXPECT_EQ(r.resultCode, SolveStatus::InvalidRequest);
    EXPECT_EQ(r.reason, QString::fromLatin1(message));
    // An index of -1 ties the issue to no particular mold, since the request as a whole is
    // refused.
    EXPECT_EQ(r.issues, (std::vector<LayoutIssue>{{LayoutIssueCode::InvalidInput, -1, 1}}));
    EXPECT_TRUE(r.strategy.isEmpty());
    EXPECT_TRUE(r.requestPlacements.empty());
    EXPECT_EQ(r.requestedCount, 0);
    EXPECT_EQ(r.spiderRadius, 0);
}

// Each case but the last breaks one rule and expects the message for it; the last breaks two, to
// fix which check comes first.
TEST(LayoutRequest, ValidationsInOrderWithTheirMessages)
{
    const CatalogFixture f(StraightArm());
    const SolveOptions options = f.Options();
    struct Case {
        LayoutRequest request;
        const char* message;
    };
    LayoutRequest badMachine = f.Request({}, {0}, {});
    badMachine.machineId = -1;
    LayoutRequest badSlot = f.Request({}, {0}, {});
    badSlot.armIndex = 1;  // equals the slot count
    LayoutRequest negativeSlot = f.Request({}, {0}, {});
    negativeSlot.armIndex = -1;
    // The fixture's ids end at 9, so 50, 70, 99 and -1 are unknown. Duplicates go by id alone:
    // At(5) and At(5, 1) lie at different places and still clash. The messages are compared
    // exactly, so rewording one in the solver means changing it here.
    const Case cases[] = {
        {badMachine, "layout request references an unknown machine arm"},
        {badSlot, "layout request references an unknown machine arm"},
        {negativeSlot, "layout request references an unknown machine arm"},
        {f.Request({At(50)}, {}, {}), "begin state references an unknown iHvMold"},
        {f.Request({At(5), At(5, 1)}, {}, {}), "begin state contains duplicate iHvMold placements"},
        {f.Request({At(5)}, {-1}, {}), "load change add references an unknown iHvMold"},
        {f.Request({At(5)}, {7, 7}, {}), "load change contains duplicate add iHvMold"},
        {f.Request({At(5)}, {5}, {}), "load change adds an iHvMold already present in begin"},
        {f.Request({At(5)}, {7}, {70}), "load change remove references an unknown iHvMold"},
        {f.Request({At(5)}, {}, {5, 5}), "load change contains duplicate remove iHvMold"},
        {f.Request({At(5)}, {7}, {7}), "load change contains the same iHvMold in add and remove"},
        {f.Request({At(5)}, {}, {6}), "load change removes an iHvMold not present in begin"},
        // The first failing check decides: an unknown add id before a bad remove.
        {f.Request({At(5)}, {99}, {6}), "load change add references an unknown iHvMold"},
    };
    // The request messages are English whatever language the solver texts use.
    SolveOptions chinese = options;
    chinese.qCn = UiLanguage::Chinese;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        ExpectRequestFailure(SolveLayoutRequestUnconstrained(options, c.request), c.message);
        ExpectRequestFailure(SolveLayoutRequestUnconstrained(chinese, c.request), c.message);
    }

    // A slot naming an arm the catalog does not have.
    CatalogFixture broken(StraightArm());
    // The slot itself is valid, but only one arm was added, so index 4 leads nowhere. Validation
    // has to follow the slot into the arm list and not stop at the slot range.
    broken.catalog.machines.machines[0].armSlots[0].armIndex = 4;
    ExpectRequestFailure(SolveLayoutRequestUnconstrained(broken.Options(), broken.Request({}, {0}, {})),
                         "layout request references an unknown machine arm");
}

// A null catalog must be reported as an unknown machine arm by both entry points. The rest of the
// request is valid, so the catalog alone causes the refusal.
TEST(LayoutRequest, MissingCatalogIsTheFirstValidationMessage)
{
    const CatalogFixture f(StraightArm());
    SolveOptions options = f.Options();
    options.catalog = nullptr;
    ExpectRequestFailure(SolveLayoutRequestUnconstrained(options, f.Request({}, {0}, {})),
                         "layout request references an unknown machine arm");
    // The out result is filled in even though the call returns false, so a caller can read the
    // reason.
    LayoutResult out;
    EXPECT_FALSE(CheckEmptyArmLoadFeasibility(options, f.Request({}, {0}, {}), &out));
    EXPECT_EQ(out.resultCode, SolveStatus::InvalidRequest);
}

// These forms take no options and fall back on the catalog of the process. The expected message
// relies on that catalog holding no machine that the default request could name.
TEST(LayoutRequest, DefaultEntryPointsUseTheEmptyProcessCatalog)
{
    LayoutRequest request;
    request.add = {0};
    ExpectRequestFailure(SolveLayoutRequestDefault(request),
                         "layout request references an unknown machine arm");
    LayoutResult out;
    EXPECT_FALSE(CheckEmptyArmLoadFeasibilityDefault(request, &out));
    EXPECT_EQ(out.reason, QStringLiteral("layout request references an unknown machine arm"));
}

// Begin {5, 6} minus {5, 6} leaves an empty target, which counts as solved and not as an error.
// Both begin copies lost their place, so two are moved; nothing is placed, so nothing is changed.
// The empty strategy shows that no search result was reported.
TEST(LayoutRequest, EverythingRemovedIsAnEmptyFeasibleAnswer)
{
    const CatalogFixture f(StraightArm());
    const LayoutResult r =
        SolveLayoutRequestUnconstrained(f.Options(), f.Request({At(5), At(6)}, {}, {5, 6}));
    EXPECT_TRUE(r.feasible);
    EXPECT_EQ(r.resultCode, SolveStatus::AllPlaced);
    EXPECT_EQ(r.beginMovedCount, 2);
    EXPECT_EQ(r.changedCount, 0);
    EXPECT_TRUE(r.reason.isEmpty());
    EXPECT_TRUE(r.strategy.isEmpty());
    EXPECT_EQ(r.requestedCount, 0);
    EXPECT_EQ(r.placedCount, 0);
}

// Fixes what the two counters mean. beginMovedCount is the number of begin copies that are not
// where they were, and changedCount is the number of placements in the answer that the begin state
// did not hold in that form.
TEST(LayoutRequest, BeginStateCounts)
{
    const CatalogFixture f(StraightArm());
    const SolveOptions options = f.Options();
    // Target [5, 7]; the first copy of an empty arm lands at the centre of the upper spider, unrotated.
    const LayoutResult kept = SolveLayoutRequestUnconstrained(options, f.Request({At(5)}, {7}, {}));
    ASSERT_EQ(kept.resultCode, SolveStatus::AllPlaced);
    ASSERT_EQ(kept.requestPlacements.size(), 2u);
    const auto placedFive = std::find_if(kept.requestPlacements.begin(), kept.requestPlacements.end(),
                                         [](const RequestPlacement& p) { return p.moldId == 5; });
    ASSERT_NE(placedFive, kept.requestPlacements.end());
    // Equality covers side, rotation and both coordinates, so a copy that only turned counts as
    // moved. Either outcome is accepted, because where id 5 ends up next to id 7 is the search's
    // choice; only the counts have to agree with it.
    const bool fiveStayed = *placedFive == At(5);
    EXPECT_EQ(kept.beginMovedCount, fiveStayed ? 0 : 1);
    // Id 7 is new and always counts as changed: 1 if id 5 stayed, 2 if it moved as well.
    EXPECT_EQ(kept.changedCount, fiveStayed ? 1 : 2);

    // The same begin copy somewhere the solver does not put it: moved.
    const LayoutResult moved =
        SolveLayoutRequestUnconstrained(options, f.Request({At(5, 123456, 7)}, {7}, {}));
    EXPECT_EQ(moved.beginMovedCount, 1);
    // Id 5 at its new place and the added id 7 make two changes, while only id 5 was in the begin
    // state to be moved.
    EXPECT_EQ(moved.changedCount, 2);
    EXPECT_EQ(moved.requestedCount, 2);
    EXPECT_EQ(moved.placedCount, 2);
    EXPECT_EQ(moved.requestRiserHeight, 0);
    // Placements keep target positions; requestPlacements name mold ids.
    for (const PlacedMold& p : moved.singlePlacements)
        EXPECT_TRUE(p.moldIndex == 0 || p.moldIndex == 1);
    // Listed in target order, so position 0 is id 5 and position 1 is id 7.
    const std::vector<MoldRecord> molds{f.catalog.molds.molds[5], f.catalog.molds.molds[7]};
    const std::vector<std::int32_t> qty{1, 1};
    EXPECT_TRUE(FinalLayoutValid(moved, molds, qty, StraightArm(), options));
    // The clearance figures come with the answer.
    EXPECT_EQ(moved.targetClearance, 0);
    EXPECT_TRUE(moved.meetsMinimum);
}

TEST(LayoutRequest, UnplacedBeginMoldCountsAsMovedNotChanged)
{
    // Big (id 9) fits once per spider; begin [9 at the centre], add two more 900 mm copies is
    // impossible with one id, so use ids 0..7 at a clearance no second copy can keep.
    const CatalogFixture f(StraightArm());
    // Handed over as the last argument, these options set the clearance for the search. The first
    // argument keeps its defaults, so the 1800 mm reported in solveClearance can only come from
    // here.
    SolveOptions search = f.Options();
    search.clearanceMin = 1800 * kMm;
    search.clearanceTarget = 1800 * kMm;
    const LayoutResult r =
        SolveLayoutRequestUnconstrained(f.Options(), f.Request({At(0), At(1), At(2)}, {}, {}), &search);
    EXPECT_EQ(r.requestedCount, 3);
    EXPECT_EQ(r.placedCount, 2);  // one copy per spider
    EXPECT_EQ(r.resultCode, SolveStatus::NoRoom);
    EXPECT_EQ(r.unplacedMolds.size(), 1u);
    EXPECT_EQ(r.issues.size(), 1u);
    EXPECT_EQ(r.issues[0].code, LayoutIssueCode::NoRoom);
    // The issue names the mold id of the unplaced copy (ids equal target positions here).
    EXPECT_EQ(r.issues[0].moldIndex, r.unplacedMolds[0]);
    // Counts begin copies that are absent from the answer. Three requested and two placed leave
    // exactly one, whichever the search dropped.
    std::int32_t missingMoved = 0;
    for (const RequestPlacement& b : {At(0), At(1), At(2)}) {
        const bool present = std::any_of(r.requestPlacements.begin(), r.requestPlacements.end(),
                                         [&](const RequestPlacement& p) { return p.moldId == b.moldId; });
        missingMoved += present ? 0 : 1;
    }
    EXPECT_EQ(missingMoved, 1);
    // The dropped copy is certain to count as moved; the two placed ones may have moved too, so
    // only a lower bound holds.
    EXPECT_GE(r.beginMovedCount, 1);
    // Nothing was added, so the counters differ only by the dropped copy: it is moved but has no
    // placement that could count as changed. If all three moved, this reads 2 == 3 - 1.
    EXPECT_EQ(r.changedCount, r.beginMovedCount - 1);
    EXPECT_EQ(r.solveClearance, 1800 * kMm);
    const TargetMolds t = MoldsOf(f.catalog, {0, 1, 2});
    // Validated against the search options, so the 1800 mm clearance is the one the layout must
    // keep.
    EXPECT_TRUE(FinalLayoutValid(r, t.molds, t.quantities, StraightArm(), search));
}

// Id 8 exists, so the request passes validation and the missing weight is found only by the
// search. That is why the requested count is 2 here, where a refused request reports 0. The search
// speaks of target positions, and the request layer has to translate them into ids.
TEST(LayoutRequest, SearchFailureIssuesNameMoldIds)
{
    const CatalogFixture f(StraightArm());
    const LayoutResult r = SolveLayoutRequestUnconstrained(f.Options(), f.Request({}, {3, 8}, {}));
    EXPECT_EQ(r.resultCode, SolveStatus::InvalidWeight);
    EXPECT_EQ(
        r.issues,
        (std::vector<LayoutIssue>{{LayoutIssueCode::InvalidInput, 8, 1}}));  // target position 1 holds id 8
    EXPECT_EQ(r.requestedCount, 2);
    // Unlike the validation messages, this text comes from the solver and follows the language set
    // in the options.
    EXPECT_EQ(r.reason, QStringLiteral("One selected product has missing or invalid mold weight."));
}

// An offset arm has no lower spider to report, so each placement must name the upper side.
TEST(LayoutRequest, OffsetArmPlacementsAreAllUpper)
{
    const CatalogFixture f(OffsetArm());
    const LayoutResult r = SolveLayoutRequestUnconstrained(f.Options(), f.Request({}, {0, 1, 2}, {}));
    ASSERT_EQ(r.resultCode, SolveStatus::AllPlaced);
    ASSERT_EQ(r.requestPlacements.size(), 3u);
    for (const RequestPlacement& p : r.requestPlacements)
        EXPECT_EQ(p.side, SpiderSide::Upper);
    // The begin state is empty, so all three placements are changes and none of them is a move.
    EXPECT_EQ(r.changedCount, 3);
    EXPECT_EQ(r.beginMovedCount, 0);
    const TargetMolds t = MoldsOf(f.catalog, {0, 1, 2});
    EXPECT_TRUE(FinalLayoutValid(r, t.molds, t.quantities, OffsetArm(), f.Options()));
}

// Manual moves name target positions while requestPlacements name mold ids, so the move is given
// for 1 and its effect is looked up under id 2.
TEST(LayoutRequest, ManualMovesUseTargetPositions)
{
    const CatalogFixture f(StraightArm());
    // Target [6, 2]: position 1 is id 2; pin it to the lower spider.
    const std::vector<ManualMove> moves{
        {1, -1, false, SpiderSide::Lower, 0, 0, ManualMoveKind::KeepOnSpider}};
    const LayoutResult r = SolveLayoutRequest(f.Options(), f.Request({At(6)}, {2}, {}), moves);
    ASSERT_EQ(r.resultCode, SolveStatus::AllPlaced);
    // The strategy prefix shows that the moves reached the constrained search and were not dropped
    // on the way.
    EXPECT_TRUE(r.strategy.startsWith(QStringLiteral("DualSphereGreedyV4Constrained/")));
    const auto two = std::find_if(r.requestPlacements.begin(), r.requestPlacements.end(),
                                  [](const RequestPlacement& p) { return p.moldId == 2; });
    ASSERT_NE(two, r.requestPlacements.end());
    EXPECT_EQ(two->side, SpiderSide::Lower);
    const TargetMolds t = MoldsOf(f.catalog, {6, 2});
    EXPECT_TRUE(FinalLayoutValid(r, t.molds, t.quantities, StraightArm(), f.Options()));
}

TEST(LayoutRequest, EmptyArmLoadFeasibility)
{
    // The load limit is what this test turns on: two 50 kg copies make 100 kg and fit under 120,
    // three make 150 and do not.
    const ArmModel loaded = StraightArm(120.0);
    const CatalogFixture f(loaded);
    const SolveOptions options = f.Options();

    LayoutResult out;
    // Solvable as a normal request, but this check starts from an empty arm, so a begin state is
    // refused with its own message.
    EXPECT_FALSE(CheckEmptyArmLoadFeasibility(options, f.Request({At(1)}, {2}, {}), &out));
    EXPECT_EQ(out.resultCode, SolveStatus::InvalidRequest);
    EXPECT_EQ(
        out.reason,
        QStringLiteral("empty-arm load feasibility requires an empty begin state and add-only load change"));
    EXPECT_EQ(out.issues, (std::vector<LayoutIssue>{{LayoutIssueCode::InvalidInput, -1, 1}}));
    // A remove list is refused as well, and the out pointer may be null when only the yes or no is
    // wanted.
    EXPECT_FALSE(CheckEmptyArmLoadFeasibility(options, f.Request({}, {2}, {3}), nullptr));

    EXPECT_TRUE(CheckEmptyArmLoadFeasibility(options, f.Request({}, {0, 1}, {}), &out));
    EXPECT_EQ(out.placedCount, 2);
    EXPECT_EQ(out.resultCode, SolveStatus::AllPlaced);
    const TargetMolds two = MoldsOf(f.catalog, {0, 1});
    EXPECT_TRUE(FinalLayoutValid(out, two.molds, two.quantities, loaded, options));

    // Three 50 kg copies on a 120 kg arm: the third is refused by the load.
    EXPECT_FALSE(CheckEmptyArmLoadFeasibility(options, f.Request({}, {0, 1, 2}, {}), &out));
    EXPECT_EQ(out.resultCode, SolveStatus::ArmLoad);
    EXPECT_EQ(out.placedCount, 2);
    const TargetMolds three = MoldsOf(f.catalog, {0, 1, 2});
    EXPECT_TRUE(FinalLayoutValid(out, three.molds, three.quantities, loaded, options));  // load kept too

    EXPECT_TRUE(CheckEmptyArmLoadFeasibility(options, f.Request({}, {}, {}), &out));
    // The result still held the three-copy answer from the call before; a count of 0 shows that
    // each call overwrites it.
    EXPECT_EQ(out.requestedCount, 0);
}

// Uses the form without a catalog: one record with quantity 3 in place of three ids. A target
// below the minimum is raised to it, so 150 and 100 mm give 150 for the target and for the
// clearance solved at.
TEST(LayoutRequest, DirectFormAddsClearanceStatistics)
{
    SolveOptions options = English();
    options.clearanceMin = 150 * kMm;
    options.clearanceTarget = 100 * kMm;  // counts as the minimum
    const std::vector<MoldRecord> molds{Mold("A", 400, 300, 300, 50)};
    const std::vector<std::int32_t> qty{3};
    const LayoutResult r = RunLayoutSearchUnconstrainedWithClearance(molds, qty, StraightArm(), options);
    EXPECT_EQ(r.minAllowedClearance, 150 * kMm);
    EXPECT_EQ(r.targetClearance, 150 * kMm);
    EXPECT_EQ(r.solveClearance, 150 * kMm);
    // The measured gap may exceed the clearance asked for, so it is only bounded from below.
    EXPECT_GE(r.minimumActualGap, 150 * kMm);
    EXPECT_TRUE(r.meetsMinimum);
    EXPECT_TRUE(FinalLayoutValid(r, molds, qty, StraightArm(), options));
}

// The request groups alike copies next to each other into one mold for the search; what it gives
// back must be what a search over one mold per copy gives, copy for copy.
TEST(LayoutRequest, AlikeCopiesAnswerAsOneMoldPerCopy)
{
    struct Case {
        const char* name;
        bool offset;
        std::vector<std::int32_t> add;  // ids 0..7 alike, 9 big
        Length clearance;
    };
    // Only neighbouring alike copies form a run: {0, 1, 2, 9, 3, 4} gives 0 to 2, then 9, then 3
    // and 4. In {5, 6, 9, 7, 0, 1} ids and positions differ throughout, so mixing up the two
    // shows.
    const std::vector<Case> cases{
        {"eight alike", false, {0, 1, 2, 3, 4, 5, 6, 7}, 0},
        {"runs split by another mold", false, {0, 1, 2, 9, 3, 4}, 20 * kMm},
        {"some left unplaced", false, {0, 1, 2, 3, 4, 5, 6, 7}, 900 * kMm},
        {"offset arm, some left unplaced", true, {5, 6, 9, 7, 0, 1}, 700 * kMm},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ArmModel arm = c.offset ? OffsetArm() : StraightArm();
        const CatalogFixture f(arm);
        SolveOptions search = f.Options();
        search.clearanceMin = search.clearanceTarget = c.clearance;
        const LayoutResult r =
            SolveLayoutRequestUnconstrained(f.Options(), f.Request({}, c.add, {}), &search);

        // Entry i describes the copy at target position i, in the same order as c.add, so one
        // index serves both lists.
        std::vector<MoldRecord> perCopy;
        for (const std::int32_t id : c.add)
            perCopy.push_back(f.catalog.molds.molds[static_cast<std::size_t>(id)]);
        const std::vector<std::int32_t> ones(perCopy.size(), 1);
        // The reference: the same clearance and arm, but each copy is a mold of its own with
        // quantity 1, so no grouping takes part.
        const LayoutResult alone = RunLayoutSearch(perCopy, ones, arm, {}, CopySolveOptions(search));

        EXPECT_EQ(r.resultCode, alone.resultCode);
        EXPECT_EQ(r.reason, alone.reason);
        EXPECT_EQ(r.notes, alone.notes);
        EXPECT_EQ(r.placedCount, alone.placedCount);
        // The same places, each naming a copy of the same mold, no copy twice, none also unplaced.
        std::vector<int> named(c.add.size(), 0);
        // Compares two lists place by place, order included. Alike copies are interchangeable, so
        // the indexes may differ as long as both name the same kind of mold. A failing ASSERT
        // leaves only this lambda, and the checks after the call still run.
        const auto samePlaces = [&](const std::vector<PlacedMold>& got, const std::vector<PlacedMold>& want,
                                    bool count) {
            ASSERT_EQ(got.size(), want.size());
            for (std::size_t i = 0; i < got.size(); ++i) {
                PlacedMold g = got[i];
                // Both bounds are checked before the index is used as a subscript here and in the
                // tally.
                ASSERT_GE(g.moldIndex, 0);
                ASSERT_LT(static_cast<std::size_t>(g.moldIndex), c.add.size());
                EXPECT_TRUE(SameMoldForSearch(perCopy[static_cast<std::size_t>(g.moldIndex)],
                                              perCopy[static_cast<std::size_t>(want[i].moldIndex)]));
                // With the index taken over, the comparison below covers all the other fields of
                // the placement.
                g.moldIndex = want[i].moldIndex;
                EXPECT_EQ(g, want[i]);
                if (count)
                    ++named[static_cast<std::size_t>(got[i].moldIndex)];
            }
        };
        samePlaces(r.upperPlacements, alone.upperPlacements, true);
        samePlaces(r.lowerPlacements, alone.lowerPlacements, true);
        // Compared but not tallied: the upper, lower and unplaced lists together already account
        // for each copy once, and a second tally would spoil that sum.
        samePlaces(r.singlePlacements, alone.singlePlacements, false);
        std::vector<std::int32_t> unplaced = r.unplacedMolds;
        std::vector<std::int32_t> unplacedAlone = alone.unplacedMolds;
        // Sorted because only the set of unplaced positions has to agree, not the order in which
        // they are listed.
        std::sort(unplaced.begin(), unplaced.end());
        std::sort(unplacedAlone.begin(), unplacedAlone.end());
        EXPECT_EQ(unplaced, unplacedAlone);
        for (const std::int32_t position : unplaced)
            ++named[static_cast<std::size_t>(position)];
        // One for each position means that no copy was lost, placed twice, or reported both placed
        // and unplaced.
        EXPECT_EQ(named, std::vector<int>(c.add.size(), 1));
        // Issues name mold ids: the id at the position the search over single copies names.
        ASSERT_EQ(r.issues.size(), alone.issues.size());
        for (std::size_t i = 0; i < r.issues.size(); ++i) {
            LayoutIssue want = alone.issues[i];
            // A negative index names no mold and must stay as it is, since it cannot be a
            // subscript. Otherwise the position becomes an id: in the offset case position 2
            // becomes 9.
            if (want.moldIndex >= 0)
                want.moldIndex = c.add[static_cast<std::size_t>(want.moldIndex)];
            EXPECT_EQ(r.issues[i], want);
        }
        // Makes sure that the cases meant to leave copies out really do; without this they could
        // pass with everything placed and test nothing about unplaced copies.
        if (c.clearance >= 700 * kMm) {
            EXPECT_FALSE(unplaced.empty());
        }
    }
}

TEST(LayoutRequest, ManyCatalogCopiesAreAnsweredQuickly)
{
    // The page bridge adds one catalog mold per requested copy; a huge quantity must not cost
    // quadratic checks or an expansion of every copy.
    MasterdataCatalog catalog;
    const std::int32_t armIndex = AddArm(catalog, StraightArm());
    CatalogMachine m;
    m.name = QStringLiteral("PageLayoutMachine");
    m.armSlots.push_back({QStringLiteral("A"), 0, armIndex, true});
    AddMachine(catalog, m);
    LayoutRequest request;
    // One record is added again and again, so the 20000 ids differ but the molds are alike and
    // form a single run.
    const MoldRecord big = Mold("Big", 900, 900, 300, 80);
    for (int i = 0; i < 20000; ++i)
        request.add.push_back(AddMold(catalog, big));
    SolveOptions options = MakeDefaultSolveOptions(&catalog);
    options.qCn = UiLanguage::English;
    const LayoutResult r = SolveLayoutRequestUnconstrained(options, request);
    EXPECT_EQ(r.requestedCount, 20000);
    // One 900 mm mold fits on each of the two spiders, which leaves 20000 - 2 = 19998 unplaced.
    EXPECT_EQ(r.placedCount, 2);
    EXPECT_EQ(r.resultCode, SolveStatus::NoRoom);
    EXPECT_EQ(r.unplacedMolds.size(), 19998u);
    EXPECT_EQ(r.notes.front(),
              QStringLiteral("Unplaced 19998: remaining upper/lower spider space is insufficient. "
                             "Try reducing quantity or choosing a larger machine."));
    // This catalog holds nothing but the requested molds, added in request order. Ids and target
    // positions coincide, so the catalog's own list can serve as the target list.
    const std::vector<std::int32_t> ones(catalog.molds.molds.size(), 1);
    EXPECT_TRUE(FinalLayoutValid(r, catalog.molds.molds, ones, StraightArm(), options));
}

}  // namespace

TEST(LayoutRequest, RoundMoldsOfDifferingLengthAndWidthAreCirclesOfTheLarger)
{
    // Left as they are, the solver would place a circle of the length while the envelope check
    // used the larger side; both forms solve them as the handoff reads them.
    const MoldRecord odd = Mold("Odd", 400, 520, 300, 40, true);
    const MoldRecord circle = Mold("Circle", 520, 520, 300, 40, true);
    // Returns true for an empty list, so the placed count is asserted before this is relied on.
    const auto allCircles = [](const std::vector<PlacedMold>& list) {
        return std::all_of(list.begin(), list.end(), [](const PlacedMold& p) {
            return p.round && p.width == 520 * kMm && p.depth == 520 * kMm;
        });
    };

    CatalogFixture f(StraightArm());
    // These come after the fixture's ten molds, so the returned ids are used instead of literals.
    const std::vector<std::int32_t> ids{AddMold(f.catalog, odd), AddMold(f.catalog, odd),
                                        AddMold(f.catalog, odd)};
    const LayoutResult requested = SolveLayoutRequestUnconstrained(f.Options(), f.Request({}, ids, {}));
    ASSERT_EQ(requested.placedCount, 3);
    EXPECT_TRUE(allCircles(requested.upperPlacements) && allCircles(requested.lowerPlacements));
    EXPECT_EQ(f.catalog.molds.molds[static_cast<std::size_t>(ids[0])].length,
              400 * kMm);  // the catalog keeps its own

    const std::vector<std::int32_t> qty{3};
    // The odd record and the plain circle must give the same placements in the same order, which
    // shows that the sides are evened out before the search and not after it.
    const LayoutResult direct = RunLayoutSearchUnconstrainedWithClearance(std::vector<MoldRecord>{odd}, qty,
                                                                          StraightArm(), English());
    const LayoutResult reference = RunLayoutSearchUnconstrainedWithClearance(std::vector<MoldRecord>{circle},
                                                                             qty, StraightArm(), English());
    EXPECT_EQ(direct.placedCount, 3);
    EXPECT_EQ(direct.upperPlacements, reference.upperPlacements);
    EXPECT_EQ(direct.lowerPlacements, reference.lowerPlacements);
}
