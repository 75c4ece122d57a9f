#ifndef VELMORA_DASHWICK_ROOMS_SCENE5100_H
#define VELMORA_DASHWICK_ROOMS_SCENE5100_H

#include "dashwick/film/speech.h"
#include "dashwick/rooms/room_scene.h"

namespace Velmora {
namespace Dashwick {

/**
 * Desert spot 6, the hangar: the stud (speaker 1) with its own clock and
 * lines, the visitor (speaker 2) of the entry scene, the wanderers of stage
 * 1, the hangar's interior as a second floor of the same room, items 19 and
 * 21, and item 9 handed to the stud, which opens the door for the plan.
 */
class Scene5100 : public DashwickRoomScene {
public:
	Scene5100(DashwickAudio &audio, DashwickInventory &inventory, const DashwickStrings &strings,
	          DashwickGameType type);

	static const uint kHotspots = 19;
	static const uint32 kStudCycle = 260;

	/** The stud's frame at clock value `clock`. */
	static uint8 studFrame(uint32 clock);

	void setCameraX(int x) override;
	uint8 actionCursor(uint8 hotspot) const override;
	const Common::U32String &subtitle() const override;
	uint8 subtitleColor() const override;
	Common::U32String hotspotName(uint8 hotspot) const override;
	bool loadCustomResources() override;
	bool applyCustomBackgroundPatches() override;
	void applyCustomHotspotState() override;
	void runCustomEntrySequence() override;
	void advanceCustomGameplayLoop(uint32 elapsed) override;
	void drawCustomBackgroundComposite(Graphics::ManagedSurface &surface) override;
	void drawCustomForegroundComposite(Graphics::ManagedSurface &surface) override;
	int dispatchCustomSceneAction(uint16 action) override;
	void stopAmbientSpeech() override;
	int16 sceneViewportYOffset() const override { return 0; }
	bool usesAlternateActor() const override { return false; }
	void setupActorDepth(DashwickActor::RenderParams &params) const override;
	bool shouldFollowCamera() const override;
	bool roomAnimationInForeground() const override { return true; }
	bool adjustCustomWalkTargetToFloorMask(Common::Point &target) const override;
	void handleAnimationFrameHook() override;
	void drawRoomAnimation(Graphics::ManagedSurface &view) override;
	float actorHeight() const override;
	const DashwickHotspot *hotspot(uint8 id) const override;
	const char *actionCaptionVariant(uint8 hotspot, bool look, uint8 item) const override;

	/** The floor code nearest above or below the hero in his column; 0 when none or outside the room. */
	uint8 actorWalkZone() const;
	/** The stud's clock, its lines and its sounds. */
	void updateStud(uint32 elapsed);
	/** The stud, its stand, the object of hotspot 8 and the visitor. */
	void drawRoomComposite(Graphics::ManagedSurface &view);

	uint32 studClock() const { return _studClock; }
	void setStudClock(uint32 clock) { _studClock = clock; }
	bool studSpeaking() const { return _studSpeech.shown(); }
	uint8 wanderCount() const { return _wanderCount; }
	uint8 wanderFrame() const { return _wanderFrame; }
	bool wanderActive() const { return _wanderActive; }
	bool entryScene() const { return _entryScene; }

private:
	bool animationShows(uint16 action) const { return _animationAction == action && roomAnimationShown(); }
	/** Starts the stud's own line (text, variant) of the room's stage. */
	void startStudLine(uint16 text, uint8 variant);
	void startStudRow();
	/** Whether nothing holds the stud's clock and the wanderers (a queued exit, a line of the stud). */
	bool roomFree() const;
	/** Walks straight through the walk map (`ownPath` false) or through the room's path planning. */
	void walk(Common::Point target, uint8 facing, bool ownPath = false);
	void leaveHangarBy(uint8 variant);
	void drawFrame(Graphics::ManagedSurface &view, const DashwickAnimation &animation, uint frame);
	/** Copies the room's own picture of the stud's place over the view. */
	void restoreStudPlace(Graphics::ManagedSurface &view);
	void drawAnimationStep(Graphics::ManagedSurface &view, bool overlay);
	void beginWithOverlay(uint16 action, uint chunk, uint frames, const Common::Array<uint8> &list, bool hidesHero,
	                      uint overlayChunk, uint overlayFrames, const Common::Array<uint8> &overlay);

	DashwickAnimation _standAnimation;
	DashwickAnimation _itemAnimation;
	DashwickAnimation _wanderAnimation;
	DashwickAnimation _studAnimation;
	DashwickAnimation _studStage2Animation;
	DashwickAnimation _entryFigureAnimation;
	Common::Array<DashwickHotspot> _hotspots;
	DashwickSpeech _studSpeech;
	SceneSpeechCue _studCue;
	uint8 _studLine = 0;
	uint32 _studClock = 0;
	uint32 _studTimer = 0;
	uint32 _panTimer = 0;
	int8 _studStage = -1;
	uint8 _wanderSegment = 0;
	uint8 _wanderCount = 0;
	uint8 _wanderFrame = 88;
	uint32 _wanderTimer = 0;
	bool _wanderActive = false;
	bool _entryScene = false;
	uint8 _entryFigureFrame = 0;
};

} // namespace Dashwick
} // namespace Velmora

#endif
