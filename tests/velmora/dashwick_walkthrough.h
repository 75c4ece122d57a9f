#ifndef TESTS_VELMORA_DASHWICK_WALKTHROUGH_H
#define TESTS_VELMORA_DASHWICK_WALKTHROUGH_H

// A chapter of the second game played from room to room on the streets
// fixture's files: the story goes from room to room as the engine carries
// it, lines and films are skipped as they come, and a room's request for
// another room is followed.

#include "dashwick_streets_fixture.h"

#include "common/memstream.h"
#include "dashwick/state/save_state.h"
#include "dashwick_hero_fixture.h"
#include "dashwick_interface_fixture.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace DashwickWalkthrough {

using DashwickFixtures::Bytes;

class WalkthroughTest : public DashwickStreets::StreetTest {
protected:
	/** A new room object for `number`, not loaded yet. */
	virtual Velmora::DashwickRoomScene *create(uint16 number) {
		const Velmora::DashwickRoom *record = Velmora::findDashwickRoom(number);
		return record ? static_cast<Velmora::DashwickRoomScene *>(Velmora::createDashwickRoomScene(
		                    *record, audio, inventory, strings, Velmora::kDashwickFullGame))
		              : nullptr;
	}

	/** The hero's "RESOURCE.000" with full-screen pictures at the global chunks `pictures`, which films show. */
	void writeGlobalPictures(std::initializer_list<uint> pictures) {
		static const DashwickHero::Pieces pieces;
		static const Bytes picture = DashwickFixtures::roomPicture(1024, 600);
		std::map<uint, const Bytes *> chunks;
		for (const auto &c : DashwickInterfaceFixture::globalChunks())
			chunks[c.first] = &c.second;
		DashwickHero::addHeroChunks(pieces, {10, 27, 44, 61, 78, 95}, chunks);
		for (uint p : pictures)
			chunks[p] = &picture;
		folder.write("RESOURCE.000", DashwickInterfaceFixture::globalFile(chunks));
	}

	/** Whether a request for room `number` is followed. */
	virtual bool follows(uint16) const { return true; }

	/** Starts the chapter in room `number` with `story`; `room` stays empty when it does not load. */
	void startChapter(uint16 number, const Velmora::DashwickRoomStory &story = Velmora::DashwickRoomStory()) {
		std::unique_ptr<Velmora::DashwickRoomScene> first(create(number));
		ASSERT_TRUE(first) << number;
		first->setOptions(true, false);
		first->restoredContent = restoredContent;
		first->story() = story;
		ASSERT_TRUE(first->load(number)) << number;
		room = std::move(first);
		room->start(now);
		rooms.push_back(number);
	}

	/**
	 * Goes to the room the current one asked for, the way the engine changes
	 * rooms. When that room does not load, the failure is reported and the
	 * hero stays where he was, the request dropped.
	 */
	void changeRoom() {
		const uint16 number = room->nextRoom;
		Velmora::DashwickSaveState record;
		record.gameType = (uint8)Velmora::kDashwickFullGame;
		room->captureState(record);
		inventory.captureState(record);
		record.room = number;
		record.position[0] = (uint16)room->entryPosition.x;
		record.position[1] = (uint16)room->entryPosition.y;
		record.cameraX = record.cameraY = 0;
		record.facing = room->entryFacing;
		std::unique_ptr<Velmora::DashwickRoomScene> next(create(number));
		if (next) {
			next->setOptions(true, false);
			next->restoredContent = restoredContent;
		}
		if (!next || !next->load(number) || !next->restoreState(record, now, true)) {
			ADD_FAILURE() << "room " << number << " does not load: " << warnings.last();
			room->nextRoom = 0;
			return;
		}
		room = std::move(next);
		room->resume();
		rooms.push_back(number);
	}

	/**
	 * Plays until the room holds still, asks for another room, offers a
	 * conversation's choices or ends the chapter; lines and films are
	 * skipped and collected in `said`, pickups end at once. A room change
	 * is followed when follows() says so.
	 */
	void settle() {
		for (int i = 0, still = 0; i < 40000 && still < 10; ++i) {
			if (room->playingVideo())
				room->skipVideo();
			else if (room->speaking()) {
				said.push_back(room->subtitle().encode().c_str());
				room->skipSpeech();
			}
			step(*room);
			if (room->nextRoom || room->escaped() || !room->dialogueChoices().empty())
				break;
			const bool quiet = !room->busy() && !room->walking() && !room->animationAction() && !room->speaking() &&
			                   !room->playingVideo() && !inventory.handling();
			still = quiet ? still + 1 : 0;
		}
		if (room->nextRoom && follows(room->nextRoom)) {
			changeRoom();
			settle();
		}
	}

	/**
	 * Runs `action` and settles. With `item`, the item is held and the room's
	 * table must give `action` for it on one of the room's hotspots.
	 */
	void act(uint16 action, uint8 item = 0) {
		if (item) {
			EXPECT_TRUE(itemRuns(item, action)) << "item " << (int)item << ", action " << action;
			inventory.select(item);
		}
		room->execute(action, true);
		settle();
	}

	/**
	 * Clicks hotspot `hotspot`'s square with `verb` and no item, as the
	 * interface hands the room a click, and settles.
	 */
	void click(uint8 hotspot, Velmora::DashwickVerb verb = Velmora::kDashwickVerbUse) {
		room->setCameraX(0);
		const Common::Point square = DashwickStreets::hotspotPoint(hotspot);
		const Common::Point p(square.x, (int16)(Velmora::DashwickRoomScene::kViewTop + square.y));
		ASSERT_EQ(room->hotspotAt(p), hotspot);
		room->click(p, verb, 0);
		settle();
	}

	/** Whether the room's table runs `action` when `item` is used on one of its hotspots. */
	bool itemRuns(uint8 item, uint16 action) const {
		const Velmora::DashwickRoom *record = room->record();
		for (uint32 i = 0; record && i < record->itemActionCount; ++i) {
			const Velmora::DashwickItemAction &a = record->itemActions[i];
			if (a.item == item && a.action == action)
				return true;
		}
		return false;
	}

	/** Combines `held` with `target` in the inventory, as the engine does for the player, and settles. */
	void combine(uint8 held, uint8 target) {
		inventory.select(held);
		room->sayInventory(inventory.combine(held, target, room->story().town));
		settle();
	}

	/** The state the engine saves here: the room's and the inventory's parts. */
	Velmora::DashwickSaveState saveHere() const {
		Velmora::DashwickSaveState state;
		state.gameType = (uint8)Velmora::kDashwickFullGame;
		room->captureState(state);
		inventory.captureState(state);
		return state;
	}

	/**
	 * Saves here and loads the save into a new object of the room, as the
	 * engine does: the room and the inventory give back the very state that
	 * was saved, and play goes on in the loaded room.
	 */
	void saveAndLoadBack() {
		ASSERT_TRUE(room->canSave()) << room->loadedRoom;
		const Bytes saved = DashwickFixtures::saveFile(saveHere());
		ASSERT_FALSE(saved.empty()) << "room " << room->loadedRoom << " holds a state that cannot be saved";
		Common::MemoryReadStream in(saved.data(), (uint32)saved.size());
		Velmora::DashwickSaveState loaded;
		ASSERT_TRUE(loaded.read(in));
		std::unique_ptr<Velmora::DashwickRoomScene> again(create(loaded.room));
		ASSERT_TRUE(again);
		again->setOptions(true, false);
		again->restoredContent = restoredContent;
		ASSERT_TRUE(again->load(loaded.room));
		ASSERT_TRUE(again->restoreState(loaded, now, false));
		inventory.restoreState(loaded);
		room = std::move(again);
		const Bytes back = DashwickFixtures::saveFile(saveHere());
		ASSERT_EQ(back.size(), saved.size());
		for (size_t i = 0; i < saved.size(); ++i)
			ASSERT_EQ(back[i], saved[i]) << "save byte " << i << " in room " << room->loadedRoom;
		room->resume();
	}

	std::vector<uint8> carried() const {
		return std::vector<uint8>(inventory.items().begin(), inventory.items().end());
	}

	std::unique_ptr<Velmora::DashwickRoomScene> room;
	std::vector<uint16> rooms; ///< the rooms entered, in turn
	std::vector<std::string> said;
	bool restoredContent = false; ///< the rooms play with the restored-content option
};

} // namespace DashwickWalkthrough

#endif
