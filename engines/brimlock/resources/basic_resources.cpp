/*
 * Loads the simpler resource kinds: a CLUT8 picture, a palette, a bitmap font with per-character
 * records, a script program with an entry table, and a table of identified texts with pages of
 * lines. Each loader reads through a bounded cursor and keeps what the data reaches when it is
 * short, warning instead of failing. Only the text lookups stop the program, through error(). The
 * accessors return null, 0 or an end offset for indexes the data does not cover.
 */
#include "resources/basic_resources.h"

#include "common/debug.h"
#include "common/textconsole.h"
#include "common/util.h"

#include <cstring>

namespace Brimlock {

namespace {

// A text line holds at most this many characters; longer ones are cut.
const uint kMaxTextLineLength = 255;

/** Reads a NUL-terminated line, keeping its first 255 characters; the end of the data also ends it. */
Common::String readTextLine(Common::ByteCursor &cursor, bool &cut) {
	// One extra byte holds the terminator.
	char line[kMaxTextLineLength + 1];
	uint length = 0;
	byte c;
	// Characters past 255 are read and dropped, so the cursor still ends after the NUL. Once any
	// line is cut, cut stays set across calls.
	while (cursor.readByte(c) && c != 0) {
		if (length < kMaxTextLineLength)
			line[length++] = (char)c;
		else
			cut = true;
	}
	line[length] = 0;
	return Common::String(line);
}

/** A fixed-width ASCII field padded with NULs; a full field has no terminator. */
Common::String readNameField(Common::ByteCursor &cursor, uint width) {
	// strnlen stops at width, so a full field without a NUL still gives width characters. The
	// widths used here are 7 and 9.
	char name[16] = {};
	cursor.bytes(name, width);
	return Common::String(name, strnlen(name, width));
}

} // namespace

// ---- pictures and palettes ----

PictureResource::~PictureResource() {
	if (_picture) {
		_picture->free();
		delete _picture;
	}
}

void PictureResource::load(Common::MemoryReadStream &stream) {
	Common::ByteCursor cursor = cursorOver(stream);
	const uint16 width = cursor.u16le();
	const uint16 height = cursor.u16le();
	debug(1, "PictureResource::load() width = %d; height = %d", width, height);
	// A picture keeps only the rows its data reaches (and sizes the surface can hold).
	const size_t rowsInData = width ? (cursor.remaining() + width - 1) / width : 0;
	// The row count rounds up, so a partial last row counts: width 320 with 1000 bytes gives 4
	// rows, the last copying 40 bytes. Both sizes are clamped to 0x7FFF.
	const uint16 w = MIN<uint16>(width, 0x7FFF);
	const uint16 h = (uint16)MIN<size_t>(MIN<size_t>(height, rowsInData), 0x7FFF);
	if ((size_t)width * height > cursor.remaining() || w != width)
		warning("PictureResource::load() picture of %d x %d has only %u bytes of pixels", width, height,
		        (uint)cursor.remaining());
	_picture = new Graphics::Surface();
	_picture->create(w, h, Graphics::PixelFormat::createFormatCLUT8());
	for (uint16 y = 0; y < h; y++) {
		// Copies the surface width but advances by the stored width, so a clamped row's excess
		// bytes are dropped.
		const size_t length = MIN<size_t>(w, cursor.remaining());
		memcpy(_picture->getBasePtr(0, y), cursor.current(), length);
		cursor.skip(width <= cursor.remaining() ? width : cursor.remaining());
	}
}

void PaletteResource::load(Common::MemoryReadStream &stream) {
	Common::ByteCursor cursor = cursorOver(stream);
	// A short palette copies only the bytes present.
	if (!cursor.has(sizeof(_palette)))
		warning("PaletteResource::load() palette has only %u bytes", (uint)cursor.size());
	cursor.bytes(_palette, cursor.has(sizeof(_palette)) ? sizeof(_palette) : cursor.remaining());
}

// ---- fonts ----

void FontResource::load(Common::MemoryReadStream &stream) {
	Common::ByteCursor cursor = cursorOver(stream);
	// The first two bytes are unused.
	cursor.u8();
	cursor.u8();
	_firstChar = cursor.u8();
	_lastChar = cursor.u8();
	_height = cursor.u8();
	_vertAdd = cursor.u8();
	_totalHeight = _height + _vertAdd;
	cursor.u16le();
	// The count wraps in a byte. First 32 and last 126 give 95 characters; last 10 and first 20
	// give (byte)(-9) = 247.
	const uint count = (uint)(byte)(_lastChar + 1 - _firstChar);
	_chars.reserve(count);
	// Each record is 10 bytes: a 32-bit glyph offset, width, height, x offset, y offset, advance
	// and one unused byte.
	for (uint i = 0; i < count && !cursor.failed(); i++) {
		FontChar glyph;
		glyph._offset = cursor.u32le();
		glyph._width = cursor.u8();
		glyph._height = cursor.u8();
		glyph._xOffs = cursor.u8();
		glyph._yOffs = cursor.u8();
		glyph._advance = cursor.u8();
		cursor.u8();
		if (cursor.failed())
			break;
		debug(8, "%08X; %d,%d %d,%d %d", glyph._offset, glyph._width, glyph._height, glyph._xOffs, glyph._yOffs,
		      glyph._advance);
		_chars.push_back(glyph);
	}
	if (_chars.size() < count)
		warning("FontResource::load() font has %u of its %u character records", (uint)_chars.size(), count);
	// Glyph offsets count from the resource start, while _glyphData begins after the 8-byte header
	// and the records; 95 characters give 958. The value comes from count, not from the records
	// actually read.
	_glyphDataStart = 8 + 10 * count;
	if (cursor.remaining())
		_glyphData = Common::Array<byte>(cursor.current(), cursor.remaining());
}

const FontChar *FontResource::getChar(byte code) const {
	if (code < _firstChar || code > _lastChar)
		return nullptr;
	const uint index = code - _firstChar;
	return index < _chars.size() ? &_chars[index] : nullptr;
}

const byte *FontResource::getGlyphPixels(const FontChar &glyph) const {
	// Offset 0, or an offset inside the header or records, has no pixel data.
	if (glyph._offset == 0 || glyph._offset < _glyphDataStart)
		return nullptr;
	const size_t start = glyph._offset - _glyphDataStart;
	const size_t length = (size_t)glyph._width * glyph._height;
	// start is tested first, so size - start cannot underflow. Then width x height bytes must fit.
	if (start > _glyphData.size() || length > _glyphData.size() - start)
		return nullptr;
	return _glyphData.data() + start;
}

// ---- script programs ----

void ScriptResource::load(Common::MemoryReadStream &stream) {
	Common::ByteCursor cursor = cursorOver(stream);
	Common::Array<uint16> entries;
	uint16 entry;
	// At least one entry; the table ends where script 0's code begins, or at the data end.
	while (cursor.readUint16LE(entry)) {
		entries.push_back(entry);
		// entries[0] is a 16-bit word offset. For example, entries[0] = 3 stops the table after
		// three entries, at byte 6; entries[0] = 0 keeps one entry.
		if (cursor.pos() >= 2u * entries[0])
			break;
	}
	const size_t codeStart = entries.empty() ? 0 : 2u * entries[0];
	if (codeStart < cursor.size())
		_code = Common::Array<byte>(cursor.data() + codeStart, cursor.size() - codeStart);
	for (uint i = 0; i < entries.size(); i++) {
		// Offsets are kept relative to the code start: entry 10 with code at byte 6 gives offset
		// 14.
		const int64 offset = 2 * (int64)entries[i] - (int64)codeStart;
		if (offset < 0 || offset > (int64)_code.size()) {
			warning("ScriptResource::load() script %u starts outside the program", i);
			// Such a script starts at the code end, so getScript() gives the end pointer and
			// getScriptSize() gives 0.
			_scriptOffsets.push_back(_code.size());
		} else {
			_scriptOffsets.push_back((uint32)offset);
		}
	}
	debug(8, "script count = %d", (int)_scriptOffsets.size());
}

const byte *ScriptResource::getScript(uint index) const {
	if (index >= _scriptOffsets.size())
		return nullptr;
	return _code.data() + _scriptOffsets[index];
}

uint32 ScriptResource::getScriptSize(uint index) const {
	if (index >= _scriptOffsets.size())
		return 0;
	// The size runs to the end of the program, not to the next script.
	return _code.size() - _scriptOffsets[index];
}

// ---- texts ----

void TextResource::load(Common::MemoryReadStream &stream) {
	Common::ByteCursor cursor = cursorOver(stream);
	Common::Array<uint32> dataOffsets;
	// Index rows run up to the speech pak name, 9 bytes before the first item's data.
	int64 indexEnd = 0;
	// Each index row is 11 bytes: a 7-byte identifier and a 32-bit data offset.
	do {
		if (!cursor.has(11))
			break;
		TextItem item;
		item._identifier = readNameField(cursor, 7);
		// Stored offsets are one past the data position, so stored 0x41 gives 0x40. The first
		// row's offset fixes the index end 9 bytes before it, where the speech pak name sits.
		const uint32 dataOffset = cursor.u32le() - 1;
		debug(8, "[%s] -> %08X", item._identifier.c_str(), dataOffset);
		if (dataOffsets.empty())
			indexEnd = (int64)dataOffset - 9;
		_items.push_back(item);
		dataOffsets.push_back(dataOffset);
	} while ((int64)cursor.pos() < indexEnd);
	if ((int64)cursor.pos() != indexEnd)
		warning("TextResource::load() text index ends at %u instead of %d", (uint)cursor.pos(), (int)indexEnd);

	_soundPakName = readNameField(cursor, 9);
	debug(8, "_soundPakName = %s", _soundPakName.c_str());

	bool cut = false;
	for (uint i = 0; i < _items.size(); i++) {
		TextItem &item = _items[i];
		// An item whose offset fails to seek, or that lacks its 5 header bytes, keeps default
		// fields and no pages.
		if (!cursor.seek(dataOffsets[i]) || !cursor.has(5)) {
			warning("TextResource::load() text [%s] lies outside the resource", item._identifier.c_str());
			cursor.clearFailed();
			continue;
		}
		item._hasSpeech = cursor.u8() != 0;
		item._speechPakSlot = cursor.s16le();
		debug(8, "hasSpeech = %d; pakSlot = %d", item._hasSpeech, item._speechPakSlot);
		// The first word of the page table, halved, is the page count. The other words are skipped
		// and the pages are read in sequence: first word 6 gives 3 pages after skipping 4 bytes.
		const uint pageCount = cursor.u16le() / 2;
		cursor.skip(pageCount ? 2 * (pageCount - 1) : 0);
		for (uint p = 0; p < pageCount && !cursor.failed(); p++) {
			byte lineCount;
			if (!cursor.readByte(lineCount))
				break;
			TextPage page;
			// A page stops early at the data end, and a line cut by the end is kept as read.
			for (uint l = 0; l < lineCount && !cursor.atEnd(); l++)
				page.push_back(readTextLine(cursor, cut));
			item._pages.push_back(page);
		}
		if (cursor.failed())
			warning("TextResource::load() text [%s] runs past the resource", item._identifier.c_str());
		cursor.clearFailed();
	}
	if (cut)
		warning("TextResource::load() text lines over %u characters were cut", kMaxTextLineLength);
}

const TextItem &TextResource::getText(const Common::String &identifier) const {
	const int index = getIndex(identifier);
	if (index < 0)
		error("TextResource::getText() text %s not found", identifier.c_str());
	return _items[index];
}

const TextItem &TextResource::getText(uint index) const {
	if (index >= _items.size())
		error("TextResource::getText() index %u outside %u texts", index, (uint)_items.size());
	return _items[index];
}

// This is a linear search, so with duplicate identifiers the first one wins.
int TextResource::getIndex(const Common::String &identifier) const {
	for (uint i = 0; i < _items.size(); i++)
		if (_items[i]._identifier == identifier)
			return (int)i;
	return -1;
}

} // namespace Brimlock
