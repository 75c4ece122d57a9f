#include "graphics/sega_renderer.h"

#include "common/textconsole.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace Graphics {

namespace {

// Table locations keep only the address bits the hardware decodes.
constexpr uint16 kPlaneTableMask = 0xE000;
constexpr uint16 kSpriteTableMask = 0xFE00;
constexpr uint16 kHScrollTableMask = 0xFC00;

// Attribute word fields (name tables and sprites).
constexpr uint16 kAttrPriority = 0x8000;
constexpr uint16 kAttrVFlip = 0x1000;
constexpr uint16 kAttrHFlip = 0x0800;
constexpr uint16 kAttrTile = 0x07FF;

constexpr int kTileBytes = 32;
constexpr int kScrollMask = 0x3FF;
/** Sprite positions are offset by 128 so that sprites can start off screen. */
constexpr int kSpriteOrigin = 128;

/** The line pixel for 4-bit index `index` of an attribute word (index not 0). */
inline uint8 attrPixel(uint16 attr, int index) {
	return (uint8)(((attr >> 9) & 0x30) | index | ((attr & kAttrPriority) ? 0x40 : 0));
}

/** The four bytes (eight pixels) of row `row` of tile `tile`, as one word, left pixel in the top nibble. */
inline uint32 tileRow(const uint8 *vram, uint32 tile, int row) {
	const uint32 addr = (tile * kTileBytes + (uint32)row * 4) & 0xFFFC;
	return (uint32)vram[addr] << 24 | (uint32)vram[addr + 1] << 16 | (uint32)vram[addr + 2] << 8 | vram[addr + 3];
}

/** Pixel `column` (0 = left) of a tile row, mirrored when `hflip`. */
inline int rowPixel(uint32 bits, int column, bool hflip) {
	const int shift = hflip ? column * 4 : 28 - column * 4;
	return (int)(bits >> shift) & 0xF;
}

} // namespace

SegaRenderer::SegaRenderer(const PixelFormat *format) {
	if (format)
		_format = *format;
	if (_format.bytesPerPixel != 2 && _format.bytesPerPixel != 4) {
		warning("SegaRenderer: %d-byte pixels are not supported, drawing 4-byte pixels", _format.bytesPerPixel);
		_format = PixelFormat::createFormatXRGB8888();
	}
	memset(_vram, 0, sizeof(_vram));
	memset(_vsram, 0, sizeof(_vsram));
	std::fill(_colors, _colors + kColors, _format.RGBToColor(0, 0, 0));
	updateOutputSize();
}

void SegaRenderer::setResolution(int w, int h) {
	if (w != kScreenW || h != kScreenH)
		warning("SegaRenderer: only %d x %d is drawn, not %d x %d", kScreenW, kScreenH, w, h);
}

void SegaRenderer::setAspectRatioCorrection(double x, double y) {
	_aspectX = x;
	_aspectY = y;
	// The frame being drawn was sized by the caller for the old output: a
	// change from the raster handler waits until render() has finished it.
	if (_drawingFrame)
		_outputSizePending = true;
	else
		updateOutputSize();
}

void SegaRenderer::updateOutputSize() {
	_outputSizePending = false;
	// Stretches are limited to 4 × 4 so that the output stays a sane size.
	_realW = kScreenW;
	_realH = kScreenH;
	if (_aspectX >= 1.0 && _aspectY >= 1.0 && _aspectX <= 4.0 && _aspectY <= 4.0) {
		_realH = (int)std::floor(kScreenH * _aspectY);
		_realW = (int)std::floor(_realH * _aspectX);
		_realW = std::clamp(_realW, kScreenW, kScreenW * 4);
	}
	_rowBuffer.assign((size_t)_realW, 0);
	_columnMap.resize((size_t)_realW);
	for (int x = 0; x < _realW; x++)
		_columnMap[(size_t)x] = (uint16)(x * kScreenW / _realW);
	// Output row y shows source line y × 224 / height.
	for (int line = 0; line <= kScreenH; line++)
		_firstRow[(size_t)line] = (line * _realH + kScreenH - 1) / kScreenH;
}

void SegaRenderer::getRealResolution(int &w, int &h) const {
	w = _realW;
	h = _realH;
}

void SegaRenderer::setupPlaneAB(int w, int h) {
	const auto validSide = [](int pixels) { return pixels == 256 || pixels == 512 || pixels == 1024; };
	if (!validSide(w) || !validSide(h) || (w / 8) * (h / 8) > 4096) {
		warning("SegaRenderer: plane size %d x %d is not supported", w, h);
		return;
	}
	_planeWCells = w / 8;
	_planeHCells = h / 8;
}

void SegaRenderer::setupWindowPlane(int x, int y, int w, int h) {
	if (x || y || w || h)
		warning("SegaRenderer: the window plane is not supported (%d, %d, %d, %d)", x, y, w, h);
}

void SegaRenderer::setPlaneTableLocation(int plane, uint16 addr) {
	// The window plane's table is accepted and unused: no window is drawn.
	if (plane == kPlaneA || plane == kPlaneB)
		_planeTable[plane] = addr & kPlaneTableMask;
	else if (plane != kPlaneWindow)
		warning("SegaRenderer: no plane %d", plane);
}

void SegaRenderer::setSpriteTableLocation(uint16 addr) {
	_spriteTable = addr & kSpriteTableMask;
	_spriteCacheValid = false;
}

void SegaRenderer::setHScrollTableLocation(uint16 addr) {
	_hScrollTable = addr & kHScrollTableMask;
}

void SegaRenderer::setHScrollMode(int mode) {
	if (mode != kHScrollFull && mode != kHScrollLine) {
		warning("SegaRenderer: horizontal scroll mode %d is not supported", mode);
		return;
	}
	_hScrollMode = mode;
}

void SegaRenderer::setVScrollMode(int mode) {
	if (mode != 0)
		warning("SegaRenderer: vertical scroll mode %d is not supported", mode);
}

void SegaRenderer::loadToVRAM(const void *src, uint16 length, uint16 addr) {
	if (!src)
		return;
	const uint8 *bytes = static_cast<const uint8 *>(src);
	const size_t first = std::min<size_t>(length, (size_t)kVRAMSize - addr);
	memcpy(_vram + addr, bytes, first);
	memcpy(_vram, bytes + first, length - first);
	vramWritten(addr, length);
}

void SegaRenderer::memsetVRAM(int addr, uint8 value, int length) {
	if (length <= 0)
		return;
	length = std::min(length, kVRAMSize);
	addr &= kVRAMSize - 1;
	const int first = std::min(length, kVRAMSize - addr);
	memset(_vram + addr, value, (size_t)first);
	memset(_vram, value, (size_t)(length - first));
	vramWritten((uint32)addr, (uint32)length);
}

void SegaRenderer::writeUint16VRAM(int addr, uint16 value) {
	memcpy(_vram + (addr & (kVRAMSize - 2)), &value, 2);
	vramWritten((uint32)(addr & (kVRAMSize - 2)), 2);
}

void SegaRenderer::writeUint16VSRAM(int addr, uint16 value) {
	memcpy(_vsram + (addr & (kVSRAMSize - 2)), &value, 2);
}

void SegaRenderer::setRenderColorTable(const uint8 *rgb, uint16 first, uint16 count) {
	if (!rgb)
		return;
	for (int i = 0; i < count && first + i < kColors; i++)
		_colors[first + i] = _format.RGBToColor(rgb[i * 3], rgb[i * 3 + 1], rgb[i * 3 + 2]);
}

void SegaRenderer::hINT_setHandler(HINTHandler *handler) {
	_hintHandler = handler;
}

void SegaRenderer::hINT_enable(bool enable) {
	_hintEnabled = enable;
}

void SegaRenderer::hINT_setCounter(uint8 lines) {
	_hintCounter = lines;
}

void SegaRenderer::enableDisplay(bool enable) {
	_displayEnabled = enable;
}

void SegaRenderer::render(void *dest, int, int, int, int) {
	if (!dest)
		return;
	byte *out = static_cast<byte *>(dest);
	LinePixel pixels[kScreenW];
	// The counter reloads at the top of the frame and counts down once per
	// line; the line on which it is found at 0 raises the interrupt. It
	// reloads after the handler returns, so a counter set by the handler
	// governs the next interval.
	int counter = _hintCounter;
	// However the frame ends (a raster handler may refuse damaged data by
	// throwing), a size change asked for during it applies once it is over.
	struct FrameInProgress {
		SegaRenderer &r;
		explicit FrameInProgress(SegaRenderer &renderer) : r(renderer) { r._drawingFrame = true; }
		~FrameInProgress() {
			r._drawingFrame = false;
			if (r._outputSizePending)
				r.updateOutputSize();
		}
		FrameInProgress(const FrameInProgress &) = delete;
		FrameInProgress &operator=(const FrameInProgress &) = delete;
	} frame(*this);
	for (int line = 0; line < kScreenH; line++) {
		drawLine(line, pixels);
		emitLine(line, pixels, out);
		if (counter == 0) {
			if (_hintEnabled && _hintHandler && _hintHandler->isValid())
				(*_hintHandler)(this);
			counter = _hintCounter;
		} else {
			counter--;
		}
	}
}

namespace {

/** Lays the pixels of `layer` of one priority over `out`; written with masks so that it vectorises. */
template<bool kHigh>
void overlay(uint8 *__restrict out, const uint8 *__restrict layer, int n) {
	for (int x = 0; x < n; x++) {
		const uint8 p = layer[x];
		const uint8 high = (uint8)(0 - ((p >> 6) & 1));
		const uint8 opaque = (uint8)(0 - (p != 0));
		const uint8 mask = kHigh ? high : (uint8)(opaque & ~high);
		out[x] = (uint8)((p & mask) | (out[x] & ~mask));
	}
}

} // namespace

void SegaRenderer::drawLine(int line, LinePixel *out) {
	memset(out, 0, kScreenW);
	if (!_displayEnabled)
		return;
	LinePixel planeB[kScreenW], planeA[kScreenW], sprites[kScreenW];
	drawPlaneLine(kPlaneB, line, planeB);
	drawPlaneLine(kPlaneA, line, planeA);
	drawSpriteLine(line, sprites);
	// Back to front; a transparent pixel (0) leaves what is below.
	overlay<false>(out, planeB, kScreenW);
	overlay<false>(out, planeA, kScreenW);
	overlay<false>(out, sprites, kScreenW);
	overlay<true>(out, planeB, kScreenW);
	overlay<true>(out, planeA, kScreenW);
	overlay<true>(out, sprites, kScreenW);
}

void SegaRenderer::drawPlaneLine(int plane, int line, LinePixel *out) const {
	const int widthPx = _planeWCells * 8, heightPx = _planeHCells * 8;
	const uint32 hScrollAddr = _hScrollTable + (_hScrollMode == kHScrollLine ? 4u * (uint32)line : 0u) + 2u * (uint32)plane;
	const int hscroll = vramWord(hScrollAddr) & kScrollMask;
	const int vscroll = vsramWord(2u * (uint32)plane) & kScrollMask;
	const int py = (line + vscroll) & (heightPx - 1);
	const uint32 rowBase = _planeTable[plane] + (uint32)(py >> 3) * (uint32)_planeWCells * 2;
	// Draws whole tiles into a line 8 pixels longer on each side, then takes
	// the window the scroll selects.
	LinePixel wide[kScreenW + 16];
	const int first = (0 - hscroll) & (widthPx - 1);
	int cell = first >> 3;
	for (int x = 0; x < kScreenW + 16; x += 8, cell = (cell + 1) & (_planeWCells - 1)) {
		const uint16 attr = vramWord(rowBase + (uint32)cell * 2);
		const int tileY = (attr & kAttrVFlip) ? 7 - (py & 7) : (py & 7);
		const uint32 bits = tileRow(_vram, attr & kAttrTile, tileY);
		const uint8 base = attrPixel(attr, 0);
		// A flipped tile reads its row from the low nibble up.
		const int firstShift = (attr & kAttrHFlip) ? 0 : 28;
		const int shiftStep = (attr & kAttrHFlip) ? 4 : -4;
		for (int column = 0, shift = firstShift; column < 8; column++, shift += shiftStep) {
			const uint8 index = (uint8)((bits >> shift) & 0xF);
			const uint8 opaque = (uint8)(0 - (index != 0));
			wide[x + column] = (uint8)((base | index) & opaque);
		}
	}
	memcpy(out, wide + (first & 7), kScreenW);
}

void SegaRenderer::drawSpriteLine(int line, LinePixel *out) {
	memset(out, 0, kScreenW);
	if (!_spriteCacheValid)
		buildSpriteCache();
	int spritesOnLine = 0;
	int pixelsLeft = kMaxSpritePixelsPerLine;
	for (int i = 0; i < _spriteCount; i++) {
		const CachedSprite &sp = _spriteCache[i];
		if (line < sp.y || line >= sp.y + sp.vcells * 8)
			continue;
		if (spritesOnLine == kMaxSpritesPerLine || pixelsLeft == 0)
			break;
		spritesOnLine++;
		const bool hflip = (sp.attr & kAttrHFlip) != 0;
		int row = line - sp.y;
		if (sp.attr & kAttrVFlip)
			row = sp.vcells * 8 - 1 - row;
		const int width = std::min(sp.hcells * 8, pixelsLeft);
		pixelsLeft -= width;
		const uint8 base = attrPixel(sp.attr, 0);
		for (int cx = 0; cx * 8 < width; cx++) {
			const int cellX = hflip ? sp.hcells - 1 - cx : cx;
			const uint32 tile = ((sp.attr & kAttrTile) + (uint32)(cellX * sp.vcells + (row >> 3))) & kAttrTile;
			const uint32 bits = tileRow(_vram, tile, row & 7);
			for (int px = 0; px < 8 && cx * 8 + px < width; px++) {
				const int screenX = sp.x + cx * 8 + px;
				if (screenX < 0 || screenX >= kScreenW || out[screenX])
					continue;
				const int index = rowPixel(bits, px, hflip);
				if (index)
					out[screenX] = (uint8)(base | index);
			}
		}
	}
}

void SegaRenderer::buildSpriteCache() {
	_spriteCount = 0;
	int entry = 0;
	// Follows the links from entry 0; a list that loops stops after 64 entries.
	for (int visited = 0; visited < kMaxSprites; visited++) {
		const uint32 base = _spriteTable + (uint32)entry * 8;
		const uint16 sizeLink = vramWord(base + 2);
		CachedSprite &sp = _spriteCache[_spriteCount++];
		sp.y = (vramWord(base) & 0x1FF) - kSpriteOrigin;
		sp.vcells = ((sizeLink >> 8) & 3) + 1;
		sp.hcells = ((sizeLink >> 10) & 3) + 1;
		sp.attr = vramWord(base + 4);
		sp.x = (vramWord(base + 6) & 0x1FF) - kSpriteOrigin;
		entry = sizeLink & 0x7F;
		if (entry == 0 || entry >= kMaxSprites)
			break;
	}
	_spriteCacheValid = true;
}

void SegaRenderer::vramWritten(uint32 addr, uint32 length) {
	// The sprite list is 64 entries of 8 bytes; VRAM wraps at 64 KB.
	const uint32 offset = (addr - _spriteTable) & 0xFFFF;
	if (offset < kMaxSprites * 8 || offset + length > 0x10000)
		_spriteCacheValid = false;
}

void SegaRenderer::emitLine(int line, const LinePixel *pixels, byte *dest) {
	const int bpp = _format.bytesPerPixel;
	const size_t pitch = (size_t)_realW * (size_t)bpp;
	const int firstRow = _firstRow[(size_t)line], endRow = _firstRow[(size_t)line + 1];
	if (firstRow == endRow)
		return;
	uint32 lineColors[kScreenW];
	for (int x = 0; x < kScreenW; x++)
		lineColors[x] = _colors[pixels[x] & 0x3F];
	// Built in an aligned row, then copied: the caller's buffer need not be aligned.
	if (bpp == 4) {
		uint32 *row = reinterpret_cast<uint32 *>(_rowBuffer.data());
		for (int x = 0; x < _realW; x++)
			row[x] = lineColors[_columnMap[(size_t)x]];
	} else {
		uint16 *row = reinterpret_cast<uint16 *>(_rowBuffer.data());
		for (int x = 0; x < _realW; x++)
			row[x] = (uint16)lineColors[_columnMap[(size_t)x]];
	}
	for (int y = firstRow; y < endRow; y++)
		memcpy(dest + (size_t)y * pitch, _rowBuffer.data(), pitch);
}

} // namespace Graphics
