/*
 * Test game engine driven by the launcher tests. run() returns a reading error for the game id
 * "broken" before any setup. Otherwise it installs a debug console, opens a 320 x 200 paletted
 * screen, uploads the palette from pattern.h and loads the configured save slot if there is one.
 * It then loops: it drains pending events, draws the next pattern frame and waits 10 ms. Escape
 * quits, and digit keys save the frame counter; the console reads and sets that same counter. A
 * save is exactly 12 bytes (tag, version, frame), and loading rejects any other size or header.
 */
#include "testengine.h"

#include "backend/system.h"
#include "common/config-manager.h"
#include "common/events.h"
#include "common/stream.h"
#include "common/textconsole.h"
#include "graphics/initgraphics.h"
#include "pattern.h"

#include <cstring>
#include <vector>

namespace TestEngine {

namespace {

// Written big-endian as the first two words of a save; loading requires both to match exactly.
const uint32 kSaveTag = MKTAG('T', 'S', 'T', 'E');
const uint32 kSaveVersion = 1;
/** Tag, version, frame counter. */
const uint32 kSavePayloadBytes = 12;

// Pause after each drawn frame, so the loop advances about one frame per 10 ms plus drawing time.
const uint kFrameDelay_ms = 10;

} // namespace

TestConsole::TestConsole(TestGameEngine *engine) : _engine(engine) {
	registerCmd("frame", WRAP_METHOD(TestConsole, cmdFrame));
	registerCmd("setframe", this, &TestConsole::cmdSetFrame);
	registerCmd("quitgame", WRAP_METHOD(TestConsole, cmdQuitGame));
}

bool TestConsole::cmdFrame(int argc, const char **argv) {
	debugPrintf("Frame %u\n", _engine->getFrame());
	return true;
}

bool TestConsole::cmdSetFrame(int argc, const char **argv) {
	uint32 frame = 0;
	// A wrong argument count or a non-numeric argument prints usage and leaves the frame
	// untouched.
	if (argc != 2 || !GUI::parseConsoleUint(argv[1], frame)) {
		debugPrintf("Usage: %s <frame number>\n", argv[0]);
		return true;
	}
	_engine->setFrame(frame);
	debugPrintf("Frame set to %u\n", frame);
	return true;
}

bool TestConsole::cmdQuitGame(int argc, const char **argv) {
	Engine::quitGame();
	return false;
}

TestGameEngine::TestGameEngine(OSystem *syst, const ADGameDescription *desc) : Engine(syst), _desc(desc) {}

bool TestGameEngine::hasFeature(EngineFeature f) const {
	// Only runtime loading and saving are advertised; every other feature answers false.
	return f == kSupportsLoadingDuringRuntime || f == kSupportsSavingDuringRuntime;
}

void TestGameEngine::setUpPalette() {
	// Two partial uploads, as engines with separate game and interface colours do.
	byte colors[256 * 3];
	for (int i = 0; i < 256; i++)
		paletteColor(i, &colors[i * 3]);
	// Entries 0-127 and 128-255 are uploaded separately from the same table, so all 256 entries
	// are covered.
	_system->getPaletteManager()->setPalette(colors, 0, 128);
	_system->getPaletteManager()->setPalette(colors + 128 * 3, 128, 128);
}

void TestGameEngine::drawFrame() {
	std::vector<byte> pixels((size_t)kScreenWidth * kScreenHeight);
	for (int y = 0; y < kScreenHeight; y++)
		for (int x = 0; x < kScreenWidth; x++)
			pixels[(size_t)y * kScreenWidth + x] = patternPixel(x, y, _frame);
	_system->copyRectToScreen(pixels.data(), kScreenWidth, 0, 0, kScreenWidth, kScreenHeight);
	_system->updateScreen();
	// The counter advances after drawing, so the console's "frame" reports the frame that will be
	// drawn next.
	_frame++;
}

Common::Error TestGameEngine::handleKey(const Common::KeyState &key) {
	if (key.keycode == Common::KEYCODE_ESCAPE) {
		quitGame();
	} else if (key.keycode >= Common::KEYCODE_0 && key.keycode <= Common::KEYCODE_9) {
		// Digit keys 0-9 save to slots 0-9, described with the current frame number. A failed save
		// is returned and ends run().
		int slot = key.keycode - Common::KEYCODE_0;
		Common::Error result = saveGameState(slot, Common::String::format("Frame %u", _frame));
		if (result.getCode() != Common::kNoError)
			return result;
	}
	return Common::kNoError;
}

Common::Error TestGameEngine::run() {
	// Checked before any setup, so this game fails without a console, screen or palette.
	if (!strcmp(_desc->gameId, "broken"))
		return Common::Error(Common::kReadingFailed, "the broken test game cannot start");

	setDebugger(new TestConsole(this));
	initGraphics(kScreenWidth, kScreenHeight);
	setUpPalette();

	// A negative save_slot means no load. A failed load ends run() before the first frame.
	if (ConfMan.hasKey("save_slot") && ConfMan.getInt("save_slot") >= 0) {
		Common::Error loaded = loadGameState(ConfMan.getInt("save_slot"));
		if (loaded.getCode() != Common::kNoError)
			return loaded;
	}

	Common::EventManager *events = _system->getEventManager();
	while (!shouldQuit()) {
		Common::Event event;
		while (events->pollEvent(event)) {
			// All pending events are drained before each frame; everything except key-down is
			// discarded.
			if (event.type != Common::EVENT_KEYDOWN)
				continue;
			Common::Error result = handleKey(event.kbd);
			if (result.getCode() != Common::kNoError)
				return result;
		}
		// Checked again, so a quit from this batch of keys does not draw one more frame.
		if (shouldQuit())
			break;
		drawFrame();
		_system->delayMillis(kFrameDelay_ms);
	}
	return Common::kNoError;
}

Common::Error TestGameEngine::saveGameStream(Common::WriteStream *stream, bool isAutosave) {
	stream->writeUint32BE(kSaveTag);
	stream->writeUint32BE(kSaveVersion);
	stream->writeUint32BE(_frame);
	// The three 32-bit words make the 12 bytes that loadGameStream requires.
	return stream->err() ? Common::Error(Common::kWritingFailed) : Common::Error(Common::kNoError);
}

Common::Error TestGameEngine::loadGameStream(Common::SeekableReadStream *stream) {
	// The size is checked before any read, so a shorter or longer stream is refused without
	// parsing.
	if (stream->size() != kSavePayloadBytes)
		return Common::Error(Common::kReadingFailed, "not a test engine save (wrong size)");
	uint32 tag = stream->readUint32BE();
	uint32 version = stream->readUint32BE();
	uint32 frame = stream->readUint32BE();
	// The frame is applied only once tag, version and the stream state have all passed.
	if (stream->err() || tag != kSaveTag || version != kSaveVersion)
		return Common::Error(Common::kReadingFailed, "not a test engine save");
	_frame = frame;
	return Common::kNoError;
}

void TestMetaEngine::registerDefaultSettings(const Common::String &target) const {
	ConfMan.registerDefault("testengine_pattern", "bands");
}

bool TestMetaEngine::hasFeature(MetaEngineFeature f) const {
	return f == kSupportsLoadingDuringStartup || checkExtendedSaves(f);
}

Common::Error TestMetaEngine::createInstance(OSystem *syst, Engine **engine, const ADGameDescription *desc) const {
	*engine = new TestGameEngine(syst, desc);
	return Common::kNoError;
}

} // namespace TestEngine
