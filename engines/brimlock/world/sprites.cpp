// Background objects and actor sprites drawn in one y order, the screen
// backup the inventory uses, and the colours of the game's texts.

#include "brimlock.h"

#include "common/algorithm.h"
#include "gfx/screen.h"
#include "resources/animation_resource.h"
#include "resources/resource_manager.h"
#include "sound/talkie.h"

#include <cstring>

namespace Brimlock {

namespace {

// Reads background objects from the commands of a background animation's single element, keeps
// them in fixed records and sorts them by y into a draw list. drawSprites merges this list with
// the actor sprites, sorted by y each frame, so whatever has the larger y is drawn over what lies
// behind it. backupScreen and restoreScreen copy the 8-bit screen to a surface and back around a
// palette change, and the rest fills the text colour table.
const int16 kBackgroundObjectType = 2;
/** Background elements give objects from this many commands at most. */
const int kBackgroundElementCommands = 20;

// Each pair fills outlineColor then inkColor, the order TextDisplayColor declares them; zone
// descriptions use kind 1, screen texts kinds 2 and 4.
const TextDisplayColor kDefaultTextDisplayColors[kTextDisplayColorCount] = {
    {0x3F, 0x38}, {0x2B, 0x20}, {0x7C, 0x83}, {0x4F, 0x50}, {0x6E, 0x20}, {0x2F, 0x20}};

bool CompareBackgroundObjectByY(const BackgroundObject *a, const BackgroundObject *b) {
	return a->y < b->y;
}

bool CompareActorSpriteByY(const ActorSprite *a, const ActorSprite *b) {
	return a->y < b->y;
}

} // namespace

void BrimlockEngine::setBackgroundObjects(const Common::String &pakName, int16 pakSlot) {
	_backgroundObjectsCacheSlot = _resourceManager->load<AnimationResource>(pakName, pakSlot, kBackgroundObjectType);
	AnimationResource *anim = _resourceManager->get<AnimationResource>(_backgroundObjectsCacheSlot);
	// Any other shape adds no objects and leaves the previous draw list as it was.
	if (anim->_frameLists.size() != 1 || anim->_frameLists[0]->_frames.empty())
		return;
	const int16 element = anim->_frameLists[0]->_frames[0]->_elementIndex;
	if (element < 0 || (uint)element >= anim->_elements.size())
		return;
	const AnimationElement *e = anim->_elements[element];
	for (uint i = 0; i < e->_commands.size() && i < (uint)kBackgroundElementCommands; i++) {
		const AnimationCommand *cmd = e->_commands[i];
		// Only commands 0 and 1 with a point become objects; the command number is kept as the
		// kind.
		if (cmd->_cmd > 1 || cmd->_points.empty())
			continue;
		BackgroundObject *object = nullptr;
		for (BackgroundObject &o : _backgroundObjects)
			if (!o.used) {
				object = &o;
				break;
			}
		// Records used by earlier calls stay taken until unloadBackgroundObjects, so more than 20
		// objects in all is fatal.
		if (!object)
			error("ObjectStorage::getFreeSlot() No free slots found");
		object->used = 1;
		object->kind = cmd->_cmd;
		// Twelve bits of the two argument bytes: arg1 0x34 and arg2 0x12 give 0x1234, kept as
		// 0x234.
		object->elementIndex = (int16)((cmd->_arg1 + 256 * cmd->_arg2) & 0x0FFF);
		object->x = cmd->_points[0].x;
		object->y = cmd->_points[0].y;
		object->animation = anim;
	}
	_backgroundObjectDrawList.clear();
	for (BackgroundObject &o : _backgroundObjects)
		if (o.used)
			_backgroundObjectDrawList.push_back(&o);
	Common::sort(_backgroundObjectDrawList.begin(), _backgroundObjectDrawList.end(), CompareBackgroundObjectByY);
}

void BrimlockEngine::unloadBackgroundObjects() {
	releaseResource(_backgroundObjectsCacheSlot);
	for (BackgroundObject &o : _backgroundObjects)
		o = BackgroundObject();
	_backgroundObjectDrawList.clear();
}

void BrimlockEngine::buildActorSpriteDrawQueue() {
	_actorSpriteDrawQueue.clear();
	for (ActorSprite &s : _actorSprites)
		if (s.used && s.animation)
			_actorSpriteDrawQueue.push_back(&s);
}

void BrimlockEngine::drawActorSprite(int16 cameraX, int16 cameraY, ActorSprite *sprite) {
	AnimationResource *anim = sprite->animation;
	const int16 x = (int16)(sprite->x - cameraX), y = (int16)(sprite->y - cameraY);
	// From 100 up the element is drawn unscaled, without the checks below.
	if (sprite->scale >= 100) {
		_screen->drawAnimationElement(anim, sprite->elementIndex, x, y, 0);
		return;
	}
	if (!anim || sprite->elementIndex < 0 || (uint)sprite->elementIndex >= anim->_elements.size())
		return;
	const AnimationElement *e = anim->_elements[sprite->elementIndex];
	// A scale below 1, or an element whose first command is not 1, draws nothing.
	if (e->_commands.empty() || sprite->scale < 1 || e->_commands[0]->_cmd != 1)
		return;
	const int16 cel = (int16)((e->_commands[0]->_arg1 + 256 * e->_commands[0]->_arg2) & 0x0FFF);
	if ((uint)cel >= anim->_cels.size())
		return;
	// The cel is shared by everything using the animation, so the scale is written only around
	// this one draw and reset to 100 after it.
	anim->_cels[cel]->_scale = (uint16)sprite->scale;
	_screen->drawAnimationElement(anim, sprite->elementIndex, x, y, 0);
	anim->_cels[cel]->_scale = 100;
}

void BrimlockEngine::drawSprites(int16 cameraX, int16 cameraY) {
	// Sorted each frame, as sprites move.
	Common::sort(_actorSpriteDrawQueue.begin(), _actorSpriteDrawQueue.end(), CompareActorSpriteByY);
	// The sprite of the actor whose lip-sync animation runs is left out.
	const int16 lipSyncActor = _talkie && _talkie->_lipSyncAnimation ? _talkie->_lipSyncActorIndex : -1;
	const auto drawSprite = [&](ActorSprite *sprite) {
		if (sprite->actorIndex != lipSyncActor)
			drawActorSprite(cameraX, cameraY, sprite);
	};
	uint next = 0;
	for (BackgroundObject *object : _backgroundObjectDrawList) {
		// Sprites with y up to the object's y go first, so at equal y the object covers the
		// sprite; sprites at 100, 150 and 300 with objects at 120 and 250 draw 100, 120, 150, 250,
		// 300.
		while (next < _actorSpriteDrawQueue.size() && _actorSpriteDrawQueue[next]->y <= object->y)
			drawSprite(_actorSpriteDrawQueue[next++]);
		// Kind-1 objects only mark merge points and are not drawn.
		if (object->used && object->kind == 0)
			_screen->drawAnimationElement(object->animation, object->elementIndex, (int16)(object->x - cameraX),
			                              (int16)(object->y - cameraY), 0);
	}
	while (next < _actorSpriteDrawQueue.size())
		drawSprite(_actorSpriteDrawQueue[next++]);
}

// Returns true when a backup already exists and nothing is copied, false when this call made it
// under the base palette.
bool BrimlockEngine::backupScreen() {
	if (_screenBackedUp)
		return true;
	_screenBackedUp = true;
	_screen->setFullPalette(_basePalette);
	if (!_backupSurface.getPixels())
		_backupSurface.create(kScreenWidth, kScreenHeight, Graphics::PixelFormat::createFormatCLUT8());
	// One byte per pixel, so the copy is width times height bytes.
	memcpy(_backupSurface.getPixels(), _screen->getSurface()->getPixels(), kScreenWidth * kScreenHeight);
	return false;
}

void BrimlockEngine::restoreScreen(bool keep) {
	if (!_screenBackedUp)
		return;
	// With keep the backup stays for another restore and the current palette is left; without it
	// the backup ends and _palette returns.
	_screenBackedUp = keep;
	memcpy(_screen->getSurface()->getPixels(), _backupSurface.getPixels(), kScreenWidth * kScreenHeight);
	if (!keep)
		_screen->setFullPalette(_palette);
}

void BrimlockEngine::setDefaultTextDisplayColors() {
	for (int i = 0; i < kTextDisplayColorCount; i++)
		_textDisplayColors[i] = kDefaultTextDisplayColors[i];
}

void BrimlockEngine::setTextDisplayColor(int16 kind, int16 ink, int16 outline) {
	if (kind < 0 || kind >= kTextDisplayColorCount)
		return;
	// A kind out of range is ignored, and the values are cut to 8 bits.
	_textDisplayColors[kind].inkColor = (uint8)ink;
	_textDisplayColors[kind].outlineColor = (uint8)outline;
}

} // namespace Brimlock
