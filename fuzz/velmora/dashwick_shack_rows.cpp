// Reads arbitrary bytes as the shack's stage texts, builds its dialogue row
// tables and says every cue: each row must stay inside the stage's rows and
// below the last voice, however the cue table counts.

#include "common/memstream.h"
#include "common/textconsole.h"

#include "dashwick/rooms/chapter3/scene5030.h"
#include "dashwick/sound/audio.h"
#include "dashwick/text/strings.h"
#include "dashwick/ui/inventory.h"

#include "../fuzz_support.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	static bool ready = false;
	if (!ready) {
		FuzzSupport::setUp();
		ready = true;
	}
	if (size > 1 << 20)
		return 0;
	Velmora::DashwickStrings strings(Common::EN_ANY);
	Velmora::DashwickAudio audio(nullptr, false);
	Velmora::DashwickInventory inventory(strings, Velmora::kDashwickShackDemo);
	Velmora::Dashwick::Scene5030 scene(nullptr, audio, inventory, strings, Velmora::kDashwickShackDemo);
	Common::MemoryReadStream stream(data, (uint32)size);
	if (!scene.texts().readDecodeKey(stream, "fuzz") || !scene.texts().readStage(stream, "fuzz", 503))
		return 0;
	scene.buildRowTables();
	const uint32 rows = scene.largeRowCount();
	for (uint32 i = 0; i < rows; ++i) {
		const uint16 row = (uint16)(500 + i);
		const uint16 end = scene.rowEnd(row);
		FuzzSupport::check(end == 0 || (end >= row && end < 500 + rows));
		FuzzSupport::check(scene.rowVoice(row) < 6000);
	}
	for (uint16 text = 0; text < 50; ++text) {
		for (uint8 variant = 0; variant < 8; ++variant) {
			scene.sayCue(text, variant);
			for (int n = 0; n < 4 && scene.speaking(); ++n) {
				FuzzSupport::check(scene.speechRow() >= 500 && scene.speechRow() < 500 + rows);
				scene.skipSpeech();
			}
		}
	}
	return 0;
}
