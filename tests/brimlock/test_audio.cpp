// Sound, lip-sync and MIDI resources, the MIDI player, and the sound and music slots.

#include "fixtures.h"

#include "audio/midichannel.h"
#include "audio/mididrv.h"
#include "audio/mixer.h"
#include "common/config-manager.h"
#include "support/warning_capture.h"

#include "sound/audio_slots.h"
#include "sound/midi_player.h"
#include "sound/sound_resources.h"

#include <gtest/gtest.h>

#include <memory>

using namespace BrimlockTest;

namespace {

/** An HMP file of track 0 and the given tracks (each its events, with its own header built). */
Bytes buildHmp(const std::vector<Bytes> &tracks, uint32_t trackCount = 0) {
	// Layout: the magic at offset 0 and the track count at 0x30, which by default is the given
	// tracks plus track 0. Track 0 sits at 0x300 with a delta, a note-on and end of track, 8 bytes
	// in all. Each later track gets a 12-byte header of number, total length including the header,
	// and zero.
	Writer w;
	w.str("HMIMIDIP");
	w.bytes.resize(0x30);
	w.u32(trackCount ? trackCount : (uint32_t)tracks.size() + 1);
	w.bytes.resize(0x300);
	w.raw({0x00, 0x90, 0x3C, 0x40, 0x00, 0xFF, 0x2F, 0x00});
	for (size_t i = 0; i < tracks.size(); i++)
		w.u32((uint32_t)i + 1).u32(12 + (uint32_t)tracks[i].size()).u32(0).raw(tracks[i]);
	return w.bytes;
}

// An empty result means the converter rejected the file.
Bytes convert(const Bytes &hmp) {
	Common::Array<byte> smf;
	Brimlock::convertHMPtoSMF(hmp.data(), (uint32)hmp.size(), smf);
	return Bytes(smf.begin(), smf.end());
}

// The deltas carry their low 7 bits first, and a set high bit marks the last byte. 0x85 is 5; 0x01
// 0x82 is 1 + 2 x 128 = 257; 0x80 is 0.
const Bytes kTrack1 = {0x85, 0x90, 0x3C, 0x40,                   // delta 5, note on
                       0x01, 0x82, 0x90, 0x3E, 0x40,             // delta 257, same status
                       0x80, 0xFF, 0x01, 0x02, 'h', 'i',         // a text meta event
                       0x80, 0x90, 0x40, 0x40,                   // the status comes back after it
                       0x80, 0xC0, 0x05,                         // program change: one data byte
                       0x80, 0xFF, 0x2F, 0x00};
const Bytes kTrack2 = {0x80, 0xB1, 0x07, 0x64}; // ends at its length without an end of track

} // namespace

TEST(BrimlockHmp, ConvertsToAFormatOneSmf) {
	// The header gives format 1, three tracks and division 0xC0: a tempo track holding a set-tempo
	// event and end of track, then the two given tracks. HMP track 0's note does not appear. Track
	// 1 writes 257 high byte first as 0x82 0x01. It drops the repeated 0x90 and writes it again
	// after the meta event, for 25 bytes. Track 2 is copied with no end of track added.
	const Bytes expected = {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 1, 0, 3, 0, 0xC0,
	                        'M', 'T', 'r', 'k', 0, 0, 0, 0x0B, 0x00, 0xFF, 0x51, 0x03, 0x18, 0x80, 0x00, 0x00, 0xFF, 0x2F, 0x00,
	                        'M', 'T', 'r', 'k', 0, 0, 0, 25,
	                        0x05, 0x90, 0x3C, 0x40, 0x82, 0x01, 0x3E, 0x40, 0x00, 0xFF, 0x01, 0x02, 'h', 'i',
	                        0x00, 0x90, 0x40, 0x40, 0x00, 0xC0, 0x05, 0x00, 0xFF, 0x2F, 0x00,
	                        'M', 'T', 'r', 'k', 0, 0, 0, 4, 0x00, 0xB1, 0x07, 0x64};
	EXPECT_EQ(convert(buildHmp({kTrack1, kTrack2})), expected);

	// With no tracks besides 0, the output is the 14-byte header plus a 19-byte tempo track (8
	// header bytes and 11 event bytes). Byte 11 is the track count, 1.
	const Bytes onlyTempo = convert(buildHmp({}));
	ASSERT_EQ(onlyTempo.size(), 14u + 19u);
	EXPECT_EQ(onlyTempo[11], 1);
}

TEST(BrimlockHmp, DamagedFilesWarnAndLeaveNothing) {
	Bytes badMagic = buildHmp({kTrack1});
	badMagic[0] = 'X';
	Bytes badNumber = buildHmp({kTrack1});
	// 0x308 is the first track's number field: 0x300 plus the 8 bytes of track 0. Its length field
	// follows at 0x30C.
	badNumber[0x308] = 7;
	Bytes noEnd = buildHmp({});
	// The file is cut at 0x305, inside track 0 and before its end-of-track event.
	noEnd.resize(0x305);
	Bytes shortLength = buildHmp({kTrack1});
	// A length of 11 is smaller than the 12-byte track header, while 200 reaches past the end of
	// the file.
	shortLength[0x30C] = 11;
	Bytes pastEnd = buildHmp({kTrack1});
	pastEnd[0x30C] = 200;
	struct Case {
		const char *name;
		Bytes hmp;
		const char *warning;
	} cases[] = {
	    {"header", badMagic, "convertHMPtoSMF: Invalid HMP header"},
	    {"track number", badNumber, "convertHMPtoSMF: Invalid HMP track number"},
	    {"sysex", buildHmp({{0x80, 0xF0, 0x01, 0xF7}}), "convertHMPtoSMF: Invalid HMP command F0"},
	    {"end of track with data", buildHmp({{0x80, 0xFF, 0x2F, 0x01, 0x00}}),
	     "convertHMPtoSMF: End of track with non-zero size"},
	    {"end of track early", buildHmp({{0x80, 0xFF, 0x2F, 0x00, 0x80, 0xC0, 0x01}}),
	     "convertHMPtoSMF: Invalid track length"},
	    {"no tracks", buildHmp({}, 0xFFFFFFFF), "convertHMPtoSMF: Invalid HMP track count"},
	    {"zero tracks", [] { Bytes b = buildHmp({}); b[0x30] = 0; return b; }(), "convertHMPtoSMF: Invalid HMP track count"},
	    {"no end of track 0", noEnd, "convertHMPtoSMF: No end of track 0"},
	    {"length under 12", shortLength, "convertHMPtoSMF: Invalid track length"},
	    {"length past the data", pastEnd, "convertHMPtoSMF: Invalid track length"},
	    {"delta over 4 bytes", buildHmp({{0x01, 0x01, 0x01, 0x01, 0x81, 0xC0, 0x01}}),
	     "convertHMPtoSMF: Delta time longer than 4 bytes"},
	    {"data runs out", buildHmp({{0x80, 0x90, 0x3C}}), "convertHMPtoSMF: Track data ends inside an event"},
	    {"more tracks than data", [] { Bytes b = buildHmp({kTrack1}); b[0x30] = 9; return b; }(),
	     "convertHMPtoSMF: Track data ends inside a track header"},
	};
	// Each damaged file must produce an empty result and log its own warning.
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		TestSupport::WarningCapture warnings;
		EXPECT_TRUE(convert(c.hmp).empty());
		EXPECT_TRUE(warnings.has(c.warning)) << warnings.all();
	}
}

TEST(BrimlockSoundResources, LengthsAndLipSyncChannels) {
	Brimlock::SoundResource sound;
	const Bytes wav = buildWav(22050 - 44);
	// A sound resource keeps the whole file in _data, header included.
	loadResource(sound, wav);
	EXPECT_EQ(sound._lengthInTicks, 199);
	EXPECT_EQ(sound._data.size(), wav.size());

	Writer lip;
	// The declared size is the wav plus 4. It therefore covers the following u32, which is also
	// read as the time scale 3.
	lip.str("speech").u8(0).u32((uint32_t)wav.size() + 4).raw(wav).u32(3);
	lip.u32(8);                                                   // two channels
	lip.u32(4).u8(1).u16(0xFFFF).u16(0).u8(2).u8(10).u8(3).u8(20); // two items, no parent
	lip.u32(0).u8(0).u16(0).u16(5);                               // no items, parent 0
	Brimlock::LipSyncSoundResource speech;
	loadResource(speech, lip.bytes);
	EXPECT_EQ(speech._data.size(), wav.size() + 4);
	EXPECT_EQ(speech._timeScale, 3u);
	ASSERT_EQ(speech._channels.size(), 2u);
	EXPECT_TRUE(speech._channels[0].flag);
	EXPECT_EQ(speech._channels[0].parentChannel, -1);
	ASSERT_EQ(speech._channels[0].items.size(), 2u);
	EXPECT_EQ(speech._channels[0].items[1].duration, 20);
	EXPECT_EQ(speech._channels[1].parentFrameMultiplier, 5);
	EXPECT_TRUE(speech._channels[1].items.empty());

	// Counts larger than the entry are cut to it.
	TestSupport::WarningCapture warnings;
	Writer damaged;
	// The declared sizes and counts here run far past the few bytes the entry holds.
	damaged.str("x").u8(0).u32(0xFFFFFF).u32(3).u32(400).u32(1000).u8(0).u16(0).u16(0);
	Brimlock::LipSyncSoundResource cut;
	loadResource(cut, damaged.bytes);
	EXPECT_LE(cut._data.size(), damaged.bytes.size());
	EXPECT_TRUE(warnings.saw("runs past the resource"));
}

// ---- the MIDI player ----

namespace {

struct SentMessages {
	std::vector<uint32_t> messages;
};

class RecordingChannel : public MidiChannel {
public:
	RecordingChannel(SentMessages &log, byte number) : MidiChannel(nullptr, number), _log(log) {}
	// The low nibble of the message is replaced with this channel's number, so the log shows which
	// driver channel carried it.
	void send(uint32 b) override { _log.messages.push_back((b & 0xFFFFFFF0) | getNumber()); }

private:
	SentMessages &_log;
};

class RecordingDriver : public MidiDriver {
public:
	explicit RecordingDriver(SentMessages &log) : _log(log) {}
	~RecordingDriver() override {
		for (RecordingChannel *c : _channels)
			delete c;
	}
	int open() override { return 0; }
	bool isOpen() const override { return true; }
	void close() override {}
	void send(uint32 b) override { _log.messages.push_back(b); }
	void setTimerCallback(void *, Common::TimerManager::TimerProc) override {}
	uint32 getBaseTempo() override { return 10000; }
	// Driver channels are numbered in allocation order. Percussion always gets number 9.
	MidiChannel *allocateChannel() override { return make((byte)_channels.size()); }
	MidiChannel *getPercussionChannel() override { return make(9); }

private:
	SentMessages &_log;
	std::vector<RecordingChannel *> _channels;
	MidiChannel *make(byte number) {
		_channels.push_back(new RecordingChannel(_log, number));
		return _channels.back();
	}
};

} // namespace

TEST(BrimlockMidiPlayer, VolumesProgramsAndChannels) {
	ConfMan.set("music_volume", "192");
	SentMessages log;
	Brimlock::MidiPlayer player(nullptr, new RecordingDriver(log));
	player._isGM = true;
	// 50 percent of music_volume 192 gives a master volume of 96.
	player.setVolume(50);
	EXPECT_EQ(player.getMasterVolume(), 96);

	player.send(0x7BB3);                   // all notes off on a channel that never played
	EXPECT_TRUE(log.messages.empty());
	player.send(0x7F07B3);                 // volume 127 on channel 3
	ASSERT_EQ(log.messages.size(), 1u);
	EXPECT_EQ(log.messages[0], 0x2F07B0u); // 127 x 96 / 255 = 47, on the first driver channel
	player.send(0x05C3);                   // GM: program changes pass unchanged
	EXPECT_EQ(log.messages.back(), 0x05C0u);
	player.send(0x403C99);                 // percussion uses the driver's channel 9
	EXPECT_EQ(log.messages.back(), 0x403C99u);

	// Muting sends every used channel's volume scaled to 0; restoring brings it back.
	ConfMan.set("mute", "true");
	// syncVolume reads mute from the config again. While muted, the last message is controller 7
	// with value 0.
	player.syncVolume();
	EXPECT_EQ(player.getMasterVolume(), 0);
	EXPECT_EQ(log.messages.back() & 0xFFFF00, 0x000700u);
	ConfMan.set("mute", "false");
	player.syncVolume();
	EXPECT_EQ(player.getMasterVolume(), 96);

	// A piece without data is not handed to the parser.
	Brimlock::MidiResource empty;
	player.playMusic(&empty, 250, true);
	EXPECT_FALSE(player.isPlaying());
	Brimlock::MidiResource piece;
	loadResource(piece, buildHmp({kTrack1}));
	// A negative volume still plays, at master volume 0.
	player.playMusic(&piece, -5, true);
	EXPECT_TRUE(player.isPlaying());
	EXPECT_EQ(player.getMasterVolume(), 0);
	// The config is cleared so music_volume and mute do not leak into later tests.
	ConfMan.clear();
}

// ---- sound and music slots ----

namespace {

class SlotFixture : public ::testing::Test {
protected:
	void SetUp() override {
		// SMP02 holds a long sound and a short one. MUS02 slot 3 is the MIDI piece, and WUS02 slot
		// 3 is a wav under the same slot.
		loader.add("SMP02", 0, 12, buildWav(2000));
		loader.add("SMP02", 1, 12, buildWav(50));
		loader.add("MUS02", 3, 13, buildHmp({kTrack1}));
		loader.add("WUS02", 3, 12, buildWav(4000));
		ConfMan.set("music_volume", "255");
	}
	void TearDown() override { ConfMan.clear(); }

	/** Pulls `frames` output frames through the mixer. */
	void mix(uint frames) {
		// The buffer holds two int16 values per frame.
		std::vector<int16> buffer(frames * 2);
		mixer.mixCallback(buffer.data(), frames);
	}

	MemoryLoader loader;
	Brimlock::ResourceManager cache{&loader};
	Audio::Mixer mixer{11025};
};

} // namespace

TEST_F(SlotFixture, SoundVolumesLoopsAndSuspension) {
	Brimlock::SoundSlotTable sounds(&cache, &mixer);
	const int16 a = sounds.loadSound("SMP02", 0, false);
	const int16 b = sounds.loadSound("SMP02", 1, true);
	EXPECT_EQ(a, 0);
	EXPECT_EQ(b, 1);
	// The first free slot is taken, and its cache entry is shared with slot 0.
	EXPECT_EQ(sounds.loadSound("SMP02", 0, false), 2); // the same sound in a second slot shares the entry
	EXPECT_EQ(cache.getRefCount(sounds.slot(0).cacheSlot), 2);

	struct Case {
		uint32 percent;
		byte mixerVolume;
	} volumes[] = {{40, 102}, {50, 127}, {99, 252}, {100, 255}, {150, 255}, {0, 0}};
	for (const Case &c : volumes) {
		sounds.setSoundVolume(a, c.percent);
		sounds.playSound(a);
		EXPECT_EQ(mixer.getChannelVolume(sounds.slot(a).soundHandle), c.mixerVolume) << c.percent;
	}

	// Only endless loops come back after a suspension.
	sounds.playLoopingSound(a, 0);
	sounds.playLoopingSound(b, 3);
	EXPECT_TRUE(sounds.slot(a).endlessLoop);
	EXPECT_FALSE(sounds.slot(b).endlessLoop);
	sounds.suspendSounds();
	EXPECT_FALSE(sounds.isSoundPlaying(a));
	sounds.resumeSounds();
	EXPECT_TRUE(sounds.isSoundPlaying(a));
	EXPECT_FALSE(sounds.isSoundPlaying(b));

	// A one-shot sound ends by itself.
	sounds.playSound(b);
	// 2000 frames outlast the 50-sample sound.
	mix(2000);
	EXPECT_FALSE(sounds.isSoundPlaying(b));

	// Empty slots and indices outside the table do nothing.
	for (int16 index : {-1, 3, 25, 400}) {
		sounds.playSound(index);
		sounds.setSoundVolume(index, 50);
		sounds.stopSound(index);
		sounds.unloadSound(index);
		EXPECT_FALSE(sounds.isSoundPlaying(index));
	}

	int16 unloaded = -1;
	// The callback receives the index of the slot being unloaded.
	sounds._onUnloadSound = [&](int16 slot) { unloaded = slot; };
	sounds.unloadSound(a);
	EXPECT_EQ(unloaded, a);
	// A non-forced unload keeps slot 1, which was loaded with true, and frees slot 2.
	sounds.unloadSounds(false);
	EXPECT_EQ(sounds.slot(1).cacheSlot >= 0, true); // kept
	EXPECT_LT(sounds.slot(2).cacheSlot, 0);
	// Slot 1 is still held, so these 24 loads fill the other 24 slots and the next load is fatal.
	for (int i = 0; i < 24; i++)
		sounds.loadSound("SMP02", 0, false);
	EXPECT_THROW(sounds.loadSound("SMP02", 0, false), Common::FatalError);
	sounds.unloadSounds(true);
}

TEST_F(SlotFixture, MusicKindsVolumesAndSwitching) {
	bool digital = false;
	SentMessages log;
	Brimlock::MidiPlayer player(nullptr, new RecordingDriver(log));
	Brimlock::MusicSlotTable music(&cache, &mixer, &player, digital);

	EXPECT_EQ(music.loadMusic("MUS02", 3, true), 0);
	// 40 percent of music_volume 255 gives master volume 102, the same value the mixer gets after
	// switching.
	music.setMusicVolume(0, 40);
	music.playMusic(0, true, 0);
	EXPECT_TRUE(player.isPlaying());
	EXPECT_EQ(player.getMasterVolume(), 102);
	EXPECT_TRUE(music.isMusicPlaying(0));

	// Switching keeps the slot, the volume and the loop; the digital piece comes from the "W" pak.
	music.switchMusicType(true);
	EXPECT_TRUE(digital);
	EXPECT_FALSE(player.isPlaying());
	EXPECT_TRUE(music.slot(0).digital);
	EXPECT_EQ(cache.getPakName(music.slot(0).cacheSlot), "WUS02");
	EXPECT_TRUE(music.isMusicPlaying(0));
	EXPECT_EQ(mixer.getChannelVolume(music.slot(0).soundHandle), 102);
	EXPECT_TRUE(music.slot(0).loop);

	struct Case {
		uint32 percent;
		byte mixerVolume;
	} volumes[] = {{150, 255}, {50, 127}, {99, 252}};
	// Music volume follows the same scale as sound volume: 150 is capped at 255, 50 gives 127 and
	// 99 gives 252.
	for (const Case &c : volumes) {
		music.setMusicVolume(0, c.percent);
		EXPECT_EQ(mixer.getChannelVolume(music.slot(0).soundHandle), c.mixerVolume);
	}

	// A piece in slot 1 (as a restored game leaves it) is switched in its own slot.
	music.slot(1) = music.slot(0);
	// The copy would share slot 0's cache entry. Slot 1 therefore takes its own reference to the
	// digital piece before switching back.
	music.slot(1).cacheSlot = cache.load<Brimlock::SoundResource>("WUS02", 3, 12);
	music.switchMusicType(false);
	EXPECT_FALSE(music.slot(0).digital);
	EXPECT_FALSE(music.slot(1).digital);
	EXPECT_GE(music.slot(1).cacheSlot, 0);

	music.suspendMusics();
	EXPECT_FALSE(player.isPlaying());
	music.resumeMusics();
	EXPECT_TRUE(player.isPlaying());

	// None of these indices holds a piece, so nothing plays and setting the volume has no effect.
	for (int16 index : {-1, 3, 2}) {
		music.playMusic(index, true, 0);
		music.setMusicVolume(index, 10);
		EXPECT_FALSE(music.isMusicPlaying(index));
	}
	// A non-forced unload keeps slot 0, which was loaded with true. A forced unload clears it.
	music.unloadMusics(false);
	EXPECT_GE(music.slot(0).cacheSlot, 0);
	music.unloadMusics(true);
	EXPECT_LT(music.slot(0).cacheSlot, 0);
}

TEST_F(SlotFixture, DigitalMusicPlaysItsLoopCount) {
	bool digital = true;
	Brimlock::MusicSlotTable music(&cache, &mixer, nullptr, digital);
	// Because digital is true, the piece is loaded from WUS02, whose 4000 samples set the timings
	// below.
	music.loadMusic("MUS02", 3, false);
	// 4000 samples at the mixer's rate: three plays outlast two lengths, one play does not.
	music.playMusic(0, true, 2);
	// A loop count of 2 means three plays, 12000 frames, so the piece is still playing at 9000. By
	// 13000 it has stopped.
	mix(9000);
	EXPECT_TRUE(music.isMusicPlaying(0));
	mix(4000);
	EXPECT_FALSE(music.isMusicPlaying(0));
	// Without looping, the count is ignored and a single 4000-frame play ends within 4100 frames.
	music.playMusic(0, false, 5);
	mix(4100);
	EXPECT_FALSE(music.isMusicPlaying(0));
	// Looping with a count of 0 plays endlessly, still going after 40000 frames.
	music.playMusic(0, true, 0);
	mix(40000);
	EXPECT_TRUE(music.isMusicPlaying(0));
}
