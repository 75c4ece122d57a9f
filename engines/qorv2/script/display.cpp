// Opcodes for text boxes, overlay texts, fades, palette darkness, hotspot
// redirection, the cursor, the generation-2 panel's buttons, the action bar
// and the generation-2 scene masks.

#include "common/debug.h"
#include "common/endian.h"
#include "common/textconsole.h"

#include <cstring>

#include "debug_channels.h"
#include "qorv2.h"
#include "script/executor.h"
#include "view/view1.h"
#include "world.h"

namespace Qorv2 {
namespace Script {

namespace {

// Longest first line an overlay entry may have; a longer one raises kErrorOverlayTooLong.
constexpr uint kMaxOverlayLine = 40;

} // namespace

View1 *ScriptExecutor::gameView() const {
	// Null without an engine, so every caller tests the result before use.
	return _engine ? _engine->findGameView() : nullptr;
}

// The strings come from whatever code is running: the scene's table when _currentObject is 0,
// otherwise the current object's. On Amiga the object's in-memory block is wrapped, elsewhere the
// object's block is read from the resource stream; any missing source gives an empty array. The
// temporary stream is deleted after decoding.
Common::Array<Common::String> ScriptExecutor::fetchInstructionStrings(uint16 offset, uint16 count) {
	if (!_engine)
		return Common::Array<Common::String>();
	const Scenes &scenes = Scenes::instance();
	if (_currentObject == 0) {
		if (!scenes.sceneStrings)
			return Common::Array<Common::String>();
		return _engine->decodeStrings(scenes.sceneStrings, offset, count, (int)scenes.currentScene, 0);
	}
	Common::MemoryReadStream *block;
	if (_engine->isAmiga()) {
		const GameObject *object = GameObjects::getObjectByIndex(_currentObject);
		block = new Common::MemoryReadStream(object && !object->stringBlock.empty() ? object->stringBlock.data() : nullptr,
		                                     object ? (uint32)object->stringBlock.size() : 0);
	} else if (_engine->_resourceStream) {
		block = GameObjects::readGameObjectStrings(_currentObject, _engine->_resourceStream, _engine->_directoryOffset);
	} else {
		return Common::Array<Common::String>();
	}
	Common::Array<Common::String> lines = _engine->decodeStrings(block, offset, count, 0, _currentObject);
	delete block;
	return lines;
}

void ScriptExecutor::disableCursor() {
	// The mode is saved only when it is not already disabled, so repeated calls keep the earlier
	// mode; finishPass restores it.
	if (_cursorMode != kMouseDisabled)
		_savedCursorMode = _cursorMode;
	if (_engine)
		_engine->setCursorMode(kMouseDisabled);
	else
		_cursorMode = kMouseDisabled;
}

void ScriptExecutor::enableClickCursor() {
	// Only a disabled cursor becomes the walk cursor, so a mode the player chose is kept.
	if (_cursorMode != kMouseDisabled)
		return;
	if (_engine)
		_engine->setCursorMode(kMouseWalk);
	else
		_cursorMode = kMouseWalk;
	if (View1 *view = gameView())
		view->updateCursor(nullptr);
}

int ScriptExecutor::printString(bool alignRight) {
	View1 *view = gameView();
	// A pending panel request whose guard is set gets one redraw and loses its guard before the
	// box is placed.
	if (view && view->_pendingPanelRequest && view->_releaseGuard) {
		view->redraw();
		view->_releaseGuard = false;
	}
	uint16 x = scriptReadWord();
	const uint16 y = scriptReadWord();
	const uint16 offset = _script->readUint16LE();
	const uint16 count = _script->readUint16LE();
	debugC(1, kDebugScript, "SCRIPT::printString(x=%u, y=%u, strOffset=%u, numLines=%u, alignRight=%d)", x, y, offset,
	       count, alignRight);
	const Common::Array<Common::String> lines = fetchInstructionStrings(offset, count);
	// Right alignment moves x left by the text width plus a margin of 8 on Amiga or 18 elsewhere:
	// x 300 with width 100 gives 182, and results below 0 pass through int16.
	if (alignRight && _engine) {
		const int margin = _engine->isAmiga() ? 8 : 18;
		x = (uint16)(int16)(x - (_engine->_text.measureStrings(lines) + margin));
	}
	if (view) {
		view->_textBoxPos = Common::Point((int16)x, (int16)y);
		view->_stringBoxLines = lines;
		view->_stringBoxVisible = true;
		view->_speaker = nullptr;
		// _engine is non-null here because the view was found through it.
		_engine->sayText(joinTtsLines(lines), 0, 0);
		view->redraw();
	}
	// kWait with _textBoxWait set keeps the click cursor until the box is dismissed.
	_textBoxWait = true;
	enableClickCursor();
	_textLines.clear();
	return kWait;
}

int ScriptExecutor::opPrintStringLeft() {
	debugC(1, kDebugScript, "SCRIPT::printStringLeft()");
	return printString(false);
}

int ScriptExecutor::opPrintStringRight() {
	debugC(1, kDebugScript, "SCRIPT::printStringRight()");
	return printString(true);
}

int ScriptExecutor::opSetPaletteDarkness() {
	const int16 percent = (int16)scriptReadWord();
	debugC(1, kDebugScript, "SCRIPT::setPaletteDarkness(darkenPercent=%d)", percent);
	if (!_engine)
		return kContinue;
	// Clamped to 0 to 100, so -5 gives 0 and 150 gives 100; the view is then told to refresh its
	// palette.
	_engine->_darknessPercent = (uint16)CLIP<int16>(percent, 0, 100);
	_engine->applyPaletteDarkening();
	if (View1 *view = gameView())
		view->_paletteRefreshPending = true;
	return kContinue;
}

int ScriptExecutor::opSetHotspotOverride() {
	// Operands are 0x800-based, so 0x803 is hotspot 3.
	const uint16 hotspot = (uint16)(scriptReadWord() - 0x800);
	const uint16 target = (uint16)(scriptReadWord() - 0x800);
	debugC(1, kDebugScript, "SCRIPT::setHotspotOverride(hotspot=%u, override=%u)", hotspot, target);
	// Generation 2 accepts hotspots 1 to 32 with any target; earlier versions need both values in
	// 1 to 16.
	const bool valid = isGeneration2() ? hotspot >= 1 && hotspot <= 32
	                                   : hotspot >= 1 && hotspot <= 16 && target >= 1 && target <= 16;
	if (!valid) {
		setScriptError(kErrorHotspot);
		return kContinue;
	}
	if (!_engine)
		return kContinue;
	Common::Array<uint16> &remap = _engine->_hotspotRemap;
	// The table grows on demand, with 0xFFFF fillers meaning no redirection.
	if (remap.size() < hotspot)
		remap.resize(hotspot, 0xFFFF);
	// Entries sit at hotspot minus 1; mapping a hotspot to itself removes its override.
	remap[hotspot - 1] = hotspot == target ? 0xFFFF : target;
	return kContinue;
}

int ScriptExecutor::opDismissAllPanels() {
	View1 *view = gameView();
	// Only a pending panel request with its release guard set is dismissed; then panel, choice,
	// selection and pressed-button state are cleared after a redraw.
	if (!view || !view->_pendingPanelRequest || !view->_releaseGuard)
		return kContinue;
	debugC(1, kDebugScript, "SCRIPT::dismissPanel()");
	view->redraw();
	view->_panelState = 0;
	view->_pendingPanelRequest = 0;
	view->_releaseGuard = false;
	view->_dialogueChoiceActive = false;
	view->_inventorySelection = nullptr;
	view->_pressedPanelButton = 0;
	return kContinue;
}

int ScriptExecutor::opLoadOverlayFont() {
	const byte index = _script->readByte();
	debugC(1, kDebugScript, "SCRIPT::loadOverlayFont(resourceIndex=%u)", index);
	// Overlay mode is switched on even when the font fails to load, so later entries are still
	// accepted.
	_overlayTextActive = true;
	if (!_engine || !_engine->loadOverlayFont(index, _currentObject))
		warning("Opcode 0x38: failed to load overlay font resource %u", index);
	return kContinue;
}

int ScriptExecutor::opAddOverlayTextEntry() {
	View1 *view = gameView();
	if (!view) {
		// Nothing to show on: the operands are passed over, not run as opcodes.
		scriptSkipOpcodeRemainder(_currentOpcode);
		return kContinue;
	}
	// The entry needs overlay mode on, room below View1::kMaxOverlayTexts, a type of 1 and a first
	// line of at most 40 characters; each failure sets its own error.
	const uint16 x = scriptReadWord();
	const uint16 y = scriptReadWord();
	const uint16 align = scriptReadWord();
	const uint16 offset = _script->readUint16LE();
	const uint16 type = _script->readUint16LE();
	if (!_overlayTextActive) {
		setScriptError(kErrorNoOverlayFont);
		return kContinue;
	}
	if (view->_overlayTextEntries.size() >= View1::kMaxOverlayTexts) {
		setScriptError(kErrorOverlayFull);
		return kContinue;
	}
	if (type != 1) {
		setScriptError(kErrorOverlayType);
		return kContinue;
	}
	// The type operand is passed as the line count, so exactly one line is fetched.
	const Common::Array<Common::String> lines = fetchInstructionStrings(offset, type);
	if (lines.empty()) {
		// An empty fetch is only a warning, not a script error.
		warning("Empty overlay text entry at offset %u", offset);
		return kContinue;
	}
	if (lines[0].size() > kMaxOverlayLine) {
		setScriptError(kErrorOverlayTooLong);
		return kContinue;
	}
	debugC(1, kDebugScript, "SCRIPT::addOverlayTextEntry(x=%u, y=%u, align=%u, stringOffset=%u, entryType=%u) %s", x,
	       y, align, offset, type, lines[0].c_str());
	View1::OverlayTextEntry entry;
	entry.x = (int16)x;
	entry.y = (int16)y;
	entry.align = (byte)align;
	entry.text = lines[0];
	view->addOverlayTextEntry(entry);
	return kContinue;
}

int ScriptExecutor::opClearOverlayText() {
	debugC(1, kDebugScript, "SCRIPT::clearOverlayText()");
	if (View1 *view = gameView())
		view->clearOverlayTextEntries();
	return kContinue;
}

int ScriptExecutor::opFadeToBlack() {
	const int16 speed = (int16)scriptReadWord();
	debugC(1, kDebugScript, "SCRIPT::fadeToBlack(speed=%u)", (uint16)speed);
	View1 *view = gameView();
	// A speed of 0 starts nothing; the same holds for opFadeFromBlack.
	if (view && speed)
		view->startFadeToBlack(speed);
	return kContinue;
}

int ScriptExecutor::opFadeFromBlack() {
	const int16 speed = (int16)scriptReadWord();
	debugC(1, kDebugScript, "SCRIPT::fadeFromBlack(speed = %u)", (uint16)speed);
	View1 *view = gameView();
	if (view && speed)
		view->startFading(speed);
	return kContinue;
}

namespace {

/** Button `operand - 0x2000` of the panel, or null. */
HudButton *findHudButton(Qorv2Engine *engine, uint16 operand) {
	// Operand 0x2003 selects the third button; 0x2000 gives 0 and smaller operands wrap to large
	// numbers, so both are rejected, as is any call without a panel.
	const uint16 b = (uint16)(operand - 0x2000);
	if (!engine || !engine->_panelTop || !engine->_panelHeight || b == 0 || b > engine->_hudButtons.size())
		return nullptr;
	HudButton &button = engine->_hudButtons[b - 1];
	// A button without animation data counts as absent.
	return button.animationBlob.empty() ? nullptr : &button;
}

} // namespace

int ScriptExecutor::opSetButtonStep() {
	const uint16 operand = scriptReadWord();
	const uint16 step = scriptReadWord();
	debugC(1, kDebugScript, "SCRIPT::setButtonStep(button=%u step=%u)", (uint16)(operand - 0x2000), step);
	// The rest of the instruction is passed over before any check, so an error still leaves the
	// stream aligned.
	scriptSkipOpcodeRemainder(_currentOpcode);
	HudButton *button = findHudButton(_engine, operand);
	if (!button) {
		setScriptError(kErrorHudButton);
		return kContinue;
	}
	// advanceAnimFrame gets a copy, so whatever it does to the array leaves the button's blob
	// untouched.
	Common::Array<byte> copy = button->animationBlob;
	// The frame is asked for with step plus 100; the returned offset points at a frame header
	// holding the width at +6, the height at +8 and pixels from +10.
	const uint off = BackgroundAnimationBlob::advanceAnimFrame(copy, true, (uint16)(step + 100));
	if (off == 0 || (uint64)off + 10 > copy.size()) {
		setScriptError(kErrorHudFrame);
		return kContinue;
	}
	AnimFrame &image = button->normalImage;
	const uint16 width = READ_LE_UINT16(copy.data() + off + 6);
	const uint16 height = READ_LE_UINT16(copy.data() + off + 8);
	image.width = width;
	image.height = height;
	// The frame must be 1 to 640 wide and 1 to 400 high and fit inside the blob; only then are the
	// pixels copied and the step stored.
	if (!width || !height || width > 640 || height > 400 || (uint64)off + 10 + (uint32)width * height > copy.size()) {
		setScriptError(kErrorHudFrame);
		return kContinue;
	}
	image.pixels.resize((uint32)width * height);
	memcpy(image.pixels.data(), copy.data() + off + 10, (uint32)width * height);
	button->step = step;
	return kContinue;
}

int ScriptExecutor::opTestButtonAnimFrame() {
	const uint16 operand = scriptReadWord();
	const uint16 lo = scriptReadWord();
	const uint16 hi = scriptReadWord();
	debugC(1, kDebugScript, "SCRIPT::testButtonAnimFrame(button=%u lo=%u hi=%u)", (uint16)(operand - 0x2000), lo, hi);
	scriptSkipOpcodeRemainder(_currentOpcode);
	// Reset first, so a missing button reads as false.
	_animFrameTestResult = false;
	const HudButton *button = findHudButton(_engine, operand);
	if (!button) {
		setScriptError(kErrorHudButton);
		return kContinue;
	}
	// The test is inclusive: a step of 4 passes for lo 2 and hi 5.
	_animFrameTestResult = lo <= button->step && button->step <= hi;
	return kContinue;
}

int ScriptExecutor::opShowActionBar() {
	debugC(1, kDebugScript, "SCRIPT::showActionBar()");
	View1 *view = gameView();
	if (!view)
		return kContinue;
	// Without a bottom panel and without a persistent bar, a script action bar opens at (320,
	// 200); otherwise the bottom HUD is shown.
	if (!(_engine->_panelTop && _engine->_panelHeight) && !view->hasPersistentActionBar()) {
		view->openScriptActionBar(Common::Point(320, 200), _cursorMode);
		return kContinue;
	}
	_engine->setBottomHudVisible(true);
	view->updateCursor(nullptr);
	view->redraw();
	return kContinue;
}

int ScriptExecutor::opHideActionBar() {
	debugC(1, kDebugScript, "SCRIPT::hideActionBar()");
	View1 *view = gameView();
	if (!view)
		return kContinue;
	if (!(_engine->_panelTop && _engine->_panelHeight) && !view->hasPersistentActionBar()) {
		// The cursor mode from before the close is put back after it.
		const MouseMode mode = _cursorMode;
		view->closeScriptActionBar();
		_cursorMode = mode;
		return kContinue;
	}
	_engine->setBottomHudVisible(false);
	view->redraw();
	return kContinue;
}

int ScriptExecutor::opSetCursorType() {
	const uint16 type = scriptReadWord();
	debugC(1, kDebugScript, "SCRIPT::setCursorType(type=0x%x)", type);
	// Types outside kMouseTalk to kMouseWalk are ignored without an error.
	if (type < kMouseTalk || type > kMouseWalk || !_engine)
		return kContinue;
	_engine->setCursorMode((MouseMode)type);
	if (View1 *view = gameView())
		view->updateCursor(nullptr);
	return kContinue;
}

// which picks the trace name and target surface: 0 loads the distance mask at 640x400 with the
// last flag false, while 1 to 3 load 320x200 masks with it true; the rest of the instruction is
// passed over before loading.
int ScriptExecutor::loadMask(int which) {
	static const char *const kNames[] = {"loadDistanceMask", "loadAreaMask", "loadWalkMask", "loadShadowMask"};
	const byte index = _script->readByte();
	debugC(1, kDebugScript, "SCRIPT::%s(index=%u)", kNames[which], index);
	scriptSkipOpcodeRemainder(_currentOpcode);
	if (!_engine)
		return kContinue;
	Graphics::ManagedSurface *const targets[] = {&_engine->_depthMap, &_engine->_areaMask,
	                                             &_engine->_pathfinding._walkMap, &_engine->_shadingMap};
	const bool full = which == 0;
	if (!_engine->loadMaskFromResource(index, _currentObject, *targets[which], full ? 640 : 320, full ? 400 : 200,
	                                   !full))
		warning("%s: failed resource %u", kNames[which], index);
	return kContinue;
}

int ScriptExecutor::opLoadDistanceMask() {
	return loadMask(0);
}

int ScriptExecutor::opLoadAreaMask() {
	return loadMask(1);
}

int ScriptExecutor::opLoadWalkMask() {
	return loadMask(2);
}

int ScriptExecutor::opLoadShadowMask() {
	return loadMask(3);
}

} // namespace Script
} // namespace Qorv2
