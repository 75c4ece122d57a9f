#ifndef GLIMMARK_UTIL_H
#define GLIMMARK_UTIL_H

#include "common/types.h"

namespace Glimmark {

/**
 * The console program's own helpers, reproduced exactly: the packed-graphics
 * decompressor, BCD time stamps, and the game's 16-bit random generator whose
 * sequence the game logic depends on.
 */
class Util {
public:
	enum BCDResolution : int {
		kBCDCDTime = 0, ///< 0xMMSSFF00, frames of 1/75 s
		kBCDClock = 1   ///< 0xHHMMSS00
	};

	/**
	 * Unpacks one block of `srcSize` bytes at most into at most `dstSize`
	 * bytes and returns the number written. A block that would read or write
	 * past either buffer is refused before anything is written past it.
	 */
	static uint32 decodeSCDData(const uint8 *src, uint32 srcSize, uint8 *dst, uint32 dstSize);

	static uint8 toBCD(uint8 v) { return (uint8)(((v / 10) << 4) | (v % 10)); }
	static uint8 fromBCD(uint8 b) { return (uint8)((b >> 4) * 10 + (b & 0x0F)); }
	static uint32 makeBCDTimeStamp(uint32 ms, BCDResolution res);
	static uint32 decodeBCDTimeStamp(uint32 stamp, BCDResolution res);

	static void rngReset();
	static uint16 rngMakeNumber();
	/** One generator step, scaled to `count` values from `first`. */
	static uint16 rngGetNumberFromRange(uint16 first, uint16 count);

private:
	static uint16 _rngValue;
	static uint16 _rngCounter;
};

} // namespace Glimmark

#endif
