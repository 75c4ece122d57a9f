#ifndef TESTS_VELMORA_DASHWICK_MENU_FIXTURE_H
#define TESTS_VELMORA_DASHWICK_MENU_FIXTURE_H

// The menu's game files, built small: both fonts (solid 10 x 20 glyphs),
// its pictures in "RESOURCE.000" (each a flat colour of its own), a knob
// whose frame k is one pixel at (k, 0), and the seven chapter cards in
// "RESOURCE.A03". Texts are their own keys unless a test names them.

#include <gtest/gtest.h>

#include "common/endian.h"
#include "graphics/managed_surface.h"

#include "dashwick/ui/menu.h"
#include "dashwick_fixtures.h"
#include "dashwick_font_fixture.h"
#include "support/warning_capture.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace DashwickMenuFixture {

using VelmoraFixtures::Bytes;

const uint16 kBackground = 0x1082;
const uint16 kPlayStrip = 0x2104;
const uint16 kBagStrip = 0x3186;
const uint16 kInventoryStrip = 0x4208;
const uint16 kChapterStrip = 0x528A;
const uint16 kFly = 0x630C;
const uint16 kCursor = 0x738E;
const uint16 kKnobPixel = 0xF800;

inline uint16 cardPixel(uint card) {
	return (uint16)(0x8000 | (card + 1) << 5 | (card + 1));
}

/** Raw RGB565 pixels of one colour; strips get their frame number in the red field of each frame. */
inline Bytes picture(int w, int h, uint16 colour, bool strip = false) {
	Bytes out((size_t)w * h * 2);
	for (int y = 0; y < h; ++y) {
		for (int x = 0; x < w; ++x)
			WRITE_LE_UINT16(&out[((size_t)y * w + x) * 2], (uint16)(strip ? colour + ((x / 100) << 11) : colour));
	}
	return out;
}

/** Adds `chunks` to "RESOURCE.000" in the second game's layout (a new file when `f` is empty). */
inline Bytes globalFile(const std::map<uint, Bytes> &chunks, Bytes f = Bytes()) {
	if (f.empty()) {
		f.resize(4010, 0);
		WRITE_LE_UINT32(&f[10], 4010);
	}
	for (const auto &c : chunks) {
		WRITE_LE_UINT32(&f[10 + 4 * c.first], (uint32)f.size());
		WRITE_LE_UINT32(&f[2010 + 4 * c.first], (uint32)c.second.size());
		f.insert(f.end(), c.second.begin(), c.second.end());
	}
	return f;
}

inline Bytes bytesOf(const Common::Array<byte> &a) {
	return Bytes(a.begin(), a.end());
}

inline Bytes knob() {
	std::vector<std::vector<DashwickFixtures::AnimationRun>> frames;
	for (uint16 k = 0; k < 103; ++k)
		frames.push_back({{k, 0, {kKnobPixel}}});
	return DashwickFixtures::animation(frames);
}

/** `count` glyphs, each a solid block `width` wide and 20 high. */
inline DashwickFontFixture::FontData solidFont(uint count, uint8 width) {
	std::map<uint, DashwickFontFixture::Glyph> glyphs;
	for (uint i = 0; i < count; ++i)
		glyphs[i] = DashwickFontFixture::block(width, 20);
	return DashwickFontFixture::fontData(count, glyphs);
}

/** Every file of the menu of game type `type`; `extra` chunks join (or replace) its own in `global`. */
inline void writeMenuFiles(VelmoraFixtures::GameFolder &folder, Velmora::DashwickGameType type,
                           const std::map<uint, Bytes> &extra = {}, const Bytes &global = Bytes(),
                           uint8 glyphWidth = 10) {
	const DashwickFontFixture::FontData font = solidFont(119, glyphWidth);
	std::map<uint, Bytes> chunks = {{125, bytesOf(font.bitmap)},
	                                {126, bytesOf(font.table)},
	                                {148, bytesOf(font.bitmap)},
	                                {149, bytesOf(font.table)},
	                                {132, picture(1024, 600, kBackground)},
	                                {130, picture(700, 74, kPlayStrip, true)},
	                                {127, picture(700, 74, kBagStrip, true)},
	                                {129, picture(700, 74, kInventoryStrip, true)},
	                                {128, picture(700, 74, kChapterStrip, true)},
	                                {118, picture(48, 48, kFly)},
	                                {112, picture(904, 540, kCursor)},
	                                {114, picture(904, 540, kCursor)},
	                                {155, knob()}};
	if (type == Velmora::kDashwickFullGame)
		chunks.erase(118);
	for (const auto &c : extra)
		chunks[c.first] = c.second;
	folder.write("RESOURCE.000", globalFile(chunks, global));
	if (type == Velmora::kDashwickMuseumDemo) {
		const DashwickFontFixture::FontData files = solidFont(117, glyphWidth);
		folder.write("TEMP_LET.SVG", bytesOf(files.bitmap));
		folder.write("TEMP_LET.VAL", bytesOf(files.table));
		folder.write("panopc2.fnd", chunks[132]);
		folder.write("jugar_der.fnd", chunks[130]);
		folder.write("bolsa3.fnd", chunks[127]);
		folder.write("jugar_izq.fnd", chunks[129]);
		folder.write("Vadiv.spf", chunks[118]);
		folder.write("raton10.spf", picture(904, 360, kCursor));
	}
	std::vector<Bytes> cards;
	for (uint i = 0; i < 7; ++i)
		cards.push_back(picture(204, 120, cardPixel(i)));
	folder.write("RESOURCE.A03", VelmoraFixtures::buildChunkArchive(cards));
}

/** Texts whose first letters differ, for the keys. */
inline std::vector<std::pair<std::string, std::string>> letterTexts() {
	return {{"interface.yes", "Yes"},      {"interface.no", "No"},         {"interface.quitKey", "Q"},
	        {"interface.load", "Load"},    {"interface.save", "Save"},     {"interface.delete", "Delete"},
	        {"interface.deleteKey", "D"},  {"interface.play", "Play"},     {"interface.quit", "Quit"},
	        {"interface.playChapter", "Chapter %d"}};
}

/** The help captions, each its own key. */
inline std::vector<std::pair<std::string, std::string>> helpTexts() {
	std::vector<std::pair<std::string, std::string>> texts;
	for (const char *name : {"dragVolume", "confirmDelete", "quit", "load", "save", "delete", "musicOn", "musicOff",
	                         "antialiasOn", "antialiasOff", "scrollFast", "scrollSlow", "pointerOn", "pointerOff",
	                         "subtitlesOn", "subtitlesOff", "volume", "credits", "saveSettings", "defaultSettings",
	                         "chooseLoad", "chooseDelete"})
		texts.push_back({std::string("menu.help.") + name, std::string("menu.help.") + name});
	return texts;
}

/** A loaded menu over its files, with texts whose first letters differ. */
class MenuTest : public ::testing::Test {
protected:
	void SetUp() override { screen.create(1024, 768, Graphics::PixelFormat::createFormatRGB565()); }

	Velmora::DashwickMenu &makeMenu(Velmora::DashwickGameType type = Velmora::kDashwickFullGame,
	                                const std::vector<std::pair<std::string, std::string>> &texts = letterTexts()) {
		menu.reset();
		writeMenuFiles(folder, type, {}, Bytes(), glyphWidth);
		std::vector<std::pair<std::string, std::string>> all = helpTexts();
		all.insert(all.end(), texts.begin(), texts.end());
		folder.write("velmora.dat", DashwickFixtures::catalogueDat(all));
		strings = std::make_unique<Velmora::DashwickStrings>(Common::EN_ANY);
		EXPECT_TRUE(strings->load());
		menu = std::make_unique<Velmora::DashwickMenu>(nullptr, *strings);
		EXPECT_TRUE(menu->load(type));
		return *menu;
	}
	/** Opens the menu with the given settings volume, saving and loading allowed. */
	void open(uint8 chapters = 0, int32 volume = 100, bool canSave = true) {
		Velmora::DashwickMenu::Settings settings;
		settings.volume = volume;
		menu->open(screen, settings, canSave, true, chapters, false);
	}
	Velmora::DashwickMenu::Command clickAt(int x, int y, bool right = false) {
		menu->update(Common::Point((int16)x, (int16)y));
		return menu->click(right);
	}
	Velmora::DashwickMenu::Command press(Common::KeyCode code, uint16 ascii = 0, uint8 flags = 0) {
		return menu->key(Common::KeyState(code, ascii, flags));
	}
	Velmora::DashwickMenu::Command type(char c) { return press((Common::KeyCode)c, (uint16)c); }
	/** The centre of a label's box. */
	Common::Point labelAt(Velmora::DashwickStrings::TextId id, int cx, int y) const {
		const Common::Rect r = menu->labelRect(id, cx, y);
		return Common::Point((int16)((r.left + r.right) / 2), (int16)(y + 10));
	}
	uint16 pixel(int x, int y) const { return *(const uint16 *)screen.getBasePtr(x, y); }

	/** The width of every glyph of the fonts the next makeMenu() writes. */
	uint8 glyphWidth = 10;
	VelmoraFixtures::GameFolder folder;
	std::unique_ptr<Velmora::DashwickStrings> strings;
	std::unique_ptr<Velmora::DashwickMenu> menu;
	Graphics::ManagedSurface screen;
	TestSupport::WarningCapture warnings; // the menu music has no file here
};

} // namespace DashwickMenuFixture

#endif
