#ifndef TESTS_WENDLE_TEST_TRANSLATION_FIXTURES_H
#define TESTS_WENDLE_TEST_TRANSLATION_FIXTURES_H

// Small synthetic fixtures for the translation tests: ZIP packages, PNG
// patches, font archives built from a system font, surfaces and a scoped
// configuration and search path.

#include "common/archive.h"
#include "common/config-manager.h"
#include "common/fs.h"
#include "common/memstream.h"
#include "graphics/surface.h"
#include "support/tempdir.h"
#include "support/warning_capture.h"
#include "translation/translation_package.h"

#include <gtest/gtest.h>
#include <png.h>
#include <zlib.h>

#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace OlmTranslationFixtures {

inline const char *const kSystemFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
inline const char *const kSystemMonoFont = "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf";
inline const char *const kTestDomain = "olm-test";
inline const char *const kSearchName = "olm-test-data";

/** The text layers' format (bytes R, G, B, A) and the engine's screen format. */
inline const Graphics::PixelFormat kRgba = Graphics::PixelFormat::createFormatRGBA32();
inline const Graphics::PixelFormat kScreen = Graphics::PixelFormat::createFormatXRGB8888();

/** A pixel's colour as 0xRRGGBB. */
inline uint32 rgbAt(const Graphics::Surface &s, int x, int y) {
	byte r, g, b;
	s.format.colorToRGB(s.getPixel(x, y), r, g, b);
	return (uint32)r << 16 | (uint32)g << 8 | b;
}

/** Whether some pixel of row y in [x0, x1) has the colour 0xRRGGBB. */
inline bool rowHasColour(const Graphics::Surface &s, int y, int x0, int x1, uint32 rgb) {
	for (int x = x0; x < x1; ++x)
		if (rgbAt(s, x, y) == rgb)
			return true;
	return false;
}

inline std::string systemFontBytes(const char *path = kSystemFont) {
	return std::filesystem::exists(path) ? TestSupport::readFile(path) : std::string();
}

inline void putLE(std::string &out, uint32_t v, int bytes) {
	for (int i = 0; i < bytes; i++)
		out.push_back((char)(v >> (8 * i)));
}

/** A ZIP archive of stored (uncompressed) members. */
inline std::string storedZip(const std::map<std::string, std::string> &members) {
	std::string out, central;
	for (const auto &[name, data] : members) {
		const uint32_t crc = (uint32_t)crc32(0, (const Bytef *)data.data(), (uInt)data.size());
		const uint32_t offset = (uint32_t)out.size();
		putLE(out, 0x04034b50, 4);
		for (int v : {10, 0, 0})
			putLE(out, v, 2);
		putLE(out, 0, 4);
		putLE(out, crc, 4);
		putLE(out, (uint32_t)data.size(), 4);
		putLE(out, (uint32_t)data.size(), 4);
		putLE(out, (uint32_t)name.size(), 2);
		putLE(out, 0, 2);
		out += name + data;
		putLE(central, 0x02014b50, 4);
		for (int v : {20, 10, 0, 0})
			putLE(central, v, 2);
		putLE(central, 0, 4);
		putLE(central, crc, 4);
		putLE(central, (uint32_t)data.size(), 4);
		putLE(central, (uint32_t)data.size(), 4);
		putLE(central, (uint32_t)name.size(), 2);
		for (int v : {0, 0, 0, 0})
			putLE(central, v, 2);
		putLE(central, 0, 4);
		putLE(central, offset, 4);
		central += name;
	}
	const uint32_t centralAt = (uint32_t)out.size();
	out += central;
	putLE(out, 0x06054b50, 4);
	putLE(out, 0, 4);
	putLE(out, (uint32_t)members.size(), 2);
	putLE(out, (uint32_t)members.size(), 2);
	putLE(out, (uint32_t)central.size(), 4);
	putLE(out, centralAt, 4);
	putLE(out, 0, 2);
	return out;
}

inline void appendPngBytes(png_structp png, png_bytep data, size_t n) {
	auto *out = static_cast<std::string *>(png_get_io_ptr(png));
	out->append((const char *)data, n);
}

inline void noPngFlush(png_structp) {}

/** A PNG file: RGBA pixels (4 bytes each, row after row) or, with a palette, one index a pixel. */
inline std::string encodePng(int width, int height, const std::vector<uint8_t> &samples,
                             const std::vector<png_color> &palette = {}) {
	std::string out;
	const int channels = palette.empty() ? 4 : 1;
	std::vector<png_bytep> rows;
	for (int y = 0; y < height; ++y)
		rows.push_back(const_cast<png_bytep>(samples.data() + (size_t)y * width * channels));
	png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
	png_infop info = png_create_info_struct(png);
	if (setjmp(png_jmpbuf(png))) {
		png_destroy_write_struct(&png, &info);
		ADD_FAILURE() << "libpng could not write the test picture";
		return {};
	}
	png_set_write_fn(png, &out, appendPngBytes, noPngFlush);
	png_set_IHDR(png, info, width, height, 8, palette.empty() ? PNG_COLOR_TYPE_RGBA : PNG_COLOR_TYPE_PALETTE,
	             PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
	if (!palette.empty())
		png_set_PLTE(png, info, palette.data(), (int)palette.size());
	png_write_info(png, info);
	png_write_image(png, rows.data());
	png_write_end(png, nullptr);
	png_destroy_write_struct(&png, &info);
	return out;
}

/** One colour over a whole RGBA PNG. */
inline std::string solidPng(int width, int height, uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
	std::vector<uint8_t> samples;
	for (int i = 0; i < width * height; ++i)
		samples.insert(samples.end(), {r, g, b, a});
	return encodePng(width, height, samples);
}

/** A stream over a copy of `bytes`; the caller (or the code under test) owns it. */
inline Common::SeekableReadStream *streamOf(const std::string &bytes) {
	byte *copy = (byte *)malloc(bytes.size() + 1);
	if (!bytes.empty())
		std::memcpy(copy, bytes.data(), bytes.size());
	return new Common::MemoryReadStream(copy, (uint32)bytes.size(), Common::DisposeAfterUse::YES);
}

/** A surface filled with one colour; the caller frees it. */
inline void fillSurface(Graphics::Surface &surface, int width, int height, const Graphics::PixelFormat &format,
                        uint32 color) {
	surface.create((uint16)width, (uint16)height, format);
	surface.fillRect(Common::Rect(0, 0, (int16)width, (int16)height), color);
}

inline bool sameSurface(const Graphics::Surface &a, const Graphics::Surface &b) {
	if (a.w != b.w || a.h != b.h || a.format != b.format)
		return false;
	for (int y = 0; y < a.h; ++y)
		if (std::memcmp(a.getBasePtr(0, y), b.getBasePtr(0, y), (size_t)a.w * a.format.bytesPerPixel) != 0)
			return false;
	return true;
}

/**
 * A test that owns a temporary game folder, a configuration with one active
 * game domain, and a folder on the global search path (for "fonts.dat" and
 * "data/patches/...").
 */
class TranslationTest : public ::testing::Test {
protected:
	void SetUp() override {
		ConfMan.clear();
		ConfMan.addGameDomain(kTestDomain);
		ConfMan.set("gameid", "olm", kTestDomain);
		ConfMan.set("path", game.str(), kTestDomain);
		ConfMan.setActiveDomain(kTestDomain);
		SearchMan.addDirectory(kSearchName, Common::FSNode(Common::Path(data.str())), 100, 4);
	}
	void TearDown() override {
		SearchMan.remove(kSearchName);
		ConfMan.clear();
	}

	Common::FSNode gameNode() const { return Common::FSNode(Common::Path(game.str())); }
	void setExtraPath(const TestSupport::TempDir &folder) { ConfMan.set("extrapath", folder.str(), kTestDomain); }

	/** Puts `fontFile` (the system font) into "fonts.dat" on the search path; false when the system lacks it. */
	bool installFont(const std::string &fontFile, const char *systemFont = kSystemFont) {
		const std::string bytes = systemFontBytes(systemFont);
		if (bytes.empty())
			return false;
		data.write("fonts.dat", storedZip({{fontFile, bytes}}));
		return true;
	}

	TestSupport::TempDir game;
	TestSupport::TempDir data;
};

/**
 * A loose package "translation/strings_xx.yml" (with optional files beside
 * it) loaded into `translation`, and a picture in the screen format with a
 * copy of it as it was before the code under test ran.
 */
class PictureTranslationTest : public TranslationTest {
protected:
	void load(const std::string &table, const std::map<std::string, std::string> &files = {}) {
		game.write("translation/strings_xx.yml", table);
		for (const auto &[name, bytes] : files)
			game.write("translation/" + name, bytes);
		TestSupport::WarningCapture fonts; // the preloaded fonts are not installed
		ASSERT_TRUE(Olm::loadTranslationPackage(gameNode(), "xx", translation));
	}
	void makePicture(int w, int h, uint32 rgb = 0x5A5A5A) {
		fillSurface(picture, w, h, kScreen, kScreen.RGBToColor((byte)(rgb >> 16), (byte)(rgb >> 8), (byte)rgb));
		before.copyFrom(picture);
	}
	void TearDown() override {
		picture.free();
		before.free();
		translation.clear();
		TranslationTest::TearDown();
	}

	Olm::TextTranslationData translation;
	Graphics::Surface picture, before;
};

} // namespace OlmTranslationFixtures

#define OLM_REQUIRE_FONT(expr)                                    \
	do {                                                          \
		if (!(expr))                                              \
			GTEST_SKIP() << "no system font to build fonts.dat"; \
	} while (0)

#endif
