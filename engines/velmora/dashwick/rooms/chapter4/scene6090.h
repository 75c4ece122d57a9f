#ifndef VELMORA_DASHWICK_ROOMS_SCENE6090_H
#define VELMORA_DASHWICK_ROOMS_SCENE6090_H

#include "dashwick/props/shared_props.h"
#include "dashwick/rooms/room_scene.h"

namespace Velmora {
namespace Dashwick {

/**
 * The street where Vivev works: his opening talk on the first visit,
 * conversation six, item 27 shown to him, item 28 given, item 31 taken,
 * and after item 28 the way to the meeting in room 6080.
 */
class Scene6090 : public DashwickRoomScene {
public:
	Scene6090(DashwickAudio &audio, DashwickInventory &inventory, const DashwickStrings &strings,
	          DashwickGameType type);

	Common::U32String hotspotName(uint8 hotspot) const override;
	bool loadCustomResources() override;
	bool applyCustomBackgroundPatches() override;
	void applyCustomHotspotState() override;
	void prepareCustomGameplayLoop() override { _vivev.setClock(_now); }
	void runCustomEntrySequence() override;
	void advanceCustomGameplayLoop(uint32) override;
	void drawCustomBackgroundComposite(Graphics::ManagedSurface &surface) override;
	void drawCustomForegroundComposite(Graphics::ManagedSurface &surface) override;
	int dispatchCustomSceneAction(uint16 action) override;
	void handleCustomDialogueChoice(uint8 id) override;
	uint16 dialoguePlayerCue() const override { return 81; }
	uint16 dialogueResponseCue() const override { return 91; }
	float actorHeight() const override;

	void startVivevConversation();
	const VivevAnimation &vivev() const { return _vivev; }

private:
	/** Vivev starts to talk: his own sounds stop. */
	void vivevTalks();
	void drawVivev(Graphics::ManagedSurface &surface);

	VivevAnimation _vivev;
	DashwickAnimation _vivevFrames;
};

} // namespace Dashwick
} // namespace Velmora

#endif
