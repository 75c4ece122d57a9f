#include <gtest/gtest.h>

#include "audio/midiparser.h"

#include "audio_test_support.h"
#include "midi_test_support.h"
#include "support/warning_capture.h"

#include <memory>
#include <ostream>
#include <string>

// Damaged Standard MIDI Files: every case starts with a good note, so the
// song loads and plays up to the damage; then it must stop with a warning
// (even with auto-loop on) within a bounded number of timer calls, and never
// read outside the file (the file sits in a buffer of exactly its size, so
// AddressSanitizer sees any overrun).

namespace {

using namespace MidiTest;
using TestSupport::WarningCapture;

struct BadCase {
	const char *name;
	Bytes smf;
	const char *warningFragment;
};

std::ostream &operator<<(std::ostream &os, const BadCase &c) {
	return os << c.name;
}

TrackBuilder goodStart() {
	TrackBuilder t;
	t.event(0, {0x90, 0x3C, 0x64});
	return t;
}

std::vector<BadCase> badCases() {
	std::vector<BadCase> cases;
	{
		TrackBuilder t = goodStart();
		t.event(10, {0x80, 0x3C, 0x00});
		cases.push_back({"TrackLengthPastTheEnd", makeSMF(0, 96, {t}, 1000), "cut short"});
	}
	{
		TrackBuilder t = goodStart();
		t.raw({0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F, 0x90, 0x3C, 0x00}).end();
		cases.push_back({"DeltaLongerThanFourBytes", makeSMF(0, 96, {t}), "delta time longer"});
	}
	{
		TrackBuilder t = goodStart();
		t.raw({0x81, 0x82});
		cases.push_back({"DeltaThatNeverEnds", makeSMF(0, 96, {t}), "delta time runs past"});
	}
	{
		TrackBuilder t = goodStart();
		t.event(5, {0xF4, 0x01, 0x02}).end();
		cases.push_back({"UnknownEvent", makeSMF(0, 96, {t}), "unknown event 0xF4"});
	}
	{
		TrackBuilder t;
		t.event(0, {0x3C, 0x64}).end();
		// No note can start this one: it is damaged at its first event.
		cases.push_back({"DataWithoutRunningStatus", makeSMF(0, 96, {t}), "without a running status"});
	}
	{
		TrackBuilder t = goodStart();
		t.event(5, {0xF0, 0x03, 0x7E, 0x7F, 0x09}).end();
		cases.push_back({"SysexWithoutTerminator", makeSMF(0, 96, {t}), "F7 terminator"});
	}
	{
		TrackBuilder t = goodStart();
		t.event(5, {0xF0, 0x7F, 0x7E});
		cases.push_back({"SysexPastTheEnd", makeSMF(0, 96, {t}), "sysex runs past"});
	}
	{
		TrackBuilder t = goodStart();
		t.event(5, {0xFF, 0x01, 0x40, 'x'});
		cases.push_back({"MetaPastTheEnd", makeSMF(0, 96, {t}), "meta event runs past"});
	}
	{
		TrackBuilder t = goodStart();
		t.event(5, {0x90, 0x3C});
		cases.push_back({"ChannelEventCutShort", makeSMF(0, 96, {t}), "cut short or with a status byte"});
	}
	{
		// Format 1: the second track breaks; the first track's later notes are not played around it.
		TrackBuilder a;
		a.event(0, {0x90, 0x3C, 0x64}).event(400, {0x91, 0x40, 0x64}).end();
		TrackBuilder b;
		b.event(20, {0xF5}).end();
		cases.push_back({"Format1TrackBreaks", makeSMF(1, 96, {a, b}), "unknown event 0xF5"});
	}
	return cases;
}

class DamagedSMF : public ::testing::TestWithParam<BadCase> {};

TEST_P(DamagedSMF, StopsWithAWarningAndNoOverrun) {
	const BadCase &c = GetParam();
	// An exact-size heap copy: ASan flags a single byte read past it.
	std::unique_ptr<byte[]> data(new byte[c.smf.size()]);
	std::copy(c.smf.begin(), c.smf.end(), data.get());

	WarningCapture warnings;
	RecordingDriver driver;
	std::unique_ptr<MidiParser> parser(MidiParser::createParser_SMF());
	ASSERT_TRUE(parser->loadMusic(data.get(), (uint32)c.smf.size()));
	parser->setMidiDriver(&driver);
	parser->setTimerRate(4000);
	parser->property(MidiParser::kPropertyAutoLoop, 1);

	int calls = 0;
	while (parser->isPlaying() && calls < 100000) {
		driver.call++;
		parser->onTimer();
		calls++;
	}
	EXPECT_FALSE(parser->isPlaying()) << "still playing after " << calls << " timer calls";
	EXPECT_TRUE(parser->stoppedOnDamage());
	EXPECT_TRUE(warnings.saw(c.warningFragment)) << warnings.all();
	EXPECT_TRUE(warnings.saw("song stopped")) << warnings.all();
	// Nothing after the damage was played, and the good note was turned off at the stop.
	EXPECT_EQ(driver.count(msg(0x91, 0x40, 0x64)), 0);
	if (driver.count(msg(0x90, 0x3C, 0x64)) == 1) {
		EXPECT_EQ(driver.count(msg(0x80, 0x3C)), 1);
	}
	// Stopped for good: no loop back.
	for (int i = 0; i < 100; i++)
		parser->onTimer();
	EXPECT_LE(driver.count(msg(0x90, 0x3C, 0x64)), 1);
}

INSTANTIATE_TEST_SUITE_P(Cases, DamagedSMF, ::testing::ValuesIn(badCases()),
                         [](const ::testing::TestParamInfo<BadCase> &info) { return std::string(info.param.name); });

TEST(DamagedSMF, FilesThatAreNoSMFAreRefused) {
	TrackBuilder t;
	t.end();
	Bytes smpte = makeSMF(0, 96, {t});
	smpte[12] = 0xE7; // SMPTE division
	Bytes format3 = makeSMF(0, 96, {t});
	format3[9] = 3;
	Bytes zeroDivision = makeSMF(0, 0, {t});
	Bytes longHeader = makeSMF(0, 96, {t});
	longHeader[7] = 0xFF; // header chunk claims 255 bytes
	const Bytes noTracks = {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0, 1, 0, 96};
	const Bytes riff = {'R', 'I', 'F', 'F', 0, 0, 0, 6, 0, 0, 0, 1, 0, 96, 0, 0};
	const Bytes cut = {'M', 'T', 'h', 'd', 0, 0, 0};

	WarningCapture warnings;
	for (const Bytes *bytes : std::vector<const Bytes *>{&smpte, &format3, &zeroDivision, &longHeader, &noTracks, &riff, &cut}) {
		std::unique_ptr<byte[]> data(new byte[bytes->size()]);
		std::copy(bytes->begin(), bytes->end(), data.get());
		std::unique_ptr<MidiParser> parser(MidiParser::createParser_SMF());
		EXPECT_FALSE(parser->loadMusic(data.get(), (uint32)bytes->size()));
		EXPECT_FALSE(parser->isPlaying());
		parser->onTimer();
	}
}

} // namespace
