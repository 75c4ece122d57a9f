#ifndef FUZZ_VELMORA_DESERT_ROOM_FUZZ_H
#define FUZZ_VELMORA_DESERT_ROOM_FUZZ_H

// A desert room of the second game opened straight on the fuzz input: the
// input's first bytes give the story and the hero's place, the rest is served
// as the room's chunk archive. The picture is not read (a blank one of the
// record's size stands in), so the input is the room's own chunks only. One
// room serves every run, as one room object serves every entry in the game.

#include "dashwick/rooms/room_classes.h"
#include "dashwick/sound/audio.h"
#include "dashwick/text/strings.h"
#include "dashwick/ui/inventory.h"

#include "velmora_fuzz.h"

namespace VelmoraFuzz {

/** What a room is made with, built before it. */
struct DesertRoomServices {
	Velmora::DashwickStrings strings{Common::EN_ANY};
	Velmora::DashwickAudio audio{nullptr, false};
	Velmora::DashwickInventory inventory{strings, Velmora::kDashwickFullGame};
};

template<class Room>
class FuzzDesertRoom : private DesertRoomServices, public Room {
public:
	FuzzDesertRoom() : Room(audio, inventory, strings, Velmora::kDashwickFullGame) {}

	/**
	 * Opens `archive` as room `room`'s chunks with `story` and the hero at
	 * `hero`, then loads the room's own resources and background state;
	 * false when the room refuses them.
	 */
	bool open(uint16 room, const char *archive, const Velmora::DashwickRoomStory &story, Common::Point hero) {
		this->_record = Velmora::findDashwickRoom(room);
		this->_room = this->loadedRoom = room;
		this->_story = story;
		this->_position = hero;
		if (!this->_record || !this->_archive.open(Common::Path(archive), 40))
			return false;
		if (this->_background.w != this->_record->width || this->_background.h != this->_record->height)
			this->_background.create(this->_record->width, this->_record->height,
			                         Graphics::PixelFormat(2, 5, 6, 5, 0, 11, 5, 0, 0));
		if (!this->loadWalkMap() || !this->loadCustomResources() || !this->applyCustomBackgroundPatches())
			return false;
		this->updateMaps();
		return true;
	}

	/** Runs `steps` frames of `elapsed` ms, drawing the room's layers over a view each time. */
	void play(uint steps, uint32 elapsed) {
		if (!_view.w)
			_view.create(Velmora::DashwickRoomScene::kViewWidth, Velmora::DashwickRoomScene::kViewHeight,
			             Graphics::PixelFormat(2, 5, 6, 5, 0, 11, 5, 0, 0));
		Graphics::ManagedSurface &view = _view;
		for (uint i = 0; i < steps; ++i) {
			this->_now += elapsed;
			this->advanceCustomGameplayLoop(elapsed);
			this->drawCustomBackgroundComposite(view);
			this->drawCustomForegroundComposite(view);
		}
		Common::Point target = this->_position;
		this->adjustCustomWalkTargetToFloorMask(target);
	}

private:
	Graphics::ManagedSurface _view;
};

/** Reads a little-endian 16-bit value at `at`. */
inline int readWord(const uint8_t *data, size_t at) {
	return data[at] | data[at + 1] << 8;
}

} // namespace VelmoraFuzz

#endif
