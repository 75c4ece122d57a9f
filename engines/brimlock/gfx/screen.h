#ifndef BRIMLOCK_GFX_SCREEN_H
#define BRIMLOCK_GFX_SCREEN_H

#include "common/array.h"
#include "common/str.h"
#include "graphics/surface.h"

namespace Brimlock {

class BrimlockEngine;
class AnimationResource;
class FontResource;
struct AnimationCel;
struct AnimationCommand;
struct FontChar;

const int kScreenWidth = 640;
const int kScreenHeight = 480;

// Drawing flags: the two mirror bits, and the data bits that commands and elements carry.
const uint16 kDrawMirrorX = 0x8000;
const uint16 kDrawMirrorY = 0x2000;
const uint16 kDrawDataFlags = 0x00A0;

/** How deep element references may nest before drawing gives up. */
const int kMaxElementNesting = 16;
/** How many commands one element draw may run, references included. */
const int kMaxCommandsPerDraw = 4096;
/**
 * How much work one element, command or cel draw may do, counted in pixels
 * decoded (rows stepped over count their bytes, a command a short row):
 * four full screens.
 */
const int kMaxDrawWorkPerDraw = 4 * kScreenWidth * kScreenHeight;
const int kDrawWorkPerCommand = 64;
/** How many faults of the data one draw reports. */
const int kMaxWarningsPerDraw = 8;

/**
 * The 640 x 480 8-bit work surface every frame is composed on, with the clip
 * rectangle, the font colour table, the letter spacing and the translucency
 * table. Every drawing stays inside both the clip rectangle and the surface.
 */
class Screen {
public:
	explicit Screen(BrimlockEngine *engine);
	~Screen();
	Screen(const Screen &) = delete;
	Screen &operator=(const Screen &) = delete;

	void update();
	void setPartialPalette(const byte *palette, int first, int count);
	void setFullPalette(const byte *palette);
	void clear();
	void fillRect(int x1, int y1, int x2, int y2, byte colour);
	void frameRect(int x1, int y1, int x2, int y2, byte colour);

	int16 getTextWidth(const FontResource *font, const Common::String &text) const;
	void drawChar(const FontChar *glyph, const byte *pixels, int16 x, int16 y);
	void drawText(const FontResource *font, const Common::String &text, int16 x, int16 y);

	void setClipRect(int x1, int y1, int x2, int y2);
	void copyRectFrom(const Graphics::Surface *src, int srcX, int srcY, int dstX, int dstY, int width, int height);
	void setFontColorTable(byte index, byte colour) { _fontColorTable[index] = colour; }
	void setInterletter(int16 interletter) { _interletter = interletter; }

	void initPaletteTransTable(byte percent);
	void buildPaletteTransTable(const byte *palette, byte tintColour);
	void drawTransparentRect(int16 x1, int16 y1, int16 x2, int16 y2);

	// Animation drawing.
	void drawAnimationElement(const AnimationResource *anim, int16 element, int16 x, int16 y, uint16 flags);
	void drawAnimationCommand(const AnimationResource *anim, const AnimationCommand *cmd, int16 x, int16 y,
	                          uint16 flags);
	void drawAnimationCelSprite(const AnimationCel &cel, int16 x, int16 y, uint16 flags);

	/** The work (pixels decoded) the last element, command or cel draw took. */
	int64 lastDrawWork() const { return kMaxDrawWorkPerDraw - _drawWorkBudget; }

	Graphics::Surface *getSurface() { return _surface; }
	const byte *getPaletteTransTable() const { return _paletteTransTable; }
	byte getPixel(int x, int y) const { return *(const byte *)_surface->getBasePtr(x, y); }

private:
	[[maybe_unused]] BrimlockEngine *_engine; // the runtime reaches the engine through its screen
	Graphics::Surface *_surface;
	int32 _clipX1 = 0, _clipY1 = 0, _clipX2 = kScreenWidth - 1, _clipY2 = kScreenHeight - 1;
	byte _fontColorTable[256];
	int16 _interletter = 1;
	byte _transTintScale[256] = {};
	byte _transBaseScale[256] = {};
	byte _transPercent = 0;
	byte _paletteTransTable[256] = {};
	// What the table was last built from: scripts may set the same palette every step.
	byte _transTablePalette[256 * 3] = {};
	byte _transTableTint = 0;
	byte _transTablePercent = 0;
	bool _transTableBuilt = false;
	int _commandBudget = 0;
	int64 _drawWorkBudget = 0;
	bool _drawWorkWarned = false;
	int _drawWarningCount = 0;
	/** The decoded window of a cel row, and the source column of each visible column of a scaled cel. */
	Common::Array<byte> _celRow;
	Common::Array<int> _celColumns;

	void drawElementAt(const AnimationResource *anim, int16 element, int16 x, int16 y, uint16 flags, int depth);
	void drawCommandAt(const AnimationResource *anim, const AnimationCommand *cmd, int16 x, int16 y, uint16 flags,
	                   int depth);
	void drawCelAt(const AnimationCel &cel, int16 x, int16 y, uint16 flags);
	void resetDrawWork() {
		_drawWorkBudget = kMaxDrawWorkPerDraw;
		_drawWorkWarned = false;
		_drawWarningCount = 0;
	}
	/** True for the first few faults of one draw, which are reported. */
	bool drawWarningAllowed();
	/** True (with one warning per draw) once the draw has used up its work. */
	bool drawWorkSpent();
};

/** Decodes a cel into a new CLUT8 surface of its size (transparent pixels 0), as the cursor code needs it. */
void decodeAnimationCel(const AnimationCel &cel, Graphics::Surface &surface);

} // namespace Brimlock

#endif
