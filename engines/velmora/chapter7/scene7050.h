#ifndef VELMORA_CHAPTER7_SCENE7050_H
#define VELMORA_CHAPTER7_SCENE7050_H

#include "common/rect.h"

#include "chapter7/chapter7_rooms.h"
#include "rooms/playable_scene.h"
#include "rooms/room_skeleton.h"

namespace Velmora {

/**
 * The room behind room 7040: a second figure with its idle gesture and one
 * conversation, item 16, and, with the restored content, the rag the figure
 * waves and a records hotspot.
 */
class Scene7050 : public PlayableScene {
public:
	static const uint8 kSecondaryActorFrames[45];
	static const Common::Rect kHeldRagRects[10];

	enum FigureState : uint8 { kIdle = 0, kBlinking = 1, kRising = 2, kLooping = 3, kLowering = 4, kScripted = 5 };

	explicit Scene7050(VelmoraEngine *engine);
	~Scene7050() override;

	void handleLeftClick(const GameplayLoopCursorState &state) override;
	void initializeCustomPreviewState() override;
	void prepareCustomComposite(bool drawsActor, uint8 facing, int x, int y, uint8 drawOrder) override;
	void drawCustomForegroundComposite(int actorX, int actorY) override;
	void runCustomEntrySequence() override;
	void prepareCustomGameplayLoop() override;
	void advanceCustomGameplayLoop(uint32 elapsedMs) override;
	bool dispatchCustomSceneAction(uint16 actionId) override;
	bool adjustCustomWalkTargetToFloorMask(int &x, int &y) const override;
	bool applyCustomSceneStateToHotspotsAndPatches(uint8 code) override;
	uint8 primarySpeechAnimationBaseFrame(uint8 group) const override { return group == 8 ? 36 : 1; }
	void setPrimarySpeechAnimationFrame(uint8 group, uint8 frame) override { _figureFrame = frame; }

	void updateHeldRagHotspot();
	void advanceSecondaryActorAnimation(uint32 elapsedMs);
	void initializeDialogueRecords(Common::Array<DialogueChoiceRecord> &records) const;
	void runDialogueMenuRow98();
	void handleActionSlot01ReturnToG04();
	void handleActionSlot10PickupItem10();

	uint8 figureFrame() const { return _figureFrame; }
	uint8 figureState() const { return _figureState; }
	void setFigure(uint8 state, uint8 frame) {
		_figureState = state;
		_figureFrame = frame;
	}
	uint8 gestureRepeatsLeft() const { return _gestureRepeatsLeft; }

private:
	void resetFigure();
	void figureSays(uint8 variant, bool gestured);
	/** The figure's frames first..first + 4, the first at once and a wait after each later one. */
	void runGestureFrames(uint8 first);
	/** The stage's item names, item 2 renamed once the figure was talked to. */
	Common::Array<byte> itemNames() const;
	void addRestoredHotspots();

	uint8 _gestureRepeatsLeft = 0;
	uint8 _recordsRemarkVariant = 0;
	uint8 _figureFrame = 1;
	uint8 _figureState = kIdle;
	RoomIntervalTimer _figureClock;
};

} // namespace Velmora

#endif
