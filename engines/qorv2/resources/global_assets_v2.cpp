// Generation-2 global assets: palette, panel geometry and pictures, HUD
// buttons and pointer images, inventory grid, fonts and the global table.

#include "common/debug.h"
#include "common/endian.h"
#include "common/textconsole.h"

#include <utility>

#include "debug_channels.h"
#include "qorv2.h"

namespace Qorv2 {

namespace {

// Maps a HUD button id on page 7 to a cursor mode. A row with preferImage1 set replaces whatever
// the mode's slot holds, and it takes the button's active image when the button has one.
struct CursorButton {
	uint16 id;
	uint16 mode;
	bool preferImage1;
};

// Most modes have two ids, and the preferImage1 row wins over the other whatever their order in
// the file. The ids 'h' and 'm' have one row each.
const CursorButton kCursorButtonIds[] = {
	{'n', Script::kMouseWalk, true},          {'o', Script::kMouseWalk, false},
	{'i', Script::kMouseTalk, true},          {'j', Script::kMouseTalk, false},
	{'d', Script::kMouseLook, true},          {'e', Script::kMouseLook, false},
	{'k', Script::kMouseUse, true},           {'l', Script::kMouseUse, false},
	{'f', Script::kMouseUseInventory, true},  {'g', Script::kMouseUseInventory, false},
	{'h', Script::kMousePanelCursor, true},   {'m', Script::kMouseDisabled, true},
};

// Linear search; ids not in the table give null.
const CursorButton *findCursorButton(uint16 id) {
	for (const CursorButton &row : kCursorButtonIds)
		if (row.id == id)
			return &row;
	return nullptr;
}

/** Copies the frame record at `offset` of `blob` into `frame` when it is a valid 640 x 400 image. */
bool cutFrame(const Common::Array<byte> &blob, uint32 offset, AnimFrame &frame) {
	// The 10-byte header holds the width at +6 and the height at +8, and the pixels follow it.
	if ((uint64)offset + 10 > blob.size())
		return false;
	const uint16 width = READ_LE_UINT16(blob.data() + offset + 6);
	const uint16 height = READ_LE_UINT16(blob.data() + offset + 8);
	if (width < 1 || width > 640 || height < 1 || height > 400)
		return false;
	if ((uint64)offset + 10 + (uint64)width * height > blob.size())
		return false;
	frame.width = width;
	frame.height = height;
	frame.pixels = Common::Array<byte>(blob.data() + offset + 10, (uint32)width * height);
	frame.anchorX = frame.anchorY = 0;
	return true;
}

/** The image of the frame that step `step` of the blob shows. */
bool frameAtStep(const Common::Array<byte> &blob, uint16 step, AnimFrame &frame) {
	// advanceAnimFrame is given a copy, so the button's own blob is passed on unchanged. An offset
	// of 0 means the step has no frame.
	Common::Array<byte> copy = blob;
	const uint offset = BackgroundAnimationBlob::advanceAnimFrame(copy, true, (uint16)(step + 100));
	return offset != 0 && cutFrame(blob, offset, frame);
}

} // namespace

// Resets every global asset first, so a missing stream or a failed panel picture leaves the
// defaults. It then reads from _directoryOffset + 0x3000, in this order: the palette, four skipped
// words, the panel geometry, the pictures, the HUD records, the grid and list words, the wave
// volume, both fonts and the global offsets. It ends with the bootstrap.
void Qorv2Engine::loadResourceFileV2() {
	_shadingTable.clear();
	_shadingTable.resize(2048, 0);
	_text._dialogueFont.count = _text._systemFont.count = 0;
	for (uint32 &offset : _globalResourceOffsets)
		offset = 0;
	_cursorImages.clear();
	_cursorImages.resize(kCursorCount);
	for (Common::Point &hotspot : _cursorHotspots)
		hotspot = Common::Point();
	_hudButtons.clear();
	for (uint k = 0; k < kPanelPictures; k++) {
		_pageHasBackground[k] = false;
		_pageBackgrounds[k].free();
	}
	_panelTop = _panelHeight = 0;
	_savedCursorMode = Script::kMouseWalk;
	_panelPage = 1;
	resetPanelState();
	_waveVolume = 0;

	Common::SeekableReadStream *stream = _resourceStream;
	if (!stream)
		return;

	stream->seek(_directoryOffset + 0x3000);
	readPalette(stream, _scenePalette);
	_workingPalette = _scenePalette;
	for (int k = 0; k < 4; k++)
		stream->readUint16LE();
	_panelTop = stream->readUint16LE();
	_panelHeight = stream->readUint16LE();
	// If either word is 0, the 280 + 146 geometry is used.
	if (!_panelTop || !_panelHeight) {
		warning("readGlobalAssetsV2: invalid panel geometry %u+%u", _panelTop, _panelHeight);
		_panelTop = 280;
		_panelHeight = 146;
	}
	// Without a panel picture nothing else of the block can be placed: the
	// rest of it is not read and no objects are made.
	if (!readPanelPicturesV2(stream))
		return;
	readHudRecordsV2(stream);

	uint16 unused = 0;
	// Fourteen words are read in file order; the seventh is read only to pass over it.
	for (uint16 *word : {&_panelGridX, &_panelGridY, &_panelGridColumns, &_panelGridRows, &_panelCellWidth,
	                     &_panelCellHeight, &unused, &_slotListX, &_slotListY, &_slotListWidth, &_slotListRows,
	                     &_slotListRowHeight, &_choiceListX, &_choiceListY})
		*word = stream->readUint16LE();
	if (!_panelGridColumns)
		_panelGridColumns = 4;
	if (!_panelGridRows)
		_panelGridRows = 2;
	_waveVolume = stream->readUint16LE();

	// A failed font only gives a warning, and loading goes on with the next block.
	if (!readFontBlockV2(stream, _text._dialogueFont))
		warning("readGlobalAssetsV2: failed loading Font1");
	if (!readFontBlockV2(stream, _text._systemFont))
		warning("readGlobalAssetsV2: failed loading SysFont");
	for (uint32 &offset : _globalResourceOffsets)
		offset = stream->readUint32LE();
	_firstSaveSlot = 1;
	_saveSlotNames.clear();

	uint pictures = 0;
	for (bool loaded : _pageHasBackground)
		pictures += loaded;
	uint cursors = 0;
	for (const AnimFrame &image : _cursorImages)
		cursors += !image.pixels.empty();
	debugC(1, kDebugResources,
	       "readGlobalAssetsV2: panel=%u+%u megapics=%u buttons=%u cursors=%u invent=%ux%u @(%u,%u) fonts=%u/%u",
	       _panelTop, _panelHeight, pictures, (uint)_hudButtons.size(), cursors, _panelGridColumns, _panelGridRows,
	       _panelGridX, _panelGridY, _text._dialogueFont.count, _text._systemFont.count);

	// The bootstrap starts at _directoryOffset - 4 with the main actor and starting scene words.
	stream->seek(_directoryOffset - 4);
	bootstrapQrvActorsObjectsAndScene();
}

// Each picture has a u16 flag before it; 0 means no picture, and nothing more is read for that
// one. Pictures are _panelHeight rows tall, so the geometry must be read first. The first failure
// stops the loop.
bool Qorv2Engine::readPanelPicturesV2(Common::SeekableReadStream *stream) {
	for (uint k = 0; k < kPanelPictures; k++) {
		if (stream->readUint16LE() == 0)
			continue;
		if (!readMegaPicImage(stream, 640, _panelHeight, _pageBackgrounds[k])) {
			warning("readGlobalAssetsV2: failed loading UI megapic %d", (int)k);
			return false;
		}
		_pageHasBackground[k] = true;
	}
	return true;
}

// Fallback for a normal image that frameAtStep cannot cut. The command count at +10 places the
// first frame record at blobStart + count + 14, which is read with the same width, height and size
// checks as cutFrame. The stream is left wherever the read stops, and readHudRecordsV2 seeks past
// the blob afterwards.
bool Qorv2Engine::readFirstFrameV2(Common::SeekableReadStream *stream, int64 blobStart, AnimFrame &frame) {
	// The first frame record is found through the blob's command count and
	// read from the file as it stands there.
	stream->seek(blobStart + 10);
	const uint16 commands = stream->readUint16LE();
	stream->seek(blobStart + commands + 14);
	stream->skip(6);
	const uint16 width = stream->readUint16LE();
	const uint16 height = stream->readUint16LE();
	if (stream->eos() || width < 1 || width > 640 || height < 1 || height > 400)
		return false;
	const uint32 size = (uint32)width * height;
	Common::Array<byte> pixels;
	pixels.resize(size, 0);
	if (stream->read(pixels.data(), size) != size)
		return false;
	frame.width = width;
	frame.height = height;
	frame.pixels = std::move(pixels);
	frame.anchorX = frame.anchorY = 0;
	return true;
}

// Each record is seven words, a u32 blob size and the blob. The loop ends at the stream's end or
// at a size of 0 or above kMaxBlobSize, leaving later records unread. Records without a normal
// image are dropped, page 7 records feed cursor slots, and the rest become HUD buttons.
void Qorv2Engine::readHudRecordsV2(Common::SeekableReadStream *stream) {
	const uint16 count = stream->readUint16LE();
	for (uint i = 0; i < count; i++) {
		if (stream->eos() || stream->pos() >= stream->size())
			return;
		HudButton button;
		button.x = (int16)stream->readUint16LE();
		button.y = stream->readUint16LE();
		button.step = stream->readUint16LE();
		button.activeStep = stream->readUint16LE();
		button.hoverStep = stream->readUint16LE();
		button.id = stream->readUint16LE();
		button.page = stream->readUint16LE();
		const uint32 size = stream->readUint32LE();
		if (size == 0 || size > kMaxBlobSize || stream->pos() >= stream->size())
			return;
		const int64 start = stream->pos();
		if (stream->size() - start < (int64)size)
			return;
		button.animationBlob.resize(size, 0);
		stream->read(button.animationBlob.data(), size);

		const Common::Array<byte> &blob = button.animationBlob;
		// Step 0 is read as step 1.
		const uint16 step = button.step ? button.step : 1;
		bool hasImage = frameAtStep(blob, step, button.normalImage);
		if (!hasImage)
			hasImage = readFirstFrameV2(stream, start, button.normalImage);
		// Active and hover images are cut only when their step differs from the normal step;
		// otherwise they stay empty.
		if (button.activeStep && button.activeStep != step)
			frameAtStep(blob, button.activeStep, button.activeImage);
		if (button.hoverStep && button.hoverStep != step)
			frameAtStep(blob, button.hoverStep, button.hoverImage);

		if (hasImage && button.page == 7) {
			if (const CursorButton *row = findCursorButton(button.id)) {
				const uint slot = row->mode - 1;
				// Example: id 'o' fills an empty walk slot with its normal image. An 'n' record,
				// before or after it, puts its active image there if it has one. A second 'o'
				// never replaces a filled slot.
				if (_cursorImages[slot].pixels.empty() || row->preferImage1) {
					const bool useActive = row->preferImage1 && !button.activeImage.pixels.empty();
					_cursorImages[slot] = useActive ? button.activeImage : button.normalImage;
					_cursorHotspots[slot] = Common::Point(button.x, (int16)button.y);
				}
			}
		} else if (hasImage) {
			_hudButtons.push_back(std::move(button));
		}
		// Moves to the blob's end, wherever readFirstFrameV2 left the stream.
		stream->seek(start + size);
	}
}

bool Qorv2Engine::readFontBlockV2(Common::SeekableReadStream *stream, GlyphTable &font) {
	font.count = 0;
	font.lineHeight = 0;
	const uint32 size = stream->readUint32LE();
	if (size == 0 || size > 0x100000)
		return false;
	const int64 start = stream->pos();
	const uint16 count = stream->readUint16LE();
	if (count == 0 || count > GlyphTable::kMaxGlyphs) {
		stream->seek(start + size);
		return false;
	}
	font.read(stream, count, "readGlobalAssetsV2");
	stream->seek(start + size);
	return true;
}

} // namespace Qorv2
