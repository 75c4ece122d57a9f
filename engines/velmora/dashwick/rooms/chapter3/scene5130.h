#ifndef VELMORA_DASHWICK_ROOMS_SCENE5130_H
#define VELMORA_DASHWICK_ROOMS_SCENE5130_H

#include "dashwick/rooms/room_scene.h"

namespace Velmora {
namespace Dashwick {

/** The rescue plan: the hero and three companions talk it through, then the rescue begins. */
class Scene5130 : public DashwickRoomScene {
public:
	Scene5130(DashwickAudio &audio, DashwickInventory &inventory, const DashwickStrings &strings,
	          DashwickGameType type);

	static const uint8 kLastLine = 21;

	bool loadCustomResources() override;
	void runCustomEntrySequence() override;
	void drawCustomBackgroundComposite(Graphics::ManagedSurface &surface) override;
	bool updateCustomSequence() override;
	float actorHeight() const override { return 360.0f; }

	/** One step of the conversation: the companions' frames, the waits and the next line. */
	void updateRescuePlan();
	/** Who says line `step` (0 the hero); 0 past the last line. */
	static uint8 speakerOf(uint8 step);

	uint8 planStep() const { return _planStep; }
	uint8 pairFrame() const { return _pairFrame; }
	uint8 thirdFrame() const { return _thirdFrame; }
	/** The frames drawn now for the pair and the third companion. */
	uint8 pairFrameShown() const;
	uint8 thirdFrameShown() const;

private:
	/** The speaker of the voiced line being said, or -1. */
	int voicedSpeaker() const;

	DashwickAnimation _pairAnimation;
	DashwickAnimation _thirdAnimation;
	uint32 _planClock = 0;
	uint32 _pauseDeadline = 0;
	uint8 _planStep = 1;
	uint8 _pairFrame = 58;
	uint8 _thirdFrame = 0;
	bool _thirdBlinks = false;
};

} // namespace Dashwick
} // namespace Velmora

#endif
