/*
 * Builds and presents each frame of a playable room. drawCustomComposite copies the base
 * framebuffer into the scene framebuffer and paints, back to front, the room's background hook,
 * the layers of each stratum, the action overlay at its stratum, either the actor-replacement
 * layers or the active and secondary actor frames, and the room's foreground hooks. presentFrame
 * sets caption and panel colours, copies a 640x480 window at the viewport offset onto the
 * presentation surface, adds subtitles and one panel or the caption, and sends it to the screen.
 * waitSceneMillis repeats this cycle while time passes.
 */
#include "rooms/playable_scene.h"

#include "backend/system.h"

#include "font.h"
#include "velmora.h"

namespace Velmora {

namespace {

// Longest single sleep in waitSceneMillis, so events are polled at least this often.
const uint32 kWaitSliceMillis = 10;

// One 6-bit palette entry: a colour index and its red, green and blue.
struct PanelColour {
	uint8 index;
	uint8 rgb[3];
};

/** The panel colours used when the room has no interactive-object palette. */
const PanelColour kFallbackPanelColours[] = {{231, {5, 6, 8}},     {232, {11, 13, 17}}, {233, {20, 22, 26}},
                                             {234, {36, 37, 40}},  {241, {46, 29, 14}}, {242, {58, 45, 22}}};

} // namespace

// --- Layers ------------------------------------------------------------------------

uint32 PlayableScene::appendSceneLayer(SceneAnimationStratum stratum, uint32 arenaChunk, uint16 spriteParameter,
                                       const uint8 *frameMap, uint32 frameMapLength, bool defaultVisible,
                                       uint8 defaultFrame) {
	return _layerStack.appendLayer(stratum, arenaChunk, spriteParameter, frameMap, frameMapLength, defaultVisible,
	                               defaultFrame);
}

void PlayableScene::drawResourceSpriteLayer(const ResourceSpriteLayer &layer) {
	// Hidden layers and chunks at or past kSceneArenaChunkLimit are skipped; background restore
	// uses the same test.
	if (!layer.visible || layer.arenaChunk >= kSceneArenaChunkLimit)
		return;
	drawStripSpriteFrame(_resources.arena, _resources.slotOffset(layer.arenaChunk), 0, layer.spriteParameter,
	                     layer.image(), _surfaces.sceneFramebuffer, 0);
}

void PlayableScene::drawSceneLayer(uint32 layer) {
	if (const SceneLayerStack::LayerState *state = _layerStack.activeLayer(layer))
		drawResourceSpriteLayer(state->sprite);
}

void PlayableScene::drawLayerStack(SceneAnimationStratum stratum) {
	for (const SceneLayerStack::LayerState &layer : _layerStack.layers())
		if (layer.active && layer.stratum == stratum)
			drawResourceSpriteLayer(layer.sprite);
}

void PlayableScene::restoreResourceSpriteLayerBackground(const ResourceSpriteLayer &layer,
                                                         const Graphics::Surface &source) {
	if (!layer.visible || layer.arenaChunk >= kSceneArenaChunkLimit)
		return;
	const uint32 offset = _resources.slotOffset(layer.arenaChunk);
	Graphics::Surface &target = _surfaces.sceneFramebuffer.rawSurface();
	// When the frame changed, the area under the previous image is restored as well, so pixels the
	// new frame no longer covers are erased.
	if (layer.imageChanged)
		restoreSpriteBackground(_resources.arena, offset, 0, layer.spriteParameter, layer.previousImage, source,
		                        target, 0);
	restoreSpriteBackground(_resources.arena, offset, 0, layer.spriteParameter, layer.image(), source, target, 0);
}

void PlayableScene::restoreSceneLayerBackground(uint32 layer, const Graphics::Surface &source) {
	if (const SceneLayerStack::LayerState *state = _layerStack.activeLayer(layer))
		restoreResourceSpriteLayerBackground(state->sprite, source);
}

void PlayableScene::clearSceneLayer(uint32 layer) {
	if (SceneLayerStack::LayerState *state = _layerStack.activeLayer(layer))
		state->sprite.clear();
}

bool PlayableScene::playResourceLayerSequence(uint32 layer, uint32 arenaChunk, uint16 spriteParameter,
                                              const uint8 *frameMap, uint32 frameMapLength,
                                              const AnimationFrameRange &range, bool clearWhenDone) {
	SceneLayerStack::LayerState *state = _layerStack.activeLayer(layer);
	if (!state)
		return false;
	ResourceSpriteLayer &sprite = state->sprite;
	sprite.arenaChunk = arenaChunk;
	sprite.spriteParameter = spriteParameter;
	sprite.frameMap = frameMap;
	sprite.frameMapLength = frameMapLength;
	sprite.frame = 0;
	// previousImage starts as the first mapped image, or 0 for an empty map, with imageChanged
	// false, so the first restore covers only the current frame.
	sprite.previousImage = frameMap && frameMapLength ? frameMap[0] : 0;
	sprite.imageChanged = false;
	sprite.visible = true;
	const bool result = _animationPlayer.playInternal(sprite, range, true);
	// The room may have cleared or rebuilt its layers meanwhile; look the layer up again.
	if (clearWhenDone)
		clearSceneLayer(layer);
	return result;
}

// --- Composites --------------------------------------------------------------------

void PlayableScene::drawCustomComposite(bool drawActor, uint8 facing, uint8 cel, int x, int y, bool drawFace,
                                        uint8 faceFacing, uint8 faceFrame, int faceX, int faceY, uint8 drawOrder) {
	// The composite is prepared as holding an actor whenever the body or the face is drawn.
	prepareCustomComposite(drawActor || drawFace, facing, x, y, drawOrder);
	_surfaces.copyBaseFramebufferToSceneFramebuffer();
	drawCustomBackgroundComposite(x, y);
	drawLayerStack(kSceneStratumBehindActor);
	if (_overlayPlayer.active && _overlayPlayer.stratum == kSceneStratumBehindActor)
		drawActionOverlayLayer();
	// Any visible actor-replacement layer replaces both actor frames; the actor palette is still
	// updated when an actor would have been drawn.
	if (_layerStack.hasVisibleLayerOfStratum(kSceneStratumActorReplacement)) {
		if (drawActor || drawFace)
			updateActorPaletteForWorldPoint(x, y);
		drawLayerStack(kSceneStratumActorReplacement);
	} else {
		drawActiveAndSecondaryActorFrames(drawActor, facing, cel, x, y, drawFace, faceFacing, faceFrame, faceX,
		                                  faceY, -1);
	}
	drawCustomActorForegroundComposite(x, y, drawOrder);
	if (_overlayPlayer.active && _overlayPlayer.stratum == kSceneStratumActorReplacement)
		drawActionOverlayLayer();
	drawLayerStack(kSceneStratumInFrontOfActor);
	// The top stratum shares the in-front slot, so the overlay is still drawn before the room's
	// foreground hook.
	if (_overlayPlayer.active &&
	    (_overlayPlayer.stratum == kSceneStratumInFrontOfActor || _overlayPlayer.stratum == kSceneStratumTop))
		drawActionOverlayLayer();
	drawCustomForegroundComposite(x, y);
}

void PlayableScene::drawPlayableComposite() {
	const bool drawActor = _config.showsActiveActor && !_overlayPlayer.replacesActor;
	// While the secondary actor talks the room decides whether its face shows; otherwise the
	// idle-face rule applies. Face and body share the active actor's position and facing.
	const bool drawFace = _speech.secondaryTalking() ? shouldDrawSecondaryActorInPlayableComposite()
	                                                 : secondaryActorIdleFaceAllowed();
	drawCustomComposite(drawActor, _activeActorFacing, _activeActorCel, _activeActorX, _activeActorY, drawFace,
	                    _activeActorFacing, _speech.faceFrame, _activeActorX, _activeActorY,
	                    _activeActorRegion);
}

void PlayableScene::drawPreviewComposite() {
	// Neither body nor face is drawn, leaving the room with its layers and overlay only.
	drawCustomComposite(false, 0, 0, 0, 0, false, 0, 0, 0, 0, 0);
}

void PlayableScene::drawCutsceneComposite(bool drawActor, uint8 facing, uint8 cel, int x, int y, bool drawFace,
                                          uint8 faceFacing, uint8 faceFrame, int faceX, int faceY, uint8 drawOrder) {
	drawCustomComposite(drawActor, facing, cel, x, y, drawFace, faceFacing, faceFrame, faceX, faceY, drawOrder);
}

void PlayableScene::drawActiveAndSecondaryActorFrames(bool drawActor, uint8 facing, uint8 cel, int x, int y,
                                                      bool drawFace, uint8 faceFacing, uint8 faceFrame, int faceX,
                                                      int faceY, int rowLimit) {
	// Bodies exist only for facings 0 to 5 and cels 0 to 12; anything else skips the body but
	// still allows the face.
	const bool bodyDrawable = drawActor && facing <= 5 && cel <= 12;
	if (drawFace) {
		// The face is drawn first and the row it returns becomes the body's row limit; without a
		// face the caller's rowLimit is used.
		const int faceRow = drawSecondaryActorFrame(faceFacing, faceFrame, faceX, faceY);
		if (bodyDrawable)
			drawActiveActorFrame(facing, cel, x, y, faceRow);
	} else if (bodyDrawable) {
		drawActiveActorFrame(facing, cel, x, y, rowLimit);
	}
	if (drawActor || drawFace)
		updateActorPaletteForWorldPoint(x, y);
}

// Bundles the saved framebuffer, depth layer table and working thresholds for the sprite drawers;
// enabled comes from shouldUseActorDepthTest at the actor's point, and actorY is the depth
// compared.
ActorDepthTest PlayableScene::actorDepthTest(int x, int y) const {
	ActorDepthTest depth;
	depth.enabled = shouldUseActorDepthTest(x, y);
	depth.actorY = y;
	depth.savedFramebuffer = &_surfaces.savedFramebuffer.rawSurface();
	depth.depthLayerTable = _surfaces.depthLayerTable.data();
	depth.depthLayerCount = _surfaces.depthLayerTable.size();
	depth.depthThresholds = _surfaces.workingDepthThresholds.data();
	depth.thresholdCount = _surfaces.workingDepthThresholds.size();
	return depth;
}

void PlayableScene::drawActiveActorFrame(uint8 facing, uint8 cel, int x, int y, int rowLimit) {
	if (facing > 5 || cel > 12)
		return;
	const ActorDepthTest depth = actorDepthTest(x, y);
	drawActorSpriteFrame(_actorBanks.body, facing, cel, x, y, rowLimit, _surfaces.sceneFramebuffer.rawSurface(),
	                     _surfaces.presentationRemapTable, &depth);
}

int PlayableScene::drawSecondaryActorFrame(uint8 facing, uint8 frame, int x, int y) {
	// Example: facing 2, frame 3 reads descriptor 2 * kFaceFramesPerAnimation + 3. Facings above
	// 5, frames above 4, or an index past the loaded descriptors return -1 without drawing.
	const uint32 index = SceneActorBanks::kFaceFramesPerAnimation * facing + frame;
	if (facing > 5 || frame > 4 || index >= _actorBanks.faceDescriptors.size())
		return -1;
	const SecondaryActorSpriteDescriptor &face = _actorBanks.faceDescriptors[index];
	// Each facing's run stream sits in its own kFaceBlockSize block of facePixels, where the
	// loader places the face segments.
	const uint32 base = facing * SceneActorBanks::kFaceBlockSize;
	const int left = x - face.hotX;
	const int top = y - face.hotY;
	const ActorDepthTest depth = actorDepthTest(x, y);
	drawActorRunStream(_actorBanks.facePixels, face.streamOffset, base, face.runCount, left, top, -1,
	                   _surfaces.sceneFramebuffer.rawSurface(), &depth, nullptr);
	return lastActorRunRow(_actorBanks.facePixels, face.streamOffset, base, face.runCount, top);
}

void PlayableScene::drawActionOverlayLayer() {
	if (!_overlayPlayer.active)
		return;
	const ResourceSpriteLayer &layer = _overlayPlayer.layer;
	// Overlays that draw through background restore first repaint the base framebuffer under their
	// previous and current images.
	if (_overlayPlayer.drawsThroughBackgroundRestore)
		restoreResourceSpriteLayerBackground(layer, _surfaces.baseFramebuffer.rawSurface());
	drawResourceSpriteLayer(layer);
}

// --- Presentation --------------------------------------------------------------------

void PlayableScene::applyGameplayPanelPalette() {
	Common::Array<byte> &palette = _surfaces.workingPalette;
	// Without the interactive-object colours the panel takes fixed fallback ones.
	if (palette.size() > 758 && shouldApplyGameplayPanelObjectPalette() &&
	    !_panelArt.applyInteractiveObjectPalette(palette))
		for (const PanelColour &c : kFallbackPanelColours)
			_surfaces.setPaletteEntry6Bit(c.index, c.rgb[0], c.rgb[1], c.rgb[2]);
	applySceneCaptionPalette(palette, _captionColours[0]);
}

void PlayableScene::presentFrame(const SceneHoverCaption *caption, const GameplayPanelState *panel,
                                 bool applyCaptionColour, const DialogueMenuState *dialogue) {
	const bool captionSet = !_captionText.empty();
	// Colour 1 is used while an action caption is set, colour 0 for a hover caption alone.
	if (applyCaptionColour && (captionSet || caption))
		applySceneCaptionPalette(_surfaces.workingPalette, _captionColours[captionSet ? 1 : 0]);
	const bool panelOpen = panel && (panel->verbPanelOpen || panel->inventoryPanelOpen);
	const bool dialogueShown = dialogue && dialogue->rowCount > 0;
	if (panelOpen || dialogueShown)
		applyGameplayPanelPalette();

	const uint16 vx = viewportXOffset();
	_speech.player.setViewportPosition(vx);
	_realtimeSpeechPlayer.setViewportPosition(vx);
	_residentEffects.setViewportPosition(vx);

	// The upload result says whether the palette was sent; with the screen cache it decides
	// whether the 640x480 copy goes to the screen.
	const bool paletteSent = _surfaces.presentationPalette.uploadFrom6Bit(_surfaces.workingPalette);
	Graphics::ManagedSurface &screen = _surfaces.presentationSurface;
	screen.copyRectToSurface(_surfaces.sceneFramebuffer, 0, 0, Common::Rect(vx, 0, vx + 640, 480));

	VelmoraFont *font = _engine->font();
	if (font && _engine->subtitlesEnabled()) {
		drawSpeechOverlayText(_speech.secondaryOverlay, font, screen.rawSurface(), vx, 0);
		drawSpeechOverlayText(_speech.primaryOverlay, font, screen.rawSurface(), vx, 0);
	}
	const Graphics::Surface &room = _surfaces.sceneFramebuffer.rawSurface();
	// One panel at most: the dialogue menu first, then the verb panel, then the inventory panel.
	// The caption appears only when none is shown, preferring the action caption over the hover
	// caption.
	if (dialogueShown) {
		_panelArt.drawDialogueMenuPanel(screen.rawSurface(), *dialogue, font);
	} else if (panelOpen && !panel->inventoryPanelOpen) {
		_panelArt.drawVerbPanel(screen.rawSurface(), room, vx, 0, *panel, font);
	} else if (panelOpen) {
		_panelArt.drawDialogueInventoryPanel(screen.rawSurface(), room, vx, 0, *panel, _engine->gameplayState(),
		                                     font);
	} else if (font && font->isLoaded()) {
		const Common::String &text = captionSet ? _captionText : (caption ? caption->text() : Common::String());
		drawSceneCaption(screen.rawSurface(), *font, text);
	}

	if (_surfaces.updatePresentedScreenCache() || paletteSent)
		g_system->copyRectToScreen(screen.getPixels(), screen.rawSurface().pitch, 0, 0, 640, 480);
	// Hotspot markers are offered only with a hover caption and no open panel.
	_engine->drawSceneHotspots(caption && !panelOpen ? this : nullptr);
	g_system->updateScreen();
}

bool PlayableScene::waitSceneMillis(uint32 ms, bool allowSkip) {
	return waitSceneMillis(ms, allowSkip, [this](uint32 elapsed) { advanceGameplayLoop(elapsed); });
}

bool PlayableScene::waitSceneMillis(uint32 ms, bool allowSkip, const std::function<void(uint32)> &tick) {
	// A zero wait returns at once with no tick or frame.
	if (ms == 0)
		return _engine->shouldLeaveCurrentFlow();
	const uint32 start = g_system->getMillis();
	uint32 last = start;
	bool first = true;
	while (!_engine->shouldLeaveCurrentFlow()) {
		// An event the poll reports ends the wait early with true.
		if (pollEvents(allowSkip))
			return true;
		const uint32 now = g_system->getMillis();
		// Elapsed time is capped at GameplayLoop::kMaxElapsedMillis, so a stall doesn't advance
		// the scene by one large step.
		tick(MIN<uint32>(now - last, GameplayLoop::kMaxElapsedMillis));
		// The first pass always draws a frame, even for a tiny wait. Example: ms = 25 ticks and
		// draws at about 0, 10 and 20 ms, sleeping 10, 10 and 5 ms, then ticks once more at 25 ms
		// and breaks.
		if (!first && now - start >= ms)
			break;
		first = false;
		drawPlayableComposite();
		presentFrame(nullptr, nullptr, true);
		last = now;
		const uint32 t = g_system->getMillis();
		if (t - start < ms)
			g_system->delayMillis(MIN<uint32>(ms - (t - start), kWaitSliceMillis));
	}
	// True when the flow must be left, false when the full time ran out.
	return _engine->shouldLeaveCurrentFlow();
}

} // namespace Velmora
