// The glimmark script at full load: one pass over a verb tree of about 200
// instructions, a function-op list of six verbs at the top, each calling a
// function-op list of ten verbs with their actions, the sentence reaching
// into one of them.

#include <benchmark/benchmark.h>

#include "common/endian.h"

#include "gamestate.h"
#include "logic/script.h"
#include "resources/resource.h"

#include <cstring>
#include <vector>

namespace {

using Bytes = std::vector<uint8>;

const uint8 kFunctionOp = 30;
const uint8 kLastFunctionOp = 31;
const uint8 kCallSubroutine = 12;
const uint8 kSetFlags = 20;
const uint8 kVerbOps = 56;

const uint32 kSubcodeBase = 0x0D400;

/** A subcode image holding just the operand types the tree uses. */
Bytes subcodeImage() {
	Glimmark::MemMapping::initMapping(0);
	const uint32 table = Glimmark::MemMapping::MEM_RAWDATA_06 - kSubcodeBase;
	Bytes image(table + 4 * Glimmark::ScriptEngine::kOpcodes, 0);
	auto type = [&](uint8 op, uint8 t0, uint8 t1) {
		image[table + 4 * op] = t0;
		image[table + 4 * op + 1] = (uint8)(t1 << 4);
	};
	type(kFunctionOp, 4, 0);
	type(kLastFunctionOp, 4, 7);
	type(kSetFlags, 3, 0);
	type(kCallSubroutine, 3, 0);
	type(kVerbOps, 3, 4);
	return image;
}

void word(Bytes &s, uint16 w) {
	s.push_back((uint8)(w >> 8));
	s.push_back((uint8)w);
}

/** Six verbs, each calling a list of ten verbs whose action sets a flag. */
Bytes verbTree() {
	const uint16 topEntry = 7, subList = 10 * 7; // bytes of an entry: list op, verb and its word, action and its word
	Bytes s;
	for (uint16 top = 1; top <= 6; top++) {
		s.push_back(top == 6 ? kLastFunctionOp : kFunctionOp);
		s.push_back(kVerbOps);
		word(s, top);
		s.push_back(kCallSubroutine);
		word(s, (uint16)(6 * topEntry + (top - 1) * subList));
	}
	for (uint16 top = 1; top <= 6; top++) {
		for (uint16 sub = 1; sub <= 10; sub++) {
			s.push_back(sub == 10 ? kLastFunctionOp : kFunctionOp);
			s.push_back(kVerbOps);
			word(s, (uint16)(0x100 + sub));
			s.push_back(kSetFlags);
			word(s, (uint16)(sub << 4));
		}
	}
	return s;
}

void BM_ScriptPassOverVerbTree(benchmark::State &state) {
	const Bytes subcode = subcodeImage();
	const Bytes tree = verbTree();
	Glimmark::Script script;
	script.data.reset(new byte[tree.size()]);
	memcpy(script.data.get(), tree.data(), tree.size());
	script.size = (uint32)tree.size();
	Glimmark::ScriptEngine interp(
	    Glimmark::ResourcePointer(subcode.data(), (uint32)subcode.size(), 0, kSubcodeBase, false));
	uint16 unused = 0;
	for (auto _ : state) {
		while (interp.popArrayLastEntry(Glimmark::ScriptEngine::kOffers, unused)) {
		}
		while (interp.popArrayLastEntry(Glimmark::ScriptEngine::kSentence, unused)) {
		}
		interp.setArrayLastEntry(Glimmark::ScriptEngine::kSentence, 4);
		script.pos = 0;
		script.level = 0;
		interp.run(script);
		benchmark::DoNotOptimize(interp.postProcess(script));
	}
	if (interp.arrayCount(Glimmark::ScriptEngine::kOffers) != 10)
		state.SkipWithError("the pass did not offer the ten verbs of the chosen branch");
}
BENCHMARK(BM_ScriptPassOverVerbTree)->Unit(benchmark::kMicrosecond);

} // namespace
