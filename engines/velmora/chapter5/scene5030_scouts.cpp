// Room 5030's conversations with the two scouts, the deck of cards and the
// hand-off of the underpants.

#include "chapter5/scene5030.h"

#include "rooms/blocking_sequence.h"
#include "velmora.h"

namespace Velmora {

namespace {

// Room flags read and written here: 337 holds the deck state (0 not yet offered, kDeckOffered,
// then kDeckTaken and above), and 338 turns nonzero once the scouts have been met.
const uint16 kFlagDeck = 337;
const uint16 kFlagIntroduced = 338;
const uint8 kDeckOffered = 1;
const uint8 kDeckTaken = 2;
const uint8 kItemDeck = 72;
const uint8 kItemUnderpants = 83;

const uint32 kRonVanessaChunk = 13;
const uint32 kRonGladysChunk = 14;
const uint8 kRonTowardVanessa = 0, kRonTowardGladys = 6;

const uint8 kFarewellText = 6;
const uint8 kFarewellRemark = 4;
// Sentinels. A reply text equal to kNoReply skips the scout's answer, and kNoChoice is what the
// menu returns when the player leaves the conversation.
const uint8 kNoReply = 0xFF;
const uint8 kNoChoice = 0xFF;

const uint32 kDeckChunk = 11;
const uint16 kDeckImages = 14;
const uint32 kUnderpantsChunk = 15;
const uint16 kUnderpantsImages = 8;
const uint32 kScoutHandoffChunk = 16;
const uint16 kScoutHandoffImages = 14;
const uint32 kClipFrameMillis = 75;
const uint8 kDeckHook = 1;

const int kDeckWalkX = 532, kDeckWalkY = 354;
const int kHandoffWalkX = 506, kHandoffWalkY = 376;
const int kClosingWalkX = 522, kClosingWalkY = 350;
const uint16 kPickupSample = 1;
const uint8 kFullVolume = 100;
const uint8 kVanessaRest = 15;
const uint16 kNotIntroducedLine = 218;

const uint16 kRefusalText = 5;
const uint16 kHandoffText = 9;

// Frame maps: entry i is the image shown on clip frame i. The pickup map holds image 0 for two
// frames and then counts up, so its 15 entries cover 14 images.
const uint8 kDeckPickupFrameMap[15] = {0, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13};
// Ron reaches out to image 5, holds it for eight more frames and draws back to 0. The 19 entries
// match frames 0 to 18 of the refusal clip.
const uint8 kDeckRefusalFrameMap[19] = {0, 0, 1, 2, 3, 4, 5, 5, 5, 5, 5, 5, 5, 5, 4, 3, 2, 1, 0};
const uint8 kUnderpantsPresentationFrames[6] = {6, 2, 1, 0, 1, 2};
// Both handoff maps are stepped together, one frame at a time, so they must have the same length.
// Ron's map reaches image 7 at frame 6 and holds it. The scout's map runs from 0 to 13 and returns
// to 0 on the last frame.
const uint8 kUnderpantsHandoffRonFrames[24] = {2, 2, 2, 2, 2, 6, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7};
const uint8 kUnderpantsHandoffScoutFrames[24] = {0,  1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11,
                                                 11, 11, 11, 11, 11, 11, 11, 11, 11, 12, 13, 0};

/** One choice of a scout conversation: where it sits, what is said and how the menu moves on. */
struct ScoutChoiceRow {
	uint8 level, choice;
	uint8 navigation; ///< 0 end, 1 one level deeper, 2 one back, 3 stay
	uint8 textId;
	// When set, the choice is disabled after use. It is stored in reserved5.
	bool retires;
	// Text id of the other scout's remark, which follows the reply.
	uint8 interjection;
};

// Shared by both scouts. Choice 0 opens the second level. Choices 1 to 3 stay on the first level
// and retire after use. Choice 4 ends the conversation and never retires.
const ScoutChoiceRow kFirstLevelRows[] = {
	{0, 0, 1, 2, true, 0}, {0, 1, 3, 3, true, 1}, {0, 2, 3, 4, true, 2}, {0, 3, 3, 5, true, 3}, {0, 4, 0, 6, false, 4},
};
// Vanessa has four second-level choices and Gladys has three. In both, the last choice leads back
// one level and never retires.
const ScoutChoiceRow kVanessaSecondLevelRows[] = {
	{1, 0, 3, 7, true, 5}, {1, 1, 3, 8, true, 6}, {1, 2, 3, 9, true, 7}, {1, 3, 2, 10, false, 8},
};
const ScoutChoiceRow kGladysSecondLevelRows[] = {
	{1, 0, 3, 7, true, 5}, {1, 1, 3, 8, true, 6}, {1, 2, 2, 9, false, 7},
};

// Flattens (level, menu, choice) into one index, with ten menus per level and seven choices per
// menu. For example, level 1, menu 0, choice 3 gives (1*10+0)*7+3 = 73. fillScoutRecords and
// runScoutConversation both use it, so their indices agree.
uint32 recordIndex(uint32 level, uint32 menu, uint32 choice) {
	return (level * 10 + menu) * 7 + choice;
}

// Rebuilds both arrays from scratch with kDialogueRecordCount entries. Every record is made
// selectable, but isAvailable is set only for the rows written here. The shared first-level rows
// are written first, then the scout's own second-level rows, all in menu 0.
void fillScoutRecords(Scene5030::ScoutDialogueRecords &records, const ScoutChoiceRow *secondLevel,
                      uint32 secondLevelCount) {
	records.choices.clear();
	records.choices.resize(kDialogueRecordCount);
	for (DialogueChoiceRecord &record : records.choices)
		record.isSelectable = 1;
	records.interjectionTextIds.clear();
	records.interjectionTextIds.resize(kDialogueRecordCount);
	// Writes one row at its flattened index. The interjection goes into the parallel array at the
	// same index.
	auto fill = [&](const ScoutChoiceRow &row) {
		const uint32 index = recordIndex(row.level, 0, row.choice);
		DialogueChoiceRecord &record = records.choices[index];
		record.isAvailable = 1;
		record.reserved1 = 0; // next menu
		record.reserved2 = row.navigation;
		record.textId = row.textId;
		record.reserved4 = row.textId; // the reply answers with the same variant
		record.reserved5 = row.retires;
		records.interjectionTextIds[index] = row.interjection;
	};
	for (const ScoutChoiceRow &row : kFirstLevelRows)
		fill(row);
	for (uint32 i = 0; i < secondLevelCount; i++)
		fill(secondLevel[i]);
}

} // namespace

/** The stage-text groups and poses of one of the two conversations. */
struct Scene5030::ConversationSetup {
	uint8 ronGroup;         ///< menu texts and Vuv's lines
	uint8 scoutGroup;       ///< the addressed scout's lines
	uint8 remarkGroup;      ///< the other scout's remarks
	uint8 addressedSpeaker; ///< animation group of the addressed scout
	// True when the other scout, who makes the remarks, is Gladys. It is passed straight to
	// runScoutSpeechLineDuringRonTurn.
	bool otherIsGladys;
	// Chunk and frame of Ron's conversation layer; the frame turns him toward the addressed scout.
	uint32 ronChunk;
	uint8 ronFrame;
	// Passed to runRonPoseTransition after each exchange.
	bool turnBackToGladys;
	// Chooses Gladys's record table instead of Vanessa's.
	bool gladysRecords;
};

void Scene5030::initializeVanessaDialogueRecords(ScoutDialogueRecords &records) const {
	fillScoutRecords(records, kVanessaSecondLevelRows, ARRAYSIZE(kVanessaSecondLevelRows));
}

void Scene5030::initializeGladysDialogueRecords(ScoutDialogueRecords &records) const {
	fillScoutRecords(records, kGladysSecondLevelRows, ARRAYSIZE(kGladysSecondLevelRows));
}

void Scene5030::runVanessaConversation() {
	runScoutConversation({90, 99, 95, kVanessa, true, kRonVanessaChunk, kRonTowardVanessa, false, false});
}

void Scene5030::runGladysConversation() {
	runScoutConversation({98, 96, 97, kGladys, false, kRonGladysChunk, kRonTowardGladys, true, true});
}

// Plays the greeting, then loops on the dialogue menu until the player leaves, a choice ends the
// talk or the room is interrupted. Every exit goes through finishScoutConversation. The records
// live only for this call, so retired choices return in the next conversation.
void Scene5030::runScoutConversation(const ConversationSetup &setup) {
	ScoutDialogueRecords records;
	if (setup.gladysRecords)
		initializeGladysDialogueRecords(records);
	else
		initializeVanessaDialogueRecords(records);
	// Greeting variant 0 is played at the first meeting and variant 1 at every later one.
	const bool introduced = roomFlag(*this, kFlagIntroduced) != 0;

	stopSceneMusic();
	showRonConversationLayer(setup.ronChunk, setup.ronFrame);
	// The scouts' stop transition runs while Ron speaks his greeting. waitForScoutTransition holds
	// back the scout's reply until it ends.
	startScoutStopTransition();
	speakerLine(kRonTalking, setup.ronGroup, introduced ? 1 : 0);
	waitForScoutTransition();
	speakerLine(setup.addressedSpeaker, setup.scoutGroup, introduced ? 1 : 0);
	// The flag is set only when the greeting was not interrupted, so an interrupted first meeting
	// is greeted again. The hotspots and patches are then rebuilt with code 3.
	if (!introduced && !roomInterrupted(*this)) {
		roomFlag(*this, kFlagIntroduced) = 1;
		applySceneStateToHotspotsAndPatches(3);
	}

	int level = 0;
	uint8 menu = 0;
	while (!roomInterrupted(*this)) {
		// A new menu object is built for each pick. The level and menu passed in are updated by
		// followDialogueNavigation below.
		DialogueMenu dialogue(_engine, this);
		const uint8 choice = dialogue.choose(setup.ronGroup, records.choices, (uint8)level, menu);
		if (roomInterrupted(*this))
			break;
		// On leaving, Ron and the scout both say farewell text 6, and the other scout adds remark
		// 4 before the conversation closes.
		if (choice == kNoChoice) {
			speakerLine(kRonTalking, setup.ronGroup, kFarewellText);
			speakerLine(setup.addressedSpeaker, setup.scoutGroup, kFarewellText);
			runScoutSpeechLineDuringRonTurn(setup.otherIsGladys, setup.remarkGroup, kFarewellRemark);
			runRonPoseTransition(setup.turnBackToGladys);
			finishScoutConversation();
			return;
		}
		const uint32 index = recordIndex((uint32)level, menu, choice);
		// A choice whose index falls outside the table ends the conversation.
		if (index >= records.choices.size()) {
			finishScoutConversation();
			return;
		}
		DialogueChoiceRecord &record = records.choices[index];
		speakerLine(kRonTalking, setup.ronGroup, record.textId);
		// When the record has no reply, both the scout's reply and the other scout's interjection
		// are skipped.
		if (dialogueReplyTextId(record) != kNoReply) {
			speakerLine(setup.addressedSpeaker, setup.scoutGroup, dialogueReplyTextId(record));
			runScoutSpeechLineDuringRonTurn(setup.otherIsGladys, setup.remarkGroup,
			                                records.interjectionTextIds[index]);
		}
		runRonPoseTransition(setup.turnBackToGladys);
		// A retiring choice is hidden and made unselectable for the rest of this conversation.
		if (dialogueEffect(record)) {
			record.isAvailable = 0;
			record.isSelectable = 0;
		}
		// A false result ends the conversation. In the tables, only first-level choice 4 carries
		// navigation 0, the end code.
		if (!followDialogueNavigation(record, level, menu)) {
			finishScoutConversation();
			return;
		}
	}
	finishScoutConversation();
}

// --- The deck of cards ------------------------------------------------------------------

void Scene5030::runDeckOfCardsAction(bool withGladysRemark) {
	// If the deck flag is 0, Ron is refused. If it is 1 (set at the end of the underpants
	// handoff), he takes the deck. If it is 2 or more, or he already holds the deck, only remark 6
	// plays.
	const uint8 deck = roomFlag(*this, kFlagDeck);
	if (deck >= kDeckTaken || hasInventoryItem(kItemDeck)) {
		beginSecondarySpeechLine(6, 0);
		return;
	}
	if (deck == 0) {
		runDeckRefusalSequence();
		return;
	}
	runDeckPickupSequence();
	showRonConversationLayer(kRonVanessaChunk, kRonTowardVanessa);
	// Gladys's remark 11 from the handoff text group follows only when this is called from the
	// handoff.
	if (withGladysRemark) {
		waitForConcurrentCue();
		runScoutSpeechLineDuringRonTurn(true, kHandoffText, 11);
	}
	runRonPoseTransition(false);
	// Both animation layers are cleared before the scouts resume.
	clearSceneLayer(kRonLayer);
	clearSceneLayer(kSecondSequenceLayer);
	startScoutResumeTransition();
	waitForScoutTransition();
}

void Scene5030::runDeckPickupSequence() {
	// Loads the 15-entry map on Ron's layer. Both frame ranges below index into it.
	showLayer(kRonLayer, kDeckChunk, kDeckImages, kDeckPickupFrameMap, sizeof(kDeckPickupFrameMap), 0);
	// Every range plays at 75 ms per frame, cannot be skipped, and waits after its last frame.
	auto range = [](uint32 first, uint32 last) {
		AnimationFrameRange r;
		r.firstFrame = first;
		r.lastFrame = last;
		r.frameMillis = kClipFrameMillis;
		r.allowSkip = false;
		r.waitsAfterLastFrame = true;
		return r;
	};
	BlockingSequence sequence(*this);
	sequence.presentedLayerFrames(kRonLayer, range(0, 6));
	// The deck's hotspot is removed between the reach (frames 0 to 6) and the pickup (frames 7 to
	// 14). Frame 14 of the pickup fires the deck hook.
	removeDeckHotspot();
	AnimationFrameRange pickup = range(7, 14);
	pickup.events.push_back(hookFrameEvent(14, kDeckHook));
	sequence.presentedLayerFrames(kRonLayer, pickup);
	clearSceneLayer(kRonLayer);
	SceneActorPose pose;
	pose.x = kDeckWalkX;
	pose.y = kDeckWalkY;
	pose.facing = 4;
	// Ron ends at the deck position facing 4, the same spot the refusal walks him to.
	sequence.actorPath(pose, 0, false);
}

void Scene5030::runDeckRefusalSequence() {
	// The scouts stop while the 19 refusal frames play. The call loads the layer itself from the
	// chunk.
	startScoutStopTransition();
	AnimationFrameRange range;
	range.firstFrame = 0;
	range.lastFrame = 18;
	range.frameMillis = kClipFrameMillis;
	range.allowSkip = false;
	BlockingSequence sequence(*this);
	sequence.resourceLayerFrames(kRonLayer, kDeckChunk, kDeckImages, kDeckRefusalFrameMap,
	                             sizeof(kDeckRefusalFrameMap), range, true);
	waitForScoutTransition();
	// Vanessa's refusal line plays while Ron walks back to the deck spot and turns toward her. The
	// other scout then adds remark 1.
	scoutLineWhile(kVanessa, kRefusalText, 0, true, [this]() {
		walkActiveActorTo(kDeckWalkX, kDeckWalkY, 4, 0, false);
		showRonConversationLayer(kRonVanessaChunk, kRonTowardVanessa);
	});
	runScoutSpeechLineDuringRonTurn(true, kRefusalText, 1);
	runRonPoseTransition(false);
	clearSceneLayer(kRonLayer);
	clearSceneLayer(kSecondSequenceLayer);
	startScoutResumeTransition();
	waitForScoutTransition();
}

// --- The underpants -------------------------------------------------------------------

void Scene5030::runUnderpantsPresentationAnimation() {
	// The six presentation frames end on image 2. The layer is then loaded again without a map at
	// 2, so Ron's held-out pose stays on screen for the lines that follow.
	AnimationFrameRange range;
	range.firstFrame = 0;
	range.lastFrame = 5;
	range.frameMillis = kClipFrameMillis;
	range.allowSkip = false;
	BlockingSequence sequence(*this);
	sequence.resourceLayerFrames(kRonLayer, kUnderpantsChunk, kUnderpantsImages, kUnderpantsPresentationFrames,
	                             sizeof(kUnderpantsPresentationFrames), range, false);
	showLayer(kRonLayer, kUnderpantsChunk, kUnderpantsImages, nullptr, 0, 2);
}

void Scene5030::runUnderpantsHandoffAnimation() {
	showLayer(kRonLayer, kUnderpantsChunk, kUnderpantsImages, kUnderpantsHandoffRonFrames,
	          sizeof(kUnderpantsHandoffRonFrames), 0);
	showLayer(kSecondSequenceLayer, kScoutHandoffChunk, kScoutHandoffImages, kUnderpantsHandoffScoutFrames,
	          sizeof(kUnderpantsHandoffScoutFrames), 0);
	BlockingSequence sequence(*this);
	// When the sequence cannot run, the animation is skipped but the layers are still cleared.
	if (sequence.canRun()) {
		const uint8 last = sizeof(kUnderpantsHandoffRonFrames) - 1;
		bool completed = true;
		// Both layers share one frame counter. The loop stops after presenting the last frame,
		// when playback should stop (counted as not completed), or when the frame wait returns
		// true. In that last case, a pending fast-forward jumps both layers to frame 23 and counts
		// as completed; anything else does not.
		for (uint8 frame = 0; frame <= last; frame++) {
			_layerStack.setLayerFrame(kRonLayer, frame);
			_layerStack.setLayerFrame(kSecondSequenceLayer, frame);
			presentAnimationFrame();
			if (frame == last)
				break;
			if (animationPlaybackShouldStop()) {
				completed = false;
				break;
			}
			if (waitForAnimationFrame(kClipFrameMillis, false)) {
				completed = consumeAnimationFastForwardRequest();
				if (completed) {
					_layerStack.setLayerFrame(kRonLayer, last);
					_layerStack.setLayerFrame(kSecondSequenceLayer, last);
					presentAnimationFrame();
				}
				break;
			}
		}
		// Reports whether the clip reached its end.
		sequence.finishMediaStep(completed);
	}
	clearSceneLayer(kRonLayer);
	clearSceneLayer(kSecondSequenceLayer);
}

void Scene5030::runSpecialInventorySequence() {
	if (roomFlag(*this, kFlagIntroduced) == 0) {
		beginStaticSecondarySpeechLine(kNotIntroducedLine, 0);
		return;
	}
	stopSceneMusic();
	showRonConversationLayer(kRonVanessaChunk, kRonTowardVanessa);
	startScoutStopTransition();
	speakerLine(kRonTalking, kHandoffText, 0);
	waitForScoutTransition();
	speakerLine(kVanessa, kHandoffText, 1);
	runRonPoseTransition(true);
	speakerLine(kGladys, kHandoffText, 2);
	runRonPoseTransition(false);
	clearSceneLayer(kRonLayer);
	clearSceneLayer(kSecondSequenceLayer);

	// On the way to the scouts every floor region is walkable.
	const Common::Array<byte> savedRegions = _surfaces.regionTable;
	// Copies are kept so the tables can be restored later. Both are set to 1 everywhere so the
	// route to 506,376 is open.
	const Common::Array<byte> savedWalkable = _surfaces.walkableMask;
	for (byte &entry : _surfaces.regionTable)
		entry = 1;
	for (byte &entry : _surfaces.walkableMask)
		entry = 1;
	walkActiveActorTo(kHandoffWalkX, kHandoffWalkY, 5, 0, false);
	runUnderpantsPresentationAnimation();
	// Ron's talk animation now starts at frame 2, matching the held-out pose.
	_ronTalkBaseFrame = 2;
	// Seven lines, variants 3 to 9 of group 9, alternate between Ron holding out the underpants,
	// Vanessa and Gladys.
	const uint8 lines[][2] = {{kRonHoldingOut, 3}, {kVanessa, 4}, {kGladys, 5}, {kRonHoldingOut, 6},
	                          {kVanessa, 7},       {kGladys, 8},  {kRonHoldingOut, 9}};
	for (const auto &line : lines)
		speakerLine(line[0], kHandoffText, line[1]);
	runUnderpantsHandoffAnimation();
	// An interruption skips the item removal and the sample, but the cleanup below still runs.
	const bool goesOn = !roomInterrupted(*this);
	if (goesOn && hasInventoryItem(kItemUnderpants))
		removeInventoryItem(kItemUnderpants);
	if (goesOn)
		playRoomSample(*this, kPickupSample, kFullVolume);
	_layerStack.setVisibleLayerFrame(kVanessaLayer, kVanessaRest);
	scoutLineWhile(kVanessa, kHandoffText, 10, false,
	               [this]() { walkActiveActorTo(kClosingWalkX, kClosingWalkY, 1, 0, false); });
	// Both tables are restored before the interruption check, so an interrupted handoff never
	// leaves the floor all walkable.
	_surfaces.regionTable = savedRegions;
	_surfaces.walkableMask = savedWalkable;
	if (roomInterrupted(*this))
		return;
	// Marking the deck as offered makes runDeckOfCardsAction take the pickup branch, unless the
	// deck is already held.
	roomFlag(*this, kFlagDeck) = kDeckOffered;
	runDeckOfCardsAction(true);
	startScoutResumeTransition();
	waitForScoutTransition();
}

} // namespace Velmora
