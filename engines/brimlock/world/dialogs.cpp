// Keyword dialogs: the topics of a conversation, listed in a panel beside the
// main actor; the player clicks one and the script that opened the dialog
// plays the conversation.

#include "brimlock.h"

#include "common/debug.h"
#include "common/textconsole.h"
#include "gfx/screen.h"
#include "resources/animation_resource.h"
#include "resources/basic_resources.h"
#include "resources/resource_manager.h"

namespace Brimlock {

namespace {

// Indexes into _textDisplayColors for the list and for the highlighted line.
const int kListColorKind = 0;
const int kSelectedColorKind = 3;
// The panel is kept between these x bounds, and it starts one line height below kViewTopLine.
const int16 kPanelRight = 629;
const int16 kPanelLeft = 10;
const int16 kViewTopLine = 82;
const byte kOuterFrameColor = 87;
const byte kInnerFrameColor = 89;

} // namespace

// Takes one keyword per text item, from the first line of its first page, then unloads the text.
// Existing keywords are replaced, so their enabled flags return to the defaults of DialogKeyword.
void BrimlockEngine::loadDialogKeywords(Common::String &pakName, int16 pakSlot, Dialog *dialog, bool newDialog) {
	const int16 slot = loadTextResource(pakName, pakSlot);
	const TextResource *text = _resourceManager->get<TextResource>(slot);
	dialog->keywords.clear();
	for (const TextItem &item : text->_items) {
		DialogKeyword keyword;
		// An item without a line gives an empty keyword.
		if (!item._pages.empty() && !item._pages[0].empty())
			keyword.text = item._pages[0][0];
		debug(1, "keyword = [%s]", keyword.text.c_str());
		dialog->keywords.push_back(keyword);
	}
	dialog->pakName = pakName;
	dialog->pakSlot = pakSlot;
	_resourceManager->unload(slot);
	if (newDialog)
		dialog->used = 1;
}

// Uses the first unused dialog, which also becomes the current one; running out is fatal.
int16 BrimlockEngine::loadDialog(Common::String &pakName, int16 pakSlot) {
	for (int16 i = 0; i < kDialogCount; i++) {
		if (_dialogs[i].used)
			continue;
		loadDialogKeywords(pakName, pakSlot, &_dialogs[i], true);
		_currentDialog = i;
		return i;
	}
	error("ObjectStorage::getFreeSlot() No free slots found");
}

void BrimlockEngine::unloadDialog(int16 dialog) {
	if (dialog >= 0 && dialog < kDialogCount)
		_dialogs[dialog].used = 0;
}

bool BrimlockEngine::isValidDialogKeyword(int16 dialog, int16 keyword) const {
	if (dialog >= 0 && dialog < kDialogCount && keyword >= 0 && (uint)keyword < _dialogs[dialog].keywords.size())
		return true;
	warning("BrimlockEngine: keyword %d of dialog %d does not exist", keyword, dialog);
	return false;
}

// Rebuilds the visible list and the widest text width. With no font loaded the list stays empty.
void BrimlockEngine::buildDialogVisibleList(int16 dialog) {
	_dialogVisibleCount = 0;
	_dialogWidestKeyword = 0;
	if (!isFontLoaded(_defaultFontIndex))
		return;
	setActiveFont(_defaultFontIndex);
	const FontResource *font = _fonts[_defaultFontIndex].resource;
	const Common::Array<DialogKeyword> &keywords = _dialogs[dialog].keywords;
	// The list holds the first 50 enabled keywords.
	for (uint i = 0; i < keywords.size() && _dialogVisibleCount < kVisibleKeywordCount; i++) {
		if (!keywords[i].enabled)
			continue;
		_dialogVisibleKeywords[_dialogVisibleCount++] = (int16)i;
		_dialogWidestKeyword = MAX<int16>(_dialogWidestKeyword, _screen->getTextWidth(font, keywords[i].text));
	}
	_dialogLineHeight = font->_height;
}

void BrimlockEngine::enableDialogKeyword(int16 dialog, int16 keyword) {
	if (!isValidDialogKeyword(dialog, keyword))
		return;
	_dialogs[dialog].keywords[keyword].enabled = true;
	buildDialogVisibleList(dialog);
}

void BrimlockEngine::disableDialogKeyword(int16 dialog, int16 keyword) {
	if (!isValidDialogKeyword(dialog, keyword))
		return;
	_dialogs[dialog].keywords[keyword].enabled = false;
	buildDialogVisibleList(dialog);
	// Disabling the last keyword closes the dialog; _dialogClosedEmpty is set only if a keyword
	// was selected.
	if (_dialogVisibleCount == 0) {
		_dialogRunning = false;
		_dialogClosedEmpty = _dialogSelectedKeyword != -1;
		_dialogSelectedKeyword = -1;
	}
}

void BrimlockEngine::setDialogColors(int kind) {
	setFontColors(_defaultFontIndex, _textDisplayColors[kind].inkColor, _textDisplayColors[kind].outlineColor);
	setActiveFont(_defaultFontIndex);
}

void BrimlockEngine::startDialog(int16 dialog) {
	if (dialog < 0 || dialog >= kDialogCount) {
		warning("BrimlockEngine::startDialog() dialog %d does not exist", dialog);
		return;
	}
	// The panel starts at the main actor's screen x, or at 0 without one, and is clamped between
	// the bounds. Example: x1 600 and width 100 overrun 629, so x1 becomes 530. The height is the
	// lines plus half a line above and below.
	buildDialogVisibleList(dialog);
	_currentDialog = dialog;
	_dialogHoverLine = 0;
	_dialogMargin = 8;
	_dialogRunning = true;
	setDialogColors(kListColorKind);
	const int16 width = _dialogWidestKeyword, height = _dialogLineHeight;
	int16 x1 = 0;
	if (isActorInUse(_mainActorIndex)) {
		const ActorSprite &sprite = _actorSprites[_mainActorIndex];
		x1 = (int16)(sprite.x + sprite.stepX - _cameraX);
	}
	if (x1 + width > kPanelRight)
		x1 = (int16)(kPanelRight + 1 - width);
	if (x1 < kPanelLeft)
		x1 = kPanelLeft;
	const int16 y1 = (int16)(_dialogLineHeight + kViewTopLine);
	_dialogHalfLineHeight = (int16)(height / 2);
	_dialogRect[0] = x1;
	_dialogRect[1] = y1;
	_dialogRect[2] = (int16)(x1 + width + 2 * _dialogMargin);
	_dialogRect[3] = (int16)(y1 + height * _dialogVisibleCount + 2 * _dialogHalfLineHeight);
}

bool BrimlockEngine::isPointInDialogRect(int16 x, int16 y) const {
	// The test is strict, so the border itself counts as outside.
	return x > _dialogRect[0] && x < _dialogRect[2] && y > _dialogRect[1] && y < _dialogRect[3];
}

void BrimlockEngine::updateDialog(int16 x, int16 y) {
	if (!_dialogRunning)
		return;
	// An empty list closes the dialog with selection -2.
	if (_dialogVisibleCount == 0) {
		_dialogSelectedKeyword = -2;
		_dialogRunning = false;
		_dialogClosedEmpty = true;
		return;
	}
	if (_currentDialog < 0 || _currentDialog >= kDialogCount) {
		_dialogRunning = false;
		return;
	}
	setDialogColors(kListColorKind);
	const int16 x1 = _dialogRect[0], y1 = _dialogRect[1], x2 = _dialogRect[2], y2 = _dialogRect[3];
	_screen->drawTransparentRect(x1, y1, x2, y2);
	_screen->frameRect(x1 - 2, y1 - 2, x2 + 2, y2 + 2, kOuterFrameColor);
	_screen->frameRect(x1 - 1, y1 - 1, x2 + 1, y2 + 1, kInnerFrameColor);
	if (const AnimationResource *corners = getMenuPanel(kMenuDialog)) {
		_screen->drawAnimationElement(corners, 0, x1, y1, 0);
		_screen->drawAnimationElement(corners, 1, x2, y1, 0);
		_screen->drawAnimationElement(corners, 2, x2, y2, 0);
		_screen->drawAnimationElement(corners, 3, x1, y2, 0);
	}
	const Common::Array<DialogKeyword> &keywords = _dialogs[_currentDialog].keywords;
	// The list may come from another dialog than the open one: indexes outside this one show nothing.
	static const Common::String kNone;
	const auto keywordText = [&](int16 line) -> const Common::String & {
		const int16 keyword = _dialogVisibleKeywords[line];
		return keyword >= 0 && (uint)keyword < keywords.size() ? keywords[keyword].text : kNone;
	};
	// A single keyword is highlighted and selected without waiting for the mouse.
	if (_dialogVisibleCount == 1) {
		setDialogColors(kSelectedColorKind);
		drawTextEx((int16)(x1 + 8), -1, y1, y2, keywordText(0));
		_dialogSelectedKeyword = _dialogVisibleKeywords[0];
		return;
	}
	const FontResource *font = _fonts[_defaultFontIndex].resource;
	const int16 sx = (int16)(x - _cameraX), sy = (int16)(y - _cameraY);
	int16 hovered = -1;
	if (isPointInDialogRect(sx, sy) && _dialogLineHeight > 0)
		hovered = (int16)CLIP<int>((sy - y1 - _dialogHalfLineHeight) / _dialogLineHeight, 0, _dialogVisibleCount - 1);
	const auto lineY = [&](int16 line) {
		// Baseline of a line: the top line ends one line height below the half-line margin, minus
		// the font's vertical adjustment.
		return (int16)(y1 + _dialogHalfLineHeight + _dialogLineHeight * (line + 1) - font->_vertAdd);
	};
	for (int16 i = 0; i < _dialogVisibleCount; i++)
		_screen->drawText(font, keywordText(i), (int16)(x1 + _dialogMargin), lineY(i));
	// The hovered line is drawn again in the selected colours over the list.
	if (hovered != -1) {
		setDialogColors(kSelectedColorKind);
		_screen->drawText(font, keywordText(hovered), (int16)(x1 + _dialogMargin), lineY(hovered));
		_dialogSelectedKeyword = _dialogVisibleKeywords[hovered];
	} else {
		_dialogSelectedKeyword = -1;
	}
	_dialogHoverLine = hovered;
}

void BrimlockEngine::chooseDialogKeyword(int16 x, int16 y, int buttons) {
	// The selection survives only for a left click inside the panel.
	if (!((buttons & 1) && isPointInDialogRect(x, y)))
		_dialogSelectedKeyword = -1;
	_dialogRunning = false;
	// The inventory bar and the text strip lose what the dialog left there.
	_screen->fillRect(0, 0, kScreenWidth - 1, 81, 0);
	clearTextStrip();
	inpMouseSetWaitRelease(true);
}

// Afterwards the dialog is closed and counts as closed empty, with nothing selected.
void BrimlockEngine::resetDialogValues() {
	_dialogSelectedKeyword = -1;
	_dialogRunning = false;
	_dialogClosedEmpty = true;
}

// Returns every dialog to its default, which frees all dialog slots.
void BrimlockEngine::initDialog() {
	for (Dialog &dialog : _dialogs)
		dialog = Dialog();
}

} // namespace Brimlock
