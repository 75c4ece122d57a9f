#ifndef VELMORA_SCENES_CHAPTER_INTRO_SCENE_H
#define VELMORA_SCENES_CHAPTER_INTRO_SCENE_H

#include "scenes/presentation_scene.h"
#include "sound/audio_players.h"

namespace Velmora {

/**
 * The base of the chapter title cards. play() runs a fixed outline: set up
 * the chapter's part of the gameplay state, load the card (chunk 0 the
 * 1024 x 480 picture, chunk 1 the palette, then a range of arena chunks),
 * start the chapter's music cue, fade in, run the card's own presentation,
 * fade out, stop the music and hand the main flow the card's next state.
 * Escape cuts the card short, yet the next state is still written; only a
 * quit ends it without one.
 */
class ChapterIntroScene : public PresentationScene {
public:
	ChapterIntroScene(VelmoraEngine *engine, const char *sceneName);
	~ChapterIntroScene() override;

	/** False only when the card's resources cannot be loaded. */
	bool play();

	void stopAudio() override;
	uint32 presentXOffset() const override { return sceneViewportXOffset(); }

	virtual const char *resourceArchiveName() const = 0;
	virtual const char *musicArchiveName() const = 0;
	virtual uint16 musicCueId() const = 0;
	virtual uint16 nextState() const = 0;
	/** The chapter whose sound banks the rooms after the card use. */
	virtual uint8 activeAudioChapterIndex() const = 0;
	virtual uint32 sceneArenaFirstChunk() const = 0;
	/** Chunks 0 to this one must exist. */
	virtual uint32 sceneArenaLastChunk() const = 0;
	virtual uint32 sceneViewportXOffset() const { return 0; }
	/**
	 * The first character's tile table, the starting inventory when it has
	 * not been given yet, and the card's chapter, owner and music cue.
	 */
	virtual void initializeChapterState();
	/** Runs once the fade target palette is loaded. */
	virtual void adjustPaletteAfterLoad() {}
	/** Draws (and may present) the first frame, still black, before the fade-in. */
	virtual void drawInitialFrame() {}
	virtual void runPresentation() = 0;

	bool load();
	/** 22 steps 20 ms apart; every component reaches its target on the last. */
	void fadeInPalette();
	/** 22 steps 20 ms apart down to black. */
	void fadeOutPalette();
	/** Turns entries first..last by one place (last becomes first) and uploads them at once. */
	void rotatePaletteRange(uint32 firstEntry, uint32 lastEntry);
	/** One frame of the delta clip held in arena slot `chunk`, over the scene buffer. */
	void drawClipFrameDelta(uint32 chunk, uint32 frameCount, uint8 frameIndex);

	MusicPlayer &music() { return _music; }
	const Common::Array<byte> &fadeTargetPalette() const { return _fadeTargetPalette; }

protected:
	/** Writes the chapter, owner and music cue of the card into the gameplay state. */
	void writeChapterFields();
	/**
	 * Whether the archive's palette chunk held all 768 bytes. The loader pads a
	 * shorter one with black, so the target palette's size does not tell.
	 */
	bool loadedPaletteIsFull() const;

	MusicPlayer _music;
	Common::Array<byte> _fadeTargetPalette;
	IndexedSurfaceBuffer _baseFrame;
};

} // namespace Velmora

#endif
