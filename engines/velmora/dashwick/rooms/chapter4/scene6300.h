#ifndef VELMORA_DASHWICK_ROOMS_SCENE6300_H
#define VELMORA_DASHWICK_ROOMS_SCENE6300_H

#include "dashwick/rooms/room_scene.h"

namespace Velmora {
namespace Dashwick {

/**
 * Paints the workshop's two scrolling foreground patches on `surface` for
 * camera x `cameraX`: the first moves 4/3, the second 6/5 times as fast as
 * the background. False when a patch is damaged (its runs before the fault
 * stay painted).
 */
bool drawWorkshopPatches(const Common::Array<byte> (&patches)[2], Graphics::ManagedSurface &surface, int cameraX);

/**
 * Kevin's workshop: his idle life and conversation 8, the wrench he throws,
 * item 13 (he leaves), item 29 (he gives items 12, 24, 25 and 26), the
 * catapult with its impact picture and the mechanism that reloads it.
 * Chapter 6's revisit of the room builds on this class.
 */
class Scene6300 : public DashwickRoomScene {
public:
	Scene6300(DashwickAudio &audio, DashwickInventory &inventory, const DashwickStrings &strings,
	          DashwickGameType type);

	Common::U32String hotspotName(uint8 hotspot) const override;
	bool loadCustomResources() override;
	bool applyCustomBackgroundPatches() override;
	void applyCustomHotspotState() override;
	void prepareCustomGameplayLoop() override;
	void runCustomEntrySequence() override;
	void advanceCustomGameplayLoop(uint32 elapsed) override;
	void drawCustomBackgroundComposite(Graphics::ManagedSurface &surface) override;
	void drawCustomForegroundComposite(Graphics::ManagedSurface &surface) override;
	int dispatchCustomSceneAction(uint16 action) override;
	void handleCustomDialogueChoice(uint8 id) override;
	void finishCustomConversation() override { _kevinTalking = false; }
	void resumeAmbientAudio(bool force) override;
	void findWalkPath(Common::Point target) override { walkTown(target); }
	void setupActorDepth(DashwickActor::RenderParams &params) const override;
	bool drawCustomComposite(Graphics::ManagedSurface &surface) override;
	bool roomAnimationInForeground() const override;
	int8 customizeSceneActionApproach(uint8 hotspot, bool use, uint8 item, int8 approach) const override;
	bool adjustCustomWalkTargetToFloorMask(Common::Point &point) const override;
	void handleAnimationFrameHook() override;
	float actorHeight() const override;
	const char *actionCaptionVariant(uint8 hotspot, bool look, uint8 item) const override;
	Common::Point sceneActionLookPosition(uint8 hotspot) const override;

	/** One 80 ms step of Kevin's idle life. */
	void advanceKevinIdle();
	/** Conversation 8; `resume` opens it on the second level after the greeting. */
	void startKevinConversation(bool resume);
	/** Reads the two foreground patches; false when either is missing. */
	bool loadWorkshopForeground();
	void drawWorkshopForeground(Graphics::ManagedSurface &surface);
	/** The full-screen impact picture with the shot's animation over it. */
	void showCatapultImpact();

	/** The catapult's frame between shots. */
	uint8 catapultRestingFrame() const;
	uint8 kevinFrame() const { return _kevinFrame; }
	uint8 kevinIdleState() const { return _kevinIdleState; }
	uint32 kevinChunk() const { return _kevinChunk; }
	bool kevinTalking() const { return _kevinTalking; }
	bool catapultBackgroundShown() const { return _catapultBackgroundShown; }

protected:
	/** Kevin is in the workshop until he leaves with item 13. */
	bool kevinPresent() const;
	/** Kevin's figure from `chunk` at frame `frame` (also his talking frame); a failed load is fatal. */
	void switchKevin(uint chunk, uint8 frame);
	/** Topic availabilities that depend on the story. */
	void updateKevinTopics();
	void drawKevin(Graphics::ManagedSurface &surface);
	void drawCatapult(Graphics::ManagedSurface &surface);
	void drawItem15Layer(Graphics::ManagedSurface &surface);
	/** Hero line (speaker 0) or Kevin's (speaker 1) of room text `text`. */
	void line(uint8 speaker, uint16 text, uint8 variant) { say(text, variant, false, speaker, 0); }
	int dispatchCatapultAction(uint16 action);
	int dispatchKevinAction(uint16 action);

	DashwickAnimation _kevin;
	uint32 _kevinChunk = 0;
	uint8 _kevinFrame = 0;
	uint8 _kevinTalkFrame = 106;
	uint8 _kevinIdleState = 0;
	uint32 _kevinIdleTick = 0;
	bool _kevinTalking = false;
	bool _kevinAnimated = false;
	DashwickAnimation _catapult;
	DashwickAnimation _hotspot6Layer;
	DashwickAnimation _item15Layer;
	DashwickAnimation _item29Layer;
	DashwickAnimation _flyingWrench;
	Common::Array<byte> _workshopForeground[2];
	Graphics::ManagedSurface _catapultBackground;
	bool _catapultBackgroundShown = false;
	bool _holdLastAnimationFrame = false;
};

} // namespace Dashwick
} // namespace Velmora

#endif
