/*
 * Shows the travel map from RESOURCE.I04 and turns a pick on it into a gameplay state. load reads
 * the palette, the map picture and five destination overlays, and draws the overlays of unlocked
 * slots into the picture. For selection, it also expands a run-length mask that maps each pixel to
 * a slot. runSelection, showViewer and showUnlockTransition each call load first and then run
 * their own event loop, redrawing through present. stateForDestination picks the arrival state and
 * may send it through cut-scene 9140 first, changing scene flags.
 */
#include "scenes/travel_screen.h"

#include "backend/system.h"
#include "common/util.h"

#include <string.h>

#include "gameplay_state.h"
#include "rooms/inventory_media.h"
#include "velmora.h"

namespace Velmora {

namespace {

const char *const kArchive = "RESOURCE.I04";
const uint32 kPaletteBytes = 768;
const uint32 kPictureBytes = 1024 * 480;
const uint32 kOverlayWidth = 200;
const uint32 kOverlayHeight = 93;
const uint32 kOverlayBytes = kOverlayWidth * kOverlayHeight;
const uint32 kOverlayCount = 5;
const uint32 kSelectionMaskBytes = 3909;
const uint32 kFrameMillis = 10;
const uint32 kUnlockMillis = 5000;
const uint8 kTransparent = 0xFF;

// Top-left corners of the seven slots in map pixels. The two columns are 268 pixels apart, with
// slots 93 pixels apart vertically: four on the left and three on the right.
const uint16 kSlotLeft[TravelScreen::kSlotCount] = {94, 94, 94, 94, 362, 362, 362};
const uint16 kSlotTop[TravelScreen::kSlotCount] = {55, 148, 241, 334, 55, 148, 241};

struct Destination {
	uint16 firstState;      ///< arriving from another chapter
	uint16 sameChapterState;
	uint8 overlay;
};

// The table is indexed by destination, and firstState / 1000 is the destination's chapter: 3000 /
// 1000 = 3. Destinations 0, 1 and 5 share overlay 0.
const Destination kDestinations[TravelScreen::kDestinationCount] = {
	{1000, 1012, 0}, {2000, 2030, 0}, {3000, 3010, 1}, {4000, 4010, 2}, {5000, 5010, 3}, {6000, 6010, 0}, {8000, 8010, 4}};

// Seven RGB triples per lit state: a grey ramp for normal and a red ramp for a highlighted
// destination.
const uint8 kNormalColours[7][3] = {{0, 0, 0},    {5, 5, 5},    {13, 13, 13}, {21, 21, 21},
                                    {30, 30, 30}, {40, 40, 40}, {49, 49, 49}};
const uint8 kHighlightColours[7][3] = {{50, 0, 0},   {50, 7, 7},   {51, 14, 14}, {52, 21, 21},
                                       {52, 30, 30}, {53, 37, 37}, {54, 46, 46}};

/** A story detour through cut-scene 9140 on the way to a chapter. */
struct Detour {
	uint16 state;
	uint16 flag;            ///< must hold `value`
	uint8 value;
	uint16 requiredFlag;    ///< must not be 0 (0: no second condition)
	uint8 newValue;         ///< stored in `flag`
	uint16 markedFlag;      ///< set to 1 (0: none)
};

// For example, going to state 2000 with flag 225 equal to 1 and flag 232 non-zero sets flag 132 to
// 1 and flag 225 to 2, then plays scene 9140 first.
const Detour kDetours[] = {{4000, 287, 2, 0, 3, 0}, {2000, 225, 1, 232, 2, 132}, {5000, 366, 2, 347, 3, 0}};
const uint16 kDetourScene = 9140;

bool isAdvanceKey(const Common::Event &event) {
	return event.kbd.keycode == Common::KEYCODE_RETURN || event.kbd.keycode == Common::KEYCODE_KP_ENTER ||
	       event.kbd.keycode == Common::KEYCODE_SPACE;
}

} // namespace

TravelScreen::TravelScreen(VelmoraEngine *engine) : _engine(engine) {}

bool TravelScreen::readChunk(uint32 chunk, Common::Array<uint8> &out, uint32 expectedSize) {
	return readWholeResourceChunk(kArchive, chunk, out, expectedSize, true);
}

bool TravelScreen::load(bool withSelectionMask) {
	Common::Array<uint8> picture;
	// Chunk 0 is the palette and chunk 1 the 1024 x 480 picture. Each read must return exactly the
	// expected size.
	if (!readChunk(0, _palette, kPaletteBytes) || !readChunk(1, picture, kPictureBytes))
		return false;
	// The picture is copied into the surface buffer so overlays can be drawn over it. Each load
	// therefore starts again from the unmarked map.
	_mapPicture.resize(kPictureBytes);
	memcpy(_mapPicture.data(), picture.data(), kPictureBytes);
	_overlayPictures.clear();
	_overlayPictures.resize(kOverlayCount * kOverlayBytes, 0);
	for (uint32 o = 0; o < kOverlayCount; ++o) {
		Common::Array<uint8> overlay;
		// Overlays are chunks 2 to 6, stored one after another at 18,600 bytes each.
		if (!readChunk(2 + o, overlay, kOverlayBytes))
			return false;
		memcpy(_overlayPictures.data() + o * kOverlayBytes, overlay.data(), kOverlayBytes);
	}
	// Drawn from the game state's slots as they are at the time of the call. A slot unlocked later
	// shows only after another load.
	composeUnlockedSlots();
	if (withSelectionMask) {
		if (!readChunk(7, _selectionMaskRuns, kSelectionMaskBytes))
			return false;
		// When the mask was never expanded, slotAt returns kNone for every point.
		expandSelectionMask();
	}
	return true;
}

uint8 TravelScreen::destinationOfSlot(uint8 slot) const {
	// Out-of-range slots, kNone included, map to kNone, so slotAt's result can be passed straight
	// in.
	return slot < kSlotCount ? _engine->gameplayState().travelDestinationSlots()[slot] : kNone;
}

void TravelScreen::composeUnlockedSlots() {
	// Slots 0 and 1 are not drawn here. An overlay pixel of 0xFF keeps the map beneath it, and
	// pixels past the buffer width or row 480 are clipped. For example, slot 4 covers x 362 to 561
	// and y 55 to 147.
	for (uint8 slot = 2; slot < kSlotCount; ++slot) {
		const uint8 d = destinationOfSlot(slot);
		if (d >= kDestinationCount)
			continue;
		const uint8 *overlay = _overlayPictures.data() + kDestinations[d].overlay * kOverlayBytes;
		for (uint32 py = 0; py < kOverlayHeight; ++py) {
			const uint32 y = kSlotTop[slot] + py;
			for (uint32 px = 0; px < kOverlayWidth; ++px) {
				const uint32 x = kSlotLeft[slot] + px;
				const uint8 pixel = overlay[py * kOverlayWidth + px];
				if (pixel != kTransparent && x < kIndexedBufferWidth && y < 480)
					*_mapPicture[y * kIndexedBufferWidth + x] = pixel;
			}
		}
	}
}

void TravelScreen::expandSelectionMask() {
	_selectionMask.resize(kPictureBytes);
	_selectionMask.clear(kNone);
	uint8 *mask = _selectionMask.data();
	uint32 filled = 0;
	// Each run is three bytes: a slot value, then a little-endian 16-bit count, so 03 10 01 writes
	// 272 bytes of 3. A run is cut to the space left, a trailing partial run is ignored, and
	// pixels no run reaches stay kNone.
	for (uint32 at = 0; at + 3 <= _selectionMaskRuns.size() && filled < kPictureBytes; at += 3) {
		const uint32 count = MIN<uint32>(_selectionMaskRuns[at + 1] | (_selectionMaskRuns[at + 2] << 8),
		                                 kPictureBytes - filled);
		memset(mask + filled, _selectionMaskRuns[at], count);
		filled += count;
	}
}

uint8 TravelScreen::slotAt(int x, int y) const {
	// Points outside the 480-row picture, an empty mask or a mask smaller than the picture all
	// give kNone.
	if (x < 0 || y < 0 || x >= (int)kIndexedBufferWidth || y >= 480 || _selectionMask.empty() ||
	    _selectionMask.byteSize < kPictureBytes)
		return kNone;
	// The mask byte is returned as it is, so slot numbers come straight from the file data.
	return *_selectionMask[(uint32)y * kIndexedBufferWidth + (uint32)x];
}

void TravelScreen::setDestinationColours(uint8 destination, bool highlighted) {
	if (destination >= kDestinationCount)
		return;
	// Destination d owns palette colours 198 + 8d to 204 + 8d. For example, d = 6 starts at byte
	// 738 and ends at byte 758, within the 768-byte palette.
	const uint32 first = (198 + 8u * destination) * 3;
	if (_palette.size() < first + 21)
		return;
	const uint8(*colours)[3] = highlighted ? kHighlightColours : kNormalColours;
	for (uint32 i = 0; i < 7; ++i)
		memcpy(_palette.data() + first + 3 * i, colours[i], 3);
}

uint16 TravelScreen::stateForDestination(uint8 destination, uint8 fromChapter) {
	const Destination &d = kDestinations[destination];
	// Arriving from the destination's own chapter uses the second state. Destination 2 gives 3010
	// from chapter 3 and 3000 from any other chapter.
	const uint16 state = fromChapter == d.firstState / 1000 ? d.sameChapterState : d.firstState;
	GameplayState &game = _engine->gameplayState();
	for (const Detour &detour : kDetours) {
		// A detour needs the chosen state to match, the trip to come from another chapter, the
		// flag to hold its value and, when one is named, the required flag to be non-zero. The
		// first matching detour wins.
		if (state != detour.state || fromChapter == detour.state / 1000 || game.sceneFlags[detour.flag] != detour.value ||
		    (detour.requiredFlag && game.sceneFlags[detour.requiredFlag] == 0))
			continue;
		if (detour.markedFlag)
			game.sceneFlags[detour.markedFlag] = 1;
		game.sceneFlags[detour.flag] = detour.newValue;
		// The cut-scene continues to this state afterwards. In each table row newValue differs
		// from value, so the same detour cannot be taken twice.
		game.scene9140NextState = detour.state;
		return kDetourScene;
	}
	return state;
}

void TravelScreen::present() {
	presentIndexedFrame(_mapPicture.surface.rawSurface(), _palette, _screen, _presentPalette, 0, 0);
}

void TravelScreen::presentBlack() {
	// The same picture drawn with a 768-byte palette of zeros, so every index shows black.
	const Common::Array<uint8> black(kPaletteBytes, 0);
	presentIndexedFrame(_mapPicture.surface.rawSurface(), black, _screen, _presentPalette, 0, 0);
}

bool TravelScreen::handleMainMenu() {
	_engine->openMainMenuDialog();
	if (_engine->leaveCurrentFlowRequested())
		return true;
	// After the dialog, the whole palette is marked dirty and the map is drawn again.
	_presentPalette.markAllDirty();
	present();
	return false;
}

bool TravelScreen::runSelection(uint8 fromChapter, uint16 &state) {
	if (!load(true))
		return false;
	VelmoraCursor &cursor = _engine->cursor();
	_engine->gameplayMusic().stop();
	cursor.enterInteractiveMode();
	cursor.updatePosition(g_system->getEventManager()->getMousePos());
	uint32 last = g_system->getMillis();
	present();
	uint8 hovered = kNone;
	// Each pass is one frame: drain the events, act on a pick, update the hover colours, advance
	// the cursor and redraw, then wait 10 ms.
	while (!_engine->shouldQuit()) {
		bool end = false;
		bool picked = false;
		uint8 pickedSlot = kNone;
		Common::Event event;
		while (!end && !_engine->shouldQuit() && g_system->getEventManager()->pollEvent(event)) {
			switch (event.type) {
			case Common::EVENT_KEYDOWN:
				// Key repeats are dropped, so only the first press of Escape or an advance key
				// counts.
				if (event.kbdRepeat)
					break;
				if (event.kbd.keycode == Common::KEYCODE_ESCAPE) {
					// Escape ends the loop and leaves `state` unchanged.
					end = true;
				} else if (isAdvanceKey(event)) {
					picked = true;
					// Keyboard picks use the tracked cursor position, while mouse picks use the
					// click's own position.
					pickedSlot = slotAt(cursor.mouseX(), cursor.mouseY());
				}
				break;
			case Common::EVENT_MOUSEMOVE:
				cursor.updatePosition(event.mouse);
				break;
			case Common::EVENT_LBUTTONDOWN:
				picked = true;
				pickedSlot = slotAt(event.mouse.x, event.mouse.y);
				break;
			case Common::EVENT_QUIT:
			case Common::EVENT_RETURN_TO_LAUNCHER:
				_engine->quitGame();
				end = true;
				break;
			case Common::EVENT_MAINMENU:
				end = handleMainMenu();
				break;
			default:
				break;
			}
		}
		if (end)
			break;
		const uint8 destination = destinationOfSlot(pickedSlot);
		// A pick on a point with no unlocked destination is ignored and the loop goes on.
		if (picked && destination < kDestinationCount) {
			state = stateForDestination(destination, fromChapter);
			break;
		}
		const uint8 slot = slotAt(cursor.mouseX(), cursor.mouseY());
		// Colours change only when the slot under the cursor changes: the previous destination
		// gets its grey back and the new one is lit. hovered stays kNone over empty slots, so the
		// next restore does nothing.
		if (slot != hovered) {
			setDestinationColours(destinationOfSlot(hovered), false);
			const uint8 target = destinationOfSlot(slot);
			hovered = target < kDestinationCount ? slot : kNone;
			setDestinationColours(target, true);
			_presentPalette.markAllDirty();
		}
		const uint32 now = g_system->getMillis();
		// Unsigned subtraction gives the right elapsed time even when the millisecond counter
		// wraps.
		cursor.advance(now - last);
		present();
		last = now;
		g_system->delayMillis(kFrameMillis);
	}
	cursor.leaveInteractiveMode();
	// Returns true also after Escape or quit; false comes only from a failed load.
	return true;
}

bool TravelScreen::showViewer() {
	if (!load(false))
		return false;
	present();
	while (!_engine->shouldQuit()) {
		bool close = false;
		Common::Event event;
		while (g_system->getEventManager()->pollEvent(event)) {
			switch (event.type) {
			case Common::EVENT_KEYDOWN:
				// Keys other than Escape are ignored, repeats included, and a right click also
				// closes the viewer.
				close = close || event.kbd.keycode == Common::KEYCODE_ESCAPE;
				break;
			case Common::EVENT_RBUTTONDOWN:
				close = true;
				break;
			case Common::EVENT_QUIT:
			case Common::EVENT_RETURN_TO_LAUNCHER:
				_engine->quitGame();
				return true;
			case Common::EVENT_MAINMENU:
				if (handleMainMenu())
					return true;
				break;
			default:
				break;
			}
		}
		if (close)
			return true;
		g_system->delayMillis(kFrameMillis);
	}
	return true;
}

bool TravelScreen::showUnlockTransition(uint8 slot) {
	if (!load(false))
		return false;
	const uint8 destination = destinationOfSlot(slot);
	if (destination >= kDestinationCount)
		return false;
	// Shows black first, then the map with the destination lit; the transition ends on black
	// again.
	presentBlack();
	setDestinationColours(destination, true);
	present();
	const uint32 start = g_system->getMillis();
	// The map stays lit for five seconds or until the flow must be left. Unsigned subtraction
	// keeps the timeout right across a counter wrap.
	while (g_system->getMillis() - start < kUnlockMillis && !_engine->shouldLeaveCurrentFlow()) {
		Common::Event event;
		while (g_system->getEventManager()->pollEvent(event)) {
			if (event.type == Common::EVENT_QUIT || event.type == Common::EVENT_RETURN_TO_LAUNCHER) {
				_engine->quitGame();
				return true;
			}
			// Leaving through the menu only stops this frame's polling. The loop condition then
			// decides whether to stop waiting.
			if (event.type == Common::EVENT_MAINMENU && handleMainMenu())
				break;
		}
		g_system->delayMillis(kFrameMillis);
	}
	presentBlack();
	return true;
}

} // namespace Velmora
