#ifndef VELMORA_DASHWICK_ROOMS_CHAPTER6_SCENE8400_H
#define VELMORA_DASHWICK_ROOMS_CHAPTER6_SCENE8400_H

#include "dashwick/rooms/room_scene.h"

namespace Velmora {
namespace Dashwick {

/**
 * The long street before the town house: the locked door that item 21
 * opens, the search spot with item 14, and the two scenes in which the
 * hero, hidden by the door, watches two visitors talk further down the
 * street (entered as 8403 from the map, 8402 out of the house).
 */
class Scene8400 : public DashwickRoomScene {
public:
	Scene8400(DashwickAudio &audio, DashwickInventory &inventory, const DashwickStrings &strings,
	          DashwickGameType type);

	uint8 actionCursor(uint8 hotspot) const override;
	Common::U32String hotspotName(uint8 hotspot) const override;
	bool loadCustomResources() override;
	void applyCustomHotspotState() override;
	void prepareCustomGameplayLoop() override;
	void runCustomEntrySequence() override;
	void advanceCustomGameplayLoop(uint32 elapsed) override;
	void drawCustomBackgroundComposite(Graphics::ManagedSurface &view) override;
	void drawCustomForegroundComposite(Graphics::ManagedSurface &view) override;
	int dispatchCustomSceneAction(uint16 action) override;
	void resumeAmbientAudio(bool started) override { resumeFinaleOutdoorAudio(started, 36, 20); }
	void setupActorDepth(DashwickActor::RenderParams &params) const override;
	bool shouldDrawActor() const override { return !_heroHidden; }
	bool shouldFollowCamera() const override;
	bool shouldUpdateActor() const override { return !_heroHidden; }
	bool adjustCustomWalkTargetToFloorMask(Common::Point &target) const override;
	bool updateCustomSequence() override;
	void handleAnimationFrameHook() override;
	float actorHeight() const override;
	const char *actionCaptionVariant(uint8 hotspot, bool lookForm, uint8 item) const override;

	// The room's own state, for the tests.
	uint32 doorFrame() const { return _doorFrame; }
	uint32 ambientFrame() const { return _ambientFrame; }
	bool arrivalShown() const { return _arrivalShown; }
	bool heroHidden() const { return _heroHidden; }
	int32 panTarget() const { return _panTarget; }
	bool hidingRunning() const { return _hidingRunning; }
	uint32 hidingFrame() const { return _hidingFrame; }
	bool visitorsTalking() const { return _visitorsTalking; }
	bool visitorsShown() const { return _visitorsShown; }
	uint32 visitorAFrame() const { return _visitorAFrame; }
	uint32 visitorBFrame() const { return _visitorBFrame; }
	int32 lookoutFrame() const { return _lookoutFrame; }

protected:
	bool doorOpen() const;
	/** The actions of the two watching scenes; 0 for any other. */
	int dispatchWatching(uint16 action);
	/** Pans the camera towards x `target`, at most `step` pixels every 10 ms. */
	void panTo(int32 target, int32 step);
	/** One 80 ms step of the back-and-forth loop. */
	void stepAmbient();
	/** The camera pan, the hiding animation and the visitors' counters, by their own clocks. */
	void advanceWatching();
	/** A footstep of the animation at the door, on `surface`. */
	void doorFootstep(uint8 surface, uint8 volume);
	/** Whether the animation slot plays frames now (one waiting for a line or a walk does not). */
	bool animationAdvancing() const;

	DashwickAnimation _doorAnimation;
	DashwickAnimation _ambientAnimation;
	DashwickAnimation _arrivalAnimation;
	DashwickAnimation _hidingAnimation;
	DashwickAnimation _lookoutAnimation;
	DashwickAnimation _visitorBAnimation;
	DashwickAnimation _visitorAAnimation;
	uint32 _ambientFrame = 0;
	uint32 _doorFrame = 0;
	bool _ambientReverse = false;
	bool _arrivalShown = false;
	uint32 _ambientClock = 0;
	uint32 _panClock = 0;
	uint32 _sequenceClock = 0;
	int32 _panTarget = -1;
	int32 _panStep = 0;
	bool _heroHidden = false;
	bool _hidingRunning = false;
	bool _visitorsTalking = false;
	bool _visitorsShown = false;
	uint32 _hidingFrame = 30;
	uint32 _visitorBFrame = 0;
	uint32 _visitorAFrame = 0;
	int32 _lookoutFrame = -1;
};

} // namespace Dashwick
} // namespace Velmora

#endif
