#include "gfx/graphics.h"

#include "common/stream.h"
#include "common/textconsole.h"

#include "backend/system.h"
#include "gamestate.h"
#include "gfx/palette.h"

namespace Glimmark {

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
