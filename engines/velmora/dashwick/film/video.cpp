/*
 * Reads a whole Bink or AVI film into memory and decodes its frames on request into a 16-bit 5-6-5
 * format. A film whose header is not recognised gets the header rebuilt from a table file before
 * opening. prepareFrame() reaches a frame by seeking or decoding forward, a few frames per call,
 * so callers can spread the work over updates. Frames marked by cacheFrames() are copied as
 * decoding passes them, within a byte limit. _current is what draw() shows, while _lastDecoded is
 * the decoder's own picture, which the next decode makes stale.
 */
#include "dashwick/film/video.h"

#include "common/endian.h"
#include "common/file.h"
#include "common/memstream.h"
#include "common/str.h"
#include "common/textconsole.h"
#include "graphics/surface.h"
#include "video/avi_decoder.h"
#include "video/bink_decoder.h"

#include <cstring>

namespace Velmora {

namespace {

const uint32 kSmallestFilm = 1024;
const uint32 kLargestFilm = 268435456;
// Each table block holds the masked header, followed by a copy of the film's stored header bytes
// used to match it.
const uint32 kHeaderBlock = 2 * kDashwickFilmHeader;
const uint32 kNameRecord = 15;
const uint32 kMostRecords = 256;

const Graphics::PixelFormat kFilmFormat(2, 5, 6, 5, 0, 11, 5, 0, 0);

enum FilmKind { kUnknownFilm, kBinkFilm, kAVIFilm };

FilmKind filmKind(const Common::Array<byte> &data) {
	if (data.size() >= 3 && memcmp(data.data(), "BIK", 3) == 0)
		return kBinkFilm;
	if (data.size() >= 12 && memcmp(data.data(), "RIFF", 4) == 0 && memcmp(data.data() + 8, "AVI ", 4) == 0)
		return kAVIFilm;
	return kUnknownFilm;
}

bool readFilmFile(const char *name, Common::Array<byte> &out) {
	Common::File file;
	if (!file.open(Common::Path(name)))
		return false;
	const int64 size = file.size();
	// Files under 1024 bytes or over 256 MiB are refused.
	if (size < kSmallestFilm || size > kLargestFilm)
		return false;
	out.resize((uint32)size);
	return file.read(out.data(), (uint32)size) == (uint32)size;
}

} // namespace

// The table holds a key byte, a little-endian count at offset 4, count 15-byte names and then
// count header blocks, and its size must match exactly. Each name byte is XORed with the key for
// the first byte and with the previous stored byte after that. The name that matches the film,
// ignoring case, selects block i. The block's second half must equal the film's current header,
// and its first half, chained the same way, replaces that header.
bool restoreDashwickHeaderIndexed(Common::SeekableReadStream &table, const char *film, byte *header) {
	byte head[8];
	if (table.read(head, 8) != 8)
		return false;
	const byte key = head[0];
	const uint32 count = READ_LE_UINT32(head + 4);
	// With a count of 2, the table must be 8 + (15 + kHeaderBlock) * 2 bytes.
	if (count < 1 || count > kMostRecords || table.size() != 8 + (int64)(kNameRecord + kHeaderBlock) * count)
		return false;
	Common::Array<byte> records(kNameRecord * count);
	if (table.read(records.data(), records.size()) != records.size())
		return false;
	for (uint32 i = 0; i < count; ++i) {
		const byte *record = records.data() + i * kNameRecord;
		char name[kNameRecord + 1];
		name[0] = (char)(record[0] ^ key);
		for (uint32 j = 1; j < kNameRecord; ++j)
			name[j] = (char)(record[j] ^ record[j - 1]);
		name[kNameRecord] = 0;
		if (!Common::String(name).equalsIgnoreCase(film))
			continue;
		byte block[kHeaderBlock];
		if (!table.seek(8 + kNameRecord * count + (int64)kHeaderBlock * i) ||
		    table.read(block, kHeaderBlock) != kHeaderBlock ||
		    memcmp(block + kDashwickFilmHeader, header, kDashwickFilmHeader) != 0)
			return false;
		header[0] = block[0] ^ key;
		for (uint32 k = 1; k < kDashwickFilmHeader; ++k)
			header[k] = block[k] ^ block[k - 1];
		return true;
	}
	return false;
}

// The first block whose second half equals the header supplies the new header, computed as first
// half minus second half byte by byte, modulo 256.
bool restoreDashwickHeaderBlocks(Common::SeekableReadStream &table, byte *header) {
	byte block[kHeaderBlock];
	// A short last block is the end of the table, not a match.
	while (table.read(block, kHeaderBlock) == kHeaderBlock) {
		if (memcmp(block + kDashwickFilmHeader, header, kDashwickFilmHeader) != 0)
			continue;
		for (uint32 k = 0; k < kDashwickFilmHeader; ++k)
			header[k] = (byte)(block[k] - block[kDashwickFilmHeader + k]);
		return true;
	}
	return false;
}

bool restoreDashwickHeader(const char *film, byte *header) {
	Common::File table;
	// When the indexed table exists, the blocks table is never tried.
	if (table.open(Common::Path("DATAVC00.000")))
		return restoreDashwickHeaderIndexed(table, film, header);
	if (table.open(Common::Path("DATAVC00.001")))
		return restoreDashwickHeaderBlocks(table, header);
	return false;
}

// --- The film player ---

DashwickVideo::DashwickVideo() {}

DashwickVideo::~DashwickVideo() {
	close();
}

void DashwickVideo::close() {
	_current = _lastDecoded = nullptr;
	// The decoder is reset before _data is cleared, because its stream reads from _data.
	_decoder.reset();
	_data.clear();
	_cache.clear();
	_cacheSize = 0;
	_held.free();
}

bool DashwickVideo::load(const char *name) {
	close();
	Common::Array<byte> data;
	if (!readFilmFile(name, data))
		return false;
	// Only an unrecognised header is rebuilt, and open() checks the result again.
	if (filmKind(data) == kUnknownFilm && !restoreDashwickHeader(name, data.data()))
		return false;
	return open(std::move(data));
}

bool DashwickVideo::open(Common::Array<byte> &&data) {
	close();
	const FilmKind kind = filmKind(data);
	if (kind == kUnknownFilm)
		return false;
	_data = std::move(data);
	if (kind == kBinkFilm)
		_decoder = std::make_unique<Video::BinkDecoder>();
	else
		_decoder = std::make_unique<Video::AVIDecoder>();
	// Films with audio or no frames are refused. Decoding frame 0 sets _current, which
	// cacheFrames() needs for sizing.
	if (!_decoder->loadStream(new Common::MemoryReadStream(_data.data(), _data.size())) || _decoder->hasAudio() ||
	    _decoder->getFrameCount() == 0 || !_decoder->setOutputPixelFormat(kFilmFormat) || !decodeToFrame(0)) {
		close();
		return false;
	}
	return true;
}

uint DashwickVideo::frameCount() const {
	// Every frame takes at least a byte of the file: a damaged header that
	// states more cannot make the frame cache larger than the film.
	return _decoder ? (uint)MIN<uint64>(_decoder->getFrameCount(), _data.size()) : 0;
}

bool DashwickVideo::isBink() const {
	return _decoder && filmKind(_data) == kBinkFilm;
}

int DashwickVideo::decoderFrame() const {
	return _decoder ? _decoder->getCurFrame() : -1;
}

bool DashwickVideo::isCached(uint frame) const {
	return frame < _cache.size() && _cache[frame].surface.w != 0;
}

uint DashwickVideo::frameAtTime(uint32 ms) const {
	if (!_decoder)
		return 0;
	const Audio::Timestamp duration = _decoder->getDuration();
	const uint64 rate = duration.framerate();
	const uint64 frames = (uint64)duration.secs() * rate + (uint64)duration.numberOfFrames();
	if (frames == 0)
		return 0;
	// The duration in frames is scaled to frameCount(). Example: 25 fps, 4 s and 100 frames at
	// 1000 ms give 1000*25*100/(1000*100) = 25.
	return (uint)((uint64)ms * rate * frameCount() / (1000 * frames));
}

bool DashwickVideo::useCached(uint frame) {
	if (!isCached(frame))
		return false;
	_current = &_cache[frame].surface.rawSurface();
	return true;
}

void DashwickVideo::forgetFrames() {
	_current = _lastDecoded = nullptr;
}

bool DashwickVideo::decodeForward(uint frame) {
	// Decoding stops at the end of the video. Passing a frame marked wanted copies it into the
	// cache.
	while (_decoder->getCurFrame() < (int64)frame && !_decoder->endOfVideo()) {
		const int before = _decoder->getCurFrame();
		// The decoder's last picture goes stale with this call.
		if (_current == _lastDecoded)
			_current = nullptr;
		_lastDecoded = _decoder->decodeNextFrame();
		// A decoder that returns nothing or does not advance would loop forever, so this counts as
		// failure.
		if (!_lastDecoded || _decoder->getCurFrame() <= before) {
			_lastDecoded = nullptr;
			warning("Dashwick: unable to decode video frame %d", _decoder->getCurFrame());
			return false;
		}
		const uint number = (uint)_decoder->getCurFrame();
		if (number < _cache.size() && _cache[number].wanted)
			_cache[number].surface.copyFrom(*_lastDecoded);
	}
	_current = _lastDecoded;
	// True only when the decoder stopped exactly on the frame.
	return _current && _decoder->getCurFrame() == (int64)frame;
}

bool DashwickVideo::decodeToFrame(uint frame) {
	if (!_decoder || frame >= frameCount())
		return false;
	if (useCached(frame))
		return true;
	if (_decoder->getCurFrame() <= (int64)frame)
		return decodeForward(frame);
	return seekToFrame(frame);
}

bool DashwickVideo::seekToFrame(uint frame) {
	if (!_decoder || frame >= frameCount())
		return false;
	if (useCached(frame))
		return true;
	const int at = _decoder->getCurFrame();
	if (at == (int64)frame)
		return decodeToFrame(frame);
	// A forward move in a Bink film decodes forward without seeking. An AVI film seeks even when
	// moving forward.
	if ((int64)frame < at || !isBink()) {
		forgetFrames();
		if (!_decoder->seekToFrame(frame))
			return false;
	}
	return decodeForward(frame);
}

// Example: decoder at 10, frame 20 and budget 4 decodes to 14 and returns kNotYet. A later call
// continues from 14.
DashwickVideo::Readiness DashwickVideo::prepareFrame(uint frame, uint budget) {
	if (!_decoder || frame >= frameCount())
		return kFailed;
	if (useCached(frame))
		return kReady;
	if (_lastDecoded && _decoder->getCurFrame() == (int64)frame) {
		_current = _lastDecoded;
		return kReady;
	}
	if (budget == 0)
		return kNotYet;
	if ((int64)frame < _decoder->getCurFrame()) {
		forgetFrames();
		if (!_decoder->seekToFrame(frame))
			return kFailed;
	}
	const uint target = (uint)MIN<int64>(frame, (int64)_decoder->getCurFrame() + budget);
	if (!decodeForward(target))
		return kFailed;
	return target == frame ? kReady : kNotYet;
}

DashwickVideo::Readiness DashwickVideo::prefetchFrame(uint frame, uint budget) {
	const Graphics::Surface *shown = _current;
	// The shown picture is copied to _held, because decoding would make the decoder's picture
	// stale while draw() still needs it.
	if (shown && shown == _lastDecoded && budget > 0 && _decoder && !isCached(frame) &&
	    _decoder->getCurFrame() != (int64)frame) {
		_held.copyFrom(*shown);
		shown = &_held.rawSurface();
	}
	const Readiness result = prepareFrame(frame, budget);
	_current = shown;
	return result;
}

void DashwickVideo::cacheFrames(uint first, uint last) {
	if (!_decoder || last < first || last >= frameCount())
		return;
	_cache.resize(frameCount());
	// Without a frame to size them, the frames' cost is unknown: keep none.
	if (!_current)
		return;
	uint64 fresh = 0;
	for (uint i = first; i <= last; ++i)
		fresh += _cache[i].wanted ? 0 : 1;
	// Only frames not yet wanted are counted. Twenty 1024 by 600 frames at 2 bytes each cost
	// 24,576,000 bytes. A range over the limit is refused whole.
	const uint64 cost = fresh * (uint64)_current->w * (uint64)_current->h * _current->format.bytesPerPixel;
	if ((uint64)_cacheSize + cost > kCacheLimit)
		return;
	_cacheSize += (uint32)cost;
	for (uint i = first; i <= last; ++i)
		_cache[i].wanted = true;
	const int at = _decoder->getCurFrame();
	// The decoder's current frame is inside the range and will not be passed again, so it is
	// copied now.
	if (_lastDecoded && at >= (int64)first && at <= (int64)last)
		_cache[at].surface.copyFrom(*_lastDecoded);
}

void DashwickVideo::draw(Graphics::ManagedSurface &target, const Common::Rect &rect) const {
	// The frame is scaled into rect.
	if (_current)
		target.blitFrom(*_current, Common::Rect(0, 0, _current->w, _current->h), rect);
}

} // namespace Velmora
