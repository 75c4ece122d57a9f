#ifndef VELMORA_ROOMS_HOTSPOT_TABLE_H
#define VELMORA_ROOMS_HOTSPOT_TABLE_H

#include "common/array.h"
#include "common/rect.h"
#include "common/str.h"
#include "common/types.h"
#include "graphics/hotspot.h"
#include "graphics/surface.h"

#include "rooms/actor_path.h"

namespace Velmora {

/** An action of a verb or relation on a hotspot: the handler run and how the actor approaches. */
struct SceneVerbActionRecord {
	uint16 handler = 0;      ///< 0 = no action
	uint16 movementMode = 0; ///< 0 turn in place, 1 walk and face, 2 walk, 3 walk ending on cel 0xFF
};

/** Where the actor goes before a hotspot's action, and which way it then looks. */
struct SceneActionTarget {
	ScenePoint walkTo;
	ScenePoint facePoint; ///< (0, 0) = none
	uint8 facing = 0;
};

/**
 * A room's hotspots: which item (1..20) lies under a point, its name, the
 * action records of the eight verb strips and of the two inventory relations,
 * and its approach target. Built from the palette mask (chunk 3), the
 * metadata (chunk 4) and the stage's small text rows; everything is copied.
 */
class SceneHotspotTable {
public:
	static const uint8 kItemCount = 21;
	static const uint8 kMaxItem = 20;
	static const uint32 kVerbRecordCount = 169;
	static const uint32 kRelationRecordCount = 2541;
	static const uint32 kMetadataDefaultStrips = 13796;
	static const uint32 kMetadataWalkTo = 13817;
	static const uint32 kMetadataFacePoints = 13901;
	static const uint32 kMetadataFacings = 13985;
	static const uint32 kMetadataVerbRecords = 14006;
	static const uint32 kMetadataRelations1 = 14678;
	static const uint32 kMetadataRelations2 = 24842;
	static const uint32 kMetadataEnd = 35006;

	struct RectHotspot {
		uint8 item = 0;
		Common::Rect rect;
	};

	bool load(const Common::Array<uint8> &paletteMaskBlock, const Common::Array<uint8> &metadata,
	          const Common::Array<uint8> &smallTextRows);

	/** The item under a screen point; may exceed 20 when the colour map says so. */
	uint8 resolveItemAt(const Graphics::Surface &savedFramebuffer, uint16 screenX, uint16 screenY, uint16 viewportX,
	                    uint16 viewportY) const;
	/** resolveItemAt() with anything above 20 read as no hotspot. */
	uint8 resolveHotspotAt(const Graphics::Surface &savedFramebuffer, uint16 screenX, uint16 screenY,
	                       uint16 viewportX, uint16 viewportY) const;
	bool canResolve(const Graphics::Surface &savedFramebuffer) const;

	Common::String itemName(uint8 item) const;
	uint8 itemDefaultStrip(uint8 item) const { return item < _itemDefaultStrips.size() ? _itemDefaultStrips[item] : 0; }
	uint32 defaultStripCount() const { return _itemDefaultStrips.size(); }
	bool hasVerbAction(uint8 item, uint8 strip) const;
	SceneVerbActionRecord verbActionRecord(uint8 item, uint8 strip) const;
	SceneVerbActionRecord relationActionRecord(uint8 inventoryItem, uint8 hotspotItem, uint8 relationMode) const;
	SceneActionTarget actionTarget(uint8 item) const;

	void setItemDefaultStrip(uint8 item, uint8 strip);
	void setItemName(uint8 item, const Common::String &name);
	void setItemNames(const Common::Array<uint8> &smallTextRows);
	void setActionTarget(uint8 item, const ScenePoint &walkTo, const ScenePoint &facePoint);
	void setActionInteraction(uint8 item, const ScenePoint &walkTo, uint8 facing);
	void addOverrideRectHotspot(uint8 item, const Common::Rect &rect);
	void setOverrideRectHotspot(uint8 item, const Common::Rect &rect);
	void addFallbackRectHotspot(uint8 item, const Common::Rect &rect);
	void setVerbActionHandlerByGlobalRecordIndex(uint32 index, uint16 handler);
	void setVerbMovementModeByGlobalRecordIndex(uint32 index, uint16 mode);
	void setRelationActionHandler(uint8 inventoryItem, uint8 hotspotItem, uint8 relationMode, uint16 handler);
	void setRelationMovementMode(uint8 inventoryItem, uint8 hotspotItem, uint8 relationMode, uint16 mode);

	/** The host overlay's labelled hotspots of the visible window. */
	void getHotspotPositions(Common::Array<Graphics::HotspotInfo> &out, const Graphics::Surface &savedFramebuffer,
	                         uint16 viewportX, uint16 viewportY) const;

	const Common::Array<uint8> &hotspotColorMap() const { return _hotspotColorMap; }
	const Common::Array<SceneVerbActionRecord> &relationTable(uint8 mode) const {
		return mode == 2 ? _relationActionRecords2 : _relationActionRecords1;
	}

private:
	SceneVerbActionRecord *relationRecord(uint8 inventoryItem, uint8 hotspotItem, uint8 relationMode);

	Common::Array<uint8> _hotspotColorMap;
	Common::Array<RectHotspot> _overrideRectHotspots;
	Common::Array<RectHotspot> _fallbackRectHotspots;
	Common::Array<uint8> _itemDefaultStrips;
	Common::Array<Common::String> _itemNameOverrides;
	Common::Array<SceneActionTarget> _actionTargets;
	Common::Array<uint8> _itemNameRows;
	Common::Array<SceneVerbActionRecord> _verbActionRecords;
	Common::Array<SceneVerbActionRecord> _relationActionRecords1;
	Common::Array<SceneVerbActionRecord> _relationActionRecords2;
};

} // namespace Velmora

#endif
