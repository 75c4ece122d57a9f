/*
 * Builds small byte images in the game's formats for the tests. Writer appends little-endian
 * fields, and each builder first encodes its records and then derives from their sizes the offset
 * tables that point at them, so every offset is final when written. Builders compose: encodeCel
 * output becomes cel data, buildCelAnimation and buildCursorAnimation feed buildAnimation, and
 * muxVideoChunk chunks go into buildMux. streamOf and MemoryLoader hand the bytes to the code
 * under test, each as a malloc'd copy.
 */
#include "fixtures.h"

#include <cstdlib>
#include <cstring>
#include <stdexcept>

namespace BrimlockTest {

Bytes buildDirectoryRows(const std::vector<std::pair<std::string, uint32_t>> &rows) {
	Writer w;
	w.u32((uint32_t)rows.size());
	for (const auto &row : rows)
		w.field(row.first, 8).u32(row.second);
	return w.bytes;
}

// Each byte becomes the plain byte XORed with the previous plain byte, the first with `seed`; seed
// 0x10 over plain 01 02 gives 11 03. The length prefix stays plain.
Bytes buildScrambledDirectory(const std::vector<std::pair<std::string, uint32_t>> &rows, uint8_t seed) {
	Bytes block = buildDirectoryRows(rows);
	uint8_t previous = seed;
	for (uint8_t &b : block) {
		const uint8_t plain = b;
		b = plain ^ previous;
		previous = plain;
	}
	Writer w;
	w.u32((uint32_t)block.size()).raw(block);
	return w.bytes;
}

// Each row is a run count byte, then per run a skip byte, count / 4, count % 4 and the count pixel
// bytes, then a tail byte of pixels left over. The row 0 0 5 6 0 of width 5 gives 01, 02 00 02 05
// 06, 01.
Bytes encodeCel(int width, int height, const Bytes &pixels) {
	Writer w;
	for (int y = 0; y < height; y++) {
		const uint8_t *row = pixels.data() + (size_t)y * width;
		std::vector<std::pair<int, int>> runs; // skip, count
		int x = 0;
		while (x < width) {
			int skip = 0;
			while (x < width && row[x] == 0 && skip < 255) {
				x++;
				skip++;
			}
			// Either the row ran out, or 255 transparent pixels were skipped and more follow.
			if (x >= width || row[x] == 0) {
				if (x >= width) {
					// The row ends in its tail.
					x -= skip;
					break;
				}
				// A gap longer than 255 is split into runs of 255 skipped pixels with no drawn
				// pixels.
				runs.push_back({skip, 0});
				continue;
			}
			int count = 0;
			while (x + count < width && row[x + count] != 0 && count < 1000)
				count++;
			runs.push_back({skip, count});
			x += count;
		}
		w.u8((uint32_t)runs.size());
		int position = 0;
		for (const auto &run : runs) {
			// A count can reach 1000, more than a byte holds, so it goes out as quotient and
			// remainder by 4; 10 pixels give 2 and 2.
			w.u8(run.first).u8(run.second / 4).u8(run.second % 4);
			position += run.first;
			for (int i = 0; i < run.second; i++)
				w.u8(row[position + i]);
			position += run.second;
		}
		// Trailing transparent pixels are not a run; this byte covers them, and it is 0 when the
		// last run reaches the edge.
		w.u8(width - position);
	}
	return w.bytes;
}

namespace {

/** An offset table of `count` entries followed by the records, the entries from `entry(i)`. */
Bytes offsetSection(const std::vector<Bytes> &records, uint32_t bias) {
	Writer w;
	// An empty section still gets a one-entry table holding 4, just past itself. Otherwise each
	// entry is the record's offset from the section start plus the bias; records of 6 and 10 bytes
	// give 8 and 14.
	const uint32_t tableSize = 4 * (uint32_t)(records.empty() ? 1 : records.size());
	uint32_t at = tableSize;
	if (records.empty())
		w.u32(4);
	for (const Bytes &record : records) {
		w.u32(at + bias);
		at += (uint32_t)record.size();
	}
	for (const Bytes &record : records)
		w.raw(record);
	return w.bytes;
}

} // namespace

Bytes buildAnimation(const std::vector<ElementSpec> &elements, const std::vector<CelSpec> &cels,
                     const std::vector<std::vector<FrameSpec>> &frameLists) {
	std::vector<Bytes> elementRecords;
	for (const ElementSpec &element : elements) {
		Writer w;
		// The element record is the flags and a command count, then per command its kind, point
		// count, index low and high byte, and its points as 16-bit pairs.
		w.u8(element.flags).u8((uint32_t)element.commands.size());
		for (const CommandSpec &command : element.commands) {
			w.u8(command.kind).u8((uint32_t)command.points.size()).u8(command.index & 0xFF).u8(command.index >> 8);
			for (const auto &point : command.points)
				w.u16((uint16_t)point.first).u16((uint16_t)point.second);
		}
		elementRecords.push_back(w.bytes);
	}
	std::vector<Bytes> celRecords;
	for (const CelSpec &cel : cels) {
		Writer w;
		// The cel record is a zero u16, the width, the height and the encoded data.
		w.u16(0).u16(cel.width).u16(cel.height).raw(cel.data);
		celRecords.push_back(w.bytes);
	}
	std::vector<Bytes> frameRecords;
	for (const auto &frames : frameLists) {
		Writer w;
		// The frame list record is a zero byte and a frame count, then per frame the element,
		// ticks, x and y as 16-bit fields.
		w.u8(0).u8((uint32_t)frames.size());
		for (const FrameSpec &frame : frames)
			w.u16((uint16_t)frame.element).u16(frame.ticks).u16((uint16_t)frame.x).u16((uint16_t)frame.y);
		frameRecords.push_back(w.bytes);
	}
	const Bytes elementSection = offsetSection(elementRecords, 0);
	// Cel offsets carry a bias of 2, unlike the element and frame tables.
	const Bytes celSection = offsetSection(celRecords, 2);
	// Without frame lists the section is empty and its header start is written as 0, so start3
	// equals start2.
	const Bytes frameSection = frameLists.empty() ? Bytes() : offsetSection(frameRecords, 0);
	Writer w;
	const uint32_t start0 = 16;
	const uint32_t start1 = start0 + (uint32_t)elementSection.size();
	const uint32_t start2 = start1 + (uint32_t)celSection.size();
	const uint32_t start3 = start2 + (uint32_t)frameSection.size();
	// The four starts follow the 16-byte header; the fourth points at the end of the data, an
	// empty section.
	w.u32(start0).u32(start1).u32(frameLists.empty() ? 0 : start2).u32(start3);
	w.raw(elementSection).raw(celSection).raw(frameSection);
	return w.bytes;
}

Bytes buildCelAnimation(const std::vector<CelSpec> &cels) {
	std::vector<ElementSpec> elements;
	for (size_t i = 0; i < cels.size(); i++)
		elements.push_back({0, {{1, (uint16_t)i, {{0, 0}}}}});
	return buildAnimation(elements, cels, {});
}

Bytes buildCursorAnimation() {
	// Element 0 a 4 x 4 arrow, element 1 a 2 x 2 dot; frame list 5 (the default cursor) alternates them.
	std::vector<std::vector<FrameSpec>> lists(8, std::vector<FrameSpec>{{0, 5, 0, 0}});
	lists[5] = {{0, 5, 0, 0}, {1, 5, 0, 0}};
	// Element 0 draws cel 0 at (−1, 1), element 1 draws cel 1 at (0, 0); the cels are solid colour
	// 9 and 8.
	return buildAnimation({{0, {{1, 0, {{-1, 1}}}}}, {0, {{1, 1, {{0, 0}}}}}},
	                      {{4, 4, encodeCel(4, 4, Bytes(16, 9))}, {2, 2, encodeCel(2, 2, Bytes(4, 8))}}, lists);
}

Bytes buildFont(uint8_t first, const std::vector<GlyphSpec> &glyphs, uint8_t height, uint8_t vertAdd) {
	Writer w;
	// The arithmetic is in uint8_t, so an empty glyph list gives first − 1, wrapping at 0.
	const uint8_t last = (uint8_t)(first + glyphs.size() - 1);
	w.u8(0).u8(0).u8(first).u8(last).u8(height).u8(vertAdd).u16(0);
	// Each glyph row is 10 bytes, so pixel data starts after an 8-byte header and the table; three
	// glyphs start at 38. A glyph without pixels gets offset 0 and moves nothing.
	uint32_t at = 8 + 10 * (uint32_t)glyphs.size();
	for (const GlyphSpec &glyph : glyphs) {
		w.u32(glyph.pixels.empty() ? 0 : at).u8(glyph.width).u8(glyph.height).u8(glyph.xOffs).u8(glyph.yOffs);
		w.u8(glyph.advance).u8(0);
		at += (uint32_t)glyph.pixels.size();
	}
	for (const GlyphSpec &glyph : glyphs)
		w.raw(glyph.pixels);
	return w.bytes;
}

Bytes buildText(const std::vector<TextSpec> &items, const std::string &soundPak) {
	std::vector<Bytes> records;
	for (const TextSpec &item : items) {
		Writer w;
		// The record is the speech flag and the pak slot, a u16 of twice the page count and a zero
		// u16 per extra page, then the pages as a line count and NUL-terminated lines.
		w.u8(item.hasSpeech).u16((uint16_t)item.pakSlot).u16(2 * (uint32_t)item.pages.size());
		for (size_t p = 1; p < item.pages.size(); p++)
			w.u16(0);
		for (const auto &page : item.pages) {
			w.u8((uint32_t)page.size());
			for (const std::string &line : page)
				w.str(line).u8(0);
		}
		records.push_back(w.bytes);
	}
	Writer w;
	// Directory rows are 11 bytes (a 7-byte identifier and a u32), then a 9-byte pak name, so
	// records start at 11n + 9; the written offset is one more, so two items start at 31 and write
	// 32.
	uint32_t at = 11 * (uint32_t)items.size() + 9;
	for (size_t i = 0; i < items.size(); i++) {
		w.field(items[i].identifier, 7).u32(at + 1);
		at += (uint32_t)records[i].size();
	}
	w.field(soundPak, 9);
	for (const Bytes &record : records)
		w.raw(record);
	return w.bytes;
}

Common::MemoryReadStream *streamOf(const Bytes &data) {
	// malloc(0) may return null, so at least one byte is allocated; the stream frees the copy.
	byte *copy = (byte *)malloc(data.size() ? data.size() : 1);
	if (!data.empty())
		memcpy(copy, data.data(), data.size());
	return new Common::MemoryReadStream(copy, (uint32)data.size(), Common::DisposeAfterUse::YES);
}

} // namespace BrimlockTest

#include "common/textconsole.h"

namespace BrimlockTest {

Bytes buildWav(uint32_t samples, uint32_t rate) {
	Writer w;
	// The RIFF size counts "WAVE", the 24-byte fmt chunk, the 8-byte data header and the samples.
	w.str("RIFF").u32(36 + samples).str("WAVE");
	// PCM, mono, with a byte rate equal to the sample rate, since each sample is one 8-bit byte
	// with block align 1.
	w.str("fmt ").u32(16).u16(1).u16(1).u32(rate).u32(rate).u16(1).u16(8);
	w.str("data").u32(samples);
	for (uint32_t i = 0; i < samples; i++)
		w.u8(i % 2 ? 0xA0 : 0x60);
	return w.bytes;
}

byte *MemoryLoader::load(const Common::String &pakName, int16 pakSlot, int16 type, uint32 &size) {
	// The count includes lookups that fail.
	reads++;
	auto it = _entries.find({pakName.c_str(), pakSlot, type});
	if (it == _entries.end())
		error("MemoryLoader: no %s slot %d type %d", pakName.c_str(), pakSlot, type);
	size = (uint32)it->second.size();
	// The caller gets its own malloc'd copy of at least one byte, with `size` set to the real
	// length.
	byte *data = (byte *)malloc(size ? size : 1);
	if (size)
		memcpy(data, it->second.data(), size);
	return data;
}

} // namespace BrimlockTest

namespace BrimlockTest {

MuxChunk muxVideoChunk(const Bytes &frame, const Bytes *previous, bool compressed) {
	const auto code = encodeMuxFrame(frame, previous);
	Bytes decoded = code.first;
	decoded.insert(decoded.end(), code.second.begin(), code.second.end());
	const Bytes data = compressed ? compressMux(decoded) : decoded;
	Writer w;
	// The flag byte has 4 for compressed and 2 for a delta against `previous`; the sizes that
	// follow are those of the two encoded parts before compression.
	w.u8((compressed ? 4 : 0) | (previous ? 2 : 0)).u32(0).u32((uint32_t)code.first.size());
	w.u32((uint32_t)code.second.size()).raw(data);
	return {0x6F, w.bytes};
}

Bytes buildMux(uint16_t width, uint16_t height, uint16_t audioRate, uint16_t framePeriod,
               const std::vector<std::vector<MuxChunk>> &frames) {
	// The header is 32 fixed bytes and then one u32 offset per frame.
	const uint32_t headerSize = 32 + 4 * (uint32_t)frames.size();
	Writer w;
	w.u32(0).u16(headerSize).u32((uint32_t)frames.size()).u16(0).u16(0).u16(audioRate).u32(0);
	w.u16(framePeriod).u16(0).u16(0).u16(0).u16(width).u16(height);
	Writer body;
	std::vector<uint32_t> offsets;
	for (const auto &frame : frames) {
		if (frame.empty()) {
			// A frame without chunks gets offset 0xFFFFFFFF and no body bytes.
			offsets.push_back(0xFFFFFFFF);
			continue;
		}
		// Offsets count from the file start, since the body follows the offset table directly.
		offsets.push_back(headerSize + (uint32_t)body.size());
		for (const MuxChunk &chunk : frame)
			body.u16(chunk.type).u32((uint32_t)chunk.payload.size()).raw(chunk.payload);
	}
	for (uint32_t offset : offsets)
		w.u32(offset);
	w.raw(body.bytes);
	return w.bytes;
}

} // namespace BrimlockTest
