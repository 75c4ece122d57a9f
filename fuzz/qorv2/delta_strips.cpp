// Fuzzes the delta-strip decoder: the input is a clip rectangle (four s16)
// and frames of strips (u16 frame marker 0xFFFF, or u16 row, u16 length and
// that many span bytes), played onto a 320 x 200 background.

#include "qorv2_fuzz.h"

#include "world.h"

using namespace Qorv2;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	Qorv2Fuzz::setUp();
	if (size > 0x20000 || size < 8)
		return 0;
	static std::unique_ptr<Qorv2Engine> engine = Qorv2Fuzz::makeEngine(false);
	Qorv2Engine &e = *engine;
	e._sceneBackground.create(320, 200);
	e.clearDeltaAnim();
	Common::MemoryReadStream in(data, (uint32)size);
	Qorv2Engine::DeltaAnimState &d = e._deltaState;
	const int16 left = in.readSint16LE(), top = in.readSint16LE();
	d.frameRange = Common::Rect(left, top, MAX<int16>(left, in.readSint16LE()), MAX<int16>(top, in.readSint16LE()));
	d.frameList.push_back(Qorv2Engine::DeltaFrame());
	while (in.pos() + 4 <= in.size() && d.frameList.size() < 64) {
		const uint16 row = in.readUint16LE();
		if (row == 0xFFFF) {
			d.frameList.push_back(Qorv2Engine::DeltaFrame());
			continue;
		}
		Qorv2Engine::DeltaStrip strip;
		strip.row = row;
		const uint16 length = MIN<uint16>(in.readUint16LE(), (uint16)(in.size() - in.pos()));
		strip.spans.resize(length);
		if (length)
			in.read(strip.spans.data(), length);
		d.frameList.back().strips.push_back(strip);
	}
	d.loaded = true;
	d.numFrames = (uint16)d.frameList.size();
	if (e.startDeltaPlayback(1, d.numFrames, 1, false))
		while (e.tickDeltaPlayback()) {
		}
	destroyWorld();
	return 0;
}
