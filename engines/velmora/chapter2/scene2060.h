#ifndef VELMORA_CHAPTER2_SCENE2060_H
#define VELMORA_CHAPTER2_SCENE2060_H

#include "rooms/playable_scene.h"

namespace Velmora {

static const uint32 kMazeCellCount = 72;

/** The open doors of a maze cell (bit 0x20 top left .. 0x01 bottom right); a value above 71 reads as cell 42. */
uint8 mazeCellDoors(uint8 cell);
/** The cell a stored maze position stands for: any value above 71 is the entrance, 42. */
uint8 mazeCell(uint8 stored);

/**
 * Copies the room's own actor body into `bank`: chunks `runs[0..5]` (each at
 * most 160,000 bytes) over the six body blocks and `descriptors` (whole
 * 28-byte records) over the frame descriptors. Stops at the first chunk that
 * does not fit (earlier blocks stay replaced); true when all seven fit.
 */
bool installMazeActorBody(ActorSpriteBank &bank, const Common::Array<byte> *const runs[6],
                          const Common::Array<byte> &descriptors);

/** The dark maze: 72 cells of six doors, a light around the actor and a guide along the way out. */
class Scene2060 : public PlayableScene {
public:
	explicit Scene2060(VelmoraEngine *engine);
	~Scene2060() override;

	bool actorBankInstalled() const { return _actorBankInstalled; }
	bool guideActive() const { return _guideActive; }
	uint8 guideDoor() const { return _guideDoor; }
	uint8 guideFrameCount() const { return _guideFrameCount; }
	void setGuide(bool running, uint8 door, uint8 frame);

	bool isInventoryPanelAvailable() const override { return false; }
	void runExitSideEffectsAfterLoop() override;
	void initializeCustomPreviewState() override;
	void drawCustomComposite(bool drawActor, uint8 facing, uint8 cel, int x, int y, bool drawFace, uint8 faceFacing,
	                         uint8 faceFrame, int faceX, int faceY, uint8 drawOrder) override;
	bool shouldApplyGameplayPanelObjectPalette() const override { return false; }
	void runCustomEntrySequence() override;
	void prepareCustomGameplayLoop() override;
	bool dispatchCustomSceneAction(uint16 actionId) override;
	bool adjustCustomWalkTargetToFloorMask(int &x, int &y) const override;
	bool applyCustomSceneStateToHotspotsAndPatches(uint8 code) override;
	AmbientAudioProfile ambientAudioProfile() const override;
	uint8 paletteRegionAt(int x, int y) const override;

	bool installSceneActorBank();
	void transitionToCurrentMazeState();
	void runEntryPathAndGuide(int x0, int y0, uint8 facing, uint8 region, int x1, int y1);
	void restoreActorLightBackgroundRect(int x, int y);
	void drawActorLightLayer(int x, int y);
	void restoreGuideBackgroundRect();
	void drawGuideLayer();

private:
	/** The guide's centre at its current frame; false once it has gone. */
	bool guideCentre(int &x, int &y) const;
	/** Whether scenery at (x, y) stands in front of something whose feet are at `feetY`. */
	bool inFront(int x, int y, int feetY) const;
	/** Restores the base picture over a square of `size` around (cx, cy). */
	void restoreSquare(int cx, int cy, int size);
	/** The remap table applied `passes` times to each colour (identity without a whole table). */
	void buildDarkTables();

	bool _actorBankInstalled = false;
	bool _guideActive = false;
	bool _guideRunning = false;
	uint8 _guideDoor = 0;
	uint8 _guideFrame = 0;
	uint8 _guideFrameCount = 0;
	byte _dark[5][256]; ///< the remap table applied 0..4 times
	bool _hasRemapTable = false;
};

} // namespace Velmora

#endif
