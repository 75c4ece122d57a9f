#ifndef TESTS_BRIMLOCK_FIXTURES_H
#define TESTS_BRIMLOCK_FIXTURES_H

// Small synthetic game files in brimlock's formats, built by the tests.

#include "common/memstream.h"

#include "mux_encoder.h"

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace BrimlockTest {


/** Little-endian writer into a growing byte vector. */
struct Writer {
	Bytes bytes;

	Writer &u8(uint32_t v) { bytes.push_back((uint8_t)v); return *this; }
	Writer &u16(uint32_t v) { return u8(v).u8(v >> 8); }
	Writer &u32(uint32_t v) { return u16(v).u16(v >> 16); }
	Writer &raw(const Bytes &data) { bytes.insert(bytes.end(), data.begin(), data.end()); return *this; }
	Writer &str(const std::string &s) { bytes.insert(bytes.end(), s.begin(), s.end()); return *this; }
	/** `s` padded with NULs (or cut) to `width` bytes. */
	Writer &field(const std::string &s, size_t width) {
		for (size_t i = 0; i < width; i++)
			u8(i < s.size() ? (uint8_t)s[i] : 0);
		return *this;
	}
	size_t size() const { return bytes.size(); }
	void patch32(size_t at, uint32_t v) {
		for (int i = 0; i < 4; i++)
			bytes[at + i] = (uint8_t)(v >> (8 * i));
	}
};

/** Raw deflate (no zlib header) of `data`. */
Bytes rawDeflate(const Bytes &data);

inline Bytes bytesOf(const std::string &s) {
	return Bytes(s.begin(), s.end());
}

/** An archive entry: its data, and whether it is stored deflated (or with an unknown compression type). */
struct KroEntry {
	Bytes data;
	bool deflate = false;
	uint32_t compressionType = 0xFFFFFFFF; // 0xFFFFFFFF: 0 or 4 from `deflate`
};

/** A ".KRO" archive file of the entries. */
Bytes buildKro(const std::vector<KroEntry> &entries);

/** A pak directory block (row count, rows), plain. */
Bytes buildDirectoryRows(const std::vector<std::pair<std::string, uint32_t>> &rows);

/** The language directory file: block length, then the rows scrambled with `seed`. */
Bytes buildScrambledDirectory(const std::vector<std::pair<std::string, uint32_t>> &rows, uint8_t seed);

/** Run-length encodes a cel of width x height pixels (0 transparent). */
Bytes encodeCel(int width, int height, const Bytes &pixels);

struct CelSpec {
	int width;
	int height;
	Bytes data; // encoded
};

struct CommandSpec {
	uint8_t kind;
	uint16_t index; // with flag bits in the high byte when wanted
	std::vector<std::pair<int16_t, int16_t>> points;
};

struct ElementSpec {
	uint8_t flags = 0;
	std::vector<CommandSpec> commands;
};

struct FrameSpec {
	int16_t element;
	uint16_t ticks;
	int16_t x;
	int16_t y;
};

/** An animation resource with its four sections (the fourth empty). */
Bytes buildAnimation(const std::vector<ElementSpec> &elements, const std::vector<CelSpec> &cels,
                     const std::vector<std::vector<FrameSpec>> &frameLists);

/** One element drawing each cel at (0, 0), for simple cel tests. */
Bytes buildCelAnimation(const std::vector<CelSpec> &cels);

/** The "S_CURSOR" animation: 8 frame lists of one frame, list 5 of two. */
Bytes buildCursorAnimation();

struct GlyphSpec {
	int width = 0;
	int height = 0;
	int xOffs = 0;
	int yOffs = 0;
	int advance = 0;
	Bytes pixels; // width x height, or empty for a glyph without pixels
};

/** A font of the codes first .. first + glyphs - 1. */
Bytes buildFont(uint8_t first, const std::vector<GlyphSpec> &glyphs, uint8_t height = 8, uint8_t vertAdd = 2);

struct TextSpec {
	std::string identifier;
	bool hasSpeech = false;
	int16_t pakSlot = 0;
	std::vector<std::vector<std::string>> pages;
};

Bytes buildText(const std::vector<TextSpec> &items, const std::string &soundPak);

/** A memory stream over a copy of `data` that frees it. */
Common::MemoryReadStream *streamOf(const Bytes &data);

/** Loads a resource of class T from bytes. */
template<class T>
void loadResource(T &resource, const Bytes &data) {
	std::unique_ptr<Common::MemoryReadStream> stream(streamOf(data));
	resource.load(*stream);
}

} // namespace BrimlockTest


#include "resources/resource_manager.h"

#include <map>
#include <tuple>

namespace BrimlockTest {

/** A mono 8-bit PCM WAV file of `samples` samples at `rate`. */
Bytes buildWav(uint32_t samples, uint32_t rate = 11025);

/** A loader over resources held in memory by (pak name, pak slot, type); it counts its reads. */
class MemoryLoader : public Brimlock::ResourceLoader {
public:
	void add(const std::string &pak, int16 slot, int16 type, const Bytes &data) { _entries[{pak, slot, type}] = data; }
	byte *load(const Common::String &pakName, int16 pakSlot, int16 type, uint32 &size) override;
	int reads = 0;

private:
	std::map<std::tuple<std::string, int16, int16>, Bytes> _entries;
};

} // namespace BrimlockTest

namespace BrimlockTest {

struct MuxChunk {
	uint16_t type;
	Bytes payload;
};

/** A video chunk payload from a frame, compressed or not, full or delta. */
MuxChunk muxVideoChunk(const Bytes &frame, const Bytes *previous, bool compressed);

/** A movie of the given frames (each a list of chunks; an empty list is a frame without data). */
Bytes buildMux(uint16_t width, uint16_t height, uint16_t audioRate, uint16_t framePeriod,
               const std::vector<std::vector<MuxChunk>> &frames);

} // namespace BrimlockTest

#endif
