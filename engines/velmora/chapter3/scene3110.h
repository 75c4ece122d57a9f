#ifndef VELMORA_CHAPTER3_SCENE3110_H
#define VELMORA_CHAPTER3_SCENE3110_H

#include "common/array.h"

#include "scenes/presentation_scene.h"
#include "sound/audio_players.h"

namespace Velmora {

/**
 * The cut-scene of the creature's revival. State 3110 plays the long branch
 * (the storm, the machine room, the monster table, two flashes) and returns
 * to the laboratory with 3071; any other state plays the short branch (two
 * sprite animations over still pictures) and returns with 3072.
 */
class Scene3110 : public PresentationScene {
public:
	static const uint32 kChunkCacheSize = 40;
	static const uint32 kMachineSprites = 6;

	/** One animated strip of a sprite sequence. */
	struct SpriteTrack {
		uint32 chunk;
		uint32 stripFrameCount;
		const uint8 *frameTable; ///< the image of each step; null: the step itself
		uint32 frameCount;       ///< steps (the table's length, or the cycle)
		uint32 startFrame;       ///< the sequence frame the track starts to move at
		bool holdLast;           ///< the last image stays; otherwise the steps repeat
	};

	/** The machine room's animation state; sprite 5's image counts the initial phase's steps. */
	struct MachineRoomState {
		uint8 spriteFrames[kMachineSprites] = {};
		uint32 spriteTimers[kMachineSprites - 1] = {}; ///< sprites 1 to 5
		uint32 stepTimer = 0;
		uint32 cycleTimer = 0;
		uint32 pulseTimer = 0;
		uint32 finalSteps = 0;
	};

	explicit Scene3110(VelmoraEngine *engine);
	~Scene3110() override;

	/** The whole cut-scene; false only when its archive cannot be opened. */
	bool play();
	void runLongBranch();
	void runShortBranch();

	void runExteriorLightningSequence();
	void runExteriorStormReturnSequence();
	void runMachineRoomSequence();
	void runMachineRoomInitialPhase(MachineRoomState &state);
	void runMachineRoomFinalPhase(MachineRoomState &state);
	void runMonsterTableElectricSequence();
	void runMonsterTableFinalSequence();
	void runBlackFlashSequence();
	void runCloseupFlashSequence();

	void presentAnimationFrame() override;
	void handleAnimationFrameEvent(const AnimationFrameEvent &event, uint32 frame) override;
	void stopAudio() override;

	void drawSpriteSequenceFrame(uint8 frame, const SpriteTrack *tracks, uint32 count);
	void composeMachineRoomFrame(const MachineRoomState &state, bool withSprite5);
	void darkenExteriorPaletteRange(const Common::Array<byte> &reference, uint32 firstEntry, uint32 lastEntry,
	                                uint32 threshold, bool clampLow);
	void processMemoryPalettePulseStep();
	/** One machine-room tick of `ms`: colour cycle, pulse and sprites 1 to 4. */
	void advanceMachineRoom(MachineRoomState &state, uint32 ms);
	/** The image a track shows at sequence frame `frame`. */
	static uint32 trackImage(const SpriteTrack &track, uint32 frame);
	/** The next value of the scene's generator. */
	uint32 nextRandom();

	/** Forgets the strips and the exterior palette read so far, as a new scene would. */
	void forgetLoadedData();
	void setRandomState(uint32 state) { _randomState = state; }
	uint32 randomState() const { return _randomState; }
	uint8 pulseLevel() const { return _pulseLevel; }
	bool pulseActive() const { return _pulseActive; }
	const Common::Array<byte> &savedExteriorPalette() const { return _savedExteriorPalette; }
	Common::Array<byte> &pulseBasePalette() { return _pulseBasePalette; }
	IndexedSurfaceBuffer &pictureBuffer() { return _pictureBuffer; }
	const Common::Array<byte> &cachedChunk(uint32 chunk) const { return _chunkCache[chunk % kChunkCacheSize]; }
	SoundBank0Player &ambiencePlayer() { return _ambiencePlayer; }
	SoundBank0Player &layerPlayer() { return _layerPlayer; }
	SoundBank0Player &accentPlayer() { return _accentPlayer; }

private:
	bool loadPicture(uint32 chunk);
	bool loadPalette(uint32 chunk, uint32 size);
	/** Makes sure each chunk is held in the cache; false at the first that cannot be read. */
	bool cacheChunks(std::initializer_list<uint32> chunks);
	/** Picture, palette and strips of a sequence; false when any is missing. */
	bool loadSequence(uint32 picture, uint32 palette, uint32 paletteSize, std::initializer_list<uint32> strips);
	void showPicture();
	void drawStrip(uint32 chunk, uint32 images, uint32 image);
	void drawExterior(uint8 lightningImage, uint8 cloudImage);
	/** Plays `frames` frames of the tracks, one per 75 ms, firing `events` at their frames. */
	void playSpriteSequence(const SpriteTrack *tracks, uint32 count, const Common::Array<AnimationFrameEvent> &events,
	                        uint32 frames);
	bool stopping() const { return _stopRequested || hostWantsToLeave(); }

	Common::Array<byte> _savedExteriorPalette;
	Common::Array<byte> _pulseBasePalette;
	IndexedSurfaceBuffer _pictureBuffer;
	Common::Array<byte> _chunkCache[kChunkCacheSize];
	SoundBank0Player _ambiencePlayer;
	SoundBank0Player _layerPlayer;
	SoundBank0Player _accentPlayer;
	const SpriteTrack *_activeTracks = nullptr;
	uint32 _activeTrackCount = 0;
	uint16 _sequenceXOffset = 0;
	uint8 _sequenceFrame = 0;
	uint32 _randomState = 0;
	uint8 _pulseLevel = 0;
	bool _pulseActive = false;
};

} // namespace Velmora

#endif
