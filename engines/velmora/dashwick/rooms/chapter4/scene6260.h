#ifndef VELMORA_DASHWICK_ROOMS_SCENE6260_H
#define VELMORA_DASHWICK_ROOMS_SCENE6260_H

#include "dashwick/rooms/room_scene.h"

namespace Velmora {
namespace Dashwick {

/**
 * The yard below the boiler house: the climb up to the boiler room, the
 * drain that takes item 23 (five times at most) and item 24, and item 9,
 * which the cut-scene of entry 6262 reveals. The chapter-six yard builds on it.
 */
class Scene6260 : public DashwickRoomScene {
public:
	using DashwickRoomScene::DashwickRoomScene;

	/** An effect a room animation plays at one of its steps. */
	struct FrameSound {
		uint16 action;
		uint32 step;
		uint16 effect;
		uint8 volume;
		uint channel;
	};

	bool loadCustomResources() override { return loadForeground(0, 6, false); }
	bool applyCustomBackgroundPatches() override;
	void applyCustomHotspotState() override;
	void runCustomEntrySequence() override;
	void drawCustomForegroundComposite(Graphics::ManagedSurface &surface) override { drawForeground(surface, 0); }
	int dispatchCustomSceneAction(uint16 action) override;
	void findWalkPath(Common::Point target) override { walkTown(target); }
	bool usesAlternateActor() const override { return false; }
	int8 customizeSceneActionApproach(uint8 hotspot, bool use, uint8 item, int8 approach) const override;
	void handleAnimationFrameHook() override;
	float actorHeight() const override { return _position.y * 0.949999988079071f - 175.0f; }

	/** The play order of the drain animation: 114 entries over its 43 frames. */
	static Common::Array<uint8> drainFrames();

protected:
	/**
	 * The story of the item under hotspot 5: 0 hidden, 1 shown by the
	 * pass-through scene, 2 looked at, 3 taken.
	 */
	virtual uint8 yardItemStage() const;
	/** Plays the sounds of `sounds` due at the running animation's step. */
	void playFrameSounds(const FrameSound *sounds, uint count);
	/** The climb down from the boiler room (action 401). */
	void beginClimbDown() { beginRoomAnimation(401, 5, 88, nullptr, 0, true, 60); }
	/** The climb up to the boiler room (action 304). */
	void beginClimbUp() { beginRoomAnimation(304, 4, 131, nullptr, 0, true, 60); }
	/** The pass-through scene (action 402), its first frame shown twice. */
	void beginPassThrough();
	/** Puts the hero where the climb down ends. */
	void standAtClimbTop();
	/** Puts the hero at `position`, standing, facing `facing`. */
	void placeHero(Common::Point position, uint8 facing);
};

} // namespace Dashwick
} // namespace Velmora

#endif
