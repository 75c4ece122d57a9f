#ifndef VELMORA_DASHWICK_UI_INVENTORY_H
#define VELMORA_DASHWICK_UI_INVENTORY_H

#include "common/array.h"
#include "common/random.h"
#include "common/types.h"
#include "common/ustr.h"

#include <initializer_list>

#include "dashwick/types.h"

namespace Velmora {

class DashwickAudio;
class DashwickStrings;
struct DashwickSaveState;

/**
 * The items the hero carries in the current chapter, the item held on the
 * pointer, the per-item states that rename items, what the hero says about
 * them, their combinations, the scripted item handlings his portrait acts
 * out, and the exchange with the save state.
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
		uint8 handling = 0;   ///< set by handling steps: the scene speaks the whole reply
	};

	/** One step of an item handling. */
	struct HandlingStep {
		enum Kind : uint32 {
			kSay = 0,
			kSayFromStage = 1,
			kSayWhole = 2,
			kFrames = 3,
			kEffect = 4,
			kApply = 5,
			kRemove = 6,
			kAdd = 7,
			kMusic = 8
		};
		uint32 kind = kSay;
		uint16 id = 0;    ///< text, first frame, effect or music cue, item, or the apply step's count of item sounds
		uint16 arg = 0;   ///< line, last frame, or an effect's longest wait in ms
		uint16 param = 0; ///< stage, rest frames after the last frame, or an effect's volume
		uint8 channel = 0;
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
	/** The item announced as new (by a pickup or an addition), which stops being announced. */
	uint8 takeAnnouncedItem();
	uint16 pickupSound() const { return _pickupSound; }
	void startChapter(uint8 chapter);

	/** The reply to examining `item`; empty when an examination handling now speaks for it. */
	Reply examine(uint8 item, const DashwickSaveState &state);
	Reply examinationReply(uint8 item, const DashwickSaveState &state) const;
	Reply use(uint8 item) const;
	Reply nextReply(const Reply &reply) const;
	uint8 speechPose(uint16 text, uint8 line) const;
	Reply randomReply(Common::RandomSource &random, bool demo) const;

	/**
	 * Combines the held item with `target`. In the full game a combination
	 * with a handling only queues it (the empty reply) and takes effect at
	 * its apply step. `town` is the save state's town part.
	 */
	Reply combine(uint8 held, uint8 target, const uint8 *town);
	Reply applyCombination(uint8 held, uint8 target, const uint8 *town);
	Common::U32String combinationCaption(uint8 held, uint8 target) const;

	bool handling() const { return !_handlingSteps.empty(); }
	bool prepareHandling(const Reply &reply);
	bool prepareExamination(const Reply &reply);
	/** The chapter-6 pod collection, its lines from text stage `stage`. */
	void collectPods(uint16 stage);
	Reply updateHandling(uint32 now, DashwickAudio &audio, bool speaking);
	void clearHandling();
	const Common::Array<HandlingStep> &handlingSteps() const { return _handlingSteps; }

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

	static const uint kTownBytes = 97;

private:
	Reply combineHospitalItems(uint8 held, uint8 target);
	Reply combineMuseumItems(uint8 held, uint8 target);
	Reply combineDesertItems(uint8 a, uint8 b);
	Reply combineTownItems(uint8 held, uint8 target, const uint8 *town);
	Reply pourTube(uint8 held);
	Reply combineTownPair(uint8 a, uint8 b, const uint8 *town);
	Reply combineHopiItems(uint8 a, uint8 b);
	Reply combineFinaleItems(uint8 a, uint8 b);
	void addSteps(std::initializer_list<HandlingStep> steps);
	void playItemSound(DashwickAudio &audio, uint count) const;

	const DashwickStrings &_strings;
	DashwickGameType _type;
	uint8 _chapter;
	Common::Array<uint8> _items;
	uint8 _heldItem = 0;
	uint8 _announcedItem = 0;
	uint8 _pickupItem = 0;
	uint16 _pickupSound = 0;
	uint8 _handlingFrame = kNoFrame;
	Common::Array<HandlingStep> _handlingSteps;
	uint32 _handlingStep = 0;
	uint32 _handlingStepStart = 0;
	bool _handlingStepStarted = false;
	uint8 _pendingFirst = 0;
	uint8 _pendingSecond = 0;
	uint8 _pendingTown[kTownBytes] = {};
};

} // namespace Velmora

#endif
