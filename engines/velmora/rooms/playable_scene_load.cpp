/*
 * Loads a playable room and then runs it. load snapshots the gameplay state and calls loadRoom.
 * loadRoom resets inventory codes, reads the runtime tables, actor bank, optional inventory tables
 * and panel art from RESOURCE.000. It then reads the room archive's framebuffer, palette, fill
 * runs, palette mask and metadata chunks, with any replacements, and builds the depth, path,
 * arena, saved framebuffer, palette, text and hotspot data. Each step warns and aborts on failure,
 * after which load puts the state back. play runs the entry sequence unless resuming a saved pose,
 * then the gameplay loop, then the exit side effects.
 */
#include "rooms/playable_scene.h"

#include "common/debug.h"
#include "common/endian.h"
#include "common/file.h"
#include "common/textconsole.h"

#include "debug_channels.h"
#include "gameplay_state.h"
#include "scenes/inventory_action_tables.h"
#include "velmora.h"

#include <cstring>

namespace Velmora {

namespace {

const char *const kResource000 = "RESOURCE.000";
const char *const kResource003 = "RESOURCE.003";
const uint32 kHeaderTableBytes = 400;
// The two 400-byte tables start at byte 1 and lie back to back, so they end at byte 801.
const uint32 kHeaderEnd = 801;
const uint32 kActorBankSegments = 14;
const uint32 kBodyDescriptorBytes = 28;
const uint32 kFaceDescriptorBytes = 16;
const uint32 kActorPaletteBytes = 144;
// Byte offset of colour 208 at three bytes per colour; the 144 actor palette bytes cover colours
// 208 to 255.
const uint32 kActorPaletteStart = 208 * 3;
// Demo builds validate at most this many required chunks, whatever the room layout asks for.
const uint32 kDemoRequiredChunkLimit = 5;
const uint32 kRouteCandidatesOffset = 125;
const uint32 kRoutesOffset = 5417;
const uint32 kDepthThresholdCount = 21;
// The remap table is mask bytes 1536 to 1791, used only when the mask holds all 1792 bytes.
const uint32 kMaskRemapTable = 1536;
const uint32 kMaskFullSize = 1792;
const uint8 kCaptionColour1 = 242;
const uint8 kCaptionColour2 = 249;

/** The first and last states of the mine stations whose visits are kept as bits. */
const uint16 kFirstMineStation = 5020;
// Only multiples of 10 in this range set a visit bit.
const uint16 kLastMineStation = 5100;

// Reads a little-endian 32-bit word, or 0 when the four bytes don't fit in the table.
uint32 tableWord(const Common::Array<byte> &table, uint32 position) {
	return position + 4 <= table.size() ? READ_LE_UINT32(table.data() + position) : 0;
}

// One text replacement in a small row of one stage's RESOURCE.003 rows, applied only in Italian.
struct ItalianRowFix {
	uint32 stage;
	uint32 row;
	const char *oldText;
	const char *newText;
};

const char *const kPathOld = " camino";
const char *const kPathNew = " sentiero";
const char *const kLensOld = " lente d% ingrandimento";
const char *const kLensNew = " lente d%ingrandimento";

const ItalianRowFix kItalianRowFixes[] = {
	{102, 1, kPathOld, kPathNew}, {302, 1, kPathOld, kPathNew}, {310, 1, kPathOld, kPathNew},
	{802, 1, kPathOld, kPathNew}, {301, 6, kPathOld, kPathNew}, {308, 1, kPathOld, kPathNew},
	{308, 3, kPathOld, kPathNew}, {501, 7, kPathOld, kPathNew}, {602, 6, kLensOld, kLensNew}};

} // namespace

// --- RESOURCE.000 tables ------------------------------------------------------------

bool PlayableScene::loadResource000RuntimeTables(Common::Array<byte> &offsets, Common::Array<byte> &sizes) {
	// Fills offsets and sizes with 400 bytes each, read from byte 1; files shorter than 801 bytes
	// are refused before any read.
	Common::File file;
	if (!file.open(kResource000)) {
		warning("Failed to open %s for actor resources", kResource000);
		return false;
	}
	if (file.size() < (int64)kHeaderEnd) {
		warning("%s is too small for runtime tables", kResource000);
		return false;
	}
	offsets.resize(kHeaderTableBytes);
	sizes.resize(kHeaderTableBytes);
	if (!file.seek(1) || file.read(offsets.data(), kHeaderTableBytes) != kHeaderTableBytes ||
	    file.read(sizes.data(), kHeaderTableBytes) != kHeaderTableBytes) {
		warning("Failed to read %s runtime tables", kResource000);
		return false;
	}
	return true;
}

bool PlayableScene::loadResource000ActorBank(const Common::Array<byte> &offsets, const Common::Array<byte> &sizes) {
	const char *d = sceneDebugName();
	const uint32 p = resource000ActorBankTableEntry();
	// Needs four offset bytes at the entry and 4 * 14 size bytes, one 32-bit size per segment; the
	// 64-bit sums keep a large entry from wrapping.
	if ((uint64)offsets.size() < (uint64)p + 4 || (uint64)sizes.size() < (uint64)p + 4 * kActorBankSegments) {
		warning("%s %s actor bank table entries are out of range: tableEntry=0x%04x segments=%u offsetTableSize=%u "
		        "sizeTableSize=%u",
		        d, kResource000, p, kActorBankSegments, (uint32)offsets.size(), (uint32)sizes.size());
		return false;
	}
	Common::File file;
	if (!file.open(kResource000)) {
		warning("Failed to open %s actor bank", kResource000);
		return false;
	}
	const uint32 start = tableWord(offsets, p);
	if ((int64)start > file.size()) {
		warning("%s %s actor bank offset is out of range: tableEntry=0x%04x offset=%u fileSize=%u", d, kResource000,
		        p, start, (uint32)file.size());
		return false;
	}
	debugC(2, kDebugEngine, "%s loading %s actor bank: tableEntry=0x%04x offset=%u segments=%u", d, kResource000, p,
	       start, kActorBankSegments);
	file.seek(start);
	Common::Array<byte> &body = _actorBanks.body.pixels;
	Common::Array<byte> &face = _actorBanks.facePixels;
	// Both pixel banks are zeroed first, so bytes a short segment doesn't reach stay 0.
	memset(body.data(), 0, body.size());
	memset(face.data(), 0, face.size());

	// Segments are read back to back from start: 0 to 5 are body run streams, 6 the body
	// descriptors, 7 to 12 face run streams and 13 the face descriptors.
	for (uint32 k = 0; k < kActorBankSegments; k++) {
		const uint32 size = tableWord(sizes, p + 4 * k);
		const uint32 at = (uint32)file.pos();
		debugC(2, kDebugResources, "%s %s actor bank segment %u: fileOffset=%u size=%u", d, kResource000, k, at,
		       size);
		if (k <= 5 || (k >= 7 && k <= 12)) {
			const bool isBody = k <= 5;
			const uint32 limit = isBody ? SceneActorBanks::kBodyBlockSize : SceneActorBanks::kFaceBlockSize;
			const uint32 segment = isBody ? k : k - 7;
			const char *kind = isBody ? "active" : "secondary";
			if (size > limit) {
				warning("%s %s actor %s run segment %u is too large: tableEntry=0x%04x fileOffset=%u size=%u "
				        "limit=%u",
				        d, kResource000, kind, segment, p, at, size, limit);
				return false;
			}
			// Each run segment lands in its own block. Example: k = 9 is face segment 2 and goes
			// to facePixels at 2 * kFaceBlockSize; a size above the block size is refused rather
			// than spilling into the next block.
			byte *dest = (isBody ? body.data() : face.data()) + segment * limit;
			if (file.read(dest, size) != size) {
				warning("%s failed to read %s actor %s run segment %u: tableEntry=0x%04x fileOffset=%u size=%u", d,
				        kResource000, kind, segment, p, at, size);
				return false;
			}
			continue;
		}

		const bool isBody = k == 6;
		const uint32 recordBytes = isBody ? kBodyDescriptorBytes : kFaceDescriptorBytes;
		const char *kind = isBody ? "active" : "secondary";
		// Descriptor segments must be whole records: 28 bytes per body descriptor, 16 per face
		// descriptor.
		if (size % recordBytes != 0) {
			warning("%s %s actor %s descriptors have invalid size: tableEntry=0x%04x fileOffset=%u size=%u "
			        "descriptorSize=%u",
			        d, kResource000, kind, p, at, size, recordBytes);
			return false;
		}
		Common::Array<byte> records;
		// A size beyond the rest of the file fails like a short read, before
		// anything is allocated for it.
		if ((int64)size > file.size() - (int64)at) {
			warning("%s failed to read %s actor %s descriptors: tableEntry=0x%04x fileOffset=%u size=%u", d,
			        kResource000, kind, p, at, size);
			return false;
		}
		records.resize(size);
		if (file.read(records.data(), size) != size) {
			warning("%s failed to read %s actor %s descriptors: tableEntry=0x%04x fileOffset=%u size=%u", d,
			        kResource000, kind, p, at, size);
			return false;
		}
		if (isBody) {
			// Records past the bank's descriptor count are read but ignored; fewer records leave
			// the remaining descriptors as they were.
			const uint32 count = MIN<uint32>(size / recordBytes, SceneActorBanks::kBodyDescriptorCount);
			for (uint32 i = 0; i < count; i++) {
				const byte *r = records.data() + i * recordBytes;
				_actorBanks.body.descriptors[i] = readActiveActorSpriteDescriptor(r);
			}
		} else {
			const uint32 count = MIN<uint32>(size / recordBytes, SceneActorBanks::kFaceDescriptorCount);
			for (uint32 i = 0; i < count; i++) {
				const byte *r = records.data() + i * recordBytes;
				SecondaryActorSpriteDescriptor &out = _actorBanks.faceDescriptors[i];
				// Face record: stream offset and run count as 32-bit words at bytes 0 and 4, hot
				// spot x and y as signed 16-bit values at 8 and 12.
				out.streamOffset = READ_LE_UINT32(r);
				out.runCount = READ_LE_UINT32(r + 4);
				out.hotX = (int16)READ_LE_UINT16(r + 8);
				out.hotY = (int16)READ_LE_UINT16(r + 12);
			}
		}
	}
	// Step deltas are reset only once the whole bank has loaded.
	_pathController.resetStepDeltas(actorPathStepDeltaTable(), actorPathStepDeltaTableSize());
	debugC(2, kDebugEngine, "Loaded %s actor bank for %s", kResource000, d);
	return true;
}

bool PlayableScene::loadResource000ActorPalette(const Common::Array<byte> &offsets) {
	const uint32 p = _config.actorPaletteTableEntry;
	if ((uint64)offsets.size() < (uint64)p + 4) {
		warning("%s actor palette table entry is out of range", kResource000);
		return false;
	}
	Common::File file;
	if (!file.open(kResource000)) {
		warning("Failed to open %s actor palette", kResource000);
		return false;
	}
	const uint32 o = tableWord(offsets, p);
	Common::Array<byte> &palette = _surfaces.workingPalette;
	// Needs all 144 bytes in the file and a 768-byte working palette to hold colours 208 to 255.
	if ((int64)o > file.size() || file.size() - o < (int64)kActorPaletteBytes || palette.size() < 768) {
		warning("%s actor palette is out of range", kResource000);
		return false;
	}
	byte colours[kActorPaletteBytes];
	if (!file.seek(o) || file.read(colours, kActorPaletteBytes) != kActorPaletteBytes) {
		warning("Failed to read %s actor palette", kResource000);
		return false;
	}
	// Overwrites colours 208 to 255 of the working palette, which loadRoom has just copied from
	// the room palette.
	memcpy(palette.data() + kActorPaletteStart, colours, kActorPaletteBytes);
	Common::Array<byte> &base = _surfaces.actorBaseColours;
	// actorBaseColours keeps a copy starting at colour 208, taken only when it fits.
	if (kActorPaletteStart + base.size() <= palette.size())
		memcpy(base.data(), palette.data() + kActorPaletteStart, base.size());

	// Caption colours are read from colours 242 and 249 after the actor colours were written, so
	// both come from the actor palette range.
	memcpy(_captionColours[0], palette.data() + 3 * kCaptionColour1, 3);
	memcpy(_captionColours[1], palette.data() + 3 * kCaptionColour2, 3);
	// Example: for owner index 1 only the red components change, to 50 and 63.
	if (_config.inventoryOwnerIndex == 1) {
		_captionColours[0][0] = 50;
		_captionColours[1][0] = 63;
	}
	return true;
}

bool PlayableScene::loadResource000InventoryActionTables(const Common::Array<byte> &offsets) {
	// The offsets table must hold at least 204 bytes; the tables themselves come from the
	// configured offset.
	if (offsets.size() < 204) {
		warning("%s inventory action table entry is out of range", kResource000);
		return false;
	}
	return loadInventoryActionTables(_engine->gameplayState(), _config.inventoryActionTableOffset);
}

// --- Room archive ------------------------------------------------------------------

bool PlayableScene::loadFixedChunk(uint32 chunk, Common::Array<byte> &dest, uint32 size) {
	return _resources.loadFixedChunk(sceneDebugName(), chunk, dest, size);
}

bool PlayableScene::loadFixedChunk(uint32 chunk, Graphics::ManagedSurface &dest, uint32 size) {
	return _resources.loadFixedChunk(sceneDebugName(), chunk, dest, size);
}

bool PlayableScene::loadVariableChunk(uint32 chunk, Common::Array<byte> &dest) {
	return _resources.loadVariableChunk(chunk, dest);
}

bool PlayableScene::loadArenaChunk(uint32 chunk) {
	return _resources.loadArenaChunk(sceneDebugName(), chunk);
}

void PlayableScene::expandFillRunsToSavedFramebuffer() {
	const Common::Array<byte> &runs = _surfaces.fillRuns;
	const uint32 total = _surfaces.framebufferByteCount();
	// Two bytes or fewer hold no record, so the saved framebuffer keeps its cleared contents.
	if (runs.size() <= 2)
		return;
	byte *pixels = SceneSurfaceState::framebufferPixels(_surfaces.savedFramebuffer);
	uint32 pos = 0;
	// Each record is {colour, uint16 count}; an incomplete last record is ignored.
	for (uint32 k = 0; k + 3 <= runs.size() && pos < total; k += 3) {
		// Example: record {7, 0x10, 0x00} writes 16 bytes of colour 7; counts are cut at the
		// framebuffer end, and later records are skipped once it is full.
		const uint32 count = MIN<uint32>(READ_LE_UINT16(runs.data() + k + 1), total - pos);
		memset(pixels + pos, runs[k], count);
		pos += count;
	}
}

bool PlayableScene::initializeActorDepthTables() {
	const char *a = _config.archiveName.c_str();
	// Metadata must hold 21 16-bit thresholds, 42 bytes; a size of 41 or less is refused.
	if (_resources.metadata.size() <= 2 * kDepthThresholdCount - 1) {
		warning("%s chunk 4 is too short for actor depth thresholds", a);
		return false;
	}
	if (_surfaces.workingPaletteMask.size() < 768) {
		warning("%s chunk 3 is too short for actor depth map", a);
		return false;
	}
	_surfaces.baseDepthThresholds.resize(kDepthThresholdCount);
	for (uint32 i = 0; i < kDepthThresholdCount; i++)
		_surfaces.baseDepthThresholds[i] = READ_LE_UINT16(_resources.metadata.data() + 2 * i);
	_surfaces.workingDepthThresholds = _surfaces.baseDepthThresholds;
	_surfaces.depthLayerTable.resize(256);
	// The depth layer table is bytes 512 to 767 of the palette mask.
	memcpy(_surfaces.depthLayerTable.data(), _surfaces.workingPaletteMask.data() + 512, 256);
	return true;
}

void PlayableScene::updateActorDepthThresholds(uint8 variant) {
	_surfaces.workingDepthThresholds = _surfaces.baseDepthThresholds;
	if (_surfaces.workingDepthThresholds.size() > 2)
		_surfaces.workingDepthThresholds[2] = variant == 6 ? 999 : 344;
}

bool PlayableScene::initializeScenePathTables() {
	if (!_pathController.loadRouteTables(_resources.metadata, kRouteCandidatesOffset, kRoutesOffset,
	                                     _config.archiveName.c_str()))
		return false;
	_surfaces.regionTable.resize(256);
	// The region table is the first 256 mask bytes, copied before rebuildWalkablePaletteMask runs.
	memcpy(_surfaces.regionTable.data(), _surfaces.workingPaletteMask.data(), 256);
	rebuildWalkablePaletteMask();
	return true;
}

bool PlayableScene::loadStage003SceneRows() {
	const uint32 s = _config.stageIndex;
	// Speech cues load only for stages 201 to 211 outside the demo.
	const bool withSpeech = !_engine->isDemo() && s >= 201 && s <= 211;
	if (!_textStore.load(kResource003, sceneDebugName(), s, _config.inventoryRowsOffsetIndex,
	                     _config.speechCueDescriptorTableOffset, withSpeech))
		return false;
	if (_engine->getLanguage() != Common::IT_ITA)
		return true;
	for (const ItalianRowFix &fix : kItalianRowFixes)
		if (fix.stage == s)
			_textStore.replaceSmallRow(true, fix.row * SceneTextStore::kSmallRowWidth, fix.oldText, fix.newText);
	// Inventory rows get the lens fix at an offset chosen by their row set; other row sets get
	// none.
	if (_config.inventoryRowsOffsetIndex == 0)
		_textStore.replaceSmallRow(false, 3690, kLensOld, kLensNew);
	else if (_config.inventoryRowsOffsetIndex == 50)
		_textStore.replaceSmallRow(false, 1271, kLensOld, kLensNew);
	return true;
}

bool PlayableScene::load() {
	// A room that fails to load leaves the saved game state as it found it.
	GameplayState &state = _engine->gameplayState();
	// The copy is taken before loadRoom resets inventory codes and sets chapter and owner, so a
	// failure at any step undoes all of it.
	const GameplayState before = state;
	if (loadRoom())
		return true;
	state = before;
	return false;
}

bool PlayableScene::loadRoom() {
	GameplayState &state = _engine->gameplayState();
	const char *d = sceneDebugName();
	const char *a = _config.archiveName.c_str();

	// State changes come first, before any file is read.
	resetInventoryItemCodes(state, _config.inventoryOwnerIndex);
	if (_config.chapterIndex != 0xFF)
		state.chapterIndex = _config.chapterIndex;
	state.inventoryOwner = _config.inventoryOwnerIndex;
	debugC(2, kDebugEngine,
	       "%s load begin: state=0x%04x archive=%s stage=%u actorBankEntry=0x%04x actorPaletteEntry=0x%04x", d,
	       state.gameplayState, _config.archiveName.empty() ? "<none>" : a, _config.stageIndex,
	       resource000ActorBankTableEntry(), _config.actorPaletteTableEntry);

	if (!loadResource000RuntimeTables(_resource000Offsets, _resource000Sizes)) {
		warning("%s load failed: RESOURCE.000 runtime tables", d);
		return false;
	}
	if (!loadResource000ActorBank(_resource000Offsets, _resource000Sizes)) {
		warning("%s load failed: RESOURCE.000 actor bank entry 0x%04x", d, resource000ActorBankTableEntry());
		return false;
	}
	if (_config.loadsInventoryActionTables && !loadResource000InventoryActionTables(_resource000Offsets)) {
		warning("%s load failed: RESOURCE.000 inventory action tables", d);
		return false;
	}
	if (!_panelArt.load()) {
		warning("%s load failed: bottom panel art", d);
		return false;
	}
	if (_config.archiveName.empty()) {
		warning("%s has no resource archive configured", d);
		return false;
	}
	if (!_resources.loadChunkTable(a)) {
		warning("%s load failed: %s chunk table", d, a);
		return false;
	}
	const uint32 f = framebufferResourceChunkIndex();
	uint32 required = _config.resourceLayout.requiredChunkCount;
	if (_engine->isDemo())
		required = MIN(required, kDemoRequiredChunkLimit);
	// Required chunks and the framebuffer chunk are checked before any is read.
	if (!_resources.validateRequiredChunks(a, d, required, f)) {
		warning("%s load failed: %s required chunk validation", d, a);
		return false;
	}
	if (!loadFixedChunk(f, _surfaces.baseFramebuffer, _surfaces.framebufferByteCount())) {
		warning("%s load failed: %s chunk %u framebuffer", d, a, f);
		return false;
	}
	if (!loadFixedChunk(1, _surfaces.loadedPalette, 768)) {
		warning("%s load failed: %s chunk 1 palette", d, a);
		return false;
	}
	// Chunks 2 and 3 may be replaced by room-specific chunks loaded over them below.
	if (!loadVariableChunk(2, _surfaces.fillRuns)) {
		warning("%s load failed: %s chunk 2 fill runs", d, a);
		return false;
	}
	if (!loadVariableChunk(3, _surfaces.workingPaletteMask)) {
		warning("%s load failed: %s chunk 3 palette mask", d, a);
		return false;
	}
	if (!loadVariableChunk(4, _resources.metadata)) {
		warning("%s load failed: %s chunk 4 metadata", d, a);
		return false;
	}
	const int r = replacementFillRunsResourceChunkIndex();
	if (r >= 0 && !loadVariableChunk(r, _surfaces.fillRuns)) {
		warning("%s load failed: %s replacement fill runs chunk %d", d, a, r);
		return false;
	}
	const int m = replacementPaletteMaskResourceChunkIndex();
	if (m >= 0 && !loadVariableChunk(m, _surfaces.workingPaletteMask)) {
		warning("%s load failed: %s replacement palette mask chunk %d", d, a, m);
		return false;
	}
	const int alternate = alternatePaletteResourceChunkIndex();
	if (alternate >= 0 && isAlternatePaletteResourceActive() &&
	    !loadFixedChunk(alternate, _surfaces.loadedPalette, 768)) {
		warning("%s load failed: %s alternate palette chunk %d", d, a, alternate);
		return false;
	}
	// The loaded framebuffer and palette mask are kept as originals before later steps change the
	// working copies.
	_surfaces.originalFramebuffer.copyFrom(_surfaces.baseFramebuffer);
	_surfaces.loadedPaletteMask = _surfaces.workingPaletteMask;
	// At least 256 mask bytes are needed for the region table, checked after any replacement mask.
	if (_surfaces.workingPaletteMask.size() < 256) {
		warning("%s chunk 3 is shorter than the scene palette mask table", a);
		return false;
	}
	if (_config.usesActorDepthTables && !initializeActorDepthTables()) {
		warning("%s load failed: actor depth tables", d);
		return false;
	}
	if (!initializeScenePathTables()) {
		warning("%s load failed: path tables", d);
		return false;
	}

	const uint32 first = _config.resourceLayout.firstArenaChunk;
	const uint32 last = _config.resourceLayout.lastArenaChunk;
	uint64 total = 0;
	// Arena chunk sizes are summed first so the arena is allocated once and then filled; invalid
	// chunks count 0 and the total is capped at 32 bits.
	for (uint32 k = first; k <= last && k < SceneResources::kEntryCount; k++)
		if (shouldLoadArenaChunk(k))
			total += _resources.chunkTable.isValidChunk(k) ? _resources.archive.chunkSize(k) : 0;
	_resources.allocateArena((uint32)MIN<uint64>(total, 0xFFFFFFFFu));
	for (uint32 k = first; k <= last && k < SceneResources::kEntryCount; k++) {
		if (shouldLoadArenaChunk(k) && !loadArenaChunk(k)) {
			warning("%s load failed: %s arena chunk %u", d, a, k);
			return false;
		}
	}

	// The saved framebuffer starts all 0, so pixels past the fill runs stay 0.
	_surfaces.savedFramebuffer.clear(0);
	expandFillRunsToSavedFramebuffer();
	// Rooms that ask for it turn colour 0xFF in the saved framebuffer into 0xFA.
	if (shouldConvertSavedFramebufferFF()) {
		byte *pixels = SceneSurfaceState::framebufferPixels(_surfaces.savedFramebuffer);
		for (uint32 i = 0; i < _surfaces.framebufferByteCount(); i++)
			if (pixels[i] == 0xFF)
				pixels[i] = 0xFA;
	}
	// The working palette is reset from the room palette before the actor palette is written over
	// it.
	_surfaces.workingPalette = _surfaces.loadedPalette;
	if (!loadResource000ActorPalette(_resource000Offsets)) {
		warning("%s load failed: RESOURCE.000 actor palette entry 0x%04x", d, _config.actorPaletteTableEntry);
		return false;
	}
	if (!loadStage003SceneRows()) {
		warning("%s load failed: RESOURCE.003 stage %u rows", d, _config.stageIndex);
		return false;
	}
	if (shouldApplyGameplayPanelObjectPalette())
		_panelArt.applyInteractiveObjectPalette(_surfaces.workingPalette);
	// Masks without the remap bytes get the table rebuilt instead.
	if (_surfaces.loadedPaletteMask.size() >= kMaskFullSize) {
		_surfaces.presentationRemapTable.resize(256);
		memcpy(_surfaces.presentationRemapTable.data(), _surfaces.loadedPaletteMask.data() + kMaskRemapTable, 256);
	} else {
		_surfaces.rebuildPresentationPaletteRemapTable();
	}
	// The hotspot table reads the palette mask, the metadata and the stage small rows, so it must
	// come after loadStage003SceneRows.
	if (!_hotspotTable.load(_surfaces.workingPaletteMask, _resources.metadata, _textStore.stageSmallRows())) {
		warning("%s load failed: hotspot table", d);
		return false;
	}
	resetViewportFromScene();
	_engine->gameplayMusic().setArchive(Common::Path(_config.musicArchiveName));
	for (SoundBank0Player &player : _soundPlayers)
		player.setArchive(Common::Path(_config.soundArchiveName));
	debugC(3, kDebugEngine, "%s loaded %s", d, a);
	return true;
}

// --- Playing -------------------------------------------------------------------------

bool PlayableScene::play() {
	if (!load()) {
		warning("%s load failed before gameplay loop", sceneDebugName());
		return false;
	}
	GameplayState &state = _engine->gameplayState();
	// Whether play resumes is decided before the preview state is initialised.
	const bool resuming = hasSavedActiveActorPoseForCurrentState();
	initializePreviewState();

	const uint16 n = _config.sceneNumber;
	// Example: scene 5050 sets bit 3 of the visit mask, 5020 bit 0 and 5100 bit 8; 5055 sets none.
	if (n >= kFirstMineStation && n <= kLastMineStation && n % 10 == 0)
		state.setMineStationVisitMask(state.mineStationVisitMask() | (uint16)(1u << ((n - kFirstMineStation) / 10)));

	if (!resuming) {
		// A fresh entry draws a composite without body or face and runs the entry sequence; a
		// leave request, or demo state 255, ends play there with true.
		drawCustomComposite(false, 0, 0, 0, 0, false, 0, 0, 0, 0, 0);
		if (shouldPresentPreviewBeforeEntrySequence())
			presentFrame(nullptr, nullptr, true);
		runCustomEntrySequence();
		if (_engine->shouldLeaveCurrentFlow() || (_engine->isDemo() && state.gameplayState == 255))
			return true;
	}

	_skipRequested = false;
	GameplayLoop loop(_engine, this);
	const bool result = loop.run();

	// Realtime speech stops however the loop ended.
	_realtimeSpeechPlayer.stop();
	finishRealtimeSpeech(false);
	if (!_engine->leaveCurrentFlowRequested()) {
		// A saved pose for another gameplay state is discarded; this and the exit side effects
		// happen only when no leave-flow request ended the loop.
		if (state.savedActorPoseState != state.gameplayState)
			state.hasSavedActorPose = false;
		runExitSideEffectsAfterLoop();
	}
	return result;
}

} // namespace Velmora
