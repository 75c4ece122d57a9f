// The emulated machine: XMS blocks and moves, the PC timer, configuration
// and languages, the keyboard toy, the input queue and key bits.

#include "tumbry_fixtures.h"

#include "common/memstream.h"

using namespace TumbryTest;
using Tumbry::TumbryEngine;

namespace {

class Machine : public HostFixture {};

// Eleven one-kilobyte handles, numbered 1 to 11, fit, and the twelfth request returns -3. Freeing
// handle 5 returns 0. Freeing it again, or freeing the never-used 12, returns -1. The next
// request, even one of zero kilobytes, reuses handle 5.
TEST_F(Machine, XmsHandlesRunOutAndComeBack) {
	TumbryEngine &e = makeEngine();
	for (int32 expected = 1; expected <= 11; expected++)
		EXPECT_EQ(e.memAllocTrack(1), expected);
	EXPECT_EQ(e.memAllocTrack(1), -3);
	EXPECT_EQ(e.memFreeTrack(5), 0);
	EXPECT_EQ(e.memFreeTrack(5), -1);
	EXPECT_EQ(e.memFreeTrack(12), -1);
	EXPECT_EQ(e.memAllocTrack(0), 5);
	// Each block costs its kilobytes times 1024 plus 4 bytes. Ten live one-kilobyte blocks give 10
	// × 1028, and the zero-sized handle 5 adds 4, for 10284 in all.
	EXPECT_EQ(e._trackedBytes, 10u * (1024 + 4) + 4);
	// xmsReset drops every block, so both the byte count and the block count return to zero.
	e.xmsReset();
	EXPECT_EQ(e._trackedBytes, 0u);
	EXPECT_EQ(e._xmsBlockCount, 0u);
}

TEST_F(Machine, XmsMovesStayInsideTheirBlocks) {
	TumbryEngine &e = makeEngine();
	const int32 block = e.memAllocTrack(1);
	// A zero-kilobyte handle accepts only zero-length moves into it.
	const int32 empty = e.memAllocTrack(0);
	byte host[2048];
	memset(host, 7, sizeof(host));
	struct Case {
		uint32 length;
		uint16 dstHandle;
		uint32 dstOffset;
		int32 result;
	};
	// Offset plus length may reach the end of the block but may not pass it. 1024 bytes at 0, or 0
	// bytes at 1024, succeed. 1025 bytes at 0, or 1024 bytes at 1, return -1. Handles 9 and 12
	// were never allocated and fail too.
	const Case cases[] = {
	    {1024, (uint16)block, 0, 0}, {1025, (uint16)block, 0, -1}, {1024, (uint16)block, 1, -1},
	    {0, (uint16)block, 1024, 0}, {1, (uint16)empty, 0, -1},    {0, (uint16)empty, 0, 0},
	    {1, 12, 0, -1},              {1, 9, 0, -1}};
	for (const Case &c : cases) {
		// In these initializers the fields run: length, source handle and offset, destination
		// handle and offset, then host source and host destination. Handle 0 is paired here with a
		// host pointer.
		TumbryEngine::XmsMove move = {c.length, 0, 0, c.dstHandle, c.dstOffset, host, nullptr};
		EXPECT_EQ(e.xmsTransfer(move), c.result) << c.length << " bytes to handle " << c.dstHandle << " at "
		                                         << c.dstOffset;
	}
	byte back[4] = {0, 0, 0, 0};
	// Reads the block's last four bytes back to the host; byte 1023 still holds the 7 written by
	// the first successful case.
	TumbryEngine::XmsMove out = {4, (uint16)block, 1020, 0, 0, nullptr, back};
	ASSERT_EQ(e.xmsTransfer(out), 0);
	EXPECT_EQ(back[3], 7);
}

TEST_F(Machine, FreeMemoryFigureFollowsTheDosFormula) {
	TumbryEngine &e = makeEngine();
	EXPECT_EQ(e.memGetFreeKB(), 1471u); // a 320 x 200 screen alone
	// The free figure falls as tracked bytes grow: the totals set here give 299 KB and then 14 KB.
	e._trackedBytes = 2462720 - 64008;
	EXPECT_EQ(e.memGetFreeKB(), 299u);
	e._trackedBytes = 2976 * 1024;
	EXPECT_EQ(e.memGetFreeKB(), 14u);
	// 4096000 bytes are exactly 4000 KB and come back as 4000; a single byte more returns 0.
	EXPECT_EQ(e.memCompactAndCheck(4096000), 4000u);
	EXPECT_EQ(e.memCompactAndCheck(4096001), 0u);
}

TEST_F(Machine, PcTimerCountsExactTicksAcrossCallsAndClockWraps) {
	TumbryEngine &e = makeEngine();
	const auto tickAfter = [&](uint32 ms) {
		system->delayMillis(ms);
		e._musicTickNow = -1000; // the music step then finds its tick at once
		e.timerTick();
	};
	e.timerInit();
	tickAfter(8);
	// The accumulator gains 1193182000 per elapsed millisecond. 8 ms give 9,545,456,000, still
	// below one tick period.
	EXPECT_EQ(e._timerAccumulator, 8ull * 1193182000ull);
	tickAfter(3);
	// 11 ms reach 13,125,002,000. One period of 11,931,000,000 is taken off on crossing it, which
	// leaves 1,194,002,000.
	EXPECT_EQ(e._timerAccumulator, 1194002000ull);

	e._timerAccumulator = 0;
	// The last reading sits 16 ms before the 32-bit millisecond counter wraps, and the clock then
	// reads 16, so unsigned subtraction yields 32 ms.
	e._timerLastMillis = 4294967280u;
	system->setVirtualTime(16);
	e._musicTickNow = -1000;
	e.timerTick();
	// 32 ms add 38,181,824,000, and three whole periods come off that total.
	EXPECT_EQ(e._timerAccumulator, 32ull * 1193182000ull - 3ull * 11931000000ull);
}

TEST_F(Machine, WithoutAMusicDeviceFramesArePacedOnTheHostClockInTenMillisecondTicks) {
	TumbryEngine &e = makeEngine();
	e.midiInitInstance();
	const uint32 before = system->getMillis();
	uint32 total = 0;
	// Every frame must report at least one tick. Ten frames total exactly ten ticks and 100 ms of
	// host time, so each frame waits out one 10 ms tick.
	for (int frame = 0; frame < 10; frame++) {
		const uint16 ticks = e.midiTick();
		EXPECT_GE(ticks, 1);
		total += ticks;
	}
	EXPECT_EQ(total, 10u);
	EXPECT_EQ(system->getMillis() - before, 100u);
}

TEST_F(Machine, LanguageFoldersBecomeKeysAndChoices) {
	write("TUMBRY1/ENGLISH/x", Bytes{1});
	write("TUMBRY1/german/x", Bytes{1});
	write("TUMBRY1/SETLANG/x", Bytes{1});
	TumbryEngine &e = makeEngine();
	// Each language folder found under TUMBRY1 becomes a languageN configuration key, keeping the
	// folder's own spelling.
	e.gameConfigInit();
	EXPECT_TRUE(e._hasLanguageChoice);
	EXPECT_EQ(ConfMan.get("language2"), "ENGLISH");
	EXPECT_EQ(ConfMan.get("language3"), "german");
	EXPECT_EQ(ConfMan.get("language1"), "?????");
	// Stored choices outside the valid range are not taken as given: language 20 reads back as 2,
	// and input device 5 reads back as 0.
	ConfMan.setInt("tumbry_language", 20);
	ConfMan.setInt("tumbry_input_device", 5);
	ASSERT_TRUE(e.iniReadGameConfig());
	EXPECT_EQ(e._language, 2);
	EXPECT_EQ(e._inputDevice, 0);
	// Index 99 selects the SETLANG folder and 3 selects german. Index 4 fails, and 0 selects INTRO
	// rather than a folder under TUMBRY1.
	EXPECT_TRUE(e.iniSelectGameDataPath(99));
	EXPECT_EQ(e._dataSubdirectory.toString(), "TUMBRY1/SETLANG");
	EXPECT_TRUE(e.iniSelectGameDataPath(3));
	EXPECT_EQ(e._dataSubdirectory.toString(), "TUMBRY1/german");
	EXPECT_FALSE(e.iniSelectGameDataPath(4));
	EXPECT_TRUE(e.iniSelectGameDataPath(0));
	EXPECT_EQ(e._dataSubdirectory.toString(), "INTRO");
}

TEST_F(Machine, UnknownGameHasNoDataAndRunEndsWithCodeOne) {
	TumbryEngine &e = makeEngine("nosuchgame");
	EXPECT_EQ(e.run().getCode(), Common::kNoGameDataFoundError);
}

TEST_F(Machine, ScriptSubdirectoryNamesAreTrimmedAndClassified) {
	TumbryEngine &e = makeEngine();
	struct Case {
		const char *name;
		const char *stored;
		uint16 klass;
	};
	// Names are trimmed at both ends before they are stored, so an all-space name stores and
	// classifies like the empty one, as 0x20. The name with a non-ASCII byte gets class 0.
	const Case cases[] = {{"  SUB1 ", "SUB1", 0x12}, {"", "", 0x20},     {"abc", "abc", 0x18},
	                      {"xyz", "xyz", 0x08},      {"   ", "", 0x20},   {"A-", "A-", 0x40},
	                      {"DIRF", "DIRF", 0x14},    {"DIRZ", "DIRZ", 0x04}, {"d\xe9", "d\xe9", 0x00}};
	for (const Case &c : cases) {
		EXPECT_EQ(e.languageSetDataSubdirectory(c.name), c.klass) << c.name;
		EXPECT_EQ(e._languageSubdirectory, c.stored);
	}
}

TEST_F(Machine, InputQueueReadsKeysAndDropsWhatWouldFillIt) {
	TumbryEngine &e = makeEngine();
	e.inputQueuePushKey(0x48);
	e.inputQueuePushChar('a');
	// A key pushed as a scan code reads back with 0x100 added, so 0x48 becomes 0x148. A character
	// reads as itself, and an empty queue reads 0xFFFF.
	EXPECT_EQ(e.lptReadKeyOrNext(), 0x148);
	EXPECT_EQ(e.lptReadKeyOrNext(), 0x61);
	EXPECT_EQ(e.lptReadKeyOrNext(), 0xFFFF);
	// A zero character reads back as 0xFF, not as 0.
	e.inputQueuePushChar(0);
	EXPECT_EQ(e.lptReadKeyOrNext(), 0xFF);

	// Of 25 pushes only the first 19 are kept, and they come out in push order; the last six are
	// dropped.
	for (int i = 0; i < 25; i++)
		e.inputQueuePushChar((uint16)('a' + i));
	int read = 0;
	while (e.inputQueueHasItems()) {
		EXPECT_EQ(e.lptReadKeyOrNext(), (uint16)('a' + read));
		read++;
	}
	EXPECT_EQ(read, 19); // the ring keeps one entry free: a full ring would read as empty
}

TEST_F(Machine, TypedKeysBecomeTheSixPcKeyFlags) {
	TumbryEngine &e = makeEngine();
	e.keyBitAllocate(128);
	e.inputQueuePushChar(0x0D);
	e.inputQueuePushKey(0x4D);
	// Given 0xFFFF, the call takes its keys from the queue and empties it. Enter and the 0x4D key
	// together leave 0x12 in key-bit byte 7.
	e.lptKeyToFlags(0xFFFF);
	EXPECT_EQ(e._keyBits[7], 0x12);
	EXPECT_FALSE(e.inputQueueHasItems());
}

TEST_F(Machine, KeymapContactsReachKeyBitsForExactlyOneScan) {
	TumbryEngine &e = makeEngine();
	e.keyBitAllocate(128);
	e._sceneActive = true;
	// A press and a release that both happen before the scan still reach the key bits. Contact 5
	// sets bits 13, 37, 6 and 7 for that scan only, and the next scan clears them.
	e.setKeyboardContact(5, true, true);
	e.setKeyboardContact(5, false, true);
	e.lptKeyboardScanAndProcess();
	for (uint16 bit : {13, 37, 6, 7})
		EXPECT_TRUE(e.keyBitTest(bit)) << bit;
	e.lptKeyboardScanAndProcess();
	for (uint16 bit : {13, 37, 6, 7})
		EXPECT_FALSE(e.keyBitTest(bit)) << bit;

	// The handset is a switch: presses toggle it, releases do nothing.
	e.setKeyboardContact(13, true, true);
	e.setKeyboardContact(13, false, true);
	e.lptKeyboardScanAndProcess();
	// One press of contact 13 sets bits 21 and 65. A later press clears 21 and sets 68.
	EXPECT_TRUE(e.keyBitTest(21));
	EXPECT_TRUE(e.keyBitTest(65));
	e.setKeyboardContact(13, true, true);
	e.lptKeyboardScanAndProcess();
	EXPECT_FALSE(e.keyBitTest(21));
	EXPECT_TRUE(e.keyBitTest(68));
}

TEST_F(Machine, KeyboardDatMapsPcKeysToContacts) {
	TumbryEngine &e = makeEngine();
	// Feeds the bytes to the map parser through a memory stream, the way a keyboard map file would
	// be read.
	const auto parse = [&](const Bytes &file) {
		Common::MemoryReadStream stream(file.data(), (uint32)file.size());
		return e.hostKeyboardParseDatMap(stream);
	};
	// After the header come pairs of a PC key code and a contact number: 0x41 maps to contact 3
	// and 0x20 to contact 1.
	EXPECT_TRUE(parse(Bytes{'K', 'B', 0, 0x41, 3, 0x20, 1}));
	EXPECT_EQ(e._hostKeyMap[0x41], 3);
	EXPECT_EQ(e._hostKeyMap[0x20], 1);
	// Host key a maps to the mapped code 0x41, so pressing it sets bit 3 of the held-contact mask.
	e.hostKeyboardSetKeyState(TumbryEngine::hostKeyboardVirtualKey(Common::KEYCODE_a), true);
	EXPECT_EQ(e._hostKeysDown, 1u << 3);

	// A rejected file leaves no earlier mapping behind, so 0x41 is back to the unmapped value
	// 0xFF. The shorter inputs that follow are rejected as well.
	EXPECT_FALSE(parse(Bytes{'K', 0, 0x41, 3, 0x42, 24}));
	EXPECT_EQ(e._hostKeyMap[0x41], 0xFF);
	EXPECT_FALSE(parse(Bytes{'K', 'B'}));
	EXPECT_FALSE(parse(Bytes{'K', 0, 0x41}));
	EXPECT_FALSE(parse(Bytes{'K', 0}));
}

TEST_F(Machine, KeyBitsStayInsideTheirArray) {
	TumbryEngine &e = makeEngine();
	// Even zero bits get a one-byte array. Seven bits get two bytes, whose highest bit is 15.
	e.keyBitAllocate(0);
	EXPECT_EQ(e._keyBits.size(), 1u);
	e.keyBitAllocate(7);
	EXPECT_EQ(e._keyBits.size(), 2u);
	// Setting bit 16, past the end of the array, has no effect, and the bit reads false.
	e.keyBitSet(15);
	e.keyBitSet(16);
	EXPECT_TRUE(e.keyBitTest(15));
	EXPECT_FALSE(e.keyBitTest(16));
	// Neither copy changes byte 1, which still holds only bit 15 as 0x80.
	e.keyBitCopyRange(8, 40, 0xFFFFFFFF);
	e.keyBitCopyRange(8, 16, 0xFFFF);
	EXPECT_EQ(e._keyBits[1], 0x80);
}

TEST_F(Machine, DeviceDetectionPicksTheToyAfterTwoNewContacts) {
	TumbryEngine &e = makeEngine();
	// A single contact leaves the answer at 0, and a second contact appearing makes it 1. A fresh
	// engine whose host keys show bit 7 picks device 2.
	EXPECT_EQ(e.inputDetectDevice(1u << 3, 0), 0);
	EXPECT_EQ(e.inputDetectDevice((1u << 3) | (1u << 4), 0), 1);
	TumbryEngine &f = makeEngine();
	EXPECT_EQ(f.inputDetectDevice(0, 1u << 7), 2);
}

} // namespace

namespace {

class ToyReader : public HostFixture {};

TEST_F(ToyReader, GenerationThreeReadsTheToyThroughTheMusicDriverAndDetectsIt) {
	// In generation three the toy is read through the music driver, whose timer callbacks sample
	// the contacts held at that moment.
	TumbryEngine &e = makeEngine("tumbryland", 3);
	e.keyBitAllocate(128);
	std::vector<uint32> log;
	auto *driver = new Tumbry::MidiPlyrDriver(Tumbry::MidiPlyrDriver::kDriverVersion1);
	ASSERT_TRUE(driver->musicStartWith(new RecordingMidi(&log), 0, false));
	e.setMusicDriver(driver);
	e._sceneActive = true;
	e.lptKeyboardInit();
	// Contacts 3 and then 4 held on the toy: the driver's reader samples them tick by tick.
	for (uint32 held : {1u << 3, (1u << 3) | (1u << 4)}) {
		e._contactKeysHeld = held;
		// Each held state lasts three frames of nine driver ticks, followed by one keyboard scan
		// per frame.
		for (int frame = 0; frame < 3; frame++) {
			for (int tick = 0; tick < 9; tick++)
				driver->timeCallback();
			e.lptKeyboardScanAndProcess();
		}
	}
	// Contacts 3 and then 4 appearing make detection pick device 1, and the held contact 4 shows
	// as key bit 12.
	EXPECT_EQ(e._inputDevice, 1);
	EXPECT_TRUE(e.keyBitTest(8 + 4));
	e.lptKeyboardShutdown();
	// After shutdown the driver reports no buttons held.
	EXPECT_EQ(driver->tumbryboardGetButtons(), 0u);
	engine.reset(); // the driver's device writes to `log`
}

TEST_F(ToyReader, TheSwitchOfAKeyboardPlayerStaysOnOnceLatched) {
	TumbryEngine &e = makeEngine("tumbryland", 3);
	e.keyBitAllocate(128);
	// Both the active device and the stored setting are 2.
	e._inputDevice = e._inputDeviceSetting = 2;
	e._sceneActive = true;
	e.setKeyboardContact(7, true, true); // the power switch
	// With contact 7 held, key bit 15 must be set after each of three scans, and the switch ends
	// up latched.
	for (int frame = 0; frame < 3; frame++) {
		e.lptKeyboardScanAndProcess();
		EXPECT_TRUE(e.keyBitTest(8 + 7)) << frame;
	}
	EXPECT_TRUE(e._switchLatched);
	e.lptKeyToFlags(0x1B); // with the switch on, Escape is a plain key
	EXPECT_TRUE(e.keyBitTest(61));
}

} // namespace
