#ifndef VELMORA_DASHWICK_FILM_SEQUENCE_H
#define VELMORA_DASHWICK_FILM_SEQUENCE_H

#include "common/array.h"
#include "common/codepage.h"
#include "common/random.h"
#include "common/rect.h"
#include "common/types.h"
#include "common/ustr.h"
#include "engine/engine.h"
#include "graphics/managed_surface.h"

#include "dashwick/film/speech.h"
#include "dashwick/film/video.h"

namespace Velmora {

class DashwickAudio;
class SceneTextStore;

/**
 * Plays a scripted film sequence: a list of commands that loads films,
 * plays frame ranges, shows stills, pictures and talking portraits, speaks
 * subtitled lines, drives music and effects and waits, one update at a time
 * inside whatever owns it. Picture data that is still loading holds the
 * engine paused, so the voices never run ahead of the film.
 */
class DashwickSequence {
public:
	enum Op : uint32 {
		kLoadFilm = 0,
		kPlayFrames = 1,
		kShowStill = 2,
		kShowImage = 3,
		kSpeakWithPortrait = 4,
		kSpeak = 5,
		kSetPortrait = 6,
		kWaitForClick = 7,
		kPlayMusic = 8,
		kSetMusicVolume = 9,
		kFadeOutMusic = 10,
		kPlayEffect = 11,
		kPlayMusicEffect = 12,
		kPauseEffect = 13,
		kWaitForEffect = 14,
		kStopEffect = 15,
		kWait = 16,
		kEnd = 17
	};

	struct Command {
		uint32 op;
		uint16 a;
		uint16 b;
		uint8 c;
		uint8 d;
		uint8 e;
		const char *name;
	};

	/** A queued subtitle line. */
	struct Line {
		Common::U32String text;
		uint16 sample = 0;
		bool staticCue = false;
		uint8 speaker = 0;
	};

	DashwickSequence(DashwickAudio &audio, Common::CodePage codePage, const char *randomName,
	                 uint8 lipSyncMode = DashwickSpeech::kLipSyncRecording);
	virtual ~DashwickSequence();

	/** Begins `commands` (ended by kEnd; kept by the caller while they run), replacing a list that runs. */
	void start(const Command *commands, const SceneTextStore &texts, uint32 now, char filmLetter, bool keepEffects);
	void update(uint32 now);
	void draw(Graphics::ManagedSurface &target);
	/** Ends the list early, leaving the music as the whole list would. */
	void skip();
	/** Ends the shown line, or a wait for a click when no line is shown. */
	void skipSpeech();
	/** Copies `picture` under the films and sets the rectangle they are drawn in. */
	void setBackground(const Graphics::ManagedSurface &picture, const Common::Rect &rectangle);

	bool running() const { return _commands != nullptr; }
	bool skipping() const { return _skipping; }
	const Common::U32String &subtitle() const { return _speech.text(); }
	uint8 subtitleColor() const { return _speech.colour(); }
	bool lineShown() const { return _speech.shown(); }
	byte mouth() const { return _speech.mouth(_clock); }
	uint32 clock() const { return _clock; }
	uint currentFrame() const { return _frame; }
	uint32 index() const { return _index; }

protected:
	/** The films the player draws. */
	virtual DashwickVideo *createVideo() { return new DashwickVideo(); }
	virtual DashwickFilmPortrait *createPortrait() { return new DashwickFilmPortrait(); }

private:
	const Command &current() const { return _commands[_index]; }
	DashwickVideo &main();
	DashwickVideo &stills();
	DashwickFilmPortrait &portrait();
	/** Runs the entry of the current command; false while its picture data is not ready. */
	bool enter(const Command &command);
	/** One update of the current command; true when it is done. */
	bool runCommand(const Command &command);
	bool playFrames(const Command &command, bool &done);
	bool showPortrait(const Command &command);
	void next();
	void finish();
	void speak(uint16 text, uint16 first, uint16 last, bool staticCue, uint8 speaker);
	void nextLine();
	void cacheRevisitedFrames();
	void prefetch();
	bool prefetchFrame(DashwickVideo &video, uint frame);
	void hold();
	void release();
	void stopEffects();
	Common::String filmName(uint number, uint part) const;

	DashwickAudio &_audio;
	Common::CodePage _codePage;
	Common::RandomSource _random;
	DashwickSpeech _speech;
	DashwickVideo *_main = nullptr;
	DashwickVideo *_stills = nullptr;
	DashwickFilmPortrait *_portrait = nullptr;
	bool _showStills = false;
	bool _portraitShown = false;
	bool _frozenMouth = false;
	uint _portraitIndex = 0;
	Graphics::ManagedSurface _picture;
	Common::Rect _rectangle;
	char _filmLetter = 'A';
	const SceneTextStore *_texts = nullptr;
	const Command *_commands = nullptr;
	uint32 _index = 0;
	uint _filmNumber = 0;
	uint _frame = 0;
	uint32 _clock = 0;
	uint32 _start = 0;
	uint32 _idleTimer = 0;
	bool _entryDone = false;
	bool _skipping = false;
	bool _holding = false;
	PauseToken _pause;
	bool _advanceLine = false;
	bool _keepEffects = false;
	int _savedListener = 512;
	Common::Array<Line> _lines;
	uint32 _cursor = 0;
};

} // namespace Velmora

#endif
