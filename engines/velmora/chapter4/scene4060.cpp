/*
 * Runs room 4060: Darizuzi is drawn as a foreground layer whose chunk and frame map change once
 * the poker game is won, and two extra close-up layers play the poker animation. Each tick plays
 * accent sounds and the layer's idle animation, and the speech hooks move the same layer into talk
 * poses, so _speechPose, _idleSequenceRunning and _inCardDialogue decide who owns its frame.
 * Actions take the two cards, install the mirror, exit to room 4100 or open a menu-driven
 * conversation built from kDialogueTemplates, which can start the poker animation. The story flags
 * these set (first card, second card, games played, won, talked) are turned by
 * applyCustomSceneStateToHotspotsAndPatches into framebuffer patches, hotspot remaps and rewritten
 * item-name rows.
 */
#include "chapter4/scene4060.h"

#include "chapter4/chapter4_state.h"
#include "chapter4/room_sounds.h"
#include "common/language.h"
#include "common/textconsole.h"
#include "rooms/blocking_sequence.h"
#include "scenes/intro_scenes.h"
#include "velmora.h"

#include <cstring>

namespace Velmora {

namespace C4 = Chapter4;

namespace {

const uint16 kRoom = 4060;
const uint32 kFrameMillis = 75;

// Layer indices follow the append order in the constructor.
const uint32 kCloseUpLayer0 = 0;
const uint32 kCloseUpLayer1 = 1;
const uint32 kForegroundLayer = 2;

// Both maps have 45 steps, and the code addresses steps rather than images: 2 to 6 and 20 to 24
// are talk frames, 7 to 12 and 13 to 19 turn to and from the player, and 25 onward is the idle
// sequence. Map B is used with chunk 12 after the poker win.
const uint8 kForegroundFramesA[] = {0,  1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 11, 10, 9,  8,  7,  2,  0,  12, 13, 14,
                                    15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 25, 24, 23, 22, 21, 19, 18, 0,  0,  0};
const uint8 kForegroundFramesB[] = {0,  1,  0,  1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 9,  8,  7,  6,  5,  4,  0,  10, 11, 12,
                                    13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 23, 22, 21, 20, 19, 18, 17, 16, 15, 0};
static_assert(sizeof(kForegroundFramesA) == Scene4060::kForegroundFrames &&
                  sizeof(kForegroundFramesB) == Scene4060::kForegroundFrames,
              "45 foreground frames");

// Close-up frame tables for the poker animation. Each step pairs a frame of close-up layer 0 with
// a frame of layer 1; kPokerLoseFrames stores both frames per row.
const uint8 kPokerOpenFrames[] = {16, 17, 18, 19, 20, 20, 20};
const uint8 kPokerHandFramesLayer1[] = {8, 9, 10, 9, 8, 7};
const uint8 kPokerHandFramesLayer0[] = {21, 22, 23, 22, 21, 20};
const uint8 kPokerWinFramesLayer0[] = {1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13,
                                       13, 13, 13, 13, 14, 15, 25, 26, 24, 24, 24, 24};
const uint8 kPokerWinFramesLayer1[] = {6, 5, 4, 3, 2, 1, 0, 0, 0, 0, 0, 0, 0, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};
const uint8 kPokerLoseFrames[10][2] = {{20, 6}, {19, 5}, {18, 4}, {17, 3}, {16, 2},
                                       {16, 1}, {16, 0}, {16, 0}, {16, 0}, {16, 0}};
static_assert(sizeof(kPokerWinFramesLayer0) == 25 && sizeof(kPokerWinFramesLayer1) == 25, "25 winning frames");

// The Spanish demo plays the arrival overlay through this five-step map; other builds play four
// steps with no map.
const uint8 kArrivalDemoFrames[] = {0, 0, 1, 2, 3};

// Components on the 6-bit scale that setPaletteEntry6Bit takes, so each runs from 0 to 63.
const uint8 kDarizuziColour[3] = {63, 50, 0};
const uint16 kDarizuziX = 483, kDarizuziY = 75;
const uint8 kSecondVoiceColour[3] = {7, 63, 63};

// Item names are stored as fixed 41-byte rows, and copyItemNameRow moves whole rows.
// kCardsVerbRecord is the global verb record whose movement mode reloadHotspots switches.
const uint32 kItemNameRowBytes = 41;
const uint32 kCardsVerbRecord = 27;

const SceneActorPose kDoorPose = {658, 268, 4};
const SceneActorPose kRopePose = {100, 325, 2};
// Caps both the games-played flag and the number of count lines that dialogue effect 5 plays.
const uint8 kMaxGames = 60;
const uint16 kDialogueText = 98;
const uint16 kReplyText = 99;
const uint16 kCountText = 97;

/** Record index, then bytes 0..5: available, next menu, navigation, text id, reply, effect. */
const uint8 kDialogueTemplates[][7] = {
	{0, 0, 0, 1, 2, 2, 1},       {1, 0, 1, 1, 3, 3, 1},       {2, 0, 3, 1, 4, 4, 5},
	{3, 1, 2, 1, 5, 5, 1},       {4, 0, 0, 3, 6, 6, 1},       {5, 1, 0, 0, 7, 7, 0},
	{70, 0, 0, 1, 8, 8, 1},      {71, 1, 0, 3, 9, 9, 1},      {72, 1, 0, 3, 10, 10, 1},
	{73, 1, 0, 2, 11, 11, 0},    {77, 1, 1, 1, 12, 12, 1},    {78, 1, 1, 3, 13, 13, 1},
	{79, 1, 1, 3, 14, 14, 1},    {80, 1, 0, 2, 11, 11, 0},    {84, 1, 2, 3, 15, 15, 1},
	{85, 1, 2, 3, 16, 16, 1},    {86, 1, 0, 2, 11, 11, 1},    {91, 1, 0, 0, 25, 255, 10},
	{140, 1, 0, 3, 17, 17, 1},   {141, 1, 0, 1, 18, 18, 1},   {142, 1, 0, 4, 19, 19, 0},
	{147, 1, 1, 3, 17, 20, 1},   {148, 1, 0, 0, 20, 0, 1},    {149, 1, 0, 4, 21, 19, 0},
	{210, 0, 0, 0, 22, 21, 10},  {211, 1, 0, 5, 23, 22, 0},   {212, 1, 0, 5, 24, 23, 0},
};

} // namespace

Scene4060::Scene4060(VelmoraEngine *engine) : PlayableScene(engine, chapterRoomConfig(kRoom)) {
	appendSceneLayer(kSceneStratumTop, 13, 27, nullptr, 0, false, 0);
	appendSceneLayer(kSceneStratumTop, 14, 11, nullptr, 0, false, 0);
	appendSceneLayer(kSceneStratumTop, 11, 27, kForegroundFramesA, sizeof(kForegroundFramesA), true, 0);
	// The close-up layers exist from the start so the indices stay fixed, but they stay inactive
	// until setCloseUpLayer turns them on.
	_layerStack.layers()[kCloseUpLayer0].active = false;
	_layerStack.layers()[kCloseUpLayer1].active = false;
}

Scene4060::~Scene4060() {}

bool Scene4060::isSpanishDemo() const {
	return _engine->isDemo() && _engine->getLanguage() == Common::ES_ESP;
}

AmbientAudioProfile Scene4060::ambientAudioProfile() const {
	return chapterRoomAmbientProfile(kRoom);
}

// --- Darizuzi's layer --------------------------------------------------------------------

void Scene4060::configureForegroundLayerForState() {
	SceneLayerStack::LayerState *layer = _layerStack.activeLayer(kForegroundLayer);
	if (!layer)
		return;
	const bool won = roomFlag(*this, C4::kFlagPokerWon) != 0;
	ResourceSpriteLayer &s = layer->sprite;
	s.arenaChunk = won ? 12 : 11;
	s.spriteParameter = won ? 25 : 27;
	s.frameMap = won ? kForegroundFramesB : kForegroundFramesA;
	s.frameMapLength = kForegroundFrames;
	s.frame = 0;
	s.visible = true;
	// A stored step outside the 45-step map falls back to 0 instead of indexing past the map.
	if (_foregroundFrame >= kForegroundFrames)
		_foregroundFrame = 0;
	s.setFrame(_foregroundFrame);
}

void Scene4060::showForegroundFrame(uint8 frame) {
	// Out-of-range steps show step 0; for example 45 shows 0.
	_foregroundFrame = frame < kForegroundFrames ? frame : 0;
	_layerStack.setLayerFrame(kForegroundLayer, _foregroundFrame);
}

// Drops any open speech pose, idle sequence or close-up, so the layer starts every loop on step 0
// in its resting state.
void Scene4060::resetForeground() {
	_foregroundIdleTimer.reset(kFrameMillis);
	_foregroundFrame = 0;
	_idleSequenceRunning = false;
	_closeUpPatchVisible = false;
	_speechPose = 0;
	_inCardDialogue = false;
	clearSceneLayer(kCloseUpLayer0);
	clearSceneLayer(kCloseUpLayer1);
	configureForegroundLayerForState();
}

void Scene4060::prepareCustomGameplayLoop() {
	resetForeground();
}

void Scene4060::initializeCustomPreviewState() {
	initializeDefaultPreviewState();
	resetForeground();
	_ambientAccumulatorMs = 0;
	_lastAccentSample = 0;
	_exitImageShown = false;
	// Entry through the door uses the door pose; every other room state uses the rope pose.
	const SceneActorPose &pose = currentRoomState(*this) == C4::kState4060FromDoor ? kDoorPose : kRopePose;
	setActiveActorPose(pose.x, pose.y, pose.facing, 0);
	_activeActorRegion = paletteRegionAt(pose.x, pose.y);
}

bool Scene4060::closeUpShown() {
	// True when either close-up layer is active and visible; while it is, the composite shows only
	// the poker close-up.
	for (uint32 layer : {kCloseUpLayer0, kCloseUpLayer1}) {
		const SceneLayerStack::LayerState *state = _layerStack.activeLayer(layer);
		if (state && state->sprite.visible)
			return true;
	}
	return false;
}

void Scene4060::advanceForegroundLayer(uint32 elapsedMs) {
	// The idle animation pauses while a close-up is shown, while a speech pose is open, or while a
	// primary line of any group other than 1 is playing, because those own the layer's frame.
	if (closeUpShown() || _speechPose != 0 || (_speech.primaryTalking && _speech.primaryGroup != 1))
		return;
	// The idle sequence runs from step 25 to step 42, or to 44 with the won map. For example, 25
	// to 42 takes 17 ticks and one more tick returns to 0, about 1.35 seconds at 75 ms.
	const uint8 last = roomFlag(*this, C4::kFlagPokerWon) != 0 ? 44 : 42;
	for (uint32 n = _foregroundIdleTimer.advance(elapsedMs); n > 0; n--) {
		if (_idleSequenceRunning) {
			if (_foregroundFrame < last) {
				showForegroundFrame(_foregroundFrame + 1);
			} else {
				_idleSequenceRunning = false;
				showForegroundFrame(0);
			}
		} else if (_foregroundFrame == 0) {
			// From rest, roomChance with 15 shows step 1, which the next tick's else branch
			// returns to 0 (a one-tick blink). Otherwise roomChance with 50 may start the long
			// sequence, but never during the card conversation.
			if (roomChance(*this, 15)) {
				showForegroundFrame(1);
			} else if (!_inCardDialogue && roomChance(*this, 50)) {
				showForegroundFrame(25);
				_idleSequenceRunning = true;
			}
		} else {
			showForegroundFrame(0);
		}
	}
}

void Scene4060::advanceCustomGameplayLoop(uint32 elapsedMs) {
	updateAmbientSounds(elapsedMs);
	advanceForegroundLayer(elapsedMs);
}

void Scene4060::updateAmbientSounds(uint32 elapsedMs) {
	RoomSounds::advanceAccents(*this, soundPlayer(3), _ambientAccumulatorMs, elapsedMs, _lastAccentSample,
	                           {25, 50, 4, 8});
}

// --- Darizuzi's lines ------------------------------------------------------------------------

uint8 Scene4060::primarySpeechAnimationBaseFrame(uint8 group) const {
	// Group 1 lines do not move this layer; Darizuzi's lines base their frames on step 20 when
	// turned (pose 3) and on step 2 otherwise.
	if (group == 1)
		return 0;
	return _speechPose == 3 ? 20 : 2;
}

void Scene4060::setPrimarySpeechAnimationFrame(uint8 group, uint8 frame) {
	if (group == 1)
		return;
	// Clamps the requested frame into the current pose's five talk steps, for example 30 becomes
	// 24 when turned and 6 when facing front.
	showForegroundFrame(_speechPose == 3 ? CLIP<uint8>(frame, 20, 24) : CLIP<uint8>(frame, 2, 6));
}

void Scene4060::primarySpeechAnimationRestored(uint8 group, uint8 frame) {
	if (group != 1)
		closeDarizuziSpeechPose();
}

// Shows steps first to last inclusive, waiting only between frames. It returns false when a wait
// is cut short, which leaves the layer on a middle step.
bool Scene4060::playForegroundFrames(uint8 first, uint8 last) {
	for (uint8 frame = first; frame <= last; frame++) {
		showForegroundFrame(frame);
		drawPlayableComposite();
		presentFrame(nullptr, nullptr, true);
		if (frame < last && waitSceneMillis(kFrameMillis, true))
			return false;
	}
	return true;
}

void Scene4060::openDarizuziSpeechPose(bool mayTurn) {
	_idleSequenceRunning = false;
	// Without mayTurn, and when roomRandom with 1 gives 0, Darizuzi talks front-on from step 2 at
	// once; otherwise he plays the turn, steps 7 to 12.
	if (!mayTurn || roomRandom(*this, 1) == 0) {
		_speechPose = 2;
		showForegroundFrame(2);
		drawPlayableComposite();
		presentFrame(nullptr, nullptr, true);
		return;
	}
	_speechPose = 3;
	if (!roomInterrupted(*this))
		playForegroundFrames(7, 12);
}

void Scene4060::closeDarizuziSpeechPose() {
	if (_speechPose == 2) {
		showForegroundFrame(0);
		_speechPose = 0;
		drawPlayableComposite();
		presentFrame(nullptr, nullptr, true);
	} else if (_speechPose == 3) {
		// The turn back is skipped after an interruption, but the pose is still cleared so the
		// idle animation can take the layer again.
		if (!roomInterrupted(*this))
			playForegroundFrames(13, 19);
		_speechPose = 0;
	}
}

void Scene4060::beginDarizuziSpeechLine(uint16 textId, uint8 variant, bool mayTurn) {
	uint16 record = 0, sample = 0;
	uint8 parts = 0;
	// When the cue or its text is missing, nothing happens at all, so no pose is opened that would
	// need closing.
	if (!getStage003Cue(textId, variant, record, parts, sample) || getResource003LargeTextRecord(record).empty())
		return;
	openDarizuziSpeechPose(mayTurn);
	// The primary speech colour slot is overwritten with Darizuzi's colour on every line, because
	// action 313 reuses the same slot with another colour.
	setPaletteEntry6Bit(kPrimarySpeechColour, kDarizuziColour[0], kDarizuziColour[1], kDarizuziColour[2]);
	runSpeechCue(_speech.primaryOverlay, record, parts, sample, kDarizuziX, kDarizuziY, kPrimarySpeechColour, true,
	             false, true, 0);
	// A line cut short before its part ended leaves the pose open.
	closeDarizuziSpeechPose();
}

uint8 Scene4060::redirectDialogueMenuChoice(uint8 level, uint8 menu, uint8 choice) const {
	const bool won = _engine->gameplayState().sceneFlags[C4::kFlagPokerWon] != 0;
	// Once the poker game is won, choice 1 of menu 1 at level 2 is answered as choice 2, which
	// picks a different record of kDialogueTemplates.
	return won && level == 2 && menu == 1 && choice == 1 ? 2 : choice;
}

// --- Drawing and walking --------------------------------------------------------------------

void Scene4060::drawCustomComposite(bool drawActor, uint8 facing, uint8 cel, int x, int y, bool drawFace,
                                    uint8 faceFacing, uint8 faceFrame, int faceX, int faceY, uint8 drawOrder) {
	_surfaces.copyBaseFramebufferToSceneFramebuffer();
	configureForegroundLayerForState();
	Graphics::ManagedSurface &composite = _surfaces.sceneFramebuffer;
	// After the exit action, only the foreground layer and frame 3 of the exit image are drawn: no
	// actor and no overlay patches.
	if (_exitImageShown) {
		drawSceneLayer(kForegroundLayer);
		ResourceSpriteLayer exit;
		exit.arenaChunk = 15;
		exit.spriteParameter = 4;
		exit.frame = 3;
		exit.visible = true;
		drawResourceSpriteLayer(exit);
		return;
	}
	// The close-up hides the actor and the room patches; block list 20 is drawn only during the
	// later hands of the poker animation.
	if (closeUpShown()) {
		if (_closeUpPatchVisible)
			drawArenaBlockList(*this, 20, composite);
		drawSceneLayer(kCloseUpLayer0);
		drawSceneLayer(kCloseUpLayer1);
		return;
	}
	if (_overlayPlayer.active && _overlayPlayer.replacesActor) {
		drawSceneLayer(kForegroundLayer);
		drawActionOverlayLayer();
	} else if (y < 249) {
		drawActiveAndSecondaryActorFrames(drawActor, facing, cel, x, y, drawFace, faceFacing, faceFrame, faceX,
		                                  faceY, -1);
		drawArenaBlockList(*this, 10, composite);
		drawSceneLayer(kForegroundLayer);
	} else {
		drawSceneLayer(kForegroundLayer);
		drawActiveAndSecondaryActorFrames(drawActor, facing, cel, x, y, drawFace, faceFacing, faceFrame, faceX,
		                                  faceY, -1);
	}
	// Block lists 6 and 7 are drawn last, over both the actor and the layer, on every path that
	// does not return early.
	drawArenaBlockList(*this, 6, composite);
	drawArenaBlockList(*this, 7, composite);
}

bool Scene4060::adjustCustomWalkTargetToFloorMask(int &x, int &y) const {
	// x is kept in 81 to 662. From the row below y, the first walkable row going down wins; if
	// there is none, the lowest walkable row from 479 upward is used. For example, target (40,
	// 300) becomes x 81 and the scan starts at row 301.
	x = CLIP(x, 81, 662);
	if (y <= 479) {
		for (int row = MAX(y + 1, 1); row <= 479; row++) {
			if (walkableMaskAt(x, row)) {
				y = row;
				return true;
			}
		}
	}
	for (int row = 479; row >= 1; row--) {
		if (walkableMaskAt(x, row)) {
			y = row;
			return true;
		}
	}
	// With no walkable row in the column, y becomes 0 and the result is still true.
	y = 0;
	return true;
}

void Scene4060::runExitSideEffectsAfterLoop() {
	// Fade and sound stop only when the loop really left the room.
	if (!didLeaveSceneAfterLoop())
		return;
	fadePaletteToBlack();
	stopAmbientSoundCues();
}

// --- Story state ---------------------------------------------------------------------------

void Scene4060::copyItemNameRow(uint8 to, uint8 from) {
	// The larger of the two rows must fit; for example row 12 needs 13 × 41 = 533 bytes. Otherwise
	// the copy is skipped silently.
	if ((uint32)(MAX(to, from) + 1) * kItemNameRowBytes > _itemNames.size())
		return;
	memmove(&_itemNames[to * kItemNameRowBytes], &_itemNames[from * kItemNameRowBytes], kItemNameRowBytes);
}

void Scene4060::reloadHotspots(bool walkToCards) {
	_hotspotTable.load(_surfaces.workingPaletteMask, _resources.metadata, _itemNames);
	// Mode 1 applies while the first card is still on the table.
	_hotspotTable.setVerbMovementModeByGlobalRecordIndex(kCardsVerbRecord, walkToCards ? 1 : 0);
}

// Same scheme as the ledge room: per card state, some items are mapped to 0 or renamed, and any
// other item passes through.
void Scene4060::applyCardPatchStateColorMap(uint8 state) {
	remapRoomHotspotItems(*this, [state](uint8 item) -> uint8 {
		switch (state) {
		case 0:
			return item == 10 ? 0 : item == 4 ? 3 : item;
		case 1:
			return item == 3 || item == 10 ? 0 : item;
		case 2:
			return item == 4 || item == 10 ? 3 : item;
		default:
			return item;
		}
	});
}

bool Scene4060::applyCustomSceneStateToHotspotsAndPatches(uint8 code) {
	// No edits are made before the palette mask is loaded.
	if (_surfaces.loadedPaletteMask.empty())
		return true;
	// Code 2 comes from the poker win: only the foreground layer's sprite needs swapping.
	if (code == 2) {
		configureForegroundLayerForState();
		return true;
	}
	const bool talked = roomFlag(*this, C4::kFlag4060Talked) != 0;
	// Code 4 follows the first conversation. It renames item row 9 without a full rebuild, keeping
	// the cards' walk mode from the current flag.
	if (code == 4) {
		if (talked) {
			if (_itemNames.empty())
				_itemNames = _textStore.stageSmallRows();
			copyItemNameRow(9, 12);
			reloadHotspots(roomFlag(*this, C4::kFlagFirstCard) == 0);
		}
		return true;
	}
	beginRoomStateRebuild(*this);
	// Item names are reloaded fresh, so each row copy below is applied to clean rows and earlier
	// renames do not pile up.
	_itemNames = _textStore.stageSmallRows();
	RoomHotspotEdits edits(*this);
	const uint8 cards = roomFlag(*this, C4::kFlagFirstCard);
	uint8 state = 0;
	// First-card flag 2 (mirror installed) uses patch 9 and state 2, and renames row 3 from row
	// 10. Flag 1 (card taken) uses patch 8.
	if (cards >= 2) {
		edits.patch(9);
		state = 2;
		applyCardPatchStateColorMap(state);
		copyItemNameRow(3, 10);
	} else if (cards == 1) {
		edits.patch(8);
		state = 1;
		applyCardPatchStateColorMap(state);
	} else {
		applyCardPatchStateColorMap(state);
	}
	const uint8 second = roomFlag(*this, C4::kFlagSecondCard);
	if (second == 1) {
		copyItemNameRow(6, 11);
	} else if (second == 2) {
		edits.patch(5);
		edits.remove(6);
	}
	if (talked)
		copyItemNameRow(9, 12);
	rebuildWalkablePaletteMask();
	// The walk-to-cards movement mode applies only in state 0, while neither patch has been drawn.
	reloadHotspots(state == 0);
	configureForegroundLayerForState();
	return true;
}

// --- Entry and exit ---------------------------------------------------------------------------

void Scene4060::runCustomEntrySequence() {
	// Any state other than the door arrival is treated as arriving down the rope.
	if (currentRoomState(*this) != C4::kState4060FromDoor) {
		runFirstEntrySequence();
		return;
	}
	setActiveActorPose(kDoorPose.x, kDoorPose.y, kDoorPose.facing, 0);
	playRoomSample(*this, 5, 100);
	drawPlayableComposite();
	presentFrame(nullptr, nullptr, true);
	fadePaletteFromBlack();
}

void Scene4060::runFirstEntrySequence() {
	const bool demo = isSpanishDemo();
	setActiveActorPose(kRopePose.x, kRopePose.y, kRopePose.facing, 0);
	const uint8 *table = demo ? kArrivalDemoFrames : nullptr;
	const uint32 steps = demo ? sizeof(kArrivalDemoFrames) : 4;
	// The overlay takes the actor's place for the arrival animation; its result is handed back to
	// finish so the actor returns the way it was replaced.
	const bool replaced =
	    _overlayPlayer.begin(19, 4, table, demo ? steps : 0, kSceneStratumActorReplacement, true, false);
	_overlayPlayer.setFrame(0);
	drawPlayableComposite();
	presentFrame(nullptr, nullptr, true);
	BlockingSequence sequence(*this);
	sequence.fadeFromBlack();
	if (!demo)
		sequence.sound(49, 100);
	if (sequence.canRun()) {
		bool completed = true;
		for (uint32 step = 0; step < steps; step++) {
			if (animationPlaybackShouldStop()) {
				completed = false;
				break;
			}
			_overlayPlayer.setFrame(step);
			if (demo && step == 1)
				playRoomSample(*this, 47, 100);
			presentAnimationFrame();
			// Moves on to the next step when this is the last one or when the wait ran its full
			// length; a cut-short wait is only continued as a fast-forward.
			if (step + 1 == steps || !waitForAnimationFrame(kFrameMillis, true))
				continue;
			// A cut-short wait that is not a fast-forward ends the animation as incomplete.
			if (!consumeAnimationFastForwardRequest()) {
				completed = false;
				break;
			}
			// Fast-forward jumps to the final step and counts as complete unless playback must
			// stop.
			_overlayPlayer.setFrame(steps - 1);
			presentAnimationFrame();
			completed = !animationPlaybackShouldStop();
			break;
		}
		sequence.finishMediaStep(completed);
	}
	_overlayPlayer.finish(replaced);
	sequence.refresh();
	uint8 &entered = roomFlag(*this, C4::kFlag4060FirstEntry);
	// The rest is the one-time first visit; it is skipped when the sequence stopped or the flag is
	// already set.
	if (!sequence.running() || entered != 0)
		return;
	if (demo) {
		sequence.actorPath({194, 307, 1}, 0, false);
		sequence.refresh();
		if (!sequence.running())
			return;
		beginDarizuziSpeechLine(kReplyText, 1, true);
		sequence.actorPath({194, 307, 3}, 0, false);
	}
	sequence.secondarySpeech(0, 0);
	// The first-entry flag is stored only if the sequence may finalize, so an interrupted greeting
	// is played again next time.
	if (sequence.canFinalize())
		entered = 1;
	if (!demo)
		return;
	sequence.refresh();
	if (!sequence.running())
		return;
	// Demo only: every sound is stopped before the demo ending plays.
	stopAmbientSoundCues();
	soundPlayer(0).stop();
	_residentEffects.stop();
	if (!playSpanishDemoEnding(_engine, false)) {
		warning("Could not load the Spanish demo ending");
		return;
	}
	if (roomInterrupted(*this))
		return;
	// Without restored content the demo ends through kStateSpanishDemoEnd; with it, the room is
	// redrawn and play goes on.
	if (!_engine->restoredContentEnabled()) {
		setRoomState(*this, C4::kStateSpanishDemoEnd);
		return;
	}
	invalidatePresentationPalette();
	drawPlayableComposite();
	presentFrame(nullptr, nullptr, true);
}

void Scene4060::runExitToNextRoom() {
	drawPlayableComposite();
	presentFrame(nullptr, nullptr, true);
	BlockingSequence sequence(*this);
	ActionOverlaySpec spec(15, 4, nullptr, 0, kFrameMillis);
	spec.repeatedFrame = 1;
	spec.startFrame = 1;
	sequence.actorReplacement(spec);
	// From here on each composite shows the exit image instead of the actor, whatever the
	// sequence's outcome.
	_exitImageShown = true;
	sequence.sound(3, 100);
	// The room changes only when the sequence may finalize.
	if (sequence.canFinalize())
		setRoomState(*this, C4::kState4100From4060);
}

// --- Actions ---------------------------------------------------------------------------------

bool Scene4060::dispatchCustomSceneAction(uint16 actionId) {
	// Actions that only play a fixed line are looked up here; a match ends the dispatch.
	static const RoomRemark kRemarks[] = {{301, 1}, {303, 2}, {304, 3}, {307, 6}, {308, 7},
	                                      {309, 8}, {312, 10}, {314, 12}, {315, 13}, {318, 16}};
	if (playRoomRemark(*this, kRemarks, ARRAYSIZE(kRemarks), actionId))
		return true;
	const bool won = roomFlag(*this, C4::kFlagPokerWon) != 0;
	switch (actionId) {
	case 302:
		runExitToNextRoom();
		break;
	case 305:
		runFirstCardStage();
		break;
	case 306:
		// Variant 0 until the mirror is installed (first-card flag 2), then 1 before the poker win
		// and 2 after.
		beginSecondarySpeechLine(5, roomFlag(*this, C4::kFlagFirstCard) == 2 ? (won ? 2 : 1) : 0);
		break;
	case 310:
		runSecondCardStage();
		break;
	case 311: {
		uint8 &second = roomFlag(*this, C4::kFlagSecondCard);
		// The first look plays variant 0, sets the second-card flag to 1 and rebuilds the state,
		// which renames item row 6.
		if (second != 0) {
			beginSecondarySpeechLine(9, 1);
			break;
		}
		beginSecondarySpeechLine(9, 0);
		if (roomInterrupted(*this))
			break;
		second = 1;
		applySceneStateToHotspotsAndPatches(1);
		break;
	}
	case 313:
		beginSharedInventorySpeechLine(15, 0);
		if (roomInterrupted(*this))
			break;
		// The primary colour slot is set to the second voice before this line;
		// beginDarizuziSpeechLine sets it back for Darizuzi.
		setPaletteEntry6Bit(kPrimarySpeechColour, kSecondVoiceColour[0], kSecondVoiceColour[1],
		                    kSecondVoiceColour[2]);
		runSpeechLine(_speech.primaryOverlay, 11, 0, 323, 119, kPrimarySpeechColour, true, false, true, 1);
		if (roomInterrupted(*this))
			break;
		// Walking to the actor's own position with facing 3 turns him in place.
		walkActiveActorTo(_activeActorX, _activeActorY, 3, 0, false);
		if (!roomInterrupted(*this))
			beginSecondarySpeechLine(11, 1);
		break;
	case 316:
		runDarizuziCardDialogue();
		break;
	case 317:
		beginSecondarySpeechLine(14, won ? 1 : 0);
		break;
	case 319:
		runInstallMirrorStage();
		break;
	case 320:
		beginSecondarySpeechLine(18, 0);
		if (!roomInterrupted(*this))
			beginDarizuziSpeechLine(18, 1, true);
		break;
	default:
		return false;
	}
	return true;
}

// --- The cards ---------------------------------------------------------------------------------

void Scene4060::cardPickup(uint32 chunk, bool startsWithLast, bool reversed, int32 repeated, int32 eventStep,
                           uint32 patchChunk) {
	// Plays a 12-frame actor-replacement overlay from `chunk`; at step eventStep the frame event
	// draws block list patchChunk. The nested sequence only plays the overlay, and the caller's
	// own sequence decides whether the flags change.
	ActionOverlaySpec spec(chunk, 12, nullptr, 0, kFrameMillis);
	spec.startsWithLastFrame = startsWithLast;
	spec.playsReversed = reversed;
	spec.repeatedFrame = repeated;
	spec.skipsFinalRedraw = false;
	spec.frameEvents.push_back(blockListFrameEvent(eventStep, patchChunk));
	BlockingSequence(*this).actorReplacement(spec);
}

void Scene4060::runFirstCardStage() {
	uint8 &first = roomFlag(*this, C4::kFlagFirstCard);
	// After the mirror is installed the card is gone, so only a remark is played.
	if (first == 2) {
		beginSecondarySpeechLine(4, roomFlag(*this, C4::kFlagPokerWon) != 0 ? 1 : 0);
		return;
	}
	BlockingSequence sequence(*this);
	cardPickup(18, true, false, -1, 6, 8);
	// A quit or a loaded game takes nothing; a skip still takes the card.
	if (!sequence.canFinalize())
		return;
	first = 1;
	// framebufferPatch records the change so the patch stays drawn, alongside the flag the state
	// rebuild reads.
	sequence.framebufferPatch(0);
	addInventoryItem(C4::kItemFirstCard);
	sequence.sound(1, 100);
	if (sequence.canRun())
		beginSharedInventorySpeechLine(20, randomSharedInventorySpeechFrame(4));
}

void Scene4060::runSecondCardStage() {
	uint8 &second = roomFlag(*this, C4::kFlagSecondCard);
	if (second == 0) {
		beginSecondarySpeechLine(9, 0);
		if (roomInterrupted(*this))
			return;
	}
	BlockingSequence sequence(*this);
	cardPickup(16, false, false, 0, 5, 5);
	if (!sequence.canFinalize())
		return;
	second = 2;
	sequence.framebufferPatch(1);
	addInventoryItem(C4::kItemSecondCard);
	sequence.sound(1, 100);
	if (sequence.canRun())
		beginSharedInventorySpeechLine(20, randomSharedInventorySpeechFrame(4));
}

void Scene4060::runInstallMirrorStage() {
	// The mirror can be installed only after at least one poker game has been played.
	if (roomFlag(*this, C4::kFlagPokerGames) == 0) {
		beginSecondarySpeechLine(17, 0);
		return;
	}
	BlockingSequence sequence(*this);
	sequence.secondarySpeech(17, 1);
	// The first card's overlay runs in reverse and draws patch 9 at step 7. Setting the first-card
	// flag to 2 is what lets the next poker game be won.
	if (sequence.canRun())
		cardPickup(18, true, true, -1, 7, 9);
	if (!sequence.canFinalize())
		return;
	roomFlag(*this, C4::kFlagFirstCard) = 2;
	sequence.framebufferPatch(0);
	removeInventoryItem(C4::kItemMirror);
	sequence.sound(1, 100).secondarySpeech(17, 2);
}

// --- The conversation and the game -----------------------------------------------------------------

void Scene4060::initializeDarizuziCardDialogueRecords(Common::Array<DialogueChoiceRecord> &records) const {
	// Grows the array to kDialogueRecordCount; only the new records are reset to selectable
	// defaults, and the template rows then overwrite their fields.
	const uint32 held = records.size();
	records.resize(kDialogueRecordCount);
	for (uint32 i = held; i < records.size(); i++) {
		records[i] = DialogueChoiceRecord();
		records[i].isSelectable = 1;
	}
	for (const uint8 *row : kDialogueTemplates) {
		const uint32 index = row[0];
		// Template rows whose index is past the array are skipped.
		if (index >= records.size())
			continue;
		DialogueChoiceRecord &record = records[index];
		record.isAvailable = row[1];
		record.reserved1 = row[2];
		record.reserved2 = row[3];
		record.textId = row[4];
		record.reserved4 = row[5];
		record.reserved5 = row[6];
	}
	const uint8 *flags = _engine->gameplayState().sceneFlags;
	// Before the win, record 0 and either record 70 (no games yet) or record 2 are offered, and
	// record 210 only while the stake is held. After the win only record 1 of these is opened.
	if (flags[C4::kFlagPokerWon] == 0) {
		records[0].isAvailable = 1;
		if (hasInventoryItem(C4::kItemPokerStake))
			records[210].isAvailable = 1;
		records[flags[C4::kFlagPokerGames] == 0 ? 70 : 2].isAvailable = 1;
	} else {
		records[1].isAvailable = 1;
	}
	if (flags[C4::kFlag4080Visit] != 0)
		records[4].isAvailable = 1;
}

void Scene4060::runDarizuziCardDialogue() {
	Common::Array<DialogueChoiceRecord> records;
	initializeDarizuziCardDialogueRecords(records);
	_inCardDialogue = true;
	uint8 &talked = roomFlag(*this, C4::kFlag4060Talked);
	// Variant 0 opens the first conversation and 1 every later one; the talked flag is set only
	// after a first opening that was not interrupted.
	const uint8 opening = talked == 0 ? 0 : 1;
	beginSecondarySpeechLine(kDialogueText, opening);
	if (!roomInterrupted(*this))
		beginDarizuziSpeechLine(kReplyText, opening, true);
	if (opening == 0 && !roomInterrupted(*this)) {
		talked = 1;
		applySceneStateToHotspotsAndPatches(4);
	}
	DialogueMenu menu(_engine, this);
	int level = 0;
	uint8 menuIndex = 0;
	while (!roomInterrupted(*this)) {
		// Any level or menu beyond the menu's limits ends the conversation instead of reading a
		// wrong record.
		if (level < 0 || level >= DialogueMenu::kLevels || menuIndex >= DialogueMenu::kMenus)
			break;
		const uint8 choice = menu.choose((uint8)kDialogueText, records, (uint8)level, menuIndex);
		if (roomInterrupted(*this))
			break;
		// 0xFF is the leave choice, which plays the goodbye pair (variant 7) and ends.
		if (choice == 0xFF) {
			beginSecondarySpeechLine(kDialogueText, 7);
			if (!roomInterrupted(*this))
				beginDarizuziSpeechLine(kReplyText, 7, true);
			break;
		}
		// Records are laid out 7 per menu and 10 menus per level: for example level 2, menu 1,
		// choice 0 gives 0 + 7 × 21 = 147, and level 3, menu 0 gives 210.
		const uint32 index = choice + 7u * (10u * (uint32)level + menuIndex);
		if (index >= records.size())
			break;
		const DialogueChoiceRecord record = records[index];
		beginSecondarySpeechLine(kDialogueText, record.textId);
		// A reply id of 0xFF means the choice gets no answer.
		if (dialogueReplyTextId(record) != 0xFF && !roomInterrupted(*this))
			beginDarizuziSpeechLine(kReplyText, dialogueReplyTextId(record), true);
		if (roomInterrupted(*this))
			break;
		const uint8 effect = dialogueEffect(record);
		if (effect != 0) {
			// Any nonzero effect uses the choice up. Effect 5 lets Darizuzi count every game
			// played, up to 60 lines; effect 10 plays a poker game.
			records[index].isAvailable = 0;
			if (effect == 5) {
				const uint8 games = MIN<uint8>(roomFlag(*this, C4::kFlagPokerGames), kMaxGames);
				for (uint8 i = 0; i < games && !_engine->shouldQuit(); i++)
					beginDarizuziSpeechLine(kCountText, i, false);
			} else if (effect == 10) {
				runDarizuziDialogueTransition();
			}
		}
		// Navigation 1 goes one level deeper, 3 keeps the same menu, and 2, 4 and 5 climb 1, 2 and
		// 3 levels, never below 0. For example, level 2 with navigation 5 gives level 0.
		// Navigation 0 or above 5 ends the conversation.
		const int drop[] = {0, -1, 1, 0, 2, 3};
		const uint8 navigation = dialogueNavigation(record);
		if (navigation == 0 || navigation > 5)
			break;
		if (navigation == 3)
			continue;
		level = navigation == 1 ? level + 1 : MAX(level - drop[navigation], 0);
		menuIndex = dialogueNextMenu(record);
	}
	_inCardDialogue = false;
}

void Scene4060::runDarizuziDialogueTransition() {
	uint8 &games = roomFlag(*this, C4::kFlagPokerGames);
	// The game is counted before the animation, so an interrupted game still counts, capped at 60.
	if (games < kMaxGames)
		games++;
	// The outcome is fixed in advance: a game is won only once the mirror is installed.
	const bool won = roomFlag(*this, C4::kFlagFirstCard) > 1;
	runDarizuziPokerTransitionAnimation(won);
	// A skip still settles the game; a quit or a loaded game settles nothing.
	if (roomInterrupted(*this))
		return;
	if (won) {
		addInventoryItem(C4::kItemWinnings);
		playRoomSample(*this, 1, 100);
		roomFlag(*this, C4::kFlagPokerWon) = 1;
		// State code 2 swaps the foreground layer to its won sprite and map at once.
		applySceneStateToHotspotsAndPatches(2);
		beginDarizuziSpeechLine(15, 3, true);
		if (!roomInterrupted(*this))
			beginSecondarySpeechLine(15, 4);
		return;
	}
	beginDarizuziSpeechLine(15, 0, true);
	if (!roomInterrupted(*this))
		beginSecondarySpeechLine(15, 1);
	if (!roomInterrupted(*this))
		beginDarizuziSpeechLine(15, 2, true);
}

void Scene4060::setCloseUpLayer(uint32 layer, uint32 chunk, uint16 frames, uint8 frame) {
	if (layer >= _layerStack.size())
		return;
	SceneLayerStack::LayerState &state = _layerStack.layers()[layer];
	state.active = true;
	state.stratum = kSceneStratumTop;
	ResourceSpriteLayer &s = state.sprite;
	s.arenaChunk = chunk;
	s.spriteParameter = frames;
	s.frameMap = nullptr;
	s.frameMapLength = 0;
	// A frame count of 0 leaves the layer active but invisible, which closeUpShown treats as not
	// shown.
	s.visible = frames != 0;
	s.setFrame(frame);
}

bool Scene4060::presentPokerTransitionFrame(uint8 layer0Frame, uint32 layer1Chunk, uint32 layer1FrameCount,
                                            uint8 layer1Frame, bool wait) {
	// Layer 0 always uses chunk 13 with 27 frames; layer 1's chunk varies because the winning hand
	// switches chunks.
	setCloseUpLayer(kCloseUpLayer0, 13, 27, layer0Frame);
	setCloseUpLayer(kCloseUpLayer1, layer1Chunk, (uint16)layer1FrameCount, layer1Frame);
	drawPlayableComposite();
	presentFrame(nullptr, nullptr, true);
	// The last frame of a run is not waited on; only the stop state is checked, so the animation
	// ends without a trailing pause.
	if (!wait)
		return animationPlaybackShouldStop();
	return waitSceneMillis(kFrameMillis, true);
}

void Scene4060::runDarizuziPokerTransitionAnimation(bool won) {
	_closeUpPatchVisible = false;
	// A quit stops the animation before another frame is drawn.
	auto frame = [&](uint8 a, uint8 b, bool wait = true, uint32 chunk = 14, uint32 count = 11) {
		return _engine->shouldQuit() || presentPokerTransitionFrame(a, chunk, count, b, wait);
	};
	bool stopped = false;
	// Opening: seven frames in which layer 1's frame follows the step index, 0 to 6.
	for (uint8 i = 0; i < sizeof(kPokerOpenFrames) && !stopped; i++)
		stopped = frame(kPokerOpenFrames[i], i);
	// Ten hands that alternate between animating layer 1 (even hands) and layer 0 (odd hands),
	// each followed by the rest pair (20, 7). Patch 20 is turned on after the sixth hand and stays
	// on through the last three.
	for (uint32 hand = 0; hand < 10 && !stopped; hand++) {
		for (uint8 i = 0; i < 6 && !stopped; i++)
			stopped = hand % 2 == 0 ? frame(20, kPokerHandFramesLayer1[i]) : frame(kPokerHandFramesLayer0[i], 7);
		if (hand == 6)
			_closeUpPatchVisible = true;
		if (!stopped)
			stopped = frame(20, 7);
	}
	_closeUpPatchVisible = false;
	if (!stopped && won) {
		// A win plays 25 paired frames; from step 13 on, layer 1 switches from chunk 14 with 11
		// frames to chunk 17 with 12.
		for (uint8 i = 0; i < sizeof(kPokerWinFramesLayer0) && !stopped; i++)
			stopped = frame(kPokerWinFramesLayer0[i], kPokerWinFramesLayer1[i], i + 1u < sizeof(kPokerWinFramesLayer0),
			                i < 13 ? 14 : 17, i < 13 ? 11 : 12);
	} else if (!stopped) {
		for (uint8 i = 0; i < ARRAYSIZE(kPokerLoseFrames) && !stopped; i++)
			stopped = frame(kPokerLoseFrames[i][0], kPokerLoseFrames[i][1], i + 1u < ARRAYSIZE(kPokerLoseFrames));
	}
	// The patch flag and both close-up layers are cleared even after a stop, so the next composite
	// shows the room again.
	_closeUpPatchVisible = false;
	clearSceneLayer(kCloseUpLayer0);
	clearSceneLayer(kCloseUpLayer1);
}

} // namespace Velmora
