/*
 * Runs the Sega CD palette: events queued from resource records change a 128-colour working
 * palette step by step, and update copies it to an output palette that updateSystemPalette sends
 * to the host unless a load blocks it. Events sit in a ring of 12 slots. processEventQueue visits
 * the slots in turn and dispatches on the opcode through a handler table, and a finished handler
 * frees its slot by zeroing the opcode. The shared GfxState carries requests: handlers and colour
 * setters raise flag 7 value 1 or 2 so that update copies the lower or upper bank. Variable 11
 * turns on a raster split whose callback swaps output colours partway down the frame.
 */
#include "gfx/palette_scd.h"

#include "common/textconsole.h"
#include "graphics/sega_renderer.h"

#include <algorithm>

namespace Glimmark {

namespace {

// Every field is at its highest even level, so a fade to white ends here.
const uint16 kWhite = 0x0EEE;
/** Fades reach any target in this many steps: a field has eight levels. */
const uint8 kFadeSteps = 8;
/** The raster callback after which the portrait's lower palette lines switch banks. */
const int kPortraitSplitLine = 136;

/** Opcodes whose event ends the wait for a load's colours. */
bool showsColors(uint8 opcode) {
	// By the handler table these are set, fade from black, fade from white, fade to colour and
	// fade to palette; fades to black, white or grey, cycles and clears leave the wait running.
	return opcode == 1 || opcode == 2 || opcode == 4 || opcode == 7 || opcode == 9;
}

/** One level of each field towards `goal`'s field. */
uint16 stepTowards(uint16 color, uint16 goal) {
	// Works on the three 4-bit fields at shifts 0, 4 and 8, drops each odd bit and moves by 2. For
	// example, 0x0206 towards 0x0E00 gives 0x0404.
	uint16 result = 0;
	for (int shift = 0; shift <= 8; shift += 4) {
		int field = (color >> shift) & 0xE;
		const int want = (goal >> shift) & 0xE;
		if (field < want)
			field += 2;
		else if (field > want)
			field -= 2;
		result |= (uint16)(field << shift);
	}
	return result;
}

} // namespace

// Indexed by opcode; entry 0 is null because opcode 0 marks a free slot, and processEventQueue
// stops with an error on opcodes of 11 or more.
const SCDPalette::EventHandler SCDPalette::kEventHandlers[11] = {
	nullptr,
	&SCDPalette::event_palSet,
	&SCDPalette::event_palFadeFromBlack,
	&SCDPalette::event_palFadeToBlack,
	&SCDPalette::event_palFadeFromWhite,
	&SCDPalette::event_palFadeToWhite,
	&SCDPalette::event_palCycle,
	&SCDPalette::event_palFadeToColor,
	&SCDPalette::event_palFadeToGrey,
	&SCDPalette::event_palFadeToPal,
	&SCDPalette::event_palClear,
};

// update installs entry 0 while variable 11 is set, and setHINTHandler(-1) removes it.
const SCDPalette::HINTHandler SCDPalette::kHINTHandlers[2] = {
	&SCDPalette::hIntHandler_characterChatPortraitPalette,
	&SCDPalette::hIntHandler_dummy,
};

// Seven 16-colour lines that selectPalettes copies into palette lines and getPresetColor reads
// field by field.
const uint16 SCDPalette::kPresetColors[7][16] = {
	{0x0EEE, 0x0000, 0x0CCC, 0x0AAA, 0x0888, 0x0222, 0x0CAA, 0x0AAA, 0x0A88, 0x0888, 0x0866, 0x0866, 0x0644, 0x0644,
	 0x0444, 0x0422},
	{0x0EEE, 0x0000, 0x008E, 0x008C, 0x006C, 0x004A, 0x00EE, 0x00CE, 0x00CE, 0x00AE, 0x00AC, 0x008C, 0x008C, 0x006C,
	 0x006C, 0x004A},
	{0x0EEE, 0x0000, 0x006E, 0x004C, 0x004C, 0x0028, 0x008E, 0x006E, 0x004E, 0x000C, 0x000C, 0x000A, 0x000A, 0x0008,
	 0x0008, 0x0006},
	{0x0000, 0x0000, 0x0000, 0x0020, 0x0040, 0x0060, 0x0080, 0x00A0, 0x00C0, 0x0AEA, 0x06C6, 0x08E8, 0x0EEE, 0x0000,
	 0x0000, 0x0000},
	{0x0000, 0x0000, 0x0600, 0x0800, 0x0A00, 0x0E00, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000,
	 0x0000, 0x0000},
	{0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0x0060, 0x0080, 0x00A0, 0x00C0, 0x0AEA, 0x06C6, 0x08E8, 0x0EEE, 0x0000,
	 0x0000, 0x0000},
	{0x0000, 0x0EEE, 0x00EE, 0x000E, 0x0EE0, 0x0E00, 0x00E0, 0x0600, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000,
	 0x0000, 0x0000},
};

// setDefaults mode 1 writes these over working colours 0-7.
const uint16 SCDPalette::kDefaultColors[8] = {0x0000, 0x0EEE, 0x00EE, 0x086E, 0x0EE0, 0x0E42, 0x04E0, 0x0000};

SCDPalette::SCDPalette(const Graphics::PixelFormat *format, PaletteManager *pm, GraphicsEngine::GfxState &state)
	: Palette(format, pm, state) {}

SCDPalette::~SCDPalette() {}

// ---- Events -------------------------------------------------------------------

bool SCDPalette::enqueueEvent(ResourcePointer &record) {
	PalEventSCD *slot = nullptr;
	// Tries at most one full turn of the ring, starting after the cursor, and leaves the cursor on
	// the slot it takes. On a full ring the cursor ends where it began and the call returns false.
	for (int tries = 0; tries < kEventSlots && !slot; tries++) {
		_cursor = (_cursor + 1) % kEventSlots;
		if (!_events[_cursor].opcode)
			slot = &_events[_cursor];
	}
	if (!slot)
		return false;
	PalEventSCD &evt = *slot;
	evt.data = record;
	evt.opcode = record[0];
	evt.stepDelay = record[1];
	evt.delayCounter = 0;
	// Byte 2 holds the first colour, 0-127, in its top seven bits, and its bit 7 gives the bank:
	// 0x90 gives colour 72 in bank 1. Byte 3 is the count minus one, so 0xFF wraps to a count of
	// 0.
	evt.bank = record[2] >> 7;
	evt.firstColor = record[2] >> 1;
	evt.colorCount = (uint8)(record[3] + 1);
	evt.paramStart = evt.paramCursor = 4;
	evt.stepCounter = 0;
	// A set bit 7 clears every slot holding a cycle (opcode 6), this new event included when it is
	// one.
	if (evt.opcode & 0x80) {
		evt.opcode &= 0x7F;
		for (PalEventSCD &other : _events) {
			if (other.opcode == 6)
				other = PalEventSCD();
		}
	}
	// Stops the post-load countdown, so Palette::update makes no refresh when it would have run
	// out; the event's own frames refresh the host instead.
	if (_postLoadCountdown && showsColors(evt.opcode))
		_postLoadCountdown = 0;
	return true;
}

void SCDPalette::processEventQueue() {
	// While variable 8 is set no event advances; otherwise variable 2 is reset on each pass.
	if (_state.getVar(8))
		return;
	_state.setVar(2, 0);
	// Visits each slot once, from the one after the cursor round to the cursor's slot, which was
	// filled last.
	for (int i = 1; i <= kEventSlots; i++) {
		PalEventSCD &evt = _events[(_cursor + i) % kEventSlots];
		if (!evt.opcode)
			continue;
		if (evt.opcode >= ARRAYSIZE(kEventHandlers))
			error("SCDPalette::processEventQueue(): Invalid opcode 0x%02x", evt.opcode);
		// Checked again because unblock can arm the countdown after the event was queued.
		if (_postLoadCountdown && showsColors(evt.opcode))
			_postLoadCountdown = 0;
		(this->*kEventHandlers[evt.opcode])(evt);
	}
}

// Only the slots are reset; the cursor keeps its place.
void SCDPalette::clearEvents() {
	for (PalEventSCD &evt : _events)
		evt = PalEventSCD();
}

// delayCounter starts at 0, so the first call steps at once, and then a step comes every stepDelay
// + 1 calls: with stepDelay 2, steps fall on calls 1, 4 and 7.
bool SCDPalette::stepDue(PalEventSCD &evt) {
	if (evt.delayCounter) {
		evt.delayCounter--;
		return false;
	}
	evt.delayCounter = evt.stepDelay;
	// Each step asks update to copy the bank of the event's first colour: value 2 for the upper
	// bank, 1 for the lower.
	_state.setFlag(7, evt.bank ? 2 : 1);
	return true;
}

// First colour 120 with 16 colours gives 8. The result is at least 1 because the first colour is
// at most 127.
int SCDPalette::rangeCount(const PalEventSCD &evt) const {
	// A range past the second bank's last colour is cut at it.
	return std::min<int>(evt.colorCount, kColors - evt.firstColor);
}

// The record holds 32-bit addresses, four bytes apart from byte 4 on; the one under paramCursor
// becomes a pointer through makePtr.
ResourcePointer SCDPalette::target(const PalEventSCD &evt) const {
	return evt.data.makePtr((evt.data + (int)evt.paramCursor).readUINT32());
}

// Writes at once, with no step timing and no copy request.
void SCDPalette::fillRange(PalEventSCD &evt, uint16 color) {
	std::fill_n(&_workPal[evt.firstColor], rangeCount(evt), color);
}

template<class Goal>
void SCDPalette::fadeStep(PalEventSCD &evt, Goal goal) {
	if (!stepDue(evt))
		return;
	for (int i = 0; i < rangeCount(evt); i++)
		_workPal[evt.firstColor + i] = stepTowards(_workPal[evt.firstColor + i], goal(i));
	// Seven steps of 2 carry a field from 0 to 14, so after eight every colour has reached its
	// goal and the slot is freed.
	if (++evt.stepCounter >= kFadeSteps)
		evt.opcode = 0;
}

// Each due step loads the palette at the next address in the list into the range. The list ends
// with 0xFFFF; a set then ends and a cycle starts the list over, running until bit 7 of a later
// record or clearEvents removes it.
void SCDPalette::setFromList(PalEventSCD &evt, bool cycle) {
	if (!stepDue(evt))
		return;
	const ResourcePointer colors = target(evt);
	for (int i = 0; i < rangeCount(evt); i++)
		_workPal[evt.firstColor + i] = (colors + 2 * i).readUINT16();
	evt.paramCursor += 4;
	// The end marker is tested straight after advancing, so the last palette is shown on this step
	// and no empty step follows.
	if ((evt.data + (int)evt.paramCursor).readUINT16() != 0xFFFF)
		return;
	if (cycle)
		evt.paramCursor = evt.paramStart;
	else
		evt.opcode = 0;
}

void SCDPalette::event_palSet(PalEventSCD &evt) {
	setFromList(evt, false);
}

void SCDPalette::event_palCycle(PalEventSCD &evt) {
	setFromList(evt, true);
}

// Blacks the range, becomes a fade to palette (opcode 9) and takes its first step in the same
// call, since the delay counter is still 0.
void SCDPalette::event_palFadeFromBlack(PalEventSCD &evt) {
	fillRange(evt, 0);
	evt.opcode = 9;
	event_palFadeToPal(evt);
}

void SCDPalette::event_palFadeFromWhite(PalEventSCD &evt) {
	fillRange(evt, kWhite);
	evt.opcode = 9;
	event_palFadeToPal(evt);
}

void SCDPalette::event_palFadeToBlack(PalEventSCD &evt) {
	fadeStep(evt, [](int) { return (uint16)0; });
}

void SCDPalette::event_palFadeToWhite(PalEventSCD &evt) {
	fadeStep(evt, [](int) { return kWhite; });
}

void SCDPalette::event_palFadeToColor(PalEventSCD &evt) {
	const uint16 color = target(evt).readUINT16();
	fadeStep(evt, [color](int) { return color; });
}

void SCDPalette::event_palFadeToGrey(PalEventSCD &evt) {
	const ResourcePointer colors = target(evt);
	fadeStep(evt, [&colors](int i) {
		const uint16 c = (colors + 2 * i).readUINT16();
		// The mean of the three target fields, rounded down to an even level: 0x0E42 gives (2 + 4
		// + 14) / 3 = 6, so the goal is 0x0666.
		const uint16 g = (uint16)((((c & 0xF) + ((c >> 4) & 0xF) + ((c >> 8) & 0xF)) / 3) & 0xE);
		return (uint16)(g << 8 | g << 4 | g);
	});
}

void SCDPalette::event_palFadeToPal(PalEventSCD &evt) {
	const ResourcePointer colors = target(evt);
	fadeStep(evt, [&colors](int i) { return (colors + 2 * i).readUINT16(); });
}

void SCDPalette::event_palClear(PalEventSCD &evt) {
	// The first due step comes at once, so a clear normally ends on its first pass.
	if (!stepDue(evt))
		return;
	fillRange(evt, 0);
	evt.opcode = 0;
}

// ---- Colours ------------------------------------------------------------------

void SCDPalette::setDefaults(int mode) {
	// Mode 0 blacks colours 16-63, or 0-63 when flag (1, 2) or variable 5 is set; flag (1, 4) also
	// blacks 80-127 and asks for the upper bank. Both flags are cleared once used, and colours
	// 64-79 stay as they are.
	if (mode == 0) {
		const int first = (_state.testFlag(1, 2) || _state.getVar(5)) ? 0 : 16;
		_state.clearFlag(1, 2);
		std::fill(&_workPal[first], &_workPal[64], 0);
		if (_state.testFlag(1, 4)) {
			_state.clearFlag(1, 4);
			std::fill(&_workPal[80], &_workPal[kColors], 0);
			_state.setFlag(7, 2);
		}
	} else if (mode == 1) {
		std::copy(kDefaultColors, kDefaultColors + ARRAYSIZE(kDefaultColors), _workPal);
	}
	_state.setFlag(7, 1);
}

void SCDPalette::selectPalettes(uint32 selection) {
	for (int line = 0; line < 4; line++) {
		const uint8 p = (selection >> (24 - 8 * line)) & 0xFF;
		if (p == 0xFF)
			continue;
		assert(p < ARRAYSIZE(kPresetColors));
		std::copy(kPresetColors[p], kPresetColors[p] + 16, &_workPal[16 * line]);
	}
	_state.setFlag(7, 1);
}

void SCDPalette::getPresetColor(int preset, int index, uint8 &c2, uint8 &c1, uint8 &c0) const {
	assert(preset >= 0 && preset < (int)ARRAYSIZE(kPresetColors));
	assert(index >= 0 && index < (int)ARRAYSIZE(kPresetColors[0]));
	const uint16 c = kPresetColors[preset][index];
	// Returns the raw 4-bit fields, c2 the highest.
	c2 = (c >> 8) & 0xF;
	c1 = (c >> 4) & 0xF;
	c0 = c & 0xF;
}

void SCDPalette::setColor(int index, uint8 c2, uint8 c1, uint8 c0) {
	assert(index >= 0 && index < 64);
	// Only the lower bank can be set, and odd bits are dropped: (0xF, 0x3, 0x8) becomes 0x0E28.
	_workPal[index] = (uint16)(((c2 & 0xE) << 8) | ((c1 & 0xE) << 4) | (c0 & 0xE));
	_state.setFlag(7, 1);
}

void SCDPalette::getColor(int index, uint8 &c2, uint8 &c1, uint8 &c0) const {
	// Unlike the setters, reads either bank.
	assert(index >= 0 && index < kColors);
	const uint16 c = _workPal[index];
	c2 = (c >> 8) & 0xF;
	c1 = (c >> 4) & 0xF;
	c0 = c & 0xF;
}

void SCDPalette::adjustColor(int index, int8 d2, int8 d1, int8 d0) {
	assert(index >= 0 && index < 64);
	// Fields run from low to high, so d0 changes bits 0-3.
	const int8 deltas[3] = {d0, d1, d2};
	uint16 result = 0;
	for (int f = 0; f < 3; f++) {
		const int shift = 4 * f;
		// Adds the delta's even part and wraps within the field: 14 + 2 gives 0, and -2 masks to
		// 14, which takes 2 away (4 becomes 2).
		const int field = (((_workPal[index] >> shift) & 0xF) + (deltas[f] & 0xE)) & 0xE;
		result |= (uint16)(field << shift);
	}
	_workPal[index] = result;
	_state.setFlag(7, 1);
}

// ---- Frame output -------------------------------------------------------------

void SCDPalette::update() {
	// The countdown runs first; the copy below happens only when variable 7 or the split variable
	// 11 is nonzero.
	Palette::update();
	const uint8 split = _state.getVar(11);
	if (!_state.getVar(7) && !split)
		return;
	// 0xFF tears a split down: it removes the callback, asks for the lower bank and resets
	// variable 11. Any other nonzero value reinstalls handler 0 every frame, which also restarts
	// its line counter.
	if (split == 0xFF) {
		if (_hINTHandler) {
			_state.setFlag(7, 1);
			setHINTHandler(-1);
		}
		_state.setVar(11, 0);
	} else if (split) {
		setHINTHandler(0);
	}
	// While a split runs the lower bank is copied every frame, because the callback wrote over
	// output colours 16-63 during the previous frame.
	const bool visible = _state.testFlag(7, 1) || (split && split != 0xFF);
	if (visible)
		std::copy(_workPal, _workPal + 64, _outPal);
	if (_state.testFlag(7, 2))
		std::copy(_workPal + 64, _workPal + kColors, _outPal + 64);
	// Both copy requests are used up here.
	_state.clearFlag(7, 3);
	if (_state.testFlag(7, 4)) {
		// Value 4 shows the lower bank white for one frame and raises value 1 again, so the next
		// frame restores the working colours.
		std::fill(_outPal, _outPal + 64, kWhite);
		_state.setFlag(7, 1);
		_state.clearFlag(7, 4);
		updateSystemPalette();
	} else if (visible) {
		updateSystemPalette();
	}
}

void SCDPalette::updateSystemPalette() {
	// While blocked nothing reaches the host, and the countdown armed by unblock makes up for it.
	if (!_blocked)
		writeColors(_outPal);
}

void SCDPalette::setHINTHandler(int index) {
	// Any negative index removes the handler.
	if (index >= (int)ARRAYSIZE(kHINTHandlers))
		error("%s(): Invalid HINT handler %d", "setHINTHandler", index);
	_hINTHandler = index < 0 ? nullptr : kHINTHandlers[index];
	_hINTLine = 0;
}

void SCDPalette::hINTCallback(Graphics::SegaRenderer *renderer) {
	// Does nothing unless a split is requested and a handler is installed.
	if (!_state.getVar(11) || !_hINTHandler)
		return;
	(this->*_hINTHandler)(renderer);
	updateSystemPalette();
	// The renderer gets the converted buffer, which stays black while blocked.
	renderer->setRenderColorTable(_colors, 0, 64);
}

void SCDPalette::hIntHandler_characterChatPortraitPalette(Graphics::SegaRenderer *renderer) {
	// The counter restarts each frame in update. When it reads 136, output colours 80-127 are
	// copied over 16-63, so the lines below the split use upper-bank colours, and the renderer's
	// raster callback is switched off.
	if (_hINTLine++ != kPortraitSplitLine)
		return;
	std::copy(_outPal + 80, _outPal + kColors, _outPal + 16);
	renderer->hINT_setCounter(0xFF);
	renderer->hINT_enable(false);
}

} // namespace Glimmark
