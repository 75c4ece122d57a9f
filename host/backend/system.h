#ifndef BACKEND_SYSTEM_H
#define BACKEND_SYSTEM_H

#include "common/rect.h"
#include "common/types.h"
#include "graphics/pixelformat.h"

#include <list>

// The system object: everything a plug-in reaches of the machine it runs on
// (clock, screen, palette, input, mixer, save files). One backend object is
// installed as g_system for the life of the program: the headless backend for
// tests and scripted runs, the SDL2 backend for players.

namespace Common {
class EventManager;
class SaveFileManager;
class TimerManager;
class String;
} // namespace Common

namespace Audio {
class Mixer;
} // namespace Audio

namespace Graphics {
struct Surface;
class ManagedSurface;
} // namespace Graphics

class AudioCDManager;

namespace GUI {
class DialogPresenter;
} // namespace GUI

/** Wall-clock date and time as the plug-ins store it. */
struct TimeDate {
	int tm_sec;
	int tm_min;
	int tm_hour;
	int tm_mday;
	int tm_mon;  // 0 = January
	int tm_year; // years since 1900
	int tm_wday; // 0 = Sunday
};

enum class LogMessageType { kInfo, kError, kWarning, kDebug };

/** The screen palette: 8-bit R, G, B triples, partial ranges allowed. */
class PaletteManager {
public:
	virtual ~PaletteManager() {}
	virtual void setPalette(const byte *colors, uint start, uint num) = 0;
	virtual void grabPalette(byte *colors, uint start, uint num) const = 0;
};

class OSystem {
public:
	enum Feature {
		kFeatureFullscreenMode = 0,
		kFeatureAspectRatioCorrection = 1,
		kFeatureFilteringMode = 2,
		kFeatureStretchMode = 3,
		kFeatureOnScreenKeyboard = 4,
		kFeatureCursorPalette = 5,
		kFeatureRotationMode = 6
	};

	struct GraphicsMode {
		const char *name;
		const char *description;
		int id;
	};

	virtual ~OSystem() {}

	/** Brings up what the backend needs (managers, audio); called once after install. */
	virtual void initBackend() {}

	// Features.
	virtual bool hasFeature(Feature f) { return false; }
	virtual void setFeatureState(Feature f, bool enable) {}
	virtual bool getFeatureState(Feature f) { return false; }

	// Screen. initSize sets the mode; a format the backend cannot show leaves
	// CLUT8 in place (callers compare getScreenFormat() afterwards).
	virtual void initSize(uint width, uint height, const Graphics::PixelFormat *format = nullptr) = 0;
	virtual int16 getWidth() = 0;
	virtual int16 getHeight() = 0;
	virtual Graphics::PixelFormat getScreenFormat() const = 0;
	virtual std::list<Graphics::PixelFormat> getSupportedFormats() const;
	virtual PaletteManager *getPaletteManager() = 0;
	/** Copies pixels in the screen format into the back buffer, clipped to the screen. */
	virtual void copyRectToScreen(const void *buf, int pitch, int x, int y, int w, int h) = 0;
	/** The pixels of the last presented frame; unlockScreen() when done. */
	virtual Graphics::Surface *lockScreen() = 0;
	virtual void unlockScreen() = 0;
	virtual void fillScreen(uint32 color);
	virtual void updateScreen() = 0;
	virtual void setShakePos(int shakeXOffset, int shakeYOffset) = 0;

	virtual const GraphicsMode *getSupportedStretchModes() const;
	virtual int getStretchMode() const { return 0; }
	virtual int getScaleFactor() const { return 1; }

	// Overlay: a layer at window resolution drawn over the game picture at
	// updateScreen() while visible (the hotspot overlay draws into it). Its
	// pixels carry alpha; 0 is fully transparent. Null when the backend has none.
	virtual Graphics::ManagedSurface *getOverlaySurface() { return nullptr; }
	/**
	 * The part of the window where pictures may be drawn, in window pixels,
	 * from (0, 0); `width` and `height`, when given, get the window's
	 * drawing size. Never empty. This host reports no insets, so it is the
	 * whole drawing area: the overlay's size, else the game screen's.
	 */
	virtual Common::Rect getSafeOverlayArea(int16 *width = nullptr, int16 *height = nullptr);
	virtual void setOverlayVisible(bool visible) {}
	virtual bool isOverlayVisible() const { return false; }

	// Mouse and cursor. Positions are in game-screen pixels.
	virtual bool showMouse(bool visible) = 0;
	virtual void warpMouse(int x, int y) = 0;
	virtual void setMouseCursor(const void *buf, uint w, uint h, int hotspotX, int hotspotY,
	                            uint32 keycolor, bool dontScale = false,
	                            const Graphics::PixelFormat *format = nullptr,
	                            const byte *mask = nullptr) {}
	virtual void setCursorPalette(const byte *colors, uint start, uint num) {}

	// Time.
	virtual uint32 getMillis(bool skipRecord = false) = 0;
	virtual void delayMillis(uint msecs) = 0;
	virtual void getTimeAndDate(TimeDate &td, bool skipRecord = false) const;

	// Managers.
	virtual Common::EventManager *getEventManager() = 0;
	virtual Common::SaveFileManager *getSavefileManager() = 0;
	virtual Common::TimerManager *getTimerManager() { return nullptr; }
	virtual Audio::Mixer *getMixer() { return nullptr; }
	virtual AudioCDManager *getAudioCDManager() { return nullptr; }
	/** Shows host dialogs; null when the backend has none (dialogs then answer as cancelled). */
	virtual GUI::DialogPresenter *getDialogPresenter() { return nullptr; }

	// Other.
	virtual void applyBackendSettings() {}
	virtual void logMessage(LogMessageType type, const char *message);
	virtual void displayMessageOnOSD(const char *message) {}
	virtual void quit() {}
};

/** The installed backend; null before one is installed. */
extern OSystem *g_system;

#endif
