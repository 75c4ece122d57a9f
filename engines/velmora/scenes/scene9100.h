#ifndef VELMORA_SCENES_SCENE9100_H
#define VELMORA_SCENES_SCENE9100_H

#include "common/random.h"

#include "chunk_image.h"
#include "scenes/presentation_scene.h"
#include "sound/audio_players.h"
#include "stage_text.h"

namespace Velmora {

/**
 * The office scene of the intro chain: a desk figure writes and talks under
 * a clock, the two player characters walk in, and the conversation cuts
 * between the office and three close-ups with talking heads. The scene
 * table plays its shorter dialogue branch for state 9101, which ends by
 * preparing a new game.
 */
class Scene9100 : public PresentationScene {
public:
	/** Byte offset of a close-up's talking-head strip in the overlay array; kNoOverlay for none. */
	enum TalkingOverlayBase : int32 { kNoOverlay = -1, kOverlay1 = 0, kOverlay2 = 320000, kOverlay3 = 640000 };


	struct CinematicStep {
		uint8 backgroundMode;  ///< 0 keep, 1-3 close-up, 4 office
		uint16 textId;
		uint8 variant;
		TalkingOverlayBase overlay;
		uint8 alternateFrames;
		bool savesOfficeFrame;
		bool deskFigureTalks;
		SpeechTextStyle style;
	};

	explicit Scene9100(VelmoraEngine *engine);

	/** The office conversation of the intro chain; false only when loading fails. */
	bool play();
	/** The conversation of state 9101, then a new game at state 1000; false only when loading fails. */
	bool playDialogueBranch();
	void stopAudio() override;

	bool load(bool dialogueBranch);
	bool loadI10ActorBank(uint32 runChunk, uint32 descriptorChunk, ActorSpriteBank &bank);

	void drawForegroundActorFrame(uint8 index);
	void drawOfficeCompositeLayers();
	void animateForegroundFrames(uint8 first, uint8 last);
	void animateDeskPrimaryStaticFrames(uint8 first, uint8 last) { animateDeskObject(false, first, last); }
	void animateDeskSecondaryStaticFrames(uint8 first, uint8 last) { animateDeskObject(true, first, last); }
	void runForegroundIdleBeat();
	/** True when interrupted. */
	bool delayFrame(uint32 ms, TalkingOverlayBase overlay, uint8 alternateFrames, bool deskFigureTalks, bool clockRuns);
	void beginSubtitle(const SceneSpeechCue &cue, uint32 line, const SpeechTextStyle &style);
	void runConversationStep(uint16 textId, uint8 variant, TalkingOverlayBase overlay, uint8 alternateFrames,
	                         bool deskFigureTalks, bool clockRuns, const SpeechTextStyle &style);
	void expandFillRunsToSavedFramebuffer();
	void restoreResourceBlockListFromCleanOfficeBase(uint32 arenaOffset, IndexedSurfaceBuffer &target);
	void restoreOfficeFrameAndPresent();
	void applyBackgroundMode(const CinematicStep &step);
	void prepareChunkDFrameWithOptionalActorOverlay(bool withOverlay);
	void prepareSceneFadeFrameWithScratchActor(uint8 alternateFrames);

	void runOpeningPrelude();
	void runRonEntryConversation();
	void runCinematicSequence();
	void runZivEntrySequence();
	void runZivEntryPath();
	void initializeDialogueBranchOfficeState();
	void prepareDialogueBranchOfficePatch();
	void runDialogueBranchSequence();

	uint8 secondHand() const { return _secondHand; }
	uint8 minuteHand() const { return _minuteHand; }
	uint8 hourHand() const { return _hourHand; }
	const ActorSpriteBank &ronBank() const { return _ronBank; }
	void setClockMillis(uint32 ms) { _clockMillis = ms; }
	void setSecondHand(uint8 hand) { _secondHand = hand; }

private:
	bool stopping() const { return _stopRequested || hostWantsToLeave(); }
	void animateDeskObject(bool secondary, uint8 first, uint8 last);
	/** Advances the clock by `ms`; true when the second hand moved (the tick was played). */
	bool clockTick(uint32 ms);
	bool clockBeat() { return delayFrame(100, kNoOverlay, 0, false, true); }
	uint8 randomUnlike(uint8 previous);
	void restoreAndDraw(const Common::Array<byte> &data, uint32 offset, uint16 frames, uint16 frame);
	void drawDeskLayer(bool restore);
	void drawObjectAndClockLayers();
	void drawTalkingHead(TalkingOverlayBase overlay, uint8 frame);
	/** Places a walker by the walk rule; true on a step that plays a footstep. */
	bool walkPosition(int xs, int ys, int xe, int ye, uint32 duration, uint32 t, int &x, int &y, uint8 &frame) const;
	void footstep(int x, int y);
	void drawWalker(const ActorSpriteBank &bank, uint8 frame, int x, int y);
	void openingReveal();
	void closing();
	void finish();
	void setPaletteEntry(uint8 entry, uint8 r, uint8 g, uint8 b);
	void usePalette(const byte *palette);

	MusicPlayer _musicPlayer;
	SpeechPlayer _speechPlayer;
	SceneTextStore _textStore;
	SoundBank0Player _deskEffects;
	SoundBank0Player _clockEffects;
	SoundBank0Player _ambientEffects;
	ResidentSoundEffectPlayer _residentEffects;
	Common::RandomSource _random;
	Common::Array<byte> _officePalette;
	Common::Array<byte> _footstepMap;
	Common::Array<byte> _fillRuns;
	Common::Array<byte> _talkingOverlays;
	Common::Array<byte> _deskStrips;
	Common::Array<byte> _remapTable;
	IndexedSurfaceBuffer _officeBase;
	IndexedSurfaceBuffer _cleanOffice;
	ActorSpriteBank _ronBank;
	ActorSpriteBank _zivBank;
	uint32 _clockMillis;
	uint32 _talkMillis;
	uint8 _quillIndex;
	uint8 _quillBase;
	uint8 _hourHand;
	uint8 _minuteHand;
	uint8 _secondHand;
	uint8 _hourStepCounter;
	uint8 _talkFrame;
	uint8 _lastRandom;
	uint8 _primaryDeskFrame;
	uint8 _secondaryDeskFrame;
	bool _clockDirty;
	bool _primaryDeskVisible;
	bool _secondaryDeskVisible;
	bool _dialogueBranch;
};

/** The scene-table runner of state 9101: the office scene's dialogue branch. */
bool playScene9101(VelmoraEngine *engine);

} // namespace Velmora

#endif
