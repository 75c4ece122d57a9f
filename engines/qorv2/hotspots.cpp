// The scene's hotspots as the host's hotspot overlay sees them: a cached
// snapshot of the places (centres of the area-mask regions and the scene's
// objects), rebuilt only when something it depends on changed.

#include "graphics/hotspot.h"

#include "character.h"
#include "names.h"
#include "qorv2.h"
#include "view/view1.h"

namespace Qorv2 {

namespace {

/** The first hotspot index k (0-based) whose colour is `pixel`, or -1. */
int hotspotOfColour(const Common::Array<uint16> &colours, uint16 count, byte pixel) {
	// Compares only the low byte of each colour and stops at count or the array's end, whichever
	// comes first.
	for (uint k = 0; k < count && k < colours.size(); k++)
		if ((colours[k] & 0xFF) == pixel)
			return (int)k;
	return -1;
}

} // namespace

// Lists objects 1 to kMaxObjects that have a record and whose owner is the current scene; owners
// with bit 0x8000 never match. A live character that is not removed supplies the position instead
// of the object.
Common::Array<Qorv2Engine::HotspotSnapshot::SceneObjectEntry> Qorv2Engine::overlayObjects() const {
	Common::Array<HotspotSnapshot::SceneObjectEntry> out;
	const uint32 scene = Scenes::instance().currentScene;
	for (uint16 n = 1; n <= GameObjects::kMaxObjects; n++) {
		const GameObject *o = GameObjects::getObjectByIndex(n);
		if (!o || !o->recordOffset || (o->owner & 0x8000) || o->owner != scene)
			continue;
		HotspotSnapshot::SceneObjectEntry entry;
		entry.object = n;
		entry.position = o->position;
		entry.orientation = o->orientation;
		const Character *c = _gameView ? _gameView->getCharacterByIndex(n) : nullptr;
		if (c && !c->_removed)
			entry.position = c->getPosition();
		out.push_back(entry);
	}
	return out;
}

// Rebuilds and returns true when the scene, hotspot count, colours, remap or map mode changed. In
// map mode objects are ignored; otherwise the object lists are compared entry by entry, and any
// difference in index, position or orientation forces a rebuild.
bool Qorv2Engine::hotspotDirty() {
	HotspotSnapshot &s = _hotspotSnapshot;
	const bool mapMode = _gameView && _gameView->_viewMode == 1;
	if (s.scene != (int)Scenes::instance().currentScene || s.hotspotCount != _sceneHotspotCount ||
	    s.colours != _sceneHotspotColours || s.remap != _hotspotRemap || s.mapMode != mapMode) {
		rebuildHotspotSnapshot();
		return true;
	}
	if (mapMode)
		return false;
	const Common::Array<HotspotSnapshot::SceneObjectEntry> objects = overlayObjects();
	bool same = objects.size() == s.objects.size();
	for (uint k = 0; same && k < objects.size(); k++)
		same = objects[k].object == s.objects[k].object && objects[k].position == s.objects[k].position &&
		       objects[k].orientation == s.objects[k].orientation;
	if (same)
		return false;
	rebuildHotspotSnapshot();
	return true;
}

// Each hotspot's place is the mean of all mask pixels of its colour, gathered in one pass over the
// mask that also tracks their bounding box.
void Qorv2Engine::rebuildHotspotSnapshot() {
	HotspotSnapshot &s = _hotspotSnapshot;
	s.scene = (int)Scenes::instance().currentScene;
	s.hotspotCount = _sceneHotspotCount;
	s.colours = _sceneHotspotColours;
	s.remap = _hotspotRemap;
	s.mapMode = _gameView && _gameView->_viewMode == 1;
	s.hotspots.clear();
	s.objects.clear();
	// Without a mask or hotspots, only the object list is captured.
	if (_areaMask.w >= 1 && _sceneHotspotCount) {
		struct Sum {
			int64 x = 0, y = 0;
			uint32 count = 0;
			Common::Rect box;
		};
		Common::Array<Sum> sums(_sceneHotspotCount);
		for (int y = 0; y < _areaMask.h; y++) {
			const byte *row = (const byte *)_areaMask.getBasePtr(0, y);
			for (int x = 0; x < _areaMask.w; x++) {
				// Mask value 0 never belongs to a hotspot.
				if (!row[x])
					continue;
				const int k = hotspotOfColour(_sceneHotspotColours, _sceneHotspotCount, row[x]);
				if (k < 0)
					continue;
				Sum &sum = sums[k];
				sum.x += x;
				sum.y += y;
				if (!sum.count++)
					sum.box = Common::Rect(x, y, x + 1, y + 1);
				else
					sum.box.extend(Common::Rect(x, y, x + 1, y + 1));
			}
		}
		for (uint k = 0; k < sums.size(); k++) {
			const Sum &sum = sums[k];
			if (!sum.count)
				continue;
			HotspotSnapshot::SceneHotspotEntry entry;
			entry.id = (uint16)(k + 1);
			// A remap entry of 0xFFFF keeps the default id k + 1.
			if (k < _hotspotRemap.size() && _hotspotRemap[k] != 0xFFFF)
				entry.id = _hotspotRemap[k];
			Common::Point p((int16)(sum.x / sum.count), (int16)(sum.y / sum.count));
			const byte colour = (byte)(_sceneHotspotColours[k] & 0xFF);
			// Ties keep the first pixel found in row order: a row with pixels at x 0 and 10 has
			// mean 5 and yields x 0.
			if (*(const byte *)_areaMask.getBasePtr(p.x, p.y) != colour) {
				// A ring or a split region: the nearest pixel of its own colour.
				int64 best = (int64)_areaMask.w * _areaMask.w + (int64)_areaMask.h * _areaMask.h;
				Common::Point found = p;
				for (int y = sum.box.top; y < sum.box.bottom; y++)
					for (int x = sum.box.left; x < sum.box.right; x++) {
						if (*(const byte *)_areaMask.getBasePtr(x, y) != colour)
							continue;
						const int64 d = (int64)(x - p.x) * (x - p.x) + (int64)(y - p.y) * (y - p.y);
						if (d < best) {
							best = d;
							found = Common::Point((int16)x, (int16)y);
						}
					}
				p = found;
			}
			entry.position = p;
			s.hotspots.push_back(entry);
		}
	}
	s.objects = overlayObjects();
}

// Nothing is offered in map mode. Hotspots need a nonzero id and an on-screen place. Objects other
// than the main actor get type 3 when they are NPCs with a live character, otherwise type 1.
void Qorv2Engine::getHotspotPositions(Common::Array<Graphics::HotspotInfo> &out) {
	if (_gameView && _gameView->_viewMode == 1)
		return;
	const Common::Rect area(0, 0, screenWidth(), screenHeight());
	// The names are in the game's DOS code page.
	const auto label = [](const Common::String &name) { return Common::U32String(name, Common::kDos850); };
	const uint16 scene = (uint16)Scenes::instance().currentScene;
	for (const HotspotSnapshot::SceneHotspotEntry &h : _hotspotSnapshot.hotspots)
		if (h.id && area.contains(h.position))
			out.push_back(Graphics::HotspotInfo(h.position, label(lookupSceneHotspotName(scene, h.id)),
			                                    (int)lookupSceneHotspotType(scene, h.id)));
	const uint16 actor = (uint16)Scenes::instance().mainActor;
	for (const HotspotSnapshot::SceneObjectEntry &o : _hotspotSnapshot.objects) {
		if (o.object == actor || !area.contains(o.position))
			continue;
		const Character *c = _gameView ? _gameView->getCharacterByIndex(o.object) : nullptr;
		const bool npc = c && !c->_removed && isNpcIndex(o.object);
		out.push_back(Graphics::HotspotInfo(o.position, label(lookupObjectHotspotName(o.object)), npc ? 3 : 1));
	}
}

} // namespace Qorv2
