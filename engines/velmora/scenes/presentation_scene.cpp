/*
 * Base for presentation scenes. It owns a 6-bit palette, an indexed scene buffer, a saved
 * framebuffer, a CLUT8 screen, a subtitle overlay and the scene's resources, and it acts as the
 * animation player's delegate. Waits go through delay, which sleeps in short slices while
 * pollEvents turns quit, Escape and step keys into flags. _stopRequested stays set once Escape is
 * seen; the step flag is reset on every poll. presentFrame uploads the palette, copies the scene
 * buffer to the screen, draws overlays and hands the result to the host. Resource loaders forward
 * to _resources and add the scene name.
 */
#include "scenes/presentation_scene.h"

#include "backend/system.h"
#include "common/debug.h"
#include "common/events.h"
#include "graphics/pixelformat.h"

#include "chunk_image.h"
#include "font.h"
#include "velmora.h"

#include <algorithm>

namespace Velmora {

namespace {

// Length of one sleep inside delay, and the delay between steps of both palette fades.
const uint32 kWaitSliceMillis = 10;

// Return, keypad Enter and Space each advance one step.
bool isStepKey(Common::KeyCode key) {
	return key == Common::KEYCODE_RETURN || key == Common::KEYCODE_KP_ENTER || key == Common::KEYCODE_SPACE;
}

} // namespace

// --- Construction ----------------------------------------------------------------

PresentationScene::PresentationScene(VelmoraEngine *engine, const char *sceneName, uint32 sceneBufferBytes,
                                     uint32 savedFrameBytes)
    : _engine(engine), _sceneName(sceneName), _animationPlayer(this), _stopRequested(false),
      _stepAdvanceRequested(false) {
	// The palette starts with every entry zero until a scene fills it.
	_palette.resize(kPresentationPaletteBytes, 0);
	_sceneBuffer.resize(sceneBufferBytes);
	_savedFramebuffer.resize(savedFrameBytes);
	_screen.create((uint16)kPresentWidth, (uint16)kPresentHeight, Graphics::PixelFormat::createFormatCLUT8());
	_sceneBuffer.clear(0);
	_savedFramebuffer.clear(0);
}

PresentationScene::~PresentationScene() {
	// The archive is closed when the scene is destroyed.
	_resources.archive.close();
}

// --- Delegate ---------------------------------------------------------------------

bool PresentationScene::hostWantsToLeave() const {
	return _engine->shouldLeaveCurrentFlow();
}

// The animation player stops on Escape or whenever the host asks to leave the current flow.
bool PresentationScene::animationPlaybackShouldStop() const {
	return _stopRequested || hostWantsToLeave();
}

void PresentationScene::presentAnimationFrame() {
	presentFrame();
}

bool PresentationScene::waitForAnimationFrame(uint32 ms, bool skippable) {
	return delay(ms, skippable);
}

void PresentationScene::drawFrameOverlays() {
	VelmoraFont *font = _engine->font();
	// Subtitles are drawn only while visible and only when a font has been loaded.
	if (_subtitle.visible && font && font->isLoaded())
		drawSpeechOverlayText(_subtitle, font, _screen.rawSurface(), 0, subtitleViewportYOffset());
}

// --- Events and time ----------------------------------------------------------------

bool PresentationScene::pollEvents(bool skippable) {
	// Cleared on each poll, so only a step key seen during this poll counts.
	_stepAdvanceRequested = false;
	Common::EventManager *events = g_system->getEventManager();
	Common::Event event;
	while (events->pollEvent(event)) {
		// Both quit and return-to-launcher quit the game, stop audio and end the current wait.
		if (event.type == Common::EVENT_QUIT || event.type == Common::EVENT_RETURN_TO_LAUNCHER) {
			_engine->quitGame();
			stopAudio();
			return true;
		}
		// Non-skippable waits still drain events but ignore every key.
		if (!skippable || event.type != Common::EVENT_KEYDOWN)
			continue;
		// Escape sets a stop flag that nothing in this class clears, so later waits and loops end
		// at once.
		if (event.kbd.keycode == Common::KEYCODE_ESCAPE) {
			_stopRequested = true;
			stopAudio();
			return true;
		}
		// Key repeats are ignored, so holding a key advances only one step.
		if (!event.kbdRepeat && isStepKey(event.kbd.keycode)) {
			_stepAdvanceRequested = true;
			return true;
		}
	}
	return false;
}

// Returns true when the wait ended early because of a step key, a stop request or the host
// leaving. For example, ms = 25 sleeps in slices of 10, 10 and 5.
bool PresentationScene::delay(uint32 ms, bool skippable) {
	// A zero wait, or a scene that has already stopped, skips the sleep but still reports the
	// current state.
	if (ms != 0 && !_stopRequested) {
		uint32 waited = 0;
		while (!hostWantsToLeave() && !pollEvents(skippable)) {
			const uint32 slice = std::min(ms - waited, kWaitSliceMillis);
			g_system->delayMillis(slice);
			waited += slice;
			if (waited >= ms || _stopRequested)
				break;
		}
	}
	// The step flag is consumed here, so a later consumeStepAdvanceRequest does not report it
	// again.
	if (_stepAdvanceRequested) {
		_stepAdvanceRequested = false;
		return true;
	}
	return _stopRequested || hostWantsToLeave();
}

bool PresentationScene::consumeStepAdvanceRequest() {
	if (!_stepAdvanceRequested)
		return false;
	_stepAdvanceRequested = false;
	return true;
}

// A frame length of 0 becomes 1, so a bounded loop always advances towards its total.
PresentationScene::TimedPresentationLoop::TimedPresentationLoop(PresentationScene &scene, uint32 totalMillis,
                                                                uint32 frameMillis, bool skippable)
    : _scene(scene), _totalMillis(totalMillis), _frameMillis(frameMillis ? frameMillis : 1), _elapsedMillis(0),
      _currentFrameMillis(0), _skippable(skippable), _bounded(true) {}

// Unbounded form: runs until a stop request, the host leaving or a handled event.
PresentationScene::TimedPresentationLoop::TimedPresentationLoop(PresentationScene &scene, DurationMode,
                                                                uint32 frameMillis, bool skippable)
    : _scene(scene), _totalMillis(0), _frameMillis(frameMillis ? frameMillis : 1), _elapsedMillis(0),
      _currentFrameMillis(0), _skippable(skippable), _bounded(false) {}

// Call this before each frame and finishFrame after it; a false result means the loop is over.
bool PresentationScene::TimedPresentationLoop::beginFrame() {
	if (_bounded && _elapsedMillis >= _totalMillis)
		return false;
	if (_scene._stopRequested || _scene.hostWantsToLeave() || _scene.pollEvents(_skippable))
		return false;
	// The last bounded frame is trimmed. For example, a total of 100 with frames of 30 gives 30,
	// 30, 30 and then 10.
	_currentFrameMillis = _bounded ? std::min(_frameMillis, _totalMillis - _elapsedMillis) : _frameMillis;
	return true;
}

uint32 PresentationScene::TimedPresentationLoop::finishFrame() {
	g_system->delayMillis(_currentFrameMillis);
	if (_bounded)
		_elapsedMillis += _currentFrameMillis;
	return _currentFrameMillis;
}

// --- Presenting ------------------------------------------------------------------------

void PresentationScene::presentFrame(uint32 row, uint32 x) {
	// The palette is uploaded on every present, so changes to _palette appear on the next frame.
	_hostPalette.uploadFrom6Bit(_palette);
	// With an empty scene buffer, a default surface is passed as the source instead.
	if (_sceneBuffer.empty()) {
		Graphics::Surface none;
		copyIndexedWindow(none, _screen, x, row);
	} else {
		copyIndexedWindow(_sceneBuffer.surface.rawSurface(), _screen, x, row);
	}
	drawFrameOverlays();
	g_system->copyRectToScreen(_screen.getPixels(), _screen.pitch, 0, 0, _screen.w, _screen.h);
	g_system->updateScreen();
}

// --- Subtitles ------------------------------------------------------------------------------

bool PresentationScene::showAnchoredSubtitle(const Common::String &text, uint8 colour, int anchorX, int anchorY,
                                             SpeechOverlayWrapStyle style) {
	return showAnchoredSubtitle(_subtitle, text, colour, anchorX, anchorY, style);
}

// The overlay is cleared first, so a false result leaves nothing shown.
bool PresentationScene::showAnchoredSubtitle(SpeechOverlay &overlay, const Common::String &text, uint8 colour,
                                             int anchorX, int anchorY, SpeechOverlayWrapStyle style) {
	clearSubtitle(overlay);
	VelmoraFont *font = _engine->font();
	if (!_engine->subtitlesEnabled() || text.empty() || !font || !font->isLoaded())
		return false;
	overlay.colour = colour;
	overlay.centreX = (uint16)CLIP(anchorX, 0, 0xFFFF);
	overlay.top = 0;
	wrapSpeechOverlayText(text, anchorX, overlay.lines, style);
	overlay.visible = !overlay.lines.empty();
	// The anchor form lays out the lines around anchorX and anchorY, while showPositionedSubtitle
	// only sets centreX and top.
	layoutSpeechOverlay(overlay, font, anchorX, anchorY, 0);
	return true;
}

void PresentationScene::showPositionedSubtitle(const Common::String &text, uint8 colour, int centreX, int topY,
                                               SpeechOverlayWrapStyle style) {
	clearSubtitle(_subtitle);
	VelmoraFont *font = _engine->font();
	if (!_engine->subtitlesEnabled() || text.empty() || !font || !font->isLoaded())
		return;
	_subtitle.colour = colour;
	_subtitle.centreX = (uint16)CLIP(centreX, 0, 0xFFFF);
	_subtitle.top = (uint16)CLIP(topY, 0, 0xFFFF);
	wrapSpeechOverlayText(text, centreX, _subtitle.lines, style);
	_subtitle.visible = !_subtitle.lines.empty();
}

void PresentationScene::clearSubtitle(SpeechOverlay &overlay) {
	overlay.visible = false;
	overlay.lines.clear();
}

// At level L, each entry whose reference value is at least L drops by one. An entry that matches a
// reference of 40 therefore reaches 0 after 40 levels. A key press that cuts delay short leaves
// the palette part-way faded.
void PresentationScene::fadeOutByLevels(const Common::Array<byte> &reference) {
	const uint32 count = MIN<uint32>(reference.size(), _palette.size());
	for (int level = 1; level <= 63; level++) {
		if (_stopRequested || hostWantsToLeave())
			return;
		for (uint32 i = 0; i < count; i++) {
			if (reference[i] >= level && _palette[i] > 0)
				_palette[i]--;
		}
		presentFrame();
		if (delay(kWaitSliceMillis, true))
			return;
	}
}

// Starts from black. At level L, each entry whose target is at least L rises by one, so a target
// of 40 climbs through levels 40 to 1 and lands on 40.
void PresentationScene::fadeInByLevels(const Common::Array<byte> &target) {
	const uint32 count = MIN<uint32>(target.size(), _palette.size());
	std::fill(_palette.begin(), _palette.end(), 0);
	for (int level = 63; level >= 1; level--) {
		if (_stopRequested || hostWantsToLeave())
			break;
		for (uint32 i = 0; i < count; i++) {
			if (target[i] >= level && _palette[i] < target[i])
				_palette[i]++;
		}
		presentFrame();
		if (delay(kWaitSliceMillis, true))
			return;
	}
	// Reached after a full run or a stop request; it sets every entry to its exact target.
	for (uint32 i = 0; i < count; i++)
		_palette[i] = target[i];
	presentFrame();
}

void PresentationScene::showCueLine(const SceneTextStore &texts, const SceneSpeechCue &cue, uint32 line,
                                    const SpeechTextStyle &style) {
	clearSubtitle();
	// The cue's first record plus the line index, kept to 16 bits.
	const uint16 record = (uint16)(cue.textRecord + line);
	const Common::String text = texts.largeTextRecord(record);
	if (text.empty()) {
		debugC(2, kDebugInventory, "Skipping empty subtitle text record %u", record);
		return;
	}
	// The style's colour is written into the palette only when the subtitle was actually shown;
	// each colour uses three bytes starting at colour × 3.
	if (showAnchoredSubtitle(text, style.colour, style.anchorX, style.anchorY, kSpeechWrapEdgeScaled) &&
	    style.setsPaletteColour) {
		_palette[style.colour * 3] = style.red;
		_palette[style.colour * 3 + 1] = style.green;
		_palette[style.colour * 3 + 2] = style.blue;
	}
}

// With a sample playing, the line lasts at least 750 ms. Without one, each line lasts 1100 ms with
// a floor of 1200 ms, so three lines give 3300 ms and one line gives 1200 ms.
uint32 PresentationScene::spokenLineMillis(bool sampleStarted, uint32 sampleMillis) const {
	if (sampleStarted)
		return MAX<uint32>(sampleMillis, 750);
	return MAX<uint32>(1100 * _subtitle.lines.size(), 1200);
}

// --- Layers -------------------------------------------------------------------------------------

void PresentationScene::drawLayerStack(SceneAnimationStratum stratum) {
	// Draws every active layer of the given stratum, in stack order.
	for (const SceneLayerStack::LayerState &layer : _layers.layers())
		if (layer.active && layer.stratum == stratum)
			drawResourceSpriteLayer(layer.sprite);
}

void PresentationScene::drawResourceSpriteLayer(const ResourceSpriteLayer &layer) {
	// Hidden layers, chunk numbers at or above kSceneArenaChunkLimit and chunks missing from the
	// table are skipped.
	if (!layer.visible || layer.arenaChunk >= kSceneArenaChunkLimit || !hasChunk(layer.arenaChunk))
		return;
	const uint16 image = layer.image();
	// The image index must be below the layer's spriteParameter, and the scene buffer must exist.
	if (image >= layer.spriteParameter || _sceneBuffer.empty())
		return;
	drawStripSpriteFrame(_resources.arena, _resources.slotOffset(layer.arenaChunk), 0, layer.spriteParameter, image,
	                     _sceneBuffer.surface, 0);
}

// --- Resources ------------------------------------------------------------------------------------

bool PresentationScene::openArchive(const char *archiveName) {
	_archiveName = archiveName;
	return _resources.loadChunkTable(archiveName);
}

bool PresentationScene::hasChunk(uint32 chunk) const {
	return _resources.chunkTable.isValidChunk(chunk);
}

bool PresentationScene::validateChunkRange(uint32 first, uint32 last) const {
	return _resources.validateChunkRange(archiveName(), _sceneName, first, last);
}

bool PresentationScene::loadFixedChunk(uint32 chunk, Common::Array<byte> &dest, uint32 size) {
	return _resources.loadFixedChunk(_sceneName, chunk, dest, size);
}

bool PresentationScene::loadFixedChunk(uint32 chunk, IndexedSurfaceBuffer &dest, uint32 size) {
	return _resources.loadFixedChunk(_sceneName, chunk, dest, size);
}

bool PresentationScene::loadVariableChunk(uint32 chunk, Common::Array<byte> &dest) {
	return _resources.loadVariableChunk(chunk, dest);
}

bool PresentationScene::loadChunkTo(uint32 chunk, Common::Array<byte> &dest, uint32 offset) {
	return _resources.loadChunkTo(_sceneName, chunk, dest, offset);
}

bool PresentationScene::loadArenaChunk(uint32 chunk) {
	return _resources.loadArenaChunk(_sceneName, chunk);
}

bool PresentationScene::loadArenaChunk(uint32 chunk, uint32 slot) {
	return _resources.loadArenaChunk(_sceneName, chunk, slot);
}

bool PresentationScene::loadArenaChunkAlias(uint32 branchChunk, uint32 aliasChunk, uint32 slot) {
	return _resources.loadArenaChunkAlias(_sceneName, branchChunk, slot, aliasChunk);
}

// The arena is sized once for the whole range before loading. Loading stops at the first failed
// chunk, and any chunks loaded before it stay in place.
bool PresentationScene::loadArenaChunkRange(uint32 first, uint32 last) {
	_resources.allocateArena(_resources.totalChunkSize(first, last));
	for (uint32 chunk = first; chunk <= last; chunk++) {
		if (!loadArenaChunk(chunk))
			return false;
	}
	return true;
}

} // namespace Velmora
