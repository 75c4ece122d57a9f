/*
 * Declares the cloakroom scene: two looping scene layers, an attendant mode machine stepped by the
 * gameplay tick, and the blocking actions and conversation that drive it.
 */
#ifndef VELMORA_CHAPTER1_SCENE1050_H
#define VELMORA_CHAPTER1_SCENE1050_H

#include "rooms/playable_scene.h"

namespace Velmora {

/** The cloakroom: the attendant's conversation opens travel destinations; the suitcase and the package. */
class Scene1050 : public PlayableScene {
public:
	explicit Scene1050(VelmoraEngine *engine);
	~Scene1050() override;

	// Current attendant mode: 0 idle, 1 and 2 turning to and from the player, 3 to 5 the long
	// gesture, 6 the effect-ten animation.
	uint8 largeOverlayMode() const { return _largeOverlayMode; }

	void initializeCustomPreviewState() override;
	void drawCustomComposite(bool drawActor, uint8 facing, uint8 cel, int x, int y, bool drawFace, uint8 faceFacing,
	                         uint8 faceFrame, int faceX, int faceY, uint8 drawOrder) override;
	void runCustomEntrySequence() override;
	void prepareCustomGameplayLoop() override;
	void advanceCustomGameplayLoop(uint32 elapsedMs) override;
	bool dispatchCustomSceneAction(uint16 actionId) override;
	bool applyCustomSceneStateToHotspotsAndPatches(uint8 code) override;
	// Primary lines always animate, and setPrimarySpeechAnimationFrame sends every group's frames
	// to the attendant layer.
	bool shouldAnimatePrimarySpeechLine() const override { return true; }
	AmbientAudioProfile ambientAudioProfile() const override;
	// Group 2 lines start at attendant frame 9, where mode 1's turn ends.
	uint8 primarySpeechAnimationBaseFrame(uint8 group) const override { return group == 2 ? 9 : 0; }
	void setPrimarySpeechAnimationFrame(uint8 group, uint8 frame) override;

	void advanceSmallOverlay(uint32 elapsedMillis);
	void advanceLargeOverlay(uint32 elapsedMillis, bool fastFinish);
	/** Runs a dialogue effect; true when it takes its choice out of the menu. */
	bool handleDialogueEffect(uint8 effect);

private:
	void runDoorBackToGorillaRoomAction();
	void runCloakroomAttendantConversation();
	void beginCloakroomAttendantSpeechLine(uint8 replyTextId, bool turnToPlayer);
	void runDialogueEffectTen();
	void handleSuitcasePickup();
	void handlePackageExchange();
	void runSynchronizedOverlaySequence(uint32 chunk, uint32 spriteParameter, const uint8 *actorImages,
	                                    const uint8 *attendantFrames, uint32 steps, uint32 stepMillis);
	void runLargeOverlayPoseTransition(uint8 mode, uint8 startFrame);
	void stepLargeOverlay(bool fastFinish);
	uint8 attendantFrame() const;
	void setAttendantFrame(uint8 frame);

	uint32 _smallOverlayElapsedMillis = 0;
	uint32 _largeOverlayElapsedMillis = 0;
	uint8 _largeOverlayMode = 0;
	// While true, the tick leaves the attendant alone, so a blocking sequence can set its frames
	// directly.
	bool _largeOverlaySuspended = false;
};

} // namespace Velmora

#endif
