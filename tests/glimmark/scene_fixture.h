#ifndef TESTS_GLIMMARK_SCENE_FIXTURE_H
#define TESTS_GLIMMARK_SCENE_FIXTURE_H

// Program modules for the scenes with native code, and the CD tracks they play.

#include "glimmark_test.h"
#include "sound_files.h"

#include "support/tempdir.h"

#include <string>
#include <vector>

namespace GlimmarkTest {

const uint32 kModuleBase = 0x28000;
const uint32 kSceneModuleSize = 0x3000;

/** A module of zero bytes whose graphics-setup entries are all empty (0xFF at once). */
inline Bytes sceneModule() {
	Bytes m(kSceneModuleSize, 0);
	putBE32(m, 4, kModuleBase + 0x10);
	for (int i = 0; i < 32; i++)
		putBE16(m, 0x10 + 2 * (size_t)i, 0x60);
	m[0x70] = 0xFF;
	return m;
}

/** Start times, one 6-byte record each, at console address `address` of the module. */
inline void putStartTimes(Bytes &module, uint32 address, const std::vector<uint32> &times) {
	for (size_t i = 0; i < times.size(); i++)
		putBE32(module, address - kModuleBase + 6 * i, times[i]);
}

/** Writes the four scene modules and silent CD tracks 1 to 18 of `seconds` each into the game folder. */
inline void writeSceneDisc(const TestSupport::TempDir &home, const Bytes &module, int seconds) {
	auto write = [&](const std::string &name, const Bytes &bytes) {
		home.write("game/" + name, std::vector<unsigned char>(bytes.begin(), bytes.end()));
	};
	for (const char *name : {"DATA_D0.BIN", "DATA_D1.BIN", "DATA_D2.BIN", "DATA_Y16.BIN"})
		write(name, module);
	const Bytes track = silentWav(seconds);
	for (int t = 1; t <= 18; t++) {
		char name[16];
		snprintf(name, sizeof(name), "track%02d.wav", t);
		write(name, track);
	}
}

} // namespace GlimmarkTest

#endif
