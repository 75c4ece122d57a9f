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

#include "common/md5.h"

#include <zlib.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace ISTest {

// --- MD5: the cabinet stores one per file ---

class Md5 {
public:
	static std::vector<uint8_t> digest(const std::string &data) {
		std::vector<uint8_t> out(Common::kMD5DigestBytes);
		Common::MD5 md5;
		md5.update(data.data(), data.size());
		md5.finish(out.data());
		return out;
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
