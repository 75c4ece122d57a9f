// CMF songs and the AdLib driver: header checks, event decoding and timing,
// voice allocation and register writes.

#include "audio/mididrv.h"

#include "sound/midi.h"
#include "support/warning_capture.h"
#include "tovik_fixtures.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using namespace TovikFixtures;

/** Records what the parser sends, with the timer step it arrived at. */
class RecordingDriver : public MidiDriver_BASE {
public:
	void send(uint32 b) override { events.push_back({step, b}); }
	struct Sent {
		int step;
		uint32 message;
	};
	std::vector<Sent> events;
	int step = 0;
};

struct Played {
	std::vector<RecordingDriver::Sent> events;
	bool stoppedAtEnd;
};

Played play(const Bytes &song, int steps) {
	Tovik::MidiParser_CTMF parser;
	RecordingDriver driver;
	parser.setMidiDriver(&driver);
	parser.setTimerRate(4000);
	EXPECT_TRUE(parser.loadMusic(song.data(), (uint32)song.size()));
	for (driver.step = 0; driver.step < steps; driver.step++)
		parser.onTimer();
	Played p{driver.events, !parser.isPlaying()};
	parser.unloadMusic();
	return p;
}

TEST(TovikCmf, RefusesWhatIsNotASong) {
	Tovik::MidiParser_CTMF parser;
	Bytes good = cmfSong({0, 0xFF, 0x2F, 0});
	EXPECT_TRUE(parser.loadMusic(good.data(), (uint32)good.size()));
	struct Case {
		const char *name;
		size_t at;
		uint8 value;
		size_t size;
	};
	const Case cases[] = {{"version 1.0", 4, 0x00, 0},  {"signature", 0, 'X', 0},
	                      {"17 instruments", 36, 17, 0}, {"music block past the end", 9, 0x40, 0},
	                      {"instruments past the end", 7, 0x40, 0}, {"header cut", 0, 'C', 30}};
	for (const Case &c : cases) {
		Bytes bad = good;
		bad[c.at] = c.value;
		if (c.size)
			bad.resize(c.size);
		TestSupport::WarningCapture quiet;
		EXPECT_FALSE(parser.loadMusic(bad.data(), (uint32)bad.size())) << c.name;
	}
	Bytes sixteen = cmfSong({0, 0xFF, 0x2F, 0}, 16);
	ASSERT_TRUE(parser.loadMusic(sixteen.data(), (uint32)sixteen.size()));
	EXPECT_EQ(parser.instrumentsCount(), 16);
	EXPECT_EQ(parser.instruments()[15].feedbackConnection, 15 * 16 + 10);
}

TEST(TovikCmf, TimingFollowsTheEventsWritten) {
	// 96 ticks per quarter note at 500,000 us per quarter: 192 ticks per
	// second, so 48 ticks are a quarter second: 62.5 timer steps of 4 ms.
	const Bytes events = {0x00, 0xC0, 0x00,        // program 0
	                      0x00, 0x90, 0x3C, 0x64,  // note on
	                      0x30, 0x3E, 0x64,        // 48 ticks later, running status
	                      0x30, 0x90, 0x3C, 0x00,  // 48 ticks later, velocity 0
	                      0x00, 0xFF, 0x2F, 0x00}; // end of track
	const Played p = play(cmfSong(events), 200);
	// The parser silences the note still sounding when the song ends.
	ASSERT_EQ(p.events.size(), 5u);
	EXPECT_EQ(p.events[4].message & 0xFFFF, 0x3E80u);
	EXPECT_EQ(p.events[0].message, 0x00C0u);
	EXPECT_EQ(p.events[1].message, 0x643C90u);
	EXPECT_EQ(p.events[2].message, 0x643E90u);
	EXPECT_EQ(p.events[3].message & 0xFFFF, 0x3C80u); // a note-off
	EXPECT_NEAR(p.events[2].step - p.events[1].step, 62, 1);
	EXPECT_NEAR(p.events[3].step - p.events[1].step, 125, 1);
	EXPECT_TRUE(p.stoppedAtEnd);
}

TEST(TovikCmf, UnhandledAndDamagedEventsNeverHang) {
	TestSupport::WarningCapture warnings;
	// Pitch bend and aftertouch are skipped by their lengths; a stray data byte
	// before any status is stepped over; the song then ends mid-event.
	const Bytes events = {0x00, 0x05, 0x00, 0xE0, 0x01, 0x02, 0x00, 0xD0, 0x7F, 0x00, 0x90, 0x3C, 0x64, 0x00, 0x80};
	const Played p = play(cmfSong(events), 50);
	ASSERT_EQ(p.events.size(), 2u);
	EXPECT_EQ(p.events[0].message, 0x643C90u);
	EXPECT_EQ(p.events[1].message & 0xFFFF, 0x3C80u);
	EXPECT_TRUE(p.stoppedAtEnd);
	EXPECT_TRUE(warnings.saw("Unhandled event code e0"));
}

class TovikAdlib : public EngineFixture {};

TEST_F(TovikAdlib, VoicesAndRegisters) {
	Tovik::MidiPlayer player(g_system->getMixer());
	Tovik::AdlibMidiDriver &d = *player.driver();
	EXPECT_EQ(d.registerValue(0xBD), 0xC0);
	EXPECT_EQ(d.registerValue(0x01), 0x20);
	Tovik::AdlibInstrument instruments[2] = {};
	instruments[0].feedbackConnection = 1;
	instruments[0].modulatorScalingOutput = 0x80;
	instruments[1].carrierScalingOutput = 0x40;
	d.setInstruments(instruments, 2);

	d.send(0x7F3C90); // velocity 127: level 0 on both operators
	EXPECT_EQ(d.registerValue(0x40), 0x80);
	EXPECT_EQ(d.registerValue(0x43), 0x00);
	EXPECT_EQ(d.registerValue(0xB0) & 0x20, 0x20);
	// Note 0x3C - 13 = 47: block 3, B.
	EXPECT_EQ(d.registerValue(0xA0), 686 & 0xFF);
	EXPECT_EQ(d.registerValue(0xB0) & 0x1C, 3 << 2);

	d.send(0x01C1); // channel 1 takes program 1: only the carrier follows the velocity
	d.send(0x013D91);
	EXPECT_EQ(d.registerValue(0x40 + 1), 0x00);
	EXPECT_EQ(d.registerValue(0x43 + 1), 0x40 | 63); // velocity 1: level 63

	// Nine voices busy: the tenth note takes the one started longest ago.
	for (int n = 0; n < 7; n++)
		d.send(0x400090u | (uint32)(0x40 + n) << 8);
	d.send(0x405090);
	EXPECT_EQ(d.voice(0).note, 0x50);
	d.send(0x405080); // note off of note 0x50 on channel 0
	EXPECT_EQ(d.voice(0).channel, -1);
	d.send(0x407080); // off for a note nobody plays: nothing
	d.send(0x406700 | 0xB0 | (1u << 16));
	EXPECT_EQ(d.registerValue(0xBD), 0xE0);
	d.send(0x006700 | 0xB0);
	EXPECT_EQ(d.registerValue(0xBD), 0xC0);
	// Notes below 13 and programs the song lacks are not played.
	const uint8 before = d.registerValue(0xA0 + 2);
	d.send(0x400590);
	d.send(0x05C0);
	d.send(0x403090);
	EXPECT_EQ(d.registerValue(0xA0 + 2), before);
}

TEST_F(TovikAdlib, PlayerReportsTheSongsEnd) {
	Tovik::MidiPlayer player(g_system->getMixer());
	Bytes bad = cmfSong({0, 0xFF, 0x2F, 0});
	bad[4] = 0;
	player.playMusic(bad.data(), (uint32)bad.size());
	EXPECT_FALSE(player.isPlaying());
	Bytes song = cmfSong({0x00, 0x90, 0x3C, 0x64, 0x10, 0xFF, 0x2F, 0x00});
	player.playMusic(song.data(), (uint32)song.size());
	EXPECT_TRUE(player.isPlaying());
	for (int i = 0; i < 100; i++)
		Tovik::MidiPlayer::updateTimerCallback(&player);
	EXPECT_FALSE(player.isPlaying());
}

} // namespace
