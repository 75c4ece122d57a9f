#ifndef VELMORA_DASHWICK_ROOMS_SCENE2060_H
#define VELMORA_DASHWICK_ROOMS_SCENE2060_H

#include "dashwick/rooms/chapter1/hospital_room.h"

namespace Velmora {
namespace Dashwick {

/** The hospital storeroom behind the ward's passage: five items on its shelves, one way back. */
class Scene2060 : public HospitalRoom {
public:
	using HospitalRoom::HospitalRoom;

	Common::U32String hotspotName(uint8 hotspot) const override;
	bool applyCustomBackgroundPatches() override;
	void applyCustomHotspotState() override;
	void runCustomEntrySequence() override;
	int dispatchCustomSceneAction(uint16 action) override;
	uint16 defaultItemAction(uint8 item, uint8 hotspot) const override;
	void finishCustomAnimation(uint16 action) override;
	void handleAnimationFrameHook() override;
	float actorHeight() const override { return 3.5555556f * _position.y - 1550.3334f; }

private:
	/** Marks a take in story byte `byte` as `value`, hands over `item` with its remark and rebuilds. */
	void take(uint8 byte, uint8 value, uint8 item, uint16 text, uint8 variant);
};

} // namespace Dashwick
} // namespace Velmora

#endif
