#ifndef VELMORA_ROOMS_GAMEPLAY_LOOP_H
#define VELMORA_ROOMS_GAMEPLAY_LOOP_H

#include "common/array.h"
#include "common/keyboard.h"
#include "common/path.h"
#include "common/str.h"
#include "common/types.h"
#include "graphics/surface.h"

#include "rooms/hover_caption.h"

namespace Velmora {

class SceneHotspotTable;
class VelmoraEngine;

/** A full-screen still of RESOURCE.I04 that an item shows, 0..4. */
typedef uint8 InventoryMediaId;

/** What a click hands to the room. */
struct GameplayLoopCursorState {
	uint16 screenX = 0;
	uint16 screenY = 0;
	uint16 roomX = 0;
	uint16 roomY = 0;
	uint8 strip = 1;
	uint8 defaultStrip = 0;
	uint8 item = 0;       ///< hovered hotspot item, or the clicked inventory item
	uint8 owner = 0;
	uint16 actionId = 0;  ///< inventory-panel clicks: the handler the loop found
	uint8 relationMode = 0;
	uint8 relationItem = 0;
	bool relationActive = false;
	bool fromInventoryPanel = false;
	Common::String caption;
};

/** What the room draws for the two bottom panels. */
struct GameplayPanelState {
	bool verbPanelOpen = false;
	bool inventoryPanelOpen = false;
	uint8 highlightedStrip = 1;
	uint8 defaultStrip = 0;
	uint8 hoveredItem = 0;
	uint32 inventoryScrollDirection = 0; ///< 1 up, 2 down, for the one frame drawn while scrolling
	Common::String hoveredItemName;
	Common::String caption;
};

/** The room as the gameplay loop sees it. */
class GameplayLoopDelegate {
public:
	virtual ~GameplayLoopDelegate() {}
	virtual const SceneHotspotTable &hotspots() const = 0;
	virtual const Graphics::Surface &savedFramebuffer() const = 0;
	virtual uint16 viewportXOffset() const = 0;
	virtual uint16 viewportYOffset() const { return 0; }
	virtual void prepareGameplayLoop() {}
	virtual void advanceGameplayLoop(uint32 elapsedMs) = 0;
	virtual void drawGameplayFrame() = 0;
	virtual void presentGameplayFrame(const SceneHoverCaption &caption, const GameplayPanelState &panel) = 0;
	virtual void invalidatePresentationPalette() {}
	virtual void prepareOptionsMenuPalette(Common::Array<uint8> &palette) const { palette.clear(); }
	virtual Common::Path optionsMenuSoundBank0ArchiveName() const { return Common::Path(); }
	virtual bool optionsMenuSpeechPreviewSampleId(uint16 &sampleId) const {
		sampleId = 0;
		return false;
	}
	virtual void suspendAudioForOptionsMenu() {}
	virtual void refreshTranslatedText() {}
	virtual bool shouldExitGameplayLoop() const { return false; }
	virtual bool isInventoryPanelAvailable() const { return true; }
	virtual Common::String inventoryItemName(uint8 owner, uint8 item) const { return Common::String(); }
	virtual void beginSharedInventorySpeechLine(uint16 textId, uint8 variant) {}
	virtual uint8 randomSharedInventorySpeechFrame(uint8 limit) { return 0; }
	virtual void playSharedInventorySound(uint8 sampleId) {}
	virtual void showTravelScreenViewer() {}
	/** Shows a still until dismissed; false when it could not be loaded. */
	virtual bool showInventoryMedia(InventoryMediaId id) { return false; }
	/** Plays the tape recording; false when it could not be loaded. */
	virtual bool playZivTapeRecording() { return false; }
	virtual void handleLeftClick(const GameplayLoopCursorState &state) {}
	virtual void handleInventoryItemClick(const GameplayLoopCursorState &state) {}
	virtual void handleRightClick(const GameplayLoopCursorState &state) {}
};

/**
 * The interactive phase of a room: host events, the cursor, the hover
 * caption and the two bottom panels, clicks handed to the room, and one
 * advanced, drawn and presented frame per 10 ms tick.
 */
class GameplayLoop {
public:
	static const uint32 kTickMillis = 10;
	static const uint32 kMaxElapsedMillis = 250;

	GameplayLoop(VelmoraEngine *engine, GameplayLoopDelegate *delegate);

	/** Runs until the room is left or the player quits; false for a missing engine or room. */
	bool run();

	bool pollEvents();
	void handleKeyDown(const Common::KeyState &key);
	void handleLeftClick();
	void openVerbPanel();
	void closeVerbPanel();
	void openInventoryPanel();
	void closeInventoryPanel();
	void openOptionsMenu();
	void selectVerbStrip(uint8 strip);
	void updatePanelCaption();
	void updateInventoryPanelCaption();
	void updatePanelFromMousePosition();
	void syncHoverCaptionRelationContext();
	void refreshHoverCaption();
	GameplayLoopCursorState makeCursorState() const;
	uint8 inventoryItemAtPanelPosition(uint16 x, uint16 y) const;
	uint16 fixedHandler(uint8 owner, uint8 item, uint8 strip) const;
	uint16 relationHandler(uint8 primary, uint8 secondary, uint8 mode) const;

	const SceneHoverCaption &caption() const { return _caption; }
	const GameplayPanelState &panel() const { return _panel; }
	uint8 currentStrip() const { return _currentStrip; }
	uint8 relationMode() const { return _relationMode; }
	uint8 relationItem() const { return _relationItem; }

private:
	void resetState();
	void syncPanel();
	void refreshPanelCaption();
	void resetAfterClick();
	void drawAndPresent();
	uint8 inventoryOwner() const;
	uint8 inventoryPageStart() const;
	uint8 inventorySlotAtPanelPosition(uint16 x, uint16 y) const;
	void scrollInventory(bool down);
	void handleInventoryPanelClick(uint16 x, uint16 y);
	void dispatchInventoryClick(uint8 item, uint16 handler);

	VelmoraEngine *_engine;
	GameplayLoopDelegate *_delegate;
	SceneHoverCaption _caption;
	uint8 _currentStrip = 1;
	bool _leftButtonHeld = false;
	bool _rightButtonHeld = false;
	bool _verbPanelHeldByKey = false;
	bool _restoreWalkOnInventoryClose = false;
	uint8 _relationMode = 0;
	uint8 _relationItem = 0;
	GameplayPanelState _panel;
	uint32 _verbPanelPollMs = 0;
};

/** The verb strip (2..8) whose column holds screen x, 0 for none. */
uint8 verbStripAtColumn(uint16 x);

} // namespace Velmora

#endif
