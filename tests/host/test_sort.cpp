#include <gtest/gtest.h>

#include "common/algorithm.h"
#include "common/array.h"
#include "common/list.h"
#include "support/case_names.h"

#include <pthread.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

namespace {

// An element whose tag shows where equal keys end up.
struct Item {
	int key;
	char tag;
	bool operator==(const Item &o) const { return key == o.key && tag == o.tag; }
};

bool byKey(const Item &a, const Item &b) {
	return a.key < b.key;
}

std::string render(const std::vector<Item> &items) {
	std::string out;
	for (const Item &i : items)
		out += std::to_string(i.key) + i.tag + " ";
	return out;
}

struct OrderCase {
	std::vector<Item> input;
	std::vector<Item> expected;
};

class SortOrder : public testing::TestWithParam<OrderCase> {};

TEST_P(SortOrder, EqualKeysLandWhereTheAlgorithmPutsThem) {
	Common::Array<Item> a(GetParam().input.data(), GetParam().input.size());
	Common::sort(a.begin(), a.end(), byKey);
	EXPECT_EQ(render(std::vector<Item>(a.begin(), a.end())), render(GetParam().expected));

	// A list (bidirectional iterators) takes the same steps.
	Common::List<Item> l;
	for (const Item &i : GetParam().input)
		l.push_back(i);
	Common::sort(l.begin(), l.end(), byKey);
	EXPECT_EQ(render(std::vector<Item>(l.begin(), l.end())), render(GetParam().expected));
}

// Worked by hand from the algorithm ("pivot" = the element moved to the end;
// an element goes left when !(pivot < element)):
//
// Case 1: [2a 1a 2b 1b 2c]
//   count 5, pivot index 2 = 2b, swapped with the last: [2a 1a 2c 1b | 2b];
//   all four are not greater than 2b and stay in place; 2b stays last.
//   Left [2a 1a 2c 1b]: pivot index 2 = 2c, swapped with 1b: [2a 1a 1b | 2c];
//   all three go left, 2c stays.
//   Left [2a 1a 1b]: pivot index 1 = 1a, swapped with 1b: [2a 1b | 1a];
//   2a is greater (skipped), 1b is swapped to position 0: [1b 2a | 1a];
//   the pivot goes to the write position 1: [1b 1a 2a].
//   Result: 1b 1a 2a 2c 2b (a stable sort would give 1a 1b 2a 2b 2c).
//
// Case 2: [3a 1a 3b 2a 1b 3c 2b]
//   pivot index 3 = 2a, swapped with 2b: [3a 1a 3b 2b 1b 3c | 2a];
//   3a skip; 1a -> pos 0: [1a 3a 3b 2b 1b 3c]; 3b skip; 2b -> pos 1:
//   [1a 2b 3b 3a 1b 3c]; 1b -> pos 2: [1a 2b 1b 3a 3b 3c]; 3c skip;
//   pivot -> pos 3: [1a 2b 1b 2a 3b 3c 3a].
//   Left [1a 2b 1b]: pivot 2b swapped with 1b: [1a 1b | 2b], both go left,
//     then [1a 1b]: pivot index 1 = 1b (already last), 1a goes left: [1a 1b].
//   Right [3b 3c 3a]: pivot 3c swapped with 3a: [3b 3a | 3c], both go left,
//     then [3b 3a]: pivot 3a, 3b goes left: [3b 3a].
//   Result: 1a 1b 2b 2a 3b 3a 3c.
INSTANTIATE_TEST_SUITE_P(
	HandWorked, SortOrder,
	testing::Values(OrderCase{{{2, 'a'}, {1, 'a'}, {2, 'b'}, {1, 'b'}, {2, 'c'}},
	                          {{1, 'b'}, {1, 'a'}, {2, 'a'}, {2, 'c'}, {2, 'b'}}},
	                OrderCase{{{3, 'a'}, {1, 'a'}, {3, 'b'}, {2, 'a'}, {1, 'b'}, {3, 'c'}, {2, 'b'}},
	                          {{1, 'a'}, {1, 'b'}, {2, 'b'}, {2, 'a'}, {3, 'b'}, {3, 'a'}, {3, 'c'}}},
	                OrderCase{{}, {}}, OrderCase{{{5, 'x'}}, {{5, 'x'}}}),
                         TestSupport::nameBy(
                             [](const OrderCase &c) { return "items_" + std::to_string(c.input.size()); }));

TEST(Sort, SortsRandomInputsAndCustomOrders) {
	std::mt19937 rng(1234);
	for (int size : {2, 3, 10, 257, 5000}) {
		std::vector<int> values(size);
		for (int &v : values)
			v = (int)(rng() % 50);
		Common::Array<int> a(values.data(), values.size());
		Common::sort(a.begin(), a.end());
		std::sort(values.begin(), values.end());
		EXPECT_TRUE(std::equal(a.begin(), a.end(), values.begin())) << "size " << size;

		Common::sort(a.begin(), a.end(), Common::Greater<int>());
		EXPECT_TRUE(std::is_sorted(a.begin(), a.end(), std::greater<int>())) << "size " << size;
	}
}

TEST(Sort, ManyEqualKeysDoNotExhaustTheStack) {
	// Equal keys all go left of the pivot, so each step peels off one element
	// (quadratic, hence the modest count). Recursing on that side would nest
	// 20000 calls deep; the sort must stay shallow enough for a 128 KiB stack.
	Common::Array<int> a(20000);
	pthread_attr_t attr;
	pthread_attr_init(&attr);
	pthread_attr_setstacksize(&attr, 128 * 1024);
	pthread_t thread;
	auto run = [](void *arg) -> void * {
		Common::Array<int> &array = *static_cast<Common::Array<int> *>(arg);
		Common::sort(array.begin(), array.end());
		return nullptr;
	};
	ASSERT_EQ(pthread_create(&thread, &attr, run, &a), 0);
	pthread_join(thread, nullptr);
	pthread_attr_destroy(&attr);
	EXPECT_EQ(a.size(), 20000u);
}

} // namespace
