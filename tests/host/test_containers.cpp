/*
 * Tests for the Common containers and small utilities. The Array tests cover value-initialised
 * growth, the capacity rule, insertion and removal, arguments that refer into the array itself,
 * deep copy and stealing move, move-only elements and fatal misuse. The List and HashMap tests
 * cover order, lookups that must not insert, key spelling, and erasing while iterating. Smaller
 * tests cover SharedPtr, DisposablePtr, Singleton, member functors and the recursive Mutex. Misuse
 * shows up as a thrown Common::FatalError; the tests catch it with EXPECT_THROW or read its text
 * through fatalMessage.
 */
#include <gtest/gtest.h>

#include "common/array.h"
#include "common/func.h"
#include "common/hash-str.h"
#include "common/hashmap.h"
#include "common/list.h"
#include "common/mutex.h"
#include "common/ptr.h"
#include "common/singleton.h"
#include "common/str.h"
#include "support/case_names.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <type_traits>
#include <vector>

namespace {

// Copies into a std::vector so EXPECT_EQ can compare against a braced list and print both sides on
// failure.
template<typename T>
std::vector<T> toVector(const Common::Array<T> &a) {
	return std::vector<T>(a.begin(), a.end());
}

template<typename T>
std::vector<T> toVector(const Common::List<T> &l) {
	return std::vector<T>(l.begin(), l.end());
}

// Returns the text of the FatalError that fn throws. When none is thrown it returns a marker
// string, so the comparison fails with readable text. Other exception types pass through.
template<typename Fn>
std::string fatalMessage(Fn fn) {
	try {
		fn();
	} catch (const Common::FatalError &e) {
		return e.what();
	}
	return "(no fatal error)";
}

// --- Array: value-initialised growth ------------------------------------------

struct PodRecord {
	// Members of several sizes plus a pointer, so value-initialisation must zero every member and
	// make the pointer null.
	int32 id;
	uint8 flags;
	void *owner;
	int16 coords[3];
};

// Each type gets a "dirty" value so that storage reused after a shrink is
// visibly non-zero unless resize() really value-initialises.
template<typename T>
T dirtyValue();
// A non-zero bit pattern for int.
template<>
int dirtyValue<int>() { return 0x5A5A5A5A; }
// A non-null pointer.
template<>
void *dirtyValue<void *>() { return reinterpret_cast<void *>(uintptr_t(0xDEADBEEF)); }
// Every member of this record is non-zero.
template<>
PodRecord dirtyValue<PodRecord>() { return PodRecord{-1, 0xFF, reinterpret_cast<void *>(uintptr_t(1)), {7, 8, 9}}; }

// One isZero overload for each tested type. The PodRecord overload checks every member.
bool isZero(int v) { return v == 0; }
bool isZero(void *p) { return p == nullptr; }
bool isZero(const PodRecord &r) {
	return r.id == 0 && r.flags == 0 && r.owner == nullptr && r.coords[0] == 0 && r.coords[1] == 0 && r.coords[2] == 0;
}

template<typename T>
class ArrayZeroFill : public testing::Test {};
using ZeroFillTypes = testing::Types<int, void *, PodRecord>;

struct ZeroFillTypeNames {
	template<typename T>
	static std::string GetName(int) {
		if constexpr (std::is_same_v<T, int>)
			return "Int";
		else if constexpr (std::is_same_v<T, void *>)
			return "Pointer";
		else
			return "PodRecord";
	}
};

// The third argument gives readable suffixes in place of the type's numeric index.
TYPED_TEST_SUITE(ArrayZeroFill, ZeroFillTypes, ZeroFillTypeNames);

TYPED_TEST(ArrayZeroFill, GrowingResizeValueInitialisesReusedStorage) {
	Common::Array<TypeParam> a;
	// Fills all 16 slots with the dirty value, so the slots later reused after the shrink hold
	// non-zero bytes.
	a.resize(16, dirtyValue<TypeParam>());
	a.resize(3);
	ASSERT_EQ(a.capacity(), 16u); // shrinking keeps the (dirty) storage
	// Growing back within the existing capacity reuses the dirty storage. Elements 3 to 15 must
	// still come out zero.
	a.resize(16);
	for (size_t i = 3; i < a.size(); ++i)
		EXPECT_TRUE(isZero(a[i])) << "element " << i;
	// The elements that were kept are untouched.
	EXPECT_FALSE(isZero(a[0]));

	// The size constructor must value-initialise too.
	Common::Array<TypeParam> sized(5);
	for (const TypeParam &v : sized)
		EXPECT_TRUE(isZero(v));
}

// --- Array: capacity rule --------------------------------------------------------

struct CapacityCase {
	size_t pushes;
	size_t capacity;
};

class ArrayCapacity : public testing::TestWithParam<CapacityCase> {};

// The first push allocates 8 slots, and each push into a full array doubles the capacity. For
// example, the 9th push gives 16, the 17th gives 32 and the 65th gives 128. With no pushes nothing
// is allocated.
TEST_P(ArrayCapacity, DoublesFromEight) {
	Common::Array<int> a;
	for (size_t i = 0; i < GetParam().pushes; ++i)
		a.push_back((int)i);
	EXPECT_EQ(a.capacity(), GetParam().capacity);
	for (size_t i = 0; i < a.size(); ++i)
		ASSERT_EQ(a[i], (int)i);
}

INSTANTIATE_TEST_SUITE_P(Growth, ArrayCapacity,
                         testing::Values(CapacityCase{0, 0}, CapacityCase{1, 8}, CapacityCase{8, 8},
                                         CapacityCase{9, 16}, CapacityCase{17, 32}, CapacityCase{65, 128}),
                         TestSupport::nameBy(
                             [](const CapacityCase &c) { return "pushes_" + std::to_string(c.pushes); }));

TEST(Array, ExplicitSizesAllocateExactlyAndClearFrees) {
	Common::Array<uint8> picture;
	// 320 * 158 = 50560. An explicit resize allocates exactly that many bytes, not a rounded-up
	// amount.
	picture.resize(320 * 158);
	EXPECT_EQ(picture.capacity(), 50560u);
	picture.push_back(1); // doubling continues from the exact size
	EXPECT_EQ(picture.capacity(), 101120u);

	Common::Array<int> a;
	a.reserve(512);
	EXPECT_EQ(a.capacity(), 512u);
	// The reserve is exact, and clear() releases the storage rather than only resetting the size.
	a.push_back(1);
	a.clear();
	EXPECT_EQ(a.size(), 0u);
	EXPECT_EQ(a.capacity(), 0u);
	EXPECT_EQ(a.data(), nullptr);
}

// --- Array: inserting and removing ---------------------------------------------

TEST(Array, InsertAndRemoveKeepOrder) {
	Common::Array<int> a = {1, 2, 3};
	// insert_at accepts the index size() and appends there. An array argument is inserted as a
	// block, in order.
	a.insert_at(0, 0);
	EXPECT_EQ(toVector(a), (std::vector<int>{0, 1, 2, 3}));
	a.insert_at(2, 9);
	EXPECT_EQ(toVector(a), (std::vector<int>{0, 1, 9, 2, 3}));
	a.insert_at(a.size(), 7);
	EXPECT_EQ(toVector(a), (std::vector<int>{0, 1, 9, 2, 3, 7}));
	a.insert_at(1, Common::Array<int>{5, 6});
	EXPECT_EQ(toVector(a), (std::vector<int>{0, 5, 6, 1, 9, 2, 3, 7}));

	EXPECT_EQ(a.remove_at(1), 5);
	EXPECT_EQ(a.remove_at(0), 0);
	EXPECT_EQ(toVector(a), (std::vector<int>{6, 1, 9, 2, 3, 7}));

	// erase returns a pointer to the element that took the erased one's place, here 2.
	int *next = a.erase(a.begin() + 2);
	EXPECT_EQ(*next, 2);
	// The range is half-open, so 6 and 1 go and 9 was already gone.
	a.erase(a.begin(), a.begin() + 2);
	EXPECT_EQ(toVector(a), (std::vector<int>{2, 3, 7}));
	a.pop_back();
	// emplace builds the element in place at index 1.
	a.emplace(1, 4);
	EXPECT_EQ(toVector(a), (std::vector<int>{2, 4, 3}));
}

TEST(Array, ArgumentsMayReferToOwnElements) {
	// Full array: push_back(a[0]) reallocates while reading a[0].
	Common::Array<Common::String> a;
	for (int i = 0; i < 8; ++i)
		a.push_back(Common::String::format("entry %d, long enough to live on the heap", i));
	// The array must be full, so this push has to reallocate while its argument still points into
	// the old buffer.
	ASSERT_EQ(a.size(), a.capacity());
	a.push_back(a[0]);
	EXPECT_EQ(a[8], a[0]);

	// Spare capacity: inserting the last element at the front shifts it.
	a.insert_at(0, a.back());
	EXPECT_EQ(a[0], a[9]);

	// Inserting an array into itself.
	Common::Array<int> b = {1, 2};
	// The inserted copy must be taken before the elements move, giving {1, 1, 2, 2}.
	b.insert_at(1, b);
	EXPECT_EQ(toVector(b), (std::vector<int>{1, 1, 2, 2}));

	// resize(n, value) with a value from storage that the resize frees.
	Common::Array<Common::String> c = {Common::String("a value that is long enough to be on the heap")};
	// 40 exceeds the current capacity, so the source element lives in storage that the resize
	// replaces.
	c.resize(40, c[0]);
	EXPECT_EQ(c[39], c[0]);
}

TEST(Array, CopyIsDeepAndMoveSteals) {
	Common::Array<Common::Array<int>> nested = {{1, 2}, {3}};
	Common::Array<Common::Array<int>> copy = nested;
	// Changes to the copy must not reach the original, down to the inner arrays.
	copy[0][1] = 20;
	copy[1].push_back(4);
	EXPECT_EQ(nested[0][1], 2);
	EXPECT_EQ(nested[1].size(), 1u);
	EXPECT_FALSE(copy == nested);
	copy = nested;
	EXPECT_TRUE(copy == nested);

	Common::Array<Common::Array<int>> moved = std::move(copy);
	EXPECT_TRUE(moved == nested);
	// The moved-from array must be left empty with no storage.
	EXPECT_TRUE(copy.empty()); // NOLINT(bugprone-use-after-move)
	EXPECT_EQ(copy.capacity(), 0u);

	const int raw[] = {4, 5, 6};
	// The pointer-and-count constructor copies exactly 3 elements.
	EXPECT_EQ(toVector(Common::Array<int>(raw, 3)), (std::vector<int>{4, 5, 6}));
}

TEST(Array, MoveOnlyElements) {
	typedef std::unique_ptr<int> Owned;
	Common::Array<Owned> a;
	for (int i = 0; i < 20; ++i)
		a.push_back(std::make_unique<int>(i));
	a.insert_at(0, std::make_unique<int>(-1));
	// emplace builds a unique_ptr from a raw pointer at index 5. remove_at then hands that element
	// back by move.
	a.emplace(5, new int(100));
	Owned removed = a.remove_at(5);
	EXPECT_EQ(*removed, 100);
	// The four new slots hold null pointers. a[20] is 19 because -1 was put at the front, shifting
	// every original element up by one.
	a.resize(25);
	EXPECT_EQ(a[24], nullptr);
	EXPECT_EQ(*a[0], -1);
	EXPECT_EQ(*a[20], 19);

	// A move-only element type must still allow moving the whole array.
	Common::Array<Owned> b = std::move(a);
	EXPECT_EQ(b.size(), 25u);
}

// --- Array: fatal checks ------------------------------------------------------------

TEST(Array, BadIndicesAreFatal) {
	Common::Array<int> a = {1, 2, 3};
	Common::Array<int> none;
	// Each misuse must throw before changing anything, so the array still holds {1, 2, 3}
	// afterwards. size_t(-1) is the largest index, and inserting at 5 is past size() on a
	// 3-element array.
	const std::function<void()> misuses[] = {
		[&] { (void)a[3]; },
		[&] { (void)a[size_t(-1)]; },
		[&] { a.remove_at(3); },
		[&] { a.insert_at(5, 0); },
		[&] { (void)none.front(); },
		[&] { (void)none.back(); },
		[&] { none.pop_back(); },
	};
	for (size_t i = 0; i < ARRAYSIZE(misuses); ++i)
		EXPECT_THROW(misuses[i](), Common::FatalError) << "misuse " << i;
	EXPECT_EQ(toVector(a), (std::vector<int>{1, 2, 3}));
}

TEST(Array, ImpossibleAllocationReportsTheRequest) {
	Common::Array<uint32> a = {1, 2, 3};

	// Half of the largest byte count cannot be allocated, yet count times sizeof still fits in
	// size_t. The message must report that exact product.
	size_t count = SIZE_MAX / sizeof(uint32) / 2;
	EXPECT_EQ(fatalMessage([&] { a.resize(count); }),
	          "Common::Array: failure to allocate " + std::to_string(count * sizeof(uint32)) + " bytes");

	// count * sizeof overflows size_t: reported as the largest size.
	EXPECT_EQ(fatalMessage([&] { a.reserve(SIZE_MAX); }),
	          "Common::Array: failure to allocate " + std::to_string(SIZE_MAX) + " bytes");

	// The array is left as it was.
	EXPECT_EQ(toVector(a), (std::vector<uint32>{1, 2, 3}));
}

// --- List ------------------------------------------------------------------------------

TEST(List, OrderedOperations) {
	Common::List<int> l;
	l.push_back(1);
	l.push_back(2);
	l.push_front(0);
	l.push_back(2);
	EXPECT_EQ(toVector(l), (std::vector<int>{0, 1, 2, 2}));
	EXPECT_EQ(l.front(), 0);
	EXPECT_EQ(l.back(), 2);

	auto it = l.begin();
	++it;
	// insert places 7 before the element it is given and returns an iterator to the new element.
	// erase returns the element that follows.
	it = l.insert(it, 7); // before 1
	EXPECT_EQ(*it, 7);
	it = l.erase(it);
	EXPECT_EQ(*it, 1);

	// remove drops every element equal to the value, so both 2s go.
	l.remove(2);
	EXPECT_EQ(toVector(l), (std::vector<int>{0, 1}));
	l.pop_front();
	l.pop_back();
	EXPECT_TRUE(l.empty());
	EXPECT_EQ(l.size(), 0u);
	// Reading or removing from an empty list is fatal rather than undefined.
	EXPECT_THROW(l.front(), Common::FatalError);
	EXPECT_THROW(l.pop_back(), Common::FatalError);

	l.push_back(3);
	l.clear();
	EXPECT_TRUE(l.empty());
}

TEST(List, RemoveWithOwnElementAsArgument) {
	Common::List<Common::String> l = {"x", "y", "x"};
	// The argument refers to the first node, which remove frees. The later "x" must still go, so
	// the value has to stay valid after that node is erased.
	l.remove(l.front());
	EXPECT_EQ(toVector(l), (std::vector<Common::String>{"y"}));
}

// --- HashMap -----------------------------------------------------------------------------

typedef Common::HashMap<Common::String, int, Common::IgnoreCase_Hash, Common::IgnoreCase_EqualTo> NoCaseMap;

TEST(HashMap, EqualKeyKeepsFirstSpelling) {
	NoCaseMap map;
	// With the case-insensitive hash and compare, all three spellings reach one entry, 2 + 10 =
	// 12. The key keeps its first spelling.
	map.setVal("Door_Key", 1);
	map.setVal("DOOR_KEY", 2);
	map["door_key"] += 10;
	ASSERT_EQ(map.size(), 1u);
	EXPECT_EQ(map.begin()->_key, "Door_Key");
	EXPECT_EQ(map.getVal("dOoR_kEy"), 12);
	EXPECT_TRUE(map.contains("DOOR_key"));
}

TEST(HashMap, LookupsOfMissingKeys) {
	Common::HashMap<Common::String, Common::String> map;
	map["present"] = "yes";

	// None of these lookups inserts anything. Only getVal with no default treats a missing key as
	// fatal, and the default compare matches case exactly.
	EXPECT_EQ(map.getValOrDefault("absent"), "");
	EXPECT_EQ(map.getValOrDefault("absent", "fallback"), "fallback");
	EXPECT_EQ(map.getVal("absent", "fallback"), "fallback");
	EXPECT_EQ(map.getValOrDefault("present", "fallback"), "yes");
	EXPECT_THROW(map.getVal("absent"), Common::FatalError);
	EXPECT_FALSE(map.contains("Present")); // exact by default

	Common::String out = "untouched";
	// On a miss tryGetVal leaves out unchanged.
	EXPECT_FALSE(map.tryGetVal("absent", out));
	EXPECT_EQ(out, "untouched");
	EXPECT_TRUE(map.tryGetVal("present", out));
	EXPECT_EQ(out, "yes");
	EXPECT_EQ(map.size(), 1u); // no lookup above inserted anything
}

TEST(HashMap, IterationAndErase) {
	Common::HashMap<uint32, int> map;
	for (uint32 i = 0; i < 100; ++i)
		map[i * 7] = (int)i;
	// The value's address must survive 900 more inserts and the rehashing they cause.
	int *stable = &map[0];
	for (uint32 i = 100; i < 1000; ++i) // forces rehashing
		map[i * 7] = (int)i;
	EXPECT_EQ(stable, &map[0]);

	// erase returns the next iterator, so entries can be removed while walking the map.
	for (auto it = map.begin(); it != map.end();) {
		if (it->_value % 2)
			it = map.erase(it);
		else
			++it;
	}
	map.erase(0u);
	map.erase(12345u); // absent: no effect
	// The 500 odd values go, then key 0, which leaves 499 entries. Their sum, 2 + 4 + ... + 998,
	// is 249500.
	EXPECT_EQ(map.size(), 499u);
	long sum = 0;
	for (const auto &node : map) {
		EXPECT_EQ(node._key, (uint32)node._value * 7);
		sum += node._value;
	}
	EXPECT_EQ(sum, 249500); // 2 + 4 + ... + 998

	int dummy = 0;
	// Pointers work as keys with the default hash.
	Common::HashMap<int *, const char *> byPointer;
	byPointer[&dummy] = "dummy";
	EXPECT_STREQ(byPointer.getVal(&dummy), "dummy");
	map.clear();
	EXPECT_TRUE(map.empty());
}

// --- Pointers, singletons, functors, mutex -----------------------------------------------

TEST(SharedPtr, CustomDeleterRunsOnceWithTheLastOwner) {
	int deletions = 0;
	{
		Common::SharedPtr<int> a(new int(5), [&](int *p) {
			++deletions;
			delete p;
		});
		Common::SharedPtr<int> b = a;
		EXPECT_EQ(a.refCount(), 2);
		// Dropping one owner of two must not run the deleter. It runs only when b also goes out of
		// scope.
		a.reset();
		EXPECT_FALSE(a);
		EXPECT_EQ(*b, 5);
		EXPECT_EQ(deletions, 0);
	}
	EXPECT_EQ(deletions, 1);
}

struct Tracked {
	int *_destroyed;
	explicit Tracked(int *destroyed) : _destroyed(destroyed) {}
	~Tracked() { ++*_destroyed; }
};

TEST(DisposablePtr, DeletesOnlyWhenToldTo) {
	int destroyed = 0;
	// A stack object handed to the non-owning pointer must not be deleted. It is destroyed at the
	// end of the test, after the count is checked.
	Tracked borrowed(&destroyed);
	{
		Common::DisposablePtr<Tracked> owning(new Tracked(&destroyed), Common::DisposeAfterUse::YES);
		Common::DisposablePtr<Tracked> borrowing(&borrowed, Common::DisposeAfterUse::NO);
	}
	EXPECT_EQ(destroyed, 1);
}

class ZeroedSingleton : public Common::Singleton<ZeroedSingleton> {
	friend class Common::Singleton<ZeroedSingleton>;
	// Only _set is initialised here. The test expects the other fields to be zero anyway once the
	// instance is created.
	ZeroedSingleton() : _set(42) {} // leaves the other fields alone

public:
	int _set;
	int _counters[16];
	const char *_name;
};

TEST(Singleton, CreatedOnFirstUseWithZeroedFields) {
	// Any earlier instance is destroyed first, so instance() has to create a fresh one.
	ZeroedSingleton::destroyInstance();
	EXPECT_FALSE(ZeroedSingleton::hasInstance());
	ZeroedSingleton &s = ZeroedSingleton::instance();
	EXPECT_TRUE(ZeroedSingleton::hasInstance());
	EXPECT_EQ(&s, &ZeroedSingleton::instance());
	EXPECT_EQ(s._set, 42);
	for (int c : s._counters)
		EXPECT_EQ(c, 0);
	EXPECT_EQ(s._name, nullptr);
	// The instance is destroyed again so no state carries over to other tests.
	ZeroedSingleton::destroyInstance();
	EXPECT_FALSE(ZeroedSingleton::hasInstance());
}

struct Opcodes {
	int _base = 100;
	short add(int v) { return (short)(_base + v); }
	int combine(int a, int b) { return a * 10 + b; }
	void bump(int &counter) { ++counter; }
};

TEST(Functor, MemberFunctorsCallThroughTheirBase) {
	Opcodes ops;
	// Functor1Mem takes the argument type, then the result type, then the class. The member's
	// short return type is carried through the base-class call.
	std::unique_ptr<Common::Functor1<int, short>> add(new Common::Functor1Mem<int, short, Opcodes>(&ops, &Opcodes::add));
	std::unique_ptr<Common::Functor2<int, int, int>> combine(
		new Common::Functor2Mem<int, int, int, Opcodes>(&ops, &Opcodes::combine));
	Common::Functor1Mem<int &, void, Opcodes> bump(&ops, &Opcodes::bump);

	EXPECT_TRUE(add->isValid());
	EXPECT_EQ((*add)(5), 105);
	EXPECT_EQ((*combine)(4, 2), 42);
	int counter = 0;
	bump(counter); // reference arguments reach the member
	EXPECT_EQ(counter, 1);

	// A functor built with a null member reports itself invalid, and calling it is fatal.
	Common::Functor1Mem<int, short, Opcodes> empty(&ops, nullptr);
	EXPECT_FALSE(empty.isValid());
	EXPECT_THROW(empty(1), Common::FatalError);
}

TEST(Mutex, RecursiveOnOneThreadExclusiveAcrossThreads) {
	Common::Mutex mutex;
	// The outer lock stays held until the end of the test.
	Common::StackLock outer(mutex);
	{
		Common::StackLock inner(mutex); // same thread: no deadlock
		bool otherThreadGotIt = true;
		std::thread other([&] {
			// Another thread's tryLock must fail while this thread holds the mutex. It unlocks
			// only if it did get the lock.
			otherThreadGotIt = mutex.tryLock();
			if (otherThreadGotIt)
				mutex.unlock();
		});
		other.join();
		EXPECT_FALSE(otherThreadGotIt);
	}
	// outer is still held here, so tryLock succeeds because the mutex is recursive on this thread.
	// unlock balances that extra lock.
	EXPECT_TRUE(mutex.tryLock());
	mutex.unlock();
}

} // namespace
