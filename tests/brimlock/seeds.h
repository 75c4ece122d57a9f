#ifndef TESTS_BRIMLOCK_SEEDS_H
#define TESTS_BRIMLOCK_SEEDS_H

#include "fixtures.h"

#include <string>
#include <vector>

namespace BrimlockTest {

struct Seed {
	std::string target;
	std::string name;
	Bytes data;
};

/** One or more seeds for every brimlock fuzz target. */
std::vector<Seed> allSeeds();

} // namespace BrimlockTest

#endif
