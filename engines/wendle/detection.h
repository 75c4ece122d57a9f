#ifndef WENDLE_DETECTION_H
#define WENDLE_DETECTION_H

#include "common/types.h"
#include "engine/advancedDetector.h"

namespace Olm {

/** The host's game record followed by the engine's own value; only 0 is accepted. */
struct WendleGameDescription {
	ADGameDescription desc;
	int32 engineValue;
};

} // namespace Olm

#endif
