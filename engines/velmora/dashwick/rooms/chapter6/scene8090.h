#ifndef VELMORA_DASHWICK_ROOMS_CHAPTER6_SCENE8090_H
#define VELMORA_DASHWICK_ROOMS_CHAPTER6_SCENE8090_H

#include "dashwick/props/shared_props.h"
#include "dashwick/rooms/room_scene.h"

namespace Velmora {
namespace Dashwick {

/**
 * The street before the seance house, with Vivev at its door until he goes
 * out into the town. Entered as 8091 the hero comes back out of the house,
 * as 8093 Vivev takes item 11, as 8094 he has just left, and as 8092 the
 * room plays the closing scene of the chapter before, which leads into the
 * house and the last chapter.
 */
class Scene8090 : public DashwickRoomScene {
public:
	Scene8090(DashwickAudio &audio, DashwickInventory &inventory, const DashwickStrings &strings,
	          DashwickGameType type);

	bool busy() const override { return closingScene() || DashwickRoomScene::busy(); }
	bool playingVideo() const override { return closingScene() || DashwickRoomScene::playingVideo(); }
	void skipVideo() override;
	bool loadCustomResources() override;
	bool applyCustomBackgroundPatches() override { return applyPatch(_doorOpen ? 5 : 6); }
	void applyCustomHotspotState() override;
	void prepareCustomGameplayLoop() override;
	void runCustomEntrySequence() override;
	void advanceCustomGameplayLoop(uint32 elapsed) override;
	void drawCustomBackgroundComposite(Graphics::ManagedSurface &view) override;
	void drawCustomForegroundComposite(Graphics::ManagedSurface &view) override;
	int dispatchCustomSceneAction(uint16 action) override;
	void handleCustomDialogueChoice(uint8 id) override;
	void resumeAmbientAudio(bool restart) override;
	uint8 initialActorFacing() const override { return 7; }
	bool drawCustomComposite(Graphics::ManagedSurface &view) override;
	bool roomAnimationInForeground() const override { return _position.y < 460; }
	int8 customizeSceneActionApproach(uint8 hotspot, bool useAction, uint8 item, int8 approach) const override;
	bool updateCustomSequence() override;
	void handleAnimationFrameHook() override;
	uint16 dialogueCue(uint8 choice, bool response) const override;
	float actorHeight() const override;
	const char *actionCaptionVariant(uint8 hotspot, bool look, uint8 item) const override;

	void startVivevConversation();
	void enterHouse(bool byStory);
	void returnFromHouse();

	// The room's own state, for the tests.
	uint16 houseTarget() const { return _houseTarget; }
	uint32 sequenceState() const { return _sequenceState; }
	bool doorOpen() const { return _doorOpen; }
	uint8 vivevPoseFrame() const { return _vivevPoseFrame; }
	const VivevAnimation &vivev() const { return _vivev; }

protected:
	bool closingScene() const { return loadedRoom == 8092; }
	/** Holds Vivev in frame `frame` of pose chunk `chunk` (`frames` frames), talking from `talkFrame`. */
	void pose(uint chunk, uint frames, uint8 frame, uint8 talkFrame);
	/** Vivev stops his idle life to talk. */
	void vivevTalks();
	void line(uint16 text, uint8 variant, uint8 speaker) { say(text, variant, false, speaker); }
	/** The hero's remark on the news when he comes out of the house by story. */
	void sayNewsRemark();
	void restoreEntrance();
	void drawVivev(Graphics::ManagedSurface &view);
	/** The speaker of the line on show, -1 when none is. */
	int shownSpeaker() const;

	VivevAnimation _vivev;
	DashwickAnimation _vivevFrames;
	DashwickAnimation _vivevPose;
	DashwickAnimation _heroTalkAnimation;
	uint32 _sequenceState = 0;
	uint32 _sequenceStart = 0;
	uint8 _vivevPoseFrame = 0;
	uint8 _vivevPoseTalkFrame = 0;
	bool _vivevInAnimation = false;
	bool _doorOpen = false;
	bool _remarkOnReturn = false;
	uint16 _houseTarget = 8100;
};

} // namespace Dashwick
} // namespace Velmora

#endif
