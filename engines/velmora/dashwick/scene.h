#ifndef VELMORA_DASHWICK_SCENE_H
#define VELMORA_DASHWICK_SCENE_H

#include "common/array.h"
#include "common/rect.h"
#include "common/types.h"
#include "common/ustr.h"

#include "dashwick/types.h"
#include "dashwick/ui/inventory.h"
#include "dashwick/ui/presentation.h"
#include "hotspot_overlay.h"

namespace Graphics {
class ManagedSurface;
} // namespace Graphics

namespace Velmora {

struct DashwickSaveState;

/**
 * Whatever is shown between the interface bands: a playable room, an end
 * scene or the demo's shack. The engine owns one at a time and drives it
 * only through these operations; the defaults suit a scene without
 * walking, hotspots or dialogue.
 *
 * Calling order: construct -> load(room) -> restoreState() for a saved game
 * or a room change -> setOptions() -> start(now) for a new game, resume()
 * otherwise -> update() and draw() every frame -> captureState() -> destroy.
 */
class DashwickScene : public DashwickPresentation, public HotspotSource {
public:
	~DashwickScene() override {}

	void skipPresentation(uint32) override { skipVideo(); }
	void skipPresentationSpeech(uint32) override { skipSpeech(); }

	virtual bool load(uint16 room) = 0;
	virtual void start(uint32 now) = 0;
	virtual void resume() = 0;
	virtual void click(Common::Point screenPoint, DashwickVerb verb, uint8 item) = 0;
	virtual bool canSkipExit(uint8) const { return false; }
	virtual void skipExit(uint8) {}
	virtual void waitForExitClick(uint32) {}
	virtual void update(uint32 now, int pan, bool inventoryOpen) = 0;
	virtual void draw() = 0;
	virtual void setCameraX(int x) = 0;
	virtual int cameraX() const { return 0; }
	virtual int roomWidth() const = 0;
	virtual Graphics::ManagedSurface &screen() = 0;
	uint8 hotspotAt(Common::Point screenPoint) const override = 0;
	virtual bool hasVerbControls() const { return true; }
	virtual uint8 actionCursor(uint8) const { return 0; }
	virtual bool preferLook(uint8) const { return false; }
	virtual DashwickVerb alternateVerb(uint8) const { return kDashwickVerbLook; }
	virtual bool isWalkHotspot(uint8) const { return false; }
	virtual Common::U32String actionCaption(uint8 hotspot, DashwickVerb verb, uint8 item) const = 0;
	virtual const Common::U32String &committedCaption() const = 0;
	virtual const Common::U32String &subtitle() const = 0;
	virtual uint8 subtitleColor() const { return 11; }
	virtual bool busy() const = 0;
	virtual bool speaking() const = 0;
	virtual uint speechFrame() const { return 0; }
	virtual void skipSpeech() = 0;
	virtual const Common::Array<Common::U32String> &dialogueChoices() const { return _dialogueChoices; }
	virtual void chooseDialogue(uint) {}
	virtual bool playingVideo() const { return false; }
	virtual uint8 inventoryPresentation() const { return 0; }
	virtual uint8 inventoryFrame() const { return 255; }
	virtual uint8 inventorySpeechPose() const { return 0; }
	virtual void skipVideo() {}
	virtual void sayInventory(const DashwickInventory::Reply &reply) = 0;
	virtual bool escaped() const { return false; }
	virtual bool canSave() const { return false; }
	virtual void captureState(DashwickSaveState &) const {}
	virtual bool restoreState(const DashwickSaveState &, uint32, bool) { return false; }
	virtual void setOptions(bool antialias, bool fastScrolling) = 0;
	Common::U32String hotspotName(uint8) const override { return Common::U32String(); }

	uint16 loadedRoom = 0;
	uint16 nextRoom = 0;
	Common::Point entryPosition;
	uint8 entryFacing = 3;
	uint8 exitSound = 0;
	bool restoredContent = false;

protected:
	Common::Array<Common::U32String> _dialogueChoices;
};

} // namespace Velmora

#endif
