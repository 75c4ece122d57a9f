#ifndef TESTS_HOST_INSTALLSHIELD_WRITER_H
#define TESTS_HOST_INSTALLSHIELD_WRITER_H

// Writes small InstallShield version 6 cabinets for test fixtures: one
// "data1.cab" holding both the header and the data, files compressed in
// chunks of raw deflate (each chunk a 16-bit length and a complete deflate
// stream of at most 64 KiB output), an MD5 per file, one file group and
// optionally one component.
//
// Layout of the header part (offsets of the cabinet descriptor and below are
// relative to the descriptor; those of strings and file descriptors relative
// to the file table):
//   0x000 common header: "ISc(", version, volume info, descriptor offset, size
//   0x014 volume header (64 bytes)
//   0x200 cabinet descriptor: file table offset (+0x0c), its size (+0x14,
//         +0x18), directory count (+0x1c), file count (+0x28), offset of the
//         file descriptors within the file table (+0x2c), then from +0x3e 71
//         file group list offsets and 71 component list offsets
//   ...   list nodes {name, descriptor, next}, group and component descriptors
//   ...   file table: one offset per directory name (then one per file, unused
//         in version 6), the name strings, the 0x57-byte file descriptors
// followed by each file's data.

#include <zlib.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace ISTest {

// --- MD5 (RFC 1321); the cabinet stores one per file ---

class Md5 {
public:
	static std::vector<uint8_t> digest(const std::string &data) {
		uint32_t h[4] = {0x67452301, 0xefcdab89, 0x98badcfe, 0x10325476};
		std::string msg = data;
		const uint64_t bits = (uint64_t)data.size() * 8;
		msg.push_back((char)0x80);
		while (msg.size() % 64 != 56)
			msg.push_back('\0');
		for (int i = 0; i < 8; ++i)
			msg.push_back((char)(bits >> (8 * i)));
		for (size_t chunk = 0; chunk < msg.size(); chunk += 64)
			block(h, (const uint8_t *)msg.data() + chunk);
		std::vector<uint8_t> out(16);
		for (int i = 0; i < 16; ++i)
			out[i] = (uint8_t)(h[i / 4] >> (8 * (i % 4)));
		return out;
	}

private:
	static uint32_t rotl(uint32_t x, unsigned c) { return (x << c) | (x >> (32 - c)); }
	static void block(uint32_t h[4], const uint8_t *p) {
		static const unsigned s[64] = {7, 12, 17, 22, 7, 12, 17, 22, 7, 12, 17, 22, 7, 12, 17, 22,
		                               5, 9,  14, 20, 5, 9,  14, 20, 5, 9,  14, 20, 5, 9,  14, 20,
		                               4, 11, 16, 23, 4, 11, 16, 23, 4, 11, 16, 23, 4, 11, 16, 23,
		                               6, 10, 15, 21, 6, 10, 15, 21, 6, 10, 15, 21, 6, 10, 15, 21};
		static const uint32_t K[64] = {
		    0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee,
		    0xf57c0faf, 0x4787c62a, 0xa8304613, 0xfd469501,
		    0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be,
		    0x6b901122, 0xfd987193, 0xa679438e, 0x49b40821,
		    0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa,
		    0xd62f105d, 0x02441453, 0xd8a1e681, 0xe7d3fbc8,
		    0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed,
		    0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a,
		    0xfffa3942, 0x8771f681, 0x6d9d6122, 0xfde5380c,
		    0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70,
		    0x289b7ec6, 0xeaa127fa, 0xd4ef3085, 0x04881d05,
		    0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665,
		    0xf4292244, 0x432aff97, 0xab9423a7, 0xfc93a039,
		    0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
		    0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1,
		    0xf7537e82, 0xbd3af235, 0x2ad7d2bb, 0xeb86d391,
		};
		uint32_t m[16];
		for (int i = 0; i < 16; ++i)
			m[i] = (uint32_t)p[i * 4] | ((uint32_t)p[i * 4 + 1] << 8) | ((uint32_t)p[i * 4 + 2] << 16) |
			       ((uint32_t)p[i * 4 + 3] << 24);
		uint32_t a = h[0], b = h[1], c = h[2], d = h[3];
		for (unsigned i = 0; i < 64; ++i) {
			uint32_t f;
			unsigned g;
			if (i < 16) {
				f = (b & c) | (~b & d);
				g = i;
			} else if (i < 32) {
				f = (d & b) | (~d & c);
				g = (5 * i + 1) % 16;
			} else if (i < 48) {
				f = b ^ c ^ d;
				g = (3 * i + 5) % 16;
			} else {
				f = c ^ (b | ~d);
				g = (7 * i) % 16;
			}
			const uint32_t rotated = rotl(a + f + K[i] + m[g], s[i]);
			a = d;
			d = c;
			c = b;
			b = b + rotated;
		}
		h[0] += a;
		h[1] += b;
		h[2] += c;
		h[3] += d;
	}
};

// --- Cabinet ---

struct CabFile {
	std::string directory; // InstallShield spelling: '\\'-separated, "" for the root
	std::string name;
	std::string contents;
	bool compressed = true;
};

/** Where things landed, for tests that damage them. */
struct CabLayout {
	uint32_t descriptorOffset = 0;
	uint32_t fileTable = 0;       // absolute
	uint32_t fileDescriptors = 0; // absolute
	std::vector<uint32_t> dataOffsets;
	uint32_t groupListNode = 0;   // absolute
	uint32_t componentDescriptor = 0; // absolute, 0 without a component
};

constexpr uint32_t kSignature = 0x28635349; // "ISc("
constexpr uint32_t kVersion6 = 0x0100600C;
constexpr uint32_t kDescriptorOffset = 0x200;
constexpr uint32_t kFileDescriptorSize = 0x57;
constexpr uint16_t kFlagCompressed = 4;
constexpr size_t kChunkOutput = 0x8000;

class Buffer {
public:
	std::vector<uint8_t> bytes;
	uint32_t size() const { return (uint32_t)bytes.size(); }
	void at32(uint32_t pos, uint32_t v) {
		grow(pos + 4);
		for (int i = 0; i < 4; ++i)
			bytes[pos + i] = (uint8_t)(v >> (8 * i));
	}
	void at16(uint32_t pos, uint16_t v) {
		grow(pos + 2);
		bytes[pos] = (uint8_t)v;
		bytes[pos + 1] = (uint8_t)(v >> 8);
	}
	void at64(uint32_t pos, uint64_t v) {
		at32(pos, (uint32_t)v);
		at32(pos + 4, (uint32_t)(v >> 32));
	}
	uint32_t append(const void *data, size_t n) {
		const uint32_t pos = size();
		bytes.insert(bytes.end(), (const uint8_t *)data, (const uint8_t *)data + n);
		return pos;
	}
	uint32_t appendString(const std::string &s) { return append(s.c_str(), s.size() + 1); }
	uint32_t reserve(size_t n) {
		const uint32_t pos = size();
		grow(pos + (uint32_t)n);
		return pos;
	}
	void grow(uint32_t n) {
		if (bytes.size() < n)
			bytes.resize(n, 0);
	}
	void align(uint32_t a) { grow((size() + a - 1) / a * a); }
};

/** The file's data as chunks: a 16-bit length, then a complete raw deflate stream. */
inline std::string compressChunks(const std::string &data) {
	std::string out;
	for (size_t pos = 0; pos < data.size() || (pos == 0 && data.empty()); pos += kChunkOutput) {
		const size_t n = std::min(kChunkOutput, data.size() - pos);
		z_stream s = {};
		deflateInit2(&s, 9, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
		std::vector<uint8_t> packed(deflateBound(&s, (uLong)n) + 16);
		s.next_in = (Bytef *)data.data() + pos;
		s.avail_in = (uInt)n;
		s.next_out = packed.data();
		s.avail_out = (uInt)packed.size();
		deflate(&s, Z_FINISH);
		const size_t len = s.total_out;
		deflateEnd(&s);
		out.push_back((char)(len & 0xFF));
		out.push_back((char)(len >> 8));
		out.append((const char *)packed.data(), len);
		if (data.empty())
			break;
	}
	return out;
}

/**
 * A version 6 cabinet holding `files` in one file group "Program Files"
 * (and, with `component`, one component "Main" naming that group).
 */
inline std::vector<uint8_t> writeCabinet(const std::vector<CabFile> &files, CabLayout *layout = nullptr,
                                         bool component = true) {
	CabLayout ignored;
	CabLayout &lay = layout ? *layout : ignored;
	Buffer b;
	const uint32_t d = kDescriptorOffset;
	lay.descriptorOffset = d;

	// Directories in order of first use.
	std::vector<std::string> dirs;
	std::vector<uint16_t> dirIndex;
	for (const CabFile &f : files) {
		size_t i = 0;
		while (i < dirs.size() && dirs[i] != f.directory)
			++i;
		if (i == dirs.size())
			dirs.push_back(f.directory);
		dirIndex.push_back((uint16_t)i);
	}

	// Common header; the descriptor size is patched at the end.
	b.at32(0, kSignature);
	b.at32(4, kVersion6);
	b.at32(8, 0);
	b.at32(12, d);
	// Cabinet descriptor: 0x3e bytes, then 2 x 71 list offsets.
	b.reserve(d + 0x3e + 71 * 4 * 2 - b.size());

	// File group: list node, descriptor, name.
	b.align(4);
	const uint32_t groupName = b.appendString("Program Files") - d;
	b.align(4);
	const uint32_t groupDescriptor = b.reserve(4 + 0x12 + 8);
	b.at32(groupDescriptor, groupName);
	b.at32(groupDescriptor + 4 + 0x12, 0);
	b.at32(groupDescriptor + 4 + 0x12 + 4, (uint32_t)files.size() - 1);
	const uint32_t groupNode = b.reserve(12);
	b.at32(groupNode, groupName);
	b.at32(groupNode + 4, groupDescriptor - d);
	b.at32(groupNode + 8, 0);
	b.at32(d + 0x3e, groupNode - d);
	lay.groupListNode = groupNode;

	if (component) {
		const uint32_t componentName = b.appendString("Main") - d;
		b.align(4);
		const uint32_t groupTable = b.reserve(4);
		b.at32(groupTable, groupName);
		const uint32_t compDescriptor = b.reserve(4 + 0x6b + 2 + 4);
		b.at32(compDescriptor, componentName);
		b.at16(compDescriptor + 4 + 0x6b, 1);
		b.at32(compDescriptor + 4 + 0x6b + 2, groupTable - d);
		b.align(4);
		const uint32_t compNode = b.reserve(12);
		b.at32(compNode, componentName);
		b.at32(compNode + 4, compDescriptor - d);
		b.at32(compNode + 8, 0);
		b.at32(d + 0x3e + 71 * 4, compNode - d);
		lay.componentDescriptor = compDescriptor;
	}

	// File table: offsets of the directory names (and unused file slots), names, descriptors.
	b.align(4);
	const uint32_t table = b.reserve(4 * (dirs.size() + files.size()));
	lay.fileTable = table;
	for (size_t i = 0; i < dirs.size(); ++i)
		b.at32(table + 4 * (uint32_t)i, b.appendString(dirs[i]) - table);
	std::vector<uint32_t> nameOffsets;
	for (const CabFile &f : files)
		nameOffsets.push_back(b.appendString(f.name) - table);
	b.align(4);
	const uint32_t descriptors = b.reserve(kFileDescriptorSize * files.size());
	lay.fileDescriptors = descriptors;
	const uint32_t tableSize = b.size() - table;

	b.at32(d + 0x0c, table - d);
	b.at32(d + 0x14, tableSize);
	b.at32(d + 0x18, tableSize);
	b.at32(d + 0x1c, (uint32_t)dirs.size());
	b.at32(d + 0x28, (uint32_t)files.size());
	b.at32(d + 0x2c, descriptors - table);
	b.at32(16, b.size() - d);

	// File data and descriptors.
	for (size_t i = 0; i < files.size(); ++i) {
		const CabFile &f = files[i];
		const std::string stored = f.compressed ? compressChunks(f.contents) : f.contents;
		const uint32_t dataOffset = b.append(stored.data(), stored.size());
		lay.dataOffsets.push_back(dataOffset);
		const uint32_t p = descriptors + kFileDescriptorSize * (uint32_t)i;
		b.at16(p + 0x00, f.compressed ? kFlagCompressed : 0);
		b.at64(p + 0x02, f.contents.size());
		b.at64(p + 0x0a, stored.size());
		b.at64(p + 0x12, dataOffset);
		const std::vector<uint8_t> md5 = Md5::digest(f.contents);
		memcpy(b.bytes.data() + p + 0x1a, md5.data(), 16);
		b.at32(p + 0x3a, nameOffsets[i]);
		b.at16(p + 0x3e, dirIndex[i]);
		b.at16(p + 0x55, 1); // volume
	}

	// Volume header: where the data lie and which files this volume holds.
	b.at32(0x14 + 0x00, lay.dataOffsets.empty() ? b.size() : lay.dataOffsets[0]);
	b.at32(0x14 + 0x08, 0);
	b.at32(0x14 + 0x0c, files.empty() ? 0 : (uint32_t)files.size() - 1);
	return b.bytes;
}

} // namespace ISTest

#endif
