/*
 * Runs room 1020, whose visit is chosen by room state: state 1020 walks in to the lever puzzle and
 * state 1021 starts the grate cutscene. Room flags 88 to 95 hold progress, and each change is
 * followed by applySceneStateToHotspotsAndPatches. The custom rebuild hook redraws block lists on
 * the base framebuffer, remaps hotspot items and may rename an item row from those flags. Lever
 * actions chain overlays through runOverlay, whose false result stops the chain before later flags
 * or speech. A front layer added in the constructor shows the figure whose frames the speech hooks
 * and transitions set.
 */
#include "chapter1/scene1020.h"

#include "common/debug.h"

#include "chunk_image.h"
#include "debug_channels.h"
#include "rooms/room_skeleton.h"
#include "velmora.h"

#include <cstring>

namespace Velmora {

namespace {

const uint16 kRoom = 1020;
const uint16 kLeverState = 1020;
const uint16 kGrateState = 1021;

// Maps the layer's 21 frames to images; frames 17 to 20 run back through images 11, 10, 9 and 4,
// so frame 20 shows the same image as frame 4.
const uint8 kQuasimodoFrameMap[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 11, 10, 9, 4};

// Walks the lever strip from image 4 back to 0 for the return motion.
const uint8 kLeverBackFrames[] = {0, 4, 3, 2, 1, 0};
const uint8 kLever8Level0Frames[] = {
	0, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 20, 20, 20, 20, 19,
	18, 17, 16, 15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1};
const uint8 kLever7IdleFrames[] = {0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0};
const uint8 kLever7EffectFrames[] = {0, 0, 2, 3, 4, 5, 6, 7, 8, 9, 10};
const uint8 kChunk18Frames[] = {
	0, 0, 1, 2, 3, 4, 17, 16, 15, 14, 13, 12, 11, 8, 9, 10, 9, 8, 9, 10, 9, 8, 9, 10, 9, 8, 9, 10, 9,
	8, 9, 10, 9, 8, 9, 10, 9, 8, 4, 3, 2, 1, 0};
const uint8 kChunk19Frames[] = {
	0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 9, 8, 9, 10, 9, 8, 9, 10, 9, 8, 9, 10, 9, 8, 9, 10, 9, 8, 9, 10,
	9, 8, 7, 6, 5, 4, 3, 2, 1, 0};
// The asserts tie each table to the steps its events use. For example, chunk 15's sound stops at
// step 44, the last of 45, and chunk 19's at step 40, the last of 41.
static_assert(sizeof(kLever8Level0Frames) == 45, "lever 8 steps");
static_assert(sizeof(kChunk18Frames) == 43, "action 322 steps");
static_assert(sizeof(kChunk19Frames) == 41, "action 323 steps");

const uint16 kFlagFirstVisitRemark = 88;
const uint16 kFlagLeverLevel = 89;
const uint16 kFlagMechanism = 90;
const uint16 kFlagGrateDone = 91;
const uint16 kFlagItemThreeActive = 92;
const uint16 kFlagItemTwelveRenamed = 93;
const uint16 kFlagLeverSevenReady = 94;
const uint16 kFlagItemThreeSet = 95;

const uint8 kItemGrateReward = 22;
const uint8 kItemTaken = 30;
const uint32 kCutsceneStage = 107;
const uint8 kQuasimodoColour[3] = {32, 63, 0};

const uint32 kLeverChunk = 14;
const uint32 kGrateChunk = 21;

// Every overlay built through this helper steps every 75 ms.
ActionOverlaySpec overlay(uint32 chunk, uint32 frames, const uint8 *table, uint32 length) {
	return ActionOverlaySpec(chunk, frames, table, length, 75);
}

/** The looping effect each lever overlay plays, and the step it ends at. */
void addLeverSoundEvents(ActionOverlaySpec &spec) {
	struct Sound {
		uint32 chunk;
		uint16 sample;
		int32 stopStep;
	};
	// Chunk 15 plays sample 47 until step 44, chunk 16 plays sample 55 until step 10, and chunk 17
	// plays sample 47 until step 21; any other chunk gets no events.
	static const Sound kSounds[] = {{15, 47, 44}, {16, 55, 10}, {17, 47, 21}};
	for (const Sound &sound : kSounds) {
		if (sound.chunk != spec.arenaChunk)
			continue;
		spec.frameEvents.push_back(sampleFrameEvent(1, sound.sample, 100, true));
		spec.frameEvents.push_back(stopSoundFrameEvent(sound.stopStep));
	}
}

} // namespace

Scene1020::Scene1020(VelmoraEngine *engine) : PlayableScene(engine, chapterRoomConfig(kRoom)) {
	// Appends the in-front layer that setLayerFrame(0, …) and activeLayer(0) address later, with
	// frames mapped through kQuasimodoFrameMap.
	appendSceneLayer(kSceneStratumInFrontOfActor, 20, 17, kQuasimodoFrameMap, sizeof(kQuasimodoFrameMap), false, 0);
}

Scene1020::~Scene1020() {}

// Chunks 5 to 13 always load. Chunks 14 to 19 load only on the lever visit (state 1020), and 20 to
// 22 only on other visits. For example, chunk 21 loads in state 1021 but not in 1020.
bool Scene1020::shouldLoadArenaChunk(uint32 chunk) const {
	if (chunk < 5 || chunk > 22)
		return false;
	if (chunk <= 13)
		return true;
	const bool leverVisit = currentRoomState(*this) == kLeverState;
	return chunk <= 19 ? leverVisit : !leverVisit;
}

void Scene1020::initializeCustomPreviewState() {
	initializeDefaultPreviewState();
	_layerStack.resetActiveLayersToDefaults();
	if (currentRoomState(*this) == kGrateState)
		setActiveActorPose(397, 341, 5, 0);
	else
		setActiveActorPose(278, 323, 2, 0);
}

void Scene1020::drawCustomComposite(bool drawActor, uint8 facing, uint8 cel, int x, int y, bool drawFace,
                                    uint8 faceFacing, uint8 faceFrame, int faceX, int faceY, uint8 drawOrder) {
	copyBaseFramebufferToSceneFramebuffer();
	drawActiveAndSecondaryActorFrames(drawActor, facing, cel, x, y, drawFace, faceFacing, faceFrame, faceX, faceY,
	                                  -1);
	// Chunks 15, 16, 17 and 21 restore their background from the original framebuffer, and others
	// from the base framebuffer, which drawLoadedBlockList paints onto.
	if (_overlayPlayer.active && _overlayPlayer.layer.visible) {
		const ResourceSpriteLayer &layer = _overlayPlayer.layer;
		const uint32 chunk = layer.arenaChunk;
		const bool fromPicture = chunk == 15 || chunk == 16 || chunk == 17 || chunk == kGrateChunk;
		const Graphics::ManagedSurface &source = fromPicture ? _surfaces.originalFramebuffer : _surfaces.baseFramebuffer;
		// Out-of-range or empty slots skip only the restore; the overlay layer is still drawn.
		if (chunk < kSceneArenaChunkLimit && _resources.slotSize(chunk) != 0)
			restoreSpriteBackground(_resources.arena, _resources.slotOffset(chunk), 0, layer.spriteParameter,
			                        layer.image(), source.rawSurface(), _surfaces.sceneFramebuffer.rawSurface(), 0);
		drawActionOverlayLayer();
	}
	// The front layer is drawn last, over both the actor and the overlay.
	drawSceneLayer(0);
}

void Scene1020::runCustomEntrySequence() {
	switch (currentRoomState(*this)) {
	case kLeverState:
		// Flag 88 is set only when the remark was not interrupted, so an interrupted remark plays
		// again on the next visit.
		runEntryPath(80, 264, 2, 278, 323);
		if (roomInterrupted(*this) || roomFlag(*this, kFlagFirstVisitRemark) != 0)
			return;
		beginSecondarySpeechLine(0, 0);
		if (!roomInterrupted(*this))
			roomFlag(*this, kFlagFirstVisitRemark) = 1;
		break;
	// The actor is posed and shown before the cutscene takes over.
	case kGrateState:
		setActiveActorPose(397, 341, 5, 0);
		drawPlayableComposite();
		presentFrame(nullptr, nullptr, true);
		runQuasimodoGrateCutscene();
		break;
	default:
		PlayableScene::runCustomEntrySequence();
		break;
	}
}

void Scene1020::stopEffects() {
	soundPlayer(0).stop();
}

bool Scene1020::runOverlay(const ActionOverlaySpec &spec) {
	// Unloaded chunks are skipped with a debug message. The result then reports only interruption,
	// so callers carry on as if the overlay had played.
	if (spec.arenaChunk >= kSceneArenaChunkLimit || _resources.slotSize(spec.arenaChunk) == 0)
		debugC(2, kDebugInventory, "Scene1020 skipped unloaded overlay chunk %u", spec.arenaChunk);
	else
		runSceneOverlay(spec);
	return !roomInterrupted(*this);
}

bool Scene1020::runOverlaySequence(uint32 chunk, uint32 stripFrames, const uint8 *frameTable, uint32 tableLength,
                                   uint32 frameMillis) {
	ActionOverlaySpec spec(chunk, stripFrames, frameTable, tableLength, frameMillis);
	addLeverSoundEvents(spec);
	const bool goesOn = runOverlay(spec);
	// Chunks 15 to 17 get sound events from addLeverSoundEvents, so effects stop whatever
	// runOverlay returned.
	if (chunk >= 15 && chunk <= 17)
		stopEffects();
	return goesOn;
}

bool Scene1020::runLeverOverlay(bool back) {
	// The pull plays the 6-image strip in order with sample 45 at step 4, and the return uses
	// kLeverBackFrames without sound.
	ActionOverlaySpec spec = back ? overlay(kLeverChunk, 6, kLeverBackFrames, sizeof(kLeverBackFrames))
	                              : overlay(kLeverChunk, 6, nullptr, 0);
	if (!back)
		spec.frameEvents.push_back(sampleFrameEvent(4, 45, 50, false));
	return runOverlay(spec);
}

void Scene1020::drawLoadedBlockList(uint32 chunk) {
	drawArenaBlockList(*this, chunk, _surfaces.baseFramebuffer);
}

// After the grate, lists 6 and 11 are drawn. Otherwise list 5 is drawn plus 7 + level (capped at
// 2), plus 1 more with the mechanism flag. For example, level 2 with the mechanism gives 10, and
// level 1 without it gives 8.
void Scene1020::applyResourceBlockBackground() {
	if (roomFlag(*this, kFlagGrateDone)) {
		drawLoadedBlockList(6);
		drawLoadedBlockList(11);
		return;
	}
	drawLoadedBlockList(5);
	const uint8 level = MIN<uint8>(roomFlag(*this, kFlagLeverLevel), 2);
	drawLoadedBlockList(7u + level + (roomFlag(*this, kFlagMechanism) ? 1 : 0));
}

void Scene1020::applySceneColorMapRules(uint8 code, Common::Array<byte> &itemNames) {
	// Unless both palette masks hold at least 512 entries, the remap, block lists and rename below
	// are all skipped.
	if (_surfaces.loadedPaletteMask.size() < 512 || _surfaces.workingPaletteMask.size() < 512)
		return;
	const bool grateDone = roomFlag(*this, kFlagGrateDone) != 0;
	const bool itemThree = roomFlag(*this, kFlagItemThreeActive) != 0;
	const bool mechanism = roomFlag(*this, kFlagMechanism) != 0;
	const uint8 level = MIN<uint8>(roomFlag(*this, kFlagLeverLevel), 2);
	remapRoomHotspotItems(*this, [&](uint8 v) -> uint8 {
		// After the grate, items 5, 13 and 16 become 1, items 2, 6, 9, 14 and 15 become 0, and
		// item 3 stays only while flag 92 is set.
		if (grateDone) {
			switch (v) {
			case 5:
			case 13:
			case 16:
				return 1;
			case 2:
			case 6:
			case 9:
			case 14:
			case 15:
				return 0;
			case 3:
				return itemThree ? 3 : 0;
			default:
				return v;
			}
		}
		// Each row is {item, level 0, level 1, level 2}. For example, item 13 becomes 1 at level
		// 0, 5 at level 1 and 1 at level 2.
		static const uint8 kByLevel[][4] = {{5, 5, 1, 1}, {13, 1, 5, 1}, {14, 0, 0, 5}, {15, 2, 2, 5}, {16, 1, 1, 5}};
		uint8 item = v;
		for (const auto &rule : kByLevel)
			if (rule[0] == v)
				item = rule[1 + level];
		// The mechanism flag overrides the level rows: with it, item 15 becomes 6; without it,
		// item 6 becomes 2.
		if (mechanism && (v == 6 || v == 15))
			item = 6;
		else if (!mechanism && v == 6)
			item = 2;
		if (v == 3)
			item = itemThree ? 3 : 2;
		return item;
	});
	if (grateDone) {
		drawLoadedBlockList(12);
		if (itemThree)
			drawLoadedBlockList(13);
	}
	const uint32 row = SceneTextStore::kSmallRowWidth;
	// With flag 93 set, item name row 12 is overwritten by row 13, but only if the buffer holds at
	// least 14 rows.
	if (roomFlag(*this, kFlagItemTwelveRenamed) && itemNames.size() >= 14 * row)
		memcpy(&itemNames[12 * row], &itemNames[13 * row], row);
}

bool Scene1020::applyCustomSceneStateToHotspotsAndPatches(uint8 code) {
	if (!beginRoomStateRebuild(*this))
		return true;
	applyResourceBlockBackground();
	// Names are staged first so the remap can rename row 12 before they go to
	// finishRoomStateRebuild.
	Common::Array<byte> names = _textStore.stageSmallRows();
	applySceneColorMapRules(0xFF, names);
	finishRoomStateRebuild(*this, names);
	if (!roomFlag(*this, kFlagGrateDone)) {
		// Until the grate is done, hotspot 5's target follows the lever: (286, 333) at level 0 and
		// (183, 394) from level 1 on. The second point sits one pixel up and left.
		const ScenePoint target = roomFlag(*this, kFlagLeverLevel) == 0 ? ScenePoint(286, 333) : ScenePoint(183, 394);
		_hotspotTable.setActionTarget(5, target, ScenePoint(target.x - 1, target.y - 1));
	}
	if (roomFlag(*this, kFlagItemTwelveRenamed)) {
		_hotspotTable.setVerbMovementModeByGlobalRecordIndex(99, 0);
		_hotspotTable.setVerbMovementModeByGlobalRecordIndex(100, 0);
	}
	return true;
}

void Scene1020::handleAnimationFrameHook(uint8 hook, uint32 frame) {
	// Hook 1 shakes the view for up to 20 waits of 4 ms, offsetting it randomly by 0 or 4 px, and
	// restores the viewport even when a wait cuts the loop short. Hook 2 takes item 30 if it is
	// held.
	if (hook == 1) {
		const uint16 viewport = viewportX();
		for (int i = 0; i < 20; i++) {
			setViewportX(viewport + (roomRandom(*this, 1) ? 4 : 0));
			if (waitSceneMillis(4, true))
				break;
		}
		setViewportX(viewport);
	} else if (hook == 2 && hasInventoryItem(kItemTaken)) {
		removeInventoryItem(kItemTaken);
		playRoomSample(*this, 1, 100);
	}
}

uint8 Scene1020::primarySpeechAnimationBaseFrame(uint8 group) const {
	// Group 1 speech starts at frame 4 and group 2 at frame 12; only these two groups move layer
	// 0.
	return group == 1 ? 4 : group == 2 ? 12 : 0;
}

void Scene1020::setPrimarySpeechAnimationFrame(uint8 group, uint8 frame) {
	if (group == 1 || group == 2)
		_layerStack.setLayerFrame(0, frame);
}

void Scene1020::setQuasimodoVisible(bool visible) {
	// A layer without content stays hidden even when asked to show, and a missing layer is
	// ignored.
	if (SceneLayerStack::LayerState *layer = _layerStack.activeLayer(0))
		layer->sprite.visible = visible && layer->sprite.hasContent();
}

// Steps layer 0 one frame per 75 ms in either direction; for example, (4, 0) shows 4, 3, 2, 1, 0.
// A wait returning true, or an engine quit, stops it part way.
void Scene1020::runQuasimodoLayerTransition(uint8 from, uint8 to) {
	_layerStack.setLayerFrame(0, from);
	uint8 frame = from;
	while (frame != to && !_engine->shouldQuit()) {
		frame = frame < to ? frame + 1 : frame - 1;
		_layerStack.setLayerFrame(0, frame);
		if (waitSceneMillis(75, true))
			break;
	}
}

void Scene1020::runQuasimodoGrateCutscene() {
	if (roomFlag(*this, kFlagGrateDone))
		return;
	// Loading stage 107 replaces the small rows, so the room's rows are saved first and put back.
	const Common::Array<byte> roomRows = _textStore.stageSmallRows();
	const bool text = _textStore.load("RESOURCE.003", sceneDebugName(), kCutsceneStage,
	                                   _config.inventoryRowsOffsetIndex, _config.speechCueDescriptorTableOffset, false);
	// Without the text, the speech parts are skipped but both grate overlays still run.
	if (text)
		_textStore.setStageSmallRows(roomRows);
	else
		warning("%s failed to load stage %u cutscene text", sceneDebugName(), kCutsceneStage);

	const uint8 *c = kQuasimodoColour;
	auto quasimodoSays = [&](uint8 variant, uint16 x, uint16 y, uint8 group) {
		beginPrimarySpeechLineWithAnimationGroup(16, variant, x, y, c[0], c[1], c[2], group);
	};
	_layerStack.setLayerFrame(0, 0);
	setQuasimodoVisible(true);
	drawPlayableComposite();
	presentFrame(nullptr, nullptr, true);
	if (text) {
		beginSecondarySpeechLine(16, 0);
		runQuasimodoLayerTransition(0, 4);
		quasimodoSays(1, 280, 165, 1);
		runQuasimodoLayerTransition(4, 0);
	}
	setQuasimodoVisible(false);

	ActionOverlaySpec first = overlay(kGrateChunk, 23, nullptr, 0);
	first.endFrame = 9;
	// At step 6 the first part plays sample 13 and fires hook 1, the shake.
	first.frameEvents.push_back(sampleFrameEvent(6, 13, 100, false));
	first.frameEvents.push_back(hookFrameEvent(6, 1));
	// An interrupted first part leaves flag 91 clear, so the cutscene runs again on the next grate
	// visit.
	if (!runOverlay(first))
		return;
	roomFlag(*this, kFlagGrateDone) = 1;
	// Flag 95 lets the cutscene enable item 3 (flag 92) only if action 304 has not already done
	// so.
	if (roomFlag(*this, kFlagItemThreeSet) == 0) {
		roomFlag(*this, kFlagItemThreeSet) = 1;
		roomFlag(*this, kFlagItemThreeActive) = 1;
	}
	applySceneStateToHotspotsAndPatches(0xFF);

	if (text) {
		setQuasimodoVisible(true);
		runQuasimodoLayerTransition(0, 4);
		quasimodoSays(2, 280, 165, 1);
		runQuasimodoLayerTransition(4, 0);
		beginSecondarySpeechLine(16, 3);
		runQuasimodoLayerTransition(0, 4);
		// Frames jump from 4 to 8 for the group 2 speech (base 12). The jump after (16, 20) back
		// to (4, 0) shows no break, because frames 20 and 4 map to the same image.
		runQuasimodoLayerTransition(8, 12);
		quasimodoSays(4, 260, 140, 2);
		runQuasimodoLayerTransition(16, 20);
		runQuasimodoLayerTransition(4, 0);
		setQuasimodoVisible(false);
	}
	ActionOverlaySpec second = overlay(kGrateChunk, 23, nullptr, 0);
	second.startFrame = 8;
	// The result is ignored because only the text restore follows, and that runs either way.
	runOverlay(second);
	if (text && !loadStage003SceneRows())
		warning("%s failed to restore stage %u text", sceneDebugName(), sceneStageIndex());
}

void Scene1020::handleSceneEventFlag0Overlay() {
	if (!roomFlag(*this, kFlagGrateDone)) {
		beginSecondarySpeechLine(4, 0);
		return;
	}
	beginSecondarySpeechLine(4, 1);
	ActionOverlaySpec spec = overlay(22, 13, nullptr, 0);
	spec.repeatedFrame = 0;
	spec.frameEvents.push_back(blockListFrameEvent(8, 12));
	if (roomInterrupted(*this) || !runOverlay(spec))
		return;
	addInventoryItem(kItemGrateReward);
	playRoomSample(*this, 1, 100);
	roomFlag(*this, kFlagItemThreeActive) = 0;
	applySceneStateToHotspotsAndPatches(4);
}

void Scene1020::handleSceneVerb7Or8DescriptorAction() {
	if (roomFlag(*this, kFlagGrateDone)) {
		dispatchGenericSceneAction(20);
		return;
	}
	// Once the grate is done, action 20 is dispatched instead. Lever 7 can raise the level to 1
	// only while flag 94 is set, and lever 8 raises it from 1 to 2.
	const uint8 level = roomFlag(*this, kFlagLeverLevel);
	const uint8 lever = actionHotspotItem();
	if (lever == 7) {
		if (level >= 1) {
			beginSecondarySpeechLine(8, 2);
			return;
		}
		const bool ready = roomFlag(*this, kFlagLeverSevenReady) != 0;
		if (!runLeverOverlay(false))
			return;
		if (ready) {
			roomFlag(*this, kFlagLeverLevel) = 1;
			applySceneStateToHotspotsAndPatches(1);
		}
		const uint8 *frames = ready ? kLever7EffectFrames : kLever7IdleFrames;
		if (!runOverlaySequence(16, 11, frames, 11, 75) || !runLeverOverlay(true))
			return;
		beginSecondarySpeechLine(8, ready ? 1 : 0);
	} else if (lever == 8) {
		// At level 0, lever 8 only plays the long chunk-15 animation and changes no flag.
		if (level == 0) {
			if (runLeverOverlay(false) &&
			    runOverlaySequence(15, 21, kLever8Level0Frames, sizeof(kLever8Level0Frames), 75) &&
			    runLeverOverlay(true))
				beginSecondarySpeechLine(8, 2);
		} else if (level == 1) {
			if (!runLeverOverlay(false))
				return;
			// Level 2 is committed right after the pull, so a later interruption still keeps it.
			roomFlag(*this, kFlagLeverLevel) = 2;
			applySceneStateToHotspotsAndPatches(1);
			ActionOverlaySpec spec = overlay(17, 21, nullptr, 0);
			spec.repeatedFrame = 0;
			addLeverSoundEvents(spec);
			const bool goesOn = runOverlay(spec);
			stopEffects();
			if (goesOn && runLeverOverlay(true))
				beginStaticSecondarySpeechLine(53, 0);
		} else if (roomFlag(*this, kFlagMechanism)) {
			if (runLeverOverlay(false) && runLeverOverlay(true))
				beginSecondarySpeechLine(12, 0);
		} else {
			beginSecondarySpeechLine(8, 2);
		}
	}
}

void Scene1020::handleResourceOverlayChunk18StateChange() {
	if (roomFlag(*this, kFlagLeverLevel) < 2) {
		beginSecondarySpeechLine(21, 0);
		return;
	}
	ActionOverlaySpec spec = overlay(18, 18, kChunk18Frames, sizeof(kChunk18Frames));
	spec.frameEvents.push_back(primarySpeechFrameEvent(5, 21, 1, 170, 245, 63, 63, 63));
	spec.frameEvents.push_back(hookFrameEvent(12, 2));
	spec.frameEvents.push_back(sampleFrameEvent(13, 49, 100, true));
	// At step 34 the overlay itself sets flag 90 and requests scene state 2, so an interruption
	// after that step keeps the mechanism. The check below sets the flag only if the overlay was
	// skipped as unloaded.
	spec.frameEvents.push_back(commitByteFrameEvent(34, &roomFlag(*this, kFlagMechanism), 1));
	spec.frameEvents.push_back(sceneStateFrameEvent(34, 2));
	spec.frameEvents.push_back(stopSoundFrameEvent(38));
	spec.frameEvents.push_back(primarySpeechFrameEvent(38, 21, 2, 170, 245, 63, 63, 63));
	const bool goesOn = runOverlay(spec);
	stopEffects();
	if (!goesOn)
		return;
	// Item 30 is taken here if hook 2 at step 12 did not already take it.
	if (hasInventoryItem(kItemTaken)) {
		removeInventoryItem(kItemTaken);
		playRoomSample(*this, 1, 100);
	}
	if (roomFlag(*this, kFlagMechanism) == 0) {
		roomFlag(*this, kFlagMechanism) = 1;
		applySceneStateToHotspotsAndPatches(2);
	}
}

void Scene1020::handleResourceOverlayChunk19EventFlag() {
	if (roomFlag(*this, kFlagLeverSevenReady)) {
		beginSecondarySpeechLine(22, 1);
		return;
	}
	beginSecondarySpeechLine(22, 0);
	if (roomInterrupted(*this))
		return;
	ActionOverlaySpec spec = overlay(19, 11, kChunk19Frames, sizeof(kChunk19Frames));
	spec.frameEvents.push_back(sampleFrameEvent(8, 46, 5, true));
	spec.frameEvents.push_back(stopSoundFrameEvent(40));
	const bool goesOn = runOverlay(spec);
	stopEffects();
	if (goesOn)
		roomFlag(*this, kFlagLeverSevenReady) = 1;
}

bool Scene1020::dispatchCustomSceneAction(uint16 actionId) {
	// Remarks: action id to stage line (variant 0).
	static const RoomRemark kRemarks[] = {{302, 1},  {303, 2},  {306, 5},  {307, 6},  {308, 7},  {310, 9},
	                                    {311, 10}, {312, 11}, {314, 13}, {315, 14}, {317, 16}, {318, 17},
	                                    {319, 18}};
	// Remarks are tried first; ids not listed in kRemarks fall through to the switch.
	if (playRoomRemark(*this, kRemarks, ARRAYSIZE(kRemarks), actionId))
		return true;
	switch (actionId) {
	case 301:
		setRoomState(*this, 1011);
		return true;
	case 304:
		if (roomFlag(*this, kFlagItemThreeActive) == 0) {
			roomFlag(*this, kFlagItemThreeActive) = 1;
			roomFlag(*this, kFlagItemThreeSet) = 1;
			applySceneStateToHotspotsAndPatches(4);
			beginSecondarySpeechLine(3, 0);
		} else {
			beginStaticSecondarySpeechLine(14, 0);
		}
		return true;
	case 305:
		handleSceneEventFlag0Overlay();
		return true;
	case 309:
		if (roomFlag(*this, kFlagLeverLevel) >= 2)
			beginSecondarySpeechLine(8, 2);
		else
			beginSecondarySpeechLine(17, 0);
		return true;
	case 313:
		handleSceneVerb7Or8DescriptorAction();
		return true;
	case 316:
		// Flag 91 picks the variant: 0 before the grate and 1 after.
		beginSecondarySpeechLine(15, roomFlag(*this, kFlagGrateDone));
		return true;
	case 320:
	case 321: {
		// The first use of 320 or 321 sets flag 93, rebuilds (renaming row 12) and speaks 20/0.
		// Action 320 then always adds 19/0, while later uses of 321 speak 20/1.
		const bool first = roomFlag(*this, kFlagItemTwelveRenamed) == 0;
		if (first) {
			roomFlag(*this, kFlagItemTwelveRenamed) = 1;
			applySceneStateToHotspotsAndPatches(5);
			beginSecondarySpeechLine(20, 0);
		}
		if (actionId == 320)
			beginSecondarySpeechLine(19, 0);
		else if (!first)
			beginSecondarySpeechLine(20, 1);
		return true;
	}
	case 322:
		handleResourceOverlayChunk18StateChange();
		return true;
	case 323:
		handleResourceOverlayChunk19EventFlag();
		return true;
	default:
		return false;
	}
}

AmbientAudioProfile Scene1020::ambientAudioProfile() const {
	return chapterRoomAmbientProfile(kRoom);
}

} // namespace Velmora
