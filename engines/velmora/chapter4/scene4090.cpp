/*
 * Runs the organ room of chapter 4. It keeps four scene layers and a random track on the first
 * layer: a randomly animated organ part, the keys, the organ body, and a speaker layer that stands
 * in for the actor. resetAnimationLayers, setUpOrgan and putOrganAway bracket each organ showing.
 * advanceCustomGameplayLoop drives the body animation and lets the random track run only when the
 * cut-scene enables it and its layer is visible. dispatchCustomSceneAction starts blocking
 * sequences for the door, the organ reveal, the coffin close-up and the final cut-scene. Room
 * flags decide which variant plays and are set only after a step ends uninterrupted.
 */
#include "chapter4/scene4090.h"

#include "chapter4/chapter4_state.h"
#include "chapter4/room_sounds.h"
#include "chapter4/remembered_items.h"
#include "common/language.h"
#include "common/textconsole.h"
#include "game_strings.h"
#include "rooms/blocking_sequence.h"
#include "velmora.h"

#include <cstring>

namespace Velmora {

namespace C4 = Chapter4;

namespace {

const uint16 kRoom = 4090;
const uint32 kFrameMillis = 75;

// Indices follow the order of the appendSceneLayer calls in the constructor. kOrganChunks lists
// the chunks of layers 0 to 2 in that same order, so setMultiSpriteLayersVisible can check each
// chunk by layer index.
const uint32 kOrganRandomLayer = 0;
const uint32 kOrganKeysLayer = 1;
const uint32 kOrganBodyLayer = 2;
const uint32 kSpeakerLayer = 3;
const uint32 kOrganChunks[] = {12, 13, 8};

// Frame map of the body layer. Indices 0..20 climb to image 10 and fall back to image 0, so
// startOrganBodyAnimation(0, 20) plays a full rise and fall.
const uint8 kOrganBodyFrames[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0};
// Speaker images. Entries 0..4 serve speech group 0 and entries 5..9 serve group 1. Entries 0 and
// 5 equal the base frames 5 and 8 that primarySpeechAnimationBaseFrame reports.
const uint8 kSpeakerFrames[] = {5, 9, 10, 11, 6, 8, 12, 13, 14, 7};
const uint8 kOrganRevealFrames[] = {0, 1, 2, 3, 3, 3, 3, 2, 1, 0};
// Keys layer image for each of the 17 frames (0..16) of the press clip. When the release clip runs
// it in reverse, the keys end on image 4.
const uint8 kOrganKeyFrames[] = {4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 0, 1, 2, 3, 3};
const uint8 kFinalFrames[] = {1, 2, 3, 2, 1, 0, 1, 2, 3, 2, 1, 0, 1, 2, 3, 2, 1, 2, 3, 4, 5, 4, 3, 4, 5, 4, 3, 4, 5};
// The lengths match the frame ranges that index these tables: body indices 0..20, press frames
// 0..16 and the last clip's frames 0..28.
static_assert(sizeof(kOrganBodyFrames) == 21 && sizeof(kOrganKeyFrames) == 17 && sizeof(kFinalFrames) == 29,
              "organ tables");

const uint16 kSpeakerX = 712, kSpeakerY = 153;
const uint8 kSpeakerColour[3] = {10, 25, 63};
// Item names are fixed rows of this width. Row 3 starts at byte 123, so the rename needs at least
// 164 bytes, which the size test against 163 checks.
const uint32 kItemNameRowBytes = 41;
const uint32 kCoffinNameString = 43;
const uint8 kFinalMusicCue = 16;

} // namespace

const CoffinCloseUpParams Scene4090::kCoffinCloseUp = {kRoom, {14, 20, 19, 21, 22}, kSpeakerLayer, 14, 21, 22,
                                                       1000,  20, 1000, 19,  nullptr, 0};

// The layer order here fixes the indices used by the layer constants. The random track is added
// only when layer 0 loaded; otherwise _organTrackIndex stays -1 and every track access is skipped.
// The track starts disabled and is switched on only through _organTrackEnabled.
Scene4090::Scene4090(VelmoraEngine *engine) : PlayableScene(engine, chapterRoomConfig(kRoom)) {
	appendSceneLayer(kSceneStratumBehindActor, 12, 11, nullptr, 0, false, 0);
	appendSceneLayer(kSceneStratumBehindActor, 13, 5, nullptr, 0, false, 0);
	appendSceneLayer(kSceneStratumBehindActor, 8, 11, kOrganBodyFrames, sizeof(kOrganBodyFrames), false, 0);
	appendSceneLayer(kSceneStratumActorReplacement, 0, 0, nullptr, 0, false, 0);
	if (_layerStack.activeLayer(kOrganRandomLayer)) {
		RealtimeAnimationTracks::Track track;
		track.mode = RealtimeAnimationTracks::kRandom;
		track.layerIndex = kOrganRandomLayer;
		track.lastFrame = 9;
		track.frameMillis = 150;
		track.enabled = false;
		_organTrackIndex = (int32)_animationTracks.appendTrack(track);
		_layerStack.setLayerFrame(kOrganRandomLayer, 0);
	}
}

Scene4090::~Scene4090() {}

AmbientAudioProfile Scene4090::ambientAudioProfile() const {
	return chapterRoomAmbientProfile(kRoom);
}

// Speech line of the other speaker at a fixed position and colour. group picks which half of
// kSpeakerFrames setPrimarySpeechAnimationFrame uses.
void Scene4090::speakerSays(uint8 variant, uint8 group) {
	beginPrimarySpeechLineWithAnimationGroup(8, variant, kSpeakerX, kSpeakerY, kSpeakerColour[0], kSpeakerColour[1],
	                                         kSpeakerColour[2], group);
}

// --- Layers ---------------------------------------------------------------------------------

void Scene4090::resetAnimationLayers() {
	// Returns the room to its idle look. The speaker layer is cleared, the random track is
	// restarted but disabled, the organ layers go to rest frames and are hidden, and all organ
	// flags are cleared, so entry and preview start from the same state.
	clearSceneLayer(kSpeakerLayer);
	restartLayerLoopTrack(*this, _organTrackIndex);
	if (_organTrackIndex >= 0)
		_animationTracks.tracks()[_organTrackIndex].enabled = false;
	_layerStack.setLayerFrame(kOrganRandomLayer, 10);
	_layerStack.setLayerFrame(kOrganKeysLayer, 4);
	_layerStack.setLayerFrame(kOrganBodyLayer, 0);
	setMultiSpriteLayersVisible(false);
	_organBodyFrame = 0;
	_organBodyTimer.reset(10);
	_ambientElapsedMillis = 0;
	_organBodyTargetFrame = 0;
	_organBodyRunning = _organBodyWaitsForSound = _organTrackEnabled = _organSceneActive = false;
}

void Scene4090::setMultiSpriteLayersVisible(bool show) {
	// A layer shows only when asked, when its chunk exists and when its sprite has content, so a
	// missing chunk keeps its layer hidden.
	for (uint32 i = 0; i < ARRAYSIZE(kOrganChunks); i++)
		if (SceneLayerStack::LayerState *layer = _layerStack.activeLayer(i))
			layer->sprite.visible =
			    show && _resources.chunkTable.isValidChunk(kOrganChunks[i]) && layer->sprite.hasContent();
}

void Scene4090::setVisibleLayerFrame(uint32 layer, uint8 frame) {
	_layerStack.setVisibleLayerFrame(layer, frame);
}

// Shows the organ layers at their rest frames and marks the organ scene active, which stops
// drawCustomActorForegroundComposite from drawing block list 6. Neither the body animation nor the
// random track runs until started explicitly.
void Scene4090::setUpOrgan() {
	_organSceneActive = true;
	setMultiSpriteLayersVisible(true);
	setVisibleLayerFrame(kOrganRandomLayer, 10);
	setVisibleLayerFrame(kOrganKeysLayer, 4);
	setVisibleLayerFrame(kOrganBodyLayer, 0);
	_organTrackEnabled = false;
	_organBodyRunning = false;
}

// Stops the body animation and the random track, hides the organ layers and clears the active
// mark. The reveal and the final cut-scene call this to take the organ off screen.
void Scene4090::putOrganAway() {
	_organTrackEnabled = false;
	_organBodyRunning = false;
	setMultiSpriteLayersVisible(false);
	_organSceneActive = false;
}

// Runs only when from < to; otherwise the layer is just set to frame from. Ticks every 10 ms.
// Example: (2, 10, false) shows index 2 and reaches 10 after 8 ticks.
void Scene4090::startOrganBodyAnimation(uint8 from, uint8 to, bool waitsForSound) {
	_organBodyFrame = from;
	_organBodyTimer.reset(10);
	_organBodyTargetFrame = to;
	_organBodyRunning = from < to;
	_organBodyWaitsForSound = waitsForSound;
	setVisibleLayerFrame(kOrganBodyLayer, from);
}

// Hook 1 comes from the hook event of the organ reveal clip. It starts the full rise and fall of
// the body, held at its peak while the sound plays.
void Scene4090::handleAnimationFrameHook(uint8 hook, uint32 frame) {
	if (hook == 1)
		startOrganBodyAnimation(0, 20, true);
}

// Each 10 ms tick moves one index toward the target. When waiting for sound, a tick past index 9
// is spent without moving while sound player 0 plays. The body therefore holds at index 10 (image
// 10) until the sound ends, then falls to index 20. Reaching the target clears the running flag,
// which ends this loop and the polling loop of runOrganRevealSequence.
void Scene4090::advanceOrganBodyAnimation(uint32 elapsedMs) {
	if (!_organBodyRunning || _organBodyTimer.periodMillis == 0)
		return;
	for (uint32 n = _organBodyTimer.advance(elapsedMs); n > 0 && _organBodyRunning; n--) {
		if (_organBodyWaitsForSound && _organBodyFrame > 9 && soundPlayer(0).isPlaying())
			continue;
		if (_organBodyFrame < _organBodyTargetFrame)
			_organBodyFrame++;
		setVisibleLayerFrame(kOrganBodyLayer, _organBodyFrame);
		if (_organBodyFrame >= _organBodyTargetFrame)
			_organBodyRunning = false;
	}
}

// Maps a speech frame to a speaker image. Frames below the base stay on the group's first entry;
// later frames advance with the frame number and clamp at first+4. Example: group 1 at frame 10,
// base 8, gives entry 5+2 = 7, image 13; frame 20 clamps to entry 9, image 7.
void Scene4090::setPrimarySpeechAnimationFrame(uint8 group, uint8 frame) {
	const uint8 first = group == 1 ? 5 : 0;
	const uint8 base = kSpeakerFrames[first];
	const uint8 entry = frame < base ? first : (uint8)MIN<uint32>(first + (frame - base), first + 4u);
	SceneLayerStack::LayerState *layer = _layerStack.activeLayer(kSpeakerLayer);
	if (!layer)
		return;
	ResourceSpriteLayer &s = layer->sprite;
	// Chunk 17 after the coffin was seen, else 15, matching the speaker chunk that
	// runFinalCutscene picks.
	s.arenaChunk = roomFlag(*this, C4::kFlag4090CoffinSeen) != 0 ? 17 : 15;
	s.spriteParameter = 15;
	s.frameMap = nullptr;
	s.frameMapLength = 0;
	s.frame = 0;
	s.visible = s.hasContent();
	s.setFrame(kSpeakerFrames[entry]);
}

// --- Preview, loop and state --------------------------------------------------------------------

void Scene4090::initializeCustomPreviewState() {
	initializeDefaultPreviewState();
	resetAnimationLayers();
	RememberedItems::remember(*this, _originalColorItemMap);
	setActiveActorPose(315, 356, 2, 0);
	applySceneStateToHotspotsAndPatches(0xFF);
}

void Scene4090::prepareCustomGameplayLoop() {
	resetAnimationLayers();
	applySceneStateToHotspotsAndPatches(0xFF);
}

void Scene4090::advanceCustomGameplayLoop(uint32 elapsedMs) {
	advanceAmbientSound(elapsedMs);
	advanceOrganBodyAnimation(elapsedMs);
	// The random organ track may run only while the final cut-scene enables it and its layer is
	// visible. This is rechecked every tick, so hiding the organ also stops the track.
	if (_organTrackIndex >= 0) {
		const SceneLayerStack::LayerState *organ = _layerStack.activeLayer(kOrganRandomLayer);
		_animationTracks.tracks()[_organTrackIndex].enabled = _organTrackEnabled && organ && organ->sprite.visible;
	}
}

void Scene4090::advanceAmbientSound(uint32 elapsedMs) {
	RoomSounds::advanceAccents(*this, soundPlayer(3), _ambientElapsedMillis, elapsedMs, _lastAmbientSample,
	                           {25, 50, 4, 8});
}

void Scene4090::advanceFullscreenAnimation(uint32 elapsedMs) {
	// advancePaletteCycle reports a palette change. The frame is presented again after the base
	// animation so the new palette shows.
	const bool turned = CoffinCloseUp::advancePaletteCycle(*this, _paletteCycleElapsedMillis, elapsedMs);
	advanceAmbientSound(elapsedMs);
	PlayableScene::advanceFullscreenAnimation(elapsedMs);
	if (turned)
		presentFrame(nullptr, nullptr, true);
}

// Does nothing until a palette mask is loaded. The room's own coffin flag follows the chapter-wide
// one but is only ever set here, never cleared. Once the coffin is seen, block list 10 is drawn
// into the base framebuffer. Item row 3 then takes the coffin's name string, zero-padded and
// always ending in a zero byte.
bool Scene4090::applyCustomSceneStateToHotspotsAndPatches(uint8 code) {
	if (_surfaces.loadedPaletteMask.empty())
		return true;
	uint8 &seen = roomFlag(*this, C4::kFlag4090CoffinSeen);
	if (roomFlag(*this, C4::kFlagCoffinSeen) != 0)
		seen = 1;
	RememberedItems::remember(*this, _originalColorItemMap);
	beginRoomStateRebuild(*this);
	Common::Array<byte> names = _textStore.stageSmallRows();
	if (seen != 0) {
		drawArenaBlockList(*this, 10, _surfaces.baseFramebuffer);
		if (names.size() > 163) {
			byte *row = &names[3 * kItemNameRowBytes];
			memset(row, 0, kItemNameRowBytes);
			const char *name = _engine->gameStrings().entry(kCoffinNameString);
			if (name)
				strncpy((char *)row, name, kItemNameRowBytes - 1);
		}
		RememberedItems::set(*this, _originalColorItemMap, 5, 3);
	} else {
		RememberedItems::set(*this, _originalColorItemMap, 5, 0);
	}
	finishRoomStateRebuild(*this, names);
	return true;
}

// While the speaker layer is visible it replaces the actor, so no foreground is drawn. Block list
// 6 covers the actor only at y ≤ 369 while the organ is not out; block list 5 is drawn otherwise
// in every case.
void Scene4090::drawCustomActorForegroundComposite(int actorX, int actorY, uint8 region) {
	const SceneLayerStack::LayerState *speaker = _layerStack.activeLayer(kSpeakerLayer);
	if (speaker && speaker->sprite.visible)
		return;
	if (actorY <= 369 && !_organSceneActive)
		drawArenaBlockList(*this, 6, _surfaces.sceneFramebuffer);
	drawArenaBlockList(*this, 5, _surfaces.sceneFramebuffer);
}

// Clamps to 880×480, then moves down one row at a time until a walkable pixel or row 479 is
// reached. The first row tested is the one below the target, except when the target is already on
// row 479. It always reports success.
bool Scene4090::adjustCustomWalkTargetToFloorMask(int &x, int &y) const {
	x = CLIP(x, 0, 879);
	y = CLIP(y, 0, 479);
	for (;;) {
		if (y <= 478)
			y++;
		if (walkableMaskAt(x, y) || y == 479)
			return true;
	}
}

void Scene4090::runExitSideEffectsAfterLoop() {
	if (!didLeaveSceneAfterLoop())
		return;
	// The fade is left out when the final cut-scene has set kState4050Return.
	if (currentRoomState(*this) != C4::kState4050Return)
		fadePaletteToBlack();
	stopAmbientSoundCues();
}

// --- Entry and actions ------------------------------------------------------------------------

void Scene4090::runCustomEntrySequence() {
	// Two entries. In kState4090 the actor stands at the organ side, facing 1 until the first
	// remark was made. Any other state opens on the coffin close-up, built from a snapshot of the
	// scene and its palette, then walks the actor in.
	resetAnimationLayers();
	applySceneStateToHotspotsAndPatches(0xFF);
	if (currentRoomState(*this) == C4::kState4090) {
		playRoomSample(*this, 5, 100);
		uint8 &remarked = roomFlag(*this, C4::kFlag4090FirstRemark);
		setActiveActorPose(315, 356, remarked == 0 ? 1 : 2, 0);
		drawPlayableComposite();
		// A fade that returns true, or a remark already made, ends entry. The remark flag is set
		// only if the line was not interrupted, so an interrupted remark plays again on the next
		// entry.
		if (fadePaletteFromBlack() || remarked != 0)
			return;
		beginSecondarySpeechLine(0, 0);
		if (!roomInterrupted(*this))
			remarked = 1;
		return;
	}
	setActiveActorPose(100, 470, 1, 0);
	drawPlayableComposite();
	Graphics::ManagedSurface picture(1024, 480, Graphics::PixelFormat::createFormatCLUT8());
	picture.blitFrom(_surfaces.sceneFramebuffer);
	const Common::Array<byte> palette = _surfaces.workingPalette;
	// reveal gets a copy of the composed scene at 1024×480 and of the working palette. A false
	// result ends entry before the walk.
	if (!CoffinCloseUp(*this, kCoffinCloseUp, _paletteCycleElapsedMillis).reveal(picture, palette))
		return;
	if (!walkActiveActorTo(400, 450, 2, 0, false))
		return;
	const bool seen = roomFlag(*this, C4::kFlag4090CoffinSeen) != 0;
	beginSecondarySpeechLine(8, seen ? 8 : 7);
	// Only after the coffin was seen and the line ran uninterrupted is the final cut-scene closed
	// and the stage moved from 0 to 1; a nonzero stage is kept.
	if (!seen || roomInterrupted(*this))
		return;
	roomFlag(*this, C4::kFlagFinalCutSceneClosed) = 1;
	uint8 &stage = roomFlag(*this, C4::kFlagDraculaStage);
	if (stage == 0)
		stage = 1;
}

bool Scene4090::dispatchCustomSceneAction(uint16 actionId) {
	// Actions in this table play their remark first; all other actions fall through to the switch.
	static const RoomRemark kRemarks[] = {{301, 1}, {303, 2}, {307, 6}, {308, 7}};
	if (playRoomRemark(*this, kRemarks, ARRAYSIZE(kRemarks), actionId))
		return true;
	const bool seen = roomFlag(*this, C4::kFlag4090CoffinSeen) != 0;
	switch (actionId) {
	case 231:
		beginSharedInventorySpeechLine(218, randomSharedInventorySpeechFrame(1));
		break;
	case 302:
		runDoorExit();
		break;
	case 304:
		runOrganRevealSequence();
		break;
	case 305:
		// Coffin action. A fixed line plays when the Gwendolyn flag is set, another after the
		// coffin was seen. Otherwise the close-up runs, and its closing line plays only if the
		// close-up succeeds.
		if (roomFlag(*this, C4::kFlagGwendolyn) != 0) {
			beginSecondarySpeechLine(4, 0);
		} else if (seen) {
			beginSecondarySpeechLine(4, 3);
		} else {
			beginSecondarySpeechLine(4, 1);
			if (!roomInterrupted(*this) && runCoffinInsertSequence())
				beginSecondarySpeechLine(4, 2);
		}
		break;
	case 306:
		beginSecondarySpeechLine(5, seen ? 1 : 0);
		break;
	case 309:
		runFinalCutscene();
		break;
	default:
		return false;
	}
	return true;
}

// Every clip here runs on the speaker layer, cannot be skipped, and uses 75 ms per frame unless
// range already sets a period. keep reaches resourceLayerFrames inverted; only the repeated turn
// clip of the final cut-scene sets it.
void Scene4090::playClip(BlockingSequence &sequence, uint32 chunk, uint16 sprite, const uint8 *map, uint32 mapLength,
                         AnimationFrameRange &range, bool keep) {
	if (!range.frameMillis)
		range.frameMillis = kFrameMillis;
	range.allowSkip = false;
	sequence.resourceLayerFrames(kSpeakerLayer, chunk, sprite, map, mapLength, range, !keep);
}

// Door clip frames 0..6 followed by the door sound. The state changes only if the sequence can
// still finalize.
void Scene4090::runDoorExit() {
	BlockingSequence sequence(*this);
	AnimationFrameRange range;
	range.lastFrame = 6;
	range.repeatsImage = true;
	range.repeatFrame = 0;
	playClip(sequence, 7, 6, nullptr, 0, range);
	if (!sequence.canRun())
		return;
	sequence.sound(3, 100);
	if (sequence.canFinalize())
		setRoomState(*this, C4::kState4100From4090);
}

// The revealed flag is set only after the opening line ends uninterrupted, so the first-time
// variant repeats until heard. The actor turns in place at 508,347 with 1 s pauses. The reveal
// clip then plays a sound and fires hook 1, which starts the body animation. The method then polls
// every 10 ms until the body has fallen back or playback stops.
void Scene4090::runOrganRevealSequence() {
	uint8 &revealed = roomFlag(*this, C4::kFlagOrganRevealed);
	const bool first = revealed == 0;
	beginSecondarySpeechLine(3, first ? 0 : 2);
	if (roomInterrupted(*this))
		return;
	if (first)
		revealed = 1;
	if (!walkActiveActorTo(508, 347, 5, 0, false) || waitSceneMillis(1000, false))
		return;
	if (!walkActiveActorTo(508, 347, 1, 0, false) || waitSceneMillis(1000, false))
		return;
	setUpOrgan();
	// The Spanish demo plays a different sample from the other builds.
	const bool spanishDemo = _engine->isDemo() && _engine->getLanguage() == Common::ES_ESP;
	BlockingSequence sequence(*this);
	AnimationFrameRange range;
	range.lastFrame = 9;
	range.waitsAfterLastFrame = true;
	range.events.push_back(sampleFrameEvent(3, spanishDemo ? 38 : 61, 100, false));
	range.events.push_back(hookFrameEvent(3, 1));
	playClip(sequence, 9, 4, kOrganRevealFrames, sizeof(kOrganRevealFrames), range);
	sequence.actorPath({660, 373, 5}, 0, false);
	if (!sequence.canRun()) {
		putOrganAway();
		return;
	}
	while (_organBodyRunning && !animationPlaybackShouldStop()) {
		if (waitSceneMillis(10, false))
			break;
	}
	putOrganAway();
	if (!animationPlaybackShouldStop())
		beginSecondarySpeechLine(3, 1);
}

// Once the cut-scene is closed it only plays a static line. All chunks are checked up front: the
// speaker pair is 17/18 after the coffin was seen and 15/16 otherwise, and a missing chunk only
// logs a warning and returns. stop() hides the organ and reports true whenever the sequence can no
// longer run.
void Scene4090::runFinalCutscene() {
	if (roomFlag(*this, C4::kFlagFinalCutSceneClosed) != 0) {
		beginStaticSecondarySpeechLine(80, 1);
		return;
	}
	const bool seen = roomFlag(*this, C4::kFlag4090CoffinSeen) != 0;
	const uint32 speaker = seen ? 17 : 15, second = seen ? 18 : 16;
	for (uint32 chunk : {8u, 11u, 12u, 13u, speaker, second}) {
		if (!_resources.chunkTable.isValidChunk(chunk)) {
			warning("Scene 4090 final cutscene is missing RESOURCE.D09 chunk %u", chunk);
			return;
		}
	}
	BlockingSequence sequence(*this);
	sequence.actorPath({358, 369, 1}, 0, false);
	if (!sequence.canRun())
		return;
	// played != 1 marks the first showing. The flag is set only after the speaker's first line
	// ends uninterrupted, which switches later showings to the alternative lines.
	uint8 &played = roomFlag(*this, C4::kFlagFinalCutScenePlayed);
	const bool first = played != 1;
	if (first)
		beginSecondarySpeechLine(8, 0);
	auto stop = [&]() {
		if (sequence.canRun())
			return false;
		putOrganAway();
		return true;
	};
	setUpOrgan();
	AnimationFrameEvent keys;
	keys.kind = AnimationFrameEvent::kLayerFrameTable;
	keys.everyFrame = true;
	keys.onlyIfVisible = true;
	keys.layerIndex = kOrganKeysLayer;
	keys.frameTable = kOrganKeyFrames;
	keys.frameTableLength = sizeof(kOrganKeyFrames);
	// Press clip: each of its 17 frames sets the keys layer through kOrganKeyFrames. release
	// copies it and runs it from frame 16 back to 0.
	AnimationFrameRange press;
	press.lastFrame = 16;
	press.waitsAfterLastFrame = true;
	press.events.push_back(keys);
	playClip(sequence, 11, 17, nullptr, 0, press);
	if (stop())
		return;
	// The cue is both stored in the gameplay state and started directly.
	_engine->gameplayState().ambientMusicCue = kFinalMusicCue;
	_engine->gameplayMusic().playMusicCue(kFinalMusicCue, 100, false);
	// The body rises from index 2 to 10 without waiting for sound. The random track runs through
	// the 100 frames of the held image 16.
	startOrganBodyAnimation(2, 10, false);
	_organTrackEnabled = true;
	AnimationFrameRange play;
	play.lastFrame = 99;
	play.fixedImage = 16;
	play.waitsAfterLastFrame = true;
	playClip(sequence, 11, 17, nullptr, 0, play);
	AnimationFrameRange release = press;
	release.firstFrame = 16;
	release.lastFrame = 0;
	playClip(sequence, 11, 17, nullptr, 0, release);
	if (stop())
		return;
	beginSecondarySpeechLine(8, first ? 1 : 2);
	sequence.actorPath({100, 470, 1}, 0, false);
	if (stop())
		return;
	_organBodyRunning = false;
	_organTrackEnabled = false;
	// Body and track stop where they are. The rest of the body map then plays from the next index
	// to 20 at 10 ms a frame. Example: stopped at 10, frames 11..20 bring the body back to image
	// 0.
	if (_organBodyFrame + 1 <= 20) {
		AnimationFrameRange fall;
		fall.firstFrame = _organBodyFrame + 1;
		fall.lastFrame = 20;
		fall.frameMillis = 10;
		fall.allowSkip = false;
		sequence.resourceLayerFrames(kOrganBodyLayer, 8, 11, kOrganBodyFrames, sizeof(kOrganBodyFrames), fall, false);
		if (stop())
			return;
	}
	// The keys and the random layer return to their rest frames, and the scene is redrawn before
	// the speaker clips take over.
	setVisibleLayerFrame(kOrganKeysLayer, 4);
	setVisibleLayerFrame(kOrganRandomLayer, 10);
	drawPlayableComposite();
	presentFrame(nullptr, nullptr, true);
	AnimationFrameRange away;
	away.lastFrame = 34;
	playClip(sequence, second, 35, nullptr, 0, away);
	AnimationFrameRange turn;
	turn.lastFrame = 14;
	playClip(sequence, speaker, 15, nullptr, 0, turn);
	if (stop())
		return;
	speakerSays(first ? 3 : 4, 0);
	if (first && !roomInterrupted(*this))
		played = 1;
	// Second turn clip with keep set, then a 50 ms pause; either one ending early stops the
	// cut-scene.
	playClip(sequence, speaker, 15, nullptr, 0, turn, true);
	if (stop() || waitSceneMillis(50, false)) {
		putOrganAway();
		return;
	}
	AnimationFrameRange last;
	last.lastFrame = 28;
	last.frameMillis = 50;
	// All 29 entries of kFinalFrames at 50 ms each.
	playClip(sequence, speaker, 15, kFinalFrames, sizeof(kFinalFrames), last);
	if (stop())
		return;
	// The final line uses speech group 1 after the coffin was seen, else group 0, which selects
	// the matching half of kSpeakerFrames.
	speakerSays(seen ? 6 : 5, seen ? 1 : 0);
	if (!CoffinCloseUp(*this, kCoffinCloseUp, _paletteCycleElapsedMillis).clear())
		return;
	clearSceneLayer(kSpeakerLayer);
	putOrganAway();
	// Setting kState4050Return also makes runExitSideEffectsAfterLoop skip the fade.
	setRoomState(*this, C4::kState4050Return);
}

bool Scene4090::runCoffinInsertSequence() {
	return CoffinCloseUp(*this, kCoffinCloseUp, _paletteCycleElapsedMillis).run();
}

} // namespace Velmora
