/*
 * Runs a modal dialogue choice menu. build picks the available records of one level and menu and
 * word-wraps each choice's text into rows. choose either returns a lone selectable choice at once,
 * or shows the rows and loops until a click, key, Escape or quit. The delegate supplies the choice
 * text, draws and presents each frame, advances its own animation, and may redirect a picked
 * choice. A redirect first glides the cursor onto the new choice's row. All row hit-testing goes
 * through DialogueMenuState::rowAt.
 */
#include "rooms/dialogue_menu.h"

#include "backend/system.h"
#include "common/events.h"

#include "cursor.h"
#include "font.h"
#include "velmora.h"

namespace Velmora {

namespace {

const uint32 kPollMillis = 10;
const uint32 kMaxElapsedMillis = 250;
const uint32 kGlideStepMillis = 40;
const uint32 kRedirectRestMillis = 1000;
const int kRedirectAimBelowTop = 11;

bool isSpace(char c) {
	return c == ' ';
}

} // namespace

uint8 DialogueMenuState::choiceForLine(uint8 line) const {
	// Disabled rows and indexes past the last line give kNone, so a stale line index never yields
	// a choice.
	if (line >= lines.size() || !lines[line].enabled)
		return kNone;
	return lines[line].choiceId;
}

// The hit bands are the rows the panel draws: with n rows the first starts at
// 468 - 21 n and the last ends at screen row 467.
uint8 DialogueMenuState::rowAt(int y) const {
	if (rowCount == 0 || y < rowTop(0) || y >= kRowsBottom)
		return kNone;
	// Integer division maps y onto a band of kRowHeight pixels; the bounds check above has already
	// dropped y at or below kRowsBottom.
	const uint32 row = (uint32)(y - rowTop(0)) / kRowHeight;
	if (row >= rowCount || row >= lines.size() || !lines[row].enabled)
		return kNone;
	return (uint8)row;
}

bool DialogueMenu::build(uint8 textGroup, const Common::Array<DialogueChoiceRecord> &records, uint8 level,
                         uint8 menu, uint8 &selectableCount) {
	_state = DialogueMenuState();
	selectableCount = 0;
	if (level >= kLevels || menu >= kMenus)
		return false;
	// Records are laid out kChoices per menu and kMenus menus per level. For example, level 1,
	// menu 2 starts at (kMenus + 2) * kChoices.
	const uint32 base = ((uint32)level * kMenus + menu) * kChoices;
	if (base >= records.size())
		return false;
	// A short record array only shortens the menu; it does not make build fail.
	for (uint8 c = 0; c < kChoices && base + c < records.size(); c++) {
		const DialogueChoiceRecord &record = records[base + c];
		if (!record.isAvailable)
			continue;
		const Common::String text = _delegate->dialogueMenuText(textGroup, record.textId);
		// A choice without text shows no row, so it cannot be picked either.
		if (appendWrappedChoiceText(c, text, record.isSelectable != 0) && record.isSelectable)
			selectableCount++;
		// Rows are capped at kMaxRows, so a choice that wraps past the cap is cut off mid-text.
		if (_state.rowCount >= DialogueMenuState::kMaxRows)
			break;
	}
	return true;
}

bool DialogueMenu::appendWrappedChoiceText(uint8 choiceId, const Common::String &text, bool enabled) {
	// Empty text adds no row and returns false, which build uses to leave the choice uncounted.
	if (text.empty() || _state.rowCount >= DialogueMenuState::kMaxRows)
		return false;
	VelmoraFont *font = _engine ? _engine->font() : nullptr;
	// Without a loaded font, only the kMaxRowChars cap limits a row.
	const bool measure = font && font->isLoaded();
	const uint32 length = text.size();
	uint32 s = 0;
	bool first = true;
	while (s < length && _state.rowCount < DialogueMenuState::kMaxRows) {
		uint32 p = s;
		int32 lastBreak = -1;
		for (uint32 i = s; i < length; i++) {
			if (isSpace(text[i]))
				lastBreak = (int32)i;
			// Measures text[s..i] inclusive. The first i that overflows becomes the row end p, so
			// that character starts the next row.
			if (measure && font->getStringWidth(Common::String(text.c_str() + s, i - s + 1)) > kMaxRowWidth) {
				p = i;
				break;
			}
			p = i + 1;
			if (i - s + 1 >= kMaxRowChars)
				break;
		}
		// Breaks at the last space while text remains, otherwise cuts at p. For example, if only
		// "ab cd" as a whole is too wide, p is 4 and the last space is 2, so the row is "ab" and
		// the next starts at "cd". A space at s itself is not used as a break, since it would give
		// an empty row.
		uint32 e = lastBreak > (int32)s && p < length ? (uint32)lastBreak : p;
		if (e == s)
			e = MIN<uint32>(s + 1, length);
		uint32 end = e;
		// Trailing spaces are trimmed from the shown text only; s still moves on from e.
		while (end > s && isSpace(text[end - 1]))
			end--;
		DialogueMenuLine line;
		line.text = Common::String(text.c_str() + s, end - s);
		line.choiceId = choiceId;
		line.firstRowOfChoice = first;
		line.enabled = enabled;
		_state.lines.push_back(line);
		_state.rowCount = (uint8)_state.lines.size();
		s = e;
		while (s < length && isSpace(text[s]))
			s++;
		first = false;
	}
	return true;
}

void DialogueMenu::highlightAt(const Common::Point &p) {
	_engine->cursor().updatePosition(p);
	_state.highlightedLine = _state.rowAt(p.y);
}

void DialogueMenu::drawAndPresent() {
	_delegate->drawDialogueMenuFrame();
	_delegate->presentDialogueMenuFrame(_state);
}

uint8 DialogueMenu::choose(uint8 textGroup, const Common::Array<DialogueChoiceRecord> &records, uint8 level,
                           uint8 menu) {
	if (!_engine || !_delegate)
		return DialogueMenuState::kNone;
	uint8 selectable = 0;
	if (!build(textGroup, records, level, menu, selectable) || _state.rowCount == 0)
		return DialogueMenuState::kNone;
	// With fewer than two selectable choices the menu is never shown. The first enabled row's
	// choice is returned, or kNone if there is none.
	if (selectable < 2) {
		for (const DialogueMenuLine &line : _state.lines)
			if (line.enabled && line.choiceId != DialogueMenuState::kNone)
				return line.choiceId;
		return DialogueMenuState::kNone;
	}

	VelmoraCursor &cursor = _engine->cursor();
	cursor.enterInteractiveMode();
	highlightAt(g_system->getEventManager()->getMousePos());
	drawAndPresent();
	uint32 last = g_system->getMillis();
	// Each pass polls input, sleeps kPollMillis, then advances the delegate and cursor by the real
	// elapsed time. The time is capped at kMaxElapsedMillis so a stall cannot jump animations
	// ahead by seconds.
	while (!_engine->shouldQuit()) {
		bool clicked = false, cancelled = false;
		if (pollEvents(clicked, cancelled) || cancelled)
			break;
		if (clicked) {
			uint8 choice = _state.choiceForLine(_clickedLine);
			// The delegate may swap the pick. The swap stands only if its glide finishes; if the
			// choice has no row or a quit comes during the glide, the clicked choice is kept.
			const uint8 redirected = _delegate->redirectDialogueMenuChoice(level, menu, choice);
			if (redirected != choice && animateChoiceRedirect(redirected))
				choice = redirected;
			cursor.leaveInteractiveMode();
			// A quit that arrived during the redirect still wins over the pick.
			return _engine->shouldQuit() ? DialogueMenuState::kNone : choice;
		}
		g_system->delayMillis(kPollMillis);
		const uint32 now = g_system->getMillis();
		const uint32 elapsed = MIN<uint32>(now - last, kMaxElapsedMillis);
		_delegate->advanceDialogueMenu(elapsed);
		cursor.advance(elapsed);
		// The highlight follows the cursor's own position after it advances, not the last mouse
		// event.
		_state.highlightedLine = _state.rowAt(cursor.position().y);
		drawAndPresent();
		last = now;
	}
	cursor.leaveInteractiveMode();
	return DialogueMenuState::kNone;
}

bool DialogueMenu::pollEvents(bool &clicked, bool &cancelled) {
	clicked = false;
	cancelled = false;
	Common::Event event;
	while (g_system->getEventManager()->pollEvent(event)) {
		switch (event.type) {
		case Common::EVENT_KEYDOWN:
			// Escape cancels, so choose returns kNone. Enter, keypad Enter and Space pick the
			// highlighted row, ignoring key repeats, and the first pick in a batch stands.
			if (event.kbd.keycode == Common::KEYCODE_ESCAPE) {
				cancelled = true;
			} else if (!event.kbdRepeat && !clicked &&
			           (event.kbd.keycode == Common::KEYCODE_RETURN || event.kbd.keycode == Common::KEYCODE_KP_ENTER ||
			            event.kbd.keycode == Common::KEYCODE_SPACE) &&
			           _state.highlightedLine != DialogueMenuState::kNone) {
				clicked = true;
				_clickedLine = _state.highlightedLine;
			}
			break;
		case Common::EVENT_LBUTTONDOWN:
			// The click takes the row under the click itself: a later move in
			// the same batch must not change what was picked, and a click
			// outside the rows picks nothing.
			if (!clicked) {
				highlightAt(event.mouse);
				if (_state.highlightedLine != DialogueMenuState::kNone) {
					clicked = true;
					_clickedLine = _state.highlightedLine;
				}
			}
			break;
		case Common::EVENT_MOUSEMOVE:
			highlightAt(event.mouse);
			break;
		case Common::EVENT_QUIT:
		case Common::EVENT_RETURN_TO_LAUNCHER:
			// Returns at once, leaving any later events in the queue.
			_engine->quitGame();
			return true;
		default:
			break;
		}
	}
	return false;
}

bool DialogueMenu::animateChoiceRedirect(uint8 choice) {
	uint8 row = DialogueMenuState::kNone;
	// Scans in row order, so the target is the choice's first wrapped row; disabled rows never
	// match.
	for (uint8 r = 0; r < _state.lines.size(); r++) {
		const uint8 value = _state.lines[r].enabled ? _state.lines[r].choiceId : DialogueMenuState::kNone;
		if (value == choice) {
			row = r;
			break;
		}
	}
	if (row == DialogueMenuState::kNone)
		return false;
	VelmoraCursor &cursor = _engine->cursor();
	const int targetY = _state.rowTop(row) + kRedirectAimBelowTop;
	const int x = cursor.position().x;
	int y = cursor.position().y;
	// Moves one pixel per kGlideStepMillis and warps the real pointer along. Going from y 300 to a
	// target of 416 takes 116 steps, about 4.6 s, before the 1 s rest.
	while (y != targetY && !_engine->shouldQuit()) {
		y += y < targetY ? 1 : -1;
		highlightAt(Common::Point((int16)x, (int16)y));
		g_system->warpMouse(x, y);
		cursor.advance(kGlideStepMillis);
		drawAndPresent();
		if (waitForChoiceRedirect(kGlideStepMillis))
			return false;
	}
	if (waitForChoiceRedirect(kRedirectRestMillis))
		return false;
	// Puts the pointer back at the glide's end in case it moved during the rest.
	g_system->warpMouse(x, y);
	return true;
}

bool DialogueMenu::waitForChoiceRedirect(uint32 ms) {
	// Sleeps in slices of at most kPollMillis and drops every event except a quit, so clicks made
	// during a redirect are ignored.
	while (ms > 0 && !_engine->shouldQuit()) {
		const uint32 slice = MIN<uint32>(ms, kPollMillis);
		g_system->delayMillis(slice);
		Common::Event event;
		while (g_system->getEventManager()->pollEvent(event)) {
			if (event.type == Common::EVENT_QUIT || event.type == Common::EVENT_RETURN_TO_LAUNCHER) {
				_engine->quitGame();
				return true;
			}
		}
		ms -= slice;
	}
	return _engine->shouldQuit();
}

} // namespace Velmora
