// The movie gallery: its resources, pages and drawing.

#include "cinema/cinema_viewer.h"

#include "backend/system.h"
#include "common/archive.h"
#include "common/memstream.h"
#include "common/textconsole.h"
#include "graphics/font.h"
#include "graphics/surface.h"
#include "graphics/ttf.h"

#include "olm.h"
#include "resources/caption_records.h"

#include <cstdlib>

namespace Olm {

namespace {

// Picture 0 is the main page, 1 the playlist page and 2 the playback panel. Each also holds the
// buttons drawn on its page.
const char *const kCinemaPicturePaths[3] = {"data/cinema/pcinm.png", "data/cinema/pcinm2.png",
                                            "data/cinema/pcinm3.png"};

struct DialogSize {
	int16 width, height;
};
// dialogOrigin() uses entry 3 for the main page and entry 1 for the playlist page, matching the
// areas drawSelection copies.
const DialogSize kCinemaDialogSizes[4] = {{259, 192}, {260, 192}, {420, 199}, {420, 199}};

// A source rectangle in a picture, plus the offset from the dialog origin where it is drawn.
struct CinemaButton {
	int16 left, top, right, bottom;
	int16 x, y;
};

// Entries come in pairs drawn at the same place: the even one is normal and the odd one is
// pressed, as with 0 and 1 at (271, 14).
const CinemaButton kCinemaButtons[26] = {
    {0, 199, 138, 227, 271, 14},   {0, 227, 138, 255, 271, 14},   {138, 199, 276, 227, 271, 49},
    {138, 227, 276, 255, 271, 49}, {138, 255, 276, 283, 271, 84}, {138, 283, 276, 311, 271, 84},
    {0, 255, 138, 283, 271, 119},  {0, 283, 138, 311, 271, 119},  {276, 255, 356, 283, 329, 160},
    {276, 283, 356, 311, 329, 160}, {356, 255, 391, 283, 280, 160}, {356, 283, 391, 311, 280, 160},
    {0, 247, 24, 269, 216, 31},    {24, 247, 48, 269, 216, 31},   {48, 247, 72, 269, 216, 87},
    {72, 247, 96, 269, 216, 87},   {0, 192, 138, 220, 16, 154},   {0, 220, 138, 248, 16, 154},
    {138, 192, 218, 220, 167, 154}, {138, 220, 218, 248, 167, 154}, {0, 160, 70, 185, 16, 8},
    {0, 185, 70, 210, 16, 8},      {70, 160, 140, 185, 96, 8},    {70, 185, 140, 210, 96, 8},
    {140, 160, 210, 185, 176, 8},  {140, 185, 210, 210, 176, 8},
};

int buttonPicture(int image) {
	// Images 0 to 11 come from picture 0, 12 to 19 from picture 1, and 20 to 25 from picture 2.
	return image < 12 ? 0 : image < 20 ? 1 : 2;
}

Common::Rect buttonSource(int image) {
	const CinemaButton &b = kCinemaButtons[image];
	return Common::Rect(b.left, b.top, b.right, b.bottom);
}

const int kPlaylistRows = 4;
const int kLabelFontSize = 12;
const int kCaptionFontSize = 14;
// Tried in this order; the first one that loads is used.
const char *const kCinemaFonts[] = {"NotoSansJP-Regular.otf", "VL-Gothic-Regular.ttf"};

// The cinema button on the title, built from the title picture's hidden strip.
const int kTitleStripY = 736;
const int kTitleButtonLeft = 24;
const int kPressedSlotX = 324;
// drawTitleButton decodes these bytes as Windows-932 when no translated button image applies.
const byte kCinemaTitleDefault[] = {0x83, 0x56, 0x83, 0x6C, 0x83, 0x7D, 0x44, 0x49, 0x53, 0x4B};

// The seek bar, in screen coordinates.
const Common::Rect kTrackRect(189, 440, 451, 456);
const Common::Rect kLeftBox(189, 440, 205, 456);
const Common::Rect kRightBox(435, 440, 451, 456);
// The thumb's left edge moves from 205 to 205 + 214 = 419, so its right edge meets the right arrow
// box at 435.
const int kThumbStart = 205;
const int kThumbWidth = 16;
const int kThumbTravel = 214;

// Returns null when no font loads. Callers then fall back to the engine's own fonts.
std::unique_ptr<Graphics::Font> loadCinemaFont(int size) {
	for (const char *name : kCinemaFonts) {
		if (Graphics::Font *font = Graphics::loadTTFFontFromArchive(name, size, Graphics::kTTFSizeModeCharacter, 0, 0,
		                                                            Graphics::kTTFRenderModeLight))
			return std::unique_ptr<Graphics::Font>(font);
	}
	return nullptr;
}

/** Halves red, green and blue of every pixel; alpha stays. */
void darken(Graphics::Surface &s) {
	const Graphics::PixelFormat &f = s.format;
	if (f.bytesPerPixel == 4) {
		// colours masks every colour bit. halves is each channel's low seven bits, so (p >> 1) &
		// halves halves a channel without bits from the channel above, and p & ~colours keeps
		// alpha. A channel of 0xC8 becomes 0x64.
		const uint32 colours = f.ARGBToColor(0, 255, 255, 255);
		const uint32 halves = (colours >> 1) & f.ARGBToColor(0, 127, 127, 127);
		for (int y = 0; y < s.h; y++) {
			uint32 *p = (uint32 *)s.getBasePtr(0, y);
			for (int x = 0; x < s.w; x++)
				p[x] = ((p[x] >> 1) & halves) | (p[x] & ~colours);
		}
		return;
	}
	// Other pixel depths are halved one pixel at a time through the pixel format.
	for (int y = 0; y < s.h; y++) {
		for (int x = 0; x < s.w; x++) {
			byte a, r, g, b;
			f.colorToARGB(s.getPixel(x, y), a, r, g, b);
			s.setPixel(x, y, f.ARGBToColor(a, r >> 1, g >> 1, b >> 1));
		}
	}
}

} // namespace

Common::Array<CinemaCaption> parseCinemaCaptions(const byte *data, uint32 size, Common::CodePage codePage) {
	Common::Array<CinemaCaption> captions;
	// Missing or empty data gives no captions.
	if (!data || size == 0)
		return captions;
	Common::MemoryReadStream stream(data, size);
	while (stream.pos() < stream.size()) {
		const Common::String time = stream.readLine();
		// An empty time line ends the parse. A group cut off by the end of the data gets empty
		// text lines.
		if (time.empty())
			break;
		CinemaCaption caption;
		// A time line with no leading number parses as tick 0.
		caption.time = (int32)std::strtol(time.c_str(), nullptr, 10);
		const Common::String line1 = stream.readLine();
		const Common::String line2 = stream.readLine();
		caption.text1 = Common::decodeCodePage(line1.c_str(), line1.size(), codePage);
		caption.text2 = Common::decodeCodePage(line2.c_str(), line2.size(), codePage);
		captions.push_back(caption);
	}
	return captions;
}

void CinemaViewer::Canvas::addDirtyRect(const Common::Rect &r) {
	Common::Rect clipped = r;
	// Rectangles are clipped to the canvas, and empty ones are dropped.
	clipped.clip(Common::Rect(w, h));
	if (!clipped.isEmpty())
		_dirtyRects.push_back(clipped);
}

void CinemaViewer::Canvas::presentTo(Graphics::Screen &screen) {
	// Overlapping rectangles are merged before copying, so each pixel is copied once per present.
	_dirtyRects.merge();
	for (const Common::Rect &r : _dirtyRects)
		screen.copyRectToSurface(rawSurface(), r.left, r.top, r);
	_dirtyRects.clear();
	screen.update();
}

CinemaViewer::CinemaViewer(OlmEngine &engine) : _engine(engine) {}

CinemaViewer::~CinemaViewer() {
	_decoder.reset();
}

bool CinemaViewer::load() {
	// Requires the engine's data to be loaded before any gallery resource is read.
	if (!_engine._engineDataLoaded)
		return false;
	if (!loadLabels()) {
		warning("Olm Cinema: Missing or invalid cinema.yml");
		return false;
	}
	_canvas.create(kScreenWidth, kScreenHeight, g_system->getScreenFormat());
	// All three page pictures must load, or the gallery is refused.
	for (int i = 0; i < 3; i++) {
		if (!loadPicture(i, _pictures[i]))
			return false;
	}
	// The gallery is refused if any button's source rectangle does not lie inside its picture.
	for (int i = 0; i < 26; i++) {
		const Common::Rect r = buttonSource(i);
		const Graphics::ManagedSurface &picture = _pictures[buttonPicture(i)];
		if (!r.isValidRect() || r.left < 0 || r.top < 0 || r.right > picture.w || r.bottom > picture.h)
			return false;
	}
	// Either font may stay null; drawRows and drawCaptions then use the engine's fonts.
	_labelFont = loadCinemaFont(kLabelFontSize);
	_movieCaptionFont = loadCinemaFont(kCaptionFontSize);
	return true;
}

bool CinemaViewer::loadPicture(int index, Graphics::ManagedSurface &out) {
	Common::String path;
	Graphics::Surface *picture = nullptr;
	// Indices 0 to 2 are page pictures from the data files. Higher ones are backdrop bitmaps found
	// on any disc: index 3 loads pcin1.bmp.
	if (index < 3) {
		path = kCinemaPicturePaths[index];
		picture = _engine.loadImageFromStream(SearchMan.createReadStreamForMember(Common::Path(path)), path);
	} else {
		path = Common::String::format("bmp/still/16m/pcin%d.bmp", index - 2);
		picture = _engine.loadDiscBitmapFromAnyDisc(path);
	}
	if (!picture) {
		warning("Olm Cinema: Missing picture %s", path.c_str());
		return false;
	}
	bool ok = true;
	// Only the main-page picture gets the patch. A translated menu is applied only if the patch
	// succeeded.
	if (index == 0) {
		ok = applyPatchImage(*picture, SearchMan.createReadStreamForMember(
		                                   Common::Path("data/cinema/patches/pcinm_patch.png")),
		                     "Olm Cinema");
		if (!ok)
			warning("Olm Cinema: Missing or invalid menu patch");
		else if (_engine.textTranslationActive)
			applyTranslatedCinemaMenu(*picture, _engine.textTranslation);
	}
	// On failure `out` keeps its old contents.
	if (ok)
		out.copyFrom(*picture);
	// The decoded picture is freed whether or not it was copied.
	picture->free();
	delete picture;
	return ok;
}

bool CinemaViewer::loadLabels() {
	TextStringTable table;
	if (!table.load(SearchMan.createReadStreamForMember(Common::Path("data/cinema/cinema.yml"))))
		return false;
	Common::Array<Common::U32String> labels;
	// Keys cinema.playlist.1 to cinema.playlist.78 must all exist and be non-empty. A non-empty
	// translation replaces a label key by key.
	for (int n = 1; n <= kCinemaPlaylistCount; n++) {
		const Common::String key = Common::String::format("cinema.playlist.%d", n);
		const char *label = table.getString(key);
		if (!label || !*label)
			return false;
		if (_engine.textTranslationActive) {
			const char *translated = _engine.textTranslation.strings.getString(key);
			if (translated && *translated)
				label = translated;
		}
		labels.push_back(Common::U32String(label));
	}
	// Labels are replaced only when all 78 have been read.
	_labels = labels;
	return true;
}

bool CinemaViewer::loadPlaylist() {
	_playlistMovies = nullptr;
	_playlistCount = 0;
	// Playlist numbers start at 1; 0 means nothing is selected.
	if (_selectedPlaylist < 1 || _selectedPlaylist > kCinemaPlaylistCount)
		return false;
	const CinemaPlaylist &list = kCinemaPlaylists[_selectedPlaylist - 1];
	const std::vector<CinemaMovie> &movies = cinemaMovies();
	// A playlist that is empty or runs past the shared film list is refused.
	if (list.count == 0 || (size_t)list.first + list.count > movies.size())
		return false;
	// A view into the shared list returned by cinemaMovies(); the viewer does not own it.
	_playlistMovies = movies.data() + list.first;
	_playlistCount = list.count;
	return true;
}

void CinemaViewer::loadCaptions(uint movie) {
	_captionIndex = 0;
	uint32 size = 0;
	// Film 12 looks up "MES0012.TXT". If no record is found, the data is null and the film has no
	// captions.
	const byte *data = findAllBinRecordData(_engine._allBin, Common::String::format("MES%04u.TXT", movie), size);
	_captions = parseCinemaCaptions(data, size, _engine._texts.codePage);
}

Common::Rect CinemaViewer::titleButtonRect() {
	// Uses entry 4 of the title button table for size and height, but a fixed left edge.
	const ButtonControlRecord &b = kTitleButtonTable[4];
	return Common::Rect(kTitleButtonLeft, b.y, kTitleButtonLeft + b.width, b.y + b.height);
}

void CinemaViewer::drawTitleButton(OlmEngine &engine, Graphics::Surface &title) {
	const int w = kTitleButtonTable[4].width;
	const int h = kTitleButtonTable[4].height;
	const int y = kTitleButtonTable[4].y;
	// The hidden strip holds the bases of both button states and the slot the pressed one goes to.
	if (title.w < kPressedSlotX + w || title.h < kTitleStripY + h || title.w < kTitleButtonLeft + w ||
	    title.h < y + h)
		return;
	Graphics::Surface work;
	// Twice the button height: the top half becomes the normal state and the bottom half the
	// pressed state.
	work.create((uint16)w, (uint16)(2 * h), title.format);
	work.copyRectToSurface(title, 0, 0, Common::Rect(0, kTitleStripY, w, kTitleStripY + h));
	work.copyRectToSurface(title, 0, h, Common::Rect(w, kTitleStripY, 2 * w, kTitleStripY + h));
	// Each interior row from 3 to h - 4 is filled with its own pixel at x = 3. This wipes the
	// middle between a 3-pixel border and leaves room for the new label.
	if (h > 6) {
		for (int top : {0, h}) {
			for (int row = 3; row <= h - 4; row++)
				work.fillRect(Common::Rect(3, top + row, w - 3, top + row + 1), work.getPixel(3, top + row));
		}
	}
	// A translated button image, when applied, replaces the drawn text.
	if (!engine.textTranslationActive || !applyTranslatedCinemaTitleButton(work, engine.textTranslation)) {
		const Common::U32String text = engine.translateSystemTextForDisplay(
		    "cinema_title", Common::decodeCodePage((const char *)kCinemaTitleDefault, sizeof(kCinemaTitleDefault),
		                                           Common::kWindows932));
		if (const Graphics::Font *font = engine.labelFont()) {
			const Graphics::PixelFormat &f = work.format;
			const uint32 light[2] = {f.RGBToColor(142, 146, 232), f.RGBToColor(183, 169, 211)};
			const uint32 dark[2] = {f.RGBToColor(53, 55, 106), f.RGBToColor(136, 90, 155)};
			for (int half = 0; half < 2; half++) {
				// Centred vertically in each half. The light pass is drawn one pixel right and up,
				// then the dark pass at the base position.
				const int yc = half * h + (h - font->getFontHeight()) / 2;
				font->drawString(&work, text, 5, yc - 1, w - 8, light[half], Graphics::kTextAlignCenter);
				font->drawString(&work, text, 4, yc, w - 8, dark[half], Graphics::kTextAlignCenter);
			}
		}
	}
	// The normal half goes to the visible button. The pressed half goes into the hidden strip's
	// slot, where pressTitleButton reads it.
	title.copyRectToSurface(work, kTitleButtonLeft, y, Common::Rect(0, 0, w, h));
	title.copyRectToSurface(work, kPressedSlotX, kTitleStripY, Common::Rect(0, h, w, 2 * h));
	work.free();
}

void CinemaViewer::pressTitleButton(OlmEngine &engine) {
	if (!engine._titleSurface)
		return;
	const Common::Rect r = titleButtonRect();
	// Shows the pressed state by copying it from the hidden strip onto the button's place.
	engine.copyToScreen(*engine._titleSurface,
	                    Common::Rect(kPressedSlotX, kTitleStripY, kPressedSlotX + r.width(), kTitleStripY + r.height()),
	                    r.left, r.top);
	engine.updateScreen();
}

Common::Point CinemaViewer::dialogOrigin() const {
	// The playback panel has a fixed origin. kTrackRect and click() both assume it.
	if (_page == kPagePlayback)
		return Common::Point(189, 400);
	const DialogSize &size = kCinemaDialogSizes[_page == kPageMain ? 3 : 1];
	return Common::Point((int16)((kScreenWidth - size.width) / 2), (int16)((kScreenHeight - size.height) / 2));
}

Common::Point CinemaViewer::movieOrigin() const {
	// The backdrop at index 5 places the film at a different origin; all others use (120, 72).
	return _backdropIndex == 5 ? Common::Point(46, 51) : Common::Point(120, 72);
}

void CinemaViewer::drawButton(int image) {
	// Out-of-range images are ignored.
	if (image < 0 || image >= 26)
		return;
	const Common::Point origin = dialogOrigin();
	const CinemaButton &b = kCinemaButtons[image];
	_canvas.blitFrom(_pictures[buttonPicture(image)], buttonSource(image),
	                 Common::Point((int16)(origin.x + b.x), (int16)(origin.y + b.y)));
}

void CinemaViewer::drawRows() {
	const Graphics::Font *font = _labelFont ? _labelFont.get() : _engine.labelFont();
	const Common::Point o = dialogOrigin();
	const uint32 white = _canvas.format.RGBToColor(255, 255, 255);
	const uint32 black = _canvas.format.RGBToColor(0, 0, 0);
	// Clears the 180 by 112 list area to white before the four rows are drawn.
	_canvas.fillRect(Common::Rect(o.x + 15, o.y + 15, o.x + 195, o.y + 127), white);
	for (int r = 0; r < kPlaylistRows; r++) {
		const bool highlighted = r == _highlightRow;
		// The highlighted row is drawn as a black bar with white text.
		if (highlighted)
			_canvas.fillRect(Common::Rect(o.x + 15, o.y + 15 + 28 * r, o.x + 195, o.y + 43 + 28 * r), black);
		// Label index is the scroll position plus the row, so row 0 at _scrollTop 74 shows label
		// 74.
		const uint index = (uint)(_scrollTop + r);
		if (font && index < _labels.size())
			font->drawString(&_canvas, _labels[index], o.x + 16, o.y + 33 + 28 * r - font->getFontAscent(), 178,
			                 highlighted ? white : black, Graphics::kTextAlignLeft);
	}
}

void CinemaViewer::drawSelection(bool reveal) {
	if (_engine._titleSurface) {
		const Graphics::Surface &title = *_engine._titleSurface;
		_canvas.blitFrom(title, Common::Rect(MIN<int>(title.w, kScreenWidth), MIN<int>(title.h, kScreenHeight)),
		                 Common::Point(0, 0));
	} else {
		_canvas.clear(0);
	}
	// The title underneath is halved in brightness, and the whole canvas is marked for presenting.
	darken(_canvas.rawSurface());
	_canvas.addDirtyRect(Common::Rect(kScreenWidth, kScreenHeight));
	const Common::Point origin = dialogOrigin();
	if (_page == kPageMain) {
		_canvas.blitFrom(_pictures[0], Common::Rect(420, 199), origin);
	} else {
		_canvas.blitFrom(_pictures[1], Common::Rect(260, 192), origin);
		drawRows();
	}
	// The line reveal sends the whole canvas to the screen, so the pending dirty rectangles are
	// dropped rather than copied again.
	if (reveal) {
		_engine.blitScreenWithLineReveal(_canvas.rawSurface(), true);
		_canvas.clearDirtyRects();
	} else {
		present();
	}
}

Common::Rect CinemaViewer::thumbRect() const {
	const int32 p = _dragging ? _dragTarget : _movieIndex;
	// offset = index * 214 / count. With 16 films, index 8 gives 107, and index 16 (the end hold)
	// gives 214.
	const int offset = _playlistCount == 0 ? 0 : (int)((uint32)p * kThumbTravel / (uint32)_playlistCount);
	return Common::Rect(kThumbStart + offset, kTrackRect.top, kThumbStart + kThumbWidth + offset, kTrackRect.bottom);
}

void CinemaViewer::drawScrollbar() {
	const Graphics::PixelFormat &f = _canvas.format;
	const uint32 white = f.RGBToColor(255, 255, 255);
	const uint32 black = f.RGBToColor(0, 0, 0);
	_canvas.fillRect(kTrackRect, f.RGBToColor(190, 190, 190));
	_canvas.frameRect(kTrackRect, black);
	for (const Common::Rect &box : {kLeftBox, kRightBox}) {
		_canvas.fillRect(box, white);
		_canvas.frameRect(box, black);
	}
	// Draws the two arrow triangles, four columns wide and up to seven pixels tall, centred on y
	// 448.
	for (int i = 0; i < 4; i++) {
		_canvas.vLine(194 + i, 448 - i, 448 + i, black);
		_canvas.vLine(445 - i, 448 - i, 448 + i, black);
	}
	const Common::Rect thumb = thumbRect();
	_canvas.fillRect(thumb, white);
	_canvas.frameRect(thumb, black);
	// Three grip lines on the thumb.
	for (int dx : {4, 7, 10})
		_canvas.vLine(thumb.left + dx, thumb.top + 4, thumb.bottom - 5, black);
}

void CinemaViewer::drawPlaybackPanel() {
	// Copies the 262 by 40 panel background from rows 120 to 160 of picture 2 to the fixed panel
	// origin.
	_canvas.blitFrom(_pictures[2], Common::Rect(0, 120, 262, 160), Common::Point(189, 400));
	drawButton(20);
	drawButton(_userPaused ? 23 : 22);
	drawButton(24);
	drawScrollbar();
}

void CinemaViewer::revealBackground() {
	const uint32 t0 = g_system->getMillis();
	// 160 steps at 60 per second, about 2.7 seconds. Step n copies two-pixel columns at 318 + 2n
	// and 320 - 2n, opening from the middle: n = 1 copies 320 and 318, and n = 160 copies 638 and
	// 0.
	for (int n = 1; n <= 160; n++) {
		if (!_running || _engine.shouldQuit())
			return;
		// Each step has a due time measured from the start. wait() catches up, so a slow step does
		// not delay the ones after it.
		const uint32 due = 1000u * (uint32)n / 60u;
		const uint32 passed = g_system->getMillis() - t0;
		if (passed < due)
			wait(due - passed);
		const int x = 318 + 2 * n;
		for (int left : {x, 638 - x})
			_canvas.blitFrom(_backdrop, Common::Rect(left, 0, left + 2, kScreenHeight), Common::Point(left, 0));
		present();
	}
}

void CinemaViewer::present() {
	_canvas.presentTo(*_engine._screen);
}

} // namespace Olm
