#ifndef TESTS_VELMORA_CHAPTER5_FIXTURE_H
#define TESTS_VELMORA_CHAPTER5_FIXTURE_H

// The rooms of chapter 5 on the synthetic test room (see chapter_room_fixture.h):
// every arena chunk of the room's layout present, and a room class that can
// have a game "loaded" (the flow left) at a chosen moment of a blocking step.

#include "backend/system.h"

#include "chapter_room_fixture.h"

#include "chapter5/chapter5_state.h"

#include <limits>

namespace Chapter5Fixtures {

using VelmoraFixtures::Bytes;

/** The test room's files for chapter-5 room `room`, a one-frame strip in every arena chunk. */
inline RoomFixtures::RoomFiles roomFiles(uint16 room) {
	RoomFixtures::RoomFiles files = ChapterRoomFixtures::chapterRoomFiles(room);
	const Velmora::PlayableSceneConfig config = Velmora::Chapter5::roomConfig(room);
	for (uint32 chunk = config.resourceLayout.firstArenaChunk; chunk <= config.resourceLayout.lastArenaChunk; chunk++)
		files.chunks[chunk] = RoomFixtures::layerSpriteChunk();
	return files;
}

/**
 * A room whose next poll at or after `leaveAtMillis` leaves the flow, as a
 * game loaded from the host's menu there would.
 */
template<class Room>
class LeavingRoom : public Room {
public:
	using Room::Room;
	uint32 leaveAtMillis = std::numeric_limits<uint32>::max();

	bool pollEvents(bool allowSkip) override {
		if (g_system->getMillis() >= leaveAtMillis)
			this->engine()->requestLeaveCurrentFlow();
		return Room::pollEvents(allowSkip);
	}
};

class Chapter5RoomTest : public ChapterRoomFixtures::ChapterRoomTest {
protected:
	Velmora::VelmoraEngine &startChapter5Room(uint16 room, uint16 roomState, const RoomFixtures::RoomFiles &files) {
		ChapterRoomFixtures::installChapterRoom(folder, room, files);
		Velmora::VelmoraEngine &e = makeEngine(VelmoraTest::fullGame());
		e.gameplayState().gameplayState = roomState;
		return e;
	}
	uint32 millis() const { return system->getMillis(); }
};

} // namespace Chapter5Fixtures

#endif
