#ifndef VELMORA_CHAPTER5_SCENE5040_H
#define VELMORA_CHAPTER5_SCENE5040_H

#include "chapter5/mine_station.h"

namespace Velmora {

/**
 * Room 5040, the mine station with Karl. Karl idles at his station (and now
 * and then goes away and comes back), talks with the player, and after the
 * dowsing-rod swap works at his second post, where the magnetic pillbox can
 * be used while he pauses. The sock and the mine key lie at one spot.
 */
class Scene5040 : public MineStation {
public:
	static constexpr uint32 kKarlLayer = 0;

	explicit Scene5040(VelmoraEngine *engine);

	void initializeCustomPreviewState() override;
	void prepareCustomComposite(bool drawsActor, uint8 facing, int x, int y, uint8 drawOrder) override;
	void drawCustomActorForegroundComposite(int actorX, int actorY, uint8 region) override;
	void runCustomEntrySequence() override;
	void advanceCustomGameplayLoop(uint32 elapsedMs) override;
	bool dispatchCustomSceneAction(uint16 actionId) override;
	bool customizeRouteFinal(uint8 currentRegion, uint8 targetRegion, const ActorPathBuildState &state, int targetX,
	                         int targetY, int &requestedFacing, bool &restoreStepDeltas) override;
	bool applyCustomSceneStateToHotspotsAndPatches(uint8 code) override;
	AmbientAudioProfile ambientAudioProfile() const override;
	void advancePrimarySpeechAnimation(uint32 elapsedMs) override;
	uint8 primarySpeechAnimationBaseFrame(uint8 group) const override { return group == 1 ? 76 : 0; }
	uint8 primarySpeechAnimationFrameCount(uint8 group) const override { return 4; }
	void setPrimarySpeechAnimationFrame(uint8 group, uint8 frame) override;
	void primarySpeechAnimationStarted(uint8 group, uint8 frame) override;
	void primarySpeechAnimationRestored(uint8 group, uint8 frame) override;

	// Karl
	void resetAnimationLayers();
	void advanceKarlLayer(uint32 elapsedMillis);
	bool playKarlFrames(uint8 from, uint8 to, uint32 frameMillis);
	bool playKarlTransition(uint8 from, uint8 to, uint8 final, uint32 frameMillis);
	void settleKarlForConversation();
	void runKarlConversation();
	void initializeKarlDialogueRecords(Common::Array<DialogueChoiceRecord> &records) const;

	// The room's scripts
	void runMineCartEntryClip();
	void runSpecialReturn();
	void runPickupAtTheSpot(bool key);
	void runSpecialMineExitWithMagneticPillbox();
	void runDowsingRodSwap();
	void runRestoredDowsingRodRemark();

	uint8 karlFrame() const { return _karlFrame; }
	uint8 karlIdleState() const { return _karlIdleState; }
	uint8 karlLoopsLeft() const { return _karlLoopsLeft; }
	bool karlBusy() const { return _karlBusy; }
	uint32 karlIdleElapsedMillis() const { return _karlIdleElapsedMillis; }
	void setKarlIdle(uint8 state, uint8 frame, uint8 loopsLeft);

private:
	void appendKarlLayer();
	void setKarlFrame(uint8 frame);
	/** Shows Karl's layer unless he has left for good. */
	void showKarlLayer();
	void karlLine(uint8 variant);
	void karlIdleStep();

	uint32 _karlIdleElapsedMillis;
	uint32 _karlIdleStepMillis;
	uint8 _karlFrame;
	uint8 _karlIdleState;
	uint8 _karlLoopsLeft;
	bool _karlBusy;
	uint8 _karlTalkFrame;
	uint8 _karlPreviousTalkFrame;
};

} // namespace Velmora

#endif
