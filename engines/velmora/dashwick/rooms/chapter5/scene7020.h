#ifndef VELMORA_DASHWICK_ROOMS_SCENE7020_H
#define VELMORA_DASHWICK_ROOMS_SCENE7020_H

#include "dashwick/rooms/room_scene.h"

namespace Velmora {
namespace Dashwick {

/**
 * The climbing room with Gina: five levels joined by fixed routes, the
 * entrance with its dialogue and film, the rope and item 12, and the splint
 * that frees Gina and ends the chapter.
 */
class Scene7020 : public DashwickRoomScene {
public:
	Scene7020(DashwickAudio &audio, DashwickInventory &inventory, const DashwickStrings &strings,
	          DashwickGameType type);

	/** One step of a route: walk to the point (level bit 7) or place the hero there at the level. */
	struct Waypoint {
		int16 x, y;
		uint8 level;
		uint8 facing;
	};
	static const uint8 kWalk = 0x80;

	DashwickVerb alternateVerb(uint8 hotspot) const override;
	bool loadCustomResources() override;
	bool applyCustomBackgroundPatches() override { return applyPatch(_story.chapter5[8] == 1 ? 13 : 14); }
	void applyCustomHotspotState() override;
	void prepareCustomGameplayLoop() override;
	void runCustomEntrySequence() override;
	void advanceCustomGameplayLoop(uint32 elapsed) override;
	void drawCustomBackgroundComposite(Graphics::ManagedSurface &surface) override;
	void drawCustomForegroundComposite(Graphics::ManagedSurface &surface) override;
	int dispatchCustomSceneAction(uint16 action) override;
	void resumeAmbientAudio(bool) override;
	void findWalkPath(Common::Point target) override { findGameplayWalkPath(target); }
	int16 sceneViewportYOffset() const override { return level() == 4 ? 0 : 200; }
	void setupActorDepth(DashwickActor::RenderParams &params) const override;
	bool shouldPlayGameplayClickPath() const override { return level() == 0; }
	bool adjustCustomWalkTargetToFloorMask(Common::Point &point) const override;
	void handleAnimationFrameHook() override;
	void finishCustomFilm() override;
	float actorHeight() const override;

	/** Takes the route's next steps: placements at once, a walk until the hero arrives. */
	void advanceRoute();
	/** One step of Gina's idle life every 80 ms. */
	void updateGina();
	/** Gina freed with the splint. */
	void startSplintAnimation();

	/** The hero at `p` on `level` with `facing`, maps and camera updated. */
	void placeHero(Common::Point p, uint8 level, uint8 facing);
	uint8 level() const { return _story.chapter5[7]; }
	int32 ginaState() const { return _ginaState; }
	uint8 ginaFrame() const { return _ginaFrame; }
	/** Puts Gina's idle at `state` and `frame` (her next step starts from there). */
	void setGinaIdle(int32 state, uint8 frame) {
		_ginaState = state;
		_ginaFrame = frame;
	}
	bool routeRunning() const { return _routePoints != nullptr; }

private:
	/** Starts the route of `action` with `finalAction` (0 none) at its end. */
	void startRoute(uint16 action, uint16 finalAction);
	/** Whether the room animation of `action` stands in a figure's place. */
	bool standsIn(uint16 action) const { return _animationAction == action && roomAnimationShown(); }
	uint ropeFrame() const { return _story.chapter5[8] ? 31 : 1; }
	void loadFreeGina();

	DashwickAnimation _ginaAnimation;
	DashwickAnimation _entranceStill;
	DashwickAnimation _ropeAnimation;
	int32 _ginaState = 2;
	uint8 _ginaFrame = 67;
	uint8 _entranceMode = 0;
	uint32 _ginaTimer = 0;
	const Waypoint *_routePoints = nullptr;
	uint32 _routeIndex = 0;
	uint32 _routeLength = 0;
	uint16 _routeFinalAction = 0;
};

} // namespace Dashwick
} // namespace Velmora

#endif
