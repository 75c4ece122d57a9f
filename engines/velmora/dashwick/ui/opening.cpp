/*
 * Plays the opening sequence and the chapter and ending title cards as a machine of numbered
 * steps. load() reads the narrator archive and, for the full opening only, the city archive.
 * start() enters the first step, and update(now) then ends each step by animation frames, film
 * frames, timers or the end of speech and calls advance(). draw() renders the current step and
 * finishes with a fade. enter() resets the per-step state (_stepFlags, _record, _stepStart), and
 * steps from kTitleCard up cycle through the narration lines counted by _variant until kEnd.
 */
#include "dashwick/ui/opening.h"

#include "common/file.h"
#include "common/textconsole.h"

#include "chunk_archive.h"
#include "dashwick/resources/loaders.h"
#include "dashwick/sound/audio.h"
#include "dashwick/ui/presentation.h"

#include <algorithm>

namespace Velmora {

namespace {

// The 16-bit format of the city title surface, which is built here rather than loaded.
const Graphics::PixelFormat kRgb565(2, 5, 6, 5, 0, 11, 5, 0, 0);
const uint32 kArchiveEntries = 40;
// Every animation in this file advances one frame per 80 ms.
const uint32 kAnimationTick = 80;
// The wait after a line in pausing steps, which is also the length of the fade-out drawFades()
// computes from it.
const uint32 kPause = 500;
// The 600-row picture band under the 84-row top strip; backdrops, films and city pictures are all
// 600 high.
const Common::Rect kViewport(0, 84, 1024, 684);
const int kViewportTop = 84;

// One-off events of a step (bits of _stepFlags); bits 0-4 are the film lines of step 8.
const uint kPauseStarted = 8;
const uint kDeadlineSet = 9;
const uint kFirstEvent = 10;
const uint kSecondEvent = 11;
const uint kThirdEvent = 12;

// Frame counts of narrator animations 0..5: animation 0 holds the poses and 1..5 the mouth sets
// chosen by _mouth.
const uint kNarratorFrames[6] = {178, 35, 7, 35, 35, 35};
const uint kFilmLineFrames[5] = {73, 215, 357, 499, 642};
const uint8 kOpeningColours[7] = {14, 11, 22, 11, 22, 27, 22};

// Steps 19 and 23 seek a still film frame only when this file exists.
bool tableFilmsPresent() {
	return Common::File::exists(Common::Path("DATAVC00.000"));
}

/** The frame `t` ms into a move from a to b at one frame per 80 ms. */
uint moveFrame(uint a, uint b, uint32 t) {
	// Example: a 177, b 161, t 400 gives 5 steps and frame 172; past 1280 ms the frame stays at b.
	const uint distance = a > b ? a - b : b - a;
	const uint steps = std::min<uint>(t / kAnimationTick, distance);
	return a > b ? a - steps : a + steps;
}

} // namespace

DashwickOpening::DashwickOpening(DashwickAudio &audio, Common::CodePage codePage)
    : _audio(audio), _codePage(codePage), _random("dashwickOpening"), _speech(audio, _random) {}

bool DashwickOpening::loadStage(uint32 stage, const char *label) {
	return _texts.loadStage("RESOURCE.003", label, stage);
}

// Chapter 0 means the full opening, which narrates chapter 1; any other chapter loads only the
// narrator assets. Returns false on the first failed read, leaving what was already loaded in
// place.
bool DashwickOpening::load(uint8 chapter, bool shortLanguage) {
	_chapterOnly = chapter != 0;
	_chapter = chapter ? chapter : 1;
	_shortLanguage = shortLanguage;
	_failed = false;
	_endingGroup = 0;
	_variant = 0;
	_narratorTexts = true;

	ChunkArchive narrator;
	// Chunk 6 + chapter holds that chapter's title patch, drawn over title steps.
	if (!narrator.open(Common::Path("RESOURCE.A00"), kArchiveEntries) ||
	    !loadDashwickSurface(narrator, 6, 1024, 600, _backdrop) ||
	    !narrator.readVariableChunk(6 + _chapter, _titlePatch) || !loadStage(100, "Dashwick narrator"))
		return false;
	for (uint i = 0; i < 6; i++)
		if (!_narrator[i].load(narrator, i, kNarratorFrames[i]))
			return false;
	// A title card needs nothing from the city archive.
	if (_chapterOnly)
		return true;

	ChunkArchive city;
	if (!city.open(Common::Path("RESOURCE.B01"), kArchiveEntries) ||
	    !loadDashwickSurface(city, 0, 1592, 600, _city) || !_cityAnimation.load(city, 1, 213))
		return false;
	for (uint i = 0; i < 3; i++)
		if (!city.readVariableChunk(2 + i, _cityLayers[i]))
			return false;
	const uint titleChunks[4] = {5, 8, 9, 6};
	for (uint i = 0; i < 4; i++)
		if (!_titles[i].load(city, titleChunks[i], 75))
			return false;
	Common::Array<byte> titlePatch;
	// The patch is applied onto an empty surface with offsets that bring its picture to the
	// surface's origin.
	_cityTitle.create(400, 39, kRgb565);
	if (!city.readVariableChunk(7, titlePatch) || !applyDashwickPatch(titlePatch, _cityTitle, -548, -879))
		return false;
	for (uint i = 0; i < 16; i++)
		if (!loadDashwickSurface(city, 10 + i, 282, 188, _photos[i]))
			return false;
	for (uint i = 0; i < 12; i++)
		if (!_strips[i].load(city, 26 + i, 12))
			return false;
	return _portraits.load('B', 8);
}

bool DashwickOpening::loadEndingNarration(uint8 group) {
	// Ending groups 7..9 reuse the chapter 6 narrator load; clearing the title patch keeps any
	// chapter title off their screens.
	if (group < 7 || group > 9 || !load(6, false))
		return false;
	_endingGroup = group;
	_titlePatch.clear();
	return true;
}

void DashwickOpening::start(uint32 now) {
	_audio.setChapter(_chapter);
	_variant = 0;
	_musicStarted = false;
	// A chapter-only load goes straight to the title card; the full opening begins at its fade-in
	// step.
	enter(_chapterOnly ? kTitleCard : kFadeIn, now);
}

void DashwickOpening::skip(uint32 now) {
	enter(kEnd, now);
}

void DashwickOpening::stopSound() {
	_audio.stopMusic();
	_audio.stopEffect();
}

// --- Lines ---

void DashwickOpening::speak(uint16 group, uint8 line) {
	// Valid cues need at least one record inside the loaded large rows and a nonzero sample whose
	// run stays under 6000; e.g. textRecord kFirstStageRecord + 2 with 3 lines needs at least 5
	// rows. An invalid cue marks the opening failed and speaks nothing.
	_colour = !_narratorTexts && group == 1 && line < 7 ? kOpeningColours[line] : 11;
	const SceneSpeechCue cue = _texts.stageCue(group, line);
	const uint32 count = cue.lineCount ? cue.lineCount : 1;
	const uint32 rows = _texts.stageLargeRows().size() / SceneTextStore::kLargeRowWidth;
	if (cue.textRecord < SceneTextStore::kFirstStageRecord ||
	    cue.textRecord - SceneTextStore::kFirstStageRecord + count > rows || cue.speechSample == 0 ||
	    cue.speechSample + count > 6000) {
		warning("Dashwick: invalid opening speech cue %u/%u", group, line);
		_failed = true;
		return;
	}
	_record = cue.textRecord;
	// A cue covers consecutive text records, each paired with the next consecutive speech sample.
	_lastRecord = (uint16)(cue.textRecord + count - 1);
	_cue = cue.speechSample;
	speakRecord();
}

void DashwickOpening::speakRecord() {
	_speech.start(Common::U32String(_texts.largeTextRecord(_record), _codePage), _cue, _narratorTexts, _now, _colour,
	              1000);
}

void DashwickOpening::endLine() {
	_speech.stop();
	// Moves to the next record of the cue; after the last one _record becomes 0, which
	// silentThenPause() and the film steps read as silence.
	if (_record && _record < _lastRecord) {
		_record++;
		_cue++;
		speakRecord();
		return;
	}
	_record = 0;
}

void DashwickOpening::advanceLine() {
	// A line ends only when its audio has stopped and its display time has passed.
	if (_record && !_audio.speechPlaying() && _now >= _speech.endTime())
		endLine();
}

// Skipping ends just the current record, so the next record of the same cue starts at once.
void DashwickOpening::skipSpeech(uint32 now) {
	_now = now;
	if (_record)
		endLine();
}

// --- Steps ---

void DashwickOpening::setRange(uint first, uint last) {
	_first = first;
	_last = last;
	_frame = first;
}

bool DashwickOpening::animate(uint32 t) {
	_frame = moveFrame(_first, _last, t);
	const uint distance = _first > _last ? _first - _last : _last - _first;
	// The step is done one tick after the last frame appears, so the last frame shows for 80 ms; a
	// 16-frame distance finishes at 1360 ms.
	return t >= (distance + 1) * kAnimationTick;
}

bool DashwickOpening::startFilm(const char *name, uint first, uint last) {
	setRange(first, last);
	// A null name keeps the film already open; the segment must lie inside the film and its first
	// frame must decode.
	if ((!name || _video.load(name)) && _video.frameCount() > last && _video.decodeToFrame(first))
		return true;
	warning("Dashwick: cannot load opening movie segment %u..%u", first, last);
	_failed = true;
	return false;
}

bool DashwickOpening::playFilm(uint32 t) {
	// The frame follows elapsed film time but never passes the segment's last frame.
	_frame = std::min<uint>(_first + _video.frameAtTime(t), _last);
	if (!_video.decodeToFrame(_frame)) {
		_failed = true;
		return false;
	}
	return _frame == _last;
}

bool DashwickOpening::once(uint bit) {
	// Each bit fires once per step, because enter() clears _stepFlags.
	if (_stepFlags & (1u << bit))
		return false;
	_stepFlags |= 1u << bit;
	return true;
}

bool DashwickOpening::silentThenPause(bool pause) {
	if (_record)
		return false;
	if (!pause)
		return true;
	// The 500 ms deadline is set only at the first silent call, and setting the bit also lets
	// drawFades() start fading.
	if (once(kPauseStarted))
		_deadline = _now + kPause;
	return _now >= _deadline;
}

void DashwickOpening::enter(uint8 step, uint32 now) {
	_step = step;
	_stepFlags = 0;
	_record = 0;
	_stepStart = _now = now;
	_speech.stop();
	switch (step) {
	case 0:
		setRange(0, 20);
		_pose = 0;
		_mouth = 0;
		break;
	case 1:
	case 5:
		_pose = 20;
		_mouth = 1;
		speak(0, step == 1 ? 0 : 2);
		break;
	case 2:
		setRange(161, 177);
		break;
	case 3:
		_pose = 177;
		_mouth = 5;
		speak(0, 1);
		break;
	case 4:
		setRange(177, 161);
		break;
	case 6:
		setRange(128, 160);
		break;
	case 7:
		_pose = 160;
		_mouth = 4;
		speak(0, 3);
		break;
	case 8:
		// The music starts only when the film segment loaded.
		if (startFilm("DATAVA02.001", 0, 700))
			_audio.playIntroMusic(4);
		break;
	case 9:
		setRange(160, 128);
		break;
	case 10:
		_pose = 20;
		_mouth = 1;
		speak(0, 9);
		break;
	case 11:
		_video.close();
		// From here on lines come from the opening stage, so speak() uses kOpeningColours.
		if (!loadStage(201, "Dashwick opening"))
			_failed = true;
		_narratorTexts = false;
		_audio.playMusicEffect(32, 80, 2, true);
		break;
	case 13:
		if (startFilm("DATAVB04.001", 0, 250))
			_audio.playEffect(27, 100, 0, false);
		break;
	case 14:
		_audio.playEffect(28, 100, 1, false);
		break;
	case 15:
		// A null name continues the film step 13 opened.
		startFilm(nullptr, 261, 312);
		break;
	case 16:
		_audio.stopEffect();
		_video.close();
		break;
	case 17:
		startFilm("DATAVA01.001", 0, 87);
		break;
	case 18:
		// _musicStarted stops a second start of the music that step 14 may already have begun.
		if (startFilm("DATAVB08.001", 0, 2565) && !_musicStarted) {
			_audio.playMusic(17, false, true);
			_audio.setMusicVolume(100, 0);
			_musicStarted = true;
		}
		break;
	case 19:
	case 23:
		// Without the table films the line is spoken over whatever frame is showing.
		if (tableFilmsPresent() && !_video.decodeToFrame(step == 19 ? 2566 : 2655)) {
			_failed = true;
			break;
		}
		speak(1, step == 19 ? 2 : 4);
		break;
	case 20:
		startFilm(nullptr, 2578, 2626);
		break;
	case 21:
	case 24:
	case 25:
		speak(1, step == 21 ? 3 : (uint8)(step - 19));
		break;
	case 22:
		startFilm(nullptr, 2638, 2653);
		break;
	case 26:
		if (startFilm(nullptr, 2668, 2927))
			_audio.playEffect(42, 100, 0, false);
		break;
	case kTitleCard:
		_video.close();
		stopSound();
		if (!loadStage(100, "Dashwick narrator"))
			_failed = true;
		_narratorTexts = true;
		chooseTitlePose();
		// The line spoken is _variant of the ending group, or of the chapter when there is none.
		speak(_endingGroup ? _endingGroup : _chapter, (uint8)_variant);
		break;
	case kTitleMove:
		chooseTitleMove();
		break;
	case kTitleGesture:
		_mouth = 1;
		_pose = 20;
		if (titleGestureWithFace())
			setRange(7, 10);
		else
			setRange(17, 20);
		break;
	case kEnd:
		_video.close();
		stopSound();
		break;
	default:
		break;
	}
}

uint DashwickOpening::titleLines() const {
	switch (_endingGroup) {
	case 7:
	case 9:
		return 2;
	case 8:
		return 4;
	default:
		break;
	}
	// Lines per chapter title; chapter 3 has 5 (variants 0..4), and chapters 7 or more have none.
	static const uint kLines[7] = {0, 1, 2, 5, 4, 4, 3};
	return _chapter < 7 ? kLines[_chapter] : 0;
}

bool DashwickOpening::titleGestureWithFace() const {
	return !_endingGroup && ((_chapter == 3 && _variant == 3) || (_chapter == 5 && _variant == 2));
}

void DashwickOpening::chooseTitlePose() {
	const uint line = _variant;
	struct PoseMouth {
		uint16 pose;
		uint8 mouth;
	};
	// Any line not matched below keeps pose 20 with mouth set 1.
	PoseMouth chosen = {20, 1};
	if (_endingGroup) {
		if (line == 0)
			chosen = _endingGroup == 7 ? PoseMouth{177, 5} : PoseMouth{160, 4};
		else if (line == 2)
			chosen = {110, 3};
	} else {
		switch (_chapter) {
		case 2:
			if (line > 0)
				chosen = {160, 4};
			break;
		case 3:
			if (line == 0)
				chosen = {177, 5};
			else if (line == 2)
				chosen = {50, 2};
			break;
		case 4: {
			static const PoseMouth kChapter4[4] = {{109, 3}, {20, 1}, {177, 5}, {20, 1}};
			if (line < 4)
				chosen = kChapter4[line];
			break;
		}
		case 5:
			if (line == 0)
				chosen = {50, 2};
			break;
		case 6:
			if (line == 1)
				chosen = {177, 5};
			break;
		default:
			break;
		}
	}
	_pose = chosen.pose;
	_mouth = chosen.mouth;
}

void DashwickOpening::chooseTitleMove() {
	const uint line = _variant;
	uint a = 111, b = 127;
	if (_endingGroup) {
		if (line == 1) {
			a = _endingGroup == 7 ? 177 : 160;
			b = _endingGroup == 7 ? 161 : 128;
		} else if (line == 2) {
			a = 76;
			b = 110;
		}
	} else {
		switch (_chapter) {
		case 4:
			a = line == 1 ? 110 : line == 2 ? 161 : 177;
			b = line == 1 ? 127 : line == 2 ? 177 : 161;
			break;
		case 2:
			a = 128;
			b = 160;
			break;
		case 6:
			a = line == 1 ? 161 : 177;
			b = line == 1 ? 177 : 161;
			break;
		case 5:
			a = 51;
			b = 75;
			break;
		default:
			if (line == 1) {
				a = 177;
				b = 161;
			} else if (line == 2) {
				a = 21;
				b = 50;
			} else {
				a = 51;
				b = 75;
			}
			break;
		}
	}
	setRange(a, b);
}

uint8 DashwickOpening::nextTitleStep() const {
	switch (_step) {
	case kTitleCard:
		if (_variant >= titleLines())
			return kEnd;
		if (!_endingGroup && ((_chapter == 3 && _variant == 4) || (_chapter == 5 && _variant >= 2)))
			return kTitleGesture;
		return kTitleMove;
	case kTitleMove:
		return !_endingGroup && _chapter == 3 && _variant == 3 ? kTitleGesture : kTitleCard;
	default:
		return kTitleCard;
	}
}

void DashwickOpening::advance() {
	uint8 next = (uint8)(_step + 1);
	// Without the short language step 17 is skipped and step 16 leads to 18.
	if (_step == 16 && !_shortLanguage)
		next = 18;
	if (_step == kTitleCard)
		_variant++;
	if (_step >= kTitleCard)
		next = nextTitleStep();
	enter(next, _now);
}

void DashwickOpening::update(uint32 now) {
	_now = now;
	if (_step == kEnd || _failed)
		return;
	advanceLine();
	if (_failed)
		return;
	// Time within the step; unsigned subtraction also holds across a wrap of the clock.
	const uint32 t = now - _stepStart;
	bool done = false;
	switch (_step) {
	case 0:
	case 2:
	case 4:
	case 6:
	case 9:
		done = animate(t);
		_pose = _frame;
		break;
	case 1:
	case 3:
	case 5:
	case 7:
	case 19:
	case 21:
	case 23:
	case 24:
	case 25:
		done = silentThenPause(false);
		break;
	case 10:
	case kTitleCard:
		done = silentThenPause(true);
		break;
	case 8: {
		const bool atEnd = playFilm(t);
		for (uint i = 0; i < 5 && !_failed; i++) {
			if (_stepFlags & (1u << i))
				continue;
			if (_frame >= kFilmLineFrames[i] && !_record) {
				_stepFlags |= 1u << i;
				speak(0, (uint8)(4 + i));
			}
			break;
		}
		// Bits 0..4 (0x1F) show that all five film lines have started.
		done = atEnd && (_stepFlags & 0x1F) == 0x1F && !_record;
		if (done)
			_video.close();
		break;
	}
	case 11:
		done = t >= 11700;
		break;
	case 12:
		done = t >= 9400;
		break;
	case 13:
		// Once the film reaches its end, the step waits for effect channel 0 to stop, for at most
		// 2 s.
		if (playFilm(t) && once(kDeadlineSet))
			_deadline = now + 2000;
		done = (_stepFlags & (1u << kDeadlineSet)) && (!_audio.effectPlaying(0) || now >= _deadline);
		break;
	case 14:
		if (t > 3459 && once(kFirstEvent)) {
			_audio.playMusic(17, false, true);
			_audio.setMusicVolume(100, 0);
			_audio.setEffectVolume(2, 40);
			_musicStarted = true;
		}
		if (t > 4959 && once(kSecondEvent))
			_audio.playEffect(29, 100, 0, false);
		done = t >= 6440;
		break;
	case 15:
	case 17:
	case 20:
	case 22:
		done = playFilm(t);
		break;
	case 16:
		done = t >= 3780;
		break;
	case 18: {
		const bool atEnd = playFilm(t);
		if (_frame > 2250 && once(kFirstEvent)) {
			_audio.setMusicVolume(70, 0);
			_audio.playMusicEffect(30, 70, 2, true);
			_audio.playEffect(41, 100, 0, false);
		}
		if (_frame > 2281 && once(kSecondEvent))
			speak(1, 0);
		if (_frame > 2540 && once(kThirdEvent))
			speak(1, 1);
		done = atEnd && !_record;
		break;
	}
	case 26:
		done = playFilm(t);
		if (_frame >= 2734 && once(kFirstEvent)) {
			_audio.setMusicVolume(85, 0);
			_audio.playEffect(43, 90, 0, false);
		}
		break;
	case kTitleMove:
		done = animate(t);
		// The pose follows the move only while _mouth is zero.
		if (!_mouth)
			_pose = _frame;
		break;
	case kTitleGesture:
		done = animate(t);
		break;
	default:
		break;
	}
	if (done && !_failed)
		advance();
}

// --- Drawing ---

void DashwickOpening::draw(Graphics::ManagedSurface &screen) {
	screen.clear(0);
	const uint32 t = _now - _stepStart;
	switch (_step) {
	case 11:
	case 16:
		drawCity(screen, t);
		break;
	case 12:
	case 14:
		drawTitles(screen, t);
		break;
	case 13:
	case 15:
	case 17:
	case 18:
	case 19:
	case 20:
	case 21:
	case 22:
	case 23:
	case 24:
	case 25:
	case 26:
		_video.draw(screen, kViewport);
		if (_step == 18)
			drawPhotoStrip(screen);
		if (_step == 19 || _step == 21 || (_step >= 23 && _step <= 25)) {
			const uint portrait = _step == 19 ? 0 : _step == 21 ? 1 : 2;
			// Step 24 flashes mouth frame 6 for 160 ms out of every 2400 ms instead of following
			// speech.
			const uint mouth = _step == 24 ? (t % 2400 < 160 ? 6 : 0) : _speech.mouth(_now);
			if (!_portraits.draw(screen, kViewport, portrait, mouth))
				_failed = true;
		}
		break;
	case kEnd:
		break;
	default:
		drawNarrator(screen, t);
		break;
	}
	drawFades(screen, t);
}

void DashwickOpening::drawNarrator(Graphics::ManagedSurface &screen, uint32) {
	screen.blitFrom(_backdrop, Common::Point(0, kViewportTop));
	_narrator[0].draw(screen, _pose, 0, kViewportTop);
	if (_mouth && _mouth < 6) {
		// The mouth frame comes from speech, kept within 0..5; the face gesture uses frames 10
		// higher, and the gesture step shows its animation frame, with frame 20 shown as 0.
		uint mouth = _speech.mouth(_now) % 6;
		if (_step == kTitleCard && titleGestureWithFace())
			mouth += 10;
		if (_step == kTitleGesture)
			mouth = _frame == 20 ? 0 : _frame;
		_narrator[_mouth].draw(screen, mouth, 0, kViewportTop);
	}
	if (_step == 8)
		_video.draw(screen, Common::Rect(256, 232, 656, 466));
	if (_step >= kTitleCard && !_titlePatch.empty())
		applyDashwickPatch(_titlePatch, screen, kViewportTop, 0);
}

void DashwickOpening::drawCity(Graphics::ManagedSurface &screen, uint32 t) {
	uint s;
	// Step 11 holds at 568, then scrolls 1 px per 20 ms for at most 240 px (t 7900 gives 518);
	// step 16 goes on from 328 to 0 at 1 px per 10 ms.
	if (_step == 11)
		s = t < 6900 ? 568 : 568 - std::min<uint32>((t - 6900) / 20, 240);
	else
		s = 328 - std::min<uint32>(t / 10, 328);
	Graphics::ManagedSurface viewport(screen, kViewport);
	viewport.blitFrom(_city, Common::Rect((int16)s, 0, (int16)(s + 1024), 600), Common::Point(0, 0));
	_cityAnimation.draw(viewport, _step == 11 ? 0 : std::min<uint32>(48 + t / 80, 212), (int)s, 0);
	const int x = (int)s;
	// The three layers shift by different multiples of the scroll, so they move at different
	// speeds.
	applyDashwickPatch(_cityLayers[1], viewport, 200, 2 * (50 - x));
	applyDashwickPatch(_cityLayers[2], viewport, 0, 2 * (550 - x));
	applyDashwickPatch(_cityLayers[0], viewport, 0, 2480 - 5 * x);
	if (_step == 11 && t >= 500 && t < 6900) {
		const uint32 u = (t - 500) / 80;
		// u counts 80 ms ticks from 500 ms: alpha rises 12.75 a tick to 242 at u 19, holds 255 for
		// u 20..59, then falls to 0 at u 80.
		const uint32 alpha = u < 20 ? 1275 * u / 100 : u <= 59 ? 255 : (400 - 5 * std::min<uint32>(u, 80)) * 255 / 100;
		blendDashwickPicture(viewport, _cityTitle, 879 - x, 548, alpha);
	}
}

void DashwickOpening::drawTitles(Graphics::ManagedSurface &screen, uint32 t) {
	const bool first = _step == 12;
	const uint32 ms = first ? 40 : 20;
	const uint32 t0 = first ? 2960 : 1480, t1 = first ? 3460 : 1980, t2 = first ? 7920 : 4960,
	             t3 = first ? 5920 : 2960;
	// Two 75-frame title animations: b starts at t1 (t0 + 500), and from t2 both run backwards
	// together to 0 over 1480 ms.
	uint32 a = std::min<uint32>(t / ms, 74), b = 0;
	if (t >= t2) {
		a = b = 74 - std::min<uint32>((t - 2000 - t3) / 20, 74);
	} else if (t > t1) {
		b = std::min<uint32>((t - 500 - t0) / ms, 74);
	}
	const uint base = first ? 0 : 2;
	_titles[base].draw(screen, a, 0, kViewportTop);
	_titles[base + 1].draw(screen, b, 0, kViewportTop);
}

void DashwickOpening::drawPhotoStrip(Graphics::ManagedSurface &screen) {
	const uint frame = _frame;
	// From frame 344 to 407 the black edge slides from x 1016 to 512; after 2185 it returns from
	// 520 to 1024.
	if (frame < 344 || frame > 2249)
		return;
	uint x = 512;
	if (frame <= 407)
		x = 3768 - 8 * frame;
	else if (frame > 2185)
		x = std::min<uint>(8 * (frame - 2121), 1024);
	screen.fillRect(Common::Rect((int16)x, kViewport.top, 1024, kViewport.bottom), 0);
	if (frame < 420)
		return;
	const uint k = frame - 420;
	// Each strip takes 147 frames, of which 112 show: frames 0..11 open, 11 holds, then 111 - j
	// closes back to 0.
	const uint strip = k / 147, j = k % 147;
	if (strip <= 11 && j < 112)
		_strips[strip].draw(screen, j < 12 ? j : j < 100 ? 11 : 111 - j, 0, kViewportTop);
	// Sixteen photos: the last one stays alone once the next would be past it.
	const uint n = k / 108;
	if (n >= 1 && n <= 16)
		screen.blitFrom(_photos[n - 1], Common::Point(627, kViewportTop + 140));
	if (n < 16)
		blendDashwickPicture(screen, _photos[n], 627, kViewportTop + 140,
		                     std::min<uint32>(255, ((k - 108 * n) * 255 + 510) / 20));
}

void DashwickOpening::drawFades(Graphics::ManagedSurface &screen, uint32 t) {
	// Levels run 0..1000: the fade-in is 2t over 500 ms, the pause fade is twice the time left to
	// the deadline, and step 16 falls from 1000 at 3280 ms to 0 at 3780.
	const uint32 pause = _deadline > _now ? std::min<uint32>(_deadline - _now, kPause) : 0;
	const bool paused = (_stepFlags & (1u << kPauseStarted)) != 0;
	uint32 level = 1000;
	if ((_step == 0 || _step == 11 || (_step == kTitleCard && _variant == 0)) && t < 500)
		level = 2 * t;
	if (paused && (_step == 10 || (_step == kTitleCard && _variant + 1 >= titleLines())))
		level = 2 * pause;
	if (_step == 16 && t > 3280)
		level = 7560 - 2 * std::min<uint32>(t, 3780);
	dimDashwickViewport(screen, level, 1000);
}

} // namespace Velmora
