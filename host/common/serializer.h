#ifndef COMMON_SERIALIZER_H
#define COMMON_SERIALIZER_H

#include "common/endian.h"
#include "common/stream.h"
#include "common/textconsole.h"
#include "common/types.h"

namespace Common {

/**
 * One function per saved object serves both directions: it calls syncAsX on
 * each field, and the serializer reads (loading) or writes (saving).
 *
 * Fields may be gated by version: syncAsX(value, minVersion, maxVersion) only
 * touches the stream when getVersion() lies within [minVersion, maxVersion].
 *
 * A short input is not reported here; the caller checks the read stream's
 * eos()/err() afterwards. A field whose bytes could not all be read keeps its
 * previous value (bytes of syncBytes that were read are stored, the rest are
 * left alone).
 */
class Serializer {
public:
	typedef uint32 Version;
	static const Version kLastVersion = 0xFFFFFFFF;

	/** Exactly one of the streams is non-null: `in` for loading, `out` for saving. */
	Serializer(SeekableReadStream *in, WriteStream *out) : _loadStream(in), _saveStream(out) {
		assert((in != nullptr) != (out != nullptr));
	}
	virtual ~Serializer() {}

	bool isLoading() const { return _loadStream != nullptr; }
	bool isSaving() const { return _saveStream != nullptr; }
	SeekableReadStream *getReadStream() { return _loadStream; }
	WriteStream *getWriteStream() { return _saveStream; }

	Version getVersion() const { return _version; }
	void setVersion(Version version) { _version = version; }

	/** Bytes read or written so far by this serializer. */
	uint32 bytesSynced() const { return _bytesSynced; }

	/**
	 * The version as a uint32 LE. Saving writes `currentVersion`; loading reads
	 * the stored one. False when loading finds a version newer than
	 * `currentVersion` or cannot read one. Either way getVersion() is the
	 * version of the data afterwards (unchanged when nothing was read).
	 */
	bool syncVersion(Version currentVersion) {
		if (isSaving()) {
			_version = currentVersion;
			byte b[4];
			WRITE_LE_UINT32(b, currentVersion);
			writeRaw(b, 4);
			return true;
		}
		byte b[4];
		if (!readRaw(b, 4))
			return false;
		_version = READ_LE_UINT32(b);
		return _version <= currentVersion;
	}

	template<typename T>
	void syncAsByte(T &value, Version minVersion = 0, Version maxVersion = kLastVersion) {
		syncValue<1>(value, minVersion, maxVersion, [](const byte *b) { return (uint32)b[0]; },
		             [](byte *b, uint32 v) { b[0] = (byte)v; });
	}
	template<typename T>
	void syncAsSByte(T &value, Version minVersion = 0, Version maxVersion = kLastVersion) {
		syncValue<1>(value, minVersion, maxVersion, [](const byte *b) { return (int32)(int8)b[0]; },
		             [](byte *b, int32 v) { b[0] = (byte)v; });
	}
	template<typename T>
	void syncAsUint16LE(T &value, Version minVersion = 0, Version maxVersion = kLastVersion) {
		syncValue<2>(value, minVersion, maxVersion, READ_LE_UINT16, [](byte *b, uint16 v) { WRITE_LE_UINT16(b, v); });
	}
	template<typename T>
	void syncAsUint16BE(T &value, Version minVersion = 0, Version maxVersion = kLastVersion) {
		syncValue<2>(value, minVersion, maxVersion, READ_BE_UINT16, [](byte *b, uint16 v) { WRITE_BE_UINT16(b, v); });
	}
	template<typename T>
	void syncAsSint16LE(T &value, Version minVersion = 0, Version maxVersion = kLastVersion) {
		syncValue<2>(value, minVersion, maxVersion, READ_LE_INT16, [](byte *b, int16 v) { WRITE_LE_UINT16(b, (uint16)v); });
	}
	template<typename T>
	void syncAsSint16BE(T &value, Version minVersion = 0, Version maxVersion = kLastVersion) {
		syncValue<2>(value, minVersion, maxVersion, READ_BE_INT16, [](byte *b, int16 v) { WRITE_BE_UINT16(b, (uint16)v); });
	}
	template<typename T>
	void syncAsUint32LE(T &value, Version minVersion = 0, Version maxVersion = kLastVersion) {
		syncValue<4>(value, minVersion, maxVersion, READ_LE_UINT32, [](byte *b, uint32 v) { WRITE_LE_UINT32(b, v); });
	}
	template<typename T>
	void syncAsUint32BE(T &value, Version minVersion = 0, Version maxVersion = kLastVersion) {
		syncValue<4>(value, minVersion, maxVersion, READ_BE_UINT32, [](byte *b, uint32 v) { WRITE_BE_UINT32(b, v); });
	}
	template<typename T>
	void syncAsSint32LE(T &value, Version minVersion = 0, Version maxVersion = kLastVersion) {
		syncValue<4>(value, minVersion, maxVersion, READ_LE_INT32, [](byte *b, int32 v) { WRITE_LE_UINT32(b, (uint32)v); });
	}
	template<typename T>
	void syncAsSint32BE(T &value, Version minVersion = 0, Version maxVersion = kLastVersion) {
		syncValue<4>(value, minVersion, maxVersion, READ_BE_INT32, [](byte *b, int32 v) { WRITE_BE_UINT32(b, (uint32)v); });
	}

	/** `size` raw bytes. */
	void syncBytes(byte *buf, uint32 size, Version minVersion = 0, Version maxVersion = kLastVersion) {
		if (!inVersion(minVersion, maxVersion) || size == 0)
			return;
		if (isLoading())
			_bytesSynced += _loadStream->read(buf, size);
		else
			writeRaw(buf, size);
	}

	/** Skips `size` bytes when loading; writes that many zeros when saving. */
	void skip(uint32 size, Version minVersion = 0, Version maxVersion = kLastVersion) {
		if (!inVersion(minVersion, maxVersion))
			return;
		// Reading (rather than seeking) makes a skip past the end set eos()
		// like any other short read.
		byte chunk[256] = {};
		while (size > 0) {
			uint32 n = size < sizeof(chunk) ? size : (uint32)sizeof(chunk);
			uint32 done;
			if (isLoading()) {
				done = _loadStream->read(chunk, n);
				_bytesSynced += done;
			} else {
				done = writeRaw(chunk, n);
			}
			if (done < n)
				return;
			size -= n;
		}
	}

protected:
	bool inVersion(Version minVersion, Version maxVersion) const {
		return _version >= minVersion && _version <= maxVersion;
	}

	/** True when all `n` bytes arrived. */
	bool readRaw(byte *buf, uint32 n) {
		uint32 got = _loadStream->read(buf, n);
		_bytesSynced += got;
		return got == n;
	}

	uint32 writeRaw(const byte *buf, uint32 n) {
		uint32 put = _saveStream->write(buf, n);
		_bytesSynced += put;
		return put;
	}

	template<uint32 N, typename T, typename Decode, typename Encode>
	void syncValue(T &value, Version minVersion, Version maxVersion, Decode decode, Encode encode) {
		if (!inVersion(minVersion, maxVersion))
			return;
		byte b[N];
		if (isLoading()) {
			// A bool loads true from any non-zero byte; other types take the
			// value converted as by assignment.
			if (readRaw(b, N))
				value = static_cast<T>(decode(b));
		} else {
			encode(b, static_cast<decltype(decode(b))>(value));
			writeRaw(b, N);
		}
	}

	SeekableReadStream *_loadStream;
	WriteStream *_saveStream;
	uint32 _bytesSynced = 0;
	Version _version = 0;
};

} // namespace Common

#endif
