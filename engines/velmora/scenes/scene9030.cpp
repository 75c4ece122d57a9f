/*
 * Loads and plays the third intro scene. loadI03Scene reads the two size fields of an I03 header,
 * checks each span against the file and the target buffer, and reads the picture and palette over
 * what is already there. Scene9030::load first copies the frame and palette handed over by the
 * previous scene and then lays the I03 data over them. After a successful load, play holds,
 * scrolls the view, sweeps the picture closed, and leaves every path through endBlack.
 */
#include "scenes/scene9030.h"

#include "common/debug.h"
#include "common/file.h"
#include "common/stream.h"
#include "common/textconsole.h"

#include "chunk_archive.h"
#include "velmora.h"

#include <algorithm>
#include <cstring>

namespace Velmora {

namespace {

const char *const kArchive = "RESOURCE.I03";
const uint32 kSizeFieldsAt = 160;
const uint32 kHoldMillis = 5000;
const uint32 kScrollSteps = 120;
const uint32 kScrollRows = 4;
const uint32 kScrollEndRow = 280;
const uint32 kStepMillis = 50;
const uint32 kSweepInsetEnd = 480;
const uint8 kSweepThickness = 20;

} // namespace

bool loadI03Scene(Common::SeekableReadStream &stream, const char *name, IndexedSurfaceBuffer &buffer,
                  Common::Array<byte> &palette) {
	const int64 fileSize = stream.size();
	if (fileSize < (int64)kI03HeaderBytes) {
		warning("%s is too small", name);
		return false;
	}
	stream.seek(kSizeFieldsAt);
	const uint32 sceneBytes = stream.readUint32LE();
	const uint32 paletteBytes = stream.readUint32LE();
	// The header plus S picture bytes plus P palette bytes must all lie inside the file, and S
	// must also fit the buffer.
	if (sceneBytes == 0 || sceneBytes > buffer.byteSize ||
	    !rangeFits((uint64)kI03HeaderBytes + sceneBytes, paletteBytes, (uint64)fileSize)) {
		warning("%s has invalid scene span: scene=%u palette=%u", name, sceneBytes, paletteBytes);
		return false;
	}
	uint32 at = 0;
	// A whole-scene picture is written from the top of the buffer. Any other size goes after the
	// carried-over picture, at kPresentationBufferBytes.
	if (sceneBytes == kI03WholeSceneBytes) {
		if (buffer.byteSize < kI03WholeSceneBytes) {
			warning("%s first-edition scene does not fit scene buffer", name);
			return false;
		}
	} else {
		at = kPresentationBufferBytes;
		if (!rangeFits(at, sceneBytes, buffer.byteSize)) {
			warning("%s scene does not fit appended scene buffer", name);
			return false;
		}
	}
	stream.seek(kI03HeaderBytes);
	if (stream.read(buffer[at], sceneBytes) != sceneBytes) {
		warning("Failed to read %s scene", name);
		return false;
	}
	if (paletteBytes != 0) {
		if (paletteBytes > kPresentationPaletteBytes) {
			warning("%s palette is too large: %u", name, paletteBytes);
			return false;
		}
		// P bytes overwrite only the start of the palette, and the rest keeps the carried-over
		// colours; a P of 0 leaves the palette as handed over.
		palette.resize(MAX<uint32>(palette.size(), kPresentationPaletteBytes), 0);
		if (stream.read(palette.data(), paletteBytes) != paletteBytes) {
			warning("Failed to read %s palette", name);
			return false;
		}
	}
	debugC(1, kDebugResources, "Loaded %s scene=%u palette=%u", name, sceneBytes, paletteBytes);
	return true;
}

Scene9030::Scene9030(VelmoraEngine *engine, const IndexedSurfaceBuffer *sourceFrame,
                     const Common::Array<byte> *sourcePalette)
    : PresentationScene(engine, "Scene 9030", 1024 * 1024, kPresentationBufferBytes), _sourceFrame(sourceFrame),
      _sourcePalette(sourcePalette), _viewRow(0) {}

bool Scene9030::load() {
	_viewRow = 0;
	_sceneBuffer.clear(0);
	std::fill(_palette.begin(), _palette.end(), 0);
	// Without a source, the buffer and palette stay black and only the I03 data shows.
	if (_sourceFrame && !_sourceFrame->empty() && !_sceneBuffer.empty())
		memcpy(_sceneBuffer.data(), _sourceFrame->data(), MIN(_sourceFrame->byteSize, _sceneBuffer.byteSize));
	if (_sourcePalette)
		memcpy(_palette.data(), _sourcePalette->data(), MIN<uint32>(_sourcePalette->size(), kPresentationPaletteBytes));

	Common::File file;
	if (!file.open(kArchive)) {
		warning("Failed to open %s", kArchive);
		return false;
	}
	return loadI03Scene(file, kArchive, _sceneBuffer, _palette);
}

void Scene9030::clearFinalSweepBand(uint32 rowBase, uint32 inset, uint8 thickness) {
	// forEachBandRun gives rows relative to the window, and rowBase shifts them to buffer rows.
	forEachBandRun(inset, thickness, 0,
	               [&](int row, int x, int count) { clearSceneFramebufferRun(row + (int)rowBase, x, count); });
}

bool Scene9030::endBlack() {
	_sceneBuffer.clear(0);
	std::fill(_palette.begin(), _palette.end(), 0);
	_viewRow = 0;
	presentFrame();
	return true;
}

bool Scene9030::play() {
	if (!load())
		return false;
	presentFrame();
	// An interrupted hold skips the scroll and the sweep and cuts straight to black.
	if (delay(kHoldMillis, true))
		return endBlack();
	// 120 steps of 50 ms take six seconds. The view gains 4 rows per step only until row 280,
	// which takes 70 steps, and the other 50 steps just wait.
	for (uint32 step = 0; step < kScrollSteps; step++) {
		if (_stopRequested || hostWantsToLeave())
			break;
		if (_viewRow < kScrollEndRow) {
			_viewRow += kScrollRows;
			presentFrame();
		}
		if (delay(kStepMillis, true))
			return endBlack();
	}
	// The view is pinned at 280 even when a stop request cut the scroll short.
	_viewRow = kScrollEndRow;
	// Insets 0, 20, …, 460 give 24 bands, 50 ms apart; any interruption cuts to black.
	for (uint32 inset = 0; inset < kSweepInsetEnd && !_stopRequested && !hostWantsToLeave(); inset += kSweepThickness) {
		clearFinalSweepBand(kScrollEndRow, inset, kSweepThickness);
		presentFrame();
		if (delay(kStepMillis, true))
			break;
	}
	return endBlack();
}

} // namespace Velmora
