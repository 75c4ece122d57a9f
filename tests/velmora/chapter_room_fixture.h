#ifndef TESTS_VELMORA_CHAPTER_ROOM_FIXTURE_H
#define TESTS_VELMORA_CHAPTER_ROOM_FIXTURE_H

// The rooms of chapter 1 played on the synthetic test room: its picture,
// floor map, palette mask and metadata (see room_fixture.h), with every arena
// chunk of the room's layout present (a one-frame strip sprite each), saved
// under the room's own archive name and stage.

#include "backend/headless/script.h"
#include "backend/system.h"
#include "support/warning_capture.h"

#include "engine_fixture.h"
#include "room_fixture.h"

#include "gameplay_state.h"
#include "scene_table.h"
#include "rooms/playable_scene.h"
#include "velmora.h"

#include <gtest/gtest.h>

#include <deque>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace ChapterRoomFixtures {

using VelmoraFixtures::Bytes;

/** The test room's files for room `room`; `withArena` false leaves the arena chunks out. */
RoomFixtures::RoomFiles chapterRoomFiles(uint16 room, bool withArena = true);
/** A RESOURCE.003 with the given stages (three small rows and one large row each). */
Bytes chapterStageText(const std::vector<uint32> &stages);
/** The same with the given small rows (hotspot item names) for every stage. */
Bytes chapterStageText(const std::vector<uint32> &stages, const std::vector<std::string> &smallRows);
/**
 * The stage text of rooms with conversations: every variant 0..31 of the
 * player's menu group 98 and of the other speaker's texts `speakerTexts`
 * is a one-line silent cue, so every choice shows a menu row.
 */
Bytes conversationStageText(const std::vector<uint32> &stages, const std::vector<uint32> &speakerTexts);
/** The same with the given small rows (hotspot item names) for every stage. */
Bytes conversationStageText(const std::vector<uint32> &stages, const std::vector<uint32> &speakerTexts,
                            const std::vector<std::string> &smallRows);
/**
 * Makes the test room's right floor (colour 11) region `region` and lets the
 * route table cross between it and region 1 at x 512, both ways.
 */
void setRightFloorRegion(RoomFixtures::RoomFiles &files, uint8 region);
/** Writes the room's archive, RESOURCE.000 and RESOURCE.003. */
void installChapterRoom(VelmoraFixtures::GameFolder &folder, uint16 room, const RoomFixtures::RoomFiles &files);

Common::Event mouseEvent(Common::EventType type, int16 x, int16 y);
Common::Event quitEvent();

/**
 * A room whose conversation menus are answered from a queue: each menu shown
 * gets a click on the row of the next choice; with the queue empty the menu
 * is closed with Escape.
 */
template <class Room>
class AnsweringRoom : public Room {
public:
	using Room::Room;
	std::deque<uint8> answers;
	int menusShown = 0;

	void presentDialogueMenuFrame(const Velmora::DialogueMenuState &state) override {
		Room::presentDialogueMenuFrame(state);
		menusShown++;
		Common::Event event;
		event.type = Common::EVENT_KEYDOWN;
		event.kbd.keycode = Common::KEYCODE_ESCAPE;
		if (!answers.empty()) {
			for (uint8 row = 0; row < state.lines.size(); row++) {
				if (state.lines[row].enabled && state.lines[row].choiceId == answers.front()) {
					event = mouseEvent(Common::EVENT_LBUTTONDOWN, 100, (int16)(state.rowTop(row) + 2));
					break;
				}
			}
			answers.pop_front();
		}
		g_system->getEventManager()->pushEvent(event);
	}
};

/** A host with one chapter room's files and helpers to drive it. */
class ChapterRoomTest : public VelmoraTest::HostFixture {
protected:
	/** Installs the room and starts an engine in `state`. */
	Velmora::VelmoraEngine &startRoom(uint16 room, uint16 state, bool withArena = true);
	void script(const std::vector<std::pair<uint32, Common::Event>> &events);
	/** Quits the game `ms` after now. */
	void quitAfter(uint32 ms);
	/** Loads the room and lays out its preview state as play() does before the entry. */
	void loadForActions(Velmora::PlayableScene &room);
	Velmora::GameplayState &state() { return engine->gameplayState(); }
	uint8 &flag(uint16 index) { return engine->gameplayState().sceneFlags[index]; }
	bool holds(uint8 item) { return state().holdsInventoryItem(0, item); }

	VelmoraFixtures::GameFolder folder;
	TestSupport::WarningCapture warnings; ///< the rooms have no sound archives here
};

/** A chapter played room by room: each step enters the room that owns the current state. */
class ChapterWalkthroughTest : public ChapterRoomTest {
protected:
	/** Enters the room of the current state, which must be room `roomNumber`'s, and loads it. */
	template <class Room>
	Room &enter(uint16 roomNumber) {
		EXPECT_EQ(Velmora::gameplaySceneNumberForState(state().gameplayState), roomNumber);
		room.reset();
		auto next = std::make_unique<Room>(engine.get());
		Room &r = *next;
		room = std::move(next);
		loadForActions(r);
		if (playsEntrySequences)
			r.runCustomEntrySequence();
		return r;
	}
	void act(uint16 action) { EXPECT_TRUE(room->dispatchCustomSceneAction(action)) << action; }
	void expectState(uint16 expected) { EXPECT_EQ(state().gameplayState, expected); }

	/** Whether entering a room also plays its entry sequence. */
	bool playsEntrySequences = false;
	std::unique_ptr<Velmora::PlayableScene> room;
};

} // namespace ChapterRoomFixtures

#endif
