// The archive fixtures, which compress their entries with zlib.

#include "fixtures.h"

#include <zlib.h>

#include <cstring>
#include <stdexcept>

namespace BrimlockTest {

Bytes rawDeflate(const Bytes &data) {
	z_stream z;
	memset(&z, 0, sizeof(z));
	// Window bits of −15 make zlib write a raw deflate stream with no header or checksum, at level
	// 9 with memory level 8.
	if (deflateInit2(&z, 9, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK)
		throw std::runtime_error("deflateInit2");
	// deflateBound is given the initialised stream, so the buffer holds the whole result of the
	// single Z_FINISH call; total_out then trims the slack.
	Bytes out(deflateBound(&z, data.size()) + 16);
	z.next_in = const_cast<Bytes::value_type *>(data.data());
	z.avail_in = (uInt)data.size();
	z.next_out = out.data();
	z.avail_out = (uInt)out.size();
	deflate(&z, Z_FINISH);
	out.resize(z.total_out);
	deflateEnd(&z);
	return out;
}

Bytes buildKro(const std::vector<KroEntry> &entries) {
	Writer header;
	header.u32(0x4F524B).u32((uint32_t)entries.size());
	Writer data;
	// The header is 8 bytes plus 20 per entry (five u32 fields), so the data follows the table
	// directly; two entries start their data at 48.
	const uint32_t dataStart = 8 + 20 * (uint32_t)entries.size();
	for (const KroEntry &entry : entries) {
		const Bytes stored = entry.deflate ? rawDeflate(entry.data) : entry.data;
		// An explicit compressionType wins; otherwise 4 marks a deflated entry and 0 a stored one.
		const uint32_t type = entry.compressionType != 0xFFFFFFFF ? entry.compressionType : entry.deflate ? 4 : 0;
		header.u32((uint32_t)entry.data.size()).u32((uint32_t)stored.size()).u32(0);
		header.u32(dataStart + (uint32_t)data.size()).u32(type);
		data.raw(stored);
	}
	header.raw(data.bytes);
	return header.bytes;
}

} // namespace BrimlockTest
