// Screen texts: what the characters say and the descriptions of inventory
// items, shown page by page with each page's speech sample.

#include "brimlock.h"

#include "audio/mixer.h"
#include "common/textconsole.h"
#include "gfx/screen.h"
#include "resources/animation_resource.h"
#include "resources/basic_resources.h"
#include "resources/resource_manager.h"
#include "sound/talkie.h"

namespace Brimlock {

namespace {

// Keeps up to three page-by-page text records that hang over an actor, sit at a loose screen point
// or fill a centred panel. Each add function takes the lowest free record, fixes its placement and
// hands it to addScreenText, which binds the text resource, picks font and colours and lays out
// page 0 through setupScreenText. updateScreenTexts draws each frame, drives the talkie and raises
// _screenTextAutoAdvance when spoken lines end; advanceScreenTexts then turns every text a page or
// unloads it. A record owns its text cache slot from addScreenText until unloadScreenText releases
// it.
const int16 kTextRight = 619;
const int16 kTextLeft = 20;
const int16 kTextBottom = 398;
const int16 kTextTopMargin = 82;
const int16 kPanelColorKind = 2;
const int16 kInventoryColorKind = 4;


/** The lowest free record, cleared; every record in use is fatal. */
int16 takeFreeScreenText(ScreenText (&texts)[kScreenTextCount]) {
	for (int16 i = 0; i < kScreenTextCount; i++) {
		if (!texts[i].used) {
			// Assigning a default record also resets actorIndex to -1 and centered to false, so
			// each caller sets only what differs.
			texts[i] = ScreenText();
			return i;
		}
	}
	error("ObjectStorage::getFreeSlot() No free slots found");
}

} // namespace

int16 BrimlockEngine::addActorScreenText(int16 actorIndex, int16 textCacheSlot, Common::String &identifier) {
	const int16 index = takeFreeScreenText(_screenTexts);
	ScreenText &text = _screenTexts[index];
	// When the actor is missing, the record keeps actorIndex -1 and position (0,0), so it is laid
	// out as loose text, clamped to left 20 and top lineHeight + 82, in the panel colours.
	if (isActorInUse(actorIndex) && _actors[actorIndex].sprite) {
		text.actorIndex = actorIndex;
		// The position is copied once and reused for later pages, while the sprite's frameBoundsY1
		// is read again at each layout.
		text.x = _actors[actorIndex].sprite->x;
		text.y = _actors[actorIndex].sprite->y;
	} else {
		warning("BrimlockEngine::addActorScreenText() actor %d is not in use", actorIndex);
	}
	// The index is returned even when addScreenText has freed the record again for an empty item,
	// so callers can test it with isScreenTextUsed.
	addScreenText(&text, textCacheSlot, identifier);
	return index;
}

int16 BrimlockEngine::addLooseScreenText(int16 x, int16 y, int16 textCacheSlot, Common::String &identifier) {
	const int16 index = takeFreeScreenText(_screenTexts);
	// x and y are the centre of the text block in screen coordinates; no camera offset is applied.
	_screenTexts[index].x = x;
	_screenTexts[index].y = y;
	addScreenText(&_screenTexts[index], textCacheSlot, identifier);
	return index;
}

int16 BrimlockEngine::addCenteredScreenText(int16 textCacheSlot, Common::String &identifier) {
	const int16 index = takeFreeScreenText(_screenTexts);
	_screenTexts[index].centered = true;
	addScreenText(&_screenTexts[index], textCacheSlot, identifier);
	return index;
}

// From here on the record holds the cache slot: it is unloaded at once when the item is missing or
// empty, otherwise by unloadScreenText.
void BrimlockEngine::addScreenText(ScreenText *text, int16 textCacheSlot, Common::String &identifier) {
	const TextResource *resource = _resourceManager->get<TextResource>(textCacheSlot);
	text->used = 1;
	text->noSpeech = false;
	// Texts added while the inventory is shown are drawn only while it stays shown, and the other
	// way round.
	text->inventoryText = _inventoryTextShown;
	text->identifier = identifier;
	text->textCacheSlot = textCacheSlot;
	// getIndex gives a negative value for an unknown identifier.
	text->textItemIndex = (int16)resource->getIndex(identifier);
	text->currentPage = 0;
	text->timer = 0;
	const TextItem *item = nullptr;
	if (text->textItemIndex < 0)
		warning("BrimlockEngine::addScreenText() the text has no item '%s'", identifier.c_str());
	else
		item = &resource->getText((uint)text->textItemIndex);
	if (!item || item->_pages.empty()) {
		// Nothing to show: the text ends at once with its reference, and a script waiting for it goes on.
		text->used = 0;
		_resourceManager->unload(textCacheSlot);
		text->textCacheSlot = -1;
		return;
	}
	text->pageCount = (int16)item->_pages.size();
	// This flag is engine-wide and follows the most recently added text; updateScreenTexts hides
	// every text's lines when it is set and _noSubtitles is on.
	_screenTextHasSpeech = item && item->_hasSpeech;
	// -1 means no speech, which keeps the text out of the automatic page advance.
	text->speechSample = _screenTextHasSpeech ? item->_speechPakSlot : -1;
	_screenTextActive = true;
	if (text->actorIndex != -1) {
		const Actor &actor = _actors[text->actorIndex];
		text->fontIndex = actor.fontIndex;
		text->inkColor = actor.inkColor;
		text->outlineColor = actor.outlineColor;
	} else {
		// Texts without an actor use the default font, with colour kind 4 while the inventory is
		// shown and kind 2 otherwise.
		const TextDisplayColor &colors =
		    _textDisplayColors[_inventoryTextShown ? kInventoryColorKind : kPanelColorKind];
		text->fontIndex = _defaultFontIndex;
		text->inkColor = colors.inkColor;
		text->outlineColor = colors.outlineColor;
	}
	// On an unloaded font the record stays in use without a layout; updateScreenTexts skips
	// drawing it, but it still advances and ends.
	if (!isFontLoaded(text->fontIndex)) {
		warning("BrimlockEngine::addScreenText() font %d is not loaded", text->fontIndex);
		return;
	}
	// setupScreenText measures with the active font, so this font must be made active first.
	setActiveFont(text->fontIndex);
	text->lineHeight = _fonts[text->fontIndex].resource->_height;
	setupScreenText(text, resource, 0);
}

// Lays out one page: counts and measures its lines, sizes the block and places it, then clamps it
// into x 20..619 and y lineHeight + 82..398.
void BrimlockEngine::setupScreenText(ScreenText *text, const TextResource *resource, int16 page) {
	if (!isFontLoaded(_activeFont))
		return;
	const FontResource *font = _fonts[_activeFont].resource;
	const TextPage *lines = nullptr;
	if (text->textItemIndex >= 0) {
		const TextItem &item = resource->getText((uint)text->textItemIndex);
		// A page out of range yields no lines: width 0 and a height of just the font's _vertAdd.
		if (page >= 0 && (uint)page < item._pages.size())
			lines = &item._pages[page];
	}
	text->lineCount = lines ? (int16)lines->size() : 0;
	int16 width = 0;
	if (lines) {
		for (const Common::String &line : *lines)
			width = MAX<int16>(width, _screen->getTextWidth(font, line));
	}
	text->maxWidth = MIN<int16>(width, kTextRight);
	// Three lines of height 16 with _vertAdd 2 give 50.
	text->textHeight = (int16)(text->lineCount * text->lineHeight + font->_vertAdd);
	int16 left, top;
	if (text->centered) {
		// Centred in the 640-wide screen, shifted 6 left for the panel border, and within a
		// 316-high band from y 72; maxWidth 200 and textHeight 50 give left 214 and top 205.
		left = (int16)((640 - text->maxWidth) / 2 - 6);
		top = (int16)((316 - text->textHeight) / 2 + 72);
	} else if (text->actorIndex != -1 && _actors[text->actorIndex].sprite) {
		// Centred on the actor's x, with the block's bottom at the sprite's y plus frameBoundsY1,
		// both after removing the camera offset.
		left = (int16)(text->x - _cameraX - text->maxWidth / 2);
		top = (int16)(text->y + _actors[text->actorIndex].sprite->frameBoundsY1 - _cameraY - text->textHeight);
	} else {
		left = (int16)(text->x - text->maxWidth / 2);
		top = (int16)(text->y - text->textHeight / 2);
	}
	// Right is clamped before left and top before bottom, so a block too wide keeps left 20 and
	// one too tall ends at 398; with lineHeight 16 and textHeight 50, top stays within 98..348.
	if (left + text->maxWidth > kTextRight)
		left = (int16)(kTextRight - text->maxWidth);
	if (left < kTextLeft)
		left = kTextLeft;
	if (top < text->lineHeight + kTextTopMargin)
		top = (int16)(text->lineHeight + kTextTopMargin);
	if (top + text->textHeight > kTextBottom)
		top = (int16)(kTextBottom - text->textHeight);
	text->left = left;
	text->top = top;
}

bool BrimlockEngine::isScreenTextUsed(int16 index) const {
	return index >= 0 && index < kScreenTextCount && _screenTexts[index].used;
}

void BrimlockEngine::unloadScreenText(int16 index) {
	if (!isScreenTextUsed(index))
		return;
	ScreenText &text = _screenTexts[index];
	text.used = 0;
	if (text.textCacheSlot != -1)
		_resourceManager->unload(text.textCacheSlot);
	text.textCacheSlot = -1;
	// Cleared whatever other records remain in use, and any talkie speech and lip sync stop with
	// it.
	_screenTextActive = false;
	if (_talkie) {
		_talkie->stopTalkieSpeech();
		_talkie->stopLipSync();
	}
}

void BrimlockEngine::unloadScreenTexts() {
	for (int16 i = 0; i < kScreenTextCount; i++)
		unloadScreenText(i);
}

void BrimlockEngine::updateScreenTexts() {
	for (ScreenText &text : _screenTexts) {
		// Texts of the other mode keep their records but are neither drawn nor spoken.
		if (!text.used || text.inventoryText != _inventoryTextShown)
			continue;
		if (_talkie) {
			// The first frame after a load shows the restored face without moving it on.
			_talkie->_gameJustLoaded = _gameJustLoaded;
			_talkie->updateTalkieSpeech(text.speechSample, text.timer, text.textCacheSlot);
		}
		setFontColors(text.fontIndex, text.inkColor, text.outlineColor);
		setActiveFont(text.fontIndex);
		// Lines are drawn unless subtitles are off while speech plays.
		if (isFontLoaded(text.fontIndex) && (!_noSubtitles || !_screenTextHasSpeech)) {
			// The backing rectangle spans the block from top minus one line height, with 6 pixels
			// spare on each side and 10 above and below.
			const int16 x1 = (int16)(text.left - 6), y1 = (int16)(text.top - text.lineHeight - 10);
			if (text.centered)
				_screen->drawTransparentRect(x1, y1, (int16)(text.left + text.maxWidth + 6),
				                             (int16)(y1 + text.textHeight + 20));
			const TextResource *resource = _resourceManager->get<TextResource>(text.textCacheSlot);
			if (text.textItemIndex >= 0) {
				const TextItem &item = resource->getText((uint)text.textItemIndex);
				if (text.currentPage >= 0 && (uint)text.currentPage < item._pages.size()) {
					const TextPage &lines = item._pages[text.currentPage];
					// Bounded by both the laid-out count and the page's real size.
					for (int16 n = 0; n < text.lineCount && (uint)n < lines.size(); n++)
						drawTextEx(text.left, (int16)(text.left + text.maxWidth),
						           (int16)(text.top + n * text.lineHeight), -1, lines[n]);
				}
			}
			if (text.centered) {
				// The frame is clipped to y 82..397 so it stays above the description strip at
				// 398, then the clip goes back to 82..479.
				_screen->setClipRect(0, 82, 639, 397);
				if (_inventoryTextShown) {
					const int16 x2 = (int16)(x1 + text.maxWidth), y2 = (int16)(y1 + text.textHeight);
					const MenuPanelData &panel = getMenuPanelData(kMenuScreenText);
					// Two nested outlines in the panel's colours, then corner pieces 0 to 3 at top
					// left, top right, bottom right and bottom left.
					_screen->frameRect(x1 - 2, y1 - 2, x2 + 14, y2 + 22, panel.inkColor);
					_screen->frameRect(x1 - 1, y1 - 1, x2 + 13, y2 + 21, panel.outlineColor);
					if (const AnimationResource *frame = getMenuPanel(kMenuScreenText)) {
						_screen->drawAnimationElement(frame, 0, x1, y1, 0);
						_screen->drawAnimationElement(frame, 1, (int16)(x2 + 12), y1, 0);
						_screen->drawAnimationElement(frame, 2, (int16)(x2 + 12), (int16)(y2 + 20), 0);
						_screen->drawAnimationElement(frame, 3, x1, (int16)(y2 + 20), 0);
					}
				}
				_screen->setClipRect(0, 82, 639, 479);
			}
		}
		// Auto advance needs a speech sample, _gameJustLoaded unset, speech not muted, automatic
		// dialog end or no subtitles, the timer reached and the speech handle idle; without a
		// mixer or talkie the sound counts as finished.
		if (text.speechSample != -1 && !_gameJustLoaded && !_speechMuted && (_dialogAutoEnd || _noSubtitles) &&
		    getTicks() >= text.timer && !(_mixer && _talkie && _mixer->isSoundHandleActive(_talkie->_speechSoundHandle)))
			_screenTextAutoAdvance = true;
	}
}

// Turns every used record a page, in either mode, after clearing the auto-advance request; with
// pageCount 2, one call shows page 1 and the next unloads the text.
void BrimlockEngine::advanceScreenTexts() {
	_screenTextAutoAdvance = false;
	for (int16 i = 0; i < kScreenTextCount; i++) {
		ScreenText &text = _screenTexts[i];
		if (!text.used)
			continue;
		text.currentPage++;
		if (text.currentPage >= text.pageCount) {
			unloadScreenText(i);
			continue;
		}
		if (_talkie)
			_talkie->stopTalkieSpeech();
		// As in addScreenText, the layout measures with the active font.
		setActiveFont(text.fontIndex);
		setupScreenText(&text, _resourceManager->get<TextResource>(text.textCacheSlot), text.currentPage);
	}
}

} // namespace Brimlock
