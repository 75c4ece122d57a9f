/*
 * Plays the epilogue: a spoken close-up, a hero animation, a white flash into a beach view, spoken
 * lines with hero movements run in two rounds, a scroll to the top of the beach, and then an
 * optional teaser film. Steps are numbered, with kTeaser and kOver after them. enter() sets up
 * each step, and update() advances on elapsed time or when lineOver() reports the line done. Each
 * spoken line is a stage cue covering a run of text records. speakRecord plays one record and
 * endRecord moves to the next, so _record, _lastRecord and _speechId together track the line.
 * draw() composes the beach scroll, the ambient loops, the wave and the hero.
 */
#include "dashwick/rooms/end_scenes.h"

#include "common/endian.h"
#include "common/file.h"

#include "chunk_archive.h"
#include "dashwick/resources/loaders.h"
#include "dashwick/sound/audio.h"
#include "dashwick/text/strings.h"
#include "dashwick/ui/presentation.h"

#include <algorithm>

namespace Velmora {
namespace Dashwick {

namespace {

typedef DashwickSequence Seq;

const uint32 kArchiveEntries = 40;
// Height of the beach surface. kBottom, 1462, is the largest scroll value; it shows the bottom 600
// rows.
const uint kBeachHeight = 2062;
const uint kBottom = kBeachHeight - 600;
// Frame counts for animation chunks 1 to 11; index 0 is not used.
const uint kFrames[12] = {0, 73, 22, 79, 501, 501, 343, 501, 501, 501, 501, 501};
// Chunks drawn as back-and-forth loops in the beach view.
const uint kAmbient[8] = {9, 10, 11, 4, 5, 6, 7, 8};
const Common::Rect kViewport(0, 84, 1024, 684);

/** The hero's frame for each step of his movements. */
uint heroTableFrame(uint index) {
	// Indexes 0 to 11 cycle frames 0 to 5. Indexes 12 to 19 give frame 0, and 20 to 35 give frames
	// 6 to 21. Indexes 36 to 49 hold frame 16, and 50 to 59 count down from 15 to 6, so 52 gives
	// 13. Any other index gives 0.
	if (index < 12)
		return index % 6;
	if (index < 20)
		return 0;
	if (index < 36)
		return index - 14;
	if (index < 50)
		return 16;
	if (index < 60)
		return 15 - (index - 50);
	return 0;
}

} // namespace

// Reads two little-endian words at offset 40 as start and end. It accepts the file only when it is
// at least 400 bytes, start is at least 400, end is after start and within the file, and the span
// is a multiple of 4. For example, start 400 and end 1200 pass.
bool teaserMusicUsable(Common::SeekableReadStream &music) {
	const int64 size = music.size();
	byte words[8];
	if (size < 400 || !music.seek(40) || music.read(words, 8) != 8)
		return false;
	const uint32 start = READ_LE_UINT32(words), end = READ_LE_UINT32(words + 4);
	return start >= 400 && end > start && end <= size && (end - start) % 4 == 0;
}

Scene9030::Scene9030(DashwickAudio &audio, DashwickInventory &inventory, const DashwickStrings &strings,
                     DashwickGameType type)
    : DashwickPresentationScene(audio, inventory, strings, type), _random("dashwickEpilogue"),
      _speech(audio, _random), _sequence(audio, _codePage, "dashwickSequence") {
	// For German, the captions stay empty, so the teaser's caption window shows empty text. The
	// second caption repeats the first and adds a new line before the second text.
	if (strings.language() != Common::DE_DEU) {
		_captions[0] = strings.text(DashwickStrings::kTeaserVirerReturns);
		_captions[1] = _captions[0];
		_captions[1] += Common::U32String("\n");
		_captions[1] += strings.text(DashwickStrings::kTeaserComingSoon);
	}
}

// Each animation i from 1 to 11 loads from the chunk with the same index, using kFrames[i] frames.
// The first failure returns false.
bool Scene9030::load(uint16 room) {
	DashwickPresentationScene::load(room);
	ChunkArchive archive;
	if (!archive.open(Common::Path("RESOURCE.I03"), kArchiveEntries) ||
	    !loadDashwickSurface(archive, 0, 1024, kBeachHeight, _beach) || !loadTexts(100, "Dashwick epilogue"))
		return false;
	for (uint i = 1; i <= 11; i++)
		if (!_animations[i].load(archive, i, kFrames[i]))
			return false;
	return true;
}

// Clears the round, scroll, wave and hero state so a resumed epilogue always starts from the
// close-up.
void Scene9030::resume() {
	_wave = 0;
	_secondRound = false;
	_scroll = 0;
	_heroIndex = 0;
	enter(kCloseUp);
}

// --- Lines ---

void Scene9030::speakLine(uint8 n) {
	// Takes cue n of stage group 10. Step 6 speaks in colour 14 and the others in colour 11. A cue
	// starting at record 40 with 3 lines ends at 42, and a lineCount of 0 counts as one line. A
	// record of 0 means there is nothing to say.
	const SceneSpeechCue cue = _texts.stageCue(10, n);
	_colour = _step == 6 ? 14 : 11;
	_record = cue.textRecord;
	_lastRecord = (uint16)(cue.textRecord + (cue.lineCount ? cue.lineCount : 1) - 1);
	_speechId = cue.speechSample;
	if (_record)
		speakRecord();
}

// Each record is converted with the scene's code page and spoken with the current sample id and
// colour.
void Scene9030::speakRecord() {
	_speech.start(Common::U32String(_texts.largeTextRecord(_record), _codePage), _speechId, true, _now, _colour, 0);
}

// Moves to the next record and, when there is a sample, the next sample id. After the last record,
// _record goes back to 0.
void Scene9030::endRecord() {
	_speech.stop();
	if (_record && _record < _lastRecord) {
		_record++;
		if (_speechId)
			_speechId++;
		speakRecord();
		return;
	}
	_record = 0;
}

void Scene9030::skipSpeech() {
	if (_record)
		endRecord();
}

const Common::U32String &Scene9030::subtitle() const {
	// Teaser captions appear only while the film plays unskipped: frames 320 to 339 show the first
	// caption, and frames 340 to 547 show both lines.
	if (_step == kTeaser && _sequence.running() && !_sequence.skipping()) {
		const uint frame = _sequence.currentFrame();
		if (frame >= 320 && frame <= 547)
			return _captions[frame < 340 ? 0 : 1];
	}
	return _speech.text();
}

uint8 Scene9030::subtitleColor() const {
	return _step == kTeaser ? 11 : _colour;
}

// --- Steps ---

void Scene9030::enter(uint8 step) {
	// Steps 1, 6 and 8 set _heroIndex to the start of the range that update() then walks.
	_step = step;
	_stepStart = _now;
	switch (step) {
	case 0:
		speakLine(0);
		break;
	case 1:
		_heroIndex = 6;
		break;
	case 2:
		_heroIndex = 72;
		break;
	case 3:
		// Step 3 starts the beach at its bottom and restarts the wave, sound and ambient clocks
		// that beachLife and draw() read.
		_scroll = kBottom;
		_beachStart = _waveTick = _soundTick = _now;
		_heroIndex = 0;
		break;
	case 4:
		_audio.playMusic(23, false, false);
		_audio.setMusicVolume(100, 0);
		_audio.playMusicEffect(37, 40, 2, true);
		speakLine(1);
		break;
	case 6:
		speakLine(_secondRound ? 5 : 2);
		_heroIndex = 19;
		break;
	case 7:
		speakLine(_secondRound ? 6 : 3);
		_heroIndex = 30;
		break;
	case 8:
		_heroIndex = 49;
		break;
	case 9:
		speakLine(4);
		_heroIndex = 0;
		break;
	case 10:
		speakLine(7);
		_heroIndex = 0;
		break;
	case 11:
		// Stops the looping music effect 37 that step 4 started on channel 2.
		_audio.stopEffect(2);
		break;
	case kTeaser:
		startTeaser();
		break;
	case kOver:
		_speech.stop();
		_record = 0;
		_audio.stopEffect();
		_audio.stopMusic();
		break;
	default:
		break;
	}
}

// Silences the epilogue first. A teaser is built only when DATAVI05.001 exists. With a usable
// RESOURCE.M06, it plays music 10 after a 4-second wait and a 7500 fade. Otherwise, when
// restoredContent is set, it plays music 23 with a 2500 fade. With no commands, the epilogue ends
// at kOver.
void Scene9030::startTeaser() {
	_speech.stop();
	_record = 0;
	_audio.stopEffect();
	_audio.stopMusic();
	_commands.clear();
	if (Common::File::exists(Common::Path("DATAVI05.001"))) {
		Common::File music;
		if (music.open(Common::Path("RESOURCE.M06")) && teaserMusicUsable(music)) {
			_commands.push_back({Seq::kLoadFilm, 5, 0, 0, 0, 0, nullptr});
			_commands.push_back({Seq::kPlayMusic, 10, 100, 0, 0, 0, nullptr});
			_commands.push_back({Seq::kWait, 4000, 0, 1, 0, 0, nullptr});
			_commands.push_back({Seq::kPlayFrames, 0, 588, 0, 0, 0, nullptr});
			_commands.push_back({Seq::kFadeOutMusic, 7500, 100, 0, 0, 0, nullptr});
		} else if (restoredContent) {
			_commands.push_back({Seq::kLoadFilm, 5, 0, 0, 0, 0, nullptr});
			_commands.push_back({Seq::kPlayMusic, 23, 100, 0, 0, 0, nullptr});
			_commands.push_back({Seq::kPlayFrames, 0, 588, 0, 0, 0, nullptr});
			_commands.push_back({Seq::kFadeOutMusic, 2500, 100, 0, 0, 0, nullptr});
		}
	}
	if (_commands.empty()) {
		enter(kOver);
		return;
	}
	_commands.push_back({Seq::kEnd, 0, 0, 0, 0, 0, nullptr});
	_sequence.start(_commands.data(), _texts, _now, 'I', false);
}

void Scene9030::beachLife() {
	// Catch-up loop: each 80 ms the wave moves on one value. At 27, getRandomNumber(2) picks from
	// 0 to 2, so one time in three it jumps to 30 and otherwise restarts at 0. Values past 78 wrap
	// to 0.
	while (_now - _waveTick >= 80) {
		_waveTick += 80;
		_wave++;
		if (_wave == 27)
			_wave = _random.getRandomNumber(2) == 0 ? 30 : 0;
		else if (_wave > 78)
			_wave = 0;
	}
	// Every 250 ms, once the scroll is at least 101 and channel 1 is idle, there is a one-in-ten
	// chance of playing effect 70, 71 or 72.
	while (_now - _soundTick >= 250) {
		_soundTick += 250;
		if (_scroll >= 101 && !_audio.effectPlaying(1) && _random.getRandomNumber(9) == 0)
			_audio.playEffect((uint16)(70 + _random.getRandomNumber(2)), 60, 1, false);
	}
}

uint Scene9030::lipSyncIndex() const {
	// Capped at 63 so the index stays inside heroTableFrame's moving ranges.
	return std::min<uint>(_speech.mouth(_now), 63);
}

// Steps 4, 9 and 10 follow the speech mouth value directly. Step 7 offsets it by 30, so a mouth
// value of 3 gives index 33 and frame 19.
uint Scene9030::heroFrame() const {
	if (_step == 4 || _step == 9 || _step == 10)
		return heroTableFrame(lipSyncIndex());
	if (_step == 7)
		return heroTableFrame(std::min<uint>(30 + lipSyncIndex(), 63));
	return heroTableFrame(_heroIndex);
}

void Scene9030::update(uint32 now, int, bool) {
	_now = now;
	// The current record ends only when its speech audio has stopped and its end time has passed.
	if (_record && !_audio.speechPlaying() && _now >= _speech.endTime())
		endRecord();
	if (_step >= 4 && _step <= 11)
		beachLife();
	const uint32 t = _now - _stepStart;
	switch (_step) {
	case 0:
		if (lineOver())
			enter(1);
		break;
	case 1:
		// Walks indexes 6 to 72 at one per 60 ms, 66 steps taking 3960 ms.
		_heroIndex = 6 + std::min<uint32>(t / 60, 66);
		if (_heroIndex == 72)
			enter(2);
		break;
	case 2:
	case 3:
		if (t > 249)
			enter(_step + 1);
		break;
	case 4:
		if (lineOver())
			enter(5);
		break;
	case 5:
		if (t > 1999)
			enter(6);
		break;
	case 6:
		// Reaches index 30 after 660 ms, but also waits for the line to finish.
		_heroIndex = 19 + std::min<uint32>(t / 60, 11);
		if (_heroIndex == 30 && lineOver())
			enter(7);
		break;
	case 7:
		if (lineOver())
			enter(8);
		break;
	case 8:
		// Index 60 is reached after 660 ms. The first round goes to step 9 and the second to step
		// 10.
		_heroIndex = 49 + std::min<uint32>(t / 60, 11);
		if (_heroIndex == 60)
			enter(_secondRound ? 10 : 9);
		break;
	case 9:
		// Going back to step 6 with _secondRound set makes steps 6 and 7 speak cues 5 and 6
		// instead of 2 and 3.
		if (lineOver()) {
			_secondRound = true;
			enter(6);
		}
		break;
	case 10:
		// Scrolls up one row per 10 ms, from 1462 to 0 in 14620 ms.
		_scroll = kBottom - std::min<uint32>(t / 10, kBottom);
		if (_scroll == 0 && lineOver())
			enter(11);
		break;
	case 11:
		// Waits for the epilogue music to end, or 60 seconds at most.
		if (!_audio.musicPlaying() || t >= 60000)
			enter(kTeaser);
		break;
	case kTeaser:
		_sequence.update(_now);
		if (!_sequence.running())
			enter(kOver);
		break;
	default:
		break;
	}
}

void Scene9030::skipVideo() {
	// Before the teaser, a skip jumps to the teaser, which may end at once. During the teaser, it
	// skips the film.
	if (_step < kTeaser) {
		enter(kTeaser);
		return;
	}
	_sequence.skip();
}

void Scene9030::draw() {
	if (_step == kTeaser) {
		_sequence.draw(_screen);
		return;
	}
	_screen.clear(0);
	if (_step == kOver)
		return;
	Graphics::ManagedSurface viewport(_screen, kViewport);
	viewport.blitFrom(_beach, Common::Rect(0, (int16)_scroll, 1024, (int16)(_scroll + 600)), Common::Point(0, 0));
	const uint32 t = _now - _stepStart;
	// Steps 0 to 2 show the close-up chunk: its mouth frame in step 0 and the walk index
	// otherwise.
	if (_step <= 2) {
		_animations[1].draw(viewport, _step == 0 ? _speech.mouth(_now) % 6 : _heroIndex, 0, 0);
	} else {
		const int up = -(int)_scroll;
		const uint32 elapsed = _now - _beachStart;
		for (uint chunk : kAmbient) {
			// Ping-pong loop of period 2 * (frames - 1). For 501 frames, k runs 0 to 999 at one
			// per 160 ms, and min(k, period - k) goes up to 500 and back.
			const uint32 period = 2 * (kFrames[chunk] - 1);
			const uint32 k = elapsed / 160 % period;
			_animations[chunk].draw(viewport, std::min<uint32>(k, period - k), 0, up);
		}
		// The wave never stays at 27, so its values are 0 to 26 and 30 to 78. Values above 29 map
		// down by 2, so 30 draws frame 28.
		_animations[3].draw(viewport, _wave > 29 ? _wave - 2 : _wave, 0, up);
		_animations[2].draw(viewport, heroFrame(), 0, up);
	}
	if (_step == 2 || _step == 3) {
		// The tint ramps from 0 to 255 over 250 ms in step 2 and back down in step 3.
		const uint32 white = 255 * std::min<uint32>(t, 250) / 250;
		tintDashwickArea(viewport, Common::Rect(viewport.w, viewport.h), 0xFFFF, _step == 2 ? white : 255 - white);
	}
}

} // namespace Dashwick
} // namespace Velmora
