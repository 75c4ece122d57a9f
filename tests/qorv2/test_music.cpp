// The song parser and the OPL2 driver, checked against the register shadow
// and the chip's writes: notes, voice allocation, rhythm mode, bends,
// instruments, looping and damaged songs.

#include "world_fixture.h"

#include "common/config-manager.h"
#include "sound/qorv_audio_stream.h"
#include "support/warning_capture.h"

#include <memory>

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

TEST_F(Qorv2Music, StoppingAndStartingWriteTheChipInOrder) {
	ASSERT_TRUE(play({0, 0x90, 60, 0x7F, 0, 0x91, 64, 0x7F, 100, 0xFF}));
	music.setVolume(10);
	// Key off on the nine channels (the frequency kept), then every operator at full attenuation.
	std::vector<std::pair<int, int>> stop;
	for (int c = 0; c < 9; c++)
		stop.push_back({0xB0 + c, reg(0xB0 + c) & 0xDF});
	for (int op : {0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x08, 0x09, 0x0A, 0x0B, 0x0C, 0x0D, 0x10, 0x11, 0x12, 0x13,
	               0x14, 0x15})
		stop.push_back({0x40 + op, 0xFF});
	ASSERT_EQ(stop[0].second, (noteFrequencyWord(60) >> 8) & 0xDF);
	chip->writes.clear();
	music.stopMusic();
	// Unloading the song first keys off its sounding notes through the driver.
	ASSERT_GE(chip->writes.size(), stop.size());
	const std::vector<std::pair<int, int>> last(chip->writes.end() - stop.size(), chip->writes.end());
	EXPECT_EQ(last, stop);
	for (size_t i = 0; i + stop.size() < chip->writes.size(); i++)
		EXPECT_TRUE(chip->writes[i].first >= 0xA0 && chip->writes[i].first < 0xB9) << std::hex << chip->writes[i].first;
	EXPECT_EQ(music.attenuation(), 0);
	EXPECT_FALSE(music.isSongPlaying());
	EXPECT_TRUE(music.songEnded());

	// A new song stops the old one, then enables the waveforms and starts in melodic mode.
	ASSERT_TRUE(play({0, 0x90, 60, 0x7F, 100, 0xFF}, 0));
	std::vector<std::pair<int, int>> start = stop;
	for (int c = 0; c < 9; c++)
		start[c].second = reg(0xB0 + c) & 0xDF;
	ASSERT_NE(start[0].second, 0) << "voice 0 holds note 60's frequency";
	music.setVolume(10);
	chip->writes.clear();
	ASSERT_TRUE(music.playSongData(toArray(song({100, 0xFF}))));
	start.push_back({0x01, 0x20});
	start.push_back({0xBD, 0});
	EXPECT_EQ(chip->writes, start);
	EXPECT_EQ(music.attenuation(), 0) << "the caller sets the volume after the start";

	// Refused data: the start's register writes happen, the driver stays stopped.
	chip->writes.clear();
	EXPECT_FALSE(music.playSongData(Common::Array<byte>(37, 0)));
	EXPECT_EQ(chip->writes.size(), 27u + 2);
	EXPECT_FALSE(music.isSongPlaying());
	EXPECT_TRUE(music.songEnded());
}

TEST_F(Qorv2Music, ASongOfEightBytesKeepsTheInstrumentTableOffset) {
	ASSERT_TRUE(play({100, 0xFF}, 0, Bytes(16, 0))); // instruments at 38
	EXPECT_FALSE(music.playSongData(Common::Array<byte>(8, 0x15)));
	// Program 0's record is still looked for at 38, beyond the eight bytes: levels 0.
	music.noteOn(0, 60, 0x7F);
	EXPECT_EQ(reg(0x43) & 0x3F, 0);
	EXPECT_EQ(reg(0x40) & 0x3F, 0);
}

TEST_F(Qorv2Music, WithoutAChipNothingPlays) {
	Music silent;
	EXPECT_FALSE(silent.playSongData(toArray(song({0, 0xFF}))));
	silent.setVolume(20);
	EXPECT_EQ(silent.attenuation(), 0);
	EXPECT_TRUE(silent.songEnded());
}

} // namespace

TEST(Qorv2SampleStream, ReadsSignedSamplesSeeksAndEnds) {
	Common::Array<byte> data;
	for (int i = 0; i < 40; i++)
		data.push_back((byte)(i * 7));
	data[0] = 0x00;
	data[1] = 0x80;
	data[2] = 0xFF;
	QorvAudioStream stream(data, 8000, 0);
	EXPECT_FALSE(stream.isStereo());
	EXPECT_EQ(stream.getRate(), 8000);
	EXPECT_EQ(stream.getLength().totalNumberOfFrames(), 40);
	int16 buffer[100];
	EXPECT_EQ(stream.readBuffer(buffer, 0), 0);
	EXPECT_EQ(stream.readBuffer(buffer, -4), 0);
	ASSERT_EQ(stream.readBuffer(buffer, 3), 3);
	EXPECT_EQ(buffer[0], -32768);
	EXPECT_EQ(buffer[1], 0);
	EXPECT_EQ(buffer[2], 32512);
	ASSERT_EQ(stream.readBuffer(buffer, 27), 27);
	EXPECT_EQ(buffer[26], (int16)(((29 * 7) & 0xFF) - 128) * 256);
	EXPECT_EQ(stream.readBuffer(buffer, 100), 10) << "only what is left";
	EXPECT_TRUE(stream.endOfData());
	EXPECT_TRUE(stream.endOfStream());
	EXPECT_EQ(stream.readBuffer(buffer, 100), 0);

	// 1 ms is 8 samples at 8000 Hz; the end itself is a valid position.
	struct Case {
		uint32 ms;
		bool ok;
		int64 pos;
	};
	for (const Case &c : {Case{2, true, 16}, Case{5, true, 40}, Case{6, false, 40}, Case{0, true, 0}}) {
		EXPECT_EQ(stream.seek(Audio::Timestamp(c.ms, 1000)), c.ok) << c.ms;
		EXPECT_EQ(stream.position(), c.pos) << c.ms;
	}
	ASSERT_TRUE(stream.seek(Audio::Timestamp(3, 1000)));
	ASSERT_EQ(stream.readBuffer(buffer, 1), 1);
	EXPECT_EQ(buffer[0], (int16)(((24 * 7) & 0xFF) - 128) * 256);
	EXPECT_TRUE(stream.rewind());
	EXPECT_EQ(stream.position(), 0);

	QorvAudioStream big(Common::Array<byte>(4000, 0x80), 8000, 0);
	EXPECT_FALSE(big.seek(Audio::Timestamp(1000, 1000))) << "frame 8000 of 4000";
	EXPECT_TRUE(big.seek(Audio::Timestamp(500, 1000))) << "frame 4000, the end";
	for (int rate : {0, -5})
		EXPECT_EQ(QorvAudioStream(data, rate, 0).getRate(), 8000) << rate;
	EXPECT_EQ(QorvAudioStream(data, 0, 0).getLength().totalNumberOfFrames(), 40);
}

class Qorv2Samples : public EngineFixture {};

TEST_F(Qorv2Samples, SampleStreamsStartWhereTheResourceSays) {
	Qorv2Engine &e = makeEngine();
	EXPECT_EQ(e.makeSampleStream(), nullptr) << "nothing loaded";
	Common::Array<byte> data;
	for (int i = 0; i < 10; i++)
		data.push_back((byte)(0x80 + i));
	struct Case {
		int rate, start;
		int expectRate;
		int64 expectPos;
	};
	for (const Case &c : {Case{8000, 2, 8000, 2}, Case{0, 2, 8000, 2}, Case{-5, 0, 8000, 0}, Case{11025, -3, 11025, 0},
	                      Case{8000, 10, 8000, 10}, Case{8000, 25, 8000, 10}}) {
		e.setCurrentSoundData(data, c.rate, c.start);
		std::unique_ptr<QorvAudioStream> stream(e.makeSampleStream());
		ASSERT_TRUE(stream) << c.rate << "/" << c.start;
		EXPECT_EQ(stream->getRate(), c.expectRate) << c.rate << "/" << c.start;
		EXPECT_EQ(stream->position(), c.expectPos) << c.rate << "/" << c.start;
		EXPECT_EQ(stream->getLength().totalNumberOfFrames(), 10) << "the start does not shorten it";
		EXPECT_EQ(stream->endOfData(), c.expectPos >= 10);
		int16 buffer[16];
		const int read = stream->readBuffer(buffer, 16);
		EXPECT_EQ(read, 10 - c.expectPos);
		if (read > 0)
			EXPECT_EQ(buffer[0], (int16)(c.expectPos * 256));
	}
	// Each stream has its own copy: a new resource leaves a made stream alone.
	e.setCurrentSoundData(data, 8000, 0);
	std::unique_ptr<QorvAudioStream> first(e.makeSampleStream());
	e.clearCurrentSoundData();
	EXPECT_EQ(e._currentSoundStart, 2);
	EXPECT_EQ(e._currentSoundRate, 8000);
	int16 sample = 0;
	ASSERT_EQ(first->readBuffer(&sample, 1), 1);
	EXPECT_EQ(sample, 0);
}

TEST_F(Qorv2Samples, FrameSoundEffectsDuckTheMidiMusicByTheWaveVolume) {
	ConfMan.set("music_driver", "null");
	ConfMan.setInt("music_volume", 200);
	Qorv2Engine &e = makeEngine();
	EXPECT_EQ(e._waveVolumePercent, 0) << "no wave volume until a script sets one";
	TestSupport::WarningCapture log;
	e.music().playMidiFile(Common::Path("MUSICGS").appendComponent("NOSONG.MID"), false);
	ASSERT_GE(e.music().smfVolume(), 0) << log.all();
	e._deltaState.sfxEvents.push_back({3, "BOOM", true});
	e.playDeltaFrameSfx(3);
	EXPECT_TRUE(e.music().isDucked());
	EXPECT_EQ(e.music().smfVolume(), 100) << "half the music volume at the start value";

	struct Case {
		uint16 percent;
		int volume;
	};
	for (const Case &c : {Case{30, 140}, Case{100, 0}, Case{150, 100}, Case{1, 198}}) {
		e.music().setSmfDucked(false, 50);
		e._waveVolumePercent = c.percent;
		e.playDeltaFrameSfx(3);
		EXPECT_EQ(e.music().smfVolume(), c.volume) << c.percent;
	}
	e.music().setSmfDucked(false, 50);
	e._deltaState.sfxEvents[0].duck = false;
	e.playDeltaFrameSfx(3);
	EXPECT_FALSE(e.music().isDucked()) << "only effects that carry the flag duck";
}
