/*
 * Declares the punch-bowl room scene: overrides for preview, drawing, entry, the gameplay loop,
 * actions, walking and hotspot rebuilds, plus private helpers for the first-entry conversation,
 * the pickups and the palette swaps. The fields hold the figure timers and phases and the
 * conversation state that the overrides share.
 */
#ifndef VELMORA_CHAPTER1_SCENE1030_H
#define VELMORA_CHAPTER1_SCENE1030_H

#include "rooms/playable_scene.h"
#include "rooms/room_skeleton.h"

namespace Velmora {

/** The punch-bowl room: the first-entry conversation, two foreground figures and three pickups. */
class Scene1030 : public PlayableScene {
public:
	explicit Scene1030(VelmoraEngine *engine);
	~Scene1030() override;

	bool conversationMode() const { return _conversationMode; }
	uint8 largeFigurePhase() const { return _largeFigurePhase; }

	void initializeCustomPreviewState() override;
	void drawCustomComposite(bool drawActor, uint8 facing, uint8 cel, int x, int y, bool drawFace, uint8 faceFacing,
	                         uint8 faceFrame, int faceX, int faceY, uint8 drawOrder) override;
	void runCustomEntrySequence() override;
	void prepareCustomGameplayLoop() override;
	void advanceCustomGameplayLoop(uint32 elapsedMs) override;
	bool dispatchCustomSceneAction(uint16 actionId) override;
	uint8 customizeSceneActionFacing(uint16 actionId, uint8 facing) const override;
	bool adjustCustomWalkTargetToFloorMask(int &x, int &y) const override;
	bool customizeRouteSegment(uint8 currentRegion, uint8 nextRegion, const ActorPathBuildState &state,
	                           const ScenePoint &boundary, int &requestedFacing, bool &restoreStepDeltas) override;
	bool customizeRouteFinal(uint8 currentRegion, uint8 targetRegion, const ActorPathBuildState &state, int targetX,
	                         int targetY, int &requestedFacing, bool &restoreStepDeltas) override;
	bool applyCustomSceneStateToHotspotsAndPatches(uint8 code) override;
	// Primary speech lines animate only during the first-entry conversation.
	bool shouldAnimatePrimarySpeechLine() const override { return _conversationMode; }
	AmbientAudioProfile ambientAudioProfile() const override;
	// The second pair of lines uses speaker frames from 11 on; both groups share the same base.
	uint8 primarySpeechAnimationBaseFrame(uint8 group) const override { return _secondTalkingSet ? 11 : 0; }
	void setPrimarySpeechAnimationFrame(uint8 group, uint8 frame) override;

	void advanceLargeForegroundActor(uint32 ms);
	void advanceSmallForegroundActor(uint32 ms);

private:
	void runFirstEntryConversation();
	void runEntryGestureSequence();
	void runEntryOpenSequence();
	/** Steps the two speakers through their frames, 75 ms each; ends on the last ones unless interrupted. */
	void runSpeakerSteps(const uint8 *rightFrames, const uint8 *leftFrames, uint32 steps);
	/** True when the conversation must end at once (quit or a loaded game). */
	bool conversationStops() { return animationPlaybackShouldStop(); }
	void handlePickup(uint8 bowlState, uint8 item, bool shrinkingMan);
	void handlePickupPunchBowl();
	void handlePickupLemonSlice();
	void handlePickupShrinkingMan();
	void handleGreasyCottonExchange();
	void applyPatchStateColorMaps();
	void applyFirstEntryPalette();
	void restoreLoadedPalette();
	void setSpeakersShown(bool shown);
	bool playerNear() const;

	// Gives the large figure a step every 75 ms.
	RoomIntervalTimer _largeFigure;
	// 0 while playing the opening run, 1 in the 28 to 36 loop, 2 in the near-player run to 72.
	uint8 _largeFigurePhase = 0;
	RoomIntervalTimer _smallFigure;
	// Counts 0 to 15 between toggles of the small figure.
	uint8 _smallFigureTicks = 0;
	// Set while the first-entry conversation owns the screen; it changes drawing, speech animation
	// and the gameplay loop.
	bool _conversationMode = false;
	bool _secondTalkingSet = false;
};

} // namespace Velmora

#endif
