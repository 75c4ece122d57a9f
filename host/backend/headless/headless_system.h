#ifndef BACKEND_HEADLESS_HEADLESS_SYSTEM_H
#define BACKEND_HEADLESS_HEADLESS_SYSTEM_H

#include "backend/screen_buffer.h"
#include "backend/system.h"
#include "common/str.h"
#include "graphics/surface.h"

#include <memory>
#include <vector>

class HeadlessPresenter;
class InputScript;
class InputScriptSource;
class VirtualTimerManager;

namespace Audio {
class Mixer;
} // namespace Audio

namespace Common {
class DumpFile;
} // namespace Common

/**
 * The backend for tests and scripted runs: no window, no audio device, no
 * real time. Everything a run shows or hears is a function of the calls the
 * engine makes and of the input script, so two runs of the same script give
 * the same frames.
 *
 * - Time is virtual: getMillis() starts at 0 and moves only when the engine
 *   sleeps through delayMillis(). The wall-clock date is a fixed start
 *   (2000-01-01 00:00:00 UTC) plus the virtual time.
 * - The screen is memory in the mode's pixel format. updateScreen() copies the
 *   back buffer and the palette to the presented frame, which tests read.
 * - Input comes from an InputScript, delivered once virtual time reaches each
 *   event's time.
 * - Audio is mixed on the caller's thread as virtual time passes: every
 *   delayMillis(n) mixes exactly the 44100 Hz stereo frames those n ms span
 *   (fractions of a frame carry over, so no drift builds up). Tests can keep
 *   the output in memory or have it written to a WAV file.
 *
 * Install as `g_system = new HeadlessSystem(...); g_system->initBackend();`,
 * tear down with `delete g_system; g_system = nullptr;`.
 */
class HeadlessSystem : public OSystem {
public:
	/** `savePath` empty: the "savepath" setting, else "./saves" (see SaveFileManager). */
	explicit HeadlessSystem(const Common::String &savePath = Common::String());
	~HeadlessSystem() override;

	void initBackend() override;

	bool hasFeature(Feature f) override;
	void setFeatureState(Feature f, bool enable) override;
	bool getFeatureState(Feature f) override;

	// Screen.
	void initSize(uint width, uint height, const Graphics::PixelFormat *format = nullptr) override;
	int16 getWidth() override { return _screen.width(); }
	int16 getHeight() override { return _screen.height(); }
	Graphics::PixelFormat getScreenFormat() const override { return _screen.format(); }
	PaletteManager *getPaletteManager() override;
	void copyRectToScreen(const void *buf, int pitch, int x, int y, int w, int h) override;
	Graphics::Surface *lockScreen() override;
	void unlockScreen() override;
	void fillScreen(uint32 color) override;
	void updateScreen() override;
	void setShakePos(int shakeXOffset, int shakeYOffset) override;

	// Overlay: ARGB8888 at the screen's size (a headless run has no window).
	// Null before the first initSize(); presented frames never include it.
	Graphics::ManagedSurface *getOverlaySurface() override { return _overlay.get(); }
	void setOverlayVisible(bool visible) override { _overlayVisible = visible; }
	bool isOverlayVisible() const override { return _overlayVisible; }

	// Mouse.
	bool showMouse(bool visible) override;
	void warpMouse(int x, int y) override;
	void setMouseCursor(const void *buf, uint w, uint h, int hotspotX, int hotspotY, uint32 keycolor,
	                    bool dontScale = false, const Graphics::PixelFormat *format = nullptr,
	                    const byte *mask = nullptr) override;

	// Time.
	uint32 getMillis(bool skipRecord = false) override { return (uint32)_virtualMillis; }
	void delayMillis(uint msecs) override { advanceTime(msecs); }
	void getTimeAndDate(TimeDate &td, bool skipRecord = false) const override;

	Common::EventManager *getEventManager() override { return _eventManager.get(); }
	Common::SaveFileManager *getSavefileManager() override { return _saveFileManager.get(); }
	Common::TimerManager *getTimerManager() override;
	Audio::Mixer *getMixer() override;
	/** Plays CD tracks from track files into this system's mixer; made on first use. */
	AudioCDManager *getAudioCDManager() override;
	GUI::DialogPresenter *getDialogPresenter() override;

	// What tests and the launcher drive and read.

	/** Where tests and the launcher queue the answers host dialogs get. */
	HeadlessPresenter &dialogAnswers() { return *_presenter; }

	/** Replaces the input script; its events are delivered from the next poll on. */
	void setInputScript(const InputScript &script);
	/** True when a script is set and every one of its events has been delivered. */
	bool inputScriptFinished() const;

	/** After this many presented frames a quit event is queued; 0 = no limit. */
	void setFrameLimit(uint32 frames) { _frameLimit = frames; }
	uint32 getFrameCount() const { return _frameCount; }

	/** The last presented frame (empty before the first updateScreen()). */
	const Graphics::Surface &getPresentedFrame() const { return _screen.presented(); }
	/** The 256 RGB triples in effect when the last frame was presented. */
	const byte *getPresentedPalette() const { return _screen.presentedPalette(); }
	/** The palette as set now. */
	const byte *getCurrentPalette() const { return _screen.palette(); }

	/**
	 * FNV-1a over the presented frame's pixels (row by row, without pitch
	 * padding) and, in CLUT8, its palette: equal checksums mean the same picture.
	 */
	uint64 frameChecksum() const;

	/** Writes the presented frame as an RGB PNG; on failure warns and returns false. */
	bool screenshot(const Common::String &pngPath) const;

	int getShakeXOffset() const { return _shakeX; }
	int getShakeYOffset() const { return _shakeY; }
	bool isMouseVisible() const { return _mouseVisible; }

	/** Moves the virtual clock to a given value (tests of wrapping arithmetic). */
	void setVirtualTime(uint32 millis) { _virtualMillis = millis; }

	/** Keeps the mixed output (interleaved stereo) in memory from now on, or stops keeping it; off at start. */
	void setAudioCapture(bool enable) { _audioCapture = enable; }
	/** Everything mixed while capture was on. */
	const std::vector<int16> &capturedAudio() const { return _capturedAudio; }
	void clearCapturedAudio() { _capturedAudio.clear(); }
	/**
	 * Also writes the mixed output to a 16-bit stereo WAV file at `path`, kept
	 * valid after every write; an empty path closes it. False (with a
	 * warning) when the file cannot be created.
	 */
	bool setAudioDumpPath(const Common::String &path);

protected:
	/**
	 * Everything that happens while `ms` of virtual time pass. This is where
	 * the mixer will render `ms` worth of audio and due timer procs will fire,
	 * on the caller's thread, so that sound and timers stay as deterministic
	 * as the picture.
	 */
	virtual void advanceTime(uint32 ms);

private:
	/** Mixes the frames `ms` of virtual time span and hands them to the capture and the dump. */
	void mixAudio(uint32 ms);
	void closeAudioDump();

	std::unique_ptr<Common::EventManager> _eventManager;
	std::unique_ptr<Common::SaveFileManager> _saveFileManager;
	std::unique_ptr<HeadlessPresenter> _presenter;
	Common::String _savePath;

	/** Owned by the event manager once registered. */
	InputScriptSource *_scriptSource = nullptr;

	uint64 _virtualMillis = 0;
	/** Timer procs fire on the virtual clock, interleaved with the audio mixed in advanceTime(). */
	std::unique_ptr<VirtualTimerManager> _timerManager;

	std::unique_ptr<Audio::Mixer> _mixer;
	std::unique_ptr<AudioCDManager> _audioCDManager;
	/** Elapsed time × output rate not yet mixed, in thousandths of a frame. */
	uint64 _pendingAudioMilliFrames = 0;
	bool _audioCapture = false;
	std::vector<int16> _capturedAudio;
	std::unique_ptr<Common::DumpFile> _audioDump;
	uint32 _audioDumpDataBytes = 0;

	ScreenBuffer _screen;

	uint32 _frameCount = 0;
	uint32 _frameLimit = 0;
	bool _frameLimitReached = false;

	std::unique_ptr<Graphics::ManagedSurface> _overlay;
	bool _overlayVisible = false;

	int _shakeX = 0;
	int _shakeY = 0;
	bool _mouseVisible = false;
	uint32 _featureStates = 0;
};

#endif
