#ifndef VELMORA_CHAPTER2_SCENE2030_H
#define VELMORA_CHAPTER2_SCENE2030_H

#include "rooms/playable_scene.h"
#include "rooms/room_skeleton.h"

namespace Velmora {

/** The merchants: the shop, the sales, the callouts and the clip to the sphinx. */
class Scene2030 : public PlayableScene {
public:
	enum MerchantMode : uint8 {
		kRest = 0,
		kToCalloutPose = 1,
		kFromCalloutPose = 2,
		kToServicePose = 3,
		kServicePose = 4,
		kFromServicePose = 5,
		kHoldCalloutPose = 6,
		kCallingOut = 7
	};
	/** The merchants by number: also their layers and their callout numbers. */
	enum Merchant : uint8 { kRightMerchant = 0, kLeftMerchant = 1, kNoMerchant = 2 };

	struct MerchantState {
		uint8 frame = 0;
		RoomIntervalTimer timer;
		uint8 mode = kRest;
		bool frozen = false;
	};

	explicit Scene2030(VelmoraEngine *engine);
	~Scene2030() override;

	const MerchantState &merchant(Merchant m) const { return _merchants[m]; }
	uint8 nextCallout() const { return _nextCallout; }
	bool calloutsSuspended() const { return _calloutsSuspended; }
	uint16 playerMoney();

	void runExitSideEffectsAfterLoop() override;
	void initializeCustomPreviewState() override;
	void runCustomEntrySequence() override;
	void prepareCustomGameplayLoop() override { resetRoom(); }
	void advanceCustomGameplayLoop(uint32 elapsedMs) override;
	void realtimeSpeechEnded(uint8 line, bool normalEnd) override;
	bool dispatchCustomSceneAction(uint16 actionId) override;
	AmbientAudioProfile ambientAudioProfile() const override;
	void advanceTransitionAnimation(uint32 elapsedMs) override;
	uint8 primarySpeechAnimationBaseFrame(uint8 group) const override;
	uint32 primarySpeechAnimationFrameMillis(uint8 group) const override { return 125; }
	uint8 primarySpeechVolumePercent(uint8 group) const override { return group <= 1 ? 50 : 100; }
	void setPrimarySpeechAnimationFrame(uint8 group, uint8 frame) override;

	void setMerchantMode(Merchant m, uint8 mode, uint8 frame);
	void advanceMerchantTick(Merchant m);
	void advanceLeftMerchantTick() { advanceMerchantTick(kLeftMerchant); }
	void advanceRightMerchantTick() { advanceMerchantTick(kRightMerchant); }
	void updateRandomMerchantCallouts(uint32 elapsedMillis);
	void resetMerchantCalloutState();
	void openMerchantForInteraction(bool rightMerchant);
	void closeMerchantAfterInteraction(bool rightMerchant);
	void beginSecondarySpeechLineAndOpenMerchant(uint16 textId, uint8 variant, bool rightMerchant);
	void runSynchronizedMerchantOverlay(uint32 arenaChunk, uint32 spriteParameter, const uint8 *overlayFrames,
	                                    const uint8 *merchantFrames, uint32 stepCount, bool rightMerchant);
	void initializeMerchantShopDialogueRecords(Common::Array<DialogueChoiceRecord> &records) const;
	void runMerchantShopDialogue();
	/** The effect of a shop choice: an offer selects its price and shows the buying choice when it is affordable. */
	bool runShopEffect(Common::Array<DialogueChoiceRecord> &records, uint8 effect, uint32 index, uint8 &selectedOffer);
	void runLeftMerchantPurchase(uint8 offer);
	void runRightMerchantTalkSequence();
	void runRightMerchantRejectedTradeSequence();
	void runRightMerchantSaleSequence(uint8 item, uint16 price, uint8 merchantVariant, uint8 playerVariant);
	void runTransitionClip(uint32 chunk, bool drawActor, bool fadeInAfterFirstFrame);
	void drawTransitionClipFrame(uint32 chunk, uint8 frame, Graphics::ManagedSurface &snapshot);

private:
	void resetRoom();
	void setPlayerMoney(uint16 money);
	/** Ends a running callout (or forgets a pending one) before a merchant is dealt with. */
	void endCallouts();
	/** Waits until the merchant reaches `mode`, the player quits or a game is loaded, or a wait is cut short. */
	void waitForMerchantMode(Merchant m, uint8 mode);
	void leftMerchantSays(uint8 variant);
	void rightMerchantSays(uint16 textId, uint8 variant);

	MerchantState _merchants[2];
	uint8 _nextCallout = kNoMerchant;
	bool _calloutsSuspended = false;
	uint32 _calloutElapsedMillis = 0;
};

} // namespace Velmora

#endif
