// Bounds-checked pointers into loaded game images, and the memory map.

#include "glimmark_test.h"

#include "common/endian.h"
#include "resources/resource.h"

#include <functional>

namespace {

using namespace GlimmarkTest;
using Glimmark::MemMapping;
using Glimmark::ResourcePointer;

const uint32 kModuleBase = 0x28000;

class ResourcePointerTest : public ::testing::Test {
protected:
	// Each byte equals its offset, so a read's value shows where it read from.
	void SetUp() override {
		MemMapping::initMapping(0);
		image.resize(0x100);
		for (size_t i = 0; i < image.size(); i++)
			image[i] = (byte)i;
	}
	// Writeable module image based at 0x28000; readOnly passes a const pointer, which gives a
	// non-writeable one.
	ResourcePointer module(uint32 pos = 0) { return ResourcePointer(image.data(), (uint32)image.size(), pos, kModuleBase, false); }
	ResourcePointer readOnly(uint32 pos = 0) {
		return ResourcePointer((const byte *)image.data(), (uint32)image.size(), pos, kModuleBase, false);
	}

	Bytes image;
};

// Values from 0x28000 up to 0x280FF are console addresses, values below 0x100 are plain offsets;
// 0x100, 0x27FFF, 0x28100 and 0xFFFFFFFF fit neither and are fatal.
TEST_F(ResourcePointerTest, PositionsAreConsoleAddressesOrOffsets) {
	struct Case {
		uint32 value;
		int64 position; // -1: out of bounds
	};
	const Case cases[] = {{0x280FF, 0xFF}, {0x28000, 0}, {0x80, 0x80}, {0, 0}, {0xFF, 0xFF},
	                      {0x28100, -1},   {0x100, -1},  {0x27FFF, -1}, {0xFFFFFFFF, -1}};
	const ResourcePointer base = module();
	for (const Case &c : cases) {
		SCOPED_TRACE(c.value);
		if (c.position >= 0) {
			EXPECT_EQ(base.makePtr(c.value).pos(), (uint32)c.position);
			EXPECT_EQ(module(c.value).pos(), (uint32)c.position);
		} else {
			EXPECT_NE(fatalMessage([&] { base.makePtr(c.value); }).find("ResourcePointer(): Offset"),
			          std::string::npos);
		}
	}
	EXPECT_EQ(fatalMessage([&] { base.makePtr(0x28100); }),
	          "ResourcePointer(): Offset 256 is out of bounds (data size 256)");
}

TEST_F(ResourcePointerTest, ReadsAreBigEndianAndChecked) {
	ResourcePointer p = module(0xFE);
	// Big endian: bytes 0xFE, 0xFF read as 0xFEFF.
	EXPECT_EQ(p.readUINT16(), 0xFEFF);
	EXPECT_EQ(p.readSINT16(), (int16)0xFEFF);
	EXPECT_EQ(module(0xFC).readUINT32(), 0xFCFDFEFFu);
	EXPECT_EQ(module(0xFC).readSINT32(), (int32)0xFCFDFEFF);

	struct Case {
		const char *name;
		uint32 pos;
		std::function<void(ResourcePointer &)> access;
		int64 offset;
	};
	// The reported offset is the last byte the access needs, pos + size - 1: readSINT32 at 0xFE
	// reports 0x101, readIncrSINT32 at 0xFF reports 0x102, and [-0x81] from 0x80 reports -1.
	const Case cases[] = {
	    {"readUINT16", 0xFF, [](ResourcePointer &r) { r.readUINT16(); }, 0x100},
	    {"readSINT16", 0xFF, [](ResourcePointer &r) { r.readSINT16(); }, 0x100},
	    {"readUINT32", 0xFD, [](ResourcePointer &r) { r.readUINT32(); }, 0x100},
	    {"readSINT32", 0xFE, [](ResourcePointer &r) { r.readSINT32(); }, 0x101},
	    {"readIncrUINT16", 0xFF, [](ResourcePointer &r) { r.readIncrUINT16(); }, 0x100},
	    {"readIncrSINT16", 0xFF, [](ResourcePointer &r) { r.readIncrSINT16(); }, 0x100},
	    {"readIncrUINT32", 0xFD, [](ResourcePointer &r) { r.readIncrUINT32(); }, 0x100},
	    {"readIncrSINT32", 0xFF, [](ResourcePointer &r) { r.readIncrSINT32(); }, 0x102},
	    {"writeUINT16", 0xFF, [](ResourcePointer &r) { r.writeUINT16(1); }, 0x100},
	    {"writeUINT32", 0xFE, [](ResourcePointer &r) { r.writeUINT32(1); }, 0x101},
	    {"operator[]", 0x80, [](ResourcePointer &r) { r[0x80]; }, 0x100},
	    {"operator[]", 0x80, [](ResourcePointer &r) { r[-0x81]; }, -1},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		ResourcePointer r = module(c.pos);
		EXPECT_EQ(fatalMessage([&] { c.access(r); }),
		          std::string(c.name) + "(): Offset " + std::to_string(c.offset) + " is out of bounds (data size 256)");
	}
	// Unchecked raw increments may leave the image; the next checked read refuses.
	ResourcePointer far = module(0xF0);
	// Moves to 0x130 without a check; only the read below catches it.
	far += 0x40;
	EXPECT_NE(fatalMessage([&] { far.readUINT16(); }), "");
}

TEST_F(ResourcePointerTest, IncrementingReadsAdvance) {
	ResourcePointer p = module(0x10);
	// Each incrementing read advances by its size: 0x10 + 2 + 2 + 4 + 4 ends at 0x1C.
	EXPECT_EQ(p.readIncrUINT16(), 0x1011);
	EXPECT_EQ(p.readIncrSINT16(), 0x1213);
	EXPECT_EQ(p.readIncrUINT32(), 0x14151617u);
	EXPECT_EQ(p.readIncrSINT32(), 0x18191A1B);
	EXPECT_EQ(p.pos(), 0x1Cu);
	// Postfix yields the old byte (0x1C) and prefix the new one (0x1E).
	EXPECT_EQ(*p++, 0x1C);
	EXPECT_EQ(*++p, 0x1E);
	EXPECT_EQ(p[1], 0x1F);
	EXPECT_EQ(p[-0x1E], 0x00);
	// Assigning a raw pointer into the image sets the position relative to its start.
	p = image.data() + 0x40;
	EXPECT_EQ(p.pos(), 0x40u);
}

TEST_F(ResourcePointerTest, WritesAreBigEndianAndNeedAWriteablePointer) {
	ResourcePointer p = module(0x20);
	// Writes leave the position where it was; pointers derived by + stay writeable, those from a
	// read-only pointer stay read-only.
	p.writeUINT16(0xA1B2);
	EXPECT_EQ(image[0x20], 0xA1);
	EXPECT_EQ(image[0x21], 0xB2);
	p.writeUINT32(0x01020304);
	EXPECT_EQ(READ_BE_UINT32(&image[0x20]), 0x01020304u);
	EXPECT_EQ(p.pos(), 0x20u);
	ResourcePointer derived = p + 4;
	EXPECT_TRUE(derived.writeable());
	derived.writeUINT16(0x5566);
	EXPECT_EQ(image[0x24], 0x55);

	ResourcePointer r = readOnly(0x20);
	EXPECT_FALSE(r.writeable());
	EXPECT_FALSE(r.makePtr(0x10).writeable());
	EXPECT_NE(fatalMessage([&] { r.writeUINT16(1); }).find("_writeableDataStart"), std::string::npos);
}

TEST_F(ResourcePointerTest, TableEntriesAreOffsetsFromTheTableStart) {
	// Entries are signed 16-bit offsets from the table start: 0x40 + 0x10 = 0x50, 0xFFFE is -2
	// giving 0x3E, 0x7FFF lands past the image.
	putBE16(image, 0x40, 0x0010);
	putBE16(image, 0x42, 0x0020);
	putBE16(image, 0x44, 0xFFFE);
	putBE16(image, 0x46, 0x7FFF);
	const ResourcePointer table = module(0x40);
	EXPECT_EQ(table.getDataFromTable(0).pos(), 0x50u);
	EXPECT_EQ(table.getDataFromTable(1).pos(), 0x60u);
	EXPECT_EQ(table.getDataFromTable(2).pos(), 0x3Eu);
	EXPECT_NE(fatalMessage([&] { table.getDataFromTable(3); }), "");
	// The entry itself must lie in the image.
	EXPECT_EQ(fatalMessage([&] { module(0xFE).getDataFromTable(1); }),
	          "getDataFromTable(): Offset 257 is out of bounds (data size 256)");
	EXPECT_NE(fatalMessage([&] { module(0x00).getDataFromTable(-1); }), "");
	// A target before the image start is refused, not wrapped.
	putBE16(image, 0x00, 0xFFF0);
	EXPECT_NE(fatalMessage([&] { module(0x00).getDataFromTable(0); }), "");
}

TEST_F(ResourcePointerTest, ArithmeticMovesThroughConsoleAddresses) {
	const ResourcePointer p = module(0x10);
	// Arithmetic is checked: 0x10 - 0x10 reaches 0, one further is fatal, and 0x10 + 0xF0 = 0x100
	// is fatal too, so one past the end is refused.
	EXPECT_EQ((p + 0x20).pos(), 0x30u);
	EXPECT_EQ((p + -0x10).pos(), 0u);
	EXPECT_NE(fatalMessage([&] { p + -0x11; }), "");
	EXPECT_NE(fatalMessage([&] { p + 0xF0; }), "");
	EXPECT_TRUE(p < p + 1);
	EXPECT_TRUE(p + 1 > p);
	EXPECT_TRUE(p == module(0x10));
	EXPECT_FALSE(p == module(0x11));

	Bytes other(0x100);
	const ResourcePointer q(other.data(), 0x100, 0x10, kModuleBase, false);
	// Ordering two pointers into different images is fatal.
	EXPECT_NE(fatalMessage([&] { (void)(p < q); }).find("_dataStart == ptr._dataStart"), std::string::npos);
}

TEST_F(ResourcePointerTest, OwnershipMovesAndIsNeverCopied) {
	byte *data = new byte[16]();
	// An owning pointer cannot be copied; moves pass ownership and leave the source non-owning.
	ResourcePointer owner(data, 16, 0, 0x0D400, true);
	EXPECT_TRUE(owner.ownsBuffer());
	EXPECT_NE(fatalMessage([&] { ResourcePointer copy(owner); }).find("ptr._ownBuffer == false"), std::string::npos);

	ResourcePointer moved(std::move(owner));
	EXPECT_TRUE(moved.ownsBuffer());
	EXPECT_FALSE(owner.ownsBuffer());

	// makePtr from the owner borrows: 0x0D408 against base 0x0D400 gives position 8.
	ResourcePointer borrowed = moved.makePtr(0x0D408);
	EXPECT_FALSE(borrowed.ownsBuffer());
	EXPECT_EQ(borrowed.pos(), 8u);
	ResourcePointer target;
	target = std::move(moved);
	EXPECT_TRUE(target.ownsBuffer());
	// target frees the image once; ASan reports a double or missing free.
}

// Mappings 0 and 2 agree on MEM_RAWDATA_06 while mapping 1 moves it.
TEST(MemMapping, VersionsDifferOnlyInTheOperandTable) {
	MemMapping::initMapping(0);
	EXPECT_EQ(MemMapping::MEM_RAWDATA_06, 0x16CDCu);
	EXPECT_EQ(MemMapping::MEM_SUBCODE_LOCATION, 0x0D400u);
	EXPECT_EQ(MemMapping::MEM_SCRIPT_LOCATION, 0x1A800u);
	EXPECT_EQ(MemMapping::MEM_MODULE_LOCATION, 0x28000u);
	EXPECT_EQ(MemMapping::MEM_RAWDATA_04, 0x14B7Cu);
	EXPECT_EQ(MemMapping::MEM_ACTIONSEQDATA[21], 0x12EBCu);
	MemMapping::initMapping(1);
	EXPECT_EQ(MemMapping::MEM_RAWDATA_06, 0x16CECu);
	EXPECT_EQ(MemMapping::MEM_RAWDATA_05, 0x14EACu);
	MemMapping::initMapping(2);
	EXPECT_EQ(MemMapping::MEM_RAWDATA_06, 0x16CDCu);
}

} // namespace
