/*
 * Runs the bazaar room with two merchants: the right one buys items from the player, the left one
 * sells two offers through a dialogue menu. Each merchant is a scene layer whose frame advances on
 * a 75 ms timer through a small mode machine, set with setMerchantMode and stepped by
 * advanceMerchantTick. Random callouts move an idle merchant into a pose and start a realtime
 * line; realtimeSpeechEnded brings it back. Trades suspend callouts, raise the merchant into its
 * service pose, play synchronized overlays and then commit the item and money changes. The money
 * is kept in two byte flags, and a delta clip links this room with room 2040.
 */
#include "chapter2/scene2030.h"

#include "delta_clip.h"
#include "velmora.h"

#include <functional>

namespace Velmora {

namespace {

const uint16 kRoom = 2030;

// Frame maps passed to the two layers in the constructor. The static_assert pins their lengths at
// 56 and 48, and the largest values in the sale and purchase tables (48 and 44) stay below these
// lengths.
const uint8 kRightMerchantFrames[] = {0,  29, 29, 1,  2,  3,  3,  2,  1,  29, 29, 8,  9,  10, 11, 12, 13, 13, 12,
                                      11, 10, 9,  8,  29, 3,  4,  5,  6,  7,  13, 14, 15, 16, 17, 18, 19, 20, 21,
                                      22, 23, 22, 21, 20, 24, 25, 26, 27, 28, 13, 0,  0,  0,  0,  0,  0,  0};
const uint8 kLeftMerchantFrames[] = {0,  27, 27, 1,  2,  3,  3,  2,  1,  27, 27, 8,  9,  10, 11, 11,
                                     10, 9,  8,  27, 3,  4,  5,  6,  7,  11, 12, 13, 14, 15, 16, 17,
                                     18, 19, 20, 21, 20, 19, 18, 22, 23, 24, 25, 26, 11, 0,  0,  0};
static_assert(sizeof(kRightMerchantFrames) == 56 && sizeof(kLeftMerchantFrames) == 48, "merchant frame maps");

const uint8 kHandOverOverlay[] = {10, 10, 9, 8, 9, 10, 11};
// kSaleOverlay and kRightMerchantSaleFrames are read in step: step i shows overlay frame
// kSaleOverlay[i] and merchant frame kRightMerchantSaleFrames[i]. The purchase pair below works
// the same way.
const uint8 kSaleOverlay[] = {10, 10, 9, 8, 7, 6, 5, 4, 4, 4, 4, 4, 4, 5, 6, 7, 8, 9, 10, 11};
const uint8 kRightMerchantSaleFrames[] = {34, 35, 36, 37, 38, 39, 40, 41, 42, 43,
                                          44, 45, 46, 47, 48, 48, 48, 48, 48, 48};
const uint8 kPurchaseOverlay[] = {10, 10, 9, 8, 7, 6, 5, 4, 4, 4, 4, 4, 5, 6, 7, 8, 9, 10, 11};
const uint8 kLeftMerchantPurchaseFrames[] = {30, 31, 32, 33, 34, 35, 36, 37, 38, 39,
                                             40, 41, 42, 43, 44, 44, 44, 44, 44};
// runSynchronizedMerchantOverlay indexes the merchant table by overlay step up to sizeof of the
// overlay table, so each pair must have equal lengths.
static_assert(sizeof(kSaleOverlay) == 20 && sizeof(kRightMerchantSaleFrames) == 20, "sale steps");
static_assert(sizeof(kPurchaseOverlay) == 19 && sizeof(kLeftMerchantPurchaseFrames) == 19, "purchase steps");

/** Per merchant (right, left): the frames of its service pose and the ends of its moves. */
struct MerchantShape {
	uint8 serviceFrame;
	uint8 alternateServiceFrame;
	uint8 lastRiseFrame;
	uint8 lastReturnFrame;
	uint8 firstReturnFrame;
	uint8 calloutGroup;
	uint8 serviceGroup;
};
// Indexed by Merchant. setLayerFrame uses the same value as the layer index, and the constructor
// appends the right layer first, so right comes first here. Callout groups 0/1 and service groups
// 2/3 match the even/odd split in setPrimarySpeechAnimationFrame.
const MerchantShape kShapes[2] = {{29, 33, 15, 22, 17, 0, 2}, {25, 29, 13, 18, 15, 1, 3}};

const uint8 kRightLineTag = 1;
const uint8 kLeftLineTag = 2;
const uint8 kPlayerLineTag = 3;
// Used both as the merchants' tick interval and as the length of each overlay step.
const uint32 kStepMillis = 75;
const uint32 kCalloutCheckMillis = 300;

// Money is a 16-bit value split over two byte flags; see playerMoney.
const uint16 kFlagMoneyLow = 12;
const uint16 kFlagMoneyHigh = 13;
const uint16 kFlagRightMerchantMet = 140;
// An offer flag of 1 makes the offer available in the shop menu. A purchase sets it to 2, which
// hides the offer from later menus.
const uint16 kFlagOffer1 = 141;
const uint16 kFlagOffer2 = 142;
const uint8 kItemMoney = 41;
const uint8 kItemOffer1 = 43;
const uint8 kItemOffer2 = 42;

const uint8 kPlayerDialogueText = 98;
const uint16 kLeftMerchantText = 99;
const uint32 kBuyingChoice = 1 + 7 * 10; ///< level 1, menu 0, choice 1
const uint32 kClipFrames = 140;

// Offer 1 costs 250 and offer 2 costs 850. Any other offer gets 65535, the largest value a uint16
// holds.
uint16 offerPrice(uint8 offer) {
	return offer == 1 ? 250 : offer == 2 ? 850 : 65535;
}

// Adapts a lambda to the transition renderer interface, so runTransitionClip can capture its
// snapshot and its fade flag by reference.
class ClipRenderer : public PlayableScene::TransitionFrameRenderer {
public:
	explicit ClipRenderer(std::function<void(uint8)> draw) : _draw(std::move(draw)) {}
	void drawFrame(uint8 frame) override { _draw(frame); }

private:
	std::function<void(uint8)> _draw;
};

} // namespace

// Right merchant first, left second. The order sets the layer indices that setLayerFrame(m, ...)
// relies on.
Scene2030::Scene2030(VelmoraEngine *engine) : PlayableScene(engine, chapterRoomConfig(kRoom)) {
	appendSceneLayer(kSceneStratumBehindActor, 6, 30, kRightMerchantFrames, sizeof(kRightMerchantFrames), true, 1);
	appendSceneLayer(kSceneStratumBehindActor, 5, 28, kLeftMerchantFrames, sizeof(kLeftMerchantFrames), true, 1);
}

Scene2030::~Scene2030() {}

uint16 Scene2030::playerMoney() {
	// The shift binds tighter than the OR, so only the high byte moves. Example: low 44 and high 1
	// give 1 << 8 | 44 = 300.
	return (uint16)(roomFlag(*this, kFlagMoneyLow) | roomFlag(*this, kFlagMoneyHigh) << 8);
}

void Scene2030::setPlayerMoney(uint16 money) {
	roomFlag(*this, kFlagMoneyLow) = (uint8)(money & 0xFF);
	roomFlag(*this, kFlagMoneyHigh) = (uint8)(money >> 8);
}

// Puts every merchant at rest frame 1 with a fresh timer and unfrozen, and clears any pending
// callout.
void Scene2030::resetRoom() {
	for (MerchantState &m : _merchants) {
		m.frame = 1;
		m.timer.reset(kStepMillis);
		m.mode = kRest;
		m.frozen = false;
	}
	_nextCallout = kNoMerchant;
	_calloutsSuspended = false;
	_calloutElapsedMillis = 0;
	_layerStack.resetActiveLayersToDefaults();
}

void Scene2030::runExitSideEffectsAfterLoop() {
	// The palette goes to black only when the loop ended by leaving the scene.
	if (didLeaveSceneAfterLoop())
		fadePaletteToBlack();
}

void Scene2030::initializeCustomPreviewState() {
	initializeDefaultPreviewState();
	resetRoom();
	// Room state 2031 places the actor at the gate side and 2032 at the clip side. Any other state
	// uses the default spot, the same spots runCustomEntrySequence walks to.
	switch (currentRoomState(*this)) {
	case 2031:
		setActiveActorPose(200, 435, 2, 0);
		break;
	case 2032:
		setActiveActorPose(550, 304, 3, 0);
		break;
	default:
		setActiveActorPose(581, 359, 4, 0);
		break;
	}
}

void Scene2030::runCustomEntrySequence() {
	const uint16 state = currentRoomState(*this);
	// Arriving through the clip: clip 10 plays with a fade-in after its first frame, then the
	// entry path runs unless the clip was interrupted.
	if (state == 2032) {
		setActiveActorPose(550, 304, 3, 0);
		runTransitionClip(10, false, true);
		if (!roomInterrupted(*this))
			runEntryPath(550, 304, 3, 350, 400);
		return;
	}
	const bool fromGate = state == 2031;
	if (fromGate)
		setActiveActorPose(100, 435, 2, 0);
	else
		setActiveActorPose(889, 341, 4, 0);
	drawPlayableComposite();
	// A true result skips the walk-in, leaving the actor at its off-room start point.
	if (fadePaletteFromBlack())
		return;
	if (fromGate)
		walkActiveActorTo(200, 435, 255, 0, false);
	else
		walkActiveActorTo(581, 359, 255, 0, false);
}

// --- The merchants' animation --------------------------------------------------------------

void Scene2030::setMerchantMode(Merchant m, uint8 mode, uint8 frame) {
	MerchantState &merchant = _merchants[m];
	merchant.mode = mode;
	merchant.frame = frame;
	// Zeroing the timer's elapsed time makes the next tick come a full 75 ms after the change, and
	// the layer shows the new frame at once.
	merchant.timer.elapsedMillis = 0;
	_layerStack.setLayerFrame(m, frame);
}

void Scene2030::advanceMerchantTick(Merchant m) {
	const MerchantShape &shape = kShapes[m];
	// While this merchant is speaking, the speech animation owns its frame, so the tick neither
	// advances it nor writes the layer.
	if (_speech.primaryTalking && (_speech.primaryGroup == shape.calloutGroup || _speech.primaryGroup == shape.serviceGroup))
		return;
	MerchantState &merchant = _merchants[m];
	uint8 &f = merchant.frame;
	switch (merchant.mode) {
	case kRest:
		// At rest the frame stays at 1, and drops to 0 for a single tick when roomRandom(14)
		// returns 0.
		if (f == 1)
			f = roomRandom(*this, 14) == 0 ? 0 : 1;
		else
			f = 1;
		break;
	case kToCalloutPose:
		// Starting from frame 2 (set by the callout code), ticks show 3, 4 and 5; at 5 the
		// merchant holds until its line starts.
		if (f <= 4)
			f++;
		else
			merchant.mode = kHoldCalloutPose;
		break;
	case kFromCalloutPose:
		// From frame 6 the ticks show 7 and 8, then rest. Clearing _nextCallout here is what lets
		// updateRandomMerchantCallouts pick a merchant again.
		if (f <= 7) {
			f++;
		} else {
			_nextCallout = kNoMerchant;
			merchant.mode = kRest;
			f = 1;
		}
		break;
	case kToServicePose:
		// For the right merchant (lastRiseFrame 15), the rise runs 10 to 16 and then switches
		// mode. The first service tick then jumps to serviceFrame 29.
		if (f <= shape.lastRiseFrame)
			f++;
		else
			merchant.mode = kServicePose;
		break;
	case kServicePose:
		// Any frame other than serviceFrame, including the alternate, returns to it on the next
		// tick, so the alternate lasts one tick.
		if (f != shape.serviceFrame)
			f = shape.serviceFrame;
		else if (roomRandom(*this, 14) == 0)
			f = shape.alternateServiceFrame;
		break;
	case kFromServicePose:
		// For the right merchant, the return runs 17 to 23 and then rests at frame 1. For the left
		// merchant it runs 15 to 19.
		if (f <= shape.lastReturnFrame) {
			f++;
		} else {
			merchant.mode = kRest;
			f = 1;
		}
		break;
	// These poses are held. Frames come from the speech animation until realtimeSpeechEnded or
	// resetMerchantCalloutState changes the mode.
	case kHoldCalloutPose:
	case kCallingOut:
		break;
	// An unknown mode falls back to rest.
	default:
		merchant.mode = kRest;
		f = 1;
		break;
	}
	_layerStack.setLayerFrame(m, f);
}

void Scene2030::advanceCustomGameplayLoop(uint32 elapsedMs) {
	for (Merchant m : {kLeftMerchant, kRightMerchant}) {
		// advance returns the number of whole 75 ms steps that passed. A frozen merchant skips
		// them, which keeps a synchronized overlay's frames from being overwritten.
		const uint32 steps = _merchants[m].timer.advance(elapsedMs);
		for (uint32 n = 0; n < steps && !_merchants[m].frozen; n++)
			advanceMerchantTick(m);
	}
	updateRandomMerchantCallouts(elapsedMs);
}

void Scene2030::advanceTransitionAnimation(uint32 elapsedMs) {
	for (Merchant m : {kLeftMerchant, kRightMerchant}) {
		const uint32 steps = _merchants[m].timer.advance(elapsedMs);
		for (uint32 n = 0; n < steps && !_merchants[m].frozen; n++)
			advanceMerchantTick(m);
	}
	// Same merchant ticking as gameplay, but without the callout check, so no callout starts
	// during a transition.
	updateAmbientAudioAndMusicCues(elapsedMs);
}

void Scene2030::updateRandomMerchantCallouts(uint32 elapsedMillis) {
	// Returning before the accumulation means time spent suspended or speaking never counts toward
	// the next check.
	if (_calloutsSuspended || _realtimeSpeech.active || _speech.secondaryOverlay.visible ||
	    _speech.primaryOverlay.visible)
		return;
	// Checks once per 300 ms and carries the remainder. Example: 650 ms with nothing carried gives
	// two checks and leaves 50 ms.
	for (_calloutElapsedMillis += elapsedMillis; _calloutElapsedMillis >= kCalloutCheckMillis;
	     _calloutElapsedMillis -= kCalloutCheckMillis) {
		if (_nextCallout == kNoMerchant) {
			// A new callout starts only while the actor stands still and roomRandom(4) returns 0.
			if (_activeActorWalking || roomRandom(*this, 4) != 0)
				continue;
			const Merchant m = roomRandom(*this, 1) == 1 ? kLeftMerchant : kRightMerchant;
			_nextCallout = m;
			setMerchantMode(m, kToCalloutPose, 2);
			continue;
		}
		const Merchant m = _nextCallout == kLeftMerchant ? kLeftMerchant : kRightMerchant;
		// Waits for the rise to reach the hold pose before speaking.
		if (_merchants[m].mode != kHoldCalloutPose)
			continue;
		const bool started =
		    m == kRightMerchant
		        ? startRealtimePrimarySpeechLine(7, (uint8)roomRandom(*this, 6), 396, 148, 54, 18, 63, 0,
		                                         kRightLineTag, 255)
		        : startRealtimePrimarySpeechLine(6, (uint8)roomRandom(*this, 8), 283, 123, 3, 63, 32, 1,
		                                         kLeftLineTag, 255);
		// If the line cannot start, the merchant goes back through the return frames from 6.
		if (started)
			_merchants[m].mode = kCallingOut;
		else
			setMerchantMode(m, kFromCalloutPose, 6);
	}
}

void Scene2030::realtimeSpeechEnded(uint8 line, bool normalEnd) {
	// Player lines (tag 3) do not affect the merchants.
	if (line != kRightLineTag && line != kLeftLineTag)
		return;
	// A normal end plays the return animation. Any other end snaps callout poses straight to rest.
	if (normalEnd)
		setMerchantMode(line == kRightLineTag ? kRightMerchant : kLeftMerchant, kFromCalloutPose, 6);
	else
		resetMerchantCalloutState();
}

void Scene2030::resetMerchantCalloutState() {
	_calloutElapsedMillis = 0;
	_nextCallout = kNoMerchant;
	for (Merchant m : {kRightMerchant, kLeftMerchant}) {
		const uint8 mode = _merchants[m].mode;
		// Only callout modes are reset; a merchant in a service mode keeps its pose.
		if (mode == kToCalloutPose || mode == kFromCalloutPose || mode == kHoldCalloutPose || mode == kCallingOut) {
			_merchants[m].mode = kRest;
			_merchants[m].frame = 1;
			_layerStack.setLayerFrame(m, 1);
		}
	}
}

uint8 Scene2030::primarySpeechAnimationBaseFrame(uint8 group) const {
	// Groups 2 and 3 start at 29 and 25, the same as the serviceFrame values in kShapes, so
	// service speech begins from the service pose.
	static const uint8 kBaseFrames[] = {24, 20, 29, 25};
	return group < ARRAYSIZE(kBaseFrames) ? kBaseFrames[group] : 0;
}

void Scene2030::setPrimarySpeechAnimationFrame(uint8 group, uint8 frame) {
	if (group > 3)
		return;
	// Storing the frame means ticks resume from the last spoken frame.
	const Merchant m = group % 2 == 0 ? kRightMerchant : kLeftMerchant;
	_merchants[m].frame = frame;
	_layerStack.setLayerFrame(m, frame);
}

// --- Dealing with a merchant ---------------------------------------------------------------

void Scene2030::endCallouts() {
	// A player line (tag 3) in progress is left running; only a merchant callout is stopped.
	if (!_realtimeSpeech.active)
		resetMerchantCalloutState();
	else if (_realtimeSpeech.lineByte == kRightLineTag || _realtimeSpeech.lineByte == kLeftLineTag)
		stopRealtimeSpeech();
}

void Scene2030::waitForMerchantMode(Merchant m, uint8 mode) {
	// Polls every 10 ms. It gives up on interruption or when waitSceneMillis returns true, so the
	// merchant may still be mid-move afterwards.
	while (!roomInterrupted(*this) && _merchants[m].mode != mode)
		if (waitSceneMillis(10, true))
			break;
}

void Scene2030::openMerchantForInteraction(bool rightMerchant) {
	const Merchant m = rightMerchant ? kRightMerchant : kLeftMerchant;
	endCallouts();
	// Suspending before the rise stops a random callout from taking over the merchant being
	// served.
	_calloutsSuspended = true;
	setMerchantMode(m, kToServicePose, 10);
	waitForMerchantMode(m, kServicePose);
}

void Scene2030::closeMerchantAfterInteraction(bool rightMerchant) {
	const Merchant m = rightMerchant ? kRightMerchant : kLeftMerchant;
	setMerchantMode(m, kFromServicePose, kShapes[m].firstReturnFrame);
	waitForMerchantMode(m, kRest);
	// Callouts resume even if the wait ended early.
	_calloutsSuspended = false;
}

void Scene2030::beginSecondarySpeechLineAndOpenMerchant(uint16 textId, uint8 variant, bool rightMerchant) {
	endCallouts();
	uint16 record = 0;
	uint8 parts = 0;
	uint16 sample = 0;
	// When getStage003Cue reports at most one part, the player's line runs as realtime speech so
	// the merchant rises while it plays; the code then waits for the line to finish. Otherwise the
	// line runs first and the merchant opens after it.
	if (getStage003Cue(textId, variant, record, parts, sample) && parts <= 1) {
		const bool started = startRealtimeSecondarySpeechLine(textId, variant, kPlayerLineTag);
		openMerchantForInteraction(rightMerchant);
		if (started)
			waitForRealtimeSpeech(true);
		return;
	}
	beginSecondarySpeechLine(textId, variant);
	openMerchantForInteraction(rightMerchant);
}

void Scene2030::runSynchronizedMerchantOverlay(uint32 arenaChunk, uint32 spriteParameter, const uint8 *overlayFrames,
                                               const uint8 *merchantFrames, uint32 stepCount, bool rightMerchant) {
	const Merchant m = rightMerchant ? kRightMerchant : kLeftMerchant;
	// Freezing stops the timer ticks from changing the frame between steps.
	_merchants[m].frozen = true;
	const bool previousReplaces = _overlayPlayer.begin(arenaChunk, spriteParameter, overlayFrames, stepCount,
	                                                   kSceneStratumActorReplacement, true, false);
	auto showStep = [&](uint32 i) {
		_overlayPlayer.setFrame(i);
		_merchants[m].frame = merchantFrames[i];
		_layerStack.setLayerFrame(m, merchantFrames[i]);
	};
	// Plays only when stepCount is between 1 and 256.
	if (stepCount != 0 && stepCount - 1 <= 255) {
		for (uint32 i = 0; i < stepCount; i++) {
			if (animationPlaybackShouldStop())
				break;
			showStep(i);
			presentAnimationFrame();
			if (animationPlaybackShouldStop())
				break;
			if (waitForAnimationFrame(kStepMillis, true)) {
				// On a fast-forward, every remaining step is applied without waiting and presented
				// once, so the merchant ends on the table's last frame (48 for the sale).
				if (consumeAnimationFastForwardRequest() && i + 1 < stepCount) {
					for (uint32 j = i + 1; j < stepCount; j++)
						showStep(j);
					presentAnimationFrame();
				}
				break;
			}
		}
	}
	_overlayPlayer.finish(previousReplaces);
	_merchants[m].frozen = false;
	// Redraws after finish so the restored layers appear with no overlay left behind.
	drawPlayableComposite();
	presentFrame(nullptr, nullptr, true);
}

void Scene2030::leftMerchantSays(uint8 variant) {
	// Animation group 3 is the left merchant's service group.
	beginPrimarySpeechLineWithAnimationGroup(kLeftMerchantText, variant, 283, 123, 3, 63, 32, 3);
}

void Scene2030::rightMerchantSays(uint16 textId, uint8 variant) {
	beginPrimarySpeechLineWithAnimationGroup(textId, variant, 396, 148, 54, 18, 63, 2);
}

void Scene2030::initializeMerchantShopDialogueRecords(Common::Array<DialogueChoiceRecord> &records) const {
	const RoomDialogueRow rows[] = {
		{0, 1, 1, 1, 0, 2}, {1, 2, 2, 1, 0, 2}, {2, 7, 6, 1, 0, 2},  {3, 8, 7, 3, 0, 1},
		{4, 9, 8, 1, 0, 2}, {5, 3, 3, 0, 0, 0}, {70, 4, 4, 0, 0, 1}, {71, 5, 5, 0, 0, 3},
		{72, 6, 3, 0, 0, 1},
	};
	fillRoomDialogueRecords(records, rows, ARRAYSIZE(rows));
	const uint8 offer1 = _engine->gameplayState().sceneFlags[kFlagOffer1];
	const uint8 offer2 = _engine->gameplayState().sceneFlags[kFlagOffer2];
	// Records 0 and 4 follow offer 1 and record 1 follows offer 2. The buying choice stays off
	// until runShopEffect picks an offer.
	records[0].isAvailable = offer1 == 1;
	records[1].isAvailable = offer2 == 1;
	records[4].isAvailable = offer1 == 1;
	records[kBuyingChoice].isAvailable = 0;
}

void Scene2030::runMerchantShopDialogue() {
	Common::Array<DialogueChoiceRecord> records;
	initializeMerchantShopDialogueRecords(records);
	beginSecondarySpeechLine(kPlayerDialogueText, 0);
	openMerchantForInteraction(false);
	leftMerchantSays(0);
	uint8 selectedOffer = 0;
	RoomConversationHooks hooks;
	hooks.playerSays = [this](uint8 textId) { beginSecondarySpeechLine(kPlayerDialogueText, textId); };
	hooks.otherSays = [this](uint8 reply, uint8) { leftMerchantSays(reply); };
	// Captures records and selectedOffer by reference, so the effect changes the menu that the
	// conversation is still showing.
	hooks.runEffect = [&](uint8 effect, uint32 index) { return runShopEffect(records, effect, index, selectedOffer); };
	hooks.goodbye = [this]() {
		beginSecondarySpeechLine(kPlayerDialogueText, 3);
		leftMerchantSays(3);
	};
	runRoomConversation(*this, kPlayerDialogueText, records, hooks);
	closeMerchantAfterInteraction(false);
}

bool Scene2030::runShopEffect(Common::Array<DialogueChoiceRecord> &records, uint8 effect, uint32 index,
                              uint8 &selectedOffer) {
	// Effect 2 takes the offer from the chosen record's textId and enables buying only if it is
	// affordable. Example: with 300 money, offer 1 (250) can be bought and offer 2 (850) cannot.
	if (effect == 2 && index < records.size() && kBuyingChoice < records.size()) {
		selectedOffer = records[index].textId;
		records[kBuyingChoice].isAvailable = playerMoney() >= offerPrice(selectedOffer);
	} else if (effect == 3) {
		runLeftMerchantPurchase(selectedOffer);
	}
	// Any nonzero effect counts as handled.
	return effect != 0;
}

void Scene2030::runLeftMerchantPurchase(uint8 offer) {
	if (offer != 1 && offer != 2)
		return;
	const uint16 price = offerPrice(offer);
	if (playerMoney() < price)
		return;
	runSynchronizedMerchantOverlay(8, 12, kPurchaseOverlay, kLeftMerchantPurchaseFrames, sizeof(kPurchaseOverlay),
	                               false);
	// An interrupted animation commits nothing.
	if (roomInterrupted(*this))
		return;
	addInventoryItem(offer == 1 ? kItemOffer1 : kItemOffer2);
	roomFlag(*this, offer == 1 ? kFlagOffer1 : kFlagOffer2) = 2;
	// Example: 300 money minus 250 leaves 50. When money equals the price exactly, it goes to 0
	// and the money item is removed.
	if (price < playerMoney()) {
		setPlayerMoney((uint16)(playerMoney() - price));
	} else {
		setPlayerMoney(0);
		removeInventoryItem(kItemMoney);
	}
	playRoomSample(*this, 1, 100);
}

void Scene2030::runRightMerchantTalkSequence() {
	if (roomFlag(*this, kFlagRightMerchantMet) != 1) {
		beginSecondarySpeechLineAndOpenMerchant(8, 0, true);
		for (uint8 v = 1; v <= 6; v++) {
			if (v % 2 == 1)
				rightMerchantSays(8, v);
			else
				beginSecondarySpeechLine(8, v);
		}
		closeMerchantAfterInteraction(true);
		if (!roomInterrupted(*this))
			roomFlag(*this, kFlagRightMerchantMet) = 1;
		return;
	}
	beginSecondarySpeechLineAndOpenMerchant(8, 7, true);
	rightMerchantSays(8, 8);
	rightMerchantSays(8, 9);
	beginSecondarySpeechLine(8, 10);
	closeMerchantAfterInteraction(true);
}

void Scene2030::runRightMerchantRejectedTradeSequence() {
	beginSecondarySpeechLineAndOpenMerchant(9, 0, true);
	runActorReplacement(7, 12, kHandOverOverlay, sizeof(kHandOverOverlay), kStepMillis);
	rightMerchantSays(9, (uint8)(1 + roomRandom(*this, 1)));
	closeMerchantAfterInteraction(true);
}

void Scene2030::runRightMerchantSaleSequence(uint8 item, uint16 price, uint8 merchantVariant, uint8 playerVariant) {
	// Without the item, the trade is refused with the same sequence as action 311.
	if (!hasInventoryItem(item)) {
		runRightMerchantRejectedTradeSequence();
		return;
	}
	beginSecondarySpeechLineAndOpenMerchant(9, 7, true);
	runActorReplacement(7, 12, kHandOverOverlay, sizeof(kHandOverOverlay), kStepMillis);
	rightMerchantSays(9, merchantVariant);
	beginSecondarySpeechLine(9, playerVariant);
	runSynchronizedMerchantOverlay(7, 12, kSaleOverlay, kRightMerchantSaleFrames, sizeof(kSaleOverlay), true);
	if (!roomInterrupted(*this)) {
		// The money item appears only when the player had neither money nor the item.
		if (playerMoney() == 0 && !hasInventoryItem(kItemMoney))
			addInventoryItem(kItemMoney);
		// The sum is taken in 32 bits and capped. Example: 65000 plus 700 gives 65535.
		setPlayerMoney((uint16)MIN<uint32>((uint32)playerMoney() + price, 65535));
		removeInventoryItem(item);
		playRoomSample(*this, 1, 100);
	}
	closeMerchantAfterInteraction(true);
}

// --- The clip between this room and the sphinx ---------------------------------------------------

void Scene2030::drawTransitionClipFrame(uint32 chunk, uint8 frame, Graphics::ManagedSurface &snapshot) {
	Graphics::ManagedSurface &composite = _surfaces.sceneFramebuffer;
	// Each frame restarts from the snapshot, draws the merchants, then lays the clip's delta over
	// them.
	composite.blitFrom(snapshot);
	drawSceneLayer(kRightMerchant);
	drawSceneLayer(kLeftMerchant);
	// With an invalid chunk, only the snapshot and the merchants are shown.
	if (!_resources.chunkTable.isValidChunk(chunk))
		return;
	drawClipFrameDelta(chunk, kClipFrames, frame);
	// The snapshot gathers the clip without the merchants drawn under it.
	drawResourceDeltaClipFrame(_resources.arena, _resources.slotOffset(chunk), _resources.slotSize(chunk), kClipFrames,
	                           frame, framebufferPixels(snapshot),
	                           MIN<uint32>(framebufferByteCount(), (uint32)snapshot.h * (uint32)snapshot.pitch));
}

// The snapshot starts as the room background, plus the actor when drawActor is set.
// drawTransitionClipFrame then builds the clip up on it frame by frame.
void Scene2030::runTransitionClip(uint32 chunk, bool drawActor, bool fadeInAfterFirstFrame) {
	Graphics::ManagedSurface snapshot(kRoomWidth, kRoomHeight);
	copyBaseFramebufferToSceneFramebuffer();
	if (drawActor)
		drawActiveAndSecondaryActorFrames(true, _activeActorFacing, _activeActorCel, _activeActorX, _activeActorY,
		                                  true, _activeActorFacing, _speech.faceFrame, _activeActorX, _activeActorY,
		                                  -1);
	snapshot.blitFrom(_surfaces.sceneFramebuffer);
	bool faded = !fadeInAfterFirstFrame;
	ClipRenderer renderer([&](uint8 frame) {
		drawTransitionClipFrame(chunk, frame, snapshot);
		// When fadeInAfterFirstFrame is set, the palette fades in just once, right after frame 0
		// is drawn.
		if (!faded) {
			faded = true;
			fadePaletteFromBlack();
		}
	});
	// Plays frames 0 to 139, the whole clip.
	playTransitionFrames(renderer, 0, kClipFrames - 1, 60, kTransitionFrameEveryFrame, true);
}

// --- Actions ---------------------------------------------------------------------------------------

bool Scene2030::dispatchCustomSceneAction(uint16 actionId) {
	switch (actionId) {
	case 301:
		// Leaving through the clip: the room changes to 2040 only when the clip ran uninterrupted.
		runTransitionClip(9, true, false);
		if (!roomInterrupted(*this))
			setRoomState(*this, 2040);
		return true;
	case 302:
		beginSecondarySpeechLine(0, 0);
		return true;
	case 303:
		setRoomState(*this, 2010);
		return true;
	case 304:
		runMerchantShopDialogue();
		return true;
	case 305:
		beginSecondarySpeechLine(1, 0);
		return true;
	case 306:
		runRightMerchantTalkSequence();
		return true;
	case 307:
	case 308:
	case 309:
	case 310:
		// Actions 307 to 310 speak the player's texts 2 to 5.
		beginSecondarySpeechLine(actionId - 305, 0);
		return true;
	case 311:
		runRightMerchantRejectedTradeSequence();
		return true;
	case 312:
		// Action 312 sells item 73 for 700 and action 313 sells item 63 for 400, each with its own
		// merchant and player variants.
		runRightMerchantSaleSequence(73, 700, 4, 5);
		return true;
	case 313:
		runRightMerchantSaleSequence(63, 400, 3, 6);
		return true;
	case 314:
		requestTravelScreenSelection(2);
		return true;
	default:
		return false;
	}
}

// The ambient profile comes from the chapter's table entry for room 2030.
AmbientAudioProfile Scene2030::ambientAudioProfile() const {
	return chapterRoomAmbientProfile(kRoom);
}

} // namespace Velmora
