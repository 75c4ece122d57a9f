#ifndef VELMORA_SCENES_TRAVEL_SCREEN_H
#define VELMORA_SCENES_TRAVEL_SCREEN_H

#include "common/array.h"
#include "common/events.h"
#include "common/types.h"
#include "graphics/managed_surface.h"

#include "indexed_buffer.h"
#include "palette.h"

namespace Velmora {

class VelmoraEngine;

/**
 * The map from which the player chooses where to travel: a picture with
 * seven slots in which unlocked destinations appear (the game state's
 * travel slots), read from RESOURCE.I04. Built on the caller's stack for
 * one selection, one read-only look or one unlock presentation.
 */
class TravelScreen {
public:
	static const uint8 kSlotCount = 7;
	static const uint8 kDestinationCount = 7;
	static const uint8 kNone = 0xFF;

	explicit TravelScreen(VelmoraEngine *engine);

	/** Lets the player choose; `state` becomes the chosen state and stays as it was when nothing was chosen. */
	bool runSelection(uint8 fromChapter, uint16 &state);
	bool showViewer();
	/** Shows the map for five seconds with the slot's destination lit. */
	bool showUnlockTransition(uint8 slot);

	bool load(bool withSelectionMask);
	/** The slot under a map point, or kNone. */
	uint8 slotAt(int x, int y) const;
	/** The gameplay state destination d leads to from the given chapter, with the story's detours. */
	uint16 stateForDestination(uint8 destination, uint8 fromChapter);
	/** Lights destination d (or gives it back its grey) when the palette holds its entries. */
	void setDestinationColours(uint8 destination, bool highlighted);

	const Common::Array<uint8> &palette() const { return _palette; }
	const IndexedSurfaceBuffer &mapPicture() const { return _mapPicture; }

private:
	bool readChunk(uint32 chunk, Common::Array<uint8> &out, uint32 expectedSize);
	void composeUnlockedSlots();
	void expandSelectionMask();
	void present();
	void presentBlack();
	/** Opens the host menu; true when the flow must be left. */
	bool handleMainMenu();
	uint8 destinationOfSlot(uint8 slot) const;

	VelmoraEngine *_engine;
	Common::Array<uint8> _palette;
	Common::Array<uint8> _overlayPictures;
	Common::Array<uint8> _selectionMaskRuns;
	IndexedSurfaceBuffer _mapPicture;
	IndexedSurfaceBuffer _selectionMask;
	Graphics::ManagedSurface _screen;
	Palette6Bit _presentPalette;
};

} // namespace Velmora

#endif
