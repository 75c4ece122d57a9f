#ifndef VELMORA_CHAPTER5_MINE_STATION_H
#define VELMORA_CHAPTER5_MINE_STATION_H

#include "rooms/playable_scene.h"

namespace Velmora {

/**
 * What the stations of the mine railway share: the cart's rumble that goes
 * on while it arrives, the ride back to the hub, the usual floor-column
 * search of a clicked walk target and the fade to black on leaving.
 */
class MineStation : public PlayableScene {
public:
	/** The frame hook that ends the rumble at the cart's stop. */
	static constexpr uint8 kRumbleOffHook = 200;

	MineStation(VelmoraEngine *engine, uint16 room);

	void handleAnimationFrameHook(uint8 hook, uint32 frame) override;

	void runExitSideEffectsAfterLoop() override { fadePaletteToBlack(); }

	/** Walks to the cart (keeping the last walk's facing), then rides to the hub. */
	void rideBackToHub(int cartX, int cartY);
	/** While the rumble is on, restarts it on the effects player whenever that player is silent. */
	void keepCartRumbling();
	/** The pickup sound that ends taking an item. */
	void playPickupSound();

	/** A cart arrival played frame by frame on a layer of the room, slowing down as it comes in. */
	struct LayerCartArrival {
		uint32 layer;
		uint32 chunk;
		const uint8 *pace; ///< per step; the wait before the next frame is stepBase / (13 - pace)
		uint8 steps;
		uint32 stepBase;
		uint8 stopFrame;   ///< the frame at which the cart stops with a clank
		bool holdsRumble;  ///< the rumble is kept going until the stop
	};
	/**
	 * Shows the layer in place of the actor, fades in, then steps the layer
	 * through the clip; a quit, a loaded game or an interrupted fade ends it
	 * early. The layer is hidden and the actor shown again however it ends.
	 */
	void runLayerCartArrival(const LayerCartArrival &arrival);

	/** Rides back to the hub as a chain of blocking steps: the state is written only when the chain may commit. */
	void rideBackInSequence(int cartX, int cartY);
	/** The room's first-arrival remark (line 0), once: `flag` is set when it was heard in this game. */
	void sayArrivalRemarkOnce(uint16 flag);

	bool mineCartRumbleActive() const { return _mineCartRumbleActive; }

protected:
	bool _mineCartRumbleActive;
};

/**
 * The stations' search of a clicked column: down from the row below `y` to
 * the bottom row, then up from the bottom (or from `y` when it lay below)
 * to row 1; a column without a walkable row ends at y 0.
 */
void scanStationFloorColumn(const PlayableScene &scene, int x, int &y);

/** A walk between two floor regions that turns the actor and may take the facing's steps of a table. */
struct RegionSlope {
	uint8 current;
	uint8 next;
	uint8 facing;
	bool steps;
};

/**
 * Applies the row of `rows` for a segment from `current` to `next`: its
 * facing and, for a row with steps, that facing's step widths of `table`
 * (to be restored after the segment). False when no row matches.
 */
bool applyRegionSlope(PlayableScene &scene, const RegionSlope *rows, uint32 count, const uint8 *table, uint8 current,
                      uint8 next, int &facing, bool &restoreStepDeltas);

/**
 * Where hotspot items 2 to 4 of a hotel floor's elevator send the actor:
 * into the car (`car`, facing `carFacing`) for verb strip 5, else to where
 * it waits (`wait`, facing `waitFacing`).
 */
void setElevatorItemsApproach(PlayableScene &scene, uint8 strip, const ScenePoint &car, uint8 carFacing,
                              const ScenePoint &wait, uint8 waitFacing);

/**
 * The hotel's sound: the mine's music draws, and one sample looped on the
 * first ambient channel at `volume` (no ambient sound when `withSound` is false).
 */
AmbientAudioProfile hotelAmbientAudioProfile(uint8 loopingSample, uint8 volume, bool withSound);

/**
 * Moves a conversation's menu position by a chosen record's navigation (1 one
 * level deeper, 2 one back, 4 two back, 3 or another value staying); false
 * when the record ends the conversation.
 */
bool followDialogueNavigation(const DialogueChoiceRecord &record, int &level, uint8 &menu);

} // namespace Velmora

#endif
