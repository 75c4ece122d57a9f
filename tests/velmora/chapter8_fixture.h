#ifndef TESTS_VELMORA_CHAPTER8_FIXTURE_H
#define TESTS_VELMORA_CHAPTER8_FIXTURE_H

// The rooms of chapter 8 on the synthetic test room, played with the first
// player character; the quiz menu is answered by a room that knows the
// right line (the one showing its own prompt line's ending).

#include "chapter7_fixture.h"

#include "chapter8/scene8010.h"
#include "chapter8/scene8020.h"

namespace Chapter8Fixtures {

/** How the room answers each quiz menu. */
enum class QuizReply { kRight, kWrong, kEscape };

class Fisherman : public Chapter5Fixtures::LeavingRoom<Velmora::Scene8010> {
public:
	using LeavingRoom::LeavingRoom;
	std::deque<QuizReply> replies;
	int menusShown = 0;

	void presentDialogueMenuFrame(const Velmora::DialogueMenuState &state) override {
		LeavingRoom::presentDialogueMenuFrame(state);
		menusShown++;
		Common::Event event;
		event.type = Common::EVENT_KEYDOWN;
		event.kbd.keycode = Common::KEYCODE_ESCAPE;
		const QuizReply reply = replies.empty() ? QuizReply::kEscape : replies.front();
		if (!replies.empty())
			replies.pop_front();
		if (reply != QuizReply::kEscape) {
			uint8 line = 0;
			while (line < 7 && (quizAnswerEntry(line) == line) != (reply == QuizReply::kRight))
				line++;
			// The menu takes the row under the cursor, so the pointer moves there first.
			const int16 y = (int16)(299 + Velmora::DialogueMenuState::kRowHeight * line + 2);
			g_system->getEventManager()->pushEvent(ChapterRoomFixtures::mouseEvent(Common::EVENT_MOUSEMOVE, 100, y));
			event = ChapterRoomFixtures::mouseEvent(Common::EVENT_LBUTTONDOWN, 100, y);
		}
		g_system->getEventManager()->pushEvent(event);
	}
};

using Shore = Chapter5Fixtures::LeavingRoom<Velmora::Scene8020>;

class Chapter8RoomTest : public Chapter7Fixtures::Chapter7RoomTest {
protected:
	template <class Room> Room &load(std::unique_ptr<Room> &room, uint16 number, uint16 roomState, uint32 lastChunk) {
		RoomFixtures::RoomFiles files = Chapter7Fixtures::roomFiles(number, 5, lastChunk);
		startChapter5Room(number, roomState, files);
		room = std::make_unique<Room>(engine.get());
		loadForActions(*room);
		return *room;
	}
};

} // namespace Chapter8Fixtures

#endif
