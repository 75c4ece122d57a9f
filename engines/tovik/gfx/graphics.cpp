// Screen layers and animation frames. Every primitive works on 320-byte rows;
// whatever a call asks to draw is clipped to the buffer it draws into.

#include "backend/system.h"
#include "common/debug.h"
#include "common/endian.h"
#include "common/textconsole.h"
#include "graphics/screen.h"

#include "tovik.h"

#include <cstring>

namespace Tovik {

namespace {

/** The part of `w` columns from column `x` that stays within a 320-wide row. */
int clipColumns(int x, int w) {
	// Example: x = 310 with w = 20 keeps 10 columns. A start outside the row, such as -1, keeps
	// none, so the whole row is dropped rather than trimmed.
	if (x < 0 || x >= kScreenWidth)
		return 0;
	return MIN(w, kScreenWidth - x);
}

// The blend modes of drawAnimRect treat palette indexes 0xC0-0xCF as hero pixels.
bool isHeroColor(uint8 c) {
	return c >= 0xC0 && c <= 0xCF;
}

} // namespace

void TovikEngine::flushScreenToBackend() {
	// _screenYOffset moves the picture down: with offset 20, layer rows 0-179 appear at screen
	// rows 20-199. An offset of 200 or more shows nothing.
	const int offset = CLIP<int>(_screenYOffset, 0, kScreenHeight);
	const int rows = kScreenHeight - offset;
	if (rows > 0)
		g_system->copyRectToScreen(_screenLayer, kScreenWidth, 0, offset, kScreenWidth, rows);
}

void TovikEngine::copyLayerToScreen(const Graphics::ManagedSurface &layer) {
	// Only 320-wide layers are copied, and at most the 144 room rows, into the top of the screen
	// layer.
	const int rows = MIN<int>(layer.h, kRoomHeight);
	if (layer.w != kScreenWidth || rows <= 0)
		return;
	memcpy(_screenLayer, layer.getPixels(), (size_t)rows * kScreenWidth);
	_screenLayerSurface.addDirtyRect(Common::Rect(0, 0, kScreenWidth, rows));
}

void TovikEngine::fillScreenRows(int y, int h, uint8 color) {
	// A negative height is fatal. Other heights are clipped to the layer: y = -5 with h = 10 fills
	// rows 0-4.
	if (h < 0)
		error("fillScreenRows() negative height %d", h);
	const int top = MAX(0, y), bottom = MIN(y + h, (int)_screenLayerSurface.h);
	if (top >= bottom)
		return;
	memset(_screenLayer + top * kScreenWidth, color, (size_t)(bottom - top) * kScreenWidth);
	_screenLayerSurface.addDirtyRect(Common::Rect(0, top, kScreenWidth, bottom));
}

void TovikEngine::copyArea(uint8 *dst, int dstOffset, int dstPitch, const uint8 *src, int srcPitch, int w, int h,
                           bool transparent) {
	// The destination is one of the engine's layers; rows outside it are dropped.
	int dstSize = 0;
	// The destination's size is known only when it is one of these layers. For any other buffer
	// dstSize stays 0 and the end of the buffer is not checked.
	const Graphics::ManagedSurface *layers[] = {&_screenLayerSurface, &_roomLayerSurface, &_roomMaskLayerSurface,
	                                            &_dialogueSaveLayerSurface, &_inventoryPanelLayerSurface,
	                                            &_inventoryImagesSurface, &_verbsPanelBitmapSurface,
	                                            &_inventoryPanelBitmapSurface, &_blendBufferSurface};
	for (const Graphics::ManagedSurface *layer : layers)
		if (dst == layer->getPixels())
			dstSize = layer->w * layer->h;
	for (int row = 0; row < h; row++) {
		const int start = dstOffset + row * dstPitch;
		// With a 320-byte pitch, columns are clipped at the end of the row: start 630 is column
		// 310, so 10 columns are copied. Other pitches copy the full w.
		int n = dstPitch == kScreenWidth ? clipColumns(start % kScreenWidth, w) : w;
		// A row that starts before the buffer or runs past its end is skipped whole.
		if (start < 0 || (dstSize && start + n > dstSize))
			continue;
		const uint8 *s = src + row * srcPitch;
		uint8 *d = dst + start;
		for (int i = 0; i < n; i++)
			if (!transparent || s[i])
				d[i] = s[i];
	}
}

void TovikEngine::drawAnimRect(int dstOffset, int srcOffset, int w, int h, bool updateRoom, AnimBlend blend) {
	// Blended rows pass through 100-byte rows of the blend buffer, so a blended width over 100 is
	// fatal.
	if (blend != kAnimBlendCopy && w > 100)
		error("drawAnimRect() blended rectangle of width %d", w);
	if (w <= 0 || h <= 0)
		return;
	// The source rectangle must lie within the 65,535-byte frames buffer. The sum is taken in 64
	// bits so a large w * h cannot overflow.
	if (srcOffset < 0 || (int64)srcOffset + (int64)w * h > kAnimFramesBufferSize) {
		warning("drawAnimRect() source %d (%d x %d) outside the animation data", srcOffset, w, h);
		return;
	}
	// This gives a non-negative column even for a negative offset: -10 maps to column 310.
	const int x0 = ((dstOffset % kScreenWidth) + kScreenWidth) % kScreenWidth;
	const int n = clipColumns(x0, w);
	for (int row = 0; row < h; row++) {
		const int start = dstOffset + row * kScreenWidth;
		if (start < 0 || start + n > kScreenWidth * kScreenHeight)
			continue;
		const uint8 *s = _animFramesBuffer + srcOffset + row * w;
		uint8 *d = _screenLayer + start;
		// Only the first 46,080 bytes, the room rows, have mask and room-layer data to blend
		// against.
		const bool inRoom = start + n <= kRoomSize;
		// Rows wrap modulo 100, but each row is copied out as soon as it is built, so reusing a
		// row overwrites nothing still needed.
		uint8 *blendRow = _blendBuffer + (row % 100) * 100;
		for (int i = 0; i < n; i++) {
			uint8 v = s[i];
			switch (blend) {
			case kAnimBlendLitHero:
			case kAnimBlendHiddenHero:
				// When a hero pixel lies over a mask area with a zOrder, the room background
				// replaces it, so the object covers the hero. Otherwise the lit mode darkens it by
				// the area's shade wherever a light value is set.
				if (isHeroColor(v) && inRoom) {
					const RoomObjectArea &a = _roomObjectAreas[_roomMaskLayer[start + i]];
					if (a.zOrder)
						v = _roomLayer[start + i];
					else if (blend == kAnimBlendLitHero && a.light)
						v = (uint8)(v - a.shade);
				}
				break;
			case kAnimBlendBehindHero:
			case kAnimBlendBehindHeroAndText:
				// A hero pixel already on screen stays on top. The text variant also keeps pixels
				// of colours 0xF0 and 0xF1.
				if (isHeroColor(d[i]) || (blend == kAnimBlendBehindHeroAndText && (d[i] == 0xF0 || d[i] == 0xF1)))
					v = d[i];
				break;
			default:
				break;
			}
			blendRow[i] = v;
		}
		memcpy(d, blendRow, n);
		// The room layer receives the raw source, not the blended row, so hero pixels never end up
		// in the background.
		if (updateRoom && inRoom)
			memcpy(_roomLayer + start, s, n);
	}
}

void TovikEngine::animateLitAnimFrames(int baseOffset, int firstFrame, int lastFrame, int frameSize, int w, int h,
                                       int dstOffset, int delayTicks, int soundFrame, int soundId) {
	if (w > 100)
		error("animateLitAnimFrames() frame width %d", w);
	// Frames run inclusively in either direction: 5 to 2 draws 5, 4, 3, 2. The sound plays once,
	// after its frame is drawn, and there is no wait after the last frame.
	const int step = lastFrame < firstFrame ? -1 : 1;
	for (int f = firstFrame;; f += step) {
		drawAnimRect(dstOffset, baseOffset + f * frameSize, w, h, false, kAnimBlendLitHero);
		if (f == soundFrame)
			playSound(soundId, 1);
		if (f == lastFrame || _quitRequested)
			break;
		waitForTimer(delayTicks, true, 0);
	}
}

const uint8 *TovikEngine::getAnimFrame(int baseOffset, int tableOffset, int frame) {
	if (frame < 1)
		error("getAnimFrame() invalid frame %d", frame);
	// The frame table holds 16-bit little-endian offsets that are 1-based from baseOffset.
	// Example: base 1000, table 10, frame 3 reads the entry at 1014. If that entry holds 50, the
	// frame starts at 1049.
	const int64 entryPos = (int64)baseOffset + tableOffset + 2 * (int64)(frame - 1);
	if (baseOffset < 0 || entryPos < 0 || entryPos + 2 > kAnimFramesBufferSize)
		error("getAnimFrame() frame %d lies outside the animation data", frame);
	const int64 pos = (int64)baseOffset + READ_LE_UINT16(_animFramesBuffer + entryPos) - 1;
	if (pos < 0 || pos >= kAnimFramesBufferSize)
		error("getAnimFrame() frame %d lies outside the animation data", frame);
	return _animFramesBuffer + pos;
}

void TovikEngine::decodeAnimFrame(const uint8 *src, uint8 *dst, bool transparent) {
	// Frames read from the animation buffer stop at its end; the destination
	// is the screen layer or another 320-wide layer of at least 144 rows.
	const bool inAnimBuffer = src >= _animFramesBuffer && src <= _animFramesBuffer + kAnimFramesBufferSize;
	// Sources outside the animation buffer get an effectively unlimited size.
	const int size = inAnimBuffer ? (int)(_animFramesBuffer + kAnimFramesBufferSize - src) : 0x7FFFFFFF / 2;
	decodeAnimFrameBounded(src, size, dst, transparent);
}

void TovikEngine::decodeAnimFrameBounded(const uint8 *src, int size, uint8 *dst, bool transparent) {
	const uint8 *end = src + MAX(0, size);
	// The screen layer has 200 rows; any other destination is assumed to have the 144 room rows.
	const int dstRows = dst == _screenLayer ? kScreenHeight : kRoomHeight;
	auto need = [&](int n) { return end - src >= n; };
	// Format: a start row and a row count, each 16-bit little-endian. Every row then has a chunk
	// count followed by chunks of a skip byte and a length byte. A length with its top bit set is
	// a run of 256 - length copies of one byte, so 0xFD repeats 3 times; any other length is that
	// many literal bytes.
	if (!need(4))
		return;
	const int y0 = READ_LE_UINT16(src), rows = READ_LE_UINT16(src + 2);
	src += 4;
	for (int r = 0; r < rows; r++) {
		if (!need(1))
			return;
		const int chunks = *src++;
		const int y = y0 + r;
		int x = 0;
		for (int c = 0; c < chunks; c++) {
			if (!need(2))
				return;
			x += src[0];
			const uint8 length = src[1];
			src += 2;
			const bool run = length & 0x80;
			const int count = run ? 256 - length : length;
			if (!need(run ? 1 : count))
				return;
			for (int i = 0; i < count; i++) {
				const uint8 v = run ? src[0] : src[i];
				const int px = x + i;
				// Pixels past the right or bottom edge are dropped, but their source bytes are
				// still consumed.
				if (y >= dstRows || px >= kScreenWidth)
					continue;
				uint8 &d = dst[y * kScreenWidth + px];
				// In transparent mode, pixels that already hold either dialogue colour are kept,
				// so drawn text survives the frame.
				if (transparent && (d == _dialogueColors[0] || d == _dialogueColors[1]))
					continue;
				d = v;
			}
			src += run ? 1 : count;
			x += count;
		}
	}
}

void TovikEngine::updateTovikIdleAnimation(int frame) {
	const WalkData &wd = heroStep();
	// This draws only at full scale 50 and while no dialogue text runs. It sets one or two single
	// pixels on row 4 of the 30-wide hero sprite, whose left edge is x - 15.
	if (wd.scale != 50 || _gameState.dialogueTextRunning)
		return;
	const int x0 = wd.x - 15;
	if (x0 <= 0)
		return;
	const int originRow = wd.y - wd.scaledHeight + 1;
	const uint8 color = frame == 0 ? 0xC4 : 0xC3;
	int columns[2];
	int count = 0;
	// The pixel columns depend on facing: toward the viewer 13 and 16, left 11, right 18. Facing
	// away draws nothing.
	switch (wd.facing) {
	case 3:
		columns[count++] = 13;
		columns[count++] = 16;
		break;
	case 4:
		columns[count++] = 11;
		break;
	case 2:
		columns[count++] = 18;
		break;
	default:
		break;
	}
	for (int i = 0; i < count; i++) {
		const int x = x0 + columns[i], y = originRow + 4;
		if (x < 0 || x >= kScreenWidth || y < 0 || y >= kRoomHeight)
			continue;
		const int offset = y * kScreenWidth + x;
		const RoomObjectArea &a = _roomObjectAreas[_roomMaskLayer[offset]];
		// Skipped where the mask area's zOrder is at least the hero's y, because that object
		// covers the hero there.
		if (a.zOrder >= wd.y)
			continue;
		uint8 c = color;
		// With light mode 1, a hero whose y is no greater than the area's light limit is darkened
		// by the area's shade, as the hero blend does.
		if (_gameState.enableLight == 1 && wd.y <= a.light)
			c = (uint8)(c - a.shade);
		_screenLayer[offset] = c;
	}
}

} // namespace Tovik
