#ifndef TESTS_QORV2_QORV2_FIXTURES_H
#define TESTS_QORV2_QORV2_FIXTURES_H

// Synthetic qorv2 data built by the tests: little- and big-endian byte
// writers, picture and blob encoders, resource files of both generations and
// an Amiga archive folder, plus an engine fixture over a temporary game folder.

#include "common/archive.h"
#include "common/config-manager.h"
#include "common/fs.h"
#include "support/tempdir.h"
#include "support/warning_capture.h"

#include "qorv2.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Qorv2Test {

using Bytes = std::vector<uint8_t>;

/** Appends numbers and bytes; patches words written earlier. */
class Writer {
public:
	Bytes data;

	size_t size() const { return data.size(); }
	Writer &u8(uint8_t v) {
		data.push_back(v);
		return *this;
	}
	Writer &le16(uint16_t v) { return u8(v & 0xFF).u8(v >> 8); }
	Writer &le32(uint32_t v) { return le16(v & 0xFFFF).le16(v >> 16); }
	Writer &be16(uint16_t v) { return u8(v >> 8).u8(v & 0xFF); }
	Writer &be32(uint32_t v) { return be16(v >> 16).be16(v & 0xFFFF); }
	Writer &bytes(const Bytes &b) {
		data.insert(data.end(), b.begin(), b.end());
		return *this;
	}
	Writer &text(const std::string &s) {
		data.insert(data.end(), s.begin(), s.end());
		return *this;
	}
	Writer &fill(size_t count, uint8_t v = 0) {
		data.insert(data.end(), count, v);
		return *this;
	}
	/** Pads with zeros up to `offset`. */
	Writer &padTo(size_t offset) {
		if (data.size() < offset)
			data.resize(offset, 0);
		return *this;
	}
	void patchLe32(size_t at, uint32_t v) {
		for (int i = 0; i < 4; i++)
			data[at + i] = (uint8_t)(v >> (8 * i));
	}
	void patchLe16(size_t at, uint16_t v) {
		data[at] = v & 0xFF;
		data[at + 1] = v >> 8;
	}
};

// ---- pictures and blobs ------------------------------------------------------

/** A width x height picture whose pixel (x, y) is `f(x, y)`. */
template<typename F>
Bytes picture(int width, int height, F f) {
	Bytes pixels((size_t)width * height);
	for (int y = 0; y < height; y++)
		for (int x = 0; x < width; x++)
			pixels[(size_t)y * width + x] = (uint8_t)f(x, y);
	return pixels;
}

/** RLE rows of a 320-wide picture: runs of equal pixels as F0 count value, else literals. */
Bytes encodeRle(const Bytes &pixels, int width = 320, int height = 200);
/** Megapic rows: runs of 3+ as (0x80 | count) value, literals in packets of up to 127. */
Bytes encodeMegaPic(const Bytes &pixels, int width, int height);

struct BlobFrame {
	uint16_t anchorX = 0, anchorY = 0, width = 0, height = 0;
	Bytes pixels;
};

/** An animation-slot blob: header (position 1), the commands, the frames. */
Bytes makeBlob(const Bytes &commands, const std::vector<BlobFrame> &frames);
/** A frame of width x height filled with `value` + its pixel index (so mirroring shows). */
BlobFrame patternFrame(uint16_t width, uint16_t height, uint8_t value);

/** A glyph record: code, u16 width, height, pixels. */
Bytes glyphRecord(uint8_t code, uint16_t width, uint16_t height, uint8_t value);

/** A DOS string block's entries (scrambled), without the u16 block length. */
Bytes scrambleEntries(const std::vector<std::string> &entries);

// ---- DOS resource files ------------------------------------------------------

struct SlotSpec {
	uint16_t id = 0;
	Bytes blob;
	uint16_t setup = 0;
	bool mirror = false;
};

struct ObjectSpec {
	uint16_t index = 1;
	uint16_t x = 0, y = 0, owner = 0, orientation = 0, yOffset = 0;
	std::vector<SlotSpec> slots; ///< padded to the generation's slot count
	bool shading = false, scaling = false, display = false;
	/** Sized resources of the object's table: type (1-based) and payload. */
	std::vector<std::pair<int, Bytes>> resources;
	Bytes script;
	std::vector<std::string> strings;
	bool hasData = true;
};

struct SceneSpec {
	uint16_t number = 1;
	Bytes graphics; ///< the scene graphics record as built by the sceneGraphics helpers
	std::vector<std::pair<int, Bytes>> resources;
	Bytes script;
	std::vector<std::string> strings;
};

struct Gen1Layout {
	uint16_t mainActor = 1;
	uint16_t startScene = 1;
	Bytes shading;                 ///< 2048 bytes (zeros when empty)
	std::vector<Bytes> cursors;    ///< image records (u16 w, h, pixels), empty = absent; up to 33
	std::vector<Bytes> dialogueGlyphs;
	std::vector<Bytes> systemGlyphs;
	uint32_t globalTable0 = 0;
	std::vector<SceneSpec> scenes;
	std::vector<ObjectSpec> objects;
};

struct Gen1SceneGraphics {
	Bytes background; ///< 320 x 200
	Bytes palette;    ///< 768
	Bytes darken;     ///< 256
	Bytes distance, walk, shadow, area;
	struct Node {
		uint16_t x, y;
		Bytes links;
		uint16_t count;
	};
	std::vector<Node> nodes; ///< padded to 16
	uint16_t hotspotCount = 0;
	std::vector<uint16_t> hotspotColors;
	std::vector<std::pair<std::pair<uint16_t, uint16_t>, Bytes>> animations; ///< (x, y), blob
	uint16_t nodeCount = 0;
	uint16_t walk1 = 0, walk2 = 0, walk3 = 0, effectMode = 1, effectValue = 0;
};

Bytes buildGen1SceneGraphics(const Gen1SceneGraphics &g);
Bytes buildGen1(const Gen1Layout &layout);

struct HudSpec {
	uint16_t x = 0, y = 0, step = 0, activeStep = 0, hoverStep = 0, id = 0, page = 0;
	Bytes blob;
};

struct Gen2Layout {
	uint16_t mainActor = 1;
	uint16_t startScene = 1;
	Bytes palette; ///< 768
	uint16_t panelTop = 300, panelHeight = 100;
	std::vector<Bytes> panelPictures; ///< six entries: empty = absent, else an encoded megapic
	std::vector<HudSpec> hud;
	uint16_t invX = 0, invY = 0, invColumns = 0, invRows = 0;
	uint16_t waveVolume = 0;
	std::vector<Bytes> dialogueGlyphs, systemGlyphs;
	std::vector<SceneSpec> scenes;
	std::vector<ObjectSpec> objects;
};

struct Gen2SceneGraphics {
	Bytes background; ///< 640 x 400
	Bytes palette;
	Bytes darken;
	Bytes shading; ///< 8192
	Bytes distance; ///< 640 x 400
	Bytes walk, shadow, area; ///< 320 x 200 each
	std::vector<Gen1SceneGraphics::Node> nodes;
	uint16_t hotspotCount = 0;
	std::vector<uint16_t> hotspotColors;
	struct Anim {
		uint16_t x, y;
		Bytes blob;
		uint8_t halfX = 0, halfY = 0;
	};
	std::vector<Anim> animations;
	uint16_t nodeCount = 0;
	uint16_t walk1 = 0, walk2 = 0, walk3 = 0, effectMode = 1, effectValue = 0;
};

Bytes buildGen2SceneGraphics(const Gen2SceneGraphics &g);
Bytes buildGen2(const Gen2Layout &layout);

/** A small valid scene graphics record of either generation. */
Gen1SceneGraphics simpleGen1Graphics();
Gen2SceneGraphics simpleGen2Graphics();

// ---- Amiga data ----------------------------------------------------------------

struct AmigaMember {
	uint16_t type;
	uint16_t number;
	Bytes payload; ///< stored as is (pack it first for a PP20 member)
	uint16_t volume = 0;
};

/** Writes Mdir and the volumes (DataA with the scene table first) into `dir`, the fixture's search folder. */
void writeAmigaArchive(const TestSupport::TempDir &dir, const Bytes &sceneTable, const std::vector<AmigaMember> &members,
                       uint16_t sceneCount = 1);
/** An Info file with the given start scene, cursor objects and interface colours. */
Bytes amigaInfo(uint32_t startScene, const std::vector<uint16_t> &pens, const std::vector<uint16_t> &uiColors);
/** A full MXOO object resource with a script, strings, slots and an optional portrait. */
Bytes amigaMxoo(const Bytes &script, const Bytes &strings, const std::vector<Bytes> &slots, const Bytes &portrait);
/** An Amiga animation slot (header words, frames of six planes). */
Bytes amigaAnimSlot(uint16_t word0, uint16_t word1, uint16_t width, uint16_t height,
                    const std::vector<Bytes> &framePixels);
/** A simple object resource with five planes (and a mask plane when `mask` is not empty). */
Bytes amigaSimpleSprite(uint16_t width, uint16_t height, const Bytes &pixels, const Bytes &mask = Bytes());
/** Planar bytes of `planes` planes of a width x height picture. */
Bytes toPlanes(const Bytes &pixels, int width, int height, int planes);
/** An MXMM record with the given sections and tail. */
Bytes amigaMxmm(const std::vector<Bytes> &sections, const Bytes &tail);
/** A 210-byte MXMM tail. */
Bytes amigaTail(uint16_t nodeCount, uint16_t hotspotCount, const std::vector<uint8_t> &hotspotColors,
                const std::vector<uint16_t> &walk);
/** An MXFF font: glyph height, strip height, strip width, (code, position, width) entries, strip pixels. */
Bytes amigaMxff(uint16_t glyphHeight, uint16_t stripHeight, uint16_t stripWidth,
                const std::vector<std::array<int, 3>> &glyphs, const Bytes &strip);
/** A background chunk: six planes of 320 x 200, global colours 0-15, 200 rows of 16 colours (row 0 = globals 16-31). */
Bytes amigaBackground(const Bytes &registers, const std::vector<uint16_t> &global,
                      const std::vector<uint16_t> &rowColors);
/** A length-prefixed blob. */
Bytes lengthPrefixed(const Bytes &bytes);
Bytes pp(const Bytes &bytes);

// ---- engine fixture ------------------------------------------------------------

ADGameDescription description(Common::Platform platform, uint32_t flags = 0);

/** A game folder on the search path and an engine object over it. */
class EngineFixture : public ::testing::Test {
protected:
	void SetUp() override;
	void TearDown() override;

	/** The engine for a DOS or Amiga description (kept until the test ends). */
	Qorv2::Qorv2Engine &makeEngine(Common::Platform platform = Common::kPlatformDOS, uint32_t flags = 0);
	/** Writes a file into the game folder and lets the search path see it. */
	void writeFile(const std::string &name, const Bytes &bytes);
	/** An engine whose resource stream is `bytes` (generation `generation`) without start-up. */
	Qorv2::Qorv2Engine &engineOver(const Bytes &bytes, uint32_t generation);

	TestSupport::TempDir folder;
	ADGameDescription desc{};
	std::unique_ptr<Qorv2::Qorv2Engine> engine;
};

/** Pixel (x, y) of an 8-bit surface. */
inline uint8_t pixelAt(const Graphics::ManagedSurface &s, int x, int y) {
	return *(const uint8_t *)s.getBasePtr(x, y);
}

/** Whether the surface holds exactly `pixels` (row by row). */
::testing::AssertionResult surfaceEquals(const Graphics::ManagedSurface &s, const Bytes &pixels, int width, int height);

} // namespace Qorv2Test

#endif
