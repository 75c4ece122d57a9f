#ifndef VELMORA_DASHWICK_ROOMS_SCENE4100_H
#define VELMORA_DASHWICK_ROOMS_SCENE4100_H

#include "dashwick/rooms/room_scene.h"

namespace Velmora {
namespace Dashwick {

/**
 * The museum's laboratory behind the hall's locked door: the thermal
 * chamber with somebody inside who talks through it, the security door,
 * the scanner and two pick-ups. Arriving with the examined crucifix turns
 * the visit into the chapter's end: the scan, Clive at the security door
 * and the closing film.
 */
class Scene4100 : public DashwickRoomScene {
public:
	Scene4100(DashwickAudio &audio, DashwickInventory &inventory, const DashwickStrings &strings,
	          DashwickGameType type);

	Common::U32String hotspotName(uint8 hotspot) const override;
	const char *actionCaptionVariant(uint8 hotspot, bool look, uint8 item) const override;
	int8 customizeSceneActionApproach(uint8 hotspot, bool use, uint8 item, int8 approach) const override;

	bool chamberOpen() const { return _story.museum[24] != 0; }
	bool cliveShown() const { return _cliveShown; }
	bool scannerOn() const { return _scannerOn; }
	bool inConversation() const { return _inConversation; }
	uint8 talkFrame() const { return _talkFrame; }
	uint16 lightsATicks() const { return _lightsATicks; }
	uint16 lightsBTicks() const { return _lightsBTicks; }
	/** The frame a light animation shows after `ticks` ticks (0 the first light, 1 the second). */
	static uint lightFrame(uint light, uint ticks);

protected:
	bool loadCustomResources() override;
	bool applyCustomBackgroundPatches() override;
	void applyCustomHotspotState() override;
	void runCustomEntrySequence() override;
	void advanceCustomGameplayLoop(uint32 elapsed) override;
	void drawCustomBackgroundComposite(Graphics::ManagedSurface &view) override;
	void drawCustomForegroundComposite(Graphics::ManagedSurface &view) override;
	int dispatchCustomSceneAction(uint16 action) override;
	void handleCustomDialogueChoice(uint8 choice) override;
	void finishCustomConversation() override;
	void resumeAmbientAudio(bool force) override;
	void runExitSideEffectsAfterLoop() override;
	bool usesAlternateActor() const override { return _gameType == kDashwickMuseumDemo; }
	void setupActorDepth(DashwickActor::RenderParams &params) const override;
	void finishCustomAnimation(uint16 step) override;
	void handleAnimationFrameHook() override;
	void finishCustomFilm() override;
	float actorHeight() const override;

private:
	/** One 80 ms tick of the chamber's person, the scanner and the lights. */
	void tick();
	/** Swaps the chamber's picture and plays it opening or closing (animation 431 or 430). */
	void moveChamber(bool opening);
	void startChamberTalk();
	/** Loads `chunk` into `animation`; a failure is fatal with `what`. */
	void loadOrFail(DashwickAnimation &animation, uint chunk, uint frames, const char *what);

	DashwickAnimation _glowA, _glowB;
	DashwickAnimation _lightsA, _lightsB;
	DashwickAnimation _clive;
	DashwickAnimation _chamberPerson;
	DashwickAnimation _chamberFace;
	DashwickAnimation _scanner;
	Common::Array<byte> _foregroundPatch;
	uint32 _tickTime = 0;
	uint16 _lightsATicks = 0;
	uint16 _lightsBTicks = 0;
	uint8 _talkFrame = 48;
	uint8 _scannerFrame = 0;
	bool _cliveShown = false;
	bool _inConversation = false;
	bool _scannerOn = false;
};

} // namespace Dashwick
} // namespace Velmora

#endif
