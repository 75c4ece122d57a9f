#ifndef VELMORA_DASHWICK_UI_INVENTORY_H
#define VELMORA_DASHWICK_UI_INVENTORY_H

#include "common/array.h"
#include "common/random.h"
#include "common/types.h"
#include "common/ustr.h"

#include "dashwick/types.h"

namespace Velmora {

class DashwickAudio;
class DashwickStrings;
struct DashwickSaveState;

/**
 * The items the hero carries in the current chapter, the item held on the
 * pointer, the per-item states that rename items, and the exchange with the
 * save state. Replies, combinations and the scripted item handlings belong
 * to the interface; until it is part of this build examining, using and
 * combining answer with no reply and no handling ever runs.
 */
class DashwickInventory {
public:
	/** A line the scene speaks for the inventory. */
	struct Reply {
		uint16 text = 0; ///< 0: no reply
		uint8 line = 0;
		uint8 lastLine = 0;
		uint8 followUp = 255; ///< 255: none
		uint16 action = 0;    ///< 0: none; 1 and 5 ask for a generic refusal
		uint16 stage = 0;     ///< text stage of the reply, 0: the room's
		uint8 handling = 0;
	};

	static constexpr uint8 kNoFrame = 255;

	DashwickInventory(const DashwickStrings &strings, DashwickGameType type);

	uint8 chapter() const { return _chapter; }
	void setChapter(uint8 chapter) { _chapter = chapter; }
	uint8 maxItemId() const;
	bool contains(uint8 item) const;
	/** Appends `item`; false without change for 0, an id above the chapter's highest, or a carried item. */
	bool add(uint8 item, bool announce);
	/** Removes `item`, keeping the others' order; it stops being held or announced. */
	void remove(uint8 item);
	/** Holds `item` when carried, else nothing. */
	void select(uint8 item);
	Common::U32String name(uint8 item) const;
	/** The 1-based place of the item's picture in the chapter's icon strip. */
	uint8 icon(uint8 item) const;
	/** The cell of the cursor sheet that shows the item held (the next cell is its highlight); 0 outside the chapter's items. */
	uint8 cursor(uint8 item) const;
	void beginPickup(uint8 item, uint16 sound);
	/** The interface's end of a pickup presentation: the item is added. */
	void endPickup();
	void startChapter(uint8 chapter);

	Reply examine(uint8 item, const DashwickSaveState &state) const;
	Reply use(uint8 item) const;
	Reply combine(uint8 held, uint8 item, const uint8 *town) const;
	Reply nextReply(const Reply &reply) const;
	uint8 speechPose(uint16 text, uint8 line) const;
	Reply randomReply(Common::RandomSource &random, bool demo) const;
	Reply updateHandling(uint32 now, DashwickAudio &audio, bool speaking);
	bool handling() const { return false; }

	void captureState(DashwickSaveState &state) const;
	/** Takes a state that passed DashwickSaveState::valid(). */
	void restoreState(const DashwickSaveState &state);

	const Common::Array<uint8> &items() const { return _items; }
	uint8 heldItem() const { return _heldItem; }
	void clearHeldItem() { _heldItem = 0; }
	uint8 announcedItem() const { return _announcedItem; }
	uint8 pickupItem() const { return _pickupItem; }
	bool pickingUp() const { return _pickupItem != 0; }
	uint8 handlingFrame() const { return _handlingFrame; }

	uint8 hospitalStates[5] = {};
	uint8 museumStates[9] = {};
	uint8 desertStates[12] = {};
	uint8 townStates[8] = {};
	uint8 chapter5State = 0;
	uint8 finaleStates[3] = {};
	uint8 clothState = 0;

private:
	const DashwickStrings &_strings;
	DashwickGameType _type;
	uint8 _chapter;
	Common::Array<uint8> _items;
	uint8 _heldItem = 0;
	uint8 _announcedItem = 0;
	uint8 _pickupItem = 0;
	uint16 _pickupSound = 0;
	uint8 _handlingFrame = kNoFrame;
};

} // namespace Velmora

#endif
