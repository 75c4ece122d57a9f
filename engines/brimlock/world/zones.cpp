// Zones, the clickable areas of a scene, and the actions behind them: the
// zone under the pointer, its description, and the action a click queues.

#include "brimlock.h"

#include "common/debug.h"
#include "common/textconsole.h"
#include "gfx/screen.h"
#include "resources/basic_resources.h"
#include "resources/resource_manager.h"

namespace Brimlock {

namespace {

// Holds up to 50 clickable zones, each optionally owning a text cache slot for its one-line
// description, and up to 70 zone actions linking a zone to an interaction type and a script.
// updateZones takes a point, makes actor zones follow their sprites, picks the hovered zone, draws
// its description in the strip from y 398 and requests its cursor. On a click checkZoneAction
// copies a matching or fallback action into _queuedZoneAction and walks the main actor to its
// node; checkQueuedZoneAction starts the script once the actor stands there, and state 2 then
// blocks further clicks.
const char *const kNoFreeSlots = "ObjectStorage::getFreeSlot() No free slots found";
const int16 kTextStripTop = 398;
const int16 kZoneDescriptionColors = 1;

} // namespace

bool BrimlockEngine::isValidZone(int16 zone) const {
	return zone >= 0 && zone < kZoneCount;
}

bool BrimlockEngine::isValidZoneAction(int16 action) const {
	return action >= 0 && action < kZoneActionCount;
}

// The lowest free record, reset; with a pak name it loads the text resource and looks up the
// identifier, without one the zone has no text, and all records in use is fatal.
int16 BrimlockEngine::takeFreeZone(const Common::String *pakName, int16 pakSlot, const Common::String *identifier) {
	for (int16 i = 0; i < kZoneCount; i++) {
		Zone &z = _zones[i];
		if (z.used)
			continue;
		z = Zone();
		if (pakName) {
			Common::String name = *pakName;
			z.textCacheSlot = loadTextResource(name, pakSlot);
			z.identifier = identifier ? *identifier : Common::String();
			// A negative not-found index becomes a huge unsigned value here, which
			// drawZoneDescription rejects against the item count.
			z.textItemIndex = (uint32)_resourceManager->get<TextResource>(z.textCacheSlot)->getIndex(z.identifier);
			z.hasText = 1;
		}
		z.used = 1;
		return i;
	}
	error("%s", kNoFreeSlots);
}

int16 BrimlockEngine::addZone(int16 x1, int16 y1, int16 x2, int16 y2, int16 mouseCursor,
                              const Common::String *pakName, int16 pakSlot, const Common::String *identifier) {
	const int16 index = takeFreeZone(pakName, pakSlot, identifier);
	Zone &z = _zones[index];
	z.x1 = x1;
	z.y1 = y1;
	z.x2 = x2;
	z.y2 = y2;
	z.kind = -1;
	z.actorIndex = -1;
	z.mouseCursor = mouseCursor;
	return index;
}

int16 BrimlockEngine::addActorZone(int16 actor, int16 mouseCursor, const Common::String &pakName, int16 pakSlot,
                                   const Common::String &identifier) {
	const int16 index = takeFreeZone(&pakName, pakSlot, &identifier);
	Zone &z = _zones[index];
	const ActorSprite &s = _actorSprites[actor];
	z.kind = 1;
	z.actorIndex = actor;
	// Only a first guess: updateZones replaces it with the sprite's bounds on each call while the
	// actor is valid.
	z.x1 = (int16)(s.x + s.frameBoundsX1);
	z.y1 = (int16)(s.y + s.frameBoundsY1);
	z.x2 = (int16)(s.x + s.frameBoundsX2);
	z.y2 = (int16)(s.y + s.frameBoundsY2);
	z.mouseCursor = mouseCursor;
	return index;
}

// The zone's actions stay; removeZone drops them too.
void BrimlockEngine::freeZone(int16 zone) {
	Zone &z = _zones[zone];
	z.used = 0;
	releaseResource(z.textCacheSlot);
}

void BrimlockEngine::removeZone(int16 zone) {
	// Actions of the zone are dropped first so a new zone reusing this record index does not
	// inherit them.
	for (ZoneAction &action : _zoneActions)
		if (action.state != 0 && action.zoneIndex == zone)
			action.state = 0;
	freeZone(zone);
}

void BrimlockEngine::clearActorZone(int16 actor) {
	for (int16 i = 0; i < kZoneCount; i++)
		if (_zones[i].used && _zones[i].actorIndex == actor)
			removeZone(i);
}

// Frees zones without touching their actions; clearZoneActions drops those.
void BrimlockEngine::clearZones() {
	for (int16 i = 0; i < kZoneCount; i++)
		if (_zones[i].used)
			freeZone(i);
}

int16 BrimlockEngine::addZoneAction(int16 zone, int16 type, int16 node, int16 script, int16 program, int16 module,
                                    int16 scene, int16 item) {
	for (int16 i = 0; i < kZoneActionCount; i++) {
		ZoneAction &a = _zoneActions[i];
		if (a.state != 0)
			continue;
		// State 1 marks the record taken; a fallback script of 0 means none until
		// setZoneActionScript sets one.
		a.state = 1;
		a.zoneIndex = zone;
		a.type = type;
		a.nodeIndex = node;
		a.scriptIndex = script;
		a.scriptProgram = program;
		a.moduleIndex = module;
		a.sceneIndex = scene;
		a.itemIndex = item;
		a.fallbackScriptIndex = 0;
		return i;
	}
	// All 70 records in use is fatal.
	error("%s", kNoFreeSlots);
}

void BrimlockEngine::clearZoneAction(int16 action) {
	_zoneActions[action].state = 0;
}

void BrimlockEngine::clearZoneActions() {
	for (ZoneAction &a : _zoneActions)
		a.state = 0;
	// The queued action goes as well, even one whose script is running.
	_queuedZoneAction.state = 0;
}

void BrimlockEngine::setZoneActionScript(int16 action, int16 script) {
	_zoneActions[action].fallbackScriptIndex = script;
}

bool BrimlockEngine::isPointInZone(int16 x, int16 y, int16 zone) const {
	if (!isValidZone(zone))
		return false;
	const Zone &z = _zones[zone];
	// Strict bounds: edges lie outside, while updateZones counts them inside; with x1 10 and x2
	// 20, x 10 fails here but is hovered there.
	return z.x1 < x && x < z.x2 && z.y1 < y && y < z.y2;
}

void BrimlockEngine::clearTextStrip() {
	_screen->fillRect(0, kTextStripTop, kScreenWidth - 1, kScreenHeight - 1, 0);
}

void BrimlockEngine::drawZoneDescription(int16 zone) {
	// The strip is cleared first so an old description goes even when nothing new is drawn.
	clearTextStrip();
	const Zone &z = _zones[zone];
	if (!z.hasText || z.textCacheSlot == -1)
		return;
	const TextResource *texts = _resourceManager->get<TextResource>(z.textCacheSlot);
	// An identifier the text does not hold, or an item without lines, shows nothing.
	if (z.textItemIndex >= texts->_items.size())
		return;
	const TextItem &item = texts->_items[z.textItemIndex];
	// Only the first line of the first page is shown, and only with a default font.
	if (item._pages.empty() || item._pages[0].empty() || _defaultFontIndex < 0)
		return;
	const TextDisplayColor &colors = _textDisplayColors[kZoneDescriptionColors];
	setFontColors(_defaultFontIndex, colors.inkColor, colors.outlineColor);
	setActiveFont(_defaultFontIndex);
	drawTextEx(0, kScreenWidth - 1, kTextStripTop, kScreenHeight - 1, item._pages[0][0]);
	_zoneDescriptionShown = true;
}

void BrimlockEngine::updateZones(int16 x, int16 y) {
	_hoveredZoneIndex = -1;
	int16 mainActorZone = -1;
	bool cursorChosen = false;
	for (int16 i = 0; i < kZoneCount; i++) {
		Zone &z = _zones[i];
		if (!z.used)
			continue;
		// Actor zones follow the sprite's current bounds on every call.
		if (z.kind == 1 && isValidActor(z.actorIndex)) {
			const ActorSprite &s = _actorSprites[z.actorIndex];
			z.x1 = s.boundsX1;
			z.y1 = s.boundsY1;
			z.x2 = s.boundsX2;
			z.y2 = s.boundsY2;
		}
		if (x < z.x1 || x > z.x2 || y < z.y1 || y > z.y2)
			continue;
		// The main actor's own zone is kept only as a last resort; of several, the highest index
		// wins.
		if (_mainActorIndex != -1 && z.actorIndex == _mainActorIndex) {
			mainActorZone = i;
			continue;
		}
		// The first other hit in index order wins; later overlapping zones are ignored.
		if (_hoveredZoneIndex != -1)
			continue;
		drawZoneDescription(i);
		_hoveredZoneIndex = i;
		// A zone without a cursor leaves cursorChosen false, so the request is cleared after the
		// loop.
		if (z.mouseCursor == -1)
			continue;
		cursorChosen = true;
		// The request is raised only for a cursor that differs from the current one.
		if (z.mouseCursor != _cursorNumber) {
			_zoneCursorRequested = true;
			_zoneCursor = z.mouseCursor;
		}
	}
	if (_hoveredZoneIndex == -1) {
		// The main actor's zone shows its description but never sets a cursor.
		if (mainActorZone != -1) {
			drawZoneDescription(mainActorZone);
			_hoveredZoneIndex = mainActorZone;
		} else if (_zoneDescriptionShown) {
			_zoneDescriptionShown = false;
			clearTextStrip();
		}
	}
	if (!cursorChosen) {
		_zoneCursorRequested = false;
		_zoneCursor = -1;
	}
}

// Fills the single queue record from an action, leaving module and scene to the caller; the main
// actor stops facing the pointer and walks to the action's node when that node is valid.
void BrimlockEngine::queueZoneAction(int16 source, const ZoneAction &action, int16 script) {
	ZoneAction &q = _queuedZoneAction;
	q.state = 1;
	q.sourceActionIndex = source;
	q.zoneIndex = action.zoneIndex;
	q.type = action.type;
	q.itemIndex = action.itemIndex;
	q.nodeIndex = action.nodeIndex;
	q.scriptIndex = script;
	q.scriptProgram = action.scriptProgram;
	_mainActorFacesPointer = false;
	if (action.nodeIndex != -1 && isActorInUse(_mainActorIndex) && _pathSystem->isValidNode(action.nodeIndex))
		actorWalkToPathNode(_mainActorIndex, action.nodeIndex);
}

int16 BrimlockEngine::checkZoneAction(int16 type) {
	// Returns -1 while a queued script runs.
	if (_queuedZoneAction.state == 2)
		return -1;
	_fallbackZoneActionIndex = -1;
	_interactionKind = -1;
	int16 chosen = -1;
	if (_hoveredZoneIndex != -1) {
		for (int16 i = 0; i < kZoneActionCount && chosen == -1; i++) {
			const ZoneAction &a = _zoneActions[i];
			if (a.state == 0 || a.zoneIndex != _hoveredZoneIndex)
				continue;
			// The first action of the hovered zone with this type wins, and type 9 also needs the
			// held item; a type-9 action for another item is neither chosen nor a fallback.
			if (a.type == type && (type != 9 || a.itemIndex == _heldInventoryItem)) {
				chosen = i;
			} else if (a.type != type && a.fallbackScriptIndex != 0) {
				// Only actions before the chosen one are scanned, so the last of them with a
				// fallback script is kept.
				_fallbackZoneActionIndex = i;
				_interactionKind = type;
			}
		}
	}
	debug(1, "zoneActionIndex = %d; zoneActionType = %d", chosen, type);
	if (chosen != -1) {
		const ZoneAction &a = _zoneActions[chosen];
		queueZoneAction(chosen, a, a.scriptIndex);
		_queuedZoneAction.moduleIndex = a.moduleIndex;
		_queuedZoneAction.sceneIndex = a.sceneIndex;
		return chosen;
	}
	// No match drops the queue record, even an action still waiting for the walk.
	_queuedZoneAction.state = 0;
	_queuedZoneAction.scriptIndex = -1;
	if (_fallbackZoneActionIndex == -1)
		return -1;
	const ZoneAction &a = _zoneActions[_fallbackZoneActionIndex];
	// A fallback sets module and scene to -1, so checkQueuedZoneAction registers no leave-scene
	// script for it.
	_queuedZoneAction.moduleIndex = _queuedZoneAction.sceneIndex = -1;
	// Type 9 passes the held item, any other type its negative: type 3 gives -3.
	_interactionKind = type == 9 ? _heldInventoryItem : (int16)-type;
	queueZoneAction(_fallbackZoneActionIndex, a, a.fallbackScriptIndex);
	_queuedZoneAction.fallbackScriptIndex = 0;
	return _fallbackZoneActionIndex;
}

void BrimlockEngine::checkQueuedZoneAction() {
	ZoneAction &q = _queuedZoneAction;
	// The action waits until the main actor stands idle on the node; with no main actor in use it
	// runs at once.
	if (q.nodeIndex != -1 && isActorInUse(_mainActorIndex)) {
		const Actor &main = _actors[_mainActorIndex];
		if (main.pathNodeIndex != q.nodeIndex || main.status != kActorIdle)
			return;
	}
	_nextScene = q.sceneIndex;
	_nextModule = q.moduleIndex;
	// Without a script the queue ends here and the main actor faces the pointer again.
	if (q.scriptIndex == -1) {
		q.state = 0;
		q.sourceActionIndex = -1;
		_mainActorFacesPointer = true;
	} else {
		debug(1, "checkQueuedZoneAction() startScript(%d, %d)", q.scriptProgram, q.scriptIndex);
		startScript(q.scriptProgram, q.scriptIndex);
		q.state = 2;
		// A script with both a next scene and a next module set is also registered as the
		// leave-scene script.
		if (_nextScene != -1 && _nextModule != -1)
			setLeaveSceneScript(q.scriptProgram, q.scriptIndex);
	}
	// Cleared so later calls do not wait for the walk again.
	q.nodeIndex = -1;
}

} // namespace Brimlock
