/*
 * Owns a room's drawing buffers and the tables tied to its palette, and initialize must size them
 * all before any other call touches them. Room pictures are 1024 x 480 and the presented frame is
 * 640 x 480. The base picture can be restored from the original and copied into the scene picture.
 * The presented frame is compared with a cached copy, so callers learn whether it changed.
 */
#include "rooms/surface_state.h"

#include <cstring>

namespace Velmora {

namespace {

const int kRoomWidth = 1024;
const int kRoomHeight = 480;
const int kScreenWidth = 640;
const int kScreenHeight = 480;

bool holdsPixels(const Graphics::ManagedSurface &surface) {
	return surface.getPixels() && surface.w > 0 && surface.h > 0;
}

// Copies nothing unless both surfaces hold pixels and have the same size; a mismatch is silently
// ignored.
void copyWhole(const Graphics::ManagedSurface &from, Graphics::ManagedSurface &to) {
	if (!holdsPixels(from) || !holdsPixels(to) || from.w != to.w || from.h != to.h)
		return;
	to.copyRectToSurface(from, 0, 0, Common::Rect(0, 0, from.w, from.h));
}

} // namespace

void SceneSurfaceState::initialize(uint32 paletteBytes, uint32 maskBytes, uint32 tableEntries, uint32 depthEntries,
                                   uint32 thresholdCount, uint32 actorBaseBytes) {
	loadedPalette.resize(paletteBytes);
	workingPalette.resize(paletteBytes);
	actorBaseColours.resize(actorBaseBytes);
	originalFramebuffer.create(kRoomWidth, kRoomHeight);
	baseFramebuffer.create(kRoomWidth, kRoomHeight);
	sceneFramebuffer.create(kRoomWidth, kRoomHeight);
	savedFramebuffer.create(kRoomWidth, kRoomHeight);
	loadedPaletteMask.resize(maskBytes);
	regionTable.resize(tableEntries);
	walkableMask.resize(tableEntries);
	depthLayerTable.resize(depthEntries);
	presentationRemapTable.resize(depthEntries);
	// The remap table starts as the identity, each entry mapping to its own index, until
	// rebuildPresentationPaletteRemapTable replaces it.
	for (uint32 i = 0; i < depthEntries; i++)
		presentationRemapTable[i] = (byte)i;
	baseDepthThresholds.resize(thresholdCount);
	workingDepthThresholds.resize(thresholdCount);
	presentationSurface.create(kScreenWidth, kScreenHeight);
	presentedScreenCache.create(kScreenWidth, kScreenHeight);
	cacheValid = false;
}

void SceneSurfaceState::copyBaseFramebufferToSceneFramebuffer() {
	copyWhole(baseFramebuffer, sceneFramebuffer);
}

void SceneSurfaceState::restoreBaseFramebufferFromOriginal() {
	copyWhole(originalFramebuffer, baseFramebuffer);
}

uint8 SceneSurfaceState::savedFramebufferPixelAt(uint32 offset) const {
	if (!isFramebufferOffsetValid(offset) || !holdsPixels(savedFramebuffer))
		return 0;
	// The offset is row-major with a 1024-pixel stride: offset 2050 reads x 2, y 2.
	return *(const byte *)savedFramebuffer.getBasePtr(offset % kRoomWidth, offset / kRoomWidth);
}

void SceneSurfaceState::setPaletteEntry6Bit(uint8 index, uint8 r, uint8 g, uint8 b) {
	const uint32 at = 3u * index;
	// Three bytes per entry: index 5 writes bytes 15..17, so the palette must hold at least 18
	// bytes or the call does nothing.
	if (at + 2 >= workingPalette.size())
		return;
	workingPalette[at] = r;
	workingPalette[at + 1] = g;
	workingPalette[at + 2] = b;
}

void SceneSurfaceState::rebuildPresentationPaletteRemapTable() {
	buildPresentationPaletteRemapTable(workingPalette, presentationRemapTable);
}

bool SceneSurfaceState::updatePresentedScreenCache() {
	const Graphics::Surface &frame = presentationSurface.rawSurface();
	Graphics::Surface &cache = presentedScreenCache.rawSurface();
	if (cacheValid) {
		const uint32 rowBytes = frame.w * frame.format.bytesPerPixel;
		bool same = true;
		// Compares row by row through getBasePtr, so any padding between rows is never compared.
		for (int y = 0; y < frame.h && same; y++)
			same = memcmp(frame.getBasePtr(0, y), cache.getBasePtr(0, y), rowBytes) == 0;
		if (same)
			return false;
	}
	// Also reached on the first call after initialize, where cacheValid is false, so that call
	// always reports a change.
	presentedScreenCache.copyRectToSurface(presentationSurface, 0, 0, Common::Rect(0, 0, frame.w, frame.h));
	cacheValid = true;
	return true;
}

} // namespace Velmora
