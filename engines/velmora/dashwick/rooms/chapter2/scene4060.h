#ifndef VELMORA_DASHWICK_ROOMS_SCENE4060_H
#define VELMORA_DASHWICK_ROOMS_SCENE4060_H

#include "dashwick/rooms/room_scene.h"

namespace Velmora {
namespace Dashwick {

/**
 * The museum hall: two floors one above the other joined by two staircases,
 * Willy at his desk downstairs, the telephone, the keypad and the locked
 * door to the laboratory. Entered as room 4010 it opens the chapter with
 * museum films 0 and 1.
 */
class Scene4060 : public DashwickRoomScene {
public:
	using DashwickRoomScene::DashwickRoomScene;

	uint8 actionCursor(uint8 hotspot) const override;
	Common::U32String hotspotName(uint8 hotspot) const override;
	void setCameraY(int y) override;
	const char *actionCaptionVariant(uint8 hotspot, bool look, uint8 item) const override;

	uint8 willyFrame() const { return _willyFrame; }
	bool willyWalking() const { return _willyWalking; }

protected:
	bool loadCustomResources() override;
	bool applyCustomBackgroundPatches() override;
	void applyCustomHotspotState() override;
	void runCustomEntrySequence() override;
	void advanceCustomGameplayLoop(uint32 elapsed) override;
	void drawCustomBackgroundComposite(Graphics::ManagedSurface &view) override;
	int dispatchCustomSceneAction(uint16 action) override;
	void resumeAmbientAudio(bool force) override;
	void updateActor(uint32 elapsed, int pan, bool inventoryOpen) override;
	int16 sceneViewportYOffset() const override;
	bool usesAlternateActor() const override { return _gameType == kDashwickFullGame; }
	void setupActorDepth(DashwickActor::RenderParams &params) const override;
	void finishCustomAnimation(uint16 step) override;
	void handleAnimationFrameHook() override;
	void finishCustomFilm() override;
	float actorHeight() const override;

private:
	/** The walk zone under the hero, or the last one seen when he stands outside every zone. */
	uint8 heroZone() const;
	/** Starts the stairs of action 302, 303, 305 or 306. */
	void takeStairs(uint16 action);
	/** Ends a stairs scroll once the camera reached its floor. */
	void finishStairs(uint16 step);
	/** Moves `value` towards `target` by `step` pixels for each whole 10 ms since the noted time. */
	void scrollTowards(int &value, int target, int step);
	void walk(Common::Point p, uint8 facing, bool reserved = true) { walkTo(p, facing, false, reserved, true); }
	void leave(uint16 room, Common::Point p, uint8 facing, bool sound) { leaveMuseumRoom(room, p, facing, sound); }
	void loadWilly(uint chunk, uint frames, const char *what);
	void bakeAnimationFrame(uint frame);
	void useKeypad(uint16 action);
	void useTelephone();

	DashwickAnimation _willyAnimation;
	uint8 _willyFrame = 0;
	bool _willyWalking = false;
	bool _cameraLocked = false;
	uint32 _willyStepTime = 0;
	uint32 _notedTime = 0;
	uint8 _lastZone = 0;
	int _savedCameraX = 0;
};

} // namespace Dashwick
} // namespace Velmora

#endif
