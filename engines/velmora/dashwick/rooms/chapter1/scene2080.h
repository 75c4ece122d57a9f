#ifndef VELMORA_DASHWICK_ROOMS_SCENE2080_H
#define VELMORA_DASHWICK_ROOMS_SCENE2080_H

#include "dashwick/rooms/chapter1/hospital_room.h"

namespace Velmora {
namespace Dashwick {

/**
 * The hospital bathroom: the cabinet with item 11, item 12, the faucet that
 * fills the glass, and the send-back to the ward once the decoy lies in bed
 * and the chart item is placed. It plays its cabinet and faucet sequences
 * frame by frame itself.
 */
class Scene2080 : public HospitalRoom {
public:
	using HospitalRoom::HospitalRoom;

	Common::U32String hotspotName(uint8 hotspot) const override;
	bool loadCustomResources() override;
	bool applyCustomBackgroundPatches() override;
	void applyCustomHotspotState() override;
	void runCustomEntrySequence() override;
	void drawCustomBackgroundComposite(Graphics::ManagedSurface &surface) override;
	void drawCustomForegroundComposite(Graphics::ManagedSurface &surface) override;
	int dispatchCustomSceneAction(uint16 action) override;
	uint16 defaultItemAction(uint8 item, uint8 hotspot) const override;
	bool shouldDrawActor() const override { return _animationAction != 302 && _animationAction != 307; }
	int8 customizeSceneActionApproach(uint8 hotspot, bool use, uint8 item, int8 approach) const override;
	bool updateCustomSequence() override;
	float actorHeight() const override { return 0.26627219f * _position.y + 295.50296f; }

	/** The cabinet picture shown now. */
	uint cabinetFrame() const;

private:
	void updateCabinet(uint32 t);
	void updateFaucet(uint32 t);
	void updateLookAndTurn();
	/** Moves the sequence to frame `frame`; true when it passed `mark` on the way. */
	bool advanceTo(uint32 frame, uint32 mark);

	DashwickAnimation _cabinetAnimation;
	DashwickAnimation _faucetAnimation;
};

} // namespace Dashwick
} // namespace Velmora

#endif
