#ifndef VELMORA_DASHWICK_ROOMS_SCENE4070_H
#define VELMORA_DASHWICK_ROOMS_SCENE4070_H

#include "dashwick/rooms/room_scene.h"

namespace Velmora {
namespace Dashwick {

/**
 * The close-up of Willy at his desk, entered from the museum hall: a
 * conversation (4070), the coffee handed over (4071) or item 14 shown to him
 * (4072). The first conversation ends in Willy's errand talk; every visit
 * ends with the hero turning away and going back to the hall's lower floor.
 */
class Scene4070 : public DashwickRoomScene {
public:
	Scene4070(DashwickAudio &audio, DashwickInventory &inventory, const DashwickStrings &strings,
	          DashwickGameType type);

	uint8 willyFrame() const { return _willyFrame; }

protected:
	bool loadCustomResources() override;
	void runCustomEntrySequence() override;
	void drawCustomBackgroundComposite(Graphics::ManagedSurface &view) override;
	bool handleCustomDialogueReply() override;
	void handleCustomDialogueChoice(uint8 id) override;
	void runCustomDialogueIntro() override;
	void finishCustomConversation() override;
	void updateActor(uint32 elapsed, int pan, bool inventoryOpen) override;
	uint sceneTextNumber() const override { return 406; }
	void finishCustomAnimation(uint16 step) override;
	void handleAnimationFrameHook() override;

private:
	/** Opens conversation 2 with the topics the story allows and its opening lines. */
	void startWillyConversation();
	/** Queues a line of Willy's. */
	void willySays(uint16 text, uint8 variant) { say(text, variant, false, 1); }
	/** Plays a room animation of `chunk` (`frames` frames) through `list`. */
	void play(uint16 step, uint chunk, uint frames, const Common::Array<uint8> &list, bool hidesHero, uint duration);

	DashwickAnimation _willyAnimation;
	uint8 _willyFrame = 54;
};

} // namespace Dashwick
} // namespace Velmora

#endif
