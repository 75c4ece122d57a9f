// Fuzzes the story script: the input is "check.bin"; every sequence its
// start table names runs over a fresh state block. A run ends, halts or
// refuses; it never reads outside the script or the state block.

#include "../fuzz_support.h"

#include "script/script_machine.h"

namespace {

struct NoClock : Olm::ScriptContext {
	void notifyGameClockTicksChanged() override {}
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	FuzzSupport::setUp();
	if (size > 0x10000)
		return 0;
	const Common::Array<byte> script(data, (uint)size);
	NoClock clock;
	Olm::ScriptMachine vm(&clock);
	vm.setScript(&script);
	const uint32 sequences = (uint32)(size / 2 < 16 ? size / 2 : 16);
	for (uint32 id = 0; id <= sequences; id++) {
		vm.resetState();
		vm.word(Olm::kStateSequenceId) = id;
		vm.executeCurrentScriptSequence();
		FuzzSupport::check(vm.stackDepth() <= 256);
	}
	return 0;
}
