#ifndef VELMORA_DASHWICK_ROOMS_SCENE6390_H
#define VELMORA_DASHWICK_ROOMS_SCENE6390_H

#include "dashwick/rooms/room_scene.h"

namespace Velmora {
namespace Dashwick {

/**
 * The combination dial close-up: two turn buttons, or a marker dragged
 * along a number strip that lets the dial run to the number chosen. Three
 * numbers reached in turn open it. Entered as 6391 the strip is replaced by
 * two more turn buttons.
 */
class Scene6390 : public DashwickRoomScene {
public:
	using DashwickRoomScene::DashwickRoomScene;

	/** The combination: three dial numbers, reached in direction 1, 2 and 1. */
	static const uint8 kCombination[3];

	void click(Common::Point screenPoint, DashwickVerb verb, uint8 item) override;
	bool hasVerbControls() const override { return false; }
	Common::U32String actionCaption(uint8 hotspot, DashwickVerb verb, uint8 item) const override;
	bool busy() const override;
	bool canSave() const override { return false; }
	Common::U32String hotspotName(uint8 hotspot) const override;
	bool loadCustomResources() override;
	bool applyCustomBackgroundPatches() override;
	void applyCustomHotspotState() override;
	void runCustomEntrySequence() override;
	void advanceCustomGameplayLoop(uint32 elapsed) override;
	uint sceneTextNumber() const override { return 625; }
	bool drawCustomComposite(Graphics::ManagedSurface &surface) override;
	bool shouldUpdateActor() const override { return false; }
	bool isValidHotspot(uint8 id) const override { return id < 5; }

	/** Moves the marker to screen point `p` and picks the number under it. */
	void updateSlider(Common::Point p);
	/** One step of the dial in direction 1 (down) or 2 (up), counting the numbers found. */
	void turnDial(uint8 direction);

	uint8 turnDirection() const { return _turnDirection; }
	int32 sliderTarget() const { return _sliderTarget; }
	uint8 markerFrame() const { return _markerFrame; }
	uint8 knobFrame() const { return _knobFrame; }
	bool dragging() const { return _dragging; }
	bool autoTurning() const { return _autoTurning; }

protected:
	/** The mouse position on screen and whether its left button is down, from the host. */
	virtual void readMouse(Common::Point &position, bool &leftDown) const;

private:
	bool secondVariant() const { return loadedRoom == 6391; }
	void leaveDial() { leaveTownRoom(secondVariant() ? 6252 : 6251); }

	DashwickAnimation _numbersAnimation;
	DashwickAnimation _knobAnimation;
	DashwickAnimation _stripAnimation;
	DashwickAnimation _markerAnimation;
	uint8 _knobFrame = 0;
	uint8 _turnDirection = 0;
	uint8 _markerFrame = 120;
	int32 _sliderTarget = -1;
	bool _dragging = false;
	bool _autoTurning = false;
	uint32 _nextTurnTime = 0;
};

} // namespace Dashwick
} // namespace Velmora

#endif
