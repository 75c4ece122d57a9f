/*
 * Runs the chapter-3 room 3070. The constructor registers the left-figure, right-figure and
 * creature layers. The state rebuild turns the door, object, creature and object-taken room flags
 * into chunk patches and hotspot edits. Each frame, drawCustomComposite reads three member flags,
 * which the scripted sequences set and clear, and draws either the two interlude figures alone or
 * the room with the creature, the actor and depth-sorted foreground blocks. The route hooks look
 * up kRouteRules to overwrite one facing's step widths and pick a facing.
 * dispatchCustomSceneAction tries the remark table first, then its own switch, then the
 * serum-ingredient table.
 */
#include "chapter3/scene3070.h"

#include "chapter3/chapter3_rooms.h"
#include "chapter3/chapter3_state.h"
#include "chapter3/scene3070_tables.h"
#include "rooms/blocking_sequence.h"
#include "rooms/room_skeleton.h"
#include "velmora.h"

namespace Velmora {

using namespace Scene3070Tables;

namespace {

const uint16 kRoom = 3070;

// Indices into the nine-frame door strip: 0, 1, 2 and back down, with frame 8 first and last, so
// the overlay starts and ends on the same cel. Opening and closing play the same table.
const uint8 kDoorFrames[] = {8, 0, 1, 2, 2, 1, 0, 8};
const uint32 kDoorStripChunk = 9;
const uint32 kDoorStripFrames = 9;
// The state rebuild patches chunk 7 while the door flag is set and chunk 8 otherwise.
const uint32 kOpenDoorChunk = 7, kClosedDoorChunk = 8;
// Both are patched whenever the creature flag is nonzero; with it zero, the table hotspot is
// edited instead.
const uint32 kTableChunks[] = {18, 17};
// Foreground block lists that drawForegroundBlocks draws over the actor.
const uint32 kUpperForeground = 5, kMiddleForeground = 6, kTableForeground = 19;
// An actor y below 318 draws both the upper and middle blocks, below 377 only the middle one, and
// 377 or more neither; y = 350 draws just the middle block.
const int kUpperForegroundEnd = 318, kMiddleForegroundEnd = 377;
// The table block needs a region of 6 or above.
const uint8 kTableForegroundRegion = 6;

enum Item : uint8 { kClosedDoorItem = 8, kObjectItem = 9, kTableItem = 10, kStoolItem = 6 };
// Replaces only the walk-to point of the stool's action target after each rebuild; its face point
// is kept.
const ScenePoint kStoolWalkTo = {167, 448};

const uint8 kAmbientSample = 24;
const uint8 kAmbientVolume = 120;

const int kDefaultX = 575, kDefaultY = 402;
// Where the actor stands after returning in either branch state; the body-assembly walk uses the
// same point with facing 5.
const int kTableX = 586, kTableY = 317;
const uint8 kFacing = 5;

// The step widths the route hooks lay over one facing.
const uint8 kRouteSteps[12] = {4, 1, 1, 2, 2, 2, 5, 1, 0, 0, 3, 2};
const uint8 kNoTable = 0xFF;

// Rules are matched on the exact (current, next) region pair and the first match wins.
// Final-segment rules carry next = kNoTable, so they never match a segment between two real
// regions.
struct RouteRule {
	uint8 current, next; ///< next kNoTable: the final segment
	uint8 tableFacing;   ///< kNoTable: the table is left alone
	uint8 facing;
};
// For example, a segment from region 3 to 2 copies kRouteSteps into step deltas 48 to 59 (facing 4
// times 12) and requests facing 4. Region 5 to 6 leaves the deltas alone and requests facing 1.
const RouteRule kRouteRules[] = {
    {3, 2, 4, 4}, {4, 5, 5, 5}, {5, 6, kNoTable, 1}, {6, 5, kNoTable, 2}, {5, 4, kNoTable, 4}, {4, 2, 2, 2},
    {3, kNoTable, 1, 1}, {4, kNoTable, 5, 5}, {6, kNoTable, kNoTable, 5},
};

const uint16 kSharedOpenAction = 20, kSharedCloseAction = 12;
const uint16 kPickupSample = 1;
const uint8 kEffectVolume = 100;

const RoomRemark kRemarks[] = {{302, 1}, {303, 2}, {305, 4}, {306, 5}, {307, 6}, {308, 7},
                               {313, 9}, {314, 10}, {315, 11}, {324, 24}};

// Writes the twelve kRouteSteps widths over the block of the path controller's step deltas that
// belongs to rule.tableFacing, then hands back the rule's facing. Every match sets restore to
// true, including rules that edit nothing. With no match it returns false and leaves both output
// arguments as they were.
bool applyRouteRule(PlayableScene &scene, uint8 current, uint8 next, int &requestedFacing, bool &restore) {
	for (const RouteRule &rule : kRouteRules) {
		if (rule.current != current || rule.next != next)
			continue;
		if (rule.tableFacing != kNoTable) {
			Common::Array<uint8> &live = scene.pathController().stepDeltas();
			// The size check keeps a short array from being overrun: with tableFacing 5 and 66
			// deltas, only entries 60 to 65 are written.
			for (uint32 i = 0; i < 12 && rule.tableFacing * 12u + i < live.size(); i++)
				live[rule.tableFacing * 12u + i] = kRouteSteps[i];
		}
		requestedFacing = rule.facing;
		restore = true;
		return true;
	}
	return false;
}

} // namespace

// The layers are appended in the order of the Layer values 0, 1 and 2, by which the rest of the
// room addresses them; each size comes from its frame table.
Scene3070::Scene3070(VelmoraEngine *engine) : PlayableScene(engine, chapterRoomConfig(kRoom)) {
	appendSceneLayer(kSceneStratumTop, 36, 26, kLeftFigureFrames, sizeof(kLeftFigureFrames), false, 0);
	appendSceneLayer(kSceneStratumTop, 35, 32, kRightFigureFrames, sizeof(kRightFigureFrames), false, 0);
	appendSceneLayer(kSceneStratumBehindActor, 22, 21, kCreatureFrames, sizeof(kCreatureFrames), false, 0);
}

Scene3070::~Scene3070() {}

// Chunks 24 to 34 inclusive are skipped; 23 and 35 are loaded.
bool Scene3070::shouldLoadArenaChunk(uint32 chunk) const {
	return chunk < kFirstUnloadedChunk || chunk > kLastUnloadedChunk;
}

AmbientAudioProfile Scene3070::ambientAudioProfile() const {
	AmbientAudioProfile profile;
	profile.periodMs = 250;
	profile.soundMode = AmbientAudioProfile::kLoopingSound;
	profile.loopingSample = kAmbientSample;
	profile.soundVolume = kAmbientVolume;
	return profile;
}

// During the interlude, neither the ambient loop nor the music cues advance.
void Scene3070::advanceAmbientAudio(uint32 elapsedMs) {
	if (!_interludeActive)
		updateAmbientAudioAndMusicCues(elapsedMs);
}

// The creature layer talks from frame 49. The two figures talk from 0, or from 11 once the
// interlude's second pose has begun.
uint8 Scene3070::primarySpeechAnimationBaseFrame(uint8 group) const {
	if (group == kCreatureLayer)
		return kCreatureTalkFrame;
	return _interludeSecondPose ? kFigureSecondPose : 0;
}

void Scene3070::setPrimarySpeechAnimationFrame(uint8 group, uint8 frame) {
	// Groups above the creature layer are ignored.
	if (group <= kCreatureLayer)
		_layerStack.setLayerFrame(group, frame);
}

// Runs before both preview and the gameplay loop, so neither starts with interlude or
// creature-layer drawing still switched on. It ends with a full rebuild under code 0xFF.
void Scene3070::resetLayersAndMembers() {
	_layerStack.resetActiveLayersToDefaults();
	_interludeActive = false;
	_interludeSecondPose = false;
	_creatureLayerShown = false;
	applySceneStateToHotspotsAndPatches(0xFF);
}

void Scene3070::initializeCustomPreviewState() {
	initializeDefaultPreviewState();
	resetLayersAndMembers();
	const uint16 state = currentRoomState(*this);
	// Both branch-return states start the actor at the table instead of the default spot.
	const bool returned = state == Chapter3::kState3070AfterLongBranch || state == Chapter3::kState3070AfterShortBranch;
	const int x = returned ? kTableX : kDefaultX, y = returned ? kTableY : kDefaultY;
	setActiveActorPose(x, y, kFacing, 0);
	_activeActorRegion = paletteRegionAt(x, y);
}

void Scene3070::prepareCustomGameplayLoop() {
	resetLayersAndMembers();
}

bool Scene3070::applyCustomSceneStateToHotspotsAndPatches(uint8 code) {
	// Only codes 1, 2, 5 and 0xFF rebuild the room; any other code is reported as handled and
	// changes nothing.
	if (code != 1 && code != 2 && code != 5 && code != 0xFF)
		return true;
	if (!beginRoomStateRebuild(*this))
		return true;
	RoomHotspotEdits edits(*this);
	const bool doorOpen = roomFlag(*this, Chapter3::kFlag3070DoorOpen) != 0;
	const uint8 object = roomFlag(*this, Chapter3::kFlag3070Object);
	edits.patch(doorOpen ? kOpenDoorChunk : kClosedDoorChunk);
	// The object item is given kObjectItem only when the door is open and the object flag is 1;
	// every other state passes kClosedDoorItem.
	edits.take(kObjectItem, doorOpen && object == 1 ? kObjectItem : kClosedDoorItem);
	if (roomFlag(*this, Chapter3::kFlagCreature) == 0) {
		edits.take(kTableItem, 0);
	} else {
		for (uint32 chunk : kTableChunks)
			edits.patch(chunk);
	}
	// Applied after the door choice, so an object already taken, or one with flag value 2, ends
	// with 0 whatever the door shows.
	if (object == 2 || roomFlag(*this, Chapter3::kFlag3070ObjectTaken) != 0)
		edits.take(kObjectItem, 0);
	finishRoomStateRebuild(*this);
	// Done after the rebuild has finished, on every rebuild.
	const SceneActionTarget stool = _hotspotTable.actionTarget(kStoolItem);
	_hotspotTable.setActionTarget(kStoolItem, kStoolWalkTo, stool.facePoint);
	return true;
}

// Draws the foreground block lists that should cover an actor standing at y in the given region.
// With y 350, region 7 and drawBlock19 true, the middle and table blocks are drawn but not the
// upper one.
void Scene3070::drawForegroundBlocks(int y, uint8 region, bool drawBlock19) {
	Graphics::ManagedSurface &composite = _surfaces.sceneFramebuffer;
	if (y < kUpperForegroundEnd)
		drawArenaBlockList(*this, kUpperForeground, composite);
	if (y < kMiddleForegroundEnd)
		drawArenaBlockList(*this, kMiddleForeground, composite);
	if (region >= kTableForegroundRegion && drawBlock19)
		drawArenaBlockList(*this, kTableForeground, composite);
}

void Scene3070::drawCustomComposite(bool drawActor, uint8 facing, uint8 cel, int x, int y, bool drawFace,
                                    uint8 faceFacing, uint8 faceFrame, int faceX, int faceY, uint8 drawOrder) {
	copyBaseFramebufferToSceneFramebuffer();
	// While the interlude runs, only the two figure layers are drawn over the base picture; the
	// actor, the creature and the foreground are left out.
	if (_interludeActive) {
		drawSceneLayer(kLeftFigureLayer);
		drawSceneLayer(kRightFigureLayer);
		return;
	}
	if (_creatureLayerShown)
		drawSceneLayer(kCreatureLayer);
	drawActiveAndSecondaryActorFrames(drawActor, facing, cel, x, y, drawFace, faceFacing, faceFrame, faceX, faceY, -1);
	// drawOrder is passed as the region, and the table block is skipped while the creature layer
	// is shown.
	drawForegroundBlocks(y, drawOrder, !_creatureLayerShown);
	drawActionOverlayLayer();
}

bool Scene3070::adjustCustomWalkTargetToFloorMask(int &x, int &y) const {
	// The column search may move x and y; the hook always reports that it handled the target.
	Chapter3Rooms::searchWalkableColumn(*this, x, y);
	return true;
}

// The path build state and the boundary are not consulted; only the region pair selects a rule.
bool Scene3070::customizeRouteSegment(uint8 currentRegion, uint8 nextRegion, const ActorPathBuildState &state,
                                      const ScenePoint &boundary, int &requestedFacing, bool &restoreStepDeltas) {
	return applyRouteRule(*this, currentRegion, nextRegion, requestedFacing, restoreStepDeltas);
}

bool Scene3070::customizeRouteFinal(uint8 currentRegion, uint8 targetRegion, const ActorPathBuildState &state,
                                    int targetX, int targetY, int &requestedFacing, bool &restoreStepDeltas) {
	// The walk from the revival stand point exactly to the revival target gets facing 5 and no
	// table edit. Any other final segment is looked up with next = kNoTable, so from region 4 the
	// facing-5 block is rewritten and facing 5 is requested.
	if (state.x == kRevivalStandX && state.y == kRevivalStandY && targetX == kRevivalTargetX &&
	    targetY == kRevivalTargetY) {
		requestedFacing = kFacing;
		restoreStepDeltas = true;
		return true;
	}
	return applyRouteRule(*this, currentRegion, kNoTable, requestedFacing, restoreStepDeltas);
}

void Scene3070::runCustomEntrySequence() {
	switch (currentRoomState(*this)) {
	case Chapter3::kState3070:
		// The actor walks in from (766, 307) to the default spot.
		runEntryPath(766, 307, kFacing, kDefaultX, kDefaultY);
		setActiveActorPose(_activeActorX, _activeActorY, kFacing, _activeActorCel);
		// The first remark is said once. Its flag is set only when the line was not interrupted,
		// so an interrupted line is said again on the next entry.
		if (roomInterrupted(*this) || roomFlag(*this, Chapter3::kFlag3070FirstRemark) != 0)
			return;
		beginSecondarySpeechLine(0, 0);
		if (!roomInterrupted(*this))
			roomFlag(*this, Chapter3::kFlag3070FirstRemark) = 1;
		break;
	case Chapter3::kState3070AfterLongBranch:
		runEntryFromOtherSide();
		break;
	case Chapter3::kState3070AfterShortBranch:
		runLateCutsceneBranch();
		break;
	default:
		break;
	}
}

void Scene3070::runDoorPatchOverlay(bool open) {
	// When the door already matches the request, only the shared open or close action runs and
	// nothing is animated.
	if ((roomFlag(*this, Chapter3::kFlag3070DoorOpen) != 0) == open) {
		dispatchGenericSceneAction(open ? kSharedOpenAction : kSharedCloseAction);
		return;
	}
	BlockingSequence sequence(*this);
	sequence.actorReplacement(kDoorStripChunk, kDoorStripFrames, kDoorFrames, sizeof(kDoorFrames), kStepMillis);
	// If the sequence cannot finalize, the door flag is left unchanged.
	if (!sequence.canFinalize())
		return;
	// The flag is set before the patch step, whose 0xFF is one of the codes the state rebuild
	// accepts.
	roomFlag(*this, Chapter3::kFlag3070DoorOpen) = open ? 1 : 0;
	sequence.framebufferPatch(0xFF);
}

void Scene3070::runItemPatchPickup() {
	if (roomFlag(*this, Chapter3::kFlag3070ObjectTaken) != 0) {
		beginSecondarySpeechLine(8, 2);
		return;
	}
	// The door strip again, with no frame table, starting from its last frame.
	ActionOverlaySpec pickup(kDoorStripChunk, kDoorStripFrames, nullptr, 0, kStepMillis);
	pickup.startsWithLastFrame = true;
	BlockingSequence sequence(*this);
	sequence.actorReplacement(pickup);
	// A skip still takes the object; a quit or a loaded game takes nothing.
	if (!sequence.canFinalize())
		return;
	roomFlag(*this, Chapter3::kFlag3070Object) = 2;
	roomFlag(*this, Chapter3::kFlag3070ObjectTaken) = 1;
	sequence.framebufferPatch(0xFF);
	// The check keeps the inventory from gaining a second copy.
	if (!hasInventoryItem(Chapter3::kItem3070Object))
		addInventoryItem(Chapter3::kItem3070Object);
	sequence.sound(kPickupSample, kEffectVolume);
}

void Scene3070::answerRevivalQuestion() {
	if (!refuseRevival(true))
		beginSecondarySpeechLine(24, 1);
}

bool Scene3070::refuseRevival(bool serumFirst) {
	struct Guard {
		bool refuses;
		bool staticLine;
		uint16 line;
		uint8 variant;
	};
	const uint8 creature = roomFlag(*this, Chapter3::kFlagCreature);
	const Guard serum = {roomFlag(*this, Chapter3::kFlagSerumIngredients) < kSerumComplete, false, 22, 0};
	const Guard machine = {roomFlag(*this, Chapter3::kFlagMachineActivated) == 0, true, 76, 0};
	const Guard guards[] = {
	    {creature == 0, true, 76, 2},
	    serumFirst ? serum : machine,
	    serumFirst ? machine : serum,
	    {!hasInventoryItem(Chapter3::kItemRevivalKey), false, 22, 1},
	    {creature == 1 && roomFlag(*this, Chapter3::kFlagRevival) == 1, false, 14, 0},
	};
	for (const Guard &guard : guards) {
		if (!guard.refuses)
			continue;
		if (guard.staticLine)
			beginStaticSecondarySpeechLine(guard.line, guard.variant);
		else
			beginSecondarySpeechLine(guard.line, guard.variant);
		return true;
	}
	return false;
}

bool Scene3070::dispatchCustomSceneAction(uint16 actionId) {
	// Remark ids are answered here and never reach the switch or the ingredient table.
	if (playRoomRemark(*this, kRemarks, ARRAYSIZE(kRemarks), actionId))
		return true;
	switch (actionId) {
	case kSharedReviveAction:
	// Both ids start the revival.
	case 317:
		runFrankensteinRevival();
		return true;
	case kSharedUseAction:
		// The shared use action picks the brain sequence only for the brain. Any other clicked
		// item goes to body assembly, which makes its own item checks.
		if (clickedPanelItem() == Chapter3::kItemBrain)
			runBrainInstallation();
		else
			runBodyAssembly();
		return true;
	case 301:
		setRoomState(*this, Chapter3::kState3060FromPassage);
		return true;
	case 304:
		beginSecondarySpeechLine(3, roomFlag(*this, Chapter3::kFlagCreature) != 0 ? 1 : 0);
		return true;
	case 309: {
		const uint8 object = roomFlag(*this, Chapter3::kFlag3070Object);
		if (roomFlag(*this, Chapter3::kFlag3070DoorOpen) == 0) {
			beginSecondarySpeechLine(8, 0);
			return true;
		}
		beginSecondarySpeechLine(8, object >= 2 ? 2 : 1);
		if (object == 0 && !roomInterrupted(*this)) {
			roomFlag(*this, Chapter3::kFlag3070Object) = 1;
			applySceneStateToHotspotsAndPatches(5);
		}
		return true;
	}
	case 310:
	case 311:
		// 310 opens and 311 closes.
		runDoorPatchOverlay(actionId == 310);
		return true;
	case 312:
		runItemPatchPickup();
		return true;
	case 316:
		beginSecondarySpeechLine(12, roomFlag(*this, Chapter3::kFlagRevival) != 0 ? 1 : 0);
		return true;
	case 318:
		runBrainInstallation();
		return true;
	case 319:
		runBodyAssembly();
		return true;
	case 325:
		answerRevivalQuestion();
		return true;
	case 327:
		beginSecondarySpeechLine(17, roomFlag(*this, Chapter3::kFlagSerumIngredients) > 2 ? 1 : 0);
		return true;
	default:
		break;
	}
	// Any id still unmatched is looked up in the serum-ingredient table; an unknown id returns
	// false.
	for (const SerumIngredient &ingredient : kSerumIngredients) {
		if (ingredient.action == actionId) {
			addSerumIngredient(ingredient.item, ingredient.line, ingredient.speakFirst, ingredient.returnsItem8);
			return true;
		}
	}
	return false;
}

} // namespace Velmora
