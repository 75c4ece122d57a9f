#ifndef VELMORA_DASHWICK_ROOMS_CHAPTER6_SCENE8380_H
#define VELMORA_DASHWICK_ROOMS_CHAPTER6_SCENE8380_H

#include "dashwick/actor/animators.h"
#include "dashwick/film/video.h"
#include "dashwick/rooms/room_scene.h"

namespace Velmora {
namespace Dashwick {

/**
 * Sushi's room in the last chapter: Sushi at her desk with her own state
 * machine, the antenna, the animated backdrop and sixteen ambient loops; the
 * hero's hand-overs, the recorder, the recordings, her conversation and the
 * phone call she takes while the caller's face shows in a film window.
 */
class Scene8380 : public DashwickRoomScene {
public:
	Scene8380(DashwickAudio &audio, DashwickInventory &inventory, const DashwickStrings &strings,
	          DashwickGameType type);

	static const uint kAmbientAnimations = 16;
	static const uint kSushiPositions = 280;
	/** Sushi's states: idle, turned to the hero, on the phone and the moves between. */
	enum SushiState : uint32 {
		kSushiBackToIdle = 0,
		kSushiIdle = 1,
		kSushiLookingAway = 2,
		kSushiAway = 3,
		kSushiTurning = 4,
		kSushiFacing = 5,
		kSushiClosing = 6,
		kSushiStretching = 7,
		kSushiToPhone = 8,
		kSushiOnPhone = 9,
		kSushiFromPhone = 10
	};

	/** The frame of Sushi's animation at `position`; positions past the table show the last one. */
	static uint sushiFrame(uint position);
	/** The backdrop's frame at `now` while Sushi is in `state`. */
	static uint backdropFrame(uint32 now, uint32 state);
	/** The frames of the phone film's stretch 0..3 in either layout. */
	static void phoneStretch(uint stretch, bool altLayout, uint &first, uint &last);

	bool loadCustomResources() override;
	bool applyCustomBackgroundPatches() override;
	void applyCustomHotspotState() override;
	void prepareCustomGameplayLoop() override;
	void runCustomEntrySequence() override;
	void advanceCustomGameplayLoop(uint32 elapsed) override;
	void drawCustomBackgroundComposite(Graphics::ManagedSurface &view) override;
	void drawCustomForegroundComposite(Graphics::ManagedSurface &view) override;
	int dispatchCustomSceneAction(uint16 action) override;
	void handleCustomDialogueChoice(uint8 event) override;
	void finishCustomConversation() override { closingGesture(); }
	void resumeAmbientAudio(bool started) override;
	bool usesAlternateActor() const override { return false; }
	bool adjustCustomWalkTargetToFloorMask(Common::Point &target) const override;
	bool updateCustomSequence() override;
	float actorHeight() const override;

	void summonToFace();
	void summonToPhone();
	void receiveRecordings();
	void startSushiConversation();

	// The room's own state, for the tests.
	uint32 sushiState() const { return _sushiState; }
	uint32 sushiPosition() const { return _sushiPosition; }
	bool sushiSummoned() const { return _sushiSummoned; }
	bool phoneShown() const { return _phoneShown; }
	bool phoneFilmPlaying() const { return _phoneFilmPlaying; }
	uint32 phonePart() const { return _phonePart; }
	bool altFilmLayout() const { return _altFilmLayout; }
	/** The phone window, in view coordinates. */
	Common::Rect phoneWindow() const;
	void setSushi(uint32 state, uint32 position) {
		_sushiState = state;
		_sushiPosition = position;
	}

protected:
	void advanceSushi();
	void stepSushi();
	void closingGesture() { setSushi(kSushiClosing, 110); }
	/** The hero says text/v and Sushi (text + 10)/v for v = first..last. */
	void exchange(uint16 text, uint8 first, uint8 last);
	/** The hero and Sushi by turns: heroText/v then sushiText/v for v = first..last. */
	void pairs(uint16 heroText, uint16 sushiText, uint8 first, uint8 last);
	void line(uint16 text, uint8 variant, uint8 speaker) { say(text, variant, false, speaker); }
	/** The walk to the desk and the hand-over animation `action`. */
	void handOver(uint16 action);
	void startPhoneStretch(uint stretch);
	/** The speaker of the line on show, -1 when none is. */
	int shownSpeaker() const;

	DashwickAnimation _sushiAnimation;
	DashwickAnimation _antennaAnimation;
	DashwickAnimation _backdropAnimation;
	DashwickAnimation _ambientAnimations[kAmbientAnimations];
	DashwickAntennaAnimation _antenna;
	uint32 _sushiState = kSushiIdle;
	uint32 _sushiTargetState = kSushiFacing;
	uint32 _sushiPosition = 10;
	uint32 _sushiClock = 0;
	bool _sushiSummoned = false;
	bool _recorderOnDesk = false;
	DashwickVideo _phoneFilm;
	DashwickFilmPortrait _callerPortrait;
	bool _phoneShown = false;
	bool _phoneFilmPlaying = false;
	bool _altFilmLayout = false;
	uint32 _phoneFirstFrame = 0;
	uint32 _phoneLastFrame = 0;
	uint32 _phonePart = 0;
	uint32 _phoneStart = 0;
};

} // namespace Dashwick
} // namespace Velmora

#endif
