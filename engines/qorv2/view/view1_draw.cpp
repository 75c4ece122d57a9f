// The scene frame: background, background animations, the scene's objects in
// depth order with perspective scaling, elevation, shading and depth masking,
// overlay texts and boxes. A frame drawn with animation is also one step of
// the world: the objects animate and the characters walk.

#include "common/debug.h"
#include "common/endian.h"
#include "common/textconsole.h"

#include <cstring>
#include "graphics/screen.h"

#include "character.h"
#include "backend/system.h"
#include "common/events.h"

#include "debug_channels.h"
#include "names.h"
#include "qorv2.h"
#include "view/view1.h"
#include "view/action_bar.h"
#include "world.h"

namespace Qorv2 {

namespace {

/** Whether `blob` has a header, its frame-count word and a frame; else the script error it earns (8 or 11). */
uint16 blobError(const Common::Array<byte> *blob) {
	// Checks, in order: that the blob exists, that it is longer than 13 bytes, and that the word
	// at offset 10 plus one still fits after the 13 header bytes. With that word at 4, the blob
	// needs at least 18 bytes. Only then is a zero frame count reported with its own code.
	if (!blob || blob->empty())
		return Script::kErrorAnimation;
	if (blob->size() <= 13)
		return Script::kErrorAnimation;
	const uint32 steps = (uint32)READ_LE_UINT16(blob->data() + 10) + 1;
	if (steps + 13 > blob->size())
		return Script::kErrorAnimation;
	if (!AnimBlobView(*blob).frameCount())
		return 0x0B;
	return 0;
}

/** The frame record at `offset` of `blob`; false when it passes the blob's end or is empty. */
bool frameAt(const Common::Array<byte> &blob, uint offset, AnimFrame &frame) {
	// Offset 0 means there is no frame. A record has a 10-byte header with anchors at 0 and 2 and
	// the size at 6 and 8, then width × height pixel bytes. The 64-bit sums keep a large offset or
	// size from wrapping past the bounds check.
	if (!offset || (uint64)offset + 10 > blob.size())
		return false;
	const byte *p = blob.data() + offset;
	frame.anchorX = READ_LE_UINT16(p);
	frame.anchorY = READ_LE_UINT16(p + 2);
	frame.width = READ_LE_UINT16(p + 6);
	frame.height = READ_LE_UINT16(p + 8);
	const uint64 size = (uint64)frame.width * frame.height;
	if ((uint64)offset + 10 + size > blob.size())
		return false;
	frame.pixels.resize((uint32)size);
	if (size)
		memcpy(frame.pixels.data(), p + 10, (size_t)size);
	return true;
}

} // namespace

// When this returns null, drawSceneFrame draws nothing but can still step the characters.
Graphics::ManagedSurface *View1::screenSurface() {
	return g_events ? g_events->_screen : nullptr;
}

// Repaints the current state without stepping objects or characters.
void View1::draw() {
	drawSceneFrame(false);
}

int View1::gameAreaBottom() const {
	return actionBarTopY();
}

// The game area ends at the top of the shown action bar, else at the panel top when the bottom HUD
// panel has a page, else at the screen height.
int View1::actionBarTopY() const {
	if (_actionBar && shouldShowActionBar())
		return _actionBar->gameAreaBottomY();
	if (_engine->hasPanel() && _engine->_bottomHudVisible && _engine->_panelPage)
		return _engine->_panelTop;
	return _engine->screenHeight();
}

void View1::drawSceneFrame(bool advance) {
	// A pending palette refresh waits while _fadeLevel is zero or above, so it does not disturb a
	// fade.
	if (_paletteRefreshPending && _fadeLevel < 0) {
		setViewPaletteSafely(_engine->_workingPalette);
		_paletteRefreshPending = false;
	}
	Graphics::ManagedSurface *s = screenSurface();
	if (!s) {
		// Without a screen, an advancing frame still updates the characters, because
		// drawAllCharacters skips only the drawing for a null surface.
		if (_viewMode != 1)
			drawAllCharacters(nullptr, advance);
		return;
	}
	if (!_sceneBackground.empty())
		s->blitFrom(_sceneBackground, Common::Rect(0, 0, MIN<int>(_sceneBackground.w, s->w),
		                                           MIN<int>(_sceneBackground.h, s->h)),
		            Common::Point(0, 0));
	// The whole screen is marked dirty every frame, whatever actually changed.
	s->addDirtyRect(Common::Rect(0, 0, s->w, s->h));
	// In view mode 1, where handleInput sends left clicks to handleHelpClick, only the background
	// is shown.
	if (_viewMode == 1)
		return;
	// Later steps paint over earlier ones: objects, overlay texts, box and speaker, panels,
	// tooltips, then the action bar.
	drawAllCharacters(s, advance);
	drawOverlayTextEntries(*s);
	const Common::Point mouse = g_system ? g_system->getEventManager()->getMousePos() : Common::Point();
	const bool modern = _engine->enhancementEnabled(0x100);
	if (_stringBoxVisible || _speechBoxVisible) {
		showStringBox(_stringBoxLines, *s);
		if (modern && _dialogueChoiceActive)
			drawChoiceMarker(*s, mouse);
		if (_speaker)
			drawCurrentSpeaker(*s);
	}
	const bool box = _stringBoxVisible || _speechBoxVisible;
	// The inventory is drawn here only without a persistent action bar, the container always;
	// neither is drawn while a box is up. The menu and the save/load panel are drawn even under a
	// box.
	if (((_panelState == kUiPanelInventory && !hasPersistentActionBar()) || _panelState == kUiPanelContainer) && !box)
		drawInventory(*s);
	else if (_panelState == kUiPanelMainMenu)
		drawMainMenu(*s);
	else if (_panelState == kUiPanelSaveLoad)
		drawOriginalSaveLoadPanel(*s);
	if (modern)
		drawTooltips(*s, mouse);
	if (!hasPersistentActionBar())
		return;
	// The bar is created before actionBarTopY is read, so the top reflects it.
	ensureActionBar();
	const int top = actionBarTopY();
	if (_actionBar && shouldShowActionBar()) {
		_actionBar->draw(*s);
		s->addDirtyRect(Common::Rect(0, (int16)CLIP<int>(top, 0, s->h), s->w, s->h));
	} else if (!(_engine->hasPanel() && !_engine->_panelPage) && top >= 0 && top < s->h) {
		s->fillRect(Common::Rect(0, top, s->w, s->h), 0);
		s->addDirtyRect(Common::Rect(0, top, s->w, s->h));
	}
}

namespace {

// The tooltips of the main menu's buttons, the inventory panel's and the save
// and load panel's, in the game's code page.
const char *const kMainMenuTooltips[] = {"Reden",    "Schauen", "Benutzen", "Gehen", "Inventar", "Gegenstand benutzen",
                                         "Hilfe", "Speichern/Laden", "Schliessen"};
const char *const kInventoryTooltips[] = {"Schauen", "Benutzen", "Hoch", "Runter", "Ablegen", "Schliessen"};
const char *const kSaveLoadTooltips[] = {"Laden",          "Speichern",         "Musik an/aus",
                                         "Textur Men\x81 \x84ndern", "Zur\x81\x63k zum Spielbeginn", "Exit to DOS",
                                         "Schliessen"};

} // namespace

// hitRect's index selects the tooltip, so each array must keep the order and count of its button
// rectangles (9, 6 and 7). The main menu count is capped at 9, so the array is never overrun.
void View1::drawTooltips(Graphics::ManagedSurface &s, const Common::Point &mouse) {
	Common::String text;
	if (_panelState == kUiPanelMainMenu) {
		const int i = hitRect(_mainMenuButtonRects.data(), MIN<uint>(_mainMenuButtonRects.size(), 9), mouse);
		if (i >= 0)
			text = kMainMenuTooltips[i];
	} else if (_panelState == kUiPanelInventory) {
		const int i = hitRect(_inventoryButtonRects, 6, mouse);
		if (i >= 0)
			text = kInventoryTooltips[i];
		if (const GameObject *item = getClickedInventoryItem(mouse)) {
			const Common::String name = lookupObjectHotspotName(item->index);
			// The item's name follows any button tooltip. An item with no name shows its index in
			// hex, so 0x1a shows as "1a".
			text += name.empty() ? Common::String::format("%2.x", item->index) : name;
		}
	} else if (_panelState == kUiPanelSaveLoad) {
		const int i = hitRect(_saveLoadButtonRects, 7, mouse);
		if (i >= 0)
			text = kSaveLoadTooltips[i];
	}
	if (!text.empty())
		renderString(mouse.x + 20, mouse.y + 20, text, s);
}

// Marks the first row of the choice under the mouse with "." two pixels in from the box's left
// edge. With counts {2,1}, line height 10 and the mouse 25 below the first line, row 2 falls in
// choice 2, and the marker goes 20 pixels down. Rows past the last choice get no marker.
void View1::drawChoiceMarker(Graphics::ManagedSurface &s, const Common::Point &mouse) {
	const Text &t = _engine->_text;
	int lineHeight, margin;
	if (_engine->isAmiga()) {
		lineHeight = t._amigaLinePitch ? t._amigaLinePitch : t._dialogueFont.lineHeight;
		margin = 4;
	} else {
		lineHeight = t._dialogueFont.lineHeight + 2;
		margin = 9;
	}
	const int offset = mouse.y - (_textBoxPos.y + margin);
	if (offset < 0 || lineHeight <= 0)
		return;
	const uint row = (uint)(offset / lineHeight);
	uint before = 0;
	for (uint16 count : _choiceLineCounts) {
		if (row < before + count) {
			renderString(_textBoxPos.x + 2, _textBoxPos.y + margin + (int)before * lineHeight, ".", s);
			return;
		}
		before += count;
	}
}

// _sortedObjects is 1-based. An object is kept when it has a record, its owner lacks the high bit
// and equals the current scene. Sorting by y puts smaller y first, so those are drawn first and
// later ones cover them.
void View1::collectSceneObjects() {
	_sortedObjectCount = 0;
	const uint32 scene = Scenes::instance().currentScene;
	for (uint16 n = 1; n <= GameObjects::kMaxObjects; n++) {
		const GameObject *o = GameObjects::getObjectByIndex(n);
		if (o && o->recordOffset && !(o->owner & 0x8000) && o->owner == scene)
			_sortedObjects[++_sortedObjectCount] = n;
	}
	if (_sortedObjectCount > 1)
		buildSortedObjectList(1, _sortedObjectCount);
	rebuildCharacterLookupTable();
}

// A quicksort on position.y that recurses into the left part and loops on the right. Objects with
// equal y have no guaranteed order.
void View1::buildSortedObjectList(int first, int last) {
	const auto y = [this](int i) {
		const GameObject *o = GameObjects::getObjectByIndex(_sortedObjects[i]);
		return o ? o->position.y : 0;
	};
	while (first < last) {
		const int pivot = y((first + last) / 2);
		int i = first, j = last;
		while (i <= j) {
			while (y(i) < pivot)
				i++;
			while (y(j) > pivot)
				j--;
			if (i <= j) {
				SWAP(_sortedObjects[i], _sortedObjects[j]);
				i++;
				j--;
			}
		}
		if (first < j)
			buildSortedObjectList(first, j);
		first = i;
	}
}

// This runs after the update loop in drawAllCharacters, so characters are freed only once that
// loop has finished walking them.
void View1::flushPendingCharacterDeletes() {
	for (Character *c : _pendingCharacterDeletes)
		delete c;
	_pendingCharacterDeletes.clear();
}

// The refresh rectangle is the last drawn one grown by one pixel right and down, and the copy
// takes one more. With left 10, top 20, width 30 and height 40, the refresh is (10,20)-(41,61) and
// columns 10..41 and rows 20..61 are restored. Off the background, a rectangle off it or over
// 400×300 is reset.
void View1::restoreObjectBackground(GameObject &o, Graphics::ManagedSurface *surface) {
	const ObjectDrawnRect &last = o.lastDrawnRect;
	ObjectRefreshRect &refresh = o.refreshRect;
	refresh.left = last.left;
	refresh.top = last.top;
	refresh.right = (int16)(last.left + last.width + 1);
	refresh.bottom = (int16)(last.top + last.height + 1);
	if (!surface)
		return;
	const Graphics::ManagedSurface &bg = _sceneBackground;
	const bool empty = refresh.left >= refresh.right || refresh.top >= refresh.bottom;
	if (!empty && refresh.right > 0 && refresh.bottom > 0 && refresh.left < bg.w && refresh.top < bg.h) {
		// The background under the rectangle, one more pixel to the right and below.
		const int left = MAX<int>(refresh.left, 0), top = MAX<int>(refresh.top, 0);
		const int right = MIN<int>(MIN<int>(refresh.right + 1, bg.w), surface->w);
		const int bottom = MIN<int>(MIN<int>(refresh.bottom + 1, bg.h), surface->h);
		for (int y = top; y < bottom; y++)
			for (int x = left; x < right; x++)
				*(byte *)surface->getBasePtr(x, y) = *(const byte *)bg.getBasePtr(x, y);
		return;
	}
	const bool outside = last.left >= bg.w || last.top >= bg.h || last.left + last.width <= 0 ||
	                     last.top + last.height <= 0;
	if (outside || last.width > 400 || last.height > 300) {
		o.lastDrawnRect = ObjectDrawnRect();
		o.refreshRect = ObjectRefreshRect();
	}
}

void View1::drawAllCharacters(Graphics::ManagedSurface *surface, bool advance) {
	Script::ScriptExecutor &x = Script::ScriptExecutor::instance();
	Qorv2Engine &e = *_engine;
	// Cleared first, so that only a request raised during this pass triggers repeatRun.
	e._repeatRunRequested = false;
	collectSceneObjects();
	const uint16 count = _sortedObjectCount;
	if (advance) {
		for (uint i = 1; i <= count; i++) {
			GameObject *o = GameObjects::getObjectByIndex(_sortedObjects[i]);
			// An index that no longer matches means the sorted slot is stale, so it is skipped.
			if (!o || o->index != _sortedObjects[i])
				continue;
			restoreObjectBackground(*o, surface);
			Character *c = getCharacterByIndex(o->index);
			if (!c || c->_removed || c->_object != o)
				continue;
			// Objects in the pickup animation stay frozen unless the executor has a pickup
			// running.
			if (o->orientation == Character::kPickupAnim && !x._pickupActive)
				continue;
			c->update();
		}
	}
	flushPendingCharacterDeletes();
	if (surface) {
		if (_viewMode != 1)
			drawBackgroundAnimations(*surface);
		// drawObject sets a script error and returns false, which ends the loop, so the remaining
		// objects are not drawn this frame.
		if (!x.scriptError())
			for (uint i = 1; i <= count; i++) {
				GameObject *o = GameObjects::getObjectByIndex(_sortedObjects[i]);
				if (o && !drawObject(*o, *surface, advance))
					break;
			}
	}
	if (advance && e._repeatRunRequested)
		repeatRun();
}

bool View1::drawObject(GameObject &o, Graphics::ManagedSurface &surface, bool advance) {
	Script::ScriptExecutor &x = Script::ScriptExecutor::instance();
	Qorv2Engine &e = *_engine;
	const bool gen2 = e._dataGeneration == 2;
	Character *c = getCharacterByIndex(o.index);
	if (c && (c->_removed || c->_object != &o))
		c = nullptr;
	// An attached object follows its parent, offset by dx and dy and raised by dz. A character's
	// walk targets are pinned to that spot so it does not walk away.
	if (o.bounds.active) {
		if (const GameObject *parent = GameObjects::getObjectByIndex(o.bounds.parent)) {
			o.position = Common::Point((int16)(parent->position.x + o.bounds.dx),
			                           (int16)(parent->position.y + o.bounds.dy));
			o.yOffset = (uint16)(parent->yOffset + o.bounds.dz);
			if (c) {
				c->_verticalTarget = o.yOffset;
				c->_waypoint = c->_walkTarget = o.position;
			}
		}
	}
	const uint16 slot = resolveAnimSlotIndex(&o);
	if (!o.isAnimSlotLoaded(slot)) {
		x.setScriptError(0x0A);
		return false;
	}
	Common::Array<byte> *blob = o.getAnimSlotBlob(slot);
	if (const uint16 err = blobError(blob)) {
		x.setScriptError(err);
		return false;
	}
	// Frame mode 2 is used only when advancing with no panel open; otherwise mode 0 is passed.
	const uint16 mode = !advance ? 0 : _panelState == 0 ? 2 : 0;
	AnimFrame frame;
	const bool got = c ? c->fillCurrentAnimationFrame(mode, frame)
	                   : frameAt(*blob, BackgroundAnimationBlob::advanceAnimFrame(*blob, true, mode), frame);
	if (!got) {
		x.setScriptError(Script::kErrorAnimation);
		return false;
	}
	const int16 y = o.position.y;
	// In 32 bits: a scale past what the drawer takes draws nothing rather than wrapping.
	int scale = (int)(int16)e._perspectiveScaleFactor * (y - (int16)e._perspectiveHorizonY) / 100 + e._perspectiveBaseScale;
	if (o.displayFlag)
		scale *= 2;
	// The walk-map value at the feet gives the elevation when it is at most 199, doubled for
	// generation 2. A nonzero yOffset overrides it, scaled by perspective: scale 100 and yOffset
	// 30 lift the object 30 pixels.
	int elevation = 0;
	const Graphics::ManagedSurface &walk = e._pathfinding._walkMap;
	if (!walk.empty() && o.position.x >= 0 && y >= 0 && o.position.x < walk.w && y < walk.h) {
		const byte v = *(const byte *)walk.getBasePtr(o.position.x, y);
		if (v <= 199)
			elevation = gen2 ? v * 2 : v;
	}
	if (o.yOffset)
		elevation = scale * (int16)o.yOffset / 100;
	int shade = 0;
	// The sample point is clamped to both the screen and the map, and the shade is capped at 31.
	if (!e._shadingMap.empty()) {
		const int sx = CLIP<int>(o.position.x, 0, MIN<int>(e.screenWidth(), e._shadingMap.w) - 1);
		const int sy = CLIP<int>(y, 0, MIN<int>(e.screenHeight(), e._shadingMap.h) - 1);
		shade = MIN<int>(*(const byte *)e._shadingMap.getBasePtr(sx, sy), 31);
	}
	// The displayed size is scaled by percent when hasScaling is set, else doubled for
	// displayFlag. The anchors are doubled for displayFlag either way.
	int width = frame.width, height = frame.height;
	int anchorX = (int16)frame.anchorX, anchorY = (int16)frame.anchorY;
	if (o.hasScaling) {
		width = (int)((int64)width * scale / 100);
		height = (int)((int64)height * scale / 100);
	} else if (o.displayFlag) {
		width *= 2;
		height *= 2;
	}
	if (o.displayFlag) {
		anchorX *= 2;
		anchorY *= 2;
	}
	// The feet sit at the object's position: centred horizontally, with the bottom raised by the
	// elevation.
	const int left = o.position.x - (width >> 1);
	const int top = y - height - elevation;
	const int16 dx = (int16)(left + anchorX + (int16)o.drawOffsetX);
	const int16 dy = (int16)(top + anchorY + (int16)o.drawOffsetY);
	// The depth byte is y, halved for generation 2, cut to its low 8 bits; it goes to the drawers
	// for masking.
	const uint8 depth = (uint8)((gen2 ? y >> 1 : y) & 0xFF);
	const byte *pixels = frame.pixels.data();
	// The first match picks the path: scaling, then displayFlag at a fixed 200 percent, then
	// shading, then plain. The scale is clipped to 0..0xFFFF.
	if (o.hasScaling)
		drawSpriteTransparent(shade, depth, (uint16)CLIP(scale, 0, 0xFFFF), dx, dy, frame.width, frame.height,
		                      pixels, surface, gen2);
	else if (o.displayFlag)
		drawSpriteTransparent(o.hasShading ? shade : 0, depth, 200, dx, dy, frame.width, frame.height, pixels,
		                      surface, gen2);
	else if (o.hasShading)
		drawSpriteScaled(shade, depth, dx, dy, frame.width, frame.height, pixels, surface, gen2);
	else
		drawSprite(dx, dy, frame.width, frame.height, pixels, surface, false, clipsToGameArea(), 0, false);
	// restoreObjectBackground reads lastDrawnRect on the next frame. The refresh rectangle becomes
	// the union of the old and new areas plus a pixel of margin; 2 × (width >> 1) rounds an odd
	// width down, so width 31 gives right = left + 31.
	o.lastDrawnRect.left = (int16)left;
	o.lastDrawnRect.top = (int16)top;
	o.lastDrawnRect.width = (uint16)width;
	o.lastDrawnRect.height = (uint16)height;
	ObjectRefreshRect &refresh = o.refreshRect;
	refresh.left = (int16)MIN<int>(refresh.left, left - 1);
	refresh.top = (int16)MIN<int>(refresh.top, top - 1);
	refresh.right = (int16)MAX<int>(refresh.right, left + 2 * (width >> 1) + 1);
	refresh.bottom = (int16)MAX<int>(refresh.bottom, top + height + 1);
	if (refresh.top < 0)
		refresh.top = 0;
	if (refresh.bottom < 0)
		refresh.bottom = 0;
	// On the slot debug channel, the animation slot number is drawn at the character's position
	// and that pixel is set to 255.
	if (c && DebugMan.isChannelEnabled(kDebugSlots)) {
		const Common::Point p = c->getPosition();
		renderString(p.x, p.y, Common::String::format("%u", slot), surface);
		if (p.x >= 0 && p.y >= 0 && p.x < e.screenWidth() && p.y < e.screenHeight() && p.x < surface.w &&
		    p.y < surface.h)
			*(byte *)surface.getBasePtr(p.x, p.y) = 255;
	}
	return true;
}

void View1::repeatRun() {
	Script::ScriptExecutor &x = Script::ScriptExecutor::instance();
	// While a script wait is deferred, the request is dropped rather than queued;
	// drawAllCharacters clears it on every pass.
	if (x.isScriptWaitDeferred()) {
		debugC(1, kDebugScript, "repeatRun deferred: walkWait=%u frameWait=%u soundWait=%d musicWait=%d adlibWait=%d",
		       x._walkWaitObject, x._frameWait, x._soundWait, x._musicWait, x._adlibWait);
		return;
	}
	const Common::Point actor = x.getCharPosition();
	debugC(1, kDebugScript, "repeatRun start: actor=(%d,%d) areaRepeatRun=%u var[122]=%u", actor.x, actor.y,
	       x.getAreaAtPoint((uint16)actor.x, (uint16)actor.y), x.getVariableValue(122));
	x.debugLogActorWalkState("repeatRun start");
	x._requestedRun = true;
	x.run(false);
	x._requestedRun = false;
	debugC(1, kDebugScript, "repeatRun end");
}

// Every frame advances with mode 2, even from draw(), which leaves the objects unchanged.
void View1::drawBackgroundAnimations(Graphics::ManagedSurface &surface) {
	Script::ScriptExecutor &x = Script::ScriptExecutor::instance();
	Qorv2Engine &e = *_engine;
	Common::Array<BackgroundAnimationBlob> &anims = e._backgroundAnimationBlobs;
	for (uint i = 0; i < anims.size(); i++) {
		BackgroundAnimationBlob &anim = anims[i];
		// A selection from 1 to kAlternatives picks that alternative blob; any other value uses
		// the main blob.
		Common::Array<byte> &blob = anim.selection >= 1 && anim.selection <= BackgroundAnimationBlob::kAlternatives
		                                ? anim.alternatives[anim.selection - 1]
		                                : anim.blob;
		// A malformed blob sets the script error and stops all remaining background animations. A
		// bad or oversized frame skips only its own animation.
		if (const uint16 err = blobError(&blob)) {
			x.setScriptError(err);
			return;
		}
		AnimFrame frame;
		if (!frameAt(blob, BackgroundAnimationBlob::advanceAnimFrame(blob, true, 2), frame) || !frame.width ||
		    !frame.height || frame.width > 640 || frame.height > 400)
			continue;
		// The engine's list gives the position when it has entry i; otherwise the blob's own
		// position is used.
		const int16 px = (int16)(i < e._backgroundAnimations.size() ? e._backgroundAnimations[i].x : anim.x);
		const int16 py = (int16)(i < e._backgroundAnimations.size() ? e._backgroundAnimations[i].y : anim.y);
		// Generation 2 draws at 200 percent with depth 0xFF and doubled anchors; both paths shift
		// one pixel right.
		if (e._dataGeneration == 2)
			drawSpriteTransparent(0, 0xFF, 200, (int16)(px + 1 + 2 * frame.anchorX), (int16)(py + 2 * frame.anchorY),
			                      frame.width, frame.height, frame.pixels.data(), surface, false);
		else
			drawSprite((int16)(px + frame.anchorX + 1), (int16)(py + frame.anchorY), frame.width, frame.height,
			           frame.pixels.data(), surface, false, false, 0, false);
	}
}

} // namespace Qorv2
