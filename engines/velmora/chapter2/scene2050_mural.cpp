// The mural of room 2050: a 6 x 8 swap puzzle played as a subscreen of the
// room on its own picture and palette. The permutation lives in the story
// flags, so a half-solved mural is saved with the game.

#include "chapter2/scene2050.h"

#include "backend/system.h"
#include "common/events.h"

#include <cstring>

#include "cursor.h"
#include "rooms/room_skeleton.h"
#include "velmora.h"

namespace Velmora {

namespace {

// Flag 0 is the unguided puzzle and 1 the guided picture; solving turns them into 2 and 3. Any
// nonzero value locks tiles already in place.
const uint16 kFlagMural = 155;
// Position p (1..48) keeps its tile in flag 156 + p, so positions use flags 157..204; flag 156
// itself is zeroed whenever a full permutation is written.
const uint16 kFlagPermutationBase = 156;
const uint16 kFlagSeal = 207;

const uint32 kPaletteChunk = 5;
const uint32 kHitMaskChunk = 6;
const uint32 kInPlaceColoursChunk = 7;
// Chunks 13 and 14 are whole 1024 x 480 screens; tiles are cut from the finished picture at
// kPictureX and drawn onto the board at kBoardX.
const uint32 kUnguidedPicture = 13;
const uint32 kGuidedPicture = 14;
const uint8 kSolvedPicture = 0xFF;

// 50-pixel tiles on a 52-pixel pitch leave a 2-pixel gap, which holds the selection frame; 48
// tiles in six columns make 8 rows, the last ending at y 33 + 7 * 52 + 50 = 447.
const uint32 kColumns = 6;
const uint32 kTileSize = 50;
const uint32 kTilePitch = 52;
const int kBoardX = 297;
const int kPictureX = 697;
const int kBoardY = 33;
const uint32 kPitch = 1024;

// Frames use palette entries 240..244; rotating those entries animates a frame without touching
// its pixels.
const uint8 kHighlightFirst = 240;
const uint8 kHighlightCount = 5;
const uint32 kHighlightStepMillis = 75;

// Each position gets 512 draws; a stalled pass starts over, at most 128 times.
const uint32 kScrambleTries = 512;
const uint32 kScrambleRestarts = 128;

bool validTile(uint8 t) {
	return t >= 1 && t <= kMuralTileCount;
}

// E.g. t = 8 is column 1, row 1: tileX(8, kBoardX) = 349 and tileY(8) = 85.
int tileX(uint8 t, int left) {
	return left + (int)(kTilePitch * ((t - 1) % kColumns));
}

int tileY(uint8 t) {
	return kBoardY + (int)(kTilePitch * ((t - 1) / kColumns));
}

} // namespace

// Each record fills `run` bytes with its value, clipped to what is left; e.g. {5, 0x00, 0x02}
// writes 512 bytes of 5. Zero runs, a trailing partial record and bytes after the mask is full are
// ignored; a short total leaves the mask empty.
bool decodeMuralHitMask(const byte *data, uint32 size, Common::Array<byte> &mask) {
	mask.clear();
	mask.resize(kMuralHitMaskBytes, 0);
	uint32 filled = 0;
	for (uint32 at = 0; filled < kMuralHitMaskBytes && at + 3 <= size; at += 3) {
		const uint32 run = MIN<uint32>((uint32)data[at + 1] | (uint32)data[at + 2] << 8, kMuralHitMaskBytes - filled);
		memset(&mask[filled], data[at], run);
		filled += run;
	}
	if (filled == kMuralHitMaskBytes)
		return true;
	mask.clear();
	return false;
}

// Position p takes the first draw that is neither p, above 48, nor already used. If only a
// position's own tile is left unused, every try fails and the whole pass restarts.
void scrambleMuralTiles(uint8 *tiles, const std::function<uint32(uint32 max)> &draw) {
	for (uint32 restart = 0; restart < kScrambleRestarts; restart++) {
		bool used[kMuralTileCount + 1] = {};
		memset(tiles, 0, kMuralTileCount);
		bool complete = true;
		for (uint8 p = 1; p <= kMuralTileCount && complete; p++) {
			complete = false;
			for (uint32 tries = 0; tries < kScrambleTries; tries++) {
				const uint32 v = draw(kMuralTileCount - 1) + 1;
				if (v == p || v > kMuralTileCount || used[v])
					continue;
				tiles[p - 1] = (uint8)v;
				used[v] = true;
				complete = true;
				break;
			}
		}
		if (complete)
			return;
	}
	// After 128 stalled passes, position p shows tile p + 1 and position 48 shows tile 1, so no
	// tile is in place.
	for (uint8 p = 1; p <= kMuralTileCount; p++)
		tiles[p - 1] = p == kMuralTileCount ? 1 : p + 1;
}

bool isValidMuralPermutation(const uint8 *tiles) {
	bool seen[kMuralTileCount + 1] = {};
	for (uint32 p = 0; p < kMuralTileCount; p++) {
		if (!validTile(tiles[p]) || seen[tiles[p]])
			return false;
		seen[tiles[p]] = true;
	}
	return true;
}

// A reference into the story flags: writes and SWAP through it change the saved game directly.
uint8 &Scene2050::muralTileAt(uint8 position) {
	return roomFlag(*this, (uint16)(kFlagPermutationBase + position));
}

uint32 Scene2050::muralTilesInPlace() {
	uint32 count = 0;
	for (uint8 p = 1; p <= kMuralTileCount; p++)
		count += muralTileAt(p) == p;
	return count;
}

void Scene2050::setSolvedMuralPermutation() {
	for (uint8 p = 1; p <= kMuralTileCount; p++)
		muralTileAt(p) = p;
	roomFlag(*this, kFlagPermutationBase) = 0;
}

// The 64-bit sum keeps a large offset from wrapping past the arena check.
bool Scene2050::muralPictureUsable(uint32 chunk) const {
	return _resources.chunkTable.isValidChunk(chunk) && _resources.slotSize(chunk) >= kMuralHitMaskBytes &&
	       (uint64)_resources.slotOffset(chunk) + kMuralHitMaskBytes <= _resources.arena.size();
}

uint32 Scene2050::currentMuralPicture() {
	const uint8 mural = roomFlag(*this, kFlagMural);
	return mural == 1 || mural == 3 ? kGuidedPicture : kUnguidedPicture;
}

bool Scene2050::loadMuralHitMask() {
	_muralHitMask.clear();
	if (!_resources.chunkTable.isValidChunk(kHitMaskChunk))
		return false;
	const uint32 offset = _resources.slotOffset(kHitMaskChunk);
	const uint32 size = _resources.slotSize(kHitMaskChunk);
	if ((uint64)offset + size > _resources.arena.size()) {
		_muralHitMask.clear();
		return false;
	}
	return decodeMuralHitMask(_resources.arena.data() + offset, size, _muralHitMask);
}

void Scene2050::randomizeMuralTilePermutation() {
	uint8 tiles[kMuralTileCount];
	scrambleMuralTiles(tiles, [this](uint32 max) { return roomRandom(*this, max); });
	roomFlag(*this, kFlagPermutationBase) = 0;
	for (uint8 p = 1; p <= kMuralTileCount; p++)
		muralTileAt(p) = tiles[p - 1];
}

// Copies tile `tile` from its home spot in the finished picture to the board cell of `position`;
// e.g. tile 7 at position 1 reads from (697, 85) and writes to (297, 33).
void Scene2050::copyMuralTile(uint8 position, uint8 tile, const byte *picture, byte *framebuffer) {
	if (!validTile(position) || !validTile(tile))
		return;
	// Once the mural flag is nonzero, a tile in its place goes through the 256-byte colour table
	// of chunk 7, so locked tiles are drawn in other colours.
	const bool throughTable = roomFlag(*this, kFlagMural) != 0 && tile == position &&
	                          _resources.chunkTable.isValidChunk(kInPlaceColoursChunk) &&
	                          _resources.slotSize(kInPlaceColoursChunk) >= 256;
	const byte *table = throughTable ? &_resources.arena[_resources.slotOffset(kInPlaceColoursChunk)] : nullptr;
	for (uint32 row = 0; row < kTileSize; row++) {
		const byte *from = picture + (uint32)(tileY(tile) + (int)row) * kPitch + (uint32)tileX(tile, kPictureX);
		byte *to = framebuffer + (uint32)(tileY(position) + (int)row) * kPitch + (uint32)tileX(position, kBoardX);
		for (uint32 col = 0; col < kTileSize; col++)
			to[col] = table ? table[from[col]] : from[col];
	}
}

// The frame sits one pixel outside the tile on all four sides, drawn clockwise from the top left,
// with the corner pixels skipped. Each side restarts at 240 and cycles through 240..244, which the
// palette rotation then shifts; clearing writes 0 on the same pixels.
void Scene2050::drawMuralFrame(uint8 position, bool clear) {
	if (!validTile(position))
		return;
	Graphics::ManagedSurface &composite = _surfaces.sceneFramebuffer;
	const int x0 = tileX(position, kBoardX);
	const int y0 = tileY(position);
	const int last = (int)kTileSize - 1;
	uint8 colour = 0;
	auto plot = [&](int x, int y) {
		if (x >= 0 && y >= 0 && x < composite.w && y < composite.h)
			*((byte *)composite.getBasePtr(x, y)) = clear ? 0 : (byte)(kHighlightFirst + colour);
		colour = (uint8)((colour + 1) % kHighlightCount);
	};
	for (int i = 0; i <= last; i++)
		plot(x0 + i, y0 - 1);
	colour = 0;
	for (int i = 0; i <= last; i++)
		plot(x0 + (int)kTileSize, y0 + i);
	colour = 0;
	for (int i = last; i >= 0; i--)
		plot(x0 + i, y0 + (int)kTileSize);
	colour = 0;
	for (int i = last; i >= 0; i--)
		plot(x0 - 1, y0 + i);
	composite.markAllDirty();
}

void Scene2050::drawMuralSelectionHighlight(uint8 position) {
	drawMuralFrame(position, false);
}

void Scene2050::clearMuralSelectionHighlight(uint8 position) {
	drawMuralFrame(position, true);
}

void Scene2050::drawMuralTileGrid(uint32 pictureChunk) {
	if (!muralPictureUsable(pictureChunk))
		return;
	const byte *picture = &_resources.arena[_resources.slotOffset(pictureChunk)];
	byte *framebuffer = framebufferPixels(_surfaces.sceneFramebuffer);
	for (uint8 p = 1; p <= kMuralTileCount; p++)
		copyMuralTile(p, muralTileAt(p), picture, framebuffer);
	_surfaces.sceneFramebuffer.markAllDirty();
	if (_selectedMuralTile)
		drawMuralSelectionHighlight(_selectedMuralTile);
}

void Scene2050::presentMural() {
	presentFrame(nullptr, nullptr, false);
}

// 735 bytes covers entries 0..244 as RGB triples. Entry 244 moves to 240 and entries 240..243 move
// up one; memmove copes with the overlap.
void Scene2050::rotateMuralHighlight() {
	Common::Array<byte> &palette = _surfaces.workingPalette;
	if (palette.size() < 735)
		return;
	byte last[3];
	memcpy(last, &palette[(kHighlightFirst + kHighlightCount - 1) * 3], 3);
	memmove(&palette[(kHighlightFirst + 1) * 3], &palette[kHighlightFirst * 3], (kHighlightCount - 1) * 3);
	memcpy(&palette[kHighlightFirst * 3], last, 3);
	invalidatePresentationPalette();
}

// A locked in-place tile only plays sample 38. With nothing selected, the tile becomes the
// selection; otherwise the selection is dropped and, for a different tile, the two swap. Clicking
// the selected tile again just deselects it.
void Scene2050::handleMuralTileClick(uint8 position, bool &solved) {
	if (!validTile(position))
		return;
	uint8 &mural = roomFlag(*this, kFlagMural);
	if (mural != 0 && muralTileAt(position) == position) {
		playRoomSample(*this, 38, 50);
		return;
	}
	if (_selectedMuralTile == 0) {
		_selectedMuralTile = position;
		playRoomSample(*this, 37, 100);
		drawMuralTileGrid(currentMuralPicture());
		presentMural();
		return;
	}
	const uint8 selected = _selectedMuralTile;
	clearMuralSelectionHighlight(selected);
	_selectedMuralTile = 0;
	if (selected != position) {
		const uint32 before = muralTilesInPlace();
		SWAP(muralTileAt(selected), muralTileAt(position));
		playRoomSample(*this, 39, 50);
		const uint32 after = muralTilesInPlace();
		if (after > before)
			ensureAmbientSoundCuePlaying(0, 40, 100);
		// Only the unguided solve redraws here; `solved` ends the subscreen loop, which then
		// redraws the room.
		if (after == kMuralTileCount) {
			const bool unguided = mural == 0;
			mural = unguided ? 2 : 3;
			setSolvedMuralPermutation();
			_muralPermutationPrepared = true;
			_muralPermutationPicture = kSolvedPicture;
			if (unguided) {
				drawMuralTileGrid(kUnguidedPicture);
				presentMural();
			}
			solved = true;
			return;
		}
	}
	drawMuralTileGrid(currentMuralPicture());
	presentMural();
}

// Nothing happens unless the picture and the hit mask are usable. A solved flag always lays the
// tiles out solved. Otherwise the permutation is checked only when none is prepared for this
// picture yet: a found seal also solves it, a valid stored one is kept, and anything else is
// scrambled afresh.
void Scene2050::runMuralPuzzleSubscreen() {
	const uint32 picture = currentMuralPicture();
	if (!muralPictureUsable(picture) || !loadMuralHitMask())
		return;
	const uint8 mural = roomFlag(*this, kFlagMural);
	if (mural == 2 || mural == 3) {
		setSolvedMuralPermutation();
		_muralPermutationPrepared = true;
		_muralPermutationPicture = kSolvedPicture;
	} else if (!_muralPermutationPrepared || _muralPermutationPicture != picture) {
		if (roomFlag(*this, kFlagSeal) != 0) {
			setSolvedMuralPermutation();
		} else {
			uint8 tiles[kMuralTileCount];
			for (uint8 p = 1; p <= kMuralTileCount; p++)
				tiles[p - 1] = muralTileAt(p);
			if (!isValidMuralPermutation(tiles))
				randomizeMuralTilePermutation();
		}
		_muralPermutationPrepared = true;
		_muralPermutationPicture = (uint8)picture;
	}

	// The mural brings its own palette from chunk 5 and is drawn at viewport 0, so the room's
	// palette and viewport are saved here and restored on exit.
	const Common::Array<byte> savedPalette = _surfaces.workingPalette;
	const uint16 savedViewportX = _viewportX;
	_viewportX = 0;
	_selectedMuralTile = 0;
	_highlightRotationMillis = 0;
	if (_resources.chunkTable.isValidChunk(kPaletteChunk)) {
		Common::Array<byte> &palette = _surfaces.workingPalette;
		const uint32 bytes = MIN<uint32>(_resources.slotSize(kPaletteChunk), palette.size());
		if ((uint64)_resources.slotOffset(kPaletteChunk) + bytes <= _resources.arena.size() && bytes)
			memcpy(palette.data(), &_resources.arena[_resources.slotOffset(kPaletteChunk)], bytes);
		invalidatePresentationPalette();
	}
	memcpy(framebufferPixels(_surfaces.sceneFramebuffer), &_resources.arena[_resources.slotOffset(picture)],
	       MIN<uint32>(framebufferByteCount(), kMuralHitMaskBytes));
	_surfaces.sceneFramebuffer.markAllDirty();
	drawMuralTileGrid(picture);
	presentMural();

	VelmoraCursor &cursor = _engine->cursor();
	cursor.enterInteractiveMode();
	uint32 last = g_system->getMillis();
	bool leave = false;
	while (!leave && !_engine->shouldLeaveCurrentFlow()) {
		// A solved mural whose seal is not yet found shows the finished picture and closes at
		// once, which also happens when a mural solved earlier is reopened.
		if (roomFlag(*this, kFlagSeal) == 0 && roomFlag(*this, kFlagMural) >= 2 &&
		    muralTilesInPlace() == kMuralTileCount) {
			drawMuralTileGrid(roomFlag(*this, kFlagMural) == 3 ? kGuidedPicture : kUnguidedPicture);
			presentMural();
			break;
		}
		bool solved = false;
		// The hit-mask byte under the point is the grid position; other values, points off the
		// 1024 x 480 area and an empty mask are ignored.
		auto click = [&](const Common::Point &p) {
			if (p.x < 0 || p.y < 0 || p.x >= 1024 || p.y >= 480 || _muralHitMask.size() < kMuralHitMaskBytes)
				return;
			const uint8 position = _muralHitMask[(uint32)p.x + kPitch * (uint32)p.y];
			if (validTile(position))
				handleMuralTileClick(position, solved);
		};
		Common::Event event;
		while (!leave && !solved && g_system->getEventManager()->pollEvent(event)) {
			switch (event.type) {
			case Common::EVENT_KEYDOWN:
				if (event.kbd.keycode == Common::KEYCODE_ESCAPE)
					leave = true;
				else if (!event.kbdRepeat &&
				         (event.kbd.keycode == Common::KEYCODE_RETURN ||
				          event.kbd.keycode == Common::KEYCODE_KP_ENTER || event.kbd.keycode == Common::KEYCODE_SPACE))
					click(cursor.position());
				break;
			case Common::EVENT_MOUSEMOVE:
				cursor.updatePosition(event.mouse);
				break;
			case Common::EVENT_LBUTTONDOWN:
				cursor.updatePosition(event.mouse);
				click(event.mouse);
				break;
			case Common::EVENT_RBUTTONDOWN:
				cursor.updatePosition(event.mouse);
				leave = true;
				break;
			case Common::EVENT_QUIT:
			case Common::EVENT_RETURN_TO_LAUNCHER:
				_engine->quitGame();
				leave = true;
				break;
			case Common::EVENT_MAINMENU:
				_engine->openMainMenuDialog();
				if (_engine->leaveCurrentFlowRequested()) {
					leave = true;
					break;
				}
				invalidatePresentationPalette();
				drawMuralTileGrid(picture);
				presentMural();
				break;
			default:
				break;
			}
		}
		leave |= solved;
		const uint32 now = g_system->getMillis();
		const uint32 elapsed = now - last;
		last = now;
		// Time is banked in 75 ms steps; e.g. 160 ms since the last pass rotates the colours twice
		// and keeps 10 ms.
		for (_highlightRotationMillis += elapsed; _highlightRotationMillis >= kHighlightStepMillis;
		     _highlightRotationMillis -= kHighlightStepMillis)
			rotateMuralHighlight();
		cursor.advance(elapsed);
		updateAmbientAudioAndMusicCues(elapsed);
		presentMural();
		g_system->delayMillis(10);
	}

	cursor.leaveInteractiveMode();
	_viewportX = savedViewportX;
	_surfaces.workingPalette = savedPalette;
	_muralHitMask.clear();
	invalidatePresentationPalette();
	drawPlayableComposite();
	presentFrame(nullptr, nullptr, true);
}

} // namespace Velmora
