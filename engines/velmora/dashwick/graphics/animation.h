#ifndef VELMORA_DASHWICK_GRAPHICS_ANIMATION_H
#define VELMORA_DASHWICK_GRAPHICS_ANIMATION_H

#include "common/array.h"
#include "common/types.h"

namespace Graphics {
class ManagedSurface;
} // namespace Graphics

namespace Velmora {

class ChunkArchive;

/**
 * A frame animation: every frame is a set of horizontal RGB565 pixel runs
 * drawn over the surface, the gaps staying transparent. The data does not
 * store its frame count; the caller gives it and the load checks the data
 * against it.
 */
class DashwickAnimation {
public:
	bool load(ChunkArchive &archive, uint chunk, uint frameCount);
	bool load(const Common::Array<byte> &buffer, uint frameCount);

	/** Draws frame `frame` with every run moved to column x - scrollX and row y + offsetY. */
	void draw(Graphics::ManagedSurface &surface, uint frame, int scrollX, int offsetY) const;

	uint32 frameCount() const { return _frameCount; }
	const Common::Array<byte> &data() const { return _data; }

private:
	bool check(uint frameCount);

	Common::Array<byte> _data;
	uint32 _frameCount = 0;
};

} // namespace Velmora

#endif
