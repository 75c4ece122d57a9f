#ifndef GLIMMARK_SCRIPT_H
#define GLIMMARK_SCRIPT_H

#include "common/types.h"

#include "resources/resource.h"

#include <initializer_list>
#include <vector>

namespace Common {
class SeekableReadStream;
class WriteStream;
} // namespace Common

namespace Glimmark {

struct Script;
class ActionSequenceHandler;
class CmdQueue;
class MemAccessHandler;
class UI;

/**
 * The instruction format of the game's byte-code script: the operand-type
 * table read from the subcode image, the operand and skip cursors, operand
 * decoding, skipping whole instructions and the function-op lists.
 */
class ScriptEngine {
public:
	static const int kOpcodes = 75;
	/** Nesting of instructions beyond which a script is taken to loop. */
	static const int kMaxNesting = 256;
	/** Instructions one pass may run before the script is taken to loop. */
	static const uint32 kMaxPassInstructions = 100000;

	typedef void (ScriptEngine::*Handler)();
	struct ScriptEngineOpcode {
		uint8 type0 = 0, type1 = 0, type2 = 0;
		Handler handler = nullptr;
	};

	/** Reads the operand types of the 75 opcodes from the subcode image. */
	explicit ScriptEngine(const ResourcePointer &subcode);
	virtual ~ScriptEngine() = default;

	/** One pass: the instruction at the script's position with everything nested in it. */
	void run(Script &script);
	/** The script the cursors read, without running anything. */
	void setScript(Script &script) { _script = &script; }
	void runOpcode();
	/** Reads one operand of `type` at the operand cursor into `value`. */
	void runOpcodeOrReadVar(uint16 type, uint16 &value);
	/** Moves the skip cursor past the instruction at it. */
	void jump();
	void skipOnFlag8();
	void getOpcodeProperties(uint16 &type0, uint16 &type1, uint16 &type2);
	uint8 countFunctionOps();
	void seekToFunctionOp(int count);

	static const uint32 kFlagAreaSize = 0x160;
	static const uint32 kArrayAreaSize = 256;
	static const int kArrays = 6;
	/** The six arrays. */
	enum ScriptArray {
		kSentenceBases = 0, ///< levels of the sentence; the last is the base it is never trimmed below
		kOffers = 1,        ///< verbs offered during a pass
		kSentence = 2,      ///< the verbs chosen so far, one per level
		kSubScripts = 3,    ///< pairs of script file and return position
		kHistory = 4,       ///< the positions left by the last commits, oldest first
		kSubroutines = 5    ///< positions saved by subroutine calls
	};

	/** The flag field a selector names: bit offset in bits 15-4, width - 1 in bits 3-0. */
	uint16 getFlags(uint16 selector) const;
	void setFlags(uint16 selector, uint32 value);

	bool getArrayEntry(int arrNo, uint8 index, uint16 &value) const;
	bool getArrayLastEntry(int arrNo, uint16 &value) const;
	bool popArrayLastEntry(int arrNo, uint16 &value);
	bool setArrayLastEntry(int arrNo, uint16 value);
	uint8 arrayCount(int arrNo) const;
	const uint8 *flagArea() const { return _flags; }
	const uint8 *arrayArea() const { return _arrayArea; }
	/** The interface whose verb menu the pass cycle answers through. */
	void setUI(UI *ui) { _ui = ui; }
	/** The queue that the pass's commands go to. */
	void setQueue(CmdQueue *queue) { _queue = queue; }
	/** The action sequences and the console RAM words that the system operations reach. */
	void connect(ActionSequenceHandler *actionSeq, MemAccessHandler *memHandler);
	/** Whether an action of the running pass takes effect. */
	bool isActionEnabled() const;
	/** Ends a pass: commits a pending position; true when verbs are offered. */
	bool postProcess(Script &script);
	/** Applies the verb menu's answer to the chosen sentence. */
	void processInput();
	void saveState(Common::WriteStream &out, const Script &script, uint16 flags) const;
	bool loadState(Common::SeekableReadStream &in, Script &script, uint16 flags);

	/** Installs the handler of opcode `op`. */
	void setHandler(uint8 op, Handler handler);

	uint32 pos() const { return _pos; }
	uint32 skipPos() const { return _skipPos; }
	void setPos(uint32 pos) { _pos = pos; }
	void setSkipPos(uint32 pos) { _skipPos = pos; }
	uint16 opResult() const { return _opResult; }
	const ScriptEngineOpcode &opcode(uint8 op) const { return _opcodes[op]; }

protected:
	uint8 getOpcode(uint32 at) const;
	/** The big-endian word at `at`; `who` names the reader in the bounds error. */
	uint16 readWord(uint32 at, const char *who) const;
	bool isJump(uint8 op) const { return _opcodes[op].type1 >= 8 || _opcodes[op].type2 >= 8; }
	static bool isFunctionOp(uint8 op) { return op >= 30 && op <= 39; }
	/** The repeat weight of the function op at the skip cursor. */
	uint16 functionOpWeight(uint8 op) const;
	/** Past the function op at the skip cursor; `who` names the reader of its target. */
	void stepOverFunctionOp(uint8 op, const char *who, bool byType);

	Script *_script = nullptr;
	UI *_ui = nullptr;
	CmdQueue *_queue = nullptr;
	ActionSequenceHandler *_actionSeq = nullptr;
	MemAccessHandler *_memHandler = nullptr;
	uint32 _pos = 0;
	uint32 _skipPos = 0;
	uint16 _opResult = 0;
	int _nesting = 0;
	/** Instructions the running pass may still run. */
	uint32 _runBudget = kMaxPassInstructions;
	int _skipNesting = 0;
	/** Instructions a skip may still visit. */
	uint32 _skipBudget = 0;
	std::vector<ScriptEngineOpcode> _opcodes;
	/** The flag area, and a spare zero byte behind it that the last selectors' windows reach. */
	uint8 _flags[kFlagAreaSize + 1] = {};
	uint8 _arrayArea[kArrayAreaSize] = {};

	// The opcodes that compute values, steer the pass and change flags.
	void o_evalAdd();
	void o_evalAnd();
	void o_evalOr();
	void o_evalEquals();
	void o_evalLess();
	void o_evalLessOrEqual();
	void o_evalGreater();
	void o_evalGreaterOrEqual();
	void o_evalTrue();
	void o_getPrevPosition();
	void o_checkSubRecurseState();
	void o_start();
	void o_doIf();
	void o_doEitherOr();
	void o_condExec();
	void o_runFunction();
	void o_sequentialSwitch();
	void o_randomSwitch();
	void o_setResult();
	void o_setFlags();
	void o_clearFlags();
	void o_incrCounter();
	void o_break();
	void o_runSubScript();
	void o_returnFromSubScript();
	void o_callSubroutine();
	void o_verbOps();
	void o_sentenceRecurseBegin();
	void o_sentenceRecurseEnd();
	void o_nop() {}

	// The opcodes that queue commands and reach the rest of the engine.
	void o_animOps();
	void o_chatWithPortraitAnim();
	void o_pcmSound();
	void o_fmMusicStart();
	void o_cdaPlay();
	void o_fmSoundEffect();
	void o_waitFrames();
	void o_animWait();
	void o_pcmSoundWait();
	void o_fmMusicWait();
	void o_cdaWait();
	void o_fmSfxWait();
	void o_displayDialog();
	void o_loadModuleAndStartGfx();
	void o_sysOps();

private:
	void installHandlers();
	/** Reads the first operand, and the second when `two`, of the evaluating opcode at the cursor. */
	void evalOperands(uint16 &a, uint16 &b, bool two);
	void evalBinary(uint16 (*op)(uint16 a, uint16 b));
	/** The word at `offset` from the instruction at the cursor. */
	uint16 operandWord(uint32 offset, const char *who) const { return readWord(_pos + offset, who); }
	/** Appends words to the queue. */
	void queue(std::initializer_list<uint16> words);
	/** Appends `cmd` and the word at offset 1, when actions are enabled. */
	void queueWithWord(uint16 cmd, const char *who);
	/** Appends `cmd` alone, when actions are enabled. */
	void queueOnly(uint16 cmd);
	/** Whether the opcode at the cursor has the operand layout with an embedded instruction. */
	bool longForm() const;
	/** The position, script file and history that the game's own save resumes at. */
	void recordSavePoint();
	/** Queues a load of script file `file`. */
	void queueScriptLoad(uint16 file);
	/** Where array `arrNo` starts in the array area. */
	uint32 arrayStart(int arrNo) const;
	void setArrayCount(int arrNo, uint8 count);
	/** The base below which the chosen sentence is kept: the last sentence level, or 0. */
	uint16 sentenceBase() const;
	uint16 readArrayEntry(int arrNo, int index) const;
	void writeArrayEntry(int arrNo, int index, uint16 value);
};

} // namespace Glimmark

#endif
