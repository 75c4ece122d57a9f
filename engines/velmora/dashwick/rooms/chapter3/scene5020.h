#ifndef VELMORA_DASHWICK_ROOMS_SCENE5020_H
#define VELMORA_DASHWICK_ROOMS_SCENE5020_H

#include "dashwick/rooms/room_scene.h"

namespace Velmora {
namespace Dashwick {

/** The desert station: the arrival from the shack, the passage, item 25 and the rescue film. */
class Scene5020 : public DashwickRoomScene {
public:
	using DashwickRoomScene::DashwickRoomScene;

	static const uint kAmbientAnimations = 5;

	bool loadCustomResources() override;
	bool applyCustomBackgroundPatches() override;
	void applyCustomHotspotState() override;
	void runCustomEntrySequence() override;
	void drawCustomBackgroundComposite(Graphics::ManagedSurface &surface) override;
	int dispatchCustomSceneAction(uint16 action) override;
	bool usesAlternateActor() const override { return false; }
	void setupActorDepth(DashwickActor::RenderParams &params) const override { params.depthThresholds[1] = 599; }
	void finishCustomFilm() override;
	float actorHeight() const override;

	/** Builds the rescue film and plays it. */
	void startRescueFilm();
	/**
	 * The rescue film's commands: its extension (the closing frames, or with
	 * restored content two portrait lines), always closed by an end command,
	 * and renumbered for the edition that keeps its portraits in their own file.
	 */
	static void buildRescueFilm(Common::Array<DashwickSequence::Command> &out, bool restoredContent,
	                            bool portraitFilms);

private:
	uint8 walkZone() const;

	DashwickAnimation _ambientAnimations[kAmbientAnimations];
};

} // namespace Dashwick
} // namespace Velmora

#endif
