// Fuzzes script passes: the input's first 300 bytes are the operand-type
// table, the rest is a script. Passes start at the first positions and end
// as the engine ends them. Damaged scripts may be refused, never read
// outside the script, overflow the stack or loop without end.

#include "../fuzz_support.h"
#include "gamestate.h"
#include "logic/logic.h"
#include "logic/script.h"
#include "resources/resource.h"

#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	FuzzSupport::setUp();
	const size_t kTable = 4 * Glimmark::ScriptInterpreter::kOpcodes;
	if (size <= kTable || size > 0x2000)
		return 0;
	Glimmark::MemMapping::initMapping(0);
	const uint32 base = 0x0D400;
	const uint32 tableAt = Glimmark::MemMapping::MEM_RAWDATA_06 - base;
	std::vector<uint8> subcode(tableAt + kTable, 0);
	memcpy(&subcode[tableAt], data, kTable);
	Glimmark::Script script;
	script.size = (uint32)(size - kTable);
	script.data.reset(new byte[script.size]);
	memcpy(script.data.get(), data + kTable, script.size);
	Glimmark::ScriptInterpreter interp(
	    Glimmark::ResourcePointer(subcode.data(), (uint32)subcode.size(), 0, base, false));
	Glimmark::CmdQueue queue(nullptr);
	Glimmark::UI ui;
	interp.setQueue(&queue);
	interp.setUI(&ui);
	for (uint32 at = 0; at < script.size && at < 16; at++) {
		try {
			script.pos = (uint16)at;
			interp.runPass(script);
			if (interp.postProcess(script)) {
				ui._result = 1;
				interp.processInput();
			}
		} catch (const Common::FatalError &) {
			// Refused as damaged.
		}
		queue.reset();
	}
	return 0;
}
