// The song parser and the OPL2 driver, checked against the register shadow
// and the chip's writes: notes, voice allocation, rhythm mode, bends,
// instruments, looping and damaged songs.

#include "world_fixture.h"

using namespace Qorv2;
using namespace Qorv2Test;

namespace {

class Qorv2Music : public ::testing::Test {
protected:
	void SetUp() override {
		chip = new RecordingOpl();
		music.initWithChip(chip);
	}
	/** Starts `events` with `instruments` and runs `ticks` timer calls. */
	bool play(const Bytes &events, int ticks = 1, const Bytes &instruments = Bytes()) {
		const bool ok = music.playSongData(toArray(song(events, instruments)));
		for (int i = 0; i < ticks; i++)
			music.onTimer();
		return ok;
	}
	byte reg(int r) const { return music.registerShadow()[r]; }

	Music music;
	RecordingOpl *chip = nullptr;
};

TEST_F(Qorv2Music, FrequencyTable) {
	struct Case {
		byte note;
		uint16 word;
	} cases[] = {{0, 0x20AB}, {12, 0x2157}, {24, 0x2557}, {60, 0x3157}, {61, 0x316B},
	             {107, 0x3E87}, {108, 0x3EAE}, {114, 0x3FCA}, {127, 0x3FFF}};
	for (const Case &c : cases)
		EXPECT_EQ(noteFrequencyWord(c.note), c.word) << int(c.note);
}

TEST_F(Qorv2Music, SongHeadersAndEvents) {
	EXPECT_FALSE(music.playSongData(Common::Array<byte>(37, 0))) << "37 bytes";
	EXPECT_TRUE(music.songEnded());
	Bytes header(38, 0);
	header[8] = 37;
	EXPECT_TRUE(music.playSongData(toArray(header))) << "38 bytes, events at 37";
	header[8] = 38;
	EXPECT_FALSE(music.playSongData(toArray(header))) << "the event offset at the song's size";

	// Note on, running status, velocity 0 as a note off; the end comes 10 ticks later.
	ASSERT_TRUE(play({0, 0x90, 60, 0x7F, 0, 62, 0x40, 0, 0x90, 60, 0, 10, 0xFF}));
	EXPECT_EQ(reg(0xA0), noteFrequencyWord(60) & 0xFF);
	EXPECT_EQ(reg(0xB0), (noteFrequencyWord(60) >> 8) & 0xDF) << "voice 0 keyed off";
	EXPECT_EQ(reg(0xB1), (noteFrequencyWord(62) >> 8) | 0x20) << "voice 1 still sounds";
	EXPECT_FALSE(music.songEnded());
	for (int i = 0; i < 10; i++)
		music.onTimer();
	EXPECT_TRUE(music.songEnded()) << "the song wrapped to its start";
	EXPECT_TRUE(music.isSongPlaying());

	// No status before a data byte: the song ends at once, without looping.
	ASSERT_TRUE(play({0, 0x3C, 0x40}));
	EXPECT_TRUE(music.songEnded());

	// Aftertouch, pressure and the pitch wheel are consumed without effect; 0xF7 ends the song.
	ASSERT_TRUE(play({0, 0xA0, 1, 2, 0, 0xD0, 3, 0, 0xE0, 4, 5, 5, 0xF7}, 0));
	chip->writes.clear();
	for (int i = 0; i < 6; i++)
		music.onTimer();
	EXPECT_TRUE(chip->writes.empty());
	EXPECT_TRUE(music.songEnded());

	// A stream that runs off the song's end stops there.
	ASSERT_TRUE(play({0, 0x90, 60}, 3));
	EXPECT_TRUE(music.songEnded());
}

TEST_F(Qorv2Music, VoiceAllocation) {
	Bytes events;
	for (byte n = 0; n < 10; n++)
		events.insert(events.end(), {0, 0x90, (byte)(40 + n), 0x7F});
	events.push_back(100);
	events.push_back(0xFF);
	ASSERT_TRUE(play(events, 0));
	music.onTimer();
	for (uint v = 0; v < 9; v++)
		EXPECT_EQ(music.voiceAge(v), 0) << v;
	EXPECT_EQ(reg(0xA8), noteFrequencyWord(48) & 0xFF) << "the tenth note is dropped";

	// Free voices age up to 255 and stay there; the oldest free voice wins, the lowest on a tie.
	music.stopMusic();
	ASSERT_TRUE(play({100, 0xFF}, 0));
	for (byte v = 0; v < 9; v++)
		music.noteOn(0, (byte)(40 + v), 0x7F);
	music.noteOff(0, 41);
	music.noteOff(0, 42);
	for (int i = 0; i < 300; i++)
		music.noteOff(0, 99);
	music.noteOff(0, 40);
	music.noteOff(0, 99);
	ASSERT_EQ(music.voiceAge(0), 2);
	ASSERT_EQ(music.voiceAge(1), 255);
	ASSERT_EQ(music.voiceAge(2), 255);
	music.noteOn(0, 70, 0x7F);
	EXPECT_EQ(music.voiceAge(1), 0);
	EXPECT_EQ(music.voiceAge(0), 3);
	EXPECT_EQ(music.voiceAge(2), 255);

	// Re-striking a sounding note neither ages the others nor reloads the instrument.
	chip->writes.clear();
	music.noteOn(0, 70, 0x7F);
	EXPECT_EQ(music.voiceAge(0), 3);
	// Note 130 takes a voice but writes only levels.
	chip->writes.clear();
	music.noteOn(0, 130, 0x7F);
	for (const auto &w : chip->writes)
		EXPECT_FALSE(w.first >= 0xA0 && w.first < 0xA9) << std::hex << w.first;
}

TEST_F(Qorv2Music, InstrumentsLevelsAndVolume) {
	Bytes instruments(32, 0);
	for (int i = 0; i < 11; i++)
		instruments[16 + i] = (byte)(0x10 + i);
	instruments[16 + 2] = 0x40 | 20; // modulator level 20
	instruments[16 + 3] = 30;        // carrier level 30
	ASSERT_TRUE(play({0, 0xC0, 1, 0, 0x90, 60, 0x7F, 100, 0xFF}, 1, instruments));
	EXPECT_EQ(reg(0x20), 0x10);
	EXPECT_EQ(reg(0x23), 0x11);
	EXPECT_EQ(reg(0xC0), 0x1A);
	EXPECT_EQ(reg(0x43) & 0x3F, 30) << "carrier level at full velocity";
	EXPECT_EQ(reg(0x40) & 0x3F, 20);
	music.setVolume(70);
	EXPECT_EQ(music.attenuation(), 6);
	EXPECT_EQ(reg(0x43) & 0x3F, 30) << "a sounding note keeps its level";
	music.noteOn(1, 61, 1);
	// Channel 1 plays program 0 (levels 0) at velocity 1: k = 15, carrier 0 + 6 + 15 x 63 / 63.
	EXPECT_EQ(reg(0x44) & 0x3F, 21);
	music.stopMusic();
	EXPECT_EQ(reg(0x43), 0xFF) << "stopping silences every operator";
	EXPECT_EQ(reg(0xB0) & 0x20, 0);
}

TEST_F(Qorv2Music, RhythmModeAndBends) {
	ASSERT_TRUE(play({0, 0xB0, 0x67, 1, 100, 0xFF}));
	EXPECT_EQ(music.numVoices(), 6u);
	EXPECT_EQ(reg(0xBD), 0x20);
	music.noteOn(13, 50, 0x7F);
	EXPECT_EQ(reg(0xBD), 0x24);
	music.noteOff(13, 50);
	EXPECT_EQ(reg(0xBD), 0x20);
	for (byte n = 0; n < 7; n++)
		music.noteOn(0, (byte)(30 + n), 0x7F);
	EXPECT_EQ(reg(0xA6), 0) << "channels 0-10 use voices 0-5 only";

	music.controlChange(0, 0x67, 0);
	EXPECT_EQ(music.numVoices(), 9u);
	music.stopMusic();
	ASSERT_TRUE(play({0, 0x90, 60, 0x7F, 0, 0xB0, 0x68, 64, 100, 0xFF}));
	EXPECT_EQ(reg(0xA0) | reg(0xB0) << 8, 0x3161 | 0x2000);
	music.controlChange(0, 0x69, 0x80);
	const uint16 down = noteFrequencyWord(60) - (noteFrequencyWord(60) - noteFrequencyWord(59)) * 0x80 / 128;
	EXPECT_EQ(reg(0xA0) | reg(0xB0) << 8, down | 0x2000);
}

TEST_F(Qorv2Music, WithoutAChipNothingPlays) {
	Music silent;
	EXPECT_FALSE(silent.playSongData(toArray(song({0, 0xFF}))));
	silent.setVolume(20);
	EXPECT_EQ(silent.attenuation(), 0);
	EXPECT_TRUE(silent.songEnded());
}

} // namespace
