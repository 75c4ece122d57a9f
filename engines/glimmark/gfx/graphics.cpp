/*
 * Owns the frame buffer and the graphics variables, and passes each call on to the console
 * animator, palette, transition manager and text renderer it builds in its constructor and deletes
 * in its destructor. nextFrame() runs a frame in a fixed order: palette events, composition into
 * the frame buffer, palette update, cursor pulse, copy to the host screen, then the frame counter.
 * Saving writes a tagged section: one status byte per animation object, then optionally the
 * variables, the transition state and per-object records. loadState keeps the status bytes and
 * records and blocks the palette; postLoadProcess applies what was kept and unblocks it, so every
 * load that gets past the tag must be followed by it.
 */
#include "gfx/graphics.h"

#include "common/stream.h"
#include "graphics/cursorman.h"
#include "common/textconsole.h"

#include "backend/system.h"
#include "gamestate.h"
#include "gfx/animator_scd.h"
#include "gfx/palette.h"
#include "gfx/transition_scd.h"
#include "gfx/text_scd.h"

namespace Glimmark {

namespace {

/** The small cross, 19 × 19 with its hot spot in the open centre. */
const char *const kCrossCursor[19] = {
	".........X.........",
	".........X.........",
	".........X.........",
	".........X.........",
	".........X.........",
	".........X.........",
	".........X.........",
	"...................",
	"...................",
	"XXXXXXX.....XXXXXXX",
	"...................",
	"...................",
	".........X.........",
	".........X.........",
	".........X.........",
	".........X.........",
	".........X.........",
	".........X.........",
	".........X.........",
};

/** The gun sight, 27 × 27. */
const char *const kSightCursor[27] = {
	".............X.............",
	".............X.............",
	".............X.............",
	"...........XXXXX...........",
	".........XX..X..XX.........",
	".......XX....X....XX.......",
	"......X......X......X......",
	".....X...............X.....",
	".....X...............X.....",
	"....X.................X....",
	"....X.................X....",
	"...X.........X.........X...",
	"...X.........X.........X...",
	"XXXXXXX....XXXXX....XXXXXXX",
	"...X.........X.........X...",
	"...X.........X.........X...",
	"....X.................X....",
	"....X.................X....",
	".....X...............X.....",
	".....X...............X.....",
	"......X......X......X......",
	".......XX....X....XX.......",
	".........XX..X..XX.........",
	"...........XXXXX...........",
	".............X.............",
	".............X.............",
	".............X.............",
};

/** The cursor pulse: from this floor up to full brightness and back, 3 a frame. */
const uint8 kPulseFloor = 0xAB;
const uint8 kPulseCeiling = 0xFF;
// 0xFF − 0xAB is 84, a multiple of 3, so stepping from the floor lands exactly on the ceiling
// after 28 frames; the direction flips only on an exact match.
const int8 kPulseStep = 3;

// Pixels are stored row by row; the hot spot is size / 2, which is 9 for the 19-pixel cross, the
// blank centre of row 9.
GraphicsEngine::MouseCursor makeCursor(const char *const *rows, uint8 size) {
	GraphicsEngine::MouseCursor cursor;
	cursor.width = cursor.height = size;
	cursor.hotspotX = cursor.hotspotY = size / 2;
	for (uint8 y = 0; y < size; y++)
		for (uint8 x = 0; x < size; x++)
			cursor.pixels.push_back(rows[y][x] == 'X' ? 0xFF : 0);
	return cursor;
}

} // namespace

// Only indices 0 to 12 exist; anything larger fails the assertion.
uint8 GraphicsEngine::GfxState::getVar(uint8 var) const {
	assert(var < ARRAYSIZE(vars));
	return vars[var];
}

void GraphicsEngine::GfxState::setVar(uint8 var, uint8 value) {
	assert(var < ARRAYSIZE(vars));
	vars[var] = value;
}

// A null pixel format means 1 byte per pixel. The palette is built first because the animator
// takes it, and the text renderer is built on the animator. The frame buffer is sized from the
// animator's real screen size times the bytes per pixel.
GraphicsEngine::GraphicsEngine(const Graphics::PixelFormat *pxf, OSystem *system, Common::Platform platform,
                               const VMInfo &vmInfo, SoundEngine *sound, bool aspectRatioCorrection)
	: _state(vmInfo), _system(system), _bytesPerPixel(pxf ? pxf->bytesPerPixel : 1) {
	assert(system);
	_palette = Palette::create(pxf, system->getPaletteManager(), platform, _state);
	assert(_palette);
	_animator = new Animator_SCD(pxf, _state, _palette, sound, aspectRatioCorrection);
	_transition = TransitionManager::createSegaTransitionManager(_state);
	_animator->setTransitionManager(_transition);
	_text = TextRenderer::createSegaTextRenderer(_animator);
	_screen.assign((size_t)realScreenWidth() * realScreenHeight() * _bytesPerPixel, 0);
	createMouseCursors(platform == Common::kPlatformSegaCD);
}

int GraphicsEngine::realScreenWidth() const {
	return _animator->realScreenWidth();
}

int GraphicsEngine::realScreenHeight() const {
	return _animator->realScreenHeight();
}

void GraphicsEngine::createMouseCursors(bool lightGunSight) {
	_cursors[0] = makeCursor(kCrossCursor, 19);
	if (lightGunSight)
		_cursors[1] = makeCursor(kSightCursor, 27);
}

// Any type above 1 hides the cursor. The cross gets a floor of 0, so its pulse runs down and
// updateMouseCursorPalette hides it on reaching 0; the value 0xAB is 57 × 3, so it reaches 0
// exactly. Any other shown cursor is hidden at once.
void GraphicsEngine::toggleMouseCursor(uint8 type) {
	if (type == _cursorType)
		return;
	if (type > 1) {
		// The pulsing cross runs down to black before it goes; the sight goes at once.
		if (_cursorType == 0)
			_cursorFloor = 0;
		else
			CursorMan.showMouse(false);
		_cursorType = type;
		return;
	}
	const MouseCursor &cursor = _cursors[type];
	CursorMan.replaceCursor(cursor.pixels.data(), cursor.width, cursor.height, cursor.hotspotX, cursor.hotspotY, 0);
	// The cursor is switched back on only when the previous type was kCursorNone.
	if (_cursorType == 0xFF)
		CursorMan.showMouse(true);
	// The cross starts at the floor and climbs by 3 a frame. The sight is painted once at full
	// brightness with force; its step is then 0, so later frames leave it alone.
	if (type == 0) {
		_cursorStep = kPulseStep;
		_cursorFloor = _cursorBrightness = kPulseFloor;
	} else {
		_cursorBrightness = kPulseCeiling;
		updateMouseCursorPalette(true);
		_cursorStep = 0;
	}
	_cursorType = type;
}

// Entries 0xFE and 0xFF are set to black and to grey level b; the shape's pixels are 0xFF, so they
// take the brightness. Brightness 0 hides the cursor and zeroes the step, which ends the pulse.
void GraphicsEngine::updateMouseCursorPalette(bool force) {
	if (!_cursorStep && !force)
		return;
	if (!_cursorBrightness) {
		CursorMan.showMouse(false);
		_cursorStep = 0;
		return;
	}
	const uint8 b = _cursorBrightness;
	const byte colors[6] = {0, 0, 0, b, b, b};
	CursorMan.replaceCursorPalette(colors, 0xFE, 2);
	_cursorBrightness = (uint8)(_cursorBrightness + _cursorStep);
	if (_cursorBrightness == kPulseCeiling || _cursorBrightness == _cursorFloor)
		_cursorStep = (int8)-_cursorStep;
}

// The text renderer goes before the animator it was built on; the palette goes last.
GraphicsEngine::~GraphicsEngine() {
	delete _text;
	delete _animator;
	delete _transition;
	delete _palette;
}

// A script is a chain of records: an opcode byte, a length byte, then length data bytes. The
// record after it starts 2 + length bytes on, and 0xFF ends the chain. For example, 08 02 hi lo
// sets the plane mode from the word hi lo, and the next record starts 4 bytes later. Unknown
// opcodes raise an error.
void GraphicsEngine::runScript(ResourcePointer table, int index) {
	ResourcePointer script = table.getDataFromTable(index);
	for (;;) {
		const uint8 op = script[0];
		if (op == 0xFF)
			return;
		const uint8 length = script[1];
		ResourcePointer data = script + 2;
		switch (op) {
		case 0:
			assert(_palette);
			_palette->enqueueEvent(data);
			break;
		case 1:
			// Clearing bit 1 of variable 1 lets the next restoreDefaults apply defaults again.
			// Variable 8 set here is what busy(0) reports.
			_state.clearFlag(1, 1);
			_animator->initData(data, length);
			_state.setVar(8, 1);
			break;
		case 2:
			_animator->initAnimations(data, length, true);
			break;
		case 3:
		case 4:
			_animator->linkAnimations(data, length);
			break;
		case 5:
		case 6:
		case 7:
			_verbAreaType = data[1];
			break;
		case 8:
			_animator->setPlaneMode(data.readUINT16());
			break;
		case 9:
			break;
		default:
			error("%s(): Unknown opcode 0x%02x", "runScript", op);
		}
		script += 2 + length;
	}
}

void GraphicsEngine::printText(const uint8 *text) {
	_text->enqueuePrintJob(text);
}

void GraphicsEngine::setTextPrintDelay(uint16 delay) {
	_text->setPrintDelay(delay);
}

bool GraphicsEngine::isTextInQueue() const {
	return _text->needsPrint();
}

void GraphicsEngine::clearTextInputLine() {
	_animator->clearTextInputLine();
}

void GraphicsEngine::setAnimGroupParameter(uint8 obj, int param, int value) {
	_animator->setAnimGroupParameter(obj, param, value);
}

uint8 GraphicsEngine::getAnimScriptByte(uint8 obj, uint16 offset) const {
	return _animator->getAnimScriptByte(obj, offset);
}

void GraphicsEngine::animCopySpec(uint8 src, uint8 dst) {
	_animator->animCopySpec(src, dst);
}

// This is a read-modify-write, so bits other than `bits` keep their values.
void GraphicsEngine::clearAnimParameterFlags(uint8 obj, int param, int bits) {
	_animator->setAnimParameter(obj, param, _animator->getAnimParameter(obj, param) & ~bits);
}

bool GraphicsEngine::testAnimParameterFlags(uint8 obj, int param, int bits) const {
	return _animator->getAnimParameter(obj, param) & bits;
}

void GraphicsEngine::updateSaveLoadDialog(const SaveInfo &info) {
	_animator->updateSaveLoadDialog(info);
}

void GraphicsEngine::enqueuePaletteEvent(ResourcePointer record) {
	_palette->enqueueEvent(record);
}

// Palette events run before composition so the frame shows them. The 16-bit frame counter wraps
// past 65535.
void GraphicsEngine::nextFrame() {
	_palette->processEventQueue();
	_animator->updateScreen(_screen.data());
	_palette->update();
	updateMouseCursorPalette(false);
	present();
	_state.frameCounter++;
}

void GraphicsEngine::present() {
	_system->copyRectToScreen(_screen.data(), realScreenWidth() * _bytesPerPixel, 0, 0, realScreenWidth(),
	                          realScreenHeight());
	_system->updateScreen();
}

// Unlike nextFrame, no palette events are processed and the frame counter is not advanced.
int GraphicsEngine::displayBootLogoFrame(int state) {
	const int next = _animator->drawBootLogoFrame(_screen.data(), state);
	present();
	return next;
}

void GraphicsEngine::transitionCommand(int command) {
	_transition->doCommand(command);
}

void GraphicsEngine::setScrollStep(int selector, int16 value) {
	if (selector < 4)
		_transition->scroll_setDirectionAndSpeed(selector, value);
	else
		_transition->scroll_setSingleStep(selector & 3, value);
}

bool GraphicsEngine::transitionStateBusy() const {
	return _transition->output().busy;
}

bool GraphicsEngine::isVerbsTabActive() const {
	return _transition->output().tabShown;
}

// Bit 0x04 goes first, and it may itself call restoreDefaults; the remaining bits follow in the
// order written.
void GraphicsEngine::reset(int bits) {
	if (bits & 0x04)
		restoreDefaultsExt();
	if (bits & 0x02)
		restoreDefaults();
	if (bits & 0x01)
		_palette->clearEvents();
	if (bits & 0x10)
		_animator->clearAnimations(0);
	if (bits & 0x08)
		_animator->clearDrawCommands();
	if (bits & 0x20)
		_transition->clear();
}

// Variable 3, which busy(1) reports, is always set. Defaults are applied only while bit 1 of
// variable 1 is clear; that bit then stays set until script opcode 1 clears it.
void GraphicsEngine::restoreDefaults() {
	_state.setVar(3, 1);
	if (!_state.testFlag(1, 1)) {
		_state.setFlag(1, 1);
		_palette->clearEvents();
		_palette->setDefaults(0);
		_state.setVar(2, 1);
	}
}

// A non-zero variable 4 skips the basic defaults. Its bit 2 keeps variable 0 from being set, and
// it is zeroed at the end either way. Variable 5 asks once for the second set of palette defaults.
void GraphicsEngine::restoreDefaultsExt() {
	if (!_state.getVar(4))
		restoreDefaults();
	_palette->clearEvents();
	if (_state.getVar(5)) {
		_palette->setDefaults(1);
		_state.setVar(5, 0);
	}
	_animator->clearDrawCommands();
	_transition->doCommand(0xFC);
	_animator->clearAnimations(1);
	if (!(_state.getVar(4) & 2))
		_state.setVar(0, 1);
	_state.setVar(4, 0);
}

// Kind 0 is true while variable 0 or 8 is set, kind 1 while variable 3 is, and kind 2 while the
// low 7 bits of variable 4 or bit 1 of variable 1 are set. Any other kind is false.
bool GraphicsEngine::busy(int kind) const {
	switch (kind) {
	case 0:
		return _state.getVar(0) || _state.getVar(8);
	case 1:
		return _state.getVar(3);
	case 2:
		return (_state.getVar(4) & 0x7F) || _state.testFlag(1, 1);
	default:
		return false;
	}
}

void GraphicsEngine::setTextFont(const uint8 *font, uint32 fontSize, const uint8 *widths, uint32 widthsSize) {
	_text->setFont(font, fontSize);
	_text->setCharWidthTable(widths, widthsSize);
}

void GraphicsEngine::enqueueDrawCommands(ResourcePointer list) {
	_animator->enqueueDrawCommands(list);
}

void GraphicsEngine::initAnimations(ResourcePointer data, uint16 length, bool flag) {
	_animator->initAnimations(data, length, flag);
}

void GraphicsEngine::resetTextFields() {
	_animator->resetTextFields();
	_text->reset();
}

void GraphicsEngine::updateText() {
	if (_text->needsPrint())
		_text->draw();
}

void GraphicsEngine::updateAnimations() {
	_animator->updateAnimations();
}

void GraphicsEngine::setAnimParameter(uint8 obj, int param, int value) {
	_animator->setAnimParameter(obj, param, value);
}

int GraphicsEngine::getAnimParameter(uint8 obj, int param) const {
	return _animator->getAnimParameter(obj, param);
}

// The transition manager adds its block to the section when it is built.

uint8 GraphicsEngine::animSaveStatus(uint8 obj) const {
	// The status is 0 for an inactive object and 0xC0 for a special one. Otherwise it is 0x80 plus
	// the low two state flags, bits 2-3 of freeByte, the protected flag in bit 4 and a non-zero
	// catchUp as bit 5; bit 6 appears only in 0xC0.
	const AnimObject &a = _animator->object(obj);
	if (!a.active)
		return 0;
	if (a.controlFlags & AnimObject::kSpecial)
		return 0xC0;
	return (uint8)(0x80 | (a.stateFlags & 3) | (a.freeByte & 0x0C) | ((a.controlFlags & AnimObject::kProtected) << 4) |
	               (a.catchUp ? 0x20 : 0));
}

// The record layout is 1 + 4×2 + 2 + 2 + 1 + 4 + 1 + 5×2 = 29 bytes, which is kAnimRecordSize. In
// the first byte, bit 0 comes from bit 1 of parameter 24, bits 1-4 from parameter 2, and bit 5
// from a non-zero parameter 25.
void GraphicsEngine::writeAnimRecord(Common::WriteStream &out, uint8 obj) const {
	const Animator_SCD &an = *_animator;
	const int32 pal = an.getAnimParameter(obj, 7);
	const int32 free = an.getAnimParameter(obj, 12);
	out.writeByte((uint8)(((an.getAnimParameter(obj, 24) >> 1) & 1) | ((an.getAnimParameter(obj, 2) & 0x0F) << 1) |
	                      (an.getAnimParameter(obj, 25) ? 0x20 : 0)));
	for (int param : {3, 4, 5, 6})
		out.writeUint16BE((uint16)an.getAnimParameter(obj, param));
	// In the packed word, bits 12-15 hold bits 4-7 of parameter 12 and bit 11 holds bit 7 of
	// parameter 7. Bits 9-10 hold bits 0-1 of parameter 7, bits 2-7 hold parameter 9 and bits 0-1
	// hold bits 0-1 of parameter 12.
	out.writeUint16BE((uint16)(((free & 0xF0) << 8) | ((pal & 0x80) << 4) | ((pal & 3) << 9) |
	                           (an.getAnimParameter(obj, 9) & 0xFC) | (free & 3)));
	out.writeUint16BE((uint16)an.getAnimParameter(obj, 8));
	out.writeByte((uint8)an.getAnimParameter(obj, 10));
	out.writeUint32BE((uint32)an.getAnimParameter(obj, 11));
	out.writeByte((uint8)an.getAnimParameter(obj, 15));
	for (int param : {16, 17, 18, 22, 23})
		out.writeUint16BE((uint16)an.getAnimParameter(obj, param));
}

// This reverses writeAnimRecord at the same offsets. Bit 1 of parameter 24 is only ever set here,
// never cleared. Parameters 3-6, 17, 18, 22 and 23 are sign-extended from 16 bits; parameter 16 is
// not.
void GraphicsEngine::applyAnimRecord(uint8 obj, const byte *r) {
	Animator_SCD &an = *_animator;
	if (r[0] & 1)
		an.setAnimParameter(obj, 24, an.getAnimParameter(obj, 24) | 2);
	an.setAnimParameter(obj, 2, (r[0] >> 1) & 0x0F);
	an.setAnimParameter(obj, 25, (r[0] >> 5) & 1);
	const int16 x = (int16)READ_BE_UINT16(r + 1);
	const int16 y = (int16)READ_BE_UINT16(r + 3);
	const int16 speedX = (int16)READ_BE_UINT16(r + 5);
	const int16 speedY = (int16)READ_BE_UINT16(r + 7);
	const uint16 w = READ_BE_UINT16(r + 9);
	an.setAnimParameter(obj, 3, x);
	an.setAnimParameter(obj, 4, y);
	an.setAnimParameter(obj, 5, speedX);
	an.setAnimParameter(obj, 6, speedY);
	an.setAnimParameter(obj, 9, w & 0xFC);
	// Bits 2-3 of parameter 12 came back with the status byte; the word keeps the rest.
	const int32 free = an.getAnimParameter(obj, 12);
	an.setAnimParameter(obj, 12, ((w >> 8) & 0xF0) | (w & 3) | (free & 0x0C));
	// For example, w = 0x0A05 gives parameter 7 = 0x80 | 1 = 0x81, parameter 9 = 0x04, and
	// parameter 12 = 1 plus its old bits 2-3.
	an.setAnimParameter(obj, 7, ((w >> 4) & 0x80) | ((w & 0x7FF) >> 9));
	an.setAnimParameter(obj, 8, READ_BE_UINT16(r + 11));
	an.setAnimParameter(obj, 10, r[13]);
	an.setAnimParameter(obj, 11, (int32)READ_BE_UINT32(r + 14));
	an.setAnimParameter(obj, 15, r[18]);
	an.setAnimParameter(obj, 16, READ_BE_UINT16(r + 19));
	an.setAnimParameter(obj, 17, (int16)READ_BE_UINT16(r + 21));
	an.setAnimParameter(obj, 18, (int16)READ_BE_UINT16(r + 23));
	an.setAnimParameter(obj, 22, (int16)READ_BE_UINT16(r + 25));
	an.setAnimParameter(obj, 23, (int16)READ_BE_UINT16(r + 27));
}

// After the tag and status bytes, a temporary save stops. Records are written only for a location
// save that is not in-game, in object order and only for non-zero status. Their length word is at
// most 64 × 29 = 1856 bytes.
void GraphicsEngine::saveState(Common::WriteStream &out, uint16 flags) const {
	uint8 status[kAnimObjects];
	for (int i = 0; i < kAnimObjects; i++)
		status[i] = animSaveStatus((uint8)i);
	out.writeUint32BE(MKTAG('G', 'L', 'M', 'K'));
	out.write(status, sizeof(status));
	if (flags & kSaveFlagTempState)
		return;
	out.write(_state.vars, sizeof(_state.vars));
	_transition->saveState(out, flags);
	if ((flags & kSaveFlagInGame) || !(flags & kSaveFlagLocation))
		return;
	uint32 records = 0;
	for (uint8 st : status)
		records += st ? 1 : 0;
	out.writeUint16BE((uint16)(records * kAnimRecordSize));
	for (int i = 0; i < kAnimObjects; i++)
		if (status[i])
			writeAnimRecord(out, (uint8)i);
}

// A wrong tag returns false before the palette is blocked. With flags 0, animations and draw
// commands are cleared first.
bool GraphicsEngine::loadState(Common::SeekableReadStream &in, uint16 flags) {
	if (in.readUint32BE() != MKTAG('G', 'L', 'M', 'K'))
		return false;
	_palette->block();
	if (!flags)
		reset(0x18);
	in.read(_animSaveLoadData, sizeof(_animSaveLoadData));
	if (flags & kSaveFlagTempState)
		return !in.eos();
	_verbAreaType = 0;
	in.read(_state.vars, sizeof(_state.vars));
	if (!_transition->loadState(in, flags))
		return false;
	// The transition manager's post-load step runs only after a load that reached its state.
	_postLoad = true;
	if (flags & kSaveFlagInGame)
		return !in.eos();
	// Records left over from an earlier load are dropped even when this load brings none.
	_loadedAnimRecords.clear();
	if (flags & kSaveFlagLocation) {
		const uint32 length = in.readUint16BE();
		// The records' length must lie inside the section's stream.
		if (in.eos() || length > (uint64)(in.size() - in.pos()))
			return false;
		_loadedAnimRecords.resize(length);
		in.read(_loadedAnimRecords.data(), length);
	}
	return !in.eos() && !in.err();
}

void GraphicsEngine::postLoadProcess() {
	// The loop skips objects that are inactive now or saved as special. A saved status of 0
	// deactivates the object; otherwise the status bits are spread back over parameters 13, 12, 24
	// and 14.
	for (int i = 0; i < kAnimObjects; i++) {
		const uint8 st = _animSaveLoadData[i];
		const uint8 obj = (uint8)i;
		if (!_animator->getAnimParameter(obj, 0) || (st & 0x40))
			continue;
		if (!(st & 0x80)) {
			_animator->setAnimParameter(obj, 0, 0);
			continue;
		}
		_animator->setAnimParameter(obj, 13, (_animator->getAnimParameter(obj, 13) & ~3) | (st & 3));
		_animator->setAnimParameter(obj, 12, (_animator->getAnimParameter(obj, 12) & ~0x0C) | (st & 0x0C));
		_animator->setAnimParameter(obj, 24, (_animator->getAnimParameter(obj, 24) & ~1) | ((st >> 4) & 1));
		_animator->setAnimParameter(obj, 14, (st >> 5) & 1);
	}
	// The flag is cleared so the transition manager's post-load step runs once per load.
	if (_postLoad)
		_transition->postLoadProcess();
	_postLoad = false;
	// Records apply to objects with a status byte, each only while a whole record remains.
	size_t pos = 0;
	for (int i = 0; i < kAnimObjects && !_loadedAnimRecords.empty(); i++) {
		if (!_animSaveLoadData[i])
			continue;
		if (_loadedAnimRecords.size() - pos < kAnimRecordSize)
			break;
		// Records were written in the same object order, one per non-zero status, so the running
		// offset pairs each record with its object.
		applyAnimRecord((uint8)i, _loadedAnimRecords.data() + pos);
		pos += kAnimRecordSize;
	}
	_loadedAnimRecords.clear();
	_palette->postLoadProcess();
	_palette->unblock();
}

} // namespace Glimmark
