#ifndef FUZZ_GLIMMARK_SCRIPT_INPUT_H
#define FUZZ_GLIMMARK_SCRIPT_INPUT_H

// A fuzz input as a script: the first 300 bytes are the operand-type table
// of a subcode image, the rest is the script.

#include "../fuzz_support.h"
#include "gamestate.h"
#include "logic/script.h"
#include "resources/resource.h"

#include <cstring>
#include <memory>
#include <vector>

struct ScriptInput {
	static const size_t kTable = 4 * Glimmark::ScriptEngine::kOpcodes;

	/** False when the input holds no script or is too large to be worth running. */
	bool take(const uint8_t *data, size_t size, size_t maxSize) {
		FuzzSupport::setUp();
		if (size <= kTable || size > maxSize)
			return false;
		Glimmark::MemMapping::initMapping(0);
		const uint32 base = 0x0D400;
		const uint32 tableAt = Glimmark::MemMapping::MEM_RAWDATA_06 - base;
		subcode.assign(tableAt + kTable, 0);
		memcpy(&subcode[tableAt], data, kTable);
		script.size = (uint32)(size - kTable);
		script.data.reset(new byte[script.size]);
		memcpy(script.data.get(), data + kTable, script.size);
		interp = std::make_unique<Glimmark::ScriptEngine>(
		    Glimmark::ResourcePointer(subcode.data(), (uint32)subcode.size(), 0, base, false));
		return true;
	}

	std::vector<uint8> subcode;
	Glimmark::Script script;
	std::unique_ptr<Glimmark::ScriptEngine> interp;
};

#endif
