#include "common/random.h"

#include "common/textconsole.h"

#include <algorithm>
#include <chrono>
#include <mutex>
#include <vector>

namespace Common {

namespace {

// Shared by every source: the host seed and the list of live sources. Never
// destroyed, so sources with static storage can still unregister at exit.
struct SourceRegistry {
	std::mutex mutex;
	std::vector<const RandomSource *> live;
	bool hasHostSeed = false;
	uint32 hostSeed = 0;
	uint32 created = 0;
};

SourceRegistry &registry() {
	static SourceRegistry *instance = new SourceRegistry;
	return *instance;
}

// The finaliser of MurmurHash3: spreads neighbouring inputs (seed + 1,
// seed + 2, ...) over unrelated states.
uint32 mix32(uint32 h) {
	h ^= h >> 16;
	h *= 0x85EBCA6B;
	h ^= h >> 13;
	h *= 0xC2B2AE35;
	h ^= h >> 16;
	return h;
}

uint32 clockEntropy() {
	uint64 ticks = (uint64)std::chrono::high_resolution_clock::now().time_since_epoch().count();
	return (uint32)ticks ^ (uint32)(ticks >> 32);
}

} // namespace

RandomSource::RandomSource(const String &name) : _name(name), _state(kZeroSeedReplacement) {
	SourceRegistry &reg = registry();
	uint32 seed;
	{
		std::lock_guard<std::mutex> lock(reg.mutex);
		uint32 index = reg.created++;
		// The golden-ratio step keeps the per-source inputs far apart before mixing.
		uint32 base = reg.hasHostSeed ? reg.hostSeed : clockEntropy();
		seed = mix32(base + index * 0x9E3779B9u);
		reg.live.push_back(this);
	}
	setSeed(seed);
}

RandomSource::~RandomSource() {
	SourceRegistry &reg = registry();
	std::lock_guard<std::mutex> lock(reg.mutex);
	auto it = std::find(reg.live.begin(), reg.live.end(), this);
	if (it != reg.live.end())
		reg.live.erase(it);
}

void RandomSource::setSeed(uint32 seed) {
	_state = seed ? seed : kZeroSeedReplacement;
}

uint32 RandomSource::next() {
	uint32 x = _state;
	x ^= x << 13;
	x ^= x >> 17;
	x ^= x << 5;
	_state = x;
	return x;
}

uint RandomSource::getRandomNumber(uint max) {
	// Multiply-shift instead of a modulo: uses the better high bits and has
	// no special case at max == 0xFFFFFFFF.
	return (uint)(((uint64)next() * ((uint64)max + 1)) >> 32);
}

uint RandomSource::getRandomBit() {
	return next() >> 31;
}

uint RandomSource::getRandomNumberRng(uint min, uint max) {
	assert(min <= max);
	return min + getRandomNumber(max - min);
}

void RandomSource::setHostSeed(uint32 seed) {
	SourceRegistry &reg = registry();
	std::lock_guard<std::mutex> lock(reg.mutex);
	reg.hasHostSeed = true;
	reg.hostSeed = seed;
	reg.created = 0;
}

void RandomSource::clearHostSeed() {
	SourceRegistry &reg = registry();
	std::lock_guard<std::mutex> lock(reg.mutex);
	reg.hasHostSeed = false;
	reg.created = 0;
}

StringArray RandomSource::getSourceNames() {
	SourceRegistry &reg = registry();
	std::lock_guard<std::mutex> lock(reg.mutex);
	StringArray names;
	names.reserve(reg.live.size());
	for (const RandomSource *source : reg.live)
		names.push_back(source->getName());
	return names;
}

} // namespace Common
