// Fuzzes the virtual keyboards over a fuzzed layout map: the first byte picks
// the keyboard, the script's input mode, the match mode and the line length;
// the next bytes are the layout map and the length table, the rest one pad
// word a frame. Walks, typing, erasing and matching stay inside the map, the
// line and the offered texts.

#include "../fuzz_support.h"
#include "engine_start.h"

#include "gamestate.h"
#include "gfx/graphics.h"
#include "logic/logic.h"
#include "logic/script.h"
#include "resources/resource.h"
#include "ui/ui.h"

#include <algorithm>
#include <vector>

namespace {

const size_t kMapBytes = 26 * 7;
const size_t kLengthBytes = 16;
const int kMaxFrames = 600;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	FuzzSupport::setUp();
	static Glimmark::GlimmarkEngine *engine = GlimmarkFuzz::startEngine();
	const size_t header = 1 + kMapBytes + kLengthBytes;
	if (size < header || size > header + kMaxFrames)
		return 0;
	const bool letters = data[0] & 1;
	Glimmark::ResourcePointer &image = *engine->subcode();
	GlimmarkFuzz::poke(image, letters ? Glimmark::MemMapping::MEM_UIDATA_02 : Glimmark::MemMapping::MEM_UIDATA_01, data + 1,
	     letters ? kMapBytes : 6 * 9);
	GlimmarkFuzz::poke(image, Glimmark::MemMapping::MEM_UIDATA_04, data + 1 + kMapBytes, kLengthBytes);

	// Nine offers: texts of one, two and three characters.
	static std::vector<byte> text;
	text.clear();
	Glimmark::ScriptEngine &script = *engine->script();
	uint16 value = 0;
	while (script.popArrayLastEntry(Glimmark::ScriptEngine::kOffers, value)) {
	}
	while (script.popArrayLastEntry(Glimmark::ScriptEngine::kSentence, value)) {
	}
	for (int i = 0; i < 9; i++) {
		script.setArrayLastEntry(Glimmark::ScriptEngine::kOffers, (uint16)text.size());
		for (int n = 0; n <= i % 3; n++)
			text.push_back((byte)((letters ? 'A' : '1') + (i + n) % 9));
		text.push_back(0xFF);
	}

	Glimmark::UI ui(engine->gfx(), engine->cmdQueue(), engine->subcode(), nullptr);
	ui.setScript(&script);
	ui.setScriptText(text.data(), (uint32)text.size(), 0);
	ui._textInputMode = (data[0] >> 1) & 1;
	ui._selectMode = (data[0] >> 2) & 3;
	ui._inputLineLength = std::min<uint16>(data[0] >> 4, 18);
	engine->cmdQueue()->reset();
	Glimmark::GameState state;
	try {
		for (size_t i = header; i < size; i++) {
			state.input.pressedMapped = data[i];
			state.input.heldMapped = data[i];
			if (ui.drawVerbs() && ui.verbsTabInputPrompt(state.input))
				break;
			engine->cmdQueue()->run(state);
			engine->gfx()->updateText();
			if (ui.inputCursor() < 0 || ui.inputCursor() >= 18 || ui.kbdIndex() >= kMapBytes)
				__builtin_trap();
		}
	} catch (const Common::FatalError &) {
		// Refused as damaged.
	}
	return 0;
}
