/*
 * Builds the byte images that the text tests load: a stage text file whose rows are scrambled with
 * a per-position key, a translation catalogue, a ZIP of stored members, 8-bit BMP pictures and an
 * image index, all joined into a velmora.dat by buildVelmoraDat. StageTextFileBuilder keeps a
 * fixed-size header and appends row blocks in call order. build() then lays them out and fills the
 * section table. Integers are written little-endian through the VelmoraFixtures helpers.
 */
#include "text_fixtures.h"

#include "common/md5.h"
#include "common/textconsole.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>

namespace TextFixtures {

using VelmoraFixtures::putBytes;
using VelmoraFixtures::putUint16LE;
using VelmoraFixtures::putUint32LE;
using VelmoraFixtures::putUint8;
using VelmoraFixtures::setUint16LE;
using VelmoraFixtures::setUint32LE;

namespace {

// The key fills the file's first 321 bytes, and the section table starts right after it. 1021
// entries of 4 bytes end at 321 + 4084 = 4405, which is kFirstStaticBlock.
const uint32 kKeySize = 321;
const uint32 kSectionTable = 321;
const uint32 kSectionCount = 1021;
// A static block is 20000 cue bytes, then a 1-byte small count and a 2-byte large count. So the
// second block starts at 4405 + 20003 = 24408.
const uint32 kStaticBlockSize = 20003;
const uint32 kStaticCueBytes = 20000;
// A stage block's cue table has 100000 bytes, room for 20000 cues of 5 bytes.
const uint32 kStageCueBytes = 100000;
const uint32 kSmallWidth = 41;
const uint32 kLargeWidth = 321;

// Lays out the 5 bytes as record (uint16), lines (one byte), sample (uint16). The bounds checks in
// setUint16LE need at + 5 to lie inside out.
void writeCue(Bytes &out, size_t at, const Cue &cue) {
	setUint16LE(out, at, cue.record);
	out[at + 2] = cue.lines;
	setUint16LE(out, at + 3, cue.sample);
}

// The length is a uint16 prefix, followed by the raw bytes with no terminator.
void putString(Bytes &out, const std::string &text) {
	putUint16LE(out, (uint16)text.size());
	out.insert(out.end(), text.begin(), text.end());
}

} // namespace

// Each byte depends on its position and wraps mod 256, so a row unscrambled with the wrong offset
// shows.
Bytes defaultKey() {
	Bytes key(kKeySize);
	for (uint32 j = 0; j < kKeySize; ++j)
		key[j] = (byte)(j * 37 + 11);
	return key;
}

Bytes bytesOf(const std::string &text) {
	return Bytes(text.begin(), text.end());
}

// --- Stage text file ---

StageTextFileBuilder::StageTextFileBuilder() : _key(defaultKey()) {
	// The header covers the key, the table and both static blocks: 4405 + 2 * 20003 = 44411 zero
	// bytes. Row blocks are appended after it.
	_header.assign(kFirstStaticBlock + 2 * kStaticBlockSize, 0);
}

StageTextFileBuilder &StageTextFileBuilder::key(const Bytes &key) {
	_key = key;
	// Shorter keys are padded with zeros and longer ones cut, so build() can always copy exactly
	// 321 bytes.
	_key.resize(kKeySize, 0);
	return *this;
}

StageTextFileBuilder &StageTextFileBuilder::staticCue(uint32 blockOffset, uint32 id, uint32 variant, const Cue &cue) {
	// Cues sit 10 per id. For example, id 3, variant 2 lands at blockOffset + 32 * 5 = blockOffset
	// + 160.
	writeCue(_header, blockOffset + (id * 10 + variant) * 5, cue);
	return *this;
}

Bytes StageTextFileBuilder::scrambleRows(const std::vector<std::string> &rows, uint32 width) const {
	Bytes out;
	for (const std::string &text : rows) {
		Bytes row(width, 0);
		// Text longer than the row is cut. Text shorter than the row leaves zero padding, which
		// scrambles to the key byte.
		memcpy(row.data(), text.data(), std::min<size_t>(text.size(), width));
		for (uint32 j = 0; j < width; ++j)
			row[j] = (byte)(row[j] + _key[j]);
		putBytes(out, row);
	}
	return out;
}

StageTextFileBuilder &StageTextFileBuilder::staticRows(uint32 section, uint32 blockOffset,
                                                       const std::vector<std::string> &small,
                                                       const std::vector<std::string> &large) {
	// The counts go into the header's static block, not into the appended row block. Sizes beyond
	// 255 and 65535 are cut by the casts.
	const size_t counts = blockOffset + kStaticCueBytes;
	_header[counts] = (byte)small.size();
	setUint16LE(_header, counts + 1, (uint16)large.size());
	Bytes block = scrambleRows(small, kSmallWidth);
	putBytes(block, scrambleRows(large, kLargeWidth));
	_blocks.push_back({section, block});
	return *this;
}

StageTextFileBuilder &StageTextFileBuilder::stage(uint32 stage, const std::map<std::pair<uint32, uint32>, Cue> &cues,
                                                  const std::vector<std::string> &small,
                                                  const std::vector<std::string> &large) {
	Bytes block(kStageCueBytes, 0);
	for (const auto &cue : cues)
		writeCue(block, (cue.first.first * 100 + cue.first.second) * 5, cue.second);
	// The counts follow the cue table, at byte 100000 of the block. rawStageCounts() can overwrite
	// them in build().
	putUint8(block, (uint8)small.size());
	putUint16LE(block, (uint16)large.size());
	putBytes(block, scrambleRows(small, kSmallWidth));
	putBytes(block, scrambleRows(large, kLargeWidth));
	_blocks.push_back({stage, block});
	return *this;
}

StageTextFileBuilder &StageTextFileBuilder::rawSection(uint32 index, uint32 offset) {
	_rawSections[index] = offset;
	return *this;
}

StageTextFileBuilder &StageTextFileBuilder::rawStageCounts(uint32 stage, uint8 small, uint16 large) {
	_rawCounts[stage] = std::make_pair(small, large);
	return *this;
}

// Repeats build()'s layout without building: the header size plus every earlier block. With a
// repeated index, the first block wins. 0 means absent, which can never be a real block start
// because offset 0 lies in the key.
uint32 StageTextFileBuilder::blockOffset(uint32 index) const {
	uint32 at = (uint32)_header.size();
	for (const Block &block : _blocks) {
		if (block.index == index)
			return at;
		at += (uint32)block.bytes.size();
	}
	return 0;
}

Bytes StageTextFileBuilder::build() const {
	Bytes out = _header;
	// The header holds zeros where the key goes, so the key is stamped in only here.
	memcpy(out.data(), _key.data(), kKeySize);
	for (const Block &block : _blocks) {
		// Blocks whose index is 1021 or more are still appended but get no table entry.
		if (block.index < kSectionCount)
			setUint32LE(out, kSectionTable + 4 * block.index, (uint32)out.size());
		const size_t start = out.size();
		putBytes(out, block.bytes);
		auto counts = _rawCounts.find(block.index);
		// The size check keeps the overwrite to blocks long enough to hold the counts after a
		// 100000-byte cue table.
		if (counts != _rawCounts.end() && block.bytes.size() >= kStageCueBytes + 3) {
			out[start + kStageCueBytes] = counts->second.first;
			setUint16LE(out, start + kStageCueBytes + 1, counts->second.second);
		}
	}
	// Raw entries are written last, so they replace whatever the layout put in the table.
	for (const auto &raw : _rawSections)
		setUint32LE(out, kSectionTable + 4 * raw.first, raw.second);
	return out;
}

// --- Catalogue ---

Bytes buildCatalogue(const std::vector<CatalogueLanguage> &languages) {
	// Keys are collected once each, in first-seen order across all languages. Their position is
	// the number each text refers to.
	std::vector<std::string> keys;
	for (const CatalogueLanguage &language : languages) {
		for (const auto &text : language.texts) {
			if (std::find(keys.begin(), keys.end(), text.first) == keys.end())
				keys.push_back(text.first);
		}
	}
	Bytes out = bytesOf("HTRN");
	putUint16LE(out, 1);
	putUint16LE(out, (uint16)languages.size());
	for (const CatalogueLanguage &language : languages) {
		putString(out, language.code);
		putString(out, language.name);
	}
	putUint32LE(out, (uint32)keys.size());
	for (const std::string &key : keys) {
		putString(out, key);
		// Each key is followed by an empty second string.
		putString(out, "");
	}
	for (const CatalogueLanguage &language : languages) {
		// Every text's key is in keys, so this count matches the pairs that the loop writes.
		putUint32LE(out, (uint32)language.texts.size());
		for (uint32 k = 0; k < keys.size(); ++k) {
			auto text = language.texts.find(keys[k]);
			if (text == language.texts.end())
				continue;
			putUint32LE(out, k);
			putString(out, text->second);
		}
	}
	return out;
}

// --- ZIP ---

Bytes buildStoredZip(const std::vector<std::pair<std::string, Bytes>> &members) {
	Bytes out;
	Bytes central;
	for (const auto &member : members) {
		const std::string &name = member.first;
		const Bytes &data = member.second;
		// zlib's crc32 with 0 as its starting value gives the standard CRC of the whole member.
		const uint32 crc = (uint32)crc32(0, data.data(), (uInt)data.size());
		// Saved for the central record, which must point back at this local header.
		const uint32 localOffset = (uint32)out.size();

		putUint32LE(out, 0x04034b50);
		putUint16LE(out, 20);
		putUint16LE(out, 0);
		// Method 0, stored, is why both size fields below equal the data size.
		putUint16LE(out, 0); // stored
		putUint16LE(out, 0);
		putUint16LE(out, 0x21);
		putUint32LE(out, crc);
		putUint32LE(out, (uint32)data.size());
		putUint32LE(out, (uint32)data.size());
		putUint16LE(out, (uint16)name.size());
		putUint16LE(out, 0);
		putBytes(out, bytesOf(name));
		putBytes(out, data);

		putUint32LE(central, 0x02014b50);
		putUint16LE(central, 20);
		putUint16LE(central, 20);
		putUint16LE(central, 0);
		putUint16LE(central, 0);
		putUint16LE(central, 0);
		putUint16LE(central, 0x21);
		putUint32LE(central, crc);
		putUint32LE(central, (uint32)data.size());
		putUint32LE(central, (uint32)data.size());
		putUint16LE(central, (uint16)name.size());
		putUint16LE(central, 0);
		putUint16LE(central, 0);
		putUint16LE(central, 0);
		putUint16LE(central, 0);
		putUint32LE(central, 0);
		putUint32LE(central, localOffset);
		putBytes(central, bytesOf(name));
	}
	// The central directory follows the last member's data, and the end record gives its size and
	// offset.
	const uint32 centralOffset = (uint32)out.size();
	putBytes(out, central);
	putUint32LE(out, 0x06054b50);
	putUint16LE(out, 0);
	putUint16LE(out, 0);
	putUint16LE(out, (uint16)members.size());
	putUint16LE(out, (uint16)members.size());
	putUint32LE(out, (uint32)central.size());
	putUint32LE(out, centralOffset);
	putUint16LE(out, 0);
	return out;
}

// --- BMP ---

Bytes buildBmp8(uint32 width, uint32 height, const Bytes &pixels, const Bytes &rgb) {
	// Rows are padded to a multiple of 4 bytes. For example, width 5 gives stride 8.
	const uint32 stride = (width + 3) & ~3u;
	// 14 bytes of file header, 40 of info header and 256 palette entries of 4 bytes each: data
	// starts at 1078.
	const uint32 dataOffset = 14 + 40 + 256 * 4;
	Bytes out = bytesOf("BM");
	putUint32LE(out, dataOffset + stride * height);
	putUint32LE(out, 0);
	putUint32LE(out, dataOffset);
	putUint32LE(out, 40);
	putUint32LE(out, width);
	putUint32LE(out, height);
	putUint16LE(out, 1);
	putUint16LE(out, 8);
	putUint32LE(out, 0);
	putUint32LE(out, stride * height);
	putUint32LE(out, 2835);
	putUint32LE(out, 2835);
	putUint32LE(out, 256);
	putUint32LE(out, 0);
	// Palette entries are stored blue, green, red, zero. Colours past the end of rgb come out
	// black.
	for (uint32 i = 0; i < 256; ++i) {
		const size_t at = 3 * i;
		putUint8(out, at + 2 < rgb.size() ? rgb[at + 2] : 0);
		putUint8(out, at + 1 < rgb.size() ? rgb[at + 1] : 0);
		putUint8(out, at < rgb.size() ? rgb[at] : 0);
		putUint8(out, 0);
	}
	// The BMP stores the bottom row first. The count runs from height - 1 down to 0, while pixels
	// is top row first.
	for (uint32 row = height; row-- > 0;) {
		Bytes line(stride, 0);
		for (uint32 x = 0; x < width; ++x) {
			const size_t at = (size_t)row * width + x;
			line[x] = at < pixels.size() ? pixels[at] : 0;
		}
		putBytes(out, line);
	}
	return out;
}

// --- Image index ---

Bytes buildImageIndex(const std::string &textMd5, const std::vector<IndexArchive> &archives) {
	Bytes out = bytesOf("VGTI");
	putUint16LE(out, 1);
	putUint16LE(out, (uint16)archives.size());
	// The MD5 strings are written as raw characters with no length prefix, so readers rely on
	// their fixed size.
	putBytes(out, bytesOf(textMd5));
	for (const IndexArchive &archive : archives) {
		putBytes(out, bytesOf(archive.extension));
		putBytes(out, bytesOf(archive.md5));
		putUint8(out, (uint8)archive.overlays.size());
		for (const IndexOverlay &overlay : archive.overlays) {
			putUint8(out, overlay.chunk);
			putUint8(out, overlay.image);
			putUint8(out, overlay.mode);
			putUint8(out, overlay.paletteChunk);
			putUint16LE(out, overlay.x);
			putUint16LE(out, overlay.y);
		}
	}
	return out;
}

Bytes buildVelmoraDat(const std::vector<CatalogueLanguage> &languages, const Bytes &index,
                      const std::vector<std::pair<std::string, Bytes>> &more) {
	std::vector<std::pair<std::string, Bytes>> members;
	members.push_back({"grumlets.dat", buildCatalogue(languages)});
	// An empty index leaves the member out, so tests can build a dat without one.
	if (!index.empty())
		members.push_back({"grumlets.en.idx", index});
	members.insert(members.end(), more.begin(), more.end());
	return buildStoredZip(members);
}

std::string md5Hex(const Bytes &bytes) {
	uint8 digest[Common::kMD5DigestBytes];
	Common::md5Buffer(bytes.data(), bytes.size(), digest);
	// c_str() turns the Common::String into a std::string.
	return Common::md5DigestToString(digest).c_str();
}

} // namespace TextFixtures
