#ifndef VELMORA_SCENES_PRESENTATION_SCENE_H
#define VELMORA_SCENES_PRESENTATION_SCENE_H

#include "common/array.h"
#include "common/str.h"
#include "common/types.h"
#include "graphics/managed_surface.h"

#include <algorithm>

#include "indexed_buffer.h"
#include "palette.h"
#include "resource_arena.h"
#include "rooms/scene_layers.h"
#include "speech_overlay.h"
#include "stage_text.h"

namespace Velmora {

class VelmoraEngine;

/** Bytes of a full 1024 x 480 scene buffer. */
static const uint32 kPresentationBufferBytes = kIndexedBufferWidth * kPresentHeight;
static const uint32 kPresentationPaletteBytes = 768;

/**
 * The base of every non-interactive scene of the first game: title cards,
 * the intro chain, cut-scenes and end cards. A scene composes its frames in
 * an 8-bit buffer 1024 pixels wide, shows a 640 x 480 window of it with the
 * working 6-bit palette and one subtitle, and paces itself with interruptible
 * waits and fixed-rate loops that count the time they slept, not the clock.
 *
 * Input: quit and return-to-launcher end everything; with skipping allowed,
 * Escape ends the whole scene (and stops its audio), while Return, keypad
 * Enter and Space (not auto-repeated) skip the current step only.
 *
 * Scenes are built on the stack of their runner and add their own play(),
 * which returns false only when a resource is missing or broken.
 */
class PresentationScene : public SceneAnimationPlayerDelegate {
public:
	/** Selects the open-ended form of TimedPresentationLoop. */
	enum DurationMode { kOpenEnded };

	/**
	 * A fixed-rate frame loop: while beginFrame() is true the caller draws
	 * and presents one frame, then calls finishFrame(), which sleeps the
	 * frame's length. The bounded form shortens its last frame to the time
	 * left, so a total T with frames F runs ceil(T / F) frames.
	 */
	class TimedPresentationLoop {
	public:
		TimedPresentationLoop(PresentationScene &scene, uint32 totalMillis, uint32 frameMillis, bool skippable);
		TimedPresentationLoop(PresentationScene &scene, DurationMode mode, uint32 frameMillis, bool skippable);

		/** False once the time is up, the scene stopped, the host quits or an event interrupts. */
		bool beginFrame();
		/** Sleeps the current frame's length and returns it. */
		uint32 finishFrame();

		uint32 elapsedMillis() const { return _elapsedMillis; }

	private:
		PresentationScene &_scene;
		uint32 _totalMillis;
		uint32 _frameMillis;
		uint32 _elapsedMillis;
		uint32 _currentFrameMillis;
		bool _skippable;
		bool _bounded;
	};

	PresentationScene(VelmoraEngine *engine, const char *sceneName, uint32 sceneBufferBytes, uint32 savedFrameBytes);
	~PresentationScene() override;
	PresentationScene(const PresentationScene &) = delete;
	PresentationScene &operator=(const PresentationScene &) = delete;

	// SceneAnimationPlayerDelegate
	bool animationPlaybackShouldStop() const override;
	void presentAnimationFrame() override;
	bool waitForAnimationFrame(uint32 ms, bool skippable) override;

	/** Stops the scene's own audio; called by Escape and quit. */
	virtual void stopAudio() {}
	/** Draws the subtitle over the screen window; scenes add their own overlays. */
	virtual void drawFrameOverlays();
	virtual uint32 presentRowOffset() const { return 0; }
	virtual uint32 presentXOffset() const { return 0; }
	virtual int subtitleViewportYOffset() const { return 0; }
	/** Drains the host's events by the rules above; true when one interrupts. */
	virtual bool pollEvents(bool skippable);

	// Frames and time.
	void presentFrame(uint32 row, uint32 x);
	void presentFrame() { presentFrame(presentRowOffset(), presentXOffset()); }
	/** Sleeps `ms` in slices of at most 10 ms; true when quit, Escape or a step key ended it. */
	bool delay(uint32 ms, bool skippable);
	/** True once for a pending step-advance key, clearing it. */
	bool consumeStepAdvanceRequest();

	// Transitions (presentation_transitions.cpp).
	void revealSavedFramebufferBand(uint32 inset, uint8 thickness, uint32 xOffset);
	void clearSceneFramebufferBand(uint32 inset, uint8 thickness);
	void clearSceneFramebufferRun(int row, int x, int count);
	/** Closes the picture to black from the edges inwards; true when ended by Escape or quit. */
	bool clearSceneFramebufferWithCurtain(uint8 thickness);
	/** Opens the saved frame from the centre outwards; true when ended by Escape or quit. */
	bool revealSavedFramebufferWithCurtain(uint8 thickness);

	// Subtitles.
	bool showAnchoredSubtitle(const Common::String &text, uint8 colour, int anchorX, int anchorY,
	                          SpeechOverlayWrapStyle style);
	bool showAnchoredSubtitle(SpeechOverlay &overlay, const Common::String &text, uint8 colour, int anchorX,
	                          int anchorY, SpeechOverlayWrapStyle style);
	void showPositionedSubtitle(const Common::String &text, uint8 colour, int centreX, int topY,
	                            SpeechOverlayWrapStyle style);
	void clearSubtitle() { clearSubtitle(_subtitle); }
	static void clearSubtitle(SpeechOverlay &overlay);

	/**
	 * For level 1 to 63: every working component whose value in `reference`
	 * is at least the level drops by one, then a present and a 10-ms wait;
	 * ends early on a stop, a quit or an interrupted wait.
	 */
	void fadeOutByLevels(const Common::Array<byte> &reference);
	/**
	 * From black: for level 63 down to 1, every component whose target is at
	 * least the level rises by one toward it, then a present and a 10-ms wait;
	 * the target is shown whole at the end. A stop or quit jumps to the end,
	 * an interrupted wait returns with the palette part-way.
	 */
	void fadeInByLevels(const Common::Array<byte> &target);
	/**
	 * How long a spoken line lasts: the started sample's length, at least
	 * 750 ms, when `sampleStarted`; else 1,100 ms a wrapped subtitle line, at
	 * least 1,200 ms.
	 */
	uint32 spokenLineMillis(bool sampleStarted, uint32 sampleMillis) const;

	/** Where and in which colour a spoken line's subtitle is shown. */
	struct SpeechTextStyle {
		int16 anchorX, anchorY;
		uint8 colour;
		uint8 red, green, blue;
		bool setsPaletteColour;
	};
	/**
	 * Shows line `line` of a stage cue anchored by `style` (edge-scaled wrap);
	 * when it is shown and the style sets its colour, the colour is written into
	 * the working palette. An empty text record shows nothing.
	 */
	void showCueLine(const SceneTextStore &texts, const SceneSpeechCue &cue, uint32 line, const SpeechTextStyle &style);

	// Layers.
	void drawLayerStack(SceneAnimationStratum stratum);
	void drawResourceSpriteLayer(const ResourceSpriteLayer &layer);

	bool stopRequested() const { return _stopRequested; }
	bool stepAdvanceRequested() const { return _stepAdvanceRequested; }
	/** Whether the host quits or a loaded game asked the running scene to leave. */
	bool hostWantsToLeave() const;
	const char *sceneName() const { return _sceneName; }
	Common::Array<byte> &palette() { return _palette; }
	IndexedSurfaceBuffer &sceneBuffer() { return _sceneBuffer; }
	IndexedSurfaceBuffer &savedFramebuffer() { return _savedFramebuffer; }
	const SpeechOverlay &subtitle() const { return _subtitle; }
	SceneResources &resources() { return _resources; }

protected:
	/** Opens the scene's chunk archive ("RESOURCE.I00"); later resource calls read it. */
	bool openArchive(const char *archiveName);
	const char *archiveName() const { return _archiveName.c_str(); }
	bool hasChunk(uint32 chunk) const;
	bool validateChunkRange(uint32 first, uint32 last) const;

	bool loadFixedChunk(uint32 chunk, Common::Array<byte> &dest, uint32 size);
	bool loadFixedChunk(uint32 chunk, IndexedSurfaceBuffer &dest, uint32 size);
	bool loadVariableChunk(uint32 chunk, Common::Array<byte> &dest);
	bool loadChunkTo(uint32 chunk, Common::Array<byte> &dest, uint32 offset);
	bool loadArenaChunk(uint32 chunk);
	bool loadArenaChunk(uint32 chunk, uint32 slot);
	bool loadArenaChunkAlias(uint32 branchChunk, uint32 aliasChunk, uint32 slot);
	/** Sizes the arena for chunks first..last and loads each into the slot of its number. */
	bool loadArenaChunkRange(uint32 first, uint32 last);

	/** Calls `visit(row, x, count)` for every run of the band (inset, thickness, x offset). */
	template<class Visit>
	static void forEachBandRun(uint32 inset, uint8 thickness, uint32 xOffset, Visit visit);

	VelmoraEngine *_engine;
	const char *_sceneName;
	Common::String _archiveName;
	SceneResources _resources;
	SceneLayerStack _layers;
	SceneAnimationPlayer _animationPlayer;
	Common::Array<byte> _palette;
	IndexedSurfaceBuffer _sceneBuffer;
	IndexedSurfaceBuffer _savedFramebuffer;
	Graphics::ManagedSurface _screen;
	Palette6Bit _hostPalette;
	SpeechOverlay _subtitle;
	bool _stopRequested;
	bool _stepAdvanceRequested;

private:
	bool curtain(uint8 thickness, bool opening);
};

// A band is a rectangular ring of the 640 x 480 window: its outer edge lies
// `inset` pixels inside the top, bottom and left edges, it is `thickness`
// pixels thick, and it spans (320 - inset) x 2 columns from inset + xOffset.
template<class Visit>
void PresentationScene::forEachBandRun(uint32 inset, uint8 thickness, uint32 xOffset, Visit visit) {
	const int kRows = (int)kPresentHeight;
	const int kHalfWidth = (int)kPresentWidth / 2;
	const int i = (int)std::min<uint32>(inset, kHalfWidth);
	const int t = thickness;
	const int width = (kHalfWidth - i) * 2;
	if (width <= 0)
		return;
	const int x0 = i + (int)std::min<uint32>(xOffset, kIndexedBufferWidth);
	for (int row = i; row < i + t; row++)
		visit(row, x0, width);
	for (int row = kRows - i - t; row <= kRows - 1 - i; row++)
		visit(row, x0, width);
	for (int row = i + t; row <= kRows - 1 - i - t; row++) {
		visit(row, x0, t);
		visit(row, x0 + width - t, t);
	}
}

} // namespace Velmora

#endif
