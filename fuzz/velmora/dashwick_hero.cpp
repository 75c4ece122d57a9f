// Loads a hero model from arbitrary bytes and then an action and an idle
// animation. Layout: model, action, action frames, idle facing, idle kind;
// fourteen uint16 bank sizes (eight body banks, six head banks); the body
// index, palette and head index at their fixed sizes; the banks; and the rest
// as the action file.

#include "common/endian.h"
#include "common/memstream.h"

#include "graphics/managed_surface.h"

#include "dashwick/actor/actor.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace {

const size_t kHeader = 5 + 2 * 14;

bool take(const uint8_t *&data, size_t &size, size_t n, Common::Array<byte> &out) {
	if (size < n)
		return false;
	out.resize((uint32)n);
	if (n)
		memcpy(out.data(), data, n);
	data += n;
	size -= n;
	return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	if (size < kHeader || size > 1 << 17)
		return 0;
	const uint8_t *header = data;
	data += kHeader;
	size -= kHeader;
	Velmora::DashwickActorPieces pieces;
	if (!take(data, size, 4864, pieces.bodyIndex) || !take(data, size, 512, pieces.palette) ||
	    !take(data, size, 7680, pieces.headIndex))
		return 0;
	for (uint b = 0; b < 14; ++b) {
		Common::Array<byte> &bank = b < 8 ? pieces.bodyBanks[b] : pieces.headBanks[b - 8];
		if (!take(data, size, READ_LE_UINT16(header + 5 + 2 * b), bank))
			return 0;
	}
	Velmora::DashwickActor actor;
	if (!actor.load(header[0] % 8, pieces))
		return 0;
	Common::MemoryReadStream file(data, (uint32)size);
	if (actor.loadAction(file, header[1], header[2] % 101)) {
		for (uint f = 0; f <= actor.actionFrames(); ++f)
			actor.setActionFrame(f);
	}
	if (actor.loadIdle(file, header[3] % 9, header[4] % 4)) {
		for (uint f = 0; f <= actor.idleFrames(); ++f)
			actor.setIdleFrame(f);
	}
	actor.setFrame(header[3] % 9, header[4] % 20, (int)header[1] % 42 - 1);

	// Draw whatever is shown into a small window, scaled and shifted by the header.
	Graphics::ManagedSurface screen;
	screen.create(320, 200, Graphics::PixelFormat::createFormatRGB565());
	Common::Array<byte> mask, table;
	mask.resize(320 * 120);
	table.resize(1536);
	table[513] = header[2] % 12;
	for (uint32 i = 0; i < mask.size(); i += 7)
		mask[i] = 1;
	Velmora::DashwickActor::RenderParams params;
	params.roomWidth = 320;
	params.position = Common::Point((int16)(header[0] * 2), (int16)(header[1] * 2));
	params.camera = Common::Point((int16)((int)header[3] - 128), (int16)((int)header[4] - 128));
	params.height = (float)header[2] * 4.0f;
	params.antialias = (header[0] & 8) != 0;
	actor.draw(screen, params, mask, table);
	return 0;
}
