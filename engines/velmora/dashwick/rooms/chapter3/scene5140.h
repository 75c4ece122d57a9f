#ifndef VELMORA_DASHWICK_ROOMS_SCENE5140_H
#define VELMORA_DASHWICK_ROOMS_SCENE5140_H

#include "dashwick/rooms/room_scene.h"

namespace Velmora {
namespace Dashwick {

/** The desert introduction: the group walks in and talks, a film, the closing lines or the demo's farewell. */
class Scene5140 : public DashwickRoomScene {
public:
	Scene5140(DashwickAudio &audio, DashwickInventory &inventory, const DashwickStrings &strings,
	          DashwickGameType type);

	static const uint kFrameMapSize = 166;

	bool loadCustomResources() override;
	void runCustomEntrySequence() override;
	bool loadWalkMap() override;
	bool drawCustomComposite(Graphics::ManagedSurface &surface) override;
	bool shouldUpdateActor() const override { return false; }
	bool updateCustomSequence() override;
	void finishCustomFilm() override;

	/** One step of the scene: the group's frames, the rows, the film and the end. */
	void updateIntroduction();
	/** The group animation's frame of logical frame `frame`; -1 past the map. */
	static int groupAnimationFrame(uint frame);

	uint32 introPhase() const { return _introPhase; }
	uint8 introRow() const { return _introRow; }

private:
	/** A scripted row: line variant (-1 none), speaker index, move from `from` to `to`. */
	struct Row {
		int8 variant;
		uint8 speaker;
		uint8 from;
		uint8 to;
	};
	void takeRow(const Row &row);
	/** The closing rows of this edition. */
	const Row *closingRows(uint &count) const;
	bool farewell() const { return _gameType == kDashwickShackDemo && !restoredContent; }
	void drawGroup(Graphics::ManagedSurface &surface, uint logical) const;

	DashwickAnimation _groupAnimation;
	DashwickAnimation _fourthAnimation;
	DashwickAnimation _fifthAnimation;
	DashwickAnimation _sixthAnimation;
	uint32 _introPhase = 0;
	uint32 _introClock = 0;
	uint8 _introRow = 0;
	uint8 _groupFrame = 0;
	uint8 _groupTarget = 51;
	uint8 _groupPose = 2;
	uint8 _introSpeaker = 6;
	bool _groupBlinks = false;
	bool _farewellTexts = false;
};

} // namespace Dashwick
} // namespace Velmora

#endif
