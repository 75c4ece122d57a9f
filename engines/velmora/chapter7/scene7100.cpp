/*
 * Runs Vuv's room: a blinking, chattering talking strip, a rat that runs across now and then, a
 * mousetrap baited with the plate to catch it, item 21, hand-overs of items to Vuv, a talk with
 * Ron and, in room state 7101, a rescue arrival. The gameplay loop feeds elapsed time to three 75
 * ms accumulators, and drawCustomComposite draws the strips, the rat and the overlays from the
 * same members. Flags 400, 401 and 402 hold the trap, item 21 and the plate; the rebuild reads
 * them to patch, remap and reload hotspots. Handlers change flags and inventory only once a
 * sequence can finalize.
 */
#include "chapter7/scene7100.h"

#include "chapter7/chapter7_rooms.h"
#include "rooms/blocking_sequence.h"
#include "rooms/room_effects.h"
#include "rooms/room_skeleton.h"
#include "velmora.h"

#include <cstring>
#include <initializer_list>

namespace Velmora {

namespace {

const uint16 kRoom = 7100;
// Entering in this state puts strip B and the arrival pose into the preview and runs the rescue
// entry instead of the plain reveal.
const uint16 kRescueState = 7101;
const SceneActorPose kPose{736, 325, 1};
const SceneActorPose kRescueArrivalPose{667, 313, 2};

const uint16 kFlagPlateAllowed = 6;
const uint8 kPlateAllowedValue = 9;
const uint16 kFlagRatRuns = 399;
const uint16 kFlagTrap = 400; ///< 0 no bait, 1 baited with the plate, 2 the rat caught
const uint16 kFlagItem21InRoom = 401;
const uint16 kFlagPlateTaken = 402;
const uint8 kTrapBaited = 1;
const uint8 kTrapHoldsRat = 2;

const uint8 kItemPlate = 20;
const uint8 kItem21 = 21;
const uint8 kItemRat = 22;
const uint8 kItemRescue = 34;
// Held items 20 to 33 can be handed to Vuv; the item minus 20 indexes the 14-entry
// kTransferredItemsForRon table.
const uint8 kFirstTransferItem = 20;
const uint8 kLastTransferItem = 33;

// Arena chunks.
const uint32 kLeftForegroundChunk = 5;
const uint32 kRightForegroundChunk = 6;
// An actor drawn at x 341 or less gets the left foreground chunk 5, and anything further right
// gets chunk 6.
const int kLeftForegroundMaxX = 341;
const uint32 kRatSecondRunChunk = 7;
const uint16 kRatSecondRunImages = 13;
const uint32 kRatFirstRunChunk = 8;
const uint16 kRatFirstRunImages = 20;
// Image 16 of the first-run strip is drawn in the trap while _ratPhase is kRatCaught.
const uint8 kRatInTrapImage = 16;
const uint32 kPlateTakenPatch = 9;
const uint32 kTrapBaitedPatch = 10;
const uint32 kRatCaughtPatch = 11;
const uint32 kItem21TakenPatch = 17;
const uint32 kTalkStripAChunk = 12;
const uint16 kTalkStripAImages = 8;
const uint32 kTalkStripBChunk = 13;
const uint16 kTalkStripBImages = 10;

const uint32 kStepMillis = 75;
const uint8 kBlinkIndex = 4;
// Region values above 6 are cleared from the walkable mask on each rebuild.
const uint8 kWalkableMaxRegion = 6;

// Scene-state masks the room answers.
const uint8 kStateTrap = 2;
const uint8 kStateItem21 = 3;
const uint8 kStatePlate = 4;

// Hotspot items whose colours the story reassigns.
const uint8 kHotspotItem21 = 3;
const uint8 kHotspotTrap = 4;
const uint8 kHotspotPlate = 5;
const uint8 kHotspotPlateSpot = 15;
const uint8 kHotspotBait = 16;
const uint8 kHotspotVuv = 2;
/** Item 4's walk-to and facing points, copied over item 5's once the trap is baited. */
const uint32 kTrapWalkTo = SceneHotspotTable::kMetadataWalkTo + 4 * kHotspotTrap;
// Item 5's four bytes follow item 4's directly in each table, so the copy goes from each offset to
// that offset + 4.
const uint32 kTrapFacePoint = SceneHotspotTable::kMetadataFacePoints + 4 * kHotspotTrap;

// Speech.
const uint16 kVuvX = 784;
const uint16 kSpeakerX = 788;
const uint16 kSpeechY = 138;
const uint8 kVuvColour[3] = {63, 63, 63};
const uint8 kSpeakerColour[3] = {48, 63, 0};
const uint8 kVuvGroup = 0;
const uint8 kSpeakerGroup = 1;
const uint8 kChatterGroup = 2;
const uint8 kChatterTag = 1;
const uint8 kAnswerTag = 2;
const uint8 kRescueTag = 3;
const uint16 kChatterLine = 42;
const uint8 kAnswerVariant = 4;
const uint8 kRareChatterVariant = 3;
// Four completed chatter lines, or one with the rare variant 3, make the player answer.
const uint8 kChatterLinesBeforeAnswer = 4;
const uint8 kRonPlayerGroup = 98;
const uint8 kRonGroup = 99;
const uint8 kRescuePlayerGroup = 96;
const uint8 kRescueSpeakerGroup = 97;
// In kRescueDialogue only row 74, kRescueLockedChoice, has reply 8, so winning needs the choice
// that item 34 unlocks.
const uint8 kRescueWinningReply = 8;
// In kRonDialogue only the row at index 0 has reply 4, so that choice leads to the curtain and
// state 6075.
const uint8 kRonLeavingReply = 4;

const uint8 kHookTransferTalk = 1;

// Nine steps over five images, with the last image held for five steps.
const uint8 kOverlay315Frames[] = {0, 1, 2, 3, 4, 4, 4, 4, 4};
// Plays the eleven images backwards from 10 to 0 and holds image 0 for one extra step.
const uint8 kTransferFrames[] = {0, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0, 0};

/** The plate removal: the reach, the lifting (its middle five times) and the hand going back. */
struct PlateRemovalFrames {
	// The constructor fills 15 + 5 x 4 + 1 + 14 + 1 = 51 entries, exactly the array's size, so
	// changing a loop means changing the size too.
	uint8 frames[51];
	PlateRemovalFrames() {
		static const uint8 kStart[] = {0, 17, 16, 15, 14, 13, 7, 6, 5, 18, 1, 1, 2, 3, 2};
		uint32 n = 0;
		for (uint8 image : kStart)
			frames[n++] = image;
		for (int repeat = 0; repeat < 5; repeat++)
			for (uint8 image : {1, 2, 3, 2})
				frames[n++] = image;
		frames[n++] = 1;
		for (uint8 image = 4; image <= 17; image++)
			frames[n++] = image;
		frames[n++] = 0;
	}
};
const PlateRemovalFrames kPlateRemovalFrames;

/** Frames of a strip that count up from 0 to `top`, then `middle`, then back down to 0 from `down`. */
template <uint32 N>
struct UpAndDownFrames {
	uint8 frames[N];
	// N must equal (top + 1) + the length of middle + (down + 1), since the writes have no bound;
	// e.g. trap baiting gives 24 + 2 + 17 = 43.
	UpAndDownFrames(uint8 top, std::initializer_list<uint8> middle, uint8 down) {
		uint32 n = 0;
		for (uint8 image = 0; image <= top; image++)
			frames[n++] = image;
		for (uint8 image : middle)
			frames[n++] = image;
		for (int image = down; image >= 0; image--)
			frames[n++] = (uint8)image;
	}
};
const UpAndDownFrames<43> kTrapBaitingFrames(23, {22, 21}, 16);
// The capture gives 18 + 16 + 18 = 52 frames and the rat pickup 18 + 7 + 23 = 48.
const UpAndDownFrames<52> kCaptureFrames(17, {17, 18, 19, 20, 21, 20, 19, 18, 17, 18, 19, 20, 21, 20, 19, 18}, 17);
const UpAndDownFrames<48> kRatPickupFrames(17, {17, 18, 19, 20, 21, 22, 23}, 22);
// The run into the trap ends on image 16, the same image later drawn for the caught rat, so the
// still frame continues where the overlay stops.
const uint8 kRatIntoTrapFrames[] = {0, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};

// Index = choice + 7 x (10 x level + menu); text, reply, navigation, next menu, effect.
const RoomDialogueRow kRonDialogue[] = {
    {0, 4, 4, 0, 0, 1}, {1, 1, 1, 3, 0, 1}, {2, 2, 2, 3, 0, 1}, {3, 3, 3, 3, 0, 1}, {4, 5, 5, 3, 0, 1},
    {5, 6, 6, 0, 0, 1},
};
// Index 74 = 4 + 7 x (10 x 1 + 0), which is choice 4 of menu 0 on level 1.
const uint16 kRescueLockedChoice = 4 + 7 * 10;
const RoomDialogueRow kRescueDialogue[] = {
    {0, 0, 1, 3, 0, 1},   {1, 1, 2, 3, 0, 1},    {2, 2, 3, 3, 0, 1},   {3, 3, 4, 3, 0, 1},
    {4, 4, 5, 1, 0, 1},   {5, 5, 255, 0, 0, 1},  {70, 6, 7, 3, 0, 1},  {71, 8, 9, 3, 0, 1},
    {72, 10, 11, 3, 0, 1}, {73, 11, 12, 3, 0, 1}, {74, 7, 8, 0, 0, 1}, {75, 9, 10, 2, 0, 1},
};

// The ids handled by the switch in dispatchCustomSceneAction are absent from this table.
const RoomRemark kRemarks[] = {{301, 1},  {302, 2},  {304, 3},  {306, 5},  {307, 6},  {310, 9},  {311, 10},
                               {312, 11}, {313, 12}, {314, 13}, {318, 17}, {319, 18}, {320, 19}, {321, 20},
                               {322, 21}, {323, 22}, {324, 23}, {325, 24}, {329, 28}, {331, 30}, {332, 31},
                               {333, 32}, {334, 33}, {336, 35}, {337, 36}};

// Each overlay here steps at 75 ms, the same pace as the blink, chatter and rat timers.
ActionOverlaySpec overlay(uint32 chunk, uint32 images, const uint8 *frames, uint32 count) {
	return ActionOverlaySpec(chunk, images, frames, count, kStepMillis);
}

} // namespace

// Ten frames for each strip, indexed by _talkStripAFrame and _talkStripBFrame. When drawn, an
// index of 10 or more falls back to image 0 for strip A and image 5 for strip B.
const uint8 Scene7100::kTalkStripAFrames[10] = {0, 1, 2, 3, 4, 5, 6, 7, 6, 5};
const uint8 Scene7100::kTalkStripBFrames[10] = {5, 6, 7, 8, 9, 4, 3, 2, 1, 0};
// Sixteen entries, one for each value 0 to 15 that _ratFrame takes during the first run.
const uint8 Scene7100::kRatFirstRunFrames[16] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 17, 18, 19};
// Indexed by the transfer overlay's frame, clamped to 12.
const uint8 Scene7100::kTransferTalkFrames[13] = {0, 0, 0, 0, 0, 5, 6, 7, 6, 5, 6, 5, 0};
// The items Vuv receives, e.g. a held item 20 becomes item 97 and item 33 becomes item 101.
const uint8 Scene7100::kTransferredItemsForRon[14] = {97, 99, 100, 3, 16, 40, 45, 55, 65, 72, 86, 90, 96, 101};

Scene7100::Scene7100(VelmoraEngine *engine)
    : PlayableScene(engine, [] {
	      PlayableSceneConfig config(kRoom, SceneResourceLayout{21, 5, 20}, SceneViewport{168, 0, 168}, kPose);
	      config.skipsPreviewBeforeEntry = true;
	      return config;
      }()) {}

Scene7100::~Scene7100() {}

// --- Preview, entries and the loop -----------------------------------------------------------

void Scene7100::initializeCustomPreviewState() {
	// The overlay, the speech animation, the timers and the rat state are all reset before the
	// pose is set.
	_overlayPlayer.reset();
	_speech.primaryLeftTalking = false;
	_speech.primaryLeftElapsedMs = 0;
	_speech.primaryTalking = false;
	_speech.primaryElapsedMs = 0;
	_speech.primaryGroup = SpeechController::kNoGroup;
	_speech.faceFrame = 0;
	_blinkMillis = _chatterMillis = _ratMillis = 0;
	_ambientPreviousMusicCue = 0;
	// The rescue state 7101 starts with strip B showing and the actor at the arrival pose.
	const bool rescue = currentRoomState(*this) == kRescueState;
	_talkStrip = rescue ? 1 : 0;
	_talkStripAFrame = _talkStripBFrame = 0;
	_ratPhase = kRatBeforeFirstRun;
	_ratFrame = 0;
	// 0xFF matches no variant, so the first chatter may pick any variant.
	_lastChatterVariant = 0xFF;
	_completedChatterLines = 0;
	_idleAnimationSuspended = _conversationRunning = _chatterVariant3Used = false;
	const SceneActorPose &pose = rescue ? kRescueArrivalPose : kPose;
	setActiveActorPose(pose.x, pose.y, pose.facing, 0);
	// Scratch flags are cleared before the full rebuild (code 255), which applies every
	// flag-driven patch and remap.
	memset(_roomScratchFlags, 0, sizeof(_roomScratchFlags));
	applySceneStateToHotspotsAndPatches(255);
}

void Scene7100::runCustomEntrySequence() {
	if (currentRoomState(*this) == kRescueState) {
		runRescueEntrySequence();
		return;
	}
	setActiveActorPose(kPose.x, kPose.y, kPose.facing, 0);
	drawPlayableComposite();
	runCurtainRevealFromBlack();
}

void Scene7100::prepareCustomGameplayLoop() {
	// Timers restart at zero when the loop starts, so time spent in the entry does not turn into a
	// burst of steps.
	_blinkMillis = _chatterMillis = _ratMillis = 0;
}

void Scene7100::advanceCustomGameplayLoop(uint32 elapsedMs) {
	advanceBlink(elapsedMs);
	advanceChatter(elapsedMs);
	advanceEnvironmentFrame(elapsedMs);
}

void Scene7100::advanceBlink(uint32 elapsedMillis) {
	// There is no blink while the strip talks or while an animation has taken the strip over.
	if (_speech.primaryTalking || _idleAnimationSuspended)
		return;
	// Each full 75 ms step either ends a blink (index 4 back to 0) or starts one when
	// roomRandom(14) returns 0. The remainder carries over, e.g. 160 ms gives two steps and keeps
	// 10.
	for (_blinkMillis += elapsedMillis; _blinkMillis >= kStepMillis; _blinkMillis -= kStepMillis) {
		uint8 &index = _talkStrip == 0 ? _talkStripAFrame : _talkStripBFrame;
		if (index == kBlinkIndex)
			index = 0;
		else if (roomRandom(*this, 14) == 0)
			index = kBlinkIndex;
	}
}

bool Scene7100::blockingWalkActive() const {
	// A walk the player asked for runs as a concurrent path; a scripted walk steps the actor itself.
	return _activeActorWalking && !_concurrentPathActive;
}

bool Scene7100::chatterAllowed() const {
	return !_realtimeSpeech.active && _talkStrip == 0 && !_speech.primaryTalking && !_idleAnimationSuspended &&
	       !_conversationRunning && !blockingWalkActive() && !_speech.secondaryOverlay.visible &&
	       !_speech.primaryOverlay.visible;
}

void Scene7100::advanceChatter(uint32 elapsedMillis) {
	_chatterMillis += elapsedMillis;
	if (_chatterMillis < kStepMillis)
		return;
	// Only one roll is made per call however many steps passed: 200 ms leaves 200 mod 75 = 50 for
	// the next call.
	_chatterMillis %= kStepMillis;
	// A line starts only when roomRandom(99) returns 0 and nothing else is speaking, walking or
	// animating.
	if (!chatterAllowed() || roomRandom(*this, 99) != 0)
		return;
	uint8 variant;
	do {
		// Draws again until the variant differs from the last one. After the rare variant 3 has
		// been used, the bound falls from 3 to 2.
		variant = (uint8)roomRandom(*this, _chatterVariant3Used ? 2 : 3);
	} while (variant == _lastChatterVariant);
	if (variant == kRareChatterVariant)
		_chatterVariant3Used = true;
	_lastChatterVariant = variant;
	startRealtimePrimarySpeechLine(kChatterLine, variant, kVuvX, kSpeechY, kVuvColour[0], kVuvColour[1],
	                               kVuvColour[2], kChatterGroup, kChatterTag, 255);
}

void Scene7100::advanceEnvironmentFrame(uint32 elapsedMillis) {
	// While flag 399 is clear, the rat keeps its current phase and its timer does not advance.
	if (roomFlag(*this, kFlagRatRuns) == 0)
		return;
	for (_ratMillis += elapsedMillis; _ratMillis >= kStepMillis; _ratMillis -= kStepMillis) {
		switch (_ratPhase) {
		// The first run counts _ratFrame up to 15 and the second up to 12. Each run then passes to
		// the other run's resting phase, so the runs alternate.
		case kRatFirstRun:
			if (_ratFrame == 15)
				_ratPhase = kRatBeforeSecondRun;
			else
				_ratFrame++;
			break;
		case kRatSecondRun:
			if (_ratFrame == 12)
				_ratPhase = kRatBeforeFirstRun;
			else
				_ratFrame++;
			break;
		default:
			// A resting rat sets off now and then while the player stands clear of its way.
			if (_activeActorX > 360 && roomRandom(*this, 99) == 0) {
				// Stepping the phase back by two starts the run that this resting phase leads to,
				// from frame 0, with sample 24 at volume 25.
				_ratPhase -= 2;
				_ratFrame = 0;
				playRoomSample(*this, 24, 25);
			}
			break;
		}
	}
}

void Scene7100::realtimeSpeechEnded(uint8 line, bool completed) {
	// Only chatter lines (tag 1) that played to their end count toward the answer.
	if (line != kChatterTag || !completed)
		return;
	_completedChatterLines++;
	if (_completedChatterLines < kChatterLinesBeforeAnswer && _lastChatterVariant != kRareChatterVariant)
		return;
	// The count resets even when the answer is then skipped because the player is busy or the
	// cursor is not interactive.
	_completedChatterLines = 0;
	if (blockingWalkActive() || _speech.secondaryOverlay.visible || !_engine->cursor().isInteractive() ||
	    roomInterrupted(*this))
		return;
	// The player turns toward Vuv and answers.
	const SceneActionTarget target = _hotspotTable.actionTarget(kHotspotVuv);
	// When the actor stands on Vuv's walk-to point, Vuv's set facing is used; anywhere else the
	// facing is worked out toward Vuv's face point.
	const uint8 facing = target.walkTo == ScenePoint(_activeActorX, _activeActorY)
	                         ? target.facing
	                         : calculateFacingTowardPoint(_activeActorX, _activeActorY, target.facePoint.x,
	                                                      target.facePoint.y);
	setActiveActorPose(_activeActorX, _activeActorY, facing, 0);
	startRealtimeSecondarySpeechLine(kChatterLine, kAnswerVariant, kAnswerTag);
}

AmbientAudioProfile Scene7100::ambientAudioProfile() const {
	return createLoopingAmbientAudioProfile(50);
}

void Scene7100::handleAnimationFrameHook(uint8 hook, uint32 frame) {
	if (hook != kHookTransferTalk)
		return;
	_talkStrip = 0;
	// The frame is clamped to 12, the last index of the 13-entry table, so later frames keep image
	// 0.
	_talkStripAFrame = kTransferTalkFrames[MIN<uint32>(frame, 12)];
}

// Group 1 drives strip B and every other group drives strip A. Frames above 9 are clamped to fit
// the ten-entry tables.
void Scene7100::setPrimarySpeechAnimationFrame(uint8 group, uint8 frame) {
	if (group == kSpeakerGroup) {
		_talkStrip = 1;
		_talkStripBFrame = MIN<uint8>(frame, 9);
	} else {
		_talkStrip = 0;
		_talkStripAFrame = MIN<uint8>(frame, 9);
	}
}

// --- Drawing and the room's state -------------------------------------------------------------

void Scene7100::drawCustomComposite(bool drawActor, uint8 facing, uint8 cel, int x, int y, bool drawFace,
                                    uint8 faceFacing, uint8 faceFrame, int faceX, int faceY, uint8) {
	Graphics::ManagedSurface &composite = _surfaces.sceneFramebuffer;
	// Draw order: base, talk strip, caught rat, overlay behind the actor, the actors, replacement
	// or top overlay, foreground, running rat, and last the in-front overlay.
	copyBaseFramebufferToSceneFramebuffer();
	if (_talkStrip == 0)
		drawArenaStripFrame(*this, kTalkStripAChunk, kTalkStripAImages,
		                    _talkStripAFrame < 10 ? kTalkStripAFrames[_talkStripAFrame] : 0, composite);
	else
		drawArenaStripFrame(*this, kTalkStripBChunk, kTalkStripBImages,
		                    _talkStripBFrame < 10 ? kTalkStripBFrames[_talkStripBFrame] : 5, composite);
	if (_ratPhase == kRatCaught)
		drawArenaStripFrame(*this, kRatFirstRunChunk, kRatFirstRunImages, kRatInTrapImage, composite);
	const auto drawOverlayOf = [this](bool wanted) {
		if (_overlayPlayer.active && wanted)
			drawActionOverlayLayer();
	};
	drawOverlayOf(_overlayPlayer.stratum == kSceneStratumBehindActor);
	drawActiveAndSecondaryActorFrames(drawActor, facing, cel, x, y, drawFace, faceFacing, faceFrame, faceX, faceY, -1);
	drawOverlayOf(_overlayPlayer.stratum == kSceneStratumActorReplacement ||
	              _overlayPlayer.stratum == kSceneStratumTop);
	// The foreground is chosen by the x passed in, not by _activeActorX.
	drawArenaBlockList(*this, x <= kLeftForegroundMaxX ? kLeftForegroundChunk : kRightForegroundChunk, composite);
	if (_ratPhase == kRatFirstRun)
		drawArenaStripFrame(*this, kRatFirstRunChunk, kRatFirstRunImages,
		                    _ratFrame < 16 ? kRatFirstRunFrames[_ratFrame] : 0, composite);
	else if (_ratPhase == kRatSecondRun)
		drawArenaStripFrame(*this, kRatSecondRunChunk, kRatSecondRunImages, _ratFrame <= 12 ? _ratFrame : 0,
		                    composite);
	drawOverlayOf(_overlayPlayer.stratum == kSceneStratumInFrontOfActor);
}

bool Scene7100::applyCustomSceneStateToHotspotsAndPatches(uint8 code) {
	// Only the trap, item 21, plate and full-rebuild codes change the room.
	if (code != kStateTrap && code != kStateItem21 && code != kStatePlate && code != 255)
		return true;
	if (!beginRoomStateRebuild(*this))
		return true;
	const uint8 trap = roomFlag(*this, kFlagTrap);
	// Flag 401 at 0 means item 21 was taken, and flag 402 set means the plate was taken.
	const bool item21Taken = roomFlag(*this, kFlagItem21InRoom) == 0;
	const bool plateTaken = roomFlag(*this, kFlagPlateTaken) != 0;
	RoomHotspotEdits edits(*this);
	// A trap value of 1 shows bait patch 10, and a value of 2 or more shows caught-rat patch 11.
	if (trap == kTrapBaited)
		edits.patch(kTrapBaitedPatch);
	else if (trap >= kTrapHoldsRat)
		edits.patch(kRatCaughtPatch);
	if (item21Taken)
		edits.patch(kItem21TakenPatch);
	if (plateTaken)
		edits.patch(kPlateTakenPatch);
	// Trap 0 removes bait item 16 and keeps trap item 4, while trap 1 or 2 maps both to item 5.
	// Plate spot 15 answers as item 5 until the plate is taken, and item 5 itself then disappears.
	remapRoomHotspotItems(*this, [&](uint8 item) -> uint8 {
		switch (item) {
		case kHotspotBait:
			return trap == 0 ? 0 : kHotspotPlate;
		case kHotspotTrap:
			return trap == 0 ? kHotspotTrap : kHotspotPlate;
		case kHotspotItem21:
			return item21Taken ? 0 : kHotspotItem21;
		case kHotspotPlateSpot:
			return plateTaken ? kHotspotPlateSpot : kHotspotPlate;
		case kHotspotPlate:
			return plateTaken ? 0 : kHotspotPlate;
		default:
			return item;
		}
	});
	// Once the trap is baited item 5 is approached as the trap is; the loaded metadata keeps the copy.
	Common::Array<byte> &metadata = _resources.metadata;
	if (trap != 0) {
		// Eight bytes must fit from each offset, so that both item 4's source and item 5's target
		// lie inside the metadata.
		for (uint32 from : {kTrapWalkTo, kTrapFacePoint})
			if (metadata.size() > from + 7)
				memmove(&metadata[from + 4], &metadata[from], 4);
	}
	// The mask is copied fresh from the region table before trimming, so each rebuild starts from
	// the loaded regions.
	_surfaces.walkableMask = _surfaces.regionTable;
	for (byte &region : _surfaces.walkableMask)
		if (region > kWalkableMaxRegion)
			region = 0;
	// The table is reloaded last, after the palette-mask remaps and the metadata copies above.
	_hotspotTable.load(_surfaces.workingPaletteMask, metadata, _textStore.stageSmallRows());
	return true;
}

// --- Curtains ----------------------------------------------------------------------------------

void Scene7100::runCurtainClearToBlack() {
	// The room palette is blacked out after the curtain closes.
	runCurtainCloseToBlack(*this);
	blackOutRoomPalette(*this);
}

bool Scene7100::runCurtainRevealFromBlack() {
	return Velmora::runCurtainRevealFromBlack(*this);
}

// --- Actions -----------------------------------------------------------------------------------

bool Scene7100::dispatchCustomSceneAction(uint16 actionId) {
	// The trap state picks the variants: action 308 says variant 1 once the trap is baited or
	// holds the rat, and action 309 says variant 0, 1 or 2 by trap value, clamped at 2.
	const uint8 trap = roomFlag(*this, kFlagTrap);
	switch (actionId) {
	case 303:
		runRonDialogue();
		return true;
	case 305:
		handlePickupItem15();
		return true;
	case 308:
		beginSecondarySpeechLine(7, trap != 0 ? 1 : 0);
		return true;
	case 309:
		beginSecondarySpeechLine(8, MIN<uint8>(trap, 2));
		return true;
	case 315:
		handleActionHandler315();
		return true;
	case 326:
		handlePlateOnMousetrap();
		return true;
	case 327:
		handleCaptureRat();
		return true;
	case 328:
		handleRemovePlate();
		return true;
	case 330:
		beginSecondarySpeechLine(29, (uint8)roomRandom(*this, 1));
		return true;
	case 335:
		beginSecondarySpeechLine(34, (uint8)roomRandom(*this, 1));
		return true;
	case 340:
		handleInventoryTransferAction();
		return true;
	default:
		return playRoomRemark(*this, kRemarks, ARRAYSIZE(kRemarks), actionId);
	}
}

// The frame events of the baiting and capture overlays may already have set the flag and rebuilt;
// the equality check skips a second rebuild.
void Scene7100::commitTrapState(uint8 trap) {
	// Escape may have ended the overlay before the frame that sets the trap: it is set all the same.
	if (roomFlag(*this, kFlagTrap) == trap)
		return;
	roomFlag(*this, kFlagTrap) = trap;
	applySceneStateToHotspotsAndPatches(kStateTrap);
}

void Scene7100::handlePickupItem15() {
	ActionOverlaySpec spec = overlay(16, 12, nullptr, 0);
	// The pickup overlay ends on its first frame.
	spec.endsOnFirstFrame = true;
	BlockingSequence sequence(*this);
	sequence.secondarySpeech(4, 0).actorReplacement(spec);
	// The item is taken only when play goes on after the pickup.
	if (!sequence.canFinalize())
		return;
	// Flag 401 is cleared before the scene-state patch, because the rebuild for code 3 reads it to
	// cover the spot and remove hotspot item 3.
	addInventoryItem(kItem21);
	sequence.sound(1, 100);
	roomFlag(*this, kFlagItem21InRoom) = 0;
	sequence.framebufferPatch(kStateItem21);
}

void Scene7100::handleActionHandler315() {
	stopRealtimeSpeech();
	beginSecondarySpeechLine(14, 0);
	vuvSays(14, 1);
	ActionOverlaySpec spec = overlay(14, 5, kOverlay315Frames, sizeof(kOverlay315Frames));
	AnimationFrameEvent sample = sampleFrameEvent(4, 15, 75, false);
	spec.frameEvents.push_back(sample);
	BlockingSequence sequence(*this);
	sequence.actorReplacement(spec).stopSound();
	// The curtain closes only if the sequence still runs, and state 6072 follows only if the
	// sequence can finalize.
	if (sequence.canRun())
		runCurtainClearToBlack();
	if (sequence.canFinalize())
		setRoomState(*this, 6072);
}

void Scene7100::handlePlateOnMousetrap() {
	if (_ratPhase == kRatBeforeSecondRun) {
		beginSecondarySpeechLine(25, 1);
		return;
	}
	ActionOverlaySpec spec = overlay(19, 24, kTrapBaitingFrames.frames, sizeof(kTrapBaitingFrames.frames));
	// At step 24 the trap flag becomes 1 and the trap state is rebuilt, so the bait appears during
	// the animation.
	spec.frameEvents.push_back(commitByteFrameEvent(24, &roomFlag(*this, kFlagTrap), kTrapBaited));
	spec.frameEvents.push_back(sceneStateFrameEvent(24, kStateTrap));
	BlockingSequence sequence(*this);
	sequence.secondarySpeech(25, 0).actorReplacement(spec);
	if (!sequence.canFinalize())
		return;
	commitTrapState(kTrapBaited);
	removeInventoryItem(kItemPlate);
	sequence.sound(1, 100);
	// Clearing flag 399 stops advanceEnvironmentFrame, so the rat keeps whatever phase it is in.
	roomFlag(*this, kFlagRatRuns) = 0;
}

void Scene7100::handleCaptureRat() {
	ActionOverlaySpec capture = overlay(19, 24, kCaptureFrames.frames, sizeof(kCaptureFrames.frames));
	// Step 31 sets the trap to 2 and rebuilds, which shows the caught-rat patch.
	capture.frameEvents.push_back(commitByteFrameEvent(31, &roomFlag(*this, kFlagTrap), kTrapHoldsRat));
	capture.frameEvents.push_back(sceneStateFrameEvent(31, kStateTrap));
	BlockingSequence sequence(*this);
	sequence.secondarySpeech(26, 0).actorReplacement(capture);
	if (!sequence.canFinalize())
		return;
	commitTrapState(kTrapHoldsRat);
	// The actor steps to (360, 408), then the rat runs into the trap with sample 22 at step 14,
	// but only while the sequence still runs.
	sequence.actorPath(SceneActorPose{360, 408, 4}, 0, false);
	if (sequence.canRun()) {
		ActionOverlaySpec intoTrap = overlay(kRatFirstRunChunk, kRatFirstRunImages, kRatIntoTrapFrames,
		                                     sizeof(kRatIntoTrapFrames));
		intoTrap.frameEvents.push_back(sampleFrameEvent(14, 22, 100, false));
		runSceneOverlay(intoTrap);
	}
	if (!sequence.canFinalize())
		return;
	// kRatCaught makes drawCustomComposite keep image 16 in the trap while the actor walks to it.
	_ratPhase = kRatCaught;
	sequence.secondarySpeech(26, 1).actorPath(SceneActorPose{173, 379, 5}, 0, false).secondarySpeech(16, 0);
	ActionOverlaySpec pickup = overlay(20, 24, kRatPickupFrames.frames, sizeof(kRatPickupFrames.frames));
	// Step 24 of the pickup sets _ratPhase to kRatTaken, which takes the caught rat out of the
	// drawing.
	pickup.frameEvents.push_back(commitByteFrameEvent(24, &_ratPhase, kRatTaken));
	sequence.actorReplacement(pickup);
	if (!sequence.canFinalize())
		return;
	_ratPhase = kRatTaken;
	addInventoryItem(kItemRat);
	sequence.sound(1, 100).secondarySpeech(15, 0);
}

void Scene7100::handleRemovePlate() {
	// A trap that is baited or holds the rat blocks the removal with generic action 18. Flag 6
	// must also equal 9, or generic action 23 answers.
	if (roomFlag(*this, kFlagTrap) != 0) {
		dispatchGenericSceneAction(18);
		return;
	}
	if (roomFlag(*this, kFlagPlateAllowed) != kPlateAllowedValue) {
		dispatchGenericSceneAction(23);
		return;
	}
	ActionOverlaySpec spec = overlay(18, 19, kPlateRemovalFrames.frames, sizeof(kPlateRemovalFrames.frames));
	// Step 36 sets flag 402 and rebuilds code 4; the check after the sequence repeats this only if
	// the flag is still clear.
	spec.frameEvents.push_back(commitByteFrameEvent(36, &roomFlag(*this, kFlagPlateTaken), 1));
	spec.frameEvents.push_back(sceneStateFrameEvent(36, kStatePlate));
	BlockingSequence sequence(*this);
	sequence.actorReplacement(spec);
	if (!sequence.canFinalize())
		return;
	if (roomFlag(*this, kFlagPlateTaken) == 0) {
		roomFlag(*this, kFlagPlateTaken) = 1;
		applySceneStateToHotspotsAndPatches(kStatePlate);
	}
	addInventoryItem(kItemPlate);
	sequence.sound(1, 100).secondarySpeech(27, 0);
	if (sequence.canFinalize())
		dispatchGenericSceneAction(19);
}

void Scene7100::handleInventoryTransferAction() {
	const uint8 held = heldItem();
	if (held < kFirstTransferItem || held > kLastTransferItem) {
		beginSecondarySpeechLine(35, 0);
		return;
	}
	stopRealtimeSpeech();
	// The blink is suspended and strip A reset, so the hook alone drives Vuv's face during the
	// hand-over.
	_idleAnimationSuspended = true;
	_talkStrip = 0;
	_talkStripAFrame = 0;
	ActionOverlaySpec spec = overlay(15, 11, kTransferFrames, sizeof(kTransferFrames));
	// The hook runs on every frame and sets strip A from kTransferTalkFrames by frame index.
	AnimationFrameEvent talk = hookFrameEvent(-1, kHookTransferTalk);
	talk.everyFrame = true;
	spec.frameEvents.push_back(talk);
	BlockingSequence sequence(*this);
	sequence.secondarySpeech(39, 0).actorReplacement(spec);
	// The idle animation comes back even if the hand-over was cut short.
	_idleAnimationSuspended = false;
	_talkStripAFrame = 0;
	// The item changes hands only when play goes on after the hand-over.
	if (!sequence.canFinalize())
		return;
	GameplayState &game = _engine->gameplayState();
	// The held item leaves Raz's inventory and Vuv gets the mapped one, e.g. a held item 22 gives
	// item 100.
	game.removeInventoryItem(kOwnerRaz, held);
	game.addInventoryItem(kOwnerVuv, kTransferredItemsForRon[held - kFirstTransferItem]);
	sequence.sound(1, 100);
}

// --- Conversations -----------------------------------------------------------------------------

void Scene7100::vuvSays(uint16 textId, uint8 variant) {
	beginPrimarySpeechLineWithAnimationGroup(textId, variant, kVuvX, kSpeechY, kVuvColour[0], kVuvColour[1],
	                                         kVuvColour[2], kVuvGroup);
}

void Scene7100::speakerSays(uint8 variant) {
	// The text group is 97 and the variant chooses the line; group 1 makes the speech drive strip
	// B.
	beginPrimarySpeechLineWithAnimationGroup(kRescueSpeakerGroup, variant, kSpeakerX, kSpeechY, kSpeakerColour[0],
	                                         kSpeakerColour[1], kSpeakerColour[2], kSpeakerGroup);
}

void Scene7100::initializeRonDialogueRecords(Common::Array<DialogueChoiceRecord> &records) const {
	fillRoomDialogueRecords(records, kRonDialogue, ARRAYSIZE(kRonDialogue));
}

void Scene7100::initializeRescueDialogueRecords(Common::Array<DialogueChoiceRecord> &records) const {
	fillRoomDialogueRecords(records, kRescueDialogue, ARRAYSIZE(kRescueDialogue));
	// Choice 74 starts closed, and runRescueDialogue opens it when item 34 is held.
	records[kRescueLockedChoice].isAvailable = 0;
}

void Scene7100::runRonDialogue() {
	stopRealtimeSpeech();
	Common::Array<DialogueChoiceRecord> records;
	initializeRonDialogueRecords(records);
	beginSecondarySpeechLine(kRonPlayerGroup, 0);
	vuvSays(kRonGroup, 0);
	_conversationRunning = true;
	uint32 chosen = 0;
	RoomConversationHooks hooks;
	hooks.playerSays = [this](uint8 textId) { beginSecondarySpeechLine(kRonPlayerGroup, textId); };
	hooks.otherSays = [this](uint8 reply, uint8) { vuvSays(kRonGroup, reply); };
	// Remembers the last chosen index for farewell and accepts only effect 1, which every row of
	// both tables carries.
	hooks.runEffect = [&chosen](uint8 effect, uint32 index) {
		chosen = index;
		return effect == 1;
	};
	hooks.farewell = [&]() {
		// Any last choice other than the reply-4 row ends the talk without leaving the room.
		if (dialogueReplyTextId(records[chosen]) != kRonLeavingReply)
			return;
		runCurtainClearToBlack();
		// The player leaves only when play goes on after the curtain.
		if (!roomInterrupted(*this))
			setRoomState(*this, 6075);
	};
	hooks.goodbye = [this]() {
		beginSecondarySpeechLine(kRonPlayerGroup, 6);
		vuvSays(kRonGroup, 6);
	};
	runRoomConversation(*this, kRonPlayerGroup, records, hooks);
	_conversationRunning = false;
}

bool Scene7100::runRescueDialogue() {
	Common::Array<DialogueChoiceRecord> records;
	initializeRescueDialogueRecords(records);
	const GameplayState &game = _engine->gameplayState();
	// The locked choice opens when the current owner, at most kOwnerRaz, holds item 34.
	if (game.inventoryOwner <= kOwnerRaz && game.holdsInventoryItem(game.inventoryOwner, kItemRescue))
		records[kRescueLockedChoice].isAvailable = 1;
	_conversationRunning = true;
	uint32 chosen = 0;
	bool won = false;
	RoomConversationHooks hooks;
	hooks.playerSays = [this](uint8 textId) { beginSecondarySpeechLine(kRescuePlayerGroup, textId); };
	hooks.otherSays = [this](uint8 reply, uint8) { speakerSays(reply); };
	hooks.runEffect = [&chosen](uint8 effect, uint32 index) {
		chosen = index;
		return effect == 1;
	};
	// Winning means the last choice's reply was 8, which only the locked choice 74 gives.
	hooks.farewell = [&]() { won = dialogueReplyTextId(records[chosen]) == kRescueWinningReply; };
	hooks.goodbye = [this]() { beginSecondarySpeechLine(kRescuePlayerGroup, 5); };
	runRoomConversation(*this, kRescuePlayerGroup, records, hooks);
	_conversationRunning = false;
	// A won talk still counts as lost if the room was interrupted.
	return won && !roomInterrupted(*this);
}

// --- The rescue entry --------------------------------------------------------------------------

void Scene7100::waitForRescueLine() {
	// Polls every 50 ms while a line tagged 3 plays. A true result from waitSceneMillis stops the
	// line and ends the wait.
	while (_realtimeSpeech.active && _realtimeSpeech.lineByte == kRescueTag) {
		if (waitSceneMillis(50, true)) {
			stopRealtimeSpeech();
			return;
		}
	}
}

void Scene7100::runRescueEntrySequence() {
	drawPlayableComposite();
	// A true result from the reveal ends the entry before any speech.
	if (runCurtainRevealFromBlack())
		return;
	_talkStrip = 1;
	startRealtimePrimarySpeechLine(kRescueSpeakerGroup, 0, kSpeakerX, kSpeechY, kSpeakerColour[0],
	                               kSpeakerColour[1], kSpeakerColour[2], kSpeakerGroup, kRescueTag, 255);
	// The speaker's line runs in real time while the actor walks in, and the dialogue waits until
	// the line has ended.
	runEntryPath(kRescueArrivalPose.x, kRescueArrivalPose.y, kRescueArrivalPose.facing, kPose.x, kPose.y);
	waitForRescueLine();
	if (roomInterrupted(*this))
		return;
	// A lost talk runs the failure only when the room was not interrupted, and an interrupted talk
	// runs neither.
	if (runRescueDialogue())
		runRescueSuccess();
	else if (!roomInterrupted(*this))
		runRescueFailure();
}

void Scene7100::runRescueSuccess() {
	_idleAnimationSuspended = true;
	// Strip B shows images 4 to 9, one per 75 ms step. A true wait result stops early, and the
	// interruption check then returns before the curtain.
	for (uint8 frame = 4; frame <= 9; frame++) {
		_talkStrip = 1;
		_talkStripBFrame = frame;
		if (waitSceneMillis(kStepMillis, true))
			break;
	}
	_idleAnimationSuspended = false;
	if (roomInterrupted(*this))
		return;
	runCurtainClearToBlack();
	if (roomInterrupted(*this))
		return;
	// These flag writes come after the curtain, so an interrupted curtain leaves them unchanged.
	roomFlag(*this, 249) = 0;
	roomFlag(*this, 246) = 0;
	roomFlag(*this, 250) = 1;
	setRoomState(*this, 6074);
}

void Scene7100::runRescueFailure() {
	_talkStrip = 1;
	startRealtimePrimarySpeechLine(kRescueSpeakerGroup, 6, kSpeakerX, kSpeechY, kSpeakerColour[0],
	                               kSpeakerColour[1], kSpeakerColour[2], kSpeakerGroup, kRescueTag, 255);
	// The speaker's variant 6 plays while the actor walks to (415, 388), and a 4 s pause follows
	// unless it is interrupted.
	walkActiveActorTo(415, 388, 4, 0, false);
	waitForRescueLine();
	if (roomInterrupted(*this) || waitSceneMillis(4000, false))
		return;
	// Strip A is reset and a frame presented before Vuv speaks.
	_talkStrip = 0;
	_talkStripAFrame = 0;
	drawPlayableComposite();
	presentFrame(nullptr, nullptr, true);
	// Two failures in a row use the two variants of Vuv's line and the answer.
	const uint8 variant = _engine->rescueEntryToggle() == 0 ? 1 : 0;
	// The toggle is stored on the engine, outside this scene object.
	_engine->setRescueEntryToggle(variant);
	startRealtimePrimarySpeechLine(40, variant, kVuvX, kSpeechY, kVuvColour[0], kVuvColour[1], kVuvColour[2],
	                               kVuvGroup, kRescueTag, 255);
	walkActiveActorTo(540, 369, 1, 0, false);
	waitForRescueLine();
	if (!roomInterrupted(*this))
		beginSecondarySpeechLine(41, variant);
}

} // namespace Velmora
