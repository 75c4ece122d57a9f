// The options menu's three settings panels (display, text and music, volume)
// and the start-up readers of the settings they store.

#include "brimlock.h"

#include "common/config-manager.h"
#include "common/util.h"

#include "gfx/screen.h"
#include "menu/menu_common.h"
#include "resources/animation_resource.h"
#include "resources/resource_manager.h"
#include "sound/audio_slots.h"
#include "sound/midi_player.h"
#include "sound/sound_resources.h"
#include "sound/talkie.h"

namespace Brimlock {

namespace {

// Standby time is kept in ticks. For example, 5 minutes is 30000 ticks.
const int32 kTicksPerMinute = 6000;
const int16 kMaxStandbyMinutes = 99;
const int16 kMaxAnimationSpeed = 400;
const int16 kSoundResourceType = 12;
const int16 kMidiResourceType = 13;
const int16 kSpeechResourceType = 16;

// The eleven marker positions, fastest value first. The index comes from speedIndexFor, and
// closeDisplaySettingsMenu writes the value back.
const int16 kAnimationSpeedSteps[] = {400, 300, 250, 200, 150, 100, 84, 67, 50, 25, 0};
const int16 kSpeedStepCount = 11;

// Index 5 is the scrolling switch, 6 and 8 lower and raise the minutes shown in 7, 9 to 19 are the
// eleven speed markers, 20 and 21 are OK and Cancel, and 22 to 24 jump the speed index to 0, 5 and
// 10.
const MenuRect kDisplaySettingsRects[] = {
	{98, 12, 413, 38},    {109, 72, 323, 96},   {109, 130, 323, 154}, {109, 188, 323, 212}, {95, 241, 99, 245},
	{369, 58, 414, 111},  {356, 130, 376, 154}, {376, 130, 400, 154}, {400, 130, 419, 154}, {165, 260, 179, 281},
	{180, 260, 194, 281}, {195, 260, 209, 281}, {210, 260, 224, 281}, {225, 260, 239, 281}, {240, 260, 254, 281},
	{255, 260, 269, 281}, {270, 260, 284, 281}, {285, 260, 299, 281}, {300, 260, 314, 281}, {315, 260, 329, 281},
	{90, 301, 181, 329},  {320, 301, 411, 329}, {163, 239, 181, 256}, {238, 239, 256, 256}, {313, 239, 338, 256}};
const int kDisplaySettingsRectCount = 25;
// Label i goes to rectangle kDisplayLabelRows[i]: the title, the three setting rows, then OK and
// Cancel.
const int kDisplayLabelRows[] = {0, 1, 2, 3, 20, 21};
const int kDisplayMinutesRow = 7, kDisplayFirstSpeedRow = 9, kDisplayOkRow = 20;

// Index 4 to 6 are the speech boxes, 7 and 8 auto-end off and on, 9 and 10 MIDI and digital music,
// and 11 and 12 OK and Cancel.
const MenuRect kTextMusicRects[] = {{98, 13, 414, 39},   {90, 134, 243, 155},  {90, 191, 243, 212},
                                    {90, 249, 243, 270}, {268, 134, 299, 156}, {324, 134, 355, 156},
                                    {381, 134, 412, 156}, {296, 191, 327, 213}, {353, 191, 384, 213},
                                    {296, 249, 327, 271}, {353, 249, 384, 271}, {93, 301, 163, 331},
                                    {349, 302, 419, 332}};
const int kTextMusicRectCount = 13;
const int kTextMusicLabelRows[] = {0, 1, 2, 3, 11, 12};
const int kTextMusicFirstBox = 4, kTextMusicOkRow = 11, kTextMusicCancelRow = 12;
/** The speech modes in the order of their boxes, left to right. */
const int16 kSpeechModeOrder[] = {0, 2, 1};

// Index 1 and 2 are OK and Cancel, and 3 to 5 are the three channel rows that the selection
// highlights.
const MenuRect kVolumeRects[] = {{98, 13, 413, 38},   {93, 300, 164, 329},  {349, 301, 421, 330},
                                 {92, 119, 389, 140}, {92, 177, 389, 198}, {92, 234, 389, 255}};
const int kVolumeLabelRows[] = {0, 1, 2, 3, 4, 5};
// A bar click sets 5 per 15 pixels from kVolumeBarX. For example, x = 77 + 47 gives 47 / 15 = 3,
// so the level is 15, and the right end, 391, gives 20 steps, so 100.
const int16 kVolumeBarX = 77, kVolumeBarLastX = 391, kVolumeBarStep = 15, kVolumeBarHeight = 21;
const int16 kVolumeBarY[] = {143, 201, 258};
const MenuRect kVolumeSwitchRects[] = {{394, 116, 431, 164}, {394, 174, 431, 222}, {394, 232, 431, 279}};
// The bar element is base + level / 5. For example, music at 50 draws element 32, and a level of 0
// draws no bar.
const int16 kVolumeBarElementBase[] = {2, 22, 42};
const int16 kVolumeSwitchOn = 2, kVolumeSwitchOff = 63;
const Audio::Mixer::SoundType kVolumeSoundTypes[] = {Audio::Mixer::kSFXSoundType, Audio::Mixer::kMusicSoundType,
                                                     Audio::Mixer::kSpeechSoundType};
const char *const kVolumeKeys[] = {"sfx_volume", "music_volume", "speech_volume"};
const char *const kMuteKeys[] = {"sfx_mute", "music_mute", "speech_mute"};

// An absent key counts as false.
bool configFlag(const char *key) {
	return ConfMan.hasKey(key) && ConfMan.getBool(key);
}

void drawElementIfPresent(Screen *screen, AnimationResource *panel, int16 element, int16 x, int16 y) {
	// Panels with fewer elements simply skip the missing ones.
	if ((int)panel->_elements.size() > element)
		screen->drawAnimationElement(panel, element, x, y, 0);
}

// Returns the first step the speed reaches, which rounds down to a listed value. For example, 220
// gives index 3 (200), and anything below 25 gives the last index (0).
int16 speedIndexFor(int16 speed) {
	for (int16 i = 0; i < kSpeedStepCount - 1; i++)
		if (speed >= kAnimationSpeedSteps[i])
			return i;
	return kSpeedStepCount - 1;
}

bool isPlusKey(int key) {
	// The arrow keys double as plus and minus.
	return key == kKeyPlus || key == kKeyKeypadPlus || key == kKeyRight;
}

bool isMinusKey(int key) {
	return key == kKeyMinus || key == kKeyKeypadMinus || key == kKeyLeft;
}

} // namespace

// ---- start-up readers ----

void BrimlockEngine::loadDisplaySettings() {
	// Only keys that are present override the current values, and stored values are clamped to
	// each setting's range.
	if (ConfMan.hasKey("scrolling"))
		_scrolling = ConfMan.getBool("scrolling");
	if (ConfMan.hasKey("standby_minutes"))
		_standbyTicks = CLIP<int>(ConfMan.getInt("standby_minutes"), 0, kMaxStandbyMinutes) * kTicksPerMinute;
	if (ConfMan.hasKey("animation_speed"))
		_animationSpeed = (int16)CLIP<int>(ConfMan.getInt("animation_speed"), 0, kMaxAnimationSpeed);
}

void BrimlockEngine::loadTextMusicSettings() {
	if (ConfMan.hasKey("dialog_auto_end"))
		_dialogAutoEnd = ConfMan.getBool("dialog_auto_end");
	// With no stored key, digital music is used.
	_digitalMusic = !configFlag("midi_music");
}

void BrimlockEngine::drawSettingsPanel(MenuPanel panelIndex, int16 x, int16 y, const MenuRect *rects,
                                       const int *rows, const Common::Array<Common::String> &labels) {
	AnimationResource *panel = getMenuPanel(panelIndex);
	drawElementIfPresent(_screen, panel, 0, x, y);
	setFontColors(_menuFontIndex, 156, 156);
	setActiveFont(_menuFontIndex);
	for (uint i = 0; i < labels.size(); i++) {
		const MenuRect &r = rects[rows[i]];
		drawTextEx(x + r.x1, x + r.x2, y + r.y1, y + r.y2, labels[i]);
	}
}

// ---- display settings ----

void BrimlockEngine::loadDisplaySettingsMenu() {
	// The menu works on copies of the live settings. Only closeDisplaySettingsMenu(true) writes
	// them back. Minutes are rounded down from ticks.
	_menuIndex = kMenuDisplaySettings;
	_displayMenuSelection = 0;
	_displayMenuScrolling = _scrolling;
	_displayMenuStandbyMinutes = (int16)(_standbyTicks / kTicksPerMinute);
	_displayMenuSpeedIndex = speedIndexFor(_animationSpeed);
	_displayMenuLabels.clear();
	for (const char *key : {"M_GFX", "M_SCROL", "M_SSAVE", "M_SPEED", "OK", "CANCEL"})
		_displayMenuLabels.push_back(getGlobalText(key));
}

void BrimlockEngine::updateDisplaySettingsMenu(int16 x, int16 y) {
	drawSettingsPanel(kMenuDisplaySettings, x, y, kDisplaySettingsRects, kDisplayLabelRows, _displayMenuLabels);
	AnimationResource *panel = getMenuPanel(kMenuDisplaySettings);
	const MenuRect &minutes = kDisplaySettingsRects[kDisplayMinutesRow];
	drawTextEx(x + minutes.x1, x + minutes.x2, y + minutes.y1, y + minutes.y2,
	           Common::String::format("%02d", _displayMenuStandbyMinutes));
	// Elements 3 and 4 are the scrolling switch off and on, drawn at the corner of rectangle 5.
	drawElementIfPresent(_screen, panel, _displayMenuScrolling ? 4 : 3, x + 369, y + 58);
	// Selections 0 to 2 are the setting rows, highlighted at rectangle selection + 1. Selections 3
	// and 4 are OK and Cancel at rectangles 20 and 21.
	if (_displayMenuSelection >= 3) {
		const MenuRect &r = kDisplaySettingsRects[kDisplayOkRow + _displayMenuSelection - 3];
		drawButtonHighlight(_screen, panel, x + r.x1, x + r.x2, y + r.y1 + 2);
	} else {
		const MenuRect &r = kDisplaySettingsRects[_displayMenuSelection + 1];
		drawElementIfPresent(_screen, panel, 1, x + r.x1, y + r.y1);
	}
	const MenuRect &marker = kDisplaySettingsRects[kDisplayFirstSpeedRow + _displayMenuSpeedIndex];
	drawElementIfPresent(_screen, panel, 2, x + marker.x1, y + marker.y1);
}

// Delta is ignored for scrolling, which just toggles. Minutes clamp to 0 to 99 and the speed index
// to 0 to 10, so +1 moves toward the slower values at the end of the table.
void BrimlockEngine::changeDisplaySetting(int16 delta) {
	switch (_displayMenuSelection) {
	case 0:
		_displayMenuScrolling = !_displayMenuScrolling;
		break;
	case 1:
		_displayMenuStandbyMinutes = (int16)CLIP<int>(_displayMenuStandbyMinutes + delta, 0, kMaxStandbyMinutes);
		break;
	case 2:
		_displayMenuSpeedIndex = (int16)CLIP<int>(_displayMenuSpeedIndex + delta, 0, kSpeedStepCount - 1);
		break;
	default:
		break;
	}
}

void BrimlockEngine::handleDisplaySettingsInput() {
	int keyCode, buttons;
	getInputStatus(keyCode, buttons);
	if (buttons & kLeftButton) {
		inpMouseSetWaitRelease(true);
		const int row = findMenuRect(kDisplaySettingsRects, kDisplaySettingsRectCount, _mouseX - kPanelX,
		                             _mouseY - kPanelY);
		if (row == 5) {
			_displayMenuSelection = 0;
			changeDisplaySetting(1);
		} else if (row == 6 || row == 8) {
			_displayMenuSelection = 1;
			changeDisplaySetting(row == 6 ? -1 : 1);
		} else if (row >= kDisplayFirstSpeedRow && row < kDisplayFirstSpeedRow + kSpeedStepCount) {
			_displayMenuSelection = 2;
			_displayMenuSpeedIndex = (int16)(row - kDisplayFirstSpeedRow);
		} else if (row == 20) {
			closeDisplaySettingsMenu(true);
		} else if (row == 21) {
			_menuIndex = kMenuOptions;
		} else if (row >= 22) {
			_displayMenuSelection = 2;
			// Rows 22, 23 and 24 jump the marker to index 0, 5 and 10.
			_displayMenuSpeedIndex = (int16)((row - 22) * 5);
		}
		return;
	}
	if (buttons & kRightButton) {
		inpMouseSetWaitRelease(true);
		_menuIndex = kMenuOptions;
		return;
	}
	if (!keyCode)
		return;
	inpKeybSetWaitRelease(true);
	int8 &selection = _displayMenuSelection;
	// On the buttons, plus and minus move between OK (3) and Cancel (4) instead of changing a
	// value.
	if (isPlusKey(keyCode)) {
		if (selection == 3)
			selection = 4;
		else
			changeDisplaySetting(1);
	} else if (isMinusKey(keyCode)) {
		if (selection == 4)
			selection = 3;
		else
			changeDisplaySetting(-1);
	} else if (keyCode == kKeyHome) {
		selection = 0;
	} else if (keyCode == kKeyEnd) {
		selection = 2;
	} else if (keyCode == kKeyDown) {
		// Down wraps from either button back to the first row. Up from the first row goes to OK,
		// and up from a button goes to the last setting row.
		selection = selection >= 3 ? 0 : selection + 1;
	} else if (keyCode == kKeyUp) {
		selection = selection >= 3 ? 2 : (selection == 0 ? 3 : selection - 1);
	} else if (keyCode == kKeySpace) {
		if (selection == 0)
			changeDisplaySetting(1);
		else if (selection >= 3)
			closeDisplaySettingsMenu(selection == 3);
	} else if (keyCode == kKeyReturn || keyCode == kKeyEnter) {
		// Return applies from every selection except Cancel.
		closeDisplaySettingsMenu(selection != 4);
	} else if (keyCode == kKeyEscape) {
		_menuIndex = kMenuOptions;
	}
}

void BrimlockEngine::closeDisplaySettingsMenu(bool apply) {
	if (apply) {
		_scrolling = _displayMenuScrolling;
		// The minutes are stored as ticks for play and as minutes in the config.
		_standbyTicks = _displayMenuStandbyMinutes * kTicksPerMinute;
		_animationSpeed = kAnimationSpeedSteps[_displayMenuSpeedIndex];
		ConfMan.setBool("scrolling", _scrolling);
		ConfMan.setInt("standby_minutes", _displayMenuStandbyMinutes);
		ConfMan.setInt("animation_speed", _animationSpeed);
	}
	_menuIndex = kMenuOptions;
}

// ---- text and music ----

void BrimlockEngine::loadTextMusicMenu() {
	_menuIndex = kMenuTextMusic;
	_textMusicMenuSelection = 0;
	// Mode 0 is muted speech, 1 is no subtitles, and 2 is both. The boxes show them in the order
	// 0, 2, 1.
	_textMusicMenuSpeechMode = _speechMuted ? 0 : (_noSubtitles ? 1 : 2);
	_textMusicMenuAutoEnd = _dialogAutoEnd;
	_textMusicMenuDigitalMusic = _digitalMusic;
	_textMusicMenuLabels.clear();
	for (const char *key : {"M_DOPT", "M_DIALS", "M_CDIAL", "M_MUSIC", "OK", "CANCEL"})
		_textMusicMenuLabels.push_back(getGlobalText(key));
}

void BrimlockEngine::updateTextMusicMenu(int16 x, int16 y) {
	drawSettingsPanel(kMenuTextMusic, x, y, kTextMusicRects, kTextMusicLabelRows, _textMusicMenuLabels);
	AnimationResource *panel = getMenuPanel(kMenuTextMusic);
	// The order matches rectangles 4 to 10, left to right and row by row.
	const bool chosen[] = {_textMusicMenuSpeechMode == 0, _textMusicMenuSpeechMode == 2,
	                       _textMusicMenuSpeechMode == 1, !_textMusicMenuAutoEnd,
	                       _textMusicMenuAutoEnd,         !_textMusicMenuDigitalMusic,
	                       _textMusicMenuDigitalMusic};
	for (int i = 0; i < 7; i++) {
		const MenuRect &r = kTextMusicRects[kTextMusicFirstBox + i];
		if (chosen[i])
			drawElementIfPresent(_screen, panel, 2, x + r.x1, y + r.y1);
		else
			_screen->drawTransparentRect(x + r.x1, y + r.y1, x + r.x2, y + r.y2);
	}
	const MenuRect &r = kTextMusicRects[_textMusicMenuSelection + 1];
	drawElementIfPresent(_screen, panel, 1, x + r.x1, y + r.y1);
}

void BrimlockEngine::changeTextMusicSetting(int16 delta) {
	switch (_textMusicMenuSelection) {
	case 0: {
		// Finds the current mode's box position, landing on the last position if it is not found.
		// It then steps with wraparound. For example, mode 2 (position 1) with delta -1 goes to
		// position 0, which is mode 0.
		int position = 0;
		while (position < 2 && kSpeechModeOrder[position] != _textMusicMenuSpeechMode)
			position++;
		position = ((position + delta) % 3 + 3) % 3;
		_textMusicMenuSpeechMode = kSpeechModeOrder[position];
		break;
	}
	case 1:
		_textMusicMenuAutoEnd = !_textMusicMenuAutoEnd;
		break;
	case 2:
		_textMusicMenuDigitalMusic = !_textMusicMenuDigitalMusic;
		break;
	default:
		break;
	}
}

void BrimlockEngine::handleTextMusicInput() {
	int keyCode, buttons;
	getInputStatus(keyCode, buttons);
	if (buttons & kLeftButton) {
		inpMouseSetWaitRelease(true);
		const int row = findMenuRect(kTextMusicRects, kTextMusicRectCount, _mouseX - kPanelX, _mouseY - kPanelY);
		if (row >= 4 && row <= 6) {
			_textMusicMenuSelection = 0;
			_textMusicMenuSpeechMode = kSpeechModeOrder[row - 4];
		} else if (row == 7 || row == 8) {
			_textMusicMenuSelection = 1;
			_textMusicMenuAutoEnd = row == 8;
		} else if (row == 9 || row == 10) {
			_textMusicMenuSelection = 2;
			_textMusicMenuDigitalMusic = row == 10;
		} else if (row == kTextMusicOkRow || row == kTextMusicCancelRow) {
			closeTextMusicMenu(row == kTextMusicOkRow);
		}
		return;
	}
	if (buttons & kRightButton) {
		inpMouseSetWaitRelease(true);
		closeTextMusicMenu(false);
		return;
	}
	if (!keyCode)
		return;
	inpKeybSetWaitRelease(true);
	switch (keyCode) {
	case kKeyUp:
		// Adding 2 modulo 3 steps up one row with wraparound, so it is never negative.
		_textMusicMenuSelection = (int8)((_textMusicMenuSelection + 2) % 3);
		break;
	case kKeyDown:
		_textMusicMenuSelection = (int8)((_textMusicMenuSelection + 1) % 3);
		break;
	case kKeyLeft:
		changeTextMusicSetting(-1);
		break;
	case kKeyRight:
	case kKeySpace:
		changeTextMusicSetting(1);
		break;
	case kKeyHome:
		_textMusicMenuSelection = 0;
		break;
	case kKeyEnd:
		_textMusicMenuSelection = 2;
		break;
	case kKeyEscape:
		closeTextMusicMenu(false);
		break;
	case kKeyReturn:
	case kKeyEnter:
		closeTextMusicMenu(true);
		break;
	default:
		break;
	}
}

void BrimlockEngine::closeTextMusicMenu(bool apply) {
	if (apply) {
		// Mode 1 turns subtitles off and mode 0 mutes speech. syncSoundSettings then applies these
		// keys.
		ConfMan.setBool("subtitles", _textMusicMenuSpeechMode != 1);
		ConfMan.setBool("speech_mute", _textMusicMenuSpeechMode == 0);
		ConfMan.setBool("dialog_auto_end", _textMusicMenuAutoEnd);
		ConfMan.setBool("midi_music", !_textMusicMenuDigitalMusic);
		_dialogAutoEnd = _textMusicMenuAutoEnd;
		syncSoundSettings();
		// The music player only switches type when the choice actually changed.
		if (_textMusicMenuDigitalMusic != _digitalMusic) {
			if (_musicSlots)
				_musicSlots->switchMusicType(_textMusicMenuDigitalMusic);
			_digitalMusic = _textMusicMenuDigitalMusic;
		}
	}
	_menuIndex = kMenuOptions;
}

// ---- volumes ----

void BrimlockEngine::loadVolumeMenu() {
	_menuIndex = kMenuVolume;
	_volumeMenuSelection = 0;
	for (int i = 0; i < 3; i++) {
		// The host's own default counts as the volume the player hears.
		const int volume = ConfMan.getInt(kVolumeKeys[i]);
		// Converts the 0 to 256 config scale to a percentage rounded to the nearest 5. For
		// example, 200 gives 78, which becomes 80, and 192 gives 75.
		_volumeMenuLevels[i] = (int16)CLIP((volume * 100 / 256 + 2) / 5 * 5, 0, 100);
	}
	_volumeMenuEnabled[0] = !configFlag("sfx_mute");
	_volumeMenuEnabled[1] = !configFlag("music_mute");
	// Speech reads the live muted flag instead of the config key.
	_volumeMenuEnabled[2] = !_speechMuted;
	_volumeMenuLabels.clear();
	for (const char *key : {"VOLOPT", "OK", "CANCEL", "SMPVOL", "MUSVOL", "VOXVOL"})
		_volumeMenuLabels.push_back(getGlobalText(key));
	startVolumeTestSounds();
}

void BrimlockEngine::startVolumeTestSounds() {
	// Pauses the game's own sounds and voices, then loads three test sounds into the cache. It
	// loops them through the mixer under each channel's sound type, except MIDI music, which goes
	// to the MIDI player. The cache slots stay loaded until stopVolumeTestSounds unloads them.
	if (_musicSlots)
		_musicSlots->suspendMusics();
	if (_soundSlots)
		_soundSlots->suspendSounds();
	if (_talkie)
		_talkie->setVoicesMuted(true);
	int16 *slots = _volumeTestCacheSlots;
	slots[0] = _resourceManager->load<SoundResource>("SOUNDTST", 2, kSoundResourceType);
	if (_digitalMusic) {
		slots[1] = _resourceManager->load<SoundResource>("SOUNDTST", 1, kSoundResourceType);
	} else {
		slots[1] = _resourceManager->load<MidiResource>("SOUNDTST", 0, kMidiResourceType);
		if (_midiPlayer)
			_midiPlayer->playMusic(_resourceManager->get<MidiResource>(slots[1]), 100, true);
	}
	slots[2] = _resourceManager->load<SoundResource>(makeLanguageString("F_M06R01"), 21, kSpeechResourceType);
	for (int i = 0; i < 3; i++) {
		if (!_mixer || (i == 1 && !_digitalMusic))
			continue;
		const SoundResource *sound = _resourceManager->get<SoundResource>(slots[i]);
		if (Audio::AudioStream *stream = sound->createLoopingAudioStream(0))
			_mixer->playStream(kVolumeSoundTypes[i], &_volumeTestHandles[i], stream, -1, 255, 0);
	}
	// Applies the menu's current levels straight away, so the test sounds start at the values
	// shown.
	applyVolumeSettings();
}

void BrimlockEngine::applyVolumeSettings() {
	if (!_mixer)
		return;
	// Levels and switches reach the mixer at once, before any confirmation. The global mute still
	// silences everything. For example, 50 percent becomes 128.
	const bool mute = configFlag("mute");
	for (int i = 0; i < 3; i++) {
		_mixer->setVolumeForSoundType(kVolumeSoundTypes[i], _volumeMenuLevels[i] * 256 / 100);
		_mixer->muteSoundType(kVolumeSoundTypes[i], mute || !_volumeMenuEnabled[i]);
	}
}

void BrimlockEngine::stopVolumeTestSounds() {
	// Undoes startVolumeTestSounds step by step. The slots are set back to -1.
	if (_mixer)
		for (Audio::SoundHandle &handle : _volumeTestHandles)
			_mixer->stopHandle(handle);
	if (!_digitalMusic && _midiPlayer)
		_midiPlayer->stopMusic();
	for (int16 &slot : _volumeTestCacheSlots) {
		_resourceManager->unload(slot);
		slot = -1;
	}
	if (_soundSlots)
		_soundSlots->resumeSounds();
	if (_musicSlots)
		_musicSlots->resumeMusics();
	if (_talkie)
		_talkie->setVoicesMuted(false);
}

void BrimlockEngine::updateVolumeMenu(int16 x, int16 y) {
	drawSettingsPanel(kMenuVolume, x, y, kVolumeRects, kVolumeLabelRows, _volumeMenuLabels);
	AnimationResource *panel = getMenuPanel(kMenuVolume);
	for (int i = 0; i < 3; i++) {
		const int16 steps = (int16)(_volumeMenuLevels[i] / 5);
		if (steps > 0)
			drawElementIfPresent(_screen, panel, (int16)(steps + kVolumeBarElementBase[i]), x + kVolumeBarX,
			                     y + kVolumeBarY[i]);
		const MenuRect &s = kVolumeSwitchRects[i];
		drawElementIfPresent(_screen, panel, _volumeMenuEnabled[i] ? kVolumeSwitchOn : kVolumeSwitchOff, x + s.x1,
		                     y + s.y1);
	}
	const MenuRect &r = kVolumeRects[_volumeMenuSelection + 3];
	drawElementIfPresent(_screen, panel, 1, x + r.x1, y + r.y1);
}

void BrimlockEngine::handleVolumeInput() {
	int keyCode, buttons;
	getInputStatus(keyCode, buttons);
	int8 &selection = _volumeMenuSelection;
	if (buttons & kLeftButton) {
		inpMouseSetWaitRelease(true);
		const int16 mx = _mouseX - kPanelX, my = _mouseY - kPanelY;
		// OK and Cancel are checked first. After that, a click on any other panel rectangle (the
		// title or a label row) does nothing.
		if (kVolumeRects[1].contains(mx, my) || kVolumeRects[2].contains(mx, my)) {
			closeVolumeMenu(kVolumeRects[1].contains(mx, my));
			return;
		}
		if (findMenuRect(kVolumeRects, 6, mx, my) >= 0)
			return;
		const int channel = findMenuRect(kVolumeSwitchRects, 3, mx, my);
		if (channel >= 0) {
			selection = (int8)channel;
			_volumeMenuEnabled[channel] = !_volumeMenuEnabled[channel];
			applyVolumeSettings();
			return;
		}
		// Outside the switches, only the bar area counts. Setting a level also switches that
		// channel on.
		if (mx < kVolumeBarX || mx > kVolumeBarLastX)
			return;
		for (int i = 0; i < 3; i++) {
			if (my >= kVolumeBarY[i] && my <= kVolumeBarY[i] + kVolumeBarHeight) {
				_volumeMenuLevels[i] = (int16)CLIP((mx - kVolumeBarX) / kVolumeBarStep * 5, 0, 100);
				_volumeMenuEnabled[i] = true;
				selection = (int8)i;
				applyVolumeSettings();
				return;
			}
		}
		return;
	}
	if (buttons & kRightButton) {
		inpMouseSetWaitRelease(true);
		closeVolumeMenu(false);
		return;
	}
	if (!keyCode)
		return;
	inpKeybSetWaitRelease(true);
	// Keys act on the selected channel. Any level change switches the channel back on.
	int16 &level = _volumeMenuLevels[selection];
	if (isPlusKey(keyCode) || isMinusKey(keyCode) || keyCode == kKeyHome || keyCode == kKeyEnd) {
		if (keyCode == kKeyHome)
			level = 0;
		else if (keyCode == kKeyEnd)
			level = 100;
		else
			level = (int16)CLIP(level + (isPlusKey(keyCode) ? 5 : -5), 0, 100);
		_volumeMenuEnabled[selection] = true;
		applyVolumeSettings();
	} else if (keyCode == kKeyUp) {
		selection = (int8)((selection + 2) % 3);
	} else if (keyCode == kKeyDown) {
		selection = (int8)((selection + 1) % 3);
	} else if (keyCode == kKeySpace) {
		_volumeMenuEnabled[selection] = !_volumeMenuEnabled[selection];
		applyVolumeSettings();
	} else if (keyCode == kKeyReturn || keyCode == kKeyEnter) {
		closeVolumeMenu(true);
	} else if (keyCode == kKeyEscape) {
		closeVolumeMenu(false);
	}
}

void BrimlockEngine::closeVolumeMenu(bool apply) {
	if (apply) {
		for (int i = 0; i < 3; i++) {
			// Levels are stored on the config's 0 to 256 scale, and mute flags as the opposite of
			// the switches.
			ConfMan.setInt(kVolumeKeys[i], _volumeMenuLevels[i] * 256 / 100);
			ConfMan.setBool(kMuteKeys[i], !_volumeMenuEnabled[i]);
		}
	}
	// The test sounds are stopped first. syncSoundSettings then runs with the config as just
	// written, or untouched on cancel.
	stopVolumeTestSounds();
	syncSoundSettings();
	_menuIndex = kMenuOptions;
}

} // namespace Brimlock
