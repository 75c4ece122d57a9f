// Reads arbitrary chunks as the museum keypad's images and result lights,
// then draws the keypad at every stage with every count of digits, a key
// pressed and a light shown: a damaged image must be refused with the fatal
// error, never read past its chunk.

#include "common/endian.h"
#include "common/textconsole.h"
#include "graphics/managed_surface.h"

#include "dashwick/rooms/chapter2/scene4140.h"
#include "dashwick/sound/audio.h"
#include "dashwick/text/strings.h"
#include "dashwick/ui/inventory.h"

#include "../fuzz_support.h"
#include "velmora_fuzz.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace {

const uint32 kEntries = 40;

/** The keypad with its archive opened to the fuzzer. */
class FuzzKeypad : public Velmora::Dashwick::Scene4140 {
public:
	using Scene4140::Scene4140;
	bool open() { return _archive.open(Common::Path("RESOURCE.D14"), kEntries); }
	void show(uint8 stage, uint8 digits) {
		_story.museum[20] = stage;
		_story.value = digits;
	}
};

} // namespace

/** Input: records {uint8 chunk, uint16 length, bytes} filling chunks 3..26 of the archive. */
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	static bool ready = false;
	if (!ready) {
		FuzzSupport::setUp();
		ready = true;
	}
	if (size > 1 << 16)
		return 0;
	const std::vector<std::vector<uint8_t>> chunks = VelmoraFuzz::chunkRecords(data, size, kEntries);
	const std::vector<uint8_t> bytes = VelmoraFuzz::chunkArchive(chunks);
	VelmoraFuzz::ScopedInputArchive files("keypad", bytes.data(), (uint32)bytes.size(), {"RESOURCE.D14"});

	Velmora::DashwickStrings strings(Common::EN_ANY);
	Velmora::DashwickAudio audio(nullptr, false);
	Velmora::DashwickInventory inventory(strings, Velmora::kDashwickFullGame);
	FuzzKeypad keypad(audio, inventory, strings, Velmora::kDashwickFullGame);
	FuzzSupport::check(keypad.open());
	keypad.loadCustomResources();
	// One view for every run, as it is large.
	static Graphics::ManagedSurface view;
	if (view.empty())
		view.create(1024, 600, Graphics::PixelFormat::createFormatRGB565());
	for (uint8 stage = 0; stage <= 4; stage += 2) {
		for (uint8 digits = 0; digits <= 4; ++digits) {
			keypad.show(stage, digits);
			try {
				keypad.drawCustomComposite(view);
			} catch (const Common::FatalError &) {
			}
		}
	}
	return 0;
}
