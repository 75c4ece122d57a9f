/*
 * Base scene for one playable room. load or enterRoom opens the room's resource archive, texts,
 * walk map, hero and background. start then sets up the inventory and audio for the room's area,
 * and update and draw are called every frame. update lets a running film take the whole frame;
 * otherwise it advances the speech queue, music, inventory handling, the head turn and the area's
 * gameplay rules (chosen by room number and game type), then walks and animates the hero and moves
 * the camera. Most methods share `_now`, `_position`, `_walk`, the camera and the mask and table
 * maps, which enterRoom and updateMaps rebuild.
 */
#include "dashwick/rooms/room_scene.h"

#include "common/debug.h"

#include <cmath>
#include "common/str.h"
#include "common/textconsole.h"

#include "dashwick/actor/walk_map.h"
#include "dashwick/actor/walk_path.h"
#include "dashwick/resources/loaders.h"
#include "dashwick/sound/audio.h"
#include "dashwick/text/strings.h"
#include "debug_channels.h"

namespace Velmora {

namespace {

// 16-bit pixels: 5 bits of red at shift 11, 6 of green at shift 5, 5 of blue at shift 0, and no
// alpha.
const Graphics::PixelFormat kRgb565(2, 5, 6, 5, 0, 11, 5, 0, 0);
const uint32 kRoomChunks = 40;
const uint kMaskChunk = 1;
const uint kZonesChunk = 3;
// Start of the block in `_table` that gives a footstep surface for each mask value, read as
// `_table[kFloorBlock + mask]`; hence the check that the table is longer than `kFloorBlock + 255`.
const uint32 kFloorBlock = 0x500;

} // namespace

// The museum demo uses random lip sync, and the other game types use the recorded one; every
// speech colour starts at 11.
DashwickRoomScene::DashwickRoomScene(DashwickAudio &audio, DashwickInventory &inventory, const DashwickStrings &strings,
                                     DashwickGameType type)
    : _audio(audio), _inventory(inventory), _strings(strings), _gameType(type), _random("dashwick"),
      _speech(audio, _random,
              type == kDashwickMuseumDemo ? DashwickSpeech::kLipSyncRandom : DashwickSpeech::kLipSyncRecording) {
	for (uint8 &c : _speechColors)
		c = 11;
}

// The film player is owned by the scene and created only when first needed.
DashwickRoomScene::~DashwickRoomScene() {
	delete _film;
}

DashwickSequence *DashwickRoomScene::createFilmPlayer() {
	return new DashwickSequence(_audio, DashwickStrings::codePage(_strings.language()), "dashwickSequence",
	                            _gameType == kDashwickMuseumDemo ? DashwickSpeech::kLipSyncRandom
	                                                             : DashwickSpeech::kLipSyncRecording);
}

DashwickSequence &DashwickRoomScene::film() {
	if (!_film)
		_film = createFilmPlayer();
	return *_film;
}

void DashwickRoomScene::playFilm(const DashwickSequence::Command *commands, char filmLetter, bool keepEffects,
                                 bool resumeAudioAfter) {
	// Read when the film ends: either the ambient audio comes back, or the room's film-end hook
	// runs.
	_resumeAudioAfterFilm = resumeAudioAfter;
	film().start(commands, _texts, _now, filmLetter, keepEffects);
}

void DashwickRoomScene::skipVideo() {
	if (filmRunning())
		_film->skip();
}

// --- Loading ----------------------------------------------------------------------

bool DashwickRoomScene::load(uint16 room) {
	const DashwickRoom *r = findDashwickRoom(room);
	if (!r)
		return false;
	// `loadedRoom` keeps the number that was asked for, while enterRoom uses the record's number,
	// which can be the base room of a sub-room.
	loadedRoom = room;
	_screen.create(1024, 768, kRgb565);
	return enterRoom(r->room, r->start, initialActorFacing());
}

// Full-game rooms 8000–8999 share the texts of the room 2000 below them: 8210 gives (8210 - 2000)
// / 10 = 621, the same as 6210. Other rooms use room / 10, so 5110 gives 511.
uint DashwickRoomScene::sceneTextNumber() const {
	if (_gameType == kDashwickFullGame && _room >= 8000 && _room <= 8999)
		return (_room - 2000) / 10;
	return _room / 10;
}

bool DashwickRoomScene::loadWalkMap() {
	return loadDashwickWalkMap(_archive, _record->width, _record->height, _mask, _baseTable, _zones, kMaskChunk,
	                           kZonesChunk);
}

bool DashwickRoomScene::loadBackground() {
	return loadDashwickSurface(_archive, 0, _record->width, _record->height, _background);
}

bool DashwickRoomScene::enterRoom(uint16 room, Common::Point position, uint8 facing) {
	const DashwickRoom *r = findDashwickRoom(room);
	// The position is checked against the new room's size before any state changes.
	if (!r || position.x < 0 || position.y < 0 || position.x >= r->width || position.y >= r->height)
		return false;
	// `_room` must be set before the archive and text names are built, because both number
	// functions read it.
	_record = r;
	_room = room;

	// The letter is 64 plus the thousands digit, so room 5110 opens "RESOURCE.E" followed by the
	// two-digit resource number.
	const Common::String archive = Common::String::format("RESOURCE.%c%02u", 64 + room / 1000, sceneResourceNumber());
	if (!_archive.open(Common::Path(archive.c_str()), kRoomChunks))
		return false;
	if (!_texts.load("RESOURCE.003", "Dashwick room", sceneTextNumber(), SceneTextStore::kRoomStaticSection,
	                 SceneTextStore::kRoomStaticCueOffset, false))
		return false;
	// Cleared so that a room without zones does not keep the previous room's, and walkMap then
	// passes null.
	_zones.clear();
	if (!loadWalkMap() || !loadHero())
		return false;

	// Everything that belongs to the previous room's walk, speech, clicks and foreground is reset
	// here.
	_position = position;
	_walk.reset(position, 0);
	_facing = facing;
	resetIdle(_now);
	_clickedHotspot = 0;
	_clickedAction = 0;
	_clickItem = 0;
	_arrivalFacing = kNoFacing;
	_speech.reset();
	for (Common::Array<Common::Rect> &layer : _foreground)
		layer.clear();
	_speechQueue.clear();
	_speechIndex = 0;
	_lineWaiting = false;
	_inventoryPresentation = false;
	_committedCaption.clear();

	if (!loadCustomResources() || !rebuildBackground())
		return false;
	// Story state is cleared after the custom resources load, and then the working maps and the
	// camera are built from the new position.
	_story.value = 0;
	updateMaps();
	updateCamera();
	// Shows standing frame 0 with no head frame; its result becomes the result of the whole entry.
	return _actor.setFrame(_facing, 0, -1);
}

bool DashwickRoomScene::loadHero() {
	if (_gameType == kDashwickMuseumDemo)
		return _actor.load(usesAlternateActor() ? 1 : 2);
	// The hero's body comes from the room's thousands: below 4000 gives 1, 4000s give 2, 5000s
	// give 3, and everything else gives 4.
	const byte body = _room < 4000 ? 1 : _room < 5000 ? 2 : _room < 6000 ? 3 : 4;
	return _actor.loadChapter(body, _gameType == kDashwickFullGame && usesAlternateActor());
}

void DashwickRoomScene::updateMaps() {
	// Starts from the unmodified table each time, so the room's hotspot state is applied afresh
	// rather than on top of older changes.
	_table = _baseTable;
	applyCustomHotspotState();
}

void DashwickRoomScene::leaveRoom(uint16 room) {
	// A room without a record is refused with a warning, and the hero stays where he is.
	if (!findDashwickRoom(room)) {
		warning("Dashwick: scene %u is not implemented yet", room);
		return;
	}
	queueExit(room, findDashwickRoom(room)->start, 3);
}

// --- Starting and resuming ----------------------------------------------------------

void DashwickRoomScene::start(uint32 now) {
	_now = _lastUpdate = now;
	resetIdle(now);
	// Full-game chapters 4, 5 and 6 start in the 6000s, 7000s and 8000s; resume consumes the
	// started flag on its 7000–8999 path.
	if (_gameType == kDashwickFullGame && _room >= 6000 && _room <= 8999) {
		_inventory.startChapter(_room < 7000 ? 4 : _room < 8000 ? 5 : 6);
		_chapterStarted = true;
		resume();
		return;
	}
	if (inDesert()) {
		startDesert();
		return;
	}
	if (inMuseum()) {
		startMuseum();
		return;
	}
	// Outside the chapter, desert and museum starts, items 1, 2, 3, 4 and 7 are added and nothing
	// is left held.
	for (uint8 item : {1, 2, 3, 4, 7})
		_inventory.add(item, false);
	_inventory.clearHeldItem();
	resume();
}

bool DashwickRoomScene::inHospital() const {
	return _gameType == kDashwickFullGame && (_room < 4000 || _room > 8999);
}

bool DashwickRoomScene::inDesert() const {
	return _room >= 5000 && _room <= 5999 && _gameType != kDashwickMuseumDemo;
}

void DashwickRoomScene::resume() {
	// This range is tested before inTown, so any room there follows the full-game path even if
	// other tests would also match.
	if (_gameType == kDashwickFullGame && _room >= 7000 && _room <= 8999) {
		prepareCustomGameplayLoop();
		resumeAmbientAudio(_chapterStarted);
		if (_chapterStarted) {
			_chapterStarted = false;
			runCustomEntrySequence();
		}
	} else if (inTown()) {
		resumeTown();
	} else if (inDesert()) {
		resumeDesert();
	} else if (inMuseum()) {
		resumeMuseum();
	} else if (inHospital()) {
		resumeHospital();
	} else if (!_audio.musicPlaying()) {
		_audio.playMusic(11, true, false);
	}
}

void DashwickRoomScene::resumeAmbientAudio(bool force) {
	// These rooms never start ambient music here.
	for (uint16 quiet : {4140, 5130, 5140, 6270, 6390}) {
		if (_room == quiet)
			return;
	}
	// Running music is kept, unless `force` is set and the music loops.
	if (_audio.musicPlaying() && !(force && _audio.musicLoops()))
		return;
	uint16 cue = 11;
	// The 4000s take priority over the demo check, so the demo plays 13 there and 11 elsewhere.
	// Full-game 6000s pick 12 plus a random number from 0 to 4, giving 12–16.
	if (_room >= 4000 && _room <= 4999)
		cue = 13;
	else if (_gameType == kDashwickMuseumDemo)
		cue = 11;
	else if (_room >= 5000 && _room <= 5999)
		cue = 12;
	else if (_gameType == kDashwickFullGame && _room >= 6000 && _room <= 6999)
		cue = 12 + _random.getRandomNumber(4);
	_audio.playMusic(cue, _gameType != kDashwickFullGame, false);
}

void DashwickRoomScene::updateAmbientMusic() {
	// A rotation plays a random cue of its range after a random pause once the music falls silent.
	struct Rotation {
		uint16 first;
		uint16 count;
		uint8 volume;
	};
	const auto rotate = [this](Rotation r) { _audio.updateBackgroundMusic(_now, _random, r.first, r.count, r.volume, -1); };
	const auto loopWhenSilent = [this](uint16 cue, uint8 volume, bool setVolume) {
		if (!_audio.musicPlaying())
			_audio.playMusic(cue, true, false);
		if (setVolume)
			_audio.setMusicVolume(volume, 0);
	};
	// Room 4100 loops cue 11, rooms 4090 and 4140 get no music here, and the other museum rooms
	// rotate 14–16.
	if (inMuseum()) {
		if (_room == 4100)
			loopWhenSilent(11, 100, false);
		else if (_room != 4090 && _room != 4140)
			rotate({14, 3, 100});
		return;
	}
	if (_gameType == kDashwickMuseumDemo)
		return;
	if (_room >= 5000 && _room <= 5999) {
		// 5160 and 5170 loop cue 16 at volumes 100 and 70; other full-game desert rooms rotate
		// 13–14, except 5060, 5130 and 5140.
		if (_room == 5160 || _room == 5170)
			loopWhenSilent(16, _room == 5160 ? 100 : 70, true);
		else if (_gameType == kDashwickFullGame && _room != 5060 && _room != 5130 && _room != 5140)
			rotate({13, 2, 100});
		return;
	}
	if (!inTown())
		return; // the other areas play their own music
	switch (_room) {
	case 6200:
	case 6210:
		rotate({18, 1, 75});
		break;
	case 6250:
		rotate({22, 1, 100});
		break;
	case 6270:
	case 6280:
	case 6370:
	case 6390:
		break;
	case 6290:
		// Town flag 67 switches room 6290 from cue 19 to the 12–16 rotation.
		rotate(_story.town[67] ? Rotation{12, 5, 100} : Rotation{19, 1, 100});
		break;
	case 6300:
		if (_story.town[65])
			rotate({12, 5, 100});
		break;
	default:
		rotate({12, 5, 100});
		break;
	}
}

// Rotates `count` cues starting at 12 at full volume.
void DashwickRoomScene::updateOutdoorMusic(uint8 count) {
	_audio.updateBackgroundMusic(_now, _random, 12, count, 100, -1);
}

void DashwickRoomScene::setOptions(bool antialias, bool fastScrolling) {
	_antialias = antialias;
	_fastScrolling = fastScrolling;
}

// --- Frame logic --------------------------------------------------------------------

void DashwickRoomScene::update(uint32 now, int pan, bool inventoryOpen) {
	_now = now;
	// `_inventoryWasOpen` extends the reset to the frame after closing, and the head hold is
	// extended by the time that passed.
	if (inventoryOpen || _inventoryWasOpen) {
		// The open inventory stops the hero's idle life and holds the head turn.
		resetIdle(now);
		_headMovement.pause(now - _lastUpdate);
	}
	_inventoryWasOpen = inventoryOpen;
	uint32 elapsed = now - _lastUpdate;
	_lastUpdate = now;

	// While a film runs it owns the frame, and the frame on which it ends also returns before the
	// rest of the update.
	if (filmRunning()) {
		resetIdle(now);
		_film->update(now);
		if (_film->running())
			return;
		if (_resumeAudioAfterFilm) {
			_resumeAudioAfterFilm = false;
			resumeAmbientAudio(false);
		} else {
			finishCustomFilm();
		}
		return;
	}

	// The speech queue: a declined line is offered again, a line ends at its
	// time, an item's pickup ends with the inventory's presentation.
	if (_lineWaiting)
		showLine();
	else if (_speech.shown() && (int32)(now - _speech.endTime()) >= 0)
		skipSpeech();
	// An item line moves on only after the inventory has finished presenting the pickup.
	if (_speechIndex < _speechQueue.size() && _speechQueue[_speechIndex].item && !_inventory.pickingUp()) {
		++_speechIndex;
		showLine();
	}
	updateAmbientMusic();
	// Blocking speech stops every later step of the update.
	if (speechBlocking()) {
		_frameTime = now;
		return;
	}
	if (_inventory.handling()) {
		const DashwickInventory::Reply reply = _inventory.updateHandling(now, _audio, speaking());
		if (reply.stage || reply.handling) {
			sayInventory(reply);
		} else if (reply.text) {
			say(reply.text, reply.line);
			if (reply.text == 68 && reply.line == 3)
				_story.hospital[12] = 1;
		}
		return;
	}

	_headMovement.update(now, _random);
	// Clamped after the head update, so a long pause cannot move the hero or the area rules by a
	// big step.
	if (elapsed > kMaxElapsed)
		elapsed = kMaxElapsed;
	// A head that holds until told counts as stopped, so the stored action and the area rules
	// still run while it stays turned.
	const bool heldUntilTold = _headMovement.state() == DashwickHeadMovement::kHolding &&
	                           _headMovement.hold() == DashwickHeadMovement::kHoldUntilTold;
	if (headMoving() && !heldUntilTold) {
		advanceCustomGameplayLoop(elapsed);
	} else {
		// The action stored by beginHeadMovement or returnHeadToCenter runs once, here.
		if (_headAction) {
			const uint16 action = _headAction;
			_headAction = 0;
			execute(action, true);
		}
		// A room outside every area has no rules that could start a film or an exit.
		bool area = true;
		if (_gameType == kDashwickFullGame && _room >= 6000 && _room <= 8999)
			updateGameplay(elapsed);
		else if (inDesert())
			updateDesert(elapsed);
		else if (inMuseum())
			updateMuseum(elapsed);
		else if (inHospital())
			updateHospital(elapsed);
		else
			area = false;
		// A film or an exit started by the area rules skips the hero's update on this frame.
		if (area && (filmRunning() || nextRoom))
			return;
	}
	updateActor(elapsed, pan, inventoryOpen);
}

void DashwickRoomScene::updateActor(uint32 elapsed, int pan, bool inventoryOpen) {
	if (inventoryOpen || speechBlocking())
		return;
	if (!shouldUpdateActor()) {
		resetIdle(_now);
		return;
	}
	// The hero does not walk while he speaks, unless the room allows it, nor while his head turns.
	const bool held = (speaking() && !canWalkDuringSpeech()) || headMoving();
	if (_idleBody.state() != DashwickIdleBody::kIdle && walking() && !held) {
		// A walk interrupts the idle animation, which first winds back to standing.
		_idleBody.interact(_now);
		_idleHead.reset(_now);
		byte facing = _facing;
		_idleBody.update(_now, true, false, facing, _actor, _random);
		_facing = facing;
		// The walk waits until the idle body has wound back to standing.
		if (_idleBody.state() != DashwickIdleBody::kIdle)
			return;
	}
	bool walked = false;
	if (walking() && !held)
		walked = advanceWalk(elapsed, pan);

	// Idle animation runs only when the hero is still, not busy, and drawn; the head idles only
	// while the body is idle.
	const bool calm = !walking() && !busy() && shouldDrawActor();
	const bool headEnabled = calm && _idleBody.state() == DashwickIdleBody::kIdle;
	_idleHead.update(_now, headEnabled, _random, _gameType == kDashwickMuseumDemo);
	bool bodyShown = false;
	if (_gameType != kDashwickMuseumDemo) {
		const bool headCentred =
		    _idleHead.position() == kDashwickHeadCentre && _idleHead.target() == kDashwickHeadCentre;
		// Copied through a byte, because the idle body updates the facing by reference.
		byte facing = _facing;
		bodyShown = _idleBody.update(_now, calm, headCentred, facing, _actor, _random);
		_facing = facing;
	}
	if (!bodyShown)
		showHeroFrame(headEnabled);

	if (pan != 0) {
		_camera.resetIdle();
		// Manual panning moves half or a quarter of the elapsed time in pixels, at least 1: with 3
		// ms at normal speed, 3 / 4 = 0 becomes 1 pixel per unit of `pan`.
		const uint32 step = _fastScrolling ? elapsed / 2 : elapsed / 4;
		setCameraX(_cameraX + pan * (int)(step < 1 ? 1 : step));
	} else if (!_fastScrolling && !walked && shouldFollowCamera()) {
		moveCamera(_camera.followIdle(Common::Point((int16)_cameraX, (int16)_cameraY), _position, (int)actorHeight(),
		                              elapsed));
	} else {
		_camera.resetIdle();
	}
}

void DashwickRoomScene::showHeroFrame(bool idleHead) {
	if (_heroAnimation && !_animationFrames.empty() && !walking() && !headMoving() && !speaking()) {
		// The frame index is clamped to the last frame, so an index past the end holds the final
		// frame.
		_actor.setActionFrame(_animationFrames[MIN<uint32>(_animationIndex, _animationFrames.size() - 1)]);
		return;
	}
	// The walk frame is kept while a queued exit is pending.
	const bool exitWalk = _queuedRoom && !speaking() && !_animationAction;
	const uint frame = walking() || exitWalk ? _walk.frame() : 0;
	// Head frame priority: a head turn first, then none while walking, then lip sync when the hero
	// (speaker 0) is talking, and finally the idle head.
	int head = -1;
	if (headMoving())
		head = _headMovement.frame();
	else if (walking())
		head = -1;
	else if (speaking() &&
	         (_lineWaiting || (_speechIndex < _speechQueue.size() && _speechQueue[_speechIndex].speaker == 0)))
		head = (int)speechFrame();
	else if (idleHead)
		head = _idleHead.frame();
	_actor.setFrame(_facing, frame, head);
}

void DashwickRoomScene::drawHero() {
	DashwickActor::RenderParams params;
	setupActorDepth(params);
	params.position = _position;
	params.camera = Common::Point((int16)_cameraX, (int16)_cameraY);
	params.roomWidth = _record->width;
	params.height = actorHeight();
	params.antialias = _antialias;
	// The light zone at the hero's feet is clamped to 9, the last of the ten tints.
	const uint light = MIN<uint>(findDashwickLight(_position, _record->width, _mask, _table), 9);
	const DashwickLight &tint = _record->lights[light];
	params.tint[0] = tint.red;
	params.tint[1] = tint.green;
	params.tint[2] = tint.blue;
	_actor.draw(_screen, params, _mask, _table);
}

void DashwickRoomScene::moveCamera(Common::Point camera) {
	setCameraX(camera.x);
	setCameraY(camera.y);
}

bool DashwickRoomScene::advanceWalk(uint32 elapsed, int pan) {
	_camera.resetIdle();
	const Common::Point start = _position;
	uint footfalls = 0;
	// In chunks that end on step boundaries, so the camera follows each step.
	while (elapsed > 0 && walking()) {
		// Chunks end on step boundaries. For example, with `tickTime` at `kStepTime - 10` and 25
		// ms elapsed, the chunks are 10 ms and then up to 15 ms.
		const uint32 due = DashwickWalkPath::kStepTime - _walk.tickTime();
		const uint32 chunk = elapsed < due ? elapsed : due;
		elapsed -= chunk;
		const Common::Point before = _position;
		footfalls += _walk.advance(chunk, _position, _facing);
		if (pan == 0 && _position != before && shouldFollowCamera())
			moveCamera(DashwickCamera::followWalk(Common::Point((int16)_cameraX, (int16)_cameraY), before, _position,
			                                      (int)actorHeight(), _fastScrolling));
	}

	// Footsteps need the hero inside the room, a mask of full room size and a table that reaches
	// the surface block.
	if (footfalls && _gameType != kDashwickMuseumDemo && _position.x >= 0 && _position.y >= 0 &&
	    _position.x < _record->width && _position.y < _record->height && _table.size() > kFloorBlock + 255 &&
	    (uint64)_mask.size() == (uint64)_record->width * _record->height) {
		const uint8 surface = _table[kFloorBlock + _mask[(uint32)_position.y * _record->width + _position.x]];
		// Footstep volume scales with the hero's height: 364 gives 364 * 100 / 455 = 80, clipped
		// to 0–100.
		const int volume = CLIP<int>((int)(actorHeight() * 100 / 455), 0, 100);
		// Only surfaces 1–7 make a sound; each footfall plays one step with a random variant,
		// panned by x.
		if (surface >= 1 && surface <= 7) {
			for (uint i = 0; i < footfalls; ++i)
				_audio.playFootstep(surface, (uint8)_random.getRandomBit(), (uint8)volume, _position.x);
		}
	}
	if (!walking())
		arrive();
	// Tells updateActor whether the walk moved the hero, which keeps the idle camera still on
	// those frames.
	return _position != start;
}

DashwickWalkMap DashwickRoomScene::walkMap() const {
	// Built on the base table, not on `_table` with its hotspot changes.
	return DashwickWalkMap(_record->width, _record->height, _mask, _baseTable, _zones.empty() ? nullptr : &_zones);
}

void DashwickRoomScene::findGameplayWalkPath(Common::Point target) {
	// Only free clicks, with no hotspot, are clamped into the room and projected onto the floor;
	// if they cannot be projected, the walk is cleared.
	if (!_clickedHotspot) {
		target.x = (int16)CLIP<int>(target.x, 0, _record->width - 1);
		target.y = (int16)CLIP<int>(target.y, 0, _record->height - 1);
		if (!adjustCustomWalkTargetToFloorMask(target)) {
			const DashwickWalkMap floor(_record->width, _record->height, _mask, _table,
			                            _zones.empty() ? nullptr : &_zones);
			if (!floor.projectToFloor(target)) {
				_walk.clear();
				return;
			}
		}
	}
	_walk.findPath(walkMap(), target);
}

void DashwickRoomScene::walkTo(Common::Point target, uint8 facing, bool scripted, bool reserved, bool stop) {
	debugC(1, kDebugWalking, "Dashwick room %u walk: (%d,%d) -> (%d,%d), facing %u -> %u, scripted %u, reserved %u, stop %u",
	       _room, _position.x, _position.y, target.x, target.y, _facing, facing, scripted ? 1 : 0, reserved ? 1 : 0,
	       stop ? 1 : 0);
	// A scripted walk goes straight to `target`; a reserved one searches the base-table map
	// directly; any other uses findWalkPath.
	if (scripted)
		_walk.setTarget(target);
	else if (!reserved)
		findWalkPath(target);
	else
		_walk.findPath(walkMap(), target);
	_arrivalFacing = facing;

	// The walk scale at the hero's place, then at each waypoint.
	Common::Array<float> scales;
	const Common::Point here = _position;
	scales.push_back(actorWalkScale());
	for (const Common::Point &point : _walk.points()) {
		// `_position` is moved to each waypoint in turn because actorWalkScale reads it, then
		// restored.
		_position = point;
		scales.push_back(actorWalkScale());
	}
	_position = here;
	_walk.start(_facing, facing, scales, _gameType == kDashwickMuseumDemo, stop);

	const DashwickHotspot *h = hotspot(_clickedHotspot);
	// For an exit hotspot (cursors 4–7) that is one step away and right at the target, the walk is
	// dropped, so arrive runs at once.
	if (!stop && !_clickItem && h && h->cursor >= 4 && h->cursor <= 7 && _walk.isSingleStep() &&
	    !_walk.points().empty() && _walk.points()[0] == target) {
		debugC(1, kDebugWalking, "Dashwick room %u: already at exit %u, keeping (%d,%d)", _room, _clickedHotspot,
		       _position.x, _position.y);
		_walk.clear();
	}
	if (!walking())
		arrive();
}

void DashwickRoomScene::changeFloor(uint8 floor, Common::Point position) {
	// Any nonzero floor number selects the upper floor.
	_floor = floor != 0;
	_position = position;
	_walk.reset(position, 0);
	_facing = 3;
	updateMaps();
	updateCamera();
}

// --- Camera and drawing -------------------------------------------------------------

void DashwickRoomScene::setCameraX(int x) {
	// Keeps the view inside the background; a background no wider than the view pins x to 0.
	const int most = _background.w > kViewWidth ? _background.w - kViewWidth : 0;
	_cameraX = CLIP<int>(x, 0, most);
}

int16 DashwickRoomScene::sceneViewportYOffset() const {
	const int most = _background.h > kViewHeight ? _background.h - kViewHeight : 0;
	// For example, y 700 with height 400 gives 700 - 200 - 300 = 200, then clamped into the
	// background.
	return (int16)CLIP<int>(_position.y - (int)actorHeight() / 2 - 300, 0, most);
}

void DashwickRoomScene::updateCamera() {
	_camera.resetIdle();
	// Centres the hero horizontally, 512 pixels from the left edge.
	setCameraX(_position.x - 512);
	_cameraY = sceneViewportYOffset();
	setCameraY(_cameraY);
}

void DashwickRoomScene::draw() {
	if (filmRunning()) {
		_film->draw(_screen);
		return;
	}
	_screen.clear(0);
	// A background smaller than the view leaves the screen cleared.
	if (_background.w < kViewWidth || _background.h < kViewHeight)
		return;
	// The camera is clamped on every change, so the copy never leaves the background.
	const int x = CLIP<int>(_cameraX, 0, _background.w - kViewWidth);
	const int y = CLIP<int>(_cameraY, 0, _background.h - kViewHeight);
	_screen.copyRectToSurface(_background, 0, kViewTop, Common::Rect(x, y, x + kViewWidth, y + kViewHeight));
	Graphics::ManagedSurface view;
	view.create(_screen, Common::Rect(0, kViewTop, kViewWidth, kViewTop + kViewHeight));
	// A room whose composite hook returns true draws the whole view itself.
	if (drawCustomComposite(view))
		return;
	drawCustomBackgroundComposite(view);
	const bool animation = roomAnimationShown();
	// The room animation is drawn behind or in front of the hero, and it can hide him.
	if (animation && !roomAnimationInForeground())
		drawRoomAnimation(view);
	if (!(animation && _animationHidesHero) && shouldDrawActor())
		drawHero();
	if (animation && roomAnimationInForeground())
		drawRoomAnimation(view);
	drawCustomForegroundComposite(view);
}

} // namespace Velmora
