#ifndef VELMORA_DASHWICK_ROOMS_CHAPTER3_DESERT_PATCH_H
#define VELMORA_DASHWICK_ROOMS_CHAPTER3_DESERT_PATCH_H

#include "common/array.h"
#include "graphics/managed_surface.h"

#include "chunk_archive.h"
#include "dashwick/resources/loaders.h"

namespace Velmora {

/** Reads the patch of `chunk` and checks its runs by applying it to a scratch pixel; false when either fails. */
inline bool readCheckedPatch(ChunkArchive &archive, uint chunk, Common::Array<byte> &patch) {
	if (!archive.readVariableChunk(chunk, patch))
		return false;
	Graphics::ManagedSurface scratch;
	scratch.create(1, 1, Graphics::PixelFormat(2, 5, 6, 5, 0, 11, 5, 0, 0));
	return applyDashwickPatch(patch, scratch, 0, 0);
}

/**
 * Draws a patch that moves at half the scroll speed: its room x is
 * `roomX` - cameraX / 2, seen from the camera.
 */
inline void drawParallaxPatch(const Common::Array<byte> &patch, Graphics::ManagedSurface &view, int roomX, int cameraX,
                              int cameraY) {
	if (!patch.empty())
		applyDashwickPatch(patch, view, -cameraY, roomX - cameraX / 2 - cameraX);
}

} // namespace Velmora

#endif
