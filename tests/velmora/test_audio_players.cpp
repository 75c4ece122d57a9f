/*
 * Tests the game's sound players on a headless system. Each test writes synthetic offset-table
 * archives or RESOURCE.000 entries into a game folder, starts music, bank, speech or
 * resident-effect players, and checks mixer volume and balance, playing time on the virtual clock,
 * the sign of the captured audio, and the warnings logged for damaged tables. The fixture installs
 * a fresh HeadlessSystem as g_system for every test and restores the earlier one after it. A
 * parameterized suite drives the three offset-table archives through the same span and damage
 * cases.
 */
#include <gtest/gtest.h>

#include "audio/mixer.h"
#include "backend/headless/headless_system.h"
#include "common/textconsole.h"
#include "sound/audio_players.h"
#include "sound_fixture.h"
#include "velmora_fixtures.h"
#include "support/warning_capture.h"

#include <climits>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace {

using namespace Velmora;
using VelmoraFixtures::Bytes;
using VelmoraFixtures::OffsetTableBuilder;

/** `count` samples of 16-bit little-endian `value`. */
Bytes pcm16(size_t count, int16 value) {
	// Every sample is two bytes, so 1102 samples make the 2204-byte spans the span tests expect.
	Bytes out;
	for (size_t i = 0; i < count; i++)
		VelmoraFixtures::putUint16LE(out, (uint16)value);
	return out;
}

// Test data that sounds positive only when read in the right format: as
// unsigned 8-bit, 0xC0 is above the midpoint, but the pair 0xC0 0xC0 is a
// negative 16-bit value; as signed 16-bit, 0x4000 is positive, but its bytes
// 0x00 and 0x40 are below the unsigned 8-bit midpoint.
const int16 kPositive16 = 0x4000;
const byte kPositive8 = 0xC0;

// 100 ms at each format's rate.
Bytes hundredMs16() {
	// At 11025 Hz, 1102 samples last 99.95 ms, just under the 100 ms the play-length checks need.
	return pcm16(1102, kPositive16);
}
Bytes hundredMs8At11025() {
	return VelmoraFixtures::filled(1102, kPositive8);
}
Bytes hundredMs8At22050() {
	// At 22050 Hz, 2205 one-byte samples last exactly 100 ms, which speech reports as its line
	// duration.
	return VelmoraFixtures::filled(2205, kPositive8);
}

class VelmoraSoundPlayersTest : public testing::Test {
protected:
	// Made and removed with the fixture, so that players kept as members of a
	// derived fixture are gone before the mixer they played on.
	VelmoraSoundPlayersTest() : _previous(g_system), _system(new HeadlessSystem()) {
		// The backend is initialised before the system becomes global, so players made afterwards
		// find a mixer in place.
		_system->initBackend();
		g_system = _system;
	}
	// g_system is restored before the system is deleted, so it never points at freed memory.
	~VelmoraSoundPlayersTest() override {
		g_system = _previous;
		delete _system;
	}

	Audio::Mixer &mixer() { return *_system->getMixer(); }
	// Reads the mixer's 0..255 channel volume through the channel's handle, not the player's
	// setting.
	uint8 volumeOf(const SoundChannel &channel) { return mixer().getChannelVolume(channel.handle()); }
	int8 balanceOf(const SoundChannel &channel) { return mixer().getChannelBalance(channel.handle()); }

	void writeMusic(const char *name, const OffsetTableBuilder &table) { _folder.write(name, table.build()); }
	// The entry counts (100 music cues, 1000 bank samples, 4000 speech samples) match kTableKinds,
	// so these helpers and the parameterized suite build the same table layout.
	void writeMusic(const Bytes &cue0) { _folder.write("RESOURCE.M09", OffsetTableBuilder(100).body(0, cue0).build()); }
	void writeBank(const Bytes &sample0) {
		_folder.write("RESOURCE.S09", OffsetTableBuilder(1000).body(0, sample0).build());
	}
	void writeSpeech(const Bytes &sample0) {
		_folder.write("RESOURCE.004", OffsetTableBuilder(4000).body(0, sample0).build());
	}
	void writeResident(const std::map<uint32, Bytes> &chunks) {
		_folder.write("RESOURCE.000", VelmoraFixtures::buildResource000(chunks));
	}

	/** Lets `ms` of audio play and returns the mean left-channel value heard. */
	double listen(uint32 ms) {
		_system->clearCapturedAudio();
		_system->setAudioCapture(true);
		_system->delayMillis(ms);
		_system->setAudioCapture(false);
		const std::vector<int16> &out = _system->capturedAudio();
		double sum = 0;
		for (size_t i = 0; i < out.size(); i += 2)
			sum += out[i];
		return out.empty() ? 0.0 : sum / (double)(out.size() / 2);
	}

	OSystem *_previous;
	HeadlessSystem *_system;
	VelmoraFixtures::GameFolder _folder;
};

// Every player reads its own sample format at its own rate: the output is
// positive only in the right format, and a 100 ms body ends after 100 ms only
// at the right rate.
TEST_F(VelmoraSoundPlayersTest, PlaysEachArchiveInItsFormatAndRate) {
	MusicPlayer music;
	SoundBank0Player bank;
	SpeechPlayer speech(Common::EN_ANY, true, false);
	SpeechPlayer italianSpeech(Common::IT_ITA, true, false);
	// The first flag changes the effect-to-chunk map, as ResidentEffectsMapToChunksAndOverlap
	// shows. The second turns on the positional balance seen in PositionalSoundsFollowTheView.
	ResidentSoundEffectPlayer resident(false, false);

	const struct {
		const char *what;
		std::function<void()> write;
		std::function<bool()> play;
		std::function<bool()> playing;
	} cases[] = {
		{"music", [&] { writeMusic(hundredMs16()); }, [&] { return music.playMusicCue(0, 100, false); },
		 [&] { return music.isPlaying(); }},
		{"bank", [&] { writeBank(hundredMs8At11025()); }, [&] { return bank.playSample(0, 100, false); },
		 [&] { return bank.isPlaying(); }},
		{"speech", [&] { writeSpeech(hundredMs8At22050()); }, [&] { return speech.playSample(0, 100, false, nullptr, 0); },
		 [&] { return speech.isPlaying(); }},
		{"italian speech", [&] { writeSpeech(hundredMs16()); },
		 [&] { return italianSpeech.playSample(0, 100, false, nullptr, 0); }, [&] { return italianSpeech.isPlaying(); }},
		{"resident", [&] { writeResident({{85, hundredMs16()}}); }, [&] { return resident.playSample(1, 100); },
		 [&] { return resident.isPlaying(1); }},
	};
	// Each case plays for 60 ms and must still be playing, then after 60 ms more (120 ms in all,
	// past the 100 ms body) must have stopped. A wrong rate fails one of the two checks.
	for (const auto &c : cases) {
		c.write();
		ASSERT_TRUE(c.play()) << c.what;
		EXPECT_GT(listen(60), 0.0) << c.what;
		EXPECT_TRUE(c.playing()) << c.what;
		_system->delayMillis(60);
		EXPECT_FALSE(c.playing()) << c.what;
	}
	// 2205 samples at 22050 Hz give exactly 100 ms.
	EXPECT_EQ(speech.lastSampleDurationMillis(), 100u);
	// 1102 samples last 99.95 ms, truncated.
	EXPECT_EQ(italianSpeech.lastSampleDurationMillis(), 99u);
	// Italian speech reads 16-bit samples, while the English player reads 8-bit samples at 22050
	// Hz.
	EXPECT_EQ(italianSpeech.bytesPerSample(), 2);
	EXPECT_EQ(speech.sampleRate(), 22050u);
}

TEST_F(VelmoraSoundPlayersTest, MapsVolumeSettingsPerPlayer) {
	writeMusic(hundredMs16());
	writeBank(hundredMs8At11025());
	writeSpeech(hundredMs8At22050());
	writeResident({{85, hundredMs16()}});
	MusicPlayer music;
	SoundBank0Player bank;
	SpeechPlayer speech(Common::EN_ANY, true, false);
	ResidentSoundEffectPlayer resident(false, false);

	enum Kind { kMusic, kBank, kSpeech, kResident };
	// Music never reaches 0 from its setting and stops rising at 100. Bank settings 101..200 run
	// on a second scale from 1 up to 227. Resident effects top out at 8. For music, setting 50
	// gives 24 × 50 − 2500 = −1300, which is −13 dB, and 255 × 0.224 ≈ 57.
	const struct {
		Kind kind;
		uint8 setting;
		uint8 mixerVolume;
	} cases[] = {
		{kMusic, 0, 14},      {kMusic, 50, 57},     {kMusic, 99, 221},   {kMusic, 100, 227},   {kMusic, 255, 227},
		{kSpeech, 0, 0},      {kSpeech, 1, 15},     {kSpeech, 100, 227}, {kSpeech, 180, 227},  {kBank, 0, 0},
		{kBank, 1, 15},       {kBank, 100, 227},    {kBank, 101, 1},    {kBank, 150, 14},     {kBank, 199, 215},
		{kBank, 200, 227},    {kResident, 0, 0},    {kResident, 60, 3},  {kResident, 99, 8},   {kResident, 100, 8},
	};
	// Each start replaces the player's previous sound on its channel, so the volume read is the
	// one this case set.
	for (const auto &c : cases) {
		bool started = false;
		const SoundChannel *channel = nullptr;
		switch (c.kind) {
		case kMusic:
			started = music.playMusicCue(0, c.setting, false);
			channel = &music.channel();
			break;
		case kBank:
			started = bank.playSample(0, c.setting, false);
			channel = &bank.channel();
			break;
		case kSpeech:
			started = speech.playSample(0, c.setting, false, nullptr, 0);
			channel = &speech.channel();
			break;
		case kResident:
			started = resident.playSample(1, c.setting);
			channel = &resident.channel(1);
			break;
		}
		ASSERT_TRUE(started) << c.kind << "/" << (int)c.setting;
		EXPECT_TRUE(channel->isPlaying());
		EXPECT_EQ(volumeOf(*channel), c.mixerVolume) << c.kind << "/" << (int)c.setting;
	}
}

TEST_F(VelmoraSoundPlayersTest, VolumeChangesApplyToThePlayingSound) {
	writeMusic(hundredMs16());
	writeBank(hundredMs8At11025());
	writeSpeech(hundredMs8At22050());
	MusicPlayer music;
	SoundBank0Player bank;
	SpeechPlayer speech(Common::EN_ANY, true, false);
	ASSERT_TRUE(music.playMusicCue(0, 100, true));
	ASSERT_TRUE(bank.playSample(0, 150, true));
	ASSERT_TRUE(speech.playSample(0, 100, true, nullptr, 0));

	const struct {
		uint8 setting;
		int offset;
		uint8 mixerVolume;
	} musicCases[] = {{100, 0, 227}, {100, -2400, 14}, {50, 1300, 255}, {0, -100000, 0}, {100, INT_MAX, 255}};
	for (const auto &c : musicCases) {
		// The offset is added in hundredths of a decibel. Setting 100 with −2400 gives −100 − 2400
		// = −2500, the same 14 as setting 0, and 50 with +1300 reaches 0 dB, full 255. An offset
		// of INT_MAX must still give 255.
		music.setVolume(c.setting, c.offset);
		EXPECT_EQ(volumeOf(music.channel()), c.mixerVolume) << (int)c.setting << " " << c.offset;
		// Only the setting is remembered, never the offset.
		EXPECT_EQ(music.lastVolume(), c.setting);
	}
	speech.setVolume(50, 100);
	EXPECT_EQ(volumeOf(speech.channel()), 64);
	// Changing a bank's volume uses the plain scale, not the play scale above 100.
	EXPECT_EQ(volumeOf(bank.channel()), 14);
	bank.setVolume(150);
	EXPECT_EQ(volumeOf(bank.channel()), 227);
}

/** One of the three offset-table archives, driven through the same steps. */
struct TableKind {
	const char *name;
	const char *archive;
	uint32 entries;
	const char *idWord;
};

const TableKind kTableKinds[] = {
	{"music", "RESOURCE.M09", 100, "cue"},
	{"bank", "RESOURCE.S09", 1000, "sample"},
	{"speech", "RESOURCE.004", 4000, "sample"},
};

class VelmoraSoundTableTest : public VelmoraSoundPlayersTest, public testing::WithParamInterface<TableKind> {
protected:
	// Music is told its archive name per call; the bank and speech players read their own
	// archives.
	bool readSpan(uint16 id, uint32 &start, uint32 &size) {
		const TableKind &k = GetParam();
		if (std::string(k.name) == "music")
			return _music.readCueSpan(k.archive, id, start, size);
		if (std::string(k.name) == "bank")
			return _bank.readSampleSpan(id, start, size);
		return _speech.readSampleSpan(id, start, size);
	}
	bool play(uint16 id) {
		const TableKind &k = GetParam();
		if (std::string(k.name) == "music")
			return _music.playMusicCue(id, 100, false);
		if (std::string(k.name) == "bank")
			return _bank.playSample(id, 100, false);
		return _speech.playSample(id, 100, false, nullptr, 0);
	}
	// Each parameter drives only one player and the other two stay idle, so any of them playing
	// means the case's player is.
	bool playing() { return _music.isPlaying() || _bank.isPlaying() || _speech.isPlaying(); }
	void write(const Bytes &bytes) { _folder.write(GetParam().archive, bytes); }
	/** "<archive> <rest>" */
	std::string archiveThen(const std::string &rest) { return std::string(GetParam().archive) + " " + rest; }
	/** "Invalid <archive> <cue|sample> <rest>" */
	std::string invalid(const std::string &rest) {
		return "Invalid " + archiveThen(std::string(GetParam().idWord) + " " + rest);
	}

	MusicPlayer _music;
	SoundBank0Player _bank;
	SpeechPlayer _speech{Common::EN_ANY, true, false};
};

// Entries 0..2 have no body, so entry 3 starts right after the table at 4 * n, and 1102 samples
// make 2204 bytes.
TEST_P(VelmoraSoundTableTest, ReadsSpansBetweenNeighbouringOffsets) {
	const uint32 n = GetParam().entries;
	OffsetTableBuilder table(n);
	table.body(3, hundredMs16()).body((uint16)(n - 2), pcm16(8, 1));
	write(table.build());
	uint32 start = 0, size = 0;
	ASSERT_TRUE(readSpan(3, start, size));
	EXPECT_EQ(start, 4 * n);
	EXPECT_EQ(size, 2204u);
	// The entry before the end offset is the last one that can be played.
	ASSERT_TRUE(readSpan((uint16)(n - 2), start, size));
	EXPECT_EQ(size, 16u);
	EXPECT_TRUE(play(3));
}

TEST_P(VelmoraSoundTableTest, RefusesDamagedTablesAndLeavesThePlayerSilent) {
	const TableKind &k = GetParam();
	const uint32 n = k.entries;
	const uint32 bodyAt = 4 * n;
	// The bodies come to 8 bytes, so the file size is bodyAt + 8. An entry past the body starts
	// and ends there, and raw offsets build end-past-file (0xFFFFFFF0) and start-after-end (bodyAt
	// + 6 before bodyAt + 2) spans.
	const struct {
		const char *what;
		uint32 id;
		Bytes file;  // empty: no file at all
		std::string warning;
	} cases[] = {
		{"last entry only closes", n - 1, OffsetTableBuilder(n).body(0, pcm16(4, 1)).build(),
		 invalid("id " + std::to_string(n - 1))},
		{"highest id", 0xFFFF, OffsetTableBuilder(n).body(0, pcm16(4, 1)).build(),
		 invalid("id 65535")},
		{"missing archive", 0, Bytes(), "Failed to open " + std::string(k.archive)},
		{"shorter than its table", 0, Bytes(4 * n - 1, 0), archiveThen("is too small for the cue table")},
		{"empty entry", 1, OffsetTableBuilder(n).body(0, pcm16(4, 1)).build(),
		 invalid("1 span: start=") + std::to_string(bodyAt + 8) + " end=" + std::to_string(bodyAt + 8)},
		{"end past the file", 0, OffsetTableBuilder(n).body(0, pcm16(4, 1)).rawOffset(1, 0xFFFFFFF0u).build(),
		 invalid("0 span: start=") + std::to_string(bodyAt) + " end=4294967280 fileSize=" +
			 std::to_string(bodyAt + 8)},
		{"start after end", 0, OffsetTableBuilder(n).body(0, pcm16(4, 1)).rawOffset(0, bodyAt + 6).rawOffset(1, bodyAt + 2).build(),
		 invalid("0 span:")},
	};
	OffsetTableBuilder good(n);
	good.body(0, hundredMs16());
	for (const auto &c : cases) {
		// The good file is written again for each case because the previous case removed or
		// damaged it. Starting a sound first lets the case check that a refusal also silences it.
		write(good.build());
		ASSERT_TRUE(play(0)) << c.what;
		if (c.file.empty())
			_folder.remove(k.archive);
		else
			write(c.file);
		// The capture lives only for this case, so earlier warnings cannot satisfy its check.
		TestSupport::WarningCapture log;
		uint32 start = 0, size = 0;
		EXPECT_FALSE(readSpan((uint16)c.id, start, size)) << c.what;
		EXPECT_TRUE(log.saw(c.warning)) << c.what << ": expected \"" << c.warning << "\", got\n" << log.all();
		EXPECT_FALSE(play((uint16)c.id)) << c.what;
		// A failed play has already stopped what played before.
		EXPECT_FALSE(playing()) << c.what;
	}
}

// The suffix names each instance after its archive kind, e.g.
// Archives/VelmoraSoundTableTest.ReadsSpansBetweenNeighbouringOffsets/music.
INSTANTIATE_TEST_SUITE_P(Archives, VelmoraSoundTableTest, testing::ValuesIn(kTableKinds),
                         [](const testing::TestParamInfo<TableKind> &info) { return std::string(info.param.name); });

TEST_F(VelmoraSoundPlayersTest, MusicCuesLoseAnOddLastByte) {
	// Cue 0 is 7 bytes and shrinks to 6 (three 16-bit samples). Cue 1's single byte shrinks to 0,
	// which is reported as empty.
	OffsetTableBuilder table(100);
	table.body(0, VelmoraFixtures::sequence(7)).body(1, VelmoraFixtures::sequence(1));
	writeMusic("RESOURCE.M09", table);
	MusicPlayer music;
	uint32 start = 0, size = 0;
	ASSERT_TRUE(music.readCueSpan("RESOURCE.M09", 0, start, size));
	EXPECT_EQ(size, 6u);
	TestSupport::WarningCapture log;
	EXPECT_FALSE(music.readCueSpan("RESOURCE.M09", 1, start, size));
	EXPECT_TRUE(log.saw("RESOURCE.M09 cue 1 is empty"));

	// A bank keeps an odd length: its samples are single bytes.
	_folder.write("RESOURCE.S09", OffsetTableBuilder(1000).body(0, VelmoraFixtures::sequence(7)).build());
	SoundBank0Player bank;
	ASSERT_TRUE(bank.readSampleSpan(0, start, size));
	EXPECT_EQ(size, 7u);
}

// A failed cue stops playback but keeps the last good cue and its setting for resumeLastCue.
// Switching to another archive forgets both and resets the setting to 100, while naming the
// current archive changes nothing. playIntroMusic returns to RESOURCE.M09 and starts cue 13
// without looping.
TEST_F(VelmoraSoundPlayersTest, MusicRemembersTheLastStartedCue) {
	writeMusic("RESOURCE.M09", OffsetTableBuilder(100).body(2, hundredMs16()).body(13, hundredMs16()));
	writeMusic("RESOURCE.M03", OffsetTableBuilder(100).body(5, hundredMs16()));
	MusicPlayer music;
	EXPECT_EQ(music.archive(), Common::Path("RESOURCE.M09"));
	EXPECT_FALSE(music.resumeLastCue());

	ASSERT_TRUE(music.playMusicCue(2, 60, true));
	EXPECT_FALSE(music.playMusicCue(40, 80, false));  // empty cue
	EXPECT_FALSE(music.isPlaying());
	EXPECT_TRUE(music.hasLastCue());
	EXPECT_EQ(music.lastCue(), 2);
	EXPECT_EQ(music.lastVolume(), 60);

	// The resumed cue loops again, at the remembered setting.
	ASSERT_TRUE(music.resumeLastCue());
	// 255 × 10^(−10.6 / 20) ≈ 75.
	EXPECT_EQ(volumeOf(music.channel()), 75);  // 24 × 60 − 2500: −10.6 dB
	_system->delayMillis(250);
	EXPECT_TRUE(music.isPlaying());

	// The same archive again keeps the music; another one stops it and forgets the cue.
	music.setArchive("RESOURCE.M09");
	EXPECT_TRUE(music.isPlaying());
	music.setArchive("RESOURCE.M03");
	EXPECT_FALSE(music.isPlaying());
	EXPECT_FALSE(music.hasLastCue());
	EXPECT_EQ(music.lastVolume(), 100);
	EXPECT_FALSE(music.resumeLastCue());
	ASSERT_TRUE(music.playMusicCue(5, 100, false));

	music.playIntroMusic();
	EXPECT_EQ(music.archive(), Common::Path("RESOURCE.M09"));
	EXPECT_TRUE(music.isPlaying());
	EXPECT_EQ(music.lastCue(), 13);
	EXPECT_FALSE(music.lastLoop());
}

TEST_F(VelmoraSoundPlayersTest, LoopingSamplesPlayUntilStopped) {
	writeBank(hundredMs8At11025());
	SoundBank0Player bank;
	// 350 ms covers more than three passes of the 100 ms sample, so sound heard and still playing
	// at the end show it looped.
	ASSERT_TRUE(bank.playSampleLooping(0, 100));
	EXPECT_GT(listen(350), 0.0);
	EXPECT_TRUE(bank.isPlaying());
	bank.stop();
	EXPECT_FALSE(bank.isPlaying());
	// Switching to another bank stops a sample; naming the same bank does not.
	ASSERT_TRUE(bank.playSampleLooping(0, 100));
	bank.setArchive("RESOURCE.S09");
	EXPECT_TRUE(bank.isPlaying());
	bank.setArchive("RESOURCE.S02");
	EXPECT_FALSE(bank.isPlaying());
	EXPECT_EQ(bank.archive(), Common::Path("RESOURCE.S02"));
}

// The mixer reads each stream through a file handle of its own, opened at the
// start: the sounds play on even when the archive is gone from the folder.
TEST_F(VelmoraSoundPlayersTest, EachStreamReadsThroughItsOwnFile) {
	// The first sample starts at 0 ms and the second at 40 ms. Both play at 90, the first has
	// ended by 120, and the second ends by 160, after the archive was removed.
	writeBank(hundredMs8At11025());
	SoundBank0Player first, second;
	ASSERT_TRUE(first.playSample(0, 100, false));
	_system->delayMillis(40);
	ASSERT_TRUE(second.playSample(0, 100, false));
	_folder.remove("RESOURCE.S09");
	EXPECT_GT(listen(50), 0.0);
	EXPECT_TRUE(first.isPlaying());
	EXPECT_TRUE(second.isPlaying());
	EXPECT_GT(listen(30), 0.0);
	EXPECT_FALSE(first.isPlaying());
	EXPECT_TRUE(second.isPlaying());
	_system->delayMillis(40);
	EXPECT_FALSE(second.isPlaying());
}

TEST_F(VelmoraSoundPlayersTest, ResidentEffectsMapToChunksAndOverlap) {
	VelmoraFixtures::Resource000Builder header;
	header.entry(85, hundredMs16()).entry(86, pcm16(3, 1)).entry(96, hundredMs16());
	_folder.write("RESOURCE.000", header.build());

	ResidentSoundEffectPlayer full(false, false), demo(true, false);
	const struct {
		const ResidentSoundEffectPlayer *player;
		uint8 effect;
		uint8 chunk;
	} maps[] = {{&full, 1, 85}, {&full, 5, 85}, {&full, 7, 85}, {&full, 2, 86}, {&full, 16, 98},
	            {&demo, 1, 92}, {&demo, 10, 96}, {&demo, 16, 95}, {&full, 0, 0},  {&full, 17, 0}};
	// Several effects share chunk 85 in the full map, the demo map differs, and effects 0 and 17
	// fall outside the map and give chunk 0.
	for (const auto &m : maps)
		EXPECT_EQ(m.player->chunkOf(m.effect), m.chunk) << (int)m.effect;

	uint32 start = 0, size = 0;
	ASSERT_TRUE(full.readSampleSpan(5, start, size));
	// The span starts at the chunk's own header offset, so effects mapped to one chunk read the
	// same bytes.
	EXPECT_EQ(start, header.offsetOf(85));
	EXPECT_EQ(size, 2204u);
	ASSERT_TRUE(demo.readSampleSpan(10, start, size));
	EXPECT_EQ(start, header.offsetOf(96));
	// An odd chunk is cut to whole samples.
	ASSERT_TRUE(full.readSampleSpan(2, start, size));
	EXPECT_EQ(size, 6u);

	// Effects 5 and 1 share a chunk but play on channels of their own. Stopping ids 0 and 17
	// touches none of them.
	ASSERT_TRUE(full.playSample(5, 100));
	EXPECT_TRUE(full.channel(5).isPlaying());
	ASSERT_TRUE(full.playSample(1, 100));
	EXPECT_TRUE(full.isPlaying(5));
	EXPECT_TRUE(full.isPlaying(1));
	full.stopSample(0);
	full.stopSample(17);
	EXPECT_TRUE(full.isPlaying(5));
	full.stopSample(5);
	EXPECT_FALSE(full.isPlaying(5));
	EXPECT_TRUE(full.isPlaying(1));
	full.stop();
	EXPECT_FALSE(full.isPlaying(1));
}

TEST_F(VelmoraSoundPlayersTest, ResidentEffectsRefuseDamagedHeaders) {
	VelmoraFixtures::Resource000Builder header;
	header.entry(85, hundredMs16());
	const Bytes good = header.build();
	const uint32 fileSize = (uint32)good.size();
	const struct {
		const char *what;
		uint8 effect;
		Bytes file;
		std::string warning;  // empty: refused without a message
	} cases[] = {
		{"effect 0", 0, good, ""},
		{"effect 17", 17, good, "Invalid RESOURCE.000 resident effect id 17"},
		{"size entry cut off", 1, Bytes(good.begin(), good.begin() + 4 * 85 + 404),
		 "RESOURCE.000 resident effect 1 table entry is out of range"},
		{"start past the file", 1, VelmoraFixtures::Resource000Builder().entry(85, hundredMs16()).rawEntry(85, fileSize + 1, 0).build(),
		 "Invalid RESOURCE.000 resident effect 1 span: start=" + std::to_string(fileSize + 1) + " size=0 fileSize=" +
			 std::to_string(fileSize)},
		// Offset plus size would wrap around 32 bits.
		{"size past the file", 1, VelmoraFixtures::Resource000Builder().entry(85, hundredMs16()).rawEntry(85, 801, 0xFFFFFFF0u).build(),
		 "Invalid RESOURCE.000 resident effect 1 span: start=801 size=4294967280"},
		{"missing archive", 1, Bytes(), "Failed to open RESOURCE.000"},
	};
	for (const auto &c : cases) {
		// A refused effect leaves the other channels alone, its own included.
		_folder.write("RESOURCE.000", good);
		// A fresh player per case keeps effect 1 playing from the good header before the file is
		// damaged.
		ResidentSoundEffectPlayer player(false, false);
		ASSERT_TRUE(player.playSample(1, 100));
		if (c.file.empty())
			_folder.remove("RESOURCE.000");
		else
			_folder.write("RESOURCE.000", c.file);
		TestSupport::WarningCapture log;
		uint32 start = 0, size = 0;
		EXPECT_FALSE(player.readSampleSpan(c.effect, start, size)) << c.what;
		EXPECT_FALSE(player.playSample(c.effect, 100)) << c.what;
		// Effect 0 is refused without a message, while every other refusal names its cause.
		if (c.warning.empty())
			EXPECT_TRUE(log.empty()) << c.what << ":\n" << log.all();
		else
			EXPECT_TRUE(log.saw(c.warning)) << c.what << ": expected \"" << c.warning << "\", got\n" << log.all();
		EXPECT_TRUE(player.isPlaying(1)) << c.what;
	}
}

TEST_F(VelmoraSoundPlayersTest, PositionalSoundsFollowTheView) {
	writeSpeech(VelmoraFixtures::filled(22050, kPositive8));
	writeResident({{85, pcm16(11025, kPositive16)}});
	SpeechPlayer speech(Common::EN_ANY, true, true), plainSpeech(Common::EN_ANY, true, false);
	ResidentSoundEffectPlayer resident(false, true);

	// A source at the view centre: pan-only, so full volume, centred.
	ASSERT_TRUE(speech.playSampleAt(0, 200 + 320, 200, 100));
	// Pan-only positioning leaves the volume at 227, the level setting 100 gives without position.
	EXPECT_EQ(volumeOf(speech.channel()), 227);
	EXPECT_EQ(balanceOf(speech.channel()), 0);
	// At the right edge of the view.
	ASSERT_TRUE(speech.playSampleAt(0, 200 + 640, 200, 100));
	EXPECT_EQ(volumeOf(speech.channel()), 227);
	EXPECT_EQ(balanceOf(speech.channel()), 53);
	EXPECT_EQ(speech.channel().position().y, 320);
	// Scrolling right by half a screen puts it in the centre.
	speech.setViewportPosition(520);
	EXPECT_EQ(balanceOf(speech.channel()), 0);

	ASSERT_TRUE(resident.playSampleAt(1, 0, 0, 100));
	EXPECT_EQ(balanceOf(resident.channel(1)), -53);
	// Resident effects keep their own level: setting 100 gives 8, as in
	// MapsVolumeSettingsPerPlayer.
	EXPECT_EQ(volumeOf(resident.channel(1)), 8);
	resident.setViewportPosition(-320);
	EXPECT_EQ(balanceOf(resident.channel(1)), 0);

	// A player without positional audio plays every line centred.
	ASSERT_TRUE(plainSpeech.playSampleAt(0, 1000, 0, 100));
	EXPECT_FALSE(plainSpeech.channel().hasPosition());
	EXPECT_EQ(balanceOf(plainSpeech.channel()), 0);
	plainSpeech.setViewportPosition(600);
	EXPECT_EQ(balanceOf(plainSpeech.channel()), 0);
}

TEST_F(VelmoraSoundPlayersTest, SpeechWithoutDataNeverOpensTheArchive) {
	// With the second flag false, playback is refused before any archive is opened, so no warning
	// appears even though no file exists.
	SpeechPlayer speech(Common::EN_ANY, false, false);
	TestSupport::WarningCapture log;
	EXPECT_FALSE(speech.playSample(1, 100, false, nullptr, 0));
	EXPECT_FALSE(speech.playSampleAt(1, 0, 0, 100));
	EXPECT_TRUE(log.empty()) << log.all();

	// A failed start also clears the duration of the line before it.
	writeSpeech(hundredMs8At22050());
	SpeechPlayer available(Common::EN_ANY, true, false);
	ASSERT_TRUE(available.playSample(0, 100, false, nullptr, 0));
	EXPECT_EQ(available.lastSampleDurationMillis(), 100u);
	// Sample 7 has no body, so the start fails, stops the previous line and resets its duration to
	// 0.
	EXPECT_FALSE(available.playSample(7, 100, false, nullptr, 0));
	EXPECT_EQ(available.lastSampleDurationMillis(), 0u);
	EXPECT_FALSE(available.isPlaying());
}

TEST_F(VelmoraSoundPlayersTest, PlayersStopWhenDestroyed) {
	writeBank(hundredMs8At11025());
	writeMusic(hundredMs16());
	Audio::SoundHandle bankHandle, musicHandle;
	{
		SoundBank0Player bank;
		MusicPlayer music;
		ASSERT_TRUE(bank.playSampleLooping(0, 100));
		ASSERT_TRUE(music.playMusicCue(0, 100, true));
		// The handles are copied out so they can be checked once the players are gone; after scope
		// exit, the mixer must no longer report either as active.
		bankHandle = bank.channel().handle();
		musicHandle = music.channel().handle();
	}
	EXPECT_FALSE(mixer().isSoundHandleActive(bankHandle));
	EXPECT_FALSE(mixer().isSoundHandleActive(musicHandle));
}

} // namespace
