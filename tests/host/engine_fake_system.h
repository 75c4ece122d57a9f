/*
 * Replaces the global system object with a fake for the engine-layer tests. The constructor stores
 * the current g_system and installs itself, and the destructor frees the screen and puts the
 * stored pointer back, so fakes that are nested must be destroyed in reverse order. The clock
 * moves only through delayMillis() and setMillis(), so code that waits on time finishes at once
 * and gives the same result on every run. Screen copies land in a surface the test can read, and
 * the palette is kept in a plain array of RGB triples.
 */
#ifndef TESTS_HOST_ENGINE_FAKE_SYSTEM_H
#define TESTS_HOST_ENGINE_FAKE_SYSTEM_H

// A minimal system object for the engine-layer tests: a clock the test sets,
// a real event manager and save-file manager, a CLUT8 screen the test fills,
// and a fixed wall-clock date (2024-03-05 07:09). Installed as g_system for the
// life of the object.

#include "backend/system.h"
#include "common/events.h"
#include "common/savefile.h"
#include "graphics/surface.h"

#include <cstring>
#include <string>

namespace EngineFakes {

class FakePalette : public PaletteManager {
public:
	void setPalette(const byte *colors, uint start, uint num) override {
		// Entries are RGB triples, with entry n at byte 3n.
		memcpy(_colors + 3 * start, colors, 3 * num);
	}
	void grabPalette(byte *colors, uint start, uint num) const override {
		memcpy(colors, _colors + 3 * start, 3 * num);
	}

private:
	byte _colors[256 * 3] = {};
};

class FakeSystem : public OSystem {
public:
	explicit FakeSystem(const std::string &savePath) : _previous(g_system) {
		// The save path is set first. The screen then defaults to 320x200 CLUT8 before the object
		// is installed as g_system.
		_saves.setSavePath(savePath.c_str());
		initSize(320, 200);
		g_system = this;
	}
	~FakeSystem() override {
		_screen.free();
		g_system = _previous;
	}

	void initSize(uint width, uint height, const Graphics::PixelFormat *format = nullptr) override {
		// Remakes the surface; a null format means CLUT8.
		_screen.create((uint16)width, (uint16)height, format ? *format : Graphics::PixelFormat::createFormatCLUT8());
	}
	int16 getWidth() override { return _screen.w; }
	int16 getHeight() override { return _screen.h; }
	Graphics::PixelFormat getScreenFormat() const override { return _screen.format; }
	PaletteManager *getPaletteManager() override { return &_palette; }
	// Copies one row at a time using the caller's pitch, which can differ from the screen's, with
	// the row length taken from the screen's bytes per pixel.
	void copyRectToScreen(const void *buf, int pitch, int x, int y, int w, int h) override {
		for (int row = 0; row < h; row++)
			memcpy(_screen.getBasePtr(x, y + row), static_cast<const byte *>(buf) + row * pitch,
			       (size_t)w * _screen.format.bytesPerPixel);
	}
	Graphics::Surface *lockScreen() override { return &_screen; }
	void unlockScreen() override {}
	void updateScreen() override {}
	void setShakePos(int, int) override {}
	bool showMouse(bool) override { return false; }
	void warpMouse(int, int) override {}

	uint32 getMillis(bool = false) override { return _millis; }
	// Advances the clock instead of sleeping, so a 16 ms delay moves getMillis() on by exactly 16.
	void delayMillis(uint ms) override { _millis += ms; }
	void getTimeAndDate(TimeDate &td, bool = false) const override {
		// Returns the same value on every call, whatever the real time is.
		td = TimeDate{0, 9, 7, 5, 2, 124, 2};
	}

	Common::EventManager *getEventManager() override { return &_events; }
	Common::SaveFileManager *getSavefileManager() override { return &_saves; }

	void setMillis(uint32 ms) { _millis = ms; }
	Graphics::Surface &screen() { return _screen; }
	Common::SaveFileManager &saves() { return _saves; }
	Common::EventManager &events() { return _events; }

private:
	OSystem *_previous;
	uint32 _millis = 0;
	Graphics::Surface _screen;
	FakePalette _palette;
	Common::EventManager _events;
	Common::SaveFileManager _saves;
};

} // namespace EngineFakes

#endif
