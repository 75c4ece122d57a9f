/*
 * Runs room 3020: a windmill layer behind the actor, a mace pickup, and exits to rooms 3010 and
 * 3030. How the room is entered depends on the room state. In the arrival state, which room 3030
 * sets after its departure clip, the actor is posed at the arrival point and a 67-frame
 * strip-sprite clip plays. The chapter flag kFlagMaceTaken is read by the hotspot rebuild, the
 * foreground choice and the pickup action. The walkable mask is rebuilt with regions 2 and 3
 * blocked both when the loop is prepared and after each hotspot rebuild.
 */
#include "chapter3/scene3020.h"

#include "chapter3/chapter3_state.h"
#include "chapter3/windmill_layer.h"
#include "chunk_image.h"
#include "rooms/room_skeleton.h"
#include "velmora.h"

namespace Velmora {

namespace {

const uint16 kRoom = 3020;

const uint32 kWindmillLayer = 0;
const uint32 kWindmillChunk = 7;
const uint32 kWindmillFrameMillis = 150;

const uint32 kLowerForegroundChunk = 5;
const uint32 kUpperForegroundWithoutMace = 6;
const uint32 kUpperForegroundWithMace = 10;
const int kForegroundSplitY = 293;
const uint32 kMacePatchChunk = 8;
const uint8 kMaceHotspotItem = 2;

const uint32 kPickupChunk = 9;
const uint32 kPickupStrip = 14;
const int32 kPickupPatchStep = 7;
const uint32 kPickupFrameMillis = 75;
const uint16 kPickupSample = 1;
const uint8 kEffectVolume = 100;

const uint32 kArrivalClipChunk = 12;
const uint8 kArrivalClipFrames = 67;
const uint32 kArrivalClipFrameMillis = 75;
const int kArrivalX = 317, kArrivalY = 312;
const int kDefaultX = 207, kDefaultY = 338;
const uint8 kFacing = 4;

const uint8 kBlockedRegions[] = {2, 3};
const uint8 kStairsRegion = 3;
const int kStairsFacing = 1;

const uint8 kWindmillSample = 11;
const uint8 kWindmillVolume = 30;

const uint16 kSharedLookAction = 144;
const uint16 kSharedLookLine = 133;

const RoomRemark kRemarks[] = {
	{302, 0}, {305, 1}, {306, 2}, {307, 3}, {308, 4}, {309, 5},
	{310, 6}, {311, 7}, {312, 8}, {313, 9}, {314, 10},
};

} // namespace

// The windmill is the only layer added here, so it is layer 0. The returned track index is kept
// for the reset and for the per-tick follow call.
Scene3020::Scene3020(VelmoraEngine *engine) : PlayableScene(engine, chapterRoomConfig(kRoom)) {
	appendSceneLayer(kSceneStratumBehindActor, kWindmillChunk, WindmillLayer::kFrames, nullptr, 0, true, 0);
	_windmillTrackIndex = WindmillLayer::appendTrack(*this, kWindmillLayer, WindmillLayer::kFrames, kWindmillFrameMillis);
}

Scene3020::~Scene3020() {}

AmbientAudioProfile Scene3020::ambientAudioProfile() const {
	return WindmillLayer::ambientProfile(*this, kRoom, kWindmillSample, kWindmillVolume);
}

void Scene3020::resetAnimationLayers() {
	_layerStack.resetActiveLayersToDefaults();
	WindmillLayer::resetTrack(*this, _windmillTrackIndex, kWindmillLayer, 0);
}

// In the arrival state the actor is posed at (317, 312); in any other state at (207, 338). The
// region is looked up from that same point.
void Scene3020::initializeCustomPreviewState() {
	initializeDefaultPreviewState();
	resetAnimationLayers();
	const bool arrival = currentRoomState(*this) == Chapter3::kState3020Arrival;
	const int x = arrival ? kArrivalX : kDefaultX, y = arrival ? kArrivalY : kDefaultY;
	setActiveActorPose(x, y, kFacing, 0);
	_activeActorRegion = paletteRegionAt(x, y);
}

// Any walkable entry equal to region 2 or 3 is set to 0, which leaves those regions out of the
// mask built from the palette.
void Scene3020::rebuildWalkableMask() {
	rebuildWalkablePaletteMask();
	for (byte &entry : _surfaces.walkableMask)
		for (uint8 blocked : kBlockedRegions)
			if (entry == blocked)
				entry = 0;
}

void Scene3020::prepareCustomGameplayLoop() {
	resetAnimationLayers();
	rebuildWalkableMask();
}

void Scene3020::advanceCustomGameplayLoop(uint32 elapsedMs) {
	WindmillLayer::followFlag(*this, _windmillTrackIndex);
}

// Only codes 0, 1 and 0xFF rebuild; any other code, or a failed begin, returns true with nothing
// changed. Once the mace is taken, patch chunk 8 is drawn into the base image and hotspot item 2
// is remapped to 0.
bool Scene3020::applyCustomSceneStateToHotspotsAndPatches(uint8 code) {
	if (code != 0 && code != 1 && code != 0xFF)
		return true;
	if (!beginRoomStateRebuild(*this))
		return true;
	if (roomFlag(*this, Chapter3::kFlagMaceTaken) != 0) {
		drawArenaBlockList(*this, kMacePatchChunk, _surfaces.baseFramebuffer);
		remapRoomHotspotItems(*this, [](uint8 item) { return item == kMaceHotspotItem ? (uint8)0 : item; });
	}
	finishRoomStateRebuild(*this);
	// This runs after the rebuild finishes, so the blocked regions are applied to the final mask.
	rebuildWalkableMask();
	return true;
}

// Above y 293 the upper foreground is chosen by the mace flag: chunk 6 once the mace is taken,
// chunk 10 before. At or below y 293 chunk 5 is drawn, as at the default y of 338.
void Scene3020::drawCustomForegroundComposite(int actorX, int actorY) {
	uint32 chunk = kLowerForegroundChunk;
	if (actorY < kForegroundSplitY)
		chunk = roomFlag(*this, Chapter3::kFlagMaceTaken) != 0 ? kUpperForegroundWithoutMace : kUpperForegroundWithMace;
	drawArenaBlockList(*this, chunk, _surfaces.sceneFramebuffer);
}

bool Scene3020::customizeRouteFinal(uint8 currentRegion, uint8 targetRegion, const ActorPathBuildState &state,
                                    int targetX, int targetY, int &requestedFacing, bool &restoreStepDeltas) {
	if (currentRegion != kStairsRegion)
		return false;
	requestedFacing = kStairsFacing;
	return true;
}

// The plain state walks the actor in from (255, 265) to the default pose. The arrival state does
// no walking and plays the clip instead.
void Scene3020::runCustomEntrySequence() {
	switch (currentRoomState(*this)) {
	case Chapter3::kState3020:
		runEntryPath(255, 265, kFacing, kDefaultX, kDefaultY);
		break;
	case Chapter3::kState3020Arrival:
		setActiveActorPose(kArrivalX, kArrivalY, kFacing, 0);
		runDescriptorTransitionClip();
		break;
	default:
		PlayableScene::runCustomEntrySequence();
		break;
	}
}

// Frames 0 to 66 play 75 ms apart, about 5 s in all. Each frame restores the base image, redraws
// the behind-actor layers and draws the clip frame on top. If the chunk fails to load, nothing
// plays.
void Scene3020::runDescriptorTransitionClip() {
	Common::Array<byte> clip;
	if (!loadVariableChunk(kArrivalClipChunk, clip))
		return;
	auto draw = [&](uint8 frame) {
		copyBaseFramebufferToSceneFramebuffer();
		drawLayerStack(kSceneStratumBehindActor);
		drawStripSpriteFrame(clip, 0, 0, kArrivalClipFrames, frame, _surfaces.sceneFramebuffer, 0);
	};
	WindmillLayer::FrameRenderer<decltype(draw)> renderer(draw);
	playTransitionFrames(renderer, 0, kArrivalClipFrames - 1, kArrivalClipFrameMillis, kTransitionFrameLatestOnly,
	                     true);
}

bool Scene3020::dispatchCustomSceneAction(uint16 actionId) {
	if (playRoomRemark(*this, kRemarks, ARRAYSIZE(kRemarks), actionId))
		return true;
	switch (actionId) {
	case kSharedLookAction:
		beginStaticSecondarySpeechLine(kSharedLookLine, 0);
		return true;
	case 301:
		setRoomState(*this, Chapter3::kState3010FromRight);
		return true;
	case 303:
		runPickupMace();
		return true;
	case 304:
		setRoomState(*this, Chapter3::kState3030);
		return true;
	default:
		return false;
	}
}

void Scene3020::runPickupMace() {
	if (roomFlag(*this, Chapter3::kFlagMaceTaken) != 0) {
		beginSecondarySpeechLine(1, 0);
		return;
	}
	ActionOverlaySpec spec(kPickupChunk, kPickupStrip, nullptr, 0, kPickupFrameMillis);
	spec.repeatedFrame = 0;
	spec.frameEvents.push_back(blockListFrameEvent(kPickupPatchStep, kMacePatchChunk));
	runActorReplacement(spec);
	// A skip still takes the mace; a quit or a loaded game takes nothing.
	if (roomInterrupted(*this))
		return;
	// The flag is set before the code 1 rebuild so that the rebuild draws the patch and drops the
	// hotspot.
	roomFlag(*this, Chapter3::kFlagMaceTaken) = 1;
	applySceneStateToHotspotsAndPatches(1);
	addInventoryItem(Chapter3::kItemMace);
	playRoomSample(*this, kPickupSample, kEffectVolume);
}

} // namespace Velmora
