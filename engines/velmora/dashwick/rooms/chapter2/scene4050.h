#ifndef VELMORA_DASHWICK_ROOMS_SCENE4050_H
#define VELMORA_DASHWICK_ROOMS_SCENE4050_H

#include "dashwick/film/speech.h"
#include "dashwick/rooms/room_scene.h"

namespace Velmora {
namespace Dashwick {

/**
 * The museum workshop where Susan works: she has an idle life of her own,
 * talks with her own lips, remarks to herself at her second post and, at
 * her first, walks across the room now and then. Her story moves through
 * four stages in museum byte 0: her first post, her second post once the
 * laser was altered, the moment film 6 sends the hero out, and his return.
 */
class Scene4050 : public DashwickRoomScene {
public:
	Scene4050(DashwickAudio &audio, DashwickInventory &inventory, const DashwickStrings &strings,
	          DashwickGameType type);

	/** Susan's frame counts by picture: stages 0 and 2, stage 1, stage 3. */
	static const uint kSusanFrames = 75;
	static const uint kSusanSecondPostFrames = 170;
	static const uint kSusanReturnFrames = 2;
	static const uint32 kIdleStep = 80;

	void update(uint32 now, int pan, bool inventoryOpen) override;
	Common::U32String actionCaption(uint8 hotspot, DashwickVerb verb, uint8 item) const override;
	const Common::U32String &subtitle() const override;
	uint8 subtitleColor() const override;
	Common::U32String hotspotName(uint8 hotspot) const override;
	bool loadCustomResources() override;
	bool applyCustomBackgroundPatches() override;
	void applyCustomHotspotState() override;
	void prepareCustomGameplayLoop() override;
	void runCustomEntrySequence() override;
	void advanceCustomGameplayLoop(uint32 elapsed) override;
	void drawCustomBackgroundComposite(Graphics::ManagedSurface &view) override;
	void drawCustomForegroundComposite(Graphics::ManagedSurface &view) override;
	int dispatchCustomSceneAction(uint16 action) override;
	void resumeAmbientAudio(bool entering) override;
	void stopAmbientSpeech() override;
	bool prepareSpeech(uint8 speaker) override;
	bool usesAlternateActor() const override { return _gameType == kDashwickMuseumDemo; }
	void finishCustomAnimation(uint16 action) override;
	void handleAnimationFrameHook() override;
	void finishCustomFilm() override;
	float actorHeight() const override;
	const char *actionCaptionVariant(uint8 hotspot, bool look, uint8 item) const override;
	Common::Point customizeSceneActionPosition(uint8 hotspot, uint8 item, Common::Point point) const override;
	uint8 customizeSceneActionFacing(uint8 hotspot, uint8 facing) const override;
	Common::Point sceneActionLookPosition(uint8 hotspot) const override;

	uint8 susanFrame() const { return _susanFrame; }
	bool susanWaits() const { return _susanWaits; }
	bool susanTalking() const { return _susanTalking; }
	bool susanTurned() const { return _susanTurned; }
	uint32 nextSusanWalk() const { return _susanWalkDue; }
	const DashwickSpeech &susanSpeech() const { return _susanSpeech; }
	/** Sets Susan's frame and the time of her last idle step, as her idle life leaves them. */
	void poseSusan(uint8 frame, uint32 tick) {
		_susanFrame = frame;
		_susanTick = tick;
	}

protected:
	uint8 stage() const { return _story.museum[0]; }
	bool withRestoredContent() const { return _gameType == kDashwickFullGame && restoredContent; }
	/** Able to act by herself: the room idle, the hero standing, the game not held. */
	bool able() const { return !busy() && !walking() && !_held; }
	/** Starts or stops the loop of her tool on effect channel 1. */
	void updateSusanToolSound();
	/** One step of her idle cycle. */
	void advanceSusanIdle();
	/** Starts her remark to herself at her second post. */
	void startSusanRemark();
	/** Opens conversation 1; `intro` false: the hero and Susan greet each other first. */
	void startSusanConversation(bool intro);
	void fillSusanTopics();
	void leaveWorkshop();
	void walkSusan(uint16 action, uint chunk, uint frames);

	DashwickAnimation _susan;
	DashwickAnimation _stage0Overlay;
	DashwickAnimation _propOverlay;
	DashwickSpeech _susanSpeech;
	uint8 _susanFrame = 0;
	uint8 _susanLoops = 0;
	bool _susanTalking = false;
	bool _susanWaits = false;
	bool _susanTurned = false;
	int8 _propFrame = -1;
	uint32 _susanTick = 0;
	uint32 _susanWalkDue = 0;
	bool _held = false;
};

} // namespace Dashwick
} // namespace Velmora

#endif
