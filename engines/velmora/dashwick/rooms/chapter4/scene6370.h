#ifndef VELMORA_DASHWICK_ROOMS_SCENE6370_H
#define VELMORA_DASHWICK_ROOMS_SCENE6370_H

#include "dashwick/rooms/room_scene.h"

namespace Velmora {
namespace Dashwick {

/**
 * The meeting with Sushi: she arrives, talks (conversation 5) and leaves,
 * and the hero goes back to the square. Chapter 6's revisit builds on it.
 */
class Scene6370 : public DashwickRoomScene {
public:
	Scene6370(DashwickAudio &audio, DashwickInventory &inventory, const DashwickStrings &strings,
	          DashwickGameType type);

	static constexpr uint8 kLeaving = 79;
	static constexpr uint8 kTalking = 63;

	bool loadCustomResources() override;
	void runCustomEntrySequence() override;
	void drawCustomBackgroundComposite(Graphics::ManagedSurface &surface) override;
	int dispatchCustomSceneAction(uint16 action) override;
	void handleCustomDialogueChoice(uint8 id) override;
	int16 sceneViewportYOffset() const override { return 200; }
	bool usesAlternateActor() const override { return false; }
	void setupActorDepth(DashwickActor::RenderParams &params) const override;
	void handleAnimationFrameHook() override;
	float actorHeight() const override;

	/** Conversation 5: its one-line opening, or the main talk. */
	void startSushiConversation(bool opening);
	/** The frame Sushi is drawn with now. */
	uint sushiDrawnFrame() const;
	uint8 sushiFrame() const { return _sushiFrame; }

protected:
	/** The hero's (speaker 0) or Sushi's (speaker 1) conversation line `variant` of text 80 or 90. */
	void talk(uint8 speaker, uint8 variant) { say(speaker ? 90 : 80, variant, false, speaker, 0); }
	/** The hero's and Sushi's lines `first` .. `last`, each said by both in turn. */
	void exchange(uint8 first, uint8 last);

	DashwickAnimation _sushiAnimation;
	DashwickAnimation _backgroundAnimation;
	uint8 _sushiFrame = 54;
	uint32 _sushiLeaveStart = 0;
};

} // namespace Dashwick
} // namespace Velmora

#endif
