/*
 * Plays a still picture with a delta clip drawn over it while spoken cues run beside the clip.
 * play loads the archive and stage text, bakes clip frame 0 into the saved picture and opens it
 * with a curtain. runClipAndDialogue then steps the clip, and waitForAnimationFrame calls
 * advanceDialogue every 5 ms; that call starts each line of each cue through
 * startCurrentSpeechSegment. A line counts as running while its sample plays or _textTimer is
 * above zero. After the clip any running line drains, a curtain closes and the flow moves to the
 * next state.
 */
#include "scenes/scene9130.h"

#include "delta_clip.h"
#include "velmora.h"

#include <algorithm>
#include <cstring>

namespace Velmora {

namespace {

const char *const kArchive = "RESOURCE.I13";
const char *const kStageTextFile = "RESOURCE.003";
const uint32 kStage = 912;
const uint16 kCueTextId = 5;
const uint8 kCueCount = 5;

struct LayoutRow {
	uint16 centreX, topY;
	byte rgb[3];
};
// Rows are chosen by cue index: cues 0 and 3 use the white subtitle at x 264, cues 1, 2 and 4 the
// pink one at x 365.
const LayoutRow kLayout[kCueCount] = {{264, 218, {63, 63, 63}},
                                      {365, 218, {63, 40, 50}},
                                      {365, 218, {63, 40, 50}},
                                      {264, 218, {63, 63, 63}},
                                      {365, 218, {63, 40, 50}}};
const uint8 kSubtitleEntry = 251;
const uint8 kVolume = 100;

const uint32 kClipFrameMillis = 120;
const uint32 kDialogueFrameMillis = 5;
const uint32 kDrainMillis = 10;
const uint32 kLevelEveryFrames = 12;
const int32 kLevelFloor = 2400;
const uint16 kNextState = 9170;

} // namespace

Scene9130::Scene9130(VelmoraEngine *engine)
    : PresentationScene(engine, "Scene 9130", kPresentationBufferBytes, kPresentationBufferBytes),
      _music(&engine->presentationMusic()),
      _speech(engine->getLanguage(), true, engine->positionalAudioEnabled()), _text(&engine->textTranslation()),
      _cueRecord(0), _cueSampleBase(0), _cueLines(0), _cueNextSegment(0), _cueIndex(0), _cueActive(false),
      _textTimer(0), _nextCue(0), _clipFrame(0), _levelOffset(0) {
	_loadedPalette.resize(kPresentationPaletteBytes, 0);
}

void Scene9130::stopAudio() {
	_speech.stop();
	_textTimer = 0;
	_music->stop();
}

bool Scene9130::load() {
	if (!openArchive(kArchive) || !validateChunkRange(0, kClipChunk))
		return false;
	if (!loadFixedChunk(0, _savedFramebuffer, kPresentationBufferBytes) ||
	    !loadFixedChunk(1, _loadedPalette, kPresentationPaletteBytes) ||
	    !loadArenaChunkRange(kClipChunk, kClipChunk) || !_text.loadStage(kStageTextFile, _sceneName, kStage))
		return false;
	_loadedPalette.resize(kPresentationPaletteBytes, 0);
	std::fill(_palette.begin(), _palette.end(), 0);
	return true;
}

void Scene9130::applyClipFrame(uint8 frame) {
	drawResourceDeltaClipFrame(_resources.arena, _resources.slotOffset(kClipChunk), _resources.slotSize(kClipChunk),
	                           kClipFrames, frame, _sceneBuffer.data(), _sceneBuffer.byteSize);
}

void Scene9130::startCurrentSpeechSegment() {
	// A cue index past the table falls back to row 0.
	const LayoutRow &row = kLayout[_cueIndex < kCueCount ? _cueIndex : 0];
	memcpy(&_palette[kSubtitleEntry * 3], row.rgb, 3);
	showPositionedSubtitle(_text.largeTextRecord((uint16)(_cueRecord + _cueNextSegment)), kSubtitleEntry, row.centreX,
	                       row.topY, kSpeechWrapFixed);
	// The segment number is taken before the increment, so the sample played matches the subtitle
	// just shown.
	const uint8 segment = _cueNextSegment++;
	_speech.stop();
	// When there is no sample base or the sample does not start, the line is timed by _textTimer
	// instead of by the player.
	if (_cueSampleBase != 0 && _speech.playSampleAt((uint16)(_cueSampleBase + segment), row.centreX, 0, kVolume)) {
		_speech.setVolume(kVolume, _levelOffset);
		_textTimer = 0;
		return;
	}
	_speech.setVolume(kVolume, _levelOffset);
	_textTimer = spokenLineMillis(false, 0);
}

void Scene9130::advanceDialogue() {
	if (_speech.isPlaying() || _textTimer != 0)
		return;
	if (_cueActive && _cueNextSegment < _cueLines) {
		startCurrentSpeechSegment();
		return;
	}
	if (_cueActive) {
		_cueActive = false;
		clearSubtitle();
	}
	while (_nextCue < kCueCount) {
		uint16 record, sample;
		uint8 lines;
		// A cue that cannot be read ends all later cues too, because _nextCue jumps straight to
		// the count.
		if (_text.getStageCue(kCueTextId, _nextCue, record, lines, sample)) {
			_cueRecord = record;
			// At least one line, so a cue reporting zero lines still shows its first record.
			_cueLines = MAX<uint8>(lines, 1);
			_cueSampleBase = sample;
			_cueNextSegment = 0;
			_cueIndex = _nextCue++;
			_cueActive = true;
			startCurrentSpeechSegment();
			return;
		}
		_nextCue = kCueCount;
	}
}

bool Scene9130::skipLine() {
	if (!_speech.isPlaying() && _textTimer == 0 && !_subtitle.visible)
		return false;
	_speech.stop();
	_textTimer = 0;
	clearSubtitle();
	return true;
}

void Scene9130::presentAnimationFrame() {
	if (_clipFrame % kLevelEveryFrames == 1) {
		// On frames 1, 13, 25 and so on the offset moves 15% of the way toward -2400: from 0 it
		// becomes (0+2400)*0.85-2400 = -360, then (-360+2400)*0.85-2400 = -666, approaching the
		// floor without reaching it.
		_levelOffset = (int32)((_levelOffset + kLevelFloor) * 0.85) - kLevelFloor;
		_speech.setVolume(kVolume, _levelOffset);
	}
	applyClipFrame(_clipFrame);
	presentFrame();
}

bool Scene9130::waitForAnimationFrame(uint32 ms, bool skippable) {
	TimedPresentationLoop loop(*this, ms, kDialogueFrameMillis, skippable);
	while (loop.beginFrame()) {
		advanceDialogue();
		const uint32 slept = loop.finishFrame();
		_textTimer = _textTimer > slept ? _textTimer - slept : 0;
	}
	// The full duration elapsed without interruption, so the clip goes on.
	if (loop.elapsedMillis() >= ms)
		return false;
	// A step key with a line running only ends that line and the clip continues; with nothing
	// running it ends the clip.
	if (consumeStepAdvanceRequest())
		return !skipLine();
	return animationPlaybackShouldStop();
}

void Scene9130::runClipAndDialogue() {
	_nextCue = 0;
	_levelOffset = 0;
	_clipFrame = 1;
	// This first wait lets the first cue start before frame 1 is drawn; frame 0 is already part of
	// the saved picture.
	if (waitForAnimationFrame(kClipFrameMillis, true))
		return;
	for (uint32 frame = 1;; frame++) {
		if (animationPlaybackShouldStop())
			return;
		_clipFrame = (uint8)frame;
		presentAnimationFrame();
		// Frame 242 is the last one drawn here, since play baked frame 0 into the picture.
		if (animationPlaybackShouldStop() || frame == kClipFrames - 1)
			break;
		if (waitForAnimationFrame(kClipFrameMillis, true))
			break;
	}
	// Only the running line is waited out: an uninterrupted 10-ms delay counts the text timer
	// down, while an interrupted one skips the line and starts the next line or cue.
	while (_speech.isPlaying() || _textTimer != 0) {
		if (_stopRequested || hostWantsToLeave())
			return;
		presentFrame();
		if (!delay(kDrainMillis, true)) {
			_textTimer = _textTimer > kDrainMillis ? _textTimer - kDrainMillis : 0;
			continue;
		}
		if (_stopRequested || hostWantsToLeave())
			return;
		skipLine();
		advanceDialogue();
	}
}

bool Scene9130::play() {
	if (!load())
		return false;
	_sceneBuffer.clear(0);
	// The palette is still black from load, so the picture with clip frame 0 is composed and
	// presented invisibly, then kept as the saved framebuffer that the curtain reveals.
	memcpy(_sceneBuffer.data(), _savedFramebuffer.data(), kPresentationBufferBytes);
	applyClipFrame(0);
	presentFrame();
	memcpy(_savedFramebuffer.data(), _sceneBuffer.data(), kPresentationBufferBytes);
	_sceneBuffer.clear(0);
	presentFrame();
	_palette = _loadedPalette;
	_music->setVolume(kVolume, 0);
	revealSavedFramebufferWithCurtain(20);
	if (!_stopRequested && !hostWantsToLeave())
		runClipAndDialogue();
	clearSubtitle();
	clearSceneFramebufferWithCurtain(20);
	std::fill(_palette.begin(), _palette.end(), 0);
	presentFrame();
	_speech.stop();
	if (!_engine->shouldLeaveCurrentFlow())
		_engine->gameplayState().gameplayState = kNextState;
	return true;
}

} // namespace Velmora
