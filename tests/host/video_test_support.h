#ifndef TESTS_HOST_VIDEO_TEST_SUPPORT_H
#define TESTS_HOST_VIDEO_TEST_SUPPORT_H

// Film fixtures for the video tests: an AVI writer with exact pixels, a
// Bink writer with one-colour fill blocks, and films made by the ffmpeg
// command-line tool.

#include "support/tempdir.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <vector>

namespace VideoTest {

using Bytes = std::vector<uint8_t>;

inline void put16(Bytes &out, uint32_t v) {
	out.push_back((uint8_t)v);
	out.push_back((uint8_t)(v >> 8));
}

inline void put32(Bytes &out, uint32_t v) {
	put16(out, v & 0xFFFF);
	put16(out, v >> 16);
}

inline void putTag(Bytes &out, const char *tag) {
	for (int i = 0; i < 4; i++)
		out.push_back((uint8_t)tag[i]);
}

inline void set32(Bytes &out, size_t at, uint32_t v) {
	for (int i = 0; i < 4; i++)
		out[at + i] = (uint8_t)(v >> (8 * i));
}

/** Starts a chunk; returns where its size goes (fixed by endChunk). */
inline size_t beginChunk(Bytes &out, const char *tag, const char *listType = nullptr) {
	putTag(out, tag);
	const size_t at = out.size();
	put32(out, 0);
	if (listType)
		putTag(out, listType);
	return at;
}

inline void endChunk(Bytes &out, size_t sizeAt) {
	set32(out, sizeAt, (uint32_t)(out.size() - sizeAt - 4));
	if (out.size() & 1)
		out.push_back(0);
}

/** The colour (0xRRGGBB) of pixel (x, y) in frame n of the written films: a pattern that differs per frame. */
inline uint32_t rawPixel(int n, int x, int y) {
	const uint32_t r = (uint32_t)(x * 4 + n * 20) & 0xFF;
	const uint32_t g = (uint32_t)(y * 5 + n * 7) & 0xFF;
	const uint32_t b = (uint32_t)((x ^ y) * 3 + n * 50) & 0xFF;
	return r << 16 | g << 8 | b;
}

/** What the AVI writer puts in the file. */
struct RawAVI {
	int width = 64;
	int height = 48;
	int frames = 6;
	uint32_t rate = 15, scale = 1;
	/** Frames written as empty chunks (they repeat the picture before). */
	std::set<int> emptyFrames;
	/** Unsigned 8-bit mono PCM at this rate; 0 = no sound track. */
	uint32_t audioRate = 0;
	/** The video codec's tag in the stream header and the bitmap header; 0 = raw. */
	uint32_t compression = 0;
	bool index = true;
};

/**
 * An AVI with 24-bit raw frames of rawPixel() (bottom-up BGR, as the format
 * stores them), optionally interleaved with 8-bit sound: each frame's share
 * of the samples, a ramp, follows the frame's chunk.
 */
inline Bytes writeRawAVI(const RawAVI &film) {
	const uint32_t frameBytes = (uint32_t)(film.width * film.height * 3);
	const bool sound = film.audioRate > 0;
	Bytes out;
	const size_t riff = beginChunk(out, "RIFF", "AVI ");
	const size_t hdrl = beginChunk(out, "LIST", "hdrl");
	const size_t avih = beginChunk(out, "avih");
	put32(out, (uint32_t)(1000000ull * film.scale / film.rate));
	put32(out, 0);
	put32(out, 0);
	put32(out, film.index ? 0x10 : 0);
	put32(out, (uint32_t)film.frames);
	put32(out, 0);
	put32(out, sound ? 2 : 1);
	put32(out, frameBytes);
	put32(out, (uint32_t)film.width);
	put32(out, (uint32_t)film.height);
	for (int i = 0; i < 4; i++)
		put32(out, 0);
	endChunk(out, avih);

	const size_t vstrl = beginChunk(out, "LIST", "strl");
	const size_t vstrh = beginChunk(out, "strh");
	putTag(out, "vids");
	put32(out, film.compression);
	put32(out, 0);
	put32(out, 0);
	put32(out, 0);
	put32(out, film.scale);
	put32(out, film.rate);
	put32(out, 0);
	put32(out, (uint32_t)film.frames);
	put32(out, frameBytes);
	put32(out, 0xFFFFFFFF);
	put32(out, 0);
	put16(out, 0);
	put16(out, 0);
	put16(out, (uint32_t)film.width);
	put16(out, (uint32_t)film.height);
	endChunk(out, vstrh);
	const size_t vstrf = beginChunk(out, "strf");
	put32(out, 40);
	put32(out, (uint32_t)film.width);
	put32(out, (uint32_t)film.height);
	put16(out, 1);
	put16(out, 24);
	put32(out, film.compression);
	put32(out, frameBytes);
	for (int i = 0; i < 4; i++)
		put32(out, 0);
	endChunk(out, vstrf);
	endChunk(out, vstrl);

	const uint32_t samplesPerFrame = sound ? film.audioRate * film.scale / film.rate : 0;
	if (sound) {
		const size_t astrl = beginChunk(out, "LIST", "strl");
		const size_t astrh = beginChunk(out, "strh");
		putTag(out, "auds");
		for (int i = 0; i < 4; i++)
			put32(out, 0);
		put32(out, 1);
		put32(out, film.audioRate);
		put32(out, 0);
		put32(out, samplesPerFrame * (uint32_t)film.frames);
		put32(out, samplesPerFrame);
		put32(out, 0xFFFFFFFF);
		put32(out, 1);
		for (int i = 0; i < 4; i++)
			put16(out, 0);
		endChunk(out, astrh);
		const size_t astrf = beginChunk(out, "strf");
		put16(out, 1);
		put16(out, 1);
		put32(out, film.audioRate);
		put32(out, film.audioRate);
		put16(out, 1);
		put16(out, 8);
		put16(out, 0);
		endChunk(out, astrf);
		endChunk(out, astrl);
	}
	endChunk(out, hdrl);

	struct Entry {
		const char *tag;
		uint32_t offset, size;
	};
	std::vector<Entry> entries;
	const size_t movi = beginChunk(out, "LIST", "movi");
	const size_t moviTag = movi + 4;
	for (int n = 0; n < film.frames; n++) {
		const bool empty = film.emptyFrames.count(n) > 0;
		const uint32_t at = (uint32_t)(out.size() - moviTag);
		const size_t chunk = beginChunk(out, "00db");
		if (!empty) {
			for (int y = film.height - 1; y >= 0; y--) {
				for (int x = 0; x < film.width; x++) {
					const uint32_t c = rawPixel(n, x, y);
					out.push_back((uint8_t)c);
					out.push_back((uint8_t)(c >> 8));
					out.push_back((uint8_t)(c >> 16));
				}
			}
		}
		endChunk(out, chunk);
		entries.push_back({"00db", at, empty ? 0 : frameBytes});
		if (sound) {
			const uint32_t audioAt = (uint32_t)(out.size() - moviTag);
			const size_t achunk = beginChunk(out, "01wb");
			for (uint32_t i = 0; i < samplesPerFrame; i++)
				out.push_back((uint8_t)(128 + (int)((i * 4) % 96) - 48));
			endChunk(out, achunk);
			entries.push_back({"01wb", audioAt, samplesPerFrame});
		}
	}
	endChunk(out, movi);
	if (film.index) {
		const size_t idx1 = beginChunk(out, "idx1");
		for (const Entry &e : entries) {
			putTag(out, e.tag);
			put32(out, 0x10);
			put32(out, e.offset);
			put32(out, e.size);
		}
		endChunk(out, idx1);
	}
	endChunk(out, riff);
	return out;
}

/** A Bink film's plane fills: one colour per frame, in Y'CbCr. */
struct BinkFill {
	uint8_t y, u, v;
};

/** What the Bink writer puts in the file. */
struct BinkSpec {
	int width = 64;
	int height = 48;
	uint32_t rateNum = 15, rateDen = 1;
	std::vector<BinkFill> frames = {{16, 128, 128}, {235, 128, 128}, {81, 90, 240}, {145, 54, 34}, {41, 240, 110}};
	/** Frames marked as key frames in the index. */
	std::set<int> keyFrames = {0};
	/** Sound tracks (each frame carries an empty sound block per track). */
	int audioTracks = 0;
};

/**
 * A Bink film (version 'k') whose frames each fill their three planes with
 * one value: a one-colour picture per frame, the simplest thing the format
 * can say.
 */
inline Bytes writeBink(const BinkSpec &film) {
	std::vector<Bytes> frames;
	for (const BinkFill &fill : film.frames) {
		Bytes f;
		for (int t = 0; t < film.audioTracks; t++)
			put32(f, 0);
		// A 32-bit frame header, then per plane (Y, then V, then U: this
		// version swaps the chroma planes) the fill flag and the fill
		// value, read least significant bit first, padded to 32 bits.
		put32(f, 0);
		for (uint8_t value : {fill.y, fill.v, fill.u})
			put32(f, 1u | (uint32_t)value << 1);
		frames.push_back(f);
	}
	const uint32_t count = (uint32_t)frames.size();
	const uint32_t indexAt = 48 + (uint32_t)film.audioTracks * 12;
	uint32_t offset = indexAt + (count + 1) * 4;
	uint32_t largest = 0;
	Bytes index;
	for (uint32_t i = 0; i < count; i++) {
		put32(index, offset | (film.keyFrames.count((int)i) ? 1 : 0));
		offset += (uint32_t)frames[i].size();
		largest = std::max<uint32_t>(largest, (uint32_t)frames[i].size());
	}
	put32(index, offset);

	Bytes out;
	putTag(out, "BIKk");
	put32(out, offset - 8);
	put32(out, count);
	put32(out, largest);
	put32(out, count);
	put32(out, (uint32_t)film.width);
	put32(out, (uint32_t)film.height);
	put32(out, film.rateNum);
	put32(out, film.rateDen);
	put32(out, 0);
	put32(out, (uint32_t)film.audioTracks);
	put32(out, 0); // version 'k': a field of unknown use
	for (int t = 0; t < film.audioTracks; t++)
		put32(out, 4096);
	for (int t = 0; t < film.audioTracks; t++) {
		put16(out, 22050);
		put16(out, 0);
	}
	for (int t = 0; t < film.audioTracks; t++)
		put32(out, (uint32_t)t);
	out.insert(out.end(), index.begin(), index.end());
	for (const Bytes &f : frames)
		out.insert(out.end(), f.begin(), f.end());
	return out;
}

/** Offset of the first occurrence of a four-byte tag, or npos. */
inline size_t findTag(const Bytes &data, const char *tag) {
	for (size_t i = 0; i + 4 <= data.size(); i++)
		if (memcmp(&data[i], tag, 4) == 0)
			return i;
	return std::string::npos;
}

/**
 * Runs the ffmpeg tool to make a film of `seconds` of its test pattern
 * (64 x 48) into `dir`/`name` with the given output options; false when
 * the tool is missing or fails.
 */
inline bool makeFFmpegFilm(const TestSupport::TempDir &dir, const std::string &name, const std::string &rate,
                           const std::string &options, const std::string &audio = std::string(),
                           double seconds = 1.0) {
	std::string command = "ffmpeg -nostdin -loglevel error -y -f lavfi -i testsrc=size=64x48:rate=" + rate +
	                      ":duration=" + std::to_string(seconds);
	if (!audio.empty())
		command += " -f lavfi -i sine=frequency=440:sample_rate=22050:duration=" + std::to_string(seconds) + " " +
		           audio;
	command += " " + options + " -bitexact \"" + (dir.path() / name).string() + "\" 2>/dev/null";
	return std::system(command.c_str()) == 0 && std::filesystem::exists(dir.path() / name);
}

} // namespace VideoTest

#endif
