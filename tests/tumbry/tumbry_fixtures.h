#ifndef TESTS_TUMBRY_FIXTURES_H
#define TESTS_TUMBRY_FIXTURES_H

// Small game files built in each of the family's formats, a game folder the
// engine finds through the host's search paths, a fake MIDI device that
// records what it is sent, and a headless host around the engine object.

#include "audio/mididrv.h"
#include "backend/headless/headless_system.h"
#include "common/archive.h"
#include "common/config-manager.h"
#include "common/fs.h"
#include "support/tempdir.h"

#include "music/midiplyr.h"
#include "tumbry.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace TumbryTest {

using Bytes = std::vector<uint8>;

inline void put8(Bytes &out, uint32 v) {
	out.push_back((uint8)v);
}
inline void put16(Bytes &out, uint32 v) {
	out.push_back((uint8)v);
	out.push_back((uint8)(v >> 8));
}
inline void put32(Bytes &out, uint32 v) {
	for (int i = 0; i < 4; i++)
		out.push_back((uint8)(v >> (8 * i)));
}
inline void append(Bytes &out, const Bytes &more) {
	out.insert(out.end(), more.begin(), more.end());
}

/** TUMBRY.OBJ: the header inside code block 1, script code from offset 20 (the main actor's start PC). */
struct ObjectFile {
	uint16 values = 20;    // string-table entries
	uint16 handles = 20;   // highest actor handle
	uint16 keyBits = 128;  // key bits
	uint16 variables = 4;  // script variables
	bool animation = false;
	Bytes code;            // placed at PC 0x14

	Bytes build() const {
		Bytes out(20, 0);
		out.insert(out.end(), code.begin(), code.end());
		const uint32 codeSize = (uint32)out.size();
		out[8] = (uint8)(values - 1);
		out[9] = (uint8)((values - 1) >> 8);
		out[10] = (uint8)handles;
		out[11] = (uint8)(handles >> 8);
		out[12] = (uint8)keyBits;
		out[13] = (uint8)(keyBits >> 8);
		for (int i = 0; i < 4; i++)
			out[14 + i] = (uint8)(codeSize >> (8 * i));
		const uint16 flags = (uint16)(variables | (animation ? 0x8000 : 0));
		out[18] = (uint8)flags;
		out[19] = (uint8)(flags >> 8);
		return out;
	}
};

struct Picture {
	uint16 width, height;
	int16 originX, originY;
	Bytes data;
	uint16 convertedLength;
	uint8 flags = 0;
};

/** PICFILE.DAT: a count, 17-byte headers for ids 0 upward, then the data. */
inline Bytes buildPictureFile(const std::vector<Picture> &pictures) {
	Bytes out;
	put16(out, (uint32)pictures.size());
	uint32 offset = 2 + 17 * (uint32)pictures.size();
	for (const Picture &p : pictures) {
		put32(out, offset);
		put16(out, (uint32)p.data.size());
		put16(out, p.width);
		put16(out, p.height);
		put16(out, (uint16)p.originX);
		put16(out, (uint16)p.originY);
		put8(out, p.flags);
		put16(out, p.convertedLength);
		offset += (uint32)p.data.size();
	}
	for (const Picture &p : pictures)
		append(out, p.data);
	return out;
}

/** VOCFILE.DAT: "CV" or "CW", a count, {length, offset} per entry, then the data. */
inline Bytes buildVocFile(const std::vector<Bytes> &entries, bool coded = false) {
	Bytes out = {'C', (uint8)(coded ? 'W' : 'V')};
	put16(out, (uint32)entries.size());
	uint32 offset = 4 + 8 * (uint32)entries.size();
	for (const Bytes &e : entries) {
		put32(out, (uint32)e.size());
		put32(out, offset);
		offset += (uint32)e.size();
	}
	for (const Bytes &e : entries)
		append(out, e);
	return out;
}

/** MIDIFILE.DAT: "CM" (or "Cm"), a count, {length, offset} per song, then the songs. */
inline Bytes buildMidiFile(const std::vector<Bytes> &songs, bool quarterNotes = false) {
	Bytes out = {'C', (uint8)(quarterNotes ? 'm' : 'M')};
	put16(out, (uint32)songs.size());
	uint32 offset = 4 + 6 * (uint32)songs.size();
	for (const Bytes &s : songs) {
		put16(out, (uint32)s.size());
		put32(out, offset);
		offset += (uint32)s.size();
	}
	for (const Bytes &s : songs)
		append(out, s);
	return out;
}

/** One command of ANMFILE.DAT in either flavour. */
inline Bytes animCommand(const char tag[2], const Bytes &payload, bool dravel, uint16 argument = 0) {
	Bytes out = {(uint8)tag[0], (uint8)tag[1]};
	if (dravel) {
		put32(out, 8 + (uint32)payload.size());
		put16(out, argument);
	} else {
		put16(out, 4 + (uint32)payload.size());
	}
	append(out, payload);
	return out;
}

/** ANMFILE.DAT: "CA" or "CF", animations of a 16-byte header and their commands. */
inline Bytes buildAnimFile(const std::vector<Bytes> &commandLists, bool dravel, uint32 soundLength = 0,
                           uint16 rate = 10, uint16 width = 0, uint16 height = 0) {
	Bytes out = {'C', (uint8)(dravel ? 'F' : 'A')};
	put16(out, (uint32)commandLists.size());
	out.resize(16, 0);
	uint32 offset = 16 + 4 * (uint32)commandLists.size();
	for (const Bytes &c : commandLists) {
		put32(out, offset);
		offset += 16 + (uint32)c.size();
	}
	for (const Bytes &c : commandLists) {
		out.push_back(dravel ? 'F' : 'A');
		out.push_back(dravel ? 'L' : 'N');
		put16(out, 0);
		put32(out, soundLength);
		put16(out, rate);
		put16(out, width);
		put16(out, height);
		put16(out, 0);
		append(out, c);
	}
	return out;
}

/** A MIDI device that records every message it is sent. */
class RecordingMidi : public MidiDriver {
public:
	explicit RecordingMidi(std::vector<uint32> *log) : _log(log) {}
	int open() override {
		_open = true;
		return 0;
	}
	bool isOpen() const override { return _open; }
	void close() override { _open = false; }
	void send(uint32 b) override { _log->push_back(b); }
	void setTimerCallback(void *, Common::TimerManager::TimerProc) override {}
	uint32 getBaseTempo() override { return 10000; }
	using MidiDriver::send;

private:
	std::vector<uint32> *_log;
	bool _open = false;
};

const char *const kTarget = "tumbrytest";

/** The headless host, a game folder in the search paths and the game target. */
class HostFixture : public ::testing::Test {
protected:
	void SetUp() override {
		ConfMan.clear();
		ConfMan.addGameDomain(kTarget);
		ConfMan.set("gameid", "tumbryland", kTarget);
		ConfMan.set("path", folder.str(), kTarget);
		ConfMan.setActiveDomain(kTarget);
		system = new HeadlessSystem((folder.path() / "saves").string());
		g_system = system;
		system->initBackend();
		SearchMan.clear();
		SearchMan.addDirectory("game", Common::Path(folder.str().c_str()), 0, 4);
	}
	void TearDown() override {
		engine.reset();
		SearchMan.clear();
		delete g_system;
		g_system = nullptr;
		ConfMan.clear();
	}

	void write(const std::string &name, const Bytes &contents) {
		folder.write(name, std::vector<unsigned char>(contents.begin(), contents.end()));
	}

	/** Builds the engine for `gameId` at `engineVersion`. */
	Tumbry::TumbryEngine &makeEngine(const char *gameId = "tumbryland", uint8 engineVersion = 1) {
		engine.reset();
		desc = Tumbry::TumbryGameDescription{};
		desc.desc.gameId = gameId;
		desc.desc.extra = "";
		desc.desc.guiOptions = "";
		desc.engineVersion = engineVersion;
		engine = std::make_unique<Tumbry::TumbryEngine>(system, &desc);
		return *engine;
	}

	/** The files every scene needs, in the language folder of the main data folder. */
	void writeScene(const ObjectFile &object, const std::string &dir = "TUMBRY1/ENGLISH",
	                const std::vector<Picture> &pictures = {}) {
		write(dir + "/TUMBRY.OBJ", object.build());
		std::vector<Picture> all = pictures;
		if (all.empty())
			all.push_back(Picture{0, 0, 0, 0, {}, 0});
		write(dir + "/PICFILE.DAT", buildPictureFile(all));
		Bytes colors(768 * 2, 0);
		for (uint i = 0; i < colors.size(); i++)
			colors[i] = (uint8)((i / 768 * 20 + i) % 64);
		write(dir + "/COLORS.DAT", colors);
		write(dir + "/VOCFILE.DAT", buildVocFile({Bytes{1, 4, 0, 0, 0xA5, 0, 0x80, 0x90}}));
		write(dir + "/MIDIFILE.DAT", buildMidiFile({Bytes{0, 0, 0xE8, 3, 1, 0, 0, 0xFF, 0x2F, 0, 0}}));
	}

	/** Loads the scene of `dir`'s language folder into the engine, ready to run scripts. */
	void loadScene(Tumbry::TumbryEngine &e, uint16 language = 2) {
		e.gameConfigInit();
		ASSERT_TRUE(e.iniReadGameConfig());
		ASSERT_TRUE(e.iniSelectGameDataPath(language));
		scratch.assign(131088, 0);
		ASSERT_TRUE(e.assetsLoad(16384, scratch.data(), (uint32)scratch.size()));
	}

	TestSupport::TempDir folder;
	HeadlessSystem *system = nullptr;
	Tumbry::TumbryGameDescription desc{};
	std::unique_ptr<Tumbry::TumbryEngine> engine;
	std::vector<uint8> scratch;
};

} // namespace TumbryTest

#endif
