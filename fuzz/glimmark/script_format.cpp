// Fuzzes the script's instruction format: the input's first 300 bytes are
// the operand-type table, the rest is a script. Every position is skipped
// and read as a function-op list. Damaged scripts may be refused, never read
// outside the script or loop without end.

#include "script_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	ScriptInput input;
	if (!input.take(data, size, 0x4000))
		return 0;
	Glimmark::Script &script = input.script;
	Glimmark::ScriptEngine &interp = *input.interp;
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
