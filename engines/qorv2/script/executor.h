#ifndef QORV2_SCRIPT_EXECUTOR_H
#define QORV2_SCRIPT_EXECUTOR_H

// The byte-code executor: it runs the scene script and the object scripts in
// passes, decodes operands, keeps the script variables and suspends a pass
// while a handler waits for the game.

#include "common/array.h"
#include "common/memstream.h"
#include "common/rect.h"
#include "common/str.h"
#include "common/types.h"

namespace Qorv2 {

class Character;
class GameObject;
class Qorv2Engine;
class View1;

namespace Script {

enum MouseMode : uint32 {
	kMouseTalk = 0x13,
	kMouseLook = 0x14,
	kMouseUse = 0x15,
	kMouseWalk = 0x16,
	kMouseUseInventory = 0x17,
	kMousePanelUse = 0x18,
	kMousePanelCursor = 0x19,
	kMouseDisabled = 0x1A
};

/** What a handler asks of the fetch loop. */
enum OpcodeResult {
	kContinue = 0,        ///< go on with the next instruction
	kReturn = 1,          ///< back to the pass loop; the instruction's text lines are dropped
	kWait = 2,            ///< the pass waits; the text lines stay
	kReturnNoCleanup = 3  ///< back to the pass loop; the handler has dealt with the text lines
};

/** Script error codes raised by the executor itself. */
enum ScriptErrorCode : uint16 {
	kErrorLoadFailed = 0x01,
	kErrorNotAnObject = 0x02,
	kErrorSceneNumber = 0x03,
	kErrorTransitionMode = 0x04,
	kErrorSpeechSide = 0x05,
	kErrorNoPortrait = 0x06,
	kErrorNoHandler = 0x07,
	kErrorAnimation = 0x08,
	kErrorAnimationStep = 0x09,
	kErrorPathfindingArea = 0x0D,
	kErrorTooManyChoices = 0x0E,
	kErrorAnimSlot = 0x10,
	kErrorSkippableOpen = 0x11,
	kErrorFrameOffset = 0x12,
	kErrorLoadSlot = 0x13,
	kErrorStandingFacing = 0x14,
	kErrorMoveBlocked = 0x15,
	kErrorNotAVariable = 0x16,
	kErrorNoSuchObject = 0x19,
	kErrorVariableRange = 0x1A,
	kErrorHotspot = 0x1E,
	kErrorWalkWait = 0x1F,
	kErrorLabelMissing = 0x20,
	kErrorNoOverlayFont = 0x21,
	kErrorOverlayFull = 0x22,
	kErrorOverlayType = 0x23,
	kErrorOverlayTooLong = 0x24,
	kErrorFadeSpeed = 0x26,
	kErrorMusicSlot = 0x27,
	kErrorMusicSlotBusy = 0x28,
	kErrorHudButton = 0x2B,
	kErrorHudFrame = 0x2C,
	kErrorSpecialSlot = 0x2E,
	kErrorVolume = 0x30,
	kErrorAltSlot = 0x31,
	kErrorAltSlotEmpty = 0x32,
	kErrorDeltaSfxFull = 0x33,
	kErrorRunaway = 0x3F ///< a pass ran past its instruction budget
};

class ScriptExecutor;

} // namespace Script

struct BackgroundAnimationBlob;

namespace Script {

/** One row of an opcode table; row 0 is empty. */
struct OpcodeEntry {
	const char *name;
	int (ScriptExecutor::*handler)();
};

extern const OpcodeEntry kV1OpcodeTable[];
extern const uint kV1OpcodeTableSize;
extern const OpcodeEntry kV2OpcodeTable[];
extern const uint kV2OpcodeTableSize;

/** A length-prefixed file name (first byte L, 0 < L < its length) becomes the L bytes after it. */
Common::String normalizeFileName(const Common::String &name);
/** `name` without the first audio extension it ends in (".wav", ".ogg", ".mp3", ".flac", ".fla", ".m4a"). */
Common::String stripAudioExtension(const Common::String &name);
/** Lines joined with one space between them. */
Common::String joinTtsLines(const Common::Array<Common::String> &lines);

/** The script context a script-opened inventory resumes. */
struct ScriptResumePoint {
	uint32 position = 0;
	uint32 end = 0;
	uint16 owner = 0;
};

/** The view's record of the last click. */
struct InputWords {
	uint16 word = 0;
	int16 x = 0;
	int16 y = 0;
	byte a = 0;
	byte b = 0;
};

/** A script variable: its value is a + 65536 * b. */
struct ScriptVariable {
	uint16 a = 0;
	uint16 b = 0;
};

class ScriptExecutor {
public:
	static constexpr uint kVariableCount = 2048;
	static constexpr uint16 kMaxObjects = 512;
	/** Instructions one pass may run before it is taken for an endless loop. */
	static constexpr uint32 kDefaultInstructionBudget = 1u << 22;
	/** Scene-entry passes that may run inside one another (scene changes made while a scene is entered). */
	static constexpr uint kMaxNestedScenePasses = 16;

	enum State : uint32 { kIdle = 0, kRunning = 1, kWaiting = 2 };

	static ScriptExecutor &instance();
	static void destroy();

	ScriptExecutor();
	~ScriptExecutor();
	ScriptExecutor(const ScriptExecutor &) = delete;
	ScriptExecutor &operator=(const ScriptExecutor &) = delete;

	/** The engine the handlers act on (null in the tests of the bare machine). */
	void setEngine(Qorv2Engine *engine) { _engine = engine; }
	Qorv2Engine *engine() const { return _engine; }

	// ---- tables and scripts ------------------------------------------------
	void setOpcodeTable(const OpcodeEntry *table, uint count);
	const OpcodeEntry *opcodeTable() const { return _opcodeTable; }
	uint opcodeTableSize() const { return _opcodeCount; }
	/** Generation-2 scripts: 5-byte value operands, the 110-row table. */
	bool isGeneration2() const { return _opcodeTable == kV2OpcodeTable; }

	/** Makes `script` the current script; the caller keeps ownership. */
	void setScript(Common::MemoryReadStream *script);
	Common::MemoryReadStream *script() const { return _script; }
	/** Deletes the current stream when it is an object's; no script is then current. */
	void releaseObjectStream();
	void setInstructionBudget(uint32 budget) { _instructionBudget = budget; }

	// ---- passes ------------------------------------------------------------
	void run(bool restart);
	void step();
	int executeOpcodes();
	bool loadNextScript();
	void tick();
	void runSceneEntryScriptPasses();
	void beginSceneEntryInitPass();
	void finishSceneEntryRepeatPass(bool skipRest);
	void runSceneScriptPass(bool initPass, bool repeatPass);
	bool isScriptWaitDeferred() const;
	/** A wait of run's guard is pending. */
	bool isWaitPending() const;
	void endFrameWait();
	uint32 getScriptPosition() const;
	uint32 getScriptEndPosition() const { return _scriptEnd; }
	uint32 state() const { return _executorState; }
	bool scriptIsExecuting() const { return _scriptIsExecuting; }
	void enterBlockingWaitCursor();

	// ---- script context ----------------------------------------------------
	uint32 effectiveScriptEnd() const;
	void clampScriptEndToStream();
	void syncScriptIsExecutingFlag();
	void setCurrentSceneScriptAt(uint32 position);
	/** Makes the context that a save stores consistent (the save then stores position, end and owner). */
	void prepareScriptStateForSave();
	/** Puts back a saved context; a context that no longer fits leaves the executor idle with a warning. */
	void restoreScriptExecutionAfterLoad(bool executing, uint16 owner, uint16 position, uint16 end);
	/** Records where the script stands when it opens the inventory. */
	void saveOpenInventoryScriptContext();
	/** Puts that script back, waiting, after the inventory panel closed. */
	void restoreOpenInventoryScriptContext();
	void saveWalkRuntime(const Character *character, GameObject *object) const;
	void restoreWalkRuntime(Character *character, const GameObject *object);
	void clearStoredWalkRuntime(GameObject *object);
	void seedMoveToPositionState(GameObject *object, Character *character, const Common::Point &target,
	                             uint16 verticalTarget);
	void debugLogActorWalkState(const char *tag);
	void clearScriptUiWaitState();

	// ---- errors ------------------------------------------------------------
	/** Records `code` as the pass's error and warns, unless an error is already recorded. */
	void setScriptError(uint16 code);
	void clearScriptError() { _scriptError = 0; }
	uint16 scriptError() const { return _scriptError; }
	void recordScriptErrorPosition();
	uint32 scriptErrorPos() const { return _scriptErrorPos; }
	uint16 scriptErrorOwner() const { return _scriptErrorOwner; }

	// ---- operands and variables --------------------------------------------
	void scriptReadValuePair(uint16 &low, uint16 &high);
	/** A value operand as one number, low + 65536 * high. */
	uint32 scriptReadValue();
	uint32 getSpecialValue(uint16 id);
	uint32 getVariableValue(int index) const;
	/** Stores `value` into variable `index`; an index outside the table is a script error. */
	void setVariableValue(uint index, uint32 value);
	void scriptSaveVariableHelper(uint32 value);
	void skipOptionalVarIndexPadding();
	void scriptSkipOpcodeRemainder(byte opcode);
	Common::Point getCharPosition() const;
	uint16 getAreaAtPoint(uint16 x, uint16 y) const;
	/** A value operand's low word. */
	uint16 scriptReadWord();
	/**
	 * The object an operand names (0x401-0x600), or null after script error
	 * 0x02 (not an object id; no data when `withData`) or 0x19 (no such object).
	 */
	GameObject *checkObject(uint32 id, bool withData);
	/** The opcode's row name, or "?" without one. */
	const char *opcodeName(byte opcode) const;

	/** Moves past the matching else or endIf of the block being skipped. */
	void scriptSkipBlock();
	void scriptSkipAlternate();
	bool skipToEndOfSkippableSection();

	// ---- sound, music and speech ----------------------------------------------
	bool loadSoundResource(Common::Array<byte> &data, byte index, int &rate, int &start);
	/** The instruction's file-name field as read: at most 13 bytes, zero bytes dropped. */
	Common::String scriptReadFixedFileName();
	/** The path of an audio file for `name` in "SOUNDFX" or "SPEECH"; empty when there is none. */
	Common::String resolveAudioFilePath(const Common::String &name, bool preferSpeech) const;
	Common::String resolveMidiFilePath(const Common::String &name) const;
	bool resumeActiveMusic();
	void tryPlayDialogueSpeech(uint16 offset, const Common::Array<Common::String> &lines);

	// ---- the world through the game view ---------------------------------------
	/** The game view, or null. */
	View1 *gameView() const;
	/** While the game view shows a panel, the items given and taken read as 0. */
	bool panelBlocksTransfers() const;
	/** The scene character of object `index`, made when it has none; null outside the scene or without a view. */
	Character *getOrCreateCharacter(uint16 index);
	/** `count` lines of the running script's strings from byte `offset`. */
	Common::Array<Common::String> fetchInstructionStrings(uint16 offset, uint16 count);

	// ---- opcode handlers -----------------------------------------------------
	int opSetVar();
	int opSetVarOr();
	int opIfFalse();
	int opIfTrue();
	int opCompare();
	int opIfInteraction();
	int opEndIf();
	int opElse();
	int opNop09();
	int opSkipUntil14();
	int opSkipWord();
	int opSetSkippable();
	int opClearSkippable();
	int opAddValues();
	int opSubValues();
	int opResetToSceneScript();
	int opEndOverlayText();
	int opClearActorInventory();
	int opV2Nop();
	int opFrameWait();
	int opWaitForWalk();
	int opSetPathfinding();
	int opSetPathfindingRemap();
	int opSetPickupFrames();
	int opSetYOffset();
	int opSetSnapToTarget();
	int opSetObjectShading();
	int opSetObjectScaling();
	int opGetObjectX();
	int opGetObjectY();
	int opGetObjectField8();
	int opGetObjectOrientation();
	int opSetMainActor();
	// sound, music and speech
	int opLoadPcmSound();
	int opFreePcmSound();
	int opPlayPcmSound();
	int opWaitForSound();
	int opStopPcmSound();
	int opLoadMusicSlot();
	int opPlayMusicSlot();
	int opStopMusicSlot();
	int opFreeMusicSlot();
	int opWaitForMusic();
	int opWaitForAdlib();
	int opPlaySfx();
	int opPlaySong();
	int opStopSong();
	int opSetDiskCache();
	int opSetMidiVolume();
	int opSetWaveVolume();
	// delta animations
	int opLoadDeltaAnim();
	int opPlayDeltaAnim();
	int opRemoveDeltaAnim();
	int opScreenShot();
	int opPlayDiskDelta();
	int opCheckDeltaSpeed();
	int opSetDeltaRange();
	int opClearDeltaRange();
	int opAddDeltaSfx();
	int opClearDeltaSfxList();
	// objects and animations
	int opChangeAnimation();
	int opSetupObject();
	int opPlayAnimation();
	int opStopAnimation();
	int opLoadObjectAnim();
	int opCheckObjectData();
	int opTestSceneAnimFrame();
	int opTestObjectAnimFrame();
	int opSetObjectBounds();
	int opWaitObjectAnimStep();
	int opWaitSpecialAnimStep();
	int opSetObjectAdjust();
	// special animations
	int opLoadSpecialAnim();
	int opReloadSpecialAnim();
	int opLoadSpecialAnimSlot();
	int opSetSpecialAnimSlot();
	int opClearSpecialAnimSlot();
	// texts, overlays and display
	int opPrintStringLeft();
	int opPrintStringRight();
	int opSetPaletteDarkness();
	int opSetHotspotOverride();
	int opDismissAllPanels();
	int opLoadOverlayFont();
	int opAddOverlayTextEntry();
	int opClearOverlayText();
	int opFadeToBlack();
	int opFadeFromBlack();
	int opSetButtonStep();
	int opTestButtonAnimFrame();
	int opShowActionBar();
	int opHideActionBar();
	int opSetCursorType();
	int opLoadDistanceMask();
	int opLoadAreaMask();
	int opLoadWalkMask();
	int opLoadShadowMask();
	// scenes, dialogue, speech and inventory
	int opChangeScene();
	int opShowDialogue();
	int opClearDialogueChoices();
	int opAddDialogueChoice();
	int opShowDialogueChoice();
	int opDismissPanel();
	int opOpenInventory();
	int opCheckInventory();
	int opTalkTo();
	// walking and movement
	int opMoveObject();
	int opWalkToPosition();
	int opWalkToAndPickup();
	int opTestPathfinding();
	int opSetMotion();
	int opSetOrientation();
	int opMoveToPosition();
	int opSetDirection();

	// ---- state read and written by the view and the handlers ---------------
	uint16 _currentObject = 0;
	byte _currentOpcode = 0;
	uint32 _instructionStart = 0;
	bool _initPass = false;
	bool _repeatPass = false;
	bool _initPassDone = false;
	bool _repeatPending = false;
	bool _skipRestBeforeRepeat = false;
	uint16 _passCursor = 0;
	bool _objectPassStarted = false;
	bool _frameWaitActive = false;
	uint16 _frameWait = 0;
	uint32 _expectedPos = 0;
	Common::Array<Common::String> _textLines;
	Common::Array<uint16> _dialogueChoiceIds;
	Common::Array<Common::Array<Common::String>> _dialogueChoices;
	bool _pathTestResult = false;
	bool _requestedRun = false;
	uint32 _selectedDialogueChoice = 0;
	uint16 _dialogueWord = 0;
	MouseMode _cursorMode = kMouseWalk;
	MouseMode _savedCursorMode = kMouseWalk;
	bool _textBoxWait = false;
	uint16 _interactionTarget1 = 0;
	uint16 _interactionTarget2 = 0;
	uint16 _walkWaitObject = 0;
	bool _inventoryCheckResult = false;
	bool _animFrameTestResult = false;
	bool _soundEnabled = true;
	bool _skippable = false;
	bool _musicEnabled = true;
	bool _soundSystemActive = true;
	bool _talkFlag = true;
	bool _overlayTextActive = false;
	bool _itemTaken = false;
	bool _itemGiven = false;
	bool _soundWait = false;
	bool _musicWait = false;
	bool _adlibWait = false;
	bool _objectAnimWait = false;
	uint16 _objectAnimWaitObject = 0;
	uint16 _objectAnimWaitSlot = 0;
	uint16 _objectAnimWaitStep = 0;
	bool _specialAnimWait = false;
	uint16 _specialAnimWaitAnim = 0;
	uint16 _specialAnimWaitStep = 0;
	bool _deltaWait = false;
	bool _deltaSpeedWait = false;
	bool _pickupActive = false;
	uint16 _pickupActor = 0;
	uint16 _pickupObject = 0;
	Common::Array<byte> _musicSlots[2];
	uint16 _activeMusicSlot = 0;
	uint16 _musicFadeMode = 0;
	uint16 _musicFadeStep = 0;
	uint16 _musicLevel = 0;
	ScriptResumePoint _inventoryResume;
	bool _inventoryOpenedByScript = false;
	uint16 _inventoryHolder = 0;
	MouseMode _inventoryReturnMode = kMouseUse;
	InputWords _inputWords;
	InputWords _savedInputWords;

private:
	/** The scene's script stream, or null. */
	static Common::MemoryReadStream *sceneScript();
	bool isObjectStream() const { return _script && _scriptOwned; }
	/** Makes the scene script current from its start; false without one or with an empty one. */
	bool startSceneScript();
	/** The pass is over: back to the scene script, idle, the cursor mode restored. */
	void finishPass();
	/**
	 * Reads a destination operand's index (and its kind byte into `kind` when given); false (after a script
	 * error) when it names no variable.
	 */
	bool readDestinationIndex(uint &index, bool checkKind, byte *kind = nullptr);
	/** Moves past the end of a block; `stopAtElse`: an else of the block ends it too. */
	void skipBlockBody(bool stopAtElse, const char *who);
	int compareValues(bool add);
	/** Drops the instruction's text lines, disables the cursor and asks the pass to wait. */
	int beginWait();
	/** Sets a flag of an object from a word operand, tracing `name` with its `operand` name. */
	int setObjectFlag(bool GameObject::*flag, const char *name, const char *operand);
	/** Saves the cursor mode unless it is Disabled and disables it. */
	void disableCursor();
	/** After a text box or choice: a Disabled cursor becomes Walk so the player can click. */
	void enableClickCursor();
	/** A background-animation operand's animation (operand - 0x1000), or null after script error 0x08. */
	BackgroundAnimationBlob *checkBackgroundAnimation(uint32 operand, uint16 &number);
	/** The operands of the alternative-blob opcodes: the animation (or null after an error) and the slot. */
	BackgroundAnimationBlob *readAlternativeOperands(const char *name, uint16 &slot);
	/** The operands of playMusicSlot and stopMusicSlot; false (after script error 0x27) for a bad slot. */
	bool readMusicSlotOperands(const char *name, uint16 &slot, uint16 &immediate, uint16 &fadeStep);
	/** Discards the instruction's text lines and waits with the Disabled cursor. */
	int waitForDelta(bool &flag);
	int waitWithDisabledCursor(bool &flag);
	int startDelta(byte resource, uint16 start, uint16 end, uint16 speed, bool fullRate, bool installPalette,
	               const char *who);
	int printString(bool alignRight);
	int loadMask(int which);
	/** The speaker's check for speech boxes: an object with data and both portraits. */
	GameObject *checkSpeaker(uint32 id);
	int testAnimStep(const Common::Array<byte> *blob, uint32 minFrame, uint32 maxFrame);
	int storeObjectField(uint32 (*field)(const GameObject &));
	uint valueOperandSize() const { return isGeneration2() ? 5 : 3; }
	/** A coordinate operand: its low word, doubled for generation-2 scripts. */
	uint16 readSceneCoordinate();
	Common::Point readScenePoint();

	static ScriptExecutor *_instance;
	Qorv2Engine *_engine = nullptr;
	const OpcodeEntry *_opcodeTable = nullptr;
	uint _opcodeCount = 0;
	uint32 _executorState = kIdle;
	Common::MemoryReadStream *_script = nullptr;
	bool _scriptOwned = false; ///< _script is an object's stream, deleted by the executor
	uint32 _scriptEnd = 0;
	bool _scriptIsExecuting = false;
	ScriptVariable *_variables = nullptr;
	uint16 _scriptError = 0;
	uint32 _scriptErrorPos = 0;
	uint16 _scriptErrorOwner = 0;
	uint32 _instructionBudget = kDefaultInstructionBudget;
	uint32 _instructionsRun = 0;
	uint _scenePassDepth = 0;
};

} // namespace Script
} // namespace Qorv2

#endif
