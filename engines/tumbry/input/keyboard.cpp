// The keyboard toy on the printer port, emulated from keymap actions, PC keys
// through KEYBOARD.DAT and (generation 3) the music driver's reader; the
// queue of typed keys; and the key bits that scripts wait on.

#include "common/file.h"

#include "music/midiplyr.h"
#include "tumbry.h"

#include <cstring>

namespace Tumbry {

namespace {

// One bit per keyboard contact, bits 0 to 23.
const uint32 kContactMask = 0xFFFFFF;
// Line mask handed to the music driver's reader in lptKeyboardInit.
const uint32 kToyLineMask = 7182043; // 0x6D96DB

inline uint32 bit(uint n) {
	return 1u << n;
}

// Each pass clears the lowest set bit, so the loop runs once per set bit. For example, 0b1011
// takes 3 passes.
uint countBits(uint32 v) {
	uint n = 0;
	for (; v; v &= v - 1)
		n++;
	return n;
}

} // namespace

// ---- input queue -------------------------------------------------------------------

void TumbryEngine::inputQueuePushChar(uint16 c) {
	// The ring always keeps one slot free, so that head == tail means empty.
	const uint16 next = (_inputQueueTail + 1) % kInputQueueSize;
	if (next == _inputQueueHead)
		return; // a full ring would read as empty: the key is dropped instead
	_inputQueue[_inputQueueTail] = c;
	_inputQueueTail = next;
}

// An extended key is stored as a 0 marker followed by its code. Both slots must be free, so a pair
// is never split by a full ring.
void TumbryEngine::inputQueuePushKey(uint16 scanCode) {
	const uint16 first = (_inputQueueTail + 1) % kInputQueueSize;
	const uint16 second = (first + 1) % kInputQueueSize;
	if (first == _inputQueueHead || second == _inputQueueHead)
		return;
	_inputQueue[_inputQueueTail] = 0;
	_inputQueue[first] = scanCode;
	_inputQueueTail = second;
}

// Returns 0xFFFF when the queue is empty, a plain character as it is, or 0x100 plus the code for a
// zero-prefixed pair. A lone 0 at the end of the queue gives 0xFF.
uint16 TumbryEngine::lptReadKeyOrNext() {
	if (!inputQueueHasItems())
		return 0xFFFF;
	const uint16 entry = _inputQueue[_inputQueueHead];
	_inputQueueHead = (_inputQueueHead + 1) % kInputQueueSize;
	if (entry != 0)
		return entry;
	if (!inputQueueHasItems())
		return 0xFF;
	const uint16 code = _inputQueue[_inputQueueHead];
	_inputQueueHead = (_inputQueueHead + 1) % kInputQueueSize;
	return 0x100 + code;
}

// With key 0xFFFF, reads keys from the queue; either way it keeps reading until the queue is
// drained. It ORs flags for the arrows, Enter and Escape, then writes the flag byte into key bits
// 56 to 63. For example, a queue holding up then Enter writes 0x14; an empty queue writes 0.
void TumbryEngine::lptKeyToFlags(uint16 key) {
	uint8 flags = 0;
	uint16 k = key;
	for (;;) {
		if (k == 0xFFFF && inputQueueHasItems())
			k = lptReadKeyOrNext();
		switch (k) {
		case 0x14B:
			flags |= 0x01;
			break;
		case 0x14D:
			flags |= 0x02;
			break;
		case 0x148:
			flags |= 0x04;
			break;
		case 0x150:
			flags |= 0x08;
			break;
		case 0x0D:
			flags |= 0x10;
			break;
		case 0x1B:
			// In generation 3 on device 2 or 4, with the switch bit off, Escape asks
			// lptKeyboardScan to drop contact 7 and the latch instead of setting flag 0x20.
			if (_engineVersion == 3 && (_inputDevice == 2 || _inputDevice == 4) && !_lastSwitch)
				_escapeRequest = true;
			else
				flags |= 0x20;
			break;
		default:
			break;
		}
		if (!inputQueueHasItems()) {
			keyBitCopyRange(56, 8, flags);
			return;
		}
		k = 0xFFFF;
	}
}

// ---- PC keys and KEYBOARD.DAT ---------------------------------------------------------

uint16 TumbryEngine::hostKeyboardVirtualKey(Common::KeyCode key) {
	// Letters become 0x41 plus their offset, so c gives 0x43. The arrows and keypad Enter get
	// fixed codes. Other key codes up to 0xFF pass through unchanged. Anything larger gives
	// 0xFFFF, which hostKeyboardSetKeyState ignores.
	if (key >= Common::KEYCODE_a && key <= Common::KEYCODE_z)
		return (uint16)(0x41 + (key - Common::KEYCODE_a));
	switch (key) {
	case Common::KEYCODE_KP_ENTER:
		return 0x0D;
	case Common::KEYCODE_UP:
		return 0x26;
	case Common::KEYCODE_DOWN:
		return 0x28;
	case Common::KEYCODE_RIGHT:
		return 0x27;
	case Common::KEYCODE_LEFT:
		return 0x25;
	default:
		break;
	}
	if ((int)key >= 0 && (int)key <= 0xFF)
		return (uint16)key;
	return 0xFFFF;
}

// Skips a zero-terminated header, then reads byte pairs of key code and contact until the stream
// ends. A short pair or a contact above 23 wipes the whole map and fails. A file with no pairs
// also returns false.
bool TumbryEngine::hostKeyboardParseDatMap(Common::SeekableReadStream &stream) {
	memset(_hostKeyMap, 0xFF, sizeof(_hostKeyMap));
	_hostKeyMapLoaded = false;
	_hostKeysDown = _hostKeysUp = 0;

	byte b;
	do {
		if (stream.read(&b, 1) != 1)
			return false;
	} while (b != 0);

	bool any = false;
	byte pair[2];
	for (;;) {
		const uint32 got = stream.read(pair, 2);
		// A clean end requires end-of-stream with no partial pair.
		if (got == 0 && stream.eos())
			break;
		if (got != 2 || pair[1] > 23) {
			memset(_hostKeyMap, 0xFF, sizeof(_hostKeyMap));
			_hostKeysDown = _hostKeysUp = 0;
			return false;
		}
		// A later pair for the same key code replaces the earlier one.
		_hostKeyMap[pair[0]] = pair[1];
		any = true;
	}
	_hostKeyMapLoaded = any;
	return any;
}

bool TumbryEngine::hostKeyboardLoadDatMap() {
	// Generation 3 on device 1 takes contacts from the music driver, so no map is loaded.
	if (_engineVersion == 3 && _inputDevice == 1)
		return true;
	memset(_hostKeyMap, 0xFF, sizeof(_hostKeyMap));
	_hostKeyMapLoaded = false;
	_hostKeysDown = _hostKeysUp = 0;
	Common::File *file = pathFOpen(Common::Path("KEYBOARD.DAT"), false);
	if (!file)
		file = pathFOpen(Common::Path("KEYBOARD.DAT"), true);
	if (!file)
		return false;
	const bool result = hostKeyboardParseDatMap(*file);
	delete file;
	return result;
}

// Down sets the contact's down bit and cancels any pending up. Up only sets the up bit, so a press
// and release between two scans are both still seen by lptKeyboardScan.
void TumbryEngine::hostKeyboardSetKeyState(uint16 virtualKey, bool down) {
	if (!_hostKeyMapLoaded || virtualKey > 0xFF)
		return;
	const uint8 contact = _hostKeyMap[virtualKey];
	if (contact > 23)
		return;
	if (down) {
		_hostKeysDown |= bit(contact);
		_hostKeysUp &= ~bit(contact);
	} else {
		_hostKeysUp |= bit(contact);
	}
}

void TumbryEngine::setKeyboardContact(uint16 contact, bool down, bool fromKeymap) {
	if (contact > 23)
		return;
	uint32 &pressed = fromKeymap ? _keymapKeysDown : _contactKeysDown;
	uint32 &released = fromKeymap ? _keymapKeysUp : _contactKeysUp;
	// Keymap contacts 7 and 13 flip state on each press and ignore releases, so they behave as
	// switches.
	if (fromKeymap && (contact == 7 || contact == 13)) {
		if (down)
			pressed ^= bit(contact);
		return;
	}
	if (down) {
		pressed |= bit(contact);
		released &= ~bit(contact);
	} else {
		released |= bit(contact);
	}
}

// ---- scanning -----------------------------------------------------------------------

uint16 TumbryEngine::inputDetectDevice(uint32 toyMask, uint32 keyboardMask) {
	// Auto-detection of the device ignores contacts 1, 7 and 13 from the toy and 1 and 13 from
	// keys. A frame with more than 6 contacts down keeps the previous mask, and rising edges are
	// counted per source. After two rising frames, the toy selects device 1 and the keys select
	// device 2. Setting 2 forces device 2, and settings above 2 keep returning 0.
	uint32 a = toyMask & ~(bit(1) | bit(7) | bit(13)) & kContactMask;
	uint32 b = keyboardMask & ~(bit(1) | bit(13)) & kContactMask;
	if (countBits(a) > 6)
		a = _detectMaskA;
	if (countBits(b) > 6)
		b = _detectMaskB;
	const uint32 newA = a & ~_detectMaskA;
	uint32 newB = b & ~_detectMaskB;
	_detectMaskA = a;
	_detectMaskB = b;
	// The first fresh contact 7 from the keys, while the toy is not pressing it and before any key
	// edge has been counted, selects device 2 at once.
	if (_detectCountB == 0 && (newB & bit(7)) && !(toyMask & bit(7)))
		return 2;
	newB &= ~bit(7);
	if (newA)
		_detectCountA++;
	if (newB)
		_detectCountB++;
	if (_inputDeviceSetting == 2)
		return 2;
	if (_inputDeviceSetting > 2)
		return 0;
	if (_detectCountA > 1)
		return 1;
	if (_detectCountB > 1)
		return 2;
	return 0;
}

// Returns this frame's 24-bit contact mask and consumes release events. Generations before 3 take
// the union of all sources plus the latched switch. Generation 3 picks its sources by detected
// device.
uint32 TumbryEngine::lptKeyboardScan() {
	uint32 result;
	if (_engineVersion != 3) {
		result = (_contactKeysDown | _contactKeysHeld | _contactKeysUp) | (_hostKeysDown | _hostKeysUp) |
		         (_keymapKeysDown | _keymapKeysUp);
		if (_switchLatched)
			result |= bit(7);
		result &= kContactMask;
	} else {
		if (_inputDevice == 2) {
			// Device 2 folds keymap contacts into the host keys, except bits 7 and 13, which stay
			// in the keymap set.
			_hostKeysDown |= _keymapKeysDown;
			_hostKeysUp |= _keymapKeysUp;
			_keymapKeysDown &= 0x2080;
			_keymapKeysUp = 0;
		}
		if (_escapeRequest) {
			_hostKeysDown &= ~bit(7);
			_hostKeysUp &= ~bit(7);
			_escapeRequest = false;
			_switchLatched = false;
		} else if ((_inputDevice == 2 && _lastSwitch) || (_hostKeysDown & bit(7))) {
			_hostKeysDown |= bit(7);
			_switchLatched = true;
		}

		const uint32 now = _musicDriver ? _musicDriver->getTimeCounter() : (uint32)_musicTickRead;
		// A quick second tap on contact 1 starts a pulse of 6. The counter then runs 5, 4, 3, 2,
		// 1, 0 over six scans, and its odd values inject three press-release taps.
		if (_hostKeysDown & bit(1)) {
			if (!_key1Released && (_hostKeysUp & bit(1)) && now - _key1ReleaseTime < 100)
				_pulseCounter = 6;
			_key1Released = false;
		}
		if (_hostKeysUp & bit(1)) {
			_key1Released = true;
			_key1ReleaseTime = now;
		}
		// Real contact-1 events are removed here, so only the pulses reach the result.
		_hostKeysDown &= ~bit(1);
		_hostKeysUp &= ~bit(1);
		const bool counting = _pulseCounter != 0;
		if (counting) {
			_pulseCounter--;
			if (_pulseCounter & 1) {
				_hostKeysDown |= bit(1);
				_hostKeysUp |= bit(1);
			}
		}
		_pulseActive = counting;

		uint32 contacts = (_contactKeysDown | _contactKeysHeld | _contactKeysUp) & kContactMask;
		uint32 keys = (_hostKeysUp | _hostKeysDown) & kContactMask;
		if (_switchLatched)
			keys |= bit(7);
		// The driver is given the direct contacts and reports the toy's buttons, which are merged
		// in.
		if (_musicDriver) {
			_musicDriver->tumbryboardSetHostButtons(contacts | _keymapKeysDown | _keymapKeysUp);
			contacts |= _musicDriver->tumbryboardGetButtons() & kContactMask;
		}
		if (_inputDevice != 1)
			keys |= _keymapKeysDown | _keymapKeysUp;
		// While the device is 0, every scan feeds detection. Once a device is chosen, the driver's
		// reader and sleep use are stopped to suit it.
		if (_inputDevice == 0) {
			_inputDevice = inputDetectDevice(contacts, keys);
			if (_musicDriver && _inputDevice == 1) {
				_musicDriver->tumbryboardStopSleepUse();
			} else if (_musicDriver && _inputDevice == 2) {
				_musicDriver->tumbryboardStopReading();
				_musicDriver->tumbryboardStopSleepUse();
			}
		}
		const uint32 direct =
		    (_contactKeysDown | _contactKeysHeld | _contactKeysUp | _keymapKeysDown | _keymapKeysUp) & kContactMask;
		switch (_inputDevice) {
		case 1:
			result = contacts;
			break;
		case 2:
			result = keys | (_lastSwitch ? bit(7) : 0);
			break;
		case 3:
			result = direct;
			break;
		case 4:
			result = direct | bit(13) | (_switchLatched ? bit(7) : 0);
			break;
		default:
			// While undecided, the result is the union of keys and contacts, with toy contact 1
			// hidden while pulses run.
			result = keys | (_pulseActive ? (contacts & ~bit(1)) : contacts);
			break;
		}
		result &= kContactMask;
		_lastSwitch = (result & bit(7)) != 0;
	}
	// A contact released this scan is not down at the next scan. A press and release within one
	// scan are therefore reported once.
	_hostKeysDown &= ~_hostKeysUp;
	_keymapKeysDown &= ~_keymapKeysUp;
	_contactKeysDown &= ~_contactKeysUp;
	_hostKeysUp = _keymapKeysUp = _contactKeysUp = 0;
	return result;
}

// Writes the mask to key bits 8 to 31 and the newly pressed contacts to bits 32 to 55, then sets
// summary bits from the previous mask. Bit 65 marks a change on contact 13, 68 a release of
// contact 13, 67 a release of contact 7, and 7 a fresh press within 0x24924.
void TumbryEngine::lptKeyboardDispatchEvents(uint32 mask) {
	const uint32 prev = _previousContacts;
	mask &= kContactMask;
	const uint32 fresh = mask & ~prev;
	keyBitCopyRange(8, 24, mask);
	keyBitCopyRange(32, 24, fresh);
	const auto setBit = [this](uint16 n, bool on) {
		if (on)
			keyBitSet(n);
		else
			keyBitClear(n);
	};
	setBit(6, (fresh & ~bit(13)) != 0);
	setBit(65, ((mask ^ prev) & bit(13)) != 0);
	setBit(68, (prev & bit(13)) && !(mask & bit(13)));
	// Key bit 21 is contact 13 in the block just written, so bit 69 is set while contact 13 is up.
	setBit(69, !keyBitTest(21));
	setBit(67, (prev & bit(7)) && !(mask & bit(7)));
	setBit(7, (fresh & 0x24924) != 0);
	_previousContacts = mask;
}

void TumbryEngine::lptKeyboardScanAndProcess() {
	// Outside a scene no scan happens, so down and up bits accumulate until the next one.
	if (_sceneActive)
		lptKeyboardDispatchEvents(lptKeyboardScan());
}

void TumbryEngine::lptKeyboardInit() {
	// Records the starting device so that shutdown stops the reader it started, even after
	// detection has changed _inputDevice.
	_initialInputDevice = _inputDevice;
	_keyboardStarted = true;
	if (_engineVersion == 3 && _musicDriver && _inputDevice < 2) {
		if (_inputDevice == 0)
			_musicDriver->tumbryboardStartSleepUse();
		_musicDriver->tumbryboardStartReading(kToyLineMask, _keyboardReadParameter);
	}
}

void TumbryEngine::lptKeyboardShutdown() {
	if (_engineVersion == 3 && _musicDriver && _initialInputDevice < 2) {
		_musicDriver->tumbryboardStopReading();
		_musicDriver->tumbryboardStopSleepUse();
	}
	memset(_hostKeyMap, 0xFF, sizeof(_hostKeyMap));
	_hostKeyMapLoaded = false;
	_hostKeysDown = _hostKeysUp = 0;
	_keymapKeysDown = _keymapKeysUp = 0;
	_contactKeysDown = _contactKeysUp = _contactKeysHeld = 0;
}

// ---- key bits -----------------------------------------------------------------------

bool TumbryEngine::keyBitAllocate(uint16 count) {
	_keyBits.clear();
	// Allocates (count+1)/8+1 bytes; for example, count 70 gives 9 bytes, bits 0 to 71. Test, set
	// and clear ignore bits past the end.
	_keyBits.resize(((uint32)count + 1) / 8 + 1);
	return true;
}

void TumbryEngine::keyBitFree() {
	_keyBits.clear();
}

bool TumbryEngine::keyBitTest(uint16 n) const {
	const uint32 index = n / 8;
	return index < _keyBits.size() && (_keyBits[index] & (1 << (n % 8)));
}

void TumbryEngine::keyBitSet(uint16 n) {
	if ((uint32)(n / 8) < _keyBits.size())
		_keyBits[n / 8] |= (byte)(1 << (n % 8));
}

void TumbryEngine::keyBitClear(uint16 n) {
	if ((uint32)(n / 8) < _keyBits.size())
		_keyBits[n / 8] &= (byte) ~(1 << (n % 8));
}

// Copies whole bytes only, low byte first, with firstBit rounded down to a byte. A request for
// more than 4 bytes, or one that runs past the end, writes nothing. For example, (8, 24, mask)
// fills bytes 1 to 3.
void TumbryEngine::keyBitCopyRange(uint16 firstBit, uint16 bitCount, uint32 value) {
	const uint32 bytes = bitCount / 8;
	const uint32 first = firstBit / 8;
	if (_keyBits.empty() || bytes > 4 || first + bytes > _keyBits.size())
		return;
	for (uint32 i = 0; i < bytes; i++)
		_keyBits[first + i] = (byte)(value >> (8 * i));
}

} // namespace Tumbry
