/*
 * Runs Hannover's desk room: the entry visit, Taffy's coffee service, the conversation menu,
 * Hannover leaving for the bathroom and the saxophone pickup. Four scene layers carry Hannover,
 * his walk-out, the cup and Taffy, and resetAnimationLayers sets their frames and visibility from
 * the room flags. The gameplay loop idles Hannover only while no primary line is spoken and
 * _hannoverIdlePaused is clear. Each scripted sequence saves that pause flag, sets it, and puts it
 * back on every exit, so the idle timer never fights the scripted frames. Room flags 238-241
 * record what has happened and are read again on the next entry and on each hotspot rebuild.
 */
#include "chapter6/scene6030.h"

#include "backend/system.h"

#include "rooms/room_effects.h"
#include "velmora.h"

namespace Velmora {

namespace {

const uint16 kRoom = 6030;
// Room state set when Ben leaves; both leaveForTaffysDesk and action 308 use it.
const uint16 kBackToTaffyState = 6021;
const SceneActorPose kDeskPose = {485, 390, 5};
const SceneActorPose kOutsidePose = {900, 478, 5};

// Layer indices follow the order the constructor appends the layers; only the Taffy layer is drawn
// in front of the actor.
const uint32 kHannoverLayer = 0;
const uint32 kWalkOutLayer = 1;
const uint32 kCupLayer = 2;
const uint32 kTaffyLayer = 3;

/** Hannover's frames: 0-9, 10 twice, 11-16, 0, 17-21, 22 held, back down, his coffee and his leaving. */
const uint8 kHannoverFrameMap[] = {
    0,  1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 10, 11, 12, 13, 14, 15,     16, 0,  17, 18, 19, 20, 21,
    22, 22, 22, 22, 22, 22, 22, 22, 22, 22, 22, 22, 22, 22, 22, 21, 20, 19, 18, 17, 0,  23, 0,  23,
    24, 23, 0,  23, 24, 25, 24, 23, 24, 25, 26, 25, 24, 25, 26, 26, 26, 26, 26, 0,  0,  0,  0,  0,
};
static_assert(sizeof(kHannoverFrameMap) == 72, "72 Hannover frames");

const uint16 kFlagHannoverMet = 238;
const uint16 kFlagSaxophoneTaken = 239;
const uint16 kFlagHannoverAway = 240;
// Holds 0, 1 or 2: above 1 changes Hannover's greeting, 0 sends the visit to the menu, and 1 is
// raised to 2 once he has gone to the bathroom; 2 also switches the ambient profile.
const uint16 kFlagItem57Used = 241;
const uint8 kItemSaxophone = 92;

const uint8 kHannoverColour[3] = {40, 22, 11};

const RoomDialogueRow kHannoverDialogue[] = {
    {0, 10, 10, 1, 0, 1},    {1, 11, 11, 3, 0, 1},   {2, 12, 12, 3, 0, 1},   {3, 13, 13, 3, 0, 1},
    {4, 14, 14, 0, 0, 1},    {70, 15, 15, 3, 0, 1},  {71, 16, 16, 3, 0, 1},  {72, 17, 17, 3, 0, 1},
    {73, 18, 18, 1, 0, 1},   {74, 19, 19, 2, 0, 0},  {140, 20, 20, 3, 0, 1}, {141, 21, 21, 3, 0, 1},
    {142, 22, 22, 3, 0, 1},  {143, 23, 19, 2, 0, 0},
};

} // namespace

Scene6030::Scene6030(VelmoraEngine *engine) : PlayableScene(engine, chapterRoomConfig(kRoom)) {
	// Hannover's layer is the only one given a frame map; the cup layer has three frames, matching
	// the cup frames 0-2 set by resetAnimationLayers and the coffee events.
	appendSceneLayer(kSceneStratumBehindActor, 6, 27, kHannoverFrameMap, sizeof(kHannoverFrameMap), true, 0);
	appendSceneLayer(kSceneStratumBehindActor, 7, 14, nullptr, 0, false, 0);
	appendSceneLayer(kSceneStratumBehindActor, 8, 3, nullptr, 0, true, 0);
	appendSceneLayer(kSceneStratumInFrontOfActor, 9, 69, nullptr, 0, false, 0);
}

Scene6030::~Scene6030() {}

void Scene6030::hannoverSays(uint8 variant, uint8 group) {
	// Every Hannover line uses speaker 99, the text position (371, 169) and his colour; group
	// picks the speech animation base (group 2 starts at frame 11).
	beginPrimarySpeechLineWithAnimationGroup(99, variant, 371, 169, kHannoverColour[0], kHannoverColour[1],
	                                         kHannoverColour[2], group);
}

// --- Layers ------------------------------------------------------------------------------------

void Scene6030::resetAnimationLayers() {
	// The idle timer restarts at 125 ms and the away flag (0 or 1) is read once for all four
	// layers.
	_hannoverIdle.reset(125);
	const uint8 away = roomFlag(*this, kFlagHannoverAway);
	static const uint32 kLayers[] = {kHannoverLayer, kWalkOutLayer, kCupLayer, kTaffyLayer};
	for (uint32 layer : kLayers) {
		SceneLayerStack::LayerState *state = _layerStack.activeLayer(layer);
		if (!state)
			continue;
		// The cup's frame is the away flag, so once Hannover has left the cup shows frame 1; the
		// other layers go back to frame 0.
		_layerStack.setLayerFrame(layer, layer == kCupLayer ? away : 0);
		// Only the cup and, while he is not away, Hannover start visible; the walk-out and Taffy
		// layers stay hidden until a sequence shows them.
		const bool shown = layer == kCupLayer || (layer == kHannoverLayer && away == 0);
		state->sprite.visible = shown && state->sprite.hasContent();
	}
	_hannoverIdlePaused = false;
}

void Scene6030::advanceCustomGameplayLoop(uint32 elapsedMs) {
	const SceneLayerStack::LayerState *hannover = _layerStack.activeLayer(kHannoverLayer);
	// Idling stops while Hannover talks, while a sequence holds the pause flag, and after he has
	// left.
	if (!_speech.primaryTalking && !_hannoverIdlePaused && hannover && hannover->sprite.visible)
		advanceHannoverLayer(elapsedMs);
}

void Scene6030::advanceHannoverLayer(uint32 elapsedMillis) {
	const SceneLayerStack::LayerState *hannover = _layerStack.activeLayer(kHannoverLayer);
	if (!hannover)
		return;
	// Each elapsed 125-ms tick either returns a raised frame to 0 or, when roomRandom yields 0
	// from 14, lifts Hannover to frame 4, so frame 4 is held for exactly one tick.
	for (uint32 n = _hannoverIdle.advance(elapsedMillis); n > 0; n--) {
		if (hannover->sprite.frame != 0)
			_layerStack.setLayerFrame(kHannoverLayer, 0);
		else if (roomRandom(*this, 14) == 0)
			_layerStack.setLayerFrame(kHannoverLayer, 4);
	}
}

// The group is ignored: the speech frame goes straight to Hannover's layer.
void Scene6030::setPrimarySpeechAnimationFrame(uint8 group, uint8 frame) {
	if (_layerStack.activeLayer(kHannoverLayer))
		_layerStack.setLayerFrame(kHannoverLayer, frame);
}

void Scene6030::handleAnimationFrameHook(uint8 hook, uint32 frame) {
	// Hook 1 is fired by the walk-out's last frame, turning Hannover's line down to volume 25 as
	// he leaves.
	if (hook == 1)
		speechPlayer().setVolume(25, 0);
}

void Scene6030::runShortMovement(uint8 first, uint8 last, uint8 then) {
	if (!_layerStack.activeLayer(kHannoverLayer) || animationPlaybackShouldStop())
		return;
	// The caller's pause state is saved and restored at the end so nested sequences keep their own
	// pause.
	const bool paused = _hannoverIdlePaused;
	_hannoverIdlePaused = true;
	bool finished = true;
	for (uint8 f = first; f < last; f++) {
		_layerStack.setLayerFrame(kHannoverLayer, f);
		// A true wait means the frame was interrupted; a fast-forward still ends on `then`, any
		// other interruption leaves Hannover on the current frame.
		if (!waitForAnimationFrame(75, true))
			continue;
		finished = consumeAnimationFastForwardRequest();
		break;
	}
	if (finished) {
		// Example runShortMovement(5, 10, 11): frames 5-9 with 75-ms waits, then 10 and 11 with no
		// wait, so 10 is only passed through; with last equal to then, as in (45, 62, 62), the
		// movement ends on 62.
		_layerStack.setLayerFrame(kHannoverLayer, last);
		_layerStack.setLayerFrame(kHannoverLayer, then);
	}
	_hannoverIdlePaused = paused;
}

bool Scene6030::playLayerRange(uint32 layer, uint32 first, uint32 last, uint32 frameMillis,
                               std::initializer_list<AnimationFrameEvent> events) {
	// The range cannot be skipped; each event is added to it before playback, and the result is
	// whether it was played through.
	AnimationFrameRange range = unskippableFrameRange(first, last, frameMillis);
	for (const AnimationFrameEvent &event : events)
		range.events.push_back(event);
	return playRoomLayerRange(*this, layer, range, false);
}

void Scene6030::pointTaffyLayer(uint32 chunk, uint16 sprite) {
	SceneLayerStack::LayerState *taffy = _layerStack.activeLayer(kTaffyLayer);
	if (!taffy)
		return;
	// Repointing the Taffy layer to another chunk drops any frame map and resets the frame and
	// image tracking so the new sprite is drawn from frame 0.
	taffy->sprite.arenaChunk = chunk;
	taffy->sprite.spriteParameter = sprite;
	taffy->sprite.frameMap = nullptr;
	taffy->sprite.frameMapLength = 0;
	taffy->sprite.frame = 0;
	taffy->sprite.previousImage = 0;
	taffy->sprite.imageChanged = false;
	taffy->sprite.visible = taffy->sprite.hasContent();
}

// --- The room's state ----------------------------------------------------------------------------

bool Scene6030::applyCustomSceneStateToHotspotsAndPatches(uint8 code) {
	// Only codes 1 and 0xFF rebuild, and only when both palette masks hold 512 entries and the
	// rebuild can begin; otherwise nothing changes, and true is returned all the same.
	if ((code != 1 && code != 0xFF) || _surfaces.loadedPaletteMask.size() < 512 ||
	    _surfaces.workingPaletteMask.size() < 512 || !beginRoomStateRebuild(*this))
		return true;
	// With the saxophone taken its hotspot 3 is removed and patch 5 drawn.
	if (roomFlag(*this, kFlagSaxophoneTaken) != 0) {
		RoomHotspotEdits edits(*this);
		edits.take(3, 0);
		edits.patch(5);
	}
	// The walkable mask is rebuilt from the region table each time, with region 2 blocked as 0.
	_surfaces.walkableMask = _surfaces.regionTable;
	for (byte &region : _surfaces.walkableMask)
		if (region == 2)
			region = 0;
	_hotspotTable.load(_surfaces.workingPaletteMask, _resources.metadata, _textStore.stageSmallRows());
	return true;
}

void Scene6030::drawCustomActorForegroundComposite(int actorX, int actorY, uint8 region) {
	// Block list 11 covers the actor only in the upper right of the room, beyond x 512 and above y
	// 388.
	if (actorX > 512 && actorY < 388)
		drawArenaBlockList(*this, 11, _surfaces.sceneFramebuffer);
}

AmbientAudioProfile Scene6030::ambientAudioProfile() const {
	// The chapter's own ambience plays until the item 57 flag reaches 2; from then a random
	// profile ticking every 250 ms replaces it.
	if (_engine->gameplayState().sceneFlags[kFlagItem57Used] != 2)
		return chapterRoomAmbientProfile(kRoom);
	AmbientAudioProfile profile = createRandomAmbientAudioProfile(17, 1, 50, 60, 11, 3, 100, 50);
	profile.periodMs = 250;
	return profile;
}

// --- Entries -------------------------------------------------------------------------------------

void Scene6030::initializeCustomPreviewState() {
	initializeDefaultPreviewState();
	// A fresh preview, with no saved pose for the state, brings Hannover back to his desk.
	if (!hasSavedActiveActorPoseForCurrentState())
		roomFlag(*this, kFlagHannoverAway) = 0;
	resetAnimationLayers();
	setActiveActorPose(kDeskPose.x, kDeskPose.y, kDeskPose.facing, 0);
}

void Scene6030::runCustomEntrySequence() {
	// Each real entry clears the away flag, so Hannover is at his desk again before the layers are
	// reset.
	roomFlag(*this, kFlagHannoverAway) = 0;
	resetAnimationLayers();
	playRoomSample(*this, 4, 100);
	setActiveActorPose(kOutsidePose.x, kOutsidePose.y, kOutsidePose.facing, 0);
	drawPlayableComposite();
	presentFrame(nullptr, nullptr, true);
	// The walk to the desk runs alongside Hannover's first line and is finished inside
	// runEntryConversation.
	startConcurrentActorPath(kDeskPose.x, kDeskPose.y, kDeskPose.facing, 0, 60, true);
	runEntryConversation();
}

void Scene6030::leaveForTaffysDesk() {
	walkActiveActorTo(kOutsidePose.x, kOutsidePose.y, kOutsidePose.facing, 0, false);
	// The way out is taken only when play goes on after the walk.
	if (roomInterrupted(*this))
		return;
	// Same door sound and state change as action 308, after the walk out.
	playRoomSample(*this, 3, 100);
	setRoomState(*this, kBackToTaffyState);
}

void Scene6030::runEntryConversation() {
	// Read before anything sets it, so the whole visit follows one branch even after the flag is
	// raised.
	const bool firstVisit = roomFlag(*this, kFlagHannoverMet) == 0;
	hannoverSays(firstVisit ? 0 : 2);
	finishConcurrentActorPath(true);
	if (firstVisit) {
		beginSecondarySpeechLine(98, 0);
		hannoverSays(1);
		hannoverSays(3);
	} else {
		hannoverSays(roomFlag(*this, kFlagItem57Used) > 1 ? 4 : 3);
	}
	// Frames 5-9, then 10 and on to 11, the frame that speech group 2 starts from for the next
	// line.
	runShortMovement(5, 10, 11);
	hannoverSays(5, 2);
	runShortMovement(16, 18, 0);
	hannoverSays(firstVisit ? 6 : 7);
	runTaffyCoffeeServiceSequence();
	if (animationPlaybackShouldStop())
		return;
	// The conversation runs on the first visit and on any visit before item 57 has been used;
	// after that Hannover leaves for the bathroom instead.
	if (firstVisit || roomFlag(*this, kFlagItem57Used) == 0) {
		runHannoverDialogueMenu();
		if (roomInterrupted(*this))
			return;
		// The first visit counts as done only when the menu was not interrupted.
		if (firstVisit)
			roomFlag(*this, kFlagHannoverMet) = 1;
		leaveForTaffysDesk();
		return;
	}
	runHannoverBathroomExitSequence();
	if (animationPlaybackShouldStop())
		return;
	// Raising 1 to 2 happens only after a completed bathroom exit, which also switches the ambient
	// profile.
	if (roomFlag(*this, kFlagItem57Used) == 1)
		roomFlag(*this, kFlagItem57Used) = 2;
	walkActiveActorTo(kDeskPose.x, kDeskPose.y, 1, 0, false);
	beginSecondarySpeechLine(10, 0);
}

// --- Sequences -----------------------------------------------------------------------------------

void Scene6030::runTaffyCoffeeServiceSequence() {
	// The saved pixel at (603, 381), with rows 1024 wide, is the point the actor walks to for the
	// coffee.
	const uint32 offset = 381 * 1024 + 603;
	const uint8 colour = isFramebufferOffsetValid(offset) ? savedFramebufferPixelAt(offset) : 0;
	Common::Array<byte> &regions = _surfaces.regionTable;
	const bool remapped = colour < regions.size();
	const byte region = remapped ? regions[colour] : 0;
	// Restores the region entry that was changed for the walk; every exit below calls it once.
	auto putBack = [&]() {
		if (remapped && colour < regions.size())
			regions[colour] = region;
	};
	// Marking the colour under the target as region 1 lets the path reach it for the duration of
	// the service.
	if (remapped)
		regions[colour] = 1;
	startConcurrentActorPath(603, 381, 4, 0, 60, true);
	pointTaffyLayer(9, 69);
	// Taffy's first strip (chunk 9, frames 0-68 at 50 ms) puts the cup on frame 1 at frame 66; the
	// second strip (chunk 10, frames 0-41) runs only if the first played through.
	bool served = playLayerRange(kTaffyLayer, 0, 68, 50, {layerFrameEvent(66, kCupLayer, 1)});
	if (served) {
		pointTaffyLayer(10, 42);
		served = playLayerRange(kTaffyLayer, 0, 41, 50, {});
	}
	// Taffy is hidden whether or not the service finished.
	if (SceneLayerStack::LayerState *taffy = _layerStack.activeLayer(kTaffyLayer))
		taffy->sprite.visible = false;
	// An interrupted service cancels the actor's walk rather than finishing it.
	if (!served) {
		cancelConcurrentActorPath();
		putBack();
		return;
	}
	finishConcurrentActorPath(true);
	if (animationPlaybackShouldStop()) {
		putBack();
		return;
	}
	startConcurrentActorPath(kDeskPose.x, kDeskPose.y, kDeskPose.facing, 0, 60, true);
	hannoverSays(8);
	finishConcurrentActorPath(true);
	putBack();
	if (!animationPlaybackShouldStop())
		runHannoverCoffeeSequence();
}

void Scene6030::runHannoverCoffeeSequence() {
	const bool paused = _hannoverIdlePaused;
	_hannoverIdlePaused = true;
	// Three ranges, each played only if the one before finished: the cup goes to frame 2 at frame
	// 22 and back to 1 at frame 41.
	if (_layerStack.activeLayer(kHannoverLayer) &&
	    playLayerRange(kHannoverLayer, 19, 22, 75, {layerFrameEvent(22, kCupLayer, 2)}) &&
	    playLayerRange(kHannoverLayer, 23, 41, 75, {layerFrameEvent(41, kCupLayer, 1)}))
		playLayerRange(kHannoverLayer, 42, 44, 75, {});
	_hannoverIdlePaused = paused;
}

uint32 Scene6030::beginStaticHannoverSpeechLine(uint8 variant, uint16 x, uint16 y) {
	uint16 record = 0, sample = 0;
	uint8 parts = 0;
	// Without a cue or its text no overlay is shown and 0 is returned, so the caller waits no time
	// for the line.
	if (!getStage003Cue(99, variant, record, parts, sample))
		return 0;
	const Common::String text = getResource003LargeTextRecord(record);
	if (text.empty())
		return 0;
	setPaletteEntry6Bit(kPrimarySpeechColour, kHannoverColour[0], kHannoverColour[1], kHannoverColour[2]);
	SpeechOverlay &overlay = _speech.primaryOverlay;
	overlay.visible = true;
	overlay.colour = kPrimarySpeechColour;
	wrapActorSpeechText(text, x, overlay.lines);
	calculateSpeechOverlayBounds(overlay, x, y, true, _activeActorY);
	// A played sample sets the time, at least 750 ms.
	if (sample != 0 && speechPlayer().playSampleAt(sample, x, viewportXOffset(), 100))
		return MAX<uint32>(speechPlayer().lastSampleDurationMillis(), 750);
	// Without a sample: max(parts, 1) × lines × 1100 ms, at least 1200; for example 0 parts and 2
	// lines give 2200 ms, 1 line gives 1100 raised to 1200.
	return MAX<uint32>(MAX<uint32>(parts, 1) * overlay.lines.size() * 1100, 1200);
}

void Scene6030::runHannoverBathroomExitSequence() {
	const bool paused = _hannoverIdlePaused;
	_hannoverIdlePaused = true;
	// Frames 45-61 then 62, Hannover's rise from the desk.
	runShortMovement(45, 62, 62);
	if (animationPlaybackShouldStop()) {
		_hannoverIdlePaused = paused;
		return;
	}
	if (SceneLayerStack::LayerState *hannover = _layerStack.activeLayer(kHannoverLayer))
		hannover->sprite.visible = false;
	// The walk-out layer replaces Hannover's layer for the exit.
	if (SceneLayerStack::LayerState *walk = _layerStack.activeLayer(kWalkOutLayer)) {
		_layerStack.setLayerFrame(kWalkOutLayer, 0);
		walk->sprite.visible = walk->sprite.hasContent();
	}
	const uint32 duration = beginStaticHannoverSpeechLine(9, 500, 100);
	const uint32 start = g_system->getMillis();
	// Walk-out frames 0-13 at 75 ms; the hook at frame 13 lowers the line's volume.
	const bool walked = playLayerRange(kWalkOutLayer, 0, 13, 75, {hookFrameEvent(13, 1)});
	if (walked) {
		const uint32 spent = g_system->getMillis() - start;
		// Only the rest of the line is waited for: a 2200-ms line after a 1050-ms walk leaves 1150
		// ms.
		waitForSpeechOrDelay(spent < duration ? duration - spent : 0, false);
	}
	if (SceneLayerStack::LayerState *walk = _layerStack.activeLayer(kWalkOutLayer))
		walk->sprite.visible = false;
	speechPlayer().stop();
	_speech.primaryOverlay.visible = false;
	_speech.primaryOverlay.lines.clear();
	// Hannover counts as away only after a full walk that was not stopped.
	if (walked && !animationPlaybackShouldStop())
		roomFlag(*this, kFlagHannoverAway) = 1;
	_hannoverIdlePaused = paused;
}

void Scene6030::runSaxophonePickupSequence() {
	// The saxophone can be taken once.
	if (roomFlag(*this, kFlagSaxophoneTaken) != 0)
		return;
	const bool previous = _overlayPlayer.begin(12, 12, nullptr, 0, kSceneStratumTop, true, false);
	for (uint8 frame = 0; frame < 12; frame++) {
		if (animationPlaybackShouldStop()) {
			_overlayPlayer.finish(previous);
			return;
		}
		_overlayPlayer.setFrame(frame);
		if (!waitForAnimationFrame(75, true))
			continue;
		// A fast-forward sets the remaining frames at once and takes the saxophone; any other
		// interruption leaves it where it is.
		if (!consumeAnimationFastForwardRequest()) {
			_overlayPlayer.finish(previous);
			return;
		}
		for (uint8 rest = (uint8)(frame + 1); rest < 12; rest++)
			_overlayPlayer.setFrame(rest);
		break;
	}
	_overlayPlayer.finish(previous);
	if (animationPlaybackShouldStop())
		return;
	roomFlag(*this, kFlagSaxophoneTaken) = 1;
	// The rebuild sees the new flag and removes the saxophone hotspot.
	applySceneStateToHotspotsAndPatches(1);
	addInventoryItem(kItemSaxophone);
	playRoomSample(*this, 1, 100);
	beginSharedInventorySpeechLine(20, randomSharedInventorySpeechFrame(4));
}

// --- The conversation and the actions ----------------------------------------------------------

void Scene6030::initializeHannoverDialogueRecords(Common::Array<DialogueChoiceRecord> &records) const {
	fillRoomDialogueRecords(records, kHannoverDialogue, ARRAYSIZE(kHannoverDialogue));
}

void Scene6030::runHannoverDialogueMenu() {
	Common::Array<DialogueChoiceRecord> records;
	initializeHannoverDialogueRecords(records);
	RoomConversationHooks hooks;
	hooks.playerSays = [this](uint8 textId) { beginSecondarySpeechLine(98, textId); };
	hooks.otherSays = [this](uint8 reply, uint8) { hannoverSays(reply); };
	// No effect is carried out; the hook only reports whether the effect code is nonzero.
	hooks.runEffect = [](uint8 effect, uint32) { return effect != 0; };
	hooks.goodbye = [this]() {
		beginSecondarySpeechLine(98, 14);
		hannoverSays(14);
	};
	runRoomConversation(*this, 98, records, hooks);
}

bool Scene6030::dispatchCustomSceneAction(uint16 actionId) {
	switch (actionId) {
	case 305:
		runSaxophonePickupSequence();
		return true;
	// Leaves at once, without the walk that leaveForTaffysDesk takes.
	case 308:
		playRoomSample(*this, 3, 100);
		setRoomState(*this, kBackToTaffyState);
		return true;
	default:
		break;
	}
	// Each remaining action maps to a remark line; the result of playRoomRemark is returned for
	// any action not handled above.
	static const RoomRemark kRemarks[] = {{301, 1},  {302, 2},  {303, 3},  {304, 4},  {306, 5},  {307, 6},
	                                      {309, 7},  {310, 8},  {311, 9},  {312, 10}, {313, 11}, {314, 12},
	                                      {315, 13}, {316, 14}};
	return playRoomRemark(*this, kRemarks, ARRAYSIZE(kRemarks), actionId);
}

} // namespace Velmora
