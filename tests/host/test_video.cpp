/*
 * Drives the AVI and Bink decoders over films held in memory. The films are raw AVIs and Bink
 * files built by the support writers, or films the ffmpeg tool makes in the fixture's temporary
 * directory. Every test loads through the fixture, which installs a headless system as the global
 * g_system with a 320 x 200 screen, keeps each film's bytes alive for its decoder, and destroys
 * the decoders before the system. Pictures are checked by sampling pixels against the writer's
 * rawPixel pattern or by frame checksums. Timing is checked by advancing the headless clock by
 * hand and, where sound matters, capturing the mixed output; damaged films must be refused with at
 * least one warning.
 */
#include "video_test_support.h"

#include "audio/mixer.h"
#include "backend/headless/headless_system.h"
#include "common/file.h"
#include "common/memstream.h"
#include "graphics/surface.h"
#include "support/warning_capture.h"
#include "video/avi_decoder.h"
#include "video/bink_decoder.h"

#include <gtest/gtest.h>

#include <list>
#include <map>

using namespace VideoTest;

namespace {

// Base fixture for every test here; the parameterised suites derive from it to get the same system
// and loader.
class VideoTest : public testing::Test {
protected:
	void SetUp() override {
		// The headless system works inside the test's own temporary directory, where
		// makeFFmpegFilm writes films for loadFile to read.
		system = new HeadlessSystem(dir.str());
		g_system = system;
		system->initBackend();
		Graphics::PixelFormat format = Graphics::PixelFormat::createFormatXRGB8888();
		// The screen format set here is what a fresh decoder reports as its pixel format, as
		// RefusedOutputFormatsChangeNothing checks.
		system->initSize(320, 200, &format);
	}
	void TearDown() override {
		// Decoders go first, while the system they were created under is still installed as
		// g_system.
		decoders.clear();
		delete g_system;
		g_system = nullptr;
	}

	/** A decoder over `bytes` (kept alive by the fixture); null when the load fails. */
	template<class Decoder = Video::AVIDecoder>
	Decoder *load(const Bytes &bytes) {
		// films is a std::list, so later push_backs never move this element's bytes; the memory
		// stream below points straight into them for as long as the decoder lives.
		films.push_back(bytes);
		auto decoder = std::make_unique<Decoder>();
		// On a failed load the unique_ptr deletes the decoder as the function returns, and the
		// caller gets null; a refused film still leaves its bytes in films.
		if (!decoder->loadStream(new Common::MemoryReadStream(films.back().data(), (uint32)films.back().size())))
			return nullptr;
		Decoder *result = decoder.get();
		// The fixture owns every decoder that loaded, so tests work with raw pointers and never
		// delete them.
		decoders.push_back(std::move(decoder));
		return result;
	}

	Video::AVIDecoder *loadFile(const std::string &name) {
		// Reads the whole file into a string and copies it into Bytes, so it goes through the same
		// keep-alive path as generated films.
		const std::string data = TestSupport::readFile(dir.path() / name);
		return load(Bytes(data.begin(), data.end()));
	}

	TestSupport::TempDir dir;
	HeadlessSystem *system = nullptr;
	// Holds every film's bytes, including those of loads that failed, until the fixture is
	// destroyed.
	std::list<Bytes> films;
	std::vector<std::unique_ptr<Video::VideoDecoder>> decoders;
};

/** FNV-1a over a frame's visible pixels. */
uint64_t checksum(const Graphics::Surface &s) {
	uint64_t h = 1469598103934665603ull;
	for (int y = 0; y < s.h; y++) {
		// Each row's start is taken from getBasePtr, and only w * bytesPerPixel bytes are hashed,
		// so padding at the end of a row never changes the sum.
		const uint8_t *row = (const uint8_t *)s.getBasePtr(0, y);
		for (int i = 0; i < s.w * s.format.bytesPerPixel; i++)
			h = (h ^ row[i]) * 1099511628211ull;
	}
	return h;
}

/** The pixel at (x, y), without the unused byte of a format that has no alpha. */
uint32_t pixelAt(const Graphics::Surface &s, int x, int y) {
	const uint8_t *p = (const uint8_t *)s.getBasePtr(x, y);
	// Two-byte formats are read as a little-endian 16-bit value.
	if (s.format.bytesPerPixel == 2)
		return (uint32_t)(p[0] | p[1] << 8);
	const uint32_t value = (uint32_t)p[0] | (uint32_t)p[1] << 8 | (uint32_t)p[2] << 16 | (uint32_t)p[3] << 24;
	// RGBToColor(255, 255, 255) sets every colour bit of the format, so masking with it clears the
	// byte that a format without alpha leaves unused and whose contents the decoder may choose
	// freely.
	return s.format.aBits() ? value : value & s.format.RGBToColor(255, 255, 255);
}

// Splits a packed 0xRRGGBB value into its three channels and packs them in format f; for example
// 0x112233 gives r = 0x11, g = 0x22, b = 0x33.
uint32_t expected(const Graphics::PixelFormat &f, uint32_t rgb) {
	return f.RGBToColor((uint8_t)(rgb >> 16), (uint8_t)(rgb >> 8), (uint8_t)rgb);
}

// --- Pixels ---

struct FormatCase {
	const char *name;
	Graphics::PixelFormat format;
};

// Runs the raw-frame test once for each output format listed in the instantiation below.
class OutputFormat : public VideoTest, public testing::WithParamInterface<FormatCase> {};

TEST_P(OutputFormat, RawFramesComeOutPixelExact) {
	RawAVI film;
	Video::AVIDecoder *avi = load(writeRawAVI(film));
	ASSERT_NE(avi, nullptr);
	const Graphics::PixelFormat f = GetParam().format;
	ASSERT_TRUE(avi->setOutputPixelFormat(f));
	for (int n = 0; n < film.frames; n++) {
		const Graphics::Surface *frame = avi->decodeNextFrame();
		ASSERT_NE(frame, nullptr) << n;
		ASSERT_EQ(frame->format, f);
		ASSERT_EQ(frame->w, 64);
		ASSERT_EQ(frame->h, 48);
		// Sixteen samples per frame, covering the corners, the first rows and columns, and points
		// near the middle of a 64 x 48 picture.
		for (int y : {0, 1, 23, 47})
			for (int x : {0, 5, 31, 63})
				ASSERT_EQ(pixelAt(*frame, x, y), expected(f, rawPixel(n, x, y))) << "frame " << n << " at " << x << "," << y;
	}
	// Past the last frame the decoder gives null and stays on the last frame number instead of
	// stepping beyond it.
	EXPECT_EQ(avi->decodeNextFrame(), nullptr);
	EXPECT_EQ(avi->getCurFrame(), film.frames - 1);
}

// Each case is named by its format, so a failure shows which conversion broke.
INSTANTIATE_TEST_SUITE_P(Video, OutputFormat,
                         testing::Values(FormatCase{"RGB565", Graphics::PixelFormat::createFormatRGB565()},
                                         FormatCase{"RGB555", Graphics::PixelFormat::createFormatRGB555()},
                                         FormatCase{"XRGB8888", Graphics::PixelFormat::createFormatXRGB8888()},
                                         FormatCase{"ARGB8888", Graphics::PixelFormat::createFormatARGB8888()},
                                         FormatCase{"RGBA32", Graphics::PixelFormat::createFormatRGBA32()},
                                         FormatCase{"RGBA8888", Graphics::PixelFormat::createFormatRGBA8888()}),
                         [](const testing::TestParamInfo<FormatCase> &info) { return std::string(info.param.name); });

TEST_F(VideoTest, RefusedOutputFormatsChangeNothing) {
	Video::AVIDecoder *avi = load(writeRawAVI(RawAVI()));
	ASSERT_NE(avi, nullptr);
	const Graphics::PixelFormat before = avi->getPixelFormat();
	EXPECT_EQ(before, system->getScreenFormat());
	// The 3-byte format and the 4-bit-per-channel format with alpha below must be refused as well,
	// and none of the refusals may change the format already set.
	EXPECT_FALSE(avi->setOutputPixelFormat(Graphics::PixelFormat::createFormatCLUT8())) << "not a paletted film";
	EXPECT_FALSE(avi->setOutputPixelFormat(Graphics::PixelFormat(3, 8, 8, 8, 0, 16, 8, 0, 0)));
	EXPECT_FALSE(avi->setOutputPixelFormat(Graphics::PixelFormat(2, 4, 4, 4, 4, 8, 4, 0, 12)));
	EXPECT_EQ(avi->getPixelFormat(), before);
}

TEST_F(VideoTest, EmptyChunkRepeatsThePictureAndCounts) {
	RawAVI film;
	// Frames 2, 3 and 5 are written as empty chunks; they still count as frames and keep showing
	// the last real picture.
	film.emptyFrames = {2, 3, 5};
	Video::AVIDecoder *avi = load(writeRawAVI(film));
	ASSERT_NE(avi, nullptr);
	ASSERT_EQ(avi->getFrameCount(), 6u);
	// The picture each frame must show: 2 and 3 repeat frame 1, and 5 repeats frame 4.
	const int source[] = {0, 1, 1, 1, 4, 4};
	for (int n = 0; n < 6; n++) {
		const Graphics::Surface *frame = avi->decodeNextFrame();
		ASSERT_NE(frame, nullptr) << n;
		EXPECT_EQ(avi->getCurFrame(), n);
		EXPECT_EQ(pixelAt(*frame, 7, 9), expected(frame->format, rawPixel(source[n], 7, 9))) << n;
	}
	EXPECT_TRUE(avi->endOfVideo());
}

// --- Films made by ffmpeg: every codec and sound kind ---

struct FilmCase {
	const char *name;
	const char *rate;
	const char *video;
	const char *audio;
	Common::Rational expectedRate;
	bool paletted;
};

class FFmpegFilm : public VideoTest, public testing::WithParamInterface<FilmCase> {};

TEST_P(FFmpegFilm, LoadsAndDecodesEveryFrame) {
	const FilmCase &c = GetParam();
	// A case the installed ffmpeg cannot encode is skipped, not failed.
	if (!makeFFmpegFilm(dir, "film.avi", c.rate, c.video, c.audio))
		GTEST_SKIP() << "the ffmpeg tool cannot make this film";
	Video::AVIDecoder *avi = loadFile("film.avi");
	ASSERT_NE(avi, nullptr);
	EXPECT_EQ(avi->getWidth(), 64);
	EXPECT_EQ(avi->getHeight(), 48);
	EXPECT_EQ(avi->getFrameRate(), c.expectedRate);
	// A case with an empty audio option string makes a silent film.
	EXPECT_EQ(avi->hasAudio(), c.audio[0] != 0);
	const uint32 frames = avi->getFrameCount();
	// One second of film.
	EXPECT_EQ(frames, (uint32)((c.expectedRate.getNumerator() + c.expectedRate.getDenominator() - 1) /
	                           c.expectedRate.getDenominator()));
	// N × den frames at rate num.
	const Audio::Timestamp duration = avi->getDuration();
	// The duration counts in units of 1/num s; 30 frames at 30000/1001 fps last 30 × 1001 = 30030
	// units, that is 1 s and 30 units.
	EXPECT_EQ(duration.framerate(), (uint)c.expectedRate.getNumerator());
	EXPECT_EQ((uint64)duration.secs() * duration.framerate() + duration.numberOfFrames(),
	          (uint64)frames * c.expectedRate.getDenominator());
	EXPECT_EQ(avi->getPixelFormat().isCLUT8(), c.paletted);
	// Before any decode the current frame is -1, so the first decodeNextFrame yields frame 0.
	EXPECT_EQ(avi->getCurFrame(), -1);
	std::set<uint64_t> pictures;
	for (uint32 n = 0; n < frames; n++) {
		const Graphics::Surface *frame = avi->decodeNextFrame();
		ASSERT_NE(frame, nullptr) << n;
		EXPECT_EQ(avi->getCurFrame(), (int)n);
		pictures.insert(checksum(*frame));
	}
	// Distinct checksums over at least half the frames show that frames really were decoded, not
	// one picture repeated.
	EXPECT_GT(pictures.size(), frames / 2) << "the test pattern moves";
	if (c.paletted) {
		// Reading the palette clears its dirty flag, so the checks around getPalette must stay in
		// this order.
		EXPECT_TRUE(avi->hasDirtyPalette());
		const byte *palette = avi->getPalette();
		EXPECT_FALSE(avi->hasDirtyPalette());
		int lit = 0;
		// 768 bytes is 256 entries of three bytes each; a palette that is all zero would mean it
		// was never filled.
		for (int i = 0; i < 768; i++)
			lit += palette[i] != 0;
		EXPECT_GT(lit, 0);
	}
	EXPECT_EQ(avi->decodeNextFrame(), nullptr);
	EXPECT_TRUE(avi->endOfVideo());
}

// Each entry gives ffmpeg's rate and codec options and the rate, sound and palette the decoder
// must report; "-g" sets the distance between key frames and "-bf 0" turns off B-frames.
const FilmCase kFilms[] = {
    {"MSVideo1_PCMu8_15", "15", "-c:v msvideo1", "-c:a pcm_u8", Common::Rational(15), false},
    {"MSVideo1_NoSound_NTSC", "30000/1001", "-c:v msvideo1", "", Common::Rational(30000, 1001), false},
    {"Cinepak_PCMs16_15", "15", "-c:v cinepak", "-c:a pcm_s16le", Common::Rational(15), false},
    {"Cinepak_ADPCM_NTSC", "30000/1001", "-c:v cinepak", "-c:a adpcm_ms", Common::Rational(30000, 1001), false},
    {"MPEG4_ADPCM_15", "15", "-c:v mpeg4 -g 5 -bf 0", "-c:a adpcm_ms", Common::Rational(15), false},
    {"MPEG4_NoSound_NTSC", "30000/1001", "-c:v mpeg4 -g 7 -bf 0", "", Common::Rational(30000, 1001), false},
    {"RawPal8_PCMu8_15", "15", "-c:v rawvideo -pix_fmt pal8", "-c:a pcm_u8", Common::Rational(15), true},
    {"RawPal8_NoSound_NTSC", "30000/1001", "-c:v rawvideo -pix_fmt pal8", "", Common::Rational(30000, 1001), true},
};

INSTANTIATE_TEST_SUITE_P(Video, FFmpegFilm, testing::ValuesIn(kFilms),
                         [](const testing::TestParamInfo<FilmCase> &info) { return std::string(info.param.name); });

// --- Seeking ---

TEST_F(VideoTest, SeeksLandOnTheFrameAskedForFromAnyPosition) {
	// Key frames every 5 frames, so most seeks decode forward from one.
	if (!makeFFmpegFilm(dir, "seek.avi", "15", "-c:v mpeg4 -g 5 -bf 0", "", 2.0))
		GTEST_SKIP() << "the ffmpeg tool cannot make this film";
	// A separate decoder plays the whole film once to record every frame's checksum, which the
	// seeks below are compared against.
	Video::AVIDecoder *reference = loadFile("seek.avi");
	ASSERT_NE(reference, nullptr);
	std::vector<uint64_t> pictures;
	while (const Graphics::Surface *frame = reference->decodeNextFrame())
		pictures.push_back(checksum(*frame));
	ASSERT_EQ(pictures.size(), 30u);

	Video::AVIDecoder *avi = loadFile("seek.avi");
	ASSERT_NE(avi, nullptr);
	// Decodes decodeFirst frames, then seeks to seekTo, so each seek starts from a different
	// position.
	struct Step {
		int decodeFirst;
		uint seekTo;
	};
	// From the start, forward, backward, onto key frames and just after them, the last frame, back to 0.
	const Step steps[] = {{0, 7}, {3, 12}, {0, 4}, {2, 5}, {0, 29}, {0, 0}, {1, 10}, {0, 11}, {0, 9}, {4, 1}};
	for (const Step &step : steps) {
		for (int i = 0; i < step.decodeFirst; i++)
			ASSERT_NE(avi->decodeNextFrame(), nullptr);
		ASSERT_TRUE(avi->seekToFrame(step.seekTo)) << step.seekTo;
		// A seek leaves the frame before the target as current, so the next decode returns the
		// target itself.
		EXPECT_EQ(avi->getCurFrame(), (int)step.seekTo - 1);
		const Graphics::Surface *frame = avi->decodeNextFrame();
		ASSERT_NE(frame, nullptr) << step.seekTo;
		EXPECT_EQ(avi->getCurFrame(), (int)step.seekTo);
		EXPECT_EQ(checksum(*frame), pictures[step.seekTo]) << "frame " << step.seekTo;
	}
	// The film has frames 0 to 29; a seek to 30 is past the end and must fail.
	EXPECT_FALSE(avi->seekToFrame(30));
	// seek() takes the frame due at a time: 1000 ms at 15 fps is frame 15.
	ASSERT_TRUE(avi->seek(Audio::Timestamp(1000, 1000)));
	EXPECT_EQ(avi->getCurFrame(), 14);
	ASSERT_NE(avi->decodeNextFrame(), nullptr);
	EXPECT_EQ(avi->getCurFrame(), 15);
}

// --- Playing time ---

TEST_F(VideoTest, TimeFollowsTheClockWithoutSoundAndStopsWhilePaused) {
	RawAVI film;
	film.frames = 15;
	Video::AVIDecoder *avi = load(writeRawAVI(film));
	ASSERT_NE(avi, nullptr);
	// A decoder that has not been started never asks for an update.
	EXPECT_FALSE(avi->needsUpdate()) << "not started";
	avi->start();
	EXPECT_TRUE(avi->isPlaying());
	EXPECT_TRUE(avi->needsUpdate()) << "frame 0 is due at once";
	ASSERT_NE(avi->decodeNextFrame(), nullptr);
	EXPECT_FALSE(avi->needsUpdate());
	// At 15 fps frame 1 is due at 1000 / 15 = 66.7 ms, reported rounded up as 67 ms.
	EXPECT_EQ(avi->getTimeToNextFrame(), 67u);
	system->delayMillis(66);
	EXPECT_FALSE(avi->needsUpdate());
	system->delayMillis(1);
	EXPECT_TRUE(avi->needsUpdate()) << "frame 1 at 66.7 ms";
	EXPECT_EQ(avi->getTime(), 67u);

	avi->pauseVideo(true);
	EXPECT_TRUE(avi->isPaused());
	system->delayMillis(500);
	// While paused the 500 ms of clock time do not count; after unpausing, 33 more ms take the
	// time from 67 to 100.
	EXPECT_EQ(avi->getTime(), 67u);
	EXPECT_FALSE(avi->needsUpdate());
	avi->pauseVideo(false);
	system->delayMillis(33);
	EXPECT_EQ(avi->getTime(), 100u);

	// Playing through: every frame comes when due and the film ends.
	int decoded = 1;
	// Steps the clock 10 ms at a time for at most 2 s, decoding every frame that has become due.
	for (int ms = 0; ms < 2000 && !avi->endOfVideo(); ms += 10) {
		while (avi->needsUpdate()) {
			ASSERT_NE(avi->decodeNextFrame(), nullptr);
			decoded++;
			// No frame may come before its due time: frame n is due at n * 1000 / 15 ms.
			EXPECT_LE((uint32)avi->getCurFrame() * 1000 / 15, avi->getTime());
		}
		system->delayMillis(10);
	}
	EXPECT_EQ(decoded, 15);
	EXPECT_TRUE(avi->endOfVideo());
}

TEST_F(VideoTest, SoundLeadsTheTimeAndEndsTheFilmWhenPlayedOut) {
	RawAVI film;
	film.frames = 15;
	film.audioRate = 11025;
	Video::AVIDecoder *avi = load(writeRawAVI(film));
	ASSERT_NE(avi, nullptr);
	ASSERT_TRUE(avi->hasAudio());
	avi->setSoundType(Audio::Mixer::kMusicSoundType);
	// Mixed output is captured from here on, so the samples below cover only this film's sound.
	system->setAudioCapture(true);
	avi->start();
	system->delayMillis(250);
	// With a sound track the time follows the sound played so far, within 1 ms.
	EXPECT_NEAR((int)avi->getTime(), 250, 1);
	EXPECT_TRUE(system->getMixer()->hasActiveChannelOfType(Audio::Mixer::kMusicSoundType));
	int loud = 0;
	for (int16 sample : system->capturedAudio())
		loud += std::abs(sample) > 1000;
	EXPECT_GT(loud, 1000) << "the ramp is heard";

	avi->pauseVideo(true);
	system->delayMillis(300);
	EXPECT_NEAR((int)avi->getTime(), 250, 1);
	avi->pauseVideo(false);

	for (int ms = 0; ms < 3000 && !avi->endOfVideo(); ms += 10) {
		while (avi->needsUpdate())
			ASSERT_NE(avi->decodeNextFrame(), nullptr);
		system->delayMillis(10);
	}
	EXPECT_EQ(avi->getCurFrame(), 14);
	EXPECT_TRUE(avi->endOfVideo());
	EXPECT_FALSE(system->getMixer()->hasActiveChannelOfType(Audio::Mixer::kMusicSoundType));
	// The 15 frames last 1 s, and the 300 ms spent paused add to that, so the film cannot end
	// before 1300 ms of clock time.
	EXPECT_GE(system->getMillis(), 1000u + 300u) << "not before the sound played out";
}

TEST_F(VideoTest, RewindLoopsTheFilmWithItsSound) {
	RawAVI film;
	film.frames = 5;
	film.audioRate = 8000;
	Video::AVIDecoder *avi = load(writeRawAVI(film));
	ASSERT_NE(avi, nullptr);
	avi->start();
	// Plays the five-frame film three times; each pass checks every frame's picture from frame 0
	// again.
	for (int loop = 0; loop < 3; loop++) {
		int frames = 0;
		for (int ms = 0; ms < 1000 && !avi->endOfVideo(); ms += 10) {
			while (avi->needsUpdate()) {
				const Graphics::Surface *frame = avi->decodeNextFrame();
				ASSERT_NE(frame, nullptr);
				EXPECT_EQ(pixelAt(*frame, 3, 3), expected(frame->format, rawPixel(frames, 3, 3)));
				frames++;
			}
			system->delayMillis(10);
		}
		EXPECT_EQ(frames, 5) << "loop " << loop;
		ASSERT_TRUE(avi->endOfVideo());
		// Rewinding puts the frame back to -1 and the time to 0 and keeps the film playing, so the
		// next pass needs no new start().
		ASSERT_TRUE(avi->rewind());
		EXPECT_EQ(avi->getCurFrame(), -1);
		EXPECT_EQ(avi->getTime(), 0u);
		EXPECT_TRUE(avi->isPlaying());
	}
}

TEST_F(VideoTest, FourFilmsSoundAtOnce) {
	RawAVI film;
	film.frames = 15;
	film.audioRate = 11025;
	system->setAudioCapture(true);
	std::vector<Video::AVIDecoder *> playing;
	for (int i = 0; i < 4; i++) {
		Video::AVIDecoder *avi = load(writeRawAVI(film));
		ASSERT_NE(avi, nullptr);
		// Alternates between the two sound types, so sounds of both kinds play at once.
		avi->setSoundType(i % 2 ? Audio::Mixer::kMusicSoundType : Audio::Mixer::kSFXSoundType);
		avi->start();
		playing.push_back(avi);
	}
	system->delayMillis(400);
	for (Video::AVIDecoder *avi : playing) {
		EXPECT_NEAR((int)avi->getTime(), 400, 1);
		while (avi->needsUpdate())
			ASSERT_NE(avi->decodeNextFrame(), nullptr);
		// 400 ms at 15 fps is exactly when frame 6 is due (6 × 66.7), and frame 7 is not due until
		// 466.7 ms.
		EXPECT_EQ(avi->getCurFrame(), 6);
	}
	// Four ramps in phase: the mix is four times one ramp (less the mixer's headroom, more than one).
	int16 peak = 0;
	for (int16 sample : system->capturedAudio())
		peak = std::max<int16>(peak, (int16)std::abs(sample));
	EXPECT_GT(peak, 3 * 48 * 256 / 2);
}

// --- Damaged films ---

struct DamageCase {
	const char *name;
	// When null, the film spec alone produces the fault.
	std::function<void(Bytes &)> damage;
	RawAVI film;
};

// Builds a default raw film with only the frame count changed.
RawAVI withFrames(int frames) {
	RawAVI film;
	film.frames = frames;
	return film;
}

RawAVI withSize(int w, int h) {
	RawAVI film;
	film.width = w;
	film.height = h;
	// One frame keeps an oversized film small.
	film.frames = 1;
	return film;
}

RawAVI withCodec(const char *tag) {
	RawAVI film;
	// Packs the four characters little-endian into a FOURCC, first character in the lowest byte.
	film.compression = (uint32_t)tag[0] | (uint32_t)tag[1] << 8 | (uint32_t)tag[2] << 16 | (uint32_t)tag[3] << 24;
	return film;
}

class DamagedFilm : public VideoTest, public testing::WithParamInterface<DamageCase> {};

TEST_P(DamagedFilm, IsRefusedWithAWarning) {
	Bytes data = writeRawAVI(GetParam().film);
	if (GetParam().damage)
		GetParam().damage(data);
	// Counts the warnings raised while it exists, which covers the whole load.
	TestSupport::WarningCapture warnings;
	EXPECT_EQ(load(data), nullptr);
	EXPECT_GT(warnings.count(), 0u);
}

const DamageCase kDamages[] = {
    {"Truncated", [](Bytes &d) { d.resize(d.size() * 2 / 3); }, RawAVI()},
    {"OnlyTheHeader", [](Bytes &d) { d.resize(12); }, RawAVI()},
    {"Empty", [](Bytes &d) { d.clear(); }, RawAVI()},
    {"NotRiff", [](Bytes &d) { memcpy(d.data(), "RIFX", 4); }, RawAVI()},
    {"RiffSizeLies", [](Bytes &d) { set32(d, 4, (uint32_t)d.size() * 2); }, RawAVI()},
    {"ChunkPastTheEnd", [](Bytes &d) { set32(d, findTag(d, "LIST") + 4, 0x7FFFFFF0); }, RawAVI()},
    {"IndexPastTheEnd",
     [](Bytes &d) {
	     const size_t idx = findTag(d, "idx1");
	     set32(d, idx + 8 + 8, (uint32_t)d.size());
     },
     RawAVI()},
    {"IndexSizeLies",
     [](Bytes &d) {
	     const size_t idx = findTag(d, "idx1");
	     set32(d, idx + 8 + 12, 0x10000000);
     },
     RawAVI()},
    {"NoFrames", nullptr, withFrames(0)},
    {"TooWide", nullptr, withSize(4097, 2)},
    {"TooTall", nullptr, withSize(2, 5000)},
    {"UnknownCodec", nullptr, withCodec("QZX9")},
    {"NoHeaders", [](Bytes &d) { memcpy(&d[findTag(d, "hdrl")], "hdrX", 4); }, RawAVI()},
};

INSTANTIATE_TEST_SUITE_P(Video, DamagedFilm, testing::ValuesIn(kDamages),
                         [](const testing::TestParamInfo<DamageCase> &info) { return std::string(info.param.name); });

TEST_F(VideoTest, DamagedFrameIsNullAndThePictureGoesOn) {
	// Shortens one chunk so that the load succeeds and only the decode of that one frame fails.
	RawAVI film;
	Bytes data = writeRawAVI(film);
	// Frame 2 holds 100 bytes instead of a picture's worth: a short raw frame.
	const size_t idx = findTag(data, "idx1");
	const size_t moviTag = findTag(data, "movi");
	// Reads entry 2's little-endian offset from the index; the chunk sits at that offset from the
	// "movi" tag, and +4 is its size field.
	const uint32_t offset = (uint32_t)(data[idx + 8 + 2 * 16 + 8] | data[idx + 8 + 2 * 16 + 9] << 8 |
	                                   data[idx + 8 + 2 * 16 + 10] << 16 | data[idx + 8 + 2 * 16 + 11] << 24);
	set32(data, moviTag + offset + 4, 100);
	// The index entry's size is changed to match, so the file only fails when the frame is
	// decoded.
	set32(data, idx + 8 + 2 * 16 + 12, 100);
	TestSupport::WarningCapture warnings;
	Video::AVIDecoder *avi = load(data);
	ASSERT_NE(avi, nullptr);
	ASSERT_NE(avi->decodeNextFrame(), nullptr);
	ASSERT_NE(avi->decodeNextFrame(), nullptr);
	// The third decode, frame 2, gives null and leaves the current frame at 1.
	EXPECT_EQ(avi->decodeNextFrame(), nullptr);
	EXPECT_EQ(avi->getCurFrame(), 1) << "the frame number stays";
	EXPECT_GT(warnings.count(), 0u);
	// Frame 2 repeats frame 1; the others are themselves.
	for (int n = 2; n < film.frames; n++) {
		const Graphics::Surface *frame = avi->decodeNextFrame();
		ASSERT_NE(frame, nullptr) << n;
		EXPECT_EQ(avi->getCurFrame(), n);
		EXPECT_EQ(pixelAt(*frame, 1, 1), expected(frame->format, rawPixel(n == 2 ? 1 : n, 1, 1))) << n;
	}
}

TEST_F(VideoTest, DamagedSoundIsSilenceWhileThePictureGoesOn) {
	RawAVI film;
	film.frames = 15;
	film.audioRate = 11025;
	Bytes data = writeRawAVI(film);
	// An unknown sound format: the film plays on the clock, without sound.
	const size_t strf = findTag(data, "auds");
	// Searches a copy that starts at the audio stream header, so the "strf" found is the sound
	// format's own chunk; the start offset is added back to give a position in data.
	const size_t fmt = findTag(Bytes(data.begin() + (long)strf, data.end()), "strf") + strf;
	// Past the chunk's tag and size, the first two bytes are the format code, overwritten here
	// with an unknown value.
	data[fmt + 8] = 0x77;
	data[fmt + 9] = 0x77;
	TestSupport::WarningCapture warnings;
	Video::AVIDecoder *avi = load(data);
	ASSERT_NE(avi, nullptr);
	// The sound track is still reported; only its samples are silent.
	EXPECT_TRUE(avi->hasAudio());
	system->setAudioCapture(true);
	avi->start();
	for (int ms = 0; ms < 2000 && !avi->endOfVideo(); ms += 10) {
		while (avi->needsUpdate())
			ASSERT_NE(avi->decodeNextFrame(), nullptr);
		system->delayMillis(10);
	}
	EXPECT_EQ(avi->getCurFrame(), 14);
	// Every captured sample must be zero, so no stray output came from the unknown format.
	for (int16 sample : system->capturedAudio())
		ASSERT_EQ(sample, 0);
}

// --- Bink ---

/** The RGB a Bink fill shows (limited-range BT.601), for comparison within a few steps. */
struct BinkColour {
	BinkFill fill;
	uint8_t r, g, b;
};

const BinkColour kBinkColours[] = {
    {{16, 128, 128}, 0, 0, 0},   {{235, 128, 128}, 255, 255, 255}, {{81, 90, 240}, 255, 0, 0},
    {{145, 54, 34}, 0, 255, 0},  {{41, 240, 110}, 0, 0, 255},      {{126, 128, 128}, 128, 128, 128},
};

void expectColour(const Graphics::Surface &frame, int x, int y, const BinkColour &c, const char *what) {
	uint8_t r, g, b;
	frame.format.colorToRGB(pixelAt(frame, x, y), r, g, b);
	// A tolerance of 9 per channel allows for the rounding of the colour conversion and of 16-bit
	// formats.
	EXPECT_NEAR(r, c.r, 9) << what;
	EXPECT_NEAR(g, c.g, 9) << what;
	EXPECT_NEAR(b, c.b, 9) << what;
}

TEST_F(VideoTest, BinkFillsShowTheirColourInEveryFormat) {
	BinkSpec film;
	film.frames.clear();
	for (const BinkColour &c : kBinkColours)
		film.frames.push_back(c.fill);
	for (const Graphics::PixelFormat &format :
	     {Graphics::PixelFormat::createFormatRGB565(), Graphics::PixelFormat::createFormatARGB8888()}) {
		// Each format gets a fresh decoder on a new copy of the film, so the second run starts
		// from frame 0.
		Video::BinkDecoder *bink = load<Video::BinkDecoder>(writeBink(film));
		ASSERT_NE(bink, nullptr);
		EXPECT_FALSE(bink->hasAudio());
		ASSERT_TRUE(bink->setOutputPixelFormat(format));
		EXPECT_EQ(bink->getFrameCount(), (uint32)std::size(kBinkColours));
		for (const BinkColour &c : kBinkColours) {
			const Graphics::Surface *frame = bink->decodeNextFrame();
			ASSERT_NE(frame, nullptr);
			ASSERT_EQ(frame->format, format);
			for (auto [x, y] : {std::pair{0, 0}, {63, 47}, {30, 20}})
				expectColour(*frame, x, y, c, "fill");
			// With an alpha channel every pixel must be fully opaque.
			if (format.aBits()) {
				EXPECT_EQ(pixelAt(*frame, 5, 5) >> 24, 0xFFu);
			}
		}
		EXPECT_EQ(bink->decodeNextFrame(), nullptr);
		EXPECT_TRUE(bink->endOfVideo());
	}
}

TEST_F(VideoTest, BinkRateDurationAndSeeks) {
	BinkSpec film;
	film.rateNum = 30000;
	film.rateDen = 1001;
	film.frames.clear();
	for (int i = 0; i < 40; i++)
		film.frames.push_back(kBinkColours[i % std::size(kBinkColours)].fill);
	film.keyFrames = {0, 10, 20, 30};
	Video::BinkDecoder *bink = load<Video::BinkDecoder>(writeBink(film));
	ASSERT_NE(bink, nullptr);
	EXPECT_EQ(bink->getFrameRate(), Common::Rational(30000, 1001));
	const Audio::Timestamp duration = bink->getDuration();
	EXPECT_EQ(duration.framerate(), 30000u);
	// 40 frames at 30000/1001 fps last 40 × 1001 units of 1/30000 s.
	EXPECT_EQ((uint64)duration.secs() * 30000 + duration.numberOfFrames(), 40u * 1001);
	// Seeks go forward, back, to the first and last frames, onto a key frame and just after one.
	for (uint frame : {5u, 25u, 0u, 39u, 10u, 11u, 3u}) {
		ASSERT_TRUE(bink->seekToFrame(frame)) << frame;
		EXPECT_EQ(bink->getCurFrame(), (int)frame - 1);
		const Graphics::Surface *picture = bink->decodeNextFrame();
		ASSERT_NE(picture, nullptr);
		EXPECT_EQ(bink->getCurFrame(), (int)frame);
		expectColour(*picture, 9, 9, kBinkColours[frame % std::size(kBinkColours)], "after a seek");
	}
}

TEST_F(VideoTest, BinkSoundTrackIsReported) {
	BinkSpec film;
	film.audioTracks = 1;
	Video::BinkDecoder *bink = load<Video::BinkDecoder>(writeBink(film));
	ASSERT_NE(bink, nullptr);
	EXPECT_TRUE(bink->hasAudio());
	for (size_t i = 0; i < film.frames.size(); i++)
		ASSERT_NE(bink->decodeNextFrame(), nullptr);
}

// Builds a default Bink spec with one field changed by change.
BinkSpec binkWith(std::function<void(BinkSpec &)> change) {
	BinkSpec film;
	change(film);
	return film;
}

struct BinkDamage {
	const char *name;
	std::function<void(Bytes &)> damage;
	BinkSpec film;
};

class DamagedBink : public VideoTest, public testing::WithParamInterface<BinkDamage> {};

TEST_P(DamagedBink, IsRefusedWithAWarning) {
	Bytes data = writeBink(GetParam().film);
	if (GetParam().damage)
		GetParam().damage(data);
	TestSupport::WarningCapture warnings;
	EXPECT_EQ(load<Video::BinkDecoder>(data), nullptr);
	EXPECT_GT(warnings.count(), 0u);
}

// Each lambda overwrites a field at a fixed offset of the written file, or cuts the file short; a
// null damage means the spec itself yields the bad file.
const BinkDamage kBinkDamages[] = {
    {"Truncated", [](Bytes &d) { d.resize(d.size() - 5); }, BinkSpec()},
    {"HeaderOnly", [](Bytes &d) { d.resize(30); }, BinkSpec()},
    {"BadVersion", [](Bytes &d) { d[3] = 'z'; }, BinkSpec()},
    {"SizeLies", [](Bytes &d) { set32(d, 4, 0x7FFFFFF0); }, BinkSpec()},
    {"NoFrames", [](Bytes &d) { set32(d, 8, 0); }, BinkSpec()},
    {"TooManyFrames", [](Bytes &d) { set32(d, 8, 5000000); }, BinkSpec()},
    {"IndexPastTheEnd", [](Bytes &d) { set32(d, 8, 100000); }, BinkSpec()},
    {"FrameBeforeTheIndex", [](Bytes &d) { set32(d, 48, 8); }, BinkSpec()},
    {"FramesOutOfOrder", [](Bytes &d) { set32(d, 48 + 8, 60 | 1); }, BinkSpec()},
    {"FramePastTheEnd", [](Bytes &d) { set32(d, 48 + 8, (uint32_t)d.size() + 16); }, BinkSpec()},
    {"NoRate", [](Bytes &d) { set32(d, 32, 0); }, BinkSpec()},
    {"TooManySoundTracks", [](Bytes &d) { set32(d, 40, 300); }, BinkSpec()},
    {"TooWide", nullptr, binkWith([](BinkSpec &s) { s.width = 4100; })},
    {"ZeroHeight", nullptr, binkWith([](BinkSpec &s) { s.height = 0; })},
};

INSTANTIATE_TEST_SUITE_P(Video, DamagedBink, testing::ValuesIn(kBinkDamages),
                         [](const testing::TestParamInfo<BinkDamage> &info) { return std::string(info.param.name); });

} // namespace
