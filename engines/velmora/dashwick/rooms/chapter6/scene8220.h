#ifndef VELMORA_DASHWICK_ROOMS_CHAPTER6_SCENE8220_H
#define VELMORA_DASHWICK_ROOMS_CHAPTER6_SCENE8220_H

#include "dashwick/props/shared_props.h"
#include "dashwick/rooms/room_scene.h"

namespace Velmora {
namespace Dashwick {

/**
 * The town square of the last chapter, its hub: the car's arrival with
 * Vivev, his talks at the car, the returns into the hotel and the ending
 * that drives off to the end scene.
 */
class Scene8220 : public DashwickRoomScene {
public:
	Scene8220(DashwickAudio &audio, DashwickInventory &inventory, const DashwickStrings &strings,
	          DashwickGameType type);

	/** Vivev's frame a talk waits for and holds him at. */
	static const uint kVivevTalkFrame = 105;

	/** The ending film; `portraitFilms` adds a still before each portrait line and moves the closing frames. */
	static void buildEndingFilm(Common::Array<DashwickSequence::Command> &out, bool portraitFilms);

	bool loadCustomResources() override;
	void applyCustomHotspotState() override;
	void prepareCustomGameplayLoop() override;
	void runCustomEntrySequence() override;
	void advanceCustomGameplayLoop(uint32 elapsed) override;
	void drawCustomBackgroundComposite(Graphics::ManagedSurface &view) override;
	int dispatchCustomSceneAction(uint16 action) override;
	void resumeAmbientAudio(bool started) override;
	void setupActorDepth(DashwickActor::RenderParams &params) const override;
	bool drawCustomComposite(Graphics::ManagedSurface &view) override;
	bool shouldDrawActor() const override { return _carState == 0; }
	bool adjustCustomWalkTargetToFloorMask(Common::Point &target) const override;
	bool updateCustomSequence() override;
	void finishCustomFilm() override;
	float actorHeight() const override { return _position.y * (83.0f / 426.0f) - 4987.0f / 426.0f; }

	// The room's own state, for the tests.
	uint carState() const { return _carState; }
	uint carFrame() const { return _carFrame; }
	uint arrivalFrame() const { return _arrivalFrame; }
	bool vivevHeld() const { return _vivevHeld; }
	bool screenBlack() const { return _screenBlack; }
	const VivevAnimation &vivev() const { return _vivev; }

protected:
	void enterFromHotel();
	/** Stage by stage, the car driving in with the hero. */
	void updateCarArrival();
	/** Leaves through an exit towards `room`, marking the hub visit after Sushi's item 14. */
	void leaveAfterSushi(uint16 room);
	void releaseVivev();
	void startEndingFilm();

	VivevAnimation _vivev;
	DashwickAnimation _vivevFrames;
	DashwickAnimation _arrivalAnimation;
	DashwickAnimation _carAnimation;
	bool _vivevHeld = false;
	bool _waitForVivevPose = false;
	bool _endingAudio = false;
	bool _screenBlack = false;
	uint32 _carState = 0;
	uint32 _carClock = 0;
	uint32 _arrivalClock = 0;
	uint32 _carFrame = 0;
	uint32 _arrivalFrame = 0;
};

} // namespace Dashwick
} // namespace Velmora

#endif
