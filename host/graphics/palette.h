#ifndef GRAPHICS_PALETTE_H
#define GRAPHICS_PALETTE_H

#include "common/types.h"

#include <vector>

namespace Graphics {

/**
 * A list of RGB colours, 3 bytes per entry. Every entry is black when the
 * palette is created or grown. Components are plain bytes, stored as given
 * (6-bit values stay 6-bit until their owner converts them). Copies are
 * independent.
 */
class Palette {
public:
	explicit Palette(uint size = 256);
	/** `size` entries taken from `rgb`. */
	Palette(const byte *rgb, uint size);

	uint size() const { return (uint)(_data.size() / 3); }
	/** Changes the number of entries; new ones are black. */
	void resize(uint newSize);
	/** 256 black entries. */
	void clear();

	/**
	 * Copies `num` triples from `rgb` into entries start.. on; entries past
	 * the end of the palette are left out (with a warning).
	 */
	void set(const byte *rgb, uint start, uint num);
	void set(uint index, byte r, byte g, byte b);
	/** Entry `index`; black outside the palette. */
	void get(uint index, byte &r, byte &g, byte &b) const;
	/** Copies `num` triples from entry `start` into `rgb`; black outside the palette. */
	void grab(byte *rgb, uint start, uint num) const;

	/** The raw triples; entry n starts at data() + 3 * n. */
	const byte *data() const { return _data.data(); }
	byte *data() { return _data.data(); }

	bool operator==(const Palette &other) const { return _data == other._data; }
	bool operator!=(const Palette &other) const { return !(*this == other); }

private:
	std::vector<byte> _data;
};

} // namespace Graphics

#endif
