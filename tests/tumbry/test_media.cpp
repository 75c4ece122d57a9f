// Animations, digital sound and music: frame codecs, ANMFILE.DAT playback,
// VOC blocks of both flavours decoded to PCM, the music driver and its song
// sequencer, and the engine's music channels and timed key bits.

#include "tumbry_fixtures.h"

#include "common/textconsole.h"

using namespace TumbryTest;
using Tumbry::MidiPlyrDriver;
using Tumbry::TumbryEngine;

namespace {

class Media : public HostFixture {};

// ---- frame codecs ----

TEST_F(Media, RunSkipDumpCodecWritesInsideTheFrame) {
	TumbryEngine &e = makeEngine();
	struct Case {
		const char *name;
		Bytes src;
		uint32 dstLen;
		Bytes expected;
		uint32 result;
	};
	// Each case gives codes, a frame size, the expected frame and the return value. The frame
	// starts as 0xFF, so untouched bytes stay 0xFF, and the return is the position where decoding
	// stopped. Trace of the first case: 0x00 3 9 fills three 9s, 0x02 copies 1 and 2, 0x81 skips
	// one byte, and 0x01 copies 7, which ends at position 7. In the long forms, 0x80 is followed
	// by a 16-bit word: 2 skips two bytes, 0x8002 copies two bytes and 0xC002 fills two.
	const Case cases[] = {
	    {"fill, literal, skip", {0x00, 3, 9, 0x02, 1, 2, 0x81, 0x01, 7}, 8, {9, 9, 9, 1, 2, 0xFF, 7, 0xFF}, 7},
	    {"0x80 then a zero word ends the frame", {0x80, 0, 0, 0x01, 5}, 4, {0xFF, 0xFF, 0xFF, 0xFF}, 0},
	    {"long forms", {0x80, 2, 0, 0x80, 0x02, 0x80, 4, 5, 0x80, 0x02, 0xC0, 6}, 8, {0xFF, 0xFF, 4, 5, 6, 6, 0xFF, 0xFF}, 6},
	    {"a skip past the end clamps", {0x80, 0xFF, 0x7F, 0x01, 3}, 4, {0xFF, 0xFF, 0xFF, 0xFF}, 4},
	    {"a literal at the very end copies what is there", {0x05, 1, 2}, 4, {1, 2, 0xFF, 0xFF}, 2},
	};
	for (const Case &c : cases) {
		Bytes dst(c.dstLen, 0xFF);
		EXPECT_EQ(e.animDecompressRle(c.src.data(), (uint32)c.src.size(), dst.data(), c.dstLen), c.result) << c.name;
		EXPECT_EQ(dst, c.expected) << c.name;
	}
}

TEST_F(Media, DravelByteRunsAndWordDeltasDecodeIntoTheInset) {
	TumbryEngine &e = makeEngine();
	// The full engine frame is filled with 0xFF, so any pixel outside the inset still reads 0xFF
	// afterwards.
	e._animFrameBuffer.resize(e.framebufferBytes(), 0xFF);
	// Header bytes 10 and 12 hold the inset's width and height.
	e._animHeader[10] = 4; // 4 x 2 inset
	e._animHeader[12] = 2;
	// The frame type sits at offset 4: 15 selects byte runs, 7 (below) selects word deltas, and 9
	// is unknown.
	Bytes runs = {0, 0, 0, 0, 15, 0};
	append(runs, {1, 0x02, 7, 0xFE, 8, 9});  // row 0: two 7s, then literal 8 9
	append(runs, {1, 0x05, 3});              // row 1: run cut at the width
	// The return is the number of pixels covered: 4 × 2 = 8.
	EXPECT_EQ(e.animDecodeDravel(runs.data(), (uint32)runs.size()), 8u);
	EXPECT_EQ(e._animFrameBuffer[0], 7);
	EXPECT_EQ(e._animFrameBuffer[3], 9);
	// Column 4 lies outside the four-wide inset and stays 0xFF. The same holds on row 1, where the
	// run of five 3s is cut at the width.
	EXPECT_EQ(e._animFrameBuffer[4], 0xFF);
	EXPECT_EQ(e._animFrameBuffer[320 + 3], 3);
	EXPECT_EQ(e._animFrameBuffer[320 + 4], 0xFF);

	Bytes deltas = {0, 0, 0, 0, 7, 0, 2, 0};
	append(deltas, {0xFF, 0xFF});           // skip one line, not counted
	append(deltas, {2, 0, 1, 0xFF, 4, 5, 0, 1, 6, 7}); // line 1: skip 1, one pair; skip 0, one literal pair
	append(deltas, {0, 0});                 // an unchanged line
	e.animDecodeDravel(deltas.data(), (uint32)deltas.size());
	EXPECT_EQ(e._animFrameBuffer[320 + 1], 4);
	EXPECT_EQ(e._animFrameBuffer[320 + 2], 5);
	EXPECT_EQ(e._animFrameBuffer[320 + 3], 6);
	EXPECT_EQ(e._animFrameBuffer[320 + 4], 7);

	Bytes unknown = {0, 0, 0, 0, 9, 0, 1, 2, 3};
	// An unknown type decodes nothing and returns 0.
	EXPECT_EQ(e.animDecodeDravel(unknown.data(), (uint32)unknown.size()), 0u);
}

// ---- the animation player ----

class Animations : public HostFixture {
protected:
	// Writes a scene with one animated object plus the animation file, then starts actor 1, which
	// the later checks reach through sceneGetHandle(1).
	TumbryEngine &sceneWithAnimation(const Bytes &anm, uint8 version = 1) {
		ObjectFile object;
		object.animation = true;
		object.code = {0x6E};
		writeScene(object);
		write("TUMBRY1/ENGLISH/ANMFILE.DAT", anm);
		TumbryEngine &e = makeEngine("tumbryland", version);
		loadScene(e);
		EXPECT_EQ(e.actorInit(1, 0, 1, 1, 0x14, 0, 0, 0, 1), 1);
		return e;
	}
};

TEST_F(Animations, RunLengthAnimationsStepFramesCollectSoundAndEnd) {
	Bytes commands;
	// VC commands carry sound bytes, FR carries a frame in the run-skip-dump codec, and E! ends
	// the animation.
	append(commands, animCommand("VC", {1, 2, 3}, false));
	append(commands, animCommand("BX", {0, 0, 1, 0}, false));
	append(commands, animCommand("FR", {0x00, 10, 4, 0x81, 0x81}, false));
	append(commands, animCommand("VC", {4, 5}, false));
	append(commands, animCommand("FR", {}, false));
	append(commands, animCommand("E!", {}, false));
	TumbryEngine &e = sceneWithAnimation(buildAnimFile({commands}, false, 5));
	// Loading runs the commands up to the first FR. That frame fills ten pixels with 4, so byte 9
	// is 4, and the first VC stores its three bytes. Key bit 90, given here, is set once the
	// animation ends.
	e.animFileLoadFrame(0, 90, 1);
	EXPECT_TRUE(e.animFrameIsActive());
	EXPECT_EQ(e.actorGetPtr(e.sceneGetHandle(1))->frame, 0x00FFFFFFu);
	EXPECT_EQ(e._animFrameCounter, 0);
	EXPECT_EQ(e._frontBuffer[9], 4);
	EXPECT_EQ(e._animSoundStorage.size(), 3u);
	EXPECT_EQ(e._animBlockListSize, 4);
	// Each tick runs on to the next FR. Here the second VC adds two bytes, five in all, and the
	// frame counter steps to 1.
	e.animFileTickCommands();
	EXPECT_EQ(e._animFrameCounter, 1);
	EXPECT_EQ(e._animSoundStorage.size(), 5u);
	EXPECT_EQ(e._stringTable[14], 1);
	// The next tick reaches E!, which ends the animation and sets key bit 90.
	e.animFileTickCommands();
	EXPECT_FALSE(e.animFrameIsActive());
	EXPECT_TRUE(e.keyBitTest(90));

	// The animation's sound is the file's "VC" payloads, also the ones not reached yet.
	e._animHasSound = true;
	e._soundDataLength = 5;
	// With the sound length set to 5, the window receives all five VC bytes in file order.
	e.animFileRestoreSoundStorage(0);
	EXPECT_EQ(Bytes(e._soundWindow.begin(), e._soundWindow.end()), (Bytes{1, 2, 3, 4, 5}));
}

TEST_F(Animations, DamagedCommandsAreFatalWithTheirMessages) {
	Bytes commands = animCommand("FR", {1, 2}, false);
	commands[2] = 200; // size beyond the file
	TumbryEngine &e = sceneWithAnimation(buildAnimFile({commands}, false));
	try {
		e.animFileLoadFrame(0, 0, 1);
		FAIL() << "no error";
	} catch (const Common::FatalError &error) {
		// Only the start of the message is compared: rfind at position 0 tests for a prefix.
		EXPECT_EQ(std::string(error.what()).rfind("Invalid animation command size in ANMFILE.DAT: index=0", 0), 0u)
		    << error.what();
	}
	// An unknown command name is fatal too.
	Bytes unknown = animCommand("ZZ", {}, false);
	TumbryEngine &f = sceneWithAnimation(buildAnimFile({unknown}, false));
	EXPECT_THROW(f.animFileLoadFrame(0, 0, 1), Common::FatalError);
}

TEST_F(Animations, PackedAnimationsResumeWhereTheyWere) {
	Bytes commands;
	append(commands, animCommand("VC", {1, 2, 3}, false));
	append(commands, animCommand("FR", {0x01, 6}, false));
	append(commands, animCommand("VC", {4}, false));
	append(commands, animCommand("FR", {0x01, 8}, false));
	append(commands, animCommand("E!", {}, false));
	TumbryEngine &e = sceneWithAnimation(buildAnimFile({commands}, false, 4));
	e.animFileLoadFrame(0, 0, 1);
	// After one tick the stream stands past the second FR. That state is packed into a 104-byte
	// record before the shutdown.
	e.animFileTickCommands();
	uint8 record[104];
	e.animFilePackState(record);
	const uint32 position = e._animStreamPos;
	e.animFrameShutdown(true);
	// Unpacking reopens the animation at the same stream position. It holds the sound bytes read
	// so far (3 + 1) and a 64000-byte frame buffer.
	e.animFileUnpackState(record);
	EXPECT_TRUE(e.animFrameIsActive());
	EXPECT_EQ(e._animStreamPos, position);
	EXPECT_EQ(e._animSoundStorage.size(), 4u);
	EXPECT_EQ(e._animFrameBuffer.size(), 64000u);

	// A record without an actor restores no animation at all.
	record[26] = record[27] = 0;
	e.animFileUnpackState(record);
	EXPECT_FALSE(e.animFrameIsActive());
	// This tick runs with no animation active.
	e.animFileTickCommands();
}

// ---- digital sound ----

class Sound : public HostFixture {
protected:
	// Writes a scene plus a VOCFILE.DAT built from the given entries, either plain or coded, and
	// loads it.
	TumbryEngine &sceneWithSounds(const std::vector<Bytes> &entries, bool coded, uint8 version = 1) {
		ObjectFile object;
		object.code = {0x6E};
		writeScene(object);
		write("TUMBRY1/ENGLISH/VOCFILE.DAT", buildVocFile(entries, coded));
		TumbryEngine &e = makeEngine("tumbryland", version);
		loadScene(e);
		return e;
	}
	// Opens an entry and decodes count samples into PCM buffer 0. The buffer size is set first so
	// the fill covers exactly count samples.
	Bytes pcm(TumbryEngine &e, uint16 entry, uint32 count) {
		e.soundOpenEntry(entry);
		e._soundBufferSize = (uint16)count;
		e.soundFillPcmBuffer(0, (uint16)count);
		return Bytes(e._soundPcmBuffers[0].begin(), e._soundPcmBuffers[0].end());
	}
};

TEST_F(Sound, PlainBlocksDecodeToUnsignedPcmWithSilenceRepeatsAndMarkers) {
	Bytes entry;
	// Each plain block is a type byte, a three-byte length and its payload; a lone 0 ends the
	// entry.
	append(entry, {1, 5, 0, 0, 0xA6, 0, 10, 20, 30});  // sound: time constant 0xA6, three samples
	append(entry, {3, 3, 0, 0, 2, 0, 0xA6});           // silence of two samples
	append(entry, {6, 2, 0, 0, 1, 0});                 // repeat once more
	append(entry, {2, 1, 0, 0, 40});                   // continuation: one sample
	append(entry, {4, 2, 0, 0, 5, 0});                 // marker 5
	append(entry, {7, 0, 0, 0});                       // end of repeat
	append(entry, {0});
	TumbryEngine &e = sceneWithSounds({entry}, false);
	// The ten samples are the three sound bytes, two silent 0x80s, the continuation 40 twice
	// because of the repeat, and three more 0x80s after the entry ends.
	const Bytes out = pcm(e, 0, 10);
	EXPECT_EQ(out, (Bytes{10, 20, 30, 0x80, 0x80, 40, 40, 0x80, 0x80, 0x80}));
	EXPECT_EQ(e._soundTimeConstant, 0xA5); // 11111 Hz snaps to 11025 Hz, and its time constant with it
	EXPECT_EQ(TumbryEngine::snapRate(1000000 / (256 - 0xA6), nullptr), 11025);
	EXPECT_EQ(TumbryEngine::snapRate(22222, nullptr), 22050);
	ASSERT_EQ(e._soundCues.size(), 3u); // two markers, then the end
	EXPECT_EQ(e._soundCues[0].code, 5);
	// The marker lands at sample 6, after 10 20 30, the two silent samples and the first 40.
	EXPECT_EQ(e._soundCues[0].samplePos, 6u);
	EXPECT_EQ(e._soundCues[2].code, 0);
	EXPECT_TRUE(e._soundFinished);
}

TEST_F(Sound, EntriesAreCheckedAgainstTheTableAndTheFile) {
	TumbryEngine &e = sceneWithSounds({Bytes{0}}, false);
	// Entry 1 lies past the one-entry table, so opening it returns 0 and raises the error flag.
	EXPECT_EQ(e.soundOpenEntry(1), 0);
	EXPECT_TRUE(e._soundError);
	// Loading the missing entry 7 fails while entry 0 loads. Playing the missing entry 3 leaves
	// the status at 0.
	EXPECT_FALSE(e.soundLoadEntry(7));
	EXPECT_TRUE(e.soundLoadEntry(0));
	e.soundPlayEntry(3);
	EXPECT_EQ(e._soundStatus, 0);
}

/** Writes bits least significant first, as the coded stream stores them. */
struct BitWriter {
	Bytes bytes;
	uint32 bit = 0;
	// bit keeps its position across calls, so consecutive puts pack back to back. A new zero byte
	// is appended only when the position enters it.
	BitWriter &put(uint32 value, uint32 width) {
		for (uint32 i = 0; i < width; i++, bit++) {
			if (bit / 8 >= bytes.size())
				bytes.push_back(0);
			if (value & (1u << i))
				bytes[bit / 8] |= (uint8)(1 << (bit % 8));
		}
		return *this;
	}
};

TEST_F(Sound, CodedBlocksPredictFromTheHistory) {
	BitWriter bits;
	bits.put(1, 2).put(4, 20);        // sound data, 4 samples
	bits.put(100, 8);                 // the first sample, raw
	bits.put(0, 1).put(0, 1);         // group header: keep k = 4 and d = 1
	bits.put(9, 4);                   // 100 + 9 - 8 = 101
	bits.put(0, 4).put(200, 8);       // code 0: a raw sample
	bits.put(7, 4);                   // 200 + 7 - 8 = 199
	bits.put(0, 2).put(0, 2);         // end of data
	// Before the coded bits the entry holds four zero bytes and the time constant 0xA5; four more
	// zero bytes follow the bits.
	Bytes entry = {0, 0, 0, 0, 0xA5};
	append(entry, bits.bytes);
	entry.resize(entry.size() + 4, 0);
	TumbryEngine &e = sceneWithSounds({entry}, true);
	ASSERT_TRUE(e._vocCoded);
	// The two samples past the four decoded ones come back as silence, 0x80.
	const Bytes out = pcm(e, 0, 6);
	EXPECT_EQ(out, (Bytes{100, 101, 200, 199, 0x80, 0x80}));
}

TEST_F(Sound, CodedGroupHeadersChangeWidthAndDistance) {
	BitWriter bits;
	bits.put(1, 2).put(3, 20);
	bits.put(50, 8);
	bits.put(1, 1).put(0, 3);         // k = 0: a raw group, no distance field
	bits.put(60, 8).put(70, 8);
	bits.put(0, 2).put(0, 2);
	Bytes entry = {0, 0, 0, 0, 0xA5};
	append(entry, bits.bytes);
	entry.resize(entry.size() + 4, 0);
	TumbryEngine &e = sceneWithSounds({entry}, true);
	// 50 is the first raw sample; 60 and 70 follow as whole bytes of the raw group.
	EXPECT_EQ(pcm(e, 0, 3), (Bytes{50, 60, 70}));
}

TEST_F(Sound, CuesSetKeyBitsThroughTheQueue) {
	TumbryEngine &e = sceneWithSounds({Bytes{0}}, false);
	// Making head equal tail empties the ring.
	e._vocQueueHead = e._vocQueueTail = 0;
	// A cue whose words name key bits 20 and 21.
	e._scriptDataWindow.clear();
	ASSERT_TRUE(e.vocQueuePush(0, 12, 0));
	// A push of 12 records ten key bits in its slot; the test overwrites them further down.
	EXPECT_EQ(e.vocQueueSlot(0).keyBitCount, 10);
	// Fourteen more pushes are accepted, and the one after them is refused.
	for (int i = 0; i < 14; i++)
		EXPECT_TRUE(e.vocQueuePush(0, 0, 0));
	EXPECT_FALSE(e.vocQueuePush(0, 0, 0)); // 15 queued: full
	// Slot 0 is rewritten to name only bits 20 and 21 before the queue plays.
	e.vocQueueSlot(0).keyBitCount = 2;
	e.vocQueueSlot(0).keyBits[0] = 20;
	e.vocQueueSlot(0).keyBits[1] = 21;
	// Playing sets the cue's key bits. Bit 2 set and bit 1 clear match the state the cue-queue
	// test below reaches when its cue ends.
	e.vocQueuePlayAll();
	EXPECT_TRUE(e.keyBitTest(20));
	EXPECT_TRUE(e.keyBitTest(21));
	EXPECT_TRUE(e.keyBitTest(2));
	EXPECT_FALSE(e.keyBitTest(1));
}

// ---- the music driver ----

class Music : public ::testing::Test {
protected:
	// Every MIDI message the driver sends, packed as status | data1 << 8 | data2 << 16.
	std::vector<uint32> log;
	MidiPlyrDriver driver{MidiPlyrDriver::kDriverVersion0};

	// Starts the driver on a recording device with the given flags; the first test shows nothing
	// is sent before the first timer callback.
	void start(uint16 flags = 0) {
		ASSERT_TRUE(driver.musicStartWith(new RecordingMidi(&log), flags, false));
	}
	// Each timeCallback is one driver tick.
	void ticks(int n) {
		for (int i = 0; i < n; i++)
			driver.timeCallback();
	}
};

TEST_F(Music, TheFirstTickSendsEveryChannelVolumeChannelZeroLast) {
	start();
	EXPECT_TRUE(log.empty());
	ticks(1);
	ASSERT_EQ(log.size(), 16u);
	// Controller 7, channel volume, goes out at 100 on all sixteen channels, channel 15 first and
	// channel 0 last.
	EXPECT_EQ(log.back(), 0xB0u | (7 << 8) | (100 << 16));
	EXPECT_EQ(log.front(), 0xBFu | (7 << 8) | (100 << 16));
}

TEST_F(Music, TheExampleSongPlaysItsNoteAndEnds) {
	start();
	ticks(1);
	log.clear();
	// After six header bytes come delta-timed events: a note-on for key 0x3C, a delta of 0x60, its
	// note-off, and the end-of-track meta event FF 2F 00.
	const Bytes song = {0x00, 0x00, 0xE8, 0x03, 0x0D, 0x00, 0x00, 0x90, 0x3C, 0x64, 0x60,
	                    0x80, 0x3C, 0x40, 0x00, 0xFF, 0x2F, 0x00, 0x00};
	driver.musicPlaySong(song.data(), (uint32)song.size(), 0);
	// Events at delta 0 are sent inside musicPlaySong itself, so the note-on is logged before any
	// tick.
	ASSERT_EQ(log.size(), 1u);
	EXPECT_EQ(log[0], 0x90u | (0x3C << 8) | (0x64 << 16));
	EXPECT_TRUE(driver.musicIsSongPlaying(0));
	// The note still sounds after nine ticks and stops on the tenth. That tick also ends the song
	// and frees output channel 0.
	ticks(9);
	EXPECT_EQ(driver.activeNoteCount(), 1);
	ticks(1);
	EXPECT_EQ(driver.activeNoteCount(), 0);
	EXPECT_FALSE(driver.musicIsSongPlaying(0));
	EXPECT_FALSE(driver.outputChannel(0).inUse);
	bool noteOff = false;
	// Looks anywhere in the log for the note-off of key 0x3C with velocity 0x40.
	for (uint32 m : log)
		noteOff = noteOff || m == (0x80u | (0x3C << 8) | (0x40 << 16));
	EXPECT_TRUE(noteOff);
}

TEST_F(Music, VolumesAreScaledQueuedAndClamped) {
	start();
	ticks(1);
	// After its note, this song sets controller 10 to 3 on channel 0.
	const Bytes song = {0, 0, 0xE8, 3, 0x10, 0, 0, 0x90, 0x3C, 0x64, 0x60, 0xB0, 10, 3, 0x60};
	driver.musicPlaySong(song.data(), (uint32)song.size(), 1);
	log.clear();
	// Volume changes wait for the next tick, and only the last one is sent. A request of 200
	// percent is clamped to 127.
	driver.musicSetVolume(100, 1);
	driver.musicSetVolume(200, 1); // beyond 100 percent: still a MIDI byte
	EXPECT_TRUE(log.empty());
	ticks(1);
	ASSERT_EQ(log.size(), 2u); // song channel 0 and the percussion channel, the later value only
	// Masking with 0xFFFFF0 drops the channel number, so both messages compare as controller 7 at
	// 127.
	for (uint32 message : log)
		EXPECT_EQ(message & 0xFFFFF0, 0xB0u | (7u << 8) | (127u << 16));
	ticks(10);
	// The controller event is read as marker 3. Reading clears it, so the second read gives 0.
	EXPECT_EQ(driver.musicGetClearMarker(1), 3);
	EXPECT_EQ(driver.musicGetClearMarker(1), 0);
}

TEST_F(Music, ALoopingSongOfZeroDeltasDoesNotHangTheTick) {
	MidiPlyrDriver looping(MidiPlyrDriver::kDriverVersion1);
	ASSERT_TRUE(looping.musicStartWith(new RecordingMidi(&log), 0, false));
	// Every event, including the end of track, sits at delta 0, so the looped song takes no time
	// per pass. One tick must still return with the song playing.
	const Bytes song = {0, 0, 0xE8, 3, 8, 0, 0x00, 0xFF, 0x2F, 0x00, 0x00, 0xC0, 1, 0x00};
	looping.musicPlaySong(song.data(), (uint32)song.size(), 0);
	looping.musicSetLoop(1, 0);
	looping.timeCallback();
	EXPECT_TRUE(looping.musicIsSongPlaying(0));
}

TEST_F(Music, QuarterNoteTempoEventsUseTheDivision) {
	start(1);
	// The division is 96. The tempo meta event FF 51 03 sets 0x07A120, which is 500000
	// microseconds per quarter note, and 500000 / 96 truncates to the expected 5208.
	const Bytes song = {0, 0, 96, 0, 20, 0, 0, 0xFF, 0x51, 3, 0x07, 0xA1, 0x20, 0x60, 0x90, 60, 1, 0};
	driver.musicPlaySong(song.data(), (uint32)song.size(), 0);
	EXPECT_EQ(driver.songSlot(0).tempo, 5208);
	EXPECT_EQ(driver.songSlot(0).nextEventTime, 4999u);
}

TEST_F(Music, TheToyReaderSeesHeldButtonsWithinTwoScans) {
	MidiPlyrDriver toy(MidiPlyrDriver::kDriverVersion1);
	ASSERT_TRUE(toy.musicStartWith(new RecordingMidi(&log), 0, false));
	toy.tumbryboardStartReading(0x6D96DB, 0x378);
	toy.tumbryboardSetHostButtons(0x123456);
	// Within eighteen callbacks the host buttons 0x123456 read back unchanged; stopping the reader
	// clears them to 0.
	for (int i = 0; i < 18; i++)
		toy.timeCallback();
	EXPECT_EQ(toy.tumbryboardGetButtons(), 0x123456u);
	toy.tumbryboardStopReading();
	EXPECT_EQ(toy.tumbryboardGetButtons(), 0u);
}

// ---- engine-side music ----

TEST_F(Media, TimeScaleAndTimedKeyBits) {
	TumbryEngine &e = makeEngine();
	e.keyBitAllocate(64);
	e.midiInitInstance();
	e.midiSetTimeScale(512);
	e.midiSetTimeScale(512);
	EXPECT_EQ(e._timeScale, 256);
	e.midiSetTimeScale(100);
	EXPECT_EQ(e._timeScale, 100);
	e.midiSetTimeScale(0);
	EXPECT_EQ(e._timeScale, 1024);

	// The event queue holds 32 entries, so the 33rd push is dropped. Removing track 40 removes all
	// of its events.
	for (int i = 0; i < 33; i++)
		e.midiAddEvent(40, 5);
	EXPECT_EQ(e._midiEventQueue.count, 32);
	e.midiRemoveTrack(40);
	EXPECT_EQ(e._midiEventQueue.count, 0);
	// Event 41 is due at time 2, and track entry 42 is due one step after the track clock. Firing
	// each queue at its due time sets its key bit.
	e.midiAddEvent(41, 2);
	e.midiAddTrack(42, 1);
	e._midiTrackQueue.now += 1;
	e.midiFireDue(e._midiTrackQueue, e._midiTrackQueue.now);
	EXPECT_TRUE(e.keyBitTest(42));
	e.midiFireDue(e._midiEventQueue, 2);
	EXPECT_TRUE(e.keyBitTest(41));
}

TEST_F(Media, RampsArriveWhenTheirTimeRunsOut) {
	// Each call moves step / remaining of the distance still to cover and lowers remaining by
	// step. 25600 × 5 / 50 = 2560 takes 100 × 256 to 90 × 256, then 23040 × 5 / 45 = 2560 again.
	// So ten calls end at 0 as remaining reaches 0.
	int16 remaining = 50;
	int16 value = 100 * 256;
	std::vector<int16> steps;
	for (int i = 0; i < 10; i++) {
		value = TumbryEngine::midiApproachTarget(value, 0, remaining, 5);
		steps.push_back(value);
	}
	EXPECT_EQ(steps[0], 90 * 256);
	EXPECT_EQ(steps[1], 80 * 256);
	EXPECT_EQ(steps[9], 0);
	remaining = 10;
	// From 0 toward 25600, with 10 remaining and a step of 2: 25600 × 2 / 10 = 5120, and remaining
	// drops to 8.
	EXPECT_EQ(TumbryEngine::midiApproachTarget(0, 25600, remaining, 2), 5120);
	EXPECT_EQ(remaining, 8);
}

} // namespace

namespace {

class CueQueue : public HostFixture {};

TEST_F(CueQueue, MarkersOfThePlayingCueBecomeKeyBits) {
	TumbryEngine &e = makeEngine();
	e.keyBitAllocate(128);
	// One cue sits in the ring at slot 0, zeroed and naming key bits 90 and 91.
	e._vocQueueHead = 0;
	e._vocQueueTail = 1;
	TumbryEngine::VocQueueEntry &cue = e.vocQueueSlot(0);
	memset(&cue, 0, sizeof(cue));
	cue.state = 0; // started
	cue.keyBitCount = 2;
	cue.keyBits[0] = 90;
	cue.keyBits[1] = 91;
	struct Step {
		uint16 status;
		std::vector<uint16> set, clear;
	};
	// Each step sets the status the sound reports and runs one scene tick. Markers 1 and 2 swap
	// bits 3 and 4, a repeated marker changes nothing, and marker 3 selects index 1 of the cue's
	// key bits.
	const Step steps[] = {
	    {1, {3}, {4}},        // marker 1
	    {1, {3}, {4}},        // the same marker again changes nothing
	    {2, {4}, {3}},        // marker 2
	    {3, {91}, {}},        // marker 3 names the cue's second key bit
	    {4, {}, {}},          // beyond the cue's key bits: nothing
	    {0, {90, 2, 3}, {1, 4}}, // the end: the queue is idle
	};
	for (const Step &step : steps) {
		e._soundStatus = step.status;
		e.sceneTickEvent();
		for (uint16 bit : step.set)
			EXPECT_TRUE(e.keyBitTest(bit)) << "status " << step.status << " bit " << bit;
		for (uint16 bit : step.clear)
			EXPECT_FALSE(e.keyBitTest(bit)) << "status " << step.status << " bit " << bit;
	}
	// Ending the cue removes it from the ring, so head catches up with tail.
	EXPECT_EQ(e._vocQueueHead, e._vocQueueTail);
}

} // namespace
