// The far end of the ranch road in the last chapter: a visit the player
// only watches, from the walk in to the town map, with the camera fixed on
// the room's right end.

#include "dashwick/rooms/chapter6/scene8290.h"
#include "dashwick_hero_fixture.h"
#include "dashwick_room_test.h"

#include <algorithm>
#include <set>

namespace Velmora {
namespace {

/** The frame of the fixture's action animation the hero shows (its pixel is 200 + frame); -1 none. */
int shownActionFrame(const DashwickActor &actor) {
	const Common::Array<byte> &colour = actor.colour();
	// Frames are scanned in order and the first whose marker pixel appears in the actor's colour
	// buffer wins. If two markers were present, the lower frame would be reported.
	for (int f = 0; f < (int)Dashwick::Scene8290::kGestureFrames; ++f) {
		if (std::find(colour.begin(), colour.end(), (byte)(200 + f)) != colour.end())
			return f;
	}
	return -1;
}

// Fixture for room 8290: the hero file holds action 187 with kGestureFrames frames, and the room
// has a two-byte chunk 4 and the three cues 50/0, 51/0 and 52/0.
class DashwickRoom8290Test : public DashwickRoomTest {
protected:
	void SetUp() override {
		setUpRooms(6, {});
		folder.write("RESOURCE.001", DashwickHero::actionFile({{187, Dashwick::Scene8290::kGestureFrames}}));
		writeRoom(8290, {{4, Bytes{0, 0}}}, {{50, 0}, {51, 0}, {52, 0}});
	}
};

// The camera is fixed at x 716, and setCameraX(0) leaves it there.
TEST_F(DashwickRoom8290Test, TheVisitPlaysByItselfAndReturnsToTheTownMap) {
	auto room = start<Dashwick::Scene8290>(8290);
	ASSERT_TRUE(room);
	EXPECT_EQ(room->cameraX(), 716);
	room->setCameraX(0);
	EXPECT_EQ(room->cameraX(), 716);

	std::vector<std::string> said;
	std::set<int> gestureFrames;
	uint32 gestureStart = 0, gestureEnd = 0;
	bool stopped = false, turned = false;
	for (int i = 0; i < 3000 && !room->nextRoom; ++i) {
		// Nothing the player does is taken.
		EXPECT_TRUE(room->busy());
		EXPECT_FALSE(room->canSave());
		EXPECT_EQ(room->cameraX(), 716);
		const uint8 hotspot = room->hotspotAt(Common::Point(500, DashwickRoomScene::kViewTop + 300));
		// Every frame sends a walk click at the hotspot under (500, 300) and an exit skip. Because
		// the room stays busy and cannot save, the visit's lines and end point must come out the
		// same as without them.
		room->click(Common::Point(500, DashwickRoomScene::kViewTop + 300), kDashwickVerbWalk, hotspot);
		room->skipExit(1);

		const bool gesturing = room->gesturing();
		const std::vector<std::string> more = play(*room, 1);
		said.insert(said.end(), more.begin(), more.end());
		if (!gesturing && room->gesturing()) {
			gestureStart = now;
			EXPECT_EQ(room->heroFacing(), 4);
			EXPECT_EQ(said, std::vector<std::string>{stageLine(50, 0)});
		}
		if (room->gesturing()) {
			const int frame = shownActionFrame(room->actor());
			// The gesture shows a new frame every 60 ms and then holds frame 12. For example, 130
			// ms after it starts shows frame 2, and 900 ms shows frame 12.
			EXPECT_EQ(frame, (int)MIN<uint32>((now - gestureStart) / 60, 12));
			gestureFrames.insert(frame);
		}
		if (gesturing && !room->gesturing())
			gestureEnd = now;
		// The hero must pass (1363, 484) and turn his head at some frame. He ends at (1739, 451)
		// facing 3, heading for map room 8350.
		stopped = stopped || room->heroPosition() == Common::Point(1363, 484);
		turned = turned || room->headMoving();
	}
	EXPECT_TRUE(stopped);
	EXPECT_TRUE(turned);
	EXPECT_EQ(gestureEnd - gestureStart, Dashwick::Scene8290::kGestureTime);
	EXPECT_EQ(gestureFrames.size(), Dashwick::Scene8290::kGestureFrames);
	EXPECT_EQ(said, (std::vector<std::string>{stageLine(50, 0), stageLine(51, 0), stageLine(52, 0)}));
	EXPECT_EQ(room->nextRoom, 8350);
	EXPECT_EQ(room->heroPosition(), Common::Point(1739, 451));
	EXPECT_EQ(room->heroFacing(), 3);
}

// The road height averages a term in x and a term in y. At y 355 the slope formula alone applies
// at x 1712 (355 × 1.7575758 − 259.69696 ≈ 364.24), while x 1713 already uses the road average.
TEST_F(DashwickRoom8290Test, TheHeightFollowsTheRoadOrTheSlope) {
	const struct {
		Common::Point at;
		float height;
	} cases[] = {
	    {{1363, 484}, ((1363 * -0.023160763f + 425.27658f) + 484 * 0.44025156f + 191.28931f) * 0.5f},
	    {{1739, 451}, ((1739 * -0.023160763f + 425.27658f) + 451 * 0.44025156f + 191.28931f) * 0.5f},
	    {{1712, 355}, 355 * 1.7575758f - 259.69696f},
	    {{1713, 355}, ((1713 * -0.023160763f + 425.27658f) + 355 * 0.44025156f + 191.28931f) * 0.5f},
	};
	// Probe sets _position directly, so actorHeight can be read at any point without a walk.
	struct Probe : Dashwick::Scene8290 {
		using Scene8290::Scene8290;
		void at(Common::Point p) { _position = p; }
	};
	Probe probe(audio, inventory, strings, kDashwickFullGame);
	for (const auto &c : cases) {
		probe.at(c.at);
		EXPECT_FLOAT_EQ(probe.actorHeight(), c.height) << c.at.x << "," << c.at.y;
	}
}

// Without action 187 in the hero file, start() returns no room.
TEST_F(DashwickRoom8290Test, AMissingGestureRefusesTheRoom) {
	folder.write("RESOURCE.001", DashwickHero::actionFile({}));
	EXPECT_FALSE(start<Dashwick::Scene8290>(8290));
}

} // namespace
} // namespace Velmora
