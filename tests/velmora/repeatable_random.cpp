// Every case of this program starts its random sources from one fixed host
// seed, so the rooms' random idles, blinks and replies come out the same on
// every run and under any load, and a failure replays as it happened.
// VELMORA_TEST_SEED=<n> runs the cases with another seed, to find cases
// that pass with one seed only.

#include "common/random.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

uint32 velmoraTestSeed() {
	const char *text = std::getenv("VELMORA_TEST_SEED");
	return text && *text ? (uint32)std::strtoul(text, nullptr, 0) : 20261215u;
}

class RepeatableRandomSources : public testing::EmptyTestEventListener {
	void OnTestStart(const testing::TestInfo &) override { Common::RandomSource::setHostSeed(_seed); }
	void OnTestEnd(const testing::TestInfo &) override { Common::RandomSource::clearHostSeed(); }

	const uint32 _seed = velmoraTestSeed();
};

[[maybe_unused]] const bool repeatableRandomSourcesInstalled = [] {
	testing::UnitTest::GetInstance()->listeners().Append(new RepeatableRandomSources);
	return true;
}();

} // namespace
