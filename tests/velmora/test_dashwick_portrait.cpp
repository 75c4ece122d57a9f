/*
 * Tests for DashwickFilmPortrait, which loads either a film named DATAV<letter><nn>.000 or a still
 * archive named .002 and shows portraits from it. For films, prepare() cuts frames forward in
 * calls limited by a frame budget, and any call for a later portrait also covers the earlier ones.
 * draw() cuts what it still needs, then scales the chosen frame into the given rectangle. For
 * archives, each portrait is a still chunk followed by a chunk of mouth animation. The folder,
 * binkFilm, pixelAt and filmFormat helpers come from FilmFixture.
 */
#include "graphics/managed_surface.h"

#include "dashwick/film/video.h"
#include "dashwick_film_fixture.h"
#include "dashwick_fixtures.h"

namespace Velmora {
namespace {

using namespace DashwickFilms;

class DashwickPortraitTest : public FilmFixture {
protected:
	/** The colour of film frame `n` of `name` at (x, y). */
	uint16 filmPixel(const char *name, uint n, int x, int y) {
		// A separate DashwickVideo decodes the reference frame, so the expected colour does not
		// depend on what the portrait under test has cut.
		DashwickVideo video;
		EXPECT_TRUE(video.load(name));
		EXPECT_TRUE(video.decodeToFrame(n));
		// The EXPECTs above do not stop the test, so a failed decode returns 0 instead of reading
		// a null frame.
		return video.currentFrame() ? pixelAt(*video.currentFrame(), x, y) : 0;
	}

	DashwickFilmPortrait portrait;
};

TEST_F(DashwickPortraitTest, OneForwardPassCutsEveryPortrait) {
	folder->write("DATAVB09.000", binkFilm(156));
	ASSERT_TRUE(portrait.load('B', 9));
	EXPECT_FALSE(portrait.stillMode());
	ASSERT_EQ(portrait.portraitCount(), 14u);
	// Most portraits are 12 frames apart, but two gaps are 6 frames (36 to 42 and 138 to 144); the
	// 36 to 42 gap gives loopFrames(3) == 6.
	const uint firsts[] = {0, 12, 24, 36, 42, 54, 66, 78, 90, 102, 114, 126, 138, 144};
	for (uint n = 0; n < 14; n++) {
		EXPECT_EQ(portrait.firstFrame(n), firsts[n]) << n;
	}
	EXPECT_EQ(portrait.loopFrames(3), 6u);

	EXPECT_EQ(portrait.prepare(13, 0), DashwickVideo::kNotYet);
	EXPECT_EQ(portrait.extractedTo(), 0u) << "budget 0 only asks";
	uint calls = 0;
	DashwickVideo::Readiness ready;
	// Each call cuts four more frames. 38 calls return kNotYet and reach frame 152. The 39th call
	// reaches 156 and reports kReady.
	while ((ready = portrait.prepare(13, 4)) == DashwickVideo::kNotYet) {
		calls++;
		EXPECT_EQ(portrait.extractedTo(), 4 * calls);
	}
	EXPECT_EQ(ready, DashwickVideo::kReady);
	EXPECT_EQ(calls, 38u) << "156 frames, four a call";
	for (uint n = 0; n < 14; n++) {
		EXPECT_EQ(portrait.prepare(n, 0), DashwickVideo::kReady) << "earlier portraits were cut on the way: " << n;
	}
	EXPECT_EQ(portrait.prepare(14, 4), DashwickVideo::kFailed) << "no such portrait";

	// Loading the film that is already loaded keeps its cut frames. Only close() resets them.
	ASSERT_TRUE(portrait.load('B', 9));
	EXPECT_EQ(portrait.extractedTo(), 156u) << "the same film again keeps its cut frames";
	portrait.close();
	ASSERT_TRUE(portrait.load('B', 9));
	EXPECT_EQ(portrait.extractedTo(), 0u) << "after a close the film is cut again";
}

TEST_F(DashwickPortraitTest, AFilmTooShortForItsPortraitsFails) {
	// With 20 frames, portrait 0 (frames 0 to 11) fits within one 12-frame call, but portrait 1,
	// which starts at 12, runs past the end of the film.
	folder->write("DATAVB02.000", binkFilm(20));
	ASSERT_TRUE(portrait.load('B', 2));
	EXPECT_EQ(portrait.prepare(0, 12), DashwickVideo::kReady);
	EXPECT_EQ(portrait.prepare(1, 12), DashwickVideo::kFailed);
	Graphics::ManagedSurface screen(64, 48, filmFormat());
	// Drawing a portrait that cannot be prepared returns false.
	EXPECT_FALSE(portrait.draw(screen, Common::Rect(0, 0, 64, 48), 1, 0));
}

TEST_F(DashwickPortraitTest, LoopFramesLandScaledOnTheScreen) {
	// A 1024 x 600 film drawn into a 512 x 300 rectangle.
	folder->write("DATAVB01.000", binkFilm(12, 1024, 600));
	ASSERT_TRUE(portrait.load('B', 1));
	const uint16 loopFrame1 = filmPixel("DATAVB01.000", 1, 540, 230);
	// Loop frame 1 must differ from frame 0 at this point, otherwise the check below could not
	// tell which frame was drawn.
	ASSERT_NE(loopFrame1, filmPixel("DATAVB01.000", 0, 540, 230));
	Graphics::ManagedSurface screen(600, 400, filmFormat());
	screen.clear(0x1234);
	ASSERT_TRUE(portrait.draw(screen, Common::Rect(0, 0, 512, 300), 0, 13)) << "drawing cuts what it needs";
	const struct {
		int x, y;
		// The loop frame's colour is expected exactly in the square from (268, 111) to (306, 149).
		// Each false point lies one pixel past one edge of that square.
		bool inside;
	} points[] = {{268, 111, true}, {306, 149, true}, {267, 111, false}, {268, 110, false}, {307, 149, false},
	              {306, 150, false}};
	for (const auto &p : points) {
		EXPECT_EQ(pixelAt(screen.rawSurface(), p.x, p.y) == loopFrame1, p.inside) << p.x << "," << p.y;
	}
}

TEST_F(DashwickPortraitTest, StillArchivesWithoutTheirFilm) {
	using DashwickFixtures::AnimationRun;
	// Twelve mouth frames. Only frame 1 has a pixel: (10, 10) in 0x07E0.
	std::vector<std::vector<AnimationRun>> mouths(12);
	mouths[1] = {{10, 10, {0x07E0}}};
	struct Case {
		char letter;
		uint number;
		uint portrait;
		int width, height;
	} cases[] = {{'I', 5, 3, 512, 300}, {'D', 8, 0, 288, 288}, {'H', 7, 1, 288, 288}};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.letter);
		VelmoraFixtures::ChunkArchiveBuilder archive(40);
		// Chunk 2p holds portrait p's still, with its bottom-right pixel painted 0xF800. Chunk 2p
		// + 1 holds its mouths.
		archive.chunk(2 * c.portrait,
		              patchRun((uint16)(c.width - 1), (uint16)(c.height - 1), {0xF800}));
		archive.chunk(2 * c.portrait + 1, DashwickFixtures::animation(mouths));
		folder->write(Common::String::format("DATAV%c%02u.002", c.letter, c.number).c_str(), archive.build());
		ASSERT_TRUE(portrait.load(c.letter, c.number));
		EXPECT_TRUE(portrait.stillMode());
		EXPECT_EQ(portrait.prepare(c.portrait + 1, 4), DashwickVideo::kFailed) << "its chunks are empty";
		Graphics::ManagedSurface screen(600, 400, filmFormat());
		const Common::Rect whole(0, 0, (int16)c.width, (int16)c.height);
		ASSERT_TRUE(portrait.draw(screen, whole, c.portrait, 1));
		EXPECT_EQ(pixelAt(screen.rawSurface(), c.width - 1, c.height - 1), 0xF800) << "the still is the right size";
		EXPECT_EQ(pixelAt(screen.rawSurface(), 10, 10), 0x07E0);
		// Mouth frame 13 lies past the twelve mouth frames, so pixel (10, 10) is expected to be 0
		// there.
		ASSERT_TRUE(portrait.draw(screen, whole, c.portrait, 13));
		EXPECT_EQ(pixelAt(screen.rawSurface(), 10, 10), 0) << "a frame past the mouths' last shows none";
	}
	// No .000 film and no .002 archive exist for I06.
	EXPECT_FALSE(portrait.load('I', 6)) << "neither film nor archive";
}

} // namespace
} // namespace Velmora
