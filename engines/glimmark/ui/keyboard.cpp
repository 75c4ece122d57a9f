// The two variants of the verbs tab: the virtual keyboard that takes a typed
// answer when nine or more entries are offered, and the flashlight that the
// player moves over a dark scene.

#include "ui/ui.h"
#include "ui/ui_steps.h"

#include "common/textconsole.h"
#include "common/util.h"

#include "gamestate.h"
#include "gfx/graphics.h"
#include "logic/logic.h"
#include "logic/script.h"
#include "resources/resource.h"
#include "resources/util.h"

#include <cstring>

namespace Glimmark {

namespace {

using namespace UISteps;

// The stage after the close sequence, where keyboardPrompt settles the select mode.
const uint16 kFinish = 0x6C;

// Flags of the step word while a keyboard is up.
const uint16 kKeyAction = 0x100;
// Set while virtKeybPrint's numbered print steps run; the low byte then counts those steps.
const uint16 kReprint = 0x200;
// Holds off input until the key sprite's parameter 13 reads 3, then puts the sprite back where
// saveKeySprite found it.
const uint16 kWaitSprite = 0x400;
// Together with kWaitSprite, matches the typed line against the offers once the wait ends.
const uint16 kMatchAfterWait = 0x800;

const uint8 kKeySprite = 0x3E;
const uint8 kKeyCursor = 0x3F;

// Layout map values: 0 is a wall, 1 a gap, 2 to 7 redirections (see verbsTabMoveHilite), 8 and 9
// the end and erase keys. Values of 10 and up are characters, stored into _typed as they stand.
const uint8 kKeyEnd = 8;
const uint8 kKeyErase = 9;
const uint8 kFirstCharacter = 10;

/** The cells of the input line that `_typed` and the print job hold. */
const int kLineCells = 18;
// The offset in _textBuffer where writeTypedText puts the typed line.
const int kTypedAt = 9;
// The number of calls between two flips of the input cursor cell.
const uint8 kBlinkFrames = 0x20;
/** The longest offered text a first-letter match looks through. */
const uint32 kScanMax = 247;

// The flashlight's field in 16.16 fixed point, and its zone map of 4 x 4-pixel cells.
const int64 kLightLeft = -71 * 65536LL;
// Movement keeps x from -71 up to, but not reaching, 69 pixels, and y from -39 up to, but not
// reaching, 37.
const int64 kLightRight = 69 * 65536LL;
const int64 kLightTop = -39 * 65536LL;
const int64 kLightBottom = 37 * 65536LL;
const int kZoneColumns = 36;
const int kZoneRows = 20;
// Two pixels per call and per held direction.
const int32 kLightStep = 2 << 16;

} // namespace

const UI::KeyboardKind &UI::kind() const {
	static const KeyboardKind kinds[2] = {{0x1138C, 0x2D, 6, 0xC0, 0x87, 0x18, 10, 2, 6 * 9},
	                                      {0x11382, 0x1B, 26, 0x10, 0x90, 0x30, 17, 0, 26 * 7}};
	// Verb interface mode 3 uses the second layout and the MEM_UIDATA_02 map; every other mode
	// uses the first.
	return kinds[_verbInterfaceMode == 3 ? 1 : 0];
}

uint8 UI::mapCell(int index) const {
	// An index outside the layout map is a wall.
	if (index < 0 || index >= kind().mapSize)
		return 0;
	return _scd->makePtr(_verbInterfaceMode == 3 ? MemMapping::MEM_UIDATA_02 : MemMapping::MEM_UIDATA_01)[index];
}

// ---- Building the keyboard -----------------------------------------------------------------

void UI::printInputCell(int cell, uint8 colour) {
	// Cells are 9 pixels apart, counted from _inputLineX: cell 3 on a line at 0x40 prints at 0x5B.
	const byte job[] = {0xFC, 0x00, 0xF9, 0x01, 0xFB, (byte)(_inputLineX + cell * 9), 0x21, 0xFE, colour, 0x5F, 0xFF};
	memcpy(_inputPrint, job, sizeof(job));
	_gfx->printText(_inputPrint);
}

bool UI::drawKeyboard() {
	uint16 &s = _progress2;
	const KeyboardKind &k = kind();
	// Builds the keyboard one step of _progress2 per call and always returns false; the caller
	// keeps calling until the step reaches kSlideIn.
	switch (s) {
	case 1:
		queueWord(kCmdResetTextFields);
		commit();
		s = 2;
		return false;
	case 2:
		if (_verbInterfaceMode == 2) {
			queueAddress(kCmdPrintText, MemMapping::MEM_VERBDATA_03);
			commit();
		}
		s = 3;
		return false;
	case 3:
		if (_verbInterfaceMode == 2) {
			_gfx->transitionCommand(0x0F);
		} else {
			_gfx->transitionCommand(0x10);
			_kbdTransition = 1;
		}
		s = 4;
		return false;
	case 4:
		_inputLineX = 0x40;
		_inputCursor = 0;
		// The line never exceeds _typed's 18 cells, and a zero length takes the layout's default
		// position and length.
		_inputLineLength = MIN<uint16>(_inputLineLength, kLineCells);
		if (!_inputLineLength) {
			_inputLineX = k.defaultX;
			_inputLineLength = k.defaultLength;
		}
		_gfx->setAnimParameter(kKeyCursor, 16, k.variant);
		s = 5;
		// Falls through so the first cell prints in the same call.
		[[fallthrough]];
	case 5:
		// Prints one cell of the empty line per call, until all cells are printed.
		printInputCell(_inputCursor, 1);
		if (++_inputCursor >= (int16)_inputLineLength)
			s = 6;
		return false;
	case 6:
		_inputCursor = 0;
		// Cell 0 is printed in the other colour as the cursor, and blinking starts.
		printInputCell(0, 0);
		_blinkFlag = 1;
		_blinkTimer = kBlinkFrames;
		s = 7;
		return false;
	default: {
		// The print job of the whole typed line, placed where the line starts.
		const ResourcePointer job = _scd->makePtr(MemMapping::MEM_UIDATA_05);
		// Copies the job up to its 0xFF, bounded by both the buffer and what is left in the
		// resource; the rest stays 0xFF, so the copy is always terminated.
		const uint32 available = MIN<uint32>(sizeof(_textBuffer), job.size() - job.pos());
		memset(_textBuffer, 0xFF, sizeof(_textBuffer));
		for (uint32 i = 0; i < available; i++) {
			_textBuffer[i] = job()[i];
			if (_textBuffer[i] == 0xFF)
				break;
		}
		_textBuffer[5] = _textBuffer[46] = (byte)_inputLineX;
		_textBuffer[6] = _textBuffer[47] = 0x18;
		memset(_typed, 0, sizeof(_typed));
		_result = 0;
		// The highlight starts on the layout's start key and is placed at once.
		_kbdIndex = k.startIndex;
		_kbdColumns = k.columns;
		_kbdOriginX = k.originX;
		_kbdOriginY = k.originY;
		adjustHilitePos();
		s = kSlideIn;
		return false;
	}
	}
}

void UI::adjustHilitePos() {
	const KeyboardKind &k = kind();
	_gfx->setAnimParameter(kKeyCursor, 13, 0);
	_gfx->setAnimParameter(kKeyCursor, 16, k.variant);
	_gfx->setAnimParameter(kKeySprite, 13, 3);
	// A zero column count would divide by zero below, so the sprites then keep their position.
	if (!_kbdColumns)
		return;
	// Turns the key index into grid cells: index 13 with 6 columns is column 1, row 2, so x is
	// origin + 8 and y is origin + 24, rows being drawn one row lower.
	const int c = _kbdIndex % _kbdColumns;
	const int r = _kbdIndex / _kbdColumns;
	for (uint8 obj : {kKeySprite, kKeyCursor}) {
		_gfx->setAnimParameter(obj, 3, c * 8 + _kbdOriginX);
		_gfx->setAnimParameter(obj, 4, _kbdOriginY + (r + 1) * 8);
	}
}

// ---- The keyboard's prompt and input -------------------------------------------------------

bool UI::keyboardPrompt(const InputState &input) {
	uint16 &p = _progress2;
	// Several stages can run one after another in the same call; returning false stops at the
	// current stage until the next call.
	if (p == kAnswerTyped) {
		verbSelect2setResult();
		p = kHideCursor;
	}
	if (p == kSlideIn || p == kSlidingIn)
		p = kShowCursor;
	if (p == kShowCursor) {
		_gfx->setAnimParameter(kCursor, 0, 1);
		_gfx->setAnimParameter(kCursor, 13, 3);
		_gfx->setAnimParameter(kKeyCursor, 13, 0);
		_gfx->setAnimParameter(kKeyCursor, 16, kind().variant);
		p = kWaitInput;
		return false;
	}
	// Waiting is tested on the low byte alone, so flag bits set during the wait, such as
	// kWaitSprite or a backspace's kKeyAction, are dealt with in keyboardHandleInput.
	if ((p & 0xFF) == kWaitInput) {
		keyboardHandleInput(input);
		if (!_result)
			return false;
		p = kHideCursor;
	} else if (p & kKeyAction) {
		// A key press in progress takes one verbSelect2 call per frame, until that call asks for a
		// reprint.
		if (verbSelect2())
			virtKeybPrint();
		return false;
	} else if (p & kReprint) {
		virtKeybPrint();
		return false;
	}
	if (p == kHideCursor) {
		_gfx->setAnimParameter(kCursor, 13, 3);
		p = kSlideOut;
	}
	if (p == kSlideOut) {
		_gfx->setAnimParameter(kKeySprite, 13, 3);
		_gfx->setAnimParameter(kKeyCursor, 13, 3);
		if (_verbInterfaceMode == 2) {
			_gfx->transitionCommand(0xFE);
		} else if (_kbdTransition) {
			_gfx->transitionCommand(0x11);
			_kbdTransition = 0;
		}
		p = kSlidingOut;
	}
	if (p == kSlidingOut) {
		// The text fields are cleared only after the slide-out transition has finished.
		if (_gfx->transitionStateBusy())
			return false;
		p = kClose;
	}
	if (p == kClose) {
		queueWord(kCmdResetTextFields);
		commit();
		p = kFinish;
		return false;
	}
	if (p == kFinish) {
		// An answer given by its first letter answers the next question as well.
		if (_selectMode == 1) {
			_selectMode = 2;
		} else {
			_selectMode = 0;
			_verbInterfaceMode = 0;
		}
	}
	// Every path to this point clears the line length, so the next drawKeyboard takes the layout
	// default unless a length is set again.
	_textInputMode = 0;
	_inputLineLength = 0;
	p = kIdle;
	return true;
}

void UI::keyboardHandleInput(const InputState &input) {
	uint16 &p = _progress2;
	// Only the low byte of newly pressed buttons is read.
	const uint16 k = input.pressedMapped & 0xFF;
	if (p & kKeyAction) {
		// The second frame of an erase.
		eraseCell();
		// Once erased, the following calls wait for the key sprite while the line is reprinted.
		p |= kWaitSprite;
		virtKeybPrint();
		p &= ~kKeyAction;
		return;
	}
	if (p & kWaitSprite) {
		// Nothing else is handled until the key sprite's parameter 13 reads 3.
		if (_gfx->getAnimParameter(kKeySprite, 13) != 3)
			return;
		_gfx->setAnimParameter(kKeySprite, 3, _savedSpriteX);
		_gfx->setAnimParameter(kKeySprite, 4, _savedSpriteY);
		_gfx->setAnimParameter(kKeyCursor, 13, 0);
		const bool match = p & kMatchAfterWait;
		p &= ~(kWaitSprite | kMatchAfterWait);
		if (match)
			verbSelect2setResult();
		return;
	}
	// Counts down once per call; at zero, blink() flips the cursor cell and restarts the count at
	// 32.
	if (!--_blinkTimer)
		blink();

	const struct {
		uint16 bit;
		int delta;
	} moves[] = {{kPadUp, -(int)_kbdColumns}, {kPadRight, 1}, {kPadLeft, -1}, {kPadDown, (int)_kbdColumns}};
	bool moved = false;
	// Each pressed direction steps from the current key and keeps going the same way while the
	// step lands on a gap, at most mapSize times. Any move ends the call before the buttons are
	// looked at.
	for (const auto &m : moves) {
		if (!(k & m.bit))
			continue;
		moved = true;
		int index = _kbdIndex + m.delta;
		for (int n = 0; n < kind().mapSize && verbsTabMoveHilite(index); n++)
			index += m.delta;
	}
	if (moved)
		return;
	if (k & kPadCancel)
		virtKeybBackspace();
	if ((k & kPadStart) && !_textInputMode)
		virtKeybStart();
	if ((k & kPadSelect) && verbSelect2())
		virtKeybPrint();
}

void UI::blink() {
	printInputCell(_inputCursor, _blinkFlag ? 1 : 0);
	_blinkFlag ^= 1;
	_blinkTimer = kBlinkFrames;
}

bool UI::verbsTabMoveHilite(int &index) {
	const int cols = _kbdColumns;
	// A chain of redirections longer than the map ends as a wall.
	for (int n = 0; n <= kind().mapSize; n++) {
		const uint8 cell = mapCell(index);
		// Follows redirection cells until it reaches a key, wall or gap; with 6 columns, a cell 4
		// at index 10 leads on to 16. Only a key moves the highlight.
		switch (cell) {
		case 0:
			return false;
		case 1:
			// A gap reached through a redirection ends the move.
			return n == 0;
		case 2:
			index += 1;
			break;
		case 3:
			index -= 1;
			break;
		case 4:
			index += cols;
			break;
		case 5:
			index -= cols;
			break;
		// 6 and 7 step diagonally: one row down and one to the left, or one row up and one to the
		// right.
		case 6:
			index += cols - 1;
			break;
		case 7:
			index -= cols - 1;
			break;
		default:
			_kbdIndex = (uint16)index;
			adjustHilitePos();
			return false;
		}
	}
	return false;
}

// Clears the cursor's cell if it holds a character, else steps back and clears the one before.
// With AB typed and the cursor on empty cell 2, B at cell 1 goes; on a full line the cursor sits
// on the last cell, which is cleared first.
void UI::eraseCell() {
	if (_inputCursor <= 0)
		return;
	if (_inputCursor >= kLineCells)
		_inputCursor = kLineCells - 1;
	if (!_typed[_inputCursor])
		_inputCursor--;
	_typed[_inputCursor] = 0;
}

// A press takes several calls. The first only plays the sound and sets kKeyAction. The next shows
// the key pressed and, for the end and erase keys, sounds again and acts one call later, while a
// character key is handled in that same call. Returns true when the line must be reprinted.
bool UI::verbSelect2() {
	uint16 &p = _progress2;
	const uint8 key = mapCell(_kbdIndex);
	if (!_textInputMode) {
		if (!(p & kKeyAction)) {
			confirmationSound();
			p = kKeyAction;
			return false;
		}
		if (p == kKeyAction) {
			if (_verbInterfaceMode == 3) {
				const uint8 image = _kbdIndex < kind().mapSize ? _scd->makePtr(MemMapping::MEM_UIDATA_03)[_kbdIndex] : 0;
				_gfx->setAnimParameter(kKeySprite, 16, image);
				_gfx->setAnimParameter(kKeySprite, 13, 0);
			}
			p = kKeyAction | 1;
			if (key == kKeyEnd || key == kKeyErase) {
				confirmationSound();
				return false;
			}
		}
	} else if (!(p & kKeyAction)) {
		// The script's own input: the key's own object shows it pressed.
		const uint8 obj = key == 0x2A ? 2 : key == 0x23 ? 3 : (uint8)(key & 0x1F);
		_gfx->setAnimParameter(obj, 13, 0);
		p = kKeyAction | 1;
	}
	if (p != (kKeyAction | 1))
		return true;
	const int16 length = (int16)MIN<uint16>(_inputLineLength, kLineCells);
	if (key == kKeyEnd) {
		p = kWaitSprite | kMatchAfterWait | kWaitInput;
		return false;
	}
	if (key == kKeyErase) {
		if (_inputCursor == 0) {
			p = kWaitInput;
			return false;
		}
		eraseCell();
		p = kReprint;
		return true;
	}
	// Keys below 10 other than end and erase do nothing, nor does typing when there is no room.
	if (key < kFirstCharacter || _inputCursor >= length) {
		p = kWaitInput;
		return false;
	}
	_typed[_inputCursor] = key;
	// The cursor stops on the last cell, so on a full line each new character replaces the last
	// one: with length 3, typing A, B, C, D leaves ABD.
	if (_inputCursor < length - 1)
		_inputCursor++;
	p = kReprint;
	return true;
}

// Remembered so that keyboardHandleInput can put the sprite back after its kWaitSprite wait.
void UI::saveKeySprite() {
	_savedSpriteX = (int16)_gfx->getAnimParameter(kKeySprite, 3);
	_savedSpriteY = (int16)_gfx->getAnimParameter(kKeySprite, 4);
}

void UI::virtKeybBackspace() {
	if (_verbInterfaceMode == 3) {
		saveKeySprite();
		_gfx->setAnimParameter(kKeySprite, 3, 0x58);
		_gfx->setAnimParameter(kKeySprite, 4, 0xC0);
		_gfx->setAnimParameter(kKeySprite, 16, 0x68);
		_gfx->setAnimParameter(kKeySprite, 13, 0);
		if (_kbdIndex != 0x8B)
			_gfx->setAnimParameter(kKeyCursor, 13, 3);
	}
	confirmationSound();
	// The erase itself happens on a later call, in keyboardHandleInput, once it sees kKeyAction.
	_progress2 |= kKeyAction;
}

void UI::virtKeybStart() {
	if (_verbInterfaceMode == 3) {
		saveKeySprite();
		_gfx->setAnimParameter(kKeySprite, 3, 200);
		_gfx->setAnimParameter(kKeySprite, 4, 0xC0);
		_gfx->setAnimParameter(kKeySprite, 16, 0x6C);
		_gfx->setAnimParameter(kKeySprite, 13, 0);
		_gfx->setAnimParameter(kKeyCursor, 13, 3);
	}
	confirmationSound();
	// Answers after the key sprite's wait, through verbSelect2setResult.
	_progress2 |= kWaitSprite | kMatchAfterWait;
}

uint32 UI::writeTypedText(bool collapseSpaces) {
	byte *d = _textBuffer + kTypedAt;
	bool spacesOnly = true;
	// Empty cells are skipped, so the text is packed: A, an empty cell and B give AB plus 0xFF and
	// a return of 3. At most 18 characters and the 0xFF are written.
	for (int i = 0; i < kLineCells; i++) {
		if (!_typed[i])
			continue;
		*d++ = _typed[i];
		spacesOnly = spacesOnly && _typed[i] == ' ';
	}
	// An empty line is shown as one space; an answer of spaces only is one space.
	if (d == _textBuffer + kTypedAt || (collapseSpaces && spacesOnly)) {
		d = _textBuffer + kTypedAt;
		*d++ = ' ';
	}
	*d++ = 0xFF;
	return (uint32)(d - (_textBuffer + kTypedAt));
}

void UI::virtKeybPrint() {
	uint16 &p = _progress2;
	// The first call only raises kReprint, with the low byte at 0 and the other flags kept; each
	// later call runs one print step and then advances the low byte.
	if (!(p & kReprint)) {
		p = (uint16)((p & 0xFF00) | kReprint);
		return;
	}
	switch (p & 0xFF) {
	case 0:
		queueWord(kCmdClearTextInputLine);
		commit();
		break;
	case 1:
		writeTypedText(false);
		queueAddress(kCmdPrintText, MemMapping::MEM_VERBDATA_05);
		commit();
		break;
	case 2:
		_gfx->printText(_textBuffer);
		break;
	case 3:
		queueAddress(kCmdPrintText, MemMapping::MEM_VERBDATA_04);
		commit();
		break;
	default: {
		_blinkFlag = 1;
		blink();
		// Reprinting ends here: the cursor is shown, kReprint is dropped and the step goes back to
		// waiting with the remaining flags.
		p = (uint16)((p & 0xFF00 & ~kReprint) | kWaitInput);
		if (!_textInputMode)
			return;
		// The script's input completes itself once the length its first character asks for is typed.
		const uint8 first = _typed[0];
		// The first character picks an entry in MEM_UIDATA_04 that gives the needed length n; the
		// answer is taken once cell n-1 is filled, so with n = 4 it is taken after a fourth
		// character.
		const int at = first == 0x23 || first == 0x2A ? 2 : first & 0x0F;
		const uint8 n = _scd->makePtr(MemMapping::MEM_UIDATA_04)[at];
		if (n && n <= MIN<uint16>(_inputLineLength, kLineCells) && _typed[n - 1])
			verbSelect2setResult();
		return;
	}
	}
	p++;
}

void UI::verbSelect2setResult() {
	writeTypedText(true);
	const byte *typed = _textBuffer + kTypedAt;
	// The first matching offer wins, and _result becomes its index plus one.
	const uint8 offers = offerCount();
	for (uint8 i = 0; i < offers; i++) {
		byte own[kScanMax];
		uint32 length = 0;
		const byte *text = offerText(i, own, kScanMax, length, "verbSelect2setResult");
		bool match = false;
		// Select mode 1 takes an offer that holds the typed line's first byte anywhere before its
		// 0xFF; any other mode needs offer and typed line to agree byte for byte through the 0xFF.
		if (_selectMode == 1) {
			for (uint32 j = 0; j < length && text[j] != 0xFF && !match; j++)
				match = text[j] == typed[0];
		} else {
			for (uint32 j = 0; j < length; j++) {
				if (text[j] != typed[j])
					break;
				if (typed[j] == 0xFF) {
					match = true;
					break;
				}
			}
		}
		if (match) {
			_result = (uint8)(i + 1);
			return;
		}
	}
	// No match gives 1, the same result as the first offer.
	_result = 1;
}

// ---- Flashlight ----------------------------------------------------------------------------

bool UI::flashlightHandleInput(const InputState &input) {
	const uint16 h = input.heldMapped;
	// While Cancel is held the light moves and true is returned; once it is released, the light's
	// zone is looked up.
	if (h & kPadCancel) {
		_flashlightPad = h;
		_gfx->setAnimParameter(kCursor, 13, 3);
		if (h & kPadUp)
			moveFlashLight(0, -kLightStep);
		if (h & kPadDown)
			moveFlashLight(0, kLightStep);
		if (h & kPadRight)
			moveFlashLight(kLightStep, 0);
		if (h & kPadLeft)
			moveFlashLight(-kLightStep, 0);
		return true;
	}
	// A light restored from elsewhere is looked up at the nearest cell of the zone map.
	const int column = CLIP(((_flashlightX >> 16) + 72) / 4, 0, kZoneColumns - 1);
	const int row = CLIP(((_flashlightY >> 16) + 40) / 4, 0, kZoneRows - 1);
	_flashlightZone = _scd->makePtr(MemMapping::MEM_UIDATA_00)[row * kZoneColumns + column];
	_gfx->setAnimParameter(kCursor, 13, 0);
	return false;
}

void UI::moveFlashLight(int32 dx, int32 dy) {
	// Exactly one axis moves per call; anything else stops with an error.
	if (dx && dy)
		error("%s(): Invalid parameters", "moveFlashLight");
	if (!dx && !dy)
		error("%s(): Assertion failed: offsY != 0", "moveFlashLight");
	if (dx) {
		const int64 x = (int64)_flashlightX + dx;
		// A step that leaves the range is refused, not clamped: at x 68 px a step of 2 would reach
		// 70, past the limit, so x stays at 68.
		if (x >= kLightLeft && x < kLightRight)
			_flashlightX = (int32)x;
	} else {
		const int64 y = (int64)_flashlightY + dy;
		if (y >= kLightTop && y < kLightBottom)
			_flashlightY = (int32)y;
	}
}

void UI::moveFlashLight() {
	if (_verbInterfaceMode != 1)
		return;
	_gfx->transitionCommand(1);
	// Each axis gets a random jitter of 0 or 1 pixel, taken from bit 15 of the generator.
	const int j1 = (Util::rngMakeNumber() >> 15) & 1;
	const int j2 = (Util::rngMakeNumber() >> 15) & 1;
	_gfx->setScrollStep(4, (int16)((_flashlightX >> 16) + j1));
	// Scroll steps 4 and 5 take the light's pixel position, y moved up by 40, plus the jitter.
	_gfx->setScrollStep(5, (int16)((_flashlightY >> 16) - 40 + j2));
}

} // namespace Glimmark
