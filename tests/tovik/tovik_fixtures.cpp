/*
 * Builds small tovik game files in memory and gives tests a host to run them in. `standardGame`
 * describes the resources with a `TableFileBuilder`, and `EngineFixture::writeGame` adds VOC sound
 * streams and calls `build`. The result is written as TOVIK.TBL, the main data file and the sound
 * file into a `GameFolder` that is registered with SearchMan. `makeEngine` or `startEngine` then
 * creates the engine on the headless system, and `enterRoom` loads room resources 1-5 into it.
 * `SetUp` has to run before `writeGame`, because it creates the folder and `g_system`.
 */
#include "tovik_fixtures.h"

#include "common/archive.h"
#include "common/config-manager.h"
#include "common/fs.h"
#include "common/str.h"

#include "resources/room_text.h"

#include <atomic>
#include <cstring>

namespace TovikFixtures {

// Writes only the low 16 bits of `v`, high byte first, so 0x1234 becomes 12 34.
void putBE16(Bytes &out, uint32 v) {
	out.push_back((byte)(v >> 8));
	out.push_back((byte)v);
}

// High half first, so 0x12345678 becomes 12 34 56 78.
void putBE32(Bytes &out, uint32 v) {
	putBE16(out, v >> 16);
	putBE16(out, v & 0xFFFF);
}

void putLE16(Bytes &out, uint32 v) {
	out.push_back((byte)v);
	out.push_back((byte)(v >> 8));
}

void putLE32(Bytes &out, uint32 v) {
	putLE16(out, v & 0xFFFF);
	putLE16(out, v >> 16);
}

// Stored in a map by id, so a second call with the same id replaces the first. The entries come
// out in ascending id order in `build`.
TableFileBuilder &TableFileBuilder::resource(int id, const Bytes &data, int source) {
	TableResource r;
	r.data = data;
	r.source = source;
	resources[id] = r;
	return *this;
}

// Lays out the table file as: header, resource records, sound offsets, string block, then the
// bytes of source-2 resources. With no leading entries, three resources, version 6 and two sounds,
// the offsets are: resource table 25, sound table 25+2+33=60, string table 60+2+8=70.
void TableFileBuilder::build(Bytes &table, Bytes &mainData) const {
	mainData.clear();
	// Resources of the main data file first, to know its size.
	std::map<int, uint32> offsets;
	// Source-0 data is appended in id order, and each offset is taken relative to the start of the
	// main data file.
	for (const auto &[id, r] : resources) {
		if (r.source != 0)
			continue;
		offsets[id] = (uint32)mainData.size();
		mainData.insert(mainData.end(), r.data.begin(), r.data.end());
	}
	const uint32 entries = (uint32)leadingEntries.size() + 1;
	// 13 bytes are magic, version, string-table offset and entry count. Each entry (leading or
	// real) is three BE32 values.
	const uint32 headerSize = 13 + 12 * entries;
	// A record is id (2), offset (4) and size (4), plus one source byte in every version except 4.
	const uint32 recordSize = version == 4 ? 10 : 11;
	const uint32 resourceTable = headerSize;
	const uint32 soundTable = resourceTable + 2 + recordSize * (uint32)resources.size();
	const uint32 stringTable = soundTable + 2 + 4 * (uint32)soundOffsets.size();
	Bytes strings;
	putBE16(strings, (uint32)this->strings.size());
	for (const TableString &s : this->strings) {
		putBE16(strings, s.id);
		strings.push_back(s.flag);
		// The length takes a single byte, written just before the text.
		strings.push_back((byte)s.text.size());
		strings.insert(strings.end(), s.text.begin(), s.text.end());
	}
	// Source-2 data is stored after the strings, so its offsets are absolute positions in the
	// table file.
	uint32 inTable = stringTable + (uint32)strings.size();
	for (const auto &[id, r] : resources)
		if (r.source == 2) {
			offsets[id] = inTable;
			inTable += (uint32)r.data.size();
		}

	const char magic[] = "TTBL";
	table.assign(magic, magic + 4);
	putBE32(table, version);
	putBE32(table, stringTable);
	table.push_back((byte)entries);
	for (const auto &e : leadingEntries) {
		putBE32(table, e[0]);
		putBE32(table, e[1]);
		putBE32(table, e[2]);
	}
	putBE32(table, (uint32)mainData.size());
	putBE32(table, resourceTable);
	putBE32(table, soundTable);
	putBE16(table, (uint32)resources.size());
	for (const auto &[id, r] : resources) {
		putBE16(table, (uint32)id);
		// A raw record writes the given offset and size, but its data is still placed by source
		// above.
		putBE32(table, r.raw ? r.rawOffset : offsets[id]);
		putBE32(table, r.raw ? r.rawSize : (uint32)r.data.size());
		if (version != 4)
			table.push_back((byte)r.source);
	}
	putBE16(table, (uint32)soundOffsets.size());
	for (uint32 o : soundOffsets)
		putBE32(table, o);
	table.insert(table.end(), strings.begin(), strings.end());
	for (const auto &[id, r] : resources)
		if (r.source == 2)
			table.insert(table.end(), r.data.begin(), r.data.end());
}

Bytes vocStream(int samples, uint8 rateByte) {
	Bytes out;
	out.push_back(1); // sound data block
	// The 24-bit block length counts the rate byte and the codec byte as well as the samples.
	const uint32 size = (uint32)samples + 2;
	out.push_back((byte)size);
	out.push_back((byte)(size >> 8));
	out.push_back((byte)(size >> 16));
	out.push_back(rateByte);
	out.push_back(0); // 8-bit PCM
	for (int i = 0; i < samples; i++)
		out.push_back((byte)(128 + (i % 2 ? 20 : -20)));
	out.push_back(0); // terminator
	return out;
}

Bytes cmfSong(const Bytes &events, int instruments, uint16 ticksPerQuarter) {
	Bytes out = {'C', 'T', 'M', 'F'};
	putLE16(out, 0x0101);
	// The header before the instruments is 40 bytes: magic, version, two offsets, ticks, clock,
	// three zero words, 16 zero bytes, instrument count and 120.
	const uint32 instrumentOffset = 40;
	const uint32 musicOffset = instrumentOffset + 16 * instruments;
	putLE16(out, instrumentOffset);
	putLE16(out, musicOffset);
	putLE16(out, ticksPerQuarter);
	putLE16(out, 96); // clock ticks per second, not used
	for (int i = 0; i < 3; i++)
		putLE16(out, 0);
	for (int i = 0; i < 16; i++)
		out.push_back(0);
	putLE16(out, (uint32)instruments);
	putLE16(out, 120);
	// Each instrument is 16 bytes holding n*16+b, so instrument 1 is the bytes 16..31.
	for (int n = 0; n < instruments; n++)
		for (int b = 0; b < 16; b++)
			out.push_back((byte)(n * 16 + b));
	out.insert(out.end(), events.begin(), events.end());
	return out;
}

Bytes encodeRoomString(const std::string &text) {
	Bytes out;
	for (char c : text) {
		// Only ASCII letters are shifted; digits, spaces and punctuation are stored as they are.
		if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'))
			out.push_back((byte)(c + Tovik::kTextOffset));
		else
			out.push_back((byte)c);
	}
	return out;
}

Bytes roomText(int scale, const std::vector<std::string> &objectNames, const std::vector<std::string> &texts) {
	// The first 320 bytes of 1 are the column table, followed by three 144-row tables that all
	// hold `scale`.
	Bytes out(320, 1);
	for (int t = 0; t < 3; t++)
		for (int y = 0; y < 144; y++)
			out.push_back((byte)scale);
	// Each entry is 0xF4, a length byte and the encoded text, and 0xF6 closes the list.
	auto block = [&](const std::vector<std::string> &entries) {
		for (const std::string &e : entries) {
			out.push_back(0xF4);
			const Bytes encoded = encodeRoomString(e);
			out.push_back((byte)encoded.size());
			out.insert(out.end(), encoded.begin(), encoded.end());
		}
		out.push_back(0xF6);
	};
	block(objectNames);
	block(texts);
	return out;
}

Bytes mainTexts() {
	// Unwritten bytes hold `kTextOffset`, which is a zero once the offset is taken away.
	Bytes out(28016, Tovik::kTextOffset);
	auto record = [&](int base, int index, int size, const std::string &text) {
		// Slots are `2*size` bytes wide. The first byte is the length plus the offset, and every
		// character is shifted, not just letters. Verb 1 "Walk" starts at 27812+24=27836 with the
		// byte 4+kTextOffset.
		const int pos = base + 2 * index * size;
		out[pos] = (byte)(text.size() + Tovik::kTextOffset);
		for (size_t i = 0; i < text.size(); i++)
			out[pos + 1 + i] = (byte)(text[i] + Tovik::kTextOffset);
	};
	const char *prepositions[3] = {"with", "to", "on"};
	for (int i = 0; i < 3; i++)
		record(0, i, 7, prepositions[i]);
	for (int i = 0; i < 37; i++)
		record(42, i, 31, Common::String::format("object %d", i).c_str());
	for (int i = 0; i < 250; i++)
		record(2234, i, 51, Common::String::format("Line %d", i).c_str());
	const char *verbs[9] = {"", "Walk", "Look", "Take", "Use", "Give", "Open", "Close", "Talk"};
	for (int i = 0; i < 9; i++)
		record(27812, i, 12, verbs[i]);
	return out;
}

namespace {

Bytes roomMask() {
	Bytes out;
	// Rows 0-49 belong to area record 0 (not walkable); below, the left half
	// is record 1 and the right half record 2.
	out.push_back(0);
	putLE16(out, 50 * 320);
	// Each of rows 50-143 is two runs of 160, of 1 and then of 2.
	for (int y = 50; y < 144; y++) {
		out.push_back(1);
		putLE16(out, 160);
		out.push_back(2);
		putLE16(out, 160);
	}
	return out;
}

Bytes heroFrames() {
	// Nine frames of 30×50 bytes. In each, columns 5-24 are painted 0xC0 + x%16 and the rest stay
	// 0. The walk test checks the hero on screen against this 0xC0-0xCF range.
	Bytes out(13500, 0);
	for (int f = 0; f < 9; f++)
		for (int y = 0; y < 50; y++)
			for (int x = 5; x < 25; x++)
				out[f * 1500 + y * 30 + x] = (byte)(0xC0 + (x % 16));
	return out;
}

} // namespace

TableFileBuilder standardGame(int edition) {
	TableFileBuilder game;
	game.resource(0x142, Bytes(320 * 12, 0x90));
	game.resource(0x13D, heroFrames());
	game.resource(0x13E, heroFrames());
	game.resource(0x13F, heroFrames());
	game.resource(0x140, heroFrames());
	game.resource(0x141, Bytes(3696, 0xC7));
	Bytes panel(320 * 60, 0x80);
	game.resource(0x14C, panel);
	Bytes pictures(320 * 150, 0);
	for (size_t i = 0; i < pictures.size(); i++)
		pictures[i] = (byte)(0xD0 + (i / 1200) % 32);
	game.resource(0x14D, pictures);
	// Edition 3 gets the extra resources and a short zeroed 0x143. Every other edition gets the
	// generated `mainTexts`.
	if (edition == 3) {
		Bytes floppyTexts(2234 + 102 * 10, 0);
		game.resource(0x143, floppyTexts);
		Bytes verbs(192, 0);
		for (int i = 0; i < 8; i++) {
			// Eight 24-byte verb slots, each holding length 4 and the unshifted text "Verb".
			verbs[2 * i * 12] = 4;
			memcpy(&verbs[2 * i * 12 + 1], "Verb", 4);
		}
		game.resource(0x4D8, verbs);
		game.resource(0x4DE, Bytes{0xF1, 0xF2, 0xF3});
		game.resource(0x4DA, Bytes(96, 20));
		game.resource(0x4D9, Bytes(48, 30));
	} else {
		game.resource(0x143, mainTexts());
	}
	Bytes palette(768, 0);
	for (int i = 0; i < 768; i++)
		palette[i] = (byte)(i % 64);
	game.resource(kRoomPalette, palette);
	Bytes picture(46080);
	for (size_t i = 0; i < picture.size(); i++)
		picture[i] = (byte)(i % 0xC0);
	game.resource(kRoomPicture, picture);
	game.resource(kRoomAreas, Bytes{0, 0, 0, 0, 0, 1, 1, 0, 0, 0, 2, 2, 0, 0, 0});
	game.resource(kRoomMask, roomMask());
	game.resource(kRoomTextId, roomText(50, {"door", "window", "table"}, {"Hello there", "Second line"}));
	game.strings.push_back({411, 0, "Pause"});
	game.strings.push_back({401, 0, "changed"});
	return game;
}

GameFolder::GameFolder() : _dir(new TestSupport::TempDir()) {
	// The counter gives every folder its own SearchMan name, so two folders alive at once do not
	// collide.
	static std::atomic<int> counter{0};
	_searchName = Common::String::format("tovik-fixture-%d", counter++);
	_archive = new Common::FSDirectory(Common::Path(_dir->str().c_str()));
	SearchMan.add(_searchName, _archive, 100, true);
}

GameFolder::~GameFolder() {
	SearchMan.remove(_searchName);
}

void GameFolder::write(const std::string &name, const Bytes &contents) {
	_dir->write(name, std::vector<unsigned char>(contents.begin(), contents.end()));
	// Without a rescan, a file written after the archive was created might not be found.
	_archive->rescan();
}

void EngineFixture::SetUp() {
	// Starts from an empty configuration and makes the "toviktest" domain active before any engine
	// reads settings.
	ConfMan.clear();
	ConfMan.addGameDomain("toviktest");
	ConfMan.set("gameid", "tovik", "toviktest");
	ConfMan.setActiveDomain("toviktest");
	system = new HeadlessSystem(saves.str());
	// The engine is built on `g_system`, so the global must point at this system before
	// `makeEngine`.
	g_system = system;
	system->initBackend();
	system->initSize(320, 200);
	folder = std::make_unique<GameFolder>();
}

void EngineFixture::TearDown() {
	// The engine goes first, while the system and the folder it reads from still exist. `g_system`
	// is cleared after the delete.
	engine.reset();
	folder.reset();
	delete g_system;
	g_system = nullptr;
	ConfMan.clear();
}

void EngineFixture::writeGame(const TableFileBuilder &game, int sounds) {
	// Works on a copy, so the caller's builder gets no sound offsets added.
	TableFileBuilder copy = game;
	Bytes soundFile;
	for (int i = 0; i < sounds; i++) {
		copy.soundOffsets.push_back((uint32)soundFile.size());
		// Sound i has 2000+100i samples, so every stream has a different length.
		const Bytes voc = vocStream(2000 + 100 * i);
		soundFile.insert(soundFile.end(), voc.begin(), voc.end());
	}
	if (soundFile.empty())
		soundFile.push_back(0);
	Bytes table, mainData;
	copy.build(table, mainData);
	folder->write("TOVIK.TBL", table);
	folder->write(kMainName, mainData);
	folder->write(kSoundName, soundFile);
}

Tovik::TovikEngine &EngineFixture::makeEngine(int edition, uint32 flags) {
	// The old engine holds a pointer to `desc`, so it is destroyed before `desc` is overwritten.
	engine.reset();
	desc = Tovik::TovikGameDescription{};
	desc.desc.gameId = "tovik";
	desc.desc.extra = "";
	desc.desc.language = Common::ES_ESP;
	desc.desc.platform = Common::kPlatformDOS;
	desc.desc.guiOptions = "";
	desc.edition = edition;
	desc.flags = flags;
	desc.mainDataFileName = kMainName;
	desc.soundFileName = kSoundName;
	engine = std::make_unique<Tovik::TovikEngine>(system, &desc);
	return *engine;
}

Tovik::TovikEngine &EngineFixture::startEngine(int edition, uint32 flags) {
	// Writes the standard game with 120 sound streams before start-up loads it.
	writeGame(standardGame(edition), 120);
	Tovik::TovikEngine &e = makeEngine(edition, flags);
	e.startUp();
	return e;
}

void EngineFixture::enterRoom(int heroX, int heroY) {
	Tovik::TovikEngine &e = *engine;
	e.loadRoomData(kRoomPalette, kRoomPicture, kRoomAreas, kRoomMask, kRoomTextId);
	e._gameState.enableLight = 1;
	Tovik::WalkData &start = e._walkData[0];
	start = Tovik::WalkData{};
	start.x = (int16)heroX;
	start.y = (int16)heroY;
	// Sets only the fields the walk and draw code read, on an otherwise cleared entry 0.
	start.facing = 3;
	start.scale = 50;
	start.scaledHeight = 50;
	start.clipStart = 1;
	start.clipWidth = 30;
	// Index 1 is the last entry and nothing has been walked yet.
	e._walkDataLastIndex = 1;
	e._walkDataCurrentIndex = 0;
}

} // namespace TovikFixtures
