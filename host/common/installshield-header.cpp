/*
 * Validates an InstallShield header held in memory so that every offset, count and string the
 * cabinet library later follows stays inside the buffer. checkInstallShieldHeader() builds a
 * one-shot HeaderChecker and calls check(), which runs checkAll(): the common header and version
 * word, then the cabinet descriptor's bounds, the file table, and the file group and component
 * lists. Every read goes through has() first, and every refusal goes through fail(), which records
 * the message and returns false so the whole chain stops at the first problem. _major is set early
 * and decides which of the two layouts the later checks use.
 */
#include "common/installshield-header.h"

#include "common/endian.h"

#include <cstdarg>
#include <cstring>
#include <set>
#include <vector>

namespace Common {

namespace {

constexpr uint32 kSignature = 0x28635349; // "ISc("
// Covers the 32-bit words read at offsets 0, 4, 12 and 16; the last of them ends at byte 20.
constexpr uint64 kCommonHeaderSize = 20;

// The cabinet descriptor: fixed fields, then the heads of the file group and
// component lists.
constexpr uint64 kFileTableOffsetField = 0x0c;
constexpr uint64 kDirectoryCountField = 0x1c;
constexpr uint64 kFileCountField = 0x28;
constexpr uint64 kFileDescriptorsOffsetField = 0x2c;
constexpr uint64 kListHeadsField = 0x3e;
constexpr uint32 kListHeads = 71;
// 0x3e + 2 * 71 * 4 = 62 + 568 = 630 bytes: the fixed fields plus the file group heads and then
// the component heads that checkLists() reads.
constexpr uint64 kDescriptorSize = kListHeadsField + 2 * kListHeads * 4;

// One list node: name offset, descriptor offset, next node offset.
constexpr uint64 kListNodeSize = 12;
// A list longer than this is taken for damage (real cabinets have dozens).
constexpr size_t kMaxListNodes = 65536;

// File descriptors. Up to version 5 each file has its own offset in the file
// table; later versions keep fixed-size descriptors in one array.
constexpr uint64 kFileDescriptorSizeV5 = 0x3a;
constexpr uint64 kFileDescriptorSizeV6 = 0x57;
constexpr uint16 kFileInvalid = 8;
constexpr byte kLinkPrevious = 1;

// Component descriptors: the file group count lies behind a version-dependent gap.
constexpr uint64 kComponentGapV5 = 0x6c;
constexpr uint64 kComponentGapV6 = 0x6b;
// The library aborts the process beyond this many groups per component.
constexpr uint32 kMaxComponentFileGroups = 71;
constexpr uint64 kFileGroupGapV5 = 0x48;
constexpr uint64 kFileGroupGapV6 = 0x12;

// Layouts this check knows; later versions store names as UTF-16 and use
// other layouts.
constexpr int kMaxKnownVersion = 16;

class HeaderChecker {
public:
	HeaderChecker(const byte *data, size_t size, int forcedVersion)
	    : _data(data), _size(size), _forcedVersion(forcedVersion) {}

	// majorVersion is copied even on failure, so it then holds whatever version was reached, or 0.
	bool check(int &majorVersion, String &problem) {
		const bool ok = checkAll();
		majorVersion = _major;
		problem = _problem;
		return ok;
	}

private:
	bool checkAll() {
		if (!has(0, kCommonHeaderSize))
			return fail("only %llu bytes, too short for a header", (unsigned long long)_size);
		if (u32(0) != kSignature)
			return fail("no cabinet signature");
		if (!readVersion(u32(4)))
			return false;
		_descriptor = u32(12);
		if (u32(16) == 0)
			return fail("no cabinet descriptor");
		// This bound covers every later u32(_descriptor + field) read, including all 142 list
		// heads.
		if (!has(_descriptor, kDescriptorSize))
			return fail("cabinet descriptor at 0x%llx lies outside the file", (unsigned long long)_descriptor);
		return checkFileTable() && checkLists();
	}

	bool readVersion(uint32 version) {
		// checkCabinetHeaders() passes -1 for the first header and, for later volumes, the version
		// the first one gave, so one layout holds for the whole set.
		if (_forcedVersion >= 0) {
			// The cabinet is opened with this version: the version word is not consulted.
			_major = _forcedVersion;
		} else {
			// The top byte picks the encoding. For example, 0x01005000 gives (0x1005 & 0xf) = 5,
			// and a type-2 word whose low 16 bits are 600 gives 6.
			switch (version >> 24) {
			case 1:
				_major = (int)((version >> 12) & 0xf);
				break;
			case 2:
			case 4:
				_major = (int)((version & 0xffff) / 100);
				break;
			default:
				return fail("unknown version word 0x%08x", version);
			}
		}
		// Version 0 passes and is checked with the version-5 layout, since layoutV5() is true for
		// it.
		if (_major != 0 && (_major < 5 || _major > kMaxKnownVersion))
			return fail("version %d is not supported", _major);
		return true;
	}

	bool layoutV5() const { return _major <= 5; }

	bool checkFileTable() {
		const uint64 table = _descriptor + (uint64)u32(_descriptor + kFileTableOffsetField);
		const uint64 directories = u32(_descriptor + kDirectoryCountField);
		const uint64 files = u32(_descriptor + kFileCountField);
		// The table holds one 4-byte offset per directory, then one per file, each relative to the
		// table. Both counts are below 2^32, so the product cannot overflow 64 bits.
		if (!has(table, (directories + files) * 4))
			return fail("file table at 0x%llx (%llu directories, %llu files) lies outside the file",
			            (unsigned long long)table, (unsigned long long)directories, (unsigned long long)files);
		for (uint64 i = 0; i < directories; ++i) {
			if (!checkString(table + u32(table + 4 * i), "directory name", i))
				return false;
		}
		return layoutV5() ? checkFilesV5(table, directories, files) : checkFilesV6(table, files);
	}

	bool checkFilesV5(uint64 table, uint64 directories, uint64 files) {
		for (uint64 i = 0; i < files; ++i) {
			const uint64 fd = table + u32(table + 4 * (directories + i));
			if (!has(fd, kFileDescriptorSizeV5))
				return fail("descriptor of file %llu lies outside the file", (unsigned long long)i);
			const uint32 name = u32(fd);
			const uint16 flags = u16(fd + 8);
			const uint32 dataOffset = u32(fd + 0x26);
			// Names are checked only for files not flagged invalid that have both a name offset
			// and a data offset.
			if (!(flags & kFileInvalid) && name && dataOffset && !checkString(table + name, "file name", i))
				return false;
		}
		return true;
	}

	bool checkFilesV6(uint64 table, uint64 files) {
		// This offset is relative to the file table, not to the descriptor.
		const uint64 descriptors = table + (uint64)u32(_descriptor + kFileDescriptorsOffsetField);
		if (!has(descriptors, files * kFileDescriptorSizeV6))
			return fail("file descriptors at 0x%llx lie outside the file", (unsigned long long)descriptors);
		auto at = [&](uint64 i) { return descriptors + i * kFileDescriptorSizeV6; };
		for (uint64 i = 0; i < files; ++i) {
			const uint64 fd = at(i);
			const uint16 flags = u16(fd);
			const uint64 dataOffset = READ_LE_UINT64(_data + fd + 0x12);
			const uint32 name = u32(fd + 0x3a);
			if (!(flags & kFileInvalid) && name && dataOffset && !checkString(table + name, "file name", i))
				return false;
		}
		// A file linked to an earlier copy is extracted by extracting that
		// one: the chain must end.
		std::vector<byte> state(files, 0); // 0 unknown, 1 on the chain being followed, 2 ends
		for (uint64 i = 0; i < files; ++i) {
			std::vector<uint64> chain;
			for (uint64 cur = i; state[cur] != 2;) {
				if (state[cur] == 1)
					return fail("files linked in a loop at file %llu", (unsigned long long)cur);
				state[cur] = 1;
				chain.push_back(cur);
				const uint64 fd = at(cur);
				// Offsets 0x4c..0x4f and 0x54 lie inside the 0x57-byte descriptor that was
				// bounds-checked above.
				if (!(_data[fd + 0x54] & kLinkPrevious))
					break;
				const uint64 previous = u32(fd + 0x4c);
				// Rejected before use, so state[cur] is never indexed past the end.
				if (previous >= files)
					return fail("file %llu is linked to file %llu of %llu", (unsigned long long)cur,
					            (unsigned long long)previous, (unsigned long long)files);
				cur = previous;
			}
			for (uint64 c : chain)
				state[c] = 2;
		}
		return true;
	}

	bool checkLists() {
		for (uint32 i = 0; i < kListHeads; ++i) {
			if (!checkList(u32(_descriptor + kListHeadsField + 4 * i), false))
				return false;
		}
		for (uint32 i = 0; i < kListHeads; ++i) {
			if (!checkList(u32(_descriptor + kListHeadsField + 4 * (kListHeads + i)), true))
				return false;
		}
		return true;
	}

	bool checkList(uint32 head, bool components) {
		const char *kind = components ? "component" : "file group";
		std::set<uint32> visited;
		// Node offsets are relative to the descriptor; an offset of 0 ends the list.
		for (uint32 next = head; next != 0;) {
			// The visited set catches a node reached twice, and the size limit caps a long list
			// that never loops.
			if (!visited.insert(next).second)
				return fail("%s list loops at 0x%x", kind, next);
			if (visited.size() > kMaxListNodes)
				return fail("%s list is too long", kind);
			// The sum is done in 64 bits, so a large offset cannot wrap around to a small
			// in-bounds position.
			const uint64 node = _descriptor + next;
			if (!has(node, kListNodeSize))
				return fail("%s list node at 0x%llx lies outside the file", kind, (unsigned long long)node);
			const uint32 descriptor = u32(node + 4);
			next = u32(node + 8);
			if (!checkDescriptorString(u32(node), kind))
				return false;
			if (descriptor == 0)
				return fail("%s without a descriptor", kind);
			if (!(components ? checkComponent(descriptor) : checkFileGroup(descriptor)))
				return false;
		}
		return true;
	}

	bool checkFileGroup(uint32 offset) {
		const uint64 p = _descriptor + offset;
		const uint64 gap = layoutV5() ? kFileGroupGapV5 : kFileGroupGapV6;
		if (!has(p, 4 + gap + 8))
			return fail("file group descriptor at 0x%llx lies outside the file", (unsigned long long)p);
		return checkDescriptorString(u32(p), "file group");
	}

	bool checkComponent(uint32 offset) {
		const uint64 p = _descriptor + offset;
		const uint64 gap = layoutV5() ? kComponentGapV5 : kComponentGapV6;
		// The span covers the name offset, the gap, the 2-byte group count and the 4-byte table
		// offset read below.
		if (!has(p, 4 + gap + 2 + 4))
			return fail("component descriptor at 0x%llx lies outside the file", (unsigned long long)p);
		if (!checkDescriptorString(u32(p), "component"))
			return false;
		const uint32 groups = u16(p + 4 + gap);
		const uint32 table = u32(p + 4 + gap + 2);
		if (groups > kMaxComponentFileGroups)
			return fail("component at 0x%llx names %u file groups", (unsigned long long)p, groups);
		if (groups == 0)
			return true;
		// The table offset is relative to the descriptor and holds one 4-byte name offset per
		// group.
		if (table == 0 || !has(_descriptor + table, (uint64)groups * 4))
			return fail("file group table of the component at 0x%llx lies outside the file", (unsigned long long)p);
		for (uint32 i = 0; i < groups; ++i) {
			if (!checkDescriptorString(u32(_descriptor + table + 4 * (uint64)i), "component file group"))
				return false;
		}
		return true;
	}

	/** A string the library reaches by an offset from the descriptor; 0 means none. */
	bool checkDescriptorString(uint32 offset, const char *what) {
		return offset == 0 || checkString(_descriptor + offset, what, 0);
	}

	bool checkString(uint64 pos, const char *what, uint64 index) {
		// Rejecting pos >= _size first keeps memchr's length positive; the string must have its
		// NUL before the end of the buffer.
		if (pos >= _size || !memchr(_data + pos, 0, (size_t)(_size - pos)))
			return fail("%s %llu at 0x%llx does not end inside the file", what, (unsigned long long)index,
			            (unsigned long long)pos);
		return true;
	}

	// Written as n <= _size - pos so that pos + n cannot overflow; for example, pos == _size with
	// n == 0 is accepted.
	bool has(uint64 pos, uint64 n) const { return pos <= _size && n <= _size - pos; }
	uint32 u32(uint64 pos) const { return READ_LE_UINT32(_data + pos); }
	uint16 u16(uint64 pos) const { return READ_LE_UINT16(_data + pos); }

	// Always returns false, so callers can write return fail(...); only the first problem is kept,
	// because checking stops there.
	bool fail(const char *fmt, ...) GCC_PRINTF(2, 3) {
		va_list args;
		va_start(args, fmt);
		_problem = String::vformat(fmt, args);
		va_end(args);
		return false;
	}

	const byte *_data;
	uint64 _size;
	int _forcedVersion;
	uint64 _descriptor = 0;
	int _major = 0;
	String _problem;
};

} // namespace

bool checkInstallShieldHeader(const byte *data, size_t size, int &majorVersion, String &problem, int forcedVersion) {
	// Null data is treated as an empty buffer, so it is refused with "only 0 bytes".
	if (!data)
		size = 0;
	HeaderChecker checker(data, size, forcedVersion);
	return checker.check(majorVersion, problem);
}

} // namespace Common
