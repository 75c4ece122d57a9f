#ifndef TESTS_QORV2_WORLD_FIXTURE_H
#define TESTS_QORV2_WORLD_FIXTURE_H

// An engine with an empty walk map, a game view and the executor of either
// generation, for the opcodes that act on characters, the view and the engine.

#include "audio/opl.h"

#include "character.h"
#include "qorv2.h"
#include "qorv2_fixtures.h"
#include "script_asm.h"
#include "sound/music.h"
#include "view/view1.h"

#include <utility>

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

/** An OPL2 that records its register writes instead of sounding. */
class RecordingOpl : public OPL::OPL {
public:
	RecordingOpl() : OPL::OPL(::OPL::kOpl2) {}
	bool init() override { return true; }
	void reset() override {}
	void writeReg(int reg, int value) override { writes.push_back({reg, value}); }
	void start(TimerCallback *callback, int) override { delete callback; }
	void stop() override {}
	std::vector<std::pair<int, int>> writes;
};

/** A song of the engine's format: the header, `instruments` at byte 38 and the event stream after them. */
inline Bytes song(const Bytes &events, const Bytes &instruments = Bytes()) {
	Writer w;
	w.fill(6).le16(38).le16((uint16_t)(38 + instruments.size())).fill(28);
	w.bytes(instruments).bytes(events);
	return w.data;
}

inline Common::Array<byte> toArray(const Bytes &b) {
	return Common::Array<byte>(b.data(), b.size());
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
		e._perspectiveBaseScale = 100;
		if (withView)
			e.setGameView(new Qorv2::View1(&e));
		Qorv2::Scenes::instance().currentScene = 1;
		Qorv2::Scenes::instance().mainActor = 1;
		return e;
	}
	/** Gives the engine's music a recording chip; returns it (the music owns it). */
	static RecordingOpl *withChip(Qorv2::Qorv2Engine &e) {
		RecordingOpl *chip = new RecordingOpl();
		e.music().initWithChip(chip);
		return chip;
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
