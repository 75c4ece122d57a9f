/*
 * Runs the 64 animation objects and builds each console frame through a SegaRenderer.
 * updateAnimations steps every object's script of 4-byte instructions (runScript, runOpcode), then
 * moves objects by their effective speeds. updateScreen calls composeFrame, which applies pending
 * VRAM clears and plane changes, streams the graphics list into VRAM, runs the queued draw-command
 * slots, writes the sprite table and applies transition scrolling, then renders. State variables
 * in _state are the handshake with game logic, and _workBuffer is shared by graphics decoding,
 * draw-command banks, text name rows and the save dialog. Group operations walk the parent and
 * child links that linkAnimations builds.
 */
#include "gfx/animator_scd.h"

#include "common/endian.h"
#include "common/textconsole.h"
#include "graphics/sega_renderer.h"

#include "gamestate.h"
#include "gfx/console.h"
#include "gfx/palette.h"
#include "gfx/transition_scd.h"
#include "gfx/snow_flakes.h"
#include "resources/util.h"
#include "sound/sound.h"

#include <algorithm>
#include <cstring>

namespace Glimmark {

namespace {

// Each script instruction is four bytes: the opcode or frame number, then operands d0, d1 and d2.
const uint32 kInstructionSize = 4;
// An object whose script has not started holds this; adding a step of 1 wraps the uint16 to 0, so
// its first run executes instruction 0.
const uint16 kNoInstruction = 0xFFFF;
/** More instructions in one run than any script shows frames after: the script loops without end. */
const uint32 kMaxInstructionsPerRun = 0x1000;

/** 16.16 values wrap as the console's registers do. */
int32 wrapAdd(int32 a, int32 b) {
	// Adding as unsigned avoids signed overflow; 0x7FFF0000 plus 0x00010000 gives 0x80000000,
	// which is -32768.0.
	return (int32)((uint32)a + (uint32)b);
}

/** The big-endian word of operands d1 and d2. */
uint16 operandWord(const ResourcePointer &ins) {
	// Bytes 2 and 3 of the instruction; 0x01 and 0x2C give 300.
	return (uint16)(ins[2] << 8 | ins[3]);
}

/** Fades of the tile-0 colour: build-up to colour 7 and dissolve back to 0. */
const uint8 kFadeOutList[] = {0x25, 0x00, 0xFF, 0xFF};
const uint8 kFadeInList[] = {0xA4, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x20, 0xFF, 0xFF};

} // namespace

// Resets every field to its default but keeps the object's number, which is set once in the
// constructor and used by group operations and warnings.
void AnimObject::clear() {
	const uint8 keep = number;
	*this = AnimObject();
	number = keep;
}

Animator_SCD::Animator_SCD(const Graphics::PixelFormat *pxf, GraphicsEngine::GfxState &state, Palette *palette,
                           SoundEngine *sound, bool aspectRatioCorrection)
	: _state(state), _palette(palette), _sound(sound), _workBuffer(kWorkBufferSize, 0) {
	assert(pxf);
	_sr = std::make_unique<Graphics::SegaRenderer>(pxf);
	_sr->setResolution(GraphicsEngine::kScreenWidth, GraphicsEngine::kScreenHeight);
	if (aspectRatioCorrection)
		_sr->setAspectRatioCorrection(4.0 / 3.0, 2.145);
	_sr->getRealResolution(_realWidth, _realHeight);
	_sr->setupWindowPlane(0, 0, 0, 0);
	// The renderer keeps the address of the member handler; the renderer is owned here, so the
	// handler outlives it.
	_sr->hINT_setHandler(&_hINTHandler);
	// Run once here so the renderer has plane, sprite and scroll tables before the first frame.
	reconfigPlanes();
	for (int i = 0; i < kObjects; i++)
		_objects[i].number = (uint8)i;
}

Animator_SCD::~Animator_SCD() = default;

// Raises an error for numbers of 64 and above; `what` names the caller in the message.
AnimObject &Animator_SCD::checkedObject(uint8 obj, const char *what) {
	if (obj >= kObjects)
		error("%s(): Invalid object %d", what, obj);
	return _objects[obj];
}

// Draw commands

bool Animator_SCD::enqueueDrawCommands(ResourcePointer &list) {
	for (DrawCommandSlot &slot : _drawCommands) {
		if (slot.command)
			continue;
		// Command byte: the low nibble is the type, bits 4 and 5 the bank, bit 6 lets the next
		// slot run in the same frame, and bit 7 skips decoding the record source.
		slot.command = list[0];
		slot.step = 0;
		slot.list = list;
		// Records start two bytes after the header; the caller's pointer is also moved past the
		// header.
		slot.position = 2;
		list += 2;
		return true;
	}
	return false;
}

void Animator_SCD::clearDrawCommands() {
	for (DrawCommandSlot &slot : _drawCommands)
		slot = DrawCommandSlot();
}

// Counts slots whose command byte is nonzero, which are the ones executeDrawCommands still runs.
int Animator_SCD::busyDrawCommandSlots() const {
	int busy = 0;
	for (const DrawCommandSlot &slot : _drawCommands)
		busy += slot.command ? 1 : 0;
	return busy;
}

void Animator_SCD::enqueueFixedList(const uint8 *list, uint32 size) {
	ResourcePointer ptr(list, size, 0, 0, false);
	enqueueDrawCommands(ptr);
}

// Planes and frames

namespace {

struct PlaneLayout {
	int width, height;
	uint16 plane0, plane1, plane2, sprites, hScroll;
};
// Indexed by _layout: layout 0 has 512×512 planes with its other tables below 0xC000, layouts 1
// and 2 have smaller planes with the other tables from 0xF000.
const PlaneLayout kLayouts[3] = {
    {512, 512, 0xE000, 0xC000, 0xB000, 0xBE00, 0xB800},
    {256, 512, 0xE000, 0xC000, 0xF000, 0xFE00, 0xF800},
    {512, 256, 0xE000, 0xC000, 0xF000, 0xFE00, 0xF800},
};

// For dissolve step s, r = s & 7 picks a pixel row of four bytes and k = (5 × (s >> 3) + r) & 7
// picks a byte and the nibble kept. Because 5 is odd, k covers 0 to 7 for each row over steps 0 to
// 63, and the eight (byte, nibble) pairs are distinct, so every pixel of a tile is reached once.
const uint8 kDissolveByte[8] = {2, 3, 1, 3, 0, 2, 0, 1};
const uint8 kDissolveKeep[8] = {0xF0, 0x0F, 0xF0, 0xF0, 0xF0, 0x0F, 0x0F, 0x0F};

} // namespace

// Only 8-bit modes are accepted. The mode takes effect at the next composeFrame: 0xFF selects
// layout 1 and any other nonzero value selects layout 2.
void Animator_SCD::setPlaneMode(uint16 mode) {
	if (mode >> 8)
		error("setPlaneMode(): Invalid mode %d", mode);
	_planeMode = (uint8)mode;
}

// The list is read by loadGraphicsData while state variable 8 is set; the second parameter is
// unused.
void Animator_SCD::initData(ResourcePointer &list, uint8) {
	_gfxList = list;
}

void Animator_SCD::reconfigPlanes() {
	// A mode of 0 keeps the current layout. Layout 0, and any change of mode, wipe all 64 KB of
	// VRAM and reset scroll modes and the raster interrupt.
	bool fullReset = _layout == 0;
	if (_planeMode == 0xFF) {
		_layout = 1;
		fullReset = true;
	} else if (_planeMode) {
		_layout = 2;
		fullReset = true;
	}
	if (fullReset) {
		_sr->memsetVRAM(0, 0, 0x10000);
		_sr->setVScrollMode(0);
		_sr->setHScrollMode(0);
		_sr->hINT_enable(false);
	}
	const PlaneLayout &l = kLayouts[_layout];
	_sr->setupPlaneAB(l.width, l.height);
	_sr->setPlaneTableLocation(0, l.plane0);
	_sr->setPlaneTableLocation(1, l.plane1);
	_sr->setPlaneTableLocation(2, l.plane2);
	_sr->setSpriteTableLocation(l.sprites);
	_sr->setHScrollTableLocation(l.hScroll);
	// The plane name tables and horizontal scroll table are cleared, then tile data below the
	// first table: 0xB000 in layout 0, where plane 2 starts, otherwise 0xC000.
	_sr->memsetVRAM(l.plane0, 0, 0x1000);
	_sr->memsetVRAM(l.plane1, 0, 0x1000);
	_sr->memsetVRAM(l.hScroll, 0, 0x200);
	_sr->memsetVRAM(0, 0, _layout == 0 ? 0xB000 : 0xC000);
	// Consuming the mode stops composeFrame from reconfiguring again on every frame.
	_planeMode = 0;
}

void Animator_SCD::composeFrame() {
	// A one-shot switch for plane 1's table: 0xFF points it at 0xE000, any other nonzero value
	// points it at 0xC000.
	if (const uint8 table = _state.getVar(9)) {
		_sr->setPlaneTableLocation(1, table == 0xFF ? 0xE000 : 0xC000);
		_state.setVar(9, 0);
	}
	// Bit 0 clears plane 0's names, bit 1 plane 1's, bit 2 the tiles below the solid tile at
	// 0x1FE0; requests made during this frame apply on the next one.
	if (_clearRequests & 1)
		_sr->memsetVRAM(0xE000, 0, 0x1000);
	if (_clearRequests & 2)
		_sr->memsetVRAM(0xC000, 0, 0x1000);
	if (_clearRequests & 4)
		_sr->memsetVRAM(0, 0, 0x1FE0);
	_clearRequests = 0;
	if (_planeMode)
		reconfigPlanes();
	// Draw commands wait while the graphics list streams, so loading comes first; sprites are
	// built after any tile uploads of the frame.
	loadGraphicsData();
	executeDrawCommands();
	drawAnimSprites();
	updateScrollState();
	// The palette's portrait split needs the raster interrupt.
	const uint8 split = _state.getVar(11);
	const bool transitionRaster = _transition && _transition->output().rasterEnable;
	// Split values 0 and 0xFF mean no split; a transition that drives the raster interrupt itself
	// keeps control of it.
	if (!transitionRaster && split != 0 && split != 0xFF) {
		_sr->hINT_setCounter(0);
		_sr->hINT_enable(true);
	}
}

void Animator_SCD::updateScreen(uint8 *dest) {
	composeFrame();
	// The 64 palette colours are handed over at render time, so palette changes made during the
	// frame show in this frame.
	if (_palette)
		_sr->setRenderColorTable(_palette->colorBuffer(), 0, 64);
	_sr->render(dest, -1, -1, -1, -1);
}

void Animator_SCD::hINTCallback(Graphics::SegaRenderer *sr) {
	if (_palette)
		_palette->hINTCallback(sr);
	if (_transition)
		_transition->hINTCallback(sr);
}

// Acts only on frames where the transition produced new output; scroll values are masked to 10
// bits.
void Animator_SCD::updateScrollState() {
	if (!_transition || !_transition->nextFrame())
		return;
	const TransitionManager::Output &t = _transition->output();
	if (t.rasterSettings) {
		_sr->hINT_enable(t.rasterEnable);
		_sr->hINT_setCounter(t.rasterCounter);
		if (!t.rasterEnable)
			_sr->enableDisplay(true);
	}
	auto word = [](int16 v) { return rendererWord((uint16)(v & 0x3FF)); };
	_sr->writeUint16VSRAM(0, word(t.vScrollA));
	_sr->writeUint16VSRAM(2, word(t.vScrollB));
	if (t.lineScrollMode) {
		_sr->setHScrollMode(2);
		// Line scroll writes one word every four bytes, for at most 216 lines.
		for (uint16 i = 0; i < t.lineScrollCount && i < 216; i++)
			_sr->writeUint16VRAM(0xF822 + 4 * i, word(t.lineScroll[i]));
	} else {
		_sr->setHScrollMode(0);
		// Uses the same scroll table address as kLayouts for the current layout.
		const uint16 table = _layout == 0 ? 0xB800 : 0xF800;
		_sr->writeUint16VRAM(table, word(t.hScrollA));
		_sr->writeUint16VRAM(table + 2, word(t.hScrollB));
	}
}

void Animator_SCD::loadGraphicsData() {
	// Variable 0 is a two-frame handshake: 1 becomes 2 and requests the plane-name clears, and any
	// other nonzero value returns to 0; no data loads during either frame.
	const uint8 clear = _state.getVar(0);
	if (clear == 1) {
		_state.setVar(0, 2);
		_clearRequests |= 3;
		return;
	}
	if (clear) {
		_state.setVar(0, 0);
		return;
	}
	if (!_state.getVar(8))
		return;
	if (_loadDelay) {
		_loadDelay--;
		return;
	}
	// Entries are 8 bytes: a 24-bit source offset, a frame wait and a VRAM address. An empty list
	// or a 0xFFFF word ends streaming by clearing variable 8, which frees draw commands and opcode
	// 0xA2.
	if (!_gfxList.size() || _gfxList.readUINT16() == 0xFFFF) {
		_state.setVar(8, 0);
		return;
	}
	const uint32 source = _gfxList.readIncrUINT32() & 0xFFFFFF;
	const uint16 wait = _gfxList.readIncrUINT16();
	const uint16 vram = _gfxList.readIncrUINT16();
	const ResourcePointer src = _gfxList.makePtr(source);
	const uint16 size = src.readUINT16();
	// The source starts with its decoded size word, which is not part of the packed data.
	const uint32 available = src.size() - src.pos() - 2;
	// Decoding must produce exactly the stated size, or the engine stops with an error.
	if (Util::decodeSCDData(src() + 2, available, _workBuffer.data(), kWorkBufferSize) != size)
		error("%s(): Decode size mismatch", "loadDataFromGfxScript");
	_sr->loadToVRAM(_workBuffer.data(), size, vram);
	// The next entry loads only after this many further frames.
	_loadDelay = wait;
}

// Checks that bank plus a signed offset, for `length` bytes, lies inside the work buffer; bank
// 0x4000 with offset -0x100 starts at 0x3F00. int64 keeps the sum from wrapping.
uint8 *Animator_SCD::bankRange(uint32 bank, int32 offset, uint32 length) {
	const int64 start = (int64)bank + offset;
	if (start < 0 || start + length > kWorkBufferSize)
		error("%s(): Unhandeled condition", "executeDrawCommands");
	return _workBuffer.data() + start;
}

void Animator_SCD::decodeRecordSource(const ResourcePointer &rec, uint8 *bank, uint32 bankSpace) {
	// Record layout: a 32-bit source offset, the VRAM address at +4, a signed bank offset at +6
	// and a length at +8.
	const ResourcePointer src = rec.makePtr(rec.readUINT32());
	const uint16 size = src.readUINT16();
	const uint32 available = src.size() - src.pos();
	// A nonzero size word means packed data, decoded into the bank; a zero size means a raw copy,
	// which needs a nonzero length, offset 0 and room in both the source and the bank.
	if (size) {
		if (Util::decodeSCDData(src() + 2, available - 2, bank, bankSpace) != size)
			error("%s(): Decode size mismatch", "executeDrawCommands");
		return;
	}
	const uint16 length = (rec + 8).readUINT16();
	if (!length || (rec + 6).readSINT16() || length > available || length > bankSpace)
		error("%s(): Unhandeled condition", "executeDrawCommands");
	memcpy(bank, src(), length);
}

void Animator_SCD::executeDrawCommands() {
	// Nothing runs while the graphics list is streaming.
	if (_state.getVar(8))
		return;
	for (DrawCommandSlot &slot : _drawCommands) {
		// A command without bit 6 stops the scan after it runs. With slots 0x41, 0x01 and 0x02,
		// the first two run this frame and the third waits.
		if (slot.command && !executeDrawCommand(slot))
			break;
	}
}

bool Animator_SCD::executeDrawCommand(DrawCommandSlot &slot) {
	const uint8 c = slot.command;
	// Bits 4 and 5 pick one of four 8 KB banks: 0x10 gives 0x2000, 0x30 gives 0x6000.
	const uint32 bank = (c & 0x30) * 0x200;
	uint8 *bankStart = _workBuffer.data() + bank;
	const uint32 bankSpace = kWorkBufferSize - bank;
	ResourcePointer rec = slot.list + (int)slot.position;
	const uint8 type = c & 0x0F;
	// Types 3 and 4 set bit 7 on their first run. Type 4 then keeps dissolving the same decoded
	// bank on later frames instead of decoding it again.
	if ((type <= 1 || type == 3 || type == 4) && !(c & 0x80))
		decodeRecordSource(rec, bankStart, bankSpace);
	auto upload = [&](uint16 vram, int16 offset, uint16 length) {
		_sr->loadToVRAM(bankRange(bank, offset, length), length, vram);
	};
	switch (type) {
	// One 10-byte record per frame; the slot frees itself when the next record starts with 0xFFFF.
	case 0:
	case 1:
		upload((rec + 4).readUINT16(), (rec + 6).readSINT16(), (rec + 8).readUINT16());
		slot.position += 10;
		if ((rec + 10).readUINT16() == 0xFFFF)
			slot = DrawCommandSlot();
		break;
	// All records in one frame, each a raw copy from its source into the bank and then to VRAM,
	// with no decoding.
	case 2:
		for (; rec.readUINT16() != 0xFFFF; rec += 10) {
			const ResourcePointer src = rec.makePtr(rec.readUINT32());
			const uint16 length = (rec + 8).readUINT16();
			uint8 *dst = bankRange(bank, (rec + 6).readSINT16(), length);
			if (length > src.size() - src.pos())
				error("%s(): Unhandeled condition", "executeDrawCommands");
			memcpy(dst, src(), length);
			_sr->loadToVRAM(dst, length, (rec + 4).readUINT16());
		}
		slot = DrawCommandSlot();
		break;
	// The first record decodes the bank; the 6-byte entries that follow (VRAM, offset, length)
	// upload further pieces of the same bank.
	case 3:
		slot.command |= 0x80;
		upload((rec + 4).readUINT16(), (rec + 6).readSINT16(), (rec + 8).readUINT16());
		for (rec += 10; rec.readUINT16() != 0xFFFF; rec += 6)
			upload(rec.readUINT16(), (rec + 2).readSINT16(), (rec + 4).readUINT16());
		slot = DrawCommandSlot();
		break;
	case 4:
	// One dissolve step per frame for 65 frames. Type 4 clears one pixel per step in each 32-byte
	// tile of a rectangle; type 5 builds tile 0 at the bank start, setting one pixel per step to
	// colour 7.
	case 5: {
		slot.command |= type == 4 ? 0x80 : 0;
		const uint8 s = slot.step;
		const int r = s & 7;
		const int k = ((s >> 3) * 5 + r) & 7;
		const int index = kDissolveByte[k] + 4 * r;
		if (type == 4) {
			const uint16 length = (rec + 8).readUINT16();
			uint8 *rect = bankRange(bank, (rec + 6).readSINT16(), length);
			for (uint32 tile = 0; tile < length / 32u; tile++)
				rect[tile * 32 + index] &= kDissolveKeep[k];
			_sr->loadToVRAM(rect, length, (rec + 4).readUINT16());
		} else {
			if (!s)
				memset(bankStart, 0, 32);
			bankStart[index] |= (uint8)(~kDissolveKeep[k] & 0x77);
			_sr->loadToVRAM(bankStart, 32, 0);
		}
		if (++slot.step > 64)
			slot = DrawCommandSlot();
		break;
	}
	default:
		error("%s(): Invalid instruction", "executeDrawCommands");
	}
	// Bit 6 tells the caller whether the next slot may run this frame.
	return c & 0x40;
}

void Animator_SCD::drawAnimSprites() {
	// The first entry is zeroed, so an empty list still uploads one blank sprite.
	memset(_spriteBuffer, 0, 8);
	uint32 out = 0;
	uint16 link = 1;
	for (int i = 0; i < kObjects; i++) {
		const AnimObject &a = _objects[i];
		// blinkMask 0xFFFF hides the object, and other masks show it only on frames where mask AND
		// frameCounter is zero; mask 1 shows it on even frames.
		if (a.active && a.hasFrame && !(a.stateFlags & AnimObject::kHidden) && a.blinkMask != 0xFFFF &&
		    !(a.blinkMask & _state.frameCounter))
			generateSpriteData(a, out, link);
		// Snowflakes enter the table after objects 0 to 31 and before 32 to 63.
		if (i == 31) {
			SpriteListCursor cursor{_spriteBuffer, sizeof(_spriteBuffer), out, link};
			generateSnowFlakesSpriteData(cursor, _state.getVar(12), _state.frameCounter);
			out = cursor.pos;
			link = (uint16)cursor.link;
		}
	}
	if (out)
		_spriteBuffer[out - 5] = 0;
	_sr->loadToVRAM(_spriteBuffer, (uint16)std::max<uint32>(out, 8), 0xFE00);
}

void Animator_SCD::generateSpriteData(const AnimObject &a, uint32 &out, uint16 &link) {
	// Frame data is a count word n followed by n + 1 pieces of four words: y, size, attributes, x.
	ResourcePointer piece = a.frame;
	const uint16 n = piece.readIncrUINT16();
	// The integer part of the 16.16 position plus the sprite table's 128-pixel offset.
	int16 baseX = (int16)(wrapAdd(a.x, 128 << 16) >> 16);
	int16 baseY = (int16)(wrapAdd(a.y, 128 << 16) >> 16);
	if (_transition) {
		// Objects that belong to a plane move with its scroll layers.
		const int16 *layer = _transition->output().layerPosition;
		for (int plane = 0; plane < 2; plane++) {
			// drawFlags bits 2 and 3 tie the object to the scroll layers of planes 0 and 1.
			if (!(a.drawFlags & (4 << plane)))
				continue;
			baseX = (int16)(baseX + layer[2 * plane]);
			baseY = (int16)(baseY + layer[2 * plane + 1]);
		}
	}
	// tileAttribute bit 2 becomes the priority bit, and bits 3 to 7 add 0 to 31 to each piece's
	// tile index.
	const uint16 tileBits = (uint16)(((a.tileAttribute & 4) ? 0x8000 : 0) | ((a.tileAttribute & 0xF8) >> 3));
	// drawFlags bits 0 and 1 move to the flip bits and are XORed, so they toggle each piece's own
	// flips.
	const uint16 flipBits = (uint16)((a.drawFlags & 3) << 11);
	// Links start at 1, so the whole table holds at most 64 sprites.
	for (uint32 i = 0; i <= n && link <= kObjects; i++) {
		int16 y = piece.readIncrSINT16();
		const uint16 size = piece.readIncrUINT16();
		uint16 attr = piece.readIncrUINT16();
		int16 x = piece.readIncrSINT16();
		// Mirrors a piece's offset: size bits 8 and 9 are its height in tiles minus one. y = -16
		// with h = 1 gives -8 + 16 - 8 = 0.
		if (a.drawFlags & 2)
			y = (int16)(-8 - y - 8 * ((size >> 8) & 3));
		if (a.drawFlags & 1)
			x = (int16)(-8 - x - 8 * ((size >> 10) & 3));
		attr = (uint16)((attr | tileBits) ^ flipBits);
		// Palette bit 7 replaces the pieces' palette line with its low two bits.
		if (a.palette & 0x80)
			attr = (uint16)((attr & ~0x6000) | ((a.palette & 3) << 13));
		const uint16 entry[4] = {(uint16)(baseY + y), (uint16)(size + link), attr, (uint16)(baseX + x)};
		for (int w = 0; w < 4; w++)
			WRITE_BE_UINT16(_spriteBuffer + out + 2 * w, entry[w]);
		out += 8;
		link++;
	}
}

void Animator_SCD::resetTextFields() {
	// Builds 256 name entries at 0xEC80 for tiles 0 to 254, with entry 255 pointing at tile 0. It
	// then clears the text tiles on the next frame and uploads a tile of colour 7 at 0x1FE0.
	uint8 *names = _workBuffer.data() + 0x5000;
	for (int i = 0; i < 256; i++)
		WRITE_BE_UINT16(names + 2 * i, (uint16)(0x8000 + (i < 255 ? i : 0)));
	_sr->loadToVRAM(names, 0x200, 0xEC80);
	_clearRequests |= 4;
	memset(getTextRenderBuffer(), 0, 0x1FE0);
	memset(_workBuffer.data() + 0x7FE0, 0x77, 32);
	_sr->loadToVRAM(_workBuffer.data() + 0x7FE0, 32, 0x1FE0);
}

void Animator_SCD::updateSaveLoadDialog(const SaveInfo &info) {
	// Name rows of 32 entries (64 bytes) at the start of the work buffer; each character is a tile
	// above the next tile.
	uint8 *names = _workBuffer.data();
	auto put = [names](int row, int column, uint16 top) {
		WRITE_BE_UINT16(names + 64 * row + 2 * column, top);
		WRITE_BE_UINT16(names + 64 * (row + 1) + 2 * column, (uint16)(top + 1));
	};
	// Digit d is the tile pair 0x4580 + 2d over 0x4581 + 2d; a leading zero keeps what is there.
	auto digits = [&put](int row, int column, uint8 bcd) {
		if (bcd >> 4)
			put(row, column, (uint16)(0x4580 + 2 * (bcd >> 4)));
		put(row, column + 1, (uint16)(0x4580 + 2 * (bcd & 0x0F)));
	};
	for (int k = 0; k < 4; k++) {
		// Slot k uses rows 9 + 4k and 10 + 4k. An empty slot gets five fixed tile pairs at columns
		// 11 to 15.
		const int row = 9 + 4 * k;
		const SaveSlotInfo &slot = info.slots[k];
		if (!(info.usedSlots & (1 << k))) {
			for (int c = 0; c < 5; c++) {
				WRITE_BE_UINT16(names + 64 * row + 2 * (11 + c), (uint16)(0x459C + c));
				WRITE_BE_UINT16(names + 64 * (row + 1) + 2 * (11 + c), (uint16)(0x45A1 + c));
			}
			continue;
		}
		// Play time 0x0130 leaves column 11 as it is, puts digit 1 at column 12, a separator at
		// 13, then 3 and 0 at 14 and 15.
		digits(row, 11, (uint8)(slot.playTime >> 8));
		put(row, 13, 0x4594);
		put(row, 14, (uint16)(0x4580 + 2 * ((slot.playTime >> 4) & 0x0F)));
		put(row, 15, (uint16)(0x4580 + 2 * (slot.playTime & 0x0F)));
		put(row - 2, 23, (uint16)(0x4596 + slot.progress));
		digits(row, 22, (uint8)slot.saveCount);
	}
}

void Animator_SCD::clearTextInputLine() {
	// Clears 800 bytes of the work buffer at 0x6C00.
	memset(_workBuffer.data() + 0x6C00, 0, 800);
}

// Text buffer

void Animator_SCD::renderTextBuffer(uint16 first, uint8 count) {
	// Only the buffer's eight tile rows exist; rows past them are not uploaded.
	const uint32 row = first & 0x3F;
	// Each tile row is 1024 bytes. For first 6 and count 4, only rows 6 and 7 exist, so 2048 bytes
	// upload from VRAM address 6144.
	const uint32 rows = count & 0x3F;
	const uint32 bufferRows = Animator::kTextBufferSize / 1024;
	if (row >= bufferRows)
		return;
	const uint32 length = std::min(rows, bufferRows - row) * 1024;
	if (length)
		_sr->loadToVRAM(getTextRenderBuffer() + row * 1024, (uint16)length, (uint16)(row * 1024));
}

// Objects

void Animator_SCD::setFrame(AnimObject &a, uint8 frame) {
	// frameTable is an offset into the object's block, and the frame number indexes that table.
	a.frame = a.block.makePtr(a.frameTable).getDataFromTable(frame);
	a.hasFrame = true;
}

ResourcePointer Animator_SCD::instructionAt(const AnimObject &a, uint16 index) const {
	ResourcePointer ins = a.script + (int)(index * kInstructionSize);
	// The whole instruction must lie in the script's image.
	(void)ins[kInstructionSize - 1];
	return ins;
}

void Animator_SCD::initAnimations(ResourcePointer &data, uint16 length, bool) {
	ResourcePointer in = data;
	// Each 12-byte record holds an object number, state flags, integer x and y, a 32-bit
	// frame-table offset and a script offset counted from the record's end. The caller's pointer
	// is not advanced.
	const uint32 end = data.pos() + length;
	while (in.pos() < end) {
		const uint8 number = in[0];
		if (number >= kObjects)
			error("initAnimations(): Invalid object %d", number);
		AnimObject &a = _objects[number];
		a.clear();
		a.active = 1;
		a.block = data;
		a.stateFlags = in[1];
		a.x = (int32)((uint32)(int32)(int16)(in[2] << 8 | in[3]) << 16);
		a.y = (int32)((uint32)(int32)(int16)(in[4] << 8 | in[5]) << 16);
		a.frameTable = (uint32)in[6] << 24 | (uint32)in[7] << 16 | (uint32)in[8] << 8 | in[9];
		const int16 offset = (int16)(in[10] << 8 | in[11]);
		a.script = in + (12 + offset);
		// The script has not started; the first run begins at instruction 0.
		a.instruction = kNoInstruction;
		ResourcePointer ins = instructionAt(a, 0);
		uint8 cmd = ins[0];
		// A palette instruction (0xA1 or 0xA7) first gives the palette from d0, and a frame number
		// after it is shown at once.
		if (cmd == 0xA1 || cmd == 0xA7) {
			a.palette = ins[1];
			cmd = instructionAt(a, 1)[0];
			if (cmd == 0xA1 || cmd == 0xA7)
				error("initAnimations(): Two palette instructions in a row");
		}
		if (cmd < 0x80)
			setFrame(a, cmd);
		in += 12;
	}
}

void Animator_SCD::linkAnimations(ResourcePointer &data, uint16 length) {
	// Pairs of parent and child; an odd last byte is ignored. Each child is put in front of its
	// parent's list, so the last child linked is visited first.
	for (uint16 i = 0; i + 1 < length; i += 2) {
		const uint8 p = data[i];
		const uint8 c = data[i + 1];
		if (p >= kObjects || c >= kObjects)
			error("linkAnimations(): Invalid link %d -> %d", p, c);
		_objects[c].parent = p;
		_objects[c].nextSibling = _objects[p].firstChild;
		_objects[p].firstChild = c;
	}
}

void Animator_SCD::clearAnimations(int keepProtected) {
	for (int i = 0; i < kObjects; i++) {
		AnimObject &a = _objects[i];
		// With keepProtected zero every object is cleared; otherwise only active, unprotected
		// objects other than object 0 are cleared.
		if (!keepProtected || (i && a.active && !(a.controlFlags & AnimObject::kProtected)))
			a.clear();
	}
}

void Animator_SCD::updateAnimations() {
	for (AnimObject &a : _objects) {
		// With catchUp set, the script runs once per late frame plus once: lateFrames 2 gives
		// three runs. Without it the script runs once.
		int16 n = (int16)_state.vmInfo.lateFrames;
		for (;;) {
			if (!a.active)
				break;
			if (a.stateFlags & AnimObject::kAudioWait) {
				// The object waits here until audio time reaches its sync target.
				if (_state.vmInfo.cdaTime < a.syncTarget)
					break;
				a.stateFlags &= ~AnimObject::kAudioWait;
			}
			if (a.stateFlags & AnimObject::kPaused)
				break;
			runScript(a);
			n = (int16)(n - 1);
			if (n < 0 || !a.catchUp)
				break;
		}
	}
	// Movement happens once per frame however many catch-up runs took place, and uses effective
	// speed, which includes the parent's.
	for (AnimObject &a : _objects) {
		if (!a.active)
			continue;
		const uint8 first = instructionAt(a, a.instruction == kNoInstruction ? 0 : a.instruction)[0];
		if (first < 0x80)
			setFrame(a, first);
		if (!(a.stateFlags & AnimObject::kPaused)) {
			a.x = wrapAdd(a.x, a.effSpeedX);
			a.y = wrapAdd(a.y, a.effSpeedY);
		}
	}
}

void Animator_SCD::runScript(AnimObject &a) {
	// A frame set with delay 3 is shown for three runs: delay becomes 2, then 1, and at 0 the
	// script advances.
	a.delay = (int16)(a.delay - 1);
	if (a.delay > 0) {
		// Hidden stays set only while a 0x97 instruction holds the object.
		if (instructionAt(a, a.instruction)[0] != 0x97)
			a.stateFlags &= ~AnimObject::kHidden;
		return;
	}
	// A repeat flag makes the first step 0, so opcodes 0xA2 and 0xA9 execute again until their
	// condition holds.
	int step = a.repeat ? 0 : 1;
	// A script that never shows a frame nor stops would hold the game for good.
	for (uint32 guard = 0; a.active; guard++) {
		if (guard > kMaxInstructionsPerRun) {
			warning("runAnimScript(): Object %d runs without end; stopped", a.number);
			a.clear();
			return;
		}
		a.instruction = (uint16)(a.instruction + step);
		a.stateFlags &= ~AnimObject::kHidden;
		const ResourcePointer ins = instructionAt(a, a.instruction);
		const uint8 first = ins[0];
		// Bytes below 0x80 are frame numbers. d0 zero gives a fixed delay from the operand word,
		// otherwise a random delay built from d1 and d2.
		if (first < 0x80) {
			if (!ins[1])
				a.delay = (int16)operandWord(ins);
			else
				a.delay = (int16)Util::rngGetNumberFromRange(ins[2], (uint16)(ins[3] - ins[2]));
			return;
		}
		// Opcodes return the next step: 1 moves on, 0 means the instruction was already set, and
		// -1 ends this run.
		step = runOpcode(a, first, ins);
		if (step < 0)
			return;
	}
}

int Animator_SCD::runOpcode(AnimObject &a, uint8 opcode, const ResourcePointer &ins) {
	const uint8 d0 = ins[1];
	const uint8 d1 = ins[2];
	const uint8 d2 = ins[3];
	const uint16 word = operandWord(ins);
	switch (opcode) {
	case 0x80:
		a.clear();
		return -1;
	case 0x81:
		a.instruction = d0;
		return 0;
	case 0x82:
	case 0x83: {
		if (opcode == 0x83 && !a.loopCounter)
			a.loopCounter = (uint8)Util::rngGetNumberFromRange(2, (uint16)(d1 - d0));
		// Jumps back to d2 until the loop has run its count, then goes on.
		if (a.loopCounter == (opcode == 0x82 ? d0 : d1)) {
			a.loopCounter = 0;
			return 1;
		}
		a.loopCounter++;
		a.instruction = d2;
		return 0;
	}
	case 0x84:
	case 0x85: {
		int32 &pos = opcode == 0x84 ? a.x : a.y;
		// Only the integer part is replaced and the fraction is kept; children move by the same
		// delta.
		const int16 delta = (int16)((int16)word - (int16)(pos >> 16));
		pos = wrapAdd(pos, (int32)((uint32)(int32)delta << 16));
		a.delay = -1;
		groupOperation(a.number, opcode - 0x84, delta, false);
		return 1;
	}
	case 0x86:
	case 0x87: {
		// The word is whole pixels and d0 the high byte of the fraction: word 1 with d0 0x80 gives
		// 1.5 pixels per frame.
		const int32 speed = (int32)((uint32)word << 16 | (uint32)d0 << 8);
		(opcode == 0x86 ? a.speedX : a.speedY) = speed;
		// The object's effective speed is set before its children's, because each child adds its
		// parent's effective speed.
		applyGroupOperation(a, opcode - 0x84, 0);
		groupOperation(a.number, opcode - 0x84, 0, false);
		return 1;
	}
	case 0x88:
		if (!_state.getVar(2)) {
			// The event lies at the operand offset from the script start; it is queued only while
			// variable 2 is zero.
			ResourcePointer event = a.script + (int16)word;
			if (_palette)
				_palette->enqueueEvent(event);
			_state.setVar(3, 1);
		}
		return 1;
	case 0x89:
		if (_palette)
			_palette->clearEvents();
		return 1;
	case 0x8A: {
		ResourcePointer list = a.script + (int16)word;
		return enqueueDrawCommands(list) ? 1 : -1;
	}
	case 0x8B:
	case 0x9E:
	case 0xAA:
		return 1;
	case 0x8C:
	case 0x8D:
	case 0x8E:
	case 0x8F:
		if (_transition) {
			// Single steps position the layers once, speeds keep them moving.
			const bool single = opcode < 0x8E;
			// d0 picks layer 0 or 2, and an odd opcode adds 1.
			const int layer = (d0 ? 2 : 0) + (opcode & 1);
			_transition->doCommand(single ? 1 : 2);
			if (single)
				_transition->scroll_setSingleStep(layer, (int16)word);
			else
				_transition->scroll_setDirectionAndSpeed(layer, (int16)word);
		}
		return 1;
	case 0x90:
	case 0x91:
	case 0x92:
	case 0x93:
		groupOperation(a.number, 5, 0, true);
		return 1;
	case 0x94:
		// Op 4 keeps only the hidden bit of d0's state flags and its descendants'.
		groupOperation(checkedObject(d0, "anim_resumeAndUnsyncOther").number, 4, 0, true);
		return 1;
	case 0x95:
		checkedObject(d0, "anim_terminateOther").clear();
		return 1;
	case 0x96:
		checkedObject(d0, "anim_pauseAndHideOther").stateFlags = AnimObject::kPaused | AnimObject::kHidden;
		return 1;
	case 0x97:
		a.stateFlags |= AnimObject::kHidden;
		// The run ends; runScript keeps the object hidden until the delay ends.
		a.delay = (int16)(d0 ? Util::rngGetNumberFromRange(d1, (uint16)(d2 - d1)) : word);
		return -1;
	case 0x98:
		a.controlFlags |= AnimObject::kScriptSignal;
		return 1;
	case 0x99:
	case 0x9A:
		// The three operands form bits 8 to 31: 00 12 34 gives 0x00123400.
		a.syncTarget = (uint32)d0 << 24 | (uint32)d1 << 16 | (uint32)d2 << 8;
		a.stateFlags |= AnimObject::kAudioWait;
		return 1;
	case 0x9B:
		a.controlFlags |= AnimObject::kProtected;
		_state.setVar(4, d0);
		return 1;
	case 0x9C:
		a.controlFlags |= AnimObject::kSpecial;
		_state.setVar(4, a.controlFlags);
		return 1;
	case 0x9D:
		if (_sound && !_sound->fmGetStatus()[SoundEngine::kFMEffectBlock])
			_sound->fmSendCommand(d0, 0, 2);
		return 1;
	case 0x9F:
		if (_sound && !_sound->pcmGetStatus()[SoundEngine::kPCMBlock] &&
		    !(_sound->pcmGetStatus()[SoundEngine::kPCMDevice] & 7))
			_sound->pcmSendCommand(d0, -1);
		return 1;
	case 0xA0:
	case 0xA1:
		a.drawFlags = word;
		return 1;
	case 0xA2:
		// Waits while the graphics list streams (variable 8).
		a.repeat = _state.getVar(8) ? 1 : 0;
		return a.repeat ? -1 : 1;
	case 0xA3:
		_state.setVar(5, 1);
		return 1;
	case 0xA4:
		_state.setFlag(1, 1);
		return 1;
	case 0xA5:
		enqueueFixedList(kFadeOutList, sizeof(kFadeOutList));
		return 1;
	case 0xA6:
		enqueueFixedList(kFadeInList, sizeof(kFadeInList));
		return 1;
	case 0xA7:
		a.palette = d0;
		return 1;
	case 0xA8:
		if (_transition)
			_transition->doCommand(d0);
		return 1;
	case 0xA9:
		// Waits until PCM device status bit 1 is set.
		a.repeat = (_sound && (_sound->pcmGetStatus()[SoundEngine::kPCMDevice] & 2)) ? 0 : 1;
		return a.repeat ? -1 : 1;
	case 0xAB:
		_state.setVar(11, d0);
		return 1;
	case 0xAC:
		a.catchUp = 1;
		return 1;
	case 0xAD:
		if (_sound)
			_sound->fmSendCommand(d0, 1, 1);
		return 1;
	case 0xAE:
		_state.setFlag(1, 2);
		return 1;
	case 0xAF:
		a.group = d0;
		return 1;
	default:
		error("%s(): Invalid opcode %d", "runAnimScript", opcode);
	}
}

// Groups

void Animator_SCD::applyGroupOperation(AnimObject &a, int op, int16 value) {
	// Ops 2 and 3 add the parent's effective speed; a parent of 0 counts as none.
	switch (op) {
	case 0:
		a.x = wrapAdd(a.x, (int32)((uint32)(int32)value << 16));
		break;
	case 1:
		a.y = wrapAdd(a.y, (int32)((uint32)(int32)value << 16));
		break;
	case 2:
		a.effSpeedX = wrapAdd(a.speedX, a.parent ? _objects[a.parent].effSpeedX : 0);
		break;
	case 3:
		a.effSpeedY = wrapAdd(a.speedY, a.parent ? _objects[a.parent].effSpeedY : 0);
		break;
	case 4:
		a.stateFlags &= AnimObject::kHidden;
		break;
	case 5:
		a.stateFlags |= AnimObject::kPaused;
		break;
	case 6:
		a.stateFlags = AnimObject::kPaused | AnimObject::kHidden;
		a.controlFlags = 0;
		break;
	case 7:
		a.controlFlags = 0;
		a.stateFlags = 0;
		// Restarts the script: on the next run the delay is already used up and the instruction
		// wraps to 0, unless repeat is set.
		a.delay = -1;
		a.instruction = kNoInstruction;
		break;
	default:
		error("%s(): unhandled para %d", "anim_setGroupParameter", op);
	}
}

void Animator_SCD::groupOperation(uint8 obj, int op, int16 value, bool self) {
	// `self` decides whether obj itself is changed; its descendants always are.
	if (self)
		applyGroupOperation(_objects[obj], op, value);
	// Depth first in child-list order; each object once, so links that form a ring end.
	bool visited[kObjects] = {};
	// Marking the start object as visited stops a ring that leads back to it. Each object is
	// pushed at most once, so the 64-entry stack cannot overflow.
	visited[obj] = true;
	uint8 stack[kObjects];
	int top = 0;
	uint16 next = _objects[obj].firstChild;
	while (true) {
		// A child number of 0, or 64 and above, ends a list.
		while (next && next < kObjects && !visited[next]) {
			visited[next] = true;
			applyGroupOperation(_objects[next], op, value);
			stack[top++] = (uint8)next;
			next = _objects[next].firstChild;
		}
		if (!top)
			break;
		// After a subtree is done, the walk goes on with the next sibling of the object taken off
		// the stack.
		next = _objects[stack[--top]].nextSibling;
	}
}

void Animator_SCD::setAnimGroupParameter(uint8 obj, int param, int32 value) {
	checkedObject(obj, "setAnimGroupParameter");
	// Parameters 0 to 7 are the ops of applyGroupOperation; the value is cut to 16 bits.
	if (param < 0 || param > 7)
		error("%s(): unhandled para %d", "anim_setGroupParameter", param);
	groupOperation(obj, param, (int16)value, true);
}

// Parameters

void Animator_SCD::setAnimParameter(uint8 obj, int param, int32 value) {
	AnimObject &a = checkedObject(obj, "setAnimParameter");
	const uint32 v = (uint32)value;
	// Positions and speeds take whole pixels as 16.16 with a zero fraction: 10 becomes 0x000A0000.
	const int32 fixed = (int32)(v << 16);
	switch (param) {
	case 0: a.active = value ? 1 : 0; break;
	case 1: a.blinkMask = (uint16)v; break;
	case 2: a.drawFlags = (uint16)v; break;
	case 3: a.x = fixed; break;
	case 4: a.y = fixed; break;
	case 5: a.speedX = fixed; break;
	case 6: a.speedY = fixed; break;
	case 7: a.palette = (uint8)v; break;
	case 8: a.freeWord = (uint16)v; break;
	case 9: a.tileAttribute = (uint16)v; break;
	case 10: a.group = (uint8)v; break;
	case 11: a.syncTarget = v; break;
	case 12: a.freeByte = (uint8)v; break;
	case 13: a.stateFlags = (uint8)v; break;
	case 14: a.catchUp = (uint8)v; break;
	case 15: a.loopCounter = (uint8)v; break;
	case 16: a.instruction = (uint16)v; break;
	case 17: a.delay = (int16)v; break;
	case 18: a.freeSigned = (int16)v; break;
	case 19: a.freeFlag = value ? 1 : 0; break;
	case 20: a.freeWords[0] = (uint16)v; break;
	case 21: a.freeWords[1] = (uint16)v; break;
	case 22: a.effSpeedX = fixed; break;
	case 23: a.effSpeedY = fixed; break;
	case 24: a.controlFlags = (uint8)v; break;
	case 25: a.repeat = (uint8)v; break;
	default: error("%s(): Unknown parameter %d", "setAnimParameter", param);
	}
}

// Uses the same numbers as setAnimParameter; 16.16 values return only their integer part, rounded
// down.
int32 Animator_SCD::getAnimParameter(uint8 obj, int param) const {
	if (obj >= kObjects)
		error("getAnimParameter(): Invalid object %d", obj);
	const AnimObject &a = _objects[obj];
	switch (param) {
	case 0: return a.active;
	case 1: return a.blinkMask;
	case 2: return a.drawFlags;
	case 3: return a.x >> 16;
	case 4: return a.y >> 16;
	case 5: return a.speedX >> 16;
	case 6: return a.speedY >> 16;
	case 7: return a.palette;
	case 8: return a.freeWord;
	case 9: return a.tileAttribute;
	case 10: return a.group;
	case 11: return (int32)a.syncTarget;
	case 12: return a.freeByte;
	case 13: return a.stateFlags;
	case 14: return a.catchUp;
	case 15: return a.loopCounter;
	case 16: return a.instruction;
	case 17: return a.delay;
	case 18: return a.freeSigned;
	case 19: return a.freeFlag;
	case 20: return a.freeWords[0];
	case 21: return a.freeWords[1];
	case 22: return a.effSpeedX >> 16;
	case 23: return a.effSpeedY >> 16;
	case 24: return a.controlFlags;
	case 25: return a.repeat;
	default: error("%s(): Unknown parameter %d", "getAnimParameter", param);
	}
}

uint8 Animator_SCD::getAnimScriptByte(uint8 obj, uint16 offset) const {
	if (obj >= kObjects)
		error("getAnimScriptByte(): Invalid object %d", obj);
	const AnimObject &a = _objects[obj];
	// An object without a script reads as 0; the offset counts from the script start.
	if (!a.script.size())
		return 0;
	return a.script[offset];
}

void Animator_SCD::animCopySpec(uint8 src, uint8 dst) {
	if (src >= kObjects || dst >= kObjects)
		error("animCopySpec(): Invalid objects %d, %d", src, dst);
	const AnimObject &s = _objects[src];
	AnimObject &d = _objects[dst];
	// Copies appearance and script source, but not instruction, position, speed or flags, so dst
	// runs the copied script from its own instruction.
	d.palette = s.palette;
	d.frameTable = s.frameTable;
	d.delay = s.delay;
	d.block = s.block;
	d.script = s.script;
	d.frame = s.frame;
	d.hasFrame = s.hasFrame;
}

} // namespace Glimmark
