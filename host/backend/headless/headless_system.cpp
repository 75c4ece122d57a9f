#include "backend/headless/headless_system.h"

#include "audio/cdaudio.h"
#include "audio/mixer.h"
#include "backend/headless/headless_presenter.h"
#include "backend/headless/script.h"
#include "backend/screenshot.h"
#include "backend/timer_virtual.h"
#include "common/events.h"
#include "common/file.h"
#include "common/savefile.h"
#include "common/textconsole.h"
#include "engine/engine.h"
#include "graphics/managed_surface.h"
#include "gui/console_runner.h"

#include <algorithm>
#include <ctime>
#include <utility>

namespace {

const uint64 kFnvOffsetBasis = 0xcbf29ce484222325ull;
const uint64 kFnvPrime = 0x100000001b3ull;

uint64 fnv1a(uint64 hash, const byte *data, size_t size) {
	for (size_t i = 0; i < size; i++) {
		hash ^= data[i];
		hash *= kFnvPrime;
	}
	return hash;
}

/** 2000-01-01 00:00:00 UTC: the wall clock of every headless run starts here. */
const time_t kVirtualEpoch = 946684800;

const uint kAudioRate = 44100;
/** Frames mixed per call into the mixer: the buffer size a real device would ask for. */
const uint kAudioBufferFrames = 1024;

/** A canonical 44-byte header of a 16-bit stereo PCM WAV file holding `dataBytes`. */
void writeWavHeader(Common::WriteStream &out, uint32 rate, uint32 dataBytes) {
	out.writeUint32BE(MKTAG('R', 'I', 'F', 'F'));
	out.writeUint32LE(36 + dataBytes);
	out.writeUint32BE(MKTAG('W', 'A', 'V', 'E'));
	out.writeUint32BE(MKTAG('f', 'm', 't', ' '));
	out.writeUint32LE(16);
	out.writeUint16LE(1); // PCM
	out.writeUint16LE(2);
	out.writeUint32LE(rate);
	out.writeUint32LE(rate * 4);
	out.writeUint16LE(4);
	out.writeUint16LE(16);
	out.writeUint32BE(MKTAG('d', 'a', 't', 'a'));
	out.writeUint32LE(dataBytes);
}

} // namespace

HeadlessSystem::HeadlessSystem(const Common::String &savePath)
    : _eventManager(new Common::EventManager()), _saveFileManager(new Common::SaveFileManager()),
      _presenter(new HeadlessPresenter()), _savePath(savePath), _timerManager(new VirtualTimerManager()),
      _mixer(new Audio::Mixer(kAudioRate)) {}

HeadlessSystem::~HeadlessSystem() {
	closeAudioDump();
	_audioCDManager.reset();
	_mixer.reset();
	// The event manager deletes the script source it owns.
	_scriptSource = nullptr;
	_eventManager.reset();
}

void HeadlessSystem::initBackend() {
	// An empty path leaves the save-file manager to the "savepath" setting.
	_saveFileManager->setSavePath(_savePath);
}

bool HeadlessSystem::hasFeature(Feature f) {
	// Only the on-screen keyboard is meaningful without a window; its state is
	// kept so that an engine that forces it on can restore it afterwards.
	return f == kFeatureOnScreenKeyboard;
}

void HeadlessSystem::setFeatureState(Feature f, bool enable) {
	if (!hasFeature(f))
		return;
	if (enable)
		_featureStates |= 1u << f;
	else
		_featureStates &= ~(1u << f);
}

bool HeadlessSystem::getFeatureState(Feature f) {
	return (_featureStates & (1u << f)) != 0;
}

void HeadlessSystem::initSize(uint width, uint height, const Graphics::PixelFormat *format) {
	Graphics::PixelFormat chosen;
	if (!_screen.chooseMode(width, height, format, "headless", chosen))
		return;
	_screen.resize(width, height, chosen);
	_overlay.reset(new Graphics::ManagedSurface((int)width, (int)height,
	                                            Graphics::PixelFormat::createFormatARGB8888()));
}

PaletteManager *HeadlessSystem::getPaletteManager() {
	return &_screen.paletteManager();
}

void HeadlessSystem::copyRectToScreen(const void *buf, int pitch, int x, int y, int w, int h) {
	_screen.copyRect(buf, pitch, x, y, w, h);
}

Graphics::Surface *HeadlessSystem::lockScreen() {
	// What the player saw, not what has been copied since.
	return _screen.lockPresented();
}

void HeadlessSystem::unlockScreen() {}

void HeadlessSystem::fillScreen(uint32 color) {
	_screen.fill(color);
}

void HeadlessSystem::updateScreen() {
	_screen.present();
	_frameCount++;

	if (_frameLimit && _frameCount >= _frameLimit && !_frameLimitReached) {
		_frameLimitReached = true;
		Common::Event quit(Common::EVENT_QUIT);
		quit.mouse = _eventManager->getMousePos();
		_eventManager->pushEvent(quit);
	}
	// An engine that attached its console gets it at the next frame.
	if (g_engine)
		GUI::runAttachedConsole(*g_engine);
}

void HeadlessSystem::setShakePos(int shakeXOffset, int shakeYOffset) {
	_shakeX = shakeXOffset;
	_shakeY = shakeYOffset;
}

bool HeadlessSystem::showMouse(bool visible) {
	return std::exchange(_mouseVisible, visible);
}

void HeadlessSystem::warpMouse(int x, int y) {
	if (!_screen.back().empty()) {
		x = std::clamp(x, 0, _screen.width() - 1);
		y = std::clamp(y, 0, _screen.height() - 1);
	}
	Common::Point pos((int16)x, (int16)y);
	_eventManager->setMousePos(pos);
	Common::Event move(Common::EVENT_MOUSEMOVE);
	move.mouse = pos;
	_eventManager->pushEvent(move);
}

void HeadlessSystem::setMouseCursor(const void *buf, uint w, uint h, int hotspotX, int hotspotY, uint32 keycolor,
                                    bool dontScale, const Graphics::PixelFormat *format, const byte *mask) {
	// No cursor is drawn into headless frames: screenshots and checksums show
	// the game screen alone.
}

void HeadlessSystem::getTimeAndDate(TimeDate &td, bool skipRecord) const {
	time_t now = kVirtualEpoch + (time_t)(_virtualMillis / 1000);
	struct tm utc;
	gmtime_r(&now, &utc);
	td.tm_sec = utc.tm_sec;
	td.tm_min = utc.tm_min;
	td.tm_hour = utc.tm_hour;
	td.tm_mday = utc.tm_mday;
	td.tm_mon = utc.tm_mon;
	td.tm_year = utc.tm_year;
	td.tm_wday = utc.tm_wday;
}

void HeadlessSystem::advanceTime(uint32 ms) {
	// Audio is mixed up to each timer proc's due time (to the millisecond)
	// before the proc fires, so procs and mixer callbacks see one time line.
	// The timer clock counts elapsed time only (setVirtualTime() leaves it).
	while (ms > 0) {
		const uint64 nowMicros = _timerManager->nowMicros();
		const uint64 due = _timerManager->nextDueMicros();
		uint64 untilDueMs = ms;
		if (due != UINT64_MAX)
			untilDueMs = due <= nowMicros ? 1 : (due - nowMicros - 1) / 1000 + 1;
		const uint32 step = (uint32)std::min<uint64>(ms, untilDueMs);
		_virtualMillis += step;
		mixAudio(step);
		ms -= step;
		_timerManager->advanceTo(nowMicros + (uint64)step * 1000);
	}
}

Common::TimerManager *HeadlessSystem::getTimerManager() {
	return _timerManager.get();
}

Audio::Mixer *HeadlessSystem::getMixer() {
	return _mixer.get();
}

AudioCDManager *HeadlessSystem::getAudioCDManager() {
	if (!_audioCDManager)
		_audioCDManager.reset(new AudioCDManager(_mixer.get()));
	return _audioCDManager.get();
}

GUI::DialogPresenter *HeadlessSystem::getDialogPresenter() {
	return _presenter.get();
}

void HeadlessSystem::mixAudio(uint32 ms) {
	_pendingAudioMilliFrames += (uint64)ms * _mixer->getOutputRate();
	uint64 frames = _pendingAudioMilliFrames / 1000;
	_pendingAudioMilliFrames %= 1000;

	int16 buffer[2 * kAudioBufferFrames];
	while (frames > 0) {
		const uint n = (uint)std::min<uint64>(frames, kAudioBufferFrames);
		_mixer->mixCallback(buffer, n);
		if (_audioCapture)
			_capturedAudio.insert(_capturedAudio.end(), buffer, buffer + 2 * n);
		if (_audioDump) {
			byte bytes[4 * kAudioBufferFrames];
			for (uint i = 0; i < 2 * n; i++)
				WRITE_LE_UINT16(bytes + 2 * i, (uint16)buffer[i]);
			_audioDumpDataBytes += _audioDump->write(bytes, 4 * n);
		}
		frames -= n;
	}
	if (_audioDump && ms > 0) {
		// Keep the sizes in the header current, so the file is whole at any moment.
		_audioDump->seek(0);
		writeWavHeader(*_audioDump, _mixer->getOutputRate(), _audioDumpDataBytes);
		_audioDump->seek(0, SEEK_END);
	}
}

bool HeadlessSystem::setAudioDumpPath(const Common::String &path) {
	closeAudioDump();
	if (path.empty())
		return true;
	std::unique_ptr<Common::DumpFile> file(new Common::DumpFile());
	if (!file->open(Common::Path(path), true)) {
		warning("headless: cannot create the audio dump \"%s\"", path.c_str());
		return false;
	}
	writeWavHeader(*file, _mixer->getOutputRate(), 0);
	_audioDump = std::move(file);
	_audioDumpDataBytes = 0;
	return true;
}

void HeadlessSystem::closeAudioDump() {
	if (!_audioDump)
		return;
	_audioDump->seek(0);
	writeWavHeader(*_audioDump, _mixer->getOutputRate(), _audioDumpDataBytes);
	_audioDump->finalize();
	if (_audioDump->err())
		warning("headless: the audio dump could not be written completely");
	_audioDump.reset();
}

void HeadlessSystem::setInputScript(const InputScript &script) {
	if (_scriptSource)
		_eventManager->unregisterSource(_scriptSource);
	_scriptSource = new InputScriptSource(script, [this]() { return getMillis(); });
	_eventManager->registerSource(_scriptSource, true);
}

bool HeadlessSystem::inputScriptFinished() const {
	return _scriptSource && _scriptSource->finished();
}

uint64 HeadlessSystem::frameChecksum() const {
	uint64 hash = kFnvOffsetBasis;
	const Graphics::Surface &presented = _screen.presented();
	if (presented.empty())
		return hash;
	const size_t rowBytes = (size_t)presented.w * presented.format.bytesPerPixel;
	for (int y = 0; y < presented.h; y++)
		hash = fnv1a(hash, (const byte *)presented.getBasePtr(0, y), rowBytes);
	if (presented.format.isCLUT8())
		hash = fnv1a(hash, _screen.presentedPalette(), 256 * 3);
	return hash;
}

bool HeadlessSystem::screenshot(const Common::String &pngPath) const {
	Common::String problem;
	if (!writeSurfacePNG(pngPath, _screen.presented(), _screen.presentedPalette(), &problem)) {
		warning("%s", problem.c_str());
		return false;
	}
	return true;
}
