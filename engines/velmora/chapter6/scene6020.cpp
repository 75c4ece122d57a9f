/*
 * Runs room 6020, Taffy's desk. Layer 0 shows Taffy, idling through a random state machine that
 * also moves a magnifier on and off her desk, and layer 1 draws a call the player makes later.
 * Room flags carry the story across visits: meeting Taffy, her leaving after the rat hand-off, the
 * late object and the call. applyCustomSceneStateToHotspotsAndPatches turns those flags and the
 * inventory into desk patches, hotspot switches and the walkable mask. Scripted scenes hold the
 * idle machine through _taffyIdlePaused and then restore it, and during primary speech the speech
 * hooks set Taffy's or the call layer's frame instead.
 */
#include "chapter6/scene6020.h"

#include "chunk_image.h"
#include "rooms/blocking_sequence.h"
#include "rooms/room_effects.h"
#include "velmora.h"

#include <cstring>

namespace Velmora {

namespace {

const uint16 kRoom = 6020;
// Arriving in this state picks the pose at 206,380, gives a walk-in that stays in place and skips
// the announcement.
const uint16 kFromHannoverState = 6021;

// These indices follow the order in which the constructor appends the layers: Taffy first, then
// the call.
const uint32 kTaffyLayer = 0;
const uint32 kCallLayer = 1;
const uint16 kCallFrames = 25;

// Maps Taffy's layer frame numbers to images. The idle modes use frames 2-11 and 25-79, the
// announcement uses 93 and 98-112, the rat hand-off uses 113-129, and speech groups start at 16,
// 84, 93 or 130.
const uint8 kTaffyFrameMap[] = {
    0,  1,                                                                              // 0-1
    1,  2,  3,  4,  5,  4,  3,  2,  1,  0,                                              // 2-11
    9,  10, 11, 12, 12, 13, 14, 15, 16, 11, 10, 9,  0,                                  // 12-24
    9,  10, 11, 12, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 22, 21, 20, 18, 17, // 25-45
    12, 11, 10, 9,  0,                                                                  // 46-50
    21, 20, 29, 30, 31, 32, 33, 34, 35, 36, 37, 36, 35, 34, 33, 32, 31, 32, 33, 34, 35, // 51-71
    36, 37, 38, 39, 40, 41, 42, 0,                                                      // 72-79
    6,  7,  8,  81, 81, 82, 83, 84, 85, 8,  7,  6,  0,                                  // 80-92
    56, 57, 58, 58, 60, 61, 62, 63, 64, 65, 66, 67, 68, 69, 70, 71, 72, 73, 74, 0,      // 93-112
    43, 44, 45, 46, 47, 48, 49, 50, 51, 52, 53, 54, 55, 54, 53, 52, 51, 76, 77, 78, 79, // 113-133
    80,                                                                                 // 134
};
// Keeps the table's length tied to frame 134, the last one speech group 4 can reach.
static_assert(sizeof(kTaffyFrameMap) == 135, "135 Taffy frames");

// Actor frames for the door overlay, shared by the exit and action 302.
const uint8 kChunk8ActorFrames[] = {0, 1, 2, 3, 4, 5, 4, 3, 4, 5, 4, 3, 2, 1, 0};
const uint8 kItem94RefusalFrames[] = {11, 0, 1, 2, 3, 2, 1, 0, 11};
const uint8 kLateObjectFrames[] = {0, 0, 1, 2, 3, 4, 3, 2, 3, 4, 3, 2, 3, 4, 5};
const uint8 kTaffyExitLeadInFrames[] = {21, 21, 22, 23, 24, 80, 81, 82, 83};
const uint8 kTaffyExitLeadOutFrames[] = {89, 90, 91, 92};
const uint8 kTaffyConversationFrames[] = {12, 13, 14, 15};
// The two tables are stepped together, one entry each per 75 ms step of
// runTaffyRatHandoffAnimation.
const uint8 kRatHandoffTaffyFrames[] = {113, 113, 114, 115, 116, 117, 118, 119, 120, 121, 122, 123, 124,
                                        125, 126, 127, 128, 129, 122, 123, 124, 125, 126, 127, 128, 129};
const uint8 kRatHandoffOverlayFrames[] = {7, 7, 6, 6, 6, 6, 6, 5, 4, 3, 2, 1, 0, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8};
static_assert(sizeof(kRatHandoffTaffyFrames) == 26 && sizeof(kRatHandoffOverlayFrames) == 26, "26 hand-off steps");
// Turns a speech frame index 0-3 into a call layer frame while the call is speaking.
const uint8 kCallSpeechFrames[] = {24, 23, 22, 16};

/** Layer 1's frame at each of the call's 73 steps. */
struct CallLayerFrames {
	uint8 frames[73];
	// Fills the table in order. Step 0 shows frame 0, steps 1-11 show frames 0-10 and steps 12-29
	// hold frame 11. Steps 30-33 show frames 12-15 and steps 34-59 hold frame 24 for talking.
	// Steps 60-72 run 17-21 and then 7 down to 0, leaving n at exactly 73.
	CallLayerFrames() {
		uint32 n = 0;
		frames[n++] = 0;
		for (uint8 f = 0; f <= 10; f++)
			frames[n++] = f;
		while (n < 30)
			frames[n++] = 11;
		for (uint8 f = 12; f <= 15; f++)
			frames[n++] = f;
		while (n < 60)
			frames[n++] = 24;
		for (uint8 f : {17, 18, 19, 20, 21, 7, 6, 5, 4, 3, 2, 1, 0})
			frames[n++] = f;
	}
};
const CallLayerFrames kCallLayerFrames;

// Indices into the room flags read and written through roomFlag.
const uint16 kFlagPhoneStage = 57;
const uint16 kFlagItem57Allowed = 79;
const uint16 kFlagCallPending = 148;
const uint16 kFlagTaffyMet = 233;
const uint16 kFlagTaffyLeft = 234;
const uint16 kFlagLateObject = 235;
const uint16 kFlagAnnounced = 236;
const uint16 kFlagCallMade = 237;
const uint16 kFlagHannoverMet = 238;
const uint16 kFlagItem57Used = 241;
const uint16 kFlagCallAllowed = 253;

const uint8 kItemMagnifier = 90;
const uint8 kItemObject91 = 91;
const uint8 kItemObject94 = 94;
const uint8 kItem57 = 57;
const uint8 kItemRat = 100;

// Hotspot numbers as they appear in the cached loaded item map that switchHotspot searches.
const uint8 kHotspotTaffy = 5;
const uint8 kHotspotMagnifier = 6;
const uint8 kHotspotObject91 = 7;
const uint8 kHotspotObject94 = 8;

const uint16 kTaffyX = 499;
const uint16 kTaffyY = 189;
const uint8 kTaffyColour[3] = {42, 63, 14};

// Rows handed to fillRoomDialogueRecords for the conversation opened by action 308.
const RoomDialogueRow kTaffyDialogue[] = {
    {0, 2, 2, 3, 0, 3}, {1, 3, 3, 1, 0, 1}, {2, 4, 4, 3, 0, 1}, {3, 5, 5, 3, 0, 1},
    {4, 6, 6, 0, 0, 1}, {70, 7, 7, 3, 0, 1}, {71, 8, 8, 3, 0, 1}, {72, 9, 9, 2, 0, 1},
};

/** An event writing layer 0's frame from a table by frame number. */
AnimationFrameEvent taffyFrameTableEvent(const uint8 *table, uint32 length) {
	AnimationFrameEvent event;
	// With everyFrame set, entry i of the table sets Taffy's frame at overlay step i. Only the
	// pointer is stored, so the table must outlive the sequence that plays it.
	event.everyFrame = true;
	event.kind = AnimationFrameEvent::kLayerFrameTable;
	event.layerIndex = kTaffyLayer;
	event.frameTable = table;
	event.frameTableLength = length;
	return event;
}

ActionOverlaySpec pickupSpec(uint32 chunk, int32 stateStep, uint8 stateCode) {
	// The reach starts on its last frame and raises scene-state code stateCode at step stateStep.
	// Codes 2, 3 and 4 match the framebufferPatch that each caller applies after finalizing.
	ActionOverlaySpec spec(chunk, 12, nullptr, 0, 75);
	spec.startsWithLastFrame = true;
	spec.frameEvents.push_back(sceneStateFrameEvent(stateStep, stateCode));
	return spec;
}

} // namespace

Scene6020::Scene6020(VelmoraEngine *engine) : PlayableScene(engine, chapterRoomConfig(kRoom)) {
	// Layer order matters: kTaffyLayer and kCallLayer index these two appends.
	appendSceneLayer(kSceneStratumTop, 12, 86, kTaffyFrameMap, sizeof(kTaffyFrameMap), false, 0);
	appendSceneLayer(kSceneStratumTop, 0, kCallFrames, nullptr, 0, false, 0);
}

Scene6020::~Scene6020() {}

bool Scene6020::taffyShown() {
	const SceneLayerStack::LayerState *taffy = _layerStack.activeLayer(kTaffyLayer);
	// Counts Taffy as shown only while her layer is visible and she has not left, since her layer
	// could still hold content after she leaves.
	return taffy && taffy->sprite.visible && roomFlag(*this, kFlagTaffyLeft) == 0;
}

void Scene6020::taffySays(uint16 textId, uint8 variant) {
	beginPrimarySpeechLine(textId, variant, kTaffyX, kTaffyY, kTaffyColour[0], kTaffyColour[1], kTaffyColour[2]);
}

// --- Taffy's layer ---------------------------------------------------------------------------

void Scene6020::resetTaffyLayer() {
	// Returns both layers and the idle machine to rest. previousImage is set to the current image
	// and imageChanged is cleared, so nothing is flagged as changed.
	_taffyIdle.reset(75);
	const bool left = roomFlag(*this, kFlagTaffyLeft) != 0;
	if (SceneLayerStack::LayerState *taffy = _layerStack.activeLayer(kTaffyLayer)) {
		taffy->sprite.frame = 0;
		taffy->sprite.previousImage = taffy->sprite.image();
		taffy->sprite.imageChanged = false;
		taffy->sprite.visible = !left && taffy->sprite.hasContent();
	}
	_taffyIdleMode = 0;
	_taffyIdleCounter = 0;
	// While Taffy is present she starts off holding the magnifier. Once she has left, it counts as
	// off the desk only if the player carries it.
	_magnifierOffDesk = left ? hasInventoryItem(kItemMagnifier) : true;
	_taffyIdlePaused = false;
	_departureOverlayVisible = false;
	if (SceneLayerStack::LayerState *call = _layerStack.activeLayer(kCallLayer)) {
		call->sprite.frame = 0;
		call->sprite.previousImage = 0;
		call->sprite.imageChanged = false;
		call->sprite.visible = false;
	}
	_callSpeakerActive = false;
}

void Scene6020::advanceCustomGameplayLoop(uint32 elapsedMs) {
	// Idle frames stop while Taffy speaks, because the speech hooks set her frame then.
	if (!_speech.primaryTalking)
		advanceTaffyLayer(elapsedMs);
}

void Scene6020::advanceTaffyLayer(uint32 elapsedMillis) {
	if (!taffyShown() || _taffyIdlePaused)
		return;
	// Runs one pass for each step that _taffyIdle.advance reports, so a long elapsed time catches
	// up several frames at once.
	for (uint32 n = _taffyIdle.advance(elapsedMillis); n > 0; n--) {
		const uint8 f = _layerStack.activeLayer(kTaffyLayer)->sprite.frame;
		auto set = [&](uint8 frame) { _layerStack.setLayerFrame(kTaffyLayer, frame); };
		bool magnifierMoved = false;
		switch (_taffyIdleMode) {
		// At rest, any non-zero frame drops back to 0 after one step, so frame 1 lasts a single
		// step. Otherwise the three rolls are tried in order and may start frame 1, mode 1 or mode
		// 2.
		case 0:
			if (f != 0) {
				set(0);
			} else if (roomRandom(*this, 14) == 0) {
				set(1);
			} else if (roomRandom(*this, 29) == 0) {
				_taffyIdleMode = 1;
				_taffyIdleCounter = (uint8)(2 + roomRandom(*this, 9));
				set(2);
			} else if (roomRandom(*this, 49) == 0) {
				_taffyIdleMode = 2;
				set(25);
			}
			break;
		// Runs frames 2-6, holds frame 6 one extra step per counter unit, then runs 7-11 and
		// rests. With a counter of 3, frame 6 stays up for four steps: the step that sets it plus
		// three decrements.
		case 1:
			if (f < 6) {
				set(f + 1);
			} else if (f == 6 && _taffyIdleCounter > 0) {
				_taffyIdleCounter--;
			} else if (f < 11) {
				set(f + 1);
			} else {
				set(0);
				_taffyIdleMode = 0;
			}
			break;
		// Runs frames 25-34, and reaching frame 31 puts a held magnifier down on the desk. After
		// frame 34, mode 3 starts at 35 with 1 plus a roll extra loops.
		case 2:
			if (f > 33) {
				_taffyIdleMode = 3;
				_taffyIdleCounter = (uint8)(1 + roomRandom(*this, 4));
				set(35);
			} else {
				set(f + 1);
				if (f + 1 == 31 && _magnifierOffDesk) {
					_magnifierOffDesk = false;
					magnifierMoved = true;
				}
			}
			break;
		// Loops frames 35-41 once more per counter unit. Mode 4 follows if the magnifier lies on
		// the desk, otherwise mode 5.
		case 3:
			if (f < 41) {
				set(f + 1);
			} else if (_taffyIdleCounter > 0) {
				_taffyIdleCounter--;
				set(35);
			} else if (!_magnifierOffDesk) {
				_taffyIdleMode = 4;
				set(42);
			} else {
				_taffyIdleMode = 5;
				set(51);
			}
			break;
		// Runs frames 42-50, takes the magnifier back up at frame 44, and rests at 0 after frame
		// 50.
		case 4:
			if (f > 49) {
				set(0);
				_taffyIdleMode = 0;
			} else {
				set(f + 1);
				if (f + 1 == 44 && !_magnifierOffDesk) {
					_magnifierOffDesk = true;
					magnifierMoved = true;
				}
			}
			break;
		// Runs frames 51-79. At the end the magnifier counts as off the desk, and the desk is
		// repainted only if that changed.
		default:
			if (f < 79) {
				set(f + 1);
			} else {
				set(0);
				_taffyIdleMode = 0;
				magnifierMoved = !_magnifierOffDesk;
				_magnifierOffDesk = true;
			}
			break;
		}
		// The desk patch and the hotspot table follow the magnifier on the same step, so the
		// clickable area matches what is drawn.
		if (magnifierMoved) {
			applyTaffyDeskMagnifierPatch();
			reloadHotspots();
		}
	}
}

void Scene6020::runTaffyFrameSequence(const uint8 *frames, uint32 count) {
	// Restoring the earlier pause state, rather than clearing it, lets this run inside other
	// scripted scenes. A true return from the wait ends the frames early.
	const bool paused = _taffyIdlePaused;
	_taffyIdlePaused = true;
	for (uint32 i = 0; i < count && !roomInterrupted(*this); i++) {
		_layerStack.setLayerFrame(kTaffyLayer, frames[i]);
		if (waitSceneMillis(75, true))
			break;
	}
	_taffyIdlePaused = paused;
}

// --- The room's state ------------------------------------------------------------------------

bool Scene6020::magnifierOnDesk() {
	if (hasInventoryItem(kItemMagnifier))
		return false;
	// With Taffy gone nobody picks the magnifier up again: it lies there until the player takes it.
	if (roomFlag(*this, kFlagTaffyLeft) != 0)
		return true;
	return !_magnifierOffDesk;
}

void Scene6020::switchHotspot(uint8 item, bool on) {
	Common::Array<byte> &working = _surfaces.workingPaletteMask;
	// Needs the cached 256-byte item map and a working mask with both 256-byte halves; otherwise
	// nothing changes. Every colour c that the map assigns to item gets item or 0 at position 256
	// + c.
	if (_loadedHotspotItemMap.size() != 256 || working.size() < 512)
		return;
	for (uint32 c = 0; c < 256; c++)
		if (_loadedHotspotItemMap[c] == item)
			working[256 + c] = on ? item : 0;
}

void Scene6020::applyTaffyDeskMagnifierPatch() {
	const bool onDesk = magnifierOnDesk();
	// Block list 13 is used when magnifierOnDesk holds, 14 otherwise.
	drawArenaBlockList(*this, onDesk ? 13 : 14, _surfaces.baseFramebuffer);
	switchHotspot(kHotspotMagnifier, onDesk);
}

Common::Array<byte> Scene6020::hotspotNameRows() {
	Common::Array<byte> names = _textStore.stageSmallRows();
	// Names are rows of 41 bytes, so the 492-byte check covers twelve rows (0-11). Row 11, bytes
	// 451-491, is copied over row 5, bytes 205-245.
	const uint32 kRow = 41;
	// Once met, Taffy is named by row 11 while she is in the room.
	if (roomFlag(*this, kFlagTaffyMet) != 0 && roomFlag(*this, kFlagTaffyLeft) == 0 && names.size() >= 492)
		memcpy(&names[5 * kRow], &names[11 * kRow], kRow);
	return names;
}

void Scene6020::reloadHotspots() {
	// The table is built from the working mask, so every switchHotspot call must come before this.
	_hotspotTable.load(_surfaces.workingPaletteMask, _resources.metadata, hotspotNameRows());
}

bool Scene6020::applyCustomSceneStateToHotspotsAndPatches(uint8 code) {
	const Common::Array<byte> &loaded = _surfaces.loadedPaletteMask;
	// Until a palette mask is loaded there is nothing to rebuild, but the call still reports
	// success.
	if (loaded.empty())
		return true;
	// The loaded mask's second half is cached only once. Later switching in the working mask
	// therefore never feeds back into the colour-to-hotspot map.
	if (_loadedHotspotItemMap.empty() && loaded.size() >= 512)
		_loadedHotspotItemMap = Common::Array<byte>(loaded.data() + 256, 256);
	beginRoomStateRebuild(*this);
	applyTaffyDeskMagnifierPatch();
	const bool left = roomFlag(*this, kFlagTaffyLeft) != 0;
	// Once Taffy is gone her hotspot is off, and the magnifier's is off unless it still lies on
	// the desk.
	if (left) {
		switchHotspot(kHotspotTaffy, false);
		if (!magnifierOnDesk())
			switchHotspot(kHotspotMagnifier, false);
	}
	// Each object the player has taken is painted out of the base framebuffer and its hotspot
	// switched off.
	if (hasInventoryItem(kItemObject91)) {
		drawArenaBlockList(*this, 6, _surfaces.baseFramebuffer);
		switchHotspot(kHotspotObject91, false);
	}
	if (hasInventoryItem(kItemObject94)) {
		drawArenaBlockList(*this, 7, _surfaces.baseFramebuffer);
		switchHotspot(kHotspotObject94, false);
	}
	// regionTable is copied from the loaded mask on every rebuild. walkableMask is that copy with
	// region 4 set to 0, so region 4 keeps its number but is not walkable.
	_surfaces.regionTable = loaded;
	_surfaces.walkableMask = _surfaces.regionTable;
	for (byte &region : _surfaces.walkableMask)
		if (region == 4)
			region = 0;
	reloadHotspots();
	return true;
}

// --- Drawing ----------------------------------------------------------------------------------

void Scene6020::drawCustomBackgroundComposite(int actorX, int actorY) {
	drawSceneLayer(kTaffyLayer);
	const SceneLayerStack::LayerState *taffy = _layerStack.activeLayer(kTaffyLayer);
	const uint16 image = taffy ? taffy->sprite.image() : 0;
	// For example, hand-off frame 120 maps to image 50, which is inside 45-55, so block list 19 is
	// drawn over Taffy.
	const bool behindDesk = taffy && taffy->sprite.visible &&
	                        (image == 8 || (image >= 45 && image <= 55) || (image >= 76 && image <= 85));
	if (roomFlag(*this, kFlagTaffyLeft) != 0 || behindDesk)
		drawArenaBlockList(*this, 19, _surfaces.sceneFramebuffer);
}

void Scene6020::drawCustomForegroundComposite(int actorX, int actorY) {
	Graphics::ManagedSurface &composite = _surfaces.sceneFramebuffer;
	// Drawing order is the departure strip, then block list 5 over the actor when at x ≤ 450 and y
	// ≤ 393, then the call strip on top.
	if (_departureOverlayVisible && !_departureStrips.empty())
		drawStripSpriteFrame(_departureStrips, _departureOverlayOffset, 0, _departureOverlayFrameCount,
		                     _departureOverlayFrame, composite, 0);
	if (actorX <= 450 && actorY <= 393)
		drawArenaBlockList(*this, 5, composite);
	const SceneLayerStack::LayerState *call = _layerStack.activeLayer(kCallLayer);
	// The call strip is drawn by the layer's image rather than its frame number.
	if (call && call->sprite.visible && !_callStrip.empty())
		drawStripSpriteFrame(_callStrip, 0, 0, kCallFrames, call->sprite.image(), composite, 0);
}

uint8 Scene6020::primarySpeechAnimationBaseFrame(uint8 group) const {
	// During the call the base is 0, so speech frame indices pass straight into kCallSpeechFrames.
	// Group 2 serves the exit, group 3 the announcement and group 4 the hand-off reply.
	if (_callSpeakerActive)
		return 0;
	switch (group) {
	case 2:
		return 84;
	case 3:
		return 93;
	case 4:
		return 130;
	default:
		return 16;
	}
}

void Scene6020::setPrimarySpeechAnimationFrame(uint8 group, uint8 frame) {
	if (!_callSpeakerActive)
		_layerStack.setLayerFrame(kTaffyLayer, frame);
	else if (frame < ARRAYSIZE(kCallSpeechFrames))
		_layerStack.setLayerFrame(kCallLayer, kCallSpeechFrames[frame]);
}

AmbientAudioProfile Scene6020::ambientAudioProfile() const {
	return chapterRoomAmbientProfile(kRoom);
}

// --- Entries ----------------------------------------------------------------------------------

void Scene6020::initializeCustomPreviewState() {
	initializeDefaultPreviewState();
	resetTaffyLayer();
	if (currentRoomState(*this) == kFromHannoverState)
		setActiveActorPose(206, 380, 2, 0);
	else
		setActiveActorPose(724, 424, 4, 0);
}

void Scene6020::runCustomEntrySequence() {
	// Sample 4 plays on every entry, before either walk-in.
	playRoomSample(*this, 4, 100);
	if (currentRoomState(*this) == kFromHannoverState) {
		runEntryPath(206, 380, 2, 206, 380);
		return;
	}
	runEntryPath(928, 454, 4, 724, 424);
	// The announcement plays once, only at phone stage 2, and only when the walk-in was not
	// interrupted.
	if (roomInterrupted(*this) || roomFlag(*this, kFlagAnnounced) != 0 || roomFlag(*this, kFlagPhoneStage) != 2)
		return;
	roomFlag(*this, kFlagAnnounced) = 1;
	runEntryPhoneAnnouncement();
}

void Scene6020::runEntryPhoneAnnouncement() {
	const bool paused = _taffyIdlePaused;
	_taffyIdlePaused = true;
	// Frame 93 is the base of speech group 3, which the three lines below animate from. Block list
	// 18 goes into the base framebuffer before the first present.
	_layerStack.setLayerFrame(kTaffyLayer, 93);
	drawArenaBlockList(*this, 18, _surfaces.baseFramebuffer);
	drawPlayableComposite();
	presentFrame(nullptr, nullptr, true);
	bool completed = true;
	for (uint8 variant = 0; variant <= 2 && completed; variant++) {
		beginPrimarySpeechLineWithAnimationGroup(21, variant, kTaffyX, kTaffyY, kTaffyColour[0], kTaffyColour[1],
		                                         kTaffyColour[2], 3);
		if (variant < 2)
			completed = !waitSceneMillis(2000 + 1000 * roomRandom(*this, 2), true);
	}
	if (completed) {
		AnimationFrameRange hangUp;
		hangUp.firstFrame = 98;
		hangUp.lastFrame = 112;
		hangUp.frameMillis = 75;
		// At frame 103 of the 98-112 hang-up, block list 17 is drawn and sample 16 plays.
		hangUp.events.push_back(blockListFrameEvent(103, 17));
		hangUp.events.push_back(sampleFrameEvent(103, 16, 100, false));
		completed = playRoomLayerRange(*this, kTaffyLayer, hangUp, true);
	}
	// Block list 17 is drawn whatever happened, so an interrupted announcement never leaves block
	// list 18 in the base framebuffer.
	drawArenaBlockList(*this, 17, _surfaces.baseFramebuffer);
	_layerStack.setLayerFrame(kTaffyLayer, 0);
	_taffyIdlePaused = paused;
	if (completed && !roomInterrupted(*this))
		beginSecondarySpeechLine(21, 3);
}

// --- Pickups and items ------------------------------------------------------------------------

void Scene6020::runPickupItem5A() {
	if (hasInventoryItem(kItemMagnifier)) {
		beginSecondarySpeechLine(8, 1);
		return;
	}
	const bool lyingThere = roomFlag(*this, kFlagTaffyLeft) != 0;
	// The reach works only while Taffy is in mode 3, the 35-41 loop after mode 2 has set the
	// magnifier down, or once she has left.
	if (_taffyIdleMode != 3 && !lyingThere)
		return;
	uint8 frames[13];
	const SceneLayerStack::LayerState *taffy = _layerStack.activeLayer(kTaffyLayer);
	frames[0] = taffy ? taffy->sprite.frame : 0;
	for (uint32 i = 1; i < ARRAYSIZE(frames); i++)
		frames[i] = frames[i - 1] > 40 ? 35 : (uint8)(frames[i - 1] + 1);
	ActionOverlaySpec reach = pickupSpec(15, 6, 2);
	reach.frameEvents.push_back(taffyFrameTableEvent(frames, ARRAYSIZE(frames)));
	// The idle machine is held only while the reach plays, because the table above sets her frames
	// then.
	const bool paused = _taffyIdlePaused;
	_taffyIdlePaused = true;
	BlockingSequence sequence(*this);
	sequence.actorReplacement(reach);
	_taffyIdlePaused = paused;
	sequence.refresh();
	if (!sequence.running())
		return;
	// Taffy resumes mode 3 for three loops from a fresh step. At the end of the loop the magnifier
	// state picks the next mode: mode 5 after a completed pickup, mode 4 (taking it back)
	// otherwise.
	_taffyIdleMode = 3;
	_taffyIdleCounter = 3;
	_taffyIdle.elapsedMillis = 0;
	if (!sequence.canFinalize())
		return;
	_magnifierOffDesk = true;
	addInventoryItem(kItemMagnifier);
	sequence.framebufferPatch(2).sound(1, 100).secondarySpeech(8, 0);
}

void Scene6020::runPickupItem5B() {
	if (hasInventoryItem(kItemObject91)) {
		beginSecondarySpeechLine(10, 3);
		return;
	}
	BlockingSequence sequence(*this);
	sequence.actorReplacement(pickupSpec(10, 4, 3));
	// The item comes with the reach only when play goes on after it.
	if (!sequence.canFinalize())
		return;
	addInventoryItem(kItemObject91);
	sequence.framebufferPatch(3).sound(1, 100);
	sequence.primarySpeech(10, 0, kTaffyX, kTaffyY, kTaffyColour[0], kTaffyColour[1], kTaffyColour[2]);
	sequence.secondarySpeech(10, 1);
	sequence.primarySpeech(10, 2, kTaffyX, kTaffyY, kTaffyColour[0], kTaffyColour[1], kTaffyColour[2]);
	sequence.secondarySpeech(10, 3);
}

void Scene6020::runPickupItem5E() {
	if (hasInventoryItem(kItemObject94)) {
		beginSecondarySpeechLine(12, 3);
		return;
	}
	BlockingSequence sequence(*this);
	// While Taffy is at her desk she refuses, and the object stays put.
	if (roomFlag(*this, kFlagTaffyLeft) == 0) {
		sequence.actorReplacement(9, 12, kItem94RefusalFrames, sizeof(kItem94RefusalFrames), 75);
		sequence.primarySpeech(12, 0, kTaffyX, kTaffyY, kTaffyColour[0], kTaffyColour[1], kTaffyColour[2]);
		sequence.secondarySpeech(12, 1);
		sequence.primarySpeech(12, 2, kTaffyX, kTaffyY, kTaffyColour[0], kTaffyColour[1], kTaffyColour[2]);
		return;
	}
	sequence.actorReplacement(pickupSpec(9, 6, 4));
	if (!sequence.canFinalize())
		return;
	addInventoryItem(kItemObject94);
	sequence.framebufferPatch(4).sound(1, 100).secondarySpeech(12, 3);
}

void Scene6020::runUseItem39Overlay() {
	// Without item 57 and both flags, the generic action 231 runs instead.
	if (!hasInventoryItem(kItem57) || roomFlag(*this, kFlagItem57Allowed) == 0 ||
	    roomFlag(*this, kFlagHannoverMet) == 0) {
		dispatchGenericSceneAction(231);
		return;
	}
	ActionOverlaySpec use(11, 12, nullptr, 0, 75);
	// The use overlay plays backwards from its last frame.
	use.startsWithLastFrame = true;
	use.playsReversed = true;
	BlockingSequence sequence(*this);
	sequence.actorReplacement(use);
	if (!sequence.canFinalize())
		return;
	removeInventoryItem(kItem57);
	roomFlag(*this, kFlagItem57Used) = 1;
	sequence.sound(1, 100).secondarySpeech(15, 0);
}

void Scene6020::runUseItem64Overlay() {
	if (!hasInventoryItem(kItemRat)) {
		beginSecondarySpeechLine(16, 0);
		return;
	}
	// The player walks to 603,382 before offering the rat.
	walkActiveActorTo(603, 382, 5, 0, false);
	beginSecondarySpeechLine(16, 0);
	runTaffyRatHandoffAnimation();
	// The rat changes hands, and Taffy leaves, only when play goes on after the hand-off.
	if (roomInterrupted(*this))
		return;
	removeInventoryItem(kItemRat);
	playRoomSample(*this, 1, 100);
	beginPrimarySpeechLineWithAnimationGroup(16, 1, kTaffyX, kTaffyY, kTaffyColour[0], kTaffyColour[1],
	                                         kTaffyColour[2], 4);
	runTaffyWalkOffAnimation();
	if (roomInterrupted(*this))
		return;
	roomFlag(*this, kFlagTaffyLeft) = 1;
	_departureOverlayVisible = false;
	if (SceneLayerStack::LayerState *taffy = _layerStack.activeLayer(kTaffyLayer))
		taffy->sprite.visible = false;
	// Applies the same magnifier rule as resetTaffyLayer for a Taffy who has left.
	_taffyIdleMode = 0;
	_magnifierOffDesk = hasInventoryItem(kItemMagnifier);
	// State code 1 rebuilds the room under the new flag. The redraw and present show it before the
	// player walks on.
	applySceneStateToHotspotsAndPatches(1);
	drawPlayableComposite();
	presentFrame(nullptr, nullptr, true);
	walkActiveActorTo(610, 388, 4, 0, false);
	beginSecondarySpeechLine(16, 2);
}

bool Scene6020::loadTaffyDepartureResource() {
	Common::Array<byte> first, second;
	if (!loadVariableChunk(22, first) || !loadVariableChunk(23, second))
		return false;
	// The second strip starts where the first ends. If chunk 22 is N bytes, the walk-off frames
	// start at offset N. Both chunks must load before anything is marked loaded.
	_departureSecondStripOffset = first.size();
	_departureStrips = first;
	for (byte b : second)
		_departureStrips.push_back(b);
	_departureStripsLoaded = true;
	return true;
}

void Scene6020::runTaffyRatHandoffAnimation() {
	if (!_departureStripsLoaded && !loadTaffyDepartureResource())
		return;
	// The actor-replacement setting and the pause state are saved here and restored after the 26
	// steps.
	const bool replaced = _overlayPlayer.replacesActor;
	const bool paused = _taffyIdlePaused;
	_overlayPlayer.replacesActor = true;
	_taffyIdlePaused = true;
	if (SceneLayerStack::LayerState *taffy = _layerStack.activeLayer(kTaffyLayer))
		taffy->sprite.visible = taffy->sprite.hasContent();
	_departureOverlayVisible = true;
	_departureOverlayOffset = 0;
	// The first strip has 9 frames (0-8); the overlay table only uses these.
	_departureOverlayFrameCount = 9;
	for (uint32 i = 0; i < ARRAYSIZE(kRatHandoffTaffyFrames) && !roomInterrupted(*this); i++) {
		_layerStack.setLayerFrame(kTaffyLayer, kRatHandoffTaffyFrames[i]);
		_departureOverlayFrame = kRatHandoffOverlayFrames[i];
		// At step 3, Taffy frame 115, a magnifier she holds goes onto the desk and stays there for
		// the player.
		if (i == 3 && _magnifierOffDesk) {
			_magnifierOffDesk = false;
			applyTaffyDeskMagnifierPatch();
			reloadHotspots();
		}
		if (waitSceneMillis(75, true))
			break;
	}
	_departureOverlayVisible = false;
	_overlayPlayer.replacesActor = replaced;
	_taffyIdlePaused = paused;
}

void Scene6020::runTaffyWalkOffAnimation() {
	if (!_departureStripsLoaded && !loadTaffyDepartureResource())
		return;
	// The pause is cleared at the end rather than restored. The overlay is left showing its last
	// frame for the caller to hide.
	_taffyIdlePaused = true;
	if (SceneLayerStack::LayerState *taffy = _layerStack.activeLayer(kTaffyLayer))
		taffy->sprite.visible = false;
	_departureOverlayVisible = true;
	_departureOverlayOffset = _departureSecondStripOffset;
	_departureOverlayFrameCount = 52;
	// Plays all 52 frames of the second strip, 75 ms each, stopping on quit or when the wait
	// returns true.
	for (uint16 i = 0; i < 52 && !_engine->shouldQuit(); i++) {
		_departureOverlayFrame = i;
		if (waitSceneMillis(75, true))
			break;
	}
	_taffyIdlePaused = false;
}

void Scene6020::runLateSceneObjectAnimation() {
	if (roomFlag(*this, kFlagTaffyLeft) == 0) {
		beginSecondarySpeechLine(18, 0);
		return;
	}
	BlockingSequence sequence(*this);
	sequence.actorReplacement(16, 6, kLateObjectFrames, sizeof(kLateObjectFrames), 75).secondarySpeech(18, 1);
	// The late-object flag, which the call requires, is set only when play goes on after the
	// overlay.
	if (sequence.canFinalize())
		roomFlag(*this, kFlagLateObject) = 1;
}

void Scene6020::runFinalSceneObjectAnimation() {
	// The call strip is loaded on first use and retried on each attempt until it loads.
	if (_callStrip.empty())
		loadVariableChunk(21, _callStrip);
	if (roomFlag(*this, kFlagTaffyLeft) == 0 || roomFlag(*this, kFlagLateObject) == 0 ||
	    roomFlag(*this, kFlagCallMade) != 0 || roomFlag(*this, kFlagCallAllowed) == 0 || _callStrip.empty()) {
		beginSecondarySpeechLine(20, 0);
		return;
	}
	// Both flags are set before anything plays, so an interrupted call cannot be started again.
	roomFlag(*this, kFlagCallMade) = 1;
	roomFlag(*this, kFlagCallPending) = 1;
	beginSecondarySpeechLine(20, 1);
	const bool replaced = _overlayPlayer.replacesActor;
	_overlayPlayer.replacesActor = true;
	// While this is set, the speech hooks drive the call layer instead of Taffy's.
	_callSpeakerActive = true;
	if (SceneLayerStack::LayerState *call = _layerStack.activeLayer(kCallLayer))
		call->sprite.visible = call->sprite.hasContent();
	// Plays steps first to last through kCallLayerFrames on layer 1, 75 ms each. At eventStep it
	// draws block list patch and plays sample 16. Its result is playRoomLayerRange's.
	auto callSteps = [&](uint32 first, uint32 last, int32 eventStep, uint32 patch) {
		AnimationFrameRange range;
		range.firstFrame = first;
		range.lastFrame = last;
		range.frameMillis = 75;
		range.frameMap = kCallLayerFrames.frames;
		range.frameMapLength = sizeof(kCallLayerFrames.frames);
		range.events.push_back(blockListFrameEvent(eventStep, patch));
		range.events.push_back(sampleFrameEvent(eventStep, 16, 100, false));
		return playRoomLayerRange(*this, kCallLayer, range, true);
	};
	// Steps 0-59 draw block list 18 at step 10 and end holding frame 24. The hang-up, steps 60-72,
	// draws block list 17 at step 61.
	const bool pickedUp = callSteps(0, 59, 10, 18);
	if (pickedUp) {
		bool talked = true;
		for (uint8 variant = 2; variant <= 7 && talked; variant++) {
			beginPrimarySpeechLine(20, variant, 610, 188, 63, 63, 63);
			if (variant < 7)
				talked = !waitSceneMillis(2000 + 1000 * roomRandom(*this, 2), true);
		}
		if (talked)
			callSteps(60, 72, 61, 17);
	}
	// Block list 17 and the hidden layer are restored on every path, so an interrupted call leaves
	// no call drawing behind.
	drawArenaBlockList(*this, 17, _surfaces.baseFramebuffer);
	if (SceneLayerStack::LayerState *call = _layerStack.activeLayer(kCallLayer))
		call->sprite.visible = false;
	_callSpeakerActive = false;
	_overlayPlayer.replacesActor = replaced;
	if (pickedUp && !roomInterrupted(*this)) {
		drawPlayableComposite();
		presentFrame(nullptr, nullptr, true);
	}
}

// --- The conversation ---------------------------------------------------------------------------

void Scene6020::initializeTaffyDialogueRecords(Common::Array<DialogueChoiceRecord> &records) const {
	fillRoomDialogueRecords(records, kTaffyDialogue, ARRAYSIZE(kTaffyDialogue));
}

void Scene6020::runDialogueAndMaybeEnterScene6030() {
	Common::Array<DialogueChoiceRecord> records;
	initializeTaffyDialogueRecords(records);
	// The flag is only ever set to 1 here, so met picks greeting and reply variant 0 or 1.
	const uint8 met = roomFlag(*this, kFlagTaffyMet);
	beginSecondarySpeechLine(98, met);
	if (taffyShown())
		runTaffyFrameSequence(kTaffyConversationFrames, sizeof(kTaffyConversationFrames));
	taffySays(99, met != 0 ? 1 : 0);
	if (roomInterrupted(*this))
		return;
	// The first meeting rebuilds the hotspots, so Taffy's name switches to row 11 of
	// hotspotNameRows.
	if (met == 0) {
		roomFlag(*this, kFlagTaffyMet) = 1;
		applySceneStateToHotspotsAndPatches(1);
	}
	RoomConversationHooks hooks;
	hooks.playerSays = [this](uint8 textId) { beginSecondarySpeechLine(98, textId); };
	hooks.otherSays = [this](uint8 reply, uint8 effect) {
		// Effect 3 gets no reply here, because runEffect goes straight into runExitToScene6030,
		// which has its own lines.
		if (effect != 3)
			taffySays(99, reply);
	};
	hooks.runEffect = [this](uint8 effect, uint32) {
		if (effect == 3)
			runExitToScene6030();
		// Any non-zero effect reports that something ran.
		return effect != 0;
	};
	hooks.endsConversation = [](uint8 effect) { return effect == 3; };
	hooks.goodbye = [this]() {
		beginSecondarySpeechLine(98, 6);
		taffySays(99, 6);
	};
	runRoomConversation(*this, 98, records, hooks);
}

void Scene6020::runExitToScene6030() {
	if (taffyShown())
		runTaffyFrameSequence(kTaffyExitLeadInFrames, sizeof(kTaffyExitLeadInFrames));
	beginPrimarySpeechLineWithAnimationGroup(14, 0, kTaffyX, kTaffyY, kTaffyColour[0], kTaffyColour[1],
	                                         kTaffyColour[2], 2);
	// A second voice speaks at 533,270 in its own colour, still animating Taffy's layer with group
	// 2.
	beginPrimarySpeechLineWithAnimationGroup(14, 1, 533, 270, 42, 14, 63, 2);
	beginSecondarySpeechLine(14, 2);
	if (taffyShown())
		runTaffyFrameSequence(kTaffyExitLeadOutFrames, sizeof(kTaffyExitLeadOutFrames));
	walkActiveActorTo(211, 379, 5, 0, false);
	ActionOverlaySpec door(8, 6, kChunk8ActorFrames, sizeof(kChunk8ActorFrames), 75);
	// Sample 3 plays at step 14, the last of the door's 15 frames.
	door.frameEvents.push_back(sampleFrameEvent(14, 3, 100, false));
	BlockingSequence sequence(*this);
	sequence.actorReplacement(door);
	// Room state 6030 is set only when play goes on after the door overlay.
	if (sequence.canFinalize())
		setRoomState(*this, 6030);
}

// --- Actions ----------------------------------------------------------------------------------

bool Scene6020::dispatchCustomSceneAction(uint16 actionId) {
	switch (actionId) {
	case 302: {
		BlockingSequence sequence(*this);
		sequence.actorReplacement(8, 6, kChunk8ActorFrames, sizeof(kChunk8ActorFrames), 75).secondarySpeech(2, 0);
		return true;
	}
	case 303:
		setRoomState(*this, 6011);
		return true;
	case 308:
		runDialogueAndMaybeEnterScene6030();
		return true;
	case 310:
		runPickupItem5A();
		return true;
	case 311:
		beginSecondarySpeechLine(9, hasInventoryItem(kItemMagnifier) ? 1 : 0);
		return true;
	case 312:
		runPickupItem5B();
		return true;
	case 314:
		runPickupItem5E();
		return true;
	case 315:
		beginSecondarySpeechLine(13, roomFlag(*this, kFlagTaffyMet));
		return true;
	case 316:
		runUseItem39Overlay();
		return true;
	case 317:
		runUseItem64Overlay();
		return true;
	case 319:
		runLateSceneObjectAnimation();
		return true;
	case 321:
		runFinalSceneObjectAnimation();
		return true;
	default:
		break;
	}
	// Actions not handled above fall back to plain remarks. Each remark number continues the run
	// of text ids the handled actions use, e.g. 309 gives 7 and 310 uses 8.
	static const RoomRemark kRemarks[] = {{301, 1},  {304, 3},  {305, 4},  {306, 5},
	                                      {307, 6},  {309, 7},  {313, 11}, {318, 17}, {320, 19}};
	return playRoomRemark(*this, kRemarks, ARRAYSIZE(kRemarks), actionId);
}

} // namespace Velmora
