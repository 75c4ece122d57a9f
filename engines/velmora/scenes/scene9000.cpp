/*
 * Plays the intro from archive I00 as four chunk pairs: chunk 2p holds a palette and chunk 2p + 1
 * a 21-frame sprite strip. Each pair starts from black, runs its strip forward while fading in,
 * holds four seconds, then runs the strip backward while fading out. Only when all four pairs ran
 * uninterrupted does it wait for the intro music to end.
 */
#include "scenes/scene9000.h"

#include "chunk_image.h"
#include "velmora.h"

#include <algorithm>

namespace Velmora {

namespace {

const char *const kArchive = "RESOURCE.I00";
const uint32 kPairCount = 4;
const uint16 kSpriteFrames = 21;
const uint16 kLastSpriteFrame = kSpriteFrames - 1;
const uint32 kStepMillis = 50;
const uint32 kHoldSeconds = 4;
const uint32 kHoldStepMillis = 1000;
const uint32 kMusicPollMillis = 10;
const uint8 kFadeStep = 3;
const int kFadeTop = 63;
/** Entries 0 to 254; entry 255 stays black. */
const uint32 kFadedComponents = 765;

} // namespace

Scene9000::Scene9000(VelmoraEngine *engine)
    : PresentationScene(engine, "intro scene 9000", kPresentationBufferBytes, 0) {
	_fadeTargetPalette.resize(kPresentationPaletteBytes, 0);
	_background.resize(kPresentationBufferBytes);
}

bool Scene9000::play() {
	if (!openArchive(kArchive) || !validateChunkRange(0, 2 * kPairCount - 1))
		return false;
	_music.playIntroMusic();
	bool allRan = true;
	// A pair ended by a key only sets allRan to false, and the next pair still plays; only a stop
	// or a quit ends the loop.
	for (uint32 pair = 0; pair < kPairCount && !_stopRequested && !hostWantsToLeave(); pair++) {
		if (!loadFixedChunk(2 * pair, _fadeTargetPalette, kPresentationPaletteBytes) ||
		    !loadVariableChunk(2 * pair + 1, _spriteChunk)) {
			_music.stop();
			return false;
		}
		_fadeTargetPalette.resize(kPresentationPaletteBytes, 0);
		std::fill(_palette.begin(), _palette.end(), 0);
		_background.clear(0);
		_sceneBuffer.clear(0);
		if (!runChunk()) {
			allRan = false;
			if (pair == kPairCount - 1)
				break;
		}
	}
	if (allRan) {
		while (_music.isPlaying() && !_stopRequested && !hostWantsToLeave()) {
			if (delay(kMusicPollMillis, true))
				break;
		}
	}
	_music.stop();
	std::fill(_palette.begin(), _palette.end(), 0);
	presentFrame();
	return true;
}

void Scene9000::drawSpriteFrame(uint16 frame) {
	Graphics::Surface &target = _sceneBuffer.surface.rawSurface();
	restoreSpriteBackground(_spriteChunk, 0, 0, kSpriteFrames, frame, _background.surface.rawSurface(), target, 0);
	drawStripSpriteFrame(_spriteChunk, 0, 0, kSpriteFrames, frame, target, 0);
}

// Each pass moves every component whose target is at least the threshold by 3. The threshold walks
// from 63 down to 0 when fading in and from 0 up to 63 when fading out, 22 passes either way; the
// pass at the last threshold returns true. Fading in, a target of 30 joins at threshold 30 (the
// 12th pass), and its 11 passes of 3 reach 30 through the clamp, as 63 does over 21 passes.
bool Scene9000::fadeStep(int &threshold, bool in) {
	for (uint32 i = 0; i < kFadedComponents; i++) {
		if (_fadeTargetPalette[i] < threshold)
			continue;
		_palette[i] = in ? (byte)std::min<int>(_palette[i] + kFadeStep, _fadeTargetPalette[i])
		                 : (byte)std::max<int>(_palette[i] - kFadeStep, 0);
	}
	if (threshold == (in ? 0 : kFadeTop))
		return true;
	threshold = in ? std::max(threshold - kFadeStep, 0) : std::min(threshold + kFadeStep, kFadeTop);
	return false;
}

// Returns true when the pair ran to its end or a stop or quit ended it, and false when a key or
// event interrupted it. The forward part draws frames 0 to 20 but lasts 22 steps of 50 ms, the
// length of the fade. The backward part draws frames 19 down to 0.
bool Scene9000::runChunk() {
	uint16 counter = 0;
	int threshold = kFadeTop;
	bool faded = false;
	presentFrame();

	while (counter <= kLastSpriteFrame || !faded) {
		if (_stopRequested || hostWantsToLeave())
			return true;
		if (pollEvents(true))
			return false;
		if (counter <= kLastSpriteFrame) {
			counter++;
			drawSpriteFrame(counter - 1);
		}
		if (!faded)
			faded = fadeStep(threshold, true);
		presentFrame();
		if (delay(kStepMillis, true))
			return false;
	}

	for (uint32 second = 0; second < kHoldSeconds; second++) {
		if (_stopRequested || hostWantsToLeave())
			return true;
		if (delay(kHoldStepMillis, true))
			return false;
	}

	threshold = 0;
	faded = false;
	for (;;) {
		if (_stopRequested || hostWantsToLeave())
			return true;
		if (pollEvents(true))
			return false;
		if (counter > 1) {
			counter--;
			drawSpriteFrame(counter - 1);
		}
		if (!faded)
			faded = fadeStep(threshold, false);
		presentFrame();
		if (delay(kStepMillis, true))
			return false;
		if (counter == 1 && faded)
			return true;
	}
}

} // namespace Velmora
