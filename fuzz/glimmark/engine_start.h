#ifndef FUZZ_GLIMMARK_ENGINE_START_H
#define FUZZ_GLIMMARK_ENGINE_START_H

// A started engine for the fuzz targets that need the whole of it.

#include "backend/headless/headless_system.h"
#include "common/archive.h"
#include "common/config-manager.h"
#include "common/fs.h"

#include "../fuzz_support.h"
#include "glimmark.h"
#include "resources/resource.h"

#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace GlimmarkFuzz {

/** A started engine over a blank subcode image in a private folder. */
inline Glimmark::GlimmarkEngine *startEngine() {
	HeadlessSystem *system = new HeadlessSystem();
	system->initBackend();
	g_system = system;
	ConfMan.addGameDomain("fuzz");
	ConfMan.setActiveDomain("fuzz");
	const std::filesystem::path folder =
	    std::filesystem::temp_directory_path() / ("glimmark-fuzz-" + std::to_string(getpid()));
	std::filesystem::create_directories(folder);
	std::ofstream(folder / "SUBCODE.BIN", std::ios::binary) << std::string(0x10000, '\0');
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

/** Writes `size` bytes (an even count) into the subcode image at console address `address`. */
inline void poke(Glimmark::ResourcePointer &image, uint32 address, const uint8_t *data, size_t size) {
	for (size_t i = 0; i + 1 < size; i += 2) {
		Glimmark::ResourcePointer p = image.makePtr(address + (uint32)i);
		p.writeUINT16((uint16)(data[i] << 8 | data[i + 1]));
	}
}

} // namespace GlimmarkFuzz

#endif
