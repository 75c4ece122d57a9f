// The Mega-CD sample player: effects by command, speech prepared by resource
// number and started a frame later, and the drums the FM driver asks for.

#include "common/endian.h"
#include "common/memstream.h"
#include "common/textconsole.h"

#include "resources/resource.h"
#include "sound/fmdriver_scd.h"
#include "sound/sound_device_scd.h"

#include <algorithm>
#include <cstring>

namespace Glimmark {

namespace {

// The tables file must hold 2048 eight-byte resource records, filling 0x4000 bytes, then 74
// sixteen-byte resident records: 0x4000 + 74 * 16 = 0x44A0.
const uint32 kTablesSize = 0x44A0;
const uint32 kResidentTable = 0x4000;
const int kResources = 2048;
const int kResidentRecords = 74;
// The resident table has 248 entries, so any sound number below 248 can index it, but only the
// first kResidentRecords are read from the file; the rest keep default values.
const int kResidentEntries = 248;
// Sample addresses from kStreamedBase up belong to the prepared resource in the streamed file;
// addresses from kResidentBase up to it map into the resident file, so 0x55010 reads at offset
// 0x10.
const uint32 kStreamedBase = 0x65000;
const uint32 kResidentBase = 0x55000;
const uint32 kMaxResidentSample = 0x10000;
const uint32 kSector = 0x800;
const uint32 kChunk = 0x8000;
const uint16 kPCMRAMSize = 0xFFFF;

/** A memory stream that keeps its samples alive while the chip plays them, whatever the cache does. */
class SamplesStream : public Common::MemoryReadStream {
public:
	// The stream shares ownership of the vector, so dropping the entry from _pcmCache does not
	// free bytes that a playing channel still reads.
	explicit SamplesStream(std::shared_ptr<std::vector<uint8>> samples)
		: Common::MemoryReadStream(samples->data(), (uint32)samples->size()), _samples(std::move(samples)) {}

private:
	std::shared_ptr<std::vector<uint8>> _samples;
};

/** Resident instruments that the rhythm channels may play. */
bool isDrum(uint8 n) {
	// This accepts 1-5, 7, 11 and 12, exactly the instruments that pcmLoadData copies into PCM
	// RAM.
	return n && n <= 12 && n != 6 && n != 8 && n != 9 && n != 10;
}

// getSamplesStream is the only caller here, so the error always names it; error() does not return.
[[noreturn]] void readError() {
	error("%s(): Error reading file", "getSamplesStream");
}

} // namespace

// Returns false without a file provider or on a short tables file; instruments that fail to fit do
// not make loading fail.
bool SegaSoundDevice::pcmLoadData() {
	std::unique_ptr<Common::SeekableReadStream> in{_files ? _files(kFilePCMTables) : nullptr};
	if (!in || in->size() < (int64)kTablesSize)
		return false;
	std::vector<uint8> t(kTablesSize);
	if (in->read(t.data(), kTablesSize) != kTablesSize)
		return false;
	// assign replaces every record, so a second load leaves no stale entries behind.
	_pcmResourceInfo.assign(kResources, PCMResourceInfo());
	for (int i = 0; i < kResources; i++) {
		const uint8 *r = &t[8 * i];
		_pcmResourceInfo[i] = {r[0], r[1], r[2], r[3], READ_BE_UINT16(r + 4), READ_BE_UINT16(r + 6)};
	}
	_pcmResidentDataInfo.assign(kResidentEntries, PCMResidentInfo());
	for (int i = 0; i < kResidentRecords; i++) {
		const uint8 *r = &t[kResidentTable + 16 * i];
		_pcmResidentDataInfo[i] = {r[0], (int8)r[1], r[2], r[3], READ_BE_UINT16(r + 4), READ_BE_UINT32(r + 6)};
	}

	// Instruments are packed upward from 0x8000, each starting on a 256-byte boundary, which lets
	// pcmStartInstrument pass start >> 8.
	uint32 addr = 0x8000;
	for (int i : {1, 2, 3, 4, 5, 7, 11, 12}) {
		Common::SharedPtr<Common::SeekableReadStream> s = getSamplesStream(_pcmResidentDataInfo[i].address + 0x10);
		// One byte less than the stream is copied, and two bytes are appended, so an instrument
		// needs len + 2 bytes of PCM RAM.
		const uint32 len = (uint32)s->size() - 1;
		if (addr + len + 2 > kPCMRAMSize) {
			warning("%s(): Resident instrument %d does not fit PCM RAM", "pcmLoadData", i);
			continue;
		}
		std::vector<uint8> buf(len + 2);
		s->read(buf.data(), len);
		buf[len] = 0x80;
		buf[len + 1] = 0xFF;
		// The range ends at the appended 0x80 byte, not at the 0xFF.
		_pcmInstrumentInfo[i] = {addr, addr + len};
		_pcm->loadPCMData((uint16)addr, buf.data(), (uint16)(len + 2));
		// With len 0x1234 at 0x8000: 0x8000 + 0x1236 = 0x9236, rounded up to the next instrument
		// address 0x9300.
		addr = (addr + len + 2 + 0xFF) & ~0xFFu;
	}
	return true;
}

// The cache keeps its most recently used entry at the back: a hit rotates it there and an overflow
// erases the front. The key pairs the address with the current resource number, resident addresses
// included.
Common::SharedPtr<Common::SeekableReadStream> SegaSoundDevice::getSamplesStream(uint32 address) {
	for (size_t i = 0; i < _pcmCache.size(); i++) {
		if (_pcmCache[i].address != address || _pcmCache[i].resource != _pcmResourceNumber)
			continue;
		std::rotate(_pcmCache.begin() + (long)i, _pcmCache.begin() + (long)i + 1, _pcmCache.end());
		return Common::SharedPtr<Common::SeekableReadStream>(new SamplesStream(_pcmCache.back().samples));
	}

	int file;
	uint32 offset, maxSize;
	if (address < kStreamedBase) {
		if (address < kResidentBase)
			readError();
		file = kFilePCMResident;
		offset = address - kResidentBase;
		maxSize = kMaxResidentSample;
	} else {
		// Streamed addresses are valid only between pcmInitSound and pcmDelayedStart, which clears
		// the resource number.
		const bool resourcePrepared = _pcmResourceNumber >= 0;
		if (!resourcePrepared)
			error("%s(): Samples of resource %d requested without a resource", "getSamplesStream", _pcmResourceNumber);
		const PCMResourceInfo &r = _pcmResourceInfo[_pcmResourceNumber];
		file = kFilePCMStreamed;
		// A resource starting at sector 3 maps address 0x65010 to 0x10 + 3 * 0x800 = 0x1810.
		offset = (address - kStreamedBase) + r.sector * kSector;
		maxSize = r.sectors * kSector;
	}
	std::unique_ptr<Common::SeekableReadStream> in{_files ? _files(file) : nullptr};
	if (!in || !in->seek(offset))
		readError();

	// The first pass scans 32 KiB chunks for a 0xFF byte and counts the bytes before it; reaching
	// the file's end first, or passing maxSize, is fatal.
	std::vector<uint8> temp(kChunk);
	uint32 length = 0;
	for (bool found = false; !found;) {
		const int64 left = in->size() - in->pos();
		const uint32 want = (uint32)std::min<int64>(kChunk, std::max<int64>(left, 0));
		const uint32 got = want ? in->read(temp.data(), want) : 0;
		if (!got)
			readError();
		const uint8 *end = std::find(temp.data(), temp.data() + got, 0xFF);
		found = end != temp.data() + got;
		length += (uint32)(end - temp.data());
		if (length > maxSize)
			error("%s(): Samples stream overflow", "getSamplesStream");
	}
	if (!length)
		readError();

	// The second pass rereads exactly those bytes, so the stream never holds the 0xFF.
	auto samples = std::make_shared<std::vector<uint8>>(length);
	if (!in->seek(offset) || in->read(samples->data(), length) != length)
		readError();
	_pcmCache.push_back({address, _pcmResourceNumber, samples});
	if (_pcmCache.size() > kCacheEntries)
		_pcmCache.erase(_pcmCache.begin());
	return Common::SharedPtr<Common::SeekableReadStream>(new SamplesStream(samples));
}

// Commands up to 0xF7 are resident sound numbers, with arg as the unit (-1 takes the table's
// unit); bit 8 marks effects playing until 0xFF or pcmCheckPlayStatus clears it. Other commands
// are ignored.
void SegaSoundDevice::pcmSendCommand(int cmd, int arg) {
	if (cmd <= 0xF7) {
		_pcmStatus |= 8;
		pcmStartSound((uint8)cmd, (int8)arg, 0);
	} else if (cmd == 0xFC) {
		_pcmMono = 1;
	} else if (cmd == 0xFD) {
		_pcmMono = 0;
	} else if (cmd == 0xFF) {
		_pcmStatus &= ~8;
		if (_pcm)
			for (uint8 ch = 0; ch < 8; ch++)
				_pcm->stopPCMChannel(ch);
	}
}

// -1 only drops the prepared resource. Kind 1 sets bit 4 until the next pcmDelayedStart; kinds 2
// and 0x82 set bit 1 so that call starts the resource, and kind 2 also ducks.
void SegaSoundDevice::pcmInitSound(int n) {
	if (n >= kResources || (n < 0 && n != -1)) {
		warning("%s(): PCM resource %d out of range", "pcmInitSound", n);
		return;
	}
	_pcmResourceNumber = (int16)n;
	if (n < 0 || _pcmResourceInfo.empty())
		return;
	_pcmResourceKind = _pcmResourceInfo[n].kind;
	if (_pcmResourceKind == 1)
		_pcmStatus |= 4;
	if (_pcmResourceKind == 2) {
		duck();
		_duckCounter = 0;
	}
	if (_pcmResourceKind == 2 || _pcmResourceKind == 0x82) {
		_pcmStatus |= 1;
		_pcmStatus &= ~8;
	}
}

void SegaSoundDevice::pcmStopUnit(int unit) {
	_pcm->stopPCMChannel((uint8)(2 * unit));
	_pcm->stopPCMChannel((uint8)(2 * unit + 1));
}

void SegaSoundDevice::pcmFillUnit(PCMSound &u, const PCMResidentInfo &r, uint8 vol) {
	u.unit = (uint8)r.unit;
	u.baseVolume = r.volume;
	// Zero keeps the table volume; otherwise it scales it, so table volume 200 with vol 128 gives
	// 100.
	u.volume = vol ? (uint8)(r.volume * vol / 256) : r.volume;
	u.pan = r.pan;
	u.rate = r.rate;
	u.address = r.address + 0x10;
}

void SegaSoundDevice::pcmStartSound(uint8 sound, int8 unit, uint8 vol) {
	if ((unit != -1 && unit != 0 && unit != 1) || !_pcm || _pcmResidentDataInfo.empty())
		return;
	if (sound >= kResidentEntries)
		return;
	const PCMResidentInfo &r = _pcmResidentDataInfo[sound];
	if (unit == -1) {
		if (r.unit < 0 || r.unit >= kPCMUnits) {
			warning("%s(): PCM unit %d out of bounds", "pcmStartSound", r.unit);
			return;
		}
		unit = r.unit;
	}
	PCMSound &u = _pcmSounds[unit];
	// A request of lower priority than the unit's sound is dropped; an equal one replaces it. The
	// priority stays zero until both channels have started.
	if (u.priority > r.priority)
		return;
	u.flags &= ~1;
	u.priority = 0;
	pcmStopUnit(unit);
	pcmFillUnit(u, r, vol);
	pcmStartSoundInternal(unit, (uint8)(2 * unit), u);
	pcmStartSoundInternal(unit, (uint8)(2 * unit + 1), u);
	u.priority = r.priority;
}

void SegaSoundDevice::pcmPanAndVolume(int unit, const PCMSound &snd, uint8 &pan, uint8 &vol) const {
	// The nibbles are swapped; in mono both sides get their average, so table pan 0x3C becomes
	// 0xC3 and then 0x77.
	pan = (uint8)(snd.pan << 4 | snd.pan >> 4);
	if (_pcmMono) {
		const uint8 both = (uint8)(((pan & 0x0F) + (pan >> 4)) / 2);
		pan = (uint8)(both << 4 | both);
	}
	uint32 v = snd.volume;
	if (_reducedVolume)
		v = v * kReducedCap / 256;
	// Only units 2 and 3, the drums, follow the fade level.
	if (unit >= 2 && _fadeLevel != kFull)
		v = v * _fadeLevel / 256;
	vol = (uint8)v;
}

void SegaSoundDevice::pcmStartSoundInternal(int unit, uint8 channel, const PCMSound &snd) {
	Common::SharedPtr<Common::SeekableReadStream> stream = getSamplesStream(snd.address);
	uint8 pan, vol;
	pcmPanAndVolume(unit, snd, pan, vol);
	_pcm->playPCMStream(stream, (uint8)(channel * 0x20), 0x2000, channel, snd.rate, pan, vol);
}

void SegaSoundDevice::pcmStartInstrument(int unit, uint8 instrument, uint8 vol) {
	PCMSound &u = _pcmSounds[unit];
	u.instrument = instrument;
	const PCMResidentInfo &r = _pcmResidentDataInfo[instrument];
	if (u.priority > r.priority)
		return;
	u.flags &= ~1;
	u.priority = 0;
	pcmStopUnit(unit);
	pcmFillUnit(u, r, vol);
	const PCMRange &range = _pcmInstrumentInfo[instrument];
	// An instrument that did not fit PCM RAM stays silent.
	if (range.start) {
		uint8 pan, volume;
		pcmPanAndVolume(unit, u, pan, volume);
		for (uint8 ch = (uint8)(2 * unit); ch <= 2 * unit + 1; ch++)
			_pcm->playPCMChannel(ch, (uint8)(range.start >> 8), (uint16)range.end, u.rate, pan, volume);
	}
	u.priority = r.priority;
}

// Runs the frame after pcmInitSound: the prepared resource plays from its start on channels 0-3 at
// a fixed rate, and bit 1 gives way to bit 2.
void SegaSoundDevice::pcmDelayedStart() {
	if (_pcmStatus & 1) {
		assert(_pcmResourceNumber >= 0);
		const PCMResourceInfo &r = _pcmResourceInfo[_pcmResourceNumber];
		PCMSound &u = _pcmSounds[0];
		u.address = kStreamedBase;
		u.priority = r.priority;
		u.volume = u.baseVolume = r.volume;
		u.pan = r.pan;
		u.rate = 0x0400;
		for (uint8 ch = 0; ch < 4; ch++)
			pcmStartSoundInternal(0, ch, u);
		_pcmResourceNumber = -1;
		_pcmStatus = (uint8)((_pcmStatus & ~3) | 2);
	}
	_pcmStatus &= ~4;
}

// Nothing is checked while a resource awaits its start. Speech watches unit 0 over channels 0-3
// and clears bit 2; otherwise units 0 and 1 each watch their pair and clear bit 8. A unit is freed
// once all its channels are silent.
void SegaSoundDevice::pcmCheckPlayStatus() {
	if (_pcmStatus & 1)
		return;
	const bool speech = (_pcmResourceKind & 0x7F) == 2;
	const int units = speech ? 1 : 2;
	const int channels = speech ? 4 : 2;
	const uint8 bit = speech ? 2 : 8;
	for (int unit = 0; unit < units; unit++) {
		PCMSound &u = _pcmSounds[unit];
		if (!u.priority)
			continue;
		u.flags &= ~2;
		bool playing = false;
		for (int ch = 0; ch < channels; ch++)
			playing = playing || _pcm->isPCMChannelPlaying((uint8)(2 * unit + ch));
		if (playing)
			continue;
		u.flags &= ~1;
		u.priority = 0;
		pcmStopUnit(unit);
		if (_pcmResourceKind == 2) {
			unduck();
			_duckCounter = 0;
		}
		_pcmStatus &= ~bit;
		_pcmResourceKind = 0;
	}
}

// A counter differing from handled means a new message; only the latest one is seen if several
// arrive in one frame.
void SegaSoundDevice::pcmHandleDriverMessage() {
	uint8 msg[3];
	{
		Common::StackLock l(_message->mutex);
		if (_message->counter == _message->handled)
			return;
		memcpy(msg, _message->message, 3);
		_message->handled = _message->counter;
	}
	if (_pcmResidentDataInfo.empty())
		return;
	// Byte 0 is the drum for unit 2; its volume joins msg[1] bits 0-2 with msg[2] bits 5-6, so
	// 0x05 and 0x40 give (0x05 | 0x10) << 3 = 0xA8.
	if ((msg[0] & 0x1F) && isDrum(msg[0]))
		pcmStartInstrument(2, msg[0], (uint8)(((msg[1] & 7) | ((msg[2] & 0x60) >> 2)) << 3));
	// The top five bits of msg[1] name a second drum for unit 3, so 0x38 gives instrument 7.
	const uint8 n = msg[1] >> 3;
	if (isDrum(n))
		pcmStartInstrument(3, n, (uint8)((msg[2] << 3) & 0xF8));
}

} // namespace Glimmark
