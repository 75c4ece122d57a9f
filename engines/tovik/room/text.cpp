// Dialogue lines: subtitle blocks with speech, for cutscene speakers and the hero.

#include "audio/mixer.h"
#include "common/debug.h"
#include "common/textconsole.h"

#include "tovik.h"

#include <cstring>

namespace Tovik {

namespace {

// Delay per text row in dialogue steps, indexed by talk speed 1..5; prepareDialoguePlayback falls
// back to speed 3 outside that range, so the first and last entries are never read.
const uint8 kTalkDelays[7] = {0, 27, 22, 17, 12, 7, 0};
const uint8 kHeroTextColor[3] = {63, 63, 63};
// The save layer holds two halves of this size: the first is the canvas the text is drawn on, the
// second a copy of the background that restoreDialogueRect puts back.
constexpr int kCanvasSize = 320 * 72; // each half of the dialogue save layer

// True on ticks 16, 48, 80 and so on, so the dialogue loop advances one step every 32 ticks.
bool isDialogueStep(int ticks) {
	return (ticks + 16) % 32 == 0;
}

} // namespace

// SET_DIALOGUE_TEXT resets the build count, so each batch is written from index 0. A batch must be
// added before that call and cannot exceed kMaxDialogueTexts records.
void TovikEngine::ADD_DIALOGUE_TEXT(int num, int count, int sound) {
	if (_dialogueTextsBuildCount >= kMaxDialogueTexts)
		error("Assertion failed: _dialogueTextsBuildCount < MAX_DIALOGUE_TEXTS");
	_dialogueTexts[_dialogueTextsBuildCount++] = DialogueText{num, count, sound};
}

// first is 1-based, so first 1 plays from record 0. Phase 3 makes runDialogueWait skip its start
// delay and go straight to timing the line the caller has already started.
void TovikEngine::SET_DIALOGUE_TEXT(int first, int count) {
	_dialogueTextsStart = first - 1;
	_dialogueTextsCount = count;
	_dialogueTextsBuildCount = 0;
	_dialogueState.phase = 3;
}

bool TovikEngine::isDialogueSpeechPlaying() const {
	return _mixer && _mixer->isSoundHandleActive(_speechHandle);
}

void TovikEngine::stopDialogueSpeech() {
	if (_mixer && _mixer->isSoundHandleActive(_speechHandle))
		_mixer->stopHandle(_speechHandle);
}

// Returns the effective talk mode. The record's sound plays unless the mode is 2, and if no speech
// is then playing the mode becomes 2. Mode 2 times the line by text length; other modes set
// duration -1, so the line lasts as long as the speech. Example: talk speed 3 with two rows gives
// 17 * 2 * 2 = 68 dialogue steps.
int TovikEngine::prepareDialoguePlayback(const DialogueText &text) {
	stopDialogueSpeech();
	int mode = getTalkMode();
	if (mode != 2)
		playSound(text.sound, 0);
	if (!isDialogueSpeechPlaying())
		mode = 2;
	const int speed = _gameState.talkSpeed >= 1 && _gameState.talkSpeed <= 5 ? _gameState.talkSpeed : 3;
	_dialogueState.duration = mode == 2 ? kTalkDelays[speed] * text.count * 2 : -1;
	_dialogueState.elapsed = 0;
	return mode;
}

// Puts the saved background back over the text. The length is clamped to one half of the save
// layer, and nothing is copied if the area would start before the screen or run past 205 rows.
void TovikEngine::restoreDialogueRect() {
	const int size = CLIP(_dialogueDirtyRectSize, 0, kCanvasSize);
	if (_dialogueDirtyRectY >= 0 && _dialogueDirtyRectY + size <= 320 * 205)
		memcpy(_screenLayer + _dialogueDirtyRectY, _dialogueSaveLayer + kCanvasSize, size);
}

// The background is restored only while a line is shown, so cancelling with nothing on screen
// leaves the screen untouched.
void TovikEngine::cancelDialogue() {
	if (_gameState.dialogueTextRunning)
		restoreDialogueRect();
	stopDialogueSpeech();
	_input.skipLine = 0;
	_gameState.dialogueTextRunning = false;
	_dialogueTextsCount = 0;
}

// Rows are centred on cx and placed 10 pixels apart in the canvas half of the save layer, using
// the two dialogue palette entries that the callers set.
void TovikEngine::drawDialogueCanvas(const char *const *rows, int count, int cx, int, int) {
	for (int i = 0; i < count; i++) {
		const int w = _dialogueFont->getStringWidth(rows[i]);
		_dialogueFont->drawStringIn(_dialogueSaveLayer, 72, rows[i], cx - w / 2, 10 * i, _dialogueColors[0],
		                            _dialogueColors[1], _dialogueColors[1]);
	}
}

// Shows the record at `_dialogueTextsStart`; `hero` places it above the hero.
static bool takeDialogueRecord(TovikEngine &e, const char *who, DialogueText &rec) {
	// Takes the record at the queue cursor and removes it from the remaining count even if the
	// record proves invalid. Any failure stops speech and clears the running flag, so wait loops
	// end.
	if (e._dialogueTextsCount <= 0 || e._dialogueTextsStart < 0 || e._dialogueTextsStart >= kMaxDialogueTexts) {
		warning("%s() invalid playback range start %d count %d", who, e._dialogueTextsStart, e._dialogueTextsCount);
		e.stopDialogueSpeech();
		e._gameState.dialogueTextRunning = false;
		return false;
	}
	rec = e._dialogueTexts[e._dialogueTextsStart];
	e._dialogueTextsCount--;
	// A record names count consecutive strings in _globalDialogueTexts starting at num, and they
	// must end within the first 300.
	if (rec.count <= 0 || rec.num < 0 || rec.num + rec.count > 300) {
		warning("%s() invalid text record num %d count %d", who, rec.num, rec.count);
		e.stopDialogueSpeech();
		e._gameState.dialogueTextRunning = false;
		return false;
	}
	return true;
}

void TovikEngine::startCutsceneDialogue(int x, int y, int r, int g, int b) {
	if (_quitRequested)
		return;
	debugC(9, kDebugDialogue, "startCutsceneDialogue() pos %d,%d color %d,%d,%d", x, y, r, g, b);
	DialogueText rec;
	if (!takeDialogueRecord(*this, "startCutsceneDialogue", rec))
		return;
	const char *rows[kMaxDialogueTexts + 1];
	int maxW = 0;
	// Only seven rows are drawn, but the saved area below is still sized from the full rec.count.
	const int count = MIN(rec.count, 7);
	for (int i = 0; i < count; i++) {
		rows[i] = _globalDialogueTexts[rec.num + i];
		maxW = MAX(maxW, _dialogueFont->getStringWidth(rows[i]));
	}
	// Placement example: x 160 with a widest row of 100 gives right 209, left 109 and centre 159.
	// x 300 gives right 349, so left becomes 217 and the block ends at column 317. A left edge at
	// or below 0 centres the block at half + 1.
	const int half = maxW / 2;
	const int right = x + half - 1;
	const int left = right > 318 ? 317 - maxW : right - maxW;
	const int cx = left > 0 ? left + half : half + 1;
	// The block sits 10 rows per line above y; a top at or above row 0 moves the saved area to
	// start at row 1.
	const int top = y - 10 * rec.count;
	_dialogueDirtyRectY = top > 0 ? top * 320 : 320;
	// 3520 bytes is 11 rows of 320 per line, so seven or more lines reach the canvas size and stop
	// with an error (7 * 3520 = 24640, which is not below 23040).
	_dialogueDirtyRectSize = rec.count * 3520;
	if (_dialogueDirtyRectSize >= kCanvasSize)
		error("Assertion failed: _dialogueDirtyRectSize < 320 * 72");
	_dialogueDirtyRectSize = MIN(_dialogueDirtyRectSize, 320 * 205 - _dialogueDirtyRectY);
	// Both halves start as a copy of the current screen: the first is drawn over with text, the
	// second is kept for restoring.
	memcpy(_dialogueSaveLayer, _screenLayer + _dialogueDirtyRectY, _dialogueDirtyRectSize);
	memcpy(_dialogueSaveLayer + kCanvasSize, _screenLayer + _dialogueDirtyRectY, _dialogueDirtyRectSize);
	drawDialogueCanvas(rows, count, cx, maxW, 0);
	setPaletteColor(_dialogueColors[0], (uint8)r, (uint8)g, (uint8)b);
	setPaletteColor(_dialogueColors[1], 0, 0, 0);
	// With an effective mode of 0 the canvas is never copied to the screen, so only the speech is
	// heard; the restore at the end of the line still runs.
	if (prepareDialoguePlayback(rec) != 0)
		memcpy(_screenLayer + _dialogueDirtyRectY, _dialogueSaveLayer, _dialogueDirtyRectSize);
	// A skip pressed before the line started must not end it at once.
	_input.skipLine = 0;
	_gameState.dialogueTextRunning = true;
}

void TovikEngine::startTovikDialogue() {
	debugC(9, kDebugDialogue, "startTovikDialogue()");
	DialogueText rec;
	if (!takeDialogueRecord(*this, "startTovikDialogue", rec))
		return;
	const char *rows[8];
	int count = 0, maxW = 0;
	for (int i = 0; i < rec.count; i++) {
		// Empty strings take no row; at most seven non-empty rows are kept and shown.
		const char *text = _globalDialogueTexts[rec.num + i];
		if (!*text)
			continue;
		if (count < 7)
			rows[count++] = text;
	}
	for (int i = 0; i < count; i++)
		maxW = MAX(maxW, _dialogueFont->getStringWidth(rows[i]));
	const WalkData &wd = heroStep();
	// The block is placed 3 pixels above the top of the hero's current scaled sprite.
	const int x = wd.x, y = wd.y - wd.scaledHeight - 3;
	const int half = maxW / 2;
	// With no rows, right is x - 1 and the block has no width.
	const int right = count ? x + half - 1 : x - 1;
	const int left = right > 318 ? 317 - maxW : right - maxW;
	const int cx = left > 0 ? left + half : half + 1;
	const int top = y - 10 * count;
	_dialogueDirtyRectY = top > 0 ? top * 320 : 320;
	// Ten rows per line plus one, cut at row 205. Example: two lines save 21 rows, which is 6720
	// bytes.
	_dialogueDirtyRectSize = MIN((10 * count + 1) * 320, 320 * 205 - _dialogueDirtyRectY);
	// In part 690, except while the current action is verb 4 on object 15 or 19, the restore copy
	// comes from the room layer when it fits. The restore then also removes anything drawn over
	// the room there, not only the text.
	const bool fromRoom = _currentPart == 690 &&
	                      !(_currentAction.verb == 4 && (_currentAction.object1 == 15 || _currentAction.object1 == 19));
	memcpy(_dialogueSaveLayer, _screenLayer + _dialogueDirtyRectY, _dialogueDirtyRectSize);
	const uint8 *background = _screenLayer;
	if (fromRoom && _dialogueDirtyRectY + _dialogueDirtyRectSize <= kRoomSize)
		background = _roomLayer;
	memcpy(_dialogueSaveLayer + kCanvasSize, background + _dialogueDirtyRectY, _dialogueDirtyRectSize);
	drawDialogueCanvas(rows, count, cx, maxW, 0);
	setPaletteColor(_dialogueColors[0], kHeroTextColor[0], kHeroTextColor[1], kHeroTextColor[2]);
	setPaletteColor(_dialogueColors[1], 0, 0, 0);
	// Timing uses the number of rows actually shown, not the record's count.
	DialogueText shown = rec;
	shown.count = count;
	if (prepareDialoguePlayback(shown) != 0)
		memcpy(_screenLayer + _dialogueDirtyRectY, _dialogueSaveLayer, _dialogueDirtyRectSize);
	_input.skipLine = 0;
	_gameState.dialogueTextRunning = true;
}

void TovikEngine::runDialogueWait(bool cutscene, int x, int y, int r, int g, int b, bool animateHead,
                                  bool updateBackground) {
	// Saving is blocked while the loop runs, and the old setting is put back on every exit.
	const bool canSave = _canSaveGame;
	_canSaveGame = false;
	// On the first pass, the skip and speech checks apply only if a line was already on screen;
	// after the first wait they always apply.
	bool running0 = _gameState.dialogueTextRunning;
	for (;;) {
		// Quitting or a pending load tears the dialogue down as cancelDialogue does and returns at
		// once.
		if (_quitRequested || _loadPending) {
			if (running0)
				restoreDialogueRect();
			stopDialogueSpeech();
			_input.skipLine = 0;
			_gameState.dialogueTextRunning = false;
			_dialogueTextsCount = 0;
			_canSaveGame = canSave;
			return;
		}
		if (running0) {
			// A skip stops the speech and makes elapsed equal duration, so the line ends at the
			// next dialogue step.
			if (_input.skipLine) {
				stopDialogueSpeech();
				_dialogueState.elapsed = _dialogueState.duration;
				_input.skipLine = 0;
			}
			// For speech-timed lines (duration -1), the end of the speech ends the line in the
			// same way.
			if (_gameState.dialogueTextRunning && _dialogueState.duration < 0 && !isDialogueSpeechPlaying())
				_dialogueState.elapsed = _dialogueState.duration;
		}
		if (isDialogueStep(_gameTicks) && _gameState.dialogueTextRunning) {
			// Phases 0 and 1 are idle steps. Phase 2 starts the current record and moves on to 3,
			// the showing phase. After a speech-timed line the phase is reset to 0, so two empty
			// steps pass and the next record appears on the third.
			if (_dialogueState.phase <= 2) {
				if (_dialogueState.phase == 2) {
					if (cutscene)
						startCutsceneDialogue(x, y, r, g, b);
					else
						startTovikDialogue();
				}
				_dialogueState.phase++;
			} else if (_dialogueState.elapsed == _dialogueState.duration) {
				if (cutscene) {
					if (_updateDialogueCallback)
						(this->*_updateDialogueCallback)(1);
				} else if (animateHead) {
					animateTovikTalking(0);
				}
				restoreDialogueRect();
				if (_dialogueTextsCount == 0) {
					stopDialogueSpeech();
					_gameState.dialogueTextRunning = false;
				} else {
					_dialogueTextsStart++;
					// Only text-timed lines start the next record at once; speech-timed ones go
					// through the idle phases first.
					if (_dialogueState.duration < 0)
						_dialogueState.phase = 0;
					else if (cutscene)
						startCutsceneDialogue(x, y, r, g, b);
					else
						startTovikDialogue();
				}
			} else if (cutscene) {
				// While a cutscene line runs, the callback gets 2 on each dialogue step.
				_dialogueState.elapsed++;
				if (_updateDialogueCallback)
					(this->*_updateDialogueCallback)(2);
			} else {
				// Each step of a hero line shows a random head frame from getRandomNumber(5);
				// frame 0 is set when the line ends.
				if (animateHead)
					animateTovikTalking((int)_rnd.getRandomNumber(5));
				_dialogueState.elapsed++;
			}
		}
		// Background updates run on every loop pass, not only on dialogue steps.
		if ((cutscene || updateBackground) && _updateRoomBackground)
			(this->*_updateRoomBackground)();
		// In part 850, escape leaves the loop without clearing the dialogue state.
		if (_currentPart == 850 && _input.escape)
			break;
		waitForTimer(-1, true, 0);
		running0 = true;
		if (!_gameState.dialogueTextRunning)
			break;
	}
	_canSaveGame = canSave;
}

void TovikEngine::waitForEndOfCutsceneDialogue(int x, int y, int r, int g, int b) {
	runDialogueWait(true, x, y, r, g, b, false, true);
}

void TovikEngine::waitForEndOfTovikDialogue(bool animateHead, bool updateBackground) {
	runDialogueWait(false, 0, 0, 0, 0, 0, animateHead, updateBackground);
}

// Advances a hero line by one step per call, with no dialogue-step check of its own and no start
// delay between records. When the queue empties, the cursor is shown again.
void TovikEngine::handleRoomDialogue() {
	if (!_gameState.dialogueTextRunning)
		return;
	const bool over = (_dialogueState.duration < 0 && !isDialogueSpeechPlaying()) ||
	                  _dialogueState.elapsed == _dialogueState.duration;
	if (!over) {
		animateTovikTalking((int)_rnd.getRandomNumber(5));
		_dialogueState.elapsed++;
		return;
	}
	animateTovikTalking(0);
	restoreDialogueRect();
	if (_dialogueTextsCount == 0) {
		stopDialogueSpeech();
		_gameState.dialogueTextRunning = false;
		showCursor();
	} else {
		_dialogueTextsStart++;
		startTovikDialogue();
	}
}

// Queues the records, shows the first one and blocks until all of them have played.
void TovikEngine::cutsceneSay(int x, int y, int r, int g, int b, const Common::Array<DialogueText> &texts) {
	cutsceneSayStart(x, y, r, g, b, texts);
	waitForEndOfCutsceneDialogue(x, y, r, g, b);
}

void TovikEngine::cutsceneSay(int x, int y, int r, int g, int b, int num, int count, int sound) {
	cutsceneSay(x, y, r, g, b, Common::Array<DialogueText>(1, DialogueText{num, count, sound}));
}

// Queues the records and shows the first without waiting; a later wait or handleRoomDialogue plays
// the rest.
void TovikEngine::cutsceneSayStart(int x, int y, int r, int g, int b, const Common::Array<DialogueText> &texts) {
	for (const DialogueText &t : texts)
		ADD_DIALOGUE_TEXT(t.num, t.count, t.sound);
	SET_DIALOGUE_TEXT(1, (int)texts.size());
	startCutsceneDialogue(x, y, r, g, b);
}

void TovikEngine::cutsceneSayStart(int x, int y, int r, int g, int b, int num, int count, int sound) {
	cutsceneSayStart(x, y, r, g, b, Common::Array<DialogueText>(1, DialogueText{num, count, sound}));
}

// The callback is installed only for this blocking call and cleared afterwards, so later waits do
// not call it.
void TovikEngine::cutsceneSayWithCallback(int x, int y, int r, int g, int b, const Common::Array<DialogueText> &texts,
                                          DialogueCallback callback) {
	for (const DialogueText &t : texts)
		ADD_DIALOGUE_TEXT(t.num, t.count, t.sound);
	SET_DIALOGUE_TEXT(1, (int)texts.size());
	_updateDialogueCallback = callback;
	startCutsceneDialogue(x, y, r, g, b);
	waitForEndOfCutsceneDialogue(x, y, r, g, b);
	_updateDialogueCallback = nullptr;
}

void TovikEngine::cutsceneSayWithCallback(int x, int y, int r, int g, int b, int num, int count, int sound,
                                          DialogueCallback callback) {
	cutsceneSayWithCallback(x, y, r, g, b, Common::Array<DialogueText>(1, DialogueText{num, count, sound}), callback);
}

void TovikEngine::cutsceneSayStartWithCallback(int x, int y, int r, int g, int b,
                                               const Common::Array<DialogueText> &texts, DialogueCallback callback) {
	for (const DialogueText &t : texts)
		ADD_DIALOGUE_TEXT(t.num, t.count, t.sound);
	SET_DIALOGUE_TEXT(1, (int)texts.size());
	// Here the callback stays installed after return, for the wait that follows to use.
	_updateDialogueCallback = callback;
	startCutsceneDialogue(x, y, r, g, b);
}

void TovikEngine::tovikSay(const Common::Array<DialogueText> &texts) {
	for (const DialogueText &t : texts)
		ADD_DIALOGUE_TEXT(t.num, t.count, t.sound);
	SET_DIALOGUE_TEXT(1, (int)texts.size());
	startTovikDialogue();
}

void TovikEngine::tovikSay(int num, int count, int sound) {
	tovikSay(Common::Array<DialogueText>(1, DialogueText{num, count, sound}));
}

// Waits with head animation and background updates both on.
void TovikEngine::tovikSayAndWait(const Common::Array<DialogueText> &texts) {
	tovikSay(texts);
	waitForEndOfTovikDialogue(true, true);
}

void TovikEngine::tovikSayAndWait(int num, int count, int sound) {
	tovikSayAndWait(Common::Array<DialogueText>(1, DialogueText{num, count, sound}));
}

// part is _currentPart / 10. Parts 4 and 70 get no head animation, and parts 85 and 79 draw it
// with their own routines.
void TovikEngine::animateTovikTalking(int frame) {
	const int part = _currentPart / 10;
	if (part == 4 || part == 70)
		return;
	if (part == 85) {
		part85AnimateTovikHead(frame);
		return;
	}
	if (part == 79) {
		part79AnimateTovikHead(frame);
		return;
	}
	drawTovikHeadFrame(frame);
}

} // namespace Tovik
