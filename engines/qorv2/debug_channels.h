#ifndef QORV2_DEBUG_CHANNELS_H
#define QORV2_DEBUG_CHANNELS_H

namespace Qorv2 {

// Debug channel masks (bit masks, as the host reads them).
enum Qorv2DebugChannel {
	kDebugSlots = 1,     ///< draws the animation slot number of every character
	kDebugWalk = 2,      ///< walking traces
	kDebugResources = 8, ///< resource file, Amiga archive and the data loaders
	kDebugScript = 0x20  ///< the script executor and its opcodes
};

} // namespace Qorv2

#endif
