#ifndef VELMORA_CHAPTER6_SCENE6020_H
#define VELMORA_CHAPTER6_SCENE6020_H

#include "rooms/playable_scene.h"
#include "rooms/room_skeleton.h"

namespace Velmora {

/**
 * Taffy at her desk: her idle behaviour with the desk magnifier, the
 * telephone announcement, the pickups, the rat that sends her away for
 * good, the telephone call, and the conversation that leads to Hannover.
 */
class Scene6020 : public PlayableScene {
public:
	explicit Scene6020(VelmoraEngine *engine);
	~Scene6020() override;

	uint8 taffyIdleMode() const { return _taffyIdleMode; }
	uint8 taffyIdleCounter() const { return _taffyIdleCounter; }
	bool magnifierOffDesk() const { return _magnifierOffDesk; }
	void setTaffyIdle(uint8 mode, uint8 counter, bool magnifierOffDesk) {
		_taffyIdleMode = mode;
		_taffyIdleCounter = counter;
		_magnifierOffDesk = magnifierOffDesk;
	}
	bool callSpeakerActive() const { return _callSpeakerActive; }

	void initializeCustomPreviewState() override;
	void drawCustomBackgroundComposite(int actorX, int actorY) override;
	void drawCustomForegroundComposite(int actorX, int actorY) override;
	void runCustomEntrySequence() override;
	void prepareCustomGameplayLoop() override { resetTaffyLayer(); }
	void advanceCustomGameplayLoop(uint32 elapsedMs) override;
	bool dispatchCustomSceneAction(uint16 actionId) override;
	bool applyCustomSceneStateToHotspotsAndPatches(uint8 code) override;
	AmbientAudioProfile ambientAudioProfile() const override;
	uint8 primarySpeechAnimationBaseFrame(uint8 group) const override;
	uint8 primarySpeechAnimationFrameCount(uint8 group) const override { return _callSpeakerActive ? 4 : 5; }
	void setPrimarySpeechAnimationFrame(uint8 group, uint8 frame) override;

	void resetTaffyLayer();
	void advanceTaffyLayer(uint32 elapsedMillis);
	void runTaffyFrameSequence(const uint8 *frames, uint32 count);
	bool loadTaffyDepartureResource();
	void runEntryPhoneAnnouncement();
	void runPickupItem5A();
	void runPickupItem5B();
	void runPickupItem5E();
	void runUseItem39Overlay();
	void runUseItem64Overlay();
	void runTaffyRatHandoffAnimation();
	void runTaffyWalkOffAnimation();
	void runLateSceneObjectAnimation();
	void runFinalSceneObjectAnimation();
	void initializeTaffyDialogueRecords(Common::Array<DialogueChoiceRecord> &records) const;
	void runDialogueAndMaybeEnterScene6030();
	void runExitToScene6030();

private:
	bool taffyShown();
	/** Whether the magnifier lies on the desk (Taffy gone leaves it there until it is taken). */
	bool magnifierOnDesk();
	void applyTaffyDeskMagnifierPatch();
	void reloadHotspots();
	/** The stage's small rows with Taffy's name as the story stands. */
	Common::Array<byte> hotspotNameRows();
	void switchHotspot(uint8 item, bool on);
	void taffySays(uint16 textId, uint8 variant);

	Common::Array<byte> _loadedHotspotItemMap;
	RoomIntervalTimer _taffyIdle;
	uint8 _taffyIdleMode = 0;
	uint8 _taffyIdleCounter = 0;
	bool _magnifierOffDesk = true;
	Common::Array<byte> _departureStrips;
	uint32 _departureSecondStripOffset = 0;
	bool _departureStripsLoaded = false;
	bool _taffyIdlePaused = false;
	bool _departureOverlayVisible = false;
	uint32 _departureOverlayOffset = 0;
	uint16 _departureOverlayFrameCount = 0;
	uint16 _departureOverlayFrame = 0;
	Common::Array<byte> _callStrip;
	bool _callSpeakerActive = false;
};

} // namespace Velmora

#endif
