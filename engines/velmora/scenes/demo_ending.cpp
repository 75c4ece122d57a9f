/*
 * Plays the Spanish demo's ending. playSpanishDemoEnding stores the gameplay state, music archive,
 * save permission and cursor mode, then starts the ending cue. It runs the montage segments and
 * then DemoEndCard, and afterwards restores what it stored. The card fades colours 1 to 199 and
 * then 200 to 255 in from black. It then flickers colours 213 to 255 every 40 ms and finally fades
 * or cuts to black. Its pollEvents override sets _stopRequested.
 */
#include "scenes/demo_ending.h"

#include "backend/system.h"
#include "common/events.h"

#include "gameplay_state.h"
#include "scenes/demo_montage_scene.h"
#include "scenes/intro_scenes.h"
#include "velmora.h"

#include <algorithm>

namespace Velmora {

namespace {

const char *const kCardArchive = "RESOURCE.I00";
const char *const kCardSoundBank = "RESOURCE.S0D";
const char *const kEndingMusicArchive = "RESOURCE.M09";
const uint32 kPictureChunk = 8;
const uint32 kPaletteChunk = 9;
const uint16 kEndingCue = 12;
const uint8 kFullVolume = 100;
const uint8 kFlickerVolume = 50;

const uint32 kLowerColoursFirst = 3;   ///< colours 1..199
const uint32 kUpperColoursFirst = 600; ///< colours 200..255
const uint32 kFlickerFirst = 639;      ///< colours 213..255
const uint32 kFadeStepMillis = 20;
const uint32 kFlickerCycleMillis = 40;
const uint8 kLevelTop = 7;
const int kFadeSteps = 63;

} // namespace

// The light starts at level 3, going down with a run of 3. The first three cycles therefore dim it
// to level 0, and the fourth turns it upward.
DemoEndCard::DemoEndCard(VelmoraEngine *engine)
    : PresentationScene(engine, "demo end card", kPresentationBufferBytes, kPresentationBufferBytes),
      _random("demo_end_card"), _level(3), _upward(false), _runLength(3), _silenceMillis(0) {
	_soundPlayer.setArchive(Common::Path(kCardSoundBank));
}

DemoEndCard::~DemoEndCard() {
	_soundPlayer.stop();
}

// Quit and return-to-launcher end the card even when it is not skippable. Key repeats are ignored.
// Polling stops at the first event that ends the card, leaving any later events queued.
bool DemoEndCard::pollEvents(bool skippable) {
	Common::EventManager *events = g_system->getEventManager();
	Common::Event event;
	while (events->pollEvent(event)) {
		switch (event.type) {
		case Common::EVENT_QUIT:
		case Common::EVENT_RETURN_TO_LAUNCHER:
			_engine->quitGame();
			return true;
		case Common::EVENT_KEYDOWN:
			if (skippable && !event.kbdRepeat) {
				_stopRequested = true;
				return true;
			}
			break;
		case Common::EVENT_LBUTTONDOWN:
		case Common::EVENT_RBUTTONDOWN:
			if (skippable) {
				_stopRequested = true;
				return true;
			}
			break;
		default:
			break;
		}
	}
	return false;
}

// Thresholds run from 63 down to 1, and a byte rises by one on each threshold at or below its
// target. A byte starting at 0 therefore gets exactly target increments; a target of 40 rises on
// the last 40 passes.
bool DemoEndCard::fadeIn(uint32 first, uint32 end) {
	for (int threshold = kFadeSteps; threshold >= 1; threshold--) {
		if (leaving())
			return false;
		for (uint32 i = first; i < end; i++)
			if (_targetPalette[i] >= threshold)
				_palette[i]++;
		presentFrame(0, 0);
		if (delay(kFadeStepMillis, true))
			return false;
	}
	return true;
}

// getRandomNumber(7) gives a run of 0 to 7 cycles; a run of 0 turns the direction again on the
// next cycle.
void DemoEndCard::drawNewRun() {
	_runLength = (uint8)_random.getRandomNumber(7);
	_soundPlayer.playSample(kFlickerSample, kFlickerVolume, false);
}

void DemoEndCard::flickerCycle() {
	if (_level == kLevelTop && _upward) {
		_upward = false;
		drawNewRun();
	} else if (_level == 0 && !_upward) {
		_upward = true;
		drawNewRun();
	} else if (_runLength == 0) {
		_upward = !_upward;
		drawNewRun();
	} else {
		for (uint32 i = kFlickerFirst; i < kPresentationPaletteBytes; i++) {
			if (_upward)
				_palette[i] = (byte)std::min(_palette[i] + 1, 63);
			else if (_palette[i] > 0)
				_palette[i]--;
		}
		_level = (uint8)(_upward ? _level + 1 : _level - 1);
		_runLength--;
	}
}

// Each of the 63 passes lowers every non-zero byte by one, enough to bring any 6-bit value to 0.
// The delay's result is ignored, so only a quit stops the fade early.
void DemoEndCard::fadeOut() {
	for (int step = 0; step < kFadeSteps && !_engine->shouldQuit(); step++) {
		for (byte &b : _palette)
			if (b)
				b--;
		presentFrame(0, 0);
		delay(kFadeStepMillis, false);
	}
}

bool DemoEndCard::play() {
	_targetPalette.clear();
	_targetPalette.resize(kPresentationPaletteBytes, 0);
	if (!openArchive(kCardArchive) || !loadFixedChunk(kPictureChunk, _sceneBuffer, kPresentationBufferBytes) ||
	    !loadFixedChunk(kPaletteChunk, _targetPalette, kPresentationPaletteBytes))
		return false;
	_targetPalette.resize(kPresentationPaletteBytes, 0);
	std::fill(_palette.begin(), _palette.end(), 0);

	// Colour 0 (bytes 0 to 2) is never faded in, so it stays black. The upper colours fade only
	// when the lower fade ran to its end without a skip.
	if (fadeIn(kLowerColoursFirst, kUpperColoursFirst) && !_stopRequested)
		fadeIn(kUpperColoursFirst, kPresentationPaletteBytes);
	_soundPlayer.playSample(kFlickerSample, kFlickerVolume, false);
	while (!leaving()) {
		flickerCycle();
		presentFrame(0, 0);
		if (delay(kFlickerCycleMillis, true))
			break;
		// Silence is added up only over cycles in which the ending music is stopped, and it is
		// never reset. The 20-second limit is therefore reached after 500 such 40-ms cycles.
		if (!_engine->gameplayMusic().isPlaying()) {
			_silenceMillis += kFlickerCycleMillis;
			if (_silenceMillis >= kSilenceLimitMillis)
				break;
		}
	}
	_soundPlayer.stop();

	if (_stopRequested) {
		std::fill(_palette.begin(), _palette.end(), 0);
		presentFrame(0, 0);
	} else {
		fadeOut();
	}
	return true;
}

// --- The whole ending ---------------------------------------------------------------------

namespace {

/** Plays the montage; false when a room could not be loaded. */
bool playDemoMontage(VelmoraEngine *vm) {
	for (uint16 segment : kDemoMontageSegments) {
		if (vm->shouldQuit())
			break;
		DemoMontageScene scene(vm, segment);
		if (!scene.play())
			return false;
		if (scene.skipRequested() || vm->leaveCurrentFlowRequested())
			break;
	}
	return true;
}

} // namespace

bool playSpanishDemoEnding(VelmoraEngine *vm, bool endCardOnly) {
	if (!vm->isDemo() || vm->getLanguage() != Common::ES_ESP)
		return false;

	// These copies are taken before anything is changed. Setting gameplay state 0 below blocks
	// loading through canLoadGameStateCurrently, and clearing the menu flag blocks saving.
	const GameplayState savedState = vm->gameplayState();
	MusicPlayer &music = vm->gameplayMusic();
	const Common::Path savedArchive = music.archive();
	const bool savedSaveAllowed = vm->inGameplayMenu();
	const bool wasInteractive = vm->cursor().isInteractive();

	vm->setInGameplayMenu(false);
	vm->cursor().leaveInteractiveMode();
	vm->gameplayState().gameplayState = 0;
	music.stop();
	music.setArchive(Common::Path(kEndingMusicArchive));
	music.playMusicCue(kEndingCue, kFullVolume, false);

	bool result = endCardOnly || playDemoMontage(vm);
	if (result) {
		if (!vm->shouldQuit() && !vm->leaveCurrentFlowRequested()) {
			DemoEndCard card(vm);
			card.soundPlayer().setArchive(Common::Path(kCardSoundBank));
			result = card.play();
		}
	}

	music.stop();
	music.setArchive(savedArchive);
	// When leaving the current flow was requested, the state left by that request is kept instead
	// of the copy.
	if (!vm->leaveCurrentFlowRequested())
		vm->gameplayState() = savedState;
	vm->setInGameplayMenu(savedSaveAllowed);
	if (wasInteractive)
		vm->cursor().enterInteractiveMode();
	return result;
}

} // namespace Velmora
