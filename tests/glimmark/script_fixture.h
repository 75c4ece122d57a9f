#ifndef TESTS_GLIMMARK_SCRIPT_FIXTURE_H
#define TESTS_GLIMMARK_SCRIPT_FIXTURE_H

// A script interpreter on a fixture operand-type table, and a script to run.

#include "glimmark_test.h"

#include "gamestate.h"
#include "logic/script.h"
#include "resources/resource.h"

#include <cstring>
#include <memory>
#include <utility>

namespace GlimmarkTest {

using Glimmark::ScriptEngine;

const uint32 kSubcodeBase = 0x0D400;

/** An interpreter whose opcodes 1, 2 and 4 evaluate their first operand and 0 does nothing. */
class TestInterpreter : public ScriptEngine {
public:
	explicit TestInterpreter(const Glimmark::ResourcePointer &subcode) : ScriptEngine(subcode) {
		for (uint8 op : {1, 2, 4, 5})
			setHandler(op, static_cast<Handler>(&TestInterpreter::evaluate));
		setHandler(0, static_cast<Handler>(&TestInterpreter::nothing));
	}
	/** The nesting and budget of a skip. */
	std::pair<int, uint32> skipCounters() const { return {_skipNesting, _skipBudget}; }

private:
	void evaluate() {
		const uint8 type = opcode(_script->data[_pos]).type0;
		_pos++;
		runOpcodeOrReadVar(type, _opResult);
	}
	void nothing() { _skipPos = _pos + 1; }
};

struct ScriptRig {
	ScriptRig() : subcode(0x10000, 0) {
		Glimmark::MemMapping::initMapping(0);
		type(1, 3, 0, 0);
		type(2, 4, 0, 0);
		type(3, 0, 8, 0);
		type(4, 1, 0, 0);
		type(5, 2, 0, 0);
		type(30, 4, 0, 0);
		type(31, 4, 7, 0);
		type(32, 4, 8, 0);
		type(52, 3, 0, 0);
	}
	void type(uint8 op, uint8 t0, uint8 t1, uint8 t2) {
		const uint32 at = Glimmark::MemMapping::MEM_RAWDATA_06 - kSubcodeBase + 4 * op;
		subcode.at(at) = t0;
		subcode.at(at + 1) = (uint8)(t1 << 4 | t2);
	}
	TestInterpreter &load(const Bytes &code) {
		script.data.reset(new byte[code.size()]);
		memcpy(script.data.get(), code.data(), code.size());
		script.size = (uint32)code.size();
		script.pos = 0;
		interp = std::make_unique<TestInterpreter>(
		    Glimmark::ResourcePointer(subcode.data(), (uint32)subcode.size(), 0, kSubcodeBase, false));
		return *interp;
	}
	/** Skips the instruction at `at`: where the skip cursor ends. */
	uint32 skip(uint32 at) {
		interp->setScript(script);
		interp->setSkipPos(at);
		interp->jump();
		return interp->skipPos();
	}
	Bytes subcode;
	Glimmark::Script script;
	std::unique_ptr<TestInterpreter> interp;
};

/** The entries of array `arrNo`, low bytes. */
inline Bytes arrayEntries(const ScriptEngine &in, int arrNo) {
	Bytes out;
	uint16 value = 0;
	for (uint8 i = 0; in.getArrayEntry(arrNo, i, value); i++)
		out.push_back((byte)value);
	return out;
}

/** Array `arrNo` holding exactly `values`. */
inline void fillArray(ScriptEngine &in, int arrNo, const Bytes &values) {
	uint16 value = 0;
	while (in.popArrayLastEntry(arrNo, value)) {
	}
	for (byte v : values)
		in.setArrayLastEntry(arrNo, v);
}

} // namespace GlimmarkTest

#endif
