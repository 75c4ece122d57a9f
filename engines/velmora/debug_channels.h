#ifndef VELMORA_DEBUG_CHANNELS_H
#define VELMORA_DEBUG_CHANNELS_H

namespace Velmora {

// Debug channel masks of the first game (bit masks, as the host reads them).
enum VelmoraDebugChannel {
	kDebugEngine = 1,    ///< engine core and rooms
	kDebugResources = 2, ///< resources, chunk loads and sound
	kDebugInventory = 3, ///< inventory panel
	kDebugWalking = 4    ///< walking and path clicks
};

} // namespace Velmora

#endif
