// The digital sound player: one entry of VOCFILE.DAT (or the current
// animation's sound) at a time, decoded into two PCM buffers handed in turn
// to a host queuing stream, with markers and the end turned into timed cues.

#include "audio/audiostream.h"
#include "audio/decoders/raw.h"
#include "audio/mixer.h"

#include "music/midiplyr.h"
#include "common/endian.h"

#include "objfile.h"
#include "tumbry.h"

#include <algorithm>
#include <cstring>

namespace Tumbry {

namespace {

const uint16 kCueListLimit = 18;
const uint16 kExtendedCueLimit = 39;
const uint32 kFillBlockLimit = 1000000;

} // namespace

// Rates from 10001 to 11999 become 11025 and rates from 20001 to 23999 become 22050; when
// timeConstant is given, the matching constant is written back through it. Any other rate is
// returned unchanged and the constant is left alone.
int32 TumbryEngine::snapRate(int32 rate, uint8 *timeConstant) {
	if (rate >= 10001 && rate <= 11999) {
		if (timeConstant)
			*timeConstant = 0xA5;
		return 11025;
	}
	if (rate >= 20001 && rate <= 23999) {
		if (timeConstant)
			*timeConstant = 0xD3;
		return 22050;
	}
	return rate;
}

int32 TumbryEngine::soundCurrentRate() {
	// _soundTimeConstant is a uint8, so 256 - t is between 1 and 256 and the division cannot be by
	// zero. For example, t = 0xA6 gives 1000000 / 90 = 11111, which snaps to 11025 and rewrites
	// the constant to 0xA5.
	int32 rate = snapRate(1000000 / (256 - _soundTimeConstant), &_soundTimeConstant);
	// In the standard configuration, the driver's measured counters override the nominal rate, but
	// only once both counters are non-zero. For example, a = 2000000 and b = 11025 give 11025.
	if (soundStandardConfig() && _musicDriver) {
		uint32 a;
		uint16 b;
		_musicDriver->vocSrGetCounters(a, b);
		if (a != 0 && b != 0)
			rate = (int32)((uint64)b * 2000000 / a);
	}
	return rate;
}

uint32 TumbryEngine::soundNowHundredths() const {
	if (_musicDriver)
		return _musicDriver->getVocCounter();
	// Mixer elapsed time is in milliseconds and is rounded up to hundredths, so 1234 ms gives 124.
	// With neither a driver nor a mixer, the clock reads 0.
	return _mixer ? (_mixer->getSoundElapsedTime(_soundHandle) + 9) / 10 : 0;
}

// ---- set-up -----------------------------------------------------------------------------

void TumbryEngine::soundAllocBuffers(uint16 size) {
	// Both PCM buffers always share this one size; the fill and queue code read _soundBufferSize
	// rather than each buffer's own size.
	_soundBufferSize = size;
	for (Common::Array<byte> &buffer : _soundPcmBuffers)
		buffer.resize(size);
}

bool TumbryEngine::soundOpenVocFile() {
	// Any previously open file is closed first, so a reopen replaces it instead of leaving it
	// open. The cache size passed depends on whether sysGetExtMemKB reports at least 4000.
	objFileClose(_vocFile);
	return soundAttachVocFile(
	    objFileOpen(Common::Path("VOCFILE.DAT"), 0x8000, sysGetExtMemKB() >= 4000 ? 0x40000 : 0x20000));
}

bool TumbryEngine::soundAttachVocFile(ObjFile *file) {
	objFileClose(_vocFile);
	_vocFile = file;
	if (!_vocFile)
		return false;
	// The header is zeroed first, so a file shorter than four bytes cannot pass the signature
	// check with stale bytes.
	uint8 head[4] = {0, 0, 0, 0};
	objFileReadField(head, 0, 4, _vocFile);
	// The header must be 'C' followed by 'V' or 'W', then a little-endian entry count. If the
	// header is rejected, the file is closed and _vocFile is left without a usable file.
	if (objFileSize(_vocFile) < 4 || head[0] != 'C' || (head[1] != 'V' && head[1] != 'W')) {
		objFileClose(_vocFile);
		return false;
	}
	_vocEntryCount = READ_LE_UINT16(head + 2);
	// Entries are decoded as coded data only for a 'W' file outside hi-res mode. Otherwise they
	// are treated as plain blocks.
	_vocCoded = head[1] == 'W' && !_hiResMode;
	return true;
}

bool TumbryEngine::soundInit() {
	_vocQueueHead = _vocQueueTail = 0;
	// soundInit uses 20000-byte buffers, while vocQueueInit uses 16000. Both reset the queue and
	// start in the stopped state.
	soundAllocBuffers(20000);
	_soundStopped = true;
	return soundOpenVocFile();
}

bool TumbryEngine::vocQueueInit() {
	// The state record lives in _nearMemory and holds 65 bytes. The entry record follows it and
	// holds 17 bytes. Both are written by soundPackState and read by soundUnpackState, and -1
	// turns both of those off.
	_soundStateRecord = _soundEntryRecord = -1;
	if (_hiResMode && _engineVersion != 3)
		_soundStateRecord = (int32)(_nearVocQueueOffset + 0x6C);
	else if (_engineVersion == 3)
		_soundStateRecord = (int32)(_nearBaseOffset + 0x387);
	if (_soundStateRecord >= 0)
		_soundEntryRecord = _soundStateRecord + 65;
	if (_engineVersion == 3) {
		_waveMediaPosition = 0;
		_waveMode = 0;
		_waveMediaActive = 0;
	}
	_vocQueueHead = _vocQueueTail = 0;
	soundAllocBuffers(16000);
	_soundStopped = true;
	return soundOpenVocFile();
}

const uint8 *TumbryEngine::soundReadTiledData() {
	if (!_vocFile)
		return nullptr;
	// The entry table starts at byte 4 with 8 bytes per entry. An empty table, or one that runs
	// past the end of the file, yields null.
	const uint32 bytes = (uint32)_vocEntryCount * 8;
	// The table must be in the file: entries are read from it before they are played.
	if (bytes == 0 || 4 + (uint64)bytes > objFileSize(_vocFile))
		return nullptr;
	return objFileReadTiled(4, bytes, _vocFile);
}

void TumbryEngine::soundGetTileParams(uint16 *count, uint16 *entrySize) const {
	if (count)
		*count = _vocEntryCount;
	if (entrySize)
		*entrySize = 8;
}

// ---- entries ----------------------------------------------------------------------------------

uint8 TumbryEngine::soundOpenEntry(uint16 entry) {
	_soundError = false;
	_soundHistorySize = 0;
	_soundWindow.clear();
	_soundWindowStart = _soundWindowEnd = 0;
	_soundFromAnimation = entry == 0xFFFF;
	if (!_soundFromAnimation) {
		// The entry number is checked against the table before its record is read.
		if (!_vocFile || entry >= _vocEntryCount || (uint32)entry * 8 + 8 > _soundTilesXmsSize) {
			_soundError = true;
			return 0;
		}
		uint8 record[8];
		// Each table record is a little-endian length followed by a little-endian file offset.
		objHdrReadFromXms(record, _soundTilesXmsOffset, 8, entry);
		const uint32 length = READ_LE_UINT32(record);
		const uint32 offset = READ_LE_UINT32(record + 4);
		const uint32 fileSize = objFileSize(_vocFile);
		// The range check uses subtraction so that offset + length cannot overflow: the offset
		// must lie in the file and the length must fit in what is left.
		if (offset > fileSize || length > fileSize - offset) {
			_soundError = true;
			return 0;
		}
		_soundEntryStart = offset;
		_soundDataLength = length;
	} else {
		// For animation sound, the length comes from the animation header and the data starts at 0
		// in the restored animation storage.
		const uint32 length = READ_LE_UINT32(_animHeader + 4);
		if (length == 0) {
			_soundError = true;
			return 0;
		}
		_soundEntryStart = 0;
		_soundDataLength = length;
		animFileRestoreSoundStorage(0);
		if (_soundError)
			return 0;
	}
	// Every decoder position, counter and repeat field restarts here. This lets a fresh entry
	// never inherit loop or block state from the previous one.
	_soundFillStart = 0;
	_soundReadPos = 0;
	_soundBitOffset = 0;
	_soundBlockRemaining = 0;
	_soundSilenceRemaining = 0;
	_soundRepeatStart = 0;
	_soundRepeatCount = 0;
	_soundSamplesProduced = 0;
	_soundFinished = false;
	_soundNewBlock = false;
	_soundGroupCount = 0;
	_soundCodeWidth = 4;
	_soundRefDistance = 1;
	_soundWindowSize = _soundBufferSize;
	// Coded entries carry their time constant at byte 4, and their command stream begins at byte
	// 5. Uncoded entries keep whatever time constant is already set until a type 1 block supplies
	// one.
	if (soundEntryCoded()) {
		if (_soundDataLength < 5) {
			_soundError = true;
			return 0;
		}
		_soundTimeConstant = soundReadSourceByte(4);
		_soundFillStart = 5;
	}
	return _soundTimeConstant;
}

void TumbryEngine::soundPlayEntry(uint16 entry) {
	// Any stream already playing is stopped before the buffers it may still reference are
	// refilled.
	if (_mixer)
		_mixer->stopHandle(_soundHandle);
	_soundStatus = 0xFFFF;
	_soundTimingSuspended = false;
	_soundBuffersPlayed = 0;
	_soundTicksBase = 0;
	_soundStopped = _soundFinished = _soundError = false;
	_soundStream = nullptr;
	if (_engineVersion == 3)
		_soundTimingActive = true;
	_soundCues.clear();
	if (_musicDriver)
		_musicDriver->vocSrResetCounters();
	const uint8 t = soundOpenEntry(entry);
	if (t == 0 && _soundError) {
		_soundStatus = 0;
		_soundStopped = true;
		return;
	}
	// Outside the standard configuration the rate always starts from 0xA5. In the standard
	// configuration the entry's own constant is used, falling back to 0xA5 when it is 0.
	if (!soundStandardConfig())
		_soundTimeConstant = 0xA5;
	else
		_soundTimeConstant = t ? t : 0xA5;
	// Both buffers are filled before playback starts, so the stream begins with two full buffers
	// queued.
	for (uint16 index = 0; index < 2; index++) {
		soundFillPcmBuffer(index, _soundBufferSize);
		if (_soundError) {
			_soundStatus = 0;
			return;
		}
	}
	_soundCurrentBuffer = 0;
	if (_musicDriver) {
		_musicDriver->setVocCounter(0);
		_musicDriver->setIncreaseVocCounter(1);
	}
	// _soundRate is set here so that waveOutStartPlayback re-snaps the rate only if it has changed
	// since this point.
	_soundRate = soundCurrentRate();
	if (!waveOutStartPlayback()) {
		_soundStatus = 0;
		return;
	}
	// _soundStatus is 0xFFFF while playing. Markers later replace it through soundCueTick, and 0
	// reports failure or the end of the sound.
	_soundStatus = 0xFFFF;
	_soundPaused = false;
	_soundStopped = false;
}

void TumbryEngine::soundQueueBuffer(uint16 index) {
	// The buffer is queued without a copy and with DisposeAfterUse::NO, so the engine keeps owning
	// it. It must not be refilled while the stream still holds it, which is why servicing waits
	// until at most one buffer is queued.
	if (_soundStream)
		_soundStream->queueBuffer(_soundPcmBuffers[index].data(), _soundBufferSize, Common::DisposeAfterUse::NO,
		                          Audio::FLAG_UNSIGNED);
}

bool TumbryEngine::waveOutStartPlayback() {
	int32 rate = soundCurrentRate();
	// This snap window is wider than snapRate's. For example, 9500 becomes 11025 here, although
	// snapRate would leave it unchanged.
	if (rate != _soundRate) {
		if (rate >= 9001 && rate <= 11999)
			rate = 11025;
		else if (rate >= 20001 && rate <= 22999)
			rate = 22050;
		_soundRate = rate;
	}
	if (!_mixer || _soundRate <= 0)
		return false;
	// The stream is mono, unsigned 8-bit. The mixer takes ownership of it (DisposeAfterUse::YES),
	// so _soundStream is only a borrowed pointer and is nulled whenever the handle is stopped.
	_soundStream = Audio::makeQueuingAudioStream(_soundRate, false);
	if (!_soundStream)
		return false;
	soundQueueBuffer(0);
	soundQueueBuffer(1);
	_mixer->playStream(Audio::Mixer::kPlainSoundType, &_soundHandle, _soundStream, -1, 255, 0,
	                   Common::DisposeAfterUse::YES, false, false);
	return true;
}

void TumbryEngine::soundFillPcmBuffer(uint16 index, uint16 size) {
	// Only the low bit of the index is used, so any index maps to buffer 0 or 1.
	Common::Array<byte> &buffer = _soundPcmBuffers[index & 1];
	buffer.resize(size);
	if (soundStandardConfig()) {
		if (!_soundFinished) {
			// In the standard configuration, each fill re-reads the source window from the saved
			// fill position. Reaching the end of the data before an end command counts as an
			// error.
			if (_soundFillStart < _soundDataLength) {
				_soundReadPos = _soundFillStart;
				if (!_soundFromAnimation)
					soundLoadSourceWindow(size);
			} else {
				_soundError = true;
			}
		}
	} else {
		// Outside the standard configuration, the decoder state at the start of this buffer is
		// saved. This lets soundPackState resume from whichever buffer is audible.
		SoundSnapshot &snapshot = _soundSnapshots[index & 1];
		snapshot.samplesProduced = _soundSamplesProduced;
		snapshot.fillStart = _soundFillStart;
		snapshot.repeatStart = _soundRepeatStart;
		snapshot.blockRemaining = _soundBlockRemaining;
		snapshot.silenceRemaining = _soundSilenceRemaining;
		snapshot.repeatCount = _soundRepeatCount;
		snapshot.finished = _soundFinished;
		_soundReadPos = _soundFillStart;
		if (!_soundFromAnimation)
			soundLoadDataBlock(_soundFillStart);
	}

	const bool coded = soundEntryCoded();
	uint32 written = 0;
	// kFillBlockLimit caps the number of loop passes, so data whose commands produce no samples,
	// such as endless zero-length loops, ends in an error instead of hanging.
	for (uint32 blocks = 0; written < size && !_soundError; blocks++) {
		if (blocks >= kFillBlockLimit) {
			_soundError = true;
			break;
		}
		byte *out = buffer.data() + written;
		const uint32 room = size - written;
		if (_soundFinished) {
			// 0x80 is the silent midpoint for unsigned 8-bit samples. Once the end command has
			// been seen, every later fill is padded with it.
			memset(out, 0x80, room);
			written = size;
		} else if (_soundSilenceRemaining > 0) {
			const uint32 n = std::min<uint32>(_soundSilenceRemaining, room);
			memset(out, 0x80, n);
			// Coded data also records the silence in its history, so later references into the
			// history stay aligned with the samples actually produced.
			if (coded) {
				for (uint32 i = 0; i < n; i++)
					soundHistoryAppend(0x80);
			}
			_soundSilenceRemaining = (uint16)(_soundSilenceRemaining - n);
			_soundSamplesProduced += n;
			written += n;
		} else if (_soundBlockRemaining > 0) {
			const uint32 n = std::min<uint32>(_soundBlockRemaining, room);
			_soundBlockRemaining -= n;
			soundCopyPcm(out, (uint16)n);
			_soundSamplesProduced += n;
			written += n;
		} else {
			const uint16 type = soundParseCommand();
			if (_soundError)
				break;
			switch (type) {
			case 0:
				// The end cue is stamped with the sample count at the end command. soundCueTick
				// stops playback when the clock passes that point.
				soundPushCue(0, _soundSamplesProduced);
				_soundFinished = true;
				break;
			case 1:
				_soundBlockRemaining = _soundBlockLength;
				if (coded) {
					_soundNewBlock = true;
				} else {
					// A plain type 1 block starts with a time constant and one more byte. Those 2
					// bytes are consumed, and only length - 2 bytes are sample data.
					if (_soundBlockLength <= 1) {
						_soundError = true;
						break;
					}
					_soundTimeConstant = soundReadSourceByte(_soundReadPos);
					_soundReadPos += 2;
					_soundBlockRemaining = _soundBlockLength - 2;
				}
				break;
			case 2:
				_soundBlockRemaining = _soundBlockLength;
				if (coded)
					_soundNewBlock = true;
				break;
			case 3: {
				uint16 length;
				uint8 t;
				soundReadLoopEntry(length, t);
				uint32 silence = length;
				// In version 3, a silence block adopts its own constant when none is set yet.
				// Otherwise the length is rescaled to the current rate. For example, t = 56 gives
				// 1000000 / 200 = 5000 Hz, so a length of 1000 at a current rate of 10000 becomes
				// 2000 samples.
				if (_engineVersion == 3 && _soundTimeConstant == 0) {
					_soundTimeConstant = t;
				} else if (t != _soundTimeConstant) {
					const uint32 rate = (uint32)soundCurrentRate();
					silence = (uint32)((uint64)length * rate / (1000000 / (256 - t)));
				}
				// The silence counter is 16-bit, so longer rescaled silences are cut to 0xFFFF
				// samples.
				_soundSilenceRemaining = (uint16)std::min<uint32>(silence, 0xFFFF);
				break;
			}
			case 4: {
				uint16 value;
				if (coded) {
					// In coded data, a 2-bit selector picks the marker value: 0 gives 1 and 1
					// gives 2, while 2 and 3 read the value from the next 8 or 16 bits.
					switch (soundBitRead(2)) {
					case 0:
						value = 1;
						break;
					case 1:
						value = 2;
						break;
					case 2:
						value = soundBitRead(8);
						break;
					default:
						value = (uint16)soundBitRead32(16);
						break;
					}
				} else {
					soundReadFreqWord(value);
				}
				soundPushCue(value, _soundSamplesProduced);
				break;
			}
			case 6:
				// The repeat start is the position just after this command, and for coded data the
				// bit offset inside that position as well.
				soundReadFreqWord(_soundRepeatCount);
				_soundRepeatStart = _soundReadPos;
				if (coded)
					_soundRepeatBitOffset = _soundBitOffset;
				break;
			case 7:
				// The count is tested as signed, so a count with its top bit set does not repeat.
				// Each pass decrements the count and reloads the source from the repeat start.
				if ((int16)_soundRepeatCount > 0) {
					_soundRepeatCount--;
					_soundFillStart = _soundRepeatStart;
					_soundReadPos = _soundRepeatStart;
					if (coded)
						_soundBitOffset = _soundRepeatBitOffset;
					if (!_soundFromAnimation) {
						if (soundStandardConfig())
							soundLoadSourceWindow(size);
						else
							soundLoadDataBlock(_soundRepeatStart);
					}
				}
				break;
			case 99:
				if (coded)
					_soundTimeConstant = (uint8)soundBitRead(8);
				break;
			default:
				// Unknown plain blocks are skipped by their length. Unknown coded commands consume
				// nothing beyond what soundParseCommand already read.
				if (!coded)
					_soundReadPos += _soundBlockLength;
				break;
			}
		}
	}
	// The next fill resumes exactly where this one stopped decoding.
	_soundFillStart = _soundReadPos;
}

// ---- cues -------------------------------------------------------------------------------------------

void TumbryEngine::soundPushCue(uint16 code, uint32 samples) {
	const int32 rate = soundCurrentRate();
	// The cue time is in hundredths: for example, 22050 samples at 22050 Hz gives 100. A
	// non-positive rate gives time 0.
	const SoundCue cue = {code, samples, rate > 0 ? (int32)((uint64)samples * 100 / (uint32)rate) : 0};
	// Version 3 keeps at most 39 cues, dropping the newest before adding a new one. It also skips
	// a cue whose non-zero code repeats the newest, and a second end cue in a row.
	if (_engineVersion == 3) {
		if (_soundCues.size() >= kExtendedCueLimit)
			_soundCues.pop_back();
		if (!_soundCues.empty()) {
			const SoundCue &newest = _soundCues.back();
			if (code != 0 && newest.code == code)
				return;
			if (code == 0 && newest.code == 0)
				return;
		}
		_soundCues.push_back(cue);
		return;
	}
	// Other versions add a cue only while the list holds 18 or fewer, so it never exceeds 19
	// entries. Later cues are dropped.
	if (_soundCues.size() > kCueListLimit)
		return;
	_soundCues.push_back(cue);
}

void TumbryEngine::soundCueTick() {
	const uint32 now = soundNowHundredths();
	bool first = true;
	// A cue fires once the clock is more than two hundredths past its time. Any run of 1 and 2
	// cues fires together; any other cue fires only as the first one handled in this tick.
	while (!_soundCues.empty() && _soundCues[0].time < (int32)now - 2) {
		const SoundCue cue = _soundCues[0];
		if (cue.code == 1 || cue.code == 2) {
			_soundStatus = cue.code;
			_soundCues.remove_at(0);
			first = false;
			continue;
		}
		if (!first)
			break;
		_soundStatus = cue.code;
		// A non-zero marker just sets the status. Code 0 is the end: it stops the handle and
		// clears the remaining cues.
		if (cue.code != 0) {
			_soundCues.remove_at(0);
			break;
		}
		_soundStopped = true;
		if (_mixer)
			_mixer->stopHandle(_soundHandle);
		_soundStream = nullptr;
		_soundCues.clear();
		if (_musicDriver && !soundStandardConfig())
			_musicDriver->vocSrResetBlockNo();
		if (_engineVersion == 3) {
			_soundStatus = 0;
			_waveLag = 0;
			_soundTimingActive = false;
		}
		break;
	}
}

// ---- per-frame service ---------------------------------------------------------------------------------

void TumbryEngine::soundReadAhead(uint32 distance, bool clampToEnd) {
	// The 2 bytes read here are thrown away; the read only pulls the data ahead of the fill
	// position into the file cache.
	if (_soundFromAnimation || _soundDataLength == 0 || !_vocFile)
		return;
	uint32 at;
	// With clamping, the position is capped two bytes before the end. For example, a fill at 1000
	// with distance 0x4000 and a length of 10000 reads at 9998.
	if (clampToEnd)
		at = _soundDataLength <= 2 ? 0 : std::min(_soundFillStart + distance, _soundDataLength - 2);
	else
		at = std::min(_soundDataLength - 1, _soundFillStart + distance);
	const uint64 absolute = (uint64)_soundEntryStart + at;
	if (absolute + 2 <= objFileSize(_vocFile)) {
		uint8 touch[2];
		objFileReadField(touch, (uint32)absolute, 2, _vocFile);
	}
}

void TumbryEngine::soundServiceWaveBuffers() {
	// A refill happens only when at most one buffer is still queued, meaning the other has
	// finished playing and may be overwritten.
	if (!_soundStream || !_mixer || !_mixer->isSoundHandleActive(_soundHandle) ||
	    _soundStream->numQueuedStreams() > 1 || _soundStopped)
		return;
	if (_musicDriver)
		_musicDriver->vocSrUpdateCounters();
	// The buffer just played is refilled and queued behind the one now playing, then the index
	// flips. The result is that _soundCurrentBuffer always names the buffer heard next.
	soundFillPcmBuffer(_soundCurrentBuffer, _soundBufferSize);
	if (_soundError)
		return;
	soundQueueBuffer(_soundCurrentBuffer);
	_soundCurrentBuffer ^= 1;
	if (!soundStandardConfig())
		soundReadAhead(0x4000, true);
}

void TumbryEngine::soundAdvanceTick() {
	if (soundStandardConfig()) {
		if (!_soundPaused) {
			// Once the mixer has ended the handle, it has already disposed of the stream, so only
			// the pointer is dropped here.
			if (_mixer && _soundStream && !_mixer->isSoundHandleActive(_soundHandle)) {
				_soundStream = nullptr;
			} else if (_soundStream && _soundStream->numQueuedStreams() <= 1 && !_soundStopped) {
				const uint16 before = _soundCurrentBuffer;
				soundServiceWaveBuffers();
				// Read-ahead runs only after a buffer was actually swapped.
				if (before != _soundCurrentBuffer)
					soundReadAhead(0x5000, false);
			}
		}
		soundCueTick();
		return;
	}
	// Outside the standard configuration, timing is updated first so that the cue clock has the
	// latest driver counters before buffers and cues are serviced.
	if (_hiResMode && _engineVersion != 3)
		soundUpdateVocTiming();
	else if (_soundTimingActive)
		soundUpdateVocTiming();
	if (_soundStream)
		soundServiceWaveBuffers();
	soundCueTick();
}

void TumbryEngine::soundUpdateVocTiming() {
	if (_soundTimingSuspended || !_musicDriver || (_engineVersion == 3 && !_soundTimingActive))
		return;
	uint32 a;
	uint16 b;
	_musicDriver->vocSrGetCounters(a, b);
	if (b == 0)
		return;
	// b counts the blocks played since the last reset. It is added to the running total and then
	// cleared in the driver, so each block is counted once.
	_soundBuffersPlayed = (uint16)(_soundBuffersPlayed + b);
	_musicDriver->vocSrResetBlockNo();
	const int32 rate = soundCurrentRate();
	// In version 3 the lag is the expected count from blocks played (blocks × 1600000 / rate)
	// minus the ticks elapsed since _soundTicksBase, truncated to 16 bits.
	if (_engineVersion == 3 && rate > 0)
		_waveLag = (uint16)((uint32)((uint64)_soundBuffersPlayed * 1600000 / (uint32)rate) - (a - _soundTicksBase));
}

void TumbryEngine::soundPauseOrResume(uint8 pause) {
	const bool standard = soundStandardConfig();
	if (pause) {
		if (_engineVersion == 3)
			_soundTimingActive = false;
		if (_musicDriver)
			_musicDriver->setIncreaseVocCounter(0);
		_soundPaused = true;
		// Outside the standard configuration, a stopped sound's handle is left alone.
		if (_mixer && (standard || !_soundStopped))
			_mixer->pauseHandle(_soundHandle, true);
		return;
	}
	if (_engineVersion == 3)
		_soundTimingActive = true;
	if (_musicDriver)
		_musicDriver->setIncreaseVocCounter(1);
	_soundPaused = false;
	if (_mixer && (standard || !_soundStopped))
		_mixer->pauseHandle(_soundHandle, false);
	// After a resume outside the standard configuration, soundUpdateVocTiming does nothing until
	// soundPlayEntry clears this flag again.
	if (!standard)
		_soundTimingSuspended = true;
}

void TumbryEngine::soundStopAllAndReset() {
	_soundStopped = true;
	if (_mixer)
		_mixer->stopHandle(_soundHandle);
	_soundStream = nullptr;
	_soundCues.clear();
}

// This is the version 3 stop: besides halting the stream, it clears the status, the lag and the
// timing flag.
void TumbryEngine::soundPrepareQueuePlayback() {
	soundStopAllAndReset();
	_soundStatus = 0;
	_waveLag = 0;
	_soundTimingActive = false;
	if (_musicDriver)
		_musicDriver->vocSrResetBlockNo();
}

void TumbryEngine::soundStopPlayback() {
	soundStopAllAndReset();
	if (_musicDriver)
		_musicDriver->vocSrResetBlockNo();
}

// The stop level is chosen by configuration: version 3 also resets timing; hi-res also resets the
// driver block count; anything else just halts the stream.
void TumbryEngine::soundStopForConfig() {
	if (_engineVersion == 3)
		soundPrepareQueuePlayback();
	else if (_hiResMode)
		soundStopPlayback();
	else
		soundStopAllAndReset();
}

void TumbryEngine::soundShutdown() {
	soundStopForConfig();
	for (Common::Array<byte> &buffer : _soundPcmBuffers)
		buffer.clear();
	_soundWindow.clear();
	_soundHistorySize = 0;
	_soundCues.clear();
	objFileClose(_vocFile);
	_vocEntryCount = 0;
	_soundPaused = false;
	_soundBuffersPlayed = 0;
	_soundTimingActive = false;
	_soundFromAnimation = false;
	_soundTimingSuspended = false;
	_soundTicksBase = 0;
	_soundError = false;
	_soundStopped = true;
}

// This only validates an entry and touches its first two bytes to bring them into the cache. No
// playback state changes.
bool TumbryEngine::soundLoadEntry(uint16 entry) {
	if (!_vocFile || entry >= _vocEntryCount || (uint32)entry * 8 + 8 > _soundTilesXmsSize)
		return false;
	uint8 record[8];
	objHdrReadFromXms(record, _soundTilesXmsOffset, 8, entry);
	const uint32 length = READ_LE_UINT32(record);
	const uint32 offset = READ_LE_UINT32(record + 4);
	const uint32 fileSize = objFileSize(_vocFile);
	if (offset > fileSize || length > fileSize - offset)
		return false;
	if ((uint64)offset + 2 <= fileSize) {
		uint8 touch[2];
		objFileReadField(touch, offset, 2, _vocFile);
	}
	return true;
}

void TumbryEngine::soundPlayFromPtr(const uint8 *list, uint32 available) {
	if (!list || !_vocFile || available < 2)
		return;
	// The list is a little-endian count followed by little-endian tile numbers. The count is
	// capped to what fits in the available bytes, so an available size of 7 allows at most 2
	// tiles.
	const uint32 count = std::min<uint32>(READ_LE_UINT16(list), (available - 2) / 2);
	for (uint32 i = 0; i < count; i++) {
		const uint16 tile = READ_LE_UINT16(list + 2 + 2 * i);
		// Tiles beyond the file are skipped; the list is data like any other.
		if (tile >= _vocFile->tileCount || _vocFile->cached(tile))
			continue;
		// Only tiles that are not yet cached are read and then handed to the cache.
		objFileReadRow(_vocFile->tileBuffer.data(), tile, 1, _vocFile->tileSize, _vocFile);
		tileLoadAndCache(_vocFile, _vocFile->tileBuffer.data(), tile);
	}
}

// ---- wave settings ----------------------------------------------------------------------------------------

void TumbryEngine::setWaveBalancePercent(uint16 v) {
	// A value with its top bit set reads as negative and becomes 0. Anything else is capped at
	// 100.
	_waveBalance = (int16)v < 0 ? 0 : (uint8)std::min<uint16>(v, 100);
}

namespace {

void setPercent(uint8 &field, uint16 v) {
	// 0xFF leaves the field untouched, and restoreWaveStateAfterSceneStart keeps a stored 0xFF as
	// well.
	if (v == 0xFF)
		return;
	field = (v & 0x8000) ? 0 : (uint8)std::min<uint16>(v, 100);
}

} // namespace

void TumbryEngine::setWaveLeftPercent(uint16 v) {
	setPercent(_waveLeft, v);
}

void TumbryEngine::setWaveRightPercent(uint16 v) {
	setPercent(_waveRight, v);
}

void TumbryEngine::setMixerVolumePercent(uint16 v) {
	setPercent(_waveVolume, v);
}

void TumbryEngine::setMediaRangePercent(uint16 v) {
	_waveMediaRange = (int16)v < 0 ? 0 : (uint8)std::min<uint16>(v, 100);
}

void TumbryEngine::setMediaMode(uint8 mode) {
	// Modes 1 and 3 both switch media on, but reset the position only when it was not already
	// active. Mode 2 turns everything off. Other modes are ignored.
	if (mode == 1 || mode == 3) {
		_waveMode = 1;
		if (!_waveMediaActive) {
			_waveMediaPosition = 0;
			_waveMediaActive = 1;
		}
	} else if (mode == 2) {
		_waveMediaPosition = 0;
		_waveMode = 0;
		_waveMediaActive = 0;
	}
}

void TumbryEngine::restoreWaveStateAfterSceneStart() {
	_waveBalance = std::min<uint8>(_waveBalance, 100);
	for (uint8 *field : {&_waveLeft, &_waveRight, &_waveVolume}) {
		if (*field != 0xFF)
			*field = std::min<uint8>(*field, 100);
	}
	_waveMediaPosition = 0;
	// The active flag is rebuilt from the mode as 0 or 1, and the position always restarts at 0.
	_waveMediaActive = _waveMode = _waveMode ? 1 : 0;
}

// ---- packed state -----------------------------------------------------------------------------------------

void TumbryEngine::soundPackState() {
	if (_soundStateRecord < 0 || (_engineVersion == 3 && _audioPaused))
		return;
	// Both records must fit in _nearMemory: 65 bytes of state followed by 17 bytes of entry data.
	if ((uint64)_soundStateRecord + 65 + 17 > _nearMemory.size())
		return;
	uint8 *state = _nearMemory.data() + _soundStateRecord;
	uint8 *entry = _nearMemory.data() + _soundEntryRecord;
	// A stopped sound is saved only as the flag at byte 63. The rest of the record keeps its old
	// contents.
	if (_soundStopped) {
		state[63] = 1;
		return;
	}
	const int32 rate = soundCurrentRate();
	const uint32 now = soundNowHundredths();
	// played is the number of samples heard so far, estimated from the clock and the current rate.
	const uint32 played = (uint32)((uint64)now * (uint32)std::max<int32>(rate, 0) / 100);
	uint16 playing = _soundCurrentBuffer;
	// samplesProduced - bufferSize is where the newest buffer begins. If playback has passed that
	// point, the newest buffer is the audible one. For example, with 16000-byte buffers, 48000
	// produced and 35000 played, 32000 < 35000, so the other buffer is chosen.
	if ((int64)_soundSamplesProduced - _soundBufferSize < (int64)played)
		playing ^= 1;
	const SoundSnapshot &snapshot = _soundSnapshots[playing & 1];
	WRITE_LE_UINT32(entry, snapshot.fillStart);
	WRITE_LE_UINT32(entry + 4, snapshot.repeatStart);
	WRITE_LE_UINT32(entry + 8, _soundDataLength);
	WRITE_LE_UINT32(entry + 12, _soundEntryStart);
	entry[16] = _soundFromAnimation ? 1 : 0;
	WRITE_LE_UINT32(state, snapshot.samplesProduced);
	state[4] = snapshot.finished ? 1 : 0;
	WRITE_LE_UINT16(state + 5, snapshot.silenceRemaining);
	WRITE_LE_UINT32(state + 7, snapshot.blockRemaining);
	WRITE_LE_UINT16(state + 11, snapshot.repeatCount);
	WRITE_LE_UINT32(state + 13, played);
	WRITE_LE_UINT32(state + 17, now);
	uint16 stored = 0;
	// At most four leading cues are saved, and only those positioned before played. Codes go at
	// byte 21, sample positions at 29, times at 45, and the count at 61.
	for (const SoundCue &cue : _soundCues) {
		if (stored >= 4 || cue.samplePos >= played)
			break;
		WRITE_LE_UINT16(state + 21 + 2 * stored, cue.code);
		WRITE_LE_UINT32(state + 29 + 4 * stored, cue.samplePos);
		WRITE_LE_UINT32(state + 45 + 4 * stored, (uint32)cue.time);
		stored++;
	}
	WRITE_LE_UINT16(state + 61, stored);
	state[63] = 0;
	state[64] = _soundTimeConstant;
}

void TumbryEngine::soundUnpackState() {
	if (_soundStateRecord < 0 || (_engineVersion == 3 && _audioPaused))
		return;
	if ((uint64)_soundStateRecord + 65 + 17 > _nearMemory.size())
		return;
	const uint8 *state = _nearMemory.data() + _soundStateRecord;
	const uint8 *entry = _nearMemory.data() + _soundEntryRecord;
	// Whatever is playing is stopped first, even when the saved state turns out to be stopped or
	// invalid.
	soundStopForConfig();
	if (state[63] == 1) {
		if (_hiResMode && _musicDriver) {
			_musicDriver->setIncreaseVocCounter(0);
			_musicDriver->vocSrResetBlockNo();
		}
		return;
	}
	_soundError = false;
	_soundFillStart = READ_LE_UINT32(entry);
	_soundRepeatStart = READ_LE_UINT32(entry + 4);
	_soundDataLength = READ_LE_UINT32(entry + 8);
	_soundEntryStart = READ_LE_UINT32(entry + 12);
	_soundFromAnimation = entry[16] != 0;
	_soundWindow.clear();
	_soundWindowStart = _soundWindowEnd = 0;
	if (_soundFromAnimation) {
		animFileRestoreSoundStorage(0);
		if (_soundError) {
			_soundStatus = 0;
			return;
		}
	} else if (!_vocFile || _soundEntryStart > objFileSize(_vocFile) ||
	           _soundDataLength > objFileSize(_vocFile) - _soundEntryStart) {
		_soundStatus = 0;
		return;
	}
	_soundSamplesProduced = READ_LE_UINT32(state);
	_soundFinished = state[4] != 0;
	_soundSilenceRemaining = READ_LE_UINT16(state + 5);
	_soundBlockRemaining = READ_LE_UINT32(state + 7);
	_soundRepeatCount = READ_LE_UINT16(state + 11);
	const uint32 played = READ_LE_UINT32(state + 13);
	const uint32 time = READ_LE_UINT32(state + 17);
	_soundTimeConstant = state[64];
	_soundReadPos = _soundFillStart;
	_soundBitOffset = 0;
	_soundGroupCount = 0;
	_soundHistorySize = 0;
	_soundCues.clear();
	_soundWindowSize = _soundBufferSize;

	// Decoding restarts at the saved buffer start and throws away the samples already heard. For
	// example, a snapshot at 32000 with 35000 played skips 3000. The skip is taken modulo 16 bits
	// and capped at 16000.
	const uint32 skip = std::min<uint32>((played - _soundSamplesProduced) & 0xFFFF, 16000);
	if (skip)
		soundFillPcmBuffer(0, (uint16)skip);
	const uint16 cues = std::min<uint16>(READ_LE_UINT16(state + 61), 4);
	for (uint16 i = 0; i < cues; i++)
		_soundCues.push_back({READ_LE_UINT16(state + 21 + 2 * i), READ_LE_UINT32(state + 29 + 4 * i), (int32)READ_LE_UINT32(state + 45 + 4 * i)});
	_soundStatus = 0xFFFF;
	_soundStopped = false;
	// Both buffers are then filled from the resumed position before playback restarts.
	soundFillPcmBuffer(0, _soundBufferSize);
	soundFillPcmBuffer(1, _soundBufferSize);
	if (_soundError || !waveOutStartPlayback()) {
		_soundStatus = 0;
		_soundStopped = true;
		return;
	}
	_soundCurrentBuffer = 0;
	_soundBuffersPlayed = 0;
	// The clock resumes at the saved time, and _soundTicksBase lets soundUpdateVocTiming measure
	// lag from that point.
	_soundTicksBase = time;
	if (_musicDriver) {
		_musicDriver->setVocCounter(time);
		_musicDriver->setIncreaseVocCounter(1);
		_musicDriver->vocSrResetCounters();
	}
	if (_engineVersion == 3)
		_soundTimingActive = true;
}

} // namespace Tumbry
