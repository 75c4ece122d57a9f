/*
 * Keeps the one-line caption for the cursor: the current verb plus the hovered hotspot's name, or
 * an inventory item being related to a hotspot. updateCaption() resolves the hovered item through
 * the hotspot table, folds the result into a Descriptor, and rebuilds the text with buildCaption()
 * only when that descriptor changed or a refresh is forced. advance() limits this to one update
 * per 100 ms of accumulated time, while refreshNow() updates at once and restarts the timer. A
 * relation caption appears only after setRelationContext() has set a non-zero mode and item.
 */
#include "rooms/hover_caption.h"

#include "font.h"
#include "game_strings.h"
#include "rooms/hotspot_table.h"

namespace Velmora {

namespace {

const uint32 kUpdateMillis = 100;
const uint8 kCaptionColour = 252;
const int kCaptionRow = 458;

} // namespace

Common::String gameString(const VelmoraGameStrings &strings, uint index) {
	const char *text = strings.entry(index);
	return text ? Common::String(text) : Common::String();
}

Common::String inventoryActionCaption(const VelmoraGameStrings &strings, uint8 strip) {
	return strip <= 8 ? gameString(strings, strip) : Common::String();
}

void applySceneCaptionPalette(Common::Array<uint8> &palette, const uint8 *rgb) {
	// Colour 252 occupies bytes 756..758 of an RGB palette, so the palette needs at least 759
	// bytes.
	if (palette.size() < 759)
		return;
	for (uint i = 0; i < 3; i++)
		palette[756 + i] = rgb[i];
}

void drawSceneCaption(Graphics::Surface &surface, VelmoraFont &font, const Common::String &text) {
	if (text.empty())
		return;
	font.shadowColor = 0;
	const int width = font.getStringWidth(text);
	// Centres the caption within 638 pixels and clamps at 0, so a caption wider than that starts
	// at the left edge.
	const int x = MAX(0, (638 - width) / 2);
	font.drawString(&surface, text, x, kCaptionRow, width + 2, kCaptionColour, Graphics::kTextAlignLeft, 0, false,
	                true);
}

SceneHoverCaption::SceneHoverCaption(const VelmoraGameStrings &strings) : _strings(&strings) {}

void SceneHoverCaption::reset() {
	_currentStrip = 1;
	_defaultStrip = 1;
	_elapsedMs = 0;
	_relationMode = 0;
	_relationItem = 0;
	_hoveredItem = 0;
	_text.clear();
	_relationPrefix.clear();
	_descriptor = Descriptor();
	_cachedDescriptor = Descriptor();
	_valid = false;
}

void SceneHoverCaption::setRelationContext(uint8 mode, uint8 item, const Common::String &itemName) {
	// The relation prefix is not part of the Descriptor, so any change clears _valid; the next
	// update then rebuilds the text even when the descriptor key is unchanged.
	if (mode == _relationMode && item == _relationItem && itemName == _relationPrefix)
		return;
	_relationMode = mode;
	_relationItem = item;
	_relationPrefix = itemName;
	_valid = false;
}

bool SceneHoverCaption::updateCaption(const SceneHotspotTable &table, const Graphics::Surface &savedFramebuffer,
                                      uint16 x, uint16 y, uint16 viewportX, uint16 viewportY, bool force) {
	Descriptor d;
	d.strip = _currentStrip;
	d.itemKind = 2;
	const bool relation = _relationMode != 0 && _relationItem != 0;
	// Relation mode 2 shows strip 8's verb, and any other mode shows strip 5's.
	const uint8 relationStrip = _relationMode == 2 ? 8 : 5;

	// Rows from 480 down lie outside the room picture, so no item is looked up and only a pending
	// relation is captioned.
	if (y >= 480) {
		_hoveredItem = 0;
		_defaultStrip = 0;
		if (relation) {
			d.strip = relationStrip;
			d.item = _relationItem;
			d.itemKind = 1;
			d.relationMode = _relationMode;
			d.relationTargetKind = 2;
		}
	} else {
		// An item above 20 is no hotspot here either: nothing hovered, no default verb.
		const uint8 found =
		    table.canResolve(savedFramebuffer) ? table.resolveItemAt(savedFramebuffer, x, y, viewportX, viewportY) : 0;
		const uint8 h = found > SceneHotspotTable::kMaxItem ? 0 : found;
		_hoveredItem = h;
		_defaultStrip = found < table.defaultStripCount() ? table.itemDefaultStrip(found) : 0;
		if (relation) {
			// Inventory items above 120 have no relation records, so the relation target stays
			// unnamed.
			bool tooFar = _relationItem > 120;
			d.strip = relationStrip;
			d.item = _relationItem;
			d.itemKind = 1;
			d.relationMode = _relationMode;
			d.relationTargetKind = 2;
			// The hovered item becomes the target only when this pair has a handler, so the
			// caption names only hotspots the relation acts on.
			if (!tooFar && table.relationActionRecord(_relationItem, h, _relationMode).handler != 0)
				d.relationTarget = h;
		} else if (_currentStrip != 0 && _currentStrip <= 8 && table.verbActionRecord(h, _currentStrip).handler != 0) {
			d.item = h;
		}
	}

	// An unchanged key returns false without rebuilding the string.
	if (!force && _valid && d == _cachedDescriptor)
		return false;
	_descriptor = d;
	_cachedDescriptor = d;
	_valid = true;
	_text = buildCaption(table, d);
	return true;
}

bool SceneHoverCaption::advance(uint32 elapsedMs, const SceneHotspotTable &table,
                                const Graphics::Surface &savedFramebuffer, uint16 x, uint16 y, uint16 viewportX,
                                uint16 viewportY) {
	_elapsedMs += elapsedMs;
	if (_elapsedMs < kUpdateMillis)
		return false;
	// Keeps the remainder, so 250 ms in one call runs one update and carries 50 ms toward the
	// next.
	_elapsedMs %= kUpdateMillis;
	return updateCaption(table, savedFramebuffer, x, y, viewportX, viewportY, false);
}

bool SceneHoverCaption::refreshNow(const SceneHotspotTable &table, const Graphics::Surface &savedFramebuffer,
                                   uint16 x, uint16 y, uint16 viewportX, uint16 viewportY) {
	_elapsedMs = 0;
	return updateCaption(table, savedFramebuffer, x, y, viewportX, viewportY, true);
}

Common::String SceneHoverCaption::buildCaption(const SceneHotspotTable &table, const Descriptor &d) const {
	Common::String text = inventoryActionCaption(*_strings, d.strip);
	// A verb caption is the strip's string followed by the item's name. A relation caption is the
	// strip's string, the relation prefix, game string 18 or 19, and the target's name when one
	// was found.
	if (d.relationMode == 0) {
		if (d.itemKind == 2)
			text += table.itemName(d.item);
		return text;
	}
	text += _relationPrefix;
	text += gameString(*_strings, d.relationMode == 2 ? kGameStringRelationTo : kGameStringRelationWith);
	if (d.relationTarget != 0 && d.relationTargetKind == 2)
		text += table.itemName(d.relationTarget);
	return text;
}

} // namespace Velmora
