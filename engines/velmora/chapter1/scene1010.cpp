/*
 * Runs room 1010. Entry walks chosen by room state place the actor, and the composite draw puts
 * foreground chunks and a blinking figure over it. Action ids become room-state changes, remarks
 * or the travel screen. The blink timer advances only from the gameplay loop while no action or
 * speech is running, and the draw reads _blinkStep each frame. Route hooks replace facing and step
 * deltas when the actor leaves region 3.
 */
#include "chapter1/scene1010.h"

#include "rooms/room_skeleton.h"
#include "velmora.h"

namespace Velmora {

namespace {

const uint16 kRoom = 1010;
// Entry walks keyed by the values 1010 to 1012. placeActorForRoomEntry and runRoomEntryWalk read
// the rest of each entry, and 1012 is the arrival that runCustomEntrySequence extends.
const RoomEntryWalk kEntryWalks[] = {
	{1010, 220, 345, 1, 550, 460},
	{1011, 944, 429, 4, 775, 443},
	{1012, 683, 479, 5, 630, 448},
};
const uint16 kFirstArrivalState = 1012;
const uint16 kFlagFirstArrivalRemark = 87;
const uint16 kFlagTravelMapAvailable = 26;

const uint32 kBlinkStepMillis = 75;
const uint32 kBlinkStrip = 5;
const uint16 kBlinkStripImages = 12;
const uint32 kLeftForegroundChunk = 6;
const uint32 kRightForegroundChunks[] = {7, 8};

const uint32 kTravelVerbRecord = 37;
const uint16 kTravelAction = 306;
const uint8 kTravelHotspot = 4;

const int kFloorColumnMinX = 463;
const int kFloorColumnLastRow = 478;
const uint8 kLowerRegion = 3;
const uint8 kUpperRegion = 2;
const ScenePoint kDoorPoint(948, 428);

} // namespace

Scene1010::Scene1010(VelmoraEngine *engine) : PlayableScene(engine, chapterRoomConfig(kRoom)) {}

Scene1010::~Scene1010() {}

void Scene1010::initializeCustomPreviewState() {
	initializeDefaultPreviewState();
	_blinkElapsedMillis = 0;
	_blinkStep = 0;
	_blinkSequence = 0;
	placeActorForRoomEntry(*this, kEntryWalks, ARRAYSIZE(kEntryWalks));
}

void Scene1010::drawCustomComposite(bool drawActor, uint8 facing, uint8 cel, int x, int y, bool drawFace,
                                    uint8 faceFacing, uint8 faceFrame, int faceX, int faceY, uint8 drawOrder) {
	// Order matters: the actors and the action overlay go first, then the foreground chunks and
	// the blink figure, so these cover the actor.
	copyBaseFramebufferToSceneFramebuffer();
	drawActiveAndSecondaryActorFrames(drawActor, facing, cel, x, y, drawFace, faceFacing, faceFrame, faceX, faceY,
	                                  -1);
	drawActionOverlayLayer();
	if (!drawActor)
		return;
	// Chunk 6 covers the actor only at y ≤ 460 and x < 500, and chunks 7 and 8 only at y ≤ 458 and
	// x > 650. For example, (450, 400) draws chunk 6 and (450, 470) draws none.
	if (y <= 460 && x < 500)
		drawArenaBlockList(*this, kLeftForegroundChunk, _surfaces.sceneFramebuffer);
	if (y <= 458 && x > 650)
		for (uint32 chunk : kRightForegroundChunks)
			drawArenaBlockList(*this, chunk, _surfaces.sceneFramebuffer);
	// A step at or past the end of kTitleBlinkFrames, or an empty strip slot, draws no figure.
	if (_blinkStep < ARRAYSIZE(kTitleBlinkFrames) && _resources.slotSize(kBlinkStrip) != 0)
		drawStripSpriteFrame(_resources.arena, _resources.slotOffset(kBlinkStrip), 0, kBlinkStripImages,
		                     kTitleBlinkFrames[_blinkStep], _surfaces.sceneFramebuffer, 0);
}

void Scene1010::runCustomEntrySequence() {
	if (!runRoomEntryWalk(*this, kEntryWalks, ARRAYSIZE(kEntryWalks))) {
		PlayableScene::runCustomEntrySequence();
		return;
	}
	if (currentRoomState(*this) != kFirstArrivalState || roomInterrupted(*this))
		return;
	setActiveActorPose(_activeActorX, _activeActorY, 5, 0);
	drawPlayableComposite();
	presentFrame(nullptr, nullptr, true);
	// Flag 87 makes the remark play once; it is set before the line starts.
	if (roomFlag(*this, kFlagFirstArrivalRemark) == 0) {
		roomFlag(*this, kFlagFirstArrivalRemark) = 1;
		beginSecondarySpeechLine(0, 0);
	}
}

void Scene1010::prepareCustomGameplayLoop() {
	// Restarts the blink timer so that time spent in the entry sequence does not count toward the
	// first step.
	_blinkElapsedMillis = 0;
	_hotspotTable.setVerbActionHandlerByGlobalRecordIndex(kTravelVerbRecord, kTravelAction);
	_hotspotTable.setVerbMovementModeByGlobalRecordIndex(kTravelVerbRecord, 0);
	_hotspotTable.addFallbackRectHotspot(kTravelHotspot, Common::Rect(666, 430, 942, 480));
}

void Scene1010::advanceCustomGameplayLoop(uint32 elapsedMs) {
	// The figure blinks in the gameplay loop only: it keeps its image while an
	// action or a speech line holds the loop (their waits tick the room too).
	if (actionRunning() || _speech.secondaryTalking() || _speech.primaryTalking)
		return;
	advanceSceneActorBlinkAnimation(elapsedMs);
}

// _blinkSequence 0 idles with a rare one-tick blink, 1 shows steps 2 to 6, and any other value
// shows steps 7 to 31. Both runs return to sequence 0, which then resets the step to 0.
void Scene1010::advanceSceneActorBlinkAnimation(uint32 elapsedMillis) {
	_blinkElapsedMillis += elapsedMillis;
	if (_blinkElapsedMillis < kBlinkStepMillis)
		return;
	// At most one step per call, with the remainder carried over: 40 ms then 50 ms gives 90, one
	// step, and 15 left. A single 200 ms call also steps only once and leaves 50.
	_blinkElapsedMillis %= kBlinkStepMillis;
	switch (_blinkSequence) {
	case 0:
		if (_blinkStep != 0) {
			_blinkStep = 0;
		} else if (roomRandom(*this, 14) == 0) {
			_blinkStep = 1;
		} else if (roomRandom(*this, 19) == 0) {
			if (roomRandom(*this, 1) == 1) {
				_blinkStep = 7;
				_blinkSequence = 2;
			} else {
				_blinkStep = 2;
				_blinkSequence = 1;
			}
		}
		break;
	case 1:
		if (_blinkStep > 5)
			_blinkSequence = 0;
		else
			_blinkStep++;
		break;
	default:
		if (_blinkStep > 30)
			_blinkSequence = 0;
		else
			_blinkStep++;
		break;
	}
}

bool Scene1010::dispatchCustomSceneAction(uint16 actionId) {
	switch (actionId) {
	case 301:
		setRoomState(*this, 1030);
		return true;
	case 302:
	case 303:
		beginSecondarySpeechLine(actionId - 301, 0);
		return true;
	case 304:
		setRoomState(*this, 1020);
		return true;
	case 305:
		beginSecondarySpeechLine(3, 0);
		return true;
	case kTravelAction:
		if (roomFlag(*this, kFlagTravelMapAvailable) == 0)
			beginSecondarySpeechLine(4, 0);
		else
			requestTravelScreenSelection(1);
		return true;
	default:
		return false;
	}
}

// Clicks left of x 463 are clamped to that column before the floor search, which is given row 478
// as its last row.
bool Scene1010::adjustCustomWalkTargetToFloorMask(int &x, int &y) const {
	if (x < kFloorColumnMinX)
		x = kFloorColumnMinX;
	return searchFloorColumn(*this, x, y, kFloorColumnLastRow);
}

bool Scene1010::customizeRouteSegment(uint8 currentRegion, uint8 nextRegion, const ActorPathBuildState &state,
                                      const ScenePoint &boundary, int &requestedFacing, bool &restoreStepDeltas) {
	if (currentRegion != kLowerRegion || nextRegion != kUpperRegion)
		return false;
	copyFacingStepDeltas(*this, kActorPathStepDeltaTableSet87, 1);
	requestedFacing = 1;
	restoreStepDeltas = true;
	return true;
}

bool Scene1010::customizeRouteFinal(uint8 currentRegion, uint8 targetRegion, const ActorPathBuildState &state,
                                    int targetX, int targetY, int &requestedFacing, bool &restoreStepDeltas) {
	if (currentRegion == kLowerRegion) {
		copyFacingStepDeltas(*this, kActorPathStepDeltaTableSet87, 4);
		requestedFacing = 4;
		restoreStepDeltas = true;
	}
	// Ending exactly on (948, 428) forces facing 1, overriding facing 4 from region 3.
	if (targetX == kDoorPoint.x && targetY == kDoorPoint.y)
		requestedFacing = 1;
	return restoreStepDeltas || requestedFacing >= 0;
}

AmbientAudioProfile Scene1010::ambientAudioProfile() const {
	return chapterRoomAmbientProfile(kRoom);
}

} // namespace Velmora
