// The FM chip against an independent emulation of the same chip: each
// register script is played by our chip and, written as a VGM image, by
// libgme (a test oracle only; the host never links it). Pitch must agree
// within 0.2 % and the loudness, 10 ms at a time, within 2 dB.

#ifdef QUARNEL_HAVE_GME

#include "audio/sega_fm.h"
#include "support/case_names.h"

#include <gme/gme.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace {

using Audio::SegaFMChip;

constexpr int kGmeRate = 44100;

struct Write {
	double time; // seconds
	int bank;
	uint8 reg, value;
};

/** A register script and how long to play it. */
struct Script {
	std::vector<Write> writes;
	double length;
};

/** Stereo samples as two channels. */
struct Sound {
	std::vector<double> left, right;
	int rate;
};

std::vector<uint8> vgmImage(const Script &script) {
	std::vector<uint8> v(0x40, 0);
	const auto put32 = [&](size_t at, uint32 x) {
		for (int i = 0; i < 4; i++)
			v[at + i] = (uint8)(x >> (8 * i));
	};
	memcpy(v.data(), "Vgm ", 4);
	put32(0x08, 0x150);
	put32(0x18, (uint32)std::lround(script.length * kGmeRate));
	put32(0x2C, SegaFMChip::kMasterClock);
	put32(0x34, 0x40 - 0x34);
	long done = 0;
	const auto waitUntil = [&](double t) {
		long target = std::lround(t * kGmeRate);
		while (done < target) {
			const long n = std::min(target - done, 65535L);
			v.push_back(0x61);
			v.push_back((uint8)n);
			v.push_back((uint8)(n >> 8));
			done += n;
		}
	};
	for (const Write &w : script.writes) {
		waitUntil(w.time);
		v.push_back(w.bank ? 0x53 : 0x52);
		v.push_back(w.reg);
		v.push_back(w.value);
	}
	waitUntil(script.length);
	v.push_back(0x66);
	put32(0x04, (uint32)v.size() - 4);
	return v;
}

Sound playWithGme(const Script &script) {
	const std::vector<uint8> image = vgmImage(script);
	Music_Emu *emu = nullptr;
	EXPECT_EQ(gme_open_data(image.data(), (long)image.size(), &emu, kGmeRate), nullptr);
	Sound s{{}, {}, kGmeRate};
	if (!emu)
		return s;
	gme_ignore_silence(emu, 1);
	gme_equalizer_t eq;
	gme_equalizer(emu, &eq);
	eq.treble = 0;
	eq.bass = 1;
	gme_set_equalizer(emu, &eq);
	gme_start_track(emu, 0);
	const int frames = (int)std::lround(script.length * kGmeRate);
	std::vector<short> buffer((size_t)frames * 2);
	gme_play(emu, frames * 2, buffer.data());
	gme_delete(emu);
	for (int i = 0; i < frames; i++) {
		s.left.push_back(buffer[2 * (size_t)i]);
		s.right.push_back(buffer[2 * (size_t)i + 1]);
	}
	return s;
}

Sound playWithOurChip(const Script &script) {
	SegaFMChip chip;
	const int gains[SegaFMChip::kChannels] = {256, 256, 256, 256, 256, 256};
	const int frames = (int)std::lround(script.length * SegaFMChip::kSampleRate);
	std::vector<int32> out((size_t)frames * 2, 0);
	int done = 0;
	size_t next = 0;
	while (done < frames) {
		while (next < script.writes.size() &&
		       std::lround(script.writes[next].time * SegaFMChip::kSampleRate) <= done) {
			chip.writeReg(script.writes[next].bank, script.writes[next].reg, script.writes[next].value);
			next++;
		}
		const long until = next < script.writes.size()
		                       ? std::lround(script.writes[next].time * SegaFMChip::kSampleRate)
		                       : frames;
		const int n = (int)std::max(1L, std::min<long>(until, frames) - done);
		chip.generate(out.data() + 2 * (size_t)done, n, gains);
		done += n;
	}
	Sound s{{}, {}, SegaFMChip::kSampleRate};
	for (int i = 0; i < frames; i++) {
		s.left.push_back(out[2 * (size_t)i]);
		s.right.push_back(out[2 * (size_t)i + 1]);
	}
	return s;
}

/** Loudness in dB of each 10 ms stretch. */
std::vector<double> envelope(const std::vector<double> &x, int rate) {
	std::vector<double> db;
	for (int w = 0;; w++) {
		const size_t from = (size_t)((long)w * rate / 100), to = (size_t)((long)(w + 1) * rate / 100);
		if (to > x.size())
			break;
		double sum = 0;
		for (size_t i = from; i < to; i++)
			sum += x[i] * x[i];
		db.push_back(10 * std::log10(sum / (double)(to - from) + 1e-9));
	}
	return db;
}

/** The period-based pitch of x[from, to) near `expected` Hz: the best autocorrelation lag, interpolated. */
double pitch(const std::vector<double> &x, int rate, double from, double to, double expected) {
	const size_t a = (size_t)(from * rate), b = (size_t)(to * rate);
	const double lag0 = rate / expected;
	const int lo = (int)(lag0 * 0.8), hi = (int)(lag0 * 1.2) + 1;
	std::vector<double> score((size_t)hi + 2, 0);
	int best = lo;
	for (int lag = lo - 1; lag <= hi + 1; lag++) {
		double s = 0, e = 0;
		for (size_t i = a; i + (size_t)lag < b; i++) {
			s += x[i] * x[i + (size_t)lag];
			e += x[i + (size_t)lag] * x[i + (size_t)lag];
		}
		score[(size_t)lag] = e > 0 ? s / std::sqrt(e) : 0;
		if (lag >= lo && lag <= hi && score[(size_t)lag] > score[(size_t)best])
			best = lag;
	}
	const double l = score[(size_t)best - 1], c = score[(size_t)best], r = score[(size_t)best + 1];
	const double denom = l - 2 * c + r;
	const double offset = denom != 0 ? 0.5 * (l - r) / denom : 0;
	return rate / (best + offset);
}

/**
 * The sound's brightness over [from, to) s: the RMS frequency of its
 * spectrum, from the slope's RMS against the level's. A plain sine gives its
 * own frequency; modulation that reaches the wrong operator moves it.
 */
double brightness(const std::vector<double> &x, int rate, double from, double to) {
	const size_t a = (size_t)(from * rate), b = (size_t)(to * rate);
	double level = 0, slope = 0;
	for (size_t i = a + 1; i < b; i++) {
		level += x[i] * x[i];
		slope += (x[i] - x[i - 1]) * (x[i] - x[i - 1]);
	}
	// The slope of a sampled sine is 2 sin(pi f / rate) times its level.
	return rate / M_PI * std::asin(std::min(1.0, std::sqrt(slope / level) / 2));
}

// --------------------------------------------------------------------------
// Scripts

/** Carrier operators (1-4) of each algorithm. */
const std::vector<int> kCarriers[8] = {{4}, {4}, {4}, {4}, {2, 4}, {2, 3, 4}, {2, 3, 4}, {1, 2, 3, 4}};

struct Patch {
	int algorithm = 7, feedback = 0;
	uint8 pan = 0xC0; // 0xB4 register
	bool lfoAmplitude = false;
	uint8 lfo = 0;    // 0x22 register
	std::vector<int> carriers = {4};
	uint8 carrierLevel = 0x08, modulatorLevel = 0x1C;
	uint8 attack = 0x1F, decay = 0x08, sustainRate = 0x03, sustainRelease = 0x37;
};

/** Offset of operator n (1-4) in the operator registers. */
int operatorOffset(int n) {
	static const int kOffset[5] = {0, 0, 8, 4, 12};
	return kOffset[n];
}

/** One note on channel `ch` (0-5): key on at 10 ms, off at `offAt`, silence after. */
Script note(const Patch &p, int ch, double offAt, double length, int block = 4, int fnum = 0x43B) {
	Script s;
	const int bank = ch / 3, slot = ch % 3;
	s.writes.push_back({0, 0, 0x22, p.lfo});
	for (int op = 1; op <= 4; op++) {
		const bool carrier = std::find(p.carriers.begin(), p.carriers.end(), op) != p.carriers.end();
		const uint8 base = (uint8)(operatorOffset(op) + slot);
		s.writes.push_back({0, bank, (uint8)(0x30 + base), (uint8)(op == 3 ? 0x02 : 0x01)});
		s.writes.push_back({0, bank, (uint8)(0x40 + base), carrier ? p.carrierLevel : p.modulatorLevel});
		s.writes.push_back({0, bank, (uint8)(0x50 + base), p.attack});
		s.writes.push_back({0, bank, (uint8)(0x60 + base), (uint8)(p.decay | (p.lfoAmplitude && carrier ? 0x80 : 0))});
		s.writes.push_back({0, bank, (uint8)(0x70 + base), p.sustainRate});
		s.writes.push_back({0, bank, (uint8)(0x80 + base), p.sustainRelease});
	}
	s.writes.push_back({0, bank, (uint8)(0xB0 + slot), (uint8)(p.feedback << 3 | p.algorithm)});
	s.writes.push_back({0, bank, (uint8)(0xB4 + slot), p.pan});
	s.writes.push_back({0, bank, (uint8)(0xA4 + slot), (uint8)(block << 3 | fnum >> 8)});
	s.writes.push_back({0, bank, (uint8)(0xA0 + slot), (uint8)fnum});
	const uint8 code = (uint8)(bank * 4 + slot);
	s.writes.push_back({0.01, 0, 0x28, (uint8)(0xF0 | code)});
	s.writes.push_back({offAt, 0, 0x28, code});
	s.length = length;
	return s;
}

/** The level difference (ours − reference) of a plain sine, used to line up all later comparisons. */
double calibration() {
	static const double offset = [] {
		Patch p;
		p.carriers = {1, 2, 3, 4};
		p.carrierLevel = 0x7F;
		p.sustainRate = 0;
		p.decay = 0;
		Script s = note(p, 0, 0.5, 0.5);
		// Only operator 4 sounds.
		for (Write &w : s.writes)
			if (w.reg == 0x4C)
				w.value = 0x10;
		const std::vector<double> ours = envelope(playWithOurChip(s).left, SegaFMChip::kSampleRate);
		const std::vector<double> ref = envelope(playWithGme(s).left, kGmeRate);
		std::vector<double> diff;
		for (size_t i = 5; i < 45; i++)
			diff.push_back(ours[i] - ref[i]);
		std::sort(diff.begin(), diff.end());
		return diff[diff.size() / 2];
	}();
	return offset;
}

/**
 * Compares the 10 ms loudness of both renderings wherever the reference is
 * within 30 dB of its peak: below that the reference's 9-bit output steps
 * dominate (ours keeps the chip's full 14 bits). The window on each side of
 * a key change is skipped: the two chips see writes at slightly different
 * samples.
 */
void expectSameEnvelope(const std::vector<double> &ours, const std::vector<double> &ref, const std::vector<int> &skip,
                        const std::string &what) {
	ASSERT_GE(ours.size(), ref.size() - 1);
	const double peak = *std::max_element(ref.begin(), ref.end());
	int compared = 0;
	for (size_t w = 0; w + 1 < ref.size(); w++) {
		if (std::find(skip.begin(), skip.end(), (int)w) != skip.end() || ref[w] < peak - 30)
			continue;
		compared++;
		EXPECT_NEAR(ours[w] - calibration(), ref[w], 2.0) << what << ": window " << w << " (" << w * 10 << " ms)";
	}
	EXPECT_GT(compared, 10) << what;
}

std::vector<int> keyWindows(double onAt, double offAt) {
	std::vector<int> skip;
	for (double t : {onAt, offAt})
		for (int d = -1; d <= 1; d++)
			skip.push_back((int)(t * 100) + d);
	return skip;
}

// --------------------------------------------------------------------------

class SegaFMReferenceAlgorithms : public ::testing::TestWithParam<int> {};

TEST_P(SegaFMReferenceAlgorithms, PitchAndEnvelopeMatch) {
	Patch p;
	p.algorithm = GetParam();
	p.feedback = 4;
	p.carriers = kCarriers[p.algorithm];
	const Script s = note(p, GetParam() % 6, 0.4, 0.8);
	const Sound ours = playWithOurChip(s), ref = playWithGme(s);
	const double expected = 0x43B * SegaFMChip::kSampleRate * std::pow(2.0, 4 - 21);
	const double ourPitch = pitch(ours.left, ours.rate, 0.1, 0.3, expected);
	const double refPitch = pitch(ref.left, ref.rate, 0.1, 0.3, expected);
	EXPECT_NEAR(ourPitch / refPitch, 1.0, 0.002) << ourPitch << " Hz against " << refPitch << " Hz";
	const double ourBrightness = brightness(ours.left, ours.rate, 0.1, 0.3);
	const double refBrightness = brightness(ref.left, ref.rate, 0.1, 0.3);
	EXPECT_NEAR(ourBrightness / refBrightness, 1.0, 0.05) << ourBrightness << " Hz against " << refBrightness << " Hz";
	expectSameEnvelope(envelope(ours.left, ours.rate), envelope(ref.left, ref.rate), keyWindows(0.01, 0.4),
	                   "algorithm " + std::to_string(GetParam()));
}

INSTANTIATE_TEST_SUITE_P(All, SegaFMReferenceAlgorithms, ::testing::Range(0, 8),
                         TestSupport::NumberName{"algorithm"});

TEST(SegaFMReference, ReleaseRatesMatch) {
	for (uint8 release : {0x01, 0x04, 0x08, 0x0C}) {
		Patch p;
		p.sustainRelease = (uint8)(0x10 | release);
		p.decay = 0;
		p.sustainRate = 0;
		const Script s = note(p, 1, 0.2, 1.2);
		expectSameEnvelope(envelope(playWithOurChip(s).left, SegaFMChip::kSampleRate),
		                   envelope(playWithGme(s).left, kGmeRate), keyWindows(0.01, 0.2),
		                   "release " + std::to_string(release));
	}
}

TEST(SegaFMReference, LfoAmplitudeModulationMatches) {
	for (uint8 depth : {1, 2, 3}) {
		Patch p;
		p.decay = 0;
		p.sustainRate = 0;
		p.lfo = 0x08 | 0x00;
		p.lfoAmplitude = true;
		p.pan = (uint8)(0xC0 | depth << 4);
		const Script s = note(p, 2, 0.6, 0.6);
		expectSameEnvelope(envelope(playWithOurChip(s).left, SegaFMChip::kSampleRate),
		                   envelope(playWithGme(s).left, kGmeRate), keyWindows(0.01, 0.6),
		                   "LFO amplitude depth " + std::to_string(depth));
	}
}

TEST(SegaFMReference, PanningSendsEachChannelWhereItBelongs) {
	for (uint8 pan : {0x80, 0x40, 0xC0, 0x00}) {
		Patch p;
		p.pan = pan;
		const Script s = note(p, 4, 0.3, 0.4);
		const Sound ours = playWithOurChip(s), ref = playWithGme(s);
		const std::vector<double> ourSides[2] = {envelope(ours.left, ours.rate), envelope(ours.right, ours.rate)};
		const std::vector<double> refSides[2] = {envelope(ref.left, ref.rate), envelope(ref.right, ref.rate)};
		for (int side = 0; side < 2; side++) {
			const bool on = (pan >> (7 - side)) & 1;
			const double ourPeak = *std::max_element(ourSides[side].begin(), ourSides[side].end()) - calibration();
			const double refPeak = *std::max_element(refSides[side].begin(), refSides[side].end());
			EXPECT_EQ(ourPeak > 40, on) << std::hex << (int)pan << " side " << side;
			EXPECT_EQ(refPeak > 40, on) << std::hex << (int)pan << " side " << side << " (reference)";
			if (on)
				expectSameEnvelope(ourSides[side], refSides[side], keyWindows(0.01, 0.3), "pan");
		}
	}
}

} // namespace

#endif
