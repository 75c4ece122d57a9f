/*
 * Runs room 5040, the mine station with Karl. Actions from the hotspot table arrive through
 * dispatchCustomSceneAction, which plays speech lines and scripted clips and records each outcome
 * in room flags. After a flag changes, applySceneStateToHotspotsAndPatches is called so that
 * applyCustomSceneStateToHotspotsAndPatches rebuilds hotspot items, name rows and patches from
 * those flags. Karl's idle layer advances from the gameplay loop only while no speech, overlay or
 * scripted sequence is holding him, and scripts set _karlBusy for as long as they hold him. The
 * player enters by mine cart, by the special return after the pillbox exit, or on foot from
 * 246,233.
 */
#include "chapter5/scene5040.h"

#include "chapter5/chapter5_state.h"
#include "rooms/room_skeleton.h"
#include "velmora.h"

#include <cstring>

namespace Velmora {

namespace {

const uint16 kRoom = 5040;

const uint32 kForegroundChunk = 5;
const uint32 kKarlGonePatches[] = {6, 8};
const uint32 kHighForegroundChunk = 7; ///< over the actor while y < 312
const int kHighForegroundY = 312;
const uint32 kSpotChunk = 10;
const uint32 kSpotFrames = 13;
const uint32 kDowsingChunk = 11;
const uint32 kDowsingImages = 12;
const uint32 kPillboxChunk = 12;
const uint32 kPillboxFrames = 12;
const uint32 kReturnPatchChunk = 13;
const uint32 kReturnTakePatchChunk = 14;
const uint32 kReturnTakeChunk = 15;
const uint32 kReturnTakeFrames = 14;
// Clip frame at which the return-take patch is drawn.
const int32 kReturnTakePatchStep = 6;
const uint32 kNearForegroundChunk = 16;
const uint32 kCartChunk = 17;
const uint32 kCartFrames = 89;
const uint32 kCartFrameMillis = 40;
// Frame 50 of 89, where the cart stops: the rumble-off hook and the stop sample fire together.
const int32 kCartStopStep = 50;
const uint32 kClipFrameMillis = 75;
const uint32 kDowsingFrameMillis = 40;

// Room flags: 340 is Karl's place (0 station, 1 second post, 2 gone). 343 is the spot state (0
// untouched, 1 looked at, 2 sock taken, 3 looked at after the sock, 4 key taken). 345 is the
// special return (1 pending, 2 done).
const uint16 kFlagDowsingRod = 80;
const uint16 kFlagArrivalRemark = 339;
const uint16 kFlagKarlPlace = 340;
const uint16 kFlagKarlHere = 341;
const uint16 kFlagKarlWorking = 342;
const uint16 kFlagSpot = 343;
const uint16 kFlagTalked = 344;
const uint16 kFlagSpecialReturn = 345;

const uint8 kItemPillbox = 11;
const uint8 kItemDowsingRod = 55;
const uint8 kItemSock = 73;
const uint8 kItemReturnGift = 74;
const uint8 kItemKey = 75;
// Item names are stored as fixed rows of 41 bytes. Once Karl has been talked to, row 11 is copied
// over row 4.
const uint32 kItemNameRowBytes = 41;
const uint8 kKarlNameItem = 4, kKarlNameSource = 11;

const uint16 kStopSample = 22;
const uint16 kDepartureSample = 21;
const uint8 kFullVolume = 100;
const uint8 kDripChannel = 1;
const uint16 kDripSample = 12;
const uint8 kDripVolume = 10;

const int kCartX = 813, kCartY = 272;
const uint8 kStairsRegion = 7;

const uint16 kDowsingRodSwapped = 2;
const uint16 kSharedDowsingAction = 231;
const uint16 kSharedLookAction = 13;

/** The dowsing-rod swap: the hand goes out and back. */
const uint8 kKarlDowsingRodFrames[23] = {11, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0, 11};

/** A hotspot reassignment: colours whose loaded item is `from` name `to` (0 none). */
struct Remap {
	// Loaded item ids of hotspot colours, used as indices into a 256-entry table.
	uint8 from, to;
};

// One table per Karl place. At the second post, kPausing or kWorking is applied after
// kAtSecondPost and sets items 11 and 12.
const Remap kAtStation[] = {{3, 0}, {11, 0}, {12, 4}, {14, 4}, {15, 0}, {16, 0}, {17, 0}};
const Remap kAtSecondPost[] = {{3, 0}, {4, 0}, {14, 4}, {15, 4}, {16, 4}, {17, 0}};
const Remap kPausing[] = {{11, 6}, {12, 6}};
const Remap kWorking[] = {{11, 4}, {12, 0}};
const Remap kGone[] = {{4, 0}, {11, 0}, {12, 0}, {14, 0}, {15, 0}, {16, 3}, {17, 4}};

// Writes in table order, so a later entry for the same item wins.
template<size_t N>
void applyRemaps(uint8 (&map)[256], const Remap (&remaps)[N]) {
	for (const Remap &r : remaps)
		map[r.from] = r.to;
}

} // namespace

// Karl's talk frames start at 76, the base frame of animation group 1. Karl's layer is appended
// once, here.
Scene5040::Scene5040(VelmoraEngine *engine)
    : MineStation(engine, kRoom), _karlIdleElapsedMillis(0), _karlIdleStepMillis(0), _karlFrame(0),
      _karlIdleState(0), _karlLoopsLeft(0), _karlBusy(false), _karlTalkFrame(76), _karlPreviousTalkFrame(76) {
	appendKarlLayer();
}

AmbientAudioProfile Scene5040::ambientAudioProfile() const {
	return createMineAmbientAudioProfile(11, 5, 50);
}

// Starts from an identity map, where every loaded item keeps its id, and edits only the entries
// the flags call for. Example: Karl at the second post and working gives 11→4 and 12→0 from
// kWorking, plus 6→0, plus 5→0 if he is here, while 13 is left alone. Returns true on every path,
// including when the rebuild is refused.
bool Scene5040::applyCustomSceneStateToHotspotsAndPatches(uint8 code) {
	if (!beginRoomStateRebuild(*this))
		return true;
	const uint8 place = roomFlag(*this, kFlagKarlPlace);
	uint8 map[256];
	for (uint32 i = 0; i < 256; i++)
		map[i] = (uint8)i;
	RoomHotspotEdits edits(*this);
	if (place == 0) {
		applyRemaps(map, kAtStation);
	} else if (place == 1) {
		applyRemaps(map, kAtSecondPost);
		if (roomFlag(*this, kFlagKarlWorking) == 0)
			applyRemaps(map, kPausing);
		else
			applyRemaps(map, kWorking);
	} else if (place == 2) {
		applyRemaps(map, kGone);
		for (uint32 chunk : kKarlGonePatches)
			edits.patch(chunk);
	}
	// When Karl is present, items 5 and 13 are hidden, except that 13 stays while he is at the
	// second post.
	if (roomFlag(*this, kFlagKarlHere)) {
		map[5] = 0;
		if (place != 1)
			map[13] = 0;
	}
	if (roomFlag(*this, kFlagKarlWorking))
		map[6] = 0;
	const uint8 spot = roomFlag(*this, kFlagSpot);
	// Item 18 follows the spot state: 1 gives 9, 3 gives 10, and 0, 2 or 4 give 8.
	map[18] = spot == 1 ? 9 : spot == 3 ? 10 : 8;
	remapRoomHotspotItems(*this, [&map](uint8 loaded) { return map[loaded]; });
	Common::Array<byte> names = _textStore.stageSmallRows();
	// The copy runs only when the rows reach the end of row 11, which takes at least 12×41 = 492
	// bytes.
	if (roomFlag(*this, kFlagTalked) && names.size() >= (kKarlNameSource + 1) * kItemNameRowBytes)
		memcpy(&names[kKarlNameItem * kItemNameRowBytes], &names[kKarlNameSource * kItemNameRowBytes],
		       kItemNameRowBytes);
	if (roomFlag(*this, kFlagSpecialReturn) == 1)
		edits.patch(kReturnPatchChunk);
	finishRoomStateRebuild(*this, names);
	// With restored content, a relation handler is registered for the dowsing rod that leads to
	// action 320.
	if (_engine->restoredContentEnabled())
		_hotspotTable.setRelationActionHandler(kItemDowsingRod, 4, 2, 320);
	return true;
}

// Places the actor where the matching path of runCustomEntrySequence begins. A pending special
// return starts by the cart at y 300, a cart arrival starts at the cart, and otherwise the actor
// starts at 246,233 facing 2.
void Scene5040::initializeCustomPreviewState() {
	initializeDefaultPreviewState();
	resetAnimationLayers();
	applySceneStateToHotspotsAndPatches(255);
	if (roomFlag(*this, kFlagSpecialReturn) == 1)
		setActiveActorPose(kCartX, 300, 4, 0);
	else if (currentRoomState(*this) == kRoom)
		setActiveActorPose(kCartX, kCartY, 4, 0);
	else
		setActiveActorPose(246, 233, 2, 0);
}

void Scene5040::drawCustomActorForegroundComposite(int actorX, int actorY, uint8 region) {
	Graphics::ManagedSurface &scene = _surfaces.sceneFramebuffer;
	// The high foreground covers the actor only while he is above y 312. The other two block lists
	// are always drawn, in this order.
	if (actorY < kHighForegroundY)
		drawArenaBlockList(*this, kHighForegroundChunk, scene);
	drawArenaBlockList(*this, kForegroundChunk, scene);
	drawArenaBlockList(*this, kNearForegroundChunk, scene);
}

bool Scene5040::customizeRouteFinal(uint8 currentRegion, uint8 targetRegion, const ActorPathBuildState &state,
                                    int targetX, int targetY, int &requestedFacing, bool &restoreStepDeltas) {
	// Only in the stairs region is the final facing forced to 5. Returning false elsewhere keeps
	// the default route ending.
	if (currentRegion != kStairsRegion)
		return false;
	requestedFacing = 5;
	return true;
}

void Scene5040::advanceCustomGameplayLoop(uint32 elapsedMs) {
	ensureAmbientSoundCuePlaying(kDripChannel, kDripSample, kDripVolume);
	keepCartRumbling();
	// Karl's idle animation pauses while someone speaks, a script holds him, or an overlay plays.
	// The drip and the rumble continue regardless.
	if (!_speech.primaryTalking && !_karlBusy && !_overlayPlayer.active)
		advanceKarlLayer(elapsedMs);
}

// --- Entry ------------------------------------------------------------------------

void Scene5040::runMineCartEntryClip() {
	// 89 frames at 40 ms. The clip fades in on frame 0, and frame 50 fires the rumble-off hook and
	// the stop sample. Callers set _mineCartRumbleActive first.
	ActionOverlaySpec spec(kCartChunk, kCartFrames, nullptr, 0, kCartFrameMillis);
	AnimationFrameEvent fadeIn;
	fadeIn.frame = 0;
	fadeIn.kind = AnimationFrameEvent::kFadeFromBlack;
	spec.frameEvents.push_back(fadeIn);
	spec.frameEvents.push_back(hookFrameEvent(kCartStopStep, kRumbleOffHook));
	spec.frameEvents.push_back(sampleFrameEvent(kCartStopStep, kStopSample, kFullVolume, false));
	runActorReplacement(spec);
}

void Scene5040::runCustomEntrySequence() {
	// There are three entries: the pending special return, the cart ride (room state 5040), and
	// walking in from 246,233.
	if (roomFlag(*this, kFlagSpecialReturn) == 1) {
		runSpecialReturn();
		return;
	}
	if (currentRoomState(*this) == kRoom) {
		setActiveActorPose(kCartX, kCartY, 4, 0);
		_mineCartRumbleActive = true;
		runMineCartEntryClip();
		// The arrival remark plays once. Its flag is set only when the remark was not interrupted.
		if (roomFlag(*this, kFlagArrivalRemark)) {
			walkActiveActorTo(414, 370, 4, 0, false);
			return;
		}
		walkActiveActorTo(536, 353, 5, 0, false);
		beginSecondarySpeechLine(0, 0);
		if (!roomInterrupted(*this))
			roomFlag(*this, kFlagArrivalRemark) = 1;
		return;
	}
	setActiveActorPose(246, 233, 2, 0);
	drawPlayableComposite();
	// The walk in runs only when fadePaletteFromBlack returns false.
	if (!fadePaletteFromBlack())
		walkActiveActorTo(451, 350, 255, 0, false);
}

void Scene5040::runSpecialReturn() {
	// Only the region table is saved and set to 1 everywhere for the scripted walks. After it is
	// restored, the actor's region is recomputed from where he ended.
	const Common::Array<byte> savedRegions = _surfaces.regionTable;
	for (byte &entry : _surfaces.regionTable)
		entry = 1;
	setActiveActorPose(kCartX, 300, 4, 0);
	_mineCartRumbleActive = true;
	runMineCartEntryClip();
	walkActiveActorTo(568, 325, 5, 0, false);
	beginStaticSecondarySpeechLine(208, 0);
	walkActiveActorTo(568, 325, 1, 0, false);
	beginSecondarySpeechLine(8, 0);
	ActionOverlaySpec spec(kReturnTakeChunk, kReturnTakeFrames, nullptr, 0, kClipFrameMillis);
	spec.startsWithLastFrame = true;
	spec.frameEvents.push_back(blockListFrameEvent(kReturnTakePatchStep, kReturnTakePatchChunk));
	runActorReplacement(spec);
	// The flag moves to 2 and the gift is given only when the clip was not interrupted; otherwise
	// the return stays pending.
	if (!roomInterrupted(*this)) {
		roomFlag(*this, kFlagSpecialReturn) = 2;
		addInventoryItem(kItemReturnGift);
		playPickupSound();
		walkActiveActorTo(520, 350, 4, 0, false);
	}
	_surfaces.regionTable = savedRegions;
	_activeActorRegion = paletteRegionAt(_activeActorX, _activeActorY);
}

// --- Actions ----------------------------------------------------------------------

bool Scene5040::dispatchCustomSceneAction(uint16 actionId) {
	// Read once for the variants of actions 305 and 306.
	const uint8 place = roomFlag(*this, kFlagKarlPlace);
	switch (actionId) {
	case 301:
		rideBackToHub(kCartX, kCartY);
		return true;
	case 302:
		setRoomState(*this, 5051);
		return true;
	case 303:
		beginSecondarySpeechLine(1, 0);
		return true;
	case 304:
		runKarlConversation();
		return true;
	case 305:
		beginSecondarySpeechLine(3, place != 0 ? 1 : 0);
		return true;
	case 306:
		beginSecondarySpeechLine(4, place >= 2 ? 1 : 0);
		return true;
	case 307:
	case 308:
	case 309:
		beginSecondarySpeechLine(actionId - 302, 0);
		return true;
	case 310:
	case 311:
		beginSecondarySpeechLine(actionId - 301, 0);
		return true;
	case 312: {
		// Looking at the spot: after the key is taken only variant 2 plays; otherwise variant 1
		// plays once the sock is gone. An uninterrupted look moves 0 to 1 and 2 to 3 (1 and 3
		// stay), which changes item 18 on the rebuild.
		const uint8 spot = roomFlag(*this, kFlagSpot);
		if (spot >= 4) {
			beginSecondarySpeechLine(10, 2);
			return true;
		}
		const bool sockTaken = spot >= 2;
		beginSecondarySpeechLine(10, sockTaken ? 1 : 0);
		if (roomInterrupted(*this))
			return true;
		roomFlag(*this, kFlagSpot) = sockTaken ? 3 : 1;
		applySceneStateToHotspotsAndPatches(4);
		return true;
	}
	case 313:
	case 315:
		runPickupAtTheSpot(actionId == 315);
		return true;
	case 314:
		beginSecondarySpeechLine(11, 0);
		return true;
	case 316:
		beginSecondarySpeechLine(12, 0);
		return true;
	case 317:
		runSpecialMineExitWithMagneticPillbox();
		return true;
	case 318:
		beginSecondarySpeechLine(14, 0);
		return true;
	case 319:
		runDowsingRodSwap();
		return true;
	case 320:
		runRestoredDowsingRodRemark();
		return true;
	default:
		return false;
	}
}

// Plays the pickup clip from its last frame. An interruption leaves the spot and the inventory
// unchanged. Otherwise the spot becomes 4 for the key or 2 for the sock, the hotspots are rebuilt
// and the screen is redrawn.
void Scene5040::runPickupAtTheSpot(bool key) {
	ActionOverlaySpec spec(kSpotChunk, kSpotFrames, nullptr, 0, kClipFrameMillis);
	spec.startsWithLastFrame = true;
	runActorReplacement(spec);
	if (roomInterrupted(*this))
		return;
	roomFlag(*this, kFlagSpot) = key ? 4 : 2;
	applySceneStateToHotspotsAndPatches(4);
	addInventoryItem(key ? kItemKey : kItemSock);
	playPickupSound();
	drawPlayableComposite();
	presentFrame(nullptr, nullptr, true);
}

void Scene5040::runSpecialMineExitWithMagneticPillbox() {
	walkActiveActorTo(447, 335, 5, 0, false);
	if (roomInterrupted(*this))
		return;
	if (_karlIdleState != 8) {
		walkActiveActorTo(447, 335, 3, 0, false);
		beginSecondarySpeechLine(15, 2);
		return;
	}
	// Holds Karl's idle animation through the reversed clip and the walk to the cart. The flag is
	// cleared on every path below.
	_karlBusy = true;
	ActionOverlaySpec spec(kPillboxChunk, kPillboxFrames, nullptr, 0, kClipFrameMillis);
	spec.startsWithLastFrame = true;
	spec.playsReversed = true;
	runActorReplacement(spec);
	if (!roomInterrupted(*this)) {
		removeInventoryItem(kItemPillbox);
		playPickupSound();
		walkActiveActorTo(560, 363, 3, 0, false);
		beginSecondarySpeechLine(13, 0);
		walkActiveActorTo(kCartX, kCartY, 255, 255, false);
		playRoomSample(*this, kDepartureSample, kFullVolume);
	}
	if (!roomInterrupted(*this)) {
		// These flags make the next entry run runSpecialReturn with Karl gone. The game then goes
		// to the hub with the pillbox remark.
		roomFlag(*this, kFlagSpecialReturn) = 1;
		roomFlag(*this, kFlagKarlPlace) = 2;
		roomFlag(*this, Chapter5::kFlagReturnRemark) = Chapter5::kRemarkFromPillboxExit;
		setRoomState(*this, Chapter5::kStateHubReturn);
	}
	_karlBusy = false;
}

void Scene5040::runDowsingRodSwap() {
	// Flag 80: 0 falls back to shared action 231, and 2 means the swap is already done. Any other
	// value allows the swap.
	const uint8 rod = roomFlag(*this, kFlagDowsingRod);
	if (rod == 0) {
		dispatchGenericSceneAction(kSharedDowsingAction);
		return;
	}
	if (rod == kDowsingRodSwapped) {
		beginSecondarySpeechLine(15, 1);
		return;
	}
	walkActiveActorTo(363, 307, 1, 0, false);
	if (roomInterrupted(*this))
		return;
	if (_karlIdleState != 3) {
		walkActiveActorTo(560, 363, 5, 0, false);
		beginSecondarySpeechLine(15, 2);
		return;
	}
	// Marked as swapped before the clip, so the swap is not offered again after an interruption.
	// Karl's place flags are set only when the whole scene plays through.
	roomFlag(*this, kFlagDowsingRod) = kDowsingRodSwapped;
	_karlFrame = 30;
	setKarlFrame(30);
	_karlBusy = true;
	// 23 frames at 40 ms: image 11, then the hand goes out from 0 to 10, back to 0, and to 11
	// again.
	runActorReplacement(kDowsingChunk, kDowsingImages, kKarlDowsingRodFrames, sizeof(kKarlDowsingRodFrames),
	                    kDowsingFrameMillis);
	walkActiveActorTo(560, 363, 5, 0, false);
	beginSecondarySpeechLine(15, 0);
	playKarlFrames(31, 46, kClipFrameMillis);
	beginPrimarySpeechLineWithAnimationGroup(15, 3, 386, 135, 32, 48, 63, 1);
	playKarlTransition(_karlFrame, 56, 57, kClipFrameMillis);
	// Karl settles into idle state 5 with 10 loops left.
	setKarlIdle(5, _karlFrame, 10);
	_karlBusy = false;
	// Walking to the current position only turns the player to facing 3.
	walkActiveActorTo(_activeActorX, _activeActorY, 3, 0, false);
	if (roomInterrupted(*this))
		return;
	// Karl now works at his second post. The rebuild with code 255 applies kAtSecondPost and then
	// kWorking.
	roomFlag(*this, kFlagKarlPlace) = 1;
	roomFlag(*this, kFlagKarlHere) = 1;
	roomFlag(*this, kFlagKarlWorking) = 1;
	applySceneStateToHotspotsAndPatches(255);
	beginSecondarySpeechLine(15, 4);
}

void Scene5040::runRestoredDowsingRodRemark() {
	// Without restored content, this action behaves as shared look action 13.
	if (!_engine->restoredContentEnabled()) {
		dispatchGenericSceneAction(kSharedLookAction);
		return;
	}
	if (roomFlag(*this, kFlagDowsingRod) == kDowsingRodSwapped) {
		beginSecondarySpeechLine(16, 2);
		return;
	}
	beginSecondarySpeechLine(16, 0);
	settleKarlForConversation();
	// The previous busy state is put back afterwards, so a hold set by a caller survives the line.
	const bool busy = _karlBusy;
	_karlBusy = true;
	beginPrimarySpeechLineWithAnimationGroup(16, 1, 439, 103, 32, 48, 63, 0);
	_karlBusy = busy;
}

} // namespace Velmora
