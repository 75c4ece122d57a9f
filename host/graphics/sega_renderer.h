#ifndef GRAPHICS_SEGA_RENDERER_H
#define GRAPHICS_SEGA_RENDERER_H

#include "common/func.h"
#include "common/types.h"
#include "graphics/pixelformat.h"

#include <vector>

namespace Graphics {

/**
 * The console's video display processor, drawn a line at a time into a host
 * pixel buffer: two scrolling tile planes, the sprite list and the colour
 * table, with the raster (horizontal) interrupt called back between lines so
 * that the caller can change colours, scroll values or the display mid-frame.
 * Main thread only.
 *
 * Video memory (64 KB) is kept in the console's byte order: words are
 * big-endian, tiles are 8 × 8 pixels of 4 bits (32 bytes, left pixel in the
 * high nibble). Every address wraps at 64 KB.
 *
 * Name-table and sprite attribute word:
 *   bit 15 priority, bits 13-14 palette line, bit 12 vertical flip,
 *   bit 11 horizontal flip, bits 0-10 tile number.
 * Sprite entry, 8 bytes:
 *   +0 y + 128 (9 bits); +2 bits 8-9 vertical cells − 1, bits 10-11
 *   horizontal cells − 1, bits 0-6 link to the next entry (0 ends the list);
 *   +4 attribute; +6 x + 128 (9 bits).
 *
 * Layers, back to front: backdrop (colour 0), low-priority plane B, plane A
 * and sprites, then high-priority plane B, plane A and sprites. Pixel index 0
 * is transparent; a pixel's colour is palette line × 16 + index.
 */
class SegaRenderer {
public:
	/** Receives the raster interrupt; called from inside render(). */
	class HINTClient {
	public:
		virtual ~HINTClient() {}
		virtual void hINTCallback(SegaRenderer *renderer) = 0;
	};
	typedef Common::Functor1Mem<SegaRenderer *, void, HINTClient> HINTHandler;

	static constexpr int kVRAMSize = 0x10000;
	static constexpr int kVSRAMSize = 0x80;
	static constexpr int kColors = 64;
	static constexpr int kMaxSprites = 64;
	/** The 256-pixel mode's per-line sprite limits. */
	static constexpr int kMaxSpritesPerLine = 16;
	static constexpr int kMaxSpritePixelsPerLine = 256;

	enum Plane { kPlaneA = 0, kPlaneB = 1, kPlaneWindow = 2 };
	enum HScrollMode { kHScrollFull = 0, kHScrollLine = 2 };

	/** `format`: 2 or 4 bytes per pixel. */
	explicit SegaRenderer(const PixelFormat *format);
	SegaRenderer(const SegaRenderer &) = delete;
	SegaRenderer &operator=(const SegaRenderer &) = delete;

	/** The console picture size; only 256 × 224 is drawn. */
	void setResolution(int w, int h);
	/**
	 * Stretches the output: height = floor(224 × y), width = floor(height × x)
	 * (4/3 and 2.145 give 640 × 480). Values below 1 keep the console size.
	 * Called from the raster handler, it takes effect when the frame being
	 * drawn is done: render() finishes that frame at the size it started with.
	 */
	void setAspectRatioCorrection(double x, double y);
	/** The size render() writes: 256 × 224 or the stretched size; during a frame, that frame's size. */
	void getRealResolution(int &w, int &h) const;

	/** Plane size in pixels: 256, 512 or 1024 each way, at most 4096 cells. Others are refused. */
	void setupPlaneAB(int w, int h);
	/** No window plane is drawn; anything but (0, 0, 0, 0) is refused with a warning. */
	void setupWindowPlane(int x, int y, int w, int h);
	void setPlaneTableLocation(int plane, uint16 addr);
	void setSpriteTableLocation(uint16 addr);
	void setHScrollTableLocation(uint16 addr);
	/** 0: one value per plane (+0 plane A, +2 plane B); 2: per line at table + 4 × line. */
	void setHScrollMode(int mode);
	/** 0: one value per plane from scroll RAM bytes 0 (A) and 2 (B). */
	void setVScrollMode(int mode);

	void loadToVRAM(const void *src, uint16 length, uint16 addr);
	void memsetVRAM(int addr, uint8 value, int length);
	/** Stores the word's two bytes in host order (callers pass console words byte-swapped). */
	void writeUint16VRAM(int addr, uint16 value);
	void writeUint16VSRAM(int addr, uint16 value);

	/** `count` RGB triples (8 bits each) for colours `first`..; colours past 63 are ignored. */
	void setRenderColorTable(const uint8 *rgb, uint16 first, uint16 count);

	void hINT_setHandler(HINTHandler *handler);
	void hINT_enable(bool enable);
	/** The raster interrupt comes every `lines` + 1 lines. */
	void hINT_setCounter(uint8 lines);
	/** A disabled display draws backdrop lines. */
	void enableDisplay(bool enable);

	/**
	 * Draws the whole picture at the real resolution into `dest` (pitch =
	 * real width × bytes per pixel), nearest neighbour. The arguments after
	 * `dest` select a part of the picture on other hosts; this one always
	 * draws it all. The raster handler runs after each interrupting line;
	 * what it changes shows from the next line on.
	 */
	void render(void *dest, int x = -1, int y = -1, int w = -1, int h = -1);

	/** Read access for tests and tools. */
	uint8 readVRAM(int addr) const { return _vram[addr & 0xFFFF]; }

private:
	static constexpr int kScreenW = 256;
	static constexpr int kScreenH = 224;
	/** A drawn pixel: colour in bits 0-5, priority in bit 6; 0 = transparent. */
	typedef uint8 LinePixel;
	static constexpr LinePixel kPriorityBit = 0x40;

	uint16 vramWord(uint32 addr) const { return (uint16)(_vram[addr & 0xFFFE] << 8 | _vram[(addr & 0xFFFE) + 1]); }
	uint16 vsramWord(uint32 addr) const {
		addr &= kVSRAMSize - 2;
		return (uint16)(_vsram[addr] << 8 | _vsram[addr + 1]);
	}

	void drawLine(int line, LinePixel *out);
	void drawPlaneLine(int plane, int line, LinePixel *out) const;
	void drawSpriteLine(int line, LinePixel *out);
	/** Reads the sprite list into _spriteCache, in link order. */
	void buildSpriteCache();
	/** Notes a write of VRAM bytes [addr, addr + length) (wrapping): the sprite list may have changed. */
	void vramWritten(uint32 addr, uint32 length);
	void emitLine(int line, const LinePixel *pixels, byte *dest);
	void updateOutputSize();

	PixelFormat _format;
	int _realW = kScreenW, _realH = kScreenH;
	double _aspectX = 0, _aspectY = 0;
	/** Set while render() draws a frame: the output size stays as the frame started. */
	bool _drawingFrame = false;
	/** The aspect ratio correction changed during a frame; applied when it is done. */
	bool _outputSizePending = false;

	uint8 _vram[kVRAMSize];
	uint8 _vsram[kVSRAMSize];
	uint32 _colors[kColors];

	int _planeWCells = 64, _planeHCells = 32;
	uint16 _planeTable[2] = {0xE000, 0xC000};
	uint16 _spriteTable = 0xF800;
	uint16 _hScrollTable = 0xFC00;
	int _hScrollMode = kHScrollFull;

	HINTHandler *_hintHandler = nullptr;
	bool _hintEnabled = false;
	uint8 _hintCounter = 0;
	bool _displayEnabled = true;

	/** The sprite list as last read, valid until VRAM under it or its location changes. */
	struct CachedSprite {
		int x, y, hcells, vcells;
		uint16 attr;
	};
	CachedSprite _spriteCache[kMaxSprites];
	int _spriteCount = 0;
	bool _spriteCacheValid = false;

	/** One output row in the output format, before it is copied out. */
	std::vector<uint32> _rowBuffer;
	/** Source column of each output column. */
	std::vector<uint16> _columnMap;
	/** First output row of each source line; rows firstRow[l] .. firstRow[l + 1] − 1 show line l. */
	int _firstRow[kScreenH + 1];
};

} // namespace Graphics

#endif
