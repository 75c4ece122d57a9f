/*
 * Decodes one hero model's sprite banks into three canvases, one frame at a time: palette indices,
 * coverage and shadow. load reads the body index, palette, head index and banks, either as chunks
 * of RESOURCE.000 or as loose files. load with pieces takes them over and decodes every frame once
 * as a check. setFrame decodes a body frame for a facing and, on frame 0, a head over it. Action
 * and idle animations come from RESOURCE.001 and go through the same decodeBody path. The shown
 * facing, frame and head cache the last decode, and the dirty rectangle lets the next decode clear
 * only what runs wrote.
 */
#include "dashwick/actor/actor.h"

#include "common/endian.h"
#include "common/file.h"
#include "common/str.h"
#include "common/stream.h"

#include "dashwick/resources/loaders.h"

#include <algorithm>
#include <cstring>

namespace Velmora {

namespace {

// Each entry is eight little-endian 32-bit fields: run data start, then colour, shadow and
// coverage run counts, then anchor offsets x and y, then width and height.
const uint32 kEntrySize = 32;
// 8 facings by 19 frames by 32 bytes is 4864 bytes, the exact size a body index must have.
const uint32 kBodyIndexSize = DashwickActor::kFacings * DashwickActor::kBodyFrames * kEntrySize;
// 6 banks by 40 heads by 32 bytes is 7680 bytes.
const uint32 kHeadIndexSize = DashwickActorPieces::kHeadBanks * DashwickActor::kHeadFrames * kEntrySize;
const uint32 kPaletteSize = 512;
// The offset from an action animation's start to its run data is kMaxActionFrames entries of
// kEntrySize bytes, so the largest index fits before it.
const uint32 kActionIndexSize = 3200;
// RESOURCE.001's size table sits at byte 864, after 216 four-byte offsets.
const uint32 kActionTable = 4 * DashwickActor::kActionAnimations;
const int kHeadRows = 148;
// This value fills coverage and shadow runs that carry no bytes of their own.
const byte kFilled = 255;

// chunkBase is the RESOURCE.000 chunk of the body index, and the other pieces follow at fixed
// steps after it; namePart goes into loose file names.
struct ModelInfo {
	int chunkBase; // -1: files
	const char *namePart;
	int width, height, anchorX, anchorY;
};

// Models 1 and 2 are the loose-file models that fileModel tests.
const ModelInfo kModels[DashwickActor::kModelCount] = {
    {44, nullptr, 345, 518, 168, 434}, {-1, "spi", 237, 455, 120, 403}, {-1, "spd", 238, 455, 119, 403},
    {10, nullptr, 345, 518, 168, 434}, {27, nullptr, 345, 518, 168, 434}, {61, nullptr, 345, 518, 168, 434},
    {78, nullptr, 345, 518, 168, 434}, {95, nullptr, 345, 518, 168, 434},
};

/** The head bank (and facing group) of each facing. */
const byte kFacingGroup[DashwickActor::kFacings] = {0, 1, 2, 2, 3, 4, 4, 5};
/** The facing each head bank is checked over at load. */
const byte kHeadCheckFacing[DashwickActorPieces::kHeadBanks] = {0, 1, 2, 4, 5, 7};

uint32 field(const byte *entry, uint n) {
	return READ_LE_UINT32(entry + 4 * n);
}

/** Where the run data of entry `i` of `count` ends: the next entry's start or the bank's end. */
uint32 entryEnd(const byte *first, uint i, uint count, uint32 bankSize) {
	return i + 1 < count ? field(first + (i + 1) * kEntrySize, 0) : bankSize;
}

// A null stream means `file` is read as a loose file; otherwise chunk `chunk` is read from the
// stream.
bool readPiece(Common::SeekableReadStream *global, int chunk, const Common::String &file, Common::Array<byte> &out) {
	if (global)
		return readDashwickGlobalChunk(*global, (uint)chunk, out);
	return readDashwickFile(Common::Path(file), out);
}

} // namespace

void DashwickActor::clearCanvases() {
	// Only runs write into the canvases, so clearing what they wrote clears everything.
	if (_dirty.isEmpty())
		return;
	for (Common::Array<byte> *canvas : {&_colour, &_coverage, &_shadow}) {
		// Only the dirty columns of the dirty rows are zeroed, so the cost follows the last
		// frame's size.
		for (int y = _dirty.top; y < _dirty.bottom; ++y)
			memset(canvas->data() + (uint32)y * (uint32)_width + (uint32)_dirty.left, 0, (size_t)_dirty.width());
	}
	_dirty = Common::Rect();
}

// This makes the next setFrame decode again, even for the same facing, frame and head; it is
// called whenever canvases are rewritten.
void DashwickActor::forgetShown() {
	_shownFrame = -1;
	_shownHead = -1;
}

// Colour runs are decoded first, then coverage, then shadow (none for heads). It fails on a
// zero-length run, on a run outside the canvas or past `end`, and whenever the runs do not end
// exactly at `end`.
bool DashwickActor::decodeRuns(const byte *entry, uint32 end, const Common::Array<byte> &bank, bool head) {
	const uint32 size = bank.size();
	uint32 p = field(entry, 0);
	if (p > end || end > size)
		return false;
	const byte *data = bank.data();
	// Heads may only write the top 148 rows.
	const uint32 limitY = head ? (uint32)kHeadRows : (uint32)_height;
	Common::Array<byte> *canvases[3] = {&_colour, &_coverage, &_shadow};
	const uint32 counts[3] = {field(entry, 1), field(entry, 3), head ? 0 : field(entry, 2)};
	for (uint kind = 0; kind < 3; ++kind) {
		// Colour headers are x, y and length as 16-bit words. Coverage and shadow headers add a
		// flag byte before the length, and a zero flag means no bytes follow and the span is
		// filled with 255.
		const uint32 header = kind == 0 ? 6 : 7;
		for (uint32 run = 0; run < counts[kind]; ++run) {
			if (end - p < header)
				return false;
			const uint32 x = READ_LE_UINT16(data + p);
			const uint32 y = READ_LE_UINT16(data + p + 2);
			const bool hasData = kind == 0 || data[p + 4] != 0;
			const uint32 length = READ_LE_UINT16(data + p + header - 2);
			// Example: a colour run with x 10, y 20 and length 5 copies the 5 bytes after its
			// header to row 20, columns 10 to 14, and moves p on by 11.
			p += header;
			if (length == 0 || x + length > (uint32)_width || y >= limitY || (hasData && end - p < length))
				return false;
			byte *dest = canvases[kind]->data() + y * (uint32)_width + x;
			if (hasData) {
				memcpy(dest, data + p, length);
				p += length;
			} else {
				memset(dest, kFilled, length);
			}
			// Each span is one row high. It grows the dirty area and, for heads, the frame
			// rectangle, since a head may reach outside the body's box.
			const Common::Rect written((int16)x, (int16)y, (int16)(x + length), (int16)(y + 1));
			_dirty.extend(written);
			if (head)
				_frameRect.extend(written);
		}
	}
	return p == end;
}

// `first` is facing * 19 for the body index, or 0 for an animation index.
bool DashwickActor::decodeBody(const Common::Array<byte> &index, uint entry, uint entries, uint first,
                               const Common::Array<byte> &bank) {
	const byte *e = index.data() + (first + entry) * kEntrySize;
	// The fields are 32-bit: the rectangle is computed wide before it is narrowed.
	const int64 left = (int64)_anchorX - field(e, 4);
	const int64 top = (int64)_anchorY - field(e, 5);
	const int64 width = field(e, 6);
	const int64 height = field(e, 7);
	// This is forgotten before the checks, so a rejected entry never leaves a frame claimed as
	// shown.
	forgetShown();
	// Example for model 0, anchor (168, 434): offsets 100 and 400 with size 200 by 450 give left
	// 68, top 34, right 268 and bottom 484, inside the 345 by 518 canvas.
	if (left < 0 || top < 0 || width > _width || height > _height || left + width > _width ||
	    top + height > _height)
		return false;
	_frameRect = Common::Rect((int16)left, (int16)top, (int16)(left + width), (int16)(top + height));
	clearCanvases();
	// The entry's data ends where the next entry's starts, or at the bank's end for the last
	// entry.
	return decodeRuns(e, entryEnd(index.data() + first * kEntrySize, entry, entries, bank.size()), bank, false);
}

bool DashwickActor::decodeHead(uint bank, uint head) {
	const byte *first = _pieces.headIndex.data() + bank * kHeadFrames * kEntrySize;
	const byte *e = first + head * kEntrySize;
	uint32 rows = kHeadRows;
	// Loose-file models keep the lowest `trim` rows of the head area from the body; with trim 20
	// only rows 0 to 127 are cleared.
	if (fileModel()) {
		const uint32 trim = field(e, 2) & 0xFF;
		if (trim > (uint32)kHeadRows)
			return false;
		rows -= trim;
	}
	// Colour and coverage are zeroed over the head area and shadow is kept.
	memset(_colour.data(), 0, rows * (uint32)_width);
	memset(_coverage.data(), 0, rows * (uint32)_width);
	const Common::Array<byte> &data = _pieces.headBanks[bank];
	return decodeRuns(e, entryEnd(first, head, kHeadFrames, data.size()), data, true);
}

bool DashwickActor::setFrame(uint facing, uint frame, int head) {
	if (_model < 0 || facing >= kFacings || frame >= kBodyFrames || head < -1 || head >= (int)kHeadFrames)
		return false;
	// A head is dropped on any frame but 0, so it also takes no part in the cache test.
	const int shownHead = frame == 0 ? head : -1;
	if ((int)facing == _shownFacing && (int)frame == _shownFrame && shownHead == _shownHead)
		return true;
	// The facing is kept even when decoding fails, which lets loadAction return to it.
	_shownFacing = (int)facing;
	if (!decodeBody(_pieces.bodyIndex, frame, kBodyFrames, facing * kBodyFrames, _pieces.bodyBanks[facing]))
		return false;
	// kFacingGroup picks the head bank, so facings 2 and 3 share bank 2, and facings 5 and 6 share
	// bank 4.
	if (shownHead >= 0 && !decodeHead(kFacingGroup[facing], (uint)shownHead))
		return false;
	_shownFrame = (int)frame;
	_shownHead = shownHead;
	return true;
}

bool DashwickActor::animationFrame(const Animation &animation, uint frame) {
	return frame < animation.frames && decodeBody(animation.index, frame, animation.frames, 0, animation.data);
}

bool DashwickActor::setActionFrame(uint frame) {
	return animationFrame(_action, frame);
}

bool DashwickActor::setIdleFrame(uint frame) {
	return _idleId >= 0 && animationFrame(_idle, frame);
}

// Chunks count up from chunkBase: body index, palette, body banks at +2 to +9, head banks at +10
// to +15, head index at +16.
bool DashwickActor::load(int model) {
	if (model < 0 || model >= kModelCount)
		return false;
	// Reloading the current model only shows facing 3, frame 0 again.
	if (model == _model)
		return setFrame(3, 0, -1);
	// Any failure from here on leaves no model loaded.
	_model = -1;
	const ModelInfo &info = kModels[model];
	DashwickActorPieces pieces;
	Common::File global;
	Common::SeekableReadStream *chunks = nullptr;
	if (info.chunkBase >= 0) {
		if (!global.open(Common::Path("RESOURCE.000")))
			return false;
		chunks = &global;
	}
	const int base = info.chunkBase;
	const char *v = info.namePart ? info.namePart : "";
	if (!readPiece(chunks, base, Common::String::format("br1_%s.VAL", v), pieces.bodyIndex) ||
	    !readPiece(chunks, base + 1, Common::String::format("br1_%s.PAL", v), pieces.palette) ||
	    !readPiece(chunks, base + 16, Common::String::format("ca1_%s.VAL", v), pieces.headIndex))
		return false;
	if (pieces.bodyIndex.size() != kBodyIndexSize || pieces.palette.size() != kPaletteSize ||
	    pieces.headIndex.size() != kHeadIndexSize)
		return false;
	for (uint b = 0; b < DashwickActorPieces::kBodyBanks; ++b) {
		if (!readPiece(chunks, base + 2 + (int)b, Common::String::format("br1_%s%u.SPR", v, b), pieces.bodyBanks[b]))
			return false;
	}
	for (uint i = 0; i < DashwickActorPieces::kHeadBanks; ++i) {
		if (!readPiece(chunks, base + 10 + (int)i, Common::String::format("ca1_%s%u.SPR", v, i), pieces.headBanks[i]))
			return false;
	}
	return load(model, pieces);
}

// The pieces are taken by swapping, so the caller's pieces come back holding the previous model's.
bool DashwickActor::load(int model, DashwickActorPieces &pieces) {
	_model = -1;
	_idleId = -1;
	_shownFacing = -1;
	forgetShown();
	// Sizes are checked here too because pieces may come from other callers.
	if (model < 0 || model >= kModelCount || pieces.bodyIndex.size() != kBodyIndexSize ||
	    pieces.palette.size() != kPaletteSize || pieces.headIndex.size() != kHeadIndexSize)
		return false;
	const ModelInfo &info = kModels[model];
	_width = info.width;
	_height = info.height;
	_anchorX = info.anchorX;
	_anchorY = info.anchorY;
	for (uint c = 0; c < 256; ++c)
		_palette[c] = READ_LE_UINT16(pieces.palette.data() + 2 * c);
	const uint32 canvas = (uint32)_width * (uint32)_height;
	// Canvases are resized to this model and zeroed, so the dirty area starts empty.
	for (Common::Array<byte> *c : {&_colour, &_coverage, &_shadow}) {
		c->resize(canvas);
		std::fill(c->begin(), c->end(), 0);
	}
	_dirty = Common::Rect();
	std::swap(_pieces, pieces);
	// Decoding every frame once finds a damaged bank now rather than in play.
	_model = model;
	bool good = true;
	// 152 body decodes, then 240 head decodes, each head over frame 0 of a facing that uses its
	// bank.
	for (uint b = 0; good && b < kFacings; ++b) {
		for (uint f = 0; good && f < kBodyFrames; ++f)
			good = setFrame(b, f, -1);
	}
	for (uint i = 0; good && i < DashwickActorPieces::kHeadBanks; ++i) {
		for (uint h = 0; good && h < kHeadFrames; ++h)
			good = setFrame(kHeadCheckFacing[i], 0, (int)h);
	}
	// The checks leave facing 7 with head 39 on the canvases, so this decodes the starting picture
	// afresh.
	if (!good || !setFrame(3, 0, -1)) {
		_model = -1;
		return false;
	}
	return true;
}

// Bodies 1 and 2 map to model 3 or 4, body 3 to 0 or 5, and bodies 4 to 6 to 6 or 7; the
// loose-file models are never chosen.
bool DashwickActor::loadChapter(byte body, bool alternate) {
	switch (body) {
	case 1:
	case 2:
		return load(alternate ? 4 : 3);
	case 3:
		return load(alternate ? 5 : 0);
	case 4:
	case 5:
	case 6:
		return load(alternate ? 7 : 6);
	default:
		return false;
	}
}

// RESOURCE.001 holds 216 offsets at byte 0 and 216 sizes at byte 864. Each animation has an index
// of frameCount entries at its offset and its run data 3200 bytes further on. For animation 5, the
// offset is read at byte 20 and the size at byte 884.
bool DashwickActor::loadAnimation(Common::SeekableReadStream &file, uint animation, uint frameCount, Animation &out) {
	// This is cleared first, so any failure leaves an empty animation.
	out.frames = 0;
	if (_model < 0 || fileModel() || animation >= kActionAnimations || frameCount < 1 ||
	    frameCount > kMaxActionFrames)
		return false;
	byte word[4];
	if (!file.seek(4 * (int64)animation) || file.read(word, 4) != 4)
		return false;
	const uint32 offset = READ_LE_UINT32(word);
	if (!file.seek(kActionTable + 4 * (int64)animation) || file.read(word, 4) != 4 || file.err())
		return false;
	const uint32 size = READ_LE_UINT32(word);
	// The sum is done in 64 bits so a large offset cannot wrap past the size check.
	if (offset == 0 || size == 0 || (uint64)file.size() < (uint64)offset + kActionIndexSize + size)
		return false;
	out.index.resize(frameCount * kEntrySize);
	out.data.resize(size);
	if (!file.seek(offset) || file.read(out.index.data(), out.index.size()) != out.index.size() ||
	    !file.seek((int64)offset + kActionIndexSize) || file.read(out.data.data(), size) != size || file.err())
		return false;
	// The count is set before the loop because animationFrame refuses frames at or past it.
	out.frames = frameCount;
	// Each frame is decoded once to reject damaged data, and the canvases are left showing the
	// last one.
	for (uint f = 0; f < frameCount; ++f) {
		if (!animationFrame(out, f)) {
			out.frames = 0;
			return false;
		}
	}
	return true;
}

bool DashwickActor::loadAction(Common::SeekableReadStream &file, uint animation, uint frameCount) {
	const int facing = _shownFacing;
	if (facing < 0)
		return false;
	// Loading the action overwrites the canvases, so the shown facing's frame 0 is decoded back
	// afterwards.
	return loadAnimation(file, animation, frameCount, _action) && setFrame((uint)facing, 0, -1);
}

bool DashwickActor::loadAction(uint animation, uint frameCount) {
	Common::File file;
	return _shownFacing >= 0 && file.open(Common::Path("RESOURCE.001")) && loadAction(file, animation, frameCount);
}

// Model pairs (3, 4), (0, 5) and (6, 7) start at groups 0, 6 and 12, with the second of each pair
// taking variant 1; kinds 1 to 3 take the first three of six slots. Model 5, facing 3, kind 2
// gives ((6 + 2) * 2 + 1) * 6 + 1 = 103, and the highest id is 212.
int DashwickActor::idleIdFor(byte facing, byte kind) const {
	if (_model < 0 || fileModel() || facing >= kFacings || kind < 1 || kind > 3)
		return -1;
	const int base = _model == 0 || _model == 5 ? 6 : _model == 6 || _model == 7 ? 12 : 0;
	const int variant = _model == 4 || _model == 5 || _model == 7 ? 1 : 0;
	return ((base + kFacingGroup[facing]) * 2 + variant) * 6 + (kind - 1);
}

bool DashwickActor::loadIdle(Common::SeekableReadStream &file, byte facing, byte kind) {
	const int id = idleIdFor(facing, kind);
	if (id < 0)
		return false;
	if (id == _idleId)
		return true;
	_idleId = -1;
	// Kind 1 has 20 frames and the others have 13.
	if (!loadAnimation(file, (uint)id, kind == 1 ? 20 : 13, _idle))
		return false;
	_idleId = id;
	return true;
}

bool DashwickActor::loadIdle(byte facing, byte kind) {
	const int id = idleIdFor(facing, kind);
	// Without opening the file, an id that is already loaded returns true and a missing id returns
	// false.
	if (id < 0 || id == _idleId)
		return id >= 0;
	Common::File file;
	return file.open(Common::Path("RESOURCE.001")) && loadIdle(file, facing, kind);
}

} // namespace Velmora
