// Opcodes that reach beyond the actor tree: scene switches and environment
// stores, screen and palette, sprites and the animation file, digital sound,
// music and per-scene songs, and the host configuration.

#include "common/config-manager.h"
#include "common/file.h"
#include "common/textconsole.h"

#include "music/midiplyr.h"
#include "objfile.h"
#include "tumbry.h"

#include <algorithm>
#include <cstring>

namespace Tumbry {

namespace {

// Runs the script opcodes that deal with media, scenes and configuration. Each case reads its
// operands with scriptReadArgs, which returns pc advanced past them, and then calls into the
// scene, palette, sprite, animation, sound, music or config helpers. An opcode barred by
// _engineVersion or _hasAnimationFile, or a subopcode outside the accepted set, ends in error()
// through the two local noreturn helpers, which report the opcode's own address. handled is set
// true at the start and cleared only in the default branch, so the caller can tell when no case
// matched. Opcodes 0x1F and 0x20 return 1; every other case returns 0.
[[noreturn]] void unknownSubopcode(uint8 opcode, uint8 sub, uint32 address) {
	error("Unknown script opcode 0x%02X subopcode 0x%02X at script PC 0x%08X", opcode, sub, address);
}

[[noreturn]] void unknownOpcode(uint8 opcode, uint32 address) {
	error("Unknown script opcode 0x%02X at script PC 0x%08X", opcode, address);
}

} // namespace

uint8 TumbryEngine::scriptDispatchMedia(Actor &actor, uint8 opcode, uint32 &pc, bool &handled) {
	// scriptStep has already consumed the opcode byte and set pc one past it, so this recovers the
	// address that the error messages report.
	const uint32 opAddress = pc - 1;
	const uint16 self = _currentActorId;
	// Format for a single word operand that depends on the version: version 1 and below read the
	// raw word ("I"), later versions read it through the string table ("N"). Opcodes 0x1D and 0x2D
	// use it.
	const char *word = _engineVersion <= 1 ? "I" : "N";
	handled = true;

	switch (opcode) {
	// ---- scene, screen and palette ----
	case 0x09: {
		uint16 v;
		pc = scriptReadArgs(pc, self, "I", &v);
		actorSetFrame((int16)v);
		if (!_hasAnimationFile)
			renderAddFullFrameDirtyRect();
		return 0;
	}
	case 0x20: {
		uint16 slot;
		pc = scriptReadArgs(pc, self, "I", &slot);
		// Keeps the smallest pending slot, compared as signed, with 0 meaning none is pending. For
		// example, with 5 pending, a request for 3 replaces it and a request for 7 leaves 5.
		if (_sceneExitRequest == 0 || (int16)slot < (int16)_sceneExitRequest)
			_sceneExitRequest = slot;
		renderRequestFullFrameInvalidation();
		return 1;
	}
	case 0x1F: {
		uint16 n;
		pc = scriptReadArgs(pc, self, "I", &n);
		// Values of 50 and above select the high bank. For example, 53 becomes 3 and sets
		// _frameRequestHigh, and then bit 3 is ORed into _frameRequestBits.
		if (n > 49) {
			n = (uint16)(n - 50);
			_frameRequestHigh = true;
		}
		_frameRequestBits = (uint16)(_frameRequestBits | (uint16)(1u << (n & 31)));
		return 1;
	}
	case 0x21: {
		uint16 a, b;
		uint8 m;
		pc = scriptReadArgs(pc, self, "NNC", &a, &b, &m);
		// m selects the mode: 0 loads palette a with a fade using b, and any other value applies
		// brightness m. Each branch also passes its value to actorSetPos with a different first
		// argument.
		if (m == 0) {
			actorSetPos(1, (int16)a);
			paletteLoadWithFade(a, b);
		} else {
			actorSetPos(2, m);
			paletteApplyBrightness(m);
		}
		return 0;
	}
	case 0x55: {
		if (_engineVersion <= 1)
			unknownOpcode(opcode, opAddress);
		uint16 a, b;
		pc = scriptReadArgs(pc, self, "NN", &a, &b);
		// Copies the three RGB bytes of entry a over entry b. If either index is out of range the
		// copy is skipped, but any fade is still stopped and the live palette is still handed to
		// vsync.
		if (a < 256 && b < 256)
			memcpy(_paletteLive + 3 * b, _paletteLive + 3 * a, 3);
		_fading = false;
		vsyncSetPalettePtr(_paletteLive);
		return 0;
	}
	case 0x54: {
		if (_engineVersion <= 1)
			unknownOpcode(opcode, opAddress);
		uint32 end;
		pc = scriptReadArgs(pc, self, "L", &end);
		const uint32 p = pc;
		// The data runs from the current pc up to the end address in the L operand, capped at
		// 24576 bytes. An end before pc gives zero length; for example, pc 0x1000 and end 0x1100
		// give 256 bytes.
		const uint32 length = end < p ? 0 : std::min<uint32>(end - p, 24576);
		// The bound is checked in 64 bits so that p + length cannot wrap around.
		if (!_objectFile || (uint64)p + length > objFileSize(_objectFile))
			error("Script opcode 0x54 references data outside TUMBRY.OBJ");
		scriptChargeWork(length);
		// The window keeps its full capacity, and only the first length bytes are refreshed. pc
		// stays right after the L operand and does not skip the data.
		_scriptDataWindow.resize(24576);
		if (length)
			objFileReadField(_scriptDataWindow.data(), p, length, _objectFile);
		return 0;
	}
	case 0x73:
		_frameShownFlag = 0;
		return 0;

	// ---- sprites and animation ----
	case 0x15:
	case 0x16: {
		uint8 n;
		pc = scriptReadArgs(pc, self, "C", &n);
		// Work is charged up front. Each following inline word is a raw id, not resolved through
		// the string table, and pc moves two bytes per id.
		scriptChargeWork(n);
		for (uint8 i = 0; i < n; i++) {
			const uint16 id = scriptReadWord(pc);
			pc += 2;
			if (opcode == 0x15)
				spriteGetConvPtr((int16)id);
			else
				soundLoadEntry(id);
		}
		return 0;
	}
	case 0x47: {
		if (_engineVersion < 3)
			unknownOpcode(opcode, opAddress);
		uint16 first, last;
		pc = scriptReadArgs(pc, self, "NN", &first, &last);
		// The range is inclusive and signed: first 3 and last 7 charge 5 units and touch ids 3 to
		// 7, while first greater than last charges nothing and runs no iterations. The int32
		// counter lets the loop end when last is 32767.
		if ((int16)first <= (int16)last)
			scriptChargeWork((uint32)((int32)(int16)last - (int16)first + 1));
		for (int32 id = (int16)first; id <= (int16)last; id++)
			spriteGetConvPtr((int16)id);
		return 0;
	}
	case 0x30: {
		if (!_hasAnimationFile)
			unknownOpcode(opcode, opAddress);
		uint8 sub;
		pc = scriptReadArgs(pc, self, "C", &sub);
		switch (sub) {
		case 0:
			animFrameShutdown(true);
			break;
		case 1: {
			uint16 anim, key;
			// Version 3 reads anim through the string table; other versions read it raw.
			pc = scriptReadArgs(pc, self, _engineVersion == 3 ? "NI" : "II", &anim, &key);
			if (_engineVersion != 3) {
				animFileLoadFrame(anim, key, actor.handle);
			} else {
				// The offset and target handle are set by opcode 0x46 subs 1 and 3 and apply to
				// one load. The offset is cleared even when a frame is already active and nothing
				// loads, while the target is kept until a load actually happens.
				const uint16 offset = _animIndexOffset;
				_animIndexOffset = 0;
				if (!animFrameIsActive()) {
					const uint16 target = _animTargetHandle ? _animTargetHandle : actor.handle;
					animFileLoadFrame((uint16)(anim + offset), key, target);
					_animTargetHandle = 0;
				}
			}
			break;
		}
		case 2:
			animFrameSetReady(true);
			break;
		case 3:
			animFrameSetReady(false);
			break;
		case 4:
		case 5:
			break;
		case 6:
			if (_engineVersion == 3)
				animFrameInvalidateActorRect();
			break;
		default:
			unknownSubopcode(0x30, sub, opAddress);
		}
		return 0;
	}
	case 0x46: {
		if (_engineVersion < 3)
			unknownOpcode(opcode, opAddress);
		uint8 sub;
		pc = scriptReadArgs(pc, self, "C", &sub);
		// Valid subs are 1 to 8, and sub 6 takes no operand. Sub 3 reads its value raw because it
		// is a handle; the others go through the string table. Sub 8 falls to the default case,
		// which sets the mixer volume.
		if (sub == 0 || sub > 8)
			unknownSubopcode(0x46, sub, opAddress);
		if (sub == 6)
			return 0;
		uint16 v;
		pc = scriptReadArgs(pc, self, sub == 3 ? "I" : "N", &v);
		switch (sub) {
		case 1:
			_animIndexOffset = v;
			break;
		case 2:
			setWaveBalancePercent(v);
			break;
		case 3:
			_animTargetHandle = v;
			break;
		case 4:
			setWaveLeftPercent(v);
			break;
		case 5:
			setWaveRightPercent(v);
			break;
		case 7:
			setMediaRangePercent(v);
			break;
		default:
			setMixerVolumePercent(v);
			break;
		}
		return 0;
	}

	// ---- sound and music ----
	case 0x1B:
		vocQueuePlayAll();
		return 0;
	case 0x31: {
		uint16 n;
		pc = scriptReadArgs(pc, self, "N", &n);
		// The n cue words follow inline. pc skips all of them even when the animation has no
		// sound, so the stream stays aligned.
		const uint32 words = pc;
		pc += 2 * (uint32)n;
		if (!_animHasSound)
			return 0;
		// Targets the most recently queued entry, which is the slot before the tail, wrapping to
		// capacity - 1 when the tail is 0. Only the first 12 words (version 3) or 10 words are
		// kept.
		const uint16 last = _vocQueueTail == 0 ? (uint16)(_vocQueueCapacity - 1) : (uint16)(_vocQueueTail - 1);
		VocQueueEntry &cue = vocQueueSlot(last);
		cue.keyBitCount = std::min<uint16>(n, _engineVersion == 3 ? 12 : 10);
		for (uint16 i = 0; i < cue.keyBitCount; i++)
			cue.keyBits[i] = scriptReadWord(words + 2 * i);
		return 0;
	}
	case 0x36: {
		uint8 sub;
		pc = scriptReadArgs(pc, self, "C", &sub);
		if (sub == 1) {
			setMediaMode(1);
		} else if (sub == 2) {
			setMediaMode(2);
			_mediaParamsSet = 0;
		} else if (sub >= 3 && sub <= 5) {
			// Sub 3 reads two parameters, sub 4 three and sub 5 four. Slots that a sub does not
			// read keep their earlier values.
			pc = scriptReadArgs(pc, self, "NI", &_mediaParams[0], &_mediaParams[1]);
			if (sub >= 4)
				pc = scriptReadArgs(pc, self, "N", &_mediaParams[2]);
			if (sub == 5)
				pc = scriptReadArgs(pc, self, "N", &_mediaParams[3]);
			_mediaParamsSet = 1;
			if (_waveMode != 1)
				setMediaMode(1);
		} else {
			unknownSubopcode(0x36, sub, opAddress);
		}
		return 0;
	}
	case 0x12:
	case 0x6F: {
		uint16 n, v;
		pc = scriptReadArgs(pc, self, "IN", &n, &v);
		if (opcode == 0x12)
			midiAddTrack(n, (int16)v);
		else
			midiAddEvent(n, (int16)v);
		return 0;
	}
	case 0x1C: {
		uint16 n;
		pc = scriptReadArgs(pc, self, "I", &n);
		midiRemoveTrack(n);
		return 0;
	}
	case 0x22: {
		uint8 v;
		pc = scriptReadArgs(pc, self, "C", &v);
		musicSetEnabled(v);
		return 0;
	}
	case 0x24: {
		uint16 v;
		pc = scriptReadArgs(pc, self, "N", &v);
		midiSetTimeScale((int16)v);
		return 0;
	}
	case 0x1D: {
		uint8 b;
		pc = scriptReadArgs(pc, self, "C", &b);
		// The low nibble is the subcommand and the high nibble is the channel plus one, so 0x21
		// means sub 1 on channel 0. A high nibble of 0 wraps the channel to 255, which the channel
		// <= 1 checks for subs 5 to 8 exclude.
		const uint8 sub = b & 0x0F;
		const uint8 channel = (uint8)((b >> 4) - 1);
		switch (sub) {
		case 1: {
			uint16 a, d, n;
			pc = scriptReadArgs(pc, self, "III", &a, &d, &n);
			uint16 list[10] = {0};
			// At most ten list words are copied, but pc skips all n inline words.
			for (uint16 i = 0; i < n && i < 10; i++)
				list[i] = scriptReadWord(pc + 2 * i);
			pc += 2 * (uint32)n;
			midiAddTrackEntry(channel, a, d, 1, n, list);
			break;
		}
		case 2:
		case 3:
		case 4: {
			uint16 w1, w2;
			// Builds a two-letter format from the version word, giving "II" or "NN".
			const Common::String format = Common::String(word) + word;
			pc = scriptReadArgs(pc, self, format.c_str(), &w1, &w2);
			midiSetChannelParam(channel, sub, w1, w2);
			break;
		}
		case 5:
			if (channel <= 1)
				midiStopAndAdvanceChannel(channel);
			break;
		case 6:
			if (channel <= 1)
				midiStopAndFireKeys(channel);
			break;
		case 7:
		case 8:
			if (_engineVersion == 3 && channel <= 1 && _musicDriver)
				_musicDriver->musicSetLoop(sub == 7 ? 1 : 0, channel);
			break;
		default:
			unknownSubopcode(0x1D, sub, opAddress);
		}
		return 0;
	}
	case 0x2D: {
		uint8 sub;
		pc = scriptReadArgs(pc, self, "C", &sub);
		uint16 a = 0, b = 0;
		switch (sub) {
		case 1:
			pc = scriptReadArgs(pc, self, "I", &a);
			sceneEntryInit(a);
			break;
		case 2:
			sceneEntryStop();
			break;
		case 3:
			pc = scriptReadArgs(pc, self, "I", &a);
			pc = scriptReadArgs(pc, self, word, &b);
			sceneEntryLoad(a, b);
			break;
		case 4:
			pc = scriptReadArgs(pc, self, word, &a);
			pc = scriptReadArgs(pc, self, word, &b);
			midiPlaySongAtFrame(a, b);
			break;
		case 5:
			pc = scriptReadArgs(pc, self, word, &a);
			midiStopSong(a);
			break;
		case 6:
			if (_engineVersion > 1) {
				pc = scriptReadArgs(pc, self, "NN", &a, &b);
				// Skips one more operand word after the two values. On version 1 and below, sub 6
				// reads no operands at all.
				pc += 2;
				sceneEntrySetVolume(a, b);
			}
			break;
		default:
			unknownSubopcode(0x2D, sub, opAddress);
		}
		return 0;
	}

	// ---- configuration ----
	case 0x34: {
		uint8 sub;
		uint16 v;
		// The key is a zero-terminated string placed inline after the operands. It is read one
		// charged byte at a time, stops at 2048 characters or on a read fault, and leaves pc past
		// the terminator.
		pc = scriptReadArgs(pc, self, "CI", &sub, &v);
		Common::String key;
		for (uint32 guard = 0; guard < 2048; guard++) {
			scriptChargeWork(1);
			const uint8 c = scriptReadByte(pc++);
			if (c == 0 || _scriptFault)
				break;
			key += (char)c;
		}
		switch (sub) {
		case 0:
			if (v < _stringTable.size())
				_stringTable[v] = ConfMan.hasKey(key) ? (uint16)ConfMan.getInt(key) : 0;
			break;
		case 1:
			// The value is flushed to disk at once. SENSITIVITY, matched without regard to case,
			// also updates the live value.
			ConfMan.setInt(key, v);
			if (key.equalsIgnoreCase("SENSITIVITY"))
				_sensitivity = v;
			ConfMan.flushToDisk();
			break;
		case 2:
		case 3:
			_pendingCommandValue = v;
			_pendingCommandActive = true;
			_pendingCommand = sub;
			_pendingCommandText = key;
			// Sub 2 defers the command and deactivates the actor bound to scene handle v, if there
			// is one; a handle of 0 counts as none. Sub 3 runs the command at once.
			if (sub == 2) {
				if (Actor *target = sceneGetHandle(v) ? actorGetPtr(sceneGetHandle(v)) : nullptr)
					target->active = 0;
			} else {
				configRunPendingCommand();
			}
			break;
		case 4:
			// The bit is set only when the key exists and its value differs from the literal
			// compared here, ignoring case; otherwise it is cleared.
			if (ConfMan.hasKey(key) && !ConfMan.get(key).equalsIgnoreCase("?????"))
				keyBitSet(v);
			else
				keyBitClear(v);
			break;
		case 5: {
			Common::String name = key;
			// A leading '|' marks a path that uses '|' as its separator. It is stripped from the
			// name, and the separator is chosen from the original key.
			if (!name.empty() && name[0] == '|')
				name = Common::String(name.c_str() + 1);
			Common::File *file = pathFOpen(Common::Path(name, key.size() && key[0] == '|' ? '|' : '/'), true);
			if (file)
				keyBitSet(v);
			else
				keyBitClear(v);
			// This code owns the handle returned by pathFOpen and deletes it whether or not the
			// file was found.
			delete file;
			break;
		}
		case 6:
			if (v < _stringTable.size())
				_stringTable[v] = languageSetDataSubdirectory(key);
			break;
		default:
			// Unlike the other errors, this one reports the pc after the key string, not the
			// opcode's address.
			error("Unknown script opcode 0x34 subopcode 0x%02X near script PC 0x%08X", sub, pc);
		}
		return 0;
	}
	default:
		handled = false;
		return 0;
	}
}

} // namespace Tumbry
