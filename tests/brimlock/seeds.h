#ifndef TESTS_BRIMLOCK_SEEDS_H
#define TESTS_BRIMLOCK_SEEDS_H

#include "fixtures.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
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

/** Writes `seed` into the corpus folder BRIMLOCK_SEED_DIR names. */
inline void writeSeed(const Seed &seed) {
	const std::filesystem::path folder = std::filesystem::path(getenv("BRIMLOCK_SEED_DIR")) / seed.target;
	std::filesystem::create_directories(folder);
	std::ofstream out(folder / seed.name, std::ios::binary);
	out.write((const char *)seed.data.data(), (std::streamsize)seed.data.size());
}

} // namespace BrimlockTest

#endif
