#ifndef VELMORA_DASHWICK_ROOMS_CHAPTER6_SCENE8100_H
#define VELMORA_DASHWICK_ROOMS_CHAPTER6_SCENE8100_H

#include "dashwick/rooms/room_scene.h"

namespace Velmora {
namespace Dashwick {

/**
 * Dorita's seance room, where the last chapter begins: her talks, three
 * short seances, the close-up talk and the big seance film. Entered as 8101
 * from the far door, as 8102 and 8103 to hold seances 2 and 3 at once.
 */
class Scene8100 : public DashwickRoomScene {
public:
	Scene8100(DashwickAudio &audio, DashwickInventory &inventory, const DashwickStrings &strings,
	          DashwickGameType type);

	static const uint kDoritaPositions = 187;
	/** The frame of Dorita's animation at `position`; positions past the table show the last one. */
	static uint8 doritaFrame(uint position);
	/**
	 * The big seance film, for the edition at hand: with `splitFilms` its
	 * frame ranges move to the files that hold them and each portrait line
	 * gets its still in front.
	 */
	static void buildSeanceFilm(Common::Array<DashwickSequence::Command> &out, bool splitFilms);
	/** The film of seance 1..3. */
	static void buildShortSeanceFilm(Common::Array<DashwickSequence::Command> &out, uint8 seance);

	void draw() override;
	bool loadCustomResources() override;
	void prepareCustomGameplayLoop() override;
	void runCustomEntrySequence() override;
	void advanceCustomGameplayLoop(uint32 elapsed) override;
	void drawCustomBackgroundComposite(Graphics::ManagedSurface &view) override;
	int dispatchCustomSceneAction(uint16 action) override;
	void handleCustomDialogueChoice(uint8 id) override;
	void resumeAmbientAudio(bool restart) override;
	bool usesAlternateActor() const override { return false; }
	uint8 initialActorFacing() const override { return 1; }
	void setupActorDepth(DashwickActor::RenderParams &params) const override { params.depthThresholds[1] = 599; }
	bool drawCustomComposite(Graphics::ManagedSurface &view) override;
	bool updateCustomSequence() override;
	void handleAnimationFrameHook() override;
	void finishCustomFilm() override;
	float actorHeight() const override { return _position.y * 155.0f / 199.0f - 2300.0f / 199.0f; }

	void moveDorita(uint first, uint last, uint rest);
	void startDoritaConversation();
	void leaveHouse();
	void startSeance();

	// The room's own state, for the tests.
	uint doritaIndex() const { return _doritaIndex; }
	bool doritaMoving() const { return _doritaMoving; }
	bool doritaBlinking() const { return _doritaBlink; }
	bool closeUp() const { return _closeUp; }
	uint8 fadeState() const { return _fadeState; }
	uint8 seance() const { return _seance; }
	uint8 questionsAsked() const { return _questionsAsked; }

protected:
	/** The speaker of the line on show, -1 when none is. */
	int shownSpeaker() const;
	void sayPair(uint8 heroVariant, uint8 doritaVariant);

	DashwickAnimation _doritaAnimation;
	DashwickAnimation _closeUpAnimation;
	Graphics::ManagedSurface _closeUpPicture;
	uint8 _fadeState = 0;
	uint32 _doritaIndex = 20;
	uint32 _doritaTarget = 20;
	uint32 _doritaRest = 20;
	uint32 _doritaClock = 0;
	uint32 _ambientClock = 0;
	uint32 _fadeStart = 0;
	bool _doritaBlink = false;
	uint8 _seance = 0;
	uint8 _questionsAsked = 0;
	uint8 _lastAmbientEffect = 0;
	bool _doritaMoving = false;
	bool _closeUp = false;
	bool _leaveAfterTalk = false;
	bool _seanceFilmRunning = false;
};

} // namespace Dashwick
} // namespace Velmora

#endif
