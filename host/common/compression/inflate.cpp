#include "common/compression/inflate.h"

#include <zlib.h>

namespace Common {

namespace {

// zlib's window-bits argument: negative asks for raw deflate, positive for a
// zlib header and trailer (other values would also accept gzip, which no data
// file of ours uses).
constexpr int kRawDeflateWindowBits = -MAX_WBITS;
constexpr int kZlibWindowBits = MAX_WBITS;

bool inflateExactly(byte *dst, uint dstLen, const byte *src, uint srcLen, int windowBits) {
	z_stream stream = {};
	// zlib refuses a null output pointer even when no output is wanted.
	byte unused = 0;
	stream.next_in = const_cast<Bytef *>(src);
	stream.avail_in = src ? srcLen : 0;
	stream.next_out = dst ? dst : &unused;
	stream.avail_out = dst ? dstLen : 0;
	if (inflateInit2(&stream, windowBits) != Z_OK)
		return false;
	// All input and all output room are given at once, so one call either
	// reaches the end of the stream or shows that it cannot.
	const int result = inflate(&stream, Z_FINISH);
	const bool ok = result == Z_STREAM_END && stream.total_out == dstLen;
	inflateEnd(&stream);
	return ok;
}

} // namespace

bool inflateZlibHeaderless(byte *dst, uint dstLen, const byte *src, uint srcLen) {
	return inflateExactly(dst, dstLen, src, srcLen, kRawDeflateWindowBits);
}

bool inflateZlib(byte *dst, uint dstLen, const byte *src, uint srcLen) {
	return inflateExactly(dst, dstLen, src, srcLen, kZlibWindowBits);
}

} // namespace Common
