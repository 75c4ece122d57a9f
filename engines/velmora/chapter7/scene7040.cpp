/*
 * Runs room 7040 in two looks chosen by scene flag 376: normally an animated Joseph layer driven
 * by a blink and gesture machine, and in the post-item look an alternate palette resource with
 * that layer hidden and a phased loop on layers 0 and 1. Flag 381 counts uses of the major hotspot
 * up to 3. Flag 382 is 1 while the branch scene's patch is open, 0 again once the second figure
 * passes frame 44, and 2 once item 15 is taken. The third use plays that scene by walking kBranch.
 * applyCustomSceneStateToHotspotsAndPatches rebuilds regions, hotspot items and walk metadata from
 * these flags.
 */
#include "chapter7/scene7040.h"

#include <cstring>

#include "gameplay_state.h"
#include "rooms/blocking_sequence.h"
#include "velmora.h"

namespace Velmora {

namespace {

const uint16 kRoom = 7040;
// The two From states choose entry walks here; the others are set by actions to leave, and 7031
// enters room 7030 by its first entry walk.
const uint16 kFromRoom7050State = 7041;
const uint16 kFromRoom7060State = 7042;
const uint16 kRoom7030State = 7031;
const uint16 kRoom7050State = 7050;
const uint16 kRoom7060State = 7060;

// kFlagLeftOnce is passed unchanged to action 306 as its speech variant, and kFlagPostItem to
// action 314.
const uint16 kFlagPostItem = 376;
const uint16 kFlagDoghouse = 377;
const uint16 kFlagGreeted = 380;
const uint16 kFlagHotspotUses = 381;
const uint16 kFlagAfterBranch = 382;
const uint16 kFlagLeftOnce = 383;

// kItemNeeded only gates dialogue choice 1; action 315 gives kItemShelf once and action 310 gives
// kItemPostItem.
const uint8 kItemNeeded = 6;
const uint8 kItemShelf = 12;
const uint8 kItemPostItem = 15;

// Layers.
const uint32 kLoopLayer = 0;
// Indexes into kAnimationLayerSetup. The second figure layer is built on the first figure's chunk,
// and resetSecondFigureLayer moves it between chunks 14 and 15.
const uint32 kFigureLayer = 1;
const uint32 kPieceLayer = 2;
const uint32 kJosephLayer = 3;
const uint32 kFirstFigureLayer = 4;
const uint32 kSecondFigureLayer = 5;
const uint32 kFirstFigureChunk = 14;
const uint32 kSecondFigureChunk = 15;
const uint16 kSecondFigureSprite = 56;

// Joseph's idle machine.
const uint8 kIdleFrame = 0;
// The two chances are roomRandom bounds: each idle tick first tries a gesture (0 drawn against
// 49), then a blink (0 drawn against 14).
const uint8 kBlinkFrame = 1;
const uint8 kGestureFirstFrame = 0;
const uint8 kGestureLastFrame = 6;
const uint8 kBlinkChanceMax = 14;
const uint8 kGestureChanceMax = 49;
const uint8 kJosephTalkFrame = 7;
// Every clock and range here uses 75 ms frames except the post-item loop layer at 125 ms.
const uint32 kJosephFrameMillis = 75;
const uint32 kPostItemFrameMillis = 75;
const uint32 kPostItemLoopFrameMillis = 125;
const uint32 kTalkFrameMillis = 75;

// Group 98 holds the player's greeting and menu lines, group 99 Joseph's lines, and the branch
// scene's lines use group 3.
const uint8 kPlayerMenuGroup = 98;
const uint8 kJosephTextGroup = 99;
const uint8 kBranchLine = 3;

struct Speaker {
	// Subtitle colour components passed unchanged to the speech calls.
	uint8 r, g, b;
};
const Speaker kJoseph = {63, 50, 12};
const Speaker kFirstFigure = {32, 0, 63};
const Speaker kSecondFigure = {10, 63, 0};
const ScenePoint kJosephSubtitle(450, 115);

// Start pose; a first visit walks in to the same point, and later visits stop at kLaterVisitTo.
const SceneActorPose kPose{330, 313, 1};
const ScenePoint kWalkInFrom(100, 433);
const ScenePoint kFirstVisitTo(330, 313);
const ScenePoint kLaterVisitTo(367, 375);
const ScenePoint kHotspotStand(377, 275);
const ScenePoint kHotspotReturn(269, 292);
const SceneActorPose kExitStand{600, 306, kKeepFacing};

// Offsets into the room metadata patched in the post-item look; the size test uses the highest,
// kMetadataFacingItem2, so all three writes fit.
const uint32 kMetadataWalkToItem2 = 13825;
const uint32 kMetadataWalkToItem8 = 13849;
const uint32 kMetadataFacingItem2 = 13987;
const uint8 kPostItemWalkTo[4] = {0xF2, 0x00, 0x46, 0x01}; // (242, 326)

// Scene-state code that redraws the branch patch, block list 8 or 9.
const uint8 kSceneStatePatch = 3;

/** Who may be talked about: choices 0, 1 and 3 need the hotspot's progress. */
const RoomDialogueRow kJosephDialogue[] = {
	{0, 1, 1, 3, 0, 1}, {1, 2, 2, 3, 0, 1}, {2, 3, 3, 3, 0, 1}, {3, 4, 4, 3, 0, 1}, {4, 5, 5, 0, 0, 0},
};

/** What happens at a frame of one of the figures' ranges. */
struct RangeEvent {
	// Each kind becomes one engine frame event in rangeEvents; the piece kinds act on kPieceLayer.
	enum Kind : uint8 { kSound, kShowPiece, kPieceFrame, kHidePiece, kStopSound, kBranchOver, kPatch };
	uint8 frame;
	Kind kind;
	uint8 value;  ///< the sample, or the piece's frame
	uint8 volume;
};

// Frames are the first figure layer's own frames; the sample started at 35 is stopped at 107.
const RangeEvent kFirstFigureEvents[] = {
	{1, RangeEvent::kSound, 3, 100},      {1, RangeEvent::kShowPiece, 0, 0},   {1, RangeEvent::kPieceFrame, 1, 0},
	{2, RangeEvent::kShowPiece, 0, 0},    {2, RangeEvent::kPieceFrame, 2, 0},  {9, RangeEvent::kShowPiece, 0, 0},
	{9, RangeEvent::kPieceFrame, 1, 0},   {10, RangeEvent::kSound, 4, 100},    {10, RangeEvent::kShowPiece, 0, 0},
	{10, RangeEvent::kPieceFrame, 0, 0},  {11, RangeEvent::kHidePiece, 0, 0},  {35, RangeEvent::kSound, 22, 50},
	{107, RangeEvent::kStopSound, 0, 0},
};

// Frame at which the second figure's events set flag 382 to 0 and redraw the patch; the branch
// scene uses it to tell which range should have fired them.
const uint8 kBranchOverFrame = 44;
const RangeEvent kSecondFigureEvents[] = {
	{44, RangeEvent::kSound, 23, 50},     {44, RangeEvent::kBranchOver, 0, 0}, {44, RangeEvent::kPatch, 0, 0},
	{56, RangeEvent::kSound, 3, 100},     {56, RangeEvent::kShowPiece, 0, 0},  {56, RangeEvent::kPieceFrame, 1, 0},
	{57, RangeEvent::kShowPiece, 0, 0},   {57, RangeEvent::kPieceFrame, 2, 0}, {62, RangeEvent::kSound, 3, 100},
	{62, RangeEvent::kShowPiece, 0, 0},   {62, RangeEvent::kPieceFrame, 1, 0}, {63, RangeEvent::kSound, 4, 100},
	{63, RangeEvent::kShowPiece, 0, 0},   {63, RangeEvent::kPieceFrame, 0, 0}, {64, RangeEvent::kHidePiece, 0, 0},
};

/** One step of the scene the major hotspot's third use plays. */
struct BranchStep {
	enum Kind : uint8 {
		kFirstFigureRange,
		kLine,
		kPatchOpened,
		kFirstFigureLeaves,
		kJosephRange,
		kShowSecondFigure,
		kSecondFigureRange,
		kSecondFigureRests
	};
	Kind kind;
	uint8 from, to;     ///< ranges; a line's variant in `from` and animation group in `to`
	uint16 x, y;        ///< a line's subtitle point
	const Speaker *speaker;
};

// Played from top to bottom by runMajorHotspotFrankensteinBranch. {kLine, 1, 0, 450, 115,
// &kJoseph} speaks variant 1 of group 3 at (450, 115) in Joseph's colour with animation group 0;
// range rows play from `from` + 1 to `to`.
const BranchStep kBranch[] = {
	{BranchStep::kFirstFigureRange, 0, 16, 0, 0, nullptr},
	{BranchStep::kLine, 0, 3, 340, 95, &kFirstFigure},
	{BranchStep::kLine, 1, 0, 450, 115, &kJoseph},
	{BranchStep::kFirstFigureRange, 21, 97, 0, 0, nullptr},
	{BranchStep::kPatchOpened, 0, 0, 0, 0, nullptr},
	{BranchStep::kFirstFigureRange, 97, 107, 0, 0, nullptr},
	{BranchStep::kLine, 2, 4, 365, 105, &kFirstFigure},
	{BranchStep::kFirstFigureRange, 111, 124, 0, 0, nullptr},
	{BranchStep::kFirstFigureLeaves, 0, 0, 0, 0, nullptr},
	{BranchStep::kJosephRange, 11, 18, 0, 0, nullptr},
	{BranchStep::kLine, 3, 1, 425, 130, &kJoseph},
	{BranchStep::kShowSecondFigure, 0, 0, 0, 0, nullptr},
	{BranchStep::kSecondFigureRange, 0, 20, 0, 0, nullptr},
	{BranchStep::kLine, 4, 5, 310, 110, &kSecondFigure},
	{BranchStep::kJosephRange, 22, 26, 0, 0, nullptr},
	{BranchStep::kLine, 5, 2, 425, 130, &kJoseph},
	{BranchStep::kJosephRange, 30, 33, 0, 0, nullptr},
	{BranchStep::kSecondFigureRange, 24, 28, 0, 0, nullptr},
	{BranchStep::kLine, 6, 6, 335, 115, &kSecondFigure},
	{BranchStep::kSecondFigureRange, 32, 37, 0, 0, nullptr},
	{BranchStep::kLine, 7, 0, 450, 115, &kJoseph},
	{BranchStep::kSecondFigureRange, 24, 28, 0, 0, nullptr},
	{BranchStep::kLine, 8, 6, 335, 115, &kSecondFigure},
	{BranchStep::kSecondFigureRange, 37, 63, 0, 0, nullptr},
	{BranchStep::kSecondFigureRests, 0, 0, 0, 0, nullptr},
	{BranchStep::kLine, 9, 0, 450, 115, &kJoseph},
};

// Turns a RangeEvent table into engine frame events. kBranchOver becomes a write of 0 into the
// afterBranchFlag byte, which callers point at flag 382, so that flag changes during playback.
Common::Array<AnimationFrameEvent> rangeEvents(const RangeEvent *table, uint32 count, uint8 *afterBranchFlag) {
	Common::Array<AnimationFrameEvent> events;
	for (uint32 i = 0; i < count; i++) {
		const RangeEvent &e = table[i];
		switch (e.kind) {
		case RangeEvent::kSound:
			events.push_back(sampleFrameEvent(e.frame, e.value, e.volume, false));
			break;
		case RangeEvent::kShowPiece:
		case RangeEvent::kHidePiece:
			events.push_back(layerVisibilityEvent(e.frame, kPieceLayer, e.kind == RangeEvent::kShowPiece));
			break;
		case RangeEvent::kPieceFrame:
			events.push_back(layerFrameEvent(e.frame, kPieceLayer, e.value));
			break;
		case RangeEvent::kStopSound:
			events.push_back(stopSoundFrameEvent(e.frame));
			break;
		case RangeEvent::kBranchOver:
			events.push_back(commitByteFrameEvent(e.frame, afterBranchFlag, 0));
			break;
		case RangeEvent::kPatch:
			events.push_back(sceneStateFrameEvent(e.frame, kSceneStatePatch));
			break;
		}
	}
	return events;
}

// Builds the major hotspot overlay over kMajorHotspotOverlayFrames, limited to startFrame and
// endFrame; the third use splits it around the branch scene as 0-45 and 53-62.
ActionOverlaySpec majorHotspotOverlay(uint32 startFrame, uint32 endFrame) {
	ActionOverlaySpec spec(13, 28, Scene7040::kMajorHotspotOverlayFrames,
	                       sizeof(Scene7040::kMajorHotspotOverlayFrames), 75);
	spec.startFrame = startFrame;
	spec.endFrame = endFrame;
	return spec;
}

} // namespace

const uint8 Scene7040::kPostItemFrames[42] = {0, 0, 1, 2, 3, 4, 5, 6, 5, 4, 5, 6, 5, 4, 5, 6, 5, 4, 5, 6, 5,
                                              4, 5, 6, 5, 4, 3, 2, 1, 0, 7, 8, 9, 10, 7, 0, 0, 0, 0, 0, 0, 0};
const uint8 Scene7040::kJosephFrames[40] = {0,  1,  2,  3,  4,  5,  6,  1,  28, 29, 30, 0,  7,  8,
                                            9,  10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22,
                                            23, 24, 25, 26, 27, 1,  0,  0,  0,  0,  0,  0};
const uint8 Scene7040::kChunk14Frames[128] = {
	0,  49, 49, 0,  1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14, 15, 16, 17, 14, 18, 19, 20, 21,
	25, 26, 27, 28, 29, 30, 31, 32, 33, 34, 35, 36, 34, 33, 36, 35, 34, 35, 36, 34, 33, 36, 35, 33, 36, 35,
	33, 34, 35, 36, 34, 33, 34, 35, 36, 34, 33, 36, 35, 34, 33, 34, 35, 36, 34, 33, 36, 35, 34, 35, 36, 34,
	33, 36, 35, 33, 36, 35, 33, 34, 35, 36, 34, 33, 34, 35, 36, 34, 33, 36, 35, 34, 33, 32, 31, 30, 29, 28,
	27, 26, 25, 21, 22, 23, 24, 21, 37, 38, 39, 40, 41, 42, 43, 44, 45, 46, 47, 48, 49, 0,  0,  0};
const uint8 Scene7040::kChunk15Frames[64] = {0,  0,  1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14,
                                             15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30,
                                             31, 27, 26, 25, 24, 19, 32, 33, 34, 35, 36, 37, 38, 39, 40, 41,
                                             42, 43, 44, 45, 46, 47, 48, 49, 50, 51, 52, 53, 54, 55, 55, 55};
// Base speech frames for animation groups 1-6, read at group - 1; any other group uses
// kJosephTalkFrame.
const uint8 Scene7040::kSpeechBaseFrames[6] = {18, 26, 17, 107, 20, 28};
const uint8 Scene7040::kMajorHotspotOverlayFrames[62] = {
	0,  0,  1,  2,  3,  4,  5,  6,  6,  7,  8,  7,  6,  6,  7,  8,  9,  8,  7,  6,  6,
	7,  8,  9,  10, 9,  8,  7,  6,  6,  7,  8,  9,  10, 11, 11, 11, 11, 12, 13, 14, 15,
	16, 17, 18, 18, 18, 18, 18, 18, 18, 18, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27};

// One row per layer constant, in the same order.
const RoomLayerRow Scene7040::kAnimationLayerSetup[kLayerCount] = {
	{kSceneStratumBehindActor, 17, 9, nullptr, 0, false, 0},
	{kSceneStratumBehindActor, 16, 11, kPostItemFrames, 42, false, 0},
	{kSceneStratumBehindActor, 12, 3, nullptr, 0, false, 0},
	{kSceneStratumBehindActor, 11, 31, kJosephFrames, 40, true, 0},
	{kSceneStratumBehindActor, kFirstFigureChunk, 50, kChunk14Frames, 128, false, 0},
	{kSceneStratumBehindActor, kFirstFigureChunk, kSecondFigureSprite, kChunk15Frames, 64, false, 0},
};

Scene7040::Scene7040(VelmoraEngine *engine)
    : PlayableScene(engine, PlayableSceneConfig(kRoom, SceneResourceLayout{20, 5, 18}, SceneViewport{200, 200, 200},
                                                kPose)) {}

Scene7040::~Scene7040() {}

// The post-item look is active while flag 376 is nonzero; drawing, state rebuilds, animation and
// several actions branch on it.
bool Scene7040::isAlternatePaletteResourceActive() const {
	return _engine->gameplayState().sceneFlags[kFlagPostItem] != 0;
}

// Leaving for 7050 after item 15 was taken (flag 382 at 2) clears flag 376, so the room has its
// normal look on the next visit.
void Scene7040::runExitSideEffectsAfterLoop() {
	uint8 *flags = _engine->gameplayState().sceneFlags;
	if (currentRoomState(*this) == kRoom7050State && flags[kFlagPostItem] != 0 && flags[kFlagAfterBranch] == 2)
		flags[kFlagPostItem] = 0;
}

// Returns false when the room was interrupted; otherwise drops any pending step-advance and skip
// requests so they do not carry into the next step of a chain.
bool Scene7040::stepGuard() {
	if (roomInterrupted(*this))
		return false;
	consumeStepAdvanceRequest();
	_skipRequested = false;
	return true;
}

// Puts the idle machine back on its idle frame and restarts its clock phase.
void Scene7040::resetJoseph() {
	_josephClock.elapsedMillis = 0;
	_josephFrame = kIdleFrame;
	_josephState = kIdle;
}

// --- Preview, layers and entry -------------------------------------------------------

void Scene7040::initializeCustomPreviewState() {
	// Resets speech, clocks and the idle machine, builds the layers for the current look and
	// zeroes the scratch arrays. The full rebuild with code 255 comes last and reads flags 376 and
	// 382.
	_speech.primaryLeftFrame = 0;
	_speech.primaryFrame = 7;
	_overlayPlayer.reset();
	_josephFrame = kIdleFrame;
	_josephClock.reset(kJosephFrameMillis);
	_postItemClock.reset(kPostItemFrameMillis);
	_postItemLoopClock.reset(kPostItemLoopFrameMillis);
	_postItemPhase = 0;
	_josephState = kIdle;
	_postItemFrame = 1;
	_postItemLoopFrame = 0;
	configureAnimationLayers();
	_talkHoldSteps = 0;
	_lastTalkOffset = 0;
	_speech.primaryLeftTalking = false;
	_speech.primaryTalking = false;
	_speech.primaryGroup = SpeechController::kNoGroup;
	_ambientElapsedMs = 0;
	_speech.faceElapsedMs = 0;
	_speech.primaryLeftElapsedMs = 0;
	_speech.primaryElapsedMs = 0;
	_ambientPreviousMusicCue = 0;
	setActiveActorPose(kPose.x, kPose.y, kPose.facing, 0);
	_speech.faceFrame = 0;
	memset(_roomScratch, 0, sizeof(_roomScratch));
	memset(_roomScratchFlags, 0, sizeof(_roomScratchFlags));
	applySceneStateToHotspotsAndPatches(255);
}

// The normal look shows only the Joseph layer of these three; the post-item look shows the loop
// and figure layers and hides it.
void Scene7040::configureAnimationLayers() {
	buildRoomLayers(*this, kAnimationLayerSetup, kLayerCount);
	const bool postItem = isAlternatePaletteResourceActive();
	showRoomLayer(*this, kLoopLayer, postItem);
	showRoomLayer(*this, kFigureLayer, postItem);
	showRoomLayer(*this, kJosephLayer, !postItem);
}

// Points the second figure layer at chunk and rewinds it hidden; the frame map stays
// kChunk15Frames on either chunk, and a missing layer is ignored.
void Scene7040::resetSecondFigureLayer(uint32 chunk) {
	SceneLayerStack::LayerState *layer = _layerStack.activeLayer(kSecondFigureLayer);
	if (!layer)
		return;
	ResourceSpriteLayer &sprite = layer->sprite;
	sprite.arenaChunk = chunk;
	sprite.spriteParameter = kSecondFigureSprite;
	sprite.frameMap = kChunk15Frames;
	sprite.frameMapLength = sizeof(kChunk15Frames);
	sprite.frame = 0;
	sprite.previousImage = 0;
	sprite.imageChanged = false;
	sprite.visible = false;
}

// Hides and rewinds the piece and first figure layers and returns the second figure to chunk 14.
void Scene7040::resetTransientAnimationLayers() {
	for (uint32 layer : {kPieceLayer, kFirstFigureLayer}) {
		showRoomLayer(*this, layer, false);
		_layerStack.setLayerFrame(layer, 0);
	}
	resetSecondFigureLayer(kFirstFigureChunk);
}

// The animation code changes only the frame members; they reach the layers here, at each
// composite.
void Scene7040::syncAnimationLayerFrames() {
	_layerStack.setLayerFrame(kLoopLayer, _postItemLoopFrame);
	_layerStack.setLayerFrame(kFigureLayer, _postItemFrame);
	_layerStack.setLayerFrame(kJosephLayer, _josephFrame);
}

void Scene7040::runCustomEntrySequence() {
	// Arrivals from 7050 play sample 4 and start in place at (600, 306); arrivals from 7060 walk
	// from (802, 457) to (670, 460).
	switch (currentRoomState(*this)) {
	case kFromRoom7050State:
		playRoomSample(*this, 4, 100);
		runEntryPath(600, 306, 4, 600, 306);
		return;
	case kFromRoom7060State:
		runEntryPath(802, 457, 4, 670, 460);
		return;
	default:
		break;
	}
	// A first visit sets the greeted flag only after an uninterrupted walk, so an interrupted
	// first visit greets again next time.
	if (roomFlag(*this, kFlagGreeted) != 0) {
		runEntryPath(kWalkInFrom.x, kWalkInFrom.y, 1, kLaterVisitTo.x, kLaterVisitTo.y);
		return;
	}
	runEntryPath(kWalkInFrom.x, kWalkInFrom.y, 1, kFirstVisitTo.x, kFirstVisitTo.y);
	if (!stepGuard()) {
		resetJoseph();
		return;
	}
	roomFlag(*this, kFlagGreeted) = 1;
	runJosephGuestListGreeting();
}

// Every Joseph line uses group 99, one subtitle point and one colour.
void Scene7040::josephSays(uint8 variant) {
	beginPrimarySpeechLine(kJosephTextGroup, variant, kJosephSubtitle.x, kJosephSubtitle.y, kJoseph.r, kJoseph.g,
	                       kJoseph.b);
}

// The steps run in a lambda so every early return still reaches resetJoseph.
void Scene7040::runJosephGuestListGreeting() {
	[this] {
		beginSecondarySpeechLine(kPlayerMenuGroup, 6);
		if (!stepGuard())
			return;
		// Joseph's gesture plays out on the room's own clock. The idle machine
		// stands still in the changed room, so the wait stops there too.
		_josephState = kGesturing;
		while (!waitSceneMillis(75, true) && !roomInterrupted(*this) && _josephState == kGesturing &&
		       !isAlternatePaletteResourceActive()) {
		}
		if (!stepGuard())
			return;
		// Held keeps the idle machine from blinking or gesturing while the lines play.
		_josephState = kHeld;
		josephSays(6);
		if (!stepGuard())
			return;
		beginSecondarySpeechLine(kPlayerMenuGroup, 7);
		if (!stepGuard())
			return;
		josephSays(7);
		stepGuard();
	}();
	resetJoseph();
}

// --- The room's clocks --------------------------------------------------------------------

void Scene7040::advanceCustomGameplayLoop(uint32 elapsedMs) {
	// The post-item look runs only its own loop. In the normal look the idle machine stops while
	// Joseph talks, since speech frames then set _josephFrame.
	if (isAlternatePaletteResourceActive()) {
		advanceChunk16PostItemAnimation(elapsedMs);
		return;
	}
	if (_speech.primaryTalking)
		return;
	for (uint32 n = _josephClock.advance(elapsedMs); n > 0; n--)
		stepJoseph();
}

// Idle tries a gesture before a blink each tick. A blink lasts one tick; a gesture counts frames
// up to 6 and then returns to idle. Held and any other state leave the frame alone.
void Scene7040::stepJoseph() {
	switch (_josephState) {
	case kIdle:
		if (kGestureChanceMax != 0 && roomRandom(*this, kGestureChanceMax) == 0) {
			_josephState = kGesturing;
			_josephFrame = kGestureFirstFrame;
		} else if (kBlinkChanceMax != 0 && roomRandom(*this, kBlinkChanceMax) == 0) {
			_josephState = kBlinking;
			_josephFrame = kBlinkFrame;
		}
		break;
	case kBlinking:
		resetJoseph();
		break;
	case kGesturing:
		if (_josephFrame != kGestureLastFrame)
			_josephFrame++;
		else
			resetJoseph();
		break;
	default:
		break;
	}
}

// Phases 0-2 count _postItemFrame up until it passes 4, 25 and 29 in turn: from frame 1, ticks
// give 2, 3, 4, 5, and 5 > 4 opens phase 1. From phase 3 each tick shows frame 34 when
// roomRandom(14) is 0 and frame 30 otherwise. The loop layer cycles 0-8 once phase 2 begins;
// before that it only finishes a cycle already under way and stops on 0.
void Scene7040::advanceChunk16PostItemAnimation(uint32 elapsedMs) {
	static const uint8 kPhaseEnds[3] = {4, 25, 29};
	for (uint32 n = _postItemClock.advance(elapsedMs); n > 0; n--) {
		if (_postItemPhase < 3) {
			if (++_postItemFrame > kPhaseEnds[_postItemPhase])
				_postItemPhase++;
		} else {
			_postItemFrame = roomRandom(*this, 14) == 0 ? 34 : 30;
		}
	}
	for (uint32 n = _postItemLoopClock.advance(elapsedMs); n > 0; n--) {
		if (_postItemPhase > 1 || _postItemLoopFrame != 0)
			_postItemLoopFrame = (uint8)((_postItemLoopFrame + 1) % 9);
	}
}

// --- Talking ---------------------------------------------------------------------------------

void Scene7040::advancePrimarySpeechAnimation(uint32 elapsedMs) {
	// The talk animation does not run in the post-item look.
	if (!_speech.primaryTalking || isAlternatePaletteResourceActive())
		return;
	for (_speech.primaryElapsedMs += elapsedMs; _speech.primaryElapsedMs >= kTalkFrameMillis;
	     _speech.primaryElapsedMs -= kTalkFrameMillis) {
		// The first three periods after entry only count up and change no frame.
		if (_talkHoldSteps < 3) {
			_talkHoldSteps++;
			continue;
		}
		const uint8 group = _speech.primaryGroup;
		uint8 offset = 0;
		// Up to eight draws look for an offset that differs from the last; if all of them repeat
		// it, the next value modulo 5 is used, so 4 becomes 0.
		for (int draw = 0; draw < 8; draw++) {
			offset = (uint8)roomRandom(*this, 4);
			if (offset != _lastTalkOffset)
				break;
		}
		if (offset == _lastTalkOffset)
			offset = (uint8)((offset + 1) % 5);
		_lastTalkOffset = offset;
		_speech.primaryFrame = (uint8)(primarySpeechAnimationBaseFrame(group) + offset);
		setPrimarySpeechAnimationFrame(group, _speech.primaryFrame);
	}
}

uint8 Scene7040::primarySpeechAnimationBaseFrame(uint8 group) const {
	return group >= 1 && group <= 6 ? kSpeechBaseFrames[group - 1] : kJosephTalkFrame;
}

// Groups 3 and 4 animate the first figure layer, and 5 and 6 the second after moving it onto chunk
// 15; any other group sets Joseph's frame, which syncAnimationLayerFrames draws.
void Scene7040::setPrimarySpeechAnimationFrame(uint8 group, uint8 frame) {
	uint32 layer = kNoLayer;
	if (group == 3 || group == 4) {
		layer = kFirstFigureLayer;
	} else if (group == 5 || group == 6) {
		layer = kSecondFigureLayer;
		resetSecondFigureLayer(kSecondFigureChunk);
	} else {
		_josephFrame = frame;
		return;
	}
	showRoomLayer(*this, layer, true);
	_layerStack.setLayerFrame(layer, frame);
}

// Redraws and presents at once so the restored frame shows before the next tick; skipped on
// interruption.
void Scene7040::primarySpeechAnimationRestored(uint8, uint8) {
	if (roomInterrupted(*this))
		return;
	drawPlayableComposite();
	presentFrame(nullptr, nullptr, true);
}

// --- Drawing, walking and the room's state -------------------------------------------------

void Scene7040::drawCustomComposite(bool drawActor, uint8 facing, uint8 cel, int x, int y, bool drawFace,
                                    uint8 faceFacing, uint8 faceFrame, int faceX, int faceY, uint8 drawOrder) {
	// Layer frames are synced before any layer is drawn.
	copyBaseFramebufferToSceneFramebuffer();
	syncAnimationLayerFrames();
	const auto drawLayer = [this](uint32 layer) {
		if (const SceneLayerStack::LayerState *state = _layerStack.activeLayer(layer))
			drawResourceSpriteLayer(state->sprite);
	};
	// While an overlay replaces the actor, only the piece layer, the look's own layers and the
	// overlay are drawn, with the Joseph layer above the overlay in the normal look. Otherwise the
	// whole behind-actor stratum and the actors are drawn.
	if (_overlayPlayer.active && _overlayPlayer.replacesActor) {
		drawLayer(kPieceLayer);
		const bool postItem = isAlternatePaletteResourceActive();
		if (postItem) {
			drawLayer(kLoopLayer);
			drawLayer(kFigureLayer);
		}
		drawActionOverlayLayer();
		if (!postItem)
			drawLayer(kJosephLayer);
	} else {
		drawLayerStack(kSceneStratumBehindActor);
		drawActiveAndSecondaryActorFrames(drawActor, facing, cel, x, y, drawFace, faceFacing, faceFrame, faceX, faceY,
		                                  -1);
	}
	Graphics::ManagedSurface &target = _surfaces.sceneFramebuffer;
	// Foreground block lists by draw order: 2 and 3 draw list 6 only when y < 352; 6 draws 5 and
	// 7, plus 9 while flag 382 is 1; any other order draws 5.
	switch (drawOrder) {
	case 2:
	case 3:
		if (y < 352)
			drawArenaBlockList(*this, 6, target);
		break;
	case 6:
		drawArenaBlockList(*this, 5, target);
		drawArenaBlockList(*this, 7, target);
		if (roomFlag(*this, kFlagAfterBranch) == 1)
			drawArenaBlockList(*this, 9, target);
		break;
	default:
		drawArenaBlockList(*this, 5, target);
		break;
	}
}

bool Scene7040::customizeRouteSegment(uint8 currentRegion, uint8 nextRegion, const ActorPathBuildState &state,
                                      const ScenePoint &boundary, int &requestedFacing, bool &) {
	// Only inside region 3: face 1 when the boundary lies right of the actor and not below it.
	if (currentRegion != 3 || nextRegion != 3 || state.x >= boundary.x || boundary.y > state.y)
		return false;
	requestedFacing = 1;
	return true;
}

bool Scene7040::customizeRouteFinal(uint8 currentRegion, uint8 targetRegion, const ActorPathBuildState &state,
                                    int targetX, int targetY, int &requestedFacing, bool &restoreStepDeltas) {
	// The final leg uses the same test, with the target as the boundary point.
	return customizeRouteSegment(currentRegion, targetRegion, state, ScenePoint(targetX, targetY), requestedFacing,
	                             restoreStepDeltas);
}

bool Scene7040::applyCustomSceneStateToHotspotsAndPatches(uint8 code) {
	const bool postItem = isAlternatePaletteResourceActive();
	// Codes 0 and 255 rebuild regions, the working mask, hotspot items and metadata; codes 3 and
	// 255 redraw the branch patch.
	if (code == 0 || code == 255) {
		const Common::Array<byte> &loaded = _surfaces.loadedPaletteMask;
		Common::Array<byte> &regions = _surfaces.regionTable;
		Common::Array<byte> &working = _surfaces.workingPaletteMask;
		for (uint32 i = 0; i < regions.size(); i++) {
			regions[i] = i < loaded.size() ? loaded[i] : 0;
			// Region 7 is floor of region 1 until the room changes.
			if (regions[i] == 7)
				regions[i] = postItem ? 0 : 1;
		}
		for (uint32 i = 0; i < working.size(); i++)
			working[i] = i < loaded.size() ? loaded[i] : 0;
		if (postItem) {
			remapRoomHotspotItems(*this, [](uint8 item) -> uint8 {
				// Post-item look: item 8 is dropped and items 9 and 10 both become 8. The normal
				// look maps 9 to 2 and drops 10.
				return item == 8 ? 0 : item == 9 || item == 10 ? 8 : item;
			});
			Common::Array<byte> &metadata = _resources.metadata;
			// Both walk-to entries get the same four bytes and the facing entry becomes 1; the
			// size test covers the highest offset.
			if (metadata.size() > kMetadataFacingItem2) {
				memcpy(&metadata[kMetadataWalkToItem2], kPostItemWalkTo, sizeof(kPostItemWalkTo));
				memcpy(&metadata[kMetadataWalkToItem8], kPostItemWalkTo, sizeof(kPostItemWalkTo));
				metadata[kMetadataFacingItem2] = 1;
			}
		} else {
			remapRoomHotspotItems(*this, [](uint8 item) -> uint8 { return item == 9 ? 2 : item == 10 ? 0 : item; });
		}
		finishRoomStateRebuild(*this);
	}
	if (code == kSceneStatePatch || code == 255) {
		restoreBaseFramebufferFromOriginal();
		// Block list 9 while flag 382 is 1 and list 8 otherwise, drawn on a freshly restored base.
		drawArenaBlockList(*this, roomFlag(*this, kFlagAfterBranch) == 1 ? 9 : 8, _surfaces.baseFramebuffer);
	}
	return true;
}

// --- Actions -----------------------------------------------------------------------------

bool Scene7040::dispatchCustomSceneAction(uint16 actionId) {
	// The hotspot use count is read once for the actions that vary with it.
	const uint8 uses = roomFlag(*this, kFlagHotspotUses);
	switch (actionId) {
	case 301:
		setRoomState(*this, kRoom7030State);
		return true;
	case 302:
		beginSecondarySpeechLine(1, uses != 0 ? 1 : 0);
		return true;
	case 303:
		handleActionSlot02MajorHotspotAction();
		return true;
	case 304:
		setRoomState(*this, kRoom7060State);
		return true;
	case 305:
		beginSecondarySpeechLine(4, 0);
		return true;
	case 306:
		beginSecondarySpeechLine(5, roomFlag(*this, kFlagLeftOnce));
		return true;
	case 307:
		handleActionSlot06TransitionToG05();
		return true;
	case 308:
	case 309:
	case 311:
		beginSecondarySpeechLine(actionId - 302, 0);
		return true;
	case 310:
		handleActionSlot09PickupItem0FThenExit();
		return true;
	case 312:
		if (uses == 3)
			beginSecondarySpeechLine(10, roomFlag(*this, kFlagAfterBranch) > 1 ? 1 : 0);
		else
			beginStaticSecondarySpeechLine(45, 0);
		return true;
	case 313:
		// The talk menu is offered only in the normal look.
		if (isAlternatePaletteResourceActive())
			beginSecondarySpeechLine(11, 2);
		else
			runDialogueMenuRow98();
		return true;
	case 314:
		beginSecondarySpeechLine(11, roomFlag(*this, kFlagPostItem));
		return true;
	case 315:
		// Item 12 and its sample come only once; later uses do nothing.
		if (!hasInventoryItem(kItemShelf)) {
			addInventoryItem(kItemShelf);
			playRoomSample(*this, 1, 100);
		}
		return true;
	default:
		return false;
	}
}

void Scene7040::handleActionSlot06TransitionToG05() {
	// Each write waits on canFinalize, so the left-once flag and the room change both depend on
	// the sequence being allowed to finish.
	ActionOverlaySpec spec(10, 5, nullptr, 0, 75);
	spec.repeatedFrame = 0;
	BlockingSequence sequence(*this);
	sequence.actorReplacement(spec);
	if (sequence.canFinalize())
		roomFlag(*this, kFlagLeftOnce) = 1;
	sequence.sound(3, 100);
	if (sequence.canFinalize())
		setRoomState(*this, kRoom7050State);
}

void Scene7040::handleActionSlot09PickupItem0FThenExit() {
	if (roomFlag(*this, kFlagHotspotUses) <= 2 || roomFlag(*this, kFlagAfterBranch) == 2) {
		beginSecondarySpeechLine(9, 0);
		return;
	}
	if (!isAlternatePaletteResourceActive()) {
		beginSecondarySpeechLine(8, 0);
		return;
	}
	BlockingSequence sequence(*this);
	sequence.secondarySpeech(8, 1).actorReplacement(ActionOverlaySpec(18, 10, nullptr, 0, 75));
	// A skipped animation still hands the item over; a quit or a loaded game does not.
	if (!sequence.canFinalize())
		return;
	addInventoryItem(kItemPostItem);
	sequence.sound(1, 100);
	if (sequence.canFinalize())
		roomFlag(*this, kFlagAfterBranch) = 2;
	// With the flag at 2, the actor speaks, walks to the exit stand and leaves through the same
	// sequence as action 307.
	sequence.secondarySpeech(8, 2).actorPath(kExitStand, 0, false);
	if (sequence.canFinalize())
		handleActionSlot06TransitionToG05();
}

void Scene7040::initializeDialogueRecords(Common::Array<DialogueChoiceRecord> &records) const {
	fillRoomDialogueRecords(records, kJosephDialogue, ARRAYSIZE(kJosephDialogue));
	// Availability over the table's defaults: choice 0 after any hotspot use, choice 1 after all
	// three uses while item 6 is not held, and choice 3 after all three uses until item 15 is
	// taken.
	const uint8 *flags = _engine->gameplayState().sceneFlags;
	const bool allUses = flags[kFlagHotspotUses] == 3;
	records[0].isAvailable = flags[kFlagHotspotUses] != 0;
	records[1].isAvailable = allUses && !hasInventoryItem(kItemNeeded);
	records[3].isAvailable = allUses && flags[kFlagAfterBranch] != 2;
}

void Scene7040::runDialogueMenuRow98() {
	Common::Array<DialogueChoiceRecord> records;
	initializeDialogueRecords(records);
	beginSecondarySpeechLine(kPlayerMenuGroup, 0);
	// Joseph is held on his talk frame for the whole conversation and reset after it.
	_josephState = kHeld;
	_josephFrame = kJosephTalkFrame;
	josephSays(0);
	RoomConversationHooks hooks;
	hooks.playerSays = [this](uint8 textId) { beginSecondarySpeechLine(kPlayerMenuGroup, textId); };
	// The reply's second argument is ignored; every reply is a Joseph line of group 99.
	hooks.otherSays = [this](uint8 reply, uint8) { josephSays(reply); };
	hooks.runEffect = [](uint8 effect, uint32) { return effect == 1; };
	hooks.goodbye = [this]() {
		beginSecondarySpeechLine(kPlayerMenuGroup, 5);
		josephSays(5);
	};
	runRoomConversation(*this, kPlayerMenuGroup, records, hooks);
	resetJoseph();
}

// --- The major hotspot --------------------------------------------------------------------

void Scene7040::handleActionSlot02MajorHotspotAction() {
	// The post-item look only gets a remark.
	if (isAlternatePaletteResourceActive()) {
		beginSecondarySpeechLine(3, 11);
		return;
	}
	const uint8 uses = roomFlag(*this, kFlagHotspotUses);
	showRoomLayer(*this, kPieceLayer, true);
	// The third use (count 2) splits the overlay around the branch scene: frames 0-45, sample 21,
	// the scene, then 53-62. Other uses play the full overlay with sample 21 at frame 44.
	if (uses == 2) {
		runActorReplacement(majorHotspotOverlay(0, 45));
		playRoomSample(*this, 21, 100);
		runMajorHotspotFrankensteinBranch();
		showRoomLayer(*this, kPieceLayer, true);
		runActorReplacement(majorHotspotOverlay(53, 62));
	} else {
		ActionOverlaySpec spec = majorHotspotOverlay(0, 0);
		spec.frameEvents.push_back(sampleFrameEvent(44, 21, 100, false));
		runActorReplacement(spec);
	}
	showRoomLayer(*this, kPieceLayer, false);
	// The actor is placed at the stand point, then walks there and on to the return point; an
	// interruption skips the remark and the count.
	setActiveActorPose(kHotspotStand.x, kHotspotStand.y, 5, 0);
	walkActiveActorTo(kHotspotStand.x, kHotspotStand.y, 4, 0, false);
	walkActiveActorTo(kHotspotReturn.x, kHotspotReturn.y, uses == 2 ? 4 : 5, 0, false);
	if (roomInterrupted(*this))
		return;
	// Each of the first three uses moves the count on, once its remark was said.
	struct Remark {
		uint8 line, variant;
	};
	// Remarks by count: 0 gives (2, 0), 1 gives (2, 1), 2 gives (3, 10), and 3 or more gives (2,
	// 2) with no further count; the third use also sets kFlagDoghouse.
	static const Remark kRemarks[4] = {{2, 0}, {2, 1}, {3, 10}, {2, 2}};
	const Remark &remark = kRemarks[MIN<uint8>(uses, 3)];
	beginSecondarySpeechLine(remark.line, remark.variant);
	if (uses >= 3 || roomInterrupted(*this))
		return;
	roomFlag(*this, kFlagHotspotUses) = (uint8)(uses + 1);
	if (uses == 2)
		roomFlag(*this, kFlagDoghouse) = 1;
}

void Scene7040::runMajorHotspotFrankensteinBranch() {
	// Saves the overlay's actor replacement and the idle state, forces replacement on and the idle
	// machine held for the scene, and restores both at the end. The second figure's chunk is
	// remembered so kSecondFigureRests can return the layer to it.
	const bool replacedBefore = _overlayPlayer.replacesActor;
	const uint8 josephBefore = _josephState;
	_overlayPlayer.replacesActor = true;
	_josephState = kHeld;
	const SceneLayerStack::LayerState *second = _layerStack.activeLayer(kSecondFigureLayer);
	const uint32 restingChunk = second ? second->sprite.arenaChunk : kFirstFigureChunk;
	showRoomLayer(*this, kPieceLayer, true);
	_layerStack.setLayerFrame(kPieceLayer, 0);
	showRoomLayer(*this, kFirstFigureLayer, true);
	showRoomLayer(*this, kSecondFigureLayer, false);

	// Every step runs even after an interruption; the steps that write flags check roomInterrupted
	// themselves.
	for (const BranchStep &step : kBranch) {
		switch (step.kind) {
		case BranchStep::kFirstFigureRange:
			runChunk14ActionRange(step.from, step.to);
			break;
		case BranchStep::kLine:
			beginPrimarySpeechLineWithAnimationGroup(kBranchLine, step.from, step.x, step.y, step.speaker->r,
			                                         step.speaker->g, step.speaker->b, step.to);
			break;
		case BranchStep::kPatchOpened:
			// The branch goes on after a quit or a loaded game, but writes nothing more.
			if (!roomInterrupted(*this)) {
				roomFlag(*this, kFlagAfterBranch) = 1;
				applySceneStateToHotspotsAndPatches(kSceneStatePatch);
			}
			break;
		case BranchStep::kFirstFigureLeaves:
			showRoomLayer(*this, kFirstFigureLayer, false);
			showRoomLayer(*this, kPieceLayer, false);
			_layerStack.setLayerFrame(kPieceLayer, 0);
			resetSecondFigureLayer(kSecondFigureChunk);
			break;
		case BranchStep::kJosephRange:
			playJosephFrames(step.from, step.to);
			break;
		case BranchStep::kShowSecondFigure:
			showRoomLayer(*this, kSecondFigureLayer, true);
			break;
		case BranchStep::kSecondFigureRange:
			// Of kBranch's second figure ranges only 37-63 spans frame 44, so only that range can
			// close the patch here.
			runChunk14AltRange(kSecondFigureChunk, step.from, step.to);
			// Escape may end the range before the frame that closes the scene: it closes all the same.
			if (step.from < kBranchOverFrame && step.to >= kBranchOverFrame && !roomInterrupted(*this) &&
			    roomFlag(*this, kFlagAfterBranch) == 1) {
				roomFlag(*this, kFlagAfterBranch) = 0;
				applySceneStateToHotspotsAndPatches(kSceneStatePatch);
			}
			break;
		case BranchStep::kSecondFigureRests:
			resetSecondFigureLayer(restingChunk);
			break;
		}
	}

	// Joseph goes back to frame 0 and all three branch layers are hidden.
	_josephFrame = 0;
	for (uint32 layer : {kFirstFigureLayer, kSecondFigureLayer, kPieceLayer})
		showRoomLayer(*this, layer, false);
	_josephState = josephBefore;
	_overlayPlayer.replacesActor = replacedBefore;
}

// Plays frames from + 1 to `to` of one layer at 75 ms each, skippable and with a wait after the
// last frame; 255 as `from` plays nothing. kBranch's (0, 16) plays frames 1-16.
void Scene7040::playLayerRange(uint32 layer, uint8 from, uint8 to,
                               const Common::Array<AnimationFrameEvent> &events) {
	SceneLayerStack::LayerState *state = _layerStack.activeLayer(layer);
	if (!state || from == 255)
		return;
	AnimationFrameRange range;
	range.events = events;
	range.firstFrame = (uint32)from + 1;
	range.lastFrame = to;
	range.frameMillis = 75;
	range.allowSkip = true;
	range.waitsAfterLastFrame = true;
	_animationPlayer.playInternal(state->sprite, range, false);
}

void Scene7040::runChunk14ActionRange(uint8 from, uint8 to) {
	// A missing layer plays nothing; otherwise the layer is shown before the range starts.
	if (!_layerStack.activeLayer(kFirstFigureLayer))
		return;
	showRoomLayer(*this, kFirstFigureLayer, true);
	playLayerRange(kFirstFigureLayer, from, to,
	               rangeEvents(kFirstFigureEvents, ARRAYSIZE(kFirstFigureEvents),
	                           &roomFlag(*this, kFlagAfterBranch)));
}

void Scene7040::runChunk14AltRange(uint32 chunk, uint8 from, uint8 to) {
	if (!_layerStack.activeLayer(kSecondFigureLayer))
		return;
	// Each range starts by pointing the layer at chunk and rewinding it.
	resetSecondFigureLayer(chunk);
	showRoomLayer(*this, kSecondFigureLayer, true);
	playLayerRange(kSecondFigureLayer, from, to,
	               rangeEvents(kSecondFigureEvents, ARRAYSIZE(kSecondFigureEvents),
	                           &roomFlag(*this, kFlagAfterBranch)));
}

// Steps Joseph's frame member from `from` + 1 to `to` inclusive, counting down when `to` is lower:
// (30, 33) shows 31, 32, 33. A fast-forward during a frame wait jumps straight to `to`. The idle
// state is held for the range and then restored.
void Scene7040::playJosephFrames(uint8 from, uint8 to) {
	if (from == 255)
		return;
	const uint8 before = _josephState;
	_josephState = kHeld;
	const int step = from + 1 > to ? -1 : 1;
	for (int f = from + 1;; f += step) {
		if (animationPlaybackShouldStop())
			break;
		_josephFrame = (uint8)f;
		if (waitForAnimationFrame(75, true)) {
			if (consumeAnimationFastForwardRequest()) {
				_josephFrame = to;
				animationPlaybackShouldStop();
			}
			break;
		}
		if (f == to)
			break;
	}
	_josephState = before;
}

} // namespace Velmora
