#ifndef VELMORA_ROOMS_HOVER_CAPTION_H
#define VELMORA_ROOMS_HOVER_CAPTION_H

#include "common/array.h"
#include "common/str.h"
#include "common/types.h"
#include "graphics/surface.h"

namespace Velmora {

class SceneHotspotTable;
class VelmoraFont;
struct VelmoraGameStrings;

/** Game string numbers the captions join. */
static const uint kGameStringRelationTo = 18;
static const uint kGameStringRelationWith = 19;
static const uint kGameStringInventory = 20;

/**
 * The one-line caption under the cursor: the current verb and the hotspot it
 * acts on, or a pending inventory relation. Re-resolved every 100 ms (or at
 * once); an unchanged key skips rebuilding the text.
 */
class SceneHoverCaption {
public:
	struct Descriptor {
		uint8 strip = 0;
		uint8 item = 0;
		uint8 itemKind = 0; ///< 2 = name the hotspot `item`; 1 = `item` is an inventory item
		uint8 relationMode = 0;
		uint8 relationTarget = 0;
		uint8 relationTargetKind = 0;
		bool operator==(const Descriptor &o) const {
			return strip == o.strip && item == o.item && itemKind == o.itemKind && relationMode == o.relationMode &&
			       relationTarget == o.relationTarget && relationTargetKind == o.relationTargetKind;
		}
	};

	explicit SceneHoverCaption(const VelmoraGameStrings &strings);

	void reset();
	void setCurrentStrip(uint8 strip) { _currentStrip = strip; }
	void setRelationContext(uint8 mode, uint8 item, const Common::String &itemName);
	bool updateCaption(const SceneHotspotTable &table, const Graphics::Surface &savedFramebuffer, uint16 x, uint16 y,
	                   uint16 viewportX, uint16 viewportY, bool force);
	bool advance(uint32 elapsedMs, const SceneHotspotTable &table, const Graphics::Surface &savedFramebuffer,
	             uint16 x, uint16 y, uint16 viewportX, uint16 viewportY);
	bool refreshNow(const SceneHotspotTable &table, const Graphics::Surface &savedFramebuffer, uint16 x, uint16 y,
	                uint16 viewportX, uint16 viewportY);
	Common::String buildCaption(const SceneHotspotTable &table, const Descriptor &d) const;

	const Common::String &text() const { return _text; }
	uint8 defaultStrip() const { return _defaultStrip; }
	uint8 hoveredItem() const { return _hoveredItem; }
	uint8 currentStrip() const { return _currentStrip; }
	const Descriptor &descriptor() const { return _descriptor; }
	uint32 elapsedMs() const { return _elapsedMs; }

private:
	Descriptor _descriptor;
	Descriptor _cachedDescriptor;
	Common::String _text;
	uint32 _elapsedMs = 0;
	const VelmoraGameStrings *_strings;
	uint8 _currentStrip = 1;
	uint8 _relationMode = 0;
	uint8 _relationItem = 0;
	Common::String _relationPrefix;
	uint8 _defaultStrip = 1;
	uint8 _hoveredItem = 0;
	bool _valid = false;
};

/** Game string `index` as a string ("" when there is none). */
Common::String gameString(const VelmoraGameStrings &strings, uint index);
/** The verb caption of a strip: game string 0..8, empty above. */
Common::String inventoryActionCaption(const VelmoraGameStrings &strings, uint8 strip);
/** Palette entry 252 (the caption colour) = rgb, when the palette holds it. */
void applySceneCaptionPalette(Common::Array<uint8> &palette, const uint8 *rgb);
/** Draws a caption centred on the 640-pixel screen at row 458 in colour 252. */
void drawSceneCaption(Graphics::Surface &surface, VelmoraFont &font, const Common::String &text);

} // namespace Velmora

#endif
