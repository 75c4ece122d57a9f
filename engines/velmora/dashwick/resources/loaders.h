#ifndef VELMORA_DASHWICK_RESOURCES_LOADERS_H
#define VELMORA_DASHWICK_RESOURCES_LOADERS_H

#include "common/array.h"
#include "common/path.h"
#include "common/rect.h"
#include "common/stream.h"
#include "common/types.h"

namespace Graphics {
class ManagedSurface;
} // namespace Graphics

namespace Velmora {

class ChunkArchive;

static const uint kDashwickGlobalChunks = 500;
static const uint32 kDashwickMaskTableSize = 1536;

/** Chunk `index` of "RESOURCE.000". */
bool readDashwickGlobalChunk(uint index, Common::Array<byte> &out);
/** Chunk `index` of an open global resource file. */
bool readDashwickGlobalChunk(Common::SeekableReadStream &file, uint index, Common::Array<byte> &out);
/** A whole file found through the search path: 1 byte to 32 MiB. */
bool readDashwickFile(const Common::Path &file, Common::Array<byte> &out);

/** A raw RGB565 picture of exactly width x height pixels; `out` is untouched when the size is wrong. */
bool loadDashwickSurface(const Common::Array<byte> &pixels, int width, int height, Graphics::ManagedSurface &out);
bool loadDashwickSurface(ChunkArchive &archive, uint chunk, int width, int height, Graphics::ManagedSurface &out);
bool loadDashwickSurface(uint globalChunk, int width, int height, Graphics::ManagedSurface &out);
bool loadDashwickSurface(const Common::Path &file, int width, int height, Graphics::ManagedSurface &out);

/** Decodes a run-length region map and checks its region table. */
bool decodeDashwickMask(const Common::Array<byte> &runs, int width, int height, Common::Array<byte> &mask);
/** The region map from chunk `chunk`, its 1536-byte region table from chunk `chunk` + 1. */
bool loadDashwickMask(ChunkArchive &archive, int width, int height, Common::Array<byte> &mask,
                      Common::Array<byte> &table, uint chunk);
/** The light zone of floor point `p`, searched down, up, right and left when the pixel has none. */
uint findDashwickLight(Common::Point p, int width, const Common::Array<byte> &mask, const Common::Array<byte> &table);
/** Paints the runs of a background patch; runs painted before a damaged one stay. */
bool applyDashwickPatch(const Common::Array<byte> &patch, Graphics::ManagedSurface &surface, int offsetY, int offsetX);
/**
 * Reads a foreground layer: a count, then per run its x, y and length (and
 * `length` pixels when `withPixels`), every run inside a `width` x `height`
 * room. The runs are appended to `runs` as one-row rectangles; false on a
 * damaged layer, whose runs read before the fault stay.
 */
bool readDashwickForeground(const Common::Array<byte> &data, int width, int height, bool withPixels,
                            Common::Array<Common::Rect> &runs);

} // namespace Velmora

#endif
