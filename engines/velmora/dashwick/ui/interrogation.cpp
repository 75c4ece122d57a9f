/*
 * Runs a short interrogation: three animated figures over a backdrop, with a random order of two
 * or four phrases making one figure speak at a time with subtitled, lip-synced speech. start()
 * picks the order. nextPhrase() validates a random cue of the phrase's group and shows its first
 * record. endRecord() walks the cue's records and then the phrases. update() ends finished records
 * and steps the silent figures on fixed ticks.
 */
#include "dashwick/ui/interrogation.h"

#include "common/path.h"
#include "common/textconsole.h"

#include "dashwick/resources/loaders.h"
#include "dashwick/sound/audio.h"

namespace Velmora {

namespace {

const uint32 kStage = 504;
const uint32 kArchiveChunks = 40;
const int kViewTop = 84;
const uint32 kMinimumLine = 1000;
const uint16 kMaxSpeechCue = 6000;

// Speaker groups per phrase. Only the first two entries of rows 0 and 1 are used, since start()
// gives those rows two phrases.
const uint8 kOrders[4][DashwickInterrogation::kMaxPhrases] = {{0, 2}, {1, 2}, {1, 2, 0, 2}, {0, 2, 1, 2}};
const uint kGroupFigure[3] = {1, 2, 0};
const uint8 kGroupColour[3] = {27, 22, 14};
const uint kFrameCounts[DashwickInterrogation::kFigures] = {80, 53, 33};
// Rest frame plus the mouth value gives a speaking frame, and rest plus kBlink the blink. Gestures
// run from frame 0 to kLastGestureFrame.
const uint kRestFrame[DashwickInterrogation::kFigures] = {67, 40, 20};
const uint kLastGestureFrame[DashwickInterrogation::kFigures] = {67, 39, 19};
const uint32 kTick[DashwickInterrogation::kFigures] = {60, 80, 80};
// Odds for chance(): a resting figure leaves rest 1 time in kLeaveRest, and a finished gesture
// returns to rest 1 time in kBackToRest.
const uint kLeaveRest[DashwickInterrogation::kFigures] = {50, 10, 10};
const uint kBackToRest[DashwickInterrogation::kFigures] = {2, 5, 5};
const uint kBlink = 6;

} // namespace

// _speech is built from *_audio and _random, so both must stay declared before it in the class.
DashwickInterrogation::DashwickInterrogation(Audio::Mixer *mixer, Common::CodePage codePage)
    : _audio(new DashwickAudio(mixer, false)), _random("dashwickInterrogation"), _codePage(codePage),
      _speech(*_audio, _random) {}

DashwickInterrogation::~DashwickInterrogation() {
	_speech.stop();
}

// The backdrop loads last, so it is non-empty only after a full success, and a failed load is
// retried on the next call.
bool DashwickInterrogation::load() {
	if (!_backdrop.empty())
		return true;
	ChunkArchive archive;
	if (!archive.open(Common::Path("RESOURCE.E04"), kArchiveChunks) ||
	    !_texts.loadStage("RESOURCE.003", "Dashwick interrogation", kStage))
		return false;
	for (uint i = 0; i < kFigures; ++i) {
		if (!_figures[i].animation.load(archive, i + 1, kFrameCounts[i]))
			return false;
	}
	return loadDashwickSurface(archive, 0, 1024, 600, _backdrop);
}

void DashwickInterrogation::start(uint32 now) {
	_now = now;
	_phrase = 0;
	const uint row = _random.getRandomNumber(3);
	_phraseCount = row < 2 ? 2 : 4;
	for (uint i = 0; i < kMaxPhrases; ++i)
		_order[i] = kOrders[row][i];
	for (Figure &figure : _figures) {
		figure.frame = 0;
		figure.atRest = false;
		figure.tickTime = now;
	}
	nextPhrase();
}

uint DashwickInterrogation::speakingFigure() const {
	return kGroupFigure[_order[_phrase]];
}

void DashwickInterrogation::nextPhrase() {
	_speech.reset();
	_record = _lastRecord = _speechCue = 0;
	if (finished()) {
		_speech.stop();
		_audio->stopEffect();
		return;
	}
	const uint8 group = _order[_phrase];
	const uint8 line = (uint8)_random.getRandomNumber(group == 2 ? 3 : 2);
	const SceneSpeechCue cue = _texts.stageCue(group, line);
	// A cue with no line count covers one record. The checks keep every record inside the stage's
	// large text rows and every speech sample in 1 to kMaxSpeechCue, aborting otherwise.
	const uint32 count = cue.lineCount ? cue.lineCount : 1;
	const uint32 rows = _texts.stageLargeRows().size() / SceneTextStore::kLargeRowWidth;
	if (cue.textRecord < SceneTextStore::kFirstStageRecord ||
	    cue.textRecord - SceneTextStore::kFirstStageRecord + count > rows || cue.speechSample == 0 ||
	    cue.speechSample + count > kMaxSpeechCue)
		error("Invalid Dashwick interrogation speech cue");
	_record = cue.textRecord;
	_lastRecord = (uint16)(cue.textRecord + count - 1);
	_speechCue = cue.speechSample;
	showRecord();
}

void DashwickInterrogation::showRecord() {
	const Common::U32String text(_texts.largeTextRecord(_record), _codePage);
	_speech.start(text, _speechCue, false, _now, kGroupColour[_order[_phrase]], kMinimumLine);
	Figure &figure = _figures[speakingFigure()];
	figure.frame = kRestFrame[speakingFigure()] + _speech.mouth(_now);
	figure.atRest = true;
	figure.tickTime = _now;
}

void DashwickInterrogation::endRecord() {
	_figures[speakingFigure()].frame = kRestFrame[speakingFigure()];
	_speech.stop();
	// Records of one cue pair with consecutive speech samples, so both advance together.
	if (_record < _lastRecord) {
		++_record;
		++_speechCue;
		showRecord();
		return;
	}
	++_phrase;
	nextPhrase();
}

void DashwickInterrogation::skipSpeech() {
	if (_record && !finished())
		endRecord();
}

void DashwickInterrogation::stop() {
	_speech.stop();
	_audio->stopEffect();
	_record = _lastRecord = _speechCue = 0;
	_phrase = _phraseCount;
}

void DashwickInterrogation::update(uint32 now) {
	_now = now;
	if (_record && !finished() && !_audio->speechPlaying() && _now >= _speech.endTime())
		endRecord();
	if (finished())
		return;
	const uint speaker = speakingFigure();
	for (uint i = 0; i < kFigures; ++i) {
		Figure &figure = _figures[i];
		if (i == speaker) {
			figure.frame = kRestFrame[i] + _speech.mouth(now);
			figure.atRest = true;
			// Resetting tickTime keeps the speaker from replaying a backlog of ticks once it falls
			// silent.
			figure.tickTime = now;
			continue;
		}
		// Silent figures catch up on every whole tick missed since the last update. The first test
		// keeps the unsigned difference from wrapping.
		while (now >= figure.tickTime && now - figure.tickTime >= kTick[i]) {
			figure.tickTime += kTick[i];
			stepFigure(i);
		}
	}
}

void DashwickInterrogation::stepFigure(uint i) {
	Figure &figure = _figures[i];
	// A resting figure first returns any blink or mouth frame to rest. Only from the plain rest
	// frame may it blink or leave rest to gesture.
	if (figure.atRest) {
		if (figure.frame != kRestFrame[i]) {
			figure.frame = kRestFrame[i];
		} else if (chance(15)) {
			figure.frame = kRestFrame[i] + kBlink;
		} else if (chance(kLeaveRest[i])) {
			figure.atRest = false;
			figure.frame = 0;
		}
		return;
	}
	// A gesture advances one frame per tick, with sounds on fixed frames of figures 1 and 2. It
	// holds its last frame until chance sends the figure back to rest.
	if (figure.frame < kLastGestureFrame[i]) {
		++figure.frame;
		if (i == 2 && figure.frame == 9)
			_audio->playEffect(23, 100, 1, false);
		else if (i == 1 && figure.frame == 10)
			_audio->playEffect(24, 40, 0, false);
		else if (i == 1 && figure.frame == 33)
			_audio->playEffect(25, 100, 0, false);
	} else if (chance(kBackToRest[i])) {
		figure.atRest = true;
	}
}

void DashwickInterrogation::draw(Graphics::ManagedSurface &screen) const {
	screen.clear(0);
	if (!_backdrop.empty())
		screen.blitFrom(_backdrop, Common::Point(0, kViewTop));
	for (const uint i : {1u, 2u, 0u})
		_figures[i].animation.draw(screen, _figures[i].frame, 0, kViewTop);
}

} // namespace Velmora
