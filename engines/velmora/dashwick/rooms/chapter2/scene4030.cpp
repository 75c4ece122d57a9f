/*
 * Runs a room where the hero reads books, takes items 16 and 5, reads documents, sees a close-up,
 * and swings an arm that opens or closes a mechanism. Its state lives in museum story bytes, in
 * two saved counters (books and item 5, going 0, then 1 once looked at, then 2 once taken) and in
 * flags for the documents and the mechanism. The background patches, hotspot remapping, names and
 * foreground layers are derived from these. Actions set `_closeUpShown` or `_headTurnPending`, and
 * `update` clears them only after speech ends, turning the head back or starting a head movement.
 * Action 321 plays the arm with the mechanism as an overlay, and `finishCustomAnimation` then
 * flips the mechanism flag and refreshes the room.
 */
#include "dashwick/rooms/chapter2/scene4030.h"

#include "dashwick/resources/loaders.h"
#include "dashwick/sound/audio.h"
#include "dashwick/text/strings.h"
#include "dashwick/ui/inventory.h"

namespace Velmora {
namespace Dashwick {

namespace {

// Bytes of the museum's story this room reads and writes.
const uint kHotspot7Seen = 7;
// This is a museum byte, set on the first opening. It survives later closings, so the closed
// mechanism then keeps hotspot 8.
const uint kMechanismOpenedOnce = 8;
const uint kVisited = 9;

// The room's saved counters and flags.
const uint kBooksState = 0;
const uint kItem5State = 1;
// `kBooksState` and `kItem5State` index `_story.counters`, while `kDocumentsSeen` and
// `kMechanismOpen` index `_story.flags`, so equal values do not clash.
const uint kDocumentsSeen = 0;
const uint kMechanismOpen = 1;

const uint kArmChunk = 16;
const uint kArmFrames = 26;
const uint kCloseUpChunk = 13;
const uint kSteps = 52;
/** The list position from which the mechanism moves while the arm swings back. */
const uint kTurn = 27;

const Graphics::PixelFormat kRgb565(2, 5, 6, 5, 0, 11, 5, 0, 0);

} // namespace

bool Scene4030::busy() const {
	// The room counts as busy until `update` has acted on a pending close-up or head turn.
	return _headTurnPending || _closeUpShown || DashwickRoomScene::busy();
}

void Scene4030::update(uint32 now, int pan, bool inventoryOpen) {
	DashwickRoomScene::update(now, pan, inventoryOpen);
	// The close-up and the head turn both wait until speech is over.
	if (speaking() || speechBlocking())
		return;
	if (_closeUpShown) {
		_closeUpShown = false;
		returnHeadToCenter(0);
	}
	if (_headTurnPending) {
		_headTurnPending = false;
		beginHeadMovement(400, 4, DashwickHeadMovement::kHoldUntilTold);
	}
}

Common::U32String Scene4030::hotspotName(uint8 hotspot) const {
	if (hotspot == 2 && booksState())
		return _strings.text(DashwickStrings::kTextAnthropologyBooks);
	if (hotspot == 5 && _story.flags[kDocumentsSeen])
		return _strings.text(DashwickStrings::kTextDocuments);
	if (hotspot == 6 && item5State())
		return _inventory.name(5);
	return DashwickRoomScene::hotspotName(hotspot);
}

bool Scene4030::loadCustomResources() {
	// The black surface is then painted by the chunk-13 patch at the end of this method.
	_closeUp.create(kViewWidth, kViewHeight, kRgb565); // black
	static const uint kLayerChunks[kForegroundLayers] = {4, 5, 6, 7, 12};
	for (uint layer = 0; layer < kForegroundLayers; ++layer) {
		if (!loadForeground(layer, kLayerChunks[layer], false))
			return false;
	}
	Common::Array<byte> patch;
	return _archive.readVariableChunk(kCloseUpChunk, patch) && applyDashwickPatch(patch, _closeUp, 0, 0);
}

bool Scene4030::applyCustomBackgroundPatches() {
	// The books patch (chunk 8) applies only once the books are taken. The mechanism frames are
	// reloaded, and the closed or open picture is drawn into the background itself.
	if (booksState() == 2 && !applyPatch(8))
		return false;
	if (!_mechanismOverlay.load(_archive, mechanismChunk(), kMechanismFrames))
		return false;
	_mechanismOverlay.draw(_background, mechanismOpen() ? kMechanismOpenFrame : 0, 0, 0);
	return true;
}

void Scene4030::applyCustomHotspotState() {
	if (_table.size() < 512)
		return;
	const bool open = mechanismOpen();
	for (uint r = 0; r < 256; ++r) {
		byte &spot = _table[256 + r];
		// Taking the books removes hotspot 2. Until then, spot 3 is folded into hotspot 2.
		if (booksState() == 2 && spot == 2)
			spot = 0;
		else if (booksState() != 2 && spot == 3)
			spot = 2;
		// While the mechanism is closed, hotspots 4, 5, 6 and 8 become 8 after one opening and 0
		// before it. Once it is open, 8 is removed, and 6 becomes 4 after item 5 is taken.
		if (!open && (spot == 4 || spot == 5 || spot == 6 || spot == 8))
			spot = _story.museum[kMechanismOpenedOnce] ? 8 : 0;
		else if (open && spot == 8)
			spot = 0;
		else if (open && spot == 6 && item5State() == 2)
			spot = 4;
	}
}

int8 Scene4030::customizeSceneActionApproach(uint8 hotspot, bool use, uint8 item, int8 approach) const {
	// With an item in hand the approach is never changed. Using hotspot 1 gives 0 when the
	// mechanism is open and 3 when closed. Looking at hotspot 2 gives 0 once the books state is
	// nonzero and 1 before that.
	if (item)
		return approach;
	if (use && hotspot == 1)
		return mechanismOpen() ? 0 : 3;
	if (!use && hotspot == 2)
		return booksState() ? 0 : 1;
	return approach;
}

float Scene4030::actorHeight() const {
	// There are two linear height lines, split at x 458. For example, x 500 and y 600 give
	// 0.516304 * 600 + 110.625 ≈ 420.4.
	if (_position.x > 458)
		return 0.516304f * _position.y + 110.625f;
	return 0.369863f * _position.y + 208.30138f;
}

void Scene4030::runCustomEntrySequence() {
	// The opening remark plays on the first visit only.
	if (_story.museum[kVisited])
		return;
	_story.museum[kVisited] = 1;
	say(0, 0, false);
}

bool Scene4030::drawCustomComposite(Graphics::ManagedSurface &view) {
	// Returning true means the close-up fills the whole view in place of normal drawing.
	if (!_closeUpShown)
		return false;
	view.blitFrom(_closeUp);
	return true;
}

void Scene4030::drawCustomForegroundComposite(Graphics::ManagedSurface &view) {
	uint8 zone = 0;
	const int x = _position.x, y = _position.y;
	// The zone comes from the mask under the hero, read through `_baseTable`. Outside the room, or
	// with a mask of the wrong size, the zone stays 0.
	if (x >= 0 && y >= 0 && x < _record->width && y < _record->height && _baseTable.size() >= 256 &&
	    (uint64)_mask.size() == (uint64)_record->width * _record->height)
		zone = _baseTable[_mask[(uint32)y * _record->width + x]];
	switch (zone) {
	case 3:
		drawForeground(view, 0);
		break;
	case 4:
		if (!booksState())
			drawForeground(view, 1);
		break;
	case 5:
		drawForeground(view, 2);
		break;
	default:
		break;
	}
	// Layer 3 is drawn every time. Zone 4 uses layer 1 before the books are looked at and layer 4
	// after.
	drawForeground(view, 3);
	if (zone == 4 && booksState())
		drawForeground(view, 4);
}

void Scene4030::moveMechanism() {
	const bool open = mechanismOpen();
	uint8 arm[kSteps], mechanism[kSteps];
	for (uint i = 0; i < kSteps; ++i) {
		// The arm shows frame 0 at step 0 and frames 0 to 25 over steps 1 to 26, then swings back
		// from 24 to 0 over steps 27 to 51.
		arm[i] = (uint8)(i == 0 ? 0 : i <= 26 ? i - 1 : 51 - i);
		// The mechanism holds until step 27, then moves one frame per step, capped at the open
		// frame; step 30 has moved 3. Opening counts up from 0 and closing counts down.
		const uint moved = i <= kTurn ? 0 : MIN<uint>(i - kTurn, kMechanismOpenFrame);
		mechanism[i] = (uint8)(open ? kMechanismOpenFrame - moved : moved);
	}
	// Before the first opening, variant 0 of remark 20 plays here. Variant 1 comes after the
	// opening, through action 401.
	if (!open && !_story.museum[kMechanismOpenedOnce])
		say(20, 0, false);
	beginRoomAnimation(321, kArmChunk, kArmFrames, arm, kSteps, true, 80);
	setRoomAnimationOverlay(mechanismChunk(), kMechanismFrames, mechanism, kSteps);
}

int Scene4030::dispatchCustomSceneAction(uint16 action) {
	uint8 *m = _story.museum;
	uint32 *counters = _story.counters;
	switch (action) {
	case 301:
		// Returning 0 while the mechanism is closed leaves the action unhandled here.
		if (!mechanismOpen())
			return 0;
		say(21, 0, false);
		return 1;
	case 302:
		if (booksState())
			say(111, 0);
		else
			say(1, 0, false);
		// `MAX` keeps the taken state 2 from dropping back to 1.
		counters[kBooksState] = MAX<uint32>(counters[kBooksState], 1);
		return 1;
	case 303:
		// Taking the books without looking first still plays the look remark. `_headTurnPending`
		// starts the head movement once speech ends.
		if (!booksState())
			say(1, 0, false);
		counters[kBooksState] = 2;
		pickUp(16, 2, 0, false, 255, 0);
		say(2, 1, false);
		_headTurnPending = true;
		return 2;
	case 304:
		_closeUpShown = true;
		say(3, m[kMechanismOpenedOnce] ? 1 : 0, false);
		return 1;
	case 308:
		say(7, _story.flags[kDocumentsSeen] ? 1 : 0, false);
		_story.flags[kDocumentsSeen] = true;
		return 1;
	case 309:
		say(9, item5State() ? 1 : 0, false);
		counters[kItem5State] = MAX<uint32>(counters[kItem5State], 1);
		return 1;
	case 310:
		// Item 5 follows the same look-then-take pattern as the books: the counter goes to at
		// least 1 on looking and to 2 on taking.
		if (!item5State())
			say(9, 0, false);
		counters[kItem5State] = 2;
		say(10, 0, false);
		pickUp(5, 10, 1, false, 255, 0);
		return 2;
	case 311:
		// The first look at hotspot 7 always gets variant 0, and later looks get a random 0 or 1.
		say(11, m[kHotspot7Seen] ? (uint8)_random.getRandomBit() : 0, false);
		m[kHotspot7Seen] = 1;
		return 1;
	case 315:
		if (m[kHotspot7Seen])
			say(15, 0, false);
		else
			say(11, 0, false);
		m[kHotspot7Seen] = 1;
		return 1;
	case 321:
		moveMechanism();
		// The held item is cleared once the arm animation has started.
		_inventory.clearHeldItem();
		return 1;
	case 400:
		_closeUpShown = true;
		say(2, 2, false);
		return 1;
	default:
		return 0;
	}
}

void Scene4030::handleAnimationFrameHook() {
	if (_animationAction != 321)
		return;
	// The sounds follow arm steps: an effect at step 21, another at step 27 with 1 as its fourth
	// argument, and at step 38 a `stopEffect(1)` call that matches that 1.
	switch (_animationIndex) {
	case 21:
		_audio.playEffectAt(36, Common::Point(433, 200), 100, 0, false);
		break;
	case 27:
		_audio.playEffectAt(39, Common::Point(470, 200), 30, 1, false);
		break;
	case 38:
		_audio.stopEffect(1);
		break;
	default:
		break;
	}
}

void Scene4030::finishCustomAnimation(uint16 action) {
	uint8 *m = _story.museum;
	switch (action) {
	case 321:
		// The flag flips only when the arm finishes, and the room is refreshed to match.
		_story.flags[kMechanismOpen] = !_story.flags[kMechanismOpen];
		refreshMuseum();
		// Only the first opening walks the hero to (550, 647) and defers action 401, whose finish
		// says variant 1 of remark 20.
		if (mechanismOpen() && !m[kMechanismOpenedOnce]) {
			m[kMechanismOpenedOnce] = 1;
			walkTo(Common::Point(550, 647), 7, false, true, true);
			deferMuseumAction(401);
		}
		break;
	case 401:
		say(20, 1, false);
		break;
	default:
		break;
	}
}

} // namespace Dashwick
} // namespace Velmora
