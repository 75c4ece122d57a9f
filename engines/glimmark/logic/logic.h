#ifndef GLIMMARK_LOGIC_H
#define GLIMMARK_LOGIC_H

// The game logic as the engine core sees it: the script engine, the command
// queue, the interface, input and the action sequences. Each class offers
// the calls the frame loop, the state machines, the memory-access handler
// and the save manager make; the game's own behaviour behind them grows with
// the logic.

#include "common/types.h"

#include "logic/actionseq.h"
#include "ui/ui.h"

#include <vector>

namespace Common {
class SeekableReadStream;
class WriteStream;
} // namespace Common

namespace Glimmark {

class GlimmarkEngine;
class ResourcePointer;
struct GameState;
struct InputState;
struct Script;

/** The command words that the main state machine queues. */
enum CmdNumber : uint16 {
	kCmdInitAnimations = 1,
	kCmdAnimPauseAll = 2,
	kCmdDrawCommands = 3,
	kCmdFmSfxBlock = 4,
	kCmdPrintText = 5,
	kCmdFmMusicStart = 7,
	kCmdDisplayDialog = 8,
	kCmdAnimOps = 9,
	kCmdPcmWait = 10,
	kCmdCdaWait = 11,
	kCmdPcmSound = 12,
	kCmdChatWithPortraitAnim = 13,
	kCmdCdaPlay = 14,
	kCmdGfxReset = 15,
	kCmdWaitFrames = 16,
	kCmdLoadResource = 17,
	kCmdGfxStart = 18,
	kCmdFmMusicWait = 19,
	kCmdInvItemCloseUp = 21,
	kCmdResetTextFields = 22,
	kCmdShooterSequenceRun = 24,
	kCmdFmSfxWait = 25,
	kCmdCdaSync = 27,
	kCmdFmSoundEffect = 28,
	kCmdPcmBlock = 29,
	kCmdSaveGame = 30,
	kCmdShooterSequenceResetScore = 31,
	kCmdGfxPostLoadProcess = 32,
	kCmdWaitForStartButton = 33,
	kCmdPalOps = 34,
	kCmdClearTextInputLine = 35
};

/**
 * 16-bit commands with their operands, appended during a frame and run by the
 * frame loop. A command that needs time stays current across frames; nothing
 * behind it runs before it completes.
 */
class CmdQueue {
public:
	static constexpr uint32 kBufferSize = 0x200;
	static constexpr int kNumCommands = 36;
	static constexpr uint16 kIdle = 0xFFFF;

	explicit CmdQueue(GlimmarkEngine *engine);

	void reset();
	/** Appends a word; the queue grows as needed. */
	void writeUInt16(uint16 value);
	void writeUInt32(uint32 value);
	/** A producer has finished appending: pending when anything was written. */
	void commit() { _pending = _writePos != 0; }
	bool pending() const { return _pending; }
	/** Runs commands until one waits or the batch ends. */
	void run(GameState &state);
	/** Fills the procedure table. */
	void makeFunctions();

	/** The words appended since the last reset, for inspection. */
	std::vector<uint16> words() const;
	uint16 progress() const { return _progress; }

private:
	using Procedure = void (CmdQueue::*)(uint32 &pos);

	uint16 readUInt16(uint32 &pos) const;
	uint32 readUInt32(uint32 &pos) const;
	void done() { _progress = kIdle; }
	/** Counts down a wait begun with `limit`; true on the call that reaches 0. */
	bool countDown(uint16 limit);

	/** The image an address operand points into: the program module from its address on, else the subcode image. */
	ResourcePointer resolve(uint32 address) const;
	ResourcePointer moduleGfxData(const char *caller) const;

	void m_end(uint32 &pos);
	void m_initAnimations(uint32 &pos);
	void m_animPauseAll(uint32 &pos);
	void m_drawCommands(uint32 &pos);
	void m_printText(uint32 &pos);
	void m_displayDialog(uint32 &pos);
	void m_loadResource(uint32 &pos);
	void m_shooterSequenceRun(uint32 &pos);
	void m_shooterSequenceResetScore(uint32 &pos);
	void m_gfxStart(uint32 &pos);
	void m_gfxPostLoadProcess(uint32 &pos);
	void m_palOps(uint32 &pos);
	void m_idle(uint32 &pos);
	void m_chatWithPortraitAnim(uint32 &pos);
	void m_invItemCloseUp(uint32 &pos);
	void m_fmSfxBlock(uint32 &pos);
	void m_fmMusicStart(uint32 &pos);
	void m_animOps(uint32 &pos);
	void m_pcmWait(uint32 &pos);
	void m_cdaWait(uint32 &pos);
	void m_pcmSound(uint32 &pos);
	void m_cdaPlay(uint32 &pos);
	void m_gfxReset(uint32 &pos);
	void m_waitFrames(uint32 &pos);
	void m_fmMusicWait(uint32 &pos);
	void m_nop(uint32 &pos);
	void m_resetTextFields(uint32 &pos);
	void m_fmSfxWait(uint32 &pos);
	void m_nop2(uint32 &pos);
	void m_cdaSync(uint32 &pos);
	void m_fmSoundEffect(uint32 &pos);
	void m_pcmBlock(uint32 &pos);
	void m_saveGame(uint32 &pos);
	void m_waitForStartButton(uint32 &pos);
	void m_clearTextInputLine(uint32 &pos);
	void fmWait(uint16 limit, int statusByte);

	GlimmarkEngine *_engine;
	std::vector<byte> _buffer;
	uint32 _readPos = 0;
	uint32 _writePos = 0;
	uint16 _command = 0;
	uint16 _progress = kIdle;
	uint16 _counter = 0;
	bool _pending = false;
	GameState *_state = nullptr;
	std::vector<Procedure> _functions;
};

} // namespace Glimmark

#endif
