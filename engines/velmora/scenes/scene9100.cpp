/*
 * Plays the office cut-scene in two forms: the main script through play(), and a shorter dialogue
 * branch through playDialogueBranch(), which playScene9101 calls. Each form calls load() first,
 * which fills the office picture, palette, fill runs, footstep map, arena slots, talking-head
 * overlays, desk-object strips and two actor banks. _officeBase is the background: every sprite
 * layer (the desk figure's strip, the desk objects, the clock hands and the close-up heads)
 * restores from it before it draws into _sceneBuffer, which presentFrame shows. _savedFramebuffer
 * holds the composed first frame for the band reveal. Once expandFillRunsToSavedFramebuffer has
 * run, it holds the per-pixel material map that footstep() reads. Timing runs through delayFrame,
 * which advances the clock and picks talking frames at random, and through runConversationStep,
 * which holds each subtitle line for its speech sample.
 */
#include "scenes/scene9100.h"

#include "common/debug.h"
#include "common/endian.h"
#include "common/stream.h"
#include "common/textconsole.h"

#include "chunk_archive.h"
#include "main_flow.h"
#include "palette.h"
#include "scenes/scene9090.h"  // the desk figure's frame table
#include "velmora.h"

#include <algorithm>
#include <cstring>
#include <memory>

namespace Velmora {

namespace {

const char *const kArchive = "RESOURCE.I10";
const char *const kStageTextFile = "RESOURCE.003";
const uint32 kStage = 910;

// Arena slot numbers. The close-up palette and picture slots are bases that the close-up number 1
// to 3 is added to, so palettes come from slots 10 to 12 and pictures from slots 13 to 15.
enum Slot : uint32 {
	kDeskSlot = 5,
	kForegroundSlot = 6,
	kHourSlot = 7,
	kMinuteSlot = 8,
	kSecondSlot = 9,
	kCloseUpPaletteSlot = 9,   // + close-up number
	kCloseUpPictureSlot = 12,  // + close-up number
	kPatchSlot = 16,
	kBranchPatchSlot = 17
};
// Frame counts of the desk figure's strip and of each clock-hand strip. Hand positions 0 to 59
// index the clock strips directly.
const uint16 kDeskFrames = 36;
const uint16 kClockFrames = 60;
// Highest valid index into kQuillDeskFrames, which has 41 entries. Each draw of the desk figure is
// skipped above this limit.
const uint8 kDeskIndexLimit = 40;
const uint32 kSecondaryStripAt = 48000;
const uint32 kDeskStripBytes = 96000;
const uint16 kTalkingHeadFrames = 10;
const uint32 kFootstepTableAt = 1280;
const uint32 kFootstepMapBytes = 1536;
const uint32 kBankAnimation = 5;
// The single walking animation of each actor bank is animation 5. Its pixel run is placed at that
// animation's block, so drawActorSpriteFrame can address it as animation 5.
const uint32 kRunChunkAt = kBankAnimation * ActorSpriteBank::kAnimationBlockSize;
const uint32 kDescriptorRecordBytes = 28;
const uint32 kMaxDescriptors = 13;
const uint32 kBankDescriptorCount = 78;

// Timing in milliseconds. Presentation loops run in 10 ms frames, talking frames change every 125
// ms, and speech is held in 50 ms beats. A line without speech stays up for 1200 ms, and a spoken
// line stays up for at least 750 ms.
const uint32 kFrameMillis = 10;
const uint32 kTalkBeat = 125;
const uint32 kBeatMillis = 50;
const uint32 kLinePauseMillis = 375;
const uint32 kSilentHold = 1200;
const uint32 kMinimumHold = 750;
const uint8 kVolume = 100;
const uint8 kQuietVolume = 25;
const uint8 kTickVolume = 50;
const uint8 kMusicVolume = 30;
const uint16 kMusicCue = 15;
const uint16 kTickSample = 11;
const uint16 kAmbienceSample = 17;

// A walker takes a new pose every 60 ms and cycles through poses 1 to 12. Each walk is a straight
// line from start to end over the given duration.
const uint32 kWalkStepMillis = 60;
const uint8 kWalkCycle = 12;
const int kVuvStart[2] = {775, 468}, kVuvEnd[2] = {192, 401};
const uint32 kVuvWalkMillis = 4200;
const int kRazStart[2] = {776, 437}, kRazEnd[2] = {283, 366};
const uint32 kRazWalkMillis = 3600;

const Scene9100::SpeechTextStyle kDeskStyle = {120, 185, 251, 0, 38, 63, true};
const Scene9100::SpeechTextStyle kCloseUp1 = {320, 80, 251, 0, 38, 63, true};
const Scene9100::SpeechTextStyle kCloseUp2 = {320, 80, 251, 63, 63, 63, true};
const Scene9100::SpeechTextStyle kCloseUp3 = {320, 80, 251, 63, 40, 50, true};
const Scene9100::SpeechTextStyle kPlayerStyle01 = {630, 268, 253, 0, 0, 0, false};
const Scene9100::SpeechTextStyle kPlayerStyle17 = {630, 247, 253, 0, 0, 0, false};

using S = Scene9100;
// The main script after the opening. Each row gives the background mode (0 keeps the picture, 1 to
// 3 selects a close-up, 4 returns to the office), the text id and variant, the talking-head
// overlay, whether alternate head frames are used, whether the office frame is saved first,
// whether the desk figure talks, and the subtitle style.
const S::CinematicStep kCinematicSteps[] = {
    {2, 0, 3, S::kOverlay2, 0, true, false, kCloseUp2},   {1, 1, 0, S::kOverlay1, 1, false, false, kCloseUp1},
    {2, 1, 1, S::kOverlay2, 0, false, false, kCloseUp2},  {4, 1, 2, S::kNoOverlay, 0, false, true, kDeskStyle},
    {2, 1, 3, S::kOverlay2, 0, true, false, kCloseUp2},   {1, 1, 4, S::kOverlay1, 1, false, false, kCloseUp1},
    {2, 1, 5, S::kOverlay2, 0, false, false, kCloseUp2},  {3, 1, 16, S::kOverlay3, 0, true, false, kCloseUp3},
    {2, 1, 8, S::kOverlay2, 1, false, false, kCloseUp2},  {3, 1, 17, S::kOverlay3, 1, false, false, kCloseUp3},
    {0, 1, 9, S::kOverlay3, 0, false, false, kCloseUp3},  {1, 1, 10, S::kOverlay1, 0, false, false, kCloseUp1},
    {2, 1, 11, S::kOverlay2, 0, false, false, kCloseUp2}, {3, 1, 12, S::kOverlay3, 1, false, false, kCloseUp3},
    {2, 1, 13, S::kOverlay2, 1, false, false, kCloseUp2}, {4, 1, 14, S::kNoOverlay, 0, false, true, kDeskStyle},
    {3, 1, 15, S::kOverlay3, 0, true, false, kCloseUp3},
};
// The step before which the second walker's entry runs: row 7, text 1 variant 16.
const uint32 kRazEntryRow = 7;

} // namespace

Scene9100::Scene9100(VelmoraEngine *engine)
    : PresentationScene(engine, "intro scene 9100", kPresentationBufferBytes, kPresentationBufferBytes),
      _speechPlayer(engine->getLanguage(), engine->hasSpeechData(), engine->positionalAudioEnabled()),
      _textStore(&engine->textTranslation()),
      _residentEffects(engine->isDemo() && (int)engine->getPlatform() == 9, engine->positionalAudioEnabled()),
      _random("velmora_scene9100"), _clockMillis(1000), _talkMillis(0), _quillIndex(0), _quillBase(15),
      _hourHand(44), _minuteHand(48), _secondHand(32), _hourStepCounter(4), _talkFrame(0), _lastRandom(255),
      _primaryDeskFrame(0), _secondaryDeskFrame(0), _clockDirty(false), _primaryDeskVisible(false),
      _secondaryDeskVisible(false), _dialogueBranch(false) {
	// All three bank-0 effect players load their samples from the same sound archive.
	for (SoundBank0Player *player : {&_deskEffects, &_clockEffects, &_ambientEffects})
		player->setArchive("RESOURCE.S09");
	_officePalette.resize(kPresentationPaletteBytes, 0);
	_deskStrips.resize(kDeskStripBytes, 0);
	_remapTable.resize(256, 0);
	// Both office buffers get full-screen size here. _cleanOffice keeps the untouched picture that
	// patch lists copy back from.
	_officeBase.resize(kPresentationBufferBytes);
	_cleanOffice.resize(kPresentationBufferBytes);
}

void Scene9100::stopAudio() {
	clearSubtitle();
	_musicPlayer.stop();
	_speechPlayer.stop();
	_deskEffects.stop();
	_clockEffects.stop();
	_ambientEffects.stop();
	_residentEffects.stop();
}

// --- Loading -----------------------------------------------------------------------------

bool Scene9100::loadI10ActorBank(uint32 runChunk, uint32 descriptorChunk, ActorSpriteBank &bank) {
	std::unique_ptr<Common::SeekableReadStream> run(createResourceChunkReadStream(kArchive, runChunk));
	if (!run) {
		warning("Failed to open %s actor run chunk %u", kArchive, runChunk);
		return false;
	}
	bank.pixels.resize(6 * ActorSpriteBank::kAnimationBlockSize);
	std::fill(bank.pixels.begin(), bank.pixels.end(), 0);
	bank.descriptors.resize(kBankDescriptorCount);
	std::fill(bank.descriptors.begin(), bank.descriptors.end(), ActiveActorSpriteDescriptor());
	const uint32 runSize = (uint32)run->size();
	if (runSize > ActorSpriteBank::kAnimationBlockSize) {
		warning("%s actor run chunk %u is too large", kArchive, runChunk);
		return false;
	}
	// A run no larger than one animation block always fits, because the bank has six blocks and
	// this run starts at the sixth.
	if (run->read(&bank.pixels[kRunChunkAt], runSize) != runSize) {
		warning("Failed to read %s actor run chunk %u", kArchive, runChunk);
		return false;
	}
	std::unique_ptr<Common::SeekableReadStream> table(createResourceChunkReadStream(kArchive, descriptorChunk));
	if (!table) {
		warning("Failed to open %s actor descriptor chunk %u", kArchive, descriptorChunk);
		return false;
	}
	const uint32 size = (uint32)table->size();
	// Descriptor chunks must be a whole number of records, at most 13 of them. For example, a
	// 364-byte chunk gives 13 descriptors, while 365 bytes or 392 bytes is rejected.
	if (size % kDescriptorRecordBytes != 0) {
		warning("%s actor descriptor chunk %u has an invalid size", kArchive, descriptorChunk);
		return false;
	}
	if (size / kDescriptorRecordBytes > kMaxDescriptors) {
		warning("%s actor descriptor chunk %u has too many descriptors", kArchive, descriptorChunk);
		return false;
	}
	Common::Array<byte> records(size, 0);
	if (table->read(records.data(), size) != size) {
		warning("Failed to read %s actor descriptor chunk %u", kArchive, descriptorChunk);
		return false;
	}
	for (uint32 i = 0; i < size / kDescriptorRecordBytes; i++) {
		const byte *r = records.data() + i * kDescriptorRecordBytes;
		bank.descriptors[kBankAnimation * ActorSpriteBank::kFramesPerAnimation + i] = readActiveActorSpriteDescriptor(r);
	}
	debugC(1, kDebugResources, "Loaded %s actor chunks %u/%u", kArchive, runChunk, descriptorChunk);
	return true;
}

// Validates chunks 0 to 16 and 18 to 26 in the archive. Chunk 17 is validated only for the
// dialogue branch. Any open, validation or read failure returns false before the scene draws
// anything.
bool Scene9100::load(bool dialogueBranch) {
	_dialogueBranch = dialogueBranch;
	if (!openArchive(kArchive) || !validateChunkRange(0, 16) ||
	    (dialogueBranch && !_resources.validateChunk(kArchive, _sceneName, kBranchPatchSlot)) ||
	    !validateChunkRange(18, 26))
		return false;
	if (!loadFixedChunk(0, _officeBase, kPresentationBufferBytes) ||
	    !loadFixedChunk(1, _officePalette, kPresentationPaletteBytes) || !loadVariableChunk(2, _fillRuns) ||
	    !loadVariableChunk(3, _footstepMap) || !_textStore.loadStage(kStageTextFile, _sceneName, kStage))
		return false;
	// Keeps the palette at its fixed byte count whatever the chunk held.
	_officePalette.resize(kPresentationPaletteBytes, 0);
	// footstep() indexes this map at 1280 plus a material byte of up to 255, so it needs at least
	// 1536 bytes.
	if (_footstepMap.size() < kFootstepMapBytes) {
		warning("%s chunk 3 is shorter than the scene footstep map", kArchive);
		return false;
	}
	// Keeps an untouched copy of the office picture before any patch list or close-up is drawn
	// over _officeBase.
	memcpy(_cleanOffice.data(), _officeBase.data(), kPresentationBufferBytes);
	usePalette(_officePalette.data());
	if (!loadArenaChunkRange(kDeskSlot, kPatchSlot) ||
	    (dialogueBranch && !loadArenaChunkAlias(kBranchPatchSlot, kBranchPatchSlot, kPatchSlot)))
		return false;

	const ResourceChunkTable &table = _resources.chunkTable;
	// The overlay buffer must reach the end of whichever of chunks 20, 21 and 22 ends furthest,
	// each placed at its overlay base.
	const uint32 overlayBytes = std::max({table.sizes[20], kOverlay2 + table.sizes[21], kOverlay3 + table.sizes[22]});
	_talkingOverlays.resize(overlayBytes);
	std::fill(_talkingOverlays.begin(), _talkingOverlays.end(), 0);
	std::fill(_deskStrips.begin(), _deskStrips.end(), 0);
	// The secondary strip is read last, over whatever of a longer primary
	// strip reaches past its place; each read stays inside the strips' bytes.
	if (!loadChunkTo(20, _talkingOverlays, kOverlay1) || !loadChunkTo(21, _talkingOverlays, kOverlay2) ||
	    !loadChunkTo(22, _talkingOverlays, kOverlay3) || !loadChunkTo(18, _deskStrips, 0) ||
	    !loadChunkTo(19, _deskStrips, kSecondaryStripAt))
		return false;
	// Bank 23/24 walks in during the main opening conversation, and bank 25/26 walks in before
	// cinematic row 7.
	return loadI10ActorBank(23, 24, _ronBank) && loadI10ActorBank(25, 26, _zivBank);
}

// --- Office layers --------------------------------------------------------------------------

void Scene9100::usePalette(const byte *palette) {
	// Every palette change also rebuilds the remap table that actor sprites are drawn through.
	memcpy(_palette.data(), palette, kPresentationPaletteBytes);
	buildPresentationPaletteRemapTable(_palette, _remapTable);
}

// Changes only the working palette, without rebuilding the remap table. The main path uses it to
// recolour entry 253, which the player-style subtitles draw with.
void Scene9100::setPaletteEntry(uint8 entry, uint8 r, uint8 g, uint8 b) {
	_palette[entry * 3] = r;
	_palette[entry * 3 + 1] = g;
	_palette[entry * 3 + 2] = b;
}

// Erases the area this strip covers by copying it back from _officeBase, then draws one frame on
// top. This keeps frames that differ in shape from leaving traces.
void Scene9100::restoreAndDraw(const Common::Array<byte> &data, uint32 offset, uint16 frames, uint16 frame) {
	Graphics::Surface &target = _sceneBuffer.surface.rawSurface();
	restoreSpriteBackground(data, offset, 0, frames, frame, _officeBase.surface.rawSurface(), target, 0);
	drawStripSpriteFrame(data, offset, 0, frames, frame, target, 0);
}

void Scene9100::drawDeskLayer(bool restore) {
	if (_quillIndex > kDeskIndexLimit)
		return;
	const uint16 frame = kQuillDeskFrames[_quillIndex];
	const uint32 offset = _resources.slotOffset(kDeskSlot);
	if (restore)
		restoreAndDraw(_resources.arena, offset, kDeskFrames, frame);
	else
		drawStripSpriteFrame(_resources.arena, offset, 0, kDeskFrames, frame, _sceneBuffer.surface.rawSurface(), 0);
}

void Scene9100::drawObjectAndClockLayers() {
	Graphics::Surface &target = _sceneBuffer.surface.rawSurface();
	// The secondary object has 6 frames (0 to 5) and the primary has 3 (0 to 2). Frames outside
	// those ranges are not drawn.
	if (_secondaryDeskVisible && _secondaryDeskFrame <= 5)
		drawStripSpriteFrame(_deskStrips, kSecondaryStripAt, 0, 6, _secondaryDeskFrame, target, 0);
	if (_primaryDeskVisible && _primaryDeskFrame <= 2)
		drawStripSpriteFrame(_deskStrips, 0, 0, 3, _primaryDeskFrame, target, 0);
	// When the clock has moved, every one of the 60 frame areas of each hand is restored from the
	// background. Only then are the current three hands drawn, so no earlier hand position stays
	// on screen.
	if (!_clockDirty)
		return;
	const uint32 slots[3] = {kHourSlot, kMinuteSlot, kSecondSlot};
	const uint8 hands[3] = {_hourHand, _minuteHand, _secondHand};
	for (uint32 slot : slots)
		for (uint16 frame = 0; frame < kClockFrames; frame++)
			restoreSpriteBackground(_resources.arena, _resources.slotOffset(slot), 0, kClockFrames, frame,
			                        _officeBase.surface.rawSurface(), target, 0);
	for (uint32 i = 0; i < 3; i++)
		drawStripSpriteFrame(_resources.arena, _resources.slotOffset(slots[i]), 0, kClockFrames, hands[i], target, 0);
}

void Scene9100::drawOfficeCompositeLayers() {
	drawDeskLayer(false);
	drawObjectAndClockLayers();
}

// Sets the figure's index before drawing, so later redraws (the composite layers, the office
// restore) use the same pose.
void Scene9100::drawForegroundActorFrame(uint8 index) {
	_quillIndex = index;
	drawDeskLayer(true);
	drawObjectAndClockLayers();
}

void Scene9100::drawTalkingHead(TalkingOverlayBase overlay, uint8 frame) {
	// The overlay value is the byte offset of that head's 10-frame strip in _talkingOverlays.
	if (overlay != kNoOverlay)
		restoreAndDraw(_talkingOverlays, (uint32)overlay, kTalkingHeadFrames, frame);
}

// Plays desk-figure indices first to last, one per clock beat. It stops early when the scene is
// stopping or clockBeat reports an interrupt. Indices above 40 still take a beat but draw nothing.
void Scene9100::animateForegroundFrames(uint8 first, uint8 last) {
	for (uint32 index = first; index <= last && !stopping(); index++) {
		if (index <= kDeskIndexLimit)
			drawForegroundActorFrame((uint8)index);
		presentFrame();
		if (clockBeat())
			return;
	}
}

void Scene9100::animateDeskObject(bool secondary, uint8 first, uint8 last) {
	// Binds to the member frame, so the frame reached stays set for later composite redraws.
	// Frames past the object's last are clamped, so a range such as 0 to 7 on the primary object
	// holds frame 2 for the extra beats.
	uint8 &frame = secondary ? _secondaryDeskFrame : _primaryDeskFrame;
	const bool visible = secondary ? _secondaryDeskVisible : _primaryDeskVisible;
	const uint8 lastFrame = secondary ? 5 : 2;
	for (uint32 v = first; v <= last && !stopping(); v++) {
		frame = (uint8)MIN<uint32>(v, lastFrame);
		if (visible)
			restoreAndDraw(_deskStrips, secondary ? kSecondaryStripAt : 0, lastFrame + 1, frame);
		drawOfficeCompositeLayers();
		presentFrame();
		// The secondary object moves on the 50-ms beat, the primary on the clock beat.
		if (secondary ? delayFrame(kBeatMillis, kNoOverlay, 0, false, true) : clockBeat())
			return;
	}
}

// --- Time ---------------------------------------------------------------------------------------

bool Scene9100::clockTick(uint32 ms) {
	// The counter starts at 1000, so the first tick of any length moves the second hand. For
	// example, 1000 plus 10 gives 1010, which becomes 10 while the second hand goes from 32 to 33.
	_clockMillis += ms;
	if (_clockMillis < 1000)
		return false;
	_clockMillis %= 1000;
	_secondHand = (uint8)((_secondHand + 1) % 60);
	_clockDirty = true;
	// The minute hand steps only when the second hand wraps to 0. The hour hand steps only on a
	// wrap while the step counter equals 5.
	if (_secondHand == 0) {
		_minuteHand = (uint8)((_minuteHand + 1) % 60);
		if (_hourStepCounter == 5) {
			_hourStepCounter = 0;
			_hourHand = (uint8)((_hourHand + 1) % 60);
		}
	}
	// Every second that passes plays the tick sample once.
	_clockEffects.playSample(kTickSample, kTickVolume, false);
	return true;
}

// Returns 0 to 4 (RandomSource's bound is inclusive) and never repeats the previous value, so the
// talking frame always changes. The initial previous value of 255 can never match.
uint8 Scene9100::randomUnlike(uint8 previous) {
	uint8 r;
	do {
		r = (uint8)_random.getRandomNumber(4);
	} while (r == previous);
	return r;
}

// Waits ms in 10 ms frames and presents a frame only when something changed: the clock when
// clockRuns is set, or the talking frame every 125 ms. Returns true when a step advance was
// requested or the scene is stopping, which lets callers cut a hold short.
bool Scene9100::delayFrame(uint32 ms, TalkingOverlayBase overlay, uint8 alternateFrames, bool deskFigureTalks,
                           bool clockRuns) {
	TimedPresentationLoop loop(*this, ms, kFrameMillis, true);
	while (loop.beginFrame()) {
		const uint32 length = loop.finishFrame();
		bool present = false;
		if (clockRuns && clockTick(length)) {
			drawOfficeCompositeLayers();
			present = true;
		}
		if (overlay != kNoOverlay || deskFigureTalks) {
			_talkMillis += length;
			if (_talkMillis >= kTalkBeat) {
				_talkMillis %= kTalkBeat;
				const uint8 r = randomUnlike(_lastRandom);
				_talkFrame = _lastRandom = r;
				// Close-up heads use frames 0 to 4, or 5 to 9 with alternate frames. The desk
				// figure instead uses _quillBase plus 0 to 4, and is drawn only while that stays
				// within index 40.
				if (overlay != kNoOverlay) {
					drawTalkingHead(overlay, (uint8)(r + (alternateFrames ? 5 : 0)));
				} else if (_quillBase + r <= kDeskIndexLimit) {
					drawForegroundActorFrame((uint8)(_quillBase + r));
				}
				present = true;
			}
		}
		if (present)
			presentFrame();
	}
	return consumeStepAdvanceRequest() || stopping();
}

// --- Speech ----------------------------------------------------------------------------------------

void Scene9100::beginSubtitle(const SceneSpeechCue &cue, uint32 line, const SpeechTextStyle &style) {
	showCueLine(_textStore, cue, line, style);
}

// Shows each line of a cue in turn. A line with speech is held for the sample's length but at
// least 750 ms, and until the player stops. A line without speech is held for 1200 ms. A 375 ms
// pause follows each line but the last. The speaker then settles on its rest frame.
void Scene9100::runConversationStep(uint16 textId, uint8 variant, TalkingOverlayBase overlay, uint8 alternateFrames,
                                    bool deskFigureTalks, bool clockRuns, const SpeechTextStyle &style) {
	_talkFrame = 0;
	_talkMillis = 0;
	const SceneSpeechCue cue = _textStore.stageCue(textId, variant);
	// A cue with no lines still shows one, so the hold and the rest frame still happen.
	const uint32 lines = MAX<uint32>(cue.lineCount, 1);
	for (uint32 line = 0; line < lines && !stopping(); line++) {
		beginSubtitle(cue, line, style);
		presentFrame();
		uint32 hold = kSilentHold;
		if (cue.speechSample != 0) {
			const uint16 sample = (uint16)(cue.speechSample + line);
			if (sample != 0 && _speechPlayer.playSampleAt(sample, style.anchorX, 0, kVolume))
				hold = MAX(_speechPlayer.lastSampleDurationMillis(), kMinimumHold);
		}
		for (uint32 held = 0; !stopping() && (held < hold || _speechPlayer.isPlaying()); held += kBeatMillis) {
			if (delayFrame(kBeatMillis, overlay, alternateFrames, deskFigureTalks, clockRuns))
				break;
		}
		_speechPlayer.stop();
		clearSubtitle();
		if (line + 1 < lines && !stopping())
			delayFrame(kLinePauseMillis, overlay, alternateFrames, deskFigureTalks, clockRuns);
	}
	if (stopping())
		return;
	if (overlay != kNoOverlay) {
		_talkFrame = _lastRandom = 0;
		drawTalkingHead(overlay, alternateFrames ? 5 : 0);
		presentFrame();
	} else if (deskFigureTalks && _quillBase <= kDeskIndexLimit) {
		drawForegroundActorFrame(_quillBase);
		presentFrame();
	}
}

// Runs up to 20 clock beats. Each beat has a 1-in-15 chance of switching the desk figure to pose
// 1, and the next pass puts it back to pose 0 without counting a beat. Afterwards the figure plays
// frames 2 to 10 with sample 14. An interrupt from clockBeat only ends the beats early, and the
// flourish still plays unless the scene is stopping.
void Scene9100::runForegroundIdleBeat() {
	uint32 counter = 0;
	bool flourish = true;
	while (!stopping() && counter <= 20) {
		if (_quillIndex == 1) {
			_quillIndex = 0;
			drawForegroundActorFrame(0);
			presentFrame();
			if (clockBeat())
				return;
			continue;
		}
		if (counter == 20)
			break;
		if (_random.getRandomNumber(14) == 0) {
			drawForegroundActorFrame(1);
			presentFrame();
		}
		counter++;
		if (clockBeat()) {
			flourish = !stopping();
			break;
		}
	}
	if (!flourish || stopping())
		return;
	_deskEffects.playSample(14, kVolume, false);
	animateForegroundFrames(2, 10);
	drawForegroundActorFrame(0);
	presentFrame();
	clockBeat();
}

// --- Pictures ---------------------------------------------------------------------------------------

void Scene9100::expandFillRunsToSavedFramebuffer() {
	// Fill runs are 3-byte records: a colour byte, then a little-endian 16-bit count. A count of 0
	// ends the list, and the last run is clipped to the buffer. Once this has run, the saved
	// framebuffer holds the material map that footstep() reads.
	if (_savedFramebuffer.empty() || _fillRuns.size() < 3)
		return;
	byte *out = _savedFramebuffer.data();
	uint32 filledBytes = 0;
	for (uint32 at = 0; at + 3 <= _fillRuns.size() && filledBytes < _savedFramebuffer.byteSize; at += 3) {
		const uint32 count = READ_LE_UINT16(&_fillRuns[at + 1]);
		if (count == 0)
			break;
		const uint32 n = MIN(count, _savedFramebuffer.byteSize - filledBytes);
		memset(out + filledBytes, _fillRuns[at], n);
		filledBytes += n;
	}
}

// Copies rectangular patches back from the clean office. The list is a 16-bit count followed by
// records of a 32-bit position (x in the low half, y in the high half) and a 16-bit length, each
// followed by length bytes that are skipped. Position 0x00050010 copies from x 16, y 5. The first
// record that does not fit ends the walk.
void Scene9100::restoreResourceBlockListFromCleanOfficeBase(uint32 arenaOffset, IndexedSurfaceBuffer &target) {
	const Common::Array<byte> &arena = _resources.arena;
	if (!rangeFits(arenaOffset, 2, arena.size()))
		return;
	const uint32 count = READ_LE_UINT16(&arena[arenaOffset]);
	uint64 at = (uint64)arenaOffset + 2;
	for (uint32 record = 0; record < count; record++) {
		if (!rangeFits(at, 6, arena.size()))
			return;
		const uint32 position = READ_LE_UINT32(&arena[at]);
		const uint32 length = READ_LE_UINT16(&arena[at + 4]);
		at += 6;
		const uint64 dest = (uint64)(position & 0xFFFF) + kIndexedBufferWidth * (uint64)(position >> 16);
		if (!rangeFits(at, length, arena.size()) || !rangeFits(dest, length, target.byteSize) ||
		    !rangeFits(dest, length, _cleanOffice.byteSize))
			return;
		memcpy(target[(uint32)dest], _cleanOffice[(uint32)dest], length);
		at += length;
	}
}

// Returns from a close-up to the office. The saved office frame becomes the background again, with
// the patch list put back on the main path. The fill runs are then re-expanded, because the saved
// framebuffer now serves as the material map again. Finally the figure is redrawn and the office
// palette restored.
void Scene9100::restoreOfficeFrameAndPresent() {
	memcpy(_officeBase.data(), _savedFramebuffer.data(), kPresentationBufferBytes);
	if (!_dialogueBranch)
		restoreResourceBlockListFromCleanOfficeBase(_resources.slotOffset(kPatchSlot), _officeBase);
	expandFillRunsToSavedFramebuffer();
	memcpy(_sceneBuffer.data(), _officeBase.data(), kPresentationBufferBytes);
	if (_quillIndex <= kDeskIndexLimit)
		drawForegroundActorFrame(_quillIndex);
	usePalette(_officePalette.data());
	presentFrame();
}

void Scene9100::applyBackgroundMode(const CinematicStep &step) {
	// Saving must come before a close-up is drawn, because the close-up overwrites _officeBase.
	if (step.savesOfficeFrame) {
		memcpy(_savedFramebuffer.data(), _officeBase.data(), kPresentationBufferBytes);
		if (!_dialogueBranch)
			restoreResourceBlockListFromCleanOfficeBase(_resources.slotOffset(kPatchSlot), _savedFramebuffer);
	}
	// A close-up draws its picture block list over _officeBase and takes its palette from the
	// matching slot. Mode 2, for example, uses picture slot 14 and palette slot 11. The palette
	// change is skipped if that slot would run past the arena.
	if (step.backgroundMode >= 1 && step.backgroundMode <= 3) {
		const uint32 n = step.backgroundMode;
		drawResourceBlockList(_resources.arena, _resources.slotOffset(kCloseUpPictureSlot + n),
		                      _officeBase.surface.rawSurface(), 0);
		memcpy(_sceneBuffer.data(), _officeBase.data(), kPresentationBufferBytes);
		const uint32 paletteAt = _resources.slotOffset(kCloseUpPaletteSlot + n);
		if (rangeFits(paletteAt, kPresentationPaletteBytes, _resources.arena.size()))
			usePalette(&_resources.arena[paletteAt]);
	} else if (step.backgroundMode == 4) {
		restoreOfficeFrameAndPresent();
	}
	// A step with a head shows that head's rest frame at once. Otherwise a changed background is
	// presented here, and mode 4 has already presented inside the office restore.
	if (step.overlay != kNoOverlay) {
		_talkFrame = _lastRandom = 0;
		drawTalkingHead(step.overlay, step.alternateFrames == 1 ? 5 : 0);
		presentFrame();
	} else if (step.backgroundMode != 0 && step.backgroundMode != 4) {
		presentFrame();
	}
}

void Scene9100::prepareChunkDFrameWithOptionalActorOverlay(bool withOverlay) {
	// Background mode 1 with the first overlay's alternate head frames, or with no head at all.
	CinematicStep step = {1, 0, 0, withOverlay ? kOverlay1 : kNoOverlay, 1, false, false, kCloseUp1};
	applyBackgroundMode(step);
	if (!withOverlay)
		presentFrame();
}

void Scene9100::prepareSceneFadeFrameWithScratchActor(uint8 alternateFrames) {
	// Background mode 2 with the second overlay, using alternate head frames when asked.
	CinematicStep step = {2, 0, 0, kOverlay2, (uint8)(alternateFrames ? 1 : 0), false, false, kCloseUp2};
	applyBackgroundMode(step);
}

// --- Walks --------------------------------------------------------------------------------------------

bool Scene9100::walkPosition(int xs, int ys, int xe, int ye, uint32 duration, uint32 t, int &x, int &y,
                             uint8 &frame) const {
	// Past the duration, the walker stands at the end in pose 0. For example, the first walker at
	// 2100 ms of 4200 is at x 775 + (-583*2100)/4200 = 484 and y 468 - 33 = 435, in pose (2100/60)
	// % 12 + 1 = 12.
	if (t >= duration) {
		x = xe;
		y = ye;
		frame = 0;
		return false;
	}
	x = xs + (int)(((int64)(xe - xs) * (int64)t) / (int64)duration);
	y = ys + (int)(((int64)(ye - ys) * (int64)t) / (int64)duration);
	frame = (uint8)((t / kWalkStepMillis) % kWalkCycle + 1);
	// Poses 4 and 10 are the two foot-down poses of the 12-pose cycle. Callers play a step sound
	// on them.
	return frame == 4 || frame == 10;
}

void Scene9100::footstep(int x, int y) {
	const uint64 at = (uint64)x + kIndexedBufferWidth * (uint64)y;
	if (x < 0 || y < 0 || at >= _savedFramebuffer.byteSize)
		return;
	// The byte under the walker's position in the material map selects the step sample from the
	// table at offset 1280 of the footstep map.
	const uint8 material = *_savedFramebuffer[(uint32)at];
	_residentEffects.playSampleAt(_footstepMap[kFootstepTableAt + material], x, 0, kVolume);
}

void Scene9100::drawWalker(const ActorSpriteBank &bank, uint8 frame, int x, int y) {
	// The foreground block list is drawn after the walker, so office furniture in that list covers
	// the walker.
	drawActorSpriteFrame(bank, kBankAnimation, frame, x, y, -1, _sceneBuffer.surface.rawSurface(), _remapTable, nullptr);
	drawResourceBlockList(_resources.arena, _resources.slotOffset(kForegroundSlot), _sceneBuffer.surface.rawSurface(), 0);
}

// --- The conversation ------------------------------------------------------------------------------------

void Scene9100::openingReveal() {
	// Reveals the saved frame in 12 bands, from inset 220 down to 0, 50 ms apart. A skip ends the
	// reveal at once.
	for (int inset = 220; inset >= 0; inset -= 20) {
		revealSavedFramebufferBand((uint32)inset, 20, 0);
		presentFrame();
		if (delay(kBeatMillis, true))
			return;
	}
}

void Scene9100::closing() {
	for (uint32 inset = 0; inset <= 220 && !stopping(); inset += 20) {
		clearSceneFramebufferBand(inset, 20);
		presentFrame();
		if (delay(kBeatMillis, true))
			return;
	}
}

void Scene9100::finish() {
	stopAudio();
	// A zeroed palette turns the last presented frame black.
	std::fill(_palette.begin(), _palette.end(), 0);
	presentFrame();
}

bool Scene9100::play() {
	if (!load(false))
		return false;
	memcpy(_sceneBuffer.data(), _officeBase.data(), kPresentationBufferBytes);
	// Entry 253 is set before the first frame is saved, so the reveal already uses it.
	setPaletteEntry(253, 63, 63, 63);
	drawWalker(_ronBank, 0, kVuvStart[0], kVuvStart[1]);
	_clockDirty = true;
	drawForegroundActorFrame(0);
	// The composed first frame is kept for the band reveal, and the screen starts cleared.
	memcpy(_savedFramebuffer.data(), _sceneBuffer.data(), kPresentationBufferBytes);
	_sceneBuffer.clear(0);
	presentFrame();
	_musicPlayer.playMusicCue(kMusicCue, kMusicVolume, false);
	if (!stopping())
		openingReveal();
	if (!stopping()) {
		_ambientEffects.playSample(kAmbienceSample, kQuietVolume, true);
		// The reveal is done, so the saved frame is turned into the material map before any walker
		// needs it.
		expandFillRunsToSavedFramebuffer();
		drawResourceBlockList(_resources.arena, _resources.slotOffset(kPatchSlot), _sceneBuffer.surface.rawSurface(),
		                      0);
		presentFrame();
		runOpeningPrelude();
	}
	if (!stopping())
		runCinematicSequence();
	if (!stopping())
		closing();
	finish();
	return true;
}

void Scene9100::runOpeningPrelude() {
	runForegroundIdleBeat();
	runForegroundIdleBeat();
	if (stopping())
		return;
	animateForegroundFrames(11, 14);
	_deskEffects.playSample(12, kQuietVolume, false);
	_quillBase = 15;
	runConversationStep(0, 0, kNoOverlay, 0, true, true, kDeskStyle);
	if (stopping())
		return;
	animateForegroundFrames(20, 20);
	_deskEffects.playSample(13, kQuietVolume, false);
	animateForegroundFrames(21, 22);
	// Up to 120 clock beats in which the figure flickers to pose 27 at random and returns to pose
	// 23 on the next beat. Sample 15 plays at beat 100.
	for (uint32 n = 1; n <= 120 && !stopping(); n++) {
		if (_random.getRandomNumber(14) == 0) {
			drawForegroundActorFrame(27);
			presentFrame();
		}
		if (clockBeat())
			break;
		if (_quillIndex == 27) {
			drawForegroundActorFrame(23);
			presentFrame();
		}
		if (n == 100)
			_deskEffects.playSample(15, kVolume, false);
	}
	if (stopping())
		return;
	runConversationStep(0, 1, kNoOverlay, 0, false, true, kPlayerStyle01);
	_quillBase = 23;
	if (!stopping())
		runRonEntryConversation();
}

// Plays the cue whose lines accompany the first walker. Speech, talking frames, the clock and the
// walk all advance together in 10 ms frames. Each redraw starts from a snapshot of the scene, so
// the walker leaves no trail. After the last line, the walker is put at its end point even if the
// lines ran out first.
void Scene9100::runRonEntryConversation() {
	const SceneSpeechCue cue = _textStore.stageCue(0, 2);
	const uint32 lines = MAX<uint32>(cue.lineCount, 1);
	Common::Array<byte> snapshot(_sceneBuffer.data(), kPresentationBufferBytes);
	uint8 talkIndex = _quillBase;
	// Starting the talk timer at a full beat makes the first 10 ms frame pick a talking pose at
	// once.
	_talkMillis = kTalkBeat;
	uint32 walkTime = 0, stepTimer = 0;
	auto redraw = [&](bool ticked, bool stepped) {
		memcpy(_sceneBuffer.data(), snapshot.data(), kPresentationBufferBytes);
		if (ticked)
			drawOfficeCompositeLayers();
		drawForegroundActorFrame(talkIndex);
		int x, y;
		uint8 frame;
		const bool onFootstep = walkPosition(kVuvStart[0], kVuvStart[1], kVuvEnd[0], kVuvEnd[1], kVuvWalkMillis,
		                                     walkTime, x, y, frame);
		if (stepped && onFootstep)
			footstep(x, y);
		drawWalker(_ronBank, frame, x, y);
		presentFrame();
	};

	for (uint32 line = 0; line < lines && !stopping(); line++) {
		beginSubtitle(cue, line, kDeskStyle);
		uint32 hold = kSilentHold;
		if (cue.speechSample != 0) {
			const uint16 sample = (uint16)(cue.speechSample + line);
			if (sample != 0 && _speechPlayer.playSampleAt(sample, 120, 0, kVolume))
				hold = MAX(_speechPlayer.lastSampleDurationMillis(), kMinimumHold);
		}
		if (line == 0)
			redraw(false, false);
		uint32 lineTime = 0;
		int pauseTicks = -1;
		for (;;) {
			if (stopping())
				break;
			if (pauseTicks == 0)
				break;
			if (pauseTicks < 0 && lineTime >= hold && !_speechPlayer.isPlaying()) {
				if (line + 1 == lines)
					break;
				// When a line ends, 38 frames (about 380 ms) pass before the next line starts. The
				// last line ends at once.
				pauseTicks = 38;
			}
			if (delay(kFrameMillis, true))
				break;
			if (pauseTicks > 0)
				pauseTicks--;
			lineTime += kFrameMillis;
			const bool ticked = clockTick(kFrameMillis);
			bool talked = false;
			_talkMillis += kFrameMillis;
			if (_talkMillis >= kTalkBeat) {
				_talkMillis %= kTalkBeat;
				_lastRandom = randomUnlike(_lastRandom);
				talkIndex = (uint8)(_quillBase + _lastRandom);
				talked = true;
			}
			bool stepped = false;
			// The walk advances in 60 ms steps whether or not anyone is speaking, and stops adding
			// once it reaches 4200 ms.
			if (walkTime < kVuvWalkMillis) {
				stepTimer += kFrameMillis;
				if (stepTimer >= kWalkStepMillis) {
					walkTime = MIN(walkTime + stepTimer, kVuvWalkMillis);
					stepTimer = 0;
					stepped = true;
				}
			}
			if (stepped || talked || ticked)
				redraw(ticked, stepped);
		}
		_speechPlayer.stop();
	}
	clearSubtitle();
	if (stopping())
		return;
	memcpy(_sceneBuffer.data(), snapshot.data(), kPresentationBufferBytes);
	drawForegroundActorFrame(_quillBase);
	drawWalker(_ronBank, 0, kVuvEnd[0], kVuvEnd[1]);
	presentFrame();
	_primaryDeskVisible = true;
	_primaryDeskFrame = 0;
}

void Scene9100::runCinematicSequence() {
	// Row 7 first runs the second walker's entry, then the row itself. Rows whose background mode
	// is 4 keep the clock running.
	for (uint32 row = 0; row < ARRAYSIZE(kCinematicSteps) && !stopping(); row++) {
		const CinematicStep &step = kCinematicSteps[row];
		if (row == kRazEntryRow) {
			runZivEntrySequence();
			if (stopping())
				return;
		}
		applyBackgroundMode(step);
		// Around text 1 variant 2 the desk figure turns through poses 27 to 31 and talks from base
		// 32, then turns back through 36 to 40 to base 23. Variant 14 sets base 23 again before
		// talking.
		const bool deskCue12 = step.textId == 1 && step.variant == 2;
		if (deskCue12) {
			animateForegroundFrames(27, 31);
			_quillBase = 32;
		} else if (step.textId == 1 && step.variant == 14) {
			_quillBase = 23;
		}
		runConversationStep(step.textId, step.variant, step.overlay, step.alternateFrames, step.deskFigureTalks,
		                    step.backgroundMode == 4, step.style);
		if (deskCue12 && !stopping()) {
			animateForegroundFrames(36, 40);
			_quillBase = 23;
			drawForegroundActorFrame(23);
			presentFrame();
		}
	}
}

void Scene9100::runZivEntrySequence() {
	restoreOfficeFrameAndPresent();
	// This recolours entry 253 to the same colour as the third close-up style.
	setPaletteEntry(253, 63, 40, 50);
	animateForegroundFrames(27, 31);
	_quillBase = 32;
	_deskEffects.playSample(16, kVolume, false);
	runConversationStep(1, 6, kNoOverlay, 0, true, true, kDeskStyle);
	if (stopping())
		return;
	animateForegroundFrames(36, 40);
	_quillBase = 23;
	_primaryDeskVisible = true;
	animateDeskPrimaryStaticFrames(0, 2);
	drawOfficeCompositeLayers();
	presentFrame();
	runConversationStep(1, 7, kNoOverlay, 0, false, true, kPlayerStyle17);
	if (stopping())
		return;
	runZivEntryPath();
	_secondaryDeskVisible = true;
	animateDeskSecondaryStaticFrames(0, 5);
	drawOfficeCompositeLayers();
	presentFrame();
}

// The second walker is redrawn only after at least 60 ms of frames have gathered. walkTime
// therefore advances by those gathered amounts, and the pose and position follow from it. At the
// end, the walker is placed at its end point in pose 0.
void Scene9100::runZivEntryPath() {
	Common::Array<byte> snapshot(_sceneBuffer.data(), kPresentationBufferBytes);
	drawWalker(_zivBank, 1, kRazStart[0], kRazStart[1]);
	presentFrame();
	TimedPresentationLoop loop(*this, kRazWalkMillis, kFrameMillis, true);
	uint32 walkTime = 0, sum = 0;
	while (loop.beginFrame()) {
		sum += loop.finishFrame();
		if (sum < kWalkStepMillis)
			continue;
		walkTime += sum;
		sum = 0;
		memcpy(_sceneBuffer.data(), snapshot.data(), kPresentationBufferBytes);
		int x, y;
		uint8 frame;
		if (walkPosition(kRazStart[0], kRazStart[1], kRazEnd[0], kRazEnd[1], kRazWalkMillis, walkTime, x, y, frame))
			footstep(x, y);
		drawWalker(_zivBank, frame, x, y);
		presentFrame();
	}
	// Clears any step-advance request raised during the walk, so it cannot cut short the next
	// conversation step.
	consumeStepAdvanceRequest();
	if (stopping())
		return;
	memcpy(_sceneBuffer.data(), snapshot.data(), kPresentationBufferBytes);
	drawWalker(_zivBank, 0, kRazEnd[0], kRazEnd[1]);
	presentFrame();
}

// --- The dialogue branch ---------------------------------------------------------------------------------

void Scene9100::initializeDialogueBranchOfficeState() {
	// The dialogue branch starts from a fixed pose, clock time and desk-object state rather than
	// from where the main script ends.
	memcpy(_sceneBuffer.data(), _officeBase.data(), kPresentationBufferBytes);
	_quillIndex = _quillBase = 23;
	_hourHand = 51;
	_minuteHand = 19;
	_secondHand = 8;
	_hourStepCounter = 1;
	_clockDirty = true;
	_primaryDeskVisible = true;
	_primaryDeskFrame = 0;
	_secondaryDeskFrame = 0;
	_secondaryDeskVisible = false;
	usePalette(_officePalette.data());
	drawOfficeCompositeLayers();
}

void Scene9100::prepareDialogueBranchOfficePatch() {
	expandFillRunsToSavedFramebuffer();
	drawResourceBlockList(_resources.arena, _resources.slotOffset(kBranchPatchSlot), _sceneBuffer.surface.rawSurface(),
	                      0);
	drawOfficeCompositeLayers();
	presentFrame();
}

void Scene9100::runDialogueBranchSequence() {
	prepareDialogueBranchOfficePatch();
	animateForegroundFrames(27, 31);
	_quillBase = 32;
	runConversationStep(3, 0, kNoOverlay, 0, true, true, kDeskStyle);
	if (stopping())
		return;
	animateForegroundFrames(36, 40);
	_quillBase = 23;
	drawForegroundActorFrame(23);
	presentFrame();
	// Keeps the office frame before the close-ups, so restoreOfficeFrameAndPresent can return to
	// it. Because _dialogueBranch is set, no patch list is restored from it.
	memcpy(_savedFramebuffer.data(), _officeBase.data(), kPresentationBufferBytes);
	// Variants 1 to 5 alternate between heads. Odd variants use close-up 2 with the second head,
	// and even ones use close-up 1 with the first head's alternate frames. The clock stays still
	// while they play.
	for (uint8 variant = 1; variant <= 5 && !stopping(); variant++) {
		const bool closeUp2 = variant % 2 == 1;
		if (closeUp2)
			prepareSceneFadeFrameWithScratchActor(0);
		else
			prepareChunkDFrameWithOptionalActorOverlay(true);
		runConversationStep(3, variant, closeUp2 ? kOverlay2 : kOverlay1, closeUp2 ? 0 : 1, false, false,
		                    closeUp2 ? kCloseUp2 : kCloseUp1);
	}
	if (stopping())
		return;
	restoreOfficeFrameAndPresent();
	_quillBase = 23;
	drawForegroundActorFrame(23);
	presentFrame();
	runConversationStep(3, 6, kNoOverlay, 0, true, true, kDeskStyle);
}

bool Scene9100::playDialogueBranch() {
	if (!load(true))
		return false;
	initializeDialogueBranchOfficeState();
	memcpy(_savedFramebuffer.data(), _sceneBuffer.data(), kPresentationBufferBytes);
	_sceneBuffer.clear(0);
	usePalette(_officePalette.data());
	presentFrame();
	_musicPlayer.playMusicCue(kMusicCue, kMusicVolume, false);
	if (!stopping())
		openingReveal();
	if (!stopping()) {
		_ambientEffects.playSample(kAmbienceSample, kQuietVolume, true);
		runDialogueBranchSequence();
	}
	if (!stopping())
		closing();
	finish();
	// Unless the engine is leaving the current flow, the gameplay state is prepared for chapter
	// index 9, with the inventory owner set to kOwnerVuv.
	if (!_engine->shouldLeaveCurrentFlow()) {
		GameplayState &state = _engine->gameplayState();
		prepareGameplayStateForBootParam(state, 0, _engine->isDemo());
		state.chapterIndex = 9;
		state.inventoryOwner = kOwnerVuv;
		state.gameplayState = 1000;
	}
	return true;
}

bool playScene9101(VelmoraEngine *engine) {
	Scene9100 scene(engine);
	return scene.playDialogueBranch();
}

} // namespace Velmora
