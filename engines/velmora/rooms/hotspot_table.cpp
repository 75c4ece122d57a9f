/*
 * Answers which room item lies under a screen point and what acting on it does, using tables
 * copied out of a room's palette mask and metadata blocks. load() fills the colour map, the
 * per-item default strips and approach targets, the verb record table and the two relation tables.
 * The setters then patch those copies, and load() empties the override and fallback rectangle
 * lists each time. Point lookups go through resolveItemAt(), which checks override rectangles
 * first, then the colour of the saved framebuffer pixel, then fallback rectangles. The local
 * SceneHotspotSource adapts the table to the host overlay so that getHotspotPositions() can scan
 * the visible window.
 */
#include "rooms/hotspot_table.h"

#include "common/endian.h"
#include "common/textconsole.h"
#include "common/ustr.h"

#include "hotspot_overlay.h"

namespace Velmora {

namespace {

// Each item's name takes a fixed row of this many bytes in the small text rows, so item 2's name
// starts at byte 82.
const uint32 kRowWidth = 41;

// Reads a little-endian word, or 0 when the two bytes would pass the end, so short metadata yields
// zero fields instead of reading past the array.
uint16 metadataWord(const Common::Array<uint8> &data, uint32 offset) {
	return offset + 2 <= data.size() ? READ_LE_UINT16(data.data() + offset) : 0;
}

ScenePoint metadataPoint(const Common::Array<uint8> &data, uint32 offset) {
	return ScenePoint((int16)metadataWord(data, offset), (int16)metadataWord(data, offset + 2));
}

// Fills `count` records of two words each (handler, then movement mode); record i sits at offset +
// 4 i.
void readRecords(const Common::Array<uint8> &data, uint32 offset, uint32 count,
                 Common::Array<SceneVerbActionRecord> &out) {
	out.resize(count);
	for (uint32 i = 0; i < count; i++) {
		out[i].handler = metadataWord(data, offset + 4 * i);
		out[i].movementMode = metadataWord(data, offset + 4 * i + 2);
	}
}

bool isEmptyRect(const Common::Rect &r) {
	return r.left >= r.right || r.top >= r.bottom;
}

// The test is half-open: the right and bottom edges lie outside, so Rect(0, 0, 10, 10) holds x
// 0..9.
bool rectHolds(const Common::Rect &r, int x, int y) {
	return r.left <= x && x < r.right && r.top <= y && y < r.bottom;
}

/** The last added rectangle holding the point, 0 when none. */
uint8 lastRectItemAt(const Common::Array<SceneHotspotTable::RectHotspot> &rects, int x, int y) {
	// Walks backwards so that among overlapping rectangles the latest added wins.
	for (uint32 i = rects.size(); i-- > 0;)
		if (rectHolds(rects[i].rect, x, y))
			return rects[i].item;
	return 0;
}

void addRect(Common::Array<SceneHotspotTable::RectHotspot> &rects, uint8 item, const Common::Rect &rect) {
	// Item 0 means no hotspot and an empty rectangle could never hold a point, so neither is
	// stored.
	if (item == 0 || isEmptyRect(rect))
		return;
	SceneHotspotTable::RectHotspot entry;
	entry.item = item;
	entry.rect = rect;
	rects.push_back(entry);
}

/** Answers the host overlay for one room at one viewport. */
class SceneHotspotSource : public HotspotSource {
public:
	SceneHotspotSource(const SceneHotspotTable &table, const Graphics::Surface &surface, uint16 vx, uint16 vy)
	    : _table(table), _surface(surface), _viewportX(vx), _viewportY(vy) {}

	uint8 hotspotAt(Common::Point p) const override {
		return _table.resolveHotspotAt(_surface, p.x, p.y, _viewportX, _viewportY);
	}

	// Converts the name from code page 850, then at the same index replaces byte 0xF0 with an
	// opening double quote, 0xF1 with a closing one and '%' with an apostrophe. The loop reads the
	// raw bytes, so each byte is matched to the character at its own position.
	Common::U32String hotspotName(uint8 id) const override {
		const Common::String name = _table.itemName(id);
		Common::U32String out(name, Common::kDos850);
		for (uint32 i = 0; i < name.size() && i < out.size(); i++) {
			const byte c = (byte)name[i];
			if (c == 0xF0)
				out.setChar(0x201C, i);
			else if (c == 0xF1)
				out.setChar(0x201D, i);
			else if (c == '%')
				out.setChar('\'', i);
		}
		return out;
	}

private:
	const SceneHotspotTable &_table;
	const Graphics::Surface &_surface;
	uint16 _viewportX;
	uint16 _viewportY;
};

} // namespace

bool SceneHotspotTable::load(const Common::Array<uint8> &paletteMaskBlock, const Common::Array<uint8> &metadata,
                             const Common::Array<uint8> &smallTextRows) {
	_overrideRectHotspots.clear();
	_fallbackRectHotspots.clear();
	// The colour map is the second half of the 512-byte block: bytes 256..511, one item number per
	// palette index.
	if (paletteMaskBlock.size() < 512) {
		warning("Scene palette map block is too short for hotspot color map");
		return false;
	}
	// Anything shorter lacks the verb records. The relation tables after kMetadataRelations1 are
	// optional and are read below only when complete.
	if (metadata.size() < kMetadataRelations1) {
		warning("Scene metadata is too short for hotspot action tables");
		return false;
	}
	_hotspotColorMap.resize(256);
	for (uint32 i = 0; i < 256; i++)
		_hotspotColorMap[i] = paletteMaskBlock[256 + i];

	_itemDefaultStrips.resize(kItemCount);
	_actionTargets.resize(kItemCount);
	_itemNameOverrides.clear();
	_itemNameOverrides.resize(kItemCount);
	// The per-item tables lie back to back: 21 default strips at 13796, 21 four-byte walk points
	// at 13817, 21 face points at 13901, 21 facings at 13985, then the verb records at 14006.
	for (uint32 i = 0; i < kItemCount; i++) {
		_itemDefaultStrips[i] = metadata[kMetadataDefaultStrips + i];
		_actionTargets[i].walkTo = metadataPoint(metadata, kMetadataWalkTo + 4 * i);
		_actionTargets[i].facePoint = metadataPoint(metadata, kMetadataFacePoints + 4 * i);
		_actionTargets[i].facing = metadata[kMetadataFacings + i];
	}

	// Record r (item x 8 + strip) lies at 4 (r - 1) from the start of the table; 0 is no record.
	readRecords(metadata, kMetadataVerbRecords - 4, kVerbRecordCount, _verbActionRecords);
	// Slot 0 was read from the four bytes before the table, which belong to the facings, so it is
	// cleared to keep 0 as the no-record index.
	_verbActionRecords[0] = SceneVerbActionRecord();

	_relationActionRecords1.clear();
	_relationActionRecords2.clear();
	// Each relation table is 2541 records of 4 bytes, or 10164 bytes, which is exactly
	// kMetadataRelations2 - kMetadataRelations1. A table is read only when the metadata reaches
	// its end; otherwise it stays empty and every relation lookup returns nothing.
	if (metadata.size() >= kMetadataRelations2)
		readRecords(metadata, kMetadataRelations1, kRelationRecordCount, _relationActionRecords1);
	if (metadata.size() >= kMetadataEnd)
		readRecords(metadata, kMetadataRelations2, kRelationRecordCount, _relationActionRecords2);

	_itemNameRows = smallTextRows;
	return true;
}

bool SceneHotspotTable::canResolve(const Graphics::Surface &savedFramebuffer) const {
	// Lookups index the colour map with a raw pixel byte, so they need the full 256-entry map and
	// an 8-bit surface.
	return _hotspotColorMap.size() == 256 && savedFramebuffer.format.bytesPerPixel == 1;
}

uint8 SceneHotspotTable::resolveItemAt(const Graphics::Surface &savedFramebuffer, uint16 screenX, uint16 screenY,
                                       uint16 viewportX, uint16 viewportY) const {
	if (!canResolve(savedFramebuffer))
		return 0;
	// Converts to room coordinates by adding the scroll position: screen (100, 50) with viewport
	// (300, 0) reads room pixel (400, 50). The room is at most 1024 x 480.
	const int rx = screenX + viewportX;
	const int ry = screenY + viewportY;
	if (rx >= 1024 || ry >= 480 || rx >= savedFramebuffer.w || ry >= savedFramebuffer.h)
		return 0;
	// Override rectangles take precedence over the painted colour map, while fallback rectangles
	// answer only where the map gives 0.
	const uint8 overridden = lastRectItemAt(_overrideRectHotspots, rx, ry);
	if (overridden)
		return overridden;
	const uint8 mapped = _hotspotColorMap[*(const byte *)savedFramebuffer.getBasePtr(rx, ry)];
	if (mapped)
		return mapped;
	return lastRectItemAt(_fallbackRectHotspots, rx, ry);
}

uint8 SceneHotspotTable::resolveHotspotAt(const Graphics::Surface &savedFramebuffer, uint16 screenX, uint16 screenY,
                                          uint16 viewportX, uint16 viewportY) const {
	const uint8 item = resolveItemAt(savedFramebuffer, screenX, screenY, viewportX, viewportY);
	// The colour map can hold values above 20, and those read as no hotspot.
	return item > kMaxItem ? 0 : item;
}

Common::String SceneHotspotTable::itemName(uint8 item) const {
	// A name set through setItemName() replaces the row text; an empty override falls through to
	// the row.
	if (item < kItemCount && item < _itemNameOverrides.size() && !_itemNameOverrides[item].empty())
		return _itemNameOverrides[item];
	const uint32 start = item * kRowWidth;
	if (start >= _itemNameRows.size())
		return Common::String();
	Common::String name;
	// Copies at most 41 bytes, stopping at the first NUL byte or at the end of the rows.
	for (uint32 i = start; i < _itemNameRows.size() && i < start + kRowWidth && _itemNameRows[i]; i++)
		name += (char)_itemNameRows[i];
	return name;
}

bool SceneHotspotTable::hasVerbAction(uint8 item, uint8 strip) const {
	return verbActionRecord(item, strip).handler != 0;
}

SceneVerbActionRecord SceneHotspotTable::verbActionRecord(uint8 item, uint8 strip) const {
	// The index is item x 8 + strip with strips 1..8, so item 3 with strip 2 is record 26, read at
	// 14006 + 4 x 25 = 14106. Strip 0 is refused because item x 8 would alias the previous item's
	// strip 8.
	const uint32 index = item * 8u + strip;
	if (item > kMaxItem || strip == 0 || strip > 8 || index >= _verbActionRecords.size())
		return SceneVerbActionRecord();
	return _verbActionRecords[index];
}

SceneVerbActionRecord *SceneHotspotTable::relationRecord(uint8 inventoryItem, uint8 hotspotItem,
                                                         uint8 relationMode) {
	// Each table covers inventory items 0..120 by hotspot items 0..20, 2541 records, so inventory
	// item 2 with hotspot 5 is record 47. The size check also yields null when the table was not
	// loaded.
	if (inventoryItem > 120 || hotspotItem > kMaxItem || (relationMode != 1 && relationMode != 2))
		return nullptr;
	Common::Array<SceneVerbActionRecord> &table =
	    relationMode == 1 ? _relationActionRecords1 : _relationActionRecords2;
	const uint32 index = inventoryItem * 21u + hotspotItem;
	return index < table.size() ? &table[index] : nullptr;
}

SceneVerbActionRecord SceneHotspotTable::relationActionRecord(uint8 inventoryItem, uint8 hotspotItem,
                                                              uint8 relationMode) const {
	// Reuses the bounds checks of relationRecord(); the cast only reaches that non-const helper,
	// and the record is copied out before returning.
	const SceneVerbActionRecord *record =
	    const_cast<SceneHotspotTable *>(this)->relationRecord(inventoryItem, hotspotItem, relationMode);
	return record ? *record : SceneVerbActionRecord();
}

SceneActionTarget SceneHotspotTable::actionTarget(uint8 item) const {
	return item < _actionTargets.size() && item <= kMaxItem ? _actionTargets[item] : SceneActionTarget();
}

// Like the other setters, this ignores items beyond the tables, which are empty before load().
void SceneHotspotTable::setItemDefaultStrip(uint8 item, uint8 strip) {
	if (item < _itemDefaultStrips.size())
		_itemDefaultStrips[item] = strip;
}

void SceneHotspotTable::setItemName(uint8 item, const Common::String &name) {
	if (item < kItemCount && item < _itemNameOverrides.size())
		_itemNameOverrides[item] = name;
}

void SceneHotspotTable::setItemNames(const Common::Array<uint8> &smallTextRows) {
	_itemNameRows = smallTextRows;
}

void SceneHotspotTable::setActionTarget(uint8 item, const ScenePoint &walkTo, const ScenePoint &facePoint) {
	if (item < _actionTargets.size()) {
		_actionTargets[item].walkTo = walkTo;
		_actionTargets[item].facePoint = facePoint;
	}
}

void SceneHotspotTable::setActionInteraction(uint8 item, const ScenePoint &walkTo, uint8 facing) {
	if (item < _actionTargets.size()) {
		_actionTargets[item].walkTo = walkTo;
		_actionTargets[item].facing = facing;
	}
}

void SceneHotspotTable::addOverrideRectHotspot(uint8 item, const Common::Rect &rect) {
	addRect(_overrideRectHotspots, item, rect);
}

// Replaces the rectangle of the first override entry for this item, or removes that entry when the
// new rectangle is empty. An entry is added only when the item has none, and addRect() skips item
// 0 or an empty rectangle.
void SceneHotspotTable::setOverrideRectHotspot(uint8 item, const Common::Rect &rect) {
	for (uint32 i = 0; i < _overrideRectHotspots.size(); i++) {
		if (_overrideRectHotspots[i].item != item)
			continue;
		if (isEmptyRect(rect))
			_overrideRectHotspots.remove_at(i);
		else
			_overrideRectHotspots[i].rect = rect;
		return;
	}
	addOverrideRectHotspot(item, rect);
}

void SceneHotspotTable::addFallbackRectHotspot(uint8 item, const Common::Rect &rect) {
	addRect(_fallbackRectHotspots, item, rect);
}

// The index is the raw record number (item x 8 + strip), so unlike verbActionRecord() it can also
// reach slot 0.
void SceneHotspotTable::setVerbActionHandlerByGlobalRecordIndex(uint32 index, uint16 handler) {
	if (index < kVerbRecordCount && index < _verbActionRecords.size())
		_verbActionRecords[index].handler = handler;
}

void SceneHotspotTable::setVerbMovementModeByGlobalRecordIndex(uint32 index, uint16 mode) {
	if (index < kVerbRecordCount && index < _verbActionRecords.size())
		_verbActionRecords[index].movementMode = mode;
}

void SceneHotspotTable::setRelationActionHandler(uint8 inventoryItem, uint8 hotspotItem, uint8 relationMode,
                                                 uint16 handler) {
	if (SceneVerbActionRecord *record = relationRecord(inventoryItem, hotspotItem, relationMode))
		record->handler = handler;
}

void SceneHotspotTable::setRelationMovementMode(uint8 inventoryItem, uint8 hotspotItem, uint8 relationMode,
                                                uint16 mode) {
	if (SceneVerbActionRecord *record = relationRecord(inventoryItem, hotspotItem, relationMode))
		record->movementMode = mode;
}

void SceneHotspotTable::getHotspotPositions(Common::Array<Graphics::HotspotInfo> &out,
                                            const Graphics::Surface &savedFramebuffer, uint16 viewportX,
                                            uint16 viewportY) const {
	// The window is the 640 x 480 screen clipped to what remains of the room right of and below
	// the viewport; a viewport at or past the room edge gives no hotspots.
	const int width = MIN<int>(savedFramebuffer.w - viewportX, 640);
	const int height = MIN<int>(savedFramebuffer.h - viewportY, 480);
	if (width <= 0 || height <= 0)
		return;
	// The source lives only for this call because it keeps references to the table and the
	// framebuffer.
	SceneHotspotSource source(*this, savedFramebuffer, viewportX, viewportY);
	source.getHotspotPositions(out, Common::Rect(0, 0, width, height));
}

} // namespace Velmora
