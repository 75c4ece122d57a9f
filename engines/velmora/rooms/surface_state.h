#ifndef VELMORA_ROOMS_SURFACE_STATE_H
#define VELMORA_ROOMS_SURFACE_STATE_H

#include "common/array.h"
#include "common/types.h"
#include "graphics/managed_surface.h"

#include "palette.h"

namespace Velmora {

/**
 * A room's pictures (1024 x 480, 8 bits), its 6-bit palettes, the tables
 * indexed by the colours of its colour-coded picture, and the 640 x 480
 * frame handed to the host screen.
 */
class SceneSurfaceState {
public:
	static const uint32 kFramebufferBytes = 1024 * 480;

	Common::Array<byte> loadedPalette;
	Common::Array<byte> workingPalette;
	Common::Array<byte> actorBaseColours;
	Graphics::ManagedSurface originalFramebuffer;
	Graphics::ManagedSurface baseFramebuffer;
	Graphics::ManagedSurface sceneFramebuffer;
	Graphics::ManagedSurface savedFramebuffer;
	Common::Array<byte> fillRuns;
	Common::Array<byte> loadedPaletteMask;
	Common::Array<byte> workingPaletteMask;
	Common::Array<byte> regionTable;
	Common::Array<byte> walkableMask;
	Common::Array<byte> depthLayerTable;
	Common::Array<byte> presentationRemapTable;
	Common::Array<uint16> baseDepthThresholds;
	Common::Array<uint16> workingDepthThresholds;
	Graphics::ManagedSurface presentationSurface;
	Graphics::ManagedSurface presentedScreenCache;
	Palette6Bit presentationPalette;
	bool cacheValid = false;

	void initialize(uint32 paletteBytes, uint32 maskBytes, uint32 tableEntries, uint32 depthEntries,
	                uint32 thresholdCount, uint32 actorBaseBytes);
	uint32 framebufferByteCount() const { return kFramebufferBytes; }
	static byte *framebufferPixels(Graphics::ManagedSurface &surface) { return (byte *)surface.getPixels(); }
	static const byte *framebufferPixels(const Graphics::ManagedSurface &surface) {
		return (const byte *)surface.getPixels();
	}
	void copyBaseFramebufferToSceneFramebuffer();
	void restoreBaseFramebufferFromOriginal();
	bool isFramebufferOffsetValid(uint32 offset) const { return offset < kFramebufferBytes; }
	uint8 savedFramebufferPixelAt(uint32 offset) const;
	void setPaletteEntry6Bit(uint8 index, uint8 r, uint8 g, uint8 b);
	void rebuildPresentationPaletteRemapTable();
	/** Keeps the presented frame; false when it equals the one kept before. */
	bool updatePresentedScreenCache();
};

} // namespace Velmora

#endif
