/*
 * Player interaction with a gameplay room. A screen point is mapped through the room's hotspot
 * mask to a hotspot id, and a caption is built for the verb and item. On a click the hero walks to
 * the hotspot's approach point or turns in place, and arrive() then runs the look, use or item
 * action. execute() resolves an action number through custom scene handlers, fixed random remarks,
 * room exits, the room's own speech cues and finally global remarks. Speech lines and pending item
 * pickups share one queue indexed by _speechIndex, and blocking entries keep busy() true so that
 * clicks and exit skips are ignored.
 */
#include "dashwick/rooms/room_scene.h"

#include "common/debug.h"
#include "common/textconsole.h"

#include "dashwick/actor/walk_map.h"
#include "dashwick/sound/audio.h"
#include "dashwick/state/desert_bytes.h"
#include "dashwick/text/strings.h"
#include "debug_channels.h"

namespace Velmora {

namespace {

// Offset in _table where a 256-entry map from mask value to hotspot id begins; hotspotAt() indexes
// _table[kHotspotBlock + mask byte], so the table must hold at least kHotspotBlock + 256 bytes.
const uint32 kHotspotBlock = 256;

/** Remarks for global actions that no room handles. */
const DashwickRoomSpeechCue kGlobalRemarks[] = {
    {0, 3, 2, 0},   {0, 4, 3, 0},   {0, 5, 4, 0},   {0, 6, 5, 0},   {0, 8, 7, 0},   {0, 9, 8, 0},   {0, 10, 9, 0},
    {0, 11, 10, 0}, {0, 13, 12, 0}, {0, 14, 13, 0}, {0, 16, 15, 0}, {0, 17, 1, 2},  {0, 18, 16, 0}, {0, 20, 11, 0},
    {0, 22, 19, 0}, {0, 23, 19, 1}, {0, 29, 23, 0}, {0, 30, 24, 0}, {0, 31, 25, 0},
};

/** Item actions of the restored content, which replace the room tables' rows. */
const DashwickItemAction kRestoredItemActions[] = {
    {2060, 2, 8, 9, 0},    {2060, 2, 9, 9, 0},    {2060, 15, 3, 27, 0},  {2060, 17, 7, 27, 0},  {2060, 19, 11, 26, 0},
    {2080, 11, 1, 26, 0},  {2080, 11, 9, 12, 0},  {2080, 15, 1, 25, 0},  {2080, 15, 9, 25, 0},  {2080, 19, 1, 12, 0},
    {2080, 19, 9, 12, 0},  {4050, 6, 7, 25, 0},   {4050, 9, 7, 12, 0},   {4050, 9, 12, 26, 0},  {4060, 13, 10, 325, 1},
    {6190, 20, 4, 27, 0},  {8220, 22, 9, 324, 1},
};

} // namespace

// --- Hotspots and captions ----------------------------------------------------------

const DashwickHotspot *DashwickRoomScene::hotspot(uint8 id) const {
	// With no room record loaded every id has no hotspot, and the accessors below treat null as
	// "no hotspot".
	return _record ? _record->hotspot(id) : nullptr;
}

Common::Point DashwickRoomScene::sceneActionLookPosition(uint8 id) const {
	const DashwickHotspot *h = hotspot(id);
	// A missing hotspot falls back to the hero's own position.
	return h ? h->lookPosition : _position;
}

uint8 DashwickRoomScene::hotspotAt(Common::Point p) const {
	// The point must lie inside the view rectangle, whose top edge starts at kViewTop on screen.
	if (p.x < 0 || p.x >= kViewWidth || p.y < kViewTop || p.y >= kViewTop + kViewHeight || !_record)
		return 0;
	// Converts the screen point to room coordinates by removing the view's top offset and adding
	// the camera scroll.
	const int x = p.x + _cameraX, y = p.y - kViewTop + _cameraY;
	// The mask size is compared in 64 bits so that width*height cannot overflow. A short table or
	// a mask that does not match the room size yields no hotspot rather than an out-of-range read.
	if (x >= _record->width || y >= _record->height || _table.size() < kHotspotBlock + 256 ||
	    (uint64)_mask.size() != (uint64)_record->width * _record->height)
		return 0;
	// The mask is row-major with one byte per room pixel; its value selects an entry in the id
	// map.
	const uint8 id = _table[kHotspotBlock + _mask[(uint32)y * _record->width + x]];
	// Mask values that map to an invalid hotspot id report 0, meaning nothing under the cursor.
	return isValidHotspot(id) ? id : 0;
}

Common::U32String DashwickRoomScene::hotspotName(uint8 id) const {
	if (!hotspot(id))
		return Common::U32String();
	return _strings.hotspotName(_room, id);
}

uint8 DashwickRoomScene::actionCursor(uint8 id) const {
	const DashwickHotspot *h = hotspot(id);
	return h ? h->cursor : 0;
}

bool DashwickRoomScene::preferLook(uint8 id) const {
	const DashwickHotspot *h = hotspot(id);
	return h && h->preferLook;
}

bool DashwickRoomScene::isWalkHotspot(uint8 id) const {
	const DashwickHotspot *h = hotspot(id);
	return h && h->walk;
}

Common::U32String DashwickRoomScene::actionCaption(uint8 id, DashwickVerb verb, uint8 item) const {
	// Outside the shack demo a scene-specific caption is tried first. Look only counts as looking
	// when the hotspot is not a walk hotspot. An empty result falls through to the generic caption
	// below.
	const Common::U32String name = hotspotName(id);
	if (_gameType != kDashwickShackDemo) {
		const bool look = verb == kDashwickVerbLook && !isWalkHotspot(id);
		const Common::U32String caption =
		    _strings.sceneActionCaption(_room, id, item, look, actionCaptionVariant(id, look, item));
		if (!caption.empty())
			return DashwickStrings::formatActionCaption(caption, _inventory.name(item), name);
	}
	Common::U32String out;
	// Without an item the caption is the Look or Use text followed by the hotspot name; with no
	// hotspot at all it stays empty.
	if (!item) {
		if (id == 0)
			return out;
		out = _strings.text(verb == kDashwickVerbLook ? DashwickStrings::kTextLook : DashwickStrings::kTextUse);
		out += name;
		return out;
	}
	// With an item it reads Use, the item name, then With and the hotspot name when a hotspot is
	// under the cursor.
	out = _strings.text(DashwickStrings::kTextUse);
	out += _inventory.name(item);
	if (id) {
		out += _strings.text(DashwickStrings::kTextWith);
		out += name;
	}
	return out;
}

// --- Clicks -------------------------------------------------------------------------

bool DashwickRoomScene::busy() const {
	// Any running film, pickup, blocking speech line, head movement, pending click or arrival,
	// room change, queued exit, animation slot, conversation or inventory presentation makes the
	// room refuse new clicks and exit skips.
	return filmRunning() || _inventory.handling() || _inventory.pickingUp() || speechBlocking() || headMoving() ||
	       _clickedHotspot != 0 || nextRoom != 0 || _queuedRoom != 0 || _arrivalFacing != kNoFacing ||
	       _animationAction != 0 || _conversation != 0 || _inventoryPresentation || speaking();
}

// The restored-content table is searched first in the full game, so its rows override the room
// record's rows. The first match wins. On no match the outputs are left untouched, which lets
// callers preset a default approach.
bool DashwickRoomScene::findItemAction(uint8 spot, uint8 item, uint16 &action, int8 &approach) const {
	if (_gameType == kDashwickFullGame && restoredContent) {
		for (const DashwickItemAction &a : kRestoredItemActions) {
			if (a.room == _room && a.item == item && a.hotspot == spot) {
				action = a.action;
				approach = a.approach;
				return true;
			}
		}
	}
	if (const DashwickItemAction *a = _record ? _record->findItemAction(spot, item) : nullptr) {
		action = a->action;
		approach = a->approach;
		return true;
	}
	return false;
}

void DashwickRoomScene::click(Common::Point screenPoint, DashwickVerb verb, uint8 item) {
	if (busy())
		return;
	// The body idle timer is told about the interaction.
	_idleBody.interact(_now);
	const uint8 id = hotspotAt(screenPoint);
	// The caption is committed at click time so it stays visible during the walk; arrive() clears
	// it unless speech is running.
	_committedCaption = actionCaption(id, verb, item);
	_clickItem = item;
	const DashwickHotspot *h = hotspot(id);
	if (!h) {
		// A click on empty floor becomes a plain walk to that room point, with no action at the
		// end.
		if (shouldPlayGameplayClickPath())
			walkTo(Common::Point((int16)(screenPoint.x + _cameraX), (int16)(screenPoint.y - kViewTop + _cameraY)),
			       kNoFacing, false, false, true);
		return;
	}

	_clickedHotspot = id;
	int8 approach;
	bool verbAction = true;
	if (item) {
		_clickedAction = h->useAction;
		// Default approach for item use; findItemAction() replaces it only when a matching item
		// action row supplies its own.
		approach = _gameType == kDashwickFullGame ? 0 : (int8)(1 - (int)_gameType);
		// Only the approach is needed here; useItem() looks the action up again when the hero
		// arrives.
		uint16 unused;
		findItemAction(id, item, unused, approach);
	} else if (verb == kDashwickVerbLook && !h->walk) {
		_clickedAction = h->lookAction;
		approach = h->lookApproach;
		verbAction = false;
	} else {
		_clickedAction = h->useAction;
		approach = h->useApproach;
	}
	approach = customizeSceneActionApproach(id, verbAction, item, approach);
	debugC(1, kDebugWalking, "Dashwick room %u click: hotspot %u, action %u, approach %d, item %u, mouse (%d,%d)", _room,
	       id, _clickedAction, approach, item, screenPoint.x, screenPoint.y);

	// Approach values: 0 turns toward the look position without walking, a negative value acts in
	// place without turning, 1 walks and then takes the hotspot's facing, 2 walks without a final
	// facing, and 3 walks with false as walkTo's last argument.
	if (approach <= 0) {
		const uint8 facing = approach == 0 ? dashwickFacingTo(_position, sceneActionLookPosition(id)) : kNoFacing;
		// When the actor is updated and drawn, a zero-length walk sends the arrival through the
		// normal walk path. Otherwise the walk is dropped, the facing set directly and the action
		// run at once.
		if (shouldUpdateActor() && shouldDrawActor()) {
			walkTo(_position, facing, true, false, true);
			return;
		}
		_walk.clear();
		if (facing != kNoFacing)
			_facing = facing;
		arrive();
		return;
	}
	const Common::Point target = customizeSceneActionPosition(id, item, h->approach);
	walkTo(target, approach == 1 ? customizeSceneActionFacing(id, (uint8)h->facing) : kNoFacing, false, false,
	       approach != 3);
}

void DashwickRoomScene::arrive() {
	debugC(1, kDebugWalking, "Dashwick room %u arrived: (%d,%d), facing %u, frame %u, hotspot %u, action %u, item %u",
	       _room, _position.x, _position.y, _facing, _walk.frame(), _clickedHotspot, _clickedAction, _clickItem);
	_arrivalFacing = kNoFacing;
	const uint8 spot = _clickedHotspot;
	// The pending hotspot is cleared before the action runs, so busy() no longer counts it and the
	// action runs only once.
	_clickedHotspot = 0;
	if (spot) {
		if (_clickItem)
			useItem(_clickItem, spot);
		else
			execute(_clickedAction);
	}
	if (!speaking())
		_committedCaption.clear();
}

void DashwickRoomScene::execute(uint16 action, bool immediate) {
	// A head movement may come first. When it starts, the action is deferred and execute() will be
	// called again later.
	if (!immediate && beginActionHeadMovement(action))
		return;
	const int handled = dispatchCustomSceneAction(action);
	// Result 2 means the custom handler changed the room picture. The background is rebuilt,
	// patched again and the maps refreshed; a failure is fatal.
	if (handled == 2) {
		if (!loadBackground() || !applyCustomBackgroundPatches())
			error("Cannot update Dashwick room %u", _room);
		updateMaps();
		return;
	}
	if (handled)
		return;
	if (action == 15) {
		// Random remark variants: getRandomNumber(max) returns 0..max inclusive, so action 15
		// picks variant 0, 1 or 2.
		say(14, (uint8)_random.getRandomNumber(2));
		return;
	}
	if (action == 19) {
		say(17, (uint8)_random.getRandomNumber(1));
		return;
	}
	if (const DashwickRoomExit *e = _record ? _record->findExit(action) : nullptr) {
		// An exit to another room only records the target, entry point, sound and floor for the
		// caller to act on. An exit whose target is the current room changes floor in place.
		if (e->target != _room) {
			nextRoom = e->target;
			entryPosition = e->position;
			exitSound = e->exitSound;
			_floor = e->floor != 0;
		} else {
			changeFloor(e->floor, e->position);
		}
		return;
	}
	if (_record) {
		// The first speech cue of the room that matches the action is said as a non-static stage
		// text with default speaker and colour.
		for (uint32 i = 0; i < _record->speechCueCount; ++i) {
			const DashwickRoomSpeechCue &cue = _record->speechCues[i];
			if (cue.action != action)
				continue;
			say(cue.text, cue.variant, false, 0, 0);
			return;
		}
	}
	for (const DashwickRoomSpeechCue &remark : kGlobalRemarks) {
		if (remark.action == action) {
			say(remark.text, remark.variant);
			return;
		}
	}
	// Actions that reach here have no handler anywhere and only produce a warning.
	warning("Dashwick: room %u action %u is not implemented yet", _room, action);
}

void DashwickRoomScene::useItem(uint8 item, uint8 spot) {
	uint16 action;
	int8 approach;
	// Fallback order: a matching item action, then the full game's default item action, then the
	// museum demo's random reply (action 1), else text 1 variant 0.
	if (findItemAction(spot, item, action, approach))
		executeItemAction(action);
	else if (_gameType == kDashwickFullGame)
		executeItemAction(defaultItemAction(item, spot));
	else if (_gameType == kDashwickMuseumDemo)
		executeItemAction(1);
	else
		say(1, 0);
}

void DashwickRoomScene::executeItemAction(uint16 action) {
	// The shack demo passes every item action straight to execute().
	if (_gameType == kDashwickShackDemo) {
		execute(action);
		return;
	}
	if (_gameType == kDashwickMuseumDemo && action == 0)
		return;
	// Actions 1 and, in the full game, 5 produce a random inventory reply. A follow-up of 255
	// means the reply has a single line.
	if (action == 1 || (action == 5 && _gameType == kDashwickFullGame)) {
		const DashwickInventory::Reply reply = _inventory.randomReply(_random, _gameType == kDashwickMuseumDemo);
		say(reply.text, reply.line);
		if (reply.followUp != 255)
			say(reply.text, reply.followUp);
		return;
	}
	// Outside the full game all other item actions are ordinary room actions.
	if (_gameType != kDashwickFullGame) {
		execute(action);
		return;
	}
	switch (action) {
	case 2:
		say(1, (uint8)_random.getRandomNumber(2));
		break;
	case 7:
		say(6, (uint8)_random.getRandomNumber(1));
		break;
	case 12:
		say(11, (uint8)_random.getRandomNumber(2));
		break;
	case 24:
		say(20, 0);
		// Variant 0 always comes first, then a random second line from variants 1 to 3.
		say(20, (uint8)(1 + _random.getRandomNumber(2)));
		break;
	case 25: {
		const uint r = _random.getRandomNumber(2);
		// r of 0, 1 or 2 gives variant 0, 3 or 4; for example r = 1 says variant 3.
		say(11, (uint8)(r == 0 ? 0 : r + 2));
		break;
	}
	case 26:
		say(21, (uint8)_random.getRandomNumber(1));
		break;
	case 27:
		// Picks variant 2 or 3.
		say(21, (uint8)(2 + _random.getRandomNumber(1)));
		break;
	case 29:
		// One chance in five (result 0 of 0..4) says text 14, otherwise text 23.
		say(_random.getRandomNumber(4) == 0 ? 14 : 23, 0);
		break;
	case 32:
		say(26, 0);
		break;
	default:
		execute(action);
		break;
	}
}

// --- Exit skipping ------------------------------------------------------------------

bool DashwickRoomScene::canSkipExit(uint8 id) const {
	const DashwickHotspot *h = hotspot(id);
	// Skipping exists only in the full game and only for hotspots marked as skippable exits.
	if (_gameType != kDashwickFullGame || !h || !h->skippableExit)
		return false;
	// Some exits may be skipped only once the story has passed a point.
	const DashwickRoomStory &s = _story;
	switch (_room) {
	case 2020:
		return id != 8 || s.hospital[7];
	case 4030:
		return !s.flags[1];
	case 4060:
		return id != 7 || !_inventory.museumStates[1];
	case 5020:
		return id != 6 || s.desert[kDesertPassageUsed];
	case 5080:
		return id == 1 || s.desert[20];
	case 6180:
		return id != 2 || s.town[41];
	case 6190:
		return id != 2 || s.town[84];
	case 6200:
		return id != 2 || s.town[12];
	case 6260:
		return id != 2 || s.town[24];
	case 6263:
		return s.town[25];
	case 8090:
		if (id == 6)
			return s.finale[4];
		if (id == 2)
			return s.finale[4] && (!s.finale[10] || !s.finale[11] || s.finale[11] == 2);
		return true;
	case 8200:
		return id != 2 || !s.finale[4];
	default:
		return true;
	}
}

void DashwickRoomScene::skipExit(uint8 id) {
	// canSkipExit() has already proved the hotspot exists, so the dereference on the execute line
	// below cannot see null.
	if (busy() || !canSkipExit(id))
		return;
	debugC(1, kDebugWalking, "Dashwick room %u skip exit: hotspot %u, position (%d,%d)", _room, id, _position.x,
	       _position.y);
	// The walk and any pending click are dropped so that arrive() cannot later run a second
	// action.
	_walk.clear();
	_arrivalFacing = kNoFacing;
	_clickItem = 0;
	_clickedHotspot = 0;
	resetIdle(_now);
	_actor.setFrame(_facing, 0, -1);
	_committedCaption = actionCaption(id, kDashwickVerbWalk, 0);
	// The flag is raised only while the exit's use action runs, so handlers can tell a skip from a
	// normal exit click.
	_skippingExit = true;
	execute(hotspot(id)->useAction);
	_skippingExit = false;
	if (!speaking())
		_committedCaption.clear();
}

void DashwickRoomScene::waitForExitClick(uint32 now) {
	// Both idle timers are paused by the time since the last update so that waiting does not count
	// as idle time; then both timestamps move to now.
	_idleHead.pause(now - _lastUpdate);
	_idleBody.pause(now - _lastUpdate);
	_now = _lastUpdate = now;
}

// --- Speech -------------------------------------------------------------------------

void DashwickRoomScene::say(uint16 text, uint8 variant, bool isStatic, uint8 speaker, uint8 colour) {
	// Static cues come from the static text set, others from the loaded stage.
	SceneSpeechCue cue;
	if (isStatic)
		_texts.getStaticSpeechCue(text, variant, cue.textRecord, cue.lineCount, cue.speechSample);
	else
		cue = _texts.stageCue(text, variant);
	assert(speaker < ARRAYSIZE(_speechColors));
	stopAmbientSpeech();
	// Marks where this call's lines begin, so the pose loop below touches only lines added here.
	const uint32 first = _speechQueue.size();
	// A cue without a text record queues nothing, though ambient speech has already been stopped.
	if (cue.textRecord)
		say(_texts, cue, isStatic, speaker, colour);
	// Static remarks show the hero in the pose the inventory gives the text.
	if (!isStatic)
		return;
	if (_gameType == kDashwickMuseumDemo) {
		setMuseumInventorySpeechPoses(text, variant, first);
		return;
	}
	for (uint32 i = first; i < _speechQueue.size(); ++i)
		_speechQueue[i].pose = _inventory.speechPose(text, variant);
}

void DashwickRoomScene::say(const SceneTextStore &store, const SceneSpeechCue &cue, bool isStatic, uint8 speaker,
                            uint8 colour) {
	assert(speaker < ARRAYSIZE(_speechColors));
	// A line count of 0 is treated as one line. Lines use consecutive text records and samples;
	// for example record 40, sample 7 and three lines give records 40 to 42 with samples 7 to 9.
	const uint lines = cue.lineCount ? cue.lineCount : 1;
	for (uint i = 0; i < lines; ++i) {
		SpeechLine line;
		line.text = Common::U32String(store.largeTextRecord((uint16)(cue.textRecord + i)),
		                              DashwickStrings::codePage(_strings.language()));
		// Empty records are skipped without consuming a queue slot.
		if (line.text.empty())
			continue;
		// The museum demo plays no speech samples.
		line.sample = cue.speechSample && _gameType != kDashwickMuseumDemo ? (uint16)(cue.speechSample + i) : 0;
		line.isStatic = isStatic;
		line.speaker = speaker;
		// Colour 0 selects the speaker's default colour.
		line.colour = colour ? colour : _speechColors[speaker];
		_speechQueue.push_back(line);
	}
	// Display starts only when nothing is being said, no pickup is running and the queue holds
	// unshown lines; otherwise the lines wait their turn.
	if (!speaking() && !_inventory.pickingUp() && _speechIndex < _speechQueue.size())
		showLine();
}

void DashwickRoomScene::queueSpeech(const SpeechLine &line) {
	// Checked before the push: if the queue was exhausted the new entry is shown at once,
	// otherwise it waits behind the current line.
	const bool idle = _speechIndex >= _speechQueue.size();
	_speechQueue.push_back(line);
	if (idle)
		showLine();
}

void DashwickRoomScene::pickUp(uint8 item, uint16 text, uint8 followVariant, bool isStatic, uint8 leadVariant,
                               uint16 pickupAnimation) {
	const uint32 first = _speechQueue.size();
	// A variant of 255 means no lead remark, or no follow-up below; a text of 65535 also
	// suppresses the follow-up.
	if (leadVariant != 255)
		say(text, leadVariant, isStatic, 0, 0);
	// The pickup entry is queued only when the item is not yet held, so a repeated pickup just
	// speaks.
	if (!_inventory.contains(item)) {
		SpeechLine entry;
		entry.item = item;
		entry.blocking = true;
		entry.pickupAnimation = pickupAnimation;
		queueSpeech(entry);
	}
	if (followVariant != 255 && text != 65535)
		say(text, followVariant, isStatic, 0, 0);
	// Every entry queued by this call is made blocking, keeping busy() and the inventory
	// presentation active until all of them are done.
	for (uint32 i = first; i < _speechQueue.size(); ++i)
		_speechQueue[i].blocking = true;
}

void DashwickRoomScene::addInventoryItem(uint8 item) {
	SpeechLine entry;
	entry.item = item;
	// Entries without a pickup display are added silently by showLine() without an animation.
	entry.showPickup = false;
	queueSpeech(entry);
}

void DashwickRoomScene::endSpeechQueue() {
	_speechQueue.clear();
	_speechIndex = 0;
	_committedCaption.clear();
}

void DashwickRoomScene::showLine() {
	_lineWaiting = false;
	// Silent item entries at the head of the queue are granted immediately and skipped.
	while (_speechIndex < _speechQueue.size() && _speechQueue[_speechIndex].item &&
	       !_speechQueue[_speechIndex].showPickup) {
		_inventory.add(_speechQueue[_speechIndex].item, false);
		++_speechIndex;
	}
	// Reaching the end clears the queue, resets the index and drops the caption.
	if (_speechIndex >= _speechQueue.size()) {
		endSpeechQueue();
		return;
	}
	const SpeechLine &line = _speechQueue[_speechIndex];
	// A pickup entry starts the inventory's pickup and waits; no speech starts for it.
	if (line.item) {
		_inventory.beginPickup(line.item, line.pickupAnimation);
		resetIdle(_now);
		return;
	}
	// If the speaker is not ready, the line is marked waiting and skipSpeech() ignores input until
	// it is shown.
	if (!prepareSpeech(line.speaker)) {
		_lineWaiting = true;
		return;
	}
	_speech.start(line.text, line.sample, line.isStatic, _now, line.colour, 1000);
	resetIdle(_now);
}

void DashwickRoomScene::skipSpeech() {
	// While a film runs the skip goes to the film's own speech.
	if (filmRunning()) {
		_film->skipSpeech();
		return;
	}
	if (!_speech.shown() || _lineWaiting)
		return;
	_speech.stop();
	++_speechIndex;
	if (_speechIndex >= _speechQueue.size()) {
		endSpeechQueue();
		return;
	}
	showLine();
}

bool DashwickRoomScene::speechBlocking() const {
	return _speechIndex < _speechQueue.size() && _speechQueue[_speechIndex].blocking;
}

uint8 DashwickRoomScene::inventoryPresentation() const {
	if (_inventoryPresentation)
		return 1;
	// Returns 1 while a presentation is active or the current queue entry is blocking, else 0.
	return speechBlocking() ? 1 : 0;
}

uint8 DashwickRoomScene::inventorySpeechPose() const {
	return _speechIndex < _speechQueue.size() ? _speechQueue[_speechIndex].pose : 0;
}

void DashwickRoomScene::sayInventory(const DashwickInventory::Reply &reply) {
	_walk.clear();
	_clickedHotspot = 0;
	_committedCaption.clear();
	// A reply carrying an action is run as an item action instead of being spoken.
	if (reply.action) {
		executeItemAction(reply.action);
		return;
	}
	if (reply.stage) {
		// A reply with a stage loads that stage into a temporary store; a load failure says
		// nothing.
		SceneTextStore store;
		if (!store.loadStage("RESOURCE.003", "Dashwick inventory", reply.stage))
			return;
		const SceneSpeechCue cue = store.stageCue(reply.text, reply.line);
		stopAmbientSpeech();
		if (cue.textRecord)
			say(store, cue, false, 0, 0);
		return;
	}
	const bool full = _gameType == kDashwickFullGame;
	bool handled = false;
	// Area handlers are chosen by room range; town is checked first and the museum before the
	// hospital, and the last three ranges apply only to the full game.
	if (inTown())
		handled = sayTownInventory(reply);
	else if (full && _room >= 7000 && _room <= 7999)
		handled = sayHopiInventory(reply);
	else if (full && _room >= 8000 && _room <= 8999)
		handled = sayFinaleInventory(reply);
	else if (inMuseum())
		handled = sayMuseumInventory(reply);
	else if (full && _room >= 2000 && _room <= 2999)
		handled = sayHospitalInventory(reply);
	if (handled)
		return;
	// Unhandled replies are spoken in turn, following nextReply() until a reply with text 0.
	for (DashwickInventory::Reply r = reply; r.text; r = _inventory.nextReply(r))
		say(r.text, r.line);
}

} // namespace Velmora
