// Fuzzes the scene and object record readers: the input is a resource file
// whose directory starts at its first byte.

#include "qorv2_fuzz.h"

using namespace Qorv2;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	Qorv2Fuzz::setUp();
	if (size > 0x20000)
		return 0;
	Common::MemoryReadStream stream(data, (uint32)size);
	for (uint16 n = 0; n < 4; n++) {
		for (uint generation : {1u, 2u}) {
			delete Scenes::readSceneScript(n, &stream, 0, generation);
			delete Scenes::readSceneScript(n, &stream, 0xFFFFFFF0u, generation);
		}
		delete Scenes::readSceneStrings(n, &stream, 0);
		Qorv2Fuzz::check(Scenes::readSpecialAnimsOffsets(n, &stream, 0).size() == 32);
		delete GameObjects::readGameObjectStrings(n, &stream, 0);
	}
	return 0;
}
