// Fuzzes the save loader: the input is a save of the DOS layout, loaded into
// a small world (scene 1, objects 1 to 3, a game view). A damaged save is
// refused; one that loads is saved again.

#include "qorv2_fuzz.h"

#include "common/memstream.h"
#include "view/view1.h"
#include "world.h"

using namespace Qorv2;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	Qorv2Fuzz::setUp();
	if (size > 0x40000)
		return 0;
	// One engine serves every run; the world and the view are made afresh.
	static std::unique_ptr<Qorv2Engine> engine = Qorv2Fuzz::makeEngine(false);
	engine->setGameView(nullptr);
	destroyWorld();
	Script::ScriptExecutor::instance().setEngine(engine.get());
	engine->_dataGeneration = 1;
	engine->_pathfinding.createMap(320, 200);
	Scenes::instance().currentScene = 1;
	Scenes::instance().mainActor = 1;
	GameObjects &objects = GameObjects::instance();
	objects.resize(3);
	for (uint k = 0; k < 3; k++) {
		GameObject *o = new GameObject();
		o->index = (uint16)(k + 1);
		o->recordOffset = 1;
		o->owner = 1;
		o->animSlotBlobs.resize(21);
		objects.set(k, o);
	}
	engine->setGameView(new View1(engine.get()));
	Common::MemoryReadStream in(data, (uint32)size);
	try {
		if (engine->loadGameStream(&in).getCode() == Common::kNoError) {
			Common::MemoryWriteStreamDynamic out(Common::DisposeAfterUse::YES);
			Qorv2Fuzz::check(engine->saveGameStream(&out).getCode() == Common::kNoError);
		}
	} catch (const Common::FatalError &) {
	}
	engine->setGameView(nullptr);
	destroyWorld();
	return 0;
}
