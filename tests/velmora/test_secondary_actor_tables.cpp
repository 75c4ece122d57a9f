/*
 * loadSecondaryActorTables is run over RESOURCE.000 images held in a memory stream. It reads
 * entries 52 to 66 into SecondaryActorTables and writes colours into a caller's palette. actorFile
 * builds a file with every entry the reader takes. The first test varies one entry per case and
 * expects either a clean load or one named warning. The second test checks which bits of each
 * record field survive and where each facing's pixels and the palette colours land.
 */
#include <gtest/gtest.h>

#include "common/memstream.h"
#include "scenes/secondary_actor_tables.h"
#include "support/warning_capture.h"
#include "velmora_fixtures.h"

#include <functional>

using namespace Velmora;
using namespace VelmoraFixtures;

namespace {

// The record is seven little-endian words, 28 bytes. Only the low 16 bits of each field survive,
// so 0x1234FFF6 becomes hot X -10, 0xFFFF0005 becomes hot Y 5, and 0x10005 becomes extraValue1 5.
Bytes bodyRecord(uint32 offset, uint32 size, uint32 hotXField, uint32 hotYField) {
	Bytes r;
	for (uint32 word : {offset, size, 7u, hotXField, hotYField, 0x10005u, 6u})
		putUint32LE(r, word);
	return r;
}

// The record is four words, 16 bytes; hot X 0xABCD0003 reads as 3 and hot Y 0x0000FFFE as -2.
Bytes speechRecord(uint32 offset, uint32 count, uint32 hotX, uint32 hotY) {
	Bytes r;
	for (uint32 word : {offset, count, hotX, hotY})
		putUint32LE(r, word);
	return r;
}

Bytes repeat(const Bytes &record, uint32 count) {
	Bytes out;
	for (uint32 i = 0; i < count; i++)
		putBytes(out, record);
	return out;
}

/** A RESOURCE.000 with every entry the reader takes. */
Resource000Builder actorFile() {
	Resource000Builder file;
	// Entries 52 to 57 are body facings 0 to 5 and entries 59 to 64 are speech facings 0 to 5, so
	// entry 54 is body facing 2 and entry 62 is speech facing 3. Each facing is filled with its
	// own value, 1 + k or 20 + k.
	for (uint32 k = 0; k < 6; k++) {
		file.entry(52 + k, filled(10, (byte)(1 + k)));
		file.entry(59 + k, filled(4, (byte)(20 + k)));
	}
	file.entry(58, bodyRecord(2, 3, 0x1234FFF6, 0xFFFF0005));
	file.entry(65, speechRecord(1, 2, 0xABCD0003, 0x0000FFFE));
	// 75 bytes of entry 66 make 25 colours, which land at colours 208 to 232.
	file.entry(66, sequence(75, 100));
	return file;
}

struct Case {
	const char *name;
	std::function<Bytes()> file;
	const char *warning;  ///< "" when the tables load
};

TEST(SecondaryActorTables, EntriesAreCheckedAgainstTheirLimits) {
	// A body facing may hold 160,000 bytes and a speech facing 16,000. Body records come in
	// 28-byte steps, so 30 bytes fail, while 90 whole records load; speech records come in 16-byte
	// steps, so 17 bytes fail.
	const Case cases[] = {
	    {"whole", [] { return actorFile().build(); }, ""},
	    {"no body descriptors", [] { return actorFile().entry(58, {}).build(); }, ""},
	    {"90 body records", [] { return actorFile().entry(58, repeat(bodyRecord(0, 0, 0, 0), 90)).build(); }, ""},
	    {"body records cut", [] { return actorFile().entry(58, filled(30, 0)).build(); },
	     "RESOURCE.000 secondary actor descriptors are invalid"},
	    {"largest facing", [] { return actorFile().entry(54, filled(160000, 1)).build(); }, ""},
	    {"facing too large", [] { return actorFile().entry(54, filled(160001, 1)).build(); },
	     "RESOURCE.000 secondary actor facing 2 is out of range"},
	    {"largest speech facing", [] { return actorFile().entry(62, filled(16000, 1)).build(); }, ""},
	    {"speech facing too large", [] { return actorFile().entry(62, filled(16001, 1)).build(); },
	     "RESOURCE.000 secondary speech facing 3 is out of range"},
	    {"speech records cut", [] { return actorFile().entry(65, filled(17, 0)).build(); },
	     "RESOURCE.000 secondary speech descriptors are invalid"},
	    {"facing past the end",
	     [] {
		     Bytes b = actorFile().build();
		     // Entry 64 is speech facing 5; a size of 0x7FFFFFFF written here runs it past the end
		     // of the file.
		     setUint32LE(b, 401 + 4 * 64, 0x7FFFFFFF);
		     return b;
	     },
	     "RESOURCE.000 secondary speech facing 5 is out of range"},
	    {"bank past the end", [] { return actorFile().rawEntry(52, 0x7FFFFFFF, 10).build(); },
	     "RESOURCE.000 secondary actor bank is out of range"},
	    {"palette past the end", [] { return actorFile().rawEntry(66, 0x7FFFFFFF, 75).build(); },
	     "RESOURCE.000 secondary actor palette is out of range"},
	    {"palette cut",
	     [] {
		     Bytes b = actorFile().build();
		     // Entry 66 is added last, so dropping the file's final byte cuts the palette short.
		     b.resize(b.size() - 1);
		     return b;
	     },
	     "RESOURCE.000 secondary actor palette is out of range"},
	    {"header only", [] { return Bytes(800, 0); }, "RESOURCE.000 is too small for actor tables"},
	    {"one byte more", [] { return Bytes(801, 0); }, ""},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		const Bytes bytes = c.file();
		Common::MemoryReadStream stream(bytes.data(), (uint32)bytes.size());
		SecondaryActorTables tables;
		// Filling the palette with 9 beforehand shows which colours the load leaves alone.
		Common::Array<byte> palette(768, 9);
		TestSupport::WarningCapture warnings;
		const bool loaded = loadSecondaryActorTables(stream, tables, palette);
		EXPECT_EQ(*c.warning == 0, loaded);
		if (*c.warning) {
			EXPECT_TRUE(warnings.has(c.warning)) << warnings.all();
		} else {
			EXPECT_EQ(0u, warnings.count()) << warnings.all();
		}
	}
}

TEST(SecondaryActorTables, RecordsKeepTheLowHalvesOfTheirFields) {
	const Bytes bytes = actorFile().build();
	Common::MemoryReadStream stream(bytes.data(), (uint32)bytes.size());
	SecondaryActorTables tables;
	Common::Array<byte> palette(768, 9);
	ASSERT_TRUE(loadSecondaryActorTables(stream, tables, palette));
	// There are 78 descriptors although entry 58 holds one record, and descriptor 1 reads zero
	// runs.
	ASSERT_EQ(78u, tables.body.descriptors.size());
	EXPECT_EQ(2u, tables.body.descriptors[0].streamOffset);
	EXPECT_EQ(3u, tables.body.descriptors[0].colourRunCount);
	EXPECT_EQ(7u, tables.body.descriptors[0].shadowRunCount);
	EXPECT_EQ(-10, tables.body.descriptors[0].hotX);
	EXPECT_EQ(5, tables.body.descriptors[0].hotY);
	EXPECT_EQ(5, tables.body.descriptors[0].extraValue1);
	EXPECT_EQ(0u, tables.body.descriptors[1].colourRunCount);
	ASSERT_EQ(30u, tables.speechFrames.size());
	EXPECT_EQ(1u, tables.speechFrames[0].streamOffset);
	EXPECT_EQ(2u, tables.speechFrames[0].runCount);
	EXPECT_EQ(3, tables.speechFrames[0].hotX);
	EXPECT_EQ(-2, tables.speechFrames[0].hotY);
	// Facing k sits at k x 160,000 (body) and k x 16,000 (speech).
	EXPECT_EQ(3, tables.body.pixels[2 * 160000]);
	EXPECT_EQ(0, tables.body.pixels[2 * 160000 + 10]);
	EXPECT_EQ(24, tables.speechPixels[4 * 16000 + 3]);
	// Colours 208 to 232 come from entry 66; the rest stays.
	EXPECT_EQ(9, palette[623]);
	EXPECT_EQ(100, palette[624]);
	EXPECT_EQ(174, palette[698]);
	EXPECT_EQ(9, palette[699]);
}

} // namespace
