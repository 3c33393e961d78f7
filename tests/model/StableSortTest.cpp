/*
 * Checks that StableMergeSort orders entries, keeps ties in input order and survives comparators
 * that break the usual ordering rules. Each entry carries its input position as an id, so the
 * tests can read the resulting order, or at least confirm that no entry was lost or doubled. The
 * last test covers values that cannot be copied and sorting only part of a container.
 */
#include "model/StableSort.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace {

// The comparators here order by the key; the id tells equal keys apart.
struct Entry {
    double key = 0.0;
    int id = 0;
};

// A deterministic generator so the adversarial keys are the same on every run.
std::uint64_t Next(std::uint64_t& state)
{
    // An xorshift step. The state must not be 0, because 0 would map to itself for ever.
    state ^= state << 13;
    state ^= state >> 7;
    state ^= state << 17;
    return state;
}

std::vector<int> Ids(const std::vector<Entry>& entries)
{
    std::vector<int> ids;
    for (const Entry& e : entries)
        ids.push_back(e.id);
    return ids;
}

TEST(StableMergeSort, OrdersAndKeepsTiesInOriginalOrder)
{
    // Key 0 goes first, then the 1s with ids 1 and 4, the 2, and the 3s with ids 0, 2 and 5, each
    // group in input order.
    std::vector<Entry> v = {{3, 0}, {1, 1}, {3, 2}, {2, 3}, {1, 4}, {3, 5}, {0, 6}};
    StableMergeSort(v, [](const Entry& a, const Entry& b) { return a.key < b.key; });
    EXPECT_EQ(Ids(v), (std::vector<int>{6, 1, 4, 3, 0, 2, 5}));

    std::vector<Entry> empty;
    StableMergeSort(empty, [](const Entry&, const Entry&) { return true; });
    EXPECT_TRUE(empty.empty());
}

TEST(StableMergeSort, ToleranceComparatorSortsChainsAndKeepsOrder)
{
    // Equal within 1e-4: 1.0, 1.00005 and 1.0001 chain into ties that are not transitive.
    const auto less = [](const Entry& a, const Entry& b) { return a.key < b.key - 1e-4; };
    // The three keys near 1 count as equal to one another, so ids 1, 2 and 3 keep their order
    // although 1.0 is the smallest.
    std::vector<Entry> v = {{2.0, 0}, {1.00005, 1}, {1.0, 2}, {1.0001, 3}, {0.5, 4}};
    StableMergeSort(v, less);
    EXPECT_EQ(v.front().id, 4);
    EXPECT_EQ(v.back().id, 0);
    EXPECT_EQ(Ids(v), (std::vector<int>{4, 1, 2, 3, 0}));
}

// Inconsistent comparators are undefined behaviour for std::stable_sort; here the order may be
// arbitrary, but the entries must survive.
TEST(StableMergeSort, AdversarialComparatorsKeepEveryEntryOnce)
{
    std::uint64_t state = 0x9e3779b97f4a7c15ull;
    const std::vector<std::size_t> sizes = {1, 2, 3, 7, 16, 33, 100, 257, 1000};
    for (const std::size_t n : sizes) {
        std::vector<Entry> input;
        for (std::size_t i = 0; i < n; ++i) {
            // Near-equal keys spaced around the tolerance.
            const double key = 1.0 + static_cast<double>(Next(state) % 7) * 0.6e-4;
            input.push_back({key, static_cast<int>(i)});
        }
        const auto tolerance = [](const Entry& a, const Entry& b) { return a.key < b.key - 1e-4; };
        const auto lessOrEqual = [](const Entry& a, const Entry& b) {
            return a.key <= b.key;
        };  // not irreflexive
        std::uint64_t coin = n;
        // Ignores its arguments, so asking twice about the same pair can give opposite answers.
        const auto random = [&coin](const Entry&, const Entry&) { return (Next(coin) & 1) != 0; };
        const auto nanKeys = [](const Entry& a, const Entry& b) {
            // Any comparison with NaN is false, so every third entry ties with all the others.
            const double ka = (a.id % 3 == 0) ? std::nan("") : a.key;
            const double kb = (b.id % 3 == 0) ? std::nan("") : b.key;
            return ka < kb;
        };

        for (int which = 0; which < 4; ++which) {
            std::vector<Entry> v = input;
            switch (which) {
            case 0: StableMergeSort(v, tolerance); break;
            case 1: StableMergeSort(v, lessOrEqual); break;
            case 2: StableMergeSort(v, random); break;
            default: StableMergeSort(v.begin(), v.end(), nanKeys); break;
            }
            // The order is not checked; sorting the ids must give 0 to n - 1 exactly once each.
            std::vector<int> ids = Ids(v);
            std::sort(ids.begin(), ids.end());
            std::vector<int> expected(n);
            for (std::size_t i = 0; i < n; ++i)
                expected[i] = static_cast<int>(i);
            EXPECT_EQ(ids, expected) << "size " << n << " comparator " << which;
        }
    }
}

// A unique_ptr cannot be copied, so this compiles only if the sort moves its elements.
TEST(StableMergeSort, MoveOnlyValuesAndSubranges)
{
    std::vector<std::unique_ptr<int>> v;
    for (int k : {5, 3, 9, 1})
        v.push_back(std::make_unique<int>(k));
    // The range starts at the second element, so the 5 stays in front although smaller values
    // follow.
    StableMergeSort(v.begin() + 1, v.end(), [](const auto& a, const auto& b) { return *a < *b; });
    EXPECT_EQ(*v[0], 5);
    EXPECT_EQ(*v[1], 1);
    EXPECT_EQ(*v[2], 3);
    EXPECT_EQ(*v[3], 9);

    std::vector<std::string> words = {"pear", "fig", "apple", "kiwi", "date"};
    // Only the lengths are compared, so pear, kiwi and date tie and keep their order.
    StableMergeSort(words, [](const std::string& a, const std::string& b) { return a.size() < b.size(); });
    EXPECT_EQ(words, (std::vector<std::string>{"fig", "pear", "kiwi", "date", "apple"}));
}

}  // namespace
