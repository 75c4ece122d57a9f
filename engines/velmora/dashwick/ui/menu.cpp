/*
 * Runs the pause menu as a state machine of pages, a pending confirmation and a held control. load
 * fetches fonts, strips, cursor, volume knob and chapter cards once. open resets the per-session
 * fields and pushes the menu cursor, and close pops it again. Mouse, key, wheel and timer input go
 * through click, key, update, adjust and tick, which change that state and return a Command for
 * the engine to carry out. controlAt is the hit test shared by clicks and captions, and cancel
 * steps back one layer per call.
 */
#include "dashwick/ui/menu.h"

#include "chunk_archive.h"
#include "graphics/cursorman.h"

#include "dashwick/resources/loaders.h"
#include "dashwick/sound/audio.h"

#include <algorithm>

namespace Velmora {

namespace {

// The top-bar icons; tick animates each one while the pointer is inside its zone.
const Common::Rect kPlayZone(612, 0, 712, 74);
const Common::Rect kBagZone(312, 0, 412, 74);
// Pointer rows at or above this y count as near the top bar, and both icons grow there.
const int kTopBarReach = 83;
// Frames 0..5 animate; tick stores 6 while an icon is hovered.
const int kIconFrames = 6;
// Icons move one frame for each multiple of this many ticks crossed, capped by kMaxIconSteps per
// call.
const uint32 kIconPeriod = 20;
const uint32 kMaxIconSteps = 5;
const int kLabelsX = 183;
const int kToggleTop = 161;
const int kTogglePitch = 42;
const int kToggleHeight = 28;
const int kKnobX = 525;
const int kKnobY = 516;
// Compared against the squared distance from the knob centre, so no square root is needed.
const int kKnobRadius2 = 2705;
const int kCursorSize = 60;

/** The left labels: text, y, control. */
struct LeftLabel {
	DashwickStrings::TextId text;
	int y;
	DashwickMenu::Control control;
};
const LeftLabel kLeftLabels[] = {{DashwickStrings::kTextLoad, 334, DashwickMenu::kControlLoad},
                                 {DashwickStrings::kTextSave, 376, DashwickMenu::kControlSave},
                                 {DashwickStrings::kTextDelete, 418, DashwickMenu::kControlDelete},
                                 {DashwickStrings::kTextPlay, 460, DashwickMenu::kControlPlay},
                                 {DashwickStrings::kTextQuit, 502, DashwickMenu::kControlQuit}};

/** The top-left corners of the chapter cards by chapter count 1..6. */
const Common::Point kCardPlaces[6][7] = {
    {{410, 150}, {410, 290}},
    {{410, 150}, {298, 290}, {522, 290}},
    {{410, 150}, {186, 290}, {410, 290}, {634, 290}},
    {{410, 80}, {186, 220}, {410, 220}, {634, 220}, {410, 360}},
    {{410, 80}, {186, 220}, {410, 220}, {634, 220}, {298, 360}, {522, 360}},
    {{410, 80}, {186, 220}, {410, 220}, {634, 220}, {186, 360}, {410, 360}, {634, 360}}};

/** The help names of controls 1..20; null where a text id is used instead. */
const char *const kHelp[] = {nullptr,        nullptr,         "quit",         "load",          "save",
                             "delete",       nullptr,         "musicOn",      "musicOff",      "antialiasOn",
                             "antialiasOff", "scrollFast",    "scrollSlow",   "pointerOn",     "pointerOff",
                             "subtitlesOn",  "subtitlesOff",  "volume",       "credits",       "saveSettings",
                             "defaultSettings"};

bool isConfirmKey(Common::KeyCode code) {
	return code == Common::KEYCODE_SPACE || code == Common::KEYCODE_RETURN || code == Common::KEYCODE_KP_ENTER;
}

int32 clampVolume(int32 volume) {
	return CLIP<int32>(volume, 0, DashwickMenu::kMaxVolume);
}

uint32 upper(uint32 c) {
	return c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c;
}

/** A black copy of a card with the card drawn over it at half strength, pixels of value 0 left out. */
void dimCard(const Graphics::ManagedSurface &card, Graphics::ManagedSurface &out) {
	out.create((uint16)card.w, (uint16)card.h, Graphics::PixelFormat::createFormatRGB565());
	out.clear(0);
	for (int y = 0; y < card.h; ++y) {
		const uint16 *src = (const uint16 *)card.getBasePtr(0, y);
		uint16 *dst = (uint16 *)out.getBasePtr(0, y);
		for (int x = 0; x < card.w; ++x) {
			const uint16 c = src[x];
			// Zero pixels are skipped and stay as the cleared background.
			if (!c)
				continue;
			// Each channel is scaled by 128/255: a full 5-bit red of 31 becomes 15, and a full
			// 6-bit green of 63 becomes 31.
			const uint r = ((c >> 11) & 0x1F) * 128 / 255, g = ((c >> 5) & 0x3F) * 128 / 255, b = (c & 0x1F) * 128 / 255;
			dst[x] = (uint16)(r << 11 | g << 5 | b);
		}
	}
}

} // namespace

// A non-demo audio object and a black thumbnail exist from construction, so close and the
// destructor work even before load.
DashwickMenu::DashwickMenu(Audio::Mixer *mixer, const DashwickStrings &strings)
    : _mixer(mixer), _strings(strings), _audio(new DashwickAudio(mixer, false)) {
	_thumbnail.create(kThumbnailWidth, kThumbnailHeight, Graphics::PixelFormat::createFormatRGB565());
	_thumbnail.clear(0);
}

DashwickMenu::~DashwickMenu() {
	close();
}

bool DashwickMenu::load(DashwickGameType type) {
	// Loading happens once; a later call with another type keeps the first type's resources.
	if (_loaded)
		return true;
	_demo = type == kDashwickMuseumDemo;
	_fullGame = type == kDashwickFullGame;
	// The audio is rebuilt now that the demo flag is known.
	_audio.reset(new DashwickAudio(_mixer, _demo));
	const Common::Language language = _strings.language();
	if (!_menuFont.load(true, _demo, language) || !_interfaceFont.load(false, _demo, language))
		return false;

	Graphics::ManagedSurface pointer;
	if (_demo) {
		if (!loadDashwickSurface(Common::Path("panopc2.fnd"), 1024, 600, _background) ||
		    !loadDashwickSurface(Common::Path("jugar_der.fnd"), 700, 74, _playStrip) ||
		    !loadDashwickSurface(Common::Path("bolsa3.fnd"), 700, 74, _bagStrip) ||
		    !loadDashwickSurface(Common::Path("jugar_izq.fnd"), 700, 74, _inventoryStrip) ||
		    !loadDashwickSurface(Common::Path("Vadiv.spf"), 48, 48, _fly) ||
		    !loadDashwickSurface(Common::Path("raton10.spf"), 904, 360, pointer))
			return false;
	} else {
		// Other builds read numbered resources. The fly is loaded only outside the full game, and
		// the full game uses a different pointer sheet.
		if (!loadDashwickSurface(132, 1024, 600, _background) || !loadDashwickSurface(130, 700, 74, _playStrip) ||
		    !loadDashwickSurface(127, 700, 74, _bagStrip) || !loadDashwickSurface(129, 700, 74, _inventoryStrip) ||
		    (!_fullGame && !loadDashwickSurface(118, 48, 48, _fly)) ||
		    !loadDashwickSurface(_fullGame ? 112 : 114, 904, 540, pointer))
			return false;
	}
	_cursor.create(kCursorSize, kCursorSize, Graphics::PixelFormat::createFormatRGB565());
	// Only the top-left 60x60 frame of the pointer sheet becomes the menu cursor.
	_cursor.copyRectToSurface(pointer, 0, 0, Common::Rect(kCursorSize, kCursorSize));

	if (!_demo) {
		Common::Array<byte> knob;
		if (!readDashwickGlobalChunk(155, knob) || !_knob.load(knob, 103))
			return false;
	}
	if (_fullGame && !loadChapterCards())
		return false;
	_loaded = true;
	return true;
}

bool DashwickMenu::loadChapterCards() {
	ChunkArchive archive;
	if (!archive.open(Common::Path("RESOURCE.A03"), 40) || !loadDashwickSurface(128, 700, 74, _chapterStrip))
		return false;
	// Loads cards 0..kMaxChapters inclusive, making each half-bright copy once here rather than at
	// draw time.
	for (uint i = 0; i <= kMaxChapters; ++i) {
		if (!loadDashwickSurface(archive, i, kThumbnailWidth, kThumbnailHeight, _cards[i]))
			return false;
		dimCard(_cards[i], _dimmedCards[i]);
	}
	return true;
}

void DashwickMenu::open(const Graphics::ManagedSurface &screen, const Settings &settings, bool canSave, bool canLoad,
                        uint8 chapterCount, bool inventoryOpen) {
	stopMenuMusic();
	_audio->stopEffect();
	// Pops a cursor still pushed by an earlier open, so pushes never pile up.
	popCursor();
	_chapterCount = std::min(chapterCount, kMaxChapters);
	_playFrame = _bagFrame = 0;
	_settings = settings;
	_settings.volume = clampVolume(settings.volume);
	_mouse = Common::Point(-1, -1);
	_chosenChapter = -1;
	_confirmation = kConfirmNone;
	_held = kControlNone;
	// Saving is offered only when no chapter cards are shown.
	_canSave = canSave && !_chapterCount;
	_canLoad = canLoad;
	_inventoryOpen = inventoryOpen;
	_page = _chapterCount ? kPageChapters : kPageOptions;
	_message.clear();
	_saves.clear();
	_selectedSlot = _newSlot = _hoveredRow = -1;
	_firstRow = 0;
	captureThumbnail(screen);
	if (!_cursor.empty()) {
		// The top-left cursor pixel is the transparent key, and the hotspot is the centre at
		// 30,30.
		const uint16 key = *(const uint16 *)_cursor.getBasePtr(0, 0);
		const Graphics::PixelFormat format = Graphics::PixelFormat::createFormatRGB565();
		CursorMan.pushCursor(_cursor.getPixels(), kCursorSize, kCursorSize, kCursorSize / 2, kCursorSize / 2, key,
		                     &format);
		_cursorPushed = true;
	}
	CursorMan.showMouse(true);
}

void DashwickMenu::close() {
	stopMenuMusic();
	if (_audio)
		_audio->stopEffect();
	popCursor();
	_held = kControlNone;
}

void DashwickMenu::popCursor() {
	if (_cursorPushed)
		CursorMan.popCursor();
	_cursorPushed = false;
}

void DashwickMenu::stopMenuMusic() {
	if (_audio)
		_audio->stopMusic();
}

void DashwickMenu::startMenuMusic() {
	_audio->playMenuMusic();
}

// --- Texts and hit boxes ------------------------------------------------------------

Common::U32String DashwickMenu::text(DashwickStrings::TextId id) const {
	return _strings.menuText(id, _fullGame);
}

Common::U32String DashwickMenu::help(const char *name) const {
	return _strings.menuHelp(name);
}

int DashwickMenu::menuWidth(DashwickStrings::TextId id) const {
	return _menuFont.getStringWidth(text(id));
}

uint32 DashwickMenu::firstLetter(DashwickStrings::TextId id) const {
	const Common::U32String t = text(id);
	return t.empty() ? 0 : t[0];
}

Common::Rect DashwickMenu::labelRect(DashwickStrings::TextId id, int cx, int y) const {
	const int w = menuWidth(id);
	// Centred on cx with 10 pixels of padding on each side and 28 pixels tall; a 41-pixel word at
	// cx 183 spans 153..214.
	return Common::Rect((int16)(cx - 10 - w / 2), (int16)y, (int16)(cx + 10 + (w + 1) / 2), (int16)(y + 28));
}

Common::Rect DashwickMenu::chapterRect(uint card) const {
	// Valid cards are 0..chapterCount, so layout row count-1 of kCardPlaces holds count+1 corners.
	if (!_chapterCount || card > _chapterCount)
		return Common::Rect();
	const Common::Point p = kCardPlaces[_chapterCount - 1][card];
	return Common::Rect(p.x, (int16)(p.y + 84), (int16)(p.x + kThumbnailWidth), (int16)(p.y + 204));
}

int DashwickMenu::cardAt(Common::Point p) const {
	for (uint card = 0; _chapterCount && card <= _chapterCount; ++card) {
		if (chapterRect(card).contains(p))
			return (int)card;
	}
	return -1;
}

Common::U32String DashwickMenu::confirmation() const {
	Common::U32String line = text(DashwickStrings::kTextConfirmQuit);
	line += Common::U32String(" [ ");
	line += text(DashwickStrings::kTextYes);
	line += Common::U32String(" / ");
	line += text(DashwickStrings::kTextNo);
	line += Common::U32String(" ]");
	return line;
}

Common::Rect DashwickMenu::answerRect(bool yes) const {
	const int whole = _interfaceFont.getStringWidth(confirmation());
	Common::U32String before = text(DashwickStrings::kTextConfirmQuit) + Common::U32String(" [ ");
	if (!yes)
		before += text(DashwickStrings::kTextYes) + Common::U32String(" / ");
	// The whole line is centred in the 1024-pixel width. Each answer starts after the width of the
	// text before it, so No also skips past Yes and the slash.
	const int left = (1024 - whole) / 2 + _interfaceFont.getStringWidth(before);
	const int width = _interfaceFont.getStringWidth(text(yes ? DashwickStrings::kTextYes : DashwickStrings::kTextNo));
	const int top = _page == kPageSaves ? 740 : 712;
	return Common::Rect((int16)left, (int16)top, (int16)(left + width), (int16)(top + 28));
}

DashwickMenu::Control DashwickMenu::toggleAt(Common::Point p) const {
	static const DashwickStrings::TextId kOptions[5][2] = {{DashwickStrings::kTextOn, DashwickStrings::kTextOff},
	                                                       {DashwickStrings::kTextOn, DashwickStrings::kTextOff},
	                                                       {DashwickStrings::kTextFast, DashwickStrings::kTextSlow},
	                                                       {DashwickStrings::kTextOn, DashwickStrings::kTextOff},
	                                                       {DashwickStrings::kTextOn, DashwickStrings::kTextOff}};
	const bool values[5] = {_settings.music, _settings.antialias, _settings.fastScrolling, _settings.pointerSound,
	                        _settings.subtitles};
	// The demo shows only the first three rows, and the full game skips row 3.
	const int rows = _demo ? 3 : 5;
	for (int i = 0; i < rows; ++i) {
		if (i == 3 && _fullGame)
			continue;
		const int top = kToggleTop + kTogglePitch * i;
		if (p.y < top || p.y > top + kToggleHeight)
			continue;
		// Only the option that is not selected can be chosen.
		const bool value = values[i];
		// Only the unselected word is clickable: Off at x 855 when the value is set, On at x 716
		// when clear. Its box is the word plus 50 pixels.
		const int left = value ? 855 : 716;
		const int w = _menuFont.getStringWidth(text(kOptions[i][value ? 1 : 0]));
		if (p.x >= left && p.x <= left + 50 + w)
			return (Control)(kControlMusicOn + 2 * i + (value ? 1 : 0));
	}
	return kControlNone;
}

DashwickMenu::Control DashwickMenu::controlAt(Common::Point p) const {
	// The order decides overlaps: credits accept nothing, a confirmation leaves only its answers,
	// and the play zone beats every page control.
	if (_page == kPageCredits)
		return kControlNone;
	if (_confirmation != kConfirmNone) {
		if (answerRect(true).contains(p))
			return kControlYes;
		return answerRect(false).contains(p) ? kControlNo : kControlNone;
	}
	if (kPlayZone.contains(p))
		return kControlPlay;
	if (_page == kPageSaveDescription)
		return labelRect(DashwickStrings::kTextSave, 690, 518).contains(p) ? kControlSaveDescription : kControlNone;
	if (_canSave && kBagZone.contains(p))
		return kControlInventory;
	// Save rows are hit-tested by saveAt in click. Here each arrow counts only when it can scroll
	// further.
	if (_page == kPageSaves) {
		if (p.x >= 332 && p.x <= 369) {
			if (p.y >= 345 && p.y <= 378 && _firstRow != 0)
				return kControlPreviousRows;
			if (p.y >= 384 && p.y <= 417 && _firstRow + kGridCells < (int)_saves.size())
				return kControlNextRows;
		}
		return kControlNone;
	}
	for (const LeftLabel &label : kLeftLabels) {
		if (!labelRect(label.text, kLabelsX, label.y).contains(p))
			continue;
		const bool usable = (label.control == kControlLoad && _canLoad) ||
		                    (label.control == kControlSave && _canSave) || (label.control == kControlDelete && !_demo) ||
		                    label.control == kControlPlay || label.control == kControlQuit;
		return usable ? label.control : kControlNone;
	}
	const Control toggle = toggleAt(p);
	if (toggle != kControlNone)
		return toggle;
	// The knob is hit inside its radius or on the Volume label beneath it.
	const int dx = p.x - kKnobX, dy = p.y - kKnobY;
	if (dx * dx + dy * dy < kKnobRadius2 || labelRect(DashwickStrings::kTextVolume, 525, 582).contains(p))
		return kControlVolume;
	if (!_demo && labelRect(DashwickStrings::kTextCredits, 525, 392).contains(p))
		return kControlCredits;
	if (labelRect(DashwickStrings::kTextSaveSettings, 802, 404).contains(p))
		return kControlSaveSettings;
	if (labelRect(DashwickStrings::kTextDefaultSettings, 802, 446).contains(p))
		return kControlDefaultSettings;
	return kControlNone;
}

Common::U32String DashwickMenu::caption() const {
	// A message outranks the drag hint, which outranks a confirmation prompt, which outranks help
	// for the control under the pointer.
	if (!_message.empty())
		return _message;
	if (_held == kControlVolume)
		return help("dragVolume");
	switch (_confirmation) {
	case kConfirmDelete:
		return help("confirmDelete");
	case kConfirmQuit:
		return help("quit");
	case kConfirmSaveSettings:
		return help("saveSettings");
	case kConfirmDefaultSettings:
		return help("defaultSettings");
	default:
		break;
	}
	const Control control = controlAt(_mouse);
	if (control == kControlPlay)
		return text(DashwickStrings::kTextResume);
	if (control == kControlInventory)
		return text(_inventoryOpen ? DashwickStrings::kTextResume : DashwickStrings::kTextInventory);
	// kHelp is indexed by the control value; a null entry falls through to the page hint.
	if (control > kControlNone && control <= kControlDefaultSettings && kHelp[control])
		return help(kHelp[control]);
	if (_page == kPageSaves)
		return help(_command == kCommandBrowseLoad ? "chooseLoad"
		            : _command == kCommandBrowseDelete ? "chooseDelete"
		                                               : "save");
	return Common::U32String();
}

// --- Input --------------------------------------------------------------------------

DashwickMenu::Command DashwickMenu::click(bool isRight) {
	// A right click, or any click on the credits, acts as cancel.
	if (isRight || _page == kPageCredits)
		return cancel() ? kCommandResume : kCommandNone;
	// Clicks are ignored while the volume knob is held.
	if (_held != kControlNone)
		return kCommandNone;
	if (_page == kPageChapters) {
		// On the chapter page, the play zone backs out to the options; any other click chooses the
		// card under the pointer, or none.
		if (kPlayZone.contains(_mouse))
			return cancel() ? kCommandResume : kCommandNone;
		_chosenChapter = cardAt(_mouse);
		return _chosenChapter >= 0 ? kCommandPlayChapter : kCommandNone;
	}
	// A click dismisses any shown message before acting.
	_message.clear();
	if (_page == kPageSaves && _confirmation == kConfirmNone) {
		const int row = saveAt(_mouse);
		if (row >= 0)
			return clickRow(row);
	}
	return clickControl(controlAt(_mouse));
}

DashwickMenu::Command DashwickMenu::clickControl(Control control) {
	switch (control) {
	case kControlPlay:
		// Reached from the top-bar zone or the Play label. The zone opens the chapter page when
		// there are chapters; the label steps back like cancel.
		if (kPlayZone.contains(_mouse)) {
			if (!_chapterCount)
				return kCommandResume;
			_page = kPageChapters;
			return kCommandNone;
		}
		return cancel() ? kCommandResume : kCommandNone;
	case kControlQuit:
		_confirmation = kConfirmQuit;
		return kCommandNone;
	case kControlLoad:
		return kCommandBrowseLoad;
	case kControlSave:
		return kCommandBrowseSave;
	case kControlDelete:
		return kCommandBrowseDelete;
	case kControlInventory:
		return kCommandInventory;
	case kControlMusicOn:
	case kControlMusicOff:
		_settings.music = control == kControlMusicOn;
		return kCommandSettingsChanged;
	case kControlAntialiasOn:
	case kControlAntialiasOff:
		_settings.antialias = control == kControlAntialiasOn;
		return kCommandSettingsChanged;
	case kControlScrollFast:
	case kControlScrollSlow:
		_settings.fastScrolling = control == kControlScrollFast;
		return kCommandSettingsChanged;
	case kControlPointerOn:
	case kControlPointerOff:
		_settings.pointerSound = control == kControlPointerOn;
		return kCommandSettingsChanged;
	case kControlSubtitlesOn:
	case kControlSubtitlesOff:
		_settings.subtitles = control == kControlSubtitlesOn;
		return kCommandSettingsChanged;
	case kControlVolume:
		// Starts a drag: update moves the volume relative to the value and x recorded here, and
		// release ends the drag.
		_held = kControlVolume;
		_dragVolume = _settings.volume;
		_dragX = _mouse.x;
		startMenuMusic();
		return kCommandNone;
	case kControlCredits:
		if (!_credits.load()) {
			_message = text(DashwickStrings::kTextCreditsFailed);
			return kCommandNone;
		}
		// Credits start at the last tick so that tick can advance them with later times.
		_credits.setStart(_lastTick);
		_credits.setNow(_lastTick);
		_page = kPageCredits;
		startMenuMusic();
		// The pointer stays hidden during credits; cancel shows it again.
		CursorMan.showMouse(false);
		return kCommandNone;
	case kControlSaveSettings:
		_confirmation = kConfirmSaveSettings;
		return kCommandNone;
	case kControlDefaultSettings:
		_confirmation = kConfirmDefaultSettings;
		return kCommandNone;
	case kControlPreviousRows:
	case kControlNextRows:
		if (_page != kPageSaves || _confirmation != kConfirmNone)
			return kCommandNone;
		// Previous passes a positive direction, which moves the first row back by 3.
		return adjust(control == kControlPreviousRows ? 1 : -1);
	case kControlSaveDescription:
		return kCommandSave;
	case kControlYes:
		return yes();
	case kControlNo:
		return cancel() ? kCommandResume : kCommandNone;
	default:
		return kCommandNone;
	}
}

DashwickMenu::Command DashwickMenu::yes() {
	// The confirmation is cleared first, so the returned command is handled with nothing pending.
	const int confirmation = _confirmation;
	_confirmation = kConfirmNone;
	switch (confirmation) {
	case kConfirmQuit:
		return kCommandQuit;
	case kConfirmDelete:
		return kCommandDelete;
	case kConfirmOverwrite:
		_page = kPageSaveDescription;
		return kCommandNone;
	case kConfirmSaveSettings:
		return kCommandSaveSettings;
	case kConfirmDefaultSettings:
		// Resets the settings to their defaults and then replaces the volume with kDefaultVolume.
		_settings = Settings();
		_settings.volume = kDefaultVolume;
		_message = text(DashwickStrings::kTextDefaultsRestored);
		return kCommandApplyVolume;
	default:
		return kCommandNone;
	}
}

void DashwickMenu::release() {
	// Menu music started by a volume drag stops when the drag ends.
	if (_held == kControlVolume)
		stopMenuMusic();
	_held = kControlNone;
}

DashwickMenu::Command DashwickMenu::setVolume(int32 volume) {
	volume = clampVolume(volume);
	// Clamping first means a change pushed past a bound that leaves the volume unchanged reports
	// nothing.
	if (volume == _settings.volume)
		return kCommandNone;
	_settings.volume = volume;
	return kCommandSettingsChanged;
}

DashwickMenu::Command DashwickMenu::update(Common::Point position) {
	// Hover is recomputed only when the pointer moves, so a card or row picked by keys survives a
	// still mouse.
	if (position != _mouse) {
		if (_page == kPageSaves && _confirmation == kConfirmNone)
			_hoveredRow = saveAt(position);
		else if (_page == kPageChapters)
			_chosenChapter = cardAt(position);
	}
	_mouse = position;
	if (_held == kControlVolume && _confirmation == kConfirmNone && _page == kPageOptions)
		return setVolume(_dragVolume + (_mouse.x - _dragX) * kMaxVolume / 100);
	return kCommandNone;
}

DashwickMenu::Command DashwickMenu::adjust(int direction) {
	if (_confirmation != kConfirmNone)
		return kCommandNone;
	if (_page == kPageSaves) {
		// A positive direction scrolls back 3 rows; the first row is clamped to 0..lastFirstRow().
		_firstRow = CLIP(_firstRow + (direction > 0 ? -3 : 3), 0, lastFirstRow());
		_hoveredRow = saveAt(_mouse);
		return kCommandNone;
	}
	// On the options page, each wheel step changes the volume by 2.
	if (_page == kPageOptions)
		return setVolume(_settings.volume + 2 * direction);
	return kCommandNone;
}

DashwickMenu::Command DashwickMenu::key(const Common::KeyState &state) {
	// Escape and F5 always cancel, even during a drag, where cancel only releases the knob.
	if (state.keycode == Common::KEYCODE_ESCAPE || state.keycode == Common::KEYCODE_F5)
		return cancel() ? kCommandResume : kCommandNone;
	if (_held != kControlNone)
		return kCommandNone;
	if (_page == kPageCredits)
		return isConfirmKey(state.keycode) && cancel() ? kCommandResume : kCommandNone;
	// Description typing is handled before the modifier check, so modified keys still reach
	// typeKey.
	if (_page == kPageSaveDescription && _confirmation == kConfirmNone)
		return typeKey(state);
	// Any Ctrl, Alt or Meta chord is ignored from here on.
	if (state.flags & (Common::KBD_CTRL | Common::KBD_ALT | Common::KBD_META))
		return kCommandNone;
	if (_confirmation != kConfirmNone)
		return character(state.ascii);
	if (_page == kPageChapters)
		return chapterKey(state);
	if (_page == kPageSaves) {
		if (_saves.empty())
			return character(state.ascii);
		return listKey(state);
	}
	return optionsKey(state);
}

DashwickMenu::Command DashwickMenu::chapterKey(const Common::KeyState &state) {
	// With nothing chosen, navigation starts from card 0, and the result is clamped to
	// 0..chapterCount.
	int cur = std::max(_chosenChapter, 0);
	switch (state.keycode) {
	case Common::KEYCODE_SPACE:
	case Common::KEYCODE_RETURN:
	case Common::KEYCODE_KP_ENTER:
		// Confirm keys play only when a card is chosen.
		return _chosenChapter >= 0 ? kCommandPlayChapter : kCommandNone;
	case Common::KEYCODE_UP:
	case Common::KEYCODE_LEFT:
		cur = std::max(cur - 1, 0);
		break;
	case Common::KEYCODE_DOWN:
	case Common::KEYCODE_RIGHT:
		++cur;
		break;
	case Common::KEYCODE_HOME:
		cur = 0;
		break;
	case Common::KEYCODE_END:
		cur = _chapterCount;
		break;
	default:
		break;
	}
	_chosenChapter = std::min(cur, (int)_chapterCount);
	return kCommandNone;
}

DashwickMenu::Command DashwickMenu::optionsKey(const Common::KeyState &state) {
	switch (state.keycode) {
	case Common::KEYCODE_RIGHT:
		// Arrow keys step the volume by 8, four wheel steps.
		return setVolume(_settings.volume + 8);
	case Common::KEYCODE_LEFT:
		return setVolume(_settings.volume - 8);
	case Common::KEYCODE_RETURN:
	case Common::KEYCODE_KP_ENTER:
	case Common::KEYCODE_SPACE:
		return cancel() ? kCommandResume : kCommandNone;
	default:
		return character(state.ascii);
	}
}

DashwickMenu::Command DashwickMenu::character(uint32 ascii) {
	// Only ASCII a..z are upper-cased. Shortcuts match the first letter of the localized label,
	// and an empty label yields 0, which never matches.
	const uint32 c = upper(ascii);
	const auto is = [this, c](DashwickStrings::TextId id) {
		const uint32 letter = firstLetter(id);
		return letter && letter == c;
	};
	if (_confirmation != kConfirmNone) {
		if (is(DashwickStrings::kTextYes))
			return yes();
		if (is(DashwickStrings::kTextNo))
			return cancel() ? kCommandResume : kCommandNone;
		return kCommandNone;
	}
	if (_page != kPageOptions)
		return kCommandNone;
	if (c == 'I' && _canSave)
		return kCommandInventory;
	if (is(DashwickStrings::kTextPlay))
		return cancel() ? kCommandResume : kCommandNone;
	if (is(DashwickStrings::kTextQuitKey)) {
		_confirmation = kConfirmQuit;
		return kCommandNone;
	}
	if (is(DashwickStrings::kTextLoad) && _canLoad)
		return kCommandBrowseLoad;
	if (is(DashwickStrings::kTextSave) && _canSave)
		return kCommandBrowseSave;
	if (!_demo && is(DashwickStrings::kTextDeleteKey))
		return kCommandBrowseDelete;
	return kCommandNone;
}

// Undoes one layer per call: a drag, then a confirmation, then the page. Only the options page
// with no chapters returns true, meaning leave the menu.
bool DashwickMenu::cancel() {
	if (_held != kControlNone) {
		release();
		return false;
	}
	_message.clear();
	if (_confirmation != kConfirmNone) {
		_confirmation = kConfirmNone;
		return false;
	}
	switch (_page) {
	case kPageSaveDescription:
		_page = kPageSaves;
		return false;
	case kPageChapters: {
		// The chapter page is drawn offscreen at 1024x768, and the thumbnail is then captured from
		// that drawing.
		Graphics::ManagedSurface chapters(1024, 768, Graphics::PixelFormat::createFormatRGB565());
		drawChapters(chapters);
		captureThumbnail(chapters);
		_page = kPageOptions;
		return false;
	}
	case kPageOptions:
		if (_chapterCount) {
			_page = kPageChapters;
			return false;
		}
		return true;
	// Credits, the save list and any other page return to the options, stopping the menu music and
	// showing the pointer again.
	default:
		_page = kPageOptions;
		stopMenuMusic();
		CursorMan.showMouse(true);
		return false;
	}
}

DashwickMenu::Command DashwickMenu::tick(uint32 now) {
	if (_page == kPageCredits) {
		_credits.setNow(now);
		_lastTick = now;
		// Finished credits close through cancel, which returns to the options page.
		if (_credits.finished())
			cancel();
		return kCommandNone;
	}
	// Counts the 20-tick boundaries crossed since the last call: going from 39 to 41 is one step,
	// and a clock that went backwards gives none.
	const uint32 periods = now >= _lastTick ? now / kIconPeriod - _lastTick / kIconPeriod : 0;
	const int steps = (int)std::min(periods, kMaxIconSteps);
	const bool free = _confirmation == kConfirmNone && _held == kControlNone;
	const auto animate = [&](int &frame, const Common::Rect &zone) {
		const int from = std::min(frame, kIconFrames - 1);
		// Hovering pins the frame at 6. Near the top bar the frame grows toward 5; elsewhere, or
		// during a confirmation or drag, it shrinks toward 0.
		if (free && zone.contains(_mouse))
			frame = kIconFrames;
		else if (free && _mouse.y <= kTopBarReach)
			frame = std::min(from + steps, kIconFrames - 1);
		else
			frame = std::max(from - steps, 0);
	};
	animate(_playFrame, kPlayZone);
	animate(_bagFrame, kBagZone);
	_lastTick = now;
	return kCommandNone;
}

void DashwickMenu::setChapterCount(uint8 count) {
	// The engine repeats the count every frame: a card chosen by keys stays
	// chosen until the count really changes.
	count = std::min(count, kMaxChapters);
	if (count == _chapterCount)
		return;
	_chapterCount = count;
	// The choice now follows the pointer, or becomes -1 when the pointer is over no card.
	_chosenChapter = cardAt(_mouse);
}

} // namespace Velmora
