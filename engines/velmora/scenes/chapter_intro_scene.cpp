/*
 * Drives a chapter title card. The constructor sizes the fade target and base frame. play() then
 * writes the chapter's part of the gameplay state, and load() fills the base frame, fade target
 * and arena from the archive. The palette fades from black to the target and, after the subclass's
 * presentation, back to black. Both fades read _fadeTargetPalette, which play() replaces with the
 * current palette before fading out.
 */
#include "scenes/chapter_intro_scene.h"

#include "delta_clip.h"
#include "main_flow.h"
#include "velmora.h"

#include <algorithm>
#include <cstring>

namespace Velmora {

namespace {

// Each fade moves a palette component by 3 while a threshold walks between 0 and 63 in steps of 3,
// which takes 22 passes. The threshold decides which components move on each pass.
const uint8 kFadeStep = 3;
const uint8 kFadeTop = 63;
const uint32 kFadeSteps = 22;
const uint32 kFadeStepMillis = 20;
const uint8 kMusicVolume = 100;
const uint32 kPaletteChunk = 1;

} // namespace

ChapterIntroScene::ChapterIntroScene(VelmoraEngine *engine, const char *sceneName)
    : PresentationScene(engine, sceneName, kPresentationBufferBytes, 0) {
	_fadeTargetPalette.resize(kPresentationPaletteBytes, 0);
	_baseFrame.resize(kPresentationBufferBytes);
}

ChapterIntroScene::~ChapterIntroScene() {}

void ChapterIntroScene::stopAudio() {
	_music.stop();
}

bool ChapterIntroScene::play() {
	// Runs before load(), so the inventory and chapter fields are already written even when load()
	// then fails.
	initializeChapterState();
	if (!load())
		return false;
	_music.setArchive(musicArchiveName());
	_music.playMusicCue(musicCueId(), kMusicVolume, false);
	drawInitialFrame();
	fadeInPalette();
	if (!_stopRequested && !hostWantsToLeave())
		runPresentation();
	// The fade-out starts from the palette as it stands, including one left half-lit by a
	// cut-short fade-in.
	_fadeTargetPalette = _palette;
	fadeOutPalette();
	_music.stop();
	std::fill(_palette.begin(), _palette.end(), 0);
	presentFrame();
	// A quit, or a game loaded meanwhile, keeps its own state.
	if (_engine->shouldLeaveCurrentFlow())
		return true;
	_engine->gameplayState().gameplayState = nextState();
	return true;
}

bool ChapterIntroScene::load() {
	if (!openArchive(resourceArchiveName()))
		return false;
	if (!validateChunkRange(0, sceneArenaLastChunk()))
		return false;
	if (!loadFixedChunk(0, _baseFrame, kPresentationBufferBytes) ||
	    !loadFixedChunk(kPaletteChunk, _fadeTargetPalette, kPresentationPaletteBytes))
		return false;
	// A palette chunk shorter than 768 bytes leaves the rest of the target black.
	_fadeTargetPalette.resize(kPresentationPaletteBytes, 0);
	if (!loadArenaChunkRange(sceneArenaFirstChunk(), sceneArenaLastChunk()))
		return false;
	adjustPaletteAfterLoad();
	std::fill(_palette.begin(), _palette.end(), 0);
	memcpy(_sceneBuffer.data(), _baseFrame.data(), kPresentationBufferBytes);
	return true;
}

// A component moves on every pass whose threshold is at or below its target, and it is capped at
// the target. For example, a target of 30 is raised on the 11 passes with thresholds 30 down to 0
// and ends at 30. Brighter components start earlier, and all of them finish together on the
// threshold-0 pass.
void ChapterIntroScene::fadeInPalette() {
	int threshold = kFadeTop;
	for (;;) {
		if (_stopRequested || hostWantsToLeave())
			return;
		for (uint32 i = 0; i < kPresentationPaletteBytes; i++) {
			if (_fadeTargetPalette[i] >= threshold)
				_palette[i] = (byte)std::min<int>(_palette[i] + kFadeStep, _fadeTargetPalette[i]);
		}
		presentFrame();
		if (threshold == 0)
			return;
		threshold = std::max(threshold - kFadeStep, 0);
		if (delay(kFadeStepMillis, true))
			return;
	}
}

// A value v is lowered by 3 on every pass whose threshold is at most v. For example, 31 is lowered
// on the 11 passes with thresholds 0 to 30, so every value reaches 0 by the 22nd pass.
void ChapterIntroScene::fadeOutPalette() {
	int threshold = 0;
	for (uint32 step = 1;; step++) {
		if (_stopRequested || hostWantsToLeave())
			return;
		for (uint32 i = 0; i < kPresentationPaletteBytes; i++) {
			if (_fadeTargetPalette[i] >= threshold)
				_palette[i] = (byte)std::max<int>(_palette[i] - kFadeStep, 0);
		}
		presentFrame();
		if (step == kFadeSteps)
			return;
		threshold = std::min(threshold + kFadeStep, (int)kFadeTop);
		if (delay(kFadeStepMillis, true))
			return;
	}
}

// Entries are 3 bytes each. With first 2 and last 4, entries 2, 3 and 4 become the old 4, 2 and 3.
// memmove is used because the source and destination overlap.
void ChapterIntroScene::rotatePaletteRange(uint32 firstEntry, uint32 lastEntry) {
	if (firstEntry >= lastEntry || lastEntry >= Palette6Bit::kEntryCount)
		return;
	byte *entries = _palette.data();
	byte last[3] = {entries[lastEntry * 3], entries[lastEntry * 3 + 1], entries[lastEntry * 3 + 2]};
	memmove(entries + (firstEntry + 1) * 3, entries + firstEntry * 3, (lastEntry - firstEntry) * 3);
	memcpy(entries + firstEntry * 3, last, 3);
	_hostPalette.uploadFrom6Bit(_palette);
}

void ChapterIntroScene::drawClipFrameDelta(uint32 chunk, uint32 frameCount, uint8 frameIndex) {
	if (!hasChunk(chunk) || chunk >= SceneResources::kLocalSlotCount || _sceneBuffer.empty())
		return;
	drawResourceDeltaClipFrame(_resources.arena, _resources.slotOffset(chunk), _resources.slotSize(chunk), frameCount,
	                           frameIndex, _sceneBuffer.data(), _sceneBuffer.byteSize);
}

bool ChapterIntroScene::loadedPaletteIsFull() const {
	const ResourceChunkTable &table = _resources.chunkTable;
	return table.count > kPaletteChunk && table.sizes[kPaletteChunk] >= kPresentationPaletteBytes &&
	       _fadeTargetPalette.size() >= kPresentationPaletteBytes;
}

void ChapterIntroScene::writeChapterFields() {
	GameplayState &state = _engine->gameplayState();
	state.inventoryOwner = kOwnerVuv;
	state.chapterIndex = activeAudioChapterIndex();
	state.ambientMusicCue = (uint8)musicCueId();
}

void ChapterIntroScene::initializeChapterState() {
	GameplayState &state = _engine->gameplayState();
	resetInventoryItemCodes(state, kOwnerVuv);
	if (state.sceneFlags[kFlagStartingInventoryGiven] == 0)
		giveStartingInventory(state, _engine->isDemo());
	writeChapterFields();
}

} // namespace Velmora
