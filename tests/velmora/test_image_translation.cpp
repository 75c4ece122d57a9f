/*
 * Tests ImageTranslationArchive, which reads an index member and picture members from a zip and
 * serves rebuilt copies of the game's chunk archives with translated pictures written into chunks.
 * Scenario builds a RESOURCE.A01 chunk archive, the BMP and mask members, and an overlay list. Its
 * zip() packs them with an index tied to the MD5 of the stage text and of the archive. The fixture
 * registers the game folder at priority 0 and the translation at priority 1, so opening a name
 * reaches the translation first; install must run before openGameFile. Fallback cases damage one
 * input and expect the game's own bytes plus a warning. Index cases corrupt raw index bytes and
 * expect load to refuse.
 */
#include <gtest/gtest.h>

#include "chunk_archive.h"
#include "image_translation.h"
#include "text_fixtures.h"

#include "common/archive.h"
#include "common/file.h"
#include "common/memstream.h"
#include "common/zip-archive.h"
#include "support/warning_capture.h"

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <tuple>

using TextFixtures::Bytes;
using TextFixtures::IndexArchive;
using TextFixtures::IndexOverlay;
using TestSupport::WarningCapture;
using Velmora::ImageTranslationArchive;
using Velmora::ResourceChunkTable;

namespace {

// The name under which the translation archive is added to and removed from SearchMan.
const char *const kSearchName = "velmora-test-images";

// The game's palette: every entry distinct (r = i & 63, g = i >> 6).
Bytes gamePalette6() {
	// Holds 6-bit values: r is 0..63 and g is 0..3. For example, entry 65 is (1, 1, 0).
	Bytes palette(768, 0);
	for (uint32 i = 0; i < 256; ++i) {
		palette[3 * i] = (byte)(i & 63);
		palette[3 * i + 1] = (byte)(i >> 6);
	}
	return palette;
}

// The picture's palette holds the game's colours moved down by one entry, so
// game colour i is picture colour i - 1.
Bytes shiftedPictureRgb() {
	// Picture entry j is game entry j + 1 scaled to 8 bits. For example, picture 9 is game 10
	// times 4, which is (40, 0, 0). Entry 255 wraps around to game entry 0.
	const Bytes game = gamePalette6();
	Bytes rgb(768, 0);
	for (uint32 j = 0; j < 256; ++j) {
		for (uint32 k = 0; k < 3; ++k)
			rgb[3 * j + k] = (byte)(game[3 * ((j + 1) % 256) + k] << 2);
	}
	return rgb;
}

Bytes plainRgb() {
	Bytes rgb(768, 0);
	// Each byte is i * 7 truncated; for example, i = 40 gives 280 & 255 = 24.
	for (uint32 i = 0; i < 768; ++i)
		rgb[i] = (byte)(i * 7);
	return rgb;
}

// Little-endian layout: a run count, then x, y, length and the pixel bytes of each run.
Bytes blockList(const std::vector<std::tuple<uint16, uint16, Bytes>> &runs) {
	Bytes out;
	VelmoraFixtures::putUint16LE(out, (uint16)runs.size());
	for (const auto &run : runs) {
		VelmoraFixtures::putUint16LE(out, std::get<0>(run));
		VelmoraFixtures::putUint16LE(out, std::get<1>(run));
		VelmoraFixtures::putUint16LE(out, (uint16)std::get<2>(run).size());
		VelmoraFixtures::putBytes(out, std::get<2>(run));
	}
	return out;
}

/** The game's RESOURCE.A01 and the velmora.dat members that translate it. */
struct Scenario {
	VelmoraFixtures::ChunkArchiveBuilder archive;
	std::vector<IndexOverlay> overlays;
	std::map<std::string, Bytes> members;
	std::string archiveMd5;  ///< empty: the MD5 of the built archive

	// Overlay fields are chunk, image, mode, palette chunk, x and y, as the byte offsets used by
	// the index tests show. Chunks 0 to 4 exist in the game table; chunk 5 does not.
	Scenario() {
		// The last two runs reach outside the translated rectangle at (10, 20).
		archive.chunk(0, blockList({{10, 20, {1, 2, 3, 4}}, {10, 21, {5, 6, 7, 8}}, {0, 5, {9, 9}},
		                            {6, 21, {0xA, 0xA, 0xA, 0xA, 5, 6, 7, 8, 0xB, 0xB}}}))
			.chunk(1, {10, 11, 12, 13, 14, 15, 16, 17})
			.chunk(2, gamePalette6())
			.chunk(3, {0xAA, 0xBB})
			.chunk(4, {0x44});
		// Block-list picture on the scene at (10, 20).
		picture(0, 4, 2, {50, 51, 52, 53, 54, 55, 56, 57}, plainRgb(), {1, 0, 1, 0, 0, 0, 0, 1});
		// Mode 0 draws the 4 x 2 picture at (10, 20), keeping only pixels whose mask byte is 1.
		overlays.push_back({0, 0, 0, 255, 10, 20});
		// Pixel chunk re-indexed to the picture's palette.
		picture(1, 4, 2, Bytes(8, 200), shiftedPictureRgb(), {1, 0, 0, 0, 0, 0, 0, 0});
		// Mode 1 with palette chunk 2: unmasked game pixels are re-indexed through the picture's
		// palette, and the one masked pixel becomes 200.
		overlays.push_back({1, 1, 1, 2, 0, 0});
		// The palette chunk itself.
		picture(2, 1, 1, {0}, plainRgb(), {});
		overlays.push_back({2, 2, 2, 255, 0, 0});
		// Two overlays on one chunk, applied in index order.
		picture(3, 2, 1, {1, 2}, plainRgb(), {1, 1});
		picture(4, 2, 1, {9, 8}, plainRgb(), {0, 1});
		overlays.push_back({3, 3, 1, 255, 0, 0});
		overlays.push_back({3, 4, 1, 255, 0, 0});
		// A chunk the game's table does not list stays absent.
		picture(5, 1, 1, {1}, plainRgb(), {1});
		overlays.push_back({5, 5, 1, 255, 0, 0});
	}

	void picture(uint32 image, uint32 w, uint32 h, const Bytes &pixels, const Bytes &rgb, const Bytes &mask) {
		// Member names follow images/a01-<image>. An empty mask means no .mask member is written.
		const std::string base = "images/a01-" + std::to_string(image);
		members[base + ".bmp"] = TextFixtures::buildBmp8(w, h, pixels, rgb);
		if (!mask.empty())
			members[base + ".mask"] = mask;
	}

	Bytes zip(const Bytes &stageText) const {
		const Bytes game = archive.build();
		// The index entry is keyed by the archive extension and its MD5, plus the MD5 of the stage
		// text passed in.
		IndexArchive entry{"A01", archiveMd5.empty() ? TextFixtures::md5Hex(game) : archiveMd5, overlays};
		std::vector<std::pair<std::string, Bytes>> list(members.begin(), members.end());
		list.push_back({"grumlets.en.idx", TextFixtures::buildImageIndex(TextFixtures::md5Hex(stageText), {entry})});
		return TextFixtures::buildStoredZip(list);
	}
};

class ImageTranslationTest : public testing::Test {
protected:
	void SetUp() override {
		// The game folder plays the game directory: searched after the translation.
		SearchMan.setPriority(_folder.searchName(), 0);
		_stageText = TextFixtures::bytesOf("stage text file");
		_folder.write("RESOURCE.003", _stageText);
	}
	// Only the translation is removed; the folder's registration belongs to GameFolder.
	void TearDown() override { SearchMan.remove(kSearchName); }

	// Opens the scenario as the engine sees it; false when the index is refused.
	bool install(const Scenario &scenario) {
		// The game archive is written before the zip is built, and both use the same chunk
		// contents.
		_game = scenario.archive.build();
		_folder.write("RESOURCE.A01", _game);
		_zipBytes = scenario.zip(_stageText);
		return installZip(_zipBytes);
	}
	bool installZip(const Bytes &zipBytes) {
		// _images is dropped before the zip it was built over is replaced.
		SearchMan.remove(kSearchName);
		_images.reset();
		_zip.reset(Common::makeZipArchive(new Common::MemoryReadStream(zipBytes.data(), (uint32)zipBytes.size())));
		if (!_zip)
			return false;
		_images.reset(new ImageTranslationArchive(_zip.get()));
		// On refusal, _images is kept but not registered, so tests can still query it.
		if (!_images->load("RESOURCE.003"))
			return false;
		// autoFree is false: the fixture's unique_ptr keeps ownership.
		SearchMan.add(kSearchName, _images.get(), 1, false);
		return true;
	}
	// Opens the file through the search set, so the result is whichever registered archive serves
	// the name. Returns empty bytes when the open fails.
	Bytes openGameFile(const char *name) {
		Common::File file;
		if (!file.open(name))
			return {};
		Bytes bytes((size_t)file.size());
		file.read(bytes.data(), (uint32)bytes.size());
		return bytes;
	}
	static Bytes chunkOf(const Bytes &file, uint32 chunk) {
		Common::MemoryReadStream stream(file.data(), (uint32)file.size());
		ResourceChunkTable table;
		// 40 is the chunk count of the table. A chunk that fails isChunkInFile gives empty bytes.
		if (!table.load(stream, 40) || !table.isChunkInFile(chunk, (int64)file.size()))
			return {};
		return Bytes(file.begin() + table.offsets[chunk], file.begin() + table.offsets[chunk] + table.sizes[chunk]);
	}

	VelmoraFixtures::GameFolder _folder;
	Bytes _stageText;
	Bytes _game;
	Bytes _zipBytes;
	std::unique_ptr<Common::Archive> _zip;
	std::unique_ptr<ImageTranslationArchive> _images;
};

TEST_F(ImageTranslationTest, RebuildsListedArchiveWithOverlays) {
	Scenario scenario;
	ASSERT_TRUE(install(scenario));
	// Lookups ignore case. RESOURCE.A02 is not in the index, and RESOURCE.003 is only in the
	// folder, so the translation serves neither.
	EXPECT_TRUE(_images->hasFile("resource.a01"));
	EXPECT_FALSE(_images->hasFile("RESOURCE.A02"));
	Common::ArchiveMemberList members;
	EXPECT_EQ(_images->listMembers(members), 1);
	EXPECT_TRUE(_images->getMember("Resource.A01"));
	EXPECT_FALSE(_images->getMember("RESOURCE.003"));
	EXPECT_EQ(_images->overlays().size(), 6u);

	WarningCapture warnings;
	const Bytes rebuilt = openGameFile("RESOURCE.A01");
	ASSERT_FALSE(rebuilt.empty());
	EXPECT_TRUE(warnings.lines().empty()) << warnings.all();
	EXPECT_NE(rebuilt, _game);

	// Mode 0: the game's runs outside the rectangle, then the rectangle with the masked
	// picture pixels as one run per row.
	EXPECT_EQ(chunkOf(rebuilt, 0), blockList({{0, 5, {9, 9}},
	                                          {6, 21, {0xA, 0xA, 0xA, 0xA}},
	                                          {14, 21, {0xB, 0xB}},
	                                          {10, 20, {50, 2, 52, 4}},
	                                          {10, 21, {5, 6, 7, 57}}}));
	// Mode 1 with a palette chunk: game colours re-indexed one entry down, then masked.
	EXPECT_EQ(chunkOf(rebuilt, 1), Bytes({200, 10, 11, 12, 13, 14, 15, 16}));
	// Mode 2: the picture's palette as 6-bit values.
	Bytes palette(768);
	for (uint32 i = 0; i < 768; ++i)
		palette[i] = (byte)((i * 7) & 0xFF) >> 2;
	EXPECT_EQ(chunkOf(rebuilt, 2), palette);
	EXPECT_EQ(chunkOf(rebuilt, 3), Bytes({1, 8})) << "second overlay applied after the first";
	EXPECT_EQ(chunkOf(rebuilt, 4), Bytes({0x44}));

	// Layout: chunk bodies from 320 in chunk order; absent chunks 0/0.
	Common::MemoryReadStream stream(rebuilt.data(), (uint32)rebuilt.size());
	ResourceChunkTable table;
	ASSERT_TRUE(table.load(stream, 40));
	EXPECT_EQ(table.offsets[0], 320u);
	EXPECT_EQ(table.offsets[1], 320u + table.sizes[0]);
	EXPECT_EQ(table.offsets[5], 0u);
	EXPECT_EQ(table.sizes[5], 0u);
	// Bodies total chunk 0 plus 8, 768, 2 and 1 bytes for chunks 1 to 4; absent chunk 5 adds
	// nothing.
	EXPECT_EQ(rebuilt.size(), 320u + table.sizes[0] + 8 + 768 + 2 + 1);
}

TEST_F(ImageTranslationTest, ArchivesNotListedComeFromTheGame) {
	Scenario scenario;
	ASSERT_TRUE(install(scenario));
	_folder.write("RESOURCE.A02", scenario.archive.build());
	// A file the index does not list is served as the game's bytes, unchanged.
	EXPECT_EQ(openGameFile("RESOURCE.A02"), scenario.archive.build());
	EXPECT_EQ(openGameFile("RESOURCE.003"), _stageText);
}

// A damaged overlay or a changed game file falls back to the game's own file.
struct RuntimeFallback {
	const char *name;
	std::function<void(Scenario &)> change;
	const char *warning;
};

class ImageTranslationFallback : public ImageTranslationTest, public testing::WithParamInterface<RuntimeFallback> {};

TEST_P(ImageTranslationFallback, UsesOriginalGraphics) {
	Scenario scenario;
	// The damage is applied before install, so the MD5 in the index is computed over the damaged
	// archive.
	GetParam().change(scenario);
	ASSERT_TRUE(install(scenario));
	WarningCapture warnings;
	// Any failure returns the game's unmodified RESOURCE.A01, never a partially rebuilt one.
	EXPECT_EQ(openGameFile("RESOURCE.A01"), _game);
	EXPECT_TRUE(warnings.saw(GetParam().warning)) << warnings.all();
}

// palette_chunk_size reports chunk 1 because the overlay on chunk 1 reads chunk 2 as its palette.
INSTANTIATE_TEST_SUITE_P(
	Damaged, ImageTranslationFallback,
	testing::Values(
		RuntimeFallback{"picture_past_scene_edge", [](Scenario &s) { s.overlays[0].x = 1021; },
	                    "Invalid translated image RESOURCE.A01 chunk 0; using original graphics"},
		RuntimeFallback{"picture_below_scene", [](Scenario &s) { s.overlays[0].y = 479; },
	                    "Invalid translated image RESOURCE.A01 chunk 0; using original graphics"},
		RuntimeFallback{"mask_value_2", [](Scenario &s) { s.members["images/a01-1.mask"][3] = 2; },
	                    "Invalid translated image RESOURCE.A01 chunk 1; using original graphics"},
		RuntimeFallback{"mask_size", [](Scenario &s) { s.members["images/a01-0.mask"].pop_back(); },
	                    "Invalid translated image RESOURCE.A01 chunk 0; using original graphics"},
		RuntimeFallback{"pixel_chunk_size", [](Scenario &s) { s.archive.chunk(1, Bytes(9, 1)); },
	                    "Invalid translated image RESOURCE.A01 chunk 1; using original graphics"},
		RuntimeFallback{"palette_chunk_size", [](Scenario &s) { s.archive.chunk(2, Bytes(767, 1)); },
	                    "Invalid translated image RESOURCE.A01 chunk 1; using original graphics"},
		RuntimeFallback{"picture_not_a_bmp", [](Scenario &s) { s.members["images/a01-2.bmp"] = {'B', 'M', 0}; },
	                    "Invalid translated image RESOURCE.A01 chunk 2; using original graphics"},
		RuntimeFallback{"game_file_changed", [](Scenario &s) { s.archiveMd5 = std::string(32, '0'); },
	                    "using original graphics"}),
	[](const testing::TestParamInfo<RuntimeFallback> &info) { return std::string(info.param.name); });

// Index damage refuses the whole translation (only a text mismatch is reported).
struct IndexFailure {
	const char *name;
	std::function<void(Bytes &index)> damage;
	const char *warning;
};

class ImageTranslationIndex : public ImageTranslationTest, public testing::WithParamInterface<IndexFailure> {};

// Offsets into the index of the scenario's one archive record.
const size_t kExtension = 40;
const size_t kArchiveMd5 = 43;
const size_t kFirstOverlay = 76;

TEST_P(ImageTranslationIndex, RefusesTheIndex) {
	Scenario scenario;
	const Bytes game = scenario.archive.build();
	_folder.write("RESOURCE.A01", game);
	std::vector<std::pair<std::string, Bytes>> members(scenario.members.begin(), scenario.members.end());
	// Built by hand rather than through install, so the raw index bytes can be damaged before
	// zipping.
	Bytes index = TextFixtures::buildImageIndex(TextFixtures::md5Hex(_stageText),
	                                            {{"A01", TextFixtures::md5Hex(game), scenario.overlays}});
	ASSERT_EQ(index[kExtension], 'A');
	GetParam().damage(index);
	members.push_back({"grumlets.en.idx", index});
	_zipBytes = TextFixtures::buildStoredZip(members);

	WarningCapture warnings;
	EXPECT_FALSE(installZip(_zipBytes));
	// Only the text MD5 case expects a warning; every other refusal must be silent.
	if (GetParam().warning) {
		EXPECT_TRUE(warnings.saw(GetParam().warning)) << warnings.all();
	} else {
		EXPECT_TRUE(warnings.lines().empty()) << warnings.all();
	}
	EXPECT_FALSE(_images->hasFile("RESOURCE.A01")) << "a refused index lists nothing";
	EXPECT_TRUE(_images->overlays().empty());
}

INSTANTIATE_TEST_SUITE_P(
	Damaged, ImageTranslationIndex,
	testing::Values(
		IndexFailure{"magic", [](Bytes &i) { i[0] = 'X'; }, nullptr},
		IndexFailure{"version", [](Bytes &i) { i[4] = 2; }, nullptr},
		IndexFailure{"text_md5", [](Bytes &i) { i[8] ^= 1; }, "Text translation does not match RESOURCE.003"},
		IndexFailure{"two_char_extension", [](Bytes &i) { i[kExtension + 2] = 0; }, nullptr},
		IndexFailure{"extension_climbs_folders", [](Bytes &i) { i[kExtension] = '.'; i[kExtension + 1] = '.';
		                                                        i[kExtension + 2] = '/'; }, nullptr},
		IndexFailure{"md5_not_alphanumeric", [](Bytes &i) { i[kArchiveMd5 + 5] = '-'; }, nullptr},
		IndexFailure{"trailing_byte", [](Bytes &i) { i.push_back(0); }, nullptr},
		IndexFailure{"cut_short", [](Bytes &i) { i.pop_back(); }, nullptr},
		IndexFailure{"chunk_40", [](Bytes &i) { i[kFirstOverlay] = 40; }, nullptr},
		IndexFailure{"image_40", [](Bytes &i) { i[kFirstOverlay + 1] = 40; }, nullptr},
		IndexFailure{"mode_3", [](Bytes &i) { i[kFirstOverlay + 2] = 3; }, nullptr},
		IndexFailure{"palette_chunk_40", [](Bytes &i) { i[kFirstOverlay + 3] = 40; }, nullptr},
		IndexFailure{"palette_chunk_254", [](Bytes &i) { i[kFirstOverlay + 3] = 254; }, nullptr},
		IndexFailure{"missing_picture", [](Bytes &i) { i[kFirstOverlay + 1] = 30; }, nullptr},
		// Overlay 2 is the palette overlay (no mask needed); as mode 0 it lacks its mask.
		IndexFailure{"missing_mask", [](Bytes &i) { i[kFirstOverlay + 2 * 8 + 2] = 0; }, nullptr}),
	[](const testing::TestParamInfo<IndexFailure> &info) { return std::string(info.param.name); });

TEST(ImageTranslationPalette, RemapFindsLowestExactMatch) {
	// No zip is needed to remap a palette.
	ImageTranslationArchive archive(nullptr);
	Bytes game6(768, 0);
	game6[3 * 1] = 10;   // colour 1 = (40, 0, 0)
	game6[3 * 2] = 20;   // colour 2 = (80, 0, 0): not in the picture
	game6[3 * 3] = 63;   // colour 3 = (252, 0, 0)
	Bytes picture(768, 0);
	picture[3 * 7] = 40;
	picture[3 * 9] = 40;
	picture[3 * 3] = 252;
	Common::Array<byte> pixels = VelmoraFixtures::toArray({0, 1, 2, 3, 1});
	// The game palette is 6-bit, so colour 1 (10) matches picture value 40, and colour 3 (63)
	// matches 252. The lowest matching picture entry wins, so 7 is chosen over 9.
	archive.remapPalette(pixels, VelmoraFixtures::toArray(game6), picture.data());
	// 0 is black in both; 1 moves to the first of two matches; 2 has no match; 3 is already equal.
	EXPECT_EQ(pixels, VelmoraFixtures::toArray({0, 7, 2, 3, 7}));
}

TEST(ImageTranslationPalette, LoadWithoutIndexFails) {
	// The zip has no index member, so load must fail without any warning.
	const Bytes zipBytes = TextFixtures::buildStoredZip({{"grumlets.dat", {1}}});
	std::unique_ptr<Common::Archive> zip(
		Common::makeZipArchive(new Common::MemoryReadStream(zipBytes.data(), (uint32)zipBytes.size())));
	ASSERT_TRUE(zip);
	ImageTranslationArchive archive(zip.get());
	WarningCapture warnings;
	EXPECT_FALSE(archive.load("RESOURCE.003"));
	EXPECT_TRUE(warnings.lines().empty()) << warnings.all();
}

} // namespace
