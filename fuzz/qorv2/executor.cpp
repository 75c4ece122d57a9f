// Fuzzes the script executor: the input is split into a scene script and the
// scripts of three objects of a fixed world, then run as passes under both
// opcode tables, resuming after any wait until the pass ends.

#include "qorv2_fuzz.h"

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
		Script::ScriptExecutor &executor = Script::ScriptExecutor::instance();
		if (gen2)
			executor.setOpcodeTable(Script::kV2OpcodeTable, Script::kV2OpcodeTableSize);
		executor.setInstructionBudget(20000);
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
			objects.set(2 * k - 1, object);
		}
		for (int pass = 0; pass < 4; pass++) {
			executor.run(pass == 0);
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
