// Decoding speed of qorv2 pictures: a full-screen picture of each encoding
// (RLE 320 x 200, megapic 640 x 400, the Amiga planar background with its
// per-row colours) and the parsing of a delta-animation frame.

#include <benchmark/benchmark.h>

#include "common/endian.h"
#include "common/memstream.h"

#include "amiga/amiga_records.h"
#include "qorv2.h"

#include <algorithm>
#include <vector>

namespace {

using Bytes = std::vector<byte>;

// Writes a 16-bit value low byte first.
void le16(Bytes &out, uint v) {
	out.push_back((byte)(v & 0xFF));
	out.push_back((byte)(v >> 8));
}

/** A scene-like picture: horizontal bands with texture, so both runs and literals occur. */
byte pixelOf(int x, int y) {
	// Rows form bands of 8 with value (y / 8) * 16, plus x % 16 where (x * 7 + y * 3) % 23 < 5;
	// masking with 0xEF clears bit 4, so no pixel equals 0xF0, the RLE run marker. At y = 40, x =
	// 6 gives (80 + 6) & 0xEF = 70 and x = 5 gives 64.
	return (byte)(((y / 8) * 16 + ((x * 7 + y * 3) % 23 < 5 ? x % 16 : 0)) & 0xEF);
}

// Each row is a little-endian byte count followed by its codes: a run of 4 to 255 equal pixels
// becomes 0xF0, length, value; anything shorter goes out as one literal byte per pixel.
Bytes rlePicture() {
	Bytes out;
	for (int y = 0; y < 200; y++) {
		Bytes row;
		for (int x = 0; x < 320;) {
			int run = 1;
			while (x + run < 320 && run < 255 && pixelOf(x + run, y) == pixelOf(x, y))
				run++;
			if (run >= 4) {
				row.insert(row.end(), {0xF0, (byte)run, pixelOf(x, y)});
				x += run;
			} else {
				row.push_back(pixelOf(x++, y));
			}
		}
		le16(out, (uint)row.size());
		out.insert(out.end(), row.begin(), row.end());
	}
	return out;
}

// Runs of 3 to 127 become one byte 0x80 | length and the value; shorter runs become a count byte
// of 1 or 2, below 0x80, followed by those pixels. Each row is again prefixed by its byte length.
Bytes megaPicture() {
	Bytes out;
	for (int y = 0; y < 400; y++) {
		Bytes row;
		for (int x = 0; x < 640;) {
			int run = 1;
			while (x + run < 640 && run < 127 && pixelOf(x + run, y) == pixelOf(x, y))
				run++;
			if (run >= 3) {
				row.insert(row.end(), {(byte)(0x80 | run), pixelOf(x, y)});
				x += run;
				continue;
			}
			const int count = std::min(run, 640 - x);
			row.push_back((byte)count);
			for (int k = 0; k < count; k++)
				row.push_back(pixelOf(x + k, y));
			x += count;
		}
		le16(out, (uint)row.size());
		out.insert(out.end(), row.begin(), row.end());
	}
	return out;
}

Bytes amigaRecord() {
	// Six bitplanes of 8000 bytes (40 bytes per 320-pixel row, 200 rows) hold bits 0 to 5 of
	// pixelOf % 64, leftmost pixel in the high bit; the 3216 big-endian 12-bit words after them
	// (16, then 16 per row) fill bytes 48000 to 54431 exactly.
	Bytes chunk(54432, 0);
	for (int y = 0; y < 200; y++)
		for (int x = 0; x < 320; x++) {
			const int value = pixelOf(x, y) % 64;
			for (int p = 0; p < 6; p++)
				if (value & (1 << p))
					chunk[p * 8000 + y * 40 + x / 8] |= (byte)(0x80 >> (x % 8));
		}
	for (int i = 0; i < 16 + 200 * 16; i++)
		WRITE_BE_UINT16(chunk.data() + 48000 + 2 * i, (uint16)((i * 37) & 0xFFF));
	// A 14-byte header of the tag, zeros and the chunk size as big-endian at offset 10, then the
	// chunk.
	Bytes record = {'M', 'X', 'M', 'M', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
	WRITE_BE_UINT32(record.data() + 10, (uint32)chunk.size());
	record.insert(record.end(), chunk.begin(), chunk.end());
	return record;
}

/** A delta resource of one frame that changes every row with four spans each. */
Bytes deltaResource() {
	Bytes payload = {'K', 'V', 'R', 'D', 'D', 'L', 'T', 'A', 0, 0, 0, 0};
	le16(payload, 1);
	// Zero-fills the payload to 13070 bytes; the word written at offset 14 holds that size, taken
	// before the rows are added.
	payload.resize(14 + 3 * 4096 + 768, 0);
	WRITE_LE_UINT32(payload.data() + 14, (uint32)payload.size());
	le16(payload, 200);
	// Each row is its index and span byte length, then four spans of the words 10 and 60, a byte
	// 60 and 60 bytes y + k (65 bytes each), closed by two zero words: 264 span bytes per row.
	for (int y = 0; y < 200; y++) {
		Bytes spans;
		for (int s = 0; s < 4; s++) {
			le16(spans, 10);
			le16(spans, 60);
			spans.push_back(60);
			for (int k = 0; k < 60; k++)
				spans.push_back((byte)(y + k));
		}
		le16(spans, 0);
		le16(spans, 0);
		le16(payload, y);
		le16(payload, (uint)spans.size());
		payload.insert(payload.end(), spans.begin(), spans.end());
	}
	// A 16-byte header with the payload size at offset 12; BM_DeltaFrame registers 12 as the scene
	// resource offset.
	Bytes resource(16, 0);
	WRITE_LE_UINT32(resource.data() + 12, (uint32)payload.size());
	resource.insert(resource.end(), payload.begin(), payload.end());
	return resource;
}

void BM_RlePicture320x200(benchmark::State &state) {
	const Bytes data = rlePicture();
	Qorv2::Qorv2Engine engine(nullptr, nullptr);
	for (auto _ : state) {
		// The stream is rebuilt each iteration because decoding advances its position.
		Common::MemoryReadStream stream(data.data(), (uint32)data.size());
		Graphics::ManagedSurface picture = engine.readRLEImage(0, &stream);
		benchmark::DoNotOptimize(picture.getPixels());
	}
	// Counts output pixels, 320 * 200 = 64000, not input bytes.
	state.SetBytesProcessed(state.iterations() * 64000);
}
BENCHMARK(BM_RlePicture320x200);

void BM_MegaPicture640x400(benchmark::State &state) {
	const Bytes data = megaPicture();
	Qorv2::Qorv2Engine engine(nullptr, nullptr);
	// The output surface is reused across iterations.
	Graphics::ManagedSurface picture;
	for (auto _ : state) {
		Common::MemoryReadStream stream(data.data(), (uint32)data.size());
		benchmark::DoNotOptimize(engine.readMegaPicImage(&stream, 640, 400, picture));
	}
	// 640 * 400 = 256000 output pixels.
	state.SetBytesProcessed(state.iterations() * 256000);
}
BENCHMARK(BM_MegaPicture640x400);

void BM_AmigaBackground320x200(benchmark::State &state) {
	const Bytes record = amigaRecord();
	Common::Array<byte> pixels, remap;
	Graphics::Palette palette(256);
	uint32 colors = 0;
	for (auto _ : state)
		benchmark::DoNotOptimize(
		    Qorv2::decodeAmigaMxmmSceneBackground(record.data(), (uint32)record.size(), pixels, palette, colors, remap));
	state.SetBytesProcessed(state.iterations() * 64000);
}
BENCHMARK(BM_AmigaBackground320x200);

void BM_DeltaFrame(benchmark::State &state) {
	const Bytes resource = deltaResource();
	Qorv2::Qorv2Engine engine(nullptr, nullptr);
	engine._dataGeneration = 1;
	engine._resourceStream = new Common::MemoryReadStream(resource.data(), (uint32)resource.size());
	engine._sceneResourceOffsets.push_back(12);
	for (auto _ : state)
		benchmark::DoNotOptimize(engine.loadDeltaAnimResource(1, 0, true));
}
BENCHMARK(BM_DeltaFrame);

} // namespace
