// Fuzzes loading a save file: the input is a save's contents, checked as a
// container and read into a game state and the engine's components. Damage
// may be refused (a fatal error comes back as an exception), never read or
// written past a buffer.

#include "backend/headless/headless_system.h"
#include "common/archive.h"
#include "common/config-manager.h"
#include "common/fs.h"
#include "common/memstream.h"

#include "../fuzz_support.h"
#include "gamestate.h"
#include "glimmark.h"
#include "saveload.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace {

/** A started engine over a blank subcode image in a private folder. */
Glimmark::GlimmarkEngine *startEngine() {
	HeadlessSystem *system = new HeadlessSystem();
	system->initBackend();
	g_system = system;
	ConfMan.addGameDomain("fuzz");
	ConfMan.setActiveDomain("fuzz");
	const std::filesystem::path folder =
	    std::filesystem::temp_directory_path() / ("glimmark-fuzz-" + std::to_string(getpid()));
	std::filesystem::create_directories(folder);
	std::ofstream(folder / "SUBCODE.BIN", std::ios::binary) << std::string(0x8000, '\0');
	// The sound data: FM data of its smallest size, and PCM tables whose resident drums are one sample.
	std::ofstream(folder / "FMWR_1.BIN", std::ios::binary) << std::string(0x1E00 + 0xA46, '\0');
	std::string tables(0x44A0, '\0');
	for (int i = 0; i < 74; i++)
		tables.replace(0x4000 + 16 * i + 6, 4, std::string("\x00\x05\x50\x00", 4));
	std::ofstream(folder / "PCMLT_01.BIN", std::ios::binary) << tables;
	std::ofstream(folder / "PCMDRMDT.BIN", std::ios::binary) << std::string(16, '\0') << "\x90\xff";
	SearchMan.addGameDirectory(Common::FSNode(Common::Path(folder.string())));
	Glimmark::GameDescription desc = {0, 0x200, 0, Common::kPlatformSegaCD, 0, -1};
	Glimmark::GlimmarkEngine *engine = new Glimmark::GlimmarkEngine(system, desc);
	FuzzSupport::check(engine->initialize().getCode() == Common::kNoError);
	std::filesystem::remove_all(folder);
	return engine;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	FuzzSupport::setUp();
	static Glimmark::GlimmarkEngine *engine = startEngine();
	if (size > 0x100000)
		return 0;
	std::unique_ptr<Common::MemoryReadStream> in(FuzzSupport::copyStream(data, size));
	Glimmark::GameState state;
	try {
		engine->saveLoad()->loadFromStream(*in, state);
	} catch (const Common::FatalError &) {
		// Refused as damaged.
	}
	return 0;
}
