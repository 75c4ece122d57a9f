// The in-game options page: what a click at each control does to the
// gameplay state and the configuration, the held-arrow repeat and the quit
// confirmation.

#include "engine_fixture.h"

#include "common/config-manager.h"
#include "gameplay_state.h"
#include "ui/options_menu.h"
#include "velmora_fixtures.h"

using Velmora::GameplayOptionsMenu;
using VelmoraTest::HostFixture;

namespace {

// Each test gets a full-game engine with music and effects on, all volumes and text speed at 100,
// and speechTextMode 1. These are synced to the configuration before the menu is built, so clicks
// start from known values.
class OptionsMenuTest : public HostFixture {
protected:
	void SetUp() override {
		HostFixture::SetUp();
		makeEngine(VelmoraTest::fullGame());
		Velmora::GameplayState &s = state();
		s.musicEnabled = s.sfxEnabled = true;
		s.musicVolume = s.sfxVolume = s.speechVolume = s.textSpeed = 100;
		s.speechTextMode = 1;
		engine->syncSoundSettingsFromGameState();
		menu = std::make_unique<GameplayOptionsMenu>(engine.get());
	}
	void TearDown() override {
		// The menu is released before the host teardown because it was built from the fixture's
		// engine.
		menu.reset();
		HostFixture::TearDown();
	}
	Velmora::GameplayState &state() { return engine->gameplayState(); }
	// Returns the done flag that handleLeftClick sets; false means the menu stays open.
	bool click(uint16 x, uint16 y) {
		bool done = false;
		menu->handleLeftClick(x, y, done);
		return done;
	}

	std::unique_ptr<GameplayOptionsMenu> menu;
};

struct SliderCase {
	const char *name;
	uint16 x, y;
	// A pointer to member, so one table drives all three volume fields.
	uint8 Velmora::GameplayState::*field;
	const char *key;  ///< configuration key that follows the field; null for none
	// Change to the state field from one click.
	int step;
};

// One down point and one up point per slider. The points vary within each arrow's area, so they
// test the arrow's extent rather than a single pixel.
const SliderCase kSliders[] = {
	{"music down", 320, 120, &Velmora::GameplayState::musicVolume, "music_volume", -10},
	{"music up", 570, 130, &Velmora::GameplayState::musicVolume, "music_volume", 10},
	{"effects down", 309, 196, &Velmora::GameplayState::sfxVolume, "sfx_volume", -10},
	{"effects up", 586, 221, &Velmora::GameplayState::sfxVolume, "sfx_volume", 10},
	{"speech down", 335, 279, &Velmora::GameplayState::speechVolume, "speech_volume", -10},
	{"speech up", 560, 304, &Velmora::GameplayState::speechVolume, "speech_volume", 10},
};

TEST_F(OptionsMenuTest, SliderArrowsChangeTheStateAndTheConfiguration) {
	for (const SliderCase &c : kSliders) {
		SCOPED_TRACE(c.name);
		// Reset to 100 for each row so that a step of plus or minus 10 stays within range.
		state().*c.field = 100;
		engine->syncSoundSettingsFromGameState();
		const int before = ConfMan.getInt(c.key);
		EXPECT_FALSE(click(c.x, c.y));
		EXPECT_EQ(state().*c.field, 100 + c.step);
		const int after = ConfMan.getInt(c.key);
		// Only the direction of the configuration change is checked, not its scale, while the
		// state moves by exactly step.
		EXPECT_NE(after, before);
		EXPECT_EQ(after > before, c.step > 0);
		// A click on an arrow also starts a held action, which advanceHeldAction repeats.
		EXPECT_NE(menu->heldAction(), GameplayOptionsMenu::kHitNone);
	}
}

TEST_F(OptionsMenuTest, ArrowsStopAtTheEndsAndWhenTheirSliderIsOff) {
	// At 200 an up click changes nothing and starts no hold; below, at 0, a down click on effects
	// changes nothing.
	state().musicVolume = 200;
	click(570, 120);
	EXPECT_EQ(state().musicVolume, 200);
	EXPECT_EQ(menu->heldAction(), GameplayOptionsMenu::kHitNone);
	state().sfxVolume = 0;
	click(320, 200);
	EXPECT_EQ(state().sfxVolume, 0);
	// Subtitles only: the speech slider is grey, the text speed one works.
	click(300, 440);
	// The click at (300, 440) moves speechTextMode from 1 to 2 and mutes speech in the
	// configuration.
	EXPECT_EQ(state().speechTextMode, 2);
	EXPECT_TRUE(ConfMan.getBool("speech_mute"));
	click(570, 290);
	EXPECT_EQ(state().speechVolume, 100);
	click(570, 370);
	EXPECT_EQ(state().textSpeed, 110);
	// Music off: its arrows do nothing.
	click(300, 40);
	EXPECT_FALSE(state().musicEnabled);
	EXPECT_TRUE(ConfMan.getBool("music_mute"));
	click(320, 120);
	EXPECT_EQ(state().musicVolume, 200);
}

// Trace: the click moves 150 to 160 at once. 159 ms gives no repeat, and 1 ms more reaches 160 for
// the first repeat, giving 170. 120 ms gives two repeats of 60 each, reaching 190. Of the next 250
// ms, one repeat reaches 200, the end of the range, and the hold then clears. At 200 the
// configuration reads 256.
TEST_F(OptionsMenuTest, AHeldArrowRepeatsAfter160ThenEvery60Ms) {
	state().musicVolume = 150;
	click(570, 120);
	EXPECT_EQ(state().musicVolume, 160);
	menu->advanceHeldAction(159);
	EXPECT_EQ(state().musicVolume, 160);
	menu->advanceHeldAction(1);
	EXPECT_EQ(state().musicVolume, 170);
	menu->advanceHeldAction(120);
	EXPECT_EQ(state().musicVolume, 190);
	menu->advanceHeldAction(250);
	EXPECT_EQ(state().musicVolume, 200);
	EXPECT_EQ(menu->heldAction(), GameplayOptionsMenu::kHitNone);
	EXPECT_EQ(ConfMan.getInt("music_volume"), 256);
}

TEST_F(OptionsMenuTest, QuitConfirmationOwnsTheClicksUntilAnswered) {
	EXPECT_EQ(menu->hitActionAt(100, 400), GameplayOptionsMenu::kHitNone);
	EXPECT_EQ(menu->hitActionAt(100, 330), GameplayOptionsMenu::kHitNone);  // no languages: no switch
	// A click at (50, 250) opens the quit question without closing the menu.
	EXPECT_FALSE(click(50, 250));
	EXPECT_TRUE(menu->quitConfirmationShown());
	// While the question is shown, page controls no longer hit; only its answers do, such as Yes
	// around (126, 418).
	EXPECT_EQ(menu->hitActionAt(50, 220), GameplayOptionsMenu::kHitNone);
	EXPECT_EQ(menu->hitActionAt(126, 418), GameplayOptionsMenu::kHitQuitYes);
	// This click closes the question without ending the menu, and shouldQuit stays false below.
	EXPECT_FALSE(click(130, 400));
	EXPECT_FALSE(menu->quitConfirmationShown());
	EXPECT_TRUE(click(200, 250));  // Play
	EXPECT_FALSE(Engine::shouldQuit());
}

TEST_F(OptionsMenuTest, PageIsDrawnWithoutPictureOrFont) {
	state().audioTestEnabled = true;
	// composeScreen runs without a loaded picture or font, drawing plain shapes. At volume 100 the
	// bar pixel at x 348 is filled and the one 150 pixels further is empty.
	menu->composeScreen();
	const Graphics::Surface &screen = menu->screen();
	// Enabled music bar up to its value, the rest empty; the missing status dots as discs.
	EXPECT_EQ(*(const uint8 *)screen.getBasePtr(348, 122), 241);
	EXPECT_EQ(*(const uint8 *)screen.getBasePtr(348 + 150, 122), 233);
	EXPECT_EQ(*(const uint8 *)screen.getBasePtr(525 + 5, 36 + 5), 249);
	EXPECT_EQ(*(const uint8 *)screen.getBasePtr(272, 36), 0);
}

Common::Event mouseEvent(Common::EventType type, int16 x, int16 y) {
	Common::Event event;
	event.type = type;
	event.mouse = Common::Point(x, y);
	return event;
}

TEST_F(OptionsMenuTest, RunShowsThePictureAndWritesClicksThrough) {
	VelmoraFixtures::GameFolder folder;
	// A full-size picture whose column 384 is colour 7 on every row. Entry 49 adds 96 bytes of 33.
	VelmoraFixtures::Bytes picture(GameplayOptionsMenu::kPictureBytes, 0);
	for (uint32 y = 0; y < GameplayOptionsMenu::kPictureHeight; ++y)
		picture[y * GameplayOptionsMenu::kPictureWidth + 384] = 7; // screen column 0
	VelmoraFixtures::Resource000Builder resource000;
	resource000.entry(42, picture).entry(49, VelmoraFixtures::Bytes(96, 33));
	folder.write("RESOURCE.000", resource000.build());

	Common::EventManager *events = system->getEventManager();
	events->pushEvent(mouseEvent(Common::EVENT_LBUTTONDOWN, 570, 120));
	events->pushEvent(mouseEvent(Common::EVENT_LBUTTONUP, 570, 120));
	Common::Event escape;
	escape.type = Common::EVENT_KEYDOWN;
	escape.kbd.keycode = Common::KEYCODE_ESCAPE;
	events->pushEvent(escape);
	// The queued events are a press and release on the music up arrow, then Escape to leave the
	// menu.
	const int before = ConfMan.getInt("music_volume");

	// Colour i is (i % 64, 0, 0); the host screen shows colour (row % 8) on every row.
	Common::Array<uint8> palette(768, 0);
	for (uint32 i = 0; i < 256; ++i)
		palette[i * 3] = (uint8)(i % 64);
	// run returns true once the picture loads. It clears audioTestEnabled, and the click raises
	// music from 100 to 110.
	EXPECT_TRUE(menu->run(palette));
	EXPECT_EQ(state().musicVolume, 110);
	EXPECT_GT(ConfMan.getInt("music_volume"), before);
	EXPECT_FALSE(state().audioTestEnabled);
	EXPECT_EQ(menu->palette()[175 * 3], 175 % 64);
	// Palette entries 176 through 207 (32 colours, 96 bytes) come from entry 49. Entries on either
	// side keep the palette passed in.
	EXPECT_EQ(menu->palette()[176 * 3], 33);
	EXPECT_EQ(menu->palette()[207 * 3 + 2], 33);
	EXPECT_EQ(menu->palette()[208 * 3], 208 % 64);
	const Graphics::Surface &shown = system->getPresentedFrame();
	// Picture column 384 shows at screen column 0.
	EXPECT_EQ(*(const uint8 *)shown.getBasePtr(0, 5), 7);
	// Preview row 0 averages screen rows 0..2 (colours 0, 1, 2); row 1 rows 3..5 (3, 4, 5).
	EXPECT_EQ(*(const uint8 *)shown.getBasePtr(36, 36), 1);
	EXPECT_EQ(*(const uint8 *)shown.getBasePtr(36 + 183, 37), 4);
}

Common::Event keyEvent(Common::KeyCode code, bool repeat) {
	Common::Event event;
	event.type = Common::EVENT_KEYDOWN;
	event.kbd.keycode = code;
	event.kbdRepeat = repeat;
	return event;
}

TEST_F(OptionsMenuTest, KeysOnThePageAndOnTheQuitQuestion) {
	// Each case builds a fresh menu, opens the question if confirming is set, pushes one event and
	// polls once. Escape on the page closes the menu. On the question, Escape and the right button
	// dismiss it. A repeated Return is ignored. Keypad Enter confirms, which ends the menu and
	// requests quit.
	struct KeyCase {
		const char *name;
		bool confirming;
		Common::Event event;
		bool done, stillAsking, quits;
	};
	const KeyCase cases[] = {
		{"Escape on the page", false, keyEvent(Common::KEYCODE_ESCAPE, false), true, false, false},
		{"Return on the page", false, keyEvent(Common::KEYCODE_RETURN, false), false, false, false},
		{"Escape on the question", true, keyEvent(Common::KEYCODE_ESCAPE, false), false, false, false},
		{"right button on the question", true, mouseEvent(Common::EVENT_RBUTTONDOWN, 0, 0), false, false, false},
		{"held Return on the question", true, keyEvent(Common::KEYCODE_RETURN, true), false, true, false},
		{"keypad Enter on the question", true, keyEvent(Common::KEYCODE_KP_ENTER, false), true, true, true},
	};
	for (const KeyCase &c : cases) {
		SCOPED_TRACE(c.name);
		// A new menu for each case clears any question left over from the previous one. The
		// quitting case comes last, so earlier rows are checked before any quit request exists.
		menu = std::make_unique<GameplayOptionsMenu>(engine.get());
		if (c.confirming)
			click(50, 250);
		system->getEventManager()->pushEvent(c.event);
		bool done = false;
		menu->pollEvents(done);
		EXPECT_EQ(done, c.done);
		EXPECT_EQ(menu->quitConfirmationShown(), c.stillAsking);
		EXPECT_EQ(Engine::shouldQuit(), c.quits);
	}
}

TEST_F(OptionsMenuTest, DamagedResourceFilesAreRefused) {
	VelmoraFixtures::Resource000Builder shortPicture;
	shortPicture.entry(42, VelmoraFixtures::Bytes(GameplayOptionsMenu::kPictureBytes - 1, 3));
	VelmoraFixtures::Resource000Builder farPicture;
	// A raw entry whose offset, 0xFFFFFFF0, lies beyond the end of the file's data.
	farPicture.rawEntry(42, 0xFFFFFFF0u, GameplayOptionsMenu::kPictureBytes);
	const std::pair<const char *, VelmoraFixtures::Bytes> cases[] = {
		{"shorter than its tables", VelmoraFixtures::Bytes(800, 0)},
		{"picture one byte short", shortPicture.build()},
		{"picture past the end", farPicture.build()},
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.first);
		// Each case writes its own game folder, which is scoped to this iteration.
		VelmoraFixtures::GameFolder folder;
		folder.write("RESOURCE.000", c.second);
		// Each damaged file must be refused, and composeScreen then leaves pixel (0, 0) at 0.
		EXPECT_FALSE(menu->loadMenuFramebuffer());
		menu->composeScreen();
		EXPECT_EQ(*(const uint8 *)menu->screen().getBasePtr(0, 0), 0);
	}
}

TEST_F(OptionsMenuTest, MissingMenuPictureEndsTheMenuAtOnce) {
	// No RESOURCE.000 was written, so run gives up at once and returns false.
	EXPECT_FALSE(menu->run(Common::Array<uint8>()));
}

} // namespace
