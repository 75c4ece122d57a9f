// Fuzzes RESOURCE.QRV of both generations: the input is the whole file. The
// start-up reads the global assets, the objects and the start scene; then
// every resource of the scene and of the first objects is loaded the ways
// scripts load them, and every object's data is read again.

#include "qorv2_fuzz.h"

using namespace Qorv2;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	Qorv2Fuzz::setUp();
	if (size > 0x400000)
		return 0;
	std::unique_ptr<Qorv2Engine> engine = Qorv2Fuzz::makeEngine(false);
	try {
		engine->readResourceStream(Qorv2Fuzz::copyStream(data, size), "RESOURCE.QRV");
	} catch (const Common::FatalError &) {
		return 0;
	}
	Qorv2Fuzz::check(engine->_cursorImages.size() <= 66);
	Common::Array<byte> payload;
	Graphics::ManagedSurface mask;
	for (uint16 object = 0; object <= 4; object++) {
		for (uint type = 1; type <= 4; type++) {
			if (engine->loadSizedResourcePayload((uint8)type, object, payload))
				Qorv2Fuzz::check(!payload.empty() && payload.size() <= Qorv2Engine::kMaxBlobSize);
			engine->loadKvrdAnimResource((byte)type, object, payload);
			engine->loadMaskFromResource((byte)type, object, mask, 32, 20, type & 1);
			engine->loadDeltaAnimResource((byte)type, object, type & 1);
			engine->loadOverlayFont((byte)type, object);
			if (object)
				engine->loadAnimationFromSceneData(object, (uint16)type, (byte)type, type & 1, 0);
		}
	}
	for (GameObject *object : GameObjects::instance().objects)
		if (object)
			engine->loadObjectData(object);
	return 0;
}
