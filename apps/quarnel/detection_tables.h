#ifndef LAUNCHER_DETECTION_TABLES_H
#define LAUNCHER_DETECTION_TABLES_H

#include "common/types.h"
#include "common/language.h"

#include <cstddef>

namespace Launcher {

/** One game variant the launcher recognises from the files in a folder. */
struct GameDetectionEntry {
	const char *engineId;          // plug-in name, e.g. "velmora"
	const char *gameId;            // game id handed to the plug-in
	const char *extra;             // variant text ("" or e.g. "1st edition", "Demo")
	const char *title;             // shown in listings
	Common::Language language;
	Common::Platform platform;
	uint32 flags;                  // bits 0-15 the plug-in's, 0x40000000 demo
	const char *guiOptions;        // byte string, e.g. GUIO_GAMEOPTIONS1 GUIO_GAMEOPTIONS2
	/**
	 * Every one must exist (case-insensitive, '/' separated, relative to the
	 * game folder); unused entries nullptr. The first one also becomes the
	 * first file of the game description: brimlock takes its language letter
	 * from that name.
	 */
	const char *keyFiles[6];
	int32 extension[8];            // engine-specific description fields, in the order the plug-in's record declares them
	const char *extensionText[4];  // engine-specific text fields (e.g. tovik's data file names)
};

extern const GameDetectionEntry kDetectionTable[];
extern const size_t kDetectionTableSize;

} // namespace Launcher

#endif
