#ifndef VELMORA_DASHWICK_ROOMS_ANIMATION_SET_H
#define VELMORA_DASHWICK_ROOMS_ANIMATION_SET_H

#include "chunk_archive.h"
#include "dashwick/graphics/animation.h"

namespace Velmora {

/** Where one of a room's animations lies and how many frames it must have. */
struct DashwickAnimationChunk {
	uint chunk;
	uint frames;
};

/** Loads `count` animations in order; false at the first that fails. */
inline bool loadDashwickAnimations(ChunkArchive &archive, DashwickAnimation *animations,
                                   const DashwickAnimationChunk *chunks, uint count) {
	for (uint i = 0; i < count; ++i) {
		if (!animations[i].load(archive, chunks[i].chunk, chunks[i].frames))
			return false;
	}
	return true;
}

} // namespace Velmora

#endif
