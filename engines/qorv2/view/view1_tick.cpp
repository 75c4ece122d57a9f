// The game view's tick: scene entry, the music fade and the end of the
// script waits that resumes the pass.

#include "common/debug.h"
#include "common/endian.h"

#include "character.h"
#include "debug_channels.h"
#include "qorv2.h"
#include "sound/music.h"
#include "view/view1.h"
#include "world.h"

namespace Qorv2 {

namespace {

/** Whether `blob` has a header and stands at step `step` or later. */
bool reachedStep(const Common::Array<byte> *blob, uint16 step) {
	// The blob must be longer than 13 bytes, and the little-endian word at bytes 2 and 3 is its
	// current step. For example, a word of 5 satisfies step 3 and step 5 but not step 6. A null
	// blob or a short one is never reached.
	return blob && blob->size() > 13 && step <= READ_LE_UINT16(blob->data() + 2);
}

} // namespace

// The order below decides what may block the script waits. Scene entry happens first, view mode 1
// only redraws, and open panels and text boxes hold the waits off. The waits are checked last.
// Every path returns true.
bool View1::tick() {
	Script::ScriptExecutor &x = Script::ScriptExecutor::instance();
	// The flag is set before changeScene, so scene entry happens only on the first tick.
	if (!_sceneEntered) {
		_sceneEntered = true;
		_engine->changeScene(Scenes::instance().currentScene, true);
	}
	// View mode 1 skips the music fade, palette animation, panels and script waits.
	if (_viewMode == 1) {
		redraw();
		return true;
	}
	fadeMusic();
	// Darkness mode 3 updates the palette every second tick, because the counter resets when it
	// reaches 2. Mode 2 updates it every 40 ticks, once the counter passes 39.
	if (++_paletteAnimTicks > 1) {
		if (_engine->_darknessMode == 3) {
			_paletteAnimTicks = 0;
			_engine->updateBackgroundAnimationPalette();
		}
		if (_paletteAnimTicks > 39 && _engine->_darknessMode == 2) {
			_paletteAnimTicks = 0;
			_engine->updateBackgroundAnimationPalette();
		}
	}
	animatePortrait();
	// While a panel is open, panel requests and script waits are not handled.
	if (_panelState) {
		redraw();
		return true;
	}
	// The request is taken and cleared together, so each one is handled once. Request 1 opens
	// object 1's inventory, 2 opens _inventorySource's, and 3 opens the save and load panel.
	const uint16 request = _pendingPanelRequest;
	_pendingPanelRequest = 0;
	if (request == 1 || request == 2)
		openInventory(request == 2 ? _inventorySource : GameObjects::getObjectByIndex(1));
	else if (request == 3)
		openOriginalSaveLoadPanel();
	// The request just handled may have opened a panel.
	if (_panelState) {
		redraw();
		return true;
	}
	// A string or speech box on screen also keeps every script wait pending.
	if (_stringBoxVisible || _speechBoxVisible) {
		redraw();
		return true;
	}
	// completeScriptWait has already drawn the frame when it returns true.
	if (completeScriptWait())
		return true;
	// While the script runs, the scene frame is not redrawn and only the redraw below happens.
	if (!x.scriptIsExecuting()) {
		drawSceneFrame(true);
		clearNeedsRedraw();
	}
	redraw();
	return true;
}

void View1::animatePortrait() {
	// A portrait needs a visible speech box, a speaker flagged with a portrait, and that speaker's
	// object.
	if (!_speechBoxVisible || !_speaker || !_speakerHasPortrait || !_speaker->_object)
		return;
	GameObject &o = *_speaker->_object;
	const auto step = [&o](uint slot, uint16 mode) {
		// Slots are 1-based; a slot beyond the object's blobs or with an empty blob is skipped.
		if (o.animSlotBlobs.size() >= slot && !o.animSlotBlobs[slot - 1].empty())
			BackgroundAnimationBlob::advanceAnimFrame(o.animSlotBlobs[slot - 1], true, mode);
	};
	// While _portraitTalkTicks is above 1 it counts down and slot 18 advances in mode 2. On the
	// tick it reaches 0, slot 19 advances in mode 1, and after that slot 19 keeps advancing in
	// mode 2. Starting from 2, for example, the ticks give slot 18, then slot 19 in mode 1, then
	// slot 19 in mode 2.
	if (_portraitTalkTicks <= 0) {
		step(19, 2);
	} else if (--_portraitTalkTicks == 0) {
		step(19, 1);
	} else {
		step(18, 2);
	}
}

void View1::fadeMusic() {
	Script::ScriptExecutor &x = Script::ScriptExecutor::instance();
	// Nothing happens without an active music slot and a fade mode.
	if (!x._activeMusicSlot || !x._musicFadeMode)
		return;
	// The step is at least 1, so a zero step still moves. With level 10, step 4 and mode 1, the
	// level goes 6, 2, then clamps at 0 and the fade ends.
	const int step = MAX<int>(x._musicFadeStep, 1);
	int level = x._musicLevel;
	if (x._musicFadeMode == 1) {
		level -= step;
		if (level <= 0) {
			level = 0;
			x._musicFadeMode = 0;
		}
	} else {
		level += step;
		// In any mode but 1 the level rises. Once it passes 62, the music stops and the slot is
		// cleared without the level being stored.
		if (level > 62) {
			x._musicFadeMode = 0;
			x._activeMusicSlot = 0;
			_engine->music().stopMusic();
			return;
		}
	}
	x._musicLevel = (uint16)level;
	_engine->music().setVolume(_engine->scaledMusicVolume(x._musicLevel));
}

bool View1::walkWaitEnded(uint16 index) {
	Script::ScriptExecutor &x = Script::ScriptExecutor::instance();
	const GameObject *object = GameObjects::getObjectByIndex(index);
	// A missing object or one without a record sets a script error and clears the wait. The caller
	// then sees _walkWaitObject at 0 and stops waiting.
	if (!object || !object->recordOffset) {
		x.setScriptError(object ? Script::kErrorNotAnObject : Script::kErrorNoSuchObject);
		x._walkWaitObject = 0;
		return false;
	}
	Character *c = getCharacterByIndex(index);
	// An object with its own character must stand on the walk target with no vertical motion
	// pending.
	if (c && c->_object == object) {
		if (c->getPosition() != c->_walkTarget)
			return false;
		// With vertical motion pending but its step, distance and accumulator all zero, the
		// vertical target is set to the current offset before the check is made again.
		if (c->hasPendingVerticalMotion() && !c->_verticalStep && !c->_verticalDistance && !c->_verticalAccumulator)
			c->_verticalTarget = object->yOffset;
		if (c->hasPendingVerticalMotion())
			return false;
		if (!x._pickupActive)
			return true;
		// While a pickup is active the wait does not end. The object is switched to the pickup
		// animation, and its previous animation is saved only once.
		if (object->orientation != Character::kPickupAnim) {
			c->_savedAnim = object->orientation;
			c->_object->orientation = Character::kPickupAnim;
		}
		return false;
	}
	const SavedWalk &saved = object->savedWalk;
	// Without a character, the saved walk decides. It must be valid with the object on its target,
	// and the vertical target must match or have bit 15 set. No pickup may be active.
	return saved.valid && object->position == saved.target &&
	       ((saved.verticalTarget & 0x8000) || object->yOffset == saved.verticalTarget) && !x._pickupActive;
}

bool View1::completeScriptWait() {
	Script::ScriptExecutor &x = Script::ScriptExecutor::instance();
	const auto resume = [&](const char *trace) {
		debugC(1, kDebugScript, "%s", trace);
		x.run(false);
		return true;
	};
	const auto deltaWait = [&](bool &flag, bool onlyWhileRunning, const char *trace) {
		// The speed wait counts as finished as soon as no delta playback is playing;
		// tickDeltaPlayback is not called then. Each tick copies the engine's background into the
		// view and redraws.
		const bool running = (!onlyWhileRunning || _engine->_deltaState.playing) && _engine->tickDeltaPlayback();
		_sceneBackground.copyFrom(_engine->_sceneBackground);
		redraw();
		if (running)
			return true;
		flag = false;
		return resume(trace);
	};
	// With no wait set, nothing is drawn and tick carries on. Otherwise only the first set wait in
	// this order is checked each tick, and the function returns true while waiting or after
	// resuming the script.
	if (!(x._frameWaitActive || x._walkWaitObject || x._soundWait || x._musicWait || x._adlibWait ||
	      x._objectAnimWait || x._specialAnimWait || x._deltaWait || x._deltaSpeedWait))
		return false;
	drawSceneFrame(true);
	clearNeedsRedraw();
	if (x._frameWaitActive) {
		// The wait holds while _frameWait is nonzero.
		if (x._frameWait)
			return true;
		x.endFrameWait();
		x.debugLogActorWalkState("frameWait complete");
		return resume("frameWait complete");
	}
	if (x._walkWaitObject) {
		const uint16 index = x._walkWaitObject;
		// It keeps waiting unless walkWaitEnded cleared the wait after an error. In that case
		// false lets tick draw normally.
		if (!walkWaitEnded(index))
			return x._walkWaitObject != 0;
		debugC(1, kDebugScript, "waitForWalk complete obj=%u", index);
		x._walkWaitObject = 0;
		x.debugLogActorWalkState("waitForWalk complete");
		return resume("waitForWalk complete");
	}
	if (x._soundWait) {
		// The wait ends once neither a sample nor speech is playing. Music is then unducked with
		// 50.
		if (_engine->isSamplePlaying() || _engine->isSpeechPlaying())
			return true;
		x._soundWait = false;
		_engine->music().setSmfDucked(false, 50);
		x.debugLogActorWalkState("waitForSound complete");
		return resume("waitForSound complete");
	}
	if (x._musicWait) {
		// A music wait lasts as long as a fade is running.
		if (x._musicFadeMode)
			return true;
		x._musicWait = false;
		return resume("waitForMusic complete");
	}
	if (x._adlibWait) {
		// Both conditions are needed: MIDI must have stopped and the song must report that it
		// ended.
		if (_engine->music().isMidiPlaying() || !_engine->music().songEnded())
			return true;
		x._adlibWait = false;
		return resume("waitForAdlib complete");
	}
	if (x._objectAnimWait) {
		const GameObject *object = GameObjects::getObjectByIndex(x._objectAnimWaitObject);
		// A missing object, one without a record, or a slot that has not reached the step keeps
		// the wait pending.
		if (!object || !object->recordOffset || !reachedStep(object->getAnimSlotBlob(x._objectAnimWaitSlot),
		                                                     x._objectAnimWaitStep))
			return true;
		x._objectAnimWait = false;
		debugC(1, kDebugScript, "waitObjectAnimStep complete obj=%u slot=%u step=%u", x._objectAnimWaitObject,
		       x._objectAnimWaitSlot, x._objectAnimWaitStep);
		return resume("");
	}
	if (x._specialAnimWait) {
		const uint16 n = x._specialAnimWaitAnim;
		const Common::Array<BackgroundAnimationBlob> &anims = _engine->_backgroundAnimationBlobs;
		// The number is 1-based into the engine's background animations; a number out of range
		// keeps the wait pending.
		if (n < 1 || n > anims.size() || !reachedStep(&anims[n - 1].shownBlob(), x._specialAnimWaitStep))
			return true;
		x._specialAnimWait = false;
		debugC(1, kDebugScript, "waitSpecialAnimStep complete anim=%u step=%u", n, x._specialAnimWaitStep);
		return resume("");
	}
	if (x._deltaWait)
		return deltaWait(x._deltaWait, false, "waitForDeltaAnim complete");
	if (x._deltaSpeedWait)
		return deltaWait(x._deltaSpeedWait, true, "waitForDeltaSpeed complete");
	return false;
}

} // namespace Qorv2
