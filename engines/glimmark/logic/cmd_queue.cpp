/*
 * Runs a byte buffer of big-endian 16-bit command words and their operands, one frame at a time.
 * Producers append words with writeUInt16 or writeUInt32 and then call commit. run sends each
 * command word through the table that makeFunctions fills and passes the read position, so each
 * handler takes its own operands. _progress is kIdle between commands and 0 when a command starts;
 * a handler that must wait leaves it non-idle, so run returns and calls the same handler again on
 * the next call. Command 0 resets the queue and ends the batch.
 */
#include "logic/logic.h"

#include "common/str.h"
#include "common/textconsole.h"
#include "common/util.h"

#include "gamestate.h"
#include "gfx/graphics.h"
#include "gfx/text_scd.h"
#include "glimmark.h"
#include "resources/resource.h"
#include "saveload.h"
#include "sound/sound.h"
#include "translations/fantranslations.h"

namespace Glimmark {

// The buffer starts as kBufferSize zero bytes, so reading past the written words yields command 0.
CmdQueue::CmdQueue(GlimmarkEngine *engine) : _engine(engine), _buffer(kBufferSize, 0) {
	makeFunctions();
}

void CmdQueue::reset() {
	// A grown buffer shrinks back to kBufferSize and is zeroed, so the next batch again ends on
	// zero words.
	_buffer.assign(kBufferSize, 0);
	_readPos = _writePos = 0;
	_progress = kIdle;
	_pending = false;
}

void CmdQueue::writeUInt16(uint16 value) {
	// The queue grows rather than drop a word; a zero word always stays behind the last command.
	if (_writePos + 4 > _buffer.size())
		_buffer.resize(_buffer.size() * 2, 0);
	// Example: with 0x200 bytes and _writePos 0x1FC the word still fits, since 0x200 is not above
	// 0x200; the next write sees 0x202 and doubles the buffer to 0x400. Words appended while a
	// batch waits land where its end would have been read, so they join that batch.
	_buffer[_writePos++] = (byte)(value >> 8);
	_buffer[_writePos++] = (byte)value;
}

void CmdQueue::writeUInt32(uint32 value) {
	// The high word goes first, so the 32-bit value keeps big-endian byte order.
	writeUInt16((uint16)(value >> 16));
	writeUInt16((uint16)value);
}

std::vector<uint16> CmdQueue::words() const {
	std::vector<uint16> result;
	// Words that have already run stay in the buffer and are listed until reset.
	for (uint32 i = 0; i < _writePos; i += 2)
		result.push_back((uint16)(_buffer[i] << 8 | _buffer[i + 1]));
	return result;
}

uint16 CmdQueue::readUInt16(uint32 &pos) const {
	// A batch whose last operands are missing reads the zero words behind it.
	if (pos + 2 > _buffer.size())
		return 0;
	const uint16 value = (uint16)(_buffer[pos] << 8 | _buffer[pos + 1]);
	// pos moves on only after a read inside the buffer.
	pos += 2;
	return value;
}

uint32 CmdQueue::readUInt32(uint32 &pos) const {
	// The high word is read in its own statement, so it is always taken before the low word.
	const uint32 high = readUInt16(pos);
	return high << 16 | readUInt16(pos);
}

void CmdQueue::run(GameState &state) {
	// Nothing runs until commit has seen a written word.
	if (!_pending)
		return;
	// Handlers reach the game state through _state, which is set again on every call.
	_state = &state;
	// Every completed command moves the read position on, and zero words end
	// the buffer, so a batch always reaches its end.
	for (;;) {
		// A new word is read only after the previous command has finished; a waiting command keeps
		// _command, and handlers that have not yet consumed their operands find _readPos unmoved.
		if (_progress == kIdle) {
			_command = readUInt16(_readPos);
			_progress = 0;
		}
		// makeFunctions fills every slot below kNumCommands, so this only rejects words of
		// kNumCommands and above.
		if (_command >= _functions.size() || !_functions[_command])
			error("%s(): Invalid opcode %d", "run", _command);
		(this->*_functions[_command])(_readPos);
		// After command 0 the queue has been reset, so nothing behind it runs; a command still in
		// progress ends the frame here.
		if (_command == 0 || _progress != kIdle)
			return;
	}
}

void CmdQueue::makeFunctions() {
	// Slots 6 and 23 share m_idle, and 20 and 26 finish without effect, with 26 still consuming
	// one operand word.
	_functions.assign(kNumCommands, nullptr);
	_functions[0] = &CmdQueue::m_end;
	_functions[1] = &CmdQueue::m_initAnimations;
	_functions[2] = &CmdQueue::m_animPauseAll;
	_functions[3] = &CmdQueue::m_drawCommands;
	_functions[5] = &CmdQueue::m_printText;
	_functions[8] = &CmdQueue::m_displayDialog;
	_functions[17] = &CmdQueue::m_loadResource;
	_functions[24] = &CmdQueue::m_shooterSequenceRun;
	_functions[31] = &CmdQueue::m_shooterSequenceResetScore;
	_functions[18] = &CmdQueue::m_gfxStart;
	_functions[32] = &CmdQueue::m_gfxPostLoadProcess;
	_functions[34] = &CmdQueue::m_palOps;
	_functions[6] = &CmdQueue::m_idle;
	_functions[23] = &CmdQueue::m_idle;
	_functions[13] = &CmdQueue::m_chatWithPortraitAnim;
	_functions[21] = &CmdQueue::m_invItemCloseUp;
	_functions[4] = &CmdQueue::m_fmSfxBlock;
	_functions[7] = &CmdQueue::m_fmMusicStart;
	_functions[9] = &CmdQueue::m_animOps;
	_functions[10] = &CmdQueue::m_pcmWait;
	_functions[11] = &CmdQueue::m_cdaWait;
	_functions[12] = &CmdQueue::m_pcmSound;
	_functions[14] = &CmdQueue::m_cdaPlay;
	_functions[15] = &CmdQueue::m_gfxReset;
	_functions[16] = &CmdQueue::m_waitFrames;
	_functions[19] = &CmdQueue::m_fmMusicWait;
	_functions[20] = &CmdQueue::m_nop;
	_functions[22] = &CmdQueue::m_resetTextFields;
	_functions[25] = &CmdQueue::m_fmSfxWait;
	_functions[26] = &CmdQueue::m_nop2;
	_functions[27] = &CmdQueue::m_cdaSync;
	_functions[28] = &CmdQueue::m_fmSoundEffect;
	_functions[29] = &CmdQueue::m_pcmBlock;
	_functions[30] = &CmdQueue::m_saveGame;
	_functions[33] = &CmdQueue::m_waitForStartButton;
	_functions[35] = &CmdQueue::m_clearTextInputLine;
}

bool CmdQueue::countDown(uint16 limit) {
	// The first call of a command, at progress 0, arms the counter and returns false; later calls
	// decrement it. With limit 48 the 49th call returns true.
	if (_progress == 0) {
		_progress = 1;
		_counter = limit;
		return false;
	}
	return --_counter == 0;
}

// Reached on a written 0 word or on the zero padding behind the last command.
void CmdQueue::m_end(uint32 &) {
	reset();
}

ResourcePointer CmdQueue::resolve(uint32 address) const {
	// Module addresses are fatal while no module is loaded; lower addresses never need one.
	if (address < MemMapping::MEM_MODULE_LOCATION)
		return _engine->subcode()->makePtr(address);
	if (!_engine->module())
		error("%s(): No program module for address 0x%08x", "resolve", address);
	return _engine->module()->getPtr((int)address);
}

ResourcePointer CmdQueue::moduleGfxData(const char *caller) const {
	// caller only names the command in the error message.
	if (!_engine->module())
		error("%s(): No program module loaded", caller);
	return _engine->module()->getGfxData();
}

void CmdQueue::m_initAnimations(uint32 &pos) {
	static const int kRecordSize = 12;
	static const int kMaxRecords = 100;
	const ResourcePointer data = resolve(readUInt32(pos));
	int records = 0;
	// Counts 12-byte records until one starts with 0xFF. A terminator at offset 36 passes three
	// records and 36 bytes; at most 99 records fit before the error.
	while (data[records * kRecordSize] != 0xFF) {
		if (++records >= kMaxRecords)
			error("%s(): Error reading animation data", "m_initAnimations");
	}
	_engine->gfx()->initAnimations(data, (uint16)(records * kRecordSize), false);
	done();
}

void CmdQueue::m_animPauseAll(uint32 &) {
	// Setup runs only on the first frame, which also arms countDown, so the command lasts 49
	// frames in all.
	if (_progress == 0) {
		GraphicsEngine *gfx = _engine->gfx();
		gfx->reset(1);
		for (uint8 anim = 0; anim < 64; anim++)
			gfx->setAnimParameter(anim, 13, 1);
		gfx->enqueuePaletteEvent(_engine->subcode()->makePtr(MemMapping::MEM_RAWDATA_00));
	}
	if (countDown(48))
		done();
}

void CmdQueue::m_drawCommands(uint32 &pos) {
	_engine->gfx()->enqueueDrawCommands(resolve(readUInt32(pos)));
	done();
}

void CmdQueue::m_printText(uint32 &pos) {
	GraphicsEngine *gfx = _engine->gfx();
	// Waits without consuming the address; _progress stays 0, so run retries on the next frame.
	if (gfx->isTextInQueue())
		return;
	const uint32 address = readUInt32(pos);
	// The text is copied up to the end of its image, so the renderer never reads past it.
	const ResourcePointer text = resolve(address);
	// Example: a text that starts 10 bytes before the end of its image copies 10 bytes, even when
	// kMaxText is larger.
	const uint32 length = MIN<uint32>(text.size() - text.pos(), TextRenderer_SCD::kMaxText);
	std::vector<byte> copy(text(), text() + length);
	// Four 0xFF bytes follow the copy, also when the text was cut at kMaxText.
	copy.insert(copy.end(), 4, 0xFF);
	gfx->printText(_engine->translator()->process(address, copy.data()));
	done();
}

void CmdQueue::m_displayDialog(uint32 &pos) {
	// The operands are read into a copy, and pos advances only once the dialog reports completion,
	// so each frame reads the same two words again.
	uint32 p = pos;
	const uint16 arg1 = readUInt16(p);
	const uint16 arg2 = readUInt16(p);
	if (_engine->ui()->displayDialog(arg1, arg2, _state->input.pressedMapped)) {
		pos = p;
		done();
	}
}

void CmdQueue::m_loadResource(uint32 &pos) {
	// Three phases over at least three frames: stop CD audio, then read the operands and load,
	// then wait for the loader.
	switch (_progress) {
	case 0:
		_engine->sound()->cdaStop();
		_progress = 1;
		return;
	case 1:
		break;
	default:
		if (_engine->fio()->loadingCompleted())
			done();
		return;
	}
	const uint32 address = readUInt32(pos);
	const uint16 file = readUInt16(pos);
	// Set before loading, so the next frame polls loadingCompleted.
	_progress = 2;
	FIO *fio = _engine->fio();
	if (address == MemMapping::MEM_SCRIPT_LOCATION) {
		Script &script = _state->script;
		uint32 size = 0;
		script.data.reset(fio->fileData(file, &size));
		// size is kept only when data arrived; a failed load is fatal right after.
		script.size = script.data ? size : 0;
		if (!script.data)
			error("%s(): Unable to load script file %d", "m_loadResource", file);
		_engine->translator()->loadFile(file, FanTranslationHandler::kResourceScript);
		_engine->ui()->setScriptText(script.data.get(), script.size, script.textOffset);
	} else if (address == MemMapping::MEM_MODULE_LOCATION) {
		// The current module is cleared before loadModule runs for the new file.
		_engine->setModule(nullptr);
		_engine->setModule(fio->loadModule(file));
		if (!_engine->module() || !_engine->module()->data())
			error("%s(): Unable to load module file %d", "m_loadResource", file);
		_engine->translator()->loadFile(file, FanTranslationHandler::kResourceModule);
	} else {
		// Only the script and module locations are valid load targets.
		error("%s(): Unexpected target address 0x%08x", "m_loadResource", address);
	}
}

void CmdQueue::m_gfxStart(uint32 &pos) {
	// The operand selects a script within the module's graphics data.
	_engine->gfx()->runScript(moduleGfxData("m_gfxStart"), readUInt16(pos));
	done();
}

void CmdQueue::m_gfxPostLoadProcess(uint32 &pos) {
	GraphicsEngine *gfx = _engine->gfx();
	gfx->runScript(moduleGfxData("m_gfxPostLoadProcess"), readUInt16(pos));
	gfx->updateAnimations();
	gfx->postLoadProcess();
	done();
}

void CmdQueue::m_palOps(uint32 &pos) {
	_engine->gfx()->enqueuePaletteEvent(resolve(readUInt32(pos)));
	done();
}

// Commands no producer queues: they complete at once rather than stall the queue.
void CmdQueue::m_idle(uint32 &) {
	done();
}

void CmdQueue::m_chatWithPortraitAnim(uint32 &pos) {
	// The sound operand is read again on every frame and consumed only when the command ends.
	// Frame 1 starts the sound, frame 2 only waits, frame 3 decides, and when frame 3 sets var 3 a
	// fourth frame runs the portrait script.
	uint32 p = pos;
	const uint16 sound = readUInt16(p);
	GraphicsEngine *gfx = _engine->gfx();
	switch (_progress) {
	case 0:
		_engine->sound()->pcmInitSound(sound);
		_progress = 1;
		return;
	case 1:
		_progress = 2;
		return;
	default:
		break;
	}
	// A byte per sound in the subcode image; 0xFF runs no script.
	const uint8 portrait = _engine->subcode()->makePtr(MemMapping::MEM_RAWDATA_01)[sound];
	if (_progress == 2) {
		if (portrait != 0xFF)
			gfx->setVar(11, 1);
		// Var 11 nonzero, whether set just now or earlier, moves to phase 3; with portrait 0xFF
		// and var 11 zero the command ends here.
		if (gfx->getVar(11)) {
			gfx->setVar(3, 1);
			_progress = 3;
			return;
		}
	} else if (portrait != 0xFF) {
		// In phase 3 the portrait byte is the script number.
		gfx->runScript(moduleGfxData("m_chatWithPortraitAnim"), portrait);
	}
	pos = p;
	done();
}

void CmdQueue::m_invItemCloseUp(uint32 &pos) {
	GraphicsEngine *gfx = _engine->gfx();
	// While var 8 is nonzero nothing is read and the command waits.
	if (gfx->getVar(8))
		return;
	const uint16 script = readUInt16(pos);
	const uint16 item = readUInt16(pos);
	const ResourcePointer &subcode = *_engine->subcode();
	gfx->runScript(subcode.makePtr(MemMapping::MEM_RAWDATA_03), script);
	// Four bytes per item: item 2 reads its two signed words at offsets 8 and 10.
	const ResourcePointer offsets = subcode.makePtr(MemMapping::MEM_RAWDATA_02) + 4 * item;
	gfx->setAnimParameter(1, 3, offsets.readSINT16());
	gfx->setAnimParameter(1, 4, (offsets + 2).readSINT16());
	done();
}

void CmdQueue::m_fmSfxBlock(uint32 &) {
	_engine->sound()->fmGetStatus()[SoundEngine::kFMEffectBlock] = 1;
	done();
}

void CmdQueue::m_fmMusicStart(uint32 &pos) {
	// Only the low byte of the operand is sent.
	_engine->sound()->fmSendCommand(readUInt16(pos) & 0xFF, 1, 1);
	done();
}

void CmdQueue::m_animOps(uint32 &pos) {
	// The operands are read again on every frame until the command ends, because sub 3 can wait.
	uint32 p = pos;
	const uint16 sub = readUInt16(p);
	const uint8 anim = (uint8)readUInt16(p);
	GraphicsEngine *gfx = _engine->gfx();
	switch (sub) {
	case 0:
	case 1:
	case 2:
		// Subs 0, 1 and 2 clear group parameters 4, 5 and 6.
		gfx->setAnimGroupParameter(anim, 4 + sub, 0);
		break;
	case 3:
		// Waits until the animation has stopped or has raised its signal flag.
		if (gfx->getAnimParameter(anim, 0) != 0) {
			if (!gfx->testAnimParameterFlags(anim, 24, 2))
				return;
			// The flag is cleared once seen, so the next wait needs it raised again.
			gfx->clearAnimParameterFlags(anim, 24, 2);
		}
		break;
	case 4:
		gfx->setAnimParameter(anim, 24, 0xFF);
		break;
	case 5:
		gfx->setAnimGroupParameter(anim, 7, 0);
		break;
	default:
		error("%s(): Unknown command %d", "m_animOps", sub);
	}
	pos = p;
	done();
}

void CmdQueue::m_pcmWait(uint32 &) {
	// Phase 2 is reached through silence or the timeout, and ends the command on the following
	// call.
	if (_progress >= 2) {
		done();
		return;
	}
	// Arms on the first call and reaches zero on call 3600; the command then ends on call 3601.
	if (countDown(3599)) {
		_progress = 2;
		return;
	}
	// Silence means the low four bits of the device status are zero; this check runs even on the
	// arming call.
	if (!(_engine->sound()->pcmGetStatus()[SoundEngine::kPCMDevice] & 0x0F))
		_progress++;
}

void CmdQueue::m_cdaWait(uint32 &) {
	if (!_engine->sound()->cdaIsPlaying())
		done();
}

void CmdQueue::m_pcmSound(uint32 &pos) {
	const uint16 sound = readUInt16(pos);
	SoundEngine *snd = _engine->sound();
	const uint8 *status = snd->pcmGetStatus();
	// The sound is dropped when blocked or when the low three device bits are set, and the command
	// completes either way.
	if (!status[SoundEngine::kPCMBlock] && !(status[SoundEngine::kPCMDevice] & 7))
		snd->pcmSendCommand(sound, -1);
	done();
}

void CmdQueue::m_cdaPlay(uint32 &pos) {
	// Starts the track once, then waits until playback is reported as running, not until it ends.
	if (_progress == 0) {
		_engine->sound()->cdaPlay(readUInt16(pos));
		_progress = 1;
	} else if (_engine->sound()->cdaIsPlaying()) {
		done();
	}
}

void CmdQueue::m_gfxReset(uint32 &) {
	GraphicsEngine *gfx = _engine->gfx();
	// Each frame without busy(2) repeats reset(2); once busy(2) holds, reset(4) follows and the
	// command ends.
	if (gfx->busy(2)) {
		gfx->reset(4);
		done();
	} else {
		gfx->reset(2);
	}
}

void CmdQueue::m_waitFrames(uint32 &pos) {
	uint32 p = pos;
	const uint16 frames = readUInt16(p);
	// _counter counts calls from 1. With frames 3 the calls give 1, 2 and 3, and the third ends
	// the command; frames 0 only matches after the counter wraps from 0xFFFF to 0.
	_counter = _progress == 0 ? 1 : (uint16)(_counter + 1);
	_progress = 1;
	if (_counter == frames) {
		_counter = 0;
		pos = p;
		done();
	}
}

void CmdQueue::fmWait(uint16 limit, int statusByte) {
	// Ends as soon as the status byte is zero, which can happen on the first call, and otherwise
	// after limit + 1 calls, for example 2700 for 2699.
	if (countDown(limit) || !_engine->sound()->fmGetStatus()[statusByte])
		done();
}

void CmdQueue::m_fmMusicWait(uint32 &) {
	fmWait(2699, SoundEngine::kFMMusic);
}

void CmdQueue::m_shooterSequenceRun(uint32 &) {
	// Light-gun use and input go to the sequence every frame; the result is stored in
	// actionSeqActive, and zero ends the command.
	const int16 active = _engine->actionSeq()->run(_state->config.lightGunUsage != 0, _state->input);
	_state->actionSeqActive = active;
	if (!active)
		done();
}

void CmdQueue::m_shooterSequenceResetScore(uint32 &) {
	// Repeats on every frame while resetScore returns true.
	if (!_engine->actionSeq()->resetScore())
		done();
}

void CmdQueue::m_fmSfxWait(uint32 &) {
	fmWait(599, SoundEngine::kFMEffect);
}

void CmdQueue::m_nop(uint32 &) {
	done();
}

void CmdQueue::m_resetTextFields(uint32 &) {
	_engine->gfx()->resetTextFields();
	done();
}

void CmdQueue::m_nop2(uint32 &pos) {
	// Consumes and ignores one operand word.
	readUInt16(pos);
	done();
}

void CmdQueue::m_cdaSync(uint32 &pos) {
	uint32 p = pos;
	// The low bytes of three words become bits 31-24, 23-16 and 15-8, so operands 1, 2 and 3 give
	// 0x01020300. The words are read again each frame until CD time reaches that value.
	uint32 time = (uint32)(readUInt16(p) & 0xFF) << 24;
	time |= (uint32)(readUInt16(p) & 0xFF) << 16;
	time |= (uint32)(readUInt16(p) & 0xFF) << 8;
	if (time <= _engine->sound()->cdaGetTime()) {
		pos = p;
		done();
	}
}

void CmdQueue::m_fmSoundEffect(uint32 &pos) {
	_engine->sound()->fmSendCommand(readUInt16(pos) & 0xFF, 0, 2);
	done();
}

void CmdQueue::m_pcmBlock(uint32 &pos) {
	// The low byte becomes the block flag that m_pcmSound checks.
	_engine->sound()->pcmGetStatus()[SoundEngine::kPCMBlock] = (uint8)readUInt16(pos);
	done();
}

void CmdQueue::m_saveGame(uint32 &pos) {
	const uint16 slot = readUInt16(pos);
	// Slot 3 is saved under the name GLIMMARK_03.
	_engine->saveLoad()->requestSave(slot, Common::String::format("GLIMMARK_%02d", slot), true);
	done();
}

void CmdQueue::m_waitForStartButton(uint32 &) {
	// Waits for bit 7 of input.pressed.
	if (_state->input.pressed & 0x80)
		done();
}

void CmdQueue::m_clearTextInputLine(uint32 &) {
	_engine->gfx()->clearTextInputLine();
	done();
}

} // namespace Glimmark
