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
enum class Cut { kNone, kQuit, kLoad, kEscape, kEnter };

/**
 * A room whose menus are answered from a queue, which keeps the choices
 * every menu offered, and which is cut short (quit, a loaded game, Escape
 * or Enter) at the first poll where `when` holds.
 */
template <class Scene>
class ScriptedRoom : public ChapterRoomFixtures::AnsweringRoom<Chapter5Fixtures::LeavingRoom<Scene>> {
public:
	using Base = ChapterRoomFixtures::AnsweringRoom<Chapter5Fixtures::LeavingRoom<Scene>>;
	using Base::Base;
	std::function<bool()> when;
	Cut cut = Cut::kNone;
	bool cutDone = false;
	std::vector<std::set<uint8>> offered;

	bool pollEvents(bool allowSkip) override {
		if (when && !cutDone && when()) {
			cutDone = true;
			Common::Event event;
			event.type = Common::EVENT_KEYDOWN;
			event.kbd.keycode = cut == Cut::kEscape ? Common::KEYCODE_ESCAPE : Common::KEYCODE_RETURN;
			if (cut == Cut::kQuit)
				event = ChapterRoomFixtures::quitEvent();
			if (cut == Cut::kLoad)
				this->engine()->requestLeaveCurrentFlow();
			else if (cut != Cut::kNone)
				g_system->getEventManager()->pushEvent(event);
		}
		return Base::pollEvents(allowSkip);
	}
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

/** A room of the tests that presses `keyInOverlay` at its first poll while an overlay plays. */
template <class Room>
class OverlayKeyRoom : public Room {
public:
	using Room::Room;
	Common::KeyCode keyInOverlay = Common::KEYCODE_INVALID;

	bool pollEvents(bool allowSkip) override {
		if (keyInOverlay != Common::KEYCODE_INVALID && this->overlayPlayer().active) {
			Common::Event event;
			event.type = Common::EVENT_KEYDOWN;
			event.kbd.keycode = keyInOverlay;
			g_system->getEventManager()->pushEvent(event);
			keyInOverlay = Common::KEYCODE_INVALID;
		}
		return Room::pollEvents(allowSkip);
	}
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
