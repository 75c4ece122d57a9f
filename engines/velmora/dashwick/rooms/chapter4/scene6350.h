#ifndef VELMORA_DASHWICK_ROOMS_SCENE6350_H
#define VELMORA_DASHWICK_ROOMS_SCENE6350_H

#include "dashwick/rooms/room_scene.h"

namespace Velmora {
namespace Dashwick {

/**
 * The town map of chapter four: six places, each a click away. The chapter
 * opens here with its two films, after which the hero is sent to the square.
 */
class Scene6350 : public DashwickRoomScene {
public:
	using DashwickRoomScene::DashwickRoomScene;

	void resume() override;
	DashwickVerb alternateVerb(uint8) const override { return kDashwickVerbNone; }
	Common::U32String hotspotName(uint8 hotspot) const override;
	bool applyCustomBackgroundPatches() override;
	void applyCustomHotspotState() override;
	int dispatchCustomSceneAction(uint16 action) override;
	bool usesAlternateActor() const override { return false; }
	bool drawCustomComposite(Graphics::ManagedSurface &) override { return true; }
	bool shouldUpdateActor() const override { return false; }
	bool shouldPlayGameplayClickPath() const override { return false; }
	void finishCustomFilm() override;

	/** Plays opening film 1, or film 2 for any other value. */
	void startTownFilm(uint8 film);
	uint8 townFilm() const { return _townFilm; }
	const Common::Array<DashwickSequence::Command> &townFilmCommands() const { return _townFilmCommands; }
	/** The commands of opening film 1 (or 2), numbered for the edition with "DATAVC00.000" when `altFrames`. */
	static void buildTownFilm(uint8 film, bool altFrames, Common::Array<DashwickSequence::Command> &out);

private:
	uint8 _townFilm = 0;
	Common::Array<DashwickSequence::Command> _townFilmCommands;
};

} // namespace Dashwick
} // namespace Velmora

#endif
