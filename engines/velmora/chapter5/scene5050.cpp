/*
 * Runs room 5050, a mine station that has a box handing out creature parts. When the room state is
 * already 5050, entry only plays a climb-out clip with the cart rumbling, with a 2.4 s hold at
 * step 14. It then fades out and sets the hub-return state and remark. Otherwise the actor walks
 * in from the door and makes a one-time remark. The box runs an opening overlay with a line,
 * followed by a closing overlay that either hands out the next part or refuses. `_exitFadeDone`
 * records that the transition already faded out, so the exit does not fade a second time.
 */
#include "chapter5/scene5050.h"

#include "chapter5/chapter5_state.h"
#include "rooms/room_skeleton.h"
#include "velmora.h"

namespace Velmora {

namespace {

const uint16 kRoom = 5050;

const uint32 kForegroundChunks[] = {5, 6};
const uint32 kClimbChunk = 7;
const uint32 kClimbFrames = 31;
const uint32 kClimbFrameMillis = 40;
const int32 kClimbHoldStep = 14;
const uint8 kHoldHook = 1;
const uint32 kHoldMillis = 2400;
const uint32 kBoxChunk = 8;
const uint32 kBoxImages = 19;
const uint32 kBoxFrameMillis = 125;
const uint32 kBoxFirstPartSteps = 11;
const int32 kBoxLineStep = 10;
const uint32 kBoxGrantStart = 14;
const uint32 kBoxRefuseStart = 26;
const int32 kBoxSoundStep = 24;

// Two counters of parts granted are kept. The box uses the larger of the two and writes both.
const uint16 kFlagPartsGrantedElsewhere = 231;
const uint16 kFlagArrivalRemark = 346;
const uint16 kFlagPartTaken = 347;
const uint16 kFlagPartsGranted = 348;
const uint8 kPartCount = 3;

const uint8 kDripChannel = 1;
const uint16 kDripSample = 12;
const uint8 kDripVolume = 10;
const uint8 kRumbleChannel = 2;
const uint16 kRumbleSample = 24;
const uint8 kFullVolume = 100;
const uint16 kPickupSample = 1;

const int kDoorX = 105, kDoorY = 343;
const int kStandX = 308, kStandY = 402;
const int kMaxTargetX = 781;
const uint8 kFirstWalkableRegion = 6;

/** The parts of the creature, in the order the reward boxes give them. */
const uint8 kFrankensteinPartItems[kPartCount] = {48, 66, 76};

/** Box overlay step to strip image: the lid, the talking frames 10-13, the part handed out, the lid closing. */
const uint8 kFrankensteinRewardFrameMap[36] = {0,  1,  2,  3,  4,  8,  9,  10, 9,  8,  4,  5,  6,  7,  8,  9,  10, 11,
                                               12, 13, 14, 15, 16, 17, 18, 4,  8,  9,  10, 9,  8,  4,  3,  2,  1,  0};

/** Between two regions of the slope: the facing and the slow steps of `kActorPathStepDeltaTableSet87`. */
const RegionSlope kSlopeRows[] = {{2, 3, 2, true}, {3, 4, 2, true}, {4, 5, 2, true}, {5, 4, 5, true},
                                  {4, 3, 5, true}, {3, 2, 5, true}, {2, 1, 5, true}};

} // namespace

Scene5050::Scene5050(VelmoraEngine *engine) : MineStation(engine, kRoom), _exitFadeDone(false) {}

// Fades out only if the climb-out transition has not done so already.
void Scene5050::runExitSideEffectsAfterLoop() {
	if (!_exitFadeDone)
		fadePaletteToBlack();
}

AmbientAudioProfile Scene5050::ambientAudioProfile() const {
	return createMineAmbientAudioProfile(11, 5, 50);
}

// The region table is indexed by colour. Every colour whose region is below 6 is removed from the
// walkable mask. The loop stops at the shorter of the two arrays.
void Scene5050::initializeCustomPreviewState() {
	initializeDefaultPreviewState();
	const Common::Array<byte> &regions = _surfaces.regionTable;
	Common::Array<byte> &walkable = _surfaces.walkableMask;
	for (uint32 colour = 0; colour < walkable.size() && colour < regions.size(); colour++)
		if (regions[colour] < kFirstWalkableRegion)
			walkable[colour] = 0;
}

// Both foreground chunks are redrawn over the actor on every composite, in the order 5 then 6.
void Scene5050::drawCustomActorForegroundComposite(int actorX, int actorY, uint8 region) {
	for (uint32 chunk : kForegroundChunks)
		drawArenaBlockList(*this, chunk, _surfaces.sceneFramebuffer);
}

void Scene5050::advanceCustomGameplayLoop(uint32 elapsedMs) {
	ensureAmbientSoundCuePlaying(kDripChannel, kDripSample, kDripVolume);
	if (_mineCartRumbleActive)
		ensureAmbientSoundCuePlaying(kRumbleChannel, kRumbleSample, kFullVolume);
}

// Hook 1 fires at climb step 14 and holds the clip for 2400 ms. Other hooks go to the base
// station.
void Scene5050::handleAnimationFrameHook(uint8 hook, uint32 frame) {
	if (hook == kHoldHook)
		waitSceneMillis(kHoldMillis, false);
	else
		MineStation::handleAnimationFrameHook(hook, frame);
}

// Caps x at 781 before looking for the floor in that column. The target is always accepted.
bool Scene5050::adjustCustomWalkTargetToFloorMask(int &x, int &y) const {
	x = MIN(x, kMaxTargetX);
	scanStationFloorColumn(*this, x, y);
	return true;
}

bool Scene5050::customizeRouteSegment(uint8 currentRegion, uint8 nextRegion, const ActorPathBuildState &state,
                                      const ScenePoint &boundary, int &requestedFacing, bool &restoreStepDeltas) {
	return applyRegionSlope(*this, kSlopeRows, ARRAYSIZE(kSlopeRows), kActorPathStepDeltaTableSet87, currentRegion,
	                        nextRegion, requestedFacing, restoreStepDeltas);
}

void Scene5050::runCustomEntrySequence() {
	if (currentRoomState(*this) == kRoom) {
		runSpecialTransitionToMineSwitches();
		return;
	}
	setActiveActorPose(kDoorX, kDoorY, 2, 0);
	drawPlayableComposite();
	fadePaletteFromBlack();
	walkActiveActorTo(kStandX, kStandY, 2, 0, false);
	sayArrivalRemarkOnce(kFlagArrivalRemark);
}

void Scene5050::runSpecialTransitionToMineSwitches() {
	setActiveActorPose(kDoorX, kDoorY, 2, 0);
	drawPlayableComposite();
	// A true result from the fade ends the transition before the clip, without setting the
	// hub-return state.
	if (fadePaletteFromBlack())
		return;
	// The rumble flag spans only the climb clip. The gameplay loop keeps the rumble sample playing
	// while the flag is set.
	_mineCartRumbleActive = true;
	ActionOverlaySpec spec(kClimbChunk, kClimbFrames, nullptr, 0, kClimbFrameMillis);
	spec.skipsFinalRedraw = false;
	spec.frameEvents.push_back(hookFrameEvent(kClimbHoldStep, kHoldHook));
	runActorReplacement(spec);
	_mineCartRumbleActive = false;
	if (fadePaletteToBlack())
		return;
	_exitFadeDone = true;
	roomFlag(*this, Chapter5::kFlagReturnRemark) = Chapter5::kRemarkFromTrophyBox;
	setRoomState(*this, Chapter5::kStateHubReturn);
}

void Scene5050::runTrophyBoxPickup() {
	// Example: counters of 1 and 0 give a count of 1. The next part is then item 66, and the
	// opening line is variant 2 for speaker 22.
	const uint8 count = MAX(roomFlag(*this, kFlagPartsGranted), roomFlag(*this, kFlagPartsGrantedElsewhere));
	// The box refuses when a part was already taken here or when all three parts have been given
	// out.
	const bool grants = roomFlag(*this, kFlagPartTaken) == 0 && count < kPartCount;

	ActionOverlaySpec opening(kBoxChunk, kBoxImages, kFrankensteinRewardFrameMap, sizeof(kFrankensteinRewardFrameMap),
	                          kBoxFrameMillis);
	opening.skipsFinalRedraw = false;
	opening.endFrame = kBoxFirstPartSteps;
	// A refusal speaks speaker 102's variant 0. A grant speaks variant 2 * count of speaker 22 at
	// step 10, before the lid closes at step 11.
	opening.frameEvents.push_back(primarySpeechFrameEvent(kBoxLineStep, grants ? 22 : 102,
	                                                      grants ? (uint8)(2 * count) : 0, 669, 296, 63, 63, 63));
	runActorReplacement(opening);

	ActionOverlaySpec closing(kBoxChunk, kBoxImages, kFrankensteinRewardFrameMap, sizeof(kFrankensteinRewardFrameMap),
	                          kBoxFrameMillis);
	closing.skipsFinalRedraw = false;
	// The closing starts at step 14, where the part is handed out, or at step 26, where the lid
	// closes at once. The pickup sound at step 24 is heard only on a grant.
	closing.startFrame = grants ? kBoxGrantStart : kBoxRefuseStart;
	if (grants)
		closing.frameEvents.push_back(sampleFrameEvent(kBoxSoundStep, kPickupSample, kFullVolume, false));
	runActorReplacement(closing);

	if (!grants || roomInterrupted(*this))
		return;
	// The part and its counters go together, before the closing walk and line,
	// so that a game quit or loaded there cannot keep one without the other.
	addInventoryItem(kFrankensteinPartItems[count]);
	roomFlag(*this, kFlagPartsGrantedElsewhere) = (uint8)(count + 1);
	roomFlag(*this, kFlagPartsGranted) = (uint8)(count + 1);
	roomFlag(*this, kFlagPartTaken) = 1;
	walkActiveActorTo(691, 442, 3, 0, false);
	beginSecondarySpeechLine(22, (uint8)(2 * count + 1));
}

bool Scene5050::dispatchCustomSceneAction(uint16 actionId) {
	switch (actionId) {
	case 301:
		setRoomState(*this, 5041);
		return true;
	case 302:
	case 303:
	case 304:
		// Actions 302-304 map to speakers 1-3. Actions 306 and 307 below map to speakers 4 and 5.
		beginSecondarySpeechLine(actionId - 301, 0);
		return true;
	case 305:
		runTrophyBoxPickup();
		return true;
	case 306:
	case 307:
		beginSecondarySpeechLine(actionId - 302, 0);
		return true;
	default:
		return false;
	}
}

} // namespace Velmora
