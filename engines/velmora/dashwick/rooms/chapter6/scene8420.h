#ifndef VELMORA_DASHWICK_ROOMS_CHAPTER6_SCENE8420_H
#define VELMORA_DASHWICK_ROOMS_CHAPTER6_SCENE8420_H

#include "dashwick/rooms/room_scene.h"

namespace Velmora {
namespace Dashwick {

/**
 * Gina's room, all scripted: her conversation (8420), the confession with
 * its film (8421) and the nightmare with its whispering figures (8422). No
 * hotspots, no walking by click and no saving.
 */
class Scene8420 : public DashwickRoomScene {
public:
	Scene8420(DashwickAudio &audio, DashwickInventory &inventory, const DashwickStrings &strings,
	          DashwickGameType type);

	/** The confession's film sequence, for the edition with its stills in their own file or not. */
	static void buildConfession(Common::Array<DashwickSequence::Command> &out, bool stillsFile);

	void update(uint32 now, int pan, bool inventoryOpen) override;
	bool canSave() const override { return false; }
	bool loadCustomResources() override;
	void applyCustomHotspotState() override;
	void prepareCustomGameplayLoop() override;
	void runCustomEntrySequence() override;
	void advanceCustomGameplayLoop(uint32 elapsed) override;
	void drawCustomForegroundComposite(Graphics::ManagedSurface &view) override;
	int dispatchCustomSceneAction(uint16 action) override;
	void handleCustomDialogueChoice(uint8 event) override;
	void finishCustomConversation() override;
	void resumeAmbientAudio(bool started) override;
	void setupActorDepth(DashwickActor::RenderParams &params) const override { params.depthThresholds[1] = 599; }
	bool shouldDrawActor() const override { return _heroVisible; }
	bool canWalkDuringSpeech() const override { return _animationAction == 404 && shownSpeaker() == 1; }
	bool shouldPlayGameplayClickPath() const override { return false; }
	bool updateCustomSequence() override;
	void finishCustomFilm() override;
	uint16 dialoguePlayerCue() const override { return 40; }
	uint16 dialogueResponseCue() const override { return 50; }
	float actorHeight() const override;

	void startConfession();
	void startGinaConversation();

	// The room's own state, for the tests.
	uint16 exitRoom() const { return _exitRoom; }
	bool voicesOn() const { return _voicesOn; }
	bool heroVisible() const { return _heroVisible; }
	uint8 ginaFrame() const { return _ginaFrame; }
	uint8 figureBFrame() const { return _figureBFrame; }
	uint32 filmStep() const { return _filmStep; }

protected:
	/** The whispered voices of the nightmare, every frame, also under its film. */
	void updateNightmareAudio();
	void line(uint16 text, uint8 variant, uint8 speaker) { say(text, variant, false, speaker); }
	/** The hero says heroText/n and Gina (heroText + 10)/n for n = first..last. */
	void exchange(uint16 heroText, uint8 first, uint8 last);
	/** The speaker of the line on show, -1 when none is. */
	int shownSpeaker() const;
	void walkStraight(Common::Point target, uint8 facing) { walkTo(target, facing, true, false, true); }

	DashwickAnimation _ginaAnimation;
	DashwickAnimation _cycleAnimation;
	DashwickAnimation _jitterAnimation;
	DashwickAnimation _nightmareFigureA;
	DashwickAnimation _nightmareFigureB;
	uint32 _filmStep = 0;
	uint32 _backgroundClock = 0;
	uint32 _ginaClock = 0;
	uint8 _cycleFrame = 0;
	uint8 _jitterFrame = 0;
	uint8 _ginaFrame = 0;
	uint8 _figureBFrame = 0;
	uint8 _figureTarget = 0;
	uint8 _lastVoiceVariant = 0;
	bool _heroVisible = true;
	bool _ginaStopAtEnd = false;
	bool _nightmareMode = false;
	bool _voicesOn = false;
	bool _figuresCounting = false;
	uint16 _exitRoom = 8091;
};

} // namespace Dashwick
} // namespace Velmora

#endif
