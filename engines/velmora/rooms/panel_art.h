#ifndef VELMORA_ROOMS_PANEL_ART_H
#define VELMORA_ROOMS_PANEL_ART_H

#include "common/array.h"
#include "common/types.h"
#include "graphics/surface.h"

namespace Velmora {

struct DialogueMenuState;
struct GameplayPanelState;
struct GameplayState;
struct VelmoraGameStrings;
class VelmoraFont;

/**
 * The art of the three panels at the bottom of a room: the verb strip, the
 * inventory panel (the strip with the item grid below it) and the frame of
 * the dialogue choices; also the interactive-object colours (palette
 * entries 176..207) and the 64 x 64 item tiles, read lazily from
 * RESOURCE.000. Two pieces may come from the game's executable instead.
 */
class GameplayPanelArt {
public:
	static const uint32 kBottomPanelWidth = 640;
	static const uint32 kBottomPanelRows = 189;
	static const uint32 kBottomPanelBytes = kBottomPanelWidth * kBottomPanelRows;
	static const uint32 kDialoguePanelBytes = 640 * 45;
	static const uint32 kObjectPaletteBytes = 240;
	static const uint32 kTileSize = 64;
	static const uint32 kTileBytes = kTileSize * kTileSize;

	explicit GameplayPanelArt(const VelmoraGameStrings &strings);

	/** Loads the two panels and the object palette once; false when a panel is missing or damaged. */
	bool load();
	bool isLoaded() const { return _loaded; }

	/** Lays the object colours over entries 176..207 of a 6-bit palette; false when there are none. */
	bool applyInteractiveObjectPalette(Common::Array<uint8> &palette) const;

	void drawVerbPanel(Graphics::Surface &dst, const Graphics::Surface &room, uint16 viewportX, uint16 viewportY,
	                   const GameplayPanelState &panel, VelmoraFont *font) const;
	void drawDialogueInventoryPanel(Graphics::Surface &dst, const Graphics::Surface &room, uint16 viewportX,
	                                uint16 viewportY, const GameplayPanelState &panel, const GameplayState &state,
	                                VelmoraFont *font) const;
	void drawDialogueMenuPanel(Graphics::Surface &dst, const DialogueMenuState &menu, VelmoraFont *font) const;

	void applyInventoryArrowState(Graphics::Surface &dst, const GameplayState &state,
	                              const GameplayPanelState &panel) const;
	void drawInventoryItems(Graphics::Surface &dst, const GameplayState &state) const;
	void drawDialogueMenuRows(Graphics::Surface &dst, const DialogueMenuState &menu, uint16 top,
	                          VelmoraFont *font) const;
	/** Reads tile `code` into `page` on first use; true when the page holds the tile. */
	bool loadInventoryItemTilePage(uint8 code, Common::Array<uint8> &page) const;

	bool loadBottomPanelBuffer();
	bool loadDialogueMenuPanelBuffer();
	bool loadDialogueMenuPanelBufferFromResource000();
	bool loadObjectPalette();
	bool loadObjectPaletteFromResource000();

	/** The tile an owner's item shows; 0xFF for none. */
	static uint8 itemTileCode(const GameplayState &state, uint8 owner, uint8 item);

	const Common::Array<uint8> &bottomPanel() const { return _bottomPanel; }
	const Common::Array<uint8> &dialoguePanel() const { return _dialoguePanel; }
	const Common::Array<uint8> &objectPalette() const { return _objectPalette; }
	uint32 itemTileBase() const { return _itemTileBase; }

private:
	void drawVerbCaptions(Graphics::Surface &dst, int y, VelmoraFont *font) const;

	Common::Array<uint8> _bottomPanel;
	Common::Array<uint8> _dialoguePanel;
	Common::Array<uint8> _objectPalette;
	mutable Common::Array<Common::Array<uint8>> _itemTilePages;
	uint32 _itemTileBase = 0;
	const VelmoraGameStrings *_verbStrings;
	bool _loaded = false;
};

} // namespace Velmora

#endif
