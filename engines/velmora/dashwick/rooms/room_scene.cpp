#include "dashwick/rooms/room_scene.h"

#include "common/debug.h"

#include <cmath>
#include "common/str.h"
#include "common/textconsole.h"

#include "dashwick/actor/walk_map.h"
#include "dashwick/resources/loaders.h"
#include "dashwick/sound/audio.h"
#include "debug_channels.h"

namespace Velmora {

namespace {

const Graphics::PixelFormat kRgb565(2, 5, 6, 5, 0, 11, 5, 0, 0);
const uint32 kRoomChunks = 40;
const uint kMaskChunk = 1;
const uint kZonesChunk = 3;
const uint32 kFloorBlock = 0x500;

} // namespace

DashwickRoomScene::DashwickRoomScene(DashwickAudio &audio, DashwickInventory &inventory, const DashwickStrings &strings,
                                     DashwickGameType type)
    : _audio(audio), _inventory(inventory), _strings(strings), _gameType(type), _random("dashwick") {
	for (uint8 &c : _speechColors)
		c = 11;
}

DashwickRoomScene::~DashwickRoomScene() {}

// --- Loading ----------------------------------------------------------------------

bool DashwickRoomScene::load(uint16 room) {
	const DashwickRoom *r = findDashwickRoom(room);
	if (!r)
		return false;
	loadedRoom = room;
	_screen.create(1024, 768, kRgb565);
	return enterRoom(r->room, r->start, initialActorFacing());
}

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
	if (!r || position.x < 0 || position.y < 0 || position.x >= r->width || position.y >= r->height)
		return false;
	_record = r;
	_room = room;

	const Common::String archive = Common::String::format("RESOURCE.%c%02u", 64 + room / 1000, sceneResourceNumber());
	if (!_archive.open(Common::Path(archive.c_str()), kRoomChunks))
		return false;
	if (!_texts.load("RESOURCE.003", "Dashwick room", sceneTextNumber(), SceneTextStore::kRoomStaticSection,
	                 SceneTextStore::kRoomStaticCueOffset, false))
		return false;
	_zones.clear();
	if (!loadWalkMap())
		return false;

	_position = position;
	_waypoints.clear();
	_stepClock = 0;
	_facing = facing;
	_clickedHotspot = 0;
	_clickedAction = 0;
	_clickItem = 0;
	_arrivalFacing = kNoFacing;
	_subtitle.clear();
	_voice = false;
	_committedCaption.clear();

	if (!loadCustomResources() || !loadBackground() || !applyCustomBackgroundPatches())
		return false;
	_story.value = 0;
	updateMaps();
	updateCamera();
	return true;
}

void DashwickRoomScene::updateMaps() {
	_table = _baseTable;
	applyCustomHotspotState();
}

void DashwickRoomScene::leaveRoom(uint16 room) {
	if (!findDashwickRoom(room)) {
		warning("Dashwick: scene %u is not implemented yet", room);
		return;
	}
	_queuedRoom = room;
	_queuedPosition = findDashwickRoom(room)->start;
}

// --- Starting and resuming ----------------------------------------------------------

void DashwickRoomScene::start(uint32 now) {
	_now = _lastUpdate = now;
	const bool desert = _room >= 5000 && _room <= 5999 && _gameType != kDashwickMuseumDemo;
	const bool museum = _room >= 4000 && _room <= 4999;
	if (_gameType == kDashwickFullGame && _room >= 6000 && _room <= 8999) {
		_inventory.startChapter(_room < 7000 ? 4 : _room < 8000 ? 5 : 6);
		_chapterStarted = true;
	} else if (desert || museum) {
		// The desert and museum rules of a new game are not part of this build: they owe the entry sequence.
		_chapterStarted = true;
	} else {
		for (uint8 item : {1, 2, 3, 4, 7})
			_inventory.add(item, false);
		_inventory.clearHeldItem();
	}
	resume();
}

void DashwickRoomScene::resume() {
	if (_gameType == kDashwickFullGame && _room >= 7000 && _room <= 8999)
		prepareCustomGameplayLoop();
	resumeAmbientAudio(_chapterStarted);
	if (_chapterStarted) {
		_chapterStarted = false;
		runCustomEntrySequence();
	}
}

void DashwickRoomScene::resumeAmbientAudio(bool force) {
	for (uint16 quiet : {4140, 5130, 5140, 6270, 6390}) {
		if (_room == quiet)
			return;
	}
	if (_audio.musicPlaying() && !(force && _audio.musicLoops()))
		return;
	uint16 cue = 11;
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

void DashwickRoomScene::setOptions(bool antialias, bool fastScrolling) {
	_antialias = antialias;
	_fastScrolling = fastScrolling;
}

// --- Frame logic --------------------------------------------------------------------

void DashwickRoomScene::update(uint32 now, int pan, bool inventoryOpen) {
	_now = now;
	_inventoryWasOpen = inventoryOpen;
	uint32 elapsed = now - _lastUpdate;
	_lastUpdate = now;

	if (speaking() && (int32)(now - _speechEnd) >= 0)
		skipSpeech();
	if (_inventory.handling())
		return;
	if (elapsed > kMaxElapsed)
		elapsed = kMaxElapsed;
	advanceCustomGameplayLoop(elapsed);

	// A queued room change waits until the hero stands still and nothing is said.
	if (_queuedRoom && !speaking() && !walking()) {
		nextRoom = _queuedRoom;
		entryPosition = _queuedPosition;
		entryFacing = 3;
		exitSound = 0;
		_queuedRoom = 0;
	}
	if (nextRoom)
		return;
	updateActor(elapsed, pan, inventoryOpen);
}

void DashwickRoomScene::updateActor(uint32 elapsed, int pan, bool inventoryOpen) {
	if (inventoryOpen)
		return;
	if (shouldUpdateActor() && walking() && (!speaking()))
		advanceWalk(elapsed);
	if (pan != 0) {
		const uint32 step = _fastScrolling ? elapsed / 2 : elapsed / 4;
		setCameraX(_cameraX + pan * (int)(step < 1 ? 1 : step));
	}
}

void DashwickRoomScene::advanceWalk(uint32 elapsed) {
	uint steps = 0;
	_stepClock += elapsed;
	while (_stepClock >= kStepTime && !_waypoints.empty()) {
		_stepClock -= kStepTime;
		const Common::Point target = _waypoints[0];
		const int dx = target.x - _position.x, dy = target.y - _position.y;
		const int distance = (int)std::sqrt((double)dx * dx + (double)dy * dy);
		if (distance <= kStepLength) {
			_position = target;
			_waypoints.remove_at(0);
		} else {
			_position.x = (int16)(_position.x + dx * kStepLength / distance);
			_position.y = (int16)(_position.y + dy * kStepLength / distance);
		}
		if (dx || dy)
			_facing = dashwickFacingTo(_position, target);
		++steps;
	}

	if (steps && !_audio.museum() && _position.x >= 0 && _position.y >= 0 && _position.x < _record->width &&
	    _position.y < _record->height && _table.size() > kFloorBlock + 255) {
		const uint8 surface = _table[kFloorBlock + _mask[(uint32)_position.y * _record->width + _position.x]];
		const int volume = CLIP<int>((int)(actorHeight() * 100 / 455), 0, 100);
		if (surface >= 1 && surface <= 7) {
			for (uint i = 0; i < steps; ++i)
				_audio.playFootstep(surface, (uint8)_random.getRandomBit(), (uint8)volume, _position.x);
		}
	}
	if (steps && shouldFollowCamera())
		updateCamera();
	if (_waypoints.empty()) {
		_stepClock = 0;
		if (_arrivalFacing != kNoFacing)
			_facing = _arrivalFacing;
		arrive();
	}
}

void DashwickRoomScene::walkTo(Common::Point target, uint8 facing, bool direct) {
	debugC(1, kDebugWalking, "Dashwick room %u walk: (%d,%d) -> (%d,%d), facing %u -> %u", _room, _position.x,
	       _position.y, target.x, target.y, _facing, facing);
	_arrivalFacing = facing;
	_waypoints.clear();
	if (direct) {
		if (target != _position)
			_waypoints.push_back(target);
	} else {
		if (!_clickedHotspot) {
			target.x = (int16)CLIP<int>(target.x, 0, _record->width - 1);
			target.y = (int16)CLIP<int>(target.y, 0, _record->height - 1);
		}
		const DashwickWalkMap map(_record->width, _record->height, _mask, _table, _zones.empty() ? nullptr : &_zones);
		if (!_clickedHotspot && !map.projectToFloor(target)) {
			_arrivalFacing = kNoFacing;
			return;
		}
		map.findPath(_position, target, _waypoints);
	}
	_stepClock = 0;
	if (_waypoints.empty()) {
		if (_arrivalFacing != kNoFacing)
			_facing = _arrivalFacing;
		arrive();
	}
}

void DashwickRoomScene::changeFloor(uint8 floor, Common::Point position) {
	_floor = floor != 0;
	_position = position;
	_waypoints.clear();
	_facing = 3;
	updateMaps();
	updateCamera();
}

// --- Camera and drawing -------------------------------------------------------------

void DashwickRoomScene::setCameraX(int x) {
	const int most = _background.w > kViewWidth ? _background.w - kViewWidth : 0;
	_cameraX = CLIP<int>(x, 0, most);
}

int16 DashwickRoomScene::sceneViewportYOffset() const {
	const int most = _background.h > kViewHeight ? _background.h - kViewHeight : 0;
	return (int16)CLIP<int>(_position.y - (int)actorHeight() / 2 - 300, 0, most);
}

void DashwickRoomScene::updateCamera() {
	setCameraX(_position.x - 512);
	_cameraY = sceneViewportYOffset();
	setCameraY(_cameraY);
}

void DashwickRoomScene::draw() {
	_screen.clear(0);
	if (_background.w < kViewWidth || _background.h < kViewHeight)
		return;
	// The camera is clamped on every change, so the copy never leaves the background.
	const int x = CLIP<int>(_cameraX, 0, _background.w - kViewWidth);
	const int y = CLIP<int>(_cameraY, 0, _background.h - kViewHeight);
	_screen.copyRectToSurface(_background, 0, kViewTop, Common::Rect(x, y, x + kViewWidth, y + kViewHeight));
	Graphics::ManagedSurface view;
	view.create(_screen, Common::Rect(0, kViewTop, kViewWidth, kViewTop + kViewHeight));
	if (drawCustomComposite(view))
		return;
	drawCustomBackgroundComposite(view);
	drawCustomForegroundComposite(view);
}

} // namespace Velmora
