/*
 * Pins and checks RandomSource: exact outputs for fixed seeds, per-source seeds derived from a
 * host seed, saving and restoring state through getSeed and setSeed, inclusive ranges, and the
 * registry of live sources by name. Each test that sets a host seed clears it before ending, so
 * sources made by later tests are not affected.
 */
#include <gtest/gtest.h>

#include "common/random.h"

#include <algorithm>
#include <set>
#include <vector>

namespace {

using Common::RandomSource;

// Draws count numbers in 0..max from one source, advancing its state; some callers use it only to
// advance.
std::vector<uint> draw(RandomSource &rnd, int count, uint max) {
	std::vector<uint> out;
	for (int i = 0; i < count; ++i)
		out.push_back(rnd.getRandomNumber(max));
	return out;
}

// Saved games store generator states, so the generator, the way numbers are
// drawn from it and the seed derivation are pinned to fixed values here.
TEST(RandomSource, SequencesArePinned) {
	RandomSource rnd("pinned");
	rnd.setSeed(1);
	const uint32 xorshift[] = {0x42021, 0x4080601, 0x9dcca8c5, 0x1255994f, 0x8ef917d1};
	for (uint32 expected : xorshift)
		EXPECT_EQ(rnd.next(), expected);

	// After reseeding, getRandomNumber depends on the raw generator and on how a number is mapped
	// into 0..max, so both are pinned.
	rnd.setSeed(12345);
	EXPECT_EQ(rnd.getRandomNumber(99), 77u);
	EXPECT_EQ(rnd.getRandomNumber(99), 39u);
	EXPECT_EQ(rnd.getRandomNumber(99), 65u);
	EXPECT_EQ(rnd.getRandomNumber(0x7FFF), 14919u);
	EXPECT_EQ(rnd.getRandomNumber(1), 0u);
	EXPECT_EQ(rnd.getRandomNumber(0xFFFFFFFF), 3283620450u);

	// With a host seed set, each new source gets a fixed seed, and two sources created one after
	// the other get different seeds.
	RandomSource::setHostSeed(42);
	RandomSource first("first");
	RandomSource second("second");
	EXPECT_EQ(first.getSeed(), 0x087FCD5Cu);
	EXPECT_EQ(second.getSeed(), 0x3805EA2Cu);
	RandomSource::clearHostSeed();
}

TEST(RandomSource, HostSeedMakesRunsRepeatable) {
	RandomSource::setHostSeed(2024);
	RandomSource a1("scene"), b1("scene");
	std::vector<uint> runA = draw(a1, 50, 1000), runB = draw(b1, 50, 1000);

	// Setting the same host seed again restarts the derivation, so sources created in the same
	// order repeat the earlier draws.
	RandomSource::setHostSeed(2024);
	RandomSource a2("scene"), b2("scene");
	EXPECT_EQ(draw(a2, 50, 1000), runA);
	EXPECT_EQ(draw(b2, 50, 1000), runB);
	// Same name, later creation: a different sequence.
	EXPECT_NE(runA, runB);
	RandomSource::clearHostSeed();
}

TEST(RandomSource, SavedSeedContinuesTheSequence) {
	RandomSource rnd("dashwickShack");
	draw(rnd, 17, 100);
	// getSeed returns the current state, not the first seed: restoring it after 17 draws replays
	// the 30 that followed, even after 5 more draws.
	uint32 saved = rnd.getSeed();
	std::vector<uint> expected = draw(rnd, 30, 0xFFFF);
	draw(rnd, 5, 3);
	rnd.setSeed(saved);
	EXPECT_EQ(draw(rnd, 30, 0xFFFF), expected);

	// A zero seed does not get stuck at zero.
	rnd.setSeed(0);
	EXPECT_NE(rnd.getSeed(), 0u);
	EXPECT_NE(rnd.next(), 0u);
	EXPECT_NE(rnd.next(), 0u);
}

TEST(RandomSource, RangesAreInclusive) {
	RandomSource rnd("ranges");
	rnd.setSeed(99);
	struct Range {
		uint min, max;
	};
	// 2000 draws per range are enough to hit every value of these small ranges; the last range
	// checks the top of uint32, where max - min + 1 = 2.
	const Range ranges[] = {{0, 0}, {0, 3}, {5, 8}, {2000, 2003}, {0xFFFFFFFE, 0xFFFFFFFF}};
	for (const Range &r : ranges) {
		std::set<uint> seen;
		for (int i = 0; i < 2000; ++i) {
			// Ranges starting at 0 go through getRandomNumber and the others through
			// getRandomNumberRng; both include max.
			uint v = r.min == 0 ? rnd.getRandomNumber(r.max) : rnd.getRandomNumberRng(r.min, r.max);
			ASSERT_GE(v, r.min);
			ASSERT_LE(v, r.max);
			seen.insert(v);
		}
		EXPECT_EQ(seen.size(), (size_t)(r.max - r.min + 1)) << r.min << ".." << r.max;
	}
	std::set<uint> bits;
	for (int i = 0; i < 100; ++i)
		bits.insert(rnd.getRandomBit());
	EXPECT_EQ(bits, (std::set<uint>{0, 1}));
	EXPECT_THROW(rnd.getRandomNumberRng(5, 4), Common::FatalError);
}

TEST(RandomSource, LiveSourcesAreListed) {
	auto listed = [](const char *name) {
		Common::StringArray names = RandomSource::getSourceNames();
		return std::count(names.begin(), names.end(), Common::String(name));
	};
	{
		// Two sources with the same name are listed twice, and both leave the list when destroyed.
		RandomSource a("listing-test"), b("listing-test");
		EXPECT_EQ(listed("listing-test"), 2);
	}
	EXPECT_EQ(listed("listing-test"), 0);
}

} // namespace
