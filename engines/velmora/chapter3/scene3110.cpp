/*
 * Plays the chapter 3 machine room cutscene as a presentation scene. play() opens the archive,
 * chooses the long or short branch from the gameplay state, and afterwards writes the state that
 * leads back to room 3070. Each sprite sequence loads a picture, a palette and strip chunks into
 * buffers. playSpriteSequence then steps a frame counter: on each frame it fires that frame's
 * events, redraws the picture copy with each track's strip image, and presents the result. Three
 * sound players share one bank and are routed by the events' player number. A random palette
 * pulse, driven by a linear congruential generator, dims and restores the palette outside the
 * colour cycle entries.
 */
#include "chapter3/scene3110.h"

#include "chapter3/chapter3_state.h"
#include "chunk_image.h"
#include "gameplay_state.h"
#include "velmora.h"

#include <cstring>

namespace Velmora {

namespace {

const char *const kArchive = "RESOURCE.C11";
const char *const kSoundBank = "RESOURCE.S03";
const uint32 kFrameMillis = 75;
const char *const kPictureDestination = "scene 3110 framebuffer";
const char *const kPaletteDestination = "scene 3110 palette";
const uint32 kShortBranchFrames = 80;
const uint8 kChapter = 3;

const uint8 kShortBranchFramesA[] = {0, 1, 2, 3, 4, 5, 4, 3, 2, 3, 4, 5, 6, 7};
const uint8 kShortBranchFramesB[] = {4, 4, 4, 3, 2, 1, 0, 0, 0, 0, 1, 2, 3, 4, 4, 4, 4,
                                     4, 4, 4, 4, 4, 4, 3, 2, 1, 0, 0, 0, 0, 0, 0, 0};
const Scene3110::SpriteTrack kShortBranchTrackA[] = {{24, 8, kShortBranchFramesA, 14, 30, true}};
const Scene3110::SpriteTrack kShortBranchTrackB[] = {{21, 5, kShortBranchFramesB, 33, 30, true}};

} // namespace

Scene3110::Scene3110(VelmoraEngine *engine)
    : PresentationScene(engine, "scene 3110", kPresentationBufferBytes, kPresentationBufferBytes) {
	// All three players read samples from the same sound bank.
	for (SoundBank0Player *player : {&_ambiencePlayer, &_layerPlayer, &_accentPlayer})
		player->setArchive(Common::Path(kSoundBank));
	_pulseBasePalette.resize(kPresentationPaletteBytes, 0);
	_pictureBuffer.resize(kPresentationBufferBytes);
}

Scene3110::~Scene3110() {
	stopAudio();
}

void Scene3110::stopAudio() {
	_ambiencePlayer.stop();
	_layerPlayer.stop();
	_accentPlayer.stop();
}

bool Scene3110::play() {
	if (!openArchive(kArchive))
		return false;
	GameplayState &state = _engine->gameplayState();
	state.chapterIndex = kChapter;
	// Sets the chapter and clears the inventory owner before either branch runs.
	state.inventoryOwner = 0;
	const bool longBranch = state.gameplayState == Chapter3::kStateMachineRoomLong;
	if (longBranch)
		runLongBranch();
	else
		runShortBranch();
	// Escape still leads on; a quit or a game loaded meanwhile writes nothing.
	if (!hostWantsToLeave())
		state.gameplayState =
		    longBranch ? Chapter3::kState3070AfterLongBranch : Chapter3::kState3070AfterShortBranch;
	stopAudio();
	return true;
}

void Scene3110::runLongBranch() {
	// The ambience sample is swapped between parts of the long branch; the layer player joins only
	// for the machine room parts.
	_ambiencePlayer.playSampleLooping(15, 75);
	runExteriorLightningSequence();
	_ambiencePlayer.stop();
	_ambiencePlayer.playSampleLooping(17, 75);
	_layerPlayer.playSampleLooping(18, 75);
	runMachineRoomSequence();
	runMonsterTableElectricSequence();
	// The electric loop goes on into the storm until a thunderclap replaces it.
	_ambiencePlayer.stop();
	_layerPlayer.stop();
	_ambiencePlayer.playSampleLooping(15, 75);
	runExteriorStormReturnSequence();
	_ambiencePlayer.stop();
	_ambiencePlayer.playSampleLooping(17, 75);
	_layerPlayer.playSampleLooping(18, 75);
	runBlackFlashSequence();
	runCloseupFlashSequence();
	runMonsterTableFinalSequence();
	stopAudio();
}

void Scene3110::runShortBranch() {
	const Common::Array<AnimationFrameEvent> none;
	// If the first sequence fails to load, it is skipped and the second still plays. Each sequence
	// runs 80 frames at 75 ms, about 6 seconds.
	if (loadSequence(22, 23, kPresentationPaletteBytes, {24})) {
		showPicture();
		playSpriteSequence(kShortBranchTrackA, ARRAYSIZE(kShortBranchTrackA), none, kShortBranchFrames);
	}
	// This palette is 360 bytes, 120 entries; loadPalette leaves the rest black.
	if (!loadSequence(19, 20, 360, {21}))
		return;
	showPicture();
	playSpriteSequence(kShortBranchTrackB, ARRAYSIZE(kShortBranchTrackB), none, kShortBranchFrames);
}

void Scene3110::forgetLoadedData() {
	// Emptied chunks are loaded again by the next cacheChunks call that names them.
	for (Common::Array<byte> &chunk : _chunkCache)
		chunk.clear();
	_savedExteriorPalette.clear();
	_pulseActive = false;
	_pulseLevel = 0;
	_stopRequested = false;
	_stepAdvanceRequested = false;
}

// --- Loading -------------------------------------------------------------------------------------

bool Scene3110::loadPicture(uint32 chunk) {
	return _resources.loadFixedChunk(kPictureDestination, chunk, _pictureBuffer, kPresentationBufferBytes);
}

bool Scene3110::loadPalette(uint32 chunk, uint32 size) {
	// The read clears all 768 bytes first: entries past a short palette stay black.
	_palette.resize(kPresentationPaletteBytes);
	return _resources.loadFixedChunk(kPaletteDestination, chunk, _palette, size);
}

bool Scene3110::cacheChunks(std::initializer_list<uint32> chunks) {
	for (uint32 chunk : chunks) {
		// Stops at the first chunk that is out of range or fails to load; chunks loaded before it
		// stay cached.
		if (chunk >= kChunkCacheSize)
			return false;
		// A chunk already in the cache is not read again.
		if (_chunkCache[chunk].empty() && !loadVariableChunk(chunk, _chunkCache[chunk]))
			return false;
	}
	return true;
}

bool Scene3110::loadSequence(uint32 picture, uint32 palette, uint32 paletteSize,
                             std::initializer_list<uint32> strips) {
	// Short-circuits, so the palette and strips are not loaded when the picture fails.
	return loadPicture(picture) && loadPalette(palette, paletteSize) && cacheChunks(strips);
}

void Scene3110::showPicture() {
	// Copies the smaller of the two buffer sizes, so differing sizes cannot overrun either buffer.
	memcpy(_sceneBuffer.data(), _pictureBuffer.data(), MIN(_sceneBuffer.byteSize, _pictureBuffer.byteSize));
}

void Scene3110::drawStrip(uint32 chunk, uint32 images, uint32 image) {
	// The chunk index wraps modulo the cache size; strips are drawn at 0,0 on the scene buffer.
	drawStripSpriteFrame(_chunkCache[chunk % kChunkCacheSize], 0, 0, (uint16)images, (uint16)image,
	                     _sceneBuffer.surface.rawSurface(), 0);
}

// --- Sprite sequences ----------------------------------------------------------------------------

uint32 Scene3110::trackImage(const SpriteTrack &track, uint32 frame) {
	if (track.frameCount == 0)
		return 0;
	// Before its start frame a track shows its first table entry; with startFrame 30, frame 10
	// gives table[0].
	if (frame < track.startFrame)
		return track.frameTable ? track.frameTable[0] : 0;
	uint32 step = frame - track.startFrame;
	// With startFrame 30 and frameCount 14, frame 35 gives step 5; frame 60 gives 13 when holding
	// the last frame, or 30 % 14 = 2 when looping.
	step = track.holdLast ? MIN(step, track.frameCount - 1) : step % track.frameCount;
	return track.frameTable ? track.frameTable[step] : step;
}

void Scene3110::drawSpriteSequenceFrame(uint8 frame, const SpriteTrack *tracks, uint32 count) {
	showPicture();
	for (uint32 i = 0; i < count; i++)
		drawStrip(tracks[i].chunk, tracks[i].stripFrameCount, trackImage(tracks[i], frame));
}

void Scene3110::presentAnimationFrame() {
	// With no sprite sequence active, the base presentation is used.
	if (!_activeTracks) {
		PresentationScene::presentAnimationFrame();
		return;
	}
	drawSpriteSequenceFrame(_sequenceFrame, _activeTracks, _activeTrackCount);
	presentFrame(0, _sequenceXOffset);
}

void Scene3110::handleAnimationFrameEvent(const AnimationFrameEvent &event, uint32 frame) {
	switch (event.kind) {
	case AnimationFrameEvent::kPlaySample:
	case AnimationFrameEvent::kPlaySampleLooping: {
		SoundBank0Player *player = nullptr;
		// Player 0xFF and 0 both route to the ambience player; numbers other than 0, 1, 2 and 0xFF
		// drop the sample.
		if (event.soundPlayer == 0xFF || event.soundPlayer == 0)
			player = &_ambiencePlayer;
		else if (event.soundPlayer == 1)
			player = &_layerPlayer;
		else if (event.soundPlayer == 2)
			player = &_accentPlayer;
		if (!player)
			break;
		if (event.kind == AnimationFrameEvent::kPlaySample)
			player->playSample(event.sampleId, event.volume, false);
		else
			player->playSampleLooping(event.sampleId, event.volume);
		break;
	}
	case AnimationFrameEvent::kHook:
		handleAnimationFrameHook(event.hookId, frame);
		break;
	default:
		break;
	}
}

void Scene3110::playSpriteSequence(const SpriteTrack *tracks, uint32 count,
                                   const Common::Array<AnimationFrameEvent> &events, uint32 frames) {
	_activeTracks = tracks;
	_activeTrackCount = count;
	_sequenceXOffset = 0;
	// The frame counter is a byte, so a sequence runs at most 256 frames whatever `frames` says.
	for (uint32 i = 0; i < frames && i <= 255; i++) {
		// The stop check comes before the events too, so a stop fires no sound for the frame that
		// would follow.
		if (animationPlaybackShouldStop())
			break;
		_sequenceFrame = (uint8)i;
		for (const AnimationFrameEvent &event : events)
			if (event.firesAt(i))
				handleAnimationFrameEvent(event, i);
		presentAnimationFrame();
		if (animationPlaybackShouldStop() || waitForAnimationFrame(kFrameMillis, true))
			break;
	}
	// Clearing the tracks sends presentAnimationFrame back to the base behaviour.
	_activeTracks = nullptr;
	_activeTrackCount = 0;
}

// --- Palette effects and the generator ----------------------------------------------------------------

uint32 Scene3110::nextRandom() {
	// The well-known rand() example constants; the state wraps modulo 2^32 through the uint32
	// type, and callers read bits 16 to 30, as rand() does.
	_randomState = _randomState * 1103515245u + 12345u;
	return _randomState;
}

void Scene3110::darkenExteriorPaletteRange(const Common::Array<byte> &reference, uint32 firstEntry,
                                           uint32 lastEntry, uint32 threshold, bool clampLow) {
	// The range ends at the smallest of the requested entry end, the reference size and the
	// palette size.
	const uint32 end = MIN<uint32>(MIN<uint32>((lastEntry + 1) * 3, reference.size()), _palette.size());
	for (uint32 i = firstEntry * 3; i < end; i++) {
		// Only components whose reference value is at least the threshold fade; with threshold 10
		// and reference 12, a palette value of 5 becomes 4.
		if (reference[i] < threshold)
			continue;
		byte &value = _palette[i];
		// With clampLow, values 1 and 2 drop straight to 0 rather than by one.
		if (clampLow && value <= 2)
			value = 0;
		else if (value > 0)
			value--;
	}
}

void Scene3110::processMemoryPalettePulseStep() {
	if (_palette.size() < kPresentationPaletteBytes || _pulseBasePalette.size() < kPresentationPaletteBytes)
		return;
	if (!_pulseActive) {
		// An idle pulse starts on roughly one call in 100 and snapshots the palette it will later
		// restore.
		if (((nextRandom() >> 16) & 32767) % 100 == 0) {
			_pulseLevel = 0;
			_pulseActive = true;
			_pulseBasePalette = _palette;
		}
		return;
	}
	// After four net darkening steps, everything but the cycle entries is restored from the
	// snapshot and the pulse ends.
	if (_pulseLevel >= 4) {
		// Entries 144 to 159 belong to the colour cycle.
		memcpy(&_palette[0], &_pulseBasePalette[0], 144 * 3);
		memcpy(&_palette[160 * 3], &_pulseBasePalette[160 * 3], 96 * 3);
		_pulseLevel = 0;
		_pulseActive = false;
		return;
	}
	const bool darken = (nextRandom() >> 16) & 1;
	// At level 0 a brightening draw does nothing, so the level never goes below 0.
	if (!darken && _pulseLevel == 0)
		return;
	// Entries 0, 143, 144 to 159 and 255 are not stepped.
	for (const auto &[first, last] : {std::pair<uint32, uint32>(1, 142), {160, 254}}) {
		for (uint32 entry = first; entry <= last; entry++) {
			byte *rgb = &_palette[entry * 3];
			// An entry changes only when all three components can move, so its hue is kept while
			// it fades toward black or toward 63.
			if (darken && rgb[0] > 0 && rgb[1] > 0 && rgb[2] > 0)
				for (int c = 0; c < 3; c++)
					rgb[c]--;
			else if (!darken && rgb[0] < 63 && rgb[1] < 63 && rgb[2] < 63)
				for (int c = 0; c < 3; c++)
					rgb[c]++;
		}
	}
	// The level counts net darkening: darken, darken, brighten gives 1, and the pulse ends once it
	// reaches 4.
	_pulseLevel = darken ? _pulseLevel + 1 : _pulseLevel - 1;
}

} // namespace Velmora
