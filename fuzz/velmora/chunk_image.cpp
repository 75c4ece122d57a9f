// Fuzzes every chunk image decoder: strip sprites (draw and restore), block
// lists, actor colour and shadow run streams (with and without the depth
// test) and actor bank frames. A 28-byte header picks the positions, counts,
// placement and target height; the rest is the image data. Drawing must stay
// inside the target, which ASan checks.

#include "common/endian.h"
#include "common/textconsole.h"
#include "graphics/managed_surface.h"

#include "chunk_image.h"
#include "palette.h"

#include "velmora_fuzz.h"

#include <cstring>

namespace {

using VelmoraFuzz::quiet;

struct Header {
	uint32 offset;
	uint32 base;
	uint16 frameCount;
	uint16 frame;
	int16 x;
	int16 y;
	int16 yOffset;
	int16 minRow;
	uint16 targetHeight;
	uint16 runCount;
	int32 actorY;
};

const size_t kHeaderSize = 28;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	Common::setLogSink(quiet);
	if (size < kHeaderSize || size > 0x100000)
		return 0;
	Header h;
	h.offset = READ_LE_UINT32(data);
	h.base = READ_LE_UINT32(data + 4);
	h.frameCount = READ_LE_UINT16(data + 8);
	h.frame = READ_LE_UINT16(data + 10);
	h.x = (int16)READ_LE_UINT16(data + 12);
	h.y = (int16)READ_LE_UINT16(data + 14);
	h.yOffset = (int16)READ_LE_UINT16(data + 16);
	h.minRow = (int16)READ_LE_UINT16(data + 18);
	h.targetHeight = READ_LE_UINT16(data + 20) % 600 + 1;
	h.runCount = READ_LE_UINT16(data + 22);
	h.actorY = (int32)READ_LE_UINT32(data + 24);

	// Small offsets most of the time, so the decoders get past their first checks.
	if (!(h.offset & 0x80000000u))
		h.offset %= 64;
	if (!(h.base & 0x80000000u))
		h.base %= 64;

	Common::Array<byte> image(data + kHeaderSize, size - kHeaderSize);
	Graphics::ManagedSurface target(1024, h.targetHeight);
	Graphics::ManagedSurface background(700, 300);
	background.clear(3);

	Velmora::drawStripSpriteFrame(image, h.offset, h.base, h.frameCount, h.frame, target, h.yOffset);
	Velmora::restoreSpriteBackground(image, h.offset, h.base, h.frameCount, h.frame, background.rawSurface(),
	                                 target.rawSurface(), h.yOffset);
	Velmora::drawResourceBlockList(image, h.offset, target, h.yOffset);

	Common::Array<byte> remap;
	Velmora::buildPresentationPaletteRemapTable(image, remap);
	Velmora::skipActorRunStream(image, h.offset, h.base, h.runCount);
	uint32 end = 0;
	Velmora::drawActorRunStream(image, h.offset, h.base, h.runCount, h.x, h.y, h.minRow, target.rawSurface(), nullptr,
	                            &end);

	// The depth test reads a saved picture smaller than a room's.
	Graphics::ManagedSurface saved(1024, 200);
	memset(saved.getPixels(), 0, 1024 * 200);
	for (size_t i = 0; i < image.size() && i < 1024 * 200; ++i)
		((byte *)saved.getPixels())[i] = image[i];
	byte layers[256];
	uint16 thresholds[21];
	for (int i = 0; i < 256; ++i)
		layers[i] = (byte)(i % 24);
	for (int i = 0; i < 21; ++i)
		thresholds[i] = (uint16)(i * 23);
	Velmora::ActorDepthTest depth;
	depth.enabled = true;
	depth.actorY = h.actorY;
	depth.savedFramebuffer = &saved.rawSurface();
	depth.depthLayerTable = layers;
	depth.depthLayerCount = 256;
	depth.depthThresholds = thresholds;
	depth.thresholdCount = 21;
	Velmora::drawActorRunStream(image, h.offset, h.base, h.runCount, h.x, h.y, h.minRow, target.rawSurface(), &depth,
	                            nullptr);
	Velmora::drawActorPaletteRemapRunStream(image, end, h.base, h.runCount, h.x, h.y, h.minRow, target.rawSurface(),
	                                        remap, &depth);

	// The input doubles as an actor bank: its pixels and descriptors taken from the data.
	Velmora::ActorSpriteBank bank;
	bank.pixels = image;
	for (size_t pos = 0; pos + 16 <= image.size() && bank.descriptors.size() < 78; pos += 16) {
		Velmora::ActiveActorSpriteDescriptor d;
		d.streamOffset = READ_LE_UINT32(image.data() + pos) % 0x40000;
		d.colourRunCount = READ_LE_UINT16(image.data() + pos + 4);
		d.shadowRunCount = READ_LE_UINT16(image.data() + pos + 6);
		d.hotX = (int16)READ_LE_UINT16(image.data() + pos + 8);
		d.hotY = (int16)READ_LE_UINT16(image.data() + pos + 10);
		bank.descriptors.push_back(d);
	}
	Velmora::drawActorSpriteFrame(bank, (uint8)((h.frame >> 8) % 7), (uint8)(h.frame % 14), h.x, h.y, h.minRow,
	                              target.rawSurface(), remap, (h.frame & 1) ? &depth : nullptr);
	return 0;
}
