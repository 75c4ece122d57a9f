#ifndef TUMBRY_DETECTION_H
#define TUMBRY_DETECTION_H

#include "engine/advancedDetector.h"

namespace Tumbry {

/** The host's game record plus the engine generation the game was built with (0 to 3). */
struct TumbryGameDescription {
	ADGameDescription desc;
	uint8 engineVersion;
};

} // namespace Tumbry

#endif
