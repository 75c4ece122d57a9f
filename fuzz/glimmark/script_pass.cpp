// Fuzzes script passes: the input's first 300 bytes are the operand-type
// table, the rest is a script. Passes start at the first positions and end
// as the engine ends them. Damaged scripts may be refused, never read
// outside the script, overflow the stack or loop without end.

#include "script_input.h"
#include "logic/logic.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	ScriptInput input;
	if (!input.take(data, size, 0x2000))
		return 0;
	Glimmark::Script &script = input.script;
	Glimmark::ScriptEngine &interp = *input.interp;
	Glimmark::CmdQueue queue(nullptr);
	Glimmark::UI ui;
	interp.setQueue(&queue);
	interp.setUI(&ui);
	for (uint32 at = 0; at < script.size && at < 16; at++) {
		try {
			script.pos = (uint16)at;
			interp.run(script);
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
