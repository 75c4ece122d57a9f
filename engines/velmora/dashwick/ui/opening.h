#ifndef VELMORA_DASHWICK_UI_OPENING_H
#define VELMORA_DASHWICK_UI_OPENING_H

#include "common/array.h"
#include "common/codepage.h"
#include "common/random.h"
#include "common/types.h"
#include "common/ustr.h"
#include "graphics/managed_surface.h"

#include "dashwick/film/speech.h"
#include "dashwick/film/video.h"
#include "dashwick/graphics/animation.h"
#include "stage_text.h"

namespace Velmora {

class DashwickAudio;

/**
 * The game's opening (the narrator, the city, the titles and the films up
 * to the first chapter's card), a chapter's title card spoken by the
 * narrator, or the narrator's lines between the ending's films. Its owner
 * forwards update, draw and the skips, and ends when the opening reaches
 * kEnd or fails.
 */
class DashwickOpening {
public:
	enum Step : uint8 {
		kFadeIn = 0,
		kTitleCard = 27,
		kTitleMove = 28,
		kTitleGesture = 29,
		kEnd = 30
	};

	DashwickOpening(DashwickAudio &audio, Common::CodePage codePage);

	/** Chapter 0 loads the whole opening; chapters 1-6 their title card only. */
	bool load(uint8 chapter, bool shortLanguage);
	/** The narrator's lines of ending group 7, 8 or 9. */
	bool loadEndingNarration(uint8 group);
	void start(uint32 now);
	void update(uint32 now);
	/** Draws into a 1024 x 768 screen; a portrait that cannot be drawn fails the opening. */
	void draw(Graphics::ManagedSurface &screen);
	void skip(uint32 now);
	void skipSpeech(uint32 now);

	uint8 step() const { return _step; }
	bool failed() const { return _failed; }
	const Common::U32String &subtitle() const { return _speech.text(); }
	uint8 subtitleColor() const { return _colour; }
	bool speaking() const { return _record != 0; }
	uint8 chapter() const { return _chapter; }
	uint pose() const { return _pose; }
	uint8 mouth() const { return _mouth; }
	uint frame() const { return _frame; }
	uint variant() const { return _variant; }

private:
	void enter(uint8 step, uint32 now);
	void advance();
	uint8 nextTitleStep() const;
	/** The number of lines of the title card or ending group. */
	uint titleLines() const;
	void chooseTitlePose();
	void chooseTitleMove();
	bool titleGestureWithFace() const;
	void speak(uint16 group, uint8 line);
	void speakRecord();
	void endLine();
	void advanceLine();
	void setRange(uint first, uint last);
	/** Moves _frame from _first towards _last; true when the move has played out. */
	bool animate(uint32 t);
	bool startFilm(const char *name, uint first, uint last);
	/** Shows the film frame due; true once the range's last frame shows. */
	bool playFilm(uint32 t);
	/** The mark of a one-off event of the step; true the first time. */
	bool once(uint bit);
	/** A line step's end: silent, then (with a pause) 500 ms more. */
	bool silentThenPause(bool pause);
	void stopSound();
	bool loadStage(uint32 stage, const char *label);

	void drawNarrator(Graphics::ManagedSurface &screen, uint32 t);
	void drawCity(Graphics::ManagedSurface &screen, uint32 t);
	void drawTitles(Graphics::ManagedSurface &screen, uint32 t);
	void drawPhotoStrip(Graphics::ManagedSurface &screen);
	void drawFades(Graphics::ManagedSurface &screen, uint32 t);

	DashwickAudio &_audio;
	Common::CodePage _codePage;
	Common::RandomSource _random;
	SceneTextStore _texts;
	DashwickSpeech _speech;
	DashwickVideo _video;
	DashwickFilmPortrait _portraits;

	Graphics::ManagedSurface _backdrop;
	Graphics::ManagedSurface _city;
	Graphics::ManagedSurface _cityTitle;
	Graphics::ManagedSurface _photos[16];
	DashwickAnimation _narrator[6];
	DashwickAnimation _cityAnimation;
	DashwickAnimation _titles[4];
	DashwickAnimation _strips[12];
	Common::Array<byte> _cityLayers[3];
	Common::Array<byte> _titlePatch;

	uint8 _step = kEnd;
	uint32 _now = 0;
	uint32 _stepStart = 0;
	uint32 _deadline = 0;
	uint _frame = 0;
	uint _first = 0;
	uint _last = 0;
	uint32 _stepFlags = 0;
	uint _pose = 0;
	uint8 _mouth = 0;
	uint8 _chapter = 1;
	uint _variant = 0;
	uint8 _endingGroup = 0;
	uint8 _colour = 11;
	bool _chapterOnly = false;
	bool _shortLanguage = false;
	uint16 _record = 0;
	uint16 _lastRecord = 0;
	uint16 _cue = 0;
	bool _narratorTexts = true;
	bool _musicStarted = false;
	bool _failed = false;
};

} // namespace Velmora

#endif
