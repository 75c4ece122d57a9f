#ifndef COMMON_RANDOM_H
#define COMMON_RANDOM_H

#include "common/str-array.h"
#include "common/str.h"
#include "common/types.h"

namespace Common {

/**
 * A named pseudo-random number source.
 *
 * The generator is xorshift32 (shifts 13, 17, 5) and the way numbers are
 * drawn from it is described at each method. Both are FIXED: plug-ins store
 * getSeed() values in their saved games and expect setSeed() to continue the
 * same sequence after a load, so any change here breaks existing saves.
 *
 * Seeds: when the launcher (config "random_seed") or a test has called
 * setHostSeed(), each new source gets a seed derived from the host seed and
 * the number of sources created since, so a scripted run is repeatable;
 * otherwise seeds come from the clock.
 */
class RandomSource {
public:
	explicit RandomSource(const String &name);
	~RandomSource();

	RandomSource(const RandomSource &) = delete;
	RandomSource &operator=(const RandomSource &) = delete;

	const String &getName() const { return _name; }

	/**
	 * The generator state. Passing it to setSeed() later continues the
	 * sequence from this point, which is how saved games restore it.
	 */
	uint32 getSeed() const { return _state; }

	/** Restarts the sequence from `seed`; 0 (which xorshift cannot leave) stands for kZeroSeedReplacement. */
	void setSeed(uint32 seed);

	/** 0..max inclusive: the high part of next() * (max + 1). */
	uint getRandomNumber(uint max);

	/** 0 or 1: the top bit of next(). */
	uint getRandomBit();

	/** min..max inclusive; min must not exceed max. */
	uint getRandomNumberRng(uint min, uint max);

	/** Advances the generator and returns its new state. */
	uint32 next();

	/** The seed source for every source created from now on (resets the creation count). */
	static void setHostSeed(uint32 seed);
	/** Goes back to clock-based seeds. */
	static void clearHostSeed();

	/** Names of the live sources, in creation order (for debug listings). */
	static StringArray getSourceNames();

	/** Stands in for a seed of 0, the one state xorshift never leaves. */
	static constexpr uint32 kZeroSeedReplacement = 0x2545F491;

private:
	String _name;
	uint32 _state;
};

} // namespace Common

#endif
