/*
 * Tests DashwickMenu on its own, without the engine. The fixture builds a menu with makeMenu for a
 * game type and opens it with a chapter count, a volume and a save flag. Each test then moves the
 * pointer with update(), presses with click() or key(), advances time with tick(), and reads back
 * the returned command together with page(), settings(), caption() and the geometry helpers. The
 * cases cover the control under a point, the broken resource chunks that make load() fail, label
 * boxes, backing out page by page, confirmations, toggles, the volume, captions, the top-bar
 * animation, chapter cards and the credits roll.
 */
#include <gtest/gtest.h>

#include "dashwick_menu_fixture.h"

#include <functional>

namespace Velmora {
namespace {

using DashwickMenuFixture::MenuTest;
using Menu = DashwickMenu;
using Id = DashwickStrings;

class DashwickMenuPages : public MenuTest {};

TEST_F(DashwickMenuPages, ControlsUnderThePointByGameAndState) {
	struct Case {
		const char *what;
		DashwickGameType type;
		bool canSave;
		// kTextCount means "use point"; otherwise the case aims at the centre of the label drawn
		// at cx, y.
		Id::TextId label; // a label's centre, or kTextCount for `point`
		int cx, y;
		Common::Point point;
		Menu::Control control;
	} cases[] = {
	    {"play icon", kDashwickFullGame, true, Id::kTextCount, 0, 0, {650, 30}, Menu::kControlPlay},
	    {"bag icon", kDashwickFullGame, true, Id::kTextCount, 0, 0, {350, 30}, Menu::kControlInventory},
	    {"bag icon without saving", kDashwickFullGame, false, Id::kTextCount, 0, 0, {350, 30}, Menu::kControlNone},
	    {"load label", kDashwickFullGame, true, Id::kTextLoad, 183, 334, {}, Menu::kControlLoad},
	    {"save label", kDashwickFullGame, true, Id::kTextSave, 183, 376, {}, Menu::kControlSave},
	    {"save label without saving", kDashwickFullGame, false, Id::kTextSave, 183, 376, {}, Menu::kControlNone},
	    {"delete label", kDashwickFullGame, true, Id::kTextDelete, 183, 418, {}, Menu::kControlDelete},
	    {"delete label, museum demo", kDashwickMuseumDemo, true, Id::kTextDelete, 183, 418, {}, Menu::kControlNone},
	    {"play label", kDashwickFullGame, true, Id::kTextPlay, 183, 460, {}, Menu::kControlPlay},
	    {"quit label", kDashwickFullGame, true, Id::kTextQuit, 183, 502, {}, Menu::kControlQuit},
	    {"music on, its off option", kDashwickFullGame, true, Id::kTextCount, 0, 0, {860, 170}, Menu::kControlMusicOff},
	    {"music on, its on option", kDashwickFullGame, true, Id::kTextCount, 0, 0, {720, 170}, Menu::kControlNone},
	    {"pointer row, desert demo", kDashwickShackDemo, true, Id::kTextCount, 0, 0, {860, 290}, Menu::kControlPointerOff},
	    {"pointer row, full game", kDashwickFullGame, true, Id::kTextCount, 0, 0, {860, 290}, Menu::kControlNone},
	    {"subtitles row, museum demo", kDashwickMuseumDemo, true, Id::kTextCount, 0, 0, {860, 332}, Menu::kControlNone},
	    {"knob", kDashwickFullGame, true, Id::kTextCount, 0, 0, {525 + 52, 516}, Menu::kControlVolume},
	    {"beside the knob", kDashwickFullGame, true, Id::kTextCount, 0, 0, {525 + 53, 516}, Menu::kControlNone},
	    {"volume label", kDashwickFullGame, true, Id::kTextVolume, 525, 582, {}, Menu::kControlVolume},
	    {"credits label", kDashwickFullGame, true, Id::kTextCredits, 525, 392, {}, Menu::kControlCredits},
	    {"credits label, museum demo", kDashwickMuseumDemo, true, Id::kTextCredits, 525, 392, {}, Menu::kControlNone},
	    {"save settings", kDashwickFullGame, true, Id::kTextSaveSettings, 802, 404, {}, Menu::kControlSaveSettings},
	    {"default settings", kDashwickFullGame, true, Id::kTextDefaultSettings, 802, 446, {},
	     Menu::kControlDefaultSettings},
	};
	// One menu is built per game type, and each case runs only on the menu of its own type,
	// reopened with its canSave.
	for (const DashwickGameType type : {kDashwickFullGame, kDashwickMuseumDemo, kDashwickShackDemo}) {
		makeMenu(type);
		for (const Case &c : cases) {
			if (c.type != type)
				continue;
			SCOPED_TRACE(c.what);
			open(0, 100, c.canSave);
			const Common::Point p = c.label == Id::kTextCount ? c.point : labelAt(c.label, c.cx, c.y);
			// The knob's hit area on row 516 reaches x 577 (525 + 52) but not x 578.
			EXPECT_EQ(menu->controlAt(p), c.control);
		}
	}
}

TEST_F(DashwickMenuPages, LoadRefusesAnyMissingOrMisshapenPiece) {
	makeMenu();
	// Each listed chunk in turn is replaced by six bytes of 1, and a fresh menu must refuse to
	// load.
	for (const uint chunk : {125u, 126u, 148u, 149u, 132u, 130u, 127u, 129u, 128u, 112u, 155u}) {
		SCOPED_TRACE(chunk);
		DashwickMenuFixture::writeMenuFiles(folder, kDashwickFullGame, {{chunk, VelmoraFixtures::Bytes(6, 1)}});
		DashwickMenu broken(nullptr, *strings);
		EXPECT_FALSE(broken.load(kDashwickFullGame));
	}
	DashwickMenuFixture::writeMenuFiles(folder, kDashwickFullGame);
	// RESOURCE.A03 is rewritten with a single image of 204 x 120 pixels at two bytes each, the
	// card size that chapterRect reports.
	folder.write("RESOURCE.A03", VelmoraFixtures::buildChunkArchive({VelmoraFixtures::Bytes(204 * 120 * 2)}));
	DashwickMenu noCards(nullptr, *strings);
	EXPECT_FALSE(noCards.load(kDashwickFullGame)) << "six of the seven chapter cards missing";
	DashwickMenuFixture::writeMenuFiles(folder, kDashwickShackDemo);
	folder.remove("RESOURCE.A03");
	DashwickMenu desert(nullptr, *strings);
	// The shack demo still loads with RESOURCE.A03 removed.
	EXPECT_TRUE(desert.load(kDashwickShackDemo)) << "only the full game has chapter cards";
}

TEST_F(DashwickMenuPages, LabelBoxesFollowTheTextWidth) {
	makeMenu();
	const int w = menu->menuFont().getStringWidth(U"interface.credits");
	const Common::Rect r = menu->labelRect(Id::kTextCredits, 525, 392);
	// The box pads the text by 10 on each side and gives the odd pixel to the right: w = 151 gives
	// left 525 - 10 - 75 = 440 and right 525 + 10 + 76 = 611, and the height is 28.
	EXPECT_EQ(r, Common::Rect((int16)(525 - 10 - w / 2), 392, (int16)(525 + 10 + (w + 1) / 2), 420));
}

TEST_F(DashwickMenuPages, ClicksAndKeysBackOutOneLevel) {
	struct Case {
		const char *what;
		uint8 chapters;
		// act performs the input and returns the last command, and the case then checks that
		// command and the page reached.
		std::function<Menu::Command(MenuTest &, Menu &)> act;
		Menu::Command command;
		int page;
	} cases[] = {
	    {"play icon resumes", 0, [](MenuTest &, Menu &m) { m.update({650, 30}); return m.click(false); },
	     Menu::kCommandResume, Menu::kPageOptions},
	    {"play icon opens the chapters", 3, [](MenuTest &, Menu &m) { m.update({650, 30}); return m.click(false); },
	     Menu::kCommandNone, Menu::kPageChapters},
	    {"escape resumes", 0, [](MenuTest &, Menu &m) { return m.key(Common::KeyState(Common::KEYCODE_ESCAPE)); },
	     Menu::kCommandResume, Menu::kPageOptions},
	    {"escape on the options goes to the chapters", 3,
	     [](MenuTest &, Menu &m) { return m.key(Common::KeyState(Common::KEYCODE_ESCAPE)); }, Menu::kCommandNone,
	     Menu::kPageChapters},
	    {"escape on the chapters goes to the options", 3,
	     [](MenuTest &, Menu &m) {
		     m.key(Common::KeyState(Common::KEYCODE_ESCAPE));
		     return m.key(Common::KeyState(Common::KEYCODE_ESCAPE));
	     },
	     Menu::kCommandNone, Menu::kPageOptions},
	    {"the play icon on the chapters goes to the options", 3,
	     [](MenuTest &, Menu &m) {
		     m.key(Common::KeyState(Common::KEYCODE_ESCAPE));
		     m.update({650, 30});
		     return m.click(false);
	     },
	     Menu::kCommandNone, Menu::kPageOptions},
	    {"play label backs out", 0,
	     [](MenuTest &, Menu &m) {
		     const Common::Rect r = m.labelRect(Id::kTextPlay, 183, 460);
		     m.update({(int16)(r.left + 2), 470});
		     return m.click(false);
	     },
	     Menu::kCommandResume, Menu::kPageOptions},
	    {"right click resumes", 0, [](MenuTest &, Menu &m) { return m.click(true); }, Menu::kCommandResume,
	     Menu::kPageOptions},
	    {"play key resumes", 0, [](MenuTest &, Menu &m) { return m.key(Common::KeyState(Common::KEYCODE_p, 'p')); },
	     Menu::kCommandResume, Menu::kPageOptions},
	    {"inventory key", 0, [](MenuTest &, Menu &m) { return m.key(Common::KeyState(Common::KEYCODE_i, 'i')); },
	     Menu::kCommandInventory, Menu::kPageOptions},
	    {"load key", 0, [](MenuTest &, Menu &m) { return m.key(Common::KeyState(Common::KEYCODE_l, 'l')); },
	     Menu::kCommandBrowseLoad, Menu::kPageOptions},
	    {"save key", 0, [](MenuTest &, Menu &m) { return m.key(Common::KeyState(Common::KEYCODE_s, 's')); },
	     Menu::kCommandBrowseSave, Menu::kPageOptions},
	    {"delete key", 0, [](MenuTest &, Menu &m) { return m.key(Common::KeyState(Common::KEYCODE_d, 'd')); },
	     Menu::kCommandBrowseDelete, Menu::kPageOptions},
	    {"keys with ctrl do nothing", 0,
	     [](MenuTest &, Menu &m) { return m.key(Common::KeyState(Common::KEYCODE_l, 'l', Common::KBD_CTRL)); },
	     Menu::kCommandNone, Menu::kPageOptions},
	};
	makeMenu();
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		open(c.chapters);
		// With chapters the menu opens on the cards, and cancel() moves to the options, so every
		// act starts from there.
		if (c.chapters)
			menu->cancel(); // from the chapter cards to the options
		// With three chapters, Escape and the play icon switch between the options and the cards
		// without returning a command; with none, they resume.
		EXPECT_EQ(c.act(*this, *menu), c.command);
		EXPECT_EQ(menu->page(), c.page);
	}
}

TEST_F(DashwickMenuPages, ConfirmationsAnswerByClickAndByLetter) {
	makeMenu();
	open();
	const Common::Point quit = labelAt(Id::kTextQuit, 183, 502);
	EXPECT_EQ(clickAt(quit.x, quit.y), Menu::kCommandNone);
	EXPECT_EQ(menu->confirmationShown(), Menu::kConfirmQuit);
	// The confirmation reads the question followed by " [ Yes / No ]".
	EXPECT_EQ(menu->confirmation(), Common::U32String("interface.confirmQuit [ Yes / No ]"));
	EXPECT_EQ(menu->controlAt(quit), Menu::kControlNone) << "the confirmation blocks the labels";
	// A right click answers no and closes the confirmation.
	EXPECT_EQ(menu->click(true), Menu::kCommandNone) << "a right click answers no";
	EXPECT_EQ(menu->confirmationShown(), Menu::kConfirmNone);

	clickAt(quit.x, quit.y);
	const Common::Rect yes = menu->answerRect(true), no = menu->answerRect(false);
	EXPECT_EQ(yes.top, 712);
	// The no answer starts exactly the width of " / " after the yes answer ends.
	EXPECT_EQ(no.left - yes.right, menu->interfaceFont().getStringWidth(U" / "));
	// 'y' matches the yes answer and returns the confirmed command.
	EXPECT_EQ(press(Common::KEYCODE_y, 'y'), Menu::kCommandQuit);

	clickAt(quit.x, quit.y);
	EXPECT_EQ(clickAt(yes.left + 1, yes.top + 5), Menu::kCommandQuit);

	// The default settings come back with their message.
	Menu::Settings changed;
	// Every flag is off and the volume is 5, so restoring the defaults visibly changes each of
	// them.
	changed.music = changed.subtitles = changed.antialias = changed.fastScrolling = changed.pointerSound = false;
	changed.volume = 5;
	menu->open(screen, changed, true, true, 0, false);
	const Common::Point defaults = labelAt(Id::kTextDefaultSettings, 802, 446);
	clickAt(defaults.x, defaults.y);
	EXPECT_EQ(press(Common::KEYCODE_x, 'x'), Menu::kCommandNone) << "other letters do not answer";
	// 'Y' confirms the reset, which brings the volume back to 192, and the command returned is
	// kCommandApplyVolume.
	EXPECT_EQ(press(Common::KEYCODE_y, 'Y'), Menu::kCommandApplyVolume);
	EXPECT_EQ(menu->settings(), Menu::Settings());
	EXPECT_EQ(menu->settings().volume, 192);
	EXPECT_EQ(menu->caption(), Common::U32String("interface.defaultsRestored"));
}

TEST_F(DashwickMenuPages, LowerCaseAnswersNeverMatch) {
	auto texts = DashwickMenuFixture::letterTexts();
	// The yes text starts with a lower-case 'y'.
	texts.push_back({"interface.yes", "yes"});
	makeMenu(kDashwickFullGame, texts);
	open();
	const Common::Point quit = labelAt(Id::kTextQuit, 183, 502);
	clickAt(quit.x, quit.y);
	// The typed letter is compared in upper case, as the 'z' shortcut test shows, so 'y' never
	// matches this "yes" and the question stays open.
	EXPECT_EQ(press(Common::KEYCODE_y, 'y'), Menu::kCommandNone);
	EXPECT_EQ(menu->confirmationShown(), Menu::kConfirmQuit);
}

TEST_F(DashwickMenuPages, TogglesSetTheirFlag) {
	makeMenu(kDashwickShackDemo);
	open();
	// The rows lie 42 px apart, from y 170 to 338. x 860 picks a row's off option and x 720 picks
	// music's on option. The shack demo is used because it shows the pointer and subtitles rows.
	const struct {
		Common::Point p;
		std::function<bool(const Menu::Settings &)> flag;
		bool value;
	} cases[] = {{{860, 170}, [](const Menu::Settings &s) { return s.music; }, false},
	             {{720, 170}, [](const Menu::Settings &s) { return s.music; }, true},
	             {{860, 212}, [](const Menu::Settings &s) { return s.antialias; }, false},
	             {{860, 254}, [](const Menu::Settings &s) { return s.fastScrolling; }, false},
	             {{860, 296}, [](const Menu::Settings &s) { return s.pointerSound; }, false},
	             {{860, 338}, [](const Menu::Settings &s) { return s.subtitles; }, false}};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.p.y);
		EXPECT_EQ(clickAt(c.p.x, c.p.y), Menu::kCommandSettingsChanged);
		EXPECT_EQ(c.flag(menu->settings()), c.value);
	}
	EXPECT_EQ(clickAt(720, 170), Menu::kCommandNone) << "music is on: its on option is not offered";
}

TEST_F(DashwickMenuPages, TheVolumeByDragWheelAndKeys) {
	// A drag moves the volume 128 per 50 px, about 2.56 per pixel: 50 px right from 100 gives 228,
	// 25 px left gives 36, and the result is clamped to 0..256. A wheel adjust of 4 and each arrow
	// key move it by 8, and adjust(-4) from 4 ends at 0.
	struct Case {
		const char *what;
		int32 start;
		std::function<Menu::Command(Menu &)> act;
		int32 volume;
	} cases[] = {
	    {"drag 50 px right", 100, [](Menu &m) { m.update({525, 516}); m.click(false); return m.update({575, 516}); },
	     228},
	    {"drag 100 px right, clamped", 200,
	     [](Menu &m) { m.update({525, 516}); m.click(false); return m.update({625, 516}); }, 256},
	    {"drag left", 100, [](Menu &m) { m.update({525, 516}); m.click(false); return m.update({500, 516}); }, 36},
	    {"wheel up", 100, [](Menu &m) { return m.adjust(4); }, 108},
	    {"wheel down at 4", 4, [](Menu &m) { return m.adjust(-4); }, 0},
	    {"right key", 100, [](Menu &m) { return m.key(Common::KeyState(Common::KEYCODE_RIGHT)); }, 108},
	    {"left key", 100, [](Menu &m) { return m.key(Common::KeyState(Common::KEYCODE_LEFT)); }, 92},
	};
	makeMenu();
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		open(0, c.start);
		EXPECT_EQ(c.act(*menu), Menu::kCommandSettingsChanged);
		EXPECT_EQ(menu->settings().volume, c.volume);
	}

	open(0, 100);
	// Pressing on the knob starts a drag with its own help caption, and until the drag ends, keys
	// and clicks return nothing.
	menu->update({525, 516});
	menu->click(false);
	EXPECT_TRUE(menu->dragging());
	EXPECT_EQ(menu->caption(), Common::U32String("menu.help.dragVolume"));
	EXPECT_EQ(press(Common::KEYCODE_RIGHT), Menu::kCommandNone) << "keys wait for the drag";
	EXPECT_EQ(menu->click(false), Menu::kCommandNone);
	// Escape ends the drag, and the volume stays 100 because the pointer never moved while held.
	EXPECT_EQ(press(Common::KEYCODE_ESCAPE), Menu::kCommandNone);
	EXPECT_FALSE(menu->dragging());
	EXPECT_EQ(menu->update({600, 516}), Menu::kCommandNone) << "the drag has ended";
	EXPECT_EQ(menu->settings().volume, 100);
}

TEST_F(DashwickMenuPages, CaptionsFollowThePointer) {
	makeMenu();
	open();
	const struct {
		Common::Point p;
		const char *caption;
	} cases[] = {{{650, 30}, "interface.resume"},
	             {{350, 30}, "interface.inventory"},
	             {{860, 170}, "menu.help.musicOff"},
	             {{525, 516}, "menu.help.volume"},
	             {{10, 700}, ""}};
	// A point over no control empties the caption.
	for (const auto &c : cases) {
		menu->update(c.p);
		EXPECT_EQ(menu->caption(), Common::U32String(c.caption)) << c.caption;
	}
	// A caption set from outside stays until the next click.
	menu->setCaption(Common::U32String("done"));
	EXPECT_EQ(menu->caption(), Common::U32String("done"));
	clickAt(10, 700);
	EXPECT_EQ(menu->caption(), Common::U32String("")) << "a click clears the message";
}

TEST_F(DashwickMenuPages, TopBarIconsSlideByWholePeriods) {
	makeMenu();
	open();
	// The frames move one step toward their target per whole 20 ms, with leftover time carried
	// over. 1019 gives no step and 1020 gives one, and the climb has stopped at 5 by 1200.
	// Hovering the play icon shows its frame 6 at once. 1220 completes a period only by adding the
	// 1 ms after 1200 to the 19 ms since 1201, and the 40 ms to 1260 take both icons down two
	// steps.
	struct Step {
		Common::Point mouse;
		uint32 now;
		int play, bag;
	} steps[] = {
	    {{500, 300}, 1000, 0, 0}, {{500, 80}, 1019, 0, 0}, {{500, 80}, 1020, 1, 1}, {{500, 80}, 1200, 5, 5},
	    {{650, 30}, 1201, 6, 5},  {{500, 30}, 1220, 5, 5}, {{500, 300}, 1260, 3, 3}, {{500, 300}, 9000, 0, 0},
	};
	// Starts the clock before the first step.
	menu->tick(0);
	for (const Step &s : steps) {
		SCOPED_TRACE(s.now);
		menu->update(s.mouse);
		menu->tick(s.now);
		EXPECT_EQ(menu->playFrame(), s.play);
		EXPECT_EQ(menu->bagFrame(), s.bag);
	}
}

TEST_F(DashwickMenuPages, ChapterCardsByPointerAndKeys) {
	makeMenu();
	open(3);
	EXPECT_EQ(menu->page(), Menu::kPageChapters);
	// Cards are 204 x 120: card 0 spans 410..614 by 234..354, and card 3 sits 224 px right and 140
	// px down, leaving 20 px gaps.
	EXPECT_EQ(menu->chapterRect(0), Common::Rect(410, 234, 614, 354));
	EXPECT_EQ(menu->chapterRect(3), Common::Rect(634, 374, 838, 494));
	// A click on card 0 chooses and plays it, and a click off every card clears the choice to -1.
	EXPECT_EQ(clickAt(420, 250), Menu::kCommandPlayChapter);
	EXPECT_EQ(menu->chosenChapter(), 0);
	EXPECT_EQ(clickAt(5, 5), Menu::kCommandNone);
	EXPECT_EQ(menu->chosenChapter(), -1);

	EXPECT_EQ(press(Common::KEYCODE_RETURN), Menu::kCommandNone) << "nothing chosen yet";
	// Arrows, Home and End step through card indices: End reaches 3, Down at 3 stays there, Up
	// from 3 gives 2, and Left at 0 stays at 0.
	const struct {
		Common::KeyCode key;
		int card;
	} keys[] = {{Common::KEYCODE_RIGHT, 1}, {Common::KEYCODE_END, 3}, {Common::KEYCODE_DOWN, 3},
	            {Common::KEYCODE_UP, 2},    {Common::KEYCODE_HOME, 0}, {Common::KEYCODE_LEFT, 0}};
	for (const auto &k : keys) {
		press(k.key);
		EXPECT_EQ(menu->chosenChapter(), k.card) << k.key;
	}
	press(Common::KEYCODE_END);
	menu->setChapterCount(3);
	EXPECT_EQ(menu->chosenChapter(), 3) << "the same count keeps the keys' choice";
	EXPECT_EQ(press(Common::KEYCODE_SPACE), Menu::kCommandPlayChapter);
	// Nine is capped to six, and the choice is taken afresh from the pointer, which at (5, 5) is
	// over no card.
	menu->setChapterCount(9);
	EXPECT_EQ(menu->chapterCount(), 6);
	EXPECT_EQ(menu->chosenChapter(), -1) << "the pointer is over no card of the new layout";
}

TEST_F(DashwickMenuPages, CreditsRollFromTheLabelAndBackOnAnyClick) {
	makeMenu();
	open();
	const Common::Point credits = labelAt(Id::kTextCredits, 525, 392);
	// With no credits chunk, the click stays on the options and sets interface.creditsFailed.
	EXPECT_EQ(clickAt(credits.x, credits.y), Menu::kCommandNone);
	EXPECT_EQ(menu->page(), Menu::kPageOptions) << "no roll in the files";
	EXPECT_EQ(menu->caption(), Common::U32String("interface.creditsFailed"));

	// Chunk 152 is written as a 601 x 800 byte block of 0x11, and the same menu object then opens
	// the roll on the next click.
	DashwickMenuFixture::writeMenuFiles(folder, kDashwickFullGame,
	                                    {{152, VelmoraFixtures::Bytes(601 * 800, 0x11)}});
	menu->tick(5000);
	EXPECT_EQ(clickAt(credits.x, credits.y), Menu::kCommandNone);
	EXPECT_EQ(menu->page(), Menu::kPageCredits);
	// While the roll shows, no label is hit.
	EXPECT_EQ(menu->controlAt(credits), Menu::kControlNone);
	EXPECT_EQ(menu->click(false), Menu::kCommandNone);
	EXPECT_EQ(menu->page(), Menu::kPageOptions) << "any click ends the roll";

	clickAt(credits.x, credits.y);
	// The roll, opened after tick 5000, still shows at 9509 and backs out by itself at 9510.
	menu->tick(5000 + 10 + 4000 + 499);
	EXPECT_EQ(menu->page(), Menu::kPageCredits);
	menu->tick(5000 + 10 + 4000 + 500);
	EXPECT_EQ(menu->page(), Menu::kPageOptions) << "the roll's end backs out";
}

} // namespace
} // namespace Velmora
