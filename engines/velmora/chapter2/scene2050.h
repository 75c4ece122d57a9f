#ifndef VELMORA_CHAPTER2_SCENE2050_H
#define VELMORA_CHAPTER2_SCENE2050_H

#include "gameplay_state.h"
#include "rooms/playable_scene.h"

#include <functional>

namespace Velmora {

static const uint32 kMuralHitMaskBytes = 1024 * 480;

/**
 * Decodes the mural's hit mask, records of {value, run length LE16}; true
 * only when the runs fill exactly 1024 x 480 bytes (`mask` is then that size).
 */
bool decodeMuralHitMask(const byte *data, uint32 size, Common::Array<byte> &mask);
/**
 * Scrambles tiles[0..47] so that no tile is in its place, drawing with
 * `draw(max)` (0..max); a source that keeps failing gives the fixed rotation
 * (each position shows the next tile).
 */
void scrambleMuralTiles(uint8 *tiles, const std::function<uint32(uint32 max)> &draw);
/** Whether tiles[0..47] hold every tile 1..48 once. */
bool isValidMuralPermutation(const uint8 *tiles);

/** The mural chamber: the tile puzzle, the seal it reveals and the way into the labyrinth. */
class Scene2050 : public PlayableScene {
public:
	explicit Scene2050(VelmoraEngine *engine);
	~Scene2050() override;

	int32 idleTrackIndex() const { return _idleTrackIndex; }
	bool sealClipActive() const { return _sealClipActive; }
	uint8 selectedMuralTile() const { return _selectedMuralTile; }
	const Common::Array<byte> &muralHitMask() const { return _muralHitMask; }

	void initializeCustomPreviewState() override;
	void drawCustomForegroundComposite(int actorX, int actorY) override;
	void runCustomEntrySequence() override;
	void prepareCustomGameplayLoop() override { resetLayersAndIdleTrack(); }
	void advanceCustomGameplayLoop(uint32 elapsedMs) override;
	bool dispatchCustomSceneAction(uint16 actionId) override;
	bool adjustCustomWalkTargetToFloorMask(int &x, int &y) const override;
	bool customizeRouteSegment(uint8 currentRegion, uint8 nextRegion, const ActorPathBuildState &state,
	                           const ScenePoint &boundary, int &requestedFacing, bool &restoreStepDeltas) override;
	bool customizeRouteFinal(uint8 currentRegion, uint8 targetRegion, const ActorPathBuildState &state, int targetX,
	                         int targetY, int &requestedFacing, bool &restoreStepDeltas) override;
	bool applyCustomSceneStateToHotspotsAndPatches(uint8 code) override;
	AmbientAudioProfile ambientAudioProfile() const override;
	void handleAnimationFrameHook(uint8 hook, uint32 frame) override;

	void runGoToLabyrinth();
	void runLongLabyrinthWalkClip();
	void runSealDiscoverySequence();
	void runGuidedMuralAction();

	// The mural puzzle
	void runMuralPuzzleSubscreen();
	bool loadMuralHitMask();
	void randomizeMuralTilePermutation();
	void drawMuralTileGrid(uint32 pictureChunk);
	void copyMuralTile(uint8 position, uint8 tile, const byte *picture, byte *framebuffer);
	void drawMuralSelectionHighlight(uint8 position);
	void clearMuralSelectionHighlight(uint8 position);
	void handleMuralTileClick(uint8 position, bool &solved);
	/** The tile shown at grid position 1..48 (its story flag). */
	uint8 &muralTileAt(uint8 position);
	uint32 muralTilesInPlace();

private:
	void resetLayersAndIdleTrack();
	void setSolvedMuralPermutation();
	/** Whether picture chunk k is a whole picture inside the arena. */
	bool muralPictureUsable(uint32 chunk) const;
	uint32 currentMuralPicture();
	void presentMural();
	void drawMuralFrame(uint8 position, bool clear);
	/** Rotates colours 240-244 once. */
	void rotateMuralHighlight();
	/** After the mural: the seal is found when the solved mural has not shown it yet. */
	void discoverSealIfSolved();

	int32 _idleTrackIndex = -1;
	bool _sealClipActive = false;
	uint8 _sealClipFrame = 0;
	uint32 _sealWalkFrameIndex = 0;
	bool _sealRemarkStarted = false;

	bool _muralPermutationPrepared = false;
	uint8 _muralPermutationPicture = 0;
	uint8 _selectedMuralTile = 0;
	Common::Array<byte> _muralHitMask;
	uint32 _highlightRotationMillis = 0;
};

} // namespace Velmora

#endif
