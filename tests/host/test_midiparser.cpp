#include <gtest/gtest.h>

#include "audio/midiparser.h"
#include "audio/midiplayer.h"

#include "midi_test_support.h"

#include <memory>

// Songs are written byte by byte; the recording driver notes the timer call
// each message arrives in. An event at time t µs must arrive in the first
// call whose period reaches t: call ceil(t / rate), the first call for t = 0.

namespace {

using namespace MidiTest;

class ParserFixture : public ::testing::Test {
protected:
	void load(const Bytes &smf, uint32 timerRate) {
		_smf = smf;
		parser.reset(MidiParser::createParser_SMF());
		ASSERT_TRUE(parser->loadMusic(_smf.data(), (uint32)_smf.size()));
		parser->setMidiDriver(&driver);
		parser->setTimerRate(timerRate);
	}
	void run(int calls) {
		for (int i = 0; i < calls; i++) {
			driver.call++;
			parser->onTimer();
		}
	}

	Bytes _smf;
	RecordingDriver driver;
	std::unique_ptr<MidiParser> parser;
};

TEST_F(ParserFixture, Format0TempoChangeAndRunningStatusLandOnTheirTimes) {
	// 96 ticks per quarter at 500,000 µs, then 250,000 µs from tick 96.
	TrackBuilder track;
	track.event(0, {0x90, 0x3C, 0x64})
	    .event(96, {0x3C, 0x00}) // running status: note on with velocity 0
	    .tempo(0, 250000)
	    .event(96, {0x90, 0x3E, 0x64})
	    .event(48, {0x3E, 0x00}) // the meta event cancelled running status, the full status above set it again
	    .end();
	load(makeSMF(0, 96, {track}), 1000);
	run(1000);

	EXPECT_EQ(driver.callOf(msg(0x90, 0x3C, 0x64)), 1);
	EXPECT_EQ(driver.callOf(msg(0x90, 0x3C, 0x00)), 500);
	EXPECT_EQ(driver.callOf(msg(0x90, 0x3E, 0x64)), 750);
	EXPECT_EQ(driver.callOf(msg(0x90, 0x3E, 0x00)), 875);
	EXPECT_EQ(parser->getTempo(), 250000u);
	EXPECT_FALSE(parser->isPlaying());
	EXPECT_TRUE(driver.sawMeta(0x2F));
}

TEST_F(ParserFixture, Format1TracksAreMergedOnOneTimeLine) {
	// The tempo track of a 192-division song with a slow tempo, and two note tracks.
	TrackBuilder tempo;
	tempo.tempo(0, 0x188000).end(0);
	TrackBuilder first;
	first.event(192, {0x91, 0x40, 0x50}).event(0, {0x40, 0x00}).end(0);
	TrackBuilder second;
	second.event(96, {0x92, 0x43, 0x50}).event(96, {0xC2, 0x05}).end(10);
	load(makeSMF(1, 192, {tempo, first, second}), 4000);
	EXPECT_EQ(parser->getNumTracks(), 1);
	run(1000);

	// 96 ticks = 802,816 µs, 192 ticks = 1,605,632 µs.
	EXPECT_EQ(driver.callOf(msg(0x92, 0x43, 0x50)), 201);
	EXPECT_EQ(driver.callOf(msg(0x91, 0x40, 0x50)), 402);
	EXPECT_EQ(driver.callOf(msg(0xC2, 0x05)), 402);
	// Equal times keep track order: track 1's note before track 2's program change.
	const std::vector<uint32> sent = driver.shortMessages();
	const auto at = [&](uint32 m) { return std::find(sent.begin(), sent.end(), m) - sent.begin(); };
	EXPECT_LT(at(msg(0x91, 0x40, 0x50)), at(msg(0xC2, 0x05)));
	// The song ends with its longest track: 202 ticks ≈ 1,689,245 µs → call 423.
	EXPECT_FALSE(parser->isPlaying());
	for (const Received &r : driver.log)
		if (r.kind == Received::kMeta && r.message == 0x2F) {
			EXPECT_EQ(r.call, 423);
		}
}

TEST_F(ParserFixture, EndOfTrackLoopsWithAutoLoopAndStopsWithout) {
	TrackBuilder track;
	track.event(0, {0x90, 0x3C, 0x64}).event(48, {0x80, 0x3C, 0x00}).end(48);
	const Bytes smf = makeSMF(0, 96, {track});

	for (const bool autoLoop : {false, true}) {
		SCOPED_TRACE(autoLoop ? "auto-loop" : "no loop");
		driver.log.clear();
		driver.call = 0;
		load(smf, 1000);
		parser->property(MidiParser::kPropertyAutoLoop, autoLoop ? 1 : 0);
		run(499);
		EXPECT_GT(parser->getTick(), 90u);
		run(1);
		if (autoLoop) {
			// Back at tick 0: the tick falls and the song plays again, twice more in 1,000 calls.
			EXPECT_TRUE(parser->isPlaying());
			EXPECT_LT(parser->getTick(), 10u);
			run(1000);
			EXPECT_EQ(driver.count(msg(0x90, 0x3C, 0x64)), 3);
			EXPECT_FALSE(driver.sawMeta(0x2F));
		} else {
			EXPECT_FALSE(parser->isPlaying());
			EXPECT_TRUE(driver.sawMeta(0x2F));
			run(1000);
			EXPECT_EQ(driver.count(msg(0x90, 0x3C, 0x64)), 1);
		}
	}
}

TEST_F(ParserFixture, HangingNotesAreTurnedOffOnStopJumpAndUnload) {
	TrackBuilder track;
	track.event(0, {0x93, 0x3C, 0x64})
	    .event(0, {0x94, 0x3E, 0x64})
	    .event(0, {0x95, 0x40, 0x64})
	    .event(0, {0x95, 0x40, 0x00}) // ended by velocity 0: not hanging
	    .event(0, {0xB3, 0x40, 0x7F})
	    .event(960, {0xC3, 0x07})
	    .event(96, {0x90, 0x30, 0x64})
	    .end(960);
	const Bytes smf = makeSMF(0, 96, {track});

	// Stop.
	load(smf, 1000);
	parser->property(MidiParser::kPropertySustainOffWithNotes, 1);
	run(1);
	driver.log.clear();
	parser->stopPlaying();
	std::vector<uint32> sent = driver.shortMessages();
	EXPECT_EQ(driver.count(msg(0x83, 0x3C)), 1);
	EXPECT_EQ(driver.count(msg(0x84, 0x3E)), 1);
	EXPECT_EQ(driver.count(msg(0x85, 0x40)), 0);
	EXPECT_EQ(driver.count(msg(0xB3, 0x40, 0x00)), 1);
	EXPECT_EQ(sent.size(), 4u);
	EXPECT_FALSE(parser->isPlaying());

	// Jump: notes off, then with fireEvents the program change is sent but no note.
	driver.log.clear();
	ASSERT_TRUE(parser->jumpToTick(1000, true));
	EXPECT_TRUE(parser->isPlaying());
	EXPECT_EQ(driver.count(msg(0xC3, 0x07)), 1);
	EXPECT_EQ(driver.count(msg(0x93, 0x3C, 0x64)), 0);
	EXPECT_EQ(parser->getTick(), 1000u);
	// The next note falls at tick 1056: 56 ticks × 5208.3 µs ≈ 291,667 µs → call 292 after the jump.
	driver.call = 0;
	run(300);
	EXPECT_EQ(driver.callOf(msg(0x90, 0x30, 0x64)), 292);
	// A jump past the end fails and leaves the position.
	EXPECT_FALSE(parser->jumpToTick(100000));
	EXPECT_TRUE(parser->isPlaying());

	// Unload with centred wheels: the hanging note goes off and all 16 wheels are centred.
	driver.log.clear();
	parser->property(MidiParser::kPropertyCenterPitchWheelOnUnload, 1);
	parser->unloadMusic();
	EXPECT_EQ(driver.count(msg(0x80, 0x30)), 1);
	for (byte ch = 0; ch < 16; ch++)
		EXPECT_EQ(driver.count(msg(0xE0 | ch, 0x00, 0x40)), 1);
	EXPECT_FALSE(parser->isPlaying());
}

TEST_F(ParserFixture, SysexAndMetaEventsReachTheDriver) {
	TrackBuilder track;
	track.event(0, {0xF0, 0x05, 0x7E, 0x7F, 0x09, 0x01, 0xF7})
	    .event(0, {0xFF, 0x01, 0x03, 'a', 'b', 'c'})
	    .event(10, {0xF7, 0x02, 0x43, 0x12})
	    .end();
	load(makeSMF(0, 96, {track}), 1000000);
	run(1);
	ASSERT_GE(driver.log.size(), 3u);
	EXPECT_EQ(driver.log[0].kind, Received::kSysEx);
	EXPECT_EQ(driver.log[0].data, (Bytes{0x7E, 0x7F, 0x09, 0x01}));
	EXPECT_EQ(driver.log[1].kind, Received::kMeta);
	EXPECT_EQ(driver.log[1].message, 0x01u);
	EXPECT_EQ(driver.log[1].data, (Bytes{'a', 'b', 'c'}));
	EXPECT_EQ(driver.log[2].kind, Received::kSysEx);
	EXPECT_EQ(driver.log[2].data, (Bytes{0x43, 0x12}));
}

TEST(MidiParserVLQ, BoundedReadStopsAtTheEndAndAtFourBytes) {
	struct Case {
		Bytes data;
		bool ok;
		uint32 value;
		size_t consumed;
	};
	const Case cases[] = {
	    {{0x00}, true, 0, 1},
	    {{0x7F}, true, 0x7F, 1},
	    {{0x81, 0x00}, true, 0x80, 2},
	    {{0xFF, 0xFF, 0xFF, 0x7F}, true, 0x0FFFFFFF, 4},
	    {{0xFF, 0xFF, 0xFF, 0xFF, 0x7F}, false, 0, 0},
	    {{0x81}, false, 0, 0},
	    {{}, false, 0, 0},
	};
	for (const Case &c : cases) {
		const byte *p = c.data.data();
		uint32 value = 12345;
		EXPECT_EQ(MidiParser::readVLQ(p, c.data.data() + c.data.size(), value), c.ok);
		if (c.ok) {
			EXPECT_EQ(value, c.value);
			EXPECT_EQ((size_t)(p - c.data.data()), c.consumed);
		} else {
			EXPECT_EQ(p, c.data.data());
		}
	}
}

// --- The player ------------------------------------------------------------------

/** A MidiDriver that records; the test calls the player's timer itself. */
class FakeDriver : public MidiDriver {
public:
	int open() override {
		_open = true;
		return 0;
	}
	bool isOpen() const override { return _open; }
	void close() override { _open = false; }
	void send(uint32 b) override { sent.push_back(b); }
	void setTimerCallback(void *param, Common::TimerManager::TimerProc proc) override {
		timerParam = param;
		timerProc = proc;
	}
	uint32 getBaseTempo() override { return 4000; }

	std::vector<uint32> sent;
	void *timerParam = nullptr;
	Common::TimerManager::TimerProc timerProc = nullptr;
	bool _open = false;
};

class TestPlayer : public Audio::MidiPlayer {
public:
	explicit TestPlayer(FakeDriver *driver) {
		_driver = driver;
		driver->open();
		driver->setTimerCallback(this, &MidiPlayer::timerCallback);
	}
	void tick(FakeDriver &driver, int calls) {
		for (int i = 0; i < calls; i++)
			driver.timerProc(driver.timerParam);
	}
};

TEST(MidiPlayer, ScalesChannelVolumesLoopsAndStops) {
	TrackBuilder track;
	track.event(0, {0xB2, 0x07, 100}).event(0, {0x92, 0x3C, 0x64}).event(96, {0x82, 0x3C, 0x00}).end(0);
	const Bytes smf = makeSMF(0, 96, {track});

	auto *driver = new FakeDriver();
	TestPlayer player(driver);
	player.setVolume(128);
	ASSERT_TRUE(player.playSMF(smf.data(), (uint32)smf.size(), true));
	player.tick(*driver, 1);
	// CC 7 of 100 at master volume 128 plays as 100 × 128 / 255 = 50.
	ASSERT_FALSE(driver->sent.empty());
	EXPECT_EQ(driver->sent[0], msg(0xB2, 0x07, 50));

	// A new master volume rescales the channel at once.
	driver->sent.clear();
	player.setVolume(255);
	EXPECT_EQ(driver->sent, (std::vector<uint32>{msg(0xB2, 0x07, 100)}));

	// Looping: the song (500,000 µs = 125 calls) plays again.
	driver->sent.clear();
	player.tick(*driver, 300);
	EXPECT_TRUE(player.isPlaying());
	EXPECT_GE(std::count(driver->sent.begin(), driver->sent.end(), msg(0x92, 0x3C, 0x64)), 2);

	// Not looping: the song ends by itself and the player stops.
	player.setLooping(false);
	player.tick(*driver, 200);
	EXPECT_FALSE(player.isPlaying());

	// A file that is not an SMF does not play.
	const Bytes junk = {'R', 'I', 'F', 'F', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
	EXPECT_FALSE(player.playSMF(junk.data(), (uint32)junk.size(), false));
	EXPECT_FALSE(player.isPlaying());
}

TEST(MidiPlayer, StopFromTheMainThreadSilencesHangingNotes) {
	TrackBuilder track;
	track.event(0, {0x90, 0x3C, 0x64}).end(960);
	const Bytes smf = makeSMF(0, 96, {track});
	auto *driver = new FakeDriver();
	TestPlayer player(driver);
	ASSERT_TRUE(player.playSMF(smf.data(), (uint32)smf.size(), false));
	player.tick(*driver, 2);
	driver->sent.clear();
	player.stop();
	EXPECT_EQ(driver->sent, (std::vector<uint32>{msg(0x80, 0x3C)}));
	player.tick(*driver, 10);
	EXPECT_EQ(driver->sent.size(), 1u);
}

} // namespace
