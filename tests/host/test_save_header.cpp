/*
 * Tests the extended savegame header that follows a game's payload, together with the thumbnail
 * block and surfaces it carries. buildSave writes payload, header, optional thumbnail and trailer
 * into one image, and the reader finds the header through an offset in the trailer, so reading can
 * start at any stream position, which is then restored. A table of small damages, aimed through
 * Layout offsets that one test checks against the writer, must each be refused without touching
 * the target header. Further tests cover thumbnail blocks on their own, thumbnail creation,
 * surface conversion and SaveStateDescriptor.
 */
#include <gtest/gtest.h>

#include "common/endian.h"
#include "common/memstream.h"
#include "engine/save_header.h"
#include "engine/savestate.h"
#include "graphics/surface.h"
#include "graphics/thumbnail.h"
#include "support/tempdir.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<byte>;
using SurfacePtr = std::unique_ptr<Graphics::Surface, Graphics::SurfaceDeleter>;

const Graphics::PixelFormat kRGB565 = Graphics::PixelFormat::createFormatRGB565();
const Graphics::PixelFormat kXRGB8888 = Graphics::PixelFormat::createFormatXRGB8888();
const Graphics::PixelFormat kCLUT8 = Graphics::PixelFormat::createFormatCLUT8();

/** A 4 x 3 RGB565 thumbnail whose pixels are distinct values. */
SurfacePtr smallThumbnail() {
	// Pixel (x, y) is 0x1234 + y * 0x101 + x * 0x1111, so the twelve values differ and stay below
	// 0x10000; the largest, at (3, 2), is 0x4769.
	SurfacePtr s(new Graphics::Surface());
	s->create(4, 3, kRGB565);
	for (int y = 0; y < 3; y++)
		for (int x = 0; x < 4; x++)
			s->setPixel(x, y, (uint32)(0x1234 + y * 0x101 + x * 0x1111));
	return s;
}

ExtendedSavegameHeader sampleHeader() {
	// The date and time sit at the top of their ranges (day 31, hour 23, minute 59), so the
	// reader's range checks must accept them; the description is 13 bytes, which
	// Layout::kDescription relies on.
	ExtendedSavegameHeader h;
	h.description = "Caf\xC3\xA9 at dawn"; // UTF-8
	h.year = 2024;
	h.month = 12;
	h.day = 31;
	h.hour = 23;
	h.minute = 59;
	h.playtime = 0xDEADBEEF;
	h.isAutosave = true;
	return h;
}

/** payload + header (+ thumbnail) as one save image. */
Bytes buildSave(const std::string &payload, const ExtendedSavegameHeader &h, const Graphics::Surface *thumb) {
	// The payload goes first, so the header starts at payload.size(), which the reader reports
	// back as payloadSize.
	Common::MemoryWriteStreamDynamic out(Common::DisposeAfterUse::YES);
	out.write(payload.data(), (uint32)payload.size());
	EXPECT_TRUE(writeExtendedSavegameHeader(&out, h, thumb));
	return Bytes(out.getData(), out.getData() + out.size());
}

// skipThumbnail defaults to true, so callers that need the thumbnail pass false.
bool parse(const Bytes &data, ExtendedSavegameHeader &h, bool skipThumbnail = true) {
	Common::MemoryReadStream in(data.data(), (uint32)data.size());
	return readExtendedSavegameHeader(&in, &h, skipThumbnail);
}

// --- Extended header ---------------------------------------------------------

TEST(SaveHeader, RoundTripWithThumbnail) {
	SurfacePtr thumb = smallThumbnail();
	const Bytes save = buildSave("PAYLOAD", sampleHeader(), thumb.get());

	Common::MemoryReadStream in(save.data(), (uint32)save.size());
	// Starting at offset 3 shows that the reader does not depend on the stream position and puts
	// it back afterwards.
	in.seek(3);
	ExtendedSavegameHeader h;
	ASSERT_TRUE(readExtendedSavegameHeader(&in, &h, false));
	EXPECT_EQ(in.pos(), 3) << "the stream position is kept";
	EXPECT_EQ(h.description, "Caf\xC3\xA9 at dawn");
	EXPECT_EQ(h.year, 2024);
	EXPECT_EQ(h.month, 12);
	EXPECT_EQ(h.day, 31);
	EXPECT_EQ(h.hour, 23);
	EXPECT_EQ(h.minute, 59);
	EXPECT_EQ(h.playtime, 0xDEADBEEFu);
	EXPECT_TRUE(h.isAutosave);
	// 7 is the length of "PAYLOAD", the bytes before the header.
	EXPECT_EQ(h.payloadSize, 7u);
	ASSERT_NE(h.thumbnail, nullptr);
	EXPECT_EQ(h.thumbnail->format, kRGB565);
	ASSERT_EQ(h.thumbnail->w, 4);
	ASSERT_EQ(h.thumbnail->h, 3);
	for (int y = 0; y < 3; y++)
		for (int x = 0; x < 4; x++)
			EXPECT_EQ(h.thumbnail->getPixel(x, y), thumb->getPixel(x, y));

	ExtendedSavegameHeader skipped;
	// Skipping the thumbnail still parses everything else and leaves thumbnail null.
	ASSERT_TRUE(parse(save, skipped, true));
	EXPECT_EQ(skipped.thumbnail, nullptr);
	EXPECT_EQ(skipped.payloadSize, 7u);
}

TEST(SaveHeader, WithoutThumbnailAndWithEmptyPayload) {
	ExtendedSavegameHeader in = sampleHeader();
	in.description.clear();
	const Bytes save = buildSave("", in, nullptr);
	// With an empty payload, an empty description and no thumbnail, the image is exactly the
	// minimum header plus the trailer.
	EXPECT_EQ(save.size(), kSavegameHeaderMinSize + kSavegameTrailerSize);
	ExtendedSavegameHeader h;
	ASSERT_TRUE(parse(save, h, false));
	EXPECT_EQ(h.payloadSize, 0u);
	EXPECT_TRUE(h.description.empty());
	EXPECT_EQ(h.thumbnail, nullptr);
}

TEST(SaveHeader, ThumbnailsInOtherFormatsAreStoredAsRGB565) {
	Graphics::Surface wide;
	wide.create(2, 1, kXRGB8888);
	// Pure red and green in XRGB8888 must come back as RGB565 0xF800 and 0x07E0, so the writer
	// converts before storing.
	wide.setPixel(0, 0, 0xFF0000);
	wide.setPixel(1, 0, 0x00FF00);
	const Bytes save = buildSave("p", sampleHeader(), &wide);
	// wide is freed before parsing, so the save must already hold the pixel data itself.
	wide.free();
	ExtendedSavegameHeader h;
	ASSERT_TRUE(parse(save, h, false));
	ASSERT_NE(h.thumbnail, nullptr);
	EXPECT_EQ(h.thumbnail->getPixel(0, 0), 0xF800u);
	EXPECT_EQ(h.thumbnail->getPixel(1, 0), 0x07E0u);
}

TEST(SaveHeader, OutOfRangeDateFieldsAreClampedWhenWritten) {
	// Default month and day are 0, which the reader refuses (see the "day 0" damage case), so the
	// writer must raise them to 1 for its own output to parse.
	ExtendedSavegameHeader unset; // month and day 0
	ExtendedSavegameHeader h;
	ASSERT_TRUE(parse(buildSave("x", unset, nullptr), h));
	EXPECT_EQ(h.month, 1);
	EXPECT_EQ(h.day, 1);
}

/** Offsets inside a save built from "PAYLOAD" + sampleHeader() + smallThumbnail(). */
struct Layout {
	static constexpr size_t kDescription = 13; // bytes of sampleHeader()'s description
	// 7 + 7 + 13 = 27: seven payload bytes, seven header bytes before the description, then the
	// description.
	static constexpr size_t kYear = 7 + 7 + kDescription;
	// The header starts at 7; descLen is at 12, after the 4-byte tag and the version byte at
	// header + 4.
	size_t header = 7;
	size_t descLen = 7 + 5;
	// From kYear = 27: month 29, day 30, hour 31, minute 32, four more bytes, then the autosave
	// flag at 37, the thumbnail flag at 38 and the thumbnail block at 39.
	size_t month = kYear + 2;
	size_t minute = kYear + 5;
	size_t autosave = kYear + 10;
	size_t hasThumb = kYear + 11;
	size_t thumb = kYear + 12;
};

struct Damage {
	const char *what;
	std::function<void(Bytes &)> apply;
};

class SaveHeaderDamage : public ::testing::TestWithParam<Damage> {};

// Each damage must make the reader return false both when loading and when skipping the thumbnail,
// leave h's description and thumbnail as they were, and put the stream back at 0.
TEST_P(SaveHeaderDamage, IsRefusedAndLeavesTheHeaderAlone) {
	SurfacePtr thumb = smallThumbnail();
	Bytes save = buildSave("PAYLOAD", sampleHeader(), thumb.get());
	GetParam().apply(save);

	ExtendedSavegameHeader h;
	h.description = "untouched";
	Common::MemoryReadStream in(save.data(), (uint32)save.size());
	EXPECT_FALSE(readExtendedSavegameHeader(&in, &h, false));
	EXPECT_FALSE(readExtendedSavegameHeader(&in, &h, true));
	EXPECT_EQ(h.description, "untouched");
	EXPECT_EQ(h.thumbnail, nullptr);
	EXPECT_EQ(in.pos(), 0);
}

// A single instance whose offsets the damage lambdas below read when each case runs.
const Layout L;

// The offset at size - 8 must name the header start exactly, since one byte off either way is
// refused. Clearing the thumbnail flag leaves the thumbnail bytes unread before the trailer,
// refused like the inserted extra byte, so the header must end where the trailer begins. Height 4
// adds one 4-pixel row, 8 bytes, that would run into the trailer.
INSTANTIATE_TEST_SUITE_P(
    Cases, SaveHeaderDamage,
    ::testing::Values(
        Damage{"empty", [](Bytes &b) { b.clear(); }},
        Damage{"trailer cut", [](Bytes &b) { b.pop_back(); }},
        Damage{"trailer tag", [](Bytes &b) { b.back() = 'X'; }},
        Damage{"offset past the end", [](Bytes &b) { WRITE_LE_UINT32(&b[b.size() - 8], 0xFFFFFFF0u); }},
        Damage{"offset one late", [](Bytes &b) { WRITE_LE_UINT32(&b[b.size() - 8], (uint32)L.header + 1); }},
        Damage{"offset one early", [](Bytes &b) { WRITE_LE_UINT32(&b[b.size() - 8], (uint32)L.header - 1); }},
        Damage{"header tag", [](Bytes &b) { b[L.header] = 'h'; }},
        Damage{"version", [](Bytes &b) { b[L.header + 4] = 2; }},
        Damage{"description longer than the header", [](Bytes &b) { WRITE_LE_UINT16(&b[L.descLen], 0xFFFF); }},
        Damage{"description one byte longer", [](Bytes &b) { WRITE_LE_UINT16(&b[L.descLen], Layout::kDescription + 1); }},
        Damage{"month 13", [](Bytes &b) { b[L.month] = 13; }},
        Damage{"day 0", [](Bytes &b) { b[L.month + 1] = 0; }},
        Damage{"hour 24", [](Bytes &b) { b[L.minute - 1] = 24; }},
        Damage{"minute 60", [](Bytes &b) { b[L.minute] = 60; }},
        Damage{"autosave flag 2", [](Bytes &b) { b[L.autosave] = 2; }},
        Damage{"thumbnail flag 2", [](Bytes &b) { b[L.hasThumb] = 2; }},
        Damage{"thumbnail flag cleared", [](Bytes &b) { b[L.hasThumb] = 0; }},
        Damage{"thumbnail tag", [](Bytes &b) { b[L.thumb] = 'X'; }},
        Damage{"thumbnail height grows into the trailer", [](Bytes &b) { WRITE_LE_UINT16(&b[L.thumb + 7], 4); }},
        Damage{"thumbnail width 0", [](Bytes &b) { WRITE_LE_UINT16(&b[L.thumb + 5], 0); }},
        Damage{"thumbnail 3 bytes per pixel", [](Bytes &b) { b[L.thumb + 9] = 3; }},
        Damage{"extra byte before the trailer", [](Bytes &b) { b.insert(b.end() - 8, 0); }}),
    [](const ::testing::TestParamInfo<Damage> &info) {
	    // Test names may only hold letters, digits and underscores, so every other character of
	    // what becomes '_'.
	    std::string name;
	    for (const char *p = info.param.what; *p; p++)
		    name += isalnum((unsigned char)*p) ? *p : '_';
	    return name;
    });

TEST(SaveHeader, LayoutOffsetsMatchTheWriter) {
	// Guards the damage table above: it pokes bytes at these offsets.
	SurfacePtr thumb = smallThumbnail();
	Bytes save = buildSave("PAYLOAD", sampleHeader(), thumb.get());
	// Each check reads a byte that the damage table pokes, so if the writer's layout moves, this
	// test fails and points at Layout rather than leaving the damage cases to fail for unclear
	// reasons.
	EXPECT_EQ(READ_BE_UINT32(&save[L.header]), kSavegameHeaderTag);
	EXPECT_EQ(READ_LE_UINT16(&save[L.descLen]), Layout::kDescription);
	EXPECT_EQ(save[L.month], 12);
	EXPECT_EQ(save[L.minute], 59);
	EXPECT_EQ(save[L.autosave], 1);
	EXPECT_EQ(save[L.hasThumb], 1);
	EXPECT_EQ(READ_BE_UINT32(&save[L.thumb]), MKTAG('T', 'H', 'M', 'B'));
	// 4 * 3 * 2 is the thumbnail's pixel data at 2 bytes per pixel; nothing else may come before
	// the trailer.
	EXPECT_EQ(save.size(), L.thumb + Graphics::kThumbnailHeaderSize + 4 * 3 * 2 + kSavegameTrailerSize);
}

TEST(SaveHeader, SeedCorpusParses) {
	// Every file in the seed corpus must parse with the current reader, thumbnail included, and at
	// least 3 must be found, so an empty or misplaced directory fails.
	const std::filesystem::path corpus = std::filesystem::path(QUARNEL_TEST_SOURCE_DIR) / "fuzz/corpus/save_header";
	int seeds = 0;
	for (const auto &entry : std::filesystem::directory_iterator(corpus)) {
		const std::string data = TestSupport::readFile(entry.path());
		ExtendedSavegameHeader h;
		EXPECT_TRUE(parse(Bytes(data.begin(), data.end()), h, false)) << entry.path();
		seeds++;
	}
	EXPECT_GE(seeds, 3);
}

// --- Thumbnail block -------------------------------------------------------------

Bytes thumbnailBlock(const Graphics::Surface &s) {
	// Writes the thumbnail block alone, without header or trailer.
	Common::MemoryWriteStreamDynamic out(Common::DisposeAfterUse::YES);
	EXPECT_TRUE(Graphics::saveThumbnail(out, &s));
	return Bytes(out.getData(), out.getData() + out.size());
}

TEST(Thumbnail, BlockRoundTripIsLittleEndianRGB565) {
	SurfacePtr thumb = smallThumbnail();
	Bytes block = thumbnailBlock(*thumb);
	// 24 is 4 x 3 pixels at 2 bytes; with the first pixel at 10, the block header is 10 bytes.
	ASSERT_EQ(block.size(), Graphics::kThumbnailHeaderSize + 24);
	EXPECT_EQ(block[4], 1);                         // version
	EXPECT_EQ(READ_LE_UINT16(&block[5]), 4);        // width
	EXPECT_EQ(READ_LE_UINT16(&block[7]), 3);        // height
	EXPECT_EQ(block[9], 2);                         // bytes per pixel
	EXPECT_EQ(READ_LE_UINT16(&block[10]), 0x1234);  // first pixel

	// The extra byte shows that loading and skipping both stop at the block's end, at size - 1.
	block.push_back(0xAB); // whatever follows the block
	Common::MemoryReadStream in(block.data(), (uint32)block.size());
	// loadThumbnail then reads from the same stream and still starts at the tag.
	EXPECT_TRUE(Graphics::checkThumbnailHeader(in));
	Graphics::Surface *loaded = nullptr;
	ASSERT_TRUE(Graphics::loadThumbnail(in, loaded));
	SurfacePtr owner(loaded);
	EXPECT_EQ(in.pos(), (int64)block.size() - 1);
	EXPECT_EQ(loaded->getPixel(3, 2), thumb->getPixel(3, 2));

	in.seek(0);
	ASSERT_TRUE(Graphics::skipThumbnail(in));
	EXPECT_EQ(in.pos(), (int64)block.size() - 1);
}

TEST(Thumbnail, TruncatedOrImpossibleBlocksAreRefusedInPlace) {
	SurfacePtr thumb = smallThumbnail();
	const Bytes good = thumbnailBlock(*thumb);
	std::vector<Bytes> bad;
	bad.push_back(Bytes(good.begin(), good.end() - 1));     // one pixel byte short
	bad.push_back(Bytes(good.begin(), good.begin() + 9));   // header cut
	Bytes big = good;
	// Enlarged sizes make the stated pixel data longer than the block; version 0 is refused as
	// well.
	WRITE_LE_UINT16(&big[5], 1025);
	bad.push_back(big);
	Bytes huge = good;
	WRITE_LE_UINT16(&huge[5], 1024);
	WRITE_LE_UINT16(&huge[7], 1024);
	bad.push_back(huge);
	Bytes version = good;
	version[4] = 0;
	bad.push_back(version);

	for (size_t i = 0; i < bad.size(); i++) {
		SCOPED_TRACE(i);
		Common::MemoryReadStream in(bad[i].data(), (uint32)bad[i].size());
		// loaded starts as a non-null dummy so the test can see a failed load set it to nullptr;
		// it is never dereferenced.
		Graphics::Surface *loaded = reinterpret_cast<Graphics::Surface *>(1);
		EXPECT_FALSE(Graphics::loadThumbnail(in, loaded));
		EXPECT_EQ(loaded, nullptr);
		EXPECT_EQ(in.pos(), 0);
		EXPECT_FALSE(Graphics::skipThumbnail(in));
	}
}

TEST(Thumbnail, IsBoxFilteredFromAPalettedPictureKeepingTheAspect) {
	// 640 x 480 stripes of palette colours 0 (black) and 1 (white), 2 pixels
	// each: every thumbnail pixel covers 4 x 4 source pixels, half of each.
	std::vector<byte> pixels(640 * 480);
	for (int y = 0; y < 480; y++)
		for (int x = 0; x < 640; x++)
			pixels[y * 640 + x] = (x / 2) % 2;
	byte palette[256 * 3] = {};
	palette[3] = palette[4] = palette[5] = 0xFF;

	Graphics::Surface thumb;
	// 640 / 4 = 160 and 480 / 4 = 120; each output pixel averages half black and half white, about
	// 127, with a wider tolerance on the 5-bit red than on the 6-bit green.
	ASSERT_TRUE(Graphics::createThumbnail(&thumb, pixels.data(), 640, 480, palette));
	EXPECT_EQ(thumb.w, 160);
	EXPECT_EQ(thumb.h, 120);
	EXPECT_EQ(thumb.format, kRGB565);
	uint8 r, g, b;
	kRGB565.colorToRGB(thumb.getPixel(17, 33), r, g, b);
	EXPECT_NEAR(r, 127, 8);
	EXPECT_NEAR(g, 127, 4);
	thumb.free();

	// A 320 x 200 source yields height 100, halved here rather than quartered.
	ASSERT_TRUE(Graphics::createThumbnail(&thumb, pixels.data(), 320, 200, palette));
	EXPECT_EQ(thumb.h, 100);
	thumb.free();
}

// --- Surface -------------------------------------------------------------------

TEST(Surface, CreateIsZeroFilledWithATightPitch) {
	Graphics::Surface s;
	s.create(13, 5, kRGB565);
	// A pitch of 26 is 13 pixels at 2 bytes with no padding, so pixel (2, 1) lies 26 + 2 * 2 = 30
	// bytes in.
	EXPECT_EQ(s.pitch, 26);
	for (int y = 0; y < 5; y++)
		for (int x = 0; x < 13; x++)
			ASSERT_EQ(s.getPixel(x, y), 0u);
	EXPECT_EQ(static_cast<byte *>(s.getBasePtr(2, 1)), static_cast<byte *>(s.getPixels()) + 26 + 4);
	s.free();
	// free empties the surface and resets its width to 0.
	EXPECT_TRUE(s.empty());
	EXPECT_EQ(s.w, 0);
}

TEST(Surface, ConvertsPalettedAndBetweenColourFormats) {
	Graphics::Surface clut;
	clut.create(2, 1, kCLUT8);
	clut.setPixel(0, 0, 1);
	clut.setPixel(1, 0, 2);
	byte palette[256 * 3] = {};
	palette[3] = 0xFF;                 // 1: red
	// Palette entries are 3 bytes: index 1 starts at 3, index 2 at 6; red maps to RGB565 0xF800
	// and cyan to 0x07FF.
	palette[6 + 1] = palette[6 + 2] = 0xFF; // 2: cyan

	SurfacePtr rgb(clut.convertTo(kRGB565, palette));
	EXPECT_EQ(rgb->getPixel(0, 0), 0xF800u);
	EXPECT_EQ(rgb->getPixel(1, 0), 0x07FFu);

	SurfacePtr wide(rgb->convertTo(kXRGB8888));
	EXPECT_EQ(wide->pitch, 8);
	EXPECT_EQ(wide->getPixel(0, 0), 0xFF0000u) << "5 bits widen by repeating their top bits";
	EXPECT_EQ(wide->getPixel(1, 0), 0x00FFFFu);

	SurfacePtr argb(clut.convertTo(Graphics::PixelFormat::createFormatARGB8888(), palette));
	EXPECT_EQ(argb->getPixel(0, 0), 0xFFFF0000u) << "paletted colours are opaque";

	SurfacePtr copy(new Graphics::Surface());
	copy->copyFrom(*wide);
	// copyFrom gets its own pixel buffer rather than sharing wide's.
	EXPECT_NE(copy->getPixels(), wide->getPixels());
	EXPECT_EQ(copy->getPixel(1, 0), 0x00FFFFu);
	clut.free();
}

TEST(Surface, ScaleSamplesTheNearestPixel) {
	Graphics::Surface s;
	s.create(2, 2, kCLUT8);
	s.setPixel(0, 0, 1);
	s.setPixel(1, 0, 2);
	s.setPixel(0, 1, 3);
	s.setPixel(1, 1, 4);
	// Scaling 2 x 2 up to 4 x 4 repeats each source pixel as a 2 x 2 block; scaling to 1 x 1 keeps
	// the top-left pixel.
	SurfacePtr big(s.scale(4, 4));
	const uint32 expected[4][4] = {{1, 1, 2, 2}, {1, 1, 2, 2}, {3, 3, 4, 4}, {3, 3, 4, 4}};
	for (int y = 0; y < 4; y++)
		for (int x = 0; x < 4; x++)
			EXPECT_EQ(big->getPixel(x, y), expected[y][x]) << x << "," << y;
	SurfacePtr small(s.scale(1, 1));
	EXPECT_EQ(small->getPixel(0, 0), 1u);
	s.free();
}

// --- SaveStateDescriptor -------------------------------------------------------------

TEST(SaveStateDescriptor, DefaultsToNoSaveAndFormatsDateAndTimeZeroPadded) {
	SaveStateDescriptor none;
	EXPECT_EQ(none.getSaveSlot(), -1);
	EXPECT_TRUE(none.getDeletableFlag());
	EXPECT_FALSE(none.getWriteProtectedFlag());

	SaveStateDescriptor d(3, Common::U32String("desc"));
	d.setSaveDate(2024, 3, 5);
	d.setSaveTime(7, 9);
	EXPECT_EQ(d.getSaveDate(), "2024-03-05");
	EXPECT_EQ(d.getSaveTime(), "07:09");
	d.setSaveDate(1999, 12, 31);
	d.setSaveTime(23, 59);
	EXPECT_EQ(d.getSaveDate(), "1999-12-31");
	EXPECT_EQ(d.getSaveTime(), "23:59");
	// 125 minutes plus 59999 ms shows as hours:minutes "2:05", with the 59.999 seconds dropped
	// rather than rounded up.
	d.setPlayTime((2 * 60 + 5) * 60000 + 59999);
	EXPECT_EQ(d.getPlayTimeText(), "2:05");
}

TEST(SaveStateDescriptor, OwnsItsThumbnailAndCopiesShareIt) {
	SaveStateDescriptor d(1, Common::U32String("x"));
	d.setThumbnail(smallThumbnail().release());
	SaveStateList list;
	list.push_back(d);
	list.push_back(SaveStateDescriptor(0, Common::U32String("y")));
	// Clearing d's thumbnail leaves the copy in the list with its own share, so the copy keeps the
	// thumbnail.
	d.setThumbnail(nullptr);
	ASSERT_NE(list[0].getThumbnail(), nullptr);
	EXPECT_EQ(list[0].getThumbnail()->w, 4);
	// Sorting by slot puts slot 0 first, and the thumbnail moves with its descriptor to index 1.
	sortSaveStateListBySlot(list);
	EXPECT_EQ(list[0].getSaveSlot(), 0);
	EXPECT_EQ(list[1].getThumbnail()->h, 3);
}

} // namespace
