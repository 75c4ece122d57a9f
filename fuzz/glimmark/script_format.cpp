// Fuzzes the script's instruction format: the input's first 300 bytes are
// the operand-type table, the rest is a script. Every position is skipped
// and read as a function-op list. Damaged scripts may be refused, never read
// outside the script or loop without end.

#include "../fuzz_support.h"
#include "gamestate.h"
#include "logic/script.h"
#include "resources/resource.h"

#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	FuzzSupport::setUp();
	const size_t kTable = 4 * Glimmark::ScriptInterpreter::kOpcodes;
	if (size <= kTable || size > 0x4000)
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
	interp.setScript(script);
	for (uint32 at = 0; at < script.size && at < 64; at++) {
		try {
			interp.setSkipPos(at);
			interp.jump();
			interp.setSkipPos(at);
			const uint8 count = interp.countFunctionOps();
			interp.setSkipPos(at);
			interp.seekToFunctionOp(count);
		} catch (const Common::FatalError &) {
			// Refused as damaged.
		}
	}
	return 0;
}
