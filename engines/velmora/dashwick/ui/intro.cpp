/*
 * Plays the sequence before a game or chapter as a step machine: an optional publisher card or
 * film, the three-part animated logo with music, then the demo's story card or the chapter
 * opening. load() decides which parts exist from the game, chapter, mode and language. start()
 * picks the first step, and update() advances by time spent in each step. Each step sets an alpha
 * that draw() applies as a fade over its own frame buffer.
 */
#include "dashwick/ui/intro.h"

#include "common/file.h"

#include "chunk_archive.h"
#include "dashwick/resources/loaders.h"
#include "dashwick/sound/audio.h"

#include <algorithm>

namespace Velmora {

namespace {

const Graphics::PixelFormat kRgb565(2, 5, 6, 5, 0, 11, 5, 0, 0);
const uint32 kArchiveEntries = 40;
const int kViewportTop = 84;
const uint kLogoFrames[3] = {175, 48, 48};
// The logo's three animations start when the one before shows its last frame.
const uint32 kLogoStarts[3] = {0, 6960, 7920};
// This is when the third animation shows its last frame: 7920 plus 47 frames of 20 ms.
const uint32 kLogoEnd = 8860;
const uint kDemoLastFilmFrame = 90;

// Spanish and Italian select the shorter opening and, in the full game, the publisher card.
bool shortLanguage(Common::Language language) {
	return language == Common::ES_ESP || language == Common::IT_ITA;
}

} // namespace

DashwickIntro::DashwickIntro(Audio::Mixer *mixer, Common::CodePage codePage)
    : _audio(std::make_unique<DashwickAudio>(mixer, false)), _opening(*_audio, codePage) {}

DashwickIntro::~DashwickIntro() {}

// A chapter opening, or any chapter other than 0, needs only the opening. Otherwise the film is
// chosen as follows: always in French, never in the demo otherwise, always in Czech, Hungarian and
// Polish, and in English only when DATAVC00.000 exists.
bool DashwickIntro::load(bool fullGame, uint8 chapter, int mode, Common::Language language) {
	_fullGame = fullGame;
	_chapter = chapter;
	_mode = mode;
	_screen.create(1024, 768, kRgb565);
	if (mode == kChapterOpening || chapter != 0)
		return _opening.load(chapter, shortLanguage(language));

	bool film;
	if (language == Common::FR_FRA)
		film = true;
	else if (!fullGame)
		film = false;
	else if (language == Common::CS_CZE || language == Common::HU_HUN || language == Common::PL_POL)
		film = true;
	else
		film = language == Common::EN_ANY && Common::File::exists(Common::Path("DATAVC00.000"));
	if (film && !_video.load("DATAVA01.001"))
		return false;

	ChunkArchive logo;
	if (!logo.open(Common::Path("RESOURCE.A02"), kArchiveEntries))
		return false;
	for (uint i = 0; i < 3; i++)
		if (!_logo[i].load(logo, i, kLogoFrames[i]))
			return false;
	// The card exists only when chunk 3 is non-empty, and a card patch that fails to apply here
	// fails the whole load.
	if (fullGame && (shortLanguage(language) || (language == Common::EN_ANY && !film)) && logo.chunkSize(3) != 0 &&
	    (!logo.readVariableChunk(3, _cardPatch) || !applyDashwickPatch(_cardPatch, _screen, kViewportTop, 0)))
		return false;

	// The short intro before the chapter menu ends after the logo, so it loads neither the opening
	// nor the story card.
	if (mode == kBeforeChapterMenu)
		return true;
	if (fullGame)
		return _opening.load(0, shortLanguage(language));
	ChunkArchive story;
	return story.open(Common::Path("RESOURCE.X01"), kArchiveEntries) && story.chunkSize(0) == 1024 * 600 * 2 &&
	       loadDashwickSurface(story, 0, 1024, 600, _storyCard);
}

void DashwickIntro::enter(uint8 step, uint32 now) {
	_step = step;
	_stepStart = now;
}

void DashwickIntro::startLogo(uint32 now) {
	_video.close();
	for (int &frame : _shown)
		frame = -1;
	_alpha = 255;
	enter(kLogoAnimation, now);
	_audio->playIntroMusic(2);
}

void DashwickIntro::afterLogo(uint32 now) {
	_audio->stopMusic();
	if (_mode == kBeforeChapterMenu) {
		_alpha = 0;
		enter(kFinished, now);
	} else if (!_fullGame) {
		_alpha = 0;
		enter(kStoryIn, now);
	} else {
		_alpha = 255;
		enter(kOpening, now);
		_opening.start(now);
	}
}

// Chapter 0 outside a chapter opening begins with the card, else the film if it has frames, else
// the animated logo. The immediate update() sets the first alpha before any draw.
void DashwickIntro::start(uint32 now) {
	if (_chapter == 0 && _mode != kChapterOpening) {
		if (!_cardPatch.empty()) {
			enter(kLogoCard, now);
		} else if (_video.loaded() && _video.frameCount() > 0) {
			enter(kLogoFilm, now);
			_audio->playIntroMusic(3);
		} else {
			startLogo(now);
		}
		update(now);
		return;
	}
	afterLogo(now);
}

uint DashwickIntro::lastLogoFrame() const {
	if (_fullGame)
		return _video.frameCount() - 1;
	return std::min<uint>(_video.loaded() ? _video.frameCount() - 1 : kDemoLastFilmFrame, kDemoLastFilmFrame);
}

void DashwickIntro::update(uint32 now) {
	// A step that ends enters the next one at `now`, which is looked at in the same call.
	for (;;) {
		const uint8 step = _step;
		const uint32 t = now - _stepStart;
		switch (step) {
		case kLogoCard:
			if (t < 1000)
				_alpha = (uint8)(255 * t / 1000);
			else if (t < 4000)
				_alpha = 255;
			else if (t < 5000)
				_alpha = (uint8)(255 * (5000 - t) / 1000);
			else
				startLogo(now);
			break;
		case kLogoFilm: {
			const uint last = lastLogoFrame();
			const uint frame = std::min<uint>(_video.frameAtTime(t), last);
			_alpha = 255;
			if (!_video.decodeToFrame(frame)) {
				_failed = true;
				enter(kFinished, now);
			} else if (frame == last) {
				enter(_fullGame ? kLogoWait : kFilmFade, now);
			}
			break;
		}
		case kFilmFade:
			if (t < 1000) {
				_alpha = (uint8)(255 * (1000 - t) / 1000);
			} else {
				_alpha = 0;
				enter(kLogoWait, now);
			}
			break;
		case kLogoWait:
			if (!_audio->musicPlaying() || t >= 4000)
				startLogo(now);
			break;
		case kLogoAnimation:
			// The first animation steps every 40 ms and the others every 20 ms, each clamped to
			// its last frame. At t 7000 they show frames 174, 2 and none.
			for (uint i = 0; i < 3; i++) {
				const uint32 ms = i == 0 ? 40 : 20;
				_shown[i] = t < kLogoStarts[i] ? -1 : (int)std::min<uint32>((t - kLogoStarts[i]) / ms, kLogoFrames[i] - 1);
			}
			// The finished logo holds for 2 s and fades over 1 s, then waits for its music to end.
			if (t < kLogoEnd + 2000)
				_alpha = 255;
			else if (t < kLogoEnd + 3000)
				_alpha = (uint8)(255 * (kLogoEnd + 3000 - t) / 1000);
			else
				enter(kMusicWait, now);
			break;
		case kMusicWait:
			_alpha = 0;
			if (!_audio->musicPlaying())
				afterLogo(now);
			break;
		case kStoryIn:
			if (t < 500) {
				_alpha = (uint8)(255 * t / 500);
			} else {
				_alpha = 255;
				// Starting kStory at the exact end of the fade, not at now, keeps the 40 s story
				// time from drifting with late updates.
				enter(kStory, _stepStart + 500);
			}
			break;
		case kStory:
			_alpha = 255;
			if (t >= 40000) {
				_fadeDuration = 500;
				enter(kStoryOut, _stepStart + 40000);
			}
			break;
		case kStoryOut:
			if (t < _fadeDuration) {
				_alpha = (uint8)(255 * (_fadeDuration - t) / _fadeDuration);
			} else {
				_alpha = 0;
				enter(kFinished, now);
			}
			break;
		case kOpening:
			_opening.update(now);
			if (_opening.step() == DashwickOpening::kEnd || _opening.failed())
				enter(kFinished, now);
			break;
		default:
			_alpha = 0;
			break;
		}
		// A late update may cross several steps in one call. The loop ends once a step holds or
		// the intro has finished.
		if (_step == step || _step == kFinished)
			return;
	}
}

void DashwickIntro::draw() {
	if (_step == kOpening) {
		_opening.draw(_screen);
		return;
	}
	_screen.clear(0);
	if (_alpha == 0)
		return;
	switch (_step) {
	case kLogoCard:
		// The card is reapplied every frame because the screen was just cleared.
		applyDashwickPatch(_cardPatch, _screen, kViewportTop, 0);
		break;
	case kLogoFilm:
	case kFilmFade:
		_video.draw(_screen, Common::Rect(256, 234, 768, 534));
		break;
	case kLogoAnimation:
		for (uint i = 0; i < 3; i++)
			if (_shown[i] >= 0)
				_logo[i].draw(_screen, (uint)_shown[i], 0, kViewportTop);
		break;
	case kStoryIn:
	case kStory:
	case kStoryOut:
		_screen.blitFrom(_storyCard, Common::Point(0, kViewportTop));
		break;
	default:
		break;
	}
	if (_alpha != 255)
		dimDashwickViewport(_screen, _alpha, 255);
}

void DashwickIntro::skip(uint32 now) {
	// Before the animated logo, skipping jumps to it rather than ending the intro. Later steps,
	// the opening included, end at once with the music stopped.
	if (_step <= kLogoWait) {
		startLogo(now);
		update(now);
		return;
	}
	if (_step == kOpening)
		_opening.skip(now);
	_audio->stopMusic();
	_alpha = 0;
	enter(kFinished, now);
}

void DashwickIntro::skipSpeech(uint32 now) {
	if (_step == kOpening)
		_opening.skipSpeech(now);
}

} // namespace Velmora
