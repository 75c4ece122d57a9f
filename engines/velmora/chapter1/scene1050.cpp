/*
 * Runs the cloakroom room: the constructor adds an attendant layer (index 0) and a small looping
 * layer (index 1), and each gameplay tick steps them on their own millisecond clocks. The
 * attendant follows a mode machine held in _largeOverlayMode. Blocking actions set a mode and
 * start frame, then wait while the tick walks the frames; the tick returns the mode to 0, and that
 * ends their wait. Conversations go through runRoomConversation with hooks that add the
 * attendant's turn animation and run dialogue effects. applyCustomSceneStateToHotspotsAndPatches
 * turns the room flags into hotspot, name-row and framebuffer changes.
 */
#include "chapter1/scene1050.h"

#include "rooms/blocking_sequence.h"
#include "rooms/room_skeleton.h"
#include "velmora.h"

#include <cstring>

namespace Velmora {

namespace {

const uint16 kRoom = 1050;

// Maps attendant frame index to image index: 101 entries over 62 images. The mode machine walks
// these ranges: 5 to 9 for mode 1, 14 to 17 for mode 2, 17 to 45 for modes 3 to 5, and 65 to 100
// for mode 6.
const uint8 kAttendantFrameMap[] = {
	0,  1,  2,  3,  60, 18, 19, 20, 21, 21, 22, 23, 24, 61, 20, 19, 18, 0,  4,  5,  6,  7,  8,  9,  10, 11,
	12, 13, 14, 15, 16, 17, 16, 15, 14, 13, 12, 11, 10, 9,  8,  7,  6,  5,  4,  0,  27, 28, 29, 30, 31, 32,
	33, 34, 35, 36, 37, 38, 39, 40, 0,  25, 26, 25, 0,  41, 42, 43, 44, 45, 44, 45, 44, 45, 44, 45, 46, 45,
	46, 45, 46, 45, 46, 47, 48, 48, 48, 48, 48, 48, 49, 50, 51, 52, 53, 54, 55, 56, 57, 58, 59};
// Small-layer frames 0 to 24, which advanceSmallOverlay plays in order before wrapping to 0; one
// cycle is 25 steps of 125 ms, about 3.1 s.
const uint8 kSmallFrameMap[] = {0, 0, 1, 1, 2, 2, 3, 3, 4, 4, 4, 4, 4, 4, 4, 4, 3, 2, 1, 0, 0, 0, 0, 0, 0};
static_assert(sizeof(kAttendantFrameMap) == 101, "one image per attendant frame");

// Per-step pairs for runSynchronizedOverlaySequence: entry i gives the actor replacement image and
// the attendant frame shown together, and the static_asserts keep each pair the same length.
const uint8 kHandOverActorImages[] = {0, 13, 12, 11, 10, 9, 8, 7, 6, 5, 5, 5, 4, 3, 2, 1, 0};
const uint8 kHandOverAttendantFrames[] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 61, 62, 63, 64, 64, 64, 64};
const uint8 kReturnActorImages[] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 0};
const uint8 kReturnAttendantFrames[] = {0,  46, 47, 48, 49, 50, 51, 52, 53, 54, 55, 56, 57, 57,
                                        57, 57, 57, 57, 58, 59, 60, 60, 60, 60, 60, 60, 60};
static_assert(sizeof(kHandOverActorImages) == sizeof(kHandOverAttendantFrames), "hand-over steps");
static_assert(sizeof(kReturnActorImages) == sizeof(kReturnAttendantFrames), "return steps");

// Conversation rows for fillRoomDialogueRecords; the last-column values 2 to 5 and 10 match the
// effect codes handleDialogueEffect acts on.
const RoomDialogueRow kAttendantDialogue[] = {
	{0, 2, 2, 1, 0, 1},     {1, 3, 3, 3, 0, 1},     {2, 4, 4, 3, 0, 1},     {3, 5, 5, 3, 0, 1},
	{4, 6, 6, 1, 1, 1},     {5, 7, 7, 0, 0, 1},     {70, 8, 8, 1, 0, 10},   {77, 9, 9, 3, 1, 4},
	{78, 10, 10, 3, 1, 3},  {79, 11, 11, 3, 1, 5},  {80, 12, 12, 3, 1, 2},  {81, 13, 13, 3, 1, 1},
	{82, 14, 14, 3, 1, 1},  {83, 15, 15, 2, 0, 1},  {140, 16, 16, 4, 0, 1},
};

const uint32 kAttendantLayerChunk = 8;
const uint16 kAttendantImages = 62;
const uint32 kSmallLayerChunk = 7;
const uint16 kSmallImages = 5;
const uint32 kAttendantStepMillis = 75;
const uint32 kSmallStepMillis = 125;

const uint16 kFlagSuitcaseTaken = 104;
const uint16 kFlagAttendantGreeted = 105;
const uint16 kFlagRemarkEightMade = 106;
const uint16 kFlagEffectFiveChosen = 107;

const uint8 kItemSuitcase = 25;
const uint8 kItemPackage = 34;
const uint8 kItemExchanged = 29;
const uint8 kHotspotSuitcase = 6;
const uint8 kHotspotAttendant = 2;
const uint8 kAttendantNameSource = 7;
// Bytes per staged name row; once the attendant is greeted, row 7 is copied over row 2, the
// attendant hotspot's row.
const uint32 kItemNameRowBytes = 41;

const uint8 kDialogueGroup = 98;
const uint8 kAttendantGroup = 99;
const uint8 kAttendantColour[3] = {6, 63, 45};

const uint32 kSuitcaseChunk = 12;
const uint32 kSuitcasePatchChunk = 11;
const uint32 kPackageChunk = 10;
const uint32 kTravelUnlockChunk = 13;

} // namespace

// The append order fixes the layer indices: the attendant must be layer 0 and the small overlay
// layer 1, because the frame helpers and advanceSmallOverlay index them directly.
Scene1050::Scene1050(VelmoraEngine *engine) : PlayableScene(engine, chapterRoomConfig(kRoom)) {
	appendSceneLayer(kSceneStratumTop, kAttendantLayerChunk, kAttendantImages, kAttendantFrameMap,
	                 sizeof(kAttendantFrameMap), true, 0);
	appendSceneLayer(kSceneStratumTop, kSmallLayerChunk, kSmallImages, kSmallFrameMap, sizeof(kSmallFrameMap), true,
	                 0);
}

Scene1050::~Scene1050() {}

uint8 Scene1050::attendantFrame() const {
	const SceneLayerStack::LayerState *layer = _layerStack.activeLayer(0);
	return layer ? layer->sprite.frame : 0;
}

void Scene1050::setAttendantFrame(uint8 frame) {
	_layerStack.setLayerFrame(0, frame);
}

// The group is ignored, so every primary speech frame lands on the attendant layer; group 2 lines
// start from base frame 9.
void Scene1050::setPrimarySpeechAnimationFrame(uint8 group, uint8 frame) {
	setAttendantFrame(frame);
}

void Scene1050::initializeCustomPreviewState() {
	initializeDefaultPreviewState();
	_smallOverlayElapsedMillis = 0;
	_largeOverlayElapsedMillis = 0;
	_largeOverlayMode = 0;
	_largeOverlaySuspended = false;
	_layerStack.resetActiveLayersToDefaults();
	setActiveActorPose(127, 372, 2, 0);
}

// Draw order is layer 0, then the overlay using the suitcase chunk, then layer 1, then any other
// action overlay, then the actors, then block lists 5 and 6 on top. This keeps the suitcase
// overlay behind the small layer while other overlays cover it.
void Scene1050::drawCustomComposite(bool drawActor, uint8 facing, uint8 cel, int x, int y, bool drawFace,
                                    uint8 faceFacing, uint8 faceFrame, int faceX, int faceY, uint8 drawOrder) {
	copyBaseFramebufferToSceneFramebuffer();
	const bool suitcaseOverlay = _overlayPlayer.active && _overlayPlayer.layer.arenaChunk == kSuitcaseChunk;
	drawSceneLayer(0);
	if (suitcaseOverlay)
		drawActionOverlayLayer();
	drawSceneLayer(1);
	if (_overlayPlayer.active && !suitcaseOverlay)
		drawActionOverlayLayer();
	drawActiveAndSecondaryActorFrames(drawActor, facing, cel, x, y, drawFace, faceFacing, faceFrame, faceX, faceY,
	                                  -1);
	drawArenaBlockList(*this, 5, _surfaces.sceneFramebuffer);
	drawArenaBlockList(*this, 6, _surfaces.sceneFramebuffer);
}

void Scene1050::runCustomEntrySequence() {
	playRoomSample(*this, 4, 100);
	runEntryPath(80, 372, 2, 127, 372);
	if (roomInterrupted(*this))
		return;
	drawPlayableComposite();
	presentFrame(nullptr, nullptr, true);
}

// Zeroing both accumulators keeps time spent outside the loop from being replayed as a burst of
// frame steps on the first tick.
void Scene1050::prepareCustomGameplayLoop() {
	_smallOverlayElapsedMillis = 0;
	_largeOverlayElapsedMillis = 0;
}

void Scene1050::advanceCustomGameplayLoop(uint32 elapsedMs) {
	advanceSmallOverlay(elapsedMs);
	// The attendant's own animation pauses while a primary line animates it or while a sequence
	// has suspended it; the small layer always runs.
	if (!_speech.primaryTalking && !_largeOverlaySuspended)
		advanceLargeOverlay(elapsedMs, false);
}

void Scene1050::advanceSmallOverlay(uint32 elapsedMillis) {
	SceneLayerStack::LayerState *layer = _layerStack.activeLayer(1);
	if (!layer)
		return;
	_smallOverlayElapsedMillis += elapsedMillis;
	// Fixed-step catch-up: 300 ms arriving with 0 stored gives two steps and leaves 50 ms for the
	// next tick.
	for (; _smallOverlayElapsedMillis >= kSmallStepMillis; _smallOverlayElapsedMillis -= kSmallStepMillis) {
		const uint8 frame = layer->sprite.frame;
		if (frame < 24) {
			if (frame == 15)
				playRoomSample(*this, (uint16)(15 + roomRandom(*this, 2)), 30);
			_layerStack.setLayerFrame(1, frame + 1);
		} else {
			_layerStack.setLayerFrame(1, 0);
		}
	}
}

void Scene1050::advanceLargeOverlay(uint32 elapsedMillis, bool fastFinish) {
	if (!_layerStack.activeLayer(0))
		return;
	_largeOverlayElapsedMillis += elapsedMillis;
	for (; _largeOverlayElapsedMillis >= kAttendantStepMillis; _largeOverlayElapsedMillis -= kAttendantStepMillis)
		stepLargeOverlay(fastFinish);
}

void Scene1050::stepLargeOverlay(bool fastFinish) {
	const uint8 frame = attendantFrame();
	const bool talking = _speech.primaryTalking;
	auto settle = [&](uint8 endFrame) {
		setAttendantFrame(endFrame);
		_largeOverlayMode = 0;
	};
	switch (_largeOverlayMode) {
	case 0:
		// Idle: a non-zero frame is pulled back to 0 on the next step, so frame 4 shows for a
		// single 75 ms step; a second roll starts the long gesture at frame 17.
		if (frame != 0) {
			setAttendantFrame(0);
		} else if (roomChance(*this, 15)) {
			setAttendantFrame(4);
		} else if (roomChance(*this, 20)) {
			_largeOverlayMode = 3;
			setAttendantFrame(17);
		}
		break;
	case 1:
		// Turn towards the player: frames 5, 6, 7, 8, then it settles on 9. It settles early if a
		// primary line is already talking.
		if (frame <= 7 && !talking)
			setAttendantFrame(frame + 1);
		else
			settle(9);
		break;
	case 2:
		if (frame <= 16 && !talking)
			setAttendantFrame(frame + 1);
		else
			settle(0);
		break;
	case 3:
		if (frame <= 25)
			setAttendantFrame(frame + 1);
		else
			_largeOverlayMode = 4;
		break;
	case 4:
		// Plays up to 35, then jumps back to 29 to repeat the middle part, unless fastFinish is
		// set or roomRandom returns 0; in that case it moves on to 36 and mode 5.
		if (frame <= 34) {
			setAttendantFrame(frame + 1);
		} else if (!fastFinish && roomRandom(*this, 5) != 0) {
			setAttendantFrame(29);
		} else {
			setAttendantFrame(36);
			_largeOverlayMode = 5;
		}
		break;
	case 5:
		if (frame <= 44)
			setAttendantFrame(frame + 1);
		else
			settle(0);
		break;
	case 6:
		// Frames 65 to 100, with a sample at 89: 36 steps, or 2.7 s, before the mode settles to 0
		// and releases runDialogueEffectTen.
		if (frame <= 99) {
			if (frame == 89)
				playRoomSample(*this, 14, 100);
			setAttendantFrame(frame + 1);
		} else {
			settle(0);
		}
		break;
	default:
		settle(0);
		break;
	}
}

// Blocks until the tick's stepLargeOverlay settles the mode. An interrupted wait instead jumps to
// the mode's end frame (9 after mode 1, otherwise 0), so the loop still ends.
void Scene1050::runLargeOverlayPoseTransition(uint8 mode, uint8 startFrame) {
	_largeOverlayMode = mode;
	setAttendantFrame(startFrame);
	_largeOverlayElapsedMillis = 0;
	while (_largeOverlayMode == mode) {
		if (waitSceneMillis(kAttendantStepMillis, true) && _largeOverlayMode == mode) {
			setAttendantFrame(mode == 1 ? 9 : 0);
			_largeOverlayMode = 0;
		}
	}
}

void Scene1050::beginCloakroomAttendantSpeechLine(uint8 replyTextId, bool turnToPlayer) {
	const uint8 *c = kAttendantColour;
	if (!turnToPlayer) {
		beginPrimarySpeechLineWithAnimationGroup(kAttendantGroup, replyTextId, 470, 149, c[0], c[1], c[2], 1);
		setAttendantFrame(0);
		_largeOverlayMode = 0;
		return;
	}
	// With the turn, mode 1 plays frames 5 to 9 and the line animates as group 2 from base 9 at
	// (459, 150). Mode 2 then turns back through 14 to 17 to idle.
	runLargeOverlayPoseTransition(1, 5);
	beginPrimarySpeechLineWithAnimationGroup(kAttendantGroup, replyTextId, 459, 150, c[0], c[1], c[2], 2);
	runLargeOverlayPoseTransition(2, 14);
}

void Scene1050::runCloakroomAttendantConversation() {
	Common::Array<DialogueChoiceRecord> records;
	fillRoomDialogueRecords(records, kAttendantDialogue, ARRAYSIZE(kAttendantDialogue));
	// Greeting variant 0 on the first visit and 1 afterwards, for both the player's line and the
	// reply.
	const uint8 greeted = roomFlag(*this, kFlagAttendantGreeted) ? 1 : 0;
	beginSecondarySpeechLine(kDialogueGroup, greeted);
	beginCloakroomAttendantSpeechLine(greeted, roomRandom(*this, 1) == 1);
	if (roomInterrupted(*this))
		return;
	// The greeted flag is set only after an uninterrupted greeting; the rebuild then copies the
	// attendant's name row.
	roomFlag(*this, kFlagAttendantGreeted) = 1;
	applySceneStateToHotspotsAndPatches(0);

	RoomConversationHooks hooks;
	hooks.playerSays = [this](uint8 textId) { beginSecondarySpeechLine(kDialogueGroup, textId); };
	hooks.otherSays = [this](uint8 reply, uint8) {
		beginCloakroomAttendantSpeechLine(reply, roomRandom(*this, 1) == 1);
	};
	hooks.runEffect = [this](uint8 effect, uint32) { return handleDialogueEffect(effect); };
	hooks.goodbye = [this]() {
		beginSecondarySpeechLine(kDialogueGroup, 7);
		beginCloakroomAttendantSpeechLine(7, roomRandom(*this, 1) == 1);
	};
	runRoomConversation(*this, kDialogueGroup, records, hooks);
}

bool Scene1050::handleDialogueEffect(uint8 effect) {
	switch (effect) {
	case 2:
	case 3:
	case 4: {
		const uint8 destination = effect - 1;
		const uint8 *slots = _engine->gameplayState().travelDestinationSlots();
		// A destination already in any slot ends the effect at once, with no speech or animation.
		for (uint8 slot = 0; slot < kTravelDestinationSlotCount; slot++)
			if (slots[slot] == destination)
				return true;
		beginStaticSecondarySpeechLine(219, 0);
		BlockingSequence sequence(*this);
		sequence.loopingSound(50, 25)
		    .actorReplacement(kTravelUnlockChunk, 17, kTravelUnlockFrames, sizeof(kTravelUnlockFrames), 75)
		    .stopSound();
		if (!roomInterrupted(*this))
			unlockTravelDestination(destination);
		break;
	}
	case 5:
		roomFlag(*this, kFlagEffectFiveChosen) = 1;
		break;
	case 10:
		runDialogueEffectTen();
		break;
	default:
		break;
	}
	// Effect 0 keeps its choice; every other code, whether handled here or not, removes it.
	return effect != 0;
}

void Scene1050::runDialogueEffectTen() {
	_largeOverlayMode = 6;
	setAttendantFrame(65);
	_largeOverlayElapsedMillis = 0;
	playRoomSample(*this, 11, 100);
	// The tick advances mode 6 during each wait. An interrupted wait or quitting leaves the loop
	// early, and the attendant is then forced back to idle.
	while (_largeOverlayMode == 6 && !_engine->shouldQuit())
		if (waitSceneMillis(kAttendantStepMillis, true))
			break;
	_largeOverlayMode = 0;
	setAttendantFrame(0);
	waitSceneMillis(1000, true);
}

void Scene1050::runSynchronizedOverlaySequence(uint32 chunk, uint32 spriteParameter, const uint8 *actorImages,
                                               const uint8 *attendantFrames, uint32 steps, uint32 stepMillis) {
	// Restoring the previous suspended value, instead of clearing it, keeps any caller's
	// suspension in force.
	const bool suspended = _largeOverlaySuspended;
	_largeOverlayMode = 0;
	_largeOverlaySuspended = true;
	const bool replaced = _overlayPlayer.begin(chunk, spriteParameter, actorImages, steps,
	                                           kSceneStratumActorReplacement, true, false);
	for (uint32 step = 0; step < steps && !_engine->shouldQuit(); step++) {
		_overlayPlayer.setFrame(step);
		setAttendantFrame(attendantFrames[step]);
		if (waitSceneMillis(stepMillis, true))
			break;
	}
	_overlayPlayer.finish(replaced);
	_largeOverlaySuspended = suspended;
}

void Scene1050::handlePackageExchange() {
	// A running gesture is finished quickly: only these steps move the
	// attendant, so the room's tick in the wait cannot repeat its middle part.
	const bool suspended = _largeOverlaySuspended;
	// Each pass steps both layers by hand with fastFinish, redraws, then waits with the tick
	// suspended. From a fresh start at frame 17, reaching idle takes 30 passes, about 2.25 s.
	while (_largeOverlayMode >= 3 && _largeOverlayMode <= 5 && !_engine->shouldQuit()) {
		advanceSmallOverlay(kAttendantStepMillis);
		advanceLargeOverlay(kAttendantStepMillis, true);
		drawPlayableComposite();
		presentFrame(nullptr, nullptr, true);
		_largeOverlaySuspended = true;
		const bool interrupted = waitSceneMillis(kAttendantStepMillis, true);
		_largeOverlaySuspended = suspended;
		if (interrupted)
			break;
	}
	runSynchronizedOverlaySequence(kPackageChunk, 14, kHandOverActorImages, kHandOverAttendantFrames,
	                               sizeof(kHandOverActorImages), kAttendantStepMillis);
	const uint8 *c = kAttendantColour;
	beginPrimarySpeechLine(6, 0, 470, 149, c[0], c[1], c[2]);
	beginPrimarySpeechLine(6, 1, 470, 149, c[0], c[1], c[2]);
	runSynchronizedOverlaySequence(kPackageChunk, 14, kReturnActorImages, kReturnAttendantFrames,
	                               sizeof(kReturnActorImages), kAttendantStepMillis);
	// The package is swapped for the exchanged item only when nothing interrupted the exchange;
	// the attendant is reset to idle either way.
	if (!roomInterrupted(*this)) {
		removeInventoryItem(kItemPackage);
		addInventoryItem(kItemExchanged);
		playRoomSample(*this, 1, 100);
		beginSecondarySpeechLine(6, 2);
	}
	setAttendantFrame(0);
	_largeOverlayMode = 0;
}

void Scene1050::handleSuitcasePickup() {
	if (hasInventoryItem(kItemSuitcase))
		return;
	BlockingSequence sequence(*this);
	sequence.actorReplacement(kSuitcaseChunk, 11, nullptr, 0, 75);
	// The taken flag is committed after the animation and the item only after the framebuffer
	// patch, each behind its own canFinalize check.
	if (sequence.canFinalize())
		roomFlag(*this, kFlagSuitcaseTaken) = 1;
	sequence.framebufferPatch(0);
	if (sequence.canFinalize())
		addInventoryItem(kItemSuitcase);
	sequence.sound(1, 100).secondarySpeech(9, 0);
}

void Scene1050::runDoorBackToGorillaRoomAction() {
	BlockingSequence sequence(*this);
	sequence.actorReplacement(9, 6, nullptr, 0, 75).sound(3, 100);
	if (sequence.canFinalize())
		setRoomState(*this, 1041);
}

bool Scene1050::applyCustomSceneStateToHotspotsAndPatches(uint8 code) {
	if (!beginRoomStateRebuild(*this))
		return false;
	// A taken suitcase drops its hotspot (item 6 becomes 0) and paints patch chunk 11 into the
	// base framebuffer, so every later frame shows it gone.
	if (roomFlag(*this, kFlagSuitcaseTaken)) {
		remapRoomHotspotItems(*this, [](uint8 item) { return item == kHotspotSuitcase ? 0 : item; });
		drawArenaBlockList(*this, kSuitcasePatchChunk, _surfaces.baseFramebuffer);
	}

	Common::Array<byte> names = _textStore.stageSmallRows();
	// The size check needs eight rows, 8 * 41 = 328 bytes, before copying row 7 (bytes 287 to 327)
	// over row 2 (bytes 82 to 122).
	if (roomFlag(*this, kFlagAttendantGreeted) && names.size() >= (kAttendantNameSource + 1) * kItemNameRowBytes)
		memcpy(&names[kHotspotAttendant * kItemNameRowBytes], &names[kAttendantNameSource * kItemNameRowBytes],
		       kItemNameRowBytes);
	finishRoomStateRebuild(*this, names);
	if (_engine->restoredContentEnabled())
		_hotspotTable.addFallbackRectHotspot(3, Common::Rect(616, 150, 662, 235));
	return true;
}

bool Scene1050::dispatchCustomSceneAction(uint16 actionId) {
	switch (actionId) {
	case 301:
		beginSecondarySpeechLine(1, 0);
		return true;
	case 302:
		runDoorBackToGorillaRoomAction();
		return true;
	case 303:
		runCloakroomAttendantConversation();
		// The rebuild runs even after an interrupted conversation.
		applySceneStateToHotspotsAndPatches(0);
		return true;
	case 304:
		beginSecondarySpeechLine(2, roomFlag(*this, kFlagAttendantGreeted));
		return true;
	case 305:
	case 306:
	case 307:
		beginSecondarySpeechLine(actionId - 302, 0);
		return true;
	case 308:
		handlePackageExchange();
		return true;
	case 309:
		if (roomFlag(*this, kFlagRemarkEightMade) == 0) {
			beginSecondarySpeechLine(8, 0);
			if (roomInterrupted(*this))
				return true;
			roomFlag(*this, kFlagRemarkEightMade) = 1;
		}
		beginSecondarySpeechLine(7, 0);
		return true;
	case 310:
		beginSecondarySpeechLine(8, roomFlag(*this, kFlagRemarkEightMade));
		if (!roomInterrupted(*this))
			roomFlag(*this, kFlagRemarkEightMade) = 1;
		return true;
	case 311:
		handleSuitcasePickup();
		return true;
	case 312:
		beginSecondarySpeechLine(10, 0);
		return true;
	default:
		return false;
	}
}

AmbientAudioProfile Scene1050::ambientAudioProfile() const {
	return chapterRoomAmbientProfile(kRoom);
}

} // namespace Velmora
