#ifndef VELMORA_DASHWICK_ROOMS_SCENE4140_H
#define VELMORA_DASHWICK_ROOMS_SCENE4140_H

#include "common/array.h"

#include "dashwick/rooms/room_scene.h"

namespace Velmora {
namespace Dashwick {

/**
 * The keypad beside the museum's locked door, seen close up: every click
 * presses a button. Digits add up to a four-digit code shown by marks; enter
 * lights the result for 720 ms, and the right code, once the story allows
 * it, unlocks the door. Entered as 4141 or 4142 (an item tried on the
 * keypad) the room only remarks and goes back.
 */
class Scene4140 : public DashwickRoomScene {
public:
	using DashwickRoomScene::DashwickRoomScene;

	/** The code that opens the door. */
	static const uint16 kDoorCode = 7391;
	static const uint32 kPressTime = 480;
	static const uint32 kResultTime = 720;
	/** The buttons: regions 1-9 the digits, 10 clear, 11 the digit 0, 12 enter; 16 is not a button. */
	static const uint8 kClear = 10;
	static const uint8 kZero = 11;
	static const uint8 kEnter = 12;
	static const uint8 kNotAButton = 16;

	void click(Common::Point screenPoint, DashwickVerb verb, uint8 item) override;
	void update(uint32 now, int pan, bool inventoryOpen) override;
	bool hasVerbControls() const override { return false; }
	Common::U32String actionCaption(uint8 hotspot, DashwickVerb verb, uint8 item) const override;
	bool busy() const override;
	bool canSave() const override;
	Common::U32String hotspotName(uint8 hotspot) const override;
	bool loadCustomResources() override;
	void runCustomEntrySequence() override;
	bool drawCustomComposite(Graphics::ManagedSurface &surface) override;
	bool shouldUpdateActor() const override { return false; }
	void finishCustomAnimation(uint16 action) override;
	bool isValidHotspot(uint8 id) const override { return id <= kEnter || id == kNotAButton; }

	/** The result light's frame `elapsed` ms into its 720 ms: fades in, holds, fades out. */
	static uint resultFrame(uint32 elapsed);

	uint8 pressedButton() const { return _pressedButton; }
	/** 0 none, 1 wrong code, 2 right code. */
	uint8 result() const { return _result; }
	bool resultShown() const { return _resultUntil != 0 && (int32)(_now - _resultUntil) < 0; }

private:
	static const uint kFirstImage = 3;
	static const uint kLastImage = 24;

	uint8 &keypadStage() { return _story.museum[20]; }
	uint8 keypadStage() const { return _story.museum[20]; }
	void press(uint8 button);
	void enter();
	void leave();
	void drawImage(Graphics::ManagedSurface &surface, uint chunk) const;

	Common::Array<byte> _keypadImages[kLastImage - kFirstImage + 1];
	DashwickAnimation _resultAnimations[2];
	uint8 _pressedButton = 0;
	uint8 _result = 0;
	uint32 _pressedUntil = 0;
	uint32 _resultUntil = 0;
};

} // namespace Dashwick
} // namespace Velmora

#endif
