// The PCM sample player: resident drums, effects by command, speech a frame
// later, and the drum mailbox, on a recorded chip interface.

#include "host_fixture.h"
#include "sound_files.h"

#include "common/memstream.h"
#include "sound/sound_device_scd.h"

#include <map>
#include <string>

using namespace GlimmarkTest;
using Glimmark::SegaSoundDevice;

namespace {

// Stands in for the PCM chip: keeps each RAM load, logs every start as a text line, and reports
// per-channel playing flags that the device polls; tests clear those flags to make a sound end.
class RecordingPCMPort : public Glimmark::PCMChipPort {
public:
	void loadPCMData(uint16 addr, const uint8 *data, uint16 len) override {
		loads.push_back({addr, Bytes(data, data + len)});
	}
	void playPCMChannel(uint8 ch, uint8 startPage, uint16 loopAddr, uint16 rate, uint8 pan, uint8 vol) override {
		// Log line: channel, start page, loop address, rate, pan and volume, all in hex.
		log.push_back(Common::String::format("chan %d %02x %04x %04x %02x %02x", ch, startPage, loopAddr, rate, pan, vol).c_str());
		playing[ch] = true;
	}
	void playPCMStream(Common::SharedPtr<Common::SeekableReadStream> stream, uint8 startPage, uint16 window, uint8 ch,
	                   uint16 rate, uint8 pan, uint8 vol) override {
		// Stream line: channel, start page, window, stream size in decimal, rate, pan and volume.
		log.push_back(Common::String::format("stream %d %02x %04x %d %04x %02x %02x", ch, startPage, window,
		                                     (int)stream->size(), rate, pan, vol)
		                  .c_str());
		playing[ch] = true;
	}
	void stopPCMChannel(uint8 ch) override { playing[ch] = false; }
	bool isPCMChannelPlaying(uint8 ch) override { return playing[ch]; }

	std::vector<std::pair<uint16, Bytes>> loads;
	std::vector<std::string> log;
	bool playing[8] = {};
};

class PCMPlayerTest : public HostFixture {
protected:
	// Maps file numbers to contents (53 FM data, 54 resident drums, 55 streamed samples, 56
	// tables), requires init to return 0, then clears the log so only later commands show; the
	// loads made by init are kept.
	void start(const Bytes &tables = pcmTables()) {
		files[53] = fmFile();
		files[54] = pcmResident();
		files[56] = tables;
		Bytes streamed(0x1000, 0x90);
		streamed[0x820] = 0xFF; // resource 7's samples: sector 1, 0x20 bytes
		files[55] = streamed;
		device = std::make_unique<SegaSoundDevice>(
		    system, nullptr,
		    [this](int no) -> Common::SeekableReadStream * {
			    // Counts opens per file number so tests can check caching; unknown numbers give
			    // nullptr.
			    opened[no]++;
			    auto it = files.find(no);
			    return it == files.end() ? nullptr
			                             : new Common::MemoryReadStream(it->second.data(), (uint32)it->second.size());
		    },
		    &pcm);
		device->setFMPort(&fm);
		ASSERT_EQ(device->init(nullptr), 0);
		pcm.log.clear();
	}
	std::map<int, Bytes> files;
	std::map<int, int> opened;
	RecordingPCMPort pcm;
	RecordingFMPort fm;
	std::unique_ptr<SegaSoundDevice> device;
};

} // namespace

TEST_F(PCMPlayerTest, ResidentInstrumentsGoToPCMRAMOnePageEach) {
	start();
	// Eight resident instruments, each loaded at its own 0x100-byte page from 0x8000 on.
	ASSERT_EQ(pcm.loads.size(), 8u);
	const Bytes instrument = {0x90, 0xA0, 0x90, 0x80, 0xFF};
	for (size_t i = 0; i < pcm.loads.size(); i++) {
		EXPECT_EQ(pcm.loads[i].first, 0x8000 + 0x100 * i);
		EXPECT_EQ(pcm.loads[i].second, instrument);
	}
	EXPECT_EQ(device->pcmInstrumentStart(7), 0x8500u);
	// For the five-byte instrument the end lies three bytes past the start.
	EXPECT_EQ(device->pcmInstrumentEnd(7), 0x8503u);
	// One read of the resident file: the other seven came from the cache.
	EXPECT_EQ(opened[54], 1);
}

TEST_F(PCMPlayerTest, ShortTablesFailTheStart) {
	files[53] = fmFile();
	// Table file of 0x4000 zero bytes and no resident file: init returns 3 instead of 0.
	files[56] = Bytes(0x4000, 0);
	device = std::make_unique<SegaSoundDevice>(
	    system, nullptr,
	    [this](int no) -> Common::SeekableReadStream * {
		    auto it = files.find(no);
		    return it == files.end() ? nullptr : new Common::MemoryReadStream(it->second.data(), (uint32)it->second.size());
	    },
	    &pcm);
	device->setFMPort(&fm);
	EXPECT_EQ(device->init(nullptr), 3);
}

// Each case restarts the device; command 5 with unit 0 or -1 starts the same two streams, with
// unit 2 nothing starts though the status still reads 8.
TEST_F(PCMPlayerTest, Commands) {
	struct Case {
		int cmd, arg;
		std::vector<std::string> log;
		uint8 status;
	} cases[] = {
		{0xF8, 0, {}, 0},
		{5, 2, {}, 8},
		{5, 0, {"stream 0 00 2000 4 0800 c3 c0", "stream 1 20 2000 4 0800 c3 c0"}, 8},
		{5, -1, {"stream 0 00 2000 4 0800 c3 c0", "stream 1 20 2000 4 0800 c3 c0"}, 8},
		{0xFF, 0, {}, 0},
	};
	for (const Case &c : cases) {
		start();
		device->pcmSendCommand(c.cmd, c.arg);
		EXPECT_EQ(pcm.log, c.log) << c.cmd << " " << c.arg;
		EXPECT_EQ(device->pcmGetStatus(), c.status) << c.cmd;
	}
}

TEST_F(PCMPlayerTest, MonoPanAndPriorities) {
	start();
	// 0xFC before the sound switches to mono, so the pan becomes 0x77 instead of 0xC3.
	device->pcmSendCommand(0xFC, 0);
	device->pcmSendCommand(5, 1);
	EXPECT_EQ(pcm.log.back(), "stream 3 60 2000 4 0800 77 c0");
	EXPECT_EQ(device->pcmUnitPriority(1), 0x10);
	// An equal priority replaces the sound; the file is read once for both.
	device->pcmSendCommand(5, 1);
	EXPECT_EQ(pcm.log.size(), 4u);
	EXPECT_EQ(opened[54], 1);
}

TEST_F(PCMPlayerTest, AUnitOutsideTheFourIsRefused) {
	// pcmTables(7) names a unit past the four, so command 5 starts nothing.
	start(pcmTables(7));
	device->pcmSendCommand(5, -1);
	EXPECT_TRUE(pcm.log.empty());
}

TEST_F(PCMPlayerTest, SpeechStartsTheFrameAfterItIsPreparedAndDucksTheMusic) {
	Bytes tables = pcmTables();
	// Table entries are eight bytes apiece; entry 7 begins at 8 * 7.
	tables[8 * 7] = 0x20;     // priority
	tables[8 * 7 + 1] = 2;    // speech
	tables[8 * 7 + 2] = 0x80; // volume
	tables[8 * 7 + 3] = 0x21;
	putBE16(tables, 8 * 7 + 4, 1);
	putBE16(tables, 8 * 7 + 6, 1);
	start(tables);
	// Preparing speech only sets status 1, records resource 7 and ducks the music; nothing reaches
	// the chip until the next update, which plays it, moves to status 2 and clears the resource
	// id.
	device->pcmInitSound(7);
	EXPECT_EQ(device->pcmGetStatus(), 1);
	EXPECT_EQ(device->pcmGetResourceId(), 7);
	EXPECT_TRUE(device->faderFlags() & SegaSoundDevice::kDuck);
	EXPECT_TRUE(pcm.log.empty());
	device->update();
	ASSERT_EQ(pcm.log.size(), 4u);
	EXPECT_EQ(pcm.log[3], "stream 3 60 2000 32 0400 12 80");
	EXPECT_EQ(device->pcmGetStatus(), 2);
	EXPECT_EQ(device->pcmGetResourceId(), -1);
	// When the chip has played it, the music comes back up.
	for (int frame = 0; frame < 20; frame++)
		device->update();
	EXPECT_LT(device->fadeLevel(), 0xFF);
	// Marking every channel stopped is what lets the next update end the speech: status 0 and the
	// fader unducks.
	for (bool &p : pcm.playing)
		p = false;
	device->update();
	EXPECT_EQ(device->pcmGetStatus(), 0);
	EXPECT_EQ(device->faderFlags(), SegaSoundDevice::kUnduck);
}

TEST_F(PCMPlayerTest, BadResourceNumbersAreRefused) {
	start();
	// 5000 is refused: no resource id and status 0.
	device->pcmInitSound(5000);
	EXPECT_EQ(device->pcmGetResourceId(), -1);
	EXPECT_EQ(device->pcmGetStatus(), 0);
}

TEST_F(PCMPlayerTest, DrumsFromTheMailbox) {
	struct Case {
		uint8 msg[3];
		std::vector<std::string> log;
	} cases[] = {
		// Channel 6 drum 3 at (7 | 0x60 >> 2) << 3 of 0xC0; channel 7 drum 2 at 0x12 << 3.
		{{3, (2 << 3) | 7, 0x60 | 0x12}, {"chan 4 82 8203 0800 c3 ba", "chan 5 82 8203 0800 c3 ba", "chan 6 81 8103 0800 c3 6c", "chan 7 81 8103 0800 c3 6c"}},
		{{6, 8 << 3, 0x1F}, {}},
		{{13, 0, 0}, {}},
	};
	for (const Case &c : cases) {
		start();
		Glimmark::MessageHandler &m = device->driverMessage();
		memcpy(m.message, c.msg, 3);
		m.counter++;
		device->update();
		EXPECT_EQ(pcm.log, c.log) << (int)c.msg[0];
		// Nothing new in the mailbox: nothing plays again.
		pcm.log.clear();
		device->update();
		EXPECT_TRUE(pcm.log.empty());
	}
}
