// Disc files by number, the emulated CD loading time and program modules.

#include "host_fixture.h"

#include "common/stream.h"
#include "support/warning_capture.h"
#include "resources/resource.h"

#include <memory>

namespace {

using namespace GlimmarkTest;
using Glimmark::FIO;
using Glimmark::SceneModule;

// Fixture with memory mapping 0 and an FIO built from a null pointer, so file reads run with no
// engine at all.
class DiscFiles : public HostFixture {
protected:
	void SetUp() override {
		HostFixture::SetUp();
		Glimmark::MemMapping::initMapping(0);
	}
	FIO fio{nullptr};
};

TEST_F(DiscFiles, TableNamesAllNinetySevenFiles) {
	struct Case {
		int no;
		const char *name;
	};
	// Numbers 0 to 96 name files, while 97 and -1 give null. The names have gaps: 17 is DATA_H09
	// but 18 is DATA_H11, and 38 is DATA_Y01 but 39 is DATA_Y03.
	const Case cases[] = {{0, "DATA_A0.BIN"},  {8, "DATA_H00.BIN"},  {17, "DATA_H09.BIN"}, {18, "DATA_H11.BIN"},
	                      {22, "DATA_H15.BIN"}, {36, "DATA_U0.BIN"}, {38, "DATA_Y01.BIN"}, {39, "DATA_Y03.BIN"},
	                      {52, "DATA_Y16.BIN"}, {53, "FMWR_1.BIN"},  {56, "PCMLT_01.BIN"}, {57, "SP00.BIN"},
	                      {63, "SP06.BIN"},     {95, "SP38.BIN"},    {96, "SUBCODE.BIN"},  {97, nullptr},
	                      {-1, nullptr}};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.no);
		if (c.name)
			EXPECT_STREQ(Glimmark::discFileName(c.no), c.name);
		else
			EXPECT_EQ(Glimmark::discFileName(c.no), nullptr);
	}
}

TEST_F(DiscFiles, ReadsSetTheEmulatedLoadingTime) {
	struct Case {
		uint32 size;
		uint32 ms;
	};
	// Each started 2048-byte sector adds 13.5 ms, truncated. One sector gives 13, two give 27,
	// three give 40, the 128 sectors of 0x40000 give 1728, and an empty read gives 0.
	const Case cases[] = {{0, 0}, {1, 13}, {2048, 13}, {2049, 27}, {4096, 27}, {4097, 40}, {0x40000, 1728}};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.size);
		EXPECT_EQ(FIO::loadingTime(c.size), c.ms);
	}

	EXPECT_TRUE(fio.loadingCompleted());
	// 2049 bytes span two sectors, so the load ends 27 ms after the read starts.
	Bytes subcode(2049);
	subcode[2048] = 0x5A;
	writeGameFile("SUBCODE.BIN", subcode);
	const uint32 start = system->getMillis();
	uint32 size = 0;
	std::unique_ptr<byte[]> data(fio.fileData(96, &size));
	ASSERT_TRUE(data);
	EXPECT_EQ(size, 2049u);
	EXPECT_EQ(data[2048], 0x5A);
	EXPECT_EQ(fio.loadEndTime(), start + 27);
	EXPECT_FALSE(fio.loadingCompleted());
	system->delayMillis(26);
	EXPECT_FALSE(fio.loadingCompleted());
	system->delayMillis(1);
	EXPECT_TRUE(fio.loadingCompleted());
	// Once the load is complete, loadEndTime is cleared to 0.
	EXPECT_EQ(fio.loadEndTime(), 0u);
}

TEST_F(DiscFiles, MissingFilesAndNumbersGiveNothing) {
	TestSupport::WarningCapture warnings;
	// size starts at 77 so the test can see what each call does to it.
	uint32 size = 77;
	EXPECT_EQ(fio.fileData(97, &size), nullptr);
	EXPECT_EQ(fio.fileData(-1, &size), nullptr);
	// Numbers outside the table leave size untouched and give no warning.
	EXPECT_EQ(size, 77u);
	EXPECT_TRUE(warnings.empty());
	// A valid number whose file is missing sets size to 0, warns, and starts no loading time.
	EXPECT_EQ(fio.fileData(53, &size), nullptr);
	EXPECT_EQ(size, 0u);
	EXPECT_TRUE(warnings.has("fileData(): Unable to open file FMWR_1.BIN")) << warnings.all();
	EXPECT_TRUE(fio.loadingCompleted());
	EXPECT_EQ(fio.loadModule(97), nullptr);
	EXPECT_EQ(fio.loadModule(-1), nullptr);
	EXPECT_EQ(fio.readStream(55), nullptr);
}

TEST_F(DiscFiles, ModulesLoadAtTheModuleAddress) {
	Bytes module(0x40);
	// The big-endian word at offset 4 is an address counted from a module base of 0x28000, so
	// 0x28020 is offset 0x20 of the file. The graphics data is read from there.
	putBE32(module, 4, 0x28020);
	putBE16(module, 0x20, 0xBEEF);
	writeGameFile("DATA_H03.BIN", module);
	std::unique_ptr<SceneModule> loaded(fio.loadModule(11));
	ASSERT_TRUE(loaded);
	EXPECT_EQ(loaded->fileNumber(), 11);
	EXPECT_EQ(loaded->size(), 0x40u);
	EXPECT_EQ(loaded->handler(), nullptr);
	EXPECT_EQ(loaded->getGfxData().readUINT16(), 0xBEEF);
	EXPECT_EQ(loaded->getPtr(0x28020).pos(), 0x20u);
	// Pointers into a module are read-only, and loading a module starts the emulated loading time.
	EXPECT_FALSE(loaded->getPtr(0x28020).writeable());
	EXPECT_FALSE(fio.loadingCompleted());

	// A table address outside the module is refused, not followed.
	putBE32(module, 4, 0x28040);
	// DATA_H04.BIN is file 12. Its table address 0x28040 lies just past the 0x40-byte module.
	writeGameFile("DATA_H04.BIN", module);
	std::unique_ptr<SceneModule> damaged(fio.loadModule(12));
	EXPECT_NE(fatalMessage([&] { damaged->getGfxData(); }), "");

	std::unique_ptr<Common::SeekableReadStream> stream(fio.readStream(11));
	ASSERT_TRUE(stream);
	EXPECT_EQ(stream->size(), 0x40);
}

} // namespace
