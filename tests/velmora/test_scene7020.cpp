// Room 7020: the first character's static speech read on its own (sizes,
// offsets and counts at and past the file's end, decoding, cue lookup), the
// scene played through to the presentation, its closing lines timed from
// those rows, the hold loop and talking frames, a short chunk 4, an escaped
// entry, and quits or loaded games that cut the scene short.

#include "chapter7_fixture.h"
#include "text_fixtures.h"

#include "chapter7/scene7020.h"

#include "common/memstream.h"

namespace {

using namespace Velmora;
using namespace ChapterRoomFixtures;
using namespace Chapter7Fixtures;
using TextFixtures::StageTextFileBuilder;

// The count bytes sit right after the cue table: one byte S, then a little-endian 16-bit L. The
// tests expect the row tables to hold (S+1) rows of 41 bytes and (L+1) rows of 321 bytes.
const uint32 kCountsOffset = Owner0StaticSpeech::kCueTableOffset + Owner0StaticSpeech::kCueTableSize;

/** A bare RESOURCE.003 of `size` bytes: zero key, S and L, and the rows offset `rowsOffset`. */
Bytes rawTextFile(uint32 size, uint8 smallCount, uint16 largeCount, uint32 rowsOffset) {
	// Any byte the builder does not write stays zero, so the cue table holds only what a test
	// sets.
	Bytes file(size, 0);
	// The counts are written only when the file can hold all three count bytes, so a shorter file
	// reaches the reader without them.
	if (size >= kCountsOffset + 3) {
		file[kCountsOffset] = smallCount;
		VelmoraFixtures::setUint16LE(file, kCountsOffset + 1, largeCount);
	}
	// The rows offset is stored little-endian, with byte i holding bits 8i to 8i+7; 0x12345678 is
	// stored as 78 56 34 12.
	for (uint32 i = 0; i < 4; i++)
		file[Owner0StaticSpeech::kRowsOffsetEntry + i] = (uint8)(rowsOffset >> (8 * i));
	return file;
}

// Wraps the bytes in a memory stream and calls the reader under the name RESOURCE.003, which the
// expected warnings quote. The key defaults to empty.
bool readTables(const Bytes &file, Owner0StaticSpeech &out, const Common::Array<byte> &key = {}) {
	Common::MemoryReadStream stream(file.data(), file.size());
	return readOwner0StaticSpeech(stream, "RESOURCE.003", key, nullptr, out);
}

TEST(Owner0StaticSpeech, SizesAndOffsetsAreCheckedAgainstTheFile) {
	const uint32 minimum = Owner0StaticSpeech::kMinimumFileSize;
	// Two small rows of 41 bytes and three large rows of 321 bytes, 1045 bytes in all. These are
	// the rows stored in the file for S=2 and L=3.
	const uint32 rows = 2 * 41 + 3 * 321;
	struct Case {
		const char *name;
		uint32 size;
		uint8 small;
		uint16 large;
		uint32 offset;
		const char *warning; ///< null: the tables load
	};
	const Case cases[] = {
		{"one byte short", minimum - 1, 0, 0, 100, "RESOURCE.003 owner 0 speech cue table is out of range"},
		{"no rows", minimum, 0, 0, 100, nullptr},
		{"rows offset 0", minimum, 0, 0, 0, "RESOURCE.003 owner 0 text rows are out of range"},
		{"rows end at the end", minimum + rows, 2, 3, minimum, nullptr},
		{"rows one byte past", minimum + rows - 1, 2, 3, minimum, "RESOURCE.003 owner 0 text rows are out of range"},
		{"counts beyond any file", minimum, 255, 65535, 1, "RESOURCE.003 owner 0 text rows are out of range"},
		{"offset beyond 32 bits of rows", minimum, 1, 1, 0xFFFFFFFF, "RESOURCE.003 owner 0 text rows are out of range"},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		TestSupport::WarningCapture warnings;
		Owner0StaticSpeech tables;
		// The read returns true exactly when a case expects no warning.
		EXPECT_EQ(readTables(rawTextFile(c.size, c.small, c.large, c.offset), tables), c.warning == nullptr);
		if (c.warning) {
			EXPECT_TRUE(warnings.has(c.warning)) << warnings.all();
			continue;
		}
		EXPECT_TRUE(warnings.empty()) << warnings.all();
		EXPECT_EQ(tables.cueTable.size(), Owner0StaticSpeech::kCueTableSize);
		// Each table holds one row more than its count. The next test shows that row 0 reads empty
		// and row 1 is the first row stored.
		EXPECT_EQ(tables.smallRows.size(), (c.small + 1u) * 41);
		EXPECT_EQ(tables.largeRows.size(), (c.large + 1u) * 321);
	}
}

TEST(Owner0StaticSpeech, RowsAreDecodedAndCuesLookedUp) {
	// S=1 and L=2, and the rows start at the minimum size. The file therefore holds one small row
	// and two large rows, and large row 2 starts at minimum + 41 + 321.
	Bytes file = rawTextFile(Owner0StaticSpeech::kMinimumFileSize + 41 + 2 * 321, 1, 2,
	                         Owner0StaticSpeech::kMinimumFileSize);
	Common::Array<byte> key;
	// One key byte per byte of a large row: byte i is i*7+3, truncated to 8 bits.
	for (uint32 i = 0; i < 321; i++)
		key.push_back((byte)(i * 7 + 3));
	const std::string text = "Good night";
	const uint32 secondLarge = Owner0StaticSpeech::kMinimumFileSize + 41 + 321;
	// Each stored byte is the text byte plus its key byte, mod 256, with zero padding after the
	// text. For example, 'G' (71) at i=0 is stored as 74, so reading must subtract the key.
	for (uint32 i = 0; i < 321; i++)
		file[secondLarge + i] = (uint8)((i < text.size() ? text[i] : 0) + key[i]);
	// Text 81, variant 2: record 2, three lines, sample 200.
	const uint32 cue = Owner0StaticSpeech::kCueTableOffset + (81 * 10 + 2) * 5;
	VelmoraFixtures::setUint16LE(file, cue, 2);
	file[cue + 2] = 3;
	VelmoraFixtures::setUint16LE(file, cue + 3, 200);

	Owner0StaticSpeech tables;
	ASSERT_TRUE(readTables(file, tables, key));
	EXPECT_EQ(tables.largeRow(2), Common::String(text.c_str()));
	// Row 3 lies past L=2 and row 0 is never stored, so both read empty.
	EXPECT_TRUE(tables.largeRow(3).empty());
	EXPECT_TRUE(tables.largeRow(0).empty());
	uint16 record = 0, sample = 0;
	uint8 lines = 0;
	EXPECT_TRUE(tables.cue(81, 2, record, lines, sample));
	EXPECT_EQ(record, 2);
	EXPECT_EQ(lines, 3);
	EXPECT_EQ(sample, 200);
	// Variant 3's entry was never written, so its record reads 0.
	EXPECT_FALSE(tables.cue(81, 3, record, lines, sample)); // record 0
	EXPECT_FALSE(tables.cue(399, 255, record, lines, sample)); // beyond the table
}

/** The room whose frames count the owner-0 subtitles shown. */
class Room : public Chapter5Fixtures::LeavingRoom<Scene7020> {
public:
	using LeavingRoom::LeavingRoom;
	// A one-shot Escape: it is pushed on the first poll that finds the actor walking, and the flag
	// is then cleared so that later polls push no more.
	bool escapeInEntry = false;
	uint32 arrivedAt = 0; ///< first poll with Raz on her mark, 0 until then
	uint32 turnedAt = 0;  ///< first poll with her facing 4, 0 until then

	// Records the clock at the first arrival on the mark and at the first turn to facing 4, then
	// polls as usual.
	bool pollEvents(bool allowSkip) override {
		if (!arrivedAt && activeActorX() == 319 && activeActorY() == 339)
			arrivedAt = g_system->getMillis();
		if (!turnedAt && activeActorFacing() == 4)
			turnedAt = g_system->getMillis();
		if (escapeInEntry && activeActorWalking()) {
			Common::Event event;
			event.type = Common::EVENT_KEYDOWN;
			event.kbd.keycode = Common::KEYCODE_ESCAPE;
			g_system->getEventManager()->pushEvent(event);
			escapeInEntry = false;
		}
		return LeavingRoom::pollEvents(allowSkip);
	}
};

class Scene7020Test : public Chapter7RoomTest {
protected:
	/** The room with owner-0 cue 81 variants 1-4 (records 1-4, one line each, rows "One" to "Four"). */
	Room &install(uint32 owner0Rows = 0, uint32 rowsOffset = 0xFFFFFFFF) {
		RoomFixtures::RoomFiles files = roomFiles(7020, 5, 7);
		StageTextFileBuilder text;
		std::vector<std::string> large = {"One", "Two", "Three", "Four"};
		large.resize(owner0Rows ? owner0Rows : 4);
		text.staticRows(0, StageTextFileBuilder::kFirstStaticBlock, {"x"}, large)
		    .staticRows(50, StageTextFileBuilder::kSecondStaticBlock, std::vector<std::string>(10, ""), {"Static"});
		// Text 81 variant v points at record v with one line and sample 0, so variant v speaks row
		// v.
		for (uint32 v = 1; v <= 4; v++)
			text.staticCue(StageTextFileBuilder::kFirstStaticBlock, 81, v, {(uint16)v, 1, 0});
		text.stage(702, {}, {" nothing", " wall", " door"}, {"Hello"});
		if (rowsOffset != 0xFFFFFFFF)
			text.rawSection(0, rowsOffset);
		files.resource003 = text.build();
		startRaz(7020, 7020, files);
		room = std::make_unique<Room>(engine.get());
		return *room;
	}
	std::unique_ptr<Room> room;
};

// A full play ends in state 9101 with the hold loop running, talk mode 2 set and Raz at x 319.
TEST_F(Scene7020Test, TheScenePlaysThroughToThePresentation) {
	Room &r = install();
	EXPECT_TRUE(r.play());
	EXPECT_EQ(state().gameplayState, 9101);
	EXPECT_TRUE(r.holdLoopActive());
	EXPECT_EQ(r.talkMode(), 2);
	EXPECT_EQ(r.activeActorX(), 319);
	// The room is dark but for the subtitle colours.
	const Common::Array<byte> &palette = r.surfaces().workingPalette;
	// Bytes 0 to 749 cover colours 0 to 249, and all of them must be black. Colour 251 has red 32
	// and blue 63.
	for (uint32 i = 0; i < 750 && i < palette.size(); i++)
		ASSERT_EQ(palette[i], 0) << i;
	EXPECT_EQ(palette[251 * 3 + 0], 32);
	EXPECT_EQ(palette[251 * 3 + 2], 63);
}

TEST_F(Scene7020Test, TheClosingLinesComeFromTheFirstCharactersRows) {
	// Each line without a sample stays 1200 ms; a record without a row is skipped.
	struct Case {
		uint32 rows;
		uint32 millis;
	};
	for (const Case &c : {Case{4, 2 * 1200}, Case{1, 0}}) {
		SCOPED_TRACE(c.rows);
		Room &r = install(c.rows);
		ASSERT_TRUE(r.load());
		ASSERT_TRUE(r.loadOwner0StaticSpeechTables());
		r.initializePreviewState();
		const uint32 start = millis();
		r.beginOwner0SecondarySpeechLine(81, 2);
		r.beginOwner0PrimarySpeechLine(81, 3, 395, 100, 1, 2, 3);
		EXPECT_EQ(millis() - start, c.millis);
		// The green of colour 251 is 2 in both cases, whether or not a line was shown.
		EXPECT_EQ(r.surfaces().workingPalette[251 * 3 + 1], 2);
	}
}

TEST_F(Scene7020Test, ADamagedOwner0TableFailsThePlay) {
	struct Case {
		uint32 rowsOffset;
		const char *warning;
	};
	for (const Case &c : {Case{0, "RESOURCE.003 owner 0 text rows are out of range"},
	                      Case{0x7FFFFFF0, "RESOURCE.003 owner 0 text rows are out of range"}}) {
		Room &r = install(4, c.rowsOffset);
		// Drops the warnings gathered while installing, so only those from play are checked.
		warnings.clear();
		// With a rows offset of 0 or 0x7FFFFFF0, play fails and the room state stays 7020.
		EXPECT_FALSE(r.play());
		EXPECT_TRUE(warnings.has(c.warning)) << warnings.all();
		EXPECT_EQ(state().gameplayState, 7020);
	}
}

TEST_F(Scene7020Test, QuitOrALoadedGameWritesNoState) {
	struct Case {
		const char *name;
		uint32 afterMillis;
		bool leaveFlow;
	};
	const Case cases[] = {{"entry, quit", 100, false},   {"entry, load", 100, true},
	                      {"talk, load", 6000, true},     {"closing lines, quit", 9000, false},
	                      {"closing lines, load", 9000, true}};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		Room &r = install();
		// leaveAtMillis stands for a loaded game and quitAfter for a quit. Times of 100, 6000 and
		// 9000 ms fall in the parts that the case names give.
		if (c.leaveFlow)
			r.leaveAtMillis = millis() + c.afterMillis;
		else
			quitAfter(c.afterMillis);
		// play still returns true, but no state is written and sound player 1 is stopped.
		EXPECT_TRUE(r.play());
		EXPECT_EQ(state().gameplayState, 7020);
		EXPECT_FALSE(r.soundPlayer(1).isPlaying());
	}
}

TEST_F(Scene7020Test, EscapeInTheEntryPutsRazOnHerMark) {
	Room &r = install();
	ASSERT_TRUE(r.load());
	ASSERT_TRUE(r.loadOwner0StaticSpeechTables());
	r.initializePreviewState();
	r.escapeInEntry = true;
	r.runOpeningZivEntryAndIdleWaits();
	EXPECT_EQ(r.activeActorX(), 319);
	EXPECT_EQ(r.activeActorY(), 339);
	EXPECT_EQ(r.activeActorFacing(), 4);
	// The Escape is used up by the entry and leaves no skip request pending.
	EXPECT_FALSE(r.skipRequested());
}

TEST_F(Scene7020Test, RazWaitsTwoSecondsBeforeAndAfterTurning) {
	Room &r = install();
	ASSERT_TRUE(r.load());
	ASSERT_TRUE(r.loadOwner0StaticSpeechTables());
	r.initializePreviewState();
	r.runOpeningZivEntryAndIdleWaits();
	ASSERT_NE(r.arrivedAt, 0u);
	ASSERT_NE(r.turnedAt, 0u);
	// Both gaps are measured from the clocks that Room::pollEvents records, and each must be at
	// least 2000 ms.
	EXPECT_GE(r.turnedAt - r.arrivedAt, 2000u);
	EXPECT_GE(millis() - r.turnedAt, 2000u);
	EXPECT_EQ(r.activeActorFacing(), 4);
}

TEST_F(Scene7020Test, TheHoldLoopAndTheTalkingFrames) {
	Room &r = install();
	ASSERT_TRUE(r.load());
	r.initializePreviewState();
	r.runChunk7RevealFramesThenHold();
	// At 75 ms per step, layer 1 cycles through frames 9, 7, 8, 9.
	const uint8 hold[] = {9, 7, 8, 9};
	for (uint8 frame : hold) {
		r.advanceCustomGameplayLoop(75);
		EXPECT_EQ(r.layerStack().activeLayer(1)->sprite.frame, frame);
	}
	struct Talk {
		uint8 mode;
		uint8 base;
	};
	// Modes 1 and 2 give base frames 19 and 32, yet setting frame 60 shows sprite frame 40 in
	// both.
	for (const Talk &t : {Talk{1, 19}, Talk{2, 32}}) {
		r.runChunk6FrameRange(0, 0, t.mode);
		EXPECT_EQ(r.primarySpeechAnimationBaseFrame(0), t.base);
		r.setPrimarySpeechAnimationFrame(0, 60);
		EXPECT_EQ(r.layerStack().activeLayer(0)->sprite.frame, 40);
	}
	// The range from 5 to 3 counts down. Mode 3 takes base 3 and keeps frame 3 whatever frame is
	// set.
	r.runChunk6FrameRange(5, 3, 3); // counts down; no talking frames in mode 3
	EXPECT_EQ(r.primarySpeechAnimationBaseFrame(0), 3);
	r.setPrimarySpeechAnimationFrame(0, 20);
	EXPECT_EQ(r.layerStack().activeLayer(0)->sprite.frame, 3);
}

TEST_F(Scene7020Test, AShortChunk4IsDarkenedAsFarAsItGoes) {
	// Sizes 0, 44 and 46: the preview writes 2 into bytes 43 to 45 only where they exist. Size 44
	// changes byte 43 alone, and size 0 changes nothing.
	for (uint32 size : {0u, 44u, 46u}) {
		SCOPED_TRACE(size);
		Room &r = install();
		ASSERT_TRUE(r.load());
		Common::Array<byte> &metadata = r.resources().metadata;
		metadata.resize(size);
		for (byte &b : metadata)
			b = 10;
		r.initializePreviewState();
		for (uint32 i = 0; i < size; i++)
			EXPECT_EQ(metadata[i], i >= 43 && i <= 45 ? 2 : 10) << i;
	}
}

} // namespace
