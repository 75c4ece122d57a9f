#ifndef BACKEND_SDL2_SDL_SYSTEM_H
#define BACKEND_SDL2_SDL_SYSTEM_H

#include "backend/system.h"
#include "common/str.h"

#include <chrono>
#include <functional>
#include <memory>

class ImGuiPresenter;
class SdlAudio;
class SdlGraphics;
class ThreadedTimerManager;

namespace Common {
class EventSource;
}

/**
 * The backend for players: a real window, keyboard and mouse, the sound
 * device and the wall clock, through SDL2.
 *
 * - Window: hidden until the game sets its mode, then sized to the largest
 *   whole multiple of the game screen that fits 640 x 480 (at least 1x).
 *   Configuration: "fullscreen" (bool) and "stretch_mode" ("fit", "center",
 *   "pixel-perfect", "even-pixels"), read at initBackend() and again by
 *   applyBackendSettings(). Alt+Enter toggles full screen.
 * - Input: SDL events become host events (see sdl_events.h); closing the
 *   window delivers a quit event.
 * - Sound: see SdlAudio; getMixer() is never null after initBackend().
 * - Time: milliseconds since the backend was made, from a steady clock.
 *
 * Install as `SdlSystem *s = new SdlSystem(...); g_system = s;` then check
 * `s->open(problem)` (or let initBackend() open it, which ends in error()
 * when there is no display); tear down with `delete`.
 *
 * With SDL_VIDEODRIVER=dummy or offscreen everything runs without a display.
 */
class SdlSystem : public OSystem {
public:
	/** `savePath` empty: the "savepath" setting, else "./saves" (see SaveFileManager). */
	explicit SdlSystem(const Common::String &savePath = Common::String());
	~SdlSystem() override;

	/**
	 * Brings up SDL, the window and the sound device. Returns false with a
	 * one-line reason when no window can be made; sound never fails this.
	 */
	bool open(Common::String &problem);
	bool isOpen() const { return _open; }

	void initBackend() override;

	bool hasFeature(Feature f) override;
	void setFeatureState(Feature f, bool enable) override;
	bool getFeatureState(Feature f) override;

	// Screen.
	void initSize(uint width, uint height, const Graphics::PixelFormat *format = nullptr) override;
	int16 getWidth() override;
	int16 getHeight() override;
	Graphics::PixelFormat getScreenFormat() const override;
	PaletteManager *getPaletteManager() override;
	void copyRectToScreen(const void *buf, int pitch, int x, int y, int w, int h) override;
	Graphics::Surface *lockScreen() override;
	void unlockScreen() override;
	void fillScreen(uint32 color) override;
	void updateScreen() override;
	void setShakePos(int shakeXOffset, int shakeYOffset) override;
	int getStretchMode() const override;
	int getScaleFactor() const override;
	Common::Rect getSafeOverlayArea(int16 *width = nullptr, int16 *height = nullptr) override;

	// Mouse.
	bool showMouse(bool visible) override;
	void warpMouse(int x, int y) override;
	void setMouseCursor(const void *buf, uint w, uint h, int hotspotX, int hotspotY, uint32 keycolor,
	                    bool dontScale = false, const Graphics::PixelFormat *format = nullptr,
	                    const byte *mask = nullptr) override;
	void setCursorPalette(const byte *colors, uint start, uint num) override;

	// Time.
	uint32 getMillis(bool skipRecord = false) override;
	void delayMillis(uint msecs) override;

	Common::EventManager *getEventManager() override { return _eventManager.get(); }
	Common::SaveFileManager *getSavefileManager() override { return _saveFileManager.get(); }
	Common::TimerManager *getTimerManager() override;
	Audio::Mixer *getMixer() override;
	/** Plays CD tracks from track files into the mixer; made on first use. */
	AudioCDManager *getAudioCDManager() override;

	void applyBackendSettings() override;
	/**
	 * Dialogs drawn with Dear ImGui over the game; null until the window is
	 * open. From then until the backend goes, the same layer is also the
	 * debugger console's host (GUI::setConsoleHost).
	 */
	GUI::DialogPresenter *getDialogPresenter() override;

	// What the launcher drives.

	/** After this many presented frames a quit event is queued; 0 = no limit. */
	void setFrameLimit(uint32 frames) { _frameLimit = frames; }
	uint32 getFrameCount() const;

	/** Registers another input source (e.g. a scripted one); the event manager owns it. */
	void addEventSource(Common::EventSource *source);

	void setWindowTitle(const Common::String &title);

	/**
	 * The launcher's own screen in the open window, drawn with Dear ImGui by
	 * `draw` (see ImGuiPresenter::runScreen; the frame limit applies). True
	 * when `draw` ended it, false when the window was closed or the frames
	 * ran out. With `screenshotPath` the last frame is written there; a
	 * failure is warned about and `screenshotWritten` set false.
	 */
	bool runScreen(const std::function<bool()> &draw, const Common::String &screenshotPath, bool &screenshotWritten);

	/** Writes the window as shown (window size, bars and cursor included); warns and returns false on failure. */
	bool windowScreenshot(const Common::String &pngPath);
	/** Writes the last presented frame at game size; warns and returns false on failure. */
	bool screenshot(const Common::String &pngPath) const;

	/**
	 * Shows `message` in a modal box over the window (for fatal errors).
	 * Nothing happens without a window or when boxes are turned off.
	 */
	void showErrorBox(const char *message);
	/** Unattended runs turn error boxes off, so that nothing waits for a click. */
	void setErrorBoxesEnabled(bool enabled) { _errorBoxes = enabled; }

	/** The SDL audio driver in use ("dummy" after a fallback), empty without sound. */
	Common::String audioDriverName() const;

private:
	class Hooks;

	std::unique_ptr<Common::EventManager> _eventManager;
	std::unique_ptr<Common::SaveFileManager> _saveFileManager;
	std::unique_ptr<SdlGraphics> _graphics;
	std::unique_ptr<SdlAudio> _audio;
	std::unique_ptr<AudioCDManager> _audioCDManager;
	std::unique_ptr<Hooks> _hooks;
	/** Its thread starts with the first proc; stopped before sound and window go. */
	std::unique_ptr<ThreadedTimerManager> _timerManager;
	std::unique_ptr<ImGuiPresenter> _presenter;
	Common::String _savePath;
	Common::String _title;

	std::chrono::steady_clock::time_point _start;
	bool _sdlUp = false;
	bool _open = false;
	bool _errorBoxes = true;

	uint32 _frameLimit = 0;
	bool _frameLimitReached = false;
	uint32 _featureStates = 0;
};

#endif
