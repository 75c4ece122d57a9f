/*
 * Runs room 4030: a looping background, a prop layer driven by a random state machine, six pairs
 * of blinking light pixels, and actions for the tower, the grate, the rope, the bone, the lever
 * and the mechanism. Four layer slots are rebuilt from kLayerSpecs in order. Slots 0 and 1 hold
 * the background and the prop, and the bone and mechanism sequences borrow slots 2 and 3. Story
 * flags drive applyCustomSceneStateToHotspotsAndPatches, which restores a saved copy of the
 * metadata before each rebuild. The tower clips are delta-decoded onto a copy of the base
 * framebuffer while the lights, the layers and the audio keep running.
 */
#include "chapter4/scene4030.h"

#include "chapter4/chapter4_state.h"
#include "common/textconsole.h"
#include "delta_clip.h"
#include "rooms/blocking_sequence.h"
#include "velmora.h"

#include <cstring>

namespace Velmora {

namespace C4 = Chapter4;

namespace {

const uint16 kRoom = 4030;
const uint32 kFrameMillis = 75;

// Frame map of the prop layer: position p shows image kRightPropFrames[p]. Positions 10 to 12
// (images 9, 10, 9) form the idle wobble, and 13 to 26 (images 10 to 23) form the longer run
// played by advanceRightPropLayer.
const uint8 kRightPropFrames[] = {0,  1,  2,  3,  4,  5,  6,  7,  8,  9,  9,  10, 9, 10,
                                  11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23};
static_assert(sizeof(kRightPropFrames) == 27, "27 prop frames");

struct LayerSpec {
	SceneAnimationStratum stratum;
	uint32 chunk;
	uint16 sprite;
	const uint8 *map;
	uint32 mapLength;
	bool visible;
};
// rebuildLayers appends these in order, so the index constants below are their layer numbers.
// Slots 2 and 3 start empty and hidden until setUpSequenceLayer fills them.
const LayerSpec kLayerSpecs[] = {
	{kSceneStratumBehindActor, 7, 26, nullptr, 0, true},
	{kSceneStratumBehindActor, 8, 24, kRightPropFrames, sizeof(kRightPropFrames), true},
	{kSceneStratumInFrontOfActor, 0, 0, nullptr, 0, false},
	{kSceneStratumInFrontOfActor, 0, 0, nullptr, 0, false},
};
const uint32 kBackgroundLayer = 0;
const uint32 kPropLayer = 1;
const uint32 kSequenceLayerB = 2;
const uint32 kSequenceLayerA = 3;
const uint8 kBackgroundFrames = 26;

const uint8 kLightColour = 179;
// Each pair is two pixels on one row, three or four columns apart, that blink together. drawLights
// writes them in colour 179, or 0 while the pair blinks.
const int16 kLights[Scene4030::kLightPairs][2][2] = {
	{{346, 95}, {349, 95}},   {{700, 208}, {704, 208}}, {{722, 47}, {725, 47}},
	{{766, 120}, {770, 120}}, {{775, 206}, {779, 206}}, {{870, 103}, {874, 103}},
};

const uint32 kClimbChunk = 9;
const uint8 kGrateClimbDownFrames[] = {7, 7, 6, 5, 4, 3, 2, 1, 0};
const uint32 kBonePatch = 10;
const uint32 kNoBonePatch = 11;
const uint32 kLeverPatch = 16;
const uint32 kRopePatch = 17;
const uint32 kNoRopePatch = 18;
const uint32 kRopeTakeChunk = 20;
const uint32 kBoneTakeChunk = 14;

const SceneActorPose kGratePose = {704, 406, 2};
const SceneActorPose kTowerPose = {531, 343, 4};
const uint16 kGrateViewport = 384;
const uint16 kTowerViewport = 212;

// The copy reads at most 40 bytes from offset 492, so every byte it reads lies below 532, within
// the 533-byte minimum. The row at 410 gets up to 40 bytes plus a terminator.
const uint32 kMetadataRowMinBytes = 533;
const uint32 kMetadataRowSource = 492;
const uint32 kMetadataRowTarget = 410;
const uint32 kMetadataRowBytes = 40;

// Clip steps, not frame numbers, at which a footstep plays.
const uint8 kTowerLeaveFootsteps[] = {3,   9,   15,  21,  27,  31,  37,  43,  49,  55,  61,  67,  70,
                                      76,  82,  88,  94,  100, 106, 112, 118, 124, 130, 136, 142, 148,
                                      156, 162, 168, 174, 180, 186, 192, 198, 204, 210, 216};
const uint8 kTowerArriveFootsteps[] = {2,   8,   14,  20,  26,  32,  38,  44,  50,  56,  62,  68,
                                       74,  80,  86,  94,  101, 107, 114, 120, 125, 131, 137, 143,
                                       149, 155, 161, 167, 173, 179, 185, 193, 199, 205, 211};
static_assert(sizeof(kTowerLeaveFootsteps) == 37 && sizeof(kTowerArriveFootsteps) == 35, "footstep tables");

struct TowerClip {
	uint32 chunk;
	uint32 frames;
	uint32 lastStep;
	uint8 held;
	const uint8 *footsteps;
	uint32 footstepCount;
};
// lastStep is frames - 1 plus the 40 held steps: leaving ends at 178 + 40 = 218 and arriving at
// 176 + 40 = 216. held is the frame kept on screen during those steps.
const TowerClip kLeavingClip = {5, 179, 218, 112, kTowerLeaveFootsteps, sizeof(kTowerLeaveFootsteps)};
const TowerClip kArrivingClip = {6, 177, 216, 65, kTowerArriveFootsteps, sizeof(kTowerArriveFootsteps)};
const uint32 kClipHoldSteps = 40;

const uint8 kBoneRevealActorFrames[] = {0, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 0, 0};
const uint8 kBoneRevealBoneFrames[] = {0, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 10};
const uint8 kIronMaidenLeverFrames[] = {0, 1, 2, 3, 4, 3, 2, 3, 4, 3, 2, 1, 0, 11};
// pullLever picks a row as old mechanism flag times 2 plus the rope flag. Each row lists the
// mechanism layer's three images.
const uint8 kIronMaidenMechanismFrames[4][3] = {{4, 3, 0}, {2, 1, 0}, {0, 3, 4}, {0, 1, 2}};
const uint8 kImprovisedLeverInstallFrames[] = {11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 2, 2, 1, 0, 11};

const uint16 kBoneSample = 58;
const uint8 kBoneVolume = 25;
const uint16 kMechanismSample = 43;

bool inTable(const uint8 *table, uint32 count, uint32 value) {
	for (uint32 i = 0; i < count; i++)
		if (table[i] == value)
			return true;
	return false;
}

} // namespace

Scene4030::Scene4030(VelmoraEngine *engine) : PlayableScene(engine, chapterRoomConfig(kRoom)) {
	rebuildLayers();
	if (_layerStack.activeLayer(kBackgroundLayer)) {
		_layerStack.setLayerFrame(kBackgroundLayer, 0);
		_backgroundTrackIndex = appendLayerLoopTrack(*this, kBackgroundLayer, kBackgroundFrames - 1, kFrameMillis);
	}
}

Scene4030::~Scene4030() {}

// Clearing first drops any sequence setup left in slots 2 and 3, so construction and preview start
// from the same four layers.
void Scene4030::rebuildLayers() {
	_layerStack.layers().clear();
	for (const LayerSpec &spec : kLayerSpecs)
		appendSceneLayer(spec.stratum, spec.chunk, spec.sprite, spec.map, spec.mapLength, spec.visible, 0);
}

AmbientAudioProfile Scene4030::ambientAudioProfile() const {
	// The chapter profile is kept except for its sound, which becomes sample 40 looped at volume
	// 50.
	AmbientAudioProfile profile = chapterRoomAmbientProfile(kRoom);
	profile.soundMode = AmbientAudioProfile::kLoopingSound;
	profile.loopingSample = 40;
	profile.soundVolume = 50;
	return profile;
}

void Scene4030::refreshTranslatedText() {
	// Dropping the snapshot makes the next state rebuild copy the newly translated metadata
	// instead of restoring text in the old language.
	_savedSceneMetadata.clear();
	PlayableScene::refreshTranslatedText();
}

void Scene4030::initializeCustomPreviewState() {
	initializeDefaultPreviewState();
	rebuildLayers();
	restartLayerLoopTrack(*this, _backgroundTrackIndex);
	// Restarts the prop state machine on its 75 ms timer and the blink timer at 125 ms, with every
	// light lit, before posing the actor and the viewport for the grate or the tower.
	_rightPropTimer.reset(kFrameMillis);
	_lightBlinkTimer.reset(125);
	_rightPropPhase = 0;
	for (bool &blinking : _lightBlinking)
		blinking = false;
	const bool tower = currentRoomState(*this) == C4::kState4030FromTower;
	const SceneActorPose &pose = tower ? kTowerPose : kGratePose;
	setActiveActorPose(pose.x, pose.y, pose.facing, 0);
	_activeActorRegion = paletteRegionAt(pose.x, pose.y);
	setViewportX(tower ? kTowerViewport : kGrateViewport);
}

// --- The gameplay tick ------------------------------------------------------------------

void Scene4030::advanceBackgroundAnimations(uint32 elapsedMs) {
	// Each elapsed 125 ms tick turns a blinking pair back on, and lets a lit pair start blinking
	// when roomRandom(*this, 14) returns 0. A blink therefore lasts exactly one tick and cannot
	// start again on the tick it ends.
	for (uint32 n = _lightBlinkTimer.advance(elapsedMs); n > 0; n--)
		for (bool &blinking : _lightBlinking)
			blinking = blinking ? false : roomRandom(*this, 14) == 0;
	const uint32 steps = _rightPropTimer.advance(elapsedMs);
	if (steps > 0)
		advanceRightPropLayer(steps);
}

void Scene4030::advanceRightPropLayer(uint32 steps) {
	// Runs one step per elapsed 75 ms tick on the prop's frame-map position. Phase 0 counts up to
	// 10 and enters phase 1, the idle at 10. From there a zero from roomRandom(*this, 24) plays
	// phase 2's wobble (11, 12, back to 10), or a zero from roomRandom(*this, 39) jumps to 13 for
	// phase 3, which counts up to 26. Phase 4 waits there for another zero from roomRandom(*this,
	// 39) to restart at 0, and an unknown phase restarts at 0 at once.
	const SceneLayerStack::LayerState *prop = _layerStack.activeLayer(kPropLayer);
	if (!prop)
		return;
	for (uint32 i = 0; i < steps; i++) {
		// Read again on each step because the previous step may have moved the frame.
		const uint8 frame = _layerStack.activeLayer(kPropLayer)->sprite.frame;
		switch (_rightPropPhase) {
		case 0:
			if (frame > 9)
				_rightPropPhase = 1;
			else
				_layerStack.setLayerFrame(kPropLayer, frame + 1);
			break;
		case 1:
			if (roomRandom(*this, 24) == 0) {
				_rightPropPhase = 2;
			} else if (roomRandom(*this, 39) == 0) {
				_layerStack.setLayerFrame(kPropLayer, 13);
				_rightPropPhase = 3;
			}
			break;
		case 2:
			if (frame <= 11) {
				_layerStack.setLayerFrame(kPropLayer, frame + 1);
			} else {
				_layerStack.setLayerFrame(kPropLayer, 10);
				_rightPropPhase = 1;
			}
			break;
		case 3:
			if (frame > 25)
				_rightPropPhase = 4;
			else
				_layerStack.setLayerFrame(kPropLayer, frame + 1);
			break;
		case 4:
			if (roomRandom(*this, 39) == 0) {
				_layerStack.setLayerFrame(kPropLayer, 0);
				_rightPropPhase = 0;
			}
			break;
		default:
			_layerStack.setLayerFrame(kPropLayer, 0);
			_rightPropPhase = 0;
			break;
		}
	}
}

void Scene4030::drawLights(Graphics::ManagedSurface &target) {
	for (uint32 pair = 0; pair < kLightPairs; pair++) {
		for (const auto &point : kLights[pair]) {
			// Points outside the target, and a surface without pixels, are skipped. Each write
			// sets one 8-bit palette index.
			if (point[0] < target.w && point[1] < target.h && target.getPixels())
				*(byte *)target.getBasePtr(point[0], point[1]) = _lightBlinking[pair] ? 0 : kLightColour;
		}
	}
}

void Scene4030::drawCustomBackgroundComposite(int actorX, int actorY) {
	drawLights(_surfaces.sceneFramebuffer);
}

bool Scene4030::adjustCustomWalkTargetToFloorMask(int &x, int &y) const {
	// Example: a target on row 300 with no floor below scans from row 479 upward, so it lands on
	// row 479 if that is walkable, or else on the nearest walkable row at or above 300. A target
	// below row 478 only scans upward. When no row is walkable, y becomes 0 and the result is
	// still true.
	x = MIN(x, 895);
	// Down from the row below the target, then up from the bottom row.
	int from = y;
	if (y <= 478) {
		for (int row = MAX(y + 1, 0); row <= 478; row++) {
			if (walkableMaskAt(x, row)) {
				y = row;
				return true;
			}
		}
		from = 479;
	}
	for (int row = MIN(from, 479); row > 0; row--) {
		if (walkableMaskAt(x, row)) {
			y = row;
			return true;
		}
	}
	y = 0;
	return true;
}

// --- Story state to hotspots ----------------------------------------------------------------

void Scene4030::copyMetadataNameRow() {
	// Overwrites the name string at offset 410 with the one at 492, stopping at its terminator or
	// after 40 bytes. It edits _resources.metadata in place, so the state rebuild restores the
	// saved copy before calling it.
	Common::Array<byte> &meta = _resources.metadata;
	if (meta.size() < kMetadataRowMinBytes)
		return;
	uint32 n = 0;
	while (n < kMetadataRowBytes && meta[kMetadataRowSource + n] != 0) {
		meta[kMetadataRowTarget + n] = meta[kMetadataRowSource + n];
		n++;
	}
	meta[kMetadataRowTarget + n] = 0;
}

bool Scene4030::applyCustomSceneStateToHotspotsAndPatches(uint8 code) {
	// A refused start leaves hotspots and patches as they are and still reports the code as
	// handled.
	if (!beginRoomStateRebuild(*this))
		return true;
	// The first rebuild takes the snapshot and later ones restore it, so a name row copied for one
	// combination of flags does not carry into another.
	if (_savedSceneMetadata.empty())
		_savedSceneMetadata = _resources.metadata;
	else
		_resources.metadata = _savedSceneMetadata;
	RoomHotspotEdits edits(*this);
	// At rest the name row is always copied, and the rope flag picks the rope or no-rope patch.
	// Once the mechanism has moved, the row and the lever patch are applied only when the lever is
	// fitted.
	const uint8 lever = roomFlag(*this, C4::kFlagLeverFitted);
	if (roomFlag(*this, C4::kFlagMechanism) == 0) {
		edits.map(12, 0);
		copyMetadataNameRow();
		if (roomFlag(*this, C4::kFlagRopeTaken) == 0) {
			edits.patch(kRopePatch);
		} else {
			edits.map(9, 3);
			edits.patch(kNoRopePatch);
		}
	} else {
		edits.map(12, 3);
		edits.map(9, 3);
		if (lever != 0) {
			copyMetadataNameRow();
			edits.patch(kLeverPatch);
		}
	}
	// Only bone state 1 (down and not taken) shows the bone patch. States 0 and 2 use the no-bone
	// patch and remap hotspot 11.
	if (roomFlag(*this, C4::kFlagBone) == 1) {
		edits.patch(kBonePatch);
	} else {
		edits.map(11, 0);
		edits.patch(kNoBonePatch);
	}
	finishRoomStateRebuild(*this);
	// Record 85's movement mode is 1 while the mechanism is at rest, and the lever flag once it
	// has moved.
	_hotspotTable.setVerbMovementModeByGlobalRecordIndex(85, roomFlag(*this, C4::kFlagMechanism) == 0 ? 1 : lever);
	return true;
}

// --- Entry ------------------------------------------------------------------------------

void Scene4030::runCustomEntrySequence() {
	if (currentRoomState(*this) == C4::kState4030) {
		setActiveActorPose(kGratePose.x, kGratePose.y, kGratePose.facing, 0);
		setViewportX(kGrateViewport);
		// This overlay exists only so the fade shows the climb's first position.
		// runActorReplacement then plays the climb itself from position 1.
		const bool replaced = _overlayPlayer.begin(kClimbChunk, 8, kGrateClimbDownFrames,
		                                           sizeof(kGrateClimbDownFrames), kSceneStratumTop, true, false);
		_overlayPlayer.setFrame(0);
		drawPlayableComposite();
		presentFrame(nullptr, nullptr, true);
		fadePaletteFromBlack();
		_overlayPlayer.finish(replaced);
		if (roomInterrupted(*this))
			return;
		ActionOverlaySpec spec(kClimbChunk, 8, kGrateClimbDownFrames, sizeof(kGrateClimbDownFrames), kFrameMillis);
		spec.hasStratum = true;
		spec.stratum = kSceneStratumTop;
		spec.startFrame = 1;
		runActorReplacement(spec);
		// The remark plays once, facing 5, and its flag is set only when the line was not
		// interrupted.
		uint8 &remarked = roomFlag(*this, C4::kFlag4030GrateRemark);
		if (roomInterrupted(*this) || remarked != 0)
			return;
		setActiveActorPose(_activeActorX, _activeActorY, 5, 0);
		_activeActorRegion = paletteRegionAt(_activeActorX, _activeActorY);
		drawPlayableComposite();
		presentFrame(nullptr, nullptr, true);
		beginSecondarySpeechLine(1, 0);
		if (!roomInterrupted(*this))
			remarked = 1;
		return;
	}
	setActiveActorPose(kTowerPose.x, kTowerPose.y, kTowerPose.facing, 0);
	setViewportX(kTowerViewport);
	// The arriving clip fades in on its first step. When it could not be loaded or decoded, and
	// the room was not interrupted, the plain room fades in instead.
	if (!runTowerTransitionClip(true) && !roomInterrupted(*this)) {
		drawPlayableComposite();
		presentFrame(nullptr, nullptr, true);
		fadePaletteFromBlack();
	}
	// Redrawn in every case, so the live actor and layers replace the clip's last picture.
	drawPlayableComposite();
	presentFrame(nullptr, nullptr, true);
}

// --- Actions -----------------------------------------------------------------------------------

bool Scene4030::dispatchCustomSceneAction(uint16 actionId) {
	static const RoomRemark kRemarks[] = {{303, 2},  {304, 3},  {305, 4},  {306, 5},  {309, 7},  {310, 8},
	                                      {311, 9},  {312, 10}, {314, 11}, {315, 14}, {317, 14}, {318, 15},
	                                      {320, 16}, {321, 17}, {326, 21}};
	// The remark table is tried first, and only ids missing from it reach the switch.
	if (playRoomRemark(*this, kRemarks, ARRAYSIZE(kRemarks), actionId))
		return true;
	const bool moved = roomFlag(*this, C4::kFlagMechanism) != 0;
	switch (actionId) {
	case 301: {
		// The clip's result does not matter (a missing clip still leaves); a quit or a loaded game does.
		runTowerTransitionClip(false);
		if (!roomInterrupted(*this)) {
			// Set only when the room was not interrupted, as is the state change to kState4040.
			// Action 302 uses this flag to pick its line variant.
			roomFlag(*this, C4::kFlagWentUpTower) = 1;
			setRoomState(*this, C4::kState4040);
		}
		break;
	}
	case 302:
		beginSecondarySpeechLine(0, roomFlag(*this, C4::kFlagWentUpTower));
		break;
	case 307:
		if (moved)
			beginSharedInventorySpeechLine(2, 0);
		else
			beginSecondarySpeechLine(6, 0);
		break;
	case 308:
		if (moved)
			beginSecondarySpeechLine(6, 0);
		else
			beginSharedInventorySpeechLine(5, 0);
		break;
	case 313: {
		BlockingSequence sequence(*this);
		ActionOverlaySpec spec(kClimbChunk, 8, nullptr, 0, kFrameMillis);
		spec.repeatedFrame = 0;
		// The climb-up plays strip 8 of the climb chunk with no frame map. The state is set only
		// when the sequence can finalize, and the demo goes to kState4010Arrival instead of the
		// grate room.
		sequence.actorReplacement(spec);
		if (sequence.canFinalize())
			setRoomState(*this, _engine->isDemo() ? C4::kState4010Arrival : C4::kState4020FromGrate);
		break;
	}
	case 316:
		beginSecondarySpeechLine(15, roomFlag(*this, C4::kFlagBone) != 0 ? 1 : 0);
		break;
	case 319:
		takeRope();
		break;
	case 322:
		beginSecondarySpeechLine(18, roomFlag(*this, C4::kFlagLeverFitted));
		break;
	case 323:
		if (roomFlag(*this, C4::kFlagLeverFitted) == 0)
			beginSharedInventorySpeechLine(2, 0);
		else
			pullLever();
		break;
	case 324:
		if (roomFlag(*this, C4::kFlagBone) == 0) {
			beginSecondarySpeechLine(20, 0);
			if (roomInterrupted(*this))
				break;
			// The reveal runs between the two halves of remark 20, and each later part is skipped
			// after an interruption.
			playBoneRevealAnimation();
			if (!roomInterrupted(*this))
				beginSecondarySpeechLine(20, 1);
		} else {
			beginSharedInventorySpeechLine(16, randomSharedInventorySpeechFrame(1));
		}
		break;
	case 325:
		takeBone();
		break;
	case 327:
		installImprovisedLever();
		break;
	default:
		return false;
	}
	return true;
}

void Scene4030::pullLever() {
	uint8 &mechanism = roomFlag(*this, C4::kFlagMechanism);
	// The flag flips before the animation, so the rebuild afterwards shows the new position. The
	// row comes from the old value and the rope flag: at rest with the rope taken, for example, it
	// is 0 + 1 = 1, images 2, 1, 0.
	const uint8 old = mechanism;
	mechanism = old ? 0 : 1;
	playIronMaidenMechanismAnimation((uint8)((old ? 2 : 0) + roomFlag(*this, C4::kFlagRopeTaken)));
	applySceneStateToHotspotsAndPatches(1);
	uint8 &remarked = roomFlag(*this, C4::kFlagLeverRemark);
	if (roomInterrupted(*this) || remarked != 0)
		return;
	beginSecondarySpeechLine(19, 0);
	if (!roomInterrupted(*this))
		remarked = 1;
}

void Scene4030::takeRope() {
	uint8 &taken = roomFlag(*this, C4::kFlagRopeTaken);
	if (taken != 0) {
		beginSecondarySpeechLine(17, 0);
		return;
	}
	beginSharedInventorySpeechLine(20, randomSharedInventorySpeechFrame(3));
	// The flag is set before the animation, when the sequence can finalize. A hotspot rebuild
	// during the animation, such as one from the scene-state event at position 4, then already
	// counts the rope as taken.
	BlockingSequence sequence(*this);
	if (sequence.canFinalize())
		taken = 1;
	ActionOverlaySpec spec(kRopeTakeChunk, 14, nullptr, 0, kFrameMillis);
	spec.repeatedFrame = 0;
	spec.frameEvents.push_back(sceneStateFrameEvent(4, 4));
	sequence.actorReplacement(spec);
	// A quit or a loaded game gives nothing; a skip still gives the rope.
	if (sequence.canFinalize())
		addInventoryItem(C4::kItemRope);
	sequence.sound(1, 100);
}

void Scene4030::takeBone() {
	uint8 &bone = roomFlag(*this, C4::kFlagBone);
	if (bone != 1) {
		beginSecondarySpeechLine(21, 0);
		return;
	}
	BlockingSequence sequence(*this);
	if (sequence.canFinalize())
		bone = 2;
	ActionOverlaySpec spec(kBoneTakeChunk, 13, nullptr, 0, kFrameMillis);
	spec.repeatedFrame = 0;
	spec.frameEvents.push_back(sceneStateFrameEvent(7, 3));
	sequence.actorReplacement(spec);
	if (sequence.canFinalize())
		addInventoryItem(C4::kItemBone);
	sequence.sound(1, 100);
	if (sequence.canRun())
		beginSharedInventorySpeechLine(20, randomSharedInventorySpeechFrame(3));
}

// --- Sequences -------------------------------------------------------------------------------

uint8 Scene4030::towerClipFrame(uint32 step, uint8 held) {
	// Steps up to held play frames 0 to held, the next 40 steps keep held, and later steps show
	// step - 40. With held 112: step 100 shows frame 100, step 140 stays on 112, and step 218
	// shows 178.
	if (step <= held)
		return (uint8)step;
	if (step <= held + kClipHoldSteps)
		return held;
	return (uint8)MIN<uint32>(step - kClipHoldSteps, 255);
}

void Scene4030::drawTowerTransitionFrame(const Graphics::ManagedSurface &clipSurface) {
	Graphics::ManagedSurface &target = _surfaces.sceneFramebuffer;
	// The blit is limited to the smaller of the two surfaces. The lights and the background and
	// prop layers are drawn over it, so they keep moving during the clip, but the actor is not
	// drawn.
	const Common::Rect whole(0, 0, MIN<int16>(clipSurface.w, target.w), MIN<int16>(clipSurface.h, target.h));
	target.blitFrom(clipSurface, whole, Common::Point(0, 0));
	drawLights(target);
	for (uint32 layer : {kBackgroundLayer, kPropLayer})
		if (const SceneLayerStack::LayerState *state = _layerStack.activeLayer(layer))
			drawResourceSpriteLayer(state->sprite);
}

bool Scene4030::runTowerTransitionClip(bool arriving) {
	const TowerClip &clip = arriving ? kArrivingClip : kLeavingClip;
	Common::Array<byte> data;
	// A missing chunk returns false before anything is drawn.
	if (!loadVariableChunk(clip.chunk, data))
		return false;
	Graphics::ManagedSurface work;
	// Delta frames build on the previous picture, so the work surface starts as the base
	// framebuffer and each frame is decoded once, in order. decoded holds the last frame applied,
	// so the held steps decode nothing.
	work.create(kRoomWidth, kRoomHeight, Graphics::PixelFormat::createFormatCLUT8());
	work.blitFrom(_surfaces.baseFramebuffer);
	int32 decoded = -1;
	for (uint32 step = 0; step <= clip.lastStep && !roomInterrupted(*this); step++) {
		const uint8 frame = towerClipFrame(step, clip.held);
		for (int32 f = decoded + 1; f <= (int32)frame; f++) {
			if (!drawResourceDeltaClipFrame(data, 0, data.size(), clip.frames, (uint8)f, (byte *)work.getPixels(),
			                                work.w, work.h, work.pitch, work.pitch * work.h)) {
				warning("%s failed to decode tower transition chunk %u frame %u", sceneDebugName(), clip.chunk,
				        (uint)f);
				return false;
			}
		}
		decoded = MAX<int32>(decoded, frame);
		drawTowerTransitionFrame(work);
		presentFrame(nullptr, nullptr, true);
		// Only the arriving clip fades in, after its first frame has been shown.
		if (arriving && step == 0)
			fadePaletteFromBlack();
		if (inTable(clip.footsteps, clip.footstepCount, step))
			playActiveActorFootstep();
		// A wait cut short ends the clip early. The result is then still true unless the room was
		// interrupted.
		if (waitDeltaClipFrameMillis(kFrameMillis))
			break;
		// The clip takes over the gameplay tick, so the lights, the prop, the ambient audio and
		// the music cues are advanced here by the same 75 ms.
		advanceBackgroundAnimations(kFrameMillis);
		updateAmbientAudioAndMusicCues(kFrameMillis);
	}
	return !roomInterrupted(*this);
}

void Scene4030::setUpSequenceLayer(uint32 layer, uint32 chunk, uint16 sprite, const uint8 *map, uint32 mapLength,
                                   bool visible) {
	// Points an existing slot at another chunk and sprite. previousImage takes the current image
	// and imageChanged is cleared, so the switch itself is not counted as a frame change. A layer
	// without content stays hidden.
	SceneLayerStack::LayerState *state = _layerStack.activeLayer(layer);
	if (!state)
		return;
	ResourceSpriteLayer &s = state->sprite;
	s.arenaChunk = chunk;
	s.spriteParameter = sprite;
	s.frameMap = map;
	s.frameMapLength = mapLength;
	s.frame = 0;
	s.previousImage = s.image();
	s.imageChanged = false;
	s.visible = visible && s.hasContent();
}

void Scene4030::showSequenceLayerFrame(uint32 layer, uint8 frame) {
	if (SceneLayerStack::LayerState *state = _layerStack.activeLayer(layer)) {
		// Showing the layer and setting its frame together makes a hidden layer appear on the
		// frame it should show.
		state->sprite.visible = state->sprite.hasContent();
		state->sprite.setFrame(frame);
	}
}

void Scene4030::playBoneRevealAnimation() {
	setUpSequenceLayer(kSequenceLayerA, 12, 12, kBoneRevealActorFrames, sizeof(kBoneRevealActorFrames), true);
	setUpSequenceLayer(kSequenceLayerB, 13, 13, kBoneRevealBoneFrames, sizeof(kBoneRevealBoneFrames), false);
	// replacesActor is forced on while layer A shows the actor, and set back to its earlier value
	// afterwards.
	const bool replaced = _overlayPlayer.replacesActor;
	_overlayPlayer.replacesActor = true;
	uint8 &bone = roomFlag(*this, C4::kFlagBone);
	bool down = false;
	// 35 steps of 75 ms each. The bone layer appears at step 22 on frame 1, plays its sample at
	// frame 2 (step 23) and reaches frame 13 at step 34, where the bone state becomes 1 and the
	// hotspots are rebuilt.
	for (uint32 step = 0; step <= 34 && !roomInterrupted(*this); step++) {
		// The actor's strip has no images past its frame map: its last entry stands for them.
		_layerStack.setLayerFrame(kSequenceLayerA, (uint8)MIN<uint32>(step, sizeof(kBoneRevealActorFrames) - 1));
		if (step >= 22) {
			const uint8 frame = (uint8)MIN<uint32>(step - 21, 13);
			showSequenceLayerFrame(kSequenceLayerB, frame);
			if (frame == 2)
				playRoomSample(*this, kBoneSample, kBoneVolume);
			if (frame == 13 && !down) {
				bone = 1;
				down = true;
				applySceneStateToHotspotsAndPatches(3);
			}
		}
		if (waitSceneMillis(kFrameMillis, true))
			break;
	}
	// A skip still brings the bone down; a quit or a loaded game does not.
	if (!down && !roomInterrupted(*this)) {
		bone = 1;
		applySceneStateToHotspotsAndPatches(3);
	}
	clearSceneLayer(kSequenceLayerB);
	clearSceneLayer(kSequenceLayerA);
	_overlayPlayer.replacesActor = replaced;
	drawPlayableComposite();
	presentFrame(nullptr, nullptr, true);
}

void Scene4030::installImprovisedLever() {
	uint8 &lever = roomFlag(*this, C4::kFlagLeverFitted);
	if (!hasInventoryItem(C4::kItemLeverPart)) {
		beginSecondarySpeechLine(18, lever);
		return;
	}
	if (lever != 0) {
		beginSecondarySpeechLine(22, 0);
		return;
	}
	BlockingSequence sequence(*this);
	ActionOverlaySpec spec(19, 12, kImprovisedLeverInstallFrames, sizeof(kImprovisedLeverInstallFrames),
	                       kFrameMillis);
	spec.frameEvents.push_back(blockListFrameEvent(9, kLeverPatch));
	sequence.actorReplacement(spec);
	if (!sequence.canFinalize())
		return;
	lever = 1;
	sequence.framebufferPatch(2);
	removeInventoryItem(C4::kItemLeverPart);
	sequence.sound(1, 100).secondarySpeech(22, 0);
}

void Scene4030::playIronMaidenMechanismAnimation(uint8 variant) {
	// The mask keeps the row index within 0 to 3 whatever the flags hold.
	const uint8 *mechanism = kIronMaidenMechanismFrames[variant & 3];
	setUpSequenceLayer(kSequenceLayerA, 19, 12, kIronMaidenLeverFrames, sizeof(kIronMaidenLeverFrames), true);
	setUpSequenceLayer(kSequenceLayerB, 15, 6, mechanism, 3, false);
	const bool replaced = _overlayPlayer.replacesActor;
	_overlayPlayer.replacesActor = true;
	// 14 steps: the lever layer plays its map positions 0 to 13. From step 6 the mechanism layer
	// shows positions 0, 1 and 2, then holds 2, and its sample starts at step 6.
	for (uint32 step = 0; step <= 13 && !roomInterrupted(*this); step++) {
		_layerStack.setLayerFrame(kSequenceLayerA, (uint8)step);
		if (step >= 6) {
			showSequenceLayerFrame(kSequenceLayerB, (uint8)MIN<uint32>(step - 6, 2));
			if (step == 6)
				playRoomSample(*this, kMechanismSample, 100);
		}
		if (waitSceneMillis(kFrameMillis, true))
			break;
	}
	// Both slots are cleared and the actor replacement is restored even when the loop was cut
	// short.
	clearSceneLayer(kSequenceLayerB);
	clearSceneLayer(kSequenceLayerA);
	_overlayPlayer.replacesActor = replaced;
}

} // namespace Velmora
