// Fuzzes the script's and the interface's sections of a save: the input's
// first byte picks the kind of save, the rest is the section. Damaged
// sections may be refused, never read or written outside the flag and array
// areas or the interface's words.

#include "../fuzz_support.h"
#include "common/memstream.h"
#include "gamestate.h"
#include "logic/script.h"
#include "ui/ui.h"
#include "resources/resource.h"

#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	FuzzSupport::setUp();
	if (size < 1 || size > 0x1000)
		return 0;
	Glimmark::MemMapping::initMapping(0);
	const uint32 base = 0x0D400;
	std::vector<uint8> subcode(Glimmark::MemMapping::MEM_RAWDATA_06 - base + 4 * Glimmark::ScriptEngine::kOpcodes, 0);
	Glimmark::ScriptEngine interp(
	    Glimmark::ResourcePointer(subcode.data(), (uint32)subcode.size(), 0, base, false));
	Glimmark::Script script;
	const uint16 flags = data[0] & 3;
	Common::MemoryReadStream in(data + 1, (uint32)(size - 1));
	try {
		if (interp.loadState(in, script, flags)) {
			// Whatever was loaded must stay usable.
			uint16 value = 0;
			for (int a = 0; a < Glimmark::ScriptEngine::kArrays; a++) {
				interp.getArrayLastEntry(a, value);
				interp.setArrayLastEntry(a, 1);
			}
			interp.setScript(script);
			interp.isActionEnabled();
			interp.postProcess(script);
			interp.processInput();
		}
	} catch (const Common::FatalError &) {
		// Refused as damaged.
	}
	Glimmark::UI ui;
	Common::MemoryReadStream uiIn(data + 1, (uint32)(size - 1));
	try {
		if (ui.loadState(uiIn, flags) && ui._inputLineLength > 18)
			__builtin_trap();
		ui.canSaveHere();
	} catch (const Common::FatalError &) {
		// Refused as damaged.
	}
	return 0;
}
