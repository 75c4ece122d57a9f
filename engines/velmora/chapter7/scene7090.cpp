#include "chapter7/scene7090.h"

#include "common/endian.h"

#include "rooms/blocking_sequence.h"
#include "rooms/room_skeleton.h"
#include "velmora.h"

#include <cstring>

namespace Velmora {

namespace {

const uint16 kRoom = 7090;
const SceneActorPose kPose{477, 257, 2};
const SceneActorPose kLookAroundPose{477, 257, 4};
const SceneActorPose kActionSpot{718, 283, 5};
const SceneActorPose kAfterActionSpot{641, 269, 5};

const uint16 kFlagSwitch = 378;
const uint16 kFlagHannoverSpoke = 379;
const uint16 kFlagFirstVisitRemark = 397;
const uint16 kFlagActionDone = 398;
const uint8 kSwitchThirdPosition = 2;

const uint32 kUpperForegroundChunk = 5;
const uint32 kForegroundChunk = 6;
const uint32 kTransientPatchChunk = 7;
const uint32 kDonePatchChunk = 8;
const uint32 kExitChunk = 9;
const uint32 kActionChunk = 10;
const int kUpperForegroundMaxY = 305;

const uint16 kEntrySample = 4;
const uint16 kDoorSample = 3;
const uint16 kActionSample = 27;
const int32 kActionSampleStep = 3;
const int32 kActionSampleStopStep = 18;
const uint16 kWayBackState = 7072;
const uint16 kActionLine = 10;
const uint8 kSceneStateAction = 1;

/** The colour-to-item map by loaded item: before and after the action. */
struct HotspotRemap {
	uint8 loaded;
	uint8 before;
	uint8 after;
};
// Before the action, items 10 and 12 map to item 8 while 9 and 11 map to 2 and 0. Afterwards 9 and
// 11 map to 8, and 10 and 12 map to 2 and 0.
const HotspotRemap kHotspotRemaps[] = {{9, 2, 8}, {10, 8, 2}, {11, 0, 8}, {12, 8, 0}};

/** Hotspot item 8's walk-to and facing points in the metadata, before and after the action. */
struct MetadataPoint {
	uint32 offset;
	int16 before[2];
	int16 after[2];
};
const uint8 kMovedItem = 8;
// Each hotspot item owns four bytes in a point table, x then y, so item 8's entries sit 32 bytes
// past each table's start.
const MetadataPoint kItem8Points[] = {
	{SceneHotspotTable::kMetadataWalkTo + 4 * kMovedItem, {581, 287}, {508, 272}},
	{SceneHotspotTable::kMetadataFacePoints + 4 * kMovedItem, {648, 168}, {570, 150}}};
/** Item 8's verb record that acts where the actor stands once the action is done. */
const uint32 kItem8VerbRecord = kMovedItem * 8 + 5;

/** The actor's green and blue lose a quarter here: colours 208 to 232 of the room palette. */
const uint32 kActorColourBytes = 75;
const uint32 kActorPaletteStart = 624;

// Each overlay built here runs without a frame list, at 75 ms a step.
ActionOverlaySpec overlay(uint32 chunk, uint32 images) {
	return ActionOverlaySpec(chunk, images, nullptr, 0, 75);
}

} // namespace

Scene7090::Scene7090(VelmoraEngine *engine)
    : PlayableScene(engine, PlayableSceneConfig(kRoom, SceneResourceLayout{11, 5, 10}, SceneViewport{104, 104, 104},
                                                kPose)) {}

Scene7090::~Scene7090() {}

void Scene7090::initializeCustomPreviewState() {
	initializeDefaultPreviewState();
	// A preview starts without the action's patch behind the actor.
	_transientPatchVisible = false;
	setActiveActorPose(kPose.x, kPose.y, kPose.facing, 0);

	Common::Array<byte> &base = _surfaces.actorBaseColours;
	Common::Array<byte> &palette = _surfaces.workingPalette;
	// Both arrays must hold the range touched below; if either is shorter, the colours stay as
	// loaded.
	if (base.size() < kActorColourBytes || palette.size() < kActorPaletteStart + kActorColourBytes)
		return;
	// Steps through one RGB triplet at a time. Green and blue lose a quarter rounded down, so 63
	// becomes 63 - 15 = 48 and 2 stays 2 - 0 = 2; red is kept.
	for (uint32 i = 0; i < kActorColourBytes; i += 3) {
		base[i + 1] = (byte)(base[i + 1] - base[i + 1] / 4);
		base[i + 2] = (byte)(base[i + 2] - base[i + 2] / 4);
	}
	// The changed base colours are copied into the working palette, and the presentation palette
	// is marked stale so the next frame uses them.
	memcpy(&palette[kActorPaletteStart], base.data(), kActorColourBytes);
	invalidatePresentationPalette();
}

void Scene7090::drawCustomBackgroundComposite(int, int) {
	if (_transientPatchVisible)
		drawArenaBlockList(*this, kTransientPatchChunk, _surfaces.sceneFramebuffer);
}

void Scene7090::drawCustomForegroundComposite(int, int) {
	// Chunk 5 is drawn only while the actor's y is at most 305, e.g. at 257 for the entry pose but
	// not at 310. Chunk 6 is drawn every time.
	if (_activeActorY <= kUpperForegroundMaxY)
		drawArenaBlockList(*this, kUpperForegroundChunk, _surfaces.sceneFramebuffer);
	drawArenaBlockList(*this, kForegroundChunk, _surfaces.sceneFramebuffer);
}

void Scene7090::runCustomEntrySequence() {
	BlockingSequence sequence(*this);
	sequence.sound(kEntrySample, 100);
	setActiveActorPose(kPose.x, kPose.y, kPose.facing, 0);
	drawPlayableComposite();
	presentFrame(nullptr, nullptr, true);
	if (roomFlag(*this, kFlagFirstVisitRemark) != 0)
		return;
	// First visit only: the actor turns on the spot to face 4 and that pose and cel are kept. The
	// actor then turns back to face 2 for the remark and afterwards returns to the kept pose.
	sequence.actorPath(kLookAroundPose, 0, false);
	const SceneActorPose lookedAround{_activeActorX, _activeActorY, _activeActorFacing};
	const uint8 cel = _activeActorCel;
	sequence.actorPose(kPose, 0).secondarySpeech(0, 0).actorPose(lookedAround, cel);
	// The flag is set only if the whole look-around ran, so an interrupted one leaves flag 397
	// clear.
	if (sequence.canFinalize())
		roomFlag(*this, kFlagFirstVisitRemark) = 1;
}

bool Scene7090::dispatchCustomSceneAction(uint16 actionId) {
	if (actionId >= 302 && actionId <= 310) {
		beginSecondarySpeechLine(actionId - 301, 0);
		return true;
	}
	switch (actionId) {
	case 301:
		handleBackToG07();
		return true;
	case 311:
		handleGatedAction();
		return true;
	default:
		return false;
	}
}

void Scene7090::handleBackToG07() {
	BlockingSequence sequence(*this);
	sequence.actorReplacement(overlay(kExitChunk, 4)).sound(kDoorSample, 100);
	if (sequence.canFinalize())
		setRoomState(*this, kWayBackState);
}

void Scene7090::handleGatedAction() {
	if (roomFlag(*this, kFlagActionDone) != 0) {
		beginSecondarySpeechLine(kActionLine, 3);
		return;
	}
	if (roomFlag(*this, kFlagHannoverSpoke) == 0) {
		beginSecondarySpeechLine(kActionLine, 0);
		return;
	}
	BlockingSequence sequence(*this);
	// Variant 1 is said, then the actor walks to the action spot. The patch behind the actor
	// appears only if that walk finished.
	sequence.secondarySpeech(kActionLine, 1).actorPath(kActionSpot, 0, false);
	if (sequence.canFinalize())
		_transientPatchVisible = true;
	ActionOverlaySpec spec = overlay(kActionChunk, 22);
	// Sample 27 starts at step 3 of the 22-image overlay and is stopped at step 18.
	spec.frameEvents.push_back(sampleFrameEvent(kActionSampleStep, kActionSample, 100, false));
	spec.frameEvents.push_back(stopSoundFrameEvent(kActionSampleStopStep));
	sequence.actorReplacement(spec);
	if (!sequence.canFinalize())
		return;
	// The patch is hidden and both flags set before the scene-state patch, because the rebuild for
	// code 1 reads flag 398 to choose the done patches and remaps.
	_transientPatchVisible = false;
	roomFlag(*this, kFlagActionDone) = 1;
	roomFlag(*this, kFlagSwitch) = kSwitchThirdPosition;
	sequence.framebufferPatch(kSceneStateAction).actorPath(kAfterActionSpot, 0, false).secondarySpeech(kActionLine, 2);
}

bool Scene7090::applyCustomSceneStateToHotspotsAndPatches(uint8 code) {
	// Codes other than 1 and 255 leave the room as it is.
	if (code != kSceneStateAction && code != 255)
		return true;
	if (!beginRoomStateRebuild(*this))
		return true;
	const bool done = roomFlag(*this, kFlagActionDone) != 0;
	RoomHotspotEdits edits(*this);
	if (done) {
		edits.patch(kTransientPatchChunk);
		edits.patch(kDonePatchChunk);
	}
	for (const HotspotRemap &remap : kHotspotRemaps)
		edits.take(remap.loaded, done ? remap.after : remap.before);

	// Each point is patched only where the metadata reaches past it.
	Common::Array<byte> &metadata = _resources.metadata;
	for (const MetadataPoint &point : kItem8Points) {
		// The loop stops at the first point whose four bytes do not fit, and the points after it
		// keep their loaded values too.
		if (metadata.size() <= point.offset + 3)
			break;
		const int16 *xy = done ? point.after : point.before;
		// Coordinates are stored as little-endian 16-bit words with the signed value cast
		// unchanged, e.g. 581 becomes the bytes 0x45 0x02.
		WRITE_LE_UINT16(&metadata[point.offset], (uint16)xy[0]);
		WRITE_LE_UINT16(&metadata[point.offset + 2], (uint16)xy[1]);
	}
	finishRoomStateRebuild(*this);
	// Once the action is done, item 8's verb record 69 (8 x 8 + 5) gets movement mode 0. This is
	// set after the rebuild has finished.
	if (done)
		_hotspotTable.setVerbMovementModeByGlobalRecordIndex(kItem8VerbRecord, 0);
	return true;
}

AmbientAudioProfile Scene7090::ambientAudioProfile() const {
	return createLoopingAmbientAudioProfile(50);
}

} // namespace Velmora
