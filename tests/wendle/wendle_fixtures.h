#ifndef TESTS_WENDLE_FIXTURES_H
#define TESTS_WENDLE_FIXTURES_H

// Small game files built in the game's own formats (script sequences, the
// caption archive, a Windows executable with the texts at the addresses the
// engine reads, bitmaps), a scripted stand-in for the film decoder, and a
// headless host around the engine object with a game folder.

#include "backend/headless/headless_system.h"
#include "common/archive.h"
#include "common/config-manager.h"
#include "common/events.h"
#include "common/fs.h"
#include "common/stream.h"
#include "graphics/screen.h"
#include "graphics/surface.h"
#include "support/tempdir.h"

#include "olm.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace WendleTest {

using Bytes = std::vector<uint8>;

inline void put16(Bytes &out, uint32 v) {
	out.push_back((uint8)v);
	out.push_back((uint8)(v >> 8));
}
inline void put32(Bytes &out, uint32 v) {
	for (int i = 0; i < 4; i++)
		out.push_back((uint8)(v >> (8 * i)));
}
inline void put32be(Bytes &out, uint32 v) {
	for (int i = 3; i >= 0; i--)
		out.push_back((uint8)(v >> (8 * i)));
}
inline void set32(Bytes &out, size_t at, uint32 v) {
	for (int i = 0; i < 4; i++)
		out[at + i] = (uint8)(v >> (8 * i));
}
inline Common::Array<byte> toArray(const Bytes &b) {
	return Common::Array<byte>(b.data(), (uint)b.size());
}

/** "check.bin": the start table, then each sequence's words. */
inline Bytes buildScript(const std::vector<std::vector<uint16>> &sequences) {
	Bytes out;
	uint32 position = 2 * (uint32)sequences.size();
	for (const auto &seq : sequences) {
		put16(out, position);
		position += 2 * (uint32)seq.size();
	}
	for (const auto &seq : sequences)
		for (uint16 w : seq)
			put16(out, w);
	return out;
}

// Script words: literals, references, operators.
inline uint16 ref(uint32 byteOffset) {
	return (uint16)(0x8000 | (byteOffset / 2));
}
inline uint16 op(uint8 opcode) {
	return (uint16)(0x4000 | opcode);
}
const uint16 kEnd = 0x7FFF;
/** target = value; as one plain expression. */
inline std::vector<uint16> assign(uint32 offset, uint16 value) {
	return {ref(offset), value, op(4), kEnd};
}

/** "all.bin" with the given records. */
inline Bytes buildAllBin(const std::vector<std::pair<std::string, std::string>> &records) {
	Bytes out;
	put32be(out, (uint32)records.size());
	uint32 offset = 4 + 40 * (uint32)records.size();
	for (const auto &r : records) {
		put32be(out, offset);
		put32be(out, (uint32)r.second.size());
		std::string name = r.first;
		name.resize(32, '\0');
		out.insert(out.end(), name.begin(), name.end());
		offset += (uint32)r.second.size();
	}
	for (const auto &r : records)
		out.insert(out.end(), r.second.begin(), r.second.end());
	while (out.size() < 44)
		out.push_back(0);
	return out;
}

/**
 * A Windows executable with one section mapped from `sectionVa` (absolute),
 * whose raw data covers `rawSize` bytes; virtual size may be larger.
 */
class PeBuilder {
public:
	static const uint32 kImageBase = 0x400000;
	static const uint32 kRawOffset = 0x400;

	PeBuilder(uint32 sectionVa, uint32 rawSize, uint32 virtualSize = 0)
	    : _va(sectionVa), _image(kRawOffset + rawSize, 0), _nextText(sectionVa + rawSize - 0x1000) {
		_image[0] = 'M';
		_image[1] = 'Z';
		set32(_image, 0x3C, 0x80);
		_image[0x80] = 'P';
		_image[0x81] = 'E';
		_image[0x86] = 1; // one section
		_image[0x80 + 20] = 0xE0;
		set32(_image, 0x80 + 52, kImageBase);
		const size_t section = 0x80 + 24 + 0xE0;
		set32(_image, section + 8, virtualSize ? virtualSize : rawSize);
		set32(_image, section + 12, sectionVa - kImageBase);
		set32(_image, section + 16, rawSize);
		set32(_image, section + 20, kRawOffset);
	}
	size_t at(uint32 va) const { return kRawOffset + (va - _va); }
	void word(uint32 va, uint32 value) { set32(_image, at(va), value); }
	void string(uint32 va, const std::string &text) {
		memcpy(&_image[at(va)], text.c_str(), text.size() + 1);
	}
	/** A string in the free area of the section's last 4 KiB; returns its address. */
	uint32 text(const std::string &value) {
		const uint32 va = _nextText;
		string(va, value);
		_nextText += (uint32)value.size() + 1;
		return va;
	}
	const Bytes &bytes() const { return _image; }

private:
	uint32 _va;
	Bytes _image;
	uint32 _nextText;
};

/** The Japanese build's texts: rows of scene choices, map names, game-over messages, system texts. */
inline Bytes buildJapaneseExecutable(const std::vector<std::vector<std::string>> &rows = {{"Look", "Ask", "Leave"}}) {
	const Olm::ExecutableLayout &l = Olm::kJapaneseExecutableLayout;
	PeBuilder pe(0x412000, 0x6000);
	for (size_t r = 0; r < rows.size(); r++)
		for (size_t i = 0; i < rows[r].size(); i++)
			pe.word(l.sceneChoiceTableStart + 32 * (uint32)r + 4 * (uint32)i, pe.text(rows[r][i]));
	for (uint32 i = 1; i < 19; i++)
		pe.word(l.mapNameTable + 4 * i, pe.text("Place" + std::to_string(i)));
	for (uint32 i = 1; i < 10; i++)
		pe.word(l.gameOverTable + 4 * i, pe.text("Over" + std::to_string(i)));
	pe.string(l.occupiedSlotLabel, "%d:%d %d:%02d");
	pe.string(l.emptySlotLabel, "E%d");
	pe.string(l.noSaveDataMessage, "None");
	pe.string(l.moveChoiceText, "Move");
	pe.string(l.loadConfirmation, "Load %d %d %d %d?");
	pe.string(l.overwriteConfirmation, "Over %d?");
	pe.string(l.emptySlotConfirmation, "Save %d?");
	pe.string(l.returnToTitleConfirmation, "Title?");
	pe.string(l.titleExitConfirmation, "Quit?");
	return pe.bytes();
}

/** A 24-bit Windows bitmap filled by `pixel(x, y)` as 0xRRGGBB. */
template<class F>
Bytes buildBitmap(int w, int h, F pixel) {
	const int rowBytes = (w * 3 + 3) & ~3;
	Bytes out;
	out.push_back('B');
	out.push_back('M');
	put32(out, 54 + rowBytes * h);
	put32(out, 0);
	put32(out, 54);
	put32(out, 40);
	put32(out, (uint32)w);
	put32(out, (uint32)h);
	put16(out, 1);
	put16(out, 24);
	put32(out, 0);
	put32(out, (uint32)(rowBytes * h));
	put32(out, 2835);
	put32(out, 2835);
	put32(out, 0);
	put32(out, 0);
	for (int y = h - 1; y >= 0; y--) {
		for (int x = 0; x < w; x++) {
			const uint32 c = pixel(x, y);
			out.push_back((uint8)c);
			out.push_back((uint8)(c >> 8));
			out.push_back((uint8)(c >> 16));
		}
		for (int pad = w * 3; pad < rowBytes; pad++)
			out.push_back(0);
	}
	return out;
}
inline Bytes solidBitmap(int w, int h, uint32 rgb) {
	return buildBitmap(w, h, [rgb](int, int) { return rgb; });
}

/** What the scripted film decoders were asked to do. */
struct MovieLog {
	int opened = 0;
	int frames = 4;    ///< frames every film has
	int width = 400;
	int height = 200;
	uint32 color = 0x00FF00;
	bool refuse = false;
	int frameMillis = 67; ///< the time each decoded frame adds
};

/** A film of `log.frames` frames, every frame due at once, the end after the last. */
class FakeMovie : public Olm::MovieDecoder {
public:
	explicit FakeMovie(MovieLog *log) : _log(log) {}
	~FakeMovie() override { _frame.free(); }
	bool loadStream(Common::SeekableReadStream *stream) override {
		delete stream;
		_log->opened++;
		return !_log->refuse;
	}
	void setSoundType(Audio::Mixer::SoundType) override {}
	bool setOutputPixelFormat(const Graphics::PixelFormat &format) override {
		_format = format;
		return true;
	}
	void start() override { _playing = true; }
	void stop() override { _playing = false; }
	bool rewind() override {
		_current = -1;
		return true;
	}
	void pauseVideo(bool pause) override { _paused = pause; }
	bool needsUpdate() const override { return _playing && !_paused && _current + 1 < _log->frames; }
	bool endOfVideo() const override { return _current + 1 >= _log->frames; }
	const Graphics::Surface *decodeNextFrame() override {
		if (_current + 1 >= _log->frames)
			return nullptr;
		_current++;
		if (!_frame.getPixels()) {
			_frame.create((uint16)_log->width, (uint16)_log->height, _format);
			const uint32 c = _format.RGBToColor((uint8)(_log->color >> 16), (uint8)(_log->color >> 8),
			                                    (uint8)_log->color);
			for (int y = 0; y < _frame.h; y++)
				for (int x = 0; x < _frame.w; x++)
					*(uint32 *)_frame.getBasePtr(x, y) = c;
		}
		return &_frame;
	}
	int getCurFrame() const override { return _current; }
	uint32 getTime() const override { return (uint32)((_current + 1) * _log->frameMillis); }
	bool isPaused() const override { return _paused; }
	bool paused() const { return _paused; }

private:
	MovieLog *_log;
	Graphics::PixelFormat _format = Graphics::PixelFormat::createFormatARGB8888();
	Graphics::Surface _frame;
	int _current = -1;
	bool _playing = false;
	bool _paused = false;
};

/**
 * Presses one key on every other poll once armed, so that a modal dialog
 * waiting for an answer gets one while the loops that drain the queue still
 * find it empty between presses.
 */
class AnswerSource : public Common::EventSource {
public:
	bool pollEvent(Common::Event &event) override {
		if (key == Common::KEYCODE_INVALID || (_phase ^= 1) == 0)
			return false;
		event = Common::Event(Common::EVENT_KEYDOWN);
		event.kbd = Common::KeyState(key);
		return true;
	}
	Common::KeyCode key = Common::KEYCODE_INVALID;

private:
	int _phase = 0;
};

const char *const kTarget = "olmtest";

/** The headless host, a game folder with the program files, and the engine. */
class EngineFixture : public ::testing::Test {
protected:
	void SetUp() override {
		ConfMan.clear();
		ConfMan.addGameDomain(kTarget);
		ConfMan.set("gameid", "olm", kTarget);
		ConfMan.set("path", folder.str(), kTarget);
		ConfMan.setActiveDomain(kTarget);
		system = new HeadlessSystem((folder.path() / "saves").string());
		g_system = system;
		system->initBackend();
		SearchMan.clear();
		system->getEventManager()->registerSource(&answers, false);
	}
	void TearDown() override {
		system->getEventManager()->unregisterSource(&answers);
		engine.reset();
		SearchMan.clear();
		delete g_system;
		g_system = nullptr;
		ConfMan.clear();
	}

	void write(const std::string &name, const Bytes &contents) {
		folder.write(name, std::vector<unsigned char>(contents.begin(), contents.end()));
	}
	void write(const std::string &name, const std::string &contents) { folder.write(name, contents); }

	/** The files start-up needs, with `sequences` as the script. */
	void writeGame(const std::vector<std::vector<uint16>> &sequences, const Bytes &allBin = buildAllBin({})) {
		write("program/check.bin", buildScript(sequences));
		write("program/l_tbl.bin", Bytes(16, 1));
		write("program/l_tim.bin", Bytes(64, 0));
		write("program/all.bin", allBin);
		write("program/olm.exe", buildJapaneseExecutable());
		write("program/16mlogo.bmp", solidBitmap(640, 480, 0x102030));
		write("program/16mtitle.bmp", buildBitmap(640, 864, [](int x, int y) {
			return y >= 480 ? 0xFF0000u : (uint32)(0x000040 + (x & 0x0F));
		}));
		write("program/16mmain.bmp", solidBitmap(640, 568, 0x404040));
		write("program/16mmap.bmp", solidBitmap(640, 814, 0x205020));
		write("program/16msys.bmp", solidBitmap(640, 912, 0x303060));
		write("program/16mchip.bmp", solidBitmap(456, 272, 0x808000));
		write("olm1/movie/mov0006.avi", std::string("film"));
	}

	Olm::OlmEngine &makeEngine(Common::Language language = Common::JA_JPN) {
		engine.reset();
		desc = Olm::WendleGameDescription{};
		desc.desc.gameId = "olm";
		desc.desc.extra = "";
		desc.desc.guiOptions = "";
		desc.desc.language = language;
		engine = std::make_unique<Olm::OlmEngine>(system, &desc);
		engine->_movieDecoderFactory = [this]() { return std::make_unique<FakeMovie>(&movies); };
		return *engine;
	}

	/** Built and started up to the logo. */
	Olm::OlmEngine &startEngine() {
		Olm::OlmEngine &vm = makeEngine();
		const Common::Error result = vm.startUp();
		EXPECT_EQ(result.getCode(), Common::kNoError);
		return vm;
	}

	void push(const Common::Event &event) { system->getEventManager()->pushEvent(event); }
	void click(int x, int y) {
		Common::Event down(Common::EVENT_LBUTTONDOWN);
		down.mouse = Common::Point((int16)x, (int16)y);
		push(down);
	}
	void key(Common::KeyCode code) {
		Common::Event down(Common::EVENT_KEYDOWN);
		down.kbd = Common::KeyState(code);
		push(down);
	}
	/** Main-loop passes until `done` or `limit` passes. */
	template<class F>
	bool runUntil(F done, int limit = 2000) {
		for (int i = 0; i < limit; i++) {
			if (done())
				return true;
			if (!engine->mainLoopPass())
				return done();
		}
		return done();
	}

	/** The screen pixel at (x, y) as 0xRRGGBB. */
	uint32 pixel(int x, int y) const {
		const Graphics::Surface &s = engine->_screen->rawSurface();
		uint8 a, r, g, b;
		s.format.colorToARGB(*(const uint32 *)s.getBasePtr(x, y), a, r, g, b);
		return ((uint32)r << 16) | ((uint32)g << 8) | b;
	}

	TestSupport::TempDir folder;
	HeadlessSystem *system = nullptr;
	Olm::WendleGameDescription desc{};
	MovieLog movies;
	AnswerSource answers;
	std::unique_ptr<Olm::OlmEngine> engine;
};

} // namespace WendleTest

#endif
