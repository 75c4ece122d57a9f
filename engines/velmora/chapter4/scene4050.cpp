/*
 * Runs room 4050. Here the player figure is not the walking actor but the room layer at index
 * kRonLayer, and the actor is pinned to kPose. The constructor builds three layers from
 * kLayerSpecs and starts a loop track on the first. Each gameplay tick keeps the ambient and
 * accent sounds going, rotates palette entries 128 to 175 and picks the figure layer's next frame.
 * The rope actions run blocking sequences, and their kFlagLongRope value is turned into
 * framebuffer patches and hotspot remaps by applyCustomSceneStateToHotspotsAndPatches. Entry
 * either fades in with a one-time remark or runs the return transition, which sets
 * _leavingByTransition so that later palette restores and fades are skipped.
 */
#include "chapter4/scene4050.h"

#include "chapter4/chapter4_state.h"
#include "chapter4/room_sounds.h"
#include "common/endian.h"
#include "rooms/blocking_sequence.h"
#include "velmora.h"

#include <cstring>

namespace Velmora {

namespace C4 = Chapter4;

namespace {

const uint16 kRoom = 4050;

// These indices equal each layer's position in kLayerSpecs, because rebuildLayers appends the
// specs in that order.
const uint32 kLoopLayer = 0;
const uint32 kRonLayer = 1;
const uint32 kTransitionLayer = 2;

// Frame maps for the transition layer, indexed by playback step. runD09ReturnTransitionSequence
// plays every step of the chosen map, so the asserted lengths (46 or 27 steps) fix how long the
// return transition runs.
const uint8 kTransitionFramesA[] = {14, 14, 14, 14, 14, 14, 14, 14, 14, 14, 14, 14, 14, 14, 14, 14,
                                    0,  1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14, 14,
                                    14, 14, 14, 14, 14, 14, 14, 14, 14, 14, 14, 14, 14, 14};
const uint8 kTransitionFramesB[] = {14, 14, 14, 14, 14, 14, 14, 14, 14, 14, 14, 14, 14, 14,
                                    14, 14, 0,  1,  2,  3,  4,  15, 16, 17, 18, 19, 20};
static_assert(sizeof(kTransitionFramesA) == 46 && sizeof(kTransitionFramesB) == 27, "transition maps");

// One row per layer handed to appendSceneLayer; the final argument passed there is always 0.
struct LayerSpec {
	SceneAnimationStratum stratum;
	uint32 chunk;
	uint16 sprite;
	const uint8 *map;
	uint32 mapLength;
	bool visible;
};
// The transition layer starts hidden; only runD09ReturnTransitionSequence makes it visible and
// swaps in the map it needs.
const LayerSpec kLayerSpecs[] = {
	{kSceneStratumInFrontOfActor, 6, 8, nullptr, 0, true},
	{kSceneStratumActorReplacement, 7, 29, nullptr, 0, true},
	{kSceneStratumInFrontOfActor, 11, 21, kTransitionFramesA, sizeof(kTransitionFramesA), false},
};

// Every walk target snaps to this point, so the hidden actor never moves.
const SceneActorPose kPose = {371, 314, 3};
const uint32 kLoopFrameMillis = 125;
const uint32 kRonFrameMillis = 150;
const uint32 kFlagPaletteMillis = 300;
const uint8 kRonIdleFrame = 4;

const uint32 kBridgePatch = 5;
const uint32 kRopeTiedPatch = 8;
const uint32 kRopeDownPatch = 9;
const uint32 kClimbPatch = 10;
// Size of the per-image record read by ronSubtitlePoint; the little-endian fields at offsets 4, 6,
// 8 and 10 give left, width, top and bottom.
const uint32 kStripRecordBytes = 14;

// Byte offset of palette entry 176. restoreRoomColours copies entries 176 to 255 (240 bytes),
// leaving the rotating entries 128 to 175 alone.
const uint32 kRoomColoursStart = 176 * 3;
const uint32 kPaletteBytes = 768;

} // namespace

Scene4050::Scene4050(VelmoraEngine *engine) : PlayableScene(engine, chapterRoomConfig(kRoom)) {
	_config.showsActiveActor = false;
	rebuildLayers();
	// The track index is kept so that the preview reset and the return transition can restart the
	// same track.
	if (_layerStack.activeLayer(kLoopLayer)) {
		_layerStack.setLayerFrame(kLoopLayer, 0);
		_loopTrackIndex = appendLayerLoopTrack(*this, kLoopLayer, 7, kLoopFrameMillis);
	}
}

Scene4050::~Scene4050() {}

// Clearing first matters: the layer indices used all over the file rely on the stack holding
// exactly the three kLayerSpecs layers in order.
void Scene4050::rebuildLayers() {
	_layerStack.layers().clear();
	for (const LayerSpec &spec : kLayerSpecs)
		appendSceneLayer(spec.stratum, spec.chunk, spec.sprite, spec.map, spec.mapLength, spec.visible, 0);
}

void Scene4050::restoreRoomColours() {
	const Common::Array<byte> &archive = _surfaces.loadedPalette;
	Common::Array<byte> &working = _surfaces.workingPalette;
	// If either palette holds fewer than 256 RGB entries, nothing is copied and the remap table is
	// not rebuilt.
	if (archive.size() < kPaletteBytes || working.size() < kPaletteBytes)
		return;
	memcpy(&working[kRoomColoursStart], &archive[kRoomColoursStart], kPaletteBytes - kRoomColoursStart);
	// The remap table is rebuilt from the changed working palette before the presentation palette
	// is marked stale.
	_surfaces.rebuildPresentationPaletteRemapTable();
	invalidatePresentationPalette();
}

void Scene4050::resetTimers() {
	_flagPaletteTimer.reset(kFlagPaletteMillis);
	_ronTalkTimer.reset(kRonFrameMillis);
	_ronIdleTimer.reset(kRonFrameMillis);
	_ambientAccumulatorMs = 0;
	_lastAmbientSample = 0;
	_lastAccentSample = 0;
	// Unfreezing here means a reset never leaves the figure layer stuck after a sequence that was
	// cut short.
	_ronLayerFrozen = false;
}

AmbientAudioProfile Scene4050::ambientAudioProfile() const {
	return chapterRoomAmbientProfile(kRoom);
}

void Scene4050::initializeCustomPreviewState() {
	initializeDefaultPreviewState();
	restoreRoomColours();
	rebuildLayers();
	restartLayerLoopTrack(*this, _loopTrackIndex);
	resetTimers();
	_leavingByTransition = false;
	setActiveActorPose(kPose.x, kPose.y, kPose.facing, 0);
}

void Scene4050::prepareCustomGameplayLoop() {
	// After the return transition the working palette has been zeroed on purpose; restoring
	// colours here would flash the room back up.
	if (!_leavingByTransition)
		restoreRoomColours();
}

void Scene4050::runExitSideEffectsAfterLoop() {
	// The curtain has already blacked out the screen and palette, so a second fade is skipped. The
	// sounds are stopped on both paths.
	if (!_leavingByTransition)
		fadePaletteToBlack();
	soundPlayer(0).stop();
	stopAmbientSoundCues();
}

bool Scene4050::adjustCustomWalkTargetToFloorMask(int &x, int &y) const {
	x = kPose.x;
	y = kPose.y;
	return true;
}

void Scene4050::runCustomEntrySequence() {
	// A return from room 4090 skips the normal fade-in and the first remark completely.
	if (currentRoomState(*this) == C4::kState4050Return) {
		runD09ReturnTransitionSequence();
		return;
	}
	setActiveActorPose(kPose.x, kPose.y, kPose.facing, 0);
	_layerStack.setLayerFrame(kLoopLayer, 0);
	_layerStack.setLayerFrame(kRonLayer, 0);
	drawPlayableComposite();
	presentFrame(nullptr, nullptr, true);
	// When the fade reports true, entry ends before the flag is read, so the first remark stays
	// pending for a later visit.
	if (fadePaletteFromBlack())
		return;
	uint8 &remarked = roomFlag(*this, C4::kFlag4050FirstRemark);
	if (remarked != 0)
		return;
	// The flag is set before the line plays, so an interrupted line is not repeated.
	remarked = 1;
	beginRonResourceSpeechLine(1, 0);
}

// --- The gameplay tick ------------------------------------------------------------------

void Scene4050::advanceCustomGameplayLoop(uint32 elapsedMs) {
	updateAmbientSounds(elapsedMs);
	// The timer may report several elapsed intervals in one tick; the palette is rotated once for
	// each, so a slow frame still keeps pace.
	for (uint32 n = _flagPaletteTimer.advance(elapsedMs); n > 0; n--)
		rotateFlagPalette();
	advanceRonLayer(elapsedMs);
}

void Scene4050::rotateFlagPalette() {
	Common::Array<byte> &palette = _surfaces.workingPalette;
	// 528 bytes is the smallest palette that still holds entry 175.
	if (palette.size() < 528)
		return;
	byte last[3];
	// Rotates entries 128 to 175 up by one: entry 175 is saved, 128 to 174 move to 129 to 175
	// (memmove, because the ranges overlap), and the saved colour wraps into 128.
	memcpy(last, &palette[175 * 3], 3);
	memmove(&palette[129 * 3], &palette[128 * 3], 47 * 3);
	memcpy(&palette[128 * 3], last, 3);
	invalidatePresentationPalette();
}

void Scene4050::advanceRonLayer(uint32 elapsedMs) {
	SceneLayerStack::LayerState *ron = _layerStack.activeLayer(kRonLayer);
	// While a blocking sequence drives the figure's frames, _ronLayerFrozen keeps this tick from
	// overwriting them.
	if (_ronLayerFrozen || _layerStack.size() < 2)
		return;
	// The figure's lines use the secondary overlay, so a visible overlay means he is talking and
	// gets random mouth frames instead of the idle blink.
	if (_speech.secondaryOverlay.visible) {
		for (uint32 n = _ronTalkTimer.advance(elapsedMs); n > 0 && ron; n--) {
			const uint8 current = ron->sprite.frame;
			uint8 frame = current;
			// Up to eight random draws are tried to get a frame different from the current one. If
			// all eight repeat it, the frame steps to the next of 0 to 3, for example 3 goes to 0.
			for (int draw = 0; draw < 8 && frame == current; draw++)
				frame = (uint8)roomRandom(*this, 3);
			if (frame == current)
				frame = (uint8)((current + 1) % 4);
			_layerStack.setLayerFrame(kRonLayer, frame);
		}
		return;
	}
	for (uint32 n = _ronIdleTimer.advance(elapsedMs); n > 0 && ron; n--) {
		// Idle blink: frame 4 always returns to 0 on the next tick; from any other frame,
		// roomChance with 15 may switch to frame 4.
		if (ron->sprite.frame == kRonIdleFrame)
			_layerStack.setLayerFrame(kRonLayer, 0);
		else if (roomChance(*this, 15))
			_layerStack.setLayerFrame(kRonLayer, kRonIdleFrame);
	}
}

void Scene4050::updateAmbientSounds(uint32 elapsedMs) {
	RoomSounds::keepBackgroundSample(*this, soundPlayer(1), _lastAmbientSample, 20);
	RoomSounds::advanceAccents(*this, soundPlayer(2), _ambientAccumulatorMs, elapsedMs, _lastAccentSample,
	                           {25, 100, 7, 25});
}

// --- Vuv's lines ---------------------------------------------------------------------------

void Scene4050::ronSubtitlePoint(int &x, int &y) {
	x = _activeActorX;
	y = _activeActorY;
	const SceneLayerStack::LayerState *ron = _layerStack.activeLayer(kRonLayer);
	if (!ron || ron->sprite.arenaChunk >= 40)
		return;
	const uint16 image = ron->sprite.image();
	if (image >= ron->sprite.spriteParameter)
		return;
	const uint32 chunk = ron->sprite.arenaChunk;
	const uint32 at = (uint32)image * kStripRecordBytes;
	if (at + kStripRecordBytes > _resources.slotSize(chunk))
		return;
	const uint32 start = _resources.slotOffset(chunk) + at;
	// The second test is written as a subtraction so that start plus the record size cannot
	// overflow.
	if (start > _resources.arena.size() || _resources.arena.size() - start < kStripRecordBytes)
		return;
	const byte *record = &_resources.arena[start];
	const uint16 left = READ_LE_UINT16(record + 4), width = READ_LE_UINT16(record + 6);
	const uint16 top = READ_LE_UINT16(record + 8), bottom = READ_LE_UINT16(record + 10);
	if (width == 0 || top > bottom)
		return;
	// The subtitle is centred over the image and placed on its top edge; for example left 300 and
	// width 60 give x = 330.
	x = left + width / 2;
	y = top;
}

void Scene4050::beginRonResourceSpeechLine(uint16 textId, uint8 variant) {
	int x = 0, y = 0;
	ronSubtitlePoint(x, y);
	runSpeechLine(_speech.secondaryOverlay, textId, variant, (uint16)x, (uint16)y, kSecondarySpeechColour, true,
	              false, false, 0xFF);
	// After the line the layer goes back to frame 0, so it never rests on a mouth frame.
	_layerStack.setLayerFrame(kRonLayer, 0);
}

// --- Story state ---------------------------------------------------------------------------

void Scene4050::applyPatchStateColorMap(uint8 state) {
	// Remaps hotspot items by rope state; an item mapped to 0 is the only change the lambda makes
	// besides renumbering. For example, in state 1 item 5 becomes 0, item 6 becomes 4 and every
	// other item stays as it is.
	remapRoomHotspotItems(*this, [state](uint8 item) -> uint8 {
		switch (state) {
		case 0:
			return item == 3 || item == 5 ? 0 : item == 6 ? 4 : item;
		case 1:
			return item == 5 ? 0 : item == 6 ? 4 : item;
		case 2:
			return item == 3 ? 0 : item == 5 || item == 6 ? 3 : item;
		default:
			return item;
		}
	});
}

bool Scene4050::applyCustomSceneStateToHotspotsAndPatches(uint8 code) {
	// `code` is not used; every call rebuilds from the flags. If the rebuild cannot begin, true is
	// returned with no edits.
	if (!beginRoomStateRebuild(*this))
		return true;
	RoomHotspotEdits edits(*this);
	if (roomFlag(*this, C4::kFlagBridgeOpen) != 0)
		edits.patch(kBridgePatch);
	const uint8 rope = roomFlag(*this, C4::kFlagLongRope);
	uint8 state = 0;
	// kFlagLongRope is 0 when the rope is not tied, 1 when it is tied and 2 or more after the
	// climb. Each value picks one patch and the matching hotspot state.
	if (rope >= 2) {
		edits.patch(kRopeDownPatch);
		state = 2;
	} else if (rope == 1) {
		edits.patch(kRopeTiedPatch);
		state = 1;
	}
	applyPatchStateColorMap(state);
	finishRoomStateRebuild(*this);
	return true;
}

// --- Actions -----------------------------------------------------------------------------------

bool Scene4050::dispatchCustomSceneAction(uint16 actionId) {
	// The rope flag is read once here and picks the line variants for actions 306 and 308.
	const uint8 rope = roomFlag(*this, C4::kFlagLongRope);
	switch (actionId) {
	case 301:
		beginRonResourceSpeechLine(0, 0);
		break;
	case 302:
		beginRonResourceSpeechLine(2, 0);
		break;
	case 303:
		// This action only records the room state; no animation or line is played here.
		setRoomState(*this, C4::kState4040FromLedge);
		break;
	case 304:
		beginRonResourceSpeechLine(3, 0);
		break;
	case 305:
		beginRonResourceSpeechLine(4, 0);
		break;
	case 306:
		beginRonResourceSpeechLine(5, rope == 1 ? 0 : 1);
		break;
	case 307:
		useSceneRope();
		break;
	case 308:
		beginRonResourceSpeechLine(7, rope > 1 ? 1 : 0);
		break;
	case 309:
		beginRonResourceSpeechLine(6, 2);
		break;
	case 310:
		useLongRopeOnLedge();
		break;
	case 311:
		beginRonResourceSpeechLine(8, 0);
		break;
	default:
		return false;
	}
	return true;
}

void Scene4050::useLongRopeOnLedge() {
	if (!hasInventoryItem(C4::kItemLongRope)) {
		beginRonResourceSpeechLine(8, 0);
		return;
	}
	beginRonResourceSpeechLine(8, 1);
	// The sequence plays frames 5 to 17 of the figure layer itself, so the idle and talk animation
	// is frozen for the duration.
	_ronLayerFrozen = true;
	BlockingSequence sequence(*this);
	AnimationFrameRange range;
	range.firstFrame = 5;
	range.lastFrame = 17;
	range.frameMillis = 75;
	range.allowSkip = false;
	range.events.push_back(sampleFrameEvent(6, 45, 100, false));
	sequence.presentedLayerFrames(kRonLayer, range);
	_ronLayerFrozen = false;
	sequence.refresh();
	// A stop during the animation leaves the rope in the inventory and the flag unchanged.
	if (!sequence.running())
		return;
	removeInventoryItem(C4::kItemLongRope);
	sequence.sound(1, 100);
	// The item is already gone at this point, but the flag is only written when the sequence may
	// finalize.
	if (sequence.canFinalize())
		roomFlag(*this, C4::kFlagLongRope) = 1;
	sequence.framebufferPatch(1);
	sequence.refresh();
	if (sequence.running())
		beginRonResourceSpeechLine(8, 2);
}

void Scene4050::useSceneRope() {
	if (roomFlag(*this, C4::kFlagLongRope) == 2) {
		beginRonResourceSpeechLine(6, 2);
		return;
	}
	beginRonResourceSpeechLine(6, 1);
	if (roomInterrupted(*this))
		return;
	// The climb patch goes into the base framebuffer before the animation, so every frame drawn
	// during the climb shows it.
	drawArenaBlockList(*this, kClimbPatch, _surfaces.baseFramebuffer);
	_ronLayerFrozen = true;
	BlockingSequence sequence(*this);
	AnimationFrameRange range;
	range.firstFrame = 18;
	range.lastFrame = 27;
	range.frameMillis = 75;
	range.allowSkip = false;
	range.events.push_back(sampleFrameEvent(23, 46, 100, false));
	sequence.presentedLayerFrames(kRonLayer, range);
	_ronLayerFrozen = false;
	sequence.refresh();
	if (!sequence.running() || !sequence.canFinalize())
		return;
	// Leaving for room 4060 happens only after a climb that ran to its end.
	roomFlag(*this, C4::kFlagLongRope) = 2;
	setRoomState(*this, C4::kState4060);
}

// --- The return transition ------------------------------------------------------------------

bool Scene4050::runCurtainRevealFromBlack() {
	Graphics::ManagedSurface &composite = _surfaces.sceneFramebuffer;
	if (!composite.getPixels() || composite.w <= 0 || composite.h <= 0)
		return false;
	// The finished composite is saved, and the screen is blanked and shown with the room palette
	// restored. The saved picture is then revealed band by band.
	Graphics::ManagedSurface picture(composite.w, composite.h);
	picture.blitFrom(composite);
	composite.fillRect(Common::Rect(composite.w, composite.h), 0);
	presentFrame(nullptr, nullptr, true);
	const uint32 bytes = MIN<uint32>(MIN<uint32>(_surfaces.workingPalette.size(), _surfaces.loadedPalette.size()),
	                                 kPaletteBytes);
	if (bytes)
		memcpy(&_surfaces.workingPalette[0], &_surfaces.loadedPalette[0], bytes);
	invalidatePresentationPalette();
	// Twelve passes with the inset going 220, 200 and so on down to 0; each pass copies the bands
	// that forEachRoomCurtainBand gives for that inset.
	for (int inset = 220; inset >= 0; inset -= 20) {
		if (_engine->leaveCurrentFlowRequested())
			break;
		forEachRoomCurtainBand(_viewportX, inset, [&](const Common::Rect &band) {
			composite.blitFrom(picture, band, Common::Point(band.left, band.top));
		});
		presentFrame(nullptr, nullptr, true);
		// A true pollEvents result ends the reveal at once and reports an interruption, without
		// drawing the full picture.
		if (pollEvents(false))
			return true;
	}
	// A leave request breaks the loop early, but the full picture is still drawn before the flags
	// are checked.
	composite.blitFrom(picture);
	presentFrame(nullptr, nullptr, true);
	return _engine->shouldQuit() || _engine->leaveCurrentFlowRequested();
}

void Scene4050::runCurtainClearToBlack() {
	Graphics::ManagedSurface &composite = _surfaces.sceneFramebuffer;
	if (!composite.getPixels() || composite.w <= 0 || composite.h <= 0)
		return;
	// The mirror of the reveal: the inset grows from 0 to 220 and the bands are filled with colour
	// 0.
	for (int inset = 0; inset <= 220 && !_engine->leaveCurrentFlowRequested(); inset += 20) {
		forEachRoomCurtainBand(_viewportX, inset, [&](const Common::Rect &band) { composite.fillRect(band, 0); });
		presentFrame(nullptr, nullptr, true);
		if (pollEvents(false))
			return;
	}
	// The zeroed palette is what prepareCustomGameplayLoop and runExitSideEffectsAfterLoop keep
	// when _leavingByTransition is set. An early return on pollEvents skips this step.
	for (byte &b : _surfaces.workingPalette)
		b = 0;
	invalidatePresentationPalette();
	presentFrame(nullptr, nullptr, true);
}

void Scene4050::runD09ReturnTransitionSequence() {
	rebuildLayers();
	restartLayerLoopTrack(*this, _loopTrackIndex);
	resetTimers();
	_layerStack.setLayerFrame(kLoopLayer, 0);
	// The figure layer is hidden, so only the loop layer and the transition layer animate during
	// the return.
	if (SceneLayerStack::LayerState *ron = _layerStack.activeLayer(kRonLayer))
		ron->sprite.visible = false;
	const bool seen = roomFlag(*this, C4::kFlag4090CoffinSeen) != 0;
	// The coffin-seen flag picks map B (27 steps) over map A (46 steps).
	const uint8 *map = seen ? kTransitionFramesB : kTransitionFramesA;
	const uint32 length = seen ? sizeof(kTransitionFramesB) : sizeof(kTransitionFramesA);
	if (SceneLayerStack::LayerState *layer = _layerStack.activeLayer(kTransitionLayer)) {
		ResourceSpriteLayer &s = layer->sprite;
		s.arenaChunk = 11;
		s.spriteParameter = 21;
		s.frameMap = map;
		s.frameMapLength = length;
		s.frame = 0;
		// Setting previousImage to the current image and clearing imageChanged makes the first
		// presented frame start from a settled layer state.
		s.previousImage = s.image();
		s.imageChanged = false;
		s.visible = length != 0;
	}
	drawPlayableComposite();
	presentFrame(nullptr, nullptr, true);
	if (runCurtainRevealFromBlack())
		return;
	BlockingSequence sequence(*this);
	AnimationFrameRange range;
	range.firstFrame = 0;
	// The last frame is the map's last step, for example 45 for map A, so at 100 ms a frame map A
	// runs about 4.6 seconds.
	range.lastFrame = length - 1;
	range.frameMillis = 100;
	range.allowSkip = false;
	// Sample 48 loops for exactly the length of the layer animation and is stopped before the
	// curtain closes.
	sequence.loopingSound(48, 100).presentedLayerFrames(kTransitionLayer, range).stopSound();
	sequence.refresh();
	if (!sequence.running())
		return;
	runCurtainClearToBlack();
	stopAmbientSoundCues();
	if (roomInterrupted(*this) || !sequence.canFinalize())
		return;
	// These three steps run only after a transition that was not interrupted and may finalize.
	// Clearing the saved pose means room 4090 does not reuse an earlier actor position.
	_leavingByTransition = true;
	setRoomState(*this, C4::kState4090Return);
	_engine->gameplayState().hasSavedActorPose = false;
}

} // namespace Velmora
