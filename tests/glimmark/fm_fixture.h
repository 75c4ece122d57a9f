#ifndef TESTS_GLIMMARK_FM_FIXTURE_H
#define TESTS_GLIMMARK_FM_FIXTURE_H

// An FM data file built by the tests (instrument area, effect bank A, music
// bank B) and a driver whose register writes are recorded.

#include "glimmark_test.h"

#include "sound/fmdriver_scd.h"

#include <memory>

namespace GlimmarkTest {

struct RegWrite {
	uint8 part, reg, value;
	bool operator==(const RegWrite &o) const { return part == o.part && reg == o.reg && value == o.value; }
};

class RecordingFMPort : public Glimmark::FMChipPort {
public:
	void writeReg(uint8 part, uint8 reg, uint8 value) override { writes.push_back({part, reg, value}); }
	void setSoundEffectChanMask(int mask) override { masks.push_back(mask); }
	/** The values written to `reg` of `part`, in order. */
	Bytes values(uint8 part, uint8 reg) const {
		Bytes out;
		for (const RegWrite &w : writes)
			if (w.part == part && w.reg == reg)
				out.push_back(w.value);
		return out;
	}
	std::vector<RegWrite> writes;
	std::vector<int> masks;
};

/** FMWR_1.BIN: program 0 is a one-carrier instrument (algorithm 0); tracks by sound id. */
class FMData {
public:
	static const uint32 kBankA = Glimmark::ZorvathMCDAudioDriver::kInstrumentDataSize;
	static const uint32 kBankB = kBankA + Glimmark::ZorvathMCDAudioDriver::kTrackBankASize;

	FMData() : bytes(kBankB + 0x1000, 0) {
		putBE32(bytes, 0, 0x100);
		bytes[0x100] = 0x30; // feedback 6, algorithm 0
		for (int k = 0; k < 4; k++)
			bytes[0x100 + 1 + 6 * k + 1] = (uint8)(0x10 * k); // base levels 0, 0x10, 0x20, 0x30
		_nextA = kBankA + 62 * 4;
		_nextB = kBankB + 60 * 4;
	}
	/** The byte code of sound `id`, one list per channel; the first channel's comes last. */
	void sound(uint8 id, const std::vector<Bytes> &channels) {
		const bool music = id >= 63;
		const uint32 bank = music ? kBankB : kBankA;
		uint32 &next = music ? _nextB : _nextA;
		const uint32 track = next;
		putBE32(bytes, bank + 4 * (music ? id - 63 : id - 1), track - bank);
		next += 4 * (uint32)channels.size();
		for (size_t k = channels.size(); k-- > 0;) {
			putBE32(bytes, track + 4 * k, next - track);
			for (uint8 b : channels[k])
				bytes.at(next++) = b;
		}
	}
	Bytes bytes;

private:
	uint32 _nextA, _nextB;
};

/** Eight music channels: `first` on channel 0, the others end at once. */
inline std::vector<Bytes> musicOn0(const Bytes &first) {
	std::vector<Bytes> channels(8, Bytes{0xFF});
	channels[0] = first;
	return channels;
}

struct FMRig {
	explicit FMRig(const FMData &data) {
		EXPECT_TRUE(driver.loadData(data.bytes.data(), (uint32)data.bytes.size()));
		driver.setVolumeLevels(0xFF, 0xFF);
	}
	/** Starts `id` and runs callbacks until it has been taken from the ring. */
	void start(uint8 id) {
		driver.doCommand(id, 0);
		driver.timerCallbackA();
	}
	void run(int callbacks) {
		for (int i = 0; i < callbacks; i++)
			driver.timerCallbackA();
	}
	/** Callbacks until register `reg` of `part` gets `value`; -1 when it does not within `limit`. */
	int until(uint8 part, uint8 reg, uint8 value, int limit = 2000) {
		for (int i = 1; i <= limit; i++) {
			const size_t before = port.writes.size();
			driver.timerCallbackA();
			for (size_t w = before; w < port.writes.size(); w++)
				if (port.writes[w] == RegWrite{part, reg, value})
					return i;
		}
		return -1;
	}
	RecordingFMPort port;
	Glimmark::MessageHandler mailbox;
	Glimmark::ZorvathMCDAudioDriver driver{nullptr, &mailbox, &port};
};

} // namespace GlimmarkTest

#endif
