#ifndef TESTS_VELMORA_CHAPTER7_FIXTURE_H
#define TESTS_VELMORA_CHAPTER7_FIXTURE_H

// The rooms of chapter 7 on the synthetic test room, played with Raz (the
// second inventory owner): every arena chunk of the room's layout holds a
// one-frame strip, and RESOURCE.000 carries both characters' action tables.

#include "chapter5_fixture.h"

#include "gameplay_state.h"

#include <functional>
#include <set>
#include <vector>

namespace Chapter7Fixtures {

using VelmoraFixtures::Bytes;

/** The test room's files for room `room` with arena chunks `first`..`last` and its stage. */
inline RoomFixtures::RoomFiles roomFiles(uint16 room, uint32 first, uint32 last) {
	RoomFixtures::RoomFiles files = ChapterRoomFixtures::chapterRoomFiles(room, false);
	for (uint32 chunk = first; chunk <= last; chunk++)
		files.chunks[chunk] = RoomFixtures::layerSpriteChunk();
	Bytes tables = files.resource000[50];
	tables.insert(tables.end(), files.resource000[50].begin(), files.resource000[50].end());
	files.resource000[50] = tables;
	files.resource003 = ChapterRoomFixtures::chapterStageText({room / 10u});
	return files;
}

/** What cuts a blocking step short. */
enum class Cut { kNone, kQuit, kLoad, kEscape, kEnter, kKey };

/**
 * A room that is cut short once, at the first poll where `when` holds: the
 * player quits, a game is loaded, or Escape, Enter or `key` is pressed.
 */
template <class Room>
class CutShortRoom : public Room {
public:
	using Room::Room;
	std::function<bool()> when;
	Cut cut = Cut::kNone;
	Common::KeyCode key = Common::KEYCODE_INVALID; ///< what Cut::kKey presses
	bool cutDone = false;

	/** Cuts the next overlay short, at its first poll. */
	void cutInOverlay(Cut how) {
		cut = how;
		cutDone = false;
		when = [this] { return this->overlayPlayer().active; };
	}
	/** Presses `pressed` at the next overlay's first poll; KEYCODE_INVALID presses nothing. */
	void pressInOverlay(Common::KeyCode pressed) {
		cutInOverlay(pressed == Common::KEYCODE_INVALID ? Cut::kNone : Cut::kKey);
		key = pressed;
	}

	bool pollEvents(bool allowSkip) override {
		if (when && !cutDone && when()) {
			cutDone = true;
			cutShort();
		}
		return Room::pollEvents(allowSkip);
	}

private:
	void cutShort() {
		if (cut == Cut::kNone)
			return;
		if (cut == Cut::kLoad) {
			this->engine()->requestLeaveCurrentFlow();
			return;
		}
		Common::Event event;
		event.type = Common::EVENT_KEYDOWN;
		event.kbd.keycode = cut == Cut::kEscape  ? Common::KEYCODE_ESCAPE
		                    : cut == Cut::kEnter ? Common::KEYCODE_RETURN
		                                         : key;
		if (cut == Cut::kQuit)
			event = ChapterRoomFixtures::quitEvent();
		g_system->getEventManager()->pushEvent(event);
	}
};

/**
 * A room whose menus are answered from a queue, which keeps the choices
 * every menu offered, and which can be cut short.
 */
template <class Scene>
class ScriptedRoom : public ChapterRoomFixtures::AnsweringRoom<CutShortRoom<Chapter5Fixtures::LeavingRoom<Scene>>> {
public:
	using Base = ChapterRoomFixtures::AnsweringRoom<CutShortRoom<Chapter5Fixtures::LeavingRoom<Scene>>>;
	using Base::Base;
	std::vector<std::set<uint8>> offered;

	void presentDialogueMenuFrame(const Velmora::DialogueMenuState &state) override {
		std::set<uint8> choices;
		for (const auto &line : state.lines)
			if (line.enabled)
				choices.insert(line.choiceId);
		offered.push_back(choices);
		Base::presentDialogueMenuFrame(state);
	}
	const Velmora::ResourceSpriteLayer &layer(uint32 i) { return this->layerStack().activeLayer(i)->sprite; }
};

class Chapter7RoomTest : public Chapter5Fixtures::Chapter5RoomTest {
protected:
	/** Installs the room and starts an engine in `roomState` with Raz's inventory active. */
	Velmora::VelmoraEngine &startRaz(uint16 room, uint16 roomState, const RoomFixtures::RoomFiles &files) {
		Velmora::VelmoraEngine &e = startChapter5Room(room, roomState, files);
		e.gameplayState().inventoryOwner = Velmora::kOwnerRaz;
		return e;
	}
	bool razHolds(uint8 item) { return state().holdsInventoryItem(Velmora::kOwnerRaz, item); }
};

} // namespace Chapter7Fixtures

#endif
