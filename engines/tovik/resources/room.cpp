// Room data, texts and hero frames. Every length and count read from a
// resource is checked against the resource's own size before it is used.

#include "common/debug.h"
#include "common/endian.h"
#include "common/textconsole.h"

#include "gfx/palette_data.h"
#include "resources/room_text.h"
#include "tovik.h"

#include <cstdlib>
#include <cstring>
#include <memory>

namespace Tovik {

namespace {

// Every buffer from loadResourceBuffer is held in a ResourceBuffer, so it is released with free()
// when the holder leaves its scope.
struct FreeDeleter {
	void operator()(uint8 *p) const { free(p); }
};
typedef std::unique_ptr<uint8, FreeDeleter> ResourceBuffer;

// The room text block markers: 0xF4 + k carries language k, 0xF6 ends a block.
constexpr uint8 kTextMarker = 0xF4;
constexpr uint8 kTextBlockEnd = 0xF6;
// A room text starts with the 320-byte walk column table and the 432 bytes of walk row tables, so
// its first string block begins at byte 752.
constexpr int kRoomTextTablesSize = 320 + 432;

/** A length-prefixed record at `pos`, or null when it does not lie in the data. */
const uint8 *recordAt(const uint8 *data, int size, int pos, int &length) {
	// The byte at `pos` is the record's length and the text follows it. For example, with size 10
	// and pos 8, a length of 2 fails because only one byte follows, while a length of 1 returns
	// data + 9.
	if (pos < 0 || pos >= size)
		return nullptr;
	length = data[pos];
	if (length > size - pos - 1)
		return nullptr;
	return data + pos + 1;
}

} // namespace

// Letters are stored as their decoded code plus kTextOffset. Stored 0x61 ('A' + 0x20) decodes to
// 'A', and stored 0x81 decodes to 'a'. The seven accent codes go through the paired tables, and
// every other byte passes through unchanged.
uint8 decodeRoomChar(uint8 c) {
	if (c >= 'A' + kTextOffset && c <= 'Z' + kTextOffset)
		return (uint8)(c - kTextOffset);
	if (c >= (uint8)('a' + kTextOffset) && c <= (uint8)('z' + kTextOffset))
		return (uint8)(c - kTextOffset);
	for (int i = 0; i < 7; i++)
		if (c == kAccentCodes[i])
			return kAccentChars[i];
	return c;
}

// Writes exactly `n` bytes and no terminator; each caller places the 0 itself.
void TovikEngine::decodeRoomString(const uint8 *src, char *dst, int n) {
	for (int i = 0; i < n; i++)
		dst[i] = (char)decodeRoomChar(src[i]);
}

// An id of 0 skips that part, so what an earlier room loaded stays in place. The area, mask and
// text buffers are freed at the end of their own blocks, right after decoding.
void TovikEngine::loadRoomData(int pal, int img, int box, int msk, int txt) {
	if (pal)
		loadDataInto(pal, _targetPalette, sizeof(_targetPalette));
	if (img)
		loadDataInto(img, _roomLayer, kRoomSize);
	int size = 0;
	if (box) {
		ResourceBuffer data(loadResourceBuffer(box, size));
		decodeRoomAreas(data.get(), size);
	}
	if (msk) {
		ResourceBuffer data(loadResourceBuffer(msk, size));
		decodeRoomMask(data.get(), size);
	}
	if (txt) {
		ResourceBuffer data(loadResourceBuffer(txt, size));
		decodeRoomText(data.get(), size);
	}
}

// Each 5-byte record holds area, object, zOrder, light and shade. getRoomObjectAt indexes this
// array by a mask byte, so there can be at most 256 records. For example, 15 bytes give 3 records,
// and 16 bytes are fatal.
void TovikEngine::decodeRoomAreas(const uint8 *data, int size) {
	if (size % 5 != 0 || size / 5 > 256)
		error("decodeRoomAreas() invalid room area resource of %d bytes", size);
	for (int i = 0; i < size / 5; i++)
		if (data[i * 5] & 0x80)
			error("decodeRoomAreas() invalid walk area %d in record %d", data[i * 5], i);
	// Entries past the last record stay zero, so a mask value without a record maps to object 0.
	memset(_roomObjectAreas, 0, sizeof(_roomObjectAreas));
	for (int i = 0; i < size / 5; i++) {
		RoomObjectArea &a = _roomObjectAreas[i];
		a.area = data[i * 5];
		a.object = data[i * 5 + 1];
		a.zOrder = data[i * 5 + 2];
		a.light = data[i * 5 + 3];
		a.shade = data[i * 5 + 4];
	}
}

void TovikEngine::decodeRoomMask(const uint8 *data, int size) {
	int filled = 0;
	// The mask is run-length coded in triples: a value byte, then a little-endian 16-bit count.
	// The triple {7, 0x40, 0x01} fills 320 pixels with 7. A count is clipped to the pixels left,
	// bytes after a full layer are ignored, and a zero count uses up its triple without filling
	// anything.
	for (int pos = 0; filled < kRoomSize; pos += 3) {
		if (pos > size - 3)
			error("decodeRoomMask() mask data ends after %d of %d pixels", filled, kRoomSize);
		const int count = MIN<int>(READ_LE_UINT16(data + pos + 1), kRoomSize - filled);
		memset(_roomMaskLayer + filled, data[pos], count);
		filled += count;
	}
}

void TovikEngine::decodeRoomText(const uint8 *data, int size) {
	if (size < kRoomTextTablesSize)
		error("decodeRoomText() room text of %d bytes lacks its walk tables", size);
	memcpy(_roomWalkColumnTable, data, 320);
	memcpy(_roomWalkRowTables, data + 320, 432);
	decodeRoomStrings(data + kRoomTextTablesSize, size - kRoomTextTablesSize, false);
}

void TovikEngine::decodeRoomStrings(const uint8 *data, int size, bool skipObjectNames) {
	int pos = 0;
	// Returns false at the end of the block; `entry` counts 0xF4 records.
	auto readBlock = [&](const char *what, int first, int capacity, auto &table) {
		const int width = (int)sizeof(table[0]);
		// Starting at -1 means language records met before the first 0xF4 are ignored.
		int entry = -1;
		for (;;) {
			if (pos >= size)
				error("decodeRoomStrings() %s block runs past the room text", what);
			const uint8 marker = data[pos++];
			if (marker == kTextBlockEnd)
				return;
			if (pos >= size)
				error("decodeRoomStrings() %s record without a length", what);
			const int length = data[pos++];
			if (length > size - pos)
				error("decodeRoomStrings() %s record runs past the room text", what);
			// Every 0xF4 marker opens the next entry, and it is also the record for language 0.
			// With language 1, the stream F4 F5 F4 F5 stores entry 0 from the first F5 record and
			// entry 1 from the second.
			if (marker == kTextMarker)
				entry++;
			// Only non-empty records of the game's language are stored. A slot whose record is
			// empty keeps the zero from the memset before the block.
			if (marker == kTextMarker + _textLanguage && length != 0 && entry >= 0) {
				if (entry >= capacity)
					error("decodeRoomStrings() more than %d %s", capacity, what);
				char *dst = table[first + entry];
				const int n = MIN(length, width - 1);
				decodeRoomString(data + pos, dst, n);
				dst[n] = 0;
				debugC(9, kDebugResources, "decodeRoomStrings() %s[%d] '%s'", what, first + entry, dst);
			}
			// Records of other languages and any other marker bytes are stepped over by their
			// length.
			pos += length;
		}
	};
	if (!skipObjectNames) {
		memset(_roomObjectNames, 0, sizeof(_roomObjectNames));
		readBlock("_roomObjectNames", 0, 20, _roomObjectNames);
	}
	// Clears slots 200 to 249. The block fills at most slots 201 to 249, so slot 200 stays empty.
	memset(_globalDialogueTexts[200], 0, sizeof(_globalDialogueTexts[0]) * 50);
	readBlock("_globalDialogueTexts", 201, 49, _globalDialogueTexts);
}

void TovikEngine::loadActionData(int id) {
	if (id == 0)
		return;
	loadDataInto(id, _roomActionTable, kRoomActionTableSize);
}

void TovikEngine::loadDialogueData(int id) {
	int size = 0;
	ResourceBuffer data(loadResourceBuffer(id, size));
	decodeDialogueData(data.get(), size);
}

void TovikEngine::decodeDialogueData(const uint8 *data, int dataSize) {
	const int32 *col = _roomDataOffsets.col;
	// This is the size of the conversation state. It must fit both the state buffer and the
	// resource, because it is copied from the start of the data.
	const int d = col[12] + 205;
	if (d < 0 || d > kDialogueDataSize || d > dataSize)
		error("loadDialogueData() invalid conversation state size %d", d);
	const int questions = col[13], replies = col[15];
	if (questions < 0 || questions > kMaxDialogueQuestions || replies < 0 || replies > kMaxDialogueReplies)
		error("loadDialogueData() invalid counts %d questions %d replies", questions, replies);

	memset(_dialogueQuestionSounds, 0, sizeof(_dialogueQuestionSounds));
	memset(_dialogueReplySounds, 0, sizeof(_dialogueReplySounds));
	// Without the speech flag, both sound tables stay zero.
	if (_gameFlags & kGameFlagSpeech) {
		int questionOffset = col[18], replyOffset = col[19], replyCount = col[20];
		// An offset of 0 means both tables sit at the end of the data, each with one leading word.
		// With dataSize 1000, 3 questions and 4 replies, questionOffset is 1000 - 16 = 984,
		// replyOffset is 990, and the last reply word is read at 998.
		if (questionOffset == 0) {
			questionOffset = dataSize - 2 * (questions + replies + 1);
			replyOffset = questionOffset + 2 * questions;
			replyCount = replies;
		}
		if (questionOffset < 0 || replyOffset < 0 || replyCount < 0 || replyCount > kMaxDialogueReplies ||
		    questionOffset + (questions + 1) * 2 > dataSize || replyOffset + (replyCount + 1) * 2 > dataSize)
			error("loadDialogueData() speech tables lie outside the dialogue data");
		for (int q = 0; q < questions; q++)
			_dialogueQuestionSounds[q] = READ_LE_UINT16(data + questionOffset + 2 + 2 * q);
		for (int r = 0; r < replyCount; r++)
			_dialogueReplySounds[r] = READ_LE_UINT16(data + replyOffset + 2 + 2 * r);
	}
	// The state is copied only when a new conversation starts, so a running or resumed
	// conversation keeps its own state.
	if (_gameState.currentDialogue == 0 && !_dialogueResumed)
		memcpy(_gameState.dialogueData, data, d);

	for (int q = 0; q < questions; q++) {
		for (int j = 0; j < 2; j++) {
			int length = 0;
			// Each question takes 164 bytes: 82 per language, split into two 41-byte records for
			// its two lines. Each line is clipped to 40 characters.
			const uint8 *text = recordAt(data, dataSize, d + 164 * q + 82 * _textLanguage + 41 * j, length);
			if (!text)
				error("loadDialogueData() question %d lies outside the dialogue data", q);
			char *dst = _dialogueQuestions[q][j];
			const int n = MIN(length, 40);
			decodeRoomString(text, dst, n);
			dst[n] = 0;
			debugC(9, kDebugResources, "loadDialogueData() _dialogueQuestions[%d][%d] '%s'", q, j, dst);
		}
	}
	for (int r = 0; r < replies; r++) {
		int length = 0;
		// Reply records are 102 bytes apart, with 51 bytes per language, starting one stride past
		// col[14]. Reply 0 in language 1 is at col[14] + 153.
		const uint8 *text = recordAt(data, dataSize, col[14] + 102 * (r + 1) + 51 * _textLanguage, length);
		if (!text)
			error("loadDialogueData() reply %d lies outside the dialogue data", r);
		const int n = MIN(length, 50);
		decodeRoomString(text, _dialogueReplies[r], n);
		_dialogueReplies[r][n] = 0;
		debugC(9, kDebugResources, "loadDialogueData() _dialogueReplies[%d] '%s'", r, _dialogueReplies[r]);
	}
}

void TovikEngine::loadAnimData(const int *ids, int offset) {
	if (offset == 0)
		memset(_animFramesBuffer, 0, kAnimFramesBufferSize);
	if (offset < 0 || offset > kAnimFramesBufferSize)
		error("loadAnimData() invalid offset %d", offset);
	// `ids` ends at a 0 and may be null. Each resource is placed right after the previous one, in
	// the space still left in the buffer.
	for (; ids && *ids; ++ids) {
		int size = 0;
		loadDataInto(*ids, _animFramesBuffer + offset, kAnimFramesBufferSize - offset, &size);
		offset += size;
	}
}

void TovikEngine::loadMainTexts() {
	int size = 0;
	{
		const ResourceEntry *verbs = findData(0x142);
		// The panel is 320 pixels wide, so its height in rows is size / 320, with at most 12 rows.
		if (verbs->size > 320 * 12 || verbs->size % 320 != 0)
			error("Invalid verbs panel dimensions");
		loadData(0x142, _verbsPanelBitmap, &_verbsPanelBitmapSize);
	}
	if (_edition == 5) {
		// Labels come from strings 402 to 408 and are centred on these x positions. A missing
		// string leaves its place blank.
		static const int kLabelX[7] = {21, 67, 113, 159, 205, 251, 297};
		for (int i = 0; i < 7; i++) {
			const char *label = getString(402 + i);
			if (!label)
				continue;
			_cdFont.drawStringIn(_verbsPanelBitmap, _verbsPanelBitmapSize / 320, label,
			                     kLabelX[i] - _cdFont.getStringWidth(label) / 2, 0, 0xF2, -1, 0);
		}
	}
	if (isFloppy()) {
		loadDataInto(0x4DE, _floppySentenceColors, sizeof(_floppySentenceColors));
		const ResourceEntry *verbs = findData(0x4D8);
		if (verbs->size != 192)
			error("Invalid verbs text resource");
		// The 192 bytes hold 8 records of 24 bytes. Each record starts with a length of at most
		// 11, and its text is copied unchanged into _verbsName[1] to [8].
		uint8 verbData[192];
		loadData(0x4D8, verbData, nullptr);
		for (int i = 0; i < 8; i++) {
			const uint8 length = verbData[2 * i * 12];
			if (length > 11)
				error("Invalid text length in the floppy text table");
			memcpy(_verbsName[i + 1], verbData + 2 * i * 12 + 1, length);
			_verbsName[i + 1][length] = 0;
		}
	}
	ResourceBuffer data(loadResourceBuffer(0x143, size));
	decodeMainTexts(data.get(), size);
}

void TovikEngine::decodeMainTexts(const uint8 *data, int size) {
	const bool floppy = isFloppy();
	int dialoguePairs = 250;
	if (floppy) {
		// The size must be 2234 plus a whole number of 102-byte dialogue pairs, from 1 to 300. For
		// example, 2234 + 102 * 250 = 27734 bytes gives 250 pairs.
		if (size < 2336 || (size - 2234) % 102 != 0 || (size - 2234) / 102 > 300)
			error("Invalid main text resource");
		dialoguePairs = (size - 2234) / 102;
		debugC(9, kDebugResources, "loadMainTexts() %u dialogue texts", (uint)dialoguePairs);
	}
	const int k = _textLanguage;
	// One block: `pairs` records of `recordSize` bytes per language into `count` slots of `width`.
	auto readBlock = [&](const char *what, int base, int pairs, int recordSize, int maxLength, auto &table) {
		const int width = (int)sizeof(table[0]);
		for (int i = 0; i < pairs; i++) {
			// Each entry holds its two language records back to back. With recordSize 31, base 42,
			// i = 2 and k = 1, the record is at 42 + 5 * 31 = 197.
			const int pos = base + (2 * i + k) * recordSize;
			if (pos < 0 || pos + recordSize > size)
				error("Invalid main text resource");
			int length = data[pos];
			if (floppy) {
				if (length > maxLength)
					error("Invalid text length in the floppy text table");
			} else {
				// A stored length below the text offset is an empty text.
				length = MAX(0, length - kTextOffset);
				// Clipped so the text stays inside its own record, then to the slot width at the
				// next step.
				length = MIN(length, recordSize - 1);
			}
			length = MIN(length, width - 1);
			char *dst = table[i];
			for (int c = 0; c < length; c++)
				dst[c] = (char)(floppy ? data[pos + 1 + c] : (uint8)(data[pos + 1 + c] - kTextOffset));
			dst[length] = 0;
			debugC(9, kDebugResources, "loadMainTexts() %s[%d] '%s'", what, i, dst);
		}
	};
	readBlock("_verbPrepositions", 0, 3, 7, 6, _verbPrepositions);
	readBlock("_globalObjectNames", 42, 37, 31, 30, _globalObjectNames);
	readBlock("_globalDialogueTexts", 2234, dialoguePairs, 51, 50, _globalDialogueTexts);
	// On floppy the verb names came from resource 0x4D8 in loadMainTexts.
	if (!floppy)
		readBlock("_verbsName", 27812, 9, 12, 11, _verbsName);
	// This is 250 on CD, or the count derived from the resource size on floppy.
	_mainTextDialogueCount = dialoguePairs;
}

// This loader and loadTovikBeachFrames fill the same frame banks and colours, so whichever runs
// last decides the hero's frames and palette.
void TovikEngine::loadTovikFrames() {
	for (int i = 0; i < 4; i++)
		loadDataInto(0x13D + i, _tovikFrames[i], kHeroFrameBankSize);
	loadDataInto(0x141, _tovikHeadFrames, kHeroHeadFramesSize);
	memcpy(_tovikColors, PAL_TOVIK_1, sizeof(_tovikColors));
}

void TovikEngine::loadTovikBeachFrames() {
	for (int i = 0; i < 4; i++)
		loadDataInto(0x182 + i, _tovikFrames[i], kHeroFrameBankSize);
	loadDataInto(0x186, _tovikHeadFrames, kHeroHeadFramesSize);
	memcpy(_tovikColors, PAL_TOVIK_2, sizeof(_tovikColors));
}

void TovikEngine::loadInventoryResources() {
	// The panel is at most 320 by 60 pixels, and its actual size is recorded for drawing.
	loadDataInto(0x14C, _inventoryPanelBitmap, 320 * 60, &_inventoryPanelBitmapSize);
	loadDataInto(0x14D, _inventoryImages, 320 * 150);
}

void TovikEngine::playRoomSound(int cdId, int floppyId) {
	// A non-positive id for the running edition plays nothing.
	const int id = isFloppy() ? floppyId : cdId;
	if (id > 0)
		playSound(id, 1);
}

} // namespace Tovik
