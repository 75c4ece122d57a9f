#ifndef GLIMMARK_DETECTION_H
#define GLIMMARK_DETECTION_H

#include "common/types.h"
#include "engine/advancedDetector.h"

namespace Glimmark {

/** What the host's detection table tells the engine about one release. */
struct GameDescription {
	/** Non-zero: the meta engine refuses the game. */
	uint8 refused;
	/** Handed to the host's music-device detection. */
	int32 musicDevices;
	/** Common::Language of the game. */
	int8 language;
	/** Common::Platform; 0x13 is the console CD. */
	int8 platform;
	/** 0 or 1: picks the memory map. */
	uint8 version;
	/** Common::Language of the fan translation, -1 for none. */
	int8 fanTranslationLanguage;
};

} // namespace Glimmark

/** The host's record followed by the engine's own. */
struct GlimmarkGameDescription {
	ADGameDescription desc;
	Glimmark::GameDescription glimmark;
};

#endif
