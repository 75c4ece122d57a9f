#ifndef VELMORA_HOTSPOT_OVERLAY_H
#define VELMORA_HOTSPOT_OVERLAY_H

#include "common/array.h"
#include "common/rect.h"
#include "common/types.h"
#include "common/ustr.h"
#include "graphics/hotspot.h"

namespace Velmora {

/**
 * What a game tells the host's hotspot overlay: which hotspot lies at a
 * game-screen point and what it is called. Both games of the plug-in answer
 * through it; getHotspotPositions() turns the answers into labelled positions.
 */
class HotspotSource {
public:
	virtual ~HotspotSource() {}
	/** The hotspot id at a game-screen point, 0 for none. */
	virtual uint8 hotspotAt(Common::Point p) const = 0;
	/** The label of a hotspot id; an empty label keeps the hotspot off the overlay. */
	virtual Common::U32String hotspotName(uint8 id) const = 0;

	/**
	 * Appends one entry per named hotspot found inside `area`, in increasing
	 * id order, positioned on the hotspot's pixel nearest to the centre of
	 * its bounding box. Asks hotspotAt() once per point of the area.
	 */
	void getHotspotPositions(Common::Array<Graphics::HotspotInfo> &out, const Common::Rect &area) const;
};

/**
 * A new hotspot renderer (owned by the caller, i.e. the host) that places
 * each position where the host draws the game picture inside the window.
 */
Graphics::HotspotRenderer *createVelmoraHotspotRenderer();

} // namespace Velmora

#endif
