/*
 * Implements the player backend on SDL2. The constructor only creates the managers and starts the
 * clock, without touching SDL. open(), which initBackend() calls, starts SDL video and events, the
 * window and the sound device, then wires SDL input, the Alt+Enter hook and the dialog/console
 * layer into the event manager. Most screen and mouse calls are passed straight to the SdlGraphics
 * object. updateScreen() also enforces the optional frame limit. The destructor tears the pieces
 * down in dependency order and calls SDL_Quit only if SDL is still up.
 */
#include "backend/sdl2/sdl_system.h"

#include "audio/cdaudio.h"
#include "backend/sdl2/imgui_presenter.h"
#include "backend/sdl2/sdl_audio.h"
#include "backend/sdl2/sdl_events.h"
#include "backend/sdl2/sdl_graphics.h"
#include "backend/timer_threaded.h"
#include "common/config-manager.h"
#include "common/events.h"
#include "common/savefile.h"
#include "common/textconsole.h"
#include "engine/engine.h"
#include "gui/console_runner.h"

#include <SDL.h>

#include <algorithm>
#include <thread>

namespace {

const char *const kDefaultTitle = "Quarnel";

// An empty "stretch_mode" quietly gives "fit". An unknown name leaves `mode` at "fit", because
// parseStretchMode assigns only on a match, and logs a warning.
SdlBackend::StretchMode configuredStretchMode() {
	SdlBackend::StretchMode mode = SdlBackend::kStretchFit;
	const Common::String &name = ConfMan.get("stretch_mode");
	if (!name.empty() && !SdlBackend::parseStretchMode(name.c_str(), mode))
		warning("unknown stretch_mode '%s'; using \"fit\" (one of fit, center, pixel-perfect, even-pixels)",
		        name.c_str());
	return mode;
}

} // namespace

/** Alt+Enter arrives here from the event manager. */
class SdlSystem::Hooks : public Common::EventHooks {
public:
	explicit Hooks(SdlSystem &system) : _system(system) {}

	// The new state is the opposite of what the graphics report right now, so repeated presses
	// alternate even if the window changed mode some other way.
	void toggleFullscreen() override {
		_system.setFeatureState(kFeatureFullscreenMode, !_system.getFeatureState(kFeatureFullscreenMode));
	}

private:
	SdlSystem &_system;
};

// SDL is not touched here, so building the backend cannot fail. `_start` is the zero point of
// getMillis().
SdlSystem::SdlSystem(const Common::String &savePath)
    : _eventManager(new Common::EventManager()), _saveFileManager(new Common::SaveFileManager()),
      _graphics(new SdlGraphics()), _audio(new SdlAudio()), _hooks(new Hooks(*this)),
      _timerManager(new ThreadedTimerManager()), _savePath(savePath),
      _title(kDefaultTitle), _start(std::chrono::steady_clock::now()) {}

SdlSystem::~SdlSystem() {
	// The event source maps positions through the graphics, and the mixer
	// must stop being called before it goes: events first, then sound, then
	// the window, then SDL itself. Timer procs stop before all of them.
	_timerManager.reset();
	// The dialog layer draws with the window's renderer: it goes first.
	if (_presenter && GUI::installedConsoleHost() == _presenter.get())
		GUI::setConsoleHost(nullptr);
	_presenter.reset();
	// The hooks are unregistered while the event manager still exists. The `_hooks` object itself
	// is destroyed later, with the members.
	_eventManager->removeHooks(_hooks.get());
	_eventManager.reset();
	_audioCDManager.reset();
	_audio.reset();
	_graphics.reset();
	// False if SDL was never started, or if a failed open() already shut it down, so SDL_Quit is
	// never called twice.
	if (_sdlUp)
		SDL_Quit();
}

// Calling it again after a success does nothing and returns true. The return value of
// _audio->open() is ignored, so only SDL or window failures make this return false, with the
// reason in `problem`.
bool SdlSystem::open(Common::String &problem) {
	if (_open)
		return true;
	// Audio comes up separately: a missing sound device must not cost the window.
	if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
		problem = Common::String::format("cannot start the window system: %s", SDL_GetError());
		return false;
	}
	_sdlUp = true;

	if (!_graphics->open(_title.c_str(), ConfMan.getBool("fullscreen"), configuredStretchMode(), problem)) {
		// Undoing SDL_Init here means a later open() starts from scratch and the destructor does
		// not quit SDL again.
		SDL_Quit();
		_sdlUp = false;
		return false;
	}
	// Characters arrive as text events, paired with their key presses.
	SDL_StartTextInput();
	_audio->open();

	// The lambdas capture the graphics pointer, not `this`. The event manager owns the source
	// (second argument true), and the destructor destroys the event manager before the graphics,
	// so the pointer outlives every call.
	SdlGraphics *graphics = _graphics.get();
	_eventManager->registerSource(
	    new SdlEventSource([graphics]() { return graphics->pointerMapping(); },
	                       [graphics](const SDL_WindowEvent &event) { graphics->handleWindowEvent(event); }),
	    true);
	_eventManager->addHooks(_hooks.get());
	_saveFileManager->setSavePath(_savePath);
	// Ctrl+Alt+D opens the console in the window from now on.
	_presenter.reset(new ImGuiPresenter(*_graphics, *_eventManager));
	GUI::setConsoleHost(_presenter.get());
	// Set last, so getDialogPresenter() keeps returning null until every step above has succeeded.
	_open = true;
	return true;
}

void SdlSystem::initBackend() {
	Common::String problem;
	if (!open(problem))
		error("%s", problem.c_str());
}

bool SdlSystem::hasFeature(Feature f) {
	return f == kFeatureFullscreenMode || f == kFeatureStretchMode || f == kFeatureCursorPalette ||
	       f == kFeatureOnScreenKeyboard;
}

// Stretch mode is listed by hasFeature() but changed through applyBackendSettings(). Features not
// handled here are ignored.
void SdlSystem::setFeatureState(Feature f, bool enable) {
	switch (f) {
	case kFeatureFullscreenMode:
		_graphics->setFullscreen(enable);
		break;
	case kFeatureCursorPalette:
		_graphics->setCursorPaletteEnabled(enable);
		break;
	// The enum value is the bit index: kFeatureOnScreenKeyboard is 4, so its state lives in bit
	// 0x10 of `_featureStates`.
	case kFeatureOnScreenKeyboard:
		// There is a real keyboard; the state is kept so that an engine that
		// forces the on-screen one on can restore it afterwards.
		if (enable)
			_featureStates |= 1u << f;
		else
			_featureStates &= ~(1u << f);
		break;
	default:
		break;
	}
}

bool SdlSystem::getFeatureState(Feature f) {
	switch (f) {
	case kFeatureFullscreenMode:
		return _graphics->isFullscreen();
	case kFeatureCursorPalette:
		return _graphics->isCursorPaletteEnabled();
	case kFeatureOnScreenKeyboard:
		return (_featureStates & (1u << f)) != 0;
	default:
		return false;
	}
}

void SdlSystem::initSize(uint width, uint height, const Graphics::PixelFormat *format) {
	_graphics->initSize(width, height, format);
}

int16 SdlSystem::getWidth() {
	return _graphics->getWidth();
}

int16 SdlSystem::getHeight() {
	return _graphics->getHeight();
}

Graphics::PixelFormat SdlSystem::getScreenFormat() const {
	return _graphics->getScreenFormat();
}

PaletteManager *SdlSystem::getPaletteManager() {
	return _graphics->getPaletteManager();
}

void SdlSystem::copyRectToScreen(const void *buf, int pitch, int x, int y, int w, int h) {
	_graphics->copyRectToScreen(buf, pitch, x, y, w, h);
}

Graphics::Surface *SdlSystem::lockScreen() {
	return _graphics->lockScreen();
}

void SdlSystem::unlockScreen() {
	_graphics->unlockScreen();
}

void SdlSystem::fillScreen(uint32 color) {
	_graphics->fillScreen(color);
}

void SdlSystem::updateScreen() {
	_graphics->updateScreen(_eventManager->getMousePos());
	// The quit is queued once, the first time the graphics' frame count reaches the limit. With a
	// limit of 3, it is pushed when the count is 3, and `_frameLimitReached` stops it from being
	// pushed again on later frames.
	if (_frameLimit && _graphics->getFrameCount() >= _frameLimit && !_frameLimitReached) {
		_frameLimitReached = true;
		Common::Event quit(Common::EVENT_QUIT);
		quit.mouse = _eventManager->getMousePos();
		_eventManager->pushEvent(quit);
	}
	// An engine that attached its console gets it at the next frame.
	if (g_engine)
		GUI::runAttachedConsole(*g_engine);
}

void SdlSystem::setShakePos(int shakeXOffset, int shakeYOffset) {
	_graphics->setShakePos(shakeXOffset, shakeYOffset);
}

int SdlSystem::getStretchMode() const {
	return _graphics->getStretchMode();
}

// Reports the renderer's output size in window pixels, instead of the overlay or game size that
// the base version uses.
Common::Rect SdlSystem::getSafeOverlayArea(int16 *width, int16 *height) {
	int w = 0, h = 0;
	_graphics->outputSize(w, h);
	if (width)
		*width = (int16)w;
	if (height)
		*height = (int16)h;
	return Common::Rect((int16)w, (int16)h);
}

int SdlSystem::getScaleFactor() const {
	return _graphics->getScaleFactor();
}

bool SdlSystem::showMouse(bool visible) {
	return _graphics->showMouse(visible);
}

// Clamps to the game screen once a mode is set. For example, on 320 x 200, (400, -5) becomes (319,
// 0). With no mode yet (size 0), the position passes through unclamped.
void SdlSystem::warpMouse(int x, int y) {
	const int w = _graphics->getWidth(), h = _graphics->getHeight();
	if (w > 0 && h > 0) {
		x = std::clamp(x, 0, w - 1);
		y = std::clamp(y, 0, h - 1);
	}
	Common::Point pos((int16)x, (int16)y);
	// The event manager's position and a queued move event come before the real pointer moves, so
	// the engine sees the warp in its event stream.
	_eventManager->setMousePos(pos);
	Common::Event move(Common::EVENT_MOUSEMOVE);
	move.mouse = pos;
	_eventManager->pushEvent(move);
	_graphics->warpMouse(x, y);
}

void SdlSystem::setMouseCursor(const void *buf, uint w, uint h, int hotspotX, int hotspotY, uint32 keycolor,
                               bool dontScale, const Graphics::PixelFormat *format, const byte *mask) {
	_graphics->setMouseCursor(buf, w, h, hotspotX, hotspotY, keycolor, dontScale, format, mask);
}

void SdlSystem::setCursorPalette(const byte *colors, uint start, uint num) {
	_graphics->setCursorPalette(colors, start, num);
}

uint32 SdlSystem::getMillis(bool skipRecord) {
	auto elapsed = std::chrono::steady_clock::now() - _start;
	// Wraps after 49.7 days, as the engines expect of a 32-bit clock.
	return (uint32)std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count();
}

void SdlSystem::delayMillis(uint msecs) {
	std::this_thread::sleep_for(std::chrono::milliseconds(msecs));
}

Common::TimerManager *SdlSystem::getTimerManager() {
	return _timerManager.get();
}

Audio::Mixer *SdlSystem::getMixer() {
	return _audio->getMixer();
}

AudioCDManager *SdlSystem::getAudioCDManager() {
	// Created on first request and fed by the SDL mixer. Later calls return the same object.
	if (!_audioCDManager)
		_audioCDManager.reset(new AudioCDManager(getMixer()));
	return _audioCDManager.get();
}

// Rereads both settings, so configuration changes made after open() take effect without reopening.
void SdlSystem::applyBackendSettings() {
	_graphics->setFullscreen(ConfMan.getBool("fullscreen"));
	_graphics->setStretchMode(configuredStretchMode());
}

GUI::DialogPresenter *SdlSystem::getDialogPresenter() {
	return _open ? _presenter.get() : nullptr;
}

uint32 SdlSystem::getFrameCount() const {
	return _graphics->getFrameCount();
}

void SdlSystem::addEventSource(Common::EventSource *source) {
	_eventManager->registerSource(source, true);
}

void SdlSystem::setWindowTitle(const Common::String &title) {
	// The title is kept even before the window exists, so that open() can create the window with
	// it.
	_title = title;
	if (_graphics->getWindow())
		SDL_SetWindowTitle(_graphics->getWindow(), title.c_str());
}

bool SdlSystem::runScreen(const std::function<bool()> &draw, const Common::String &screenshotPath,
                          bool &screenshotWritten) {
	// Starts true and is cleared only when the presenter reports a problem. Returning early
	// because the window is not open leaves it true.
	screenshotWritten = true;
	if (!_open || !_presenter)
		return false;
	// A black frame under the launcher's windows; it also shows the window.
	_graphics->initSize(640, 400, nullptr);
	_graphics->fillScreen(0);
	_graphics->updateScreen(_eventManager->getMousePos());
	Common::String problem;
	// The backend's frame limit is passed on, so the launcher screen also ends after that many
	// frames.
	const bool done = _presenter->runScreen(draw, _frameLimit, screenshotPath, problem);
	if (!problem.empty()) {
		warning("%s", problem.c_str());
		screenshotWritten = false;
	}
	return done;
}

bool SdlSystem::windowScreenshot(const Common::String &pngPath) {
	Common::String problem;
	if (!_graphics->writeWindowScreenshot(pngPath, problem)) {
		warning("%s", problem.c_str());
		return false;
	}
	return true;
}

bool SdlSystem::screenshot(const Common::String &pngPath) const {
	Common::String problem;
	if (!_graphics->writeGameScreenshot(pngPath, problem)) {
		warning("%s", problem.c_str());
		return false;
	}
	return true;
}

void SdlSystem::showErrorBox(const char *message) {
	// Does nothing when boxes are turned off or there is no window yet.
	if (!_errorBoxes || !_graphics->getWindow())
		return;
	// Fails quietly where there is nothing to show it on (dummy drivers).
	SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, _title.c_str(), message, _graphics->getWindow());
}

Common::String SdlSystem::audioDriverName() const {
	return _audio->driverName();
}
