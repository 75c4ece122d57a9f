/*
 * Plays a picture taller than the screen. Chunk 0 fills the scene buffer, and every reveal,
 * curtain and overlay write is shifted down by _rowOffset, which starts at row 460. A first
 * curtain clears whatever the buffer held, then the shifted window is revealed from black and six
 * timed overlay chunks are stamped in over about six seconds. A 13 second hold follows, scrolling
 * _rowOffset to 0 while two idle sprites swing and blink, and a final curtain clears the picture.
 * guard polls input, so each check can consume an event that ends a phase. The music cue keeps
 * playing after play returns; only stopAudio stops it.
 */
#include "scenes/scene9120.h"

#include "chunk_archive.h"
#include "chunk_image.h"
#include "velmora.h"

#include <algorithm>
#include <cstring>

namespace Velmora {

namespace {

const char *const kArchive = "RESOURCE.I12";
const uint32 kLastChunk = 9;
const uint32 kFirstArenaChunk = 2;
const uint16 kStartRow = 460;
const uint8 kCurtainThickness = 20;
const uint32 kCurtainCentreInset = 220;

const uint16 kMusicCue = 12;
const uint8 kVolume = 100;
const uint16 kStampEffect = 26;

const uint32 kTickMillis = 16;
const uint16 kLastTick = 384;
const uint32 kWaitMillis = 10;
const uint32 kOverlayRowShift = 10;

struct Stamp {
	uint16 tick;
	bool sound;
	uint8 slot;
};
// Stamps fire on overlay ticks. Ticks 80, 116 and 153 play effect 26 and draw slots 2, 4 and 6;
// five ticks later, slots 3, 5 and 7 follow without sound.
const Stamp kStamps[] = {{80, true, 2}, {85, false, 3}, {116, true, 4}, {121, false, 5}, {153, true, 6}, {158, false, 7}};

const uint32 kHoldMillis = 13000;
const uint32 kScrollMillis = 50;
const uint16 kScrollRows = 4;
const uint32 kIdleMillis = 60;
const uint32 kSwingSlot = 8;
const uint16 kSwingSpriteFrames = 10;
const uint8 kSwingFirstFrame = 5;
const uint8 kSwingFrames = 5;
const uint32 kBlinkSlot = 9;
const uint16 kBlinkSpriteFrames = 3;

} // namespace

Scene9120::Scene9120(VelmoraEngine *engine)
    : PresentationScene(engine, "Scene 9120", kPictureBytes, kPresentationBufferBytes),
      _music(&engine->presentationMusic()), _random("velmora_scene9120"), _overlayTimer(0), _scrollTimer(0),
      _swingTimer(0), _blinkTimer(0), _xOffset(0), _rowOffset(0), _swingStepsLeft(0), _swingFrame(0),
      _swingDirection(1), _blinkPhase(0), _blinkFrame(0), _needsPresent(false) {
	_loadedPalette.resize(kPresentationPaletteBytes, 0);
	// _background later receives a one-screen snapshot of the picture's top rows, which the idle
	// sprites restore from.
	_background.resize(kPresentationBufferBytes);
}

void Scene9120::stopAudio() {
	_music->stop();
	_soundBank.stop();
}

bool Scene9120::guard() {
	// pollEvents(true) runs on every check, so guard also pumps input and can end a phase on an
	// event.
	return _stopRequested || hostWantsToLeave() || pollEvents(true);
}

bool Scene9120::loadResourceI12Assets() {
	if (!openArchive(kArchive))
		return false;
	for (uint32 chunk = 0; chunk <= kLastChunk; chunk++) {
		if (!_resources.validateChunk(kArchive, _sceneName, chunk))
			return false;
	}
	if (!loadFixedChunk(0, _sceneBuffer, kPictureBytes) ||
	    !loadFixedChunk(1, _loadedPalette, kPresentationPaletteBytes))
		return false;
	_loadedPalette.resize(kPresentationPaletteBytes, 0);
	if (!loadArenaChunkRange(kFirstArenaChunk, kLastChunk))
		return false;
	_xOffset = 0;
	// The hold phase scrolls this starting row of 460 down to 0.
	_rowOffset = kStartRow;
	_swingStepsLeft = 0;
	_swingFrame = 0;
	_swingDirection = 1;
	_blinkPhase = 0;
	_blinkFrame = 0;
	_needsPresent = false;
	return true;
}

void Scene9120::clearViewportCurtainBand(uint32 inset) {
	forEachBandRun(inset, kCurtainThickness, 0,
	               [&](int row, int x, int count) { clearSceneFramebufferRun(row + _rowOffset, x, count); });
}

void Scene9120::revealSavedViewportCurtainBand(uint32 inset, uint8 thickness) {
	if (_sceneBuffer.empty() || _savedFramebuffer.empty())
		return;
	forEachBandRun(inset, thickness, 0, [&](int row, int x, int count) {
		// from addresses the screen-sized saved copy by band row; to is the same spot shifted down
		// by _rowOffset in the picture. Runs outside the row width or either buffer are skipped.
		const uint64 from = (uint64)row * kIndexedBufferWidth + x;
		const uint64 to = from + (uint64)_rowOffset * kIndexedBufferWidth;
		if (x < 0 || x + count > (int)kIndexedBufferWidth || !rangeFits(from, count, _savedFramebuffer.byteSize) ||
		    !rangeFits(to, count, _sceneBuffer.byteSize))
			return;
		memcpy(_sceneBuffer[(uint32)to], _savedFramebuffer[(uint32)from], count);
	});
}

void Scene9120::drawTimedOverlayChunk(uint32 slot) {
	const Common::Array<byte> &arena = _resources.arena;
	uint64 at = _resources.slotOffset(slot);
	if (!rangeFits(at, 2, arena.size()))
		return;
	// The slot data is a little-endian record count, then for each record a 32-bit position (x in
	// the low 16 bits, row in the high 16), a 16-bit length and that many pixel bytes.
	const uint32 count = arena[at] | (arena[at + 1] << 8);
	at += 2;
	for (uint32 record = 0; record < count; record++) {
		if (!rangeFits(at, 6, arena.size()))
			return;
		const uint32 position = arena[at] | (arena[at + 1] << 8) | (arena[at + 2] << 16) | ((uint32)arena[at + 3] << 24);
		const uint32 length = arena[at + 4] | (arena[at + 5] << 8);
		at += 6;
		// A truncated record ends the chunk. A run that falls outside the scene buffer is skipped,
		// but its bytes are still stepped over.
		if (!rangeFits(at, length, arena.size()))
			return;
		const uint64 x = position & 0xFFFF;
		// Rows are shifted by _rowOffset plus 10. For example, position 0x00050020 with _rowOffset
		// 460 writes at x 32, row 475.
		const uint64 row = (position >> 16) + _rowOffset + kOverlayRowShift;
		const uint64 dest = row * kIndexedBufferWidth + x;
		if (rangeFits(dest, length, _sceneBuffer.byteSize))
			memcpy(_sceneBuffer[(uint32)dest], &arena[at], length);
		at += length;
	}
	presentFrame();
}

void Scene9120::closingCurtain() {
	// Clears 12 bands, from the outer edge (inset 0) to the centre (inset 220).
	for (uint32 inset = 0; inset <= kCurtainCentreInset; inset += kCurtainThickness) {
		if (guard())
			return;
		clearViewportCurtainBand(inset);
		presentFrame();
	}
}

bool Scene9120::play() {
	// This curtain and blackout run before loading, with _rowOffset still 0.
	closingCurtain();
	std::fill(_palette.begin(), _palette.end(), 0);
	presentFrame();
	if (_stopRequested || hostWantsToLeave())
		return true;
	if (!loadResourceI12Assets())
		return false;

	// The window rows starting at row 460 are moved into the saved copy and blanked, so the reveal
	// uncovers them band by band. The blank frame is presented before the palette is set.
	const uint32 windowStart = (uint32)_rowOffset * kIndexedBufferWidth;
	if (rangeFits(windowStart, kPresentationBufferBytes, _sceneBuffer.byteSize)) {
		memcpy(_savedFramebuffer.data(), _sceneBuffer[windowStart], kPresentationBufferBytes);
		memset(_sceneBuffer[windowStart], 0, kPresentationBufferBytes);
	}
	presentFrame();
	_palette = _loadedPalette;
	presentFrame();
	if (!_music->isPlaying())
		_music->playMusicCue(kMusicCue, kVolume, false);

	if (!_stopRequested) {
		for (int inset = kCurtainCentreInset; inset >= 0; inset -= kCurtainThickness) {
			if (guard())
				break;
			revealSavedViewportCurtainBand((uint32)inset, kCurtainThickness);
			presentFrame();
		}
		if (!_stopRequested && !hostWantsToLeave())
			runTimedOverlayPhase();
		if (!_stopRequested && !hostWantsToLeave()) {
			// The snapshot is taken after the overlays; drawIdleSprite restores from it under each
			// sprite frame.
			memcpy(_background.data(), _sceneBuffer.data(), kPresentationBufferBytes);
			runHoldScrollAndIdlePhase();
		}
		if (!_stopRequested && !hostWantsToLeave())
			closingCurtain();
	}
	// Only the sound bank stops here. _rowOffset returns to 0 for the final black frame.
	std::fill(_palette.begin(), _palette.end(), 0);
	_rowOffset = 0;
	presentFrame();
	_soundBank.stop();
	return true;
}

void Scene9120::runTimedOverlayPhase() {
	// Starting at 16 makes the first pass tick to 1 at once. With 10 ms waits against a 16 ms
	// tick, at most one tick falls due per pass, so no stamp is skipped. The phase ends once tick
	// passes 384, after roughly 6.2 seconds.
	_overlayTimer = kTickMillis;
	uint16 tick = 0;
	for (;;) {
		if (guard())
			return;
		if (_overlayTimer > kTickMillis - 1) {
			tick++;
			_overlayTimer %= kTickMillis;
			for (const Stamp &stamp : kStamps) {
				if (stamp.tick != tick)
					continue;
				if (stamp.sound)
					_soundBank.playSample(kStampEffect, kVolume, false);
				drawTimedOverlayChunk(stamp.slot);
			}
		}
		if (tick > kLastTick)
			return;
		if (delay(kWaitMillis, true))
			return;
		_overlayTimer += kWaitMillis;
	}
}

void Scene9120::drawIdleSprite(uint32 slot, uint16 frames, uint16 frame) {
	Graphics::Surface &target = _sceneBuffer.surface.rawSurface();
	const uint32 offset = _resources.slotOffset(slot);
	// The background is painted back under the sprite before the new frame is drawn, so the old
	// frame leaves no pixels behind.
	restoreSpriteBackground(_resources.arena, offset, 0, frames, frame, _background.surface.rawSurface(), target, 0);
	drawStripSpriteFrame(_resources.arena, offset, 0, frames, frame, target, 0);
}

void Scene9120::runHoldScrollAndIdlePhase() {
	// All three timers start full, so the first pass scrolls, plans a swing and checks the blink
	// at once.
	_scrollTimer = kScrollMillis;
	_swingTimer = kIdleMillis;
	_blinkTimer = kIdleMillis;
	uint32 elapsed = 0;
	for (;;) {
		if (guard())
			return;
		if (_scrollTimer >= kScrollMillis) {
			_scrollTimer %= kScrollMillis;
			if (_rowOffset != 0) {
				// Moves up 4 rows every 50 ms; from 460 it reaches 0 after 115 steps, about 5.75 s
				// into the hold. Offsets of 3 or less snap to 0 so the unsigned value cannot wrap.
				_rowOffset = _rowOffset <= 3 ? 0 : _rowOffset - kScrollRows;
				_needsPresent = true;
			}
		}
		if (_swingTimer >= kIdleMillis) {
			_swingTimer %= kIdleMillis;
			// A planning tick draws nothing and picks 2 to 5 steps in a random direction. Each
			// later tick moves the frame within 0 to 4 with wrapping and draws sprite frame 5 to
			// 9. For example, stepping back from frame 0 gives 4, which is sprite frame 9.
			if (_swingStepsLeft == 0) {
				_swingStepsLeft = (uint8)(2 + _random.getRandomNumber(3));
				_swingDirection = _random.getRandomNumber(1) ? 1 : -1;
			} else {
				_swingFrame = (uint8)((_swingFrame + kSwingFrames + _swingDirection) % kSwingFrames);
				_swingStepsLeft--;
				drawIdleSprite(kSwingSlot, kSwingSpriteFrames, (uint16)(_swingFrame + kSwingFirstFrame));
				if (_rowOffset == 0)
					_needsPresent = true;
			}
		}
		if (_blinkTimer >= kIdleMillis) {
			_blinkTimer %= kIdleMillis;
			bool shown = true;
			// A blink shows frames 1, 2, 1 and then 0 on four successive 60 ms ticks. While idle,
			// each tick starts a blink with a 1 in 25 chance and otherwise draws nothing.
			switch (_blinkPhase) {
			case 3:
				_blinkFrame = 0;
				_blinkPhase = 0;
				break;
			case 2:
				_blinkFrame = 1;
				_blinkPhase = 3;
				break;
			case 1:
				_blinkFrame = 2;
				_blinkPhase = 2;
				break;
			default:
				shown = _random.getRandomNumber(24) == 0;
				if (shown) {
					_blinkFrame = 1;
					_blinkPhase = 1;
				}
				break;
			}
			if (shown) {
				drawIdleSprite(kBlinkSlot, kBlinkSpriteFrames, _blinkFrame);
				if (_rowOffset == 0)
					presentFrame();
			}
		}
		if (_needsPresent) {
			presentFrame();
			_needsPresent = false;
		}
		// The last wait is shortened so elapsed lands exactly on 13000 ms. The timers keep only
		// their remainder, so a long gap fires each of them at most once.
		const uint32 step = MIN(kWaitMillis, kHoldMillis - elapsed);
		if (delay(step, true))
			return;
		elapsed += step;
		_scrollTimer += step;
		_swingTimer += step;
		_blinkTimer += step;
		if (elapsed >= kHoldMillis)
			return;
	}
}

} // namespace Velmora
