// The scene's hotspots for the game's hit test and the host's overlay.

#include "world_fixture.h"

#include "graphics/hotspot.h"

using namespace Qorv2;
using namespace Qorv2Test;

namespace {

using Qorv2Hotspots = WorldFixture;

TEST_F(Qorv2Hotspots, PointsSnapshotsAndTheOverlay) {
	Qorv2Engine &e = world(false);
	e._areaMask.create(320, 200);
	e._areaMask.clear(0);
	e._areaMask.fillRect(Common::Rect(10, 10, 20, 20), 7);
	// A ring: its centre of mass lies in its hole.
	e._areaMask.fillRect(Common::Rect(100, 100, 131, 131), 9);
	e._areaMask.fillRect(Common::Rect(105, 105, 126, 126), 0);
	e._sceneHotspotColours = {7, 9, 7};
	e._sceneHotspotCount = 3;
	EXPECT_EQ(e.getHotspotAtPoint(Common::Point(12, 12)), 0x801) << "the lower of two equal colours";
	EXPECT_EQ(e.getHotspotAtPoint(Common::Point(0, 0)), 0);
	EXPECT_EQ(e.getHotspotAtPoint(Common::Point(-1, 5)), 0);
	e._hotspotRemap[0] = 7;
	EXPECT_EQ(e.getHotspotAtPoint(Common::Point(12, 12)), 0x807);
	// Hotspot numbers past the remap table answer with their own number.
	e._sceneHotspotColours.resize(40, 0);
	e._sceneHotspotColours[39] = 50;
	e._sceneHotspotCount = 40;
	e._areaMask.fillRect(Common::Rect(200, 10, 210, 20), 50);
	EXPECT_EQ(e.getHotspotAtPoint(Common::Point(205, 15)), 0x800 + 40);

	GameObject *a = actor(1, 1, Common::Point(60, 150));
	GameObject *b = actor(2, 1, Common::Point(80, 150));
	actor(3, 1 | 0x8000, Common::Point(90, 150));
	e.enterSceneCharacters(&view(), 1);
	EXPECT_TRUE(e.hotspotDirty());
	EXPECT_FALSE(e.hotspotDirty()) << "nothing moved";
	Common::Array<Graphics::HotspotInfo> places;
	e.getHotspotPositions(places);
	// Hotspots 1 and 2 (3 shares 1's colour and has no pixel of its own) and 40; object 2, not the actor.
	ASSERT_EQ(places.size(), 4u);
	EXPECT_EQ(places[0].position, Common::Point(14, 14));
	EXPECT_EQ(places[1].position, Common::Point(115, 104)) << "the ring's nearest pixel of its own colour";
	EXPECT_EQ(places[3].position, Common::Point(80, 150));
	b->position.x++;
	EXPECT_TRUE(e.hotspotDirty()) << "an object moved";
	view().getCharacterByIndex(1)->setPosition(Common::Point(61, 150));
	EXPECT_TRUE(e.hotspotDirty()) << "a character moved";
	EXPECT_FALSE(e.hotspotDirty());
	(void)a;
}

} // namespace
