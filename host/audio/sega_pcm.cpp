/*
 * Emulates the sample player's wave RAM and its eight channels, producing one output sample per
 * generate() call. Each channel's address is a 16.11 fixed-point byte position. Ordinary channels
 * wrap at 64 KB and jump to their loop byte at the end marker. Ring channels count an offset
 * within a window, wrap at its size and stop at the end marker.
 */
#include "audio/sega_pcm.h"

#include <algorithm>
#include <cstring>

namespace Audio {

namespace {

constexpr int kFractionBits = 11;
// 2^27 − 1 covers the full 16.11 range, so plain addresses wrap at 64 KB.
constexpr uint32 kAddressMask = ((uint32)SegaPCMChip::kRAMSize << kFractionBits) - 1;

} // namespace

SegaPCMChip::SegaPCMChip() {
	reset();
}

void SegaPCMChip::reset() {
	memset(_ram, 0, sizeof(_ram));
	for (Channel &ch : _ch)
		ch = Channel();
}

void SegaPCMChip::writeRAM(uint16 addr, const uint8 *data, uint32 length) {
	if (!data)
		return;
	length = std::min<uint32>(length, kRAMSize);
	// Data past the end of RAM wraps to byte 0; e.g. 0x100 bytes at 0xFF80 put 0x80 bytes at the
	// top and 0x80 at the start.
	const uint32 first = std::min<uint32>(length, (uint32)kRAMSize - addr);
	memcpy(_ram + addr, data, first);
	memcpy(_ram, data + first, length - first);
}

void SegaPCMChip::play(int ch, uint16 start, uint16 loop, uint16 step, uint8 pan, uint8 volume) {
	if (ch < 0 || ch >= kChannels)
		return;
	Channel &c = _ch[ch];
	c = Channel();
	c.on = true;
	c.address = (uint32)start << kFractionBits;
	c.loop = loop;
	c.step = step;
	c.pan = pan;
	c.volume = volume;
}

void SegaPCMChip::playRing(int ch, uint16 start, uint16 windowStart, uint32 windowSize, uint16 step, uint8 pan,
                           uint8 volume) {
	if (ch < 0 || ch >= kChannels || windowSize == 0)
		return;
	windowSize = std::min<uint32>(windowSize, kRAMSize);
	play(ch, 0, 0, step, pan, volume);
	Channel &c = _ch[ch];
	c.ring = true;
	c.windowStart = windowStart;
	c.windowEnd = windowSize << kFractionBits; // the ring's length; the address counts within it
	// E.g. start 0x1200 in a 0x800-byte window from 0x1000 begins 0x200 into the ring; any offset
	// is reduced modulo the window size.
	c.address = ((uint32)(uint16)(start - windowStart) % windowSize) << kFractionBits;
}

void SegaPCMChip::stop(int ch) {
	if (ch >= 0 && ch < kChannels)
		_ch[ch].on = false;
}

bool SegaPCMChip::isPlaying(int ch) const {
	return ch >= 0 && ch < kChannels && _ch[ch].on;
}

uint16 SegaPCMChip::position(int ch) const {
	if (ch < 0 || ch >= kChannels)
		return 0;
	const Channel &c = _ch[ch];
	const uint32 byte = c.address >> kFractionBits;
	// For a ring, the offset within the window is turned back into a RAM byte.
	return (uint16)(c.ring ? c.windowStart + byte : byte);
}

void SegaPCMChip::generate(int32 &left, int32 &right, const int *gain) {
	for (int i = 0; i < kChannels; i++) {
		Channel &c = _ch[i];
		if (!c.on)
			continue;
		uint8 sample = _ram[position(i)];
		if (sample == kEndMarker) {
			if (c.ring) {
				c.on = false;
				continue;
			}
			c.address = (uint32)c.loop << kFractionBits;
			// The sample at the loop byte plays in the same output sample as the jump.
			sample = _ram[c.loop];
			// A loop onto another end marker plays silence there.
			if (sample == kEndMarker)
				continue;
		}
		const int32 magnitude = sample & 0x7F;
		const int32 value = (sample & 0x80) ? magnitude : -magnitude;
		// Level × volume × pan nibble / 32, and the caller's gain / 256.
		const int32 scaled = value * c.volume * gain[i];
		left += (scaled * (c.pan & 0x0F)) >> 13;
		right += (scaled * (c.pan >> 4)) >> 13;
		// Ring addresses wrap at the window's length; e.g. step 0x800 in a 0x800-byte window
		// returns to offset 0 after 0x800 samples.
		if (c.ring)
			c.address = (c.address + c.step) % c.windowEnd;
		else
			c.address = (c.address + c.step) & kAddressMask;
	}
}

} // namespace Audio
