#ifndef VELMORA_DASHWICK_ROOMS_CHAPTER6_SCENE8300_H
#define VELMORA_DASHWICK_ROOMS_CHAPTER6_SCENE8300_H

#include "dashwick/rooms/chapter4/scene6300.h"

namespace Velmora {
namespace Dashwick {

/**
 * The workshop again, with Saturn in Kevin's place: he idles through random
 * gestures, turns to the hero when called and, once the seances are done,
 * gives the hint that opens the town map's fifth destination.
 */
class Scene8300 : public Scene6300 {
public:
	using Scene6300::Scene6300;

	static const uint kSaturnFrames = 84;
	static const uint8 kSaturnPositions = 118;

	/** The frame of Saturn's animation shown at `position` (0 past the table). */
	static uint8 saturnFrame(uint position);

	Common::U32String hotspotName(uint8 hotspot) const override { return DashwickRoomScene::hotspotName(hotspot); }
	bool loadCustomResources() override;
	bool applyCustomBackgroundPatches() override;
	void applyCustomHotspotState() override;
	void prepareCustomGameplayLoop() override { _saturnClock = _now; }
	void runCustomEntrySequence() override;
	void advanceCustomGameplayLoop(uint32 elapsed) override;
	void drawCustomBackgroundComposite(Graphics::ManagedSurface &surface) override;
	void drawCustomForegroundComposite(Graphics::ManagedSurface &surface) override;
	int dispatchCustomSceneAction(uint16 action) override;
	void handleCustomDialogueChoice(uint8 id) override;
	void finishCustomConversation() override;
	void resumeAmbientAudio(bool started) override;
	bool updateCustomSequence() override { return _saturnSummoned; }
	uint16 dialoguePlayerCue() const override { return 81; }
	uint16 dialogueResponseCue() const override { return 91; }

	/** One 80 ms step of Saturn's life. */
	void advanceSaturn();
	void startSaturnConversation();

	uint32 saturnState() const { return _saturnState; }
	uint8 saturnPosition() const { return _saturnPosition; }
	uint8 workshopVariant() const { return _workshopVariant; }
	bool saturnSummoned() const { return _saturnSummoned; }
	bool saturnLoaded() const { return _saturnAnimation.frameCount() != 0; }

protected:
	void drawSaturn(Graphics::ManagedSurface &surface);

	DashwickAnimation _saturnAnimation;
	uint32 _saturnState = 0;
	uint32 _saturnClock = 0;
	uint8 _saturnPosition = 0;
	uint8 _workshopVariant = 0;
	bool _saturnSummoned = false;
};

} // namespace Dashwick
} // namespace Velmora

#endif
