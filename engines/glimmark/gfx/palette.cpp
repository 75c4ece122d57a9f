/*
 * Holds the palette base: create returns the Sega CD palette or null, writeColors turns 64 console
 * colour words into 8-bit RGB for the host, and block/unblock keep the host black through a load,
 * after which update counts frames down and calls the subclass's updateSystemPalette at zero.
 */
#include "gfx/palette.h"

#include "common/textconsole.h"

#include "backend/system.h"
#include "gfx/palette_scd.h"

#include <cstring>

namespace Glimmark {

namespace {

/** Frames after a load's end before the host colours are refreshed anyway. */
const int kPostLoadFrames = 50;

} // namespace

Palette *Palette::create(const Graphics::PixelFormat *format, PaletteManager *pm, Common::Platform platform,
                         GraphicsEngine::GfxState &state) {
	if (platform != Common::kPlatformSegaCD)
		return nullptr;
	return new SCDPalette(format, pm, state);
}

Palette::Palette(const Graphics::PixelFormat *format, PaletteManager *pm, GraphicsEngine::GfxState &state)
	: _format(format ? *format : Graphics::PixelFormat::createFormatCLUT8()), _pm(pm), _state(state) {
	assert(pm);
}

Palette::~Palette() {}

void Palette::update() {
	if (_postLoadCountdown && !--_postLoadCountdown)
		updateSystemPalette();
}

void Palette::writeColors(const uint16 *colors) {
	for (int i = 0; i < 64; i++) {
		const uint16 c = colors[i];
		// Each 4-bit field keeps its top three bits and is scaled to 0-255: 0x0E42 gives levels 1,
		// 2 and 7, then 36, 72 and 255.
		const int levels[3] = {(c & 0xF) >> 1, (c & 0xF0) >> 5, (c & 0xF00) >> 9};
		for (int j = 0; j < 3; j++)
			_colors[i * 3 + j] = (uint8)(levels[j] * 255 / 7);
	}
	if (_format.bytesPerPixel == 1)
		_pm->setPalette(_colors, 0, 64);
}

void Palette::block() {
	_blocked = true;
	memset(_colors, 0, sizeof(_colors));
	if (_format.bytesPerPixel == 1)
		_pm->setPalette(_colors, 0, 64);
}

void Palette::unblock() {
	_blocked = false;
	_postLoadCountdown = kPostLoadFrames;
}

} // namespace Glimmark
