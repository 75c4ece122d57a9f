/*
 * Shows one subtitled line: start() plays its voice, sets how long the line stays and starts lip
 * sync in the chosen mode. stop() also stops the voice, while reset() clears only the text and lip
 * sync.
 */
#include "dashwick/film/speech.h"

#include "dashwick/sound/audio.h"

namespace Velmora {

namespace {

const uint32 kVoiceTail = 150;
const uint32 kReadingTimePerChar = 55;
const uint32 kMinReadingTime = 3000;

} // namespace

void DashwickSpeech::start(const Common::U32String &text, uint16 sample, bool staticCue, uint32 now, uint8 colour,
                           uint32 minimumDuration) {
	_text = text;
	_colour = colour;
	const uint32 voice = sample ? _audio.playSpeech(sample, staticCue) : 0;
	uint32 duration;
	// A 2000 ms voice lasts 2150 ms. A silent 40-character line gives 2200 ms, which is raised to
	// 3000 ms.
	if (voice)
		duration = MAX<uint32>(voice + kVoiceTail, minimumDuration);
	else
		duration = MAX<uint32>(MAX<uint32>((uint32)text.size() * kReadingTimePerChar, kMinReadingTime), minimumDuration);
	_endTime = now + duration;
	// Only recording mode passes the sample, and random mode sets the last flag.
	if (_lipSyncMode != kLipSyncNone)
		_lipSync.start(text, now, voice, _random, _lipSyncMode == kLipSyncRecording ? sample : 0,
		               _lipSyncMode == kLipSyncRandom);
}

void DashwickSpeech::stop() {
	_audio.stopSpeech();
	reset();
}

void DashwickSpeech::reset() {
	_text.clear();
	_lipSync = DashwickLipSync();
}

} // namespace Velmora
