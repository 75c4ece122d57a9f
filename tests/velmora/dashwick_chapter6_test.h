#ifndef TESTS_VELMORA_DASHWICK_CHAPTER6_TEST_H
#define TESTS_VELMORA_DASHWICK_CHAPTER6_TEST_H

// The fixture of the last chapter's room tests.

#include "dashwick_room_test.h"

namespace Velmora {

/** The rooms of the chapter: stories by byte, menus, choices and the lines said. */
class DashwickChapter6Test : public DashwickRoomTest {
protected:
	void SetUp() override { setUpRooms(6, {}); }

	/** Plays until the conversation offers its menu (or `frames` pass); the lines said on the way. */
	std::vector<std::string> playToMenu(DashwickRoomScene &room, int frames = 400) {
		std::vector<std::string> said;
		for (int i = 0; i < frames && room.dialogueChoices().empty(); ++i) {
			const std::vector<std::string> more = play(room, 1);
			said.insert(said.end(), more.begin(), more.end());
		}
		return said;
	}

	/** Plays until the room asks for another (or `frames` pass); the lines said on the way. */
	std::vector<std::string> playToExit(DashwickRoomScene &room, int frames = 3000) {
		std::vector<std::string> said;
		for (int i = 0; i < frames && !room.nextRoom; ++i) {
			if (room.playingVideo() && room.speaking()) {
				said.push_back(room.subtitle().encode().c_str());
				room.skipSpeech();
			}
			const std::vector<std::string> more = play(room, 1);
			said.insert(said.end(), more.begin(), more.end());
		}
		return said;
	}

	/** Chooses the menu line of the hero's text `text`, variant `variant`. */
	static bool choose(DashwickRoomScene &room, uint32 variant, uint32 text = 80) {
		return chooseLine(room, stageLine(text, variant));
	}

	/** Chooses the menu line that reads `line`. */
	static bool chooseLine(DashwickRoomScene &room, const std::string &line) {
		const Common::Array<Common::U32String> &choices = room.dialogueChoices();
		for (uint i = 0; i < choices.size(); ++i) {
			if (choices[i].encode() == line.c_str()) {
				room.chooseDialogue(i);
				return true;
			}
		}
		return false;
	}

	/** Plays `ms` milliseconds in steps of 20 ms without skipping a line; the lines shown on the way. */
	std::vector<std::string> wait(DashwickRoomScene &room, uint32 ms) {
		std::vector<std::string> shown;
		for (uint32 t = 0; t < ms; t += 20) {
			room.update(now += 20, 0, false);
			if (room.speaking() && (shown.empty() || shown.back() != room.subtitle().encode().c_str()))
				shown.push_back(room.subtitle().encode().c_str());
		}
		return shown;
	}

	static std::vector<std::string> menuOf(const DashwickRoomScene &room) {
		std::vector<std::string> menu;
		for (const Common::U32String &line : room.dialogueChoices())
			menu.push_back(line.encode().c_str());
		return menu;
	}
};

} // namespace Velmora

#endif
