// Drawing the actor tree: pictures, the animation frame and script-defined
// frame lists, drawn at once or through a queue of draw commands, with the
// dirty rectangles of exactly what changed; hiding subtrees; mouse tests.

#include "common/textconsole.h"

#include "tumbry.h"

#include <cstring>

namespace Tumbry {

namespace {

const uint32 kAnimFrame = 0x00FFFFFF;
const uint kMaxItems = 100;

// A frame value whose top byte is nonzero names a script frame list, and its low 24 bits are the
// list's script address. For example, 0x01001234 reads its list at 0x001234. kAnimFrame has a zero
// top byte, so this returns false for it.
bool isFrameList(uint32 frame) {
	return (frame >> 24) != 0;
}

// The area field is compared too. In queued mode it holds the picture id, so the same box showing
// a different picture counts as different.
bool sameRect(const TumbryRect &a, const TumbryRect &b) {
	return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom && a.area == b.area;
}

// An all-zero item is a slot that scriptEvalKeyMask cleared and filled with nothing, because the
// id was 0 or no picture was found. Such items are never dirtied or drawn.
bool emptyItem(const TumbryRect &r) {
	return r.left == 0 && r.top == 0 && r.right == 0 && r.bottom == 0 && r.area == 0;
}

// The key choices of a frame list live inside its bounds: bits 0-15 are kept in right and bits
// 16-31 in bottom. The bounds stored as actor.lastRect therefore carry the mask needed to replay
// the old layout. For example, mask 0x00050003 is stored as right=3 and bottom=5.
uint32 maskOf(const TumbryRect &bounds) {
	return (uint16)bounds.right | ((uint32)(uint16)bounds.bottom << 16);
}

void storeMask(TumbryRect &bounds, uint32 mask) {
	bounds.right = (int16)(mask & 0xFFFF);
	bounds.bottom = (int16)(mask >> 16);
}

} // namespace

uint16 TumbryEngine::areaOf(const TumbryRect &r) const {
	return (uint16)rectArea(r.right - r.left, r.bottom - r.top, _engineVersion);
}

// The area is recomputed from the size because queued evaluation stores a picture id in the area
// field. At most kMaxItems entries are read.
void TumbryEngine::addItemRects(const TumbryRect *items, uint16 count) {
	for (uint i = 0; i < count && i < kMaxItems; i++) {
		if (emptyItem(items[i]))
			continue;
		TumbryRect r = items[i];
		r.area = rectArea(r.right - r.left, r.bottom - r.top, _engineVersion);
		renderAddDirtyRect(r);
	}
}

// The sprite is placed by its origin. For x=100, originX=8 and width=16, left is 92 and right is
// 108. When the lookup fails, out is left untouched and false is returned.
bool TumbryEngine::spriteRect(uint16 id, int16 x, int16 y, TumbryRect &out) {
	SpriteResource *res = spriteLookup(id, x, y);
	if (!res)
		return false;
	out.left = (int16)(x - res->header.originX);
	out.top = (int16)(y - res->header.originY);
	out.right = (int16)(out.left + res->header.width);
	out.bottom = (int16)(out.top + res->header.height);
	out.area = rectArea(res->header.width, res->header.height, _engineVersion);
	return true;
}

// The script list starts with a length word that counts itself. Entries follow, each three words
// (id, dx, dy), plus two more words (key, alternative) when the id's top bit is set. The result is
// the index of the last entry, or 0xFFFF if there is none. For example, length 7 leaves 6 words,
// which is two plain entries, so the result is 1. With evaluate set, keys are read live and
// recorded in the mask. Without it, the stored mask replays the earlier choices.
uint16 TumbryEngine::scriptEvalKeyMask(uint32 address, uint16 evaluate, TumbryRect &bounds, TumbryRect *items,
                                       int16 x, int16 y) {
	// In queued mode each item's area carries its picture id, so the flush can draw it.
	const bool queued = _hiResMode || _engineVersion == 3;
	uint32 mask = evaluate ? 0 : maskOf(bounds);
	if (evaluate)
		storeMask(bounds, 0);
	const uint16 length = scriptReadWord(address);
	if (length <= 1 || _scriptFault)
		return 0xFFFF;
	uint32 words = length - 1u;
	uint32 p = address + 2;
	uint32 n = 0;
	while (words >= 3 && !_scriptFault) {
		uint16 id = scriptReadWord(p);
		const int16 dx = (int16)scriptReadWord(p + 2);
		const int16 dy = (int16)scriptReadWord(p + 4);
		p += 6;
		words -= 3;
		if (id & 0x8000) {
			if (words < 2)
				break;
			const uint16 key = scriptReadWord(p);
			const uint16 alternative = scriptReadWord(p + 2);
			p += 4;
			words -= 2;
			// Only the first 32 items have a bit in the mask; later ones read their key live.
			bool first;
			if (evaluate || n >= 32)
				first = keyBitTest(key);
			else
				first = (mask >> n) & 1;
			if (first && evaluate && n < 32) {
				mask |= 1u << n;
				storeMask(bounds, mask);
			}
			// A chosen keyed entry keeps its own id with the flag bit cleared. Otherwise the
			// alternative is used as it stands, and an alternative of 0 draws nothing.
			id = first ? (uint16)(id & 0x7FFF) : alternative;
		}
		// Entries past kMaxItems are still counted in n but not stored. Every caller clamps the
		// count back to kMaxItems.
		if (n < kMaxItems)
			memset(&items[n], 0, sizeof(TumbryRect));
		if (id != 0 && !_scriptFault) {
			const int16 px = (int16)(x + dx), py = (int16)(y + dy);
			SpriteResource *res = nullptr;
			// Before version 3, only positions within one screen's reach of the screen fetch a
			// picture. Version 3 leaves the choice to spriteLookup.
			if (_engineVersion < 3) {
				if (px >= -319 && px <= 639 && py >= -199 && py <= 399)
					res = spriteGetPtr((int16)id);
			} else {
				res = spriteLookup(id, px, py);
			}
			if (res) {
				const int16 left = (int16)(px - res->header.originX);
				const int16 top = (int16)(py - res->header.originY);
				// Pictures are blitted during evaluation only on the immediate path of older
				// versions, and only when the caller asked to draw.
				if (evaluate && _engineVersion < 3 && !_hiResMode && _evalDraws)
					spriteBlitClipped((int16)id, left, top);
				if (n < kMaxItems) {
					TumbryRect &item = items[n];
					item.left = left;
					item.top = top;
					item.right = (int16)(left + res->header.width);
					item.bottom = (int16)(top + res->header.height);
					item.area = queued ? id : rectArea(res->header.width, res->header.height, _engineVersion);
				}
			}
		}
		// n advances for every entry, empty ones included, so item i means the same entry in old
		// and new evaluations.
		n++;
	}
	return n == 0 ? 0xFFFF : (uint16)(n - 1);
}

// The old layout is rebuilt by replaying the list at its stored position with its stored mask and
// drawing disabled. The work is done on a copy, so the caller's bounds keep the mask. The returned
// count is clamped: a last index of 150 gives 100.
uint16 TumbryEngine::evalFrameItems(uint32 address, const TumbryRect &bounds, TumbryRect *items) {
	TumbryRect b = bounds;
	const bool draws = _evalDraws;
	_evalDraws = false;
	const uint16 last = scriptEvalKeyMask(address, 0, b, items, bounds.left, bounds.top);
	_evalDraws = draws;
	return last == 0xFFFF ? 0 : (uint16)((last >= kMaxItems ? kMaxItems - 1 : last) + 1);
}

// Adds the dirty area of whatever the actor last drew, chosen by drawValue: the animation frame's
// rectangles, each replayed list item, or the single picture rectangle.
void TumbryEngine::markOldDrawingDirty(Actor &actor) {
	if (actor.drawValue == kAnimFrame) {
		animFrameInvalidateRects(actor.lastRect.left, actor.lastRect.top, 0);
	} else if (isFrameList(actor.drawValue)) {
		const uint16 count = evalFrameItems(actor.drawValue & 0xFFFFFF, actor.lastRect, _hideItems);
		addItemRects(_hideItems, count);
	} else if (actor.drawValue != 0) {
		renderAddDirtyRect(actor.lastRect);
	}
}

bool TumbryEngine::actorDraw(uint16 actorId, int16 x, int16 y) {
	Actor *actor = actorGetPtr(actorId);
	if (!actor)
		return true;
	// When the animation frame says not to draw yet, only the frame's rectangles at this spot are
	// invalidated, and false is returned.
	if (!animFrameShouldDraw(1)) {
		if (_hasAnimationFile)
			animFrameInvalidateRects(x, y, 0);
		return false;
	}
	// A hidden actor is erased once: if it was drawn last time, its subtree's old drawings are
	// dirtied and drawFlag is cleared so later frames skip this.
	if (!_hasAnimationFile && !actor->visible) {
		if (actor->drawFlag) {
			actorEvalFrameSelection(actorId, (int16)(x + (actor->x >> 12)), (int16)(y + (actor->y >> 12)));
			actor->drawFlag = 0;
		}
		return true;
	}
	// Queued mode collects draw commands during the whole tree walk and blits them in one flush at
	// the end.
	const bool queued = _hiResMode || _engineVersion == 3;
	animFrameRecordVocCounter(1);
	actorDrawInternal(actorId, x, y, true);
	if (queued)
		renderFlushDrawCommands();
	if (_hasAnimationFile || queued)
		animFrameRecordVocCounter(2);
	return animFrameShouldDraw(2);
}

void TumbryEngine::actorDrawInternal(uint16 actorId, int16 x, int16 y, bool shown) {
	Actor *actor = actorGetPtr(actorId);
	if (!actor || _drawDepth >= kActorCount)
		return;
	_drawDepth++;
	// Actor positions are fixed point with 12 fraction bits, relative to the parent's pixel
	// position.
	const int16 ax = (int16)(x + (actor->x >> 12));
	const int16 ay = (int16)(y + (actor->y >> 12));
	const bool actorShown = shown && actor->visible;
	const bool queued = _hiResMode || _engineVersion == 3;
	// Children are drawn by following next links. The guard stops the walk after kActorCount
	// links.
	const auto drawList = [&](uint16 child) {
		for (uint16 guard = 0; child != 0 && guard < kActorCount; guard++) {
			Actor *c = actorGetPtr(child);
			if (!c)
				break;
			// Here children inherit the shown state through the recursive call. Otherwise they go
			// through actorDraw, which checks visibility itself.
			if (_engineVersion == 3 || _hasAnimationFile)
				actorDrawInternal(child, ax, ay, actorShown);
			else
				actorDraw(child, ax, ay);
			child = c->next;
		}
	};
	// Back children, then the actor's own frame, then front children, so later drawing covers
	// earlier drawing.
	drawList(actor->backFirst);
	if (queued)
		drawOwnFrameQueued(actorId, *actor, ax, ay, actorShown);
	else
		drawOwnFrameImmediate(actorId, *actor, ax, ay, actorShown);
	if (!queued && !_hasAnimationFile)
		animFrameRecordVocCounter(2);
	drawList(actor->frontFirst);
	_drawDepth--;
}

void TumbryEngine::drawOwnFrameImmediate(uint16, Actor &actor, int16 ax, int16 ay, bool shown) {
	const uint32 frame = actor.frame;
	TumbryRect rect;
	memset(&rect, 0, sizeof(rect));
	uint16 newCount = 0;
	if (frame == kAnimFrame) {
		uint16 w, h;
		if (animFrameGetDimensions(w, h)) {
			rect = {ax, ay, (int16)(ax + w), (int16)(ay + h), rectArea(w, h, _engineVersion)};
		}
		if (shown) {
			animFrameInvalidateRects(ax, ay, 1);
			animFrameBlitAt(ax, ay);
		}
	} else if (isFrameList(frame)) {
		// right and bottom of _frameBounds are kept, because they hold the mask that evaluate mode
		// resets and refills.
		_frameBounds.left = ax;
		_frameBounds.top = ay;
		_frameBounds.area = 0;
		_evalDraws = shown;
		const uint16 last = scriptEvalKeyMask(frame & 0xFFFFFF, 1, _frameBounds, _frameItems, ax, ay);
		_evalDraws = false;
		newCount = last == 0xFFFF ? 0 : (uint16)((last >= kMaxItems ? kMaxItems - 1 : last) + 1);
		rect = _frameBounds;
	} else if (frame != 0) {
		if (spriteRect((uint16)frame, ax, ay, rect) && shown)
			spriteBlitClipped((int16)(uint16)frame, rect.left, rect.top);
	}

	// For frame lists the mask sits inside rect, so a different key choice also counts as a
	// change.
	const bool changed = !sameRect(rect, actor.lastRect) || actor.drawValue != frame || actor.drawFlag != (shown ? 1 : 0);
	uint16 oldCount = 0;
	if (isFrameList(actor.drawValue) && actor.drawValue != kAnimFrame)
		oldCount = evalFrameItems(actor.drawValue & 0xFFFFFF, actor.lastRect, _oldFrameItems);

	if (changed) {
		// When the same list is drawn at the same origin, only the items that differ index by
		// index are dirtied, in both old and new form. For example, with 3 old items and 2 new
		// ones, old item 2 is dirtied as removed.
		const bool bothLists = isFrameList(frame) && frame != kAnimFrame && frame == actor.drawValue &&
		                       rect.left == actor.lastRect.left && rect.top == actor.lastRect.top;
		if (bothLists) {
			const uint16 count = newCount > oldCount ? newCount : oldCount;
			for (uint16 i = 0; i < count; i++) {
				const bool inOld = i < oldCount && !emptyItem(_oldFrameItems[i]);
				const bool inNew = i < newCount && !emptyItem(_frameItems[i]);
				if (inOld && (!inNew || !sameRect(_oldFrameItems[i], _frameItems[i])))
					addItemRects(&_oldFrameItems[i], 1);
				if (inNew && (!inOld || !sameRect(_oldFrameItems[i], _frameItems[i])))
					addItemRects(&_frameItems[i], 1);
			}
		} else {
			if (isFrameList(frame) && frame != kAnimFrame)
				addItemRects(_frameItems, newCount);
			else if (frame != kAnimFrame && frame != 0 && rect.right > rect.left)
				renderAddDirtyRect(rect);
			if (actor.drawValue == kAnimFrame)
				animFrameInvalidateRects(actor.lastRect.left, actor.lastRect.top, 0);
			else if (isFrameList(actor.drawValue))
				addItemRects(_oldFrameItems, oldCount);
			else if (actor.drawValue != 0)
				renderAddDirtyRect(actor.lastRect);
		}
	}
	actor.lastRect = rect;
	// Version 1 keeps only the low 16 bits of the stored area.
	if (_engineVersion == 1)
		actor.lastRect.area &= 0xFFFF;
	actor.drawFlag = shown ? 1 : 0;
	actor.drawValue = frame;
}

// The queue errors once it holds 199 commands. The kind field works as follows: 0 blits and
// dirties the picture, 1 blits without dirtying, and 2 blits the animation frame.
void TumbryEngine::queueDrawCommand(int16 left, int16 top, uint32 resource, uint8 kind, uint16 actorId) {
	if (_drawCommandCount + 1 >= 200)
		error("Too many actor draw commands");
	DrawCommand &command = _drawCommands[_drawCommandCount++];
	command.drawLeft = left;
	command.drawTop = top;
	command.resource = resource;
	command.kind = kind;
	command.actorId = actorId;
}

void TumbryEngine::drawOwnFrameQueued(uint16 id, Actor &actor, int16 ax, int16 ay, bool shown) {
	const uint32 frame = actor.frame;
	if (frame == kAnimFrame) {
		// For the animation frame, lastRect holds only the position. A move, or a parent newly
		// hiding a visible actor, dirties every rectangle the frame last covered.
		const bool moved = ax != actor.lastRect.left || ay != actor.lastRect.top;
		const bool hiddenByParent = actor.drawFlag && !shown && actor.visible;
		if (moved || hiddenByParent) {
			for (uint16 i = 0; i < _animRectCount && i < 60; i++)
				renderAddDirtyRect(_animRects[i]);
			animFrameInvalidateRects(ax, ay, 1);
			actor.lastRect = {ax, ay, 0, 0, 0};
			actor.drawFlag = shown ? 1 : 0;
			queueDrawCommand(ax, ay, kAnimFrame, 2, id);
		} else if (shown) {
			animFrameInvalidateRects(ax, ay, 0);
			queueDrawCommand(ax, ay, kAnimFrame, 2, id);
		}
		return;
	}

	TumbryRect record;
	memset(&record, 0, sizeof(record));
	uint16 newCount = 0;
	const bool list = isFrameList(frame);
	if (list) {
		_frameBounds.left = ax;
		_frameBounds.top = ay;
		_frameBounds.area = 0;
		const uint16 last = scriptEvalKeyMask(frame & 0xFFFFFF, 1, _frameBounds, _frameItems, ax, ay);
		newCount = last == 0xFFFF ? 0 : (uint16)((last >= kMaxItems ? kMaxItems - 1 : last) + 1);
		record = _frameBounds;
		// The fast path applies when the same list is at the same place and was and is shown.
		// Changed items dirty their old box and are queued as kind 0, so the flush dirties the new
		// box. Unchanged items are queued as kind 1.
		if (frame == actor.drawValue && ax == actor.lastRect.left && ay == actor.lastRect.top && actor.drawFlag &&
		    shown) {
			const uint16 oldCount = evalFrameItems(frame & 0xFFFFFF, actor.lastRect, _oldFrameItems);
			for (uint16 i = 0; i < newCount; i++) {
				const bool same = i < oldCount && sameRect(_oldFrameItems[i], _frameItems[i]);
				if (!same && i < oldCount)
					addItemRects(&_oldFrameItems[i], 1);
				if (_frameItems[i].area != 0)
					queueDrawCommand(_frameItems[i].left, _frameItems[i].top, _frameItems[i].area, same ? 1 : 0, id);
			}
			actor.lastRect = record;
			return;
		}
	} else if (frame != 0) {
		if (spriteRect((uint16)frame, ax, ay, record))
			record.area = frame;
	}

	const auto queueNew = [&](uint8 kind) {
		if (list) {
			for (uint16 i = 0; i < newCount; i++) {
				if (_frameItems[i].area != 0)
					queueDrawCommand(_frameItems[i].left, _frameItems[i].top, _frameItems[i].area, kind, id);
			}
		} else if (record.right > record.left || record.area != 0) {
			queueDrawCommand(record.left, record.top, frame, kind, id);
		}
	};
	// With nothing changed, the drawing is only queued again as kind 1, which blits without adding
	// dirty rectangles.
	if (sameRect(record, actor.lastRect) && actor.drawFlag == (shown ? 1 : 0)) {
		if (shown)
			queueNew(1);
		return;
	}
	if (shown && frame != 0)
		queueNew(0);
	// Old drawings are erased only if the actor was shown last time.
	if (actor.drawFlag) {
		if (actor.drawValue == kAnimFrame) {
			for (uint16 i = 0; i < _animRectCount && i < 60; i++)
				renderAddDirtyRect(_animRects[i]);
		} else {
			markOldDrawingDirty(actor);
		}
	}
	actor.lastRect = record;
	actor.drawFlag = shown ? 1 : 0;
	actor.drawValue = frame;
}

void TumbryEngine::renderFlushDrawCommands() {
	// The background is restored before any blit, and only when a background layer exists and
	// actor 0 has a nonzero frame in its low word.
	if (_backgroundLayer && !_actors.empty() && (_actors[0].frame & 0xFFFF) != 0)
		backgroundRestoreDirtyRects();
	for (uint16 i = 0; i < _drawCommandCount; i++) {
		const DrawCommand &command = _drawCommands[i];
		bool over = false;
		if (command.kind == 2) {
			if (_engineVersion == 3) {
				// In version 3, each picture queued as new after an animation frame has its
				// rectangle dirtied before the frame is blitted.
				for (uint16 j = i + 1; j < _drawCommandCount; j++) {
					const DrawCommand &later = _drawCommands[j];
					if (later.kind != 0)
						continue;
					if (SpriteResource *res = spriteGetPtr((int16)(uint16)later.resource)) {
						TumbryRect r = {later.drawLeft, later.drawTop, (int16)(later.drawLeft + res->header.width),
						                (int16)(later.drawTop + res->header.height),
						                rectArea(res->header.width, res->header.height, _engineVersion)};
						renderAddDirtyRect(r);
					}
				}
			}
			// The mouse is tested against each drawing as it is blitted. In version 3 the result
			// is stored in the owning actor's mouseOver, which actorTestMouseHit reads when asked
			// for the drawn flag.
			over = animFrameCoversPoint(command.drawLeft, command.drawTop, _mouseX, _mouseY);
			animFrameBlitAt(command.drawLeft, command.drawTop);
		} else {
			const int16 pictureId = (int16)(uint16)command.resource;
			SpriteResource *res = spriteGetPtr(pictureId);
			if (res) {
				over = spriteCoversPoint(pictureId, command.drawLeft, command.drawTop, _mouseX, _mouseY);
				spriteBlitClipped(pictureId, command.drawLeft, command.drawTop);
				if (command.kind == 0) {
					TumbryRect r = {command.drawLeft, command.drawTop, (int16)(command.drawLeft + res->header.width),
					                (int16)(command.drawTop + res->header.height),
					                rectArea(res->header.width, res->header.height, _engineVersion)};
					renderAddDirtyRect(r);
				}
			}
		}
		if (_engineVersion == 3 && command.actorId != 0) {
			if (Actor *actor = actorGetPtr(command.actorId))
				actor->mouseOver = over ? 1 : 0;
		}
	}
	_drawCommandCount = 0;
}

void TumbryEngine::actorEvalFrameSelection(uint16 actorId, int16 x, int16 y) {
	actorHideDepth(actorId, x, y, 0);
}

// Dirties the old drawings of the actor and every descendant, and sets their drawValue to 0 so
// nothing is erased twice. x and y are not used. Recursion stops at kActorCount levels.
void TumbryEngine::actorHideDepth(uint16 actorId, int16 x, int16 y, uint16 depth) {
	Actor *actor = actorGetPtr(actorId);
	if (!actor || depth >= kActorCount)
		return;
	markOldDrawingDirty(*actor);
	actor->drawValue = 0;
	for (uint16 child : {actor->backFirst, actor->frontFirst}) {
		for (uint16 guard = 0; child != 0 && guard < kActorCount; guard++) {
			Actor *c = actorGetPtr(child);
			if (!c)
				break;
			actorHideDepth(child, x, y, depth + 1);
			child = c->next;
		}
	}
}

bool TumbryEngine::actorTestMouseHit(Actor &actor, bool useDrawnFlag) {
	if (useDrawnFlag)
		return actor.mouseOver != 0;
	const uint32 frame = actor.frame;
	if (frame == 0 || (isFrameList(frame) && frame != kAnimFrame))
		return false;
	// The screen position is the sum of fixed-point offsets up the parent chain, divided by 4096.
	// For example, a summed x of 0x14000 is pixel 20. Frame lists never report a hit, and right
	// and bottom are exclusive.
	int32 sx = actor.x, sy = actor.y;
	uint16 parent = actor.parent;
	for (uint16 guard = 0; parent != 0 && guard < kActorCount; guard++) {
		Actor *a = actorGetPtr(parent);
		if (!a)
			break;
		sx += a->x;
		sy += a->y;
		parent = a->parent;
	}
	const int16 px = (int16)(sx / 4096), py = (int16)(sy / 4096);
	TumbryRect r;
	if (frame == kAnimFrame) {
		uint16 w, h;
		if (!animFrameGetDimensions(w, h))
			return false;
		r = {px, py, (int16)(px + w), (int16)(py + h), 0};
	} else if (!spriteRect((uint16)frame, px, py, r)) {
		return false;
	}
	return _mouseX >= r.left && _mouseX < r.right && _mouseY >= r.top && _mouseY < r.bottom;
}

} // namespace Tumbry
