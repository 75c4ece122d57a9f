#ifndef VELMORA_ROOMS_PLAYABLE_SCENE_H
#define VELMORA_ROOMS_PLAYABLE_SCENE_H

#include "common/array.h"
#include "common/events.h"
#include "common/path.h"
#include "common/random.h"
#include "common/str.h"
#include "common/types.h"
#include "graphics/managed_surface.h"

#include "chunk_image.h"
#include "rooms/action_overlay.h"
#include "rooms/ambient_audio.h"
#include "rooms/dialogue_menu.h"
#include "resource_arena.h"
#include "rooms/actor_path.h"
#include "rooms/gameplay_loop.h"
#include "rooms/hotspot_table.h"
#include "rooms/panel_art.h"
#include "rooms/scene_config.h"
#include "rooms/scene_layers.h"
#include "rooms/shared_actions.h"
#include "rooms/speech_controller.h"
#include "rooms/surface_state.h"
#include "sound/audio_players.h"
#include "stage_text.h"

#include <functional>

namespace Velmora {

class InventoryMediaPlayer;
class VelmoraEngine;

/** One face frame of the player actor (stored from a 16-byte record). */
struct SecondaryActorSpriteDescriptor {
	uint32 streamOffset = 0; ///< relative to its face animation's 16,000-byte block
	uint32 runCount = 0;
	int16 hotX = 0;
	int16 hotY = 0;
};

/** The player actor's sprite banks from RESOURCE.000. */
struct SceneActorBanks {
	static const uint32 kBodyBlockSize = 160000;
	static const uint32 kFaceBlockSize = 16000;
	static const uint32 kAnimationCount = 6;
	static const uint32 kBodyDescriptorCount = 78;
	static const uint32 kFaceDescriptorCount = 30;
	static const uint32 kFaceFramesPerAnimation = 5;

	ActorSpriteBank body; ///< six 160,000-byte blocks, 78 descriptors
	Common::Array<byte> facePixels;
	Common::Array<SecondaryActorSpriteDescriptor> faceDescriptors;
};

/** The running non-blocking speech line. */
struct RealtimeSpeechLine {
	uint32 elapsedMs = 0;
	uint32 partMs = 0;
	uint16 firstRecord = 0;
	uint16 firstSample = 0;
	int32 anchorX = 0;
	int32 anchorY = 0;
	uint8 partIndex = 0;
	uint8 partCount = 0;
	uint8 primaryGroup = 0xFF;
	uint8 lineByte = 0;
	uint8 volumePercent = 100;
	bool active = false;
	uint8 speakerSide = 0; ///< 0 the player actor, 1 another speaker
};

/**
 * The base of every playable room of the first game. A room derives from it,
 * builds its PlayableSceneConfig in its constructor, overrides the hooks it
 * needs and is played once with play() on its runner's stack.
 */
class PlayableScene : public GameplayLoopDelegate,
                      public ActorPathControllerDelegate,
                      public SceneAnimationPlayerDelegate,
                      public DialogueMenuDelegate {
public:
	static const uint8 kRoomScratchBytes = 121;
	static const uint8 kRoomScratchFlags = 8;
	static const uint32 kPlayerWalkFrameMillis = 60;

	class BlockingSequence;

	/** Draws the frames of a transition into the scene framebuffer. */
	class TransitionFrameRenderer {
	public:
		virtual ~TransitionFrameRenderer() {}
		virtual void drawFrame(uint8 frame) = 0;
	};
	enum TransitionFrameMode { kTransitionFrameLatestOnly = 0, kTransitionFrameEveryFrame = 1 };

	PlayableScene(VelmoraEngine *engine, const PlayableSceneConfig &config);
	~PlayableScene() override;
	PlayableScene(const PlayableScene &) = delete;
	PlayableScene &operator=(const PlayableScene &) = delete;

	// --- Playing ------------------------------------------------------------

	/** Loads and plays the room; false when loading failed. */
	bool play();
	/** Loads the room archive and the shared tables; false after a warning at the first failure. */
	bool load();
	bool loadStage003SceneRows();

	bool loadResource000RuntimeTables(Common::Array<byte> &offsets, Common::Array<byte> &sizes);
	bool loadResource000ActorBank(const Common::Array<byte> &offsets, const Common::Array<byte> &sizes);
	bool loadResource000ActorPalette(const Common::Array<byte> &offsets);
	bool loadResource000InventoryActionTables(const Common::Array<byte> &offsets);

	bool loadFixedChunk(uint32 chunk, Common::Array<byte> &dest, uint32 size);
	bool loadFixedChunk(uint32 chunk, Graphics::ManagedSurface &dest, uint32 size);
	bool loadVariableChunk(uint32 chunk, Common::Array<byte> &dest);
	bool loadArenaChunk(uint32 chunk);
	bool initializeActorDepthTables();
	void updateActorDepthThresholds(uint8 variant);
	void expandFillRunsToSavedFramebuffer();
	bool initializeScenePathTables();

	// --- Accessors ----------------------------------------------------------

	VelmoraEngine *engine() const { return _engine; }
	const PlayableSceneConfig &config() const { return _config; }
	uint16 entryState() const { return _entryState; }
	uint32 framebufferByteCount() const { return _surfaces.framebufferByteCount(); }
	byte *framebufferPixels(Graphics::ManagedSurface &surface) { return SceneSurfaceState::framebufferPixels(surface); }
	void copyBaseFramebufferToSceneFramebuffer() { _surfaces.copyBaseFramebufferToSceneFramebuffer(); }
	void restoreBaseFramebufferFromOriginal() { _surfaces.restoreBaseFramebufferFromOriginal(); }
	bool isFramebufferOffsetValid(uint32 offset) const { return _surfaces.isFramebufferOffsetValid(offset); }
	uint8 savedFramebufferPixelAt(uint32 offset) const { return _surfaces.savedFramebufferPixelAt(offset); }
	bool hasSavedActiveActorPoseForCurrentState() const;
	void setActiveActorPose(int x, int y, uint8 facing, uint8 cel);
	void restoreActiveActorPoseFromGameState();
	void syncActiveActorPoseToGameState();
	uint32 sceneStageIndex() const { return _config.stageIndex; }
	const char *sceneDebugName() const { return _config.debugName.c_str(); }
	uint8 inventoryOwnerIndex() const { return _config.inventoryOwnerIndex; }
	uint32 resource003InventoryRowsOffsetIndex() const { return _config.inventoryRowsOffsetIndex; }
	uint32 speechCueDescriptorTableOffset() const { return _config.speechCueDescriptorTableOffset; }
	uint8 walkablePaletteMaxRegion() const { return _config.walkablePaletteMaxRegion; }
	bool didLeaveSceneAfterLoop() const;
	void initializePreviewState() { initializeCustomPreviewState(); }
	void initializeDefaultPreviewState();
	void applySceneStateToHotspotsAndPatches(uint8 code);
	void finishRealtimeSpeech(bool notify);
	void updateActorPaletteForWorldPoint(int x, int y);

	SceneSurfaceState &surfaces() { return _surfaces; }
	const SceneSurfaceState &surfaces() const { return _surfaces; }
	const GameplayPanelArt &panelArt() const { return _panelArt; }
	SceneResources &resources() { return _resources; }
	SceneHotspotTable &hotspotTable() { return _hotspotTable; }
	SceneLayerStack &layerStack() { return _layerStack; }
	RealtimeAnimationTracks &animationTracks() { return _animationTracks; }
	SceneAnimationPlayer &animationPlayer() { return _animationPlayer; }
	ActorPathController &pathController() { return _pathController; }
	const SceneActorBanks &actorBanks() const { return _actorBanks; }
	const SceneTextStore &textStore() const { return _textStore; }
	SpeechController &speech() { return _speech; }
	RealtimeSpeechLine &realtimeSpeech() { return _realtimeSpeech; }
	ActionOverlayPlayer &overlayPlayer() { return _overlayPlayer; }
	Common::RandomSource &random() { return _random; }
	uint8 *roomScratch() { return _roomScratch; }
	uint8 *roomScratchFlags() { return _roomScratchFlags; }
	const Common::Array<byte> &resource000Offsets() const { return _resource000Offsets; }
	const Common::Array<byte> &resource000Sizes() const { return _resource000Sizes; }

	int32 activeActorX() const { return _activeActorX; }
	int32 activeActorY() const { return _activeActorY; }
	uint8 activeActorFacing() const { return _activeActorFacing; }
	uint8 activeActorCel() const { return _activeActorCel; }
	uint8 activeActorRegion() const { return _activeActorRegion; }
	bool activeActorWalking() const { return _activeActorWalking; }
	bool concurrentPathActive() const { return _concurrentPathActive; }
	uint16 concurrentPathPendingAction() const { return _concurrentPathPendingAction; }
	bool actionRunning() const { return _actionRunning; }
	uint16 viewportX() const { return _viewportX; }
	uint16 viewportMinX() const { return _viewportMinX; }
	uint16 viewportMaxX() const { return _viewportMaxX; }
	void setViewportX(uint16 x) { _viewportX = x; }
	const Common::String &captionText() const { return _captionText; }
	void setCaptionText(const Common::String &text) { _captionText = text; }
	uint8 actionHotspotItem() const { return _actionHotspotItem; }
	uint8 actionInventoryItem() const { return _actionInventoryItem; }
	uint8 actionRelationItem() const { return _actionRelationItem; }
	/** The inventory item held on the cursor at the last click; 0 for none. */
	uint8 heldItem() const { return _actionRelationItem; }
	/** The inventory item clicked in the inventory panel at the last click; 0 after a click on the room. */
	uint8 clickedPanelItem() const { return _actionInventoryItem; }
	bool skipRequested() const { return _skipRequested; }
	bool stepAdvanceRequested() const { return _stepAdvanceRequested; }

	// --- Surfaces and presentation -------------------------------------------

	void setPaletteEntry6Bit(uint8 index, uint8 r, uint8 g, uint8 b) { _surfaces.setPaletteEntry6Bit(index, r, g, b); }
	void applyGameplayPanelPalette();
	void presentFrame(const SceneHoverCaption *caption, const GameplayPanelState *panel, bool applyCaptionColour,
	                  const DialogueMenuState *dialogue = nullptr);
	/** A timed wait that keeps the room ticking; true when interrupted (quit, leave or a skip). */
	bool waitSceneMillis(uint32 ms, bool allowSkip);
	/** The same wait with `tick` in place of the gameplay tick. */
	bool waitSceneMillis(uint32 ms, bool allowSkip, const std::function<void(uint32 elapsedMs)> &tick);

	// --- Click road -------------------------------------------------------------

	void processSceneActionClick(const GameplayLoopCursorState &state);
	void processSceneRelationClick(const GameplayLoopCursorState &state, uint8 hotspotItem);
	void runGameplayAction(uint16 actionId);
	void dispatchGenericSceneAction(uint16 actionId);

	// --- Walking and viewport -------------------------------------------------------

	uint8 walkableMaskAt(int x, int y) const;
	void rebuildWalkablePaletteMask();
	bool adjustWalkTargetToFloorMask(int &x, int &y) const;
	void resetActorPathStepDeltas();
	uint8 calculateFacingTowardPoint(int fromX, int fromY, int toX, int toY) const {
		return _pathController.calculateFacingTowardPoint(fromX, fromY, toX, toY);
	}
	void queueActorPathWithPaletteRegionRouting(int startX, int startY, int targetX, int targetY, uint8 finalFacing,
	                                            uint8 finalCel);
	void startConcurrentActorPath(int targetX, int targetY, uint8 finalFacing, uint8 finalCel, uint32 frameMillis,
	                              bool placeWhenEmpty);
	bool startPlayerDirectedActorPath(int targetX, int targetY, uint8 finalFacing, uint8 finalCel, uint16 actionId);
	void advanceConcurrentActorPath(uint32 elapsedMillis);
	void cancelConcurrentActorPath();
	void finishConcurrentActorPath(bool allowSkip);
	bool walkActiveActorTo(int x, int y, uint8 finalFacing, uint8 finalCel, bool stopOnSkip);
	void runEntryPath(int x0, int y0, uint8 facing, int x1, int y1);
	void playActiveActorFootstep();
	void playResidentSoundEffect(uint8 sample, uint8 volume);
	void resetViewportFromScene();
	void centerViewportOnActor(int x);
	void advanceViewportScroll(uint32 elapsedMillis);

	// --- Speech ---------------------------------------------------------------------------

	static const uint8 kSecondarySpeechColour = 253;
	static const uint8 kPrimarySpeechColour = 251;
	static const int kSpeechAnchorRise = 190;

	void beginSecondarySpeechLine(uint16 textId, uint8 variant);
	void beginStaticSecondarySpeechLine(uint16 textId, uint8 variant);
	void beginSharedInventorySpeechLine(uint16 textId, uint8 variant) override;
	void beginPrimarySpeechLine(uint16 textId, uint8 variant, uint16 x, uint16 y, uint8 r, uint8 g, uint8 b);
	void beginPrimarySpeechLineWithAnimationGroup(uint16 textId, uint8 variant, uint16 x, uint16 y, uint8 r, uint8 g,
	                                              uint8 b, uint8 group);
	void beginPrimaryLeftSpeechLine(uint16 textId, uint8 variant);
	void runSpeechLine(SpeechOverlay &overlay, uint16 textId, uint8 variant, uint16 x, uint16 y, uint8 colour,
	                   bool explicitY, bool leftVariant, bool animate, uint8 group);
	/** Plays a cue part by part and returns when it was heard, skipped or the room is left. */
	void runSpeechCue(SpeechOverlay &overlay, uint16 firstRecord, uint8 partCount, uint16 firstSample, uint16 x,
	                  uint16 y, uint8 colour, bool explicitY, bool leftVariant, bool animate, uint8 group);
	bool startSecondarySpeechLine(uint16 textId, uint8 variant, bool positional);
	/** Waits for a part; true when the caller must end the whole line. */
	bool waitForSpeechOrDelay(uint32 ms, bool untilPrimaryHidden);
	bool getStage003Cue(uint16 textId, uint8 variant, uint16 &record, uint8 &parts, uint16 &sample) const {
		return _textStore.getStageCue(textId, variant, record, parts, sample);
	}
	Common::String getResource003LargeTextRecord(uint16 record) const { return _textStore.largeTextRecord(record); }
	/** The text of record `record` of a blocking line; a room with texts of its own answers for them. */
	virtual Common::String blockingSpeechText(uint16 record) const { return getResource003LargeTextRecord(record); }
	void wrapActorSpeechText(const Common::String &text, uint16 anchorX, Common::Array<Common::String> &lines) const;
	void calculateSpeechOverlayBounds(SpeechOverlay &overlay, int x, int y, bool explicitY, int actorY);
	void calculateSecondarySpeechBounds(int x, int y);
	void clearSpeechOverlay() { _speech.clearSecondaryOverlay(); }
	void clearAllSpeechOverlays() { _speech.clearAllOverlays(); }
	bool consumeStepAdvanceRequest();
	void advanceSecondaryActorFacialAnimation(uint32 elapsedMs);
	void advancePrimaryLeftSpeechFrame() { setPrimaryLeftSpeechFrame(_speech.advancePrimaryLeftSpeechFrame(_random)); }
	void advancePrimaryDialogueSpeechFrame(uint32 elapsedMs);
	/** The player actor may show its idle face: standing, shown and not replaced. */
	bool secondaryActorIdleFaceAllowed() const;

	// Non-blocking lines
	bool startRealtimeSecondarySpeechLine(uint16 textId, uint8 variant, uint8 lineByte);
	bool startRealtimePrimarySpeechLine(uint16 textId, uint8 variant, uint16 x, uint16 y, uint8 r, uint8 g, uint8 b,
	                                    uint8 group, uint8 lineByte, uint8 volume);
	void startRealtimeSpeechPart();
	void stopRealtimeSpeech();
	/** Blocks until the non-blocking line has ended; true when the wait was cut short. */
	bool waitForRealtimeSpeech(bool allowSkip);
	SpeechPlayer &speechPlayer() { return _speech.player; }
	SpeechPlayer &realtimeSpeechPlayer() { return _realtimeSpeechPlayer; }

	// --- Ambient audio ------------------------------------------------------------------

	/** Applies the room's ambient profile once per period. */
	void updateAmbientAudioAndMusicCues(uint32 elapsedMs);
	void updateAmbientSoundCue(const AmbientAudioProfile &profile);
	void updateAmbientMusicCue(const AmbientAudioProfile &profile);
	/** Plays a sample on ambient channel 0..2 when that channel is silent. */
	void ensureAmbientSoundCuePlaying(uint8 channel, uint16 sample, uint8 volume);
	void stopAmbientSoundCues();
	SoundBank0Player &soundPlayer(uint8 index) { return _soundPlayers[index & 3]; }
	uint8 ambientPreviousMusicCue() const { return _ambientPreviousMusicCue; }
	uint8 ambientSoundCue() const { return _ambientSoundCue; }

	// --- Layers -------------------------------------------------------------------------

	/** Appends a layer of the room (rooms call it in their constructors); returns its number. */
	uint32 appendSceneLayer(SceneAnimationStratum stratum, uint32 arenaChunk, uint16 spriteParameter,
	                        const uint8 *frameMap, uint32 frameMapLength, bool defaultVisible, uint8 defaultFrame);
	void drawResourceSpriteLayer(const ResourceSpriteLayer &layer);
	void drawSceneLayer(uint32 layer);
	void drawLayerStack(SceneAnimationStratum stratum);
	void restoreResourceSpriteLayerBackground(const ResourceSpriteLayer &layer, const Graphics::Surface &source);
	void restoreSceneLayerBackground(uint32 layer, const Graphics::Surface &source);
	void clearSceneLayer(uint32 layer);
	bool playResourceLayerSequence(uint32 layer, uint32 arenaChunk, uint16 spriteParameter, const uint8 *frameMap,
	                               uint32 frameMapLength, const AnimationFrameRange &range, bool clearWhenDone);

	// --- Overlays, clips, fades and fullscreen animations -------------------------------

	/** Plays an overlay to its end, a skip or a quit; the overlay is finished in every case. */
	void runActionOverlay(const ActionOverlaySpec &spec, SceneAnimationStratum stratum, bool replacesActor);
	void runSceneOverlay(const ActionOverlaySpec &spec);
	void runSceneOverlay(uint32 arenaChunk, uint32 stripFrameCount, const uint8 *frameTable,
	                     uint32 frameTableLength, uint32 frameMillis);
	void runActorReplacement(const ActionOverlaySpec &spec);
	void runActorReplacement(uint32 arenaChunk, uint32 stripFrameCount, const uint8 *frameTable,
	                         uint32 frameTableLength, uint32 frameMillis);
	/** Applies one delta-clip frame of a clip the caller holds to the scene framebuffer. */
	bool drawClipFrameDeltaFromResource(const Common::Array<uint8> &clip, uint32 offset, uint32 size,
	                                    uint32 frameCount, uint8 frame);
	/** The same for a clip in an arena chunk; nothing for an invalid chunk. */
	bool drawClipFrameDelta(uint32 chunk, uint32 frameCount, uint8 frame);
	/** Waits without drawing; true when interrupted. */
	bool waitDeltaClipFrameMillis(uint32 ms);
	/** Waits while the room's fullscreen hook runs; true when interrupted. */
	bool waitFullscreenAnimationFrame(uint32 ms, bool allowSkip);
	/** Plays frames startFrame..endFrame - 1 of a delta clip over the scene framebuffer. */
	void playDeltaClip(uint32 chunk, uint32 frameCount, uint32 endFrame, uint32 frameMillis, uint32 startFrame);
	/** True when the last frame was reached, or a step-advance key finished the transition. */
	bool playTransitionFrames(TransitionFrameRenderer &renderer, uint8 firstFrame, uint8 lastFrame,
	                          uint32 frameMillis, TransitionFrameMode mode, bool allowSkip);
	/** Each true when interrupted. */
	bool fadePaletteFromBlack();
	bool fadePaletteToBlack();
	/** True when every frame played. */
	bool playFullscreenDeltaAnimation(const Common::Array<uint8> &firstFrameBlocks, const Common::Array<uint8> &palette,
	                                  const Common::Array<uint8> &deltaClip, uint32 frameCount, uint32 frameMillis);

	// --- Inventory and inventory media --------------------------------------------------------

	/** Whether the current owner holds the item (false for owner above 1, item 0 or item above 120). */
	bool hasInventoryItem(uint8 item) const;
	void addInventoryItem(uint8 item);
	void removeInventoryItem(uint8 item);
	bool showInventoryMedia(InventoryMediaId id) override;
	bool playZivTapeRecording() override;
	/** Saves the room's picture, palette and viewport, silences the room and shows the medium. */
	void installFullscreenInventoryMedia(const InventoryMediaPlayer &media, Graphics::ManagedSurface &savedFrame,
	                                     Common::Array<byte> &savedPalette, uint16 &savedViewportX);
	void restoreFullscreenInventoryMedia(const Graphics::ManagedSurface &savedFrame,
	                                     const Common::Array<byte> &savedPalette, uint16 savedViewportX);
	/** Drains the host's events; true when the showing must end at once. */
	bool pollFullscreenMediaEvents(bool &dismissed);
	/** One subtitled line of the tape with the reels turning; true when the recording must stop. */
	bool runZivTapeSpeechLine(InventoryMediaPlayer &media, uint16 group, uint8 line, uint8 red, uint8 green,
	                          uint8 blue, uint8 &frame, uint32 &frameMs);

	// --- The travel map ------------------------------------------------------------------------

	/** Saves the actor's pose and sends the main flow to the travel screen. */
	void requestTravelScreenSelection(uint8 fromChapter);
	/** Puts a destination in the first free slot and shows it; false when it is held or no slot is free. */
	bool unlockTravelDestination(uint8 destination);
	void showTravelScreenViewer() override;

	// --- Composites -------------------------------------------------------------------

	void drawPlayableComposite();
	void drawPreviewComposite();
	void drawCutsceneComposite(bool drawActor, uint8 facing, uint8 cel, int x, int y, bool drawFace,
	                           uint8 faceFacing, uint8 faceFrame, int faceX, int faceY, uint8 drawOrder);
	void drawActiveAndSecondaryActorFrames(bool drawActor, uint8 facing, uint8 cel, int x, int y, bool drawFace,
	                                       uint8 faceFacing, uint8 faceFrame, int faceX, int faceY, int rowLimit);
	void drawActiveActorFrame(uint8 facing, uint8 cel, int x, int y, int rowLimit);
	int drawSecondaryActorFrame(uint8 facing, uint8 frame, int x, int y);
	void drawActionOverlayLayer();

	// --- Gameplay-loop delegate ----------------------------------------------------------

	const SceneHotspotTable &hotspots() const override { return _hotspotTable; }
	const Graphics::Surface &savedFramebuffer() const override { return _surfaces.savedFramebuffer.rawSurface(); }
	uint16 viewportXOffset() const override { return _viewportX; }
	uint16 viewportYOffset() const override { return 0; }
	void prepareGameplayLoop() override;
	void advanceGameplayLoop(uint32 elapsedMs) override;
	void drawGameplayFrame() override { drawPlayableComposite(); }
	void presentGameplayFrame(const SceneHoverCaption &caption, const GameplayPanelState &panel) override;
	void invalidatePresentationPalette() override { _surfaces.presentationPalette.markAllDirty(); }
	void prepareOptionsMenuPalette(Common::Array<uint8> &out) const override {
		out = _surfaces.workingPalette;
		if (shouldApplyGameplayPanelObjectPalette())
			_panelArt.applyInteractiveObjectPalette(out);
	}
	Common::Path optionsMenuSoundBank0ArchiveName() const override { return Common::Path(_config.soundArchiveName); }
	bool optionsMenuSpeechPreviewSampleId(uint16 &sampleId) const override;
	void suspendAudioForOptionsMenu() override;
	bool shouldExitGameplayLoop() const override;
	/** Reloads the room's texts after the subtitle language changed; keeps the old ones when that fails. */
	void refreshTranslatedText() override;
	Common::String inventoryItemName(uint8 owner, uint8 item) const override;
	uint8 randomSharedInventorySpeechFrame(uint8 n) override { return (uint8)_random.getRandomNumber(n); }
	void playSharedInventorySound(uint8 sample) override { _soundPlayers[0].playSample(sample, 100, false); }
	void handleLeftClick(const GameplayLoopCursorState &state) override;
	void handleInventoryItemClick(const GameplayLoopCursorState &state) override;

	// --- Dialogue-menu delegate --------------------------------------------------------------

	Common::String dialogueMenuText(uint8 textGroup, uint8 textId) const override {
		return _textStore.dialogueMenuText(textGroup, textId);
	}
	void advanceDialogueMenu(uint32 elapsedMs) override { advanceGameplayLoop(elapsedMs); }
	void drawDialogueMenuFrame() override { drawPlayableComposite(); }
	void presentDialogueMenuFrame(const DialogueMenuState &state) override {
		presentFrame(nullptr, nullptr, true, &state);
	}

	// --- Room hooks ------------------------------------------------------------------------

	virtual uint32 resource000ActorBankTableEntry() const { return _config.actorBankTableEntry; }
	virtual const uint8 *actorPathStepDeltaTable() const { return _config.actorPathStepDeltaTable; }
	virtual uint32 actorPathStepDeltaTableSize() const { return _config.actorPathStepDeltaTableSize; }
	virtual uint32 framebufferResourceChunkIndex() const { return 0; }
	virtual int alternatePaletteResourceChunkIndex() const { return -1; }
	virtual bool isAlternatePaletteResourceActive() const { return false; }
	virtual int replacementFillRunsResourceChunkIndex() const { return -1; }
	virtual int replacementPaletteMaskResourceChunkIndex() const { return -1; }
	virtual bool shouldConvertSavedFramebufferFF() const { return false; }
	virtual bool shouldLoadArenaChunk(uint32 chunk) const;
	virtual void runExitSideEffectsAfterLoop() {}
	virtual bool shouldPresentPreviewBeforeEntrySequence() const { return !_config.skipsPreviewBeforeEntry; }
	virtual bool shouldUseActorDepthTest(int x, int y) const { return _config.usesActorDepthTest; }
	virtual void initializeCustomPreviewState() { initializeDefaultPreviewState(); }
	virtual void drawCustomComposite(bool drawActor, uint8 facing, uint8 cel, int x, int y, bool drawFace,
	                                 uint8 faceFacing, uint8 faceFrame, int faceX, int faceY, uint8 drawOrder);
	virtual void prepareCustomComposite(bool drawsActor, uint8 facing, int x, int y, uint8 drawOrder) {}
	virtual void drawCustomBackgroundComposite(int actorX, int actorY) {}
	virtual void drawCustomActorForegroundComposite(int actorX, int actorY, uint8 region) {}
	virtual void drawCustomForegroundComposite(int actorX, int actorY) {}
	virtual bool shouldDrawSecondaryActorInPlayableComposite() const { return !_overlayPlayer.active; }
	virtual bool shouldApplyGameplayPanelObjectPalette() const { return true; }
	virtual void runCustomEntrySequence();
	virtual void prepareCustomGameplayLoop() {}
	virtual void advanceCustomGameplayLoop(uint32 elapsedMs) {}
	virtual void advancePrimarySpeechAnimation(uint32 elapsedMs) {
		if (_speech.primaryTalking)
			advancePrimaryDialogueSpeechFrame(elapsedMs);
	}
	virtual bool shouldAnimatePrimarySpeechLine() const { return true; }
	virtual uint8 primarySpeechAnimationInitialFrame(uint8 group, uint8 base) const { return base; }
	virtual uint8 primarySpeechAnimationFrameCount(uint8 group) const { return 5; }
	virtual uint32 primarySpeechAnimationFrameMillis(uint8 group) const { return 75; }
	virtual uint8 primarySpeechVolumePercent(uint8 group) const { return 100; }
	virtual void primarySpeechAnimationStarted(uint8 group, uint8 base) {}
	virtual void setPrimaryLeftSpeechFrame(uint8 frame) {}
	virtual void advanceAmbientAudio(uint32 elapsedMs) { updateAmbientAudioAndMusicCues(elapsedMs); }
	virtual void advanceFullscreenAnimation(uint32 elapsedMs) { updateAmbientAudioAndMusicCues(elapsedMs); }
	virtual AmbientAudioProfile ambientAudioProfile() const;
	virtual void realtimeSpeechEnded(uint8 line, bool notify) {}
	virtual bool dispatchCustomSceneAction(uint16 actionId) { return false; }
	virtual bool shouldPlayGameplayClickPath() const { return true; }
	virtual uint8 customizeSceneActionFacing(uint16 actionId, uint8 facing) const { return facing; }
	virtual bool adjustCustomWalkTargetToFloorMask(int &x, int &y) const { return false; }
	virtual void prepareCustomActorPathRoute(int x, int y) {}
	bool customizeRouteSegment(uint8 currentRegion, uint8 nextRegion, const ActorPathBuildState &state,
	                           const ScenePoint &boundary, int &requestedFacing, bool &restoreStepDeltas) override {
		return false;
	}
	bool customizeRouteFinal(uint8 currentRegion, uint8 targetRegion, const ActorPathBuildState &state, int targetX,
	                         int targetY, int &requestedFacing, bool &restoreStepDeltas) override {
		return false;
	}
	virtual bool applyCustomSceneStateToHotspotsAndPatches(uint8 code) { return false; }
	virtual uint8 primarySpeechAnimationBaseFrame(uint8 group) const { return 0; }
	virtual void setPrimarySpeechAnimationFrame(uint8 group, uint8 frame) {}
	virtual void primarySpeechAnimationRestored(uint8 group, uint8 frame) {}
	void handleAnimationFrameHook(uint8 hook, uint32 frame) override {}
	virtual void advanceTransitionAnimation(uint32 elapsedMs);
	uint8 paletteRegionAt(int x, int y) const override;

	// --- Animation-player delegate -----------------------------------------------------------

	bool animationPlaybackShouldStop() const override;
	void presentAnimationFrame() override;
	bool waitForAnimationFrame(uint32 ms, bool allowSkip) override;
	bool consumeAnimationFastForwardRequest() override;
	void handleAnimationFrameEvent(const AnimationFrameEvent &event, uint32 frame) override;
	/** Polls one batch of host events during a blocking step; true when the wait must end. */
	virtual bool pollEvents(bool allowSkip);

protected:
	VelmoraEngine *_engine;
	PlayableSceneConfig _config;
	uint16 _entryState;
	SceneResources _resources;
	SceneSurfaceState _surfaces;
	GameplayPanelArt _panelArt;
	Common::Array<byte> _resource000Offsets;
	Common::Array<byte> _resource000Sizes;
	SceneActorBanks _actorBanks;
	SceneTextStore _textStore;
	ActorPathController _pathController;
	SceneHotspotTable _hotspotTable;
	SoundBank0Player _soundPlayers[4];
	ResidentSoundEffectPlayer _residentEffects;
	Common::RandomSource _random;
	SceneLayerStack _layerStack;
	RealtimeAnimationTracks _animationTracks;
	SceneAnimationPlayer _animationPlayer;
	uint32 _concurrentPathElapsedMillis = 0;
	uint32 _concurrentPathFrameMillis = 0;
	uint32 _concurrentPathNextFrame = 0;
	SpeechController _speech;
	SpeechPlayer _realtimeSpeechPlayer;
	RealtimeSpeechLine _realtimeSpeech;
	ActionOverlayPlayer _overlayPlayer;
	uint8 _roomScratch[kRoomScratchBytes];
	uint8 _roomScratchFlags[kRoomScratchFlags];
	uint32 _ambientElapsedMs = 0;
	uint8 _ambientPreviousMusicCue = 0;
	uint8 _ambientSoundCue = 0;
	uint8 _ambientPreviousSoundCue = 0;
	uint16 _viewportX = 0;
	uint16 _viewportMinX = 0;
	uint16 _viewportMaxX = 0;
	int32 _viewportFollowX = 0;
	bool _concurrentPathActive = false;
	bool _activeActorWalking = false;
	bool _concurrentPathPlayerDirected = false;
	bool _concurrentPathFootstepSounded = false;
	uint16 _concurrentPathPendingAction = 0;
	bool _actionRunning = false;
	Common::String _captionText;
	uint8 _captionColours[2][3];
	int32 _activeActorX = 0;
	int32 _activeActorY = 0;
	uint8 _activeActorFacing = 0;
	uint8 _activeActorCel = 0;
	uint8 _activeActorRegion = 0;
	uint8 _actionHotspotItem = 0;
	uint8 _actionInventoryItem = 0;
	uint8 _actionRelationItem = 0;
	bool _skipRequested = false;
	bool _stepAdvanceRequested = false;

private:
	bool loadRoom();
	/** Mouse moves, quit and the host menu during a blocking wait; true when the wait must end. */
	bool handleHostFlowEvent(const Common::Event &event, bool presentAfterMenu);
	/** Moves the working palette toward `reference` (rising) or toward black in 22 presented passes. */
	bool runPaletteFade(const Common::Array<byte> &reference, bool rising);
	void showFullscreenInventoryPicture(const InventoryMediaPlayer &media);
	/** Swaps the medium in, runs `play` and swaps the room back. */
	bool showFullscreenMedia(const InventoryMediaPlayer &media, const std::function<void()> &play);
	uint8 drawAmbientCue(uint8 first, uint8 count, uint8 avoid);
	void clearConcurrentPathState();
	void resetAmbientState();
	void clearActionState();
	bool isPlayerActorSpeakingRealtime() const;
	bool clickIsBlocked();
	void finishClickAction();
	void dispatchToRoomThenShared(uint16 actionId);
	void finishSpeechPart(SpeechOverlay &overlay, bool leftVariant);
	void showSpeechText(SpeechOverlay &overlay, const Common::String &text, uint16 x, int y, uint8 colour);
	void startPrimarySpeechAnimation(uint8 group);
	void advanceRealtimeSpeech(uint32 elapsedMs);
	void startWalkToActionTarget(uint8 hotspotItem, const SceneVerbActionRecord &record, bool relation);
	bool queueConcurrentPath(int targetX, int targetY, uint8 finalFacing, uint8 finalCel, uint32 frameMillis);
	void applyPathFrame(const ActorPathFrame &frame);
	void applyFootstepRule(uint32 frameIndex);
	/** Plays the queued walk frame by frame; true when a wait was interrupted. */
	bool playBlockingWalkFrames(bool endOnPendingSkip);
	void drawAndPresent();
	ActorDepthTest actorDepthTest(int x, int y) const;
};

} // namespace Velmora

#endif
