// The boot logo sequence: a text screen, then a curtain sliding past a
// turning ring, the logo behind it, and the colour fades to black.

#include "common/endian.h"
#include "common/textconsole.h"

#include "gfx/animator_scd.h"
#include "gfx/console.h"
#include "gfx/palette.h"
#include "gfx/staticres_scd.h"
#include "resources/util.h"

namespace Glimmark {

namespace {

// drawBootLogoFrame writes the sequence's sprite table and plane-A scroll word to these
// video-memory addresses each frame, uploading kSpriteTableSize bytes of sprites.
const uint16 kSpriteTable = 0xBE00;
const uint16 kHScrollTable = 0xB800;
const uint32 kSpriteTableSize = 0x80;

/** Text-table entries and where each run of them goes on plane A. */
struct TextRun {
	int first, last;
	uint16 addr;
};
// Each run copies 2 × (last − first + 1) bytes; for example, {12, 13} puts 4 bytes at 0xE39C.
// Entries 11, 73 and 85 belong to no run and are never uploaded.
const TextRun kTextRuns[] = {{0, 10, 0xE294},  {12, 13, 0xE39C}, {14, 43, 0xE482},
                             {44, 72, 0xE704}, {74, 84, 0xEA94}, {86, 106, 0xEB8C}};

} // namespace

// The source's first two bytes give the decoded size in big-endian order, and any other decoded
// length is an error. The decoded image overwrites the start of the work buffer.
void Animator_SCD::uploadBootImage(int index, uint16 addr) {
	const std::vector<uint8> &src = StaticRes_SCD::bootSeqData(index);
	const uint16 size = READ_BE_UINT16(src.data());
	if (Util::decodeSCDData(src.data() + 2, (uint32)src.size() - 2, _workBuffer.data(), kWorkBufferSize) != size)
		error("%s(): Decode size mismatch", "drawBootLogoFrame");
	_sr->loadToVRAM(_workBuffer.data(), size, addr);
}

// The range is inclusive and goes in word steps; the 32-bit counter lets a last address of 0xFFFE
// still end the loop.
void Animator_SCD::fillBootWords(uint16 first, uint16 last, uint16 value) {
	for (uint32 addr = first; addr <= last; addr += 2)
		_sr->writeUint16VRAM((int)addr, rendererWord(value));
}

int Animator_SCD::drawBootLogoFrame(uint8 *dest, int state) {
	assert(_palette);
	// The step runs before drawing, so the frame shows this state's changes. The tick advances
	// afterwards, and the scroll values are masked to 10 bits when written.
	const int next = bootLogoStep(state);
	_boot.tick++;
	_sr->writeUint16VSRAM(0, rendererWord(_boot.vScroll & 0x3FF));
	_sr->writeUint16VRAM(kHScrollTable, rendererWord(_boot.hScroll & 0x3FF));
	if (!_boot.sprites.empty())
		_sr->loadToVRAM(_boot.sprites.data(), kSpriteTableSize, kSpriteTable);
	_palette->update();
	_sr->setRenderColorTable(_palette->colorBuffer(), 0, 64);
	_sr->render(dest, -1, -1, -1, -1);
	return next;
}

int Animator_SCD::bootLogoStep(int state) {
	BootLogo &b = _boot;
	switch (state) {
	case 0: {
		_layout = 0;
		reconfigPlanes();
		// Counters, scrolls and the sprite table are all reset to their defaults here.
		b = BootLogo();
		uploadBootImage(0, 0x0000);
		uploadBootImage(1, 0x2000);
		_palette->selectPalettes(0x06060606);
		const std::vector<uint8> &text = StaticRes_SCD::bootSeqData(4);
		for (int i = 0; i < StaticRes_SCD::kBootTextLength; i++)
			WRITE_BE_UINT16(&_workBuffer[2 * i], (uint16)(0x0100 + text[i]));
		for (const TextRun &r : kTextRuns)
			_sr->loadToVRAM(&_workBuffer[2 * r.first], (uint16)(2 * (r.last - r.first + 1)), r.addr);
		return 1;
	}
	case 1:
		// The text screen holds for 180 calls: counters 1 to 179 stay in state 1.
		if (++b.counter < 180)
			return 1;
		b.counter = 0;
		return 2;
	case 2: {
		_palette->selectPalettes(0x04040405);
		static const uint8 kGreens[7] = {0, 0, 2, 4, 6, 8, 10};
		for (int i = 0; i < 7; i++)
			_palette->setColor(0x32 + i, 0, kGreens[i], 0);
		uploadBootImage(3, 0xC000);
		_sr->enableDisplay(false);
		// This state runs twice, repeating its palette set-up and upload with the display off.
		if (++b.counter < 2)
			return 2;
		b.counter = 0;
		return 3;
	}
	case 3:
		b.sprites.assign(kSpriteTableSize, 0);
		uploadBootImage(2, 0xE000);
		fillBootWords(0xE140, 0xED3E, 0x6001);
		fillBootWords(0xE0C0, 0xE0FE, 0x6002);
		fillBootWords(0xE140, 0xE17E, 0x6003);
		fillBootWords(0xE080, 0xE080, 0x0260);
		fillBootWords(0xE100, 0xE100, 0x0360);
		WRITE_BE_UINT16(&b.sprites[0], 0x0088);
		WRITE_BE_UINT16(&b.sprites[2], 0x0500);
		WRITE_BE_UINT16(&b.sprites[4], 0xE004);
		WRITE_BE_UINT16(&b.sprites[6], 0x0080);
		_sr->enableDisplay(true);
		return 4;
	case 4:
		// Byte 5 cycles through 4, 8, 12 and 16, changing every two ticks. The first sprite's word
		// at offset 6 and the horizontal scroll both move 6 a frame. The scroll first passes 0x100
		// at 258 on the 43rd call and is clamped there.
		b.sprites[5] = (uint8)((((b.tick >> 1) & 3) + 1) * 4);
		WRITE_BE_UINT16(&b.sprites[6], (uint16)(READ_BE_UINT16(&b.sprites[6]) + 6));
		b.hScroll = (uint16)((b.hScroll + 6) & 0x1FF);
		if (b.hScroll <= 0x100)
			return 4;
		b.hScroll = 0x100;
		b.step = 5;
		b.counter = 16;
		return 5;
	case 5:
		// From 16 the counter reaches 8 and then 0, brightening colour 0x39 by 6 and then 7 steps.
		// The 17th call goes on to state 6.
		if (--b.counter < 0)
			return 6;
		if (!(b.counter & 7)) {
			for (int i = 0; i <= b.step; i++)
				_palette->adjustColor(0x39, 0, 2, 0);
			b.step++;
		}
		return 5;
	case 6:
		// Starting from 0, the scroll after n calls is 0x400 − 2n, so it reaches 0x318 on call
		// 116.
		b.vScroll = (uint16)((b.vScroll - 2) & 0x3FF);
		if (b.vScroll > 0x318)
			return 6;
		b.step = 15;
		_palette->selectPalettes(0xFF01FFFF);
		_palette->setColor(0x10, 0, 0, 0);
		return 7;
	case 7:
	case 8:
		// Colours change on even ticks only. Each pass copies 16 − step preset colours to the top
		// of a 16-colour line, so step 15 copies 1 and step 6 copies 10; ten passes reach step 5.
		if (b.tick & 1)
			return state;
		for (int i = 0; i < 16 - b.step; i++) {
			uint8 c2, c1, c0;
			if (state == 7) {
				_palette->getPresetColor(1, 6 + i, c2, c1, c0);
				_palette->setColor(b.step + 16 + i, c2, c1, c0);
				_palette->getPresetColor(2, 6 + i, c2, c1, c0);
				_palette->setColor(b.step + 32 + i, c2, c1, c0);
			} else {
				_palette->getPresetColor(0, 6 + i, c2, c1, c0);
				_palette->setColor(b.step + i, c2, c1, c0);
			}
		}
		if (--b.step != 5)
			return state;
		if (state == 8) {
			b.counter = 3;
			return 9;
		}
		b.step = 15;
		_palette->selectPalettes(0x00FFFFFF);
		_palette->setColor(0, 0, 0, 0);
		return 8;
	case 9: {
		if (--b.counter)
			return 9;
		b.counter = 3;
		_palette->adjustColor(0, 2, 2, 2);
		uint8 c2, c1, c0;
		_palette->getColor(0, c2, c1, c0);
		if (c2 != 0xE || c1 != 0xE || c0 != 0xE)
			return 9;
		_palette->selectPalettes(0x00010203);
		b.counter = 512;
		return 10;
	}
	case 10:
		if (--b.counter)
			return 10;
		b.counter = 40;
		// This clears the first 8-byte sprite entry.
		std::fill(b.sprites.begin(), b.sprites.begin() + 8, 0);
		return 11;
	case 11:
		// The counter runs from 39 to 1, and the even values 38 to 2 give 19 fades of 2 per
		// channel; a channel at 1 stays 1. The 40th call ends the sequence.
		if (!--b.counter) {
			setPlaneMode(0xFF);
			b.sprites.clear();
			return -1;
		}
		if (!(b.counter & 1)) {
			for (int i = 0; i < 64; i++) {
				uint8 c[3];
				_palette->getColor(i, c[0], c[1], c[2]);
				for (uint8 &f : c)
					if (f > 1)
						f = (uint8)(f - 2);
				_palette->setColor(i, c[0], c[1], c[2]);
			}
		}
		return 11;
	// An unknown state, including −1, is returned unchanged.
	default:
		return state;
	}
}

} // namespace Glimmark
