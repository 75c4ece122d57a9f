/*
 * Runs room 7050: a figure on a layer behind the actor that idles, blinks and gestures at random,
 * a conversation with it, the pickup of item 16 and the way back to room 7040. The constructor
 * leaves only the figure's layer, whose frame comes from _figureFrame each time the composite is
 * prepared. The gameplay loop steps the figure's state machine while it is not the primary
 * speaker, and figureSays takes the figure out of that machine to play scripted reply frames.
 * applyCustomSceneStateToHotspotsAndPatches rebuilds masks, base framebuffer patches and the
 * hotspot table from flags 384 and 385. With restored content it also adds the rag and records
 * hotspots, and the rag's rect follows the figure's current image.
 */
#include "chapter7/scene7050.h"

#include <cstring>

#include "gameplay_state.h"
#include "rooms/blocking_sequence.h"
#include "velmora.h"

namespace Velmora {

namespace {

const uint16 kRoom = 7050;
// Set as the room state once the walk-out animation in handleActionSlot01ReturnToG04 can be
// finalized.
const uint16 kRoom7040ReturnState = 7041;
const SceneActorPose kPose{161, 344, 2};

const uint16 kFlagTalkedTo = 384;
// Nonzero while item 16 still lies in the room. It then draws arena block list 10; otherwise list
// 9 is drawn and the spot hotspot is taken.
const uint16 kFlagItemInRoom = 385;
const uint8 kItem = 16;

// The figure's idle machine.
const uint8 kIdleFrame = 1;
const uint8 kBlinkFrame = 5;
const uint8 kGestureFirstFrame = 6;
const uint8 kGestureRiseLastFrame = 14;
const uint8 kGestureLoopFirstFrame = 15;
const uint8 kGestureLoopLastFrame = 23;
const uint8 kGestureLowerFirstFrame = 24;
const uint8 kGestureLowerLastFrame = 32;
const uint8 kBlinkChanceMax = 14;
// Tested before the blink chance, so a gesture wins when both draws hit.
const uint8 kGestureChanceMax = 49;
const uint32 kFigureFrameMillis = 75;
// Reply frames: runGestureFrames plays a start frame and the four after it, so raising runs
// 32..36, the line is held on 36, and lowering runs 40..44.
const uint8 kReplyRaiseFrame = 32;
const uint8 kReplyTalkFrame = 36;
const uint8 kReplyLowerFrame = 40;

// Hotspot items.
const uint8 kRenamedItem = 2;
const uint8 kRagNameItem = 3;
const uint8 kTakenSpotItem = 4;
const uint8 kRagItem = 7;
const uint8 kRecordsItem = 8;
const uint32 kItemNameRowBytes = 41;
// A byte count, not rows: 6 rows × 41 bytes covers rows 0 to 5, the ones itemNames reads and
// writes.
const uint32 kItemNameRowsNeeded = 246;

const uint8 kSceneStatePickup = 1;
const int32 kPickupTakenStep = 4;

const uint8 kPlayerMenuGroup = 98;
const uint8 kFigureTextGroup = 99;
// Passed as three separate colour values with every figure line.
const uint8 kFigureColour[3] = {6, 63, 45};

/** Choices 0 and 1 keep the talk going and are answered with a gesture; 2 ends it. */
const RoomDialogueRow kFigureDialogue[] = {{0, 2, 2, 3, 0, 1}, {1, 3, 3, 3, 0, 1}, {2, 4, 4, 0, 0, 0}};

struct VerbRecord {
	uint32 index; ///< item x 8 + strip
	uint16 handler;
	uint16 movementMode;
};
// Handlers 305 and 306 route back into dispatchCustomSceneAction as a player line and the rag
// remark.
const VerbRecord kRagVerbs[] = {{57, 1, 1}, {59, 306, 0}, {60, 305, 0}};
const VerbRecord kRecordsVerbs[] = {{65, 1, 1}, {68, 307, 1}};

// Applies each record's handler and movement mode by its global record index.
void setVerbs(SceneHotspotTable &table, const VerbRecord *verbs, uint32 count) {
	for (uint32 i = 0; i < count; i++) {
		table.setVerbActionHandlerByGlobalRecordIndex(verbs[i].index, verbs[i].handler);
		table.setVerbMovementModeByGlobalRecordIndex(verbs[i].index, verbs[i].movementMode);
	}
}

} // namespace

// Indexed by _figureFrame; each value is the image drawn. updateHeldRagHotspot maps images 8 to 17
// to rag rects.
const uint8 Scene7050::kSecondaryActorFrames[45] = {0,  0,  1,  2,  3,  25, 4,  5,  6,  7,  8,  9,  10, 11, 12,
                                                    13, 14, 15, 16, 17, 16, 15, 14, 13, 12, 11, 10, 9,  8,  7,
                                                    6,  5,  4,  18, 19, 20, 21, 22, 23, 24, 26, 20, 19, 18, 0};
// One rect per held-rag image, indexed by image minus 8.
const Common::Rect Scene7050::kHeldRagRects[10] = {
	Common::Rect(442, 237, 458, 248), Common::Rect(441, 225, 459, 247), Common::Rect(437, 223, 455, 243),
	Common::Rect(428, 241, 447, 257), Common::Rect(419, 244, 448, 259), Common::Rect(409, 247, 446, 259),
	Common::Rect(420, 247, 455, 259), Common::Rect(431, 247, 464, 259), Common::Rect(442, 247, 476, 259),
	Common::Rect(453, 247, 486, 259)};

Scene7050::Scene7050(VelmoraEngine *engine)
    : PlayableScene(engine, PlayableSceneConfig(kRoom, SceneResourceLayout{12, 5, 11}, SceneViewport{104, 104, 104},
                                                kPose)) {
	// Clearing first makes the figure layer index 0, which prepareCustomComposite addresses.
	_layerStack.layers().clear();
	_layerStack.appendLayer(kSceneStratumBehindActor, 7, 27, kSecondaryActorFrames, sizeof(kSecondaryActorFrames),
	                        true, 0);
	// A zero period would stop advanceSecondaryActorAnimation from stepping at all.
	_figureClock.reset(kFigureFrameMillis);
}

Scene7050::~Scene7050() {}

void Scene7050::resetFigure() {
	_figureFrame = kIdleFrame;
	_figureClock.elapsedMillis = 0;
	_figureState = kIdle;
}

// --- Preview and entry ---------------------------------------------------------------------

void Scene7050::initializeCustomPreviewState() {
	_overlayPlayer.reset();
	_speech.primaryLeftTalking = false;
	_speech.primaryTalking = false;
	_speech.primaryGroup = SpeechController::kNoGroup;
	_speech.primaryLeftElapsedMs = 0;
	_speech.primaryElapsedMs = 0;
	_gestureRepeatsLeft = 0;
	_recordsRemarkVariant = 0;
	resetFigure();
	_layerStack.resetActiveLayersToDefaults();
	setActiveActorPose(kPose.x, kPose.y, kPose.facing, 0);
	_speech.faceFrame = 0;
	memset(_roomScratch, 0, sizeof(_roomScratch));
	memset(_roomScratchFlags, 0, sizeof(_roomScratchFlags));
	// Code 255 runs every branch: the patches, the rename and the hotspot reload.
	applySceneStateToHotspotsAndPatches(255);
}

void Scene7050::runCustomEntrySequence() {
	playRoomSample(*this, 4, 100);
	setActiveActorPose(kPose.x, kPose.y, kPose.facing, 0);
	resetFigure();
	drawPlayableComposite();
	presentFrame(nullptr, nullptr, true);
	waitSceneMillis(75, true);
}

// --- The figure ----------------------------------------------------------------------------

void Scene7050::prepareCustomGameplayLoop() {
	_figureClock.elapsedMillis = 0;
	if (_figureFrame == 0)
		_figureFrame = kIdleFrame;
}

void Scene7050::advanceCustomGameplayLoop(uint32 elapsedMs) {
	// While the figure talks its frame is frozen. The rag hotspot is still refreshed every tick.
	if (!_speech.primaryTalking)
		advanceSecondaryActorAnimation(elapsedMs);
	updateHeldRagHotspot();
}

void Scene7050::advanceSecondaryActorAnimation(uint32 elapsedMs) {
	RoomIntervalTimer &clock = _figureClock;
	clock.elapsedMillis += elapsedMs;
	// Catches up on several periods at once. Starting from 0, 160 ms at 75 ms per step advances
	// twice and keeps 10 ms.
	while (clock.periodMillis != 0 && clock.elapsedMillis >= clock.periodMillis) {
		clock.elapsedMillis -= clock.periodMillis;
		switch (_figureState) {
		case kIdle:
			if (roomRandom(*this, kGestureChanceMax) == 0)
				setFigure(kRising, kGestureFirstFrame);
			else if (roomRandom(*this, kBlinkChanceMax) == 0)
				setFigure(kBlinking, kBlinkFrame);
			break;
		case kBlinking:
			resetFigure();
			break;
		case kRising:
			// Rising plays frames 6 to 14, then enters the loop.
			if (_figureFrame != kGestureRiseLastFrame) {
				_figureFrame++;
				break;
			}
			setFigure(kLooping, kGestureLoopFirstFrame);
			// Repeats are 2 plus a roomRandom(3) draw. Each repeat restarts the loop at frame 15
			// after frame 23.
			_gestureRepeatsLeft = (uint8)(roomRandom(*this, 3) + 2);
			break;
		case kLooping:
			if (_figureFrame != kGestureLoopLastFrame)
				_figureFrame++;
			else if (_gestureRepeatsLeft == 0)
				setFigure(kLowering, kGestureLowerFirstFrame);
			else {
				_figureFrame = kGestureLoopFirstFrame;
				_gestureRepeatsLeft--;
			}
			break;
		case kLowering:
			// Lowering plays 24 to 32, then returns to idle frame 1.
			if (_figureFrame == kGestureLowerLastFrame)
				resetFigure();
			else
				_figureFrame++;
			break;
		// kScripted and any other state leave the frame to the code that set it.
		default:
			break;
		}
	}
}

void Scene7050::prepareCustomComposite(bool, uint8, int, int, uint8) {
	_layerStack.setLayerFrame(0, _figureFrame);
	updateHeldRagHotspot();
}

void Scene7050::updateHeldRagHotspot() {
	Common::Rect rect;
	// Outside restored content, or for an out-of-range frame, the empty rect is stored and no
	// override applies.
	if (_engine->restoredContentEnabled() && _figureFrame < sizeof(kSecondaryActorFrames)) {
		const uint8 image = kSecondaryActorFrames[_figureFrame];
		if (image >= 8 && image <= 17)
			rect = kHeldRagRects[image - 8];
	}
	_hotspotTable.setOverrideRectHotspot(kRagItem, rect);
}

void Scene7050::handleLeftClick(const GameplayLoopCursorState &state) {
	// The rag moves while the cursor rests: what lies under it now counts.
	GameplayLoopCursorState now = state;
	// The item under the cursor is resolved again at click time against the saved framebuffer,
	// since the rag may have moved.
	if (_engine->restoredContentEnabled())
		now.item = _hotspotTable.resolveItemAt(savedFramebuffer(), state.screenX, state.screenY, viewportXOffset(),
		                                       viewportYOffset());
	PlayableScene::handleLeftClick(now);
}

// --- Drawing, walking and the room's state -----------------------------------------------------

void Scene7050::drawCustomForegroundComposite(int actorX, int) {
	// Chooses the foreground block list by actor x: x 419 draws list 5, x 420 draws list 6.
	drawArenaBlockList(*this, actorX < 420 ? 5 : 6, _surfaces.sceneFramebuffer);
}

bool Scene7050::adjustCustomWalkTargetToFloorMask(int &x, int &y) const {
	// x is clamped to 122..704 before the floor search in that column.
	x = CLIP(x, 122, 704);
	return searchFloorColumn(*this, x, y, 478);
}

Common::Array<byte> Scene7050::itemNames() const {
	Common::Array<byte> names = _textStore.stageSmallRows();
	// Names stay unchanged before the talk, or when the table is too short to hold row 5.
	if (_engine->gameplayState().sceneFlags[kFlagTalkedTo] == 0 || names.size() < kItemNameRowsNeeded)
		return names;
	// Copies row 5 over row 2, bytes 205.. to 82.., up to and including the first zero byte.
	const uint32 from = 5 * kItemNameRowBytes, to = kRenamedItem * kItemNameRowBytes;
	for (uint32 i = 0; i < kItemNameRowBytes; i++) {
		names[to + i] = names[from + i];
		if (names[from + i] == 0)
			break;
	}
	return names;
}

bool Scene7050::applyCustomSceneStateToHotspotsAndPatches(uint8 code) {
	const bool renames = (code == 0 || code == 255) && roomFlag(*this, kFlagTalkedTo) != 0 &&
	                     _textStore.stageSmallRows().size() >= kItemNameRowsNeeded;
	const bool patches = code == kSceneStatePickup || code == 255;
	if (patches) {
		const Common::Array<byte> &loaded = _surfaces.loadedPaletteMask;
		// Both masks restart from the loaded palette mask, zero-filled past its length, so earlier
		// patches do not pile up.
		for (Common::Array<byte> *mask : {&_surfaces.workingPaletteMask, &_surfaces.regionTable})
			for (uint32 i = 0; i < mask->size(); i++)
				(*mask)[i] = i < loaded.size() ? loaded[i] : 0;
		// Restoring the base first keeps block lists 9 and 10 from being drawn over each other.
		restoreBaseFramebufferFromOriginal();
		if (roomFlag(*this, kFlagItemInRoom) != 0) {
			drawArenaBlockList(*this, 10, _surfaces.baseFramebuffer);
		} else {
			drawArenaBlockList(*this, 9, _surfaces.baseFramebuffer);
			RoomHotspotEdits(*this).take(kRagNameItem, kTakenSpotItem);
		}
		// Rebuilt after the patches so the walkable mask matches the patched picture.
		rebuildWalkablePaletteMask();
	}
	// Codes 1 and 255 always reload because the masks changed. Code 0 reloads only when the rename
	// applies.
	if (patches || (code == 0 && renames)) {
		_hotspotTable.load(_surfaces.workingPaletteMask, _resources.metadata, itemNames());
		addRestoredHotspots();
	}
	// Runs on every code so the rag override survives a reload.
	updateHeldRagHotspot();
	return true;
}

void Scene7050::addRestoredHotspots() {
	if (!_engine->restoredContentEnabled())
		return;
	SceneHotspotTable &table = _hotspotTable;
	// The rag borrows item 3's name and item 2's walk-to, face point and facing.
	table.setItemName(kRagItem, table.itemName(kRagNameItem));
	table.setItemDefaultStrip(kRagItem, 3);
	const SceneActionTarget target = table.actionTarget(kRenamedItem);
	table.setActionTarget(kRagItem, target.walkTo, target.facePoint);
	table.setActionInteraction(kRagItem, target.walkTo, target.facing);
	setVerbs(table, kRagVerbs, ARRAYSIZE(kRagVerbs));

	const char *records = _engine->gameStrings().recordsName;
	// An absent records string gives an empty name.
	table.setItemName(kRecordsItem, records ? records : "");
	table.setItemDefaultStrip(kRecordsItem, 4);
	table.setActionTarget(kRecordsItem, ScenePoint(690, 400), ScenePoint(728, 407));
	table.setActionInteraction(kRecordsItem, ScenePoint(690, 400), 2);
	setVerbs(table, kRecordsVerbs, ARRAYSIZE(kRecordsVerbs));
	table.addFallbackRectHotspot(kRecordsItem, Common::Rect(709, 380, 800, 450));
}

// --- Actions ---------------------------------------------------------------------------------

bool Scene7050::dispatchCustomSceneAction(uint16 actionId) {
	const bool restored = _engine->restoredContentEnabled();
	switch (actionId) {
	case 301:
	case 304:
	case 305:
	case 308:
		beginSecondarySpeechLine(actionId == 301 ? 1 : actionId - 302, 0);
		return true;
	case 302:
		handleActionSlot01ReturnToG04();
		return true;
	case 303:
		runDialogueMenuRow98();
		// Reapplied with code 0 so the rename from the talk takes effect at once.
		applySceneStateToHotspotsAndPatches(0);
		return true;
	case 306:
		if (restored)
			beginSecondarySpeechLine(4, roomFlag(*this, kFlagTalkedTo));
		return true;
	case 307:
		if (restored) {
			beginSecondarySpeechLine(5, _recordsRemarkVariant);
			// Cycles the records remark through variants 0, 1, 2 and 3.
			_recordsRemarkVariant = (uint8)((_recordsRemarkVariant + 1) % 4);
		}
		return true;
	case 311:
		handleActionSlot10PickupItem10();
		return true;
	default:
		return false;
	}
}

void Scene7050::handleActionSlot01ReturnToG04() {
	ActionOverlaySpec spec(8, 4, nullptr, 0, 75);
	spec.repeatedFrame = 0;
	BlockingSequence sequence(*this);
	sequence.actorReplacement(spec).sound(3, 100);
	// The return state is set only when the sequence can finalize.
	if (sequence.canFinalize())
		setRoomState(*this, kRoom7040ReturnState);
}

void Scene7050::handleActionSlot10PickupItem10() {
	// Generic action 19 runs before the spot pickup animation.
	dispatchGenericSceneAction(19);
	runSpotPickup(*this, ActionOverlaySpec(11, 12, nullptr, 0, 75), kFlagItemInRoom, kPickupTakenStep,
	              kSceneStatePickup, kItem);
}

void Scene7050::initializeDialogueRecords(Common::Array<DialogueChoiceRecord> &records) const {
	fillRoomDialogueRecords(records, kFigureDialogue, ARRAYSIZE(kFigureDialogue));
}

void Scene7050::runGestureFrames(uint8 first) {
	const uint8 last = (uint8)(first + 4);
	_figureFrame = first;
	if (animationPlaybackShouldStop())
		return;
	for (uint8 frame = (uint8)(first + 1); frame <= last; frame++) {
		_figureFrame = frame;
		// When the wait is cut short, a fast-forward request jumps to the last frame; either way
		// playback ends.
		if (waitForAnimationFrame(75, true)) {
			if (consumeAnimationFastForwardRequest()) {
				_figureFrame = last;
				animationPlaybackShouldStop();
			}
			return;
		}
		// No stop check after the final frame, so the sequence ends on it.
		if (frame != last && animationPlaybackShouldStop())
			return;
	}
}

void Scene7050::figureSays(uint8 variant, bool gestured) {
	if (!gestured) {
		beginPrimarySpeechLineWithAnimationGroup(kFigureTextGroup, variant, 470, 149, kFigureColour[0],
		                                         kFigureColour[1], kFigureColour[2], 7);
		return;
	}
	// kScripted keeps advanceSecondaryActorAnimation from changing the frame until resetFigure.
	_figureState = kScripted;
	runGestureFrames(kReplyRaiseFrame);
	_figureFrame = kReplyTalkFrame;
	beginPrimarySpeechLineWithAnimationGroup(kFigureTextGroup, variant, 459, 150, kFigureColour[0], kFigureColour[1],
	                                         kFigureColour[2], 8);
	runGestureFrames(kReplyLowerFrame);
	resetFigure();
}

void Scene7050::runDialogueMenuRow98() {
	Common::Array<DialogueChoiceRecord> records;
	initializeDialogueRecords(records);
	uint8 &talkedTo = roomFlag(*this, kFlagTalkedTo);
	const uint8 opening = talkedTo == 0 ? 0 : 1;
	beginSecondarySpeechLine(kPlayerMenuGroup, opening);
	figureSays(opening, false);
	// A game loaded during the opening keeps its own flag.
	if (roomInterrupted(*this))
		return;
	// Set only after the opening plays through, so quitting or loading during it leaves the flag
	// as it was.
	talkedTo = 1;
	RoomConversationHooks hooks;
	hooks.playerSays = [this](uint8 textId) { beginSecondarySpeechLine(kPlayerMenuGroup, textId); };
	hooks.otherSays = [this](uint8 reply, uint8) {
		// Replies that keep the talk going come with a gesture.
		bool gestured = false;
		// The last row whose reply matches decides the gesture.
		for (const RoomDialogueRow &row : kFigureDialogue)
			if (row.replyTextId == reply)
				gestured = row.navigation != 0;
		figureSays(reply, gestured);
	};
	// Only effect 1 reports success.
	hooks.runEffect = [](uint8 effect, uint32) { return effect == 1; };
	// Both sides speak text 4 to close the talk.
	hooks.goodbye = [this]() {
		beginSecondarySpeechLine(kPlayerMenuGroup, 4);
		figureSays(4, false);
	};
	runRoomConversation(*this, kPlayerMenuGroup, records, hooks);
}

} // namespace Velmora
