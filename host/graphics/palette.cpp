/*
 * Stores a palette as a byte vector of three bytes per entry. Constructors and resize() fill new
 * entries with zeros, setters trim anything past the end with a warning, and readers return black
 * for entries outside the palette.
 */
#include "graphics/palette.h"

#include "common/textconsole.h"

#include <cstring>

namespace Graphics {

Palette::Palette(uint size) : _data((size_t)size * 3, 0) {}

Palette::Palette(const byte *rgb, uint size) : _data((size_t)size * 3, 0) {
	// A null `rgb` or a zero size leaves the entries black.
	if (rgb && size)
		memcpy(_data.data(), rgb, _data.size());
}

void Palette::resize(uint newSize) {
	_data.resize((size_t)newSize * 3, 0);
}

void Palette::clear() {
	// Always leaves 256 entries, whatever the size was before.
	_data.assign(256 * 3, 0);
}

void Palette::set(const byte *rgb, uint start, uint num) {
	if (!rgb || num == 0)
		return;
	// Compares `num` with size() - start rather than adding, so start + num cannot wrap; with 256
	// entries, start 250 and num 10, six triples are copied.
	if (start >= size() || num > size() - start) {
		warning("Palette::set: %u entries from %u do not fit in %u entries; the rest is left out", num, start,
		        size());
		if (start >= size())
			return;
		num = size() - start;
	}
	memcpy(_data.data() + (size_t)start * 3, rgb, (size_t)num * 3);
}

void Palette::set(uint index, byte r, byte g, byte b) {
	if (index >= size()) {
		warning("Palette::set: entry %u is past the %u entries", index, size());
		return;
	}
	byte *p = _data.data() + (size_t)index * 3;
	p[0] = r;
	p[1] = g;
	p[2] = b;
}

void Palette::get(uint index, byte &r, byte &g, byte &b) const {
	if (index >= size()) {
		r = g = b = 0;
		return;
	}
	const byte *p = _data.data() + (size_t)index * 3;
	r = p[0];
	g = p[1];
	b = p[2];
}

void Palette::grab(byte *rgb, uint start, uint num) const {
	if (!rgb)
		return;
	// Each index is formed in 64 bits, so start + i cannot wrap back into the palette.
	for (uint i = 0; i < num; i++) {
		const uint64 index = (uint64)start + i;
		if (index < size())
			get((uint)index, rgb[3 * i], rgb[3 * i + 1], rgb[3 * i + 2]);
		else
			rgb[3 * i] = rgb[3 * i + 1] = rgb[3 * i + 2] = 0;
	}
}

} // namespace Graphics
