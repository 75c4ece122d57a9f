#ifndef TESTS_HOST_WINEXE_BUILDER_H
#define TESTS_HOST_WINEXE_BUILDER_H

// Builds small Windows executables byte by byte for the resource readers'
// tests and fuzz seeds: a DOS stub, then an NE or PE header whose resource
// table or tree lists the given resources. Also encodes cursor DIBs, cursor
// resources, cursor groups and bitmap resources.

#include "common/endian.h"
#include "common/memstream.h"
#include "common/types.h"
#include "common/winexe.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace WinExeBuilder {

typedef std::vector<byte> Bytes;

inline void put16(Bytes &b, uint16 v) {
	b.push_back((byte)v);
	b.push_back((byte)(v >> 8));
}
inline void put32(Bytes &b, uint32 v) {
	put16(b, (uint16)v);
	put16(b, (uint16)(v >> 16));
}
inline void set16(Bytes &b, size_t pos, uint16 v) { WRITE_LE_UINT16(b.data() + pos, v); }
inline void set32(Bytes &b, size_t pos, uint32 v) { WRITE_LE_UINT32(b.data() + pos, v); }
inline void padTo(Bytes &b, size_t alignment) {
	while (b.size() % alignment)
		b.push_back(0);
}

/** An id as the builder takes it: a number or a name. */
struct Id {
	Id(uint32 n) : number(n) {}
	Id(int n) : number((uint32)n) {}
	Id(const char *s) : name(s), isName(true) {}
	uint32 number = 0;
	std::string name;
	bool isName = false;

	Common::WinResourceID toWin() const {
		return isName ? Common::WinResourceID(name.c_str()) : Common::WinResourceID(number);
	}
	bool operator<(const Id &o) const {
		// Named entries come first in a PE directory.
		if (isName != o.isName)
			return isName;
		return isName ? name < o.name : number < o.number;
	}
};

struct Resource {
	Id type;
	Id id;
	Bytes data;
	uint16 lang = 0x409;
};

/** A DOS header whose e_lfanew points right after it (offset 0x40). */
inline Bytes dosStub() {
	Bytes b(0x40, 0);
	b[0] = 'M';
	b[1] = 'Z';
	set32(b, 0x3C, 0x40);
	return b;
}

// --- NE ---

struct NEImage {
	Bytes bytes;
	size_t alignShiftOffset = 0;             // the resource table's first word
	std::vector<size_t> nameRecordOffsets;   // per resource, in the order given
};

/** Resources are grouped by type in order of first appearance; data aligned to 1 << shift. */
inline NEImage buildNE(const std::vector<Resource> &resources, uint16 shift = 4) {
	NEImage img;
	Bytes &b = img.bytes;
	b = dosStub();
	const size_t ne = b.size();
	b.resize(ne + 0x40, 0);
	b[ne] = 'N';
	b[ne + 1] = 'E';

	std::vector<std::vector<size_t>> byType; // indices into resources
	std::vector<const Id *> types;
	for (size_t i = 0; i < resources.size(); i++) {
		size_t t = 0;
		while (t < types.size() && (types[t]->isName != resources[i].type.isName ||
		                            types[t]->name != resources[i].type.name ||
		                            types[t]->number != resources[i].type.number))
			t++;
		if (t == types.size()) {
			types.push_back(&resources[i].type);
			byType.emplace_back();
		}
		byType[t].push_back(i);
	}

	const size_t table = b.size();
	set16(b, ne + 0x24, (uint16)(table - ne));
	img.alignShiftOffset = table;
	put16(b, shift);
	img.nameRecordOffsets.assign(resources.size(), 0);
	std::vector<std::pair<size_t, std::string>> namePatches; // field position, name
	std::vector<size_t> dataPatches(resources.size());
	for (size_t t = 0; t < types.size(); t++) {
		if (types[t]->isName)
			namePatches.emplace_back(b.size(), types[t]->name);
		put16(b, types[t]->isName ? 0 : (uint16)(0x8000 | types[t]->number));
		put16(b, (uint16)byType[t].size());
		put32(b, 0);
		for (size_t i : byType[t]) {
			img.nameRecordOffsets[i] = b.size();
			dataPatches[i] = b.size();
			put16(b, 0); // offset, patched below
			put16(b, (uint16)((resources[i].data.size() + (1u << shift) - 1) >> shift));
			put16(b, 0x0C30);
			if (resources[i].id.isName)
				namePatches.emplace_back(b.size(), resources[i].id.name);
			put16(b, resources[i].id.isName ? 0 : (uint16)(0x8000 | resources[i].id.number));
			put32(b, 0);
		}
	}
	put16(b, 0);
	for (const auto &patch : namePatches) {
		set16(b, patch.first, (uint16)(b.size() - table));
		b.push_back((byte)patch.second.size());
		b.insert(b.end(), patch.second.begin(), patch.second.end());
	}
	b.push_back(0);

	// The resident-name table: the module name.
	set16(b, ne + 0x26, (uint16)(b.size() - ne));
	const std::string module = "TESTPROG";
	b.push_back((byte)module.size());
	b.insert(b.end(), module.begin(), module.end());
	put16(b, 0);
	b.push_back(0);

	for (size_t i = 0; i < resources.size(); i++) {
		padTo(b, (size_t)1 << shift);
		set16(b, dataPatches[i], (uint16)(b.size() >> shift));
		b.insert(b.end(), resources[i].data.begin(), resources[i].data.end());
	}
	padTo(b, (size_t)1 << shift);
	return img;
}

// --- PE ---

struct PEImage {
	Bytes bytes;
	size_t treeOffset = 0;                 // file offset of the resource tree
	uint32 treeRva = 0;
	std::vector<size_t> directoryOffsets;  // tree-relative: root, then each type's, then each name's
	std::vector<size_t> dataEntryOffsets;  // file offsets, per resource in the order given
	size_t sectionTableOffset = 0;
};

inline PEImage buildPE(const std::vector<Resource> &resources, bool pe32plus = false) {
	typedef std::map<uint16, size_t> Langs;
	typedef std::map<Id, Langs> Names;
	std::map<Id, Names> tree;
	for (size_t i = 0; i < resources.size(); i++)
		tree[resources[i].type][resources[i].id][resources[i].lang] = i;

	PEImage img;
	const uint32 kSectionRva = 0x1000;
	img.treeRva = kSectionRva;

	// The tree: directories first (root, type directories, name directories),
	// then data entries, names and data.
	Bytes t;
	std::vector<std::pair<size_t, std::string>> namePatches;
	auto directory = [&](size_t named, size_t ids) {
		img.directoryOffsets.push_back(t.size());
		const size_t pos = t.size();
		t.resize(pos + 16, 0);
		set16(t, pos + 12, (uint16)named);
		set16(t, pos + 14, (uint16)ids);
		const size_t entries = t.size();
		t.resize(entries + 8 * (named + ids), 0);
		return entries;
	};
	auto countNamed = [](const auto &map) {
		size_t n = 0;
		for (const auto &e : map)
			n += e.first.isName;
		return n;
	};
	auto setName = [&](size_t entry, const Id &id) {
		if (id.isName)
			namePatches.emplace_back(entry, id.name);
		else
			set32(t, entry, id.number);
	};

	const size_t rootEntries = directory(countNamed(tree), tree.size() - countNamed(tree));
	std::vector<size_t> typeEntries;
	size_t k = 0;
	for (const auto &type : tree) {
		setName(rootEntries + 8 * k, type.first);
		set32(t, rootEntries + 8 * k + 4, 0x80000000u | (uint32)t.size());
		typeEntries.push_back(directory(countNamed(type.second), type.second.size() - countNamed(type.second)));
		k++;
	}
	std::vector<std::pair<size_t, const Langs *>> nameEntries;
	k = 0;
	for (const auto &type : tree) {
		size_t n = 0;
		for (const auto &name : type.second) {
			const size_t entry = typeEntries[k] + 8 * n;
			setName(entry, name.first);
			set32(t, entry + 4, 0x80000000u | (uint32)t.size());
			nameEntries.emplace_back(directory(0, name.second.size()), &name.second);
			n++;
		}
		k++;
	}
	std::vector<size_t> dataEntry(resources.size());
	for (const auto &names : nameEntries) {
		size_t n = 0;
		for (const auto &lang : *names.second) {
			const size_t entry = names.first + 8 * n;
			set32(t, entry, lang.first);
			set32(t, entry + 4, (uint32)t.size());
			dataEntry[lang.second] = t.size();
			t.resize(t.size() + 16, 0);
			n++;
		}
	}
	for (const auto &patch : namePatches) {
		set32(t, patch.first, 0x80000000u | (uint32)t.size());
		put16(t, (uint16)patch.second.size());
		for (char c : patch.second)
			put16(t, (uint16)(byte)c);
	}
	for (size_t i = 0; i < resources.size(); i++) {
		padTo(t, 4);
		set32(t, dataEntry[i], kSectionRva + (uint32)t.size());
		set32(t, dataEntry[i] + 4, (uint32)resources[i].data.size());
		t.insert(t.end(), resources[i].data.begin(), resources[i].data.end());
	}
	const uint32 virtualSize = (uint32)t.size();
	padTo(t, 0x200);

	Bytes &b = img.bytes;
	b = dosStub();
	const uint16 optionalSize = pe32plus ? 240 : 224;
	b.insert(b.end(), {'P', 'E', 0, 0});
	put16(b, pe32plus ? 0x8664 : 0x14C);
	put16(b, 1); // sections
	put32(b, 0);
	put32(b, 0);
	put32(b, 0);
	put16(b, optionalSize);
	put16(b, 0x0102);
	const size_t optional = b.size();
	b.resize(optional + optionalSize, 0);
	set16(b, optional, pe32plus ? 0x20B : 0x10B);
	const size_t countField = optional + (pe32plus ? 108 : 92);
	set32(b, countField, 16);
	set32(b, countField + 4 + 8 * 2, kSectionRva);
	set32(b, countField + 4 + 8 * 2 + 4, virtualSize);

	img.sectionTableOffset = b.size();
	const size_t section = b.size();
	b.resize(section + 40, 0);
	memcpy(b.data() + section, ".rsrc", 5);
	padTo(b, 0x200);
	set32(b, section + 8, virtualSize);
	set32(b, section + 12, kSectionRva);
	set32(b, section + 16, (uint32)t.size());
	set32(b, section + 20, (uint32)b.size());
	set32(b, section + 36, 0x40000040);

	img.treeOffset = b.size();
	for (size_t i = 0; i < resources.size(); i++)
		img.dataEntryOffsets.push_back(img.treeOffset + dataEntry[i]);
	b.insert(b.end(), t.begin(), t.end());
	return img;
}

// --- Cursors and bitmaps ---

/** A pixel of a cursor picture: a colour 0xRRGGBB, or kClear. */
const int64 kClear = -1;
/** A pixel Windows draws by inverting the screen (mask 1 with colour white). */
const int64 kInvert = -2;

/**
 * A cursor DIB of w x h pixels (top row first in `pixels`) at 1, 4, 8, 24 or
 * 32 bits: the palette holds the distinct colours in order of appearance
 * (black first for 1 bit, white second), so the picture may use at most
 * 2^bits of them. Transparent pixels have colour 0 and mask 1.
 */
inline Bytes cursorDIB(int w, int h, int bpp, const std::vector<int64> &pixels) {
	std::vector<uint32> palette;
	if (bpp == 1)
		palette = {0x000000, 0xFFFFFF};
	auto indexOf = [&](uint32 rgb) {
		for (size_t i = 0; i < palette.size(); i++)
			if (palette[i] == rgb)
				return (uint32)i;
		palette.push_back(rgb);
		return (uint32)palette.size() - 1;
	};
	std::vector<uint32> indices(pixels.size());
	if (bpp <= 8) {
		indexOf(0);
		for (size_t i = 0; i < pixels.size(); i++)
			indices[i] = indexOf(pixels[i] == kInvert ? 0xFFFFFF : pixels[i] < 0 ? 0 : (uint32)pixels[i]);
		palette.resize((size_t)1 << bpp, 0);
	}

	const uint32 colorRow = ((uint32)w * bpp + 31) / 32 * 4, maskRow = ((uint32)w + 31) / 32 * 4;
	Bytes b;
	put32(b, 40);
	put32(b, (uint32)w);
	put32(b, (uint32)(2 * h));
	put16(b, 1);
	put16(b, (uint16)bpp);
	put32(b, 0);
	put32(b, colorRow * h);
	put32(b, 0);
	put32(b, 0);
	put32(b, 0);
	put32(b, 0);
	for (uint32 rgb : palette) {
		b.push_back((byte)rgb);
		b.push_back((byte)(rgb >> 8));
		b.push_back((byte)(rgb >> 16));
		b.push_back(0);
	}
	const size_t colors = b.size();
	b.resize(colors + (size_t)(colorRow + maskRow) * h, 0);
	const size_t mask = colors + (size_t)colorRow * h;
	for (int y = 0; y < h; y++) {
		byte *colorLine = b.data() + colors + (size_t)(h - 1 - y) * colorRow;
		byte *maskLine = b.data() + mask + (size_t)(h - 1 - y) * maskRow;
		for (int x = 0; x < w; x++) {
			const size_t i = (size_t)y * w + x;
			const int64 p = pixels[i];
			if (p < 0)
				maskLine[x / 8] |= (byte)(0x80 >> (x % 8));
			const uint32 rgb = p == kInvert ? 0xFFFFFF : p < 0 ? 0 : (uint32)p;
			switch (bpp) {
			case 1:
				colorLine[x / 8] |= (byte)(indices[i] << (7 - x % 8));
				break;
			case 4:
				colorLine[x / 2] |= (byte)(indices[i] << (x % 2 ? 0 : 4));
				break;
			case 8:
				colorLine[x] = (byte)indices[i];
				break;
			default: {
				byte *q = colorLine + (size_t)x * (bpp / 8);
				q[0] = (byte)rgb;
				q[1] = (byte)(rgb >> 8);
				q[2] = (byte)(rgb >> 16);
			}
			}
		}
	}
	return b;
}

/** A cursor resource: the hotspot, then the DIB. */
inline Bytes cursorResource(uint16 hotspotX, uint16 hotspotY, const Bytes &dib) {
	Bytes b;
	put16(b, hotspotX);
	put16(b, hotspotY);
	b.insert(b.end(), dib.begin(), dib.end());
	return b;
}

struct GroupEntry {
	uint16 width, height, bpp;
	uint32 bytes;
	uint16 cursorId;
};

/** A group-cursor resource listing the cursors. */
inline Bytes cursorGroup(const std::vector<GroupEntry> &entries) {
	Bytes b;
	put16(b, 0);
	put16(b, 2);
	put16(b, (uint16)entries.size());
	for (const GroupEntry &e : entries) {
		put16(b, e.width);
		put16(b, (uint16)(e.height * 2));
		put16(b, 1);
		put16(b, e.bpp);
		put32(b, e.bytes);
		put16(b, e.cursorId);
	}
	return b;
}

/**
 * An 8-bit bitmap resource (a BMP without its file header): w x h palette
 * indices, top row first, with a palette of `colors` RGB triples.
 */
inline Bytes bitmapResource(int w, int h, const std::vector<byte> &indices, const std::vector<uint32> &colors) {
	const uint32 row = ((uint32)w + 3) / 4 * 4;
	Bytes b;
	put32(b, 40);
	put32(b, (uint32)w);
	put32(b, (uint32)h);
	put16(b, 1);
	put16(b, 8);
	put32(b, 0);
	put32(b, row * h);
	put32(b, 2835);
	put32(b, 2835);
	put32(b, (uint32)colors.size());
	put32(b, 0);
	for (uint32 rgb : colors) {
		b.push_back((byte)rgb);
		b.push_back((byte)(rgb >> 8));
		b.push_back((byte)(rgb >> 16));
		b.push_back(0);
	}
	const size_t pixels = b.size();
	b.resize(pixels + (size_t)row * h, 0);
	for (int y = 0; y < h; y++)
		for (int x = 0; x < w; x++)
			b[pixels + (size_t)(h - 1 - y) * row + x] = indices[(size_t)y * w + x];
	return b;
}

/**
 * The 32 x 32 picture of the monochrome cursor: every pixel state, in a
 * pattern with no symmetry, so a flipped row order or a reversed bit order
 * shows.
 */
inline std::vector<int64> monochromePicture() {
	std::vector<int64> p(32 * 32);
	for (int y = 0; y < 32; y++)
		for (int x = 0; x < 32; x++) {
			const int state = (x * 7 + y * 3 + (x > y ? 1 : 0) + (y / 5)) % 4;
			const int64 states[4] = {kClear, 0x000000, 0xFFFFFF, kInvert};
			p[(size_t)y * 32 + x] = states[state];
		}
	return p;
}


/** An owning stream over an exact-size heap copy, so that ASan sees reads past the end. */
inline Common::SeekableReadStream *streamOf(const Bytes &bytes) {
	byte *copy = nullptr;
	if (!bytes.empty()) {
		copy = (byte *)malloc(bytes.size());
		memcpy(copy, bytes.data(), bytes.size());
	}
	return new Common::MemoryReadStream(copy, (uint32)bytes.size(), Common::DisposeAfterUse::YES);
}


/** Writes a fuzz seed. */
inline bool writeFile(const std::filesystem::path &path, const Bytes &bytes) {
	std::filesystem::create_directories(path.parent_path());
	FILE *f = fopen(path.string().c_str(), "wb");
	if (!f)
		return false;
	const bool ok = fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
	return fclose(f) == 0 && ok;
}

} // namespace WinExeBuilder

#endif
