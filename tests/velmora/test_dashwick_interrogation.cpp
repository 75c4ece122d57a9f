/*
 * Runs the interrogation scene on a game folder built in memory: RESOURCE.E04 holds a 1024×600
 * backdrop and three figure animations, and RESOURCE.003 holds stage 504's text table. Each test
 * loads the scene, seeds its random generator and starts it at a given time. It then steps update,
 * skipSpeech or stop and checks the speaking order, the record and speech cue of each line, the
 * figures' frames, the drawn screen and the refused cue tables. The sound test installs a headless
 * system so the scene gets a mixer, then restores the previous global system.
 */
#include <gtest/gtest.h>

#include "backend/headless/headless_system.h"
#include "common/textconsole.h"
#include "graphics/managed_surface.h"

#include "dashwick/sound/audio.h"
#include "dashwick/ui/interrogation.h"
#include "dashwick_fixtures.h"
#include "support/warning_capture.h"

#include <set>
#include <string>
#include <vector>

namespace Velmora {
namespace {

using VelmoraFixtures::Bytes;

// Frame count of each figure's animation; figure(f) emits exactly this many frames, so figure 0
// has frames 0 to 79.
const uint kFrames[3] = {80, 53, 33};
// Lowest frame a speaking figure may show, indexed by figure rather than by speaking group.
const uint kRest[3] = {67, 40, 20};
// Speech colour per speaking group, indexed by group number as the first test reads it.
const uint8 kColour[3] = {27, 22, 14};

/** Frame k of figure f: a pixel (f + 1, k) at (100, 0) and one at (200 + f, 0). */
Bytes figure(uint f) {
	std::vector<std::vector<DashwickFixtures::AnimationRun>> frames;
	for (uint k = 0; k < kFrames[f]; ++k) {
		// The top five bits name the figure and the low bits the frame: figure 1, frame 5 gives 2
		// << 11 | 5 = 0x1005, so a drawn pixel tells which figure and frame landed there.
		const uint16 pixel = (uint16)((f + 1) << 11 | k);
		// All figures share x 100, so the draw test can see which one is drawn last; x 200 + f is
		// a column only figure f writes.
		frames.push_back({{100, 0, {pixel}}, {(uint16)(200 + f), 0, {pixel}}});
	}
	return DashwickFixtures::animation(frames);
}

/** The text of record `record` of the stage. */
std::string line(uint16 record) {
	return "Line " + std::to_string(record);
}

/**
 * Stage 504: group g, line l has two records when l is 0, else one; records
 * count up from 500 and speech cues from 100 in step.
 */
Bytes stage504(const std::map<std::pair<uint32, uint32>, TextFixtures::Cue> &replaced = {}) {
	std::map<std::pair<uint32, uint32>, TextFixtures::Cue> cues;
	std::vector<std::string> large;
	for (uint32 g = 0; g < 3; ++g) {
		for (uint32 l = 0; l < (g == 2 ? 4u : 3u); ++l) {
			const uint8 count = l == 0 ? 2 : 1;
			const uint16 record = (uint16)(500 + large.size());
			// A single-record cue stores count 0 and a two-record cue stores 2; the speech cue is
			// the record minus 400, e.g. record 504 speaks cue 104.
			cues[{g, l}] = TextFixtures::Cue{record, (uint8)(count == 1 ? 0 : count), (uint16)(100 + large.size())};
			for (uint8 i = 0; i < count; ++i)
				large.push_back(line((uint16)(record + i)));
		}
	}
	for (const auto &r : replaced)
		cues[r.first] = r.second;
	TextFixtures::StageTextFileBuilder builder;
	builder.stage(504, cues, {"-"}, large);
	return builder.build();
}

class DashwickInterrogationTest : public ::testing::Test {
protected:
	void SetUp() override {
		Bytes backdrop(1024 * 600 * 2, 0x11);
		folder.write("RESOURCE.E04", VelmoraFixtures::buildChunkArchive({backdrop, figure(0), figure(1), figure(2)}));
		folder.write("RESOURCE.003", stage504());
	}
	void startWithSeed(uint32 seed, uint32 now = 1000) {
		// Every start is reseeded first, so each test seed fixes one speaking order.
		interrogation.random().setSeed(seed * 0x9E3779B9u + 1);
		interrogation.start(now);
	}

	VelmoraFixtures::GameFolder folder;
	// Built with a null mixer, so no effect or voice is played.
	DashwickInterrogation interrogation{nullptr, Common::kWindows1252};
	TestSupport::WarningCapture warnings; // no voices in the folder
};

TEST_F(DashwickInterrogationTest, EveryOrderSpeaksItsPhrasesRecordByRecordToTheEnd) {
	ASSERT_TRUE(interrogation.load());
	// Each order begins with group 0 or 1, and every second phrase is group 2; the four-phrase
	// orders add the other group and group 2 again.
	const std::vector<std::vector<uint8>> orders = {{0, 2}, {1, 2}, {1, 2, 0, 2}, {0, 2, 1, 2}};
	std::set<std::vector<uint8>> seen;
	for (uint32 seed = 0; seed < 40; ++seed) {
		SCOPED_TRACE(seed);
		startWithSeed(seed);
		std::vector<uint8> order;
		// The whole order is read from speaker(i) before any phrase is spoken.
		for (uint i = 0; i < interrogation.phraseCount(); ++i)
			order.push_back(interrogation.speaker(i));
		ASSERT_NE(std::find(orders.begin(), orders.end(), order), orders.end());
		seen.insert(order);
		for (uint phrase = 0; phrase < order.size(); ++phrase) {
			// The phrase index advances by one per finished line, however many records the line
			// has.
			ASSERT_EQ(interrogation.phrase(), phrase);
			const uint8 group = order[phrase];
			const uint16 first = interrogation.record();
			const uint16 cue = interrogation.speechCue();
			EXPECT_EQ(cue, first - 400) << "speech cues follow the records";
			EXPECT_EQ(interrogation.speech().text(), Common::U32String(line(first).c_str()));
			EXPECT_EQ(interrogation.speech().colour(), kColour[group]);
			// The first line of a group has a second record, shown with the next speech cue.
			const bool twoRecords = interrogation.record() == 500 || interrogation.record() == 504 ||
			                        interrogation.record() == 508;
			// Records 500, 504 and 508 are the line-0 cues of the three groups, the only cues with
			// count 2.
			if (twoRecords) {
				interrogation.skipSpeech();
				EXPECT_EQ(interrogation.record(), first + 1);
				EXPECT_EQ(interrogation.speechCue(), cue + 1);
			}
			// This skip ends the line; after the last phrase it leaves the scene finished, with
			// record 0 and no text shown.
			interrogation.skipSpeech();
		}
		EXPECT_TRUE(interrogation.finished());
		EXPECT_EQ(interrogation.record(), 0);
		EXPECT_FALSE(interrogation.speech().shown());
		interrogation.skipSpeech(); // nothing left to skip
		EXPECT_TRUE(interrogation.finished());
	}
	// Forty seeds must produce all four orders, so the chosen order really depends on the seed.
	EXPECT_EQ(seen.size(), 4u) << "all four orders come up";
}

TEST_F(DashwickInterrogationTest, ALineEndsByItselfAndTheSpeakerStaysAtRest) {
	ASSERT_TRUE(interrogation.load());
	startWithSeed(3, 1000);
	// Group g is shown by figure (g + 1) mod 3: group 0 by figure 1 and group 1 by figure 2, while
	// group 2, figure 0, never speaks first.
	const uint speaker = interrogation.speaker(0) == 0 ? 1 : interrogation.speaker(0) == 1 ? 2 : 0;
	const uint16 record = interrogation.record();
	// A silent line of a few characters lasts 3 s; the figures tick meanwhile.
	std::set<uint> others;
	// Updates every 20 ms from 1000 up to 3980, all within the 3000 ms the first line lasts.
	for (uint32 t = 1000; t < 4000; t += 20) {
		interrogation.update(t);
		// Its rest frame plus the mouth shape, never a gesture.
		EXPECT_GE(interrogation.figureFrame(speaker), kRest[speaker]);
		EXPECT_TRUE(interrogation.figureAtRest(speaker));
		for (uint f = 0; f < 3; ++f) {
			if (f != speaker)
				others.insert(interrogation.figureFrame(f));
		}
	}
	EXPECT_EQ(interrogation.record(), record);
	EXPECT_GT(others.size(), 3u) << "the listeners gesture";
	// Exactly 3000 ms after the start at 1000, the line ends by itself and the next record takes
	// over.
	interrogation.update(4000);
	EXPECT_NE(interrogation.record(), record);
	// stop ends the scene at once, and later updates do not restart it.
	interrogation.stop();
	EXPECT_TRUE(interrogation.finished());
	interrogation.update(5000);
	EXPECT_TRUE(interrogation.finished());
}

TEST_F(DashwickInterrogationTest, FiguresDrawOverTheBackdropInTheirOrder) {
	ASSERT_TRUE(interrogation.load());
	startWithSeed(1);
	// The screen is 168 rows taller than the 600-row backdrop; the checks find the backdrop's top
	// at y 84, half of 168, with black above it.
	Graphics::ManagedSurface screen(1024, 768, Graphics::PixelFormat::createFormatRGB565());
	screen.clear(0xFFFF);
	interrogation.draw(screen);
	const auto at = [&](int x, int y) { return *(const uint16 *)screen.getBasePtr(x, y); };
	EXPECT_EQ(at(0, 0), 0);
	// The backdrop was filled with byte 0x11, so each of its pixels reads 0x1111.
	EXPECT_EQ(at(0, 84), 0x1111);
	// All three figures put a pixel at x 100, and its top bits read 1, the value figure 0 writes,
	// so figure 0 covers the other two.
	EXPECT_EQ(at(100, 84) >> 11, 1) << "figure 0 is drawn last";
	// At x 200 + f only figure f draws, and its pixel encodes the frame that figure currently
	// shows.
	for (uint f = 0; f < 3; ++f)
		EXPECT_EQ(at(200 + f, 84), (uint16)((f + 1) << 11 | interrogation.figureFrame(f)));
}

TEST_F(DashwickInterrogationTest, BadCuesAndMissingDataAreRefused) {
	// Each case fills every slot with one bad cue. Loading still succeeds, and only start throws.
	// Record 499 lies below the first record 500, and 513 is one past the last record 512. Speech
	// cue 5999 with two records gives the second record cue 6000.
	const struct {
		const char *what;
		TextFixtures::Cue cue;
	} cases[] = {{"a static record", {499, 0, 100}},
	             {"past the rows", {513, 2, 100}},
	             {"no speech", {501, 0, 0}},
	             {"speech past 6000", {501, 2, 5999}}};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.what);
		std::map<std::pair<uint32, uint32>, TextFixtures::Cue> bad;
		for (uint32 g = 0; g < 3; ++g) {
			for (uint32 l = 0; l < 4; ++l)
				bad[{g, l}] = c.cue;
		}
		folder.write("RESOURCE.003", stage504(bad));
		DashwickInterrogation broken(nullptr, Common::kWindows1252);
		ASSERT_TRUE(broken.load());
		std::string message;
		try {
			broken.start(0);
		} catch (const Common::FatalError &e) {
			message = e.what();
		}
		EXPECT_EQ(message, "Invalid Dashwick interrogation speech cue");
	}
	// A 10-byte backdrop chunk instead of 1024 × 600 × 2 bytes makes load itself fail.
	folder.write("RESOURCE.E04", VelmoraFixtures::buildChunkArchive({Bytes(10), figure(0), figure(1), figure(2)}));
	DashwickInterrogation noBackdrop(nullptr, Common::kWindows1252);
	EXPECT_FALSE(noBackdrop.load());
}

TEST_F(DashwickInterrogationTest, GesturesSoundAtTheirFrames) {
	// Effect cues 23 to 25 of the desert's effect file, a second each.
	Bytes effects(1000 * 4, 0);
	// The effects file starts with 1000 little-endian 32-bit offsets, 4000 bytes; every cue first
	// points at the table's end, so it is empty.
	for (uint32 cue = 0; cue < 1000; ++cue)
		VelmoraFixtures::setUint32LE(effects, cue * 4, (uint32)effects.size());
	// Cues 23 to 25 each get 44100 bytes, and every later offset moves to the new end, so cue n
	// spans offset[n] to offset[n + 1]: cue 23 covers 4000 to 48100 and cue 24 covers 48100 to
	// 92200.
	for (uint32 cue = 23; cue <= 25; ++cue) {
		VelmoraFixtures::setUint32LE(effects, cue * 4, (uint32)effects.size());
		effects.resize(effects.size() + 44100, 1);
		for (uint32 later = cue + 1; later < 1000; ++later)
			VelmoraFixtures::setUint32LE(effects, later * 4, (uint32)effects.size());
	}
	folder.write("RESOURCE.S03", effects);
	// The scene takes its mixer from a headless backend installed as g_system, and the previous
	// system is put back at the end.
	OSystem *previous = g_system;
	HeadlessSystem *system = new HeadlessSystem();
	system->initBackend();
	g_system = system;
	{
		DashwickInterrogation sounding(system->getMixer(), Common::kWindows1252);
		ASSERT_TRUE(sounding.load());
		// Orders whose first speaker is group 0 leave figure 2 free and those of group 1 figure 1.
		struct Watch {
			uint figure, frame, channel;
		};
		// Figure 2 entering frame 9 must start effect channel 1, and figure 1 entering frame 10
		// must start channel 0.
		for (const Watch w : {Watch{2, 9, 1}, Watch{1, 10, 0}}) {
			SCOPED_TRACE(w.figure);
			bool heard = false;
			// Seeds are tried until the first speaker is the group that leaves the watched figure
			// free to gesture.
			for (uint32 seed = 1; seed < 200 && !heard; ++seed) {
				sounding.random().setSeed(seed * 0x9E3779B9u);
				sounding.start(0);
				if (sounding.speaker(0) != (w.figure == 2 ? 0 : 1))
					continue;
				// Time stays below 2900 ms, inside the 3000 ms first line, so the watched figure
				// remains a listener.
				for (uint32 t = 0; t < 2900 && !heard; t += 10) {
					const uint before = sounding.figureFrame(w.figure);
					sounding.update(t);
					// The effect must be playing on the update that enters the frame, and the
					// channel must stay silent while the figure is still below that frame.
					if (sounding.figureFrame(w.figure) == w.frame && before != w.frame) {
						EXPECT_TRUE(sounding.audio().effectPlaying(w.channel));
						heard = true;
					} else if (sounding.figureFrame(w.figure) < w.frame) {
						EXPECT_FALSE(sounding.audio().effectPlaying(w.channel)) << t;
					}
				}
				sounding.stop();
				EXPECT_FALSE(sounding.audio().effectPlaying(w.channel)) << "stopping stops every effect";
			}
			EXPECT_TRUE(heard);
		}
	}
	g_system = previous;
	delete system;
}

} // namespace
} // namespace Velmora
