#ifndef VELMORA_DASHWICK_ROOMS_SCENE5080_H
#define VELMORA_DASHWICK_ROOMS_SCENE5080_H

#include "dashwick/rooms/room_scene.h"

namespace Velmora {
namespace Dashwick {

/**
 * Desert spot 5, the ants: five ambient animations that replay at random, a
 * swinging figure, a pacing walker, and the ants that item 6 sets loose,
 * after which the floor, the background and the hotspots change for good
 * and item 5 lies ready.
 */
class Scene5080 : public DashwickRoomScene {
public:
	using DashwickRoomScene::DashwickRoomScene;

	static const uint kAmbientAnimations = 5;

	Common::U32String hotspotName(uint8 hotspot) const override;
	bool loadCustomResources() override;
	bool applyCustomBackgroundPatches() override;
	void applyCustomHotspotState() override;
	void runCustomEntrySequence() override;
	void advanceCustomGameplayLoop(uint32 elapsed) override;
	void drawCustomBackgroundComposite(Graphics::ManagedSurface &surface) override;
	void drawCustomForegroundComposite(Graphics::ManagedSurface &surface) override;
	int dispatchCustomSceneAction(uint16 action) override;
	bool adjustCustomWalkTargetToFloorMask(Common::Point &target) const override;
	void handleAnimationFrameHook() override;
	float actorHeight() const override;
	const char *actionCaptionVariant(uint8 hotspot, bool look, uint8 item) const override;

	/** One 80-ms step of the swing, the walker and the ambient animations. */
	void stepAmbientMotion();
	uint8 swingFrame() const { return _swingFrame; }
	uint8 swingAmplitude() const { return _swingAmplitude; }
	void setSwing(uint8 frame, uint8 amplitude, bool back, bool pause) {
		_swingFrame = frame;
		_swingAmplitude = amplitude;
		_swingBack = back;
		_swingPause = pause;
	}
	uint8 walkerFrame() const { return _walkerStep > 46 ? (uint8)(92 - _walkerStep) : _walkerStep; }
	uint32 ambientFrame(uint i) const { return _ambientFrames[i]; }
	uint8 antsFrame() const { return _antsFrame; }

private:
	bool antsRunning() const { return _animationAction >= 436 && _animationAction <= 466; }

	DashwickAnimation _ambientAnimations[kAmbientAnimations];
	uint32 _ambientFrames[kAmbientAnimations] = {};
	DashwickAnimation _swingAnimation;
	uint8 _swingFrame = 11;
	uint8 _swingAmplitude = 5;
	bool _swingBack = false;
	bool _swingPause = true;
	DashwickAnimation _walkerAnimation;
	uint8 _walkerStep = 0;
	uint32 _tickRemainder = 0;
	DashwickAnimation _antsAnimation;
	uint32 _antsStart = 0;
	uint8 _antsFrame = 0;
	Common::Array<byte> _parallaxPatch;
	Common::Array<byte> _coverPatch;
};

} // namespace Dashwick
} // namespace Velmora

#endif
