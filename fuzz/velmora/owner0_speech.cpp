// Fuzzes the reader of the first character's static speech (room 7020). The
// input's first eight bytes are the rows offset (uint32 LE), the small and
// large row counts (uint8, uint16 LE) and a cut of 0-7 bytes; the file is a
// zeroed cue block of the minimum size carrying those fields, followed by the
// rest of the input and shortened by the cut. The rest also repeats as the
// decode key. A load either fails or yields tables of the stated shape, and
// every lookup stays inside them.

#include "common/memstream.h"
#include "common/textconsole.h"

#include "chapter7/owner0_speech.h"

#include "velmora_fuzz.h"

#include <vector>

namespace {

using Velmora::Owner0StaticSpeech;
using VelmoraFuzz::check;

const uint32 kHeaderBytes = 8;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	if (size < kHeaderBytes || size > 0x40000)
		return 0;
	Common::setLogSink(VelmoraFuzz::quiet);
	typedef Owner0StaticSpeech T;
	std::vector<uint8_t> file(T::kMinimumFileSize, 0);
	for (uint32 i = 0; i < 4; i++)
		file[T::kRowsOffsetEntry + i] = data[i];
	const uint32 counts = T::kCueTableOffset + T::kCueTableSize;
	file[counts] = data[4];
	file[counts + 1] = data[5];
	file[counts + 2] = data[6];
	file.insert(file.end(), data + kHeaderBytes, data + size);
	file.resize(file.size() - (data[7] & 7));
	// Some cues point into the rows.
	for (uint32 i = 0; i + kHeaderBytes < size && i < 64; i++)
		file[T::kCueTableOffset + i] = data[kHeaderBytes + i];

	Common::Array<byte> key;
	for (uint32 i = 0; i < 321 && size > kHeaderBytes; i++)
		key.push_back(data[kHeaderBytes + i % (size - kHeaderBytes)]);
	Common::MemoryReadStream stream(file.data(), file.size());
	Owner0StaticSpeech tables;
	if (!Velmora::readOwner0StaticSpeech(stream, "RESOURCE.003", key, nullptr, tables))
		return 0;
	check(tables.cueTable.size() == T::kCueTableSize);
	check(tables.smallRows.size() == (data[4] + 1u) * T::kSmallRowWidth);
	check(tables.largeRows.size() == (data[5] + (data[6] << 8) + 1u) * T::kLargeRowWidth);
	for (uint16 text = 0; text < 13; text++) {
		uint16 record = 0, sample = 0;
		uint8 lines = 0;
		if (tables.cue(text, (uint8)(text * 19), record, lines, sample))
			for (uint32 line = 0; line <= lines; line++)
				check(tables.largeRow((uint16)(record + line)).size() <= T::kLargeRowWidth);
	}
	check(tables.largeRow(0xFFFF).empty());
	return 0;
}
