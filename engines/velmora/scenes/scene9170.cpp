/*
 * Plays the cut-scene that leads into the credits as one long script, runSequence, over a tall
 * indexed buffer that the view scrolls through by `_viewRow`. Pictures go into both the scene
 * buffer and `_background`, so a figure sprite can be erased by restoring background pixels and
 * then redrawn. setIndex marks a figure dirty, and composeFrame repaints only when something is
 * dirty. Timed waits and speech lines feed elapsed milliseconds into advanceBeats, which drives
 * talking, blinking and figure B's loop. Steps check stopping() or guard(), so an interruption
 * ends the script early; play then silences everything but the music and selects state 9160.
 */
#include "scenes/scene9170.h"

#include "chunk_image.h"
#include "velmora.h"

#include <algorithm>
#include <cstring>

namespace Velmora {

namespace {

const char *const kArchive = "RESOURCE.I17";
const char *const kStageTextFile = "RESOURCE.003";
const uint32 kStage = 921;
// Chunks 0 to 8 are loaded: 0 is the palette, and 1 to 8 go into the arena under the names below.
const uint32 kLastChunk = 8;

enum Chunk : uint32 {
	kLowerRoom = 1,
	kSky = 2,
	kUpperRoom = 3,
	kDeepPicture = 4,
	kFigureBChunk = 5,
	kFigureAChunk = 6,
	kFigureCChunk = 7,
	kUpperFiguresChunk = 8
};

// Sprite frames per figure index; restoreAndDraw clamps an index past the end to the last entry.
// Figure A idles on indexes 0/1 and talks on 2-6; in its late pose it idles on 7/11 and talks on
// 7-11. Figure B cycles through all ten, a ping-pong over frames 0-5. Figure C's indexes 1-4 play
// once.
const uint8 kFigureAFrames[] = {0, 1, 2, 2, 2, 2, 3, 4, 5, 6, 7, 8};
const uint8 kFigureBFrames[] = {0, 1, 2, 3, 4, 5, 4, 3, 2, 1};
const uint8 kFigureCFrames[] = {0, 0, 1, 2, 3};
// Upper figures have five frames each in one chunk of 15: index 0 rests, 0-4 are mouths while
// talking, and 4 doubles as the blink.
const uint8 kUpperBlinkIndex = 4;
const uint16 kUpperFrames = 15;

// Rows moved per 50 ms step. The down pan sums to 480 (220 on the ramp up, 80 at full speed, 180
// on the ramp down), taking the view from the sky at row 0 to the upper room.
const uint8 kPanDown[] = {4, 8, 12, 16, 20, 24, 28, 32, 36, 40, 40, 40, 36, 32, 28, 24, 20, 16, 12, 8, 4};
// Sums to 960. From row 480 the first 15 steps reach row 60. Step 15 would reach 0, but
// switchToLowerRoomFrame resets the view to 480 on the sky, and the remaining 16 steps (480 rows)
// bring it back to 0 in the lower room.
const uint8 kPanUpThroughSky[] = {4,  8,  12, 16, 20, 24, 28, 32, 36, 40, 40, 40, 40, 40, 40, 60,
                                  60, 40, 40, 40, 40, 40, 40, 36, 32, 28, 24, 20, 16, 12, 8,  4};
// Both deep tables sum to 544, the row the deep picture is drawn at, so the view goes from 0 to it
// and back; each zero entry holds the view still for one step.
const uint8 kDeepPanDown[] = {4, 8, 12, 16, 20, 24, 28, 32, 36, 40, 40, 40, 24, 0,  0,  0,
                              0, 0, 0,  0,  0,  0,  40, 36, 32, 28, 24, 20, 16, 12, 8,  4};
const uint8 kDeepPanUp[] = {4, 8,  12, 16, 20, 24, 28, 32, 36, 40, 0,  0,  0, 0, 0, 0,
                            0, 0,  0,  24, 40, 40, 40, 36, 32, 28, 24, 20, 16, 12, 8, 4};
// Step of kPanUpThroughSky at which the lower room replaces the upper one.
const uint32 kSkySwitchStep = 15;
static_assert(ARRAYSIZE(kPanDown) == 21 && ARRAYSIZE(kPanUpThroughSky) == 32, "pan tables");
static_assert(ARRAYSIZE(kDeepPanDown) == 32 && ARRAYSIZE(kDeepPanUp) == 32, "deep pan tables");

const uint32 kFrameMillis = 10;
const uint32 kStepMillis = 50;
const uint32 kBeatMillis = 125;
const uint32 kFigureBMillis = 60;
const uint32 kOneShotMillis = 60;
// Frames of random vertical jitter in runShake.
const uint32 kShakeFrames = 50;

// Palette entry the subtitles are drawn in; runSpeechLine rewrites its colour before each line.
const uint8 kSubtitleEntry = 251;
const uint8 kVolume = 100;
const uint8 kMusicVolume = 50;
const uint8 kFigureBVolume = 50;
const uint16 kMusicCue = 12;
const uint16 kHumEffect = 27;
const uint16 kShakeEffect = 30;
const uint16 kNextState = 9160;
// 6-bit RGB subtitle colours for the upper figures and for figure A.
const byte kUpperColour[3] = {32, 48, 63};
const byte kFigureAColour[3] = {63, 32, 63};

} // namespace

// `_previousMouth` starts at 255, outside the 0-4 mouth range, so the first talk beat accepts any
// mouth.
Scene9170::Scene9170(VelmoraEngine *engine)
    : PresentationScene(engine, "Scene 9170", 1024 * 1024, kPresentationBufferBytes),
      _music(&engine->presentationMusic()),
      _voice(engine->getLanguage(), true, engine->positionalAudioEnabled()),
      _figureBVoice(engine->getLanguage(), true, engine->positionalAudioEnabled()), _text(&engine->textTranslation()),
      _random("velmora_scene9170"), _viewRow(0), _upperShown(false), _lowerShown(false), _dirty(), _index(),
      _previousMouth(255), _spriteYOffset(0), _figureBAnimating(false), _figureBSample(0), _shaking(false),
      _shakeOffset(0) {
	_loadedPalette.resize(kPresentationPaletteBytes, 0);
	_scratch.resize(kPresentationBufferBytes);
	_background.resize(1024 * 1024);
}

void Scene9170::stopAudio() {
	_voice.stop();
	_figureBVoice.stop();
	_effects.stop();
	_figureBHum.stop();
	_music->stop();
}

bool Scene9170::load() {
	// Any failed step fails the load, and play then returns false without running anything.
	if (!openArchive(kArchive) || !validateChunkRange(0, kLastChunk) ||
	    !loadFixedChunk(0, _loadedPalette, kPresentationPaletteBytes) || !loadArenaChunkRange(1, kLastChunk) ||
	    !_text.loadStage(kStageTextFile, _sceneName, kStage))
		return false;
	_loadedPalette.resize(kPresentationPaletteBytes, 0);
	// The working palette starts black so fadeInPalette can raise it to `_loadedPalette`.
	std::fill(_palette.begin(), _palette.end(), 0);
	return true;
}

// --- Figures -------------------------------------------------------------------------------

void Scene9170::setIndex(Figure figure, uint8 index) {
	_index[figure] = index;
	_dirty[figure] = true;
}

// Looks up the figure's strip chunk, frame count and current frame, then restores `_background`
// under it and/or draws it, both shifted by `_spriteYOffset`. Upper figures share one chunk at
// five frames each: figure 2 at index 4 uses frame 5 × 2 + 4 = 14.
void Scene9170::restoreAndDraw(Figure figure, bool restore, bool draw) {
	uint32 chunk;
	uint16 frames, frame;
	const uint8 index = _index[figure];
	switch (figure) {
	case kFigureAIndex:
		chunk = kFigureAChunk;
		frames = 9;
		frame = kFigureAFrames[MIN<uint32>(index, ARRAYSIZE(kFigureAFrames) - 1)];
		break;
	case kFigureB:
		chunk = kFigureBChunk;
		frames = 6;
		frame = kFigureBFrames[MIN<uint32>(index, ARRAYSIZE(kFigureBFrames) - 1)];
		break;
	case kFigureC:
		chunk = kFigureCChunk;
		frames = 4;
		frame = kFigureCFrames[MIN<uint32>(index, ARRAYSIZE(kFigureCFrames) - 1)];
		break;
	default:
		chunk = kUpperFiguresChunk;
		frames = kUpperFrames;
		frame = (uint16)(5 * figure + MIN(index, kUpperBlinkIndex));
		break;
	}
	const uint32 offset = _resources.slotOffset(chunk);
	Graphics::Surface &target = _sceneBuffer.surface.rawSurface();
	if (restore)
		restoreSpriteBackground(_resources.arena, offset, 0, frames, frame, _background.surface.rawSurface(), target,
		                        (int)_spriteYOffset);
	if (draw)
		drawStripSpriteFrame(_resources.arena, offset, 0, frames, frame, target, (int)_spriteYOffset);
}

// Nothing is done unless a figure is dirty. All dirty figures are erased before any is drawn, so
// erasing one cannot wipe out a neighbour drawn earlier in the same pass. Upper figures and
// figures A and B are then redrawn every time; figure C is redrawn only when its own index
// changed.
void Scene9170::composeFrame() {
	if (std::none_of(_dirty, _dirty + kFigureCount, [](bool d) { return d; }))
		return;
	const Figure upper[] = {kFigureUpper0, kFigureUpper1, kFigureUpper2};
	const Figure lower[] = {kFigureAIndex, kFigureB, kFigureC};
	if (_upperShown)
		for (Figure f : upper)
			if (_dirty[f])
				restoreAndDraw(f, true, false);
	if (_lowerShown)
		for (Figure f : lower)
			if (_dirty[f])
				restoreAndDraw(f, true, false);
	if (_upperShown)
		for (Figure f : upper)
			restoreAndDraw(f, false, true);
	if (_lowerShown) {
		restoreAndDraw(kFigureAIndex, false, true);
		restoreAndDraw(kFigureB, false, true);
		if (_dirty[kFigureC])
			restoreAndDraw(kFigureC, false, true);
	}
	std::fill(_dirty, _dirty + kFigureCount, false);
}

void Scene9170::blinkStep(Figure figure) {
	// A blink lasts one beat; otherwise a 1-in-15 draw (0 to 14) starts one.
	if (_index[figure] == kUpperBlinkIndex)
		setIndex(figure, 0);
	else
		setIndex(figure, _random.getRandomNumber(14) == 0 ? kUpperBlinkIndex : 0);
}

void Scene9170::idleBeat(Mode mode) {
	switch (mode) {
	case kUpper0:
	case kUpper1:
	case kUpper2:
		if (!_upperShown)
			return;
		// The named figure goes first and then the other two, so every upper figure gets a blink
		// step each beat.
		blinkStep((Figure)mode);
		for (uint8 f = kFigureUpper0; f <= kFigureUpper2; f++)
			if (f != mode)
				blinkStep((Figure)f);
		return;
	case kFigureA:
		// Index 1 returns to 0 after one beat, otherwise a 1-in-15 chance of 1; the late pose does
		// the same between 7 and 11.
		setIndex(kFigureAIndex, _index[kFigureAIndex] == 1 ? 0 : (_random.getRandomNumber(14) == 0 ? 1 : 0));
		return;
	case kFigureALate:
		setIndex(kFigureAIndex, _index[kFigureAIndex] == 11 ? 7 : (_random.getRandomNumber(14) == 0 ? 11 : 7));
		return;
	default:
		return;
	}
}

void Scene9170::talkBeat(Mode mode) {
	uint8 mouth;
	// Mouths 0-4, drawn again until they differ from the last one, so every beat visibly changes
	// the mouth.
	do {
		mouth = (uint8)_random.getRandomNumber(4);
	} while (mouth == _previousMouth);
	_previousMouth = mouth;
	switch (mode) {
	case kUpper0:
	case kUpper1:
	case kUpper2:
		// The talking figure shows the mouth while the other two keep blinking.
		setIndex((Figure)mode, mouth);
		if (_upperShown)
			for (uint8 f = kFigureUpper0; f <= kFigureUpper2; f++)
				if (f != mode)
					blinkStep((Figure)f);
		return;
	case kFigureA:
		// Offsets into figure A's talking ranges: 2-6, and 7-11 in the late pose.
		setIndex(kFigureAIndex, (uint8)(mouth + 2));
		return;
	case kFigureALate:
		setIndex(kFigureAIndex, (uint8)(mouth + 7));
		return;
	case kAllUpper:
		for (uint8 f = kFigureUpper0; f <= kFigureUpper2; f++)
			setIndex((Figure)f, mouth);
		return;
	}
}

void Scene9170::figureBBeat() {
	// Figure B's index wraps from 9 to 0.
	setIndex(kFigureB, (uint8)((_index[kFigureB] + 1) % ARRAYSIZE(kFigureBFrames)));
	// The sample is restarted whenever it has finished. A failed start clears it so it is not
	// retried every beat. The hum is likewise restarted when it stops, which keeps it going
	// without looping.
	if (_figureBSample != 0 && !_figureBVoice.isPlaying() &&
	    !_figureBVoice.playSample(_figureBSample, kFigureBVolume, false, nullptr, 0))
		_figureBSample = 0;
	if (!_figureBHum.isPlaying())
		_figureBHum.playSample(kHumEffect, kVolume, false);
}

// Several beats can fall in one call when `ms` is large: 300 ms on a zero timer gives two 125-ms
// beats and carries 50 ms over. Figure B's timer moves only while it is both requested and still
// animating.
bool Scene9170::advanceBeats(uint32 ms, bool talking, Mode mode, bool animateB, uint32 &beatTimer, uint32 &bTimer) {
	bool fell = false;
	beatTimer += ms;
	for (; beatTimer >= kBeatMillis; beatTimer -= kBeatMillis) {
		if (talking)
			talkBeat(mode);
		else
			idleBeat(mode);
		fell = true;
	}
	if (animateB && _figureBAnimating) {
		bTimer += ms;
		for (; bTimer >= kFigureBMillis; bTimer -= kFigureBMillis) {
			figureBBeat();
			fell = true;
		}
	}
	return fell;
}

void Scene9170::stopFigureB() {
	// Ends figure B for the rest of the scene: advanceBeats no longer moves it, and its sample and
	// hum stop.
	_figureBAnimating = false;
	_figureBSample = 0;
	_figureBVoice.stop();
	_figureBHum.stop();
}

// --- Buffers and scrolling ------------------------------------------------------------------

void Scene9170::drawBothBuffers(uint32 chunk, int yOffset) {
	// Drawing the same block list into both buffers keeps `_background` in step, so later sprite
	// restores show this picture.
	const uint32 offset = _resources.slotOffset(chunk);
	drawResourceBlockList(_resources.arena, offset, _sceneBuffer.surface.rawSurface(), yOffset);
	drawResourceBlockList(_resources.arena, offset, _background.surface.rawSurface(), yOffset);
}

void Scene9170::clearBufferRows(uint32 firstRow, uint32 rows) {
	// Rows are counted in kIndexedBufferWidth bytes. Both buffers are cleared so no stale picture
	// comes back through a restore.
	const uint32 start = firstRow * kIndexedBufferWidth, bytes = rows * kIndexedBufferWidth;
	memset(_sceneBuffer[start], 0, bytes);
	memset(_background[start], 0, bytes);
}

void Scene9170::switchToLowerRoomFrame() {
	// Builds the lower room in `_scratch` and copies it over the start of both buffers, where the
	// sky was. It then clears rows 480 to 959, draws the sky there and puts the view at 480, so
	// the pan continues through the sky into the lower room above it.
	_scratch.clear(0);
	drawResourceBlockList(_resources.arena, _resources.slotOffset(kLowerRoom), _scratch.surface.rawSurface(), 0);
	memcpy(_background.data(), _scratch.data(), kPresentationBufferBytes);
	memcpy(_sceneBuffer.data(), _scratch.data(), kPresentationBufferBytes);
	_upperShown = false;
	_lowerShown = true;
	// Figures A and B are reset and drawn. Figure C gets index 0 without being marked dirty, so
	// composeFrame leaves it undrawn until the one-shot in runSequence.
	setIndex(kFigureAIndex, 0);
	setIndex(kFigureB, 0);
	_index[kFigureC] = 0;
	_dirty[kFigureC] = false;
	_spriteYOffset = 0;
	composeFrame();
	clearBufferRows(480, 480);
	_viewRow = 480;
	drawBothBuffers(kSky, 480);
}

void Scene9170::scrollByTable(const uint8 *table, uint32 count, bool down) {
	for (uint32 i = 0; i < count; i++) {
		if (guard())
			return;
		// Going up, the step is clamped so the row never wraps below 0. The last step returns
		// without a delay, and an interrupted delay ends the scroll where it is.
		_viewRow = down ? _viewRow + table[i] : _viewRow - MIN<uint32>(table[i], _viewRow);
		presentFrame();
		if (i + 1 == count || delay(kStepMillis, true))
			return;
	}
}

void Scene9170::scrollTo(uint32 target, int step) {
	// Only the size of `step` counts; the direction comes from which side of `target` the view is
	// on. A zero step would never arrive, so it returns at once.
	const uint32 size = (uint32)ABS(step);
	if (size == 0)
		return;
	while (_viewRow != target && !guard()) {
		// Toward the target from whichever side the view is on.
		if (_viewRow < target)
			_viewRow = MIN(_viewRow + size, target);
		else
			_viewRow = MAX(_viewRow - MIN(size, _viewRow), target);
		presentFrame();
		if (_viewRow == target || delay(kStepMillis, true))
			return;
	}
}

bool Scene9170::panUpThroughSky() {
	for (uint32 i = 0; i < ARRAYSIZE(kPanUpThroughSky); i++) {
		if (guard())
			return false;
		// Clamped so the view stops at row 0 instead of wrapping.
		_viewRow -= MIN<uint32>(kPanUpThroughSky[i], _viewRow);
		// switchToLowerRoomFrame sets the view to 480, overriding this step's move.
		if (i == kSkySwitchStep)
			switchToLowerRoomFrame();
		presentFrame();
		if (i + 1 == ARRAYSIZE(kPanUpThroughSky))
			break;
		if (delay(kStepMillis, true))
			return false;
	}
	// False when the pan was cut short, which makes runSequence stop.
	return true;
}

// --- Timing and speech -----------------------------------------------------------------------

void Scene9170::waitWithAnimations(uint32 ms, Mode mode, bool animateB, bool present) {
	// `last` is the length of the previous frame, so the first pass advances the beats by 0. With
	// `present` false the frame is composed but not shown here.
	TimedPresentationLoop loop(*this, ms, kFrameMillis, true);
	uint32 beat = 0, bTimer = 0, last = 0;
	while (loop.beginFrame()) {
		if (advanceBeats(last, false, mode, animateB, beat, bTimer)) {
			composeFrame();
			if (present)
				presentFrame();
		}
		last = loop.finishFrame();
	}
	consumeStepAdvanceRequest();
}

void Scene9170::fadeInPalette() {
	fadeInByLevels(_loadedPalette);
}

void Scene9170::setTalkRest(Mode mode) {
	// Closed-mouth pose after a line: index 0 for upper figures, and 2 or 7 for figure A's two
	// ranges.
	switch (mode) {
	case kUpper0:
	case kUpper1:
	case kUpper2:
		setIndex((Figure)mode, 0);
		break;
	case kFigureA:
		setIndex(kFigureAIndex, 2);
		break;
	case kFigureALate:
		setIndex(kFigureAIndex, 7);
		break;
	case kAllUpper:
		for (uint8 f = kFigureUpper0; f <= kFigureUpper2; f++)
			setIndex((Figure)f, 0);
		break;
	}
}

void Scene9170::runSpeechCue(uint16 textRecord, uint8 lineCount, uint16 sampleBase, int anchorX, int anchorY,
                             Mode mode) {
	// A count of 0 still shows one line. Each line shows its subtitle at the anchor and plays
	// sample `sampleBase` + line when a base is given. It then runs talk beats for the spoken
	// length while figure B keeps animating.
	if (_stopRequested)
		return;
	const uint32 lines = MAX<uint32>(lineCount, 1);
	for (uint32 line = 0; line < lines && !hostWantsToLeave(); line++) {
		showAnchoredSubtitle(_text.largeTextRecord((uint16)(textRecord + line)), kSubtitleEntry, anchorX, anchorY,
		                     kSpeechWrapEdgeScaled);
		const bool started = sampleBase != 0 && _voice.playSampleAt((uint16)(sampleBase + line), anchorX, 0, kVolume);
		const uint32 duration = spokenLineMillis(started, _voice.lastSampleDurationMillis());
		composeFrame();
		presentFrame();
		TimedPresentationLoop loop(*this, duration, kFrameMillis, true);
		uint32 beat = 0, bTimer = 0, last = 0;
		while (loop.beginFrame()) {
			if (advanceBeats(last, true, mode, true, beat, bTimer)) {
				composeFrame();
				presentFrame();
			}
			last = loop.finishFrame();
		}
		_voice.stop();
		consumeStepAdvanceRequest();
		// On a stop the subtitle and mouth are left as they are. Otherwise the speaker goes back
		// to rest and the subtitle is cleared before the next line.
		if (stopping())
			return;
		setTalkRest(mode);
		clearSubtitle();
		composeFrame();
		presentFrame();
	}
}

void Scene9170::runSpeechLine(uint16 textId, uint8 variant, int anchorX, int anchorY, uint8 red, uint8 green,
                              uint8 blue, Mode mode) {
	uint16 record, sample;
	uint8 lines;
	// A missing cue skips the line without touching the palette.
	if (!_text.getStageCue(textId, variant, record, lines, sample))
		return;
	_palette[kSubtitleEntry * 3] = red;
	_palette[kSubtitleEntry * 3 + 1] = green;
	_palette[kSubtitleEntry * 3 + 2] = blue;
	runSpeechCue(record, lines, sample, anchorX, anchorY, mode);
}

void Scene9170::runShake() {
	// Figure B is stopped for good before the rumble.
	stopFigureB();
	_effects.playSample(kShakeEffect, kVolume, false);
	_shaking = true;
	for (uint32 i = 0; i < kShakeFrames && !guard(); i++) {
		// Offset 0, 4 or 8 rows; presentRowOffset adds it to the view row only while `_shaking` is
		// set.
		_shakeOffset = 4 * _random.getRandomNumber(2);
		presentFrame();
	}
	_shaking = false;
	_shakeOffset = 0;
}

// --- The sequence --------------------------------------------------------------------------------

void Scene9170::runSequence() {
	// The upper room is copied in at byte offset kPresentationBufferBytes of both buffers and
	// drawn with a 480-row sprite offset, with the sky at row 0. The view starts on the sky, and
	// kPanDown's 480 rows bring it down to the room.
	_background.clear(0);
	_sceneBuffer.clear(0);
	_scratch.clear(0);
	drawResourceBlockList(_resources.arena, _resources.slotOffset(kUpperRoom), _scratch.surface.rawSurface(), 0);
	memcpy(_sceneBuffer[kPresentationBufferBytes], _scratch.data(), kPresentationBufferBytes);
	memcpy(_background[kPresentationBufferBytes], _scratch.data(), kPresentationBufferBytes);
	_spriteYOffset = 480;
	_upperShown = true;
	_lowerShown = false;
	for (uint8 f = kFigureUpper0; f <= kFigureUpper2; f++)
		setIndex((Figure)f, 0);
	composeFrame();
	// play does not stop this music, so it carries on into the credits.
	_music->setArchive("RESOURCE.M09");
	_music->playMusicCue(kMusicCue, kMusicVolume, false);
	_viewRow = 0;
	drawBothBuffers(kSky, 0);
	fadeInPalette();

	if (stopping())
		return;
	// The delay's result is ignored; the stopping() check right after decides.
	delay(7000, true);
	if (stopping())
		return;
	scrollByTable(kPanDown, ARRAYSIZE(kPanDown), true);

	// Six rounds of three lines: speaker s says text id s + 1, variant v. The last line of the
	// last round is spoken by all three upper figures at a central anchor.
	const int anchors[][2] = {{232, 204}, {325, 154}, {404, 206}};
	for (uint8 v = 0; v <= 5; v++) {
		for (uint8 speaker = 0; speaker < 3; speaker++) {
			if (stopping())
				return;
			const bool chorus = speaker == 2 && v == 5;
			runSpeechLine((uint16)(speaker + 1), v, chorus ? 320 : anchors[speaker][0],
			              chorus ? 140 : anchors[speaker][1], kUpperColour[0], kUpperColour[1], kUpperColour[2],
			              chorus ? kAllUpper : (Mode)speaker);
		}
	}

	if (stopping() || !panUpThroughSky() || stopping())
		return;
	// From here advanceBeats animates figure B during waits that allow it, with the sample taken
	// from stage cue 3, variant 5.
	_figureBAnimating = true;
	_figureBSample = _text.stageCue(3, 5).speechSample;
	waitWithAnimations(2000, kFigureA, true, true);

	if (stopping())
		return;
	runSpeechLine(4, 0, 296, 194, kFigureAColour[0], kFigureAColour[1], kFigureAColour[2], kFigureA);
	setIndex(kFigureAIndex, 0);
	composeFrame();
	presentFrame();
	waitWithAnimations(2000, kFigureA, true, true);

	if (stopping())
		return;
	// Figure C's one-shot: indexes 1 to 4, 60 ms apart, ending on the last without a delay.
	for (uint8 index = 1; index <= 4; index++) {
		setIndex(kFigureC, index);
		composeFrame();
		presentFrame();
		if (index == 4 || delay(kOneShotMillis, true))
			break;
	}

	if (stopping())
		return;
	// Rows 480 to 959 are cleared and the deep picture is drawn at row 544, the sum of
	// kDeepPanDown.
	clearBufferRows(480, 480);
	drawBothBuffers(kDeepPicture, 544);
	runShake();

	if (stopping())
		return;
	runSpeechLine(4, 1, 296, 194, kFigureAColour[0], kFigureAColour[1], kFigureAColour[2], kFigureA);
	setIndex(kFigureAIndex, 0);
	composeFrame();
	presentFrame();
	waitWithAnimations(1000, kFigureA, false, true);

	if (stopping())
		return;
	// Down 544 rows to the deep picture, a 3-second hold, then back up to row 0.
	scrollByTable(kDeepPanDown, ARRAYSIZE(kDeepPanDown), true);
	delay(3000, true);
	if (stopping())
		return;
	scrollByTable(kDeepPanUp, ARRAYSIZE(kDeepPanUp), false);

	if (stopping())
		return;
	runSpeechLine(4, 2, 296, 194, kFigureAColour[0], kFigureAColour[1], kFigureAColour[2], kFigureA);
	setIndex(kFigureAIndex, 0);
	composeFrame();
	presentFrame();
	waitWithAnimations(2000, kFigureA, false, true);
	// 80 steps of 4 rows, about 4 s, to row 320; at rows 160 and 320 subtitles follow the view.
	scrollTo(320, 4);
	delay(3000, true);
	if (stopping())
		return;

	// Figure A takes its late pose before the view moves back up to row 160, where the last line
	// is spoken.
	setIndex(kFigureAIndex, 7);
	composeFrame();
	scrollTo(160, -4);
	waitWithAnimations(1000, kFigureALate, false, false);
	runSpeechLine(4, 3, 296, 194, kFigureAColour[0], kFigureAColour[1], kFigureAColour[2], kFigureALate);
	waitWithAnimations(2000, kFigureALate, false, true);
	scrollTo(320, 4);
}

bool Scene9170::play() {
	if (!load())
		return false;
	runSequence();
	// Every sound but the music is stopped and the screen goes black, whether the script ran to
	// the end or was cut short. The next state is set only if the engine is not leaving the
	// current flow.
	_voice.stop();
	_effects.stop();
	stopFigureB();
	clearSubtitle();
	std::fill(_palette.begin(), _palette.end(), 0);
	_viewRow = 0;
	composeFrame();
	presentFrame();
	if (!_engine->shouldLeaveCurrentFlow())
		_engine->gameplayState().gameplayState = kNextState;
	return true;
}

} // namespace Velmora
