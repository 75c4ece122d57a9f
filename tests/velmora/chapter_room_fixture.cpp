/*
 * Builds the synthetic room files and stage texts that chapter room tests run on, writes them
 * under a room's own archive name, and drives an engine started on them. chapterRoomFiles starts
 * from the standard room and reshapes its chunks by the room's layout row, and the stage-text
 * builders fill a StageTextFileBuilder with static blocks and one entry per stage. ChapterRoomTest
 * ties these together: startRoom installs the files before makeEngine creates the engine, and
 * loadForActions loads a constructed room and prepares its loop before its actions are dispatched.
 */
#include "chapter_room_fixture.h"

#include "text_fixtures.h"

#include "rooms/room_skeleton.h"
#include "stage_text.h"

#include <map>

namespace ChapterRoomFixtures {

using namespace VelmoraFixtures;

namespace {

// Keyed by a (text, variant) pair, like the cue maps built below; it is handed only to stages 201
// and up.
const std::map<std::pair<uint32, uint32>, TextFixtures::Cue> kVoiceCue = {
	{{0, 9}, {Velmora::SceneTextStore::kFirstStageRecord, 1, 100}}};

} // namespace

// A room with no layout row keeps the standard room's chunks minus chunk 5. With withArena, each
// chunk from firstArenaChunk through lastArenaChunk gets a one-frame strip. Without it, chunks
// from firstArenaChunk up to, but not including, requiredChunkCount are present but empty.
RoomFixtures::RoomFiles chapterRoomFiles(uint16 room, bool withArena) {
	RoomFixtures::RoomFiles files = RoomFixtures::standardRoom();
	const Velmora::ChapterRoomRow *row = Velmora::findChapterRoomRow(room);
	// Chunk 5 is dropped before the arena chunks are placed, so it comes back only if the layout's
	// arena range covers it.
	files.chunks.erase(5);
	if (row && withArena)
		for (uint32 chunk = row->layout.firstArenaChunk; chunk <= row->layout.lastArenaChunk; chunk++)
			files.chunks[chunk] = RoomFixtures::layerSpriteChunk();
	if (row && !withArena)
		for (uint32 chunk = row->layout.firstArenaChunk; chunk < row->layout.requiredChunkCount; chunk++)
			files.chunks[chunk] = Bytes();
	files.resource003 = chapterStageText({Velmora::chapterRoomConfig(room).stageIndex});
	return files;
}

Bytes chapterStageText(const std::vector<uint32> &stages) {
	return chapterStageText(stages, {" nothing", " wall", " door"});
}

Bytes chapterStageText(const std::vector<uint32> &stages, const std::vector<std::string> &smallRows) {
	TextFixtures::StageTextFileBuilder text;
	// Only the row at index kRelationItem - 1 of the second static block has a name; the other
	// nine stay empty.
	std::vector<std::string> inventory(10, "");
	inventory[RoomFixtures::kRelationItem - 1] = " key";
	text.staticRows(0, TextFixtures::StageTextFileBuilder::kFirstStaticBlock, {"x"}, {"x"})
	    .staticRows(50, TextFixtures::StageTextFileBuilder::kSecondStaticBlock, inventory, {"Static"});
	for (uint32 stage : stages)
		// Rooms of stages 201 and up load speech: one cue maps the stage's voice samples.
		text.stage(stage, stage >= 201 ? kVoiceCue : std::map<std::pair<uint32, uint32>, TextFixtures::Cue>(),
		           smallRows, {"Hello"});
	return text.build();
}

Bytes conversationStageText(const std::vector<uint32> &stages, const std::vector<uint32> &speakerTexts) {
	return conversationStageText(stages, speakerTexts, {" nothing", " wall", " door"});
}

Bytes conversationStageText(const std::vector<uint32> &stages, const std::vector<uint32> &speakerTexts,
                            const std::vector<std::string> &smallRows) {
	std::map<std::pair<uint32, uint32>, TextFixtures::Cue> cues;
	// The copy keeps the caller's vector unchanged. A text listed twice, or 98 passed among the
	// speaker texts, only rewrites the same keys. Example: two speaker texts plus 98 give 3 × 32 =
	// 96 cues per stage.
	std::vector<uint32> texts = speakerTexts;
	texts.push_back(98);
	for (uint32 text : texts)
		for (uint32 variant = 0; variant < 32; variant++)
			cues[{text, variant}] = {Velmora::SceneTextStore::kFirstStageRecord, 1, 100};
	TextFixtures::StageTextFileBuilder builder;
	// Unlike chapterStageText, the second static block has ten empty rows and no key name.
	builder.staticRows(0, TextFixtures::StageTextFileBuilder::kFirstStaticBlock, {"x"}, {"x"})
	    .staticRows(50, TextFixtures::StageTextFileBuilder::kSecondStaticBlock, std::vector<std::string>(10, ""),
	                {"Static"});
	for (uint32 stage : stages)
		builder.stage(stage, cues, smallRows, {"Hello"});
	return builder.build();
}

void setRightFloorRegion(RoomFixtures::RoomFiles &files, uint8 region) {
	files.chunks[3][RoomFixtures::kRightFloorColour] = region;
	Bytes &meta = files.chunks[4];
	// Each (from, to) pair indexes a 21-wide table. It gets three 12-byte-spaced coordinate pairs,
	// each x 512 with y 300, 350 and 250, and a byte naming `to`. Example for region 2: pair (1,2)
	// is index 23, writing at 401 and byte 5854; pair (2,1) is index 43, writing at 641 and byte
	// 6234. For region 1, both passes write index 22.
	for (const auto &[from, to] : {std::pair<uint32, uint32>(1, region), std::pair<uint32, uint32>(region, 1)}) {
		const size_t at = 125 + (size_t)(from * 21 + to) * 3 * 4;
		for (const auto &[i, y] : {std::pair<size_t, uint16>(0, 300), {4, 350}, {8, 250}}) {
			setUint16LE(meta, at + i, 512);
			setUint16LE(meta, at + i + 2, y);
		}
		meta[5417 + (from * 21 + to) * 19] = (uint8)to;
	}
}

void installChapterRoom(GameFolder &folder, uint16 room, const RoomFixtures::RoomFiles &files) {
	RoomFixtures::installRoom(folder, files);
	// The standard room writes its archive and stage text for room 1010.
	folder.remove("RESOURCE.A01");
	ChunkArchiveBuilder archive;
	for (const auto &chunk : files.chunks)
		archive.chunk(chunk.first, chunk.second);
	// The letter is 64 plus the thousands digit, and the number is the next two digits. Example:
	// room 7010 gives "RESOURCE.G01", and room 1010 gives "RESOURCE.A01", the same file removed
	// above.
	const Common::String name = Common::String::format("RESOURCE.%c%02u", (char)(64 + room / 1000), (room % 1000) / 10);
	folder.write(name.c_str(), archive.build());
}

Common::Event mouseEvent(Common::EventType type, int16 x, int16 y) {
	Common::Event event;
	event.type = type;
	event.mouse = Common::Point(x, y);
	return event;
}

Common::Event quitEvent() {
	Common::Event event;
	event.type = Common::EVENT_QUIT;
	return event;
}

Velmora::VelmoraEngine &ChapterRoomTest::startRoom(uint16 room, uint16 state, bool withArena) {
	// The files are written before makeEngine, so the new engine finds them; the gameplay state is
	// set only once the engine exists.
	installChapterRoom(folder, room, chapterRoomFiles(room, withArena));
	Velmora::VelmoraEngine &e = makeEngine(VelmoraTest::fullGame());
	e.gameplayState().gameplayState = state;
	return e;
}

void ChapterRoomTest::script(const std::vector<std::pair<uint32, Common::Event>> &events) {
	InputScript input;
	for (const auto &e : events)
		input.add(system->getMillis() + e.first, e.second);
	system->setInputScript(input);
}

void ChapterRoomTest::quitAfter(uint32 ms) {
	script({{ms, quitEvent()}});
}

void ChapterRoomTest::loadForActions(Velmora::PlayableScene &room) {
	// On a failed load, the fatal assertion returns from this helper only, so the preview state
	// and loop are left unprepared while the caller carries on.
	ASSERT_TRUE(room.load()) << warnings.all();
	room.initializePreviewState();
	room.prepareGameplayLoop();
}

} // namespace ChapterRoomFixtures
