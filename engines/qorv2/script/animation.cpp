// Opcodes that drive objects' animation slots, the scene's background
// animations with their alternative blobs, and the special animations.

#include "common/debug.h"
#include "common/endian.h"
#include "common/textconsole.h"

#include "character.h"
#include "debug_channels.h"
#include "qorv2.h"
#include "script/executor.h"
#include "view/view1.h"
#include "world.h"

namespace Qorv2 {
namespace Script {

namespace {

/** Blobs shorter than this have no usable header. */
constexpr uint kBlobHeaderSize = 14;

// Reads the little-endian step word at byte offset 2. opChangeAnimation overwrites this word and
// testAnimStep compares it. Callers must first make sure the blob holds at least kBlobHeaderSize
// bytes.
uint16 blobStep(const Common::Array<byte> &blob) {
	return READ_LE_UINT16(blob.data() + 2);
}

// The word at offset 10 plus one. A stored 9 gives 10, and a stored 0xFFFF wraps to 0 through the
// uint16 cast.
uint16 blobStepCount(const Common::Array<byte> &blob) {
	return (uint16)(READ_LE_UINT16(blob.data() + 10) + 1);
}

} // namespace

// Scene animation operands are biased by 0x1000 and numbered from 1. For example, 0x1003 gives
// number 3 and the entry at index 2. An operand below 0x1000 wraps to a huge uint32 and fails the
// size test, as does 0x1000 itself. A missing engine also fails. On failure the error is set, null
// is returned and number is left unwritten.
BackgroundAnimationBlob *ScriptExecutor::checkBackgroundAnimation(uint32 operand, uint16 &number) {
	const uint32 n = operand - 0x1000u;
	if (!_engine || n == 0 || n > _engine->_backgroundAnimationBlobs.size()) {
		setScriptError(kErrorAnimation);
		return nullptr;
	}
	number = (uint16)n;
	return &_engine->_backgroundAnimationBlobs[n - 1];
}

// Validates the scene animation and frame, advances the blob, then writes the frame straight into
// the step word. This lets later frame tests and waits see the new step.
int ScriptExecutor::opChangeAnimation() {
	const uint16 bgAnim = scriptReadWord();
	const uint16 targetFrame = scriptReadWord();
	debugC(1, kDebugScript, "SCRIPT::changeAnimation(bgAnim=%u, targetFrame=%u)", (uint16)(bgAnim - 0x1000),
	       targetFrame);
	uint16 n;
	BackgroundAnimationBlob *anim = checkBackgroundAnimation(bgAnim, n);
	if (!anim)
		return kContinue;
	if (anim->blob.empty()) {
		setScriptError(kErrorAnimation);
		return kContinue;
	}
	// Uses a strict greater-than, so a frame equal to the count is accepted.
	if (targetFrame > BackgroundAnimationBlob::getAnimFrameCount(anim->blob)) {
		setScriptError(kErrorAnimationStep);
		return kContinue;
	}
	BackgroundAnimationBlob::advanceAnimFrame(anim->blob, true, (uint16)(targetFrame + 100));
	// The size guard covers the two bytes written at offsets 2 and 3. Blobs shorter than that keep
	// their old step word.
	if (anim->blob.size() > 3)
		WRITE_LE_UINT16(anim->blob.data() + 2, targetFrame);
	// The depth map is refreshed only for data generation 1. Here _engine is non-null because
	// checkBackgroundAnimation rejected a missing engine.
	if (_engine->_dataGeneration == 1)
		_engine->updateBackgroundAnimationDepthMap(n - 1u);
	// When a view exists, it presents a frame straight after the blob changes.
	if (View1 *view = gameView())
		view->presentFrame();
	return kContinue;
}

// Stores a word in the object's per-slot setup table. The slot must be in range and already
// loaded.
int ScriptExecutor::opSetupObject() {
	const uint32 id = scriptReadValue();
	const uint16 slot = scriptReadWord();
	const uint16 value = scriptReadWord();
	debugC(1, kDebugScript, "SCRIPT::setupObject(objectID=%d, slotID=%u, value=%u)", (int)(id - 0x400), slot, value);
	GameObject *object = checkObject(id, true);
	if (!object)
		return kContinue;
	if (slot == 0 || slot > maxAnimSlot() || !object->isAnimSlotLoaded(slot)) {
		setScriptError(kErrorAnimSlot);
		return kContinue;
	}
	// If the setup table is shorter than the slot, the value is silently dropped and no error is
	// raised.
	if (slot - 1u < object->animSlotSetupValues.size())
		object->animSlotSetupValues[slot - 1] = value;
	return kContinue;
}

int ScriptExecutor::opPlayAnimation() {
	const uint32 id = scriptReadValue();
	const uint16 slot = scriptReadWord();
	const uint16 frameOffset = scriptReadWord();
	debugC(1, kDebugScript, "SCRIPT::playAnimation(objectID=%d, slotID=%u, frameOffset=%d)", (int)(id - 0x400), slot,
	       frameOffset);
	GameObject *object = checkObject(id, true);
	if (!object)
		return kContinue;
	// The blob stays null unless the slot is 1-based, within maxAnimSlot and loaded. Null or empty
	// blobs report a slot error, while a short header reports an animation error.
	Common::Array<byte> *blob = slot >= 1 && slot <= maxAnimSlot() && object->isAnimSlotLoaded(slot)
	                                ? object->getAnimSlotBlob(slot)
	                                : nullptr;
	if (!blob || blob->empty()) {
		setScriptError(kErrorAnimSlot);
		return kContinue;
	}
	if (blob->size() < kBlobHeaderSize) {
		setScriptError(kErrorAnimation);
		return kContinue;
	}
	// The offset may equal the step count. With a stored count word of 9, offsets 0 to 10 pass.
	// Offsets of 0x8000 and above are refused whatever the count.
	if (frameOffset > blobStepCount(*blob) || frameOffset >= 0x8000) {
		setScriptError(kErrorFrameOffset);
		return kContinue;
	}
	BackgroundAnimationBlob::advanceAnimFrame(*blob, true, (uint16)(frameOffset + 100));
	return kContinue;
}

// Generation 1 reads no slot operand and always clears slot 21 along with the single
// specialAnimId. Generation 2 reads a special slot from 1 to 5, clears that entry and maps it to
// an animation slot.
int ScriptExecutor::opStopAnimation() {
	const uint32 id = scriptReadValue();
	const uint16 specialSlot = isGeneration2() ? scriptReadWord() : 1;
	debugC(1, kDebugScript, "SCRIPT::stopAnimation/clearSpecialAnim(characterID=%u, specialSlot=%u)", id - 0x400,
	       specialSlot);
	GameObject *object = checkObject(id, true);
	if (!object)
		return kContinue;
	// Clears only when animSlotBlobs already reaches the slot. The array is never shrunk.
	const auto emptySlot = [object](uint16 slot) {
		if (slot <= object->animSlotBlobs.size())
			object->animSlotBlobs[slot - 1].clear();
	};
	if (!isGeneration2()) {
		object->specialAnimId = GameObject::kNoSpecialAnim;
		object->defaultBlob.clear();
		object->specialAnimFlag = false;
		emptySlot(21);
		return kContinue;
	}
	if (specialSlot < 1 || specialSlot > 5) {
		setScriptError(kErrorSpecialSlot);
		return kContinue;
	}
	object->specialAnimIds[specialSlot - 1] = GameObject::kNoSpecialAnim;
	const uint16 slot = specialAnimSlotToAnimSlot(specialSlot);
	emptySlot(slot);
	// When the mapped slot is 21, it also drops defaultBlob and the flag, so it matches the
	// generation 1 path.
	if (slot == 21) {
		object->defaultBlob.clear();
		object->specialAnimFlag = false;
	}
	return kContinue;
}

// The object id is read as a plain word, unlike the value operands of the other opcodes. The
// operands are read in the order id, slot, mirror, then a byte index. The slot need not already be
// loaded, because the engine call fills it using the current script object.
int ScriptExecutor::opLoadObjectAnim() {
	const uint16 id = scriptReadWord();
	const uint16 slot = scriptReadWord();
	const uint16 mirror = scriptReadWord();
	const byte arrayIndex = _script->readByte();
	debugC(1, kDebugScript, "SCRIPT::loadObjectAnim(objectID=%u, slotID=%u, arrayIndex=%u, shouldMirror=%u)",
	       (uint16)(id - 0x400), slot, arrayIndex, mirror);
	if (!checkObject(id, true))
		return kContinue;
	if (slot == 0 || slot > maxAnimSlot()) {
		setScriptError(kErrorLoadSlot);
		return kContinue;
	}
	if (_engine)
		_engine->loadAnimationFromSceneData((uint16)(id - 0x400), slot, arrayIndex, mirror != 0, _currentObject);
	return kContinue;
}

// Rebuilds an object's view character. It deletes any existing character, re-sorts by depth and
// reloads the object data. If the reload succeeds and the object is in the current scene, it adds
// a fresh character with no walk state.
int ScriptExecutor::opCheckObjectData() {
	const uint16 id = scriptReadWord();
	debugC(1, kDebugScript, "SCRIPT::checkObjectData(objectID=%u)", (uint16)(id - 0x400));
	GameObject *object = checkObject(id, true);
	View1 *view = gameView();
	if (!object || !view)
		return kContinue;
	const uint16 index = object->index;
	const Common::Point before = object->position;
	const bool snapBefore = object->snapToTarget;
	Character *c = view->getCharacterByIndex(index);
	// Deletes only when the looked-up character is actually in the view's list.
	if (view->getCharacterArrayIndex(c) >= 0)
		view->deleteCharacter(c);
	_engine->sortObjectsByDepth(index);
	if (_engine->loadObjectData(object)) {
		debugC(1, kDebugWalk,
		       "WALK::checkObjectData obj=%u pos before=(%d,%d) after=(%d,%d) snap %d->%d (loadObjectData clears "
		       "runtime)",
		       index, before.x, before.y, object->position.x, object->position.y, snapBefore, object->snapToTarget);
		// Objects owned by other scenes get no character. They stay removed from the view.
		if (object->owner == Scenes::instance().currentScene) {
			Character *fresh = new Character();
			fresh->_object = object;
			resetCharacterWalkPath(fresh);
			// The fresh character's vertical target starts at the object's current yOffset. Any
			// stored walk runtime is wiped, so no old walk is replayed.
			fresh->_verticalTarget = object->yOffset;
			clearStoredWalkRuntime(object);
			view->_characters.push_back(fresh);
		}
	}
	// Runs even when loading fails, because a character may already have been deleted above.
	view->rebuildCharacterLookupTable();
	return kContinue;
}

// The test is inclusive at both ends. Step 5 with range 3 to 5 is true, and step 6 is false. A
// null blob returns without touching _animFrameTestResult, so the caller's earlier reset to false
// stands.
int ScriptExecutor::testAnimStep(const Common::Array<byte> *blob, uint32 minFrame, uint32 maxFrame) {
	if (!blob)
		return kContinue;
	if (blob->size() < kBlobHeaderSize) {
		setScriptError(kErrorAnimation);
		return kContinue;
	}
	const uint32 step = blobStep(*blob);
	_animFrameTestResult = minFrame <= step && step <= maxFrame;
	return kContinue;
}

int ScriptExecutor::opTestSceneAnimFrame() {
	const uint32 index = scriptReadValue();
	const uint32 minFrame = scriptReadValue();
	const uint32 maxFrame = scriptReadValue();
	debugC(1, kDebugScript, "SCRIPT::testSceneAnimFrame(sceneAnimIndex=%u, minFrame=%u, maxFrame=%u)", index - 0x1000,
	       minFrame, maxFrame);
	// Reset before validation, so any failed lookup reads as false.
	_animFrameTestResult = false;
	uint16 n;
	const BackgroundAnimationBlob *anim = checkBackgroundAnimation(index, n);
	// Reads the step from shownBlob() rather than the blob member that opChangeAnimation writes.
	return testAnimStep(anim ? &anim->shownBlob() : nullptr, minFrame, maxFrame);
}

int ScriptExecutor::opTestObjectAnimFrame() {
	const uint32 id = scriptReadValue();
	const uint16 slot = scriptReadWord();
	const uint16 minFrame = scriptReadWord();
	const uint16 maxFrame = scriptReadWord();
	debugC(1, kDebugScript, "SCRIPT::testObjectAnimFrame(objectID=%u, slotID=%u, minFrame=%u, maxFrame=%u)",
	       id - 0x400, slot, minFrame, maxFrame);
	_animFrameTestResult = false;
	const GameObject *object = checkObject(id, true);
	if (!object)
		return kContinue;
	// Unlike opPlayAnimation, there is no isAnimSlotLoaded check here. An empty blob is what
	// reports the slot error.
	const Common::Array<byte> *blob = slot >= 1 && slot <= maxAnimSlot() ? object->getAnimSlotBlob(slot) : nullptr;
	if (!blob || blob->empty()) {
		setScriptError(kErrorAnimSlot);
		return kContinue;
	}
	return testAnimStep(blob, minFrame, maxFrame);
}

// Both ids are word operands biased by 0x400 and must fall in 1 to 512. Both objects must exist
// and have a non-zero recordOffset.
int ScriptExecutor::opSetObjectBounds() {
	const uint16 a = (uint16)(scriptReadWord() - 0x400);
	const uint16 b = (uint16)(scriptReadWord() - 0x400);
	const uint16 value1 = scriptReadWord();
	const uint16 value2 = scriptReadWord();
	const uint16 value3 = scriptReadWord();
	debugC(1, kDebugScript, "SCRIPT::setObjectBounds(objectID=%u, otherObjectID=%u, value1=%u, value2=%u, value3=%u)",
	       a, b, value1, value2, value3);
	if (a < 1 || a > 512 || b < 1 || b > 512) {
		setScriptError(kErrorNotAnObject);
		return kContinue;
	}
	GameObject *object = GameObjects::getObjectByIndex(a);
	const GameObject *other = GameObjects::getObjectByIndex(b);
	if (!object || !other) {
		setScriptError(kErrorNoSuchObject);
		return kContinue;
	}
	if (!object->recordOffset || !other->recordOffset) {
		setScriptError(kErrorNotAnObject);
		return kContinue;
	}
	ObjectBounds &bounds = object->bounds;
	// Bounds are reset before any change. Passing the same object twice leaves them in their
	// default, reset state.
	bounds = ObjectBounds();
	if (a != b) {
		bounds.active = true;
		bounds.parent = b;
		// The first two words are reinterpreted as signed, so 0xFFFE becomes -2. dz stays
		// unsigned.
		bounds.dx = (int16)value1;
		bounds.dy = (int16)value2;
		bounds.dz = value3;
	}
	return kContinue;
}

// Arms a wait on an object's animation slot reaching a step.
int ScriptExecutor::opWaitObjectAnimStep() {
	const uint32 id = scriptReadValue();
	const uint16 animNr = scriptReadWord();
	const uint16 animStep = scriptReadWord();
	debugC(1, kDebugScript, "SCRIPT::waitObjectAnimStep(objectID=%d, animNr=%u, animStep=%u)", (int)(id - 0x400),
	       animNr, animStep);
	// The rest of the opcode is skipped before validation, so the stream sits at the next opcode
	// even when an error returns early.
	scriptSkipOpcodeRemainder(_currentOpcode);
	if (!checkObject(id, true))
		return kContinue;
	// Accepts slots 1 to 38, a fixed bound rather than maxAnimSlot().
	if (animNr < 1 || animNr > 38) {
		setScriptError(kErrorAnimSlot);
		return kContinue;
	}
	_objectAnimWaitObject = (uint16)(id - 0x400);
	_objectAnimWaitSlot = animNr;
	_objectAnimWaitStep = animStep;
	return waitWithDisabledCursor(_objectAnimWait);
}

int ScriptExecutor::opWaitSpecialAnimStep() {
	const uint32 index = scriptReadValue();
	const uint16 animStep = scriptReadWord();
	debugC(1, kDebugScript, "SCRIPT::waitSpecialAnimStep(sceneAnimIndex=%d, animStep=%u)", (int)(index - 0x1000),
	       animStep);
	scriptSkipOpcodeRemainder(_currentOpcode);
	uint16 n;
	if (!checkBackgroundAnimation(index, n))
		return kContinue;
	// Stores the 1-based animation number, not the biased operand.
	_specialAnimWaitAnim = n;
	_specialAnimWaitStep = animStep;
	return waitWithDisabledCursor(_specialAnimWait);
}

int ScriptExecutor::opSetObjectAdjust() {
	const uint32 id = scriptReadValue();
	const uint16 adjust1 = scriptReadWord();
	const uint16 adjust2 = scriptReadWord();
	debugC(1, kDebugScript, "SCRIPT::setObjectAdjust(objectID=%d, adjust1=%u, adjust2=%u)", (int)(id - 0x400), adjust1,
	       adjust2);
	// Both adjust words are stored unchanged. Only the object itself is checked.
	if (GameObject *object = checkObject(id, true)) {
		object->drawOffsetX = adjust1;
		object->drawOffsetY = adjust2;
	}
	return kContinue;
}

// ---- special animations --------------------------------------------------------------------

int ScriptExecutor::opLoadSpecialAnim() {
	// Reads a special animation blob by id and mirrors it if asked. It stores the blob in the
	// mapped animation slot, which is always 21 in generation 1. opStopAnimation undoes this.
	const uint32 id = scriptReadValue();
	const uint16 specialSlot = isGeneration2() ? scriptReadWord() : 1;
	const uint16 mirror = scriptReadWord();
	const byte animationId = _script->readByte();
	debugC(1, kDebugScript, "SCRIPT::loadSpecialAnim(objectID=%u, specialSlot=%u, animationID=%u, shouldMirror=%u)",
	       id - 0x400, specialSlot, animationId, mirror);
	GameObject *object = checkObject(id, true);
	if (!object)
		return kContinue;
	if (isGeneration2() && (specialSlot < 1 || specialSlot > 5)) {
		setScriptError(kErrorSpecialSlot);
		return kContinue;
	}
	Common::Array<byte> blob =
	    Scenes::instance().readSpecialAnimBlob(animationId, _engine ? _engine->_resourceStream : nullptr);
	if (mirror)
		BackgroundAnimationBlob::mirrorAnimBlob(blob);
	const uint16 slot = isGeneration2() ? specialAnimSlotToAnimSlot(specialSlot) : 21;
	// Grows the slot array so index slot-1 exists. Other new entries start empty.
	if (object->animSlotBlobs.size() < slot)
		object->animSlotBlobs.resize(slot);
	object->animSlotBlobs[slot - 1] = blob;
	// Slot 21 also becomes defaultBlob, with its mirror state recorded, which opStopAnimation
	// clears again.
	if (slot == 21) {
		object->defaultBlob = blob;
		object->defaultBlobMirrored = mirror != 0;
	}
	return kContinue;
}

int ScriptExecutor::opReloadSpecialAnim() {
	const uint32 anim = scriptReadValue();
	const byte res = _script->readByte();
	debugC(1, kDebugScript, "SCRIPT::reloadSpecialAnim(anim=%d res=%u)", (int)(anim - 0x1000), res);
	scriptSkipOpcodeRemainder(_currentOpcode);
	uint16 n;
	BackgroundAnimationBlob *target = checkBackgroundAnimation(anim, n);
	if (!target)
		return kContinue;
	// Loaded into a temporary, so that a failed load keeps the animation it had.
	Common::Array<byte> blob;
	// _engine is non-null here because checkBackgroundAnimation fails without it.
	if (!_engine->loadKvrdAnimResource(res, _currentObject, blob)) {
		warning("reloadSpecialAnim: failed anim=%u res=%u", n, res);
		setScriptError(kErrorLoadFailed);
		return kContinue;
	}
	target->blob = blob;
	// Selection goes back to 0, the value opSetSpecialAnimSlot accepts for no alternative.
	target->selection = 0;
	return kContinue;
}

int ScriptExecutor::opLoadSpecialAnimSlot() {
	const uint32 anim = scriptReadValue();
	const uint16 slot = scriptReadWord();
	const byte res = _script->readByte();
	debugC(1, kDebugScript, "SCRIPT::loadSpecialAnimSlot(anim=%d slot=%u res=%u)", (int)(anim - 0x1000), slot, res);
	scriptSkipOpcodeRemainder(_currentOpcode);
	// Requires 1 to kAlternatives. Slot 0 is refused here, though readAlternativeOperands lets it
	// through.
	if (slot < 1 || slot > BackgroundAnimationBlob::kAlternatives) {
		setScriptError(kErrorAltSlot);
		return kContinue;
	}
	uint16 n;
	BackgroundAnimationBlob *target = checkBackgroundAnimation(anim, n);
	if (!target)
		return kContinue;
	Common::Array<byte> blob;
	if (!_engine->loadKvrdAnimResource(res, _currentObject, blob)) {
		warning("loadSpecialAnimSlot: failed anim=%u slot=%u res=%u", n, slot, res);
		setScriptError(kErrorLoadFailed);
		return kContinue;
	}
	// Only the alternative is replaced. The current selection is left alone.
	target->alternatives[slot - 1] = blob;
	return kContinue;
}

// Shared operand reader for selecting and clearing alternatives. It writes slot even when it
// returns null. Slot 0 passes the range check so each caller can give it its own meaning.
BackgroundAnimationBlob *ScriptExecutor::readAlternativeOperands(const char *name, uint16 &slot) {
	const uint32 anim = scriptReadValue();
	slot = scriptReadWord();
	debugC(1, kDebugScript, "SCRIPT::%s(anim=%d slot=%u)", name, (int)(anim - 0x1000), slot);
	scriptSkipOpcodeRemainder(_currentOpcode);
	if (slot > BackgroundAnimationBlob::kAlternatives) {
		setScriptError(kErrorAltSlot);
		return nullptr;
	}
	uint16 n;
	return checkBackgroundAnimation(anim, n);
}

int ScriptExecutor::opSetSpecialAnimSlot() {
	uint16 slot;
	BackgroundAnimationBlob *target = readAlternativeOperands("setSpecialAnimSlot", slot);
	if (!target)
		return kContinue;
	// Slot 0 is always accepted and selects no alternative. A non-zero slot must already hold a
	// blob.
	if (slot && target->alternatives[slot - 1].empty()) {
		setScriptError(kErrorAltSlotEmpty);
		return kContinue;
	}
	target->selection = slot;
	return kContinue;
}

int ScriptExecutor::opClearSpecialAnimSlot() {
	uint16 slot;
	BackgroundAnimationBlob *target = readAlternativeOperands("clearSpecialAnimSlot", slot);
	// Slot 0 does nothing here.
	if (!target || slot == 0)
		return kContinue;
	target->alternatives[slot - 1].clear();
	// Falls back to 0 when the cleared alternative was selected, so the selection never points at
	// an empty blob.
	if (target->selection == slot)
		target->selection = 0;
	return kContinue;
}

} // namespace Script
} // namespace Qorv2
