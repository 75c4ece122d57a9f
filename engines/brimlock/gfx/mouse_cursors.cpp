// The host mouse pointer: 14 cursors from "S_CURSOR", chosen each frame from
// the game state, animated through their frame lists.

#include "brimlock.h"

#include "backend/system.h"
#include "common/textconsole.h"
#include "common/util.h"
#include "graphics/cursorman.h"

#include "gfx/screen.h"
#include "resources/animation_resource.h"
#include "resources/resource_manager.h"

namespace Brimlock {

namespace {

// Sets up the mouse pointer from a table of cursor entries whose pictures come from "S_CURSOR"
// animations. loadMouseCursors copies the table into _mouseCursors and loads each usable entry
// into a resource cache slot, so it must run before the cursor is first updated. updateMouseCursor
// picks a cursor number from the game state on each call and shows the first frame of that
// cursor's frame list. makeCursorImage turns an animation element into a pixel surface and a
// hotspot, and setMouseCursor hands that image to the cursor manager. For animated cursors, the
// frame list, frame index and timing are stored in engine fields that updateMouseCursorAnimation
// advances.
const int16 kCursorResourceType = 17;
/** Shown while the player's input is locked. */
const int16 kWaitCursor = 9;
const int16 kTextCursor = 4;
const int16 kDialogCursor = 8;
/** The held inventory item's own picture. */
const int16 kItemCursor = 12;
/** Shown instead while a spoken text has no subtitles. */
const int16 kSilentTextCursor = 6;
const int32 kCursorScale = 0x10000;

// One entry per cursor number. frameList selects the list inside the loaded animation. A pakSlot
// of -1 leaves cacheSlot at -1, so updateMouseCursor never switches to that number.
struct CursorRow {
	const char *keyword;
	int16 pakSlot;
	int16 frameList;
};

const CursorRow kCursorTable[kMouseCursorCount] = {
	{"DEFAULT_CURSOR=", 0, 5}, {"LOOK_CURSOR=", 0, 5},      {"MOVE_CURSOR=", 0, 5}, {"DOOR_CURSOR=", 0, 3},
	{"READ_CURSOR=", 0, 1},    {"ACT_CURSOR=", 0, 5},       {"TALK_CURSOR=", 0, 2}, {"DISK_CURSOR=", 0, 0},
	{"IDM_CURSOR=", 0, 7},     {"AUTOMATIC_CURSOR=", 0, 4}, {"", -1, 0},            {"", -1, 0},
	{"", -1, 0},               {"MENU_CURSOR=", 0, 6}};

/** Frame `frame` of the cursor's frame list, or null when the animation has no such frame. */
const AnimationFrame *cursorFrame(const AnimationResource *anim, int16 frameList, int16 frame) {
	// Any out-of-range list or frame index, or a null animation, gives null rather than an
	// out-of-bounds read.
	if (!anim || frameList < 0 || (uint)frameList >= anim->_frameLists.size())
		return nullptr;
	const AnimationFrameList *list = anim->_frameLists[frameList];
	if (frame < 0 || (uint)frame >= list->_frames.size())
		return nullptr;
	return list->_frames[frame];
}

} // namespace

// Only the element's first command and that command's first point are used. The surface is freed
// first, so every false return leaves it empty. The cel index is taken from the low 12 bits of
// arg1 + 256 * arg2: arg1 0x34 with arg2 0x12 gives 0x1234 & 0x0FFF = 0x234.
bool makeCursorImage(const AnimationResource &anim, int16 element, CursorImage &out) {
	out.surface.free();
	if (element < 0 || (uint)element >= anim._elements.size())
		return false;
	const AnimationElement *e = anim._elements[element];
	if (e->_commands.empty() || e->_commands[0]->_points.empty())
		return false;
	const AnimationCommand *cmd = e->_commands[0];
	const int16 index = (int16)((cmd->_arg1 + 256 * cmd->_arg2) & 0x0FFF);
	if ((uint)index >= anim._cels.size())
		return false;
	const AnimationCel &cel = *anim._cels[index];
	decodeAnimationCel(cel, out.surface);
	if (out.surface.empty())
		return false;
	// The element's origin in the cel's pixels; the cel hangs from its bottom-left pixel.
	const Point &p = cmd->_points[0];
	// With point (-3, 5) and a cel 20 pixels high, the hotspot is (3, 14). Both values are clamped
	// into the surface.
	out.hotspotX = (int16)CLIP<int>(-p.x, 0, out.surface.w - 1);
	out.hotspotY = (int16)CLIP<int>(cel._height - 1 - p.y, 0, out.surface.h - 1);
	return true;
}

void BrimlockEngine::loadMouseCursors() {
	for (int i = 0; i < kMouseCursorCount; i++) {
		MouseCursor &cursor = _mouseCursors[i];
		cursor.keyword = kCursorTable[i].keyword;
		cursor.pakSlot = kCursorTable[i].pakSlot;
		cursor.frameList = kCursorTable[i].frameList;
		cursor.cacheSlot = -1;
		if (cursor.pakSlot >= 0)
			cursor.cacheSlot =
			    _resourceManager->load<AnimationResource>("S_CURSOR", cursor.pakSlot, kCursorResourceType);
	}
}

void BrimlockEngine::setMouseCursor(int16 element, AnimationResource *anim) {
	CursorImage image;
	// On failure the cursor that is already shown stays in place.
	if (!anim || !makeCursorImage(*anim, element, image)) {
		warning("BrimlockEngine::setMouseCursor() element %d has no cursor picture", element);
		return;
	}
	// Key colour 0 matches the cel decoder, which leaves 0 in transparent pixels.
	CursorMan.replaceCursor(image.surface.getPixels(), image.surface.w, image.surface.h, image.hotspotX,
	                        image.hotspotY, 0, nullptr, nullptr, kCursorScale, kCursorScale);
	CursorMan.showMouse(true);
}

// The cursor is chosen by priority: menu, then dialog, then screen text, then input lock, then
// zone, then held item, and finally cursor 0. The menu and dialog cursors are never animated.
void BrimlockEngine::updateMouseCursor() {
	int16 number;
	bool animated = true;
	if (_menuCursorActive) {
		number = _menuCursorNumber;
		animated = false;
	} else if (_dialogRunning) {
		number = kDialogCursor;
		animated = false;
	} else if (_screenTextActive) {
		// Either text cursor stays for the whole text.
		if (_cursorNumber == kTextCursor || _cursorNumber == kSilentTextCursor)
			return;
		number = _noSubtitles && _screenTextHasSpeech ? kSilentTextCursor : kTextCursor;
	} else if (_userInputLockCount > 0) {
		number = kWaitCursor;
	} else if (_zoneCursorRequested) {
		number = _zoneCursor;
	} else if (isValidInventoryItem(_heldInventoryItem)) {
		setItemMouseCursor(_heldInventoryItem);
		return;
	} else {
		number = 0;
	}
	// The text strip is cleared only on a switch into the dialog, text or wait cursor.
	if (number != _cursorNumber && (number == kDialogCursor || number == kTextCursor || number == kSilentTextCursor ||
	                                number == kWaitCursor))
		clearTextStrip();
	// Resetting this means the next held item passes setItemMouseCursor's early-return check and
	// its picture is set again.
	_mouseCursorItem = -1;
	if (number == _cursorNumber)
		return;
	// For an unknown or unloaded number, _cursorNumber is left unchanged, so the same test runs
	// again on the next call.
	if (number < 0 || number >= kMouseCursorCount || _mouseCursors[number].cacheSlot < 0)
		return;
	_cursorNumber = number;
	const MouseCursor &cursor = _mouseCursors[number];
	AnimationResource *anim = _resourceManager->get<AnimationResource>(cursor.cacheSlot);
	const AnimationFrame *first = cursorFrame(anim, cursor.frameList, 0);
	if (!first) {
		warning("BrimlockEngine::updateMouseCursor() cursor %d has no frames", number);
		_animatedMouseCursor = -1;
		return;
	}
	setMouseCursor(first->_elementIndex, anim);
	if (!animated) {
		_animatedMouseCursor = -1;
		return;
	}
	_animatedMouseCursor = number;
	_cursorAnimCacheSlot = cursor.cacheSlot;
	_cursorAnimFrameList = cursor.frameList;
	// Frame 0 is already on screen, so the animation continues from frame 1 after the first
	// frame's ticks.
	_cursorAnimFrame = 1;
	_cursorAnimFrameCount = (int16)anim->_frameLists[cursor.frameList]->_frames.size();
	_cursorAnimFrameTicks = (int16)first->_ticks;
	_cursorAnimTicks = getTicks();
}

void BrimlockEngine::setItemMouseCursor(int16 item) {
	if (_cursorNumber == kItemCursor && _mouseCursorItem == item)
		return;
	// The item's picture is the element for its frameList + 1. An element of -1 means there is
	// none.
	const int16 element = getInventoryItemElement(item, (int16)(_inventoryItems[item].frameList + 1));
	if (element == -1) {
		warning("BrimlockEngine::updateMouseCursor() item %d has no cursor picture", item);
		return;
	}
	setMouseCursor(element, _resourceManager->get<AnimationResource>(_inventoryItems[item].cacheSlot));
	_cursorNumber = kItemCursor;
	_mouseCursorItem = item;
	_animatedMouseCursor = -1;
}

// The animation only advances while the cursor it was started for is still current and its list
// has at least two frames. With 3 frames the order is 0, 1, 2, 1, 2, 0... only after wrapping; the
// index returns to 0 once it reaches the count.
void BrimlockEngine::updateMouseCursorAnimation() {
	if (_animatedMouseCursor != _cursorNumber || _cursorAnimFrameCount <= 1)
		return;
	const uint32 now = getTicks();
	// Ticks are 10 ms, so a frame of 5 ticks changes only after more than 50 ms.
	if (now <= _cursorAnimTicks + _cursorAnimFrameTicks)
		return;
	if (_cursorAnimFrame >= _cursorAnimFrameCount)
		_cursorAnimFrame = 0;
	_cursorAnimTicks = now;
	AnimationResource *anim = _resourceManager->get<AnimationResource>(_cursorAnimCacheSlot);
	const AnimationFrame *frame = cursorFrame(anim, _cursorAnimFrameList, _cursorAnimFrame);
	if (!frame)
		return;
	setMouseCursor(frame->_elementIndex, anim);
	_cursorAnimFrameTicks = (int16)frame->_ticks;
	_cursorAnimFrame++;
}

uint32 BrimlockEngine::getTicks() const {
	return g_system->getMillis() / 10;
}

} // namespace Brimlock
