/*
 * Plays one of four fixed dialogues between a left and a right figure drawn over a background.
 * play reads how often the scene has run from the gameplay state and runs that variant's step
 * table through runStep. Each step plays a speech cue, animates the right figure turning, or
 * toggles the alternate pose. runSpeechCue drives the talking frames from elapsed time while a
 * line plays. Every frame goes through compose, which stacks the background, the right figure and
 * then the left one, with _poseIndex looked up in kDualPoseSpeakerFrames.
 */
#include "scenes/scene9140.h"

#include "chunk_image.h"
#include "velmora.h"

#include <algorithm>
#include <cstring>

namespace Velmora {

// Indexes 0..12 map to the same frame, 13..16 walk back through frames 7, 6 and 5 to 0 for the
// turn back, and 17..23 map to frames 13..19 for the alternate pose, with 24 back at 0; alternate
// talk index 17 + 7 = 24 therefore shows frame 0.
const uint8 kDualPoseSpeakerFrames[25] = {0, 1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12,
                                          7, 6,  5,  0,  13, 14, 15, 16, 17, 18, 19, 0};

namespace {

const char *const kArchive = "RESOURCE.I14";
const char *const kStageTextFile = "RESOURCE.003";
const uint32 kStage = 913;
const uint32 kLeftSlot = 3;
const uint16 kLeftFrames = 4;
const uint32 kRightSlot = 4;
const uint16 kRightFrames = 20;

const uint8 kSubtitleEntry = 248;
const uint8 kVolume = 100;
const uint32 kFrameMillis = 10;
const uint32 kTalkMillis = 125;
const uint8 kAlternatePose = 17;
const uint8 kAlternateRightTalkBase = 8;
const uint16 kDefaultReturnState = 1000;
const uint8 kVariantCount = 4;

using Step = Scene9140::SequenceStep;
// Each step is {kind, textId, variant}; textId and variant select the stage cue for speaking steps
// and are ignored by turning and pose steps.
const Step kVariant0[] = {{Scene9140::kLeftSpeaks, 0, 0}, {Scene9140::kRightTurns, 0, 0},
                          {Scene9140::kRightSpeaksLow, 1, 0}, {Scene9140::kRightTurnsBack, 0, 0},
                          {Scene9140::kAlternatePoseOn, 0, 0}, {Scene9140::kLeftSpeaks, 1, 1},
                          {Scene9140::kAlternatePoseOff, 0, 0}, {Scene9140::kRightSpeaks, 1, 2}};
const Step kVariant1[] = {{Scene9140::kLeftSpeaks, 2, 0},       {Scene9140::kRightSpeaks, 2, 1},
                          {Scene9140::kAlternatePoseOn, 0, 0},  {Scene9140::kLeftSpeaks, 2, 2},
                          {Scene9140::kAlternatePoseOff, 0, 0}, {Scene9140::kRightTurns, 0, 0},
                          {Scene9140::kRightSpeaksLow, 2, 3},   {Scene9140::kRightTurnsBack, 0, 0},
                          {Scene9140::kLeftSpeaks, 2, 4}};
const Step kVariant2[] = {{Scene9140::kLeftSpeaks, 3, 0},      {Scene9140::kRightTurns, 0, 0},
                          {Scene9140::kRightSpeaksLow, 3, 1},  {Scene9140::kRightTurnsBack, 0, 0},
                          {Scene9140::kAlternatePoseOn, 0, 0}, {Scene9140::kLeftSpeaks, 3, 2},
                          {Scene9140::kAlternatePoseOff, 0, 0}, {Scene9140::kRightSpeaks, 3, 3},
                          {Scene9140::kAlternatePoseOn, 0, 0}, {Scene9140::kLeftSpeaks, 3, 4}};
const Step kVariant3[] = {{Scene9140::kAlternatePoseOn, 0, 0}, {Scene9140::kLeftSpeaks, 4, 0},
                          {Scene9140::kAlternatePoseOff, 0, 0}, {Scene9140::kRightSpeaks, 4, 1},
                          {Scene9140::kAlternatePoseOn, 0, 0}, {Scene9140::kLeftSpeaks, 4, 2},
                          {Scene9140::kAlternatePoseOff, 0, 0}, {Scene9140::kRightTurns, 0, 0},
                          {Scene9140::kRightSpeaksLow, 4, 3},  {Scene9140::kRightTurnsBack, 0, 0}};

struct Variant {
	const Step *steps;
	uint32 count;
};
const Variant kVariants[kVariantCount] = {{kVariant0, ARRAYSIZE(kVariant0)},
                                          {kVariant1, ARRAYSIZE(kVariant1)},
                                          {kVariant2, ARRAYSIZE(kVariant2)},
                                          {kVariant3, ARRAYSIZE(kVariant3)}};

// Subtitle colour, anchor position and which figure animates while the line plays.
struct SpeakerStyle {
	byte rgb[3];
	int centreX, topY;
	bool left;
};
const SpeakerStyle kLeftStyle = {{40, 22, 11}, 76, 234, true};
const SpeakerStyle kRightStyle = {{32, 50, 0}, 177, 239, false};
const SpeakerStyle kRightLowStyle = {{32, 50, 0}, 167, 257, false};

} // namespace

Scene9140::Scene9140(VelmoraEngine *engine)
    : PresentationScene(engine, "Scene 9140", kPresentationBufferBytes, kPresentationBufferBytes),
      _speech(engine->getLanguage(), engine->hasSpeechData(), engine->positionalAudioEnabled()),
      _text(&engine->textTranslation()), _poseIndex(0), _leftFrame(0), _alternatePose(false), _talkCounter(0) {
	_loadedPalette.resize(kPresentationPaletteBytes, 0);
	_background.resize(kPresentationBufferBytes);
}

bool Scene9140::load() {
	if (!openArchive(kArchive) || !validateChunkRange(0, kRightSlot))
		return false;
	if (!loadFixedChunk(0, _background, kPresentationBufferBytes) ||
	    !loadFixedChunk(1, _loadedPalette, kPresentationPaletteBytes) || !loadArenaChunkRange(2, kRightSlot) ||
	    !_text.loadStage(kStageTextFile, _sceneName, kStage))
		return false;
	_loadedPalette.resize(kPresentationPaletteBytes, 0);
	std::fill(_palette.begin(), _palette.end(), 0);
	return true;
}

void Scene9140::compose() {
	memcpy(_sceneBuffer.data(), _background.data(), kPresentationBufferBytes);
	Graphics::Surface &target = _sceneBuffer.surface.rawSurface();
	// Pose indexes past the table and left frames past 3 fall back to frame 0; the left figure is
	// drawn last, so it lies over the right one where they overlap.
	const uint8 pose = _poseIndex < ARRAYSIZE(kDualPoseSpeakerFrames) ? kDualPoseSpeakerFrames[_poseIndex] : 0;
	drawStripSpriteFrame(_resources.arena, _resources.slotOffset(kRightSlot), 0, kRightFrames, pose, target, 0);
	drawStripSpriteFrame(_resources.arena, _resources.slotOffset(kLeftSlot), 0, kLeftFrames,
	                     _leftFrame < kLeftFrames ? _leftFrame : 0, target, 0);
}

void Scene9140::presentAnimationFrame() {
	compose();
	presentFrame();
}

void Scene9140::animateRightPose(uint8 from, uint8 to) {
	// Both ends are inclusive and each pose shows for 125 ms, so 4 to 8 presents five poses and 12
	// to 16 walks backward through the mapped frames.
	const int direction = from <= to ? 1 : -1;
	for (int pose = from;; pose += direction) {
		if (animationPlaybackShouldStop())
			return;
		_poseIndex = (uint8)pose;
		presentAnimationFrame();
		// An interruption ends the walk at the pose reached so far.
		if (waitForAnimationFrame(kTalkMillis, true) || pose == to)
			return;
	}
}

void Scene9140::runSpeechCue(uint16 textRecord, uint8 lineCount, uint16 sampleBase, int centreX, int topY,
                             bool leftSpeaker) {
	const uint32 lines = MAX<uint32>(lineCount, 1);
	for (uint32 line = 0; line < lines && !hostWantsToLeave(); line++) {
		showPositionedSubtitle(_text.largeTextRecord((uint16)(textRecord + line)), kSubtitleEntry, centreX, topY,
		                       kSpeechWrapFixed);
		// Without speech data, with a zero sample base or when the sample fails to start,
		// spokenLineMillis times the line from its text alone.
		const bool started = sampleBase != 0 && _speech.playSampleAt((uint16)(sampleBase + line), centreX, 0, kVolume);
		const uint32 duration = spokenLineMillis(started, _speech.lastSampleDurationMillis());

		_talkCounter = 0;
		TimedPresentationLoop loop(*this, duration, kFrameMillis, true);
		// talk adds the time slept in the previous frame, so the first frame adds nothing; every
		// full 125 ms advances _talkCounter once and keeps the remainder, e.g. 13 frames of 10 ms
		// give 130 ms, one step and 5 ms carried.
		uint32 talk = 0, last = 0;
		while (loop.beginFrame()) {
			talk += last;
			if (talk >= kTalkMillis) {
				talk -= kTalkMillis;
				_talkCounter++;
				if (leftSpeaker) {
					// The left figure cycles its four frames; in the alternate pose the right
					// figure also moves through indexes 17..24.
					_leftFrame = (uint8)(_talkCounter % 4);
					if (_alternatePose)
						_poseIndex = (uint8)(kAlternatePose + _talkCounter % 8);
				} else {
					_leftFrame = 0;
					// The right figure cycles five poses starting at 0, or at 8 in the alternate
					// pose, while the left one rests.
					_poseIndex = (uint8)((_alternatePose ? kAlternateRightTalkBase : 0) + _talkCounter % 5);
				}
			}
			presentAnimationFrame();
			last = loop.finishFrame();
		}
		_speech.stop();
		// Any pending step key is consumed here so it ends only the current line.
		consumeStepAdvanceRequest();
		if (_stopRequested || hostWantsToLeave())
			return;
		// The figure that spoke returns to its rest pose before the next line.
		_leftFrame = 0;
		if (!leftSpeaker)
			_poseIndex = _alternatePose ? kAlternateRightTalkBase : 0;
		else if (_alternatePose)
			_poseIndex = kAlternatePose;
		clearSubtitle();
		presentAnimationFrame();
		if (_stopRequested)
			return;
	}
}

void Scene9140::runStep(const SequenceStep &step) {
	switch (step.kind) {
	case kLeftSpeaks:
	case kRightSpeaks:
	case kRightSpeaksLow: {
		const SpeakerStyle &style =
		    step.kind == kLeftSpeaks ? kLeftStyle : step.kind == kRightSpeaks ? kRightStyle : kRightLowStyle;
		uint16 record, sample;
		uint8 lines;
		// A cue missing from the stage text skips the step without any output.
		if (!_text.getStageCue(step.textId, step.variant, record, lines, sample))
			return;
		memcpy(&_palette[kSubtitleEntry * 3], style.rgb, 3);
		runSpeechCue(record, lines, sample, style.centreX, style.topY, style.left);
		return;
	}
	case kRightTurns:
		animateRightPose(4, 8);
		return;
	case kRightTurnsBack:
		animateRightPose(12, 16);
		// Index 16 already shows frame 0; resetting the index to 0 keeps later talk cycles
		// starting from the plain pose.
		_poseIndex = 0;
		presentAnimationFrame();
		return;
	case kAlternatePoseOn:
		// Only state changes here; the new pose appears on the next presented frame.
		_alternatePose = true;
		_poseIndex = kAlternatePose;
		return;
	case kAlternatePoseOff:
		_alternatePose = false;
		_poseIndex = 0;
		return;
	}
}

bool Scene9140::play() {
	if (!load())
		return false;
	_palette = _loadedPalette;
	_poseIndex = 0;
	_leftFrame = 0;
	compose();
	// The composed first frame is saved and a black buffer presented so the curtain can reveal it;
	// afterwards the scene buffer is refilled from the saved copy.
	memcpy(_savedFramebuffer.data(), _sceneBuffer.data(), kPresentationBufferBytes);
	_sceneBuffer.clear(0);
	presentFrame();
	revealSavedFramebufferWithCurtain(20);
	memcpy(_sceneBuffer.data(), _savedFramebuffer.data(), kPresentationBufferBytes);
	presentFrame();

	GameplayState &state = _engine->gameplayState();
	const uint8 variant = state.scene9140PlayCount;
	if (variant < kVariantCount) {
		// The count rises before the steps run, so an interrupted visit still uses up its variant;
		// from the fifth visit only the picture is shown.
		state.scene9140PlayCount = variant + 1;
		const Variant &steps = kVariants[variant];
		for (uint32 i = 0; i < steps.count && !_stopRequested && !hostWantsToLeave(); i++)
			runStep(steps.steps[i]);
	}
	clearSubtitle();
	clearSceneFramebufferWithCurtain(20);
	fadeOutPalette();
	_speech.stop();
	std::fill(_palette.begin(), _palette.end(), 0);
	presentFrame();
	if (!_engine->shouldLeaveCurrentFlow())
		state.gameplayState = state.scene9140NextState ? state.scene9140NextState : kDefaultReturnState;
	return true;
}

} // namespace Velmora
