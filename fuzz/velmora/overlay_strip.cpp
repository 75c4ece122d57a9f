// Fuzzes an action overlay's way through its strip sprite: a 12-byte header
// gives the overlay's options, strip frame count and frame-table length; the
// table comes from the start of the data, and the whole data is the strip.
// Each step's image must lie inside the table (or the strip), and every step
// is drawn as a room draws its overlay, restoring the background under the
// previous image first; ASan checks that drawing stays inside the picture.

#include "common/endian.h"
#include "common/textconsole.h"
#include "graphics/managed_surface.h"

#include "chunk_image.h"
#include "rooms/action_overlay.h"

#include "velmora_fuzz.h"

namespace {

using VelmoraFuzz::check;
using VelmoraFuzz::quiet;

const size_t kHeaderSize = 12;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	Common::setLogSink(quiet);
	if (size < kHeaderSize || size > 0x100000)
		return 0;
	const uint8 flags = data[0];
	const uint16 stripFrames = READ_LE_UINT16(data + 2) % 600;
	const uint16 tableLength = READ_LE_UINT16(data + 4) % 300;
	const int8 repeated = (int8)data[6];
	const uint16 startFrame = data[7];
	const uint16 endFrame = READ_LE_UINT16(data + 8) % 400;
	const uint16 stripOffset = READ_LE_UINT16(data + 10) % 128;
	Common::Array<byte> strip(data + kHeaderSize, size - kHeaderSize);

	Velmora::ActionOverlaySpec spec(0, stripFrames, nullptr, 0, 0);
	if ((flags & 1) && tableLength <= strip.size()) {
		spec.frameTable = strip.data();
		spec.frameTableLength = tableLength;
	}
	spec.repeatedFrame = repeated < 0 ? -1 : repeated;
	spec.startsWithLastFrame = flags & 2;
	spec.endsOnFirstFrame = flags & 4;
	spec.playsReversed = flags & 8;
	spec.startFrame = startFrame;
	spec.endFrame = endFrame;

	Velmora::ActionOverlayPlayer player;
	player.begin(spec.arenaChunk, spec.stripFrameCount, spec.frameTable, spec.frameTableLength,
	             Velmora::kSceneStratumActorReplacement, true, flags & 16);
	// The pictures live across runs: overlays draw over whatever the last one left.
	static Graphics::ManagedSurface picture(1024, 480);
	static Graphics::ManagedSurface background = [] {
		Graphics::ManagedSurface surface(1024, 480);
		surface.clear(5);
		return surface;
	}();

	const uint32 steps = spec.stepCount();
	check(steps <= spec.imageCount() + 1);
	for (uint32 step = MIN<uint32>(spec.startFrame, steps); step < steps && step < 512; ++step) {
		const uint32 image = spec.imageOfStep(step);
		check(image < spec.imageCount());
		player.setFrame(image);
		const Velmora::ResourceSpriteLayer &layer = player.layer;
		if (player.drawsThroughBackgroundRestore && layer.imageChanged)
			Velmora::restoreSpriteBackground(strip, stripOffset, 0, layer.spriteParameter, layer.previousImage,
			                                 background.rawSurface(), picture.rawSurface(), 0);
		Velmora::drawStripSpriteFrame(strip, stripOffset, 0, layer.spriteParameter, layer.image(), picture, 0);
	}
	player.finish(false);
	check(!player.active && !player.replacesActor);
	return 0;
}
