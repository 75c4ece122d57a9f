/*
 * Tests for SceneTextStore, which loads a stage's text rows and speech cues, plus one static
 * block's rows and cues, from a resource file that starts with a row decode key. Each test builds
 * a synthetic file with StageTextFileBuilder and writes it into the fixture's game folder. It then
 * calls the full load, or the partial loads and stream-level steps, and checks the decoded rows,
 * the cue lookups and the voted voice base. Failure cases check that a refused load warns and
 * leaves the store as the previous good load left it. Copy and assignment are checked to give
 * independent stores.
 */
#include <gtest/gtest.h>

#include "stage_text.h"
#include "text_fixtures.h"

#include "common/memstream.h"
#include "support/warning_capture.h"

#include <functional>
#include <string>

using TextFixtures::Bytes;
using TextFixtures::Cue;
using TextFixtures::StageTextFileBuilder;
using TestSupport::WarningCapture;
using Velmora::SceneSpeechCue;
using Velmora::SceneTextStore;

namespace {

const uint32 kStage = 107;
// Exactly one large-row width (321 bytes) with no room for a terminator, so it checks that a row
// without a NUL reads to the full width.
const std::string kFullRow(321, 'x');

// A file with both static blocks in use and one stage whose cues follow the
// usual voice numbering (sample = 1000 + record - 500) except one stray cue.
StageTextFileBuilder standardFile() {
	StageTextFileBuilder builder;
	// Cues are {text record, line count, speech sample} keyed by {id, variant}. Four stage cues
	// fit sample = 1000 + record - 500, for example 1002 = 1000 + 502 - 500. Cue {5,0} gives 2000
	// for record 501, which implies a base of 1999. Cue {3,4} points at static record 2.
	builder.staticCue(StageTextFileBuilder::kFirstStaticBlock, 3, 2, {2, 1, 77})
		.staticCue(StageTextFileBuilder::kFirstStaticBlock, 399, 9, {1, 0, 5})
		.staticRows(0, StageTextFileBuilder::kFirstStaticBlock, {"Lamp", "Rope"}, {"First static", "Second static"})
		.staticRows(50, StageTextFileBuilder::kSecondStaticBlock, {"Key fifty"}, {"Fifty"})
		.stage(kStage,
	           {{{0, 0}, {500, 1, 1000}},
	            {{0, 1}, {501, 2, 1001}},
	            {{1, 0}, {502, 0, 1002}},
	            {{3, 4}, {2, 1, 0}},
	            {{5, 0}, {501, 1, 2000}},
	            {{199, 99}, {502, 1, 1002}}},
	           {"Menu small"}, {"Hello there", "Second line", kFullRow});
	return builder;
}

class StageTextTest : public testing::Test {
protected:
	// Every test reads the same file name, so writing again replaces the file a later load sees.
	void write(const Bytes &bytes) { _folder.write("RESOURCE.003", bytes); }
	// Loads stage and static data together, with static section 0 and cues at the first static
	// block; speech validation is off unless asked for.
	bool loadRooms(SceneTextStore &store, uint32 stage = kStage, bool withSpeech = false) {
		return store.load("RESOURCE.003", "Scene 107", stage, 0, StageTextFileBuilder::kFirstStaticBlock, withSpeech);
	}

	VelmoraFixtures::GameFolder _folder;
};

TEST_F(StageTextTest, LoadUnscramblesEveryTable) {
	write(standardFile().build());
	SceneTextStore store;
	ASSERT_TRUE(loadRooms(store));

	// The decode key is one large-row width long.
	EXPECT_EQ(store.decodeKey().size(), 321u);
	// The store holds one more small row than the builder was given (1 stage, 2 static), and one
	// more static large row; stage large rows come back one for one.
	EXPECT_EQ(store.stageSmallRows().size(), 2u * 41);
	EXPECT_EQ(store.stageLargeRows().size(), 3u * 321);
	EXPECT_EQ(store.staticSmallRows().size(), 3u * 41);
	EXPECT_EQ(store.staticLargeRows().size(), 3u * 321);

	// Record 0 and any record past the last row read as empty rather than failing.
	EXPECT_EQ(store.inventoryItemName(0), "") << "row 0 is the empty item";
	EXPECT_EQ(store.inventoryItemName(1), "Lamp");
	EXPECT_EQ(store.inventoryItemName(2), "Rope");
	EXPECT_EQ(store.inventoryItemName(3), "");
	EXPECT_EQ(store.largeTextRecord(0), "");
	EXPECT_EQ(store.largeTextRecord(1), "First static");
	EXPECT_EQ(store.largeTextRecord(2), "Second static");
	EXPECT_EQ(store.largeTextRecord(3), "");
	// Stage large rows start at record 500, so 500 is "Hello there" and 502 is the third row.
	EXPECT_EQ(store.largeTextRecord(500), "Hello there");
	EXPECT_EQ(store.largeTextRecord(502), kFullRow) << "a row without NUL runs to the full width";
	EXPECT_EQ(store.largeTextRecord(503), "");
	// The menu lookup goes through the stage cue {0,1}, whose record 501 is then read as text.
	EXPECT_EQ(store.dialogueMenuText(0, 1), "Second line");
	EXPECT_EQ(store.dialogueMenuText(3, 4), "Second static") << "records below 500 are static rows";
	EXPECT_EQ(store.dialogueMenuText(7, 7), "");

	// The padding after a row's NUL is unscrambled too, so it reads back as zeros.
	const Common::Array<byte> &rows = store.stageLargeRows();
	// "Hello there" is 11 bytes, so byte 11 is its NUL and bytes 11..320 are the rest of that row.
	for (uint32 j = 11; j < 321; ++j)
		ASSERT_EQ(rows[j], 0) << "byte " << j;
}

TEST_F(StageTextTest, SectionChoiceSelectsStaticBlock) {
	write(standardFile().build());
	SceneTextStore store;
	// The scene static section and cue offset select the second static block, so row 1 becomes
	// "Key fifty".
	ASSERT_TRUE(store.load("RESOURCE.003", "scene", kStage, SceneTextStore::kSceneStaticSection,
	                       SceneTextStore::kSceneStaticCueOffset, false));
	EXPECT_EQ(store.inventoryItemName(1), "Key fifty");
	EXPECT_EQ(store.largeTextRecord(1), "Fifty");
	uint16 record, sample;
	uint8 lines;
	// The cue table at this offset does not hold the first block's cue {3,2}.
	EXPECT_FALSE(store.getStaticSpeechCue(3, 2, record, lines, sample)) << "the other block's cues";
}

struct CueCase {
	uint16 id;
	uint8 variant;
	SceneSpeechCue expected;
};

// The stage table is read as one flat array of 100 variants per id, so {0,100} lands on index 100
// = {1,0}. Ids from 200 up return an all-zero cue.
TEST_F(StageTextTest, CueLookupsClampToTheirTables) {
	write(standardFile().build());
	SceneTextStore store;
	ASSERT_TRUE(loadRooms(store));

	const CueCase stageCases[] = {
		{0, 0, {500, 1, 1000}},
		{199, 99, {502, 1, 1002}},  // last descriptor of the table
		{200, 0, {0, 0, 0}},        // past the end
		{0, 100, {502, 0, 1002}},   // a variant of 100+ reads the next id's descriptors
		{65535, 255, {0, 0, 0}},
	};
	for (const CueCase &c : stageCases) {
		const SceneSpeechCue cue = store.stageCue(c.id, c.variant);
		EXPECT_EQ(cue.textRecord, c.expected.textRecord) << c.id << "/" << (int)c.variant;
		EXPECT_EQ(cue.lineCount, c.expected.lineCount) << c.id << "/" << (int)c.variant;
		EXPECT_EQ(cue.speechSample, c.expected.speechSample) << c.id << "/" << (int)c.variant;
	}

	// Static cues use 10 variants per id across ids 0..399: {2,12} is index 2*10+12 = 32 = {3,2}.
	const CueCase staticCases[] = {
		{3, 2, {2, 1, 77}},
		{399, 9, {1, 0, 5}},
		{2, 12, {2, 1, 77}},  // variant 12 of id 2 is variant 2 of id 3
		{400, 0, {0, 0, 0}},
	};
	for (const CueCase &c : staticCases) {
		// The outputs are seeded with 9 so that a miss is seen to write zeros into them.
		uint16 record = 9, sample = 9;
		uint8 lines = 9;
		EXPECT_EQ(store.getStaticSpeechCue(c.id, c.variant, record, lines, sample), c.expected.textRecord != 0);
		EXPECT_EQ(record, c.expected.textRecord);
		EXPECT_EQ(lines, c.expected.lineCount);
		EXPECT_EQ(sample, c.expected.speechSample);
	}
}

// With speech on, a stage cue is accepted only if its sample matches the base voted at load time.
// All its lines must also lie inside the stage's large rows.
TEST_F(StageTextTest, SpeechValidationUsesTheVotedVoiceBase) {
	write(standardFile().build());
	SceneTextStore store;
	ASSERT_TRUE(loadRooms(store, kStage, true));
	// Four of the file's stage cues give 1000 (sample minus (record - 500)); the stray one gives
	// 1999, so 1000 wins.
	EXPECT_EQ(store.voiceBase(), 1000);

	struct Case {
		uint16 id;
		uint8 variant;
		bool withSpeech;
		bool expected;
		uint16 record;
	} cases[] = {
		{0, 0, true, true, 500},
		{0, 1, true, true, 501},    // two lines, still inside the stage
		{1, 0, true, true, 502},    // line count 0 counts as 1
		{5, 0, true, false, 501},   // sample does not follow the numbering
		{3, 4, true, false, 2},     // static record: no stage voice
		{8, 0, true, false, 0},
	};
	for (const Case &c : cases) {
		uint16 record = 0, sample = 0;
		uint8 lines = 0;
		EXPECT_EQ(store.getStageCue(c.id, c.variant, record, lines, sample), c.expected) << c.id;
		// A rejected cue still writes its record, so callers cannot tell rejection from the
		// outputs alone.
		EXPECT_EQ(record, c.record) << "outputs are filled either way";
	}

	// A store loaded without speech has base 0 and skips the sample check.
	SceneTextStore plain;
	ASSERT_TRUE(loadRooms(plain));
	uint16 record, sample;
	uint8 lines;
	EXPECT_TRUE(plain.getStageCue(5, 0, record, lines, sample)) << "without speech any cue counts";
	EXPECT_EQ(plain.voiceBase(), 0);
}

// Each case writes a stage with the given cues and row count and asks for the base directly.
// Majority: the bases are 10, 21-1 = 20 and 12-2 = 10, so 10 wins. A cue is left out of the vote
// if its lines pass the last row (502 + 2 lines with 3 rows), if its sample is below its record,
// or if its record is static (below 500).
TEST_F(StageTextTest, VoiceBaseVoteBreaksTiesByFirstToReach) {
	struct Case {
		const char *name;
		std::map<std::pair<uint32, uint32>, Cue> cues;
		uint32 largeRows;
		uint16 expected;
	} cases[] = {
		{"majority", {{{0, 0}, {500, 1, 10}}, {{1, 0}, {501, 1, 21}}, {{2, 0}, {502, 1, 12}}}, 3, 10},
		// 20 reaches two votes (at id 2) before 10 does (at id 3).
		{"tie", {{{0, 0}, {500, 1, 10}}, {{1, 0}, {500, 1, 20}}, {{2, 0}, {501, 1, 21}}, {{3, 0}, {501, 1, 11}}}, 2, 20},
		{"past the rows", {{{0, 0}, {502, 2, 40}}}, 3, 0},
		{"sample below record", {{{0, 0}, {503, 1, 2}}}, 5, 0},
		{"static records ignored", {{{0, 0}, {499, 1, 30}}}, 5, 0},
	};
	for (const auto &c : cases) {
		StageTextFileBuilder builder;
		builder.staticRows(0, StageTextFileBuilder::kFirstStaticBlock, {}, {})
			.stage(kStage, c.cues, {}, std::vector<std::string>(c.largeRows, "row"));
		write(builder.build());
		SceneTextStore store;
		ASSERT_TRUE(store.loadStage("RESOURCE.003", "vote", kStage)) << c.name;
		EXPECT_EQ(store.findStageVoiceSampleBase(c.largeRows), c.expected) << c.name;
	}
}

TEST_F(StageTextTest, StageNumberBoundaries) {
	StageTextFileBuilder builder = standardFile();
	// A stage with no cues and no rows added at the section table's last stage number.
	builder.stage(1020, {}, {}, {});
	write(builder.build());
	SceneTextStore store;
	EXPECT_TRUE(loadRooms(store, 1020)) << "1020 is the last entry of the section table";
	EXPECT_EQ(store.largeTextRecord(500), "") << "an empty stage has no stage rows";
	EXPECT_EQ(store.inventoryItemName(1), "Lamp");
}

// Every damaged file is refused with its warning, and the store keeps what a
// previous load gave it.
struct FailureCase {
	const char *name;
	std::function<void(StageTextFileBuilder &)> damage;
	std::function<void(Bytes &)> truncate;
	uint32 stage;
	uint32 section;
	uint32 cueOffset;
	bool withSpeech;
	const char *file;
	const char *warning;
};

class StageTextFailureTest : public StageTextTest, public testing::WithParamInterface<FailureCase> {};

// A good load comes first, so each failing load can be checked against data that is already in the
// store.
TEST_P(StageTextFailureTest, RefusedWithoutChangingTheStore) {
	const FailureCase &c = GetParam();
	write(standardFile().build());
	SceneTextStore store;
	ASSERT_TRUE(loadRooms(store));

	StageTextFileBuilder damaged = standardFile();
	// Stage 108 has one large row and no cues. Cutting the file's last byte is expected to hit its
	// rows, and with speech on it has no voice mapping.
	damaged.stage(108, {}, {}, {"no cues"});
	if (c.damage)
		c.damage(damaged);
	Bytes bytes = damaged.build();
	if (c.truncate)
		c.truncate(bytes);
	write(bytes);

	WarningCapture warnings;
	EXPECT_FALSE(store.load(c.file, "Scene 107", c.stage, c.section, c.cueOffset, c.withSpeech));
	EXPECT_TRUE(warnings.saw(c.warning)) << warnings.all();

	EXPECT_EQ(store.largeTextRecord(500), "Hello there");
	EXPECT_EQ(store.inventoryItemName(1), "Lamp");
	EXPECT_EQ(store.stageCue(0, 0).textRecord, 500);
	// The first load was without speech, and a refused speech load must not switch it on.
	EXPECT_FALSE(store.withSpeech());
}

// The cue offset the good loads use.
const uint32 kCues = StageTextFileBuilder::kFirstStaticBlock;

// short_key leaves 200 bytes, fewer than the 321-byte key. stage_huge and static_section_1021 pass
// the 1020 section limit. The raw section and count edits put offsets or counts past the file or
// near the 32-bit limit.
INSTANTIATE_TEST_SUITE_P(
	DamagedFiles, StageTextFailureTest,
	testing::Values(
		FailureCase{"missing", nullptr, nullptr, kStage, 0, kCues, false, "MISSING.003",
	                "Failed to open MISSING.003 for Scene 107 text"},
		FailureCase{"short_key", nullptr, [](Bytes &b) { b.resize(200); }, kStage, 0, kCues, false, "RESOURCE.003",
	                "Failed to read RESOURCE.003 row decode key"},
		FailureCase{"stage_1021", nullptr, nullptr, 1021, 0, kCues, false, "RESOURCE.003",
	                "RESOURCE.003 has no stage 1021 offset entry"},
		FailureCase{"stage_huge", nullptr, nullptr, 0x40000000, 0, kCues, false, "RESOURCE.003",
	                "RESOURCE.003 has no stage 1073741824 offset entry"},
		FailureCase{"stage_entry_zero", [](StageTextFileBuilder &b) { b.rawSection(kStage, 0); }, nullptr, kStage, 0,
	                kCues, false, "RESOURCE.003", "RESOURCE.003 stage 107 descriptor table is out of range"},
		FailureCase{"stage_entry_wraps", [](StageTextFileBuilder &b) { b.rawSection(kStage, 0xFFFFFFF0u); }, nullptr,
	                kStage, 0, kCues, false, "RESOURCE.003", "RESOURCE.003 stage 107 descriptor table is out of range"},
		FailureCase{"stage_counts", [](StageTextFileBuilder &b) { b.rawStageCounts(kStage, 255, 65535); }, nullptr,
	                kStage, 0, kCues, false, "RESOURCE.003", "RESOURCE.003 stage 107 text rows are out of range"},
		FailureCase{"stage_rows_cut", nullptr, [](Bytes &b) { b.resize(b.size() - 1); }, 108, 0, kCues, false,
	                "RESOURCE.003", "RESOURCE.003 stage 108 text rows are out of range"},
		FailureCase{"cue_offset_wraps", nullptr, nullptr, kStage, 0, 0xFFFFFFF0u, false, "RESOURCE.003",
	                "RESOURCE.003 static speech cue table is out of range"},
		FailureCase{"static_section_1021", nullptr, nullptr, kStage, 1021, kCues, false, "RESOURCE.003",
	                "RESOURCE.003 static text row offset entry is out of range"},
		FailureCase{"static_entry_zero", [](StageTextFileBuilder &b) { b.rawSection(0, 0); }, nullptr, kStage, 0,
	                kCues, false, "RESOURCE.003", "RESOURCE.003 static text rows are out of range"},
		FailureCase{"static_entry_wraps", [](StageTextFileBuilder &b) { b.rawSection(0, 0xFFFFFFFFu); }, nullptr,
	                kStage, 0, kCues, false, "RESOURCE.003", "RESOURCE.003 static text rows are out of range"},
		FailureCase{"no_voice_mapping", nullptr, nullptr, 108, 0, kCues, true, "RESOURCE.003",
	                "RESOURCE.003 stage 108 has no valid speech cue mapping"}),
	[](const testing::TestParamInfo<FailureCase> &info) { return std::string(info.param.name); });

// loadStage replaces the stage half and clears the static rows, speech flag and base, but keeps
// the static cues. loadStaticSpeech reloads the static rows and cues and clears the stage cues and
// rows.
TEST_F(StageTextTest, PartialLoadsEmptyTheOtherHalf) {
	write(standardFile().build());
	SceneTextStore store;
	ASSERT_TRUE(loadRooms(store, kStage, true));

	ASSERT_TRUE(store.loadStage("RESOURCE.003", "stage only", kStage));
	EXPECT_FALSE(store.withSpeech());
	EXPECT_EQ(store.voiceBase(), 0);
	EXPECT_EQ(store.inventoryItemName(1), "") << "static rows emptied";
	EXPECT_EQ(store.largeTextRecord(1), "");
	uint16 record, sample;
	uint8 lines;
	EXPECT_TRUE(store.getStaticSpeechCue(3, 2, record, lines, sample)) << "static cues kept";
	EXPECT_EQ(store.largeTextRecord(500), "Hello there");

	ASSERT_TRUE(store.loadStaticSpeech("RESOURCE.003", "statics", 0, kCues));
	EXPECT_EQ(store.stageCues().size(), 0u);
	EXPECT_EQ(store.stageCue(0, 0).textRecord, 0);
	EXPECT_EQ(store.largeTextRecord(500), "");
	EXPECT_EQ(store.inventoryItemName(2), "Rope");

	WarningCapture warnings;
	EXPECT_FALSE(store.loadStaticSpeech("NOPE.003", "statics", 0, kCues));
	// The failure warning names the label passed in, here "statics".
	EXPECT_TRUE(warnings.saw("Failed to open NOPE.003 for statics static speech")) << warnings.all();
}

TEST_F(StageTextTest, CopiesAreIndependent) {
	write(standardFile().build());
	SceneTextStore store;
	ASSERT_TRUE(loadRooms(store, kStage, true));
	// Built with a null translation; assignment is expected to copy every table so that later
	// loads into one store leave the other as it was.
	SceneTextStore saved(nullptr);
	saved = store;

	// Loading the second static block into store must not reach saved's rows, base or speech flag.
	ASSERT_TRUE(store.loadStaticSpeech("RESOURCE.003", "statics", 50, SceneTextStore::kSceneStaticCueOffset));
	EXPECT_EQ(saved.largeTextRecord(500), "Hello there");
	EXPECT_EQ(saved.inventoryItemName(1), "Lamp");
	EXPECT_EQ(saved.voiceBase(), 1000);
	store = saved;
	EXPECT_EQ(store.inventoryItemName(1), "Lamp");
	EXPECT_TRUE(store.withSpeech());
}

// The step methods run on any read stream. Here the key, the static rows and a stage are read from
// one memory stream in that order, as a full load would read them.
TEST(StageTextSteps, StepsWorkOnAnyStream) {
	const Bytes bytes = standardFile().build();
	Common::MemoryReadStream stream(bytes.data(), (uint32)bytes.size());
	SceneTextStore store;
	ASSERT_TRUE(store.readDecodeKey(stream, "memory"));
	ASSERT_TRUE(store.readStaticSpeechRows(stream, "memory", 0, kCues));
	EXPECT_EQ(store.inventoryItemName(2), "Rope");
	ASSERT_TRUE(store.readStage(stream, "memory", kStage));
	EXPECT_EQ(store.largeTextRecord(501), "Second line");

	WarningCapture warnings;
	// Counts of 255 and 65535 ask for more rows than the stream holds, so the step fails and keeps
	// the rows read before.
	EXPECT_FALSE(store.readInventoryRows(stream, "memory", 0, 255, 65535));
	EXPECT_TRUE(warnings.saw("memory static text rows are out of range")) << warnings.all();
	EXPECT_EQ(store.inventoryItemName(2), "Rope") << "a failed step keeps the old rows";
}

} // namespace
