#ifndef TESTS_TOVIK_TOVIK_FIXTURES_H
#define TESTS_TOVIK_TOVIK_FIXTURES_H

// Small synthetic tovik game files built by the tests: the table file with
// its main data file and sound file, rooms, texts, CMF songs and VOC speech,
// and a headless host around the engine object.

#include "backend/headless/headless_system.h"
#include "common/types.h"

#include "support/tempdir.h"
#include "tovik.h"

#include <gtest/gtest.h>

#include <array>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace Common {
class FSDirectory;
} // namespace Common

namespace TovikFixtures {

using Bytes = std::vector<byte>;

void putBE16(Bytes &out, uint32 v);
void putBE32(Bytes &out, uint32 v);
void putLE16(Bytes &out, uint32 v);
void putLE32(Bytes &out, uint32 v);

/** A resource placed in the main data file (source 0) or the table file itself (source 2). */
struct TableResource {
	Bytes data;
	int source = 0;
	/** When set, the record's offset and size are written as given instead. */
	bool raw = false;
	uint32 rawOffset = 0, rawSize = 0;
};

struct TableString {
	uint16 id;
	uint8 flag;
	std::string text;
};

/** TOVIK.TBL and the main data file it describes. */
class TableFileBuilder {
public:
	uint32 version = 6;
	std::map<int, TableResource> resources;
	std::vector<uint32> soundOffsets;
	std::vector<TableString> strings;
	/** Extra game entries written before the real one: (size, resources, sounds). */
	std::vector<std::array<uint32, 3>> leadingEntries;

	TableFileBuilder &resource(int id, const Bytes &data, int source = 0);
	/** Builds both files; the main data file comes first in `mainData`. */
	void build(Bytes &table, Bytes &mainData) const;
};

/** VOC stream of `samples` unsigned 8-bit samples, ended by its terminator block. */
Bytes vocStream(int samples, uint8 rateByte = 0xA6);

/** A CMF song: header, instruments and the given event bytes. */
Bytes cmfSong(const Bytes &events, int instruments = 1, uint16 ticksPerQuarter = 96);

/** A room text resource: walk tables of one scale, then object names and dialogue texts. */
Bytes roomText(int scale, const std::vector<std::string> &objectNames, const std::vector<std::string> &texts);
/** A stored room-text string: letters moved up by the text offset. */
Bytes encodeRoomString(const std::string &text);

/** The CD edition's main text resource with generated verb, object and dialogue texts. */
Bytes mainTexts();

/** Everything start-up loads, plus a room: resources 1-5 palette, picture, areas, mask, text. */
TableFileBuilder standardGame(int edition = 0);

/** A temporary game folder in SearchMan for the object's lifetime. */
class GameFolder {
public:
	GameFolder();
	~GameFolder();
	void write(const std::string &name, const Bytes &contents);
	const TestSupport::TempDir &dir() const { return *_dir; }

private:
	std::unique_ptr<TestSupport::TempDir> _dir;
	Common::String _searchName;
	Common::FSDirectory *_archive = nullptr;
};

constexpr int kRoomPalette = 1, kRoomPicture = 2, kRoomAreas = 3, kRoomMask = 4, kRoomTextId = 5;
constexpr const char *kMainName = "TOVIK.DAT";
constexpr const char *kSoundName = "TOVIK.SND";

/** A headless host with a tovik target; engines are made per test. */
class EngineFixture : public ::testing::Test {
protected:
	void SetUp() override;
	void TearDown() override;

	/** Writes the game files of `game` (and a sound file of `sounds` VOC streams). */
	void writeGame(const TableFileBuilder &game, int sounds = 0);
	/** Creates the engine for the edition and flags (not started). */
	Tovik::TovikEngine &makeEngine(int edition = 0, uint32 flags = Tovik::kGameFlagSpeech);
	/** Creates it and runs start-up on the standard game. */
	Tovik::TovikEngine &startEngine(int edition = 0, uint32 flags = Tovik::kGameFlagSpeech);
	/** Loads the standard room into the engine and places the hero at (x, y). */
	void enterRoom(int heroX, int heroY);

	TestSupport::TempDir saves;
	std::unique_ptr<GameFolder> folder;
	HeadlessSystem *system = nullptr;
	Tovik::TovikGameDescription desc{};
	std::unique_ptr<Tovik::TovikEngine> engine;
};

} // namespace TovikFixtures

#endif
