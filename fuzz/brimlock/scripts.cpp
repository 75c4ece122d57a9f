// Fuzzes the script machine: the input is a script program, loaded as both
// the scene and the module program; its init script runs, then every script
// starts and twelve frames run, the mouse button pressed every other frame.

#include "backend/headless/headless_system.h"

#include "brimlock.h"
#include "resources/resource_manager.h"

#include "brimlock_fuzz.h"

namespace {

/** Hands out the input for any resource asked for. */
class InputLoader : public Brimlock::ResourceLoader {
public:
	InputLoader(const uint8_t *data, size_t size) : _data(data), _size(size) {}
	byte *load(const Common::String &, int16, int16, uint32 &size) override {
		byte *copy = (byte *)malloc(_size ? _size : 1);
		if (_size)
			memcpy(copy, _data, _size);
		size = (uint32)_size;
		return copy;
	}

private:
	const uint8_t *_data;
	size_t _size;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	BrimlockFuzz::setUp();
	static HeadlessSystem *system = nullptr;
	if (!system) {
		// Movies a script queues look for their files and touch the screen and the pointer.
		system = new HeadlessSystem();
		system->initBackend();
		system->initSize(640, 480);
		g_system = system;
	}
	if (size > 4096)
		return 0;
	ADGameDescription desc{};
	Brimlock::BrimlockEngine engine(nullptr, &desc);
	engine.setupResources(new InputLoader(data, size));
	try {
		for (int16 program = 0; program < Brimlock::kScriptProgramCount; program++) {
			engine.clearScriptProgram(program);
			engine.loadScriptProgram(program == 0 ? "SA02" : "SM02", 0, program);
		}
		engine.startScript(0, 0);
		engine.runInitScript(0);
		for (int16 i = 1; i <= engine._scriptPrograms[0].lastScriptIndex; i++)
			engine.startScript(0, i);
		engine._frameTicks = 3;
		for (int frame = 0; frame < 12; frame++) {
			engine._buttons = frame & 1;
			engine.runScripts(0);
			engine.runScripts(1);
			engine._muxPending = false;
		}
	} catch (const Common::FatalError &) {
	}
	return 0;
}
