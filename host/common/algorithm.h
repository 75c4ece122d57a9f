#ifndef COMMON_ALGORITHM_H
#define COMMON_ALGORITHM_H

#include "common/util.h"

#include <algorithm>
#include <functional>
#include <iterator>

namespace Common {

using ::ABS;
using ::CLIP;
using ::MAX;
using ::MIN;
using ::SWAP;

template<typename T>
struct Less {
	bool operator()(const T &a, const T &b) const { return a < b; }
};

template<typename T>
struct Greater {
	bool operator()(const T &a, const T &b) const { return a > b; }
};

template<typename In, typename Out>
inline Out copy(In first, In last, Out dst) {
	return std::copy(first, last, dst);
}

/** Copies backwards; `dstEnd` is one past the last destination element. */
template<typename In, typename Out>
inline Out copy_backward(In first, In last, Out dstEnd) {
	return std::copy_backward(first, last, dstEnd);
}

template<typename In, typename Out, typename Pred>
inline Out copy_if(In first, In last, Out dst, Pred pred) {
	return std::copy_if(first, last, dst, pred);
}

template<typename It, typename T>
inline void fill(It first, It last, const T &value) {
	std::fill(first, last, value);
}

template<typename It, typename T>
inline It find(It first, It last, const T &value) {
	return std::find(first, last, value);
}

template<typename It, typename Pred>
inline It find_if(It first, It last, Pred pred) {
	return std::find_if(first, last, pred);
}

template<typename It, typename Op>
inline Op for_each(It first, It last, Op op) {
	return std::for_each(first, last, op);
}

/**
 * Sorts [first, last) with the host's own quicksort. Plug-ins depend on the
 * order it leaves equal elements in (path-finding candidates, save lists,
 * draw lists), so the steps are fixed and must not be replaced by std::sort:
 *  1. fewer than two elements: done. The pivot is the element at index
 *     count / 2; it is swapped with the last element;
 *  2. scanning from the first to the second-to-last element, every element
 *     for which !comp(pivot, element) holds is swapped into the write
 *     position, which then advances;
 *  3. the pivot is swapped into the write position, and both sides of it are
 *     sorted the same way.
 * Not stable. The smaller side is sorted by recursion and the larger one by
 * looping, which bounds the stack depth without changing the result (the two
 * sides are independent).
 */
template<typename It, typename Comp>
void sort(It first, It last, Comp comp) {
	for (;;) {
		auto count = std::distance(first, last);
		if (count < 2)
			return;
		It pivot = std::prev(last);
		It middle = std::next(first, count / 2);
		if (middle != pivot)
			std::iter_swap(middle, pivot);

		It write = first;
		for (It it = first; it != pivot; ++it) {
			if (!comp(*pivot, *it)) {
				if (it != write)
					std::iter_swap(it, write);
				++write;
			}
		}
		if (write != pivot)
			std::iter_swap(write, pivot);

		It right = std::next(write);
		if (std::distance(first, write) < std::distance(right, last)) {
			Common::sort(first, write, comp);
			first = right;
		} else {
			Common::sort(right, last, comp);
			last = write;
		}
	}
}

/** Sorts with operator<. */
template<typename It>
void sort(It first, It last) {
	Common::sort(first, last, std::less<>());
}

} // namespace Common

#endif
