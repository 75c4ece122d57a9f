// The display, text-and-music and volume panels, driven headless with scripted input.

#include "menu_fixture.h"

#include "audio/mixer.h"

using namespace BrimlockTest;

namespace {

const int kHome = 278, kEnd = 279, kLeft = 276, kSpace = 32, kPlus = 43;

/** Screen position of a point given in menu coordinates. */
int16 sx(int x) {
	return (int16)(67 + x);
}
int16 sy(int y) {
	return (int16)(77 + y);
}

class SettingsFixture : public MenuFixture {
protected:
	void openOptions() {
		ConfMan.setBool("original_menus", true);
		engine->loadOptionsMenu(false);
	}
};

} // namespace

TEST_F(SettingsFixture, StartupReadersClampAndKeepDefaults) {
	struct Case {
		const char *minutes;
		const char *speed;
		int32 ticks;
		int16 animationSpeed;
	} cases[] = {{nullptr, nullptr, 6000, 100}, {"150", "900", 99 * 6000, 400}, {"0", "-5", 0, 0}, {"7", "84", 42000, 84}};
	for (const Case &c : cases) {
		engine->_standbyTicks = 6000;
		engine->_animationSpeed = 100;
		ConfMan.removeKey("standby_minutes", ConfMan.getActiveDomainName());
		ConfMan.removeKey("animation_speed", ConfMan.getActiveDomainName());
		if (c.minutes)
			ConfMan.set("standby_minutes", c.minutes);
		if (c.speed)
			ConfMan.set("animation_speed", c.speed);
		engine->loadDisplaySettings();
		EXPECT_EQ(engine->_standbyTicks, c.ticks) << (c.minutes ? c.minutes : "none");
		EXPECT_EQ(engine->_animationSpeed, c.animationSpeed) << (c.speed ? c.speed : "none");
	}
	ConfMan.setBool("midi_music", true);
	ConfMan.setBool("dialog_auto_end", true);
	engine->loadTextMusicSettings();
	EXPECT_FALSE(engine->_digitalMusic);
	EXPECT_TRUE(engine->_dialogAutoEnd);
}

TEST_F(SettingsFixture, DisplayPanelEditsAndStoresOnOk) {
	engine->_animationSpeed = 90;
	engine->_standbyTicks = 3 * 6000;
	openOptions();
	frame(0, 1, sx(200), sy(200)); // the display item: always the game's panel
	ASSERT_EQ(engine->_menuIndex, 11);
	EXPECT_EQ(engine->_displayMenuSpeedIndex, 6);
	EXPECT_EQ(engine->_displayMenuStandbyMinutes, 3);

	// Keys move through the rows and the buttons; the values change only on their own rows.
	struct Step {
		int key;
		int8 selection;
		int16 minutes;
		int16 speedIndex;
	} steps[] = {{kDown, 1, 3, 6},  {kPlus, 1, 4, 6}, {kLeft, 1, 3, 6},  {kEnd, 2, 3, 6},  {kLeft, 2, 3, 5},
	             {kDown, 3, 3, 5},  {kRight, 4, 3, 5}, {kLeft, 3, 3, 5}, {kUp, 2, 3, 5},   {kHome, 0, 3, 5},
	             {kUp, 3, 3, 5}};
	for (const Step &s : steps) {
		frame(s.key);
		EXPECT_EQ(engine->_displayMenuSelection, s.selection) << s.key;
		EXPECT_EQ(engine->_displayMenuStandbyMinutes, s.minutes) << s.key;
		EXPECT_EQ(engine->_displayMenuSpeedIndex, s.speedIndex) << s.key;
	}
	// Clicks: the scrolling switch, minus down to the floor, a bar step, a shortcut.
	frame(0, 1, sx(390), sy(80));
	EXPECT_FALSE(engine->_displayMenuScrolling);
	for (int i = 0; i < 5; i++)
		frame(0, 1, sx(360), sy(140));
	EXPECT_EQ(engine->_displayMenuStandbyMinutes, 0);
	frame(0, 1, sx(165 + 15 * 10), sy(270));
	EXPECT_EQ(engine->_displayMenuSpeedIndex, 10);
	frame(0, 1, sx(240), sy(245)); // speed step 5 shortcut
	EXPECT_EQ(engine->_displayMenuSpeedIndex, 5);
	frame(0, 1, sx(170), sy(270));
	EXPECT_EQ(engine->_displayMenuSpeedIndex, 0);

	// A right click cancels: nothing is stored.
	frame(0, 2, 0, 0);
	EXPECT_EQ(engine->_menuIndex, 1);
	EXPECT_TRUE(engine->_scrolling);
	EXPECT_FALSE(ConfMan.hasKey("animation_speed"));

	// Opened again: OK stores the step's value, not the value read.
	engine->loadDisplaySettingsMenu();
	EXPECT_EQ(engine->_displayMenuSpeedIndex, 6);
	frame(0, 1, sx(100), sy(310));
	EXPECT_EQ(engine->_menuIndex, 1);
	EXPECT_EQ(engine->_animationSpeed, 84);
	EXPECT_EQ(ConfMan.getInt("animation_speed"), 84);
	EXPECT_EQ(ConfMan.getInt("standby_minutes"), 3);
	EXPECT_TRUE(ConfMan.getBool("scrolling"));
}

TEST_F(SettingsFixture, TextAndMusicBoxesCycleAndStoreTheKeys) {
	openOptions();
	frame(0, 1, sx(200), sy(140)); // "M_DVOPT"
	ASSERT_EQ(engine->_menuIndex, 4);
	EXPECT_EQ(engine->_textMusicMenuSpeechMode, 2);
	// Right walks the boxes left to right: subtitles only (0), both (2), speech only (1).
	engine->_textMusicMenuSpeechMode = 0;
	const int16 order[] = {2, 1, 0, 2};
	for (int16 mode : order) {
		frame(kRight);
		EXPECT_EQ(engine->_textMusicMenuSpeechMode, mode);
	}
	frame(kLeft);
	EXPECT_EQ(engine->_textMusicMenuSpeechMode, 0);
	frame(kDown);
	frame(kSpace);
	EXPECT_TRUE(engine->_textMusicMenuAutoEnd);
	// The subtitles-only box by mouse, then OK.
	frame(0, 1, sx(280), sy(140));
	EXPECT_EQ(engine->_textMusicMenuSelection, 0);
	frame(kReturn);
	EXPECT_EQ(engine->_menuIndex, 1);
	EXPECT_TRUE(ConfMan.getBool("speech_mute"));
	EXPECT_TRUE(ConfMan.getBool("subtitles"));
	EXPECT_TRUE(ConfMan.getBool("dialog_auto_end"));
	EXPECT_FALSE(ConfMan.getBool("midi_music"));
	EXPECT_TRUE(engine->_speechMuted);
	EXPECT_TRUE(engine->_dialogAutoEnd);
}

TEST_F(SettingsFixture, VolumePanelPlaysTestSoundsAndCancelRestores) {
	engine->setupAudio();
	Audio::Mixer *mixer = g_system->getMixer();
	ConfMan.setInt("sfx_volume", 255);
	ConfMan.setInt("music_volume", 128);
	ConfMan.setInt("speech_volume", 0);
	engine->syncSoundSettings();
	openOptions();
	frame(0, 1, sx(200), sy(80)); // "M_SND"
	ASSERT_EQ(engine->_menuIndex, 3);
	EXPECT_EQ(engine->_volumeMenuLevels[0], 100);
	EXPECT_EQ(engine->_volumeMenuLevels[1], 50);
	EXPECT_EQ(engine->_volumeMenuLevels[2], 0);
	EXPECT_TRUE(mixer->isSoundHandleActive(engine->_volumeTestHandles[0]));
	EXPECT_TRUE(mixer->isSoundHandleActive(engine->_volumeTestHandles[1]));

	// A click on the music bar, 7 steps of 15 pixels in: 35 percent, heard at once.
	frame(0, 1, sx(77 + 7 * 15 + 3), sy(210));
	EXPECT_EQ(engine->_volumeMenuSelection, 1);
	EXPECT_EQ(engine->_volumeMenuLevels[1], 35);
	EXPECT_EQ(mixer->getVolumeForSoundType(Audio::Mixer::kMusicSoundType), 35 * 256 / 100);
	// The speech switch, then keys on the speech channel.
	frame(0, 1, sx(400), sy(250));
	EXPECT_FALSE(engine->_volumeMenuEnabled[2]);
	frame(kEnd);
	EXPECT_EQ(engine->_volumeMenuLevels[2], 100);
	EXPECT_TRUE(engine->_volumeMenuEnabled[2]);
	frame(kDown);
	frame(kLeft);
	EXPECT_EQ(engine->_volumeMenuLevels[0], 95);

	frame(kEscape);
	EXPECT_EQ(engine->_menuIndex, 1);
	EXPECT_EQ(mixer->getVolumeForSoundType(Audio::Mixer::kMusicSoundType), 128);
	EXPECT_FALSE(mixer->isSoundHandleActive(engine->_volumeTestHandles[0]));
	for (int16 slot : engine->_volumeTestCacheSlots)
		EXPECT_EQ(slot, -1);

	// OK stores 100 percent as 256.
	engine->loadVolumeMenu();
	frame(kReturn);
	EXPECT_EQ(ConfMan.getInt("sfx_volume"), 256);
	EXPECT_EQ(ConfMan.getInt("music_volume"), 128);
	EXPECT_FALSE(ConfMan.getBool("music_mute"));
}

// Volumes the player never changed come from the host's defaults: the panel opens on them, not on silence,
// and OK stores them back unchanged in percent steps.
TEST_F(SettingsFixture, VolumePanelOpensOnTheHostDefaultVolumes) {
	struct Case {
		const char *key;
		int hostDefault, level;
	} cases[] = {{"sfx_volume", 192, 75}, {"music_volume", 128, 50}, {"speech_volume", 256, 100}};
	for (const Case &c : cases) {
		ConfMan.removeKey(c.key, ConfMan.getActiveDomainName());
		ConfMan.registerDefault(c.key, c.hostDefault);
	}
	engine->loadVolumeMenu();
	for (int i = 0; i < 3; i++)
		EXPECT_EQ(engine->_volumeMenuLevels[i], cases[i].level) << cases[i].key;
	frame(kReturn);
	EXPECT_EQ(ConfMan.getInt("sfx_volume"), 192);
	EXPECT_EQ(ConfMan.getInt("music_volume"), 128);
	EXPECT_EQ(ConfMan.getInt("speech_volume"), 256);
}
