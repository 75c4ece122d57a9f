#ifndef GLIMMARK_PALETTE_H
#define GLIMMARK_PALETTE_H

#include "common/language.h"
#include "common/types.h"
#include "graphics/pixelformat.h"

#include "gfx/graphics.h"
#include "resources/resource.h"

class PaletteManager;

namespace Graphics {
class SegaRenderer;
} // namespace Graphics

namespace Glimmark {

/**
 * The console's colour RAM as the host shows it: a buffer of 64 RGB triplets
 * the renderer reads, kept black while a saved game is being restored.
 */
class Palette {
public:
	static const int kColorBufferSize = 256;

	/** The console's palette for `platform`, null for any other platform. */
	static Palette *create(const Graphics::PixelFormat *format, PaletteManager *pm, Common::Platform platform,
	                       GraphicsEngine::GfxState &state);
	virtual ~Palette();

	virtual bool enqueueEvent(ResourcePointer &record) { return true; }
	virtual void processEventQueue() {}
	virtual void clearEvents() {}
	virtual void setDefaults(int mode) {}
	/** Once a frame after drawing: refreshes the host colours when a load's wait runs out. */
	virtual void update();
	virtual void hINTCallback(Graphics::SegaRenderer *renderer) {}
	virtual void selectPalettes(uint32 selection) {}
	virtual void getPresetColor(int preset, int index, uint8 &c2, uint8 &c1, uint8 &c0) const {}
	virtual void setColor(int index, uint8 c2, uint8 c1, uint8 c0) {}
	virtual void getColor(int index, uint8 &c2, uint8 &c1, uint8 &c0) const {}
	virtual void adjustColor(int index, int8 d2, int8 d1, int8 d0) {}
	virtual void postLoadProcess() {}
	virtual void updateSystemPalette() = 0;

	/** Black from the start of a load ... */
	void block();
	/** ... until its end, refreshed at the latest 50 frames later. */
	void unblock();
	bool blocked() const { return _blocked; }
	const uint8 *colorBuffer() const { return _colors; }
	int postLoadCountdown() const { return _postLoadCountdown; }

protected:
	Palette(const Graphics::PixelFormat *format, PaletteManager *pm, GraphicsEngine::GfxState &state);
	/** 64 RGB triplets into the colour buffer, and the host palette in 8-bit modes. */
	void writeColors(const uint16 *colors);

	uint8 _colors[kColorBufferSize] = {};
	bool _blocked = false;
	int _postLoadCountdown = 0;
	Graphics::PixelFormat _format;
	PaletteManager *_pm;
	GraphicsEngine::GfxState &_state;
};

} // namespace Glimmark

#endif
