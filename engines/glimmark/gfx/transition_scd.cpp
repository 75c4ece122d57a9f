/*
 * Runs the console's scroll and raster-split screen effects frame by frame. doCommand only queues
 * work in pending fields. Once per frame, nextFrame promotes that work, arms the raster handler
 * for the current mode, applies a transition request, advances four 16.16 scroll layers and
 * dispatches updaters through kUpdaterTable. Each updater steps a _phase state machine and sets
 * _rasterMode, a handler and _valueA to _valueC. hINTCallback, called per raster line, runs the
 * armed handler, which counts lines in _hIntCount and writes scroll registers at set lines;
 * results reach the renderer through _out.
 */
#include "gfx/transition_scd.h"

#include "common/endian.h"
#include "common/stream.h"
#include "common/textconsole.h"
#include "graphics/sega_renderer.h"

#include "gamestate.h"
#include "gfx/console.h"

#include <algorithm>
#include <cstring>

namespace Glimmark {

namespace {

// Set in _engineScrollFlags, it makes the next engineScroll ignore each layer's previous position;
// engineScroll then clears it, so it lasts one frame.
enum EngineScrollFlags : uint8 { kSetPositions = 0x10 };

/** 16.16 values wrap as the console's registers do. */
int32 wrapAdd(int32 a, int32 b) {
	// Adding through uint32 wraps without signed overflow; e.g. 0x7FFF0000 + 0x00010000 gives
	// 0x80000000, a negative value.
	return (int32)((uint32)a + (uint32)b);
}

} // namespace

TransitionManager *TransitionManager::createSegaTransitionManager(GraphicsEngine::GfxState &state) {
	return new TransitionManager_SCD(state);
}

// Indexed by command, transition or background effect number: 1 and 2 engine scroll, 3 to 6
// line-scroll effects, 7 onward screen transitions; entry 0 does nothing, so a frame without a
// request still has an updater to call.
const TransitionManager_SCD::Updater TransitionManager_SCD::kUpdaterTable[kUpdaters] = {
	&TransitionManager_SCD::trsUpdt_dummy,
	&TransitionManager_SCD::trsUpdt_engineScroll,
	&TransitionManager_SCD::trsUpdt_engineScroll,
	&TransitionManager_SCD::trsUpdt_skyParallaxScroll,
	&TransitionManager_SCD::trsUpdt_floorParallaxScroll,
	&TransitionManager_SCD::trsUpdt_videoPhoneInterference,
	&TransitionManager_SCD::trsUpdt_scrollSceneBottomRows,
	&TransitionManager_SCD::trsUpdt_screenShutter,
	&TransitionManager_SCD::trsUpdt_revealShutter,
	&TransitionManager_SCD::trsUpdt_revealShutter,
	&TransitionManager_SCD::trsUpdt_revealShutter,
	&TransitionManager_SCD::trsUpdt_revealShutter,
	&TransitionManager_SCD::trsUpdt_revealShutter,
	&TransitionManager_SCD::trsUpdt_showStdVerbsTab,
	&TransitionManager_SCD::trsUpdt_hideStdVerbsTab,
	&TransitionManager_SCD::trsUpdt_showDialogueTab1,
	&TransitionManager_SCD::trsUpdt_showVirtKeybTab,
	&TransitionManager_SCD::trsUpdt_hideVirtKeybTab,
	&TransitionManager_SCD::trsUpdt_showSmallVerbsTab,
	&TransitionManager_SCD::trsUpdt_hideSmallVerbsTab,
	&TransitionManager_SCD::trsUpdt_showDialogueTab2,
	&TransitionManager_SCD::trsUpdt_showMonitorTextField,
	&TransitionManager_SCD::trsUpdt_showDefaultTextScreen,
	&TransitionManager_SCD::trsUpdt_videoPhoneCallStart1,
	&TransitionManager_SCD::trsUpdt_videoPhoneCallStart2,
	&TransitionManager_SCD::trsUpdt_videoPhoneCallEnd1a,
	&TransitionManager_SCD::trsUpdt_videoPhoneCallEnd1b,
	&TransitionManager_SCD::trsUpdt_videoPhoneCallStart3,
	&TransitionManager_SCD::trsUpdt_videoPhoneCallEnd2a,
	&TransitionManager_SCD::trsUpdt_videoPhoneCallEnd2b,
};

// Indexed by setHINTHandler; updaters pick an entry, and processTransition arms it for the frame.
const TransitionManager_SCD::HINTHandler TransitionManager_SCD::kHINTHandlerTable[kHINTHandlers] = {
	&TransitionManager_SCD::hIntHandler_showInputTextLine,
	&TransitionManager_SCD::hIntHandler_showVirtKeybTab,
	&TransitionManager_SCD::hIntHandler_hideInputTextLine,
	&TransitionManager_SCD::hIntHandler_hideVirtKeybTab,
	&TransitionManager_SCD::hIntHandler_dummy,
	&TransitionManager_SCD::hIntHandler_dummy,
	&TransitionManager_SCD::hIntHandler_dummy,
	&TransitionManager_SCD::hIntHandler_screenShutter,
	&TransitionManager_SCD::hIntHandler_revealShutter,
	&TransitionManager_SCD::hIntHandler_dummy,
	&TransitionManager_SCD::hIntHandler_dummy,
	&TransitionManager_SCD::hIntHandler_dummy,
	&TransitionManager_SCD::hIntHandler_dummy,
	&TransitionManager_SCD::hIntHandler_toggleStdVerbsTab,
	&TransitionManager_SCD::hIntHandler_dummy,
	&TransitionManager_SCD::hIntHandler_showDialogueTab1,
	&TransitionManager_SCD::hIntHandler_dummy,
	&TransitionManager_SCD::hIntHandler_dummy,
	&TransitionManager_SCD::hIntHandler_toggleSmallVerbsTab,
	&TransitionManager_SCD::hIntHandler_dummy,
	&TransitionManager_SCD::hIntHandler_showDialogueTab2,
	&TransitionManager_SCD::hIntHandler_showMonitorTextField,
	&TransitionManager_SCD::hIntHandler_showDefaultTextScreen,
	&TransitionManager_SCD::hIntHandler_videoPhoneCallStart,
	&TransitionManager_SCD::hIntHandler_videoPhoneShutter,
	&TransitionManager_SCD::hIntHandler_dummy,
	&TransitionManager_SCD::hIntHandler_dummy,
	&TransitionManager_SCD::hIntHandler_dummy,
	&TransitionManager_SCD::hIntHandler_videoPhoneCallEnd2,
};

TransitionManager_SCD::TransitionManager_SCD(GraphicsEngine::GfxState &state) : _state(state) {
	// Layers 1 and 3 feed vScrollA and vScrollB, so vertical positions are negated on output while
	// horizontal ones are not.
	for (int i = 0; i < 4; i++)
		_layers[i].multiplier = (i & 1) ? -1 : 1;
	_out.lineScroll = _hScrollTable;
}

// ---- Commands -----------------------------------------------------------------------

void TransitionManager_SCD::doCommand(int command) {
	// Set for every command, even one that is then ignored.
	_state.setVar(3, 1);
	switch (command) {
	case 0:
		_engineScrollFlags = 0;
		return;
	case 1:
		// 0x11 includes kSetPositions, so command 1 restarts the layers from their pending steps
		// plus speed; command 2 keeps their positions.
		_engineScrollFlags = 0x11;
		_pendingCommand = 1;
		return;
	case 2:
		_engineScrollFlags = 0x02;
		_pendingCommand = 2;
		return;
	case 3:
	case 4:
	case 5:
	case 6:
	case 0xFD:
		_engineScrollFlags = 0;
		_pendingCommand = (uint8)command;
		return;
	case 0xFE:
		_pendingTransition = 0xFE;
		return;
	case 0xFC:
	case 0xFF:
		// Clearing at once drops everything queued earlier; only the reset itself waits for
		// nextFrame.
		clear();
		_pendingReset = (uint8)command;
		return;
	default:
		break;
	}
	// Commands 7 and up name transitions, which run each frame from the requested slot rather than
	// as commands.
	if (command >= 7 && command < kUpdaters) {
		_pendingTransition = (uint8)command;
		return;
	}
	warning("%s(): Transition %d does not exist, ignored", "doCommand", command);
}

void TransitionManager_SCD::scroll_setSingleStep(int layer, int16 value) {
	const int mode = layer;
	assert(mode >= 0 && mode < 4);
	// value becomes the integer part of a 16.16 step added once by the next engineScroll; e.g. −1
	// gives 0xFFFF0000, minus one pixel.
	_layers[mode].pendingStep = (int32)((uint32)(uint16)value << 16);
}

void TransitionManager_SCD::scroll_setDirectionAndSpeed(int layer, int16 value) {
	const int mode = layer;
	assert(mode >= 0 && mode < 4);
	// engineScroll adds (speed >> 16) << 8 each frame, so value 256 moves one pixel per frame and
	// value 1 a 256th of one.
	_layers[mode].speed = (int32)((uint32)(uint16)value << 16);
}

void TransitionManager_SCD::clear() {
	for (Layer &l : _layers) {
		l.pendingStep = l.speed = l.position = 0;
		l.intPosition = 0;
	}
	_out = Output();
	_out.lineScroll = _hScrollTable;
	_engineScrollFlags = 0;
	_pendingTransition = _pendingCommand = _pendingReset = 0;
}

// ---- The frame ------------------------------------------------------------------------

bool TransitionManager_SCD::nextFrame() {
	// A pending reset wins and discards any pending transition; a command queued after the reset
	// in the same frame stays pending until the next one.
	if (_pendingReset) {
		_currentCommand = _pendingReset;
		_pendingReset = 0;
		_pendingTransition = 0;
	} else {
		if (_pendingTransition)
			_requestedTransition = _pendingTransition;
		if (_pendingCommand)
			_currentCommand = _pendingCommand;
		_pendingTransition = _pendingCommand = 0;
	}
	const bool reset = _currentCommand == 0xFF || _currentCommand == 0xFC;
	// A reset ends the transitions in its own frame: their raster handlers must
	// not run on the raster mode the reset is about to clear.
	if (reset)
		_out.rasterEnable = false;
	else
		processTransition();
	processTransitionRequest();
	// Through short-circuiting, engineScroll does not run at all without scroll flags or on a
	// reset frame.
	const bool scrolled = _engineScrollFlags && !reset && engineScroll();
	processCmdInternal();
	_out.busy = _activeTransition != 0;
	if (_out.lineScroll != _hScrollTable || _out.lineScrollCount != _lineScrollCount) {
		_out.lineScroll = _hScrollTable;
		_out.lineScrollCount = _lineScrollCount;
	}
	// A reset clears the command it runs for, but its frame still hands over the cleared values.
	if (scrolled || reset || _lastCommand || _out.busy)
		return true;
	return _out.rasterSettings;
}

void TransitionManager_SCD::processTransition() {
	// This runs before this frame's updaters, so a mode they set is armed on the next frame;
	// raster output stays off whenever no mode is set.
	_out.rasterEnable = false;
	if (!_rasterMode)
		return;
	_hIntCount = 0;
	const uint8 m = _rasterMode;
	if (m == 1) {
		_out.rasterCounter = 15;
		// Countdown from the 5 set by trsUpdt_screenShutter: 4 to 2 give scroll 48 and 1 gives 16;
		// at 0 the vertical outputs clear and raster stays off, and the updater's fullStop follows
		// once _valueA drops below 0.
		_valueA--;
		if (_valueA <= 0) {
			_out.vScrollA = _out.vScrollB = 0;
			_layers[1].output = _layers[3].output = 0;
			return;
		}
		_out.vScrollA = _out.vScrollB = _valueA == 1 ? 16 : 48;
	} else if (m == 7 || m == 8 || m == 10 || m == 11) {
		_out.rasterCounter = 0;
	} else if (m >= 22) {
		_out.rasterCounter = 0;
		_out.vScrollA = 0;
		_out.vScrollB = _valueA;
	} else {
		_out.rasterCounter = 7;
		if (m == 17) {
			_out.vScrollA = 0;
			_out.vScrollB = _valueB;
		} else if (m >= 18) {
			_out.vScrollA = 0;
			_out.vScrollB = _valueA;
		}
	}
	_out.rasterEnable = true;
	_out.rasterSettings = true;
	// A handler chosen by setHINTHandler takes effect only here, once per frame.
	_activeHandler = _selectedHandler;
}

void TransitionManager_SCD::processTransitionRequest() {
	uint8 &r = _requestedTransition;
	uint8 &t = _activeTransition;
	if (r == t)
		return;
	if (r == 0xFE) {
		// Closing transition 23 while a dialogue tab waits switches straight to transition 15
		// without resetting _phase or the values.
		if (t == 23) {
			_out.vScrollA = _out.vScrollB = 0;
			if (_deferredDialogueTab) {
				_rasterMode = 0;
				_out.tabShown = false;
				_deferredDialogueTab = false;
				if (_engineScrollFlags)
					_layers[1].output = _layers[3].output = 0;
				t = r = 15;
				return;
			}
		}
		_scrollRefresh = false;
		t = r = 0;
		_rasterMode = 0;
		_out.tabShown = false;
		return;
	}
	// A dialogue-tab request during transition 23 is deferred: the request stays 23 until 0xFE
	// arrives.
	if (r == 15 && t == 23) {
		r = 23;
		_deferredDialogueTab = true;
		return;
	}
	// Any other nonzero request restarts at phase 0 with _valueA and _valueC zeroed; a zero
	// request leaves the active transition running.
	if (r) {
		t = r;
		_phase = 0;
		_valueA = _valueC = 0;
	}
}

bool TransitionManager_SCD::engineScroll() {
	bool anyChanged = false;
	int16 *fields[4] = {&_out.hScrollA, &_out.vScrollA, &_out.hScrollB, &_out.vScrollB};
	for (int i = 0; i < 4; i++) {
		Layer &l = _layers[i];
		const int32 base = (_engineScrollFlags & kSetPositions) ? 0 : l.position;
		l.position = wrapAdd(wrapAdd(l.pendingStep, base), (int32)((uint32)(l.speed >> 16) << 8));
		l.pendingStep = 0;
		const int16 intPosition = (int16)(l.position >> 16);
		const bool changed = intPosition != l.intPosition;
		l.intPosition = intPosition;
		// Output is recomputed when this layer moved a whole pixel, an earlier layer moved this
		// frame, or _scrollRefresh is set; otherwise the stored output, perhaps zeroed by
		// clearVerticalScroll, is kept. E.g. multiplier −1 and position 0x00050000 give −5.
		if (changed || anyChanged || _scrollRefresh)
			l.output = (int16)(l.multiplier * (l.position >> 16));
		anyChanged = anyChanged || changed;
		*fields[i] = l.output;
		_out.layerPosition[i] = l.intPosition;
	}
	_engineScrollFlags &= ~kSetPositions;
	return anyChanged;
}

void TransitionManager_SCD::processCmdInternal() {
	const uint8 c = _currentCommand;
	bool toRequested = false;
	// A command runs its start only on the frame it differs from the last one.
	if (c && c != _lastCommand) {
		if (c == 0xFF || c == 0xFC) {
			// 0xFC omits bit 0, so raster enable and settings stay untouched; both masks clear the
			// current command, so the reset runs once.
			resetVars(c == 0xFF ? 0x0F : 0x0E);
			return;
		}
		if (c == 0xFD) {
			_backgroundEffect |= 0x80;
			toRequested = true;
		} else {
			_lastCommand = c;
			if (c >= 3) {
				_effectState = 0;
				_backgroundEffect = 0;
				// Commands 3 to 6 start a line-scroll effect; startEffect records it in
				// _backgroundEffect and clears _currentCommand, so from the next frame it runs as
				// the background effect.
				callUpdater(c, _phase);
				toRequested = true;
			} else {
				_scrollRefresh = false;
			}
		}
	}
	// Unless a command just started or bit 7 pauses it, the background effect runs with argument
	// 0, then the current command runs with _phase.
	if (!toRequested && !(_backgroundEffect & 0x80)) {
		if (_backgroundEffect)
			callUpdater(_backgroundEffect, 0);
		if (_currentCommand)
			callUpdater(_currentCommand, _phase);
	}
	callUpdater(_requestedTransition, _phase);
}

void TransitionManager_SCD::callUpdater(int index, int arg) {
	if (index < 0 || index >= kUpdaters)
		error("%s(): Invalid opcode %d", "doCommandIntern", index);
	(this->*kUpdaterTable[index])(arg);
}

void TransitionManager_SCD::resetVars(int mask) {
	// Mask bits: 0x01 raster, 0x02 transition and effect state, 0x04 commands and scroll values,
	// 0x08 refresh, 0x10 transition only, 0x20 deferred tab and vertical scroll, 0x40 phase
	// values.
	if (mask & 0x01) {
		_out.rasterEnable = false;
		_out.rasterSettings = true;
	}
	if (mask & 0x02) {
		_backgroundEffect = 0;
		_effectState = 0;
		_activeTransition = _requestedTransition = 0;
		_phase = 0;
		_rasterMode = 0;
		_valueA = _valueC = 0;
		_out.tabShown = false;
		_deferredDialogueTab = false;
	}
	if (mask & 0x04) {
		_lastCommand = _currentCommand = 0;
		_out.lineScrollMode = false;
		clearScrollValues();
	}
	if (mask & 0x08)
		_scrollRefresh = false;
	if (mask & 0x10) {
		_activeTransition = _requestedTransition = 0;
		_rasterMode = 0;
		_out.tabShown = false;
	}
	if (mask & 0x20) {
		_deferredDialogueTab = false;
		clearVerticalScroll();
	}
	if (mask & 0x40) {
		_phase = 0;
		_valueA = _valueC = 0;
	}
}

void TransitionManager_SCD::clearVerticalScroll() {
	// While engine scrolling, engineScroll copies the layer outputs into _out each frame, so the
	// outputs are cleared instead.
	if (_engineScrollFlags) {
		_layers[1].output = _layers[3].output = 0;
	} else {
		_out.vScrollA = _out.vScrollB = 0;
	}
}

void TransitionManager_SCD::clearScrollValues() {
	if (_engineScrollFlags) {
		for (Layer &l : _layers)
			l.output = 0;
	} else {
		_out.hScrollA = _out.vScrollA = _out.hScrollB = _out.vScrollB = 0;
	}
}

void TransitionManager_SCD::endTransition() {
	resetVars(0x10);
}

void TransitionManager_SCD::fullStop() {
	resetVars(0x0F);
}

void TransitionManager_SCD::setHINTHandler(int index) {
	if (index < 0 || index >= kHINTHandlers)
		error("%s(): Invalid HINT handler %d", "setHINTHandler", index);
	_selectedHandler = kHINTHandlerTable[index];
	if (index == 28)
		_state.setVar(11, 1);
}

void TransitionManager_SCD::hINTCallback(Graphics::SegaRenderer *sr) {
	if (_out.rasterEnable && _activeHandler)
		(this->*_activeHandler)(sr);
}

// ---- Save state --------------------------------------------------------------------------

void TransitionManager_SCD::saveState(Common::WriteStream &out, uint16 flags) const {
	out.writeUint32BE(MKTAG('G', 'L', 'M', 'K'));
	out.writeByte(_backgroundEffect);
	// In-game saves hold only the tag and background effect, 5 bytes; full saves add two bytes and
	// 18 per layer, 79 bytes in all.
	if (flags & kSaveFlagInGame)
		return;
	out.writeByte(_engineScrollFlags);
	out.writeByte(_currentCommand);
	for (const Layer &l : _layers) {
		out.writeSint32BE(l.pendingStep);
		out.writeSint32BE(l.speed);
		out.writeSint32BE(l.position);
		out.writeSint16BE(l.intPosition);
		out.writeSint16BE(l.multiplier);
		out.writeSint16BE(l.output);
	}
}

bool TransitionManager_SCD::loadState(Common::SeekableReadStream &in, uint16 flags) {
	if (in.readUint32BE() != MKTAG('G', 'L', 'M', 'K'))
		return false;
	fullStop();
	_phase = 0;
	_valueA = _valueC = 0;
	_restorePresent = false;
	// Values land in the _restore fields, not in live state; postLoadProcess applies them, so it
	// must follow.
	_restoreData[0] = in.readByte();
	if (!(flags & kSaveFlagInGame)) {
		_restoreData[1] = in.readByte();
		_restoreData[2] = in.readByte();
		for (Layer &l : _restoreLayers) {
			l.pendingStep = in.readSint32BE();
			l.speed = in.readSint32BE();
			l.position = in.readSint32BE();
			l.intPosition = in.readSint16BE();
			l.multiplier = in.readSint16BE();
			l.output = in.readSint16BE();
		}
		// Layer data counts only if the stream did not run out while reading it.
		_restorePresent = !in.eos();
	}
	return !in.eos() && !in.err();
}

void TransitionManager_SCD::postLoadProcess() {
	// The line-scroll table is not saved: the endless effects start again from their beginning.
	_backgroundEffect = _restoreData[0];
	// Effects 3, 4 and 6 are queued again as commands, which restarts them with a cleared table; a
	// restored 5 restarts itself as the background updater from the _effectState of 0 that
	// loadState's fullStop left.
	if (_backgroundEffect == 3 || _backgroundEffect == 4 || _backgroundEffect == 6) {
		_state.setVar(3, 1);
		_pendingCommand = _backgroundEffect;
		_engineScrollFlags = 0;
	}
	if (_restorePresent) {
		_engineScrollFlags = _restoreData[1];
		_currentCommand = _restoreData[2];
		for (int i = 0; i < 4; i++)
			_layers[i] = _restoreLayers[i];
	}
}

// ---- Screen transitions ---------------------------------------------------------------

void TransitionManager_SCD::stopScrolling() {
	_currentCommand = _lastCommand = 0;
	_out.lineScrollMode = false;
	clearScrollValues();
	_scrollRefresh = false;
}

void TransitionManager_SCD::showSplit(uint8 mode, int handler, int16 a) {
	// Runs only at phase 0; transitions built on it alone then stay at phase 1 until another
	// request replaces them.
	if (_phase)
		return;
	_rasterMode = mode;
	setHINTHandler(handler);
	_valueA = a;
	_phase = 1;
}

void TransitionManager_SCD::trsUpdt_screenShutter(int arg) {
	if (arg == 0) {
		_rasterMode = 1;
		// _valueA counts down in processTransition, not here; phase 1 only waits until it drops
		// below 0.
		setHINTHandler(7);
		_valueA = 5;
		stopScrolling();
		_phase = 1;
	} else if (arg == 1) {
		if (_valueA < 0)
			fullStop();
	} else {
		error("%s(): Invalid arg %d", "trsUpdt_screenShutter", arg);
	}
}

void TransitionManager_SCD::trsUpdt_revealShutter(int) {
	if (!_phase) {
		// Transitions 8 to 12 map to raster modes 2 to 6, the rows of the handler's table.
		_rasterMode = (uint8)(_requestedTransition - 6);
		setHINTHandler(8);
		stopScrolling();
		_valueA = 0x0517;
		_phase = 1;
		return;
	}
	// Each frame the low byte drops by one and the high byte becomes low / 4: 0x0517, 0x0516 …
	// 0x0003, 0; when the low byte wraps to 0xFF after 23 steps, the shutter is done.
	const uint8 low = (uint8)((_valueA - 1) & 0xFF);
	if (!(low & 0x80)) {
		_valueA = (int16)(low + 256 * (low >> 2));
		return;
	}
	_valueA = 0;
	// Only transition 12 stops everything at the end; the others stay active with _valueA at 0.
	if (_requestedTransition == 12)
		fullStop();
}

void TransitionManager_SCD::trsUpdt_showStdVerbsTab(int) {
	if (_phase == 0) {
		_rasterMode = 7;
		setHINTHandler(13);
		_valueA = 252;
		_valueC = 144;
		_phase = 1;
	} else if (_phase == 1) {
		// _valueC runs 144, 163 … 239, then 258 clamps to 256 after six steps, while _valueA,
		// falling in step, is set to 136.
		_valueC = (int16)(_valueC + 19);
		_valueA = (int16)(_valueA - 19);
		if (_valueC > 255) {
			_valueA = 136;
			_valueC = 256;
			_out.tabShown = true;
			_phase = 2;
		}
	}
}

void TransitionManager_SCD::trsUpdt_hideStdVerbsTab(int) {
	if (_phase == 0) {
		_rasterMode = 8;
		setHINTHandler(13);
		_valueA = 140;
		_valueC = 256;
		_phase = 1;
	} else {
		if (_phase == 1)
			_valueA = (int16)(_valueA + 19);
		slideOut(_valueC);
	}
}

// Shared slide-out: value drops by 19 a frame, e.g. 256, 237 … 161, then 142 clamps to 144; the
// next frame ends the transition.
void TransitionManager_SCD::slideOut(int16 &value) {
	if (_phase == 1) {
		value = (int16)(value - 19);
		if (value <= 143) {
			value = 144;
			_phase = 2;
		}
	} else {
		endTransition();
		_scrollRefresh = false;
	}
}

void TransitionManager_SCD::trsUpdt_showDialogueTab1(int) {
	showSplit(9, 15, 256);
}

void TransitionManager_SCD::trsUpdt_showVirtKeybTab(int) {
	switch (_phase) {
	case 0:
		_rasterMode = 10;
		setHINTHandler(0);
		_valueA = 100;
		_phase = 1;
		break;
	case 1:
		// 100 grows by 3 a frame and clamps to 117 after six steps; handler 1 then splits at fixed
		// lines instead.
		_valueA = (int16)(_valueA + 3);
		if (_valueA > 116) {
			_valueA = 117;
			setHINTHandler(1);
			_phase = 2;
		}
		break;
	case 2:
		_valueA = 0;
		_phase = 3;
		break;
	case 3:
		// Grows by 10 a frame from 0 and clamps to 112 after twelve steps.
		_valueA = (int16)(_valueA + 10);
		if (_valueA > 111) {
			_valueA = 112;
			_phase = 4;
		}
		break;
	case 4:
		_out.tabShown = true;
		_phase = 5;
		break;
	default:
		break;
	}
}

void TransitionManager_SCD::trsUpdt_hideVirtKeybTab(int) {
	switch (_phase) {
	case 0:
		_rasterMode = 11;
		setHINTHandler(2);
		_valueA = 112;
		_valueB = 117;
		_valueC = 320;
		_phase = 1;
		break;
	case 1:
		_valueB = (int16)(_valueB - 3);
		_valueC = (int16)(_valueC + 3);
		if (_valueB <= 100) {
			_valueB = 101;
			_phase = 2;
		}
		break;
	case 2:
		_valueA = 112;
		_phase = 3;
		break;
	case 3:
		setHINTHandler(3);
		_phase = 4;
		break;
	case 4:
		_valueA = (int16)(_valueA - 10);
		if (_valueA < 0) {
			_valueA = 0;
			_phase = 5;
		}
		break;
	default:
		endTransition();
		_scrollRefresh = false;
		break;
	}
}

void TransitionManager_SCD::trsUpdt_showSmallVerbsTab(int) {
	if (_phase == 0) {
		showSplit(12, 18, 144);
	} else if (_phase == 1) {
		_valueA = (int16)(_valueA + 19);
		if (_valueA > 239) {
			_valueA = 240;
			_out.tabShown = true;
			_phase = 2;
		}
	}
}

void TransitionManager_SCD::trsUpdt_hideSmallVerbsTab(int) {
	if (_phase == 0) {
		showSplit(13, 18, 240);
	} else {
		slideOut(_valueA);
	}
}

void TransitionManager_SCD::trsUpdt_showDialogueTab2(int) {
	showSplit(14, 20, 240);
}

void TransitionManager_SCD::trsUpdt_showMonitorTextField(int) {
	showSplit(15, 21, 328);
}

void TransitionManager_SCD::trsUpdt_showDefaultTextScreen(int) {
	showSplit(16, 22, 232);
}

void TransitionManager_SCD::trsUpdt_videoPhoneCallStart1(int) {
	// _valueC serves as this transition's state instead of _phase; processTransitionRequest zeroes
	// it when the transition starts.
	if (_valueC == 0) {
		_valueB = 48;
		_valueC = 1;
		return;
	}
	if (_valueC == 1) {
		_valueB = (int16)(_valueB + 8);
		if (_valueB > 96) {
			_valueB = 96;
			_valueC = 2;
		}
	}
	// Mode 17 and handler 23 are set again on every frame after the first, so processTransition
	// passes _valueB into vScrollB.
	_rasterMode = 17;
	setHINTHandler(23);
}

void TransitionManager_SCD::trsUpdt_videoPhoneCallStart2(int) {
	if (_phase == 0) {
		showSplit(18, 24, -64);
	} else if (_phase == 1) {
		_valueA = (int16)(_valueA + 8);
		if (_valueA > 0) {
			_valueA = 0;
			_phase = 2;
		}
	} else {
		endTransition();
	}
}

void TransitionManager_SCD::trsUpdt_videoPhoneCallEnd1a(int) {
	showSplit(19, 24, 96);
}

void TransitionManager_SCD::closeVideoPhone() {
	// Shared close: 96 falls by 8 a frame; 48 is still above 47, so 40 is reached and clamped to
	// 48, and the next frame ends the transition and clears vertical scroll.
	if (_phase == 1) {
		_valueA = (int16)(_valueA - 8);
		if (_valueA <= 47) {
			_valueA = 48;
			_phase = 2;
		}
	} else if (_phase >= 2) {
		endTransition();
		_deferredDialogueTab = false;
		clearVerticalScroll();
	}
}

void TransitionManager_SCD::trsUpdt_videoPhoneCallEnd1b(int) {
	if (_phase == 0)
		showSplit(20, 24, 96);
	else
		closeVideoPhone();
}

void TransitionManager_SCD::trsUpdt_videoPhoneCallStart3(int) {
	showSplit(21, 24, -64);
}

void TransitionManager_SCD::trsUpdt_videoPhoneCallEnd2a(int) {
	showSplit(22, 28, 96);
}

void TransitionManager_SCD::trsUpdt_videoPhoneCallEnd2b(int) {
	if (_phase == 0)
		showSplit(23, 28, 96);
	else
		closeVideoPhone();
}

// ---- Raster handlers ----------------------------------------------------------------------

void TransitionManager_SCD::setVScroll(Graphics::SegaRenderer *sr, int16 a, int16 b) {
	sr->writeUint16VSRAM(0, rendererWord((uint16)a));
	sr->writeUint16VSRAM(2, rendererWord((uint16)b));
}

void TransitionManager_SCD::splitAt(Graphics::SegaRenderer *sr, int callback, bool both) {
	// Each call is one raster line; at the chosen line the scroll is written once and raster
	// handling stops for the frame.
	if (_hIntCount++ != callback)
		return;
	if (both)
		setVScroll(sr, _valueA, _valueA);
	else
		sr->writeUint16VSRAM(0, rendererWord((uint16)_valueA));
	_out.rasterEnable = false;
}

void TransitionManager_SCD::hIntHandler_showInputTextLine(Graphics::SegaRenderer *sr) {
	const int16 h = _hIntCount++;
	if (h == 99) {
		setVScroll(sr, 320, 320);
	} else if (h == _valueA) {
		setVScroll(sr, _out.vScrollA, _out.vScrollB);
		_out.rasterEnable = false;
	}
}

void TransitionManager_SCD::hIntHandler_showVirtKeybTab(Graphics::SegaRenderer *sr) {
	const int16 h = _hIntCount++;
	if (h == 99) {
		setVScroll(sr, 320, 320);
	} else if (h == 117) {
		setVScroll(sr, _out.vScrollA, _out.vScrollB);
	} else if (h == 143) {
		setVScroll(sr, _valueA, _valueA);
		_out.rasterEnable = false;
	}
}

void TransitionManager_SCD::hIntHandler_hideInputTextLine(Graphics::SegaRenderer *sr) {
	const int16 h = _hIntCount++;
	if (h == 99) {
		setVScroll(sr, _valueC, _valueC);
	} else if (h == 143) {
		setVScroll(sr, 112, 112);
		_out.rasterEnable = false;
	} else if (h == _valueB) {
		setVScroll(sr, _out.vScrollA, _out.vScrollB);
	}
}

void TransitionManager_SCD::hIntHandler_hideVirtKeybTab(Graphics::SegaRenderer *sr) {
	splitAt(sr, 143, true);
}

void TransitionManager_SCD::hIntHandler_screenShutter(Graphics::SegaRenderer *sr) {
	const int16 h = _hIntCount++;
	const int16 a = _valueA;
	const int16 end = a == 1 ? 8 : 10;
	if (a <= 0 || h == end) {
		_out.rasterEnable = false;
		sr->hINT_enable(false);
		sr->enableDisplay(true);
	} else if (h == (a == 1 ? 6 : 4)) {
		sr->enableDisplay(false);
	} else if (h == 7) {
		sr->writeUint16VSRAM(0, rendererWord(a == 1 ? 0x3F0 : 0x3D0));
	}
}

void TransitionManager_SCD::hIntHandler_revealShutter(Graphics::SegaRenderer *sr) {
	// Per raster mode 2 to 6, these are pairs of line number and action; the first pair matching
	// the current line acts.
	static const int8 kPairs[5][4][2] = {
		{{0, 0}, {7, 1}, {8, 2}, {-1, 0}},
		{{0, 4}, {9, 3}, {10, 1}, {11, 2}},
		{{0, 4}, {12, 3}, {13, 1}, {14, 2}},
		{{0, 4}, {15, 3}, {16, 1}, {17, 2}},
		{{0, 4}, {18, 3}, {19, 1}, {20, 2}},
	};
	if (_rasterMode < 2 || _rasterMode > 6)
		error("%s(): Invalid transition type %d", "hIntHandler_revealShutter", _rasterMode);
	const int16 h = _hIntCount++;
	// The high byte, 5 down to 0 during trsUpdt_revealShutter, is the scroll offset.
	const int8 high = (int8)(_valueA >> 8);
	for (const auto &pair : kPairs[_rasterMode - 2]) {
		if (pair[0] != h)
			continue;
		// Actions: 0 display on with scroll −high, 1 scroll +high, 2 display and interrupts off, 3
		// scroll −high, 4 display on.
		switch (pair[1]) {
		case 0:
			sr->enableDisplay(true);
			sr->writeUint16VSRAM(0, rendererWord((uint16)-high));
			break;
		case 1:
			sr->writeUint16VSRAM(0, rendererWord((uint16)high));
			break;
		case 2:
			sr->enableDisplay(false);
			sr->hINT_enable(false);
			_out.rasterEnable = false;
			break;
		case 3:
			sr->writeUint16VSRAM(0, rendererWord((uint16)-high));
			break;
		default:
			sr->enableDisplay(true);
			break;
		}
		return;
	}
}

void TransitionManager_SCD::tabSplit(Graphics::SegaRenderer *sr, int callback, int16 value) {
	if (_hIntCount++ != callback)
		return;
	setVScroll(sr, value, value);
	sr->writeUint16VRAM(0xF800, 0);
	sr->writeUint16VRAM(0xF802, 0);
	_out.rasterEnable = false;
}

void TransitionManager_SCD::hIntHandler_toggleStdVerbsTab(Graphics::SegaRenderer *sr) {
	tabSplit(sr, _valueA, _valueC);
}

void TransitionManager_SCD::hIntHandler_showDialogueTab1(Graphics::SegaRenderer *sr) {
	tabSplit(sr, 17, _valueA);
}

void TransitionManager_SCD::hIntHandler_toggleSmallVerbsTab(Graphics::SegaRenderer *sr) {
	splitAt(sr, 19, false);
}

void TransitionManager_SCD::hIntHandler_showDialogueTab2(Graphics::SegaRenderer *sr) {
	splitAt(sr, 19, false);
}

void TransitionManager_SCD::hIntHandler_showMonitorTextField(Graphics::SegaRenderer *sr) {
	splitAt(sr, 8, false);
}

void TransitionManager_SCD::hIntHandler_showDefaultTextScreen(Graphics::SegaRenderer *sr) {
	splitAt(sr, 20, false);
}

void TransitionManager_SCD::hIntHandler_videoPhoneCallStart(Graphics::SegaRenderer *sr) {
	const int16 h = _hIntCount++;
	if (h == 9) {
		// Masking to 10 bits turns −_valueB into a positive scroll; e.g. 96 gives 0x3A0.
		setVScroll(sr, 0, (int16)(-_valueB & 0x3FF));
	} else if (h == 17) {
		setVScroll(sr, _out.vScrollA, _out.vScrollB);
		_out.rasterEnable = false;
	}
}

void TransitionManager_SCD::hIntHandler_videoPhoneShutter(Graphics::SegaRenderer *sr) {
	if (_hIntCount++ != 9)
		return;
	setVScroll(sr, 0, (int16)(-_valueA & 0x3FF));
	_out.rasterEnable = false;
}

void TransitionManager_SCD::hIntHandler_videoPhoneCallEnd2(Graphics::SegaRenderer *sr) {
	const int16 h = _hIntCount++;
	if (h == 72)
		setVScroll(sr, 0, (int16)(-_valueA & 0x3FF));
	else if (h == 136)
		_out.rasterEnable = false;
}

// ---- Line-scroll effects ---------------------------------------------------------------------

void TransitionManager_SCD::trsUpdt_engineScroll(int) {
	_out.lineScrollMode = false;
	// Commands 1 and 2 run this every frame, forcing engineScroll to recompute every layer's
	// output.
	_scrollRefresh = true;
}

void TransitionManager_SCD::startEffect(uint8 effect) {
	// 128 lines are in use; the effect number becomes _backgroundEffect, and the command is
	// dropped so processCmdInternal runs the effect as background from then on.
	_lineScrollCount = 128;
	_backgroundEffect = effect;
	_currentCommand = 0;
	_scrollRefresh = false;
	memset(_effectCounters, 0, sizeof(_effectCounters));
	std::fill(_hScrollTable, _hScrollTable + 256, 0);
	_out.lineScrollMode = true;
}

void TransitionManager_SCD::moveEntries(int first, int last, int delta) {
	for (int i = first; i <= last; i++)
		_hScrollTable[i] = (int16)((_hScrollTable[i] + delta) & 0x3FF);
}

void TransitionManager_SCD::trsUpdt_scrollSceneBottomRows(int) {
	if (!_backgroundEffect) {
		startEffect(6);
		return;
	}
	_lineScrollCount = 128;
	moveEntries(112, 120, -2);
	moveEntries(121, 127, 2);
}

void TransitionManager_SCD::trsUpdt_floorParallaxScroll(int) {
	static const struct {
		int16 period;
		int first, last;
	} kBands[5] = {{7, 0, 111}, {6, 112, 115}, {5, 116, 119}, {4, 120, 123}, {3, 124, 127}};
	if (!_backgroundEffect) {
		startEffect(4);
		return;
	}
	for (int16 &k : _effectCounters)
		k++;
	// Band i moves one pixel when counter i reaches its period, e.g. rows 0 to 111 every 7th
	// frame; the line count ends at the last moved band, or keeps its old value if none moved.
	for (int i = 0; i < 5; i++) {
		if (_effectCounters[i] != kBands[i].period)
			continue;
		moveEntries(kBands[i].first, kBands[i].last, 1);
		_effectCounters[i] = 0;
		_lineScrollCount = (uint16)(kBands[i].last + 1);
	}
}

void TransitionManager_SCD::trsUpdt_skyParallaxScroll(int) {
	// A band moves on a multiple of the frame counter (mask), or when its counter reaches its period.
	static const struct {
		uint16 frameMask;
		int counter;
		int16 period;
		int first, last;
	} kBands[9] = {
		{1, -1, 0, 0, 7},     {3, -1, 0, 8, 16},   {0, 0, 6, 17, 28},   {7, -1, 0, 29, 38},  {0, 1, 10, 39, 46},
		{0, 2, 12, 47, 52},   {0, 3, 14, 53, 57},  {15, -1, 0, 58, 61}, {0, 4, 18, 62, 64},
	};
	if (!_backgroundEffect) {
		startEffect(3);
		return;
	}
	for (int16 &k : _effectCounters)
		k++;
	const uint16 frame = _state.frameCounter;
	for (const auto &band : kBands) {
		// Mask bands move when the frame counter has those bits clear: mask 1 every 2nd frame, 3
		// every 4th, 7 every 8th, 15 every 16th; counter bands use periods 6 to 18.
		if (band.counter < 0) {
			if (frame & band.frameMask)
				continue;
		} else {
			if (_effectCounters[band.counter] != band.period)
				continue;
			_effectCounters[band.counter] = 0;
		}
		moveEntries(band.first, band.last, -1);
		_lineScrollCount = (uint16)(band.last + 1);
	}
}

void TransitionManager_SCD::trsUpdt_videoPhoneInterference(int) {
	switch (_effectState) {
	// processCmdInternal zeroes _effectState when command 5 starts, so each run begins here.
	case 0:
		startEffect(5);
		_effectState = 1;
		break;
	case 1:
		_lineScrollCount = 112;
		// Offsets are set once; state 2 shows them for 8 frames, state 3 turns line scroll off for
		// 13, and state 4 stops everything on its 7th frame.
		for (int i = 48; i <= 55; i++)
			_hScrollTable[i] = (i == 51 || i == 52) ? 0x3F4 : 0x3F8;
		for (int i = 72; i <= 111; i++)
			_hScrollTable[i] = i < 96 ? 2 : 4;
		_effectState = 2;
		break;
	case 2:
		if (++_effectCounters[0] > 7) {
			_out.lineScrollMode = false;
			_effectState = 3;
		}
		break;
	case 3:
		if (++_effectCounters[1] > 12) {
			_out.lineScrollMode = true;
			_effectState = 4;
		}
		break;
	case 4:
		if (++_effectCounters[2] == 7)
			fullStop();
		break;
	default:
		error("%s(): Invalid state %d", "trsUpdt_videoPhoneInterference", _effectState);
	}
}

} // namespace Glimmark
