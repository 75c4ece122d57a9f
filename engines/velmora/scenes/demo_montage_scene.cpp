/*
 * Configures and drives the scripted segments of a closing montage that plays inside ordinary
 * playable rooms. demoMontageConfig finds a segment's row in kMontageRows and turns it into a room
 * configuration. DemoMontageScene then loads that room, runs setup and the segment's script
 * between an opening and a closing curtain, and stops speech and sound afterwards. While the
 * script waits, the room's idle loop calls advanceCustomGameplayLoop, which turns elapsed time
 * into palette rotation, layer loops, blinks, fidgets and fire flicker. The drawing hooks add
 * per-segment patches and the fire dimming to each composite, and the route hooks rewrite step
 * widths for a few region crossings of segment 2010.
 */
#include "scenes/demo_montage_scene.h"

#include "rooms/actor_path.h"
#include "rooms/room_skeleton.h"
#include "velmora.h"

#include <cstring>

namespace Velmora {

// The play order of the montage; each value also has a row in kMontageRows, which is found by
// segment rather than by position.
const uint16 kDemoMontageSegments[kDemoMontageSegmentCount] = {3090, 2080, 3100, 2060, 1080,
                                                               2010, 5030, 7010, 6073, 4070};

namespace {

// Idle-effect periods in milliseconds; each is taken from its own accumulator in
// advanceCustomGameplayLoop, so one long tick can run several steps.
const uint32 kPaletteRotationMillis = 300;
const uint32 kIdleStepMillis = 100;
const uint32 kLoopStepMillis = 75;
// The curtain moves its black bands 20 pixels every 20 ms, between 0 and 240, which gives 13 drawn
// steps.
const uint32 kCurtainStepMillis = 20;
const int kCurtainBandLimit = 240;
const int kCurtainBandStep = 20;

// Bits of MontageRow::flags, read only by demoMontageConfig.
enum ConfigFlags : uint8 {
	kStepTable87 = 1,    ///< the walking step widths of the second chapter's rooms
	kDepthTest = 2,      ///< scenery hides the actor by depth
	kSecondActor = 4,    ///< the second player character's bank, no depth tables
};

// Per-segment room settings; a segment without a row gets the defaults applied in
// demoMontageConfig.
struct MontageRow {
	uint16 segment;
	// Used as the initial, minimum and maximum viewport X, so the view never scrolls.
	int16 viewportX;
	SceneActorPose pose;
	// Becomes walkablePaletteMaxRegion.
	uint8 walkableLimit;
	uint32 stage; ///< 0: the room's own
	uint8 flags;
};

// Searched linearly by findMontageRow; if two rows shared a segment, only the first would ever be
// found.
const MontageRow kMontageRows[kDemoMontageSegmentCount] = {
	{3090, 152, {609, 284, 3}, 20, 0, kStepTable87},
	{2080, 208, {360, 323, 1}, 1, 0, 0},
	{3100, 40, {437, 338, 1}, 20, 0, kStepTable87},
	{2060, 104, {338, 483, 0}, 1, 205, kDepthTest},
	{1080, 168, {791, 435, 3}, 6, 0, 0},
	{2010, 232, {868, 479, 5}, 20, 0, kDepthTest},
	{5030, 200, {532, 354, 4}, 20, 0, 0},
	{7010, 0, {363, 479, 5}, 20, 0, kSecondActor},
	{6073, 104, {290, 336, 2}, 20, 609, 0},
	{4070, 88, {84, 460, 4}, 20, 0, 0},
};

const MontageRow *findMontageRow(uint16 segment) {
	for (const MontageRow &row : kMontageRows)
		if (row.segment == segment)
			return &row;
	// Unknown segment: callers fall back to the default viewport, pose and flags.
	return nullptr;
}

/** Fire-lit palette: the colours below this byte index and 208..232 dim with the flames. */
uint32 firePaletteLimit(uint16 segment) {
	// Byte indices into the RGB palette: 480 covers colours 0..159, and 528 (segment 2080) covers
	// colours 0..175.
	return segment == 2080 ? 528 : 480;
}
// Byte range 624..698, which is colours 208..232 inclusive (624 / 3 = 208, 698 / 3 = 232).
const uint32 kFireUpperFirst = 624;
const uint32 kFireUpperEnd = 699;

/** Copies the 12 step widths of row `from` of `table` over row `to` of the steps in use. */
void copyStepDeltaRow(PlayableScene &scene, uint8 to, const uint8 *table, uint8 from) {
	// Rows are 12 bytes wide, one row per facing; row 2 occupies bytes 24..35. Writes past the end
	// of the live table are skipped.
	Common::Array<uint8> &live = scene.pathController().stepDeltas();
	for (uint32 i = 0; i < 12; i++)
		if (to * 12u + i < live.size())
			live[to * 12u + i] = table[from * 12u + i];
}

} // namespace

// For an unknown segment the row is null, so the viewport and pose stay default-constructed, the
// flags are 0 (first actor bank, depth tables on, no depth test, default step widths) and the
// walkable limit falls back to 20.
PlayableSceneConfig demoMontageConfig(uint16 segment) {
	const MontageRow *row = findMontageRow(segment);
	SceneResourceLayout layout;
	// Chunks 0..4 are required, and 5..39 are the arena chunks; every chunk number that these
	// files pass to defineLayer, patch and drawPatch lies in that span.
	layout.requiredChunkCount = 5;
	layout.firstArenaChunk = 5;
	layout.lastArenaChunk = 39;
	SceneViewport viewport;
	SceneActorPose pose;
	if (row) {
		viewport.initialX = viewport.minX = viewport.maxX = row->viewportX;
		pose = row->pose;
	}
	// The stage id is the segment rounded down to a multiple of ten, e.g. 6073 gives 6070 and 3100
	// stays 3100.
	PlayableSceneConfig config((uint16)(segment - segment % 10), layout, viewport, pose);
	const uint8 flags = row ? row->flags : 0;
	// The second actor's bank replaces the default actor resources and also turns off the depth
	// tables below.
	if (flags & kSecondActor)
		config.setActorResources(208, 264);
	else
		config.setActorResources(0, 204);
	config.setTextResources(0, 4405);
	config.usesActorDepthTables = !(flags & kSecondActor);
	config.usesActorDepthTest = (flags & kDepthTest) != 0;
	config.loadsInventoryActionTables = false;
	config.chapterIndex = 0xFF;
	config.musicArchiveName = "RESOURCE.M09";
	config.soundArchiveName = "RESOURCE.S0D";
	config.walkablePaletteMaxRegion = row ? row->walkableLimit : 20;
	// A stage of 0 keeps the rounded id; rows 2060 and 6073 override it with 205 and 609.
	if (row && row->stage)
		config.stageIndex = row->stage;
	if (flags & kStepTable87)
		config.actorPathStepDeltaTable = kActorPathStepDeltaTableSet87;
	return config;
}

// Every timer and idle state starts at zero or off; _speechLayer and _clipFrame use -1 for none.
DemoMontageScene::DemoMontageScene(VelmoraEngine *engine, uint16 segment)
    : PlayableScene(engine, demoMontageConfig(segment)), _segment(segment), _speechLayer(-1), _speechBaseFrame(0),
      _clipFrame(-1), _paletteRotationMillis(0), _idleMillis(0), _loopMillis(0), _loopActive(false),
      _blinking(false), _fidgetTurnA(false), _fidgetTurnB(false), _fidgetStepsA(0), _fidgetStepsB(0),
      _fireDim(0) {}

DemoMontageScene::~DemoMontageScene() {}

// --- Playing ---------------------------------------------------------------------------

bool DemoMontageScene::play() {
	// Returns false only when the room fails to load; a skipped segment still runs the cleanup
	// below and returns true.
	if (!load())
		return false;
	// setup runs after the default preview state and before the first composite, so the layers,
	// patches and palette copies it makes appear in the frame the curtain opens on.
	initializeDefaultPreviewState();
	setup();
	drawPlayableComposite();
	curtain(true);
	// A skip during the opening curtain skips the script but still falls through to the speech and
	// sound cleanup.
	if (!animationPlaybackShouldStop())
		runSequence();
	stopRealtimeSpeech();
	clearAllSpeechOverlays();
	speechPlayer().stop();
	// There is no closing curtain after a skip, so the montage can end at once.
	if (!animationPlaybackShouldStop())
		curtain(false);
	_soundPlayers[0].stop();
	stopAmbientSoundCues();
	_residentEffects.stop();
	// Restores full music volume in case a speech line was cut off while the music was lowered.
	_engine->gameplayMusic().setVolume(100, 0);
	return true;
}

void DemoMontageScene::curtain(bool opening) {
	// The curtain works on a snapshot: each step restores the untouched picture and then blacks
	// out four bands of the current width, so the bands can shrink as well as grow.
	Graphics::ManagedSurface &composite = _surfaces.sceneFramebuffer;
	byte *pixels = framebufferPixels(composite);
	const uint32 bytes = framebufferByteCount();
	// Returns without drawing if the surface holds fewer bytes than the framebuffer byte count.
	if (!pixels || (uint64)composite.h * composite.pitch < bytes)
		return;
	Common::Array<byte> picture(pixels, bytes);
	for (int i = 0; i <= kCurtainBandLimit && !animationPlaybackShouldStop(); i += kCurtainBandStep) {
		memcpy(pixels, picture.data(), bytes);
		// Opening runs band 240, 220, ... 0 to reveal the picture, and closing runs 0..240; at 240
		// the top and bottom bands meet at y 240 and cover the whole 480-line height.
		const int band = opening ? kCurtainBandLimit - i : i;
		const int vx = _viewportX;
		composite.fillRect(Common::Rect(0, 0, 1024, band), 0);
		composite.fillRect(Common::Rect(0, 480 - band, 1024, 480), 0);
		// The side bands follow the 640-pixel view at _viewportX rather than the surface's left
		// edge.
		composite.fillRect(Common::Rect(vx, 0, vx + band, 480), 0);
		composite.fillRect(Common::Rect(vx + 640 - band, 0, vx + 640, 480), 0);
		presentFrame(nullptr, nullptr, true);
		// A true return stops the curtain early and leaves the last drawn step on screen.
		if (waitDeltaClipFrameMillis(kCurtainStepMillis))
			return;
	}
}

// Plays frames first..last inclusive in either direction, e.g. 3..0 shows 3, 2, 1, 0. It does
// nothing on an inactive layer or when a stop is pending.
void DemoMontageScene::frames(uint32 layer, uint8 first, uint8 last, uint32 frameMillis) {
	if (animationPlaybackShouldStop() || !_layerStack.activeLayer(layer))
		return;
	const int step = last >= first ? 1 : -1;
	for (int f = first;; f += step) {
		if (animationPlaybackShouldStop())
			return;
		_layerStack.setLayerFrame(layer, (uint8)f);
		presentAnimationFrame();
		if (animationPlaybackShouldStop())
			return;
		// If the wait was cut short by a fast-forward request, the layer jumps to its last frame,
		// so the script continues from the state it would have reached; any other interruption
		// leaves the current frame in place.
		if (waitForAnimationFrame(frameMillis, true)) {
			if (consumeAnimationFastForwardRequest()) {
				_layerStack.setLayerFrame(layer, last);
				if (f != last)
					presentAnimationFrame();
			}
			return;
		}
		// Checked after the wait, so the last frame is held for its full duration.
		if (f == last)
			return;
	}
}

bool DemoMontageScene::animationPlaybackShouldStop() const {
	// _skipRequested ends every remaining step of the segment, including the checks inside walk,
	// primaryLine and the frame loops.
	return _skipRequested || PlayableScene::animationPlaybackShouldStop();
}

bool DemoMontageScene::pollEvents(bool allowSkip) {
	// Once stopping, no more events are read, and the poll reports an interruption at once.
	if (animationPlaybackShouldStop())
		return true;
	const bool result = PlayableScene::pollEvents(allowSkip);
	// Clears any step-advance request the base poll recorded, so it does not carry over into the
	// scripted steps.
	_stepAdvanceRequested = false;
	return result;
}

void DemoMontageScene::setPrimarySpeechAnimationFrame(uint8 group, uint8 frame) {
	// Speech animation drives a layer only while primaryLine or runSegment5030 has set
	// _speechLayer; the group argument is ignored.
	if (_speechLayer >= 0)
		_layerStack.setLayerFrame((uint32)_speechLayer, frame);
}

// --- Idle effects ----------------------------------------------------------------------

void DemoMontageScene::advanceCustomGameplayLoop(uint32 elapsedMs) {
	// Each effect keeps its own remainder: e.g. a 250 ms tick with _idleMillis at 0 runs two idle
	// steps and keeps 50 ms. Palette rotation runs only in segment 3100.
	if (_segment == 3100)
		for (_paletteRotationMillis += elapsedMs; _paletteRotationMillis >= kPaletteRotationMillis;
		     _paletteRotationMillis -= kPaletteRotationMillis)
			rotatePaletteColours();
	// While the loop is inactive, _loopMillis is left untouched, so a restart resumes from the old
	// remainder.
	if (_loopActive)
		for (_loopMillis += elapsedMs; _loopMillis >= kLoopStepMillis && _loopActive; _loopMillis -= kLoopStepMillis)
			stepLayerLoop();
	for (_idleMillis += elapsedMs; _idleMillis >= kIdleStepMillis; _idleMillis -= kIdleStepMillis) {
		switch (_segment) {
		case 1080:
		case 3100:
			stepBlink();
			break;
		case 2080:
		case 5030:
		case 4070:
			// Fire segments draw a new dim amount every 100 ms; applyFirePalette applies it during
			// the next composite.
			_fireDim = (uint8)roomRandom(*this, 2);
			break;
		case 7010:
			// Two independent fidget pairs: layers 0 and 2 with rest frames 0 and 8, and layers 1
			// and 3 with rest frames 4 and 12. These match the start frames (layer * 4) that setup
			// gives layers 0..3.
			stepFidget(_fidgetTurnA, _fidgetStepsA, 0, 0, 2, 8);
			stepFidget(_fidgetTurnB, _fidgetStepsB, 1, 4, 3, 12);
			break;
		default:
			break;
		}
	}
}

// Rotates colours 144..159 up by one slot: colour 159 moves into 144, and 144..158 shift to
// 145..159.
void DemoMontageScene::rotatePaletteColours() {
	Common::Array<byte> &palette = _surfaces.workingPalette;
	const uint32 first = 144 * 3, last = 159 * 3;
	// Needs all 16 colours, i.e. at least 480 bytes.
	if (palette.size() < last + 3)
		return;
	byte top[3];
	memcpy(top, &palette[last], 3);
	memmove(&palette[first + 3], &palette[first], last - first);
	memcpy(&palette[first], top, 3);
}

// Layer 0 of segment 1080 cycles through frames 9..18. Moving from 9 to 10 starts a sample on
// player 2, and reaching 18 stops it and jumps back to 9.
void DemoMontageScene::stepLayerLoop() {
	const SceneLayerStack::LayerState *layer = _layerStack.activeLayer(0);
	if (!layer)
		return;
	const uint8 frame = layer->sprite.frame;
	if (frame == 9) {
		soundPlayer(2).playSample((uint16)(40 + roomRandom(*this, 2)), 15, false);
		_layerStack.setLayerFrame(0, 10);
	} else if (frame == 18) {
		soundPlayer(2).stop();
		_layerStack.setLayerFrame(0, 9);
	} else {
		_layerStack.setLayerFrame(0, (uint8)(frame + 1));
	}
}

// Segment 1080 blinks layer 1 whether or not it is visible; segment 3100 blinks only after
// runSegment3100 has shown the layer.
void DemoMontageScene::stepBlink() {
	const bool kitchen = _segment == 1080;
	const SceneLayerStack::LayerState *layer = _layerStack.activeLayer(1);
	if (!layer || (!kitchen && !layer->sprite.visible))
		return;
	if (!_blinking) {
		// While not blinking, each 100 ms step starts a blink when roomRandom returns 0 (with
		// argument 29 for 1080 and 14 for 3100).
		if (roomRandom(*this, kitchen ? 29 : 14) == 0) {
			_layerStack.setLayerFrame(1, 0);
			_blinking = true;
		}
		return;
	}
	// During a blink the frame advances once per step, and the blink ends once the frame has
	// reached 8 (1080) or 15 (3100).
	_layerStack.setLayerFrame(1, (uint8)(layer->sprite.frame + 1));
	if (layer->sprite.frame >= (kitchen ? 8 : 15))
		_blinking = false;
}

void DemoMontageScene::stepFidget(bool &turn, uint8 &steps, uint32 restLayer, uint8 restFrame, uint32 otherLayer,
                                  uint8 otherRestFrame) {
	// When the count runs out, one layer goes back to its rest frame, the turn flips and a new
	// count of 10 plus a random value is drawn.
	if (steps == 0) {
		if (!turn)
			_layerStack.setLayerFrame(restLayer, restFrame);
		else
			_layerStack.setLayerFrame(otherLayer, otherRestFrame);
		turn = !turn;
		steps = (uint8)(10 + roomRandom(*this, 24));
		return;
	}
	// Otherwise the layer whose turn it is shows its rest frame plus a random offset, e.g. a rest
	// frame of 8 gives frames from 8 upward.
	if (!turn)
		_layerStack.setLayerFrame(otherLayer, (uint8)(otherRestFrame + roomRandom(*this, 3)));
	else
		_layerStack.setLayerFrame(restLayer, (uint8)(restFrame + roomRandom(*this, 3)));
	steps--;
}

// --- Drawing -----------------------------------------------------------------------------

void DemoMontageScene::applyFirePalette() {
	// Needs a base palette copy of at least 699 bytes (made by keepBasePalette in setup) and a
	// working palette at least as large, so segments without the copy leave the palette alone.
	Common::Array<byte> &palette = _surfaces.workingPalette;
	if (_basePalette.empty() || _basePalette.size() < kFireUpperEnd || palette.size() < _basePalette.size())
		return;
	// Each byte is lowered by _fireDim and clamped at zero, e.g. base 5 with dim 1 gives 4.
	// Recomputing from _basePalette every time keeps the dimming from accumulating.
	auto dim = [&](uint32 first, uint32 end) {
		for (uint32 i = first; i < end; i++)
			palette[i] = _basePalette[i] > _fireDim ? (byte)(_basePalette[i] - _fireDim) : 0;
	};
	dim(0, firePaletteLimit(_segment));
	dim(kFireUpperFirst, kFireUpperEnd);
}

void DemoMontageScene::drawPatch(uint32 chunk) {
	// Draws into the per-frame scene framebuffer, unlike patch, which changes the base picture
	// that every later composite starts from.
	drawArenaBlockList(*this, chunk, _surfaces.sceneFramebuffer);
}

void DemoMontageScene::drawDoorPatch2080(int x) {
	drawPatch(x < 589 ? 11 : 12);
}

void DemoMontageScene::drawCustomComposite(bool drawActor, uint8 facing, uint8 cel, int x, int y, bool drawFace,
                                           uint8 faceFacing, uint8 faceFrame, int faceX, int faceY,
                                           uint8 drawOrder) {
	// Segments 2080 and 5030 draw their whole composite themselves; the others use the playable
	// room's composite with the hooks below.
	if (_segment == 2080)
		drawComposite2080(drawActor, facing, cel, x, y, drawFace, faceFacing, faceFrame, faceX, faceY);
	else if (_segment == 5030)
		drawComposite5030(drawActor, facing, cel, x, y, drawFace, faceFacing, faceFrame, faceX, faceY);
	else
		PlayableScene::drawCustomComposite(drawActor, facing, cel, x, y, drawFace, faceFacing, faceFrame, faceX,
		                                   faceY, drawOrder);
}

void DemoMontageScene::drawComposite2080(bool drawActor, uint8 facing, uint8 cel, int x, int y, bool drawFace,
                                         uint8 faceFacing, uint8 faceFrame, int faceX, int faceY) {
	// Every composite starts again from the base picture, so the clip deltas are replayed from
	// frame 0 up to _clipFrame each time.
	_surfaces.copyBaseFramebufferToSceneFramebuffer();
	// Clip phase of runSegment2080: the actor is not drawn, only patch 12, layers 0 and 3 and the
	// accumulated deltas of chunk 13.
	if (_clipFrame >= 0) {
		drawPatch(12);
		drawSceneLayer(0);
		drawSceneLayer(3);
		for (int32 frame = 0; frame <= _clipFrame; frame++)
			drawClipFrameDelta(13, 20, (uint8)frame);
	} else if (_overlayPlayer.active) {
		drawDoorPatch2080(x);
		drawSceneLayer(1);
		drawSceneLayer(2);
		drawSceneLayer(0);
		updateActorPaletteForWorldPoint(x, y);
		drawActionOverlayLayer();
	} else {
		drawSceneLayer(1);
		drawSceneLayer(2);
		drawSceneLayer(0);
		drawActiveAndSecondaryActorFrames(drawActor, facing, cel, x, y, drawFace, faceFacing, faceFrame, faceX, faceY,
		                                  -1);
		// Without an overlay, the door patch is drawn after the actor and only while layer 2 is
		// hidden.
		if (!layerShown(2))
			drawDoorPatch2080(x);
	}
	// Fire dimming comes after everything else has been drawn.
	applyFirePalette();
}

void DemoMontageScene::drawComposite5030(bool drawActor, uint8 facing, uint8 cel, int x, int y, bool drawFace,
                                         uint8 faceFacing, uint8 faceFrame, int faceX, int faceY) {
	_surfaces.copyBaseFramebufferToSceneFramebuffer();
	// While layer 3 is hidden, scenery layers 2, 1, 0 and patches 6 and 7 are drawn over the
	// actor. Once runSegment5030 defines layer 3 as the actor's replacement, only layers 3 down to
	// 0 are drawn.
	if (!layerShown(3)) {
		drawActiveAndSecondaryActorFrames(drawActor, facing, cel, x, y, drawFace, faceFacing, faceFrame, faceX, faceY,
		                                  -1);
		drawSceneLayer(2);
		drawSceneLayer(1);
		drawSceneLayer(0);
		drawPatch(6);
		drawPatch(7);
	} else {
		updateActorPaletteForWorldPoint(x, y);
		for (int layer = 3; layer >= 0; layer--)
			drawSceneLayer((uint32)layer);
	}
	applyFirePalette();
}

void DemoMontageScene::prepareCustomComposite(bool drawsActor, uint8 facing, int x, int y, uint8 drawOrder) {
	// Only the maze reorders depth before compositing.
	if (_segment == 2060)
		switchMazeDepthRegion(x, y, drawOrder);
}

void DemoMontageScene::drawCustomBackgroundComposite(int actorX, int actorY) {
	if (_segment == 2060)
		drawMazeLitSquare(actorX, actorY);
}

void DemoMontageScene::drawCustomActorForegroundComposite(int x, int y, uint8 region) {
	switch (_segment) {
	case 3090:
		// Each segment picks its foreground patch by the actor's point, e.g. in 3090 a y of 331 or
		// more selects patch 17, otherwise patch 18.
		drawPatch(y > 330 ? 17 : 18);
		break;
	case 1080:
		// In 1080, patch 6 covers the actor at upper left (x <= 454, y < 308) and patch 7 at upper
		// right (x > 573, y <= 306); patch 5 is always drawn.
		if (x <= 454 && y < 308)
			drawPatch(6);
		if (x > 573 && y <= 306)
			drawPatch(7);
		drawPatch(5);
		break;
	case 3100:
		// In 3100, patch 5 is drawn only while layer 2 (the swing) is hidden.
		if (!layerShown(2))
			drawPatch(5);
		break;
	case 5030:
		drawPatch(6);
		drawPatch(7);
		break;
	case 7010:
		// In 7010, floor region 1 gets patches 6 and 7, and every other region gets patch 5.
		if (region == 1) {
			drawPatch(6);
			drawPatch(7);
		} else {
			drawPatch(5);
		}
		break;
	case 4070:
		if (y <= 389)
			drawPatch(14);
		drawPatch(5);
		break;
	case 2060:
		drawMazeLight(x, y);
		break;
	default:
		break;
	}
}

// --- Walking -----------------------------------------------------------------------------

bool DemoMontageScene::customizeRouteSegment(uint8 currentRegion, uint8 nextRegion, const ActorPathBuildState &state,
                                             const ScenePoint &boundary, int &requestedFacing,
                                             bool &restoreStepDeltas) {
	// Only segment 2010 changes routes. Each listed crossing maps to a facing and a source row of
	// step-delta set B4, e.g. region 3 to 4 copies row 3 into live row 2 (bytes 24..35) and
	// requests facing 2. restoreStepDeltas tells the caller to put the live widths back
	// afterwards.
	if (_segment != 2010)
		return false;
	uint8 facing, from;
	if (currentRegion == 5 && nextRegion == 4) {
		facing = 1;
		from = 0;
	} else if ((currentRegion == 6 && nextRegion == 4) || (currentRegion == 3 && nextRegion == 2)) {
		facing = 5;
		from = 0;
	} else if (currentRegion == 3 && nextRegion == 4) {
		facing = 2;
		from = 3;
	} else {
		// Any other crossing keeps the default route.
		return false;
	}
	requestedFacing = facing;
	copyStepDeltaRow(*this, facing, kActorPathStepDeltaTableSetB4, from);
	restoreStepDeltas = true;
	return true;
}

bool DemoMontageScene::customizeRouteFinal(uint8 currentRegion, uint8 targetRegion, const ActorPathBuildState &state,
                                           int targetX, int targetY, int &requestedFacing,
                                           bool &restoreStepDeltas) {
	// The final leg from region 5 or 6 always uses row 3 of set B4, with facing 4 from region 5
	// and facing 2 from region 6.
	if (_segment != 2010 || (currentRegion != 5 && currentRegion != 6))
		return false;
	const uint8 facing = currentRegion == 5 ? 4 : 2;
	requestedFacing = facing;
	copyStepDeltaRow(*this, facing, kActorPathStepDeltaTableSetB4, 3);
	restoreStepDeltas = true;
	return true;
}

uint8 DemoMontageScene::paletteRegionAt(int x, int y) const {
	// Exact-point overrides: in 2060 the row's start pose (338, 483) gets region 6 and any other
	// point on y 483 gets region 7; in 2010 the last walk target (304, 261) gets region 1.
	if (_segment == 2060 && y == 483)
		return x == 338 ? 6 : 7;
	if (_segment == 2010 && x == 304 && y == 261)
		return 1;
	return PlayableScene::paletteRegionAt(x, y);
}

} // namespace Velmora
