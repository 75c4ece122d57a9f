/*
 * Decodes sound and music resource entries. Samples keep the entry's WAV bytes and build mixer
 * streams over them on demand. Lip-sync entries also carry per-channel lists of picture indexes
 * and durations read after the sample, with every count clamped to the bytes left. MIDI entries
 * are converted at load time from HMP to a Standard MIDI File by convertHMPtoSMF, which walks the
 * HMP track headers and rewrites each track's events through SmfWriter into the output array; any
 * damage leaves that array empty.
 */
#include "sound/sound_resources.h"

#include "audio/audiostream.h"
#include "audio/decoders/wave.h"
#include "common/debug.h"
#include "common/textconsole.h"

#include <cstring>

namespace Brimlock {

// ---- samples ----

int16 BaseSoundResource::ticksForSize(uint64 size) {
	// Worked numbers: 0 bytes gives 2204900 / 22050 = 99 ticks, 22050 bytes gives 4409900 / 22050
	// = 199 ticks; the quotient is truncated, then cast to int16.
	return (int16)((int64)(size * 100 + 2204900) / 22050);
}

Audio::RewindableAudioStream *BaseSoundResource::createAudioStream() const {
	// The memory stream reads _data in place, so the resource must outlive the stream.
	Common::MemoryReadStream *stream = new Common::MemoryReadStream(_data.data(), (uint32)_data.size());
	return Audio::makeWAVStream(stream, Common::DisposeAfterUse::YES);
}

Audio::AudioStream *BaseSoundResource::createLoopingAudioStream(uint loops) const {
	Audio::RewindableAudioStream *stream = createAudioStream();
	return stream ? Audio::makeLoopingAudioStream(stream, loops) : nullptr;
}

void SoundResource::load(Common::MemoryReadStream &stream) {
	_data = Common::Array<byte>(stream.getData(), (size_t)stream.size());
	_lengthInTicks = ticksForSize((uint64)stream.size());
}

void LipSyncSoundResource::load(Common::MemoryReadStream &stream) {
	Common::ByteCursor cursor = cursorOver(stream);
	byte c;
	// Skips everything up to and including the first zero byte.
	while (cursor.readByte(c) && c != 0) {
	}
	uint32 sampleSize = cursor.u32le();
	if (sampleSize > cursor.remaining()) {
		warning("LipSyncSoundResource::load() sample of %u bytes runs past the resource", sampleSize);
		sampleSize = (uint32)cursor.remaining();
	}
	const size_t samplePosition = cursor.pos();
	_data = Common::Array<byte>(cursor.current(), sampleSize);
	// The length in ticks comes from the size of the whole resource, not of the sample alone.
	_lengthInTicks = ticksForSize(cursor.size());

	// The time scale is the last word of the sample data.
	cursor.seek(samplePosition + (sampleSize >= 4 ? sampleSize - 4 : sampleSize));
	_timeScale = cursor.u32le();
	uint32 channelCount = cursor.u32le() / 4;
	debug(8, "LipSyncSoundResource::load() channelCount = %d", channelCount);
	// A channel takes at least 9 bytes.
	if (channelCount > cursor.remaining() / 9) {
		warning("LipSyncSoundResource::load() %u channels run past the resource", channelCount);
		channelCount = (uint32)(cursor.remaining() / 9);
	}
	_channels.reserve(channelCount);
	// cursor.has(9) stops the loop once items have used up the room that the channel clamp counted
	// on.
	for (uint32 i = 0; i < channelCount && cursor.has(9); i++) {
		LipSyncChannel channel;
		uint32 itemCount = cursor.u32le() / 2;
		channel.flag = cursor.u8() != 0;
		channel.parentChannel = cursor.s16le();
		channel.parentFrameMultiplier = cursor.s16le();
		debug(8, "LipSyncSoundResource::load() channel: flag = %d; parentChannel = %d; parentFrameMultiplier = %d",
		      channel.flag, channel.parentChannel, channel.parentFrameMultiplier);
		// Items are 2 bytes each, an index byte and a duration byte.
		if (itemCount > cursor.remaining() / 2) {
			warning("LipSyncSoundResource::load() %u items run past the resource", itemCount);
			itemCount = (uint32)(cursor.remaining() / 2);
		}
		channel.items.reserve(itemCount);
		for (uint32 j = 0; j < itemCount; j++) {
			LipSyncItem item;
			item.index = cursor.u8();
			item.duration = cursor.u8();
			debug(8, "LipSyncSoundResource::load()   item: index = %d; duration = %d", item.index, item.duration);
			channel.items.push_back(item);
		}
		_channels.push_back(channel);
	}
}

// ---- MIDI ----

void MidiResource::load(Common::MemoryReadStream &stream) {
	// The result is not kept: on failure _data is left empty, which MidiPlayer::playMusic treats
	// as nothing to play.
	convertHMPtoSMF(stream.getData(), (uint32)stream.size(), _data);
}

namespace {

const uint32 kHmpTrackCountOffset = 0x30;
const uint32 kHmpFirstTrackOffset = 0x300;
const uint32 kHmpTrackHeaderSize = 12;
const int kMaxDeltaBytes = 4;

const byte kSmfHeader[] = {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 1};
const byte kSmfDivision[] = {0x00, 0xC0};
const byte kSmfTempoTrack[] = {'M', 'T', 'r', 'k', 0, 0, 0, 0x0B, 0x00, 0xFF, 0x51, 0x03,
                               0x18, 0x80, 0x00, 0x00, 0xFF, 0x2F, 0x00};

// Appends to the caller's array; patchBE32 overwrites 4 bytes already written, as a track's length
// placeholder needs.
class SmfWriter {
public:
	explicit SmfWriter(Common::Array<byte> &out) : _out(out) {}
	void put(byte b) { _out.push_back(b); }
	void put(const byte *bytes, size_t n) {
		for (size_t i = 0; i < n; i++)
			_out.push_back(bytes[i]);
	}
	void putBE16(uint32 v) {
		put((byte)(v >> 8));
		put((byte)v);
	}
	size_t size() const { return _out.size(); }
	void patchBE32(size_t at, uint32 v) {
		for (int i = 0; i < 4; i++)
			_out[at + i] = (byte)(v >> (24 - 8 * i));
	}

private:
	Common::Array<byte> &_out;
};

/** Bytes of channel data after status `status`: 2, 1, or -1 for a status the format does not use. */
int channelDataSize(byte status) {
	switch (status & 0xF0) {
	case 0x80:
	case 0x90:
	case 0xA0:
	case 0xB0:
	case 0xE0:
		return 2;
	case 0xC0:
	case 0xD0:
		return 1;
	default:
		// Status bytes below 0x80 land here too, so an event without an explicit status byte is
		// rejected.
		return -1;
	}
}

// Every failure path clears smf, so a partly written file is never handed on.
bool fail(Common::Array<byte> &smf, const char *message) {
	warning("%s", message);
	smf.clear();
	return false;
}

/** Converts the events of one track up to `end`; false (with its warning given) on damaged data. */
bool convertTrackEvents(Common::ByteCursor &cursor, size_t end, SmfWriter &out, Common::Array<byte> &smf) {
	// -1 matches no status byte, so the first channel event always writes its status.
	int runningStatus = -1;
	while (cursor.pos() < end) {
		// Delta time: least significant digit first, the last byte marked by bit 7.
		byte digits[kMaxDeltaBytes];
		int count = 0;
		byte b;
		do {
			if (!cursor.readByte(b))
				return fail(smf, "convertHMPtoSMF: Track data ends inside a delta time");
			if (count == kMaxDeltaBytes)
				return fail(smf, "convertHMPtoSMF: Delta time longer than 4 bytes");
			// The 4-byte limit is checked before storing, so a fifth byte fails instead of
			// overrunning digits.
			digits[count++] = b & 0x7F;
		} while (!(b & 0x80));
		// SMF wants the most significant digit first with bit 7 set on every byte but the last:
		// HMP bytes 0x05 0x81 (5 + 1 * 128 = 133) come out as 0x81 0x05.
		for (int i = count - 1; i >= 0; i--)
			out.put(i ? (byte)(digits[i] | 0x80) : digits[i]);

		byte status;
		if (!cursor.readByte(status))
			return fail(smf, "convertHMPtoSMF: Track data ends before an event");
		if (status == 0xFF) {
			byte type, length;
			const byte *body = nullptr;
			if (!cursor.readByte(type) || !cursor.readByte(length) || !cursor.readSpan(body, length))
				return fail(smf, "convertHMPtoSMF: Track data ends inside a meta event");
			out.put(0xFF);
			out.put(type);
			out.put(length);
			out.put(body, length);
			// Meta events cancel running status in SMF, so the next channel event must write its
			// status again.
			runningStatus = -1;
			if (type == 0x2F) {
				if (length != 0)
					return fail(smf, "convertHMPtoSMF: End of track with non-zero size");
				// End of track leaves the loop; the position check below then fails unless it was
				// the track's last event.
				break;
			}
			continue;
		}
		const int dataSize = channelDataSize(status);
		if (dataSize < 0) {
			warning("convertHMPtoSMF: Invalid HMP command %02X", status);
			smf.clear();
			return false;
		}
		// Repeated statuses are left out of the output by SMF running status, while the input
		// always gives one explicitly.
		if (status != runningStatus)
			out.put(status);
		runningStatus = status;
		const byte *body = nullptr;
		if (!cursor.readSpan(body, dataSize))
			return fail(smf, "convertHMPtoSMF: Track data ends inside an event");
		out.put(body, dataSize);
	}
	if (cursor.pos() != end)
		return fail(smf, "convertHMPtoSMF: Invalid track length");
	return true;
}

} // namespace

bool convertHMPtoSMF(const byte *data, uint32 size, Common::Array<byte> &smf) {
	smf.clear();
	Common::ByteCursor cursor(data, size);
	const byte *magic = nullptr;
	if (!cursor.readSpan(magic, 8) || memcmp(magic, "HMIMIDIP", 8) != 0)
		return fail(smf, "convertHMPtoSMF: Invalid HMP header");
	uint32 trackCount = 0;
	if (!cursor.seek(kHmpTrackCountOffset) || !cursor.readUint32LE(trackCount))
		return fail(smf, "convertHMPtoSMF: Invalid HMP header");
	// The count must fit the 16-bit track count of the SMF header.
	if (trackCount == 0 || trackCount > 0xFFFF)
		return fail(smf, "convertHMPtoSMF: Invalid HMP track count");

	// Track 0 is replaced by the tempo track: skip it up to its end-of-track event.
	if (size < kHmpFirstTrackOffset)
		return fail(smf, "convertHMPtoSMF: No end of track 0");
	const byte *track0 = data + kHmpFirstTrackOffset;
	const byte *endOfTrack0 = nullptr;
	// Searches byte by byte for the end-of-track event FF 2F 00; the size check above keeps size -
	// kHmpFirstTrackOffset from wrapping.
	for (uint32 i = 0; i + 3 <= size - kHmpFirstTrackOffset && !endOfTrack0; i++)
		if (track0[i] == 0xFF && track0[i + 1] == 0x2F && track0[i + 2] == 0x00)
			endOfTrack0 = track0 + i + 3;
	if (!endOfTrack0)
		return fail(smf, "convertHMPtoSMF: No end of track 0");
	cursor.seek(endOfTrack0 - data);

	SmfWriter out(smf);
	out.put(kSmfHeader, sizeof(kSmfHeader));
	// The track count is kept as it is: the tempo track takes track 0's place.
	out.putBE16(trackCount);
	out.put(kSmfDivision, sizeof(kSmfDivision));
	out.put(kSmfTempoTrack, sizeof(kSmfTempoTrack));

	for (uint32 track = 1; track < trackCount; track++) {
		uint32 number = 0, length = 0, ignored = 0;
		if (!cursor.readUint32LE(number) || !cursor.readUint32LE(length) || !cursor.readUint32LE(ignored))
			return fail(smf, "convertHMPtoSMF: Track data ends inside a track header");
		if (number != track)
			return fail(smf, "convertHMPtoSMF: Invalid HMP track number");
		// The stored length includes the 12-byte header; checking it first keeps the subtraction
		// from wrapping and the track inside the data.
		if (length < kHmpTrackHeaderSize || length - kHmpTrackHeaderSize > cursor.remaining())
			return fail(smf, "convertHMPtoSMF: Invalid track length");
		const size_t end = cursor.pos() + length - kHmpTrackHeaderSize;
		out.put((const byte *)"MTrk", 4);
		const size_t lengthAt = out.size();
		out.put((const byte *)"\0\0\0\0", 4);
		if (!convertTrackEvents(cursor, end, out, smf))
			return false;
		// The SMF length counts only the bytes after the length field itself.
		out.patchBE32(lengthAt, (uint32)(out.size() - lengthAt - 4));
	}
	return true;
}

} // namespace Brimlock
