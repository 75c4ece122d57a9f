#ifndef AUDIO_SEGA_PCM_H
#define AUDIO_SEGA_PCM_H

#include "common/types.h"

namespace Audio {

/**
 * The console add-on's sample player: eight channels reading 8-bit samples
 * from 64 KB of wave RAM.
 *
 * Samples are sign and magnitude: bit 7 set is positive, bits 0-6 the size;
 * 0x80 is silence and 0xFF marks the end of a sample, where the channel
 * jumps to its loop address. Each channel has an address counter with 11
 * fraction bits that advances by its step every output sample (step 0x0800:
 * one byte per sample), a volume (0-255) and a pan byte whose low nibble is
 * the left level and high nibble the right. Addresses wrap at 64 KB.
 *
 * A channel may also play a window of RAM as a ring (the address wraps from
 * the window's end to its start) and stop at the end marker instead of
 * looping: this is how a stream fed from outside the chip plays.
 */
class SegaPCMChip {
public:
	/** The chip's output rate: 12.5 MHz / 384. */
	static constexpr int kSampleRate = 32552;
	static constexpr int kChannels = 8;
	static constexpr int kRAMSize = 0x10000;
	static constexpr uint8 kEndMarker = 0xFF;

	SegaPCMChip();
	void reset();

	void writeRAM(uint16 addr, const uint8 *data, uint32 length);
	uint8 readRAM(uint16 addr) const { return _ram[addr]; }

	/** Starts `ch` at byte `start`; at the end marker it goes on at `loop`. Channels above 7 are ignored. */
	void play(int ch, uint16 start, uint16 loop, uint16 step, uint8 pan, uint8 volume);
	/**
	 * Starts `ch` at `start` inside the ring [`windowStart`, `windowStart` +
	 * `windowSize`); it stops, unplayed, at the end marker.
	 */
	void playRing(int ch, uint16 start, uint16 windowStart, uint32 windowSize, uint16 step, uint8 pan,
	              uint8 volume);
	void stop(int ch);
	bool isPlaying(int ch) const;
	/** The byte `ch` reads next. */
	uint16 position(int ch) const;

	/**
	 * Renders one output sample into left and right. Each channel's output
	 * is scaled by gain[channel] / 256.
	 */
	void generate(int32 &left, int32 &right, const int *gain);

private:
	struct Channel {
		bool on = false;
		bool ring = false;
		uint32 address = 0; // 16.11 fixed point
		uint16 step = 0;
		uint16 loop = 0;
		uint32 windowStart = 0, windowEnd = 0;
		uint8 pan = 0, volume = 0;
	};

	uint8 _ram[kRAMSize];
	Channel _ch[kChannels];
};

} // namespace Audio

#endif
