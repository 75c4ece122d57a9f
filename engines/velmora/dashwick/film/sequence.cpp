/*
 * Runs a command list one step per update: update() first advances the subtitle queue, then gives
 * each command one call to enter() and one call to runCommand() per update until runCommand()
 * reports it done, when next() moves the index and restarts the command timer. Commands that need
 * film or portrait frames pause the engine through hold() until their frames decode within a small
 * per-update budget, and release() resumes it. speak() queues lines in _lines, which nextLine()
 * shows one at a time through DashwickSpeech. prefetch() uses waiting updates to decode the next
 * picture the list will need. The list is kept only as a pointer and is walked until kEnd, so it
 * must end with kEnd and outlive the run.
 */
#include "dashwick/film/sequence.h"

#include "common/textconsole.h"

#include "dashwick/resources/loaders.h"
#include "dashwick/sound/audio.h"
#include "stage_text.h"

namespace Velmora {

namespace {

// Films and stills are drawn into this 1024 by 600 band starting 84 pixels down, and the
// kShowImage picture is placed at the same offset.
const Common::Rect kViewport(0, 84, 1024, 684);
// In frame mode 2, each 80 ms of clock past the range's end gives one 1-in-25 chance to restart
// the range.
const uint32 kRestartCheck = 80;
// The most frames one prepare call may decode in an update; a budget of 0 only asks whether the
// frame is already ready.
const uint kDecodeBudget = 4;

// These are the commands whose entry may have to decode film or portrait frames, so update() holds
// the engine around them. Portrait commands count only when c names a portrait.
bool loadsPictures(const DashwickSequence::Command &command) {
	switch (command.op) {
	case DashwickSequence::kLoadFilm:
	case DashwickSequence::kPlayFrames:
	case DashwickSequence::kShowStill:
		return true;
	case DashwickSequence::kSpeakWithPortrait:
	case DashwickSequence::kSetPortrait:
		return command.c != 0;
	default:
		return false;
	}
}

/** The commands a skipped list still carries out, so that its music ends as it would. */
bool keptWhileSkipping(uint32 op) {
	return op == DashwickSequence::kPlayMusic || op == DashwickSequence::kSetMusicVolume ||
	       op == DashwickSequence::kFadeOutMusic || op == DashwickSequence::kEnd;
}

} // namespace

// _random is declared before _speech, so it is built before _speech takes a reference to it.
DashwickSequence::DashwickSequence(DashwickAudio &audio, Common::CodePage codePage, const char *randomName,
                                   uint8 lipSyncMode)
    : _audio(audio), _codePage(codePage), _random(randomName), _speech(audio, _random, lipSyncMode),
      _rectangle(kViewport) {}

DashwickSequence::~DashwickSequence() {
	// Clearing the pause token here keeps a destroyed sequence from leaving the engine paused.
	release();
	delete _main;
	delete _stills;
	delete _portrait;
}

DashwickVideo &DashwickSequence::main() {
	// Each player is built on first use through the overridable factory and is owned until
	// destruction.
	if (!_main)
		_main = createVideo();
	return *_main;
}

DashwickVideo &DashwickSequence::stills() {
	if (!_stills)
		_stills = createVideo();
	return *_stills;
}

DashwickFilmPortrait &DashwickSequence::portrait() {
	if (!_portrait)
		_portrait = createPortrait();
	return *_portrait;
}

void DashwickSequence::hold() {
	// Only one pause token is taken, however many holds nest. While holding, the clock restarts
	// from the engine's total play time.
	if (_holding)
		return;
	_holding = true;
	if (g_engine) {
		_pause = g_engine->pauseEngine();
		_clock = g_engine->getTotalPlayTime();
	}
}

void DashwickSequence::release() {
	// Can be called whether or not a hold is in place.
	_holding = false;
	_pause.clear();
}

void DashwickSequence::stopEffects() {
	for (uint channel = 0; channel < (uint)DashwickAudio::kEffectChannels; ++channel)
		_audio.stopEffect(channel);
}

Common::String DashwickSequence::filmName(uint number, uint part) const {
	// Example: letter 'B', number 7, part 1 gives "DATAVB07.001".
	return Common::String::format("DATAV%c%02u.%03u", _filmLetter, number, part);
}

// --- Starting and skipping ----------------------------------------------------------

void DashwickSequence::start(const Command *commands, const SceneTextStore &texts, uint32 now, char filmLetter,
                             bool keepEffects) {
	// A list replaced in the middle of loading must not leave the engine paused.
	release();
	// The position is saved only when no list is running. Replacing a running list therefore keeps
	// the position from before the first list, and finish() restores that position.
	if (!_commands)
		_savedListener = _audio.listenerX();
	_picture.free();
	_rectangle = kViewport;
	_filmLetter = filmLetter;
	_texts = &texts;
	_speech.stop();
	_keepEffects = keepEffects;
	if (!keepEffects)
		stopEffects();
	// The list runs with the listener at 512 until finish() restores the saved position.
	_audio.setListenerPosition(512);
	_lines.clear();
	_cursor = 0;
	_index = 0;
	_frame = 0;
	_portraitShown = _entryDone = _skipping = _advanceLine = false;
	_commands = commands;
	// Starting both at now gives the first command an elapsed time of 0.
	_clock = _start = now;
	// Runs the first commands during this call, so they do not wait for the next update.
	update(now);
}

// Moves the index to the last kPlayMusic or kFadeOutMusic before kEnd. From there, update()
// carries out only the commands that keptWhileSkipping() allows. Example: music at 3 and a fade at
// 9 puts the index at 9. Without any music command, the index stays and update() steps over
// everything.
void DashwickSequence::skip() {
	if (!_commands)
		return;
	_speech.stop();
	_lines.clear();
	_cursor = 0;
	_advanceLine = false;
	_skipping = true;
	// Already at kEnd: update() will finish the list.
	if (current().op == kEnd)
		return;
	for (uint32 i = _index; _commands[i].op != kEnd; ++i) {
		if (_commands[i].op == kPlayMusic || _commands[i].op == kFadeOutMusic)
			_index = i;
	}
	// Lets the chosen music command run its entry again.
	_entryDone = false;
}

// A shown line is stopped, and _advanceLine makes the next update show the next queued line. With
// no line shown and none pending, a click wait moves on at once.
void DashwickSequence::skipSpeech() {
	if (!_commands || _skipping)
		return;
	if (_speech.shown()) {
		_speech.stop();
		_advanceLine = true;
	} else if (!_advanceLine && current().op == kWaitForClick) {
		next();
	}
}

void DashwickSequence::setBackground(const Graphics::ManagedSurface &picture, const Common::Rect &rectangle) {
	_picture.copyFrom(picture);
	_rectangle = rectangle;
}

// --- Updating -----------------------------------------------------------------------

void DashwickSequence::next() {
	++_index;
	_entryDone = false;
	_start = _clock;
}

void DashwickSequence::update(uint32 now) {
	// The clock only moves forward; an earlier now leaves it unchanged.
	if (now > _clock)
		_clock = now;
	// A line ends when skipped or when the clock reaches its end time. The signed difference keeps
	// this test right across uint32 wrap. Nothing advances while holding, so the lines wait for
	// the pictures.
	if (!_skipping && !_holding &&
	    (_advanceLine || (_speech.shown() && (int32)(_clock - _speech.endTime()) >= 0))) {
		_advanceLine = false;
		nextLine();
	}
	while (_commands) {
		const Command &command = current();
		// While skipping, only the music commands and kEnd run.
		if (_skipping && !keptWhileSkipping(command.op)) {
			next();
			continue;
		}
		if (!_entryDone) {
			const bool loading = loadsPictures(command);
			if (loading)
				hold();
			// False means a picture is not decoded yet. _entryDone stays false, so the entry is
			// retried on the next update.
			if (!enter(command))
				return;
			if (loading) {
				// Restarting the timer keeps decode time from counting against the command's own
				// timing. A line skipped during loading advances now.
				_start = _clock;
				release();
				if (_advanceLine) {
					_advanceLine = false;
					nextLine();
				}
			}
			if (command.op == kSpeakWithPortrait)
				speak(command.a, command.b, command.b, false, command.e);
			_entryDone = true;
		}
		if (!_commands)
			return;
		if (!runCommand(command))
			return;
		// A kEnd command calls finish(), which clears _commands, so next() must not run after it.
		if (_commands)
			next();
	}
}

// A c of 0 means no portrait and is ready at once. Otherwise the portrait index is (c-1)/2, so c 5
// and c 6 both give 2. Returns false until that portrait is decoded within the budget.
bool DashwickSequence::showPortrait(const Command &command) {
	if (!command.c)
		return true;
	_portraitIndex = (uint)(command.c - 1) / 2;
	if (!portrait().load(_filmLetter, _filmNumber))
		error("Cannot load Dashwick film portrait %u", (uint)(command.c - 1));
	const DashwickVideo::Readiness ready = portrait().prepare(_portraitIndex, kDecodeBudget);
	if (ready == DashwickVideo::kFailed)
		error("Cannot load Dashwick film portrait %u", (uint)(command.c - 1));
	return ready == DashwickVideo::kReady;
}

bool DashwickSequence::enter(const Command &command) {
	switch (command.op) {
	case kLoadFilm: {
		// Example: a 3 and b 0 with no name loads part 1 of film 3.
		const Common::String name = command.name ? Common::String(command.name)
		                                         : filmName(command.a, command.b ? command.b : 1);
		if (!main().load(name.c_str()))
			error("Cannot load Dashwick film %s", name.c_str());
		// This runs after load(), which has decoded frame 0, so the main player has a frame to
		// size its cache by.
		cacheRevisitedFrames();
		_filmNumber = command.a;
		_frame = 0;
		// The stills belong to the previous film.
		stills().close();
		_showStills = _portraitShown = false;
		return true;
	}
	case kPlayFrames: {
		_portraitShown = _showStills = false;
		_idleTimer = 0;
		const DashwickVideo::Readiness ready = main().prepareFrame(command.a, kDecodeBudget);
		if (ready == DashwickVideo::kFailed)
			error("Cannot seek to Dashwick film frame %u", (uint)command.a);
		return ready == DashwickVideo::kReady;
	}
	case kShowStill: {
		_portraitShown = false;
		// A nonzero b takes the frame from the film's part 2 stills; otherwise the frame comes
		// from the main film.
		_showStills = command.b != 0;
		// The stills film is loaded once, and all of its frames are cached.
		if (_showStills && (!stills().loaded() || stills().frameCount() == 0)) {
			if (!stills().load(filmName(_filmNumber, 2).c_str()))
				error("Cannot load Dashwick film stills");
			if (stills().frameCount())
				stills().cacheFrames(0, stills().frameCount() - 1);
		}
		DashwickVideo &video = _showStills ? stills() : main();
		const DashwickVideo::Readiness ready = video.prepareFrame(command.a, kDecodeBudget);
		if (ready == DashwickVideo::kFailed)
			error("Cannot load Dashwick film still %u", (uint)command.a);
		if (ready != DashwickVideo::kReady)
			return false;
		_frame = command.a;
		return true;
	}
	case kShowImage: {
		Graphics::ManagedSurface image;
		// The 1024 by 600 image sits on a black 1024 by 768 picture at row 84, and draw() puts it
		// under the films.
		const bool loaded = command.name ? loadDashwickSurface(Common::Path(command.name), 1024, 600, image)
		                                 : loadDashwickSurface(command.a, 1024, 600, image);
		if (!loaded)
			error("Cannot load Dashwick image %u", (uint)command.a);
		main().close();
		stills().close();
		_picture.create(1024, 768, image.format);
		_picture.clear(0);
		_picture.copyRectToSurface(image, 0, 84, Common::Rect(0, 0, 1024, 600));
		return true;
	}
	case kSpeakWithPortrait:
		// A nonzero d freezes the portrait's mouth.
		_portraitShown = command.c != 0;
		_frozenMouth = command.d != 0;
		return showPortrait(command);
	case kSetPortrait:
		// With c 0, kSetPortrait leaves the portrait flags as they are.
		if (command.c) {
			_portraitShown = true;
			_frozenMouth = command.d != 0;
		}
		return showPortrait(command);
	case kSpeak:
		// Speaks cues b through c of text a; a nonzero d uses static cues.
		speak(command.a, command.b, command.c, command.d != 0, command.e);
		return true;
	case kPlayMusic:
		_audio.playMusic(command.a, command.c != 0, command.d != 0);
		// b is the music volume.
		_audio.setMusicVolume((uint8)command.b, 0);
		return true;
	case kSetMusicVolume:
		_audio.setMusicVolume((uint8)command.a, 0);
		return true;
	case kPlayEffect:
		// Commands naming an effect channel out of range are ignored.
		if (command.c < DashwickAudio::kEffectChannels)
			_audio.playEffect(command.a, (uint8)command.b, command.c, command.d != 0);
		return true;
	case kPlayMusicEffect:
		if (command.c < DashwickAudio::kEffectChannels)
			_audio.playMusicEffect(command.a, (uint8)command.b, command.c, command.d != 0);
		return true;
	case kPauseEffect:
		if (command.a < DashwickAudio::kEffectChannels)
			_audio.pauseEffect(command.a, command.b != 0);
		return true;
	case kStopEffect:
		// An a of 0 stops every channel; otherwise channel a-1 is stopped, so a 3 stops channel 2.
		if (command.a == 0)
			stopEffects();
		else if (command.a - 1 < DashwickAudio::kEffectChannels)
			_audio.stopEffect(command.a - 1u);
		return true;
	default:
		return true;
	}
}

bool DashwickSequence::runCommand(const Command &command) {
	const uint32 elapsed = _clock - _start;
	switch (command.op) {
	// Portrait commands wait while their line is shown and prefetch in the meantime.
	case kSpeakWithPortrait:
	case kSetPortrait:
		if (!_speech.shown())
			return true;
		prefetch();
		return false;
	case kWaitForClick:
		// Only skipSpeech() ends a click wait.
		prefetch();
		return false;
	case kFadeOutMusic:
		// Attenuation grows linearly from 0 to -5000 over a ms; for example, a 2000 at elapsed 500
		// gives -1250. When time runs out, the music stops or the list is skipping, the music is
		// stopped and the command ends.
		if (!_skipping && elapsed < command.a && _audio.musicPlaying()) {
			_audio.setMusicVolume((uint8)command.b, -(int)((int64)5000 * elapsed / command.a));
			return false;
		}
		_audio.stopMusic();
		return true;
	case kWaitForEffect:
		// Waits on effect channel 0 for at most a ms.
		if (_audio.effectPlaying(0) && elapsed < command.a) {
			prefetch();
			return false;
		}
		return true;
	case kWait:
		if (elapsed < command.a) {
			prefetch();
			return false;
		}
		return true;
	case kPlayFrames: {
		bool done = false;
		if (!playFrames(command, done))
			return false;
		return done;
	}
	case kEnd:
		finish();
		return false;
	default:
		return true;
	}
}

// Returns false while the chosen frame is not decoded. done then says whether the range has
// finished.
bool DashwickSequence::playFrames(const Command &command, bool &done) {
	const uint32 elapsed = _clock - _start;
	// A range with b below a gives a span of 0 and shows only frame a.
	const uint span = command.b >= command.a ? command.b - command.a : 0;
	const uint f = main().frameAtTime(elapsed);
	const bool line = _speech.shown();
	uint frame = command.a + MIN(f, span);
	// Mode 0 plays once. Mode 1 loops while a line shows. Mode 2 plays once and then waits for the
	// line, sometimes restarting. Mode 3 ends at whichever comes first, the range's end or the
	// line's end. Mode 4 picks the frame from the mouth shape. Any other mode plays once and waits
	// for the line. Mode 1 example: a 10, b 13, f 9 gives 10 + 9 % 4 = 11.
	switch (command.c) {
	case 0:
		done = f > span;
		break;
	case 1:
		frame = command.a + f % (span + 1);
		done = !line;
		break;
	case 2:
		done = f > span && !line;
		if (f > span && line) {
			// Past the last frame while the line goes on: now and then the range starts again.
			if (!_idleTimer)
				_idleTimer = _clock;
			// Catches up on several missed 80 ms steps and stops at the first restart.
			while (_clock - _idleTimer >= kRestartCheck) {
				_idleTimer += kRestartCheck;
				if (_random.getRandomNumber(24) == 0) {
					_start = _clock;
					_idleTimer = 0;
					frame = command.a;
					break;
				}
			}
		}
		break;
	case 3:
		done = f > span || !line;
		break;
	case 4:
		frame = command.a + MIN<uint>(_speech.mouth(_clock), span);
		done = !line;
		break;
	default:
		done = f > span && !line;
		break;
	}

	// The first call only asks whether the frame is already ready. That answer decides below
	// whether prefetch() runs.
	const DashwickVideo::Readiness already = main().prepareFrame(frame, 0);
	const DashwickVideo::Readiness ready = main().prepareFrame(frame, kDecodeBudget);
	if (ready == DashwickVideo::kFailed)
		error("Cannot decode Dashwick film frame %u", frame);
	if (ready == DashwickVideo::kNotYet) {
		// Pausing the engine keeps the voice from running ahead while the frame decodes.
		hold();
		return false;
	}
	release();
	if (_advanceLine) {
		_advanceLine = false;
		nextLine();
	}
	_frame = frame;
	// Prefetching only when no decoding was needed keeps this update from doing two frames of
	// work.
	if (already == DashwickVideo::kReady)
		prefetch();
	return true;
}

void DashwickSequence::finish() {
	if (_main)
		_main->close();
	if (_stills)
		_stills->close();
	if (_portrait)
		_portrait->close();
	_portraitShown = false;
	_speech.stop();
	if (!_keepEffects)
		stopEffects();
	_lines.clear();
	_cursor = 0;
	_commands = nullptr;
	// Restores the listener position saved by start().
	_audio.setListenerPosition(_savedListener);
	release();
}

// --- Lines --------------------------------------------------------------------------

void DashwickSequence::speak(uint16 text, uint16 first, uint16 last, bool staticCue, uint8 speaker) {
	if (!_texts)
		return;
	// Walks cues from first to last, or only first when last is smaller, and never past 255,
	// because the cue number is a uint8.
	for (uint v = first; v <= MAX(first, last) && v <= 255; ++v) {
		SceneSpeechCue cue;
		if (staticCue)
			_texts->getStaticSpeechCue(text, (uint8)v, cue.textRecord, cue.lineCount, cue.speechSample);
		else
			cue = _texts->stageCue(text, (uint8)v);
		// Records 0 and 65535 are skipped.
		if (cue.textRecord == 0 || cue.textRecord == 65535)
			continue;
		// Each cue gives at least one line from consecutive records and samples. Record 40 with 3
		// lines reads 40, 41 and 42.
		const uint lines = MAX<uint>(1, cue.lineCount);
		for (uint i = 0; i < lines; ++i) {
			Line line;
			line.text = Common::U32String(_texts->largeTextRecord((uint16)(cue.textRecord + i)), _codePage);
			if (line.text.empty())
				continue;
			line.sample = cue.speechSample ? (uint16)(cue.speechSample + i) : 0;
			line.staticCue = staticCue;
			line.speaker = speaker;
			_lines.push_back(line);
		}
	}
	// Starts the first queued line if none is on screen.
	if (!_speech.shown())
		nextLine();
}

void DashwickSequence::nextLine() {
	_speech.stop();
	// The speaker number becomes the line's colour.
	if (_cursor < _lines.size()) {
		const Line &line = _lines[_cursor++];
		_speech.start(line.text, line.sample, line.staticCue, _clock, line.speaker, 0);
	} else {
		// An empty queue resets, so the next speak() fills from index 0.
		_lines.clear();
		_cursor = 0;
	}
}

// --- Frames ahead -------------------------------------------------------------------

void DashwickSequence::cacheRevisitedFrames() {
	// Looks ahead from the next command to the next film change or kEnd, tracking the highest
	// main-film frame reached. Looping ranges (modes 1, 2 and 4) are cached whole. A range or main
	// still that starts below the highest frame goes back over passed frames, so only the overlap
	// is cached. Example: 0–50 then 30–80 caches 30–50.
	uint highest = 0;
	for (uint32 i = _index + 1;; ++i) {
		const Command &c = _commands[i];
		if (c.op == kLoadFilm || c.op == kShowImage || c.op == kEnd)
			return;
		if (c.op == kPlayFrames) {
			if (c.c == 1 || c.c == 2 || c.c == 4)
				main().cacheFrames(c.a, c.b);
			else if (c.a < highest)
				main().cacheFrames(c.a, MIN<uint>(c.b, highest));
			highest = MAX<uint>(highest, c.b);
		} else if (c.op == kShowStill && c.b == 0) {
			if (c.a < highest)
				main().cacheFrames(c.a, c.a);
			highest = MAX<uint>(highest, c.a);
		}
	}
}

bool DashwickSequence::prefetchFrame(DashwickVideo &video, uint frame) {
	// Asks with budget 0 first. If the frame is not ready, one frame is decoded and false makes
	// prefetch() stop for this update.
	DashwickVideo::Readiness ready = video.prefetchFrame(frame, 0);
	if (ready == DashwickVideo::kFailed)
		error("Cannot prepare Dashwick film frame %u", frame);
	if (ready == DashwickVideo::kReady)
		return true;
	if (video.prefetchFrame(frame, 1) == DashwickVideo::kFailed)
		error("Cannot prepare Dashwick film frame %u", frame);
	return false;
}

void DashwickSequence::prefetch() {
	// Runs only for Bink main films, and not while holding or skipping. Ahead of the current
	// command, pictures are made ready in order, and the walk stops at the first picture that is
	// not ready yet.
	if (!_main || !_main->isBink() || _holding || _skipping)
		return;
	// Only the first main-film frame ahead is prefetched, and none while a kPlayFrames command is
	// decoding the main film itself.
	bool mainFrameAllowed = current().op != kPlayFrames;
	for (uint32 i = _index + 1;; ++i) {
		const Command &c = _commands[i];
		if (c.op == kEnd || c.op == kLoadFilm || c.op == kShowImage)
			return;
		if ((c.op == kSpeakWithPortrait || c.op == kSetPortrait) && c.c) {
			if (!portrait().load(_filmLetter, _filmNumber))
				error("Cannot load Dashwick film portraits");
			const uint index = (uint)(c.c - 1) / 2;
			const DashwickVideo::Readiness ready = portrait().prepare(index, 0);
			if (ready == DashwickVideo::kFailed)
				error("Cannot prepare Dashwick film portrait %u", index);
			if (ready == DashwickVideo::kNotYet) {
				if (portrait().prepare(index, 1) == DashwickVideo::kFailed)
					error("Cannot prepare Dashwick film portrait %u", index);
				return;
			}
		} else if (c.op == kShowStill && c.b != 0) {
			if (!stills().loaded()) {
				if (!stills().load(filmName(_filmNumber, 2).c_str()))
					error("Cannot load Dashwick film stills");
				if (stills().frameCount())
					stills().cacheFrames(0, stills().frameCount() - 1);
				// Loading the stills is this update's work.
				return;
			}
			if (!prefetchFrame(stills(), c.a))
				return;
		} else if ((c.op == kPlayFrames || c.op == kShowStill) && mainFrameAllowed) {
			mainFrameAllowed = false;
			if (!prefetchFrame(main(), c.a))
				return;
		}
	}
}

// --- Drawing ------------------------------------------------------------------------

void DashwickSequence::draw(Graphics::ManagedSurface &target) {
	// While holding, target is left as it was.
	if (!_commands || _holding)
		return;
	target.clear(0);
	const Command &command = current();
	// A wait with a nonzero b shows a black screen.
	if ((command.op == kWaitForEffect || command.op == kWait) && command.b != 0)
		return;
	// The background is drawn only when it fits target and has the same pixel format.
	if (!_picture.empty() && _picture.w <= target.w && _picture.h <= target.h && _picture.format == target.format)
		target.copyRectToSurface(_picture, 0, 0, Common::Rect(_picture.w, _picture.h));
	if (_showStills ? _stills && _stills->loaded() : _main && _main->loaded())
		(_showStills ? *_stills : *_main).draw(target, _rectangle);
	// The portrait is drawn over the film, with mouth shape 0 when frozen.
	if (_portraitShown && !portrait().draw(target, _rectangle, _portraitIndex, _frozenMouth ? 0 : mouth()))
		error("Cannot draw Dashwick film portrait %u", _portraitIndex);
}

} // namespace Velmora
