#ifndef VELMORA_SCENES_SCENE9090_H
#define VELMORA_SCENES_SCENE9090_H

#include "common/random.h"

#include "scenes/presentation_scene.h"
#include "scenes/secondary_actor_tables.h"
#include "sound/audio_players.h"
#include "stage_text.h"

namespace Velmora {

/** Desk-figure index to frame of the office desk figure's 36-frame strip. */
extern const uint8 kQuillDeskFrames[41];

/**
 * The office cut-scene: a desk figure who turns and talks, a third speaker,
 * the player's character at (304, 370) and a ticking wall clock; eight speech
 * steps in a fixed script under music and an ambience loop. The flow then
 * goes on to 9130.
 */
class Scene9090 : public PresentationScene {
public:
	enum Speaker : uint32 { kDeskFigure = 0, kSecondaryActor = 1, kThirdSpeaker = 2 };

	struct SpeechStep {
		uint8 variant;
		Speaker speaker;
		uint16 anchorX, anchorY;
		uint8 colour;
		uint8 red, green, blue;
		bool setsColour;
		uint8 facing;          ///< 255: none
		uint8 thirdFigureCue;  ///< 0: none
	};

	explicit Scene9090(VelmoraEngine *engine);

	bool load();
	bool loadActorResources();
	/** False only when loading fails. */
	bool play();

	void stopAudio() override;
	void presentAnimationFrame() override;
	bool waitForAnimationFrame(uint32 ms, bool skippable) override;
	void drawFrameOverlays() override;

	void composeFrame();
	bool playClockedCompositeRange(uint8 &frame, uint8 first, uint8 last, uint32 frameMillis);
	void returnDeskActorToForward();
	void runDialogueSequence();
	void runSpeechSteps(const uint8 *steps, uint32 count);
	void advanceDialogueAnimations(uint32 elapsedMillis, bool deskTalks, bool secondaryTalks, bool thirdTalks);

	uint8 secondHand() const { return _secondHand; }
	uint8 minuteHand() const { return _minuteHand; }
	uint8 hourHand() const { return _hourHand; }
	uint8 thirdFigureState() const { return _thirdFigureState; }
	const SecondaryActorTables &actorTables() const { return _actor; }
	const Common::Array<byte> &basePalette() const { return _basePalette; }

private:
	bool alive() const { return !_stopRequested && !hostWantsToLeave(); }
	void resetPlayState();
	void turnDeskAway();
	/** Adds `ms` to the clock; true when the second hand moved. */
	bool tickClock(uint32 ms);
	uint8 randomUnlike(uint8 previous);
	void moveThirdFigure(uint8 cue);

	MusicPlayer *_introMusic;
	SpeechPlayer _speech;
	SpeechPlayer _secondarySpeech;
	SoundBank0Player _clockEffects;
	SoundBank0Player _ambience;
	SceneTextStore _texts;
	Common::RandomSource _random;
	Common::Array<byte> _basePalette;
	Common::Array<byte> _remapTable;
	IndexedSurfaceBuffer _picture;
	SecondaryActorTables _actor;
	SpeechOverlay _deskSubtitle;
	SpeechOverlay _secondarySubtitle;
	uint8 _quillIndex;
	uint8 _deskPose;
	uint8 _thirdFigureIndex;
	uint8 _thirdFigureState;
	uint8 _secondaryFacing;
	uint8 _secondaryFrame;
	uint8 _secondarySpeechFrame;
	uint8 _hourHand, _minuteHand, _secondHand;
	uint8 _lastDeskTalkFrame, _lastThirdTalkFrame;
	uint32 _deskTalkTimer, _thirdTalkTimer, _secondaryTalkTimer, _clockMillis;
	bool _secondaryTalking;
	bool _clockRunning;
};

} // namespace Velmora

#endif
