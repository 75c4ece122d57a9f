/*
 * Runs room 3090 and its blind man, who plays music in an idle loop, talks, takes a saxophone and
 * opens a window. A note layer counts his notes as a puzzle. Each tick, advanceCustomGameplayLoop
 * drives one of three animations (window opening, his speech, or his playing loop) plus the note
 * layer. Room flags such as the stage, note count, window and saxophone flags decide the frames,
 * hotspots, patches and palette mask, and applyCustomSceneStateToHotspotsAndPatches rebuilds all
 * of these from them. Each sequence first stops him with stopBlindManPlaying and marks him busy.
 * setBlindManPostConversationFrame then sets a pending resume that advanceBlindManLayer honours at
 * the loop's start frame.
 */
#include "chapter3/scene3090.h"

#include "chapter3/chapter3_rooms.h"
#include "chapter3/chapter3_state.h"
#include "gameplay_state.h"
#include "rooms/blocking_sequence.h"
#include "rooms/room_skeleton.h"
#include "velmora.h"

#include <cstring>

namespace Velmora {

namespace {

const uint16 kRoom = 3090;

const uint8 kWindowFrames[] = {0, 0, 1, 2, 3, 4};
const uint8 kPuzzleFrames[] = {24, 25, 26, 21, 22, 23, 18, 19, 20, 15, 16, 17, 12, 13, 14, 9,  10, 11, 6,  7,  8,
                               3,  4,  5,  0,  1,  2,  27, 28, 29, 28, 29, 28, 27, 30, 31, 32, 33, 34, 35, 36, 37};
const uint8 kBlindManFrames[] = {0,  1,  2,  3,  0,  4,  5,  6,  7,  8,  9,  10, 11, 12, 11, 10, 9,
                                 8,  7,  6,  5,  4,  0,  0,  13, 14, 15, 16, 17, 18, 17, 16, 15, 14,
                                 13, 0,  19, 20, 21, 22, 19, 23, 24, 25, 26, 27, 28, 29, 28, 27, 26,
                                 25, 24, 23, 19, 19, 30, 31, 32, 33, 34, 35, 34, 33, 32, 31, 30, 19};
// The background chunk follows kFlagFireplaceWindow: the burning chunk for any nonzero value. It
// is chosen in the constructor and switched again on each rebuild.
const uint32 kBackgroundChunk = 9, kBurningChunk = 10;
const uint8 kBackgroundLastFrame = 25;
const uint32 kBackgroundFrameMillis = 100;
const uint32 kStepMillis = 100, kLayerStepMillis = 125;
const uint8 kWindowLastFrame = 5;

/** The blind man's frames without and with the saxophone. */
struct BlindManFrames {
	// talk is the first of four speech frames. resume is where he restarts after a sequence.
	// Reaching loopStart ends a pending resume. loopWrap sends the loop back to resume + 3. note
	// strikes a note. stop ends stopBlindManPlaying. gestureStart..gestureEnd is the window
	// gesture, with gestureNote opening the window.
	uint8 talk, resume, loopStart, loopWrap, note, stop, gestureStart, gestureNote, gestureEnd;
};
// Example: without the saxophone the idle loop runs 7..18 (frame 19 wraps to 4 + 3 = 7) and
// strikes at 13. With it, the loop runs 43..50 and strikes at 47.
const BlindManFrames kPlain = {0, 4, 8, 19, 13, 22, 23, 28, 35};
const BlindManFrames kSaxophone = {36, 40, 44, 51, 47, 54, 55, 59, 67};

const uint8 kNoteSample = 22, kNoteVolume = 20;
const uint8 kWindowSample = 23;
const uint16 kPickupSample = 1;
const uint8 kEffectVolume = 100;

// Each counted note advances the puzzle by three frames, so nine notes bring the layer to frame
// 27, which is kPuzzleRest.
const uint8 kNotesToSolve = 9;
// Once all notes are counted, the layer wobbles 28..30 and falls back to 27 while the window flag
// is 0. When the flag is 1, it runs on to 41.
const uint8 kPuzzleRest = 27, kPuzzleWobbleEnd = 30, kPuzzleLastFrame = 41;

enum Chunk : uint32 {
	kWindowOpenPatch = 5,
	kWindowClosedPatch = 6,
	kSaltTakenPatch = 7,
	kRodTakenPatch = 8,
	kStrawStrip = 14,
	kSaxophoneStrip = 15,
	kPickupStrip = 16,
	kLowerForeground = 17,
	kSaltTakenForeground = 18,
	kUpperForeground = 19,
};
enum Item : uint8 { kBlindManItem = 1, kLightZone = 4, kSaltItem = 6, kRodItem = 7, kSaxophoneItem = 8 };
// Name rows are this many bytes each and indexed by item number. For example, the saxophone row
// starts at 8 * 41 = 328.
const uint32 kNameRowBytes = 41;
const uint8 kBlockedRegion = 3;
const int kForegroundSplitY = 331;
// Walk targets are clamped to x 399..676. The downward search for a walkable row stops at row 479.
const int kMinWalkX = 399, kMaxWalkX = 676, kLastWalkRow = 479;

const int kPoseX = 600, kPoseY = 325;
const uint8 kPoseFacing = 4;

const uint16 kSpeakerX = 340, kSpeakerY = 172;
const uint8 kSpeakerRed = 44, kSpeakerGreen = 63, kSpeakerBlue = 19;
const uint8 kMenuText = 98, kReplyText = 99;

const uint8 kStrawFrames[] = {11, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0, 12};
const uint8 kSaxophoneFrames[] = {10, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0, 11};

const uint16 kSharedNoStraw = 2, kSharedClosed = 12, kSharedCannotGive = 13, kSharedOpen = 20,
             kSharedPickedUp = 21;

// Level, menu, choice as one index; effects: 1 once, 2 flag 80, 3 the key question, 4 flag 79.
constexpr uint16 at(uint16 level, uint16 menu, uint16 choice) { return (uint16)((level * 10 + menu) * 7 + choice); }
// Rows are keyed by at(). Example: at(1, 0, 2) = (1 * 10 + 0) * 7 + 2 = 72, and the largest key,
// at(1, 3, 3), is 13 * 7 + 3 = 94.
const RoomDialogueRow kDialogueRows[] = {
    {at(0, 0, 0), 2, 3, 3, 0, 1},    {at(0, 0, 1), 3, 4, 1, 0, 1},    {at(0, 0, 2), 4, 5, 1, 1, 1},
    {at(0, 0, 3), 5, 6, 1, 2, 1},    {at(0, 0, 4), 6, 7, 1, 3, 1},    {at(0, 0, 5), 22, 23, 3, 0, 2},
    {at(0, 0, 6), 7, 8, 0, 0, 0},    {at(1, 0, 0), 8, 9, 3, 0, 3},    {at(1, 0, 1), 9, 10, 3, 0, 1},
    {at(1, 0, 2), 10, 11, 3, 0, 1},  {at(1, 0, 3), 11, 12, 2, 0, 0},  {at(1, 1, 0), 12, 13, 3, 1, 1},
    {at(1, 1, 1), 13, 14, 3, 1, 4},  {at(1, 1, 2), 14, 15, 2, 0, 0},  {at(1, 2, 0), 15, 16, 3, 2, 1},
    {at(1, 2, 1), 16, 17, 3, 2, 1},  {at(1, 2, 2), 17, 18, 2, 0, 0},  {at(1, 3, 0), 18, 19, 3, 3, 1},
    {at(1, 3, 1), 19, 20, 3, 3, 1},  {at(1, 3, 2), 20, 21, 3, 3, 1},  {at(1, 3, 3), 21, 22, 2, 0, 0},
};
// Record 72, which becomes available once the blind man's stage is nonzero, either at setup or
// mid-conversation via effect 3.
const uint16 kKeyAnswerRecord = at(1, 0, 2);

// Hook ids passed through frame events and handled in handleAnimationFrameHook.
enum Hook : uint8 { kHookNoteStruck = 1, kHookSaxophoneTaken = 2 };

const RoomRemark kRemarks[] = {{301, 1}, {304, 3}, {309, 6}, {310, 7}, {314, 9}};

} // namespace

// The background chunk is fixed here from the fireplace flag at construction, and a rebuild can
// swap it later. The loop track cycles frames 0..25 at 100 ms each.
Scene3090::Scene3090(VelmoraEngine *engine) : PlayableScene(engine, chapterRoomConfig(kRoom)) {
	const uint32 background =
	    engine->gameplayState().sceneFlags[Chapter3::kFlagFireplaceWindow] ? kBurningChunk : kBackgroundChunk;
	appendSceneLayer(kSceneStratumBehindActor, background, 26, nullptr, 0, true, 0);
	appendSceneLayer(kSceneStratumBehindActor, 13, 5, kWindowFrames, sizeof(kWindowFrames), false, 0);
	appendSceneLayer(kSceneStratumBehindActor, 12, 38, kPuzzleFrames, sizeof(kPuzzleFrames), true, 0);
	appendSceneLayer(kSceneStratumBehindActor, 11, 36, kBlindManFrames, sizeof(kBlindManFrames), true, 0);
	_backgroundTrackIndex =
	    appendLayerLoopTrack(*this, kBackgroundLayer, kBackgroundLastFrame, kBackgroundFrameMillis);
}

Scene3090::~Scene3090() {}

bool Scene3090::saxophone() {
	return roomFlag(*this, Chapter3::kFlagBlindManHasSaxophone) != 0;
}

// Base of his four speech frames: 0 without the saxophone, 36 with it.
uint8 Scene3090::baseFrame() {
	return saxophone() ? kSaxophone.talk : kPlain.talk;
}

// The looping sound is louder with the saxophone (80 against 40). Music is offered only while he
// is playing, and uses the same cue choice as advanceBlindManLayer's resume.
AmbientAudioProfile Scene3090::ambientAudioProfile() const {
	const bool withSaxophone = _engine->gameplayState().sceneFlags[Chapter3::kFlagBlindManHasSaxophone] != 0;
	AmbientAudioProfile profile;
	profile.periodMs = 250;
	profile.soundMode = AmbientAudioProfile::kLoopingSound;
	profile.loopingSample = 28;
	profile.soundVolume = withSaxophone ? 80 : 40;
	if (_blindManPlaying) {
		profile.musicMode = AmbientAudioProfile::kRandomMusic;
		profile.firstRandomMusicCue = withSaxophone ? 17 : 16;
		profile.randomMusicCueCount = 1;
		profile.randomMusicChance = 1;
		profile.musicCueVolume = 100;
	}
	return profile;
}

void Scene3090::showBlindMan() {
	_layerStack.setLayerFrame(kBlindManLayer, _blindManFrame);
}

// He starts inside his idle loop (frame 7 or 43), and the puzzle shows three frames per counted
// note, capped at 255. Example: 9 notes give frame 27. The note layer is hidden from stage 2 on. A
// speech frame of 0xFF means no speech frame is on show, so the first random pick cannot match it.
void Scene3090::resetAnimationLayers() {
	_layerStack.resetActiveLayersToDefaults();
	restartLayerLoopTrack(*this, _backgroundTrackIndex);
	_blindManFrame = saxophone() ? kSaxophone.resume + 3 : kPlain.resume + 3;
	_blindManElapsedMillis = 0;
	_blindManPeriodMillis = kStepMillis;
	_puzzleFrame = (uint8)MIN<uint32>(3u * roomFlag(*this, Chapter3::kFlagNotesCounted), 255);
	_puzzleElapsedMillis = 0;
	_puzzlePeriodMillis = kLayerStepMillis;
	_windowFrame = 0;
	_windowElapsedMillis = 0;
	_windowPeriodMillis = kLayerStepMillis;
	Chapter3Rooms::setLayerShown(*this, kNoteLayer, roomFlag(*this, Chapter3::kFlagBlindManStage) < 2);
	Chapter3Rooms::showLayerSilently(*this, kBlindManLayer, _blindManFrame);
	Chapter3Rooms::showLayerSilently(*this, kNoteLayer, _puzzleFrame);
	_blindManPlaying = true;
	_puzzleRunning = _windowRunning = _blindManBusy = _blindManSpeaking = _blindManResumePending = false;
	_blindManSpeechFrame = 0xFF;
	_blindManSpeechElapsedMillis = 0;
}

void Scene3090::initializeCustomPreviewState() {
	initializeDefaultPreviewState();
	resetAnimationLayers();
	applySceneStateToHotspotsAndPatches(0xFF);
	setActiveActorPose(kPoseX, kPoseY, kPoseFacing, 0);
}

// Unlike preview setup, this also sets the music volume to 100 for the gameplay loop.
void Scene3090::prepareCustomGameplayLoop() {
	resetAnimationLayers();
	applySceneStateToHotspotsAndPatches(0xFF);
	_engine->gameplayMusic().setVolume(100, 0);
}

// The first-visit flag is set only after the remark finishes uninterrupted, so a remark that is
// cut short plays again on the next entry.
void Scene3090::runCustomEntrySequence() {
	_engine->gameplayMusic().setVolume(100, 0);
	runEntryPath(kPoseX, kPoseY, kPoseFacing, kPoseX, kPoseY);
	if (roomInterrupted(*this) || roomFlag(*this, Chapter3::kFlag3090FirstRemark) != 0)
		return;
	beginSecondarySpeechLine(0, 0);
	if (!roomInterrupted(*this))
		roomFlag(*this, Chapter3::kFlag3090FirstRemark) = 1;
}

// Only one blind man animation advances per tick: the window opening first, then his speech, and
// his idle loop only when no sequence marks him busy. The note layer advances every tick,
// whichever of these runs.
void Scene3090::advanceCustomGameplayLoop(uint32 elapsedMs) {
	if (_windowRunning)
		advanceWindowLayer(elapsedMs);
	else if (_blindManSpeaking)
		advanceBlindManSpeechAnimation(elapsedMs);
	else if (!_blindManBusy)
		advanceBlindManLayer(elapsedMs);
	advancePuzzleLayer(elapsedMs);
}

// While his own speech animation runs, the scene's primary speech animation is not advanced.
void Scene3090::advancePrimarySpeechAnimation(uint32 elapsedMs) {
	if (!_blindManSpeaking)
		PlayableScene::advancePrimarySpeechAnimation(elapsedMs);
}

// The note sample always plays, but the puzzle layer restarts only before stage 2.
void Scene3090::strikeNote() {
	if (roomFlag(*this, Chapter3::kFlagBlindManStage) < 2) {
		_puzzleRunning = true;
		Chapter3Rooms::setLayerShown(*this, kNoteLayer, true);
	}
	_soundPlayers[0].playSample(kNoteSample, kNoteVolume, false);
}

// Each step advances his frame, then applies the rules in order. Example without the saxophone:
// with a resume pending, reaching frame 8 restores playing and sets the ambient cue back to 16.
// Stepping from 18 to 19 wraps to 7, and reaching 13 strikes a note. The wrap check runs before
// the note check, so a wrapped frame is never tested as the note frame.
void Scene3090::advanceBlindManLayer(uint32 elapsedMs) {
	_blindManElapsedMillis += elapsedMs;
	if (_blindManPeriodMillis == 0 || _blindManElapsedMillis < _blindManPeriodMillis)
		return;
	uint32 steps = _blindManElapsedMillis / _blindManPeriodMillis;
	_blindManElapsedMillis %= _blindManPeriodMillis;
	const BlindManFrames &frames = saxophone() ? kSaxophone : kPlain;
	for (; steps > 0; steps--) {
		_blindManFrame++;
		if (_blindManResumePending && _blindManFrame == frames.loopStart) {
			_blindManResumePending = false;
			_blindManPlaying = true;
			_engine->gameplayState().ambientMusicCue = saxophone() ? 17 : 16;
		}
		if (_blindManFrame == frames.loopWrap)
			_blindManFrame = frames.resume + 3;
		if (_blindManFrame == frames.note)
			strikeNote();
		showBlindMan();
	}
}

// Runs only while the note layer is visible and a note has started it. Without the saxophone a
// note only flickers frames 0..2 and counts nothing. With it, each note runs to 3 * (notes + 1).
// Example: at 2 notes the layer stops at frame 9, the flag becomes 3, and a rebuild runs with code
// 1. notes refers to the room flag, so the count persists. After nine notes the window flag
// decides: 0 wobbles back to rest, 1 runs to 41 and then places the diary in 3080 and sets stage
// 2, and any other value holds the frame.
void Scene3090::advancePuzzleLayer(uint32 elapsedMs) {
	const SceneLayerStack::LayerState *layer = _layerStack.activeLayer(kNoteLayer);
	if (!layer || !layer->sprite.visible || !_puzzleRunning || _puzzlePeriodMillis == 0)
		return;
	_puzzleElapsedMillis += elapsedMs;
	uint32 steps = _puzzleElapsedMillis / _puzzlePeriodMillis;
	_puzzleElapsedMillis %= _puzzlePeriodMillis;
	uint8 &notes = roomFlag(*this, Chapter3::kFlagNotesCounted);
	const uint8 window = roomFlag(*this, Chapter3::kFlagFireplaceWindow);
	for (; steps > 0 && _puzzleRunning; steps--) {
		if (!saxophone()) {
			if (++_puzzleFrame >= 3) {
				_puzzleFrame = 0;
				_puzzleRunning = false;
			}
		} else if (notes < kNotesToSolve) {
			if (++_puzzleFrame >= 3 * (notes + 1)) {
				notes++;
				_puzzleRunning = false;
				applySceneStateToHotspotsAndPatches(1);
			}
		} else if (window == 0) {
			if (++_puzzleFrame >= kPuzzleWobbleEnd) {
				_puzzleFrame = kPuzzleRest;
				_puzzleRunning = false;
			}
		} else if (window == 1) {
			if (_puzzleFrame < kPuzzleLastFrame) {
				_puzzleFrame++;
			} else {
				_puzzleRunning = false;
				roomFlag(*this, Chapter3::kFlagDiaryIn3080) = 1;
				roomFlag(*this, Chapter3::kFlagBlindManStage) = 2;
				applySceneStateToHotspotsAndPatches(1);
			}
		}
		Chapter3Rooms::setLayerShown(*this, kNoteLayer, roomFlag(*this, Chapter3::kFlagBlindManStage) < 2);
		_layerStack.setLayerFrame(kNoteLayer, _puzzleFrame);
	}
}

// Steps are added and clamped at frame 5. Example: frame 3 plus 4 steps gives 5, and the window
// then stays open on that frame.
void Scene3090::advanceWindowLayer(uint32 elapsedMs) {
	const SceneLayerStack::LayerState *layer = _layerStack.activeLayer(kWindowLayer);
	if (!layer || !layer->sprite.visible || _windowPeriodMillis == 0)
		return;
	_windowElapsedMillis += elapsedMs;
	const uint32 steps = _windowElapsedMillis / _windowPeriodMillis;
	_windowElapsedMillis %= _windowPeriodMillis;
	_windowFrame = (uint8)MIN<uint32>(_windowFrame + steps, kWindowLastFrame);
	_layerStack.setLayerFrame(kWindowLayer, _windowFrame);
}

// Stops his playing loop and its music, clears any pending resume, and shows his base speech
// frame.
void Scene3090::beginBlindManSpeechAnimation() {
	_blindManPlaying = false;
	_blindManResumePending = false;
	_engine->gameplayMusic().stop();
	_blindManSpeechFrame = 0xFF;
	_blindManSpeaking = true;
	_blindManSpeechElapsedMillis = 0;
	_blindManFrame = baseFrame();
	showBlindMan();
}

// Every 100 ms he shows a new mouth frame from 0..3, drawn up to eight times to differ from the
// last one. If all eight draws match, the next frame is forced instead. Example: last frame 2 and
// eight draws of 2 give (2 + 1) % 4 = 3.
void Scene3090::advanceBlindManSpeechAnimation(uint32 elapsedMs) {
	_blindManSpeechElapsedMillis += elapsedMs;
	while (_blindManSpeechElapsedMillis >= kStepMillis) {
		_blindManSpeechElapsedMillis -= kStepMillis;
		uint8 r = 0;
		for (int draw = 0; draw < 8; draw++) {
			r = (uint8)_random.getRandomNumber(3);
			if (r != _blindManSpeechFrame)
				break;
		}
		if (r == _blindManSpeechFrame)
			r = (uint8)((r + 1) % 4);
		_blindManSpeechFrame = r;
		_blindManFrame = baseFrame() + r;
		showBlindMan();
	}
}

// Returns him to his base frame. It does not resume playing; that is left to
// setBlindManPostConversationFrame.
void Scene3090::endBlindManSpeechAnimation() {
	_blindManSpeechFrame = 0xFF;
	_blindManSpeaking = false;
	_blindManSpeechElapsedMillis = 0;
	_blindManFrame = baseFrame();
	showBlindMan();
}

bool Scene3090::applyCustomSceneStateToHotspotsAndPatches(uint8 code) {
	if (code != 0xFF && code != 1 && code != 2 && code != 4 && code != 5)
		return true;
	if (!beginRoomStateRebuild(*this))
		return true;
	const uint8 stage = roomFlag(*this, Chapter3::kFlagBlindManStage);
	const uint8 window = roomFlag(*this, Chapter3::kFlagFireplaceWindow);
	if (SceneLayerStack::LayerState *background = _layerStack.activeLayer(kBackgroundLayer))
		background->sprite.arenaChunk = window != 0 ? kBurningChunk : kBackgroundChunk;
	RoomHotspotEdits edits(*this);
	Common::Array<byte> rows = _textStore.stageSmallRows();
	if (stage <= 1) {
		if (!saxophone()) {
			edits.take(kSaxophoneItem, 0);
		} else {
			edits.take(kBlindManItem, 0);
			if (roomFlag(*this, Chapter3::kFlagNotesCounted) >= kNotesToSolve)
				edits.take(kSaxophoneItem, kBlindManItem);
		}
		if (stage == 1 && rows.size() > (kSaxophoneItem + 1) * kNameRowBytes - 1)
			memcpy(&rows[kBlindManItem * kNameRowBytes], &rows[kSaxophoneItem * kNameRowBytes], kNameRowBytes);
	} else {
		edits.take(kBlindManItem, 0);
		edits.take(kSaxophoneItem, 0);
	}
	const SceneLayerStack::LayerState *windowLayer = _layerStack.activeLayer(kWindowLayer);
	edits.patch(window == 1 || (windowLayer && windowLayer->sprite.visible) ? kWindowOpenPatch : kWindowClosedPatch);
	Common::Array<byte> &working = _surfaces.workingPaletteMask;
	const Common::Array<byte> &loaded = _surfaces.loadedPaletteMask;
	if (working.size() > 767 && loaded.size() > 767)
		for (uint32 i = 512; i < 768; i++)
			if (loaded[i] == kLightZone)
				working[i] = window == 1 ? 1 : 2;
	if (roomFlag(*this, Chapter3::kFlagSaltTaken) != 0) {
		edits.take(kSaltItem, 0);
		edits.patch(kSaltTakenPatch);
	}
	if (roomFlag(*this, Chapter3::kFlagRodTaken) != 0) {
		edits.take(kRodItem, 0);
		edits.patch(kRodTakenPatch);
	}
	rebuildWalkablePaletteMask();
	for (byte &entry : _surfaces.walkableMask)
		if (entry == kBlockedRegion)
			entry = 0;
	_hotspotTable.load(working, _resources.metadata, rows);
	return true;
}

// Above y 331 the upper foreground is drawn, in its salt-taken variant once the salt is taken. At
// 331 and below the lower foreground is drawn.
void Scene3090::drawCustomActorForegroundComposite(int actorX, int actorY, uint8 region) {
	uint32 chunk = kLowerForeground;
	if (actorY < kForegroundSplitY)
		chunk = roomFlag(*this, Chapter3::kFlagSaltTaken) != 0 ? kSaltTakenForeground : kUpperForeground;
	drawArenaBlockList(*this, chunk, _surfaces.sceneFramebuffer);
}

// After clamping x, the search scans downward from y + 1 to row 479 for a saved pixel whose colour
// the walkable mask allows. Rows are 1024 bytes apart. If none is found, the search scans upward
// from 479 to row 1, and if that also fails, y becomes 0. It always returns true. Example: x =
// 400, y = 300 first tests offset 400 + 1024 * 301.
bool Scene3090::adjustCustomWalkTargetToFloorMask(int &x, int &y) const {
	x = CLIP(x, kMinWalkX, kMaxWalkX);
	auto walkable = [&](int row) {
		const uint32 offset = (uint32)x + 1024u * (uint32)row;
		if (!isFramebufferOffsetValid(offset))
			return false;
		const uint8 colour = savedFramebufferPixelAt(offset);
		return colour < _surfaces.walkableMask.size() && _surfaces.walkableMask[colour] != 0;
	};
	while (y < kLastWalkRow) {
		y++;
		if (walkable(y))
			return true;
	}
	for (; y > 0; y--)
		if (walkable(y))
			return true;
	y = 0;
	return true;
}

void Scene3090::runPickup(uint16 flag, uint16 takenLine, uint8 code, uint8 item) {
	if (roomFlag(*this, flag) != 0) {
		beginSecondarySpeechLine(takenLine, takenLine == 8 ? 1 : 0);
		return;
	}
	// The flag is set before the animation, so the salt shaker's foreground (18
	// instead of 19) is already drawn without it while the player takes it.
	roomFlag(*this, flag) = 1;
	ActionOverlaySpec pickup(kPickupStrip, 12, nullptr, 0, 75);
	pickup.repeatedFrame = 0;
	pickup.hasStratum = true;
	pickup.stratum = kSceneStratumBehindActor;
	BlockingSequence sequence(*this);
	sequence.actorReplacement(pickup);
	// A skip still takes the item; after a quit or a loaded game nothing more is written.
	if (!sequence.canFinalize())
		return;
	applySceneStateToHotspotsAndPatches(code);
	addInventoryItem(item);
	playRoomSample(*this, kPickupSample, kEffectVolume);
	dispatchGenericSceneAction(kSharedPickedUp);
}

void Scene3090::runSaltShakerPickup() {
	runPickup(Chapter3::kFlagSaltTaken, 8, 4, Chapter3::kItemSalt);
}

void Scene3090::runDowsingRodPickup() {
	runPickup(Chapter3::kFlagRodTaken, 9, 5, Chapter3::kItemRod);
}

// Action 303 sets his post-conversation frame after every conversation attempt. That call does
// nothing once playback must stop.
bool Scene3090::dispatchCustomSceneAction(uint16 actionId) {
	if (playRoomRemark(*this, kRemarks, ARRAYSIZE(kRemarks), actionId))
		return true;
	const uint8 window = roomFlag(*this, Chapter3::kFlagFireplaceWindow);
	switch (actionId) {
	case 302:
		beginSecondarySpeechLine(2, roomFlag(*this, Chapter3::kFlagBlindManStage) != 0 ? 1 : 0);
		return true;
	case 303:
		runBlindManConversation();
		setBlindManPostConversationFrame();
		return true;
	case 305:
		beginSecondarySpeechLine(4, window == 0 ? 1 : 0);
		return true;
	case 306:
		if (window == 0)
			beginSecondarySpeechLine(5, 0);
		else
			dispatchGenericSceneAction(kSharedOpen);
		return true;
	case 307:
		dispatchGenericSceneAction(window == 0 ? kSharedClosed : kSharedOpen);
		return true;
	case 308:
		// Returns through the door state, which in 3080 keeps this room's music playing.
		setRoomState(*this, Chapter3::kState3080FromDoor);
		return true;
	case 311:
		runSaltShakerPickup();
		return true;
	case 312:
		beginSecondarySpeechLine(8, 1);
		return true;
	case 313:
		runDowsingRodPickup();
		return true;
	case 315:
		runUseStrawInFireplace();
		return true;
	case 316:
		runSaxophoneHandoff();
		return true;
	default:
		return false;
	}
}

// --- Sequences ---------------------------------------------------------------------------------------

bool Scene3090::playBlindManFrames(uint8 last, const Common::Array<AnimationFrameEvent> &events) {
	// Plays his layer from its current frame to last at 100 ms per frame, with no skipping.
	// Without the layer, it only reports whether playback may go on.
	SceneLayerStack::LayerState *layer = _layerStack.activeLayer(kBlindManLayer);
	if (!layer)
		return !animationPlaybackShouldStop();
	AnimationFrameRange range;
	range.events = events;
	range.firstFrame = _blindManFrame;
	range.lastFrame = last;
	range.frameMillis = kStepMillis;
	range.allowSkip = false;
	return _animationPlayer.playInternal(layer->sprite, range, true);
}

// He is marked busy while the frames play, so the idle loop does not move him as well, and the
// earlier busy value is restored afterwards. The note hook at frames.note restarts the puzzle if
// he passes it. Example without the saxophone: from frame 10 he plays through 13 to 22 and then
// shows talk frame 0. Music and the puzzle stop only when playback completed and may continue.
bool Scene3090::stopBlindManPlaying() {
	const BlindManFrames &frames = saxophone() ? kSaxophone : kPlain;
	const bool busy = _blindManBusy;
	_blindManBusy = true;
	Common::Array<AnimationFrameEvent> events;
	events.push_back(hookFrameEvent(frames.note, kHookNoteStruck));
	const bool played = playBlindManFrames(frames.stop, events);
	_blindManBusy = busy;
	if (!played || animationPlaybackShouldStop())
		return false;
	_blindManPlaying = false;
	_blindManResumePending = false;
	_engine->gameplayMusic().stop();
	_puzzleRunning = false;
	_blindManFrame = frames.talk;
	_blindManElapsedMillis = 0;
	_blindManPeriodMillis = kStepMillis;
	showBlindMan();
	return true;
}

// Starts him at resume (4 or 40) with a resume pending, so playing and the music cue return when
// advanceBlindManLayer reaches loopStart (8 or 44).
void Scene3090::setBlindManPostConversationFrame() {
	if (animationPlaybackShouldStop())
		return;
	_blindManPlaying = false;
	_engine->gameplayMusic().stop();
	_blindManResumePending = true;
	_blindManFrame = saxophone() ? kSaxophone.resume : kPlain.resume;
	_blindManElapsedMillis = 0;
	_blindManPeriodMillis = kStepMillis;
	showBlindMan();
}

// Fills the rows, then gates three choices on flags: the 3100 visit, the first remark in 3050, and
// a nonzero stage.
void Scene3090::initializeDialogueRecords(Common::Array<DialogueChoiceRecord> &records) {
	fillRoomDialogueRecords(records, kDialogueRows, ARRAYSIZE(kDialogueRows));
	records[at(0, 0, 2)].isAvailable = roomFlag(*this, Chapter3::kFlag3100Entered) != 0;
	records[at(0, 0, 4)].isAvailable = roomFlag(*this, Chapter3::kFlag3050FirstRemark) != 0;
	records[kKeyAnswerRecord].isAvailable = roomFlag(*this, Chapter3::kFlagBlindManStage) != 0;
}

void Scene3090::beginBlindManResponse(uint8 variant) {
	beginBlindManSpeechAnimation();
	beginPrimarySpeechLine(kReplyText, variant, kSpeakerX, kSpeakerY, kSpeakerRed, kSpeakerGreen, kSpeakerBlue);
	endBlindManSpeechAnimation();
}

// The player's opening line uses the talked flag as its variant. If it is interrupted, or he
// cannot be stopped, nothing else happens. talked is set only after his first reply is heard
// uninterrupted. Effect 3 moves him to stage 1 once, rebuilds, and unlocks the key record in the
// live records, which the lambda holds by reference. Every nonzero effect reports handled. Busy is
// cleared at the end in every case.
void Scene3090::runBlindManConversation() {
	Common::Array<DialogueChoiceRecord> records;
	initializeDialogueRecords(records);
	uint8 &talked = roomFlag(*this, Chapter3::kFlagBlindManTalked);
	beginSecondarySpeechLine(kMenuText, talked);
	if (roomInterrupted(*this) || !stopBlindManPlaying())
		return;
	_blindManBusy = true;
	beginBlindManResponse(talked ? 2 : 1);
	if (roomInterrupted(*this)) {
		_blindManBusy = false;
		return;
	}
	talked = 1;
	RoomConversationHooks hooks;
	hooks.playerSays = [this](uint8 line) { beginSecondarySpeechLine(kMenuText, line); };
	hooks.otherSays = [this](uint8 reply, uint8) { beginBlindManResponse(reply); };
	hooks.runEffect = [this, &records](uint8 effect, uint32) {
		if (effect == 2 && roomFlag(*this, Chapter3::kFlagBlindManEffect2) == 0)
			roomFlag(*this, Chapter3::kFlagBlindManEffect2) = 1;
		if (effect == 3 && roomFlag(*this, Chapter3::kFlagBlindManStage) == 0) {
			roomFlag(*this, Chapter3::kFlagBlindManStage) = 1;
			applySceneStateToHotspotsAndPatches(1);
			records[kKeyAnswerRecord].isAvailable = 1;
		}
		if (effect == 4)
			roomFlag(*this, Chapter3::kFlagBlindManEffect4) = 1;
		return effect != 0;
	};
	hooks.goodbye = [this]() {
		beginSecondarySpeechLine(kMenuText, 7);
		if (!roomInterrupted(*this))
			beginBlindManResponse(8);
	};
	runRoomConversation(*this, kMenuText, records, hooks);
	_blindManBusy = false;
}

void Scene3090::runUseStrawInFireplace() {
	if (!hasInventoryItem(Chapter3::kItemStraw)) {
		dispatchGenericSceneAction(kSharedNoStraw);
		return;
	}
	BlockingSequence sequence(*this);
	sequence.secondarySpeech(10, 0);
	ActionOverlaySpec straw(kStrawStrip, 13, kStrawFrames, sizeof(kStrawFrames), 75);
	straw.hasStratum = true;
	straw.stratum = kSceneStratumBehindActor;
	straw.frameEvents.push_back(commitByteFrameEvent(11, &roomFlag(*this, Chapter3::kFlagFireplaceWindow), 2));
	straw.frameEvents.push_back(sceneStateFrameEvent(11, 2));
	sequence.actorReplacement(straw);
	// A skip still burns the straw; a quit or a loaded game keeps it.
	if (!sequence.canFinalize())
		return;
	if (roomFlag(*this, Chapter3::kFlagFireplaceWindow) == 0) {
		roomFlag(*this, Chapter3::kFlagFireplaceWindow) = 2;
		applySceneStateToHotspotsAndPatches(2);
	}
	removeInventoryItem(Chapter3::kItemStraw);
	playRoomSample(*this, kPickupSample, kEffectVolume);
	waitSceneMillis(3000, true);
	if (roomInterrupted(*this) || !stopBlindManPlaying())
		return;
	beginBlindManSpeechAnimation();
	beginPrimarySpeechLine(10, 1, kSpeakerX, kSpeakerY, kSpeakerRed, kSpeakerGreen, kSpeakerBlue);
	endBlindManSpeechAnimation();
	runWindowOpeningSequence();
}

// At gestureNote the open patch is drawn, the window layer is shown and, without the saxophone,
// the window sample plays. Example without the saxophone: he plays 23..35 with those events at 28.
// The window layer is hidden again afterwards in every case. The three window flags are set only
// when the gesture played and was not interrupted, and the rebuild then keeps the window open
// through the patch and the flag.
void Scene3090::runWindowOpeningSequence() {
	const BlindManFrames &frames = saxophone() ? kSaxophone : kPlain;
	Common::Array<AnimationFrameEvent> events;
	events.push_back(blockListFrameEvent(frames.gestureNote, kWindowOpenPatch));
	AnimationFrameEvent show;
	show.frame = frames.gestureNote;
	show.kind = AnimationFrameEvent::kLayerVisibility;
	show.layerIndex = kWindowLayer;
	show.layerVisible = true;
	events.push_back(show);
	if (!saxophone())
		events.push_back(sampleFrameEvent(frames.gestureNote, kWindowSample, kEffectVolume, false));
	_windowRunning = true;
	_windowFrame = 0;
	_windowElapsedMillis = 0;
	_windowPeriodMillis = kLayerStepMillis;
	if (!_layerStack.activeLayer(kWindowLayer) || !_layerStack.activeLayer(kBlindManLayer)) {
		_windowRunning = false;
		Chapter3Rooms::setLayerShown(*this, kWindowLayer, false);
		return;
	}
	Chapter3Rooms::showLayerSilently(*this, kWindowLayer, 0);
	_blindManFrame = frames.gestureStart;
	const bool played = playBlindManFrames(frames.gestureEnd, events);
	_windowRunning = false;
	Chapter3Rooms::setLayerShown(*this, kWindowLayer, false);
	_blindManElapsedMillis = 0;
	if (!played || roomInterrupted(*this))
		return;
	roomFlag(*this, Chapter3::kFlagFireplaceWindow) = 1;
	roomFlag(*this, Chapter3::kFlagWindowOpened) = 1;
	roomFlag(*this, Chapter3::kFlagWindowSequenceDone) = 1;
	applySceneStateToHotspotsAndPatches(2);
	setBlindManPostConversationFrame();
}

// Refused unless the player holds the saxophone and he does not yet have one. The handoff overlay
// cannot be skipped, and its hook at frame 9 gives him the saxophone. After it, the item is
// removed and a pending resume lets his saxophone loop restore playing at frame 44. The closing
// line plays only when restored content is enabled.
void Scene3090::runSaxophoneHandoff() {
	if (!hasInventoryItem(Chapter3::kItemSaxophone) || saxophone()) {
		dispatchGenericSceneAction(kSharedCannotGive);
		return;
	}
	walkActiveActorTo(376, 369, 5, 0, false);
	beginSecondarySpeechLine(11, 0);
	if (roomInterrupted(*this) || !stopBlindManPlaying())
		return;
	_blindManBusy = true;
	beginSecondarySpeechLine(11, 1);
	ActionOverlaySpec handoff(kSaxophoneStrip, 12, kSaxophoneFrames, sizeof(kSaxophoneFrames), 75);
	handoff.hasStratum = true;
	handoff.stratum = kSceneStratumBehindActor;
	handoff.allowSkip = false;
	handoff.frameEvents.push_back(hookFrameEvent(9, kHookSaxophoneTaken));
	runActorReplacement(handoff);
	_blindManBusy = false;
	if (animationPlaybackShouldStop())
		return;
	removeInventoryItem(Chapter3::kItemSaxophone);
	_blindManResumePending = true;
	applySceneStateToHotspotsAndPatches(1);
	playRoomSample(*this, kPickupSample, kEffectVolume);
	if (_engine->restoredContentEnabled())
		beginSecondarySpeechLine(11, 2);
}

// A struck note restarts the puzzle. The saxophone hook sets the flag and shows his saxophone
// resume frame, and clears busy so his idle loop runs while the player's overlay finishes.
void Scene3090::handleAnimationFrameHook(uint8 hook, uint32 frame) {
	if (hook == kHookNoteStruck) {
		_puzzleRunning = true;
		return;
	}
	if (hook != kHookSaxophoneTaken)
		return;
	// He holds the saxophone and plays on from its first frame while the player's animation ends.
	roomFlag(*this, Chapter3::kFlagBlindManHasSaxophone) = 1;
	_blindManFrame = kSaxophone.resume;
	_layerStack.setLayerFrame(kBlindManLayer, _blindManFrame);
	_blindManBusy = false;
}

} // namespace Velmora
