/*
 * Runs the player's side of a script question one step per call: drawVerbs builds the verbs tab
 * line by line, verbsTabInputPrompt slides it in, takes input and slides it out, and displayDialog
 * steps a dialogue box through its pages. Nothing is drawn directly; each step queues commands,
 * hands print jobs to the graphics engine or moves animation objects. _progress2 is the step
 * counter shared by the tab's drawing, its input and its page swaps, and _dialogState does the
 * same for the box. Texts are read from the script given to setScriptText, bounded by its size,
 * and may be swapped for the translator's output. saveState and loadState keep the answer-related
 * words across saves.
 */
#include "ui/ui.h"
#include "ui/ui_steps.h"

#include "common/stream.h"
#include "common/textconsole.h"
#include "common/util.h"

#include "gamestate.h"
#include "gfx/graphics.h"
#include "logic/logic.h"
#include "logic/script.h"
#include "resources/resource.h"
#include "translations/fantranslations.h"

#include <cstring>

namespace Glimmark {

namespace {

const uint32 kStateMagic = MKTAG('G', 'L', 'M', 'K');

/** The print job of a verb line up to its position bytes: colour 4, then x and y. */
const byte kVerbPrintHeader[] = {0xFC, 0x00, 0xF9, 0x01, 0xFE, 0x04, 0xFB};
// The header fills bytes 0–6, printLine writes x into byte 7 and y into byte 8, so the verb's text
// starts at byte 9.
const int kVerbTextAt = 9;
// Written into byte 5 of the job by setColour, which is where the header's own colour byte sits.
const uint8 kColourNormal = 4;
const uint8 kColourHilite = 1;

using namespace UISteps;

// drawVerb returns kNoVerb for a slot with no offer and kLabel for a page label, which is queued
// rather than printed.
const uint8 kNoVerb = 0xFF;
const uint8 kLabel = 0x80;

// Steps of the tab besides the shared ones.
const uint16 kFirstLine = 3;
// Steps from kFirstLine up to kLinesDone draw one line each, slot = step - kFirstLine.
const uint16 kLinesDone = 0x61;
const uint16 kCursorIn = 0x63;
const uint16 kReady = 0x64;
// During a page swap the step minus kSwapLines is the slot being reprinted; it stays below
// kHiliteDue, which is a flag bit OR'd onto kWaitInput.
const uint16 kSwapLines = 0x6D;
/** The old line is un-highlighted; the new one follows on the next frame. */
const uint16 kHiliteDue = 0x100;

/** Offers that call for the virtual keyboard instead of the tab. */
const uint8 kKeyboardOffers = 9;

const uint16 kConfirmSound = 0x1D;

} // namespace

UI::UI(GraphicsEngine *gfx, CmdQueue *queue, ResourcePointer *scd, FanTranslationHandler *translator)
	: _gfx(gfx), _queue(queue), _scd(scd), _translator(translator) {}

// Offsets taken from offers and dialogues are relative to textOffset; without this call every text
// read fails with an error because the data is null.
void UI::setScriptText(const byte *data, uint32 size, uint32 textOffset) {
	_scriptData = data;
	_scriptSize = size;
	_scriptTextResource = textOffset;
}

uint8 UI::offerCount() const {
	return _script ? _script->arrayCount(ScriptEngine::kOffers) : 0;
}

bool UI::sentenceEmpty() const {
	return !_script || !_script->arrayCount(ScriptEngine::kSentence);
}

uint8 UI::verbAreaType() const {
	return _gfx->getVerbAreaType();
}

void UI::queueWord(uint16 word) {
	_queue->writeUInt16(word);
}

void UI::queueAddress(uint16 cmd, uint32 address) {
	_queue->writeUInt16(cmd);
	_queue->writeUInt32(address);
}

void UI::commit() {
	_queue->commit();
}

// Copies up to max bytes from textOffset + offset into own, clamped to the script's end. For
// example, size 1000, textOffset 900, offset 90 gives at 990 and length MIN(33, 10) = 10. The
// translator is keyed by the text's address in script-text space.
const byte *UI::offerText(uint8 index, byte *own, uint32 max, uint32 &length, const char *caller) const {
	uint16 offset = 0;
	if (!_script || !_script->getArrayEntry(ScriptEngine::kOffers, index, offset))
		error("%s(): Offer %d does not exist", caller, index);
	// The text lies in the loaded script: it is read no further than the script's end.
	const uint32 at = _scriptTextResource + offset;
	if (!_scriptData || at >= _scriptSize)
		error("%s(): Offset %u is out of bounds (data size %u)", caller, at, _scriptSize);
	length = MIN<uint32>(max, _scriptSize - at);
	memcpy(own, _scriptData + at, length);
	const byte *text = _translator ? _translator->process(MemMapping::MEM_SCRIPT_TEXT_LOCATION + offset, own) : own;
	// A replacement text is not clamped by the script, so the caller may read up to max bytes and
	// must stop at the end code.
	if (text != own)
		length = max;
	return text;
}

void UI::confirmationSound() {
	queueWord(kCmdFmSoundEffect);
	queueWord(kConfirmSound);
	commit();
}

void UI::setVerbInterfaceMode(uint16 mode) {
	_verbInterfaceMode = mode;
	// Entering mode 1 puts the light back at 0,0.
	if (mode == 1)
		_flashlightX = _flashlightY = 0;
}

bool UI::canSaveHere() const {
	// Saving is refused while text is typed, on the keyboard modes (2 and up) and anywhere but the
	// input wait; the low-byte test still counts a wait with a pending highlight.
	return !_textInputMode && _verbInterfaceMode <= 1 && (_progress2 & 0xFF) == kWaitInput;
}


// ---- Drawing the tab ---------------------------------------------------------------------

uint8 UI::drawVerb(uint8 slot) {
	// With 8 offers on area type 0, page 1 shows offers 0–5 in slots 0–5 and its label in slot 6
	// (_pageVerbs). Page 2 shows its label in slot 0 and offers 6 and 7 in slots 1 and 2, since
	// the index is slot + _pageOffset (5).
	uint8 index = slot;
	if (_page == 1 && slot == _pageVerbs) {
		queueAddress(kCmdPrintText, verbAreaType() == 0 ? MemMapping::MEM_VERBDATA_01 : MemMapping::MEM_VERBDATA_02);
		return kLabel;
	}
	if (_page == 2) {
		if (slot == 0) {
			queueAddress(kCmdPrintText, MemMapping::MEM_VERBDATA_00);
			return kLabel;
		}
		index = (uint8)(slot + _pageOffset);
	}
	if (index >= offerCount())
		return kNoVerb;
	byte own[kVerbTextMax];
	uint32 length = 0;
	const byte *text = offerText(index, own, kVerbTextMax, length, "drawVerb");
	// The job buffer is reused for every line, so the text is copied up to and including its end
	// code and the rest is refilled with 0xFF to wipe any longer earlier verb. A 33-byte text
	// without an end code fills bytes 9–41, and the end code lands at byte 42.
	int i = 0;
	for (; i < (int)length; i++) {
		_verbPrint[kVerbTextAt + i] = text[i];
		if (text[i] == 0xFF)
			break;
	}
	// The job always ends: a text without its end code is cut.
	for (int k = kVerbTextAt + MIN(i + 1, kVerbTextMax); k < kVerbPrintSize; k++)
		_verbPrint[k] = 0xFF;
	return slot;
}

uint8 UI::printLine(uint8 slot) {
	const uint8 r = drawVerb(slot);
	if (r == kNoVerb)
		return r;
	if (r == kLabel) {
		commit();
		return r;
	}
	// Verbs sit at x 0x10 and 9 pixels apart, so slot 3 prints at y 27.
	_verbPrint[7] = 0x10;
	_verbPrint[8] = (uint8)(r * 9);
	_gfx->printText(_verbPrint);
	return r;
}

void UI::drawHiliteVerb(int mode) {
	// Mode 1 moves the cursor object to the target line, highlights it and makes it current. For
	// example, target 2 on area type 0 gives y 18 + 0x8F = 161. Any other mode reprints the
	// current line in the normal colour.
	if (mode == 1) {
		_gfx->setAnimParameter(kCursor, 3, 0x10);
		_gfx->setAnimParameter(kCursor, 4, _hiliteTarget * 9 + 0x8F + (verbAreaType() ? 0x10 : 0));
		setColour(kColourHilite);
		printLine(_hiliteTarget);
		_hilite = _hiliteTarget;
		_gfx->setAnimParameter(kCursor, 13, 0);
	} else {
		setColour(kColourNormal);
		printLine(_hilite);
	}
}

bool UI::drawVerbs() {
	uint16 &s = _progress2;
	// An idle tab restarts at step 0. Each call does one step and returns false until the tab is
	// ready.
	if (s == kIdle)
		s = 0;
	if (s == 0 && _selectMode == 2) {
		// The answer typed last time answers this question too: nothing is drawn.
		s = kAnswerTyped;
		return true;
	}
	if (s >= kReady)
		return true;
	if (s == 0) {
		const bool type0 = verbAreaType() == 0;
		_maxLines = type0 ? 7 : 6;
		_pageVerbs = type0 ? 6 : 5;
		_pageOffset = type0 ? 5 : 4;
		_page2WrapSlot = type0 ? 2 : 3;
		_page2Lines = type0 ? 3 : 4;
		// Area type 1 with exactly 7 offers uses a 3-line second page (label plus offers 5 and 6),
		// the same shape as type 0's.
		if (!type0 && offerCount() == 7) {
			_page2WrapSlot = 2;
			_page2Lines = 3;
		}
		// Nine or more offers switch to the keyboard. A first byte below 0x41 picks mode 2,
		// otherwise mode 3, and the next call goes on in drawKeyboard from step 1.
		if (offerCount() >= kKeyboardOffers) {
			// A typed answer: the first offer's text picks the digits or the letters.
			byte own[1];
			uint32 length = 0;
			const byte *first = offerText(0, own, 1, length, "drawVerbs");
			_verbInterfaceMode = first[0] < 0x41 ? 2 : 3;
			queueAddress(kCmdPalOps, kind().palette);
			commit();
			s = 1;
			return false;
		}
		// Fewer offers are asked on the verbs tab, whatever keyboard was up before.
		if (keyboardMode())
			_verbInterfaceMode = 0;
	}
	if (keyboardMode() && s >= 1)
		return drawKeyboard();
	if (s < 2) {
		queueWord(kCmdResetTextFields);
		commit();
		s = 2;
		return false;
	}
	// Step 2 falls straight through into drawing slot 0 in the same call.
	if (s == 2) {
		memcpy(_verbPrint, kVerbPrintHeader, sizeof(kVerbPrintHeader));
		memset(_verbPrint + sizeof(kVerbPrintHeader), 0xFF, kVerbPrintSize - sizeof(kVerbPrintHeader));
		_page = 0;
		_dialogY = 0;
		const uint8 offers = offerCount();
		// Paging is used for 8 offers, or for 7 on a non-zero area type. With an empty sentence
		// and a last verb past page 1, the tab opens on page 2: on type 0, _lastVerb 7 becomes
		// slot 2, which shows offer 7.
		if (offers == 8 || (offers == 7 && verbAreaType() != 0)) {
			_page = 1;
			if (sentenceEmpty() && _lastVerb >= _pageVerbs) {
				_page = 2;
				_lastVerb -= _pageOffset;
			}
		}
		s = kFirstLine;
	}
	if (s >= kFirstLine && s < kLinesDone) {
		const uint8 slot = (uint8)(s - kFirstLine);
		// Drawing stops at _maxLines or at the first slot without an offer. With 4 unpaged offers,
		// slot 4 returns kNoVerb and _linesDrawn is 4.
		if (slot + 1 <= _maxLines && printLine(slot) != kNoVerb) {
			s++;
			return false;
		}
		_linesDrawn = slot;
		s = kLinesDone;
	}
	if (s == kLinesDone) {
		_result = 0;
		if (_page == 2)
			_linesDrawn = _maxLines;
		uint8 v = _pendingHilite;
		_pendingHilite = 0;
		if (!v && sentenceEmpty())
			v = _linesDrawn > _lastVerb ? (uint8)_lastVerb : 0;
		_hilite = _hiliteTarget = v;
		setColour(kColourNormal);
		printLine(_hilite);
		s = kCursorIn;
		return false;
	}
	if (s == kCursorIn) {
		_gfx->setAnimParameter(kCursor, 3, 0x10);
		drawHiliteVerb(1);
		s = kReady;
		return false;
	}
	return s >= kReady;
}

// ---- Input ---------------------------------------------------------------------------------

bool UI::verbsTabInputPrompt(const InputState &input) {
	uint16 &p = _progress2;
	// The prompt may only run once drawVerbs has brought the step up to the tab's input range.
	if (p < kSlideIn)
		error("%s(): Assertion failed: _progress2 >= 100", "verbsTabInputPrompt");
	if (keyboardMode() || p == kAnswerTyped)
		return keyboardPrompt(input);
	const bool type0 = verbAreaType() == 0;
	// Several steps fall through within one frame; only the slide-in, the input wait and the
	// slide-out hold the frame.
	if (p == kSlideIn) {
		_gfx->transitionCommand(type0 ? 0x0D : 0x12);
		p = kSlidingIn;
	}
	if (p == kSlidingIn) {
		if (!_gfx->isVerbsTabActive())
			return false;
		p = kShowCursor;
	}
	if (p == kShowCursor) {
		_gfx->setAnimParameter(kCursor, 0, 1);
		_gfx->setAnimParameter(kCursor, 13, 0);
		p = kWaitInput;
		return false;
	}
	// The low-byte test keeps input flowing while the kHiliteDue flag is set.
	if ((p & 0xFF) == kWaitInput) {
		verbsTabHandleInput(input);
		if (!_result)
			return false;
		p = kHideCursor;
	}
	if (p == kHideCursor) {
		_gfx->setAnimParameter(kCursor, 13, 3);
		p = kSlideOut;
	}
	if (p == kSlideOut) {
		_gfx->transitionCommand(type0 ? 0x0E : 0x13);
		p = kSlidingOut;
	}
	if (p == kSlidingOut) {
		if (_gfx->transitionStateBusy())
			return false;
		p = kClose;
	}
	if (p == kClose) {
		_inputLineLength = 0;
		_textInputMode = 0;
		// Returning to idle makes the next drawVerbs start again from step 0.
		p = kIdle;
		return true;
	}
	// A page swap reprints one line a frame. When it reaches kWaitInput, the old line is printed
	// plain and the highlight is left for the next frame's input handling.
	if (p >= kSwapLines && p < kHiliteDue) {
		verbTabSwapPage();
		if (p == kWaitInput) {
			setColour(kColourNormal);
			printLine(_hilite);
			p |= kHiliteDue;
		}
		return false;
	}
	p = kIdle;
	return true;
}

void UI::verbsTabHandleInput(const InputState &input) {
	// In mode 1 with an empty sentence, a frame in which the light moved is spent on the light
	// alone.
	if (_verbInterfaceMode == 1 && sentenceEmpty() && flashlightHandleInput(input))
		return;
	uint16 &p = _progress2;
	const uint16 k = input.pressedMapped & 0xFF;
	// A pending highlight takes the whole frame, so a key pressed then is ignored.
	if (p & kHiliteDue) {
		drawHiliteVerb(1);
		p &= ~kHiliteDue;
		return;
	}
	if (k == kPadCancel) {
		// Cancel only answers inside a sentence; at the top level it does nothing.
		if (!sentenceEmpty())
			_result = 0xFF;
		return;
	}
	if (k == kPadSelect) {
		verbSelect();
		return;
	}
	if (offerCount() == 1)
		return;
	if (k == kPadUp || k == kPadLeft)
		moveUp();
	else if (k == kPadDown || k == kPadRight)
		moveDown();
	else
		return;
	// If the move started a page swap, the step is no longer kWaitInput and the swap redraws
	// instead.
	if (p == kWaitInput) {
		setColour(kColourNormal);
		printLine(_hilite);
		p |= kHiliteDue;
	}
}

void UI::moveUp() {
	uint8 &t = _hiliteTarget;
	if (!paged()) {
		t = t ? (uint8)(t - 1) : (uint8)(_linesDrawn - 1);
	} else if (_page == 1) {
		if (t) {
			t--;
		} else {
			t = _page2WrapSlot;
			verbTabSwapPage();
		}
	} else if (t > 1) {
		t--;
	} else {
		// The "back" line is skipped: up from the first verb wraps to the first page's last.
		t = (uint8)(_linesDrawn - 2);
		verbTabSwapPage();
	}
}

void UI::moveDown() {
	uint8 &t = _hiliteTarget;
	if (!paged()) {
		t = t + 1 >= _linesDrawn ? 0 : (uint8)(t + 1);
	} else if (_page == 1) {
		// Moving down from page 1's last verb (slot 5 on type 0) skips the label and lands on page
		// 2's slot 1.
		if (t + 1 >= _pageVerbs) {
			t = 1;
			verbTabSwapPage();
		} else {
			t++;
		}
	} else if (t + 1 >= _page2Lines) {
		t = 0;
		verbTabSwapPage();
	} else {
		t++;
	}
}

void UI::verbSelect() {
	const uint8 t = _hiliteTarget;
	// The answer is the 1-based offer; on page 2 of type 0, slot 2 gives 2 + 5 + 1 = 8, offer 7.
	// Label lines select nothing.
	uint8 answer = (uint8)(t + 1);
	if (_page == 1 && t == _pageVerbs)
		return;
	if (_page == 2) {
		if (!t)
			return;
		answer = (uint8)(t + _pageOffset + 1);
	}
	_result = answer;
	if (sentenceEmpty())
		_lastVerb = (uint16)(answer - 1);
	confirmationSound();
}

void UI::verbTabSwapPage() {
	uint16 &p = _progress2;
	// The first call, at the input wait, hides the cursor, clears the text and flips the page.
	// Each later call from the prompt prints slot step - kSwapLines until the page runs out.
	// moveUp and moveDown set the target before calling.
	if (p == kWaitInput) {
		p = kSwapLines;
		_gfx->setAnimParameter(kCursor, 13, 3);
		queueWord(kCmdResetTextFields);
		commit();
		setColour(kColourNormal);
		_page = _page == 1 ? 2 : 1;
		return;
	}
	const uint8 slot = (uint8)(p - kSwapLines);
	if (slot + 1 > _maxLines || printLine(slot) == kNoVerb) {
		p = kWaitInput;
		_hilite = _hiliteTarget;
	} else {
		p++;
	}
}

// ---- Dialogue box ------------------------------------------------------------------------

namespace {

/** The letters of the draw-blaster, cancel and select buttons, per button layout. */
const char kButtonLetters[3][7] = {"AABCCB", "BCAABC", "CBCBAA"};
// The most text bytes one call of printDialogStringBody consumes for a line.
const int kLineMax = 50;
/** The longest speaker name, its end code not counted. */
const int kNameMax = 24;
const uint8 kBoxBottom = 0x38;

} // namespace

void UI::openDialogBox() {
	const uint8 type = verbAreaType();
	_gfx->transitionCommand(type == 0 ? 0x0F : type == 1 ? 0x14 : 0x16);
}

bool UI::displayDialog(uint16 speaker, uint16 textOffset, uint16 pad) {
	// The box runs 0, 1, 9, 10, 2, then 3 once per line, then 4 and 5. After that it goes to 6
	// when the text has ended, or to 7 and 8 and back to 2 for the next page. -1 is idle and
	// restarts at 0.
	if (_dialogState == -1)
		_dialogState = 0;
	if (pad & kPadLightGunTrigger)
		_gfx->setTextPrintDelay(0);
	// No step runs while earlier text is still being printed.
	if (_gfx->isTextInQueue())
		return false;
	switch (_dialogState) {
	case 0:
		for (uint8 obj = 5; obj <= 14; obj++)
			_gfx->setAnimParameter(obj, 0, 0);
		_gfx->setAnimParameter(kCursor, 0, 0);
		_gfx->enqueuePaletteEvent(_scd->makePtr(MemMapping::MEM_PALDATA_05));
		break;
	case 1:
		_gfx->setVar(11, 0xFF);
		_dialogState = 9;
		return false;
	case 9:
		_dialogSpeaker = speaker;
		_dialogText = textOffset;
		_gfx->enqueueDrawCommands(_scd->makePtr(MemMapping::MEM_GFXDATA_00));
		break;
	case 10:
		_dialogPageStart = _dialogPos = _dialogText;
		_gfx->resetTextFields();
		_textEnded = 0;
		// A speaker low byte of 0 wraps to 0xFF, which prints no name; 3 reads name entry 2.
		_speakerIndex = (uint8)((_dialogSpeaker & 0xFF) - 1);
		_dialogColour = 1;
		openDialogBox();
		_dialogState = 2;
		return false;
	case 2:
		if (_speakerIndex == 0)
			_gfx->transitionCommand(0x15);
		if (_speakerIndex == 0 || _speakerIndex == 0xFF)
			_dialogLineY = (uint8)_dialogY;
		else
			printDialogStringHead();
		break;
	case 3:
		printDialogStringBody();
		// The box takes lines until the text ends, an 0xF6 page break, or the next y would pass
		// kBoxBottom.
		if (!_textEnded && _lineStatus != 3) {
			_dialogLineY += 9;
			if (_dialogLineY <= kBoxBottom)
				return false;
		}
		break;
	case 4:
		_cursorFrame = 0;
		_cursorDelay = 1;
		if (_speakerIndex == 0)
			_gfx->setAnimParameter(0x1F, 13, 2);
		break;
	case 5:
		if (!waitWithCursorAnim(pad))
			return false;
		_gfx->transitionCommand(0xFE);
		if (!_textEnded) {
			_dialogState = 7;
			return false;
		}
		_dialogState = 6;
		if (_speakerIndex == 0)
			_gfx->setAnimParameter(0x1F, 13, 3);
		return false;
	case 6:
		_dialogSpeaker = _dialogText = 0;
		_dialogState = -1;
		return true;
	case 7:
		_gfx->resetTextFields();
		break;
	case 8:
		openDialogBox();
		_dialogState = 2;
		return false;
	default:
		error("%s(): Unknown state %d", "displayDialog", _dialogState);
	}
	_dialogState++;
	return false;
}

void UI::printDialogStringHead() {
	const ResourcePointer table = _scd->makePtr(MemMapping::MEM_UIDATA_06);
	// The name table's word at 2 × index is the translator's key for that name.
	const uint16 key = (uint16)(table + 2 * _speakerIndex).readSINT16();
	const ResourcePointer name = table.getDataFromTable(_speakerIndex);
	// The name is read no further than the subcode image, and a long one is cut.
	byte own[kNameMax + 1];
	const uint32 available = MIN<uint32>(kNameMax + 1, name.size() - name.pos());
	memcpy(own, name(), available);
	const byte *text = _translator ? _translator->process(key, own) : own;
	// A translation ends with its end code; the game's own name ends with the image at the latest.
	uint32 limit = text == own ? available : (uint32)kNameMax + 1;
	uint8 colour = 3;
	// A first byte without bit 7 is a colour: 0x05 gives colour 5, and the name starts at the next
	// byte. Otherwise colour 3 is used.
	if (!(text[0] & 0x80)) {
		colour = text[0] & 7;
		text++;
		limit--;
	}
	const byte header[] = {0xFC, 0x00, 0xF9, 0x01, 0xFB, 0x10, (byte)_dialogY, 0xFE, colour};
	memcpy(_textBuffer, header, sizeof(header));
	byte *d = _textBuffer + sizeof(header);
	for (uint32 i = 0; i < MIN<uint32>(limit, kNameMax) && text[i] != 0xFF; i++)
		*d++ = text[i];
	*d = 0xFF;
	_gfx->printText(_textBuffer);
	_dialogLineY = (uint8)(_dialogY + 9);
}

byte UI::dialogByte(uint32 i) const {
	return i < _translatedSize ? _translatedText[i] : 0xFF;
}

void UI::printDialogStringBody() {
	const byte header[] = {0xFC, 0x01, 0xF9, 0x01, 0xFE, _dialogColour, 0xFB,
	                       (byte)(_speakerIndex == 0 ? 0x28 : 0x18), _dialogLineY};
	memcpy(_textBuffer, header, sizeof(header));
	byte *d = _textBuffer + sizeof(header);
	_lineStatus = 0;
	// Only the box's first line loads the text. Later lines and pages read on from _dialogPos
	// relative to the same start, because the page start is not reset at a page break.
	if (_dialogPos == _dialogPageStart) {
		// The text lies in the loaded script: it is read no further than the script's end.
		const uint32 at = _scriptTextResource + _dialogPos;
		if (!_scriptData || at >= _scriptSize)
			error("%s(): Offset %u is out of bounds (data size %u)", "printDialogStringBody", at, _scriptSize);
		const byte *own = _scriptData + at;
		_translatedText = _translator ? _translator->process(MemMapping::MEM_SCRIPT_TEXT_LOCATION + _dialogPos, own) : own;
		if (_translatedText == own) {
			_translatedSize = _scriptSize - at;
		} else {
			// A translation ends with its end code.
			_translatedSize = 0;
			while (_translatedText[_translatedSize++] != 0xFF) {
			}
		}
	}
	// Layouts outside 0–5 use column 0.
	const uint8 conf = _controllerLayout >= 0 && _controllerLayout < 6 ? (uint8)_controllerLayout : 0;
	for (int n = 0; n < kLineMax; n++) {
		const byte c = dialogByte((uint32)(_dialogPos - _dialogPageStart));
		_dialogPos++;
		// Bytes below 0xEC are printed as they are. Unlisted codes (0xED, 0xEF, 0xF1, 0xF3, 0xF5,
		// 0xF7) are dropped. _dialogPos has already moved past the code, so the next line starts
		// after it.
		if (c < 0xEC) {
			*d++ = c;
			continue;
		}
		if (c == 0xEC || c == 0xEE || c == 0xF0) {
			*d++ = (byte)kButtonLetters[(c - 0xEC) / 2][conf];
		} else if (c == 0xF2) {
			_lineStatus = 1;
			break;
		} else if (c == 0xF4) {
			_dialogSpeaker = (uint16)((_dialogSpeaker & 0xFF) | 0x200);
		} else if (c == 0xF6) {
			_lineStatus = 3;
			break;
		} else if (c >= 0xF8 && c <= 0xFE) {
			*d++ = 0xFE;
			*d++ = c & 7;
			_dialogColour = c & 7;
		} else if (c == 0xFF) {
			_textEnded = 1;
			break;
		}
	}
	*d = 0xFF;
	_gfx->printText(_textBuffer);
}

bool UI::waitWithCursorAnim(uint16 pad) {
	if (pad & kPadSelect)
		return true;
	// The delay counts frames; state 4 sets it to 1, so the first frame draws at once. Speaker 0
	// waits for select alone.
	if (_cursorDelay > 1) {
		_cursorDelay--;
		return false;
	}
	if (_speakerIndex == 0)
		return false;
	const ResourcePointer table = _scd->makePtr(MemMapping::MEM_UIDATA_10);
	const uint8 type = verbAreaType();
	ResourcePointer list = _scd->makePtr(type == 0   ? MemMapping::MEM_UIDATA_07
	                                     : type == 1 ? MemMapping::MEM_UIDATA_08
	                                                 : MemMapping::MEM_UIDATA_09);
	// Frame 0 writes 0x4E31 × 4 and frame 2 writes 0x138CC; the word 10 bytes on gets that value
	// plus 4.
	const uint32 value = (uint32)(_cursorFrame + 0x4E31) * 4;
	ResourcePointer word = list + 2;
	word.writeUINT32(value);
	word = list + 12;
	word.writeUINT32(value + 4);
	_gfx->enqueueDrawCommands(list);
	_cursorDelay = table[_cursorFrame + 1];
	_cursorFrame += 2;
	// A zero delay in the next entry ends the cycle. A speaker with a non-zero high byte, set by
	// code 0xF4, then stops waiting on its own; otherwise the animation loops.
	if (table[_cursorFrame + 1] != 0)
		return false;
	if (_dialogSpeaker >> 8)
		return true;
	_cursorFrame = 0;
	return false;
}

// ---- Saves ---------------------------------------------------------------------------------

void UI::saveState(Common::WriteStream &out, uint16 flags) const {
	out.writeUint32BE(kStateMagic);
	out.writeUint16BE(_verbInterfaceMode);
	out.writeUint16BE(_selectMode);
	// A temporary save stops after the mode words.
	if (flags & kSaveFlagTempState)
		return;
	out.writeUint16BE(_textInputMode);
	out.writeUint16BE(_inputLineLength);
	out.writeByte((uint8)_lastVerb);
	// The current highlight is restored into _pendingHilite, so the next drawVerbs highlights it
	// again.
	out.writeByte(_hilite);
	out.writeByte(_kbdTransition);
	out.writeByte((uint8)_flashlightPad);
	out.writeByte(_flashlightZone);
	out.writeUint32BE((uint32)_flashlightX);
	out.writeUint32BE((uint32)_flashlightY);
}

bool UI::loadState(Common::SeekableReadStream &in, uint16 flags) {
	if (in.readUint32BE() != kStateMagic)
		error("%s(): Save file invalid or corrupt", "loadState");
	_verbInterfaceMode = in.readUint16BE();
	_selectMode = in.readUint16BE();
	// The tab and the dialogue box both restart from idle after any load.
	_progress2 = kIdle;
	_dialogState = -1;
	if (flags & kSaveFlagTempState)
		return !in.eos() && !in.err();
	_textInputMode = in.readUint16BE();
	// The input line holds at most 18 cells.
	_inputLineLength = MIN<uint16>(in.readUint16BE(), 18);
	_lastVerb = in.readByte();
	_pendingHilite = in.readByte();
	// Any non-zero byte is read as 1.
	_kbdTransition = in.readByte() ? 1 : 0;
	_flashlightPad = in.readByte();
	_flashlightZone = in.readByte();
	_flashlightX = (int32)in.readUint32BE();
	_flashlightY = (int32)in.readUint32BE();
	if (flags & kSaveFlagInGame)
		_lastVerb = _pendingHilite = 0;
	return !in.eos() && !in.err();
}

} // namespace Glimmark
