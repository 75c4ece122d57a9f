#ifndef VELMORA_CHAPTER5_SCENE5010_H
#define VELMORA_CHAPTER5_SCENE5010_H

#include "common/array.h"

#include "rooms/playable_scene.h"

namespace Velmora {

/** The frames of one lever move on the hub's switch panel, with the steps at which the hand grabs and lets go. */
struct SwitchPanelMove {
	Common::Array<uint8> frames;
	uint32 grabStep = 0;
	uint32 releaseStep = 0;
};

/**
 * Room 5010, the hub of the mine transport. Once the transport is readied,
 * boarding the cart rides to the station that the two levers of the switch
 * panel choose from a table filled at random at the first departure (the
 * first ride always goes to room 5060). Every station rides back here with
 * state 5011, and the return plays the cart's arrival and the remark the
 * stations left in flag 307.
 */
class Scene5010 : public PlayableScene {
public:
	static constexpr uint32 kIndicatorLayer = 0;
	static constexpr uint32 kHandLayer = 1;
	static constexpr uint32 kShakeFrames = 150;

	explicit Scene5010(VelmoraEngine *engine);
	~Scene5010() override;

	void runExitSideEffectsAfterLoop() override;
	void initializeCustomPreviewState() override;
	void drawCustomComposite(bool drawActor, uint8 facing, uint8 cel, int x, int y, bool drawFace, uint8 faceFacing,
	                         uint8 faceFrame, int faceX, int faceY, uint8 drawOrder) override;
	void runCustomEntrySequence() override;
	bool dispatchCustomSceneAction(uint16 actionId) override;
	bool customizeRouteSegment(uint8 currentRegion, uint8 nextRegion, const ActorPathBuildState &state,
	                           const ScenePoint &boundary, int &requestedFacing, bool &restoreStepDeltas) override;
	bool customizeRouteFinal(uint8 currentRegion, uint8 targetRegion, const ActorPathBuildState &state, int targetX,
	                         int targetY, int &requestedFacing, bool &restoreStepDeltas) override;
	bool applyCustomSceneStateToHotspotsAndPatches(uint8 code) override;
	AmbientAudioProfile ambientAudioProfile() const override;
	void handleAnimationFrameHook(uint8 hook, uint32 frame) override;

	// The hub
	void prepareMineTransport(bool withPicture);
	void enterMineTransport();
	/** Fills the destination table while flag 313 is clear: the current combination leads to 5060, the rest at random. */
	void ensureMineDestinationTable();
	/** The station the current lever combination leads to (5060 for an empty entry). */
	uint16 currentDestination() const;
	void runFirstEntry();
	void runReturnEntry();
	void runReturnShake();
	/** Shows the lever combination on the room's lever indicator. */
	void initializeSwitchLayer();

	// The switch panel
	void runSwitchPanel();
	/** Drains the host's events once; true when the panel must be abandoned at once. */
	bool pollSwitchPanelEvent(bool &closeRequested);
	/** The click-mask value under a screen point (0 outside the mask). */
	uint8 switchPanelMaskPixelAt(int x, int y) const;
	/** Moves a lever for a click-mask value 1..6. */
	void handleSwitchPanelChoice(uint8 region);
	void drawSwitchPanelOverlay();
	void drawMineDestinationLabel();
	/** The text of the destination label ("???" for a station not yet seen). */
	Common::String mineDestinationLabel() const;

	bool showsPreparationPicture() const { return _showsPreparationPicture; }
	bool switchPanelVisible() const { return _switchPanelVisible; }
	uint8 movingLever() const { return _movingLever; }
	bool leverImageVisible() const { return _leverImageVisible; }
	uint8 panelLeverA() const { return _panelLeverA; }
	uint8 panelLeverB() const { return _panelLeverB; }

private:
	/** Clicks at the cursor: a lever position, the close region or nothing. */
	void switchPanelClick(bool &closeRequested);
	void presentRoomFrame();
	uint8 storyFlag(uint16 index) const;

	bool _showsPreparationPicture;
	bool _switchPanelVisible;
	uint8 _movingLever;
	bool _leverImageVisible;
	uint8 _panelLeverA;
	uint8 _panelLeverB;
	uint8 _moveTarget;
};

/** The frame list of a lever move from position `from` to `to` (0..2, different); empty for any other pair. */
SwitchPanelMove buildSwitchPanelAnimation(uint8 from, uint8 to);

} // namespace Velmora

#endif
