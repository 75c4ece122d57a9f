#ifndef TESTS_HOST_PP_PACKER_H
#define TESTS_HOST_PP_PACKER_H

// A small PowerPacker "PP20" cruncher for test fixtures (no standard tool
// writes this format). Greedy: at each step it takes the longest match whose
// offset fits the width of its length class, else one literal. The result is
// valid PP20 data: literal runs (with the extended 2-bit run counts), matches
// of every length class, both widths of the 5+ class, and a padded bit stream.

#include <algorithm>
#include <iterator>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace PPTest {

struct Efficiency {
	uint8_t bits[4];
};

// The "best" setting of the original cruncher.
constexpr Efficiency kDefaultEfficiency = {{9, 10, 12, 13}};

class BitSink {
public:
	/** Appends `count` bits of `value`, most significant first (the order the decoder reads). */
	void put(uint32_t value, unsigned count) {
		for (unsigned i = count; i-- > 0;)
			_bits.push_back((value >> i) & 1);
	}
	/** Extended count: groups of `width` bits, all-ones meaning "more follows". */
	void putExtended(uint32_t value, unsigned width) {
		const uint32_t allOnes = (1u << width) - 1;
		while (value >= allOnes) {
			put(allOnes, width);
			value -= allOnes;
		}
		put(value, width);
	}
	const std::vector<uint8_t> &bits() const { return _bits; }

private:
	std::vector<uint8_t> _bits;
};

inline unsigned offsetWidthFor(unsigned length, const Efficiency &eff, bool &wide) {
	wide = false;
	if (length < 5)
		return eff.bits[length - 2];
	wide = true;
	return eff.bits[3];
}

inline bool fits(uint32_t offset, unsigned width) {
	return width >= 32 || offset < (1u << width);
}

/**
 * Lays out a bit stream (in the order the decoder reads it) as a PP20 image
 * claiming `unpackedSize` bytes. The front of the stream is padded to whole
 * longwords, as the Amiga decruncher reads 32 bits at a time.
 */
inline std::vector<uint8_t> assemble(const BitSink &sink, uint32_t unpackedSize, const Efficiency &eff) {
	const size_t used = sink.bits().size();
	const size_t bytes = ((used + 31) / 32) * 4;
	const size_t skip = bytes * 8 - used;
	std::vector<uint8_t> packed(bytes, 0);
	for (size_t i = 0; i < used; ++i) {
		const size_t position = skip + i; // position in reading order
		if (sink.bits()[i])
			packed[bytes - 1 - position / 8] |= (uint8_t)(1u << (position % 8));
	}

	// Header, stream, then the three size bytes and the skip count.
	const uint8_t header[] = {'P', 'P', '2', '0', eff.bits[0], eff.bits[1], eff.bits[2], eff.bits[3]};
	const uint8_t trailer[] = {(uint8_t)(unpackedSize >> 16), (uint8_t)(unpackedSize >> 8), (uint8_t)unpackedSize,
	                           (uint8_t)skip};
	std::vector<uint8_t> out(sizeof(header) + bytes + sizeof(trailer));
	std::copy(std::begin(header), std::end(header), out.begin());
	std::copy(packed.begin(), packed.end(), out.begin() + sizeof(header));
	std::copy(std::begin(trailer), std::end(trailer), out.end() - sizeof(trailer));
	return out;
}

/** What a crunch produced, so a test can show its fixture covers every kind of token. */
struct Stats {
	unsigned literalRuns = 0;
	unsigned longestLiteralRun = 0;
	unsigned matchesByCode[4] = {0, 0, 0, 0}; // lengths 2, 3, 4, 5+
	unsigned shortOffsetLongMatches = 0;      // 5+ with the fixed 7-bit offset
	unsigned longestMatch = 0;
};

/** Crunches `data` (at most 2^24 - 1 bytes) into a PP20 image. */
inline std::vector<uint8_t> pack(const std::vector<uint8_t> &data, const Efficiency &eff = kDefaultEfficiency,
                                 Stats *stats = nullptr) {
	Stats ignored;
	Stats &st = stats ? *stats : ignored;
	const size_t n = data.size();
	BitSink sink;
	std::vector<uint8_t> pending; // literals in the order the decoder writes them (high to low)

	auto emitLiterals = [&]() {
		st.literalRuns++;
		if (pending.size() > st.longestLiteralRun)
			st.longestLiteralRun = (unsigned)pending.size();
		sink.put(0, 1);
		sink.putExtended((uint32_t)pending.size() - 1, 2);
		for (uint8_t b : pending)
			sink.put(b, 8);
		pending.clear();
	};

	size_t next = n; // bytes [next, n) are produced; the decoder fills downwards
	const unsigned widest = eff.bits[3] > 7 ? eff.bits[3] : 7;
	while (next > 0) {
		size_t bestLen = 0;
		uint32_t bestOffset = 0;
		const size_t maxDistance = n - next;
		for (size_t d = 1; d <= maxDistance && fits((uint32_t)(d - 1), widest); ++d) {
			size_t len = 0;
			while (len < next && data[next - 1 - len] == data[next - 1 - len + d])
				++len;
			// Shorten until the offset fits the width of the length class.
			while (len >= 2) {
				bool wide;
				unsigned width = offsetWidthFor((unsigned)(len < 5 ? len : 5), eff, wide);
				if (fits((uint32_t)(d - 1), wide ? widest : width))
					break;
				--len;
			}
			if (len >= 2 && len > bestLen) {
				bestLen = len;
				bestOffset = (uint32_t)(d - 1);
			}
		}
		if (bestLen < 2) {
			pending.push_back(data[next - 1]);
			--next;
			continue;
		}
		if (!pending.empty())
			emitLiterals();
		else
			sink.put(1, 1);
		const unsigned code = (unsigned)(bestLen < 5 ? bestLen : 5) - 2;
		sink.put(code, 2);
		st.matchesByCode[code]++;
		if (bestLen > st.longestMatch)
			st.longestMatch = (unsigned)bestLen;
		if (code == 3) {
			const bool shortOffset = fits(bestOffset, 7);
			st.shortOffsetLongMatches += shortOffset ? 1 : 0;
			sink.put(shortOffset ? 0 : 1, 1);
			sink.put(bestOffset, shortOffset ? 7 : eff.bits[3]);
			sink.putExtended((uint32_t)(bestLen - 5), 3);
		} else {
			sink.put(bestOffset, eff.bits[code]);
		}
		next -= bestLen;
	}
	if (!pending.empty())
		emitLiterals();

	return assemble(sink, (uint32_t)n, eff);
}

} // namespace PPTest

#endif
