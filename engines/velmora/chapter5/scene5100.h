#ifndef VELMORA_CHAPTER5_SCENE5100_H
#define VELMORA_CHAPTER5_SCENE5100_H

#include "chapter5/mine_station.h"

namespace Velmora {

/**
 * Room 5100, the station at the foot of the elevator. The cart comes in on
 * one layer, the elevator car on another, and the door on a third: the car
 * takes the player up to the salon (5110) or the floor above it (5120). An
 * open door closes by itself when the player walks away from it.
 */
class Scene5100 : public MineStation {
public:
	enum Layer : uint32 { kCartLayer = 0, kCarLayer = 1, kDoorLayer = 2 };
	static constexpr uint8 kDoorClosedFrame = 11;

	explicit Scene5100(VelmoraEngine *engine);

	void handleLeftClick(const GameplayLoopCursorState &state) override;
	void initializeCustomPreviewState() override;
	void drawCustomForegroundComposite(int actorX, int actorY) override;
	void runCustomEntrySequence() override;
	void advanceCustomGameplayLoop(uint32 elapsedMs) override;
	bool dispatchCustomSceneAction(uint16 actionId) override;
	bool adjustCustomWalkTargetToFloorMask(int &x, int &y) const override;
	bool applyCustomSceneStateToHotspotsAndPatches(uint8 code) override;
	AmbientAudioProfile ambientAudioProfile() const override;

	bool runFirstEntryClip();
	bool runReturnEntryClip();
	bool runElevatorDoorOpen();
	bool runElevatorDoorClose();
	bool runElevatorTravel();
	bool runElevatorButtonUnlock();
	void advanceElevatorDoor(uint32 elapsedMs);
	/** Sets the approach of the elevator's hotspots for a click with verb strip `strip`. */
	void setElevatorApproach(uint8 strip);

	bool doorClosing() const { return _doorClosing; }
	bool doorOpen() const;
	uint8 doorFrame() const;

private:
	void rideElevator(uint16 destination);
	/** Plays frames `from`..`to` of a layer at 125 ms a frame, presenting each; true when it ran to the end. */
	bool playLayer(uint32 layer, uint8 from, uint8 to);
	void showLayer(uint32 layer, uint8 frame);
	void hideLayer(uint32 layer);

	bool _doorClosing;
	uint32 _doorCloseElapsedMs;
	uint32 _doorClosePeriodMs;
};

} // namespace Velmora

#endif
