// The map: its pictures, their regions and the way back to the scene.

#include "world_fixture.h"

#include "resources/picture.h"

#include <cstdlib>
#include <cstring>

using namespace Qorv2;
using namespace Qorv2Test;

namespace {

using Qorv2Map = WorldFixture;

/** A map picture record: a picture of one colour, a palette and regions by column bands. */
Bytes mapPicture(uint8_t colour, const std::vector<std::pair<int, uint8_t>> &bands) {
	// The picture is all `colour`, every palette byte is colour * 4, and the regions start at 0.
	Bytes picture(320 * 200, colour), regions(320 * 200, 0), palette(768, (uint8_t)(colour * 4));
	for (int y = 0; y < 200; y++) {
		int x = 0;
		// Each band fills columns up to its end, exclusive, starting where the last band stopped.
		// With {{100, 2}, {200, 3}}, columns 0..99 get region 2 and columns 100..199 get region 3.
		for (const auto &band : bands)
			for (; x < band.first; x++)
				regions[(size_t)y * 320 + x] = band.second;
	}
	Writer w;
	// The picture is run-length encoded, followed by the 768-byte palette unpacked, then the
	// run-length encoded regions.
	w.bytes(encodeRle(picture)).bytes(palette).bytes(encodeRle(regions));
	return w.data;
}

TEST_F(Qorv2Map, ReaderRefusesMissingAndShortPictures) {
	const Bytes one = mapPicture(3, {{320, 255}});
	struct Case {
		const char *name;
		uint32_t offset;
		size_t cut;
		bool ok;
	} cases[] = {{"whole", 4, 0, true},
	             {"offset 0", 0, 0, false},
	             {"offset past the end", 1000000, 0, false},
	             {"ends inside the palette", 4, 1700, false}};
	for (const Case &c : cases) {
		Bytes file(4, 0);
		file.insert(file.end(), one.begin(), one.end() - (std::ptrdiff_t)c.cut);
		Common::MemoryReadStream stream(file.data(), (uint32)file.size());
		Graphics::ManagedSurface picture, regions;
		Graphics::Palette palette(16);
		EXPECT_EQ(readMapPicture(&stream, c.offset, picture, palette, regions), c.ok) << c.name;
		if (c.ok) {
			EXPECT_EQ(pixelAt(picture, 5, 5), 3) << c.name;
			EXPECT_EQ(pixelAt(regions, 319, 199), 255) << c.name;
			EXPECT_EQ(palette.size(), 256u) << c.name;
		} else {
			// A refused read leaves the palette at its starting size of 16.
			EXPECT_EQ(palette.size(), 16u) << c.name << ": nothing changes";
		}
	}
}

/** Gives `e` a resource file holding the two map pictures of the tests: 1 leads to 2 and back to the scene. */
void installMaps(Qorv2Engine &e) {
	Bytes file(4, 0);
	e._globalResourceOffsets[0] = (uint32_t)file.size();
	// Region 2 leads to map picture 2, region 3 has no picture, and 255 leads back to the scene.
	// Columns 310..319 hold region 250, which leads nowhere.
	const Bytes a = mapPicture(3, {{100, 2}, {200, 3}, {310, 255}, {320, 250}});
	file.insert(file.end(), a.begin(), a.end());
	e._globalResourceOffsets[1] = (uint32_t)file.size();
	const Bytes b = mapPicture(4, {{320, 255}});
	file.insert(file.end(), b.begin(), b.end());
	// The stream frees the copy itself because of DisposeAfterUse::YES, while `file` is destroyed
	// when the function returns.
	byte *copy = (byte *)malloc(file.size());
	memcpy(copy, file.data(), file.size());
	e._resourceStream = new Common::MemoryReadStream(copy, (uint32)file.size(), Common::DisposeAfterUse::YES);
}

TEST_F(Qorv2Map, RegionsLeadToPicturesAndBack) {
	Qorv2Engine &e = world(false);
	View1 &v = view();
	installMaps(e);

	// Each piece of the scene gets a value of its own, so the checks after leaving the map show it
	// was restored.
	e._depthMap.create(320, 200);
	e._depthMap.clear(77);
	e._sceneBackground.create(320, 200);
	e._sceneBackground.clear(9);
	e._scenePalette.set(1, 10, 20, 30);
	v._sceneBackground.copyFrom(e._sceneBackground);
	e.setCursorMode(Script::kMouseLook);
	v._savedCursorMode = Script::kMouseLook;

	v.enterMapMode();
	EXPECT_EQ(v._viewMode, 1);
	// Map picture 1 is all colour 3, and it replaces the view's background.
	EXPECT_EQ(pixelAt(v._sceneBackground, 0, 0), 3);
	EXPECT_EQ(exec()._cursorMode, Script::kMousePanelUse);

	struct Step {
		Common::Point click;
		int background, mode;
	} steps[] = {{{150, 10}, 3, 1},  // region 3: no such picture
	             {{315, 10}, 3, 1},  // region 250: nothing
	             {{-1, 10}, 3, 1},   // off the screen
	             {{10, 10}, 4, 1},   // region 2
	             {{10, 10}, 9, 0}};  // leave
	for (const Step &s : steps) {
		v.handleHelpClick(s.click);
		EXPECT_EQ(pixelAt(v._sceneBackground, 0, 0), s.background) << s.click.x;
		EXPECT_EQ(v._viewMode, s.mode) << s.click.x;
	}
	// The map's regions do not overwrite the scene's depth map; the depth map still reads 77 after
	// the return.
	EXPECT_EQ(pixelAt(e._depthMap, 5, 5), 77) << "the depth map is given back";
	byte r, g, bl;
	e._scenePalette.get(1, r, g, bl);
	EXPECT_EQ(r, 10);
	EXPECT_EQ(exec()._cursorMode, Script::kMouseLook);

	// Offset 0 stands for no first picture. ReaderRefusesMissingAndShortPictures shows such a read
	// failing.
	e._globalResourceOffsets[0] = 0;
	v.enterMapMode();
	EXPECT_EQ(v._viewMode, 0) << "no first map, no map";
}

TEST_F(Qorv2Map, MainMenuButtonsAndTheMapKey) {
	Qorv2Engine &e = world(false);
	View1 &v = view();
	installMaps(e);
	e.setCursorMode(Script::kMouseUse);
	// Without interface images the buttons are 6 x 6, 10 apart, 4 inside the menu.
	const auto press = [&](int button) {
		v.openMainMenu(Common::Point(100, 100));
		const Common::Rect menu = v._mainMenuRect;
		// Buttons sit three to a row. Button n is at column n % 3 and row n / 3, and this point is
		// the button's middle, 5 inside its 4-pixel inset.
		v.handleInput(MouseDownMessage(0, Common::Point((int16)(menu.left + 5 + 10 * (button % 3)),
		                                                (int16)(menu.top + 5 + 10 * (button / 3)))));
		EXPECT_EQ(v._pressedPanelButton, button + 1);
		// The release is sent far from the button, yet the held button still acts and the menu
		// closes.
		v.msgMouseUp(MouseUpMessage(0, Common::Point(0, 0)));
		EXPECT_EQ(v._panelState, View1::kUiPanelNone) << button;
	};
	press(8);
	EXPECT_EQ(exec()._cursorMode, Script::kMouseUse) << "button 8 only closes the menu";
	EXPECT_EQ(v._viewMode, 0);
	press(6);
	EXPECT_EQ(v._viewMode, 1) << "button 6 opens the map on release";
	// Column 305 of map picture 1 is region 255, so this click leaves the map.
	v.handleHelpClick(Common::Point(315 - 10, 5));
	EXPECT_EQ(v._viewMode, 0);
	EXPECT_EQ(exec()._cursorMode, Script::kMouseWalk);

	ActionMessage key;
	// Action 8 opens the map, but only when the cursor is not disabled.
	key._action = 8;
	e.setCursorMode(Script::kMouseDisabled);
	v.msgAction(key);
	EXPECT_EQ(v._viewMode, 0) << "not with a disabled cursor";
	e.setCursorMode(Script::kMouseWalk);
	v.msgAction(key);
	EXPECT_EQ(v._viewMode, 1);
}

} // namespace
