#ifndef VELMORA_DASHWICK_ROOMS_CHAPTER6_SCENE8240_H
#define VELMORA_DASHWICK_ROOMS_CHAPTER6_SCENE8240_H

#include "dashwick/rooms/chapter4/scene6240.h"

namespace Velmora {
namespace Dashwick {

/**
 * The wide street in the last chapter: Rutger's door, where items 9 and 10
 * open his two scenes, the figure idling by it, Rutger's one walk out into
 * the street and the pods collected after his last topic.
 */
class Scene8240 : public Scene6240 {
public:
	Scene8240(DashwickAudio &audio, DashwickInventory &inventory, const DashwickStrings &strings,
	          DashwickGameType type);

	static const uint kFigureSteps = 65;
	static const uint kRutgerSteps = 150;
	/** The picture of the usual figure (`rutger` false) or of Rutger at step `index`; 0 past the table. */
	static uint8 figurePicture(bool rutger, uint index);

	uint8 inventoryPresentation() const override;
	Common::U32String hotspotName(uint8 hotspot) const override;
	bool loadCustomResources() override;
	bool applyCustomBackgroundPatches() override;
	void applyCustomHotspotState() override;
	void prepareCustomGameplayLoop() override { _figureClock = _now; }
	void runCustomEntrySequence() override;
	void advanceCustomGameplayLoop(uint32 elapsed) override;
	void drawCustomBackgroundComposite(Graphics::ManagedSurface &view) override;
	int dispatchCustomSceneAction(uint16 action) override;
	void resumeAmbientAudio(bool started) override;
	void runExitSideEffectsAfterLoop() override;
	/** Rutger's walk out holds the rest of the room's logic. */
	bool updateCustomSequence() override { return _rutgerArriving; }
	void handleAnimationFrameHook() override;
	void finishCustomFilm() override;

	// The room's own state, for the tests.
	uint figureState() const { return _figureState; }
	uint figureFrame() const { return _figureFrame; }
	uint filmNumber() const { return _filmNumber; }
	bool rutgerHere() const { return _rutgerHere; }
	bool rutgerArriving() const { return _rutgerArriving; }
	bool collectingPods() const { return _collectingPods; }
	/** The step of the figure drawn now (the arrival animation's step + 69 while it shows). */
	uint drawnFigureStep() const;

protected:
	void stepFigure();
	void stepUsualFigure();
	void walkThroughDoor(uint16 room);
	void startFilm(uint8 film);

	DashwickAnimation _figureAnimation;
	uint32 _figureState = 0;
	uint32 _filmNumber = 0;
	uint32 _figureFrame = 0;
	uint32 _figureClock = 0;
	bool _rutgerHere = false;
	bool _rutgerArriving = false;
	bool _collectingPods = false;
};

} // namespace Dashwick
} // namespace Velmora

#endif
