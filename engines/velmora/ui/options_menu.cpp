/*
 * Runs the in-game options page as a modal loop over its own 640x480 paletted surface. run loads
 * the menu picture from RESOURCE.000 and the object colours once, builds a 256-colour palette,
 * shrinks the current game screen into a preview and pauses the game music. It then polls events,
 * repeats held slider arrows, composes and presents a frame, and waits 10 ms per pass until the
 * page is left. Clicks go through fixed hit boxes to actions that change GameplayState, after
 * which the engine is told to resync its sound settings. The optional audio test loops music,
 * effects and speech samples that follow the same state; a quit confirmation replaces the page's
 * boxes with two until it is answered.
 */
#include "ui/options_menu.h"

#include "backend/system.h"
#include "common/events.h"
#include "common/file.h"
#include "common/textconsole.h"
#include "common/util.h"
#include <string.h>

#include "font.h"
#include "game_strings.h"
#include "gameplay_state.h"
#include "rooms/panel_art.h"
#include "velmora.h"

namespace Velmora {

namespace {

const char *const kResource000 = "RESOURCE.000";
// The offset table starts at byte 1 of the file; entry 42, 4 bytes each, holds the menu picture's
// offset.
const uint32 kOffsetTableBytes = 400;
const uint32 kPictureEntryAt = 42 * 4;
// Volumes and text speed run from 0 to 200 in steps of 10, one pixel of the 200-pixel slider bars
// per unit.
const uint8 kSliderMax = 200;
// The object palette replaces entries 176 to 207 of the page palette, 32 colours of 3 bytes.
const uint32 kObjectColoursAt = 176 * 3;
const uint32 kObjectColourBytes = 32 * 3;
const uint8 kSliderStep = 10;

const uint8 kColourOn = 241;
const uint8 kColourOff = 240;
const uint8 kColourDotOff = 234;

// Bounds are inclusive on all four sides, in screen pixels.
struct HitBox {
	GameplayOptionsMenu::HitAction action;
	uint16 left, right, top, bottom;
};

// hitActionAt returns the first box that contains the point.
const HitBox kPageBoxes[] = {
	{GameplayOptionsMenu::kHitSave, 36, 126, 213, 238},
	{GameplayOptionsMenu::kHitLoad, 129, 219, 213, 238},
	{GameplayOptionsMenu::kHitQuit, 36, 126, 242, 267},
	{GameplayOptionsMenu::kHitPlay, 129, 219, 242, 267},
	{GameplayOptionsMenu::kHitChangeLanguage, 83, 172, 315, 340},
	{GameplayOptionsMenu::kHitMusicToggle, 268, 401, 33, 50},
	{GameplayOptionsMenu::kHitSfxToggle, 406, 516, 33, 50},
	{GameplayOptionsMenu::kHitTestToggle, 521, 633, 33, 50},
	{GameplayOptionsMenu::kHitMusicDown, 309, 335, 113, 138},
	{GameplayOptionsMenu::kHitMusicUp, 560, 586, 113, 138},
	{GameplayOptionsMenu::kHitSfxDown, 309, 335, 196, 221},
	{GameplayOptionsMenu::kHitSfxUp, 560, 586, 196, 221},
	{GameplayOptionsMenu::kHitSpeechDown, 309, 335, 279, 304},
	{GameplayOptionsMenu::kHitSpeechUp, 560, 586, 279, 304},
	{GameplayOptionsMenu::kHitTextSpeedDown, 309, 335, 362, 387},
	{GameplayOptionsMenu::kHitTextSpeedUp, 560, 586, 362, 387},
	{GameplayOptionsMenu::kHitTextOnly, 268, 386, 430, 447},
	{GameplayOptionsMenu::kHitSpeechOnly, 391, 509, 430, 447},
	{GameplayOptionsMenu::kHitSpeechAndText, 514, 632, 430, 447},
};

const HitBox kQuitBoxes[] = {
	{GameplayOptionsMenu::kHitQuitYes, 100, 126, 393, 418},
	{GameplayOptionsMenu::kHitQuitNo, 129, 155, 393, 418},
};

// Relies on every arrow action lying between kHitMusicDown and kHitTextSpeedUp in HitAction.
bool isSliderArrow(GameplayOptionsMenu::HitAction a) {
	return a >= GameplayOptionsMenu::kHitMusicDown && a <= GameplayOptionsMenu::kHitTextSpeedUp;
}

// Per handleLeftClick, mode 0 is speech only and 1 speech and text; mode 2, text only, silences
// speech.
bool speechAudible(const GameplayState &state) { return state.speechTextMode == 0 || state.speechTextMode == 1; }

// One row of the volume panel as drawControls lays it out: label row, arrow top and bar top in
// screen rows, the current value and whether the slider responds.
struct Slider {
	const char *label;
	int labelY, arrowTop, barTop;
	uint8 value;
	bool enabled;
};

} // namespace

// A null engine is tolerated here, giving a speech player with unknown language and no speech; run
// then refuses to start.
GameplayOptionsMenu::GameplayOptionsMenu(VelmoraEngine *engine)
    : _engine(engine), _testSpeech(engine ? engine->getLanguage() : Common::UNK_LANG,
                                   engine && engine->hasSpeechData(), engine && engine->positionalAudioEnabled()) {
	_screen.create(640, 480, Graphics::PixelFormat::createFormatCLUT8());
}

GameplayOptionsMenu::~GameplayOptionsMenu() {
	// The test players are stopped before the surfaces they sit beside are freed.
	_testMusic.stop();
	_testEffects.stop();
	_testSpeech.stop();
	_preview.free();
	_screen.free();
}

// Call before run for the tests to sound: an empty effects path keeps the effects test silent, and
// the speech test also needs hasSpeechPreview.
void GameplayOptionsMenu::setAudioContext(const Common::Path &effectsArchive, bool hasSpeechPreview,
                                          uint16 speechPreviewSampleId) {
	_effectsArchive = effectsArchive;
	_hasSpeechPreview = hasSpeechPreview;
	_speechPreviewSampleId = speechPreviewSampleId;
}

bool GameplayOptionsMenu::loadMenuFramebuffer() {
	Common::File file;
	if (!file.open(Common::Path(kResource000))) {
		warning("Failed to open %s for Velmora options menu", kResource000);
		return false;
	}
	const int64 size = file.size();
	if (size < 801) {
		warning("%s is too small for Velmora options menu tables", kResource000);
		return false;
	}
	uint8 table[kOffsetTableBytes];
	// The size check above guards this table read; the picture's own range is checked once its
	// offset is known.
	if (!file.seek(1) || file.read(table, kOffsetTableBytes) != kOffsetTableBytes) {
		warning("Failed to read %s options menu offset table", kResource000);
		return false;
	}
	const uint32 offset = READ_LE_UINT32(table + kPictureEntryAt);
	// Compares the offset with the size first and then the remainder, so no sum of the two is
	// formed that could overflow.
	if ((int64)offset > size || size - (int64)offset < (int64)kPictureBytes) {
		warning("%s options menu framebuffer is out of range", kResource000);
		return false;
	}
	_menuPicture.resize(kPictureBytes);
	if (!file.seek(offset) || file.read(_menuPicture.data(), kPictureBytes) != kPictureBytes) {
		// Clearing the picture on a failed read lets composeScreen, which tests its size, fall
		// back to black rows.
		_menuPicture.clear();
		warning("Failed to read Velmora options menu framebuffer");
		return false;
	}
	return true;
}

bool GameplayOptionsMenu::loadObjectPalette() {
	GameplayPanelArt art(_engine->gameStrings());
	if (!art.loadObjectPalette())
		return false;
	_objectPalette = art.objectPalette();
	return true;
}

void GameplayOptionsMenu::preparePalette(const Common::Array<uint8> &palette) {
	// The caller's palette is padded or cut to 768 bytes, 256 colours of 3 components; the object
	// colours go in only when the whole 96-byte block was loaded.
	_palette = palette;
	_palette.resize(768, 0);
	if (_objectPalette.size() >= kObjectColourBytes)
		memcpy(_palette.data() + kObjectColoursAt, _objectPalette.data(), kObjectColourBytes);
}

// Box-filters the locked game screen into the preview: each preview pixel averages the palette
// colours of its source block and takes the nearest palette entry. MIN and CLIP keep every block
// at least one pixel wide and tall and inside the screen, so count is never zero even on a screen
// smaller than the preview.
void GameplayOptionsMenu::captureGameplayPreview() {
	if (_palette.size() != 768)
		return;
	Graphics::Surface *shown = g_system->lockScreen();
	if (!shown)
		return;
	const int w = shown->w, h = shown->h;
	// Only 8-bit screens are sampled; otherwise the preview is left as it was.
	if (shown->format.bytesPerPixel == 1 && w > 0 && h > 0) {
		_preview.create(kPreviewWidth, kPreviewHeight, Graphics::PixelFormat::createFormatCLUT8());
		for (int r = 0; r < (int)kPreviewHeight; ++r) {
			const int y0 = MIN(r * h / (int)kPreviewHeight, h - 1);
			const int y1 = CLIP((r + 1) * h / (int)kPreviewHeight, y0 + 1, h);
			for (int c = 0; c < (int)kPreviewWidth; ++c) {
				const int x0 = MIN(c * w / (int)kPreviewWidth, w - 1);
				const int x1 = CLIP((c + 1) * w / (int)kPreviewWidth, x0 + 1, w);
				uint32 sum[3] = {0, 0, 0};
				for (int y = y0; y < y1; ++y) {
					const uint8 *row = (const uint8 *)shown->getBasePtr(0, y);
					for (int x = x0; x < x1; ++x)
						for (int k = 0; k < 3; ++k)
							sum[k] += _palette[row[x] * 3 + k];
				}
				const uint32 count = (uint32)((y1 - y0) * (x1 - x0));
				*(uint8 *)_preview.getBasePtr(c, r) = nearestColour(sum[0] / count, sum[1] / count, sum[2] / count);
			}
		}
	}
	// The unlock runs on every path that locked the screen.
	g_system->unlockScreen();
}

// Linear search by squared RGB distance over all 256 entries; ties go to the lowest index and an
// exact match stops the search.
uint8 GameplayOptionsMenu::nearestColour(uint32 r, uint32 g, uint32 b) const {
	uint32 best = 0xFFFFFFFF;
	uint8 bestIndex = 0;
	for (uint32 i = 0; i < 256; ++i) {
		const int dr = (int)_palette[i * 3] - (int)r, dg = (int)_palette[i * 3 + 1] - (int)g,
		          db = (int)_palette[i * 3 + 2] - (int)b;
		const uint32 d = (uint32)(dr * dr + dg * dg + db * db);
		if (d < best) {
			best = d;
			bestIndex = (uint8)i;
			if (d == 0)
				break;
		}
	}
	return bestIndex;
}

bool GameplayOptionsMenu::run(const Common::Array<uint8> &palette) {
	// Returns false only without an engine, when the menu picture cannot be read, or when the
	// engine should quit.
	if (!_engine)
		return false;
	// Assets load once per menu object; a missing object palette only warns, and a failed picture
	// read is tried again at the next run.
	if (!_assetsLoaded) {
		if (!loadMenuFramebuffer())
			return false;
		if (!loadObjectPalette())
			warning("Failed to load Velmora options menu palette from %s", "GRUMLETS.EXE");
		_assetsLoaded = true;
	}
	preparePalette(palette);
	// The preview is taken before the menu draws anything, so it shows the game screen.
	captureGameplayPreview();
	_engine->syncSoundSettings();
	_quitConfirmation = _gameLoaded = false;
	VelmoraCursor &cursor = _engine->cursor();
	cursor.enterInteractiveMode();
	cursor.updatePosition(g_system->getEventManager()->getMousePos());
	MusicPlayer &music = _engine->gameplayMusic();
	// The game music is remembered and stopped for the page; the test music plays from the same
	// archive.
	_musicWasPlaying = music.isPlaying();
	_testMusic.setArchive(music.archive());
	if (!_effectsArchive.empty())
		_testEffects.setArchive(_effectsArchive);
	if (_musicWasPlaying)
		music.stop();
	// Starts the test sounds at once when the audio test was left enabled.
	updateTestAudio();

	bool done = false;
	uint32 last = g_system->getMillis();
	while (!done && !_engine->shouldQuit()) {
		pollEvents(done);
		const uint32 now = g_system->getMillis();
		// Elapsed time is capped at 250 ms so a stall cannot fire a burst of slider repeats or
		// cursor steps.
		const uint32 elapsed = MIN<uint32>(now - last, 250);
		cursor.advance(elapsed);
		advanceHeldAction(elapsed);
		present();
		last = now;
		g_system->delayMillis(10);
	}
	stopTest();
	// Music resumes only when the page is left normally: not after a load, a quit, or an engine
	// request to leave the current flow.
	if (_musicWasPlaying && !_gameLoaded && !_engine->shouldQuit() && !_engine->leaveCurrentFlowRequested())
		music.resumeLastCue();
	_musicWasPlaying = false;
	cursor.updatePosition(g_system->getEventManager()->getMousePos());
	return !_engine->shouldQuit();
}

// The first repeat waits kFirstRepeatMs and later ones kNextRepeatMs; a long pass can run several
// repeats in one call. A repeat that changes nothing, at a limit or on a disabled slider, ends the
// hold.
void GameplayOptionsMenu::advanceHeldAction(uint32 elapsedMs) {
	if (_heldAction == kHitNone)
		return;
	_heldElapsedMs += elapsedMs;
	while (_heldAction != kHitNone && _heldElapsedMs >= _heldDelayMs) {
		_heldElapsedMs -= _heldDelayMs;
		_heldDelayMs = kNextRepeatMs;
		if (!applyVolumeHitAction(_heldAction)) {
			clearRepeat();
			return;
		}
		_engine->syncSoundSettingsFromGameState();
		updateTestAudio();
	}
}

void GameplayOptionsMenu::clearRepeat() {
	_heldAction = kHitNone;
	_heldElapsedMs = 0;
	_heldDelayMs = kFirstRepeatMs;
}

void GameplayOptionsMenu::stopTest() {
	// Clearing the flag in the state is what keeps updateTestAudio from starting the players
	// again.
	_engine->gameplayState().audioTestEnabled = false;
	_testMusic.stop();
	_testEffects.stop();
	_testSpeech.stop();
}

void GameplayOptionsMenu::updateTestAudio() {
	const GameplayState &state = _engine->gameplayState();
	if (!state.audioTestEnabled) {
		stopTest();
		return;
	}
	// The thousands digit of gameplayState picks the test sounds: gameplayState 9123 gives section
	// 9, music cue 12 and effect sample 15; section 7 has its own music cue and any other section
	// the defaults.
	const uint16 section = state.gameplayState / 1000;
	if (!state.musicEnabled) {
		_testMusic.stop();
	} else {
		// Players start only when not already playing, so repeated calls just set their volume.
		if (!_testMusic.isPlaying())
			_testMusic.playMusicCue(section == 9 ? 12 : (section == 7 ? 14 : 15), 100, true);
		_testMusic.setVolume(100, 0);
	}
	if (!state.sfxEnabled || _effectsArchive.empty()) {
		_testEffects.stop();
	} else {
		if (!_testEffects.isPlaying())
			_testEffects.playSample(section == 9 ? 15 : 2, 100, true);
		_testEffects.setVolume(100);
	}
	if (speechAudible(state) && _hasSpeechPreview) {
		if (!_testSpeech.isPlaying())
			_testSpeech.playSample(_speechPreviewSampleId, 100, true, nullptr, 0);
		_testSpeech.setVolume(100, 0);
	} else {
		_testSpeech.stop();
	}
}

/** Escape and the right button: leave the quit confirmation, else the page. */
void GameplayOptionsMenu::goBack(bool &done) {
	clearRepeat();
	if (_quitConfirmation)
		_quitConfirmation = false;
	else
		done = true;
}

void GameplayOptionsMenu::pollEvents(bool &done) {
	Common::EventManager *events = g_system->getEventManager();
	Common::Event event;
	while (events->pollEvent(event)) {
		switch (event.type) {
		case Common::EVENT_KEYDOWN: {
			const bool confirmKey =
			    event.kbd.keycode == Common::KEYCODE_RETURN || event.kbd.keycode == Common::KEYCODE_KP_ENTER;
			// Auto-repeated Return or Enter is ignored; only a fresh press counts.
			if (confirmKey && event.kbdRepeat)
				break;
			if (event.kbd.keycode == Common::KEYCODE_ESCAPE) {
				goBack(done);
			} else if (confirmKey) {
				clearRepeat();
				if (_quitConfirmation) {
					Engine::quitGame();
					done = true;
				}
			}
			break;
		}
		case Common::EVENT_MOUSEMOVE:
			_engine->cursor().updatePosition(event.mouse);
			break;
		case Common::EVENT_LBUTTONDOWN: {
			_engine->cursor().updatePosition(event.mouse);
			// Clicks are hit-tested at the cursor's position after the update, not at the raw
			// event coordinates.
			const Common::Point at = _engine->cursor().position();
			handleLeftClick((uint16)at.x, (uint16)at.y, done);
			break;
		}
		case Common::EVENT_LBUTTONUP:
			clearRepeat();
			break;
		case Common::EVENT_RBUTTONDOWN:
			goBack(done);
			break;
		// Ends the loop at once; later events stay queued.
		case Common::EVENT_QUIT:
		case Common::EVENT_RETURN_TO_LAUNCHER:
			done = true;
			return;
		default:
			break;
		}
	}
}

GameplayOptionsMenu::HitAction GameplayOptionsMenu::hitActionAt(uint16 x, uint16 y) const {
	// While the quit question is open only its two boxes answer.
	const HitBox *boxes = _quitConfirmation ? kQuitBoxes : kPageBoxes;
	const size_t count = _quitConfirmation ? ARRAYSIZE(kQuitBoxes) : ARRAYSIZE(kPageBoxes);
	const bool hasLanguages = _engine && !_engine->textTranslation().languages().empty();
	for (size_t i = 0; i < count; ++i) {
		const HitBox &b = boxes[i];
		// The language box is skipped when no language is offered, matching drawControls, which
		// only then draws it.
		if (b.action == kHitChangeLanguage && !hasLanguages)
			continue;
		if (x >= b.left && x <= b.right && y >= b.top && y <= b.bottom)
			return b.action;
	}
	return kHitNone;
}

void GameplayOptionsMenu::handleLeftClick(uint16 x, uint16 y, bool &done) {
	const HitAction a = hitActionAt(x, y);
	// Any click off an arrow ends a hold, including a click on empty space.
	if (!isSliderArrow(a))
		clearRepeat();
	GameplayState &state = _engine->gameplayState();
	switch (a) {
	case kHitSave:
		stopTest();
		_engine->saveGameDialog();
		break;
	case kHitLoad:
		stopTest();
		// A successful load ends the menu and keeps run from resuming the music.
		if (_engine->loadGameDialog()) {
			_gameLoaded = true;
			done = true;
		}
		break;
	case kHitQuit:
		stopTest();
		_quitConfirmation = true;
		break;
	case kHitPlay:
		stopTest();
		done = true;
		break;
	case kHitMusicToggle:
		state.musicEnabled = !state.musicEnabled;
		_engine->syncSoundSettingsFromGameState();
		updateTestAudio();
		break;
	case kHitSfxToggle:
		state.sfxEnabled = !state.sfxEnabled;
		_engine->syncSoundSettingsFromGameState();
		updateTestAudio();
		break;
	case kHitTestToggle:
		state.audioTestEnabled = !state.audioTestEnabled;
		updateTestAudio();
		break;
	case kHitTextOnly:
	case kHitSpeechOnly:
	case kHitSpeechAndText:
		state.speechTextMode = a == kHitTextOnly ? 2 : (a == kHitSpeechOnly ? 0 : 1);
		_engine->syncSoundSettingsFromGameState();
		updateTestAudio();
		break;
	case kHitChangeLanguage:
		_engine->cycleSubtitleLanguage();
		_languageChanged = true;
		break;
	case kHitQuitYes:
		stopTest();
		Engine::quitGame();
		done = true;
		break;
	case kHitQuitNo:
		_quitConfirmation = false;
		break;
	default:
		// An arrow press applies one step at once and starts a hold only if the value moved. Text
		// speed has no test sound, so only the three audio sliders refresh the test players.
		if (isSliderArrow(a) && applyVolumeHitAction(a)) {
			_heldAction = a;
			_heldElapsedMs = 0;
			_heldDelayMs = kFirstRepeatMs;
			_engine->syncSoundSettingsFromGameState();
			if (a < kHitTextSpeedDown)
				updateTestAudio();
		}
		break;
	}
}

// True only when a value actually moved, which advanceHeldAction uses to stop repeating. Music at
// 195 with up: 205 clips to 200, the value changes, true; the next press gives 210, clipped to
// 200, unchanged, false.
bool GameplayOptionsMenu::applyVolumeHitAction(HitAction action) {
	if (!isSliderArrow(action))
		return false;
	GameplayState &state = _engine->gameplayState();
	uint8 *field = nullptr;
	bool allowed = false;
	switch (action) {
	case kHitMusicDown:
	case kHitMusicUp:
		field = &state.musicVolume;
		allowed = state.musicEnabled;
		break;
	case kHitSfxDown:
	case kHitSfxUp:
		field = &state.sfxVolume;
		allowed = state.sfxEnabled;
		break;
	case kHitSpeechDown:
	case kHitSpeechUp:
		field = &state.speechVolume;
		allowed = speechAudible(state);
		break;
	default:
		// Text speed responds only in text-only mode.
		field = &state.textSpeed;
		allowed = state.speechTextMode == 2;
		break;
	}
	if (!allowed)
		return false;
	// The down arrows have even numbers, the up arrows odd ones.
	const bool up = (action - kHitMusicDown) % 2 == 1;
	const int next = CLIP<int>((int)*field + (up ? kSliderStep : -(int)kSliderStep), 0, kSliderMax);
	if (next == *field)
		return false;
	*field = (uint8)next;
	return true;
}

void GameplayOptionsMenu::composeScreen() {
	// Each frame is rebuilt from the stored picture, copying a 640-pixel window that starts at
	// kPictureXOffset of each picture row; without a picture the rows are black.
	for (uint32 y = 0; y < kPictureHeight; ++y) {
		uint8 *row = (uint8 *)_screen.getBasePtr(0, (int)y);
		if (_menuPicture.size() == kPictureBytes)
			memcpy(row, _menuPicture.data() + y * kPictureWidth + kPictureXOffset, 640);
		else
			memset(row, 0, 640);
	}
	if (_preview.getPixels())
		for (int y = 0; y < (int)kPreviewHeight; ++y)
			memcpy(_screen.getBasePtr(36, 36 + y), _preview.getBasePtr(0, y), kPreviewWidth);
	drawControls();
	// While asking to quit, the non-zero pixels of the Quit button area, x 36..126 and rows
	// 241..267, are shifted up by 9 palette indices, capped at 255.
	if (_quitConfirmation) {
		for (int y = 241; y <= 267; ++y) {
			uint8 *row = (uint8 *)_screen.getBasePtr(0, y);
			for (int x = 36; x <= 126; ++x)
				if (row[x] != 0)
					row[x] = (uint8)MIN(row[x] + 9, 255);
		}
		drawQuitConfirmation();
	}
}

void GameplayOptionsMenu::present() {
	composeScreen();
	// Palette and pixels are sent every frame; palette components are 6-bit.
	_paletteUploader.uploadFrom6Bit(_palette);
	g_system->copyRectToScreen(_screen.getPixels(), _screen.pitch, 0, 0, 640, 480);
	g_system->updateScreen();
}

void GameplayOptionsMenu::drawText(const char *text, int left, int y, uint8 colour) {
	VelmoraFont *font = _engine->font();
	// Text is drawn without shadow in a box 2 pixels wider than its measured width; an empty
	// string or a missing font draws nothing.
	if (!font || !font->isLoaded() || !text || !*text)
		return;
	font->shadowColor = 0;
	const Common::String s(text);
	font->drawString(&_screen, s, left, y, font->getStringWidth(s) + 2, colour);
}

void GameplayOptionsMenu::drawCentredText(const char *text, int centre, int y, uint8 colour) {
	VelmoraFont *font = _engine->font();
	if (!font || !text)
		return;
	// Uses the same +2 width as drawText, so a 40-pixel label centred on 81 starts at 81 - 21 =
	// 60.
	drawText(text, centre - (font->getStringWidth(Common::String(text)) + 2) / 2, y, colour);
}

void GameplayOptionsMenu::drawControls() {
	const VelmoraGameStrings &s = _engine->gameStrings();
	const GameplayState &state = _engine->gameplayState();
	drawCentredText(s.optionsSave, 81, 215, kColourOn);
	drawCentredText(s.optionsLoad, 174, 215, kColourOn);
	drawCentredText(s.optionsQuit, 81, 244, kColourOn);
	drawCentredText(s.optionsPlay, 174, 244, kColourOn);
	// The language button appears only when languages are offered: its art is copied from another
	// area of the menu picture (x 420, rows 241..267) to 82,314, then the label and the next
	// language's name are drawn.
	if (!_engine->textTranslation().languages().empty()) {
		if (_menuPicture.size() == kPictureBytes)
			for (int y = 0; y < 27; ++y)
				memcpy(_screen.getBasePtr(82, 314 + y), _menuPicture.data() + (241 + y) * kPictureWidth + 420, 91);
		drawCentredText(s.optionsChangeLanguage, 127, 286, kColourOn);
		drawCentredText(_engine->nextSubtitleLanguageName().c_str(), 127, 317, kColourOn);
	}
	drawText(state.musicEnabled ? s.optionsMusicOn : s.optionsMusicOff, 291, 32,
	         state.musicEnabled ? kColourOn : kColourOff);
	drawText(state.sfxEnabled ? s.optionsSfxOn : s.optionsSfxOff, 429, 32, state.sfxEnabled ? kColourOn : kColourOff);
	drawText(state.audioTestEnabled ? s.optionsTestOn : s.optionsTestOff, 544, 32,
	         state.audioTestEnabled ? 250 : kColourOff);

	drawStatusDot(272, 36, state.musicEnabled ? kColourOn : kColourDotOff);
	drawStatusDot(410, 36, state.sfxEnabled ? kColourOn : kColourDotOff);
	drawStatusDot(525, 36, state.audioTestEnabled ? 249 : kColourDotOff);
	drawStatusDot(272, 433, state.speechTextMode == 2 ? kColourOn : kColourDotOff);
	drawStatusDot(395, 433, state.speechTextMode == 0 ? kColourOn : kColourDotOff);
	drawStatusDot(518, 433, state.speechTextMode == 1 ? kColourOn : kColourDotOff);

	const Slider sliders[] = {
	    {s.optionsMusicVolume, 85, 117, 122, state.musicVolume, state.musicEnabled},
	    {s.optionsSfxVolume, 168, 200, 205, state.sfxVolume, state.sfxEnabled},
	    {s.optionsVoiceVolume, 251, 283, 288, state.speechVolume, speechAudible(state)},
	    {s.optionsTextSpeed, 334, 366, 371, state.textSpeed, state.speechTextMode == 2},
	};
	for (const Slider &slider : sliders) {
		drawCentredText(slider.label, 447, slider.labelY, slider.enabled ? kColourOn : kColourOff);
		// Values above 200 are drawn as a full bar.
		const uint8 value = MIN(slider.value, kSliderMax);
		// The bar is 7 rows of 200 pixels, one per unit of value: filled pixels take the on colour
		// when enabled and 238 when not; the rest take 233.
		for (int row = 0; row < 7; ++row) {
			uint8 *bar = (uint8 *)_screen.getBasePtr(348, slider.barTop + row);
			for (int i = 0; i < 200; ++i)
				bar[i] = i < value ? (slider.enabled ? kColourOn : 238) : 233;
		}
		// An arrow is lit when pressing it could change the value; only pixels in the two text
		// colours of the arrow art are swapped, whichever of them the picture starts with.
		const bool arrowActive[2] = {slider.enabled && value > 0, slider.enabled && value < kSliderMax};
		const int arrowLeft[2] = {314, 566};
		for (int side = 0; side < 2; ++side) {
			const uint8 from = arrowActive[side] ? kColourOff : kColourOn;
			const uint8 to = arrowActive[side] ? kColourOn : kColourOff;
			for (int y = 0; y < 16; ++y) {
				uint8 *row = (uint8 *)_screen.getBasePtr(arrowLeft[side], slider.arrowTop + y);
				for (int x = 0; x < 16; ++x)
					if (row[x] == from)
						row[x] = to;
			}
		}
	}
	drawText(s.optionsText, 291, 429, state.speechTextMode == 2 ? kColourOn : kColourOff);
	drawText(s.optionsVoice, 414, 429, state.speechTextMode == 0 ? kColourOn : kColourOff);
	drawText(s.optionsBoth, 537, 429, state.speechTextMode == 1 ? kColourOn : kColourOff);
}

// Recolours the pixels of the 11x11 cell that already use one of the picture's dot colours; if the
// picture has none there, it paints a filled disc from the row spans instead.
void GameplayOptionsMenu::drawStatusDot(int screenX, int y, uint8 colour) {
	bool changed = false;
	for (int r = 0; r < 11; ++r) {
		uint8 *row = (uint8 *)_screen.getBasePtr(screenX, y + r);
		for (int c = 0; c < 11; ++c) {
			if (row[c] == 234 || row[c] == 241 || row[c] == 249 || row[c] == 250) {
				row[c] = colour;
				changed = true;
			}
		}
	}
	if (changed)
		return;
	// Each pair is the first and last column filled in that row, giving a disc 11 pixels across.
	static const uint8 kDiscSpans[11][2] = {{5, 5}, {2, 8}, {1, 9}, {1, 9}, {1, 9}, {0, 10},
	                                        {1, 9}, {1, 9}, {1, 9}, {2, 8}, {5, 5}};
	for (int r = 0; r < 11; ++r) {
		uint8 *row = (uint8 *)_screen.getBasePtr(screenX, y + r);
		for (int c = kDiscSpans[r][0]; c <= kDiscSpans[r][1]; ++c)
			row[c] = colour;
	}
}

void GameplayOptionsMenu::drawQuitConfirmation() {
	const VelmoraGameStrings &s = _engine->gameStrings();
	drawCentredText(s.optionsQuitPrompt, 127, 360, kColourOn);
	// Draws two 27x27 frames at x 100 and 129, rows 392..418, around the kQuitBoxes hit areas: top
	// and left edges in colour 240, bottom and right edges in 234.
	for (const int left : {100, 129}) {
		for (int x = 0; x < 27; ++x) {
			*(uint8 *)_screen.getBasePtr(left + x, 392) = kColourOff;
			*(uint8 *)_screen.getBasePtr(left + x, 418) = x == 0 ? kColourOff : kColourDotOff;
		}
		for (int y = 393; y <= 417; ++y) {
			*(uint8 *)_screen.getBasePtr(left, y) = kColourOff;
			*(uint8 *)_screen.getBasePtr(left + 26, y) = kColourDotOff;
		}
	}
	drawCentredText(s.optionsQuitYes, 113, 396, kColourOn);
	drawCentredText(s.optionsQuitNo, 142, 396, kColourOn);
}

} // namespace Velmora
