#ifndef VELMORA_CHUNK_IMAGE_H
#define VELMORA_CHUNK_IMAGE_H

#include "common/array.h"
#include "common/types.h"
#include "graphics/managed_surface.h"
#include "graphics/surface.h"

namespace Velmora {

/*
 * The run-based image formats stored in resource chunks. Every reader takes
 * its byte positions from game data, tests each record, header and run
 * against the array before touching it, and stops quietly at the first one
 * that does not fit. Drawing clips to the target surface.
 *
 * Strip sprite (at p = base + offset, F frames): F records of 14 bytes
 *   {uint32 run offset from p + 14F, uint16 left, uint16 width, uint16 top,
 *   uint16 bottom (inclusive), uint16 run count}, then per frame runs of
 *   {uint32 position (x low 16 bits, y high 16 bits), uint8 length, pixels}.
 * Block list: uint16 run count, then runs of
 *   {uint32 position, uint16 length, pixels}.
 * Actor run stream: runs of {uint8 dx, uint8 dy, uint8 length, pixels};
 *   the shadow stream that follows a frame's colour stream has headers only.
 */

static const uint32 kStripSpriteRecordSize = 14;

void drawStripSpriteFrame(const Common::Array<byte> &data, uint32 offset, uint32 base, uint16 frameCount,
                          uint16 frame, Graphics::Surface &target, int yOffset);
void drawStripSpriteFrame(const Common::Array<byte> &data, uint32 offset, uint32 base, uint16 frameCount,
                          uint16 frame, Graphics::ManagedSurface &target, int yOffset);
/** Copies the bounding box of a strip frame from `background` to `target`, erasing the frame drawn there. */
void restoreSpriteBackground(const Common::Array<byte> &data, uint32 offset, uint32 base, uint16 frameCount,
                             uint16 frame, const Graphics::Surface &background, Graphics::Surface &target,
                             int yOffset);

void drawResourceBlockList(const Common::Array<byte> &data, uint32 offset, Graphics::Surface &target, int yOffset);
void drawResourceBlockList(const Common::Array<byte> &data, uint32 offset, Graphics::ManagedSurface &target,
                           int yOffset);

/** One body frame of an actor bank (stored from a 28-byte record; see the scene tables). */
struct ActiveActorSpriteDescriptor {
	uint32 streamOffset = 0;    ///< colour stream, relative to its animation's block
	uint32 colourRunCount = 0;
	uint32 shadowRunCount = 0;  ///< header-only runs following the colour stream
	int16 hotX = 0;
	int16 hotY = 0;
	uint16 extraValue1 = 0;     ///< kept from the data, unused by drawing
	uint16 extraValue2 = 0;     ///< kept from the data, unused by drawing
};

/** Bytes of an actor frame descriptor record in the game's tables. */
static const uint32 kActorSpriteRecordBytes = 28;

/**
 * One 28-byte descriptor record (little-endian): three uint32 words, then
 * four fields of which only the low 16 bits count (hot spot x and y signed).
 * The caller makes sure the 28 bytes are there.
 */
ActiveActorSpriteDescriptor readActiveActorSpriteDescriptor(const byte *record);

/** Up to six animations of 13 frames; each animation's streams live in a 160,000-byte block of `pixels`. */
struct ActorSpriteBank {
	static const uint32 kAnimationCount = 6;
	static const uint32 kFramesPerAnimation = 13;
	static const uint32 kAnimationBlockSize = 160000;

	Common::Array<byte> pixels;
	Common::Array<ActiveActorSpriteDescriptor> descriptors;  ///< frame f of animation a at a x 13 + f
};

/**
 * Hides actor pixels behind scenery: the saved colour-coded picture gives
 * each pixel a palette index, `depthLayerTable` maps the index to a depth
 * layer and `depthThresholds` gives the layer's feet line. A pixel is drawn
 * only where that threshold lies above the actor's feet (threshold < actorY).
 * Active when `enabled` is set and the surface and both tables are given.
 */
struct ActorDepthTest {
	bool enabled = false;
	int32 actorY = 0;
	const Graphics::Surface *savedFramebuffer = nullptr;
	const byte *depthLayerTable = nullptr;  ///< depth layer per palette index
	uint32 depthLayerCount = 0;             ///< entries of depthLayerTable (256 in rooms)
	const uint16 *depthThresholds = nullptr;
	uint32 thresholdCount = 0;

	bool isActive() const { return enabled && savedFramebuffer && depthLayerTable && depthThresholds; }
	/** Whether the pixel at (x, y) is drawn under this (active) test. */
	bool letsThrough(int x, int y) const;
};

/** Walks `runCount` colour runs from base + offset; the end reached, relative to `base`. */
uint32 skipActorRunStream(const Common::Array<byte> &data, uint32 offset, uint32 base, uint32 runCount);

/**
 * Draws a colour stream with its first pixel at (x + dx, y + dy); rows at or
 * above `minRow` and below 480 are skipped. `endOut` receives the stream's end
 * relative to `base`.
 */
void drawActorRunStream(const Common::Array<byte> &data, uint32 offset, uint32 base, uint32 runCount, int x, int y,
                        int minRow, Graphics::Surface &target, const ActorDepthTest *depth, uint32 *endOut);

/** The row (y + run row offset) of the last run header the stream holds, or -1 when it has none. */
int lastActorRunRow(const Common::Array<byte> &data, uint32 offset, uint32 base, uint32 runCount, int y);
/** Darkens the pixels a shadow stream names through `remap` (256 entries). */
void drawActorPaletteRemapRunStream(const Common::Array<byte> &data, uint32 offset, uint32 base, uint32 runCount,
                                    int x, int y, int minRow, Graphics::Surface &target,
                                    const Common::Array<byte> &remap, const ActorDepthTest *depth);

/** Draws frame `frame` of animation `animation` at (x - hotX, y - hotY): shadow first, then colour. */
void drawActorSpriteFrame(const ActorSpriteBank &bank, uint8 animation, uint8 frame, int x, int y, int minRow,
                          Graphics::Surface &target, const Common::Array<byte> &remap, const ActorDepthTest *depth);

} // namespace Velmora

#endif
