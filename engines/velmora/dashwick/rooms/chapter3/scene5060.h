#ifndef VELMORA_DASHWICK_ROOMS_SCENE5060_H
#define VELMORA_DASHWICK_ROOMS_SCENE5060_H

#include "dashwick/rooms/room_scene.h"

namespace Velmora {
namespace Dashwick {

/**
 * Desert spot 3, the camp: two companions (speakers 1 and 2, the second
 * pacing on a 75-frame loop) and, at the final gathering of sub-room 5062,
 * a third. Item 15 handed to speaker 2 leads to the long talk and room 5101.
 */
class Scene5060 : public DashwickRoomScene {
public:
	Scene5060(DashwickAudio &audio, DashwickInventory &inventory, const DashwickStrings &strings,
	          DashwickGameType type);

	static const uint kAmbientAnimations = 4;
	/** Speaker 2's frame for a lip-sync frame 0..11. */
	static uint8 talkFrame(uint speechFrame);
	/** Speaker 2's walk loop from phase `phase` (0..74) of its 75 frames, as action 404 plays it. */
	static Common::Array<uint8> walkLoopFrom(uint phase);

	Common::U32String hotspotName(uint8 hotspot) const override;
	bool loadCustomResources() override;
	bool applyCustomBackgroundPatches() override;
	void applyCustomHotspotState() override;
	void runCustomEntrySequence() override;
	void advanceCustomGameplayLoop(uint32 elapsed) override;
	void drawCustomBackgroundComposite(Graphics::ManagedSurface &surface) override;
	void drawCustomForegroundComposite(Graphics::ManagedSurface &surface) override;
	int dispatchCustomSceneAction(uint16 action) override;
	void resumeAmbientAudio(bool restart) override;
	bool canWalkDuringSpeech() const override;
	void handleAnimationFrameHook() override;
	float actorHeight() const override;

	bool speaker1Variant() const { return _speaker1Variant; }

private:
	/** Whether room animation `action` is under way. */
	bool animationRuns(uint16 action) const { return _animationAction == action && !_animationFrames.empty(); }
	bool anyAnimationRuns() const { return _animationAction && !_animationFrames.empty(); }
	void playWalkLoop(uint16 action, bool hidesHero);
	void drawSpeaker2Talking(Graphics::ManagedSurface &surface);
	void drawFrame(Graphics::ManagedSurface &surface, const DashwickAnimation &animation, uint frame);

	DashwickAnimation _ambientAnimations[kAmbientAnimations];
	DashwickAnimation _speaker1Animation;
	bool _speaker1Variant = false;
	DashwickAnimation _speaker2Animation;
	DashwickAnimation _propAnimation;
	Common::Array<byte> _parallaxPatch;
	uint8 _roomAnimationStage = 0;
};

} // namespace Dashwick
} // namespace Velmora

#endif
