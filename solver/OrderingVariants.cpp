/*
 * Sorts a list of pending copies by a chain of keys picked by the variant and, for six variants,
 * rearranges the sorted list afterwards. ApplySequenceVariant drives this: CompareKeys settles a
 * pair at the first key that differs, and the rearranging must come after the sort, which would
 * otherwise undo it. DistinctOrderKeys and SequenceVariantsOrderAlike tell whether two variants
 * would give the same order, running the same key chains on one entry per kind. No random state is
 * involved, so equal input gives equal output.
 */
#include "solver/OrderingVariants.h"

#include "model/StableSort.h"
#include "solver/SpiderState.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <tuple>
#include <utility>

namespace {

constexpr double kKeyTolerance = 1e-4;

// -1 when a goes first, 1 when b goes first, 0 when the key does not decide.
// Values within the tolerance (or not numbers) never decide.
int Ascending(double a, double b)
{
    // The negated test is what turns a NaN difference into a tie; with a plain <= test it would
    // reach the last line and return 1 whichever way round the pair is passed. For example,
    // 10.00005 against 10.0 ties, while 10.0002 against 10.0 gives 1.
    if (!(std::fabs(a - b) > kKeyTolerance))
        return 0;
    return a < b ? -1 : 1;
}

int Descending(double a, double b)
{
    return -Ascending(a, b);
}

// For integer keys, where one unit already decides. It compares instead of subtracting, so no
// difference can overflow.
template <class T>
int ExactAscending(T a, T b)
{
    return a < b ? -1 : (b < a ? 1 : 0);
}

int Chain0(const PendingMold& a, const PendingMold& b)
{
    if (int c = Ascending(RadialSlack(a), RadialSlack(b)))
        return c;
    if (int c = Descending(a.area, b.area))
        return c;
    if (int c = Descending(a.weightKg, b.weightKg))
        return c;
    return ExactAscending(a.copySeq, b.copySeq);
}

int AreaDescSlackAsc(const PendingMold& a, const PendingMold& b)
{
    if (int c = Descending(a.area, b.area))
        return c;
    if (int c = Ascending(RadialSlack(a), RadialSlack(b)))
        return c;
    return ExactAscending(a.copySeq, b.copySeq);
}

int CompareKeys(SequenceVariant variant, const PendingMold& a, const PendingMold& b)
{
    // Cases that break, and values outside the enum, end in Chain0. A variant whose list is
    // rearranged later gets its starting order here.
    switch (variant) {
    case SequenceVariant::Area: {
        if (int c = Descending(a.area, b.area))
            return c;
        if (int c = Ascending(RadialSlack(a), RadialSlack(b)))
            return c;
        if (int c = Descending(a.weightKg, b.weightKg))
            return c;
        return ExactAscending(a.copySeq, b.copySeq);
    }
    case SequenceVariant::Balance: {
        if (int c = Descending(WeightMoment(a), WeightMoment(b)))
            return c;
        if (int c = Ascending(RadialSlack(a), RadialSlack(b)))
            return c;
        if (int c = Descending(a.area, b.area))
            return c;
        return ExactAscending(a.copySeq, b.copySeq);
    }
    case SequenceVariant::LongSide: {
        const Length longA = std::max(a.length, a.width);
        const Length longB = std::max(b.length, b.width);
        // Sides are compared exactly in Length units, so a difference of one unit decides before
        // Chain0 is asked.
        if (int c = -ExactAscending(longA, longB))
            return c;
        return Chain0(a, b);
    }
    case SequenceVariant::SmallArea: {
        if (int c = Ascending(a.area, b.area))
            return c;
        if (int c = Ascending(RadialSlack(a), RadialSlack(b)))
            return c;
        return ExactAscending(a.copySeq, b.copySeq);
    }
    case SequenceVariant::Loose: {
        if (int c = Descending(RadialSlack(a), RadialSlack(b)))
            return c;
        if (int c = Descending(a.area, b.area))
            return c;
        return ExactAscending(a.copySeq, b.copySeq);
    }
    case SequenceVariant::Light: {
        if (int c = Ascending(a.weightKg, b.weightKg))
            return c;
        if (int c = Descending(a.area, b.area))
            return c;
        return ExactAscending(a.copySeq, b.copySeq);
    }
    case SequenceVariant::AlternatingArea:
    case SequenceVariant::EvoSmallBias:
    case SequenceVariant::GridContact:
    case SequenceVariant::EdgeSeed: return AreaDescSlackAsc(a, b);
    case SequenceVariant::Tightness:
    case SequenceVariant::VnsTightSwap:
    case SequenceVariant::CompactTightness:
    case SequenceVariant::VnsWindow3:
    case SequenceVariant::VnsWindow5:
    case SequenceVariant::VnsWindow7: break;
    }
    return Chain0(a, b);
}

// Moves the list into a scratch vector sorted by less; stable, ties keep list order.
template <class Less>
std::vector<PendingMold> SortedCopy(const std::vector<PendingMold>& pending, Less less)
{
    // A real copy: MergeThreeSmallOneLarge sorts the same list twice and still reads the original
    // afterwards.
    std::vector<PendingMold> copy = pending;
    StableMergeSort(copy, less);
    return copy;
}

}  // namespace

QString SequenceVariantName(SequenceVariant variant)
{
    // A value cast from an unchecked id still names a variant.
    const std::int32_t id = SequenceVariantId(SequenceVariantFromId(SequenceVariantId(variant)));
    return QString::fromLatin1(kSequenceVariantNames[static_cast<std::size_t>(id)]);
}

bool CompareBySequenceVariant(SequenceVariant variant, const PendingMold& a, const PendingMold& b)
{
    // A tie gives false both ways round, which the stable sort reads as "keep the present order".
    return CompareKeys(variant, a, b) < 0;
}

void ApplySequenceVariant(std::vector<PendingMold>& pending, SequenceVariant variant)
{
    // The tolerance comparator is no strict weak order: only the merge sort is safe with it.
    StableMergeSort(pending, [variant](const PendingMold& a, const PendingMold& b) {
        return CompareBySequenceVariant(variant, a, b);
    });
    // The variants with a case here must be exactly those for which IsPlainSortVariant returns
    // false; otherwise SequenceVariantsOrderAlike would judge a rearranged order by its key chain
    // alone.
    switch (variant) {
    case SequenceVariant::AlternatingArea: InterleaveFromBothEnds(pending); break;
    case SequenceVariant::VnsTightSwap: SwapAlternatePairs(pending); break;
    case SequenceVariant::EvoSmallBias: MergeThreeSmallOneLarge(pending); break;
    case SequenceVariant::VnsWindow3: ShuffleWindows(pending, 3, 15141); break;
    case SequenceVariant::VnsWindow5: ShuffleWindows(pending, 5, 23825); break;
    case SequenceVariant::VnsWindow7: ShuffleWindows(pending, 7, 30457); break;
    default: break;
    }
}

bool IsPlainSortVariant(SequenceVariant variant)
{
    switch (variant) {
    case SequenceVariant::AlternatingArea:
    case SequenceVariant::VnsTightSwap:
    case SequenceVariant::EvoSmallBias:
    case SequenceVariant::VnsWindow3:
    case SequenceVariant::VnsWindow5:
    case SequenceVariant::VnsWindow7: return false;
    default: return true;
    }
}

std::vector<PendingMold> DistinctOrderKeys(std::span<const PendingMold> entries)
{
    // Compared by their bits, so figures that are not numbers sort like any other.
    const auto key = [](const PendingMold& e) {
        return std::tuple(
            e.length, e.width, e.height, e.radiusLimit, e.round, std::bit_cast<std::uint64_t>(e.area),
            std::bit_cast<std::uint64_t>(e.radiusRequirement), std::bit_cast<std::uint64_t>(e.weightKg),
            std::bit_cast<std::uint64_t>(e.heightReach));
    };
    std::vector<PendingMold> kinds(entries.begin(), entries.end());
    // These three fields are not part of the key, so clearing them makes the result independent of
    // which duplicate survives. With copySeq at 0 the last key of a chain ties, so a pair that
    // only one variant decides shows up as a difference instead of being hidden by copy numbers.
    for (PendingMold& entry : kinds) {
        entry.moldIndex = 0;
        entry.copySeq = 0;
        entry.loadBlocked = false;
    }
    // std::sort is allowed here because the tuples compare exactly, without the tolerance. Sorting
    // must come first, as std::unique drops only neighbouring duplicates.
    std::sort(kinds.begin(), kinds.end(),
              [&key](const PendingMold& x, const PendingMold& y) { return key(x) < key(y); });
    kinds.erase(std::unique(kinds.begin(), kinds.end(),
                            [&key](const PendingMold& x, const PendingMold& y) { return key(x) == key(y); }),
                kinds.end());
    return kinds;
}

bool SequenceVariantsOrderAlike(SequenceVariant a, SequenceVariant b, std::span<const PendingMold> kinds)
{
    // A variant matches itself even when it rearranges the list, since the rearranging is
    // deterministic.
    if (a == b)
        return true;
    if (!IsPlainSortVariant(a) || !IsPlainSortVariant(b))
        return false;
    // Every key chain ends on the copy number, and the copies of one kind tie on every other key,
    // so the pairs of kinds decide every comparison the sort can make.
    for (std::size_t i = 0; i < kinds.size(); ++i) {
        for (std::size_t j = i + 1; j < kinds.size(); ++j) {
            if (CompareKeys(a, kinds[i], kinds[j]) != CompareKeys(b, kinds[i], kinds[j])
                || CompareKeys(a, kinds[j], kinds[i]) != CompareKeys(b, kinds[j], kinds[i]))
                return false;
        }
    }
    return true;
}

// Alternates between the first and the last remaining entry, so sorted 1 2 3 4 5 becomes 1 5 2 4
// 3. Lists under three would come out unchanged, and the early return also keeps n - 1 from
// wrapping on an empty list.
void InterleaveFromBothEnds(std::vector<PendingMold>& pending)
{
    const std::size_t n = pending.size();
    if (n < 3)
        return;
    std::vector<PendingMold> sorted = std::move(pending);
    // A moved-from vector has unspecified contents; the loop below counts on starting from size 0.
    pending.clear();
    pending.reserve(n);
    std::size_t front = 0;
    std::size_t back = n - 1;
    bool takeFront = true;
    while (pending.size() < n) {
        if (takeFront)
            pending.push_back(std::move(sorted[front++]));
        else
            pending.push_back(std::move(sorted[back--]));
        takeFront = !takeFront;
    }
}

// Swaps the middle two of each run of four: ten entries 0 to 9 become 0 2 1 3 4 6 5 7 8 9. The
// loop condition keeps the higher index, 4k + 2, inside the list.
void SwapAlternatePairs(std::vector<PendingMold>& pending)
{
    const std::size_t n = pending.size();
    if (n < 3)
        return;
    for (std::size_t k = 0; 4 * k + 2 < n; ++k)
        std::swap(pending[4 * k + 1], pending[4 * k + 2]);
}

// Repeats three smallest, then one largest, until the list is used up. Areas 1 to 6 give 1 2 3 6
// in the first round; the second adds 4 and 5, and its picks of 6 and 5 do nothing because both
// are already taken.
void MergeThreeSmallOneLarge(std::vector<PendingMold>& pending)
{
    const std::size_t n = pending.size();
    if (n < 4)
        return;
    const std::vector<PendingMold> ascending =
        SortedCopy(pending, [](const PendingMold& a, const PendingMold& b) {
            if (int c = Ascending(a.area, b.area))
                return c < 0;
            if (a.copySeq != b.copySeq)
                return a.copySeq < b.copySeq;
            return a.moldIndex < b.moldIndex;
        });
    const std::vector<PendingMold> descending =
        SortedCopy(pending, [](const PendingMold& a, const PendingMold& b) {
            if (int c = Descending(a.area, b.area))
                return c < 0;
            return a.copySeq < b.copySeq;
        });

    std::vector<PendingMold> output;
    output.reserve(n);
    std::vector<bool> taken(n, false);
    // Finds the copy by mold index and copy number together and marks it, so an entry reached from
    // both sorted lists is output once. Each call scans the list, making the whole merge quadratic
    // in its length.
    auto take = [&](const PendingMold& wanted) {
        for (std::size_t i = 0; i < n; ++i) {
            if (!taken[i] && pending[i].moldIndex == wanted.moldIndex
                && pending[i].copySeq == wanted.copySeq) {
                taken[i] = true;
                output.push_back(pending[i]);
                return;
            }
        }
    };

    std::size_t ascPos = 0;
    std::size_t descPos = 0;
    while (output.size() < n) {
        for (int k = 0; k < 3 && ascPos < n; ++k)
            take(ascending[ascPos++]);
        if (descPos < n)
            take(descending[descPos++]);
        if (ascPos >= n && descPos >= n)
            break;
    }
    // Every entry is taken by the ascending copy; kept as a guard so nothing is ever lost.
    for (std::size_t i = 0; i < n; ++i) {
        if (!taken[i])
            output.push_back(pending[i]);
    }
    pending = std::move(output);
}

void ShuffleWindows(std::vector<PendingMold>& pending, std::int32_t windowSize, std::int32_t seed)
{
    if (windowSize <= 0)
        return;
    // Converted only after the check above, since a negative size would become a huge unsigned
    // one.
    const std::size_t w = static_cast<std::size_t>(windowSize);
    const std::size_t n = pending.size();
    if (n < w)
        return;
    const auto less = [seed](const PendingMold& a, const PendingMold& b) {
        const std::uint32_t ka = WindowShuffleKey(a, seed);
        const std::uint32_t kb = WindowShuffleKey(b, seed);
        if (ka != kb)
            return ka < kb;
        return a.copySeq < b.copySeq;
    };
    // Sorts each window by hash on its own, so no entry leaves its window: size 3 over seven
    // entries gives ranges 0-2, 3-5 and a last one holding only entry 6.
    for (std::size_t start = 0; start < n; start += w) {
        const std::size_t end = std::min(start + w, n);
        StableMergeSort(pending.begin() + static_cast<std::ptrdiff_t>(start),
                        pending.begin() + static_cast<std::ptrdiff_t>(end), less);
    }
}

// Depends on nothing but mold index, copy number and seed, so a window is shuffled alike on every
// run. Changing any constant or step changes the orders of the window variants.
std::uint32_t WindowShuffleKey(const PendingMold& entry, std::int32_t seed)
{
    // The arithmetic is unsigned because it is meant to wrap modulo 2^32; signed overflow would be
    // undefined.
    const std::uint32_t mold = static_cast<std::uint32_t>(entry.moldIndex);
    const std::uint32_t copy = static_cast<std::uint32_t>(entry.copySeq);
    const std::uint32_t s = static_cast<std::uint32_t>(seed);
    std::uint32_t h = ((mold + 17u) * 0x85EBCA77u) ^ ((copy + 1u) * 0x9E3779B1u);
    h = h ^ (s + 0x9E3779B9u + (h << 6) + (h >> 2));
    // Multiplication carries only towards higher bits, so the right shifts fold the high bits back
    // into the low ones between the products.
    h = h ^ (h >> 16);
    h = h * 0x85EBCA77u;
    h = h ^ (h >> 13);
    h = h * 0xC2B2AE3Du;
    h = h ^ (h >> 16);
    return h;
}
