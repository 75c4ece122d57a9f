// Fuzzes the script executor: the input is split into a scene script and the
// scripts of three objects of a fixed world (a game view with the objects'
// characters, a route graph, background animations and scene strings), then
// run as passes under both opcode tables, resuming after any wait until the
// pass ends, and the characters walk a few frames between passes.

#include "qorv2_fuzz.h"

#include "character.h"
#include "view/view1.h"

using namespace Qorv2;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	Qorv2Fuzz::setUp();
	if (size > 0x10000)
		return 0;
	const auto slices = Qorv2Fuzz::split(data, size, 4);
	if (slices.empty())
		return 0;
	for (bool gen2 : {false, true}) {
		std::unique_ptr<Qorv2Engine> engine = Qorv2Fuzz::makeEngine(false);
		engine->_dataGeneration = gen2 ? 2 : 1;
		engine->_pathfinding.createMap(64, 32);
		for (int x = 0; x < 64; x++)
			if (x != 30)
				*(byte *)engine->_pathfinding._walkMap.getBasePtr(x, 16) = 0xFF;
		for (int i = 0; i < 3; i++) {
			PathfindingPoint node;
			node.x = 30;
			node.y = (int16)(8 * (i + 1));
			node.links.push_back((byte)(i == 0 ? 2 : 1));
			node.links.push_back((byte)(i + 7));
			engine->_pathfinding._nodes.push_back(node);
		}
		engine->_pathfinding._nodeCount = 3;
		static const byte kBlob[] = {0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 2, 0, 11, 12, 2, 0,
		                             0, 0, 0, 0, 0, 0, 1, 0, 1, 0, 7, 0, 0, 0, 0, 0, 0, 1, 0, 1, 0, 8};
		engine->_backgroundAnimationBlobs.resize(2);
		engine->_backgroundAnimationBlobs[0].blob = Common::Array<byte>(kBlob, sizeof(kBlob));
		engine->_backgroundAnimationBlobs[1].alternatives[1] = Common::Array<byte>(kBlob, sizeof(kBlob));
		static const byte kStrings[] = {2, 0, 'H' ^ 0, 'i' ^ 0};
		engine->setGameView(new View1(engine.get()));
		Script::ScriptExecutor &executor = Script::ScriptExecutor::instance();
		if (gen2)
			executor.setOpcodeTable(Script::kV2OpcodeTable, Script::kV2OpcodeTableSize);
		executor.setInstructionBudget(4000);
		Scenes &scenes = Scenes::instance();
		scenes.currentScene = 3;
		scenes.mainActor = 1;
		scenes.setSceneScript(Qorv2Fuzz::copyStream(slices[0].first, slices[0].second));
		GameObjects &objects = GameObjects::instance();
		objects.resize(8);
		for (uint k = 1; k < slices.size(); k++) {
			GameObject *object = new GameObject();
			object->index = (uint16)(2 * k);
			object->recordOffset = 1;
			object->owner = 3;
			object->position = Common::Point((int16)(10 * k), (int16)(5 * k));
			for (size_t i = 0; i < slices[k].second; i++)
				object->script.push_back(slices[k].first[i]);
			for (uint slot = 0; slot < (gen2 ? 38u : 21u); slot++)
				object->animSlotBlobs.push_back(Common::Array<byte>(kBlob, sizeof(kBlob)));
			objects.set(2 * k - 1, object);
		}
		scenes.setSceneStrings(Qorv2Fuzz::copyStream(kStrings, sizeof(kStrings)));
		engine->enterSceneCharacters(engine->findGameView(), 3);
		for (int pass = 0; pass < 4; pass++) {
			executor.run(pass == 0);
			if (View1 *view = engine->findGameView())
				for (int frame = 0; frame < 8; frame++)
					for (Character *c : view->_characters)
						c->update();
			// End whatever the pass waits for, as the view's tick would.
			executor.endFrameWait();
			executor._walkWaitObject = 0;
			executor._soundWait = executor._musicWait = executor._adlibWait = false;
			executor._objectAnimWait = executor._specialAnimWait = false;
			executor._deltaWait = executor._deltaSpeedWait = executor._textBoxWait = false;
		}
		executor.runSceneEntryScriptPasses();
		for (int v = 0; v < 2048; v += 512)
			executor.getVariableValue(v);
	}
	return 0;
}
