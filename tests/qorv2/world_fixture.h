#ifndef TESTS_QORV2_WORLD_FIXTURE_H
#define TESTS_QORV2_WORLD_FIXTURE_H

// An engine with an empty walk map, a game view and the executor of either
// generation, for the opcodes that act on characters, the view and the engine.

#include "character.h"
#include "qorv2.h"
#include "qorv2_fixtures.h"
#include "script_asm.h"
#include "view/view1.h"

namespace Qorv2Test {

/** An instruction's operands from plain numbers (immediates). */
inline Code immediates(const ScriptAsm &a, const std::vector<uint32_t> &values) {
	Code body;
	for (uint32_t v : values) {
		const Code operand = a.imm(v);
		body.insert(body.end(), operand.begin(), operand.end());
	}
	return body;
}

class WorldFixture : public EngineFixture {
protected:
	void SetUp() override {
		EngineFixture::SetUp();
		Qorv2::destroyWorld();
	}
	void TearDown() override {
		EngineFixture::TearDown();
		Qorv2::destroyWorld();
	}

	/**
	 * The engine (scene 1, actor 1, a 320 x 200 walk map of open ground) with a view unless `withView` is
	 * false. The Amiga release's engine loads object data without a resource file.
	 */
	Qorv2::Qorv2Engine &world(bool gen2, bool withView = true, bool amiga = false) {
		Qorv2::Qorv2Engine &e = makeEngine(amiga ? Common::kPlatformAmiga : Common::kPlatformDOS);
		e._dataGeneration = gen2 ? 2 : 1;
		if (gen2)
			exec().setOpcodeTable(Qorv2::Script::kV2OpcodeTable, Qorv2::Script::kV2OpcodeTableSize);
		e._pathfinding.createMap(gen2 ? 640 : 320, gen2 ? 400 : 200);
		e._walkScalePercent = 100;
		if (withView)
			e.setGameView(new Qorv2::View1(&e));
		Qorv2::Scenes::instance().currentScene = 1;
		Qorv2::Scenes::instance().mainActor = 1;
		return e;
	}
	static Qorv2::Script::ScriptExecutor &exec() { return Qorv2::Script::ScriptExecutor::instance(); }
	Qorv2::View1 &view() { return *engine->findGameView(); }

	/** Object `index` in scene `owner` at `pos`, with `slots` animation slots holding a one-frame blob each. */
	static Qorv2::GameObject *actor(uint16_t index, uint16_t owner, Common::Point pos, uint slots = 21,
	                                const Code &script = {}) {
		Qorv2::GameObject *o = makeObject(index, script);
		o->owner = owner;
		o->position = pos;
		const Bytes blob = makeBlob({11}, {patternFrame(2, 2, 1)});
		for (uint k = 0; k < slots; k++)
			o->animSlotBlobs.push_back(Common::Array<byte>(blob.data(), blob.size()));
		return o;
	}
	/** Runs `a` as the scene script of scene 1 from a fresh pass. */
	static void runScene(const ScriptAsm &a) {
		installSceneScript(a.code);
		exec().run(true);
	}
};

} // namespace Qorv2Test

#endif
