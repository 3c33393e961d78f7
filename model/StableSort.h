#pragma once
// The sort the solver's orderings use, stable whatever the comparator.

#include <cstddef>
#include <iterator>
#include <utility>
#include <vector>

// Stable merge sort that tolerates any comparator, including tolerance comparators that are
// not strict weak orders (std::sort is undefined with those). Every entry comes out exactly
// once; an entry from the right run goes first only when less(right, left) is true, so ties
// keep their original order.
template <class RandomIt, class Less>
void StableMergeSort(RandomIt first, RandomIt last, Less less)
{
    using T = typename std::iterator_traits<RandomIt>::value_type;
    const std::size_t n = static_cast<std::size_t>(std::distance(first, last));
    if (n < 2)
        return;

    std::vector<T> a;
    a.reserve(n);
    for (RandomIt it = first; it != last; ++it)
        a.push_back(std::move(*it));
    std::vector<T> b;
    b.reserve(n);

    for (std::size_t width = 1; width < n; width *= 2) {
        b.clear();
        for (std::size_t lo = 0; lo < n; lo += 2 * width) {
            const std::size_t mid = (lo + width < n) ? lo + width : n;
            const std::size_t hi = (lo + 2 * width < n) ? lo + 2 * width : n;
            std::size_t i = lo;
            std::size_t j = mid;
            while (i < mid && j < hi) {
                if (less(static_cast<const T&>(a[j]), static_cast<const T&>(a[i])))
                    b.push_back(std::move(a[j++]));
                else
                    b.push_back(std::move(a[i++]));
            }
            while (i < mid)
                b.push_back(std::move(a[i++]));
            while (j < hi)
                b.push_back(std::move(a[j++]));
        }
        a.swap(b);
    }

    RandomIt out = first;
    for (T& value : a)
        *out++ = std::move(value);
}

template <class T, class Alloc, class Less>
void StableMergeSort(std::vector<T, Alloc>& values, Less less)
{
    StableMergeSort(values.begin(), values.end(), less);
}
