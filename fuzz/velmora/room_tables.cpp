// Fuzzes a room's RESOURCE.000 readers: the input is served as RESOURCE.000
// and a room reads its entry tables, the player actor's sprite bank, the
// actor palette and the inventory action tables from it, then draws every
// body and face frame of the bank it got. Nothing may read or write outside
// the arrays, whatever the tables say.
//
// The first input byte picks the actor bank entry (0, 56, 112 or 208) and
// the palette entry (204 or 264).

#include "rooms/playable_scene.h"
#include "velmora.h"

#include "velmora_fuzz.h"

namespace {

using namespace Velmora;

PlayableSceneConfig makeConfig(uint8 selector) {
	SceneActorPose pose;
	pose.x = 500;
	pose.y = 300;
	PlayableSceneConfig config(1010, SceneResourceLayout(), SceneViewport(), pose);
	const uint32 banks[4] = {0, 56, 112, 208};
	config.setActorResources(banks[selector & 3], (selector & 4) ? 204 : 264);
	return config;
}

/** Exposes the readers of a room that never loads its own archive. */
class FuzzRoom : public PlayableScene {
public:
	FuzzRoom(VelmoraEngine *engine, uint8 selector) : PlayableScene(engine, makeConfig(selector)) {}

	void readTables() {
		Common::Array<byte> offsets, sizes;
		if (!loadResource000RuntimeTables(offsets, sizes))
			return;
		const bool bank = loadResource000ActorBank(offsets, sizes);
		loadResource000ActorPalette(offsets);
		loadResource000InventoryActionTables(offsets);
		if (!bank)
			return;
		for (uint8 facing = 0; facing <= 6; facing++) {
			for (uint8 cel = 0; cel <= 13; cel++)
				drawActiveAndSecondaryActorFrames(true, facing, cel, 500, 300, cel < 6, facing, cel, 500, 300, -1);
			drawActiveActorFrame(facing, 0, -20, 470, 460);
		}
	}
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	VelmoraFuzz::EngineSetUp &setUp = VelmoraFuzz::engineSetUp();
	if (size < 1 || size > 0x7FFFFFFF)
		return 0;
	VelmoraFuzz::ScopedInputArchive input("fuzz-room-tables", data + 1, (uint32)(size - 1), {"RESOURCE.000"});
	VelmoraEngine engine(setUp.system, &setUp.desc);
	engine.gameplayState().gameplayState = 1010;
	FuzzRoom room(&engine, data[0]);
	room.readTables();
	return 0;
}
