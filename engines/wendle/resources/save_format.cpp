/*
 * Reads and writes a save: an 8-byte header holding the magic, the version and the block size,
 * followed by the state words. A headerless file of exactly kStateBytes is also accepted.
 * seekToSavedState leaves the stream on the first word, and every reader builds on that.
 */
#include "resources/save_format.h"

#include "common/stream.h"

#include "script/script_machine.h"

namespace Olm {

namespace {
const uint32 kSaveMagic = 0x534D4C4F; // "OLMS" read little-endian
} // namespace

bool seekToSavedState(Common::SeekableReadStream &in) {
	if (!in.seek(0))
		return false;
	const uint32 magic = in.readUint32LE();
	if (!in.err() && !in.eos() && magic == kSaveMagic) {
		const uint16 version = in.readUint16LE();
		const uint16 size = in.readUint16LE();
		return !in.err() && !in.eos() && version == kSaveVersion && size == kStateBytes;
	}
	// The magic did not match, which may also mean a short read, so the error is cleared before
	// the size test and the seek.
	in.clearErr();
	return in.size() == (int64)kStateBytes && in.seek(0);
}

bool readSavedState(Common::SeekableReadStream &in, uint32 *words) {
	if (!seekToSavedState(in))
		return false;
	// The words are read into a local buffer first, so a short file leaves the caller's words
	// unchanged.
	uint32 loaded[kStateWordCount];
	for (uint32 &w : loaded)
		w = in.readUint32LE();
	if (in.err() || in.eos())
		return false;
	for (uint i = 0; i < kStateWordCount; i++)
		words[i] = loaded[i];
	return true;
}

void writeSavedState(Common::WriteStream &out, const uint32 *words) {
	out.writeUint32LE(kSaveMagic);
	out.writeUint16LE(kSaveVersion);
	out.writeUint16LE((uint16)kStateBytes);
	for (uint i = 0; i < kStateWordCount; i++)
		out.writeUint32LE(words[i]);
}

// The index is taken as signed and clamped to 0..4, and the clock is counted in minutes within a
// day. For example, index 0 with 1140 ticks gives hour 19, which prints as "Prologue: November 10,
// 7:00 PM".
Common::String describeSavedState(uint32 discIndex, uint32 clockTicks) {
	const int32 signedIndex = (int32)discIndex;
	const int chapter = signedIndex < 0 ? 0 : (signedIndex > 4 ? 4 : signedIndex);
	const Common::String chapterText =
	    chapter == 0 ? Common::String("Prologue") : Common::String::format("Chapter %d", chapter);
	const uint32 minutes = clockTicks % 1440;
	const uint32 hour = minutes / 60;
	const uint32 hour12 = hour % 12 == 0 ? 12 : hour % 12;
	return Common::String::format("%s: November %d, %u:%02u %s", chapterText.c_str(), 10 + chapter, hour12,
	                              minutes - 60 * hour, hour <= 11 ? "AM" : "PM");
}

} // namespace Olm
