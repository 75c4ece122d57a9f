#ifndef VELMORA_DASHWICK_ROOMS_CHAPTER6_SCENE8230_H
#define VELMORA_DASHWICK_ROOMS_CHAPTER6_SCENE8230_H

#include "dashwick/rooms/room_scene.h"

namespace Velmora {
namespace Dashwick {

/**
 * Rutger's place: every visit is a scene that ends by leaving. Entered as
 * 8230 he greets the hero and talks; as 8231 he lights and smokes the pipe
 * (item 9) and the hero takes a puff; as 8232 he sows the seeds (item 10).
 * The room draws Rutger itself from two frame tables, with and without
 * his pipe, and composes the whole picture during the two puffs.
 */
class Scene8230 : public DashwickRoomScene {
public:
	static const uint kRutgerPositions = 173;
	static const uint kPipePositions = 227;
	static const uint32 kStepTime = 80;

	Scene8230(DashwickAudio &audio, DashwickInventory &inventory, const DashwickStrings &strings,
	          DashwickGameType type);

	/** Rutger's frame at table index `index`, with or without his pipe; indexes past the table show its last. */
	static uint8 rutgerFrame(bool pipe, uint index);
	/** The frame and overlay lists of Rutger's puff (chunk 8 over chunk 10) and of the hero's (chunk 9 over 8). */
	static void buildRutgerPuff(Common::Array<uint8> &frames, Common::Array<uint8> &overlay);
	static void buildVirerPuff(Common::Array<uint8> &frames, Common::Array<uint8> &overlay);

	bool canSave() const override { return false; }
	bool loadCustomResources() override;
	void prepareCustomGameplayLoop() override { _rutgerClock = _now; }
	void runCustomEntrySequence() override;
	void advanceCustomGameplayLoop(uint32 elapsed) override;
	void drawCustomBackgroundComposite(Graphics::ManagedSurface &view) override;
	void drawCustomForegroundComposite(Graphics::ManagedSurface &view) override;
	int dispatchCustomSceneAction(uint16 action) override;
	void handleCustomDialogueChoice(uint8 event) override;
	void finishCustomConversation() override;
	void resumeAmbientAudio(bool restart) override;
	uint sceneTextNumber() const override { return 624; }
	bool usesAlternateActor() const override { return false; }
	uint8 initialActorFacing() const override { return 7; }
	bool drawCustomComposite(Graphics::ManagedSurface &view) override;
	bool shouldDrawActor() const override { return !_virerPosed; }
	bool updateCustomSequence() override { return _rutgerMoving; }
	void handleAnimationFrameHook() override;
	float actorHeight() const override { return _position.y * (14.0f / 13.0f) - 1925.0f / 13.0f; }

	/** Starts Rutger's move over the indexes `first`..`last` of the table in use, resting at `rest`. */
	void moveRutger(uint first, uint last, uint rest);

	// The room's own state, for the tests.
	uint rutgerIndex() const { return _rutgerFrame; }
	bool rutgerMoving() const { return _rutgerMoving; }
	bool pipe() const { return _pipe; }
	bool virerPosed() const { return _virerPosed; }

protected:
	void sayHero(uint16 text, uint8 variant) { say(text, variant, false, 0); }
	/** Hero and Rutger in turn, from `hero` first (false: Rutger first), over the stage cues `cues`. */
	void sayInTurn(bool heroFirst, std::initializer_list<std::pair<uint16, uint8>> cues);
	void greet();
	void startRutgerPuff();
	void startVirerPuff();
	/** The hero over the puff, in front of every part of the room. */
	void drawHeroInPuff();

	DashwickAnimation _ambientAnimation;
	DashwickAnimation _rutgerAnimation;
	DashwickAnimation _pipeAnimation;
	DashwickAnimation _virerAnimation;
	DashwickAnimation _rutgerSmoke;
	DashwickAnimation _virerSmoke;
	uint32 _rutgerFrame = 0;
	uint32 _rutgerLastFrame = 0;
	uint32 _rutgerRestFrame = 40;
	uint32 _rutgerClock = 0;
	bool _rutgerMoving = false;
	bool _pipe = false;
	bool _virerPosed = false;
};

} // namespace Dashwick
} // namespace Velmora

#endif
