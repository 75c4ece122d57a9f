/*
 * Runs room 4080 of chapter 4 on three top-stratum layers: Gwendolyn, whose strip and frame map
 * follow the Gwendolyn story flag; a flicker layer driven by a random track; and a clip layer that
 * blocking action animations play on. After any flag change,
 * applyCustomSceneStateToHotspotsAndPatches rebuilds hotspot patches, remembered item colours and
 * item-name rows, then reconfigures Gwendolyn's strip. Each tick advances her idle or talk
 * animation and the ambient accents. Actions go first to the remark table, then to pickups,
 * dialogue and the stake sequence. These are built on BlockingSequence, whose canRun and
 * canFinalize results decide whether items and flags change.
 */
#include "chapter4/scene4080.h"

#include "chapter4/chapter4_state.h"
#include "chapter4/room_sounds.h"
#include "chapter4/remembered_items.h"
#include "common/textconsole.h"
#include "rooms/blocking_sequence.h"
#include "velmora.h"

#include <cstring>

namespace Velmora {

namespace C4 = Chapter4;

namespace {

const uint16 kRoom = 4080;
// Default frame time for clips whose range leaves frameMillis at zero. It also paces the flicker
// track, the idle timer and the waits in settleGwendolynForSpeech.
const uint32 kFrameMillis = 75;

// Layer indices follow the order of the appendSceneLayer calls in the constructor and the rebuild
// in resetAnimationLayers.
const uint32 kGwendolynLayer = 0;
const uint32 kFlickerLayer = 1;
const uint32 kClipLayer = 2;

// Frame-to-image map of the awake strip (state 1). The idle loop treats entries of 9 or less as
// frames during which a murmur sample may start.
const uint8 kAwakeFrames[] = {0, 0, 1, 2, 3, 2, 1, 0, 1,  4,  5,  6,  7,  8,  9,  2,
                              3, 2, 1, 0, 10, 11, 12, 11, 10, 13, 14, 15, 16, 17, 0, 0};
const uint8 kDruggedFrames[] = {0, 0, 1, 2, 3, 4, 4, 4, 4, 3, 2, 1, 0, 0, 0, 0,
                                0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
const uint8 kSteakFrames[] = {0, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0, 1, 2, 1, 0, 1, 2, 1, 0, 1, 2, 1, 0, 1, 2,
                              1, 0,  1, 2, 1, 0, 1, 2, 1, 0, 1, 2, 1, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};
const uint8 kReplyFrames[] = {0, 0, 1, 2, 3, 4, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 4, 3, 2, 1, 0};
const uint8 kStakeFrames[] = {0,  0,  1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 13, 13, 13, 13,
                              13, 13, 13, 13, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26};
// These lengths match the frameMapLength of 32 set in configurePalettePatchLayerForState and the
// clips' lastFrame values (50, 24, 36), each being the map length minus one.
static_assert(sizeof(kAwakeFrames) == 32 && sizeof(kDruggedFrames) == 32, "32 frames");
static_assert(sizeof(kSteakFrames) == 51 && sizeof(kReplyFrames) == 25 && sizeof(kStakeFrames) == 37, "clip maps");

const uint8 kClosingLidFrames[] = {0, 2, 1, 0};

const uint16 kGwendolynX = 530, kGwendolynY = 110;
const uint8 kGwendolynColour[3] = {32, 63, 0};
// Talk mode shows kTalkFirst and switches briefly to kTalkBlink. For example, awake map entry 25
// is image 13 and entry 29 is image 17.
const uint8 kTalkFirst = 25, kTalkBlink = 29;
const uint16 kStakeChunk = 23;
// drawCustomComposite stops drawing the flicker layer while this sprite's image is above 19. With
// kStakeFrames that happens from frame 30 (image 20) onward.
const uint8 kStakeSprite = 27;

// runEffect switches off records[140] and records[141] when effect 2 fires.
const RoomDialogueRow kGwendolynDialogue[] = {
	{0, 3, 3, 3, 0, 1},     {1, 4, 4, 1, 0, 1},     {2, 5, 5, 1, 1, 1},     {3, 6, 6, 3, 0, 1},
	{4, 7, 7, 0, 0, 0},     {70, 8, 8, 1, 0, 1},    {71, 9, 9, 3, 0, 1},    {72, 10, 10, 2, 0, 0},
	{77, 11, 11, 3, 1, 1},  {78, 12, 12, 3, 1, 1},  {79, 13, 13, 3, 1, 1},  {80, 10, 10, 2, 0, 0},
	{140, 14, 14, 3, 0, 2}, {141, 15, 14, 3, 0, 2}, {142, 16, 15, 3, 0, 1}, {143, 17, 16, 3, 0, 1},
	{144, 10, 10, 4, 0, 0},
};

// Width of one item-name row. rowTakes copies whole rows of this size.
const uint32 kItemNameRowBytes = 41;

} // namespace

const CoffinCloseUpParams Scene4080::kCoffinCloseUp = {
	kRoom, {24, 25, 26, 27, 28}, kClipLayer, 24, 27, 28, 0, 25, 75, 26, kClosingLidFrames, sizeof(kClosingLidFrames)};

// Only the middle layer (chunk 7, sprite 4) starts visible. If it does not exist, no flicker track
// is added and _flickerTrackIndex stays -1.
Scene4080::Scene4080(VelmoraEngine *engine) : PlayableScene(engine, chapterRoomConfig(kRoom)) {
	appendSceneLayer(kSceneStratumTop, 0, 0, nullptr, 0, false, 0);
	appendSceneLayer(kSceneStratumTop, 7, 4, nullptr, 0, true, 0);
	appendSceneLayer(kSceneStratumTop, 0, 0, nullptr, 0, false, 0);
	if (_layerStack.activeLayer(kFlickerLayer)) {
		RealtimeAnimationTracks::Track track;
		track.mode = RealtimeAnimationTracks::kRandom;
		track.layerIndex = kFlickerLayer;
		track.lastFrame = 3;
		track.frameMillis = kFrameMillis;
		_flickerTrackIndex = (int32)_animationTracks.appendTrack(track);
		_layerStack.setLayerFrame(kFlickerLayer, 0);
	}
}

Scene4080::~Scene4080() {}

AmbientAudioProfile Scene4080::ambientAudioProfile() const {
	return chapterRoomAmbientProfile(kRoom);
}

void Scene4080::gwendolynSays(uint16 textId, uint8 variant) {
	beginPrimarySpeechLineWithAnimationGroup(textId, variant, kGwendolynX, kGwendolynY, kGwendolynColour[0],
	                                         kGwendolynColour[1], kGwendolynColour[2], 0);
}

// --- Gwendolyn's layer ---------------------------------------------------------------------

void Scene4080::configurePalettePatchLayerForState() {
	SceneLayerStack::LayerState *layer = _layerStack.activeLayer(kGwendolynLayer);
	if (!layer)
		return;
	ResourceSpriteLayer &s = layer->sprite;
	// Gwendolyn flag 0 hides her layer; 1 and 2 are the two strips she can be drawn with.
	const uint8 state = roomFlag(*this, C4::kFlagGwendolyn);
	if (state != 1 && state != 2) {
		s.visible = false;
		return;
	}
	// Example: state 1 selects chunk 5, sprite 18 and kAwakeFrames; state 2 selects chunk 6,
	// sprite 5 and kDruggedFrames.
	const uint32 chunk = state == 1 ? 5 : 6;
	const uint16 sprite = state == 1 ? 18 : 5;
	const uint8 *map = state == 1 ? kAwakeFrames : kDruggedFrames;
	// The strip is reloaded only when it really changes. Without this check, each
	// showGwendolynFrame call would rewind her to frame 0. The current image becomes previousImage
	// with imageChanged cleared, so the swap itself is not reported as a change.
	if (s.arenaChunk != chunk || s.spriteParameter != sprite || s.frameMap != map) {
		s.arenaChunk = chunk;
		s.spriteParameter = sprite;
		s.frameMap = map;
		s.frameMapLength = 32;
		s.frame = 0;
		s.previousImage = s.image();
		s.imageChanged = false;
	}
	s.visible = s.hasContent();
}

void Scene4080::showGwendolynFrame(uint8 frame) {
	configurePalettePatchLayerForState();
	_layerStack.setLayerFrame(kGwendolynLayer, frame);
}

// Rebuilds exactly three layers from scratch. Gwendolyn and the clip layer start with chunk 0, and
// Gwendolyn then gets her real strip through showGwendolynFrame.
void Scene4080::resetAnimationLayers() {
	Common::Array<SceneLayerStack::LayerState> &layers = _layerStack.layers();
	layers.resize(3);
	const uint32 chunks[] = {0, 7, 0};
	const uint16 sprites[] = {0, 4, 0};
	for (uint32 i = 0; i < 3; i++) {
		SceneLayerStack::LayerState &layer = layers[i];
		layer.active = true;
		layer.defaultStratum = layer.stratum = kSceneStratumTop;
		layer.defaultVisible = i == kFlickerLayer;
		layer.defaultFrame = 0;
		layer.sprite.arenaChunk = chunks[i];
		layer.sprite.spriteParameter = sprites[i];
		layer.sprite.frameMap = nullptr;
		layer.sprite.frameMapLength = 0;
		_layerStack.resetLayerToDefaults(i);
	}
	// She starts on frame 1 while present and on frame 0 when the flag is 0. The idle timer, talk
	// state, ambient counters and clip layer are all cleared together so that a reentry starts
	// from a known state.
	const uint8 first = roomFlag(*this, C4::kFlagGwendolyn) != 0 ? 1 : 0;
	showGwendolynFrame(first);
	_gwendolynIdleFrame = first;
	_gwendolynIdleTimer.reset(kFrameMillis);
	restartLayerLoopTrack(*this, _flickerTrackIndex);
	_gwendolynTalkFrame = kTalkFirst;
	_gwendolynTalkTimer.reset(125);
	_gwendolynSpeechMode = 0;
	_ambientElapsedMillis = 0;
	_paletteCycleElapsedMillis = 0;
	_lastAmbientSample = 0;
	clearSceneLayer(kClipLayer);
}

void Scene4080::rememberOriginalColorMap() {
	RememberedItems::remember(*this, _originalColorItemMap);
}

void Scene4080::initializeCustomPreviewState() {
	uint8 &visit = roomFlag(*this, C4::kFlag4080Visit);
	// Visit flag 2 is set by runUseMabusePillsOnFoodBags. Entering afterwards consumes it: the
	// flag returns to 0 and Gwendolyn becomes state 2, before the layers are built from that flag.
	_enteredAfterDrugging = visit == 2;
	if (_enteredAfterDrugging) {
		visit = 0;
		roomFlag(*this, C4::kFlagGwendolyn) = 2;
	}
	initializeDefaultPreviewState();
	resetAnimationLayers();
	rememberOriginalColorMap();
	setActiveActorPose(289, 302, 2, 0);
	applySceneStateToHotspotsAndPatches(0xFF);
}

void Scene4080::prepareCustomGameplayLoop() {
	resetAnimationLayers();
	applySceneStateToHotspotsAndPatches(0xFF);
}

void Scene4080::runExitSideEffectsAfterLoop() {
	// Fades and stops ambience only when the loop actually left the scene.
	if (!didLeaveSceneAfterLoop())
		return;
	fadePaletteToBlack();
	stopAmbientSoundCues();
}

// --- Story state ---------------------------------------------------------------------------

bool Scene4080::applyCustomSceneStateToHotspotsAndPatches(uint8 code) {
	// An empty palette mask means nothing is loaded yet, so the rebuild is skipped but still
	// reported as handled.
	if (_surfaces.loadedPaletteMask.empty())
		return true;
	rememberOriginalColorMap();
	beginRoomStateRebuild(*this);
	// Works on a copy of the name rows that finishRoomStateRebuild takes at the end. rowTakes
	// overwrites row `to` with row `from` only when both rows fit the buffer; for example,
	// rowTakes(3, 12) copies bytes 492..532 over bytes 123..163.
	Common::Array<byte> names = _textStore.stageSmallRows();
	auto rowTakes = [&names](uint8 to, uint8 from) {
		if (names.size() >= kItemNameRowBytes * (from + 1u) && names.size() >= kItemNameRowBytes * (to + 1u))
			memmove(&names[to * kItemNameRowBytes], &names[from * kItemNameRowBytes], kItemNameRowBytes);
	};
	// Sets each listed item to the value `to` in _originalColorItemMap, which was refreshed just
	// above.
	auto items = [this](std::initializer_list<uint8> from, uint8 to) {
		for (uint8 item : from)
			RememberedItems::set(*this, _originalColorItemMap, item, to);
	};
	RoomHotspotEdits edits(*this);
	switch (roomFlag(*this, C4::kFlagGwendolyn)) {
	case 0:
		edits.patch(12);
		items({8, 9, 13, 14, 16}, 3);
		items({11, 12, 15}, 0);
		break;
	case 1:
		items({11, 14, 15}, 8);
		items({12, 13}, 9);
		items({16}, 3);
		break;
	case 2:
		items({8, 9}, 3);
		items({11, 12}, 0);
		items({13, 14, 15, 16}, 8);
		break;
	default:
		break;
	}
	if (roomFlag(*this, C4::kFlagCoffinSeen) == 0) {
		edits.patch(14);
	} else {
		edits.patch(13);
		rowTakes(3, 12);
	}
	// Bottle value 1 leaves patches and rows untouched; 0 and 2 each change them.
	const uint8 bottle = roomFlag(*this, C4::kFlagBottle);
	if (bottle == 0) {
		edits.patch(11);
		items({5}, 0);
	} else if (bottle == 2) {
		rowTakes(5, 11);
	}
	// Talk stage 1 or 2 picks which row replaces name row 8, so the name follows the dialogue
	// stage.
	const uint8 talk = roomFlag(*this, C4::kFlagGwendolynTalk);
	if (talk == 1)
		rowTakes(8, 13);
	else if (talk == 2)
		rowTakes(8, 14);
	if (roomFlag(*this, C4::kFlagGominolaLying) != 0) {
		edits.patch(19);
	} else {
		edits.patch(20);
		items({10}, 0);
	}
	// The layer is reconfigured after the rebuild, so a changed Gwendolyn flag shows her new strip
	// at once.
	finishRoomStateRebuild(*this, names);
	configurePalettePatchLayerForState();
	return true;
}

// --- Drawing and walking ------------------------------------------------------------------

void Scene4080::drawCustomComposite(bool drawActor, uint8 facing, uint8 cel, int x, int y, bool drawFace,
                                    uint8 faceFacing, uint8 faceFrame, int faceX, int faceY, uint8 drawOrder) {
	copyBaseFramebufferToSceneFramebuffer();
	Graphics::ManagedSurface &composite = _surfaces.sceneFramebuffer;
	const uint32 coffinForeground = roomFlag(*this, C4::kFlagCoffinSeen) == 0 ? 9 : 10;
	const SceneLayerStack::LayerState *clip = _layerStack.activeLayer(kClipLayer);
	// Actors above y 336 are drawn behind the coffin foreground and Gwendolyn; lower actors are
	// drawn in front of them.
	const bool upper = y < 336;
	// A visible clip stands in for the actor, so the actor frames are not drawn in this branch.
	if (clip && clip->sprite.visible) {
		if (upper) {
			drawSceneLayer(kClipLayer);
			drawArenaBlockList(*this, coffinForeground, composite);
			drawSceneLayer(kGwendolynLayer);
		} else {
			drawSceneLayer(kGwendolynLayer);
			drawSceneLayer(kClipLayer);
		}
		if (!(clip->sprite.spriteParameter == kStakeSprite && clip->sprite.image() > 19))
			drawSceneLayer(kFlickerLayer);
	} else {
		auto actor = [&]() {
			drawActiveAndSecondaryActorFrames(drawActor, facing, cel, x, y, drawFace, faceFacing, faceFrame, faceX,
			                                  faceY, -1);
		};
		if (upper) {
			actor();
			drawArenaBlockList(*this, coffinForeground, composite);
			drawSceneLayer(kGwendolynLayer);
			drawSceneLayer(kClipLayer);
		} else {
			drawSceneLayer(kGwendolynLayer);
			drawSceneLayer(kClipLayer);
			actor();
		}
		drawSceneLayer(kFlickerLayer);
	}
	// Block list 8 and the action overlay are drawn last in both branches.
	drawArenaBlockList(*this, 8, composite);
	drawActionOverlayLayer();
}

// Clamps x to 0..712 and looks for walkable floor in that column. It first scans down from y+1 to
// 478, then up from 479 to 1, then checks row 0. Example: y 100 scans 101..478 first. From y 478
// on, the first scan is skipped. If nothing is walkable, it returns false with y left at 0.
bool Scene4080::adjustCustomWalkTargetToFloorMask(int &x, int &y) const {
	x = CLIP(x, 0, 712);
	const int start = CLIP(y + 1, 1, 479);
	if (start < 479) {
		for (y = start; y <= 478; y++)
			if (walkableMaskAt(x, y))
				return true;
	}
	for (y = 479; y > 0; y--)
		if (walkableMaskAt(x, y))
			return true;
	return walkableMaskAt(x, y) != 0;
}

// --- The gameplay tick ----------------------------------------------------------------------

void Scene4080::advanceCustomGameplayLoop(uint32 elapsedMs) {
	advancePalettePatchLayer(elapsedMs);
	advanceAmbientSound(elapsedMs);
}

void Scene4080::advancePalettePatchLayer(uint32 elapsedMs) {
	const uint8 state = roomFlag(*this, C4::kFlagGwendolyn);
	const SceneLayerStack::LayerState *layer = _layerStack.activeLayer(kGwendolynLayer);
	// During primary speech, speech callbacks set her frames. Mode 2 freezes her while a scripted
	// reply clip plays.
	if (!layer || state == 0 || _speech.primaryTalking || _gwendolynSpeechMode == 2)
		return;
	if (_gwendolynSpeechMode == 1) {
		// Talk mode: on each 125 ms step, a blink frame returns to kTalkFirst; otherwise she
		// blinks when roomRandom(14) returns 0.
		for (uint32 n = _gwendolynTalkTimer.advance(elapsedMs); n > 0; n--) {
			if (layer->sprite.frame == kTalkBlink)
				showGwendolynFrame(kTalkFirst);
			else if (roomRandom(*this, 14) == 0)
				showGwendolynFrame(kTalkBlink);
			_gwendolynTalkFrame = layer->sprite.frame;
		}
		return;
	}
	SoundBank0Player &sounds = soundPlayer(2);
	for (uint32 n = _gwendolynIdleTimer.advance(elapsedMs); n > 0; n--) {
		const uint8 f = _layerStack.activeLayer(kGwendolynLayer)->sprite.frame;
		uint8 next;
		if (state == 1) {
			// Awake idle runs frames 1..24. At 18 it randomly returns to 1 or goes on to 19. A
			// frame above 24, left over from talking, restarts the loop at 2.
			if (f > 24)
				next = 2;
			else if (f == 18)
				next = roomRandom(*this, 2) != 0 ? 1 : 19;
			else if (f == 24)
				next = 1;
			else
				next = f + 1;
			// Sample 34 marks the step from 19 to 20. A murmur (sample 30 plus roomRandom(3))
			// starts only when player 2 is silent.
			if (next == 20 && f == 19)
				sounds.playSample(34, 100, false);
			if (kAwakeFrames[next] <= 9 && !sounds.isPlaying())
				sounds.playSample((uint16)(30 + roomRandom(*this, 3)), 100, false);
		} else {
			// The drugged state simply cycles frames 1..24.
			next = f == 24 || f > 24 ? 1 : f + 1;
		}
		_gwendolynIdleFrame = next;
		showGwendolynFrame(next);
	}
}

void Scene4080::advanceAmbientSound(uint32 elapsedMs) {
	// Only once Gwendolyn is gone.
	const RoomSounds::Accents accents = {(uint8)(roomFlag(*this, C4::kFlagGwendolyn) == 0 ? 25 : 0), 50, 7, 8};
	// _ambientElapsedMillis and _lastAmbientSample are shared with the fullscreen path, so
	// ambience continues across the coffin close-up.
	RoomSounds::advanceAccents(*this, soundPlayer(3), _ambientElapsedMillis, elapsedMs, _lastAmbientSample, accents);
}

void Scene4080::advanceFullscreenAnimation(uint32 elapsedMs) {
	// The close-up's palette cycle advances on the same counter that runCoffinInsertSequence hands
	// to CoffinCloseUp. A frame is presented only when the cycle turned.
	const bool turned = CoffinCloseUp::advancePaletteCycle(*this, _paletteCycleElapsedMillis, elapsedMs);
	advanceAmbientSound(elapsedMs);
	PlayableScene::advanceFullscreenAnimation(elapsedMs);
	if (turned)
		presentFrame(nullptr, nullptr, true);
}

void Scene4080::setPrimarySpeechAnimationFrame(uint8 group, uint8 frame) {
	showGwendolynFrame(frame);
}

void Scene4080::primarySpeechAnimationRestored(uint8 group, uint8 frame) {
	showGwendolynFrame(frame);
	// Clearing the talk timer's elapsed time makes the blink loop start a fresh 125 ms step after
	// speech hands the frames back.
	if (_gwendolynSpeechMode == 1)
		_gwendolynTalkTimer.elapsedMillis = 0;
}

// --- Entry and actions ------------------------------------------------------------------------

void Scene4080::runCustomEntrySequence() {
	resetAnimationLayers();
	applySceneStateToHotspotsAndPatches(0xFF);
	playRoomSample(*this, 5, 100);
	_layerStack.setLayerFrame(kGwendolynLayer, roomFlag(*this, C4::kFlagGwendolyn) != 0 ? 1 : 0);
	_layerStack.setLayerFrame(kFlickerLayer, 0);
	setActiveActorPose(289, 302, 2, 0);
	drawPlayableComposite();
	// A true result from the fade ends the entry sequence at once.
	if (fadePaletteFromBlack())
		return;
	uint8 &visit = roomFlag(*this, C4::kFlag4080Visit);
	// The first-visit flag is set only if the entry was not interrupted, so an interrupted entry
	// repeats this part next time. After drugging, the visit flag was reset to 0 but Gwendolyn is
	// state 2, so only the flag is set.
	if (visit == 0) {
		if (roomFlag(*this, C4::kFlagGwendolyn) == 1)
			beginSecondarySpeechLine(0, 0);
		if (roomInterrupted(*this))
			return;
		visit = 1;
	}
	if (_enteredAfterDrugging && _engine->restoredContentEnabled())
		beginSecondarySpeechLine(22, 0);
}

bool Scene4080::dispatchCustomSceneAction(uint16 actionId) {
	static const RoomRemark kRemarks[] = {{301, 1},  {303, 2},  {308, 6},  {311, 8},  {312, 9},  {313, 10},
	                                      {314, 11}, {316, 12}, {317, 13}, {318, 14}, {319, 15}, {321, 16}};
	// Plain remarks from the table are handled first; any other action id reaches the switch.
	if (playRoomRemark(*this, kRemarks, ARRAYSIZE(kRemarks), actionId))
		return true;
	const uint8 gwendolyn = roomFlag(*this, C4::kFlagGwendolyn);
	switch (actionId) {
	case 302:
		runCorridorExit();
		break;
	case 304:
		beginSecondarySpeechLine(gwendolyn != 0 ? 16 : 3, 0);
		break;
	case 305:
		beginSecondarySpeechLine(gwendolyn == 0 ? 3 : 10, 0);
		break;
	case 306:
		// The coffin insert close-up runs only while Gwendolyn is gone and the coffin has not been
		// seen yet.
		if (gwendolyn != 0) {
			beginSecondarySpeechLine(4, 0);
		} else if (roomFlag(*this, C4::kFlagCoffinSeen) != 0) {
			beginSecondarySpeechLine(4, 2);
		} else {
			beginSecondarySpeechLine(4, 1);
			if (!roomInterrupted(*this) && runCoffinInsertSequence())
				beginSecondarySpeechLine(4, 3);
		}
		break;
	case 307:
		beginSecondarySpeechLine(5, roomFlag(*this, C4::kFlagCoffinSeen) != 0 ? 1 : 0);
		break;
	case 309:
		runBottlePickupSequence();
		break;
	case 310: {
		uint8 &bottle = roomFlag(*this, C4::kFlagBottle);
		// Only bottle state 1 advances to 2. The rebuild then swaps name row 5.
		if (bottle != 1) {
			beginSecondarySpeechLine(7, 1);
			break;
		}
		beginSecondarySpeechLine(7, 0);
		if (roomInterrupted(*this))
			break;
		bottle = 2;
		applySceneStateToHotspotsAndPatches(0xFF);
		break;
	}
	case 315:
		runGwendolynDialogue();
		break;
	case 320:
		runGominolaPickupSequence();
		break;
	case 322:
		runSteakPickupSequence();
		break;
	case 323:
		runUseStakeOnGwendolyn();
		break;
	case 324:
		runUseMabusePillsOnFoodBags();
		break;
	case 325:
		runGwendolynScriptedReply(20);
		break;
	case 326:
		runGwendolynScriptedReply(21);
		break;
	default:
		return false;
	}
	return true;
}

void Scene4080::playClip(BlockingSequence &sequence, uint32 chunk, uint16 sprite, const uint8 *map,
                         uint32 mapLength, AnimationFrameRange &range) {
	// Every clip plays on the clip layer; a zero frameMillis falls back to 75 ms.
	range.frameMillis = range.frameMillis ? range.frameMillis : kFrameMillis;
	sequence.resourceLayerFrames(kClipLayer, chunk, sprite, map, mapLength, range, true);
}

void Scene4080::runCorridorExit() {
	BlockingSequence sequence(*this);
	AnimationFrameRange range;
	range.lastFrame = 5;
	playClip(sequence, 17, 6, nullptr, 0, range);
	sequence.sound(3, 100);
	// The room state moves to the corridor only when the sequence may finalize.
	if (sequence.canFinalize())
		setRoomState(*this, C4::kState4100From4080);
}

void Scene4080::runBottlePickupSequence() {
	if (hasInventoryItem(C4::kItemBottle)) {
		beginSecondarySpeechLine(7, 1);
		return;
	}
	dispatchGenericSceneAction(21);
	BlockingSequence sequence(*this);
	AnimationFrameRange range;
	range.lastFrame = 12;
	range.hasOverrideFrame = true;
	range.overrideFrame = 12;
	range.overrideImage = 0;
	playClip(sequence, 15, 12, nullptr, 0, range);
	// A quit or a loaded game takes nothing; a skip still takes the bottle.
	if (!sequence.canFinalize())
		return;
	addInventoryItem(C4::kItemBottle);
	playRoomSample(*this, 1, 100);
	// Bottle flag 0 makes the next rebuild apply patch 11 and reset item 5.
	roomFlag(*this, C4::kFlagBottle) = 0;
	sequence.framebufferPatch(0xFF);
}

void Scene4080::runGominolaPickupSequence() {
	if (hasInventoryItem(C4::kItemGominola)) {
		beginSecondarySpeechLine(16, 0);
		return;
	}
	dispatchGenericSceneAction(21);
	BlockingSequence sequence(*this);
	AnimationFrameRange range;
	range.lastFrame = 14;
	range.repeatsImage = true;
	range.repeatFrame = 0;
	// At frame 7 the clip clears the lying flag and rebuilds the room, so the lying Gominola
	// disappears during the clip. The flag is set again after the clip while finalizing.
	range.events.push_back(commitByteFrameEvent(7, &roomFlag(*this, C4::kFlagGominolaLying), 0));
	range.events.push_back(sceneStateFrameEvent(7, 0xFF));
	playClip(sequence, 18, 14, nullptr, 0, range);
	if (!sequence.canFinalize())
		return;
	roomFlag(*this, C4::kFlagGominolaLying) = 0;
	sequence.framebufferPatch(0xFF);
	addInventoryItem(C4::kItemGominola);
	playRoomSample(*this, 1, 100);
}

void Scene4080::runSteakPickupSequence() {
	if (hasInventoryItem(C4::kItemSteak)) {
		beginSecondarySpeechLine(17, 1);
		return;
	}
	beginSecondarySpeechLine(17, 0);
	BlockingSequence sequence(*this);
	AnimationFrameRange range;
	range.lastFrame = 50;
	// Plays all 51 entries of kSteakFrames.
	playClip(sequence, 16, 12, kSteakFrames, sizeof(kSteakFrames), range);
	if (!sequence.canFinalize())
		return;
	addInventoryItem(C4::kItemSteak);
	playRoomSample(*this, 1, 100);
}

void Scene4080::runUseMabusePillsOnFoodBags() {
	if (!hasInventoryItem(C4::kItemPills)) {
		beginSecondarySpeechLine(18, 0);
		return;
	}
	BlockingSequence sequence(*this);
	AnimationFrameRange range;
	range.lastFrame = 12;
	range.repeatsImage = true;
	range.repeatFrame = 0;
	playClip(sequence, 21, 12, nullptr, 0, range);
	// A quit or a loaded game keeps the pills; a skip still puts them in the bags.
	if (!sequence.canFinalize())
		return;
	removeInventoryItem(C4::kItemPills);
	playRoomSample(*this, 1, 100);
	// Visit flag 2 tells initializeCustomPreviewState to drug Gwendolyn on the next entry.
	roomFlag(*this, C4::kFlag4080Visit) = 2;
	sequence.actorPath({220, 460, 3}, 0, false).secondarySpeech(19, 0);
}

// --- Gwendolyn's sequences -----------------------------------------------------------------------

bool Scene4080::settleGwendolynForSpeech() {
	// Waits in 75 ms steps until her image index is 3 or less. It gives up when playback should
	// stop, and the caller then skips the speech.
	for (;;) {
		const SceneLayerStack::LayerState *layer = _layerStack.activeLayer(kGwendolynLayer);
		if (!layer || layer->sprite.image() <= 3) {
			if (animationPlaybackShouldStop())
				return false;
			break;
		}
		if (animationPlaybackShouldStop() || waitSceneMillis(kFrameMillis, false))
			return false;
	}
	showGwendolynFrame(kTalkFirst);
	_gwendolynIdleFrame = _gwendolynTalkFrame = kTalkFirst;
	_gwendolynIdleTimer.reset(kFrameMillis);
	_gwendolynTalkTimer.reset(125);
	// Player 2 carries the idle murmurs; stopping it keeps them from playing under the dialogue.
	soundPlayer(2).stop();
	drawPlayableComposite();
	presentFrame(nullptr, nullptr, true);
	return true;
}

void Scene4080::initializeGwendolynDialogueRecords(Common::Array<DialogueChoiceRecord> &records) {
	fillRoomDialogueRecords(records, kGwendolynDialogue, ARRAYSIZE(kGwendolynDialogue));
}

void Scene4080::runGwendolynDialogue() {
	const uint8 gwendolyn = roomFlag(*this, C4::kFlagGwendolyn);
	if (gwendolyn == 2) {
		beginSecondarySpeechLine(23, 0);
		return;
	}
	uint8 &stage = roomFlag(*this, C4::kFlagGwendolynTalk);
	// On the first talk (stage 0), an extra exchange plays and sets stage 1, which the rebuild
	// reflects in name row 8.
	const bool first = stage == 0;
	beginSecondarySpeechLine(98, first ? 0 : 2);
	if (roomInterrupted(*this) || (gwendolyn == 1 && !settleGwendolynForSpeech()))
		return;
	_gwendolynSpeechMode = 1;
	gwendolynSays(99, first ? 0 : 2);
	if (first) {
		if (!roomInterrupted(*this))
			beginSecondarySpeechLine(98, 1);
		if (!roomInterrupted(*this))
			gwendolynSays(99, 1);
		if (!roomInterrupted(*this)) {
			stage = 1;
			applySceneStateToHotspotsAndPatches(0xFF);
		}
	}
	if (!roomInterrupted(*this)) {
		Common::Array<DialogueChoiceRecord> records;
		initializeGwendolynDialogueRecords(records);
		RoomConversationHooks hooks;
		hooks.playerSays = [this](uint8 line) { beginSecondarySpeechLine(98, line); };
		hooks.otherSays = [this](uint8 reply, uint8) { gwendolynSays(99, reply); };
		// Effect 2 closes records 140 and 141 and raises stage 1 to 2 once. A nonzero return tells
		// the conversation that an effect was handled.
		hooks.runEffect = [this, &records, &stage](uint8 effect, uint32) {
			if (effect == 2) {
				records[140].isAvailable = records[141].isAvailable = 0;
				if (stage == 1) {
					stage = 2;
					applySceneStateToHotspotsAndPatches(0xFF);
				}
			}
			return effect != 0;
		};
		hooks.goodbye = [this]() {
			beginSecondarySpeechLine(98, 7);
			if (!roomInterrupted(*this))
				gwendolynSays(99, 7);
		};
		runRoomConversation(*this, 98, records, hooks);
	}
	// Talk mode is cleared on every path that set it, including interrupted ones.
	_gwendolynSpeechMode = 0;
}

void Scene4080::runGwendolynScriptedReply(uint16 textId) {
	const uint8 gwendolyn = roomFlag(*this, C4::kFlagGwendolyn);
	if (gwendolyn == 2) {
		beginSecondarySpeechLine(23, 0);
		return;
	}
	beginSecondarySpeechLine(textId, 0);
	if (roomInterrupted(*this) || (gwendolyn == 1 && !settleGwendolynForSpeech()))
		return;
	// Mode 2 stops her idle animation while the unskippable reply clip plays on the clip layer.
	_gwendolynSpeechMode = 2;
	BlockingSequence sequence(*this);
	AnimationFrameRange range;
	range.lastFrame = 24;
	range.allowSkip = false;
	playClip(sequence, 22, 6, kReplyFrames, sizeof(kReplyFrames), range);
	if (sequence.canRun())
		gwendolynSays(20, 1);
	_gwendolynSpeechMode = 0;
}

void Scene4080::runUseStakeOnGwendolyn() {
	uint8 &gwendolyn = roomFlag(*this, C4::kFlagGwendolyn);
	// Awake Gwendolyn refuses the stake; the stake sequence needs her absent or drugged.
	if (gwendolyn == 1) {
		beginSecondarySpeechLine(18, 3);
		return;
	}
	if (!hasInventoryItem(C4::kItemStake)) {
		beginSecondarySpeechLine(18, 0);
		return;
	}
	beginSecondarySpeechLine(18, 1);
	if (roomInterrupted(*this))
		return;
	// Returns before any clip when the strip's chunk is not valid, so nothing changes.
	if (!_resources.chunkTable.isValidChunk(kStakeChunk)) {
		warning("Scene 4080 stake sequence is missing RESOURCE.D08 chunk %u", (uint)kStakeChunk);
		return;
	}
	BlockingSequence sequence(*this);
	AnimationFrameRange lift;
	// The lift plays frames 0..23 at 60 ms and holds after the last one. The strike continues from
	// frame 24 to 36 at 40 ms.
	lift.lastFrame = 23;
	lift.frameMillis = 60;
	lift.allowSkip = false;
	lift.waitsAfterLastFrame = true;
	playClip(sequence, kStakeChunk, kStakeSprite, kStakeFrames, sizeof(kStakeFrames), lift);
	if (!sequence.canRun())
		return;
	AnimationFrameRange strike;
	strike.firstFrame = 24;
	strike.lastFrame = 36;
	strike.frameMillis = 40;
	strike.allowSkip = false;
	// At frame 29 she is removed: the flag drops to 0, sample 24 plays and her layer is hidden. At
	// frame 32, samples 25 and 26 play on players 1 and 2.
	strike.events.push_back(commitByteFrameEvent(29, &gwendolyn, 0));
	strike.events.push_back(sampleFrameEvent(29, 24, 100, false));
	AnimationFrameEvent hide;
	hide.frame = 29;
	hide.kind = AnimationFrameEvent::kLayerVisibility;
	hide.layerIndex = kGwendolynLayer;
	hide.layerVisible = false;
	strike.events.push_back(hide);
	AnimationFrameEvent scream = sampleFrameEvent(32, 25, 100, false);
	scream.soundPlayer = 1;
	strike.events.push_back(scream);
	scream.sampleId = 26;
	scream.soundPlayer = 2;
	strike.events.push_back(scream);
	playClip(sequence, kStakeChunk, kStakeSprite, kStakeFrames, sizeof(kStakeFrames), strike);
	if (!sequence.canRun())
		return;
	sequence.sound(27, 100);
	if (sequence.canFinalize())
		roomFlag(*this, C4::kFlagGominolaLying) = 1;
	sequence.framebufferPatch(0xFF).secondarySpeech(18, 2);
}

bool Scene4080::runCoffinInsertSequence() {
	return CoffinCloseUp(*this, kCoffinCloseUp, _paletteCycleElapsedMillis).run();
}

} // namespace Velmora
