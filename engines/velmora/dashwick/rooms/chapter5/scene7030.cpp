// The long descent: parallax layers, ambient animations, and the first
// visit's walk in two stages with the camera panning along.

#include "dashwick/rooms/chapter5/scene7030.h"

#include "dashwick/resources/loaders.h"
#include "dashwick/sound/audio.h"

namespace Velmora {
namespace Dashwick {

namespace {

// Index into the chapter-5 story bytes; action 403 sets it to 1, and the entry sequence reads it
// to skip the scripted descent on later visits.
const uint kDescentDone = 12;

// Milliseconds per camera pixel while panning: 40 ms elapsed gives 2 pixels, and the 8 ms left
// over carry into the next update.
const uint32 kPanStep = 16;
// Upper bound for _cameraY, both in setCameraY and while the left-down pan lowers the camera.
const int kLowestCamera = 300;

enum PanMode : uint8 { kNoPan = 0, kPanLeftDown = 1, kPanRight = 2 };

// Walked under kPanLeftDown; when it runs out, action 402 moves the hero to (718, 899) and starts
// the second stage.
const Common::Point kFirstStage[] = {{544, 472}, {520, 482}, {495, 496}, {456, 491},
                                     {415, 487}, {377, 488}, {346, 497}};
// Ends at (1169, 728), the same spot where the hero is placed when arriving from room 7031.
const Common::Point kSecondStage[] = {{761, 775},  {797, 760},  {810, 748},  {835, 744},  {870, 751},  {904, 748},
                                      {962, 732},  {986, 754},  {995, 774},  {1019, 779}, {1041, 777}, {1047, 787},
                                      {1108, 782}, {1115, 770}, {1117, 751}, {1169, 728}};

} // namespace

// Loads the three parallax layers from chunks 4, 5 and 6, and the ambient animations from chunks
// 10, 11, 8 and 9. Each layer is applied once to a 1x1 scratch surface, and a false result there
// or a failed load aborts with false.
bool Scene7030::loadCustomResources() {
	static const uint kAmbientChunks[4] = {10, 11, 8, 9}, kAmbientFrames[4] = {96, 96, 48, 48};
	Graphics::ManagedSurface scratch;
	scratch.create(1, 1, _screen.format);
	Common::Array<byte> *layers[3] = {&_farLayer, &_middleLayer, &_nearLayer};
	for (uint i = 0; i < 3; ++i) {
		if (!_archive.readVariableChunk(4 + i, *layers[i]) || !applyDashwickPatch(*layers[i], scratch, 0, 0))
			return false;
	}
	for (uint i = 0; i < 4; ++i) {
		if (!_ambientAnimations[i].load(_archive, kAmbientChunks[i], kAmbientFrames[i]))
			return false;
	}
	return true;
}

void Scene7030::resumeAmbientAudio(bool) {
	_audio.playEffect(12, 70, 1, true);
}

// Calls are ignored while a pan runs, so only updateActor moves the camera then; otherwise Y is
// clamped to 0..300.
void Scene7030::setCameraY(int y) {
	if (_panMode == kNoPan)
		_cameraY = CLIP(y, 0, kLowestCamera);
}

// Coming from 7031 puts the hero at the bottom end of the second stage. Any other entry starts at
// the top, and on the first visit the camera starts higher at 100 and action 400 is queued to
// begin the scripted walk.
void Scene7030::runCustomEntrySequence() {
	_facing = 5;
	if (loadedRoom == 7031) {
		_position = Common::Point(1169, 728);
		setCameraX(496);
		_cameraY = 300;
	} else {
		_position = Common::Point(562, 467);
		setCameraX(350);
		if (!_story.chapter5[kDescentDone]) {
			_cameraY = 100;
			say(0, 0, false);
			deferAction(400);
		} else {
			_cameraY = 161;
		}
	}
	_walk.reset(_position, 0);
}

// The camera X is saved before the base update runs, so that during a pan the base's own camera
// change is overwritten by the saved value moved by the pan steps. With the inventory open no time
// is added, which pauses the pan.
void Scene7030::updateActor(uint32 elapsed, int pan, bool inventoryOpen) {
	const int before = _cameraX;
	DashwickRoomScene::updateActor(elapsed, pan, inventoryOpen);
	if (_panMode == kNoPan || inventoryOpen)
		return;
	_panRemainder += elapsed;
	// Example: a remainder of 10 plus 25 elapsed makes 35, giving 2 steps and a remainder of 3.
	const int steps = (int)(_panRemainder / kPanStep);
	_panRemainder %= kPanStep;
	// The camera moves through setCameraX, which keeps it inside the room.
	setCameraX(_panMode == kPanLeftDown ? before - steps : before + steps);
	if (_panMode == kPanLeftDown)
		_cameraY = MIN(_cameraY + steps, kLowestCamera);
}

void Scene7030::drawCustomBackgroundComposite(Graphics::ManagedSurface &surface) {
	drawAmbientAnimations(surface, _ambientAnimations, 4);
}

void Scene7030::drawCustomForegroundComposite(Graphics::ManagedSurface &surface) {
	const int x = _cameraX, y = _cameraY;
	// Each layer is offset by a fraction of the camera's distance from (496, 300): 1/6 for the far
	// layer, 1/4 for the middle and 1/2 for the near one. The first offset comes from camera Y and
	// the second from camera X, so at camera (496, 300) the far layer gets -300 and -620.
	applyDashwickPatch(_farLayer, surface, (300 - y) / 6 - y, (496 - x) / 6 - 124 - x);
	applyDashwickPatch(_middleLayer, surface, (300 - y) / 4 - y, (496 - x) / 4 - 166 - x);
	applyDashwickPatch(_nearLayer, surface, (300 - y) / 2 - y, (496 - x) / 2 - x);
}

// Resets the index and dispatches 404 directly, so the first point is walked to at once.
void Scene7030::startWalkRoute(const Common::Point *route, uint32 length) {
	_walkRoute = route;
	_walkRouteLength = length;
	_walkRouteIndex = 0;
	dispatchCustomSceneAction(404);
}

int Scene7030::dispatchCustomSceneAction(uint16 action) {
	switch (action) {
	case 301:
		say(1, 0, false);
		return 1;
	case 302:
		leaveRoom(7022);
		return 1;
	case 303:
		say(2, 0, false);
		return 1;
	case 304:
		leaveRoom(7040);
		return 1;
	case 400:
		say(0, 1, false);
		deferAction(401);
		return 1;
	case 401:
		_panMode = kPanLeftDown;
		startWalkRoute(kFirstStage, ARRAYSIZE(kFirstStage));
		return 1;
	case 402:
		// The jump between stages; the walker is reset so it doesn't keep the old path.
		_position = Common::Point(718, 899);
		_walk.reset(_position, 0);
		_panMode = kPanRight;
		startWalkRoute(kSecondStage, ARRAYSIZE(kSecondStage));
		return 1;
	case 403:
		_story.chapter5[kDescentDone] = 1;
		_panMode = kNoPan;
		leaveRoom(7040);
		return 1;
	case 404:
		// Each 404 walks to the next point and queues 404 again. Once the points run out, the pan
		// mode picks the follow-up: 402 after the first stage, 403 after the second.
		if (_walkRoute && _walkRouteIndex < _walkRouteLength) {
			walkTo(_walkRoute[_walkRouteIndex++], kNoFacing, true, false, true);
			deferAction(404);
		} else {
			_walkRoute = nullptr;
			execute(_panMode == kPanLeftDown ? 402 : 403, true);
		}
		return 1;
	default:
		return 0;
	}
}

} // namespace Dashwick
} // namespace Velmora
