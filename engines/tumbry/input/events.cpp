// Host events into key states, the mouse and keyboard-toy contacts; the
// sound-cue queue that turns the sound player's progress into key bits; and
// the per-frame poll of the two music channels.

#include "backend/system.h"
#include "common/events.h"

#include "music/midiplyr.h"
#include "tumbry.h"

#include <algorithm>
#include <cstring>

namespace Tumbry {

// Drains the host event queue one event at a time and stops once the engine should quit. A quit or
// return-to-launcher event is not passed to handleEvent and ends the drain, so any events behind
// it stay queued.
void TumbryEngine::processEvents() {
	if (!_system)
		return;
	Common::EventManager *events = _system->getEventManager();
	if (!events)
		return;
	Common::Event event;
	while (!shouldQuit() && events->pollEvent(event)) {
		if (event.type == Common::EVENT_QUIT || event.type == Common::EVENT_RETURN_TO_LAUNCHER)
			return;
		handleEvent(event);
	}
}

// Routes one host event. Keys update the KEYBOARD.DAT contact state and the typed-key queue. Mouse
// position and buttons are tracked only in generation 3. Keymap actions 1 to 24 become keyboard
// contacts 0 to 23.
void TumbryEngine::handleEvent(const Common::Event &event) {
	const bool v3 = _engineVersion == 3;
	switch (event.type) {
	case Common::EVENT_KEYDOWN:
		// Auto-repeat is ignored, so a held key gives one contact press and one queued key.
		if (event.kbdRepeat)
			break;
		// Every non-repeat key-down reaches the contact map before the character path;
		// hostKeyboardSetKeyState ignores keys that the map does not hold.
		hostKeyboardSetKeyState(hostKeyboardVirtualKey(event.kbd.keycode), true);
		switch (event.kbd.keycode) {
		case Common::KEYCODE_UP:
			// Arrow keys go in as a zero-prefixed pair, so lptReadKeyOrNext later returns 0x100
			// plus this code. For example, up becomes 0x148, which lptKeyToFlags turns into flag
			// 0x04.
			inputQueuePushKey(0x48);
			break;
		case Common::KEYCODE_DOWN:
			inputQueuePushKey(0x50);
			break;
		case Common::KEYCODE_LEFT:
			inputQueuePushKey(0x4B);
			break;
		case Common::KEYCODE_RIGHT:
			inputQueuePushKey(0x4D);
			break;
		default:
			// Keys that produce no character, such as modifiers, queue nothing.
			if (event.kbd.ascii != 0)
				inputQueuePushChar(event.kbd.ascii);
			break;
		}
		break;
	case Common::EVENT_KEYUP:
		hostKeyboardSetKeyState(hostKeyboardVirtualKey(event.kbd.keycode), false);
		break;
	case Common::EVENT_MOUSEMOVE:
		if (v3) {
			// Scales window pixels to a 320x200 grid and clamps the result. For example, x 639 on
			// a 640-wide screen gives 639*320/640 = 319.
			_mouseX = (int16)std::clamp<int32>(event.mouse.x * 320 / _screenWidth, 0, 319);
			_mouseY = (int16)std::clamp<int32>(event.mouse.y * 200 / _screenHeight, 0, 199);
		}
		break;
	case Common::EVENT_LBUTTONDOWN:
		if (v3) {
			// Button-down sets the held flag and clears the released flag, while button-up only
			// sets released. A press and release between two reads therefore leaves both flags
			// set.
			_mouseLeftDown = true;
			_mouseLeftReleased = false;
		}
		break;
	case Common::EVENT_LBUTTONUP:
		if (v3)
			_mouseLeftReleased = true;
		break;
	case Common::EVENT_RBUTTONDOWN:
		if (v3) {
			_mouseRightDown = true;
			_mouseRightReleased = false;
		}
		break;
	case Common::EVENT_RBUTTONUP:
		if (v3)
			_mouseRightReleased = true;
		break;
	case Common::EVENT_CUSTOM_ENGINE_ACTION_START:
	case Common::EVENT_CUSTOM_ENGINE_ACTION_END:
		// initKeymaps gives contact i the custom event id i+1, so 1 to 24 map back to 0 to 23.
		// START means down. The true argument marks the event as coming from the keymap, which
		// makes contacts 7 and 13 toggle.
		if (event.customType >= 1 && event.customType <= 24)
			setKeyboardContact((uint16)(event.customType - 1), event.type == Common::EVENT_CUSTOM_ENGINE_ACTION_START,
			                   true);
		break;
	default:
		break;
	}
}

// Keeps only the actor's handle, not the pointer; a null actor clears it.
void TumbryEngine::mouseSetActor(Actor *actor) {
	_mouseActorHandle = actor ? actor->handle : 0;
}

void TumbryEngine::mouseUpdateCursor() {
	// Forgets the handle once sceneGetHandle no longer resolves it to a nonzero value, so an actor
	// removed from the scene is not kept.
	if (_mouseActorHandle != 0 && sceneGetHandle(_mouseActorHandle) == 0)
		_mouseActorHandle = 0;
}

// ---- sound-cue queue -------------------------------------------------------------------

TumbryEngine::VocQueueEntry &TumbryEngine::vocQueueSlot(uint16 index) {
	// Generation 3 uses a separate 16-entry array. Both paths reduce the index mod 16, so the slot
	// always falls within 16 entries.
	if (_engineVersion == 3)
		return _vocQueueExt[index % 16];
	return _vocQueuePlain[(index % _vocQueueCapacity) % 16];
}

// Appends a cue to the ring that runs from _vocQueueHead to _vocQueueTail. One slot is always left
// free, so with capacity N at most N-1 cues wait, and a push into a full ring returns false. The
// cue's key-bit numbers are copied from script memory as words.
bool TumbryEngine::vocQueuePush(uint16 vocEntry, uint16 countAndFlags, uint32 keyBitsAddress) {
	const uint16 next = (uint16)((_vocQueueTail + 1) % _vocQueueCapacity);
	if (next == _vocQueueHead)
		return false;
	VocQueueEntry &slot = vocQueueSlot(_vocQueueTail);
	memset(&slot, 0, sizeof(slot));
	slot.vocEntry = vocEntry;
	if (_engineVersion == 3) {
		// Generation 3 packs the count into the low 6 bits, capped at 12, and uses bit 7 as the
		// exclusive-markers flag. For example, 0x83 gives 3 key bits, exclusive.
		slot.keyBitCount = std::min<uint16>(countAndFlags & 0x3F, 12);
		slot.exclusiveMarkers = (countAndFlags & 0x80) ? 1 : 0;
	} else {
		slot.keyBitCount = std::min<uint16>(countAndFlags, 10);
	}
	// 0xFFFF marks a cue that has not started; sceneTickEvent starts it and sets state 0.
	slot.state = 0xFFFF;
	for (uint16 i = 0; i < slot.keyBitCount; i++)
		slot.keyBits[i] = scriptReadWord(keyBitsAddress + 2 * i);
	_vocQueueTail = next;
	// Bits 1 and 4 set with 2 and 3 clear is the cues-pending pattern. The opposite pattern is
	// written when the queue empties.
	keyBitSet(1);
	keyBitSet(4);
	keyBitClear(2);
	keyBitClear(3);
	return true;
}

// Runs once per scene tick. It starts the head cue, then turns each change in _soundStatus into
// key bits. Status 0 completes the cue, 1 and 2 swap bits 3 and 4, and higher values fire the
// cue's marker keys.
void TumbryEngine::sceneTickEvent() {
	soundAdvanceTick();
	if (_vocQueueHead == _vocQueueTail)
		return;
	VocQueueEntry &cue = vocQueueSlot(_vocQueueHead);
	// A cue whose vocEntry is 0xFFFF is held back while animFrameIsReady returns true; any other
	// cue starts on its first tick.
	if (cue.state == 0xFFFF && !(cue.vocEntry == 0xFFFF && animFrameIsReady())) {
		cue.state = 0;
		// Both status words are reset to 0xFFFF so that the player's first real status counts as a
		// change.
		_soundStatus = 0xFFFF;
		soundPlayEntry(cue.vocEntry);
		keyBitSet(1);
		keyBitSet(4);
		keyBitClear(2);
		keyBitClear(3);
		_soundStatusSeen = 0xFFFF;
		return;
	}
	const uint16 m = _soundStatus;
	if (m != 0xFFFF && m != _soundStatusSeen) {
		if (m == 0) {
			if (cue.keyBitCount != 0)
				keyBitSet(cue.keyBits[0]);
			_vocQueueHead = (uint16)((_vocQueueHead + 1) % _vocQueueCapacity);
			if (_vocQueueHead == _vocQueueTail) {
				keyBitClear(1);
				keyBitClear(4);
				keyBitSet(2);
				keyBitSet(3);
			}
		} else if (m == 1) {
			keyBitSet(3);
			keyBitClear(4);
		} else if (m == 2) {
			keyBitSet(4);
			keyBitClear(3);
		} else if ((uint16)(m - 1) <= cue.keyBitCount) {
			if (_engineVersion == 3 && cue.exclusiveMarkers && cue.keyBitCount != 0) {
				for (uint16 i = 0; i < cue.keyBitCount; i++)
					keyBitClear(cue.keyBits[i]);
			}
			const uint16 index = (uint16)(m - 2);
			if (index < 12)
				keyBitSet(cue.keyBits[index]);
		}
	}
	// Recorded even when unchanged, so each status is acted on only once.
	_soundStatusSeen = m;
}

// Abandons the pending cues. It stops sound, sets every key bit of every queued cue as though each
// cue had played through, empties the ring, and writes the queue-empty pattern.
void TumbryEngine::vocQueuePlayAll() {
	if (_hiResMode)
		soundStopPlayback();
	else
		soundStopAllAndReset();
	if (_engineVersion == 3)
		soundPrepareQueuePlayback();
	for (uint16 i = _vocQueueHead; i != _vocQueueTail; i = (uint16)((i + 1) % _vocQueueCapacity)) {
		const VocQueueEntry &cue = vocQueueSlot(i);
		const uint16 count = std::min<uint16>(cue.keyBitCount, _engineVersion == 3 ? 12 : 10);
		for (uint16 k = 0; k < count; k++)
			keyBitSet(cue.keyBits[k]);
	}
	_vocQueueTail = _vocQueueHead;
	keyBitClear(1);
	keyBitClear(4);
	keyBitSet(3);
	keyBitSet(2);
}

// ---- music channels ------------------------------------------------------------------------

void TumbryEngine::midiPollChannels(uint16 ticks) {
	if (!_musicDriver)
		return;
	if (_sceneSongsActive) {
		midiPollSceneEntries();
		return;
	}
	for (uint16 c = 0; c < 2; c++) {
		MusicChannel &channel = _musicChannels[c];
		if (channel.entryCount == 0)
			continue;
		const uint16 marker = _musicDriver->musicGetClearMarker(c);
		if (marker != 0)
			midiFireClearMarker(c, (int16)marker);
		if (!_musicDriver->musicIsSongPlaying(c))
			midiFinishChannel(c);
		if (!_musicDriver)
			return;
		int16 next = midiApproachTarget(channel.volumeCurrent, channel.volumeTarget, channel.volumeRemaining, ticks);
		// Volume is 8.8 fixed point, and the driver is told only when the 7-bit integer part
		// changes. For example, a ramp from 25600 to 25700 sends nothing until the high byte
		// moves.
		if (((next >> 8) & 0x7F) != ((channel.volumeCurrent >> 8) & 0x7F))
			_musicDriver->musicSetVolume((uint16)(next >> 8), c);
		channel.volumeCurrent = next;
		next = midiApproachTarget(channel.pitchCurrent, channel.pitchTarget, channel.pitchRemaining, ticks);
		if (next != channel.pitchCurrent)
			_musicDriver->musicSetPitch((uint16)next, (uint8)c);
		channel.pitchCurrent = next;
		next = midiApproachTarget(channel.rateCurrent, channel.rateTarget, channel.rateRemaining, ticks);
		if (next != channel.rateCurrent)
			_musicDriver->musicSetRate((uint16)next, (uint8)c);
		channel.rateCurrent = next;
	}
}

} // namespace Tumbry
