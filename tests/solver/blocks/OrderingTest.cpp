#include "../SolverTestSupport.h"
#include "solver/OrderingVariants.h"
#include "solver/PendingMolds.h"
#include "solver/SpiderState.h"
#include "tests/common/EnumNames.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

namespace {

using solvertest::Mold;

constexpr Length kHeight = 100000;  // one height for every mold here

// An entry with the keys the orderings read; radiusRequirement 0 so the slack is radiusLimit / 1000.
PendingMold Entry(std::int32_t copySeq, double area, double slackMm = 100.0, double weightKg = 1.0,
                  double heightReach = 0.0, std::int32_t moldIndex = -1)
{
    PendingMold e;
    e.moldIndex = moldIndex < 0 ? copySeq : moldIndex;
    e.copySeq = copySeq;
    e.area = area;
    e.length = 1000;
    e.width = 1000;
    e.radiusLimit = 1000000;
    e.radiusRequirement = 1000.0 - slackMm;
    e.weightKg = weightKg;
    e.heightReach = heightReach;
    return e;
}

std::vector<std::int32_t> Seqs(const std::vector<PendingMold>& list)
{
    std::vector<std::int32_t> out;
    for (const PendingMold& e : list)
        out.push_back(e.copySeq);
    return out;
}

// Entries 0..n-1 with distinct areas, copySeq i having area 100 + i (so step 1 of the
// area-descending variants lists them n-1 ... 0).
std::vector<PendingMold> AscendingAreas(int n)
{
    std::vector<PendingMold> list;
    for (int i = 0; i < n; ++i)
        list.push_back(Entry(i, 100.0 + i));
    return list;
}

std::vector<PendingMold> Ordered(std::vector<PendingMold> list, std::int32_t variant)
{
    ApplySequenceVariant(list, SequenceVariantFromId(variant));
    return list;
}

}  // namespace

TEST(PendingMolds, BuildExpandsCopiesInRequestOrder)
{
    EXPECT_TRUE(BuildPendingMolds({}, std::vector<std::int32_t>{1, 2}).empty());
    const std::vector<MoldRecord> molds = {Mold(300000, 200000, kHeight), Mold(300000, 200000, kHeight),
                                           Mold(300000, 200000, kHeight)};
    EXPECT_TRUE(BuildPendingMolds(molds, {}).empty());

    const std::vector<PendingMold> list = BuildPendingMolds(molds, std::vector<std::int32_t>{2, 0, 1});
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[0].moldIndex, 0);
    EXPECT_EQ(list[0].copySeq, 0);
    EXPECT_EQ(list[1].moldIndex, 0);
    EXPECT_EQ(list[1].copySeq, 1);
    EXPECT_EQ(list[2].moldIndex, 2);
    EXPECT_EQ(list[2].copySeq, 2);
    EXPECT_DOUBLE_EQ(list[0].area, 60000.0);
    EXPECT_NEAR(list[0].radiusRequirement, std::sqrt(150.0 * 150.0 + 100.0 * 100.0), 1e-12);
    EXPECT_EQ(list[0].radiusLimit, 0);
    EXPECT_EQ(list[0].heightReach, 0.0);
    EXPECT_FALSE(list[0].loadBlocked);

    // Negative quantities add nothing and do not move the counter; only indices both lists have count.
    const std::vector<PendingMold> shortList = BuildPendingMolds(molds, std::vector<std::int32_t>{-3, 1});
    ASSERT_EQ(shortList.size(), 1u);
    EXPECT_EQ(shortList[0].moldIndex, 1);
    EXPECT_EQ(shortList[0].copySeq, 0);
}

TEST(PendingMolds, BaseOrder)
{
    // Larger area first, whatever the request order.
    {
        const std::vector<MoldRecord> molds = {Mold(200000, 200000, kHeight), Mold(500000, 400000, kHeight)};
        const auto list = BuildPendingMolds(molds, std::vector<std::int32_t>{1, 1});
        EXPECT_EQ(list[0].moldIndex, 1);
    }
    // 200 x 300 then 300 x 200: all keys equal, the earlier request goes first.
    {
        const std::vector<MoldRecord> molds = {Mold(200000, 300000, kHeight), Mold(300000, 200000, kHeight)};
        const auto list = BuildPendingMolds(molds, std::vector<std::int32_t>{1, 1});
        EXPECT_EQ(list[0].moldIndex, 0);
    }
    // Round 400 x 400 against rectangular 400 x 400: the rectangle needs more radius.
    {
        const std::vector<MoldRecord> molds = {Mold(400000, 400000, kHeight, 10.0, true),
                                               Mold(400000, 400000, kHeight, 10.0, false)};
        const auto list = BuildPendingMolds(molds, std::vector<std::int32_t>{1, 1});
        EXPECT_EQ(list[0].moldIndex, 1);
        EXPECT_NEAR(list[0].radiusRequirement, 282.842712, 1e-6);
        EXPECT_DOUBLE_EQ(list[1].radiusRequirement, 200.0);
    }
    // Long side decides at equal area.
    {
        const std::vector<MoldRecord> molds = {Mold(400000, 400000, kHeight), Mold(800000, 200000, kHeight)};
        const auto list = BuildPendingMolds(molds, std::vector<std::int32_t>{1, 1});
        EXPECT_EQ(list[0].moldIndex, 1);
    }
    // No tolerance on the area in the base order.
    PendingMold a = Entry(0, 1.0);
    PendingMold b = Entry(1, std::nextafter(1.0, 2.0));
    EXPECT_TRUE(ComparePendingMolds(b, a));
    EXPECT_FALSE(ComparePendingMolds(a, b));
}

TEST(PendingMolds, UnplacedReasonCodeNames)
{
    const hvtest::EnumNameRow<UnplacedReasonCode> rows[] = {
        {UnplacedReasonCode::Envelope, 0, "envelope"},
        {UnplacedReasonCode::Space, 1, "space"},
        {UnplacedReasonCode::Load, 2, "load"},
    };
    hvtest::ExpectNameTable<UnplacedReasonCode>(rows, UnplacedReasonCodeName, UnplacedReasonCodeFromName);
    EXPECT_EQ(UnplacedReasonCodeName(static_cast<UnplacedReasonCode>(3)), QStringLiteral("unknown"));
}

TEST(PendingMolds, EnvelopeBlockedAndUnplacedReason)
{
    PendingMold e = Entry(0, 1.0);
    e.radiusLimit = 300000;
    e.radiusRequirement = 300.0;
    EXPECT_FALSE(IsEnvelopeBlocked(e));
    EXPECT_EQ(UnplacedReason(e), UnplacedReasonCode::Space);
    e.loadBlocked = true;
    EXPECT_EQ(UnplacedReason(e), UnplacedReasonCode::Load);
    e.radiusRequirement = 300.0 + 2e-9;
    EXPECT_TRUE(IsEnvelopeBlocked(e));
    EXPECT_EQ(UnplacedReason(e), UnplacedReasonCode::Envelope);  // envelope wins over load
    e.radiusRequirement = 0.0;
    e.radiusLimit = 0;
    EXPECT_TRUE(IsEnvelopeBlocked(e));
    e.radiusLimit = -1;
    EXPECT_TRUE(IsEnvelopeBlocked(e));
}

TEST(OrderingVariants, WindowShuffleKeyVectors)
{
    EXPECT_EQ(WindowShuffleKey(Entry(0, 1.0, 0, 0, 0, 0), 15141), 2250891427u);
    EXPECT_EQ(WindowShuffleKey(Entry(1, 1.0, 0, 0, 0, 0), 15141), 31055016u);
    EXPECT_EQ(WindowShuffleKey(Entry(0, 1.0, 0, 0, 0, 1), 15141), 3892542098u);
}

TEST(OrderingVariants, EmptyAndSingleListsUnchanged)
{
    for (std::int32_t id = -2; id <= 17; ++id) {
        std::vector<PendingMold> empty;
        ApplySequenceVariant(empty, SequenceVariantFromId(id));
        EXPECT_TRUE(empty.empty());
        std::vector<PendingMold> one = {Entry(4, 5.0)};
        ApplySequenceVariant(one, SequenceVariantFromId(id));
        ASSERT_EQ(one.size(), 1u);
        EXPECT_EQ(one[0], Entry(4, 5.0));
    }
}

TEST(OrderingVariants, IdsOutsideTheTableBehaveAsZero)
{
    std::vector<PendingMold> list;
    for (int i = 0; i < 12; ++i)
        list.push_back(Entry(i, 100.0 + (i * 7) % 5, 50.0 + (i * 3) % 4, 1.0 + i % 3));
    const auto zero = Seqs(Ordered(list, 0));
    for (std::int32_t id : {16, 17, 100, -1, -16, std::numeric_limits<std::int32_t>::min(),
                            std::numeric_limits<std::int32_t>::max()}) {
        EXPECT_EQ(Seqs(Ordered(list, id)), zero) << id;
        EXPECT_EQ(SequenceVariantFromId(id), SequenceVariant::Tightness);
    }
    EXPECT_EQ(SequenceVariantFromId(15), SequenceVariant::VnsWindow7);
}

TEST(OrderingVariants, TightnessToleranceOnSlack)
{
    // Slack 0.00005 mm apart: equal, the larger area goes first.
    PendingMold a = Entry(0, 100.0, 10.0);
    PendingMold b = Entry(1, 200.0, 10.0);
    b.radiusRequirement = a.radiusRequirement + 0.00005;
    EXPECT_EQ(Seqs(Ordered({a, b}, 0)), (std::vector<std::int32_t>{1, 0}));
    // 0.0002 mm apart: the smaller slack goes first.
    b.radiusRequirement = a.radiusRequirement + 0.0002;
    EXPECT_EQ(Seqs(Ordered({a, b}, 0)), (std::vector<std::int32_t>{1, 0}));
    b.radiusRequirement = a.radiusRequirement - 0.0002;
    EXPECT_EQ(Seqs(Ordered({a, b}, 0)), (std::vector<std::int32_t>{0, 1}));
    // Equal slack and area: heavier first, then copySeq.
    PendingMold c = Entry(2, 100.0, 10.0, 5.0);
    PendingMold d = Entry(3, 100.0, 10.0, 9.0);
    PendingMold e = Entry(4, 100.0, 10.0, 9.0);
    EXPECT_EQ(Seqs(Ordered({e, c, d}, 0)), (std::vector<std::int32_t>{3, 4, 2}));
}

TEST(OrderingVariants, KeyChainsOfTheSortVariants)
{
    // Three entries that every chain orders differently.
    const PendingMold big = Entry(0, 300.0, 50.0, 1.0, 10.0);  // moment 10
    const PendingMold tight = Entry(1, 200.0, 10.0, 3.0, 100.0);  // moment 300
    const PendingMold light = Entry(2, 100.0, 90.0, 0.5, 40.0);  // moment 20
    const std::vector<PendingMold> list = {light, big, tight};
    struct Case {
        std::int32_t id;
        std::vector<std::int32_t> expected;
    };
    const Case cases[] = {
        {0, {1, 0, 2}}, {1, {0, 1, 2}},  {2, {1, 2, 0}},  {4, {2, 1, 0}},  {5, {2, 0, 1}},
        {6, {2, 0, 1}}, {10, {1, 0, 2}}, {11, {0, 1, 2}}, {12, {0, 1, 2}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Seqs(Ordered(list, c.id)), c.expected) << "variant " << c.id;

    // Variant 3: long side first, exact; equal long sides fall back to the chain of 0.
    PendingMold wide = Entry(0, 270.0, 30.0);
    wide.length = 900000;
    wide.width = 300000;
    PendingMold tall = Entry(1, 270.0, 20.0);
    tall.length = 300000;
    tall.width = 900000;
    PendingMold longer = Entry(2, 100.0, 80.0);
    longer.length = 900001;
    longer.width = 100000;
    EXPECT_EQ(Seqs(Ordered({wide, tall, longer}, 3)), (std::vector<std::int32_t>{2, 1, 0}));
}

TEST(OrderingVariants, InterleaveFromBothEnds)
{
    // Step 1 (area descending) gives 4 3 2 1 0; interleaved: s0 s4 s1 s3 s2.
    EXPECT_EQ(Seqs(Ordered(AscendingAreas(5), 7)), (std::vector<std::int32_t>{4, 0, 3, 1, 2}));
    EXPECT_EQ(Seqs(Ordered(AscendingAreas(6), 7)), (std::vector<std::int32_t>{5, 0, 4, 1, 3, 2}));
    EXPECT_EQ(Seqs(Ordered(AscendingAreas(2), 7)), (std::vector<std::int32_t>{1, 0}));
    EXPECT_EQ(Seqs(Ordered(AscendingAreas(3), 7)), (std::vector<std::int32_t>{2, 0, 1}));
}

TEST(OrderingVariants, SwapAlternatePairs)
{
    // Chain of 0 with equal slack: area descending, so step 1 lists n-1 ... 0.
    EXPECT_EQ(Seqs(Ordered(AscendingAreas(2), 8)), (std::vector<std::int32_t>{1, 0}));
    EXPECT_EQ(Seqs(Ordered(AscendingAreas(3), 8)), (std::vector<std::int32_t>{2, 0, 1}));
    EXPECT_EQ(Seqs(Ordered(AscendingAreas(6), 8)), (std::vector<std::int32_t>{5, 3, 4, 2, 1, 0}));
    EXPECT_EQ(Seqs(Ordered(AscendingAreas(7), 8)), (std::vector<std::int32_t>{6, 4, 5, 3, 2, 0, 1}));
    EXPECT_EQ(Seqs(Ordered(AscendingAreas(10), 8)),
              (std::vector<std::int32_t>{9, 7, 8, 6, 5, 3, 4, 2, 1, 0}));
}

TEST(OrderingVariants, MergeThreeSmallOneLarge)
{
    // copySeq i has area a(i+1), so the expected sequences read as a1 a2 a3 ...
    EXPECT_EQ(Seqs(Ordered(AscendingAreas(3), 9)), (std::vector<std::int32_t>{2, 1, 0}));
    EXPECT_EQ(Seqs(Ordered(AscendingAreas(4), 9)), (std::vector<std::int32_t>{0, 1, 2, 3}));
    EXPECT_EQ(Seqs(Ordered(AscendingAreas(5), 9)), (std::vector<std::int32_t>{0, 1, 2, 4, 3}));
    EXPECT_EQ(Seqs(Ordered(AscendingAreas(9), 9)), (std::vector<std::int32_t>{0, 1, 2, 8, 3, 4, 5, 7, 6}));

    // Copies that share a mold and a copy number (entries built for one step) are all kept.
    std::vector<PendingMold> dup = {Entry(0, 5.0, 100, 1, 0, 3), Entry(0, 5.0, 100, 1, 0, 3),
                                    Entry(0, 7.0, 100, 1, 0, 3), Entry(1, 1.0), Entry(2, 9.0)};
    MergeThreeSmallOneLarge(dup);
    ASSERT_EQ(dup.size(), 5u);
    std::vector<double> areas;
    for (const PendingMold& e : dup)
        areas.push_back(e.area);
    std::sort(areas.begin(), areas.end());
    EXPECT_EQ(areas, (std::vector<double>{1.0, 5.0, 5.0, 7.0, 9.0}));
}

TEST(OrderingVariants, ShuffleWindows)
{
    const auto keyOrder = [](std::vector<PendingMold> block, std::int32_t seed) {
        std::stable_sort(block.begin(), block.end(), [seed](const PendingMold& a, const PendingMold& b) {
            const std::uint32_t ka = WindowShuffleKey(a, seed), kb = WindowShuffleKey(b, seed);
            return ka != kb ? ka < kb : a.copySeq < b.copySeq;
        });
        return Seqs(block);
    };

    // Four entries under variant 14 (windows of 5): the order of variant 0.
    EXPECT_EQ(Seqs(Ordered(AscendingAreas(4), 14)), Seqs(Ordered(AscendingAreas(4), 0)));

    // Seven entries under variant 14: one block of five, one of two, each sorted by its keys.
    const std::vector<PendingMold> base = Ordered(AscendingAreas(7), 0);
    const std::vector<PendingMold> shuffled = Ordered(AscendingAreas(7), 14);
    std::vector<std::int32_t> expected = keyOrder({base.begin(), base.begin() + 5}, 23825);
    const std::vector<std::int32_t> tail = keyOrder({base.begin() + 5, base.end()}, 23825);
    expected.insert(expected.end(), tail.begin(), tail.end());
    EXPECT_EQ(Seqs(shuffled), expected);
    EXPECT_NE(Seqs(shuffled), Seqs(base));  // the keys do move entries within their block

    // Variant 13: windows of 3 with seed 15141; variant 15: 7 with 30457.
    const std::vector<PendingMold> base8 = Ordered(AscendingAreas(8), 0);
    std::vector<std::int32_t> expected13;
    for (std::size_t start = 0; start < 8; start += 3) {
        const auto part =
            keyOrder({base8.begin() + start, base8.begin() + std::min<std::size_t>(start + 3, 8)}, 15141);
        expected13.insert(expected13.end(), part.begin(), part.end());
    }
    EXPECT_EQ(Seqs(Ordered(AscendingAreas(8), 13)), expected13);
    EXPECT_EQ(Seqs(Ordered(AscendingAreas(6), 15)), Seqs(Ordered(AscendingAreas(6), 0)));

    // Window size 0 or less changes nothing.
    std::vector<PendingMold> list = base8;
    ShuffleWindows(list, 0, 1);
    EXPECT_EQ(Seqs(list), Seqs(base8));
}

TEST(OrderingVariants, SameInputSameOrder)
{
    std::vector<PendingMold> list;
    for (int i = 0; i < 40; ++i)
        list.push_back(Entry(i, 100.0 + (i * 37) % 11, 20.0 + (i * 13) % 7, 1.0 + (i * 5) % 3, (i * 3) % 17));
    for (std::int32_t id = 0; id < kSequenceVariantCount; ++id)
        EXPECT_EQ(Ordered(list, id), Ordered(list, id)) << id;
}

// Near-equal keys make the tolerance comparison intransitive; the sort must still return
// every entry exactly once (run under the sanitizer build as well).
TEST(OrderingVariants, AdversarialNearEqualKeysKeepEveryEntry)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    for (int n : {2, 3, 7, 31, 64, 257}) {
        std::vector<PendingMold> list;
        for (int i = 0; i < n; ++i) {
            // Chains of keys 0.00006 apart: neighbours tie, ends do not.
            const double wobble = 0.00006 * ((i * 7919) % n);
            PendingMold e = Entry(i, 500.0 + wobble, 10.0 + 0.00006 * ((i * 104729) % n), 2.0 + wobble,
                                  3.0 - wobble, i % 5);
            if (i % 11 == 3)
                e.area = nan;
            if (i % 13 == 5)
                e.weightKg = nan;
            if (i % 17 == 7)
                e.radiusRequirement = std::numeric_limits<double>::infinity();
            list.push_back(e);
        }
        for (std::int32_t id = -1; id <= 16; ++id) {
            std::vector<PendingMold> ordered = list;
            ApplySequenceVariant(ordered, SequenceVariantFromId(id));
            ASSERT_EQ(ordered.size(), list.size());
            std::vector<std::int32_t> seqs = Seqs(ordered);
            std::sort(seqs.begin(), seqs.end());
            for (int i = 0; i < n; ++i)
                ASSERT_EQ(seqs[static_cast<std::size_t>(i)], i) << "variant " << id << ", n " << n;
        }
    }
}

TEST(OrderingVariants, WeightBreaksTiesOnlyInTheChainsOfZeroAndOne)
{
    // Equal area, slack and moment; only the weight differs (the lighter copy comes first in the
    // list and by copySeq).
    PendingMold light = Entry(0, 100.0, 10.0, 1.0, 0.0);
    PendingMold heavy = Entry(1, 100.0, 10.0, 5.0, 0.0);
    const std::vector<PendingMold> list = {light, heavy};
    for (std::int32_t id : {0, 1, 3, 8, 10, 13, 14, 15, 16})
        EXPECT_EQ(Seqs(Ordered(list, id)), (std::vector<std::int32_t>{1, 0})) << "variant " << id;
    for (std::int32_t id : {2, 4, 5, 7, 9, 11, 12})
        EXPECT_EQ(Seqs(Ordered(list, id)), (std::vector<std::int32_t>{0, 1})) << "variant " << id;
    // Variant 6 sorts by weight itself, ascending.
    EXPECT_EQ(Seqs(Ordered({heavy, light}, 6)), (std::vector<std::int32_t>{0, 1}));
}

TEST(PendingMolds, FiguresThatAreNotNumbersBlockTheCopy)
{
    // A requirement that is not a number never fits a limit: the copy counts as envelope-blocked.
    PendingMold e = Entry(0, 1.0);
    e.radiusLimit = 300000;
    e.radiusRequirement = std::numeric_limits<double>::quiet_NaN();
    EXPECT_TRUE(IsEnvelopeBlocked(e));
    EXPECT_EQ(UnplacedReason(e), UnplacedReasonCode::Envelope);
    e.radiusRequirement = std::numeric_limits<double>::infinity();
    EXPECT_TRUE(IsEnvelopeBlocked(e));

    // A weight that is not a number reaches the list as 0 (an invalid weight, never a score).
    MoldRecord mold = Mold(300000, 200000, kHeight, std::numeric_limits<double>::quiet_NaN());
    const std::vector<MoldRecord> molds = {mold};
    const auto list = BuildPendingMolds(molds, std::vector<std::int32_t>{1});
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].weightKg, 0.0);
}

namespace {

// Copies of the kinds, kind k's copies taking the copy numbers k, k + kinds, ... in a scrambled list.
std::vector<PendingMold> ScrambledCopies(const std::vector<PendingMold>& kinds, int copiesEach)
{
    std::vector<PendingMold> list;
    for (int c = 0; c < copiesEach; ++c) {
        for (std::size_t k = 0; k < kinds.size(); ++k) {
            PendingMold e = kinds[k];
            e.moldIndex = static_cast<std::int32_t>(k);
            e.copySeq = static_cast<std::int32_t>(c * kinds.size() + k);
            list.push_back(e);
        }
    }
    std::uint32_t state = 12345u;
    for (std::size_t i = list.size(); i > 1; --i) {
        state = state * 1664525u + 1013904223u;
        std::swap(list[i - 1], list[state % i]);
    }
    return list;
}

TEST(OrderingVariants, VariantsJudgedAlikeOrderEveryListAlike)
{
    struct Case {
        const char* name;
        std::vector<PendingMold> kinds;
    };
    const std::vector<Case> cases = {
        {"one kind", {Entry(0, 500.0)}},
        {"two kinds apart on every key",
         {Entry(0, 500.0, 50.0, 9.0, 300.0), Entry(0, 100.0, 400.0, 1.0, 100.0)}},
        {"area within the tolerance", {Entry(0, 500.0, 50.0), Entry(0, 500.00005, 300.0)}},
        {"same figures, two molds", {Entry(0, 500.0, 80.0, 2.0, 1.0, 0), Entry(0, 500.0, 80.0, 2.0, 1.0, 1)}},
        {"three kinds",
         {Entry(0, 500.0, 50.0, 9.0, 300.0), Entry(0, 300.0, 60.0, 12.0, 250.0), Entry(0, 300.0, 60.0, 3.0)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<PendingMold> kinds = DistinctOrderKeys(c.kinds);
        const std::vector<PendingMold> copies = ScrambledCopies(c.kinds, 5);
        for (std::int32_t a = 0; a < kSequenceVariantCount; ++a) {
            for (std::int32_t b = 0; b < kSequenceVariantCount; ++b) {
                if (!SequenceVariantsOrderAlike(SequenceVariantFromId(a), SequenceVariantFromId(b), kinds))
                    continue;
                // Every sublist a later pass may sort, not only the whole list.
                for (std::size_t from = 0; from < copies.size(); from += 3) {
                    const std::vector<PendingMold> part(copies.begin() + static_cast<std::ptrdiff_t>(from),
                                                        copies.end());
                    EXPECT_EQ(Seqs(Ordered(part, a)), Seqs(Ordered(part, b))) << a << " " << b;
                }
            }
        }
    }
}

TEST(OrderingVariants, WhichVariantsOrderAlike)
{
    using V = SequenceVariant;
    // One kind: every plain sort is the copy order, the reshuffling variants stand apart.
    const std::vector<PendingMold> one =
        DistinctOrderKeys(std::vector<PendingMold>{Entry(0, 500.0), Entry(1, 500.0)});
    EXPECT_EQ(one.size(), 1u);
    EXPECT_TRUE(SequenceVariantsOrderAlike(V::Tightness, V::SmallArea, one));
    EXPECT_TRUE(SequenceVariantsOrderAlike(V::Loose, V::GridContact, one));
    for (const V shuffled : {V::AlternatingArea, V::VnsTightSwap, V::EvoSmallBias, V::VnsWindow3,
                             V::VnsWindow5, V::VnsWindow7}) {
        EXPECT_FALSE(IsPlainSortVariant(shuffled));
        EXPECT_FALSE(SequenceVariantsOrderAlike(V::Tightness, shuffled, one));
        EXPECT_TRUE(SequenceVariantsOrderAlike(shuffled, shuffled, one));
    }
    // Larger and tighter against smaller and looser: area first and area last disagree.
    const std::vector<PendingMold> two =
        DistinctOrderKeys(std::vector<PendingMold>{Entry(0, 500.0, 50.0), Entry(1, 100.0, 400.0)});
    EXPECT_TRUE(SequenceVariantsOrderAlike(V::Tightness, V::Area, two));
    EXPECT_FALSE(SequenceVariantsOrderAlike(V::Area, V::SmallArea, two));
    EXPECT_FALSE(SequenceVariantsOrderAlike(V::Tightness, V::Loose, two));
    // The weight decides between kinds of one area and slack only where the chain reads it.
    const std::vector<PendingMold> weights =
        DistinctOrderKeys(std::vector<PendingMold>{Entry(0, 500.0, 50.0, 9.0), Entry(1, 500.0, 50.0, 1.0)});
    EXPECT_FALSE(SequenceVariantsOrderAlike(V::Tightness, V::SmallArea, weights));
    EXPECT_TRUE(SequenceVariantsOrderAlike(V::SmallArea, V::Loose, weights));
}

}  // namespace
