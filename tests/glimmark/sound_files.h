#ifndef TESTS_GLIMMARK_SOUND_FILES_H
#define TESTS_GLIMMARK_SOUND_FILES_H

// The sound data files of a test disc: FM data with a silent piece of music,
// the PCM tables and the resident samples they point at.

#include "fm_fixture.h"

#include <cstring>

namespace GlimmarkTest {

const uint32 kPCMTablesSize = 0x44A0;

/** PCMLT_01.BIN: every resident record points at the sample at console address 0x55000. */
inline Bytes pcmTables(uint8 unit = 0) {
	Bytes t(kPCMTablesSize, 0);
	for (int i = 0; i < 74; i++) {
		const size_t r = 0x4000 + 16 * (size_t)i;
		t[r] = 0x10;
		t[r + 1] = unit;
		t[r + 2] = 0xC0;
		t[r + 3] = 0x3C;
		putBE16(t, r + 4, 0x0800);
		putBE32(t, r + 6, 0x55000);
	}
	return t;
}

/** PCMDRMDT.BIN: a 16-byte header and four samples before the end marker. */
inline Bytes pcmResident() {
	static const uint8 kSamples[5] = {0x90, 0xA0, 0x90, 0x10, 0xFF};
	Bytes d(16 + sizeof(kSamples), 0);
	for (size_t i = 0; i < sizeof(kSamples); i++)
		d[16 + i] = kSamples[i];
	return d;
}

inline Bytes fmFile() {
	FMData data;
	for (uint8 id = 63; id <= 122; id++)
		data.sound(id, std::vector<Bytes>(8, Bytes{0xFF}));
	return data.bytes;
}

/** A mono 8-bit 8 kHz WAV file of `seconds` of silence. */
inline Bytes silentWav(int seconds) {
	const uint32 samples = 8000u * (uint32)seconds;
	Bytes wav(44 + samples, 0x80);
	auto le32 = [&](size_t at, uint32 v) {
		for (int i = 0; i < 4; i++)
			wav[at + i] = (byte)(v >> (8 * i));
	};
	auto le16 = [&](size_t at, uint16 v) {
		wav[at] = (byte)v;
		wav[at + 1] = (byte)(v >> 8);
	};
	memcpy(&wav[0], "RIFF", 4);
	le32(4, 36 + samples);
	memcpy(&wav[8], "WAVEfmt ", 8);
	le32(16, 16);
	le16(20, 1);
	le16(22, 1);
	le32(24, 8000);
	le32(28, 8000);
	le16(32, 1);
	le16(34, 8);
	memcpy(&wav[36], "data", 4);
	le32(40, samples);
	return wav;
}

} // namespace GlimmarkTest

#endif
