#ifndef TESTS_HOST_TONE_ANALYSIS_H
#define TESTS_HOST_TONE_ANALYSIS_H

// Measuring synthesized tones from their samples: frequency from rising zero
// crossings (interpolated between samples), loudness as RMS.

#include "common/types.h"

#include <cmath>
#include <vector>

namespace ToneTest {

/** Channel `channel` of interleaved samples with `channels` channels. */
inline std::vector<int16> channelOf(const std::vector<int16> &samples, int channels, int channel) {
	std::vector<int16> out;
	for (size_t i = channel; i < samples.size(); i += channels)
		out.push_back(samples[i]);
	return out;
}

/** Frequency of a tone with one rising zero crossing per period; 0 when fewer than two crossings. */
inline double measureFrequency(const std::vector<int16> &mono, int rate) {
	double first = -1, last = -1;
	int crossings = 0;
	for (size_t i = 1; i < mono.size(); i++) {
		if (mono[i - 1] < 0 && mono[i] >= 0) {
			const double t = (i - 1) + (double)-mono[i - 1] / (mono[i] - mono[i - 1]);
			if (first < 0)
				first = t;
			last = t;
			crossings++;
		}
	}
	if (crossings < 2)
		return 0;
	return (crossings - 1) * (double)rate / (last - first);
}

inline double rms(const std::vector<int16> &samples, size_t begin = 0, size_t end = SIZE_MAX) {
	end = std::min(end, samples.size());
	if (begin >= end)
		return 0;
	double sum = 0;
	for (size_t i = begin; i < end; i++)
		sum += (double)samples[i] * samples[i];
	return std::sqrt(sum / (end - begin));
}

} // namespace ToneTest

#endif
