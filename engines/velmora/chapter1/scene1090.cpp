/*
 * Runs the room with the light switch and the wrapped brain. Flag 127, toggled between 0 and 1 by
 * the switch, chooses between the original picture, palette and mask and a switched set read from
 * resource chunks 5 to 7. Flag 128 tracks the brain: 0 before the first remark, 1 after it and 2
 * once taken. Rebuilds run in stages by code: 0xFF reloads lights and the walkable mask, 1 redoes
 * only actor lighting and 2 redoes only the brain patch and hotspots. The switch animation commits
 * the flag and requests a full rebuild on its frame 6.
 */
#include "chapter1/scene1090.h"

#include "rooms/blocking_sequence.h"
#include "rooms/room_skeleton.h"
#include "velmora.h"

#include <cstring>

namespace Velmora {

namespace {

const uint16 kRoom = 1090;

const uint16 kFlagFirstVisitRemark = 126;
const uint16 kFlagSwitchedLights = 127;
const uint16 kFlagBrain = 128;
const uint8 kItemBrain = 37;
const uint8 kBrainHotspot = 4;

const uint32 kSwitchedPictureChunk = 5;
const uint32 kSwitchedPaletteChunk = 6;
const uint32 kSwitchedMaskChunk = 7;
const uint32 kSwitchChunk = 8;
const uint32 kBrainChunk = 13;

const uint8 kScene1090SwitchFrames[] = {0, 0, 1, 2, 3, 4, 3, 2, 1, 0, 5};
// These six offsets go into metadata bytes 43 to 48; the switched set is darker for most entries.
const int8 kScene1090ActorLightOffsets[] = {-6, -6, -13, -18, -5, -23};
const int8 kScene1090SwitchedActorLightOffsets[] = {-25, -20, -30, -35, -5, -40};
const uint32 kActorLightOffsetsAt = 43;
const uint32 kActorLightEntriesAt = 65;
const uint32 kActorLightBytes = 69;

// Layout of the working mask: bytes 0 to 255 are regions, 256 to 511 the item map, 512 to 767
// depth layers and 1536 to 1791 the presentation remap.
const uint32 kPaletteBytes = 768;
const uint32 kRegionMaskBytes = 256;
const uint32 kItemMapEnd = 512;
const uint32 kDepthMapAt = 512;
const uint32 kDepthMapEnd = 768;
const uint32 kRemapAt = 1536;
const uint32 kRemapEnd = 1792;

} // namespace

Scene1090::Scene1090(VelmoraEngine *engine) : PlayableScene(engine, chapterRoomConfig(kRoom)) {}

Scene1090::~Scene1090() {}

void Scene1090::runExitSideEffectsAfterLoop() {
	// The fade to black runs only when the loop ended by leaving the scene.
	if (didLeaveSceneAfterLoop())
		fadePaletteToBlack();
}

void Scene1090::runCustomEntrySequence() {
	setActiveActorPose(257, 347, 2, 0);
	drawPlayableComposite();
	// A true result from the fade ends the entry before the first-visit remark.
	if (fadePaletteFromBlack())
		return;
	if (roomFlag(*this, kFlagFirstVisitRemark) == 0) {
		beginSecondarySpeechLine(0, 0);
		if (roomInterrupted(*this))
			return;
		roomFlag(*this, kFlagFirstVisitRemark) = 1;
	}
	drawPlayableComposite();
	presentFrame(nullptr, nullptr, true);
}

const byte *Scene1090::loadedChunk(uint32 chunk, uint32 &size) const {
	size = _resources.slotSize(chunk);
	const uint32 offset = _resources.slotOffset(chunk);
	// The subtraction form avoids overflowing offset + size. For example, an arena of 1000 bytes
	// with offset 900 and size 200 fails because 200 > 100. `size` is set even when null is
	// returned.
	if (size == 0 || offset > _resources.arena.size() || size > _resources.arena.size() - offset)
		return nullptr;
	return _resources.arena.data() + offset;
}

void Scene1090::applyActiveLightResourceSet() {
	if (roomFlag(*this, kFlagSwitchedLights)) {
		uint32 size = 0;
		if (const byte *picture = loadedChunk(kSwitchedPictureChunk, size)) {
			Graphics::ManagedSurface &base = _surfaces.baseFramebuffer;
			const uint32 bytes = MIN<uint32>(framebufferByteCount(), (uint32)base.h * (uint32)base.pitch);
			byte *pixels = framebufferPixels(base);
			// The picture is cleared first, so a chunk shorter than the framebuffer leaves the
			// remainder black.
			memset(pixels, 0, bytes);
			memcpy(pixels, picture, MIN(size, bytes));
			base.markAllDirty();
		}
		if (const byte *palette = loadedChunk(kSwitchedPaletteChunk, size)) {
			_surfaces.loadedPalette.resize(kPaletteBytes);
			memset(_surfaces.loadedPalette.data(), 0, kPaletteBytes);
			// The palette is always 768 bytes, zero-padded when the chunk is shorter.
			memcpy(_surfaces.loadedPalette.data(), palette, MIN(size, kPaletteBytes));
		}
		if (const byte *mask = loadedChunk(kSwitchedMaskChunk, size)) {
			// The working mask takes the chunk's size exactly, so the length checks below decide
			// which tables it can fill.
			_surfaces.workingPaletteMask.resize(size);
			memcpy(_surfaces.workingPaletteMask.data(), mask, size);
		}
	} else {
		// Without the switch, the original framebuffer and mask return. The palette comes back
		// only if a copy was saved on the first full rebuild.
		restoreBaseFramebufferFromOriginal();
		if (!_savedRoomPalette.empty())
			_surfaces.loadedPalette = _savedRoomPalette;
		_surfaces.workingPaletteMask = _surfaces.loadedPaletteMask;
	}

	const Common::Array<byte> &mask = _surfaces.workingPaletteMask;
	// Region, depth and remap tables are each copied only when the mask is long enough to hold
	// them. Without remap bytes, the remap table is rebuilt from the palette.
	if (mask.size() >= kRegionMaskBytes)
		for (uint32 i = 0; i < _surfaces.regionTable.size() && i < mask.size(); i++)
			_surfaces.regionTable[i] = mask[i];
	if (mask.size() >= kDepthMapEnd)
		for (uint32 i = 0; i < _surfaces.depthLayerTable.size() && kDepthMapAt + i < mask.size(); i++)
			_surfaces.depthLayerTable[i] = mask[kDepthMapAt + i];
	// The working palette is recopied from the loaded one before the actor and interactive-object
	// palettes are applied to it.
	_surfaces.workingPalette = _surfaces.loadedPalette;
	loadResource000ActorPalette(_resource000Offsets);
	_panelArt.applyInteractiveObjectPalette(_surfaces.workingPalette);
	if (mask.size() >= kRemapEnd && _surfaces.presentationRemapTable.size() >= 256)
		memcpy(_surfaces.presentationRemapTable.data(), mask.data() + kRemapAt, 256);
	else
		_surfaces.rebuildPresentationPaletteRemapTable();
}

void Scene1090::applyActorLightPaletteAdjustments() {
	Common::Array<byte> &metadata = _resources.metadata;
	// Needs 69 bytes, since the four entry bytes end at offset 68.
	if (metadata.size() < kActorLightBytes)
		return;
	const bool switched = roomFlag(*this, kFlagSwitchedLights) != 0;
	const int8 *offsets = switched ? kScene1090SwitchedActorLightOffsets : kScene1090ActorLightOffsets;
	for (uint32 i = 0; i < 6; i++)
		metadata[kActorLightOffsetsAt + i] = (byte)offsets[i];
	// The first entry byte is 2 when switched and 1 otherwise.
	const byte entries[4] = {(byte)(switched ? 2 : 1), 0xF4, 2, 0xF4};
	memcpy(&metadata[kActorLightEntriesAt], entries, sizeof(entries));
}

void Scene1090::applyWrappedBrainPatch() {
	if (_surfaces.workingPaletteMask.size() < kItemMapEnd)
		return;
	const bool switched = roomFlag(*this, kFlagSwitchedLights) != 0;
	// The brain stays until it is taken: looking at it (1) changes nothing here.
	const bool taken = roomFlag(*this, kFlagBrain) >= 2;
	const Common::Array<byte> &loaded = _surfaces.loadedPaletteMask;
	Common::Array<byte> &working = _surfaces.workingPaletteMask;
	// Item-map bytes that held brain hotspot 4 in the loaded mask keep it only in the unswitched
	// light while the brain is untaken; otherwise they become 0.
	for (uint32 i = 256; i < kItemMapEnd && i < loaded.size(); i++)
		if (loaded[i] == kBrainHotspot)
			working[i] = !switched && !taken ? kBrainHotspot : 0;
	static const uint32 kPatches[2][2] = {{9, 11}, {10, 12}};
	// The patch is chosen by [taken][switched]: 9 for untaken and unlit, 11 for untaken and
	// switched, 10 for taken and unlit, 12 for taken and switched.
	drawArenaBlockList(*this, kPatches[taken][switched], _surfaces.baseFramebuffer);
}

bool Scene1090::applyCustomSceneStateToHotspotsAndPatches(uint8 code) {
	if (_surfaces.loadedPaletteMask.empty())
		return true;
	const bool full = code == 0xFF;
	if (full) {
		// The palette is saved only once, so later switches back to normal light restore the
		// room's first palette.
		if (_savedRoomPalette.empty())
			_savedRoomPalette = _surfaces.loadedPalette;
		applyActiveLightResourceSet();
		rebuildWalkablePaletteMask();
	}
	if (full || code == 1) {
		applyActorLightPaletteAdjustments();
		updateActorPaletteForWorldPoint(_activeActorX, _activeActorY);
	}
	if (full || code == 2) {
		applyWrappedBrainPatch();
		_hotspotTable.load(_surfaces.workingPaletteMask, _resources.metadata, _textStore.stageSmallRows());
	}
	return true;
}

void Scene1090::runSwitchAction() {
	uint8 &lights = roomFlag(*this, kFlagSwitchedLights);
	ActionOverlaySpec spec(kSwitchChunk, 6, kScene1090SwitchFrames, sizeof(kScene1090SwitchFrames), 75);
	spec.allowSkip = false;
	spec.skipsFinalRedraw = false;
	// The new value is computed when the spec is built: 0 becomes 1 and 1 becomes 0. It is
	// committed on frame 6, together with a full rebuild and a palette invalidation.
	spec.frameEvents.push_back(commitByteFrameEvent(6, &lights, (lights & 1) ^ 1));
	spec.frameEvents.push_back(sceneStateFrameEvent(6, 0xFF));
	AnimationFrameEvent palette;
	palette.frame = 6;
	palette.kind = AnimationFrameEvent::kInvalidatePalette;
	spec.frameEvents.push_back(palette);
	runActorReplacement(spec);
}

void Scene1090::takeWrappedBrain() {
	uint8 &brain = roomFlag(*this, kFlagBrain);
	// Nothing happens once the brain is taken or already in the inventory.
	if (brain == 2 || hasInventoryItem(kItemBrain))
		return;
	if (brain == 0) {
		beginSecondarySpeechLine(4, 0);
		if (roomInterrupted(*this))
			return;
		// The first attempt gives the remark and sets the flag to 1, unless the remark was
		// interrupted.
		brain = 1;
	}
	if (animationPlaybackShouldStop())
		return;
	ActionOverlaySpec spec(kBrainChunk, 14, nullptr, 0, 75);
	spec.repeatedFrame = 0;
	spec.allowSkip = false;
	spec.skipsFinalRedraw = false;
	spec.frameEvents.push_back(blockListFrameEvent(4, 10));
	BlockingSequence sequence(*this);
	sequence.actorReplacement(spec);
	sequence.refresh();
	// The flag, the patch and the item change only when the sequence can finalize, so an aborted
	// take can be repeated.
	if (!sequence.running() || !sequence.canFinalize())
		return;
	brain = 2;
	sequence.framebufferPatch(2);
	addInventoryItem(kItemBrain);
	playRoomSample(*this, 1, 100);
	sequence.refresh();
	if (sequence.running())
		beginStaticSecondarySpeechLine(115, 0);
}

bool Scene1090::adjustCustomWalkTargetToFloorMask(int &x, int &y) const {
	// X is clamped to 118 to 428. The search first scans downward from y + 1 to 479, then upward
	// from 479 to 1. It reports success even when no walkable pixel is found, leaving y at 0.
	x = CLIP(x, 118, 428);
	y = CLIP(y, 0, 479);
	while (y <= 478) {
		y++;
		if (walkableMaskAt(x, y))
			return true;
	}
	for (; y > 0; y--)
		if (walkableMaskAt(x, y))
			return true;
	return true;
}

bool Scene1090::customizeRouteSegment(uint8 currentRegion, uint8 nextRegion, const ActorPathBuildState &state,
                                      const ScenePoint &boundary, int &requestedFacing, bool &restoreStepDeltas) {
	// Going from region 2 into region 1 faces 2, and from region 2 into region 3 or above faces 5.
	// Any facing already requested also counts as handled.
	if (currentRegion == 2 && nextRegion == 1)
		requestedFacing = 2;
	else if (currentRegion == 2 && nextRegion >= 3)
		requestedFacing = 5;
	return requestedFacing >= 0;
}

bool Scene1090::customizeRouteFinal(uint8 currentRegion, uint8 targetRegion, const ActorPathBuildState &state,
                                    int targetX, int targetY, int &requestedFacing, bool &restoreStepDeltas) {
	// A walk ending in region 4 faces 1.
	if (targetRegion == 4)
		requestedFacing = 1;
	return requestedFacing >= 0;
}

bool Scene1090::dispatchCustomSceneAction(uint16 actionId) {
	switch (actionId) {
	case 301:
		setRoomState(*this, 1081);
		return true;
	case 302:
		beginSecondarySpeechLine(1, 0);
		return true;
	case 303:
		// Speech variant 1 plays in the normal light (flag 0) and variant 0 when switched.
		beginSecondarySpeechLine(2, (roomFlag(*this, kFlagSwitchedLights) & 1) ^ 1);
		return true;
	case 304:
		runSwitchAction();
		return true;
	case 305:
		setRoomState(*this, 1071);
		return true;
	case 306:
		beginSecondarySpeechLine(3, 0);
		return true;
	case 307:
		takeWrappedBrain();
		return true;
	case 308:
		beginSecondarySpeechLine(4, 0);
		// The look raises the flag only from 0, so a taken brain (2) stays taken.
		if (!roomInterrupted(*this) && roomFlag(*this, kFlagBrain) == 0)
			roomFlag(*this, kFlagBrain) = 1;
		return true;
	default:
		return false;
	}
}

AmbientAudioProfile Scene1090::ambientAudioProfile() const {
	return chapterRoomAmbientProfile(kRoom);
}

} // namespace Velmora
