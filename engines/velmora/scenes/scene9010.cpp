/*
 * Runs the second intro scene as a fixed script. play loads the still picture, its palette and the
 * pose sprite from RESOURCE.I01, plus the I02 first frame either from that archive or from a
 * first-edition RESOURCE.I02 still frame. It then walks kExchanges, each a pose walk followed by a
 * spoken exchange with subtitles, and ends with the I02 animation. Every wait before the animation
 * goes through waitWithFade, so the palette fade advances only while the script waits, with
 * _fadeTimer and _fadeThreshold carried across calls. Pose frames are always erased from the
 * untouched _stillFrame before the next is drawn.
 */
#include "scenes/scene9010.h"

#include "common/debug.h"
#include "common/file.h"
#include "common/textconsole.h"

#include "chunk_archive.h"
#include "chunk_image.h"
#include "velmora.h"

#include <algorithm>
#include <cstring>
#include <memory>

namespace Velmora {

// Rest steps are 0 (frame 15) and 14 (frame 8). Talking cycles steps 0..4 (frames 15, 13, 14, 16,
// 0) in pose 0 and steps 14..18 (frames 8, 9, 10, 12, 8) in pose 1. Steps 5..14 walk into pose 1
// and steps 19..28 walk back to pose 0.
const uint8 kScene9010PoseFrames[31] = {15, 13, 14, 16, 0, 1, 2, 3, 4, 5, 6, 7, 8, 11, 8, 9,
                                        10, 12, 8, 7, 6, 5, 4, 3, 2, 1, 0, 15, 0, 0, 0};

namespace {

const char *const kStillArchive = "RESOURCE.I01";
const char *const kAnimationFile = "RESOURCE.I02";
const char *const kStageTextFile = "RESOURCE.003";
const uint32 kStage = 901;
const uint16 kSpeechTextId = 1;

// Frames in the pose sprite strip; every entry of kScene9010PoseFrames is below it.
const uint16 kPoseSpriteFrames = 17;
const uint8 kPose0RestFrame = 15;
const uint8 kPose1RestFrame = 8;
// The walk into pose 1 ends on this step, and pose 1's talk cycle is this step plus the talk
// phase.
const uint8 kPose1RestStep = 14;
const uint8 kMoveToPose1First = 5;
const uint8 kMoveToPose0First = 19;
const uint8 kMoveToPose0Last = 28;
// _talkPhase counts modulo this and starts at 255, so the first increment, (255 + 1) % 5, yields
// phase 1.
const uint8 kTalkPhases = 5;

const uint16 kMusicCue = 14;
const uint8 kVolume = 100;

const uint32 kFrameMillis = 10;
const uint32 kFadeStepMillis = 150;
// Start of the fade threshold; a component whose target is T starts rising once the threshold has
// come down to T.
const uint8 kFadeTop = 63;
/** Entries 0 to 254; entry 255 carries the subtitles. */
const uint32 kFadedComponents = 765;
// Entry 255 stays out of the fade and is set straight to kSubtitleColour in both palettes whenever
// a subtitle is shown.
const uint8 kSubtitleEntry = 255;
const byte kSubtitleColour[3] = {32, 63, 63};

// Timings in milliseconds; every wait before the I02 animation runs through waitWithFade, so each
// one also drives the fade.
const uint32 kSameSecondPoseMillis = 2000;
const uint32 kMoveStepMillis = 75;
const uint32 kTalkFrameMillis = 125;
const uint32 kSilentLineMillis = 1000;
const uint32 kMinimumLineMillis = 750;
const uint32 kLinePauseMillis = 375;
const uint32 kExchangeEndMillis = 250;
const uint32 kFirstFrameMillis = 3000;
const uint32 kAnimationFrameMillis = 50;

// One script step: the pose to reach, then the stage-text variant to speak in it.
struct Exchange {
	bool toPose1;
	uint8 variant;
};
// Poses alternate, starting with pose 1 while the scene starts in pose 0, so each entry runs a
// full walk and the same-pose wait in runPoseTransition is not reached by this table.
const Exchange kExchanges[] = {{true, 1}, {false, 3}, {true, 4}, {false, 5},
                               {true, 2}, {false, 0}, {true, 4}, {false, 1}};

// A first-edition RESOURCE.I02 holding only a still frame is exactly one raw frame followed by one
// palette, so its size alone identifies the frame width.
const uint32 kStillFrameFileWide = kI02Raw1024Bytes + kPresentationPaletteBytes;  // 492,288
const uint32 kStillFrameFileNarrow = kI02Raw640Bytes + kPresentationPaletteBytes; // 307,968

// Shared by the still-frame and raw-stream readers so both give the same warning.
bool openAnimationFile(Common::File &file) {
	if (file.open(kAnimationFile))
		return true;
	warning("Failed to open %s", kAnimationFile);
	return false;
}

} // namespace

Scene9010::Scene9010(VelmoraEngine *engine)
    : PresentationScene(engine, "intro scene 9010", kSceneBufferBytes, 0),
      _speech(engine->getLanguage(), engine->hasSpeechData(), engine->positionalAudioEnabled()),
      _text(&engine->textTranslation()), _i02PayloadFormat(kI02FormatNone), _i02IsStillFrame(false), _pose(0),
      _poseStep(0), _talkPhase(255), _fadeThreshold(kFadeTop), _fadeDone(false), _fadeTimer(0) {
	// _stillPalette is the fade target and must hold all 768 bytes before the fade indexes it; it
	// stays black until chunk 1 is loaded.
	_stillPalette.resize(kPresentationPaletteBytes, 0);
	_stillFrame.resize(kPresentationBufferBytes);
}

void Scene9010::stopAudio() {
	clearSubtitle();
	_speech.stop();
	_music.stop();
}

// --- The scene ---------------------------------------------------------------------

bool Scene9010::play() {
	// A resource failure is the only false return; every stop or leave request ends the scene with
	// true.
	if (!loadScene9010Resources())
		return false;
	_music.playMusicCue(kMusicCue, kVolume, false);
	// The scene buffer starts as the untouched picture, and poses are then drawn over it.
	memcpy(_sceneBuffer.data(), _stillFrame.data(), kPresentationBufferBytes);
	// The fade raises _palette from zero toward _stillPalette.
	std::fill(_palette.begin(), _palette.end(), 0);
	_fadeThreshold = kFadeTop;
	_talkPhase = 255;
	_fadeDone = false;
	_fadeTimer = 0;
	_pose = 0;
	_poseStep = 0;
	drawPoseFrame(kPose0RestFrame);
	presentFrame();

	// Each exchange first walks to its pose and then speaks. A false from either means a stop or
	// leave request, so the scene ends without error.
	for (const Exchange &exchange : kExchanges) {
		if (_stopRequested || hostWantsToLeave())
			return true;
		if (!runPoseTransition(exchange.toPose1) || !playSpeechExchange(exchange.variant))
			return true;
	}
	if (_stopRequested || hostWantsToLeave())
		return true;
	// A false from the animation covers both a resource failure and Escape; the extra tests turn
	// the Escape case back into true.
	return playI02Animation() || _stopRequested || hostWantsToLeave();
}

// Each call raises by one every component whose target is at least the threshold and not yet
// reached, then lowers the threshold. A target T up to 63 starts rising at threshold T and gains
// one per call down to threshold 1, so every component lands on the 63rd call. For example, a
// target of 10 stays 0 for 53 calls, then climbs 1..10. _fadeDone makes later calls do nothing.
void Scene9010::updateScene9010PaletteFade() {
	if (_fadeDone)
		return;
	for (uint32 i = 0; i < kFadedComponents; i++) {
		if (_stillPalette[i] >= _fadeThreshold && _palette[i] < _stillPalette[i])
			_palette[i]++;
	}
	if (_fadeThreshold == 1)
		_fadeDone = true;
	else
		_fadeThreshold--;
}

// finishFrame's elapsed time is added to _fadeTimer, which keeps its remainder across calls, and
// every whole 150 ms of it runs one fade step. The frame is presented only after a step changed
// the palette.
bool Scene9010::waitWithFade(uint32 ms) {
	TimedPresentationLoop loop(*this, ms, kFrameMillis, true);
	while (loop.beginFrame()) {
		bool stepped = false;
		// A long frame can owe more than one step; all of them run before a single present.
		for (; _fadeTimer >= kFadeStepMillis; _fadeTimer -= kFadeStepMillis) {
			updateScene9010PaletteFade();
			stepped = true;
		}
		if (stepped)
			presentFrame();
		_fadeTimer += loop.finishFrame();
	}
	return loop.elapsedMillis() < ms;
}

// The sprite's area is restored from the untouched _stillFrame before drawing, so a smaller frame
// leaves no trace of the larger one before it.
void Scene9010::drawPoseFrame(uint8 frame) {
	Graphics::Surface &target = _sceneBuffer.surface.rawSurface();
	restoreSpriteBackground(_poseSprite, 0, 0, kPoseSpriteFrames, frame, _stillFrame.surface.rawSurface(), target, 0);
	drawStripSpriteFrame(_poseSprite, 0, 0, kPoseSpriteFrames, frame, target, 0);
}

// Walks the steps toward the new pose, presenting each and waiting 75 ms between them: ten frames
// and nine waits (675 ms) either way. A step key cuts the walk short but still lands on the rest
// frame and records the pose; only a stop or leave request returns false.
bool Scene9010::runPoseTransition(bool toPose1) {
	// Already in the requested pose: the scene only waits two seconds, and a step key shortens
	// that wait.
	if ((_pose == 1) == toPose1) {
		waitWithFade(kSameSecondPoseMillis);
		consumeStepAdvanceRequest();
		return !_stopRequested && !hostWantsToLeave();
	}
	if (!_stopRequested && !hostWantsToLeave()) {
		const uint8 first = toPose1 ? kMoveToPose1First : kMoveToPose0First;
		const uint8 last = toPose1 ? kPose1RestStep : kMoveToPose0Last;
		for (uint8 step = first;; step++) {
			drawPoseFrame(kScene9010PoseFrames[step]);
			presentFrame();
			if (step == last)
				break;
			waitWithFade(kMoveStepMillis);
			if (consumeStepAdvanceRequest())
				break;
			if (_stopRequested || hostWantsToLeave())
				return false;
		}
	}
	// Pose and rest step are recorded even after a skipped walk, so the next speech uses this
	// pose's talk cycle and anchor.
	_pose = toPose1 ? 1 : 0;
	_poseStep = toPose1 ? kPose1RestStep : 0;
	drawPoseFrame(toPose1 ? kPose1RestFrame : kPose0RestFrame);
	presentFrame();
	return true;
}

// Line n's subtitle is text record cue.textRecord + n. An empty record shows nothing and leaves
// the subtitle colour unchanged.
void Scene9010::beginSubtitle(const SceneSpeechCue &cue, uint32 line) {
	clearSubtitle();
	const uint16 record = (uint16)(cue.textRecord + line);
	const Common::String text = _text.largeTextRecord(record);
	if (text.empty()) {
		debugC(2, kDebugEngine, "Skipping empty scene 9010 subtitle text record %u", record);
		return;
	}
	// The anchor follows the pose; the same 224/200 split is passed as the speech sample's
	// position.
	const bool shown = _pose ? showAnchoredSubtitle(text, kSubtitleEntry, 224, 264, kSpeechWrapEdgeScaled)
	                         : showAnchoredSubtitle(text, kSubtitleEntry, 200, 262, kSpeechWrapEdgeScaled);
	if (shown) {
		// The fade never touches entry 255, so the text shows at full colour while the picture is
		// still dark.
		memcpy(&_stillPalette[kSubtitleEntry * 3], kSubtitleColour, 3);
		memcpy(&_palette[kSubtitleEntry * 3], kSubtitleColour, 3);
	}
}

// Each line plays sample cue.speechSample + line and animates talking until the line's time runs
// out, with 375 ms between lines and 250 ms at the end; a cue with zero lines still runs one line.
// The line's time is the sample's length but at least 750 ms, or 1000 ms when sample 0 or a failed
// start leaves it silent. For example, a 900 ms sample gives seven 125 ms talk frames and a final
// 25 ms one.
bool Scene9010::playSpeechExchange(uint8 variant) {
	const SceneSpeechCue cue = _text.stageCue(kSpeechTextId, variant);
	const uint32 lines = MAX<uint32>(cue.lineCount, 1);
	for (uint32 line = 0; line < lines && !_stopRequested && !hostWantsToLeave(); line++) {
		const uint16 sample = (uint16)(cue.speechSample + line);
		beginSubtitle(cue, line);
		presentFrame();
		uint32 duration = kSilentLineMillis;
		if (sample != 0 && _speech.playSampleAt(sample, _pose ? 224 : 200, 0, kVolume))
			duration = MAX(_speech.lastSampleDurationMillis(), kMinimumLineMillis);

		for (uint32 elapsed = 0; elapsed < duration && !_stopRequested && !hostWantsToLeave();) {
			// _talkPhase carries over between lines and exchanges, so the talk cycle does not
			// restart at each line.
			_talkPhase = (uint8)((_talkPhase + 1) % kTalkPhases);
			_poseStep = (uint8)(_pose ? kPose1RestStep + _talkPhase : _talkPhase);
			drawPoseFrame(kScene9010PoseFrames[_poseStep]);
			presentFrame();
			const uint32 wait = MIN(kTalkFrameMillis, duration - elapsed);
			waitWithFade(wait);
			elapsed += wait;
			// A step key ends only the current line, and its sample is stopped right after.
			if (consumeStepAdvanceRequest())
				break;
		}
		_speech.stop();
		clearSubtitle();
		// There is no pause after the last line, and a stop request skips it too.
		if (line + 1 == lines || _stopRequested)
			break;
		waitWithFade(kLinePauseMillis);
		consumeStepAdvanceRequest();
		if (_stopRequested || hostWantsToLeave())
			return false;
	}
	_poseStep = _pose ? kPose1RestStep : 0;
	drawPoseFrame(_pose ? kPose1RestFrame : kPose0RestFrame);
	presentFrame();
	if (_stopRequested || hostWantsToLeave())
		return false;
	waitWithFade(kExchangeEndMillis);
	consumeStepAdvanceRequest();
	return true;
}

// --- Resources -----------------------------------------------------------------------------

bool Scene9010::loadScene9010Resources() {
	// Chunks 0..2 of RESOURCE.I01 are required: the picture, its palette (the fade target) and the
	// pose sprite. Chunks 3 and 4, the I02 palette frames and first frame, must be both present or
	// both absent; when they are absent, the frame and a single palette come from RESOURCE.I02.
	if (!openArchive(kStillArchive))
		return false;
	const bool hasFrames = hasChunk(3), hasFirstFrame = hasChunk(4);
	if (!hasChunk(0) || !hasChunk(1) || !hasChunk(2) || hasFrames != hasFirstFrame) {
		warning("%s is missing required post-intro chunks", kStillArchive);
		return false;
	}
	_i02IsStillFrame = false;
	if (!loadFixedChunk(0, _stillFrame, kPresentationBufferBytes) ||
	    !loadFixedChunk(1, _stillPalette, kPresentationPaletteBytes) || !loadVariableChunk(2, _poseSprite))
		return false;
	// Padding to 768 bytes keeps the 765-component fade and the 768-byte copies in range, whatever
	// size the chunk load left.
	_stillPalette.resize(kPresentationPaletteBytes, 0);
	if (hasFrames) {
		if (!loadVariableChunk(3, _i02PaletteFrames) || !loadVariableChunk(4, _i02FramePayload))
			return false;
	} else if (!loadI02StillFrameResource()) {
		return false;
	}
	if (!_text.loadStage(kStageTextFile, _sceneName, kStage))
		return false;

	// At least one whole palette and a non-empty first frame are needed, whichever source supplied
	// them.
	if (_i02PaletteFrames.size() < kPresentationPaletteBytes || _i02FramePayload.empty()) {
		warning("%s has invalid I02 animation resources", kStillArchive);
		return false;
	}
	// The format is chosen from the first frame's size against the scene buffer, and it is reused
	// for every later frame.
	_i02PayloadFormat = detectI02PayloadFormat(_i02FramePayload, _sceneBuffer.byteSize);
	if (_i02PayloadFormat == kI02FormatNone) {
		warning("%s chunk 4 has unknown I02 frame payload format: size=%u", kStillArchive, (uint)_i02FramePayload.size());
		warning("%s has invalid I02 animation resources", kStillArchive);
		return false;
	}
	debugC(1, kDebugResources, "Detected %s I02 frame payload format %u: paletteFrames=%u payloadSize=%u",
	       kStillArchive, (uint)_i02PayloadFormat, paletteFrameCount(), (uint)_i02FramePayload.size());
	return true;
}

// The file size alone decides the frame width. _i02IsStillFrame then makes playI02Animation stop
// after this frame.
bool Scene9010::loadI02StillFrameResource() {
	Common::File file;
	if (!openAnimationFile(file))
		return false;
	const int64 size = file.size();
	uint32 frameBytes;
	if (size == kStillFrameFileWide) {
		frameBytes = kI02Raw1024Bytes;
	} else if (size == kStillFrameFileNarrow) {
		frameBytes = kI02Raw640Bytes;
	} else {
		warning("%s has unexpected first-edition still frame size: %u", kAnimationFile, (uint)size);
		return false;
	}
	_i02FramePayload.resize(frameBytes);
	_i02PaletteFrames.resize(kPresentationPaletteBytes);
	if (file.read(_i02FramePayload.data(), frameBytes) != frameBytes ||
	    file.read(_i02PaletteFrames.data(), kPresentationPaletteBytes) != kPresentationPaletteBytes) {
		warning("Failed to read %s first-edition still frame", kAnimationFile);
		return false;
	}
	_i02IsStillFrame = true;
	debugC(1, kDebugResources, "Loaded %s first-edition still frame: frame=%u palette=%u", kAnimationFile, frameBytes,
	       kPresentationPaletteBytes);
	return true;
}

// Counts the leading chunks with a non-zero size, up to the table's end; sizes 10, 12, 0 give 2
// frames. A chunk reaching past the end of the file makes the count 0, and the caller then reads
// the file as a raw stream.
uint32 Scene9010::detectI02ChunkedFrameCount(ResourceChunkTable &table) const {
	Common::File file;
	if (!file.open(kAnimationFile) || !table.load(file, SceneResources::kEntryCount))
		return 0;
	uint32 count = 0;
	while (count < SceneResources::kEntryCount && table.sizes[count] != 0) {
		if (!table.isChunkInFile(count, file.size()))
			return 0;
		count++;
	}
	return count;
}

// The payload is resized to the chunk's length, and the format detected from the first frame is
// reused for it.
bool Scene9010::loadI02ChunkedFrame(uint32 index) {
	std::unique_ptr<Common::SeekableReadStream> stream(createResourceChunkReadStream(kAnimationFile, index));
	if (!stream) {
		warning("Failed to open %s chunk %u", kAnimationFile, index);
		return false;
	}
	const uint32 size = (uint32)stream->size();
	_i02FramePayload.resize(size);
	if (stream->read(_i02FramePayload.data(), size) != size) {
		warning("Failed to read %s chunk %u", kAnimationFile, index);
		return false;
	}
	return true;
}

// A frame the detected format cannot draw is skipped with a warning, and the scene carries on.
void Scene9010::drawI02FramePayload(const Common::Array<byte> &payload) {
	if (!Velmora::drawI02FramePayload(payload, _i02PayloadFormat, _sceneBuffer))
		warning("%s frame has unknown I02 payload format: size=%u", kAnimationFile, (uint)payload.size());
}

// --- The I02 animation ------------------------------------------------------------------------

void Scene9010::showPaletteFrame(uint32 frame) {
	// Frame numbers past the last palette reuse the last one: with 3 palettes, frame 5 shows
	// palette 2. _stillPalette gets the same bytes, so the fade target matches what is shown.
	const uint32 count = paletteFrameCount();
	if (count == 0)
		return;
	const byte *source = &_i02PaletteFrames[MIN(frame, count - 1) * kPresentationPaletteBytes];
	memcpy(_stillPalette.data(), source, kPresentationPaletteBytes);
	memcpy(_palette.data(), source, kPresentationPaletteBytes);
}

bool Scene9010::animationInterrupted(bool &result) {
	presentFrame();
	if (!delay(kAnimationFrameMillis, true))
		return false;
	result = !_stopRequested;
	return true;
}

// Holds the first frame with palette 0 for three seconds, and an interrupted hold ends here. Later
// frames come from RESOURCE.I02: chunk k − 1, or the k-th raw frame, is shown with palette k,
// because palette 0 belongs to the first frame.
bool Scene9010::playI02Animation() {
	// The palette goes black before the new frame is drawn, so the swap is never shown in the old
	// colours.
	std::fill(_palette.begin(), _palette.end(), 0);
	presentFrame();
	drawI02FramePayload(_i02FramePayload);
	showPaletteFrame(0);
	presentFrame();
	if (delay(kFirstFrameMillis, true))
		return !_stopRequested;
	if (_i02IsStillFrame)
		return true;

	ResourceChunkTable table;
	const uint32 chunks = detectI02ChunkedFrameCount(table);
	// RESOURCE.I02 is not a usable chunk archive, so it is read as back-to-back raw frames.
	if (chunks == 0)
		return playRawI02Stream();
	for (uint32 k = 1; k <= chunks && !_stopRequested && !hostWantsToLeave(); k++) {
		if (!loadI02ChunkedFrame(k - 1))
			return false;
		showPaletteFrame(k);
		drawI02FramePayload(_i02FramePayload);
		bool result;
		if (animationInterrupted(result))
			return result;
	}
	return true;
}

// The file must hold a whole number of frames of the first frame's size; a 1,000-byte payload and
// a 5,000-byte file give five frames. Each frame overwrites the payload buffer, so the last one
// stays there.
bool Scene9010::playRawI02Stream() {
	Common::File file;
	if (!openAnimationFile(file))
		return false;
	const int64 size = file.size();
	const uint32 payloadSize = _i02FramePayload.size();
	if (size <= 0 || payloadSize == 0 || size % payloadSize != 0) {
		warning("%s has unexpected raw stream size: %lld payloadSize=%u", kAnimationFile, (long long)size,
		        payloadSize);
		return false;
	}
	const uint32 frames = (uint32)(size / payloadSize);
	for (uint32 k = 1; k <= frames && !_stopRequested && !hostWantsToLeave(); k++) {
		if (file.read(_i02FramePayload.data(), payloadSize) != payloadSize) {
			warning("Failed to read %s animation frame", kAnimationFile);
			return false;
		}
		showPaletteFrame(k);
		drawI02FramePayload(_i02FramePayload);
		bool result;
		if (animationInterrupted(result))
			return result;
	}
	return true;
}

} // namespace Velmora
