/*
 * Drives DashwickSequence command lists against a scripted film to check which frames show, how
 * spoken lines queue, what waits draw, and what skipping and a film that will not load do.
 * ScriptedSequence overrides createVideo() to hand out a 40-frame ScriptedFilm that logs every
 * file name it is asked to load. The fixture supplies stage texts, an audio object built with no
 * mixer, and a 1024×768 16-bit screen. A test calls start() with a list, then update() with rising
 * times, and reads currentFrame(), running(), the subtitle or the screen.
 */
#include <gtest/gtest.h>

#include "common/textconsole.h"

#include "dashwick/film/sequence.h"
#include "dashwick/sound/audio.h"
#include "dashwick_fixtures.h"
#include "stage_text.h"
#include "velmora_fixtures.h"

#include <map>
#include <string>
#include <vector>

namespace Velmora {
namespace {

using Seq = DashwickSequence;

/** A film of `frames` frames at 10 frames a second; each frame paints its number + 1. */
class ScriptedFilm : public DashwickVideo {
public:
	ScriptedFilm(std::vector<std::string> &loads, uint frames, uint slowFrame)
	    : _loads(loads), _frames(frames), _slowFrame(slowFrame) {}

	bool load(const char *name) override {
		_loads.push_back(name);
		_loaded = true;
		return true;
	}
	void close() override { _loaded = false; }
	bool loaded() const override { return _loaded; }
	uint frameCount() const override { return _loaded ? _frames : 0; }
	// Readiness depends on calls, not time. The slow frame answers kNotYet once, and only a call
	// with a nonzero budget marks it done, so a zero-budget call leaves it not ready for the next
	// call as well.
	Readiness prepareFrame(uint frame, uint budget) override {
		if (frame >= frameCount())
			return kFailed;
		// The slow frame needs one call with a budget before it is ready.
		if (frame == _slowFrame && !_slowDone) {
			_slowDone = budget > 0;
			return kNotYet;
		}
		_current = frame;
		return kReady;
	}
	Readiness prefetchFrame(uint frame, uint) override { return frame < frameCount() ? kReady : kFailed; }
	// At 10 frames a second, 250 ms gives frame 2. Any time from 4000 ms on gives 40, one past the
	// last frame, which prepareFrame() refuses.
	uint frameAtTime(uint32 ms) const override { return MIN<uint>(ms / 100, _frames); }
	void draw(Graphics::ManagedSurface &target, const Common::Rect &rect) const override {
		// The fill is the frame number plus one, so frame 0 can be told from a black fill; still 7
		// in the wait test shows as pixel value 8.
		target.fillRect(rect, _current + 1);
	}

private:
	// The reference points into the fixture's list, so the logged names stay readable after the
	// film is gone.
	std::vector<std::string> &_loads;
	uint _frames;
	uint _slowFrame;
	bool _slowDone = false;
	bool _loaded = false;
	uint _current = 0;
};

class ScriptedSequence : public DashwickSequence {
public:
	// The default slow frame 9999 lies past the 40 frames, so no frame is slow unless a test asks
	// for one.
	ScriptedSequence(DashwickAudio &audio, std::vector<std::string> &loads, uint slowFrame = 9999)
	    : DashwickSequence(audio, Common::kWindows1252, "test"), _loads(loads), _slowFrame(slowFrame) {}

protected:
	DashwickVideo *createVideo() override { return new ScriptedFilm(_loads, 40, _slowFrame); }

private:
	std::vector<std::string> &_loads;
	uint _slowFrame;
};

class DashwickSequenceTest : public ::testing::Test {
protected:
	// Only text 403 is written and loaded. The subtitles the tests expect, such as "Remark 5/2",
	// come from it.
	void SetUp() override {
		folder.write("RESOURCE.003", DashwickFixtures::stageTexts({403}));
		ASSERT_TRUE(texts.load("RESOURCE.003", "test", 403, SceneTextStore::kRoomStaticSection,
		                       SceneTextStore::kRoomStaticCueOffset, false));
		// The pixel format is RGB565, 2 bytes per pixel, which is why pixel() reads a uint16.
		screen.create(1024, 768, Graphics::PixelFormat(2, 5, 6, 5, 0, 11, 5, 0, 0));
	}
	/** The frames shown at each 100 ms step until the list ends (at most `limit` steps). */
	std::vector<uint> framesShown(Seq &seq, uint32 &now, int limit = 100) {
		// The frame is recorded before each update, so the first entry is the frame shown at
		// start. With the default limit, a list that never ends stops after 100 steps, 10 s of
		// sequence time.
		std::vector<uint> shown;
		for (int i = 0; i < limit && seq.running(); ++i) {
			shown.push_back(seq.currentFrame());
			seq.update(now += 100);
		}
		return shown;
	}
	uint16 pixel(int x, int y) const { return *(const uint16 *)screen.getBasePtr(x, y); }

	VelmoraFixtures::GameFolder folder;
	SceneTextStore texts;
	DashwickAudio audio{nullptr, false};
	std::vector<std::string> loads;
	Graphics::ManagedSurface screen;
};

TEST_F(DashwickSequenceTest, PlaybackModesShowTheirFramesAndEndAsTheLineAllows) {
	const struct {
		const char *what;
		Seq::Command frames;
		bool speak; // remark 1/0 (3 s) spoken over the frames
		std::vector<uint> shown;
	} cases[] = {
	    {"mode 0, one frame", {Seq::kPlayFrames, 10, 10, 0, 0, 0, nullptr}, false, {10}},
	    {"mode 0, a range", {Seq::kPlayFrames, 10, 13, 0, 0, 0, nullptr}, false, {10, 11, 12, 13}},
	    {"mode 1 loops while a line is spoken",
	     {Seq::kPlayFrames, 10, 14, 1, 0, 0, nullptr},
	     true,
	     {10, 11, 12, 13, 14, 10, 11, 12, 13, 14, 10, 11, 12, 13, 14, 10, 11, 12, 13, 14, 10, 11, 12, 13, 14, 10,
	      11, 12, 13, 14}},
	    {"mode 3 ends with the range", {Seq::kPlayFrames, 10, 12, 3, 0, 0, nullptr}, true, {10, 11, 12}},
	    {"mode 0 ignores the line", {Seq::kPlayFrames, 5, 6, 0, 0, 0, nullptr}, true, {5, 6}},
	};
	// Every list loads film 1, speaks remark 1/0 for 3 s, then plays its frames. Unskipped, mode 1
	// repeats 10..14 until the line ends: 3000 ms / 100 ms = 30 frames, six passes of five. Mode 3
	// stops after one pass even while the line is spoken.
	for (const auto &c : cases) {
		SCOPED_TRACE(c.what);
		const Seq::Command list[] = {
		    {Seq::kLoadFilm, 1, 0, 0, 0, 0, nullptr},
		    {Seq::kSpeak, 1, 0, 0, 1, 0, nullptr},
		    c.frames,
		    {Seq::kEnd, 0, 0, 0, 0, 0, nullptr},
		};
		ScriptedSequence seq(audio, loads);
		uint32 now = 0;
		// 'B' is the letter in the film name, so film 1 loads as DATAVB01.001, which is checked
		// after the loop.
		seq.start(list, texts, now, 'B', false);
		if (!c.speak)
			seq.skipSpeech(); // the remark ends at once
		EXPECT_EQ(framesShown(seq, now), c.shown);
	}
	EXPECT_EQ(loads.front(), "DATAVB01.001");
}

TEST_F(DashwickSequenceTest, SpokenLinesFollowEachOtherAndClicksEndWaits) {
	// Subtitle colour 3 is the last field of both kSpeak commands. Variants 2 to 1 give only
	// variant 2, and 0 to 1 on the second queues two lines, so three lines are said in order.
	const Seq::Command list[] = {
	    {Seq::kSpeak, 5, 2, 1, 1, 3, nullptr}, // variants 2..1: variant 2 only
	    {Seq::kSpeak, 6, 0, 1, 1, 3, nullptr}, // two lines queued behind it
	    {Seq::kWaitForClick, 0, 0, 0, 0, 0, nullptr},
	    {Seq::kEnd, 0, 0, 0, 0, 0, nullptr},
	};
	ScriptedSequence seq(audio, loads);
	seq.start(list, texts, 0, 'A', false);
	std::vector<std::string> said;
	for (int i = 0; i < 5 && seq.lineShown(); ++i) {
		said.push_back(seq.subtitle().encode().c_str());
		EXPECT_EQ(seq.subtitleColor(), 3);
		// While a line is shown, skipping ends only that line, so the list keeps running through
		// all three lines before the wait is reached.
		seq.skipSpeech(); // ends the line only
		seq.update(10);
		EXPECT_TRUE(seq.running());
	}
	EXPECT_EQ(said, (std::vector<std::string>{"Remark 5/2", "Remark 6/0", "Remark 6/1"}));
	seq.skipSpeech(); // no line: the wait ends
	seq.update(20);
	EXPECT_FALSE(seq.running());
}

TEST_F(DashwickSequenceTest, WaitsDrawBlackOrKeepThePictureAndAFrameStillLoadingHoldsTheList) {
	const Seq::Command list[] = {
	    {Seq::kLoadFilm, 2, 3, 0, 0, 0, nullptr},
	    {Seq::kShowStill, 7, 0, 0, 0, 0, nullptr},
	    {Seq::kWait, 200, 0, 0, 0, 0, nullptr},
	    {Seq::kWait, 200, 1, 0, 0, 0, nullptr},
	    {Seq::kPlayFrames, 8, 9, 0, 0, 0, nullptr},
	    {Seq::kEnd, 0, 0, 0, 0, 0, nullptr},
	};
	// Frame 9 is made slow. The film loads at once in start(), named DATAVC02.003 from the letter
	// 'C' and the command's 2 and 3.
	ScriptedSequence seq(audio, loads, 9);
	seq.start(list, texts, 0, 'C', false);
	EXPECT_EQ(loads, std::vector<std::string>{"DATAVC02.003"});
	seq.draw(screen);
	EXPECT_EQ(pixel(5, 100), 8);   // still 7 in the viewport
	EXPECT_EQ(pixel(5, 20), 0);    // above it nothing
	seq.update(200);               // the black wait
	seq.draw(screen);
	EXPECT_EQ(pixel(5, 100), 0);
	// The black wait covers 0..200 ms and the picture-keeping wait 200..400 ms, so at 400 ms
	// frames 8..9 begin. Frame 9 needs a budgeted prepare call first, so at 500 ms frame 8 still
	// shows.
	seq.update(400); // frames 8, 9: 9 is not ready at first
	seq.update(500);
	EXPECT_EQ(seq.currentFrame(), 8u);
	// The range of two frames at 100 ms each ends at 600 ms. Frame 9 is ready by then, so it is
	// shown and the list ends in the same update.
	seq.update(600); // ready now; the range's time is over too (no engine clock stood still)
	EXPECT_EQ(seq.currentFrame(), 9u);
	EXPECT_FALSE(seq.running());
}

TEST_F(DashwickSequenceTest, SkippingKeepsTheMusicTheListEndsWithAndTheListenerComesBack) {
	// While the list runs, the listener moves to 512. Skipping runs to the end but leaves music
	// cue 7 playing and returns the listener to the 300 set before start().
	audio.setListenerPosition(300);
	const Seq::Command list[] = {
	    {Seq::kWait, 5000, 0, 0, 0, 0, nullptr},
	    {Seq::kPlayMusic, 7, 100, 1, 0, 0, nullptr},
	    {Seq::kWait, 5000, 0, 0, 0, 0, nullptr},
	    {Seq::kEnd, 0, 0, 0, 0, 0, nullptr},
	};
	const Seq::Command second[] = {
	    {Seq::kWait, 100, 0, 0, 0, 0, nullptr},
	    {Seq::kEnd, 0, 0, 0, 0, 0, nullptr},
	};
	ScriptedSequence seq(audio, loads);
	seq.start(list, texts, 0, 'A', false);
	EXPECT_EQ(audio.listenerX(), 512);
	seq.skip();
	seq.update(10);
	EXPECT_FALSE(seq.running());
	EXPECT_EQ(audio.musicCue(), 7);
	EXPECT_EQ(audio.listenerX(), 300);

	// A list started over a running one restores the position from before both.
	seq.start(list, texts, 20, 'A', false);
	// The second start() must not take the running list's 512 as the position to return to. After
	// its 100-ms wait ends, the listener is back at 300.
	seq.start(second, texts, 30, 'A', false);
	seq.update(200);
	EXPECT_FALSE(seq.running());
	EXPECT_EQ(audio.listenerX(), 300);
}

TEST_F(DashwickSequenceTest, FilmsThatDoNotLoadStopThePlayer) {
	const Seq::Command list[] = {
	    {Seq::kLoadFilm, 4, 0, 0, 0, 0, nullptr},
	    {Seq::kEnd, 0, 0, 0, 0, 0, nullptr},
	};
	// The plain DashwickSequence creates a real film, and the test folder holds no DATAVD04.001,
	// so start() throws Common::FatalError naming the file.
	DashwickSequence seq(audio, Common::kWindows1252, "test");
	try {
		seq.start(list, texts, 0, 'D', false);
		FAIL() << "the film loaded";
	} catch (const Common::FatalError &e) {
		EXPECT_STREQ(e.what(), "Cannot load Dashwick film DATAVD04.001");
	}
}

} // namespace
} // namespace Velmora
