/*
 * Tests the WAV and VOC decoders in three ways: files that sox generates and decodes as the
 * sample-exact reference, sox files damaged on purpose, and hand-built VOC blocks and WAV headers
 * that must decode or be refused with a given warning. Each test builds its bytes, wraps them with
 * memoryStream into an owning in-memory stream, and hands that to the decoder through wav or voc,
 * which take ownership of it. WarningCapture collects warnings raised during a case so they can be
 * matched by substring. Tests that need sox skip themselves when it is not installed.
 */
#include <gtest/gtest.h>

#include "audio/audiostream.h"
#include "audio/decoders/raw.h"
#include "audio/decoders/voc.h"
#include "audio/decoders/wave.h"
#include "common/archive.h"
#include "common/memstream.h"
#include "support/tempdir.h"

#include "audio_test_support.h"
#include "support/warning_capture.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

// WAV and VOC files are made by sox while the tests run, and sox's own
// decoding of each file to raw 16-bit samples is the reference our decoders
// must match sample for sample.

namespace {

using namespace Audio;
using AudioTest::readAll;
using TestSupport::WarningCapture;
using Bytes = std::vector<byte>;

bool haveSox() {
	// The static local runs the shell probe only once per process, so every later call reuses the
	// first exit status.
	static const int status = std::system("sox --version >/dev/null 2>&1");
	return status == 0;
}

// The do/while(0) wrapper makes the macro a single statement. GTEST_SKIP returns from the
// enclosing function, so the macro only skips a test when used directly in the test body.
#define REQUIRE_SOX()                                                   \
	do {                                                                \
		if (!haveSox())                                                 \
			GTEST_SKIP() << "sox is not installed; decoder tests skipped"; \
	} while (0)

bool sox(const std::string &args) {
	// Success is sox's exit status 0. Callers quote paths themselves inside the argument string.
	return std::system(("sox " + args + " 2>/dev/null").c_str()) == 0;
}

/** The sample rate sox reads from a file (-1 on failure). */
double soxRate(const std::string &path) {
	// soxi -r prints the rate as a number; popen failure or an unparsable reply both yield -1,
	// which matches no decoded rate.
	FILE *pipe = popen(("soxi -r '" + path + "' 2>/dev/null").c_str(), "r");
	if (!pipe)
		return -1;
	double value = -1;
	if (fscanf(pipe, "%lf", &value) != 1)
		value = -1;
	pclose(pipe);
	return value;
}

Bytes readBytes(const std::string &path) {
	const std::string text = TestSupport::readFile(path);
	return Bytes(text.begin(), text.end());
}

/** sox's decoding of `path` as signed 16-bit little-endian samples. */
std::vector<int16> soxReference(TestSupport::TempDir &dir, const std::string &path) {
	const std::string raw = (dir.path() / "reference.raw").string();
	// -D turns off dithering, so sox's conversion to signed 16-bit little-endian is deterministic.
	// An empty result tells callers sox failed. Each call overwrites the same reference.raw in the
	// directory.
	if (!sox("-D '" + path + "' -t raw -e signed-integer -b 16 -L '" + raw + "'"))
		return {};
	const Bytes bytes = readBytes(raw);
	// Integer division drops a stray odd byte rather than reading past the end.
	std::vector<int16> samples(bytes.size() / 2);
	for (size_t i = 0; i < samples.size(); i++)
		samples[i] = (int16)READ_LE_UINT16(&bytes[2 * i]);
	return samples;
}

/** An owning memory stream over a copy of `bytes`, positioned at `start`. */
Common::SeekableReadStream *memoryStream(const Bytes &bytes, size_t start = 0) {
	// The extra byte keeps the allocation non-empty when bytes is empty, so the stream always has
	// a buffer to own and free.
	byte *copy = (byte *)malloc(bytes.size() + 1);
	if (!bytes.empty())
		memcpy(copy, bytes.data(), bytes.size());
	auto *stream = new Common::MemoryReadStream(copy, (uint32)bytes.size(), Common::DisposeAfterUse::YES);
	// A nonzero start lets VOC tests place the decoder in the middle of a larger file.
	stream->seek((int64)start);
	return stream;
}

SeekableAudioStream *wav(const Bytes &bytes) {
	return makeSeekableWAVStream(memoryStream(bytes), Common::DisposeAfterUse::YES);
}

SeekableAudioStream *voc(const Bytes &bytes, size_t start = 0) {
	// FLAG_UNSIGNED is passed as the default sample flag for VOC data.
	return makeVOCStream(memoryStream(bytes, start), FLAG_UNSIGNED, Common::DisposeAfterUse::YES);
}

/** The first `count` samples of `v`. */
std::vector<int16> prefix(const std::vector<int16> &v, size_t count) {
	// The count is clamped to the vector size, so asking for more samples than exist returns the
	// whole vector.
	return std::vector<int16>(v.begin(), v.begin() + (ptrdiff_t)std::min(count, v.size()));
}

// --- Files made by sox, decoded both ways ------------------------------------------

struct SoxCase {
	const char *name;
	const char *type; // "wav" or "voc"
	int rate;
	int channels;
	// Spliced into the sox command line before "-t", so it picks the bit depth or ADPCM encoding.
	const char *encoding; // sox output options
};

// Lets gtest print a case by its name in failure messages.
void PrintTo(const SoxCase &c, std::ostream *os) {
	*os << c.name;
}

/** Makes a file of the case's format: a sweep, and a second tone on the right channel. */
std::string makeSoxFile(TestSupport::TempDir &dir, const SoxCase &c) {
	const std::string path = (dir.path() / (std::string(c.name) + "." + c.type)).string();
	const std::string tones = c.channels == 2 ? "sine 300-3000 square 220" : "sine 300-3000";
	// 0.3 s at the lowest rate used, 8000 Hz, gives 2400 frames, comfortably above the 1000
	// samples the test requires.
	const bool ok = sox("-n -r " + std::to_string(c.rate) + " -c " + std::to_string(c.channels) + " " + c.encoding +
	                    " -t " + c.type + " '" + path + "' synth 0.3 " + tones + " vol 0.7");
	// An empty path is the failure signal that the tests assert on.
	return ok ? path : std::string();
}

class SoxDecodeTest : public testing::TestWithParam<SoxCase> {
protected:
	TestSupport::TempDir dir;
};

TEST_P(SoxDecodeTest, MatchesSoxSampleForSample) {
	REQUIRE_SOX();
	const SoxCase &c = GetParam();
	const std::string path = makeSoxFile(dir, c);
	ASSERT_FALSE(path.empty()) << "sox could not write " << c.name;
	const std::vector<int16> reference = soxReference(dir, path);
	// Guards against sox producing an almost empty reference that would make the comparison
	// meaningless.
	ASSERT_GT(reference.size(), 1000u);

	const Bytes bytes = readBytes(path);
	const bool isWav = std::string(c.type) == "wav";
	// sox pads the last ADPCM block and ignores the "fact" chunk that says
	// where the sound ends; we stop there. Up to that point both agree.
	size_t expectedSamples = reference.size();
	// Only WAV ADPCM needs the fact chunk. For PCM WAV and for VOC, the sox sample count is taken
	// as is.
	if (isWav) {
		WAVInfo info;
		std::unique_ptr<Common::SeekableReadStream> in(memoryStream(bytes));
		ASSERT_TRUE(readWAVHeader(*in, info));
		if (info.formatTag != kWAVFormatPCM) {
			ASSERT_GT(info.factFrames, 0u);
			ASSERT_LE((size_t)info.factFrames * c.channels, reference.size());
			// Samples are frames times channels, so a stereo fact count of N frames expects 2N
			// samples.
			expectedSamples = (size_t)info.factFrames * c.channels;
		}
	}

	std::unique_ptr<SeekableAudioStream> stream(isWav ? wav(bytes) : voc(bytes));
	ASSERT_TRUE(stream);
	EXPECT_EQ(stream->isStereo(), c.channels == 2);
	// sox keeps fractional VOC rates (1000000 / 96 = 10416.7 Hz); ours is the nearest whole rate.
	EXPECT_EQ(stream->getRate(), std::lround(soxRate(path)));
	EXPECT_EQ(stream->getLength().totalNumberOfFrames(), (int)(expectedSamples / c.channels));

	const std::vector<int16> decoded = readAll(*stream);
	ASSERT_EQ(decoded.size(), expectedSamples);
	// ASSERT stops at the first differing sample, so a broken decoder reports one index instead of
	// thousands.
	for (size_t i = 0; i < decoded.size(); i++)
		ASSERT_EQ(decoded[i], reference[i]) << "sample " << i;

	// Seeking lands on the same samples (in ADPCM, in the middle of a block).
	const size_t frame = expectedSamples / c.channels / 2 + 3;
	// The timestamp is expressed at the stream's own rate, so the seek target is an exact frame.
	ASSERT_TRUE(stream->seek(Timestamp(0, (uint)frame, (uint)stream->getRate())));
	const std::vector<int16> tail = readAll(*stream);
	ASSERT_EQ(tail.size(), expectedSamples - frame * c.channels);
	EXPECT_TRUE(std::equal(tail.begin(), tail.end(), reference.begin() + (ptrdiff_t)(frame * c.channels)));
}

// Eight WAV cases (8- and 16-bit PCM, MS and IMA ADPCM, mono and stereo) and five VOC cases. Each
// case's name becomes its test name.
INSTANTIATE_TEST_SUITE_P(
    Files, SoxDecodeTest,
    testing::Values(SoxCase{"wavU8Mono8000", "wav", 8000, 1, "-b 8"},
                    SoxCase{"wavU8Stereo11025", "wav", 11025, 2, "-b 8"},
                    SoxCase{"wavS16Mono22050", "wav", 22050, 1, "-b 16"},
                    SoxCase{"wavS16Stereo44100", "wav", 44100, 2, "-b 16"},
                    SoxCase{"wavMSADPCMMono22050", "wav", 22050, 1, "-e ms-adpcm"},
                    SoxCase{"wavMSADPCMStereo11025", "wav", 11025, 2, "-e ms-adpcm"},
                    SoxCase{"wavIMAADPCMMono8000", "wav", 8000, 1, "-e ima-adpcm"},
                    SoxCase{"wavIMAADPCMStereo44100", "wav", 44100, 2, "-e ima-adpcm"},
                    SoxCase{"vocU8Mono8000", "voc", 8000, 1, "-b 8"},
                    SoxCase{"vocU8Mono11025", "voc", 11025, 1, "-b 8"},
                    SoxCase{"vocU8Stereo22050", "voc", 22050, 2, "-b 8"},
                    SoxCase{"vocS16Mono11025", "voc", 11025, 1, "-b 16"},
                    SoxCase{"vocS16Stereo44100", "voc", 44100, 2, "-b 16"}),
    [](const testing::TestParamInfo<SoxCase> &info) { return std::string(info.param.name); });

class SoxDamageTest : public testing::Test {
protected:
	/** A sox file of `c` and sox's samples for it. */
	bool make(const SoxCase &c) {
		if (!haveSox())
			return false;
		const std::string path = makeSoxFile(dir, c);
		if (path.empty())
			return false;
		bytes = readBytes(path);
		reference = soxReference(dir, path);
		return !reference.empty();
	}

	TestSupport::TempDir dir;
	// The generated file, which each test damages in place.
	Bytes bytes;
	// sox's decoding of the undamaged file, so damaged output is checked against a prefix of it.
	std::vector<int16> reference;
};

TEST_F(SoxDamageTest, ATruncatedWavPlaysWhatIsThereAndWarns) {
	REQUIRE_SOX();
	ASSERT_TRUE(make({"cut", "wav", 22050, 2, "-b 16"}));
	// The canonical header is 44 bytes; keep 250 frames and one stray byte.
	bytes.resize(44 + 1000 + 1);
	WarningCapture warnings;
	std::unique_ptr<SeekableAudioStream> stream(wav(bytes));
	ASSERT_TRUE(stream);
	EXPECT_TRUE(warnings.saw("data chunk at offset 36 claims"));
	EXPECT_EQ(readAll(*stream), prefix(reference, 500));
}

TEST_F(SoxDamageTest, ATruncatedADPCMWavPlaysItsWholeBlocksAndThePartialOne) {
	REQUIRE_SOX();
	ASSERT_TRUE(make({"cutadpcm", "wav", 11025, 1, "-e ms-adpcm"}));
	WAVInfo info;
	{
		std::unique_ptr<Common::SeekableReadStream> in(memoryStream(bytes));
		ASSERT_TRUE(readWAVHeader(*in, info));
	}
	ASSERT_EQ(info.formatTag, kWAVFormatMSADPCM);
	// One full block, then the header and 10 bytes (20 frames) of the next.
	bytes.resize((size_t)info.dataOffset + info.blockAlign + 7 + 10);
	WarningCapture warnings;
	std::unique_ptr<SeekableAudioStream> stream(wav(bytes));
	ASSERT_TRUE(stream);
	EXPECT_EQ(readAll(*stream), prefix(reference, info.samplesPerBlock + 2 + 20));
	EXPECT_TRUE(warnings.saw("claims"));
}

TEST_F(SoxDamageTest, BytesAfterTheDataChunkAreIgnored) {
	REQUIRE_SOX();
	ASSERT_TRUE(make({"tail", "wav", 11025, 1, "-b 8"}));
	Bytes longer = bytes;
	// These four bytes lie past the declared RIFF and data sizes, so the decoder must not read
	// them.
	longer.insert(longer.end(), {0x01, 0x02, 0x03, 0x04});
	std::unique_ptr<SeekableAudioStream> stream(wav(longer));
	ASSERT_TRUE(stream);
	EXPECT_EQ(readAll(*stream), reference);

	// A data chunk that says it is shorter than the bytes after it: only its own bytes play.
	Bytes shorter = bytes;
	// Offset 40 is the data chunk size in sox's 44-byte header. At 8-bit mono, one byte is one
	// sample, so cutting 100 bytes cuts 100 samples.
	const uint32 declared = READ_LE_UINT32(&shorter[40]);
	WRITE_LE_UINT32(&shorter[40], declared - 100);
	stream.reset(wav(shorter));
	ASSERT_TRUE(stream);
	EXPECT_EQ(readAll(*stream), prefix(reference, declared - 100));
}

TEST_F(SoxDamageTest, ATruncatedVocPlaysWhatIsThereAndWarns) {
	REQUIRE_SOX();
	ASSERT_TRUE(make({"cutvoc", "voc", 11025, 1, "-b 8"}));
	// Header (26) + block header (4) + rate and codec (2) + 300 samples.
	bytes.resize(26 + 4 + 2 + 300);
	WarningCapture warnings;
	std::unique_ptr<SeekableAudioStream> stream(voc(bytes));
	ASSERT_TRUE(stream);
	EXPECT_EQ(readAll(*stream), prefix(reference, 300));
	EXPECT_TRUE(warnings.saw("block 1 at offset 26 claims"));
	EXPECT_TRUE(warnings.saw("without a terminator"));
}

TEST_F(SoxDamageTest, VocBlocksInsideALargerFileAreFoundAtThePosition) {
	REQUIRE_SOX();
	ASSERT_TRUE(make({"inner", "voc", 22050, 2, "-b 16"}));
	// The filler byte is not a VOC block type the decoder plays, so any read outside the embedded
	// file would show up in the samples.
	const Bytes junk(100, 0xEE);

	// With the file header, 100 bytes into a larger file, followed by more data.
	Bytes file = junk;
	file.insert(file.end(), bytes.begin(), bytes.end());
	file.insert(file.end(), junk.begin(), junk.end());
	// Decoding starts at offset 100, where the VOC file header begins.
	std::unique_ptr<SeekableAudioStream> stream(voc(file, junk.size()));
	ASSERT_TRUE(stream);
	EXPECT_EQ(readAll(*stream), reference);

	// Without it: the first block starts at the position.
	file = junk;
	// Skipping the 26-byte file header leaves the first block exactly at the start position.
	file.insert(file.end(), bytes.begin() + 26, bytes.end());
	file.insert(file.end(), junk.begin(), junk.end());
	stream.reset(voc(file, junk.size()));
	ASSERT_TRUE(stream);
	EXPECT_EQ(readAll(*stream), reference);
}

// --- Hand-made files -------------------------------------------------------------------

/** A VOC block: type, 24-bit length, body. */
void block(Bytes &out, byte type, const Bytes &body) {
	out.push_back(type);
	out.push_back((byte)body.size());
	out.push_back((byte)(body.size() >> 8));
	out.push_back((byte)(body.size() >> 16));
	out.insert(out.end(), body.begin(), body.end());
}

// With FLAG_UNSIGNED, 0x90 decodes to (0x90 - 0x80) × 256 = 4096 and 0x70 to -4096. The repeat
// count 2 plays the two-sample block 3 times (6 samples), the silence length field 2 gives 3 zero
// frames, and 0x80 and 0xFF give 0 and 32512, for 11 frames in total. The text and marker blocks
// add nothing.
TEST(VocBlocksTest, RepeatsSilenceMarkersAndContinuations) {
	// 1000000 / (256 - 156) = 10000 Hz.
	Bytes file;
	block(file, 5, {'h', 'i', 0});                 // text
	block(file, 6, {0x02, 0x00});                  // repeat: 2 more times
	block(file, 1, {156, 0x00, 0x90, 0x70});       // two samples
	block(file, 7, {});                            // repeat end
	block(file, 4, {0x01, 0x00});                  // marker
	block(file, 3, {0x02, 0x00, 156});             // 3 frames of silence
	block(file, 2, {0x80, 0xFF});                  // continuation in the same format
	file.push_back(0);                             // terminator
	file.insert(file.end(), {1, 2, 3});            // never read
	std::unique_ptr<SeekableAudioStream> stream(voc(file));
	ASSERT_TRUE(stream);
	EXPECT_EQ(stream->getRate(), 10000);
	EXPECT_FALSE(stream->isStereo());
	const std::vector<int16> expected = {4096, -4096, 4096, -4096, 4096, -4096, 0, 0, 0, 0, 32512};
	EXPECT_EQ(stream->getLength().totalNumberOfFrames(), (int)expected.size());
	EXPECT_EQ(readAll(*stream), expected);
	// Frame 5 at 10000 Hz leaves the last 6 samples. The prefix of 99 simply takes all of them.
	ASSERT_TRUE(stream->seek(Timestamp(0, 5, 10000)));
	EXPECT_EQ(readAll(*stream), prefix(std::vector<int16>(expected.begin() + 5, expected.end()), 99));
}

TEST(VocBlocksTest, ExtendedBlockMakesTheNextSoundBlockStereo) {
	// Time constant 65536 - 256000000 / (2 × 8000) = 49536 for 8000 Hz stereo.
	Bytes file;
	// Time constant 0xC180 = 49536 little-endian, then a pack byte 0 and a mode byte 1 for stereo.
	// These settings override the next sound block's own time constant and codec.
	block(file, 8, {0x80, 0xC1, 0x00, 0x01});
	block(file, 1, {0x00, 0x00, 0x80, 0xFF, 0x00, 0x80});
	file.push_back(0);
	std::unique_ptr<SeekableAudioStream> stream(voc(file));
	ASSERT_TRUE(stream);
	EXPECT_TRUE(stream->isStereo());
	EXPECT_EQ(stream->getRate(), 8000);
	// The four unsigned bytes 0x80, 0xFF, 0x00 and 0x80 become 0, 32512, -32768 and 0: two stereo
	// frames.
	EXPECT_EQ(readAll(*stream), (std::vector<int16>{0, 32512, -32768, 0}));
}

TEST(VocBlocksTest, DamagedBlocksAreSkippedOrCutWithWarnings) {
	struct Case {
		const char *name;
		Bytes file;
		std::vector<int16> expected;
		const char *warning;
	};
	auto build = [](std::initializer_list<std::pair<byte, Bytes>> blocks, bool terminate) {
		Bytes file;
		for (const auto &b : blocks)
			block(file, b.first, b.second);
		if (terminate)
			file.push_back(0);
		return file;
	};
	// A time constant of 156, codec 0 and one sample 0x90, which decodes to the single expected
	// 4096. Each case must still reach this block after its damaged one.
	const Bytes sound = {156, 0x00, 0x90};
	const Case cases[] = {
	    {"unknown type", build({{0x2A, {1, 2}}, {1, sound}}, true), {4096}, "unknown block type 42"},
	    {"compressed", build({{1, {156, 0x01, 0x12}}, {1, sound}}, true), {4096}, "compression 1"},
	    {"continuation first", build({{2, {0x90}}, {1, sound}}, true), {4096}, "follows no playable"},
	    {"repeat end alone", build({{7, {}}, {1, sound}}, true), {4096}, "without a repeat start"},
	    {"other channel count", build({{1, sound}, {8, {0x80, 0xC1, 0x00, 0x01}}, {1, {0, 0, 0x80, 0x80}}}, true),
	     {4096}, "has 2 channels"},
	    {"new-style codec", build({{9, {0x40, 0x1F, 0, 0, 4, 1, 2, 0, 0, 0, 0, 0, 0x11}}, {1, sound}}, true), {4096},
	     "codec 2 with 4 bits"},
	    {"short silence", build({{3, {0x01}}, {1, sound}}, true), {4096}, "silence block at offset 0 is too short"},
	    {"no terminator", build({{1, sound}}, false), {4096}, "without a terminator"},
	    {"cut block header", [] {
		     Bytes f;
		     // The first block takes 4 + 3 = 7 bytes, so the block that follows, with only its
		     // type and one length byte, starts at offset 7.
		     block(f, 1, {156, 0x00, 0x90});
		     f.insert(f.end(), {1, 0x05});
		     return f;
	     }(),
	     {4096}, "block 1 at offset 7 is cut off"},
	};
	for (const Case &c : cases) {
		WarningCapture warnings;
		std::unique_ptr<SeekableAudioStream> stream(voc(c.file));
		ASSERT_TRUE(stream) << c.name;
		EXPECT_EQ(readAll(*stream), c.expected) << c.name;
		EXPECT_TRUE(warnings.saw(c.warning)) << c.name << ": " << warnings.all();
	}

	WarningCapture warnings;
	// A lone terminator and an empty file both lack a sound block. A single capture must have seen
	// the warning at least once.
	EXPECT_EQ(voc({0}), nullptr);
	EXPECT_EQ(voc({}), nullptr);
	EXPECT_TRUE(warnings.saw("no sound block"));
}

/** A canonical WAV header for `dataBytes` of data, fields patchable by the cases. */
Bytes wavHeader(uint16 tag, uint16 channels, uint32 rate, uint16 blockAlign, uint16 bits, uint32 dataBytes) {
	// The canonical 44-byte layout: the RIFF size counts the 36 header bytes after it plus the
	// data, and the byte rate is rate × blockAlign.
	Bytes h(44);
	memcpy(&h[0], "RIFF", 4);
	WRITE_LE_UINT32(&h[4], 36 + dataBytes);
	memcpy(&h[8], "WAVEfmt ", 8);
	WRITE_LE_UINT32(&h[16], 16);
	WRITE_LE_UINT16(&h[20], tag);
	WRITE_LE_UINT16(&h[22], channels);
	WRITE_LE_UINT32(&h[24], rate);
	WRITE_LE_UINT32(&h[28], rate * blockAlign);
	WRITE_LE_UINT16(&h[32], blockAlign);
	WRITE_LE_UINT16(&h[34], bits);
	memcpy(&h[36], "data", 4);
	WRITE_LE_UINT32(&h[40], dataBytes);
	return h;
}

TEST(WavHeaderTest, DamagedOrUnsupportedFilesAreRefusedWithAWarning) {
	struct Case {
		const char *name;
		Bytes file;
		const char *warning;
	};
	Bytes notRiff = wavHeader(1, 1, 8000, 1, 8, 4);
	// Only the magic changes, so the rest of the header is valid.
	memcpy(&notRiff[0], "RIFX", 4);
	Bytes fmtTooLong = wavHeader(1, 1, 8000, 1, 8, 0);
	// Claims a fmt chunk far longer than the file, which starts at offset 12.
	WRITE_LE_UINT32(&fmtTooLong[16], 5000);
	Bytes noData = wavHeader(1, 1, 8000, 1, 8, 0);
	// Renames the only data chunk so the chunk walk finds none.
	memcpy(&noData[36], "junk", 4);
	const Case cases[] = {
	    {"tiny", {'R', 'I', 'F', 'F'}, "too short for a RIFF header"},
	    {"not RIFF", notRiff, "no RIFF/WAVE header"},
	    {"no channels", wavHeader(1, 0, 8000, 1, 8, 0), "0 channels"},
	    {"six channels", wavHeader(1, 6, 8000, 6, 8, 0), "6 channels"},
	    {"zero rate", wavHeader(1, 1, 0, 1, 8, 0), "sample rate 0"},
	    {"24-bit", wavHeader(1, 1, 8000, 3, 24, 0), "24-bit PCM"},
	    {"float", wavHeader(3, 1, 8000, 4, 32, 0), "format 0x0003"},
	    {"fmt too long", fmtTooLong, "fmt chunk at offset 12 claims 5000"},
	    {"no data", noData, "no data chunk"},
	    {"no fmt", [] {
		     Bytes f = wavHeader(1, 1, 8000, 1, 8, 0);
		     memcpy(&f[12], "fmx ", 4);
		     return f;
	     }(),
	     "no fmt chunk"},
	    {"ADPCM block too small", wavHeader(2, 2, 8000, 10, 4, 0), "unusable layout"},
	};
	for (const Case &c : cases) {
		WarningCapture warnings;
		EXPECT_EQ(wav(c.file), nullptr) << c.name;
		EXPECT_TRUE(warnings.saw(c.warning)) << c.name << ": " << warnings.all();
	}
	// A null stream is refused quietly.
	EXPECT_EQ(makeWAVStream(nullptr, Common::DisposeAfterUse::YES), nullptr);
}

TEST(WavHeaderTest, ChunksBeforeTheDataAndPaddingAreWalkedOver) {
	Bytes file = wavHeader(1, 1, 8000, 1, 8, 0);
	// Drops the data chunk header so other chunks can be appended after fmt.
	file.resize(36);
	// An odd-sized chunk (padded to even) between fmt and data.
	file.insert(file.end(), {'L', 'I', 'S', 'T', 3, 0, 0, 0, 'a', 'b', 'c', 0});
	file.insert(file.end(), {'d', 'a', 't', 'a', 2, 0, 0, 0, 0x80, 0xC0});
	std::unique_ptr<SeekableAudioStream> stream(wav(file));
	ASSERT_TRUE(stream);
	// Unsigned 8-bit 0x80 is 0 and 0xC0 is 64 × 256 = 16384.
	EXPECT_EQ(readAll(*stream), (std::vector<int16>{0, 16384}));
}

TEST(OpenStreamFileTest, FindsTheWavThroughTheSearchPath) {
	TestSupport::TempDir dir;
	Bytes file = wavHeader(1, 1, 8000, 1, 8, 1);
	file.push_back(0x90);
	dir.write("SPEECH/line1.wav", std::string(file.begin(), file.end()));
	// Registered with priority 0 and depth 2, so the SPEECH subdirectory is searched.
	// openStreamFile is given the name without an extension.
	SearchMan.addDirectory("audiotest", Common::Path(dir.str().c_str()), 0, 2);
	std::unique_ptr<SeekableAudioStream> stream(SeekableAudioStream::openStreamFile("SPEECH/line1"));
	ASSERT_TRUE(stream);
	// The single 8-bit sample 0x90 decodes to 4096.
	EXPECT_EQ(readAll(*stream), (std::vector<int16>{4096}));
	EXPECT_EQ(SeekableAudioStream::openStreamFile("SPEECH/line2"), nullptr);
	// Unregisters the directory so later tests do not find these files.
	SearchMan.remove("audiotest");
}

} // namespace
