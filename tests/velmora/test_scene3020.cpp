// Room 3020: entries and the arrival clip, exits, the mace pickup, the
// blocked floor regions and the windmill's sound.

#include "chapter_room_fixture.h"
#include "image_fixture.h"

#include "chapter3/chapter3_state.h"
#include "chapter3/scene3020.h"
#include "chapter3/windmill_layer.h"

namespace {

using namespace Velmora;
using namespace ChapterRoomFixtures;
namespace C3 = Velmora::Chapter3;

// Reuses the fixture's door colour, so the mask entry written at 256 + this colour is the one
// entry naming item 2 that maceColours is expected to find before the pickup.
const uint8 kMaceColour = RoomFixtures::kDoorColour;
// After the return from 3030, the arrival test expects the composite pixel at (kClipX + 66,
// kClipY) to read kClipColour + 66 = 216, which still fits in a byte.
const uint8 kClipColour = 150;
const uint16 kClipX = 300, kClipY = 100;

class Scene3020Test : public ChapterRoomTest {
protected:
	/** The room with the door colour naming the mace (item 2) and, when asked, the arrival clip. */
	VelmoraEngine &start(uint16 roomState, bool withClip = true, uint32 maskBytes = 1792) {
		RoomFixtures::RoomFiles files = chapterRoomFiles(3020);
		Bytes &mask = files.chunks[3];
		// From index 256 the mask holds one entry per palette colour, naming the hotspot item for
		// that colour; maceColours and the item helpers read the same range.
		mask[256 + kMaceColour] = 2;
		// The resize comes after the write, so a small maskBytes also cuts off the mace entry if
		// its index lies at or past the new size; AShortMaskKeepsItsBytes passes 300.
		mask.resize(maskBytes);
		// Without chunk 12 the 3021 entry has no clip to play, which is why that case allows 0 ms.
		if (withClip)
			files.chunks[12] = ImageFixtures::pixelStrip(67, kClipX, kClipY, kClipColour);
		installChapterRoom(folder, 3020, files);
		VelmoraEngine &e = makeEngine(VelmoraTest::fullGame());
		// The gameplay state chooses the entry: 3020 walks in, and 3021 is the return from 3030.
		e.gameplayState().gameplayState = roomState;
		return e;
	}
	// Reads a single byte of the scene framebuffer, so it assumes an 8-bit surface.
	static byte composite(Scene3020 &room, int x, int y) {
		return *(const byte *)room.surfaces().sceneFramebuffer.getBasePtr(x, y);
	}
	// Counts the entries in 256..511 that name item 2, and stops at the mask's end, so a short
	// mask gives a smaller count instead of a read past the end.
	static uint32 maceColours(Scene3020 &room) {
		const Common::Array<byte> &mask = room.surfaces().workingPaletteMask;
		uint32 n = 0;
		for (uint32 i = 256; i < 512 && i < mask.size(); i++)
			n += mask[i] == 2;
		return n;
	}
};

TEST_F(Scene3020Test, EntriesWalkInOrShowTheArrivalClip) {
	struct Case {
		const char *name;
		uint16 state;
		bool withClip;
		int x, y;
		// Lower bound on engine time for the entry: 1 ms shows the walk-in waits at all, and 66 *
		// 75 = 4950 ms covers the clip.
		uint32 minMillis;
	};
	const Case cases[] = {
	    {"on foot", 3020, true, 207, 338, 1},
	    {"back from 3030", 3021, true, 317, 312, 66 * 75},
	    {"back from 3030 without the clip", 3021, false, 317, 312, 0},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		VelmoraEngine &e = start(c.state, c.withClip);
		Scene3020 room(&e);
		loadForActions(room);
		const uint32 begin = system->getMillis();
		room.runCustomEntrySequence();
		EXPECT_GE(system->getMillis() - begin, c.minMillis);
		EXPECT_EQ(c.x, room.activeActorX());
		EXPECT_EQ(c.y, room.activeActorY());
		// Only the return from 3030 pins a facing, 4.
		if (c.state == 3021) {
			EXPECT_EQ(4, room.activeActorFacing());
		}
		// The pixel check needs the clip to have drawn, so it is skipped when chunk 12 is absent.
		if (c.state == 3021 && c.withClip) {
			EXPECT_EQ(kClipColour + 66, composite(room, kClipX + 66, kClipY));
		}
	}
}

TEST_F(Scene3020Test, ExitsAndRemarks) {
	struct Case {
		uint16 action;
		uint16 state;
	};
	// Actions 301 and 304 leave for 3011 and 3030. Actions 302, 314 and 144 are handled but keep
	// the state at 3020.
	const Case cases[] = {{301, 3011}, {304, 3030}, {302, 3020}, {314, 3020}, {144, 3020}};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.action);
		VelmoraEngine &e = start(3020);
		Scene3020 room(&e);
		loadForActions(room);
		EXPECT_TRUE(room.dispatchCustomSceneAction(c.action));
		EXPECT_EQ(c.state, state().gameplayState);
	}
	VelmoraEngine &e = start(3020);
	Scene3020 room(&e);
	loadForActions(room);
	// The room does not handle 315, so dispatch returns false.
	EXPECT_FALSE(room.dispatchCustomSceneAction(315));
}

TEST_F(Scene3020Test, TheMaceIsTakenOnceAndItsHotspotGoes) {
	VelmoraEngine &e = start(3020);
	Scene3020 room(&e);
	loadForActions(room);
	EXPECT_EQ(1u, maceColours(room));
	room.runPickupMace();
	EXPECT_EQ(1, flag(C3::kFlagMaceTaken));
	EXPECT_TRUE(holds(C3::kItemMace));
	EXPECT_EQ(0u, maceColours(room));
	// Removing the item leaves only the flag to block a second pickup, so the mace staying out of
	// the inventory shows that the flag is the guard.
	room.removeInventoryItem(C3::kItemMace);
	room.runPickupMace();
	EXPECT_FALSE(holds(C3::kItemMace));

	// The rebuilt state of a loaded game keeps the hotspot away.
	room.applySceneStateToHotspotsAndPatches(0xFF);
	EXPECT_EQ(0u, maceColours(room));
}

TEST_F(Scene3020Test, AQuitDuringThePickupTakesNothing) {
	VelmoraEngine &e = start(3020);
	Scene3020 room(&e);
	loadForActions(room);
	// The quit lands 300 ms into the pickup, and the flag, the item and the hotspot must all read
	// as they did before it.
	quitAfter(300);
	room.runPickupMace();
	EXPECT_EQ(0, flag(C3::kFlagMaceTaken));
	EXPECT_FALSE(holds(C3::kItemMace));
	EXPECT_EQ(1u, maceColours(room));
}

TEST_F(Scene3020Test, AShortMaskKeepsItsBytes) {
	VelmoraEngine &e = start(3020, true, 300);
	Scene3020 room(&e);
	if (!room.load())
		return; // a loader that refuses a short mask is as good
	// After a direct load, initializePreviewState prepares the room. With the mace entry cut off,
	// the pickup must still set the flag and give the item.
	room.initializePreviewState();
	room.runPickupMace();
	EXPECT_EQ(1, flag(C3::kFlagMaceTaken));
	EXPECT_TRUE(holds(C3::kItemMace));
}

TEST_F(Scene3020Test, RegionsTwoAndThreeAreNeverWalkable) {
	VelmoraEngine &e = start(3020);
	Scene3020 room(&e);
	loadForActions(room);
	// The mask is checked after prepareCustomGameplayLoop: regions 2 and 3 must be gone from it,
	// and region 1 must remain.
	room.prepareCustomGameplayLoop();
	bool floor = false;
	for (byte entry : room.surfaces().walkableMask) {
		EXPECT_NE(2, entry);
		EXPECT_NE(3, entry);
		floor |= entry == 1;
	}
	EXPECT_TRUE(floor);
	// Starts at -1, so a 1 afterwards can only come from customizeRouteFinal.
	int facing = -1;
	bool restore = false;
	ActorPathBuildState build{};
	EXPECT_TRUE(room.customizeRouteFinal(3, 1, build, 0, 0, facing, restore));
	EXPECT_EQ(1, facing);
	EXPECT_FALSE(room.customizeRouteFinal(1, 3, build, 0, 0, facing, restore));
}

TEST_F(Scene3020Test, TheWindmillTurnsAndCreaksWithItsFlag) {
	for (uint8 turns : {0, 1}) {
		SCOPED_TRACE(turns);
		VelmoraEngine &e = start(3020);
		// The flag is set before the room is built and prepared, so both cases go through the same
		// setup.
		flag(C3::kFlagWindmillTurns) = turns;
		Scene3020 room(&e);
		loadForActions(room);
		room.prepareCustomGameplayLoop();
		// The windmill's track exists in both cases; only its motion and its sound follow the
		// flag.
		ASSERT_NE(WindmillLayer::kNoTrack, room.windmillTrackIndex());
		for (int tick = 0; tick < 5; tick++) {
			// Each of the 5 ticks advances the room loop and the animation tracks by 150 ms. A
			// turning windmill is expected to move one frame per tick and reach frame 5.
			room.advanceCustomGameplayLoop(150);
			room.animationTracks().advance(150, room.random());
		}
		EXPECT_EQ(turns ? 5 : 0, room.layerStack().activeLayer(0)->sprite.frame);
		const AmbientAudioProfile profile = room.ambientAudioProfile();
		EXPECT_EQ(turns ? (uint32)AmbientAudioProfile::kLoopingSound : (uint32)AmbientAudioProfile::kNoSound,
		          profile.soundMode);
		if (turns) {
			// Sample 11 and volume 30 are checked only while the windmill turns; a silent
			// profile's other fields are not pinned.
			EXPECT_EQ(11, profile.loopingSample);
			EXPECT_EQ(30, profile.soundVolume);
		}
	}
}

} // namespace
