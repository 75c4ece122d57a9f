// Captions over the numbered movies, timed by frame.

#include "olm.h"

#include "graphics/font.h"
#include "graphics/screen.h"
#include "graphics/sjis.h"
#include "graphics/surface.h"

#include "resources/caption_records.h"

namespace Olm {

namespace {

// Shows timed subtitles over numbered movies. loadTimedCaptionRecord copies the movie's
// MESnnnn.TXT record and reads its first entry. Each drawTimedVideoTextOverlay call whose movie
// frame has reached that entry's frame erases the previous caption, draws the current one in the
// screen mode's layout, and reads the next entry. Each caption is held twice: as raw bytes for the
// Shift-JIS font, and decoded for the caption font. _captionBackingRect records the area covered
// so the backdrop under it can be restored later.
const Common::Rect kTitleCaptionMeasure(120, 312, 520, 362);
const Common::Rect kTitleCaptionText(120, 312, 520, 352);
const Common::Rect kSceneCaptionArea(48, 260, 384, 300);
const Common::Rect kSceneCaptionShadow(50, 262, 384, 300);
const Common::Rect kMapCaptionArea(152, 268, 488, 308);

bool isSjisLead(byte b) {
	return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xEF);
}

/**
 * The characters of one Shift-JIS line: lead byte low, trail byte high. A lead
 * byte pairs with whatever byte follows it in the line (map names, read up to
 * their NUL, never hold a zero byte).
 */
Common::Array<uint16> sjisCharacters(const Common::String &raw) {
	Common::Array<uint16> chars;
	for (uint i = 0; i < raw.size(); i++) {
		const byte b = (byte)raw[i];
		// Example: bytes 0x82 0xA0 give 0xA082. A lead byte that ends the line has no trail and is
		// kept as a single-byte character.
		if (isSjisLead(b) && i + 1 < raw.size()) {
			chars.push_back((uint16)(b | ((byte)raw[i + 1] << 8)));
			i++;
		} else {
			chars.push_back(b);
		}
	}
	return chars;
}

/** The lines of a caption, split at line feeds (bytes or characters). */
template<class Text>
Common::Array<Text> splitLines(const Text &text) {
	Common::Array<Text> lines;
	Text line;
	for (const auto c : text) {
		if (c == '\n') {
			lines.push_back(line);
			line.clear();
		} else {
			line += c;
		}
	}
	// The text after the last line feed is always pushed: "a\nb" gives two lines, a trailing line
	// feed gives an empty last line, and empty text gives one empty line.
	lines.push_back(line);
	return lines;
}

} // namespace

void OlmEngine::clearTimedCaptions() {
	_captionFileData.clear();
	_captionCursor = 0;
	_nextCaptionTime = kNoCaptionFrame;
	_captionText.clear();
	_captionRawText.clear();
	_captionBackingRect = Common::Rect();
}

void OlmEngine::loadTimedCaptionRecord(int movieNumber) {
	_captionFileData.clear();
	_captionCursor = 0;
	uint32 size = 0;
	const byte *data =
	    findAllBinRecordData(_allBin, Common::String::format("MES%04d.TXT", movieNumber), size);
	if (data && size > 0)
		_captionFileData = Common::Array<byte>(data, size);
	loadNextTimedCaptionText();
}

void OlmEngine::loadNextTimedCaptionText() {
	CaptionEntry entry;
	// The end of the data or an unreadable entry ends captions for this movie, because the
	// sentinel frame stops further drawing.
	if (_captionFileData.empty() || _captionCursor >= _captionFileData.size() ||
	    !readCaptionEntry(_captionFileData, _captionCursor, entry)) {
		_captionText.clear();
		_captionRawText.clear();
		_nextCaptionTime = kNoCaptionFrame;
		return;
	}
	_nextCaptionTime = entry.frame;
	_captionRawText = entry.line1;
	_captionText = decodeExecutableTextForDisplay(entry.line1);
	// A second line is joined with a line feed in both copies, so both fonts split the caption at
	// the same place.
	if (!entry.line2.empty()) {
		_captionRawText += '\n';
		_captionRawText += entry.line2;
		_captionText += Common::U32String("\n");
		_captionText += decodeExecutableTextForDisplay(entry.line2);
	}
}

bool OlmEngine::drawTimedVideoTextOverlay() {
	// Returns true on the frame where the caption changes, including an entry with empty text that
	// only erases the previous one.
	if (!_activeMovie || _nextCaptionTime == kNoCaptionFrame || _activeMovie->getCurFrame() < (int)_nextCaptionTime)
		return false;
	restoreActiveCaptionBackingRect();
	if (!_captionRawText.empty() && !_captionText.empty()) {
		const uint32 white = screenColor(255, 255, 255);
		switch (_screenMode) {
		case kScreenTitle:
			_captionBackingRect = getCaptionBackingRect(_captionRawText, _captionText, kTitleCaptionMeasure);
			drawCaptionTextBlock(_captionRawText, _captionText, kTitleCaptionText, white);
			break;
		case kScreenMainScene:
		case kScreenSceneReplay: {
			Common::Rect backing = getCaptionBackingRect(_captionRawText, _captionText, kSceneCaptionArea);
			// The black shadow sits 2 pixels right and down and is drawn first. The backing covers
			// both copies, so the next restore removes the shadow too.
			backing.extend(getCaptionBackingRect(_captionRawText, _captionText, kSceneCaptionShadow));
			_captionBackingRect = backing;
			drawCaptionTextBlock(_captionRawText, _captionText, kSceneCaptionShadow, screenColor(0, 0, 0));
			drawCaptionTextBlock(_captionRawText, _captionText, kSceneCaptionArea, white);
			break;
		}
		case kScreenMapReplay:
			_captionBackingRect = getCaptionBackingRect(_captionRawText, _captionText, kMapCaptionArea);
			drawCaptionTextBlock(_captionRawText, _captionText, kMapCaptionArea, white);
			break;
		default:
			break;
		}
	}
	loadNextTimedCaptionText();
	return true;
}

Common::Rect OlmEngine::getCaptionBackingRect(const Common::String &raw, const Common::U32String &text,
                                              const Common::Rect &area) const {
	int lines = 1, lineHeight = 0;
	if (_captionFont) {
		for (Common::u32char_type_t c : text)
			lines += c == '\n';
		lineHeight = _captionFont->getFontHeight();
	} else if (_sjisFont) {
		for (char c : raw)
			lines += c == '\n';
		lineHeight = (int)_sjisFont->getFontHeight();
	} else {
		return area;
	}
	Common::Rect result = area;
	// Lines are counted in the text the active font draws. The bottom grows to fit them but never
	// shrinks, then all sides are clamped to the screen. Example: scene area 260 to 300 with two
	// 24-pixel lines gives bottom 260 + 48 = 308.
	result.bottom = (int16)MAX<int>(area.top + lines * lineHeight, area.bottom);
	result.top = (int16)CLIP<int>(result.top, 0, kScreenHeight);
	result.bottom = (int16)CLIP<int>(result.bottom, 0, kScreenHeight);
	result.left = (int16)CLIP<int>(result.left, 0, kScreenWidth);
	result.right = (int16)CLIP<int>(result.right, 0, kScreenWidth);
	return result;
}

void OlmEngine::drawCaptionTextBlock(const Common::String &raw, const Common::U32String &text,
                                     const Common::Rect &area, uint32 color) {
	Graphics::Surface &dst = _screen->rawSurface();
	int y = area.top;
	if (_captionFont) {
		for (const Common::U32String &line : splitLines(text)) {
			// A line is drawn only if it starts above area.bottom. With area 260 to 300 and
			// 24-pixel lines, lines at 260 and 284 are drawn and one at 308 is not.
			if (y >= area.bottom)
				break;
			_captionFont->drawString(&dst, line, area.left, y, area.width(), color, Graphics::kTextAlignCenter);
			y += _captionFont->getFontHeight();
		}
	} else if (_sjisFont) {
		for (const Common::String &line : splitLines(raw)) {
			if (y >= area.bottom)
				break;
			const int width = sjisTextWidth(line);
			// A line wider than the area starts at its left edge, and drawSjisText cuts it at
			// area.right.
			const int x = area.left + MAX(0, (area.width() - width) / 2);
			drawSjisText(dst, line, x, y, area.right, color);
			y += (int)_sjisFont->getFontHeight();
		}
	}
	_screen->addDirtyRect(getCaptionBackingRect(raw, text, area));
}

int OlmEngine::sjisTextWidth(const Common::String &raw) const {
	int width = 0;
	if (_sjisFont) {
		for (uint16 c : sjisCharacters(raw))
			width += (int)_sjisFont->getCharWidth(c);
	}
	return width;
}

int OlmEngine::drawSjisText(Graphics::Surface &dst, const Common::String &raw, int x, int y, int right,
                            uint32 color) const {
	if (!_sjisFont)
		return 0;
	const int start = x;
	for (uint16 c : sjisCharacters(raw)) {
		if (x >= right)
			break;
		_sjisFont->drawChar(dst, c, x, y, color);
		x += (int)_sjisFont->getCharWidth(c);
	}
	return x - start;
}

void OlmEngine::restoreActiveCaptionBackingRect() {
	Common::Rect r = _captionBackingRect;
	const bool usedBacking = !r.isEmpty();
	// With nothing recorded (the first caption of a movie, or after clearTimedCaptions), the
	// mode's default caption area is erased instead; other modes have nothing to erase.
	if (!usedBacking) {
		switch (_screenMode) {
		case kScreenTitle:
			r = kTitleCaptionMeasure;
			break;
		case kScreenMainScene:
		case kScreenSceneReplay:
			r = kSceneCaptionArea;
			break;
		case kScreenMapReplay:
			r = kMapCaptionArea;
			break;
		default:
			return;
		}
	}
	if (!_screen)
		return;
	// With no movie backdrop, or in the black-screen state, the captions sit on black, so the area
	// is filled instead of copied from a bitmap.
	if (_movieWithoutBackground || state(kStateBlackScreenMode) != 0)
		fillScreenRect(r, screenColor(0, 0, 0));
	else
		restoreCaptionBackingRect(r);
	if (usedBacking)
		_captionBackingRect = Common::Rect();
}

void OlmEngine::restoreCaptionBackingRect(const Common::Rect &r) {
	switch (_screenMode) {
	case kScreenTitle:
		if (_titleSurface)
			copyToScreen(*_titleSurface, r, r.left, r.top);
		break;
	case kScreenMainScene:
	case kScreenSceneReplay:
		if (const Graphics::Surface *main = getUiBitmap(state(kStateNightFlag) ? "16mmainn.bmp" : "16mmain.bmp"))
			copyToScreen(*main, r, r.left, r.top);
		break;
	case kScreenMapReplay: {
		Common::Rect clipped = r;
		// On the map only the part inside the movie backdrop is restored. It is read from
		// 16mmap.bmp at the same offset within the backdrop but 528 rows lower, so a rect at the
		// backdrop's corner reads from (0, 528). Copies that would leave the bitmap are skipped.
		clipped.clip(kMapSubmodeMovieBackdropRect);
		const Graphics::Surface *map = getUiBitmap("16mmap.bmp");
		if (clipped.isEmpty() || !map)
			break;
		const int sx = clipped.left - kMapSubmodeMovieBackdropRect.left;
		const int sy = clipped.top - kMapSubmodeMovieBackdropRect.top + 528;
		if (sx < 0 || sy < 0 || sx + clipped.width() > map->w || sy + clipped.height() > map->h)
			break;
		copyToScreen(*map, Common::Rect(sx, sy, sx + clipped.width(), sy + clipped.height()), clipped.left,
		             clipped.top);
		break;
	}
	default:
		break;
	}
}

} // namespace Olm
