/*
 * Keeps the host palette in step with the game's 6-bit palettes and builds the table that maps
 * each colour to a darker one. setFrom6Bit converts the game bytes into the stored palette and
 * widens the changed range. uploadChanges sends that range and empties it, so changes made between
 * uploads go out in one call.
 */
#include "palette.h"

#include "backend/system.h"

#include <algorithm>
#include <climits>

namespace Velmora {

Palette6Bit::Palette6Bit() : palette(kEntryCount) {
}

void Palette6Bit::markAllDirty() {
	// The full range, as the fields start out, so the next upload sends all 256 entries.
	firstChanged = 0;
	endChanged = kEntryCount;
}

void Palette6Bit::setFrom6Bit(const Common::Array<byte> &palette6) {
	byte *stored = palette.data();
	for (uint32 i = 0; i < kEntryCount; ++i) {
		byte rgb[3];
		for (uint32 c = 0; c < 3; ++c) {
			size_t pos = 3 * i + c;
			// 6-bit values scaled without replicating the low bits: 63 is 252.
			rgb[c] = pos < palette6.size() ? (byte)(palette6[pos] << 2) : 0;
		}
		byte *entry = stored + 3 * i;
		if (entry[0] == rgb[0] && entry[1] == rgb[1] && entry[2] == rgb[2])
			continue;
		entry[0] = rgb[0];
		entry[1] = rgb[1];
		entry[2] = rgb[2];
		// An empty range starts at this entry; otherwise it grows to cover it. Entries 5 and 200
		// changing give 5..201, and the unchanged entries between are sent too.
		if (!hasChanges()) {
			firstChanged = i;
			endChanged = i + 1;
		} else {
			firstChanged = std::min(firstChanged, i);
			endChanged = std::max(endChanged, i + 1);
		}
	}
}

bool Palette6Bit::uploadChanges() {
	if (!hasChanges())
		return false;
	g_system->getPaletteManager()->setPalette(palette.data() + 3 * firstChanged, firstChanged,
	                                          endChanged - firstChanged);
	// This is the empty range, firstChanged 256 above endChanged 0, which the next change replaces
	// outright.
	firstChanged = kEntryCount;
	endChanged = 0;
	return true;
}

bool Palette6Bit::uploadFrom6Bit(const Common::Array<byte> &palette6) {
	setFrom6Bit(palette6);
	return uploadChanges();
}

uint8 nearestDarkerPaletteColor(const Common::Array<byte> &palette6, uint8 colour) {
	size_t base = 3 * (size_t)colour;
	if (base > palette6.size() || palette6.size() - base < 3)
		return colour;
	// The target is three quarters of each 6-bit channel: (40, 20, 8) aims at (30, 15, 6).
	int targetR = (palette6[base] * 3) >> 2;
	int targetG = (palette6[base + 1] * 3) >> 2;
	int targetB = (palette6[base + 2] * 3) >> 2;

	// Actor colours (208..255) and scenery colours never mix, so a shadow on
	// the actor stays in the actor's colours and one on scenery in its own.
	uint32 first = colour <= 207 ? 0 : 208;
	uint32 last = colour <= 207 ? 207 : 255;
	uint8 best = colour;
	int bestDistance = INT_MAX;
	for (uint32 candidate = first; candidate <= last; ++candidate) {
		size_t pos = 3 * (size_t)candidate;
		if (pos > palette6.size() || palette6.size() - pos < 3)
			break;
		int dr = palette6[pos] - targetR;
		int dg = palette6[pos + 1] - targetG;
		int db = palette6[pos + 2] - targetB;
		int distance = dr * dr + dg * dg + db * db;
		// Strict less-than keeps the lowest index among equal distances. The colour itself is a
		// candidate, so it is kept when nothing in its group lies nearer the target.
		if (distance < bestDistance) {
			bestDistance = distance;
			best = (uint8)candidate;
		}
	}
	return best;
}

void buildPresentationPaletteRemapTable(const Common::Array<byte> &palette6, Common::Array<byte> &remap) {
	remap.resize(256);
	// 768 bytes are 256 colours of three channels.
	bool identity = palette6.size() < 768;
	for (uint32 i = 0; i < 256; ++i)
		remap[i] = identity ? (byte)i : nearestDarkerPaletteColor(palette6, (uint8)i);
}

} // namespace Velmora
