// The conversation menu: questions of the current block under the room, the
// hero's question, the partner's reply and the follow-up. The choice states
// live in the saved conversation data; every index into it is checked.

#include "common/debug.h"
#include "common/textconsole.h"

#include "tovik.h"

#include <cstring>

namespace Tovik {

namespace {

// Runs the conversation menu: handleDialogue repeatedly draws the shown questions of the current
// level and block, lets selectDialogue pick one, plays it with dialogueAskQuestion and
// dialogueReplyToQuestion, then follows the picked record to another level and block or ends. Each
// question record is six bytes in the saved conversation data, located by questionRecord: byte 0
// is 1 while shown, byte 1 the next block, byte 2 the follow-up kind, byte 3 the question number,
// byte 4 the reply and byte 5 an action code. _dialogueChoiceState carries the count of shown
// questions, the 1-based line-to-slot map, the selection and the done flag between these methods.
constexpr int kQuestionRecordSize = 6;

} // namespace

/** Address of the question record of slot `slot` in the current level and block, -1 outside the data. */
static int questionRecord(const TovikEngine &e, int slot) {
	// Each level spans `stride` bytes from room column 16, and each block holds five records in 30
	// bytes; e.g. stride 90, level 2, block 3, slot 4 gives 90 + 60 + 18 = 168.
	const int stride = e._roomDataOffsets.col[16];
	const int level = e._gameState.dialogueLevel, block = e._gameState.dialogueChoiceOffset;
	if (level < 1 || block < 1 || slot < 1 || slot > 5)
		return -1;
	const int address = (level - 1) * stride + (block - 1) * 30 + (slot - 1) * kQuestionRecordSize;
	if (address < 0 || address + kQuestionRecordSize > kDialogueDataSize)
		return -1;
	return address;
}

void TovikEngine::handleDialogue(int x, int y, int r, int g, int b, bool redrawPanels, uint8 dialogueId) {
	// The resume flag is consumed once; without it every conversation starts at level 1, block 1.
	const bool resumed = _dialogueResumed;
	_dialogueResumed = false;
	if (!resumed) {
		_gameState.dialogueLevel = 1;
		_gameState.dialogueChoiceOffset = 1;
	}
	_gameState.currentDialogue = dialogueId;
	_dialogueChoiceState.done = 0;
	const int part = _currentPart / 10;
	uint8 *data = _gameState.dialogueData;
	// Part 12 opens with one question shown and a reply, once.
	if (part == 12 && !resumed && _objectStates[44] == 0) {
		// Offset 6 is the state byte of slot 2 in level 1, block 1, so this shows that question
		// before the reply plays.
		data[6] = 1;
		dialogueReplyToQuestion(x, y, r, g, b, 40);
	}
	for (;;) {
		// Re-run each round, so in part 15 that question stays hidden while object 48 is 0.
		if (part == 15 && _objectStates[48] == 0)
			data[6] = 0;
		drawDialogueChoices();
		if (_updateDialogueCallback)
			(this->*_updateDialogueCallback)(3);
		_dialogueChoiceState.selected = selectDialogue();
		// An interrupted selection returns at once, leaving currentDialogue set and the panels
		// untouched.
		if (_dialogueChoiceState.selected == -1)
			return;
		if (_dialogueChoiceState.selected == 0)
			break;
		dialogueAskQuestion();
		dialogueReplyToQuestion(x, y, r, g, b, 0);
		// A load or quit during the spoken lines stops before the record is touched.
		if (_quitRequested || _loadPending)
			return;
		const int address = questionRecord(*this, _dialogueChoiceState.slots[_dialogueChoiceState.selected]);
		if (address < 0) {
			warning("handleDialogue() choice %d lies outside the conversation data", _dialogueChoiceState.selected);
			break;
		}
		uint8 *rec = data + address;
		const int code = rec[5];
		debugC(9, kDebugDialogue, "handleDialogue() action %d offset %d", code, address);
		if (part == 9) {
			if (code == 4)
				data[120] = 0;
			if (code == 98 || code == 101) {
				part9SecretarySearchesFile();
				dialogueReplyToQuestion(x, y, r, g, b, code);
			}
		}
		// Codes 1 to 99 hide the question once asked; in parts 21 and 33 certain codes on the last
		// shown question also force a step back.
		if (code >= 1 && code <= 99) {
			rec[0] = 0;
			if (_dialogueChoiceState.count == 1) {
				if (part == 21 && (code == 60 || code == 70 || code == 80))
					rec[2] = 4;
				if (part == 33 && (code == 21 || code == 22 || code == 23))
					rec[2] = 2;
			}
		}
		// A follow-up that would leave the question area ends the conversation.
		int level = _gameState.dialogueLevel;
		// Kind 0 ends, 1 goes one level deeper, 2 back one, 4 back two; any other kind keeps the
		// same level and block. E.g. kind 4 at level 2 gives 0, which ends with a warning.
		switch (rec[2]) {
		case 0:
			_dialogueChoiceState.done = 1;
			break;
		case 1:
			level += 1;
			break;
		case 2:
			level -= 1;
			break;
		case 4:
			level -= 2;
			break;
		default:
			break;
		}
		if (rec[2] == 1 || rec[2] == 2 || rec[2] == 4) {
			if (level < 1) {
				warning("handleDialogue() follow-up leaves the conversation levels");
				_dialogueChoiceState.done = 1;
			} else {
				_gameState.dialogueLevel = (uint8)level;
				// The next block comes from byte 1 of the record, so a block change needs kind 1,
				// 2 or 4.
				_gameState.dialogueChoiceOffset = rec[1];
			}
		}
		if (_dialogueChoiceState.done)
			break;
	}
	debugC(9, kDebugDialogue, "handleDialogue() end %d start %d count %d", _dialogueChoiceState.done,
	       _dialogueTextsStart, _dialogueTextsCount);
	// Clears the 56 rows from row 144 used by the menu.
	fillScreenRows(144, 56, 0);
	if (redrawPanels) {
		drawVerbsPanel();
		drawInventory(_inventoryInfo.firstVisible(), 0);
	}
	_currentAction.verb = 1;
	_gameState.currentDialogue = 0;
}

void TovikEngine::drawDialogueChoices() {
	if (_gameState.dialogueTextRunning)
		warning("drawDialogueChoices() entered while dialogue text is still active");
	fillScreenRows(144, 56, 0);
	const bool floppy = isFloppy();
	// Text is drawn in this palette entry while it is set to black, then restored below, so the
	// lines show all at once.
	const uint8 textEntry = floppy ? 0xF8 : 0xF0;
	setPaletteColor(textEntry, 0, 0, 0);
	_dialogueChoiceState.count = 0;
	memset(_dialogueChoiceState.slots, 0, sizeof(_dialogueChoiceState.slots));
	for (int q = 1; q <= 5; q++) {
		const int address = questionRecord(*this, q);
		if (address < 0 || _gameState.dialogueData[address] != 1)
			continue;
		// Lines are numbered from 1, so slots[0] stays 0.
		const int n = ++_dialogueChoiceState.count;
		_dialogueChoiceState.slots[n] = (uint8)q;
		const int question = _gameState.dialogueData[address + 3];
		debugC(9, kDebugDialogue, "drawDialogueChoices() i %d state %d num %d", q, 1, question);
		if (floppy) {
			drawFloppyDialogueChoice(n, 0xF8);
			continue;
		}
		// On the non-floppy path the line still counts when its question number is out of range,
		// so it is just left blank.
		if (question < 1 || question > kMaxDialogueQuestions)
			continue;
		const Common::String text = Common::String::format("%s%s %s", "@", _dialogueQuestions[question - 1][0],
		                                                   _dialogueQuestions[question - 1][1]);
		// Line n sits at row 135 + 11n, e.g. row 146 for the first line.
		_dialogueFont->drawStringIn(_screenLayer, 205, text.c_str(), 0, 135 + 11 * n, 0xF0, 0, 0);
	}
	auto restore = [&](uint8 entry, uint8 from) {
		setPaletteColor(entry, _targetPalette[from * 3], _targetPalette[from * 3 + 1], _targetPalette[from * 3 + 2]);
	};
	if (floppy) {
		restore(0xF8, 0xF8);
	} else {
		// 0xF0 takes the normal text colour and 0xF1 the highlight colour that recolor swaps in.
		restore(0xF0, 0xFD);
		restore(0xF1, 0xFB);
	}
}

void TovikEngine::drawFloppyDialogueChoice(int line, int color) {
	if (line < 1 || line > 5)
		return;
	const int address = questionRecord(*this, _dialogueChoiceState.slots[line]);
	const int question = address < 0 ? 0 : _gameState.dialogueData[address + 3];
	if (question < 1 || question > kMaxDialogueQuestions)
		return;
	const Common::String text = Common::String::format("%s%s %s", "", _dialogueQuestions[question - 1][0],
	                                                   _dialogueQuestions[question - 1][1]);
	_sentenceFont->drawStringIn(_screenLayer, 205, text.c_str(), 0, 135 + 10 * line, color, -1, -1);
}

int TovikEngine::selectDialogue() {
	showCursor();
	int hovered = 0;
	const bool floppy = isFloppy();
	debugC(9, kDebugDialogue, "selectDialogue() begin cursor %d,%d choices %d running %d", _input.mouseX,
	       _input.mouseY, _dialogueChoiceState.count, _gameState.dialogueTextRunning);
	// Highlights by replacing one palette index with another over 3520 bytes from the line's top
	// row, never past row 205, so the text is not redrawn.
	auto recolor = [&](int line, uint8 from, uint8 to) {
		if (line < 1 || line > 5)
			return;
		uint8 *p = _screenLayer + (135 + 11 * line) * kScreenWidth;
		for (int i = 0; i < 3520 && p + i < _screenLayer + 205 * kScreenWidth; i++)
			if (p[i] == from)
				p[i] = to;
	};
	for (;;) {
		if (_input.options) {
			_input.options = 0;
			handleOptionsMenu();
			if (_loadPending || _quitRequested || _currentPart == 255)
				break;
			drawDialogueChoices();
			hovered = 0;
		}
		int line;
		if (floppy)
			line = _input.mouseY >= 145 && _input.mouseY <= 194 ? (_input.mouseY - 135) / 10 : 0;
		else
			line = MAX(0, (_input.mouseY - 134) / 11);
		if (line != hovered) {
			if (floppy) {
				// Only lines holding a shown question are redrawn; the others have no text.
				if (hovered >= 1 && hovered <= _dialogueChoiceState.count)
					drawFloppyDialogueChoice(hovered, 0xF8);
				if (line >= 1 && line <= _dialogueChoiceState.count)
					drawFloppyDialogueChoice(line, 0xF7);
			} else {
				recolor(hovered, 0xF1, 0xF0);
				recolor(line, 0xF0, 0xF1);
			}
			hovered = line;
		}
		if (_input.leftClick) {
			// A click outside the shown questions is consumed and ignored, and the loop waits for
			// another.
			const bool accepted = hovered >= 1 && hovered <= _dialogueChoiceState.count;
			debugC(9, kDebugDialogue, "selectDialogue() click cursor %d,%d hovered %d choices %d running %d skip %d",
			       _input.mouseX, _input.mouseY, hovered, _dialogueChoiceState.count,
			       _gameState.dialogueTextRunning, _input.skipLine);
			_input.leftClick = 0;
			waitForTimer(-1, true, 0);
			if (accepted)
				break;
		} else {
			waitForTimer(-1, true, 0);
		}
		if (_loadPending || _quitRequested)
			break;
	}
	hideCursor();
	debugC(9, kDebugDialogue, "selectDialogue() end hovered %d quit %d", hovered, _quitRequested);
	// -1 means interrupted; otherwise the accepted 1-based line.
	return _loadPending || _quitRequested || _currentPart == 255 ? -1 : hovered;
}

void TovikEngine::dialogueAskQuestion() {
	fillScreenRows(144, 56, 0);
	const int address = questionRecord(*this, _dialogueChoiceState.slots[_dialogueChoiceState.selected]);
	int k = address < 0 ? -1 : _gameState.dialogueData[address + 3] - 1;
	// Part 17 always asks question 5, whatever the record holds.
	if (_currentPart / 10 == 17)
		k = 4;
	if (k < 0 || k >= kMaxDialogueQuestions) {
		warning("dialogueAskQuestion() question %d outside the %d questions", k + 1, kMaxDialogueQuestions);
		return;
	}
	debugC(9, kDebugDialogue, "dialogueAskQuestion() num %d offset %d", k, address);
	copyText(_globalDialogueTexts[250], 51, _dialogueQuestions[k][0]);
	copyText(_globalDialogueTexts[251], 51, _dialogueQuestions[k][1]);
	// The second row is counted only when it has text.
	ADD_DIALOGUE_TEXT(250, _dialogueQuestions[k][1][0] ? 2 : 1, _dialogueQuestionSounds[k]);
	SET_DIALOGUE_TEXT(1, 1);
	startTovikDialogue();
	waitForEndOfTovikDialogue(true, true);
}

void TovikEngine::dialogueReplyToQuestion(int x, int y, int r, int g, int b, int reply) {
	// Reply 0 means use byte 4 of the selected record; a 0 there means no reply plays.
	if (reply == 0) {
		const int address = questionRecord(*this, _dialogueChoiceState.slots[_dialogueChoiceState.selected]);
		reply = address < 0 ? 0 : _gameState.dialogueData[address + 4];
		if (reply == 0)
			return;
	}
	const int32 *col = _roomDataOffsets.col;
	// Replies start at room column 17, or 30 bytes past column 16 when column 17 is 0. E.g. base
	// 200, reply 5: p is 205, the piece count is at 204, and the (text, rows) pairs start at 205.
	const int base = col[17] ? col[17] : col[16] + 30;
	const int p = base + reply;
	if (p < 1 || p > kDialogueDataSize) {
		warning("dialogueReplyToQuestion() reply %d lies outside the conversation data", reply);
		return;
	}
	const uint8 *data = _gameState.dialogueData;
	const int n = data[p - 1];
	debugC(9, kDebugDialogue, "dialogueReplyToQuestion() dialogue choice %d reply %d", _dialogueChoiceState.selected,
	       reply);
	if (n > kMaxDialogueTexts || p + 2 * n > kDialogueDataSize) {
		warning("dialogueReplyToQuestion() reply %d of %d pieces lies outside the conversation data", reply, n);
		return;
	}
	int slot = 250;
	for (int k = 0; k < n; k++) {
		const int t = data[p + 2 * k], c = data[p + 2 * k + 1];
		debugC(9, kDebugDialogue, "dialogueReplyToQuestion() reply %d %d offset %d", t, c, p);
		// Each piece must stay inside the reply table and below text slot 300, as pieces fill
		// slots from 250 upward.
		if (t < 1 || t - 1 + c > kMaxDialogueReplies || slot + c > 300) {
			warning("dialogueReplyToQuestion() reply text %d (%d rows) outside the replies", t, c);
			return;
		}
		ADD_DIALOGUE_TEXT(slot, c, _dialogueReplySounds[t - 1]);
		for (int j = 0; j < c; j++)
			copyText(_globalDialogueTexts[slot + j], 51, _dialogueReplies[t - 1 + j]);
		slot += c;
	}
	// Each piece becomes one dialogue text, so n entries play in order.
	SET_DIALOGUE_TEXT(1, n);
	startCutsceneDialogue(x, y, r, g, b);
	waitForEndOfCutsceneDialogue(x, y, r, g, b);
}

} // namespace Tovik
