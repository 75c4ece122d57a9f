#ifndef TESTS_QORV2_SCRIPT_ASM_H
#define TESTS_QORV2_SCRIPT_ASM_H

// Assembles qorv2 byte code of either generation and sets up a bare world
// (scene script, objects with scripts) for the executor to run.

#include "world.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <vector>

namespace Qorv2Test {

using Code = std::vector<uint8_t>;

class ScriptAsm {
public:
	explicit ScriptAsm(bool gen2) : _gen2(gen2) {}

	/** A value operand: an immediate. */
	Code imm(uint32_t v) const { return value(0, v & 0xFFFF, v >> 16); }
	/** A value operand: script variable `index`. */
	Code var(uint16_t index) const { return value(1, index, 0); }
	/** A value operand: special value `id`. */
	Code special(uint16_t id) const { return value(0xFF, id, 0); }
	/** A destination operand. */
	Code dest(uint16_t index, uint8_t kind = 1) const { return value(kind, index, 0); }
	static Code u8(uint8_t v) { return {v}; }
	static Code u16(uint16_t v) { return {uint8_t(v & 0xFF), uint8_t(v >> 8)}; }

	/** Appends one instruction: opcode, length byte, operands. */
	ScriptAsm &op(uint8_t opcode, std::initializer_list<Code> operands = {}) {
		Code body;
		for (const Code &c : operands)
			body.insert(body.end(), c.begin(), c.end());
		code.push_back(opcode);
		code.push_back(uint8_t(body.size()));
		code.insert(code.end(), body.begin(), body.end());
		return *this;
	}
	ScriptAsm &raw(std::initializer_list<uint8_t> bytes) {
		code.insert(code.end(), bytes);
		return *this;
	}
	ScriptAsm &setVar(uint16_t index, const Code &v) { return op(0x01, {dest(index), v}); }

	Code code;

private:
	Code value(uint8_t kind, uint16_t v, uint16_t high) const {
		Code c = {kind, uint8_t(v & 0xFF), uint8_t(v >> 8)};
		if (_gen2) {
			c.push_back(uint8_t(high & 0xFF));
			c.push_back(uint8_t(high >> 8));
		}
		return c;
	}
	bool _gen2;
};

/** Installs `code` as the current scene's script. */
inline void installSceneScript(const Code &code, uint32_t scene = 1) {
	Qorv2::Scenes &scenes = Qorv2::Scenes::instance();
	scenes.currentScene = scene;
	uint8_t *copy = (uint8_t *)malloc(code.size() ? code.size() : 1);
	if (!code.empty())
		memcpy(copy, code.data(), code.size());
	scenes.setSceneScript(new Common::MemoryReadStream(copy, (uint32_t)code.size(), Common::DisposeAfterUse::YES));
}

/** Object `index` (1-based) with a record and `code` as its script. */
inline Qorv2::GameObject *makeObject(uint16_t index, const Code &code, bool hasRecord = true) {
	Qorv2::GameObjects &objects = Qorv2::GameObjects::instance();
	if (objects.objects.size() < index)
		objects.resize(index);
	Qorv2::GameObject *object = new Qorv2::GameObject();
	object->index = index;
	object->recordOffset = hasRecord ? 1 : 0;
	for (uint8_t b : code)
		object->script.push_back(b);
	objects.set(index - 1u, object);
	return object;
}

/** A fresh world with an executor of either generation; freed afterwards. */
class ScriptFixture : public ::testing::Test {
protected:
	void SetUp() override { Qorv2::destroyWorld(); }
	void TearDown() override { Qorv2::destroyWorld(); }

	Qorv2::Script::ScriptExecutor &executor(bool gen2) {
		Qorv2::Script::ScriptExecutor &e = Qorv2::Script::ScriptExecutor::instance();
		if (gen2)
			e.setOpcodeTable(Qorv2::Script::kV2OpcodeTable, Qorv2::Script::kV2OpcodeTableSize);
		return e;
	}
	static void setSceneScript(const Code &code, uint32_t scene = 1) { installSceneScript(code, scene); }
	static Qorv2::GameObject *addObject(uint16_t index, const Code &code, bool hasRecord = true) {
		return makeObject(index, code, hasRecord);
	}
};

} // namespace Qorv2Test

#endif
