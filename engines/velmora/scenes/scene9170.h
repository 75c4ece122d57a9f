#ifndef VELMORA_SCENES_SCENE9170_H
#define VELMORA_SCENES_SCENE9170_H

#include "common/random.h"

#include "scenes/presentation_scene.h"
#include "sound/audio_players.h"
#include "stage_text.h"

namespace Velmora {

/**
 * The long scrolling cut-scene before the credits: a sky, an upper room
 * where three figures talk, a pan through the sky into a lower room with a
 * humming creature, a speaking figure, a one-shot figure and a screen shake,
 * and a deep pan down and back. It starts the music the credits run to.
 */
class Scene9170 : public PresentationScene {
public:
	/** Who talks or idles: upper figures 0-2, figure A (two ranges), all upper figures. */
	enum Mode : uint8 { kUpper0 = 0, kUpper1 = 1, kUpper2 = 2, kFigureA = 3, kFigureALate = 4, kAllUpper = 5 };

	explicit Scene9170(VelmoraEngine *engine);

	bool load();
	/** False only when loading fails. */
	bool play();
	void stopAudio() override;
	uint32 presentRowOffset() const override { return _viewRow + (_shaking ? _shakeOffset : 0); }
	int subtitleViewportYOffset() const override { return _viewRow == 160 || _viewRow == 320 ? (int)_viewRow : 0; }

	void composeFrame();
	void switchToLowerRoomFrame();
	void scrollByTable(const uint8 *table, uint32 count, bool down);
	/** Moves the view toward `target` by |step| rows every 50 ms, from either side, and stops on it. */
	void scrollTo(uint32 target, int step);
	void waitWithAnimations(uint32 ms, Mode mode, bool animateB, bool present);
	void fadeInPalette();
	void runSpeechCue(uint16 textRecord, uint8 lineCount, uint16 sampleBase, int anchorX, int anchorY, Mode mode);
	void runSpeechLine(uint16 textId, uint8 variant, int anchorX, int anchorY, uint8 red, uint8 green, uint8 blue,
	                   Mode mode);
	void runShake();
	void runSequence();

	uint32 viewRow() const { return _viewRow; }
	void setViewRow(uint32 row) { _viewRow = row; }

private:
	enum Figure : uint8 { kFigureUpper0, kFigureUpper1, kFigureUpper2, kFigureAIndex, kFigureB, kFigureC, kFigureCount };

	bool guard() { return _stopRequested || hostWantsToLeave() || pollEvents(true); }
	bool stopping() const { return _stopRequested || hostWantsToLeave(); }
	void setIndex(Figure figure, uint8 index);
	void blinkStep(Figure figure);
	void idleBeat(Mode mode);
	void talkBeat(Mode mode);
	void figureBBeat();
	/** Advances the 125-ms and 60-ms beats by `ms`; true when one fell. */
	bool advanceBeats(uint32 ms, bool talking, Mode mode, bool animateB, uint32 &beatTimer, uint32 &bTimer);
	void stopFigureB();
	void drawBothBuffers(uint32 chunk, int yOffset);
	void clearBufferRows(uint32 firstRow, uint32 rows);
	void restoreAndDraw(Figure figure, bool restore, bool draw);
	void setTalkRest(Mode mode);
	bool panUpThroughSky();

	MusicPlayer *_music;
	SpeechPlayer _voice;
	SpeechPlayer _figureBVoice;
	SoundBank0Player _effects;
	SoundBank0Player _figureBHum;
	SceneTextStore _text;
	Common::RandomSource _random;
	Common::Array<byte> _loadedPalette;
	IndexedSurfaceBuffer _scratch;
	IndexedSurfaceBuffer _background;
	uint32 _viewRow;
	bool _upperShown;
	bool _lowerShown;
	bool _dirty[kFigureCount];
	uint8 _index[kFigureCount];
	uint8 _previousMouth;
	uint32 _spriteYOffset;
	bool _figureBAnimating;
	uint16 _figureBSample;
	bool _shaking;
	uint32 _shakeOffset;
};

} // namespace Velmora

#endif
