#include "gfx/graphics.h"

#include "common/stream.h"
#include "graphics/cursorman.h"
#include "common/textconsole.h"

#include "backend/system.h"
#include "gamestate.h"
#include "gfx/palette.h"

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
const int8 kPulseStep = 3;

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

uint8 GraphicsEngine::GfxState::getVar(uint8 var) const {
	assert(var < ARRAYSIZE(vars));
	return vars[var];
}

void GraphicsEngine::GfxState::setVar(uint8 var, uint8 value) {
	assert(var < ARRAYSIZE(vars));
	vars[var] = value;
}

GraphicsEngine::GraphicsEngine(const Graphics::PixelFormat *pxf, OSystem *system, Common::Platform platform,
                               const VMInfo &vmInfo, SoundEngine *, bool)
	: _state(vmInfo), _system(system), _bytesPerPixel(pxf ? pxf->bytesPerPixel : 1) {
	assert(system);
	_palette = Palette::create(pxf, system->getPaletteManager(), platform, _state);
	assert(_palette);
	_screen.assign((size_t)realScreenWidth() * realScreenHeight() * _bytesPerPixel, 0);
	createMouseCursors(platform == Common::kPlatformSegaCD);
}

void GraphicsEngine::createMouseCursors(bool lightGunSight) {
	_cursors[0] = makeCursor(kCrossCursor, 19);
	if (lightGunSight)
		_cursors[1] = makeCursor(kSightCursor, 27);
}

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
	if (_cursorType == 0xFF)
		CursorMan.showMouse(true);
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

GraphicsEngine::~GraphicsEngine() {
	delete _palette;
}

void GraphicsEngine::enqueuePaletteEvent(ResourcePointer record) {
	_palette->enqueueEvent(record);
}

void GraphicsEngine::nextFrame() {
	_palette->processEventQueue();
	// The plane-clear handshake: a request (1) is taken this frame (2) and done the next (0).
	const uint8 clear = _state.getVar(0);
	_state.setVar(0, clear == 1 ? 2 : 0);
	_palette->update();
	updateMouseCursorPalette(false);
	_system->copyRectToScreen(_screen.data(), realScreenWidth() * _bytesPerPixel, 0, 0, realScreenWidth(),
	                          realScreenHeight());
	_system->updateScreen();
	_state.frameCounter++;
}

int GraphicsEngine::displayBootLogoFrame(int) {
	return -1;
}

void GraphicsEngine::reset(int bits) {
	if (bits & 0x04)
		restoreDefaultsExt();
	if (bits & 0x02)
		restoreDefaults();
	if (bits & 0x01)
		_palette->clearEvents();
}

void GraphicsEngine::restoreDefaults() {
	_state.setVar(3, 1);
	if (!_state.testFlag(1, 1)) {
		_state.setFlag(1, 1);
		_palette->clearEvents();
		_palette->setDefaults(0);
		_state.setVar(2, 1);
	}
}

void GraphicsEngine::restoreDefaultsExt() {
	if (!_state.getVar(4))
		restoreDefaults();
	_palette->clearEvents();
	if (_state.getVar(5)) {
		_palette->setDefaults(1);
		_state.setVar(5, 0);
	}
	if (!(_state.getVar(4) & 2))
		_state.setVar(0, 1);
	_state.setVar(4, 0);
}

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

void GraphicsEngine::setTextFont(const uint8 *, uint32, const uint8 *, uint32) {}

void GraphicsEngine::setAnimParameter(uint8 obj, int, int) {
	assert(obj < 64);
}

int GraphicsEngine::getAnimParameter(uint8 obj, int) const {
	assert(obj < 64);
	return 0;
}

// The animation objects and the transition manager add their parts of the
// section as they are built: until then every object is saved inactive.

void GraphicsEngine::saveState(Common::WriteStream &out, uint16 flags) const {
	out.writeUint32BE(MKTAG('G', 'L', 'M', 'K'));
	out.write(_animSaveLoadData, sizeof(_animSaveLoadData));
	if (flags & kSaveFlagTempState)
		return;
	out.write(_state.vars, sizeof(_state.vars));
	if ((flags & kSaveFlagInGame) || !(flags & kSaveFlagLocation))
		return;
	uint32 records = 0;
	for (uint8 status : _animSaveLoadData)
		records += status ? 1 : 0;
	out.writeUint16BE((uint16)(records * kAnimRecordSize));
}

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
	_postLoad = true;
	if (flags & kSaveFlagInGame)
		return !in.eos();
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
	_postLoad = false;
	// Records apply to objects with a status byte, each only while a whole record remains.
	_loadedAnimRecords.clear();
	_palette->postLoadProcess();
	_palette->unblock();
}

} // namespace Glimmark
