/*
 * Runs the paint-can room: the paint can, the wire cut with the tool, and with restored content
 * enabled a lid that must come off first. Flags 243 and 244 hold the state, and
 * applyCustomSceneStateToHotspotsAndPatches turns them into framebuffer patches and palette-mask
 * remaps before reloading the hotspots. Each action plays an arm overlay through a
 * BlockingSequence, sets its flag when the sequence can finalize, and has the patch drawn by an
 * overlay frame event match what the rebuild draws later. Two behind-actor layers loop on their
 * own tracks.
 */
#include "chapter6/scene6040.h"

#include "rooms/blocking_sequence.h"
#include "rooms/room_skeleton.h"
#include "velmora.h"

#include <utility>

namespace Velmora {

namespace {

const uint16 kRoom = 6040;

// Flag 6 must be 1 for the wire to be cut.
const uint16 kFlagToolMode = 6;
const uint16 kFlagFirstRemark = 242;
const uint16 kFlagPaintCan = 243;
// 0 for an untouched lid and wire, 1 once the lid is off, 2 once the wire is cut.
const uint16 kFlagLidAndWire = 244;

const uint8 kItemWire = 95;
const uint8 kItemPaintCan = 96;
const uint8 kItemLidName = 97;

const uint8 kScene6040LidFrames[] = {11, 0, 1, 2, 3, 4, 3, 2, 3, 4, 3, 2, 3, 4, 3, 2, 1, 0, 11};
const uint8 kScene6040WireCutFrames[] = {11, 10, 8, 7, 6, 5, 4, 3, 2, 3, 4, 3, 2,
                                         3,  4,  3, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};

// Arm overlays use chunk 10 at 75 ms and cannot be skipped; a negative patchStep adds no frame
// event, otherwise block list patchChunk is drawn at that step.
ActionOverlaySpec armSpec(const uint8 *frames, uint32 length, int32 patchStep, uint32 patchChunk) {
	ActionOverlaySpec spec(10, 12, frames, length, 75);
	spec.allowSkip = false;
	spec.skipsFinalRedraw = false;
	if (patchStep >= 0)
		spec.frameEvents.push_back(blockListFrameEvent(patchStep, patchChunk));
	return spec;
}

} // namespace

Scene6040::Scene6040(VelmoraEngine *engine) : PlayableScene(engine, chapterRoomConfig(kRoom)) {
	appendSceneLayer(kSceneStratumBehindActor, 12, 2, nullptr, 0, true, 0);
	appendSceneLayer(kSceneStratumBehindActor, 13, 2, nullptr, 0, true, 0);
	// The two layers loop at 500 ms and 625 ms; their track indices stay -1 until appended.
	_layer0TrackIndex = appendLayerLoopTrack(*this, 0, 1, 500);
	_layer1TrackIndex = appendLayerLoopTrack(*this, 1, 1, 625);
}

Scene6040::~Scene6040() {}

void Scene6040::resetLayersAndTracks() {
	_layerStack.resetActiveLayersToDefaults();
	restartLayerLoopTrack(*this, _layer0TrackIndex);
	restartLayerLoopTrack(*this, _layer1TrackIndex);
}

void Scene6040::initializeCustomPreviewState() {
	initializeDefaultPreviewState();
	resetLayersAndTracks();
	setActiveActorPose(370, 450, 2, 0);
}

void Scene6040::drawCustomForegroundComposite(int actorX, int actorY) {
	Graphics::ManagedSurface &composite = _surfaces.sceneFramebuffer;
	// Block list 5 covers the actor only while it stands at y 416 or above; block list 6 is drawn
	// every time.
	if (actorY <= 416)
		drawArenaBlockList(*this, 5, composite);
	drawArenaBlockList(*this, 6, composite);
}

void Scene6040::runCustomEntrySequence() {
	setActiveActorPose(100, 476, 2, 0);
	drawPlayableComposite();
	// A true return ends the entry before the walk.
	if (fadePaletteFromBlack())
		return;
	runEntryPath(100, 476, 2, 370, 450);
	if (roomInterrupted(*this) || roomFlag(*this, kFlagFirstRemark) != 0)
		return;
	beginSecondarySpeechLine(0, 0);
	// The first remark is recorded only when it was heard without interruption, so an interrupted
	// entry plays it again next time.
	if (!roomInterrupted(*this))
		roomFlag(*this, kFlagFirstRemark) = 1;
}

// --- The room's state --------------------------------------------------------------------------

void Scene6040::remap(uint8 from, uint8 to) {
	Common::Array<byte> &working = _surfaces.workingPaletteMask;
	if (_loadedItemColours.size() < 256 || working.size() < 512)
		return;
	// Matches compare against the loaded snapshot, not the working mask, so calls do not chain:
	// remap(10, 10) then remap(11, 0) clears only entries that were loaded as 11.
	for (uint32 i = 0; i < 256; i++)
		if (_loadedItemColours[i] == from)
			working[256 + i] = to;
}

bool Scene6040::applyCustomSceneStateToHotspotsAndPatches(uint8 code) {
	const Common::Array<byte> &loaded = _surfaces.loadedPaletteMask;
	if (loaded.empty() || (code != 1 && code != 2 && code != 0xFF))
		return true;
	// The upper half of the loaded mask (entries 256-511) is copied once and serves every later
	// remap.
	if (_loadedItemColours.empty() && loaded.size() >= 512)
		_loadedItemColours = Common::Array<uint8>(loaded.data() + 256, 256);
	Graphics::ManagedSurface &base = _surfaces.baseFramebuffer;
	// A full rebuild starts from the original framebuffer and mask, while codes 1 and 2 apply
	// their remaps on top of the current working mask.
	if (code == 0xFF) {
		restoreBaseFramebufferFromOriginal();
		_surfaces.workingPaletteMask = loaded;
		rebuildWalkablePaletteMask();
	}
	if (code == 1 || code == 0xFF) {
		// Carrying the can also sets the flag, so the can's patch 8 is drawn and its hotspot items
		// 12 and 9 answer as 5 and 0.
		if (roomFlag(*this, kFlagPaintCan) != 0 || hasInventoryItem(kItemPaintCan)) {
			roomFlag(*this, kFlagPaintCan) = 1;
			drawArenaBlockList(*this, 8, base);
			remap(12, 5);
			remap(9, 0);
		} else {
			remap(12, 9);
		}
	}
	const bool restored = _engine->restoredContentEnabled();
	const uint8 lidAndWire = roomFlag(*this, kFlagLidAndWire);
	if (code == 2 || code == 0xFF) {
		// With restored content and the lid untouched, item 10 answers as 11, the lid named and
		// handled below; otherwise patch 9 or 7 is drawn for flag 0-1 or 2.
		if (lidAndWire == 0 && restored) {
			remap(10, 11);
		} else if (lidAndWire <= 1) {
			drawArenaBlockList(*this, 9, base);
			remap(10, 10);
			remap(11, 0);
		} else if (lidAndWire == 2) {
			drawArenaBlockList(*this, 7, base);
			remap(10, 0);
			remap(11, 0);
		}
	}
	_hotspotTable.load(_surfaces.workingPaletteMask, _resources.metadata, _textStore.stageSmallRows());
	// The lid hotspot sends record 92 to action 317 and record 93 to action 316, the lid removal.
	if (restored && lidAndWire == 0) {
		_hotspotTable.setItemName(11, inventoryItemName(0, kItemLidName));
		_hotspotTable.setVerbActionHandlerByGlobalRecordIndex(92, 317);
		_hotspotTable.setVerbActionHandlerByGlobalRecordIndex(93, 316);
		_hotspotTable.setVerbMovementModeByGlobalRecordIndex(93, 1);
	}
	return true;
}

AmbientAudioProfile Scene6040::ambientAudioProfile() const {
	return chapterRoomAmbientProfile(kRoom);
}

// --- Actions ----------------------------------------------------------------------------------

void Scene6040::runPaintCanPickup() {
	// A second pickup gives the generic reply 6.
	if (roomFlag(*this, kFlagPaintCan) != 0 || hasInventoryItem(kItemPaintCan)) {
		dispatchGenericSceneAction(6);
		return;
	}
	ActionOverlaySpec reach(11, 10, nullptr, 0, 75);
	reach.startsWithLastFrame = true;
	reach.allowSkip = false;
	reach.skipsFinalRedraw = false;
	// Block list 8 at step 5 is the same patch the state rebuild draws for the can.
	reach.frameEvents.push_back(blockListFrameEvent(5, 8));
	BlockingSequence sequence(*this);
	sequence.actorReplacement(reach);
	if (sequence.canFinalize())
		roomFlag(*this, kFlagPaintCan) = 1;
	// The code passed to framebufferPatch matches the part of the state rebuild it concerns: 1 for
	// the can, 2 for lid and wire.
	sequence.framebufferPatch(1);
	sequence.refresh();
	if (!sequence.running())
		return;
	addInventoryItem(kItemPaintCan);
	playRoomSample(*this, 1, 100);
	dispatchGenericSceneAction(21);
}

void Scene6040::runCutWireWithTool() {
	const uint8 lidAndWire = roomFlag(*this, kFlagLidAndWire);
	if (lidAndWire == 2 || hasInventoryItem(kItemWire)) {
		dispatchGenericSceneAction(6);
		return;
	}
	// Without tool mode 1, or with restored content while the lid is still on, the cut is refused
	// with generic reply 2.
	if (roomFlag(*this, kFlagToolMode) != 1 || (lidAndWire == 0 && _engine->restoredContentEnabled())) {
		dispatchGenericSceneAction(2);
		return;
	}
	BlockingSequence sequence(*this);
	sequence.secondarySpeech(12, 0).actorReplacement(
	    armSpec(kScene6040WireCutFrames, sizeof(kScene6040WireCutFrames), 19, 7));
	if (sequence.canFinalize())
		roomFlag(*this, kFlagLidAndWire) = 2;
	sequence.framebufferPatch(2);
	sequence.refresh();
	if (!sequence.running())
		return;
	addInventoryItem(kItemWire);
	playRoomSample(*this, 1, 100);
}

void Scene6040::runLidRemoval() {
	if (!_engine->restoredContentEnabled() || roomFlag(*this, kFlagLidAndWire) != 0)
		return;
	BlockingSequence sequence(*this);
	SceneTextStore lidStage(_textStore);
	// If stage 207 does not load the line is skipped but the lid still comes off.
	if (lidStage.loadStage("RESOURCE.003", sceneDebugName(), 207)) {
		// The line comes from a shared stage: its tables stand in for the room's for this one step.
		std::swap(_textStore, lidStage);
		sequence.secondarySpeech(3, 0);
		std::swap(_textStore, lidStage);
	}
	// Patch 9 at step 13 is the lid drawn for flag 0-1.
	sequence.actorReplacement(armSpec(kScene6040LidFrames, sizeof(kScene6040LidFrames), 13, 9));
	if (sequence.canFinalize())
		roomFlag(*this, kFlagLidAndWire) = 1;
	sequence.framebufferPatch(2);
}

bool Scene6040::dispatchCustomSceneAction(uint16 actionId) {
	switch (actionId) {
	case 301:
		setRoomState(*this, 6012);
		return true;
	case 310:
		runPaintCanPickup();
		return true;
	case 312: {
		BlockingSequence sequence(*this);
		sequence.actorReplacement(armSpec(kScene6040LidFrames, sizeof(kScene6040LidFrames), -1, 0))
		    .secondarySpeech(10, 0);
		return true;
	}
	case 315:
		runCutWireWithTool();
		return true;
	case 316:
		runLidRemoval();
		return true;
	case 317:
		// The lid remark plays only while the lid it belongs to is in place.
		if (_engine->restoredContentEnabled() && roomFlag(*this, kFlagLidAndWire) == 0)
			beginStaticSecondarySpeechLine(28, 1);
		return true;
	default:
		break;
	}
	static const RoomRemark kRemarks[] = {{302, 1}, {303, 2}, {304, 3}, {305, 4}, {306, 5},
	                                      {307, 6}, {308, 7}, {309, 8}, {311, 9}, {313, 11}, {314, 12}};
	return playRoomRemark(*this, kRemarks, ARRAYSIZE(kRemarks), actionId);
}

} // namespace Velmora
