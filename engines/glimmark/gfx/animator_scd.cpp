#include "gfx/animator_scd.h"

#include "common/textconsole.h"
#include "graphics/sega_renderer.h"

#include "gamestate.h"
#include "gfx/palette.h"
#include "resources/util.h"
#include "sound/sound.h"

#include <algorithm>

namespace Glimmark {

namespace {

const uint32 kInstructionSize = 4;
const uint16 kNoInstruction = 0xFFFF;
/** More instructions in one run than any script shows frames after: the script loops without end. */
const uint32 kMaxInstructionsPerRun = 0x1000;

/** 16.16 values wrap as the console's registers do. */
int32 wrapAdd(int32 a, int32 b) {
	return (int32)((uint32)a + (uint32)b);
}

/** The big-endian word of operands d1 and d2. */
uint16 operandWord(const ResourcePointer &ins) {
	return (uint16)(ins[2] << 8 | ins[3]);
}

/** Fades of the tile-0 colour: build-up to colour 7 and dissolve back to 0. */
const uint8 kFadeOutList[] = {0x25, 0x00, 0xFF, 0xFF};
const uint8 kFadeInList[] = {0xA4, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x20, 0xFF, 0xFF};

} // namespace

void AnimObject::clear() {
	const uint8 keep = number;
	*this = AnimObject();
	number = keep;
}

Animator_SCD::Animator_SCD(const Graphics::PixelFormat *pxf, GraphicsEngine::GfxState &state, Palette *palette,
                           SoundEngine *sound, bool aspectRatioCorrection)
	: _state(state), _palette(palette), _sound(sound), _workBuffer(kWorkBufferSize, 0) {
	assert(pxf);
	_sr = std::make_unique<Graphics::SegaRenderer>(pxf);
	_sr->setResolution(GraphicsEngine::kScreenWidth, GraphicsEngine::kScreenHeight);
	if (aspectRatioCorrection)
		_sr->setAspectRatioCorrection(4.0 / 3.0, 2.145);
	_sr->setupWindowPlane(0, 0, 0, 0);
	for (int i = 0; i < kObjects; i++)
		_objects[i].number = (uint8)i;
}

Animator_SCD::~Animator_SCD() = default;

AnimObject &Animator_SCD::checkedObject(uint8 obj, const char *what) {
	if (obj >= kObjects)
		error("%s(): Invalid object %d", what, obj);
	return _objects[obj];
}

// Draw commands

bool Animator_SCD::enqueueDrawCommands(ResourcePointer &list) {
	for (DrawCommandSlot &slot : _drawCommands) {
		if (slot.command)
			continue;
		slot.command = list[0];
		slot.step = 0;
		slot.list = list;
		slot.position = 2;
		list += 2;
		return true;
	}
	return false;
}

void Animator_SCD::clearDrawCommands() {
	for (DrawCommandSlot &slot : _drawCommands)
		slot = DrawCommandSlot();
}

int Animator_SCD::busyDrawCommandSlots() const {
	int busy = 0;
	for (const DrawCommandSlot &slot : _drawCommands)
		busy += slot.command ? 1 : 0;
	return busy;
}

void Animator_SCD::enqueueFixedList(const uint8 *list, uint32 size) {
	ResourcePointer ptr(list, size, 0, 0, false);
	enqueueDrawCommands(ptr);
}

// Text buffer

void Animator_SCD::renderTextBuffer(uint16 first, uint8 count) {
	// Only the buffer's eight tile rows exist; rows past them are not uploaded.
	const uint32 row = first & 0x3F;
	const uint32 rows = count & 0x3F;
	const uint32 bufferRows = Animator::kTextBufferSize / 1024;
	if (row >= bufferRows)
		return;
	const uint32 length = std::min(rows, bufferRows - row) * 1024;
	if (length)
		_sr->loadToVRAM(getTextRenderBuffer() + row * 1024, (uint16)length, (uint16)(row * 1024));
}

// Objects

void Animator_SCD::setFrame(AnimObject &a, uint8 frame) {
	a.frame = a.block.makePtr(a.frameTable).getDataFromTable(frame);
	a.hasFrame = true;
}

ResourcePointer Animator_SCD::instructionAt(const AnimObject &a, uint16 index) const {
	ResourcePointer ins = a.script + (int)(index * kInstructionSize);
	// The whole instruction must lie in the script's image.
	(void)ins[kInstructionSize - 1];
	return ins;
}

void Animator_SCD::initAnimations(ResourcePointer &data, uint16 length, bool) {
	ResourcePointer in = data;
	const uint32 end = data.pos() + length;
	while (in.pos() < end) {
		const uint8 number = in[0];
		if (number >= kObjects)
			error("initAnimations(): Invalid object %d", number);
		AnimObject &a = _objects[number];
		a.clear();
		a.active = 1;
		a.block = data;
		a.stateFlags = in[1];
		a.x = (int32)((uint32)(int32)(int16)(in[2] << 8 | in[3]) << 16);
		a.y = (int32)((uint32)(int32)(int16)(in[4] << 8 | in[5]) << 16);
		a.frameTable = (uint32)in[6] << 24 | (uint32)in[7] << 16 | (uint32)in[8] << 8 | in[9];
		const int16 offset = (int16)(in[10] << 8 | in[11]);
		a.script = in + (12 + offset);
		a.instruction = kNoInstruction;
		ResourcePointer ins = instructionAt(a, 0);
		uint8 cmd = ins[0];
		if (cmd == 0xA1 || cmd == 0xA7) {
			a.palette = ins[1];
			cmd = instructionAt(a, 1)[0];
			if (cmd == 0xA1 || cmd == 0xA7)
				error("initAnimations(): Two palette instructions in a row");
		}
		if (cmd < 0x80)
			setFrame(a, cmd);
		in += 12;
	}
}

void Animator_SCD::linkAnimations(ResourcePointer &data, uint16 length) {
	for (uint16 i = 0; i + 1 < length; i += 2) {
		const uint8 p = data[i];
		const uint8 c = data[i + 1];
		if (p >= kObjects || c >= kObjects)
			error("linkAnimations(): Invalid link %d -> %d", p, c);
		_objects[c].parent = p;
		_objects[c].nextSibling = _objects[p].firstChild;
		_objects[p].firstChild = c;
	}
}

void Animator_SCD::clearAnimations(int keepProtected) {
	for (int i = 0; i < kObjects; i++) {
		AnimObject &a = _objects[i];
		if (!keepProtected || (i && a.active && !(a.controlFlags & AnimObject::kProtected)))
			a.clear();
	}
}

void Animator_SCD::updateAnimations() {
	for (AnimObject &a : _objects) {
		int16 n = (int16)_state.vmInfo.lateFrames;
		for (;;) {
			if (!a.active)
				break;
			if (a.stateFlags & AnimObject::kAudioWait) {
				if (_state.vmInfo.cdaTime < a.syncTarget)
					break;
				a.stateFlags &= ~AnimObject::kAudioWait;
			}
			if (a.stateFlags & AnimObject::kPaused)
				break;
			runScript(a);
			n = (int16)(n - 1);
			if (n < 0 || !a.catchUp)
				break;
		}
	}
	for (AnimObject &a : _objects) {
		if (!a.active)
			continue;
		const uint8 first = instructionAt(a, a.instruction == kNoInstruction ? 0 : a.instruction)[0];
		if (first < 0x80)
			setFrame(a, first);
		if (!(a.stateFlags & AnimObject::kPaused)) {
			a.x = wrapAdd(a.x, a.effSpeedX);
			a.y = wrapAdd(a.y, a.effSpeedY);
		}
	}
}

void Animator_SCD::runScript(AnimObject &a) {
	a.delay = (int16)(a.delay - 1);
	if (a.delay > 0) {
		if (instructionAt(a, a.instruction)[0] != 0x97)
			a.stateFlags &= ~AnimObject::kHidden;
		return;
	}
	int step = a.repeat ? 0 : 1;
	// A script that never shows a frame nor stops would hold the game for good.
	for (uint32 guard = 0; a.active; guard++) {
		if (guard > kMaxInstructionsPerRun) {
			warning("runAnimScript(): Object %d runs without end; stopped", a.number);
			a.clear();
			return;
		}
		a.instruction = (uint16)(a.instruction + step);
		a.stateFlags &= ~AnimObject::kHidden;
		const ResourcePointer ins = instructionAt(a, a.instruction);
		const uint8 first = ins[0];
		if (first < 0x80) {
			if (!ins[1])
				a.delay = (int16)operandWord(ins);
			else
				a.delay = (int16)Util::rngGetNumberFromRange(ins[2], (uint16)(ins[3] - ins[2]));
			return;
		}
		step = runOpcode(a, first, ins);
		if (step < 0)
			return;
	}
}

int Animator_SCD::runOpcode(AnimObject &a, uint8 opcode, const ResourcePointer &ins) {
	const uint8 d0 = ins[1];
	const uint8 d1 = ins[2];
	const uint8 d2 = ins[3];
	const uint16 word = operandWord(ins);
	switch (opcode) {
	case 0x80:
		a.clear();
		return -1;
	case 0x81:
		a.instruction = d0;
		return 0;
	case 0x83:
		if (!a.loopCounter)
			a.loopCounter = (uint8)Util::rngGetNumberFromRange(2, (uint16)(d1 - d0));
		if (a.loopCounter == d1) {
			a.loopCounter = 0;
			return 1;
		}
		a.loopCounter++;
		a.instruction = d2;
		return 0;
	case 0x82:
		if (a.loopCounter == d0) {
			a.loopCounter = 0;
			return 1;
		}
		a.loopCounter++;
		a.instruction = d2;
		return 0;
	case 0x84:
	case 0x85: {
		int32 &pos = opcode == 0x84 ? a.x : a.y;
		const int16 delta = (int16)((int16)word - (int16)(pos >> 16));
		pos = wrapAdd(pos, (int32)((uint32)(int32)delta << 16));
		a.delay = -1;
		groupOperation(a.number, opcode - 0x84, delta, false);
		return 1;
	}
	case 0x86:
	case 0x87: {
		const int32 speed = (int32)((uint32)word << 16 | (uint32)d0 << 8);
		(opcode == 0x86 ? a.speedX : a.speedY) = speed;
		applyGroupOperation(a, opcode - 0x84, 0);
		groupOperation(a.number, opcode - 0x84, 0, false);
		return 1;
	}
	case 0x88:
		if (!_state.getVar(2)) {
			ResourcePointer event = a.script + (int16)word;
			if (_palette)
				_palette->enqueueEvent(event);
			_state.setVar(3, 1);
		}
		return 1;
	case 0x89:
		if (_palette)
			_palette->clearEvents();
		return 1;
	case 0x8A: {
		ResourcePointer list = a.script + (int16)word;
		return enqueueDrawCommands(list) ? 1 : -1;
	}
	case 0x8B:
	case 0x9E:
	case 0xAA:
		return 1;
	case 0x8C:
	case 0x8D:
	case 0x8E:
	case 0x8F:
		// Plane scrolling belongs to the transition manager; without one the planes stay.
		return 1;
	case 0x90:
	case 0x91:
	case 0x92:
	case 0x93:
		groupOperation(a.number, 5, 0, true);
		return 1;
	case 0x94:
		groupOperation(checkedObject(d0, "anim_resumeAndUnsyncOther").number, 4, 0, true);
		return 1;
	case 0x95:
		checkedObject(d0, "anim_terminateOther").clear();
		return 1;
	case 0x96:
		checkedObject(d0, "anim_pauseAndHideOther").stateFlags = AnimObject::kPaused | AnimObject::kHidden;
		return 1;
	case 0x97:
		a.stateFlags |= AnimObject::kHidden;
		a.delay = (int16)(d0 ? Util::rngGetNumberFromRange(d1, (uint16)(d2 - d1)) : word);
		return -1;
	case 0x98:
		a.controlFlags |= AnimObject::kScriptSignal;
		return 1;
	case 0x99:
	case 0x9A:
		a.syncTarget = (uint32)d0 << 24 | (uint32)d1 << 16 | (uint32)d2 << 8;
		a.stateFlags |= AnimObject::kAudioWait;
		return 1;
	case 0x9B:
		a.controlFlags |= AnimObject::kProtected;
		_state.setVar(4, d0);
		return 1;
	case 0x9C:
		a.controlFlags |= AnimObject::kSpecial;
		_state.setVar(4, a.controlFlags);
		return 1;
	case 0x9D:
		if (_sound && !_sound->fmGetStatus()[SoundEngine::kFMEffectBlock])
			_sound->fmSendCommand(d0, 0, 2);
		return 1;
	case 0x9F:
		if (_sound && !_sound->pcmGetStatus()[SoundEngine::kPCMBlock] &&
		    !(_sound->pcmGetStatus()[SoundEngine::kPCMDevice] & 7))
			_sound->pcmSendCommand(d0, -1);
		return 1;
	case 0xA0:
	case 0xA1:
		a.drawFlags = word;
		return 1;
	case 0xA2:
		a.repeat = _state.getVar(8) ? 1 : 0;
		return a.repeat ? -1 : 1;
	case 0xA3:
		_state.setVar(5, 1);
		return 1;
	case 0xA4:
		_state.setFlag(1, 1);
		return 1;
	case 0xA5:
		enqueueFixedList(kFadeOutList, sizeof(kFadeOutList));
		return 1;
	case 0xA6:
		enqueueFixedList(kFadeInList, sizeof(kFadeInList));
		return 1;
	case 0xA7:
		a.palette = d0;
		return 1;
	case 0xA8:
		// Screen transitions belong to the transition manager; without one nothing changes.
		return 1;
	case 0xA9:
		a.repeat = (_sound && (_sound->pcmGetStatus()[SoundEngine::kPCMDevice] & 2)) ? 0 : 1;
		return a.repeat ? -1 : 1;
	case 0xAB:
		_state.setVar(11, d0);
		return 1;
	case 0xAC:
		a.catchUp = 1;
		return 1;
	case 0xAD:
		if (_sound)
			_sound->fmSendCommand(d0, 1, 1);
		return 1;
	case 0xAE:
		_state.setFlag(1, 2);
		return 1;
	case 0xAF:
		a.group = d0;
		return 1;
	default:
		error("%s(): Invalid opcode %d", "runAnimScript", opcode);
	}
}

// Groups

void Animator_SCD::applyGroupOperation(AnimObject &a, int op, int16 value) {
	switch (op) {
	case 0:
		a.x = wrapAdd(a.x, (int32)((uint32)(int32)value << 16));
		break;
	case 1:
		a.y = wrapAdd(a.y, (int32)((uint32)(int32)value << 16));
		break;
	case 2:
		a.effSpeedX = wrapAdd(a.speedX, a.parent ? _objects[a.parent].effSpeedX : 0);
		break;
	case 3:
		a.effSpeedY = wrapAdd(a.speedY, a.parent ? _objects[a.parent].effSpeedY : 0);
		break;
	case 4:
		a.stateFlags &= AnimObject::kHidden;
		break;
	case 5:
		a.stateFlags |= AnimObject::kPaused;
		break;
	case 6:
		a.stateFlags = AnimObject::kPaused | AnimObject::kHidden;
		a.controlFlags = 0;
		break;
	case 7:
		a.controlFlags = 0;
		a.stateFlags = 0;
		a.delay = -1;
		a.instruction = kNoInstruction;
		break;
	default:
		error("%s(): unhandled para %d", "anim_setGroupParameter", op);
	}
}

void Animator_SCD::groupOperation(uint8 obj, int op, int16 value, bool self) {
	if (self)
		applyGroupOperation(_objects[obj], op, value);
	// Depth first in child-list order; each object once, so links that form a ring end.
	bool visited[kObjects] = {};
	visited[obj] = true;
	uint8 stack[kObjects];
	int top = 0;
	uint16 next = _objects[obj].firstChild;
	while (true) {
		while (next && next < kObjects && !visited[next]) {
			visited[next] = true;
			applyGroupOperation(_objects[next], op, value);
			stack[top++] = (uint8)next;
			next = _objects[next].firstChild;
		}
		if (!top)
			break;
		next = _objects[stack[--top]].nextSibling;
	}
}

void Animator_SCD::setAnimGroupParameter(uint8 obj, int param, int32 value) {
	checkedObject(obj, "setAnimGroupParameter");
	if (param < 0 || param > 7)
		error("%s(): unhandled para %d", "anim_setGroupParameter", param);
	groupOperation(obj, param, (int16)value, true);
}

// Parameters

void Animator_SCD::setAnimParameter(uint8 obj, int param, int32 value) {
	AnimObject &a = checkedObject(obj, "setAnimParameter");
	const uint32 v = (uint32)value;
	const int32 fixed = (int32)(v << 16);
	switch (param) {
	case 0: a.active = value ? 1 : 0; break;
	case 1: a.blinkMask = (uint16)v; break;
	case 2: a.drawFlags = (uint16)v; break;
	case 3: a.x = fixed; break;
	case 4: a.y = fixed; break;
	case 5: a.speedX = fixed; break;
	case 6: a.speedY = fixed; break;
	case 7: a.palette = (uint8)v; break;
	case 8: a.freeWord = (uint16)v; break;
	case 9: a.tileAttribute = (uint16)v; break;
	case 10: a.group = (uint8)v; break;
	case 11: a.syncTarget = v; break;
	case 12: a.freeByte = (uint8)v; break;
	case 13: a.stateFlags = (uint8)v; break;
	case 14: a.catchUp = (uint8)v; break;
	case 15: a.loopCounter = (uint8)v; break;
	case 16: a.instruction = (uint16)v; break;
	case 17: a.delay = (int16)v; break;
	case 18: a.freeSigned = (int16)v; break;
	case 19: a.freeFlag = value ? 1 : 0; break;
	case 20: a.freeWords[0] = (uint16)v; break;
	case 21: a.freeWords[1] = (uint16)v; break;
	case 22: a.effSpeedX = fixed; break;
	case 23: a.effSpeedY = fixed; break;
	case 24: a.controlFlags = (uint8)v; break;
	case 25: a.repeat = (uint8)v; break;
	default: error("%s(): Unknown parameter %d", "setAnimParameter", param);
	}
}

int32 Animator_SCD::getAnimParameter(uint8 obj, int param) const {
	if (obj >= kObjects)
		error("getAnimParameter(): Invalid object %d", obj);
	const AnimObject &a = _objects[obj];
	switch (param) {
	case 0: return a.active;
	case 1: return a.blinkMask;
	case 2: return a.drawFlags;
	case 3: return a.x >> 16;
	case 4: return a.y >> 16;
	case 5: return a.speedX >> 16;
	case 6: return a.speedY >> 16;
	case 7: return a.palette;
	case 8: return a.freeWord;
	case 9: return a.tileAttribute;
	case 10: return a.group;
	case 11: return (int32)a.syncTarget;
	case 12: return a.freeByte;
	case 13: return a.stateFlags;
	case 14: return a.catchUp;
	case 15: return a.loopCounter;
	case 16: return a.instruction;
	case 17: return a.delay;
	case 18: return a.freeSigned;
	case 19: return a.freeFlag;
	case 20: return a.freeWords[0];
	case 21: return a.freeWords[1];
	case 22: return a.effSpeedX >> 16;
	case 23: return a.effSpeedY >> 16;
	case 24: return a.controlFlags;
	case 25: return a.repeat;
	default: error("%s(): Unknown parameter %d", "getAnimParameter", param);
	}
}

uint8 Animator_SCD::getAnimScriptByte(uint8 obj, uint16 offset) const {
	if (obj >= kObjects)
		error("getAnimScriptByte(): Invalid object %d", obj);
	const AnimObject &a = _objects[obj];
	if (!a.script.size())
		return 0;
	return a.script[offset];
}

void Animator_SCD::animCopySpec(uint8 src, uint8 dst) {
	if (src >= kObjects || dst >= kObjects)
		error("animCopySpec(): Invalid objects %d, %d", src, dst);
	const AnimObject &s = _objects[src];
	AnimObject &d = _objects[dst];
	d.palette = s.palette;
	d.frameTable = s.frameTable;
	d.delay = s.delay;
	d.block = s.block;
	d.script = s.script;
	d.frame = s.frame;
	d.hasFrame = s.hasFrame;
}

} // namespace Glimmark
