#ifndef VELMORA_PALETTE_H
#define VELMORA_PALETTE_H

#include "common/array.h"
#include "common/types.h"
#include "graphics/palette.h"

namespace Velmora {

/**
 * The host palette as last sent, plus the range of entries changed since.
 * The game keeps its palettes as 256 x 3 bytes of 6-bit VGA values; they
 * reach the host as value x 4 (63 becomes 252), and only the changed range
 * is sent.
 */
class Palette6Bit {
public:
	static const uint32 kEntryCount = 256;

	Graphics::Palette palette;
	uint32 firstChanged = 0;  ///< first changed entry
	uint32 endChanged = kEntryCount;  ///< one past the last changed entry; empty when <= firstChanged

	Palette6Bit();

	void markAllDirty();
	bool hasChanges() const { return firstChanged < endChanged; }
	/** Converts the 6-bit bytes (0 beyond the array's end) and widens the range over every entry that changed. */
	void setFrom6Bit(const Common::Array<byte> &palette6);
	/** Sends the changed range to the host palette manager and empties it; false when nothing changed. */
	bool uploadChanges();
	/** setFrom6Bit, then uploadChanges. */
	bool uploadFrom6Bit(const Common::Array<byte> &palette6);
};

/**
 * The colour of the same group (0..207 or 208..255) nearest three quarters of
 * colour `colour`'s brightness; `colour` itself when the palette is too short.
 */
uint8 nearestDarkerPaletteColor(const Common::Array<byte> &palette6, uint8 colour);

/** 256 entries: the darker neighbour of every colour, or the identity for a palette shorter than 768 bytes. */
void buildPresentationPaletteRemapTable(const Common::Array<byte> &palette6, Common::Array<byte> &remap);

} // namespace Velmora

#endif
