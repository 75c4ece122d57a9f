/*
 * Runs the punch-bowl room: a conversation on first entry, two animated foreground figures, three
 * pickups, a cotton exchange and the room's remarks. The constructor stacks the four kLayers rows,
 * whose order matches the Layer enum used as layer indices. Preview setup, the entry sequence and
 * the gameplay loop share _conversationMode, _largeFigurePhase and the room flags. While
 * _conversationMode is set, the composite draws only the actor and the two speakers, and the
 * gameplay loop skips the figure animations. Room flag kFlagBowlState chooses whether the small
 * figure shows, how the palette masks are rewritten and which patch chunk is drawn onto the base
 * framebuffer; each pickup sets it through handlePickup.
 */
#include "chapter1/scene1030.h"

#include "common/debug.h"

#include "debug_channels.h"
#include "rooms/room_skeleton.h"
#include "velmora.h"

#include <cstring>

namespace Velmora {

namespace {

const uint16 kRoom = 1030;
const uint16 kMainState = 1030;
const uint16 kSideState = 1031;

// Maps each large-figure layer frame, 0 to 72, to an image; advanceLargeForegroundActor never
// steps past 72, so the table needs all 73 entries.
const uint8 kLargeFigureFrameMap[] = {
	0,  1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24,
	25, 26, 27, 28, 29, 30, 31, 32, 33, 34, 35, 27, 0,  28, 29, 30, 31, 32, 33, 34, 35, 36, 37, 38, 39,
	40, 41, 42, 43, 44, 45, 46, 47, 48, 49, 50, 51, 52, 53, 54, 55, 56, 57, 58, 59, 60, 61, 62};
// The step tables below index these maps, so kOpenRightFrames' top value 32 and kOpenLeftFrames'
// top value 26 must stay inside the 33 and 27 entries.
const uint8 kLeftSpeakerFrameMap[] = {0,  1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 10, 11, 12,
                                      13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25};
const uint8 kRightSpeakerFrameMap[] = {0,  1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 10, 11, 12, 13, 14, 15,
                                       16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31};
static_assert(sizeof(kLargeFigureFrameMap) == 73, "large figure frames");
static_assert(sizeof(kLeftSpeakerFrameMap) == 27 && sizeof(kRightSpeakerFrameMap) == 33, "speaker frames");

// runEntryGestureSequence takes its step count from the left table only, so the right table must
// be at least as long.
const uint8 kTwoActorGestureLeftFrames[] = {0, 0, 0, 0, 5, 6, 7, 8, 9, 10};
const uint8 kTwoActorGestureRightFrames[] = {5, 6, 7, 8, 8, 8, 8, 9, 10, 10};
const uint8 kOpenRightFrames[] = {16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32};
const uint8 kOpenLeftFrames[] = {16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 26, 26, 26, 26, 26, 26};
static_assert(sizeof(kOpenRightFrames) == sizeof(kOpenLeftFrames), "the speakers step together");
// The overlay runs 12 down to 2, alternates over 13 to 15, then climbs back from 2 to 12.
const uint8 kGreasyCottonFrames[] = {12, 12, 11, 10, 9,  8,  7,  6,  5,  4,  3,  2,  13, 14,
                                     15, 14, 13, 14, 15, 14, 13, 14, 15, 14, 13, 14, 15, 14,
                                     13, 2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12};
static_assert(sizeof(kGreasyCottonFrames) == 40, "greasy-cotton steps");

// Layer setup for one row, passed to appendSceneLayer in the constructor; only the large figure
// starts visible.
struct LayerRow {
	uint32 chunk;
	uint16 sprite;
	const uint8 *frameMap;
	uint32 frameMapLength;
	bool visible;
};
const LayerRow kLayers[] = {
	{5, 63, kLargeFigureFrameMap, sizeof(kLargeFigureFrameMap), true},
	{13, 2, nullptr, 0, false},
	{9, 26, kLeftSpeakerFrameMap, sizeof(kLeftSpeakerFrameMap), false},
	{10, 32, kRightSpeakerFrameMap, sizeof(kRightSpeakerFrameMap), false},
};
enum Layer : uint32 { kLargeFigure = 0, kSmallFigure = 1, kLeftSpeaker = 2, kRightSpeaker = 3 };

// kFlagBowlState holds 0 until a pickup stores 1, 2 or 3; applyPatchStateColorMaps clamps any
// larger value to 3.
const uint16 kFlagConversationDone = 96;
const uint16 kFlagBowlState = 97;
const uint16 kFlagRemarkThree = 98;
const uint16 kFlagItemEightRenamed = 99;

const uint32 kLargeFigureMillis = 75;
const uint32 kSmallFigureMillis = 150;
const uint32 kPickupChunk = 7;
const uint32 kFirstEntryPaletteChunk = 8;
// Copies of the first-entry palette are capped at this many bytes, and so are the copies that
// restore it.
const uint32 kFirstEntryPaletteBytes = 528;
// Width of one row in the small-row name table; row 8 gets row 10's bytes once the item is
// renamed.
const uint32 kItemNameRowBytes = 41;

} // namespace

Scene1030::Scene1030(VelmoraEngine *engine) : PlayableScene(engine, chapterRoomConfig(kRoom)) {
	for (const LayerRow &row : kLayers)
		appendSceneLayer(kSceneStratumTop, row.chunk, row.sprite, row.frameMap, row.frameMapLength, row.visible, 0);
}

Scene1030::~Scene1030() {}

// A speaker is shown only when asked for and its sprite has content, so an empty layer stays
// hidden even during the talk.
void Scene1030::setSpeakersShown(bool shown) {
	for (uint32 layer : {kLeftSpeaker, kRightSpeaker})
		if (SceneLayerStack::LayerState *state = _layerStack.activeLayer(layer))
			state->sprite.visible = shown && state->sprite.hasContent();
}

// Rebuilds the look of the room before entry or after loading, so it must end in the same state
// that runCustomEntrySequence and runFirstEntryConversation produce.
void Scene1030::initializeCustomPreviewState() {
	const bool conversationDone = roomFlag(*this, kFlagConversationDone) != 0;
	// A saved game resumed in the middle of the room never starts the talk:
	// it plays at the next normal entry.
	const bool pending = currentRoomState(*this) == kMainState && !conversationDone &&
	                     !hasSavedActiveActorPoseForCurrentState();
	initializeDefaultPreviewState();
	_layerStack.resetActiveLayersToDefaults();
	_largeFigure.reset(kLargeFigureMillis);
	_smallFigure.reset(kSmallFigureMillis);
	_smallFigureTicks = 0;
	// Once the talk is done, the large figure resumes in its phase-1 loop (frames 28 to 36) rather
	// than its opening run from 0.
	_layerStack.setLayerFrame(kLargeFigure, conversationDone ? 28 : 0);
	_largeFigurePhase = conversationDone ? 1 : 0;
	_conversationMode = pending;
	_secondTalkingSet = false;
	setSpeakersShown(pending);
	// Side entry stands at (220,350) facing 2; a later main entry uses the same spot facing 4; a
	// first main entry starts at the walk's start point (660,375).
	if (currentRoomState(*this) == kSideState) {
		setActiveActorPose(220, 350, 2, 0);
	} else if (conversationDone) {
		setActiveActorPose(220, 350, 4, 0);
	} else {
		setActiveActorPose(660, 375, 4, 0);
		// Gives the preview the palette that runFirstEntryConversation starts with.
		if (pending)
			applyFirstEntryPalette();
	}
}

// Copies up to 528 bytes from chunk 8's arena slot into the working palette, clamped to the
// palette size; a missing chunk (size 0) leaves the palette alone. The remap rebuild and the
// invalidation are needed for the change to reach the screen.
void Scene1030::applyFirstEntryPalette() {
	const uint32 size = _resources.slotSize(kFirstEntryPaletteChunk);
	if (size == 0)
		return;
	const uint32 n = MIN<uint32>(MIN<uint32>(size, _surfaces.workingPalette.size()), kFirstEntryPaletteBytes);
	memcpy(_surfaces.workingPalette.data(), _resources.arena.data() + _resources.slotOffset(kFirstEntryPaletteChunk),
	       n);
	_surfaces.rebuildPresentationPaletteRemapTable();
	invalidatePresentationPalette();
}

// Undoes applyFirstEntryPalette by copying the same prefix back from the loaded palette; the remap
// table is rebuilt even when nothing was copied.
void Scene1030::restoreLoadedPalette() {
	const uint32 n = MIN<uint32>(MIN<uint32>(_surfaces.loadedPalette.size(), _surfaces.workingPalette.size()),
	                             kFirstEntryPaletteBytes);
	if (n)
		memcpy(_surfaces.workingPalette.data(), _surfaces.loadedPalette.data(), n);
	_surfaces.rebuildPresentationPaletteRemapTable();
	invalidatePresentationPalette();
}

// Redraws the scene framebuffer from the base one and layers the sprites in one of three orders:
// conversation, actor-replacing overlay, or normal play.
void Scene1030::drawCustomComposite(bool drawActor, uint8 facing, uint8 cel, int x, int y, bool drawFace,
                                    uint8 faceFacing, uint8 faceFrame, int faceX, int faceY, uint8 drawOrder) {
	copyBaseFramebufferToSceneFramebuffer();
	// Depth threshold 3 becomes 480 when drawOrder is 2 or less and 0 otherwise; the other
	// thresholds come from the base copy.
	_surfaces.workingDepthThresholds = _surfaces.baseDepthThresholds;
	if (_surfaces.workingDepthThresholds.size() > 3)
		_surfaces.workingDepthThresholds[3] = drawOrder <= 2 ? 480 : 0;
	const Graphics::Surface &base = _surfaces.baseFramebuffer.rawSurface();
	auto drawActorNow = [&]() {
		drawActiveAndSecondaryActorFrames(drawActor, facing, cel, x, y, drawFace, faceFacing, faceFrame, faceX,
		                                  faceY, -1);
	};
	// During the talk only the speakers' backgrounds are restored and the speakers are drawn over
	// the actor; the figures are not drawn.
	if (_conversationMode) {
		restoreSceneLayerBackground(kLeftSpeaker, base);
		restoreSceneLayerBackground(kRightSpeaker, base);
		drawActorNow();
		drawSceneLayer(kLeftSpeaker);
		drawSceneLayer(kRightSpeaker);
		return;
	}
	restoreSceneLayerBackground(kLargeFigure, base);
	// The small figure is visible only while kFlagBowlState is exactly 1 and its sprite has
	// content.
	if (SceneLayerStack::LayerState *small = _layerStack.activeLayer(kSmallFigure))
		small->sprite.visible = roomFlag(*this, kFlagBowlState) == 1 && small->sprite.hasContent();
	restoreSceneLayerBackground(kSmallFigure, base);
	// A visible overlay that replaces the actor is drawn in the actor's place, after both figures.
	if (_overlayPlayer.active && _overlayPlayer.replacesActor && _overlayPlayer.layer.visible) {
		drawSceneLayer(kLargeFigure);
		drawSceneLayer(kSmallFigure);
		drawActionOverlayLayer();
		return;
	}
	// With drawOrder 2 or less the actor is drawn under the small figure; above 2 it is drawn
	// between the two figures. The large figure is always drawn over the actor.
	const bool actor = drawActor || drawFace;
	if (actor && drawOrder <= 2)
		drawActorNow();
	drawSceneLayer(kSmallFigure);
	if (actor && drawOrder > 2)
		drawActorNow();
	drawSceneLayer(kLargeFigure);
	drawActionOverlayLayer();
}

// On a first main entry the actor starts walking to (381,314) as a concurrent path, so the walk
// continues while the talk plays; later entries walk from the main or side door to (220,350).
void Scene1030::runCustomEntrySequence() {
	const uint16 entry = currentRoomState(*this);
	if (entry == kMainState && roomFlag(*this, kFlagConversationDone) == 0) {
		applyFirstEntryPalette();
		setActiveActorPose(660, 375, 4, 0);
		startConcurrentActorPath(381, 314, 0xFF, 0, 75, false);
		runFirstEntryConversation();
	} else if (entry == kMainState) {
		runEntryPath(660, 375, 4, 220, 350);
	} else if (entry == kSideState) {
		runEntryPath(81, 285, 2, 220, 350);
	} else {
		PlayableScene::runCustomEntrySequence();
	}
}

// Plays the two speakers' lines, the gesture steps, the second lines and the open steps, then
// waits for the entry walk. Each stage returns at once when conversationStops, leaving
// kFlagConversationDone at 0, so the talk plays again at the next normal entry.
void Scene1030::runFirstEntryConversation() {
	_conversationMode = true;
	_secondTalkingSet = false;
	_layerStack.setLayerFrame(kLeftSpeaker, 0);
	_layerStack.setLayerFrame(kRightSpeaker, 0);
	setSpeakersShown(true);
	drawPlayableComposite();
	presentFrame(nullptr, nullptr, true);

	// The last argument, 0 or 1, matches the group that setPrimarySpeechAnimationFrame maps to the
	// left or right speaker.
	auto leftSays = [this](uint8 variant) {
		beginPrimarySpeechLineWithAnimationGroup(13, variant, 227, 132, 13, 50, 58, 0);
	};
	auto rightSays = [this](uint8 variant) {
		beginPrimarySpeechLineWithAnimationGroup(14, variant, 121, 134, 10, 63, 0, 1);
	};
	leftSays(0);
	if (conversationStops())
		return;
	rightSays(0);
	if (conversationStops())
		return;
	runEntryGestureSequence();
	if (conversationStops())
		return;
	// From here primarySpeechAnimationBaseFrame returns 11, so the second pair of lines animates
	// from frame 11 of the speaker maps.
	_secondTalkingSet = true;
	leftSays(1);
	if (conversationStops())
		return;
	rightSays(1);
	if (conversationStops())
		return;
	runEntryOpenSequence();
	if (conversationStops())
		return;
	finishConcurrentActorPath(false);
	if (conversationStops())
		return;
	// A path of one frame or less left no walk to finish, so the actor is placed at the walk's
	// target directly.
	if (_pathController.frames().size() <= 1)
		setActiveActorPose(381, 314, 4, 0);

	// Tear-down mirrors the preview for a finished talk: speakers hidden, loaded palette back,
	// large figure at frame 28 in phase 1, before the flag is set and the frame is redrawn.
	_conversationMode = false;
	_secondTalkingSet = false;
	setSpeakersShown(false);
	restoreLoadedPalette();
	_layerStack.setLayerFrame(kLargeFigure, 28);
	_largeFigurePhase = 1;
	roomFlag(*this, kFlagConversationDone) = 1;
	drawPlayableComposite();
	presentFrame(nullptr, nullptr, true);
	beginSecondarySpeechLine(0, 0);
}

// Steps must be at least 1, since the final frames are read at steps - 1. A skip part-way still
// lands on the last frames: skipping the open sequence at step 3 of 17 leaves the speakers on 32
// and 26.
void Scene1030::runSpeakerSteps(const uint8 *rightFrames, const uint8 *leftFrames, uint32 steps) {
	for (uint32 i = 0; i < steps; i++) {
		if (conversationStops())
			return;
		_layerStack.setLayerFrame(kRightSpeaker, rightFrames[i]);
		_layerStack.setLayerFrame(kLeftSpeaker, leftFrames[i]);
		// A true return means the wait was cut short; a quit or load ends at once, otherwise the
		// pending step-advance request is consumed so it does not also skip the next line.
		if (waitSceneMillis(75, true)) {
			if (roomInterrupted(*this))
				return;
			consumeStepAdvanceRequest();
			break;
		}
	}
	if (roomInterrupted(*this))
		return;
	_layerStack.setLayerFrame(kRightSpeaker, rightFrames[steps - 1]);
	_layerStack.setLayerFrame(kLeftSpeaker, leftFrames[steps - 1]);
}

void Scene1030::runEntryGestureSequence() {
	runSpeakerSteps(kTwoActorGestureRightFrames, kTwoActorGestureLeftFrames, ARRAYSIZE(kTwoActorGestureLeftFrames));
}

void Scene1030::runEntryOpenSequence() {
	runSpeakerSteps(kOpenRightFrames, kOpenLeftFrames, ARRAYSIZE(kOpenRightFrames));
}

// Restarts both figure timers and the large figure's phase at 0; the small figure's tick count
// restarts as well.
void Scene1030::prepareCustomGameplayLoop() {
	_largeFigure.reset(kLargeFigureMillis);
	_largeFigurePhase = 0;
	_smallFigure.reset(kSmallFigureMillis);
	_smallFigureTicks = 0;
}

void Scene1030::advanceCustomGameplayLoop(uint32 elapsedMs) {
	if (_conversationMode)
		return;
	advanceLargeForegroundActor(elapsedMs);
	advanceSmallForegroundActor(elapsedMs);
}

// The player is near when standing at x 217 or less and y 367 or more.
bool Scene1030::playerNear() const {
	return _activeActorX <= 217 && _activeActorY >= 367;
}

// Runs as many 75 ms steps as the timer reports. Phase 0 plays frames up to 27, phase 1 up to 36;
// at its end the figure jumps to frame 37 in phase 2 if the player is near, otherwise it loops
// from 28 in phase 1. Phase 2 plays up to 72, then holds there until the player leaves and
// restarts at 0 in phase 0. Sample 36 plays on reaching 9, 18, 27, 36, 46, 55 or 64.
void Scene1030::advanceLargeForegroundActor(uint32 ms) {
	SceneLayerStack::LayerState *layer = _layerStack.activeLayer(kLargeFigure);
	if (!layer)
		return;
	for (uint32 steps = _largeFigure.advance(ms); steps > 0; steps--) {
		const uint8 frame = layer->sprite.frame;
		auto stepTo = [&](uint8 next, std::initializer_list<uint8> soundFrames) {
			_layerStack.setLayerFrame(kLargeFigure, next);
			for (uint8 f : soundFrames)
				if (f == next)
					playRoomSample(*this, 36, 20);
		};
		switch (_largeFigurePhase) {
		case 0:
		case 1: {
			const uint8 end = _largeFigurePhase == 0 ? 27 : 36;
			if (frame < end) {
				stepTo(frame + 1, {9, 18, 27, 36});
			} else if (playerNear()) {
				_layerStack.setLayerFrame(kLargeFigure, 37);
				_largeFigurePhase = 2;
			} else {
				_layerStack.setLayerFrame(kLargeFigure, 28);
				_largeFigurePhase = 1;
			}
			break;
		}
		default:
			if (frame < 72) {
				stepTo(frame + 1, {46, 55, 64});
			} else if (!playerNear()) {
				_layerStack.setLayerFrame(kLargeFigure, 0);
				_largeFigurePhase = 0;
			}
			break;
		}
	}
}

// Runs only while kFlagBowlState is 1. Every 16th 150 ms tick toggles the frame between 0 and 1,
// once per 2400 ms; sample 15 plus roomRandom(*this, 2) plays on each switch to frame 1.
void Scene1030::advanceSmallForegroundActor(uint32 ms) {
	SceneLayerStack::LayerState *layer = _layerStack.activeLayer(kSmallFigure);
	if (!layer || roomFlag(*this, kFlagBowlState) != 1)
		return;
	for (uint32 ticks = _smallFigure.advance(ms); ticks > 0; ticks--) {
		if (_smallFigureTicks < 15) {
			_smallFigureTicks++;
			continue;
		}
		_smallFigureTicks = 0;
		const uint8 next = layer->sprite.frame == 0 ? 1 : 0;
		_layerStack.setLayerFrame(kSmallFigure, next);
		if (next == 1)
			playRoomSample(*this, (uint16)(15 + roomRandom(*this, 2)), 5);
	}
}

// Groups other than 0 and 1 are ignored.
void Scene1030::setPrimarySpeechAnimationFrame(uint8 group, uint8 frame) {
	if (group == 0)
		_layerStack.setLayerFrame(kLeftSpeaker, frame);
	else if (group == 1)
		_layerStack.setLayerFrame(kRightSpeaker, frame);
}

// Plays the 14-frame pickup overlay from chunk 7 in place of the actor; at frame 4 it stores
// bowlState, optionally hides the small figure at frame 0, and posts scene state 1. If the flag
// still differs afterwards, those changes are made here and the hotspots rebuilt. A quit or load
// returns before the item is given.
void Scene1030::handlePickup(uint8 bowlState, uint8 item, bool shrinkingMan) {
	uint8 &bowl = roomFlag(*this, kFlagBowlState);
	ActionOverlaySpec spec(kPickupChunk, 14, nullptr, 0, 75);
	spec.repeatedFrame = 0;
	spec.frameEvents.push_back(commitByteFrameEvent(4, &bowl, bowlState));
	if (shrinkingMan) {
		AnimationFrameEvent frame;
		frame.frame = 4;
		frame.kind = AnimationFrameEvent::kLayerFrame;
		frame.layerIndex = kSmallFigure;
		frame.layerFrame = 0;
		AnimationFrameEvent hide = frame;
		hide.kind = AnimationFrameEvent::kLayerVisibility;
		hide.layerVisible = false;
		spec.frameEvents.push_back(frame);
		spec.frameEvents.push_back(hide);
	}
	spec.frameEvents.push_back(sceneStateFrameEvent(4, 1));
	runActorReplacement(spec);
	if (roomInterrupted(*this))
		return;
	if (bowl != bowlState) {
		bowl = bowlState;
		if (shrinkingMan) {
			_layerStack.setLayerFrame(kSmallFigure, 0);
			if (SceneLayerStack::LayerState *layer = _layerStack.activeLayer(kSmallFigure))
				layer->sprite.visible = false;
		}
		applySceneStateToHotspotsAndPatches(1);
	}
	addInventoryItem(item);
	playRoomSample(*this, 1, 100);
}

void Scene1030::handlePickupPunchBowl() {
	handlePickup(1, 26, false);
	if (!roomInterrupted(*this))
		beginSecondarySpeechLine(20, (uint8)roomRandom(*this, 4));
}

void Scene1030::handlePickupLemonSlice() {
	handlePickup(3, 87, false);
	if (!roomInterrupted(*this))
		beginSecondarySpeechLine(20, (uint8)roomRandom(*this, 4));
}

void Scene1030::handlePickupShrinkingMan() {
	// The line for an unrenamed item 8 comes first, then the pickup line; the pickup is skipped if
	// either line was interrupted.
	if (roomFlag(*this, kFlagItemEightRenamed) == 0)
		beginSecondarySpeechLine(12, 0);
	beginSecondarySpeechLine(11, 0);
	if (!roomInterrupted(*this))
		handlePickup(2, 24, true);
}

void Scene1030::handleGreasyCottonExchange() {
	beginSecondarySpeechLine(15, 0);
	if (roomInterrupted(*this))
		return;
	runActorReplacement(ActionOverlaySpec(14, 16, kGreasyCottonFrames, sizeof(kGreasyCottonFrames), 75));
	if (roomInterrupted(*this))
		return;
	removeInventoryItem(2);
	addInventoryItem(23);
	playRoomSample(*this, 1, 100);
}

// Rewrites the second and third 256-byte planes of the working palette mask from the loaded one
// for the clamped bowl state, copies the third plane to the depth table, and draws the state's
// patch. For example, in state 2 value 8 becomes 6, value 5 becomes 0, and depth 5 becomes 0. The
// masks need at least 768 bytes and the depth table 256, or nothing changes.
void Scene1030::applyPatchStateColorMaps() {
	const Common::Array<byte> &loaded = _surfaces.loadedPaletteMask;
	Common::Array<byte> &working = _surfaces.workingPaletteMask;
	Common::Array<byte> &depth = _surfaces.depthLayerTable;
	if (loaded.size() <= 767 || working.size() <= 767 || depth.size() <= 255)
		return;
	const uint8 s = MIN<uint8>(roomFlag(*this, kFlagBowlState), 3);
	for (uint32 c = 0; c < 256; c++) {
		uint8 v = loaded[256 + c];
		uint8 d = loaded[512 + c];
		switch (s) {
		case 0:
			if (v == 6 || v == 8)
				v = 5;
			if (d == 5)
				d = 3;
			break;
		case 1:
			if (v == 5 || v == 6)
				v = 0;
			break;
		case 2:
			if (v == 8)
				v = 6;
			else if (v == 5)
				v = 0;
			break;
		default:
			if (v == 5 || v == 6 || v == 8)
				v = 0;
			break;
		}
		if (s != 0 && d == 5)
			d = 0;
		working[256 + c] = v;
		working[512 + c] = d;
		depth[c] = d;
	}
	// Patch chunk per bowl state; state 0 draws none, so its entry is never read.
	static const uint32 kPatchChunks[] = {0, 6, 11, 12};
	if (s != 0)
		drawArenaBlockList(*this, kPatchChunks[s], _surfaces.baseFramebuffer);
}

// Handles only codes 1, 2 and 0xFF; any other code returns false. True is returned even when
// beginRoomStateRebuild declines.
bool Scene1030::applyCustomSceneStateToHotspotsAndPatches(uint8 code) {
	if (code != 1 && code != 2 && code != 0xFF)
		return false;
	if (!beginRoomStateRebuild(*this))
		return true;
	applyPatchStateColorMaps();
	rebuildWalkablePaletteMask();
	// Walkable values 1 and 5 are cleared after the mask rebuild, so those areas never allow
	// walking in this room.
	for (byte &entry : _surfaces.walkableMask)
		if (entry == 1 || entry == 5)
			entry = 0;
	Common::Array<byte> names = _textStore.stageSmallRows();
	// Needs at least 451 bytes, the end of row 10 (10 × 41 + 41).
	if (roomFlag(*this, kFlagItemEightRenamed) && names.size() > 450)
		memcpy(&names[8 * kItemNameRowBytes], &names[10 * kItemNameRowBytes], kItemNameRowBytes);
	_hotspotTable.load(_surfaces.workingPaletteMask, _resources.metadata, names);
	return true;
}

uint8 Scene1030::customizeSceneActionFacing(uint16 actionId, uint8 facing) const {
	// Action 310 is faced with facing 3 when the actor's region is below 3.
	return actionId == 310 && _activeActorRegion < 3 ? 3 : facing;
}

// Clamps the target to x 80..499 and y 0..479, then scans for walkable mask: down from y + 1 to
// 479, then up from 479 to 1, then row 0. A click at (600,200) becomes x 499 and is first tested
// from y 201. The clamped y itself is tested first only when it is 479. The method returns true
// even when no walkable point is found, leaving y at 0.
bool Scene1030::adjustCustomWalkTargetToFloorMask(int &x, int &y) const {
	const int rawX = x, rawY = y;
	x = CLIP(x, 80, 499);
	y = CLIP(y, 0, 479);
	const int clampedX = x, clampedY = y;
	auto found = [&](const char *scan) {
		// The 1024-byte stride offset is only read for the debug message.
		const uint32 offset = (uint32)x + 1024u * (uint32)y;
		const uint8 pixel = savedFramebufferPixelAt(offset);
		const uint8 walk = walkableMaskAt(x, y);
		if (walk == 0)
			return false;
		debugC(1, kDebugWalking,
		       "%s custom path adjust: raw=(%d,%d) clampedX=%d adjusted=(%d,%d) scan=%s pixel=%u walk=%u region=%u",
		       sceneDebugName(), rawX, rawY, clampedX, x, y, scan, pixel, walk, paletteRegionAt(x, y));
		return true;
	};
	for (;;) {
		if (y <= 478)
			y++;
		if (found("down"))
			return true;
		if (y >= 479)
			break;
	}
	for (y = 479; y >= 1; y--)
		if (found("up"))
			return true;
	y = 0;
	if (found("top"))
		return true;
	debugC(1, kDebugWalking, "%s custom path adjust failed to find walkable target: raw=(%d,%d) clamped=(%d,%d)",
	       sceneDebugName(), rawX, rawY, clampedX, clampedY);
	return true;
}

bool Scene1030::customizeRouteSegment(uint8 currentRegion, uint8 nextRegion, const ActorPathBuildState &state,
                                      const ScenePoint &boundary, int &requestedFacing, bool &restoreStepDeltas) {
	// Only the step from region 1 into region 2 is customized: step deltas come from table set 87
	// for facing 4.
	if (currentRegion != 1 || nextRegion != 2)
		return false;
	copyFacingStepDeltas(*this, kActorPathStepDeltaTableSet87, 4);
	requestedFacing = 4;
	restoreStepDeltas = true;
	return true;
}

bool Scene1030::customizeRouteFinal(uint8 currentRegion, uint8 targetRegion, const ActorPathBuildState &state,
                                    int targetX, int targetY, int &requestedFacing, bool &restoreStepDeltas) {
	// Any route ending from region 1 uses table set 87's deltas for facing 1.
	if (currentRegion != 1)
		return false;
	copyFacingStepDeltas(*this, kActorPathStepDeltaTableSet87, 1);
	requestedFacing = 1;
	restoreStepDeltas = true;
	return true;
}

bool Scene1030::dispatchCustomSceneAction(uint16 actionId) {
	static const RoomRemark kRemarks[] = {{302, 1}, {303, 2}, {305, 4}, {306, 5}, {307, 7},
	                                     {308, 6}, {310, 8}, {312, 9}, {314, 10}};
	// Table-driven remarks are tried first, so an action listed there never reaches the switch.
	if (playRoomRemark(*this, kRemarks, ARRAYSIZE(kRemarks), actionId))
		return true;
	switch (actionId) {
	case 108:
		beginStaticSecondarySpeechLine(100, 0);
		return true;
	case 301:
		setRoomState(*this, 1042);
		return true;
	case 304:
		// The first use sets the flag and rebuilds hotspots with code 2 before its line; later
		// uses play a fixed line.
		if (roomFlag(*this, kFlagRemarkThree) == 0) {
			roomFlag(*this, kFlagRemarkThree) = 1;
			applySceneStateToHotspotsAndPatches(2);
			beginSecondarySpeechLine(3, 0);
		} else {
			beginStaticSecondarySpeechLine(14, 0);
		}
		return true;
	case 309:
		handlePickupPunchBowl();
		return true;
	case 311:
		handlePickupLemonSlice();
		return true;
	case 313:
		setRoomState(*this, 1010);
		return true;
	case 315:
		handlePickupShrinkingMan();
		return true;
	case 316:
		if (roomFlag(*this, kFlagItemEightRenamed) == 0) {
			beginSecondarySpeechLine(12, 0);
			if (roomInterrupted(*this))
				return true;
			roomFlag(*this, kFlagItemEightRenamed) = 1;
			applySceneStateToHotspotsAndPatches(2);
		} else {
			beginSecondarySpeechLine(12, 1);
		}
		return true;
	case 317:
		handleGreasyCottonExchange();
		return true;
	default:
		return false;
	}
}

AmbientAudioProfile Scene1030::ambientAudioProfile() const {
	return chapterRoomAmbientProfile(kRoom);
}

} // namespace Velmora
