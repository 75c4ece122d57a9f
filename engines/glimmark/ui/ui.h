#ifndef GLIMMARK_UI_H
#define GLIMMARK_UI_H

// The player's side of the script's questions: the verbs tab, with the
// dialogue box, the virtual keyboard and the flashlight beside it. The
// interface draws nothing itself: it queues commands, hands print jobs to the
// text renderer and moves animation objects, one step a frame.

#include "common/types.h"

namespace Common {
class SeekableReadStream;
class WriteStream;
} // namespace Common

namespace Glimmark {

class CmdQueue;
class FanTranslationHandler;
class GraphicsEngine;
class ResourcePointer;
class ScriptEngine;
struct InputState;

class UI {
public:
	/** An interface that draws nowhere, for the script's own tests. */
	UI() = default;
	UI(GraphicsEngine *gfx, CmdQueue *queue, ResourcePointer *scd, FanTranslationHandler *translator);
	UI(const UI &) = delete;
	UI &operator=(const UI &) = delete;

	/** The interpreter whose offered verbs and sentence the tab shows. */
	void setScript(const ScriptEngine *script) { _script = script; }
	/** The loaded script, whose texts the verbs, dialogues and keyboard show. */
	void setScriptText(const byte *data, uint32 size, uint32 textOffset);

	/** One step of building the tab; true once it is on screen and ready for input. */
	bool drawVerbs();
	/** One frame of the tab's input; true once the player has answered. */
	bool verbsTabInputPrompt(const InputState &input);
	void setVerbInterfaceMode(uint16 mode);
	bool canSaveHere() const;
	/** One frame of a dialogue box; true once it is closed. */
	bool displayDialog(uint16 arg1, uint16 arg2, uint16 pressedMapped);
	/** One frame of the flashlight: the light's plane follows it and shimmers by a pixel. */
	void moveFlashLight();
	/** Moves the light by a 16.16 step along one axis; a step that would leave its field is not taken. */
	void moveFlashLight(int32 dx, int32 dy);

	void saveState(Common::WriteStream &out, uint16 flags) const;
	bool loadState(Common::SeekableReadStream &in, uint16 flags);

	uint16 progress() const { return _progress2; }
	int16 dialogState() const { return _dialogState; }
	/** The print job last built for a dialogue's name or line. */
	const byte *dialogPrintJob() const { return _textBuffer; }
	uint8 hilite() const { return _hilite; }
	uint8 page() const { return _page; }
	uint8 hiliteTarget() const { return _hiliteTarget; }
	uint8 linesDrawn() const { return _linesDrawn; }
	uint16 kbdIndex() const { return _kbdIndex; }
	int16 inputCursor() const { return _inputCursor; }
	int32 flashlightX() const { return _flashlightX; }
	int32 flashlightY() const { return _flashlightY; }
	/** The typed character codes, one a cell, 0 for an empty cell. */
	const byte *typed() const { return _typed; }
	/** Resolves a keyboard move to layout-map index `index`; true when the caller must step on (a gap). */
	bool verbsTabMoveHilite(int &index);

	// Words the script and the memory-access handler read and write.
	uint16 _flashlightPad = 0;
	uint8 _flashlightZone = 0;
	uint16 _inputLineLength = 0;
	uint16 _selectMode = 0;
	int16 _dialogY = 0;
	uint16 _textInputMode = 0;
	int16 _controllerLayout = 0;
	uint16 _verbInterfaceMode = 0;
	/** The answer: bit 7 set when cancelled, else the 1-based offer chosen; 0 none yet. */
	uint8 _result = 0;
	/** The verb last chosen at the top level; a new script position clears it. */
	uint16 _lastVerb = 0;

private:
	static const int kVerbPrintSize = 50;
	/** The most bytes of a verb's text a line shows, its end code included. */
	static const int kVerbTextMax = 33;

	uint8 offerCount() const;
	bool sentenceEmpty() const;
	uint8 verbAreaType() const;
	/** Prints line `slot` of the current page, or queues its label; 0xFF when it has no verb. */
	uint8 drawVerb(uint8 slot);
	/** drawVerb, then the print of what it prepared. */
	uint8 printLine(uint8 slot);
	void setColour(uint8 colour) { _verbPrint[5] = colour; }
	void drawHiliteVerb(int mode);
	void verbsTabHandleInput(const InputState &input);
	void moveUp();
	void moveDown();
	void verbSelect();
	void verbTabSwapPage();
	void queueWord(uint16 word);
	void queueAddress(uint16 cmd, uint32 address);
	void commit();
	bool paged() const { return _page != 0; }

	/** Opens the dialogue box at the current page of text. */
	void openDialogBox();
	void printDialogStringHead();
	void printDialogStringBody();
	/** The dialogue text's byte `i` of the current box; past its end the text ends. */
	byte dialogByte(uint32 i) const;
	bool waitWithCursorAnim(uint16 pad);

	/** Offered entry `index`'s text, read within the loaded script into `own` (at most `max` bytes). */
	const byte *offerText(uint8 index, byte *own, uint32 max, uint32 &length, const char *caller) const;

	// Virtual keyboard and flashlight.
	/** What differs between the keyboard of digits (kind 2) and the one of letters (kind 3). */
	struct KeyboardKind {
		uint32 palette;
		uint16 startIndex;
		uint16 columns;
		uint16 originX;
		uint16 originY;
		uint16 defaultX;
		uint16 defaultLength;
		uint8 variant;
		/** Cells of the layout map (and of the key-image table). */
		int mapSize;
	};
	const KeyboardKind &kind() const;
	bool keyboardMode() const { return _verbInterfaceMode >= 2; }
	bool drawKeyboard();
	bool keyboardPrompt(const InputState &input);
	void keyboardHandleInput(const InputState &input);
	/** The flashlight's part of a frame's input; true when the light moved and the tab handles nothing. */
	bool flashlightHandleInput(const InputState &input);
	uint8 mapCell(int index) const;
	void adjustHilitePos();
	bool verbSelect2();
	void verbSelect2setResult();
	void virtKeybStart();
	void virtKeybBackspace();
	void virtKeybPrint();
	void printInputCell(int cell, uint8 colour);
	void blink();
	void eraseCell();
	/** The typed cells, without gaps, into the text buffer from byte 9; the bytes written. */
	uint32 writeTypedText(bool collapseSpaces);
	void saveKeySprite();
	void confirmationSound();

	GraphicsEngine *_gfx = nullptr;
	CmdQueue *_queue = nullptr;
	ResourcePointer *_scd = nullptr;
	FanTranslationHandler *_translator = nullptr;
	const ScriptEngine *_script = nullptr;
	const byte *_scriptData = nullptr;
	uint32 _scriptSize = 0;
	uint32 _scriptTextResource = 0;

	uint8 _pageVerbs = 0;
	uint8 _pageOffset = 0;
	uint8 _page2WrapSlot = 0;
	uint8 _page2Lines = 0;
	uint8 _maxLines = 0;
	uint8 _page = 0;
	uint8 _hilite = 0;
	uint8 _pendingHilite = 0;
	uint8 _hiliteTarget = 0;
	uint8 _linesDrawn = 0;
	uint8 _kbdTransition = 0;
	int16 _dialogState = -1;
	int32 _flashlightX = 0;
	int32 _flashlightY = 0;
	uint16 _progress2 = 0xFFFF;
	byte _verbPrint[kVerbPrintSize] = {};

	uint16 _dialogSpeaker = 0;
	uint16 _dialogText = 0;
	uint16 _dialogPageStart = 0;
	uint16 _dialogPos = 0;
	uint8 _speakerIndex = 0;
	uint8 _dialogLineY = 0;
	uint8 _dialogColour = 0;
	uint8 _lineStatus = 0;
	uint8 _textEnded = 0;
	uint8 _cursorFrame = 0;
	uint8 _cursorDelay = 0;
	/** The current box's text and how many of its bytes may be read. */
	const byte *_translatedText = nullptr;
	uint32 _translatedSize = 0;
	byte _textBuffer[256] = {};

	uint16 _kbdIndex = 0;
	uint16 _kbdColumns = 0;
	uint16 _kbdOriginX = 0;
	uint16 _kbdOriginY = 0;
	uint16 _inputLineX = 0;
	int16 _inputCursor = 0;
	uint8 _blinkFlag = 0;
	uint8 _blinkTimer = 0;
	int16 _savedSpriteX = 0;
	int16 _savedSpriteY = 0;
	byte _inputPrint[12] = {};
	byte _typed[30] = {};
};

} // namespace Glimmark

#endif
